// Shared parts of the trunk-group routines: record access for trunk groups, routes, seizure-code
// numbers and reverse seizure codes, the route-chain operations and the seizure-code numbers.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"

namespace kfgr::trunk {

using ::kfgr::client;
using platform::get_u16;
using platform::get_u32;
using platform::put_u16;
using platform::put_u32;

using namespace ::kfgr::codes;
constexpr uint32_t kProgramError = 19;
constexpr uint32_t kRelationError = 21;
constexpr uint32_t kOverflowRelations = 139;
constexpr uint32_t kPtmpNotAllowed = 165;
constexpr uint32_t kTooManyKinds = 445;
constexpr uint32_t kNoSuchCode = 446;

constexpr size_t kTrunkSize = DBX__R07001_BUENDEL_SIZE;
// Trunk-group bytes behind prot_zusatz: nonip2ip, the display-in-system state (`reserve4` of the
// record, stored as its tri-state value), rr_uebergabe.
constexpr size_t kNonIp2IpOffset = DBX__A07001_BNDL_ZUSATZ_1_OFFSET;
constexpr size_t kDisplayOffset = DBX__A07001_BNDL_ZUSATZ_2_OFFSET;
constexpr size_t kRrUebergabeOffset = DBX__A07001_BNDL_ZUSATZ_3_OFFSET;
constexpr size_t kRouteSize = DBX__R07101_LEITWEG_SIZE;
constexpr size_t kRnrSize = DBX__R09201_RNR_SIZE;
using Trunk = uint8_t[kTrunkSize];
// The display-in-system state as the trunk group stores it and as the record reads it: off, on or
// indeterminate; a byte no state was written to reads off.
inline uint8_t display_byte(vs_tristate_t state) {
  return state == VS_TRISTATE_ON || state == VS_TRISTATE_INDETERMINATE ? static_cast<uint8_t>(state) : 0;
}
inline vs_tristate_t display_state(uint8_t stored) {
  return stored == VS_TRISTATE_ON || stored == VS_TRISTATE_INDETERMINATE ? static_cast<vs_tristate_t>(stored)
                                                                         : VS_TRISTATE_OFF;
}
using Route = uint8_t[kRouteSize];
using Rnr = uint8_t[kRnrSize];

// Country-variant values a new trunk group takes (the default image's trunk-group cells).
namespace defaults {
constexpr uint8_t kBerAmt = 1;
constexpr uint8_t kZiffBewGrp = 1;
constexpr uint8_t kGrpGasperre = 0;
constexpr uint8_t kLayer12 = 1;            // permanently active
constexpr uint8_t kTei = 0;
constexpr uint8_t kKonfig = 1;             // point to point
constexpr uint8_t kProtocol = 1;           // exchange protocol
constexpr uint8_t kTieProtocol = 13;       // tie-line protocol
constexpr uint8_t kBerCfPr = 0;
constexpr uint8_t kAlErden = 0;
constexpr uint8_t kPegel = 1;
constexpr uint8_t kAnalogDurchwahl = 2;
constexpr uint8_t kSeizureKind = 0;        // rnr_zusatz of other types
constexpr uint8_t kNonIp2Ip = 0;
constexpr uint8_t kProtocolEx = 0;
constexpr uint8_t kAmtsber = 1;
constexpr uint8_t kMfv = 1;
constexpr uint8_t kHterk = 0;
constexpr uint8_t kLayers[3] = {1, 1, 1};  // tie-line layers M, M, M
constexpr const char* kSeizureCode = "0";
constexpr const char* kNumber = "";
}  // namespace defaults

inline uint32_t id_of(const vs_id_t& id) { return get_u32(id.id, 0); }
inline vs_id_t make_id(uint32_t value) {
  vs_id_t id{};
  put_u32(id.id, 0, value);
  return id;
}

inline uint32_t read_trunk(uint8_t nr, uint8_t* t) { return dbv070__01_get_buendel(&nr, t, client()); }
inline uint32_t read_trunk_by_id(uint32_t id, uint8_t* t) { return dbv070__01_get_buendel_by_id(&id, t, client()); }
inline uint32_t write_trunk(const uint8_t* t) {
  return dbv070__01_set_buendel(t + DBX__A07001_BUENDEL_NR_OFFSET, t, client());
}
inline uint32_t read_route(uint8_t nr, uint8_t* r) { return dbv071__01_get_leitweg(&nr, r, client()); }
inline uint32_t write_route(const uint8_t* r) {
  return dbv071__01_set_leitweg(r + DBX__A07101_LW_NR_OFFSET, r, client());
}
inline uint8_t t_nr(const uint8_t* t) { return t[DBX__A07001_BUENDEL_NR_OFFSET]; }
inline uint8_t t_type(const uint8_t* t) { return t[DBX__A07001_LEITUNGS_TYP_OFFSET]; }
inline uint32_t t_id(const uint8_t* t) { return get_u32(t, DBX__A07001_ID_OFFSET); }
inline uint8_t r_nr(const uint8_t* r) { return r[DBX__A07101_LW_NR_OFFSET]; }
inline uint8_t r_next(const uint8_t* r) { return r[DBX__A07101_LW_NR_VORWAERTS_OFFSET]; }
inline uint8_t r_prev(const uint8_t* r) { return r[DBX__A07101_LW_NR_RUECKWAERTS_OFFSET]; }
inline uint32_t r_id(const uint8_t* r) { return get_u32(r, DBX__A07101_ID_OFFSET); }

// Key {group, number (9)} of a call number.
struct RnrKey {
  uint8_t bytes[10] = {};
  RnrKey() = default;
  RnrKey(uint8_t group, const char* number) {
    bytes[0] = group;
    for (size_t i = 0; i < 9 && number[i] != '\0'; ++i) bytes[1 + i] = static_cast<uint8_t>(number[i]);
  }
  uint8_t group() const { return bytes[0]; }
  const char* number() const { return reinterpret_cast<const char*>(bytes + 1); }
};

// The code text of a 4-character interface number (terminated, at most 4 characters).
struct Code {
  char text[10] = {};
  Code() = default;
  explicit Code(const char (&four)[4]) { std::memcpy(text, four, strnlen(four, 4)); }
  static Code from(const char* s) {
    Code c;
    std::memcpy(c.text, s, strnlen(s, 9));
    return c;
  }
  bool empty() const { return text[0] == 0; }
};

// Member lists of the views: reads every member (up to max) into out; the view result.
uint32_t member_list(uint32_t (*view)(const void*, void*, dbv_client_t*), const void* key, size_t elem, size_t max,
                     std::vector<uint8_t>& out, uint32_t* count);
// The same for the views whose list head is in order B (delivered count first).
uint32_t member_list_b(uint32_t (*view)(const void*, void*, dbv_client_t*), const void* key, size_t elem, size_t max,
                       std::vector<uint8_t>& out, uint32_t* count);
inline const uint8_t* member_at(const std::vector<uint8_t>& list, size_t elem, uint32_t i) {
  return list.data() + sizeof(dbv_member_list_t) + elem * i;
}

// Routes of a trunk group (8-byte records); numbers linked to a trunk group or route (10-byte keys).
uint32_t trunk_routes(uint32_t trunk_id, std::vector<uint8_t>& list, uint32_t* count);
uint32_t trunk_numbers(uint32_t trunk_id, std::vector<uint8_t>& list, uint32_t* count);
uint32_t route_numbers(uint32_t route_id, std::vector<uint8_t>& list, uint32_t* count);
// The trunk group of a route (by route id).
uint32_t route_trunk(uint32_t route_id, uint8_t* trunk);

// Every trunk-group record in number order (view result; DBV_NOT_FOUND when there is none).
uint32_t all_trunks(std::vector<uint8_t>& out, uint32_t* count);

// Route chains.
uint32_t leitweg_nr_free_get(uint8_t* nr);
// A new route with both links 0 (id of kind 4); 0, or the view result (DBV_NOT_FOUND: no number).
uint32_t leitweg_create(uint8_t* nr, uint32_t* id);
// prev <- route -> next; 0 neighbours are skipped.
uint32_t leitweg_insert(uint8_t prev, uint8_t route, uint8_t next);
uint32_t leitweg_unlink(uint8_t route);
uint32_t leitweg_link(uint8_t a, uint8_t b);
// The route of the chain from head whose trunk group has number nr: found (0/1) in *found.
uint32_t leitweg_chain_find_bndl(uint8_t head, uint8_t nr, uint8_t* route, bool* found);
// Moves every seizure code of a trunk group onto a route (rnr_bew_erg 5).
uint32_t bndl_belkz_to_lw(uint32_t trunk_id, uint32_t route_id);
// Links route a in front of the chain of trunk group u (creating u's head route when needed).
uint32_t leitweg_append_bndl(uint8_t a, uint8_t u);
// Creates a route for the trunk group, links it to the trunk group (and tenant 1 when asked).
uint32_t route_for_trunk(uint8_t trunk_nr, uint8_t* nr, uint32_t* id);

// Seizure-code numbers: creates the code in every group of the mask (bit i-1 = group i, group 5
// never). *created counts the numbers made. 0, or the view result of a failing write.
uint32_t belkz_rnr_create(const char* code, uint8_t selection, uint32_t owner_id, uint32_t mask, uint8_t zusatz,
                          uint8_t typ, bool keep_existing, uint32_t* created);
// Unlinks a number from its trunk group (4) or route (5) and deletes it.
uint32_t belkz_rnr_delete(const RnrKey& key, uint8_t selection);

struct Classified {
  uint32_t kind = 0;  // 0 free, 1 route chain, 2 trunk group, 3 other number, 4 broken link
  uint8_t trunk_nr = 0;
  uint8_t head_route = 0;
  uint8_t type = 0;
  uint8_t group = 0;
  uint8_t zusatz = 0;
};
Classified belkz_classify(const char* code);

// The reverse seizure code of a new trunk group. 0 or a failure.
uint32_t rbelkz_create(uint8_t trunk_nr, const char* code);
// Creates a reverse-seizure record (an existing one is used) and ties it to the trunk group.
uint32_t rbelkz_record_tie(const char* code, uint8_t tenant, uint8_t kind, uint8_t system, uint8_t trunk_nr);

// The reverse-seizure keys of a trunk group merged by code (at most 8 entries, a ninth code
// gives 14); a trunk group without any gives 20 when asked, else none. 0 or the status.
uint32_t rbelkz_merge(uint32_t trunk_id, uint32_t* entries, bool not_found_is_missing);
const vs_rbelkzinfo_t* rbelkz_merged();
// The proposed seizure code and reverse seizure code of a line type; false when none.
bool belkz_default_get(uint32_t type, char code[10], char rcode[10]);

// Joined international number; layer bytes of an fvlayer value (false when not in the table).
void intrnr_join(char out[28], const vs_intrnr_t& in);
void intrnr_split(vs_intrnr_t& out, const char* text);
bool fvlayer_bytes(int32_t fvlayer, uint8_t out[3]);
// fvlayer of three layer bytes: NONE when any byte is 0.
int32_t fvlayer_compose(const uint8_t* layers);

// The trunk group holding time synchronisation / jvk permission gets it cleared.
uint32_t time_sync_clear();
uint32_t ber_jvk_clear();

// Tenant 1's record id (0 when it cannot be read).
uint32_t tenant_id(uint8_t tenant_nr);

// Service id of the ports' layer-2 services records.
constexpr uint8_t kL2ServiceId = 0;
// Module type and layer-2 setting of the port of the trunk group's first line; false when unreadable.
bool first_bg_info(uint8_t nr, uint8_t* module_type, uint8_t* l2_setting);
// The module rules of the tie-line layers (NONE always fits; values outside the table never).
bool layers_fit_module(int32_t fvlayer, uint8_t module_type);
// l1_s2m_type of a port from the layer bytes (S2M ports fall back to 1 without layers).
uint8_t s2m_type(const uint8_t layers[3], uint8_t port_type);

// The lines, ports and trunk groups a change of one trunk group touches.
struct Collected {
  std::vector<uint32_t> lines;           // reac of each line, packed in 4 bytes
  std::vector<uint32_t> ports;           // frame, slot, port packed in the low 3 bytes
  std::vector<uint8_t> trunks;           // trunk-group numbers, the changed one first
};
// 0, or the status to report (20 unreadable or no lines, 11 a list read failed, 19 too many).
uint32_t collect(const uint8_t* trunk, Collected& out);

}  // namespace kfgr::trunk
