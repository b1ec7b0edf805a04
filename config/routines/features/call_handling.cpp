// The call-handling group of a subscriber's active features: deputies and their barring, key
// ringing, message waiting without tone, pick-up signalling, `ee_oad` and the switch-out state
// in hunt groups; read, written, listed, and the switch into or out of one hunt group.
#include <cstring>
#include <vector>

#include "common.h"
#include "kfgr/features.h"
#include "kfgr/helpers.h"
#include "kfgr/kfgr_vs.h"
#include "kfgr/transaction.h"

using namespace kfgr::features;

namespace {

dbv_client_t* c() { return kfgr::client(); }

// Values used here: 0 is off, 1 is on and 2 marks a setting that does not apply to the subscriber.
vs_tristate_t tri(uint32_t v) { return static_cast<vs_tristate_t>(v); }

// The position of the key a key stands for: the key it mirrors, when it mirrors another.
uint32_t taste_master_get(const uint8_t t[kTaste], uint8_t pos[5]) {
  // A position is five bytes: the four-byte port key of the terminal, then the number of the key
  // on it.
  std::memcpy(pos, t + DBX__A04101_RAHMENNR_OFFSET, 5);
  const uint32_t own = u32(t, DBX__A04101_ID_OFFSET), mirror = u32(t, DBX__A04101_SW_PAR_TASTE_OFFSET);
  // pos already holds the key's own position, so a key without a mirror, or one that names itself,
  // is finished here.
  if (!mirror || mirror == own) return DBV_OK;
  uint8_t m[kTaste];
  // One step of mirroring is followed. On a failed read pos still holds the mirroring key's
  // position, so callers must test the result before using it.
  if (uint32_t res = read_taste_by_id(mirror, m)) return res;
  std::memcpy(pos, m + DBX__A04101_RAHMENNR_OFFSET, 5);
  return DBV_OK;
}

bool in_mfs_group(const uint8_t pos[5]) {
  // The reply starts with a found word. A successful call with a zero there means the key is in no
  // group, so both have to be tested.
  uint8_t owner[4 + 16] = {};
  return dbv041__02_get_taste_ass_mfs(pos, owner, c()) == DBV_OK && u32(owner, 0);
}

// The number a deputy relation shows for a key: its terminal's number (4 characters), which is
// also what a deputy is named by; false when it cannot be read.
bool key_number(const uint8_t pos[5], char out[4]) {
  // The buffer is zeroed and longer than the four characters copied from it. out gets no
  // terminator when the number has all four, so it fits a four-character field and must not be
  // read as a C string.
  char n[8] = {};
  if (dbv041__01_gen_get_taste_attr(DBX__C04101_REACT, pos, DBX__A04101_ENDG_RNR, n, c()) != DBV_OK) return false;
  std::memset(out, 0, 4);
  std::memcpy(out, n, strnlen(n, 4));
  return true;
}

bool has_pickup_signalling(const uint8_t eg[kEg]) {
  const uint8_t type = eg[DBX__A04001_TYP_OFFSET], hw = eg[DBX__A04001_HW_EG_TYP_OFFSET];
  // Type 1 is decided by its hardware alone. Type 20 needs one of four hardware values and also a
  // nonzero word at 180 and at most 1 at byte 195 of its subtype record; a failed read of that
  // record counts as no signalling.
  if (type == 1) return hw == 5 || hw == 6 || hw == 24 || hw == 25;
  if (type == 26 || type == 31 || type == 32 || type == 39) return true;
  if (type == 20 && (hw == 9 || hw == 11 || hw == 27 || hw == 28)) {
    uint8_t sub[184 + 90] = {};
    return dbv040__01_get_endg_untertyp(eg + DBX__A04001_RAHMENNR_OFFSET, sub, c()) == DBV_OK && u32(sub, 180) &&
           sub[195] <= 1;
  }
  return false;
}

// Connection kind and state of two pick-up bits.
void pickup_of(uint8_t bits, vs_verbindungsart_t& typ, vs_tristate_t& state) {
  // Bit 0 gives kind 1, bit 1 gives kind 2 and both give kind 3. With neither set, kind and state
  // are both 0.
  const bool i = bits & 1, e = bits & 2;
  typ = static_cast<vs_verbindungsart_t>(i && e ? 3 : i ? 1 : e ? 2 : 0);
  state = tri(i || e ? 1 : 0);
}

// The feature kind the web pages read and write a SIP account terminal's pick-up signalling with.
constexpr uint32_t kSipPickup = 10;
constexpr uint8_t kSipAccountHardware = 45;

// The stored pick-up bits (display kind in bits 0-1, acoustic kind in bits 2-3) of a record's
// pick-up fields; 457 when the acoustic signal asks for a kind the display does not show.
uint32_t pickup_bits(const vs_aktlmanrufeinfo2_t& in, uint8_t* out) {
  // Built up locally and handed out only on success, so a caller that gets 457 finds its own
  // variable unchanged. Display kind 3 with acoustic kind 1 gives 3 | 4 = 7, which the get routine
  // splits again into 7 & 3 = 3 and (7 >> 2) & 3 = 1. Display kind 1 with acoustic kind 2 is
  // refused.
  uint8_t bits = 0;
  const uint32_t dtyp = in.pickupdisplay.typ;
  if (in.pickupdisplay.state == 1 && dtyp >= 1 && dtyp <= 3) bits = static_cast<uint8_t>(dtyp);
  if (in.pickupakustik.state == 1) {
    const uint32_t d = dtyp & 3;
    const bool shown = in.pickupdisplay.state == 1;
    switch (in.pickupakustik.typ) {
      case 1:
        if (!shown || d == 2) return 457;
        bits |= 4;
        break;
      case 2:
        if (!shown || d == 1) return 457;
        bits |= 8;
        break;
      case 3:
        if (!shown || d != 3) return 457;
        bits |= 12;
        break;
      // Another acoustic kind adds no bits and is no error.
      default:
        break;
    }
  }
  *out = bits;
  return 0;
}

// Switch-out fields from the memberships of a terminal (port key) or key (position).
void switch_out_fields(vs_aktlmanrufeinfo2_t& v, bool key, const uint8_t* pos) {
  std::vector<uint8_t> list(kMaxMemberships * kMembership);
  uint32_t count = 0;
  // A list that cannot be read leaves the switch-out fields as they were initialised; the caller
  // is not told.
  if (!memberships(key, pos, list.data(), &count)) return;
  bool all_out = false;
  uint32_t n = 0, listed = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = list.data() + i * kMembership;
    uint8_t sas[kSas];
    if (read_sas_by_id(u32(e, DBX__A06101_SAS_ID_OFFSET), sas) != DBV_OK) continue;
    const uint8_t styp = sas[DBX__A06001_SAS_TYP_OFFSET];
    // The same three group types that kfgr__vs_aktlmanrufesas_set accepts, so what is listed here
    // can also be switched there.
    if (styp != 1 && styp != 7 && styp != 8) continue;
    if (i == 0) all_out = true;
    const uint8_t out = e[DBX__A06101_HERAUSGESCHALTET_OFFSET];
    if (out == 1) {
      // n counts each switched-out group, while the list takes the first three: five such groups
      // give a count of 5 with three entries, unless the terminal or key is out everywhere.
      ++n;
      if (listed < 3) {
        vs_aktlmsasinfo_t& s = v.saslist[listed++];
        s.sasid = id_from(u32(e, DBX__A06101_SAS_ID_OFFSET));
        number_field(s.sasrnr.tlnrnr, sas, DBX__A06001_SAS_RNR_OFFSET);
        s.sastlntyp = static_cast<vs_sastlntyp_t>(styp);
        s.hs_zust = tri(out);
        s.hs = static_cast<vs_bool_t>(e[DBX__A06101_BER_HERAUSSCH_OFFSET]);
      }
    } else if (out == 0) {
      // Only the first entry can raise the flag, so one group that is still switched in keeps it
      // down for the rest of the walk.
      all_out = false;
    }
  }
  v.sasheraus = tri(all_out ? 1 : 0);
  // When it is out everywhere, sasheraus alone says so and the list and count are emptied. With
  // two type 1 groups, out of both gives sasheraus 1 and count 0; out of one gives sasheraus 0,
  // count 1 and one listed group.
  if (all_out) {
    for (vs_aktlmsasinfo_t& s : v.saslist) s = vs_aktlmsasinfo_t{};
    n = 0;
  }
  v.sasanz = n;
}

// Work area of the get routine, reset at the start of each call and assigned to the result at the
// end. The search calls that routine once per candidate, so nothing may be kept here between
// calls.
vs_aktlmanrufeinfo2_t g_info;

}  // namespace

// Checks the number and the type, then fills the record along one of three paths: SIP account
// terminal, other terminal, or key. Settings that a path does not support are reported as 2, so a
// reader can tell them from settings that are off. An object id that is not found gives 20 and
// other failed reads give 11.
kfgr_result_t<vs_aktlmanrufeinfo2_t> kfgr__vs_aktlmanrufeinfo2_get(vs_aktlmid_t in) {
  kfgr_result_t<vs_aktlmanrufeinfo2_t> r;
  g_info = vs_aktlmanrufeinfo2_t{};
  vs_aktlmanrufeinfo2_t& v = g_info;
  v.type = in.type;
  // r.value is assigned only at the very end, so a failure part of the way through does not hand
  // out a half-filled record.
  auto fail = [&](uint32_t code) {
    kfgr_status_set_error(r, code);
    return r;
  };
  const Digits number = digits_of(in.rnr);
  uint8_t rnr[kRnr];
  // The number is looked up before its digits are judged: an empty or unreadable one gives 11, and
  // 12 is left for a number that exists but is not valid.
  if (number.empty() || read_rnr(1, number, rnr) != DBV_OK) return fail(11);
  if (!kfgr_digits_valid(1, number.text)) return fail(12);
  const uint32_t type = in.type;
  if ((type < 1 || type > 7) && type != kSipPickup) return fail(11);
  if (type == kSipPickup) {
    // A SIP account terminal: its pick-up signalling only.
    uint8_t eg[kEg];
    uint32_t res = read_eg_by_id(id_of(in.objectid), eg);
    if (res != DBV_OK) return fail(res == DBV_NOT_FOUND ? 20 : 11);
    // Kind 10 is tied to this hardware value; the write routine makes the same test before it
    // stores anything.
    if (eg[DBX__A04001_HW_EG_TYP_OFFSET] != kSipAccountHardware) return fail(12);
    name_of(Digits(reinterpret_cast<const char*>(eg + DBX__A04001_RNR_OFFSET), 5), v.name.tlnname);
    v.vertretung = v.vertretungsperren = v.rufzusch = v.messageohneton = v.ee_oad = tri(2);
    const uint8_t bits = eg[DBX__A04001_RUF_ZUSCH_OFFSET];
    // One byte carries both signals, display in bits 0-1 and acoustic in bits 2-3, in the layout
    // that pickup_bits builds.
    pickup_of(bits & 3, v.pickupdisplay.typ, v.pickupdisplay.state);
    pickup_of((bits >> 2) & 3, v.pickupakustik.typ, v.pickupakustik.state);
  } else if (is_terminal_kind(type)) {
    uint8_t eg[kEg];
    uint32_t res = read_eg_by_id(id_of(in.objectid), eg);
    if (res != DBV_OK) return fail(res == DBV_NOT_FOUND ? 20 : 11);
    name_of(Digits(reinterpret_cast<const char*>(eg + DBX__A04001_RNR_OFFSET), 5), v.name.tlnname);
    v.vertretung = v.vertretungsperren = v.rufzusch = tri(2);
    v.messageohneton = tri(eg[DBX__A04001_MSG_WAIT_NOTONE_OFFSET] == 1 ? 1 : 0);
    if (has_pickup_signalling(eg)) {
      const uint8_t bits = eg[DBX__A04001_RUF_ZUSCH_OFFSET];
      pickup_of(bits & 3, v.pickupdisplay.typ, v.pickupdisplay.state);
      pickup_of((bits >> 2) & 3, v.pickupakustik.typ, v.pickupakustik.state);
    } else {
      v.pickupdisplay.state = v.pickupakustik.state = tri(2);
    }
    v.ee_oad = tri(eg[DBX__A04001_EG_BYTE_125_OFFSET] == 1 ? 1 : 0);
    uint8_t main[4];
    // The port key is copied out because eg is about to be overwritten by read_eg. Whatever is
    // needed from the requested terminal's own record has to be taken above this point; the
    // memberships are then looked up with the port key that kfgr_eg_master_id_get leaves in main.
    std::memcpy(main, eg + DBX__A04001_RAHMENNR_OFFSET, 4);
    kfgr_eg_master_id_get(main);
    if (read_eg(main, eg) != DBV_OK) return fail(11);
    switch_out_fields(v, false, main);
  } else {
    uint8_t t[kTaste];
    uint32_t res = read_taste_by_id(id_of(in.objectid), t);
    if (res != DBV_OK) return fail(res == DBV_NOT_FOUND ? 20 : 11);
    // Kind and ringing are taken from the requested key itself. Further down t is reloaded with
    // the key it mirrors, and the deputy fields come from that one, so these reads must stay ahead
    // of the reload.
    const uint8_t kind = t[DBX__A04101_TYP_OFFSET];
    v.infostruct.tatyp = static_cast<vs_tatyp_t>(kind);
    uint8_t eg[kEg];
    // An unreadable terminal is not an error here; the number in infostruct just stays empty.
    if (read_eg(t + DBX__A04101_RAHMENNR_OFFSET, eg) == DBV_OK)
      number_field(v.infostruct.infornr.tlnrnr, eg, DBX__A04001_RNR_OFFSET);
    const uint8_t ring_on = t[DBX__A04101_AKUSTIK_EIN_OFFSET];
    // Ringing does not apply when the byte at AKUSTIK_EIN is 1 or the key is of kind 6. Otherwise
    // the byte at AKUSTIK_INT decides between on and off.
    v.rufzusch = tri(ring_on == 1 || kind == 6 ? 2 : t[DBX__A04101_AKUSTIK_INT_OFFSET] == 1 ? 1 : 0);
    v.messageohneton = tri(2);
    uint8_t pos[5];
    if (taste_master_get(t, pos) != DBV_OK) return fail(11);
    // Deputy relation, deputy flag and group are kept at the mirrored key, so t now describes that
    // key and no longer the one asked for.
    if (dbv041__01_get_taste(pos, t, c()) != DBV_OK) return fail(11);
    if (kind < 1 || kind > 5) {
      v.vertretung = v.vertretungsperren = tri(2);
    } else {
      const bool grouped = in_mfs_group(pos);
      if (t[DBX__A04101_AKUSTIK_EIN_OFFSET] == 1 || !grouped) {
        v.vertretung = tri(2);
      } else {
        // Off is the starting value. It turns to on only when both the relation and the deputy's
        // number can be read, so a reported deputy comes with a number.
        v.vertretung = tri(0);
        uint8_t rel[DBX__R04501_VERTRETUNG_SIZE];
        if (dbv045__01_get_vertretung(pos, rel, c()) == DBV_OK &&
            key_number(rel + DBX__A04501_FREMD_RAHMENNR_OFFSET, v.vertretungrnr.tlnrnr))
          v.vertretung = tri(1);
      }
      if (t[DBX__A04101_AKUSTIK_EIN_OFFSET] != 0 || !grouped) {
        v.vertretungsperren = tri(2);
      } else {
        v.vertretungsperren = tri(0);
        // Flag 4 means barred. Flag 3 means that this key is itself a deputy; the field then shows
        // the number of the key it stands in for, found by searching the relations from the
        // deputy's side.
        const uint8_t flag = t[DBX__A04101_VERTRETUNGSFLAG_OFFSET];
        if (flag == 4) v.vertretungsperren = tri(1);
        uint8_t rel[DBX__R04501_VERTRETUNG_SIZE];
        if (flag == 3 && dbv045__02_get_vertretung_fremd(pos, rel, c()) == DBV_OK)
          key_number(rel + DBX__A04501_EIGEN_RAHMENNR_OFFSET, v.vertretungsperrenrnr.tlnrnr);
      }
    }
    // Uses the position of the mirrored key, like the deputy fields above.
    switch_out_fields(v, true, pos);
    v.pickupdisplay.state = v.pickupakustik.state = tri(2);
    v.ee_oad = tri(2);
  }
  v.objectid = in.objectid;
  v.react = in.react;
  v.rnr = in.rnr;
  r.value = v;
  return r;
}

// ---- write --------------------------------------------------------------------------------

namespace {

// Sets the deputy flag of a key on every part of its terminal.
bool deputy_flag_set(const uint8_t pos[5], uint8_t flag) {
  return kfgr_taste_attr_set_all(DBX__C04101_REACT, pos, DBX__A04101_VERTRETUNGSFLAG, &flag) == 0;
}

// Dissolves the deputy relation of a key: both keys' flags back to 1 (unless barred), then the
// record. 0, or the catalogue code.
uint32_t vertretung_delete(const uint8_t own[5]) {
  // The record names both keys, so it has to be read before it is deleted. The steps are separate
  // writes, and a failure between them is undone only by the caller's uncommitted transaction.
  uint8_t rel[DBX__R04501_VERTRETUNG_SIZE];
  if (dbv045__01_get_vertretung(own, rel, c()) != DBV_OK) return 11;
  for (const uint8_t* pos : {rel + DBX__A04501_EIGEN_RAHMENNR_OFFSET, rel + DBX__A04501_FREMD_RAHMENNR_OFFSET}) {
    uint8_t t[kTaste];
    if (dbv041__01_get_taste(pos, t, c()) != DBV_OK) return 11;
    const uint8_t flag = t[DBX__A04101_VERTRETUNGSFLAG_OFFSET];
    // A flag that is already 1 needs no write, and a barred key (4) stays barred when its relation
    // goes.
    if (flag != 1 && flag != 4 && !deputy_flag_set(pos, 1)) return 11;
  }
  return dbv045__01_del_vertretung(own, c()) == DBV_OK ? 0 : 11;
}

// Makes `deputy` the deputy of `own`: the flags first (2 has a deputy, 3 is one) on every part,
// then the record. True when every step was written.
bool vertretung_create(const uint8_t own[5], const uint8_t deputy[5]) {
  // The flags and the record must agree, so this belongs inside a transaction: a failure after the
  // first flag leaves it to the caller to abandon the whole change.
  if (!deputy_flag_set(own, 2) || !deputy_flag_set(deputy, 3)) return false;
  uint8_t rel[DBX__R04501_VERTRETUNG_SIZE] = {};
  // The EIGEN field holds the represented key and the FREMD field its deputy. The two lookups
  // depend on this: one finds a relation by the represented key, the other by the deputy.
  std::memcpy(rel + DBX__A04501_EIGEN_RAHMENNR_OFFSET, own, 5);
  std::memcpy(rel + DBX__A04501_FREMD_RAHMENNR_OFFSET, deputy, 5);
  return dbv045__01_crt_vertretung(rel, c()) == DBV_OK;
}

// Ringing of a key: {1, 1, delay} on, {0, 0, 0} off, on the key and the same key of every part
// whose ringing is not switched by procedure.
uint32_t ringing_write(const uint8_t pos[5], bool on, uint8_t delay) {
  uint8_t t[kTaste];
  if (dbv041__01_get_taste(pos, t, c()) != DBV_OK) return 20;
  // Tested before the first write, so a key whose ringing is not its own is refused with 24 and no
  // part of the terminal is touched.
  if (t[DBX__A04101_AKUSTIK_EIN_OFFSET] != 0) return 24;
  // Switching on with delay 3 writes {1, 1, 3}; switching off drops the delay.
  const uint8_t triple[3] = {static_cast<uint8_t>(on ? 1 : 0), static_cast<uint8_t>(on ? 1 : 0),
                             static_cast<uint8_t>(on ? delay : 0)};
  kfgr_eg_part_table_t parts{};
  std::memcpy(parts[0], pos, 4);
  uint32_t count = kfgr_eg_parts_get(parts, c());
  // With no parts reported, the table is given the terminal's own port key again, so at least the
  // key that was asked for is handled.
  if (count == 0) std::memcpy(parts[0], pos, 4);
  for (auto& part : parts) {
    // An all-zero port key marks an unused row of the table.
    if (!part[0] && !part[1] && !part[2] && !part[3]) continue;
    uint8_t p[5];
    std::memcpy(p, part, 4);
    p[4] = pos[4];
    uint8_t k[kTaste];
    // A part on which this key cannot be read is passed over and does not fail the request.
    if (dbv041__01_get_taste(p, k, c()) != DBV_OK) continue;
    // Another part's key with the byte set keeps its setting. The requested key was already tested
    // above.
    if (std::memcmp(p, pos, 5) != 0 && k[DBX__A04101_AKUSTIK_EIN_OFFSET] != 0) continue;
    // The three ringing bytes lie next to each other in the record, so one compare finds a key
    // that already has the wanted values and spares the write.
    if (std::memcmp(k + DBX__A04101_AKUSTIK_INT_OFFSET, triple, 3) == 0) continue;
    if (dbv041__09_set_akustik(p, triple, c()) != DBV_OK) return 11;
  }
  return 0;
}

// The multiple-line group of a key position; 0 when it belongs to none.
uint32_t mfs_group(const uint8_t pos[5]) {
  // Same reply as in in_mfs_group: the found word at 0, then the group id at 4.
  uint8_t owner[4 + 16] = {};
  if (dbv041__02_get_taste_ass_mfs(pos, owner, c()) != DBV_OK || !u32(owner, 0)) return 0;
  return u32(owner, 4);
}

// Whether a key may become the deputy of a key of multiple-line group `group`: a line key whose
// ringing is its own (byte 85 is 0), neither deputy, represented nor barred, in that group.
bool deputy_qualifies(const uint8_t pos[5], uint32_t group) {
  uint8_t k[kTaste];
  if (dbv041__01_get_taste(pos, k, c()) != DBV_OK) return false;
  const uint8_t kind = k[DBX__A04101_TYP_OFFSET], flag = k[DBX__A04101_VERTRETUNGSFLAG_OFFSET];
  // deputy_write has already refused a key outside any group, so group is not 0 here and two
  // ungrouped keys cannot pass as sharing one.
  return kind >= 1 && kind <= 5 && k[DBX__A04101_AKUSTIK_EIN_OFFSET] == 0 && flag != 2 && flag != 3 && flag != 4 &&
         mfs_group(pos) == group;
}

// Names the deputy of a key (state 1, with the deputy's number) or dissolves it (state 2).
// The key and its deputy belong to the same multiple-line group and ring by their own ringing:
// a key whose ringing follows the terminal (byte 85 set) reads its deputy as not applicable, so
// it gets none. 0, or the catalogue code.
uint32_t deputy_write(const uint8_t key[kTaste], uint32_t state, const vs_tlnrnr_t& number) {
  const Digits wanted = digits_of(number);
  if (state == 1 && wanted.empty()) return 32;
  uint8_t own[5];
  // Relations are stored under the mirrored key's position, so a request made on a mirroring key
  // acts on the key behind it.
  if (taste_master_get(key, own) != DBV_OK) return 11;
  uint8_t rel[DBX__R04501_VERTRETUNG_SIZE];
  const uint32_t present = dbv045__01_get_vertretung(own, rel, c());
  if (present != DBV_OK && present != DBV_NOT_FOUND) return 11;
  const bool has = present == DBV_OK;
  // Dissolving a relation that does not exist counts as success, and no number is needed for it.
  if (state == 2) return has && vertretung_delete(own) ? 11 : 0;

  // Naming a deputy needs the record of feature 79 to be readable. Dissolving has already
  // returned, so it works without that record.
  uint16_t feature = 79;
  uint8_t lm[DBX__R00501_LM_SIZE];
  if (dbv005__01_get_lm(&feature, lm, c()) != DBV_OK) return 22;
  uint8_t t[kTaste];
  if (dbv041__01_get_taste(own, t, c()) != DBV_OK) return 11;
  const uint8_t kind = t[DBX__A04101_TYP_OFFSET];
  const uint32_t group = mfs_group(own);
  // The represented key must itself be a grouped line key with its own ringing, and must not be
  // another key's deputy (flag 3).
  if (kind < 1 || kind > 5 || t[DBX__A04101_AKUSTIK_EIN_OFFSET] != 0 || !group ||
      t[DBX__A04101_VERTRETUNGSFLAG_OFFSET] == 3)
    return 24;
  const uint8_t zbg = t[DBX__A04101_ZIFF_BEW_GRP_OFFSET] ? t[DBX__A04101_ZIFF_BEW_GRP_OFFSET] : 1;

  // The owner of the deputy's number: a terminal (its port key) or a key (its position).
  uint8_t rnr[kRnr];
  const uint32_t found = read_rnr(zbg, wanted, rnr);
  if (found == DBV_NOT_FOUND) return 20;
  if (found != DBV_OK) return 11;
  uint8_t owner[12] = {};  // found word at 0, the key's position at 4
  uint8_t target[5] = {};
  bool key_owner = false;
  const RnrKey rkey(zbg, wanted);
  // The number's record tells what it belongs to: 1 is a terminal and 2 a key. Any other value has
  // nothing that could stand in and gives 20.
  if (rnr[DBX__A09201_RNR_BEW_ERG_OFFSET] == 1) {
    // Found word at 0, the terminal's port key at 4.
    uint8_t eg_owner[8] = {};
    if (dbv092__04_get_rnr_ass_eg(rkey.bytes, eg_owner, c()) != DBV_OK || !u32(eg_owner, 0)) return 20;
    // Only four bytes are filled; the key number in target stays 0 and key_owner stays false,
    // which makes the code below look through the terminal's keys.
    std::memcpy(target, eg_owner + 4, 4);
  } else if (rnr[DBX__A09201_RNR_BEW_ERG_OFFSET] == 2) {
    if (dbv092__05_get_rnr_ass_taste(rkey.bytes, owner, c()) != DBV_OK || !u32(owner, 0)) return 20;
    std::memcpy(target, owner + 4, 5);
    key_owner = true;
  } else {
    return 20;
  }
  uint8_t protection = 0;
  if (dbv040__01_gen_get_eg_attr(DBX__C04001_REAC, target, DBX__A04001_TLN_ZUST1, &protection, c()) != DBV_OK)
    return 11;
  if (protection & 0x02) return 24;  // internal call protection: its keys stand in for nobody

  const uint8_t* deputy = rel + DBX__A04501_FREMD_RAHMENNR_OFFSET;
  // If the present deputy is key 4 of a terminal, then the terminal's number, or that of its key 1
  // or key 4, changes nothing. The number of its key 2 goes on to the selection below.
  if (has && std::memcmp(deputy, target, 4) == 0 && (!key_owner || target[4] == deputy[4] || target[4] == 1))
    return 0;  // the present deputy on that terminal stays
  uint8_t chosen[5] = {};
  bool usable = false;
  // A key named by its own number is taken directly when it qualifies. Key 1 counts as standing
  // for its whole terminal, so if it does not qualify the other keys are tried; any other key that
  // fails ends in 24.
  if (key_owner && deputy_qualifies(target, group)) {
    std::memcpy(chosen, target, 5);
    usable = true;
  } else if (!key_owner || target[4] == 1) {
    uint8_t numbers[40];
    uint32_t count = 0;
    if (!kfgr_eg_taste_pos_list(target, numbers, &count)) return 11;
    // The first qualifying key in list order wins; zero entries are no keys.
    for (uint32_t i = 0; i < count && !usable; ++i) {
      std::memcpy(chosen, target, 4);
      chosen[4] = numbers[i];
      usable = numbers[i] && deputy_qualifies(chosen, group);
    }
  }
  // A key is never its own deputy.
  if (!usable || std::memcmp(chosen, own, 5) == 0) return 24;
  // The old relation goes only after a usable new deputy is known, so a refused request leaves it
  // in place. Deleting puts the represented key's flag back to 1 before vertretung_create sets it
  // to 2.
  if (has && vertretung_delete(own)) return 11;
  return vertretung_create(own, chosen) ? 0 : 11;
}

// Deputy barring of a key: bar (state 1) or unbar (2). 0, or the catalogue code.
uint32_t barring_write(const uint8_t key_pos[5], uint32_t state) {
  uint8_t t[kTaste];
  if (dbv041__01_get_taste(key_pos, t, c()) != DBV_OK) return 11;
  uint8_t pos[5];
  if (taste_master_get(t, pos) != DBV_OK) return 11;
  // t is read a second time because the flag that counts is the mirrored key's.
  if (dbv041__01_get_taste(pos, t, c()) != DBV_OK) return 20;
  const uint8_t flag = t[DBX__A04101_VERTRETUNGSFLAG_OFFSET];
  if (state == 1) {
    // A key that has a deputy cannot be barred until that relation is dissolved; barring one that
    // is already barred succeeds without a write.
    if (flag == 2) return 24;
    if (flag == 4) return 0;
    if (!deputy_flag_set(pos, 4)) return 20;
    uint8_t rel[DBX__R04501_VERTRETUNG_SIZE];
    // flag still holds the value from before the write above, and so tells whether the key was a
    // deputy. The relation is found from the deputy's side, but deleting it takes the represented
    // key's position.
    if (flag == 3 && dbv045__02_get_vertretung_fremd(pos, rel, c()) == DBV_OK) {
      if (vertretung_delete(rel + DBX__A04501_EIGEN_RAHMENNR_OFFSET)) return 20;
      // Dissolving put the barred key's flag back; it stays barred.
      if (!deputy_flag_set(pos, 4)) return 20;
    }
    return 0;
  }
  // Flags 2 and 3 belong to an existing relation; writing 1 over them would leave the relation
  // record without its matching flags.
  if (flag == 2 || flag == 3) return 24;
  return deputy_flag_set(pos, 1) ? 0 : 20;
}

}  // namespace

// Writes the record along the same three paths as the get routine, all inside one transaction that
// is committed only when every step has succeeded. A value of 2 leaves ringing, deputy, barring
// and ee_oad as stored. Terminals are found by object id, keys by the position in react.
kfgr_result_t<vs_bool_t> kfgr__vs_aktlmanrufeinfo2_set(vs_aktlmanrufeinfo2_t in) {
  kfgr_result_t<vs_bool_t> r;
  auto fail = [&](uint32_t code) {
    kfgr_status_set_error(r, code);
    return r;
  };
  const uint32_t type = in.type;
  if ((type < 1 || type > 7) && type != kSipPickup) return fail(11);
  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  if (type == kSipPickup) {
    uint8_t eg[kEg];
    if (read_eg_by_id(id_of(in.objectid), eg) != DBV_OK) return fail(11);
    if (eg[DBX__A04001_HW_EG_TYP_OFFSET] != kSipAccountHardware) return fail(12);
    uint8_t bits = 0;
    if (uint32_t code = pickup_bits(in, &bits)) return fail(code);
    if (dbv040__01_gen_set_eg_attr(DBX__C04001_REAC, eg + DBX__A04001_RAHMENNR_OFFSET, DBX__A04001_RUF_ZUSCH, &bits,
                                   c()) != DBV_OK)
      return fail(11);
  } else if (is_terminal_kind(type)) {
    uint8_t eg[kEg];
    if (read_eg_by_id(id_of(in.objectid), eg) != DBV_OK) return fail(11);
    const uint8_t* key = eg + DBX__A04001_RAHMENNR_OFFSET;
    // Unlike ee_oad, this setting has no "leave as it is" value for a terminal: 2 is refused.
    if (in.messageohneton == 2) return fail(11);
    // The pick-up combination is checked before anything is written.
    uint8_t bits = 0;
    if (uint32_t code = pickup_bits(in, &bits)) return fail(code);
    const uint8_t msg = static_cast<uint8_t>(in.messageohneton), oad = static_cast<uint8_t>(in.ee_oad);
    if (dbv040__01_gen_set_eg_attr(DBX__C04001_REAC, key, DBX__A04001_MSG_WAIT_NOTONE, &msg, c()) != DBV_OK)
      return fail(11);
    if (in.ee_oad != 2 && dbv040__01_gen_set_eg_attr(DBX__C04001_REAC, key, DBX__A04001_EG_BYTE_125, &oad, c()) != DBV_OK)
      return fail(11);
    // The pick-up bits are written every time. A signal whose state is not 1, which includes 2, is
    // stored as off.
    if (dbv040__01_gen_set_eg_attr(DBX__C04001_REAC, key, DBX__A04001_RUF_ZUSCH, &bits, c()) != DBV_OK)
      return fail(11);
  } else {
    uint8_t pos[5] = {static_cast<uint8_t>(in.react.r), static_cast<uint8_t>(in.react.e),
                      static_cast<uint8_t>(in.react.a), static_cast<uint8_t>(in.react.c),
                      static_cast<uint8_t>(in.react.t)};
    uint8_t t[kTaste];
    if (dbv041__01_get_taste(pos, t, c()) != DBV_OK) return fail(20);
    const uint8_t delay = t[DBX__A04101_AKUSTIK_EIN_OFFSET] ? 1 : t[DBX__A04101_TONRUF_VERZ_OFFSET];
    // The stored delay is kept when ringing is switched on, and a value above 4 is refused with
    // 32.
    if (in.rufzusch != 2) {
      if (delay > 4) return fail(32);
      if (uint32_t code = ringing_write(pos, in.rufzusch == 1, delay)) return fail(code);
    }
    // The deputy is handled before the barring. A request that dissolves the deputy and bars the
    // key works, because the flag is back at 1 by then; one that names a deputy and bars the key
    // finds flag 2, gets 24 and commits nothing.
    if (in.vertretung != 2)
      if (uint32_t code = deputy_write(t, in.vertretung == 1 ? 1 : 2, in.vertretungrnr)) return fail(code);
    if (in.vertretungsperren != 2)
      if (uint32_t code = barring_write(pos, in.vertretungsperren == 1 ? 1 : 2)) return fail(code);
  }
  if (uint32_t v = tx.commit()) return fail(kfgr_dbv_error_map(v));
  r.value = static_cast<vs_bool_t>(1);
  return r;
}

// ---- hunt-group switching -------------------------------------------------------------------

kfgr_result_t<kfgr_none_t> kfgr_sas_switch(const kfgr_sas_switch_req_t& req) {
  // Checks the request, finds the terminal, then switches the terminal's own memberships and after
  // them those of each of its keys. Errors also carry the request field at fault: 1 port key, 2
  // action, 3 number, 4 group, 5 scope, 0 none in particular.
  kfgr_result_t<kfgr_none_t> r;
  auto fail = [&](uint32_t code, uint8_t field) {
    kfgr_status_set_error_at(r, code, field);
    return r;
  };
  // Action 1 switches in and 2 switches out; 3 and 4 have their request checked and then return
  // without a change.
  if (req.action < 1 || req.action > 4) return fail(32, 2);
  // Looking at five characters lets a length of 5 stand for "too long": at most four are allowed.
  const size_t nlen = strnlen(req.number, 5);
  if (req.number_flag > 1 || (req.number_flag == 1 && (nlen == 0 || nlen > 4))) return fail(32, 3);
  // Scope 1 takes in all groups, 2 the one named, 3 groups of type 10, 4 all but type 10, and 5
  // those of type 10 whose AUTO_HERAUSSCH byte is 1.
  if (req.scope < 1 || req.scope > 5) return fail(32, 5);
  const bool with_number = req.number_flag == 1;
  uint32_t group_id = 0;
  if (req.scope == 2) {
    const size_t glen = strnlen(req.group, 5);
    if (req.group_flag != 1 || glen == 0 || glen > 4) return fail(32, 4);
    uint8_t key[5] = {};
    std::memcpy(key, req.group, glen);
    uint8_t sas[kSas];
    if (dbv060__01_get_sas(key, sas, c()) != DBV_OK) return fail(32, 4);
    // A request made by number cannot switch a single group of type 10; scopes 1 and 3 are refused
    // for it below.
    if (with_number && sas[DBX__A06001_SAS_TYP_OFFSET] == 10) return fail(32, 5);
    group_id = u32(sas, DBX__A06001_ID_OFFSET);
  }
  if (with_number && (req.scope == 1 || req.scope == 3)) return fail(32, 5);
  if (req.action >= 3) return r;
  // All or nothing: a failure on a later membership takes back the ones switched before it.
  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()), 0);
  // The stored form of the wanted state: 1 is switched out, 0 is switched in.
  const uint8_t w = req.action == 2 ? 1 : 0;

  uint8_t port_key[4];
  std::memcpy(port_key, req.port_key, 4);
  if (with_number) {
    uint8_t group = 0;
    if (dbv040__01_gen_get_eg_attr(DBX__C04001_REAC, port_key, DBX__A04001_ZIFF_BEW_GRP, &group, c()) != DBV_OK)
      return fail(11, 0);
    char number[9] = {};
    std::memcpy(number, req.number, nlen);
    uint32_t found = 0;
    // A terminal without a group of its own evaluates in group 1.
    if (!kfgr_rnr_owner_get(group ? group : 1, number, port_key, &found)) return fail(11, 0);
    if (!found) return fail(20, 3);
  }
  // Must follow the lookup by number, which works on the same port_key; role, memberships and keys
  // are then read with the result.
  kfgr_eg_master_id_get(port_key);
  uint8_t role = 0;
  if (dbv040__01_gen_get_eg_attr(DBX__C04001_REAC, port_key, DBX__A04001_VTEL_KENNZEICHEN, &role, c()) != DBV_OK)
    return fail(32, 1);
  const bool console = role == 2 || role == 3 || role == 4;

  // Tells whether a membership was found that the request applies to, not whether one was written.
  // Asking for a state that already holds therefore succeeds, and 24 is left for a terminal with
  // nothing to switch.
  bool done = false;
  // One buffer serves the terminal's pass and each key's pass. The pointers collected in entries
  // point into it and are good only until the next list is loaded.
  std::vector<uint8_t> list(kMaxMemberships * kMembership);
  // Switches the entries of one membership list; 0 or the catalogue code.
  auto switch_list = [&](uint32_t count) -> uint32_t {
    std::vector<const uint8_t*> entries;
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* e = list.data() + i * kMembership;
      if (req.scope == 2 && u32(e, DBX__A06101_SAS_ID_OFFSET) != group_id) continue;
      entries.push_back(e);
    }
    // An empty list is normal, since a terminal may be a member only through its keys, or the
    // other way round.
    if (entries.empty()) return 0;
    // Switching out without a number depends on the permission stored in each membership. For
    // scopes 2 and 4 a list in which no entry has it is refused outright with 400; requests made
    // by number skip the test.
    if (w == 1 && !with_number) {
      bool any_allowed = false;
      for (const uint8_t* e : entries) any_allowed |= e[DBX__A06101_BER_HERAUSSCH_OFFSET] != 0;
      if ((req.scope == 2 || req.scope == 4) && !any_allowed) return 400;
    }
    if (!console) done = true;
    for (const uint8_t* e : entries) {
      uint8_t sas[kSas];
      if (read_sas_by_id(u32(e, DBX__A06101_SAS_ID_OFFSET), sas) != DBV_OK) return 11;
      const uint8_t styp = sas[DBX__A06001_SAS_TYP_OFFSET];
      if (console) {
        // For a console, groups of types 3, 5 and 6 and groups with a nonzero word at 8 of the vav
        // reply are passed over. If nothing else is left, done stays false and the request ends in
        // 24.
        if (styp == 3 || styp == 5 || styp == 6) continue;
        uint8_t vav[16] = {};
        vav[0] = sizeof vav;
        const uint32_t id = u32(e, DBX__A06101_SAS_ID_OFFSET);
        if (dbv060__06_get_sas_ass_vav(&id, vav, c()) != DBV_OK) return 11;
        if (u32(vav, 8)) continue;
        done = true;
        // A console is never switched by its distribution groups' own switch-out setting.
        if (req.scope == 5) return 11;
      }
      if ((req.scope == 3 || req.scope == 5) && styp != 10) continue;
      if (req.scope == 4 && styp == 10) continue;
      if (req.scope == 5) {
        // Only distribution groups that switch their agents out themselves.
        uint8_t acd[DBX__R24601_ACD_GRUPPE_SIZE];
        const uint32_t id = u32(e, DBX__A06101_SAS_ID_OFFSET);
        if (dbv246__01_get_acd_gruppe(&id, acd, c()) != DBV_OK) return 11;
        if (acd[DBX__A24601_AUTO_HERAUSSCH_OFFSET] != 1) continue;
      }
      // An entry that already has the wanted state is neither written nor passed to
      // kfgr_eg_sastln_count again.
      if (e[DBX__A06101_HERAUSGESCHALTET_OFFSET] == w) continue;
      // Without permission, the only entry of a list fails with 400 for scopes 1 and 2; otherwise
      // the entry is passed over. With scope 1 and three memberships, one of them without
      // permission, the other two are switched and the call can still succeed.
      if (w == 1 && !with_number && e[DBX__A06101_BER_HERAUSSCH_OFFSET] == 0) {
        if ((req.scope == 1 || req.scope == 2) && entries.size() == 1) return 400;
        continue;
      }
      uint8_t key[8] = {};
      // An entry begins with the five bytes that form its key; the rest of the key stays zero.
      std::memcpy(key, e, 5);
      if (dbv061__01_set_herausgeschaltet(key, &w, c()) != DBV_OK) return 11;
      kfgr_sastln_state_t st{u32(e, DBX__A06101_SAS_ID_OFFSET), e[DBX__A06101_POSITION_OFFSET], w};
      if (!kfgr_eg_sastln_count(st)) return 11;
    }
    return 0;
  };
  uint32_t count = 0;
  if (!memberships(false, port_key, list.data(), &count)) return fail(11, 0);
  if (uint32_t code = switch_list(count)) return fail(code, 0);
  uint8_t numbers[40];
  uint32_t keys = 0;
  if (!kfgr_eg_taste_pos_list(port_key, numbers, &keys)) return fail(11, 0);
  for (uint32_t k = 0; k < keys && k < 40; ++k) {
    uint8_t pos[5];
    std::memcpy(pos, port_key, 4);
    pos[4] = numbers[k];
    if (!memberships(true, pos, list.data(), &count)) return fail(11, 0);
    if (uint32_t code = switch_list(count)) return fail(code, 0);
  }
  // Comes before the commit, so a request that applied to nothing ends without one.
  if (!done) return fail(24, 0);
  if (uint32_t v = tx.commit()) return fail(kfgr_dbv_error_map(v), 0);
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_aktlmanrufesas_set(vs_aktlmanrufesasinfo_t in) {
  kfgr_result_t<vs_bool_t> r;
  const vs_aktlmsasinfo_t& s = in.sasinfo;
  // Takes the group types that switch_out_fields lists; a state of 2 gives no direction to switch
  // in.
  if ((s.sastlntyp != 1 && s.sastlntyp != 7 && s.sastlntyp != 8) || s.hs_zust == 2)
    return kfgr_status_set_error(r, 12), r;
  // The request starts zeroed and at most four characters are copied into number and group, which
  // leaves the fifth byte as the terminator that kfgr_sas_switch measures by.
  kfgr_sas_switch_req_t q{};
  q.port_key[0] = static_cast<uint8_t>(in.react.r);
  q.port_key[1] = static_cast<uint8_t>(in.react.e);
  q.port_key[2] = static_cast<uint8_t>(in.react.a);
  q.port_key[3] = static_cast<uint8_t>(in.react.c);
  q.action = s.hs_zust == 1 ? 2 : 1;
  // Asking by number means that the permission stored in the membership is not tested.
  q.number_flag = 1;
  std::memcpy(q.number, in.rnr.tlnrnr, strnlen(in.rnr.tlnrnr, 4));
  q.group_flag = 1;
  std::memcpy(q.group, s.sasrnr.tlnrnr, strnlen(s.sasrnr.tlnrnr, 4));
  q.scope = 2;
  // kfgr_sas_switch opens a transaction of its own inside this one; both commits must succeed
  // before true is returned.
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  auto w = kfgr_sas_switch(q);
  if (!w.ok) return kfgr_status_set_error(r, w.errorinfo.code), r;
  if (uint32_t v = tx.commit()) return kfgr_status_set_error(r, kfgr_dbv_error_map(v)), r;
  r.value = static_cast<vs_bool_t>(1);
  return r;
}

// ---- search -------------------------------------------------------------------------------

namespace {

// The cursor of the call-handling search, carried in the cookie: {start, last id, all, phase}
// (phase 1 terminals, 0 keys).
struct CallHandlingCursor {
  // start is nonzero only until the first page has been read. last_id is the last entry looked at,
  // whether or not it was listed. A nonzero all also lists subscribers that have nothing switched
  // on.
  uint32_t start;
  uint32_t last_id;
  uint32_t all;
  uint32_t phase;
};
static_assert(sizeof(CallHandlingCursor) == 16, "call-handling cursor");

// Cookies point at these variables instead of owning their bytes, so a later begin or next call
// changes what an earlier cookie refers to. With one for each call, the next routine does not
// write over the cookie it was given by begin.
CallHandlingCursor g_begin_state, g_next_state;
// The result hands out a pointer to this array, so a page holds ten records at most and lasts
// until the next page is read.
vs_aktlmanrufeinfo2_t g_call_handling_list[10];

bool any_on(const vs_aktlmanrufeinfo2_t& v) {
  // A state of 2 does not count as on, so a subscriber whose settings are off or do not apply is
  // left out.
  if (v.vertretung == 1 || v.vertretungsperren == 1 || v.rufzusch == 1 || v.messageohneton == 1 || v.sasheraus == 1 ||
      v.pickupdisplay.state == 1 || v.pickupakustik.state == 1 || v.ee_oad == 1)
    return true;
  for (const vs_aktlmsasinfo_t& s : v.saslist)
    if (s.hs_zust == 1) return true;
  return false;
}

// The subscriber of a downloaded terminal (phase 1) or key (phase 0) entry; type 0 when none.
vs_aktlmid_t entry_subject(const uint8_t* e, uint32_t phase) {
  vs_aktlmid_t s{};
  s.objectid = id_from(u32(e, 0));
  if (phase == 1) {
    uint8_t eg[kEg];
    // The downloaded entry does not carry the terminal kind, so the terminal's record is read. On
    // failure s still has type 0, which the search takes as "skip".
    if (read_eg(e + 4, eg) != DBV_OK) return s;
    const uint32_t kind = terminal_kind(eg);
    if (!kind) return s;
    s.react.r = e[4], s.react.e = e[5], s.react.a = e[6], s.react.c = e[7];
    number_field(s.rnr.tlnrnr, e, 8);
    s.type = static_cast<vs_aktlmtyp_t>(kind);
    return s;
  }
  const uint8_t kind = e[14];
  if (kind < 1 || kind > 7) return s;
  uint8_t eg[kEg];
  if (read_eg(e + 4, eg) != DBV_OK) return s;
  const uint32_t row = terminal_row(eg[DBX__A04001_TYP_OFFSET]);
  // Keys are listed only on terminals of these two rows.
  if (row != 1 && row != 3) return s;
  s.react.r = e[4], s.react.e = e[5], s.react.a = e[6], s.react.c = e[7], s.react.t = e[8];
  s.type = static_cast<vs_aktlmtyp_t>(u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET) ? kTasteInPar : kTaste6);
  if (kind == 3 || kind == 5) {
    // The number of the key's multiple-line group.
    uint8_t owner[4 + 16] = {};
    // The number follows the found word and the group id, hence offset 8. If the group cannot be
    // read, the key falls through to its own number below.
    if (dbv041__02_get_taste_ass_mfs(e + 4, owner, c()) == DBV_OK && u32(owner, 0)) {
      number_field(s.rnr.tlnrnr, owner, 4 + 4);
      return s;
    }
  }
  // Keys of kinds 6 and 7 are shown under their terminal's number, the others under the number in
  // the entry.
  if (kind == 6 || kind == 7)
    number_field(s.rnr.tlnrnr, eg, DBX__A04001_RNR_OFFSET);
  else
    number_field(s.rnr.tlnrnr, e, 9);
  return s;
}

}  // namespace

kfgr_result_t<vs_cookie_t> kfgr__vs_aktlmanrufesearch_begin(vs_bool_t all) {
  kfgr_result_t<vs_cookie_t> r;
  g_begin_state = CallHandlingCursor{1, 0, all ? 1u : 0u, 1};
  r.value.cookie.cookie_len = sizeof g_begin_state;
  r.value.cookie.cookie_val = reinterpret_cast<char*>(&g_begin_state);
  return r;
}

kfgr_result_t<vs_aktlmanrufeinfo2listinfo_t> kfgr__vs_aktlmanrufesearch_next2(vs_cookie_t cookie, unsigned int) {
  kfgr_result_t<vs_aktlmanrufeinfo2listinfo_t> r;
  if (cookie.cookie.cookie_len != sizeof(CallHandlingCursor) || !cookie.cookie.cookie_val) return kfgr_status_set_error(r, 27), r;
  CallHandlingCursor cur;
  // Copied out of the cookie, so the bytes the caller handed in are not changed while the search
  // moves on.
  std::memcpy(&cur, cookie.cookie.cookie_val, sizeof cur);
  uint32_t n = 0;
  bool first_of_phase = cur.start != 0;
  while (n < 10) {
    uint8_t list[12 + 10 * 16] = {};
    list[0] = sizeof list;
    // Each phase begins at id 0 with mode 0; afterwards mode 1 continues after the last id looked
    // at.
    const uint32_t start = first_of_phase ? 0 : cur.last_id;
    const int32_t mode = first_of_phase ? 0 : 1;
    uint32_t res = cur.phase == 1 ? dbv040__03_dld_eg_duwasp(&start, list, 10, mode, c())
                                  : dbv041__02_dld_get_taste_duwasp(&start, list, 10, mode, c());
    const uint32_t got = res == DBV_OK ? u32(list, 4) : 0;
    if (got == 0 || got > 10) {
      // When the terminals run out, the same page goes on with the keys from their beginning, so
      // one page can hold both. A failed download is treated like an empty one.
      if (cur.phase == 1) {
        cur.phase = 0;
        cur.last_id = 0;
        first_of_phase = true;
        continue;
      }
      break;
    }
    first_of_phase = false;
    for (uint32_t i = 0; i < got && n < 10; ++i) {
      const uint8_t* e = list + 12 + i * 16;
      // Moved on before the entry is judged; otherwise a batch in which nothing is listed would be
      // loaded again without end. If the page fills up at id 25 of a download of ids 21 to 30, the
      // next call starts after 25 and fetches the rest again.
      cur.last_id = u32(e, 0);
      vs_aktlmid_t s = entry_subject(e, cur.phase);
      if (s.type == 0) continue;
      auto info = kfgr__vs_aktlmanrufeinfo2_get(s);
      // A subscriber whose record cannot be read is left out, and the search goes on.
      if (!info.ok || (!cur.all && !any_on(info.value))) continue;
      g_call_handling_list[n++] = info.value;
    }
    if (got < 10 && n < 10) {
      // The download is used up: the next one starts after the last id.
      continue;
    }
  }
  // The phase is carried along. A page that fills up on the last terminal still says phase 1, and
  // the next call finds no more terminals and moves to the keys.
  g_next_state = CallHandlingCursor{0, cur.last_id, cur.all, cur.phase};
  r.value.cookie.cookie.cookie_len = sizeof g_next_state;
  r.value.cookie.cookie.cookie_val = reinterpret_cast<char*>(&g_next_state);
  r.value.aktlmanrufeinfo2list.vs_aktlmanrufeinfo2list_t_len = n;
  r.value.aktlmanrufeinfo2list.vs_aktlmanrufeinfo2list_t_val = g_call_handling_list;
  return r;
}
