// Hunt groups: creation, reading, writing, listing and deletion, what depends on a group, and
// the forwarding destination a group hands its calls on to.
#include <cstring>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "group_records.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"

using kfgr::client;
using kfgr::groups::Number;
using kfgr::groups::NumberKey;
using platform::get_u16;
using platform::get_u32;
using platform::put_u16;
using platform::put_u32;

// ---- shared record access of the group routines ----------------------------------------------

namespace kfgr::groups {

// Switching is repeatable: a duplicate key when switching on and a missing key when switching off
// both mean the feature is already in the wanted state, so they count as success. Only other
// results give the view error.
uint32_t feature_switch(uint16_t feature, bool on) {
  uint8_t key[DBX__R00501_LM_SIZE];
  put_u16(key, 0, feature);
  uint32_t res = on ? dbv005__01_crt_lm(key, client()) : dbv005__01_del_lm(key, client());
  if (res == DBV_OK || (on && res == DBV_DUPLICATE_KEY) || (!on && res == DBV_NOT_FOUND)) return 0;
  return codes::kViewFailed;
}

// The feature is on exactly when its record exists; the record's contents are not looked at. The
// failure value 2 is not zero, so a caller that merely tests for non-zero would take a failed read
// for a feature that is on.
uint32_t feature_state(uint16_t feature) {
  uint8_t key[DBX__R00501_LM_SIZE], rec[16] = {};
  put_u16(key, 0, feature);
  uint32_t res = dbv005__01_get_lm(key, rec, client());
  if (res == DBV_OK) return 1;
  return res == DBV_NOT_FOUND ? 0 : 2;
}

uint32_t number_name(const Number& number, char name[17]) {
  // Clearing all 17 bytes first terminates a full 16-character name and leaves an empty string on
  // each path that finds none. The group read relies on this, because it copies the name after a
  // not-found result too.
  std::memset(name, 0, 17);
  // Found word at 0, the name record at 4.
  uint8_t out[4 + DBX__R09101_TBUCH_SIZE] = {};
  uint32_t res = dbv091__01_get_name_ass_rnr(NumberKey(1, number).bytes, out, client());
  if (res != DBV_OK) return res;
  // The view can succeed and still have no name to give; the found word is then zero and the
  // caller sees the same result as for a missing number.
  if (!get_u32(out, 0)) return DBV_NOT_FOUND;
  std::memcpy(name, out + 4 + DBX__A09101_TB_NAME_OFFSET, 16);
  return DBV_OK;
}

uint32_t plan_status(uint32_t answer) { return kfgr_rnp_status(answer); }

}  // namespace kfgr::groups

namespace {

using kfgr::groups::plan_status;
namespace codes = kfgr::codes;

constexpr size_t kHuntGroupsGroup = DBX__R06001_SAS_GRP_SIZE;
constexpr size_t kHuntGroupsRnr = DBX__R09201_RNR_SIZE;
constexpr size_t kHuntGroupsTvc = DBX__R08001_TLN_VERB_CFG_SIZE;
constexpr size_t kHuntGroupsDest = DBX__R09301_EXT_ZIEL_SIZE;
// Limits creation and also sizes the id array of the list call, so the two stay in step when it
// changes.
constexpr uint32_t kHuntGroupsMaxGroups = 250;
constexpr uint16_t kFeatureWaiting = VS_LM_WARTESCHALTUNG;
// The order matters: creation works through it from the front, and the first number group in which
// a record is made is entered in the later ones. Name and forwarding lookups use key group 1.
constexpr uint8_t kNumberGroups[3] = {1, 6, 7};

// Default-image cells of a new hunt group.
constexpr size_t kImageStartNumber = 6100;  // 4 characters
constexpr size_t kImageWaiting = 6104;
constexpr size_t kImageSearch = 6105;
constexpr size_t kImageRingTime = 6106;  // 16 bits

// These two types have no ring time (0 is stored) and only search kind 1. They are also the only
// pair between which a set call may change the type.
bool silent_type(uint32_t type) { return type == VS_SASTYP_MFREI || type == VS_SASTYP_MBESETZT; }

uint32_t hunt_groups_read_by_id(uint32_t id, uint8_t g[kHuntGroupsGroup]) { return dbv060__04_get_sas_by_id(&id, g, client()); }

// The record holds at most four characters without a guaranteed terminator, so the number must be
// read through the length limit and not as a C string.
Number hunt_groups_stored_number(const uint8_t g[kHuntGroupsGroup]) {
  return Number(reinterpret_cast<const char*>(g + DBX__A06001_SAS_RNR_OFFSET), 4);
}

// Used for creation, where both kinds must be given. For example, waiting 1 with search 2 is
// accepted for an ordinary type but refused for a silent one, and 0 is refused for either. The set
// call has its own checks because there 0 means keep the stored value.
bool kinds_valid(uint32_t type, uint32_t waiting, uint32_t search) {
  if (waiting != 1 && waiting != 2) return false;
  return silent_type(type) ? search == 1 : (search == 1 || search == 2);
}

// A member list of a view in head order A (count delivered at 8, items from 16), read once with
// room for `room` items; *more is set when the view had more than that.
struct MemberList {
  std::vector<uint8_t> block;
  uint32_t count = 0;
  bool more = false;
  // The block is the 16-byte head plus the items, zeroed so that unread head words count as 0. The
  // view learns the size from the first 16-bit word. A block above 32767 bytes is announced as
  // 32767, which is never more than what was allocated.
  MemberList(size_t item, size_t room) : block(16 + item * room, 0), item_(item) {
    put_u16(block.data(), 0, static_cast<uint16_t>(block.size() > 0x7FFF ? 0x7FFF : block.size()));
  }
  // Takes the view's result: 0 read (also when the owner has no members), else the view result.
  uint32_t take(uint32_t res) {
    if (res == DBV_NOT_FOUND) return DBV_OK;
    if (res != DBV_OK) return res;
    count = get_u32(block.data(), 8);
    more = get_u32(block.data(), 4) != 0;
    return DBV_OK;
  }
  // The start of the items comes from the head word at 12, which the view fills in, so i must be
  // below count after a successful take. The pointer leads into block and ends with the list.
  const uint8_t* at(uint32_t i) const { return block.data() + get_u32(block.data(), 12) + item_ * i; }

 private:
  size_t item_;
};

// Counts the hunt groups into *count: 0, 30 without memory, 11 when the download fails.
uint32_t count_groups(uint32_t* count) {
  *count = 0;
  constexpr int32_t kBatch = 50;
  static uint8_t list[16 + kBatch * kHuntGroupsGroup];
  uint32_t after = 0;
  // Mode 0 starts the download and mode 1 continues behind the id in after. With 120 groups the
  // batches are 50, 50 and 20, and the short third one ends the loop. With exactly 100, a third
  // call is needed, which ends on not-found or on a zero count.
  for (int32_t mode = 0;; mode = 1) {
    // Only the head is cleared. Records of the previous batch may remain behind it, so nothing
    // beyond the delivered count may be read.
    std::memset(list, 0, 16);
    put_u16(list, 0, sizeof(list));
    uint32_t res = dbv060__01_dld_get_sas_by_id(&after, list, kBatch, mode, client());
    if (res == DBV_NOT_FOUND) return 0;
    if (res != DBV_OK) return codes::kViewFailed;
    uint32_t n = get_u32(list, 8);
    *count += n;
    if (n == 0) return 0;
    // The id of the last record delivered, taken from the record's first four bytes, is where the
    // next batch goes on. The zero check above keeps n - 1 from wrapping.
    after = get_u32(list, 16 + (n - 1) * kHuntGroupsGroup);
    if (n < static_cast<uint32_t>(kBatch)) return 0;
  }
}

// The number must be free for digit-evaluation groups 1, 6 and 7 (purpose 3).
uint32_t hunt_groups_number_free(const Number& number) {
  for (uint8_t group : kNumberGroups) {
    kfgr_rnp_check_t check;
    uint32_t answer = kfgr_rnp_check(check, number.text, group, 3);
    if (answer != 1) return plan_status(answer);
  }
  return 0;
}

// ---- destination ------------------------------------------------------------------------------

// What the destination check learnt: the evaluation result of the number the destination
// belongs to and whether external digits begin with a trunk seizure code.
struct Destination {
  char text[25] = {};
  // Decides later which relations are written. It is 0 until a check succeeds, and 0 is refused
  // when the destination is written, so an unchecked destination cannot be stored by accident.
  uint8_t owner = 0;
  uint8_t trunk_code = 0;
};

uint8_t hunt_groups_owner_of(const kfgr_rnp_check_t& check) { return check.record[DBX__A09201_RNR_BEW_ERG_OFFSET]; }

bool hunt_groups_in(uint8_t v, std::initializer_list<uint8_t> set) {
  for (uint8_t s : set)
    if (s == v) return true;
  return false;
}

// Writes no records, so it can run before the transaction is opened. Kind 1 takes the digits as an
// internal number, kind 2 as external digits. The owner and trunk_code it leaves in d are what
// kfgr_sas_umleitziel_set needs; between them the branches accept just the owners that function
// takes.
uint32_t destination_check(uint32_t kind, const char digits[25], Destination& d) {
  std::memset(d.text, 0, sizeof(d.text));
  std::memcpy(d.text, digits, strnlen(digits, 24));
  d.owner = 0;
  d.trunk_code = 0;
  if (kind != 1 && kind != 2) return codes::kBadInput;
  kfgr_rnp_check_t check;
  if (kind == 1) {
    // The check gets at most eight digits, while d.text keeps up to 24 for the later write.
    char first[9] = {};
    std::memcpy(first, d.text, strnlen(d.text, 8));
    uint32_t answer = kfgr_rnp_check(check, first, 1, 0);
    if (answer > 4) return codes::kViewFailed;
    // Answer 2 means the number exists, and only then is its evaluation result of use. Results 4,
    // 5 and 10 are missing from the set because they belong to external digits, which the kind 2
    // branch below handles.
    if (answer != 2 || !hunt_groups_in(hunt_groups_owner_of(check), {1, 2, 3, 7, 9, 11, 12, 13})) return codes::kBadInput;
    d.owner = hunt_groups_owner_of(check);
    return 0;
  }
  kfgr_rnr_split_t split;
  kfgr_rnr_prefix_split(split, d.text);
  // When the split finds a leading code, that code alone decides: it must exist with result 4 or
  // 5. There is no fall-through to the prefix search, so a code with another result is refused.
  if (split.lead[0]) {
    char lead[5] = {};
    std::memcpy(lead, split.lead, strnlen(split.lead, 4));
    uint32_t answer = kfgr_rnp_check(check, lead, 1, 0);
    if (answer > 4) return codes::kViewFailed;
    if (answer != 2 || !hunt_groups_in(hunt_groups_owner_of(check), {4, 5})) return codes::kBadInput;
    d.owner = hunt_groups_owner_of(check);
    d.trunk_code = 1;
    return 0;
  }
  size_t n = strnlen(split.rest, 24);
  if (n == 0) return codes::kBadInput;
  // Tries prefixes from the shortest up, at most eight digits long, until one exists with result
  // 10. For five digits that is up to five checks. An answer other than 2 just leads on to a
  // longer prefix; only an answer above 4 ends the search as a view failure. trunk_code stays 0
  // here.
  for (size_t len = 1; len <= n && len <= 8; ++len) {
    char prefix[9] = {};
    std::memcpy(prefix, split.rest, len);
    uint32_t answer = kfgr_rnp_check(check, prefix, 1, 0);
    if (answer > 4) return codes::kViewFailed;
    if (answer == 2 && hunt_groups_owner_of(check) == 10) {
      d.owner = 10;
      return 0;
    }
  }
  return codes::kBadInput;
}

// Creates the relation {group, kind} with its destination type and links it to the group.
uint32_t relation_create(uint32_t group_id, uint8_t kind, uint8_t dest_type, uint8_t key[8]) {
  uint8_t image[kHuntGroupsTvc] = {};
  put_u32(image, DBX__A08001_QUELL_ID_OFFSET, group_id);
  image[DBX__A08001_LM_VERB_ART_OFFSET] = kind;
  image[DBX__A08001_DIENST_OFFSET] = 1;
  image[DBX__A08001_ZIELTYP_OFFSET] = dest_type;
  std::memset(key, 0, 8);
  put_u32(key, 0, group_id);
  key[4] = kind;
  if (dbv080__01_crt_tvc(image, client()) != DBV_OK) return codes::kViewFailed;
  if (dbv080__03_conn_tvc_to_sas(key, &group_id, client()) != DBV_OK) return codes::kViewFailed;
  return 0;
}

// Makes (or finds) the external destination of the digits: mode 1 splits a leading seizure code
// off, mode 0 takes the digits as they are. 0 with its id, or 12.
uint32_t new_external(const char* digits, uint8_t mode, uint32_t* id) {
  kfgr_extziel_req_t req{};
  std::memcpy(req.digits, digits, strnlen(digits, 24));
  req.kind = 1;
  req.create = mode;
  uint8_t out[kHuntGroupsDest] = {};
  uint32_t res = kfgr_extziel_create(req, out);
  // Result 4 is accepted like 0, and the id is read from the returned record in both cases. All
  // other results are reported as bad input.
  if (res != 0 && res != 4) return codes::kBadInput;
  *id = get_u32(out, DBX__A09301_ID_OFFSET);
  return 0;
}

uint32_t link_external(const uint8_t key[8], uint32_t dest_id) {
  return dbv080__06_conn_tvc_to_eziel_z(key, &dest_id, client()) == DBV_OK ? 0 : codes::kViewFailed;
}

}  // namespace

// Writes a hunt group's forwarding destination as its pair of relations. 0, or the status.
uint32_t kfgr_sas_umleitziel_set(const char digits[25], uint32_t group_id, uint8_t owner, uint8_t trunk_code) {
  char text[25] = {};
  std::memcpy(text, digits, strnlen(digits, 24));
  if (owner < 1 || owner > 13 || owner == 6 || owner == 8) return codes::kBadInput;
  uint8_t key[8];
  if (hunt_groups_in(owner, {1, 2, 3, 7, 11, 12, 13})) {
    Number number(text, 9);
    for (uint8_t kind : {1, 2}) {
      if (uint32_t st = relation_create(group_id, kind, 4, key)) return st;
      if (dbv080__05_conn_tvc_to_rnr_z(key, NumberKey(1, number).bytes, client()) != DBV_OK) return codes::kViewFailed;
    }
    return 0;
  }
  // Results other than 10 have a seizure code or number in front that is to be split off. For
  // result 10 the digits are passed on whole.
  const uint8_t mode = owner == 10 ? 0 : 1;
  // Kind 3 is filled in one of three ways. With a trunk code it gets an external destination made
  // from the digits; with owner 9 it gets the one the number already leads to. With owner 10 it
  // stays without a destination, and reading passes over it to kind 4.
  if (uint32_t st = relation_create(group_id, 3, 5, key)) return st;
  uint32_t dest_id = 0;
  if (trunk_code) {
    if (uint32_t st = new_external(text, mode, &dest_id)) return st;
    if (uint32_t st = link_external(key, dest_id)) return st;
  } else if (owner != 10) {
    // The external destination the number itself leads to: found word at 0, its record at 4.
    uint8_t out[4 + kHuntGroupsDest + 4] = {};
    uint32_t res = dbv092__06_get_rnr_ass_ext_ziel(NumberKey(1, Number(text, 9)).bytes, out, client());
    if (res != DBV_OK && res != DBV_NOT_FOUND) return codes::kViewFailed;
    // A number without an external destination is a missing record, not a view failure, and has
    // its own status.
    if (res != DBV_OK || !get_u32(out, 0)) return codes::kMissing;
    if (uint32_t st = link_external(key, get_u32(out, 4 + DBX__A09301_ID_OFFSET))) return st;
  }
  if (uint32_t st = relation_create(group_id, 4, 5, key)) return st;
  if (uint32_t st = new_external(text, mode, &dest_id)) return st;
  return link_external(key, dest_id);
}

namespace {

// The group's destination as get reports it: digits and whether they count as external.
struct StoredDestination {
  char text[25] = {};
  bool external = false;
};

// The relations of the group (whole records), at most 64.
uint32_t hunt_groups_relations_of(uint32_t group_id, MemberList& list) {
  return list.take(dbv060__07_get_sas_ass_tvc(&group_id, list.block.data(), client()));
}

// The first relation in the view's order that really leads to a destination is reported, and the
// rest are not read. A group without one gives 0 with empty digits, so callers tell the two cases
// apart by d.text and not by the status.
uint32_t destination_read(uint32_t group_id, StoredDestination& d) {
  d = {};
  MemberList rel(kHuntGroupsTvc, 64);
  if (hunt_groups_relations_of(group_id, rel) != DBV_OK) return codes::kViewFailed;
  for (uint32_t i = 0; i < rel.count; ++i) {
    const uint8_t* t = rel.at(i);
    uint8_t key[8] = {};
    // The first six bytes of a relation record serve as its key: source id in 0 to 3, kind in 4
    // and one more byte in 5. The last two key bytes stay zero.
    std::memcpy(key, t, 6);
    uint8_t kind = t[DBX__A08001_LM_VERB_ART_OFFSET];
    // Sources and destinations: numbers (found words at 0 and 28), external destinations (56 and
    // 100), each record behind its word.
    uint8_t owners[104 + kHuntGroupsDest] = {};
    bool number_kind = hunt_groups_in(kind, {1, 2, 12, 14, 15}), external_kind = hunt_groups_in(kind, {3, 4, 13, 16, 17});
    if (!number_kind && !external_kind) continue;
    if (dbv080__02_get_tvc_ass_div1(key, owners, client()) != DBV_OK) return codes::kViewFailed;
    if (number_kind) {
      // A relation without a linked destination is no error; the search goes on with the next one.
      if (!get_u32(owners, 28)) continue;
      std::memcpy(d.text, owners + 32 + DBX__A09201_RNR_OFFSET, 9);
      return 0;
    }
    if (!get_u32(owners, 100)) continue;
    const uint8_t* dest = owners + 104;
    uint32_t dest_id = get_u32(dest, DBX__A09301_ID_OFFSET);
    // Each entry is ten bytes, the digit-evaluation group and then nine digits, as in NumberKey.
    // That is why the digits are copied from byte 1.
    MemberList entries(10, 8);
    uint32_t res = dbv093__01_get_extz_ass_ziffbew(&dest_id, entries.block.data(), client());
    if (res == DBV_NOT_FOUND) continue;
    if (entries.take(res) != DBV_OK) return codes::kViewFailed;
    // An external destination that has its own number in the plan is reported by that number and
    // as internal. Set compares digits and type with this answer, so a destination entered as type
    // 1 with result 9 can be recognised as unchanged.
    if (entries.count) {
      std::memcpy(d.text, entries.at(0) + 1, 9);
      return 0;
    }
    // Without such a number the seizure code (up to 4) and the digits (up to 24) are joined again.
    // The join can reach 28 characters, which fits the buffer, but only the first 24 are reported.
    char joined[40] = {};
    size_t b = strnlen(reinterpret_cast<const char*>(dest + DBX__A09301_BELKZ_OFFSET), 4);
    std::memcpy(joined, dest + DBX__A09301_BELKZ_OFFSET, b);
    std::memcpy(joined + b, dest + DBX__A09301_ZIEL_RNR_OFFSET,
                strnlen(reinterpret_cast<const char*>(dest + DBX__A09301_ZIEL_RNR_OFFSET), 24));
    std::memcpy(d.text, joined, 24);
    d.external = true;
    return 0;
  }
  return 0;
}

// Deletes the group's destination relations (kinds 1-4, 12 and 13) with what they lead to.
uint32_t destination_delete(uint32_t group_id) {
  MemberList rel(kHuntGroupsTvc, 64);
  if (hunt_groups_relations_of(group_id, rel) != DBV_OK) return codes::kViewFailed;
  for (uint32_t i = 0; i < rel.count; ++i) {
    const uint8_t* t = rel.at(i);
    uint8_t kind = t[DBX__A08001_LM_VERB_ART_OFFSET];
    if (!hunt_groups_in(kind, {1, 2, 3, 4, 12, 13})) continue;
    // The kind goes into the low byte and record byte 5 into the next one: kind 3 with byte 5
    // equal to 1 gives 3 + 256 = 259.
    kfgr_tvc_key_t key{group_id, static_cast<uint32_t>(kind) | static_cast<uint32_t>(t[5]) << 8};
    if (!kfgr_tvc_delete(key)) return codes::kViewFailed;
  }
  return 0;
}

// Status of the telephone-book call for a number's name: 0 or 4.
uint32_t name_call(kfgr_result_t<vs_bool_t> (*call)(vs_tbeinfo_t), const Number& number, const char name[16]) {
  vs_tbeinfo_t e{};
  e.tbemask = 14;
  e.tbetype = VS_TBETYPE_INTERN;
  std::memcpy(e.tbename.tbename, name, strnlen(name, 16));
  std::memcpy(e.tbedialnr.tbedialnr, number.text, number.size());
  return call(e).ok ? 0 : 4;
}

// One result object per call, reset at its start and returned by value. For the list and
// dependency calls the copy still holds pointers into static arrays, which the next call of the
// same function overwrites.
kfgr_result_t<vs_sasinfo2_t> g_hunt_groups_create, g_hunt_groups_get, g_hunt_groups_default;
kfgr_result_t<vs_bool_t> g_hunt_groups_set, g_delete;
kfgr_result_t<vs_sasidlist_t> g_idlist;
kfgr_result_t<vs_sasdepinfo_t> g_depinfo;

// Runs inside the transaction of kfgr__vs_sas2_create and has no clean-up of its own. The order is
// fixed by the links: the group must exist before numbers are connected to it, and the numbers
// before a name or a forwarding refers to them.
uint32_t create_records(const vs_sasinfo2_t& in, const Number& number, const Destination& dest, uint32_t* new_id) {
  // A short id is needed because the same value is also stored in a 16-bit field of the record
  // below.
  uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_SHORT);
  if (!id) return codes::kViewFailed;
  *new_id = id;
  uint8_t g[kHuntGroupsGroup] = {};
  put_u32(g, DBX__A06001_ID_OFFSET, id);
  put_u16(g, DBX__A06001_BELEGT_REF_OFFSET, static_cast<uint16_t>(id));
  // Only the low eight bits of the ring time are kept, so 300 is stored as 44. The create call
  // masks its answer in the same way, so the caller sees what was stored.
  put_u16(g, DBX__A06001_MINRUFZEIT_OFFSET, silent_type(in.sastyp) ? 0 : static_cast<uint8_t>(in.saszeitgeber));
  std::memcpy(g + DBX__A06001_SAS_RNR_OFFSET, number.text, number.size());
  g[DBX__A06001_WARTESCHALTG_OFFSET] = static_cast<uint8_t>(in.sasart);
  g[DBX__A06001_SUCH_ART_OFFSET] = static_cast<uint8_t>(in.suchart);
  g[DBX__A06001_SAS_TYP_OFFSET] = static_cast<uint8_t>(in.sastyp);
  if (dbv060__01_crt_sas(g, client()) != DBV_OK) return codes::kViewFailed;

  uint32_t linked = 0;
  uint8_t first_group = 0;
  for (uint8_t group : kNumberGroups) {
    uint32_t rnr_id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
    if (!rnr_id) return codes::kViewFailed;
    uint8_t rnr[kHuntGroupsRnr] = {};
    put_u32(rnr, DBX__A09201_ID_OFFSET, rnr_id);
    std::memcpy(rnr + DBX__A09201_RNR_OFFSET, number.text, number.size());
    rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] = group;
    rnr[DBX__A09201_GESPRAECHS_ART_OFFSET] = 16;
    rnr[DBX__A09201_SPERRE_OFFSET] = 15;
    rnr[DBX__A09201_RNR_BEW_ERG_OFFSET] = 3;
    rnr[DBX__A09201_RNR_TYP_OFFSET] = 1;
    // Zero in the first record that is made, and that record's group in the later ones. When all
    // three succeed, groups 1, 6 and 7 get 0, 1 and 1. When group 1 is passed over, 6 gets 0 and 7
    // gets 6.
    rnr[DBX__A09201_RNR_UR_GRP_OFFSET] = first_group;
    rnr[DBX__A09201_RNR_KURZW_GRP_OFFSET] = 255;
    // A number group that holds the number already is passed over; any other failed write fails
    // the creation (the caller's transaction takes back what was made).
    const uint32_t made = dbv092__01_crt_rnr(rnr, client());
    if (made == DBV_DUPLICATE_KEY) {
      // The id taken for the record that was not made goes back to the pool at once, since no
      // record refers to it.
      if (!kfgr_freie_nummer_put(KFGR_IDKIND_LONG, rnr_id)) return codes::kViewFailed;
      continue;
    }
    if (made != DBV_OK) return codes::kViewFailed;
    if (!first_group) first_group = group;
    if (dbv092__02_conn_rnr_to_sas(NumberKey(group, number).bytes, &id, client()) != DBV_OK) return codes::kViewFailed;
    ++linked;
  }
  // Passing over one or two number groups is tolerated, but a group that no number leads to could
  // not be called, so three duplicates fail the creation.
  if (!linked) return codes::kViewFailed;
  if (in.sasname.sasname[0])
    if (name_call(kfgr__vs_tbeinfo_add, number, in.sasname.sasname)) return 4;
  if (dest.text[0])
    if (uint32_t st = kfgr_sas_umleitziel_set(dest.text, id, dest.owner, dest.trunk_code)) return st;
  return 0;
}

}  // namespace

// All checks on the input come first, so a refused request leaves the records untouched. Then
// everything is written in one transaction, and the number table follows only after the commit.
kfgr_result_t<vs_sasinfo2_t> kfgr__vs_sas2_create(vs_sasinfo2_t in) {
  g_hunt_groups_create = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_hunt_groups_create, code), g_hunt_groups_create; };
  const Number number(in.sasrnr.tlnrnr, 4);
  if (!kfgr_digits_valid(1, number.text) && !kfgr_digits_valid(4, number.text)) return fail(codes::kBadInput);
  if (in.sastyp < 1 || in.sastyp > 10) return fail(codes::kBadInput);
  if (!kinds_valid(in.sastyp, in.sasart, in.suchart)) return fail(codes::kBadInput);
  uint32_t count = 0;
  if (uint32_t st = count_groups(&count)) return fail(st);
  if (count >= kHuntGroupsMaxGroups) return fail(codes::kMaximum);
  if (uint32_t st = hunt_groups_number_free(number)) return fail(st);
  Destination dest;
  char digits[25] = {};
  std::memcpy(digits, in.umleitziel.zielrnr, strnlen(in.umleitziel.zielrnr, 24));
  // Empty digits mean no forwarding: dest stays empty, zielrnrtyp is not checked, and
  // create_records skips the relations.
  if (digits[0])
    if (uint32_t st = destination_check(in.zielrnrtyp, digits, dest)) return fail(st);

  // The group, its numbers, its name and its destination are made together or not at all.
  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  uint32_t id = 0;
  if (uint32_t st = create_records(in, number, dest, &id)) return fail(st);
  if (tx.commit() != DBV_OK) return fail(codes::kViewFailed);
  // The slot is a fixed field of four characters padded with zeros, not a terminated string. It is
  // entered after the commit so that a rolled-back creation leaves no trace in the table.
  char slot[4] = {};
  std::memcpy(slot, number.text, number.size());
  kfgr_rnrtab_add(slot, 1);

  g_hunt_groups_create.value = in;
  put_u32(reinterpret_cast<uint8_t*>(g_hunt_groups_create.value.sasid.id), 0, id);
  g_hunt_groups_create.value.saszeitgeber = silent_type(in.sastyp) ? 0 : (in.saszeitgeber & 0xFFu);
  return g_hunt_groups_create;
}

// Gathers the answer from three places: the group record, the telephone-book name of its number,
// and the forwarding relations. A missing name or destination leaves the field empty, while a
// failed read of either fails the whole call. Without a destination the destination type is
// reported as 1.
kfgr_result_t<vs_sasinfo2_t> kfgr__vs_sasinfo2_get(vs_id_t sasid) {
  g_hunt_groups_get = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_hunt_groups_get, code), g_hunt_groups_get; };
  uint32_t id = get_u32(reinterpret_cast<const uint8_t*>(sasid.id), 0);
  uint8_t g[kHuntGroupsGroup];
  if (hunt_groups_read_by_id(id, g) != DBV_OK) return fail(16);
  vs_sasinfo2_t& v = g_hunt_groups_get.value;
  v.sasid = sasid;
  const Number number = hunt_groups_stored_number(g);
  std::memcpy(v.sasrnr.tlnrnr, number.text, number.size() < 4 ? number.size() : 4);
  v.sastyp = static_cast<vs_sastyp_t>(g[DBX__A06001_SAS_TYP_OFFSET]);
  v.sasart = static_cast<vs_sasart_t>(g[DBX__A06001_WARTESCHALTG_OFFSET]);
  v.suchart = static_cast<vs_sassuchart_t>(g[DBX__A06001_SUCH_ART_OFFSET]);
  v.saszeitgeber = get_u16(g, DBX__A06001_MINRUFZEIT_OFFSET);
  char name[17];
  uint32_t res = kfgr::groups::number_name(number, name);
  if (res != DBV_OK && res != DBV_NOT_FOUND) return fail(codes::kViewFailed);
  std::memcpy(v.sasname.sasname, name, 16);
  StoredDestination d;
  if (uint32_t st = destination_read(id, d)) return fail(st);
  std::memcpy(v.umleitziel.zielrnr, d.text, 24);
  v.zielrnrtyp = static_cast<vs_zielrnrtyp_t>(d.external ? 2 : 1);
  return g_hunt_groups_get;
}

kfgr_result_t<vs_bool_t> kfgr__vs_sasinfo2_set(vs_sasinfo2_t in) {
  g_hunt_groups_set = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_hunt_groups_set, code), g_hunt_groups_set; };
  uint32_t id = get_u32(reinterpret_cast<const uint8_t*>(in.sasid.id), 0);
  uint8_t g[kHuntGroupsGroup];
  if (hunt_groups_read_by_id(id, g) != DBV_OK) return fail(16);
  // The old values are read in the form that callers get from the get call, so name and
  // destination can be compared with the input directly. An error there is passed on with its own
  // code.
  auto old_read = kfgr__vs_sasinfo2_get(in.sasid);
  if (!old_read.ok) return kfgr_status_set_error(g_hunt_groups_set, old_read.errorinfo.code), g_hunt_groups_set;
  const vs_sasinfo2_t old = old_read.value;
  const uint32_t old_type = g[DBX__A06001_SAS_TYP_OFFSET];

  // Everything that can be refused is refused before anything is written. A type can change
  // only between the two types that share their search rules; any other change is refused
  // rather than reported as done.
  const uint32_t new_type = in.sastyp ? static_cast<uint32_t>(in.sastyp) : old_type;
  const bool type_switch = new_type != old_type;
  if (type_switch && !(silent_type(old_type) && silent_type(new_type))) return fail(codes::kBadInput);
  // Zero is let through here on purpose: in both fields it means keep the stored value.
  if (in.sasart > 2 || in.suchart > 2) return fail(codes::kBadInput);
  const Number stored = hunt_groups_stored_number(g);
  const Number given(in.sasrnr.tlnrnr, 4);
  // An empty number keeps the stored one.
  const bool renumber = !given.empty() && !(given == stored);
  if (renumber) {
    if (!kfgr_digits_valid(1, given.text)) return fail(codes::kBadInput);
    if (uint32_t st = hunt_groups_number_free(given)) return fail(st);
  }
  const Number number = renumber ? given : stored;
  char digits[25] = {};
  std::memcpy(digits, in.umleitziel.zielrnr, strnlen(in.umleitziel.zielrnr, 24));
  Destination dest;
  if (digits[0])
    if (uint32_t st = destination_check(in.zielrnrtyp, digits, dest)) return fail(st);

  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  // Does all the writing and returns a status, so that each failure leaves the function before the
  // commit. The number records move first, because the name calls below already use the new
  // number.
  auto write = [&]() -> uint32_t {
    if (renumber) {
      // Every number record of the group moves; links (name, relations) stay on the records.
      MemberList numbers(kHuntGroupsRnr, 16);
      if (numbers.take(dbv060__02_get_sas_ass_rnr(&id, numbers.block.data(), client())) != DBV_OK)
        return codes::kViewFailed;
      for (uint32_t i = 0; i < numbers.count; ++i) {
        uint8_t rnr[kHuntGroupsRnr];
        std::memcpy(rnr, numbers.at(i), kHuntGroupsRnr);
        const Number digits_of(reinterpret_cast<const char*>(rnr + DBX__A09201_RNR_OFFSET), 9);
        // A record with other digits that is linked to the group is left as it is; only those with
        // the group's own number are renumbered.
        if (!(digits_of == stored)) continue;
        // The key must be built from the old number before the image changes, as the view finds
        // the record by its old key and takes the new digits from the image.
        NumberKey key(rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET], stored);
        std::memset(rnr + DBX__A09201_RNR_OFFSET, 0, 9);
        std::memcpy(rnr + DBX__A09201_RNR_OFFSET, given.text, given.size());
        if (dbv092__01_set_rnr(key.bytes, rnr, client()) != DBV_OK) return codes::kViewFailed;
      }
    }
    char old_name[17] = {}, new_name[17] = {};
    std::memcpy(old_name, old.sasname.sasname, 16);
    std::memcpy(new_name, in.sasname.sasname, 16);
    // Three cases change the telephone book: a name that is now empty is cleared, a different one
    // is set, and a first one is added. Equal names, or none before and after, need no call.
    if (!new_name[0] && old_name[0]) {
      if (name_call(kfgr__vs_tbeinfo_clear, number, old_name)) return 4;
    } else if (new_name[0] && old_name[0] && std::strncmp(new_name, old_name, 16) != 0) {
      if (name_call(kfgr__vs_tbeinfo_set, number, new_name)) return 4;
    } else if (new_name[0] && !old_name[0]) {
      if (name_call(kfgr__vs_tbeinfo_add, number, new_name)) return 4;
    }
    const bool had_destination = old.umleitziel.zielrnr[0] != 0;
    const bool same = digits[0] && std::strncmp(digits, old.umleitziel.zielrnr, 24) == 0 &&
                      in.zielrnrtyp == old.zielrnrtyp;
    // An unchanged destination is neither deleted nor written again. A changed one is deleted
    // first, since writing creates the relations anew. Empty digits with an old destination only
    // delete, which is how a caller removes the forwarding.
    if (!same && had_destination)
      if (uint32_t st = destination_delete(id)) return st;
    if (!same && digits[0])
      if (uint32_t st = kfgr_sas_umleitziel_set(digits, id, dest.owner, dest.trunk_code)) return st;

    // Layout for the view: number in bytes 0 to 3, byte 4 left zero, waiting kind in 5, search
    // kind in 6. All of it is written each time, so fields given as 0 are filled from the record
    // read at the start.
    uint8_t values[7] = {};
    std::memcpy(values, number.text, number.size());
    values[5] = in.sasart ? static_cast<uint8_t>(in.sasart) : g[DBX__A06001_WARTESCHALTG_OFFSET];
    values[6] = in.suchart ? static_cast<uint8_t>(in.suchart) : g[DBX__A06001_SUCH_ART_OFFSET];
    // A silent type has only search kind 1, so a given 2 is stored as 1 here and not refused.
    if (silent_type(old_type) && in.suchart) values[6] = 1;
    if (in.sasart == VS_SASART_NORMMWA)
      if (kfgr::groups::feature_switch(kFeatureWaiting, true)) return codes::kViewFailed;
    if (dbv060__03_set_sas_rnr_div1(&id, values, client()) != DBV_OK) return codes::kViewFailed;
    // The ring time has no keep value: a 0 from the caller is written as 0. Silent types are
    // passed over, as theirs is 0 from creation on.
    if (!silent_type(old_type)) {
      uint8_t ring[2];
      put_u16(ring, 0, static_cast<uint8_t>(in.saszeitgeber));
      if (dbv060__06_set_minrufzeit(&id, ring, client()) != DBV_OK) return codes::kViewFailed;
    }
    if (type_switch) {
      uint8_t type = static_cast<uint8_t>(new_type);
      if (dbv060__09_set_sas_typ(&id, &type, client()) != DBV_OK) return codes::kViewFailed;
    }
    return 0;
  };
  if (uint32_t st = write()) return fail(st);
  if (tx.commit() != DBV_OK) return fail(codes::kViewFailed);
  // The number table follows the records only after the commit, old number out and new one in. The
  // slot is cleared between the two so that a shorter new number keeps no digits of the old one.
  if (renumber) {
    char slot[4] = {};
    std::memcpy(slot, stored.text, stored.size());
    kfgr_rnrtab_remove(slot, 1);
    std::memset(slot, 0, 4);
    std::memcpy(slot, given.text, given.size());
    kfgr_rnrtab_add(slot, 1);
  }
  g_hunt_groups_set.value = vs_bool_true;
  return g_hunt_groups_set;
}

// Takes away what hangs on the group before the group itself: relations, call-distribution
// entries, then each number with its name. It is one transaction, so a refusal at a late step also
// brings back what was deleted earlier.
kfgr_result_t<vs_bool_t> kfgr__vs_sas_delete(vs_id_t sasid) {
  g_delete = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_delete, code), g_delete; };
  uint32_t id = get_u32(reinterpret_cast<const uint8_t*>(sasid.id), 0);
  uint8_t g[kHuntGroupsGroup];
  uint32_t res = hunt_groups_read_by_id(id, g);
  // Deleting a group that does not exist counts as done, so the call can be repeated.
  if (res == DBV_NOT_FOUND) return g_delete.value = vs_bool_true, g_delete;
  if (res != DBV_OK) return fail(codes::kViewFailed);

  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  auto remove = [&]() -> uint32_t {
    MemberList rel(kHuntGroupsTvc, 64);
    if (hunt_groups_relations_of(id, rel) != DBV_OK) return codes::kViewFailed;
    for (uint32_t i = 0; i < rel.count; ++i) {
      const uint8_t* t = rel.at(i);
      // Relations of every kind go here, unlike in destination_delete, which picks out the
      // destination kinds.
      kfgr_tvc_key_t key{id, static_cast<uint32_t>(t[4]) | static_cast<uint32_t>(t[5]) << 8};
      if (!kfgr_tvc_delete(key)) return codes::kViewFailed;
    }
    constexpr size_t kVav = DBX__C07601_VTEL_LENGTH;
    MemberList vav(kVav, 256);
    // If the view had more entries than fit, the deletion is given up, as the rest would still
    // refer to the deleted group.
    if (vav.take(dbv060__06_get_sas_ass_vav(&id, vav.block.data(), client())) != DBV_OK || vav.more)
      return codes::kViewFailed;
    for (uint32_t i = 0; i < vav.count; ++i)
      if (dbv076__01_del_vav(vav.at(i), client()) != DBV_OK) return codes::kViewFailed;
    MemberList numbers(kHuntGroupsRnr, 16);
    if (numbers.take(dbv060__02_get_sas_ass_rnr(&id, numbers.block.data(), client())) != DBV_OK || numbers.more)
      return codes::kViewFailed;
    for (uint32_t i = 0; i < numbers.count; ++i) {
      const uint8_t* rnr = numbers.at(i);
      const uint8_t group = rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET];
      const Number digits(reinterpret_cast<const char*>(rnr + DBX__A09201_RNR_OFFSET), 9);
      uint8_t name[4 + DBX__R09101_TBUCH_SIZE] = {};
      uint32_t nres = dbv091__01_get_name_ass_rnr(NumberKey(group, digits).bytes, name, client());
      if (nres != DBV_OK && nres != DBV_NOT_FOUND) return codes::kViewFailed;
      // The name is looked up and deleted while its number still exists, because it is reached
      // through the number's key.
      if (nres == DBV_OK && get_u32(name, 0)) {
        uint32_t name_id = get_u32(name, 4 + DBX__A09101_ID_OFFSET);
        if (dbv091__01_del_name(&name_id, client()) != DBV_OK) return codes::kViewFailed;
        // The size of an id tells which pool it came from: 65535 goes back as short, 65536 as
        // long. The group id below follows the same rule.
        kfgr_freie_nummer_put(name_id < 0x10000 ? KFGR_IDKIND_SHORT : KFGR_IDKIND_LONG, name_id);
      }
      // A number others still forward to keeps the group: their forwarding is not taken away.
      uint32_t removed = kfgr_rnr_delete(group, digits.text);
      if (removed == DBV_DELETE_REFUSED) return 111;
      if (removed != 0) return codes::kViewFailed;
    }
    // Comes last, when the numbers and relations are gone. The record is named by its stored
    // number and not by its id. A refusal gives the same 111 as a number that others still forward
    // to.
    uint32_t del = dbv060__01_del_sas(g + DBX__A06001_SAS_RNR_OFFSET, client());
    if (del == DBV_DELETE_REFUSED) return 111;
    if (del != DBV_OK) return codes::kViewFailed;
    kfgr_freie_nummer_put(id < 0x10000 ? KFGR_IDKIND_SHORT : KFGR_IDKIND_LONG, id);
    return 0;
  };
  if (uint32_t st = remove()) return fail(st);
  if (tx.commit() != DBV_OK) return fail(codes::kViewFailed);
  g_delete.value = vs_bool_true;
  return g_delete;
}

// Type 0 lists all groups, any other value only the groups of that type. The list in the result
// points to the static array above and holds until the next call.
kfgr_result_t<vs_sasidlist_t> kfgr__vs_sasidlist_get(vs_sastyp_t type) {
  static vs_id_t ids[kHuntGroupsMaxGroups];
  g_idlist = {};
  g_idlist.value.vs_sasidlist_t_val = ids;
  constexpr int32_t kBatch = 50;
  static uint8_t list[16 + kBatch * kHuntGroupsGroup];
  uint32_t after = 0, n_ids = 0;
  for (int32_t mode = 0; n_ids < kHuntGroupsMaxGroups; mode = 1) {
    std::memset(list, 0, 16);
    put_u16(list, 0, sizeof(list));
    // A download error gives an empty list, as a system without groups would.
    if (dbv060__01_dld_get_sas_by_id(&after, list, kBatch, mode, client()) != DBV_OK) {
      // An error or not-found on the first batch leaves the list empty. On a later batch the ids
      // gathered so far are kept, which is also the normal end when the number of groups is a
      // multiple of 50.
      if (mode == 0) n_ids = 0;
      break;
    }
    uint32_t n = get_u32(list, 8);
    for (uint32_t i = 0; i < n && n_ids < kHuntGroupsMaxGroups; ++i) {
      const uint8_t* g = list + 16 + i * kHuntGroupsGroup;
      // Advanced before the filters, so that groups left out also move the download on. Otherwise
      // a batch ending in skipped groups would be delivered again in part.
      after = get_u32(g, DBX__A06001_ID_OFFSET);
      char first = static_cast<char>(g[DBX__A06001_SAS_RNR_OFFSET]);
      if (type != 0 && g[DBX__A06001_SAS_TYP_OFFSET] != type) continue;
      if (first < '0' || first > '9') continue;
      std::memset(&ids[n_ids], 0, sizeof(vs_id_t));
      put_u32(reinterpret_cast<uint8_t*>(ids[n_ids].id), 0, after);
      ++n_ids;
    }
    if (n < static_cast<uint32_t>(kBatch)) break;
  }
  g_idlist.value.vs_sasidlist_t_len = n_ids;
  return g_idlist;
}

kfgr_result_t<vs_sasinfo2_t> kfgr__vs_sasinfo2_default(vs_sastyp_t type) {
  g_hunt_groups_default = {};
  char start[5] = {};
  // The start number lies in four single cells, 6100 to 6103. The fifth byte of the buffer stays
  // zero and terminates it for the search.
  for (size_t i = 0; i < 4; ++i) start[i] = static_cast<char>(kfgr_default_u8(kImageStartNumber + i));
  auto free_number = kfgr_rnr_find_free_all(start);
  if (!free_number.ok) return kfgr_status_set_error(g_hunt_groups_default, codes::kViewFailed), g_hunt_groups_default;
  vs_sasinfo2_t& v = g_hunt_groups_default.value;
  std::memcpy(v.sasrnr.tlnrnr, free_number.value.text, strnlen(free_number.value.text, 4));
  v.sastyp = type >= 1 && type <= 8 ? type : VS_SASTYP_TLN;
  if (silent_type(v.sastyp)) {
    v.sasart = VS_SASART_NORMMWA;
    v.saszeitgeber = 0;
  } else {
    v.sasart = static_cast<vs_sasart_t>(kfgr_default_u8(kImageWaiting));
    v.saszeitgeber = kfgr_default_u16(kImageRingTime);
  }
  v.suchart = static_cast<vs_sassuchart_t>(kfgr_default_u8(kImageSearch));
  return g_hunt_groups_default;
}

// Collects what a deletion of the group would touch, without changing anything. The three lists
// point to the static arrays above and hold until the next call; the lengths are set as each list
// is finished.
kfgr_result_t<vs_sasdepinfo_t> kfgr__vs_sasdepinfo_get(vs_id_t sasid) {
  static uint32_t variants[200];
  static vs_tlnrnr_t own_numbers[8];
  static vs_tlnrnr_t forwarders[200];
  g_depinfo = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_depinfo, code), g_depinfo; };
  vs_sasdepinfo_t& v = g_depinfo.value;
  v.anvarlist.vs_anvarlist_t_val = variants;
  v.zrnrlist.vs_rnrlist_t_val = own_numbers;
  v.rufumlist.vs_rnrlist_t_val = forwarders;
  uint32_t id = get_u32(reinterpret_cast<const uint8_t*>(sasid.id), 0);
  uint8_t g[kHuntGroupsGroup];
  if (hunt_groups_read_by_id(id, g) != DBV_OK) return fail(16);
  const Number number = hunt_groups_stored_number(g);

  // Call variants in which call-distribution entries lead to the group.
  uint32_t n_var = 0;
  for (uint8_t variant = 0; variant <= 9; ++variant) {
    MemberList vav(DBX__C07601_VTEL_LENGTH, 64);
    if (vav.take(dbv060__09_fget_sas_ass_vav2(&id, &variant, vav.block.data(), client())) != DBV_OK)
      return fail(codes::kViewFailed);
    // Only whether entries exist counts, not how many, so a list that did not fit is as good as a
    // complete one. Ten variants at most are entered.
    if (vav.count || vav.more) variants[n_var++] = variant;
  }
  v.anvarlist.vs_anvarlist_t_len = n_var;

  // The group's own number records with its number.
  MemberList numbers(kHuntGroupsRnr, 8);
  if (numbers.take(dbv060__02_get_sas_ass_rnr(&id, numbers.block.data(), client())) != DBV_OK)
    return fail(codes::kViewFailed);
  uint32_t n_own = 0;
  // The records of the different number groups carry the same digits, so one number can appear
  // several times in this list.
  for (uint32_t i = 0; i < numbers.count && n_own < 8; ++i) {
    const Number digits(reinterpret_cast<const char*>(numbers.at(i) + DBX__A09201_RNR_OFFSET), 9);
    if (!(digits == number)) continue;
    std::memset(&own_numbers[n_own], 0, sizeof(vs_tlnrnr_t));
    std::memcpy(own_numbers[n_own++].tlnrnr, digits.text, digits.size() < 4 ? digits.size() : 4);
  }
  v.zrnrlist.vs_rnrlist_t_len = n_own;

  // Subscribers, keys and groups that forward to the group's number.
  uint32_t n_fw = 0;
  for (uint8_t kind = 1; kind <= 4 && n_fw < 200; ++kind) {
    MemberList rel(kHuntGroupsTvc, 200);
    // Asks once per relation kind 1 to 4 for relations that lead to the number in group 1. The
    // head is read directly below, because take() expects the count in another place. A forwarder
    // with relations of two kinds is entered for each.
    uint32_t res = dbv092__08_get_rnr_ass_tvc_div1(NumberKey(1, number).bytes, &kind, rel.block.data(), client());
    if (res == DBV_NOT_FOUND) continue;
    if (res != DBV_OK) return fail(codes::kViewFailed);
    // Head order B: delivered at 4, items from 16.
    uint32_t count = get_u32(rel.block.data(), 4);
    for (uint32_t i = 0; i < count && n_fw < 200; ++i) {
      uint32_t source = get_u32(rel.block.data(), 16 + i * kHuntGroupsTvc + DBX__A08001_QUELL_ID_OFFSET);
      Number found;
      uint8_t other[kHuntGroupsGroup];
      uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
      uint8_t taste[DBX__R04101_TASTE_SIZE];
      // The source id does not say what it belongs to, so it is tried as a group, then as a
      // terminal, then as a key. A key has no number in its record; its number is looked up by the
      // five position bytes.
      if (hunt_groups_read_by_id(source, other) == DBV_OK) {
        found = hunt_groups_stored_number(other);
      } else if (dbv040__01_get_endgeraet_by_id(&source, eg, client()) == DBV_OK) {
        found = Number(reinterpret_cast<const char*>(eg + DBX__A04001_RNR_OFFSET), 4);
      } else if (dbv041__01_get_taste_by_id(&source, taste, client()) == DBV_OK) {
        kfgr_taste_rnr_t key_number{};
        uint8_t position[5];
        std::memcpy(position, taste + DBX__A04101_RAHMENNR_OFFSET, 5);
        if (kfgr_taste_rnr_get(position, key_number, client()) == 0) found = Number(key_number.number, 4);
      }
      // A source that none of the three reads knows, or that has no number, is left out without an
      // error.
      if (found.empty()) continue;
      std::memset(&forwarders[n_fw], 0, sizeof(vs_tlnrnr_t));
      std::memcpy(forwarders[n_fw++].tlnrnr, found.text, found.size() < 4 ? found.size() : 4);
    }
  }
  v.rufumlist.vs_rnrlist_t_len = n_fw;
  // One bit for each list that is not empty: 1 variants, 2 own numbers, 4 forwarders. A group with
  // its own number and one forwarder but no variants gives 2 + 4 = 6.
  v.dimask = (n_var ? 1u : 0u) | (n_own ? 2u : 0u) | (n_fw ? 4u : 0u);
  return g_depinfo;
}
