// Keys of SIP telephones and the terminal services of the key pages, against a real database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dbv/recaccess.h"
#include "kfgr/applications.h"
#include "kfgr/web_keys.h"
#include "terminals_fixture.h"

namespace {

// The tests build on three helpers: phone makes a telephone and gives its plain id, key fills a
// record without storing it, and key_ids lists what is stored. The helpers that call the service
// check with EXPECT, because ASSERT can stand only in functions that return void; after a failure
// they still return a value.
class WebKeys : public TerminalsDatabase {
 protected:
  // An IP device on the seeded server: the telephone the keys belong to.
  uint32_t phone(const char* mac_no, const char* address) {
    // The proposal supplies the fields that are not overwritten here. Exactly eight characters are
    // copied from mac_no, so a caller must pass at least that many, as in "00-00-01".
    auto d = kfgr__vs_iphwinfo3_default(VS_IPHWTYP_EXTERN);
    EXPECT_EQ(d.ok, 1u) << d.errorinfo.code;
    vs_iphwinfo3_t in = d.value;
    std::strcpy(in.name.iphwname, "Desk");
    std::memcpy(in.voipinfo.mac.oui, "0A-0B-0C", 8);
    std::memcpy(in.voipinfo.mac.no, mac_no, 8);
    std::strcpy(in.ipaddr.ipaddr, address);
    in.voipinfo.ncid = id(server_id_);
    auto r = kfgr__vs_iphw_create3(in);
    EXPECT_EQ(r.ok, 1u) << r.errorinfo.code;
    return id_of(r.value.iphwid);
  }
  static vs_sipphonekeyinfo_t key(uint32_t phone, uint32_t position, uint32_t kind, const char* label,
                                  const char* value) {
    // The record starts zeroed, so taid is 0 and the service decides by the position whether the
    // key is new. A caller that means one particular key has to set taid itself.
    vs_sipphonekeyinfo_t k{};
    k.sipphid = phone;
    k.position = position;
    k.kind = kind;
    // Copies at most the size of the field: a shorter text is followed by zeros, while one that
    // fills the field has no terminator.
    std::memcpy(k.label, label, std::min(std::strlen(label), sizeof k.label));
    std::memcpy(k.value, value, std::min(std::strlen(value), sizeof k.value));
    return k;
  }
  std::vector<uint32_t> key_ids(uint32_t phone) {
    auto l = kfgr__vs_taidlist_get(id(phone));
    EXPECT_EQ(l.ok, 1u) << l.errorinfo.code;
    std::vector<uint32_t> ids;
    // Keeps the order of the service's list, since the tests compare it as a sequence.
    for (uint32_t i = 0; i < l.value.vs_taidlist_t_len; ++i) ids.push_back(id_of(l.value.vs_taidlist_t_val[i]));
    return ids;
  }
};

TEST_F(WebKeys, SipKeysRoundTripListInPositionOrderAndStayOnTheirTelephone) {
  uint32_t desk = phone("00-00-01", "10.0.0.1"), other = phone("00-00-02", "10.0.0.2");
  ASSERT_NE(desk, 0u);
  ASSERT_NE(other, 0u);
  EXPECT_TRUE(key_ids(desk).empty());

  // A full-width value and label come back whole.
  std::string url = "http:///c3xi.xml/?what=" + std::string(1000, 'x');
  // The key at position 20 is stored before the one at position 10, so the list expected below
  // differs from the order of creation. The label has 24 characters; the value has 23 characters
  // before the 1000 x, 1023 together.
  auto xml = kfgr__vs_sipphonekeyinfo_set(key(desk, 20, 10, "123456789012345678901234", url.c_str()));
  ASSERT_EQ(xml.ok, 1u) << xml.errorinfo.code;
  auto speed = kfgr__vs_sipphonekeyinfo_set(key(desk, 10, 3, "Bea", "201"));
  ASSERT_EQ(speed.ok, 1u) << speed.errorinfo.code;
  ASSERT_NE(speed.value.taid, xml.value.taid);
  auto got = kfgr__vs_sipphonekeyinfo_get(id(xml.value.taid));
  ASSERT_EQ(got.ok, 1u);
  // The label fills its 24 characters, so the length is bounded with strnlen instead of relying on
  // a terminator.
  EXPECT_EQ(std::string(got.value.label, strnlen(got.value.label, 24)), "123456789012345678901234");
  EXPECT_EQ(std::string(got.value.value, strnlen(got.value.value, 1024)), url.substr(0, 1024));
  EXPECT_EQ(got.value.position, 20u);
  EXPECT_EQ(key_ids(desk), (std::vector<uint32_t>{speed.value.taid, xml.value.taid}));

  // A new key at an occupied position takes the place of the key there.
  auto again = kfgr__vs_sipphonekeyinfo_set(key(desk, 10, 4, "DND", ""));
  ASSERT_EQ(again.ok, 1u);
  // The record sent had taid 0, yet the id of the key already at position 10 comes back. Its kind
  // goes from 3 to 4 and the telephone still has two keys.
  EXPECT_EQ(again.value.taid, speed.value.taid);
  EXPECT_EQ(kfgr__vs_sipphonekeyinfo_get(id(speed.value.taid)).value.kind, 4u);
  EXPECT_EQ(key_ids(desk).size(), 2u);

  // A key id moves to no other telephone and to no occupied position.
  vs_sipphonekeyinfo_t moved = got.value;
  // This copy carries the id of the key at position 20, so the set means that key and not a new
  // one. Starting again from got.value below leaves the position, 10, as the one difference in the
  // second attempt.
  moved.sipphid = other;
  EXPECT_EQ(kfgr__vs_sipphonekeyinfo_set(moved).errorinfo.code, 12u);
  moved = got.value;
  moved.position = 10;
  EXPECT_EQ(kfgr__vs_sipphonekeyinfo_set(moved).errorinfo.code, 12u);
  EXPECT_TRUE(key_ids(other).empty());
  EXPECT_EQ(kfgr__vs_sipphonekeyinfo_get(id(xml.value.taid)).value.position, 20u);

  // Takes the plain id and returns a status, where 0 is success; there is no ok field to test.
  EXPECT_EQ(kfgr_sipphonekeys_delete(desk), 0u);
  EXPECT_TRUE(key_ids(desk).empty());
  EXPECT_EQ(kfgr__vs_sipphonekeyinfo_get(id(xml.value.taid)).errorinfo.code, 12u);
}

// Removing an IP telephone removes its keys with it; another telephone's keys stay.
TEST_F(WebKeys, DeletedTelephoneTakesItsKeys) {
  uint32_t desk = phone("00-00-01", "10.0.0.1"), other = phone("00-00-02", "10.0.0.2");
  auto a = kfgr__vs_sipphonekeyinfo_set(key(desk, 10, 4, "DND", ""));
  auto b = kfgr__vs_sipphonekeyinfo_set(key(desk, 20, 3, "Bea", "201"));
  // The same position as the first key of desk, but on the other telephone, so it is a key of its
  // own.
  auto c = kfgr__vs_sipphonekeyinfo_set(key(other, 10, 4, "DND", ""));
  // The bitwise and of the three flags is 1 only if all three sets succeeded.
  ASSERT_EQ(a.ok & b.ok & c.ok, 1u);
  auto gone = kfgr__vs_iphw_delete(id(desk));
  ASSERT_EQ(gone.ok, 1u) << gone.errorinfo.code;
  EXPECT_FALSE(kfgr__vs_iphwinfo3_get(id(desk)).ok);
  for (uint32_t taid : {a.value.taid, b.value.taid})
    EXPECT_EQ(kfgr__vs_sipphonekeyinfo_get(id(taid)).errorinfo.code, 12u) << taid;
  EXPECT_EQ(key_ids(other), std::vector<uint32_t>{c.value.taid});
}

TEST_F(WebKeys, RefusedSipKeysWriteNothing) {
  uint32_t desk = phone("00-00-01", "10.0.0.1");
  // Each record has one thing wrong. A bad telephone, position or kind gives 12, while a value
  // that does not suit its kind has codes of its own: 380 for an empty number with kind 3, 381 for
  // "20a" with kind 5.
  struct Case {
    const char* what;
    vs_sipphonekeyinfo_t in;
    uint32_t code;
  } cases[] = {
      {"unknown telephone", key(desk + 999, 10, 3, "", "201"), 12},
      {"position 0", key(desk, 0, 3, "", "201"), 12},
      {"position above the layouts", key(desk, 252, 3, "", "201"), 12},
      {"kind 22", key(desk, 10, 22, "", ""), 12},
      {"speed dial without number", key(desk, 10, 3, "", ""), 380},
      {"busy lamp with letters", key(desk, 10, 5, "", "20a"), 381},
  };
  for (const Case& c : cases) {
    auto r = kfgr__vs_sipphonekeyinfo_set(c.in);
    EXPECT_EQ(r.ok, 0u) << c.what;
    EXPECT_EQ(r.errorinfo.code, c.code) << c.what;
  }
  vs_sipphonekeyinfo_t unknown = key(desk, 10, 3, "", "201");
  // Everything else in this record would be accepted, so the refusal comes from the id: a taid
  // that names no key is not taken as a request for a new one.
  unknown.taid = 0x7fff0000;
  EXPECT_EQ(kfgr__vs_sipphonekeyinfo_set(unknown).errorinfo.code, 12u);
  EXPECT_TRUE(key_ids(desk).empty());
  // A telephone that does not exist is an error here, unlike desk, which exists and has an empty
  // list.
  EXPECT_EQ(kfgr__vs_taidlist_get(id(desk + 999)).errorinfo.code, 11u);
}

TEST_F(WebKeys, TerminalServicesListAcdGroupsAndKeepTheFeatureRecord) {
  ASSERT_EQ(kfgr__vs_eg_create2(info(digital_id_, 1, 1, "201", 6)).ok, 1u);
  ASSERT_EQ(kfgr__vs_eg_create2(info(digital_id_, 2, 1, "202", 6)).ok, 1u);
  kfgr_ts_address_t agent{}, other{};
  uint32_t found = 0;
  // The call's success and the found flag are separate answers, and the address is of use only
  // when both are set.
  ASSERT_TRUE(kfgr_rnr_owner_get(1, "201", agent.bytes, &found) && found);
  ASSERT_TRUE(kfgr_rnr_owner_get(1, "202", other.bytes, &found) && found);

  vs_acdgrpinfo2_t g = kfgr__vs_acdgrpinfo2_default().value;
  std::memcpy(g.name.acdgrpname, "Sales", 5);
  std::memcpy(g.grprnr.tlnrnr, "600", 3);
  auto made = kfgr__vs_acdgrp_create2(g);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  kfgr_acdagentinfo2_t a{};
  std::memcpy(a.rnr, "201", 3);
  // The agent is tied to the group twice over: by the role in its first group entry and by the
  // group id passed to the create call.
  a.grp[0].acdagrol = 1;
  ASSERT_EQ(kfgr__vs_acdagent_create2(a, id_of(made.value.grpid)).ok, 1u);

  auto list = kfgr__ts_eg_acd_liste_get(agent);
  ASSERT_EQ(list.ok, 1u) << list.errorinfo.code;
  ASSERT_EQ(list.value.count, 1u);
  // The sas_id in the agent's list is the key by which the group's name and number are read.
  auto group = kfgr__ts_acd_group_get(list.value.entries[0].sas_id);
  ASSERT_EQ(group.ok, 1u) << group.errorinfo.code;
  EXPECT_STREQ(group.value.name, "Sales");
  EXPECT_EQ(std::string(group.value.rnr, 3), "600");
  // Terminal 202 exists but is no agent, so its list is empty; an address of no terminal gives 20
  // instead, as checked at the end.
  EXPECT_EQ(kfgr__ts_eg_acd_liste_get(other).value.count, 0u);
  EXPECT_EQ(kfgr__ts_acd_group_get(999999).errorinfo.code, 20u);

  // The feature record: zero until written, then as written, per terminal.
  auto lm = kfgr__ts_eg_lm_get(agent);
  ASSERT_EQ(lm.ok, 1u);
  EXPECT_EQ(lm.value.bytes[12], 0);
  lm.value.bytes[12] |= 0x86;
  ASSERT_EQ(kfgr__ts_eg_lm_set(agent, lm.value).ok, 1u);
  // The second write replaces the byte instead of adding bits to it: 0x86 joined with 0x0f would
  // read back as 0x8f, but 0x0f is expected.
  lm.value.bytes[12] = 0x0f;
  ASSERT_EQ(kfgr__ts_eg_lm_set(agent, lm.value).ok, 1u);
  EXPECT_EQ(kfgr__ts_eg_lm_get(agent).value.bytes[12], 0x0f);
  EXPECT_EQ(kfgr__ts_eg_lm_get(other).value.bytes[12], 0);

  kfgr_ts_address_t nowhere{{9, 9, 9, 9}};
  EXPECT_EQ(kfgr__ts_eg_acd_liste_get(nowhere).errorinfo.code, 20u);
  EXPECT_EQ(kfgr__ts_eg_lm_get(nowhere).errorinfo.code, 20u);
  EXPECT_EQ(kfgr__ts_eg_lm_set(nowhere, lm.value).errorinfo.code, 20u);
}

}  // namespace
