// Network routines: system limits, DHCP and TFTP entries, network components and IP devices.
#include <algorithm>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "hardware_fixture.h"
#include "kfgr/kfgr_vs.h"

namespace {

using hwtest::id_of;
using hwtest::make_id;

// Copies a text into a fixed-width field (cut to the field).
template <size_t N>
void put_text(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::memcpy(field, text, std::min(N, std::strlen(text)));
}

vs_ipaddr_t ip(const char* text) {
  vs_ipaddr_t a{};
  put_text(a.ipaddr, text);
  return a;
}

TEST(SystemLimits, FixedTable) {
  struct Case {
    uint32_t param;
    uint32_t ok, value;
  };
  // clang-format off
  const Case cases[] = {
      {VS_SYSPARAM_MAX_TLNNAME_LEN, 1, 16}, {VS_SYSPARAM_MAX_TLNRNR_LEN, 1, 4}, {1, 1, 1},
      {23, 1, 0},   {44, 1, 99},  {104, 1, 33}, {115, 1, 3600}, {120, 1, 999999}, {166, 1, 17},
      {118, 1, 24},  // the width of the Q.SIG-over-IP name field
      {0, 0, 12},   {36, 0, 12},    {43, 0, 12},
      // The later parameters: counts and the widths of the later records' text fields.
      {VS_SYSPARAM_MAX_NC_PRO_SBG, 1, 4}, {VS_SYSPARAM_MAX_SIPPRVNAME_LEN, 1, 32},
      {VS_SYSPARAM_MAX_SIPACCKEY_LEN, 1, 32}, {VS_SYSPARAM_MAX_SIPACCRNR_LEN, 1, 8},
      {VS_SYSPARAM_MAX_DECT_SYSNAME_LEN, 1, 16}, {VS_SYSPARAM_MAX_SIPUSERGROUPNAME_LEN, 1, 16},
      {VS_SYSPARAM_MAX_SIPDOMAIN_LEN, 1, 32}, {VS_SYSPARAM_MAX_RACK_VAL, 1, 3},
      {VS_SYSPARAM_MAX_FLOOR_VAL, 1, 5}, {VS_SYSPARAM_MAX_SIPUSERNAME2_LEN, 1, 64},
      {189, 0, 12}, {211, 0, 12},
  };
  // clang-format on
  for (const Case& c : cases) {
    auto r = kfgr__vs_sysparam_get(static_cast<vs_sysparam_t>(c.param));
    EXPECT_EQ(r.ok, c.ok) << c.param;
    EXPECT_EQ(c.ok ? r.value : r.errorinfo.code, c.value) << c.param;
  }
}

// The trunk group's display text is as wide as the record's field that holds it.
TEST(SystemLimits, TrunkGroupDisplayTextWidth) {
  auto r = kfgr__vs_sysparam_get(VS_SYSPARAM_MAX_BNDLSHOWTEXT_LEN);
  ASSERT_EQ(r.ok, 1u);
  EXPECT_EQ(r.value, sizeof(vs_bndlinfoX_t{}.bndlinfo2.gegenanlage.standort));
  for (uint32_t p = 167; p <= 210; ++p)
    if (p != 189) {
      EXPECT_EQ(kfgr__vs_sysparam_get(static_cast<vs_sysparam_t>(p)).ok, 1u) << p;
    }
}

TEST(SystemLimits, LanguageCodesAreExact) {
  struct Case {
    char iso[4];
    vs_language_t language;
  } cases[] = {
      {"GER", VS_LANGUAGE_GERMAN}, {"ENG", VS_LANGUAGE_ENGLISH}, {"FRE", VS_LANGUAGE_FRENCH},
      {"ITA", VS_LANGUAGE_ITALIAN}, {"DUT", VS_LANGUAGE_DUTCH},   {"SWE", VS_LANGUAGE_SWEDISH},
      {"SPA", VS_LANGUAGE_SPANISH}, {"RUS", VS_LANGUAGE_RUSSIAN}, {"ger", VS_LANGUAGE_NONE},
      {"DAN", VS_LANGUAGE_NONE},    {"", VS_LANGUAGE_NONE},       {{'G', 'E', 'R', 'M'}, VS_LANGUAGE_NONE},
  };
  for (const Case& c : cases) {
    vs_languageisostr_t code{};
    std::memcpy(code.iso, c.iso, 4);
    auto r = kfgr__vs_sysstr2language_get(code);
    EXPECT_EQ(r.ok, 1u);
    EXPECT_EQ(r.value, c.language) << std::string(c.iso, 4);
  }
}

class Network : public hwtest::Hardware {
 protected:
  void SetUp() override {
    hwtest::Hardware::SetUp();
    uint8_t re[2] = {1, 17}, m[DBX__R01201_BAUGRUPPE_SIZE];
    ASSERT_EQ(dbv012__01_get_baugruppe(re, m, client()), 0u);
    controller_ = platform::get_u32(m, DBX__A01201_ID_OFFSET);
    re[1] = 3;
    ASSERT_EQ(dbv012__01_get_baugruppe(re, m, client()), 0u);
    line_module_ = platform::get_u32(m, DBX__A01201_ID_OFFSET);
  }

  // The controller's VoIP record, changed by `change`.
  template <class F>
  void change_voip(F change) {
    uint8_t key[2] = {1, 17}, voip[DBX__R03408_SBG_ZUSATZ_VOIP_SIZE];
    ASSERT_EQ(dbv034__08_get_sbg_zusatz_voip(key, voip, client()), 0u);
    change(voip);
    ASSERT_EQ(dbv034__08_del_sbg_zusatz_voip(key, client()), 0u);
    ASSERT_EQ(dbv034__08_crt_sbg_zusatz_voip(voip, client()), 0u);
  }

  // A component proposal on the seeded controller.
  vs_ncinfo3_t component(const char* name) {
    auto d = kfgr__vs_ncinfo3_default();
    EXPECT_EQ(d.ok, 1u) << d.errorinfo.code;
    vs_ncinfo3_t in = d.value;
    put_text(in.name.ncname, name);
    in.sbg.r = 1;
    in.sbg.e = 17;
    in.netmask = ip("255.255.0.0");
    in.defgw = ip("10.1.0.254");
    in.tftpipadr = ip("10.1.0.2");
    in.ttl = 5;
    return in;
  }
  uint32_t create_component(const char* name) {
    auto r = kfgr__vs_nc_create3(component(name));
    EXPECT_EQ(r.ok, 1u) << name << " status " << r.errorinfo.code;
    return id_of(r.value.ncid);
  }

  uint32_t controller_ = 0, line_module_ = 0;
};

TEST_F(Network, ModuleDependentLimits) {
  vs_sysparamex_get_arg_t a{};
  a.sysparam = VS_SYSPARAM_MAX_QSIGIPNAME_LEN;
  EXPECT_EQ(kfgr__vs_sysparamex_get(a).value, 24u);  // the same as the fixed limit
  a.sysparam = VS_SYSPARAM_MAX_QSIGIPMAXIPCONN_VAL;
  EXPECT_EQ(kfgr__vs_sysparamex_get(a).value, 0u);  // no module
  a.bgid = make_id(controller_);
  EXPECT_EQ(kfgr__vs_sysparamex_get(a).value, 11061u);  // seeded G.711 at 20 ms: 999999000 / 90400
  change_voip([](uint8_t* v) {
    v[DBX__A03408_VOIP_CODEC_OFFSET] = 4;
    platform::put_u16(v, DBX__A03408_PAKET_SIZE_G729_OFFSET, 20);
  });
  EXPECT_EQ(kfgr__vs_sysparamex_get(a).value, 29069u);
  a.bgid = make_id(line_module_);  // no VoIP record
  EXPECT_EQ(kfgr__vs_sysparamex_get(a).value, 0u);
  a.sysparam = VS_SYSPARAM_MAX_TLNNAME_LEN;
  EXPECT_EQ(kfgr__vs_sysparamex_get(a).errorinfo.code, 35u);
}

TEST_F(Network, DhcpAndTftpEntries) {
  auto dhcp = kfgr__vs_dhcpid_get(make_id(controller_));
  ASSERT_EQ(dhcp.ok, 1u);
  ASSERT_NE(id_of(dhcp.value), 0u);
  auto ids = kfgr__vs_dhcpidlist_get();
  ASSERT_EQ(ids.ok, 1u);
  ASSERT_EQ(ids.value.vs_dhcpidlist_t_len, 1u);
  EXPECT_EQ(id_of(ids.value.vs_dhcpidlist_t_val[0]), id_of(dhcp.value));
  EXPECT_EQ(kfgr__vs_dhcpid_get(make_id(line_module_)).errorinfo.code, 24u);
  EXPECT_EQ(kfgr__vs_dhcpid_get(make_id(999999)).errorinfo.code, 20u);

  // A 32-character name is kept whole; INDETERMINATE stores the server as inactive.
  vs_dhcpinfo_t in{};
  in.dhcpid = dhcp.value;
  std::memcpy(in.name.dhcpname, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 32);
  in.aktiv = VS_TRISTATE_INDETERMINATE;
  auto set = kfgr__vs_dhcpinfo_set(in);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  EXPECT_EQ(std::string(set.value.name.dhcpname, 32), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
  EXPECT_EQ(set.value.aktiv, VS_TRISTATE_OFF);
  in.aktiv = VS_TRISTATE_ON;
  EXPECT_EQ(kfgr__vs_dhcpinfo_set(in).value.aktiv, VS_TRISTATE_ON);
  in.dhcpid = make_id(999999);
  EXPECT_EQ(kfgr__vs_dhcpinfo_set(in).errorinfo.code, 20u);
  EXPECT_EQ(kfgr__vs_dhcpinfo_get(make_id(999999)).errorinfo.code, 20u);

  auto tftp = kfgr__vs_tftpid_get(make_id(controller_));
  ASSERT_EQ(tftp.ok, 1u);
  ASSERT_NE(id_of(tftp.value), 0u);
  EXPECT_EQ(id_of(kfgr__vs_tftpid_get(make_id(line_module_)).value), 0u);
  auto t = kfgr__vs_tftpinfo_get(tftp.value);
  ASSERT_EQ(t.ok, 1u) << t.errorinfo.code;
  EXPECT_STREQ(t.value.ipaddr.ipaddr, "127.0.0.1");  // the main controller's VoIP address
  vs_tftpinfo_t tin = t.value;
  tin.maxptrans = 7;
  tin.aktiv = VS_TRISTATE_ON;
  ASSERT_EQ(kfgr__vs_tftpinfo_set(tin).ok, 1u);
  t = kfgr__vs_tftpinfo_get(tftp.value);
  EXPECT_EQ(t.value.maxptrans, 7);
  EXPECT_EQ(t.value.aktiv, VS_TRISTATE_ON);
  tin.maxptrans = 300;  // one stored byte, limit 99: refused rather than cut
  EXPECT_EQ(kfgr__vs_tftpinfo_set(tin).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_tftpinfo_get(tftp.value).value.maxptrans, 7);

  auto d = kfgr__vs_dhcpinfo_default();
  EXPECT_STREQ(d.value.name.dhcpname, "DHCP-Server");
  EXPECT_EQ(kfgr__vs_tftpinfo_default().value.maxptrans, 10);
}

TEST_F(Network, DhcpIdListHoldsTheFirst18) {
  // Bare module records with a DHCP entry each, beside the seeded controller's: 20 in all.
  make_frame(2, VS_RATYP_B);
  uint32_t made = 1;
  for (uint8_t frame : {1, 2})
    for (uint8_t slot = 1; slot <= 16 && made < 20; ++slot) {
      uint8_t m[DBX__R01201_BAUGRUPPE_SIZE] = {};
      platform::put_u32(m, DBX__A01201_ID_OFFSET, 70000u + made);
      m[DBX__A01201_RAHMENNR_OFFSET] = frame;
      m[DBX__A01201_EINBAUPLATZ_OFFSET] = slot;
      m[DBX__A01201_TYP_OFFSET] = 4;
      if (dbv012__01_crt_baugruppe(m, client()) != 0) continue;  // a seeded slot
      uint8_t d[DBX__R30801_BOOTP_DHCP_SERVER_SIZE] = {};
      platform::put_u32(d, DBX__A30801_ID_OFFSET, 80000u + made);
      d[DBX__A30801_RAHMENNR_OFFSET] = frame;
      d[DBX__A30801_EINBAUPLATZ_OFFSET] = slot;
      ASSERT_EQ(dbv308__01_crt_bootp_dhcp_serv(d, client()), 0u);
      ++made;
    }
  ASSERT_EQ(made, 20u);
  auto ids = kfgr__vs_dhcpidlist_get();
  ASSERT_EQ(ids.ok, 1u);
  ASSERT_EQ(ids.value.vs_dhcpidlist_t_len, 18u);
  for (uint32_t i = 1; i < 18; ++i)
    EXPECT_LT(id_of(ids.value.vs_dhcpidlist_t_val[i - 1]), id_of(ids.value.vs_dhcpidlist_t_val[i]));
}

TEST_F(Network, ComponentCreateReadAndRefusals) {
  vs_ncinfo3_t bad = component("bad");
  bad.ncid = make_id(5);
  EXPECT_EQ(kfgr__vs_nc_create3(bad).errorinfo.code, 12u);
  bad = component("bad");
  std::swap(bad.codecinfo_intern.context, bad.codecinfo_extern.context);
  EXPECT_EQ(kfgr__vs_nc_create3(bad).errorinfo.code, 12u);
  bad = component("bad");
  bad.dns2 = ip("10.1.300.1");
  EXPECT_EQ(kfgr__vs_nc_create3(bad).errorinfo.code, 164u);
  bad = component("bad");
  bad.ttl = -1;
  EXPECT_EQ(kfgr__vs_nc_create3(bad).errorinfo.code, 12u);
  size_t servers = count_ip_servers();

  vs_ncinfo3_t in = component("Office");
  in.dhcpid = kfgr__vs_dhcpid_get(make_id(controller_)).value;
  in.codecinfo_extern.codec = VS_VOIPCODEC_G729;
  in.codecinfo_extern.packetsize = 40;
  in.codecinfo_extern.vad = VS_TRISTATE_ON;
  auto created = kfgr__vs_nc_create3(in);
  ASSERT_EQ(created.ok, 1u) << created.errorinfo.code;
  EXPECT_EQ(count_ip_servers(), servers + 1);
  uint32_t id = id_of(created.value.ncid);
  uint8_t rec[DBX__R30701_IP_SERVER_SIZE];
  ASSERT_EQ(dbv307__02_get_ip_server(&id, rec, client()), 0u);
  EXPECT_EQ(platform::get_u32(rec, DBX__A30701_KEEP_ALIVE_OFFSET), 300u);
  EXPECT_EQ(platform::get_u32(rec, DBX__A30701_BOOTP_ID_OFFSET), controller_);

  auto got = kfgr__vs_ncinfo3_get(make_id(id));
  ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
  const vs_ncinfo3_t& v = got.value;
  EXPECT_STREQ(v.name.ncname, "Office");
  EXPECT_EQ(v.ttl, 5);
  EXPECT_STREQ(v.netmask.ipaddr, "255.255.0.0");
  EXPECT_STREQ(v.defgw.ipaddr, "10.1.0.254");
  EXPECT_STREQ(v.tftpipadr.ipaddr, "10.1.0.2");
  EXPECT_EQ(id_of(v.dhcpid), id_of(in.dhcpid));
  EXPECT_EQ(id_of(v.sbg.bgid), controller_);
  EXPECT_EQ(v.sbg.typ, VS_BGTYP_WC1);
  EXPECT_EQ(v.codecinfo_extern.codec, VS_VOIPCODEC_G729);
  EXPECT_EQ(v.codecinfo_extern.packetsize, 40);
  EXPECT_EQ(v.codecinfo_extern.vad, VS_TRISTATE_ON);
  EXPECT_EQ(v.codecinfo_extern.context, VS_CODECCONTEXT_NC_EXT);
  EXPECT_EQ(id_of(v.codecinfo_intern.id), id);
  EXPECT_EQ(v.codecinfo_intern.codec, VS_VOIPCODEC_G711);

  // Keep-alive seconds read back in whole minutes.
  platform::put_u32(rec, DBX__A30701_KEEP_ALIVE_OFFSET, 119);
  ASSERT_EQ(dbv307__01_set_ip_server(&id, rec, client()), 0u);
  EXPECT_EQ(kfgr__vs_ncinfo3_get(make_id(id)).value.ttl, 1);
  EXPECT_EQ(kfgr__vs_ncinfo3_get(make_id(0)).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_ncinfo3_get(make_id(999999)).errorinfo.code, 12u);
}

// The controller's connection is named in the database's language when it is made; one stored
// without a name by an earlier version shows that name.
TEST_F(Network, TheControllersConnectionIsNamedInTheDatabasesLanguage) {
  const auto servers = records(DBX__A30701_ID, 4, 0, DBX__R30701_IP_SERVER_SIZE);
  ASSERT_EQ(servers.size(), 1u);
  const uint32_t id = platform::get_u32(servers[0].data(), DBX__A30701_ID_OFFSET);
  EXPECT_STREQ(kfgr__vs_ncinfo3_get(make_id(id)).value.name.ncname, "Netzwerk 1/17");
  uint8_t s[DBX__R30701_IP_SERVER_SIZE];
  ASSERT_EQ(dbv307__02_get_ip_server(&id, s, client()), 0u);
  // Written back as read, it changes no byte.
  ASSERT_EQ(kfgr__vs_ncinfo3_set(kfgr__vs_ncinfo3_get(make_id(id)).value).ok, 1u);
  uint8_t again[DBX__R30701_IP_SERVER_SIZE];
  ASSERT_EQ(dbv307__02_get_ip_server(&id, again, client()), 0u);
  for (size_t i = 0; i < sizeof s; ++i) EXPECT_EQ(int{again[i]}, int{s[i]}) << "byte " << i;
  std::memset(s + DBX__A30701_VERB_NAME_OFFSET, 0, 33);
  ASSERT_EQ(dbv307__01_set_ip_server(&id, s, client()), 0u);
  const struct {
    uint8_t language;
    const char* name;
  } cases[] = {{1, "Netzwerk 1/17"}, {2, "Network 1/17"}, {3, "R\xE9seau 1/17"}};
  for (const auto& c : cases) {
    uint8_t service[DBX__R00101_ANLAGE_SERVICE_SIZE];
    uint16_t key = 1;
    ASSERT_EQ(dbv001__01_get_anlage_service(&key, service, client()), 0u);
    service[DBX__A00101_ANL_SPRACH_KNG_OFFSET] = c.language;
    ASSERT_EQ(dbv001__01_set_anlage_service(&key, service, client()), 0u);
    EXPECT_STREQ(kfgr__vs_ncinfo3_get(make_id(id)).value.name.ncname, c.name) << int{c.language};
  }
}

// A new component is proposed with a name no component bears, so that its row can be found by it.
TEST_F(Network, ANewComponentIsProposedWithAFreeName) {
  auto first = kfgr__vs_ncinfo3_default();
  ASSERT_EQ(first.ok, 1u) << first.errorinfo.code;
  const std::string proposed = first.value.name.ncname;
  EXPECT_EQ(proposed.rfind("LAN ", 0), 0u) << proposed;
  vs_ncinfo3_t in = component("");
  in.name = first.value.name;
  ASSERT_EQ(kfgr__vs_nc_create3(in).ok, 1u);
  // The next proposal skips the name just taken and one given by hand to the number after it.
  const std::string next = "LAN " + std::to_string(std::stoul(proposed.substr(4)) + 1);
  create_component(next.c_str());
  auto second = kfgr__vs_ncinfo3_default();
  ASSERT_EQ(second.ok, 1u);
  EXPECT_NE(std::string(second.value.name.ncname), proposed);
  EXPECT_NE(std::string(second.value.name.ncname), next);
  EXPECT_EQ(std::string(second.value.name.ncname).rfind("LAN ", 0), 0u);
}

// The component keeps no TFTP server id: a server of the system is stored as its controller's
// address and read back by it, whatever the DNS servers are; the proposal names the first
// server with that address, so that a component made from it reads back with that server.
TEST_F(Network, TheTftpServerIsReadBackFromTheStoredTftpAddress) {
  const uint32_t own = id_of(kfgr__vs_tftpid_get(make_id(controller_)).value);
  ASSERT_NE(own, 0u);
  auto proposal = kfgr__vs_ncinfo3_default();
  ASSERT_EQ(proposal.ok, 1u);
  EXPECT_EQ(id_of(proposal.value.tftpid), own);
  EXPECT_STREQ(proposal.value.tftpipadr.ipaddr, "127.0.0.1");
  vs_ncinfo3_t in = component("TFTP");
  const uint32_t id = create_component("TFTP");
  in.ncid = make_id(id);
  const struct {
    const char *tftp, *dns1;
    uint32_t read;
  } cases[] = {
      {"127.0.0.1", "10.1.0.1", own},  // the controller's server, other DNS servers
      {"10.1.0.2", "127.0.0.1", 0},    // an external server; a DNS server at the controller
      {"0.0.0.0", "10.1.0.1", 0},      // external, no address (the DNS server stored beside it)
  };
  for (const auto& c : cases) {
    in.tftpipadr = ip(c.tftp);
    in.dns1 = ip(c.dns1);
    auto set = kfgr__vs_ncinfo3_set(in);
    ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
    EXPECT_EQ(id_of(set.value.tftpid), c.read) << c.tftp;
    EXPECT_EQ(id_of(kfgr__vs_ncinfo3_get(in.ncid).value.tftpid), c.read) << c.tftp;
  }
  in.ncid = make_id(0);
  in.tftpid = proposal.value.tftpid;
  in.tftpipadr = proposal.value.tftpipadr;
  auto made = kfgr__vs_nc_create3(in);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  EXPECT_EQ(id_of(made.value.tftpid), own);
  // A controller without an address serves no component that has none.
  change_voip([](uint8_t* v) { std::memset(v + DBX__A03408_IPA_CONTROL_OFFSET, 0, 4); });
  in = kfgr__vs_ncinfo3_get(make_id(id)).value;
  EXPECT_STREQ(in.tftpipadr.ipaddr, "0.0.0.0");
  EXPECT_EQ(id_of(in.tftpid), 0u);
}

TEST_F(Network, ComponentChangeRestartsEthernetModules) {
  uint32_t eth = module(kfgr_raid_get(1), 5, VS_BGTYP_WS_ETH1_1);
  uint32_t server = id_of(kfgr__vs_bginfo3_get(make_id(eth)).value.voipinfo.ncid);
  ASSERT_NE(server, 0u);
  auto reset_mark = [&] {
    uint8_t key[2] = {1, 5}, m[DBX__R01201_BAUGRUPPE_SIZE];
    EXPECT_EQ(dbv012__01_get_baugruppe(key, m, client()), 0u);
    return m[DBX__A01201_RESET_ANFO_OFFSET];
  };
  uint8_t re[2] = {1, 5}, clear = 0;
  ASSERT_EQ(dbv012__06_set_reset_anfo(re, &clear, client()), 0u);
  auto stored = kfgr__vs_ncinfo3_get(make_id(server));
  ASSERT_EQ(stored.ok, 1u) << stored.errorinfo.code;
  vs_ncinfo3_t in = stored.value;
  put_text(in.name.ncname, "Renamed");
  in.ttl = 3;
  auto set = kfgr__vs_ncinfo3_set(in);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  EXPECT_STREQ(set.value.name.ncname, "Renamed");
  EXPECT_EQ(set.value.ttl, 3);
  EXPECT_EQ(reset_mark(), 0);  // name and keep-alive need no restart
  in.defgw = ip("192.168.0.1");
  ASSERT_EQ(kfgr__vs_ncinfo3_set(in).ok, 1u);
  EXPECT_EQ(reset_mark(), 1);

  // Refusals change nothing.
  vs_ncinfo3_t bad = in;
  bad.netmask = ip("nonsense");
  EXPECT_EQ(kfgr__vs_ncinfo3_set(bad).errorinfo.code, 164u);
  bad = in;
  bad.dhcpid = make_id(999999);
  EXPECT_EQ(kfgr__vs_ncinfo3_set(bad).errorinfo.code, 12u);
  bad.ncid = make_id(999999);
  EXPECT_EQ(kfgr__vs_ncinfo3_set(bad).errorinfo.code, 12u);
  EXPECT_STREQ(kfgr__vs_ncinfo3_get(make_id(server)).value.defgw.ipaddr, "192.168.0.1");

  // A component its devices still use stays.
  EXPECT_EQ(kfgr__vs_nc_delete(make_id(server)).errorinfo.code, 154u);
  uint32_t spare = create_component("Spare");
  size_t servers = count_ip_servers();
  EXPECT_EQ(kfgr__vs_nc_delete(make_id(spare)).ok, 1u);
  EXPECT_EQ(count_ip_servers(), servers - 1);
  EXPECT_EQ(kfgr__vs_nc_delete(make_id(spare)).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_nc_delete(make_id(0)).errorinfo.code, 12u);
}

// The record of the later interfaces: the component with each codec as a table of ten rows. A
// change through it keeps the obligatory flags it does not carry, and a table with a second
// codec, which the stored settings have no room for, is refused naming the codec.
TEST_F(Network, TheLaterRecordCarriesTheCodecTablesAndKeepsWhatItDoesNotHold) {
  auto proposal = kfgr__vs_ncinfo4_default();
  ASSERT_EQ(proposal.ok, 1u) << proposal.errorinfo.code;
  const vs_ncinfo3_t older = kfgr__vs_ncinfo3_default().value;
  vs_ncinfo4_t in = proposal.value;
  EXPECT_EQ(std::memcmp(&in.ncinfo2, &older, sizeof in.ncinfo2), 0);
  EXPECT_EQ(in.codecinfo_intern[0].codec, older.codecinfo_intern.codec);
  EXPECT_EQ(in.codecinfo_intern[0].payloadtype, 8u);  // G.711 A-law
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(in.codecinfo_intern[i].context, VS_CODECCONTEXT_NC_INT) << i;
    EXPECT_EQ(in.codecinfo_extern[i].context, VS_CODECCONTEXT_NC_EXT) << i;
    if (i > 0) {
      EXPECT_EQ(in.codecinfo_intern[i].codec, VS_VOIPCODEC_NONE) << i;
      EXPECT_EQ(in.codecinfo_extern[i].codec, VS_VOIPCODEC_NONE) << i;
    }
  }
  put_text(in.ncinfo2.name.ncname, "Later");
  in.ncinfo2.sbg.r = 1;
  in.ncinfo2.sbg.e = 17;
  in.codecinfo_extern[0].codec = VS_VOIPCODEC_G729;
  in.codecinfo_extern[0].packetsize = 40;
  auto made = kfgr__vs_nc_create4(in);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  const vs_id_t id = made.value.ncinfo2.ncid;
  EXPECT_EQ(made.value.codecinfo_extern[0].codec, VS_VOIPCODEC_G729);
  EXPECT_EQ(made.value.codecinfo_extern[0].packetsize, 40);
  EXPECT_EQ(id_of(made.value.codecinfo_extern[3].id), id_of(id));
  EXPECT_EQ(kfgr__vs_ncinfo3_get(id).value.codecinfo_intern.oblig, VS_TRISTATE_OFF) << "a new component's";

  // The obligatory flag set through the older record stays when the later one changes the name.
  vs_ncinfo3_t stored = kfgr__vs_ncinfo3_get(id).value;
  stored.codecinfo_intern.oblig = VS_TRISTATE_ON;
  ASSERT_EQ(kfgr__vs_ncinfo3_set(stored).ok, 1u);
  vs_ncinfo4_t later = kfgr__vs_ncinfo4_get(id).value;
  EXPECT_EQ(std::memcmp(&later.ncinfo2, &stored, sizeof later.ncinfo2), 0);
  put_text(later.ncinfo2.name.ncname, "Later 2");
  auto set = kfgr__vs_ncinfo4_set(later);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  stored = kfgr__vs_ncinfo3_get(id).value;
  EXPECT_STREQ(stored.name.ncname, "Later 2");
  EXPECT_EQ(stored.codecinfo_intern.oblig, VS_TRISTATE_ON);
  EXPECT_EQ(stored.codecinfo_extern.oblig, VS_TRISTATE_OFF) << "each table keeps its own";
  EXPECT_EQ(stored.codecinfo_extern.codec, VS_VOIPCODEC_G729);

  // Refusals change nothing.
  struct Case {
    const char* what;
    void (*spoil)(vs_ncinfo4_t&);
    uint32_t code, field;
  };
  const Case cases[] = {
      {"internal codec twice", [](vs_ncinfo4_t& r) { r.codecinfo_intern[1].codec = r.codecinfo_intern[0].codec; }, 440, 13},
      {"external codec after an empty row", [](vs_ncinfo4_t& r) { r.codecinfo_extern[2].codec = VS_VOIPCODEC_G711; }, 440,
       14},
      {"no internal codec", [](vs_ncinfo4_t& r) { r.codecinfo_intern[0].codec = VS_VOIPCODEC_NONE; }, 440, 13},
      {"external codec the system does not know",
       [](vs_ncinfo4_t& r) { r.codecinfo_extern[1].codec = static_cast<vs_voipcodec_t>(77); }, 440, 14},
      {"no component", [](vs_ncinfo4_t& r) { r.ncinfo2.ncid = make_id(0); }, 12, 0},
  };
  for (const Case& c : cases) {
    vs_ncinfo4_t bad = kfgr__vs_ncinfo4_get(id).value;
    put_text(bad.ncinfo2.name.ncname, "Spoilt");
    c.spoil(bad);
    auto r = kfgr__vs_ncinfo4_set(bad);
    EXPECT_EQ(r.errorinfo.code, c.code) << c.what;
    EXPECT_EQ(r.aux & 0xFF, c.field) << c.what;
    if (c.field) {
      vs_ncinfo4_t fresh = proposal.value;
      c.spoil(fresh);
      EXPECT_EQ(kfgr__vs_nc_create4(fresh).errorinfo.code, c.code) << c.what;
    }
  }
  EXPECT_STREQ(kfgr__vs_ncinfo3_get(id).value.name.ncname, "Later 2");
  EXPECT_EQ(kfgr__vs_ncinfo4_get(make_id(999999)).errorinfo.code, 12u);

  // The codec pages of the later interfaces ask for the candidates with the component's id, its
  // bytes read from the first as one number.
  const auto context_of = [](const vs_id_t& c) {
    const auto* b = reinterpret_cast<const uint8_t*>(c.id);
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
  };
  EXPECT_EQ(kfgr__vs_voipcodeclist_get_cand({context_of(id)}).value.vs_voipcodeclist_t_len, 4u);
  EXPECT_EQ(kfgr__vs_voipcodeclist_get_cand({context_of(make_id(999999))}).errorinfo.code, 12u);
}

// A priority list of several codecs is kept as given and read back by a new session; an older
// interface that replaces the first codec leaves that codec alone in the table, and a deleted
// component's list does not come back with a later component of the same id.
TEST_F(Network, APriorityListOfCodecsIsKeptWholeBesideTheStoredCodec) {
  vs_ncinfo4_t in = kfgr__vs_ncinfo4_default().value;
  put_text(in.ncinfo2.name.ncname, "Two codecs");
  in.ncinfo2.sbg.r = 1;
  in.ncinfo2.sbg.e = 17;
  auto row = [](vs_codecinfo2_t& r, vs_voipcodec_t codec, int packet, uint32_t payload) {
    r.codec = codec;
    r.packetsize = packet;
    r.payloadtype = payload;
  };
  row(in.codecinfo_intern[0], VS_VOIPCODEC_G711, 20, 8);
  row(in.codecinfo_intern[1], VS_VOIPCODEC_G729, 40, 18);
  in.codecinfo_intern[0].vad = VS_TRISTATE_ON;
  row(in.codecinfo_extern[0], VS_VOIPCODEC_G729, 20, 18);
  row(in.codecinfo_extern[1], static_cast<vs_voipcodec_t>(10), 20, 101);  // DTMF
  auto made = kfgr__vs_nc_create4(in);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  const vs_id_t id = made.value.ncinfo2.ncid;
  auto shown = [](const vs_codecinfo2_t(&t)[10]) {
    std::string out;
    for (const vs_codecinfo2_t& r : t)
      if (r.codec != VS_VOIPCODEC_NONE)
        out += std::to_string(r.codec) + "/" + std::to_string(r.packetsize) + "/" + std::to_string(r.payloadtype) + ";";
    return out;
  };
  kfgr_reset_for_tests();
  vs_ncinfo4_t read = kfgr__vs_ncinfo4_get(id).value;
  EXPECT_EQ(shown(read.codecinfo_intern), "1/20/8;4/40/18;");
  EXPECT_EQ(shown(read.codecinfo_extern), "4/20/18;10/20/101;");
  EXPECT_EQ(kfgr__vs_ncinfo3_get(id).value.codecinfo_intern.codec, VS_VOIPCODEC_G711);
  EXPECT_EQ(kfgr__vs_ncinfo3_get(id).value.codecinfo_intern.vad, VS_TRISTATE_ON);

  // Reordered and shortened through the later record.
  std::swap(read.codecinfo_intern[0].codec, read.codecinfo_intern[1].codec);
  read.codecinfo_extern[1].codec = VS_VOIPCODEC_NONE;
  ASSERT_EQ(kfgr__vs_ncinfo4_set(read).ok, 1u);
  read = kfgr__vs_ncinfo4_get(id).value;
  EXPECT_EQ(shown(read.codecinfo_intern), "4/20/8;1/40/18;");
  EXPECT_EQ(shown(read.codecinfo_extern), "4/20/18;");

  // The older record's first codec replaced: the table is that codec.
  vs_ncinfo3_t older = kfgr__vs_ncinfo3_get(id).value;
  older.codecinfo_intern.codec = static_cast<vs_voipcodec_t>(5);
  ASSERT_EQ(kfgr__vs_ncinfo3_set(older).ok, 1u);
  EXPECT_EQ(shown(kfgr__vs_ncinfo4_get(id).value.codecinfo_intern), "5/20/0;");

  // Deleted and made again under the same id: one codec, as given.
  ASSERT_EQ(kfgr__vs_ncinfo4_set(read).ok, 1u);
  ASSERT_EQ(kfgr__vs_nc_delete(id).ok, 1u);
  vs_ncinfo3_t again = kfgr__vs_ncinfo3_default().value;
  put_text(again.name.ncname, "Again");
  again.sbg.r = 1;
  again.sbg.e = 17;
  again.codecinfo_intern.codec = VS_VOIPCODEC_G729;
  again.codecinfo_intern.packetsize = 20;
  auto remade = kfgr__vs_nc_create3(again);
  ASSERT_EQ(remade.ok, 1u) << remade.errorinfo.code;
  if (id_of(remade.value.ncid) == id_of(id))
    EXPECT_EQ(shown(kfgr__vs_ncinfo4_get(id).value.codecinfo_intern), "4/20/18;");
}

// A component whose stored link to a DHCP-serving module names no module cannot be read; a
// change through the later record is refused with that failure and writes nothing (the older
// record's write would clear the link and succeed).
TEST_F(Network, ALaterChangeOfAComponentThatCannotBeReadWritesNothing) {
  const uint32_t id = create_component("Broken link");
  uint8_t s[DBX__R30701_IP_SERVER_SIZE];
  ASSERT_EQ(dbv307__02_get_ip_server(&id, s, client()), 0u);
  platform::put_u32(s, DBX__A30701_BOOTP_ID_OFFSET, 0xFFFFF0);
  ASSERT_EQ(dbv307__01_set_ip_server(&id, s, client()), 0u);
  ASSERT_EQ(kfgr__vs_ncinfo3_get(make_id(id)).errorinfo.code, 152u);

  vs_ncinfo4_t in{};
  const vs_ncinfo3_t renamed = component("Renamed");
  std::memcpy(&in.ncinfo2, &renamed, sizeof in.ncinfo2);
  in.ncinfo2.ncid = make_id(id);
  for (int i = 0; i < 10; ++i) {
    in.codecinfo_intern[i].context = VS_CODECCONTEXT_NC_INT;
    in.codecinfo_extern[i].context = VS_CODECCONTEXT_NC_EXT;
  }
  in.codecinfo_intern[0].codec = in.codecinfo_extern[0].codec = VS_VOIPCODEC_G711;
  in.codecinfo_intern[0].packetsize = in.codecinfo_extern[0].packetsize = 20;
  EXPECT_EQ(kfgr__vs_ncinfo4_set(in).errorinfo.code, 152u);
  uint8_t after[DBX__R30701_IP_SERVER_SIZE];
  ASSERT_EQ(dbv307__02_get_ip_server(&id, after, client()), 0u);
  EXPECT_EQ(std::memcmp(after, s, sizeof s), 0) << "the refused change wrote the component";
}

TEST_F(Network, ComponentSearchPagesAndFilters) {
  for (int i = 0; i < 16; ++i) create_component(("Segment " + std::to_string(i)).c_str());
  vs_ncinfo3_t other = component("Line module");
  other.sbg.e = 3;
  ASSERT_EQ(kfgr__vs_nc_create3(other).ok, 1u);

  // 18 components: 16 per call, then the rest, then an empty batch.
  auto begin = kfgr__vs_ncsearch_begin2(vs_ncsearchfilter2_t{});
  ASSERT_EQ(begin.ok, 1u);
  vs_ncsearch_next2_arg_t next{begin.value, 100};
  auto first = kfgr__vs_ncsearch_next2(next);
  ASSERT_EQ(first.ok, 1u) << first.errorinfo.code;
  EXPECT_EQ(first.value.n, 16u);
  EXPECT_EQ(first.value.ncinfo2list.vs_ncinfo2list_t_len, 16u);
  next.cookie = first.value.cookie;
  auto second = kfgr__vs_ncsearch_next2(next);
  ASSERT_EQ(second.ok, 1u);
  EXPECT_EQ(second.value.n, 2u);
  EXPECT_STREQ(second.value.ncinfo2list.vs_ncinfo2list_t_val[1].name.ncname, "Line module");
  EXPECT_EQ(id_of(second.value.ncinfo2list.vs_ncinfo2list_t_val[1].sbg.bgid), line_module_);
  next.cookie = second.value.cookie;
  auto third = kfgr__vs_ncsearch_next2(next);
  ASSERT_EQ(third.ok, 1u);
  EXPECT_EQ(third.value.n, 0u);
  EXPECT_EQ(third.value.cookie.cookie.cookie_len, 0u);

  // Filtered by the controller: its own 17, never the line module's.
  vs_ncsearchfilter2_t by_controller{VS_NCSF2DISCR_SBGID, make_id(controller_)};
  begin = kfgr__vs_ncsearch_begin2(by_controller);
  ASSERT_EQ(begin.ok, 1u);
  next = {begin.value, 16};
  uint32_t total = 0;
  for (int call = 0; call < 4; ++call) {
    auto r = kfgr__vs_ncsearch_next2(next);
    ASSERT_EQ(r.ok, 1u);
    for (uint32_t i = 0; i < r.value.n; ++i) EXPECT_EQ(r.value.ncinfo2list.vs_ncinfo2list_t_val[i].sbg.e, 17u);
    total += r.value.n;
    next.cookie = r.value.cookie;
  }
  EXPECT_EQ(total, 17u);

  EXPECT_EQ(kfgr__vs_ncsearch_begin2({VS_NCSF2DISCR_SBGID, make_id(999999)}).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_ncsearch_begin2({static_cast<vs_ncsf2discr_t>(5), make_id(0)}).errorinfo.code, 12u);
  next.cookie.cookie.cookie_len = 3;
  EXPECT_EQ(kfgr__vs_ncsearch_next2(next).errorinfo.code, 12u);
}

// A component on no module is listed in the search over all components only, and a new IP
// device is never offered it (it could not reach a controller through it).
TEST_F(Network, AComponentWithoutAModuleIsListedButNotOfferedToDevices) {
  vs_ncinfo3_t loose = component("Loose");
  loose.sbg = vs_bg_t{};
  auto made = kfgr__vs_nc_create3(loose);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  auto listed = [](vs_ncsf2discr_t discr) {
    std::vector<std::string> names;
    auto begin = kfgr__vs_ncsearch_begin2({discr, make_id(0)});
    EXPECT_EQ(begin.ok, 1u);
    vs_ncsearch_next2_arg_t next{begin.value, 16};
    for (auto r = kfgr__vs_ncsearch_next2(next); r.ok && r.value.n; r = kfgr__vs_ncsearch_next2(next)) {
      for (uint32_t i = 0; i < r.value.n; ++i) names.emplace_back(r.value.ncinfo2list.vs_ncinfo2list_t_val[i].name.ncname);
      next.cookie = r.value.cookie;
    }
    return names;
  };
  const auto all = listed(VS_NCSF2DISCR_NONE);
  EXPECT_NE(std::find(all.begin(), all.end(), "Loose"), all.end());
  const auto usable = listed(VS_NCSF2DISCR_IPHWID);
  EXPECT_EQ(std::find(usable.begin(), usable.end(), "Loose"), usable.end());
  EXPECT_EQ(usable.size() + 1, all.size());
  auto d = kfgr__vs_iphwinfo3_default(VS_IPHWTYP_QZ34_IP);
  ASSERT_EQ(d.ok, 1u);
  EXPECT_NE(id_of(d.value.voipinfo.ncid), id_of(made.value.ncid));
}

// IP devices on the seeded controller's network component.
class IpDevices : public Network {
 protected:
  void SetUp() override {
    Network::SetUp();
    auto d = kfgr__vs_iphwinfo3_default(VS_IPHWTYP_QZ34_IP);
    ASSERT_EQ(d.ok, 1u) << d.errorinfo.code;
    ncid_ = d.value.voipinfo.ncid;
    ASSERT_NE(id_of(ncid_), 0u);
  }
  vs_iphwinfo3_t device(vs_iphwtyp_t type, const char* name, const char* mac_no, const char* address) {
    auto d = kfgr__vs_iphwinfo3_default(type);
    EXPECT_EQ(d.ok, 1u) << d.errorinfo.code;
    vs_iphwinfo3_t in = d.value;
    put_text(in.name.iphwname, name);
    if (!in.voipinfo.mac.oui[0]) std::memcpy(in.voipinfo.mac.oui, "0A-0B-0C", 8);  // objects get no prefix
    std::memcpy(in.voipinfo.mac.no, mac_no, 8);
    in.ipaddr = ip(address);
    return in;
  }
  uint32_t create(const vs_iphwinfo3_t& in) {
    auto r = kfgr__vs_iphw_create3(in);
    EXPECT_EQ(r.ok, 1u) << in.name.iphwname << " status " << r.errorinfo.code;
    return id_of(r.value.iphwid);
  }
  size_t count_objects() { return records(DBX__A31301_ID, 4, 0, DBX__R31301_IP_OBJ_EXT_SIZE).size(); }
  std::vector<int> candidates(uint32_t kontext) {
    auto l = kfgr__vs_iphwtyplist_get_cand({kontext}).value;
    return std::vector<int>(l.vs_iphwtyplist_t_val, l.vs_iphwtyplist_t_val + l.vs_iphwtyplist_t_len);
  }

  vs_id_t ncid_{};
};

TEST_F(IpDevices, TerminalTypesReachTheTerminal) {
  vs_iphwinfo3_t in = device(VS_IPHWTYP_YW54_IP, "Desk", "00-00-01", "10.0.0.1");
  EXPECT_EQ(std::string(in.voipinfo.mac.oui, 8), std::string("02-00-00", 8));
  uint32_t id = create(in);
  ASSERT_NE(id, 0u);
  auto got = kfgr__vs_iphwinfo3_get(make_id(id));
  ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
  EXPECT_STREQ(got.value.name.iphwname, "Desk");
  EXPECT_EQ(std::string(got.value.rnr.tlnrnr, 4), std::string(in.rnr.tlnrnr, 4));
  EXPECT_STREQ(got.value.ipaddr.ipaddr, "10.0.0.1");
  EXPECT_EQ(id_of(got.value.voipinfo.ncid), id_of(ncid_));
  uint32_t egid = id_of(got.value.voipinfo.refid);
  EXPECT_EQ(kfgr__vs_eginfo2_get(make_id(egid)).value.egtyphw, 11);

  // Every terminal type and variant gives the terminal hardware type of its name (8, 9 and 13
  // included), and reads back as set.
  struct Case {
    vs_iphwtyp_t type;
    uint32_t hw;
    vs_iphwtyp_t read_back;
  } cases[] = {
      {VS_IPHWTYP_QZ_IPC, 15, VS_IPHWTYP_QZ_IPC},         {VS_IPHWTYP_QZ56_IPC, 16, VS_IPHWTYP_QZ56_IPC},
      {VS_IPHWTYP_QZ_CIP_DEV, 20, VS_IPHWTYP_QZ_CIP_DEV}, {VS_IPHWTYP_QZ36_IP, 28, VS_IPHWTYP_QZ36_IP},
      {VS_IPHWTYP_YR52_CID, 34, VS_IPHWTYP_YR52_CID},     {VS_IPHWTYP_YR52_SP_GUI, 22, VS_IPHWTYP_YR52_SP_GUI},
      {VS_IPHWTYP_QZ36_SP_NO_GUI, 41, VS_IPHWTYP_QZ36_SP_NO_GUI}, {VS_IPHWTYP_YW56_IP, 9, VS_IPHWTYP_YW56_IP},
  };
  vs_iphwinfo3_t w = got.value;
  for (const Case& c : cases) {
    w.voipinfo.hwtyp = c.type;
    auto set = kfgr__vs_iphwinfo3_set(w);
    ASSERT_EQ(set.ok, 1u) << c.type << " status " << set.errorinfo.code;
    w.iphwid = set.value.iphwid;
    EXPECT_EQ(kfgr__vs_eginfo2_get(make_id(egid)).value.egtyphw, c.hw) << c.type;
    EXPECT_EQ(kfgr__vs_iphwinfo3_get(w.iphwid).value.voipinfo.hwtyp, c.read_back) << c.type;
  }
  // A new number, MAC and address move with the device; the terminal keeps its IP data.
  std::memcpy(w.rnr.tlnrnr, "177", 4);
  std::memcpy(w.voipinfo.mac.no, "00-00-99", 8);
  w.ipaddr = ip("10.0.0.99");
  w.statipaddr = static_cast<vs_bool_t>(1);
  auto set = kfgr__vs_iphwinfo3_set(w);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  got = kfgr__vs_iphwinfo3_get(set.value.iphwid);
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(std::string(got.value.rnr.tlnrnr, 3), "177");
  EXPECT_EQ(std::string(got.value.voipinfo.mac.no, 8), "00-00-99");
  EXPECT_STREQ(got.value.ipaddr.ipaddr, "10.0.0.99");
  EXPECT_EQ(got.value.statipaddr, 1);
  EXPECT_EQ(std::string(kfgr__vs_eginfo2_get(make_id(egid)).value.voipinfo.mac.no, 8), "00-00-99");

  size_t entries = count_mactt();
  ASSERT_EQ(kfgr__vs_iphw_delete(set.value.iphwid).ok, 1u);
  EXPECT_EQ(count_mactt(), entries - 1);
  EXPECT_EQ(kfgr__vs_eginfo2_get(make_id(egid)).ok, 0u);
  EXPECT_EQ(kfgr__vs_iphw_delete(set.value.iphwid).ok, 1u);  // gone already: success
}

TEST_F(IpDevices, TerminalRefusals) {
  vs_iphwinfo3_t in = device(VS_IPHWTYP_YW54_IP, "Desk", "00-00-01", "10.0.0.1");
  in.voipinfo.ncid = make_id(999999);
  EXPECT_EQ(kfgr__vs_iphw_create3(in).errorinfo.code, 20u);
  // A component of a module that is no controller offers no virtual port.
  vs_ncinfo3_t nc = component("Line module");
  nc.sbg.e = 3;
  auto other = kfgr__vs_nc_create3(nc);
  ASSERT_EQ(other.ok, 1u);
  in.voipinfo.ncid = other.value.ncid;
  EXPECT_EQ(kfgr__vs_iphw_create3(in).errorinfo.code, 14u);
  in.voipinfo.hwtyp = VS_IPHWTYP_WC1_CONTROL;
  EXPECT_EQ(kfgr__vs_iphw_create3(in).errorinfo.code, 12u);
  in = device(VS_IPHWTYP_YW54_IP, "Seventeen letters", "00-00-01", "10.0.0.1");  // the terminal holds 16
  EXPECT_EQ(kfgr__vs_iphw_create3(in).errorinfo.code, 12u);

  in = device(VS_IPHWTYP_YW54_IP, "Desk", "00-00-01", "10.0.0.1");
  uint32_t id = create(in);
  vs_iphwinfo3_t w = kfgr__vs_iphwinfo3_get(make_id(id)).value;
  w.voipinfo.ncid = other.value.ncid;  // serves another frame and slot
  EXPECT_EQ(kfgr__vs_iphwinfo3_set(w).errorinfo.code, 12u);
  w.voipinfo.ncid = ncid_;
  std::memcpy(w.voipinfo.mac.no, "0z-00-01", 8);
  EXPECT_EQ(kfgr__vs_iphwinfo3_set(w).errorinfo.code, 148u);
  EXPECT_STREQ(kfgr__vs_iphwinfo3_get(make_id(id)).value.ipaddr.ipaddr, "10.0.0.1");
}

// Another device as the desktop proposes it on every release: the first type offered for other
// hardware, its default and a MAC address typed, is made; a device of no type is refused.
TEST_F(IpDevices, AnotherDeviceMadeFromTheFirstOfferedTypeAndNoTypeRefused) {
  const std::vector<int> offered = candidates(3);
  ASSERT_FALSE(offered.empty());
  EXPECT_EQ(offered.front(), VS_IPHWTYP_EXTERN);
  vs_iphwinfo3_t in = device(static_cast<vs_iphwtyp_t>(offered.front()), "Drucker", "00-00-07", "0.0.0.0");
  EXPECT_EQ(id_of(in.voipinfo.ncid), id_of(ncid_));
  const uint32_t id = create(in);
  ASSERT_NE(id, 0u);
  auto got = kfgr__vs_iphwinfo3_get(make_id(id));
  ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
  EXPECT_EQ(got.value.voipinfo.hwtyp, VS_IPHWTYP_EXTERN);
  EXPECT_STREQ(got.value.name.iphwname, "Drucker");

  const size_t entries = count_mactt();
  vs_iphwinfo3_t none = device(VS_IPHWTYP_NONE, "Nothing", "00-00-08", "0.0.0.0");
  EXPECT_EQ(kfgr__vs_iphw_create3(none).errorinfo.code, 12u);
  EXPECT_EQ(count_mactt(), entries);
}

TEST_F(IpDevices, ObjectsRoundTripAndFailedChangeKeepsTheEntry) {
  const char* long_name = "External gateway of building 12";  // 31 characters, more than 16
  vs_iphwinfo3_t in = device(VS_IPHWTYP_EXTERN, long_name, "00-00-03", "10.0.0.3");
  std::memcpy(in.voipinfo.mac.oui, "0A-0B-0C", 8);
  in.voipinfo.ncid = ncid_;
  in.statipaddr = static_cast<vs_bool_t>(1);
  size_t entries = count_mactt(), objects = count_objects();
  uint32_t id = create(in);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(count_mactt(), entries + 1);
  EXPECT_EQ(count_objects(), objects + 1);
  auto got = kfgr__vs_iphwinfo3_get(make_id(id));
  ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
  EXPECT_STREQ(got.value.name.iphwname, long_name);
  EXPECT_STREQ(got.value.voipinfo.ipaddr.ipaddr, "0.0.0.0");
  EXPECT_STREQ(got.value.ipaddr.ipaddr, "10.0.0.3");
  EXPECT_EQ(got.value.statipaddr, 1);
  EXPECT_EQ(std::string(got.value.voipinfo.mac.oui, 8), "0A-0B-0C");

  // A change whose re-created entry cannot be linked fails after the old entry was deleted:
  // the entry and the name record stay as they were.
  vs_iphwinfo3_t w = got.value;
  put_text(w.name.iphwname, "Renamed");
  w.ipaddr = ip("10.0.0.33");
  w.voipinfo.ncid = make_id(999999);
  EXPECT_EQ(kfgr__vs_iphwinfo3_set(w).errorinfo.code, 11u);  // the new entry cannot be linked
  got = kfgr__vs_iphwinfo3_get(make_id(id));
  ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
  EXPECT_STREQ(got.value.name.iphwname, long_name);
  EXPECT_STREQ(got.value.ipaddr.ipaddr, "10.0.0.3");
  EXPECT_EQ(count_mactt(), entries + 1);

  w.voipinfo.ncid = ncid_;
  auto set = kfgr__vs_iphwinfo3_set(w);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  got = kfgr__vs_iphwinfo3_get(set.value.iphwid);
  EXPECT_STREQ(got.value.name.iphwname, "Renamed");
  EXPECT_STREQ(got.value.ipaddr.ipaddr, "10.0.0.33");

  // Another device's address, or another type, is refused.
  uint32_t second = create(device(VS_IPHWTYP_EXTERN, "Second", "00-00-04", "10.0.0.4"));
  w = kfgr__vs_iphwinfo3_get(make_id(second)).value;
  w.ipaddr = ip("10.0.0.33");
  EXPECT_EQ(kfgr__vs_iphwinfo3_set(w).errorinfo.code, 12u);
  // The remote service access's address is taken too.
  uint16_t rsa_key = 1;
  const uint8_t rsa_address[4] = {10, 0, 0, 77};
  ASSERT_EQ(dbv314__01_set_rsa_ip_addr(&rsa_key, rsa_address, client()), 0u);
  w.ipaddr = ip("10.0.0.77");
  EXPECT_EQ(kfgr__vs_iphwinfo3_set(w).errorinfo.code, 433u);
  w.ipaddr = ip("10.0.0.4");
  w.voipinfo.hwtyp = VS_IPHWTYP_VDL;
  EXPECT_EQ(kfgr__vs_iphwinfo3_set(w).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_iphw_create3(device(VS_IPHWTYP_EXTERN, "Twin", "00-00-04", "10.0.0.5")).errorinfo.code, 151u);

  ASSERT_EQ(kfgr__vs_iphw_delete(set.value.iphwid).ok, 1u);
  EXPECT_EQ(count_objects(), objects + 1);
  EXPECT_EQ(count_mactt(), entries + 1);
}

TEST_F(IpDevices, MobilityManagerAndBaseStations) {
  EXPECT_EQ(candidates(3), (std::vector<int>{VS_IPHWTYP_EXTERN, VS_IPHWTYP_VDL}));
  uint32_t vdl = create(device(VS_IPHWTYP_VDL, "VDL", "00-00-10", "10.0.1.1"));
  EXPECT_EQ(candidates(3), (std::vector<int>{VS_IPHWTYP_EXTERN, VS_IPHWTYP_IP_RFP}));
  uint32_t rfp = create(device(VS_IPHWTYP_IP_RFP, "RFP", "00-00-11", "10.0.1.2"));
  size_t objects = count_objects();
  EXPECT_EQ(kfgr__vs_iphw_delete(make_id(vdl)).errorinfo.code, 347u);
  EXPECT_EQ(count_objects(), objects);
  ASSERT_EQ(kfgr__vs_iphw_delete(make_id(rfp)).ok, 1u);
  ASSERT_EQ(kfgr__vs_iphw_delete(make_id(vdl)).ok, 1u);
  EXPECT_EQ(count_objects(), objects - 2);

  EXPECT_EQ(candidates(1).size(), 35u);
  EXPECT_EQ(candidates(1).front(), VS_IPHWTYP_QZ34_IP);
  EXPECT_EQ(candidates(2), (std::vector<int>{16, 17, 1, 2, 9, 8, 13}));
  EXPECT_EQ(candidates(4), (std::vector<int>{36, 37, 38, 39, 40, 41, 42, 45, 46, 47}));  // the SIP telephones
  EXPECT_EQ(kfgr__vs_iphwtyplist_get_cand({6}).errorinfo.code, 12u);
  // An existing device's own type ((type x 65536) + 5), as its sheet shows it; no such type, or
  // another low word, is refused.
  EXPECT_EQ(candidates(VS_IPHWTYP_EXTERN * 65536u + 5), (std::vector<int>{VS_IPHWTYP_EXTERN}));
  EXPECT_EQ(candidates(VS_IPHWTYP_IP_RFP * 65536u + 5), (std::vector<int>{VS_IPHWTYP_IP_RFP}));
  EXPECT_EQ(kfgr__vs_iphwtyplist_get_cand({99 * 65536u + 5}).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_iphwtyplist_get_cand({VS_IPHWTYP_EXTERN * 65536u + 6}).errorinfo.code, 12u);
}

TEST_F(IpDevices, SearchPagesOverDevicesOnly) {
  uint32_t eth = module(kfgr_raid_get(1), 5, VS_BGTYP_WS_ETH1_1);
  ASSERT_NE(eth, 0u);
  for (int i = 0; i < 12; ++i) {
    char mac[9], address[16];
    std::snprintf(mac, sizeof(mac), "00-01-%02d", i);
    std::snprintf(address, sizeof(address), "10.0.2.%d", i + 1);
    create(device(VS_IPHWTYP_EXTERN, "Device", mac, address));
  }
  auto begin = kfgr__vs_iphwsearch_begin(VS_IPHWSEARCHMASK_ALL);
  ASSERT_EQ(begin.ok, 1u);
  EXPECT_EQ(kfgr__vs_iphwsearch_next3({begin.value, 1001}).errorinfo.code, 12u);
  vs_iphwsearch_next3_arg_t next{begin.value, 50};
  uint32_t total = 0, calls = 0, ethernet = 0;
  for (;; ++calls) {
    auto r = kfgr__vs_iphwsearch_next3(next);
    ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
    EXPECT_LE(r.value.n, 10u);
    EXPECT_EQ(r.value.n, r.value.iphwinfo3list.vs_iphwinfo3list_t_len);
    for (uint32_t i = 0; i < r.value.n; ++i) {
      const vs_iphwinfo3_t& d = r.value.iphwinfo3list.vs_iphwinfo3list_t_val[i];
      ethernet += d.voipinfo.hwtyp == VS_IPHWTYP_WS_ETH1_1;
      EXPECT_NE(d.voipinfo.hwtyp, VS_IPHWTYP_WC1_CONTROL);
    }
    total += r.value.n;
    if (r.value.n == 0) break;
    next.cookie = r.value.cookie;
  }
  EXPECT_EQ(total, 13u);  // twelve objects and the Ethernet module
  EXPECT_EQ(ethernet, 1u);
  EXPECT_EQ(calls, 2u);

  // The Ethernet module's interface is not deleted with the device.
  uint32_t eth_entry = 0;
  begin = kfgr__vs_iphwsearch_begin(VS_IPHWSEARCHMASK_ALL);
  next = {begin.value, 10};
  for (auto r = kfgr__vs_iphwsearch_next3(next); r.value.n; next.cookie = r.value.cookie, r = kfgr__vs_iphwsearch_next3(next))
    for (uint32_t i = 0; i < r.value.n; ++i)
      if (r.value.iphwinfo3list.vs_iphwinfo3list_t_val[i].voipinfo.hwtyp == VS_IPHWTYP_WS_ETH1_1)
        eth_entry = id_of(r.value.iphwinfo3list.vs_iphwinfo3list_t_val[i].iphwid);
  ASSERT_NE(eth_entry, 0u);
  size_t entries = count_mactt();
  EXPECT_EQ(kfgr__vs_iphw_delete(make_id(eth_entry)).ok, 1u);
  EXPECT_EQ(count_mactt(), entries);
  EXPECT_EQ(kfgr__vs_iphwsearch_next3({kfgr__vs_iphwsearch_begin(VS_IPHWSEARCHMASK_NONE).value, 5}).value.n, 0u);
}

}  // namespace
