// Auto-attendant routing and access lists and their entries: caller-number patterns that send a
// caller straight to a destination, or admit them (optionally by calling back). List and entry ids
// share one pool, so an id names a routing or an access record; the routing record is tried first.
#include <algorithm>
#include <memory>

#include "aa.h"
#include "apps.h"
#include "kfgr/transaction.h"

using namespace kfgr::aa;
using kfgr::apps::get_u16;
using kfgr::apps::get_u32;
using kfgr::apps::id_from;
using kfgr::apps::id_of;
using kfgr::apps::put_u16;
using kfgr::apps::put_u32;

namespace {

constexpr size_t kList = DBX__R06704_AA_ROUTING_LIST_SIZE;  // both kinds: 44 bytes, same layout
// Also the size of the buffer into which entry_find reads entries of either kind, so it must not
// be smaller than kAccess.
constexpr size_t kRouting = DBX__R06705_AA_ROUTING_ENTRY_SIZE;
constexpr size_t kAccess = DBX__R06707_AA_ACCESS_ENTRY_SIZE;
constexpr size_t kListName = 32;
// The counts are tested before a new record is written: with 99 present the hundredth is accepted,
// with 100 present the next is refused with kMaximum.
constexpr uint32_t kMaxLists = 100, kMaxEntries = 100, kAaListsMaxTimeout = 120;
constexpr uint32_t kRoutingList = 1, kAccessList = 2;
constexpr char kDefaultRoutingName[] = "Routing list";
constexpr char kDefaultAccessName[] = "Access list";
constexpr uint32_t kDefaultCallbackTimeout = 30;

// The list code uses the routing offsets for access records too; if these fields moved apart,
// names, active flags or module ids of access lists would be read from the wrong place.
static_assert(DBX__A06704_RTL_NAME_OFFSET == DBX__A06706_ACL_NAME_OFFSET &&
                  DBX__A06704_ACTIVE_OFFSET == DBX__A06706_ACTIVE_OFFSET &&
                  DBX__A06704_AATT_ID_OFFSET == DBX__A06706_AATT_ID_OFFSET,
              "routing and access lists share one layout");

uint32_t aa_lists_fail_code(kfgr_status_t& r, uint32_t code) { return kfgr_status_set_error(r, code), code; }

// Runs the body in a transaction. The body fills the value and returns 0 or a code; only 0 leads
// to the commit. On a failed body or commit the value is cleared, so no half-filled record leaves
// together with an error.
template <class T, class Body>
kfgr_result_t<T> in_transaction(Body body) {
  kfgr_result_t<T> r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return aa_lists_fail_code(r, kfgr_dbv_error_map(tx.begin_result())), r;
  if (uint32_t st = body(r.value)) return r.value = {}, aa_lists_fail_code(r, st), r;
  if (uint32_t cv = tx.commit()) return r.value = {}, aa_lists_fail_code(r, kfgr_dbv_error_map(cv)), r;
  return r;
}

// Returns an unused id to the pool and passes the code through, so a refusal after the id was
// taken fits in one return statement.
uint32_t aa_lists_give_back(uint32_t id, uint32_t code) {
  kfgr_freie_nummer_put(KFGR_IDKIND_LONG, id);
  return code;
}

// ---- lists ---------------------------------------------------------------------------------------

// The list of that id: its kind (1 routing, 2 access) with its record, or 0.
uint32_t list_find(uint32_t id, uint8_t rec[kList]) {
  dbv_client_t* c = kfgr::client();
  // Any result but DBV_OK moves on to the access lists, so a failed read and a missing list both
  // end as 0.
  if (dbv067__04_get_aa_routing_list(&id, rec, c) == DBV_OK) return kRoutingList;
  if (dbv067__06_get_aa_access_list(&id, rec, c) == DBV_OK) return kAccessList;
  return 0;
}

vs_aattevallistinfo_t list_info(const uint8_t* rec, uint32_t kind) {
  vs_aattevallistinfo_t i{};
  i.id = id_from(get_u32(rec, DBX__A06704_ID_OFFSET));
  // A name of 32 characters fills the field without a NUL, which is why names are compared and
  // copied with a width.
  std::memcpy(i.name, rec + DBX__A06704_RTL_NAME_OFFSET, kListName);
  i.listtyp = kind;
  i.active = rec[DBX__A06704_ACTIVE_OFFSET] == 1 ? vs_bool_true : vs_bool_false;
  // The owner field of the record holds the module id.
  i.bgid = id_from(get_u32(rec, DBX__A06704_AATT_ID_OFFSET));
  return i;
}

uint32_t list_name_check(const char* name, uint32_t kind, uint32_t module) {
  // An empty name is refused without asking the database. Otherwise the code comes from the
  // service: 0, kNameExists or 11.
  if (!name[0]) return kNameMissing;
  return service({kind == kRoutingList ? 21u : 22u, module, 0, name, kListName});
}

uint32_t aa_lists_list_read(uint32_t id, vs_aattevallistinfo_t& out) {
  uint8_t rec[kList];
  const uint32_t kind = list_find(id, rec);
  if (!kind) return 11;
  // Written only when the list was found; on 11 the caller's record is untouched.
  out = list_info(rec, kind);
  return 0;
}

uint32_t list_create(const vs_aattevallistinfo_t& info, vs_aattevallistinfo_t& out) {
  // The id is taken before anything is checked, so each refusal below has to go through
  // aa_lists_give_back, or the number would be lost to the pool.
  const uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  if (!id) return kfgr::codes::kMaximum;
  const uint32_t kind = info.listtyp, module = id_of(info.bgid);
  if (kind != kRoutingList && kind != kAccessList) return aa_lists_give_back(id, kfgr::codes::kBadInput);
  std::vector<uint32_t> ids;
  // The ids are fetched just to be counted; the limit applies per module and list kind.
  if (ids_of_module(kind == kRoutingList ? dbv067__04_fgt_aa_rtlst : dbv067__06_fgt_aa_acclst, module, ids))
    return aa_lists_give_back(id, 11);
  if (ids.size() >= kMaxLists) return aa_lists_give_back(id, kfgr::codes::kMaximum);
  if (uint32_t st = list_name_check(info.name, kind, module)) return aa_lists_give_back(id, st);
  uint8_t rec[kList] = {};
  put_u32(rec, DBX__A06704_ID_OFFSET, id);
  put_u32(rec, DBX__A06704_AATT_ID_OFFSET, module);
  text_put(reinterpret_cast<char*>(rec + DBX__A06704_RTL_NAME_OFFSET), kListName, info.name, kListName);
  // Anything other than vs_bool_true is stored as inactive.
  rec[DBX__A06704_ACTIVE_OFFSET] = info.active == vs_bool_true ? 1 : 0;
  dbv_client_t* c = kfgr::client();
  const uint32_t v =
      kind == kRoutingList ? dbv067__04_crt_aa_routing_list(rec, c) : dbv067__06_crt_aa_access_list(rec, c);
  // Reads the new list back so that the caller receives what was stored. If that fails the id is
  // returned, and in_transaction leaves without a commit.
  if (v != DBV_OK || aa_lists_list_read(id, out)) return aa_lists_give_back(id, 11);
  return 0;
}

uint32_t list_set(const vs_aattevallistinfo_t& info, vs_aattevallistinfo_t& out) {
  uint32_t id = id_of(info.id);
  vs_aattevallistinfo_t stored;
  if (aa_lists_list_read(id, stored)) return 11;
  // The name is checked only when it changes. The request carries no list id, so an unchanged name
  // could be reported as taken by the list itself.
  const bool renamed = std::strncmp(info.name, stored.name, kListName) != 0;
  if (renamed)
    if (uint32_t st = list_name_check(info.name, stored.listtyp, id_of(stored.bgid))) return st;
  // Module and kind are fixed once the list exists. This test follows the name check, so a bad new
  // name is reported first.
  if (id_of(info.bgid) != id_of(stored.bgid) || info.listtyp != stored.listtyp) return kfgr::codes::kBadInput;
  dbv_client_t* c = kfgr::client();
  const bool routing = stored.listtyp == kRoutingList;
  // One byte longer than the field, so the setter receives a terminated text even for a name of 32
  // characters.
  char name[kListName + 1] = {};
  text_put(name, kListName, info.name, kListName);
  if (renamed &&
      (routing ? dbv067__04_set_rtl_name(&id, name, c) : dbv067__06_set_acl_name(&id, name, c)) != DBV_OK)
    return kfgr::codes::kBadInput;
  const uint8_t active = info.active == vs_bool_true ? 1 : 0;
  // Unchanged fields are not written. If this step fails after a rename, the transaction is not
  // committed, so the new name is not kept either.
  if (info.active != stored.active &&
      (routing ? dbv067__04_set_active(&id, &active, c) : dbv067__06_set_active(&id, &active, c)) != DBV_OK)
    return kfgr::codes::kBadInput;
  return aa_lists_list_read(id, out);
}

// The entries of a list (records of `size` bytes), however many it holds: the view result.
uint32_t entries_of(uint32_t list_id, uint32_t kind, std::vector<std::vector<uint8_t>>& out) {
  out.clear();
  const size_t size = kind == kRoutingList ? kRouting : kAccess;
  // As many records as fit behind the 16-byte head in 32767 bytes: with records of 100 bytes it
  // would be 32751 / 100 = 327.
  const size_t room = (0x7FFF - 16) / size;  // the size word is read as a signed 16-bit value
  std::vector<uint8_t> block(16 + room * size, 0);
  put_u16(block.data(), 0, static_cast<uint16_t>(block.size()));
  dbv_client_t* c = kfgr::client();
  const uint32_t v = kind == kRoutingList ? dbv067__04_get_rtlst_ass_entries(&list_id, block.data(), c)
                                          : dbv067__06_get_acclst_ass_entries(&list_id, block.data(), c);
  // An empty list is a regular result, not an error.
  if (v == DBV_NOT_FOUND) return DBV_OK;
  if (v != DBV_OK) return v;
  // The word at 8 counts the entries that did not fit. Deleting or listing from a partial block
  // would miss entries, so the call fails as a whole.
  if (get_u32(block.data(), 8)) return kfgr::codes::kMaximum;  // never a cut list
  // Limits the count to what the block can hold, so the copy below cannot run past its end.
  const uint32_t delivered = std::min<uint32_t>(get_u32(block.data(), 4), static_cast<uint32_t>(room));
  for (uint32_t i = 0; i < delivered; ++i) {
    const uint8_t* e = block.data() + 16 + i * size;
    out.emplace_back(e, e + size);
  }
  return DBV_OK;
}

// ---- entries -------------------------------------------------------------------------------------

vs_aattevallistentryinfo_t entry_info(const uint8_t* e, uint32_t kind, uint32_t list_id) {
  // Starts zeroed; the copies below leave the last byte of the 25-byte texts alone, so these end
  // in NUL. Fields the kind does not have stay empty: the destination for access, the callback
  // time-out for routing.
  vs_aattevallistentryinfo_t i{};
  i.listid = id_from(list_id);
  if (kind == kRoutingList) {
    i.id = id_from(get_u32(e, DBX__A06705_ID_OFFSET));
    std::memcpy(i.quelle, e + DBX__A06705_QUELLE_OFFSET, 24);
    i.active = e[DBX__A06705_ACTIVE_OFFSET] == 1 ? vs_bool_true : vs_bool_false;
    std::memcpy(i.ziel, e + DBX__A06705_ZIEL_OFFSET, 24);
    std::memcpy(i.gebuehrenkonto, e + DBX__A06705_GEBUEHRENKONTO_OFFSET, DBX__A06705_GEBUEHRENKONTO_LENGTH - 1);
    i.callback = vs_bool_false;
  } else {
    i.id = id_from(get_u32(e, DBX__A06707_ID_OFFSET));
    std::memcpy(i.quelle, e + DBX__A06707_QUELLE_OFFSET, 24);
    i.active = e[DBX__A06707_ACTIVE_OFFSET] == 1 ? vs_bool_true : vs_bool_false;
    i.callback = e[DBX__A06707_CALLBACK_OFFSET] == 1 ? vs_bool_true : vs_bool_false;
    std::memcpy(i.gebuehrenkonto, e + DBX__A06707_GEBUEHRENKONTO_OFFSET, DBX__A06707_GEBUEHRENKONTO_LENGTH - 1);
    i.callback_timeout = get_u16(e, DBX__A06707_CALLBACK_TIMEOUT_OFFSET);
  }
  return i;
}

// The entry of that id with the id of its list: its kind, or 0 when there is none.
uint32_t entry_find(uint32_t id, uint8_t e[kRouting], uint32_t* list_id) {
  dbv_client_t* c = kfgr::client();
  uint8_t owner[kList];
  if (dbv067__05_get_aa_routing_entry(&id, e, c) == DBV_OK) {
    // An entry whose list cannot be read counts as missing, because callers need the list id as
    // well.
    if (dbv067__05_get_ass_rtlist(&id, owner, c) != DBV_OK) return 0;
    *list_id = get_u32(owner, DBX__A06704_ID_OFFSET);
    return kRoutingList;
  }
  if (dbv067__07_get_aa_access_entry(&id, e, c) == DBV_OK) {
    if (dbv067__07_get_ass_acclist(&id, owner, c) != DBV_OK) return 0;
    *list_id = get_u32(owner, DBX__A06706_ID_OFFSET);
    return kAccessList;
  }
  return 0;
}

uint32_t entry_read(uint32_t id, vs_aattevallistentryinfo_t& out) {
  // Takes an entry of either kind; entry_find tells which layout to read it with.
  uint8_t e[kRouting] = {};
  uint32_t list_id = 0;
  const uint32_t kind = entry_find(id, e, &list_id);
  if (!kind) return 11;
  out = entry_info(e, kind, list_id);
  return 0;
}

bool source_valid(const char* q) {
  // Only the first 24 characters count. Wildcards may stand anywhere: "49?*" is accepted, while
  // "+49" and "49 1" are refused.
  const size_t n = width(q, 24);
  if (n == 0) return false;
  for (size_t i = 0; i < n; ++i)
    if (!((q[i] >= '0' && q[i] <= '9') || q[i] == '?' || q[i] == '*')) return false;
  return true;
}

// The field checks of an entry of that kind: 0 or the code.
uint32_t entry_check(const vs_aattevallistentryinfo_t& i, uint32_t kind) {
  // The order decides which code is reported: an access entry with a time-out of 121 and no source
  // gets kBadDtmfTimeout, not kNoSource. For routing entries the time-out is not looked at.
  if (kind == kAccessList && i.callback_timeout > kAaListsMaxTimeout) return kBadDtmfTimeout;
  if (!width(i.quelle, 24)) return kNoSource;
  if (!source_valid(i.quelle)) return kBadSource;
  if (kind == kRoutingList) {
    char dest[25] = {};
    // Cut to 24 characters first, so the text that is checked is the text that EntryTexts later
    // stores.
    text_put(dest, 24, i.ziel, sizeof i.ziel);
    if (!dest[0]) return kNoListDestination;
    if (!kfgr_digits_valid(5, dest)) return kBadListDestination;
  }
  // An empty account is fine; a given one must be an existing internal number.
  if (!account_valid(i.gebuehrenkonto, sizeof i.gebuehrenkonto, true)) return kBadAccount;
  return 0;
}

// Texts of an entry cut to their fields.
struct EntryTexts {
  // Each buffer is zeroed and one byte longer than what is copied into it. The texts are thus
  // terminated, and entry_set can compare them with strcmp.
  char quelle[25] = {}, ziel[25] = {}, account[DBX__A06705_GEBUEHRENKONTO_LENGTH] = {};
  explicit EntryTexts(const vs_aattevallistentryinfo_t& i) {
    text_put(quelle, 24, i.quelle, sizeof i.quelle);
    text_put(ziel, 24, i.ziel, sizeof i.ziel);
    text_put(account, sizeof account - 1, i.gebuehrenkonto, sizeof i.gebuehrenkonto);
  }
};

uint32_t entry_create(const vs_aattevallistentryinfo_t& info, vs_aattevallistentryinfo_t& out) {
  const uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  if (!id) return kfgr::codes::kMaximum;
  uint32_t list_id = id_of(info.listid);
  uint8_t list[kList];
  // The kind follows from the list, not from the caller; it selects the checks, the record layout
  // and the view below.
  const uint32_t kind = list_find(list_id, list);
  if (!kind) return aa_lists_give_back(id, 11);
  std::vector<std::vector<uint8_t>> entries;
  // The entries are read to be counted against the limit; a list that cannot be read completely is
  // refused with 11.
  if (entries_of(list_id, kind, entries)) return aa_lists_give_back(id, 11);
  if (entries.size() >= kMaxEntries) return aa_lists_give_back(id, kfgr::codes::kMaximum);
  // The access checks take the time-out first; an access entry has no destination to check.
  if (uint32_t st = entry_check(info, kind)) return aa_lists_give_back(id, st);
  const EntryTexts t(info);
  dbv_client_t* c = kfgr::client();
  uint32_t v;
  if (kind == kRoutingList) {
    uint8_t e[kRouting] = {};
    put_u32(e, DBX__A06705_ID_OFFSET, id);
    e[DBX__A06705_ACTIVE_OFFSET] = info.active == vs_bool_true ? 1 : 0;
    std::memcpy(e + DBX__A06705_QUELLE_OFFSET, t.quelle, 24);
    std::memcpy(e + DBX__A06705_ZIEL_OFFSET, t.ziel, 24);
    std::memcpy(e + DBX__A06705_GEBUEHRENKONTO_OFFSET, t.account, sizeof t.account);
    // The list id goes to the view beside the record, which has no field for it filled here.
    v = dbv067__05_crt_aa_routing_entry(e, &list_id, c);
  } else {
    uint8_t e[kAccess] = {};
    put_u32(e, DBX__A06707_ID_OFFSET, id);
    // The cast loses nothing, since entry_check has limited the time-out to 120.
    put_u16(e, DBX__A06707_CALLBACK_TIMEOUT_OFFSET, static_cast<uint16_t>(info.callback_timeout));
    e[DBX__A06707_ACTIVE_OFFSET] = info.active == vs_bool_true ? 1 : 0;
    e[DBX__A06707_CALLBACK_OFFSET] = info.callback == vs_bool_true ? 1 : 0;
    std::memcpy(e + DBX__A06707_QUELLE_OFFSET, t.quelle, 24);
    std::memcpy(e + DBX__A06707_GEBUEHRENKONTO_OFFSET, t.account, sizeof t.account);
    v = dbv067__07_crt_aa_access_entry(e, &list_id, c);
  }
  // As with lists, the stored entry is read back, and the id is returned to the pool if writing or
  // reading fails.
  if (v != DBV_OK || entry_read(id, out)) return aa_lists_give_back(id, 11);
  return 0;
}

uint32_t entry_set(const vs_aattevallistentryinfo_t& info, vs_aattevallistentryinfo_t& out) {
  uint32_t id = id_of(info.id);
  uint8_t e[kRouting] = {};
  uint32_t list_id = 0;
  // Kind and list come from the stored entry. The list id in the caller's record is ignored, so an
  // entry cannot be moved to another list this way.
  const uint32_t kind = entry_find(id, e, &list_id);
  if (!kind) return 11;
  if (uint32_t st = entry_check(info, kind)) return st;
  const vs_aattevallistentryinfo_t stored = entry_info(e, kind, list_id);
  // Both sides are cut to the same widths, so characters beyond the stored field do not count as a
  // change.
  const EntryTexts t(info), s(stored);
  dbv_client_t* c = kfgr::client();
  // An unchanged field counts as written. The calls are chained with &&, so the first failing view
  // stops the rest, and the result is kBadInput without a commit.
  auto write = [&](bool changed, auto view, const void* value) { return !changed || view(&id, value, c) == DBV_OK; };
  const uint8_t active = info.active == vs_bool_true ? 1 : 0, callback = info.callback == vs_bool_true ? 1 : 0;
  const bool quelle = std::strcmp(t.quelle, s.quelle) != 0, account = std::strcmp(t.account, s.account) != 0;
  bool ok;
  // Callback and time-out of the caller's record are ignored for routing entries, as is the
  // destination for access entries.
  if (kind == kRoutingList) {
    ok = write(info.active != stored.active, dbv067__05_set_active, &active) &&
         write(quelle, dbv067__05_set_quelle, t.quelle) &&
         write(std::strcmp(t.ziel, s.ziel) != 0, dbv067__05_set_ziel, t.ziel) &&
         write(account, dbv067__05_set_gebuehrenkonto, t.account);
  } else {
    const uint16_t timeout = static_cast<uint16_t>(info.callback_timeout);
    ok = write(info.active != stored.active, dbv067__07_set_active, &active) &&
         write(info.callback != stored.callback, dbv067__07_set_callback, &callback) &&
         write(info.callback_timeout != stored.callback_timeout, dbv067__07_set_callback_timeout, &timeout) &&
         write(quelle, dbv067__07_set_quelle, t.quelle) && write(account, dbv067__07_set_gebuehrenkonto, t.account);
  }
  if (!ok) return kfgr::codes::kBadInput;
  // The answer is the entry as stored, with the caller's texts already cut.
  return entry_read(id, out);
}

// Caller patterns, most specific first: position by position a digit (by value) before "?"
// before "*"; when one pattern begins the other, the longer one first.
int rank(char c) { return c >= '0' && c <= '9' ? c - '0' : c == '?' ? 10 : c == '*' ? 11 : 12; }
// "12?" comes before "1*", since at the second position 2 ranks below 11; "123" comes before "12"
// as the longer one; "19*" comes before "2", since the first position decides. Equal patterns give
// false, as the sort requires.
bool more_specific(const char* a, const char* b) {
  const size_t la = width(a, 24), lb = width(b, 24);
  for (size_t i = 0; i < std::min(la, lb); ++i)
    if (rank(a[i]) != rank(b[i])) return rank(a[i]) < rank(b[i]);
  return la > lb;
}

struct EntryList : Holder {
  // Taken at begin. They fix the order and the ids; the contents of a page are read anew by next.
  std::vector<std::vector<uint8_t>> records;
  size_t pos = 0;
  uint32_t kind = 0;
};

}  // namespace

// ---- lists ---------------------------------------------------------------------------------------

kfgr_result_t<vs_aattevallistinfo_t> kfgr__vs_aattevallistinfo_default(uint32_t listtyp) {
  kfgr_result_t<vs_aattevallistinfo_t> r;
  if (listtyp != kRoutingList && listtyp != kAccessList) return aa_lists_fail_code(r, 0), r;
  const char* name = listtyp == kRoutingList ? kDefaultRoutingName : kDefaultAccessName;
  // Copies the text without its NUL and so depends on the name field being zeroed beforehand.
  std::memcpy(r.value.name, name, std::strlen(name));
  r.value.active = vs_bool_true;
  r.value.listtyp = listtyp;
  return r;
}

kfgr_result_t<vs_aattevallistinfo_t> kfgr__vs_aattevallist_create(vs_aattevallistinfo_t info) {
  return in_transaction<vs_aattevallistinfo_t>([&](vs_aattevallistinfo_t& out) { return list_create(info, out); });
}

kfgr_result_t<vs_aattevallistinfo_t> kfgr__vs_aattevallistinfo_get(vs_aattid_t id) {
  kfgr_result_t<vs_aattevallistinfo_t> r;
  // The read needs no transaction. A missing list and a failed read both give 11.
  if (aa_lists_list_read(id_of(id), r.value)) r.value = {}, aa_lists_fail_code(r, 11);
  return r;
}

kfgr_result_t<vs_aattevallistinfo_t> kfgr__vs_aattevallistinfo_set(vs_aattevallistinfo_t info) {
  return in_transaction<vs_aattevallistinfo_t>([&](vs_aattevallistinfo_t& out) { return list_set(info, out); });
}

kfgr_result_t<vs_bool_t> kfgr__vs_aattevallist_delete(vs_aattid_t aid) {
  return in_transaction<vs_bool_t>([&](vs_bool_t& done) -> uint32_t {
    uint32_t id = id_of(aid);
    uint8_t rec[kList];
    // The record read here is still needed after the list is gone: its module id goes into the
    // clean-up request.
    const uint32_t kind = list_find(id, rec);
    if (!kind) return 11;
    std::vector<std::vector<uint8_t>> entries;
    // The entries are collected while the list still exists, then they are deleted, and the list
    // goes last. If they cannot all be read, nothing is deleted.
    if (entries_of(id, kind, entries)) return 11;
    dbv_client_t* c = kfgr::client();
    const bool routing = kind == kRoutingList;
    for (const auto& e : entries) {
      // The entry id is the first word of the record in both layouts.
      uint32_t entry_id = get_u32(e.data(), 0);
      routing ? dbv067__05_del_aa_routing_entry(&entry_id, c) : dbv067__07_del_aa_access_entry(&entry_id, c);
    }
    if ((routing ? dbv067__04_del_aa_routing_list(&id, c) : dbv067__06_del_aa_access_list(&id, c)) != DBV_OK)
      return 11;
    // Sends the clean-up for the deleted list, 19 for routing and 20 for access. It belongs to the
    // same transaction, so if it fails the deletions are not committed.
    if (uint32_t st = service({routing ? 19u : 20u, get_u32(rec, DBX__A06704_AATT_ID_OFFSET), id})) return st;
    done = vs_bool_true;
    return 0;
  });
}

kfgr_result_t<vs_cookie_t> kfgr__vs_aattevallistsearch_begin(vs_id_t bgid, uint32_t listtyp) {
  kfgr_result_t<vs_cookie_t> r;
  if (listtyp != kRoutingList && listtyp != kAccessList) return aa_lists_fail_code(r, kfgr::codes::kBadInput), r;
  auto list = std::make_unique<RecordList>();
  list->listtyp = listtyp;
  const bool routing = listtyp == kRoutingList;
  // Reads all lists of the module now, sorted by name. On failure the function returns before
  // cookie_open_single, so an earlier list search stays usable.
  if (uint32_t st = record_list_fill(*list, routing ? dbv067__04_fgt_aa_rtlst : dbv067__06_fgt_aa_acclst,
                                     routing ? dbv067__04_get_aa_routing_list : dbv067__06_get_aa_access_list, kList,
                                     DBX__A06704_RTL_NAME_OFFSET, kListName + 1, id_of(bgid)))
    return aa_lists_fail_code(r, st), r;
  // Ownership passes to the registry, and the previous list search ends.
  r.value = cookie_open_single(list.release(), Search::Lists);
  return r;
}

kfgr_result_t<kfgr_aattpage_t<vs_aattevallistinfo_t>> kfgr__vs_aattevallistsearch_next(vs_cookie_t cookie,
                                                                                       uint32_t n) {
  // Shared by all calls: a page is valid until the next one is fetched.
  static vs_aattevallistinfo_t page[kPage];
  kfgr_result_t<kfgr_aattpage_t<vs_aattevallistinfo_t>> r;
  auto* list = static_cast<RecordList*>(cookie_find(cookie, Search::Lists));
  if (!list) return aa_lists_fail_code(r, kBadCookie), r;
  uint32_t count = 0;
  // Pages come from the records read at begin, so a list renamed or deleted since then still
  // appears as it was. After the last record the page is empty, not an error.
  for (const uint32_t want = std::min(n, kPage); count < want && list->pos < list->records.size();)
    page[count++] = list_info(list->records[list->pos++].data(), list->listtyp);
  r.value = {cookie, count, page};
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_aattevallistsearch_end(vs_cookie_t cookie) {
  kfgr_result_t<vs_bool_t> r;
  // A second end with the same cookie finds nothing and gives kBadCookie.
  if (!cookie_close(cookie, Search::Lists)) return aa_lists_fail_code(r, kBadCookie), r;
  r.value = vs_bool_true;
  return r;
}

// ---- entries -------------------------------------------------------------------------------------

kfgr_result_t<vs_aattevallistentryinfo_t> kfgr__vs_aattevallistentryinfo_default(vs_aattid_t listid) {
  kfgr_result_t<vs_aattevallistentryinfo_t> r;
  uint8_t rec[kList];
  // The list must exist, although nothing from its record is used.
  if (!list_find(id_of(listid), rec)) return aa_lists_fail_code(r, 11), r;
  r.value.listid = listid;
  r.value.active = vs_bool_true;
  // Set for both kinds; a routing entry does not store it.
  r.value.callback_timeout = kDefaultCallbackTimeout;
  return r;
}

kfgr_result_t<vs_aattevallistentryinfo_t> kfgr__vs_aattevallistentry_create(vs_aattevallistentryinfo_t info) {
  return in_transaction<vs_aattevallistentryinfo_t>(
      [&](vs_aattevallistentryinfo_t& out) { return entry_create(info, out); });
}

kfgr_result_t<vs_aattevallistentryinfo_t> kfgr__vs_aattevallistentryinfo_get(vs_aattid_t id) {
  kfgr_result_t<vs_aattevallistentryinfo_t> r;
  // Clears the value so that an error comes with an empty record.
  if (entry_read(id_of(id), r.value)) r.value = {}, aa_lists_fail_code(r, 11);
  return r;
}

kfgr_result_t<vs_aattevallistentryinfo_t> kfgr__vs_aattevallistentryinfo_set(vs_aattevallistentryinfo_t info) {
  return in_transaction<vs_aattevallistentryinfo_t>(
      [&](vs_aattevallistentryinfo_t& out) { return entry_set(info, out); });
}

kfgr_result_t<vs_bool_t> kfgr__vs_aattevallistentry_delete(vs_aattid_t aid) {
  kfgr_result_t<vs_bool_t> r;
  uint32_t id = id_of(aid);
  dbv_client_t* c = kfgr::client();
  uint32_t v = dbv067__05_del_aa_routing_entry(&id, c);
  // The access entries are tried only when the id names no routing entry; another failure of the
  // first view is reported as 11 at once.
  if (v == DBV_NOT_FOUND) v = dbv067__07_del_aa_access_entry(&id, c);
  if (v != DBV_OK) return aa_lists_fail_code(r, 11), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_cookie_t> kfgr__vs_aattevallistentrysearch_begin(vs_aattid_t listid) {
  kfgr_result_t<vs_cookie_t> r;
  const uint32_t list_id = id_of(listid);
  uint8_t rec[kList];
  const uint32_t kind = list_find(list_id, rec);
  // An unknown list gives kBadInput here, whereas the default entry and entry_create answer 11 for
  // it.
  if (!kind) return aa_lists_fail_code(r, kfgr::codes::kBadInput), r;
  auto list = std::make_unique<EntryList>();
  list->kind = kind;
  if (entries_of(list_id, kind, list->records)) return aa_lists_fail_code(r, 11), r;
  // The pattern lies at a different place in each layout, so the sort takes the offset by kind.
  const size_t at = kind == kRoutingList ? DBX__A06705_QUELLE_OFFSET : DBX__A06707_QUELLE_OFFSET;
  // Entries with equal patterns keep the order in which the database delivered them.
  std::stable_sort(list->records.begin(), list->records.end(), [at](const auto& a, const auto& b) {
    return more_specific(reinterpret_cast<const char*>(a.data() + at), reinterpret_cast<const char*>(b.data() + at));
  });
  // Opened after reading and sorting have succeeded; until then the previous entry search keeps
  // its cookie.
  r.value = cookie_open_single(list.release(), Search::Entries);
  return r;
}

kfgr_result_t<kfgr_aattpage_t<vs_aattevallistentryinfo_t>> kfgr__vs_aattevallistentrysearch_next(vs_cookie_t cookie,
                                                                                                   uint32_t n) {
  static vs_aattevallistentryinfo_t page[kPage];
  kfgr_result_t<kfgr_aattpage_t<vs_aattevallistentryinfo_t>> r;
  auto* list = static_cast<EntryList*>(cookie_find(cookie, Search::Entries));
  if (!list) return aa_lists_fail_code(r, kBadCookie), r;
  // Each entry is read as get reads it, with its list. An entry that cannot be read (deleted
  // since begin) ends the page before it: the entries read so far are returned, and the next call
  // reports the failure with 11 and moves past that entry, so nothing read is dropped.
  uint32_t count = 0;
  for (const uint32_t want = std::min(n, kPage); count < want && list->pos < list->records.size();) {
    const uint32_t id = get_u32(list->records[list->pos].data(), 0);
    // With entries 1, 2 and 3 and the second deleted since begin, a call with n = 10 returns entry
    // 1, the next call gives 11, and the one after it returns entry 3.
    if (entry_read(id, page[count])) {
      // The position stays on the unreadable entry, so the next call meets it with count 0 and
      // reports it.
      if (count) break;
      ++list->pos;
      return aa_lists_fail_code(r, 11), r;
    }
    ++count;
    ++list->pos;
  }
  r.value = {cookie, count, page};
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_aattevallistentrysearch_end(vs_cookie_t cookie) {
  kfgr_result_t<vs_bool_t> r;
  // Frees the entries held for this search; the cookie no longer resolves afterwards.
  if (!cookie_close(cookie, Search::Entries)) return aa_lists_fail_code(r, kBadCookie), r;
  r.value = vs_bool_true;
  return r;
}
