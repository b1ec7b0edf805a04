// Single call numbers: what a number is, lists by category, free numbers, completions, the
// pick-up check and the trunk and fixed-connection twins of an internal number.
#include <cstring>

#include "kfgr/transaction.h"
#include "numbers.h"

using namespace kfgr::num;

namespace {

// Answers questions about single call numbers and maintains the twins of an internal number in
// groups 6 and 7. Most routines read a number record by group and digits, let its RNR_BEW_ERG byte
// pick the kind, and follow the view of that kind to the terminal, key, trunk or tenant behind it.
// List, candidate and completion results point into static buffers, so a result holds only until
// the same routine runs again. A completion search starts with the begin routine, and each answer
// carries the cookie for the next call. The twin routines are the ones that write, and they do so
// inside a transaction.
constexpr uint32_t kListMax = 2048;
vs_tlnrnr_t g_list[kListMax];
vs_tlnrnr_t g_cand[kListMax];
// The digit branches of the completion search fill at most 11 entries, the start number and ten
// continuations; the table branch stops by itself at 12.
constexpr uint32_t kCompletionMax = 12;
vs_tlnrnr_t g_completion[kCompletionMax];
// Layout: 0 first-call flag, 4 start digits, 8 type, 12 wahlbew, 16 id, 20 table position. The
// position exists only in the 24-byte form handed out after the first search step.
uint8_t g_completion_cookie[24];

template <class T>
kfgr_result_t<T> fail(uint32_t code) {
  kfgr_result_t<T> r;
  kfgr_status_set_error(r, code);
  return r;
}

// Passes the view's result on unchanged, because callers must tell DBV_NOT_FOUND, often a normal
// answer, from a real failure. `out` may be used only after DBV_OK.
uint32_t read_rnr(uint8_t group, const char* digits, size_t width, uint8_t out[DBX__R09201_RNR_SIZE]) {
  return dbv092__01_get_rnr(rnr_key(group, digits, width).bytes, out, kfgr::client());
}

// Bits of the number record itself.
uint32_t record_bits(const uint8_t* rnr) {
  // A type other than 1 adds 0x10 on top of the kind's bit: kind 3 gives 0x1 with type 1 and 0x11
  // with type 2. Kinds outside 1 to 13 add nothing.
  uint32_t bits = rnr[DBX__A09201_RNR_TYP_OFFSET] != 1 ? 0x10 : 0;
  switch (rnr[DBX__A09201_RNR_BEW_ERG_OFFSET]) {
    case 1: bits |= 0x2000; break;
    case 2: bits |= 0x20; break;
    case 3: bits |= 0x1; break;
    case 4: case 5: bits |= 0x4000; break;
    case 6: bits |= 0x100000; break;
    case 7: case 11: case 12: case 13: bits |= 0x800000; break;
    case 8: bits |= 0x400000; break;
    case 9: bits |= 0x40000; break;
    case 10: bits |= 0x80000; break;
    default: break;
  }
  return bits;
}

// Holds only the hardware types that both counting forms treat alike, e.g. 3 gives 0x100. Types
// such as 0, 9 or 15 give 0 here, and a caller that counts them adds its own bits.
uint32_t hw_common_bits(uint8_t hw) {
  static const uint32_t phones[] = {0, 0x40, 0x80, 0x100, 0x400, 0x800, 0x1000};
  if (hw >= 1 && hw <= 6) return phones[hw];
  switch (hw) {
    case 8: return 0x20000;
    case 11: return 0x20000000;
    case 7: case 10: case 12: case 13: case 14: case 17: case 18: case 19: case 21: return 0x10000;
    default: return 0;
  }
}

// Terminal-type bits both forms share; `special` is set for the types where they differ.
uint32_t type_common_bits(uint8_t typ, bool* special) {
  *special = false;
  // Types 15, 16 and 17 are listed although they give 0: falling into the default would set
  // `special`, and both callers would then add a bit for them.
  switch (typ) {
    case 1: case 2: case 6: case 7: case 8: case 20: case 23: return 0x200000;
    case 9: case 25: case 26: case 27: case 30: case 31: case 32: case 33: case 39: return 0x10000;
    case 10: case 11: case 12: return 0x20000;
    case 24: return 0x4000000;
    case 15: case 16: case 17: return 0;
    default: *special = true; return 0;
  }
}

// The terminal's bits as the list routine counts them; false when its sub-type is needed and
// cannot be read.
bool list_eg_bits(const uint8_t* eg, uint32_t* bits) {
  const uint8_t hw = eg[DBX__A04001_HW_EG_TYP_OFFSET], typ = eg[DBX__A04001_TYP_OFFSET];
  uint32_t b = hw_common_bits(hw);
  if (hw == 9) {
    uint8_t sub = 0;
    // The sub-type is looked up for hardware type 9 alone, so other terminals cannot fail here. A
    // false return makes kfgr__vs_rnrlist_get give up the whole list.
    if (!subtype_of(eg + DBX__A04001_RAHMENNR_OFFSET, &sub)) return false;
    b |= sub == 1 ? 0x200 : (sub == 2 || sub == 3) ? 0x2 : 0x10000000;
  }
  bool special = false;
  b |= type_common_bits(typ, &special);
  // The two forms part here: type 22 counts as 0x40000000 in the list but as 0x200000 in
  // typ2_eg_bits, and type 14 gets 0x40000000 here and nothing there.
  if (special) b |= (typ == 13 || typ == 29 || typ == 40 || typ == 41) ? 0x2000 : 0x40000000;
  uint8_t vtel = eg[DBX__A04001_VTEL_KENNZEICHEN_OFFSET];
  if (vtel == 2 || vtel == 3) b |= 0x8;
  else if (vtel == 4) b |= 0x4;
  *bits = b;
  return true;
}

// The terminal's bits as the type routine counts them, with the second mask.
void typ2_eg_bits(const uint8_t* eg, uint32_t* bits, uint32_t* bits2) {
  // Hardware types 20 and 22 to 28 are reported in the second mask only; type 20 with terminal
  // type 9, for example, yields 0x10000 in the first mask and 2 in the second.
  const uint8_t hw = eg[DBX__A04001_HW_EG_TYP_OFFSET], typ = eg[DBX__A04001_TYP_OFFSET];
  uint32_t b = hw_common_bits(hw), b2 = 0;
  uint8_t sub = 0;
  switch (hw) {
    case 0:
      // Unlike in list_eg_bits, a sub-type that cannot be read is no failure: the terminal is
      // answered without a sub-type bit.
      if (subtype_of(eg + DBX__A04001_RAHMENNR_OFFSET, &sub)) {
        if (sub == 1) b |= 0x200;
        else if (sub == 2) b |= 0x2;
        else if (sub == 3) b2 |= 2;
      }
      break;
    // Hardware type 9 gets this bit whatever its sub-type; the list form gives it only to
    // sub-types other than 1, 2 and 3.
    case 9: b |= 0x10000000; break;
    case 15: b |= 0x2; break;
    case 16: b |= 0x200; break;
    case 20: b2 |= 2; break;
    case 22: b2 |= 1; break;
    case 23: b2 |= 4; break;
    case 24: b2 |= 8; break;
    case 25: b2 |= 16; break;
    case 26: b2 |= 32; break;
    case 27: b2 |= 64; break;
    case 28: b2 |= 128; break;
    default: break;
  }
  bool special = false;
  b |= type_common_bits(typ, &special);
  if (special) {
    if (typ == 13 || typ == 29 || typ == 40 || typ == 41) b |= 0x2000000;
    else if (typ == 22) b |= 0x200000;
    else if (typ != 14) b |= 0x40000000;
  }
  uint8_t vtel = eg[DBX__A04001_VTEL_KENNZEICHEN_OFFSET];
  // All three values share 0x8 here, while list_eg_bits counts value 4 as 0x4.
  if (vtel >= 2 && vtel <= 4) b |= 0x8;
  *bits = b;
  *bits2 = b2;
}

// The terminal behind a terminal or key number: 0 found, 1 none, else a view failure.
uint32_t owner_terminal(const uint8_t* rnr, uint8_t eg[DBX__R04001_ENDGERAET_SIZE],
                        uint8_t* position = nullptr) {
  // Call this for kinds 1 and 2 only, since every kind but 1 goes to the key view. The view's
  // answer starts with a 32-bit word that is zero when nothing is linked, followed by the
  // position.
  const auto key = rnr_key_of(rnr);
  uint8_t owner[12] = {};
  uint8_t kind = rnr[DBX__A09201_RNR_BEW_ERG_OFFSET];
  uint32_t res = kind == 1 ? dbv092__04_get_rnr_ass_eg(key.bytes, owner, kfgr::client())
                           : dbv092__05_get_rnr_ass_taste(key.bytes, owner, kfgr::client());
  if (res != DBV_OK) return res;
  // A successful view with no owner becomes DBV_NOT_FOUND, so callers have one result for "no
  // terminal" and can still tell it from a failed read.
  if (!get_u32(owner, 0)) return DBV_NOT_FOUND;
  // A key's position is one byte longer than a terminal's, so a caller that passes `position` for
  // kind 2 must provide five bytes. The first four are the terminal's position in both cases,
  // which is why the read below needs no distinction.
  if (position) std::memcpy(position, owner + 4, kind == 1 ? 4 : 5);
  return dbv040__01_get_endgeraet(owner + 4, eg, kfgr::client());
}

// Replaces a hardware type by a finer code for its sub-type: type 9 with sub-type 2 becomes 33. A
// type not in the table, an unlisted sub-type or a failed lookup gives the plain hardware type.
uint8_t subtype_refined(const uint8_t* eg) {
  uint8_t hw = eg[DBX__A04001_HW_EG_TYP_OFFSET], sub = 0;
  struct Row {
    uint8_t hw, s1, s2, s3;
  };
  static const Row rows[] = {{9, 30, 33, 36}, {11, 29, 32, 35}, {22, 22, 31, 34},
                             {26, 26, 39, 42}, {27, 37, 40, 43}, {28, 38, 41, 44}};
  for (const Row& r : rows)
    if (r.hw == hw) {
      if (!subtype_of(eg + DBX__A04001_RAHMENNR_OFFSET, &sub)) return hw;
      return sub == 1 ? r.s1 : sub == 2 ? r.s2 : sub == 3 ? r.s3 : hw;
    }
  return hw;
}

// Takes the first tenant linked to the terminal. A return of 0 means none is linked or the view
// failed; the two are not told apart.
uint32_t tenant_nr_of_terminal(const uint8_t* eg) {
  MemberList firma(1, DBX__R07201_FIRMA_SIZE);
  if (dbv040__01_get_endg_ass_firma(eg + DBX__A04001_RAHMENNR_OFFSET, firma.data(), kfgr::client()) != DBV_OK ||
      !firma.count())
    return 0;
  return firma.at(0)[DBX__A07201_FIRMEN_NR_OFFSET];
}

// One step back: "0" becomes "9" and the step moves left; false when every character was "0".
bool step_back(char text[5]) {
  // The number keeps its length: "1000" becomes "0999" and "100" becomes "099". When false comes
  // back the text may already be changed, "000" to "999", so it must not be used as a number. An
  // empty text gives false at once.
  size_t n = strnlen(text, 4);
  for (size_t i = n; i-- > 0;) {
    if (text[i] < '0' || text[i] > '9') return false;
    if (text[i] != '0') {
      --text[i];
      return true;
    }
    text[i] = '9';
  }
  return false;
}

bool step_forward(char text[5]) {
  auto next = kfgr_rnr_next(text);
  if (!next.ok) return false;
  // The whole buffer is cleared before the copy so that nothing of the old number stays behind the
  // new one and the fifth byte remains the terminator.
  std::memset(text, 0, 5);
  std::memcpy(text, next.value.text, strnlen(next.value.text, 4));
  return true;
}

}  // namespace

// Describes the number found first in groups 1 to 4. The steps build on each other: the kind's
// branch sets `rnrtyp`, and that value, which the branch may have refined, then decides where the
// name and the tenant number come from.
kfgr_result_t<vs_rnrinfo_t> kfgr__vs_rnrinfo_get(vs_tlnrnr_t tlnrnr) {
  kfgr_result_t<vs_rnrinfo_t> r;
  uint8_t rnr[DBX__R09201_RNR_SIZE];
  bool found = false;
  for (uint8_t g = 1; g <= 4 && !found; ++g) {
    uint32_t res = read_rnr(g, tlnrnr.tlnrnr, 4, rnr);
    if (res == DBV_OK) found = true;
    else if (res != DBV_NOT_FOUND) return fail<vs_rnrinfo_t>(11);
  }
  // A number that exists in none of the four groups is a successful answer with nothing filled in,
  // not an error.
  if (!found) return r;
  vs_rnrinfo_t& v = r.value;
  const uint8_t kind = rnr[DBX__A09201_RNR_BEW_ERG_OFFSET];
  // Kinds outside 1 to 13 are refused with 12 before anything is looked up for them.
  if (kind < 1 || kind > 13) return fail<vs_rnrinfo_t>(12);
  const auto key = rnr_key_of(rnr);
  const uint8_t rtyp = rnr[DBX__A09201_RNR_TYP_OFFSET];
  uint8_t trunk[DBX__R07001_BUENDEL_SIZE] = {};
  bool have_trunk = false;
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE] = {};
  switch (kind) {
    case 1: case 2: {
      // Five bytes because owner_terminal writes a key's full position here, which the key read
      // then uses.
      uint8_t pos[5] = {};
      uint32_t res = owner_terminal(rnr, eg, pos);
      // A number without a terminal is an error in this routine, whereas kfgr__vs_rnrtyp_get2
      // answers it with the record's own bits.
      if (res != DBV_OK) return fail<vs_rnrinfo_t>(11);
      if (kind == 2) {
        uint8_t t[DBX__R04101_TASTE_SIZE];
        if (dbv041__01_get_taste(pos, t, kfgr::client()) != DBV_OK) return fail<vs_rnrinfo_t>(11);
        v.tatyp = static_cast<vs_tatyp_t>(t[DBX__A04101_TYP_OFFSET]);
        v.rnrtyp = VS_RNRINFOTYP_TASTE;
        copy_digits(v.rnr.tlnrnr, 4, t + DBX__A04101_TASTEN_RNR_OFFSET, 4);
      }
      // A key of type 0 or 1 is reported as the terminal itself, so this must come after the key
      // branch that set the TASTE type.
      if (v.tatyp == 0 || v.tatyp == 1) v.rnrtyp = VS_RNRINFOTYP_EG;
      if (rtyp != 2 && rtyp != 3) copy_digits(v.rnr.tlnrnr, 4, eg + DBX__A04001_RNR_OFFSET, 4);
      else std::memset(v.rnr.tlnrnr, 0, 4);
      v.egtyp = static_cast<vs_egtyp_t>(eg[DBX__A04001_TYP_OFFSET]);
      v.egtyphw = static_cast<vs_egtyphw_t>(subtype_refined(eg));
      uint8_t vtel = eg[DBX__A04001_VTEL_KENNZEICHEN_OFFSET];
      if (vtel >= 2 && vtel <= 4) {
        uint32_t egid = get_u32(eg, DBX__A04001_ID_OFFSET);
        MemberList tenants(4, 1);
        // The type changes to VTEL only when tenants were actually read; otherwise the terminal or
        // key type set above stays. Tenant numbers become bits, so tenants 1 and 3 give 0x5, and
        // numbers outside 1 to 4 are left out.
        if (dbv040__14_get_vtel_firmennr(&egid, tenants.data(), kfgr::client()) == DBV_OK && tenants.count()) {
          v.rnrtyp = VS_RNRINFOTYP_VTEL;
          for (uint32_t i = 0; i < tenants.count(); ++i) {
            uint8_t nr = tenants.at(i)[0];
            if (nr >= 1 && nr <= 4) v.firmennr |= 1u << (nr - 1);
          }
        }
      }
      break;
    }
    case 3: {
      uint8_t owner[4 + DBX__R06001_SAS_GRP_SIZE] = {};
      if (dbv092__15_get_rnr_ass_sas(key.bytes, owner, kfgr::client()) != DBV_OK || !get_u32(owner, 0))
        return fail<vs_rnrinfo_t>(11);
      v.rnrtyp = VS_RNRINFOTYP_SAS;
      copy_digits(v.rnr.tlnrnr, 4, owner + 4 + DBX__A06001_SAS_RNR_OFFSET, 4);
      v.sassuchart = static_cast<vs_sassuchart_t>(owner[4 + DBX__A06001_SUCH_ART_OFFSET]);
      v.sastyp = static_cast<vs_sastyp_t>(owner[4 + DBX__A06001_SAS_TYP_OFFSET]);
      break;
    }
    case 4: case 5: {
      uint8_t owner[4 + DBX__R07001_BUENDEL_SIZE] = {};
      // A kind 5 number belongs to a line, so the way to the trunk goes through the line's number.
      // Both ways leave the trunk record behind the leading word of `owner`, and the code below
      // serves both.
      if (kind == 5) {
        uint8_t lw[4 + 8] = {};
        if (dbv092__02_get_rnr_ass_lw(key.bytes, lw, kfgr::client()) != DBV_OK || !get_u32(lw, 0))
          return fail<vs_rnrinfo_t>(11);
        uint8_t lw_nr = lw[4 + DBX__A07101_LW_NR_OFFSET];
        if (dbv071__05_get_lw_ass_bndl_div1(&lw_nr, owner, kfgr::client()) != DBV_OK || !get_u32(owner, 0))
          return fail<vs_rnrinfo_t>(11);
      } else if (dbv092__03_get_rnr_ass_bndl(key.bytes, owner, kfgr::client()) != DBV_OK || !get_u32(owner, 0)) {
        return fail<vs_rnrinfo_t>(11);
      }
      std::memcpy(trunk, owner + 4, sizeof(trunk));
      have_trunk = true;
      // Shows the lowest number of the trunk that has the same number type, not necessarily the
      // one asked for. If there is none, the number field is not written.
      auto lowest = kfgr_bndl_rnr_lowest_get(trunk, rtyp);
      if (lowest.ok && lowest.value.found) std::memcpy(v.rnr.tlnrnr, lowest.value.number, strnlen(lowest.value.number, 4));
      v.xltgtyp = static_cast<vs_xltgtyp_t>(trunk[DBX__A07001_LEITUNGS_TYP_OFFSET]);
      v.rnrtyp = VS_RNRINFOTYP_BEL;
      // For a trunk `firmennr` tells in which of the groups 1 to 4 the same digits exist: groups 1
      // and 2 give 0x3. All 9 characters of the stored number are compared, and a group that
      // cannot be read counts as not having it.
      for (uint8_t g = 1; g <= 4; ++g) {
        uint8_t other[DBX__R09201_RNR_SIZE];
        if (read_rnr(g, reinterpret_cast<const char*>(rnr + DBX__A09201_RNR_OFFSET), 9, other) == DBV_OK)
          v.firmennr |= 1u << (g - 1);
      }
      break;
    }
    case 6: case 7: case 11: case 12: case 13:
      v.rnrtyp = VS_RNRINFOTYP_ZRNR;
      v.zrnrtyp = kind == 6 ? VS_ZRNRTYP_NOTRNR : VS_ZRNRTYP_INTERN;
      copy_digits(v.rnr.tlnrnr, 4, rnr + DBX__A09201_RNR_OFFSET, 4);
      break;
    case 8:
      v.rnrtyp = VS_RNRINFOTYP_PROZ;
      copy_digits(v.rnr.tlnrnr, 4, rnr + DBX__A09201_RNR_OFFSET, 4);
      v.rnpproz = static_cast<vs_rnpproz_t>(rnr[DBX__A09201_RNR_PROC_OFFSET]);
      break;
    case 9:
      v.rnrtyp = VS_RNRINFOTYP_KURZWAHL;
      copy_digits(v.rnr.tlnrnr, 4, rnr + DBX__A09201_RNR_OFFSET, 4);
      v.kwgrp = static_cast<vs_kwgrp_t>(rnr[DBX__A09201_RNR_KURZW_GRP_OFFSET]);
      break;
    case 10:
      v.rnrtyp = VS_RNRINFOTYP_VPN;
      copy_digits(v.rnr.tlnrnr, 4, rnr + DBX__A09201_RNR_OFFSET, 4);
      break;
    default: return fail<vs_rnrinfo_t>(12);
  }
  // A trunk's name is the text in its own record, cut at the first zero byte and with '#' shown as
  // a blank. Other types take up to 16 characters from name_of; procedure numbers get no name.
  if (v.rnrtyp == VS_RNRINFOTYP_BEL) {
    for (size_t i = 0; i < 28 && i < sizeof(v.bez.bez); ++i) {
      char ch = static_cast<char>(trunk[DBX__A07001_ANSCHLUSS_RNR_OFFSET + i]);
      if (!ch) break;
      v.bez.bez[i] = ch == '#' ? ' ' : ch;
    }
  } else if (v.rnrtyp != VS_RNRINFOTYP_PROZ) {
    char name[17];
    if (name_of(key.bytes, name)) std::memcpy(v.bez.bez, name, 16);
  }
  // Failures in these tenant lookups are not reported: the answer stays successful and `fanr` is
  // just not set from the view.
  switch (v.rnrtyp) {
    case VS_RNRINFOTYP_SAS: {
      uint8_t owner[4 + DBX__R07201_FIRMA_SIZE] = {};
      if (dbv092__16_get_rnr_ass_firma(key.bytes, owner, kfgr::client()) == DBV_OK && get_u32(owner, 0))
        v.fanr = owner[4 + DBX__A07201_FIRMEN_NR_OFFSET];
      break;
    }
    case VS_RNRINFOTYP_BEL: {
      uint8_t nr = have_trunk ? trunk[DBX__A07001_BUENDEL_NR_OFFSET] : 0;
      MemberList firma(1, DBX__R07201_FIRMA_SIZE);
      if (dbv070__10_get_bndl_ass_firma(&nr, firma.data(), kfgr::client()) == DBV_OK && firma.count())
        v.fanr = firma.at(0)[DBX__A07201_FIRMEN_NR_OFFSET];
      break;
    }
    // The tenant follows from the kind without a lookup: 7 gives 1, 11 gives 2, 12 gives 3 and 13
    // gives 4. Kind 6 belongs to no single tenant and gives 0.
    case VS_RNRINFOTYP_ZRNR: v.fanr = kind == 7 ? 1 : kind >= 11 ? kind - 9 : 0; break;
    case VS_RNRINFOTYP_EG: case VS_RNRINFOTYP_VTEL: case VS_RNRINFOTYP_TASTE: v.fanr = tenant_nr_of_terminal(eg); break;
    default: break;
  }
  if (rtyp == 2 || rtyp == 3) v.zweitrnr = rtyp;
  return r;
}

kfgr_result_t<vs_rnridinfo_t> kfgr__vs_rnridinfo_get(vs_rnridinfo_get_arg_t arg) {
  kfgr_result_t<vs_rnridinfo_t> r;
  uint8_t rnr[DBX__R09201_RNR_SIZE];
  // Only the group the caller names is searched, and a missing number fails with 11 like any other
  // read error, unlike in kfgr__vs_rnrinfo_get.
  if (read_rnr(static_cast<uint8_t>(arg.zbg), arg.rnr.tlnrnr, 4, rnr) != DBV_OK) return fail<vs_rnridinfo_t>(11);
  const auto key = rnr_key_of(rnr);
  const uint8_t kind = rnr[DBX__A09201_RNR_BEW_ERG_OFFSET];
  // Indexed by kind. The switch below returns for kinds outside 1 to 13, so the index used at the
  // end is in range; a new kind needs both a case and an entry here.
  static const uint32_t category[14] = {0, 0x1, 0x4, 0x10000, 0x20000, 0x20000, 0x8000, 0x4000,
                                        0x1000, 0x400000, 0x80000, 0x4000, 0x4000, 0x4000};
  uint32_t id = 0;
  switch (kind) {
    case 1: case 2: {
      uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
      uint8_t pos[5] = {};
      if (owner_terminal(rnr, eg, pos) != DBV_OK) return fail<vs_rnridinfo_t>(11);
      if (kind == 1) {
        id = get_u32(eg, DBX__A04001_ID_OFFSET);
      } else {
        uint8_t t[DBX__R04101_TASTE_SIZE];
        if (dbv041__01_get_taste(pos, t, kfgr::client()) != DBV_OK) return fail<vs_rnridinfo_t>(11);
        id = get_u32(t, DBX__A04101_ID_OFFSET);
      }
      break;
    }
    case 3: {
      uint8_t owner[4 + DBX__R06001_SAS_GRP_SIZE] = {};
      if (dbv092__15_get_rnr_ass_sas(key.bytes, owner, kfgr::client()) != DBV_OK || !get_u32(owner, 0))
        return fail<vs_rnridinfo_t>(11);
      // The id is taken from offset 4, directly behind the leading word, which relies on the id
      // being the first field of the record. The trunk case does the same.
      id = get_u32(owner, 4);
      break;
    }
    case 4: {
      uint8_t owner[4 + DBX__R07001_BUENDEL_SIZE] = {};
      if (dbv092__03_get_rnr_ass_bndl(key.bytes, owner, kfgr::client()) != DBV_OK || !get_u32(owner, 0))
        return fail<vs_rnridinfo_t>(11);
      id = get_u32(owner, 4);
      break;
    }
    case 5: {
      uint8_t lw[4 + 8] = {};
      if (dbv092__02_get_rnr_ass_lw(key.bytes, lw, kfgr::client()) != DBV_OK || !get_u32(lw, 0))
        return fail<vs_rnridinfo_t>(11);
      // A line's number is answered with the id of its trunk, not of the line, which is why kinds
      // 4 and 5 share one category.
      uint32_t lw_id = get_u32(lw, 4);
      MemberList trunk(1, DBX__R07001_BUENDEL_SIZE);
      if (dbv071__04_get_lw_ass_bndl(&lw_id, trunk.data(), kfgr::client()) != DBV_OK || !trunk.count())
        return fail<vs_rnridinfo_t>(11);
      id = get_u32(trunk.at(0), DBX__A07001_ID_OFFSET);
      break;
    }
    case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13:
      // For these kinds the id is that of the number record itself, not of an owner.
      id = get_u32(rnr, DBX__A09201_ID_OFFSET);
      break;
    default: return fail<vs_rnridinfo_t>(11);
  }
  put_u32(r.value.id.id, 0, id);
  r.value.typ = static_cast<vs_rnptype_t>(category[kind]);
  return r;
}

// Walks through all number records in batches and keeps those whose bits meet the mask. An empty
// mask or a count of 0 is refused, as neither could list anything.
kfgr_result_t<vs_rnrlist_t> kfgr__vs_rnrlist_get(vs_rnrlist_get_arg_t arg) {
  if (arg.rnrtypmask == 0 || arg.count == 0) return fail<vs_rnrlist_t>(12);
  kfgr_result_t<vs_rnrlist_t> r;
  // A larger request is quietly cut to 2,048 entries here, while kfgr__vs_rnrlist_get_cand refuses
  // it.
  const uint32_t want = arg.count < kListMax ? arg.count : kListMax;
  constexpr uint32_t kBatch = 100;
  // A 12-byte header precedes the records: the buffer size goes in at offset 0, the number of
  // records comes back at offset 4. The size is stored in 16 bits, which limits how far the batch
  // can grow.
  static uint8_t batch[12 + kBatch * DBX__R09201_RNR_SIZE];
  uint8_t pos[10] = {};
  int32_t mode = 0;
  uint32_t listed = 0;
  while (listed < want) {
    std::memset(batch, 0, 12);
    put_u16(batch, 0, sizeof(batch));
    // Asks for no more than can still be listed: with 150 wanted and 60 listed so far, the next
    // batch is 90 records.
    uint32_t ask = want - listed < kBatch ? want - listed : kBatch;
    uint32_t res = dbv092__01_dld_get_all_rnr(pos, batch, static_cast<int32_t>(ask), mode, kfgr::client());
    if (res == DBV_NOT_FOUND) break;
    if (res != DBV_OK) return fail<vs_rnrlist_t>(11);
    uint32_t n = get_u32(batch, 4);
    if (n == 0) break;
    // Mode 0 is used for the first batch only; from now on the view is called with mode 1 and the
    // key of the last record looked at.
    mode = 1;
    for (uint32_t i = 0; i < n && listed < want; ++i) {
      const uint8_t* rnr = batch + 12 + i * DBX__R09201_RNR_SIZE;
      uint32_t bits = record_bits(rnr);
      uint8_t kind = rnr[DBX__A09201_RNR_BEW_ERG_OFFSET];
      if (kind == 1 || kind == 2) {
        uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
        uint32_t eg_bits = 0;
        // One terminal that cannot be read fails the whole list, so a caller never takes a list
        // with gaps for a complete one.
        if (owner_terminal(rnr, eg) != DBV_OK || !list_eg_bits(eg, &eg_bits)) return fail<vs_rnrlist_t>(11);
        bits |= eg_bits;
      }
      if (arg.rnrtypmask & bits) copy_digits(g_list[listed++].tlnrnr, 4, rnr + DBX__A09201_RNR_OFFSET, 4);
      // Done for records that did not match as well; otherwise a batch without matches at its end
      // would be read again.
      std::memcpy(pos, rnr_key_of(rnr).bytes, 10);
    }
  }
  r.value.vs_rnrlist_t_len = listed;
  r.value.vs_rnrlist_t_val = listed ? g_list : nullptr;
  return r;
}

kfgr_result_t<vs_rnrtypmask_t> kfgr__vs_rnrtyp_get2(vs_rnrtyp_get2_arg_t arg) {
  kfgr_result_t<vs_rnrtypmask_t> r;
  // A zero mask asks for everything except the two top bits. The catch-all terminal bit 0x40000000
  // therefore appears only when the caller names it.
  const uint32_t mask = arg.rnrtypmask ? arg.rnrtypmask : 0x3fffffff;
  uint8_t rnr[DBX__R09201_RNR_SIZE];
  uint8_t group = 0;
  // This exact mask limits the search to group 1, and the same value is the answer when the number
  // does not exist there.
  if (mask == 0x80004000) {
    uint32_t res = read_rnr(1, arg.tlnrnr.tlnrnr, 4, rnr);
    if (res == DBV_NOT_FOUND) {
      r.value = {0x80004000, 0, 0, 0};
      return r;
    }
    if (res != DBV_OK) return fail<vs_rnrtypmask_t>(11);
    group = 1;
  } else {
    uint32_t res = DBV_NOT_FOUND;
    // The first group that has the number wins, so a number in groups 1 and 6 is judged by its
    // group 1 record. Group 5 is not searched.
    for (uint8_t g : {1, 2, 3, 4, 6, 7, 8}) {
      res = read_rnr(g, arg.tlnrnr.tlnrnr, 4, rnr);
      if (res == DBV_OK) {
        group = g;
        break;
      }
    }
    if (!group) {
      if (res != DBV_NOT_FOUND) return fail<vs_rnrtypmask_t>(11);
      // The "no such number" answer is returned without applying the caller's mask, so it is seen
      // even if bit 31 was not asked for.
      r.value = {0x80000000, 0, 0, 0};
      return r;
    }
  }
  uint32_t bits = record_bits(rnr), bits2 = 0;
  uint8_t kind = rnr[DBX__A09201_RNR_BEW_ERG_OFFSET];
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  // Terminal bits are added for group 1 numbers only. The same terminal's number in another group
  // is answered from its record alone.
  if ((kind == 1 || kind == 2) && group == 1) {
    uint32_t res = owner_terminal(rnr, eg);
    if (res == DBV_OK) {
      uint32_t b = 0, b2 = 0;
      typ2_eg_bits(eg, &b, &b2);
      r.value = {(bits | b) & mask, b2 & arg.rnrtypmask2, 0, 0};
      return r;
    }
    // A terminal or key number with nothing linked is not an error: it falls through to the answer
    // with the record's bits.
    if (res != DBV_NOT_FOUND) return fail<vs_rnrtypmask_t>(11);
  }
  r.value = {bits & mask, bits2, 0, 0};
  return r;
}

kfgr_result_t<vs_rnrlist_t> kfgr__vs_rnrlist_get_cand(vs_rnrlist_get_cand_arg_t arg) {
  // The list holds 2,048 numbers: a larger request is refused rather than cut short.
  if (arg.dir == 0 || arg.num == 0 || arg.num > kListMax) return fail<vs_rnrlist_t>(12);
  kfgr_result_t<vs_rnrlist_t> r;
  char cand[5] = {};
  std::memcpy(cand, arg.startrnr.tlnrnr, len4(arg.startrnr.tlnrnr));
  const bool forward = arg.dir == VS_DIR_FORWARD;
  auto step = [&]() { return forward ? step_forward(cand) : step_back(cand); };
  // Without `inclusive` the start number itself is stepped over first. If there is no number in
  // that direction, the request fails with 12 instead of giving an empty list.
  if (!arg.inclusive && !step()) return fail<vs_rnrlist_t>(12);
  uint32_t taken = 0;
  for (;;) {
    bool exists = false;
    // A candidate counts as free only when none of the groups 1 to 8 has it; the first hit ends
    // the search.
    for (uint8_t g = 1; g <= 8 && !exists; ++g) {
      uint8_t rnr[DBX__R09201_RNR_SIZE];
      uint32_t res = read_rnr(g, cand, 4, rnr);
      if (res == DBV_OK) exists = true;
      else if (res != DBV_NOT_FOUND) return fail<vs_rnrlist_t>(11);
    }
    if (!exists) {
      kfgr_rnp_check_t check;
      // A non-zero `conflict` accepts a number on its absence alone. Otherwise kfgr_rnp_check must
      // also answer 1 for group 1.
      if (arg.conflict || kfgr_rnp_check(check, cand, 1, 0) == 1) {
        // Copies the full field width, so a four-digit number is stored without a terminator.
        std::memcpy(g_cand[taken++].tlnrnr, cand, 4);
        if (taken == arg.num) break;
      }
    }
    // Running out of numbers is a normal end and may leave fewer than asked for: backwards from
    // "0002", inclusive, at most "0002", "0001" and "0000" are tried.
    if (!step()) break;
  }
  r.value.vs_rnrlist_t_len = taken;
  r.value.vs_rnrlist_t_val = taken ? g_cand : nullptr;
  return r;
}

// Sorts a number by how it can be picked up. Numbers that do not exist, and those that belong to
// neither a terminal nor a key, return early with the untouched result.
kfgr_result_t<unsigned int> kfgr__vs_rnr_pickupable(vs_rnr_pickupable_arg_t arg) {
  kfgr_result_t<unsigned int> r;
  char number[5] = {};
  std::memcpy(number, arg.tlnrnr.tlnrnr, len4(arg.tlnrnr.tlnrnr));
  kfgr_rnp_check_t check;
  // Answer 2 means the number exists, and only then is `check.record` read.
  if (kfgr_rnp_check(check, number, 1, 0) != 2) return r;
  const uint8_t* rnr = check.record;
  uint8_t kind = rnr[DBX__A09201_RNR_BEW_ERG_OFFSET];
  uint32_t answer = 0, group = 0;
  bool in_group = false;
  const auto key = rnr_key(1, number, 4);
  uint8_t owner[12] = {};
  if (kind == 1) {
    uint32_t res = dbv092__04_get_rnr_ass_eg(key.bytes, owner, kfgr::client());
    if (res != DBV_OK) return fail<unsigned int>(11);
    if (!get_u32(owner, 0)) return fail<unsigned int>(12);
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
    if (dbv040__01_get_endgeraet(owner + 4, eg, kfgr::client()) != DBV_OK) return fail<unsigned int>(11);
    answer = 1;
    uint32_t egid = get_u32(eg, DBX__A04001_ID_OFFSET);
    uint8_t pg[4 + DBX__R06201_PICKUP_GRP_SIZE] = {};
    if (dbv040__18_get_eg_ass_pgrp(&egid, pg, kfgr::client()) != DBV_OK) return fail<unsigned int>(11);
    in_group = get_u32(pg, 0) != 0;
    group = get_u32(pg, 4 + DBX__A06201_PGRP_ID_OFFSET);
  } else if (kind == 2) {
    uint32_t res = dbv092__05_get_rnr_ass_taste(key.bytes, owner, kfgr::client());
    if (res != DBV_OK) return fail<unsigned int>(11);
    if (!get_u32(owner, 0)) return fail<unsigned int>(12);
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
    if (dbv040__01_get_endgeraet(owner + 4, eg, kfgr::client()) != DBV_OK) return fail<unsigned int>(11);
    uint8_t typ = eg[DBX__A04001_TYP_OFFSET];
    // Keys on terminals of these types are answered like numbers that cannot be picked up, before
    // the key is even read.
    if (typ == 27 || typ == 30 || typ == 33) return r;
    uint8_t t[DBX__R04101_TASTE_SIZE];
    if (dbv041__01_get_taste(owner + 4, t, kfgr::client()) != DBV_OK) return fail<unsigned int>(11);
    uint8_t ttyp = t[DBX__A04101_TYP_OFFSET];
    answer = 1;
    // A key normally gives 1. MI and ME keys give 2, while IX and EX keys give 6 and 10, but only
    // if they are linked to an `mfs` record of type 2; without one they stay at 1.
    if (ttyp == VS_TATYP_MI || ttyp == VS_TATYP_ME) {
      answer = 2;
    } else if (ttyp == VS_TATYP_IX || ttyp == VS_TATYP_EX) {
      uint8_t mfs[4 + DBX__R06401_MEHRFACH_SCHALTG_SIZE] = {};
      if (dbv041__02_get_taste_ass_mfs(owner + 4, mfs, kfgr::client()) != DBV_OK) return fail<unsigned int>(11);
      if (get_u32(mfs, 0) && mfs[4 + DBX__A06401_MF_TYP_OFFSET] == 2) answer = ttyp == VS_TATYP_IX ? 6 : 10;
    }
    uint8_t pg[12] = {};
    if (kfgr_taste_pgrp_get(get_u32(t, DBX__A04101_ID_OFFSET), pg, kfgr::client()) != DBV_OK)
      return fail<unsigned int>(11);
    in_group = get_u32(pg, 0) != 0;
    group = get_u32(pg, 4 + DBX__A06201_PGRP_ID_OFFSET);
  } else {
    return r;
  }
  // Must come last, as membership in a pick-up group other than the caller's replaces whatever
  // answer was found. A number in no group keeps its answer.
  if (in_group && group != get_u32(arg.pikid.id, 0)) answer = 16;
  r.value = answer;
  return r;
}

// Only packs the filter into a cookie; nothing is searched or checked until the first call of the
// next routine, which also rejects invalid types.
kfgr_result_t<vs_cookie_t> kfgr__vs_rnrcompletionsearch_begin(vs_rnrcompletionsearchfilter_t filter) {
  kfgr_result_t<vs_cookie_t> r;
  std::memset(g_completion_cookie, 0, sizeof(g_completion_cookie));
  put_u32(g_completion_cookie, 0, 1);
  std::memcpy(g_completion_cookie + 4, filter.rnrstart.tlnrnr, 4);
  put_u32(g_completion_cookie, 8, filter.rnrcandtyp);
  put_u32(g_completion_cookie, 12, filter.wahlbew);
  std::memcpy(g_completion_cookie + 16, filter.id.id, 4);
  // Just 20 of the 24 bytes are handed out, since there is no table position before the first
  // step.
  r.value.cookie.cookie_len = 20;
  r.value.cookie.cookie_val = reinterpret_cast<char*>(g_completion_cookie);
  return r;
}

namespace {

// Types 16 and 19 to 23 share one table. For a type without a table `kind` is left as it was; for
// the others it is set even if no table comes back.
kfgr_rnrslot_t* table_of_type(uint32_t type, uint32_t* kind) {
  switch (type) {
    case 1: case 2: case 3: case 4: case 5: case 14: case 15: case 17: case 18: *kind = type; break;
    case 16: case 19: case 20: case 21: case 22: case 23: *kind = 16; break;
    default: return nullptr;
  }
  return kfgr::rnrtab(*kind, false);
}

// Answer of a candidate for the test types: 1 free, 3 too short, anything else not usable.
uint32_t candidate_answer(uint32_t type, const char* cand, const vs_id_t& domain) {
  // Type 25 has a check of its own, whose codes are translated to the common answers: 0 becomes 1,
  // 305 becomes 3 and the rest 0.
  if (type == 25) {
    vs_macaddr_t mac{};
    uint32_t res = kfgr_h323tln_rnr_check(cand, mac, 0, get_u32(domain.id, 0), 1);
    return res == 0 ? 1 : res == 305 ? 3 : 0;
  }
  struct Row {
    uint32_t types[2];
    uint8_t groups[3];
    uint32_t purpose;
  };
  // Each row gives the types it serves, the groups to test and the purpose passed to the check. A
  // row for one type repeats it, and a 0 ends a shorter group list.
  static const Row rows[] = {{{6, 13}, {1, 6, 7}, 1}, {{7, 7}, {1, 7, 0}, 7},   {{8, 8}, {1, 7, 0}, 6},
                             {{9, 9}, {1, 0, 0}, 4},  {{10, 11}, {1, 6, 7}, 2}, {{12, 26}, {1, 6, 7}, 3},
                             {{24, 24}, {1, 6, 7}, 4}};
  for (const Row& row : rows) {
    if (row.types[0] != type && row.types[1] != type) continue;
    for (uint8_t g : row.groups) {
      if (!g) break;
      kfgr_rnp_check_t check;
      uint32_t a = kfgr_rnp_check(check, cand, g, row.purpose);
      // The number must be free in every group of the row. The first other answer is final, so
      // type 6 with a number free in group 1 but taken in 6 never reaches group 7.
      if (a != 1) return a;
    }
    return 1;
  }
  return 0;
}

}  // namespace

kfgr_result_t<vs_rnrcompletionsearchinfolistinfo_t> kfgr__vs_rnrcompletionsearch_next(
    vs_rnrcompletionsearch_next_arg_t arg) {
  using R = vs_rnrcompletionsearchinfolistinfo_t;
  const auto& c = arg.cookie.cookie;
  // Accepts the form made by the begin routine and the one made by this routine. The length check
  // also keeps the copy below inside its 24 bytes.
  if (!c.cookie_val || (c.cookie_len != 20 && c.cookie_len != 24)) return fail<R>(27);
  // A local copy is needed because the caller's cookie may be the static one itself, which is
  // rewritten at the end.
  uint8_t cookie[24] = {};
  std::memcpy(cookie, c.cookie_val, c.cookie_len);
  const bool first = get_u32(cookie, 0) == 1;
  char start[5] = {};
  std::memcpy(start, cookie + 4, 4);
  const uint32_t type = get_u32(cookie, 8);
  vs_id_t domain{};
  std::memcpy(domain.id, cookie + 16, 4);
  if (type < 1 || type > 26) return fail<R>(12);
  std::memset(g_completion, 0, sizeof(g_completion));
  uint32_t count = 0, position = 0;
  const size_t len = strnlen(start, 4);
  uint32_t kind = 0;
  // The second condition catches table types whose table is absent. They get an empty list here;
  // without it they would fall into the branches that test single candidates.
  if (kfgr_rnrslot_t* table = table_of_type(type, &kind); table || (type <= 5 || (type >= 14 && type <= 23))) {
    position = first ? 0 : get_u32(cookie, 20);
    const uint32_t size = kfgr_rnrtab_size(kind);
    // Stops after 12 hits or 2,048 slots, whichever comes first. An empty answer therefore does
    // not prove that the table is exhausted.
    for (uint32_t looked = 0; table && position < size && looked < kListMax && count < kCompletionMax;
         ++looked, ++position) {
      const char* slot = table[position];
      // A first byte of 0 ends the table and 1 marks a slot to skip. On the end mark the position
      // stays put, so later calls stop at the same place.
      if (slot[0] == 0) break;
      if (slot[0] == 1) continue;
      // Compares only the digits given, so an empty start matches every remaining slot.
      if (std::strncmp(slot, start, len) == 0) std::memcpy(g_completion[count++].tlnrnr, slot, 4);
    }
  } else if (len == 4) {
    // Four digits fill the number, so nothing can be appended and the only possible completion is
    // the start itself.
    if (candidate_answer(type, start, domain) == 1) std::memcpy(g_completion[count++].tlnrnr, start, 4);
  } else {
    // When the start is usable, it is listed with all ten continuations, which are not tested one
    // by one: "12" gives "12" and "120*" to "129*". From "123" the entries are "1230" to "1239",
    // with no room for a mark.
    if (len > 0 && candidate_answer(type, start, domain) == 1) {
      std::memcpy(g_completion[count++].tlnrnr, start, len);
      for (char d = '0'; d <= '9'; ++d) {
        char* out = g_completion[count++].tlnrnr;
        std::memcpy(out, start, len);
        out[len] = d;
        if (len + 2 <= 4) out[len + 1] = '*';
      }
    } else {
      // The start is empty or not usable by itself, so each next digit is tested. A usable one is
      // marked '*' and one that is still too short '?'; others are dropped. From "12" this can
      // give "125*" or "126?".
      for (char d = '0'; d <= '9'; ++d) {
        char cand[5] = {};
        std::memcpy(cand, start, len);
        cand[len] = d;
        uint32_t a = candidate_answer(type, cand, domain);
        if (a != 1 && a != 3) continue;
        char* out = g_completion[count++].tlnrnr;
        std::memcpy(out, cand, len + 1);
        if (len < 3) out[len + 1] = a == 1 ? '*' : '?';
      }
    }
  }
  // The state comes from the caller's cookie and not from what the static buffer held. Clearing
  // the flag makes the next call continue at the stored position instead of slot 0.
  std::memcpy(g_completion_cookie, cookie, 20);
  put_u32(g_completion_cookie, 0, 0);
  put_u32(g_completion_cookie, 20, position);
  kfgr_result_t<R> r;
  r.value.cookie.cookie.cookie_len = 24;
  r.value.cookie.cookie.cookie_val = reinterpret_cast<char*>(g_completion_cookie);
  r.value.rnrlist.vs_rnrlist_t_len = count;
  r.value.rnrlist.vs_rnrlist_t_val = count ? g_completion : nullptr;
  return r;
}

namespace {

// The owner of an internal number as something comparable: kind class and identity bytes.
struct Owner {
  uint8_t kind = 0;
  // Starts as zeros because identities are four or five bytes long while the comparison covers all
  // eight.
  uint8_t ref[8] = {};
  bool operator==(const Owner& o) const {
    // Kinds 7, 11, 12 and 13 count as one class, so it is the tenant in `ref` that tells them
    // apart. Kind 6 stays separate and never equals a kind 7 owner, even for the same tenant.
    auto cls = [](uint8_t k) { return k == 11 || k == 12 || k == 13 ? 7 : k; };
    return cls(kind) == cls(o.kind) && std::memcmp(ref, o.ref, sizeof(ref)) == 0;
  }
};

// 0 found, 11 a lookup failed or found nothing, 12 a kind that has no twins.
uint32_t owner_of(const uint8_t* rnr, Owner& o) {
  // Kind and identity always come from the views, never from the digits, so records in different
  // groups can be compared. A successful view without an owner is treated like a failed one.
  const auto key = rnr_key_of(rnr);
  o.kind = rnr[DBX__A09201_RNR_BEW_ERG_OFFSET];
  uint8_t block[4 + DBX__R07201_FIRMA_SIZE] = {};
  switch (o.kind) {
    case 1:
      if (dbv092__04_get_rnr_ass_eg(key.bytes, block, kfgr::client()) != DBV_OK || !get_u32(block, 0)) return 11;
      std::memcpy(o.ref, block + 4, 4);
      return 0;
    case 2:
      if (dbv092__05_get_rnr_ass_taste(key.bytes, block, kfgr::client()) != DBV_OK || !get_u32(block, 0)) return 11;
      std::memcpy(o.ref, block + 4, 5);
      return 0;
    case 3:
      if (dbv092__15_get_rnr_ass_sas(key.bytes, block, kfgr::client()) != DBV_OK || !get_u32(block, 0)) return 11;
      std::memcpy(o.ref, block + 4, 4);
      return 0;
    case 6: case 7: case 11: case 12: case 13:
      if (dbv092__16_get_rnr_ass_firma(key.bytes, block, kfgr::client()) != DBV_OK || !get_u32(block, 0)) return 11;
      std::memcpy(o.ref, block + 4, 4);
      return 0;
    default: return 12;
  }
}

// Expects an owner filled by owner_of, whose refusal of other kinds makes the default branch mean
// a tenant. That view is given the number's id, the others its key.
uint32_t link_to_owner(const kfgr::rec::RnrKey& key, uint32_t id, const Owner& o) {
  switch (o.kind) {
    case 1: return dbv092__01_conn_rnr_to_endg(key.bytes, o.ref, kfgr::client());
    case 2: return dbv092__01_conn_rnr_to_taste(key.bytes, o.ref, kfgr::client());
    case 3: return dbv092__02_conn_rnr_to_sas(key.bytes, o.ref, kfgr::client());
    default: return dbv092__06_conn_rnr_to_firma(&id, o.ref, kfgr::client());
  }
}

// Whether a 4-character number field names a speed-dial number: all of it, or its first four
// characters when it is longer than the field.
bool names_speed_dial(const vs_tlnrnr_t& field, const char kw[8]) {
  // With the speed-dial number "12345" the field "1234" matches, but "123" does not. An empty
  // field never matches.
  const size_t n = len4(field.tlnrnr), k = strnlen(kw, 7);
  return n > 0 && (n == k || (n == 4 && k > 4)) && std::memcmp(field.tlnrnr, kw, n) == 0;
}

// Twins of a speed-dial number. The telephone book keeps a speed-dial entry under the same digits
// in groups 1, 6 and 7, so a twin is made from, or taken out of, the entry of group 1, and the
// numbers named must be the speed-dial number's own.
kfgr_result_t<vs_bool_t> speed_dial_twins(const vs_rnrzbginfo_set_arg_t& arg, const uint8_t intern[DBX__R09201_RNR_SIZE]) {
  char kw[8] = {};
  std::memcpy(kw, intern + DBX__A09201_RNR_OFFSET, strnlen(reinterpret_cast<const char*>(intern + DBX__A09201_RNR_OFFSET), 7));
  vs_tbesearchbykw_arg_t q{};
  q.tbecount = 1;
  q.tbemask = 0x2 | 0x8 | 0x20;
  std::memcpy(q.tbekw.kw, kw, strnlen(kw, 7));
  auto found = kfgr__vs_tbesearchbykw(q);
  if (!found.ok) return fail<vs_bool_t>(11);
  // Exactly one telephone-book entry with the same digits is required; with none or several it
  // would be unclear which entry to copy or remove.
  if (found.value.tbeinfolistcount != 1 || strncmp(found.value.tbeinfo[0].tbekw.kw, kw, 7) != 0)
    return fail<vs_bool_t>(12);
  vs_tbeinfo_t entry = found.value.tbeinfo[0];
  const uint8_t zbg = static_cast<uint8_t>(arg.zbg);
  const bool has_old = len4(arg.oldrnr.tlnrnr) > 0, has_new = len4(arg.newrnr.tlnrnr) > 0;
  if (zbg != 6 && zbg != 7) return fail<vs_bool_t>(12);
  if (!has_old && !has_new) return fail<vs_bool_t>(12);
  if ((has_old && !names_speed_dial(arg.oldrnr, kw)) || (has_new && !names_speed_dial(arg.newrnr, kw)))
    return fail<vs_bool_t>(12);
  if (has_old && has_new) return fail<vs_bool_t>(12);  // a speed-dial twin keeps its digits
  uint8_t twin[DBX__R09201_RNR_SIZE];
  // Read with 7 characters, not with the caller's field, which may hold only the first four digits
  // of a longer number.
  const uint32_t there = read_rnr(zbg, kw, 7, twin);
  if (there != DBV_OK && there != DBV_NOT_FOUND) return fail<vs_bool_t>(11);
  // Removing a twin that is not there gives 20.
  if (has_old && there == DBV_NOT_FOUND) return fail<vs_bool_t>(20);
  if (has_new) {
    kfgr_rnp_check_t check;
    uint32_t a = kfgr_rnp_check(check, kw, zbg, 0);
    if (a != 1) return fail<vs_bool_t>(a == 0 ? 19 : check_code(a));
  }
  // All refusals above come before the transaction starts, so a rejected request has changed
  // nothing.
  kfgr_transaction tx;
  if (!tx.active()) return fail<vs_bool_t>(kfgr_dbv_error_map(tx.begin_result()));
  // The entry found for the internal number is reused with all its contents; only the group and
  // its mask bit change before it is added or cleared.
  entry.tbemask |= 0x1000;
  entry.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(zbg);
  auto done = has_old ? kfgr__vs_tbeinfo_clear(entry) : kfgr__vs_tbeinfo_add(entry);
  // The telephone-book routine's own error code is passed on, so callers may see codes beyond
  // those used here.
  if (!done.ok) return fail<vs_bool_t>(done.errorinfo.code);
  if (uint32_t res = tx.commit()) return fail<vs_bool_t>(kfgr_dbv_error_map(res));
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  return r;
}

}  // namespace

// Old and new number together choose the action: both rename the twin, only the old deletes it,
// only the new creates one. The internal number must be a group 1 record.
kfgr_result_t<vs_bool_t> kfgr__vs_rnrzbginfo_set(vs_rnrzbginfo_set_arg_t arg) {
  uint32_t intern_id = get_u32(arg.internid.id, 0);
  uint8_t intern[DBX__R09201_RNR_SIZE];
  if (dbv092__11_get_rnr_by_id(&intern_id, intern, kfgr::client()) != DBV_OK) return fail<vs_bool_t>(20);
  if (intern[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] != 1) return fail<vs_bool_t>(12);
  // Has to come before owner_of, which knows no owner for kind 9 and would refuse it with 12.
  if (intern[DBX__A09201_RNR_BEW_ERG_OFFSET] == 9) return speed_dial_twins(arg, intern);
  Owner owner;
  if (uint32_t code = owner_of(intern, owner)) return fail<vs_bool_t>(code);
  const uint8_t zbg = static_cast<uint8_t>(arg.zbg);
  const bool has_old = len4(arg.oldrnr.tlnrnr) > 0, has_new = len4(arg.newrnr.tlnrnr) > 0;
  uint8_t old[DBX__R09201_RNR_SIZE] = {};
  if (has_old) {
    uint32_t res = read_rnr(zbg, arg.oldrnr.tlnrnr, 4, old);
    if (res != DBV_OK) return fail<vs_bool_t>(res == DBV_NOT_FOUND ? 20 : 11);
    Owner other;
    if (uint32_t code = owner_of(old, other)) return fail<vs_bool_t>(code);
    // The old number must belong to the same owner as the internal one; without this a twin of
    // somebody else could be renamed or deleted.
    if (!(other == owner)) return fail<vs_bool_t>(12);
  }
  if (zbg != 6 && zbg != 7) return fail<vs_bool_t>(12);
  if (!has_old && !has_new) return fail<vs_bool_t>(12);
  char fresh[5] = {};
  std::memcpy(fresh, arg.newrnr.tlnrnr, len4(arg.newrnr.tlnrnr));
  if (has_new) {
    kfgr_rnp_check_t check;
    // Answer 1 means the new number is free in the target group. Answer 0 is reported as 19 and
    // the others through check_code.
    uint32_t a = kfgr_rnp_check(check, fresh, zbg, 0);
    if (a != 1) return fail<vs_bool_t>(a == 0 ? 19 : check_code(a));
  }
  kfgr_transaction tx;
  if (!tx.active()) return fail<vs_bool_t>(kfgr_dbv_error_map(tx.begin_result()));
  const auto old_key = rnr_key(zbg, arg.oldrnr.tlnrnr, 4);
  if (has_old && has_new) {
    // The record is addressed by its old digits while carrying the new ones. It was read in full,
    // so its id and other fields are written back unchanged.
    digits9(reinterpret_cast<char*>(old + DBX__A09201_RNR_OFFSET), fresh, 4);
    if (dbv092__01_set_rnr(old_key.bytes, old, kfgr::client()) != DBV_OK) return fail<vs_bool_t>(19);
  } else if (has_old) {
    uint8_t kind = old[DBX__A09201_RNR_BEW_ERG_OFFSET];
    uint32_t old_id = get_u32(old, DBX__A09201_ID_OFFSET);
    // Numbers owned by a tenant are first disconnected from it; those of terminals, keys and SAS
    // groups are deleted directly.
    if (kind != 1 && kind != 2 && kind != 3 && dbv092__06_disc_rnr_fr_firma(&old_id, kfgr::client()) != DBV_OK)
      return fail<vs_bool_t>(11);
    if (dbv092__01_del_rnr(old_key.bytes, kfgr::client()) != DBV_OK) return fail<vs_bool_t>(11);
    // The id is handed back only after the record is gone; earlier, it could be given out while
    // still in use.
    id_put(old_id);
  } else {
    uint32_t id = kfgr_freie_nummer_take(4);
    // An id of 0 means none could be had.
    if (!id) return fail<vs_bool_t>(11);
    uint8_t rec[DBX__R09201_RNR_SIZE] = {};
    put_u32(rec, DBX__A09201_ID_OFFSET, id);
    digits9(reinterpret_cast<char*>(rec + DBX__A09201_RNR_OFFSET), fresh, 4);
    rec[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] = zbg;
    rec[DBX__A09201_GESPRAECHS_ART_OFFSET] = 16;
    rec[DBX__A09201_SPERRE_OFFSET] = 15;
    // The twin takes the kind of the internal number, so that owner_of follows the same view for
    // it when it is renamed or deleted later.
    rec[DBX__A09201_RNR_BEW_ERG_OFFSET] = owner.kind;
    rec[DBX__A09201_RNR_TYP_OFFSET] = 1;
    rec[DBX__A09201_RNR_KURZW_GRP_OFFSET] = 255;
    // The record has to exist before it can be linked to the owner. Both steps belong to one
    // transaction, since a twin without an owner would be refused by owner_of afterwards.
    if (dbv092__01_crt_rnr(rec, kfgr::client()) != DBV_OK ||
        link_to_owner(rnr_key(zbg, fresh, 4), id, owner) != DBV_OK)
      return fail<vs_bool_t>(11);
  }
  if (uint32_t res = tx.commit()) return fail<vs_bool_t>(kfgr_dbv_error_map(res));
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  return r;
}
