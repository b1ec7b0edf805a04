// Auto-attendant menus and actions. A menu plays its announcement and maps each DTMF key, the
// time-out and a wrong input to an action; an action enters a menu, plays or records a file,
// transfers or releases the call, or runs a further action. Deleting either has the database's
// auto-attendant service clear every reference to it in the same transaction.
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

constexpr size_t kMenu = DBX__R06702_AA_MENU_SIZE;
constexpr size_t kAction = DBX__R06703_AA_ACTION_SIZE;
constexpr uint32_t kAaMenusMaxTimeout = 120;
constexpr char kDefaultMenuName[] = "Menu";
constexpr char kDefaultActionName[] = "Action";
constexpr uint32_t kDefaultDtmfTimeout = 5, kDefaultDialTimeout = 10, kDefaultPinTimeout = 10;
constexpr uint32_t kTransfer = 6, kVoiceMailBox = 7, kAaMenusDialIn = 9;

uint32_t aa_menus_fail_code(kfgr_status_t& r, uint32_t code) { return kfgr_status_set_error(r, code), code; }

// ---- menus ---------------------------------------------------------------------------------------

vs_aattmenuinfo_t menu_info(const uint8_t* m) {
  vs_aattmenuinfo_t i{};
  i.id = id_from(get_u32(m, DBX__A06702_ID_OFFSET));
  i.bgid = id_from(get_u32(m, DBX__A06702_AA_SYSTEM_ID_OFFSET));
  std::memcpy(i.name.tlnname, m + DBX__A06702_AA_MENU_NAME_OFFSET, 16);
  i.active = m[DBX__A06702_ACTIVE_OFFSET] == 1 ? vs_bool_true : vs_bool_false;
  std::memcpy(i.ansage_fname.filename, m + DBX__A06702_ANSAGE_FNAME_OFFSET, 48);
  i.timeout2action = get_u16(m, DBX__A06702_TIMEOUT2ACTION_OFFSET);
  std::memcpy(i.actions_spec, m + DBX__A06702_ACTIONS_SPEC_OFFSET, 4 * KFGR_AATT_ACTIONS);
  return i;
}

uint32_t menu_read(uint32_t id, uint8_t m[kMenu]) {
  return dbv067__02_get_aa_menu(&id, m, kfgr::client()) == DBV_OK ? 0 : 11;
}

uint32_t name_check(uint32_t sub, const vs_tlnname_t& name, uint32_t module) {
  if (!name.tlnname[0]) return kNameMissing;
  return service({sub, module, 0, name.tlnname, 16});
}

uint32_t aa_menus_give_back(uint32_t id, uint32_t code) {
  kfgr_freie_nummer_put(KFGR_IDKIND_LONG, id);
  return code;
}

uint32_t menu_create(const vs_aattmenuinfo_t& info, vs_aattmenuinfo_t& out) {
  const uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  if (!id) return kfgr::codes::kMaximum;
  if (uint32_t st = name_check(2, info.name, id_of(info.bgid))) return aa_menus_give_back(id, st);
  if (info.timeout2action > kAaMenusMaxTimeout) return aa_menus_give_back(id, kBadDtmfTimeout);
  uint8_t m[kMenu] = {};
  put_u32(m, DBX__A06702_ID_OFFSET, id);
  put_u32(m, DBX__A06702_AA_SYSTEM_ID_OFFSET, id_of(info.bgid));
  put_u16(m, DBX__A06702_TIMEOUT2ACTION_OFFSET, static_cast<uint16_t>(info.timeout2action));
  m[DBX__A06702_ACTIVE_OFFSET] = info.active == vs_bool_true ? 1 : 0;
  std::memcpy(m + DBX__A06702_AA_MENU_NAME_OFFSET, info.name.tlnname, 16);
  std::memcpy(m + DBX__A06702_ANSAGE_FNAME_OFFSET, info.ansage_fname.filename, 48);
  std::memcpy(m + DBX__A06702_ACTIONS_SPEC_OFFSET, info.actions_spec, 4 * KFGR_AATT_ACTIONS);
  if (dbv067__02_crt_aa_menu(m, kfgr::client()) != DBV_OK) return aa_menus_give_back(id, 11);
  if (menu_read(id, m)) return aa_menus_give_back(id, 11);
  out = menu_info(m);
  return 0;
}

uint32_t menu_set(const vs_aattmenuinfo_t& info, vs_aattmenuinfo_t& out) {
  uint32_t id = id_of(info.id);
  uint8_t m[kMenu];
  if (menu_read(id, m)) return 11;
  const vs_aattmenuinfo_t stored = menu_info(m);
  const bool renamed = std::memcmp(info.name.tlnname, stored.name.tlnname, 16) != 0;
  if (renamed)
    if (uint32_t st = name_check(2, info.name, id_of(stored.bgid))) return st;
  if (id_of(info.bgid) != id_of(stored.bgid)) return kfgr::codes::kBadInput;
  if (info.timeout2action > kAaMenusMaxTimeout) return kBadDtmfTimeout;
  dbv_client_t* c = kfgr::client();
  auto write = [&](bool changed, auto view, const void* value) { return !changed || view(&id, value, c) == DBV_OK; };
  char name[17] = {}, file[49] = {};
  std::memcpy(name, info.name.tlnname, 16);
  std::memcpy(file, info.ansage_fname.filename, 48);
  const uint8_t active = info.active == vs_bool_true ? 1 : 0;
  const uint16_t timeout = static_cast<uint16_t>(info.timeout2action);
  const bool ok =
      write(renamed, dbv067__02_set_aa_menu_name, name) &&
      write(info.active != stored.active, dbv067__02_set_active, &active) &&
      write(info.timeout2action != stored.timeout2action, dbv067__02_set_timeout2action, &timeout) &&
      write(std::strncmp(file, stored.ansage_fname.filename, 48) != 0, dbv067__02_set_ansage_fname, file) &&
      write(std::memcmp(info.actions_spec, stored.actions_spec, sizeof info.actions_spec) != 0,
            dbv067__02_set_actions_spec, info.actions_spec);
  if (!ok) return kfgr::codes::kBadInput;
  if (menu_read(id, m)) return 11;
  out = menu_info(m);
  return 0;
}

// ---- actions -------------------------------------------------------------------------------------

vs_aattactinfo2_t action_info(const uint8_t* a) {
  vs_aattactinfo2_t i{};
  i.id = id_from(get_u32(a, DBX__A06703_ID_OFFSET));
  i.bgid = id_from(get_u32(a, DBX__A06703_AA_MENU_ID_OFFSET));
  std::memcpy(i.name.tlnname, a + DBX__A06703_AA_ACTION_NAME_OFFSET, 16);
  i.active = a[DBX__A06703_ACTIVE_OFFSET] == 1 ? vs_bool_true : vs_bool_false;
  const uint8_t type = a[DBX__A06703_AA_ACTION_TYPE_OFFSET];
  i.aa_action_type = type >= 1 && type <= 11 ? type : 0;
  i.next_menu_id = id_from(get_u32(a, DBX__A06703_NEXT_MENU_ID_OFFSET));
  i.next_action_id = id_from(get_u32(a, DBX__A06703_NEXT_ACTION_ID_OFFSET));
  std::memcpy(i.ziel_fname.filename, a + DBX__A06703_ZIEL_FNAME_OFFSET, 48);
  std::memcpy(i.ziel_rnr, a + DBX__A06703_ZIEL_RNR_OFFSET, 24);
  i.durchwahl_timeout = get_u16(a, DBX__A06703_DURCHWAHL_TIMEOUT_OFFSET);
  i.vorher_ansagen = a[DBX__A06703_VORHER_ANSAGEN_OFFSET] == 1 ? vs_bool_true : vs_bool_false;
  std::memcpy(i.ansage_fname.filename, a + DBX__A06703_ANSAGE_FNAME_OFFSET, 48);
  i.pin_aktiv = a[DBX__A06703_PIN_AKTIV_OFFSET] == 1 ? vs_bool_true : vs_bool_false;
  std::memcpy(i.pin_code, a + DBX__A06703_PIN_CODE_OFFSET, DBX__A06703_PIN_CODE_LENGTH - 1);
  i.pin_timeout = get_u16(a, DBX__A06703_PIN_TIMEOUT_OFFSET);
  std::memcpy(i.gebuehrenkonto, a + DBX__A06703_GEBUEHRENKONTO_OFFSET, DBX__A06703_GEBUEHRENKONTO_LENGTH - 1);
  return i;
}

uint32_t action_read(uint32_t id, uint8_t a[kAction]) {
  return dbv067__03_get_aa_action(&id, a, kfgr::client()) == DBV_OK ? 0 : 11;
}

bool pin_valid(const char* pin, size_t n) {
  if (n < 4 || n > 10) return false;
  for (size_t i = 0; i < n; ++i)
    if (!((pin[i] >= '0' && pin[i] <= '9') || pin[i] == '*' || pin[i] == '#')) return false;
  return true;
}

// The checks of create steps 3 to 8, shared by set: 0 or the code.
uint32_t action_check(const vs_aattactinfo2_t& i) {
  const uint32_t type = i.aa_action_type;
  if (type < 1 || type > 11) return kfgr::codes::kBadInput;
  if (type == kTransfer || type == kVoiceMailBox) {
    char dest[25] = {};
    std::memcpy(dest, i.ziel_rnr, width(i.ziel_rnr, 24));
    if (!dest[0]) return kNoDestination;
    if (!kfgr_digits_valid(5, dest)) return kBadDestination;
    if (type == kVoiceMailBox) {
      char number[9] = {};
      std::memcpy(number, dest, width(dest, 8));
      uint8_t rec[kfgr::apps::kRnr];
      if (kfgr::apps::rnr_get(1, number, rec) != DBV_OK) return kBadDestination;
      const uint8_t t = rec[DBX__A09201_RNR_TYP_OFFSET];
      if (t < 1 || t > 3) return kBadDestination;
    }
  }
  if (type == kAaMenusDialIn && i.durchwahl_timeout > kAaMenusMaxTimeout) return kBadTimeout;
  if ((type == kTransfer || type == kAaMenusDialIn) && !account_valid(i.gebuehrenkonto, 4, false)) return kBadAccount;
  if (i.vorher_ansagen == vs_bool_true && !i.ansage_fname.filename[0]) return kNoAnnouncement;
  if (i.pin_aktiv == vs_bool_true) {
    const size_t n = width(i.pin_code, sizeof i.pin_code);
    if (n == 0) return kNoPin;
    if (!pin_valid(i.pin_code, n)) return kBadPin;
    if (i.pin_timeout > kAaMenusMaxTimeout) return kBadPinTimeout;
  }
  return 0;
}

// The stored fields of an action record from the interface record (texts cut to their fields).
struct ActionFields {
  char name[17] = {}, ziel_fname[49] = {}, ziel_rnr[25] = {}, ansage_fname[49] = {};
  char pin[DBX__A06703_PIN_CODE_LENGTH] = {}, account[DBX__A06703_GEBUEHRENKONTO_LENGTH] = {};
  uint8_t active, type, vorher, pin_aktiv;
  uint16_t dial_timeout, pin_timeout;
  explicit ActionFields(const vs_aattactinfo2_t& i)
      : active(i.active == vs_bool_true ? 1 : 0),
        type(static_cast<uint8_t>(i.aa_action_type)),
        vorher(i.vorher_ansagen == vs_bool_true ? 1 : 0),
        pin_aktiv(i.pin_aktiv == vs_bool_true ? 1 : 0),
        dial_timeout(static_cast<uint16_t>(std::min<uint32_t>(i.durchwahl_timeout, 0xFFFF))),
        pin_timeout(static_cast<uint16_t>(std::min<uint32_t>(i.pin_timeout, 0xFFFF))) {
    std::memcpy(name, i.name.tlnname, 16);
    std::memcpy(ziel_fname, i.ziel_fname.filename, 48);
    text_put(ziel_rnr, 24, i.ziel_rnr, sizeof i.ziel_rnr);
    std::memcpy(ansage_fname, i.ansage_fname.filename, 48);
    text_put(pin, sizeof pin - 1, i.pin_code, sizeof i.pin_code);
    text_put(account, sizeof account - 1, i.gebuehrenkonto, sizeof i.gebuehrenkonto);
  }
};

uint32_t action_create(const vs_aattactinfo2_t& info, vs_aattactinfo2_t& out) {
  const uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  if (!id) return kfgr::codes::kMaximum;
  if (uint32_t st = name_check(3, info.name, id_of(info.bgid))) return aa_menus_give_back(id, st);
  if (uint32_t st = action_check(info)) return aa_menus_give_back(id, st);
  const ActionFields f(info);
  uint8_t a[kAction] = {};
  put_u32(a, DBX__A06703_ID_OFFSET, id);
  put_u32(a, DBX__A06703_AA_MENU_ID_OFFSET, id_of(info.bgid));
  put_u32(a, DBX__A06703_NEXT_ACTION_ID_OFFSET, id_of(info.next_action_id));
  put_u32(a, DBX__A06703_NEXT_MENU_ID_OFFSET, id_of(info.next_menu_id));
  put_u16(a, DBX__A06703_PIN_TIMEOUT_OFFSET, f.pin_timeout);
  put_u16(a, DBX__A06703_DURCHWAHL_TIMEOUT_OFFSET, f.dial_timeout);
  a[DBX__A06703_ACTIVE_OFFSET] = f.active;
  a[DBX__A06703_AA_ACTION_TYPE_OFFSET] = f.type;
  a[DBX__A06703_VORHER_ANSAGEN_OFFSET] = f.vorher;
  std::memcpy(a + DBX__A06703_AA_ACTION_NAME_OFFSET, f.name, 16);
  std::memcpy(a + DBX__A06703_ANSAGE_FNAME_OFFSET, f.ansage_fname, 48);
  a[DBX__A06703_PIN_AKTIV_OFFSET] = f.pin_aktiv;
  std::memcpy(a + DBX__A06703_PIN_CODE_OFFSET, f.pin, sizeof f.pin);
  std::memcpy(a + DBX__A06703_ZIEL_FNAME_OFFSET, f.ziel_fname, 48);
  std::memcpy(a + DBX__A06703_ZIEL_RNR_OFFSET, f.ziel_rnr, 24);
  std::memcpy(a + DBX__A06703_GEBUEHRENKONTO_OFFSET, f.account, sizeof f.account);
  if (dbv067__03_crt_aa_action(a, kfgr::client()) != DBV_OK) return aa_menus_give_back(id, 11);
  if (action_read(id, a)) return aa_menus_give_back(id, 11);
  out = action_info(a);
  return 0;
}

uint32_t action_set(const vs_aattactinfo2_t& info, vs_aattactinfo2_t& out) {
  uint32_t id = id_of(info.id);
  uint8_t a[kAction];
  if (action_read(id, a)) return 11;
  const ActionFields s(action_info(a)), f(info);
  const bool renamed = std::memcmp(info.name.tlnname, s.name, 16) != 0;
  if (renamed)
    if (uint32_t st = name_check(3, info.name, get_u32(a, DBX__A06703_AA_MENU_ID_OFFSET))) return st;
  if (id_of(info.bgid) != get_u32(a, DBX__A06703_AA_MENU_ID_OFFSET)) return kfgr::codes::kBadInput;
  if (uint32_t st = action_check(info)) return st;
  dbv_client_t* c = kfgr::client();
  auto write = [&](bool changed, auto view, const void* value) { return !changed || view(&id, value, c) == DBV_OK; };
  const uint32_t next_menu = id_of(info.next_menu_id), next_action = id_of(info.next_action_id);
  // The stored type byte itself: a stored type outside 1-11 reads as 0 but is still rewritten.
  const bool ok =
      write(renamed, dbv067__03_set_aa_action_name, f.name) &&
      write(f.active != s.active, dbv067__03_set_active, &f.active) &&
      write(f.type != a[DBX__A06703_AA_ACTION_TYPE_OFFSET], dbv067__03_set_aa_action_type, &f.type) &&
      write(std::strncmp(f.ziel_rnr, s.ziel_rnr, 24) != 0, dbv067__03_set_ziel_rnr, f.ziel_rnr) &&
      write(next_menu != get_u32(a, DBX__A06703_NEXT_MENU_ID_OFFSET), dbv067__03_set_next_menu_id, &next_menu) &&
      write(next_action != get_u32(a, DBX__A06703_NEXT_ACTION_ID_OFFSET), dbv067__03_set_next_action_id,
            &next_action) &&
      write(std::strncmp(f.ziel_fname, s.ziel_fname, 48) != 0, dbv067__03_set_ziel_fname, f.ziel_fname) &&
      write(f.dial_timeout != s.dial_timeout, dbv067__03_set_durchwahl_timeout, &f.dial_timeout) &&
      write(std::strncmp(f.account, s.account, sizeof f.account) != 0, dbv067__03_set_gebuehrenkonto, f.account) &&
      write(f.vorher != s.vorher, dbv067__03_set_vorher_ansagen, &f.vorher) &&
      write(std::strncmp(f.ansage_fname, s.ansage_fname, 48) != 0, dbv067__03_set_ansage_fname, f.ansage_fname) &&
      write(f.pin_aktiv != s.pin_aktiv, dbv067__03_set_pin_aktiv, &f.pin_aktiv) &&
      write(std::strncmp(f.pin, s.pin, sizeof f.pin) != 0, dbv067__03_set_pin_code, f.pin) &&
      write(f.pin_timeout != s.pin_timeout, dbv067__03_set_pin_timeout, &f.pin_timeout);
  if (!ok) return kfgr::codes::kBadInput;
  if (action_read(id, a)) return 11;
  out = action_info(a);
  return 0;
}

// Runs `body` in one transaction: its code, or the commit's.
template <class T, class Body>
kfgr_result_t<T> aa_menus_in_transaction(Body body) {
  kfgr_result_t<T> r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return aa_menus_fail_code(r, kfgr_dbv_error_map(tx.begin_result())), r;
  if (uint32_t st = body(r.value)) return r.value = {}, aa_menus_fail_code(r, st), r;
  if (uint32_t cv = tx.commit()) return r.value = {}, aa_menus_fail_code(r, kfgr_dbv_error_map(cv)), r;
  return r;
}

template <class T, class Convert>
kfgr_result_t<kfgr_aattpage_t<T>> page_next(const vs_cookie_t& cookie, uint32_t n, Search search, T* page,
                                            Convert convert) {
  kfgr_result_t<kfgr_aattpage_t<T>> r;
  auto* list = static_cast<RecordList*>(cookie_find(cookie, search));
  if (!list) return aa_menus_fail_code(r, kBadCookie), r;
  uint32_t count = 0;
  for (const uint32_t want = std::min(n, kPage); count < want && list->pos < list->records.size();)
    page[count++] = convert(list->records[list->pos++].data());
  r.value = {cookie, count, page};
  return r;
}

kfgr_result_t<vs_cookie_t> search_begin(Search search, EqualKeysView ids, ReadView read, size_t size, size_t name_at,
                                        uint32_t module) {
  kfgr_result_t<vs_cookie_t> r;
  auto list = std::make_unique<RecordList>();
  if (uint32_t st = record_list_fill(*list, ids, read, size, name_at, 17, module)) return aa_menus_fail_code(r, st), r;
  r.value = cookie_open(list.release(), search);
  return r;
}

kfgr_result_t<vs_bool_t> aa_menus_search_end(const vs_cookie_t& cookie, Search search) {
  kfgr_result_t<vs_bool_t> r;
  if (!cookie_close(cookie, search)) return aa_menus_fail_code(r, kBadCookie), r;
  r.value = vs_bool_true;
  return r;
}

// Deletes the record and has the service clear the references to it (two sub-commands).
kfgr_result_t<vs_bool_t> remove(uint32_t id, uint32_t (*read)(uint32_t, uint8_t*), size_t size, size_t module_at,
                                uint32_t (*del)(const void*, dbv_client_t*), uint32_t first_sub) {
  return aa_menus_in_transaction<vs_bool_t>([&](vs_bool_t& done) -> uint32_t {
    std::vector<uint8_t> image(size);
    if (read(id, image.data()) || del(&id, kfgr::client()) != DBV_OK) return 11;
    const uint32_t module = get_u32(image.data(), module_at);
    for (uint32_t sub : {first_sub, first_sub + 1})
      if (uint32_t st = service({sub, module, id})) return st;
    done = vs_bool_true;
    return 0;
  });
}

uint32_t menu_read_any(uint32_t id, uint8_t* m) { return menu_read(id, m); }
uint32_t action_read_any(uint32_t id, uint8_t* a) { return action_read(id, a); }

}  // namespace

// ---- menus ---------------------------------------------------------------------------------------

kfgr_result_t<vs_aattmenuinfo_t> kfgr__vs_aattmenuinfo_default() {
  kfgr_result_t<vs_aattmenuinfo_t> r;
  std::memcpy(r.value.name.tlnname, kDefaultMenuName, sizeof kDefaultMenuName - 1);
  r.value.active = vs_bool_true;
  r.value.timeout2action = kDefaultDtmfTimeout;
  return r;
}

kfgr_result_t<vs_aattmenuinfo_t> kfgr__vs_aattmenu_create(vs_aattmenuinfo_t info) {
  return aa_menus_in_transaction<vs_aattmenuinfo_t>([&](vs_aattmenuinfo_t& out) { return menu_create(info, out); });
}

kfgr_result_t<vs_aattmenuinfo_t> kfgr__vs_aattmenuinfo_get(vs_aattid_t id) {
  kfgr_result_t<vs_aattmenuinfo_t> r;
  uint8_t m[kMenu];
  if (menu_read(id_of(id), m)) return aa_menus_fail_code(r, 11), r;
  r.value = menu_info(m);
  return r;
}

kfgr_result_t<vs_aattmenuinfo_t> kfgr__vs_aattmenuinfo_set(vs_aattmenuinfo_t info) {
  return aa_menus_in_transaction<vs_aattmenuinfo_t>([&](vs_aattmenuinfo_t& out) { return menu_set(info, out); });
}

kfgr_result_t<vs_bool_t> kfgr__vs_aattmenu_delete(vs_aattid_t id) {
  return remove(id_of(id), menu_read_any, kMenu, DBX__A06702_AA_SYSTEM_ID_OFFSET, dbv067__02_del_aa_menu, 4);
}

kfgr_result_t<vs_cookie_t> kfgr__vs_aattmenusearch_begin(vs_id_t bgid) {
  return search_begin(Search::Menus, dbv067__02_fgt_aa_menu, dbv067__02_get_aa_menu, kMenu,
                      DBX__A06702_AA_MENU_NAME_OFFSET, id_of(bgid));
}

kfgr_result_t<kfgr_aattpage_t<vs_aattmenuinfo_t>> kfgr__vs_aattmenusearch_next(vs_cookie_t cookie, uint32_t n) {
  static vs_aattmenuinfo_t page[kPage];
  return page_next(cookie, n, Search::Menus, page, menu_info);
}

kfgr_result_t<vs_bool_t> kfgr__vs_aattmenusearch_end(vs_cookie_t cookie) { return aa_menus_search_end(cookie, Search::Menus); }

// ---- actions -------------------------------------------------------------------------------------

kfgr_result_t<vs_aattactinfo2_t> kfgr__vs_aattactinfo2_default() {
  kfgr_result_t<vs_aattactinfo2_t> r;
  std::memcpy(r.value.name.tlnname, kDefaultActionName, sizeof kDefaultActionName - 1);
  r.value.active = vs_bool_true;
  r.value.aa_action_type = kTransfer;
  r.value.durchwahl_timeout = kDefaultDialTimeout;
  r.value.pin_timeout = kDefaultPinTimeout;
  return r;
}

kfgr_result_t<vs_aattactinfo2_t> kfgr__vs_aattact_create2(vs_aattactinfo2_t info) {
  return aa_menus_in_transaction<vs_aattactinfo2_t>([&](vs_aattactinfo2_t& out) { return action_create(info, out); });
}

kfgr_result_t<vs_aattactinfo2_t> kfgr__vs_aattactinfo2_get(vs_aattid_t id) {
  kfgr_result_t<vs_aattactinfo2_t> r;
  uint8_t a[kAction];
  if (action_read(id_of(id), a)) return aa_menus_fail_code(r, 11), r;
  r.value = action_info(a);
  return r;
}

kfgr_result_t<vs_aattactinfo2_t> kfgr__vs_aattactinfo2_set(vs_aattactinfo2_t info) {
  return aa_menus_in_transaction<vs_aattactinfo2_t>([&](vs_aattactinfo2_t& out) { return action_set(info, out); });
}

kfgr_result_t<vs_bool_t> kfgr__vs_aattact_delete(vs_aattid_t id) {
  return remove(id_of(id), action_read_any, kAction, DBX__A06703_AA_MENU_ID_OFFSET, dbv067__03_del_aa_action, 6);
}

kfgr_result_t<vs_cookie_t> kfgr__vs_aattactsearch_begin(vs_id_t bgid) {
  return search_begin(Search::Actions, dbv067__03_fgt_aa_action, dbv067__03_get_aa_action, kAction,
                      DBX__A06703_AA_ACTION_NAME_OFFSET, id_of(bgid));
}

kfgr_result_t<kfgr_aattpage_t<vs_aattactinfo2_t>> kfgr__vs_aattactsearch_next2(vs_cookie_t cookie, uint32_t n) {
  static vs_aattactinfo2_t page[kPage];
  return page_next(cookie, n, Search::Actions, page, action_info);
}

kfgr_result_t<vs_bool_t> kfgr__vs_aattactsearch_end(vs_cookie_t cookie) { return aa_menus_search_end(cookie, Search::Actions); }
