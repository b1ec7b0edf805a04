// Voice-mail modules: the module's application port, the voice application's terminal and hunt
// group (type 9, its id is the voice mail's id), the telephone-book name of its number and the
// module's voice-mail record. Create, read, change, check, delete, defaults, search and the
// modules that can take one.
#include <algorithm>
#include <cstdio>

#include "apps.h"
#include "kfgr/terminals.h"
#include "kfgr/transaction.h"
#include "records.h"
#include "voice.h"

using namespace kfgr::apps;
using namespace kfgr::voice;

namespace kfgr::voice {

namespace {

struct PortKey {
  uint8_t b[3];
  PortKey(uint8_t frame, uint8_t slot) : b{frame, slot, kAppPort} {}
};
// The last channel of the voice application: 7, or 9 on a module of type 35.
uint8_t last_channel(uint8_t frame, uint8_t slot) {
  uint8_t re[2] = {frame, slot};
  uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
  bool wide = dbv012__01_get_baugruppe(re, module, kfgr::client()) == DBV_OK && module[DBX__A01201_TYP_OFFSET] == 35;
  return wide ? 9 : 7;
}

}  // namespace

uint32_t ivm_locate(uint32_t sas_id, Ivm& out) {
  out = Ivm();
  uint8_t sas[kSas];
  if (uint32_t st = sas_get(sas_id, sas)) return st == 1 ? 16 : 11;
  if (sas[DBX__A06001_SAS_TYP_OFFSET] != kVoiceSasType) return 16;
  out.sas_id = sas_id;
  if (sas_number(sas_id, out.number)) return 11;
  std::vector<SasMember> members;
  if (sas_members(sas_id, members)) return 11;
  for (const SasMember& m : members)
    if (m.reac[2] == kAppPort) out.frame = m.reac[0], out.slot = m.reac[1];
  if (!out.frame) return 11;
  uint8_t re[2] = {out.frame, out.slot};
  return dbv243__03_get_sbg_zusatz_ivm(re, out.record, kfgr::client()) == DBV_OK ? 0 : 11;
}

uint32_t voice_sas_create(const char* number, const char* name, uint8_t frame, uint8_t slot, uint32_t* sas_id) {
  dbv_client_t* c = kfgr::client();
  SasNew s;
  s.number = Number(number, 4);
  s.type = kVoiceSasType;
  std::memcpy(s.name, name, text_len(name, 16));
  if (uint32_t st = sas_create(s, sas_id)) return st;
  // One application terminal per voice channel, each a member of the hunt group.
  const uint8_t last = last_channel(frame, slot);
  for (uint8_t channel = kAppTerminal; channel <= last; ++channel) {
    const uint8_t key[4] = {frame, slot, kAppPort, channel};
    uint8_t eg[kEg] = {};
    uint32_t egid = kfgr_freie_nummer_take(KFGR_IDKIND_SHORT);
    if (!egid) return 11;
    put_u32(eg, DBX__A04001_ID_OFFSET, egid);
    std::memcpy(eg + DBX__A04001_RNR_OFFSET, s.number.text, text_len(s.number.text, 4));
    eg[DBX__A04001_PAR_EG_INDEX_OFFSET] = static_cast<uint8_t>(channel - kAppTerminal);  // (number, index) is unique
    eg[DBX__A04001_TYP_OFFSET] = kAppTerminalType;
    std::memcpy(eg + DBX__A04001_RAHMENNR_OFFSET, key, 4);
    uint8_t tenant = 1;
    if (dbv040__01_crt_endgeraet(eg, c) != DBV_OK || dbv072__01_conn_firma_to_endg(&tenant, key, c) != DBV_OK) return 11;
    if (uint32_t st = sas_member_add(*sas_id, key, static_cast<uint8_t>(channel - kAppTerminal + 1), 0, 0, 0)) return st;
  }
  return 0;
}

uint32_t voice_sas_delete(uint8_t frame, uint8_t slot, uint32_t sas_id) {
  dbv_client_t* c = kfgr::client();
  if (uint32_t st = sas_delete(sas_id)) {
    if (st != 20) return 11;
  }
  const uint8_t last = last_channel(frame, slot);
  for (uint8_t channel = kAppTerminal; channel <= last; ++channel) {
    uint8_t key[4] = {frame, slot, kAppPort, channel};
    uint8_t eg[kEg];
    if (dbv040__01_get_endgeraet(key, eg, c) != DBV_OK) continue;
    // A terminal another hunt group still uses stays.
    static uint8_t memberships[250 * 12];
    uint32_t count = 0;
    if (!kfgr_eg_sastln_list(key, memberships, &count)) return 11;
    if (count) continue;
    if (dbv040__01_del_endgeraet(key, c) != DBV_OK) return 11;
    kfgr_freie_nummer_put(KFGR_IDKIND_SHORT, get_u32(eg, DBX__A04001_ID_OFFSET));
  }
  PortKey port(frame, slot);
  std::vector<uint8_t> list;
  uint32_t n = 0;
  if (member_list(dbv013__01_get_anschl_ass_endg, port.b, kEg, 8, list, &n) != DBV_OK || n == 0) {
    uint32_t v = dbv013__01_del_anschluss(port.b, c);
    if (v != DBV_OK && v != DBV_NOT_FOUND) return 11;
  }
  return 0;
}

}  // namespace kfgr::voice

kfgr_result_t<uint32_t> kfgr_voice_sas_create(const char* number, const char* name, uint8_t frame, uint8_t slot) {
  kfgr_result_t<uint32_t> r;
  uint32_t id = 0;
  if (uint32_t st = voice_sas_create(number, name, frame, slot, &id)) return kfgr_status_set_error(r, st), r;
  r.value = id;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr_voice_sas_delete(uint16_t module_address, uint32_t sas_id) {
  kfgr_result_t<vs_bool_t> r;
  if (voice_sas_delete(static_cast<uint8_t>(module_address & 0xFF), static_cast<uint8_t>(module_address >> 8), sas_id))
    return kfgr_status_set_error(r, 11), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr_voice_sas_update(const char old_number[4], const char new_number[9], const char old_name[16],
                                               const char new_name[16]) {
  kfgr_result_t<vs_bool_t> r;
  auto fail = [&r](uint32_t code) { return kfgr_status_set_error(r, code), r; };
  Number from(old_number, 4), to(new_number, 9);
  const bool renumbered = !to.empty() && std::strcmp(from.text, to.text) != 0;
  if (renumbered) {
    if (!kfgr_digits_valid(1, to.text)) return fail(12);
    kfgr_rnp_check_t out;
    switch (kfgr_rnp_check(out, to.text, 1, 3)) {
      case 1: break;
      case 2: return fail(18);
      default: return fail(12);
    }
    if (std::strlen(to.text) > 4) return fail(12);
    uint8_t sas[kSas];
    if (dbv060__01_get_sas(from.text, sas, kfgr::client()) != DBV_OK) return fail(11);
    if (sas_renumber(get_u32(sas, DBX__A06001_ID_OFFSET), from, to, true)) return fail(11);
  }
  char name[17] = {};
  std::memcpy(name, new_name, text_len(new_name, 16));
  if (name[0] && std::strncmp(name, old_name, 16) != 0 && !kfgr_tbe_rnr_update(renumbered ? to.text : from.text, name))
    return fail(4);
  r.value = vs_bool_true;
  return r;
}

namespace {

constexpr uint32_t kVoiceMailMaxMessages = 1000;
const uint8_t kVoiceMailVoiceModuleTypes[] = {1, 23, 24, 35};

kfgr_result_t<vs_ivminfo2_t> g_voice_mail_create, g_voice_mail_get, g_voice_mail_set, g_voice_mail_default;

uint32_t voice_mail_info_read(uint32_t ivmid, vs_ivminfo2_t& info) {
  info = {};
  Ivm ivm;
  if (uint32_t st = ivm_locate(ivmid, ivm)) return st;
  info.ivmid = id_from(ivmid);
  char name[17];
  sas_name(ivm.number, name);
  std::memcpy(info.ivmname.ivmname, name, 16);
  std::memcpy(info.ivmrnr.tlnrnr, ivm.number.text, 4);
  info.re = {ivm.frame, ivm.slot};
  info.maxanznachr = get_u16(ivm.record, DBX__A24302_IVM_MMC_OFFSET);
  std::memcpy(info.abwurfrnr.rnr, ivm.record + DBX__A24302_IVM_FAX_OFFSET, 9);
  info.btzus = VS_BTZUS_UNPLUGGED;
  return 0;
}

bool module_valid(uint8_t frame, uint8_t slot, uint8_t module[DBX__R01201_BAUGRUPPE_SIZE]) {
  uint8_t re[2] = {frame, slot};
  if (dbv012__01_get_baugruppe(re, module, kfgr::client()) != DBV_OK) return false;
  if (module[DBX__A01201_REDUNDANZ_OFFSET] == 1) return false;
  const uint8_t type = module[DBX__A01201_TYP_OFFSET];
  return std::find(std::begin(kVoiceMailVoiceModuleTypes), std::end(kVoiceMailVoiceModuleTypes), type) != std::end(kVoiceMailVoiceModuleTypes);
}

// The sum of the boxes' message limits (at most 10 boxes are counted); 1 when they cannot be read.
uint32_t boxes_message_sum() {
  static uint8_t list[12 + 10 * kBox];
  std::memset(list, 0, 12);
  put_u16(list, 0, sizeof list);
  uint32_t v = dbv243__01_dld_sprachbox(nullptr, list, 10, 0, kfgr::client());
  if (v == DBV_NOT_FOUND) return 0;
  if (v != DBV_OK) return 1;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < get_u32(list, 4) && i < 10; ++i) sum += list[12 + i * kBox + DBX__A24301_IVM_MAX_MSG2_OFFSET];
  return sum;
}

bool voice_mail_number_ok(const char number[4]) {
  Number n(number, 4);
  kfgr_rnp_check_t out;
  return kfgr_digits_valid(1, n.text) && kfgr_rnp_check(out, n.text, 1, 3) == 1;
}

bool voice_mail_name_ok(const char name[16]) { return name[0] != 0 && name[0] != ' ' && name[15] != ' '; }

// The hand-over number: an existing terminal number, or a key's number on a terminal of type 13,
// 40 or 41. 0, 12 or 11.
uint32_t handover_test(const vs_rnr_t& abwurf) {
  Number n(abwurf.rnr, 4);
  kfgr_rnp_check_t out;
  if (kfgr_rnp_check(out, n.text, 1, 0) != 2) return 12;
  uint8_t kind = out.record[DBX__A09201_RNR_BEW_ERG_OFFSET];
  if (kind == 1) return 0;
  if (kind != 2) return 12;
  uint8_t eg[kEg];
  if (!number_terminal(n.text, eg)) return 11;
  uint8_t type = eg[DBX__A04001_TYP_OFFSET];
  return type == 13 || type == 40 || type == 41 ? 0 : 12;
}

uint32_t voice_mail_check(uint32_t mode, const vs_ivminfo2_t& in, uint32_t* status) {
  *status = 0;
  vs_ivminfo2_t stored{};
  if (mode == 2 && voice_mail_info_read(id_of(in.ivmid), stored)) return *status = 12, 0;
  uint32_t mask = 0;
  uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
  if (in.re.r > 255 || in.re.e > 255 || !module_valid(static_cast<uint8_t>(in.re.r), static_cast<uint8_t>(in.re.e), module))
    mask |= 0x4;
  if (in.btzus != VS_BTZUS_UNPLUGGED) mask |= 0x20;
  if (in.maxanznachr > kVoiceMailMaxMessages || in.maxanznachr < boxes_message_sum()) mask |= 0x8;
  if (mode == 2) {
    if (std::strncmp(in.ivmname.ivmname, stored.ivmname.ivmname, 16) != 0 && !voice_mail_name_ok(in.ivmname.ivmname)) mask |= 0x1;
    if (std::strncmp(in.ivmrnr.tlnrnr, stored.ivmrnr.tlnrnr, 4) != 0 && !voice_mail_number_ok(in.ivmrnr.tlnrnr)) mask |= 0x2;
    if (std::strncmp(in.abwurfrnr.rnr, stored.abwurfrnr.rnr, 12) == 0) return mask;
  } else {
    if (!voice_mail_name_ok(in.ivmname.ivmname)) mask |= 0x1;
    if (!voice_mail_number_ok(in.ivmrnr.tlnrnr)) mask |= 0x2;
  }
  if (!text_empty(in.abwurfrnr.rnr) && handover_test(in.abwurfrnr)) mask |= 0x10;
  return mask;
}

}  // namespace

kfgr_result_t<uint32_t> kfgr__vs_ivminfo2_check(uint32_t mode, vs_ivminfo2_t info) {
  kfgr_result_t<uint32_t> r;
  if (mode != 1 && mode != 2) return kfgr_status_set_error(r, 12), r;
  uint32_t status = 0;
  r.value = voice_mail_check(mode, info, &status);
  if (status) kfgr_status_set_error(r, status);
  return r;
}

kfgr_result_t<vs_ivminfo2_t> kfgr__vs_ivminfo2_get(vs_id_t ivmid) {
  g_voice_mail_get = {};
  if (uint32_t st = voice_mail_info_read(id_of(ivmid), g_voice_mail_get.value)) {
    g_voice_mail_get.value = {};
    kfgr_status_set_error(g_voice_mail_get, st);
  }
  return g_voice_mail_get;
}

kfgr_result_t<vs_ivminfo2_t> kfgr__vs_ivm2_create(vs_ivminfo2_t info) {
  g_voice_mail_create = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_voice_mail_create, code), g_voice_mail_create; };
  // The module, the name and the number are checked before anything is written.
  uint32_t status = 0;
  if (voice_mail_check(1, info, &status) & (0x1 | 0x2 | 0x4)) return fail(12);
  const uint8_t frame = static_cast<uint8_t>(info.re.r), slot = static_cast<uint8_t>(info.re.e);
  dbv_client_t* c = kfgr::client();
  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  uint8_t port[DBX__R01301_ANSCHLUSS_SIZE] = {};
  port[DBX__A01301_RAHMENNR_OFFSET] = frame;
  port[DBX__A01301_EINBAUPLATZ_OFFSET] = slot;
  port[DBX__A01301_ANSCHLUSSNR_OFFSET] = kAppPort;
  port[DBX__A01301_TYP_OFFSET] = 14;
  port[DBX__A01301_ART_OFFSET] = 2;
  uint32_t v = dbv013__01_crt_anschluss(port, c);
  if (v == DBV_DUPLICATE_KEY) {
    uint8_t key[4] = {frame, slot, kAppPort, kAppTerminal}, eg[kEg], re[2] = {frame, slot}, rec[kIvm];
    if (dbv040__01_get_endgeraet(key, eg, c) == DBV_OK && dbv243__03_get_sbg_zusatz_ivm(re, rec, c) == DBV_OK)
      return g_voice_mail_create;  // the voice mail is there already
  } else if (v != DBV_OK) {
    return fail(11);
  }
  uint32_t sas_id = 0;
  char name[17] = {};
  std::memcpy(name, info.ivmname.ivmname, 16);
  if (voice_sas_create(info.ivmrnr.tlnrnr, name, frame, slot, &sas_id)) return fail(16);
  if (!text_empty(info.abwurfrnr.rnr))
    if (uint32_t st = handover_test(info.abwurfrnr)) return fail(st);
  uint8_t rec[kIvm] = {};
  rec[DBX__A24302_RAHMENNR_OFFSET] = frame;
  rec[DBX__A24302_EINBAUPLATZ_OFFSET] = slot;
  put_u16(rec, DBX__A24302_IVM_MMC_OFFSET, static_cast<uint16_t>(std::min(info.maxanznachr, kVoiceMailMaxMessages)));
  std::memcpy(rec + DBX__A24302_IVM_FAX_OFFSET, info.abwurfrnr.rnr, 9);
  if (dbv243__02_crt_sbg_zusatz_ivm(rec, c) != DBV_OK) return fail(11);
  vs_ivminfo2_t stored;
  if (uint32_t st = voice_mail_info_read(sas_id, stored)) return fail(st);
  if (uint32_t cv = tx.commit()) return fail(kfgr_dbv_error_map(cv));
  g_voice_mail_create.value = info;
  g_voice_mail_create.value.ivmid = id_from(sas_id);
  g_voice_mail_create.value.flashcardkap = 0;
  g_voice_mail_create.value.belflashcard = 0;
  g_voice_mail_create.value.btzus = VS_BTZUS_UNPLUGGED;
  return g_voice_mail_create;
}

kfgr_result_t<vs_ivminfo2_t> kfgr__vs_ivminfo2_set(vs_ivminfo2_t info) {
  g_voice_mail_set = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_voice_mail_set, code), g_voice_mail_set; };
  const uint32_t id = id_of(info.ivmid);
  vs_ivminfo2_t stored;
  if (uint32_t st = voice_mail_info_read(id, stored)) return fail(st);
  if (info.maxanznachr < 1 || info.maxanznachr > kVoiceMailMaxMessages) return fail(12);
  const bool handover_changed = std::strncmp(info.abwurfrnr.rnr, stored.abwurfrnr.rnr, 12) != 0;
  if (handover_changed && !text_empty(info.abwurfrnr.rnr))
    if (uint32_t st = handover_test(info.abwurfrnr)) return fail(st);
  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  dbv_client_t* c = kfgr::client();
  char new_number[9] = {};
  std::memcpy(new_number, info.ivmrnr.tlnrnr, 4);
  kfgr_result_t<vs_bool_t> update =
      kfgr_voice_sas_update(stored.ivmrnr.tlnrnr, new_number, stored.ivmname.ivmname, info.ivmname.ivmname);
  if (!update.ok) return fail(update.errorinfo.code);
  if (uint32_t st = box_forwardings_move(id, Number(stored.ivmrnr.tlnrnr, 4).text, Number(new_number, 4).text))
    return fail(st);
  uint8_t re[2] = {static_cast<uint8_t>(stored.re.r), static_cast<uint8_t>(stored.re.e)};
  if (handover_changed) {
    uint8_t fax[9] = {};
    std::memcpy(fax, info.abwurfrnr.rnr, 9);
    if (dbv243__02_set_sbg_ivm_fax(re, fax, c) != DBV_OK) return fail(11);
  }
  uint16_t mmc = static_cast<uint16_t>(info.maxanznachr);
  if (dbv243__01_set_sbg_ivm_mmc(re, &mmc, c) != DBV_OK) return fail(11);
  if (uint32_t cv = tx.commit()) return fail(kfgr_dbv_error_map(cv));
  g_voice_mail_set.value = info;
  g_voice_mail_set.value.re = stored.re;
  g_voice_mail_set.value.flashcardkap = stored.flashcardkap;
  g_voice_mail_set.value.belflashcard = stored.belflashcard;
  g_voice_mail_set.value.btzus = VS_BTZUS_UNPLUGGED;
  return g_voice_mail_set;
}

kfgr_result_t<vs_bool_t> kfgr__vs_ivm_delete(vs_id_t ivmid) {
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  auto fail = [&r](uint32_t code) { return kfgr_status_set_error(r, code), r; };
  uint32_t id = id_of(ivmid);
  uint8_t sas[kSas];
  if (uint32_t st = sas_get(id, sas)) return st == 1 ? r : fail(11);
  Ivm ivm;
  if (uint32_t st = ivm_locate(id, ivm)) return fail(st == 11 ? 16 : st);
  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  // The voice mail's boxes go with it; each delete removes the box from the engine's list.
  for (;;) {
    static uint8_t list[16 + 16 * kBox];
    std::memset(list, 0, 16);
    put_u16(list, 0, sizeof list);
    uint32_t v = dbv243__01_fgt_sbox_by_sas(&id, list, 1, kfgr::client());
    if (v == DBV_NOT_FOUND) break;
    if (v != DBV_OK) return fail(11);
    const uint32_t n = std::min<uint32_t>(get_u32(list, 4), 16);
    if (n == 0) break;
    for (uint32_t i = 0; i < n; ++i) {
      kfgr_result_t<vs_bool_t> d = kfgr__vs_ivmbox_delete(get_u32(list, 16 + i * kBox + DBX__A24301_ID_OFFSET));
      if (!d.ok) return fail(d.errorinfo.code);
    }
  }
  if (voice_sas_delete(ivm.frame, ivm.slot, id)) return fail(11);
  uint8_t re[2] = {ivm.frame, ivm.slot};
  if (dbv243__02_del_sbg_zusatz_ivm(re, kfgr::client()) != DBV_OK) return fail(11);
  if (uint32_t cv = tx.commit()) return fail(kfgr_dbv_error_map(cv));
  return r;
}

kfgr_result_t<kfgr_ivmbginfolist_t> kfgr__vs_ivmbginfolist_get_valid() {
  static kfgr_ivmbginfo_t modules[18];
  kfgr_result_t<kfgr_ivmbginfolist_t> r;
  kfgr_result_t<vs_bglist_t> list = kfgr__vs_bglist_get2({0x202003, 3});
  if (!list.ok) return kfgr_status_set_error(r, list.errorinfo.code), r;
  uint32_t n = 0;
  for (uint32_t i = 0; i < list.value.vs_bglist_t_len && n < 18; ++i) {
    const vs_bg_t& bg = list.value.vs_bglist_t_val[i];
    uint8_t re[2] = {static_cast<uint8_t>(bg.r), static_cast<uint8_t>(bg.e)}, rec[kIvm];
    uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
    if (dbv243__03_get_sbg_zusatz_ivm(re, rec, kfgr::client()) != DBV_NOT_FOUND) continue;
    if (!module_valid(re[0], re[1], module) || module[DBX__A01201_REDUNDANZ_OFFSET] != 0) continue;
    modules[n] = {};
    modules[n].bgid = id_of(bg.bgid);
    modules[n].bgtyp = static_cast<uint32_t>(bg.typ);
    modules[n].r = bg.r;
    modules[n].e = bg.e;
    ++n;
  }
  r.value = {n, modules};
  return r;
}

kfgr_result_t<vs_ivminfo2_t> kfgr__vs_ivminfo2_default() {
  g_voice_mail_default = {};
  const kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
  char start[5] = {};
  if (image) std::memcpy(start, image->bytes + kfgr_image::kStartNumber, 4);
  kfgr_result_t<kfgr_rnr_text_t> free = kfgr_rnr_find_free_all(start);
  kfgr_result_t<kfgr_ivmbginfolist_t> modules = kfgr__vs_ivmbginfolist_get_valid();
  if (!free.ok || !modules.ok || modules.value.count == 0) return kfgr_status_set_error(g_voice_mail_default, 11), g_voice_mail_default;
  vs_ivminfo2_t& d = g_voice_mail_default.value;
  std::memcpy(d.ivmrnr.tlnrnr, free.value.text, text_len(free.value.text, 4));
  d.re = {modules.value.modules[0].r, modules.value.modules[0].e};
  char name[17] = {};
  std::snprintf(name, sizeof name, "IVM %d/%d", static_cast<int>(d.re.r), static_cast<int>(d.re.e));
  std::memcpy(d.ivmname.ivmname, name, 16);
  d.maxanznachr = kVoiceMailMaxMessages;
  d.btzus = VS_BTZUS_UNPLUGGED;
  return g_voice_mail_default;
}

// ---- search --------------------------------------------------------------------------------

namespace {
uint8_t g_voice_mail_begin_cookie[1];
uint8_t g_voice_mail_next_cookie[8];
vs_ivminfo2_t g_voice_mail_found[10];
kfgr_result_t<vs_ivmsearchinfolistinfo2_t> g_voice_mail_next;
}  // namespace

kfgr_result_t<vs_cookie_t> kfgr__vs_ivmsearch_begin() {
  kfgr_result_t<vs_cookie_t> r;
  g_voice_mail_begin_cookie[0] = 1;
  r.value.cookie.cookie_len = 1;
  r.value.cookie.cookie_val = reinterpret_cast<char*>(g_voice_mail_begin_cookie);
  return r;
}

kfgr_result_t<vs_ivmsearchinfolistinfo2_t> kfgr__vs_ivmsearch2_next(vs_cookie_t cookie, uint32_t n) {
  g_voice_mail_next = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_voice_mail_next, code), g_voice_mail_next; };
  if (!cookie.cookie.cookie_val || cookie.cookie.cookie_len < 1) return fail(12);
  bool from_start = cookie.cookie.cookie_val[0] == 1;
  uint32_t after = 0;
  if (!from_start) {
    if (cookie.cookie.cookie_len < 8) return fail(12);
    after = get_u32(reinterpret_cast<const uint8_t*>(cookie.cookie.cookie_val), 4);
  }
  n = std::min<uint32_t>(n, 10);
  uint32_t taken = 0;
  while (taken < n) {
    static uint8_t list[16 + 10 * kSas];
    std::memset(list, 0, 16);
    put_u16(list, 0, sizeof list);
    uint32_t v = dbv060__01_dld_get_sas_by_id(from_start ? nullptr : &after, list, 10, from_start ? 0 : 1, kfgr::client());
    if (v == DBV_NOT_FOUND) break;
    if (v != DBV_OK) return fail(11);
    const uint32_t got = std::min<uint32_t>(get_u32(list, 8), 10);
    from_start = false;
    for (uint32_t i = 0; i < got && taken < n; ++i) {
      const uint8_t* sas = list + 16 + i * kSas;
      after = get_u32(sas, DBX__A06001_ID_OFFSET);
      if (sas[DBX__A06001_SAS_TYP_OFFSET] != kVoiceSasType) continue;
      std::vector<uint8_t> aa;
      uint32_t count = 0;
      if (member_list(dbv060__07_get_sas_ass_aa_sys, &after, 92, 1, aa, &count) != DBV_OK) return fail(11);
      if (count || get_u32(aa.data(), 4)) continue;  // an auto attendant's hunt group
      if (uint32_t st = voice_mail_info_read(after, g_voice_mail_found[taken])) return fail(st);
      ++taken;
    }
    if (got < 10) break;
  }
  g_voice_mail_next_cookie[0] = 0;
  put_u32(g_voice_mail_next_cookie, 4, after);
  g_voice_mail_next.value.cookie.cookie.cookie_len = sizeof g_voice_mail_next_cookie;
  g_voice_mail_next.value.cookie.cookie.cookie_val = reinterpret_cast<char*>(g_voice_mail_next_cookie);
  g_voice_mail_next.value.n = 0;
  g_voice_mail_next.value.ivminfolist.vs_ivminfo2list_t_len = taken;
  g_voice_mail_next.value.ivminfolist.vs_ivminfo2list_t_val = g_voice_mail_found;
  return g_voice_mail_next;
}

kfgr_result_t<vs_bool_t> kfgr__vs_ivmsearch_end(vs_cookie_t) {
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  return r;
}
