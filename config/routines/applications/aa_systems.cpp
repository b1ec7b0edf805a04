// Auto-attendant systems and the overview of the modules that can carry one. A system is its
// record, an application hunt group (its number and name) on the module's application port 127,
// and the hunt group's application barring, which is set exactly when the system is inactive.
#include <algorithm>
#include <memory>

#include "aa.h"
#include "apps.h"
#include "kfgr/transaction.h"
#include "voice.h"

using namespace kfgr::aa;
using kfgr::apps::get_u32;
using kfgr::apps::id_from;
using kfgr::apps::id_of;
using kfgr::apps::put_u32;

namespace {

constexpr size_t kSys = DBX__R06701_AA_SYSTEM_SIZE;
constexpr size_t kOwner = 4 + kfgr::apps::kSas;  // {found, hunt group}
constexpr size_t kAaSystemsModule = DBX__R01201_BAUGRUPPE_SIZE;
// The limit is inclusive and holds for create and set alike: a delay of 120 is stored, 121 is
// refused with kBadDelay.
constexpr uint32_t kMaxDelay = 120;
constexpr char kDefaultName[] = "Auto Attendant";
constexpr uint32_t kDefaultDelay = 2;

// Marks the result as failed and hands the same code back. The callers use it inside a comma
// expression, so that one return statement both sets the error and returns the result.
uint32_t aa_systems_fail_code(kfgr_status_t& r, uint32_t code) { return kfgr_status_set_error(r, code), code; }

// The system record and its hunt group: 0, or 11 when either is missing.
uint32_t read_system(uint32_t id, uint8_t sys[kSys], uint8_t owner[kOwner]) {
  dbv_client_t* c = kfgr::client();
  if (dbv067__01_get_aa_system(&id, sys, c) != DBV_OK) return 11;
  // The answer begins with a found word and the hunt group record follows at offset 4. A call that
  // succeeds with a found word of 0 or a hunt group id of 0 still means that the system has no
  // hunt group.
  if (dbv067__01_get_aa_sys_ass_sas(&id, owner, c) != DBV_OK || get_u32(owner, 0) == 0 ||
      get_u32(owner, 4 + DBX__A06001_ID_OFFSET) == 0)
    return 11;
  return 0;
}

// Joins the two buffers filled by read_system into the interface form. The texts are copied at
// their full field width (name 16, number 4, file name 48) and need not end with a zero, so
// readers have to limit the length themselves.
vs_aattsysinfo2_t aa_systems_to_info(const uint8_t* sys, const uint8_t* owner) {
  vs_aattsysinfo2_t i{};
  i.id = id_from(get_u32(sys, DBX__A06701_ID_OFFSET));
  i.bgid = id_from(get_u32(sys, DBX__A06701_AATT_ID_OFFSET));
  std::memcpy(i.name.tlnname, sys + DBX__A06701_AA_SYSTEM_NAME_OFFSET, 16);
  // Only a stored 1 counts as active; any other value reads as inactive. The exclusive flag below
  // follows the same rule.
  i.active = sys[DBX__A06701_ACTIVE_OFFSET] == 1 ? vs_bool_true : vs_bool_false;
  // The number is kept in the hunt group and not in the system record, hence the owner buffer; the
  // 4 skips the found word.
  std::memcpy(i.rnr.tlnrnr, owner + 4 + DBX__A06001_SAS_RNR_OFFSET, 4);
  i.verz_bis_melden = platform::get_u16(sys, DBX__A06701_VERZ_BIS_MELDEN_OFFSET);
  std::memcpy(i.ansage_fname.filename, sys + DBX__A06701_ANSAGE_FNAME_OFFSET, 48);
  std::memcpy(i.menu_id, sys + DBX__A06701_MENU_ID_OFFSET, 4);
  std::memcpy(i.routing_list_id, sys + DBX__A06701_ROUTING_LIST_ID_OFFSET, 4);
  std::memcpy(i.access_list_id, sys + DBX__A06701_ACCESS_LIST_ID_OFFSET, 4);
  i.access_exclusive = sys[DBX__A06701_ACCESS_EXCLUSIVE_OFFSET] == 1 ? vs_bool_true : vs_bool_false;
  return i;
}

// Writes out only when both records were read. On a failure the caller's structure keeps what it
// held, which is why the public routines clear their value themselves.
uint32_t info_read(uint32_t id, vs_aattsysinfo2_t& out) {
  uint8_t sys[kSys], owner[kOwner];
  if (uint32_t st = read_system(id, sys, owner)) return st;
  out = aa_systems_to_info(sys, owner);
  return 0;
}

// The number (4 characters) as a terminated text.
kfgr::apps::Number number_of(const vs_tlnrnr_t& rnr) { return kfgr::apps::Number(rnr.tlnrnr, 4); }

// The number checks of create and set: 0, 381 or 382.
uint32_t aa_systems_number_check(const kfgr::apps::Number& n) {
  // The digits are checked first, so the numbering plan is asked only about a well-formed number.
  // Its answer 1 lets the number through; every other answer is reported as kNumberExists.
  if (!kfgr_digits_valid(1, n.text)) return kBadNumber;
  kfgr_rnp_check_t out;
  return kfgr_rnp_check(out, n.text, 1, 3) == 1 ? 0 : kNumberExists;
}

// A name counts as missing when its first character is zero, whatever follows it. Otherwise the
// status of service() for this name and module is handed on unchanged, and 0 means accepted.
uint32_t aa_systems_name_check(const vs_tlnname_t& name, uint32_t module) {
  if (!name.tlnname[0]) return kNameMissing;
  return service({1, module, 0, name.tlnname, 16});
}

// Value 1 sets the barring and 0 lifts it. The number may fill all 4 characters without an end, so
// it is copied into a zeroed key of 5 bytes that always leaves a terminator.
uint32_t barring_set(const char* number, uint8_t value) {
  char key[5] = {};
  std::memcpy(key, number, width(number, 4));
  return dbv060__05_set_appl_sperr(key, &value, kfgr::client()) == DBV_OK ? 0 : 11;
}

// The application hunt group of a new system. The first voice application of the module makes
// the application terminals of port 127; a further one makes its hunt group with those terminals
// as members. 0 with *sas_id, or 11.
uint32_t hunt_group_create(const kfgr::apps::Number& number, const vs_tlnname_t& name, uint8_t frame, uint8_t slot,
                           uint32_t* sas_id) {
  dbv_client_t* c = kfgr::client();
  // One byte longer than the name field, so that a name using all 16 characters is still
  // terminated.
  char text[17] = {};
  std::memcpy(text, name.tlnname, 16);
  uint8_t first[4] = {frame, slot, kfgr::voice::kAppPort, kfgr::voice::kAppTerminal}, eg[kfgr::apps::kEg];
  // Whether the first application terminal can be read decides the way taken. If it cannot,
  // kfgr_voice_sas_create builds the hunt group and this function is done; otherwise the terminals
  // exist and only need to be entered in a new group.
  if (dbv040__01_get_endgeraet(first, eg, c) != DBV_OK) {
    kfgr_result_t<uint32_t> made = kfgr_voice_sas_create(number.text, text, frame, slot);
    if (!made.ok) return 11;
    *sas_id = made.value;
    return 0;
  }
  kfgr::apps::SasNew s;
  s.number = number;
  s.type = kfgr::voice::kVoiceSasType;
  std::memcpy(s.name, text, 16);
  if (kfgr::apps::sas_create(s, sas_id)) return 11;
  // Positions start at 1 and advance only for a terminal that exists, so the members are numbered
  // without gaps. If the second channel is missing, the first terminal gets position 1 and the
  // third gets position 2.
  uint8_t position = 1;
  for (uint8_t channel = kfgr::voice::kAppTerminal; channel <= 9; ++channel) {
    const uint8_t key[4] = {frame, slot, kfgr::voice::kAppPort, channel};
    if (dbv040__01_get_endgeraet(key, eg, c) != DBV_OK) continue;
    if (kfgr::apps::sas_member_add(*sas_id, key, position++, 0, 0, 0)) return 11;
  }
  return 0;
}

// A create whose step failed: the code, with the id given back (the transaction, when there is
// one, undoes the take as well).
uint32_t aa_systems_give_back(uint32_t id, uint32_t code) {
  kfgr_freie_nummer_put(KFGR_IDKIND_LONG, id);
  return code;
}

// Runs inside the transaction of kfgr__vs_aattsys_create2. All input is checked before the first
// record is written, then port, hunt group, system record and barring follow in that order. Once
// the id is taken, each failing exit has to go through aa_systems_give_back; a new check added
// here must do the same.
uint32_t create(const vs_aattsysinfo2_t& info, vs_aattsysinfo2_t& out) {
  const uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  // An id of 0 means that none was left. Nothing was taken, so there is nothing to give back.
  if (!id) return kfgr::codes::kMaximum;
  const uint32_t module = id_of(info.bgid);
  if (uint32_t st = aa_systems_name_check(info.name, module)) return aa_systems_give_back(id, st);
  const kfgr::apps::Number number = number_of(info.rnr);
  if (number.empty()) return aa_systems_give_back(id, kNoNumber);
  if (uint32_t st = aa_systems_number_check(number)) return aa_systems_give_back(id, st);
  // This check also makes the later narrowing to 16 bits lossless.
  if (info.verz_bis_melden > kMaxDelay) return aa_systems_give_back(id, kBadDelay);
  uint8_t bg[kAaSystemsModule];
  if (module_get(module, bg) != DBV_OK) return aa_systems_give_back(id, 11);
  // Port and terminals are keyed by frame and slot, not by the module id, so the address has to
  // come from the module record.
  const uint8_t frame = bg[DBX__A01201_RAHMENNR_OFFSET], slot = bg[DBX__A01201_EINBAUPLATZ_OFFSET];
  dbv_client_t* c = kfgr::client();

  uint8_t port[DBX__R01301_ANSCHLUSS_SIZE] = {};
  port[DBX__A01301_RAHMENNR_OFFSET] = frame;
  port[DBX__A01301_EINBAUPLATZ_OFFSET] = slot;
  port[DBX__A01301_ANSCHLUSSNR_OFFSET] = kfgr::voice::kAppPort;
  port[DBX__A01301_VERB_ANR_OFFSET] = kfgr::voice::kAppPort;
  port[DBX__A01301_TYP_OFFSET] = 14;
  port[DBX__A01301_ART_OFFSET] = 2;
  const uint32_t v = dbv013__01_crt_anschluss(port, c);
  // A duplicate key is the normal case for a further application on the module: the port is
  // already there and is used as it stands. Treating it as an error would allow one system per
  // module only.
  if (v != DBV_OK && v != DBV_DUPLICATE_KEY) return aa_systems_give_back(id, 11);

  uint32_t sas_id = 0;
  // The hunt group has to come before the system record, because the call that creates the record
  // takes the hunt group's id.
  if (hunt_group_create(number, info.name, frame, slot, &sas_id)) return aa_systems_give_back(id, 11);
  uint8_t sys[kSys] = {};
  put_u32(sys, DBX__A06701_ID_OFFSET, id);
  put_u32(sys, DBX__A06701_AATT_ID_OFFSET, module);
  std::memcpy(sys + DBX__A06701_MENU_ID_OFFSET, info.menu_id, 4);
  std::memcpy(sys + DBX__A06701_ROUTING_LIST_ID_OFFSET, info.routing_list_id, 4);
  std::memcpy(sys + DBX__A06701_ACCESS_LIST_ID_OFFSET, info.access_list_id, 4);
  platform::put_u16(sys, DBX__A06701_VERZ_BIS_MELDEN_OFFSET, static_cast<uint16_t>(info.verz_bis_melden));
  // Stored strictly as 0 or 1, whatever other value the caller passed, because aa_systems_to_info
  // compares with 1.
  sys[DBX__A06701_ACTIVE_OFFSET] = info.active == vs_bool_true ? 1 : 0;
  sys[DBX__A06701_ACCESS_EXCLUSIVE_OFFSET] = info.access_exclusive == vs_bool_true ? 1 : 0;
  std::memcpy(sys + DBX__A06701_AA_SYSTEM_NAME_OFFSET, info.name.tlnname, 16);
  std::memcpy(sys + DBX__A06701_ANSAGE_FNAME_OFFSET, info.ansage_fname.filename, 48);
  if (dbv067__01_crt_aa_system_am_sas(sys, &sas_id, c) != DBV_OK) return aa_systems_give_back(id, 11);
  // Keeps the rule that an inactive system is barred. An active one needs no write here, since
  // barring is the exception.
  if (info.active != vs_bool_true && barring_set(number.text, 1)) return aa_systems_give_back(id, 11);
  // Reading back fills out with what was really stored, including the number from the hunt group.
  // If that fails the create fails too, and the caller does not commit.
  return info_read(id, out) ? aa_systems_give_back(id, 11) : 0;
}

// Compares the request with the stored system and writes only what differs. Checks come first,
// then name, active state, number and the remaining fields. The order matters, because the hunt
// group is addressed by its current number and name, and these change on the way.
uint32_t set(const vs_aattsysinfo2_t& info, vs_aattsysinfo2_t& out) {
  const uint32_t id = id_of(info.id);
  vs_aattsysinfo2_t stored;
  if (info_read(id, stored)) return 11;
  const bool renamed = std::memcmp(info.name.tlnname, stored.name.tlnname, 16) != 0;
  if (renamed)
    if (uint32_t st = aa_systems_name_check(info.name, id_of(stored.bgid))) return st;
  // A system cannot move to another module. Its hunt group and terminals belong to the module's
  // address, so a different module id is refused instead of being ignored.
  if (id_of(info.bgid) != id_of(stored.bgid)) return kfgr::codes::kBadInput;
  const kfgr::apps::Number old_number = number_of(stored.rnr), new_number = number_of(info.rnr);
  // Compares terminated texts, so bytes behind a shorter number do not count as a change. An
  // unchanged number skips the check, as it is already in use by this very system.
  const bool renumbered = std::strcmp(old_number.text, new_number.text) != 0;
  if (renumbered)
    if (uint32_t st = aa_systems_number_check(new_number)) return st;
  if (info.verz_bis_melden > kMaxDelay) return kBadDelay;

  dbv_client_t* c = kfgr::client();
  uint32_t key = id;
  // The rename reaches the hunt group first, under the stored number and name, and then the system
  // record, so that both carry the same name.
  if (renamed) {
    kfgr_result_t<vs_bool_t> u = kfgr_voice_sas_update(stored.rnr.tlnrnr, "", stored.name.tlnname, info.name.tlnname);
    if (!u.ok) return u.errorinfo.code;
    char name[17] = {};
    std::memcpy(name, info.name.tlnname, 16);
    if (dbv067__01_set_aa_system_name(&key, name, c) != DBV_OK) return 12;
  }
  const bool active = info.active == vs_bool_true;
  // Both sides are reduced to active or not before the comparison, so an odd value in the request
  // counts as inactive and causes no write when the system already is inactive.
  if (active != (stored.active == vs_bool_true)) {
    uint8_t a = active ? 1 : 0;
    // The active flag and the barring change together and in opposite directions. The old number
    // is the right key here, because the renumbering comes only afterwards.
    if (dbv067__01_set_active(&key, &a, c) != DBV_OK || barring_set(old_number.text, active ? 0 : 1)) return 12;
  }
  if (renumbered) {
    // The new name is passed as the old name as well: by this point the hunt group has already
    // been renamed, and only its number is still the stored one.
    kfgr_result_t<vs_bool_t> u =
        kfgr_voice_sas_update(stored.rnr.tlnrnr, new_number.text, info.name.tlnname, info.name.tlnname);
    if (!u.ok) return u.errorinfo.code;
  }
  // True when there was nothing to write or the write succeeded. In the && chain below the first
  // failing write therefore stops all later ones, and the caller's transaction is not committed.
  auto write = [&](bool changed, auto view, const void* value) { return !changed || view(&key, value, c) == DBV_OK; };
  const uint16_t delay = static_cast<uint16_t>(info.verz_bis_melden);
  char file[49] = {};
  std::memcpy(file, info.ansage_fname.filename, 48);
  const uint8_t exclusive = info.access_exclusive == vs_bool_true ? 1 : 0;
  const bool ok =
      write(info.verz_bis_melden != stored.verz_bis_melden, dbv067__01_set_verz_bis_melden, &delay) &&
      write(std::memcmp(info.menu_id, stored.menu_id, 4) != 0, dbv067__01_set_menu_id, info.menu_id) &&
      write(std::strncmp(file, stored.ansage_fname.filename, 48) != 0, dbv067__01_set_ansage_fname, file) &&
      write(std::memcmp(info.routing_list_id, stored.routing_list_id, 4) != 0, dbv067__01_set_routing_list_id,
            info.routing_list_id) &&
      write(std::memcmp(info.access_list_id, stored.access_list_id, 4) != 0, dbv067__01_set_access_list_id,
            info.access_list_id) &&
      write(info.access_exclusive != stored.access_exclusive, dbv067__01_set_access_exclusive, &exclusive);
  if (!ok) return 12;
  return info_read(id, out);
}

// ---- search ------------------------------------------------------------------------------------

struct Overview : Holder {
  // True until a module has been passed; then frame and slot hold the last one passed, which is
  // where the next download continues.
  bool first = true;
  uint8_t frame = 0, slot = 0;
};

}  // namespace

// Proposes values for a new system without storing anything or reserving the number. Another
// create can take the number before the caller uses it, so create checks it again.
kfgr_result_t<vs_aattsysinfo2_t> kfgr__vs_aattsysinfo2_default() {
  kfgr_result_t<vs_aattsysinfo2_t> r;
  r.value.active = vs_bool_true;
  // Leaves out the terminator: 14 characters go into the 16-character field. A longer default text
  // must not exceed 16.
  std::memcpy(r.value.name.tlnname, kDefaultName, sizeof kDefaultName - 1);
  r.value.verz_bis_melden = kDefaultDelay;
  char start[5] = {};
  // The image supplies the number at which the search for a free one starts. Without an image the
  // search still runs, with the empty start text.
  if (kfgr_default_image_t* image = kfgr_g1__get_fsptr(2))
    std::memcpy(start, image->bytes + kfgr_image::kStartNumber, 4);
  kfgr_result_t<kfgr_rnr_text_t> free_number = kfgr_rnr_find_free_all(start);
  if (!free_number.ok) {
    // Takes back the name, delay and active flag set above, so that a failed call returns no
    // half-filled proposal.
    r.value = {};
    return kfgr_status_set_error(r, 11), r;
  }
  std::memcpy(r.value.rnr.tlnrnr, free_number.value.text, width(free_number.value.text, 4));
  return r;
}

// The transaction is opened here and create does the work; every return before the commit leaves
// the changes uncommitted.
kfgr_result_t<vs_aattsysinfo2_t> kfgr__vs_aattsys_create2(vs_aattsysinfo2_t info) {
  kfgr_result_t<vs_aattsysinfo2_t> r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return aa_systems_fail_code(r, kfgr_dbv_error_map(tx.begin_result())), r;
  if (uint32_t st = create(info, r.value)) return r.value = {}, aa_systems_fail_code(r, st), r;
  // By now create has filled the value from its own read-back. It must be cleared, or a failed
  // commit would show a system that was not kept.
  if (uint32_t cv = tx.commit()) return r.value = {}, aa_systems_fail_code(r, kfgr_dbv_error_map(cv)), r;
  return r;
}

kfgr_result_t<vs_aattsysinfo2_t> kfgr__vs_aattsysinfo2_get(vs_aattid_t id) {
  kfgr_result_t<vs_aattsysinfo2_t> r;
  if (uint32_t st = info_read(id_of(id), r.value)) r.value = {}, aa_systems_fail_code(r, st);
  return r;
}

kfgr_result_t<vs_aattsysinfo2_t> kfgr__vs_aattsysinfo2_set(vs_aattsysinfo2_t info) {
  kfgr_result_t<vs_aattsysinfo2_t> r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return aa_systems_fail_code(r, kfgr_dbv_error_map(tx.begin_result())), r;
  if (uint32_t st = set(info, r.value)) return r.value = {}, aa_systems_fail_code(r, st), r;
  if (uint32_t cv = tx.commit()) return r.value = {}, aa_systems_fail_code(r, kfgr_dbv_error_map(cv)), r;
  return r;
}

// Everything needed later is read before the transaction starts, above all the hunt group's id,
// which can no longer be found through the system once the link is cut. Then the link goes, then
// the hunt group, then the system record.
kfgr_result_t<vs_bool_t> kfgr__vs_aattsys_delete(vs_aattid_t aid) {
  kfgr_result_t<vs_bool_t> r;
  uint32_t id = id_of(aid);
  uint8_t sys[kSys], owner[kOwner], bg[kAaSystemsModule];
  if (read_system(id, sys, owner) || module_get(get_u32(sys, DBX__A06701_AATT_ID_OFFSET), bg) != DBV_OK)
    return aa_systems_fail_code(r, 11), r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return aa_systems_fail_code(r, kfgr_dbv_error_map(tx.begin_result())), r;
  dbv_client_t* c = kfgr::client();
  if (dbv067__01_disc_aa_sys_sas(&id, c) != DBV_OK) return aa_systems_fail_code(r, 11), r;
  // Packs the module address with the frame in the low byte and the slot in the high byte: frame 2
  // and slot 5 give 5 * 256 + 2 = 1282.
  const uint16_t address =
      static_cast<uint16_t>(bg[DBX__A01201_RAHMENNR_OFFSET] | bg[DBX__A01201_EINBAUPLATZ_OFFSET] << 8);
  kfgr_result_t<vs_bool_t> removed = kfgr_voice_sas_delete(address, get_u32(owner, 4 + DBX__A06001_ID_OFFSET));
  if (!removed.ok) return aa_systems_fail_code(r, removed.errorinfo.code), r;
  if (dbv067__01_del_aa_system(&id, c) != DBV_OK) return aa_systems_fail_code(r, 11), r;
  if (uint32_t cv = tx.commit()) return aa_systems_fail_code(r, kfgr_dbv_error_map(cv)), r;
  r.value = vs_bool_true;
  return r;
}

// Copies the module's system records into a list that next2 pages through, so records created
// later do not appear. The list belongs to the unique_ptr until it is complete; release() then
// hands it over to the cookie.
kfgr_result_t<vs_cookie_t> kfgr__vs_aattsyssearch_begin(vs_id_t bgid) {
  kfgr_result_t<vs_cookie_t> r;
  auto list = std::make_unique<RecordList>();
  if (uint32_t st = record_list_fill(*list, dbv067__01_fgt_aa_system, dbv067__01_get_aa_system, kSys,
                                     DBX__A06701_AA_SYSTEM_NAME_OFFSET, 17, id_of(bgid)))
    return aa_systems_fail_code(r, st), r;
  r.value = cookie_open(list.release(), Search::Systems);
  return r;
}

kfgr_result_t<kfgr_aattpage_t<vs_aattsysinfo2_t>> kfgr__vs_aattsyssearch_next2(vs_cookie_t cookie, uint32_t n) {
  // The returned page points into this static array, which all searches share. A caller must use
  // or copy the entries before the next call.
  static vs_aattsysinfo2_t page[kPage];
  kfgr_result_t<kfgr_aattpage_t<vs_aattsysinfo2_t>> r;
  auto* list = static_cast<RecordList*>(cookie_find(cookie, Search::Systems));
  if (!list) return aa_systems_fail_code(r, kBadCookie), r;
  uint32_t count = 0;
  const uint32_t want = std::min(n, kPage);
  while (count < want && list->pos < list->records.size()) {
    // The position moves on before the hunt group is read, so a record that gets skipped is not
    // tried again by the next call.
    const std::vector<uint8_t>& sys = list->records[list->pos++];
    uint32_t id = get_u32(sys.data(), DBX__A06701_ID_OFFSET);
    uint8_t owner[kOwner];
    // A system whose hunt group is gone is left out instead of failing the whole page. The loop
    // goes on, so a page comes back short only when the list is used up.
    if (dbv067__01_get_aa_sys_ass_sas(&id, owner, kfgr::client()) != DBV_OK || get_u32(owner, 0) == 0) continue;
    page[count++] = aa_systems_to_info(sys.data(), owner);
  }
  r.value = {cookie, count, page};
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_aattsyssearch_end(vs_cookie_t cookie) {
  kfgr_result_t<vs_bool_t> r;
  if (!cookie_close(cookie, Search::Systems)) return aa_systems_fail_code(r, kBadCookie), r;
  r.value = vs_bool_true;
  return r;
}

// Reads nothing yet; the state starts out as "from the beginning" and the first next call does the
// first download.
kfgr_result_t<vs_cookie_t> kfgr__vs_aattsearch_begin() {
  kfgr_result_t<vs_cookie_t> r;
  r.value = cookie_open(new Overview, Search::Overview);
  return r;
}

kfgr_result_t<vs_aattsearchinfolistinfo_t> kfgr__vs_aattsearch_next(vs_cookie_t cookie, uint32_t n) {
  static vs_aattinfo_t page[kPage];
  kfgr_result_t<vs_aattsearchinfolistinfo_t> r;
  auto* state = static_cast<Overview*>(cookie_find(cookie, Search::Overview));
  if (!state) return aa_systems_fail_code(r, kBadCookie), r;
  r.value.cookie = cookie;
  r.value.aattinfolist.vs_aattinfolist_t_val = page;
  // Module addresses of the control sections, from the start or after the last module returned.
  constexpr int32_t kBatch = 30;
  // A header of 12 bytes and 4 bytes per address, 12 + 30 * 4 = 132 in all. The header takes the
  // buffer size at offset 0 and returns the number of entries at offset 4.
  uint8_t list[12 + kBatch * 4] = {};
  platform::put_u16(list, 0, sizeof list);
  uint8_t after[2] = {state->frame, state->slot};
  // No further address ends the enumeration; a download that fails is a failure, not an end.
  const uint32_t v = dbv020__01_dld_stab_ext_ports(after, list, kBatch, state->first ? 0 : 1, kfgr::client());
  if (v == DBV_NOT_FOUND) return r;
  if (v != DBV_OK) return aa_systems_fail_code(r, 11), r;
  // Held to the batch size, so that the loop cannot read behind the buffer whatever count the
  // header names.
  const uint32_t delivered = std::min<uint32_t>(get_u32(list, 4), kBatch);
  uint32_t count = 0;
  const uint32_t want = std::min(n, kPage);
  // Also ends when the page is full. Addresses not reached do not move the state and are delivered
  // again by the next download: with n = 5, the sixth address opens the following page if none was
  // skipped.
  for (uint32_t i = 0; i < delivered && count < want; ++i) {
    const uint8_t* re = list + 12 + 4 * i;
    // Skipped modules are passed too, so that a run of them cannot stall the enumeration.
    state->first = false;
    state->frame = re[0];
    state->slot = re[1];
    uint8_t bg[kAaSystemsModule];
    if (dbv012__01_get_baugruppe(re, bg, kfgr::client()) != DBV_OK || bg[45] == 1) continue;
    page[count++] = {id_from(get_u32(bg, DBX__A01201_ID_OFFSET)), re[0], re[1], 0, 0};
  }
  r.value.n = count;
  r.value.aattinfolist.vs_aattinfolist_t_len = count;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_aattsearch_end(vs_cookie_t cookie) {
  kfgr_result_t<vs_bool_t> r;
  if (!cookie_close(cookie, Search::Overview)) return aa_systems_fail_code(r, kBadCookie), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_aattinfo_t> kfgr__vs_aattinfo_get(vs_id_t bgid) {
  kfgr_result_t<vs_aattinfo_t> r;
  uint8_t bg[kAaSystemsModule];
  if (module_get(id_of(bgid), bg) != DBV_OK) return aa_systems_fail_code(r, 11), r;
  r.value = {id_from(0), bg[DBX__A01201_RAHMENNR_OFFSET], bg[DBX__A01201_EINBAUPLATZ_OFFSET], 0, 0};
  return r;
}
