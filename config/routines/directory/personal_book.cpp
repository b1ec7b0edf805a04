// Personal telephone-book entries of the users (layout in kfgr/personal_book.h). An entry is one
// record under its user, so every write is one record plus the system-wide entry count, made in
// one transaction; searches walk the user's entries by the key {user id, id}.
#include "kfgr/personal_book.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "kfgr/transaction.h"
#include "kfgr/users.h"
#include "platform/bytes.h"

namespace {

using kfgr::client;
using platform::get_u16;
using platform::get_u32;
using platform::put_u16;
using platform::put_u32;

constexpr uint32_t kViewFailed = 11, kBadInput = 12, kNoOwner = 16, kBadCookie = 27, kNoMemory = 30,
                   kDuplicate = 69;
constexpr size_t kImage = DBX__R09102_TB_ENTRY_SIZE;
constexpr size_t kUser = DBX__R24101_BENUTZER_SIZE;
constexpr size_t kGroup = DBX__R24001_BENUTZER_GRUPPE_SIZE;
static_assert(DBX__A09102_ZIEL_TYP_LENGTH == KFGR_PERSTB_SLOTS, "one type byte per slot");
static_assert(DBX__A09102_ZIEL_RNR_LENGTH == KFGR_PERSTB_SLOTS * KFGR_PERSTB_TEXT, "one text per slot");
static_assert(DBX__A09102_VORNAME_LENGTH == KFGR_PERSTB_NAME && DBX__A09102_NACHNAME_LENGTH == KFGR_PERSTB_NAME,
              "name fields");

bool is_number_type(uint32_t type) { return type >= 2 && type <= 4; }

// Length of a text field that holds its terminator; false when it fills the whole field.
bool terminated(const char* text, size_t width, size_t* length) {
  *length = strnlen(text, width);
  return *length < width;
}

// ---- character rules --------------------------------------------------------------------

bool name_char_ok(uint8_t c) {
  static constexpr uint8_t kRefused[] = {0x21, 0x22, 0xBA, 0x24, 0x25, 0x26, 0x3D, 0x3F, 0x60, 0x7B, 0x5B, 0x5D, 0x7D, 0x5C,
                                         0xB3, 0x40, 0x2A, 0x2B, 0x7E, 0x27, 0x23, 0x3C, 0x3E, 0x7C, 0x3B, 0x3A, 0x2C};
  return std::find(std::begin(kRefused), std::end(kRefused), c) == std::end(kRefused);
}

bool number_char_ok(uint8_t c) { return (c >= '0' && c <= '9') || c == '#' || c == '*'; }

// The fourth slot takes addresses as well as digits.
bool address_char_ok(uint8_t c) {
  return c == '!' || (c >= 0x23 && c <= 0x3B) || c == '=' || (c >= 0x3F && c <= 0x5A) || (c >= 'a' && c <= 'z');
}

bool text_ok(const char* text, size_t width, bool (*ok)(uint8_t)) {
  size_t n = 0;
  if (!terminated(text, width, &n)) return false;
  for (size_t i = 0; i < n; ++i)
    if (!ok(static_cast<uint8_t>(text[i]))) return false;
  return true;
}

bool characters_ok(const kfgr_perstbentry_t& e) {
  if (!text_ok(e.firstname, KFGR_PERSTB_NAME, name_char_ok) || !text_ok(e.secondname, KFGR_PERSTB_NAME, name_char_ok))
    return false;
  for (uint32_t i = 0; i < KFGR_PERSTB_SLOTS; ++i)
    if (!text_ok(e.dest[i].text, KFGR_PERSTB_TEXT, i < 3 ? number_char_ok : address_char_ok)) return false;
  return true;
}

// ---- stored records ---------------------------------------------------------------------

uint8_t* slot_text(uint8_t* image, uint32_t slot) {
  return image + DBX__A09102_ZIEL_RNR_OFFSET + slot * KFGR_PERSTB_TEXT;
}
const uint8_t* slot_text(const uint8_t* image, uint32_t slot) {
  return image + DBX__A09102_ZIEL_RNR_OFFSET + slot * KFGR_PERSTB_TEXT;
}

// The entry of a stored image, written in place (a search fills its batch without a copy).
void decode_into(const uint8_t* image, kfgr_perstbentry_t* e) {
  std::memset(e, 0, sizeof *e);
  e->id = get_u32(image, DBX__A09102_ID_OFFSET);
  e->uid = get_u32(image, DBX__A09102_BENUTZER_ID_OFFSET);
  std::memcpy(e->firstname, image + DBX__A09102_VORNAME_OFFSET, KFGR_PERSTB_NAME - 1);
  std::memcpy(e->secondname, image + DBX__A09102_NACHNAME_OFFSET, KFGR_PERSTB_NAME - 1);
  for (uint32_t i = 0; i < KFGR_PERSTB_SLOTS; ++i) {
    e->dest[i].type = image[DBX__A09102_ZIEL_TYP_OFFSET + i];
    std::memcpy(e->dest[i].text, slot_text(image, i), KFGR_PERSTB_TEXT - 1);
  }
}

kfgr_perstbentry_t decode(const uint8_t* image) {
  kfgr_perstbentry_t e;
  decode_into(image, &e);
  return e;
}

void put_names(uint8_t* image, const kfgr_perstbentry_t& e) {
  std::memset(image + DBX__A09102_VORNAME_OFFSET, 0, 2 * KFGR_PERSTB_NAME);
  std::memcpy(image + DBX__A09102_VORNAME_OFFSET, e.firstname, strnlen(e.firstname, KFGR_PERSTB_NAME - 1));
  std::memcpy(image + DBX__A09102_NACHNAME_OFFSET, e.secondname, strnlen(e.secondname, KFGR_PERSTB_NAME - 1));
}

void put_slot(uint8_t* image, uint32_t slot, uint8_t type, const char* text) {
  image[DBX__A09102_ZIEL_TYP_OFFSET + slot] = type;
  std::memset(slot_text(image, slot), 0, KFGR_PERSTB_TEXT);
  if (text) std::memcpy(slot_text(image, slot), text, strnlen(text, KFGR_PERSTB_TEXT - 1));
}

bool slot_used(const uint8_t* image, uint32_t slot) { return image[DBX__A09102_ZIEL_TYP_OFFSET + slot] != 0; }

uint32_t entry_read(uint32_t id, uint8_t image[kImage]) { return dbv091__03_get_tbentry(&id, image, client()); }

// The system-wide entry count and its limit.
uint32_t system_counts(uint16_t* count, uint16_t* limit) {
  uint16_t key = 1;
  uint8_t rec[DBX__R00114_ANLAGE_SONST_SIZE];
  if (dbv001__14_get_anlage_sonst(&key, rec, client()) != DBV_OK) return kViewFailed;
  *count = get_u16(rec, DBX__A00114_GES_PERS_ANZAHL_OFFSET);
  *limit = get_u16(rec, DBX__A00114_MAX_PERS_ANZAHL_OFFSET);
  return 0;
}

// Moves the system-wide entry count by delta, within 0 and 65,535. The view result.
uint32_t system_count_add(int32_t delta) {
  uint16_t count = 0, limit = 0;
  if (system_counts(&count, &limit)) return DBV_ERROR;
  count = static_cast<uint16_t>(std::clamp<int32_t>(count + delta, 0, 0xFFFF));
  uint16_t key = 1;
  return dbv001__14_set_ges_pers_anzahl(&key, &count, client());
}

// The last exact count of a user's entries, kept while the routine transaction that made it is
// open and nothing of it was undone, so that filling a book inside one transaction (an import)
// counts the owner's entries once rather than once per entry.
struct CountMemo {
  uint32_t uid = 0, count = 0;
  uint64_t outer = 0, undone = 0;
  bool valid = false;
};
CountMemo g_count_memo;

bool memo_holds(uint32_t uid) {
  const CountMemo& m = g_count_memo;
  return m.valid && m.uid == uid && m.outer != 0 && m.outer == kfgr::transactions_outer_serial() &&
         m.undone == kfgr::transactions_undo_count();
}

void memo_forget() { g_count_memo.valid = false; }

// An entry of `uid` was created and committed in the open transaction.
void memo_add(uint32_t uid) {
  if (memo_holds(uid)) ++g_count_memo.count;
}

// Number of the user's entries, counted up to `limit` (enough to tell whether it is reached).
uint32_t user_entry_count(uint32_t uid, uint32_t limit, uint32_t* count) {
  if (memo_holds(uid)) {
    *count = std::min(g_count_memo.count, limit);
    return 0;
  }
  constexpr uint32_t kBatch = 1000;
  static uint8_t list[12 + kBatch * 8];
  *count = 0;
  uint8_t from[8];
  put_u32(from, 0, uid);
  put_u32(from, 4, 0);
  for (bool more = true; more && *count < limit;) {
    std::memset(list, 0, 12);
    put_u16(list, 0, sizeof(list));
    uint32_t res = dbv091__04_dld_tbentry_id(from, list, kBatch, 1, client());
    if (res == DBV_NOT_FOUND) break;
    if (res != DBV_OK) return kViewFailed;
    uint32_t n = std::min(get_u32(list, 4), kBatch);
    more = n == kBatch;
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* el = list + 12 + i * 8;
      if (get_u32(el, 0) != uid) {
        more = false;
        break;
      }
      ++*count;
      std::memcpy(from, el, 8);
    }
  }
  if (*count < limit) {
    g_count_memo = {uid, *count, kfgr::transactions_outer_serial(), kfgr::transactions_undo_count(), true};
  }
  return 0;
}

// ---- check ------------------------------------------------------------------------------

// The limits of a new entry: flags 2 (system) and 1 (user's group). 0, or a status.
uint32_t limits_check(uint32_t uid, uint32_t* flags) {
  uint16_t count = 0, limit = 0;
  if (uint32_t st = system_counts(&count, &limit)) return st;
  if (count >= limit) *flags |= KFGR_PERSTB_SYSTEM_FULL;
  uint8_t group[kGroup];
  switch (kfgr_user_group_read(uid, group)) {
    case 0: break;
    case 1: return kBadInput;
    case kNoMemory: return kNoMemory;
    default: return kViewFailed;
  }
  uint8_t user[kUser];
  if (dbv241__01_get_benutzer(&uid, user, client()) != DBV_OK) return kViewFailed;
  uint32_t user_limit = get_u16(group, DBX__A24001_MAX_PERS_TBUCH_OFFSET);
  uint32_t entries = 0;
  if (uint32_t st = user_entry_count(uid, user_limit, &entries)) return st;
  if (entries >= user_limit) *flags |= KFGR_PERSTB_USER_FULL;
  return 0;
}

// The check shared by the export, create (mode 1) and write (any other mode).
kfgr_result_t<kfgr_perstbcheck_t> check(uint32_t mode, const kfgr_perstbentry_t& e) {
  kfgr_result_t<kfgr_perstbcheck_t> r;
  if (!characters_ok(e)) return kfgr_status_set_error(r, kBadInput), r;
  uint32_t flags = 0;
  if (mode == 1) {
    if (uint32_t st = limits_check(e.uid, &flags)) return kfgr_status_set_error(r, st), r;
  }
  if (e.firstname[0] == 0) flags |= KFGR_PERSTB_NO_NAME;
  for (uint32_t i = 0; i < KFGR_PERSTB_SLOTS; ++i) {
    uint32_t type = e.dest[i].type;
    if (type == 5) return kfgr_status_set_error(r, kBadInput), r;
    if (type != 0 && type != 1 && e.dest[i].text[0] == 0) {
      flags |= KFGR_PERSTB_NO_NUMBER;
      r.value.slot = i;
      break;
    }
  }
  r.value.flags = flags;
  return r;
}

kfgr_result_t<kfgr_perstbentry_t> fail(uint32_t code) {
  kfgr_result_t<kfgr_perstbentry_t> r;
  kfgr_status_set_error(r, code);
  return r;
}

// Deletes the entry with the system-wide count inside the caller's transaction and gives its id
// back. 0, or a status.
uint32_t entry_delete(uint32_t id) {
  memo_forget();
  if (dbv091__03_del_tbentry(&id, client()) != DBV_OK) return kViewFailed;
  if (system_count_add(-1) != DBV_OK) return kViewFailed;
  if (!kfgr_freie_nummer_put(KFGR_IDKIND_LONG, id)) return kViewFailed;
  return 0;
}

}  // namespace

kfgr_result_t<kfgr_perstbcheck_t> kfgr__vs_perstbentryinfo_check(kfgr_perstbcheck_arg_t arg) {
  return check(arg.mode, arg.entry);
}

kfgr_result_t<kfgr_perstbentry_t> kfgr__vs_perstbentryinfo_default(uint32_t uid) {
  kfgr_result_t<kfgr_perstbentry_t> r;
  r.value.uid = uid;
  r.value.dest[0].type = 2;
  r.value.dest[1].type = 4;
  r.value.dest[2].type = 3;
  return r;
}

kfgr_result_t<kfgr_perstbentry_t> kfgr__vs_perstbentry_create(kfgr_perstbentry_t e) {
  auto checked = check(1, e);
  if (!checked.ok || checked.value.flags) return fail(kBadInput);
  uint8_t image[kImage] = {};
  put_u32(image, DBX__A09102_BENUTZER_ID_OFFSET, e.uid);
  put_names(image, e);
  for (uint32_t i = 0; i < KFGR_PERSTB_SLOTS; ++i) {
    uint32_t type = e.dest[i].type;
    if (type < 2) continue;
    if (!is_number_type(type)) return fail(kViewFailed);
    put_slot(image, i, static_cast<uint8_t>(type), e.dest[i].text);
  }

  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kViewFailed);
  uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  if (id == 0) return fail(kViewFailed);
  put_u32(image, DBX__A09102_ID_OFFSET, id);
  uint32_t res = dbv091__03_crt_tbentry(image, client());
  if (res == DBV_DUPLICATE_KEY) return fail(kDuplicate);
  if (res != DBV_OK) return fail(kViewFailed);
  if (system_count_add(+1) != DBV_OK) return fail(kViewFailed);
  if (tx.commit()) return fail(kViewFailed);
  memo_add(e.uid);

  kfgr_result_t<kfgr_perstbentry_t> r;
  r.value = decode(image);
  return r;
}

kfgr_result_t<kfgr_perstbentry_t> kfgr__vs_perstbentryinfo_get(uint32_t id) {
  uint8_t image[kImage];
  uint32_t res = entry_read(id, image);
  if (res == DBV_NOT_FOUND) return fail(kBadInput);
  if (res != DBV_OK) return fail(kViewFailed);
  kfgr_result_t<kfgr_perstbentry_t> r;
  r.value = decode(image);
  return r;
}

kfgr_result_t<kfgr_perstbentry_t> kfgr__vs_perstbentryinfo_set(kfgr_perstbentry_t e) {
  auto checked = check(2, e);
  if (!checked.ok || checked.value.flags) return fail(kBadInput);
  uint8_t image[kImage];
  if (entry_read(e.id, image) != DBV_OK) return fail(kNoOwner);
  // The owner never changes; a record naming another user is refused.
  if (e.uid != 0 && e.uid != get_u32(image, DBX__A09102_BENUTZER_ID_OFFSET)) return fail(kBadInput);

  uint8_t next[kImage];
  std::memcpy(next, image, kImage);
  put_names(next, e);
  for (uint32_t i = 0; i < KFGR_PERSTB_SLOTS; ++i) {
    uint32_t type = e.dest[i].type;
    if (type == 0) continue;
    if (type == 1) {
      put_slot(next, i, 0, nullptr);
      continue;
    }
    if (!is_number_type(type)) return fail(kViewFailed);
    put_slot(next, i, static_cast<uint8_t>(type), e.dest[i].text);
  }

  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kViewFailed);
  bool cleared = e.dest[0].type == 1 && e.dest[1].type == 1 && e.dest[2].type == 1 && !slot_used(next, 3);
  if (cleared) {
    if (uint32_t st = entry_delete(e.id)) return fail(st);
  } else if (std::memcmp(next, image, kImage) != 0) {
    if (dbv091__03_set_tbentry(&e.id, next, client()) != DBV_OK) return fail(kViewFailed);
  }
  if (tx.commit()) return fail(kViewFailed);
  kfgr_result_t<kfgr_perstbentry_t> r;
  r.value = e;
  return r;
}

uint32_t kfgr_perstb_user_clear(uint32_t uid) {
  memo_forget();
  constexpr uint32_t kBatch = 1000;
  static uint8_t list[12 + kBatch * 8];
  uint8_t from[8];
  put_u32(from, 0, uid);
  put_u32(from, 4, 0);
  int32_t removed = 0;
  for (bool more = true; more;) {
    std::memset(list, 0, 12);
    put_u16(list, 0, sizeof(list));
    uint32_t res = dbv091__04_dld_tbentry_id(from, list, kBatch, 1, client());
    if (res == DBV_NOT_FOUND) break;
    if (res != DBV_OK) return kViewFailed;
    uint32_t n = std::min(get_u32(list, 4), kBatch);
    more = n == kBatch;
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* el = list + 12 + i * 8;
      if (get_u32(el, 0) != uid) {
        more = false;
        break;
      }
      uint32_t id = get_u32(el, 4);
      if (dbv091__03_del_tbentry(&id, client()) != DBV_OK || !kfgr_freie_nummer_put(KFGR_IDKIND_LONG, id))
        return kViewFailed;
      ++removed;
      std::memcpy(from, el, 8);
    }
  }
  if (removed && system_count_add(-removed) != DBV_OK) return kViewFailed;
  return 0;
}

kfgr_result_t<vs_bool_t> kfgr__vs_perstbentry_delete(uint32_t id) {
  kfgr_result_t<vs_bool_t> r;
  uint8_t image[kImage];
  if (entry_read(id, image) != DBV_OK) return kfgr_status_set_error(r, kNoOwner), r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kViewFailed), r;
  if (uint32_t st = entry_delete(id)) return kfgr_status_set_error(r, st), r;
  if (tx.commit()) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}

// ---- search -----------------------------------------------------------------------------

namespace {

kfgr_perstbcursor_t g_begin;
kfgr_perstbcursor_t g_cursor;
kfgr_perstbentry_t g_found[KFGR_PERSTB_BATCH];
kfgr_result_t<kfgr_perstbsearch_result_t> g_search;

bool filter_ok(const kfgr_perstbfilter_t& f) {
  size_t n = 0;
  return f.uid != 0 && (f.mode == 0 || f.mode == 2) && terminated(f.name, KFGR_PERSTB_NAME, &n);
}

// Upper case without accents: ASCII letters raised, the ISO 8859-1 letters folded to their base.
uint8_t fold(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 'A');
  switch (c) {
    case 0xC4: case 0xE4: case 0xC5: case 0xC6: case 0xE3: case 0xE5: case 0xE6: case 0xE1: case 0xE0: case 0xE2:
    case 0xC1: case 0xC0: case 0xC2:
      return 'A';
    case 0xD6: case 0xF6: case 0xF3: case 0xF2: case 0xF4: case 0xD3: case 0xD2: case 0xD5: case 0xF5: case 0xF8:
    case 0xD8: case 0xD4:
      return 'O';
    case 0xDC: case 0xFC: case 0xFA: case 0xF9: case 0xFB: case 0xDA: case 0xD9: case 0xDB:
      return 'U';
    case 0xE9: case 0xE8: case 0xEA: case 0xEB: case 0xC9: case 0xC8: case 0xCA: case 0xCB:
      return 'E';
    case 0xCC: case 0xCD: case 0xCE: case 0xCF: case 0xEC: case 0xED: case 0xEE: case 0xEF:
      return 'I';
    case 0xC7: case 0xE7: return 0x43;
    case 0xD0: case 0xF0: return 0x44;
    case 0xD1: case 0xF1: return 0x4E;
    case 0xDF: return 0x53;
    default: return c;
  }
}

bool matches(const kfgr_perstbfilter_t& f, const uint8_t* image) {
  if (f.mode == 0) return true;
  const uint8_t* first = image + DBX__A09102_VORNAME_OFFSET;
  size_t n = strnlen(f.name, KFGR_PERSTB_NAME - 1);
  for (size_t i = 0; i < n; ++i)
    if (fold(first[i]) != fold(static_cast<uint8_t>(f.name[i]))) return false;
  return true;
}

kfgr_result_t<kfgr_perstbsearch_result_t>& search_fail(uint32_t code) {
  kfgr_status_set_error(g_search, code);
  return g_search;
}

}  // namespace

kfgr_result_t<vs_cookie_t> kfgr__vs_perstbentrysearch_begin(kfgr_perstbfilter_t filter) {
  kfgr_result_t<vs_cookie_t> r;
  if (!filter_ok(filter)) return kfgr_status_set_error(r, kBadInput), r;
  g_begin = {};
  g_begin.start = 1;
  g_begin.filter = filter;
  r.value.cookie.cookie_len = sizeof(g_begin);
  r.value.cookie.cookie_val = reinterpret_cast<char*>(&g_begin);
  return r;
}

kfgr_result_t<kfgr_perstbsearch_result_t> kfgr__vs_perstbentrysearch_next(vs_cookie_t cookie, uint32_t count) {
  g_search = {};
  // The batch is filled in place; what it does not fill is cleared before the answer leaves.
  struct ClearRest {
    const uint32_t* filled;
    ~ClearRest() { std::memset(g_found + *filled, 0, sizeof(g_found) - *filled * sizeof(g_found[0])); }
  };
  uint32_t taken = 0;
  const ClearRest clear_rest{&taken};
  // The cursor lives in the cookie's bytes: take only what a cursor of this search can hold.
  if (!cookie.cookie.cookie_val || cookie.cookie.cookie_len != sizeof(kfgr_perstbcursor_t)) return search_fail(kBadCookie);
  kfgr_perstbcursor_t cur;
  std::memcpy(&cur, cookie.cookie.cookie_val, sizeof(cur));
  if (cur.start > 1 || cur.end > 1 || !filter_ok(cur.filter) || (cur.start == 0 && cur.last_id == 0))
    return search_fail(kBadCookie);
  g_cursor = cur;
  g_search.value.cookie.cookie.cookie_len = sizeof(g_cursor);
  g_search.value.cookie.cookie.cookie_val = reinterpret_cast<char*>(&g_cursor);
  g_search.value.entries = g_found;
  count = std::min(count, KFGR_PERSTB_BATCH);
  if (cur.end || count == 0) return g_search;

  uint32_t uid = cur.filter.uid;
  // An entry is stored under its user, and a user is deleted only with his entries: a walk that
  // meets one of his entries shows that he exists. The user is read only when it meets none, or
  // fails, so that a batch costs one read of the engine rather than two.
  auto user_readable = [uid]() mutable {
    uint8_t user[kUser];
    return dbv241__01_get_benutzer(&uid, user, client()) == DBV_OK;
  };
  bool owner_seen = false;

  // The user's entries after the cursor, one more than asked so that the end is seen.
  constexpr uint32_t kBatch = KFGR_PERSTB_BATCH + 1;
  static uint8_t list[12 + kBatch * kImage];
  uint8_t from[8];
  put_u32(from, 0, uid);
  put_u32(from, 4, cur.start ? 0 : cur.last_id);
  uint32_t looked = 0, last = cur.last_id;
  bool end = false;
  while (!end) {
    std::memset(list, 0, 12);
    put_u16(list, 0, sizeof(list));
    uint32_t res = dbv091__03_dld_tbentry(from, list, kBatch, 1, client());
    if (res == DBV_NOT_FOUND) {
      end = true;
      break;
    }
    if (res != DBV_OK) return search_fail(owner_seen || user_readable() ? kViewFailed : kBadInput);
    uint32_t n = std::min(get_u32(list, 4), kBatch);
    uint32_t i = 0;
    for (; i < n; ++i) {
      const uint8_t* image = list + 12 + i * kImage;
      if (get_u32(image, DBX__A09102_BENUTZER_ID_OFFSET) != uid) {
        end = true;
        break;
      }
      owner_seen = true;
      if (taken == count) break;  // one more of the user's entries: not the end
      ++looked;
      last = get_u32(image, DBX__A09102_ID_OFFSET);
      if (matches(cur.filter, image)) decode_into(image, &g_found[taken++]);
    }
    if (i == n && n < kBatch) end = true;
    if (i < n || taken == count || end) break;
    put_u32(from, 4, last);
  }
  if (!owner_seen && !user_readable()) return search_fail(kBadInput);
  // Nothing of the user's entries after the cursor: the cursor stays as it was.
  if (looked == 0 && end && taken == 0 && cur.start) return g_search;
  g_cursor.start = 0;
  g_cursor.end = end ? 1 : 0;
  g_cursor.last_id = last;
  g_search.value.count = taken;
  return g_search;
}

kfgr_result_t<vs_bool_t> kfgr__vs_perstbentrysearch_end(vs_cookie_t) {
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  return r;
}
