// Application list and PIN-code application number, codec tables and definitions, and the
// candidate lists of the later interfaces.
#include <set>
#include <string>
#include <vector>

#include "kfgr/users.h"
#include "kfgr/web_terminals.h"
#include "terminals_fixture.h"

namespace {

using LaterLists = TerminalsDatabase;

template <size_t N>
void put(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::memcpy(field, text, std::min(N, std::strlen(text)));
}

std::vector<vs_app2_t> apps() {
  auto l = kfgr__vs_applist2_get();
  EXPECT_EQ(l.ok, 1u) << l.errorinfo.code;
  return std::vector<vs_app2_t>(l.value.vs_applist2_t_val, l.value.vs_applist2_t_val + l.value.vs_applist2_t_len);
}
std::vector<uint32_t> types(const std::vector<vs_app2_t>& l) {
  std::vector<uint32_t> out;
  for (const auto& a : l) out.push_back(a.app.applikation);
  return out;
}

TEST_F(LaterLists, TheApplicationListFollowsWhatTheDatabaseHolds) {
  // The seeded database pages; the computer-interface applications are served before any
  // interface carries them, all but the basic setting and call data with an application number.
  const auto seeded = apps();
  EXPECT_EQ(types(seeded), (std::vector<uint32_t>{1, 5, 6, 11, 12, 13, 18, 20}));
  for (const auto& a : seeded) {
    if (a.app.applikation != 18) {
      EXPECT_EQ(a.app.mitrnr, a.app.applikation == 1 || a.app.applikation == 20 ? vs_bool_false : vs_bool_true)
          << a.app.applikation;
    }
  }
  // An interface serving the basic setting and call statistics, with an application number.
  vs_ifpar3_t i{};
  i.typ = VS_IFTYP_ETHERNET;
  i.art = VS_IFART_COMPUTER;
  put(i.ipaddr.ipaddr, "192.168.1.5");
  i.port = 8810;
  i.baudrate = static_cast<vs_baudrate_t>(4);
  i.applikationen = 0x002 | 0x080;
  put(i.apprnr.tlnrnr, "77");
  auto made = kfgr__vs_ifpar3_create(i);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  // The PIN-code application with its number and a wake-up alarm number.
  vs_apppinrnr_t pin = kfgr__vs_apppinrnr_get().value;
  pin.mitrnr = vs_bool_true;
  put(pin.rnr.tlnrnr, "78");
  put(pin.label.tlnname, "PIN desk");
  ASSERT_EQ(kfgr__vs_apppinrnr_set(pin).ok, 1u);
  vs_appwecken2_t wake = kfgr__vs_appwecken2_get().value;
  put(wake.alarmrnr.tlnrnr, "79");
  auto woke = kfgr__vs_appwecken2_set(wake);
  ASSERT_EQ(woke.ok, 1u) << woke.errorinfo.code;
  auto l = apps();
  EXPECT_EQ(types(l), (std::vector<uint32_t>{1, 3, 4, 5, 6, 11, 12, 13, 18, 20}));
  for (const auto& a : l) {
    if (a.app.applikation == 1 || a.app.applikation == 13) {
      EXPECT_EQ(a.app.mitrnr, vs_bool_true);
      EXPECT_EQ(std::string(a.app.apprnr.tlnrnr, strnlen(a.app.apprnr.tlnrnr, 4)), "77");
      EXPECT_EQ(a.app.typ, VS_IFTYP_ETHERNET);
    }
    if (a.app.applikation == 3) {
      EXPECT_EQ(std::string(a.app.apprnr.tlnrnr, 2), "78");
    }
  }
}

TEST_F(LaterLists, ThePinApplicationNumberKeepsWhatAnOlderRecordLacks) {
  vs_apppinrnr_t p = kfgr__vs_apppinrnr_get().value;
  EXPECT_EQ(p.faid, 1u);
  p.mitrnr = vs_bool_true;
  put(p.rnr.tlnrnr, "88");
  put(p.label.tlnname, "Patients");
  p.faid = 2;
  p.mitbelegung = vs_bool_true;
  put(p.belegung.tlnrnr, "0");
  ASSERT_EQ(kfgr__vs_apppinrnr_set(p).ok, 1u);
  auto back = kfgr__vs_apppinrnr_get().value;
  EXPECT_EQ(std::string(back.label.tlnname, 8), "Patients");
  EXPECT_EQ(back.faid, 2u);
  // An older record (kind 3 and version 1 in its first words) changes the number only.
  vs_apppinrnr_t old{};
  old.word0 = 3;
  old.word1 = 1;
  old.mitrnr = vs_bool_true;
  put(old.rnr.tlnrnr, "89");
  ASSERT_EQ(kfgr__vs_apppinrnr_set(old).ok, 1u);
  back = kfgr__vs_apppinrnr_get().value;
  EXPECT_EQ(std::string(back.rnr.tlnrnr, 2), "89");
  EXPECT_EQ(std::string(back.label.tlnname, 8), "Patients");
  EXPECT_EQ(back.faid, 2u);
  EXPECT_EQ(back.mitbelegung, vs_bool_true);
  // Bad values are refused and change nothing.
  vs_apppinrnr_t bad = back;
  bad.faid = 5;
  EXPECT_EQ(kfgr__vs_apppinrnr_set(bad).errorinfo.code, 12u);
  bad = back;
  put(bad.rnr.tlnrnr, "8a");
  EXPECT_EQ(kfgr__vs_apppinrnr_set(bad).errorinfo.code, 12u);
  EXPECT_EQ(std::string(kfgr__vs_apppinrnr_get().value.rnr.tlnrnr, 2), "89");
}

TEST_F(LaterLists, CodecTablesAreTheStoredCodecSettings) {
  auto d = kfgr__vs_codectable_default(vs_codecinfo_arg_t{id(0), VS_CODECCONTEXT_SIP});
  ASSERT_EQ(d.ok, 1u);
  EXPECT_EQ(d.value.codecinfo[0].codec, VS_VOIPCODEC_G711);
  EXPECT_EQ(d.value.codecinfo[0].payloadtype, 8u);
  EXPECT_EQ(d.value.codecinfo[1].codec, VS_VOIPCODEC_NONE);
  // A table that is no priority list (a codec twice, no first codec) is refused as an invalid
  // codec choice; a H.323 table stands for the one stored codec: a second row is refused.
  vs_codectable_t t = d.value;
  t.codecinfo[1] = t.codecinfo[0];
  EXPECT_EQ(kfgr__vs_codectable_set(t).errorinfo.code, 440u);
  t = d.value;
  t.codecinfo[0].codec = VS_VOIPCODEC_NONE;
  EXPECT_EQ(kfgr__vs_codectable_set(t).errorinfo.code, 440u);
  t = kfgr__vs_codectable_get(vs_codecinfo_arg_t{id(0), VS_CODECCONTEXT_H323DOM}).value;
  t.codecinfo[1] = t.codecinfo[0];
  t.codecinfo[1].codec = VS_VOIPCODEC_G729;
  EXPECT_EQ(kfgr__vs_codectable_set(t).errorinfo.code, 12u);
  // The stored settings' own answers pass through: a new database's H.323 settings hold the
  // factory codec; there is no provider 99.
  auto h323 = kfgr__vs_codectable_get(vs_codecinfo_arg_t{id(0), VS_CODECCONTEXT_H323DOM});
  ASSERT_EQ(h323.ok, 1u) << h323.errorinfo.code;
  EXPECT_EQ(h323.value.codecinfo[0].codec, VS_VOIPCODEC_G711);
  EXPECT_EQ(kfgr__vs_codectable_get(vs_codecinfo_arg_t{id(99), VS_CODECCONTEXT_SIP}).errorinfo.code, 20u);
  // ... and are written back unchanged.
  auto settings = kfgr__vs_h323info_get();
  ASSERT_EQ(settings.ok, 1u) << settings.errorinfo.code;
  EXPECT_EQ(kfgr__vs_h323info_set(settings.value).ok, 1u);
}

std::vector<vs_codecdefinfo_t> definitions(uint32_t batch) {
  std::vector<vs_codecdefinfo_t> out;
  vs_cookie_t c = kfgr__vs_codecsearch_begin(0).value;
  for (int guard = 0; guard < 50; ++guard) {
    auto n = kfgr__vs_codecsearch_next(c, batch);
    EXPECT_EQ(n.ok, 1u);
    const auto& l = n.value.codecdefinfolist;
    if (!n.ok || l.vs_codecdefinfolist_t_len == 0) break;
    out.insert(out.end(), l.vs_codecdefinfolist_t_val, l.vs_codecdefinfolist_t_val + l.vs_codecdefinfolist_t_len);
    c = n.value.cookie;
  }
  EXPECT_EQ(kfgr__vs_codecsearch_end(c).ok, 1u);
  return out;
}
uint32_t word(const vs_codecdefinfo_t& d, size_t at) { return platform::get_u32(reinterpret_cast<const uint8_t*>(&d), at); }

TEST_F(LaterLists, CodecDefinitionsAreListedAndSwitched) {
  auto all = definitions(20);
  ASSERT_EQ(all.size(), 10u);
  EXPECT_EQ(definitions(3).size(), 10u);
  EXPECT_EQ(word(all[3], 8), 4u);
  EXPECT_EQ(std::string(all[3].name, strnlen(all[3].name, 32)), "G.729");
  EXPECT_EQ(word(all[3], 96) & 4, 4u);
  // Switching G.729 off is stored and read back; the system's own flags stay.
  vs_codecdefinfo_t off = all[3];
  platform::put_u32(reinterpret_cast<uint8_t*>(&off), 96, 0);
  auto set = kfgr__vs_codecdefinfo_set(off);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  EXPECT_EQ(word(set.value, 96), 1u);
  EXPECT_EQ(word(definitions(20)[3], 96), 1u);
  vs_codecdefinfo_t unknown = all[0];
  platform::put_u32(reinterpret_cast<uint8_t*>(&unknown), 8, 77);
  EXPECT_EQ(kfgr__vs_codecdefinfo_set(unknown).errorinfo.code, 20u);
  EXPECT_EQ(kfgr__vs_codecsearch_begin(5).errorinfo.code, 12u);
}

TEST_F(LaterLists, CandidateListsOfTelephonesAndModules) {
  auto km = kfgr__vs_keymodulelist_get_cand(static_cast<vs_iphwtyp_t>(40));
  ASSERT_EQ(km.ok, 1u);
  EXPECT_EQ(km.value.vs_keymodulelist_t_len, 7u);
  EXPECT_EQ(km.value.vs_keymodulelist_t_val[6], 6u);
  EXPECT_EQ(kfgr__vs_keymodulelist_get_cand(static_cast<vs_iphwtyp_t>(47)).value.vs_keymodulelist_t_len, 1u);
  EXPECT_EQ(kfgr__vs_keymodulelist_get_cand(static_cast<vs_iphwtyp_t>(3)).errorinfo.code, 12u);

  auto modules = [](uint32_t type) {
    std::vector<uint32_t> out;
    auto l = kfgr__vs_egbglist_get_cand(vs_egbglist_get_cand_arg_t{16, 0, static_cast<vs_egtyp_t>(type)});
    EXPECT_EQ(l.ok, 1u);
    for (u_int i = 0; i < l.value.vs_egbglist_t_len; ++i) out.push_back(id_of(l.value.vs_egbglist_t_val[i].bgid));
    return out;
  };
  EXPECT_EQ(modules(13), (std::vector<uint32_t>{analog_id_}));            // analogue
  EXPECT_EQ(modules(1), (std::vector<uint32_t>{digital_id_, module_id(4)}));  // the two S0 modules
  EXPECT_EQ(modules(VS_EGTYP_KEYTEL_SW), (std::vector<uint32_t>{controller_id_}));
  EXPECT_EQ(kfgr__vs_egbglist_get_cand(vs_egbglist_get_cand_arg_t{3, 0, static_cast<vs_egtyp_t>(1)}).errorinfo.code, 12u);
}

TEST_F(LaterLists, TheUserOfACallNumber) {
  auto e = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "590"));
  ASSERT_EQ(e.ok, 1u);
  auto groups = kfgr_usergrp_default_ids_get();
  ASSERT_EQ(groups.ok, 1u);
  kfgr_userinfo2_t u{};
  std::memcpy(u.loginname, "tina", 4);
  std::memcpy(u.pwcrypted, "900150983cd24fb0d6963f7d28e17f72", 32);
  std::memcpy(u.lastname, "Tina", 4);
  std::memcpy(u.rnr, "590", 3);
  u.language = 1;
  u.gid = groups.value.role1;
  auto made = kfgr__vs_user_create2(0, u);  // the first user of the system
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  const uint32_t uid = made.value.uid;
  vs_userinfo_find_arg_t arg{};
  arg.kind = 3;
  put(arg.rnr.tlnrnr, "590");
  auto found = kfgr__vs_userinfo_find(arg);
  ASSERT_EQ(found.ok, 1u) << found.errorinfo.code;
  EXPECT_EQ(found.value.usernr, uid);
  put(arg.rnr.tlnrnr, "591");
  auto refused = kfgr__vs_userinfo_find(arg);
  EXPECT_EQ(refused.errorinfo.code, 562u);  // naming the number
  ASSERT_EQ(refused.errorinfo.params.params_len, 1u);
  ASSERT_NE(refused.errorinfo.params.params_val, nullptr);
  EXPECT_EQ(refused.errorinfo.params.params_val[0].type, KFGR_MSGPARAM_TEXT);
  EXPECT_EQ(std::string(refused.errorinfo.params.params_val[0].text), "591");
  arg.kind = 1;
  EXPECT_EQ(kfgr__vs_userinfo_find(arg).errorinfo.code, 12u);
}

}  // namespace
