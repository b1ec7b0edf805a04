// Shared by the voice-application routines: member lists, the application hunt groups, key
// placement and the users made for numbers.
#include <algorithm>
#include <cstdio>

#include "apps.h"
#include "kfgr/keys.h"
#include "kfgr/terminals.h"
#include "records.h"

namespace kfgr::apps {

namespace {

constexpr size_t kNameRec = DBX__R09101_TBUCH_SIZE;

// The 8-byte key of a hunt-group membership {group id, position}.
struct MemberKey {
  // Bytes 5 to 7 are written by nothing and stay zero, so two keys for the same group and position
  // compare equal byte for byte.
  uint8_t b[8] = {};
  MemberKey(uint32_t sas_id, uint8_t position) {
    put_u32(b, 0, sas_id);
    b[4] = position;
  }
};

// The hunt-group key {number, terminating 0}.
struct SasKey {
  // The fifth byte stays zero, so a number that fills its four characters is still terminated.
  char b[5] = {};
  explicit SasKey(const uint8_t sas[kSas]) { std::memcpy(b, sas + DBX__A06001_SAS_RNR_OFFSET, 4); }
};

}  // namespace

uint32_t member_list(MemberView view, const void* key, size_t elem, uint32_t max, std::vector<uint8_t>& out,
                     uint32_t* count) {
  *count = 0;
  // The view writes a 16-byte head followed by the elements, so four 24-byte records need 16 + 96
  // = 112 bytes. The cap at 32767 keeps the size within the 16-bit word that announces it.
  const size_t room = 16 + elem * max;
  out.assign(room < 32767 ? room : 32767, 0);
  put_u16(out.data(), 0, static_cast<uint16_t>(out.size()));
  uint32_t r = view(key, out.data(), kfgr::client());
  if (r == DBV_NOT_FOUND) return DBV_OK;
  if (r != DBV_OK) return r;
  // The delivered count is cut to the whole elements that fit behind the head, so a caller can
  // step through the list by count alone. With 24-byte elements and the capped buffer that is
  // 32751 / 24 = 1364. `elem` must not be zero.
  uint32_t delivered = get_u32(out.data(), 8);
  *count = std::min<uint32_t>(delivered, static_cast<uint32_t>((out.size() - 16) / elem));
  return DBV_OK;
}

uint32_t rnr_get(uint8_t group, const char* number, uint8_t rec[kRnr]) {
  char k[9] = {};
  std::memcpy(k, number, text_len(number, 9));
  return dbv092__01_get_rnr(kfgr::rec::RnrKey(group, k).bytes, rec, kfgr::client());
}

uint32_t tenant1_id() {
  uint8_t nr = 1;
  uint8_t firma[DBX__R07201_FIRMA_SIZE];
  if (dbv072__01_get_firma(&nr, firma, kfgr::client()) != DBV_OK) return 0;
  return get_u32(firma, DBX__A07201_ID_OFFSET);
}

// ---- application hunt groups -----------------------------------------------------------------

uint32_t sas_create(const SasNew& s, uint32_t* id) {
  vs_sasinfo2_t in{};
  std::memcpy(in.sasrnr.tlnrnr, s.number.text, text_len(s.number.text, 4));
  in.sastyp = static_cast<vs_sastyp_t>(s.type);
  std::memcpy(in.sasname.sasname, s.name, text_len(s.name, 16));
  in.sasart = VS_SASART_NORMOWA;
  in.suchart = VS_SASSUCHART_LINEAR;
  in.saszeitgeber = s.timer;
  kfgr_result_t<vs_sasinfo2_t> made = kfgr__vs_sas2_create(in);
  // Status 18 passes through so that callers can report a number already taken; other failures
  // become 11. `*id` is written on success only.
  if (!made.ok) return made.errorinfo.code == 18 ? 18 : 11;
  *id = id_of(made.value.sasid);
  return 0;
}

uint32_t sas_get(uint32_t id, uint8_t sas[kSas]) {
  uint32_t v = dbv060__04_get_sas_by_id(&id, sas, kfgr::client());
  return v == DBV_OK ? 0 : v == DBV_NOT_FOUND ? 1 : 11;
}

uint32_t sas_number(uint32_t id, Number& out) {
  out = Number();
  std::vector<uint8_t> list;
  uint32_t n = 0;
  if (member_list(dbv060__02_get_sas_ass_rnr, &id, kRnr, 4, list, &n) != DBV_OK) return 11;
  // The list has room for four numbers, but the first one stands for the group. `out` was cleared
  // beforehand, so a group without a number, or a failed read, leaves it empty.
  if (n) out = Number(reinterpret_cast<const char*>(list.data() + 16 + DBX__A09201_RNR_OFFSET), 4);
  return 0;
}

void sas_name(const Number& number, char name[17]) {
  std::memset(name, 0, 17);
  char k[9] = {};
  std::memcpy(k, number.text, text_len(number.text, 4));
  // A 4-byte word precedes the telephone-book record. If it is zero there is no name, even when
  // the view answers DBV_OK. At most 16 characters are copied into the cleared 17, which keeps the
  // result terminated.
  uint8_t entry[4 + kNameRec] = {};
  if (dbv091__01_get_name_ass_rnr(kfgr::rec::RnrKey(1, k).bytes, entry, kfgr::client()) == DBV_OK && get_u32(entry, 0))
    std::memcpy(name, entry + 4 + DBX__A09101_TB_NAME_OFFSET, 16);
}

uint32_t sas_renumber(uint32_t id, const Number& old_number, const Number& new_number, bool keep_name) {
  kfgr_result_t<vs_sasinfo2_t> stored = kfgr__vs_sasinfo2_get(id_from(id));
  if (!stored.ok) return 11;
  // The stored record is changed and written back whole, so type, timer and the other settings
  // survive the renumbering.
  vs_sasinfo2_t in = stored.value;
  // The field is cleared first because a shorter number would keep the tail of the old one: 56
  // written over 1234 would read 5634.
  std::memset(in.sasrnr.tlnrnr, 0, 4);
  std::memcpy(in.sasrnr.tlnrnr, new_number.text, text_len(new_number.text, 4));
  if (!kfgr__vs_sasinfo2_set(in).ok) return 11;
  // The name moves with the number record; without `keep_name` the caller names it anew.
  if (!keep_name && !kfgr_tbe_rnr_update(new_number.text, "")) return 11;
  (void)old_number;
  return 0;
}

uint32_t sas_delete(uint32_t id) {
  uint8_t sas[kSas];
  if (uint32_t st = sas_get(id, sas)) return st == 1 ? 20 : 11;
  kfgr_result_t<vs_bool_t> deleted = kfgr__vs_sas_delete(id_from(id));
  return deleted.ok ? 0 : deleted.errorinfo.code;
}

uint32_t sas_members(uint32_t sas_id, std::vector<SasMember>& out) {
  out.clear();
  // Counts at 40/44 and the offset of the terminal members at 52; 11 bytes each.
  static uint8_t block[56 + 64 * 26 + 64 * 11];
  // The block is static and holds 56 + 1664 + 704 = 2424 bytes. It is cleared on each call so that
  // counts from an earlier group cannot remain, and the entries are copied to `out`, so callers
  // hold no pointer into it.
  std::memset(block, 0, sizeof block);
  put_u16(block, 0, sizeof block);
  uint32_t v = dbv060__05_get_sas_eg_taste_pos(&sas_id, block, kfgr::client());
  if (v == DBV_NOT_FOUND) return 0;
  if (v != DBV_OK) return 11;
  uint32_t count = get_u32(block, 44);
  uint32_t at = get_u32(block, 52);
  // An entry is read only if its end still lies inside the block, whatever count the head gives.
  // With members starting at 1720, entry 63 ends exactly at 2424 and an entry 64 would end the
  // loop.
  for (uint32_t i = 0; i < count && at + (i + 1) * 11 <= sizeof block; ++i) {
    const uint8_t* e = block + at + i * 11;
    SasMember m{};
    std::memcpy(m.reac, e + 4, 4);
    m.position = e[0];
    m.switched_out = e[1];
    m.may_switch = e[2];
    m.signal = e[3];
    out.push_back(m);
  }
  return 0;
}

uint32_t sas_member_find(uint32_t sas_id, const uint8_t reac[4], uint8_t* position) {
  std::vector<SasMember> members;
  // A list that cannot be read also answers 0, and `*position` is written only on a match.
  if (sas_members(sas_id, members)) return 0;
  for (const SasMember& m : members)
    if (std::memcmp(m.reac, reac, 4) == 0) return *position = m.position, 1;
  return 0;
}

uint32_t sas_member_add(uint32_t sas_id, const uint8_t reac[4], uint8_t position, uint8_t switched_out,
                        uint8_t may_switch, uint8_t signal) {
  uint8_t sas[kSas];
  // The group record is needed for more than the existence check: its number forms the key under
  // which terminals are connected below.
  if (sas_get(sas_id, sas)) return 11;
  std::vector<SasMember> members;
  if (sas_members(sas_id, members)) return 11;
  uint8_t last = 0;
  for (const SasMember& m : members) last = std::max(last, m.position);
  // The end is taken from the highest position, not from the number of members, because positions
  // may have gaps. With members at 1, 2 and 3, a request for 0 or 7 becomes 4, while 3 stays and
  // pushes the present third member to 4. In an empty group the result is 1.
  if (position == 0 || position > last) position = static_cast<uint8_t>(last + 1);
  dbv_client_t* c = kfgr::client();
  // Members at and behind the position move one place back, the last first.
  std::sort(members.begin(), members.end(), [](const SasMember& a, const SasMember& b) { return a.position > b.position; });
  for (const SasMember& m : members) {
    if (m.position < position) continue;
    // Going from the back keeps the target position free. Inserting at 2 among 1, 2, 3 first moves
    // 3 to 4, then 2 to 3; the other way round, 2 would land on the position still held by 3.
    MemberKey k(sas_id, m.position);
    uint8_t rec[DBX__R06101_SAS_TLN_SIZE] = {};
    put_u32(rec, DBX__A06101_SAS_ID_OFFSET, sas_id);
    rec[DBX__A06101_POSITION_OFFSET] = static_cast<uint8_t>(m.position + 1);
    rec[DBX__A06101_HERAUSGESCHALTET_OFFSET] = m.switched_out;
    rec[DBX__A06101_BER_HERAUSSCH_OFFSET] = m.may_switch;
    rec[DBX__A06101_DRAENGELN_AKUSTIK_OFFSET] = m.signal;
    SasKey sk(sas);
    // The position is part of the membership key, so a move is a delete and a new connection, with
    // the three flags carried over. A failure midway leaves earlier moves in place;
    // kfgr_appl_if_set therefore calls this inside its transaction and commits only on status 0.
    if (dbv061__01_del_sas_tln(k.b, c) != DBV_OK || dbv060__01_conn_sas_to_endg(rec, sk.b, m.reac, c) != DBV_OK)
      return 11;
  }
  uint8_t rec[DBX__R06101_SAS_TLN_SIZE] = {};
  put_u32(rec, DBX__A06101_SAS_ID_OFFSET, sas_id);
  rec[DBX__A06101_POSITION_OFFSET] = position;
  rec[DBX__A06101_HERAUSGESCHALTET_OFFSET] = switched_out;
  rec[DBX__A06101_BER_HERAUSSCH_OFFSET] = may_switch;
  rec[DBX__A06101_DRAENGELN_AKUSTIK_OFFSET] = signal;
  SasKey sk(sas);
  return dbv060__01_conn_sas_to_endg(rec, sk.b, reac, c) == DBV_OK ? 0 : 11;
}

uint32_t sas_member_remove(uint32_t sas_id, const uint8_t reac[4]) {
  uint8_t position = 0;
  if (!sas_member_find(sas_id, reac, &position)) return 0;
  // The membership is keyed by position, hence the search first. Members behind it are not
  // renumbered here: removing 2 from 1, 2, 3 leaves 1 and 3, and the next one appended gets 4.
  MemberKey k(sas_id, position);
  return dbv061__01_del_sas_tln(k.b, kfgr::client()) == DBV_OK ? 0 : 11;
}

// ---- terminals and keys ------------------------------------------------------------------------

uint32_t number_terminal(const char* number, uint8_t eg[kEg]) {
  uint8_t key[4];
  uint32_t found = 0;
  char n[9] = {};
  std::memcpy(n, number, text_len(number, 4));
  // The lookup must succeed and also report an owner. `eg` holds a usable record only when the
  // result is 1.
  if (!kfgr_rnr_owner_get(1, n, key, &found) || !found) return 0;
  return dbv040__01_get_endgeraet(key, eg, kfgr::client()) == DBV_OK;
}

namespace {

// Appends positions first..last.
void range(std::vector<uint8_t>& out, int first, int last) {
  for (int p = first; p <= last; ++p) out.push_back(static_cast<uint8_t>(p));
}

// The function-key positions tried for a hardware type and its add-on keypads (0-3).
std::vector<uint8_t> positions(uint32_t type, uint32_t keypads, bool voice_box) {
  // The order matters, since the first free position in it is the one used. Types outside the
  // branches give an empty list, as do 4, 22, 23 and 26 for the voice box; key_place_on then
  // places nothing and answers 0.
  std::vector<uint8_t> out;
  auto in = [type](std::initializer_list<uint32_t> set) { return std::find(set.begin(), set.end(), type) != set.end(); };
  if (!voice_box && in({4, 22, 23, 26})) {
    range(out, 5, 9);
  } else if (in({5, 11, 24, 27})) {
    range(out, 2, 3);
    if (!voice_box) range(out, 5, 9);
  } else if (in({6, 9, 12, 17, 18, 21})) {
    range(out, 2, 9);
    // Each keypad adds ten positions here: one gives 11 to 20, three give 11 to 40.
    if (keypads) range(out, 11, 10 + 10 * static_cast<int>(keypads));
  } else if (in({25, 28})) {
    range(out, 2, 9);
    if (keypads == 1) range(out, 11, 30);
    if (keypads == 2) range(out, 11, 50);
    // The third keypad of these types leaves out 61 to 63. The comma keeps both ranges under the
    // one condition.
    if (keypads == 3) range(out, 11, 60), range(out, 64, 73);
  }
  return out;
}

uint32_t keypads_of(const uint8_t eg[kEg]) {
  // The three bits fill up from the lowest, one more per keypad. A pattern that breaks this order,
  // such as 0x400 alone, counts as no keypad.
  switch (get_u16(eg, DBX__A04001_BEISTELLUNG_SOLL_OFFSET) & 0xE00) {
    case 0x200: return 1;
    case 0x600: return 2;
    case 0xE00: return 3;
    default: return 0;
  }
}

// Resets a key through the key family: its program and label go and the position stays as an
// empty function key, ready for the next placement. 0 or the key routine's status.
uint32_t key_reset(const vs_id_t& taid) {
  kfgr_result_t<vs_bool_t> r = kfgr__vs_tainfo_unset(taid);
  return r.ok ? 0 : r.errorinfo.code;
}

// Whether a function entry is the one asked for.
bool matches(const vs_talminfo2_t& e, uint32_t function, uint32_t ref) {
  if (static_cast<uint32_t>(e.lm) != function) return false;
  // The reference tells keys apart only for VS_TALM_ACD_HERAUS, where one terminal can hold keys
  // of several groups. For other functions `ref` is ignored.
  return function != VS_TALM_ACD_HERAUS || id_of(e.reftaid) == ref;
}

// The terminal behind a number and its parallel terminals: the ring of next-terminal ids, at most
// six steps, ending when it comes back to the first.
std::vector<std::vector<uint8_t>> terminal_ring(const char* number) {
  std::vector<std::vector<uint8_t>> out;
  std::vector<uint8_t> eg(kEg);
  if (!number_terminal(number, eg.data())) return out;
  const uint32_t first = get_u32(eg.data(), DBX__A04001_ID_OFFSET);
  for (int step = 0; step < 6; ++step) {
    out.push_back(eg);
    uint32_t next = get_u32(eg.data(), DBX__A04001_PARALLEL_EG_ID_OFFSET);
    // Id 0 means there is no parallel terminal. For two terminals pointing at each other the
    // result is both, once each. The step limit also ends a chain that loops without passing the
    // first terminal again.
    if (next == 0 || next == first) break;
    if (dbv040__01_get_endgeraet_by_id(&next, eg.data(), kfgr::client()) != DBV_OK) break;
  }
  return out;
}

uint32_t key_place_on(const uint8_t eg[kEg], uint32_t function, uint32_t ref, const char* destination, const char* label,
                      bool voice_box) {
  const uint32_t egid = get_u32(eg, DBX__A04001_ID_OFFSET);
  dbv_client_t* c = kfgr::client();
  uint32_t free_pos = 0;
  // All positions are looked at before anything is placed: a free one is only noted, because the
  // wanted key may sit further back.
  for (uint8_t pos : positions(eg[DBX__A04001_HW_EG_TYP_OFFSET], keypads_of(eg), voice_box)) {
    uint8_t at[5];
    std::memcpy(at, eg + DBX__A04001_RAHMENNR_OFFSET, 4);
    at[4] = pos;
    uint8_t f[DBX__R04401_F_TASTE_SIZE];
    uint32_t v = dbv044__01_get_f_taste(at, f, c);
    if (v == DBV_NOT_FOUND) {
      uint8_t t[DBX__R04101_TASTE_SIZE];
      // Without a function-key record the position may still hold a key of another sort, so it is
      // free only if the general key record is missing too.
      if (dbv041__01_get_taste(at, t, c) == DBV_NOT_FOUND && !free_pos) free_pos = pos;
      continue;
    }
    if (v != DBV_OK) return 11;
    kfgr_result_t<vs_tainfo2_t> k = kfgr__vs_tainfo2_get(id_from(get_u32(f, DBX__A04401_ID_OFFSET)));
    if (!k.ok) continue;
    const vs_talminfo2list_t& l = k.value.ftaattr.infolist;
    // A function key without functions is what key_reset leaves behind, so it can be used again.
    if (l.vs_talminfo2list_t_len == 0) {
      if (!free_pos) free_pos = pos;
      continue;
    }
    for (uint32_t i = 0; i < l.vs_talminfo2list_t_len; ++i) {
      // A voice-box key of any box, or this group's key, is kept as it is.
      if (function == VS_TALM_VOICE_MAIL && static_cast<uint32_t>(l.vs_talminfo2list_t_val[i].lm) == function) return 0;
      if (matches(l.vs_talminfo2list_t_val[i], function, ref)) return 0;
    }
  }
  // A terminal with no room is not an error, so key_place goes on to the next parallel terminal.
  if (!free_pos) return 0;
  kfgr_result_t<vs_id_t> taid = kfgr__vs_taid_get({id_from(egid), free_pos});
  if (!taid.ok) return taid.errorinfo.code;
  vs_talminfo2_t e{};
  e.lm = static_cast<vs_talm_t>(function);
  e.lmvollst = static_cast<vs_bool_t>(1);
  e.reftaid = id_from(function == VS_TALM_ACD_HERAUS ? ref : 0);
  std::memcpy(e.zielrnr.zielrnr, destination, text_len(destination, 25));
  uint32_t tenant = kfgr_eg_firma_get(eg + DBX__A04001_RAHMENNR_OFFSET);
  uint8_t tk[DBX__R07201_FIRMA_SIZE];
  // The tenant number comes from the terminal's own tenant, or is 1 when none is linked or its
  // record cannot be read.
  e.firmanr = tenant && dbv072__01_get_firma_by_id(&tenant, tk, c) == DBV_OK ? tk[DBX__A07201_FIRMEN_NR_OFFSET] : 1;
  vs_tainfo2_t in{};
  in.taid = taid.value;
  in.egid = id_from(egid);
  in.pos = free_pos;
  in.typ = static_cast<vs_tatyp_t>(9);
  std::memcpy(in.talabel.talabel, label, text_len(label, 16));
  in.ftaattr.infolist.vs_talminfo2list_t_len = 1;
  // The list points at the local `e`, which must therefore stay alive until kfgr__vs_tainfo2_set
  // has returned.
  in.ftaattr.infolist.vs_talminfo2list_t_val = &e;
  in.ftaattr.verknart = static_cast<vs_talmverknart_t>(1);
  kfgr_result_t<vs_bool_t> set = kfgr__vs_tainfo2_set(in);
  if (!set.ok) {
    key_reset(taid.value);  // the write's status is the one that counts
    return set.errorinfo.code;
  }
  return 0;
}

uint32_t key_remove_on(const uint8_t eg[kEg], uint32_t function, uint32_t ref) {
  kfgr_result_t<vs_taidlist_t> ids = kfgr__vs_taidlist_get(id_from(get_u32(eg, DBX__A04001_ID_OFFSET)));
  if (!ids.ok) return 11;
  // The ids are copied so that the loop does not depend on the list's storage while it calls
  // further key routines.
  std::vector<vs_id_t> keys(ids.value.vs_taidlist_t_val, ids.value.vs_taidlist_t_val + ids.value.vs_taidlist_t_len);
  for (const vs_id_t& id : keys) {
    kfgr_result_t<vs_tainfo2_t> k = kfgr__vs_tainfo2_get(id);
    // Type 9 is the type key_place_on writes; other keys, and keys that cannot be read, are left
    // alone.
    if (!k.ok || k.value.typ != 9) continue;
    const vs_talminfo2list_t& l = k.value.ftaattr.infolist;
    for (uint32_t i = 0; i < l.vs_talminfo2list_t_len; ++i)
      if (matches(l.vs_talminfo2list_t_val[i], function, ref)) {
        // The reset clears the whole key, so one matching function is enough and the rest of its
        // list need not be read.
        if (uint32_t st = key_reset(id)) return st;
        break;
      }
  }
  return 0;
}

}  // namespace

uint32_t key_place(const char* number, uint32_t function, uint32_t ref, const char* destination, const char* label,
                   bool voice_box) {
  std::vector<std::vector<uint8_t>> ring = terminal_ring(number);
  // Placing needs a terminal, so a number without one is answered with 20, whereas key_remove has
  // nothing to do then and answers 0.
  if (ring.empty()) return 20;
  for (const std::vector<uint8_t>& eg : ring)
    if (uint32_t st = key_place_on(eg.data(), function, ref, destination, label, voice_box)) return st;
  return 0;
}

uint32_t key_remove(const char* number, uint32_t function, uint32_t ref) {
  for (const std::vector<uint8_t>& eg : terminal_ring(number))
    if (uint32_t st = key_remove_on(eg.data(), function, ref)) return st;
  return 0;
}

// ---- users made for numbers --------------------------------------------------------------------

uint32_t auto_user_create(const char* number, uint16_t role, uint32_t* uid) {
  dbv_client_t* c = kfgr::client();
  char n[9] = {};
  std::memcpy(n, number, text_len(number, 4));
  kfgr::rec::RnrKey key(1, n);
  uint8_t rnr[kRnr];
  if (dbv092__01_get_rnr(key.bytes, rnr, c) != DBV_OK) return 11;
  uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  // From here on the id is taken, so every later failure has to give it back.
  if (!id) return 11;
  uint8_t rec[kUser] = {};
  put_u32(rec, DBX__A24101_ID_OFFSET, id);
  put_u32(rec, DBX__A24101_FRNR_ID_OFFSET, get_u32(rnr, DBX__A09201_ID_OFFSET));
  put_u16(rec, DBX__A24101_APPL_ROLLE_OFFSET, role);
  rec[DBX__A24101_SPRACHE_OFFSET] = kfgr_default_u8(kfgr_image::kLanguage);
  uint8_t entry[4 + kNameRec] = {};
  if (dbv091__01_get_name_ass_rnr(key.bytes, entry, c) == DBV_OK && get_u32(entry, 0))
    std::memcpy(rec + DBX__A24101_BENNAME_OFFSET, entry + 4 + DBX__A09101_TB_NAME_OFFSET, 16);
  if (rec[DBX__A24101_BENNAME_OFFSET] == 0) std::memcpy(rec + DBX__A24101_BENNAME_OFFSET, n, strnlen(n, 4));
  // The password stays empty: such a user cannot log in until a password is set.
  for (uint32_t k = 0;; ++k) {
    char login[16] = {};
    if (k == 0)
      std::snprintf(login, sizeof login, "%s", n);
    else
      std::snprintf(login, sizeof login, "%s(%u)", n, k);
    // For number 1234 the attempts are 1234, 1234(1) and so on up to 1234(99), which just fills
    // eight characters. Shorter numbers would have room for more, so the count ends them at 99 as
    // well.
    if (std::strlen(login) > 8 || k > 99) {
      kfgr_freie_nummer_put(KFGR_IDKIND_LONG, id);
      return 11;
    }
    std::memset(rec + DBX__A24101_LOGINNAME_OFFSET, 0, DBX__A24101_LOGINNAME_LENGTH);
    std::memcpy(rec + DBX__A24101_LOGINNAME_OFFSET, login, std::strlen(login));
    uint32_t v = dbv241__01_crt_benutzer(rec, c);
    if (v == DBV_OK) break;
    // Only a duplicate key leads to the next login name; with other errors a further attempt would
    // not help.
    if (v != DBV_DUPLICATE_KEY) {
      kfgr_freie_nummer_put(KFGR_IDKIND_LONG, id);
      return 11;
    }
  }
  if (dbv092__12_conn_rnr_to_benutzer(key.bytes, &id, c) != DBV_OK) {
    // The user is deleted before its id is returned, so that the id is not handed out again while
    // a record still carries it.
    dbv241__01_del_benutzer(&id, c);
    kfgr_freie_nummer_put(KFGR_IDKIND_LONG, id);
    return 11;
  }
  *uid = id;
  return 0;
}

}  // namespace kfgr::apps
