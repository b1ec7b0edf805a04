// Hardware routines: frames, modules, module data and candidates, DECT base stations and
// radio-part ports, lock requests, music channels, version information and candidate values.
#pragma once

#include <cstdint>

#include "kfgr/kfgr.h"

// ---- exported routines -------------------------------------------------------------------
kfgr_result_t<vs_rainfo2_t> kfgr__vs_ra_default2();
kfgr_result_t<vs_rainfo2_t> kfgr__vs_ra_create2(vs_rainfo2_t info);
kfgr_result_t<vs_rainfo2_t> kfgr__vs_rainfo2_get(vs_id_t raid);
kfgr_result_t<vs_rainfo2_t> kfgr__vs_rainfo2_set(vs_rainfo2_t info);
kfgr_result_t<vs_bool_t> kfgr__vs_ra_delete(vs_id_t raid);
kfgr_result_t<vs_rainfo2list_t> kfgr__vs_rainfo2list_get();
kfgr_result_t<vs_ulist_t> kfgr__vs_ranrlist_get_cand();
kfgr_result_t<vs_ratyplist_t> kfgr__vs_ratyplist_get_cand(unsigned int ranr);
kfgr_result_t<vs_staconfiglist_t> kfgr__vs_staconfiglist_get_cand(vs_id_t raid);
kfgr_result_t<vs_bool_t> kfgr__vs_stainfo_is_candidate(vs_id_t raid, unsigned int s1, unsigned int s2,
                                                        unsigned int s3);

kfgr_result_t<vs_bginfo3_t> kfgr__vs_bg_create3(vs_id_t raid, vs_bginfo3_t info);
kfgr_result_t<vs_bool_t> kfgr__vs_bg_delete(vs_id_t bgid);
kfgr_result_t<vs_bginfo3_t> kfgr__vs_bginfo3_get(vs_id_t bgid);
kfgr_result_t<vs_bginfo3_t> kfgr__vs_bginfo3_set(vs_bginfo3_t info);
kfgr_result_t<vs_bginfo3list_t> kfgr__vs_bginfo3list_get(vs_id_t raid);

kfgr_result_t<vs_bgtyplist_t> kfgr__vs_bgtyplist_get_cand(vs_id_t raid, unsigned int slot);
kfgr_result_t<vs_ulist_t> kfgr__vs_bgnrlist_get_cand(vs_id_t raid);
kfgr_result_t<vs_bglist_t> kfgr__vs_bglist_get2(vs_bgmask2_t mask);
kfgr_result_t<vs_bglist_t> kfgr__vs_bglist_get_cand(vs_bgmask_cand_t mask);
kfgr_result_t<vs_whatsitlist_t> kfgr__vs_bgitemtyplist_get_cand(vs_id_t bgid, unsigned int port);

kfgr_result_t<vs_fpinfo_t> kfgr__vs_fpinfo_default(vs_id_t bgid, unsigned int port);
kfgr_result_t<vs_fpinfo_t> kfgr__vs_fp_create(vs_fpinfo_t info);
kfgr_result_t<vs_fpinfo_t> kfgr__vs_fpinfo_set(vs_fpinfo_t info);
kfgr_result_t<vs_bool_t> kfgr__vs_fp_delete(vs_id_t fpid);
kfgr_result_t<vs_fpinfolist_t> kfgr__vs_fpinfolist_get(vs_id_t bgid, unsigned int port);
kfgr_result_t<vs_cookie_t> kfgr__vs_fpsearch_begin();
kfgr_result_t<vs_fpsearchinfo_t> kfgr__vs_fpsearch_next(vs_cookie_t cookie, unsigned int count);

kfgr_result_t<vs_rpportinfo_t> kfgr__vs_rpportinfo_default(vs_id_t bgid, unsigned int port);
kfgr_result_t<vs_rpportinfo_t> kfgr__vs_rpport_create(vs_rpportinfo_t info);
kfgr_result_t<vs_rpportinfo_t> kfgr__vs_rpportinfo_set(vs_rpportinfo_t info);
kfgr_result_t<vs_bool_t> kfgr__vs_rpport_delete(vs_id_t rpportid);
kfgr_result_t<vs_rpportinfolist_t> kfgr__vs_rpportinfolist_get(vs_id_t bgid, unsigned int port);
kfgr_result_t<vs_cookie_t> kfgr__vs_rpportsearch_begin();
kfgr_result_t<vs_rpportsearchinfo_t> kfgr__vs_rpportsearch_next(vs_cookie_t cookie, unsigned int count);

kfgr_result_t<vs_bool_t> kfgr__vs_lockinfo_set(vs_lockinfo_t info);
kfgr_result_t<vs_bool_t> kfgr__vs_lockinfo_unset(vs_unlockinfo_t info);
kfgr_result_t<vs_cookie_t> kfgr__vs_lock_begin(vs_lock_begin_arg_t arg);
kfgr_result_t<vs_lockinfolistinfo_t> kfgr__vs_lock_next(vs_lock_next_arg_t arg);

kfgr_result_t<vs_musikkanallist_t> kfgr__vs_musikkanallist_get();
kfgr_result_t<vs_bool_t> kfgr__vs_musikkanal_set(vs_musikkanal_t channel);
kfgr_result_t<vs_bool_t> kfgr__vs_musikkanal_delete(vs_musikkanal_t channel);
kfgr_result_t<vs_musikrealist_t> kfgr__vs_musikrealist_get();

kfgr_result_t<vs_versioninfo_t> kfgr__vs_versioninfo_get();

kfgr_result_t<vs_amtsberlist_t> kfgr__vs_amtsberlist_get_cand(vs_xltgtyp_t xltgtyp);
kfgr_result_t<vs_betriebsartlist_t> kfgr__vs_betriebsartlist_get_cand(vs_xltgtyp_t xltgtyp);
kfgr_result_t<vs_netqualitylist_t> kfgr__vs_netqualitylist_get_cand();
kfgr_result_t<vs_verblimitvoiplist_t> kfgr__vs_verblimitvoiplist_get_cand();
kfgr_result_t<vs_ulist_t> kfgr__vs_keepalivelist_get_cand(vs_keepalivelist_get_cand_arg_t arg);
kfgr_result_t<vs_ulist_t> kfgr__vs_maxipconnlist_get_cand(vs_maxipconnlist_get_cand_arg_t arg);
kfgr_result_t<vs_ulist_t> kfgr__vs_bandbreitelist_get_cand(vs_bandbreitelist_get_cand_arg_t arg);
kfgr_result_t<vs_protokolllist_t> kfgr__vs_protokolllist_get_cand(vs_xltgtyp_t xltgtyp);
kfgr_result_t<vs_verkehrsrichtunglist_t> kfgr__vs_verkehrsrichtunglist_get_cand(vs_xltgtyp_t xltgtyp);
kfgr_result_t<vs_konfiglist_t> kfgr__vs_konfiglist_get_cand(vs_xltgtyp_t xltgtyp);
kfgr_result_t<vs_belegungsartlist_t> kfgr__vs_belegungsartlist_get_cand(vs_xltgtyp_t xltgtyp);
kfgr_result_t<vs_protokollexlist_t> kfgr__vs_protokollexlist_get_cand(vs_xltgtyp_t xltgtyp);
kfgr_result_t<vs_anrufzielartlist_t> kfgr__vs_anrufzielartlist_get_cand(unsigned int context);
kfgr_result_t<vs_voipcodeclist_t> kfgr__vs_voipcodeclist_get_cand(vs_voipcodeclist_get_cand_arg_t arg);
kfgr_result_t<vs_packetsizelist_t> kfgr__vs_packetsizelist_get_cand(vs_voipcodec_t codec);
kfgr_result_t<vs_protokolllist_t> kfgr__vs_protokolllist_get_valid(vs_egidlist_t egids);
kfgr_result_t<vs_antyplist_t> kfgr__vs_antyplist_get_cand3(vs_antyplist_get_cand3_arg_t arg);
kfgr_result_t<vs_fvlayerlist_t> kfgr__vs_fvlayerlist_get_cand(vs_xltgtyp_t xltgtyp);
kfgr_result_t<vs_ulist_t> kfgr__vs_portaddrlist_get_cand(vs_portaddrlist_get_cand_arg_t arg);
kfgr_result_t<vs_ulist_t> kfgr__vs_ubndlnrlist_get_cand(vs_id_t bndlid);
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
