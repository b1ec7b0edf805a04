// Hunt-group members: the numbered order of terminals and keys a hunt group rings, which of
// them may join which group type, and the membership records behind the positions.
#include <algorithm>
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
using platform::get_u32;
using platform::put_u16;
using platform::put_u32;

namespace {

namespace codes = kfgr::codes;

constexpr size_t kHuntMembersGroup = DBX__R06001_SAS_GRP_SIZE;
constexpr size_t kMembership = DBX__R06101_SAS_TLN_SIZE;
// A group holds at most 40 members: positions 1 to 40 (the list's 41 slots count from 0).
constexpr uint32_t kMaxMembers = 40;
// Read a byte at a time, lowest byte first; one set bit among the 32 is enough to make the
// switch-out right the default.
constexpr size_t kImageSwitchOutRight = 6108;  // 32 bits

// One member as the group's member view gives it: its membership record and what it is.
struct Member {
  uint8_t kind = 0;  // 1 terminal, 2 key
  // A key uses five bytes, a terminal four; the terminal's fifth byte stays zero, so two members
  // can be compared over the full width.
  uint8_t key[5] = {};
  uint8_t record[kMembership] = {};
  uint8_t position() const { return record[DBX__A06101_POSITION_OFFSET]; }
};

// The member view's block: the group at 4, key members (26 bytes) counted at 32/36 with their
// offset at 48, terminal members (11 bytes) counted at 40/44 with their offset at 52.
struct MemberBlock {
  // Room for 250 key items makes the block 56 + 250 * 26 = 6556 bytes, which fits the 16-bit
  // length written at its start.
  static constexpr size_t kKeyItem = 26, kTerminalItem = 11, kRoom = 250;
  std::vector<uint8_t> block = std::vector<uint8_t>(56 + kRoom * kKeyItem, 0);
  uint32_t keys = 0, terminals = 0;
  bool more = false;
  // Fills the block anew and takes the counts from it. The raw database status goes back for the
  // caller to map; after a failure the counts keep their former values, so they hold only with
  // DBV_OK.
  uint32_t read(uint32_t group_id) {
    std::fill(block.begin(), block.end(), 0);
    put_u16(block.data(), 0, static_cast<uint16_t>(block.size()));
    uint32_t res = dbv060__05_get_sas_eg_taste_pos(&group_id, block.data(), client());
    if (res != DBV_OK) return res;
    keys = get_u32(block.data(), 36);
    terminals = get_u32(block.data(), 44);
    // A nonzero word at 32 or 40 marks the lists as incomplete; members_read and the default
    // position refuse such a group with 19.
    more = get_u32(block.data(), 32) || get_u32(block.data(), 40);
    return DBV_OK;
  }
  // The offset comes from the block itself, so the address is valid only after a successful read,
  // for i below keys, and until the next read.
  const uint8_t* key_item(uint32_t i) const { return block.data() + get_u32(block.data(), 48) + kKeyItem * i; }
  const uint8_t* terminal_item(uint32_t i) const {
    return block.data() + get_u32(block.data(), 52) + kTerminalItem * i;
  }
};

uint32_t read_group(uint32_t id, uint8_t g[kHuntMembersGroup]) { return dbv060__04_get_sas_by_id(&id, g, client()); }

// Every member of the group with its whole membership record, in position order: 0, or a status.
uint32_t members_read(uint32_t group_id, std::vector<Member>& out) {
  out.clear();
  MemberBlock b;
  uint32_t res = b.read(group_id);
  if (res != DBV_OK) return res == DBV_NOT_FOUND ? 16 : codes::kViewFailed;
  // Renumbering from a partial list would miss the members it does not show.
  if (b.more) return 19;
  for (uint32_t i = 0; i < b.keys; ++i) {
    Member m;
    m.kind = 2;
    std::memcpy(m.key, b.key_item(i) + 4, 5);
    m.record[DBX__A06101_POSITION_OFFSET] = b.key_item(i)[0];
    out.push_back(m);
  }
  for (uint32_t i = 0; i < b.terminals; ++i) {
    Member m;
    m.kind = 1;
    std::memcpy(m.key, b.terminal_item(i) + 4, 4);
    m.record[DBX__A06101_POSITION_OFFSET] = b.terminal_item(i)[0];
    out.push_back(m);
  }
  // The whole membership records, downloaded in key order {group, position}.
  uint8_t start[DBX__C06101_SAS_TEILNEHMER_LENGTH] = {};
  // The position byte stays 0, below the lowest real position 1, so the download starts at the
  // group's first member.
  put_u32(start, 0, group_id);
  std::vector<uint8_t> list(12 + (kMaxMembers + 8) * kMembership + 256 * kMembership, 0);
  put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
  const int32_t want = static_cast<int32_t>(out.size());
  if (want) {
    res = dbv061__01_dld_sas_tln(start, list.data(), want, 1, client());
    if (res != DBV_OK) return codes::kViewFailed;
    uint32_t n = get_u32(list.data(), 4);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* rec = list.data() + 12 + i * kMembership;
      // Records come in key order, so the first one of another group ends this group's run.
      if (get_u32(rec, DBX__A06101_SAS_ID_OFFSET) != group_id) break;
      // Matching goes by position, not by index, because the view's keys stand ahead of its
      // terminals: a key at 3 and a terminal at 1 are held as 3, 1 but arrive as 1, 3.
      for (Member& m : out)
        if (m.position() == rec[DBX__A06101_POSITION_OFFSET]) std::memcpy(m.record, rec, kMembership);
    }
  }
  std::sort(out.begin(), out.end(), [](const Member& a, const Member& b) { return a.position() < b.position(); });
  return 0;
}

uint32_t membership_delete(uint32_t group_id, uint8_t position) {
  uint8_t key[DBX__C06101_SAS_TEILNEHMER_LENGTH] = {};
  put_u32(key, 0, group_id);
  key[4] = position;
  return dbv061__01_del_sas_tln(key, client());
}

// Kind 1 connects a terminal, other values a key. The group is named by its number from g, while
// position and switch-out settings travel in the member's record, which must be renumbered before
// this call.
uint32_t membership_create(const uint8_t g[kHuntMembersGroup], const Member& m) {
  const uint8_t* number = g + DBX__A06001_SAS_RNR_OFFSET;
  return m.kind == 1 ? dbv060__01_conn_sas_to_endg(m.record, number, m.key, client())
                     : dbv060__02_conn_sas_to_taste(m.record, number, m.key, client());
}

}  // namespace

// Serves joining, moving and leaving alike: old_pos 0 adds a member, new_pos 0 removes one, and
// two nonzero positions move it or, when equal, rewrite its settings. It builds the wanted order
// in memory, compares it with the current one and writes the difference in a transaction. The
// result is the position stored, or 0 after a removal.
kfgr_result_t<uint32_t> kfgr_sas_tln_pos_update(const kfgr_sas_member_t& member, uint32_t group_id, uint32_t old_pos,
                                                uint32_t new_pos) {
  kfgr_result_t<uint32_t> r;
  auto fail = [&r](uint32_t code) { return kfgr_status_set_error(r, code), r; };
  if (old_pos > kMaxMembers || new_pos > kMaxMembers || (old_pos == 0 && new_pos == 0)) return fail(codes::kBadInput);
  uint8_t g[kHuntMembersGroup];
  uint32_t res = read_group(group_id, g);
  if (res != DBV_OK) return fail(res == DBV_NOT_FOUND ? 16 : codes::kViewFailed);
  std::vector<Member> now;
  if (uint32_t st = members_read(group_id, now)) return fail(st);

  // The wanted order: the current one with the member taken out of its old place and put in at
  // its new one.
  std::vector<Member> order = now;
  Member moving;
  moving.kind = member.kind;
  // A removal passes an empty member of kind 0; its key goes no further, since moving is not
  // inserted when new_pos is 0.
  std::memcpy(moving.key, member.key, member.kind == 1 ? 4 : 5);
  put_u32(moving.record, DBX__A06101_SAS_ID_OFFSET, group_id);
  if (old_pos) {
    auto at = std::find_if(order.begin(), order.end(), [&](const Member& m) { return m.position() == old_pos; });
    if (at == order.end()) return fail(codes::kBadInput);
    // Taking over the stored record keeps the fields this function does not set. Kind and key
    // still come from the caller, so a different member can take over the place.
    std::memcpy(moving.record, at->record, kMembership);
    order.erase(at);
  } else if (order.size() >= kMaxMembers) {
    // The limit concerns joining alone, since a move has already freed its own place: 40 members
    // are 39 before the insert.
    return fail(codes::kMaximum);
  }
  moving.record[DBX__A06101_HERAUSGESCHALTET_OFFSET] = member.switched_out;
  moving.record[DBX__A06101_BER_HERAUSSCH_OFFSET] = member.may_switch_out;
  uint32_t stored = 0;
  if (new_pos) {
    // new_pos counts in the list without the moved member, and a place past the end becomes the
    // end. With A, B, C, moving 1 to 3 leaves B, C, inserts at index 2 and gives B, C, A; joining
    // at 10 is cut to index 3 and stored as 4.
    size_t index = std::min<size_t>(new_pos - 1, order.size());
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(index), moving);
    stored = static_cast<uint32_t>(index + 1);
  }
  // Closes the gap a removal leaves and shifts the members behind an insert. It must come before
  // the comparison, because the position is part of the record compared.
  for (size_t i = 0; i < order.size(); ++i) order[i].record[DBX__A06101_POSITION_OFFSET] = static_cast<uint8_t>(i + 1);

  // Only the positions whose member or settings change are rewritten: all of them are removed
  // first so that no position is taken twice on the way.
  auto same = [](const Member& a, const Member& b) {
    return a.kind == b.kind && std::memcmp(a.key, b.key, 5) == 0 && std::memcmp(a.record, b.record, kMembership) == 0;
  };
  std::vector<uint8_t> changed;
  // The longer list sets the range, so a last position gained or lost counts as changed. Moving 2
  // to 3 among A, B, C, D gives A, C, B, D and marks 2 and 3. Index i stands for position i + 1,
  // which needs stored positions that run from 1 without gaps.
  for (size_t i = 0; i < std::max(now.size(), order.size()); ++i) {
    bool differs = i >= now.size() || i >= order.size() || !same(now[i], order[i]);
    if (differs) changed.push_back(static_cast<uint8_t>(i + 1));
  }
  // Opened after the reading and comparing, so it spans just the deletes and creates; a return on
  // failure leaves without the commit.
  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  // The new last position of a joining member has no record yet, so positions past the old count
  // are skipped.
  for (uint8_t pos : changed)
    if (pos <= now.size() && membership_delete(group_id, pos) != DBV_OK) return fail(codes::kViewFailed);
  // Removing 2 from A, B, C deletes 2 and 3 but creates only 2, as the new order has no third
  // member.
  for (uint8_t pos : changed)
    if (pos <= order.size() && membership_create(g, order[pos - 1]) != DBV_OK) return fail(codes::kViewFailed);
  if (tx.commit() != DBV_OK) return fail(codes::kViewFailed);
  r.value = stored;
  return r;
}

namespace {

// Each exported routine resets its own result object on entry and returns a copy, so no status
// from an earlier call carries over.
kfgr_result_t<vs_sastlninfo_t> g_hunt_members_default, g_hunt_members_set;
kfgr_result_t<vs_bool_t> g_erase;
kfgr_result_t<vs_sastlninfolist_t> g_hunt_members_list;

bool hunt_members_in(uint32_t v, std::initializer_list<uint32_t> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

// What the member number leads to.
struct HuntMembersOwner {
  uint8_t kind = 0;  // 1 terminal number, 2 key number
  uint8_t key[5] = {};          // the terminal's port key, or the key's position
  uint8_t taste[DBX__R04101_TASTE_SIZE] = {};
  bool has_key = false;         // taste holds the key that owns the number
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE] = {};
};

// Resolves a number in steps: number record to kind, kind to owner position, owner to terminal and
// key records. Number groups 1 to 4 are tried in turn and the first hit wins. The terminal record
// is loaded for both kinds, because the type rules read it even for a key.
uint32_t owner_find(const Number& number, HuntMembersOwner& o) {
  uint8_t rnr[DBX__R09201_RNR_SIZE];
  uint8_t group = 0;
  for (uint8_t g : {1, 2, 3, 4}) {
    uint32_t res = dbv092__01_get_rnr(NumberKey(g, number).bytes, rnr, client());
    if (res == DBV_NOT_FOUND) continue;
    if (res != DBV_OK) return codes::kViewFailed;
    group = g;
    break;
  }
  if (!group) return codes::kBadInput;
  o.kind = rnr[DBX__A09201_RNR_BEW_ERG_OFFSET];
  if (o.kind != 1 && o.kind != 2) return codes::kBadInput;
  // Found word at 0, the owner's position at 4.
  uint8_t owner[12] = {};
  const NumberKey key(group, number);
  uint32_t res = o.kind == 2 ? dbv092__05_get_rnr_ass_taste(key.bytes, owner, client())
                             : dbv092__04_get_rnr_ass_eg(key.bytes, owner, client());
  if (res != DBV_OK && res != DBV_NOT_FOUND) return codes::kViewFailed;
  if (res != DBV_OK || !get_u32(owner, 0)) return codes::kBadInput;
  std::memcpy(o.key, owner + 4, o.kind == 2 ? 5 : 4);
  // The first four bytes of a key's position are the port key of its terminal, so o.key serves
  // this lookup for both kinds.
  if (dbv040__01_get_endgeraet(o.key, o.eg, client()) != DBV_OK) return codes::kViewFailed;
  uint8_t position[5];
  if (o.kind == 2) {
    std::memcpy(position, o.key, 5);
  } else if (!kfgr_eg_first_rnr_get(o.key, position)) {
    return 0;  // a terminal without keys: no key rule applies
  }
  if (dbv041__01_get_taste(position, o.taste, client()) != DBV_OK) return codes::kViewFailed;
  o.has_key = true;
  return 0;
}

// Whether the owning key is free of console groups: key type 1, or its first hunt-group
// membership is not in a group of type 3, 5 or 6. 0 passes, 12 refused, 11.
uint32_t console_key_rule(const HuntMembersOwner& o) {
  // A console terminal for which no key was found cannot pass.
  if (!o.has_key) return codes::kBadInput;
  if (o.taste[DBX__A04101_TYP_OFFSET] == 1) return 0;
  uint8_t entries[250 * kMembership];
  uint32_t count = 0;
  if (!kfgr_taste_sastln_list(o.taste + DBX__A04101_RAHMENNR_OFFSET, entries, &count)) return codes::kViewFailed;
  if (count == 0) return 0;
  uint8_t g[kHuntMembersGroup];
  if (read_group(get_u32(entries, 0), g) != DBV_OK) return codes::kViewFailed;
  return hunt_members_in(g[DBX__A06001_SAS_TYP_OFFSET], {3, 5, 6}) ? codes::kBadInput : 0;
}

// Which terminals and keys may join a group of type T. 0, or the status.
uint32_t eligible(uint32_t type, const Number& number, const HuntMembersOwner& o) {
  const uint32_t v = o.eg[DBX__A04001_TYP_OFFSET];
  const uint32_t mark = o.eg[DBX__A04001_VTEL_KENNZEICHEN_OFFSET];
  // The two are not opposites: a mark of 5 is neither plain nor console. Case 1 refuses it, while
  // the !plain test of cases 3, 5 and 6 lets it pass for v 1.
  const bool plain = mark == 0 || mark == 1, console = hunt_members_in(mark, {2, 3, 4});
  const uint32_t key_type = o.has_key ? o.taste[DBX__A04101_TYP_OFFSET] : 0;
  switch (type) {
    case 1:
      if (hunt_members_in(v, {1, 2, 9, 10, 11, 12, 13, 20, 22, 24, 25, 26, 29, 31, 32, 39, 40, 41}) && plain) return 0;
      // Reached by v 2 with a mark other than 0 or 1, which is refused without asking the key
      // rule. Other types can still pass as console: v 8 with mark 3 goes on to console_key_rule.
      if (v == 2) return codes::kBadInput;
      return console ? console_key_rule(o) : codes::kBadInput;
    case 2: return v == 6 ? 0 : codes::kBadInput;
    case 3:
    case 5:
    case 6: return v == 1 && !plain ? 0 : codes::kBadInput;
    case 4: return v == 23 || v == 28 ? 0 : codes::kBadInput;
    case 9: return v == 8 ? 0 : codes::kBadInput;
    case 7:
    case 8:
    case 10: {
      if (type != 10 && kfgr_rnr_user_flag_get(number.text)) return 361;
      if (o.kind == 2) {
        if (key_type == 3 || key_type == 5) return 140;
        // Type 10 is stricter than 7 and 8: a key of type 2 gets 341 here but goes on for the
        // other two.
        if (type == 10 && key_type != 1) return 341;
        uint8_t mfs[4 + DBX__R06401_MEHRFACH_SCHALTG_SIZE] = {};
        uint32_t res = dbv041__02_get_taste_ass_mfs(o.key, mfs, client());
        if (res != DBV_OK && res != DBV_NOT_FOUND) return codes::kViewFailed;
        if (res == DBV_OK && get_u32(mfs, 0)) return 140;
      }
      if (hunt_members_in(v, {1, 9, 10, 11, 12, 13, 20, 24, 25, 26, 31, 32, 39, 40, 41}) && plain) return 0;
      // v 2 is left out of the list above because it is open to type 10 alone; for 7 and 8 it ends
      // here.
      if (v == 2) return type == 10 && plain ? 0 : codes::kBadInput;
      return console ? console_key_rule(o) : codes::kBadInput;
    }
    default: return codes::kBadInput;
  }
}

// Analogue and trunk-side terminals cannot serve call-distribution entries of kinds 6 and 7.
uint32_t call_kind_rule(uint32_t group_id, const HuntMembersOwner& o) {
  if (!hunt_members_in(o.eg[DBX__A04001_TYP_OFFSET], {13, 22, 40, 41})) return 0;
  for (uint8_t variant = 0; variant <= 9; ++variant) {
    constexpr size_t kVav = DBX__R07601_VTEL_ANRUFVERT_SIZE;
    std::vector<uint8_t> list(16 + 64 * kVav, 0);
    put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    uint32_t res = dbv060__09_fget_sas_ass_vav2(&group_id, &variant, list.data(), client());
    if (res == DBV_NOT_FOUND) continue;
    if (res != DBV_OK) return codes::kViewFailed;
    // Entries that did not fit could be of kind 6 or 7, so an incomplete list must not pass as 0.
    if (get_u32(list.data(), 4)) return 19;
    uint32_t count = get_u32(list.data(), 8);
    for (uint32_t i = 0; i < count; ++i)
      if (hunt_members_in(list[16 + i * kVav + DBX__A07601_ANRUF_ART_OFFSET], {6, 7})) return 168;
  }
  return 0;
}

// Member type of a terminal from its hardware type (as the terminal reader reports it, the
// telephone models' variants included) and software type.
vs_sastlntyp_t terminal_type(uint32_t hw, uint32_t sw, uint32_t mark) {
  if (hw != 0) {
    // The system telephones and handsets each have a member type of their own.
    static constexpr struct {
      uint8_t hw;
      vs_sastlntyp_t type;
    } kModels[] = {
        {1, VS_SASTLNTYP_YR13}, {2, VS_SASTLNTYP_YR15}, {3, VS_SASTLNTYP_YW16}, {4, VS_SASTLNTYP_YR52},
        {5, VS_SASTLNTYP_YW54}, {6, VS_SASTLNTYP_YW56}, {7, VS_SASTLNTYP_PP}, {8, VS_SASTLNTYP_PP_GAP}, {9, VS_SASTLNTYP_YW56_IP}, {10, VS_SASTLNTYP_PP_QZ42},
        {11, VS_SASTLNTYP_YW54_IP}, {12, VS_SASTLNTYP_PP_QZ44}, {13, VS_SASTLNTYP_PP_QZ44_DATA},
        {15, VS_SASTLNTYP_QZ_IPC}, {16, VS_SASTLNTYP_QZ56_IPC}, {17, VS_SASTLNTYP_PP_QZ45},
        {18, VS_SASTLNTYP_PP_QZ43}, {19, VS_SASTLNTYP_PP_QZ43_DATA}, {20, VS_SASTLNTYP_QZ_CIP_DEV},
        {21, VS_SASTLNTYP_PP_QZ49}, {22, VS_SASTLNTYP_YR52_SP_GUI}, {23, VS_SASTLNTYP_QZ32},
        {24, VS_SASTLNTYP_QZ34}, {25, VS_SASTLNTYP_QZ36}, {26, VS_SASTLNTYP_QZ32_SP_GUI},
        {27, VS_SASTLNTYP_QZ34_IP}, {28, VS_SASTLNTYP_QZ36_IP}, {29, VS_SASTLNTYP_YW54_SP_GUI},
        {30, VS_SASTLNTYP_YW56_SP_GUI}, {31, VS_SASTLNTYP_YR52_SP_NO_GUI}, {32, VS_SASTLNTYP_YW54_SP_NO_GUI},
        {33, VS_SASTLNTYP_YW56_SP_NO_GUI}, {34, VS_SASTLNTYP_YR52_CID}, {35, VS_SASTLNTYP_YW54_CID},
        {36, VS_SASTLNTYP_YW56_CID}, {37, VS_SASTLNTYP_QZ34_SP_GUI}, {38, VS_SASTLNTYP_QZ36_SP_GUI},
        {39, VS_SASTLNTYP_QZ32_SP_NO_GUI}, {40, VS_SASTLNTYP_QZ34_SP_NO_GUI}, {41, VS_SASTLNTYP_QZ36_SP_NO_GUI},
        {42, VS_SASTLNTYP_QZ32_CID}, {43, VS_SASTLNTYP_QZ34_CID}, {44, VS_SASTLNTYP_QZ36_CID},
    };
    for (const auto& m : kModels)
      if (m.hw == hw) return m.type;
    // A hardware type missing from the table, such as 14, gives none and does not fall back to the
    // software type.
    return VS_SASTLNTYP_NONE;
  }
  switch (sw) {
    case 2: return VS_SASTLNTYP_MSN;
    case 9: return VS_SASTLNTYP_PP;
    case 10: return VS_SASTLNTYP_PP_GAP;
    case 11: return VS_SASTLNTYP_PP_CAP;
    case 12: return VS_SASTLNTYP_PP_CAP_PLUS;
    case 13:
    case 15:
    case 16:
    case 17:
    case 29:
    case 40:
    case 41: return VS_SASTLNTYP_AB;
    case 22: return VS_SASTLNTYP_SWTLN;
    case 24: return VS_SASTLNTYP_PAR;
    case 1:
    case 20:
    case 6:
    case 8:
    case 23: return mark >= 2 && mark <= 4 ? VS_SASTLNTYP_VTEL : VS_SASTLNTYP_KEYTEL;
    case 25: return VS_SASTLNTYP_YW56_IP;
    case 26: return VS_SASTLNTYP_YW54_IP;
    case 31: return VS_SASTLNTYP_QZ_IPC;
    case 32: return VS_SASTLNTYP_QZ56_IPC;
    case 39: return VS_SASTLNTYP_QZ_CIP_DEV;
    default: return VS_SASTLNTYP_NONE;
  }
}

// The member type of the terminal at a port key, through the terminal reader.
bool type_of_terminal(const uint8_t key[4], vs_sastlntyp_t& out, bool handset_as_none) {
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (dbv040__01_get_endgeraet(key, eg, client()) != DBV_OK) return false;
  vs_id_t egid{};
  std::memcpy(egid.id, eg + DBX__A04001_ID_OFFSET, 4);
  auto e = kfgr__vs_eginfo2_get(egid);
  if (!e.ok) return false;
  uint32_t hw = e.value.egtyphw;
  // Zeroing hw sends terminal_type to its software switch, where software type 10 gives
  // VS_SASTLNTYP_PP_GAP.
  if (handset_as_none && hw == VS_EGTYPHW_PP) hw = 0;
  out = terminal_type(hw, e.value.egtyp, eg[DBX__A04001_VTEL_KENNZEICHEN_OFFSET]);
  return true;
}

void hunt_members_name_of(const Number& number, char out[16]) {
  char name[17];
  kfgr::groups::number_name(number, name);
  std::memcpy(out, name, 16);
}

}  // namespace

// Proposes the entry for a new member: the place after the last one and the default switch-out
// right. Id 0 skips the group and gives position 1.
kfgr_result_t<vs_sastlninfo_t> kfgr__vs_sastlninfo_default(vs_id_t sasid) {
  g_hunt_members_default = {};
  uint32_t id = get_u32(reinterpret_cast<const uint8_t*>(sasid.id), 0);
  vs_sastlninfo_t& v = g_hunt_members_default.value;
  v.sasid = sasid;
  v.pos = 1;
  if (id) {
    uint8_t g[kHuntMembersGroup];
    if (read_group(id, g) != DBV_OK) return kfgr_status_set_error(g_hunt_members_default, 16), g_hunt_members_default;
    MemberBlock b;
    if (b.read(id) != DBV_OK) return kfgr_status_set_error(g_hunt_members_default, codes::kViewFailed), g_hunt_members_default;
    if (b.more) return kfgr_status_set_error(g_hunt_members_default, 19), g_hunt_members_default;
    // Three keys and two terminals give 6. A full group of 40 gives 41, which
    // kfgr__vs_sastlninfo_set refuses.
    v.pos = ((b.keys + b.terminals) % 256) + 1;
  }
  uint32_t right = 0;
  for (size_t i = 0; i < 4; ++i) right |= static_cast<uint32_t>(kfgr_default_u8(kImageSwitchOutRight + i)) << (8 * i);
  v.hs = right ? vs_bool_true : vs_bool_false;
  return g_hunt_members_default;
}

// Checks a member entry and stores it through kfgr_sas_tln_pos_update. An oldpos of 0 adds a
// member, another value moves or changes the one at that place. A pos of 0 is refused, since
// passed on with an oldpos it would remove the member.
kfgr_result_t<vs_sastlninfo_t> kfgr__vs_sastlninfo_set(vs_sastlninfo_t in) {
  g_hunt_members_set = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_hunt_members_set, code), g_hunt_members_set; };
  uint32_t id = get_u32(reinterpret_cast<const uint8_t*>(in.sasid.id), 0);
  uint8_t g[kHuntMembersGroup];
  if (read_group(id, g) != DBV_OK) return fail(16);
  const uint32_t type = g[DBX__A06001_SAS_TYP_OFFSET];
  // Positions beyond the 40 a group holds are refused, not written past the member list.
  if (in.pos == 0 || in.pos > kMaxMembers || in.oldpos > kMaxMembers) return fail(codes::kBadInput);
  const Number number(in.tlnrnr.tlnrnr, 4);
  if (number.empty()) return fail(codes::kBadInput);
  HuntMembersOwner o;
  // The owner must be resolved first, as both rules read it. The first status wins, so 168 comes
  // ahead of a refusal by group type.
  if (uint32_t st = owner_find(number, o)) return fail(st);
  if (uint32_t st = call_kind_rule(id, o)) return fail(st);
  if (uint32_t st = eligible(type, number, o)) return fail(st);

  kfgr_sas_member_t m{};
  m.kind = o.kind;
  m.switched_out = in.hs_zust ? 1 : 0;
  m.may_switch_out = in.hs ? 1 : 0;
  std::memcpy(m.key, o.key, 5);
  auto stored = kfgr_sas_tln_pos_update(m, id, in.oldpos, in.pos);
  if (!stored.ok) return fail(stored.errorinfo.code);
  g_hunt_members_set.value = in;
  // The stored position can be lower than the one asked for. Returned in both fields, it lets the
  // caller hand the entry back for the next change.
  g_hunt_members_set.value.pos = g_hunt_members_set.value.oldpos = stored.value;
  return g_hunt_members_set;
}

// Takes out the member at pos and lets later ones move up: erasing 2 of 4 turns 3 and 4 into 2 and
// 3. The number in the entry is not looked at.
kfgr_result_t<vs_bool_t> kfgr__vs_sastlninfo_erase(vs_sastlninfo_t in) {
  g_erase = {};
  if (in.pos == 0 || in.pos > kMaxMembers) return kfgr_status_set_error(g_erase, codes::kBadInput), g_erase;
  uint32_t id = get_u32(reinterpret_cast<const uint8_t*>(in.sasid.id), 0);
  auto removed = kfgr_sas_tln_pos_update(kfgr_sas_member_t{}, id, in.pos, 0);
  if (!removed.ok) return kfgr_status_set_error(g_erase, removed.errorinfo.code), g_erase;
  g_erase.value = vs_bool_true;
  return g_erase;
}

// Puts the view's items into slots by position, so the list comes out in order although keys and
// terminals are read separately. One item that cannot be resolved fails the whole list with an
// empty value.
kfgr_result_t<vs_sastlninfolist_t> kfgr__vs_sastlninfolist_get(vs_id_t sasid) {
  // The returned list points into this static array, so its contents last until the next call.
  static vs_sastlninfo_t slots[kMaxMembers + 1];
  g_hunt_members_list = {};
  auto fail = [](uint32_t code) {
    kfgr_status_set_error(g_hunt_members_list, code);
    g_hunt_members_list.value = {};
    return g_hunt_members_list;
  };
  for (vs_sastlninfo_t& s : slots) {
    // Clearing removes what a previous group left and zero-pads numbers shorter than four
    // characters.
    s = {};
    s.sasid = sasid;
  }
  uint32_t id = get_u32(reinterpret_cast<const uint8_t*>(sasid.id), 0);
  uint8_t g[kHuntMembersGroup];
  if (read_group(id, g) != DBV_OK) return fail(codes::kViewFailed);
  MemberBlock b;
  if (b.read(id) != DBV_OK) return fail(codes::kViewFailed);
  uint32_t highest = 0;
  auto slot_of = [&](const uint8_t* item) -> vs_sastlninfo_t* {
    uint32_t pos = item[0];
    // A position outside the list's slots would be written past them: such a record is broken.
    if (pos == 0 || pos > kMaxMembers) return nullptr;
    vs_sastlninfo_t* s = &slots[pos];
    s->pos = s->oldpos = pos;
    s->hs_zust = item[1] ? vs_bool_true : vs_bool_false;
    s->hs = item[2] ? vs_bool_true : vs_bool_false;
    highest = std::max(highest, pos);
    return s;
  };
  for (uint32_t i = 0; i < b.keys; ++i) {
    const uint8_t* item = b.key_item(i);
    vs_sastlninfo_t* s = slot_of(item);
    if (!s) return fail(codes::kViewFailed);
    uint8_t position[5];
    std::memcpy(position, item + 4, 5);
    kfgr_taste_rnr_t key_number{};
    uint32_t res = kfgr_taste_rnr_get(position, key_number, client());
    if (res != 0 && res != 2) return fail(codes::kViewFailed);
    const Number number(key_number.number, 4);
    std::memcpy(s->tlnrnr.tlnrnr, number.text, number.size() < 4 ? number.size() : 4);
    hunt_members_name_of(number, s->tlnname.tlnname);
    const uint8_t key_type = item[11];
    // A key of type 1 shows the type of the terminal it sits on; the first four bytes of position
    // serve as that terminal's port key.
    if (key_type == 1) {
      // A handset behind a key counts as the terminal without hardware type.
      vs_sastlntyp_t t;
      if (!type_of_terminal(position, t, true)) return fail(codes::kViewFailed);
      s->sastlntyp = t;
    } else {
      s->sastlntyp = hunt_members_in(key_type, {2, 3, 4, 5, 6, 7, 8, 12}) ? VS_SASTLNTYP_TASTE : VS_SASTLNTYP_NONE;
    }
  }
  for (uint32_t i = 0; i < b.terminals; ++i) {
    const uint8_t* item = b.terminal_item(i);
    vs_sastlninfo_t* s = slot_of(item);
    if (!s) return fail(codes::kViewFailed);
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
    if (dbv040__01_get_endgeraet(item + 4, eg, client()) != DBV_OK) return fail(codes::kViewFailed);
    const Number number(reinterpret_cast<const char*>(eg + DBX__A04001_RNR_OFFSET), 4);
    std::memcpy(s->tlnrnr.tlnrnr, number.text, number.size() < 4 ? number.size() : 4);
    hunt_members_name_of(number, s->tlnname.tlnname);
    vs_sastlntyp_t t;
    if (!type_of_terminal(item + 4, t, false)) return fail(codes::kViewFailed);
    s->sastlntyp = t;
  }
  // The member count covers the filled slots as long as positions run from 1 without gaps.
  g_hunt_members_list.value.vs_sastlninfolist_t_len = b.keys + b.terminals;
  // Slot 0 stays out of the list so that a position can index its slot directly.
  g_hunt_members_list.value.vs_sastlninfolist_t_val = &slots[1];
  return g_hunt_members_list;
}
