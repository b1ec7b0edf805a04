// ACD agents and supervisors: users who are members of ACD groups, reached through the internal
// number of a terminal. An agent's terminal joins the group's hunt group and gets the group key.
#include <algorithm>

#include "acd.h"
#include "apps.h"
#include "kfgr/transaction.h"
#include "records.h"

using namespace kfgr::apps;
using namespace kfgr::acd;

namespace {

// Counts members with the agent bit; a pure supervisor takes up no place. With 20 agents present
// the next one is refused with 363.
constexpr uint32_t kMaxAgents = 20;
constexpr uint32_t kMaxAgentGroups = 5;
// Inclusive: a user with 40 memberships may still get another one, with 41 the answer is 338.
constexpr uint32_t kMaxMemberships = 40;
// Reported as the ordinal where the group has no linear order. It lies one above kMaxAgents,
// outside the proposed ordinals 1 to 20.
constexpr uint32_t kNotLinear = 21;

// Only the two linear search kinds give a member's position a meaning; for the others the ordinal
// is kept out of joins and reported as kNotLinear.
bool linear(const Group& g) {
  uint8_t s = g.acd[DBX__A24601_AGENTEN_SUCHART_OFFSET];
  return s == VS_ACDAGENTSUCHVER_LINEAR || s == VS_ACDAGENTSUCHVER_LINEAR_MW;
}

struct Terminal {
  uint8_t eg[kEg] = {};
  uint8_t owner_kind = 0;  // 1 terminal, 2 key
  // The terminal's 4-byte address, which identifies it in the hunt group calls. It points into eg,
  // so it is valid only as long as this object and only after eg has been filled.
  const uint8_t* reac() const { return eg + DBX__A04001_RAHMENNR_OFFSET; }
};

// The number must lead to a terminal (directly or through a key) that may serve as an agent.
uint32_t terminal_test(const char* number, Terminal& t, bool ring_groups = true) {
  uint8_t rec[kRnr];
  uint32_t v = rnr_get(1, number, rec);
  if (v == DBV_NOT_FOUND) return 335;
  if (v != DBV_OK) return 11;
  t.owner_kind = rec[DBX__A09201_RNR_BEW_ERG_OFFSET];
  // Anything but a terminal or a key behind the number is refused with the same code as an
  // unsuitable terminal type further down.
  if (t.owner_kind != 1 && t.owner_kind != 2) return 336;
  // Fills t.eg, which the callers go on using after a successful test, for instance for the hunt
  // group address.
  if (!number_terminal(number, t.eg)) return 11;
  if (t.owner_kind == 2) {
    // A key of a multiple-line group cannot serve an agent.
    char k[9] = {};
    std::memcpy(k, number, text_len(number, 4));
    uint8_t owner[4 + 5] = {}, mfs[4 + 16] = {};
    // The answer holds a found word followed by the 5-byte key address, and owner + 4 passes just
    // that address to the next call.
    if (dbv092__05_get_rnr_ass_taste(kfgr::rec::RnrKey(1, k).bytes, owner, kfgr::client()) != DBV_OK || !get_u32(owner, 0))
      return 11;
    if (dbv041__02_get_taste_ass_mfs(owner + 4, mfs, kfgr::client()) == DBV_OK && get_u32(mfs, 0)) return 361;
  }
  if (ring_groups) {
    // Room for 250 entries of 12 bytes, each starting with a hunt group id. Being static, the
    // contents are good only until the next call.
    static uint8_t entries[250 * 12];
    uint32_t count = 0;
    if (!kfgr_eg_sastln_list(t.reac(), entries, &count)) return 11;
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t sas[kSas];
      // A nonzero status means that this hunt group could not be read; it is passed over and does
      // not refuse the terminal.
      if (sas_get(get_u32(entries, i * 12), sas)) continue;
      uint8_t type = sas[DBX__A06001_SAS_TYP_OFFSET];
      if (type == VS_SASTYP_MFREI || type == VS_SASTYP_MBESETZT) return 345;
    }
  }
  uint8_t type = t.eg[DBX__A04001_TYP_OFFSET];
  if (type == 10 || type == 11 || type == 12) return 336;
  uint8_t mark = t.eg[DBX__A04001_VTEL_KENNZEICHEN_OFFSET];
  if (mark == 2 || mark == 3 || mark == 4) return 448;
  return 0;
}

// Role 1 is agent, 2 supervisor, 3 both. The first rule broken decides the code: a supervisor with
// acdagst, acdagprot and acdagacsw all 0 gets 339, not 398 or 340. Role 3 is bound by the last
// rule only. The range 1 to 3 is not checked here, that is up to the callers.
uint32_t role_test(const kfgr_acdagentgrp_t& e) {
  if (e.acdagrol == 2 && e.acdagst == 0) return 339;
  if (e.acdagrol == 2 && e.acdagprot == 0) return 398;
  if (e.acdagrol == 1 && e.acdagmon == 1) return 399;
  if (e.acdagrol == 1 && e.acdagtalk == 1) return 402;
  if ((e.acdagrol == 2 || e.acdagrol == 3) && e.acdagacsw == 0) return 340;
  return 0;
}

// The ACD permission of a plain user group allows the role.
uint32_t permission_test(const uint8_t user_group[kUserGroup], uint32_t role) {
  // Value 2 allows the pure agent role only, while 1 and 4 allow every role. A user whose plain
  // group holds 2 can therefore become an agent, but role 2 or 3 gives 342.
  uint8_t p = user_group[DBX__A24001_KONF_ACD_OFFSET];
  bool ok = role == 1 ? (p == 1 || p == 2 || p == 4) : (p == 1 || p == 4);
  return ok ? 0 : 342;
}

// The role number doubles as a bit set: bit 0 is agent, bit 1 supervisor, so role 3 is both. Other
// code tests these bits in the stored memberships.
uint16_t role_bits(uint32_t role) { return static_cast<uint16_t>(role & 3); }

// The user's memberships {ref 16 bytes, user group 44 bytes}.
uint32_t user_groups(uint32_t uid, std::vector<uint8_t>& list, uint32_t* count) {
  // The list has a header of 16 bytes, then 60 bytes per membership. The third entry thus starts
  // at 16 + 2 * 60 = 136, with its user group 16 bytes further on.
  return member_list(dbv241__03_get_benutzer_ass_grp, &uid, 16 + kUserGroup, 64, list, count) == DBV_OK ? 0 : 11;
}

// Recomputes the user's application-role word from its memberships and writes it.
uint32_t role_word_update(uint32_t uid, uint16_t* word) {
  std::vector<uint8_t> refs;
  uint32_t n = 0;
  if (member_list(dbv241__06_get_ben_ass_refrec, &uid, kRef, 64, refs, &n) != DBV_OK) return 11;
  uint16_t w = 0;
  // The word is the union of the role bits of all memberships: bits 1, 0 and 2 give 3. Plain
  // groups add nothing. The membership change must be written before this runs, or the old role
  // stays in the word.
  for (uint32_t i = 0; i < n; ++i) w |= get_u16(refs.data() + 16 + i * kRef, DBX__A24201_ACD_WERT1_OFFSET) & 3;
  *word = w;
  return dbv241__01_set_ben_appl_rolle(&uid, &w, kfgr::client()) == DBV_OK ? 0 : 11;
}

// Returns the raw database status, unlike the neighbouring helpers with their 0 or 11. The callers
// compare with DBV_OK and report 334 for the group itself.
uint32_t connect_membership(uint32_t gid, uint32_t uid, const kfgr_acdagentgrp_t& e) {
  uint8_t ref[kRef] = {};
  put_u32(ref, DBX__A24201_GRUPPEN_ID_OFFSET, gid);
  put_u32(ref, DBX__A24201_BENUTZER_ID_OFFSET, uid);
  put_u16(ref, DBX__A24201_ACD_WERT1_OFFSET, role_bits(e.acdagrol));
  ref[DBX__A24201_BER_MITSPRECHEN_OFFSET] = static_cast<uint8_t>(e.acdagtalk);
  ref[DBX__A24201_BER_ABHOEREN_OFFSET] = static_cast<uint8_t>(e.acdagmon);
  ref[DBX__A24201_ABHOERSCHUTZ_OFFSET] = static_cast<uint8_t>(e.acdagprot);
  return dbv241__01_conn_benutzer_gruppe(ref, kfgr::client());
}

// The stored name may use all 16 characters, so the label has 17 bytes and is zeroed first to stay
// terminated.
void group_label(const Group& g, char label[17]) {
  std::memset(label, 0, 17);
  std::memcpy(label, g.user_group + DBX__A24001_GRUPPEN_NAME_OFFSET, 16);
}

// The agent's terminal joins the group's hunt group and gets the group key.
uint32_t join(const Group& g, const char* number, const Terminal& t, const kfgr_acdagentgrp_t& e, uint32_t count) {
  char label[17];
  group_label(g, label);
  // A key that cannot be placed does not keep the agent out of the group.
  key_place(number, VS_TALM_ACD_HERAUS, g.sas_id, "", label, false);
  uint32_t ordinal = 0;
  // count is the number of members before joining. With 3 members a wish for 2 or 4 is kept, while
  // 0 or 9 becomes 4, the end of the list. This way no gap can arise; a group that is not linear
  // gets 0.
  if (linear(g)) ordinal = e.ordinal != 0 && e.ordinal <= count + 1 ? e.ordinal : count + 1;
  return sas_member_add(g.sas_id, t.reac(), static_cast<uint8_t>(ordinal), static_cast<uint8_t>(e.acdagst),
                        static_cast<uint8_t>(e.acdagacsw), static_cast<uint8_t>(e.acdagpwa));
}

// Working results of the four routines, kept between calls. Each routine resets its own one first,
// since otherwise an earlier error or agent would show through.
kfgr_result_t<kfgr_acdagentinfo2_t> g_create, g_get, g_set, g_default;

// Builds the agent from its user record, its first number, the terminal behind it and its ACD
// memberships. Returns 20 when the user does not exist and 11 when a list cannot be read, so
// callers can tell the two apart. A user without a number still succeeds, just without terminal
// data.
uint32_t agent_read(uint32_t uid, kfgr_acdagentinfo2_t& a) {
  a = {};
  dbv_client_t* c = kfgr::client();
  uint8_t user[kUser];
  if (dbv241__01_get_benutzer(&uid, user, c) != DBV_OK) return 20;
  a.uid = uid;
  std::memcpy(a.name, user + DBX__A24101_BENNAME_OFFSET, 16);
  std::vector<uint8_t> numbers;
  uint32_t n = 0;
  if (member_list(dbv241__04_get_benutzer_ass_rnr, &uid, kRnr, 1, numbers, &n) != DBV_OK) return 11;
  Terminal t;
  bool has_terminal = false;
  if (n) {
    std::memcpy(a.rnr, numbers.data() + 16 + DBX__A09201_RNR_OFFSET, 4);
    Number num(a.rnr, 4);
    char book[17];
    sas_name(num, book);
    // A name found under the number replaces the one from the user record. The field is cleared
    // first so that no rest of a longer name stays behind.
    if (book[0]) std::memset(a.name, 0, sizeof a.name), std::memcpy(a.name, book, 16);
    has_terminal = number_terminal(num.text, t.eg) != 0;
    if (has_terminal && t.eg[DBX__A04001_TYP_OFFSET] != 24) a.egart = t.eg[DBX__A04001_HW_EG_TYP_OFFSET];
  }
  std::vector<uint8_t> groups;
  uint32_t count = 0;
  if (user_groups(uid, groups, &count)) return 11;
  uint32_t k = 0;
  // k moves only for a group that is really entered, so the array fills without gaps even when
  // memberships are skipped, and it never goes beyond its size.
  for (uint32_t i = 0; i < count && k < KFGR_ACDAGENT_GROUPS; ++i) {
    const uint8_t* ref = groups.data() + 16 + i * (16 + kUserGroup);
    const uint8_t* ug = ref + 16;
    // Kind 2 marks an ACD group; the user's plain groups are in the same list and are passed over
    // here.
    if (ug[DBX__A24001_GRP_KENNZ_OFFSET] != 2) continue;
    Group g;
    if (group_read(get_u32(ug, DBX__A24001_ID_OFFSET), g)) continue;
    Number grp_number;
    if (sas_number(g.sas_id, grp_number) || grp_number.empty() || ug[DBX__A24001_GRUPPEN_NAME_OFFSET] == 0) continue;
    kfgr_acdagentgrp_t& e = a.grp[k++];
    e.grpid = g.gid;
    std::memcpy(e.grpname, ug + DBX__A24001_GRUPPEN_NAME_OFFSET, 7);
    std::memcpy(e.grprnr, grp_number.text, 4);
    const uint16_t flags = get_u16(ref, DBX__A24201_ACD_WERT1_OFFSET);
    e.acdagrol = flags & 3;
    e.acdagtalk = ref[DBX__A24201_BER_MITSPRECHEN_OFFSET];
    e.acdagmon = ref[DBX__A24201_BER_ABHOEREN_OFFSET];
    e.acdagprot = ref[DBX__A24201_ABHOERSCHUTZ_OFFSET];
    // Starting values for an entry without hunt group data, such as a pure supervisor. Both ones
    // are needed: role_test refuses role 2 with a 0 in either field, so an entry read here could
    // otherwise not be written back.
    e.acdagst = 1;
    e.acdagacsw = 1;
    e.ordinal = kNotLinear;
    // A pure supervisor is not a member of the hunt group, and without a terminal there is no
    // address to look for.
    if ((flags & 1) && has_terminal) {
      std::vector<SasMember> members;
      if (sas_members(g.sas_id, members)) return 11;
      for (const SasMember& m : members) {
        // Members are matched by terminal address. If none fits, the starting values above stay in
        // place.
        if (std::memcmp(m.reac, t.reac(), 4) != 0) continue;
        e.ordinal = linear(g) ? m.position : kNotLinear;
        e.acdagst = m.switched_out;
        e.acdagacsw = m.may_switch;
        e.acdagpwa = m.signal;
      }
    }
  }
  return 0;
}

}  // namespace

kfgr_result_t<kfgr_acdagentinfo2_t> kfgr__vs_acdagentinfo2_get(uint32_t uid) {
  g_get = {};
  if (uint32_t st = agent_read(uid, g_get.value)) {
    g_get.value = {};
    // The inner code 20 for an unknown user is turned into 11 for the caller.
    kfgr_status_set_error(g_get, st == 20 ? 11 : st);
  }
  return g_get;
}

// Makes the owner of a number an agent or supervisor of one group. All checks on group, terminal
// and role come before the transaction. Then either an existing user gets a further membership or
// a new user is created, and an agent's terminal joins the hunt group. Only the first entry of
// info.grp is used.
kfgr_result_t<kfgr_acdagentinfo2_t> kfgr__vs_acdagent_create2(kfgr_acdagentinfo2_t info, uint32_t grpid) {
  g_create = {};
  // The request is the base of the answer, so that a refused create returns the caller's own data
  // together with the error code.
  g_create.value = info;
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_create, code), g_create; };
  Group g;
  if (group_read(grpid, g)) return fail(16);
  Number number(info.rnr, 4);
  Terminal t;
  if (uint32_t st = terminal_test(number.text, t)) return fail(st);
  g_create.value.egart = t.eg[DBX__A04001_TYP_OFFSET] == 24 ? 0 : t.eg[DBX__A04001_HW_EG_TYP_OFFSET];
  char book[17];
  sas_name(number, book);
  if (book[0]) std::memset(g_create.value.name, 0, 64), std::memcpy(g_create.value.name, book, 16);
  const kfgr_acdagentgrp_t& e = info.grp[0];
  if (e.acdagrol < 1 || e.acdagrol > 3) return fail(12);
  if (uint32_t st = role_test(e)) return fail(st);
  // True for role 3 as well: whoever is both agent and supervisor counts towards the limit and
  // joins the hunt group.
  const bool agent = e.acdagrol != 2;
  uint32_t agents = 0;
  if (agent_count(grpid, &agents)) return fail(11);
  if (agent && agents >= kMaxAgents) return fail(363);

  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  dbv_client_t* c = kfgr::client();
  char k9[9] = {};
  std::memcpy(k9, number.text, 4);
  kfgr::rec::RnrKey key(1, k9);
  uint8_t owner[4 + kUser] = {};
  uint32_t v = dbv092__21_get_rnr_ass_benutzer(key.bytes, owner, c);
  // Not found is a regular answer here: the number has no user yet and the second branch creates
  // one.
  if (v != DBV_OK && v != DBV_NOT_FOUND) return fail(11);
  uint32_t uid = 0;
  if (v == DBV_OK && get_u32(owner, 0)) {
    uid = get_u32(owner, 4 + DBX__A24101_ID_OFFSET);
    std::vector<uint8_t> groups;
    uint32_t n = 0;
    if (user_groups(uid, groups, &n)) return fail(11);
    if (n > kMaxMemberships) return fail(338);
    uint32_t agent_groups = 0;
    const uint8_t* plain = nullptr;
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* ref = groups.data() + 16 + i * (16 + kUserGroup);
      uint16_t flags = get_u16(ref, DBX__A24201_ACD_WERT1_OFFSET);
      if (flags & 1) ++agent_groups;
      // A membership without role bits is the plain user group, whose permission decides on the
      // role. The pointer leads into groups, so that list must not be changed while plain is in
      // use.
      if (flags == 0) plain = ref + 16;
    }
    if (agent && n > 4 && agent_groups >= kMaxAgentGroups) return fail(337);
    if (!plain) return fail(11);
    if (uint32_t st = permission_test(plain, e.acdagrol)) return fail(st);
    if (connect_membership(grpid, uid, e) != DBV_OK) return fail(334);
    // Adding a membership can only add bits, so the old word is extended and not recomputed: a
    // former agent (1) who becomes a supervisor (2) gets 3.
    uint16_t word = static_cast<uint16_t>(get_u16(owner, 4 + DBX__A24101_APPL_ROLLE_OFFSET) | role_bits(e.acdagrol));
    uint8_t rec[kRnr];
    if (rnr_get(1, number.text, rec) != DBV_OK) return fail(11);
    uint32_t rid = get_u32(rec, DBX__A09201_ID_OFFSET);
    if (dbv241__01_set_ben_appl_rolle(&uid, &word, c) != DBV_OK || dbv241__07_set_ben_frnr_id(&uid, &rid, c) != DBV_OK)
      return fail(11);
  } else {
    if (auto_user_create(number.text, role_bits(e.acdagrol), &uid)) return fail(11);
    if (connect_membership(grpid, uid, e) != DBV_OK) return fail(334);
    kfgr_result_t<kfgr_usergrp_ids_t> builtin = kfgr_usergrp_default_ids_get();
    if (!builtin.ok) return fail(11);
    uint8_t ref[kRef] = {};
    // A new user also needs a plain group: a later create or change looks for one to test the
    // permission and fails with 11 without it. The role bits of this reference stay 0, which is
    // how it is recognised as plain.
    put_u32(ref, DBX__A24201_GRUPPEN_ID_OFFSET, e.acdagrol == 1 ? builtin.value.role2 : builtin.value.role1);
    put_u32(ref, DBX__A24201_BENUTZER_ID_OFFSET, uid);
    if (dbv241__01_conn_benutzer_gruppe(ref, c) != DBV_OK) return fail(11);
  }
  // A pure supervisor gets the membership only; neither the hunt group nor the group key is
  // touched.
  if (agent) {
    if (uint32_t st = join(g, number.text, t, e, agents)) return fail(st);
  }
  if (uint32_t cv = tx.commit()) return fail(kfgr_dbv_error_map(cv));
  // Done after the commit only, so that a create that fails leaves the number in the table.
  kfgr_rnrtab_remove(number.text, 15);
  g_create.value.uid = uid;
  return g_create;
}

kfgr_result_t<vs_bool_t> kfgr__vs_acdagent_delete(uint32_t uid, uint32_t grpid) {
  kfgr_result_t<vs_bool_t> r;
  auto fail = [&r](uint32_t code) { return kfgr_status_set_error(r, code), r; };
  dbv_client_t* c = kfgr::client();
  uint8_t user[kUser];
  if (dbv241__01_get_benutzer(&uid, user, c) != DBV_OK) return fail(11);
  Group g;
  if (group_read(grpid, g)) return fail(16);
  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  // The membership has to go first: the role word computed next is the union of those that remain
  // and would otherwise still contain this role.
  if (dbv241__01_disc_benutzer_gruppe(&uid, &grpid, c) != DBV_OK) return fail(11);
  uint16_t word = 0;
  if (role_word_update(uid, &word)) return fail(11);
  std::vector<uint8_t> numbers;
  uint32_t n = 0;
  if (member_list(dbv241__04_get_benutzer_ass_rnr, &uid, kRnr, 1, numbers, &n) != DBV_OK) return fail(11);
  Number number;
  if (n) number = Number(reinterpret_cast<const char*>(numbers.data() + 16 + DBX__A09201_RNR_OFFSET), 4);
  uint8_t eg[kEg];
  // Without a number or a terminal there is no hunt group entry or key that could be looked up,
  // and the delete goes on with the user data alone.
  if (!number.empty() && number_terminal(number.text, eg)) {
    if (sas_member_remove(g.sas_id, eg + DBX__A04001_RAHMENNR_OFFSET)) return fail(11);
    if (uint32_t st = key_remove(number.text, VS_TALM_ACD_HERAUS, g.sas_id)) return fail(st);
  }
  // The user may still be agent or supervisor in other groups. Only when the last role is gone is
  // the number link cleared, and the number put back into the table after the commit, the reverse
  // of create.
  const bool no_role_left = (word & 3) == 0;
  if (no_role_left) {
    uint32_t zero = 0;
    if (dbv241__07_set_ben_frnr_id(&uid, &zero, c) != DBV_OK) return fail(11);
  }
  if (uint32_t cv = tx.commit()) return fail(kfgr_dbv_error_map(cv));
  if (no_role_left && !number.empty()) kfgr_rnrtab_add(number.text, 15);
  r.value = vs_bool_true;
  return r;
}

// Changes an agent in all groups listed in info. The first loop only checks and writes nothing;
// the second, within the transaction, updates each membership and brings the hunt group into line
// with the role. The memberships themselves must already exist, this routine adds none.
kfgr_result_t<kfgr_acdagentinfo2_t> kfgr__vs_acdagentinfo2_set(kfgr_acdagentinfo2_t info) {
  g_set = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_set, code), g_set; };
  dbv_client_t* c = kfgr::client();
  uint8_t user[kUser];
  if (dbv241__01_get_benutzer(&info.uid, user, c) != DBV_OK) return fail(11);
  Number number(info.rnr, 4);
  uint8_t rec[kRnr];
  if (rnr_get(1, number.text, rec) != DBV_OK) return fail(335);
  std::vector<uint8_t> groups;
  uint32_t n = 0;
  if (user_groups(info.uid, groups, &n)) return fail(11);
  const uint8_t* plain = nullptr;
  bool is_agent = false;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* ref = groups.data() + 16 + i * (16 + kUserGroup);
    uint8_t kind = ref[16 + DBX__A24001_GRP_KENNZ_OFFSET];
    // Here the plain group is found by its kind, 1 or 3, and the first one in the list is taken.
    if (!plain && (kind == 1 || kind == 3)) plain = ref + 16;
    if (get_u16(ref, DBX__A24201_ACD_WERT1_OFFSET) & 1) is_agent = true;
  }
  if (!plain) return fail(11);
  if (uint32_t st = permission_test(plain, info.grp[0].acdagrol)) return fail(st);
  Terminal t;
  uint32_t agent_entries = 0;
  for (const kfgr_acdagentgrp_t& e : info.grp) {
    // A group id of 0 marks an unused place in the array, which may lie between used ones.
    if (e.grpid == 0) continue;
    if (e.acdagrol < 1 || e.acdagrol > 3) return fail(12);
    if (e.acdagrol != 2) {
      ++agent_entries;
      if (uint32_t st = terminal_test(number.text, t)) return fail(st == 345 ? 345 : st);
      if (!is_agent) {
        uint32_t agents = 0;
        if (agent_count(e.grpid, &agents)) return fail(11);
        if (agents >= kMaxAgents) return fail(363);
      }
    }
    if (uint32_t st = role_test(e)) return fail(st);
  }
  if (agent_entries > kMaxAgentGroups) return fail(337);
  // Entries with role 2 do not run terminal_test, so t may still be empty. The second loop needs
  // the terminal address for every role, for example to take a former agent out of the hunt group.
  if (!number_terminal(number.text, t.eg)) return fail(335);

  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  for (const kfgr_acdagentgrp_t& e : info.grp) {
    if (e.grpid == 0 || e.grprnr[0] == 0) continue;
    Group g;
    if (group_read(e.grpid, g)) return fail(16);
    // Group id followed by user id, the key of the membership in all dbv242 calls of this loop.
    uint8_t key[8];
    put_u32(key, 0, e.grpid);
    put_u32(key, 4, info.uid);
    uint8_t acd1[3] = {};
    put_u16(acd1, 0, role_bits(e.acdagrol));
    uint8_t talk = static_cast<uint8_t>(e.acdagtalk), mon = static_cast<uint8_t>(e.acdagmon),
            prot = static_cast<uint8_t>(e.acdagprot);
    uint8_t ref[kRef];
    if (dbv242__01_get_ben_grp_ref(key, ref, c) != DBV_OK) return fail(11);
    // The call writes this third byte together with the role. It is carried over from the stored
    // membership, because it would be reset to 0 otherwise.
    acd1[2] = ref[DBX__A24201_ACD_WERT2_OFFSET];
    if (dbv242__01_set_ben_grp_ref_acd1(key, acd1, c) != DBV_OK || dbv242__02_set_ber_mitsprechen(key, &talk, c) != DBV_OK ||
        dbv242__03_set_ber_abhoeren(key, &mon, c) != DBV_OK || dbv242__04_set_abhoerschutz(key, &prot, c) != DBV_OK)
      return fail(11);
    uint8_t position = 0;
    const bool member = sas_member_find(g.sas_id, t.reac(), &position) != 0;
    if (e.acdagrol != 2) {
      // The user becomes an agent here or its terminal is missing from the hunt group. join writes
      // position and switches along with the key, so the updates further down are not needed.
      if (!member) {
        std::vector<SasMember> members;
        if (sas_members(g.sas_id, members)) return fail(11);
        if (uint32_t st = join(g, number.text, t, e, static_cast<uint32_t>(members.size()))) return fail(st);
        continue;
      }
      // A member is moved by removing it and adding it again at the wanted place. The position is
      // then read back, since the key built below must name the place the member really has.
      if (linear(g) && e.ordinal != position) {
        if (sas_member_remove(g.sas_id, t.reac())) return fail(11);
        if (sas_member_add(g.sas_id, t.reac(), static_cast<uint8_t>(e.ordinal), static_cast<uint8_t>(e.acdagst),
                           static_cast<uint8_t>(e.acdagacsw), static_cast<uint8_t>(e.acdagpwa)))
          return fail(11);
        sas_member_find(g.sas_id, t.reac(), &position);
      }
      // Hunt group id, then the member's position; the remaining bytes stay 0. A position that is
      // out of date would address another member.
      uint8_t mkey[8] = {};
      put_u32(mkey, 0, g.sas_id);
      mkey[4] = position;
      uint8_t pwa = static_cast<uint8_t>(e.acdagpwa), st = static_cast<uint8_t>(e.acdagst),
              acsw = static_cast<uint8_t>(e.acdagacsw);
      if (dbv061__04_set_draengeln_akustik(mkey, &pwa, c) != DBV_OK || dbv061__01_set_herausgeschaltet(mkey, &st, c) != DBV_OK ||
          !kfgr_eg_sastln_count({g.sas_id, position, st}) || dbv061__03_set_ber_heraussch(mkey, &acsw, c) != DBV_OK)
        return fail(11);
    } else if (member) {
      if (sas_member_remove(g.sas_id, t.reac())) return fail(11);
      if (uint32_t st = key_remove(number.text, VS_TALM_ACD_HERAUS, g.sas_id)) return fail(st);
    }
  }
  uint16_t word = 0;
  // Runs after the loop because it derives the word from the memberships just written.
  if (role_word_update(info.uid, &word)) return fail(11);
  uint32_t rid = get_u32(rec, DBX__A09201_ID_OFFSET);
  if (dbv241__07_set_ben_frnr_id(&info.uid, &rid, c) != DBV_OK) return fail(11);
  if (uint32_t cv = tx.commit()) return fail(kfgr_dbv_error_map(cv));
  // The answer is the request itself and is not read back from the database.
  g_set.value = info;
  return g_set;
}

// Proposes an entry for a new agent of the group and stores nothing. The codes tell the reasons
// apart: 16 for a group that cannot be read, 19 for one that is no ACD group, 21 for a hunt group
// without a number.
kfgr_result_t<kfgr_acdagentinfo2_t> kfgr__vs_acdagentinfo2_default(uint32_t grpid) {
  g_default = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_default, code), g_default; };
  uint8_t ug[kUserGroup];
  if (dbv240__01_get_benutzer_gruppe(&grpid, ug, kfgr::client()) != DBV_OK) return fail(16);
  if (ug[DBX__A24001_GRP_KENNZ_OFFSET] != 2) return fail(19);
  Group g;
  if (group_read(grpid, g)) return fail(16);
  Number number;
  if (sas_number(g.sas_id, number) || number.empty()) return fail(21);
  kfgr_acdagentgrp_t& e = g_default.value.grp[0];
  e.grpid = grpid;
  std::memcpy(e.grpname, ug + DBX__A24001_GRUPPEN_NAME_OFFSET, 7);
  std::memcpy(e.grprnr, number.text, 4);
  e.acdagst = 0;
  e.acdagacsw = 1;
  e.acdagrol = 1;
  e.acdagprot = 1;
  std::vector<SasMember> members;
  if (sas_members(g.sas_id, members)) return fail(11);
  // The next free place at the end, held to the maximum: 3 members give 4, while 20 members give
  // 20 and not 21, which would read as kNotLinear.
  e.ordinal = linear(g) ? std::min<uint32_t>(static_cast<uint32_t>(members.size()) + 1, kMaxAgents) : kNotLinear;
  g_default.value.nextordinal = e.ordinal;
  return g_default;
}

// ---- search --------------------------------------------------------------------------------

namespace {
// The search state travels in the cookie and not in a table. The begin cookie is {1, kind, group
// id}; the one from next is {0, kind, group id, last user id, kind, entries done}. Both point to
// static storage, which the next call of the same routine overwrites.
uint8_t g_begin_cookie[12];
uint8_t g_next_cookie[24];
kfgr_acdagentinfo2_t g_found[10];
kfgr_result_t<kfgr_acdagentsearch_result_t> g_next;

// The users of a group in search order: supervisors in list order, then agents by ordinal.
uint32_t group_users(uint32_t gid, std::vector<uint32_t>& out) {
  out.clear();
  Group g;
  if (group_read(gid, g)) return 12;
  std::vector<uint8_t> refs;
  uint32_t n = 0;
  if (member_refs(gid, refs, &n)) return 11;
  std::vector<std::pair<uint32_t, uint32_t>> agents;
  std::vector<SasMember> members;
  if (sas_members(g.sas_id, members)) return 11;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* ref = refs.data() + 16 + i * kRef;
    uint32_t uid = get_u32(ref, DBX__A24201_BENUTZER_ID_OFFSET);
    uint16_t flags = get_u16(ref, DBX__A24201_ACD_WERT1_OFFSET);
    // Exactly role 2 goes straight to the front part. Role 3 has the agent bit and is sorted in
    // among the agents.
    if ((flags & 3) == 2) {
      out.push_back(uid);
    } else if (flags & 1) {
      // Stays when the agent cannot be read or does not list this group, and puts such a user
      // behind every real ordinal.
      uint32_t order = 255;
      kfgr_acdagentinfo2_t a;
      if (agent_read(uid, a) == 0)
        for (const kfgr_acdagentgrp_t& e : a.grp)
          if (e.grpid == gid) order = e.ordinal;
      agents.push_back({order, uid});
    }
  }
  // The stable sort matters for groups that are not linear: there all agents carry the same
  // ordinal, 21, and keep the order of the membership list.
  std::stable_sort(agents.begin(), agents.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& a : agents) out.push_back(a.second);
  return 0;
}
}  // namespace

kfgr_result_t<vs_cookie_t> kfgr__vs_acdagentsearch_begin(uint32_t kind, uint32_t grpid) {
  kfgr_result_t<vs_cookie_t> r;
  Group g;
  // Kind 0 searches all users and ignores the group id; kind 1 searches one group, which must
  // exist.
  if (kind > 1 || (kind == 1 && group_read(grpid, g))) return kfgr_status_set_error(r, 12), r;
  put_u32(g_begin_cookie, 0, 1);
  put_u32(g_begin_cookie, 4, kind);
  put_u32(g_begin_cookie, 8, grpid);
  r.value.cookie.cookie_len = sizeof g_begin_cookie;
  r.value.cookie.cookie_val = reinterpret_cast<char*>(g_begin_cookie);
  return r;
}

kfgr_result_t<kfgr_acdagentsearch_result_t> kfgr__vs_acdagentsearch_next2(vs_cookie_t cookie, uint32_t n) {
  g_next = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_next, code), g_next; };
  uint8_t state[24] = {};
  if (!cookie.cookie.cookie_val || cookie.cookie.cookie_len < 12 || cookie.cookie.cookie_len > 24) return fail(12);
  // Copied before anything is written, as the caller's cookie may point to g_next_cookie, which is
  // refilled below. The zeroed rest makes the shorter begin cookie readable like a full one.
  std::memcpy(state, cookie.cookie.cookie_val, cookie.cookie.cookie_len);
  const bool first = get_u32(state, 0) == 1;
  const uint32_t kind = get_u32(state, 4), gid = get_u32(state, 8);
  uint32_t last_uid = first ? 0 : get_u32(state, 12);
  uint32_t done = first ? 0 : get_u32(state, 20);  // kind 1: entries of the group's order returned
  if (kind > 1) return fail(12);
  // g_found has 10 places and the download list is sized for 10 users, so this limit has to change
  // together with both.
  n = std::min<uint32_t>(n, 10);
  uint32_t taken = 0;
  if (kind == 0) {
    static uint8_t list[12 + 10 * kUser];
    std::memset(list, 0, 12);
    put_u16(list, 0, sizeof list);
    // The first call starts at the beginning without a key; later calls continue after the last
    // user id looked at.
    uint32_t v = dbv241__01_dld_benutzer(first ? nullptr : &last_uid, list, 10, first ? 0 : 1, kfgr::client());
    if (v != DBV_OK && v != DBV_NOT_FOUND) return fail(11);
    const uint32_t got = v == DBV_OK ? get_u32(list, 4) : 0;
    for (uint32_t i = 0; i < got && taken < n; ++i) {
      const uint8_t* u = list + 12 + i * kUser;
      // Advances for skipped users as well, so the next call does not meet them again. Users
      // behind a full page are not looked at and do come again.
      last_uid = get_u32(u, DBX__A24101_ID_OFFSET);
      if (!(get_u16(u, DBX__A24101_APPL_ROLLE_OFFSET) & 3)) continue;
      // The place is used up only by a successful read; after a failure the next user overwrites
      // it.
      if (agent_read(last_uid, g_found[taken]) == 0) ++taken;
    }
  } else {
    std::vector<uint32_t> users;
    if (uint32_t st = group_users(gid, users)) return fail(st);
    // done counts entries passed, readable or not, as an index into the group's order. With 12
    // readable users and n = 10 the first call ends at 10 and the second returns the last 2.
    while (done < users.size() && taken < n) {
      last_uid = users[done++];
      if (agent_read(last_uid, g_found[taken]) == 0) ++taken;
    }
  }
  put_u32(g_next_cookie, 0, 0);
  put_u32(g_next_cookie, 4, kind);
  put_u32(g_next_cookie, 8, gid);
  put_u32(g_next_cookie, 12, last_uid);
  put_u32(g_next_cookie, 16, kind);
  put_u32(g_next_cookie, 20, done);
  g_next.value.cookie.cookie.cookie_len = sizeof g_next_cookie;
  g_next.value.cookie.cookie.cookie_val = reinterpret_cast<char*>(g_next_cookie);
  g_next.value.count = taken;
  // Points to the static page, whose entries are replaced by the next call.
  g_next.value.agents = g_found;
  return g_next;
}

// All state is in the caller's cookie, so there is nothing to release and the cookie is not looked
// at.
kfgr_result_t<vs_bool_t> kfgr__vs_acdagentsearch_end(vs_cookie_t) {
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  return r;
}
