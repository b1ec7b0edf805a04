// Terminal deletion: the terminal with its multiple-line groups, console data, team places,
// keys, function keys, messages, call variants, numbers, name, list entries, add-on units, MAC
// table entry, counters and, for a two-part DECT device, its other part. One deletion is one
// transaction: a refusal or failure part-way leaves everything as it was.
#include <algorithm>
#include <vector>

#include "eg_internal.h"

namespace {

using platform::get_u16;
using platform::get_u32;
using namespace kfgr::eg;

bool terminals_delete_in(uint32_t v, std::initializer_list<uint32_t> s) { return std::find(s.begin(), s.end(), v) != s.end(); }

void terminals_delete_give_back(uint32_t id) { kfgr_freie_nummer_put(id < 0x10000 ? KFGR_IDKIND_SHORT : KFGR_IDKIND_LONG, id); }

// Deletes the numbers {group 1, 6, 7} of a number text where they exist, with the name of the
// number. 0, or a status code.
uint32_t numbers_delete(const char number[5]) {
  if (!number[0]) return 0;
  if (!kfgr_tbe_rnr_update(number, "")) return 11;
  for (uint8_t group : {1, 6, 7}) {
    uint32_t r = kfgr_rnr_delete(group, number);
    if (r != 0 && r != DBV_NOT_FOUND) return 11;
  }
  return 0;
}

// The keys of a terminal: {id, type} of each key, and the ids of its function keys.
struct KeyList {
  std::vector<std::pair<uint32_t, uint8_t>> keys;
  std::vector<uint32_t> fkeys;
};
uint32_t key_list(const uint8_t key[4], KeyList& out) {
  std::vector<uint8_t> block(28 + 256 * 8 + 256 * 4, 0);
  platform::put_u16(block.data(), 0, static_cast<uint16_t>(std::min<size_t>(block.size(), 0x7FFF)));
  uint32_t r = dbv040__07_get_endg_ass_taste_div(key, block.data(), kfgr::client());
  if (r == DBV_NOT_FOUND) return 0;
  if (r != DBV_OK) return 11;
  uint32_t nk = get_u32(block.data(), 8), ok_at = get_u32(block.data(), 12);
  uint32_t nf = get_u32(block.data(), 20), of_at = get_u32(block.data(), 24);
  for (uint32_t i = 0; i < nk && ok_at + 8 * (i + 1) <= block.size(); ++i)
    out.keys.emplace_back(get_u32(block.data(), ok_at + 8 * i), block[ok_at + 8 * i + 4]);
  for (uint32_t i = 0; i < nf && of_at + 4 * (i + 1) <= block.size(); ++i)
    out.fkeys.push_back(get_u32(block.data(), of_at + 4 * i));
  return 0;
}

// Takes the terminal or key (membership view and its key) out of every hunt group it belongs
// to, through the hunt-group routine, so the members behind it move up. 0, or a status code.
uint32_t hunt_groups_leave(uint32_t (*view)(const void*, void*, dbv_client_t*), const uint8_t* key) {
  constexpr size_t kEntry = DBX__R06101_SAS_TLN_SIZE;
  std::vector<uint8_t> list(16 + 64 * kEntry, 0);
  platform::put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
  uint32_t r = view(key, list.data(), kfgr::client());
  if (r == DBV_NOT_FOUND) return 0;
  if (r != DBV_OK) return 11;
  const uint32_t n = std::min<uint32_t>(get_u32(list.data(), 8), 64);
  // Positions change as members leave: take them from the end so the earlier ones stay valid.
  for (uint32_t i = n; i-- > 0;) {
    const uint8_t* e = list.data() + 16 + kEntry * i;
    const uint8_t pos = e[DBX__A06101_POSITION_OFFSET];
    if (pos == 0) continue;
    auto left = kfgr_sas_tln_pos_update(kfgr_sas_member_t{}, get_u32(e, DBX__A06101_SAS_ID_OFFSET), pos, 0);
    if (!left.ok) return left.errorinfo.code ? left.errorinfo.code : 11;
  }
  return 0;
}

}  // namespace

namespace kfgr::eg {

uint32_t keys_hand_over(const uint8_t* leaving, const uint8_t* to, const char* only_number) {
  dbv_client_t* c = kfgr::client();
  KeyList keys;
  if (uint32_t st = key_list(leaving + kKeyAt, keys)) return st;
  for (auto [key_id, key_type] : keys.keys) {
    if (!terminals_delete_in(key_type, {1, 2, 4, 10})) continue;
    uint8_t t[DBX__R04101_TASTE_SIZE];
    if (dbv000__02_gen_get_one_rec(DBX__A04101_ID, &key_id, 4, t, sizeof(t), c) != DBV_OK) return 11;
    if (only_number && strncmp(reinterpret_cast<const char*>(t + DBX__A04101_TASTEN_RNR_OFFSET), only_number, 4) != 0)
      continue;
    uint8_t from[5], pos[5];
    std::memcpy(from, t + DBX__A04101_RAHMENNR_OFFSET, 4);
    from[4] = t[DBX__A04101_TASTEN_NR_OFFSET];
    std::memcpy(pos, to + kKeyAt, 4);
    pos[4] = from[4];
    uint8_t other[DBX__R04101_TASTE_SIZE];
    if (dbv041__01_get_taste(pos, other, c) == DBV_OK) continue;
    char k9[9] = {};
    std::memcpy(k9, t + DBX__A04101_TASTEN_RNR_OFFSET, 5);
    std::vector<uint8_t> linked;
    for (uint8_t group : {1, 6, 7}) {
      const kfgr::rec::RnrKey rk(group, k9);
      uint8_t owner[12] = {};
      if (dbv092__05_get_rnr_ass_taste(rk.bytes, owner, c) != DBV_OK || !get_u32(owner, 0) ||
          std::memcmp(owner + 4, from, 5) != 0)
        continue;
      if (dbv092__01_disc_rnr_from_taste(rk.bytes, c) != DBV_OK) return 11;
      linked.push_back(group);
    }
    uint8_t labels[16 + DBX__R04201_BESCHRIFTUNG_SIZE] = {};
    platform::put_u16(labels, 0, sizeof(labels));
    bool has_label = dbv042__01_get_beschriftung(from, labels, c) == DBV_OK && get_u32(labels, 8) > 0;
    if (has_label && dbv042__01_del_beschriftung(from, c) != DBV_OK) return 11;
    if (dbv041__01_del_taste(from, c) != DBV_OK) return 11;
    std::memcpy(t + DBX__A04101_RAHMENNR_OFFSET, pos, 4);
    t[DBX__A04101_PAR_EG_INDEX_OFFSET] = to[DBX__A04001_PAR_EG_INDEX_OFFSET];
    if (dbv041__01_crt_taste(t, c) != DBV_OK) return 11;
    for (uint8_t group : linked)
      if (dbv092__01_conn_rnr_to_taste(kfgr::rec::RnrKey(group, k9).bytes, pos, c) != DBV_OK) return 11;
    if (has_label) {
      uint8_t* label = labels + 16;
      std::memcpy(label + 33, pos, 4);
      label[37] = pos[4];
      if (dbv042__01_crt_beschriftung(label, pos, c) != DBV_OK) return 11;
    }
  }
  return 0;
}

}  // namespace kfgr::eg

namespace {

using kfgr::eg::keys_hand_over;

// The teams the terminal belongs to: {team id, team type} of each, read until no new team
// turns up. 0, or a status code.
uint32_t team_relations(const uint8_t key[4], std::vector<std::pair<uint32_t, uint8_t>>& out) {
  constexpr size_t kHead = 16, kEntry = 8, kMax = 20;
  std::vector<uint8_t> list(kHead + kMax * kEntry, 0);
  platform::put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
  uint32_t r = dbv040__10_get_eg_ass_team_div1(key, list.data(), kfgr::client());
  if (r == DBV_NOT_FOUND) return 0;
  if (r != DBV_OK) return 11;
  const uint32_t first = get_u32(list.data(), 4), n = get_u32(list.data(), 8);
  for (uint32_t i = 0; i < n && first + kEntry * (i + 1) <= list.size(); ++i)
    out.emplace_back(get_u32(list.data(), first + kEntry * i), list[first + kEntry * i + 4]);
  return 0;
}

// Takes the terminal out of its teams before its keys go (leaving a team rebuilds the member's
// key records): its number leaves the teams with numbers, and its membership goes where the
// team lists this terminal. 0, or a status code.
uint32_t teams_leave(const uint8_t key[4], uint32_t id, const char number[5]) {
  std::vector<std::pair<uint32_t, uint8_t>> teams;
  if (uint32_t st = team_relations(key, teams)) return st;
  for (auto [team_id, team_type] : teams) {
    if (team_type < 1 || team_type > 8) continue;
    vs_id_t team{};
    platform::put_u32(team.id, 0, team_id);
    if ((team_type == 2 || team_type == 4) && number[0]) {
      vs_teamrnrinfo_arg_t arg{};
      arg.teamrnrinfo.teamid = team;
      std::memcpy(arg.teamrnrinfo.teamrnr.tlnrnr, number, std::min<size_t>(4, sizeof(arg.teamrnrinfo.teamrnr.tlnrnr)));
      arg.gap = vs_bool_true;
      auto gone = kfgr__vs_teamrnrinfo_unset(arg);
      if (!gone.ok) return gone.errorinfo.code ? gone.errorinfo.code : 11;
    }
    vs_teamtlninfo2_get_arg_t arg{};
    platform::put_u32(arg.egid.id, 0, id);
    arg.teamid = team;
    auto member = kfgr__vs_teamtlninfo2_get(arg);
    if (!member.ok) return member.errorinfo.code ? member.errorinfo.code : 11;
    if (get_u32(member.value.eginfo2.egid.id, 0) != id || member.value.pos[0] == 0) continue;
    auto gone = kfgr__vs_teamtlninfo2_unset({member.value, vs_bool_false});
    if (!gone.ok) return gone.errorinfo.code ? gone.errorinfo.code : 11;
  }
  return 0;
}

// Whatever team relation is left after the terminal's keys are gone is only unlinked: leaving
// through the team routines would give the terminal its keys again. 0, or a status code.
uint32_t teams_unlink(const uint8_t key[4]) {
  std::vector<std::pair<uint32_t, uint8_t>> teams;
  if (uint32_t st = team_relations(key, teams)) return st;
  for (auto [team_id, team_type] : teams) {
    (void)team_type;
    uint32_t r = dbv040__01_disc_eg_from_team(key, &team_id, kfgr::client());
    if (r != DBV_OK && r != DBV_NOT_FOUND) return 11;
  }
  return 0;
}

// A console's data goes through the console routine, once per tenant of its line keys (the
// tenants of its multiple-line keys first). 0, or a status code.
uint32_t console_erase(const uint8_t* eg, uint32_t id) {
  const uint8_t mark = eg[DBX__A04001_VTEL_KENNZEICHEN_OFFSET];
  if (mark == 0 || mark == 1) return 0;
  uint8_t lines[40 * 104];
  uint32_t count = 0;
  if (!kfgr_eg_line_keys_get(eg + kKeyAt, lines, &count)) return 11;
  std::vector<uint8_t> tenants;
  for (bool multiple_only : {true, false})
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* t = lines + 104 * i + 8;
      if (multiple_only && t[DBX__A04101_TYP_OFFSET] != 5) continue;
      const uint8_t owner = t[DBX__A04101_ART_OFFSET];
      const uint8_t tenant = owner >= 2 && owner <= 4 ? owner : 1;
      if (std::find(tenants.begin(), tenants.end(), tenant) == tenants.end()) tenants.push_back(tenant);
    }
  for (uint8_t tenant : tenants) {
    vs_vteldatinfo_t in{};
    in.firmainfo.fanr = tenant;
    platform::put_u32(in.egid.id, 0, id);
    in.vtelartmask = static_cast<vs_vtelart_t>(mark == 2 ? 1 : 2);
    std::memcpy(in.egrnr.tlnrnr, eg + DBX__A04001_RNR_OFFSET, std::min<size_t>(4, sizeof(in.egrnr.tlnrnr)));
    auto erased = kfgr__vs_vteldat_erase(in);
    if (!erased.ok) return erased.errorinfo.code ? erased.errorinfo.code : 11;
  }
  return 0;
}

// The multiple-line groups of the terminal's line keys: a group whose only key is this one goes
// with it (its id back to the pool); the master key of a group that other keys still share
// refuses the deletion with 12, checked for every key before anything is removed. 0, or a
// status code.
uint32_t multiple_line_leave(const uint8_t key[4]) {
  dbv_client_t* c = kfgr::client();
  KeyList keys;
  if (uint32_t st = key_list(key, keys)) return st;
  struct Lone {
    uint8_t pos[5];
    uint8_t mfs[DBX__R06401_MEHRFACH_SCHALTG_SIZE];
  };
  std::vector<Lone> lone;
  for (auto [key_id, key_type] : keys.keys) {
    if (!terminals_delete_in(key_type, {1, 2, 4})) continue;
    uint8_t t[DBX__R04101_TASTE_SIZE];
    if (dbv000__02_gen_get_one_rec(DBX__A04101_ID, &key_id, 4, t, sizeof(t), c) != DBV_OK) return 11;
    const uint8_t* pos = t + DBX__A04101_RAHMENNR_OFFSET;
    uint8_t owner[4 + DBX__R06401_MEHRFACH_SCHALTG_SIZE + 12] = {};
    uint32_t r = dbv041__02_get_taste_ass_mfs(pos, owner, c);
    if (r == DBV_NOT_FOUND || (r == DBV_OK && !get_u32(owner, 0))) continue;
    if (r != DBV_OK) return 11;
    uint8_t head[16] = {};
    platform::put_u16(head, 0, sizeof(head));
    r = dbv064__03_get_taste_div1(owner + 4 + DBX__A06401_MFS_RNR_OFFSET, head, c);
    if (r != DBV_OK && r != DBV_NOT_FOUND) return 11;
    // The head counts every key of the group, delivered or not.
    const uint32_t total = r == DBV_OK ? get_u32(head, 4) + get_u32(head, 8) : 0;
    if (total <= 1) {
      Lone l;
      std::memcpy(l.pos, pos, 5);
      std::memcpy(l.mfs, owner + 4, sizeof(l.mfs));
      lone.push_back(l);
      continue;
    }
    const uint32_t master = get_u32(t, DBX__A04101_SW_PAR_TASTE_OFFSET);
    if (master == 0 || master == key_id) return 12;
  }
  for (const Lone& l : lone) {
    if (dbv041__01_disc_taste_from_mfs(l.pos, c) != DBV_OK) return 11;
    if (dbv064__01_del_mfs(l.mfs + DBX__A06401_MFS_RNR_OFFSET, c) != DBV_OK) return 11;
    terminals_delete_give_back(get_u32(l.mfs, DBX__A06401_ID_OFFSET));
  }
  return 0;
}

// Deletes every record a terminal's member list names. The list delivers as many as fit; the
// next read starts again with what is left, until nothing is. 0, or 11.
template <typename Delete>
uint32_t members_delete(uint32_t (*view)(const void*, void*, dbv_client_t*), const void* key, size_t elem,
                        size_t fit, Delete del) {
  std::vector<uint8_t> list(16 + fit * elem);
  for (;;) {
    std::fill(list.begin(), list.end(), 0);
    platform::put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    uint32_t r = view(key, list.data(), kfgr::client());
    if (r == DBV_NOT_FOUND) return 0;
    if (r != DBV_OK) return 11;
    const uint32_t n = std::min<uint32_t>(get_u32(list.data(), 8), static_cast<uint32_t>(fit));
    if (n == 0) return 0;
    for (uint32_t i = 0; i < n; ++i)
      if (del(list.data() + 16 + elem * i) != DBV_OK) return 11;
  }
}

// The terminal's messages and the call variants that name it.
uint32_t messages_delete(const uint8_t key[4]) {
  return members_delete(dbv040__11_get_eg_ass_msg, key, DBX__R05501_MESSAGE_SIZE, 4, [](const uint8_t* m) {
    return dbv055__01_del_message(m + DBX__A05501_RAHMENNR_OFFSET, kfgr::client());
  });
}
uint32_t call_variants_delete(uint32_t id) {
  return members_delete(dbv040__08_get_eg_ass_tvc, &id, DBX__R08001_TLN_VERB_CFG_SIZE, 20, [](const uint8_t* v) {
    // The key: source id, connection kind and call-back variant.
    uint8_t key[DBX__C08001_TLN_VERB_CFG_LENGTH] = {};
    std::memcpy(key, v, DBX__A08001_RUECKRUF_VARIANTE_OFFSET + 1);
    return dbv080__01_del_tvc(key, kfgr::client());
  });
}

}  // namespace

namespace kfgr::eg {

uint32_t dependants_remove(const uint8_t key[4], uint32_t id, uint8_t type, uint32_t keep_hardware) {
  dbv_client_t* c = kfgr::client();
  uint8_t eg[kEg];
  if (read_by_id(id, eg) != DBV_OK) return 11;
  char number[5] = {};
  std::memcpy(number, eg + DBX__A04001_RNR_OFFSET, 4);
  // A member of a parallel connection shares the connection's number: the number stays.
  const bool shared_number = get_u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET) != 0;
  if (uint32_t st = multiple_line_leave(key)) return st;
  if (uint32_t st = console_erase(eg, id)) return st;
  const uint32_t zero = 0;
  if (dbv040__01_gen_set_eg_attr(DBX__C04001_REAC, key, DBX__A04001_PARALLEL_EG_ID, &zero, c) != DBV_OK) return 11;
  if (uint32_t st = teams_leave(key, id, number)) return st;

  // Keys: their numbers go with them (the numbers of a terminal's keys are its own numbers).
  KeyList keys;
  if (uint32_t st = key_list(key, keys)) return st;
  for (auto [key_id, key_type] : keys.keys) {
    uint8_t t[DBX__R04101_TASTE_SIZE];
    if (dbv000__02_gen_get_one_rec(DBX__A04101_ID, &key_id, 4, t, sizeof(t), c) != DBV_OK) return 11;
    uint8_t pos[5];
    std::memcpy(pos, t + DBX__A04101_RAHMENNR_OFFSET, 4);
    pos[4] = t[DBX__A04101_TASTEN_NR_OFFSET];
    if (terminals_delete_in(key_type, {1, 2, 4, 10}))
      if (uint32_t st = hunt_groups_leave(dbv041__09_get_taste_ass_sastln, pos)) return st;
    if (pos[4] != 0 && !shared_number && terminals_delete_in(key_type, {1, 2, 4, 10})) {
      char key_number[5] = {};
      std::memcpy(key_number, t + DBX__A04101_TASTEN_RNR_OFFSET, 4);
      if (uint32_t st = numbers_delete(key_number)) return st;
    }
    if (uint32_t r = dbv042__01_del_beschriftung(pos, c); r != DBV_OK && r != DBV_NOT_FOUND) return 11;
    uint32_t r = dbv041__01_del_taste(pos, c);
    if (r == 5) return 105;
    if (r != DBV_OK) return 11;
    terminals_delete_give_back(key_id);
  }
  // Function keys without a key: read by id, deleted by their position.
  for (uint32_t fkey : keys.fkeys) {
    uint8_t f[DBX__R04401_F_TASTE_SIZE];
    uint32_t r = dbv044__02_get_f_taste_by_id(&fkey, f, c);
    if (r == DBV_NOT_FOUND) continue;
    if (r != DBV_OK) return 11;
    r = dbv044__02_del_f_taste_forced(f + DBX__A04401_RAHMENNR_OFFSET, c);
    if (r == 5) return 105;
    if (r != DBV_OK && r != DBV_NOT_FOUND) return 11;
    if (r == DBV_OK) terminals_delete_give_back(fkey);
  }
  if (uint32_t st = messages_delete(key)) return st;
  if (uint32_t r = dbv056__01_del_notiz(key, c); r != DBV_OK && r != DBV_NOT_FOUND) return 11;
  if (uint32_t st = call_variants_delete(id)) return st;
  if (uint32_t st = teams_unlink(key)) return st;

  // Numbers linked to the terminal itself (MSN terminals).
  if (!shared_number && (type == 2 || keys.keys.empty())) {
    if (uint32_t st = numbers_delete(number)) return st;
  }
  if (uint32_t st = hunt_groups_leave(dbv040__09_get_eg_ass_sastln, key)) return st;
  if (uint32_t r = dbv040__03_del_eg_eintr_listen(&id, c); r != DBV_OK && r != DBV_NOT_FOUND) return 11;
  // Attendant call-distribution entries that lead to the terminal, per call kind.
  for (uint8_t kind = 1; kind <= 7; ++kind) {
    std::vector<uint8_t> list(16 + 131 * 12, 0);
    platform::put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    uint32_t r = dbv040__01_fget_eg_ass_vav(&id, &kind, list.data(), c);
    if (r == DBV_NOT_FOUND) continue;
    if (r != DBV_OK) return 11;
    uint32_t n = std::min<uint32_t>(get_u32(list.data(), 8), 131);
    for (uint32_t i = 0; i < n; ++i)
      if (dbv076__01_del_vav(list.data() + 16 + 12 * i, c) != DBV_OK) return 11;
  }

  // Port, subrack class, and the IP part's MAC address before the record goes.
  uint8_t port_key[3] = {key[0], key[1], key[2]};
  uint8_t port[DBX__R01301_ANSCHLUSS_SIZE];
  if (dbv013__01_get_anschluss(port_key, port, c) != DBV_OK) return 11;
  uint8_t entries[60][5];
  int32_t on_port = port_terminals(port_key, entries, 60);
  if (on_port < 0) return 11;
  bool have_mac = false;
  vs_macaddr_t mac_text{};
  if (type == 20) {
    uint8_t sub[kEg + 4 + 90] = {};
    if (dbv040__01_get_endg_untertyp(key, sub, c) == DBV_OK && get_u32(sub, kEg)) {
      kfgr_convert_status_t st{1, 0};
      have_mac = kfgr_macaddr_convert(st, mac_text, sub + kEg + 4) != 0;
    }
  }
  uint32_t r = dbv040__01_del_endgeraet(key, c);
  if (r == 5) return 110;
  if (r != DBV_OK) return 11;
  terminals_delete_give_back(id);
  if ((type == 1 || type == 20) && !keep_hardware) {
    // The attached equipment goes with the terminal; a terminal without any is fine.
    const uint32_t gone = dbv046__01_del_beistellung(key, c);
    if (gone != DBV_OK && gone != DBV_NOT_FOUND) return 11;
  }

  if (on_port <= 1) {
    uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
    if (dbv012__01_get_baugruppe(key, module, c) != DBV_OK) return 11;
    uint8_t mt = module[DBX__A01201_TYP_OFFSET];
    if (mt == 31 || mt == 36) {
      if (!kfgr_anschluss_serv_anfo_set(port_key)) return 11;
      if (dbv013__01_get_anschluss(port_key, port, c) != DBV_OK) return 11;
      port[kPortKind] = 0;
      if (dbv013__01_set_anschluss(port_key, port, c) != DBV_OK) return 11;
    }
  }

  // Counters.
  const uint8_t kind = port[kPortKind];
  const uint8_t frame = key[0], slot = key[1];
  if (type == 1 || type == 20 || is_dect(type)) {
    kfgr_eg_port_count_adjust(frame, slot, 0);
    kfgr_eg_count_adjust(frame, slot, 0);
  } else if (terminals_delete_in(type, {6, 23, 28, 29})) {
    kfgr_eg_count_adjust(frame, slot, 0);
  } else if (terminals_delete_in(type, {13, 15, 16, 17, 40, 41})) {
    kfgr_eg_count_adjust(frame, slot, 0);
    if (kind != 5) kfgr_eg_port_count_adjust(frame, slot, 0);
  } else if (type == 2 && kind != 5) {
    kfgr_eg_port_count_adjust(frame, slot, 0);
  }
  if (is_dect(type)) {
    if (!kfgr_stab_item_count_dec(frame, slot, 1)) return 11;
  } else if (type == 22) {
    kfgr_eg_total_adjust(0);
  } else if (!terminals_delete_in(type, {6, 18, 23, 24, 28, 29}) && !(is_analog(type) && kind == 5) && type != 2) {
    uint32_t counted = 0;
    for (int32_t i = 0; i < on_port; ++i)
      if (kind != 5 || entries[i][4] == 1) ++counted;
    if (counted <= 2 && (kind != 5 || type == 1) && !kfgr_stab_port_count_dec(frame, slot, 2)) return 11;
  } else if (type == 2 && kind != 5) {
    uint32_t counted = static_cast<uint32_t>(on_port);
    if (counted <= 2 && !kfgr_stab_port_count_dec(frame, slot, 2)) return 11;
  }
  if (type == 20 && !keep_hardware && have_mac) {
    kfgr_status_t st;
    if (!kfgr_mactt_delete(st, mac_text, true) && st.errorinfo.code != 66) return 11;
  }
  return 0;
}

}  // namespace kfgr::eg

namespace kfgr::eg {

uint32_t ring_dissolve(uint32_t member_id) {
  dbv_client_t* c = kfgr::client();
  uint8_t member[kEg], main[kEg];
  if (read_by_id(member_id, member) != DBV_OK) return 11;
  if (member[DBX__A04001_TYP_OFFSET] == 24) {
    member_id = get_u32(member, DBX__A04001_PARALLEL_EG_ID_OFFSET);
    if (member_id == 0 || read_by_id(member_id, member) != DBV_OK) return 11;
  }
  const uint32_t main_id = get_u32(member, DBX__A04001_PARALLEL_EG_ID_OFFSET);
  if (main_id == 0 || main_id == member_id) return 0;
  if (read_by_id(main_id, main) != DBV_OK) return 11;
  // Only a main record whose ring holds just this member goes.
  if (main[DBX__A04001_TYP_OFFSET] != 24 || get_u32(main, DBX__A04001_PARALLEL_EG_ID_OFFSET) != member_id) return 0;
  uint8_t main_key[4];
  std::memcpy(main_key, main + kKeyAt, 4);
  if (uint32_t st = kfgr::eg::dependants_remove(main_key, main_id, 24, 1)) return st;
  uint8_t port_key[3] = {main_key[0], main_key[1], main_key[2]};
  uint8_t entries[1][5];
  const int32_t left = port_terminals(port_key, entries, 1);
  if (left < 0) return 11;
  if (left == 0 && main_key[2] >= 148 && main_key[2] <= 165 && dbv013__01_del_anschluss(port_key, c) != DBV_OK)
    return 11;
  if (read_by_id(member_id, member) != DBV_OK) return 11;
  platform::put_u32(member, DBX__A04001_PARALLEL_EG_ID_OFFSET, 0);
  member[DBX__A04001_PAR_EG_INDEX_OFFSET] = '0';
  return dbv040__01_set_endgeraet(member + kKeyAt, member, c) == DBV_OK ? 0 : 11;
}

}  // namespace kfgr::eg

namespace {

using kfgr::eg::ring_dissolve;

// Removes one terminal (not a music source): checks, dependants, number tables, port variant.
uint32_t remove_terminal(uint32_t id, uint8_t* eg, bool* two_part, uint8_t ipei_key[15]) {
  dbv_client_t* c = kfgr::client();
  const uint8_t* key = eg + kKeyAt;
  const uint8_t type = eg[DBX__A04001_TYP_OFFSET];
  const bool in_ring = get_u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET) != 0;
  char number[5] = {};
  std::memcpy(number, eg + DBX__A04001_RNR_OFFSET, 4);
  char k9[9];
  number9(k9, number, 4);
  const kfgr::rec::RnrKey rkey(1, k9);

  // A user of the number in a call-distribution group keeps the terminal. A number record that
  // is gone has no user: such a stale terminal can still be removed.
  uint8_t user[4 + 72] = {};
  uint32_t r = dbv092__21_get_rnr_ass_benutzer(rkey.bytes, user, c);
  if (r != DBV_OK && r != DBV_NOT_FOUND) return 11;
  if (r == DBV_OK && get_u32(user, 0) && get_u16(user, 4 + 8) != 0) return 356;
  if (!in_ring) {
    uint8_t box[4 + 116] = {};
    r = dbv092__20_get_rnr_ass_ivmbox(rkey.bytes, box, c);
    if (r != DBV_OK && r != DBV_NOT_FOUND) return 11;
    if (r == DBV_OK && get_u32(box, 0)) {
      uint8_t rnr[DBX__R09201_RNR_SIZE];
      if (dbv092__01_get_rnr(rkey.bytes, rnr, c) != DBV_OK) return 11;
      if (get_u32(box, 4 + 12) == get_u32(rnr, DBX__A09201_ID_OFFSET)) return 355;
    }
  }
  *two_part = false;
  uint32_t dect_kind = kfgr_anlage_dect_kind_get();
  if ((dect_kind == 0 || dect_kind == 2) && terminals_delete_in(type, {10, 11, 25, 26, 27, 30, 31, 32, 33, 39})) {
    uint8_t sub[kEg + 4 + 90] = {};
    if (dbv040__01_get_endg_untertyp(key, sub, c) != DBV_OK) return 11;
    const uint8_t* d = sub + kEg + 4;
    if (get_u32(sub, kEg) && d[DBX__A04902_PORT_ANZAHL_OFFSET] == 2) {
      *two_part = true;
      std::memcpy(ipei_key, d + DBX__A04902_IPEI_OFFSET, 14);
      ipei_key[14] = d[DBX__A04902_PORT_NR_OFFSET] ? 0 : 1;  // the other part
    }
  }
  uint32_t survivor = 0;  // the member before this one, which may be left alone
  if (in_ring) {
    // Members leave a ring through the ring's own removal; the ring is closed around them.
    uint32_t next = get_u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET);
    uint32_t prev = next;
    for (int i = 0; i < 6; ++i) {
      uint8_t m[kEg];
      if (read_by_id(prev, m) != DBV_OK) return 11;
      uint32_t after = get_u32(m, DBX__A04001_PARALLEL_EG_ID_OFFSET);
      if (after == id) break;
      prev = after;
    }
    uint8_t p[kEg];
    if (read_by_id(prev, p) != DBV_OK) return 11;
    // The keys carrying the connection's number go to the next member that is a terminal.
    for (uint32_t heir = next, i = 0; heir != id && i < 6; ++i) {
      uint8_t h[kEg];
      if (read_by_id(heir, h) != DBV_OK) return 11;
      if (h[DBX__A04001_TYP_OFFSET] != 24) {
        if (uint32_t st = keys_hand_over(eg, h)) return st;
        break;
      }
      heir = get_u32(h, DBX__A04001_PARALLEL_EG_ID_OFFSET);
    }
    uint32_t link = next == prev ? 0 : next;
    survivor = prev;
    if (dbv040__01_gen_set_eg_attr(DBX__C04001_REAC, p + kKeyAt, DBX__A04001_PARALLEL_EG_ID, &link, c) != DBV_OK)
      return 11;
  }
  uint8_t k[4];
  std::memcpy(k, key, 4);
  if (uint32_t st = kfgr::eg::dependants_remove(k, id, type, 0)) return st;
  if (!in_ring) kfgr::eg::rnrtab_forget(number);
  if (survivor)
    if (uint32_t st = ring_dissolve(survivor)) return st;

  uint8_t port[DBX__R01301_ANSCHLUSS_SIZE];
  if (dbv013__01_get_anschluss(k, port, c) != DBV_OK) return 11;
  port[DBX__A01301_DIP_SWITCH_OFFSET] = 0;
  if (dbv013__01_set_anschluss(k, port, c) != DBV_OK) return 11;
  return 0;
}

uint32_t delete_terminal(uint32_t id) {
  dbv_client_t* c = kfgr::client();
  uint8_t eg[kEg];
  uint32_t r = read_by_id(id, eg);
  if (r == DBV_NOT_FOUND) return 0;
  if (r != DBV_OK) return 11;
  uint8_t key[4];
  std::memcpy(key, eg + kKeyAt, 4);
  uint8_t port[DBX__R01301_ANSCHLUSS_SIZE];
  if (dbv013__01_get_anschluss(key, port, c) != DBV_OK) return 11;
  if (eg[DBX__A04001_TYP_OFFSET] == 18) {
    port[kPortKind] = 1;
    if (dbv013__01_set_anschluss(key, port, c) != DBV_OK) return 11;
    if (dbv040__01_del_endgeraet(key, c) != DBV_OK) return 11;
    terminals_delete_give_back(id);
    // A tenant whose music on hold came from this port falls back to the internal source.
    for (uint32_t tenant = 1; tenant <= 4; ++tenant) {
      auto moh = kfgr__vs_musiconhold2_get(tenant);
      if (!moh.ok || moh.value.select != VS_MOH_EXTERN || moh.value.rea.r != key[0] || moh.value.rea.e != key[1] ||
          moh.value.rea.a != key[2])
        continue;
      moh.value.select = VS_MOH_INTERN;
      moh.value.rea = {0, 0, 0};
      kfgr__vs_musiconhold2_set(moh.value);
    }
    return 0;
  }
  bool two_part = false;
  uint8_t ipei_key[15] = {};
  if (uint32_t st = remove_terminal(id, eg, &two_part, ipei_key)) return st;
  if (!two_part) return 0;
  uint8_t owner[8] = {};
  r = dbv049__07_get_eg_id_by_ipei(ipei_key, owner, c);
  if (r == DBV_NOT_FOUND) return 0;
  if (r != DBV_OK) return 11;
  if (get_u32(owner, 0) != 1) return r == DBV_OK && get_u32(owner, 0) == 0 ? 0 : 21;
  uint32_t other = get_u32(owner, 4);
  r = read_by_id(other, eg);
  if (r == DBV_NOT_FOUND) return 0;
  if (r != DBV_OK) return 11;
  bool again = false;
  return remove_terminal(other, eg, &again, ipei_key);
}

}  // namespace

kfgr_result_t<vs_bool_t> kfgr__vs_eg_delete(vs_id_t egid) {
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  uint32_t st = delete_terminal(id_of(egid));
  if (st == 0 && tx.commit() != DBV_OK) st = 11;
  if (st) {
    tx.abort();
    kfgr_eg_counters_forget();
    r.value = vs_bool_false;
    return kfgr_status_set_error(r, st), r;
  }
  return r;
}
