// IP telephony routines: codec settings, the SIP bandwidth and SIP providers.
#include <tuple>

#include "kfgr/helpers.h"
#include "trunks_fixture.h"

namespace {

using trunktest::Trunks;

TEST(VoipBandwidth, OneRuleForBandwidthAndConnections) {
  struct Case {
    uint32_t codec, packet, value, kind, expected;
  } cases[] = {
      {1, 20, 10, 1, 904},      // 904 kbit/s exactly
      {4, 30, 3, 1, 77},        // 76.8 rounded up
      {1, 20, 1000, 2, 11},     // 11.06 rounded down
      {3, 60, 1000, 2, 65},
      {1, 40, 10, 1, 0},        // G.711 has no 40 ms rate
      {4, 20, 10, 3, 0},        // unknown kind
      {1, 10, 4000000, 2, 34246},  // no 32-bit wrap of value * 1000
  };
  for (const auto& c : cases)
    EXPECT_EQ(kfgr_voip_bandwidth_calc(c.codec, c.packet, c.value, c.kind), c.expected)
        << c.codec << "/" << c.packet << " value " << c.value << " kind " << c.kind;
}

class Ip : public Trunks {
 protected:
  // A provider proposal with its own name and seizure codes (the proposal's number otherwise).
  vs_sipproviderinfo_t proposal(const char* name, const char* code = nullptr) {
    auto d = kfgr__vs_sipproviderinfo_default();
    EXPECT_EQ(d.ok, 1u) << d.errorinfo.code;
    vs_sipproviderinfo_t in = d.value;
    std::memset(in.name.sipprovidername, 0, sizeof(in.name.sipprovidername));
    std::memcpy(in.name.sipprovidername, name, std::strlen(name));
    if (code) in.arrbelkz[0] = in.arrrbelkz[0] = trunktest::code4(code);
    return in;
  }
  uint32_t create_provider(const char* name, const char* code = nullptr) {
    auto r = kfgr__vs_sipprovider_create(proposal(name, code));
    EXPECT_EQ(r.ok, 1u) << name << " status " << r.errorinfo.code;
    return trunktest::id_of(r.value.id);
  }
  // The IP trunks of a trunk group: {trunk number, local UDP port} of each.
  std::vector<std::pair<uint16_t, uint16_t>> channels(uint32_t trunk_id) {
    std::vector<std::pair<uint16_t, uint16_t>> out;
    uint8_t list[16 + 3 * 54] = {};
    platform::put_u16(list, 0, sizeof(list));
    if (dbv070__12_get_bndl_ass_iptr(&trunk_id, list, client()) != 0) return out;
    for (uint32_t i = 0; i < platform::get_u32(list, 4); ++i) {
      uint8_t t[DBX__R30001_IP_TRUNK_SIZE];
      if (dbv300__03_get_ip_trunk(list + 16 + 3 * i, t, client()) != 0) continue;
      out.emplace_back(platform::get_u16(t, DBX__A30001_TRUNK_NR_OFFSET), platform::get_u16(t, DBX__A30001_IP_PORTNR_OFFSET));
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  size_t count_ip_trunks() {
    return records(DBX__C30001_REA, 3, DBX__A30001_RAHMENNR_OFFSET, DBX__R30001_IP_TRUNK_SIZE).size();
  }
  size_t count_providers() { return records(DBX__A38001_ID, 4, 0, DBX__R38001_SIP_PROVIDER_SIZE).size(); }
  size_t count_sip_ports() {
    size_t n = 0;
    for (const auto& p : records(DBX__C01301_REA, 3, DBX__A01301_RAHMENNR_OFFSET, DBX__R01301_ANSCHLUSS_SIZE))
      n += p[DBX__A01301_TYP_OFFSET] == 25;
    return n;
  }
};

TEST_F(Ip, CodecValidationAndH323Settings) {
  vs_codecinfo_t bad{};
  bad.context = VS_CODECCONTEXT_SIP;
  bad.id = trunktest::make_id(1);
  bad.codec = VS_VOIPCODEC_G711;
  bad.packetsize = 40;
  EXPECT_EQ(kfgr__vs_codecinfo_set(bad).errorinfo.code, 12u);
  vs_sipbwinfo_t bw{};
  bw.guetekontext = 1;
  bw.maxsipipconn = 10;
  bw.codecinfo.codec = VS_VOIPCODEC_G711;
  bw.codecinfo.packetsize = 40;
  auto b = kfgr__vs_sipbwinfo_get(bw);
  ASSERT_EQ(b.ok, 1u);
  EXPECT_EQ(b.value.bandbreite, 0u);

  // Without a SIP channel switched on, the stored setting is 91 kbit/s for one G.711 connection.
  bw = {};
  b = kfgr__vs_sipbwinfo_get(bw);
  ASSERT_EQ(b.ok, 1u);
  EXPECT_EQ(b.value.guetekontext, 4u);
  EXPECT_EQ(b.value.bandbreite, 91u);
  EXPECT_EQ(b.value.maxsipipconn, 1u);
  EXPECT_EQ(b.value.codecinfo.packetsize, 20);

  vs_h323info_t h{};
  h.codecinfo.context = VS_CODECCONTEXT_H323DOM;
  h.codecinfo.codec = VS_VOIPCODEC_G729;
  h.codecinfo.packetsize = 40;
  h.codecinfo.vad = VS_TRISTATE_ON;
  h.codecinfo.oblig = VS_TRISTATE_OFF;
  ASSERT_EQ(kfgr__vs_h323info_set(h).ok, 1u) << kfgr__vs_h323info_set(h).errorinfo.code;
  auto got = kfgr__vs_h323info_get();
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(got.value.codecinfo.codec, VS_VOIPCODEC_G729);
  EXPECT_EQ(got.value.codecinfo.packetsize, 40);
  // A domain id with the stored values is accepted; with other values it is not built (35).
  vs_codecinfo_t dom = got.value.codecinfo;
  dom.id = trunktest::make_id(7);
  EXPECT_EQ(kfgr__vs_codecinfo_set(dom).ok, 1u);
  dom.packetsize = 20;
  EXPECT_EQ(kfgr__vs_codecinfo_set(dom).errorinfo.code, 35u);
}

TEST_F(Ip, ProviderCreateReadAndChannels) {
  vs_sipproviderinfo_t in = proposal("Carrier");
  EXPECT_STREQ(in.name.sipprovidername, "Carrier");
  EXPECT_EQ(in.timeout, 600u);
  uint32_t id = create_provider("Carrier");
  ASSERT_NE(id, 0u);
  auto got = kfgr__vs_sipproviderinfo_get(trunktest::make_id(id));
  ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
  EXPECT_STREQ(got.value.name.sipprovidername, "Carrier");
  EXPECT_EQ(got.value.proxyserverport, 5060u);
  EXPECT_EQ(got.value.bndlinfo.protokoll, VS_PROTOKOLL_SIP);
  EXPECT_EQ(got.value.bndlinfo.xltgtyp, VS_XLTGTYP_SIP);
  EXPECT_EQ(trunktest::id_of(got.value.faid_default), trunktest::id_of(in.faid_default));
  EXPECT_EQ(got.value.bg.e, 17u);
  // Five channels with trunk numbers 241, 271, ... and local ports from the base 8210.
  auto ch = channels(id);
  ASSERT_EQ(ch.size(), 5u);
  for (size_t i = 0; i < ch.size(); ++i) {
    EXPECT_EQ(ch[i].first, 241 + 30 * i);
    EXPECT_EQ(ch[i].second, 8210 + 2 * i);
  }
  EXPECT_EQ(trunk(static_cast<uint8_t>(got.value.bndlinfo.bndlnr))[DBX__A07001_PROT_STANDARD_OFFSET], 27);
  // The codec of its channels reads back and can be changed on all of them.
  vs_codecinfo_t c = kfgr__vs_codecinfo_get({trunktest::make_id(id), VS_CODECCONTEXT_SIP}).value;
  EXPECT_EQ(c.codec, VS_VOIPCODEC_G711);
  c.codec = VS_VOIPCODEC_G729;
  c.packetsize = 30;
  ASSERT_EQ(kfgr__vs_codecinfo_set(c).ok, 1u);
  EXPECT_EQ(kfgr__vs_codecinfo_get({trunktest::make_id(id), VS_CODECCONTEXT_SIP}).value.packetsize, 30);

  // Change: own name kept is fine, a port above 10000 is not; a timeout change is stored.
  vs_sipproviderinfo_t ch_in = got.value;
  ch_in.timeout = 3600;
  auto set = kfgr__vs_sipproviderinfo_set(ch_in);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code << " check " << kfgr__vs_sipproviderinfo_check({VS_SIPPROVIDERINFOCHECKCONTEXT_CHANGE, ch_in}).value.sipcheckerrorcode;
  EXPECT_EQ(set.value.timeout, 3600u);
  struct Bad {
    uint32_t timeout, stun, proxy, status;
  } bad[] = {{3601, 10, 10, 392}, {10, 10001, 10, 437}, {10, 10, 10001, 449}};
  for (const Bad& b : bad) {
    ch_in.timeout = b.timeout;
    ch_in.stunserverport = b.stun;
    ch_in.proxyserverport = b.proxy;
    EXPECT_EQ(kfgr__vs_sipproviderinfo_set(ch_in).errorinfo.code, b.status);
  }
}

TEST_F(Ip, ProvidersShareBasePortsAndNames) {
  uint32_t a = create_provider("A"), b = create_provider("B"), c = create_provider("C");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(channels(b)[0].second, 8220u);
  EXPECT_EQ(channels(c)[0].second, 8230u);
  EXPECT_STREQ(kfgr__vs_sipproviderinfo_default().value.name.sipprovidername, "SIP-Provider 4");
  EXPECT_EQ(kfgr__vs_sipprovider_create(proposal("B")).errorinfo.code, 434u);
  vs_sipproviderinfo_t rename = kfgr__vs_sipproviderinfo_get(trunktest::make_id(c)).value;
  std::strcpy(rename.name.sipprovidername, "A");
  EXPECT_EQ(kfgr__vs_sipproviderinfo_set(rename).errorinfo.code, 434u);

  size_t ports = count_sip_ports(), ip_trunks = count_ip_trunks(), trunks = count_trunks();
  ASSERT_EQ(kfgr__vs_sipprovider_delete(trunktest::make_id(b)).ok, 1u);
  EXPECT_EQ(count_sip_ports(), ports - 5);
  EXPECT_EQ(count_ip_trunks(), ip_trunks - 5);
  EXPECT_EQ(count_trunks(), trunks - 1);
  EXPECT_EQ(kfgr__vs_sipprovider_delete(trunktest::make_id(b)).errorinfo.code, 214u);
  // Without a tenant the provider keeps the creation's tenant.
  vs_sipproviderinfo_t no_tenant = proposal("D");
  uint32_t tenant1 = trunktest::id_of(no_tenant.faid_default);
  no_tenant.faid_default = trunktest::make_id(0);
  auto made = kfgr__vs_sipprovider_create(no_tenant);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  uint32_t d = trunktest::id_of(made.value.id);
  EXPECT_EQ(channels(d)[0].second, 8220u);
  EXPECT_EQ(trunktest::id_of(kfgr__vs_sipproviderinfo_get(made.value.id).value.faid_default), tenant1);

  // The search lists every provider, at most 10 per call.
  auto cookie = kfgr__vs_sipprovidersearch_begin({VS_SIPPROVIDERSEARCH_ALL, trunktest::make_id(0)});
  auto next = kfgr__vs_sipprovidersearch_next(cookie.value, 25);
  ASSERT_EQ(next.ok, 1u);
  EXPECT_EQ(next.value.n, 3u);
  EXPECT_EQ(kfgr__vs_sipprovidersearch_next(next.value.cookie, 25).value.n, 0u);
}

TEST_F(Ip, EleventhProviderIsRefused) {
  vs_sipproviderinfo_t last{};
  for (int i = 0; i < 10; ++i) {
    last = proposal(("P" + std::to_string(i)).c_str());
    ASSERT_EQ(kfgr__vs_sipprovider_create(last).ok, 1u) << i;
  }
  std::strcpy(last.name.sipprovidername, "P10");
  last.arrbelkz[0] = last.arrrbelkz[0] = trunktest::code4("777");
  auto r = kfgr__vs_sipprovider_create(last);
  EXPECT_EQ(r.errorinfo.code, 14u);
}

TEST_F(Ip, FailedProviderCreationChangesNothing) {
  if (!transactions_served()) GTEST_SKIP() << "engine serves no routine transactions";
  // Port 191 is unassigned but already carries an IP-trunk record: the fifth channel fails.
  uint8_t trunk[DBX__R30001_IP_TRUNK_SIZE] = {};
  trunk[DBX__A30001_RAHMENNR_OFFSET] = 1;
  trunk[DBX__A30001_EINBAUPLATZ_OFFSET] = 17;
  trunk[DBX__A30001_ANSCHLUSSNR_OFFSET] = 191;
  platform::put_u16(trunk, DBX__A30001_TRUNK_NR_OFFSET, 9999);
  ASSERT_EQ(dbv300__01_crt_ip_trunk(trunk, client()), 0u);
  size_t trunks = count_trunks(), routes = count_routes(), numbers = count_numbers(), reverse = count_reverse(),
         ip = count_ip_trunks(), sip_ports = count_sip_ports(), providers = count_providers(),
         terminals = count_terminals();
  vs_sipproviderinfo_t in = proposal("Broken");
  auto r = kfgr__vs_sipprovider_create(in);
  EXPECT_EQ(r.errorinfo.code, 11u);
  EXPECT_EQ(count_trunks(), trunks);
  EXPECT_EQ(count_routes(), routes);
  EXPECT_EQ(count_numbers(), numbers);
  EXPECT_EQ(count_reverse(), reverse);
  EXPECT_EQ(count_ip_trunks(), ip);
  EXPECT_EQ(count_sip_ports(), sip_ports);
  EXPECT_EQ(count_providers(), providers);
  EXPECT_EQ(count_terminals(), terminals);
  // The same code is still free for the next creation.
  ASSERT_EQ(dbv300__01_del_ip_trunk(&trunk[DBX__A30001_RAHMENNR_OFFSET], client()), 0u);
  EXPECT_EQ(kfgr__vs_sipprovider_create(in).ok, 1u);
}

// The seizure codes a provider is created with: a backward seizure code rests on the provider's
// own access code, so one that differs from it is refused by name before anything is written,
// as is a code in use; no codes at all make a provider without them.
TEST_F(Ip, ProviderSeizureCodesOfItsOwn) {
  const uint32_t first = create_provider("First");
  ASSERT_NE(first, 0u);
  const std::string used = kfgr__vs_sipproviderinfo_get(trunktest::make_id(first)).value.arrbelkz[0].tlnrnr;
  struct Case {
    const char *name, *code, *back;
    uint32_t status;    // 0: made
    const char* field;  // the refused field
    int count = -1;     // the seizure codes counted, when not the one given or none
    const char* second = "";
  } cases[] = {
      {"Own code", "85", "85", 0, nullptr},
      {"Proposed back", "86", nullptr, 446, "backward seizure code"},
      {"Other back", "87", "88", 446, "backward seizure code"},
      {"Used code", used.c_str(), used.c_str(), 320, "seizure code"},
      {"Used back", "89", used.c_str(), 320, "backward seizure code"},
      {"Back alone", "", "90", 446, "backward seizure code"},
      {"No codes", "", "", 0, nullptr},
      {"Uncounted code", "91", "91", 446, "backward seizure code", 0},
      {"Back on the second code", "94", "95", 446, "backward seizure code", 2, "95"},  // the first is made alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vs_sipproviderinfo_t in = proposal(c.name);
    std::strcpy(in.domain.domainname, "b.example");
    std::strcpy(in.proxyserver.servername, "10.0.0.9");
    in.arrbelkz[0] = trunktest::code4(c.code);
    in.arrbelkz[1] = trunktest::code4(c.second);
    if (c.back) in.arrrbelkz[0] = trunktest::code4(c.back);
    in.anzbelkz = c.count >= 0 ? c.count : *c.code ? 1
                                                   : 0;
    in.anzrbelkz = *in.arrrbelkz[0].tlnrnr ? 1 : 0;
    const size_t trunks = count_trunks(), numbers = count_numbers(), reverse = count_reverse(),
                 providers = count_providers();
    auto r = kfgr__vs_sipprovider_create(in);
    if (c.status) {
      EXPECT_EQ(r.errorinfo.code, c.status);
      ASSERT_EQ(r.errorinfo.params.params_len, 1u);
      EXPECT_STREQ(r.errorinfo.params.params_val[0].text, c.field);
      EXPECT_NE(kfgr__vs_sipproviderinfo_check({VS_SIPPROVIDERINFOCHECKCONTEXT_NEW, in}).value.sipcheckerrorcode, 0u);
      EXPECT_EQ(count_trunks(), trunks);
      EXPECT_EQ(count_numbers(), numbers);
      EXPECT_EQ(count_reverse(), reverse);
      EXPECT_EQ(count_providers(), providers);
      continue;
    }
    ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
    const vs_sipproviderinfo_t got = kfgr__vs_sipproviderinfo_get(r.value.id).value;
    EXPECT_STREQ(got.domain.domainname, "b.example");
    EXPECT_STREQ(got.proxyserver.servername, "10.0.0.9");
    EXPECT_EQ(got.anzbelkz, in.anzbelkz);
    EXPECT_EQ(got.anzrbelkz, in.anzrbelkz);
    if (in.anzbelkz) EXPECT_STREQ(got.arrbelkz[0].tlnrnr, c.code);
    if (in.anzrbelkz) EXPECT_STREQ(got.arrrbelkz[0].tlnrnr, c.back);
  }
}

// A changed provider's every seizure and backward seizure code is looked at, not the first
// alone: one another provider uses is refused by name. A refusal of no field names none.
TEST_F(Ip, ProviderChangeLooksAtEveryCode) {
  const uint32_t first = create_provider("First"), second = create_provider("Second", "93");
  ASSERT_TRUE(first && second);
  const vs_tlnrnr_t used = kfgr__vs_sipproviderinfo_get(trunktest::make_id(first)).value.arrbelkz[0];
  const vs_sipproviderinfo_t mine = kfgr__vs_sipproviderinfo_get(trunktest::make_id(second)).value;
  ASSERT_EQ(mine.anzbelkz, 1u);
  ASSERT_EQ(mine.anzrbelkz, 1u);
  for (const char* field : {"seizure code", "backward seizure code"}) {
    SCOPED_TRACE(field);
    vs_sipproviderinfo_t in = mine;
    if (std::strcmp(field, "seizure code") == 0) {
      in.anzbelkz = 2;
      in.arrbelkz[1] = used;
    } else {
      in.anzrbelkz = 2;
      in.arrrbelkz[1] = used;
    }
    auto r = kfgr__vs_sipproviderinfo_set(in);
    EXPECT_EQ(r.errorinfo.code, 320u);
    ASSERT_EQ(r.errorinfo.params.params_len, 1u);
    EXPECT_STREQ(r.errorinfo.params.params_val[0].text, field);
  }
  vs_sipproviderinfo_t renamed = mine;
  std::strcpy(renamed.name.sipprovidername, "First");
  auto r = kfgr__vs_sipproviderinfo_set(renamed);
  EXPECT_EQ(r.errorinfo.code, 434u);
  EXPECT_EQ(r.errorinfo.params.params_len, 0u);
  EXPECT_STREQ(kfgr__vs_sipproviderinfo_get(trunktest::make_id(second)).value.name.sipprovidername, "Second");
}

// A provider's default tenant: one of the system is kept through creation and change; a
// provider naming a tenant the system does not have is refused.
TEST_F(Ip, ProviderDefaultTenant) {
  auto tenants = kfgr__vs_faidlist_get();
  ASSERT_EQ(tenants.ok, 1u);
  ASSERT_GE(tenants.value.vs_faidlist_t_len, 1u);
  const vs_id_t tenant1 = tenants.value.vs_faidlist_t_val[0];
  vs_sipproviderinfo_t in = proposal("Tenant");
  in.faid_default = tenant1;
  EXPECT_EQ(kfgr__vs_sipproviderinfo_check({VS_SIPPROVIDERINFOCHECKCONTEXT_NEW, in}).value.sipcheckerrorcode, 0u);
  auto made = kfgr__vs_sipprovider_create(in);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  vs_sipproviderinfo_t got = kfgr__vs_sipproviderinfo_get(made.value.id).value;
  EXPECT_EQ(trunktest::id_of(got.faid_default), trunktest::id_of(tenant1));
  got.timeout = 900;
  auto set = kfgr__vs_sipproviderinfo_set(got);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  EXPECT_EQ(set.value.timeout, 900u);
  got.faid_default = trunktest::make_id(999999);
  EXPECT_EQ(kfgr__vs_sipproviderinfo_set(got).errorinfo.code, 447u);
  EXPECT_EQ(trunktest::id_of(kfgr__vs_sipproviderinfo_get(made.value.id).value.faid_default), trunktest::id_of(tenant1));
  const size_t providers = count_providers(), trunks = count_trunks();
  vs_sipproviderinfo_t lost = proposal("Lost");
  lost.faid_default = trunktest::make_id(999999);
  EXPECT_EQ(kfgr__vs_sipprovider_create(lost).ok, 0u);
  EXPECT_EQ(count_providers(), providers);
  EXPECT_EQ(count_trunks(), trunks);
}

vs_sipaccountinfo_t account(uint32_t provider, const char* name, const char* sel = "") {
  vs_sipaccountinfo_t a{};
  a.providerid = trunktest::make_id(provider);
  std::memcpy(a.accountname.sipaccountname, name, std::min<size_t>(std::strlen(name), 32));
  std::memcpy(a.accselnr.tlnrnr, sel, std::min<size_t>(std::strlen(sel), 4));
  std::strcpy(a.password.sipaccountpassword, "secret");
  a.active = vs_bool_true;
  return a;
}

TEST_F(Ip, AccountsOfAnExplicitProvider) {
  uint32_t p1 = create_provider("One"), p2 = create_provider("Two");
  vs_sipaccountinfo_t a = account(p1, "Main");
  std::strcpy(a.arrdurchwahl[1].tlnrnr, "21");
  std::strcpy(a.arrdurchwahl[4].tlnrnr, "24");
  auto made = kfgr__vs_sipaccount_create(a);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  uint32_t id = trunktest::id_of(made.value.id);
  auto got = kfgr__vs_sipaccountinfo_get(made.value.id);
  ASSERT_EQ(got.ok, 1u);
  EXPECT_STREQ(got.value.arrdurchwahl[0].tlnrnr, "21");  // moved together to the front
  EXPECT_STREQ(got.value.arrdurchwahl[1].tlnrnr, "24");
  EXPECT_EQ(got.value.arrdurchwahl[2].tlnrnr[0], 0);
  EXPECT_STREQ(got.value.password.sipaccountpassword, "secret");
  EXPECT_EQ(got.value.selection, VS_SIPACCOUNTSELECTION_EXPLICIT);

  struct Case {
    vs_sipaccountinfo_t in;
    uint32_t code;
  } cases[] = {
      {account(p1, "Other"), 2},          // a second empty selection number of the provider
      {account(p1, "Main", "5"), 0x40000},  // same name
      {account(p1, "", "6"), 0x80000},
      {account(p1, "X", "1a"), 1},
      {account(p2, "Main"), 0},           // another provider may share name and number
  };
  for (const auto& c : cases) {
    auto chk = kfgr__vs_sipaccountinfo_check({VS_SIPACCOUNTINFOCHECKCONTEXT_NEW, c.in});
    ASSERT_EQ(chk.ok, 1u);
    EXPECT_EQ(chk.value.sipcheckerrorcode, c.code) << c.in.accountname.sipaccountname;
  }
  EXPECT_EQ(kfgr__vs_sipaccount_create(cases[0].in).errorinfo.code, 12u);
  vs_sipaccountinfo_t bad_provider = account(999999, "Z");
  EXPECT_EQ(kfgr__vs_sipaccount_create(bad_provider).errorinfo.code, 12u);

  // A change of the account itself is not compared with itself.
  got.value.description.sipaccountname[0] = 'd';
  EXPECT_EQ(kfgr__vs_sipaccountinfo_set(got.value).ok, 1u);
  ASSERT_EQ(kfgr__vs_sipaccount_create(account(p1, "Second", "7")).ok, 1u);
  ASSERT_EQ(kfgr__vs_sipaccount_create(account(p2, "Third", "7")).ok, 1u);
  ASSERT_EQ(kfgr__vs_sipaccount_create(account(p2, "Fourth", "8")).ok, 1u);
  EXPECT_STREQ(kfgr__vs_sipaccountinfo_default(trunktest::make_id(p1)).value.accountname.sipaccountname,
               "SIP-Account 5");

  // The provider search stops at the provider's last account; lists carry no password.
  auto cookie = kfgr__vs_sipaccountsearch_begin({VS_SIPACCOUNTSEARCH_PROVIDER, trunktest::make_id(p1)});
  auto next = kfgr__vs_sipaccountsearch_next(cookie.value, 10);
  ASSERT_EQ(next.ok, 1u);
  ASSERT_EQ(next.value.n, 2u);
  EXPECT_EQ(trunktest::id_of(next.value.sipaccountinfolist.vs_sipaccountinfolist_t_val[0].id), id);
  EXPECT_EQ(next.value.sipaccountinfolist.vs_sipaccountinfolist_t_val[0].password.sipaccountpassword[0], 0);
  cookie = kfgr__vs_sipaccountsearch_begin({VS_SIPACCOUNTSEARCH_ALL, trunktest::make_id(0)});
  EXPECT_EQ(kfgr__vs_sipaccountsearch_next(cookie.value, 3).value.n, 3u);

  // Deleting a provider takes its accounts with it.
  ASSERT_EQ(kfgr__vs_sipprovider_delete(trunktest::make_id(p1)).ok, 1u);
  EXPECT_EQ(kfgr__vs_sipaccountinfo_get(made.value.id).errorinfo.code, 20u);
  EXPECT_EQ(records(DBX__A38101_ID, 4, 0, DBX__R38101_SIP_ACCOUNT_SIZE).size(), 2u);
}

// Accounts through the later record keep a user name of 64 characters whole, and the provider's
// list answers each of them with that name and says how many it holds, in a whole batch and in
// batches of a single account, each going on from the one before.
TEST_F(Ip, LaterAccountsAreListedWithTheirWholeUserName) {
  const uint32_t pid = create_provider("Wide");
  const std::string wide = std::string(60, 'w') + "tail", narrow = "short";
  std::vector<uint32_t> ids;
  for (const auto& [name, sel, user] : {std::tuple{"Long", "1", wide}, std::tuple{"Short", "2", narrow}}) {
    vs_sipaccountinfo2_t a{};
    a.providerid = trunktest::make_id(pid);
    std::strcpy(a.accountname.sipaccountname, name);
    std::strcpy(a.accselnr.tlnrnr, sel);
    std::memcpy(a.username.sipusername, user.data(), user.size());
    std::strcpy(a.password.sipaccountpassword, "secret");
    a.active = vs_bool_true;
    auto made = kfgr__vs_sipaccount2_create(a);
    ASSERT_EQ(made.ok, 1u) << name << " status " << made.errorinfo.code;
    EXPECT_EQ(std::string(made.value.username.sipusername, strnlen(made.value.username.sipusername, 64)), user);
    ids.push_back(trunktest::id_of(made.value.id));
  }
  for (const unsigned batch : {10u, 1u}) {
    SCOPED_TRACE(batch);
    auto cookie = kfgr__vs_sipaccountsearch_begin({VS_SIPACCOUNTSEARCH_PROVIDER, trunktest::make_id(pid)});
    ASSERT_EQ(cookie.ok, 1u);
    vs_cookie_t at = cookie.value;
    u_int seen = 0;
    for (int call = 0; call < 2 && seen < 2; ++call) {  // the second batch goes on from the first
      auto next = kfgr__vs_sipaccountsearch_next2(at, batch);
      ASSERT_EQ(next.ok, 1u) << next.errorinfo.code;
      const auto& list = next.value.sipaccountinfo2list;
      ASSERT_EQ(list.vs_sipaccountinfo2list_t_len, std::min(batch, 2u));
      EXPECT_EQ(next.value.n, list.vs_sipaccountinfo2list_t_len) << "the count of accounts answered";
      for (u_int i = 0; i < list.vs_sipaccountinfo2list_t_len; ++i, ++seen) {
        const vs_sipaccountinfo2_t& got = list.vs_sipaccountinfo2list_t_val[i];
        EXPECT_EQ(trunktest::id_of(got.id), ids[seen]);
        EXPECT_EQ(std::string(got.username.sipusername, strnlen(got.username.sipusername, 64)), seen ? narrow : wide);
      }
      at = next.value.cookie;
    }
    EXPECT_EQ(seen, 2u);
    kfgr__vs_sipaccountsearch_end(cookie.value);
  }
}

// A long user name follows the account: the later default is the older one, a later change to a
// name of 32 characters (the long one's start among them) drops the kept one, a change through
// the older record keeps it while the name stays and drops it once the name changes, even when it
// changes back; a deleted account's name does not come back with the next account of its id.
TEST_F(Ip, ALongUserNameFollowsTheAccountsChanges) {
  const uint32_t pid = create_provider("Follow");
  auto names = [&] {
    std::vector<std::string> out;
    auto cookie = kfgr__vs_sipaccountsearch_begin({VS_SIPACCOUNTSEARCH_PROVIDER, trunktest::make_id(pid)});
    EXPECT_EQ(cookie.ok, 1u);
    auto next = kfgr__vs_sipaccountsearch_next2(cookie.value, 10);
    EXPECT_EQ(next.ok, 1u) << next.errorinfo.code;
    const auto& list = next.value.sipaccountinfo2list;
    for (u_int i = 0; i < list.vs_sipaccountinfo2list_t_len; ++i)
      out.emplace_back(list.vs_sipaccountinfo2list_t_val[i].username.sipusername,
                       strnlen(list.vs_sipaccountinfo2list_t_val[i].username.sipusername, 64));
    kfgr__vs_sipaccountsearch_end(cookie.value);
    return out;
  };
  auto d = kfgr__vs_sipaccountinfo2_default(trunktest::make_id(pid));
  ASSERT_EQ(d.ok, 1u) << d.errorinfo.code;
  const auto older_default = kfgr__vs_sipaccountinfo_default(trunktest::make_id(pid)).value;
  EXPECT_EQ(trunktest::id_of(d.value.providerid), pid);
  EXPECT_STREQ(d.value.accountname.sipaccountname, older_default.accountname.sipaccountname);
  EXPECT_EQ(d.value.active, vs_bool_true) << "a field behind the user name";
  EXPECT_NE(kfgr__vs_sipaccountinfo2_default(trunktest::make_id(999999)).errorinfo.code, 0u);

  const std::string start(32, 's'), wide = start + std::string(31, 'w') + "t";
  vs_sipaccountinfo2_t in = d.value;
  std::strcpy(in.accselnr.tlnrnr, "5");
  std::memcpy(in.username.sipusername, wide.data(), 64);
  std::strcpy(in.password.sipaccountpassword, "secret");
  in.prefixbinding = VS_SIPPREFIXBINDING_1UND1;  // the last field, behind the user name
  auto made = kfgr__vs_sipaccount2_create(in);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  EXPECT_STREQ(made.value.password.sipaccountpassword, "secret");
  EXPECT_EQ(made.value.prefixbinding, VS_SIPPREFIXBINDING_1UND1);
  const vs_id_t id = made.value.id;
  EXPECT_EQ(names(), std::vector<std::string>{wide});
  EXPECT_STREQ(kfgr__vs_sipaccountinfo_get(id).value.password.sipaccountpassword, "secret");
  EXPECT_EQ(std::string(kfgr__vs_sipaccountinfo_get(id).value.username.sipusername, 32), start);

  // Through the older record: kept while the name stays, dropped once it changes.
  vs_sipaccountinfo_t older = kfgr__vs_sipaccountinfo_get(id).value;
  std::strcpy(older.description.sipaccountname, "described");
  ASSERT_EQ(kfgr__vs_sipaccountinfo_set(older).ok, 1u);
  EXPECT_EQ(names(), std::vector<std::string>{wide});
  const std::string other = start.substr(0, 31) + "x";  // its last character alone changed
  std::memcpy(older.username.sipusername, other.data(), 32);
  ASSERT_EQ(kfgr__vs_sipaccountinfo_set(older).ok, 1u);
  EXPECT_EQ(names(), std::vector<std::string>{other});
  std::memcpy(older.username.sipusername, start.data(), 32);
  ASSERT_EQ(kfgr__vs_sipaccountinfo_set(older).ok, 1u);
  EXPECT_EQ(names(), std::vector<std::string>{start}) << "the name changed back stays the stored one";

  // Through the later record: long again, then the long name's start alone.
  vs_sipaccountinfo2_t later = made.value;
  auto set = kfgr__vs_sipaccountinfo2_set(later);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  EXPECT_EQ(std::string(set.value.username.sipusername, strnlen(set.value.username.sipusername, 64)), wide);
  EXPECT_EQ(names(), std::vector<std::string>{wide});
  std::memset(later.username.sipusername + 32, 0, 32);
  set = kfgr__vs_sipaccountinfo2_set(later);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  EXPECT_EQ(std::string(set.value.username.sipusername, strnlen(set.value.username.sipusername, 64)), start);
  EXPECT_EQ(names(), std::vector<std::string>{start});
  later.id = trunktest::make_id(999999);
  EXPECT_NE(kfgr__vs_sipaccountinfo2_set(later).errorinfo.code, 0u);

  // Deleted with its long name; the next account gets the id and the same start.
  later = made.value;
  ASSERT_EQ(kfgr__vs_sipaccountinfo2_set(later).ok, 1u);
  ASSERT_EQ(kfgr__vs_sipaccount_delete(id).ok, 1u);
  vs_sipaccountinfo_t next = account(pid, "Next", "6");
  std::memcpy(next.username.sipusername, start.data(), 32);
  auto again = kfgr__vs_sipaccount_create(next);
  ASSERT_EQ(again.ok, 1u) << again.errorinfo.code;
  ASSERT_EQ(trunktest::id_of(again.value.id), trunktest::id_of(id)) << "the id comes back from the free pool";
  EXPECT_EQ(names(), std::vector<std::string>{start});
}

TEST_F(Ip, OutgoingRulesOfAnImplicitProvider) {
  vs_sipproviderinfo_t in = proposal("Implicit");
  in.selection = VS_SIPACCOUNTSELECTION_IMPLICIT_BY_CPN;
  auto p = kfgr__vs_sipprovider_create(in);
  ASSERT_EQ(p.ok, 1u);
  uint32_t pid = trunktest::id_of(p.value.id);
  vs_sipaccountinfo_t a = account(pid, "A");
  std::strcpy(a.arrrnr[0].tlnrnr, "300");
  std::strcpy(a.arrrnr[1].tlnrnr, "12*");
  std::strcpy(a.arrrnr[2].tlnrnr, "200");
  auto made = kfgr__vs_sipaccount_create(a);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  auto got = kfgr__vs_sipaccountinfo_get(made.value.id);
  ASSERT_EQ(got.ok, 1u);
  EXPECT_STREQ(got.value.arrrnr[0].tlnrnr, "12*");  // in number order
  EXPECT_STREQ(got.value.arrrnr[1].tlnrnr, "200");
  EXPECT_STREQ(got.value.arrrnr[2].tlnrnr, "300");
  EXPECT_EQ(got.value.accselnr.tlnrnr[0], 0);

  struct Case {
    const char* number;
    uint32_t code;
  } cases[] = {{"1*2", 1}, {"12a", 1}, {"200", 2}, {"400*", 0}};
  for (const auto& c : cases) {
    vs_sipaccountinfo_t b = account(pid, "B");
    std::strcpy(b.arrrnr[3].tlnrnr, c.number);
    auto chk = kfgr__vs_sipaccountinfo_check({VS_SIPACCOUNTINFOCHECKCONTEXT_NEW, b}).value;
    EXPECT_EQ(chk.sipcheckerrorcode, c.code) << c.number;
    if (c.code) {
      EXPECT_EQ(chk.index, 3) << c.number;
    }
  }
  // A change keeps its own numbers and replaces the rules.
  vs_sipaccountinfo_t ch = got.value;
  std::memset(ch.arrrnr, 0, sizeof(ch.arrrnr));
  std::strcpy(ch.arrrnr[0].tlnrnr, "200");
  std::strcpy(ch.arrrnr[1].tlnrnr, "500");
  ASSERT_EQ(kfgr__vs_sipaccountinfo_set(ch).ok, 1u);
  got = kfgr__vs_sipaccountinfo_get(made.value.id);
  EXPECT_STREQ(got.value.arrrnr[0].tlnrnr, "200");
  EXPECT_STREQ(got.value.arrrnr[1].tlnrnr, "500");
  EXPECT_EQ(got.value.arrrnr[2].tlnrnr[0], 0);
  ASSERT_EQ(kfgr__vs_sipaccount_delete(made.value.id).ok, 1u);
  EXPECT_EQ(records(DBX__C38201_PROVIDER_RNR, 13, 4, DBX__R38201_SIP_OUTG_RULE_SIZE).size(), 0u);
}

TEST_F(Ip, HundredAndFirstAccountIsRefused) {
  uint32_t p1 = create_provider("One"), p2 = create_provider("Two");
  {
    kfgr_transaction tx;
    for (uint32_t i = 1; i <= 100; ++i) {
      uint8_t a[DBX__R38101_SIP_ACCOUNT_SIZE] = {};
      platform::put_u32(a, DBX__A38101_ID_OFFSET, 500000 + i);
      platform::put_u32(a, DBX__A38101_PROVIDER_ID_OFFSET, p1);
      std::snprintf(reinterpret_cast<char*>(a + DBX__A38101_ACCOUNT_NAME_OFFSET), 33, "A%u", i);
      std::snprintf(reinterpret_cast<char*>(a + DBX__A38101_ACC_SEL_NR_OFFSET), 9, "%u", i);
      ASSERT_EQ(dbv381__01_crt_sip_account(a, client()), 0u);
    }
    ASSERT_EQ(tx.commit(), 0u);
  }
  EXPECT_EQ(kfgr__vs_sipaccount_create(account(p2, "Late")).errorinfo.code, 14u);
  auto existing = kfgr__vs_sipaccountinfo_get(trunktest::make_id(500001));
  ASSERT_EQ(existing.ok, 1u);
  EXPECT_EQ(kfgr__vs_sipaccountinfo_set(existing.value).ok, 1u);
}

// A provider's codec table is kept whole: its first row in the channels, every row with its
// packet size, VAD and payload type read back (G.711, G.723 and G.729 with their own); a first row an older interface changed leaves
// that row alone in the table; a table that is no priority list is refused as an invalid codec
// choice and changes nothing; deleting the provider takes the table along.
TEST_F(Ip, AProvidersCodecTableIsKeptWhole) {
  const uint32_t pid = create_provider("Carrier");
  const vs_codecinfo_arg_t arg{trunktest::make_id(pid), VS_CODECCONTEXT_SIP};
  auto t = kfgr__vs_codectable_get(arg);
  ASSERT_EQ(t.ok, 1u) << t.errorinfo.code;
  vs_codectable_t table = t.value;
  // A codec with a payload type of its own keeps it whatever the row says (G.729 given none).
  const struct {
    vs_voipcodec_t codec;
    int packet;
    uint32_t given, payload;
  } rows[] = {{VS_VOIPCODEC_G729, 30, 0, 18}, {VS_VOIPCODEC_G711, 20, 8, 8}, {static_cast<vs_voipcodec_t>(10), 20, 101, 101}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    table.codecinfo[i].codec = rows[i].codec;
    table.codecinfo[i].packetsize = rows[i].packet;
    table.codecinfo[i].payloadtype = rows[i].given;
  }
  auto set = kfgr__vs_codectable_set(table);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  auto back = kfgr__vs_codectable_get(arg);
  ASSERT_EQ(back.ok, 1u);
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back.value.codecinfo[i].codec, rows[i].codec);
    EXPECT_EQ(back.value.codecinfo[i].packetsize, rows[i].packet);
    EXPECT_EQ(back.value.codecinfo[i].payloadtype, rows[i].payload);
  }
  EXPECT_EQ(back.value.codecinfo[3].codec, VS_VOIPCODEC_NONE);
  auto first = kfgr__vs_codecinfo_get(arg);
  ASSERT_EQ(first.ok, 1u);
  EXPECT_EQ(first.value.codec, VS_VOIPCODEC_G729);
  EXPECT_EQ(first.value.packetsize, 30);

  vs_codectable_t twice = back.value;
  twice.codecinfo[2].codec = VS_VOIPCODEC_G729;
  auto refused = kfgr__vs_codectable_set(twice);
  EXPECT_EQ(refused.ok, 0u);
  EXPECT_EQ(refused.errorinfo.code, 440u);
  EXPECT_EQ(refused.aux & 0xFF, 0u) << "the table's field";
  EXPECT_EQ(kfgr__vs_codectable_get(arg).value.codecinfo[2].payloadtype, 101u);
  vs_codectable_t nobody = back.value;
  nobody.codecinfo[0].id = trunktest::make_id(999999);
  EXPECT_EQ(kfgr__vs_codectable_set(nobody).errorinfo.code,
            kfgr__vs_codecinfo_get({nobody.codecinfo[0].id, VS_CODECCONTEXT_SIP}).errorinfo.code)
      << "no such provider";

  // An older change of the first codec, its packet size or its voice activity flag leaves that
  // row alone in the table; the table keeps the provider's obligatory flag.
  const struct {
    const char* what;
    void (*change)(vs_codecinfo_t&);
    uint32_t payload;  // the codec's own
  } older_changes[] = {
      {"codec", [](vs_codecinfo_t& c) { c.codec = VS_VOIPCODEC_G711; }, 8},
      {"packet size", [](vs_codecinfo_t& c) { c.packetsize = 40; }, 18},
      {"voice activity", [](vs_codecinfo_t& c) { c.vad = VS_TRISTATE_ON; }, 18},
  };
  for (const auto& c : older_changes) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(kfgr__vs_codectable_set(table).ok, 1u);
    vs_codecinfo_t older = kfgr__vs_codecinfo_get(arg).value;
    c.change(older);
    older.oblig = VS_TRISTATE_ON;
    ASSERT_EQ(kfgr__vs_codecinfo_set(older).ok, 1u);
    back = kfgr__vs_codectable_get(arg);
    EXPECT_EQ(back.value.codecinfo[0].codec, older.codec);
    EXPECT_EQ(back.value.codecinfo[0].packetsize, older.packetsize);
    EXPECT_EQ(back.value.codecinfo[0].vad, older.vad);
    EXPECT_EQ(back.value.codecinfo[0].payloadtype, c.payload);
    EXPECT_EQ(back.value.codecinfo[0].reserve1, c.payload);
    EXPECT_EQ(back.value.codecinfo[0].reserve2, c.payload);
    EXPECT_EQ(back.value.codecinfo[1].codec, VS_VOIPCODEC_NONE);
    ASSERT_EQ(kfgr__vs_codectable_set(table).ok, 1u);
    EXPECT_EQ(kfgr__vs_codecinfo_get(arg).value.oblig, VS_TRISTATE_ON);
    older.oblig = VS_TRISTATE_OFF;
    older.codec = VS_VOIPCODEC_G729, older.packetsize = 30, older.vad = VS_TRISTATE_OFF;
    ASSERT_EQ(kfgr__vs_codecinfo_set(older).ok, 1u);
  }

  // A table built by hand names its provider in row 0 alone.
  vs_codectable_t by_hand{};
  by_hand.codecinfo[0].id = arg.id;
  by_hand.codecinfo[0].context = VS_CODECCONTEXT_SIP;
  by_hand.codecinfo[0].codec = VS_VOIPCODEC_G711;
  by_hand.codecinfo[0].packetsize = 20;
  by_hand.codecinfo[1].codec = VS_VOIPCODEC_G729;
  by_hand.codecinfo[1].packetsize = 40;
  auto hand_set = kfgr__vs_codectable_set(by_hand);
  ASSERT_EQ(hand_set.ok, 1u) << hand_set.errorinfo.code;
  back = kfgr__vs_codectable_get(arg);
  EXPECT_EQ(back.value.codecinfo[0].codec, VS_VOIPCODEC_G711);
  EXPECT_EQ(back.value.codecinfo[1].codec, VS_VOIPCODEC_G729);
  EXPECT_EQ(back.value.codecinfo[1].packetsize, 40);
  EXPECT_EQ(back.value.codecinfo[1].payloadtype, 18u);

  ASSERT_EQ(kfgr__vs_codectable_set(table).ok, 1u);
  ASSERT_EQ(kfgr__vs_sipprovider_delete(trunktest::make_id(pid)).ok, 1u);
  const uint32_t again = create_provider("Carrier");
  ASSERT_EQ(again, pid) << "the id comes back from the free pool";
  // The new provider's first codec made the deleted one's first row: its table does not come back.
  vs_codecinfo_t same = kfgr__vs_codecinfo_get(arg).value;
  same.codec = table.codecinfo[0].codec;
  same.packetsize = table.codecinfo[0].packetsize;
  same.vad = table.codecinfo[0].vad;
  ASSERT_EQ(kfgr__vs_codecinfo_set(same).ok, 1u);
  back = kfgr__vs_codectable_get(arg);
  ASSERT_EQ(back.ok, 1u);
  EXPECT_EQ(back.value.codecinfo[0].codec, table.codecinfo[0].codec);
  EXPECT_EQ(back.value.codecinfo[1].codec, VS_VOIPCODEC_NONE) << "the deleted provider's table was kept";
}

// A table of every codec of the system fills all ten rows: each is kept to the last, and a
// further set of that table answers and stores the same ten rows.
TEST_F(Ip, AFullCodecTableIsKeptToItsLastRow) {
  const uint32_t pid = create_provider("Full");
  const vs_codecinfo_arg_t arg{trunktest::make_id(pid), VS_CODECCONTEXT_SIP};
  auto t = kfgr__vs_codectable_get(arg);
  ASSERT_EQ(t.ok, 1u) << t.errorinfo.code;
  // Every codec once; G.711, G.723 and G.729 with their own payload type.
  const struct {
    uint32_t codec, payload;
  } rows[] = {{4, 18}, {1, 8}, {5, 0}, {2, 4}, {3, 4}, {6, 96}, {7, 97}, {8, 98}, {9, 99}, {10, 101}};
  static_assert(std::size(rows) == std::size(vs_codectable_t{}.codecinfo));
  vs_codectable_t table = t.value;
  for (size_t i = 0; i < std::size(rows); ++i) {
    table.codecinfo[i].codec = static_cast<vs_voipcodec_t>(rows[i].codec);
    table.codecinfo[i].packetsize = i ? 20 : 30;
    table.codecinfo[i].payloadtype = rows[i].codec > 5 ? rows[i].payload : 120;  // not their own
  }
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    auto set = kfgr__vs_codectable_set(table);
    ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
    auto back = kfgr__vs_codectable_get(arg);
    ASSERT_EQ(back.ok, 1u);
    for (const vs_codectable_t* answered : {&set.value, &back.value})
      for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(answered->codecinfo[i].codec, static_cast<vs_voipcodec_t>(rows[i].codec));
        EXPECT_EQ(answered->codecinfo[i].packetsize, i ? 20 : 30);
        EXPECT_EQ(answered->codecinfo[i].payloadtype, rows[i].payload);
        EXPECT_EQ(answered->codecinfo[i].reserve1, rows[i].payload) << "the payload type again";
        EXPECT_EQ(answered->codecinfo[i].reserve2, rows[i].payload) << "the payload type again";
      }
    table = back.value;
  }
}

// The fields only the later provider records carry, as one line to compare.
std::string later_fields(const vs_sipproviderinfo3_t& p) {
  return std::to_string(p.trunktype) + "/" + std::to_string(p.uamode) + "/" + std::to_string(p.dditype) + "/" +
         std::to_string(p.maxregistrations) + "/" + std::to_string(p.registration) + "/" +
         std::to_string(p.authentication) + "/" + std::to_string(p.keepalive) + "/" + std::to_string(p.ownport) + "/" +
         std::to_string(p.prefixbaselength) + "/" + std::to_string(p.clirmode) + "/" + std::to_string(p.clipheaderused) +
         "/" + std::to_string(p.clipnoscrmode) + "/" + std::string(p.clipnoscrvalue.value, strnlen(p.clipnoscrvalue.value, 128)) +
         "/" + std::to_string(p.ddiheaderused) + "/" +
         std::string(p.ddiheadervalue.servername, strnlen(p.ddiheadervalue.servername, 32));
}
std::string later_fields(const vs_sipproviderinfo2_t& p) {
  return std::to_string(p.trunktype) + "/" + std::to_string(p.uamode) + "/" + std::to_string(p.dditype) + "/" +
         std::to_string(p.maxregistrations) + "/" + std::to_string(p.registration) + "/" +
         std::to_string(p.authentication);
}
template <size_t N>
std::string text(const char (&s)[N]) {
  return std::string(s, strnlen(s, N));
}

// The later provider records: what the provider record holds goes through it (name, the first 64
// switches, the seizure codes), what only they carry is kept beside it and read back by a new
// session, in a single read and in the lists of both later forms; a change through an older
// record keeps it, the record of version 11 changes its own fields and keeps those of version 15;
// a provider an older interface made reads as a trunk without a user-agent mode, and so does one
// made again after a deletion.
TEST_F(Ip, LaterProviderRecordsKeepWhatOnlyTheyCarry) {
  auto d = kfgr__vs_sipproviderinfo3_default();
  ASSERT_EQ(d.ok, 1u) << d.errorinfo.code;
  EXPECT_EQ(d.value.uamode, 0xFFFFFFFFu) << "no user-agent mode";
  EXPECT_EQ(text(d.value.name.sipprovidername), text(kfgr__vs_sipproviderinfo_default().value.name.sipprovidername));
  EXPECT_EQ(d.value.timeout, 600u);
  EXPECT_EQ(d.value.proxyserverport, 5060u);
  EXPECT_EQ(text(d.value.arrbelkz[0].tlnrnr), text(kfgr__vs_sipproviderinfo_default().value.arrbelkz[0].tlnrnr));
  EXPECT_EQ(d.value.bndlinfo.protokoll, VS_PROTOKOLL_SIP);
  auto d2 = kfgr__vs_sipproviderinfo2_default();
  ASSERT_EQ(d2.ok, 1u) << d2.errorinfo.code;
  EXPECT_EQ(d2.value.uamode, 0xFFFFFFFFu);
  EXPECT_EQ(d2.value.timeout, 600u);

  // Made through the record of version 15.
  vs_sipproviderinfo3_t in = d.value;
  std::memset(in.name.sipprovidername, 0, sizeof in.name.sipprovidername);
  std::strcpy(in.name.sipprovidername, "Later");
  in.arrbelkz[0] = in.arrrbelkz[0] = trunktest::code4("72");
  const std::string low(64, 'a'), high = std::string(63, 'z') + "y";
  std::memcpy(in.swschalter.swschalter, low.data(), 64);
  std::memcpy(in.swschalter.swschalter + 64, high.data(), 64);
  in.trunktype = 1, in.uamode = 2, in.dditype = 3, in.maxregistrations = 4, in.registration = 5, in.authentication = 6;
  in.keepalive = 30, in.ownport = 5070, in.prefixbaselength = 7, in.clirmode = 1, in.clipheaderused = 1;
  in.clipnoscrmode = 2, in.ddiheaderused = 1;
  std::strcpy(in.clipnoscrvalue.value, "clip-value");
  std::strcpy(in.ddiheadervalue.servername, "ddi.example");
  in.reserve1 = 11, in.reserve2 = 12, in.reserve3 = 13, in.reserve4 = 14;
  in.prefixbinding = VS_SIPPREFIXBINDING_1UND1;  // the last field the provider record's answer echoes
  const std::string fields = "1/2/3/4/5/6/30/5070/7/1/1/2/clip-value/1/ddi.example";
  auto made = kfgr__vs_sipprovider3_create(in);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  const vs_id_t id = made.value.id;
  ASSERT_NE(trunktest::id_of(id), 0u);
  EXPECT_EQ(later_fields(made.value), fields);
  EXPECT_EQ(text(made.value.name.sipprovidername), "Later");
  EXPECT_EQ(std::string(made.value.swschalter.swschalter, 128), low + high);
  EXPECT_EQ(text(made.value.arrbelkz[0].tlnrnr), "72");
  EXPECT_EQ(made.value.prefixbinding, VS_SIPPREFIXBINDING_1UND1);
  EXPECT_EQ(std::vector<uint32_t>({made.value.reserve1, made.value.reserve2, made.value.reserve3, made.value.reserve4}),
            std::vector<uint32_t>({11, 12, 13, 14}));
  const uint32_t made_older = create_provider("Older", "71");
  reopen();

  auto read = kfgr__vs_sipproviderinfo3_get(id);
  ASSERT_EQ(read.ok, 1u) << read.errorinfo.code;
  EXPECT_EQ(later_fields(read.value), fields);
  EXPECT_EQ(text(read.value.name.sipprovidername), "Later");
  EXPECT_EQ(std::string(read.value.swschalter.swschalter, 128), low + high);
  EXPECT_EQ(text(read.value.arrbelkz[0].tlnrnr), "72");
  EXPECT_EQ(trunktest::id_of(read.value.id), trunktest::id_of(id));
  auto plain = kfgr__vs_sipproviderinfo_get(id);
  ASSERT_EQ(plain.ok, 1u);
  EXPECT_EQ(text(plain.value.name.sipprovidername), "Later");
  EXPECT_EQ(text(plain.value.swschalter.swschalter), low);
  auto second = kfgr__vs_sipproviderinfo2_get(id);
  ASSERT_EQ(second.ok, 1u) << second.errorinfo.code;
  EXPECT_EQ(later_fields(second.value), "1/2/3/4/5/6");
  EXPECT_EQ(text(second.value.swschalter.swschalter), low);
  EXPECT_EQ(text(second.value.name.sipprovidername), "Later");
  EXPECT_EQ(text(second.value.arrbelkz[0].tlnrnr), "72");
  const auto older_read = kfgr__vs_sipproviderinfo3_get(trunktest::make_id(made_older));
  ASSERT_EQ(older_read.ok, 1u);
  EXPECT_EQ(later_fields(older_read.value), "0/4294967295/0/0/0/0/0/0/0/0/0/0//0/") << "made by an older interface";
  EXPECT_EQ(kfgr__vs_sipproviderinfo3_get(trunktest::make_id(999999)).errorinfo.code,
            kfgr__vs_sipproviderinfo_get(trunktest::make_id(999999)).errorinfo.code);
  EXPECT_NE(kfgr__vs_sipproviderinfo3_get(trunktest::make_id(999999)).errorinfo.code, 0u);
  EXPECT_NE(kfgr__vs_sipproviderinfo2_get(trunktest::make_id(999999)).errorinfo.code, 0u);

  // Both later lists, in one batch and in batches of one.
  for (const unsigned batch : {10u, 1u}) {
    SCOPED_TRACE(batch);
    std::vector<std::string> three, two;
    for (int form : {3, 2}) {
      SCOPED_TRACE(form);
      auto cookie = kfgr__vs_sipprovidersearch_begin({VS_SIPPROVIDERSEARCH_ALL, trunktest::make_id(0)});
      ASSERT_EQ(cookie.ok, 1u);
      vs_cookie_t at = cookie.value;
      // One batch of either form: its count is its list's length, each entry is kept as its
      // name and later fields, and the search goes on from its cookie.
      auto take = [&](const auto& next, u_int len, const auto* entries, std::vector<std::string>& out) {
        EXPECT_EQ(next.value.n, len);
        for (u_int i = 0; i < len; ++i)
          out.push_back(text(entries[i].name.sipprovidername) + " " + later_fields(entries[i]));
        at = next.value.cookie;
      };
      for (int round = 0; round < 3; ++round) {
        if (form == 3) {
          auto next = kfgr__vs_sipprovidersearch_next3(at, batch);
          ASSERT_EQ(next.ok, 1u) << next.errorinfo.code;
          const auto& list = next.value.sipproviderinfo3list;
          take(next, list.vs_sipproviderinfo3list_t_len, list.vs_sipproviderinfo3list_t_val, three);
        } else {
          auto next = kfgr__vs_sipprovidersearch_next2(at, batch);
          ASSERT_EQ(next.ok, 1u) << next.errorinfo.code;
          const auto& list = next.value.sipproviderinfo2list;
          take(next, list.vs_sipproviderinfo2list_t_len, list.vs_sipproviderinfo2list_t_val, two);
        }
      }
      kfgr__vs_sipprovidersearch_end(cookie.value);
    }
    EXPECT_EQ(three, (std::vector<std::string>{"Later " + fields, "Older 0/4294967295/0/0/0/0/0/0/0/0/0/0//0/"}));
    EXPECT_EQ(two, (std::vector<std::string>{"Later 1/2/3/4/5/6", "Older 0/4294967295/0/0/0/0"}));
  }
  vs_cookie_t bad{};
  EXPECT_NE(kfgr__vs_sipprovidersearch_next3(bad, 10).errorinfo.code, 0u);
  EXPECT_NE(kfgr__vs_sipprovidersearch_next2(bad, 10).errorinfo.code, 0u);

  // An older change keeps what only the later records carry.
  vs_sipproviderinfo_t renamed = plain.value;
  std::strcpy(renamed.name.sipprovidername, "Renamed");
  ASSERT_EQ(kfgr__vs_sipproviderinfo_set(renamed).ok, 1u);
  EXPECT_EQ(later_fields(kfgr__vs_sipproviderinfo3_get(id).value), fields);

  // Version 11 changes its own fields and keeps the others.
  vs_sipproviderinfo2_t change2 = kfgr__vs_sipproviderinfo2_get(id).value;
  change2.trunktype = 0, change2.uamode = 1, change2.authentication = 9;
  std::strcpy(change2.name.sipprovidername, "Eleven");
  auto set2 = kfgr__vs_sipproviderinfo2_set(change2);
  ASSERT_EQ(set2.ok, 1u) << set2.errorinfo.code;
  EXPECT_EQ(later_fields(set2.value), "0/1/3/4/5/9");
  EXPECT_EQ(text(set2.value.name.sipprovidername), "Eleven");
  reopen();
  read = kfgr__vs_sipproviderinfo3_get(id);
  EXPECT_EQ(later_fields(read.value), "0/1/3/4/5/9/30/5070/7/1/1/2/clip-value/1/ddi.example");
  EXPECT_EQ(std::string(read.value.swschalter.swschalter, 128), low + high) << "the switches from the 65th on stay";
  EXPECT_EQ(text(read.value.name.sipprovidername), "Eleven");
  change2.id = trunktest::make_id(999999);
  EXPECT_NE(kfgr__vs_sipproviderinfo2_set(change2).errorinfo.code, 0u);

  // Version 15 changes a field of its own; a refused change keeps everything.
  vs_sipproviderinfo3_t change3 = read.value;
  change3.keepalive = 45;
  change3.swschalter.swschalter[127] = 'x';
  auto set3 = kfgr__vs_sipproviderinfo3_set(change3);
  ASSERT_EQ(set3.ok, 1u) << set3.errorinfo.code;
  EXPECT_EQ(set3.value.keepalive, 45u);
  EXPECT_EQ(set3.value.swschalter.swschalter[127], 'x');
  EXPECT_EQ(kfgr__vs_sipproviderinfo3_get(id).value.keepalive, 45u);
  EXPECT_EQ(kfgr__vs_sipproviderinfo3_get(id).value.swschalter.swschalter[127], 'x');
  change3 = kfgr__vs_sipproviderinfo3_get(id).value;
  change3.keepalive = 60;
  std::strcpy(change3.name.sipprovidername, "Older");
  EXPECT_EQ(kfgr__vs_sipproviderinfo3_set(change3).errorinfo.code, 434u) << "the name is taken";
  EXPECT_EQ(kfgr__vs_sipproviderinfo3_get(id).value.keepalive, 45u);

  // Version 11 makes a provider with its own fields; those of version 15 start empty.
  vs_sipproviderinfo2_t in2 = kfgr__vs_sipproviderinfo2_default().value;
  std::strcpy(in2.name.sipprovidername, "Made11");
  in2.arrbelkz[0] = in2.arrrbelkz[0] = trunktest::code4("73");
  in2.trunktype = 1, in2.uamode = 0, in2.dditype = 2, in2.maxregistrations = 3, in2.registration = 1, in2.authentication = 1;
  auto made2 = kfgr__vs_sipprovider2_create(in2);
  ASSERT_EQ(made2.ok, 1u) << made2.errorinfo.code;
  EXPECT_EQ(later_fields(made2.value), "1/0/2/3/1/1");
  EXPECT_EQ(later_fields(kfgr__vs_sipproviderinfo3_get(made2.value.id).value), "1/0/2/3/1/1/0/0/0/0/0/0//0/");
  EXPECT_EQ(text(kfgr__vs_sipproviderinfo_get(made2.value.id).value.name.sipprovidername), "Made11");

  // Deleted and made again with the same id: a trunk without a user-agent mode.
  ASSERT_EQ(kfgr__vs_sipprovider_delete(id).ok, 1u);
  EXPECT_NE(kfgr__vs_sipproviderinfo3_get(id).errorinfo.code, 0u);
  const uint32_t again = create_provider("Again", "74");
  ASSERT_EQ(again, trunktest::id_of(id)) << "the id comes back from the free pool";
  EXPECT_EQ(later_fields(kfgr__vs_sipproviderinfo3_get(id).value), "0/4294967295/0/0/0/0/0/0/0/0/0/0//0/");
  EXPECT_EQ(kfgr__vs_sipproviderinfo3_get(id).value.swschalter.swschalter[64], 0);
}

}  // namespace
