// The later interfaces (ITelvo11 to ITelvo15) served offline: the wired routines, the rows over
// the version-10 methods and their record conversions, the later system parameters.
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analogue_terminal.h"
#include "cache_store.h"
#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "kfgr/web_terminals.h"
#include "legacy.h"
#include "operations_fixture.h"

namespace telvo_test {

// A version-12 terminal record with every byte numbered, widened to version 15 and narrowed
// back: the end of the version-11 extension and the version-12 bytes (148 to 167) sit at 188 to
// 207, the bytes only version 15 has are zero, and only bit 0x1000 of the DECT flags is lost.
TEST(LaterConvert, TerminalRecordsOfVersions12And15) {
  vs_eginfo4_t four;
  auto* bytes = reinterpret_cast<unsigned char*>(&four);
  // 7 and 256 share no factor, so the pattern repeats only after 256 bytes and a block copied to a
  // wrong offset shows up. Byte 148, for example, gets 148 * 7 + 1 = 1037, stored as 13.
  for (size_t i = 0; i < sizeof four; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 1);
  four.eginfodect2.flags = 0x1FFF;
  vs_eginfo5_t five;
  // Filled with a value other than zero, so that a byte convert leaves unwritten fails the zero
  // checks below.
  std::memset(static_cast<void*>(&five), 0xEE, sizeof five);
  ASSERT_TRUE(convert(&five, &four));
  static_assert(sizeof five == 308 && sizeof four == 264, "record sizes");
  const auto* b5 = reinterpret_cast<const unsigned char*>(&five);
  EXPECT_EQ(std::memcmp(b5 + 188, bytes + 148, 20), 0);
  EXPECT_EQ(std::memcmp(b5, bytes, 108), 0);  // up to the DECT flags
  // The later record is 308 - 264 = 44 bytes longer: 40 bytes at 148 to 187 and 4 at 208 to 211.
  // The loop samples both ends of the two ranges.
  for (size_t i : {148u, 187u, 208u, 211u}) EXPECT_EQ(b5[i], 0) << i;
  EXPECT_EQ(five.eginfodect2.flags, 0x0FFFu);
  EXPECT_EQ(std::memcmp(&five.voipinfo, &four.voipinfo, sizeof four.voipinfo), 0);
  vs_eginfo4_t back;
  ASSERT_TRUE(convert(&back, &five));
  // The expected record is the source less the one bit that does not survive, 0x1FFF becoming
  // 0x0FFF; the rest of the 264 bytes has to come back identical.
  four.eginfodect2.flags &= ~0x1000u;
  EXPECT_EQ(std::memcmp(&back, &four, sizeof four), 0);
}

// The version-10 terminal widened step by step: each step clears the DECT flag bits the older
// layout cannot carry; narrowing clears the bits of each step down.
TEST(LaterConvert, TerminalDectFlagsPerLayoutStep) {
  vs_eginfo2_t two{};
  two.eginfodect2.flags = 0xFFFF;
  // This value shares the bits 0x13C0 with the masks that the steps clear in the DECT flags. A
  // mask applied to the record flags by mistake would therefore change it.
  two.flags = 0x13D8;
  std::memcpy(two.rnr.tlnrnr, "504", 3);
  vs_eginfo3_t three;
  vs_eginfo4_t four;
  vs_eginfo5_t five;
  convert(&three, &two);
  convert(&four, &two);
  convert(&five, &two);
  // The masks add up from step to step: 0xFFFF becomes 0xFC1F in layout 3, 0xF01F in layout 4 and
  // 0xE01F in layout 5.
  EXPECT_EQ(three.eginfodect2.flags, 0xFFFFu & ~0x3E0u);
  EXPECT_EQ(four.eginfodect2.flags, 0xFFFFu & ~0x3E0u & ~0xC00u);
  EXPECT_EQ(five.eginfodect2.flags, 0xFFFFu & ~0x3E0u & ~0xC00u & ~0x1000u);
  EXPECT_EQ(five.flags, 0x13D8u);  // the record flags travel unchanged
  EXPECT_EQ(std::string(five.rnr.tlnrnr, 3), "504");
  five.eginfodect2.flags = 0xFFFF;
  vs_eginfo2_t down;
  convert(&down, &five);
  // Narrowing is not the mirror of widening. The last step down clears only 0x060 where the first
  // step up clears 0x3E0, so the bits 0x380 survive and 0xFFFF ends as 0xE39F.
  EXPECT_EQ(down.eginfodect2.flags, 0xFFFFu & ~0x1000u & ~0xC00u & ~0x060u);
  EXPECT_EQ(down.flags, 0x13D8u);
}

// The blocks fill an older record, widen it and check what convert puts into fields the older
// layout lacks. The targets are left uninitialised, so a zero or default found there was written
// by convert.
TEST(LaterConvert, OlderRecordsTakeTheDocumentedValues) {
  vs_dhcpinfo_t dhcp{};
  std::memcpy(dhcp.name.dhcpname, "lan", 3);
  vs_dhcpinfo3_t dhcp3;
  convert(&dhcp3, &dhcp);
  EXPECT_EQ(dhcp3.dhcpinfo2.leasetime, -1);  // no lease time set
  EXPECT_EQ(std::string(dhcp3.dhcpinfo2.name.dhcpname, 3), "lan");

  vs_sbginfo3_t sbg3{};
  sbg3.sbgipinfo2.tos = 5;
  vs_sbginfo4_t sbg4;
  convert(&sbg4, &sbg3);
  EXPECT_EQ(sbg4.sbgipinfo3.tos, 5u);
  EXPECT_EQ(sbg4.sbgipinfo3.ipcaps, 0x3FFu);  // no configurable RTP port range
  EXPECT_EQ(sbg4.sbgipinfo3.rtpportmin, 0u);

  vs_sipproviderinfo_t p1{};
  std::memcpy(p1.swschalter.swschalter, "ABC", 3);
  // A reserved word with a recognisable value shows that convert carries such words along in place
  // of clearing them.
  p1.reserve4 = 9;
  vs_sipproviderinfo3_t p3;
  convert(&p3, &p1);
  EXPECT_EQ(p3.trunktype, 0u);            // a SIP trunk
  EXPECT_EQ(p3.uamode, 0xFFFFFFFFu);      // no user-agent mode
  EXPECT_EQ(std::string(p3.swschalter.swschalter, 3), "ABC");
  EXPECT_EQ(p3.swschalter.swschalter[64], 0);
  EXPECT_EQ(p3.reserve4, 9u);
  vs_sipproviderinfo_t back;
  convert(&back, &p3);
  // The whole record is compared, so the values convert supplied for the later fields must not
  // leak into the older layout on the way back.
  EXPECT_EQ(std::memcmp(&back, &p1, sizeof p1), 0);

  // The older protection record holds no automatic recording: it reads as unavailable.
  vs_aktlmschutzinfo_t guard{};
  guard.anklopfschutz = VS_TRISTATE_ON;
  vs_aktlmschutzinfoX_t guard_x;
  convert(&guard_x, &guard);
  EXPECT_EQ(guard_x.mitschneiden, VS_TRISTATE_INDETERMINATE);
  EXPECT_EQ(guard_x.aktlmschutzinfo.anklopfschutz, VS_TRISTATE_ON);

  // Bandwidth: five little-endian words {limiter, tie lines, limit, least, most}.
  vs_sipbwinfo_t bw{};
  bw.guetekontext = 2;
  bw.bandbreite = 512;
  bw.maxsipipconn = 6;
  vs_sipbwinfo2_t bw2;
  convert(&bw2, &bw);
  // Read as words this is {1, 0, 512, 0, 6}. Context 2 turns the limiter on, 512 is 0x0200 and so
  // is stored as the bytes 0, 2, 0, 0, and maxsipipconn lands in the last word.
  const unsigned char want[20] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bw2.reserve, want, 20), 0);
  vs_sipbwinfo_t bw_back;
  convert(&bw_back, &bw2);
  EXPECT_EQ(bw_back.guetekontext, 2u);
  EXPECT_EQ(bw_back.bandbreite, 512u);
  // Only the lowest byte of the limiter word was set, so clearing it makes the whole word zero.
  // The context then reads 4 where it read 2 before, although the limit of 512 is still in the
  // record.
  bw2.reserve[0] = 0;  // limiter off: the limit is kept but does not apply
  convert(&bw_back, &bw2);
  EXPECT_EQ(bw_back.guetekontext, 4u);

  vs_qsigipinfo2_t q2{};
  q2.codecinfo.packetsize = 30;
  q2.codecinfo.oblig = static_cast<vs_tristate_t>(1);
  vs_qsigipinfo3_t q3;
  convert(&q3, &q2);
  // The older record has one codec entry, which goes to the first place of the array; the second
  // place and the connection minimum have to be written as zero.
  EXPECT_EQ(q3.codecinfo[0].packetsize, 30);
  EXPECT_EQ(q3.codecinfo[1].packetsize, 0);
  EXPECT_EQ(q3.minipconn, 0u);
}

// Opens a session on the offline class over the fixture's database. o10_ owns the object, while o_
// is a plain pointer to the same object that reaches the later methods. o_ holds no reference and
// must not be used once o10_ is released.
class LaterRows : public OperationsTest {
 protected:
  void SetUp() override {
    OperationsTest::SetUp();
    o10_ = offline(base_ + "/db");
    ASSERT_EQ(o10_->OpenSession2(nullptr), S_OK);
    o_ = static_cast<ITelvo15*>(o10_.get());
    // Drops whatever was recorded up to here, so that a test finds only the hook calls of its own
    // requests.
    hook_calls().clear();
  }
  void TearDown() override {
    // The session is closed while the object still exists, and the object is released before the
    // base fixture tears down. The check covers a set-up that ended without an object.
    if (o10_) o10_->CloseSession();
    o10_ = nullptr;
    OperationsTest::TearDown();
  }
  // The ids an IP telephone search with this mask lists.
  std::set<std::string> iphw_ids(unsigned mask) {
    std::set<std::string> ids;
    vs_iphwsearchfilter2_t filter{mask, 0, vs_id_t{}};
    vs_cookie_t* cookie = nullptr;
    EXPECT_EQ(o_->iphwsearch_begin2(&filter, &cookie), S_OK) << mask;
    // Follows the search page by page, two telephones at a time. The limit of 100 pages ends the
    // test if the service keeps handing out cookies.
    for (int guard = 0; cookie && guard < 100; ++guard) {
      vs_iphwsearchinfo4listinfo_t* page = nullptr;
      EXPECT_EQ(o_->iphwsearch_next4(cookie, 2, &page), S_OK);
      // The cookie just used is given back at once, as the one for the following page arrives
      // inside the page record.
      free_copy_vs_cookie_t(cookie);
      cookie = nullptr;
      if (!page) break;
      // An id is four raw bytes that may include zeros, so the string is built with an explicit
      // length. Being a set, the result does not reveal a telephone that was listed twice.
      for (u_int i = 0; i < page->iphwinfo4list.vs_iphwinfo4list_t_len; ++i)
        ids.insert(std::string(page->iphwinfo4list.vs_iphwinfo4list_t_val[i].iphwid.id, 4));
      const bool more = page->n > 0 && page->cookie.cookie.cookie_len > 0;
      // The next cookie lies inside the page, so it has to be copied before the page is freed. An
      // empty page or an empty cookie ends the search.
      if (more) cookie = copy_vs_cookie_t(&page->cookie);
      free_copy_vs_iphwsearchinfo4listinfo_t(page);
    }
    // A cookie is left over here only when the page limit ended the loop.
    if (cookie) free_copy_vs_cookie_t(cookie);
    return ids;
  }
  ComPtr<ITelvo10> o10_;
  ITelvo15* o_ = nullptr;
};

TEST_F(LaterRows, LaterSystemParameters) {
  for (unsigned p : {190u, 207u}) {
    unsigned int* v = nullptr;
    ASSERT_EQ(o_->sysparam_get(static_cast<vs_sysparam_t>(p), &v), S_OK) << p;
    EXPECT_NE(*v, 0u) << p;
    if (p == 207) {
      // Parameter 207 reports the size in bytes of the location field in the trunk group record,
      // so it has to follow that field if its length changes.
      EXPECT_EQ(*v, sizeof(vs_bndlinfoX_t{}.bndlinfo2.gegenanlage.standort));
    }
    free_copy_uint(v);
  }
  // Two reads leave four entries because a routine records one entry before it runs and one after.
  EXPECT_EQ(hook_calls().size(), 4u);
}

TEST_F(LaterRows, IpTelephoneSearchMaskOneListsEveryTelephone) {
  for (const char* name : {"Desk", "Hall"}) {
    vs_iphwinfo4_t* proposal = nullptr;
    ASSERT_EQ(o_->iphwinfo4_default(static_cast<vs_iphwtyp_t>(40), nullptr, &proposal), S_OK);
    vs_iphwinfo4_t phone = *proposal;
    free_copy_vs_iphwinfo4_t(proposal);
    std::strcpy(phone.name.iphwname, name);
    vs_iphwinfo4_t* made = nullptr;
    ASSERT_EQ(o_->iphw_create4(&phone, &made), S_OK) << name;
    vs_iphwinfo4_t* again = nullptr;
    // Reading by the id from the create answer shows that the name was stored and not merely
    // echoed.
    ASSERT_EQ(o_->iphwinfo4_get(made->iphwid, &again), S_OK);
    EXPECT_STREQ(again->name.iphwname, name);
    free_copy_vs_iphwinfo4_t(again);
    free_copy_vs_iphwinfo4_t(made);
  }
  // Two telephones fill exactly one page of two, so this also covers a list that ends on a page
  // boundary.
  const auto all = iphw_ids(0);
  EXPECT_EQ(all.size(), 2u);
  EXPECT_EQ(iphw_ids(1), all);
  EXPECT_TRUE(iphw_ids(2).empty());  // no templates
  // A mask of 4 is refused outright, and the cookie stays null, so there is no search to end and
  // nothing to free.
  vs_iphwsearchfilter2_t bad{4, 0, vs_id_t{}};
  vs_cookie_t* cookie = nullptr;
  EXPECT_EQ(o_->iphwsearch_begin2(&bad, &cookie), E_FAIL);
  EXPECT_EQ(cookie, nullptr);
}

TEST_F(LaterRows, TerminalReadThroughTheLaterLayouts) {
  vs_eginfo2_t record;
  ASSERT_TRUE(analogue_terminal_record(1, "504", &record));
  vs_eginfo2_t* made = nullptr;
  ASSERT_EQ(o_->eg_create2(&record, &made), S_OK);
  const vs_id_t id = made->egid;
  free_copy_vs_eginfo2_t(made);

  vs_eginfo2_t* two = nullptr;
  vs_eginfo4_t* four = nullptr;
  vs_eginfo5_t* five = nullptr;
  ASSERT_EQ(o_->eginfo2_get(id, &two), S_OK);
  // Cleared right before the layout-5 read, so that the list compared below holds that single
  // call. The layout-4 read comes after the comparison for the same reason.
  hook_calls().clear();
  ASSERT_EQ(o_->eginfo5_get(id, &five), S_OK);
  EXPECT_EQ(hook_calls(), pair("kfgr__vs_eginfo2_get"));  // the version-10 routine
  ASSERT_EQ(o_->eginfo4_get(id, &four), S_OK);
  EXPECT_EQ(std::string(five->rnr.tlnrnr, 4), std::string(two->rnr.tlnrnr, 4));
  EXPECT_EQ(five->egtyp, two->egtyp);
  // The same 20 bytes as in the conversion test, at 188 in layout 5 and 148 in layout 4, this time
  // from a terminal that went through the database.
  EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(five) + 188, reinterpret_cast<const char*>(four) + 148, 20), 0);

  // A write through the newest layout reaches the version-10 record.
  vs_eginfo5_t change = *five;
  // Five characters are written without a terminator and what follows in the field is left as it
  // was. The checks on the name therefore compare five characters only.
  std::memcpy(change.username.tlnname, "Later", 5);
  vs_eginfo5_t* stored = nullptr;
  ASSERT_EQ(o_->eginfo5_set(&change, &stored), S_OK);
  EXPECT_EQ(std::string(stored->username.tlnname, 5), "Later");
  vs_eginfo2_t* reread = nullptr;
  ASSERT_EQ(o_->eginfo2_get(id, &reread), S_OK);
  EXPECT_EQ(std::string(reread->username.tlnname, 5), "Later");
  for (auto* p : {two, reread}) free_copy_vs_eginfo2_t(p);
  free_copy_vs_eginfo4_t(four);
  free_copy_vs_eginfo5_t(five);

  // Each later read stores the terminal in the cache once, as the layout-2 read does, and reads
  // after it store theirs too.
  struct Read {
    const char* what;
    // Each entry keeps the result in hr and frees the record before returning, so the loop below
    // can treat the three layouts alike.
    std::function<HRESULT()> call;  // frees what it is handed
  };
  const Read reads[] = {
      {"eginfo3_get", [&] {
         vs_eginfo3_t* v = nullptr;
         const HRESULT hr = o_->eginfo3_get(id, &v);
         if (v) free_copy_vs_eginfo3_t(v);
         return hr;
       }},
      {"eginfo4_get", [&] {
         vs_eginfo4_t* v = nullptr;
         const HRESULT hr = o_->eginfo4_get(id, &v);
         if (v) free_copy_vs_eginfo4_t(v);
         return hr;
       }},
      {"eginfo5_get", [&] {
         vs_eginfo5_t* v = nullptr;
         const HRESULT hr = o_->eginfo5_get(id, &v);
         if (v) free_copy_vs_eginfo5_t(v);
         return hr;
       }},
  };
  uint32_t key = 0;
  // The observer reports a terminal as a 32-bit key, so the id bytes are copied into one for the
  // comparison.
  std::memcpy(&key, id.id, sizeof key);
  for (const Read& read : reads) {
    SCOPED_TRACE(read.what);
    // Emptied before each read; otherwise an entry left by an earlier read could satisfy the cache
    // check below.
    telvo::cache_store().Reset();
    std::vector<uint32_t> fed;
    // The observer writes into fed, a local of this loop pass, and counts only the feeds of kind
    // 'e'.
    telvo::cache_store().SetFeedObserver([&fed](char kind, uint32_t k) {
      if (kind == 'e') fed.push_back(k);
    });
    // EXPECT and not ASSERT: a failing ASSERT would leave the test here, with the observer still
    // installed and pointing at a vector that is gone.
    EXPECT_EQ(read.call(), S_OK);
    telvo::cache_store().SetFeedObserver({});
    // Exactly one entry is demanded, so a read that feeds the cache twice fails as much as one
    // that does not feed it.
    EXPECT_EQ(fed, std::vector<uint32_t>{key});
    // The cache is asked for the layout-2 record, whichever layout was read, and it has to hold
    // the name written through layout 5.
    const std::optional<vs_eginfo2_t> cached = telvo::cache_store().EgInfo2(id);
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(std::string(cached->username.tlnname, 5), "Later");
  }
  // Leaves no entry of this database behind for a later test.
  telvo::cache_store().Reset();
  free_copy_vs_eginfo5_t(stored);
}

TEST_F(LaterRows, RenamedTeamIsReadBackWithItsName) {
  vs_teaminfoX_t* proposal = nullptr;
  ASSERT_EQ(o_->teaminfo2_default(static_cast<vs_teamtyp_t>(2), &proposal), S_OK);
  vs_teaminfoX_t* made = nullptr;
  ASSERT_EQ(o_->team_create2(proposal, &made), S_OK);
  free_copy_vs_teaminfoX_t(proposal);
  EXPECT_EQ(made->name.teamname[0], 0);
  vs_teaminfoX_t renamed = *made;
  free_copy_vs_teaminfoX_t(made);
  // Copies the ten characters without a terminator. The string comparisons below rely on the rest
  // of the unnamed team's field being zero.
  std::memcpy(renamed.name.teamname, "Front desk", 10);
  vs_teaminfoX_t* stored = nullptr;
  ASSERT_EQ(o_->teaminfo2_set(&renamed, &stored), S_OK);
  EXPECT_STREQ(stored->name.teamname, "Front desk");
  free_copy_vs_teaminfoX_t(stored);

  vs_teaminfoX_t* got = nullptr;
  ASSERT_EQ(o_->teaminfo2_get(renamed.teaminfo.teamid, &got), S_OK);
  EXPECT_STREQ(got->name.teamname, "Front desk");
  EXPECT_EQ(got->teaminfo.teamnr, renamed.teaminfo.teamnr);
  free_copy_vs_teaminfoX_t(got);

  vs_teamsearchfilter_t filter{};
  vs_cookie_t* cookie = nullptr;
  ASSERT_EQ(o_->teamsearch_begin(&filter, &cookie), S_OK);
  vs_teamsearchinfoXlistinfo_t* list = nullptr;
  // One page of 20 is enough for the teams of this test, and the renamed one is picked out by its
  // id, not by its position.
  ASSERT_EQ(o_->teamsearch_next2(cookie, 20, &list), S_OK);
  bool found = false;
  for (u_int i = 0; i < list->teaminfoXlist.vs_teaminfoXlist_t_len; ++i) {
    const vs_teaminfoX_t& t = list->teaminfoXlist.vs_teaminfoXlist_t_val[i];
    if (std::memcmp(t.teaminfo.teamid.id, renamed.teaminfo.teamid.id, 4) != 0) continue;
    found = true;
    EXPECT_STREQ(t.name.teamname, "Front desk");
  }
  EXPECT_TRUE(found);
  free_copy_vs_teamsearchinfoXlistinfo_t(list);
  free_copy_vs_cookie_t(cookie);

  // The version-10 method still serves the record without the name.
  vs_teaminfo_t* old = nullptr;
  ASSERT_EQ(o_->teaminfo_get(renamed.teaminfo.teamid, &old), S_OK);
  EXPECT_EQ(old->teamnr, renamed.teaminfo.teamnr);
  free_copy_vs_teaminfo_t(old);

  // A deleted team takes its name along: a team made later with the same id has none.
  vs_bool_t* gone = nullptr;
  ASSERT_EQ(o_->team_delete(renamed.teaminfo.teamid, &gone), S_OK);
  free_copy_vs_bool_t(gone);
  ASSERT_EQ(o_->teaminfo2_default(static_cast<vs_teamtyp_t>(2), &proposal), S_OK);
  ASSERT_EQ(o_->team_create2(proposal, &made), S_OK);
  free_copy_vs_teaminfoX_t(proposal);
  EXPECT_EQ(made->name.teamname[0], 0);
  free_copy_vs_teaminfoX_t(made);
}

// A team of every kind takes a new name, the top team (which has no extended settings) too.
TEST_F(LaterRows, ATeamOfEveryKindIsRenamed) {
  // Walks the kinds as consecutive integers, so both ends of the range belong to the test.
  for (int kind = VS_TEAMTYP_CHEFSEK; kind <= VS_TEAMTYP_REIHE; ++kind) {
    SCOPED_TRACE(kind);
    vs_teaminfoX_t* proposal = nullptr;
    ASSERT_EQ(o_->teaminfo2_default(static_cast<vs_teamtyp_t>(kind), &proposal), S_OK);
    vs_teaminfoX_t* made = nullptr;
    ASSERT_EQ(o_->team_create2(proposal, &made), S_OK);
    free_copy_vs_teaminfoX_t(proposal);
    vs_teaminfoX_t renamed = *made;
    free_copy_vs_teaminfoX_t(made);
    std::memcpy(renamed.name.teamname, "Anders", 6);
    vs_teaminfoX_t* stored = nullptr;
    ASSERT_EQ(o_->teaminfo2_set(&renamed, &stored), S_OK);
    free_copy_vs_teaminfoX_t(stored);
    vs_teaminfoX_t* got = nullptr;
    ASSERT_EQ(o_->teaminfo2_get(renamed.teaminfo.teamid, &got), S_OK);
    EXPECT_STREQ(got->name.teamname, "Anders");
    // The rename must not disturb the kind, which is read back from the store and not taken from
    // the answer to the write.
    EXPECT_EQ(got->teaminfo.teamtyp, kind);
    free_copy_vs_teaminfoX_t(got);
  }
}

// The version-10 team write goes through the team routine: the stored team is confirmed, a
// record that would change what the routine cannot store is refused, an unknown team fails.
TEST_F(LaterRows, Version10TeamWriteConfirmsOrRefuses) {
  vs_teaminfo_t* proposal = nullptr;
  ASSERT_EQ(o_->teaminfo_default(static_cast<vs_teamtyp_t>(2), &proposal), S_OK);
  vs_teaminfo_t* made = nullptr;
  ASSERT_EQ(o_->team_create(proposal, &made), S_OK);
  free_copy_vs_teaminfo_t(proposal);
  vs_teaminfo_t* stored = nullptr;
  // The reference is what teaminfo_get returns, not the answer to the create call, so that writing
  // it back unchanged really describes the stored team.
  ASSERT_EQ(o_->teaminfo_get(made->teamid, &stored), S_OK);
  const vs_teaminfo_t team = *stored;
  free_copy_vs_teaminfo_t(made);
  free_copy_vs_teaminfo_t(stored);
  hook_calls().clear();

  vs_bool_t* out = nullptr;
  ASSERT_EQ(o_->teaminfo_set(const_cast<vs_teaminfo_t*>(&team), &out), S_OK);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(*out, vs_bool_true);
  free_copy_vs_bool_t(out);
  // One entry before and one after show that the write ran the routine once and did not answer by
  // itself.
  EXPECT_EQ(hook_calls(), std::vector<std::string>({"pre kfgr__vs_teaminfo_set", "post kfgr__vs_teaminfo_set"}));

  // Each case spoils one thing in an otherwise valid record, so a refusal can be put down to that
  // change.
  struct Case {
    const char* what;
    void (*change)(vs_teaminfo_t&);
  } cases[] = {
      {"another team number", [](vs_teaminfo_t& t) { t.teamnr += 1; }},
      {"another kind", [](vs_teaminfo_t& t) { t.teamtyp = static_cast<vs_teamtyp_t>(4); }},
      {"a member added", [](vs_teaminfo_t& t) {
         // The member goes to the index anzteamtln, the first free place, and the count is raised
         // afterwards. With two members it would be written at index 2 and the count would become
         // 3.
         std::memcpy(t.arrteamtln[t.anzteamtln].tlnrnr, "21", 2);
         ++t.anzteamtln;
       }},
      {"an unknown team", [](vs_teaminfo_t& t) { t.teamid = vs_id_t{{0x7F, 0x7F, 0x7F, 0x7F}}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vs_teaminfo_t changed = team;
    c.change(changed);
    // Reset for each case, so that the null check below sees what this call did and not what an
    // earlier one left.
    out = nullptr;
    EXPECT_EQ(o_->teaminfo_set(&changed, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    // Drops the error of the refused write, so that it cannot be taken for one raised by a later
    // step.
    take_error();
  }
  vs_teaminfo_t* after = nullptr;
  ASSERT_EQ(o_->teaminfo_get(team.teamid, &after), S_OK);
  // A byte comparison with the reference shows that none of the four refused writes was carried
  // out in part.
  EXPECT_EQ(std::memcmp(after, &team, sizeof team), 0);
  free_copy_vs_teaminfo_t(after);
}

// The later macro record's label is kept beside the macro: created, listed, changed, and gone
// with the macro, so that a macro made again under the number has none.
TEST_F(LaterRows, MacroKeepsItsLabel) {
  auto make = [](uint32_t nr, const char* text, const char* label) {
    // The record starts zeroed and the texts are copied without a terminator. A shorter text is
    // thus ended by the zeros behind it, while a label of 24 characters has no terminator at all.
    vs_appmakro3_t m{};
    m.nr = nr;
    std::memcpy(m.makro.makro, text, std::strlen(text));
    std::memcpy(m.bezeichnung.bezeichnung, label, std::strlen(label));
    return m;
  };
  auto listed_label = [this](uint32_t nr) {
    vs_appmakro3list_t* list = nullptr;
    EXPECT_EQ(o_->appmakro3list_get(&list), S_OK);
    // Differs from an empty label, so the checks can tell a macro that is gone from one that has
    // no label.
    std::string label = "(not listed)";
    for (u_int i = 0; list && i < list->vs_appmakro3list_t_len; ++i) {
      const vs_appmakro3_t& m = list->vs_appmakro3list_t_val[i];
      // strnlen stops after 24 characters, as a full label has no zero within the field.
      if (m.nr == nr) label.assign(m.bezeichnung.bezeichnung, strnlen(m.bezeichnung.bezeichnung, 24));
    }
    if (list) free_copy_vs_appmakro3list_t(list);
    return label;
  };
  // number 0 is a macro too; the label fills its 24 characters
  for (uint32_t nr : {0u, 1001u}) {
    SCOPED_TRACE(nr);
    vs_appmakro3_t m = make(nr, "*21#", "Night service on, floor2");
    vs_appmakro3_t* made = nullptr;
    ASSERT_EQ(o_->appmakro3_create(&m, &made), S_OK);
    free_copy_vs_appmakro3_t(made);
    EXPECT_EQ(listed_label(nr), "Night service on, floor2");

    // The new label is shorter than the old one on purpose. If only its three characters were
    // stored, the list would show "Dayht service on, floor2".
    vs_appmakro3_t changed = make(nr, "*22#", "Day");
    vs_bool_t* ok = nullptr;
    ASSERT_EQ(o_->appmakro3_set(&changed, &ok), S_OK);
    free_copy_vs_bool_t(ok);
    EXPECT_EQ(listed_label(nr), "Day");
    // Only the number is filled in, as the key. Reading through the older record shows that the
    // later write changed the macro text as well as the label.
    vs_appmakro2_t two{};
    two.nr = nr;
    vs_appmakro2_t* text = nullptr;
    ASSERT_EQ(o_->appmakro2_get(&two, &text), S_OK);
    EXPECT_STREQ(text->makro, "*22#");
    free_copy_vs_appmakro2_t(text);

    ASSERT_EQ(o_->appmakro3_delete(&changed, &ok), S_OK);
    free_copy_vs_bool_t(ok);
    EXPECT_EQ(listed_label(nr), "(not listed)");
    // Made again under the same number without a label: had the delete left the old one behind,
    // "Day" would turn up here.
    vs_appmakro3_t again = make(nr, "*23#", "");
    ASSERT_EQ(o_->appmakro3_create(&again, &made), S_OK);
    free_copy_vs_appmakro3_t(made);
    EXPECT_EQ(listed_label(nr), "");
  }
  // a bad number writes neither the macro nor its label
  vs_appmakro3_t bad = make(500, "*1#", "Lost");
  vs_appmakro3_t* made = nullptr;
  EXPECT_EQ(o_->appmakro3_create(&bad, &made), E_FAIL);
  take_error();
  EXPECT_EQ(listed_label(500), "(not listed)");
}

TEST_F(LaterRows, InterfaceNameLivesAndGoesWithTheInterface) {
  vs_ifpar4_t port{};
  port.ifpar3.typ = VS_IFTYP_ETHERNET;
  port.ifpar3.art = VS_IFART_COMPUTER;
  port.ifpar3.baudrate = static_cast<vs_baudrate_t>(4);
  port.ifpar3.port = 8810;
  std::strcpy(port.ifpar3.ipaddr.ipaddr, "192.168.1.5");
  std::strcpy(port.ifname.ifname, "Billing computer");
  vs_ifpar4_t* made = nullptr;
  ASSERT_EQ(o_->ifpar4_create(&port, &made), S_OK);
  // Kept because the record is freed soon, and the id is needed to find the interface in the list
  // and to recognise it when it is handed out again.
  const unsigned ifid = made->ifpar3.ifid;
  EXPECT_NE(ifid, 0u);
  vs_ifpar4_t renamed = *made;
  free_copy_vs_ifpar4_t(made);
  // Leaves no room for a terminator, which is why the check below compares 64 bytes and not a
  // string.
  std::memset(renamed.ifname.ifname, 'x', sizeof renamed.ifname.ifname);  // the whole 64 characters
  vs_bool_t* ok = nullptr;
  ASSERT_EQ(o_->ifpar4_set(&renamed, &ok), S_OK);
  free_copy_vs_bool_t(ok);
  vs_ifparlist4_t* list = nullptr;
  ASSERT_EQ(o_->ifparlist4_get(&list), S_OK);
  bool found = false;
  for (u_int i = 0; i < list->vs_ifparlist4_t_len; ++i) {
    if (list->vs_ifparlist4_t_val[i].ifpar3.ifid != ifid) continue;
    found = true;
    EXPECT_EQ(std::memcmp(list->vs_ifparlist4_t_val[i].ifname.ifname, renamed.ifname.ifname, 64), 0);
  }
  EXPECT_TRUE(found);
  free_copy_vs_ifparlist4_t(list);
  ASSERT_EQ(o_->ifpar4_delete(&renamed, &ok), S_OK);
  free_copy_vs_bool_t(ok);
  // The next interface made in the same place starts without a name.
  port.ifname = vs_ifname_t{};
  ASSERT_EQ(o_->ifpar4_create(&port, &made), S_OK);
  // The same id has to be given out again, for otherwise an empty name would prove nothing about
  // the deleted one.
  EXPECT_EQ(made->ifpar3.ifid, ifid);
  EXPECT_EQ(made->ifname.ifname[0], 0);
  // The lookup needs only the id; the probe's other fields stay zero.
  vs_ifpar4_t probe{};
  probe.ifpar3.ifid = ifid;
  vs_ifpar4_t* got = nullptr;
  ASSERT_EQ(o_->ifpar4_get(&probe, &got), S_OK);
  EXPECT_EQ(got->ifname.ifname[0], 0);
  free_copy_vs_ifpar4_t(got);
  free_copy_vs_ifpar4_t(made);
}

TEST_F(LaterRows, TimedTaskKeepsItsOneTimeMoment) {
  // The call-variant slot of tenant 2, switching 1 (a new database holds every slot).
  vs_ztrginfo2list_t* list = nullptr;
  ASSERT_EQ(o_->ztrginfo2list_get(VS_ZTRGTYP_ANRUFVARIANTE, &list), S_OK);
  ASSERT_EQ(list->vs_ztrginfo2list_t_len, 32u);
  vs_ztrginfo2_t task = list->vs_ztrginfo2list_t_val[8];
  free_copy_vs_ztrginfo2list_t(list);
  // Guards the fixed index 8: if the order of the slots changed, the test would stop here and not
  // go on with another tenant's task.
  ASSERT_EQ(task.ztrginfo.fanr, 2);
  EXPECT_EQ(task.einmaldatum, 0u);
  // 4000000000 is above 2147483647, so a moment passed through a signed 32-bit value would show.
  // The 0 that follows checks that a moment once set can be removed again.
  for (unsigned moment : {4000000000u, 0u}) {
    task.einmaldatum = moment;
    vs_ztrginfo2_t* stored = nullptr;
    ASSERT_EQ(o_->ztrginfo2_set(&task, &stored), S_OK);
    EXPECT_EQ(stored->einmaldatum, moment);
    free_copy_vs_ztrginfo2_t(stored);
    ASSERT_EQ(o_->ztrginfo2list_get(task.ztrginfo.ztrgtyp, &list), S_OK);
    ASSERT_GT(list->vs_ztrginfo2list_t_len, 0u);
    // The row is found by comparing its whole version-10 part, so the test also fails if the write
    // altered any of those fields.
    bool found = false;
    for (u_int i = 0; i < list->vs_ztrginfo2list_t_len; ++i)
      if (std::memcmp(&list->vs_ztrginfo2list_t_val[i].ztrginfo, &task.ztrginfo, sizeof task.ztrginfo) == 0) {
        found = true;
        EXPECT_EQ(list->vs_ztrginfo2list_t_val[i].einmaldatum, moment);
      }
    EXPECT_TRUE(found) << moment;
    free_copy_vs_ztrginfo2list_t(list);
  }
}

TEST_F(LaterRows, UserIdByLoginName) {
  vs_id_t* id = nullptr;
  // An unknown name is not an error: the call succeeds and hands out an id of 0, which still has
  // to be freed.
  ASSERT_EQ(o_->userid_get(const_cast<char*>("nobody"), &id), S_OK);
  EXPECT_EQ(kfgr_id_value(*id), 0u);
  free_copy_vs_id_t(id);
  id = nullptr;
  // Longer than a login name: refused, not shortened into another name.
  EXPECT_EQ(o_->userid_get(const_cast<char*>("administrator"), &id), E_INVALIDARG);
  EXPECT_EQ(id, nullptr);
  EXPECT_TRUE(take_error().present);
}

TEST_F(LaterRows, DhcpLeaseSearchIsEmptyOffline) {
  vs_cookie_t* cookie = nullptr;
  ASSERT_EQ(o_->dhcpleasesearch_begin(&cookie), S_OK);
  vs_dhcpleasesearchinfo_t* page = nullptr;
  // The search still hands out a page when there are no leases, and its empty cookie says that
  // nothing follows.
  ASSERT_EQ(o_->dhcpleasesearch_next(cookie, 10, &page), S_OK);
  EXPECT_EQ(page->dhcpleaseinfolist.vs_dhcpleaseinfolist_t_len, 0u);
  EXPECT_EQ(page->cookie.cookie.cookie_len, 0u);
  // The search is ended with the cookie from the begin call, so that cookie may be freed only
  // afterwards.
  EXPECT_EQ(o_->dhcpleasesearch_end(cookie), S_OK);
  free_copy_vs_dhcpleasesearchinfo_t(page);
  free_copy_vs_cookie_t(cookie);
}

TEST_F(LaterRows, TrunkGroupStatusWriteOverTheVersion10Write) {
  vs_bndlinfoX_t* d = nullptr;
  ASSERT_EQ(o_->bndlinfo3_default(static_cast<vs_xltgtyp_t>(1), &d), S_OK);
  EXPECT_EQ(d->reserve[0], 0);
  // An unknown trunk group: the version-10 write refuses it, and so does the later one.
  vs_bndlinfoX_t unknown = *d;
  free_copy_vs_bndlinfoX_t(d);
  // An id of four bytes that no trunk group in this database has. The older record is copied from
  // this one, so both writes name the same group.
  unknown.bndlinfo2.bndlid = vs_id_t{{'\x40', '\xE2', '\1', 0}};
  vs_bndlinfo2_t two = unknown.bndlinfo2;
  vs_bool_t* older = nullptr;
  const HRESULT hr2 = o_->bndlinfo2_set(&two, &older);
  if (older) free_copy_vs_bool_t(older);
  take_error();
  const HRESULT hr3 = o_->bndlinfo3_set(&unknown);
  EXPECT_NE(hr3, S_OK);
  // The later method has no out flag. Where the older write returns S_OK for the unknown group,
  // the later one must return S_FALSE; where the older one fails, the later one must fail too and
  // not return S_FALSE.
  EXPECT_EQ(hr3 == S_FALSE, hr2 == S_OK);
}

}  // namespace telvo_test
