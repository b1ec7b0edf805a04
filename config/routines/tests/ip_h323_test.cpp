// H.323 domains (a trunk group with four IP-trunk channels on one controller module) and their
// subscribers (gatekeeper entries: MAC address, domain prefix + own number, time to live).
#include "kfgr/helpers.h"
#include <array>
#include "trunks_fixture.h"

namespace {

using trunktest::id_of;
using trunktest::make_id;

// Drives the routines for H.323 domains and their subscribers through a fixture and checks both
// the answers and the stored records. A test takes a proposal, alters it, creates a domain from it
// and hangs subscribers on that domain. It then reads back through the routines or straight from
// the database, where counts show whether a refused or failed call left anything behind. The
// proposal has to be fetched before the module carries a domain, so the fixture keeps the first
// one for later calls.
vs_macaddr_t mac(const char* oui, const char* no) {
  vs_macaddr_t m{};
  std::memcpy(m.oui, oui, std::min<size_t>(std::strlen(oui), 8));
  std::memcpy(m.no, no, std::min<size_t>(std::strlen(no), 8));
  return m;
}

// Creating helpers such as create and add_subscriber go through the routines under test, while
// raw_domain, channels, entry and the counters use the database directly and so do not depend on
// what the routines report. GoogleTest builds a new fixture object for each test, so the kept
// proposal does not carry over from one to the next.
class H323 : public trunktest::Trunks {
 protected:
  // The proposal for the seeded controller, taken once (it is refused once the module carries a
  // domain), with a name and prefix of the test's own.
  vs_h323dominfo_t proposal(const char* name = "Campus", const char* prefix = "77") {
    if (!have_default_) {
      auto d = kfgr__vs_h323dominfo_default({});
      EXPECT_EQ(d.ok, 1u) << d.errorinfo.code;
      default_ = d.value;
      have_default_ = true;
    }
    vs_h323dominfo_t in = default_;
    // The copy below brings no terminator, so the proposed name has to be cleared first. Otherwise
    // "Campus" over "H323-Domain 3" would read "Campusomain 3".
    std::memset(in.name.h323domname, 0, sizeof(in.name.h323domname));
    std::memcpy(in.name.h323domname, name, std::strlen(name));
    in.h323domprefixinfo.prefix = trunktest::code4(prefix);
    return in;
  }
  vs_h323dominfo_t create(const vs_h323dominfo_t& in) {
    auto r = kfgr__vs_h323dom_create(in);
    // A failed expectation does not stop the test here, and the value is returned either way. A
    // test that cannot go on without the domain has to check the id itself.
    EXPECT_EQ(r.ok, 1u) << "status " << r.errorinfo.code;
    return r.value;
  }
  // A domain record written directly on a module position (for numbers and names only).
  void raw_domain(uint8_t frame, uint8_t slot, uint8_t dom_nr, const char* name) {
    uint8_t d[DBX__R30201_H323_DOM_SERVER_SIZE] = {};
    // The record begins with its id, which comes from the pool of long ids like any other, so it
    // cannot clash with ids the routines take later.
    platform::put_u32(d, 0, kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
    d[DBX__A30201_RAHMENNR_OFFSET] = frame;
    d[DBX__A30201_EINBAUPLATZ_OFFSET] = slot;
    d[DBX__A30201_DOM_NR_OFFSET] = dom_nr;
    std::memcpy(d + DBX__A30201_SERV_NAME_OFFSET, name, std::strlen(name));
    // ASSERT_EQ needs a function returning void and leaves just this helper on failure; the
    // calling test goes on.
    ASSERT_EQ(dbv302__01_crt_h323_dom_server(d, client()), 0u);
  }
  // {trunk number, local port, partner port} of each channel, by trunk number.
  std::vector<std::array<uint16_t, 3>> channels(uint32_t trunk_id) {
    std::vector<std::array<uint16_t, 3>> out;
    // The buffer holds a 16-byte header and up to 54 entries of three bytes. Its size is put in
    // the first two bytes before the call, and the number of entries is read at offset 4
    // afterwards.
    uint8_t list[16 + 3 * 54] = {};
    platform::put_u16(list, 0, sizeof(list));
    if (dbv070__12_get_bndl_ass_iptr(&trunk_id, list, client()) != 0) return out;
    for (uint32_t i = 0; i < platform::get_u32(list, 4); ++i) {
      uint8_t t[DBX__R30001_IP_TRUNK_SIZE];
      // Each three-byte entry serves as the key of its channel's trunk record. A channel without a
      // readable record is left out, so the gap shows as a shorter list in the caller's size
      // check.
      if (dbv300__03_get_ip_trunk(list + 16 + 3 * i, t, client()) != 0) continue;
      out.push_back({platform::get_u16(t, DBX__A30001_TRUNK_NR_OFFSET), platform::get_u16(t, DBX__A30001_IP_PORTNR_OFFSET),
                     platform::get_u16(t, DBX__A30001_PARTNER_IP_PORT_OFFSET)});
    }
    // Arrays compare by their first element first, here the trunk number, so the result does not
    // depend on the order in which the channels are stored.
    std::sort(out.begin(), out.end());
    return out;
  }
  size_t count_ip_trunks() {
    return records(DBX__C30001_REA, 3, DBX__A30001_RAHMENNR_OFFSET, DBX__R30001_IP_TRUNK_SIZE).size();
  }
  size_t count_h323_ports() {
    size_t n = 0;
    for (const auto& p : records(DBX__C01301_REA, 3, DBX__A01301_RAHMENNR_OFFSET, DBX__R01301_ANSCHLUSS_SIZE))
      n += p[DBX__A01301_TYP_OFFSET] == 20;
    return n;
  }
  size_t count_domains() { return records(DBX__A30201_ID, 4, 0, DBX__R30201_H323_DOM_SERVER_SIZE).size(); }
  size_t count_gateways() {
    return records(DBX__C30301_RE, 2, DBX__A30301_RAHMENNR_OFFSET, DBX__R30301_SIGNAL_GATEWAY_SIZE).size();
  }
  // A subscriber of a domain with a number and the last byte of its MAC address.
  vs_h323tlninfo_t subscriber(const vs_h323dominfo_t& dom, const char* number, unsigned mac_last,
                              vs_tristate_t ttl = VS_TRISTATE_ON, int minutes = 5) {
    vs_h323tlninfo_t in{};
    in.tlnrnr = trunktest::code4(number);
    char no[9];
    // The mask keeps the last part to two hex digits, so the text is eight characters and fits
    // with its terminator: 10 gives 00-00-0A.
    std::snprintf(no, sizeof(no), "00-00-%02X", mac_last & 0xFF);
    in.tlnkey = mac("00-1A-2B", no);
    in.ttl = ttl;
    in.ttlwert = minutes;
    // Only the id of the domain is handed over; the rest of the nested domain stays zero.
    in.h323dominfo.h323domid = dom.h323domid;
    in.status.btzus = VS_BTZUS_NICHT_GESPERRT;
    return in;
  }
  uint32_t add_subscriber(const vs_h323dominfo_t& dom, const char* number, unsigned mac_last) {
    auto r = kfgr__vs_h323tln_create(subscriber(dom, number, mac_last));
    EXPECT_EQ(r.ok, 1u) << number << " status " << r.errorinfo.code;
    return id_of(r.value.h323tlnid);
  }
  // The stored gatekeeper entry of a subscriber.
  std::vector<uint8_t> entry(uint32_t id) {
    std::vector<uint8_t> e(DBX__R30501_GK_TRANS_TAB_SIZE);
    EXPECT_EQ(dbv305__04_get_gktt_by_id(&id, e.data(), client()), 0u);
    return e;
  }
  std::string rnr_of(uint32_t id) {
    auto e = entry(id);
    // A number may fill all 13 characters of its field without a terminator, so the length is
    // bounded instead of relying on one.
    return std::string(reinterpret_cast<const char*>(e.data() + DBX__A30501_RNR_OFFSET),
                       strnlen(reinterpret_cast<const char*>(e.data() + DBX__A30501_RNR_OFFSET), 13));
  }
  vs_h323dominfo_t default_{};
  bool have_default_ = false;
  size_t count_entries() { return records(DBX__A30501_ID, 4, 0, DBX__R30501_GK_TRANS_TAB_SIZE).size(); }
};

TEST_F(H323, DomainCreateReadAndDelete) {
  vs_h323dominfo_t in = proposal();
  EXPECT_STREQ(in.name.h323domname, "Campus");
  EXPECT_EQ(in.bg.e, 17u);
  vs_h323dominfo_t made = create(in);
  uint32_t id = id_of(made.h323domid);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(made.domnr, 18u);  // frame 1 + slot 17
  EXPECT_EQ(made.status.btzus, VS_BTZUS_FREIGABE);

  auto got = kfgr__vs_h323dominfo_get(made.h323domid);
  ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
  EXPECT_EQ(got.value.domnr, 18u);
  EXPECT_STREQ(got.value.name.h323domname, "Campus");
  EXPECT_EQ(id_of(got.value.bg.bgid), id_of(in.bg.bgid));
  EXPECT_EQ(std::string(got.value.h323domprefixinfo.prefix.tlnrnr, 2), "77");
  EXPECT_EQ(got.value.h323domprefixinfo.wahlbewmask, 0x21u);
  EXPECT_EQ(got.value.status.btzus, VS_BTZUS_FREIGABE);
  EXPECT_EQ(got.value.h323domsperrart, VS_H323DOMSPERRART_NONE);
  uint32_t trunk_id = id_of(got.value.ipbndlinfo.bndlid);
  ASSERT_NE(trunk_id, 0u);
  EXPECT_EQ(id_of(made.ipbndlinfo.bndlid), trunk_id);

  // Four channels: trunk numbers 241, 271, ... and UDP ports 8200/8201, 8202/8203, ...
  auto ch = channels(trunk_id);
  ASSERT_EQ(ch.size(), 4u);
  // The trunk numbers step by 30 and the ports by 2, since each channel takes a pair: the fourth
  // one has trunk 331 and the ports 8206 and 8207.
  for (uint16_t k = 0; k < 4; ++k) {
    EXPECT_EQ(ch[k][0], 241 + 30 * k);
    EXPECT_EQ(ch[k][1], 8200 + 2 * k);
    EXPECT_EQ(ch[k][2], 8201 + 2 * k);
  }
  EXPECT_EQ(count_h323_ports(), 4u);
  EXPECT_EQ(count_gateways(), 1u);

  // Deleting the domain takes its subscribers with it.
  add_subscriber(made, "20", 1);
  add_subscriber(made, "21", 2);
  ASSERT_EQ(count_entries(), 2u);
  ASSERT_EQ(kfgr__vs_h323dom_delete(made.h323domid).ok, 1u);
  EXPECT_EQ(count_entries(), 0u);
  uint8_t rec[DBX__R09201_RNR_SIZE];
  // The prefix is looked up in groups 1 and 7. Both entries have to go with the domain, or the
  // number would stay taken.
  EXPECT_FALSE(number(1, "77", rec));
  EXPECT_FALSE(number(7, "77", rec));
  EXPECT_EQ(count_trunks(), 0u);
  EXPECT_EQ(count_ip_trunks(), 0u);
  EXPECT_EQ(count_h323_ports(), 0u);
  EXPECT_EQ(count_domains(), 0u);
  EXPECT_EQ(count_gateways(), 0u);
  // A second deletion and a read of the same id fail with different codes, 214 and 20.
  EXPECT_EQ(kfgr__vs_h323dom_delete(made.h323domid).errorinfo.code, 214u);
  EXPECT_EQ(kfgr__vs_h323dominfo_get(made.h323domid).errorinfo.code, 20u);
}

TEST_F(H323, RefusedDomainsWriteNothing) {
  // This record sits on another module and supplies the name that one case collides with. It is
  // also why the count of domains stays at 1 in the loop and not at 0.
  raw_domain(2, 16, 5, "Taken");
  struct Case {
    const char* what;
    void (*change)(vs_h323dominfo_t&);
    uint32_t status;
  } cases[] = {
      {"no module", [](vs_h323dominfo_t& v) { v.bg.bgid = make_id(0); }, 12},
      {"unknown module", [](vs_h323dominfo_t& v) { v.bg.bgid = make_id(4242); }, 12},
      {"prefix of letters", [](vs_h323dominfo_t& v) { v.h323domprefixinfo.prefix = trunktest::code4("7a"); }, 12},
      {"empty name", [](vs_h323dominfo_t& v) { std::memset(v.name.h323domname, 0, 64); }, 12},
      {"name of another domain", [](vs_h323dominfo_t& v) { std::strcpy(v.name.h323domname, "Taken"); }, 12},
      {"module address", [](vs_h323dominfo_t& v) { std::strcpy(v.bg_ipaddr.ipaddr, "300.1.1.1"); }, 19},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy of the proposal, so exactly one thing is wrong with it
    // and the status can be put down to that change.
    vs_h323dominfo_t in = proposal();
    c.change(in);
    EXPECT_EQ(kfgr__vs_h323dom_create(in).errorinfo.code, c.status) << c.what;
    EXPECT_EQ(count_trunks(), 0u) << c.what;
    EXPECT_EQ(count_ip_trunks(), 0u) << c.what;
    EXPECT_EQ(count_domains(), 1u) << c.what;
  }
  vs_h323dominfo_t in = proposal();
  create(in);
  // Name and prefix differ from the first domain's, so the module is the only thing left to
  // refuse.
  EXPECT_EQ(kfgr__vs_h323dom_create(proposal("Second", "78")).errorinfo.code, 12u);  // one per module
  // Once every module carries a domain there is nothing left to propose.
  EXPECT_EQ(kfgr__vs_h323dominfo_default({}).errorinfo.code, 313u);
}

TEST_F(H323, ModuleWithThreeFreePortsIsRefused) {
  vs_h323dominfo_t in = proposal();
  uint8_t frame = static_cast<uint8_t>(in.bg.r), slot = static_cast<uint8_t>(in.bg.e);
  {
    // The occupying records are committed together before the creation runs, and the block ends
    // the transaction object so that the routine does not run inside it.
    kfgr_transaction tx;
    // Ports 187 to 237 are 51 ports. The three left over are one short of the four channels a
    // domain needs.
    for (uint8_t port = 187; port <= 237; ++port) {
      uint8_t t[DBX__R30001_IP_TRUNK_SIZE] = {};
      t[DBX__A30001_RAHMENNR_OFFSET] = frame;
      t[DBX__A30001_EINBAUPLATZ_OFFSET] = slot;
      t[DBX__A30001_ANSCHLUSSNR_OFFSET] = port;
      // Each trunk number is different, 20187 for the first port, and lies far from the range
      // starting at 241 that a domain's channels use.
      platform::put_u16(t, DBX__A30001_TRUNK_NR_OFFSET, static_cast<uint16_t>(20000 + port));
      ASSERT_EQ(dbv300__01_crt_ip_trunk(t, client()), 0u);
      uint8_t key[3] = {frame, slot, port}, rec[DBX__R01301_ANSCHLUSS_SIZE];
      ASSERT_EQ(dbv013__01_get_anschluss(key, rec, client()), 0u);
      // The port record is read, changed in its type and written back whole, so its other fields
      // keep their values. Type 19 also keeps these ports out of count_h323_ports.
      rec[DBX__A01301_TYP_OFFSET] = 19;
      ASSERT_EQ(dbv013__01_set_anschluss(key, rec, client()), 0u);
    }
    ASSERT_EQ(tx.commit(), 0u);
  }
  EXPECT_EQ(kfgr__vs_h323dom_create(in).errorinfo.code, 174u);
  EXPECT_EQ(count_trunks(), 0u);
  EXPECT_EQ(count_domains(), 0u);
}

TEST_F(H323, DomainNumbersStayUnique) {
  // A domain elsewhere already bears 18, the number frame 1 + slot 17 would give.
  raw_domain(2, 16, 18, "Elsewhere");
  vs_h323dominfo_t made = create(proposal());
  // Frame 1 + slot 17 = 18 is taken, so the next number is given. The read below shows that 19 is
  // stored and not merely returned.
  EXPECT_EQ(made.domnr, 19u);
  EXPECT_EQ(kfgr__vs_h323dominfo_get(made.h323domid).value.domnr, 19u);
  EXPECT_EQ(count_domains(), 2u);
}

TEST_F(H323, DefaultNameCountsTheDomains) {
  raw_domain(2, 16, 30, "One");
  raw_domain(2, 15, 31, "Two");
  auto d = kfgr__vs_h323dominfo_default({});
  ASSERT_EQ(d.ok, 1u) << d.errorinfo.code;
  // Two domains exist, so the proposal is the third. It counts records and ignores the numbers 30
  // and 31 that they bear. Creation goes another way and derives the number from frame and slot,
  // 18 in DomainCreateReadAndDelete.
  EXPECT_STREQ(d.value.name.h323domname, "H323-Domain 3");
  EXPECT_EQ(d.value.domnr, 3u);
  EXPECT_EQ(d.value.h323domsperrart, VS_H323DOMSPERRART_ALL);
  EXPECT_EQ(d.value.h323domprefixinfo.wahlbewmask, 33u);
  EXPECT_EQ(d.value.ipbndlinfo.amtsber, VS_AMTSBER_STUFE7);
}

TEST_F(H323, CheckCodesOfNamesAndPrefixes) {
  vs_h323dominfo_t made = create(proposal("Campus", "77"));
  struct Case {
    const char* name;
    const char* prefix;
    bool own;  // checked as the existing domain
    uint32_t code;
  } cases[] = {
      {"Other", "78", false, 0},  {"Campus", "78", false, 1}, {"Campus", "77", true, 0},
      {"", "78", false, 1},       {"Other", "7a", false, 2},  {"Other", "", false, 2},
      {"Other", "77", false, 2},  // the prefix number exists
      {"Other", "7", false, 2},   // a longer number begins with it
      {"Other", "771", false, 2}, // it begins with an existing number
      {"Campus", "771", true, 0}, // ... its own prefix
  };
  for (const Case& c : cases) {
    vs_h323dominfo_check_arg_t arg{};
    arg.context = VS_H323DOMINFOCHECKCONTEXT_NEW;
    // The module already carries a domain, so a new proposal would be refused here. This works
    // because the call at the top of the test has filled the fixture's copy.
    arg.h323dominfo = proposal(c.name, c.prefix);
    // The id alone marks the domain as its own; the context stays NEW in all cases. With the id
    // set, its name and prefix no longer count as taken.
    if (c.own) arg.h323dominfo.h323domid = made.h323domid;
    auto r = kfgr__vs_h323dominfo_check(arg);
    // A refused name or prefix is still a successful check: ok is 1 and the verdict is in the
    // value, 1 for the name and 2 for the prefix. An unknown domain id, as at the end of this
    // test, fails the call itself.
    ASSERT_EQ(r.ok, 1u) << c.name << "/" << c.prefix << " status " << r.errorinfo.code;
    EXPECT_EQ(r.value.h323checkerrorcode, c.code) << c.name << "/" << c.prefix;
  }
  vs_h323dominfo_t ch = kfgr__vs_h323dominfo_get(made.h323domid).value;
  // The name is written before the prefix is refused: the change leaves both as they were.
  std::strcpy(ch.name.h323domname, "Changed");
  ch.h323domprefixinfo.prefix = trunktest::code4("7a");
  EXPECT_EQ(kfgr__vs_h323dominfo_set(ch).errorinfo.code, 296u);
  // Without transactions there is no rollback, and the name written first would remain, so the old
  // name can be expected only where the engine serves them.
  if (transactions_served()) {
    EXPECT_STREQ(kfgr__vs_h323dominfo_get(made.h323domid).value.name.h323domname, "Campus");
  }
  vs_h323dominfo_check_arg_t gone{};
  gone.h323dominfo = proposal("X", "78");
  gone.h323dominfo.h323domid = make_id(4242);
  EXPECT_EQ(kfgr__vs_h323dominfo_check(gone).errorinfo.code, 281u);
}

TEST_F(H323, CreationFailingAtTheLastChannelChangesNothing) {
  if (!transactions_served()) GTEST_SKIP() << "engine serves no routine transactions";
  vs_h323dominfo_t in = proposal();
  // Port 190 is unassigned but already carries an IP-trunk record: the fourth channel fails.
  uint8_t trunk[DBX__R30001_IP_TRUNK_SIZE] = {};
  trunk[DBX__A30001_RAHMENNR_OFFSET] = static_cast<uint8_t>(in.bg.r);
  trunk[DBX__A30001_EINBAUPLATZ_OFFSET] = static_cast<uint8_t>(in.bg.e);
  trunk[DBX__A30001_ANSCHLUSSNR_OFFSET] = 190;
  platform::put_u16(trunk, DBX__A30001_TRUNK_NR_OFFSET, 9999);
  ASSERT_EQ(dbv300__01_crt_ip_trunk(trunk, client()), 0u);
  // The counts are taken after the blocking trunk record is written, so it is part of the state to
  // which everything must return.
  size_t trunks = count_trunks(), routes = count_routes(), numbers = count_numbers(), reverse = count_reverse(),
         ip = count_ip_trunks(), ports = count_h323_ports(), domains = count_domains(), gateways = count_gateways(),
         terminals = count_terminals();
  EXPECT_EQ(kfgr__vs_h323dom_create(in).errorinfo.code, 11u);
  EXPECT_EQ(count_trunks(), trunks);
  EXPECT_EQ(count_routes(), routes);
  EXPECT_EQ(count_numbers(), numbers);
  // Any number record still present fails the test and is printed with its group and text, which a
  // bare count would not show. This expects a database that holds no such records beforehand.
  for (const auto& n : records(DBX__A09201_ID, 4, 0, DBX__R09201_RNR_SIZE))
    ADD_FAILURE() << "group " << int(n[13]) << " " << std::string(reinterpret_cast<const char*>(n.data() + 4), 9).c_str() << " erg " << int(n[DBX__A09201_RNR_BEW_ERG_OFFSET]);
  EXPECT_EQ(count_reverse(), reverse);
  EXPECT_EQ(count_ip_trunks(), ip);
  EXPECT_EQ(count_h323_ports(), ports);
  EXPECT_EQ(count_domains(), domains);
  EXPECT_EQ(count_gateways(), gateways);
  EXPECT_EQ(count_terminals(), terminals);
  // The prefix is still free for the next creation.
  ASSERT_EQ(dbv300__01_del_ip_trunk(&trunk[DBX__A30001_RAHMENNR_OFFSET], client()), 0u);
  EXPECT_NE(id_of(create(in).h323domid), 0u);
}

TEST_F(H323, ChangeOfNamePrefixAndLock) {
  vs_h323dominfo_t made = create(proposal("Campus", "77"));
  uint32_t a = add_subscriber(made, "20", 1), b = add_subscriber(made, "315", 2);
  vs_h323dominfo_t v = kfgr__vs_h323dominfo_get(made.h323domid).value;
  // Writing back what was read must succeed: the domain's own name and prefix are not to be taken
  // for duplicates.
  EXPECT_EQ(kfgr__vs_h323dominfo_set(v).ok, 1u);  // unchanged

  std::strcpy(v.name.h323domname, "Renamed");
  // The new prefix is shorter than the old one, so the stored length has to change with it: 77 +
  // 20 becomes 6 + 20, with a length of 1.
  v.h323domprefixinfo.prefix = trunktest::code4("6");
  auto set = kfgr__vs_h323dominfo_set(v);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  EXPECT_STREQ(set.value.name.h323domname, "Renamed");
  EXPECT_EQ(std::string(set.value.h323domprefixinfo.prefix.tlnrnr, 1), "6");
  EXPECT_EQ(id_of(set.value.ipbndlinfo.bndlid), id_of(v.ipbndlinfo.bndlid));
  // Every subscriber's number moves behind the new prefix; the old prefix number is gone.
  EXPECT_EQ(rnr_of(a), "620");
  EXPECT_EQ(rnr_of(b), "6315");
  EXPECT_EQ(entry(a)[DBX__A30501_BEL_KZ_LAENGE_OFFSET], 1u);
  uint8_t rec[DBX__R09201_RNR_SIZE];
  EXPECT_FALSE(number(1, "77", rec));
  EXPECT_TRUE(number(1, "6", rec));
  // The subscriber's own number is what remains behind the prefix, so 6315 with a prefix length of
  // 1 still reads as 315.
  EXPECT_STREQ(kfgr__vs_h323tlninfo_get(make_id(b)).value.tlnrnr.tlnrnr, "315");

  // Locks: all (domain and gateway marked), external only (gateway marked), none.
  struct Case {
    vs_btzus_t btzus;
    vs_h323domsperrart_t kind;
    vs_h323domsperrart_t read_kind;
    vs_btzus_t read_btzus;
  } cases[] = {
      {VS_BTZUS_GESPERRT, VS_H323DOMSPERRART_ALL, VS_H323DOMSPERRART_ALL, VS_BTZUS_GESPERRT},
      {VS_BTZUS_GESPERRT, VS_H323DOMSPERRART_EXTERN, VS_H323DOMSPERRART_EXTERN, VS_BTZUS_GESPERRT},
      {VS_BTZUS_NICHT_GESPERRT, VS_H323DOMSPERRART_NONE, VS_H323DOMSPERRART_NONE, VS_BTZUS_FREIGABE},
  };
  for (const Case& c : cases) {
    // Each case starts from the stored state, so the lock set by the case before is really
    // replaced. Releasing is requested as NICHT_GESPERRT but reads back as FREIGABE.
    v = kfgr__vs_h323dominfo_get(made.h323domid).value;
    v.status.btzus = c.btzus;
    v.h323domsperrart = c.kind;
    auto r = kfgr__vs_h323dominfo_set(v);
    ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
    EXPECT_EQ(r.value.h323domsperrart, c.read_kind);
    EXPECT_EQ(r.value.status.btzus, c.read_btzus);
  }
  v.h323domid = make_id(4242);
  EXPECT_EQ(kfgr__vs_h323dominfo_set(v).errorinfo.code, 20u);
}

TEST_F(H323, DomainSearchListsAllOrOneModule) {
  vs_h323dominfo_t made = create(proposal());
  struct Case {
    vs_h323domsearch_t kind;
    uint32_t bgid;
    uint32_t n;
    uint32_t found;
  } cases[] = {
      {VS_H323DOMSEARCH_ALL, 0, 25, 1},
      {VS_H323DOMSEARCH_SBG, id_of(made.bg.bgid), 10, 1},
      {VS_H323DOMSEARCH_SBG, 4242, 10, 0},
      {VS_H323DOMSEARCH_ALL, 0, 0, 0},
  };
  for (const Case& c : cases) {
    auto cookie = kfgr__vs_h323domsearch_begin({c.kind, make_id(c.bgid)});
    ASSERT_EQ(cookie.ok, 1u);
    auto next = kfgr__vs_h323domsearch_next({cookie.value, c.n});
    ASSERT_EQ(next.ok, 1u);
    EXPECT_EQ(next.value.n, c.found) << c.kind << " " << c.bgid;
    EXPECT_EQ(next.value.h323dominfolist.vs_h323dominfolist_t_len, c.found);
    // The list may be empty, so its first element is touched only when a hit is expected. The
    // returned cookie carries the position: a second call with it finds nothing more.
    if (c.found) {
      EXPECT_EQ(id_of(next.value.h323dominfolist.vs_h323dominfolist_t_val[0].h323domid), id_of(made.h323domid));
      EXPECT_EQ(kfgr__vs_h323domsearch_next({next.value.cookie, 10}).value.n, 0u);
    }
    EXPECT_EQ(kfgr__vs_h323domsearch_end(next.value.cookie).ok, 1u);
  }
}

}  // namespace

namespace {

using trunktest::id_of;
using trunktest::make_id;

TEST_F(H323, SubscriberRoundTripAndTimeToLive) {
  vs_h323dominfo_t dom = create(proposal("Campus", "77"));
  // Minutes are stored as seconds; with the switch off nothing is stored and 1 reads back.
  struct Case {
    const char* number;
    vs_tristate_t ttl;
    int minutes;
    uint32_t stored;
    vs_tristate_t read_ttl;
    int read_minutes;
  } cases[] = {
      {"20", VS_TRISTATE_ON, 5, 300, VS_TRISTATE_ON, 5},
      {"21", VS_TRISTATE_OFF, 30, 0, VS_TRISTATE_OFF, 1},
      {"22", VS_TRISTATE_ON, 0, 0, VS_TRISTATE_OFF, 1},
  };
  unsigned mac_last = 1;
  // Five minutes are stored as 5 * 60 = 300 seconds. Zero minutes with the switch on store 0, the
  // same as switched off, so both read back as OFF with the value 1.
  for (const Case& c : cases) {
    vs_h323tlninfo_t in = subscriber(dom, c.number, mac_last++, c.ttl, c.minutes);
    in.status.btzus = VS_BTZUS_GESPERRT;
    auto made = kfgr__vs_h323tln_create(in);
    ASSERT_EQ(made.ok, 1u) << c.number << " status " << made.errorinfo.code;
    EXPECT_EQ(made.value.ttlwert, c.read_minutes) << c.number;
    EXPECT_EQ(made.value.status.btzus, VS_BTZUS_GESPERRT);
    uint32_t id = id_of(made.value.h323tlnid);
    auto e = entry(id);
    EXPECT_EQ(platform::get_u32(e.data(), DBX__A30501_TIME_TO_LIVE_OFFSET), c.stored) << c.number;
    EXPECT_EQ(rnr_of(id), std::string("77") + c.number);
    // The stored number is prefix and own number together, such as 7720, and this length of 2
    // tells where to split it on reading.
    EXPECT_EQ(e[DBX__A30501_BEL_KZ_LAENGE_OFFSET], 2u);
    EXPECT_EQ(e[DBX__A30501_SERVICE_ANFO_OFFSET], 1u);

    auto got = kfgr__vs_h323tlninfo_get(made.value.h323tlnid);
    ASSERT_EQ(got.ok, 1u) << got.errorinfo.code;
    EXPECT_STREQ(std::string(got.value.tlnrnr.tlnrnr, 2).c_str(), c.number);
    EXPECT_EQ(got.value.ttl, c.read_ttl) << c.number;
    EXPECT_EQ(got.value.ttlwert, c.read_minutes) << c.number;
    EXPECT_EQ(std::string(got.value.tlnkey.oui, 8), "00-1A-2B");
    EXPECT_EQ(got.value.status.btzus, VS_BTZUS_GESPERRT);
    EXPECT_EQ(got.value.name.h323tlnname[0], 0);
    EXPECT_EQ(id_of(got.value.h323dominfo.h323domid), id_of(dom.h323domid));
  }
  // An empty MAC address passes the new-number check but cannot be stored.
  vs_h323tlninfo_t no_mac = subscriber(dom, "40", 9);
  no_mac.tlnkey = vs_macaddr_t{};
  EXPECT_EQ(kfgr__vs_h323tln_create(no_mac).errorinfo.code, 148u);
  vs_h323tlninfo_check_arg_t arg{VS_H323TLNINFOCHECKCONTEXT_NEW, no_mac};
  EXPECT_EQ(kfgr__vs_h323tlninfo_check(arg).value.h323checkerrorcode, 8u);
  vs_h323tlninfo_t no_domain = subscriber(dom, "41", 10);
  no_domain.h323dominfo.h323domid = make_id(4242);
  EXPECT_EQ(kfgr__vs_h323tln_create(no_domain).errorinfo.code, 281u);
  vs_h323tlninfo_t negative = subscriber(dom, "42", 11, VS_TRISTATE_ON, -1);
  EXPECT_EQ(kfgr__vs_h323tln_create(negative).errorinfo.code, 12u);
  // The three entries come from the loop above; none of the refused creations left one behind.
  EXPECT_EQ(count_entries(), 3u);
}

TEST_F(H323, SubscriberNumbersAreComparedBehindThePrefix) {
  vs_h323dominfo_t dom = create(proposal("Campus", "77"));
  uint32_t own = add_subscriber(dom, "123", 1);
  ASSERT_NE(own, 0u);
  struct Case {
    const char* number;
    unsigned mac_last;
    uint32_t code;    // check code
    uint32_t status;  // status of a creation
  } cases[] = {
      {"123", 2, 4, 303},  // the same number
      {"1234", 3, 4, 304},  // an entry begins the number
      {"12", 4, 4, 305},    // the number begins an entry
      {"124", 5, 0, 0},
      {"12a", 6, 4, 302},
      {"130", 1, 8, 301},   // the MAC address of another subscriber
  };
  // The check answers 4 for any fault of the number and 8 for the MAC address, while a creation
  // tells the faults apart by status. With 123 stored as 77123, the number 1234 would continue it
  // and 12 would be a beginning of it.
  for (const Case& c : cases) {
    vs_h323tlninfo_t in = subscriber(dom, c.number, c.mac_last);
    vs_h323tlninfo_check_arg_t arg{VS_H323TLNINFOCHECKCONTEXT_NEW, in};
    auto chk = kfgr__vs_h323tlninfo_check(arg);
    ASSERT_EQ(chk.ok, 1u) << c.number << " status " << chk.errorinfo.code;
    EXPECT_EQ(chk.value.h323checkerrorcode, c.code) << c.number;
    // The acceptable number 124 is only checked and not created, so the later cases still meet a
    // single entry and the count below stays 1.
    if (c.status) {
      EXPECT_EQ(kfgr__vs_h323tln_create(in).errorinfo.code, c.status) << c.number;
    }
  }
  EXPECT_EQ(count_entries(), 1u);
  // An unchanged subscriber is not compared with itself, neither its number nor its MAC address.
  auto got = kfgr__vs_h323tlninfo_get(make_id(own));
  ASSERT_EQ(got.ok, 1u);
  vs_h323tlninfo_check_arg_t self{VS_H323TLNINFOCHECKCONTEXT_CHANGE, got.value};
  EXPECT_EQ(kfgr__vs_h323tlninfo_check(self).value.h323checkerrorcode, 0u);
}

TEST_F(H323, SubscriberChange) {
  vs_h323dominfo_t dom = create(proposal("Campus", "77"));
  uint32_t id = add_subscriber(dom, "20", 1);
  add_subscriber(dom, "30", 2);
  vs_h323tlninfo_t v = kfgr__vs_h323tlninfo_get(make_id(id)).value;

  // Unchanged time to live and lock request: INDETERMINATE and SPERREN leave what is stored.
  v.ttl = VS_TRISTATE_INDETERMINATE;
  v.ttlwert = 99;
  v.status.btzus = VS_BTZUS_SPERREN;
  v.tlnrnr = trunktest::code4("21");
  v.tlnkey = mac("00-1A-2B", "00-00-0A");
  auto set = kfgr__vs_h323tlninfo_set(v);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  // The 99 is ignored and the 5 minutes from the creation remain, while number and MAC address do
  // change in the same call.
  EXPECT_EQ(set.value.ttlwert, 5);
  EXPECT_EQ(set.value.status.btzus, VS_BTZUS_FREIGABE);
  EXPECT_EQ(std::string(set.value.tlnrnr.tlnrnr, 2), "21");
  EXPECT_EQ(std::string(set.value.tlnkey.no, 8), "00-00-0A");
  EXPECT_EQ(rnr_of(id), "7721");

  v = set.value;
  v.ttl = VS_TRISTATE_ON;
  v.ttlwert = 10;
  v.status.btzus = VS_BTZUS_GESPERRT;
  set = kfgr__vs_h323tlninfo_set(v);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  // Ten minutes are 600 seconds. The temporary vector lives until the end of the full expression,
  // so reading through its pointer is valid here.
  EXPECT_EQ(platform::get_u32(entry(id).data(), DBX__A30501_TIME_TO_LIVE_OFFSET), 600u);
  EXPECT_EQ(set.value.status.btzus, VS_BTZUS_GESPERRT);

  struct Bad {
    const char* what;
    void (*change)(vs_h323tlninfo_t&);
    uint32_t status;
  } bad[] = {
      {"number of another", [](vs_h323tlninfo_t& s) { s.tlnrnr = trunktest::code4("30"); }, 303},
      {"MAC of another", [](vs_h323tlninfo_t& s) { s.tlnkey = mac("00-1A-2B", "00-00-02"); }, 301},
      {"no domain", [](vs_h323tlninfo_t& s) { s.h323dominfo.h323domid = make_id(0); }, 12},
      {"unknown domain", [](vs_h323tlninfo_t& s) { s.h323dominfo.h323domid = make_id(4242); }, 281},
      {"unknown subscriber", [](vs_h323tlninfo_t& s) { s.h323tlnid = make_id(4242); }, 293},
  };
  for (const Bad& b : bad) {
    // Each case starts from the last accepted state with one change, so a refusal cannot influence
    // the next case.
    vs_h323tlninfo_t in = set.value;
    b.change(in);
    EXPECT_EQ(kfgr__vs_h323tlninfo_set(in).errorinfo.code, b.status) << b.what;
  }
  // Had a refused change been partly stored, the first case would have left 7730 here.
  EXPECT_EQ(rnr_of(id), "7721");

  ASSERT_EQ(kfgr__vs_h323tln_delete(make_id(id)).ok, 1u);
  EXPECT_EQ(kfgr__vs_h323tlninfo_get(make_id(id)).errorinfo.code, 20u);
  EXPECT_EQ(kfgr__vs_h323tln_delete(make_id(id)).errorinfo.code, 20u);
}

TEST_F(H323, SubscriberDefaultNumbers) {
  vs_h323dominfo_t dom = create(proposal("Campus", "77"));
  add_subscriber(dom, "20", 1);
  struct Case {
    const char* from;
    const char* expected;
  } cases[] = {
      {"9999", ""},   // no successor
      {"30", "31"},   // the successor is free
      {"19", "21"},   // 20 is taken: the successor of the first entry
      {"", "21"},
  };
  // For 19 the successor 20 is taken, so the search goes on from the first entry, 20, and offers
  // 21. 9999 has no successor in four digits, and the call still succeeds, with an empty number.
  for (const Case& c : cases) {
    vs_h323tlninfo_default_arg_t arg{};
    // The domain is found through its module; no domain id is given, and the answer supplies it.
    arg.bgid = dom.bg.bgid;
    arg.tlnrnr = trunktest::code4(c.from);
    auto d = kfgr__vs_h323tlninfo_default(arg);
    ASSERT_EQ(d.ok, 1u) << c.from << " status " << d.errorinfo.code;
    EXPECT_EQ(std::string(d.value.tlnrnr.tlnrnr, strnlen(d.value.tlnrnr.tlnrnr, 4)), c.expected) << c.from;
    EXPECT_EQ(d.value.ttl, VS_TRISTATE_ON);
    EXPECT_EQ(d.value.status.btzus, VS_BTZUS_GESPERRT);
    EXPECT_EQ(id_of(d.value.h323dominfo.h323domid), id_of(dom.h323domid));
  }
  vs_h323tlninfo_default_arg_t none{};
  none.bgid = make_id(4242);
  EXPECT_EQ(kfgr__vs_h323tlninfo_default(none).errorinfo.code, 20u);
}

TEST_F(H323, SubscriberSearches) {
  vs_h323dominfo_t dom = create(proposal("Campus", "77"));
  // The numbers 20 to 31 and MAC endings 1 to 12 make twelve entries, more than one batch of ten.
  for (unsigned i = 0; i < 12; ++i) add_subscriber(dom, std::to_string(20 + i).c_str(), i + 1);
  auto walk = [&](vs_h323tlnsearch_t kind, uint32_t domain, uint32_t n) {
    std::vector<uint32_t> batches;
    auto cookie = kfgr__vs_h323tlnsearch_begin({kind, make_id(domain)});
    EXPECT_EQ(cookie.ok, 1u);
    vs_cookie_t c = cookie.value;
    // Five calls bound a search that does not end. The longest walk expected below takes four, the
    // last of them empty.
    for (int call = 0; call < 5; ++call) {
      auto next = kfgr__vs_h323tlnsearch_next({c, n});
      EXPECT_EQ(next.ok, 1u) << next.errorinfo.code;
      EXPECT_EQ(next.value.n, next.value.h323tlninfolist.vs_h323tlninfolist_t_len);
      batches.push_back(next.value.n);
      if (next.value.n) {
        const vs_h323tlninfo_t& first = next.value.h323tlninfolist.vs_h323tlninfolist_t_val[0];
        EXPECT_EQ(id_of(first.h323dominfo.h323domid), id_of(dom.h323domid));
      }
      c = next.value.cookie;
      if (!next.value.n) break;
    }
    EXPECT_EQ(kfgr__vs_h323tlnsearch_end(c).ok, 1u);
    return batches;
  };
  // A batch holds at most ten entries whatever is asked for, so 25 gives 10, 2 and 0, while 5 is
  // honoured and gives 5, 5, 2 and 0.
  EXPECT_EQ(walk(VS_H323TLNSEARCH_ALL, 0, 25), (std::vector<uint32_t>{10, 2, 0}));
  EXPECT_EQ(walk(VS_H323TLNSEARCH_DOMAIN, id_of(dom.h323domid), 5), (std::vector<uint32_t>{5, 5, 2, 0}));

  // Entries of another domain behind this one's numbers end a search of this domain.
  raw_domain(2, 16, 40, "Other");
  // The block names the owning module first, frame 2 and slot 16 as in raw_domain above, and the
  // entry itself begins at offset 4 with its id.
  uint8_t block[4 + DBX__R30501_GK_TRANS_TAB_SIZE] = {2, 16};
  platform::put_u32(block, 4, kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
  block[4 + DBX__A30501_MAC_ADDRESS_OFFSET] = 0xAA;
  // 7800 sorts behind 7731, the last number of the first domain, so the search meets it directly
  // after its own entries and has to stop there.
  std::memcpy(block + 4 + DBX__A30501_RNR_OFFSET, "7800", 4);
  block[4 + DBX__A30501_BEL_KZ_LAENGE_OFFSET] = 2;
  ASSERT_EQ(dbv305__01_crt_gk_trans_tab(block, client()), 0u);
  EXPECT_EQ(walk(VS_H323TLNSEARCH_DOMAIN, id_of(dom.h323domid), 10), (std::vector<uint32_t>{10, 2, 0}));
  auto cookie = kfgr__vs_h323tlnsearch_begin({VS_H323TLNSEARCH_DOMAIN, make_id(4242)});
  // An unknown domain is noticed only here: beginning the search just packs the id into the
  // cookie, and the first fetch fails with 20.
  EXPECT_EQ(kfgr__vs_h323tlnsearch_next({cookie.value, 10}).errorinfo.code, 20u);
}

}  // namespace
