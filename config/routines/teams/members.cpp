// Team members and team call numbers: adding and removing members with their keys, putting a
// team number on every member's keys and taking it off, and the search of a team's numbers.
#include <algorithm>
#include <unordered_set>

#include "layout_internal.h"

using platform::get_u32;
using platform::put_u32;

using namespace kfgr::teams;
namespace codes = kfgr::codes;

namespace {

// Builds a failed result of whichever type the caller returns, so an early return fits on one
// line. Its value stays as constructed and only the error code is meant to be read.
template <class T>
kfgr_result_t<T> members_fail(uint32_t code) {
  kfgr_result_t<T> r;
  kfgr_status_set_error(r, code);
  return r;
}

kfgr_result_t<vs_bool_t> members_done() {
  kfgr_result_t<vs_bool_t> r;
  r.value = static_cast<vs_bool_t>(1);
  return r;
}

// Line types of trunk groups in the order they are preferred for the outgoing number of team
// keys, after the primary-rate exchange line (4) that ends the search.
constexpr uint8_t kLineRank[] = {5, 2, 3, 9, 1, 7, 13};
constexpr size_t kLineTypeOffset = DBX__A07001_LEITUNGS_TYP_OFFSET;

// The result is the index in kLineRank, so a smaller number is a better line type: 5 gives 0, 3
// gives 2, 13 gives 6. Types not listed give -1, and so does 4, which the caller tests for
// separately. sizeof counts the entries because each is one byte.
int line_rank(uint8_t type) {
  for (size_t i = 0; i < sizeof(kLineRank); ++i)
    if (kLineRank[i] == type) return static_cast<int>(i);
  return -1;
}

}  // namespace

// Goes through the trunk groups in batches and returns the first code of the best-ranked group
// that has one. With no such group the result is still ok but the number is empty;
// kfgr_team_rnr_key_set turns that into error 64.
kfgr_result_t<vs_tlnrnr_t> kfgr_bndl_first_rnr_get() {
  kfgr_result_t<vs_tlnrnr_t> r;
  constexpr int32_t kBatch = 32;
  static uint8_t list[12 + kBatch * DBX__R07001_BUENDEL_SIZE];
  uint8_t after = 0;
  bool first = true;
  int chosen = -1;
  for (;;) {
    std::memset(list, 0, sizeof(list));
    // The block's own size goes into its first two bytes, after the clearing that would wipe it
    // and again before each batch.
    platform::put_u16(list, 0, sizeof(list));
    // The first call starts at key 0 with mode 0. Later calls pass the last group number received
    // with mode 1, so the list goes on behind it.
    const uint32_t v = dbv070__01_dld_get_all_bndl(&after, list, kBatch, first ? 0 : 1, kfgr::client());
    if (v == DBV_NOT_FOUND) break;
    if (v != DBV_OK) return members_fail<vs_tlnrnr_t>(codes::kViewFailed);
    const uint32_t n = get_u32(list, 4);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* b = list + 12 + i * DBX__R07001_BUENDEL_SIZE;
      const uint8_t type = b[kLineTypeOffset];
      const int rank = line_rank(type);
      // Only a strictly better rank replaces the choice. With type 3 chosen (rank 2), a group of
      // type 2 (rank 1) is still looked at, while type 9 (rank 3) or another type 3 is passed
      // over. Type 4 is looked at whatever has been chosen.
      if (type != 4 && (rank < 0 || (chosen >= 0 && rank >= chosen))) continue;
      kfgr_result_t<kfgr_bndl_rnr_list_t> codes_of = kfgr_bndl_lw_rnr_collect(get_u32(b, DBX__A07001_ID_OFFSET));
      if (!codes_of.ok) return members_fail<vs_tlnrnr_t>(codes_of.errorinfo.code);
      // A group without codes leaves the chosen rank alone, so a group of lower rank can still
      // supply the number.
      if (codes_of.value.count == 0) continue;
      r.value = vs_tlnrnr_t{};
      // At most four characters are copied. The number was zeroed just before, so a shorter code
      // leaves nothing behind from an earlier choice.
      std::memcpy(r.value.tlnrnr, codes_of.value.entries[0].number, strnlen(codes_of.value.entries[0].number, 4));
      if (type == 4) return r;
      chosen = rank;
    }
    if (n < static_cast<uint32_t>(kBatch) || n == 0) break;
    after = list[12 + (n - 1) * DBX__R07001_BUENDEL_SIZE + DBX__A07001_BUENDEL_NR_OFFSET];
    first = false;
  }
  return r;
}

// Clears the team's keys that carry the number: types 5 and 3 for kind 0, types 4 and 2 for any
// other kind. It opens no transaction itself; its callers hold one, which matters because a
// failure can come after some keys are already cleared. A number found on no key is a success.
kfgr_result_t<vs_bool_t> kfgr_team_taste_remove(uint32_t team_id, uint32_t kind, const char number[4]) {
  std::vector<uint32_t> keys;
  if (uint32_t e = team_keys_get(team_id, keys)) return members_fail<vs_bool_t>(e);
  for (uint32_t taid : keys) {
    kfgr_result_t<vs_tainfo2_t> k = kfgr__vs_tainfo2_get(make_id(taid));
    if (!k.ok) return members_fail<vs_bool_t>(k.errorinfo.code);
    const uint32_t type = k.value.typ;
    const bool wanted = kind == 0 ? (type == 5 || type == 3) : (type == 4 || type == 2);
    if (!wanted || !same_number(k.value.gtaattr.komrnr.tlnrnr, number)) continue;
    // The key leaves its team before it is emptied. key_clear tries the same step again and
    // accepts that the key is already out.
    if (dbv041__04_disc_tasteid_fr_team(&taid, kfgr::client()) != DBV_OK) return members_fail<vs_bool_t>(codes::kViewFailed);
    if (uint32_t e = key_clear(taid)) return members_fail<vs_bool_t>(e);
  }
  return members_done();
}

// Puts a team number on the keys. For a number the team has, only labels are rewritten; for a new
// one, one key per member is planned first and all are written together at the end.
// kfgr_team_member_remove also calls this inside its own transaction, after taking the numbers
// off, to give them to the remaining members.
kfgr_result_t<vs_bool_t> kfgr_team_rnr_key_set(const vs_teamrnrinfo_t& info) {
  const uint32_t team_id = id_of(info.teamid);
  std::vector<uint32_t> keys;
  if (uint32_t e = team_keys_get(team_id, keys)) return members_fail<vs_bool_t>(e);
  std::vector<vs_teamrnrinfo_t> numbers;
  if (uint32_t e = team_numbers_all(team_id, numbers)) return members_fail<vs_bool_t>(e);
  char label[32];
  number_label(label, info);
  // Declared before the transaction on purpose: locals are destroyed in reverse order, so on an
  // early return the transaction ends first, and the destructor of tables then corrects the number
  // tables from what the database really holds.
  NumberTableSync tables;
  tables.touch(info.teamrnr.tlnrnr);
  kfgr_transaction tx;
  if (!tx_usable(tx)) return members_fail<vs_bool_t>(kfgr_dbv_error_map(tx.begin_result()));
  const bool known = std::any_of(numbers.begin(), numbers.end(), [&](const vs_teamrnrinfo_t& n) {
    return same_number(n.teamrnr.tlnrnr, info.teamrnr.tlnrnr);
  });
  if (known) {
    // A number the team has already only gets its new label.
    for (uint32_t taid : keys) {
      kfgr_result_t<vs_tainfo2_t> k = kfgr__vs_tainfo2_get(make_id(taid));
      if (!k.ok) return members_fail<vs_bool_t>(k.errorinfo.code);
      // Team keys outside this type range carry no team number; team_numbers_get applies the same
      // range.
      if (k.value.typ < VS_TATYP_IX || k.value.typ > VS_TATYP_ME) continue;
      if (!same_number(k.value.gtaattr.komrnr.tlnrnr, info.teamrnr.tlnrnr)) continue;
      std::memcpy(k.value.talabel.talabel, label, 32);
      kfgr_result_t<vs_bool_t> w = kfgr__vs_tainfo2_set(k.value);
      if (!w.ok) return members_fail<vs_bool_t>(w.errorinfo.code);
      // The write can come back ok and still report false, so both are checked.
      if (!w.value) return members_fail<vs_bool_t>(codes::kViewFailed);
    }
  } else {
    uint8_t team[kTeam];
    if (team_read(team_id, team) != DBV_OK) return members_fail<vs_bool_t>(codes::kViewFailed);
    const uint32_t kind = layout_kind(team[DBX__A05201_TEAM_ART_OFFSET]);
    Members members;
    // Without duplicates, so a terminal that holds several positions gets one key for the number,
    // not one per position.
    if (uint32_t e = members_get(team_id, true, members)) return members_fail<vs_bool_t>(e);
    kfgr_result_t<vs_tlnrnr_t> outgoing = kfgr_bndl_first_rnr_get();
    if (!outgoing.ok) return members_fail<vs_bool_t>(outgoing.errorinfo.code);
    // Tested before the search below, which may already write function keys.
    if (!outgoing.value.tlnrnr[0]) return members_fail<vs_bool_t>(64);
    std::vector<Placed> planned;
    for (const Member& m : members.list) {
      kfgr_result_t<vs_eginfo2_t> eg = kfgr__vs_eginfo2_get(make_id(m.egid));
      if (!eg.ok) return members_fail<vs_bool_t>(eg.errorinfo.code);
      kfgr_result_t<uint32_t> free = free_key_count(eg.value);
      if (!free.ok) return members_fail<vs_bool_t>(free.errorinfo.code);
      // One member without a free key fails the whole call: a number goes on the keys of every
      // member or of none.
      if (free.value == 0) return members_fail<vs_bool_t>(54);
      // The search state and the claimed positions are new for each member, because they concern
      // one telephone and only one key is looked for on it.
      Search st;
      Placed p;
      bool found = false;
      std::set<uint32_t> claimed;
      const uint32_t start = kind == 2 || kind == 4 ? 2 : 1;
      // The search runs with create set, so an empty position gets its function key here. This is
      // why planning already needs the open transaction.
      if (uint32_t e = free_taste_find(st, kind, start, eg.value, true, claimed, p, found)) return members_fail<vs_bool_t>(e);
      if (!found) return members_fail<vs_bool_t>(54);
      uint32_t type = VS_TATYP_EX;
      vs_gesprtaattr_t& g = p.info.gtaattr;
      g = vs_gesprtaattr_t{};
      if (kind == 5) {
        // For kind 5 the type depends on how many numbers the team had before this one: with 0, 1
        // or 2 the key is EX, from the fourth number on it is IX. The clip number is the member's
        // own here, and the team number for other kinds.
        type = numbers.size() < 3 ? VS_TATYP_EX : VS_TATYP_IX;
        g.clip = eg.value.rnr;
      } else {
        g.clip = info.teamrnr;
      }
      // The member at position 1 keeps the line type. The others get the matching multiple type:
      // EX becomes ME and IX becomes MI.
      if (m.pos != 1) type = type == VS_TATYP_EX ? VS_TATYP_ME : VS_TATYP_MI;
      p.info.typ = static_cast<vs_tatyp_t>(type);
      std::memcpy(p.info.talabel.talabel, label, 32);
      g.vorzug = VS_VORZUG_KOM;
      // This field is what identifies the key later: kfgr_team_taste_remove finds the keys of a
      // number by it, and team_numbers_get reads the team's numbers from it.
      g.komrnr = info.teamrnr;
      g.gehrnr = outgoing.value;
      g.rufameg = VS_RUFAMEG_FEST;
      g.mehrfach = VS_MEHRFACH_MIT_BESETZT;
      planned.push_back(std::move(p));
    }
    // The line key goes first: the multiple keys of the other members follow it.
    auto line = std::find_if(planned.rbegin(), planned.rend(), [](const Placed& p) {
      return p.info.typ == VS_TATYP_EX || p.info.typ == VS_TATYP_IX;
    });
    // The key that stood first takes the line key's old place. A plan without a line key, or an
    // empty one, is left as it is.
    if (line != planned.rend()) std::iter_swap(planned.begin(), line);
    if (uint32_t e = team_taste_commit(team_id, planned)) return members_fail<vs_bool_t>(e);
  }
  if (uint32_t v = tx.commit()) return members_fail<vs_bool_t>(kfgr_dbv_error_map(v));
  // Called only once the commit has succeeded. Until then each return leaves the correction of the
  // number tables to the destructor.
  tables.done();
  return members_done();
}

// Takes a terminal out of a team in one transaction. If it is the first member, the team numbers
// come off all keys; then the team keys that belong or refer to it are cleared and its positions
// released. Next the following member moves to position 1 and the numbers are set again, and last
// the personal key of the removed terminal is adjusted. The order matters, because setting a
// number gives the line key to whoever is at position 1.
kfgr_result_t<vs_bool_t> kfgr_team_member_remove(uint32_t team_id, uint32_t egid) {
  dbv_client_t* c = kfgr::client();
  uint8_t team[kTeam];
  if (team_read(team_id, team) != DBV_OK) return members_fail<vs_bool_t>(codes::kMissing);
  const uint32_t kind = layout_kind(team[DBX__A05201_TEAM_ART_OFFSET]);
  kfgr_result_t<vs_eginfo2_t> removed = kfgr__vs_eginfo2_get(make_id(egid));
  if (!removed.ok) return members_fail<vs_bool_t>(removed.errorinfo.code);
  Members members;
  if (uint32_t e = members_get(team_id, true, members)) return members_fail<vs_bool_t>(e);

  NumberTableSync tables;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return members_fail<vs_bool_t>(kfgr_dbv_error_map(tx.begin_result()));
  // The first member's team numbers are line keys: they go with it and pass to the next member.
  std::vector<vs_teamrnrinfo_t> numbers;
  const auto own = std::find_if(members.list.begin(), members.list.end(), [&](const Member& m) { return m.egid == egid; });
  // The numbers have to move only for these layout kinds and only when position 1 becomes free. A
  // terminal that is not a member leaves this false.
  const bool first = (kind == 2 || kind == 4 || kind == 5) && own != members.list.end() && own->pos == 1;
  if (first) {
    if (uint32_t e = team_numbers_all(team_id, numbers)) return members_fail<vs_bool_t>(e);
    // All numbers are noted before the first key is removed, so a failure halfway still has each
    // of them checked.
    for (const vs_teamrnrinfo_t& n : numbers) tables.touch(n.teamrnr.tlnrnr);
    for (const vs_teamrnrinfo_t& n : numbers)
      for (uint32_t flag : {0u, 1u}) {
        kfgr_result_t<vs_bool_t> gone = kfgr_team_taste_remove(team_id, flag, n.teamrnr.tlnrnr);
        if (!gone.ok) return gone;
      }
  }

  // Read only now, so the number keys cleared above are no longer in the list.
  std::vector<uint32_t> team_keys;
  if (uint32_t e = team_keys_get(team_id, team_keys)) return members_fail<vs_bool_t>(e);
  const std::unordered_set<uint32_t> of_team(team_keys.begin(), team_keys.end());
  std::vector<uint32_t> doomed;
  // A team key does not say which telephone it is on, so the keys of each terminal are compared
  // with the team's. The leaving terminal loses all its team keys, the others only those whose
  // komrnr or gehrnr is its number.
  for (const Member& m : members.list) {
    std::vector<uint32_t> keys;
    if (uint32_t e = terminal_keys_get(m.egid, keys)) return members_fail<vs_bool_t>(e);
    for (uint32_t taid : keys) {
      if (!of_team.count(taid)) continue;
      if (m.egid == egid) {
        doomed.push_back(taid);
        continue;
      }
      kfgr_result_t<vs_tainfo2_t> k = kfgr__vs_tainfo2_get(make_id(taid));
      if (!k.ok) return members_fail<vs_bool_t>(k.errorinfo.code);
      if (same_number(k.value.gtaattr.komrnr.tlnrnr, removed.value.rnr.tlnrnr) ||
          same_number(k.value.gtaattr.gehrnr.tlnrnr, removed.value.rnr.tlnrnr))
        doomed.push_back(taid);
    }
  }
  for (uint32_t taid : doomed) {
    if (dbv041__04_disc_tasteid_fr_team(&taid, c) != DBV_OK) return members_fail<vs_bool_t>(codes::kViewFailed);
    if (uint32_t e = key_clear(taid)) return members_fail<vs_bool_t>(e);
  }

  // This time with duplicates: a terminal at positions 2 and 5 has two membership records, and
  // each is released by its own key.
  Members all;
  if (uint32_t e = members_get(team_id, false, all)) return members_fail<vs_bool_t>(e);
  for (const Member& m : all.list)
    if (m.egid == egid && dbv040__01_disc_eg_from_team(m.key, &team_id, c) != DBV_OK)
      return members_fail<vs_bool_t>(codes::kViewFailed);

  if (first) {
    Members rest;
    // Read again after the release and sorted by position, so the front is the member with the
    // lowest remaining position.
    if (uint32_t e = members_get(team_id, false, rest)) return members_fail<vs_bool_t>(e);
    if (!rest.list.empty()) {
      const Member next = rest.list.front();
      uint8_t membership[DBX__R05101_TEAM_EG_SIZE] = {1, next.status};
      // The member is taken out and connected again, now at position 1 and with its old status.
      // Without this no member would get the line key below.
      if (dbv040__01_disc_eg_from_team(next.key, &team_id, c) != DBV_OK ||
          dbv040__01_conn_eg_to_team(membership, next.key, &team_id, c) != DBV_OK)
        return members_fail<vs_bool_t>(codes::kViewFailed);
      for (const vs_teamrnrinfo_t& n : numbers) {
        kfgr_result_t<vs_bool_t> back = kfgr_team_rnr_key_set(n);
        if (!back.ok) return back;
      }
    }
  }

  // The terminal's personal key rings at once again.
  std::vector<uint32_t> keys;
  if (uint32_t e = terminal_keys_get(egid, keys)) return members_fail<vs_bool_t>(e);
  for (uint32_t taid : keys) {
    uint8_t t[kTaste];
    // Keys that cannot be read and keys of other types are passed over. The loop ends after the
    // first key of type 1, even if that key needed no change.
    if (dbv041__01_get_taste_by_id(&taid, t, c) != DBV_OK || t[DBX__A04101_TYP_OFFSET] != 1) continue;
    kfgr_result_t<vs_tainfo2_t> k = kfgr__vs_tainfo2_get(make_id(taid));
    if (!k.ok) return members_fail<vs_bool_t>(k.errorinfo.code);
    if (k.value.gtaattr.rufameg != VS_RUFAMEG_FEST) {
      k.value.gtaattr.rufameg = VS_RUFAMEG_FEST;
      k.value.gtaattr.rufbeiproz = VS_RUFBEIPROZ_NONE;
      preference_fill(k.value);
      kfgr_result_t<vs_bool_t> w = kfgr__vs_tainfo2_set(k.value);
      if (!w.ok) return members_fail<vs_bool_t>(w.errorinfo.code);
      if (!w.value) return members_fail<vs_bool_t>(codes::kViewFailed);
    }
    break;
  }
  if (uint32_t v = tx.commit()) return members_fail<vs_bool_t>(kfgr_dbv_error_map(v));
  tables.done();
  return members_done();
}

// Returns a terminal's membership: its data, up to three positions and the number of team numbers.
// A terminal that is not in the team is no error; no position is filled in for it.
kfgr_result_t<vs_teamtlninfo2_t> kfgr__vs_teamtlninfo2_get(vs_teamtlninfo2_get_arg_t arg) {
  kfgr_result_t<vs_teamtlninfo2_t> r;
  const uint32_t team_id = id_of(arg.teamid);
  Members all;
  if (uint32_t e = members_get(team_id, false, all)) return members_fail<vs_teamtlninfo2_t>(e);
  uint32_t egid = id_of(arg.egid);
  uint8_t eg[kEg];
  if (dbv040__01_get_endgeraet_by_id(&egid, eg, kfgr::client()) != DBV_OK) return members_fail<vs_teamtlninfo2_t>(codes::kViewFailed);
  // ring_main_get follows the links and overwrites eg with the terminal it ends at, so the id has
  // to be read from eg again afterwards.
  if (get_u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET) && ring_main_get(eg, false))
    return members_fail<vs_teamtlninfo2_t>(codes::kViewFailed);
  egid = get_u32(eg, DBX__A04001_ID_OFFSET);
  kfgr_result_t<vs_eginfo2_t> info = kfgr__vs_eginfo2_get(make_id(egid));
  if (!info.ok) return members_fail<vs_teamtlninfo2_t>(info.errorinfo.code);
  r.value.teamid = arg.teamid;
  r.value.eginfo2 = info.value;
  uint32_t used = 0;
  for (const Member& m : all.list) {
    // The list is sorted, so the positions come out ascending, and a fourth one would be left out.
    if (m.egid != egid || used >= 3) continue;
    r.value.teamtlntyp = static_cast<vs_teamtlntyp_t>(m.status);
    r.value.pos[used++] = m.pos;
  }
  std::vector<vs_teamrnrinfo_t> numbers;
  if (uint32_t e = team_numbers_all(team_id, numbers)) return members_fail<vs_teamtlninfo2_t>(e);
  r.value.anz_teamrnr = static_cast<uint32_t>(numbers.size());
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_teamtlninfo2_set(vs_teamtlninfo2_t teamtlninfo2) {
  dbv_client_t* c = kfgr::client();
  // At least one position, the used ones first, each once: a member without a position would
  // get team keys but no membership.
  const uint32_t* pos = teamtlninfo2.pos;
  // {3,0,0} and {1,4,2} pass. {0,2,0} has no first position, {2,0,5} has a gap and {3,3,0} names a
  // position twice, so these are refused.
  if (!pos[0] || (!pos[1] && pos[2]) || (pos[1] && pos[1] == pos[0]) || (pos[2] && (pos[2] == pos[0] || pos[2] == pos[1])))
    return members_fail<vs_bool_t>(codes::kBadInput);
  uint32_t egid = id_of(teamtlninfo2.eginfo2.egid);
  uint8_t eg[kEg];
  if (dbv040__01_get_endgeraet_by_id(&egid, eg, c) != DBV_OK) return members_fail<vs_bool_t>(codes::kViewFailed);
  // A parallel connection joins through its software main terminal.
  std::vector<uint32_t> ring{egid};
  if (get_u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET)) {
    // Makes five hops without checking for the starting terminal, so the ids repeat in a ring with
    // fewer members. Each terminal of type 24 that is met becomes the one that joins.
    for (int step = 0; step < 5; ++step) {
      uint32_t next = get_u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET);
      if (dbv040__01_get_endgeraet_by_id(&next, eg, c) != DBV_OK) return members_fail<vs_bool_t>(codes::kViewFailed);
      if (eg[DBX__A04001_TYP_OFFSET] == 24) teamtlninfo2.eginfo2.egid = make_id(next);
      ring.push_back(next);
    }
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) return members_fail<vs_bool_t>(kfgr_dbv_error_map(tx.begin_result()));
  vs_teamtlninfo2_arg_t request{};
  request.teamtlninfo2 = teamtlninfo2;
  // The layout is built inside the transaction, so when one of the capabilities checked below is
  // neither FITS nor SHIFTED, the return comes before the commit.
  kfgr_result_t<vs_eg_teamcaplist_t> caps = kfgr_team_layout_build(&request, 0);
  if (!caps.ok) return members_fail<vs_bool_t>(caps.errorinfo.code);
  for (uint32_t i = 0; i < caps.value.vs_eg_teamcaplist_t_len; ++i) {
    const uint32_t cap = caps.value.vs_eg_teamcaplist_t_val[i].cap;
    if (cap == KFGR_TEAMCAP_FITS || cap == KFGR_TEAMCAP_SHIFTED) continue;
    // The generation bit has its own code, 432. Everything else is reported as bad input.
    return members_fail<vs_bool_t>(cap & KFGR_TEAMCAP_GENERATION ? 432 : codes::kBadInput);
  }
  // At most the first five ids of the ring are used. The requests come before the commit, so a
  // failing one also stops the membership.
  for (size_t i = 0; i < ring.size() && i < 5; ++i)
    if (!kfgr_serv_anfo_set({0, 4, ring[i]})) return members_fail<vs_bool_t>(codes::kViewFailed);
  if (uint32_t v = tx.commit()) return members_fail<vs_bool_t>(kfgr_dbv_error_map(v));
  return members_done();
}

// Removes a member and then asks for the id of each key position of its telephone. A parallel
// terminal is resolved to its main one first. kfgr_team_member_remove opens its transaction inside
// this one, and kfgr__vs_team_delete in turn calls this function inside its own.
kfgr_result_t<vs_bool_t> kfgr__vs_teamtlninfo2_unset(vs_teamtlninfo2_arg_t arg) {
  const vs_eginfo2_t& req = arg.teamtlninfo2.eginfo2;
  uint32_t egid = id_of(req.egid);
  uint8_t eg[kEg];
  if (dbv040__01_get_endgeraet_by_id(&egid, eg, kfgr::client()) != DBV_OK) return members_fail<vs_bool_t>(codes::kViewFailed);
  if (ring_main_get(eg, false)) return members_fail<vs_bool_t>(codes::kViewFailed);
  const uint32_t removed = get_u32(eg, DBX__A04001_ID_OFFSET);
  kfgr_tasten_layout_t layout = kfgr_tasten_layout_get(static_cast<uint32_t>(req.egtyphw), req.adapter);
  const std::vector<uint8_t> numbers(layout.numbers, layout.numbers + layout.count);
  kfgr_transaction tx;
  if (!tx_usable(tx)) return members_fail<vs_bool_t>(kfgr_dbv_error_map(tx.begin_result()));
  kfgr_result_t<vs_bool_t> r = kfgr_team_member_remove(id_of(arg.teamtlninfo2.teamid), removed);
  if (!r.ok) return r;
  // Every key position of the telephone has its key record again.
  for (uint8_t n : numbers) {
    // Only the success of the call counts; the id it returns is not used.
    kfgr_result_t<vs_id_t> k = kfgr__vs_taid_get({req.egid, n});
    if (!k.ok) return members_fail<vs_bool_t>(k.errorinfo.code);
  }
  if (uint32_t v = tx.commit()) return members_fail<vs_bool_t>(kfgr_dbv_error_map(v));
  return r;
}

// Checks the number and the team's kind, then leaves the work to kfgr_team_rnr_key_set, so setting
// a number the team already has just changes its label.
kfgr_result_t<vs_bool_t> kfgr__vs_teamrnrinfo_set(vs_teamrnrinfo_t teamrnrinfo) {
  // One byte longer than the number, so that four digits still have a terminator.
  char number[5] = {};
  std::memcpy(number, teamrnrinfo.teamrnr.tlnrnr, 4);
  if (!kfgr_digits_valid(4, number) && !kfgr_digits_valid(1, number)) return members_fail<vs_bool_t>(codes::kBadInput);
  uint8_t team[kTeam];
  if (team_read(id_of(teamrnrinfo.teamid), team) != DBV_OK) return members_fail<vs_bool_t>(codes::kMissing);
  const uint8_t kind = team[DBX__A05201_TEAM_ART_OFFSET];
  if (kind != 2 && kind != 4) return members_fail<vs_bool_t>(codes::kBadInput);
  return kfgr_team_rnr_key_set(teamrnrinfo);
}

kfgr_result_t<vs_bool_t> kfgr__vs_teamrnrinfo_unset(vs_teamrnrinfo_arg_t arg) {
  const vs_teamrnrinfo_t& info = arg.teamrnrinfo;
  const uint32_t team_id = id_of(info.teamid);
  uint8_t team[kTeam];
  if (team_read(team_id, team) != DBV_OK) return members_fail<vs_bool_t>(codes::kViewFailed);
  const uint8_t kind = team[DBX__A05201_TEAM_ART_OFFSET];
  if (kind != 2 && kind != 4) return members_fail<vs_bool_t>(codes::kBadInput);
  NumberTableSync tables;
  tables.touch(info.teamrnr.tlnrnr);
  kfgr_transaction tx;
  if (!tx_usable(tx)) return members_fail<vs_bool_t>(kfgr_dbv_error_map(tx.begin_result()));
  // Kind 0 goes first and kind 1 second, as in kfgr_team_member_remove. A number the team does not
  // have matches no key, and the call still succeeds.
  kfgr_result_t<vs_bool_t> multiple = kfgr_team_taste_remove(team_id, 0, info.teamrnr.tlnrnr);
  if (!multiple.ok) return multiple;
  kfgr_result_t<vs_bool_t> line = kfgr_team_taste_remove(team_id, 1, info.teamrnr.tlnrnr);
  if (!line.ok) return line;
  if (uint32_t v = tx.commit()) return members_fail<vs_bool_t>(kfgr_dbv_error_map(v));
  tables.done();
  return line;
}

namespace {

// The team number search cursor, handed out as the cookie's 16 bytes.
uint8_t g_rnr_cookie[16];
// Results are handed out as a pointer to this array, so they hold only until the next call of
// kfgr__vs_teamrnrsearch_next, which clears it first.
vs_teamrnrinfo_t g_rnr_found[30];

// Packs the cursor as four 32-bit words at 0, 4, 8 and 12. The cookie points at the static buffer
// and does not own it, so a later begin or next overwrites it.
vs_cookie_t rnr_cookie(uint32_t start, uint32_t mask, uint32_t team_id, uint32_t last_key) {
  put_u32(g_rnr_cookie, 0, start);
  put_u32(g_rnr_cookie, 4, mask);
  put_u32(g_rnr_cookie, 8, team_id);
  put_u32(g_rnr_cookie, 12, last_key);
  vs_cookie_t cookie{};
  cookie.cookie.cookie_len = sizeof(g_rnr_cookie);
  cookie.cookie.cookie_val = reinterpret_cast<char*>(g_rnr_cookie);
  return cookie;
}

}  // namespace

kfgr_result_t<vs_cookie_t> kfgr__vs_teamrnrsearch_begin(vs_teamrnrsearchfilter_t filter) {
  kfgr_result_t<vs_cookie_t> r;
  if (filter.teamrnrsearchmask != 1) return members_fail<vs_cookie_t>(codes::kBadInput);
  uint8_t team[kTeam];
  if (team_read(id_of(filter.teamid), team) != DBV_OK) return members_fail<vs_cookie_t>(codes::kMissing);
  r.value = rnr_cookie(1, 1, id_of(filter.teamid), 0);
  return r;
}

kfgr_result_t<vs_teamrnrsearchinfolistinfo_t> kfgr__vs_teamrnrsearch_next(vs_teamrnrsearch_next_arg_t arg) {
  kfgr_result_t<vs_teamrnrsearchinfolistinfo_t> r;
  // Capped at the size of g_rnr_found. With 35 numbers and n = 50 the calls deliver 30, then 5,
  // then none.
  const uint32_t n = std::min<uint32_t>(arg.n, 30);
  std::memset(g_rnr_found, 0, sizeof(g_rnr_found));
  const auto& ck = arg.cookie.cookie;
  if (ck.cookie_len != 16 || !ck.cookie_val) return members_fail<vs_teamrnrsearchinfolistinfo_t>(27);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(ck.cookie_val);
  // The words are copied out before rnr_cookie writes the new cursor, as the caller's cookie may
  // point at that same buffer.
  const uint32_t mask = get_u32(b, 4), team_id = get_u32(b, 8);
  uint32_t last_key = get_u32(b, 12);
  if (mask != 1) return members_fail<vs_teamrnrsearchinfolistinfo_t>(codes::kBadInput);
  std::vector<vs_teamrnrinfo_t> numbers;
  // last_key is 0 for a new search and otherwise the id of the last key delivered. The call moves
  // it on, and the new cookie below carries it.
  if (uint32_t e = team_numbers_get(team_id, &last_key, n, numbers)) return members_fail<vs_teamrnrsearchinfolistinfo_t>(e);
  std::copy(numbers.begin(), numbers.end(), g_rnr_found);
  r.value.cookie = rnr_cookie(0, mask, team_id, last_key);
  r.value.teamrnrinfolist.vs_teamrnrinfolist_t_len = static_cast<uint32_t>(numbers.size());
  r.value.teamrnrinfolist.vs_teamrnrinfolist_t_val = g_rnr_found;
  return r;
}
