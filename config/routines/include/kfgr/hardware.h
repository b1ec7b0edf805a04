// Hardware routines: frames, modules, module data and candidates, DECT base stations and
// radio-part ports, lock requests, music channels, version information and candidate values.
#pragma once

#include <cstdint>

#include "kfgr/kfgr.h"

// The routines the service slots name are declared in kfgr/kfgr_vs.h (included by kfgr/kfgr.h);
// these are the family's routines that no slot names.

// ---- exported routines without a service slot -------------------------------------------
// The stored frame (also the value of the frame creation and change).
kfgr_result_t<vs_rainfo2_t> kfgr__vs_rainfo2_get(vs_id_t raid);

// Called by the web configurator only (no service slot).
kfgr_result_t<vs_ulist_t> kfgr__vs_userlanglist_get_cand();
kfgr_result_t<vs_ulist_t> kfgr__vs_perstbdesttyplist_get_cand();

// ---- internal routines of the family -----------------------------------------------------
// Frame numbers are 1 to 6.
uint32_t kfgr_ranr_valid(uint32_t ranr);
// Slots of a frame type (0 for types that are no frames).
uint32_t kfgr_ratyp_slot_count(uint32_t ratyp);
// Types 0-7 are small frames.
uint32_t kfgr_ratyp_is_small(uint32_t ratyp);
// 1 when a frame of the type may be added as frame number ranr to the frames stored.
uint32_t kfgr_ra_fits(uint32_t ranr, uint32_t ratyp);
// Lowest frame number without a frame, 0 when all six exist.
uint32_t kfgr_ranr_free_get();
// Id of the frame with the number, 0 when there is none.
uint32_t kfgr_raid_get(uint32_t ranr);
// 1 when the station configuration (masks of the positions 17, 18, 19) fits the frame.
uint32_t kfgr_stainfo_check(uint32_t s1, uint32_t s2, uint32_t s3, uint32_t ranr);
// The free IP port numbers of a controller: ok, then eleven numbers 10000..10050 with the ones an
// IP trunk of the controller uses cleared to 0.
struct kfgr_portaddr_free_t {
  uint32_t ok;
  uint16_t ports[11];
};
kfgr_portaddr_free_t kfgr_portaddr_free_get(uint8_t frame, uint8_t slot);

// Line-type filters of the port-type and tie-line-layer lists: 1 when the value is offered.
uint32_t kfgr_antyp_check(uint32_t xltgtyp, uint32_t antyp);
uint32_t kfgr_fvlayer_check(uint32_t xltgtyp, int32_t fvlayer);
