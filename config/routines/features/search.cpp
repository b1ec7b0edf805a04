// The subscribers behind a call number, for the searches of the protection and forwarding
// groups.
#include "search.h"

#include "kfgr/kfgr_vs.h"

namespace kfgr::features {

kfgr_result_t<vs_cookie_t> number_search_begin(vs_bool_t all, uint32_t family) {
  static NumberCookie states[3];
  static kfgr_result_t<vs_cookie_t> results[3];
  NumberCookie& st = states[family];
  st = NumberCookie{};
  st.start = 1;
  st.all = all ? 1 : 0;
  kfgr_result_t<vs_cookie_t>& r = results[family];
  r = kfgr_result_t<vs_cookie_t>{};
  r.value.cookie.cookie_len = sizeof st;
  r.value.cookie.cookie_val = reinterpret_cast<char*>(&st);
  return r;
}

namespace {

vs_aktlmid_t subscriber(uint32_t id, const uint8_t rnr[kRnr], uint32_t kind) {
  vs_aktlmid_t s{};
  s.objectid = id_from(id);
  number_field(s.rnr.tlnrnr, rnr, DBX__A09201_RNR_OFFSET);
  s.type = static_cast<vs_aktlmtyp_t>(kind);
  return s;
}

void react_of(vs_react_t& r, const uint8_t* pos, bool with_key) {
  r.r = pos[0], r.e = pos[1], r.a = pos[2], r.c = pos[3];
  r.t = with_key ? pos[4] : 0;
}

}  // namespace

int subscribers_of(const uint8_t rnr[kRnr], bool sas_all, vs_aktlmid_t out[kPerNumber]) {
  dbv_client_t* c = client();
  uint8_t key[10];
  key[0] = 1;
  std::memcpy(key + 1, rnr + DBX__A09201_RNR_OFFSET, 9);
  int n = 0;
  switch (rnr[DBX__A09201_RNR_BEW_ERG_OFFSET]) {
    case 1: {
      uint8_t owner[8] = {};
      uint32_t res = dbv092__04_get_rnr_ass_eg(key, owner, c);
      if (res == DBV_NOT_FOUND || (res == DBV_OK && !u32(owner, 0))) return 0;
      if (res != DBV_OK) return -1;
      uint8_t eg[kEg];
      if (read_eg(owner + 4, eg) != DBV_OK) return 0;
      const uint32_t kind = terminal_kind(eg) ? terminal_kind(eg) : kMsn;
      out[n] = subscriber(u32(eg, DBX__A04001_ID_OFFSET), rnr, kind);
      react_of(out[n++].react, eg + DBX__A04001_RAHMENNR_OFFSET, false);
      return n;
    }
    case 2: {
      if (rnr[DBX__A09201_RNR_TYP_OFFSET] != 1) return 0;
      uint8_t owner[12] = {};
      uint32_t res = dbv092__05_get_rnr_ass_taste(key, owner, c);
      if (res == DBV_NOT_FOUND || (res == DBV_OK && !u32(owner, 0))) return 0;
      if (res != DBV_OK) return -1;
      uint8_t eg[kEg];
      if (read_eg(owner + 4, eg) != DBV_OK) return 0;
      // The key on every part of its terminal, each followed by that part's terminal.
      kfgr_eg_part_table_t parts{};
      std::memcpy(parts[0], owner + 4, 4);
      uint32_t count = u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET) ? kfgr_eg_parts_get(parts, c) : 0;
      if (count == 0) std::memcpy(parts[0], owner + 4, 4);
      for (uint32_t p = 0; p < 6; ++p) {
        if (!parts[p][0] && !parts[p][1] && !parts[p][2] && !parts[p][3]) continue;
        uint8_t pos[5];
        std::memcpy(pos, parts[p], 4);
        pos[4] = owner[8];
        uint8_t t[kTaste], peg[kEg];
        if (dbv041__01_get_taste(pos, t, c) != DBV_OK || read_eg(pos, peg) != DBV_OK) continue;
        const uint8_t tkind = t[DBX__A04101_TYP_OFFSET];
        if (tkind != 1 && tkind != 2 && tkind != 4) continue;
        const uint32_t row = terminal_row(peg[DBX__A04001_TYP_OFFSET]);
        if (row != 1 && row != 3) continue;
        const bool par = u32(peg, DBX__A04001_PARALLEL_EG_ID_OFFSET) != 0;
        out[n] = subscriber(u32(t, DBX__A04101_ID_OFFSET), rnr, par ? kTasteInPar : kTaste6);
        react_of(out[n++].react, pos, true);
        if (tkind == 1) {
          out[n] = subscriber(u32(peg, DBX__A04001_ID_OFFSET), rnr, terminal_kind(peg));
          react_of(out[n++].react, pos, false);
        }
        if (n + 2 > static_cast<int>(kPerNumber)) break;
      }
      return n;
    }
    case 3: {
      uint8_t owner[4 + kSas] = {};
      uint32_t res = dbv092__15_get_rnr_ass_sas(key, owner, c);
      if (res == DBV_NOT_FOUND || (res == DBV_OK && !u32(owner, 0))) return 0;
      if (res != DBV_OK) return -1;
      const uint8_t type = owner[4 + DBX__A06001_SAS_TYP_OFFSET];
      const bool parallel = type == 7 || type == 8;
      if (!parallel && !sas_all) return 0;
      out[n++] = subscriber(u32(owner, 4 + DBX__A06001_ID_OFFSET), rnr, parallel ? kSasParallel : kSasKind);
      return n;
    }
    default:
      return 0;
  }
}

}  // namespace kfgr::features
