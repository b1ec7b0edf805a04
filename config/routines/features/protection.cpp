// The protection group of a subscriber's active features: call protection, call-waiting and
// intrusion protection, dialling restriction, intercom, hotline, room monitoring and the waived
// service passwords; read, written and listed for terminals, keys and hunt groups.
#include <cstring>
#include <initializer_list>
#include <vector>

#include "../keys/keys_internal.h"
#include "common.h"
#include "kfgr/features.h"
#include "kfgr/helpers.h"
#include "kfgr/kfgr_vs.h"
#include "kfgr/transaction.h"
#include "search.h"

using namespace kfgr::features;

namespace {

// Bits of the terminal's protection byte and of the key's state byte.
constexpr uint8_t kInternal = 0x02, kExternal = 0x04, kDialRestriction = 0x80;

bool one_of(uint32_t v, std::initializer_list<uint32_t> set) {
  for (uint32_t x : set)
    if (x == v) return true;
  return false;
}

vs_aktlmanrufschutz_t protection_of(uint8_t bits) {
  vs_aktlmanrufschutz_t p{};
  const bool i = bits & kInternal, e = bits & kExternal;
  p.typ = static_cast<vs_anrufschutztyp_t>(i && e ? 3 : i ? 1 : e ? 2 : 0);
  p.state = static_cast<vs_tristate_t>(i || e ? 1 : 0);
  return p;
}

uint32_t eg_attr_get(const uint8_t port_key[4], uint32_t field, uint8_t* value) {
  return dbv040__01_gen_get_eg_attr(DBX__C04001_REAC, port_key, field, value, kfgr::client());
}
uint32_t eg_attr_set(const uint8_t port_key[4], uint32_t field, uint8_t value) {
  return dbv040__01_gen_set_eg_attr(DBX__C04001_REAC, port_key, field, &value, kfgr::client());
}
uint32_t eg_attr_set_all(const uint8_t port_key[4], uint32_t field, uint8_t value) {
  uint8_t key[5] = {};
  std::memcpy(key, port_key, 4);
  return kfgr_eg_attr_set_all(DBX__C04001_REAC, key, field, &value, kfgr::client());
}

vs_aktlmschutzinfo_t g_protection_info;

}  // namespace

kfgr_result_t<vs_aktlmschutzinfo_t> kfgr__vs_aktlmschutzinfo_get(vs_aktlmid_t in) {
  kfgr_result_t<vs_aktlmschutzinfo_t> r;
  g_protection_info = vs_aktlmschutzinfo_t{};
  vs_aktlmschutzinfo_t& v = g_protection_info;
  auto fail = [&](uint32_t code) {
    kfgr_status_set_error(r, code);
    return r;
  };
  const Digits number = digits_of(in.rnr);
  uint8_t rnr[kRnr];
  if (number.empty() || read_rnr(1, number, rnr) != DBV_OK) return fail(11);
  if (!kfgr_digits_valid(1, number.text)) return fail(12);
  const uint32_t type = in.type;
  if (type < 1 || type > 9) return fail(11);
  if (is_terminal_kind(type)) {
    uint8_t eg[kEg];
    uint32_t res = read_eg_by_id(id_of(in.objectid), eg);
    if (res != DBV_OK) return fail(res == DBV_NOT_FOUND ? 20 : 11);
    const uint8_t egtyp = eg[DBX__A04001_TYP_OFFSET], hw = eg[DBX__A04001_HW_EG_TYP_OFFSET];
    const uint8_t bits = eg[DBX__A04001_TLN_ZUST1_OFFSET];
    v.anrufschutz = protection_of(bits);
    if (type == kMsn) v.anrufschutz = {static_cast<vs_anrufschutztyp_t>(0), static_cast<vs_tristate_t>(2)};
    v.anklopfschutz = static_cast<vs_tristate_t>(eg[DBX__A04001_ANKLOPFSCHUTZ_OFFSET]);
    v.aufschaltschutz = static_cast<vs_tristate_t>(eg[DBX__A04001_AUFSCHALTESCHUTZ_OFFSET]);
    v.wahleinschr = static_cast<vs_tristate_t>(bits & kDialRestriction ? 1 : 0);
    v.gegensprechen = static_cast<vs_tristate_t>(eg[DBX__A04001_GEGEN_SPR_OFFSET]);
    v.raumueberwach = static_cast<vs_tristate_t>(eg[DBX__A04001_RAUM_UEB_AKTIV_OFFSET]);
    // Hotline: on the key that owns the number when the number says so, else on the terminal.
    // The destination hangs on the record whose hotline byte is used.
    uint8_t hot = eg[DBX__A04001_BER_HOTLINE_OFFSET];
    kfgr::keys::HotlineSource source{u32(eg, DBX__A04001_ID_OFFSET), true};
    // The authorisations keep the hotline of a terminal whose number is on a key (every type but
    // the MSN terminal) on that key, as the number's mark 2 says.
    const bool on_key = rnr[DBX__A09201_RNR_ZUSATZ_OFFSET] == 2 ||
                        (rnr[DBX__A09201_RNR_BEW_ERG_OFFSET] == 2 && egtyp != 2 && egtyp != 18);
    if (on_key) {
      uint8_t owner[12] = {};
      res = dbv092__05_get_rnr_ass_taste(RnrKey(1, number).bytes, owner, kfgr::client());
      if (res != DBV_OK && res != DBV_NOT_FOUND) return fail(11);
      if (res != DBV_OK || !u32(owner, 0)) return fail(20);
      uint8_t t[kTaste];
      res = dbv041__01_get_taste(owner + 4, t, kfgr::client());
      if (res != DBV_OK) return fail(res == DBV_NOT_FOUND ? 20 : 11);
      hot = t[DBX__A04101_BER_HOTLINE_OFFSET];
      source = {kfgr_taste_master_id_get(u32(t, DBX__A04101_ID_OFFSET)), false};
    }
    if (hot == 2) {
      v.hotline.hotlinetyp = static_cast<vs_hotline_t>(2);
      v.hotline.state = static_cast<vs_tristate_t>(1);
      kfgr::keys::hotline_read(source, v.hotline.zielrnr.zielrnr);
    } else if (hot == 3) {
      v.hotline.hotlinetyp = static_cast<vs_hotline_t>(3);
      v.hotline.state = static_cast<vs_tristate_t>(egtyp == 22 ? 2 : 1);
    } else if (egtyp == 22) {
      v.hotline.state = static_cast<vs_tristate_t>(2);
    }
    if (one_of(hw, {2, 3, 4, 5, 6, 9, 11, 12, 17, 18, 21, 24, 25, 27, 28})) {
      v.tlnservicepwfrei = static_cast<vs_tristate_t>(eg[DBX__A04001_PW_GERAET_OFFSET]);
      v.systemservicepwfrei = static_cast<vs_tristate_t>(eg[DBX__A04001_PW_TK_ANL_FREI_OFFSET]);
    } else {
      v.tlnservicepwfrei = v.systemservicepwfrei = static_cast<vs_tristate_t>(2);
    }
    name_of(Digits(reinterpret_cast<const char*>(eg + DBX__A04001_RNR_OFFSET), 5), v.name.tlnname);
    uint32_t systel = hw;
    if (egtyp == 20 && hw == 0) {
      uint8_t sub[184 + 90] = {};
      systel = 0;
      if (dbv040__01_get_endg_untertyp(eg + DBX__A04001_RAHMENNR_OFFSET, sub, kfgr::client()) == DBV_OK &&
          u32(sub, 180)) {
        const uint8_t b = sub[195];
        systel = b == 1 ? 16 : b == 2 ? 15 : b == 3 ? 20 : 0;
      }
    }
    v.infostruct.systeltyp = static_cast<vs_egtyphw_t>(systel);
    if (type == kVudareInPar || type == kAnalogInPar) v.infostruct.paridx = eg[DBX__A04001_PAR_EG_INDEX_OFFSET];
  } else if (is_key_kind(type)) {
    uint8_t t[kTaste];
    uint32_t res = read_taste_by_id(id_of(in.objectid), t);
    if (res != DBV_OK) return fail(res == DBV_NOT_FOUND ? 20 : 11);
    v.anrufschutz = protection_of(t[DBX__A04101_ZUSTAND_OFFSET]);
    v.infostruct.tatyp = static_cast<vs_tatyp_t>(t[DBX__A04101_TYP_OFFSET]);
    uint8_t eg[kEg];
    if (read_eg(t + DBX__A04101_RAHMENNR_OFFSET, eg) == DBV_OK) {
      number_field(v.infostruct.infornr.tlnrnr, eg, DBX__A04001_RNR_OFFSET);
      if (type == kTasteInPar) v.infostruct.paridx = eg[DBX__A04001_PAR_EG_INDEX_OFFSET];
    }
  } else {
    uint8_t sas[kSas];
    uint32_t res = read_sas_by_id(id_of(in.objectid), sas);
    if (res != DBV_OK) return fail(res == DBV_NOT_FOUND ? 20 : 11);
    const uint8_t styp = sas[DBX__A06001_SAS_TYP_OFFSET];
    if (styp != 7 && styp != 8) return fail(12);
    v.infostruct.sastyp = static_cast<vs_sassuchart_t>(styp);
    v.anrufschutz.typ = static_cast<vs_anrufschutztyp_t>(sas[DBX__A06001_ANRUF_SCHUTZ_OFFSET]);
    v.anrufschutz.state = static_cast<vs_tristate_t>(sas[DBX__A06001_ANRUF_SCHUTZ_OFFSET] ? 1 : 0);
    name_of(Digits(reinterpret_cast<const char*>(sas + DBX__A06001_SAS_RNR_OFFSET), 5), v.name.tlnname);
  }
  v.objectid = in.objectid;
  v.react = in.react;
  v.rnr = in.rnr;
  v.type = in.type;
  r.value = v;
  return r;
}

kfgr_result_t<kfgr_none_t> kfgr_anrufschutz_set(const kfgr_anrufschutz_req_t& req) {
  kfgr_result_t<kfgr_none_t> r;
  dbv_client_t* c = kfgr::client();
  auto fail = [&](uint32_t code, uint8_t field) {
    kfgr_status_set_error_at(r, code, field);
    return r;
  };
  if (req.action < 1 || req.action > 4) return fail(32, 2);
  if (req.key_flag > 1) return fail(32, 3);
  if (req.typ > 3 || (req.typ == 0 && (req.action == 1 || req.action == 3))) return fail(32, 4);
  const size_t nlen = strnlen(req.number, 25);
  if (req.number_flag > 1 || (req.number_flag == 1 && (nlen == 0 || nlen > 24))) return fail(32, 5);
  char number[25] = {};
  if (req.number_flag == 1) std::memcpy(number, req.number, nlen);

  // Whom the request protects: a hunt group, a key, or a terminal (by its port key).
  uint8_t port_key[4];
  std::memcpy(port_key, req.port_key, 4);
  bool resolved = false;
  uint8_t sas_image[kSas] = {};
  bool sas = false;
  auto hunt_group = [&]() -> uint32_t {
    uint8_t owner[4 + kSas] = {};
    uint32_t res = dbv092__15_get_rnr_ass_sas(RnrKey(1, Digits(number, 9)).bytes, owner, c);
    if (res != DBV_OK && res != DBV_NOT_FOUND) return 11;
    if (res != DBV_OK || !u32(owner, 0)) return 20;
    const uint8_t t = owner[4 + DBX__A06001_SAS_TYP_OFFSET];
    if (t != 7 && t != 8) return 20;
    std::memcpy(sas_image, owner + 4, kSas);
    sas = true;
    return 0;
  };
  if (req.number_flag == 1) {
    uint8_t group = 0;
    if (eg_attr_get(port_key, DBX__A04001_ZIFF_BEW_GRP, &group) != DBV_OK) {
      if (uint32_t code = hunt_group()) return fail(code, code == 20 ? 5 : 0);
    } else {
      uint32_t found = 0;
      uint8_t owner_key[4];
      // A terminal without a group of its own evaluates in group 1.
      if (!kfgr_rnr_owner_get(group ? group : 1, number, owner_key, &found)) return fail(11, 0);
      if (!found) {
        if (uint32_t code = hunt_group()) return fail(code, code == 20 ? 5 : 0);
      } else {
        std::memcpy(port_key, owner_key, 4);
        resolved = true;
      }
    }
  }
  if (req.action == 1 || req.action == 3) {
    uint16_t feature = 54;
    uint8_t lm[DBX__R00501_LM_SIZE];
    uint32_t res = dbv005__01_get_lm(&feature, lm, c);
    if (res == DBV_NOT_FOUND) return fail(22, 2);
    if (res != DBV_OK) return fail(11, 0);
    if (!sas && !resolved) {
      uint8_t authorised = 0;
      if (eg_attr_get(port_key, DBX__A04001_BER_ANRUFSCH, &authorised) != DBV_OK) return fail(11, 0);
      if (authorised == 0) return fail(23, 0);
    }
  }
  if (req.action == 3 || req.action == 4) return r;
  const uint8_t want = req.action == 1 ? static_cast<uint8_t>((req.typ & 1 ? kInternal : 0) | (req.typ & 2 ? kExternal : 0))
                                       : 0;
  if (sas) {
    const uint8_t value = req.action == 1 ? static_cast<uint8_t>(req.typ) : 0;
    const uint32_t id = u32(sas_image, DBX__A06001_ID_OFFSET);
    if (dbv060__07_set_anruf_schutz(&id, &value, c) != DBV_OK) return fail(11, 0);
    return r;
  }
  // Key bits on the key and the same key of every part, written where they change.
  auto key_bits = [&](const uint8_t pos[5]) -> bool {
    uint8_t t[kTaste];
    if (dbv041__01_get_taste(pos, t, c) != DBV_OK) return false;
    const uint8_t now = t[DBX__A04101_ZUSTAND_OFFSET];
    const uint8_t next = static_cast<uint8_t>((now & ~(kInternal | kExternal)) | want);
    if (next == now) return true;
    return kfgr_taste_attr_set_all(DBX__C04101_REACT, pos, DBX__A04101_ZUSTAND, &next) == 0;
  };
  if (req.key_flag == 1) {
    uint8_t pos[5];
    std::memcpy(pos, port_key, 4);
    pos[4] = req.key_nr;
    return key_bits(pos) ? r : fail(11, 0);
  }
  uint8_t eg[kEg];
  if (read_eg(port_key, eg) != DBV_OK) return fail(11, 0);
  if (resolved) {
    const Digits own(reinterpret_cast<const char*>(eg + DBX__A04001_RNR_OFFSET), 5);
    if (std::strncmp(own.text, number, 9) != 0) {
      // A number of one of the terminal's keys: the first line key of kind 2 or 4 with it.
      uint8_t numbers[40];
      uint32_t count = 0;
      if (!kfgr_eg_taste_pos_list(port_key, numbers, &count)) return fail(11, 0);
      for (uint32_t i = 0; i < count; ++i) {
        uint8_t pos[5], t[kTaste];
        std::memcpy(pos, port_key, 4);
        pos[4] = numbers[i];
        if (dbv041__01_get_taste(pos, t, c) != DBV_OK) return fail(11, 0);
        const uint8_t kind = t[DBX__A04101_TYP_OFFSET];
        if (kind != 2 && kind != 4) continue;
        char key_number[26] = {};
        if (dbv041__01_gen_get_taste_attr(DBX__C04101_REACT, pos, DBX__A04101_TASTEN_RNR, key_number, c) != DBV_OK)
          continue;
        if (std::strncmp(key_number, number, 9) == 0) return key_bits(pos) ? r : fail(11, 0);
      }
    }
  }
  if (eg[DBX__A04001_TYP_OFFSET] == 2) return fail(32, 0);
  uint8_t now = 0;
  if (eg_attr_get(port_key, DBX__A04001_TLN_ZUST1, &now) != DBV_OK) return fail(11, 0);
  const uint8_t next = static_cast<uint8_t>((now & ~(kInternal | kExternal)) | want);
  if (next != now && eg_attr_set_all(port_key, DBX__A04001_TLN_ZUST1, next) != DBV_OK) return fail(11, 0);
  return r;
}

namespace {

kfgr_anrufschutz_req_t protection_request(const vs_aktlmanrufschutz_t& p) {
  kfgr_anrufschutz_req_t q{};
  if (p.state == 1 && p.typ >= 1 && p.typ <= 3) {
    q.action = 1;
    q.typ = p.typ;
  } else {
    q.action = 2;
  }
  return q;
}

// The code an export reports for a failing call-protection write: a missing authorisation or
// system feature is told as such, anything else as a view failure.
uint32_t protection_code(const kfgr_status_t& s) {
  const uint32_t code = s.errorinfo.code;
  return code == 23 || code == 22 ? code : 11;
}

}  // namespace

kfgr_result_t<vs_aktlmschutzinfo_t> kfgr__vs_aktlmschutzinfo_set(vs_aktlmschutzinfo_t in) {
  kfgr_result_t<vs_aktlmschutzinfo_t> r;
  r.value = in;
  auto fail = [&](uint32_t code) {
    kfgr_status_set_error(r, code);
    return r;
  };
  const Digits number = digits_of(in.rnr);
  uint8_t rnr[kRnr];
  if (number.empty() || read_rnr(1, number, rnr) != DBV_OK) return fail(11);
  const uint32_t type = in.type;
  if (type < 1 || type > 9) return fail(11);

  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  if (is_key_kind(type)) {
    uint8_t t[kTaste];
    uint32_t res = read_taste_by_id(id_of(in.objectid), t);
    if (res != DBV_OK) return fail(res == DBV_NOT_FOUND ? 20 : 11);
    kfgr_anrufschutz_req_t q = protection_request(in.anrufschutz);
    std::memcpy(q.port_key, t + DBX__A04101_RAHMENNR_OFFSET, 4);
    q.key_flag = 1;
    q.key_nr = t[DBX__A04101_TASTEN_NR_OFFSET];
    auto w = kfgr_anrufschutz_set(q);
    if (!w.ok) return fail(protection_code(w));
  } else if (is_sas_kind(type)) {
    kfgr_anrufschutz_req_t q = protection_request(in.anrufschutz);
    q.number_flag = 1;
    std::memcpy(q.number, number.text, 9);
    auto w = kfgr_anrufschutz_set(q);
    if (!w.ok) return fail(protection_code(w));
  } else {
    uint8_t eg[kEg];
    uint32_t res = read_eg_by_id(id_of(in.objectid), eg);
    if (res != DBV_OK) return fail(res == DBV_NOT_FOUND ? 20 : 11);
    const uint8_t* port_key = eg + DBX__A04001_RAHMENNR_OFFSET;
    // Hotline, through the subscriber's authorisations.
    const uint32_t hot = in.hotline.hotlinetyp;
    if (hot == 2 || hot == 3) {
      auto list = kfgr__vs_berinfo2list_get(in.objectid);
      if (!list.ok) return fail(list.errorinfo.code);
      std::vector<vs_berinfo2_t> bers(list.value.vs_berinfo2list_t_val,
                                      list.value.vs_berinfo2list_t_val + list.value.vs_berinfo2list_t_len);
      for (vs_berinfo2_t& b : bers) {
        const bool chosen = (b.ber == 9 && hot == 2) || (b.ber == 10 && hot == 3);
        const bool other = (b.ber == 10 && hot == 2) || (b.ber == 9 && hot == 3);
        if (chosen) {
          b.state = static_cast<vs_berstate_t>(in.hotline.state == 1 ? 1 : 0);
          std::memset(b.rnrparam1.zielrnr, 0, sizeof b.rnrparam1.zielrnr);
          std::memcpy(b.rnrparam1.zielrnr, in.hotline.zielrnr.zielrnr, strnlen(in.hotline.zielrnr.zielrnr, 24));
        } else if (other) {
          b.state = static_cast<vs_berstate_t>(0);
          std::memset(b.rnrparam1.zielrnr, 0, sizeof b.rnrparam1.zielrnr);
        }
      }
      vs_berinfo2list_set_arg_t arg{};
      arg.egid = in.objectid;
      arg.berinfo2list.vs_berinfo2list_t_len = static_cast<u_int>(bers.size());
      arg.berinfo2list.vs_berinfo2list_t_val = bers.data();
      auto w = kfgr__vs_berinfo2list_set(arg);
      if (!w.ok) return fail(w.errorinfo.code);
    }
    // Protection bytes; a tristate 2 leaves its byte as it is.
    auto byte_of = [](vs_tristate_t s) { return static_cast<uint8_t>(s); };
    if (in.anklopfschutz != 2 && eg_attr_set_all(port_key, DBX__A04001_ANKLOPFSCHUTZ, byte_of(in.anklopfschutz)) != DBV_OK)
      return fail(11);
    if (in.aufschaltschutz != 2 &&
        eg_attr_set_all(port_key, DBX__A04001_AUFSCHALTESCHUTZ, byte_of(in.aufschaltschutz)) != DBV_OK)
      return fail(11);
    if (in.wahleinschr != 2) {
      uint8_t bits = eg[DBX__A04001_TLN_ZUST1_OFFSET];
      bits = static_cast<uint8_t>(in.wahleinschr == 1 ? bits | kDialRestriction : bits & ~kDialRestriction);
      if (eg_attr_set_all(port_key, DBX__A04001_TLN_ZUST1, bits) != DBV_OK) return fail(11);
    }
    if (in.gegensprechen != 2 && eg_attr_set(port_key, DBX__A04001_GEGEN_SPR, byte_of(in.gegensprechen)) != DBV_OK)
      return fail(11);
    if (in.raumueberwach != 2 && eg_attr_set(port_key, DBX__A04001_RAUM_UEB_AKTIV, byte_of(in.raumueberwach)) != DBV_OK)
      return fail(11);
    if (in.anrufschutz.state != 2) {
      kfgr_anrufschutz_req_t q = protection_request(in.anrufschutz);
      std::memcpy(q.port_key, port_key, 4);
      auto w = kfgr_anrufschutz_set(q);
      if (!w.ok) return fail(protection_code(w));
      r.value.anrufschutz.state = static_cast<vs_tristate_t>(in.anrufschutz.state == 1 ? 1 : 0);
    }
    if (in.tlnservicepwfrei != 2 && eg_attr_set(port_key, DBX__A04001_PW_GERAET, byte_of(in.tlnservicepwfrei)) != DBV_OK)
      return fail(11);
    if (in.systemservicepwfrei != 2 &&
        eg_attr_set(port_key, DBX__A04001_PW_TK_ANL_FREI, byte_of(in.systemservicepwfrei)) != DBV_OK)
      return fail(11);
  }
  if (uint32_t v = tx.commit()) return fail(kfgr_dbv_error_map(v));
  return r;
}

// ---- search -------------------------------------------------------------------------------

namespace {

vs_aktlmschutzinfo_t g_protection_list[kBatch];

bool protection_any_on(const vs_aktlmschutzinfo_t& v) {
  return v.anrufschutz.state == 1 || v.anklopfschutz == 1 || v.aufschaltschutz == 1 || v.wahleinschr == 1 ||
         v.gegensprechen == 1 || v.hotline.state == 1 || v.raumueberwach == 1 || v.tlnservicepwfrei == 1 ||
         v.systemservicepwfrei == 1;
}

}  // namespace

kfgr_result_t<vs_cookie_t> kfgr__vs_aktlmschutzsearch_begin(vs_bool_t all) { return number_search_begin(all, 1); }

kfgr_result_t<vs_aktlmschutzinfolistinfo_t> kfgr__vs_aktlmschutzsearch_next(vs_cookie_t cookie, unsigned int) {
  kfgr_result_t<vs_aktlmschutzinfolistinfo_t> r;
  uint32_t n = 0;
  if (uint32_t code = filtered_search_next(cookie, 1, false, kfgr__vs_aktlmschutzinfo_get, protection_any_on, g_protection_list, n, r.value.cookie))
    return kfgr_status_set_error(r, code), r;
  r.value.aktlmschutzinfolist.vs_aktlmschutzinfolist_t_len = n;
  r.value.aktlmschutzinfolist.vs_aktlmschutzinfolist_t_val = g_protection_list;
  return r;
}
