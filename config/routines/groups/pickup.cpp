// Pick-up groups: numbered groups of terminals and keys within which a member picks up calls
// for another, their members and the members' pick-up rights.
#include <cstring>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "group_records.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "kfgr/transaction.h"
#include "kfgr/web_terminals.h"
#include "platform/bytes.h"

using kfgr::client;
using kfgr::groups::Number;
using kfgr::groups::NumberKey;
using platform::get_u32;
using platform::put_u16;
using platform::put_u32;

namespace {

namespace codes = kfgr::codes;

// Record size shared by the buffers that hold a group record; pickup_read_group takes its buffer
// in this size.
constexpr size_t kPgrp = DBX__R06201_PICKUP_GRP_SIZE;
// Group numbers run from 1 to 99. They are held in one byte, and the search in
// kfgr__vs_pikinfo_default counts in a uint8_t, so a limit of 255 would keep that loop from
// ending.
constexpr uint32_t kPickupMaxGroups = 99;
// Terminals and keys count together against this limit: 30 terminals and 10 keys fill a group.
constexpr uint32_t kPickupMaxMembers = 40;
constexpr uint16_t kFeatureFromCall = VS_LM_PICKUP_AUS_GESPRAECH_OHNE_BTON;
// Bit in the rights mask that makes kfgr__vs_piktlninfo_set report the stored rights instead of
// writing new ones.
constexpr uint32_t kReadRights = 0x80;

// Reads the group id out of the interface's byte form. It uses the same byte access as to_id, so
// an id handed out by one comes back unchanged through the other.
uint32_t pickup_id_of(const vs_id_t& id) { return get_u32(reinterpret_cast<const uint8_t*>(id.id), 0); }
vs_id_t to_id(uint32_t v) {
  vs_id_t id{};
  put_u32(reinterpret_cast<uint8_t*>(id.id), 0, v);
  return id;
}

// Hands back the raw access code so that callers can tell a missing group from a failed read.
// Delete treats a missing group as done, while the calls that need the group answer 16 for either.
uint32_t pickup_read_group(uint32_t id, uint8_t rec[kPgrp]) { return dbv062__02_get_pgrp_by_id(&id, rec, client()); }

// The group's members in one block: terminals (13 bytes: port key, type, hardware type, the
// two rights, number) counted at 4/8 from the offset at 12, keys (10 bytes: position, number)
// counted at 16/20 from the offset at 24.
struct Members {
  // Entry sizes are fixed by the block layout. A terminal's number starts at byte 8 (4 + 1 + 1 +
  // 2), a key's at byte 5 behind its position.
  static constexpr size_t kTerminal = 13, kKey = 10;
  // Room for 41 entries of the larger kind behind a 28-byte head, 28 + 41 * 13 = 561 bytes. That
  // is one entry more than a group may have, and keys take less room than terminals.
  std::vector<uint8_t> block = std::vector<uint8_t>(28 + (kPickupMaxMembers + 1) * kTerminal, 0);
  uint32_t terminals = 0, keys = 0;
  bool more = false;
  // Loads the block and takes the counts from it. The counts and the accessors below describe the
  // group only after this has returned DBV_OK.
  uint32_t read(uint32_t group_id) {
    std::fill(block.begin(), block.end(), 0);
    // The block's length goes into its first two bytes, after the clearing, which would otherwise
    // wipe it out.
    put_u16(block.data(), 0, static_cast<uint16_t>(block.size()));
    uint32_t res = dbv062__03_get_eg_taste_div1(&group_id, block.data(), client());
    if (res != DBV_OK) return res;
    terminals = get_u32(block.data(), 8);
    keys = get_u32(block.data(), 20);
    // A nonzero word at 4 or 16 means that terminals or keys were left out of the block, so the
    // counts at 8 and 20 are not the whole group. Callers must test this before they rely on the
    // counts.
    more = get_u32(block.data(), 4) || get_u32(block.data(), 16);
    return DBV_OK;
  }
  // The start offset comes from the block itself, not from a constant. There is no range check, so
  // i must stay below terminals, and for key() below keys.
  const uint8_t* terminal(uint32_t i) const { return block.data() + get_u32(block.data(), 12) + kTerminal * i; }
  const uint8_t* key(uint32_t i) const { return block.data() + get_u32(block.data(), 24) + kKey * i; }
};

// The owner of a member number: its terminal (and, for a key number, the key).
struct PickupOwner {
  bool is_key = false;
  // Filled for a key number only; for a terminal number it stays zero, so key_id() has a meaning
  // only when is_key is set.
  uint8_t taste[DBX__R04101_TASTE_SIZE] = {};
  // Filled for both kinds of number. For a key this is the terminal that carries it, which is
  // where the rights are kept.
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE] = {};
  uint32_t key_id() const { return get_u32(taste, DBX__A04101_ID_OFFSET); }
  uint32_t eg_id() const { return get_u32(eg, DBX__A04001_ID_OFFSET); }
  // Points into eg, so it lives no longer than this object. Its first four bytes are the port key
  // that rights_write copies.
  const uint8_t* port_key() const { return eg + DBX__A04001_RAHMENNR_OFFSET; }
};

// The number must belong to a terminal (1) or a key (2). 0, 12, or 11.
uint32_t pickup_owner_find(const Number& number, PickupOwner& o) {
  kfgr_rnp_check_t check;
  uint32_t answer = kfgr_rnp_check(check, number.text, 1, 0);
  // Answers above 4 are treated as a failed check, not as a statement about the number. Of the
  // others only 2, with kind 1 or 2 in the record, goes on.
  if (answer > 4) return codes::kViewFailed;
  const uint8_t kind = check.record[DBX__A09201_RNR_BEW_ERG_OFFSET];
  if (answer != 2 || (kind != 1 && kind != 2)) return codes::kBadInput;
  o.is_key = kind == 2;
  // Found word at 0, the owner's position at 4.
  uint8_t owner[12] = {};
  const NumberKey key(1, number);
  uint32_t res = o.is_key ? dbv092__05_get_rnr_ass_taste(key.bytes, owner, client())
                          : dbv092__04_get_rnr_ass_eg(key.bytes, owner, client());
  if (res != DBV_OK && res != DBV_NOT_FOUND) return codes::kViewFailed;
  // Both a not-found code and a zero found word mean that nobody owns the number, which is the
  // caller's wrong input and not a failed read.
  if (res != DBV_OK || !get_u32(owner, 0)) return codes::kBadInput;
  // A key's position begins with the port key of its terminal, so the same bytes at owner + 4
  // serve to read the key here and the terminal on the next line.
  if (o.is_key && dbv041__01_get_taste(owner + 4, o.taste, client()) != DBV_OK) return codes::kViewFailed;
  if (dbv040__01_get_endgeraet(owner + 4, o.eg, client()) != DBV_OK) return codes::kViewFailed;
  return 0;
}

// The pick-up group the member belongs to: 0 with *group (0 none), or 11.
uint32_t group_of(const PickupOwner& o, uint32_t* group) {
  *group = 0;
  uint8_t out[4 + kPgrp + 4] = {};
  uint32_t res = o.is_key ? kfgr_taste_pgrp_get(o.key_id(), out, client())
                          : [&] {
                              uint32_t id = o.eg_id();
                              return dbv040__18_get_eg_ass_pgrp(&id, out, client());
                            }();
  // Not found is a normal result here: the member is in no group and *group stays 0.
  if (res == DBV_NOT_FOUND) return 0;
  if (res != DBV_OK) return codes::kViewFailed;
  if (get_u32(out, 0)) *group = get_u32(out, 4 + DBX__A06201_PGRP_ID_OFFSET);
  return 0;
}

// Takes the member out of whatever group it is in; no group id is passed. It belongs inside a
// transaction, as both callers have it.
uint32_t unlink(const PickupOwner& o) {
  uint32_t id = o.eg_id();
  uint32_t res = o.is_key ? kfgr_taste_pgrp_disc(o.key_id(), client()) : dbv040__04_disc_eg_from_pgrp(&id, client());
  return res == DBV_OK ? 0 : codes::kViewFailed;
}

// Does not look for an earlier link. The caller must unlink a member that sits in another group
// first.
uint32_t link(const PickupOwner& o, uint32_t group_id) {
  uint32_t id = o.eg_id();
  uint32_t res = o.is_key ? kfgr_taste_pgrp_conn(o.key_id(), group_id, client())
                          : dbv040__04_conn_eg_to_pgrp(&id, &group_id, client());
  return res == DBV_OK ? 0 : codes::kViewFailed;
}

// Writes rights bits 0 and 1 on every part of the member's terminal.
uint32_t rights_write(const PickupOwner& o, uint32_t mask) {
  uint8_t key[5] = {};
  std::memcpy(key, o.port_key(), 4);
  uint8_t as_destination = mask & 1 ? 1 : 0, from_call = mask & 2 ? 1 : 0;
  if (kfgr_eg_attr_set_all(DBX__C04001_REAC, key, DBX__A04001_BER_PICKUP_ZIEL, &as_destination, client()) != 0 ||
      kfgr_eg_attr_set_all(DBX__C04001_REAC, key, DBX__A04001_BER_PICKUP_GESPR, &from_call, client()) != 0)
    return codes::kViewFailed;
  return 0;
}

// The reverse of rights_write: field values 1 and 1 give mask 3. A field counts as set only when
// it is exactly 1.
uint32_t rights_of(const uint8_t eg[DBX__R04001_ENDGERAET_SIZE]) {
  return (eg[DBX__A04001_BER_PICKUP_ZIEL_OFFSET] == 1 ? 1u : 0u) | (eg[DBX__A04001_BER_PICKUP_GESPR_OFFSET] == 1 ? 2u : 0u);
}

// One static result per interface routine, reset at the start of the call so that no error or
// value of the previous call remains. The routines return copies, but list pointers inside them
// still lead to static arrays that the next call of the same routine overwrites.
kfgr_result_t<vs_pikinfo_t> g_pickup_create, g_pickup_default, g_pickup_get;
kfgr_result_t<vs_bool_t> g_pickup_delete, g_pickup_set, g_pickup_erase;
kfgr_result_t<vs_pikidlist_t> g_pickup_idlist;
kfgr_result_t<vs_piktlninfo_t> g_tln_default, g_tln_set;
kfgr_result_t<vs_piktlninfolist_t> g_pickup_list;

}  // namespace

// Checks the range and that the number is free before opening the transaction, then takes an id,
// writes the record and sets the option, and commits last. The answer carries the new id, which
// later calls use to address the group.
kfgr_result_t<vs_pikinfo_t> kfgr__vs_pik_create(vs_pikinfo_t in) {
  g_pickup_create = {};
  // The comma expression marks the static result as failed and then returns a copy of it, so each
  // error exit stays a single statement.
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_pickup_create, code), g_pickup_create; };
  if (in.piknr < 1 || in.piknr > kPickupMaxGroups) return fail(codes::kBadInput);
  // The range check above keeps the value within 1 to 99, so the narrowing loses nothing.
  uint8_t number = static_cast<uint8_t>(in.piknr);
  uint8_t rec[kPgrp] = {};
  // Not found is the good case here; a record that can be read means that the number is taken.
  uint32_t res = dbv062__01_get_pickup_grp(&number, rec, client());
  if (res == DBV_OK) return fail(codes::kExists);
  if (res != DBV_NOT_FOUND) return fail(codes::kViewFailed);
  const bool from_call = in.pikinfoex & 1;

  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  // An id of 0 means that none could be had. It is taken inside the transaction, together with the
  // record that will use it.
  uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  if (!id) return fail(codes::kViewFailed);
  put_u32(rec, DBX__A06201_PGRP_ID_OFFSET, id);
  rec[DBX__A06201_PICKUP_GRPNR_OFFSET] = number;
  if (dbv062__01_crt_pickup_grp(rec, client()) != DBV_OK) return fail(codes::kViewFailed);
  // The option is not tied to a group: no group id is passed. Creating a group with bit 0 clear
  // therefore switches it off for the groups that already exist.
  if (kfgr::groups::feature_switch(kFeatureFromCall, from_call)) return fail(codes::kViewFailed);
  if (tx.commit() != DBV_OK) return fail(codes::kViewFailed);
  g_pickup_create.value = {to_id(id), in.piknr, from_call ? 1u : 0u};
  return g_pickup_create;
}

// Removes the record by its group number, then the name stored under the id, and gives the id
// back, all before one commit.
kfgr_result_t<vs_bool_t> kfgr__vs_pik_delete(vs_id_t pikid) {
  g_pickup_delete = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_pickup_delete, code), g_pickup_delete; };
  uint32_t id = pickup_id_of(pikid);
  uint8_t rec[kPgrp];
  uint32_t res = pickup_read_group(id, rec);
  // A group that is already gone counts as deleted, so repeating the call succeeds.
  if (res == DBV_NOT_FOUND) return g_pickup_delete.value = vs_bool_true, g_pickup_delete;
  if (res != DBV_OK) return fail(codes::kViewFailed);
  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  // The delete call wants the group number, not the id, so it gets a pointer to that byte in the
  // record read above.
  if (dbv062__01_del_pickup_grp(rec + DBX__A06201_PICKUP_GRPNR_OFFSET, client()) != DBV_OK)
    return fail(codes::kViewFailed);
  if (!kfgr_later_name_remove(KFGR_GENERIC_PICKUP_NAME, id)) return fail(codes::kViewFailed);
  // The id returns to the pool it fits: below 65536 to the short ids, otherwise to the long ones.
  // Create takes long ids, but short ones are accepted here as well.
  kfgr_freie_nummer_put(id < 0x10000 ? KFGR_IDKIND_SHORT : KFGR_IDKIND_LONG, id);
  if (tx.commit() != DBV_OK) return fail(codes::kViewFailed);
  g_pickup_delete.value = vs_bool_true;
  return g_pickup_delete;
}

// Fetches the groups in batches of 10 by ascending cursor. With 23 groups the batches hold 10, 10
// and 3, and the short third one ends the loop.
kfgr_result_t<vs_pikidlist_t> kfgr__vs_pikidlist_get() {
  static vs_id_t ids[kPickupMaxGroups];
  g_pickup_idlist = {};
  g_pickup_idlist.value.vs_pikidlist_t_val = ids;
  constexpr int32_t kBatch = 10;
  uint8_t list[12 + kBatch * kPgrp];
  uint32_t after = 0, n_ids = 0;
  // Mode 0 starts the download and mode 1 continues it behind the id in after. The first condition
  // keeps the result within the 99 slots.
  for (int32_t mode = 0; n_ids < kPickupMaxGroups; mode = 1) {
    std::memset(list, 0, sizeof(list));
    put_u16(list, 0, sizeof(list));
    // A download error gives an empty list.
    if (dbv062__01_dld_get_pgrp_by_id(&after, list, kBatch, mode, client()) != DBV_OK) {
      if (mode == 0) n_ids = 0;
      break;
    }
    uint32_t n = get_u32(list, 4);
    for (uint32_t i = 0; i < n && n_ids < kPickupMaxGroups; ++i) {
      // The last id of the batch is the starting point of the next, so after must be updated for
      // each entry.
      after = get_u32(list, 12 + i * kPgrp + DBX__A06201_PGRP_ID_OFFSET);
      ids[n_ids++] = to_id(after);
    }
    if (n < static_cast<uint32_t>(kBatch)) break;
  }
  g_pickup_idlist.value.vs_pikidlist_t_len = n_ids;
  return g_pickup_idlist;
}

// Proposes the lowest free group number: with 1, 2 and 4 in use it is 3. If all 99 are taken,
// piknr keeps its value from the reset and no error is set.
kfgr_result_t<vs_pikinfo_t> kfgr__vs_pikinfo_default() {
  g_pickup_default = {};
  uint8_t rec[kPgrp];
  for (uint8_t n = 1; n <= kPickupMaxGroups; ++n) {
    uint32_t res = dbv062__01_get_pickup_grp(&n, rec, client());
    if (res == DBV_NOT_FOUND) {
      g_pickup_default.value.piknr = n;
      break;
    }
    if (res != DBV_OK) return kfgr_status_set_error(g_pickup_default, codes::kViewFailed), g_pickup_default;
  }
  return g_pickup_default;
}

// Puts together two sources: the number from the group's record and the option from the
// system-wide feature, which is the same for each group.
kfgr_result_t<vs_pikinfo_t> kfgr__vs_pikinfo_get(vs_id_t pikid) {
  g_pickup_get = {};
  uint8_t rec[kPgrp];
  if (pickup_read_group(pickup_id_of(pikid), rec) != DBV_OK) return kfgr_status_set_error(g_pickup_get, 16), g_pickup_get;
  uint32_t on = kfgr::groups::feature_state(kFeatureFromCall);
  // The state is 0 or 1; anything above signals that it could not be read.
  if (on > 1) return kfgr_status_set_error(g_pickup_get, codes::kViewFailed), g_pickup_get;
  g_pickup_get.value = {pikid, rec[DBX__A06201_PICKUP_GRPNR_OFFSET], on};
  return g_pickup_get;
}

kfgr_result_t<vs_bool_t> kfgr__vs_pikinfo_set(vs_pikinfo_t in) {
  g_pickup_set = {};
  uint8_t rec[kPgrp];
  if (pickup_read_group(pickup_id_of(in.pikid), rec) != DBV_OK) return kfgr_status_set_error(g_pickup_set, 16), g_pickup_set;
  // Only the system-wide option is written; the group number stays.
  if (kfgr::groups::feature_switch(kFeatureFromCall, in.pikinfoex & 1))
    return kfgr_status_set_error(g_pickup_set, codes::kViewFailed), g_pickup_set;
  g_pickup_set.value = vs_bool_true;
  return g_pickup_set;
}

// An id of 0 skips the group check, so defaults can be had without naming a group. Any other id
// must belong to a group that can be read.
kfgr_result_t<vs_piktlninfo_t> kfgr__vs_piktlninfo_default(vs_id_t pikid) {
  g_tln_default = {};
  uint8_t rec[kPgrp];
  if (pickup_id_of(pikid) && pickup_read_group(pickup_id_of(pikid), rec) != DBV_OK)
    return kfgr_status_set_error(g_tln_default, 16), g_tln_default;
  g_tln_default.value.pikid = pikid;
  return g_tln_default;
}

// Adds a member, moves it from another group or just changes its rights. All lookups and limits
// come first; the transaction then covers unlinking, linking and rights, so that a move is
// committed as a whole.
kfgr_result_t<vs_piktlninfo_t> kfgr__vs_piktlninfo_set(vs_piktlninfo_t in) {
  g_tln_set = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_tln_set, code), g_tln_set; };
  uint32_t group_id = pickup_id_of(in.pikid);
  uint8_t rec[kPgrp];
  if (pickup_read_group(group_id, rec) != DBV_OK) return fail(16);
  const Number number(in.tlnrnr.tlnrnr, 4);
  PickupOwner o;
  if (number.empty()) return fail(codes::kBadInput);
  if (uint32_t st = pickup_owner_find(number, o)) return fail(st);
  Members members;
  uint32_t res = members.read(group_id);
  if (res != DBV_OK) return fail(codes::kViewFailed);
  // With an incomplete block the member count below would be too low and the limit could be
  // passed.
  if (members.more) return fail(19);
  vs_rnr_pickupable_arg_t arg{};
  arg.tlnrnr = in.tlnrnr;
  auto pickable = kfgr__vs_rnr_pickupable(arg);
  // The inner check's own error code is passed on, not replaced by a general one.
  if (!pickable.ok) return kfgr_status_set_error(g_tln_set, pickable.errorinfo.code), g_tln_set;
  if (pickable.value & 2) return fail(140);
  uint32_t current = 0;
  if (uint32_t st = group_of(o, &current)) return fail(st);
  // A member already in this group is not counted twice.
  if (current != group_id && members.terminals + members.keys >= kPickupMaxMembers) return fail(codes::kMaximum);

  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  // For a member already in the group the links stay untouched and only the rights part below
  // runs.
  if (current != group_id) {
    if (current)
      if (uint32_t st = unlink(o)) return fail(st);
    if (uint32_t st = link(o, group_id)) return fail(st);
  }
  g_tln_set.value = in;
  if (in.piktlnbermask & kReadRights) {
    // Nothing is written in this case. The answer replaces the request bit with the rights read by
    // pickup_owner_find, a value from 0 to 3.
    g_tln_set.value.piktlnbermask = rights_of(o.eg);
  } else if (uint32_t st = rights_write(o, in.piktlnbermask)) {
    return fail(st);
  }
  if (tx.commit() != DBV_OK) return fail(codes::kViewFailed);
  return g_tln_set;
}

// Takes a member out of the group it names and writes the rights given in the mask, both in one
// transaction.
kfgr_result_t<vs_bool_t> kfgr__vs_piktlninfo_erase(vs_piktlninfo_t in) {
  g_pickup_erase = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_pickup_erase, code), g_pickup_erase; };
  uint32_t group_id = pickup_id_of(in.pikid);
  uint8_t rec[kPgrp];
  if (pickup_read_group(group_id, rec) != DBV_OK) return fail(16);
  const Number number(in.tlnrnr.tlnrnr, 4);
  PickupOwner o;
  if (number.empty()) return fail(codes::kBadInput);
  if (uint32_t st = pickup_owner_find(number, o)) return fail(st);
  uint32_t current = 0;
  if (uint32_t st = group_of(o, &current)) return fail(st);
  // Membership of another group, or of none, is refused; otherwise unlink would remove the member
  // from a group the caller did not name.
  if (current != group_id) return fail(codes::kBadInput);
  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  if (uint32_t st = unlink(o)) return fail(st);
  if (uint32_t st = rights_write(o, in.piktlnbermask)) return fail(st);
  if (tx.commit() != DBV_OK) return fail(codes::kViewFailed);
  g_pickup_erase.value = vs_bool_true;
  return g_pickup_erase;
}

// Lists the terminals first and then the keys in one static array, looking up name, type and
// rights for each. One failed lookup drops the whole list instead of returning part of it.
kfgr_result_t<vs_piktlninfolist_t> kfgr__vs_piktlninfolist_get(vs_id_t pikid) {
  static vs_piktlninfo_t slots[kPickupMaxMembers + 1];
  g_pickup_list = {};
  auto fail = [](uint32_t code) {
    kfgr_status_set_error(g_pickup_list, code);
    // The value is cleared too, so an error carries no pointer or length.
    g_pickup_list.value = {};
    return g_pickup_list;
  };
  // The array is static, so each slot is reset first. The group id is set here because fill does
  // not touch it.
  for (vs_piktlninfo_t& s : slots) {
    s = {};
    s.pikid = pikid;
  }
  uint32_t group_id = pickup_id_of(pikid);
  uint8_t rec[kPgrp];
  if (pickup_read_group(group_id, rec) != DBV_OK) return fail(16);
  Members members;
  if (members.read(group_id) != DBV_OK) return fail(codes::kViewFailed);
  // The list holds the members a group may have; more would not fit its slots.
  if (members.more || members.terminals + members.keys > kPickupMaxMembers + 1) return fail(codes::kViewFailed);
  uint32_t n = 0;
  // Shared by terminals and keys, which differ only in where the number lies. A key's position
  // starts with its terminal's port key, so either entry can be passed as port_key.
  auto fill = [&](vs_piktlninfo_t& s, const char* number_field, const uint8_t port_key[4]) -> bool {
    const Number number(number_field, 4);
    // At most four characters are copied; a shorter number leaves the zeros from the reset behind
    // it.
    std::memcpy(s.tlnrnr.tlnrnr, number.text, number.size() < 4 ? number.size() : 4);
    // One byte longer than the 16 that go into the result's name field.
    char name[17];
    kfgr::groups::number_name(number, name);
    std::memcpy(s.tlnname.tlnname, name, 16);
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
    if (dbv040__01_get_endgeraet(port_key, eg, client()) != DBV_OK) return false;
    vs_id_t egid{};
    std::memcpy(egid.id, eg + DBX__A04001_ID_OFFSET, 4);
    auto e = kfgr__vs_eginfo2_get(egid);
    if (!e.ok) return false;
    s.piktlntyp.egtyphw = e.value.egtyphw;
    s.piktlntyp.egtyp = e.value.egtyp;
    // The rights come from the terminal's record just read, not from the two rights bytes in the
    // member entry. A key therefore shows its terminal's rights.
    s.piktlnbermask = rights_of(eg);
    return true;
  };
  for (uint32_t i = 0; i < members.terminals; ++i) {
    const uint8_t* t = members.terminal(i);
    // The number of a terminal entry starts at byte 8; its port key is at the start of the entry.
    if (!fill(slots[n], reinterpret_cast<const char*>(t + 8), t)) return fail(codes::kViewFailed);
    ++n;
  }
  for (uint32_t i = 0; i < members.keys; ++i) {
    const uint8_t* k = members.key(i);
    // n runs on from the terminals: after 3 of them, the first key goes into slots[3].
    vs_piktlninfo_t& s = slots[n];
    if (!fill(s, reinterpret_cast<const char*>(k + 5), k)) return fail(codes::kViewFailed);
    uint8_t type = 0;
    if (dbv041__01_get_taste_tastentyp(k, &type, client()) != DBV_OK) return fail(codes::kViewFailed);
    // Key type 2 is reported as an internal key, 4 as an external one, and other types as none.
    s.piktlntyp.piktlntypex =
        type == 2 ? VS_PIKTLNTYPEX_IX_TASTE : type == 4 ? VS_PIKTLNTYPEX_EX_TASTE : VS_PIKTLNTYPEX_NONE;
    ++n;
  }
  g_pickup_list.value.vs_piktlninfolist_t_len = n;
  g_pickup_list.value.vs_piktlninfolist_t_val = slots;
  return g_pickup_list;
}
