// Teams: team records, their number proposal, members and call numbers as the other team routines
// read them, and the team exports (create, read, extended data, search, delete).
#include <algorithm>
#include <unordered_set>

#include "kfgr/web_terminals.h"
#include "teams_internal.h"

using platform::get_u16;
using platform::get_u32;
using platform::put_u32;

namespace kfgr::teams {

// Gives the text of a 32-byte slot in the default image. A missing image, a slot reaching past its
// end and a slot without a terminator all lead to the same static fallback, so the result is never
// null.
const char* image_text(size_t offset) {
  static const char kEmpty[1] = "";
  const kfgr_default_image_t* img = kfgr_g1__get_fsptr(2);
  if (!img || offset + 32 > sizeof(img->bytes)) return kEmpty;
  // A slot without a terminator is not a text.
  const char* text = reinterpret_cast<const char*>(img->bytes + offset);
  return strnlen(text, 32) < 32 ? text : kEmpty;
}

// Returns the database status itself, not a routine error code, so callers compare it with DBV_OK
// and choose their own code.
uint32_t team_read(uint32_t team_id, uint8_t team[kTeam]) {
  return dbv052__05_get_team_by_id(&team_id, team, client());
}

// Reads the team's members sorted by position and counts those with status 4 (chefs) and 5 (secs).
// With dedupe a terminal appears and is counted once, however many positions it has.
uint32_t members_get(uint32_t team_id, bool dedupe, Members& out) {
  out = Members{};
  // A team has at most 30 positions; room for more costs nothing.
  constexpr size_t kItem = 12, kMax = 100;
  std::vector<uint8_t> block(16 + kMax * kItem, 0);
  platform::put_u16(block.data(), 0, static_cast<uint16_t>(block.size()));
  if (dbv052__04_get_team_ass_eg(&team_id, block.data(), client()) != DBV_OK) return codes::kViewFailed;
  // The count is at 8 and the records follow from 16, twelve bytes each: record 2 starts at 40 and
  // its terminal id is at 48. The limit keeps the loop inside the block whatever count is
  // reported.
  const uint32_t count = std::min<uint32_t>(get_u32(block.data(), 8), kMax);
  std::unordered_set<uint32_t> seen;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* m = block.data() + 16 + i * kItem;
    Member e{};
    e.pos = m[DBX__A05101_POS_IM_TEAM_OFFSET];
    e.status = m[DBX__A05101_STATUS_IM_TEAM_OFFSET];
    std::memcpy(e.key, m + 2, 4);
    e.egid = get_u32(m, 8);
    // Keeps the first record delivered for a terminal. This comes before the counting, so repeated
    // positions do not raise chefs or secs.
    if (dedupe && !seen.insert(e.egid).second) continue;
    if (e.status == 4) ++out.chefs;
    if (e.status == 5) ++out.secs;
    out.list.push_back(e);
  }
  // Callers rely on this order: team_numbers_get and kfgr_team_member_remove take the front of the
  // list as the team's first member.
  std::stable_sort(out.list.begin(), out.list.end(), [](const Member& a, const Member& b) { return a.pos < b.pos; });
  return 0;
}

// Asks twice: first with a bare head to learn the number of keys, then with a block large enough
// for them. A team without keys gives an empty list and success.
uint32_t team_keys_get(uint32_t team_id, std::vector<uint32_t>& ids) {
  ids.clear();
  uint8_t head[16] = {};
  platform::put_u16(head, 0, sizeof(head));
  if (dbv052__06_get_team_ass_tasteid(&team_id, head, client()) != DBV_OK) return codes::kViewFailed;
  // The head has no room for ids, so the total is the sum of its two counts. In the second answer
  // only the count at 8, the ids delivered, is used.
  const uint32_t count = get_u32(head, 4) + get_u32(head, 8);
  if (count == 0) return 0;
  std::vector<uint8_t> block(16 + 4 * size_t(count + 4), 0);
  // The four spare slots count too: 8183 keys need 16 + 4 * 8187 = 32764 bytes and still fit,
  // while 8184 need 32768 and are refused.
  if (block.size() > 0x7FFF) return codes::kNoMemory;
  platform::put_u16(block.data(), 0, static_cast<uint16_t>(block.size()));
  if (dbv052__06_get_team_ass_tasteid(&team_id, block.data(), client()) != DBV_OK) return codes::kViewFailed;
  const uint32_t delivered = get_u32(block.data(), 8);
  // The second condition stops at the end of the block even if more ids are reported than it can
  // hold.
  for (uint32_t i = 0; i < delivered && 16 + 4 * size_t(i) + 4 <= block.size(); ++i)
    ids.push_back(get_u32(block.data(), 16 + 4 * i));
  return 0;
}

uint32_t terminal_keys_get(uint32_t egid, std::vector<uint32_t>& ids) {
  ids.clear();
  kfgr_result_t<vs_taidlist_t> l = kfgr_taidlist_get_valid(make_id(egid));
  if (!l.ok) return l.errorinfo.code;
  for (uint32_t i = 0; i < l.value.vs_taidlist_t_len; ++i) ids.push_back(id_of(l.value.vs_taidlist_t_val[i]));
  return 0;
}

// Returns -1 when the records cannot be read, so callers have to test for a negative value before
// they calculate with the count.
int32_t terminal_key_records(const uint8_t port_key[4]) {
  uint8_t block[208] = {};
  platform::put_u16(block, 0, sizeof(block));
  if (dbv040__01_get_endg_ass_taste(port_key, block, client()) != DBV_OK) return -1;
  return static_cast<int32_t>(get_u32(block, 184) + get_u32(block, 188));
}

// A team keeps no list of its numbers; they are read from the team keys on the first member's
// telephone. The cursor is the id of the last key delivered, 0 for the start, and moves with each
// number added. Teams of other kinds and teams without members give an empty list and success.
uint32_t team_numbers_get(uint32_t team_id, uint32_t* cursor, uint32_t max, std::vector<vs_teamrnrinfo_t>& out) {
  out.clear();
  uint8_t team[kTeam];
  if (team_read(team_id, team) != DBV_OK) return codes::kViewFailed;
  Members members;
  if (uint32_t st = members_get(team_id, true, members)) return st;
  const uint8_t kind = team[DBX__A05201_TEAM_ART_OFFSET];
  if ((kind != 2 && kind != 4 && !console_team(kind)) || members.list.empty()) return 0;
  std::vector<uint32_t> team_keys, own;
  if (uint32_t st = team_keys_get(team_id, team_keys)) return st;
  if (uint32_t st = terminal_keys_get(members.list.front().egid, own)) return st;
  const std::unordered_set<uint32_t> mine(own.begin(), own.end());
  std::vector<uint32_t> kept;
  // Keeps the order of the team's key list, which the cursor depends on from one call to the next.
  for (uint32_t id : team_keys)
    if (mine.count(id)) kept.push_back(id);
  size_t start = 0;
  if (*cursor) {
    // With kept keys 10, 11, 12 and cursor 11 the search goes on at index 2. If the cursor's key
    // is no longer there, it starts from the beginning.
    auto at = std::find(kept.begin(), kept.end(), *cursor);
    if (at != kept.end()) start = static_cast<size_t>(at - kept.begin()) + 1;
  }
  for (size_t i = start; i < kept.size() && out.size() < max; ++i) {
    kfgr_result_t<vs_tainfo2_t> k = kfgr__vs_tainfo2_get(make_id(kept[i]));
    if (!k.ok) return k.errorinfo.code;
    // Other team keys are skipped without counting towards max and without moving the cursor.
    if (k.value.typ < VS_TATYP_IX || k.value.typ > VS_TATYP_ME) continue;
    vs_teamrnrinfo_t e{};
    e.teamid = make_id(team_id);
    std::memcpy(e.teamrnr.tlnrnr, k.value.gtaattr.komrnr.tlnrnr, 4);
    // The number's name is the first 16 bytes of the key label, so renaming a number means
    // rewriting labels, as kfgr_team_rnr_key_set does.
    std::memcpy(e.teamrnrname.tlnname, k.value.talabel.talabel, 16);
    out.push_back(e);
    *cursor = kept[i];
  }
  return 0;
}

// Follows the parallel links, at most five, until a terminal of type 24 is reached, and overwrites
// eg on the way. With any_part the walk starts for every part index but '0', otherwise only for
// '1'. 0 means no read failed, not that a type 24 terminal was found: a terminal that does not
// qualify or has no link also gives 0.
uint32_t ring_main_get(uint8_t eg[kEg], bool any_part) {
  const uint8_t part = eg[DBX__A04001_PAR_EG_INDEX_OFFSET];
  if (any_part ? part == '0' : part != '1') return 0;
  for (int step = 0; step < 5 && eg[DBX__A04001_TYP_OFFSET] != 24; ++step) {
    uint32_t next = get_u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET);
    if (next == 0) break;
    if (dbv040__01_get_endgeraet_by_id(&next, eg, client()) != DBV_OK) return codes::kViewFailed;
  }
  return 0;
}

}  // namespace kfgr::teams

using namespace kfgr::teams;
namespace codes = kfgr::codes;

// Looks at the low byte only, so 0x102 counts as kind 2.
uint32_t kfgr_teamtyp_valid(uint32_t kind) {
  const uint32_t low = kind & 0xFF;
  return low >= 1 && low <= 5 ? 1 : 0;
}

// For a console the number is 250 plus the low byte of the tenant, so tenant 1 gives 251, with no
// check whether it is in use. Otherwise it is the lowest free number from 1 to 249.
kfgr_result_t<uint32_t> kfgr_team_nr_propose(uint32_t console, uint32_t tenant) {
  kfgr_result_t<uint32_t> r;
  if (console) {
    r.value = 250 + (tenant & 0xFF);
    return r;
  }
  // Teams below 251 in descending order of their number, ten a call.
  constexpr int32_t kBatch = 10;
  uint8_t list[12 + kBatch * kTeam];
  std::vector<uint8_t> numbers;
  uint8_t key = 251;
  for (;;) {
    std::memset(list, 0, sizeof(list));
    platform::put_u16(list, 0, sizeof(list));
    uint32_t v = dbv052__01_dld_team_by_teamnr(&key, list, kBatch, 3, kfgr::client());
    if (v == DBV_NOT_FOUND) break;
    if (v != DBV_OK) return kfgr_status_set_error(r, codes::kViewFailed), r;
    const uint32_t n = get_u32(list, 4);
    if (n == 0) break;
    for (uint32_t i = 0; i < n; ++i) numbers.push_back(list[12 + i * kTeam + DBX__A05201_TEAM_NR_OFFSET]);
    // The batch descends, so its last number is the lowest so far and the next batch goes on below
    // it.
    key = numbers.back();
    if (n < static_cast<uint32_t>(kBatch) || key == 0) break;
  }
  if (numbers.size() >= 250) return kfgr_status_set_error(r, codes::kMaximum), r;
  std::sort(numbers.begin(), numbers.end());
  uint32_t i = 1;
  // i is the lowest number not yet seen. With 1, 2, 4 it reaches 3, and 4 shows that 3 is free.
  // With 1, 2, 3 there is no gap and the loop ends with i = 4.
  for (uint8_t nr : numbers) {
    if (nr > i && nr < 250) {
      r.value = i;
      return r;
    }
    if (nr == i) ++i;
  }
  // Reached with i = 250 when 1 to 249 are all taken. That can be just 249 teams, which the size
  // test above lets through.
  if (i >= 250) return kfgr_status_set_error(r, codes::kMaximum), r;
  r.value = i;
  return r;
}

namespace {

vs_teamvorzug_t preference_of(uint32_t kind) { return kind == 1 ? VS_TEAMVORZUG_INTERN : VS_TEAMVORZUG_NONE; }

}  // namespace

// Only kinds 1 to 4 have defaults. kfgr_teamtyp_valid also accepts 5, so creating a team of kind 5
// ends with the bad-input code from here.
kfgr_result_t<vs_teaminfo_t> kfgr__vs_teaminfo_default(vs_teamtyp_t teamtyp) {
  kfgr_result_t<vs_teaminfo_t> r;
  const uint32_t kind = static_cast<uint32_t>(teamtyp);
  if (kind < 1 || kind > 4) return kfgr_status_set_error(r, codes::kBadInput), r;
  kfgr_result_t<uint32_t> nr = kfgr_team_nr_propose(0, 0);
  if (!nr.ok) return kfgr_status_set_error(r, nr.errorinfo.code), r;
  r.value.teamnr = nr.value;
  r.value.teamtyp = teamtyp;
  r.value.teamvorzug = preference_of(kind);
  return r;
}

// Creates an empty team. From the request only the kind is used; number and preference come from
// the defaults, and the caller learns the number and the new id from the result.
kfgr_result_t<vs_teaminfo_t> kfgr__vs_team_create(vs_teaminfo_t teaminfo) {
  kfgr_result_t<vs_teaminfo_t> r;
  const uint32_t kind = static_cast<uint32_t>(teaminfo.teamtyp);
  if (kind == 0) return kfgr_status_set_error(r, 24), r;
  if (!kfgr_teamtyp_valid(kind)) return kfgr_status_set_error(r, codes::kBadInput), r;
  kfgr_result_t<vs_teaminfo_t> d = kfgr__vs_teaminfo_default(teaminfo.teamtyp);
  if (!d.ok) return d;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  // Taken inside the transaction, together with the record that uses it; 0 means no id was left.
  const uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  if (!id) return kfgr_status_set_error(r, codes::kMaximum), r;
  uint8_t team[kTeam] = {};
  put_u32(team, DBX__A05201_ID_OFFSET, id);
  team[DBX__A05201_TEAM_NR_OFFSET] = static_cast<uint8_t>(d.value.teamnr);
  team[DBX__A05201_TEAM_ART_OFFSET] = static_cast<uint8_t>(kind);
  if (dbv052__01_crt_team(team, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, codes::kViewFailed), r;
  if (uint32_t v = tx.commit()) return kfgr_status_set_error(r, kfgr_dbv_error_map(v)), r;
  r.value = d.value;
  r.value.teamid = make_id(id);
  return r;
}

// The counts are complete but the arrays hold eight entries: a team of ten members reports 10 and
// lists the numbers of the first eight by position.
kfgr_result_t<vs_teaminfo_t> kfgr__vs_teaminfo_get(vs_id_t id) {
  kfgr_result_t<vs_teaminfo_t> r;
  const uint32_t team_id = id_of(id);
  uint8_t team[kTeam];
  if (team_read(team_id, team) != DBV_OK) return kfgr_status_set_error(r, codes::kViewFailed), r;
  Members members;
  if (uint32_t st = members_get(team_id, true, members)) return kfgr_status_set_error(r, st), r;
  std::vector<vs_teamrnrinfo_t> numbers;
  if (uint32_t st = team_numbers_all(team_id, numbers)) return kfgr_status_set_error(r, st), r;
  vs_teaminfo_t& v = r.value;
  v.teamid = id;
  v.teamnr = team[DBX__A05201_TEAM_NR_OFFSET];
  // The kind byte is widened with its sign, so 0xFF becomes -1 and not 255.
  v.teamtyp = static_cast<vs_teamtyp_t>(static_cast<int8_t>(team[DBX__A05201_TEAM_ART_OFFSET]));
  v.teamvorzug = VS_TEAMVORZUG_NONE;
  v.anzteamrnr = static_cast<uint32_t>(numbers.size());
  for (size_t i = 0; i < numbers.size() && i < 8; ++i) v.arrteamrnr[i] = numbers[i].teamrnr;
  v.anzteamtln = static_cast<uint32_t>(members.list.size());
  for (size_t i = 0; i < members.list.size() && i < 8; ++i) {
    uint8_t rnr[5] = {};
    if (dbv040__01_get_eg_rnr(members.list[i].key, rnr, kfgr::client()) != DBV_OK)
      return kfgr_status_set_error(r, codes::kViewFailed), r;
    std::memcpy(v.arrteamtln[i].tlnrnr, rnr, 4);
  }
  return r;
}

// Deletes a team in three stages: read everything that will be needed, take out the members in one
// transaction, then remove the record, its name and its id. Any failure before the commit returns
// with the transaction still open, so the removals are not kept.
kfgr_result_t<vs_bool_t> kfgr__vs_team_delete(vs_id_t id) {
  kfgr_result_t<vs_bool_t> r;
  const uint32_t team_id = id_of(id);
  kfgr_result_t<vs_teaminfo_t> info = kfgr__vs_teaminfo_get(id);
  if (!info.ok) return kfgr_status_set_error(r, codes::kBadInput), r;
  uint8_t team[kTeam];
  if (team_read(team_id, team) != DBV_OK) return kfgr_status_set_error(r, codes::kBadInput), r;
  Members members;
  if (uint32_t st = members_get(team_id, true, members)) return kfgr_status_set_error(r, st), r;
  // Every member terminal and its parallel chain must be readable before anything changes.
  std::vector<std::vector<uint32_t>> chains(members.list.size());
  for (size_t i = members.list.size(); i-- > 0;) {
    uint32_t egid = members.list[i].egid;
    uint8_t eg[kEg];
    if (dbv040__01_get_endgeraet_by_id(&egid, eg, kfgr::client()) != DBV_OK)
      return kfgr_status_set_error(r, codes::kViewFailed), r;
    chains[i].push_back(egid);
    // Keeps the terminal and up to four linked ones. A fifth link is still read and can fail the
    // delete, but its id is not stored. In a ring of two the ids simply repeat.
    for (int step = 0; step < 5; ++step) {
      uint32_t next = get_u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET);
      if (next == 0) break;
      if (dbv040__01_get_endgeraet_by_id(&next, eg, kfgr::client()) != DBV_OK)
        return kfgr_status_set_error(r, codes::kViewFailed), r;
      if (step < 4) chains[i].push_back(next);
    }
  }
  std::vector<vs_teamrnrinfo_t> numbers;
  if (uint32_t st = team_numbers_all(team_id, numbers)) return kfgr_status_set_error(r, st), r;
  // Declared before the transaction so that it is destroyed after it: on failure the number tables
  // are then corrected from the state the database went back to.
  NumberTableSync tables;
  for (const vs_teamrnrinfo_t& n : numbers) tables.touch(n.teamrnr.tlnrnr);
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  // Members leave from the last to the first; a member that cannot be taken out stops the delete
  // with nothing changed, so no team key is left behind without its team.
  for (size_t i = members.list.size(); i-- > 0;) {
    // Going backwards also spares work: while the first member is still in the team its removal
    // step does not pass the numbers on, and when it leaves last there is no next member to give
    // them to.
    kfgr_result_t<vs_eginfo2_t> eg = kfgr__vs_eginfo2_get(make_id(members.list[i].egid));
    if (!eg.ok) return kfgr_status_set_error(r, eg.errorinfo.code), r;
    vs_teamtlninfo2_arg_t arg{};
    arg.teamtlninfo2.teamid = id;
    arg.teamtlninfo2.eginfo2 = eg.value;
    arg.gap = static_cast<vs_bool_t>(1);
    kfgr_result_t<vs_bool_t> gone = kfgr__vs_teamtlninfo2_unset(arg);
    if (!gone.ok) return kfgr_status_set_error(r, gone.errorinfo.code), r;
  }
  for (size_t i = members.list.size(); i-- > 0;)
    for (uint32_t egid : chains[i])
      if (!kfgr_serv_anfo_set({0, 4, egid})) return kfgr_status_set_error(r, codes::kViewFailed), r;
  // The record is deleted by team number, while the name and the id pool below go by team id.
  uint8_t team_nr = team[DBX__A05201_TEAM_NR_OFFSET];
  if (dbv052__01_del_team(&team_nr, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, codes::kViewFailed), r;
  if (!kfgr_later_name_remove(KFGR_GENERIC_TEAM_NAME, team_id)) return kfgr_status_set_error(r, codes::kViewFailed), r;
  // The pool follows from the size of the id: 65535 goes back to the short ids, 65536 to the long
  // ones.
  kfgr_freie_nummer_put(team_id < 0x10000 ? KFGR_IDKIND_SHORT : KFGR_IDKIND_LONG, team_id);
  if (uint32_t v = tx.commit()) return kfgr_status_set_error(r, kfgr_dbv_error_map(v)), r;
  tables.done();
  r.value = static_cast<vs_bool_t>(1);
  return r;
}

// The version-10 team record: of what it carries, the team's number and kind are fixed when
// the team is made and its members and numbers have routines of their own, so a record equal to
// the stored team is confirmed and a record that would change any of them is refused, never
// answered as written.
kfgr_result_t<vs_bool_t> kfgr__vs_teaminfo_set(vs_teaminfo_t teaminfo) {
  kfgr_result_t<vs_bool_t> r;
  auto stored = kfgr__vs_teaminfo_get(teaminfo.teamid);
  if (!stored.ok) return kfgr_status_set_error(r, stored.errorinfo.code), r;
  const vs_teaminfo_t& s = stored.value;
  // Compares at most eight entries, as many as the arrays hold. The counts are compared before
  // this is called, so n fits both sides. The whole field counts, including the bytes after a
  // shorter number.
  auto same_numbers = [](const vs_tlnrnr_t* a, const vs_tlnrnr_t* b, uint32_t n) {
    for (uint32_t i = 0; i < n && i < 8; ++i)
      if (std::memcmp(a[i].tlnrnr, b[i].tlnrnr, sizeof a[i].tlnrnr) != 0) return false;
    return true;
  };
  if (teaminfo.teamnr != s.teamnr || teaminfo.teamtyp != s.teamtyp || teaminfo.anzteamtln != s.anzteamtln ||
      teaminfo.anzteamrnr != s.anzteamrnr || !same_numbers(teaminfo.arrteamtln, s.arrteamtln, s.anzteamtln) ||
      !same_numbers(teaminfo.arrteamrnr, s.arrteamrnr, s.anzteamrnr))
    return kfgr_status_set_error(r, codes::kBadInput), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_teaminfoex_t> kfgr__vs_teaminfoex_default(vs_teamtyp_t teamtyp) {
  kfgr_result_t<vs_teaminfoex_t> r;
  const uint32_t kind = static_cast<uint32_t>(teamtyp);
  if (kind != 1 && kind != 2 && kind != 4) return kfgr_status_set_error(r, codes::kBadInput), r;
  r.value.teamtyp = teamtyp;
  // For kind 1 this field is not a time but the flag stored in the team record, on by default. For
  // kinds 2 and 4 it is the park time from the default image.
  r.value.parkzeit = kind == 1 ? 1 : kfgr_default_u16(image::kParkTime);
  return r;
}

kfgr_result_t<vs_teaminfoex_t> kfgr__vs_teaminfoex_get(vs_id_t id) {
  kfgr_result_t<vs_teaminfoex_t> r;
  uint8_t team[kTeam];
  if (team_read(id_of(id), team) != DBV_OK) return kfgr_status_set_error(r, codes::kViewFailed), r;
  const uint8_t kind = team[DBX__A05201_TEAM_ART_OFFSET];
  r.value.teamid = id;
  r.value.teamtyp = static_cast<vs_teamtyp_t>(static_cast<int8_t>(kind));
  // The same field is filled from two different cells: a signed byte for kind 1, the 16-bit park
  // timer for kinds 2 and 4. Other kinds are answered without a value for it.
  if (kind == 1)
    r.value.parkzeit = static_cast<uint32_t>(static_cast<int8_t>(team[DBX__A05201_VERM_UEBER_I_TASTE_OFFSET]));
  else if (kind == 2 || kind == 4)
    r.value.parkzeit = get_u16(team, DBX__A05201_PARKEN_TIMER_OFFSET);
  return r;
}

// Writes the one value that depends on the team's kind and echoes the request as the result. The
// kind is taken from the stored record, not from the request.
kfgr_result_t<vs_teaminfoex_t> kfgr__vs_teaminfoex_set(vs_teaminfoex_t teaminfoex) {
  kfgr_result_t<vs_teaminfoex_t> r;
  r.value = teaminfoex;
  uint32_t team_id = id_of(teaminfoex.teamid);
  uint8_t team[kTeam];
  if (team_read(team_id, team) != DBV_OK) return kfgr_status_set_error(r, codes::kViewFailed), r;
  const uint8_t kind = team[DBX__A05201_TEAM_ART_OFFSET];
  dbv_client_t* c = kfgr::client();
  if (kind == 1) {
    uint8_t flag = static_cast<uint8_t>(teaminfoex.parkzeit & 0xFF);
    // An unchanged flag is not written. Any status other than zero from the write is a failure.
    if (flag != team[DBX__A05201_VERM_UEBER_I_TASTE_OFFSET] && dbv052__04_set_verm_ueber_i_taste(&team_id, &flag, c))
      return kfgr_status_set_error(r, codes::kViewFailed), r;
    return r;
  }
  if (kind != 2 && kind != 4) return kfgr_status_set_error(r, codes::kBadInput), r;
  const uint16_t park = static_cast<uint16_t>(teaminfoex.parkzeit & 0xFFFF);
  const uint16_t stored = get_u16(team, DBX__A05201_PARKEN_TIMER_OFFSET);
  // An unchanged park time returns before a transaction is opened.
  if (park == stored) return r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  if (dbv052__02_set_parken_timer(&team_id, &park, c) != DBV_OK) return kfgr_status_set_error(r, codes::kViewFailed), r;
  // The keys change only when parking is switched on or off: 0 to 60 allows it, 60 to 0 forbids
  // it, and 60 to 90 leaves the keys alone.
  if ((park == 0) != (stored == 0)) {
    // Parking is allowed on the team's line keys exactly while the team has a park time.
    std::vector<uint32_t> keys;
    if (uint32_t st = team_keys_get(team_id, keys)) return kfgr_status_set_error(r, st), r;
    const uint8_t allowed = park ? 1 : 0;
    for (uint32_t key : keys) {
      uint8_t t[kTaste];
      if (dbv041__01_get_taste_by_id(&key, t, c) != DBV_OK) return kfgr_status_set_error(r, codes::kViewFailed), r;
      const uint8_t type = t[DBX__A04101_TYP_OFFSET];
      // Other keys of the team, such as direct keys, keep their setting.
      if (type != 4 && type != 5) continue;
      if (kfgr_taste_attr_set_all(DBX__A04101_ID, &key, DBX__A04101_BER_PARKEN, &allowed))
        return kfgr_status_set_error(r, codes::kViewFailed), r;
    }
  }
  if (uint32_t v = tx.commit()) return kfgr_status_set_error(r, kfgr_dbv_error_map(v)), r;
  return r;
}

namespace {

// The team search cursor, handed out as the cookie's 16 bytes.
struct SearchCursor {
  // 1 for a new search, 0 once a page has been delivered; only then does last_id say where to go
  // on.
  uint32_t start;
  uint32_t last_id;
  uint32_t mask;
  // Filters only when mask is 1; with mask 0 it is carried along without effect.
  uint32_t type;
};
// The cookie is written as four 32-bit words and kfgr__vs_teamsearch_next accepts only 16 bytes,
// so a new field here needs changes in both places.
static_assert(sizeof(SearchCursor) == 16, "team search cursor");

SearchCursor g_teams_cursor;
uint8_t g_teams_cookie[16];
// Handed out by pointer, so a page is valid only until the next one is fetched. Its size is the
// limit for n in kfgr__vs_teamsearch_next.
vs_teaminfo_t g_teams_found[20];

vs_cookie_t teams_cookie_of(const SearchCursor& c) {
  put_u32(g_teams_cookie, 0, c.start);
  put_u32(g_teams_cookie, 4, c.last_id);
  put_u32(g_teams_cookie, 8, c.mask);
  put_u32(g_teams_cookie, 12, c.type);
  vs_cookie_t cookie{};
  cookie.cookie.cookie_len = sizeof(g_teams_cookie);
  cookie.cookie.cookie_val = reinterpret_cast<char*>(g_teams_cookie);
  return cookie;
}

}  // namespace

// Checks the filter and hands out the starting cursor without reading a team. The kind is checked
// only with mask 1, where it has to be 1 to 4.
kfgr_result_t<vs_cookie_t> kfgr__vs_teamsearch_begin(vs_teamsearchfilter_t filter) {
  kfgr_result_t<vs_cookie_t> r;
  const uint32_t type = static_cast<uint32_t>(filter.teamtyp);
  if (filter.teamsearchmask > 1 || (filter.teamsearchmask == 1 && (type < 1 || type > 4)))
    return kfgr_status_set_error(r, codes::kBadInput), r;
  g_teams_cursor = SearchCursor{1, 0, filter.teamsearchmask, type};
  r.value = teams_cookie_of(g_teams_cursor);
  return r;
}

kfgr_result_t<vs_teamsearchinfolistinfo_t> kfgr__vs_teamsearch_next(vs_teamsearch_next_arg_t arg) {
  kfgr_result_t<vs_teamsearchinfolistinfo_t> r;
  const uint32_t n = std::min<uint32_t>(arg.n, 20);
  const auto& ck = arg.cookie.cookie;
  if (ck.cookie_len != 16 || !ck.cookie_val) return kfgr_status_set_error(r, 27), r;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(ck.cookie_val);
  // Copied out before anything is written, because the caller's cookie may point at
  // g_teams_cookie, which is refilled at the end.
  SearchCursor cur{get_u32(bytes, 0), get_u32(bytes, 4), get_u32(bytes, 8), get_u32(bytes, 12)};
  const uint32_t low = cur.type & 0xFF;
  if (cur.mask > 1 || (cur.mask == 1 && (low < 1 || low > 5) && cur.type >= 8)) return kfgr_status_set_error(r, 27), r;
  g_teams_cursor = cur;
  dbv_client_t* c = kfgr::client();
  uint8_t key = 0;
  int32_t mode = 0;
  // The list runs by team number but the cursor holds an id, so the number is looked up first. If
  // that team has been deleted since the last page, the search ends with an error.
  if (!cur.start) {
    uint8_t team[kTeam];
    if (team_read(cur.last_id, team) != DBV_OK) return kfgr_status_set_error(r, codes::kViewFailed), r;
    key = team[DBX__A05201_TEAM_NR_OFFSET];
    mode = 1;
  }
  std::vector<uint32_t> ids;
  constexpr int32_t kBatch = 20;
  uint8_t list[12 + kBatch * kTeam];
  // The filter can drop teams from a batch, so batches are read until n teams are found or the
  // list ends. With n = 0 nothing is read and the page is empty.
  while (ids.size() < n) {
    std::memset(list, 0, sizeof(list));
    platform::put_u16(list, 0, sizeof(list));
    const uint32_t v = dbv052__01_dld_team_by_teamnr(&key, list, static_cast<int32_t>(n), mode, c);
    if (v == DBV_NOT_FOUND) break;
    if (v != DBV_OK) return kfgr_status_set_error(r, codes::kViewFailed), r;
    const uint32_t got = get_u32(list, 4);
    for (uint32_t i = 0; i < got && ids.size() < n; ++i) {
      const uint8_t* t = list + 12 + i * kTeam;
      const uint8_t kind = t[DBX__A05201_TEAM_ART_OFFSET];
      // A search without a filter leaves out teams of kinds 5 to 8; with mask 1 only the requested
      // kind is kept.
      if (cur.mask == 0 && kind >= 5 && kind <= 8) continue;
      if (cur.mask == 1 && kind != low) continue;
      ids.push_back(get_u32(t, DBX__A05201_ID_OFFSET));
    }
    // Fewer teams than asked for means the list is at its end.
    if (got < n || got == 0) break;
    key = list[12 + (got - 1) * kTeam + DBX__A05201_TEAM_NR_OFFSET];
    mode = 1;
  }
  // Details are read only for the teams that were kept. One that cannot be read fails the whole
  // page.
  for (size_t i = 0; i < ids.size(); ++i) {
    kfgr_result_t<vs_teaminfo_t> info = kfgr__vs_teaminfo_get(make_id(ids[i]));
    if (!info.ok) return kfgr_status_set_error(r, info.errorinfo.code), r;
    g_teams_found[i] = info.value;
  }
  // The cursor is the last team delivered, not the last one read. If n = 5 is reached in the
  // middle of a batch, the rest of that batch is read again by the next call and no team is lost.
  g_teams_cursor = SearchCursor{0, ids.empty() ? 0 : ids.back(), cur.mask, cur.type};
  r.value.cookie = teams_cookie_of(g_teams_cursor);
  r.value.teaminfolist.vs_teaminfolist_t_len = static_cast<uint32_t>(ids.size());
  r.value.teaminfolist.vs_teaminfolist_t_val = g_teams_found;
  return r;
}
