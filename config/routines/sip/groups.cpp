// SIP user groups: registration times, SIP domain, name, controlling module and codec tables,
// kept whole (800 bytes) in the later-data record of kind 1 under the group id. A group that SIP
// users or the internal SIP settings name is not deleted.
#include <algorithm>
#include <vector>

#include "../terminals/eg_internal.h"
#include "sip.h"

using namespace kfgr::sip;

namespace {

// Check bits of vs_sipusergroupcheck_t.
constexpr int kBadDomain = 0x01;
// Set for an invalid name and also for a valid one that another group already has.
constexpr int kBadName = 0x02;
constexpr int kMinTooShort = 0x04;
constexpr int kMinAboveMax = 0x08;
constexpr int kBadMax = 0x10;

// Most groups one search step returns; it is also the size of the shared result list, so a step
// must not ask for more.
constexpr uint32_t kCap = 10;
constexpr uint32_t kGroupInUse = 18;

// An empty text fails even when min_len is 0. Bytes are compared unsigned, so characters from 0x80
// up pass and only control characters are refused.
bool text_valid(const char* s, size_t width, size_t min_len) {
  const size_t n = text_len(s, width);
  if (n < std::max<size_t>(min_len, 1)) return false;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < ' ' || c == 0x7F) return false;
  }
  return true;
}

bool domain_valid(const char* s, size_t width, size_t min_len) {
  const size_t n = text_len(s, width);
  if (n < std::max<size_t>(min_len, 1)) return false;
  for (size_t i = 0; i < n; ++i) {
    const char c = s[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.'))
      return false;
  }
  return true;
}

// The check of a group record in a context (1 new, 2 change): the bits of its invalid fields.
uint32_t sip_groups_check(uint32_t context, const vs_sipusergroupinfo_t& in, int* flags) {
  *flags = 0;
  if (context != 1 && context != 2) return kBadInput;
  // On a change the group's own record is left out of the name comparison; otherwise saving a
  // group under its present name would be refused. A new group has no id yet, so 0 excludes none.
  const uint32_t own = context == 2 ? id_of(in.id) : 0;
  const int32_t lo = static_cast<int32_t>(sysparam(191, 60)), hi = static_cast<int32_t>(sysparam(192, 3600));
  const int32_t min = static_cast<int32_t>(in.minregtime), max = static_cast<int32_t>(in.maxregtime);
  if (!domain_valid(in.domain.domainname, sizeof in.domain.domainname, sysparam(196, 1))) *flags |= kBadDomain;
  if (!text_valid(in.name.tlnname, sizeof in.name.tlnname, sysparam(194, 1))) *flags |= kBadName;
  // The time tests are independent and their bits add up: with limits 60 and 3600, a minimum of 30
  // and a maximum of 7200 give 0x04 and 0x10, together 0x14.
  if (min < lo) *flags |= kMinTooShort;
  if (min > max) *flags |= kMinAboveMax;
  if (max < lo || max > hi) *flags |= kBadMax;
  // A name is one group's only.
  if (!(*flags & kBadName)) {
    std::vector<uint32_t> ids;
    for (uint32_t after = 0;;) {
      if (ids_after(kUserGroup, after, 64, ids) != DBV_OK) return kViewFailed;
      for (uint32_t id : ids) {
        vs_sipusergroupinfo_t other;
        if (id == own) continue;
        if (group_read(id, other) != DBV_OK) return kViewFailed;
        if (text_equal(other.name.tlnname, in.name.tlnname, sizeof in.name.tlnname)) *flags |= kBadName;
      }
      // A page of fewer than 64 ids is the last one. This test must come before back(), which
      // needs a list that is not empty.
      if (ids.size() < 64) break;
      after = ids.back();
    }
  }
  // 0 says only that the check could be carried out; whether the record is valid stands in the
  // flags, so callers must look at both.
  return 0;
}

// Index of the lowest set bit, passed on as the error's position: 0x14 gives 2. No bit set also
// gives 0, the same as kBadDomain, so callers ask only when the flags are not 0.
uint8_t first_bit(int flags) {
  for (uint8_t i = 0; i < 32; ++i)
    if (flags & (1 << i)) return i;
  return 0;
}

// The controlling module of a group: an existing controller; its address and type are taken
// from the module itself. 0, or 12 for a module that is none.
uint32_t module_fill(vs_bg_t& bg) {
  uint32_t id = id_of(bg.bgid);
  uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
  if (!id || dbv012__01_get_baugruppe_by_id(&id, module, client()) != DBV_OK) return kBadInput;
  if (!kfgr::eg::is_controller(module[DBX__A01201_TYP_OFFSET])) return kBadInput;
  // Only the module id counts from the caller; frame, slot and type are overwritten so that they
  // agree with the module's record. A refused module leaves the caller's values as they were.
  bg.r = module[DBX__A01201_RAHMENNR_OFFSET];
  bg.e = module[DBX__A01201_EINBAUPLATZ_OFFSET];
  bg.typ = static_cast<vs_bgtyp_t>(module[DBX__A01201_TYP_OFFSET]);
  return 0;
}

// The first controller of the system; 0 when there is none.
uint32_t first_controller() {
  // Searches frame by frame and by slot within each, so the lowest position wins. A slot whose
  // module cannot be read is passed over like one without a controller.
  for (uint8_t frame = 1; frame <= 4; ++frame)
    for (uint8_t slot = 0; slot < 32; ++slot) {
      uint8_t key[2] = {frame, slot}, module[DBX__R01201_BAUGRUPPE_SIZE];
      if (dbv012__01_get_baugruppe(key, module, client()) == DBV_OK &&
          kfgr::eg::is_controller(module[DBX__A01201_TYP_OFFSET]))
        return get_u32(module, DBX__A01201_ID_OFFSET);
    }
  return 0;
}

// Whether a SIP user or the internal SIP settings name the group. 0, or 11.
uint32_t group_used(uint32_t gid, bool* used) {
  *used = false;
  vs_sipinterninfo3_t s;
  uint32_t res = read(kSipIntern, 1, s);
  // A missing settings record is no error: it just names no group, and the search goes on with the
  // users.
  if (res != DBV_OK && res != DBV_NOT_FOUND) return kViewFailed;
  if (res == DBV_OK && id_of(s.sipinterninfo2.rolloutgroupid) == gid) return *used = true, 0;
  std::vector<uint32_t> ids;
  for (uint32_t after = 0;;) {
    if (ids_after(kSipUser, after, 64, ids) != DBV_OK) return kViewFailed;
    for (uint32_t id : ids) {
      vs_sipuserinfo_t u;
      // A user that cannot be read ends the search with an error, because the group could not be
      // reported as unused with that user unseen.
      if (read(kSipUser, id, u) != DBV_OK) return kViewFailed;
      if (id_of(u.usergroupid) == gid) return *used = true, 0;
    }
    if (ids.size() < 64) return 0;
    after = ids.back();
  }
}

// The two codec tables of a group record, in its reserve: the one the codec page edits (at 400)
// and its copy (at 80).
constexpr size_t kCodecTablesAt[] = {80, 400};
// Testing the table at the higher offset is enough for the end of the reserve: if it fits at 400,
// the one at 80 does too.
static_assert(400 + sizeof(vs_codectable_t) <= sizeof(vs_sipusergroupinfo_t::reserve), "the codec tables");

// G.711, G.723 and G.729 rows are kept with their own RTP payload types, whatever payload type a
// row gives: the codec page offers none for a codec the default table does not list and gives 0
// (G.729's is 18). A record stored so by an earlier build reads with them too.
void own_payload_types(vs_sipusergroupinfo_t& g) {
  // Runs after each group read and before each group write, on both tables. Each table is copied
  // out of the raw reserve bytes, corrected and copied back; rows with a codec outside 1 to 5 keep
  // the payload type they came with.
  for (size_t at : kCodecTablesAt) {
    vs_codectable_t t;
    std::memcpy(&t, g.reserve + at, sizeof t);
    for (vs_codecinfo2_t& row : t.codecinfo) {
      const auto codec = static_cast<uint32_t>(row.codec);
      if (codec >= 1 && codec <= 5) row.payloadtype = kfgr_rtp_payload_type(codec);
    }
    std::memcpy(g.reserve + at, &t, sizeof t);
  }
}

// Search results point into this list rather than owning their entries, so the next search step
// overwrites what an earlier one returned.
vs_sipusergroupinfo_t g_sip_groups_list[kCap];
// Two 32-bit words: a constant 1, and the id of the last group delivered, 0 before the first.
uint8_t g_sip_groups_cookie[8];

}  // namespace

namespace kfgr::sip {

uint32_t sysparam(uint32_t number, uint32_t fallback) {
  auto r = kfgr__vs_sysparam_get(static_cast<vs_sysparam_t>(number));
  // A parameter stored as 0 counts as not set and gives the fallback, just like one that cannot be
  // read.
  return r.ok && r.value ? r.value : fallback;
}

uint32_t group_read(uint32_t id, vs_sipusergroupinfo_t& g) {
  const uint32_t res = read(kUserGroup, id, g);
  if (res == DBV_OK) {
    // The id is set from the record's key, so callers get the right one whatever the stored bytes
    // hold. The corrections are made in memory only; the stored record changes with the next
    // write.
    g.id = make_id(id);
    own_payload_types(g);
  }
  return res;
}

}  // namespace kfgr::sip

kfgr_result_t<vs_sipusergroupinfo_t> kfgr__vs_sipusergroupinfo_default() {
  kfgr_result_t<vs_sipusergroupinfo_t> r;
  vs_sipusergroupinfo_t& g = r.value;
  // One minute to one hour, within the system's limits.
  const uint32_t lo = sysparam(191, 60), hi = sysparam(192, 3600);
  // The minimum is fitted into the limits first, and the maximum is then kept from falling below
  // it. Limits of 120 and 1800 give 120 and 1800; limits of 60 and 7200 give 60 and 3600.
  g.minregtime = std::min(std::max(60u, lo), hi);
  g.maxregtime = std::max(std::min(3600u, hi), g.minregtime);
  g.bg.bgid = make_id(first_controller());
  // Without a controller the module id stays 0, which module_fill refuses, so such a default
  // cannot be created until a module is chosen.
  if (id_of(g.bg.bgid)) module_fill(g.bg);
  // The codec tables start from the factory codec settings of SIP.
  auto codecs = kfgr__vs_codectable_default(vs_codecinfo_arg_t{make_id(0), VS_CODECCONTEXT_SIP});
  if (codecs.ok) {
    std::memcpy(g.reserve + 80, &codecs.value, sizeof codecs.value);
    std::memcpy(g.reserve + 400, &codecs.value, sizeof codecs.value);
  }
  return r;
}

kfgr_result_t<vs_sipusergroupcheck_t> kfgr__vs_sipusergroupinfo_check(vs_sipusergroupinfo_check_arg_t arg) {
  kfgr_result_t<vs_sipusergroupcheck_t> r;
  int flags = 0;
  if (uint32_t st = sip_groups_check(arg.context, arg.sipusergroupinfo, &flags)) return kfgr_status_set_error(r, st), r;
  // Invalid fields are a normal result here, reported as bits; an error status means the check
  // itself could not run. Create and set turn the same bits into an error.
  r.value.checkflags = flags;
  return r;
}

kfgr_result_t<vs_sipusergroupinfo_t> kfgr__vs_sipusergroup_create(vs_sipusergroupinfo_t in) {
  kfgr_result_t<vs_sipusergroupinfo_t> r;
  int flags = 0;
  if (uint32_t st = sip_groups_check(1, in, &flags)) return kfgr_status_set_error(r, st), r;
  if (flags) return kfgr_status_set_error_at(r, kBadInput, first_bit(flags)), r;
  if (uint32_t st = module_fill(in.bg)) return kfgr_status_set_error(r, st), r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  // The id is taken only after all checks have passed and inside the transaction, so taking it and
  // writing the record that uses it go through the same commit.
  const uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  if (!id) return kfgr_status_set_error(r, kViewFailed), r;
  in.id = make_id(id);
  own_payload_types(in);
  if (write(kUserGroup, id, in) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  if (uint32_t res = tx.commit()) return kfgr_status_set_error(r, kfgr_dbv_error_map(res)), r;
  // The caller gets the record as written, with its new id, the module's address and the corrected
  // payload types.
  r.value = in;
  return r;
}

kfgr_result_t<vs_sipusergroupinfo_t> kfgr__vs_sipusergroupinfo_get(vs_id_t id) {
  kfgr_result_t<vs_sipusergroupinfo_t> r;
  const uint32_t res = id_of(id) ? group_read(id_of(id), r.value) : static_cast<uint32_t>(DBV_NOT_FOUND);
  if (res != DBV_OK) kfgr_status_set_error(r, status_of(res));
  return r;
}

kfgr_result_t<vs_sipusergroupinfo_t> kfgr__vs_sipusergroupinfo_set(vs_sipusergroupinfo_t in) {
  kfgr_result_t<vs_sipusergroupinfo_t> r;
  const uint32_t id = id_of(in.id);
  vs_sipusergroupinfo_t old;
  // Read only to learn that the group exists. Nothing of the old record is merged: the new one
  // replaces it whole, reserve and codec tables included, so a caller must send unchanged fields
  // along.
  const uint32_t res = id ? group_read(id, old) : static_cast<uint32_t>(DBV_NOT_FOUND);
  if (res != DBV_OK) return kfgr_status_set_error(r, status_of(res)), r;
  int flags = 0;
  if (uint32_t st = sip_groups_check(2, in, &flags)) return kfgr_status_set_error(r, st), r;
  if (flags) return kfgr_status_set_error_at(r, kBadInput, first_bit(flags)), r;
  if (uint32_t st = module_fill(in.bg)) return kfgr_status_set_error(r, st), r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  own_payload_types(in);
  if (write(kUserGroup, id, in) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  if (uint32_t c = tx.commit()) return kfgr_status_set_error(r, kfgr_dbv_error_map(c)), r;
  r.value = in;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_sipusergroup_delete(vs_id_t id) {
  kfgr_result_t<vs_bool_t> r;
  vs_sipusergroupinfo_t g;
  const uint32_t res = id_of(id) ? group_read(id_of(id), g) : static_cast<uint32_t>(DBV_NOT_FOUND);
  if (res != DBV_OK) return kfgr_status_set_error(r, status_of(res)), r;
  bool used = false;
  // Users and settings refer to a group by its id, so deleting one still named would leave them
  // pointing at nothing.
  if (uint32_t st = group_used(id_of(id), &used)) return kfgr_status_set_error(r, st), r;
  if (used) return kfgr_status_set_error(r, kGroupInUse), r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  if (erase(kUserGroup, id_of(id)) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  if (uint32_t c = tx.commit()) return kfgr_status_set_error(r, kfgr_dbv_error_map(c)), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_cookie_t> kfgr__vs_sipusergroupsearch_begin() {
  kfgr_result_t<vs_cookie_t> r;
  put_u32(g_sip_groups_cookie, 0, 1);
  // Ids are fetched as those after this value, so 0 starts at the first group.
  put_u32(g_sip_groups_cookie, 4, 0);
  r.value.cookie.cookie_len = sizeof g_sip_groups_cookie;
  r.value.cookie.cookie_val = reinterpret_cast<char*>(g_sip_groups_cookie);
  return r;
}

kfgr_result_t<vs_sipusergroupsearchinfolistinfo_t> kfgr__vs_sipusergroupsearch_next(vs_cookie_t cookie, unsigned int count) {
  kfgr_result_t<vs_sipusergroupsearchinfolistinfo_t> r;
  r.value.sipusergroupinfolist.vs_sipusergroupinfolist_t_val = g_sip_groups_list;
  if (cookie.cookie.cookie_len != sizeof g_sip_groups_cookie || !cookie.cookie.cookie_val) return kfgr_status_set_error(r, kBadInput), r;
  // The position comes from the cookie passed in, not from the shared buffer; only its length and
  // pointer are tested, and the first word is not looked at.
  uint32_t after = get_u32(reinterpret_cast<const uint8_t*>(cookie.cookie.cookie_val), 4);
  std::vector<uint32_t> ids;
  // Larger requests are cut to the list's size: with 12 groups and a count of 25, the steps return
  // 10, 2 and then 0 entries.
  if (ids_after(kUserGroup, after, std::min<uint32_t>(count, kCap), ids) != DBV_OK)
    return kfgr_status_set_error(r, kViewFailed), r;
  uint32_t n = 0;
  for (uint32_t id : ids) {
    if (group_read(id, g_sip_groups_list[n]) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
    after = id;
    ++n;
  }
  put_u32(g_sip_groups_cookie, 0, 1);
  // When no group is left, the position is written back unchanged, so a further step from it
  // continues at the same place.
  put_u32(g_sip_groups_cookie, 4, after);
  r.value.sipusergroupinfolist.vs_sipusergroupinfolist_t_len = n;
  r.value.cookie.cookie.cookie_len = sizeof g_sip_groups_cookie;
  r.value.cookie.cookie.cookie_val = reinterpret_cast<char*>(g_sip_groups_cookie);
  return r;
}

// The cookie lives in a static buffer and the search holds nothing else, so there is nothing to
// release and any cookie is accepted.
kfgr_result_t<vs_bool_t> kfgr__vs_sipusergroupsearch_end(vs_cookie_t) {
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  return r;
}
