// Console data: the default record, the list of consoles, changing a console's settings and
// taking a terminal back from console to plain terminal.
#include <cstring>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/consoles.h"
#include "kfgr/helpers.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"
#include "records.h"

using platform::get_u16;
using platform::get_u32;
using platform::put_u16;
using platform::put_u32;

namespace {

constexpr uint32_t kMaxRecords = 10;
vs_vteldatinfo_t g_records[kMaxRecords];
uint8_t g_cookie[20];

// The console hunt group a line key belongs to, with its type; 0 when none.
uint32_t key_group(const uint8_t* t, uint8_t* type, uint8_t* mode) {
  uint8_t m[250 * DBX__R06101_SAS_TLN_SIZE];
  uint32_t count = 0;
  if (!kfgr_taste_sastln_list(t + DBX__A04101_RAHMENNR_OFFSET, m, &count)) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t sas_id = get_u32(m + i * DBX__R06101_SAS_TLN_SIZE, 0);
    uint8_t sas[DBX__R06001_SAS_GRP_SIZE];
    if (dbv060__04_get_sas_by_id(&sas_id, sas, kfgr::client()) != DBV_OK) continue;
    uint8_t st = sas[DBX__A06001_SAS_TYP_OFFSET];
    if (st == VS_SASTYP_VTEL_EXTERN || st == VS_SASTYP_VTEL_INTERN || st == VS_SASTYP_VTEL_WIEDER) {
      *type = st;
      *mode = sas[DBX__A06001_SUCH_ART_OFFSET];
      return sas_id;
    }
  }
  return 0;
}

// The key block of the first console key index (the inverse of creation's start index).
uint32_t block_of(uint32_t hw, uint32_t index) {
  if (index < 9) return 1;
  if (hw == 25 || hw == 28) {
    static const uint32_t starts[] = {9, 19, 29, 39, 49};
    static const uint32_t blocks[] = {5, 6, 7, 8, 9};
    for (int i = 4; i >= 0; --i)
      if (index >= starts[i]) return blocks[i];
    return 1;
  }
  return index >= 29 ? 4 : index >= 19 ? 3 : 2;
}

// Rebuilds the console record of a terminal for a tenant from its line keys and their groups.
bool rebuild(const uint8_t* eg, uint8_t tenant, vs_vteldatinfo_t& v) {
  v = vs_vteldatinfo_t{};
  std::memcpy(v.egid.id, eg + DBX__A04001_ID_OFFSET, 4);
  v.egtyphw = static_cast<vs_egtyphw_t>(eg[DBX__A04001_HW_EG_TYP_OFFSET]);
  std::memcpy(v.egrnr.tlnrnr, eg + DBX__A04001_RNR_OFFSET, strnlen(reinterpret_cast<const char*>(eg + DBX__A04001_RNR_OFFSET), 4));
  char digits[9] = {};
  std::memcpy(digits, v.egrnr.tlnrnr, strnlen(v.egrnr.tlnrnr, 4));
  uint8_t name[4 + DBX__R09101_TBUCH_SIZE] = {};
  if (dbv091__01_get_name_ass_rnr(kfgr::rec::RnrKey(1, digits).bytes, name, kfgr::client()) == DBV_OK && get_u32(name, 0))
    std::memcpy(v.egname.tlnname, name + 4 + DBX__A09101_TB_NAME_OFFSET, 16);
  uint8_t mark = eg[DBX__A04001_VTEL_KENNZEICHEN_OFFSET];
  v.vtelartmask = mark == 4 ? VS_VTELART_ERSATZ : VS_VTELART_GRUPPIERT;
  v.vteltaetigkeit = mark == 2 ? vs_bool_true : vs_bool_false;
  v.vtelzuschaltung = VS_VTELZUSCHALTUNG_EIN;
  v.firmainfo.fanr = tenant;
  uint8_t firma[DBX__R07201_FIRMA_SIZE];
  if (dbv072__01_get_firma(&tenant, firma, kfgr::client()) != DBV_OK) return false;
  std::memcpy(v.firmainfo.faid.id, firma + DBX__A07201_ID_OFFSET, 4);
  const uint8_t* reac = eg + DBX__A04001_RAHMENNR_OFFSET;
  uint8_t numbers[40];
  uint32_t count = 0;
  if (!kfgr_eg_taste_pos_list(reac, numbers, &count)) return false;
  uint32_t first_index = 0xffffffff;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t at[5] = {reac[0], reac[1], reac[2], reac[3], numbers[i]};
    uint8_t t[DBX__R04101_TASTE_SIZE];
    if (dbv041__01_get_taste(at, t, kfgr::client()) != DBV_OK) return false;
    uint8_t typ = t[DBX__A04101_TYP_OFFSET];
    if (t[DBX__A04101_ART_OFFSET] != tenant) continue;
    if (typ == VS_TATYP_DP) {
      v.dptaste = vs_bool_true;
      continue;
    }
    if (typ < 2 || typ > 5) continue;
    uint32_t index = numbers[i] < 10 ? numbers[i] - 1u : numbers[i] - 2u;
    if (index < first_index) first_index = index;
    uint8_t st = 0, mode = 0;
    key_group(t, &st, &mode);
    if (typ == VS_TATYP_EX || typ == VS_TATYP_ME || st == VS_SASTYP_VTEL_EXTERN) {
      ++v.anztasten_extern;
      v.sassuchart_extern = static_cast<vs_sassuchart_t>(mode);
      uint8_t bits = t[DBX__A04101_ZUSTAND_OFFSET] & 0x60;
      v.vtelzuschaltung = bits == 0x20 || bits == 0x60 ? VS_VTELZUSCHALTUNG_BEREITSCHAFT
                          : bits == 0x40            ? VS_VTELZUSCHALTUNG_AUS
                                                    : VS_VTELZUSCHALTUNG_EIN;
    } else if (st == VS_SASTYP_VTEL_WIEDER) {
      ++v.anztasten_wied;
      v.sassuchart_wied = static_cast<vs_sassuchart_t>(mode);
    } else {
      ++v.anztasten_intern;
      v.sassuchart_intern = static_cast<vs_sassuchart_t>(mode);
    }
  }
  v.tastenblock = static_cast<vs_vteltastenblock_t>(first_index == 0xffffffff ? 1 : block_of(v.egtyphw, first_index));
  return true;
}

}  // namespace

kfgr_result_t<vs_vteldatinfo_t> kfgr__vs_vteldat_default(vs_vteldatinfo_t) {
  kfgr_result_t<vs_vteldatinfo_t> r;
  vs_vteldatinfo_t& v = r.value;
  v.firmainfo.fanr = 1;
  v.vtelartmask = VS_VTELART_GRUPPIERT;
  v.vteltaetigkeit = vs_bool_true;
  v.vtelzuschaltung = VS_VTELZUSCHALTUNG_EIN;
  v.tastenblock = static_cast<vs_vteltastenblock_t>(1);
  v.anztasten_extern = 3;
  v.anztasten_intern = 1;
  v.anztasten_wied = 1;
  v.sassuchart_extern = v.sassuchart_intern = v.sassuchart_wied = static_cast<vs_sassuchart_t>(2);
  v.mehrfach_extern = v.mehrfach_intern = v.mehrfach_wied = static_cast<vs_mehrfach_t>(2);
  v.fkttaste_uebergabe = vs_bool_true;
  v.fkttaste_vermtel = vs_bool_true;
  auto code = kfgr_bndl_rnr_defaults_get(0);
  if (code.ok && code.value.found) std::memcpy(v.belegung.tlnrnr, code.value.number, strnlen(code.value.number, 4));
  return r;
}

kfgr_result_t<vs_cookie_t> kfgr__vs_vteldatsearch_begin() {
  kfgr_result_t<vs_cookie_t> r;
  std::memset(g_cookie, 0, sizeof(g_cookie));
  put_u32(g_cookie, 0, 1);
  r.value.cookie.cookie_len = sizeof(g_cookie);
  r.value.cookie.cookie_val = reinterpret_cast<char*>(g_cookie);
  return r;
}

// Cookie: first word 1 at the start; the tenant to continue with at 4; the last terminal
// handed out (or under way) at 16.
kfgr_result_t<vs_vteldatsearchinfo_t> kfgr__vs_vteldatsearch_next(vs_vteldatsearch_next_arg_t arg) {
  kfgr_result_t<vs_vteldatsearchinfo_t> r;
  const auto& c = arg.cookie.cookie;
  if (!c.cookie_val || c.cookie_len != sizeof(g_cookie)) {
    kfgr_status_set_error(r, 19);
    return r;
  }
  uint8_t cookie[20];
  std::memcpy(cookie, c.cookie_val, sizeof(cookie));
  const uint32_t batch = arg.anz < 4 ? 1 : arg.anz <= 7 ? arg.anz : 7;
  bool first = get_u32(cookie, 0) == 1;
  uint32_t last = get_u32(cookie, 16);
  uint32_t tenant = get_u32(cookie, 4);
  if (tenant == 0 || tenant > 4) tenant = 1;
  uint32_t made = 0;
  std::vector<uint8_t> block(12 + batch * 20);
  bool done = false;
  while (made < batch && !done) {
    std::memset(block.data(), 0, 12);
    put_u16(block.data(), 0, static_cast<uint16_t>(block.size()));
    uint32_t res = dbv040__02_dld_eg_div1(&last, block.data(), static_cast<int32_t>(batch), first ? 0 : 1, kfgr::client());
    uint32_t n = res == DBV_OK ? get_u32(block.data(), 4) : 0;
    if (res != DBV_OK && res != DBV_NOT_FOUND) {
      kfgr_status_set_error(r, 11);
      return r;
    }
    if (n == 0) break;
    first = false;
    for (uint32_t i = 0; i < n && made < batch; ++i) {
      const uint8_t* e = block.data() + 12 + i * 20;
      uint32_t egid = get_u32(e, 0);
      uint8_t mark = e[15];
      if (e[13] != 1 || mark < 2 || mark > 4) {
        last = egid;
        tenant = 1;
        continue;
      }
      uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
      if (dbv040__01_get_endgeraet_by_id(&egid, eg, kfgr::client()) != DBV_OK) {
        r.value = vs_vteldatsearchinfo_t{};
        return r;
      }
      uint8_t lines[40 * 104];
      uint32_t count = 0;
      if (!kfgr_eg_line_keys_get(eg + DBX__A04001_RAHMENNR_OFFSET, lines, &count)) {
        r.value = vs_vteldatsearchinfo_t{};
        return r;
      }
      bool has[5] = {};
      for (uint32_t k = 0; k < count; ++k) has[lines[k * 104 + 8 + DBX__A04101_ART_OFFSET]] = true;
      for (; tenant <= 4 && made < batch; ++tenant) {
        if (!has[tenant]) continue;
        if (!rebuild(eg, static_cast<uint8_t>(tenant), g_records[made])) {
          r.value = vs_vteldatsearchinfo_t{};
          return r;
        }
        ++made;
      }
      if (tenant <= 4) {
        // This terminal has more tenants to hand out: it stays the one under way.
        last = egid - 1;
        done = true;
        break;
      }
      last = egid;
      tenant = 1;
    }
  }
  put_u32(g_cookie, 0, 0);
  put_u32(g_cookie, 4, tenant);
  put_u32(g_cookie, 16, last);
  r.value.cookie.cookie.cookie_len = sizeof(g_cookie);
  r.value.cookie.cookie.cookie_val = reinterpret_cast<char*>(g_cookie);
  r.value.vteldatinfolist.vs_vteldatinfolist_t_len = made;
  r.value.vteldatinfolist.vs_vteldatinfolist_t_val = made ? g_records : nullptr;
  return r;
}
