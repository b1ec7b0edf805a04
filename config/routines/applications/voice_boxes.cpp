// Voice boxes: the mailboxes of a voice mail, with their settings and up to 40 call numbers whose
// calls they take. Create, read, change, check, delete, defaults, search and candidate lists.
// The box PIN is a secret: it is stored for the voice mail and never written to a log or trace.
#include <algorithm>
#include <cstdio>
#include <string>

#include "apps.h"
#include "kfgr/features.h"
#include "kfgr/transaction.h"
#include "records.h"
#include "recstore/user_functions.h"
#include "voice.h"

using namespace kfgr::apps;
using namespace kfgr::voice;

namespace {

constexpr uint32_t kMaxLength = 240;     // stored maximum message length
constexpr uint32_t kMaxMessages = 98;    // stored maximum number of messages
constexpr size_t kPinMax = 10, kNameMax = 17, kMailMax = 33;
constexpr char kVoiceBoxesDefaultName[] = "Mailbox";

bool hunt_group_box(uint32_t type) { return type == 4 || type == 6; }

// A number's record, when it fits the box type: hunt-group numbers for types 4 and 6, terminal
// and key numbers for the others.
bool number_fits(uint32_t type, const char* number, uint8_t rec[kRnr]) {
  if (rnr_get(1, number, rec) != DBV_OK) return false;
  uint8_t kind = rec[DBX__A09201_RNR_BEW_ERG_OFFSET];
  return hunt_group_box(type) ? kind == 3 : (kind == 1 || kind == 2);
}

// The box linked to a number: its id, 0 when none.
uint32_t box_of_number(const char* number) {
  char k[9] = {};
  std::memcpy(k, number, text_len(number, 4));
  uint8_t owner[4 + kBox] = {};
  if (dbv092__20_get_rnr_ass_ivmbox(kfgr::rec::RnrKey(1, k).bytes, owner, kfgr::client()) != DBV_OK) return 0;
  return get_u32(owner, 0) ? get_u32(owner, 4 + DBX__A24301_ID_OFFSET) : 0;
}

uint16_t flags_of(const kfgr_ivmboxinfo_t& b) {
  return static_cast<uint16_t>((b.sigmw ? 1 : 0) | (b.siganr ? 2 : 0) | (b.sigemail ? 4 : 0) | (b.anstimestamp ? 8 : 0) |
                               (b.ansanrrnr ? 16 : 0) | (b.ansanrname ? 32 : 0));
}

bool pin_ok(const char* pin) {
  size_t n = text_len(pin, sizeof(kfgr_ivmboxinfo_t::boxpin));
  if (n > kPinMax) return false;
  for (size_t i = 0; i < n; ++i)
    if (pin[i] < '0' || pin[i] > '9') return false;
  return true;
}

bool choices_ok(const kfgr_ivmboxinfo_t& b) {
  for (uint32_t v : {b.begrdiranw, b.begrnormanw, b.begrhinw, b.begr4, b.verabnormanw, b.verab2})
    if (v > 2) return false;
  return true;
}

// The lengths the record fields take: refused with 32 beyond them.
uint32_t lengths_test(const kfgr_ivmboxinfo_t& b) {
  if (!pin_ok(b.boxpin) || text_len(b.boxname, sizeof b.boxname) > kNameMax ||
      text_len(b.sigemailadr, sizeof b.sigemailadr) > kMailMax)
    return 32;
  return 0;
}

// Links a number to the box and prepares it: the voice-box key, and a user that cannot log in
// until a password is set when the number has none.
uint32_t number_attach(uint32_t box_id, uint32_t type, const char* number, const char* first_number) {
  char k[9] = {};
  std::memcpy(k, number, text_len(number, 4));
  kfgr::rec::RnrKey key(1, k);
  dbv_client_t* c = kfgr::client();
  if (!hunt_group_box(type)) key_place(number, VS_TALM_VOICE_MAIL, 0, first_number, "", true);
  if (!box_of_number(number) && dbv092__13_conn_rnr_to_ivmbox(key.bytes, &box_id, c) != DBV_OK) return 11;
  if (hunt_group_box(type)) return 0;
  uint8_t owner[4 + kUser] = {};
  uint32_t v = dbv092__21_get_rnr_ass_benutzer(key.bytes, owner, c);
  if (v != DBV_OK && v != DBV_NOT_FOUND) return 11;
  if (v == DBV_OK && get_u32(owner, 0)) return 0;
  kfgr_result_t<kfgr_usergrp_ids_t> builtin = kfgr_usergrp_default_ids_get();
  if (!builtin.ok) return 11;
  uint32_t uid = 0;
  if (auto_user_create(number, 0, &uid)) return 11;
  uint8_t ref[kRef] = {};
  put_u32(ref, DBX__A24201_GRUPPEN_ID_OFFSET, builtin.value.role2);
  put_u32(ref, DBX__A24201_BENUTZER_ID_OFFSET, uid);
  return dbv241__01_conn_benutzer_gruppe(ref, c) == DBV_OK ? 0 : 11;
}

// ---- live forwardings of box numbers to the voice mail's number ------------------------------
// A box number's forwardings are those of the number itself (subject flag 0), whether a terminal
// or one of its keys carries it.

constexpr uint32_t kForwardingKinds = KFGR_UMLTG_KIND_MAX;

bool leads_to(const kfgr_umltg_t& f, const char* target) {
  return f.verbart != 0 && target[0] && std::strncmp(f.ziel, target, sizeof f.ziel) == 0;
}

// The live forwardings of kinds 1-6 of a number (kind k at k - 1). 0 or the read's status.
uint32_t forwardings_read(const char* number, kfgr_umltg_t out[kForwardingKinds]) {
  kfgr_umltg_get_req_t req{};
  req.number_flag = 1;
  std::memcpy(req.number, number, text_len(number, 8));
  for (uint32_t kind = 1; kind <= kForwardingKinds; ++kind) {
    req.kind = kind;
    kfgr_result_t<kfgr_umltg_t> got = kfgr_aktlmumltg_ziel_get(req);
    if (!got.ok) return got.errorinfo.code;
    out[kind - 1] = got.value;
  }
  return 0;
}

uint32_t forwarding_put(const char* number, uint32_t kind, uint32_t connection, const char* target) {
  kfgr_umltg_set_req_t req{};
  req.action = target ? 1 : 2;
  req.kind = kind;
  req.number_flag = 1;
  std::memcpy(req.number, number, text_len(number, 8));
  if (target) {
    req.verbart = connection;
    req.ziel_flag = 1;
    std::memcpy(req.ziel, target, text_len(target, 24));
  }
  kfgr_result_t<kfgr_none_t> r = kfgr_aktlmumltg_ziel_set(req);
  return r.ok ? 0 : r.errorinfo.code;
}

// Writes the forwardings of a box number to the voice mail's number `target` as its entry asks:
// immediately (kind 3), after a time (2) and when busy (1) with the connection kind 1-3 given,
// none to the box for any other value. A forwarding of the number to another destination stays as
// it is. Box types other than 4 need the number to lead to a port. 0 or the failing status.
uint32_t voice_boxes_forwardings_write(uint32_t type, const char* number, const kfgr_ivmboxrnr_t& e, const char* target) {
  if (type != 4) {
    kfgr_result_t<kfgr_umltg_rea_t> port = kfgr_aktlmumltg_ziel_rea_get(1, number);
    if (!port.ok) return port.errorinfo.code;
  }
  kfgr_umltg_t now[kForwardingKinds] = {};
  if (uint32_t st = forwardings_read(number, now)) return st;
  const std::pair<uint32_t, uint32_t> wanted[] = {{3, e.ruml_sof}, {2, e.ruml_nz}, {1, e.ruml_bes}};
  for (auto [kind, connection] : wanted) {
    const kfgr_umltg_t& f = now[kind - 1];
    if (f.verbart != 0 && !leads_to(f, target)) continue;
    uint32_t st = 0;
    if (connection >= 1 && connection <= 3)
      st = forwarding_put(number, kind, connection, target);
    else if (f.verbart != 0)
      st = forwarding_put(number, kind, 0, nullptr);
    if (st) return st;
  }
  return 0;
}

// Clears the forwardings of a number that lead to the voice mail's number. 0 or the status.
uint32_t forwardings_clear(const char* number, const char* target) {
  kfgr_umltg_t now[kForwardingKinds] = {};
  if (uint32_t st = forwardings_read(number, now)) return st;
  for (uint32_t kind = 1; kind <= kForwardingKinds; ++kind)
    if (leads_to(now[kind - 1], target))
      if (uint32_t st = forwarding_put(number, kind, 0, nullptr)) return st;
  return 0;
}

// Takes a number from the box: its forwardings to the voice mail (when its number is known), its
// link to the box and, except for ACD-group boxes, its voice-box key. 0 or the failing status.
uint32_t number_detach(uint32_t type, const char* number, const char* target) {
  char k[9] = {};
  std::memcpy(k, number, text_len(number, 4));
  if (type != 6 && target[0])
    if (uint32_t st = forwardings_clear(number, target)) return st;
  uint32_t v = dbv092__13_disc_rnr_from_ivmbox(kfgr::rec::RnrKey(1, k).bytes, kfgr::client());
  if (v != DBV_OK && v != DBV_NOT_FOUND) return kfgr_dbv_error_map(v);
  return type != 6 ? key_remove(number, VS_TALM_VOICE_MAIL, 0) : 0;
}

}  // namespace

uint32_t kfgr::voice::box_forwardings_move(uint32_t sas_id, const char* old_number, const char* new_number) {
  if (!old_number[0] || !new_number[0] || std::strcmp(old_number, new_number) == 0) return 0;
  uint8_t after[4] = {};
  for (bool first = true;; first = false) {
    static uint8_t list[12 + 10 * kBox];
    std::memset(list, 0, 12);
    put_u16(list, 0, sizeof list);
    uint32_t v = dbv243__01_dld_sprachbox(first ? nullptr : after, list, 10, first ? 0 : 1, kfgr::client());
    if (v == DBV_NOT_FOUND) return 0;
    if (v != DBV_OK) return 11;
    const uint32_t got = std::min<uint32_t>(get_u32(list, 4), 10);
    for (uint32_t i = 0; i < got; ++i) {
      const uint8_t* rec = list + 12 + i * kBox;
      std::memcpy(after, rec + DBX__A24301_ID_OFFSET, 4);
      if (get_u32(rec, DBX__A24301_SAS_ID_OFFSET) != sas_id || rec[DBX__A24301_IVMBOX_TYP_OFFSET] == 6) continue;
      uint32_t box_id = get_u32(rec, DBX__A24301_ID_OFFSET);
      std::vector<uint8_t> numbers;
      uint32_t n = 0;
      if (member_list(dbv243__02_get_spbox_ass_rnr, &box_id, kRnr, KFGR_IVMBOX_NUMBERS, numbers, &n) != DBV_OK) return 11;
      for (uint32_t k = 0; k < n; ++k) {
        const Number number(reinterpret_cast<const char*>(numbers.data() + 16 + k * kRnr + DBX__A09201_RNR_OFFSET), 4);
        kfgr_umltg_t now[kForwardingKinds] = {};
        if (uint32_t st = forwardings_read(number.text, now)) return st;
        for (uint32_t kind = 1; kind <= kForwardingKinds; ++kind)
          if (leads_to(now[kind - 1], old_number))
            if (uint32_t st = forwarding_put(number.text, kind, now[kind - 1].verbart, new_number)) return st;
      }
    }
    if (got < 10) return 0;
  }
}

namespace {

kfgr_ivmboxrnr_t g_numbers[KFGR_IVMBOX_NUMBERS];
kfgr_result_t<kfgr_ivmboxinfo_t> g_voice_boxes_create, g_voice_boxes_get, g_voice_boxes_set, g_voice_boxes_default;

uint32_t box_read(uint32_t box_id, kfgr_ivmboxinfo_t& b, kfgr_ivmboxrnr_t* numbers) {
  b = {};
  dbv_client_t* c = kfgr::client();
  uint8_t rec[kBox];
  uint32_t v = dbv243__01_get_sprachbox(&box_id, rec, c);
  if (v != DBV_OK) return kfgr_dbv_error_map(v);
  b.boxid = box_id;
  std::memcpy(b.boxname, rec + DBX__A24301_IVM_NAME_OFFSET, 16);
  b.boxtyp = rec[DBX__A24301_IVMBOX_TYP_OFFSET];
  b.ivmid = get_u32(rec, DBX__A24301_SAS_ID_OFFSET);
  kfgr_result_t<vs_ivminfo2_t> ivm = kfgr__vs_ivminfo2_get(id_from(b.ivmid));
  Number target;
  if (ivm.ok) {
    std::memcpy(b.ivmname, ivm.value.ivmname.ivmname, 16);
    target = Number(ivm.value.ivmrnr.tlnrnr, 4);
  }
  b.boxsprache = rec[DBX__A24301_IVM_SPRACHE_OFFSET];
  b.maxlennachr = rec[DBX__A24301_IVM_MAX_MSG_OFFSET];
  b.maxanznachr = rec[DBX__A24301_IVM_MAX_MSG2_OFFSET];
  std::memcpy(b.boxpin, rec + DBX__A24301_IVM_PIN_OFFSET, kPinMax);
  const uint16_t flags = get_u16(rec, DBX__A24301_SIG_FLAGS_OFFSET);
  b.sigmw = flags & 1;
  b.siganr = (flags >> 1) & 1;
  b.sigemail = (flags >> 2) & 1;
  b.anstimestamp = (flags >> 3) & 1;
  b.ansanrrnr = (flags >> 4) & 1;
  b.ansanrname = (flags >> 5) & 1;
  std::memcpy(b.sigemailadr, rec + DBX__A24301_SIG_MAIL_OFFSET, 32);
  uint32_t* choices[] = {&b.begrdiranw, &b.begrnormanw, &b.begrhinw, &b.begr4, &b.verabnormanw, &b.verab2};
  for (int i = 0; i < 6; ++i) *choices[i] = rec[DBX__A24301_TEXT_WAHL_1_OFFSET + i];
  std::vector<uint8_t> list;
  uint32_t n = 0;
  if (member_list(dbv243__02_get_spbox_ass_rnr, &box_id, kRnr, KFGR_IVMBOX_NUMBERS, list, &n) != DBV_OK) return 11;
  const uint32_t first_id = get_u32(rec, DBX__A24301_FST_RNR_ID_OFFSET);
  uint32_t count = 0;
  if (b.boxtyp != 6) {
    for (uint32_t i = 0; i < n && count < KFGR_IVMBOX_NUMBERS; ++i) {
      const uint8_t* r = list.data() + 16 + i * kRnr;
      numbers[count] = {};
      std::memcpy(numbers[count].rnr, r + DBX__A09201_RNR_OFFSET, 9);
      numbers[count].primary = get_u32(r, DBX__A09201_ID_OFFSET) == first_id ? 1 : 0;
      // The values show the number's forwardings to this box's voice mail, none elsewhere.
      const Number n(numbers[count].rnr, 4);
      if (!target.empty() && (b.boxtyp == 4 || kfgr_aktlmumltg_ziel_rea_get(1, n.text).ok)) {
        kfgr_umltg_t now[kForwardingKinds] = {};
        if (uint32_t st = forwardings_read(n.text, now)) return st;
        uint32_t* values[] = {&numbers[count].ruml_bes, &numbers[count].ruml_nz, &numbers[count].ruml_sof,
                              &numbers[count].ruml_4};
        for (uint32_t kind = 1; kind <= 4; ++kind)
          if (leads_to(now[kind - 1], target.text)) *values[kind - 1] = now[kind - 1].verbart;
      }
      ++count;
    }
  }
  if (count == 0 && rec[DBX__A24301_FST_RNR_OFFSET]) {
    numbers[0] = {};
    std::memcpy(numbers[0].rnr, rec + DBX__A24301_FST_RNR_OFFSET, 24);
    numbers[0].primary = 1;
    count = 1;
  }
  b.rnr_count = count;
  b.rnr_list = numbers;
  return 0;
}

// The sum of the maximum message counts of the boxes (pages of 10, at most 10 boxes); ok false
// when the boxes cannot be read.
bool message_sum(uint32_t* sum) {
  static uint8_t list[12 + 10 * kBox];
  std::memset(list, 0, 12);
  put_u16(list, 0, sizeof list);
  *sum = 0;
  uint32_t v = dbv243__01_dld_sprachbox(nullptr, list, 10, 0, kfgr::client());
  if (v == DBV_NOT_FOUND) return true;
  if (v != DBV_OK) return false;
  for (uint32_t i = 0; i < get_u32(list, 4) && i < 10; ++i) *sum += list[12 + i * kBox + DBX__A24301_IVM_MAX_MSG2_OFFSET];
  return true;
}

// Whether another box than `own` has this name (24 characters).
bool name_taken(const char* name, uint32_t own) {
  uint8_t after[4] = {};
  for (bool first = true;; first = false) {
    static uint8_t list[12 + 10 * kBox];
    std::memset(list, 0, 12);
    put_u16(list, 0, sizeof list);
    uint32_t v = dbv243__01_dld_sprachbox(first ? nullptr : after, list, 10, first ? 0 : 1, kfgr::client());
    if (v != DBV_OK) return false;
    const uint32_t got = std::min<uint32_t>(get_u32(list, 4), 10);
    for (uint32_t i = 0; i < got; ++i) {
      const uint8_t* rec = list + 12 + i * kBox;
      std::memcpy(after, rec + DBX__A24301_ID_OFFSET, 4);
      if (get_u32(rec, DBX__A24301_ID_OFFSET) != own &&
          std::strncmp(reinterpret_cast<const char*>(rec + DBX__A24301_IVM_NAME_OFFSET), name, 16) == 0)
        return true;
    }
    if (got < 10) return false;
  }
}

// Numbers test: 1-40 entries, each an existing number of the right kind that no other box holds.
// 0, or 1 + the index of the failing entry (count + 1 when the count is wrong).
uint32_t numbers_test(const kfgr_ivmboxinfo_t& b) {
  if (b.rnr_count < 1 || b.rnr_count > KFGR_IVMBOX_NUMBERS || !b.rnr_list) return b.rnr_count + 1;
  for (uint32_t i = 0; i < b.rnr_count; ++i) {
    const char* number = b.rnr_list[i].rnr;
    if (text_empty(number)) return i + 1;
    uint32_t other = box_of_number(number);
    if (other && other != b.boxid) return i + 1;
    char eight[9] = {};
    std::memcpy(eight, number, text_len(number, 8));
    kfgr_rnp_check_t out;
    switch (kfgr_rnp_check(out, eight, 1, 0)) {
      case 2: {
        uint8_t kind = out.record[DBX__A09201_RNR_BEW_ERG_OFFSET];
        if (!hunt_group_box(b.boxtyp) && kind != 1 && kind != 2) return i + 1;
        if (hunt_group_box(b.boxtyp)) {
          if (kind != 3) return i + 1;
          kfgr_result_t<uint32_t> t = kfgr_sas_typ_get(eight);
          if (!t.ok || ((t.value == 10) != (b.boxtyp == 6))) return i + 1;
        }
        break;
      }
      default: return i + 1;
    }
  }
  return 0;
}

uint32_t voice_boxes_check(uint32_t mode, const kfgr_ivmboxinfo_t& b, uint32_t* status, uint32_t* failing) {
  *status = 0;
  *failing = 0;
  uint32_t mask = 0;
  uint8_t sas[kSas];
  if (sas_get(b.ivmid, sas) || sas[DBX__A06001_SAS_TYP_OFFSET] != kVoiceSasType) mask |= 0x4;
  kfgr_ivmboxinfo_t stored{};
  static kfgr_ivmboxrnr_t stored_numbers[KFGR_IVMBOX_NUMBERS];
  if (mode == 2 && box_read(b.boxid, stored, stored_numbers)) return *status = 12, 0;
  if (b.begrdiranw == 0) mask |= 0x8000;
  if (b.begrnormanw == 0) mask |= 0x10000;
  if (b.begrhinw == 0) mask |= 0x20000;
  if (b.begr4 != 0) mask |= 0x40000;
  if (b.verabnormanw == 0) mask |= 0x80000;
  if (b.verab2 != 0) mask |= 0x100000;
  const bool renamed = mode == 1 || std::strncmp(b.boxname, stored.boxname, 24) != 0;
  if (b.boxname[0] == 0 || b.boxname[0] == ' ' || b.boxname[23] == ' ' || (renamed && name_taken(b.boxname, b.boxid)))
    mask |= 0x1;
  uint32_t sum = 0;
  Ivm ivm;
  if (b.maxanznachr >= 99 || ivm_locate(b.ivmid, ivm) || !message_sum(&sum) ||
      get_u16(ivm.record, DBX__A24302_IVM_MMC_OFFSET) < sum + b.maxanznachr - (mode == 2 ? stored.maxanznachr : 0))
    mask |= 0x10;
  if (b.maxlennachr > kMaxLength) mask |= 0x20;
  if (b.umschanrhinw == 1) mask |= 0x80;
  const size_t mail = text_len(b.sigemailadr, sizeof b.sigemailadr);
  if (b.sigemail == 1 && (mail == 0 || mail > kMailMax)) mask |= 0x800;
  if (uint32_t f = numbers_test(b)) mask |= 0x200000, *failing = f - 1;
  if (b.boxtyp == 6 && b.rnr_list && b.rnr_count &&
      (b.rnr_list[0].ruml_sof || b.rnr_list[0].ruml_nz || b.rnr_list[0].ruml_bes || b.rnr_list[0].ruml_4))
    mask |= 0x400000;
  if (!pin_ok(b.boxpin)) mask |= 0x40;
  if (b.boxsprache < 1 || b.boxsprache > 4) mask |= 0x8;
  if (mode == 1 && b.boxtyp >= 8) mask |= 0x2;
  if (mode == 2 && b.boxtyp != stored.boxtyp) {
    const bool plain_to_plain = stored.boxtyp >= 1 && stored.boxtyp <= 3 && b.boxtyp >= 1 && b.boxtyp <= 3;
    if (b.boxtyp >= 8 || !plain_to_plain) mask |= 0x2;
  }
  return mask;
}

}  // namespace

kfgr_result_t<uint32_t> kfgr__vs_ivmboxinfo_check(uint32_t mode, kfgr_ivmboxinfo_t info) {
  kfgr_result_t<uint32_t> r;
  if (mode != 1 && mode != 2) return kfgr_status_set_error(r, 12), r;
  uint32_t status = 0, failing = 0;
  r.value = voice_boxes_check(mode, info, &status, &failing);
  if (status) return kfgr_status_set_error(r, status), r;
  r.aux = failing;
  return r;
}

kfgr_result_t<kfgr_ivmboxinfo_t> kfgr__vs_ivmboxinfo_get(uint32_t boxid) {
  g_voice_boxes_get = {};
  if (uint32_t st = box_read(boxid, g_voice_boxes_get.value, g_numbers)) {
    g_voice_boxes_get.value = {};
    kfgr_status_set_error(g_voice_boxes_get, st);
  }
  return g_voice_boxes_get;
}

kfgr_result_t<kfgr_ivmboxinfo_t> kfgr__vs_ivmbox_create(kfgr_ivmboxinfo_t info) {
  g_voice_boxes_create = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_voice_boxes_create, code), g_voice_boxes_create; };
  const uint32_t type = info.boxtyp;
  if (type < 1 || type > 7) return fail(12);
  if (info.rnr_count > KFGR_IVMBOX_NUMBERS || (info.rnr_count && !info.rnr_list)) return fail(12);
  if (hunt_group_box(type)) {
    if (info.rnr_count > 1) return fail(12);
    if (info.rnr_count == 1) {
      uint8_t rec[kRnr];
      if (!number_fits(type, info.rnr_list[0].rnr, rec)) return fail(12);
      kfgr_result_t<uint32_t> t = kfgr_sas_typ_get(info.rnr_list[0].rnr);
      if (!t.ok || ((t.value == 10) != (type == 6))) return fail(12);
    }
  }
  if (info.boxsprache < 1 || info.boxsprache > 4 || !choices_ok(info)) return fail(12);
  if (uint32_t st = lengths_test(info)) return fail(st);
  Ivm ivm;
  if (ivm_locate(info.ivmid, ivm)) return fail(20);
  uint8_t app_terminal[4] = {ivm.frame, ivm.slot, kAppPort, kAppTerminal};
  const uint32_t tenant = kfgr_eg_firma_get(app_terminal);
  if (!tenant) return fail(20);
  if (ivm.number.empty()) return fail(20);

  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  const uint32_t box_id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  if (!box_id) return fail(14);
  uint8_t rec[kBox] = {};
  put_u32(rec, DBX__A24301_ID_OFFSET, box_id);
  put_u32(rec, DBX__A24301_SBOX_REF_ID_OFFSET, tenant);
  put_u32(rec, DBX__A24301_SAS_ID_OFFSET, info.ivmid);
  put_u16(rec, DBX__A24301_SIG_FLAGS_OFFSET, flags_of(info));
  Number first;
  uint8_t first_rec[kRnr];
  if (info.rnr_count && rnr_get(1, info.rnr_list[0].rnr, first_rec) == DBV_OK) {
    first = Number(info.rnr_list[0].rnr, 4);
    put_u32(rec, DBX__A24301_FST_RNR_ID_OFFSET, get_u32(first_rec, DBX__A09201_ID_OFFSET));
    std::memcpy(rec + DBX__A24301_FST_RNR_OFFSET, first.text, 4);
  }
  std::memcpy(rec + DBX__A24301_IVM_NAME_OFFSET, info.boxname, std::min<size_t>(16, text_len(info.boxname, 24)));
  std::memcpy(rec + DBX__A24301_IVM_PIN_OFFSET, info.boxpin, text_len(info.boxpin, kPinMax));
  std::memcpy(rec + DBX__A24301_SIG_MAIL_OFFSET, info.sigemailadr, std::min<size_t>(32, text_len(info.sigemailadr, 32)));
  rec[DBX__A24301_IVMBOX_TYP_OFFSET] = static_cast<uint8_t>(type);
  rec[DBX__A24301_IVM_SPRACHE_OFFSET] = static_cast<uint8_t>(info.boxsprache);
  rec[DBX__A24301_IVM_MAX_MSG_OFFSET] = static_cast<uint8_t>(std::min(info.maxlennachr, kMaxLength));
  rec[DBX__A24301_IVM_MAX_MSG2_OFFSET] = static_cast<uint8_t>(std::min(info.maxanznachr, kMaxMessages));
  const uint32_t choices[] = {info.begrdiranw, info.begrnormanw, info.begrhinw, info.begr4, info.verabnormanw, info.verab2};
  for (int i = 0; i < 6; ++i) rec[DBX__A24301_TEXT_WAHL_1_OFFSET + i] = static_cast<uint8_t>(choices[i]);
  uint32_t v = dbv243__01_crt_sprachbox(rec, kfgr::client());
  if (v != DBV_OK) return fail(kfgr_dbv_error_map(v));
  uint32_t failed = 0;
  if (!first.empty()) {
    for (uint32_t i = 0; i < info.rnr_count; ++i) {
      uint8_t r[kRnr];
      if (!number_fits(type, info.rnr_list[i].rnr, r)) continue;
      const Number n(info.rnr_list[i].rnr, 4);
      uint32_t st = number_attach(box_id, type, n.text, first.text);
      // An ACD group's number keeps the forwardings its group gives it.
      if (!st && type != 6) st = voice_boxes_forwardings_write(type, n.text, info.rnr_list[i], ivm.number.text);
      if (st && !failed) failed = st;
    }
  }
  if (failed) return fail(failed);
  if (uint32_t cv = tx.commit()) return fail(kfgr_dbv_error_map(cv));
  g_voice_boxes_create.value = info;
  g_voice_boxes_create.value.boxid = box_id;
  return g_voice_boxes_create;
}

kfgr_result_t<vs_bool_t> kfgr__vs_ivmbox_delete(uint32_t boxid) {
  kfgr_result_t<vs_bool_t> r;
  auto fail = [&r](uint32_t code) { return kfgr_status_set_error(r, code), r; };
  kfgr_ivmboxinfo_t box;
  static kfgr_ivmboxrnr_t numbers[KFGR_IVMBOX_NUMBERS];
  if (uint32_t st = box_read(boxid, box, numbers)) return fail(st);
  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  // The primary number goes last.
  std::stable_partition(numbers, numbers + box.rnr_count, [](const kfgr_ivmboxrnr_t& n) { return n.primary == 0; });
  Ivm ivm;
  const bool ivm_known = ivm_locate(box.ivmid, ivm) == 0;
  for (uint32_t i = 0; i < box.rnr_count; ++i) {
    uint8_t rec[kRnr];
    Number n(numbers[i].rnr, 4);
    if (rnr_get(1, n.text, rec) != DBV_OK) continue;
    if (uint32_t st = number_detach(box.boxtyp, n.text, ivm_known ? ivm.number.text : "")) return fail(st);
  }
  // The message-waiting messages the voice mail left on the terminal of the box's first number go.
  uint8_t eg[kEg];
  uint8_t rec[kBox];
  if (ivm_known && !ivm.number.empty() &&
      dbv243__01_get_sprachbox(&boxid, rec, kfgr::client()) == DBV_OK &&
      number_terminal(reinterpret_cast<const char*>(rec + DBX__A24301_FST_RNR_OFFSET), eg)) {
    std::vector<uint8_t> messages;
    uint32_t n = 0;
    if (member_list(dbv040__11_get_eg_ass_msg, eg + DBX__A04001_RAHMENNR_OFFSET, DBX__R05501_MESSAGE_SIZE, 32, messages,
                    &n) != DBV_OK)
      return fail(11);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* m = messages.data() + 16 + i * DBX__R05501_MESSAGE_SIZE;
      if (Number(reinterpret_cast<const char*>(m + DBX__A05501_RUFNUMMER_OFFSET), 4).text != std::string(ivm.number.text))
        continue;
      if (dbv055__01_del_message(m + DBX__A05501_RAHMENNR_OFFSET, kfgr::client()) != DBV_OK) return fail(11);
    }
  }
  uint32_t v = dbv243__01_del_sprachbox(&boxid, kfgr::client());
  if (v != DBV_OK) return fail(kfgr_dbv_error_map(v));
  kfgr_freie_nummer_put(KFGR_IDKIND_LONG, boxid);
  if (uint32_t cv = tx.commit()) return fail(kfgr_dbv_error_map(cv));
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<kfgr_ivmboxinfo_t> kfgr__vs_ivmboxinfo_set(kfgr_ivmboxinfo_t info) {
  g_voice_boxes_set = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_voice_boxes_set, code), g_voice_boxes_set; };
  if (!choices_ok(info)) return fail(12);
  if (uint32_t st = lengths_test(info)) return fail(st);
  if (info.rnr_count > KFGR_IVMBOX_NUMBERS || (info.rnr_count && !info.rnr_list)) return fail(12);
  kfgr_ivmboxinfo_t stored;
  static kfgr_ivmboxrnr_t stored_numbers[KFGR_IVMBOX_NUMBERS];
  if (uint32_t st = box_read(info.boxid, stored, stored_numbers)) return fail(st);
  if (stored.boxtyp < 1 || stored.boxtyp > 7) return fail(11);
  const bool plain = stored.boxtyp <= 3;
  if (plain ? (info.boxtyp < 1 || info.boxtyp > 3) : info.boxtyp != stored.boxtyp) return fail(12);
  Ivm ivm;
  if (ivm_locate(stored.ivmid, ivm) || ivm.number.empty()) return fail(20);

  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  dbv_client_t* c = kfgr::client();
  uint32_t id = info.boxid;
  auto write = [&](bool changed, uint32_t (*view)(const void*, const void*, dbv_client_t*), const void* value) {
    return !changed || view(&id, value, c) == DBV_OK;
  };
  char name[17] = {};
  std::memcpy(name, info.boxname, std::min<size_t>(16, text_len(info.boxname, 24)));
  char pin[11] = {};
  std::memcpy(pin, info.boxpin, text_len(info.boxpin, kPinMax));
  uint8_t limits[2] = {static_cast<uint8_t>(std::min(info.maxlennachr, kMaxLength)),
                       static_cast<uint8_t>(std::min(info.maxanznachr, kMaxMessages))};
  uint8_t mail[36] = {};
  std::memcpy(mail, info.sigemailadr, std::min<size_t>(32, text_len(info.sigemailadr, 32)));
  put_u16(mail, 34, flags_of(info));
  uint8_t choices[6] = {static_cast<uint8_t>(info.begrdiranw), static_cast<uint8_t>(info.begrnormanw),
                        static_cast<uint8_t>(info.begrhinw),   static_cast<uint8_t>(info.begr4),
                        static_cast<uint8_t>(info.verabnormanw), static_cast<uint8_t>(info.verab2)};
  uint8_t type = static_cast<uint8_t>(info.boxtyp);
  const bool ok = write(std::strncmp(info.boxname, stored.boxname, 16) != 0, dbv243__03_set_ivm_name, name) &&
                  write(std::strncmp(info.boxpin, stored.boxpin, kPinMax) != 0, dbv243__05_set_ivm_pin, pin) &&
                  write(info.maxlennachr != stored.maxlennachr || info.maxanznachr != stored.maxanznachr,
                        dbv243__06_set_ivm_max_msg, limits) &&
                  write(flags_of(info) != flags_of(stored) || std::strncmp(info.sigemailadr, stored.sigemailadr, 32) != 0,
                        dbv243__07_set_ivm_sig_mail, mail) &&
                  write(true, dbv243__08_set_ivm_text_wahl, choices) &&
                  write(info.boxtyp != stored.boxtyp, dbv243__11_set_ivmbox_typ, &type);
  if (!ok) return fail(11);
  if (!hunt_group_box(info.boxtyp)) {
    auto listed = [](const kfgr_ivmboxrnr_t* list, uint32_t count, const char* number) {
      for (uint32_t i = 0; i < count; ++i)
        if (std::strncmp(list[i].rnr, number, 4) == 0) return true;
      return false;
    };
    for (uint32_t i = 0; i < stored.rnr_count; ++i)
      if (!stored_numbers[i].primary && !listed(info.rnr_list, info.rnr_count, stored_numbers[i].rnr))
        if (uint32_t st = number_detach(stored.boxtyp, Number(stored_numbers[i].rnr, 4).text, ivm.number.text))
          return fail(st);
    Number first;
    for (uint32_t i = 0; i < stored.rnr_count; ++i)
      if (stored_numbers[i].primary) first = Number(stored_numbers[i].rnr, 4);
    for (uint32_t i = 0; i < info.rnr_count; ++i) {
      uint8_t r[kRnr];
      if (listed(stored_numbers, stored.rnr_count, info.rnr_list[i].rnr)) continue;
      if (!number_fits(info.boxtyp, info.rnr_list[i].rnr, r)) continue;
      if (number_attach(id, info.boxtyp, Number(info.rnr_list[i].rnr, 4).text, first.text)) return fail(11);
    }
  }
  if (info.boxtyp != 6) {
    for (uint32_t i = 0; i < info.rnr_count; ++i) {
      uint8_t r[kRnr];
      if (!number_fits(info.boxtyp, info.rnr_list[i].rnr, r)) continue;
      const Number n(info.rnr_list[i].rnr, 4);
      if (uint32_t st = voice_boxes_forwardings_write(info.boxtyp, n.text, info.rnr_list[i], ivm.number.text)) return fail(st);
    }
  }
  if (uint32_t cv = tx.commit()) return fail(kfgr_dbv_error_map(cv));
  g_voice_boxes_set.value = info;
  return g_voice_boxes_set;
}

kfgr_result_t<kfgr_ivmboxinfo_t> kfgr__vs_ivmboxinfo_default() {
  g_voice_boxes_default = {};
  kfgr_ivmboxinfo_t& d = g_voice_boxes_default.value;
  d.boxtyp = 1;
  d.boxsprache = kfgr_default_u8(kfgr_image::kLanguage);
  d.maxanznachr = 10;
  d.maxlennachr = 30;
  d.sigmw = 1;
  d.begrdiranw = d.begrnormanw = d.begrhinw = d.begr4 = d.verabnormanw = d.verab2 = 1;
  // The first number a box can take, through the engine's number scan.
  uint8_t request[UF36_REQUEST] = {};
  uint8_t answer[RECSTORE_UF_OUTPUT_ROOM];
  put_u32(request, UF36_R_KIND, 4);
  put_u16(request, UF36_R_OWNER_KINDS, 2);
  put_u16(request, UF36_R_GROUP, 1);
  put_u16(request, UF36_R_STEP, 10);
  put_u16(request, 30, 50);
  Number found;
  for (;;) {
    uint32_t length = sizeof request;
    if (dbv__user_function(kfgr::client(), RECSTORE_UF_VOICE_BOX_NUMBER_SCAN, request, answer, &length) != DBV_OK ||
        length < UF36_SIZE)
      break;
    if (get_u32(answer, UF36_RESULT) != 0 || answer[UF36_KIND] > UF36_KIND_NUMBER) break;
    const char* number = reinterpret_cast<const char*>(answer + UF36_NUMBER);
    if (get_u16(answer, UF36_FOUND) && number[0] && number[0] < ':') {
      found = Number(number, 4);
      break;
    }
    std::memcpy(request + UF36_R_POSITION, answer + UF36_NEXT, UF36_POSITION);
  }
  static kfgr_ivmboxrnr_t number;
  number = {};
  char name[25] = {};
  if (!found.empty()) {
    std::memcpy(number.rnr, found.text, 4);
    number.primary = 1;
    d.rnr_count = 1;
    d.rnr_list = &number;
    const int room = static_cast<int>(16 - 1 - std::strlen(found.text));
    std::snprintf(name, sizeof name, "%.*s %s", room, kVoiceBoxesDefaultName, found.text);
  } else {
    std::snprintf(name, sizeof name, "%s", kVoiceBoxesDefaultName);
  }
  std::memcpy(d.boxname, name, std::strlen(name));
  // The first voice mail of the system serves the new box, unless the number already forwards to
  // a voice mail: then that one does, with the forwardings it has.
  kfgr_result_t<vs_cookie_t> begin = kfgr__vs_ivmsearch_begin();
  kfgr_result_t<vs_ivmsearchinfolistinfo2_t> first = kfgr__vs_ivmsearch2_next(begin.value, 1);
  if (first.ok && first.value.ivminfolist.vs_ivminfo2list_t_len) {
    d.ivmid = id_of(first.value.ivminfolist.vs_ivminfo2list_t_val[0].ivmid);
    std::memcpy(d.ivmname, first.value.ivminfolist.vs_ivminfo2list_t_val[0].ivmname.ivmname, 16);
  }
  kfgr_umltg_t now[kForwardingKinds] = {};
  if (!found.empty() && forwardings_read(found.text, now) == 0) {
    uint32_t* values[] = {&number.ruml_bes, &number.ruml_nz, &number.ruml_sof};
    for (uint32_t kind = 1; kind <= 3; ++kind) {
      const kfgr_umltg_t& f = now[kind - 1];
      if (f.verbart == 0 || strnlen(f.ziel, sizeof f.ziel) > 4) continue;
      char k[9] = {};
      std::memcpy(k, f.ziel, strnlen(f.ziel, 4));
      uint8_t sas[kSas];
      if (dbv060__01_get_sas(k, sas, kfgr::client()) != DBV_OK || sas[DBX__A06001_SAS_TYP_OFFSET] != kVoiceSasType)
        continue;
      *values[kind - 1] = f.verbart;
      const uint32_t ivm = get_u32(sas, DBX__A06001_ID_OFFSET);
      if (ivm != d.ivmid) {
        d.ivmid = ivm;
        kfgr_result_t<vs_ivminfo2_t> v = kfgr__vs_ivminfo2_get(id_from(ivm));
        std::memset(d.ivmname, 0, sizeof d.ivmname);
        if (v.ok) std::memcpy(d.ivmname, v.value.ivmname.ivmname, 16);
      }
    }
  }
  return g_voice_boxes_default;
}

// ---- search and candidate lists --------------------------------------------------------------

namespace {
uint8_t g_voice_boxes_begin_cookie[20];
uint8_t g_voice_boxes_next_cookie[16];
kfgr_ivmboxinfo_t g_voice_boxes_found;
kfgr_ivmboxrnr_t g_found_numbers[KFGR_IVMBOX_NUMBERS];
kfgr_result_t<kfgr_ivmboxsearch_result_t> g_voice_boxes_next;
}  // namespace

kfgr_result_t<vs_cookie_t> kfgr__vs_ivmboxsearch_begin(uint32_t kind, uint32_t uid) {
  kfgr_result_t<vs_cookie_t> r;
  if (kind > 1) return kfgr_status_set_error(r, 12), r;
  std::memset(g_voice_boxes_begin_cookie, 0, sizeof g_voice_boxes_begin_cookie);
  put_u32(g_voice_boxes_begin_cookie, 0, 1);
  put_u32(g_voice_boxes_begin_cookie, 4, kind);
  put_u32(g_voice_boxes_begin_cookie, 8, uid);
  r.value.cookie.cookie_len = sizeof g_voice_boxes_begin_cookie;
  r.value.cookie.cookie_val = reinterpret_cast<char*>(g_voice_boxes_begin_cookie);
  return r;
}

kfgr_result_t<kfgr_ivmboxsearch_result_t> kfgr__vs_ivmboxsearch_next(vs_cookie_t cookie, uint32_t n) {
  g_voice_boxes_next = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_voice_boxes_next, code), g_voice_boxes_next; };
  uint8_t state[20] = {};
  if (!cookie.cookie.cookie_val || cookie.cookie.cookie_len < 16 || cookie.cookie.cookie_len > 20) return fail(12);
  std::memcpy(state, cookie.cookie.cookie_val, cookie.cookie.cookie_len);
  const bool first = get_u32(state, 0) == 1;
  const uint32_t kind = get_u32(state, 4), uid = get_u32(state, 8);
  uint32_t last = first ? 0 : get_u32(state, 12);
  if (kind > 1) return fail(12);
  (void)n;  // one box a call
  uint32_t found = 0;
  dbv_client_t* c = kfgr::client();
  if (kind == 1) {
    uint8_t user[kUser];
    std::vector<uint8_t> numbers;
    uint32_t count = 0;
    uint32_t id = uid;
    if (first && dbv241__01_get_benutzer(&id, user, c) == DBV_OK &&
        member_list(dbv241__04_get_benutzer_ass_rnr, &id, kRnr, 1, numbers, &count) == DBV_OK && count) {
      uint32_t box = box_of_number(reinterpret_cast<const char*>(numbers.data() + 16 + DBX__A09201_RNR_OFFSET));
      if (box) {
        if (uint32_t st = box_read(box, g_voice_boxes_found, g_found_numbers)) return fail(st);
        found = 1;
        last = box;
      }
    }
  } else {
    static uint8_t list[12 + kBox];
    std::memset(list, 0, 12);
    put_u16(list, 0, sizeof list);
    uint32_t v = dbv243__01_dld_sprachbox(first ? nullptr : &last, list, 1, first ? 0 : 1, c);
    if (v != DBV_OK && v != DBV_NOT_FOUND) return fail(11);
    if (v == DBV_OK && get_u32(list, 4)) {
      last = get_u32(list, 12 + DBX__A24301_ID_OFFSET);
      if (uint32_t st = box_read(last, g_voice_boxes_found, g_found_numbers)) return fail(st);
      found = 1;
    }
  }
  // A listing has no use for the PIN.
  if (found) std::memset(g_voice_boxes_found.boxpin, 0, sizeof g_voice_boxes_found.boxpin);
  put_u32(g_voice_boxes_next_cookie, 0, 0);
  put_u32(g_voice_boxes_next_cookie, 4, kind);
  put_u32(g_voice_boxes_next_cookie, 8, uid);
  put_u32(g_voice_boxes_next_cookie, 12, last);
  g_voice_boxes_next.value.cookie.cookie.cookie_len = sizeof g_voice_boxes_next_cookie;
  g_voice_boxes_next.value.cookie.cookie.cookie_val = reinterpret_cast<char*>(g_voice_boxes_next_cookie);
  g_voice_boxes_next.value.count = found;
  g_voice_boxes_next.value.boxes = &g_voice_boxes_found;
  return g_voice_boxes_next;
}

kfgr_result_t<vs_bool_t> kfgr__vs_ivmboxsearch_end(vs_cookie_t) {
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<kfgr_enumlist_t> kfgr__vs_ivmboxtyplist_get_cand(uint32_t, uint32_t boxid) {
  static const uint32_t kNew[] = {1, 6}, kOne[] = {1}, kPlain[] = {1, 2, 3};
  static uint32_t single[1];
  kfgr_result_t<kfgr_enumlist_t> r;
  uint8_t rec[kBox];
  if (dbv243__01_get_sprachbox(&boxid, rec, kfgr::client()) != DBV_OK) return r.value = {2, kNew}, r;
  const uint8_t type = rec[DBX__A24301_IVMBOX_TYP_OFFSET];
  if (type == 1) return r.value = {1, kOne}, r;
  if (type == 2 || type == 3) return r.value = {3, kPlain}, r;
  if (type >= 4 && type <= 7) return single[0] = type, r.value = {1, single}, r;
  r.value = {0, nullptr};
  return r;
}

kfgr_result_t<kfgr_enumlist_t> kfgr__vs_ivmboxanstextauswlist_get_cand(uint32_t) {
  static const uint32_t kValues[] = {1};
  kfgr_result_t<kfgr_enumlist_t> r;
  r.value = {1, kValues};
  return r;
}
