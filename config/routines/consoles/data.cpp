// Console data: the default record, the list of consoles, changing a console's settings and
// taking a terminal back from console to plain terminal.
#include <cstdio>
#include <cstring>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/consoles.h"
#include "kfgr/helpers.h"
#include "kfgr/keys.h"
#include "kfgr/teams.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"
#include "records.h"

using platform::get_u16;
using platform::get_u32;
using platform::put_u16;
using platform::put_u32;

namespace {

// The search fills at most seven records per call, because kfgr__vs_vteldatsearch_next caps its
// batch at 7, so ten slots leave room to spare. Raise this together with that cap.
constexpr uint32_t kMaxRecords = 10;
// Results of kfgr__vs_vteldatsearch_next point straight into this array, so a returned list holds
// its content just until the next call rebuilds the slots.
vs_vteldatinfo_t g_records[kMaxRecords];
// Shared by begin and next: both hand out a pointer to this buffer, and next writes the position
// after its batch back into it.
uint8_t g_cookie[20];

// The console hunt group a line key belongs to, with its type; 0 when none.
uint32_t key_group(const uint8_t* t, uint8_t* type, uint8_t* mode) {
  uint8_t m[250 * DBX__R06101_SAS_TLN_SIZE];
  uint32_t count = 0;
  // A failing list read gives 0 as well, so callers cannot tell it from a key without a console
  // group.
  if (!kfgr_taste_sastln_list(t + DBX__A04101_RAHMENNR_OFFSET, m, &count)) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t sas_id = get_u32(m + i * DBX__R06101_SAS_TLN_SIZE, 0);
    uint8_t sas[DBX__R06001_SAS_GRP_SIZE];
    // An unreadable group is passed over and the search goes on with the key's next membership.
    if (dbv060__04_get_sas_by_id(&sas_id, sas, kfgr::client()) != DBV_OK) continue;
    uint8_t st = sas[DBX__A06001_SAS_TYP_OFFSET];
    if (st == VS_SASTYP_VTEL_EXTERN || st == VS_SASTYP_VTEL_INTERN || st == VS_SASTYP_VTEL_WIEDER) {
      *type = st;
      *mode = sas[DBX__A06001_SUCH_ART_OFFSET];
      // The first console group found wins. On a 0 result type and mode stay untouched, which is
      // why callers set both to 0 beforehand.
      return sas_id;
    }
  }
  return 0;
}

// The console hunt group of a console line key: its own, or for a multiple-line copy (types 3 and
// 5) that of the key it copies (the group's master key); 0 when none.
uint32_t line_group(const uint8_t* t, uint8_t* type, uint8_t* mode) {
  const uint8_t typ = t[DBX__A04101_TYP_OFFSET];
  if (typ != VS_TATYP_ME && typ != VS_TATYP_MI) return key_group(t, type, mode);
  // The answer is one word that is non-zero when the key has a group, followed by the group record
  // from byte 4. The same layout is read in multiple_mode, line_key_clear and multiple_line_check.
  uint8_t mfs[4 + DBX__R06401_MEHRFACH_SCHALTG_SIZE + 12] = {};
  if (dbv041__02_get_taste_ass_mfs(t + DBX__A04101_RAHMENNR_OFFSET, mfs, kfgr::client()) != DBV_OK ||
      !get_u32(mfs, 0))
    return 0;
  uint8_t master[DBX__R04101_TASTE_SIZE];
  // The master is stored as a five-byte key position, four bytes for the terminal and one for the
  // key number, which is the form the key view takes.
  if (dbv041__01_get_taste(mfs + 4 + DBX__A06401_MASTER_REACT_OFFSET, master, kfgr::client()) != DBV_OK) return 0;
  return key_group(master, type, mode);
}

// The overflow member of a console hunt group: the member that is not a console line key (a
// terminal's or another key's number), its position and number; position 0 when the group has
// none. false when a read fails.
bool overflow_member(uint32_t sas_id, uint32_t* pos, char number[5]) {
  *pos = 0;
  // Five zeroed bytes with at most four copied in keep the number terminated, even when all four
  // digits are used.
  std::memset(number, 0, 5);
  vs_id_t id{};
  put_u32(id.id, 0, sas_id);
  auto list = kfgr__vs_sastlninfolist_get(id);
  if (!list.ok) return false;
  for (uint32_t i = 0; i < list.value.vs_sastlninfolist_t_len; ++i) {
    const vs_sastlninfo_t& m = list.value.vs_sastlninfolist_t_val[i];
    char n[9] = {};
    std::memcpy(n, m.tlnrnr.tlnrnr, strnlen(m.tlnrnr.tlnrnr, 4));
    // Members without a number or with position 0 cannot be reported, since position 0 is the
    // answer for "no overflow member".
    if (!n[0] || !m.pos) continue;
    uint8_t owner[12] = {};
    uint32_t v = dbv092__05_get_rnr_ass_taste(kfgr::rec::RnrKey(1, n).bytes, owner, kfgr::client());
    // Not found is a normal answer here: no key owns the number, so line_key stays false and the
    // member counts as the overflow.
    if (v != DBV_OK && v != DBV_NOT_FOUND) return false;
    bool line_key = false;
    if (v == DBV_OK && get_u32(owner, 0)) {
      uint8_t t[DBX__R04101_TASTE_SIZE];
      if (dbv041__01_get_taste(owner + 4, t, kfgr::client()) != DBV_OK) return false;
      uint8_t typ = t[DBX__A04101_TYP_OFFSET], owner_tenant = t[DBX__A04101_ART_OFFSET];
      // Both conditions are needed: a key of type 2 to 5 that carries no tenant from 1 to 4 is
      // still taken as an overflow member.
      line_key = owner_tenant >= 1 && owner_tenant <= 4 && typ >= 2 && typ <= 5;
    }
    if (!line_key) {
      *pos = m.pos;
      std::memcpy(number, n, 4);
      return true;
    }
  }
  // Still a success: the caller recognises the missing overflow by position 0 and the empty
  // number.
  return true;
}

// The multiple-line mode of a multiple key (types 3 and 5); 0 when it belongs to no group.
uint8_t multiple_mode(const uint8_t* t) {
  uint8_t mfs[4 + DBX__R06401_MEHRFACH_SCHALTG_SIZE + 12] = {};
  if (dbv041__02_get_taste_ass_mfs(t + DBX__A04101_RAHMENNR_OFFSET, mfs, kfgr::client()) != DBV_OK ||
      !get_u32(mfs, 0))
    return 0;
  return mfs[4 + DBX__A06401_MF_TYP_OFFSET];
}

// Calls a function for every console function key of a terminal (programmed, program type
// decoded) with its record and decoded features.
template <class F>
void console_fkeys(const uint8_t* eg, F&& f) {
  const uint8_t* reac = eg + DBX__A04001_RAHMENNR_OFFSET;
  const uint32_t hw = eg[DBX__A04001_HW_EG_TYP_OFFSET];
  for (uint32_t i = 0; i < 58; ++i) {
    // The loop index is a place on the console; kfgr_vtel_key_number turns it into the key number
    // for this hardware type. kfgr__vs_vteldat_erase walks the same 58 places in the same way.
    uint8_t at[5] = {reac[0], reac[1], reac[2], reac[3], static_cast<uint8_t>(kfgr_vtel_key_number(hw, i))};
    uint8_t rec[DBX__R04401_F_TASTE_SIZE];
    // A program length of 0 marks an unprogrammed key. Unreadable keys and, below, programs that
    // do not decode are skipped too, so the walk itself reports no failure.
    if (dbv044__01_get_f_taste(at, rec, kfgr::client()) != DBV_OK || !rec[DBX__A04401_PROG_LAENGE_OFFSET]) continue;
    auto program = kfgr_fkey_program_decode(rec);
    if (!program.ok) continue;
    // The decoded list lives in this iteration's result, so the callback must not keep a reference
    // to it.
    f(rec, program.value.ftaattr.infolist);
  }
}

// The key block of the first console key index (the inverse of creation's start index).
uint32_t block_of(uint32_t hw, uint32_t index) {
  if (index < 9) return 1;
  if (hw == 25 || hw == 28) {
    static const uint32_t starts[] = {9, 19, 29, 39, 49};
    static const uint32_t blocks[] = {5, 6, 7, 8, 9};
    // Searched from the highest start down, so the first start not above the index names the
    // block. Index 31 fails against 49 and 39, passes against 29 and gives block 7.
    for (int i = 4; i >= 0; --i)
      if (index >= starts[i]) return blocks[i];
    return 1;
  }
  // On other hardware types indexes 9 to 18 give block 2, 19 to 28 block 3 and 29 upward block 4,
  // so the same index 31 gives block 4 here.
  return index >= 29 ? 4 : index >= 19 ? 3 : 2;
}

// Rebuilds the console record of a terminal for a tenant from its line keys and their groups.
bool rebuild(const uint8_t* eg, uint8_t tenant, vs_vteldatinfo_t& v) {
  // The record slots are reused from call to call, so everything is reset first; the counters
  // below are incremented and the flags are just ever switched on.
  v = vs_vteldatinfo_t{};
  std::memcpy(v.egid.id, eg + DBX__A04001_ID_OFFSET, 4);
  v.egtyphw = static_cast<vs_egtyphw_t>(eg[DBX__A04001_HW_EG_TYP_OFFSET]);
  std::memcpy(v.egrnr.tlnrnr, eg + DBX__A04001_RNR_OFFSET, strnlen(reinterpret_cast<const char*>(eg + DBX__A04001_RNR_OFFSET), 4));
  // The four-byte number field may be full and have no terminator, so the lookup gets its own
  // zero-padded copy.
  char digits[9] = {};
  std::memcpy(digits, v.egrnr.tlnrnr, strnlen(v.egrnr.tlnrnr, 4));
  uint8_t name[4 + DBX__R09101_TBUCH_SIZE] = {};
  // The name is optional: without one, or when the read fails, it stays empty and the rebuild goes
  // on. The tenant read below, in contrast, ends it.
  if (dbv091__01_get_name_ass_rnr(kfgr::rec::RnrKey(1, digits).bytes, name, kfgr::client()) == DBV_OK && get_u32(name, 0))
    std::memcpy(v.egname.tlnname, name + 4 + DBX__A09101_TB_NAME_OFFSET, 16);
  uint8_t mark = eg[DBX__A04001_VTEL_KENNZEICHEN_OFFSET];
  // Mark 4 is a standby console, and the other console marks 2 and 3 are grouped ones. Mark 2
  // means active and 3 inactive, the same pair kfgr__vs_vteldat_set writes.
  v.vtelartmask = mark == 4 ? VS_VTELART_ERSATZ : VS_VTELART_GRUPPIERT;
  v.vteltaetigkeit = mark == 2 ? vs_bool_true : vs_bool_false;
  // Stands when the tenant has no external line key on this terminal; otherwise the loop below
  // replaces it from the key's state bits.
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
  uint32_t group_ext = 0, group_int = 0, group_wied = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t at[5] = {reac[0], reac[1], reac[2], reac[3], numbers[i]};
    uint8_t t[DBX__R04101_TASTE_SIZE];
    if (dbv041__01_get_taste(at, t, kfgr::client()) != DBV_OK) return false;
    uint8_t typ = t[DBX__A04101_TYP_OFFSET];
    // A terminal can be a console for several tenants at once, so keys of the others must not
    // enter this tenant's counts.
    if (t[DBX__A04101_ART_OFFSET] != tenant) continue;
    if (typ == VS_TATYP_DP) {
      v.dptaste = vs_bool_true;
      continue;
    }
    if (typ < 2 || typ > 5) continue;
    // Turns the key number into the zero-based index block_of expects: keys 1 to 9 become 0 to 8,
    // and from key 10 on two are taken off, so key 11 becomes 9, the start of the second block.
    uint32_t index = numbers[i] < 10 ? numbers[i] - 1u : numbers[i] - 2u;
    if (index < first_index) first_index = index;
    uint8_t st = 0, mode = 0;
    uint32_t sas_id = line_group(t, &st, &mode);
    const bool multiple = typ == VS_TATYP_ME || typ == VS_TATYP_MI;
    const uint8_t mf = multiple ? multiple_mode(t) : 0;
    // The key type alone makes a key external, even without a group. Recall keys are recognised by
    // their group's type alone, and whatever is left counts as internal, including an internal key
    // whose group could not be found.
    if (typ == VS_TATYP_EX || typ == VS_TATYP_ME || st == VS_SASTYP_VTEL_EXTERN) {
      ++v.anztasten_extern;
      if (sas_id) v.sassuchart_extern = static_cast<vs_sassuchart_t>(mode);
      // The first group found is kept for the overflow lookup, while search mode and multiple mode
      // are overwritten by each later key of the same kind.
      if (sas_id && !group_ext) group_ext = sas_id;
      if (mf) v.mehrfach_extern = static_cast<vs_mehrfach_t>(mf);
      // Bit 0x20 means standby and wins over 0x40, which means off. A state of 0x30 masks to 0x20
      // and gives standby; 0x10 is the activity bit and is masked out. With several external keys
      // the last one decides.
      uint8_t bits = t[DBX__A04101_ZUSTAND_OFFSET] & 0x60;
      v.vtelzuschaltung = bits == 0x20 || bits == 0x60 ? VS_VTELZUSCHALTUNG_BEREITSCHAFT
                          : bits == 0x40            ? VS_VTELZUSCHALTUNG_AUS
                                                    : VS_VTELZUSCHALTUNG_EIN;
    } else if (st == VS_SASTYP_VTEL_WIEDER) {
      ++v.anztasten_wied;
      if (sas_id) v.sassuchart_wied = static_cast<vs_sassuchart_t>(mode);
      if (sas_id && !group_wied) group_wied = sas_id;
      if (mf) v.mehrfach_wied = static_cast<vs_mehrfach_t>(mf);
    } else {
      ++v.anztasten_intern;
      if (sas_id) v.sassuchart_intern = static_cast<vs_sassuchart_t>(mode);
      if (sas_id && !group_int) group_int = sas_id;
      if (mf) v.mehrfach_intern = static_cast<vs_mehrfach_t>(mf);
    }
  }
  // Overflow numbers: the member of each console hunt group that is not a console line key.
  const struct {
    uint32_t group;
    vs_tlnrnr_t* out;
  } overflows[] = {{group_ext, &v.ueberlaufrnr_extern}, {group_int, &v.ueberlaufrnr_intern},
                   {group_wied, &v.ueberlaufrnr_wied}};
  // A kind without a group keeps its empty number. A group without an overflow member gives an
  // empty one as well, but a failing read ends the whole rebuild.
  for (const auto& o : overflows) {
    if (!o.group) continue;
    uint32_t pos = 0;
    char number[5];
    if (!overflow_member(o.group, &pos, number)) return false;
    std::memcpy(o.out->tlnrnr, number, 4);
  }
  // Function-key flags from the console function keys; the tenant's own ones carry its number.
  console_fkeys(eg, [&](const uint8_t*, const vs_talminfo2list_t& list) {
    for (uint32_t k = 0; k < list.vs_talminfo2list_t_len; ++k) {
      const vs_talminfo2_t& e = list.vs_talminfo2list_t_val[k];
      // The first three kinds are not compared with the tenant, so on a terminal shared by two
      // tenants they show up in the record of both.
      if (e.lm == VS_TALM_UEBERGABE) v.fkttaste_uebergabe = vs_bool_true;
      if (e.lm == VS_TALM_ANRUFLISTE_ANZ) v.fkttaste_anruferliste = vs_bool_true;
      if (e.lm == VS_TALM_VTEL) v.fkttaste_vermtel = vs_bool_true;
      if (e.lm == VS_TALM_ANRVAR_UMST && e.firmanr == tenant) v.fkttaste_anrufvariante = vs_bool_true;
      if (e.lm == VS_TALM_VTEL_ZUSCHALTUNG && e.firmanr == tenant) v.fkttaste_vermzuschaltung = vs_bool_true;
    }
  });
  // The lowest index among the tenant's line keys decides the block; the start value 0xffffffff
  // means there was no line key and falls back to block 1.
  v.tastenblock = static_cast<vs_vteltastenblock_t>(first_index == 0xffffffff ? 1 : block_of(v.egtyphw, first_index));
  return true;
}

}  // namespace

// The record passed in is ignored. Fields not set here keep what the result type starts them with.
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
  // The value 2 here and in the next line lies within the 1 to 2 that kfgr__vs_vteldat_set
  // accepts, so the defaults can be sent back unchanged.
  v.sassuchart_extern = v.sassuchart_intern = v.sassuchart_wied = static_cast<vs_sassuchart_t>(2);
  v.mehrfach_extern = v.mehrfach_intern = v.mehrfach_wied = static_cast<vs_mehrfach_t>(2);
  v.fkttaste_uebergabe = vs_bool_true;
  v.fkttaste_vermtel = vs_bool_true;
  auto code = kfgr_bndl_rnr_defaults_get(0);
  // Without a configured default number, or when its lookup fails, the field is left alone and the
  // result is still a success.
  if (code.ok && code.value.found) std::memcpy(v.belegung.tlnrnr, code.value.number, strnlen(code.value.number, 4));
  return r;
}

kfgr_result_t<vs_cookie_t> kfgr__vs_vteldatsearch_begin() {
  kfgr_result_t<vs_cookie_t> r;
  std::memset(g_cookie, 0, sizeof(g_cookie));
  // The 1 makes the following kfgr__vs_vteldatsearch_next read from the start of the terminal
  // list; that call stores 0 here, so later ones continue.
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
  // A cookie that is null or not exactly 20 bytes long is refused with 19 before its words are
  // read.
  if (!c.cookie_val || c.cookie_len != sizeof(g_cookie)) {
    kfgr_status_set_error(r, 19);
    return r;
  }
  // Worked on as a copy, since the argument may point to g_cookie itself. The shared buffer is
  // written at the very end, so a call that fails midway leaves the old position in it.
  uint8_t cookie[20];
  std::memcpy(cookie, c.cookie_val, sizeof(cookie));
  // The requested number is brought to 1 or 4 to 7: a request for 3 gives 1, for 5 gives 5 and for
  // 20 gives 7.
  const uint32_t batch = arg.anz < 4 ? 1 : arg.anz <= 7 ? arg.anz : 7;
  bool first = get_u32(cookie, 0) == 1;
  uint32_t last = get_u32(cookie, 16);
  uint32_t tenant = get_u32(cookie, 4);
  // A fresh cookie holds 0 here and so begins with tenant 1; a number outside 1 to 4 is treated
  // the same way.
  if (tenant == 0 || tenant > 4) tenant = 1;
  uint32_t made = 0;
  // Twelve bytes of header plus 20 bytes per terminal, so a batch of 7 takes 152 bytes. One read
  // may bring fewer consoles than wanted, since plain terminals are filtered out, hence the loop.
  std::vector<uint8_t> block(12 + batch * 20);
  bool done = false;
  while (made < batch && !done) {
    std::memset(block.data(), 0, 12);
    put_u16(block.data(), 0, static_cast<uint16_t>(block.size()));
    uint32_t res = dbv040__02_dld_eg_div1(&last, block.data(), static_cast<int32_t>(batch), first ? 0 : 1, kfgr::client());
    uint32_t n = res == DBV_OK ? get_u32(block.data(), 4) : 0;
    // Not found is the end of the terminal list, not an error: it leaves n at 0 and the loop ends
    // with what has been gathered.
    if (res != DBV_OK && res != DBV_NOT_FOUND) {
      kfgr_status_set_error(r, 11);
      return r;
    }
    if (n == 0) break;
    first = false;
    for (uint32_t i = 0; i < n && made < batch; ++i) {
      const uint8_t* e = block.data() + 12 + i * 20;
      uint32_t egid = get_u32(e, 0);
      // A console is a system telephone (type 1) or a terminal of a console hardware type:
      // the handsets creation makes consoles of are listed like the telephones.
      uint8_t mark = e[15];
      // A skipped terminal still moves the position on. Tenant goes back to 1 so that a tenant
      // carried over from the cookie is not applied to the next terminal.
      if ((e[13] != 1 && !kfgr_vtel_console_type(e[14])) || mark < 2 || mark > 4) {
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
      // Each entry is 104 bytes with the key record starting at byte 8; the record's tenant byte
      // marks which tenants have line keys on this terminal.
      for (uint32_t k = 0; k < count; ++k) has[lines[k * 104 + 8 + DBX__A04101_ART_OFFSET]] = true;
      // One terminal gives one record per tenant. With a batch of 1 and keys for tenants 1 and 3,
      // the first call returns tenant 1 and stores 2, the second skips 2, returns 3 and stores 4,
      // and the third finds nothing for 4 and moves on to the next terminal.
      for (; tenant <= 4 && made < batch; ++tenant) {
        if (!has[tenant]) continue;
        if (!rebuild(eg, static_cast<uint8_t>(tenant), g_records[made])) {
          r.value = vs_vteldatsearchinfo_t{};
          return r;
        }
        ++made;
      }
      // Still at 4 or below means the batch filled up first. Storing the id less one makes the
      // next call, which continues behind the stored id, read this terminal again and go on with
      // the stored tenant.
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
  // An empty batch is a null list of length 0, which is how the caller sees that the search has
  // ended.
  r.value.vteldatinfolist.vs_vteldatinfolist_t_val = made ? g_records : nullptr;
  return r;
}

namespace {

template <class T>
kfgr_result_t<T> data_fail(uint32_t code) {
  kfgr_result_t<T> r;
  kfgr_status_set_error(r, code);
  return r;
}
// A refused field, named by its insert word.
kfgr_result_t<vs_bool_t> field_fail(const char* field) {
  kfgr_result_t<vs_bool_t> r;
  kfgr_status_set_error_text(r, 12, field);
  return r;
}
kfgr_result_t<vs_bool_t> tenant_fail(uint32_t tenant) {
  char firm[16];
  // A tenant of 7, for example, is reported as "firm 7".
  std::snprintf(firm, sizeof firm, "firm %u", tenant);
  return field_fail(firm);
}

// The overflow numbers of a request: each empty or a terminal's or key's number of group 1.
uint32_t overflow_check(const vs_vteldatinfo_t& in) {
  for (const vs_tlnrnr_t* o : {&in.ueberlaufrnr_extern, &in.ueberlaufrnr_intern, &in.ueberlaufrnr_wied}) {
    // An empty number asks for no overflow and passes unchecked. Malformed digits give 12, a
    // number that does not exist or belongs to another kind of owner gives 323.
    if (!o->tlnrnr[0]) continue;
    char n[9] = {};
    std::memcpy(n, o->tlnrnr, strnlen(o->tlnrnr, 4));
    if (kfgr_digits_valid(1, n) != 1) return 12;
    uint8_t rec[DBX__R09201_RNR_SIZE];
    if (dbv092__01_get_rnr(kfgr::rec::RnrKey(1, n).bytes, rec, kfgr::client()) != DBV_OK ||
        (rec[DBX__A09201_RNR_BEW_ERG_OFFSET] != 1 && rec[DBX__A09201_RNR_BEW_ERG_OFFSET] != 2))
      return 323;
  }
  return 0;
}

// Empties a console line key: out of its hunt groups, multiple line and team, its numbers gone,
// only the place left. 0 or 11.
uint32_t line_key_clear(const uint8_t* t) {
  const uint8_t* pos = t + DBX__A04101_RAHMENNR_OFFSET;
  uint8_t m[250 * DBX__R06101_SAS_TLN_SIZE];
  uint32_t count = 0;
  // Several writes follow one another here without a transaction of their own. A return of 11 can
  // leave some of them done, so the caller must hold a transaction and must not commit after a
  // failure.
  if (!kfgr_taste_sastln_list(pos, m, &count)) return 11;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t sas_id = get_u32(m + i * DBX__R06101_SAS_TLN_SIZE, 0);
    uint8_t sas[DBX__R06001_SAS_GRP_SIZE];
    // The group is read first because the disconnect takes the group's number, while the
    // membership entry carries just its id.
    if (dbv060__04_get_sas_by_id(&sas_id, sas, kfgr::client()) != DBV_OK ||
        dbv060__02_disc_sas_from_taste(sas + DBX__A06001_SAS_RNR_OFFSET, pos, kfgr::client()) != DBV_OK)
      return 11;
  }
  // A multiple-line copy leaves its group; a group left with no copy (at most its master) goes.
  uint8_t mfs[4 + DBX__R06401_MEHRFACH_SCHALTG_SIZE + 12] = {};
  const uint32_t in_mfs = dbv041__02_get_taste_ass_mfs(pos, mfs, kfgr::client());
  if (in_mfs != DBV_OK && in_mfs != DBV_NOT_FOUND) return 11;
  if (in_mfs == DBV_OK && get_u32(mfs, 0)) {
    // The key has to leave before the members are counted, otherwise the group would still list it
    // and never look empty.
    if (dbv041__01_disc_taste_from_mfs(pos, kfgr::client()) != DBV_OK) return 11;
    const char* group = reinterpret_cast<const char*>(mfs + 4 + DBX__A06401_MFS_RNR_OFFSET);
    const uint8_t* master = mfs + 4 + DBX__A06401_MASTER_REACT_OFFSET;
    // Sixteen bytes of header and room for two six-byte entries are enough, as the only question
    // is whether none, one or more keys remain.
    uint8_t left[16 + 6 * 2] = {};
    put_u16(left, 0, sizeof(left));
    const uint32_t v = dbv064__03_get_taste_div1(group, left, kfgr::client());
    if (v != DBV_OK && v != DBV_NOT_FOUND) return 11;
    // Word 4 counts the keys that did not fit and word 8 those delivered, so the sum is the true
    // number of keys left.
    const uint32_t total = v == DBV_OK ? get_u32(left, 4) + get_u32(left, 8) : 0;
    // One remaining key ends the group only if it is the master. The entry must lie inside the 28
    // bytes before it is compared. A single copy that is not the master keeps the group alive.
    const bool only_master = total == 1 && get_u32(left, 8) == 1 && get_u32(left, 12) + 6 <= sizeof(left) &&
                             std::memcmp(left + get_u32(left, 12), master, 5) == 0;
    if (only_master && dbv041__01_disc_taste_from_mfs(master, kfgr::client()) != DBV_OK) return 11;
    if (total == 0 || only_master) {
      if (dbv064__01_del_mfs(group, kfgr::client()) != DBV_OK) return 11;
      // The id comes from the group record read before the deletion and goes back to the pool of
      // free ids; values below 0x10000 belong to the short kind.
      const uint32_t id = get_u32(mfs, 4 + DBX__A06401_ID_OFFSET);
      kfgr_freie_nummer_put(id < 0x10000 ? KFGR_IDKIND_SHORT : KFGR_IDKIND_LONG, id);
    }
  }
  uint8_t team[4 + 12] = {};
  // A failing team read is taken as "in no team"; just a disconnect that fails is reported.
  if (dbv041__12_get_taste_ass_team(pos, team, kfgr::client()) == DBV_OK && get_u32(team, 0) &&
      dbv041__04_disc_tasteid_fr_team(t + DBX__A04101_ID_OFFSET, kfgr::client()) != DBV_OK)
    return 11;
  std::vector<uint8_t> numbers(112 + 16 * DBX__R09201_RNR_SIZE, 0);
  put_u16(numbers.data(), 0, static_cast<uint16_t>(numbers.size()));
  if (dbv041__01_get_taste_ass_rnr(pos, numbers.data(), kfgr::client()) != DBV_OK) return 11;
  for (uint32_t i = 0; i < get_u32(numbers.data(), 104); ++i) {
    const uint8_t* rec = numbers.data() + 112 + i * DBX__R09201_RNR_SIZE;
    const char* digits = reinterpret_cast<const char*>(rec + DBX__A09201_RNR_OFFSET);
    kfgr::rec::RnrKey k(rec[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET], digits);
    // Each number is detached from the key before it is deleted, using the digit group stored in
    // its own record.
    if (dbv092__01_disc_rnr_from_taste(k.bytes, kfgr::client()) != DBV_OK ||
        kfgr_rnr_delete(rec[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET], digits) != 0)
      return 11;
  }
  // The place becomes an empty function-key place (its label goes too), which a new console or
  // key may take again.
  auto cleared = kfgr_taste_clear(get_u32(t, DBX__A04101_ID_OFFSET), 0, 1);
  return cleared.ok ? 0 : 11;
}

// Replaces the overflow member of a console hunt group: the key of the old overflow number leaves,
// the key of the new one joins as last member (a number without a key adds nothing). 0 or a status.
uint32_t overflow_replace(uint32_t sas_id, const vs_tlnrnr_t& wanted) {
  char want[9] = {};
  std::memcpy(want, wanted.tlnrnr, strnlen(wanted.tlnrnr, 4));
  uint32_t pos = 0;
  char old[5];
  if (!overflow_member(sas_id, &pos, old)) return 11;
  // Both texts are zero-padded, so this also covers the case of no overflow before and none
  // wanted.
  if (std::strncmp(old, want, 4) == 0) return 0;
  // The old member is removed by the position just read, so no other change to the group may come
  // between the lookup and this erase.
  if (pos) {
    vs_sastlninfo_t leave{};
    put_u32(leave.sasid.id, 0, sas_id);
    leave.pos = pos;
    auto gone = kfgr__vs_sastlninfo_erase(leave);
    if (!gone.ok) return gone.errorinfo.code;
  }
  // An empty request ends here, with the old overflow already taken out.
  if (!want[0]) return 0;
  uint8_t owner[12] = {};
  uint32_t v = dbv092__05_get_rnr_ass_taste(kfgr::rec::RnrKey(1, want).bytes, owner, kfgr::client());
  if (v == DBV_NOT_FOUND || (v == DBV_OK && !get_u32(owner, 0))) return 0;
  if (v != DBV_OK) return 11;
  kfgr_sas_member_t member{};
  member.kind = 2;
  // The answer holds one word that is non-zero for an owner and then the five-byte position of the
  // owning key, which becomes the new member.
  std::memcpy(member.key, owner + 4, 5);
  // A position beyond the end makes it the last member.
  auto joined = kfgr_sas_tln_pos_update(member, sas_id, 0, 40);
  return joined.ok ? 0 : joined.errorinfo.code;
}

// A console's keys may belong to a multiple-line key only when every multiple key of it (types 3
// and 5) sits on a console (marks 2-4); a console whose key is the line itself (the master) may
// not go while multiple keys on other terminals show it, since they would name a number that is
// gone: 0, 140, or the mapped view code of a failing read.
uint32_t multiple_line_check(const uint8_t* reac, const uint8_t* numbers, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (!numbers[i]) continue;
    uint8_t at[5] = {reac[0], reac[1], reac[2], reac[3], numbers[i]};
    uint8_t mfs[4 + DBX__R06401_MEHRFACH_SCHALTG_SIZE + 12] = {};
    uint32_t v = dbv041__02_get_taste_ass_mfs(at, mfs, kfgr::client());
    if (v == DBV_NOT_FOUND || (v == DBV_OK && !get_u32(mfs, 0))) continue;
    if (v != DBV_OK) return kfgr_dbv_error_map(v);
    const char* group = reinterpret_cast<const char*>(mfs + 4 + DBX__A06401_MFS_RNR_OFFSET);
    const bool master = std::memcmp(mfs + 4 + DBX__A06401_MASTER_REACT_OFFSET, at, 5) == 0;
    // The first read offers just the 16-byte header to learn how many keys the group has; the
    // second gets a block of the right size. Three keys need 16 + 3 * 6 = 34 bytes.
    std::vector<uint8_t> block(16, 0);
    put_u16(block.data(), 0, 16);
    v = dbv064__03_get_taste_div1(group, block.data(), kfgr::client());
    if (v == DBV_NOT_FOUND) continue;
    if (v != DBV_OK) return kfgr_dbv_error_map(v);
    const uint32_t total = get_u32(block.data(), 4) + get_u32(block.data(), 8);
    if (!total) continue;
    block.assign(16 + 6 * size_t(total), 0);
    // The size is passed in a 16-bit field, so it is capped at 0x7FFF; the loop below goes by the
    // delivered count and the block's end, not by the total.
    put_u16(block.data(), 0, static_cast<uint16_t>(block.size() > 0x7FFF ? 0x7FFF : block.size()));
    v = dbv064__03_get_taste_div1(group, block.data(), kfgr::client());
    if (v != DBV_OK) return kfgr_dbv_error_map(v);
    const uint32_t delivered = get_u32(block.data(), 8), first = get_u32(block.data(), 12);
    for (uint32_t k = 0; k < delivered && first + 6 * (k + 1) <= block.size(); ++k) {
      const uint8_t* m = block.data() + first + 6 * k;
      if (m[5] != VS_TATYP_MI && m[5] != VS_TATYP_ME) continue;
      // When this terminal holds the master, a multiple key on another terminal refuses the
      // removal even if that terminal is a console.
      if (master && std::memcmp(m, reac, 4) != 0) return 140;
      uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
      v = dbv040__01_get_endgeraet(m, eg, kfgr::client());
      if (v != DBV_OK) return kfgr_dbv_error_map(v);
      const uint8_t mark = eg[DBX__A04001_VTEL_KENNZEICHEN_OFFSET];
      // For a key that is a copy, the other multiple keys may stay as long as their terminals
      // carry a console mark from 2 to 4.
      if (mark < 2 || mark > 4) return 140;
    }
  }
  return 0;
}

// A grouped console of the tenant other than egid, 0 when none (or the list cannot be read).
uint32_t other_grouped_console(uint8_t tenant, uint32_t egid) {
  uint8_t head[16] = {};
  put_u16(head, 0, sizeof(head));
  if (dbv072__03_get_firma_ass_vteleg(&tenant, head, kfgr::client()) != DBV_OK) return 0;
  const uint32_t total = get_u32(head, 4) + get_u32(head, 8);
  // Sized from the header read, with two spare entries of eight bytes. Each entry has the terminal
  // id at byte 0 and the console mark at byte 5.
  std::vector<uint8_t> list(16 + (total + 2) * 8, 0);
  put_u16(list.data(), 0, static_cast<uint16_t>(list.size() > 0x7FFF ? 0x7FFF : list.size()));
  if (dbv072__03_get_firma_ass_vteleg(&tenant, list.data(), kfgr::client()) != DBV_OK) return 0;
  for (uint32_t i = 0; i < get_u32(list.data(), 8); ++i) {
    const uint8_t* e = list.data() + 16 + i * 8;
    // Marks 2 and 3 are the grouped consoles; a standby console, mark 4, does not count.
    if ((e[5] == 2 || e[5] == 3) && get_u32(e, 0) != egid) return get_u32(e, 0);
  }
  return 0;
}

}  // namespace

kfgr_result_t<vs_bool_t> kfgr__vs_vteldat_set(vs_vteldatinfo_t in) {
  // Each refused field is named as creation names it.
  const uint32_t tenant = in.firmainfo.fanr;
  if (tenant < 1 || tenant > 4) return tenant_fail(tenant);
  if (in.vtelartmask < 1 || in.vtelartmask > 2) return field_fail("no vtel");
  if (in.vtelzuschaltung < 1 || in.vtelzuschaltung > 3) return field_fail("verm-zusch");
  uint32_t standby = 0, grouped = 0;
  // The counts cover the whole tenant. A tenant without a console of the requested kind has
  // nothing to change and is refused below.
  if (uint32_t code = kfgr_vtel_count_get(tenant, &standby, &grouped)) return data_fail<vs_bool_t>(code);
  const bool is_grouped = in.vtelartmask == VS_VTELART_GRUPPIERT;
  if ((is_grouped && grouped == 0) || (!is_grouped && standby == 0)) return field_fail("no vtel");
  const struct {
    int64_t value;
    const char* field;
  } searches[] = {{in.sassuchart_extern, "search mode external"},
                  {in.sassuchart_intern, "search mode internal"},
                  {in.sassuchart_wied, "search mode recall"}},
    multiples[] = {{in.mehrfach_extern, "multiple external"},
                   {in.mehrfach_intern, "multiple internal"},
                   {in.mehrfach_wied, "multiple recall"}};
  for (const auto& m : searches)
    if (m.value < 1 || m.value > 2) return field_fail(m.field);
  // The multiple modes are checked just when the tenant has exactly one grouped console. A 0 is
  // allowed and changes nothing, because further down only 1 and 2 are applied.
  if (grouped == 1)
    for (const auto& m : multiples)
      if (m.value < 0 || m.value > 2) return field_fail(m.field);
  uint32_t egid = get_u32(in.egid.id, 0);
  if (!egid) return field_fail("terminal");
  if (uint32_t code = overflow_check(in)) return data_fail<vs_bool_t>(code);
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (dbv040__01_get_endgeraet_by_id(&egid, eg, kfgr::client()) != DBV_OK) return data_fail<vs_bool_t>(11);
  // The checks above run before the transaction, so a refused request writes nothing. From here on
  // a failure returns without reaching the commit.
  kfgr_transaction tx;
  if (!tx.active()) return data_fail<vs_bool_t>(kfgr_dbv_error_map(tx.begin_result()));
  uint8_t mark = eg[DBX__A04001_VTEL_KENNZEICHEN_OFFSET];
  if (is_grouped) {
    // 2 is an active and 3 an inactive grouped console. A request for a standby console leaves the
    // mark alone.
    uint8_t wanted = in.vteltaetigkeit ? 2 : 3;
    if (mark != wanted && kfgr_vtel_kennz_set(egid, wanted) != 0) return data_fail<vs_bool_t>(11);
  }
  const uint8_t* reac = eg + DBX__A04001_RAHMENNR_OFFSET;
  uint8_t lines[40 * 104];
  uint32_t count = 0;
  if (!kfgr_eg_line_keys_get(reac, lines, &count)) return data_fail<vs_bool_t>(11);
  std::vector<uint32_t> done_groups;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* t = lines + i * 104 + 8;
    uint8_t typ = t[DBX__A04101_TYP_OFFSET];
    if (t[DBX__A04101_ART_OFFSET] != tenant || typ < 2 || typ > 5) continue;
    uint8_t st = 0, mode = 0;
    uint32_t sas_id = line_group(t, &st, &mode);
    // The group's type picks which settings apply. A key without a group has type 0 and takes the
    // internal ones.
    vs_sassuchart_t want_mode = st == VS_SASTYP_VTEL_EXTERN ? in.sassuchart_extern
                                : st == VS_SASTYP_VTEL_WIEDER ? in.sassuchart_wied
                                                              : in.sassuchart_intern;
    bool seen = false;
    for (uint32_t g : done_groups) seen |= g == sas_id;
    // Several line keys usually share one group, so a group is handled once, at its first key.
    // Search mode and overflow belong to the group and so change for all its members.
    if (sas_id && !seen) {
      done_groups.push_back(sas_id);
      uint8_t sas[DBX__R06001_SAS_GRP_SIZE];
      if (dbv060__04_get_sas_by_id(&sas_id, sas, kfgr::client()) != DBV_OK) return data_fail<vs_bool_t>(11);
      if (sas[DBX__A06001_SUCH_ART_OFFSET] != static_cast<uint8_t>(want_mode)) {
        sas[DBX__A06001_SUCH_ART_OFFSET] = static_cast<uint8_t>(want_mode);
        if (dbv060__01_set_sas(sas + DBX__A06001_SAS_RNR_OFFSET, sas, kfgr::client()) != DBV_OK)
          return data_fail<vs_bool_t>(11);
      }
      const vs_tlnrnr_t& want_overflow = st == VS_SASTYP_VTEL_EXTERN   ? in.ueberlaufrnr_extern
                                         : st == VS_SASTYP_VTEL_WIEDER ? in.ueberlaufrnr_wied
                                                                       : in.ueberlaufrnr_intern;
      if (uint32_t code = overflow_replace(sas_id, want_overflow)) return data_fail<vs_bool_t>(code);
    }
    // A multiple key takes the multiple mode of its kind of line key.
    if (typ == VS_TATYP_ME || typ == VS_TATYP_MI) {
      const vs_mehrfach_t want_mf = st == VS_SASTYP_VTEL_EXTERN   ? in.mehrfach_extern
                                    : st == VS_SASTYP_VTEL_WIEDER ? in.mehrfach_wied
                                                                  : in.mehrfach_intern;
      if ((want_mf == 1 || want_mf == 2) && multiple_mode(t) != static_cast<uint8_t>(want_mf)) {
        vs_id_t key{};
        std::memcpy(key.id, t + DBX__A04101_ID_OFFSET, 4);
        // The whole key record is read, changed in one field and written back, so the key's other
        // attributes are kept.
        auto info = kfgr__vs_tainfo2_get(key);
        if (!info.ok) return data_fail<vs_bool_t>(info.errorinfo.code);
        info.value.gtaattr.mehrfach = want_mf;
        auto written = kfgr__vs_tainfo2_set(info.value);
        if (!written.ok) return data_fail<vs_bool_t>(written.errorinfo.code);
      }
    }
    // Clears the three console bits and sets them anew. A state of 0x11 with switching 3 and an
    // active console becomes 0x01, then 0x41, then 0x51. Rebuild reads 0x20 and 0x40 back as
    // standby and off.
    uint8_t bits = t[DBX__A04101_ZUSTAND_OFFSET] & ~0x70;
    if (in.vtelzuschaltung == 2) bits |= 0x20;
    if (in.vtelzuschaltung == 3) bits |= 0x40;
    if (in.vteltaetigkeit) bits |= 0x10;
    uint32_t taid = get_u32(t, DBX__A04101_ID_OFFSET);
    if (bits != t[DBX__A04101_ZUSTAND_OFFSET] &&
        kfgr_taste_attr_set_all(DBX__A04101_ID, &taid, DBX__A04101_ZUSTAND, &bits) != 0)
      return data_fail<vs_bool_t>(11);
  }
  // Runs after the key changes so that team and tenant relations are derived from the new state.
  // Note that reac points into eg, which the second call fills again.
  if (!kfgr_eg_team_firma_update(reac) || dbv040__01_get_endgeraet_by_id(&egid, eg, kfgr::client()) != DBV_OK)
    return data_fail<vs_bool_t>(11);
  if (uint32_t res = tx.commit()) return data_fail<vs_bool_t>(kfgr_dbv_error_map(res));
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_vteldat_erase(vs_vteldatinfo_t in) {
  const uint32_t tenant = in.firmainfo.fanr;
  uint32_t egid = get_u32(in.egid.id, 0);
  if (tenant < 1 || tenant > 4) return tenant_fail(tenant);
  // The kind in the request is merely checked for its range; which kind of console is taken back
  // is decided by the terminal's own mark.
  if (in.vtelartmask < 1 || in.vtelartmask > 2) return field_fail("no vtel");
  if (!egid) return field_fail("terminal");
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (dbv040__01_get_endgeraet_by_id(&egid, eg, kfgr::client()) != DBV_OK) return data_fail<vs_bool_t>(11);
  // Kept as a terminated copy because the number is needed again after the commit.
  char number[5] = {};
  std::memcpy(number, eg + DBX__A04001_RNR_OFFSET, 4);
  if (kfgr_rnr_user_flag_get(number)) return data_fail<vs_bool_t>(360);
  uint8_t nr = static_cast<uint8_t>(tenant);
  uint8_t firma[DBX__R07201_FIRMA_SIZE];
  if (dbv072__01_get_firma(&nr, firma, kfgr::client()) != DBV_OK) return data_fail<vs_bool_t>(11);
  uint32_t standby = 0, grouped = 0;
  // Taken before anything is removed, so grouped still includes this console and a count of 1
  // means it is the last one.
  if (uint32_t code = kfgr_vtel_count_get(tenant, &standby, &grouped)) return data_fail<vs_bool_t>(code);
  const uint8_t mark = eg[DBX__A04001_VTEL_KENNZEICHEN_OFFSET];
  const uint8_t* reac = eg + DBX__A04001_RAHMENNR_OFFSET;
  uint8_t numbers[40];
  uint32_t count = 0;
  if (!kfgr_eg_taste_pos_list(reac, numbers, &count)) return data_fail<vs_bool_t>(11);
  if (uint32_t code = multiple_line_check(reac, numbers, count)) return data_fail<vs_bool_t>(code);
  kfgr_transaction tx;
  if (!tx.active()) return data_fail<vs_bool_t>(kfgr_dbv_error_map(tx.begin_result()));
  // The console's number key leaves the tenant's hunt group.
  uint32_t tenant_group = 0;
  // A tenant without such a group skips this step.
  if (kfgr_firma_rnr_list_get(&tenant_group, nr)) {
    uint8_t position[5];
    if (!kfgr_eg_first_rnr_get(reac, position)) return data_fail<vs_bool_t>(11);
    // The group goes with the tenant's last console.
    if (uint32_t code = kfgr_vtel_sasmember_set(tenant_group, position, 0)) return data_fail<vs_bool_t>(code);
  }
  // The tenant's line and direct-position keys go, a direct-position key with its partner on the
  // other console; the console hunt groups are noted.
  std::vector<uint32_t> groups;
  bool other_tenant = false;
  uint32_t internal_key = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t at[5] = {reac[0], reac[1], reac[2], reac[3], numbers[i]};
    uint8_t t[DBX__R04101_TASTE_SIZE];
    if (dbv041__01_get_taste(at, t, kfgr::client()) != DBV_OK) return data_fail<vs_bool_t>(11);
    uint8_t typ = t[DBX__A04101_TYP_OFFSET], owner = t[DBX__A04101_ART_OFFSET];
    // An internal key found anywhere but on key 1 was moved there for the console and is noted for
    // the move back.
    if (typ == VS_TATYP_I && numbers[i] != 1) internal_key = get_u32(t, DBX__A04101_ID_OFFSET);
    if ((typ < 2 || typ > 5) && typ != VS_TATYP_DP) continue;
    if (owner >= 1 && owner <= 4 && owner != tenant) {
      // Remembered because it decides whether the terminal remains a console: shared function
      // keys, mark and number table entry are then left as they are.
      other_tenant = true;
      continue;
    }
    if (owner != tenant) continue;
    uint8_t st = 0, mode = 0;
    // The groups must be collected before line_key_clear takes the key out of them, as key_group
    // would find nothing afterwards.
    if (uint32_t sas_id = key_group(t, &st, &mode)) {
      bool seen = false;
      for (uint32_t g : groups) seen |= g == sas_id;
      if (!seen) groups.push_back(sas_id);
    }
    if (typ == VS_TATYP_DP) {
      uint32_t partner_id = get_u32(t, DBX__A04101_DP_TASTE_OFFSET);
      uint8_t partner[DBX__R04101_TASTE_SIZE];
      // The partner is cleared just while it is still a direct-position key, so a place since used
      // for something else is not emptied. A partner that cannot be read is no failure.
      if (partner_id && dbv041__01_get_taste_by_id(&partner_id, partner, kfgr::client()) == DBV_OK &&
          partner[DBX__A04101_TYP_OFFSET] == VS_TATYP_DP && line_key_clear(partner) != 0)
        return data_fail<vs_bool_t>(11);
    }
    if (line_key_clear(t) != 0) return data_fail<vs_bool_t>(11);
  }
  // The internal key goes back to key 1.
  if (internal_key) {
    // Comes after the line keys were cleared, so key 1 is free again if one of this tenant's line
    // keys sat on it.
    vs_taid_get_arg_t a{};
    a.egid = in.egid;
    a.pos = 1;
    auto target = kfgr__vs_taid_get(a);
    if (!target.ok) return data_fail<vs_bool_t>(target.errorinfo.code);
    const kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
    // Thirty-one bytes at most are copied into 32 zeroed ones, so the label is terminated; without
    // an image it stays empty.
    char label[32] = {};
    if (image) std::memcpy(label, image->bytes + 3557, 31);
    if (uint32_t code = kfgr_vtel_intkey_move(internal_key, get_u32(target.value.id, 0), label))
      return data_fail<vs_bool_t>(code);
  }
  // Console function keys of this tenant go; with no other tenant's console keys left, so do the
  // transfer, call-list and console keys.
  const uint32_t hw = eg[DBX__A04001_HW_EG_TYP_OFFSET];
  for (uint32_t i = 0; i < 58; ++i) {
    uint8_t at[5] = {reac[0], reac[1], reac[2], reac[3], static_cast<uint8_t>(kfgr_vtel_key_number(hw, i))};
    uint8_t f[DBX__R04401_F_TASTE_SIZE];
    if (dbv044__01_get_f_taste(at, f, kfgr::client()) != DBV_OK || !f[DBX__A04401_PROG_LAENGE_OFFSET]) continue;
    auto program = kfgr_fkey_program_decode(f);
    if (!program.ok) continue;
    const auto& list = program.value.ftaattr.infolist;
    // A key goes only if each of its functions qualifies; an empty list does not. A key with
    // transfer and this tenant's call-variant function stays while another tenant has console keys
    // here, because transfer then fails the test.
    bool console_only = list.vs_talminfo2list_t_len > 0;
    for (uint32_t k = 0; k < list.vs_talminfo2list_t_len && console_only; ++k) {
      const vs_talminfo2_t& e = list.vs_talminfo2list_t_val[k];
      bool own = (e.lm == VS_TALM_ANRVAR_UMST || e.lm == VS_TALM_VTEL_ZUSCHALTUNG) && e.firmanr == tenant;
      bool shared = (e.lm == VS_TALM_UEBERGABE || e.lm == VS_TALM_ANRUFLISTE_ANZ || e.lm == VS_TALM_VTEL) && !other_tenant;
      console_only = own || shared;
    }
    if (console_only && !kfgr_ftaste_delete(f)) return data_fail<vs_bool_t>(11);
  }
  // A grouped console that is not the last leaves the hunt groups to the others; a standby console
  // or the last grouped one has them checked and deleted if unused.
  const bool last_grouped = mark != 4 && grouped == 1;
  if (mark == 4 || last_grouped)
    for (uint32_t g : groups)
      if (uint32_t code = kfgr_sas_delete_if_unused(g)) return data_fail<vs_bool_t>(code);
  uint32_t team_id = 0;
  kfgr_status_t st;
  // For a standby console the lookup is not made and team_id stays 0, which also skips the
  // relation update further down.
  if (mark != 4 && kfgr_firma_vtel_list_get(st, tenant, &team_id)) {
    // Not being in the team any more is fine; a disconnect that fails is not.
    const uint32_t left = dbv040__01_disc_eg_from_team(reac, &team_id, kfgr::client());
    if (left != DBV_OK && left != DBV_NOT_FOUND && left != DBV_NOT_CONNECTED) return data_fail<vs_bool_t>(11);
    if (last_grouped) {
      // The console team's number is 250 plus the tenant, so tenant 3 has team 253, and the
      // highest, 254, still fits the byte.
      uint8_t team_nr = static_cast<uint8_t>(250 + tenant);
      if (dbv052__01_del_team(&team_nr, kfgr::client()) != DBV_OK) return data_fail<vs_bool_t>(11);
      kfgr_freie_nummer_put(4, team_id);
    }
  }
  if (!other_tenant && kfgr_vtel_mark_set(eg, 0) != 0) return data_fail<vs_bool_t>(11);
  if (dbv040__03_disc_vtel_from_firma(&egid, &nr, kfgr::client()) != DBV_OK) return data_fail<vs_bool_t>(11);
  // A mark of 1 lies outside the console range 2 to 4, so the search and multiple_line_check no
  // longer treat the terminal as a console.
  if (!other_tenant && kfgr_vtel_kennz_set(egid, 1) != 0) return data_fail<vs_bool_t>(11);
  // A kept console team: its members' tenant relations follow the team again.
  if (team_id && !last_grouped)
    if (uint32_t member = other_grouped_console(nr, egid))
      if (!kfgr_eg_team_firma_update(&member, 1)) return data_fail<vs_bool_t>(11);
  if (!kfgr_serv_anfo_set({1, 4, egid})) return data_fail<vs_bool_t>(11);
  if (uint32_t res = tx.commit()) return data_fail<vs_bool_t>(kfgr_dbv_error_map(res));
  // Done after the commit, so a failed commit leaves this table as it was. The mark read at the
  // start picks the entry kind, since the stored one has changed by now.
  if (!other_tenant) kfgr_rnrtab_remove(number, mark == 4 ? 4 : 5);
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  return r;
}
