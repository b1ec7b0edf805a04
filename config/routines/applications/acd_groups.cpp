// Call-distribution (ACD) groups: a user group of kind 2 carrying the name, a hunt group of type
// 10 owning the call number, the ACD record with the timers and switches, and the saved
// forwardings. Create, read, change, check, delete, defaults, search and candidate lists.
#include <algorithm>

#include "acd.h"
#include "apps.h"
#include "kfgr/features.h"
#include "kfgr/transaction.h"
#include "kfgr/terminals.h"
#include "records.h"

using namespace kfgr::apps;

namespace kfgr::acd {

namespace {

constexpr uint32_t kMaxGroups = 40;
constexpr uint8_t kAcdSasType = 10;
constexpr uint16_t kFeatureMohPerTenant = 97;
// Default forwarding times (seconds) of a new group; the factory image holds none of its own.
constexpr uint32_t kDefaultForwardTime = 30;

}  // namespace

uint32_t group_read(uint32_t gid, Group& g) {
  uint8_t block[kUserGroup + 4 + kAcd] = {};
  uint32_t v = dbv240__02_get_gruppe_ass_acd(&gid, block, kfgr::client());
  if (v == DBV_NOT_FOUND) return 20;
  if (v != DBV_OK) return kfgr_recstore_error_code(v) ? kfgr_recstore_error_code(v) : 11;
  if (get_u32(block, kUserGroup) == 0 || block[DBX__A24001_GRP_KENNZ_OFFSET] != 2) return 20;
  std::memcpy(g.user_group, block, kUserGroup);
  std::memcpy(g.acd, block + kUserGroup + 4, kAcd);
  g.gid = gid;
  g.sas_id = get_u32(g.acd, DBX__A24601_ID_OFFSET);
  g.index = get_u16(g.acd, DBX__A24601_ACD_GRP_NR_OFFSET);
  return 0;
}

uint32_t all_groups(std::vector<uint8_t>& records, uint32_t* count) {
  *count = 0;
  records.assign(12 + (kMaxGroups + 1) * kAcd, 0);
  put_u16(records.data(), 0, static_cast<uint16_t>(records.size()));
  uint32_t v = dbv246__01_dld_acd_gruppe(nullptr, records.data(), kMaxGroups + 1, 0, kfgr::client());
  if (v == DBV_NOT_FOUND) return 0;
  if (v != DBV_OK) return 11;
  *count = get_u32(records.data(), 4);
  return 0;
}

uint32_t member_refs(uint32_t gid, std::vector<uint8_t>& refs, uint32_t* count) {
  return member_list(dbv240__04_get_grp_ass_refrec, &gid, kRef, 256, refs, count) == DBV_OK ? 0 : 11;
}

uint32_t agent_count(uint32_t gid, uint32_t* agents) {
  *agents = 0;
  std::vector<uint8_t> refs;
  uint32_t n = 0;
  if (member_refs(gid, refs, &n)) return 11;
  for (uint32_t i = 0; i < n; ++i)
    if (get_u16(refs.data() + 16 + i * kRef, DBX__A24201_ACD_WERT1_OFFSET) & 1) ++*agents;
  return 0;
}

}  // namespace kfgr::acd

using namespace kfgr::acd;

namespace {

// The forwarding kinds an ACD group uses, in the order the routines walk them, with the fields
// of the record that carry them.
struct Forwarding {
  uint16_t kind;
  vs_zielrnr_t vs_acdgrpinfo2_t::*destination;
  vs_verbindungsart_t vs_acdgrpinfo2_t::*connection;
};
constexpr Forwarding kForwardings[] = {
    {1, &vs_acdgrpinfo2_t::rufumlsofbb, &vs_acdgrpinfo2_t::vbrufumlsofbb},
    {2, &vs_acdgrpinfo2_t::rufumlnz, &vs_acdgrpinfo2_t::vbrufumlnz},
    {3, &vs_acdgrpinfo2_t::rufumlsof, &vs_acdgrpinfo2_t::vbrufumlsof},
    {5, &vs_acdgrpinfo2_t::rnrbegrtext, &vs_acdgrpinfo2_t::vbrnrbegrtext},
    {6, &vs_acdgrpinfo2_t::rufumlsofgs, &vs_acdgrpinfo2_t::vbrufumlsofgs},
};

struct SaveKey {
  uint8_t b[4];
  SaveKey(uint16_t index, uint16_t kind) { put_u16(b, 0, index), put_u16(b, 2, kind); }
};

// The evaluation result of the shortest existing number the digits begin with; 0 when none.
uint8_t prefix_kind(const char* digits) {
  size_t n = text_len(digits, 8);
  for (size_t len = 1; len < n; ++len) {
    char prefix[9] = {};
    std::memcpy(prefix, digits, len);
    uint8_t rec[kRnr];
    if (rnr_get(1, prefix, rec) == DBV_OK) return rec[DBX__A09201_RNR_BEW_ERG_OFFSET];
  }
  return 0;
}

// A forwarding destination: empty passes; the group's own number fails; otherwise an existing
// number, or one dialled out through a seizure code, trunk group or external destination.
bool destination_ok(const char* destination, const char* group_number) {
  if (text_empty(destination)) return true;
  if (std::strncmp(destination, group_number, 4) == 0) return false;
  char eight[9] = {};
  std::memcpy(eight, destination, text_len(destination, 8));
  kfgr_rnp_check_t out;
  switch (kfgr_rnp_check(out, eight, 1, 0)) {
    case 2: return true;
    case 4: {
      uint8_t kind = prefix_kind(eight);
      return kind == 4 || kind == 5 || kind == 9 || kind == 10;
    }
    default: return false;
  }
}

// Name test: a first character other than 0 or a blank, no blank in the 7th place, and no other
// ACD group with the same 7 characters.
bool name_ok(const char name[7]) {
  if (name[0] == 0 || name[0] == ' ' || name[6] == ' ') return false;
  std::vector<uint8_t> records;
  uint32_t count = 0;
  if (all_groups(records, &count)) return false;
  for (uint32_t i = 0; i < count && i < 40; ++i) {
    const uint8_t* acd = records.data() + 12 + i * kAcd;
    uint8_t ug[kUserGroup];
    if (dbv246__02_get_acd_ass_grp(acd + DBX__A24601_ACD_GRP_NR_OFFSET, ug, kfgr::client()) != DBV_OK) continue;
    if (std::strncmp(reinterpret_cast<const char*>(ug + DBX__A24001_GRUPPEN_NAME_OFFSET), name, 7) == 0) return false;
  }
  return true;
}

bool number_ok(const char number[4]) {
  Number n(number, 4);
  kfgr_rnp_check_t out;
  return kfgr_digits_valid(1, n.text) && kfgr_rnp_check(out, n.text, 1, 3) == 1;
}

// Whether a number is a voice box's first number (view failures count as yes).
bool voice_box_number(const char number[4]) {
  Number n(number, 4);
  char k[9] = {};
  std::memcpy(k, n.text, 9);
  kfgr::rec::RnrKey key(1, k);
  uint8_t owner[4 + kBox] = {};
  if (dbv092__20_get_rnr_ass_ivmbox(key.bytes, owner, kfgr::client()) != DBV_OK) return true;
  if (!get_u32(owner, 0)) return false;
  uint8_t rec[kRnr];
  if (dbv092__01_get_rnr(key.bytes, rec, kfgr::client()) != DBV_OK) return true;
  return get_u32(rec, DBX__A09201_ID_OFFSET) == get_u32(owner, 4 + DBX__A24301_FST_RNR_ID_OFFSET);
}

// The group number's live forwarding of a kind.
kfgr_result_t<kfgr_umltg_t> live_forwarding_get(const char number[4], uint16_t kind) {
  kfgr_umltg_get_req_t req{};
  req.kind = kind;
  req.number_flag = 1;
  std::memcpy(req.number, number, text_len(number, 4));
  return kfgr_aktlmumltg_ziel_get(req);
}

// Sets (connection kind 1-3 and a destination) or clears the group number's live forwarding of a
// kind. Its result is the caller's to judge.
kfgr_result_t<kfgr_none_t> live_forwarding_set(const char number[4], uint16_t kind, uint32_t connection,
                                               const vs_zielrnr_t* destination) {
  kfgr_umltg_set_req_t req{};
  req.action = destination ? 1 : 2;
  req.kind = kind;
  req.number_flag = 1;
  std::memcpy(req.number, number, text_len(number, 4));
  if (destination) {
    req.verbart = connection;
    req.ziel_flag = 1;
    std::memcpy(req.ziel, destination->zielrnr, text_len(destination->zielrnr, 24));
  }
  return kfgr_aktlmumltg_ziel_set(req);
}

kfgr_result_t<vs_acdgrpinfo2_t> g_acd_groups_get;
kfgr_result_t<vs_acdgrpinfo2_t> g_acd_groups_create;
kfgr_result_t<vs_acdgrpinfo2_t> g_acd_groups_set;
kfgr_result_t<vs_acdgrpinfo2_t> g_acd_groups_default;

// Fills a record from the stored group.
uint32_t acd_groups_info_read(uint32_t gid, vs_acdgrpinfo2_t& info) {
  info = {};
  Group g;
  if (uint32_t st = group_read(gid, g)) return st;
  uint32_t agents = 0;
  if (agent_count(gid, &agents)) return 11;
  uint8_t sas[kSas];
  if (uint32_t st = sas_get(g.sas_id, sas)) return st == 1 ? 20 : 11;
  info.grpid = id_from(gid);
  std::memcpy(info.name.acdgrpname, g.user_group + DBX__A24001_GRUPPEN_NAME_OFFSET, 7);
  std::memcpy(info.grprnr.tlnrnr, sas + DBX__A06001_SAS_RNR_OFFSET, 4);
  info.agentanz = agents;
  info.agentsuchver = static_cast<vs_acdagentsuchver_t>(g.acd[DBX__A24601_AGENTEN_SUCHART_OFFSET]);
  info.anrsuchverprio = static_cast<vs_acdanrsuchverprio_t>(sas[DBX__A06001_WS_DIV_2_OFFSET]);
  info.warteplanz = sas[DBX__A06001_WS_DIV_1_OFFSET];
  info.queue = info.warteplanz ? VS_ACDGRPQUEUE_JA : VS_ACDGRPQUEUE_NEIN;
  info.queuefill = sas[DBX__A06001_WS_FUELLSTAND_OFFSET];
  info.nachbearbzeit = get_u16(g.acd, DBX__A24601_NBZEIT_OFFSET);
  info.nachbearbzeitzus = get_u16(g.acd, DBX__A24601_NBZEIT_ZUSATZ_OFFSET);
  info.nbzunterbrechbar = static_cast<vs_nbzunterbrechbar_t>(g.acd[DBX__A24601_NBZEIT_UNTERBRECHBAR_OFFSET]);
  info.btzus = static_cast<vs_acdgrpbtzus_t>(g.acd[DBX__A24601_ACD_GRP_STATUS_OFFSET]);
  info.autoheraus = g.acd[DBX__A24601_AUTO_HERAUSSCH_OFFSET] == 1 ? VS_ACDGRPAUTOHERAUS_JA : VS_ACDGRPAUTOHERAUS_NEIN;
  info.wszeit = get_u16(sas, DBX__A06001_MINRUFZEIT_OFFSET);
  info.wrzeitws = get_u16(g.acd, DBX__A24601_RUFUML_NACH_ZEIT_OFFSET);
  info.wrzeitagent = get_u16(g.acd, DBX__A24601_RUFUML_NACH_ZEIT2_OFFSET);
  info.moh = static_cast<vs_acdgrpmoh_t>(g.acd[DBX__A24601_MOH_KANAL_NR_OFFSET]);
  info.grpberopenclose = static_cast<vs_bool_t>(g.acd[DBX__A24601_AUTO_CLOSE_OFFSET]);
  info.begrtext = VS_ACDGRPBEGRTEXT_NEIN;
  for (const Forwarding& f : kForwardings) {
    // The live forwarding of the group's number comes first; the saved record stands in for it.
    kfgr_result_t<kfgr_umltg_t> live = live_forwarding_get(info.grprnr.tlnrnr, f.kind);
    if (live.ok && live.value.verbart != 0) {
      std::memcpy((info.*f.destination).zielrnr, live.value.ziel, 25);
      info.*f.connection = static_cast<vs_verbindungsart_t>(live.value.verbart);
      if (f.kind == 5) info.begrtext = VS_ACDGRPBEGRTEXT_JA;
      continue;
    }
    SaveKey k(g.index, f.kind);
    uint8_t save[kSave];
    if (dbv247__01_get_acd_ruml_save(k.b, save, kfgr::client()) != DBV_OK) continue;
    std::memcpy((info.*f.destination).zielrnr, save + DBX__A24701_RUML_RNR_OFFSET, 25);
    info.*f.connection = static_cast<vs_verbindungsart_t>(save[DBX__A24701_RUML_ART_OFFSET]);
    if (f.kind == 5 && !text_empty((info.*f.destination).zielrnr) && save[DBX__A24701_RUML_ART_OFFSET])
      info.begrtext = VS_ACDGRPBEGRTEXT_JA;
  }
  return 0;
}

// The checks of create (mode 1) and set (mode 2): the failing fields' bits, or a status through
// *status when the stored group of mode 2 cannot be read.
uint32_t check(uint32_t mode, const vs_acdgrpinfo2_t& in, uint32_t* status) {
  *status = 0;
  vs_acdgrpinfo2_t stored{};
  if (mode == 2) {
    if (acd_groups_info_read(id_of(in.grpid), stored)) return *status = 12, 0;
  }
  uint32_t mask = 0;
  const bool nz_set = !text_empty(in.rufumlnz.zielrnr);
  if (in.warteplanz > 20) mask |= 0x4;
  if (in.nachbearbzeit > 300) mask |= 0x8;
  if (in.wrzeitws > 60 || (in.wrzeitws == 0 && nz_set)) mask |= 0x2000;
  if (in.wrzeitagent > 60 || (in.wrzeitagent == 0 && nz_set)) mask |= 0x1000;
  if (in.wszeit > 60) mask |= 0x800;
  if (in.nachbearbzeitzus > 900) mask |= 0x10;
  struct Dest {
    const vs_zielrnr_t& d;
    vs_verbindungsart_t c;
    uint32_t bit;
  };
  const Dest dests[] = {{in.rufumlnz, in.vbrufumlnz, 0x20}, {in.rufumlsofbb, in.vbrufumlsofbb, 0x40},
                        {in.rufumlsofgs, in.vbrufumlsofgs, 0x80}, {in.rufumlsof, in.vbrufumlsof, 0x200},
                        {in.rnrbegrtext, in.vbrnrbegrtext, 0x100}};
  for (const Dest& d : dests) {
    char dest[26] = {};
    std::memcpy(dest, d.d.zielrnr, 25);
    if ((mode == 1 && d.c != 0 && text_empty(dest)) || !destination_ok(dest, in.grprnr.tlnrnr)) mask |= d.bit;
  }
  if (mode == 2) {
    if (std::strncmp(in.name.acdgrpname, stored.name.acdgrpname, 7) != 0 && !name_ok(in.name.acdgrpname)) mask |= 0x1;
    if (std::strncmp(in.grprnr.tlnrnr, stored.grprnr.tlnrnr, 4) == 0) return mask;
    if (!number_ok(in.grprnr.tlnrnr)) mask |= 0x2;
    if (voice_box_number(stored.grprnr.tlnrnr)) mask |= 0x2;
  } else {
    if (!name_ok(in.name.acdgrpname)) mask |= 0x1;
    if (!number_ok(in.grprnr.tlnrnr)) mask |= 0x2;
  }
  return mask;
}

uint8_t connection_byte(vs_verbindungsart_t c) {
  return c == VS_VERBINDUNGSART_INTERN ? 1 : c == VS_VERBINDUNGSART_EXTERN ? 2 : 3;
}

uint32_t moh_feature_on(uint32_t moh) {
  if (moh <= 1) return 0;
  uint16_t feature = kFeatureMohPerTenant;
  uint32_t v = dbv005__01_crt_lm(&feature, kfgr::client());
  return v == DBV_OK || v == DBV_DUPLICATE_KEY ? 0 : 11;
}

// Writes the forwardings of a group: the saved records and the live forwardings of the group's
// number. A new group (replace false) sets the live forwardings that have a connection kind; a
// changed group sets the active ones and clears the others. A live write the forwarding rules
// refuse does not fail the routine (the saved record still holds the destination), but then no
// earlier live forwarding of that kind is left to hide the saved one. Returns the greeting switch.
vs_acdgrpbegrtext_t forwardings_write(uint16_t index, const vs_acdgrpinfo2_t& in, bool replace) {
  vs_acdgrpbegrtext_t greeting = VS_ACDGRPBEGRTEXT_NEIN;
  for (const Forwarding& f : kForwardings) {
    const vs_zielrnr_t& d = in.*f.destination;
    const vs_verbindungsart_t c = in.*f.connection;
    const bool has_connection = c >= VS_VERBINDUNGSART_INTERN && c <= VS_VERBINDUNGSART_INTEXT;
    if (replace) {
      const bool active = !text_empty(d.zielrnr) && c != 0;
      if (!active || !live_forwarding_set(in.grprnr.tlnrnr, f.kind, c, &d).ok)
        live_forwarding_set(in.grprnr.tlnrnr, f.kind, 0, nullptr);
    } else if (!text_empty(d.zielrnr) && has_connection) {
      live_forwarding_set(in.grprnr.tlnrnr, f.kind, c, &d);
    }
    SaveKey k(index, f.kind);
    if (replace) dbv247__01_del_acd_ruml_save(k.b, kfgr::client());
    if (text_empty(d.zielrnr)) continue;
    uint8_t save[kSave] = {};
    put_u16(save, DBX__A24701_ACD_GRP_NR_OFFSET, index);
    put_u16(save, DBX__A24701_RUML_INDEX_OFFSET, f.kind);
    std::memcpy(save + DBX__A24701_RUML_RNR_OFFSET, d.zielrnr, 25);
    save[DBX__A24701_RUML_NR_OFFSET] = static_cast<uint8_t>(f.kind);
    save[DBX__A24701_RUML_ART_OFFSET] = replace ? static_cast<uint8_t>(c) : connection_byte(c);
    dbv247__01_crt_acd_ruml_save(save, kfgr::client());
    if (f.kind == 5 && (!replace || c != 0)) greeting = VS_ACDGRPBEGRTEXT_JA;
  }
  return greeting;
}

}  // namespace

kfgr_result_t<uint32_t> kfgr__vs_acdgrpinfo2_check(uint32_t mode, vs_acdgrpinfo2_t info) {
  kfgr_result_t<uint32_t> r;
  if (mode != 1 && mode != 2) return kfgr_status_set_error(r, 12), r;
  uint32_t status = 0;
  r.value = check(mode, info, &status);
  if (status) kfgr_status_set_error(r, status);
  return r;
}

kfgr_result_t<vs_acdgrpinfo2_t> kfgr__vs_acdgrpinfo2_get(vs_id_t id) {
  g_acd_groups_get = {};
  if (uint32_t st = acd_groups_info_read(id_of(id), g_acd_groups_get.value)) {
    g_acd_groups_get.value = {};
    kfgr_status_set_error(g_acd_groups_get, st);
  }
  return g_acd_groups_get;
}

kfgr_result_t<vs_acdgrpinfo2_t> kfgr__vs_acdgrp_create2(vs_acdgrpinfo2_t info) {
  g_acd_groups_create = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_acd_groups_create, code), g_acd_groups_create; };
  uint32_t status = 0;
  if (check(1, info, &status) || status) return fail(12);
  std::vector<uint8_t> records;
  uint32_t count = 0;
  if (all_groups(records, &count)) return fail(11);
  if (count >= kMaxGroups) return fail(14);
  bool used[kMaxGroups] = {};
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t index = get_u16(records.data() + 12 + i * kAcd, DBX__A24601_ACD_GRP_NR_OFFSET);
    if (index < kMaxGroups) used[index] = true;
  }
  uint16_t index = 0;
  while (index < kMaxGroups && used[index]) ++index;
  if (index == kMaxGroups) return fail(14);

  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  dbv_client_t* c = kfgr::client();
  uint32_t gid = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  uint32_t tenant = tenant1_id();
  if (!gid || !tenant) return fail(11);
  uint8_t ug[kUserGroup] = {};
  put_u32(ug, DBX__A24001_ID_OFFSET, gid);
  put_u32(ug, DBX__A24001_FIRMEN_ID_OFFSET, tenant);
  std::memcpy(ug + DBX__A24001_GRUPPEN_NAME_OFFSET, info.name.acdgrpname, 7);
  ug[DBX__A24001_GRP_KENNZ_OFFSET] = 2;
  if (dbv240__01_crt_benutzer_gruppe(ug, c) != DBV_OK) return fail(11);

  SasNew s;
  s.number = Number(info.grprnr.tlnrnr, 4);
  s.type = kAcdSasType;
  std::memcpy(s.name, info.name.acdgrpname, 7);
  s.timer = static_cast<uint16_t>(info.wszeit);
  uint32_t sas_id = 0;
  if (sas_create(s, &sas_id)) return fail(11);

  uint8_t acd[kAcd] = {};
  put_u32(acd, DBX__A24601_ID_OFFSET, sas_id);
  put_u16(acd, DBX__A24601_ACD_GRP_NR_OFFSET, index);
  put_u16(acd, DBX__A24601_NBZEIT_OFFSET, static_cast<uint16_t>(info.nachbearbzeit));
  put_u16(acd, DBX__A24601_NBZEIT_ZUSATZ_OFFSET, static_cast<uint16_t>(info.nachbearbzeitzus));
  put_u16(acd, DBX__A24601_RUFUML_NACH_ZEIT_OFFSET, static_cast<uint16_t>(info.wrzeitws));
  put_u16(acd, DBX__A24601_RUFUML_NACH_ZEIT2_OFFSET, static_cast<uint16_t>(info.wrzeitagent));
  acd[DBX__A24601_ACD_GRP_STATUS_OFFSET] = static_cast<uint8_t>(info.btzus);
  acd[DBX__A24601_AGENTEN_SUCHART_OFFSET] = static_cast<uint8_t>(info.agentsuchver);
  acd[DBX__A24601_AUTO_HERAUSSCH_OFFSET] = info.autoheraus == VS_ACDGRPAUTOHERAUS_JA ? 1 : 0;
  acd[DBX__A24601_MOH_KANAL_NR_OFFSET] = static_cast<uint8_t>(info.moh);
  acd[DBX__A24601_AUTO_CLOSE_OFFSET] = static_cast<uint8_t>(info.grpberopenclose);
  if (dbv246__01_crt_acd_gruppe(acd, &gid, c) != DBV_OK || moh_feature_on(info.moh)) return fail(11);
  uint8_t ws[2] = {static_cast<uint8_t>(info.warteplanz), static_cast<uint8_t>(info.anrsuchverprio)};
  if (dbv060__11_set_sas_ws_div2(&sas_id, ws, c) != DBV_OK) return fail(11);
  info.begrtext = forwardings_write(index, info, false);
  if (uint32_t v = tx.commit()) return fail(kfgr_dbv_error_map(v));
  info.grpid = id_from(gid);
  info.agentanz = 0;
  info.queuefill = 0;
  g_acd_groups_create.value = info;
  return g_acd_groups_create;
}

kfgr_result_t<vs_acdgrpinfo2_t> kfgr__vs_acdgrpinfo2_set(vs_acdgrpinfo2_t info) {
  g_acd_groups_set = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_acd_groups_set, code), g_acd_groups_set; };
  const uint32_t gid = id_of(info.grpid);
  vs_acdgrpinfo2_t stored;
  if (acd_groups_info_read(gid, stored)) return fail(12);
  uint32_t status = 0;
  if (check(2, info, &status) || status) return fail(12);
  Group g;
  if (group_read(gid, g)) return fail(11);

  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  dbv_client_t* c = kfgr::client();
  const bool renamed = std::strncmp(info.name.acdgrpname, stored.name.acdgrpname, 7) != 0;
  const bool renumbered = std::strncmp(info.grprnr.tlnrnr, stored.grprnr.tlnrnr, 4) != 0;
  Number old_number(stored.grprnr.tlnrnr, 4), new_number(info.grprnr.tlnrnr, 4);
  if (renumbered) {
    if (uint32_t st = sas_renumber(g.sas_id, old_number, new_number, !renamed)) return fail(st);
    // The old number's live forwardings do not stay behind for whoever takes the number next.
    if (kfgr_aktlmumltg_number_clear(old_number.text) != DBV_OK) return fail(11);
  }
  // The name lives in the user group (what the read shows) and, as the telephone-book name of
  // the group's number, in the hunt group: a rename writes both.
  if (renamed) {
    char name[17] = {};
    std::memcpy(name, info.name.acdgrpname, 7);
    if (!kfgr_tbe_rnr_update(new_number.text, name)) return fail(11);
    if (dbv240__01_set_gruppen_name(&gid, name, c) != DBV_OK) return fail(11);
  }
  uint16_t timer = static_cast<uint16_t>(info.wszeit);
  if (dbv060__06_set_minrufzeit(&g.sas_id, &timer, c) != DBV_OK) return fail(11);
  uint8_t ws[2] = {static_cast<uint8_t>(info.warteplanz), static_cast<uint8_t>(info.anrsuchverprio)};
  if (dbv060__11_set_sas_ws_div2(&g.sas_id, ws, c) != DBV_OK) return fail(11);
  const uint16_t index = g.index;
  uint8_t times[5] = {};
  put_u16(times, 0, static_cast<uint16_t>(info.nachbearbzeit));
  put_u16(times, 2, static_cast<uint16_t>(info.nachbearbzeitzus));
  uint8_t search = static_cast<uint8_t>(info.agentsuchver), state = static_cast<uint8_t>(info.btzus);
  if (dbv246__01_set_acd_nbzeit(&index, times, c) != DBV_OK || dbv246__03_set_agenten_suchart(&index, &search, c) != DBV_OK ||
      dbv246__02_set_acd_grp_status(&index, &state, c) != DBV_OK)
    return fail(11);
  if (info.btzus == VS_ACDGRPBTZUS_CLOSED) {
    std::vector<SasMember> members;
    if (sas_members(g.sas_id, members)) return fail(11);
    for (const SasMember& m : members) {
      if (m.switched_out) continue;
      uint8_t key[8] = {};
      put_u32(key, 0, g.sas_id);
      key[4] = m.position;
      uint8_t out = 1;
      if (dbv061__01_set_herausgeschaltet(key, &out, c) != DBV_OK) return fail(11);
      if (!kfgr_eg_sastln_count({g.sas_id, m.position, 1})) return fail(11);
    }
  }
  uint8_t close = static_cast<uint8_t>(info.grpberopenclose), moh = static_cast<uint8_t>(info.moh);
  uint8_t logout = info.autoheraus == VS_ACDGRPAUTOHERAUS_JA ? 1 : 0;
  uint8_t fwd[4] = {};
  put_u16(fwd, 0, static_cast<uint16_t>(info.wrzeitws));
  put_u16(fwd, 2, static_cast<uint16_t>(info.wrzeitagent));
  if (dbv246__07_set_auto_close(&index, &close, c) != DBV_OK || dbv246__06_set_moh_kanal_nr(&index, &moh, c) != DBV_OK ||
      moh_feature_on(info.moh) || dbv246__05_set_auto_heraussch(&index, &logout, c) != DBV_OK ||
      dbv246__04_set_rufuml_nach_zeit(&index, fwd, c) != DBV_OK)
    return fail(11);
  info.begrtext = forwardings_write(index, info, true);
  if (uint32_t v = tx.commit()) return fail(kfgr_dbv_error_map(v));
  g_acd_groups_set.value = info;
  return g_acd_groups_set;
}

kfgr_result_t<vs_bool_t> kfgr__vs_acdgrp_delete(vs_id_t grpid) {
  kfgr_result_t<vs_bool_t> r;
  auto fail = [&r](uint32_t code) { return kfgr_status_set_error(r, code), r; };
  const uint32_t gid = id_of(grpid);
  vs_acdgrpinfo2_t info;
  if (uint32_t st = acd_groups_info_read(gid, info)) return fail(st);
  Group g;
  if (uint32_t st = group_read(gid, g)) return fail(st);
  {
    Number n(info.grprnr.tlnrnr, 4);
    char k[9] = {};
    std::memcpy(k, n.text, 9);
    uint8_t owner[4 + kBox] = {};
    uint32_t v = dbv092__20_get_rnr_ass_ivmbox(kfgr::rec::RnrKey(1, k).bytes, owner, kfgr::client());
    if (v != DBV_OK && v != DBV_NOT_FOUND) return fail(kfgr_recstore_error_code(v) ? kfgr_recstore_error_code(v) : 11);
    if (v == DBV_OK && get_u32(owner, 0)) return fail(368);
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  std::vector<uint8_t> refs;
  uint32_t n = 0;
  if (member_refs(gid, refs, &n)) return fail(11);
  std::vector<uint32_t> users;
  for (uint32_t i = 0; i < n; ++i) users.push_back(get_u32(refs.data() + 16 + i * kRef, DBX__A24201_BENUTZER_ID_OFFSET));
  for (uint32_t uid : users) {
    kfgr_result_t<vs_bool_t> d = kfgr__vs_acdagent_delete(uid, gid);
    if (!d.ok) return fail(d.errorinfo.code);
  }
  if (uint32_t st = sas_delete(g.sas_id)) return fail(st);
  for (uint16_t kind = 1; kind <= 6; ++kind) {
    SaveKey k(g.index, kind);
    dbv247__01_del_acd_ruml_save(k.b, kfgr::client());
  }
  uint32_t v = dbv240__01_del_benutzer_gruppe(&gid, kfgr::client());
  if (v != DBV_OK) return fail(kfgr_recstore_error_code(v) ? kfgr_recstore_error_code(v) : 11);
  kfgr_freie_nummer_put(KFGR_IDKIND_LONG, gid);
  if (uint32_t c = tx.commit()) return fail(kfgr_dbv_error_map(c));
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_acdgrpinfo2_t> kfgr__vs_acdgrpinfo2_default() {
  g_acd_groups_default = {};
  const kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
  char start[5] = {};
  if (image) std::memcpy(start, image->bytes + kfgr_image::kStartNumber, 4);
  kfgr_result_t<kfgr_rnr_text_t> free = kfgr_rnr_find_free_all(start);
  if (!free.ok) return kfgr_status_set_error(g_acd_groups_default, 11), g_acd_groups_default;
  vs_acdgrpinfo2_t& d = g_acd_groups_default.value;
  std::memcpy(d.name.acdgrpname, free.value.text, text_len(free.value.text, 4));
  std::memcpy(d.grprnr.tlnrnr, free.value.text, text_len(free.value.text, 4));
  d.agentsuchver = VS_ACDAGENTSUCHVER_NWZEIT;
  d.anrsuchverprio = VS_ACDANRSUCHVERPRIO_NEIN;
  d.queue = VS_ACDGRPQUEUE_NEIN;
  d.nachbearbzeit = 30;
  d.begrtext = VS_ACDGRPBEGRTEXT_NEIN;
  d.btzus = VS_ACDGRPBTZUS_OPEN;
  d.autoheraus = VS_ACDGRPAUTOHERAUS_NEIN;
  d.wrzeitagent = kDefaultForwardTime;
  d.wrzeitws = kDefaultForwardTime;
  return g_acd_groups_default;
}

// ---- search --------------------------------------------------------------------------------

namespace {
uint8_t g_acd_groups_begin_cookie[12];
uint8_t g_acd_groups_next_cookie[16];
vs_acdgrpinfo2_t g_acd_groups_found[10];
kfgr_result_t<vs_acdgrpsearchinfo2listinfo_t> g_acd_groups_next;

bool user_exists(uint32_t uid) {
  uint8_t u[kUser];
  return dbv241__01_get_benutzer(&uid, u, kfgr::client()) == DBV_OK;
}
}  // namespace

kfgr_result_t<vs_cookie_t> kfgr__vs_acdgrpsearch_begin(vs_acdgrpsearchfilter_t filter) {
  kfgr_result_t<vs_cookie_t> r;
  const uint32_t kind = filter.acdgrpsearch;
  if (kind > VS_ACDGRPSEARCH_USER || (kind != VS_ACDGRPSEARCH_ALL && !user_exists(id_of(filter.id))))
    return kfgr_status_set_error(r, 12), r;
  put_u32(g_acd_groups_begin_cookie, 0, 1);
  put_u32(g_acd_groups_begin_cookie, 4, kind);
  put_u32(g_acd_groups_begin_cookie, 8, kind == VS_ACDGRPSEARCH_ALL ? 0 : id_of(filter.id));
  r.value.cookie.cookie_len = sizeof g_acd_groups_begin_cookie;
  r.value.cookie.cookie_val = reinterpret_cast<char*>(g_acd_groups_begin_cookie);
  return r;
}

kfgr_result_t<vs_acdgrpsearchinfo2listinfo_t> kfgr__vs_acdgrpsearch_next2(vs_acdgrpsearch_next2_arg_t arg) {
  g_acd_groups_next = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_acd_groups_next, code), g_acd_groups_next; };
  uint8_t state[16] = {};
  const vs_cookie_t& cookie = arg.cookie;
  if (!cookie.cookie.cookie_val || cookie.cookie.cookie_len < 12 || cookie.cookie.cookie_len > 16) return fail(12);
  std::memcpy(state, cookie.cookie.cookie_val, cookie.cookie.cookie_len);
  const bool first = get_u32(state, 0) == 1;
  const uint32_t kind = get_u32(state, 4), uid = get_u32(state, 8);
  uint32_t last = first ? 0 : get_u16(state, 12);
  if (kind > VS_ACDGRPSEARCH_USER || (kind != VS_ACDGRPSEARCH_ALL && !user_exists(uid))) return fail(12);
  if (last > 40) return fail(12);
  const uint32_t n = std::min<uint32_t>(arg.n, 10);
  uint32_t taken = 0;
  bool user_has_groups = true;
  if (kind != VS_ACDGRPSEARCH_ALL) {
    std::vector<uint8_t> refs;
    uint32_t count = 0;
    if (member_list(dbv241__06_get_ben_ass_refrec, &uid, kRef, 1, refs, &count) != DBV_OK) return fail(11);
    user_has_groups = count > 0 || get_u32(refs.data(), 4) > 0;
  }
  bool from_start = first;
  while (user_has_groups && taken < n) {
    static uint8_t list[12 + 10 * kAcd];
    std::memset(list, 0, 12);
    put_u16(list, 0, sizeof list);
    uint16_t after = static_cast<uint16_t>(last);
    uint32_t v = dbv246__01_dld_acd_gruppe(from_start ? nullptr : &after, list, 10, from_start ? 0 : 1, kfgr::client());
    if (v == DBV_NOT_FOUND) break;
    if (v != DBV_OK) return fail(11);
    const uint32_t got = get_u32(list, 4);
    from_start = false;
    for (uint32_t i = 0; i < got && taken < n; ++i) {
      const uint8_t* acd = list + 12 + i * kAcd;
      last = get_u16(acd, DBX__A24601_ACD_GRP_NR_OFFSET);
      uint8_t ug[kUserGroup];
      if (dbv246__02_get_acd_ass_grp(acd + DBX__A24601_ACD_GRP_NR_OFFSET, ug, kfgr::client()) != DBV_OK) continue;
      const uint32_t gid = get_u32(ug, DBX__A24001_ID_OFFSET);
      if (kind != VS_ACDGRPSEARCH_ALL) {
        uint8_t key[8], ref[kRef];
        put_u32(key, 0, gid);
        put_u32(key, 4, uid);
        if (dbv242__01_get_ben_grp_ref(key, ref, kfgr::client()) != DBV_OK) continue;
      }
      if (acd_groups_info_read(gid, g_acd_groups_found[taken]) == 0) ++taken;
    }
    if (got < 10) break;
  }
  put_u32(g_acd_groups_next_cookie, 0, 0);
  put_u32(g_acd_groups_next_cookie, 4, kind);
  put_u32(g_acd_groups_next_cookie, 8, uid);
  put_u32(g_acd_groups_next_cookie, 12, last);
  g_acd_groups_next.value.cookie.cookie.cookie_len = sizeof g_acd_groups_next_cookie;
  g_acd_groups_next.value.cookie.cookie.cookie_val = reinterpret_cast<char*>(g_acd_groups_next_cookie);
  g_acd_groups_next.value.n = taken;
  g_acd_groups_next.value.acdgrpinfo2list.vs_acdgrpinfo2list_t_len = taken;
  g_acd_groups_next.value.acdgrpinfo2list.vs_acdgrpinfo2list_t_val = g_acd_groups_found;
  return g_acd_groups_next;
}

kfgr_result_t<vs_bool_t> kfgr__vs_acdgrpsearch_end(vs_cookie_t) {
  kfgr_result_t<vs_bool_t> r;
  // Closing holds nothing to free; the answer is false whatever the cookie, as callers expect.
  r.value = vs_bool_false;
  return r;
}

kfgr_result_t<kfgr_enumlist_t> kfgr__vs_acdgrpautoherauslist_get_cand() {
  static const uint32_t values[] = {VS_ACDGRPAUTOHERAUS_JA, VS_ACDGRPAUTOHERAUS_NEIN};
  kfgr_result_t<kfgr_enumlist_t> r;
  r.value = {2, values};
  return r;
}

kfgr_result_t<kfgr_enumlist_t> kfgr__vs_acdgrpmohlist_get_cand() {
  static const uint32_t values[] = {VS_ACDGRPMOH_NONE, VS_ACDGRPMOH_K1, VS_ACDGRPMOH_K2, VS_ACDGRPMOH_K3,
                                    VS_ACDGRPMOH_K4};
  kfgr_result_t<kfgr_enumlist_t> r;
  r.value = {5, values};
  return r;
}
