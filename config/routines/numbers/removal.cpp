// What depends on the numbers of a terminal or key, their numbers read and removed, and the
// lock state of a number.
#include <array>
#include <cstring>
#include <vector>

#include "kfgr/consoles.h"
#include "kfgr/terminals.h"
#include "kfgr/transaction.h"
#include "numbers.h"

using namespace kfgr::num;

namespace {

constexpr uint32_t kMaxDependencies = 15;
// The dependency list is returned as a pointer into this table, so the next query overwrites the
// previous answer.
vs_rnpdependenciesinfo_t g_deps[kMaxDependencies];

template <class T>
kfgr_result_t<T> fail(uint32_t code) {
  kfgr_result_t<T> r;
  kfgr_status_set_error(r, code);
  return r;
}

// The parallel index as its digit value ('0' is 0), the same form the numbering plan shows.
uint32_t par_digit(uint8_t c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

// Collects entries in g_deps, and a new Deps starts again at index 0. Entry 16 and later are
// dropped without an error, which makes the order of the collecting steps decide what is kept.
struct Deps {
  uint32_t count = 0;
  uint32_t parid = 0;
  bool full() const { return count == kMaxDependencies; }
  vs_rnpdependenciesinfo_t* add(const void* number, uint32_t type, uint32_t what) {
    // Null means the table is full, so callers that fill in more fields have to test the pointer
    // first.
    if (full()) return nullptr;
    vs_rnpdependenciesinfo_t& e = g_deps[count++];
    e = vs_rnpdependenciesinfo_t{};
    // Copied from the collector at the time of the call, so parid must be set before the first
    // entry is added.
    e.parid = parid;
    if (number) copy_digits(e.rnprnr.tlnrnr, 4, static_cast<const uint8_t*>(number), 4);
    e.type = static_cast<vs_rnptype_t>(type);
    e.abhaengigkeit = static_cast<vs_rnpdependencies_type_t>(what);
    return &e;
  }
};

// The memberships of a terminal or key whose group has no other member: {group record}.
template <class Read>
uint32_t sole_memberships(Read read, std::vector<std::vector<uint8_t>>& groups) {
  uint8_t entries[250 * DBX__R06101_SAS_TLN_SIZE];
  uint32_t count = 0;
  if (!read(entries, &count)) return 11;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t sas_id = get_u32(entries + i * DBX__R06101_SAS_TLN_SIZE, DBX__A06101_SAS_ID_OFFSET);
    std::vector<uint8_t> block(56, 0);
    // The first two bytes tell the view how large the block is. After the call the group record
    // starts at byte 4 and four member counts stand at 32, 36, 40 and 44.
    put_u16(block.data(), 0, 56);
    if (dbv060__05_get_sas_eg_taste_pos(&sas_id, block.data(), kfgr::client()) != DBV_OK) return 11;
    // All four counts have to be added: one of each in two of them means two members. A total of 1
    // means the asking terminal or key is alone, and its group would be left empty.
    uint32_t members = get_u32(block.data(), 32) + get_u32(block.data(), 36) + get_u32(block.data(), 40) +
                       get_u32(block.data(), 44);
    // The record is copied out because the block lives for one round only.
    if (members == 1) groups.emplace_back(block.begin() + 4, block.begin() + 4 + DBX__R06001_SAS_GRP_SIZE);
  }
  return 0;
}

void add_groups(Deps& d, const std::vector<std::vector<uint8_t>>& groups) {
  for (const auto& g : groups)
    if (auto* e = d.add(g.data() + DBX__A06001_SAS_RNR_OFFSET, 0, VS_RNPDEPENDENCIESTYPE_SAS))
      e->sastyp = static_cast<vs_sassuchart_t>(g[DBX__A06001_SUCH_ART_OFFSET]);
}

// Call-variant records of a terminal or key for the variant numbers 1-7.
template <class View>
uint32_t variants(View view, uint32_t id, std::vector<std::array<uint8_t, 12>>& out) {
  // The view answers for one variant number at a time, hence seven calls. One failed call fails
  // the whole read with 11, and `out` may then already hold records of earlier variants.
  for (uint8_t v = 1; v <= 7; ++v) {
    MemberList list(128, 12);
    if (view(&id, &v, list.data(), kfgr::client()) != DBV_OK) return 11;
    for (uint32_t i = 0; i < list.count(); ++i) {
      std::array<uint8_t, 12> rec;
      std::memcpy(rec.data(), list.at(i), 12);
      out.push_back(rec);
    }
  }
  return 0;
}

// The dependencies of a key (read by the caller) in the order of the key steps.
uint32_t key_dependencies(const uint8_t* t, Deps& d) {
  // `pos` points into the caller's key record, so that record must outlive every use of it here.
  const uint8_t* pos = t + DBX__A04101_RAHMENNR_OFFSET;
  std::vector<std::vector<uint8_t>> groups;
  if (uint32_t code = sole_memberships(
          [&](uint8_t* e, uint32_t* n) { return kfgr_taste_sastln_list(pos, e, n); }, groups))
    return code;
  add_groups(d, groups);
  std::vector<std::array<uint8_t, 12>> vav;
  if (variants(dbv041__08_fget_taste_ass_vav, get_u32(t, DBX__A04101_ID_OFFSET), vav)) return 11;
  // Each variant record gives its own entry, all with the key's number. Byte 7 is stored as a raw
  // value, not turned into a digit character.
  for (const auto& v : vav)
    if (auto* e = d.add(t + DBX__A04101_TASTEN_RNR_OFFSET, 4, VS_RNPDEPENDENCIESTYPE_VARIANTE))
      e->zusatzrnr.rnr.rnr[0] = static_cast<char>(v[7]);
  KeyNumbers numbers;
  // If the numbers cannot be read, only these entries are left out; the other reads in this
  // function return 11 on failure.
  if (numbers.read(pos) == DBV_OK)
    for (uint32_t i = 0; i < numbers.count(); ++i) {
      const uint8_t* n = numbers.at(i);
      // Type 1 marks a main number, so whatever is not 1 is listed as an additional number.
      if (n[DBX__A09201_RNR_TYP_OFFSET] != 1)
        d.add(n + DBX__A09201_RNR_OFFSET, n[DBX__A09201_RNR_BEW_ERG_OFFSET], VS_RNPDEPENDENCIESTYPE_ZWEITRNR);
    }
  uint8_t team[4 + 12] = {};
  if (dbv041__12_get_taste_ass_team(pos, team, kfgr::client()) != DBV_OK) return 11;
  uint8_t kind = team[4 + DBX__A05201_TEAM_ART_OFFSET];
  // The first four bytes are zero when the key has no team, and only then may the kind be ignored.
  // Kinds 5 to 8 are the same ones for which key_number_release refuses the removal with 105.
  if (get_u32(team, 0) && kind >= 5 && kind <= 8)
    d.add(t + DBX__A04101_TASTEN_RNR_OFFSET, 4, VS_RNPDEPENDENCIESTYPE_VTELGRP);
  return 0;
}

// Additional numbers come first, then variants or keys, hunt groups, trunk, external destination
// and teams. With 15 places in all, the later steps are the first to lose entries.
uint32_t terminal_dependencies(const uint8_t* eg, Deps& d) {
  const uint8_t* reac = eg + DBX__A04001_RAHMENNR_OFFSET;
  MemberList numbers(64, DBX__R09201_RNR_SIZE);
  if (eg_numbers(reac, numbers) == DBV_OK)
    for (uint32_t i = 0; i < numbers.count(); ++i) {
      const uint8_t* n = numbers.at(i);
      if (n[DBX__A09201_RNR_TYP_OFFSET] != 1)
        d.add(n + DBX__A09201_RNR_OFFSET, n[DBX__A09201_RNR_BEW_ERG_OFFSET], VS_RNPDEPENDENCIESTYPE_ZWEITRNR);
    }
  // Terminals of this type have their variants read at the terminal itself. For all others the
  // variants are found key by key.
  if (eg[DBX__A04001_TYP_OFFSET] == VS_EGTYP_MSN) {
    std::vector<std::array<uint8_t, 12>> vav;
    if (variants(dbv040__01_fget_eg_ass_vav, get_u32(eg, DBX__A04001_ID_OFFSET), vav)) return 11;
    for (const auto& v : vav)
      if (auto* e = d.add(eg + DBX__A04001_RNR_OFFSET, 1, VS_RNPDEPENDENCIESTYPE_VARIANTE))
        e->zusatzrnr.rnr.rnr[0] = static_cast<char>(v[7]);
  } else {
    uint8_t keys[40];
    uint32_t count = 0;
    if (!kfgr_eg_taste_pos_list(reac, keys, &count)) return 11;
    // Once the table is full no further key can add anything, so the remaining ones are not read.
    for (uint32_t i = 0; i < count && !d.full(); ++i) {
      // A key is addressed by the terminal's four position bytes followed by its own key number.
      uint8_t at[5] = {reac[0], reac[1], reac[2], reac[3], keys[i]};
      uint8_t t[DBX__R04101_TASTE_SIZE];
      if (dbv041__01_get_taste(at, t, kfgr::client()) != DBV_OK) return 11;
      uint8_t typ = t[DBX__A04101_TYP_OFFSET];
      // This type adds the key's own dependencies before the entry for the key itself. The two
      // other types checked below add only that entry.
      if (typ == VS_TATYP_I)
        if (uint32_t code = key_dependencies(t, d)) return code;
      if (typ == VS_TATYP_I || typ == VS_TATYP_IX || typ == VS_TATYP_EX)
        d.add(t + DBX__A04101_TASTEN_RNR_OFFSET, 4, VS_RNPDEPENDENCIESTYPE_RNRTASTE);
    }
  }
  std::vector<std::vector<uint8_t>> groups;
  if (uint32_t code = sole_memberships(
          [&](uint8_t* e, uint32_t* n) { return kfgr_eg_sastln_list(reac, e, n); }, groups))
    return code;
  add_groups(d, groups);
  // A stored group of 0 is looked up as group 1.
  const auto key = rnr_key(eg[DBX__A04001_ZIFF_BEW_GRP_OFFSET] ? eg[DBX__A04001_ZIFF_BEW_GRP_OFFSET] : 1,
                           reinterpret_cast<const char*>(eg + DBX__A04001_RNR_OFFSET), 5);
  uint8_t trunk[4 + DBX__R07001_BUENDEL_SIZE] = {};
  // A result of DBV_OK alone does not mean a trunk was found; the leading word must be nonzero
  // too. A failed read just leaves the entry out.
  if (dbv092__03_get_rnr_ass_bndl(key.bytes, trunk, kfgr::client()) == DBV_OK && get_u32(trunk, 0)) {
    if (auto* e = d.add(eg + DBX__A04001_RNR_OFFSET, 0, VS_RNPDEPENDENCIESTYPE_LETZTESAMT)) {
      // 28 bytes are copied into 29 zeroed ones, so the text is terminated even when the field is
      // full.
      char text[29] = {};
      std::memcpy(text, trunk + 4 + DBX__A07001_ANSCHLUSS_RNR_OFFSET, 28);
      kfgr_name_parts_t parts;
      kfgr_name_split(parts, text);
      std::memcpy(e->zusatzrnr.onkz.onkz, parts.area, 8);
      std::memcpy(e->zusatzrnr.rnr.rnr, parts.number, 12);
    }
  }
  uint8_t dest[4 + 40] = {};
  if (dbv092__06_get_rnr_ass_ext_ziel(key.bytes, dest, kfgr::client()) == DBV_OK && get_u32(dest, 0))
    d.add(eg + DBX__A04001_RNR_OFFSET, 0, VS_RNPDEPENDENCIESTYPE_AMTINKW);
  std::vector<uint8_t> teams(2016, 0);
  // As with the group block above, the view learns the buffer size from the first two bytes. It
  // answers with the offset of the first entry at byte 4 and the number of entries at byte 8.
  put_u16(teams.data(), 0, static_cast<uint16_t>(teams.size()));
  if (dbv040__10_get_eg_ass_team_div1(reac, teams.data(), kfgr::client()) == DBV_OK) {
    uint32_t first = get_u32(teams.data(), 4), n = get_u32(teams.data(), 8);
    // The end of each 8-byte entry is checked against the buffer, whatever count was reported.
    // With a first offset of 16, at most (2016 - 16) / 8 = 250 entries are read.
    for (uint32_t i = 0; i < n && first + 8 * (i + 1) <= teams.size(); ++i) {
      const uint8_t* m = teams.data() + first + 8 * i;
      if (m[4] < 5 || m[4] > 8) continue;
      uint32_t team_id = get_u32(m, 0);
      MemberList members(30, 12);
      // A team counts only when one member is left, because it would lose its last one. The entry
      // carries no number, hence the null pointer.
      if (dbv052__04_get_team_ass_eg(&team_id, members.data(), kfgr::client()) == DBV_OK && members.count() == 1)
        d.add(nullptr, 0, VS_RNPDEPENDENCIESTYPE_VTELGRP);
    }
  }
  return 0;
}

// Takes a key out of its hunt groups; a group left without members goes.
uint32_t key_leaves_groups(const uint8_t pos[5]) {
  uint8_t entries[250 * DBX__R06101_SAS_TLN_SIZE];
  uint32_t count = 0;
  // The complete list is fetched before the first delete, so removing memberships cannot disturb
  // the loop.
  if (!kfgr_taste_sastln_list(pos, entries, &count)) return 11;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* m = entries + i * DBX__R06101_SAS_TLN_SIZE;
    // The delete key is the first five bytes of the entry, with the remaining three zero.
    uint8_t key[8] = {};
    std::memcpy(key, m, 5);
    if (dbv061__01_del_sas_tln(key, kfgr::client()) != DBV_OK) return 11;
    // This has to follow the delete above; before it, the group would still have this key as a
    // member.
    if (uint32_t code = kfgr_sas_delete_if_unused(get_u32(m, DBX__A06101_SAS_ID_OFFSET))) return code;
  }
  return 0;
}

// Steps of a key's number removal before the key itself is emptied: refusals first, then its
// hunt groups, call variants, team and telephone-book name.
uint32_t key_number_release(const uint8_t* t) {
  const uint8_t* pos = t + DBX__A04101_RAHMENNR_OFFSET;
  uint8_t art = t[DBX__A04101_ART_OFFSET];
  // The refusals with 113 and 105 and the terminal read come before the first write, so a refused
  // key has had nothing removed yet.
  if (art >= 1 && art <= 4) return 113;
  uint8_t team[4 + 12] = {};
  if (dbv041__12_get_taste_ass_team(pos, team, kfgr::client()) != DBV_OK) return 11;
  uint8_t kind = team[4 + DBX__A05201_TEAM_ART_OFFSET];
  if (get_u32(team, 0) && kind >= 5 && kind <= 8) return 105;
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  // The terminal is needed further down, where a team membership is looked up by the terminal's
  // id.
  if (dbv040__01_get_endgeraet(pos, eg, kfgr::client()) != DBV_OK) return 11;
  if (uint32_t code = key_leaves_groups(pos)) return code;
  std::vector<std::array<uint8_t, 12>> vav;
  // The variants are read into a list first and deleted afterwards, so the view is not read while
  // its records disappear.
  if (variants(dbv041__08_fget_taste_ass_vav, get_u32(t, DBX__A04101_ID_OFFSET), vav)) return 11;
  for (const auto& v : vav) {
    // The record's key puts the trunk-group number before the variant.
    uint8_t key[12] = {};
    std::memcpy(key, v.data(), 6);
    // The first six bytes match the record. Bytes 6 to 8 are set one by one because key and record
    // order these fields differently, and bytes 9 to 11 stay zero.
    key[6] = v[DBX__A07601_BUENDEL_NR_OFFSET];
    key[7] = v[DBX__A07601_VTEL_ANRUF_VAR_OFFSET];
    key[8] = v[DBX__A07601_ANRUF_ART_OFFSET];
    if (dbv076__01_del_vav(key, kfgr::client()) != DBV_OK) return 11;
  }
  if (get_u32(team, 0)) {
    vs_id_t team_id{};
    std::memcpy(team_id.id, team + 4 + DBX__A05201_ID_OFFSET, 4);
    // Kinds 1 and 3 hold the terminal as member, so the entry is looked up by terminal and team id
    // and then passed whole to the removal. Kinds 2 and 4 hold the number and are removed by its
    // digits. Failures of these calls pass on their own status.
    if (kind == 1 || kind == 3) {
      vs_teamtlninfo2_get_arg_t arg{};
      std::memcpy(arg.egid.id, eg + DBX__A04001_ID_OFFSET, 4);
      arg.teamid = team_id;
      auto member = kfgr__vs_teamtlninfo2_get(arg);
      if (!member.ok) return member.errorinfo.code;
      auto gone = kfgr__vs_teamtlninfo2_unset({member.value, vs_bool_false});
      if (!gone.ok) return gone.errorinfo.code;
    } else if (kind == 2 || kind == 4) {
      vs_teamrnrinfo_arg_t arg{};
      arg.teamrnrinfo.teamid = team_id;
      copy_digits(arg.teamrnrinfo.teamrnr.tlnrnr, 4, t + DBX__A04101_TASTEN_RNR_OFFSET, 4);
      arg.gap = vs_bool_true;
      auto gone = kfgr__vs_teamrnrinfo_unset(arg);
      if (!gone.ok) return gone.errorinfo.code;
    } else {
      // Kinds 5 to 8 have already returned 105, so only a kind outside 1 to 8 gets here.
      return 11;
    }
  }
  // The name is found through the number, so this step must run before key_empty deletes the
  // number records.
  const auto key = rnr_key(t[DBX__A04101_ZIFF_BEW_GRP_OFFSET] ? t[DBX__A04101_ZIFF_BEW_GRP_OFFSET] : 1,
                           reinterpret_cast<const char*>(t + DBX__A04101_TASTEN_RNR_OFFSET), 5);
  uint8_t name[4 + DBX__R09101_TBUCH_SIZE] = {};
  if (dbv091__01_get_name_ass_rnr(key.bytes, name, kfgr::client()) == DBV_OK && get_u32(name, 0)) {
    uint32_t name_id = get_u32(name, 4);
    if (dbv091__01_del_name(&name_id, kfgr::client()) != DBV_OK) return 11;
    // The name's id is given back only after its record has been deleted.
    id_put(name_id);
  }
  return 0;
}

// Empties a key: its numbers go (with their twins) and the key keeps only its place.
uint32_t key_empty(const uint8_t* t) {
  const uint8_t* pos = t + DBX__A04101_RAHMENNR_OFFSET;
  KeyNumbers numbers;
  if (numbers.read(pos) != DBV_OK) return 11;
  // All numbers of the key go, main and additional alike, as the type is not looked at here. Each
  // is disconnected from the key before it is deleted.
  for (uint32_t i = 0; i < numbers.count(); ++i) {
    const uint8_t* n = numbers.at(i);
    const auto key = rnr_key_of(n);
    const char* digits = reinterpret_cast<const char*>(n + DBX__A09201_RNR_OFFSET);
    if (dbv092__01_disc_rnr_from_taste(key.bytes, kfgr::client()) != DBV_OK ||
        kfgr_rnr_delete(n[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET], digits) != 0)
      return 11;
    // Up to four digits, zero-filled when shorter: "12" becomes '1', '2', 0, 0. The result has no
    // terminator when all four are used.
    char slot[4] = {};
    std::memcpy(slot, digits, strnlen(digits, 4));
    for (uint32_t kind : {14u, 15u, 16u, 17u, 18u}) kfgr_rnrtab_remove(slot, kind);
  }
  // Works on a copy, since the caller's record is const. Fields not cleared below, such as the
  // position, are written back as they were read.
  uint8_t rec[DBX__R04101_TASTE_SIZE];
  std::memcpy(rec, t, sizeof(rec));
  rec[DBX__A04101_TYP_OFFSET] = 0;
  rec[DBX__A04101_ART_OFFSET] = 0;
  std::memset(rec + DBX__A04101_TASTEN_RNR_OFFSET, 0, 5);
  std::memset(rec + DBX__A04101_ID_RNR_OFFSET, 0, 5);
  std::memset(rec + DBX__A04101_BEL_KZ_OFFSET, 0, 5);
  return kfgr_taste_set_all(pos, rec, kfgr::client()) == 0 ? 0 : 11;
}

// Removes a key's number (the key read by the caller): 0 or a status.
uint32_t key_number_delete(const uint8_t* t) {
  uint8_t typ = t[DBX__A04101_TYP_OFFSET];
  // Only key types 1, 2, 4 and 10 are accepted here; any other gives 12 before anything is
  // touched.
  if (typ != 1 && typ != 2 && typ != 4 && typ != 10) return 12;
  // Release comes first: it can still refuse, and it finds the telephone-book name through the
  // number that key_empty then deletes.
  if (uint32_t code = key_number_release(t)) return code;
  return key_empty(t);
}

// Removes a terminal's number, which removes the terminal: 0 or a status.
uint32_t terminal_number_delete(uint32_t egid) {
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  uint32_t res = dbv040__01_get_endgeraet_by_id(&egid, eg, kfgr::client());
  // An unknown terminal id is the caller's mistake and gives 12, while any other read failure
  // gives 11.
  if (res != DBV_OK) return res == DBV_NOT_FOUND ? 12 : 11;
  const auto key = rnr_key(1, reinterpret_cast<const char*>(eg + DBX__A04001_RNR_OFFSET), 5);
  uint8_t user[4 + DBX__R24101_BENUTZER_SIZE] = {};
  if (dbv092__21_get_rnr_ass_benutzer(key.bytes, user, kfgr::client()) != DBV_OK) return 11;
  // Refused with 356 only if a user is linked and the 16-bit value at byte 8 of its record is not
  // zero; a linked user with 0 there does not stop the removal.
  if (get_u32(user, 0) && get_u16(user, 4 + 8) != 0) return 356;
  // Terminals with a parallel terminal id skip this check. For the others, 355 is returned when
  // the box found for the number refers to this very number record by id.
  if (!get_u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET)) {
    uint8_t box[4 + DBX__R24301_SPRACHBOX_SIZE] = {};
    if (dbv092__20_get_rnr_ass_ivmbox(key.bytes, box, kfgr::client()) != DBV_OK) return 11;
    if (get_u32(box, 0)) {
      uint8_t rnr[DBX__R09201_RNR_SIZE];
      if (dbv092__01_get_rnr(key.bytes, rnr, kfgr::client()) != DBV_OK) return 11;
      if (get_u32(rnr, DBX__A09201_ID_OFFSET) == get_u32(box, 4 + DBX__A24301_FST_RNR_ID_OFFSET)) return 355;
    }
  }
  const uint8_t* reac = eg + DBX__A04001_RAHMENNR_OFFSET;
  uint8_t keys[40];
  uint32_t count = 0;
  if (!kfgr_eg_taste_pos_list(reac, keys, &count)) return 11;
  // Only the first key of type VS_TATYP_I is released, then the loop ends. This has to happen
  // before the terminal is deleted, because afterwards the key can no longer be read.
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t at[5] = {reac[0], reac[1], reac[2], reac[3], keys[i]};
    uint8_t t[DBX__R04101_TASTE_SIZE];
    if (dbv041__01_get_taste(at, t, kfgr::client()) != DBV_OK) return 11;
    if (t[DBX__A04101_TYP_OFFSET] != VS_TATYP_I) continue;
    // The terminal's own number key: what hangs on it is released; the key goes with the terminal.
    if (uint32_t code = key_number_release(t)) return code;
    break;
  }
  // The terminal goes last, and a failure there is passed on with its own status.
  vs_id_t id{};
  put_u32(id.id, 0, egid);
  auto gone = kfgr__vs_eg_delete(id);
  return gone.ok ? 0 : gone.errorinfo.code;
}


}  // namespace

// An id that is not found, or one that names a call number, gives a successful empty list. Only an
// unknown id type is answered with 12.
kfgr_result_t<vs_rnpdependenciesinfolist_t> kfgr__vs_rnpdependencies_get(vs_rnpdependencies_arg_t arg) {
  using R = vs_rnpdependenciesinfolist_t;
  Deps d;
  uint32_t id = get_u32(arg.identifier.id, 0);
  if (arg.rnpidtype == VS_RNPIDTYP_EG) {
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
    uint32_t res = dbv040__01_get_endgeraet_by_id(&id, eg, kfgr::client());
    if (res != DBV_OK && res != DBV_NOT_FOUND) return fail<R>(11);
    if (res == DBV_OK) {
      // Set before the collecting starts, because Deps copies it into each entry as it is added.
      d.parid = par_digit(eg[DBX__A04001_PAR_EG_INDEX_OFFSET]);
      if (uint32_t code = terminal_dependencies(eg, d)) return fail<R>(code);
    }
  } else if (arg.rnpidtype == VS_RNPIDTYP_TASTE) {
    uint8_t t[DBX__R04101_TASTE_SIZE];
    uint32_t res = dbv041__01_get_taste_by_id(&id, t, kfgr::client());
    if (res != DBV_OK && res != DBV_NOT_FOUND) return fail<R>(11);
    if (res == DBV_OK) {
      d.parid = par_digit(t[DBX__A04101_PAR_EG_INDEX_OFFSET]);
      if (uint32_t code = key_dependencies(t, d)) return fail<R>(code);
    }
  } else if (arg.rnpidtype != VS_RNPIDTYP_RNR) {
    return fail<R>(12);
  }
  kfgr_result_t<R> r;
  r.value.vs_rnpdependenciesinfolist_t_len = d.count;
  // An empty list has a null pointer; otherwise the result points into the shared table and is
  // valid until the next query.
  r.value.vs_rnpdependenciesinfolist_t_val = d.count ? g_deps : nullptr;
  return r;
}

kfgr_result_t<vs_rnprnr_t> kfgr__vs_rnprnr_get(vs_rnpdependencies_arg_t arg) {
  kfgr_result_t<vs_rnprnr_t> r;
  uint32_t id = get_u32(arg.identifier.id, 0);
  r.value.rnrid = arg.identifier;
  // Unlike the dependency query, an unknown id is an error here: 12 if not found, 11 for any other
  // failure.
  auto read_fail = [](uint32_t res) { return fail<vs_rnprnr_t>(res == DBV_NOT_FOUND ? 12 : 11); };
  switch (arg.rnpidtype) {
    case VS_RNPIDTYP_EG: {
      uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
      if (uint32_t res = dbv040__01_get_endgeraet_by_id(&id, eg, kfgr::client())) return read_fail(res);
      copy_digits(r.value.rnr.tlnrnr, 4, eg + DBX__A04001_RNR_OFFSET, 4);
      r.value.parid = par_digit(eg[DBX__A04001_PAR_EG_INDEX_OFFSET]);
      r.value.zbg = static_cast<vs_ziffbewertgrp_t>(eg[DBX__A04001_ZIFF_BEW_GRP_OFFSET]);
      return r;
    }
    case VS_RNPIDTYP_TASTE: {
      uint8_t t[DBX__R04101_TASTE_SIZE];
      if (uint32_t res = dbv041__01_get_taste_by_id(&id, t, kfgr::client())) return read_fail(res);
      // The key's main internal number: the first of groups 1-4 that is a main number, read
      // through the main-set key of a parallel connection.
      uint8_t at[5];
      std::memcpy(at, t + DBX__A04101_RAHMENNR_OFFSET, 5);
      uint32_t main_key = get_u32(t, DBX__A04101_SW_PAR_TASTE_OFFSET);
      uint8_t m[DBX__R04101_TASTE_SIZE];
      if (main_key && dbv041__01_get_taste_by_id(&main_key, m, kfgr::client()) == DBV_OK)
        std::memcpy(at, m + DBX__A04101_RAHMENNR_OFFSET, 5);
      KeyNumbers numbers;
      if (numbers.read(at) != DBV_OK) return fail<vs_rnprnr_t>(11);
      for (uint32_t i = 0; i < numbers.count(); ++i) {
        const uint8_t* n = numbers.at(i);
        uint8_t g = n[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET];
        // For example, a group 5 number and an additional number in group 1 are both passed over.
        // If no number qualifies, the call still succeeds and the number stays empty.
        if (g < 1 || g > 4 || n[DBX__A09201_RNR_TYP_OFFSET] != 1) continue;
        copy_digits(r.value.rnr.tlnrnr, 4, n + DBX__A09201_RNR_OFFSET, 4);
        break;
      }
      // The group comes from the key record asked for, not from the number found above.
      r.value.zbg = static_cast<vs_ziffbewertgrp_t>(t[DBX__A04101_ZIFF_BEW_GRP_OFFSET]);
      return r;
    }
    case VS_RNPIDTYP_RNR: {
      uint8_t rnr[DBX__R09201_RNR_SIZE];
      if (uint32_t res = dbv092__11_get_rnr_by_id(&id, rnr, kfgr::client())) return read_fail(res);
      copy_digits(r.value.rnr.tlnrnr, 4, rnr + DBX__A09201_RNR_OFFSET, 4);
      r.value.zbg = static_cast<vs_ziffbewertgrp_t>(rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET]);
      return r;
    }
    default: return fail<vs_rnprnr_t>(12);
  }
}

// A number record named by its id gets a new number. A terminal's number moves the terminal
// through its record writer, which checks the new number and renumbers whatever follows it; an
// unchanged number writes nothing; a number of any other owner is not renumbered here.
kfgr_result_t<vs_bool_t> kfgr__vs_rnprnr_set(vs_rnprnr_t info) {
  uint32_t id = get_u32(info.rnrid.id, 0);
  uint8_t rnr[DBX__R09201_RNR_SIZE];
  if (uint32_t res = dbv092__11_get_rnr_by_id(&id, rnr, kfgr::client()))
    return fail<vs_bool_t>(res == DBV_NOT_FOUND ? 12 : 11);
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  vs_tlnrnr_t present{};
  copy_digits(present.tlnrnr, 4, rnr + DBX__A09201_RNR_OFFSET, 4);
  // Compares at most four characters and stops at a terminator, so "12" matches "12". It stands
  // before the owner lookup, so an unchanged number succeeds even where a change would be refused
  // with 35.
  if (std::strncmp(present.tlnrnr, info.rnr.tlnrnr, 4) == 0) return r;
  // The terminal: the number's own owner, or the terminal whose call key carries its number.
  const auto key = rnr_key_of(rnr);
  uint8_t owner[12] = {};
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  // The owner buffer starts with a word that is zero when there is no owner; the owner's position
  // follows at byte 4.
  if (dbv092__04_get_rnr_ass_eg(key.bytes, owner, kfgr::client()) == DBV_OK && get_u32(owner, 0)) {
    if (dbv040__01_get_endgeraet(owner + 4, eg, kfgr::client()) != DBV_OK) return fail<vs_bool_t>(11);
  } else if (dbv092__05_get_rnr_ass_taste(key.bytes, owner, kfgr::client()) == DBV_OK && get_u32(owner, 0)) {
    if (dbv040__01_get_endgeraet(owner + 4, eg, kfgr::client()) != DBV_OK) return fail<vs_bool_t>(35);
    vs_tlnrnr_t own{};
    copy_digits(own.tlnrnr, 4, eg + DBX__A04001_RNR_OFFSET, 4);
    // The key's terminal may be moved only if it carries this same number. A key with a number of
    // its own, say 25 on terminal 21, is refused with 35. Both buffers start zeroed, so comparing
    // all four bytes works for short numbers too.
    if (std::memcmp(own.tlnrnr, present.tlnrnr, 4) != 0) return fail<vs_bool_t>(35);
  } else {
    return fail<vs_bool_t>(35);
  }
  vs_id_t egid{};
  std::memcpy(egid.id, eg + DBX__A04001_ID_OFFSET, 4);
  // The terminal's full data is read first, so that the write changes nothing but the number.
  auto terminal = kfgr__vs_eginfo2_get(egid);
  if (!terminal.ok) return fail<vs_bool_t>(terminal.errorinfo.code);
  terminal.value.rnr = info.rnr;
  auto written = kfgr__vs_eginfo2_set(terminal.value);
  if (!written.ok) return fail<vs_bool_t>(written.errorinfo.code);
  return r;
}

// Every removal is one transaction: a refusal or failure at any step leaves nothing changed.
kfgr_result_t<vs_bool_t> kfgr__vs_rnprnr_delete(vs_rnpdependencies_arg_t arg) {
  uint32_t id = get_u32(arg.identifier.id, 0);
  // Accepts the range from VS_RNPIDTYP_EG to VS_RNPIDTYP_RNR, so it relies on the order of these
  // values. It runs before a transaction is opened.
  if (arg.rnpidtype < VS_RNPIDTYP_EG || arg.rnpidtype > VS_RNPIDTYP_RNR) return fail<vs_bool_t>(12);
  // A call number named by its own id is removed through its terminal or key, never alone:
  // the answer is false and nothing changes.
  if (arg.rnpidtype == VS_RNPIDTYP_RNR) {
    kfgr_result_t<vs_bool_t> r;
    r.value = vs_bool_false;
    return r;
  }
  kfgr_transaction tx;
  if (!tx.active()) return fail<vs_bool_t>(kfgr_dbv_error_map(tx.begin_result()));
  uint32_t code = 0;
  if (arg.rnpidtype == VS_RNPIDTYP_EG) {
    code = terminal_number_delete(id);
  } else {
    uint8_t t[DBX__R04101_TASTE_SIZE];
    // Any failure to read the key counts as an unknown key and gives 12.
    code = dbv041__01_get_taste_by_id(&id, t, kfgr::client()) != DBV_OK ? 12 : key_number_delete(t);
  }
  // Both removal functions may have written part of their changes when they return a status. Any
  // new exit between the start and the commit has to go through this abort as well, and drop the
  // terminal counters after it.
  if (code) {
    tx.abort();
    kfgr_eg_counters_forget();
    return fail<vs_bool_t>(code);
  }
  if (uint32_t res = tx.commit()) return fail<vs_bool_t>(kfgr_dbv_error_map(res));
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_rnprnrlockinfo_t> kfgr__vs_rnprnrlockinfo_get(vs_id_t id) {
  using R = vs_rnprnrlockinfo_t;
  uint32_t rnr_id = get_u32(id.id, 0);
  uint8_t rnr[DBX__R09201_RNR_SIZE];
  uint32_t res = dbv092__11_get_rnr_by_id(&rnr_id, rnr, kfgr::client());
  if (res != DBV_OK) return fail<R>(res == DBV_NOT_FOUND ? 12 : 11);
  const auto key = rnr_key_of(rnr);
  uint8_t owner[12] = {};
  uint32_t state = 0;
  // A key is looked for first. The terminal is asked only when the number is not on a key, so the
  // key's state wins.
  res = dbv092__05_get_rnr_ass_taste(key.bytes, owner, kfgr::client());
  if (res != DBV_OK && res != DBV_NOT_FOUND) return fail<R>(11);
  if (res == DBV_OK && get_u32(owner, 0)) {
    uint8_t t[DBX__R04101_TASTE_SIZE];
    if (dbv041__01_get_taste(owner + 4, t, kfgr::client()) != DBV_OK) return fail<R>(11);
    uint8_t bt = t[DBX__A04101_BT_ZUSTAND_OFFSET], busy = t[DBX__A04101_VT_BEL_ZUST_OFFSET];
    // bt = 0 gives 3 whatever busy says. With bt = 1, busy 0 gives 1 and busy 1 gives 2. All other
    // pairs, such as bt = 1 with busy = 2, give 0.
    state = bt == 0 ? 3 : bt == 1 ? (busy == 0 ? 1 : busy == 1 ? 2 : 0) : 0;
  } else {
    res = dbv092__04_get_rnr_ass_eg(key.bytes, owner, kfgr::client());
    if (res != DBV_OK) return fail<R>(res == DBV_NOT_FOUND ? 12 : 11);
    // A number that belongs to neither a key nor a terminal is no error; its state stays 0.
    if (get_u32(owner, 0)) {
      uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
      if (dbv040__01_get_endgeraet(owner + 4, eg, kfgr::client()) != DBV_OK) return fail<R>(11);
      uint8_t bt = eg[DBX__A04001_BT_ZUSTAND_OFFSET], busy = eg[DBX__A04001_VT_BELZUSTAND_OFFSET];
      state = bt == 0 ? 3 : bt == 1 ? (busy == 0 ? 1 : busy == 1 ? 2 : 0) : 0;
    }
  }
  kfgr_result_t<R> r;
  r.value.rnrid = id;
  r.value.rnpstate = static_cast<vs_rnpstate_t>(state);
  return r;
}
