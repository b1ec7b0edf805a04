// Turning a system telephone into an operator console of a tenant: console team, console hunt
// groups, line, function and direct-position keys, marks, tenant link and call distribution.
// The whole creation is one transaction: a failure at any step leaves the database as it was.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/consoles.h"
#include "kfgr/helpers.h"
#include "kfgr/keys.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"
#include "records.h"

using platform::get_u16;
using platform::get_u32;
using platform::put_u16;
using platform::put_u32;

namespace {

kfgr_msgparam_t g_param;

// Default-image texts.
constexpr size_t kStdInternLabel = 3557, kInternLabel = 3781, kDpPrefix = 4005, kLineIntern = 4070,
                 kLineExtern = 4102, kLineRecall = 4134, kAttendant1 = 7697, kAttendant6 = 7692;

std::string consoles_create_image_text(size_t offset, size_t width = 32) {
  const kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
  if (!image) return {};
  const char* p = reinterpret_cast<const char*>(image->bytes + offset);
  return std::string(p, strnlen(p, width));
}

template <class T>
kfgr_result_t<T>& with_text(kfgr_result_t<T>& r, uint32_t code, const char* text) {
  kfgr_status_set_error_text(r, code, text);
  return r;
}

struct Layout {
  uint32_t S = 0, U = 0, N = 0, K = 0, L = 0;
};

uint32_t start_index(uint32_t hw, uint32_t block) {
  if (hw == 25 || hw == 28) {
    static const uint32_t t[10] = {0, 0, 9, 29, 49, 9, 19, 29, 39, 49};
    return block <= 9 ? t[block] : 0;
  }
  if (hw == 6 || hw == 9 || hw == 12 || hw == 17 || hw == 18 || hw == 21)
    return block == 2 ? 9 : block == 3 ? 19 : block == 4 ? 29 : 0;
  return 0;
}

uint32_t transfer_index(uint32_t hw, uint32_t T) {
  if (hw == 12 || hw == 17 || hw == 18 || hw == 21) return T + 1;
  if (hw == 6 || hw == 9) return T < 9 ? 8 : T < 19 ? 18 : T < 29 ? 28 : 38;
  if (hw == 25 || hw == 28) return T < 9 ? 8 : T < 19 ? 18 : T < 29 ? 28 : T < 39 ? 38 : T < 49 ? 48 : 58;
  return 0;
}

uint32_t addon_bits(uint32_t hw, uint32_t L) {
  if (hw == 25 || hw == 28) return L > 48 ? 0xe00 : L > 28 ? 0x600 : L > 8 ? 0x200 : 0;
  return L >= 29 ? 0xe00 : L > 18 ? 0x600 : L > 8 ? 0x200 : 0;
}

// A number of group 1 (up to 4 characters) that is free in every number kind, from "c000" on.
bool fresh_number(char out[5]) {
  auto found = kfgr_rnr_find_free_all("c000");
  if (!found.ok) return false;
  std::memset(out, 0, 5);
  std::memcpy(out, found.value.text, strnlen(found.value.text, 4));
  return true;
}

// The attendant number of a group: the default one when it is the tenant's, else the first of
// the tenant's central numbers of the group; empty when there is none.
void attendant(uint8_t group, uint8_t tenant, const char* preferred, char out[5]) {
  std::memset(out, 0, 5);
  uint8_t pos[10] = {group};
  uint8_t block[12 + 5 * DBX__R09201_RNR_SIZE];
  const uint8_t kind = tenant == 1 ? 7 : static_cast<uint8_t>(9 + tenant);
  int32_t mode = 1;
  for (;;) {
    std::memset(block, 0, 12);
    put_u16(block, 0, sizeof(block));
    if (dbv092__01_dld_get_all_rnr(pos, block, 5, mode, kfgr::client()) != DBV_OK) return;
    uint32_t n = get_u32(block, 4);
    if (!n) return;
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* rec = block + 12 + i * DBX__R09201_RNR_SIZE;
      if (rec[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] != group) return;
      const char* digits = reinterpret_cast<const char*>(rec + DBX__A09201_RNR_OFFSET);
      if (rec[DBX__A09201_RNR_BEW_ERG_OFFSET] == kind) {
        if (!out[0]) std::memcpy(out, digits, strnlen(digits, 4));
        if (preferred[0] && std::strncmp(digits, preferred, 5) == 0) {
          std::memset(out, 0, 5);
          std::memcpy(out, digits, strnlen(digits, 4));
          return;
        }
      }
      pos[0] = group;
      std::memcpy(pos + 1, digits, 9);
    }
  }
}

vs_id_t vid(uint32_t v) {
  vs_id_t i{};
  put_u32(i.id, 0, v);
  return i;
}

// Writes one key field on every part of the key (by id).
uint32_t key_field(uint32_t taid, uint32_t field, uint8_t value) {
  return kfgr_taste_attr_set_all(DBX__A04101_ID, &taid, field, &value);
}

// Adds a key (by position) to a hunt group as its next member. 0 or 11.
uint32_t join_group(uint32_t sas_id, const uint8_t position[5]) {
  uint8_t sas[DBX__R06001_SAS_GRP_SIZE];
  if (dbv060__04_get_sas_by_id(&sas_id, sas, kfgr::client()) != DBV_OK) return 11;
  std::vector<uint8_t> block(56, 0);
  put_u16(block.data(), 0, 56);
  if (dbv060__05_get_sas_eg_taste_pos(&sas_id, block.data(), kfgr::client()) != DBV_OK) return 11;
  uint32_t members = get_u32(block.data(), 32) + get_u32(block.data(), 36) + get_u32(block.data(), 40) +
                     get_u32(block.data(), 44);
  if (members >= 214) return 14;
  uint8_t member[DBX__R06101_SAS_TLN_SIZE] = {};
  put_u32(member, DBX__A06101_SAS_ID_OFFSET, sas_id);
  member[DBX__A06101_POSITION_OFFSET] = static_cast<uint8_t>(members + 1);
  return dbv060__02_conn_sas_to_taste(member, sas + DBX__A06001_SAS_RNR_OFFSET, position, kfgr::client()) == DBV_OK
             ? 0
             : 11;
}

// Moves the internal key with its numbers, hunt groups, pick-up group and name to another key
// position; the source keeps only its place.
}  // namespace

uint32_t kfgr_vtel_intkey_move(uint32_t source, uint32_t target, const char label[32]) {
  dbv_client_t* c = kfgr::client();
  auto from = kfgr__vs_tainfo2_get(vid(source));
  if (!from.ok) return from.errorinfo.code;
  uint8_t src[DBX__R04101_TASTE_SIZE];
  if (dbv041__01_get_taste_by_id(&source, src, c) != DBV_OK) return 11;
  const uint8_t* src_pos = src + DBX__A04101_RAHMENNR_OFFSET;
  // The target place: an empty key, or a function key that gives way to the key.
  uint8_t dst[DBX__R04101_TASTE_SIZE];
  uint8_t dst_pos[5];
  bool key_there = dbv041__01_get_taste_by_id(&target, dst, c) == DBV_OK;
  if (key_there) {
    std::memcpy(dst_pos, dst + DBX__A04101_RAHMENNR_OFFSET, 5);
  } else {
    uint8_t f[DBX__R04401_F_TASTE_SIZE];
    if (dbv044__02_get_f_taste_by_id(&target, f, c) != DBV_OK) return 11;
    std::memcpy(dst_pos, f + DBX__A04401_RAHMENNR_OFFSET, 5);
    if (!kfgr_ftaste_delete(f)) return 11;
  }
  // The numbers, memberships and pick-up group leave the source.
  std::vector<uint8_t> numbers(112 + 64 * DBX__R09201_RNR_SIZE, 0);
  put_u16(numbers.data(), 0, static_cast<uint16_t>(numbers.size()));
  if (dbv041__01_get_taste_ass_rnr(src_pos, numbers.data(), c) != DBV_OK) return 11;
  std::vector<kfgr::rec::RnrKey> keys;
  for (uint32_t i = 0; i < get_u32(numbers.data(), 104); ++i) {
    const uint8_t* rec = numbers.data() + 112 + i * DBX__R09201_RNR_SIZE;
    keys.emplace_back(rec[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET], reinterpret_cast<const char*>(rec + DBX__A09201_RNR_OFFSET));
    if (dbv092__01_disc_rnr_from_taste(keys.back().bytes, c) != DBV_OK) return 11;
  }
  uint8_t memberships[250 * DBX__R06101_SAS_TLN_SIZE];
  uint32_t count = 0;
  if (!kfgr_taste_sastln_list(src_pos, memberships, &count)) return 11;
  std::vector<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> groups;  // {membership, group number}
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* m = memberships + i * DBX__R06101_SAS_TLN_SIZE;
    uint32_t sas_id = get_u32(m, DBX__A06101_SAS_ID_OFFSET);
    uint8_t sas[DBX__R06001_SAS_GRP_SIZE];
    if (dbv060__04_get_sas_by_id(&sas_id, sas, c) != DBV_OK) return 11;
    std::vector<uint8_t> nr(sas + DBX__A06001_SAS_RNR_OFFSET, sas + DBX__A06001_SAS_RNR_OFFSET + 5);
    if (dbv060__02_disc_sas_from_taste(nr.data(), src_pos, c) != DBV_OK) return 11;
    groups.emplace_back(std::vector<uint8_t>(m, m + DBX__R06101_SAS_TLN_SIZE), nr);
  }
  uint8_t pick[12] = {};
  if (kfgr_taste_pgrp_get(source, pick, c) != DBV_OK) return 11;
  if (get_u32(pick, 0) && kfgr_taste_pgrp_disc(source, c) != DBV_OK) return 11;
  // The key record moves: the target takes the source's attributes under its own id and place.
  uint8_t moved[DBX__R04101_TASTE_SIZE];
  std::memcpy(moved, src, sizeof(moved));
  put_u32(moved, DBX__A04101_ID_OFFSET, target);
  std::memcpy(moved + DBX__A04101_RAHMENNR_OFFSET, dst_pos, 5);
  put_u16(moved, DBX__A04101_RUF_REF_OFFSET, static_cast<uint16_t>(target));
  put_u16(moved, DBX__A04101_BEL_REF_OFFSET, static_cast<uint16_t>(target));
  uint32_t written = key_there ? dbv041__01_set_taste(dst_pos, moved, c) : dbv041__01_crt_taste(moved, c);
  if (written != DBV_OK) return 11;
  uint8_t empty[DBX__R04101_TASTE_SIZE];
  std::memcpy(empty, src, sizeof(empty));
  empty[DBX__A04101_TYP_OFFSET] = 0;
  std::memset(empty + DBX__A04101_TASTEN_RNR_OFFSET, 0, 5);
  std::memset(empty + DBX__A04101_ID_RNR_OFFSET, 0, 5);
  if (dbv041__01_set_taste(src_pos, empty, c) != DBV_OK) return 11;
  for (const auto& k : keys)
    if (dbv092__01_conn_rnr_to_taste(k.bytes, dst_pos, c) != DBV_OK) return 11;
  for (const auto& [m, nr] : groups)
    if (dbv060__02_conn_sas_to_taste(m.data(), nr.data(), dst_pos, c) != DBV_OK) return 11;
  if (get_u32(pick, 0) && kfgr_taste_pgrp_conn(target, get_u32(pick, 4), c) != DBV_OK) return 11;
  // The label goes with the key record write of the key family.
  vs_tainfo2_t info = from.value;
  info.taid = vid(target);
  std::memset(info.talabel.talabel, 0, 32);
  std::memcpy(info.talabel.talabel, label, strnlen(label, 31));
  if (info.gtaattr.vorzug < 1 || info.gtaattr.vorzug > 4) info.gtaattr.vorzug = VS_VORZUG_KOM;
  auto labelled = kfgr__vs_tainfo2_set(info);
  return labelled.ok ? 0 : labelled.errorinfo.code;
}

namespace {

struct Build {
  const vs_vteldatinfo_t* in = nullptr;
  uint8_t tenant = 0;
  uint32_t tenant_id = 0;
  std::string tenant_name;
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE] = {};
  uint32_t egid = 0;
  uint32_t hw = 0;
  bool grouped = true;
  bool was_console = false;
  uint32_t A = 0, B = 0;
  Layout lay;
  std::vector<uint32_t> ids;  // key ids of indexes 0..L
  std::vector<uint32_t> partners;
  std::vector<std::pair<uint32_t, uint8_t>> trunks;  // {id, trunk-group number}
  char belegung[5] = {};
  uint32_t team_id = 0;
  uint32_t sas[3] = {};  // external, recall, internal
  std::vector<uint32_t> made;          // line and DP keys made
  std::vector<uint32_t> fkeys;         // function keys made
  uint32_t counts[3] = {};             // key counts: external, recall, internal
  // With consoles of the tenant already there: their line keys (external, recall, internal, each
  // in member order), of which the new console gets multiple-line copies.
  std::vector<uint32_t> sources[3];
};

uint32_t index_taid(Build& b, uint32_t index) { return index < b.ids.size() ? b.ids[index] : 0; }

uint32_t label_for(const Build& b, size_t text, char out[32]) {
  std::memset(out, 0, 32);
  std::string l = consoles_create_image_text(text) + " " + b.tenant_name;
  std::memcpy(out, l.data(), l.size() < 31 ? l.size() : 31);
  return 0;
}

// The console team of the tenant: found or made (grouped consoles only). 0 or a status.
uint32_t consoles_create_console_team(Build& b) {
  if (b.A > 0) {
    kfgr_status_t st;
    return kfgr_firma_vtel_list_get(st, b.tenant, &b.team_id) ? 0 : 11;
  }
  uint8_t nr = static_cast<uint8_t>(250 + b.tenant);
  uint8_t list[12 + DBX__R05201_TEAM_SIZE] = {};
  put_u16(list, 0, sizeof(list));
  uint8_t before = static_cast<uint8_t>(nr - 1);
  uint32_t res = dbv052__01_dld_team_by_teamnr(&before, list, 1, 1, kfgr::client());
  if (res == DBV_OK && get_u32(list, 4) && list[12 + DBX__A05201_TEAM_NR_OFFSET] == nr) {
    b.team_id = get_u32(list, 12 + DBX__A05201_ID_OFFSET);
    return 0;
  }
  uint32_t id = kfgr_freie_nummer_take(4);
  if (!id) return 14;
  uint8_t team[DBX__R05201_TEAM_SIZE] = {};
  put_u32(team, DBX__A05201_ID_OFFSET, id);
  team[DBX__A05201_TEAM_NR_OFFSET] = nr;
  team[DBX__A05201_TEAM_ART_OFFSET] = static_cast<uint8_t>(4 + b.tenant);
  if (dbv052__01_crt_team(team, kfgr::client()) != DBV_OK) return 11;
  b.team_id = id;
  return 0;
}

// The console hunt groups of the tenant's grouped consoles and their line keys, found through the
// console team's keys (line keys of the tenant of types 2 and 4, which are the groups' members),
// each group's keys in member order. Reads only. 0 or 11.
uint32_t existing_groups(Build& b) {
  kfgr_status_t st;
  if (!kfgr_firma_vtel_list_get(st, b.tenant, &b.team_id)) return 11;
  uint8_t head[16] = {};
  put_u16(head, 0, sizeof(head));
  if (dbv052__06_get_team_ass_tasteid(&b.team_id, head, kfgr::client()) != DBV_OK) return 11;
  const uint32_t total = get_u32(head, 4) + get_u32(head, 8);
  std::vector<uint8_t> members(16 + 4 * size_t(total + 4), 0);
  if (members.size() > 0x7FFF) return 11;
  put_u16(members.data(), 0, static_cast<uint16_t>(members.size()));
  if (dbv052__06_get_team_ass_tasteid(&b.team_id, members.data(), kfgr::client()) != DBV_OK) return 11;
  std::vector<std::pair<uint8_t, uint32_t>> found[3];  // {member position, key id}
  for (uint32_t i = 0; i < get_u32(members.data(), 8) && 16 + 4 * size_t(i) + 4 <= members.size(); ++i) {
    uint32_t taid = get_u32(members.data(), 16 + 4 * i);
    uint8_t t[DBX__R04101_TASTE_SIZE];
    if (dbv041__01_get_taste_by_id(&taid, t, kfgr::client()) != DBV_OK) return 11;
    uint8_t typ = t[DBX__A04101_TYP_OFFSET];
    if (t[DBX__A04101_ART_OFFSET] != b.tenant || (typ != VS_TATYP_IX && typ != VS_TATYP_EX)) continue;
    uint8_t m[250 * DBX__R06101_SAS_TLN_SIZE];
    uint32_t count = 0;
    if (!kfgr_taste_sastln_list(t + DBX__A04101_RAHMENNR_OFFSET, m, &count)) return 11;
    for (uint32_t k = 0; k < count; ++k) {
      const uint8_t* e = m + k * DBX__R06101_SAS_TLN_SIZE;
      uint32_t sas_id = get_u32(e, DBX__A06101_SAS_ID_OFFSET);
      uint8_t sas[DBX__R06001_SAS_GRP_SIZE];
      if (dbv060__04_get_sas_by_id(&sas_id, sas, kfgr::client()) != DBV_OK) return 11;
      const uint8_t sas_type = sas[DBX__A06001_SAS_TYP_OFFSET];
      const int g = sas_type == VS_SASTYP_VTEL_EXTERN ? 0 : sas_type == VS_SASTYP_VTEL_WIEDER ? 1
                    : sas_type == VS_SASTYP_VTEL_INTERN ? 2 : -1;
      if (g < 0) continue;
      b.sas[g] = sas_id;
      found[g].emplace_back(e[DBX__A06101_POSITION_OFFSET], taid);
    }
  }
  for (int g = 0; g < 3; ++g) {
    if (!b.sas[g] || found[g].empty()) return 11;
    std::stable_sort(found[g].begin(), found[g].end());
    for (const auto& [pos, taid] : found[g]) b.sources[g].push_back(taid);
  }
  return 0;
}

// The console hunt groups: those of the tenant's grouped consoles, or three new ones.
uint32_t console_groups(Build& b) {
  const vs_vteldatinfo_t& in = *b.in;
  if (b.grouped && b.A > 0) return 0;  // found before the layout (existing_groups)
  struct Make {
    vs_sastyp_t type;
    vs_sassuchart_t mode;
  } makes[3] = {{VS_SASTYP_VTEL_EXTERN, in.sassuchart_extern},
                {VS_SASTYP_VTEL_WIEDER, in.sassuchart_wied},
                {VS_SASTYP_VTEL_INTERN, in.sassuchart_intern}};
  for (int i = 0; i < 3; ++i) {
    vs_sasinfo2_t s{};
    s.sastyp = makes[i].type;
    s.suchart = makes[i].mode;
    s.sasart = VS_SASART_NORMOWA;
    char number[5];
    if (!fresh_number(number)) return 20;
    std::memcpy(s.sasrnr.tlnrnr, number, 4);
    auto made = kfgr__vs_sas2_create(s);
    if (!made.ok) return made.errorinfo.code;
    b.sas[i] = get_u32(made.value.sasid.id, 0);
  }
  return 0;
}

uint32_t write_key(uint32_t taid, const vs_tainfo2_t& base) {
  vs_tainfo2_t info = base;
  info.taid = vid(taid);
  auto r = kfgr__vs_tainfo2_set(info);
  return r.ok ? 0 : r.errorinfo.code;
}

// The line keys from index S on: external, recall, internal. New groups get new keys and
// members; an existing set of groups gets copies of its keys.
uint32_t line_keys(Build& b) {
  const vs_vteldatinfo_t& in = *b.in;
  char c1[5], c6[5];
  attendant(1, b.tenant, consoles_create_image_text(kAttendant1, 5).c_str(), c1);
  attendant(6, b.tenant, consoles_create_image_text(kAttendant6, 5).c_str(), c6);
  if (!c1[0]) std::memcpy(c1, b.eg + DBX__A04001_ID_RNR_OFFSET, 4);
  if (!c6[0]) std::memcpy(c6, b.eg + DBX__A04001_ID_RNR_OFFSET, 4);
  const bool copies = b.grouped && b.A > 0;
  const uint32_t want[3] = {copies ? static_cast<uint32_t>(b.sources[0].size()) : in.anztasten_extern,
                            copies ? static_cast<uint32_t>(b.sources[1].size()) : in.anztasten_wied,
                            copies ? static_cast<uint32_t>(b.sources[2].size()) : in.anztasten_intern};
  const vs_mehrfach_t modes[3] = {in.mehrfach_extern, in.mehrfach_wied, in.mehrfach_intern};
  const size_t labels[3] = {kLineExtern, kLineRecall, kLineIntern};
  uint32_t index = b.lay.S;
  for (int g = 0; g < 3; ++g) {
    for (uint32_t k = 0; k < want[g]; ++k, ++index) {
      // U 0 means no transfer key: index 0 is a line key's place like any other.
      if ((b.lay.U && index == b.lay.U) || (b.lay.S == 0 && index == b.lay.N + (b.lay.N == b.lay.U ? 1 : 0))) ++index;
      if (index >= 214) continue;
      uint32_t taid = index_taid(b, index);
      if (!taid) return 220;
      if (copies) {
        // A multiple-line copy of the existing console's key: its numbers and label, this
        // console's multiple mode; the copy rings as a new line key does.
        auto source = kfgr__vs_tainfo2_get(vid(b.sources[g][k]));
        if (!source.ok) return 11;
        vs_tainfo2_t info{};
        info.typ = g == 0 ? VS_TATYP_ME : VS_TATYP_MI;
        info.talabel = source.value.talabel;
        info.gtaattr.komrnr = source.value.gtaattr.komrnr;
        info.gtaattr.gehrnr = source.value.gtaattr.gehrnr;
        info.gtaattr.clip = source.value.gtaattr.clip;
        info.gtaattr.vorzug = VS_VORZUG_KOM;
        info.gtaattr.rufameg = static_cast<vs_rufameg_t>(1);
        info.gtaattr.mehrfach = modes[g];
        if (uint32_t code = write_key(taid, info)) return code;
        if (key_field(taid, DBX__A04101_ART, b.tenant) != 0) return 11;
        b.made.push_back(taid);
        ++b.counts[g];
        continue;
      }
      vs_tainfo2_t info{};
      info.typ = g == 0 ? VS_TATYP_EX : VS_TATYP_IX;
      label_for(b, labels[g], info.talabel.talabel);
      char number[5];
      if (!fresh_number(number)) return 20;
      std::memcpy(info.gtaattr.komrnr.tlnrnr, number, 4);
      std::memcpy(info.gtaattr.clip.tlnrnr, g == 0 ? c6 : c1, 4);
      if (g == 0) std::memcpy(info.gtaattr.gehrnr.tlnrnr, b.belegung, 4);
      info.gtaattr.vorzug = VS_VORZUG_KOM;
      info.gtaattr.rufameg = static_cast<vs_rufameg_t>(1);
      info.gtaattr.mehrfach = static_cast<vs_mehrfach_t>(1);
      if (uint32_t code = write_key(taid, info)) return code;
      uint8_t t[DBX__R04101_TASTE_SIZE];
      if (dbv041__01_get_taste_by_id(&taid, t, kfgr::client()) != DBV_OK) return 11;
      if (key_field(taid, DBX__A04101_ART, b.tenant) != 0) return 11;
      if (uint32_t code = join_group(b.sas[g], t + DBX__A04101_RAHMENNR_OFFSET)) return code;
      b.made.push_back(taid);
      ++b.counts[g];
    }
  }
  // Overflow numbers join new groups as last members; shared groups have theirs already.
  if (copies) return 0;
  const vs_tlnrnr_t* overflow[3] = {&in.ueberlaufrnr_extern, &in.ueberlaufrnr_wied, &in.ueberlaufrnr_intern};
  for (int g = 0; g < 3; ++g) {
    if (!overflow[g]->tlnrnr[0]) continue;
    char n[9] = {};
    std::memcpy(n, overflow[g]->tlnrnr, strnlen(overflow[g]->tlnrnr, 4));
    uint8_t owner[12] = {};
    if (dbv092__05_get_rnr_ass_taste(kfgr::rec::RnrKey(1, n).bytes, owner, kfgr::client()) != DBV_OK) return 11;
    if (get_u32(owner, 0))
      if (uint32_t code = join_group(b.sas[g], owner + 4)) return code;
  }
  return 0;
}

// One function key with one feature at an index; a key that cannot be written is left out.
void function_key(Build& b, uint32_t index, vs_talm_t feature, bool with_tenant) {
  uint32_t taid = index_taid(b, index);
  if (!taid) return;
  // A key at the index (a line key made above) stays: writing a function key over it would
  // empty it.
  uint8_t key[DBX__R04101_TASTE_SIZE];
  if (dbv041__01_get_taste_by_id(&taid, key, kfgr::client()) == DBV_OK) return;
  vs_talminfo2_t lm{};
  lm.lm = feature;
  lm.lmvollst = vs_bool_true;
  if (with_tenant) lm.firmanr = b.tenant;
  vs_tainfo2_t info{};
  info.taid = vid(taid);
  info.typ = VS_TATYP_FKT;
  info.ftaattr.infolist.vs_talminfo2list_t_len = 1;
  info.ftaattr.infolist.vs_talminfo2list_t_val = &lm;
  kfgr_transaction one;
  if (!one.active()) return;
  if (kfgr__vs_tainfo2_set(info).ok && one.commit() == 0) b.fkeys.push_back(taid);
}

// The first usable key of a partner console: the first key place with neither a key nor a
// programmed function key. 0 when none.
uint32_t partner_key(uint32_t egid) {
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (dbv040__01_get_endgeraet_by_id(&egid, eg, kfgr::client()) != DBV_OK) return 0;
  const uint8_t* reac = eg + DBX__A04001_RAHMENNR_OFFSET;
  const uint32_t hw = eg[DBX__A04001_HW_EG_TYP_OFFSET];
  for (uint32_t i = 0; i < 58; ++i) {
    uint32_t nr = kfgr_vtel_key_number(hw, i);
    uint8_t at[5] = {reac[0], reac[1], reac[2], reac[3], static_cast<uint8_t>(nr)};
    uint8_t t[DBX__R04101_TASTE_SIZE];
    if (dbv041__01_get_taste(at, t, kfgr::client()) == DBV_OK) continue;
    uint8_t f[DBX__R04401_F_TASTE_SIZE];
    if (dbv044__01_get_f_taste(at, f, kfgr::client()) == DBV_OK && f[DBX__A04401_PROG_LAENGE_OFFSET]) continue;
    vs_taid_get_arg_t arg{};
    arg.egid = vid(egid);
    arg.pos = nr;
    auto id = kfgr__vs_taid_get(arg);
    return id.ok ? get_u32(id.value.id, 0) : 0;
  }
  return 0;
}

// The name a direct-position key shows for a console: its telephone-book name, else its number.
std::string console_label(uint32_t egid) {
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (dbv040__01_get_endgeraet_by_id(&egid, eg, kfgr::client()) != DBV_OK) return {};
  char digits[9] = {};
  std::memcpy(digits, eg + DBX__A04001_RNR_OFFSET, 4);
  uint8_t name[4 + DBX__R09101_TBUCH_SIZE] = {};
  if (dbv091__01_get_name_ass_rnr(kfgr::rec::RnrKey(1, digits).bytes, name, kfgr::client()) == DBV_OK &&
      get_u32(name, 0) && name[4 + DBX__A09101_TB_NAME_OFFSET])
    return std::string(reinterpret_cast<const char*>(name + 4 + DBX__A09101_TB_NAME_OFFSET),
                       strnlen(reinterpret_cast<const char*>(name + 4 + DBX__A09101_TB_NAME_OFFSET), 16));
  return digits;
}

// A pair of direct-position keys between the new console and a partner; a pair that cannot be
// made is left out.
void dp_pair(Build& b, uint32_t index, uint32_t partner) {
  uint32_t own = index_taid(b, index), other = partner_key(partner);
  if (!own || !other) return;
  kfgr_transaction pair;
  if (!pair.active()) return;
  auto write = [&](uint32_t taid, uint32_t towards_egid) {
    vs_tainfo2_t info{};
    info.taid = vid(taid);
    info.typ = VS_TATYP_DP;
    std::string label = consoles_create_image_text(kDpPrefix) + console_label(towards_egid);
    std::memcpy(info.talabel.talabel, label.data(), label.size() < 31 ? label.size() : 31);
    info.gtaattr.vorzug = VS_VORZUG_KOM;
    info.gtaattr.rufameg = static_cast<vs_rufameg_t>(2);
    info.gtaattr.rufbeiproz = static_cast<vs_rufbeiproz_t>(5);
    return kfgr__vs_tainfo2_set(info).ok;
  };
  if (!write(own, partner) || !write(other, b.egid)) return;
  if (kfgr_taste_attr_set_all(DBX__A04101_ID, &own, DBX__A04101_DP_TASTE, &other, 4) != 0 ||
      kfgr_taste_attr_set_all(DBX__A04101_ID, &other, DBX__A04101_DP_TASTE, &own, 4) != 0 ||
      key_field(own, DBX__A04101_ART, b.tenant) != 0 || key_field(other, DBX__A04101_ART, b.tenant) != 0)
    return;
  if (pair.commit() == 0) b.made.push_back(own);
}

uint32_t call_distribution(Build& b) {
  const uint8_t variant = b.grouped ? 1 : 2;
  struct Rec {
    uint8_t trunk;
    uint8_t kind;
    uint32_t target;
  };
  std::vector<Rec> recs;
  for (const auto& t : b.trunks)
    for (uint8_t kind : {1, 2, 3, 4}) recs.push_back({t.second, kind, kind == 3 ? b.sas[1] : b.sas[0]});
  for (uint8_t kind : {1, 2, 3, 5}) recs.push_back({0, kind, kind == 3 ? b.sas[1] : b.sas[2]});
  // Calls are distributed to keys only: a target group with a plain terminal member is refused.
  for (int g = 0; g < 3; ++g) {
    std::vector<uint8_t> block(56, 0);
    put_u16(block.data(), 0, 56);
    if (dbv060__05_get_sas_eg_taste_pos(&b.sas[g], block.data(), kfgr::client()) != DBV_OK ||
        get_u32(block.data(), 40) + get_u32(block.data(), 44) != 0)
      return 11;
  }
  for (const Rec& r : recs) {
    uint8_t vav[DBX__R07601_VTEL_ANRUFVERT_SIZE] = {};
    put_u32(vav, DBX__A07601_FIRMEN_ID_OFFSET, b.tenant_id);
    vav[DBX__A07601_VTEL_ANRUF_VAR_OFFSET] = variant;
    vav[DBX__A07601_BUENDEL_NR_OFFSET] = r.trunk;
    vav[DBX__A07601_ANRUF_ART_OFFSET] = r.kind;
    vav[DBX__A07601_ZIEL_ART_OFFSET] = 2;
    // The record's key puts the trunk-group number before the variant.
    uint8_t key[12] = {};
    std::memcpy(key, vav, 6);
    key[6] = r.trunk;
    key[7] = variant;
    key[8] = r.kind;
    std::vector<uint8_t> existing(1024, 0);
    uint32_t found = dbv076__02_get_vav_ass_div(key, existing.data(), kfgr::client());
    if (found == DBV_OK) continue;  // a distribution record of this kind is there already
    if (found != DBV_NOT_FOUND) return 11;
    if (dbv076__01_crt_vav(vav, kfgr::client()) != DBV_OK ||
        dbv076__05_conn_vav_to_firma(key, &b.tenant_id, kfgr::client()) != DBV_OK ||
        dbv076__03_conn_vav_to_sas(key, &r.target, kfgr::client()) != DBV_OK)
      return 11;
    if (r.trunk) {
      uint32_t trunk_id = 0;
      for (const auto& t : b.trunks)
        if (t.second == r.trunk) trunk_id = t.first;
      if (dbv076__01_conn_vav_to_bndl(key, &trunk_id, kfgr::client()) != DBV_OK) return 11;
    }
  }
  return 0;
}

uint32_t build_console(Build& b) {
  const vs_vteldatinfo_t& in = *b.in;
  if (b.grouped)
    if (uint32_t code = consoles_create_console_team(b)) return code;
  if (uint32_t code = console_groups(b)) return code;
  // The internal key moves behind the console keys when the keys start on the telephone itself.
  if (b.lay.S == 0) {
    uint32_t I = b.lay.N;
    if (I == b.lay.U) ++I;
    auto first = kfgr__vs_tainfo2_get(vid(index_taid(b, 0)));
    if (first.ok && first.value.typ == VS_TATYP_I) {
      std::string label(first.value.talabel.talabel, strnlen(first.value.talabel.talabel, 32));
      if (label.empty() || label == consoles_create_image_text(kStdInternLabel)) label = consoles_create_image_text(kInternLabel);
      char l[32] = {};
      std::memcpy(l, label.data(), label.size() < 31 ? label.size() : 31);
      if (uint32_t code = kfgr_vtel_intkey_move(index_taid(b, 0), index_taid(b, I), l)) return code;
    } else {
      auto target = kfgr__vs_tainfo2_get(vid(index_taid(b, I)));
      if (!target.ok || target.value.typ != VS_TATYP_I) return 362;
    }
  }
  if (uint32_t code = line_keys(b)) return code;
  // Function keys at the next free indexes.
  uint32_t next = b.lay.S + b.lay.N + (b.lay.S == 0 ? 1 : 0);
  auto take_index = [&]() {
    while (b.lay.U && next == b.lay.U) ++next;
    return next++;
  };
  if (in.fkttaste_anrufvariante) function_key(b, take_index(), VS_TALM_ANRVAR_UMST, true);
  if (b.grouped && in.fkttaste_vermzuschaltung) function_key(b, take_index(), VS_TALM_VTEL_ZUSCHALTUNG, true);
  if (in.fkttaste_anruferliste) function_key(b, take_index(), VS_TALM_ANRUFLISTE_ANZ, false);
  if (b.grouped && in.fkttaste_vermtel) function_key(b, take_index(), VS_TALM_VTEL, false);
  if (b.grouped && in.dptaste)
    for (uint32_t partner : b.partners) dp_pair(b, take_index(), partner);
  if (in.fkttaste_uebergabe && b.lay.U) function_key(b, b.lay.U, VS_TALM_UEBERGABE, false);
  // Console mark and authorisations.
  if (!b.was_console)
    if (kfgr_vtel_mark_set(b.eg, 1) != 0) return 11;
  uint8_t mark = b.grouped ? (in.vteltaetigkeit ? 2 : 3) : 4;
  if (kfgr_vtel_kennz_set(b.egid, mark) != 0) return 11;
  // Tenant link; every key made carries the tenant.
  uint8_t link[8] = {};
  put_u32(link, 0, b.egid);
  link[4] = b.tenant;
  if (dbv040__03_conn_vtel_to_firma(link, &b.egid, &b.tenant, kfgr::client()) != DBV_OK) return 11;
  if (b.grouped) {
    uint8_t bits = in.vtelzuschaltung == 2 ? 0x20 : in.vtelzuschaltung == 3 ? 0x40 : 0;
    if (in.vteltaetigkeit) bits |= 0x10;
    for (uint32_t taid : b.made)
      if (key_field(taid, DBX__A04101_ZUSTAND, bits) != 0) return 11;
    if (b.made.size() >= 31) return 14;
    uint8_t membership[DBX__R05101_TEAM_EG_SIZE] = {static_cast<uint8_t>(b.A + 1), 0};
    if (dbv040__01_conn_eg_to_team(membership, b.eg + DBX__A04001_RAHMENNR_OFFSET, &b.team_id, kfgr::client()) != DBV_OK)
      return 11;
    uint8_t team_nr = static_cast<uint8_t>(250 + b.tenant);
    for (uint32_t taid : b.made) {
      uint8_t t[DBX__R04101_TASTE_SIZE];
      if (dbv041__01_get_taste_by_id(&taid, t, kfgr::client()) != DBV_OK ||
          dbv041__03_conn_taste_to_team(t + DBX__A04101_RAHMENNR_OFFSET, &team_nr, kfgr::client()) != DBV_OK)
        return 11;
    }
  }
  // The tenant's own hunt group takes the console's number key.
  uint32_t tenant_group = 0;
  if (!kfgr_firma_rnr_list_get(&tenant_group, b.tenant)) {
    vs_sasinfo2_t s{};
    s.sastyp = VS_SASTYP_TLN;
    s.suchart = static_cast<vs_sassuchart_t>(1);
    s.sasart = VS_SASART_NORMOWA;
    char number[5];
    if (!fresh_number(number)) return 20;
    std::memcpy(s.sasrnr.tlnrnr, number, 4);
    auto made = kfgr__vs_sas2_create(s);
    if (!made.ok) return made.errorinfo.code;
    tenant_group = get_u32(made.value.sasid.id, 0);
    uint8_t rnr[DBX__R09201_RNR_SIZE];
    char digits[9] = {};
    std::memcpy(digits, number, 4);
    if (dbv092__01_get_rnr(kfgr::rec::RnrKey(1, digits).bytes, rnr, kfgr::client()) != DBV_OK) return 11;
    uint32_t rnr_id = get_u32(rnr, DBX__A09201_ID_OFFSET);
    if (dbv092__06_conn_rnr_to_firma(&rnr_id, &b.tenant_id, kfgr::client()) != DBV_OK) return 11;
  }
  if (!(b.A > 0 && (b.hw == 12 || b.hw == 17 || b.hw == 18 || b.hw == 21))) {
    uint8_t position[5];
    if (kfgr_eg_first_rnr_get(b.eg + DBX__A04001_RAHMENNR_OFFSET, position))
      if (uint32_t code = join_group(tenant_group, position)) return code;
  }
  if ((b.grouped && b.A == 0) || (!b.grouped && b.B == 0))
    if (uint32_t code = call_distribution(b)) return code;
  if (!b.was_console || b.lay.S == 0) {
    vs_firmequipinfo_t equip{};
    equip.rnr_id = vid(b.egid);
    equip.firmainfo.faid = vid(b.tenant_id);
    equip.firmainfo.fanr = b.tenant;
    // A move the tenant routine refuses is passed over as before; one whose reads or writes
    // failed fails the console (views 11, links 21, 159, 160).
    const auto moved = kfgr__vs_firmequip_set(equip);
    if (!moved.ok) {
      const uint32_t code = moved.errorinfo.code;
      if (code == 11 || code == 21 || code == 159 || code == 160) return code;
    }
  }
  return 0;
}

}  // namespace

kfgr_status_t& kfgr_status_set_error_text(kfgr_status_t& r, uint32_t code, const char* text) {
  kfgr_status_set_error(r, code);
  g_param = kfgr_msgparam_t{};
  g_param.number = 1;
  g_param.type = 2;
  if (text) std::memcpy(g_param.text, text, strnlen(text, sizeof(g_param.text) - 1));
  r.errorinfo.params.params_len = 1;
  r.errorinfo.params.params_val = &g_param;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_vteldat_create(vs_vteldatinfo_t in) {
  using R = kfgr_result_t<vs_bool_t>;
  R r;
  kfgr::client();
  Build b;
  b.in = &in;
  const uint32_t fanr = in.firmainfo.fanr;
  char buf[32];
  if (fanr < 1 || fanr > 4) {
    std::snprintf(buf, sizeof(buf), "firm %u", fanr);
    return with_text(r, 12, buf);
  }
  if (in.tastenblock < 1 || in.tastenblock > 9) return with_text(r, 12, "keypad");
  if (in.vtelartmask < 1 || in.vtelartmask > 2) return with_text(r, 12, "no vtel");
  if (in.vtelzuschaltung < 1 || in.vtelzuschaltung > 3) return with_text(r, 12, "verm-zusch");
  const struct {
    int64_t v;
    const char* what;
  } modes[] = {{in.sassuchart_extern, "search mode external"},
               {in.sassuchart_intern, "search mode internal"},
               {in.sassuchart_wied, "search mode recall"}};
  for (const auto& m : modes)
    if (m.v < 1 || m.v > 2) return with_text(r, 12, m.what);
  b.grouped = in.vtelartmask == VS_VTELART_GRUPPIERT;
  if (b.grouped) {
    const struct {
      int64_t v;
      const char* what;
    } multi[] = {{in.mehrfach_extern, "multiple external"},
                 {in.mehrfach_intern, "multiple internal"},
                 {in.mehrfach_wied, "multiple recall"}};
    for (const auto& m : multi)
      if (m.v < 0 || m.v > 2) return with_text(r, 12, m.what);
  }
  for (uint32_t n : {in.anztasten_extern, in.anztasten_intern, in.anztasten_wied})
    if (n < 1 || n > 8) return with_text(r, 12, "no. of keys");
  const struct {
    const vs_tlnrnr_t* n;
    const char* what;
  } overflows[] = {{&in.ueberlaufrnr_extern, "overflow external"},
                   {&in.ueberlaufrnr_intern, "overflow internal"},
                   {&in.ueberlaufrnr_wied, "overflow recall"}};
  for (const auto& o : overflows) {
    if (!o.n->tlnrnr[0]) continue;
    char n[9] = {};
    std::memcpy(n, o.n->tlnrnr, strnlen(o.n->tlnrnr, 4));
    if (kfgr_digits_valid(1, n) != 1) return with_text(r, 12, o.what);
    uint8_t rec[DBX__R09201_RNR_SIZE];
    if (dbv092__01_get_rnr(kfgr::rec::RnrKey(1, n).bytes, rec, kfgr::client()) != DBV_OK ||
        (rec[DBX__A09201_RNR_BEW_ERG_OFFSET] != 1 && rec[DBX__A09201_RNR_BEW_ERG_OFFSET] != 2))
      return kfgr_status_set_error(r, 323), r;
  }
  // The terminal behind the number, through its internal key.
  char number[9] = {};
  std::memcpy(number, in.egrnr.tlnrnr, strnlen(in.egrnr.tlnrnr, 4));
  uint8_t owner[12] = {};
  if (dbv092__05_get_rnr_ass_taste(kfgr::rec::RnrKey(1, number).bytes, owner, kfgr::client()) != DBV_OK ||
      !get_u32(owner, 0))
    return with_text(r, 12, "missing terminal");
  uint8_t key[DBX__R04101_TASTE_SIZE];
  if (dbv041__01_get_taste(owner + 4, key, kfgr::client()) == DBV_OK && key[DBX__A04101_TYP_OFFSET] != VS_TATYP_I)
    return with_text(r, 12, "missing I-Key");
  if (dbv040__01_get_endgeraet(owner + 4, b.eg, kfgr::client()) != DBV_OK)
    return with_text(r, 12, "missing terminal-data");
  b.egid = get_u32(b.eg, DBX__A04001_ID_OFFSET);
  b.hw = b.eg[DBX__A04001_HW_EG_TYP_OFFSET];
  if (kfgr_rnr_user_flag_get(number)) return kfgr_status_set_error(r, 359), r;
  b.tenant = static_cast<uint8_t>(fanr);
  uint8_t firma[DBX__R07201_FIRMA_SIZE];
  if (dbv072__01_get_firma(&b.tenant, firma, kfgr::client()) != DBV_OK) return with_text(r, 11, "missing firm");
  b.tenant_id = get_u32(firma, DBX__A07201_ID_OFFSET);
  const char* fname = reinterpret_cast<const char*>(firma + DBX__A07201_NAME_OFFSET);
  b.tenant_name.assign(fname, strnlen(fname, 17));
  auto trunks = kfgr__vs_bndlidlist_get(static_cast<vs_xltgtyp_t>(0));
  if (!trunks.ok || trunks.value.vs_bndlidlist_t_len == 0) return kfgr_status_set_error(r, 116), r;
  for (uint32_t i = 0; i < trunks.value.vs_bndlidlist_t_len && i < 100; ++i) {
    uint32_t id = get_u32(trunks.value.vs_bndlidlist_t_val[i].id, 0);
    uint8_t bndl[DBX__R07001_BUENDEL_SIZE];
    if (dbv070__01_get_buendel_by_id(&id, bndl, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, 116), r;
    b.trunks.emplace_back(id, bndl[DBX__A07001_BUENDEL_NR_OFFSET]);
  }
  if (b.eg[DBX__A04001_PAR_EG_INDEX_OFFSET] != '0') return kfgr_status_set_error(r, 210), r;
  const uint8_t mark = b.eg[DBX__A04001_VTEL_KENNZEICHEN_OFFSET];
  b.was_console = mark >= 2 && mark <= 4;
  const uint8_t* reac = b.eg + DBX__A04001_RAHMENNR_OFFSET;
  if (!b.was_console) {
    uint8_t numbers[40];
    uint32_t count = 0;
    if (!kfgr_eg_taste_pos_list(reac, numbers, &count)) return kfgr_status_set_error(r, 11), r;
    for (uint32_t i = 0; i < count; ++i) {
      if (!numbers[i]) continue;
      uint8_t at[5] = {reac[0], reac[1], reac[2], reac[3], numbers[i]};
      uint8_t m[250 * DBX__R06101_SAS_TLN_SIZE];
      uint32_t memberships = 0;
      if (!kfgr_taste_sastln_list(at, m, &memberships)) return kfgr_status_set_error(r, 11), r;
      if (memberships) return kfgr_status_set_error(r, 218), r;
    }
  }
  if (uint32_t code = kfgr_vtel_count_get(fanr, &b.B, &b.A)) return kfgr_status_set_error(r, code), r;
  if (b.grouped && b.A >= 16) return with_text(r, 14, "vtels");
  if (!b.grouped && b.A == 0) return kfgr_status_set_error(r, 219), r;
  // The grouped consoles a new console gets direct-position keys towards, last listed first.
  if (b.grouped && in.dptaste && b.A > 0) {
    std::vector<uint8_t> list(16 + 20 * 8, 0);
    put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    if (dbv072__03_get_firma_ass_vteleg(&b.tenant, list.data(), kfgr::client()) != DBV_OK)
      return kfgr_status_set_error(r, 11), r;
    uint32_t n = get_u32(list.data(), 8);
    for (uint32_t i = n; i-- > 0 && b.partners.size() < 16;) {
      const uint8_t* e = list.data() + 16 + i * 8;
      if ((e[5] == 2 || e[5] == 3) && get_u32(e, 0) != b.egid) b.partners.push_back(get_u32(e, 0));
    }
  }
  // A further grouped console shares the groups of the first and gets copies of their line keys:
  // as many as they have, whatever the request asks.
  if (b.grouped && b.A > 0)
    if (uint32_t code = existing_groups(b)) return kfgr_status_set_error(r, code), r;
  // Key layout.
  Layout& lay = b.lay;
  // A terminal without hardware type becomes type 25 below: its keys are laid out as on one.
  const uint32_t layout_hw = b.hw == 0 && b.eg[DBX__A04001_TYP_OFFSET] == 1 ? 25 : b.hw;
  lay.S = start_index(layout_hw, in.tastenblock);
  lay.N = b.grouped && b.A > 0
              ? static_cast<uint32_t>(b.sources[0].size() + b.sources[1].size() + b.sources[2].size())
              : in.anztasten_extern + in.anztasten_intern + in.anztasten_wied;
  lay.U = in.fkttaste_uebergabe ? transfer_index(layout_hw, lay.S + lay.N) : 0;
  lay.K = lay.N + (lay.S == 0 ? 1 : 0) + (in.fkttaste_anruferliste ? 1 : 0) + (in.fkttaste_anrufvariante ? 1 : 0);
  if (b.grouped) lay.K += (in.fkttaste_vermtel ? 1 : 0) + (in.fkttaste_vermzuschaltung ? 1 : 0) + (in.dptaste ? b.A : 0);
  if (in.fkttaste_uebergabe) {
    lay.K += 1;
    lay.L = lay.S + lay.K > lay.U ? lay.S + lay.K : lay.U;
  } else {
    lay.L = lay.S + lay.K - 1;
  }
  if (lay.K > ((layout_hw == 25 || layout_hw == 28) ? 58u : 38u)) return kfgr_status_set_error(r, 220), r;

  // From here on the database changes: one transaction for all of it.
  kfgr_transaction tx;
  if (!tx.active()) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  auto failed = [&](uint32_t code, const char* text = nullptr) -> R& {
    tx.abort();
    if (text) return with_text(r, code, text);
    return static_cast<R&>(kfgr_status_set_error(r, code));
  };
  if (kfgr_vtel_console_type(b.hw)) {
    auto info = kfgr__vs_eginfo2_get(vid(b.egid));
    if (!info.ok) return failed(info.errorinfo.code);
    uint32_t adapter = info.value.adapter;
    if ((adapter & 0x2000) && lay.L > 8) return failed(458);
    uint32_t wanted = adapter | addon_bits(b.hw, lay.L);
    if (wanted != adapter) {
      // The key block needs add-on key modules: a terminal that takes none refuses them, and
      // the refusal names the key block.
      info.value.adapter = wanted;
      auto set = kfgr__vs_eginfo2_set(info.value);
      if (!set.ok) return failed(set.errorinfo.code, "keypad");
    }
  } else if (b.hw == 0 && b.eg[DBX__A04001_TYP_OFFSET] == 1) {
    uint8_t bgkey[2] = {reac[0], reac[1]};
    uint8_t bg[DBX__R01201_BAUGRUPPE_SIZE];
    if (dbv012__01_get_baugruppe(bgkey, bg, kfgr::client()) != DBV_OK) return failed(12);
    switch (bg[DBX__A01201_TYP_OFFSET]) {
      case 8: case 10: case 18: case 20: case 26: case 27: break;
      default: return failed(12);
    }
    auto info = kfgr__vs_eginfo2_get(vid(b.egid));
    if (!info.ok) return failed(info.errorinfo.code);
    info.value.adapter = addon_bits(25, lay.L) | 0x1000;
    info.value.egtyphw = static_cast<vs_egtyphw_t>(25);
    auto set = kfgr__vs_eginfo2_set(info.value);
    if (!set.ok) return failed(set.errorinfo.code);
    b.hw = 25;
  } else {
    return failed(221);
  }
  if (dbv040__01_get_endgeraet_by_id(&b.egid, b.eg, kfgr::client()) != DBV_OK) return failed(11);
  // The console's key positions must be free.
  b.ids.assign(lay.L + 1, 0);
  if (uint32_t code = kfgr_eg_taid_list_get(b.egid, b.ids.data(), lay.L + 1)) return failed(code);
  for (uint32_t i = lay.S; i < lay.S + lay.K; ++i) {
    uint32_t nr = kfgr_vtel_key_number(b.hw, i);
    if (nr > 59) return failed(220);
    uint8_t at[5] = {reac[0], reac[1], reac[2], reac[3], static_cast<uint8_t>(nr)};
    uint8_t t[DBX__R04101_TASTE_SIZE];
    std::snprintf(buf, sizeof(buf), "key %u", nr);
    if (dbv041__01_get_taste(at, t, kfgr::client()) == DBV_OK) {
      // An internal key moves away; an emptied key (type 0) is a free place.
      if (t[DBX__A04101_TYP_OFFSET] != VS_TATYP_I && t[DBX__A04101_TYP_OFFSET] != 0) return failed(137, buf);
      uint8_t mfs[4 + 16] = {};
      if (dbv041__02_get_taste_ass_mfs(at, mfs, kfgr::client()) == DBV_OK && get_u32(mfs, 0)) return failed(140, buf);
    } else {
      auto f = kfgr__vs_tainfo2_get(vid(index_taid(b, i)));
      if (f.ok && f.value.typ == VS_TATYP_FKT && f.value.ftaattr.infolist.vs_talminfo2list_t_len) return failed(137, buf);
    }
  }
  if (in.belegung.tlnrnr[0]) {
    std::memcpy(b.belegung, in.belegung.tlnrnr, strnlen(in.belegung.tlnrnr, 4));
  } else {
    auto code = kfgr_bndl_rnr_defaults_get(4);
    if (!code.ok || !code.value.found) return failed(64);
    std::memcpy(b.belegung, code.value.number, strnlen(code.value.number, 4));
  }
  uint32_t code = build_console(b);
  // The terminal's service mark belongs to the creation: set inside its transaction, and only
  // when the console is made.
  if (!code && !kfgr_serv_anfo_set({1, 4, b.egid})) code = 11;
  if (code) {
    failed(code);
  } else if (uint32_t res = tx.commit()) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(res));
  } else {
    // The number tables learn the console only once it is stored.
    char slot[4] = {};
    std::memcpy(slot, b.eg + DBX__A04001_RNR_OFFSET, 4);
    kfgr_rnrtab_add(slot, b.grouped ? 5 : 4);
    r.value = vs_bool_true;
  }
  return r;
}
