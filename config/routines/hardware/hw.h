// Shared parts of the hardware routines: record access by frame, slot and port, the module-type
// tables and the small conversions between interface ids and stored ids.
#pragma once

#include <cstdint>
#include <cstring>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/hardware.h"
#include "kfgr/helpers.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"

namespace kfgr::hw {

using ::kfgr::client;
using platform::get_u16;
using platform::get_u32;
using platform::put_u16;
using platform::put_u32;

using namespace ::kfgr::codes;
constexpr uint32_t kNoSuperior = 16;
constexpr uint32_t kSuperiorMismatch = 17;

inline uint32_t id_of(const vs_id_t& id) { return get_u32(id.id, 0); }
inline vs_id_t make_id(uint32_t value) {
  vs_id_t id{};
  put_u32(id.id, 0, value);
  return id;
}

// Record images.
using Frame = uint8_t[DBX__R01001_RAHMEN_SIZE];
using Module = uint8_t[DBX__R01201_BAUGRUPPE_SIZE];
using Port = uint8_t[DBX__R01301_ANSCHLUSS_SIZE];
using Stab = uint8_t[DBX__R02001_STEUERABSCHNITT_SIZE];

inline uint32_t read_frame(uint8_t nr, uint8_t* frame) { return dbv010__01_get_rahmen(&nr, frame, client()); }
inline uint32_t read_frame_by_id(uint32_t id, uint8_t* frame) {
  return dbv010__01_get_rahmen_by_id(&id, frame, client());
}
inline uint32_t read_module(uint8_t frame, uint8_t slot, uint8_t* module) {
  uint8_t key[2] = {frame, slot};
  return dbv012__01_get_baugruppe(key, module, client());
}
inline uint32_t read_module_by_id(uint32_t id, uint8_t* module) {
  return dbv012__01_get_baugruppe_by_id(&id, module, client());
}
inline uint32_t read_port(uint8_t frame, uint8_t slot, uint8_t port, uint8_t* image) {
  uint8_t key[3] = {frame, slot, port};
  return dbv013__01_get_anschluss(key, image, client());
}
inline uint32_t read_stab(uint8_t frame, uint8_t pos, uint8_t* stab) {
  uint8_t key[2] = {frame, pos};
  return dbv020__01_get_stab(key, stab, client());
}
// Port type and partner port of a port.
inline uint32_t set_port_type(uint8_t frame, uint8_t slot, uint8_t port, uint8_t type, uint8_t partner) {
  uint8_t key[3] = {frame, slot, port};
  uint8_t values[2] = {partner, type};
  return dbv013__14_set_ans_typ_verbanr(key, values, client());
}

// The frame's modules through the frame-to-module set: {id, frame, slot, type} per entry.
struct FrameModule {
  uint32_t id;
  uint8_t frame, slot, type;
};
// Fills up to `room` entries; returns the view result (the count in *count).
uint32_t frame_modules(uint32_t frame_id, FrameModule* out, uint32_t room, uint32_t* count);

inline bool is_controller(uint32_t type) { return type == 1 || type == 23 || type == 24 || type == 35; }
inline bool is_ethernet(uint32_t type) { return type == 21 || type == 28 || type == 29; }
// Module types that carry DECT base stations and radio-part ports; their highest port.
uint32_t fp_module_ports(uint32_t type);

// Port values of a module type as creation and read report them.
struct PortValues {
  uint32_t anzan, sizean, bgcap;
};
// Creation table: false for a type that cannot be created.
bool creation_values(uint32_t type, PortValues* v);
// Port range visited when a module is deleted: first..last, false when none.
bool port_range(uint32_t type, uint32_t* first, uint32_t* last);

// Slot count of a frame type, and its control-section position of a single-section type.
uint32_t ratyp_slot_count(uint32_t ratyp);

// Id of the first IP server of a controller position, 0 without one.
uint32_t first_ip_server(uint8_t frame, uint8_t slot);

// Port values reported by the module read (differs from creation for types 7 and 32).
bool read_values(uint32_t type, bool redundant, PortValues* v);

// The name of the network connection a controller at frame/slot is given when it is made, in
// the database's language ("Netzwerk 1/17", Windows-1252, at most 16 characters); a connection
// stored without a name shows it too.
void connection_name(uint8_t frame, uint8_t slot, char (&out)[33]);

}  // namespace kfgr::hw

// The module types a slot of a frame offers, in offering order (room 16); returns the count.
uint32_t kfgr_bgtyp_candidates(const uint8_t* frame, uint32_t slot, vs_bgtyp_t* out);
// Records the MAC table entry of the Ethernet module at frame and slot. 1 on success.
uint32_t kfgr_mactt_record(uint8_t frame, uint8_t slot);
// Operating state of a module with its redundancy (vs_btzus_t).
int32_t kfgr_bg_btzus_get(uint8_t service_mark, uint8_t state, uint32_t module_id);
// Objects connected to a module's ports into *total; false for a type without a count.
bool kfgr_bg_totalobj_count(const uint8_t* module, uint32_t* total);
