// Multiple-line key groups: the mode of a group, and the search over groups and their members.
#include <algorithm>
#include <cstring>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "keys_internal.h"
#include "platform/bytes.h"
#include "records.h"

using platform::get_u32;
using namespace kfgr::keys;

kfgr_result_t<vs_bool_t> kfgr__vs_mfsinfo_set(vs_mfsinfo_t mfsinfo) {
  kfgr_result_t<vs_bool_t> r;
  uint32_t group = id_of(mfsinfo.mfsid);
  const uint32_t mode = mfsinfo.mfstyp;
  if ((mode != 1 && mode != 2) || group == 0) return kfgr_status_set_error(r, 12), r;
  uint8_t value = static_cast<uint8_t>(mode);
  if (dbv064__04_set_mfs_typ_by_id(&group, &value, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, 11), r;
  return r;
}

// ---- search ------------------------------------------------------------------------------------
// A search walks the groups in the order of their master numbers and hands out one record per
// group and kind of team its member keys belong to (kind 3, top teams, is never listed). The
// cookie carries the whole position, 24 bytes: first-call flag, the last group's number (5 bytes,
// padded to 8), the kind to resume with, the filter mask and the filter id. Bytes coming back from
// a caller are checked before use, so a forged cookie can only restart or end a search.
namespace {

constexpr uint32_t kMultipleLineBatchMax = 10;
constexpr size_t kMultipleLineGroup = DBX__R06401_MEHRFACH_SCHALTG_SIZE;

struct MultipleLineSearchState {
  uint32_t first;
  char number[8];
  uint32_t resume_kind;
  uint32_t mask;
  uint32_t id;
};
static_assert(sizeof(MultipleLineSearchState) == 24, "search cookie");

MultipleLineSearchState g_multiple_line_state;
vs_mfsinfo_t g_multiple_line_records[kMultipleLineBatchMax];
std::vector<vs_mfsta_t> g_members[kMultipleLineBatchMax];

vs_cookie_t cookie_of(MultipleLineSearchState& s) {
  vs_cookie_t c{};
  c.cookie.cookie_len = sizeof(MultipleLineSearchState);
  c.cookie.cookie_val = reinterpret_cast<char*>(&s);
  return c;
}

constexpr uint32_t kKindBit[5] = {0x01, 0x40, 0x20, 0, 0x10};

// The member keys of types 3 and 5 of a group by the kind of team that holds them, each list in
// ascending order of the terminal number; a number already listed is not added again.
uint32_t members_by_kind(const uint8_t* group, std::vector<vs_mfsta_t> (&lists)[5]) {
  dbv_client_t* c = kfgr::client();
  const char* number = reinterpret_cast<const char*>(group + DBX__A06401_MFS_RNR_OFFSET);
  std::vector<uint8_t> block(16, 0);
  platform::put_u16(block.data(), 0, 16);
  uint32_t v = dbv064__03_get_taste_div1(number, block.data(), c);
  if (v == DBV_NOT_FOUND) return 0;
  if (v != DBV_OK) return 11;
  const uint32_t total = get_u32(block.data(), 4) + get_u32(block.data(), 8);
  if (total == 0) return 0;
  block.assign(16 + 6 * size_t(total), 0);
  platform::put_u16(block.data(), 0, static_cast<uint16_t>(std::min<size_t>(block.size(), 0x7FFF)));
  if (dbv064__03_get_taste_div1(number, block.data(), c) != DBV_OK) return 11;
  const uint32_t delivered = get_u32(block.data(), 8), first = get_u32(block.data(), 12);
  for (uint32_t i = 0; i < delivered && first + 6 * (i + 1) <= block.size(); ++i) {
    const uint8_t* m = block.data() + first + 6 * i;
    if (m[5] != 3 && m[5] != 5) continue;
    uint8_t team[4 + 12] = {};
    uint32_t kind = dbv041__12_get_taste_ass_team(m, team, c) == DBV_OK && get_u32(team, 0)
                        ? team[4 + DBX__A05201_TEAM_ART_OFFSET]
                        : 0;
    if (kind > 4) continue;
    uint8_t t[DBX__R04101_TASTE_SIZE];
    if (dbv041__01_get_taste(m, t, c) != DBV_OK) continue;
    vs_mfsta_t e{};
    e.taid = id_from(get_u32(t, DBX__A04101_ID_OFFSET));
    std::memcpy(e.egrnr.tlnrnr, t + DBX__A04101_ENDG_RNR_OFFSET, 4);
    auto& list = lists[kind];
    auto at = std::lower_bound(list.begin(), list.end(), e, [](const vs_mfsta_t& a, const vs_mfsta_t& b) {
      return std::memcmp(a.egrnr.tlnrnr, b.egrnr.tlnrnr, 4) < 0;
    });
    if (at != list.end() && std::memcmp(at->egrnr.tlnrnr, e.egrnr.tlnrnr, 4) == 0) continue;
    list.insert(at, e);
  }
  return 0;
}

// The master part of a group's record.
void master_fill(const uint8_t* group, vs_mfsinfo_t& r) {
  dbv_client_t* c = kfgr::client();
  r.mfsid = id_from(get_u32(group, DBX__A06401_ID_OFFSET));
  r.mfstyp = static_cast<vs_mehrfach_t>(group[DBX__A06401_MF_TYP_OFFSET]);
  const uint8_t* number = group + DBX__A06401_MFS_RNR_OFFSET;
  std::memcpy(r.mastertarnr.tlnrnr, number, strnlen(reinterpret_cast<const char*>(number), 4));
  uint8_t t[DBX__R04101_TASTE_SIZE];
  if (dbv041__01_get_taste(group + DBX__A06401_MASTER_REACT_OFFSET, t, c) == DBV_OK) {
    std::memcpy(r.masteregrnr.tlnrnr, t + DBX__A04101_ENDG_RNR_OFFSET, 4);
    r.mastertatyp = static_cast<vs_tatyp_t>(t[DBX__A04101_TYP_OFFSET]);
  }
  char k9[9] = {};
  std::memcpy(k9, number, strnlen(reinterpret_cast<const char*>(number), 5));
  uint8_t name[4 + DBX__R09101_TBUCH_SIZE] = {};
  if (dbv091__01_get_name_ass_rnr(kfgr::rec::RnrKey(1, k9).bytes, name, c) == DBV_OK && get_u32(name, 0))
    std::memcpy(r.mastertaname.tlnname, name + 4 + DBX__A09101_TB_NAME_OFFSET, 16);
}

// Builds the records of one group from kind `from` on while the batch has room. True when the
// batch filled up before every kind of the group was handed out (s then names the kind to resume
// with).
bool group_records(const uint8_t* group, uint32_t from, uint32_t n, uint32_t& built, MultipleLineSearchState& s, uint32_t& err) {
  std::memset(s.number, 0, sizeof s.number);
  std::memcpy(s.number, group + DBX__A06401_MFS_RNR_OFFSET, 5);
  s.resume_kind = 0;
  if (s.id && get_u32(group, DBX__A06401_ID_OFFSET) != s.id) return false;
  std::vector<vs_mfsta_t> lists[5];
  if ((err = members_by_kind(group, lists))) return false;
  for (uint32_t kind = from; kind <= 4; ++kind) {
    if (!(s.mask & kKindBit[kind]) || lists[kind].empty()) continue;
    if (built == n) {
      s.resume_kind = kind;
      return true;
    }
    vs_mfsinfo_t& r = g_multiple_line_records[built];
    r = {};
    master_fill(group, r);
    r.teamtyp = static_cast<vs_teamtyp_t>(kind);
    g_members[built] = std::move(lists[kind]);
    r.mehrfachtalist.vs_mfstalist_t_len = static_cast<u_int>(g_members[built].size());
    r.mehrfachtalist.vs_mfstalist_t_val = g_members[built].data();
    r.mehrfachtaanzahl = r.mehrfachtalist.vs_mfstalist_t_len;
    ++built;
  }
  return false;
}

}  // namespace

kfgr_result_t<vs_cookie_t> kfgr__vs_mfssearch_begin(vs_mfssearchfilter_t filter) {
  kfgr_result_t<vs_cookie_t> r;
  if (filter.mfssearchmask == 0) return kfgr_status_set_error(r, 12), r;
  g_multiple_line_state = {};
  g_multiple_line_state.first = 1;
  g_multiple_line_state.mask = filter.mfssearchmask;
  g_multiple_line_state.id = id_of(filter.mfsid);
  r.value = cookie_of(g_multiple_line_state);
  return r;
}

kfgr_result_t<vs_mfssearchinfolistinfo_t> kfgr__vs_mfssearch_next(vs_mfssearch_next_arg_t arg) {
  kfgr_result_t<vs_mfssearchinfolistinfo_t> r;
  for (auto& m : g_members) m.clear();
  MultipleLineSearchState s{};
  if (arg.cookie.cookie.cookie_len != sizeof(MultipleLineSearchState) || !arg.cookie.cookie.cookie_val)
    return kfgr_status_set_error(r, 27), r;
  std::memcpy(&s, arg.cookie.cookie.cookie_val, sizeof s);
  if (s.mask == 0 || s.resume_kind > 4) return kfgr_status_set_error(r, 27), r;
  const uint32_t n = std::min(arg.n, kMultipleLineBatchMax);
  dbv_client_t* c = kfgr::client();
  uint32_t built = 0, err = 0;
  bool full = false;
  if (!s.first && s.resume_kind) {
    // The batch before ended inside this group.
    uint8_t group[kMultipleLineGroup];
    if (dbv064__01_get_mfs(s.number, group, c) == DBV_OK) full = group_records(group, s.resume_kind, n, built, s, err);
    else s.resume_kind = 0;
  }
  std::vector<uint8_t> list(12 + kMultipleLineGroup * kMultipleLineBatchMax, 0);
  while (!full && !err && built < n) {
    std::memset(list.data(), 0, 12);
    platform::put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    uint32_t v = dbv064__01_dld_mfs(s.number, list.data(), static_cast<int32_t>(kMultipleLineBatchMax), s.first ? 0 : 1, c);
    s.first = 0;
    if (v != DBV_OK) break;
    const uint32_t delivered = get_u32(list.data(), 4), at = get_u32(list.data(), 8);
    // A group is started only with room in the batch: the state then still names the group
    // before it, and the next batch begins with it.
    for (uint32_t i = 0; i < delivered && !full && !err && at + kMultipleLineGroup * (i + 1) <= list.size(); ++i) {
      if (built == n) {
        full = true;
        break;
      }
      full = group_records(list.data() + at + kMultipleLineGroup * i, 0, n, built, s, err);
    }
    if (delivered < kMultipleLineBatchMax) break;
  }
  if (err) {
    for (auto& m : g_members) m.clear();
    return kfgr_status_set_error(r, err), r;
  }
  s.first = 0;
  g_multiple_line_state = s;
  r.value.cookie = cookie_of(g_multiple_line_state);
  r.value.n = built;
  r.value.mfsinfolist.vs_mfsinfolist_t_len = built;
  r.value.mfsinfolist.vs_mfsinfolist_t_val = g_multiple_line_records;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_mfssearch_end(vs_cookie_t) {
  kfgr_result_t<vs_bool_t> r;
  for (auto& m : g_members) {
    m.clear();
    m.shrink_to_fit();
  }
  r.value = static_cast<vs_bool_t>(1);
  return r;
}
