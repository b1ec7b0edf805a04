// IP telephones of the web pages: SIP telephones and MAC-table devices with their settings,
// searches by SIP user, SIP users, generic texts and language candidates.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "kfgr/web_keys.h"
#include "kfgr/web_terminals.h"
#include "terminals_fixture.h"

namespace {

// Each test starts with two terminals, alice_ with number 201 and bob_ with 202, whose ids serve
// as the SIP users on telephone lines. sip_phone fills a record, create stores it, and listed runs
// a whole search that search reduces to a set of ids.
class WebTerminals : public TerminalsDatabase {
 protected:
  void SetUp() override {
    // This override replaces the base class's SetUp, so it has to call it, and first, before the
    // terminals are created on the database it prepares.
    TerminalsDatabase::SetUp();
    auto a = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "201", 6));
    auto b = kfgr__vs_eg_create2(info(digital_id_, 2, 1, "202", 6));
    ASSERT_EQ(a.ok, 1u);
    ASSERT_EQ(b.ok, 1u);
    alice_ = id_of(a.value.egid);
    bob_ = id_of(b.value.egid);
  }
  static vs_iphwinfo4_t sip_phone(uint32_t model, uint32_t line1) {
    // The device id stays zero, which makes the set create a telephone. Telephones made from this
    // record share one name and address, and the set accepts that: one test stores 33 of them.
    vs_iphwinfo4_t p{};
    p.voipinfo.hwtyp = static_cast<vs_iphwtyp_t>(model);
    std::strcpy(p.name.iphwname, "Desk <b>");
    std::strcpy(p.ipaddr.ipaddr, "10.0.0.7");
    p.language = static_cast<vs_language_t>(2);
    p.toneset = 4;
    p.ringtone = 3;
    p.time24 = 1;
    p.dateformat = 5;
    p.timezone = 163;
    p.dstoffset = 4;
    p.keymodule = 2;
    p.lines[0].sipuserid = kfgr_id_make(line1);
    return p;
  }
  // The set serves for creating too; the new id is in the record it returns. A refusal is reported
  // with EXPECT, as the function returns a value, and the caller goes on with whatever id came
  // back.
  uint32_t create(const vs_iphwinfo4_t& p) {
    auto r = kfgr__vs_iphwinfo4_set(p);
    EXPECT_EQ(r.ok, 1u) << r.errorinfo.code;
    return id_of(r.value.iphwid);
  }
  // Every row a search of `kind` lists, in batches of at most `batch`.
  std::vector<vs_iphwinfo4_t> listed(uint32_t kind, uint32_t refid, uint32_t batch) {
    std::vector<vs_iphwinfo4_t> rows;
    // Opens the search and takes its first cookie. The loop then sends the cookie, collects the
    // rows and takes the next cookie from the reply, until a reply brings no rows.
    auto begin = kfgr__vs_iphwsearch_begin2({kind, 0, kfgr_id_make(refid)});
    EXPECT_EQ(begin.ok, 1u);
    // The cookie is kept with its length, so it may contain zero bytes. The requests point into
    // this string, which therefore has to live as long as the loop.
    std::string cookie(begin.value.cookie.cookie_val, begin.value.cookie.cookie_len);
    // Bounds a search that would never run dry. The largest one here lists 41 rows in batches of
    // 1, which takes at least 41 replies with a row and an empty one, well under 200.
    for (int guard = 0; guard < 200; ++guard) {
      vs_cookie_t c{};
      c.cookie.cookie_len = static_cast<u_int>(cookie.size());
      c.cookie.cookie_val = cookie.data();
      auto next = kfgr_iphwsearch_next4_batch(c, batch);
      EXPECT_EQ(next.ok, 1u);
      EXPECT_LE(next.value.count, batch);
      rows.insert(rows.end(), next.value.devices, next.value.devices + next.value.count);
      // Only an empty batch ends the search. One with fewer rows than asked for does not, so the
      // loop goes on after it.
      if (next.value.count == 0) break;
      // Without this step the next request would send the old cookie again instead of going on
      // from the batch just read.
      cookie.assign(next.value.cookie.cookie.cookie_val ? next.value.cookie.cookie.cookie_val : "",
                    next.value.cookie.cookie.cookie_len);
    }
    return rows;
  }
  std::set<uint32_t> search(uint32_t kind, uint32_t refid, uint32_t batch) {
    // A set would quietly swallow a repeated row, so each insert is checked: a second row with the
    // same id fails as "listed twice". The order of the rows is not kept.
    std::set<uint32_t> ids;
    for (const vs_iphwinfo4_t& row : listed(kind, refid, batch))
      EXPECT_TRUE(ids.insert(id_of(row.iphwid)).second) << "listed twice";
    return ids;
  }
  uint32_t alice_ = 0, bob_ = 0;
};

TEST_F(WebTerminals, SipTelephoneIsCreatedReadAndChangedWhole) {
  uint32_t id = create(sip_phone(42, alice_));
  ASSERT_NE(id, 0u);
  auto got = kfgr__vs_iphwinfo4_get(id);
  ASSERT_EQ(got.ok, 1u);
  const vs_iphwinfo4_t& v = got.value;
  EXPECT_EQ(v.voipinfo.hwtyp, 42);
  EXPECT_STREQ(v.name.iphwname, "Desk <b>");
  EXPECT_STREQ(v.ipaddr.ipaddr, "10.0.0.7");
  EXPECT_EQ(v.language, 2);
  EXPECT_EQ(v.toneset, 4);
  EXPECT_EQ(v.ringtone, 3);
  EXPECT_EQ(v.time24, 1);
  EXPECT_EQ(v.dateformat, 5);
  EXPECT_EQ(v.timezone, 163);
  EXPECT_EQ(v.dstoffset, 4);
  EXPECT_EQ(v.keymodule, 2);
  EXPECT_EQ(kfgr_id_value(v.lines[0].sipuserid), alice_);
  // The record was sent with linecount 0; the 9 is filled in by the service on reading.
  EXPECT_EQ(v.linecount, 9u) << "line rows the page shows for the telephone read";
  // The pages read the model at 104, settings from 136, modules at 184, lines from 188.
  EXPECT_EQ(offsetof(vs_iphwinfo4_t, voipinfo.hwtyp), 104u);
  EXPECT_EQ(offsetof(vs_iphwinfo4_t, language), 136u);
  EXPECT_EQ(offsetof(vs_iphwinfo4_t, dstoffset), 160u);
  EXPECT_EQ(offsetof(vs_iphwinfo4_t, keymodule), 184u);
  EXPECT_EQ(offsetof(vs_iphwinfo4_t, lines), 188u);

  // The copy keeps the id that was read, so the set changes this telephone and does not create
  // another.
  vs_iphwinfo4_t change = v;
  change.language = static_cast<vs_language_t>(3);
  change.lines[0].sipuserid = kfgr_id_make(0);
  change.lines[8].sipuserid = kfgr_id_make(bob_);
  // Shows that the flag starts at 0, so the 1 read back after the change can come only from that
  // write.
  EXPECT_EQ(v.statipaddr, 0);
  change.statipaddr = static_cast<vs_bool_t>(1);
  change.istemplate = 1;
  ASSERT_EQ(kfgr__vs_iphwinfo4_set(change).ok, 1u);
  auto again = kfgr__vs_iphwinfo4_get(id);
  EXPECT_EQ(again.value.statipaddr, 1) << "the fixed address kept beside the template mark";
  EXPECT_EQ(again.value.istemplate, 1);
  EXPECT_EQ(again.value.language, 3);
  EXPECT_EQ(kfgr_id_value(again.value.lines[0].sipuserid), 0u);
  EXPECT_EQ(kfgr_id_value(again.value.lines[8].sipuserid), bob_);

  change = again.value;
  // Clears one flag and leaves the other set. The two reads that follow show that the fixed
  // address can go without taking the template mark along.
  change.statipaddr = vs_bool_t{};
  ASSERT_EQ(kfgr__vs_iphwinfo4_set(change).ok, 1u);
  EXPECT_EQ(kfgr__vs_iphwinfo4_get(id).value.statipaddr, 0) << "cleared again";
  EXPECT_EQ(kfgr__vs_iphwinfo4_get(id).value.istemplate, 1);

  // Reading an id that names no telephone, 0 included, gives 20, whereas a set with a bad value
  // gives 12.
  EXPECT_EQ(kfgr__vs_iphwinfo4_get(id + 1000).errorinfo.code, 20u);
  EXPECT_EQ(kfgr__vs_iphwinfo4_get(0).errorinfo.code, 20u);
}

TEST_F(WebTerminals, RefusedValuesChangeNothing) {
  uint32_t id = create(sip_phone(37, alice_));
  // Each edit spoils one field of a record the service would otherwise take. Several values lie
  // just past an accepted one: time zone 163 and daylight saving 4 come from sip_phone and are
  // stored, while 164 and 5 are refused.
  struct Case {
    const char* what;
    void (*edit)(vs_iphwinfo4_t&, uint32_t);
  } cases[] = {
      {"tone set 9", [](vs_iphwinfo4_t& p, uint32_t) { p.toneset = 9; }},
      {"ring tone 6", [](vs_iphwinfo4_t& p, uint32_t) { p.ringtone = 6; }},
      {"clock 2", [](vs_iphwinfo4_t& p, uint32_t) { p.time24 = 2; }},
      {"date format 0", [](vs_iphwinfo4_t& p, uint32_t) { p.dateformat = 0; }},
      {"time zone 164", [](vs_iphwinfo4_t& p, uint32_t) { p.timezone = 164; }},
      {"daylight saving 5", [](vs_iphwinfo4_t& p, uint32_t) { p.dstoffset = 5; }},
      {"language 13", [](vs_iphwinfo4_t& p, uint32_t) { p.language = static_cast<vs_language_t>(13); }},
      {"key modules 7", [](vs_iphwinfo4_t& p, uint32_t) { p.keymodule = 7; }},
      {"template mark 2", [](vs_iphwinfo4_t& p, uint32_t) { p.istemplate = 2; }},
      {"phone web 2", [](vs_iphwinfo4_t& p, uint32_t) { p.phoneweb = 2; }},
      {"line of no terminal", [](vs_iphwinfo4_t& p, uint32_t) { p.lines[3].sipuserid = kfgr_id_make(999999); }},
      {"not a SIP model", [](vs_iphwinfo4_t& p, uint32_t) { p.voipinfo.hwtyp = static_cast<vs_iphwtyp_t>(16); }},
      {"bad address", [](vs_iphwinfo4_t& p, uint32_t) { std::strcpy(p.ipaddr.ipaddr, "10.0.0.300"); }},
  };
  // Taken after the good telephone is made, so that it belongs to the count and only what the
  // refused sets might leave would show as a difference.
  Census before = lasting_census();
  for (const Case& c : cases) {
    // Read afresh for each case, so that one case's bad value does not carry over into the next.
    vs_iphwinfo4_t p = kfgr__vs_iphwinfo4_get(id).value;
    c.edit(p, id);
    auto r = kfgr__vs_iphwinfo4_set(p);
    EXPECT_EQ(r.ok, 0u) << c.what;
    EXPECT_EQ(r.errorinfo.code, 12u) << c.what;
    // A new telephone with the same fault is not created either.
    p.iphwid = vs_id_t{};
    EXPECT_EQ(kfgr__vs_iphwinfo4_set(p).ok, 0u) << c.what;
  }
  EXPECT_EQ(lasting_census(), before);
  auto got = kfgr__vs_iphwinfo4_get(id).value;
  EXPECT_EQ(got.toneset, 4);
  EXPECT_EQ(kfgr_id_value(got.lines[3].sipuserid), 0u);
}

TEST_F(WebTerminals, SearchesFindTheTelephonesOfASipUserAndEveryTelephone) {
  uint32_t a1 = create(sip_phone(42, alice_));
  uint32_t a2 = create(sip_phone(39, alice_));
  vs_iphwinfo4_t shared = sip_phone(38, bob_);
  shared.lines[5].sipuserid = kfgr_id_make(alice_);
  uint32_t both = create(shared);
  uint32_t b1 = create(sip_phone(40, bob_));
  // The same result is expected whatever the batch size: with 1 or 2 the three telephones of
  // alice_ need several replies, with 10 they fit into one.
  for (uint32_t batch : {1u, 2u, 10u}) {
    EXPECT_EQ(search(3, alice_, batch), (std::set<uint32_t>{a1, a2, both})) << batch;
    EXPECT_EQ(search(3, bob_, batch), (std::set<uint32_t>{both, b1})) << batch;
  }
  // A user without telephones is an empty result, not an error. An unknown kind of search is
  // refused already when the search is opened.
  EXPECT_TRUE(search(3, 424242, 10).empty());
  EXPECT_EQ(kfgr__vs_iphwsearch_begin2({7, 0, {}}).errorinfo.code, 12u);

  // Every telephone: the MAC-table devices first, then the SIP telephones.
  auto d = kfgr__vs_iphwinfo3_default(static_cast<vs_iphwtyp_t>(16));
  ASSERT_EQ(d.ok, 1u);
  vs_iphwinfo3_t device = d.value;
  std::strcpy(device.name.iphwname, "Lobby");
  std::memcpy(device.voipinfo.mac.no, "00-00-01", 8);
  std::strcpy(device.ipaddr.ipaddr, "10.0.0.9");
  auto made = kfgr__vs_iphw_create3(device);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  uint32_t lobby = id_of(made.value.iphwid);
  EXPECT_EQ(search(0, 0, 3), (std::set<uint32_t>{lobby, a1, a2, both, b1}));
  // Mask 1 is every telephone as well; mask 2 the templates only, wherever they are kept.
  EXPECT_EQ(search(1, 0, 2), search(0, 0, 10));
  // Nothing is marked yet, so the templates search has to be empty before the marks are set below.
  EXPECT_TRUE(search(2, 0, 10).empty());
  // One SIP telephone and one MAC-table device are marked through the same read and set, and the
  // search then has to find both.
  vs_iphwinfo4_t t = kfgr__vs_iphwinfo4_get(a2).value;
  t.istemplate = 1;
  ASSERT_EQ(kfgr__vs_iphwinfo4_set(t).ok, 1u);
  vs_iphwinfo4_t lt = kfgr__vs_iphwinfo4_get(lobby).value;
  lt.istemplate = 1;
  ASSERT_EQ(kfgr__vs_iphwinfo4_set(lt).ok, 1u);
  for (uint32_t batch : {1u, 10u}) EXPECT_EQ(search(2, 0, batch), (std::set<uint32_t>{lobby, a2})) << batch;
  // The template mark and the phone-web flag are kept with the settings.
  t.phoneweb = 1;
  ASSERT_EQ(kfgr__vs_iphwinfo4_set(t).ok, 1u);
  auto kept = kfgr__vs_iphwinfo4_get(a2).value;
  EXPECT_EQ(kept.istemplate, 1);
  EXPECT_EQ(kept.phoneweb, 1u);
  // Kinds 0 to 3 are used in this test; 4 is refused like 7 above.
  EXPECT_EQ(kfgr__vs_iphwsearch_begin2({4, 0, {}}).errorinfo.code, 12u);
}

// ... and deleted, it leaves nothing: its settings and picture directory go with its entry.
TEST_F(WebTerminals, MacTableDeviceKeepsItsEntryAndGainsSettings) {
  // Taken before the device exists, so the comparison at the end covers its entry, its settings
  // and its picture directory together.
  const Census before = lasting_census();
  auto d = kfgr__vs_iphwinfo3_default(static_cast<vs_iphwtyp_t>(16));
  ASSERT_EQ(d.ok, 1u);
  vs_iphwinfo3_t device = d.value;
  std::strcpy(device.name.iphwname, "Lobby");
  std::memcpy(device.voipinfo.mac.no, "00-00-02", 8);
  std::strcpy(device.ipaddr.ipaddr, "10.0.0.10");
  auto made = kfgr__vs_iphw_create3(device);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  uint32_t id = id_of(made.value.iphwid);

  // A device made without such settings can still be read as a full record; tone set 2 and
  // daylight saving 1 are what it shows before a first set.
  auto fresh = kfgr__vs_iphwinfo4_get(id);
  ASSERT_EQ(fresh.ok, 1u);
  EXPECT_STREQ(fresh.value.name.iphwname, "Lobby");
  EXPECT_EQ(fresh.value.toneset, 2);  // defaults until set
  EXPECT_EQ(fresh.value.dstoffset, 1);

  vs_iphwinfo4_t p = fresh.value;
  p.language = static_cast<vs_language_t>(1);
  p.lines[1].sipuserid = kfgr_id_make(bob_);
  auto set = kfgr__vs_iphwinfo4_set(p);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  // From here on the test follows the id the set returned.
  auto got = kfgr__vs_iphwinfo4_get(id_of(set.value.iphwid));
  ASSERT_EQ(got.ok, 1u);
  EXPECT_STREQ(got.value.name.iphwname, "Lobby");
  EXPECT_STREQ(got.value.ipaddr.ipaddr, "10.0.0.10");
  EXPECT_EQ(got.value.language, 1);
  EXPECT_EQ(kfgr_id_value(got.value.lines[1].sipuserid), bob_);
  // A line set on a MAC-table device is found by the SIP user search just as a SIP telephone's
  // line is.
  EXPECT_EQ(search(3, bob_, 10), (std::set<uint32_t>{id_of(set.value.iphwid)}));

  // Gives the device something that hangs on its id alone, so the delete has more to clear away
  // than the entry and its settings.
  vs_genericinfo_t g{KFGR_GENERIC_PICTURE_DIR, id_of(set.value.iphwid), {"pictures"}, {}};
  ASSERT_EQ(kfgr__vs_genericinfo_set(g).ok, 1u);
  auto gone = kfgr__vs_iphw_delete(set.value.iphwid);
  ASSERT_EQ(gone.ok, 1u) << gone.errorinfo.code;
  EXPECT_EQ(lasting_census(), before);
}

// A new device's proposal names no component of its own: it keeps the first one the plain
// proposal gives, which its creation then takes as it stands; a named component is kept.
TEST_F(WebTerminals, AProposalWithoutAComponentKeepsTheFirstAndCreatesAsProposed) {
  const vs_id_t first = kfgr__vs_iphwinfo3_default(static_cast<vs_iphwtyp_t>(16)).value.voipinfo.ncid;
  // A zero here would let the comparison below succeed with no component at all.
  ASSERT_NE(kfgr_id_value(first), 0u);
  // The third argument names the component; 0 stands for none, and the proposal then has to carry
  // the first one.
  auto d = kfgr__vs_iphwinfo4_default2(static_cast<vs_iphwtyp_t>(16), kfgr_id_make(0), kfgr_id_make(0));
  ASSERT_EQ(d.ok, 1u);
  EXPECT_EQ(kfgr_id_value(d.value.voipinfo.ncid), kfgr_id_value(first));
  vs_iphwinfo4_t device = d.value;
  // The proposal is completed with a name, the second half of the MAC address and an IP address.
  // The component is left alone, so the create has to accept the one proposed.
  std::strcpy(device.name.iphwname, "Pforte");
  std::memcpy(device.voipinfo.mac.no, "00-00-03", 8);
  std::strcpy(device.ipaddr.ipaddr, "10.0.0.11");
  auto made = kfgr__vs_iphw_create4(device);
  ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
  EXPECT_STREQ(made.value.name.iphwname, "Pforte");
  EXPECT_EQ(kfgr_id_value(made.value.voipinfo.ncid), kfgr_id_value(first));

  // The proposal carries the named id through as given; the test has made no component 4242.
  auto named = kfgr__vs_iphwinfo4_default2(static_cast<vs_iphwtyp_t>(16), kfgr_id_make(0), kfgr_id_make(4242));
  ASSERT_EQ(named.ok, 1u);
  EXPECT_EQ(kfgr_id_value(named.value.voipinfo.ncid), 4242u);
}

// A new telephone's proposal tells the page how many line rows to show: nine for a SIP model,
// none for the handset base and for other types, whether it starts from defaults or from a
// telephone taken as its template.
TEST_F(WebTerminals, AProposalShowsTheLineRowsOfItsModel) {
  const uint32_t templ = create(sip_phone(42, alice_));
  ASSERT_NE(templ, 0u);
  // With a template, model 0 takes the template's own model, 42, and so shows nine rows. A model
  // that is given wins over the template: 47 shows none even though its template has nine.
  const struct {
    uint32_t model, templ, lines;
  } cases[] = {{42, 0, 9}, {37, 0, 9}, {47, 0, 0}, {16, 0, 0}, {0, templ, 9}, {39, templ, 9}, {47, templ, 0}};
  for (const auto& c : cases) {
    // Names the case in a failure message, since the checks are the same lines for all seven.
    SCOPED_TRACE("model " + std::to_string(c.model) + " template " + std::to_string(c.templ));
    auto d = kfgr__vs_iphwinfo4_default(static_cast<vs_iphwtyp_t>(c.model), kfgr_id_make(c.templ));
    ASSERT_EQ(d.ok, 1u) << d.errorinfo.code;
    EXPECT_EQ(d.value.linecount, c.lines) << "line rows the page shows for the proposal";
  }
}

TEST_F(WebTerminals, SipUserIsTheTerminalWithItsNumber) {
  // A SIP user has no id of its own: the id of the terminal is used, and the record returns it
  // together with the terminal's number.
  auto u = kfgr__vs_sipuserinfo_get(alice_);
  ASSERT_EQ(u.ok, 1u);
  EXPECT_EQ(offsetof(vs_sipuserinfo_t, id), 20u);
  EXPECT_EQ(offsetof(vs_sipuserinfo_t, rnr), 148u);
  EXPECT_EQ(kfgr_id_value(u.value.id), alice_);
  EXPECT_EQ(std::string(u.value.rnr.tlnrnr, 3), "201");
  EXPECT_EQ(kfgr__vs_sipuserinfo_get(0).errorinfo.code, 20u);
  EXPECT_EQ(kfgr__vs_sipuserinfo_get(999999).errorinfo.code, 20u);
}

TEST_F(WebTerminals, GenericTextKeepsItsFourPartsAndEmptyRemovesIt) {
  uint32_t phone = create(sip_phone(42, alice_));
  // A text that was never set is no error: the read succeeds and its first part is empty.
  auto none = kfgr__vs_genericinfo_get(KFGR_GENERIC_PICTURE_DIR, phone);
  ASSERT_EQ(none.ok, 1u);
  EXPECT_EQ(none.value.parts[0][0], 0);

  vs_genericinfo_t g{KFGR_GENERIC_PICTURE_DIR, phone, {}, {}};
  // A part with all 32 characters used leaves no room for a terminator, so the parts have to be
  // stored and compared by length.
  std::memset(g.parts[0], 'a', 32);  // full parts are not terminated
  std::memset(g.parts[1], 'b', 32);
  std::memcpy(g.parts[2], "c/d<e>", 6);
  // Taken with the telephone already there but before the text, so the removal below has to return
  // to exactly this state.
  Census before = lasting_census();
  ASSERT_EQ(kfgr__vs_genericinfo_set(g).ok, 1u);
  auto got = kfgr__vs_genericinfo_get(KFGR_GENERIC_PICTURE_DIR, phone);
  ASSERT_EQ(got.ok, 1u);
  // Compares the parts as whole blocks, which also checks the zeros after the short third part and
  // in the empty fourth.
  EXPECT_EQ(std::memcmp(got.value.parts, g.parts, sizeof g.parts), 0);
  EXPECT_EQ(kfgr__vs_genericinfo_get(KFGR_GENERIC_PICTURE_DIR, phone + 1).value.parts[0][0], 0);

  // Clearing all the parts turns the same set call into a removal.
  std::memset(g.parts, 0, sizeof g.parts);
  ASSERT_EQ(kfgr__vs_genericinfo_set(g).ok, 1u);
  EXPECT_EQ(lasting_census(), before);
  EXPECT_EQ(kfgr__vs_genericinfo_set(g).ok, 1u);  // removing what is not there

  // A text can be kept only for an object that exists: an unknown id and 0 are both refused,
  // although reading the text of an id without one succeeds.
  vs_genericinfo_t bad{KFGR_GENERIC_PICTURE_DIR, 999999, {"x"}, {}};
  EXPECT_EQ(kfgr__vs_genericinfo_set(bad).errorinfo.code, 12u);
  bad.objid = 0;
  EXPECT_EQ(kfgr__vs_genericinfo_set(bad).errorinfo.code, 12u);
}

// Deleting a SIP telephone (kept in its own record, without a MAC-table entry) takes its keys,
// settings and picture directory with it; the database is as before it was made.
TEST_F(WebTerminals, DeletedSipTelephoneLeavesNothingBehind) {
  Census before = lasting_census();
  uint32_t phone = create(sip_phone(42, alice_));
  vs_genericinfo_t g{KFGR_GENERIC_PICTURE_DIR, phone, {"pictures"}, {}};
  ASSERT_EQ(kfgr__vs_genericinfo_set(g).ok, 1u);
  // Kind 4 needs no value, so a record with telephone, position and kind is enough for a key.
  vs_sipphonekeyinfo_t k{};
  k.sipphid = phone;
  k.position = 10;
  k.kind = 4;
  ASSERT_EQ(kfgr__vs_sipphonekeyinfo_set(k).ok, 1u);
  auto gone = kfgr__vs_iphw_delete(id(phone));
  ASSERT_EQ(gone.ok, 1u) << gone.errorinfo.code;
  EXPECT_FALSE(kfgr__vs_iphwinfo4_get(phone).ok);
  EXPECT_EQ(lasting_census(), before);
  // Deleting twice is allowed: the second call finds nothing and still reports success, unlike the
  // read above, which fails.
  EXPECT_EQ(kfgr__vs_iphw_delete(id(phone)).ok, 1u);  // an id naming nothing: done, as before
}

TEST_F(WebTerminals, LanguagesOfSipModelsOnly) {
  // The last argument is the model. The list runs from code 1 at index 0 to 12 at index 11, which
  // agrees with language 13 being refused in the test of refused values.
  auto l = kfgr__vs_languagelist_get_cand(1, 0, 42);
  ASSERT_EQ(l.ok, 1u);
  ASSERT_EQ(l.value.count, 12u);
  EXPECT_EQ(l.value.codes[0], 1u);
  EXPECT_EQ(l.value.codes[11], 12u);
  // Refused for the model: 16 is the MAC-table type used in the tests above. The next line keeps
  // the model and changes the first argument instead.
  EXPECT_EQ(kfgr__vs_languagelist_get_cand(1, 0, 16).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_languagelist_get_cand(2, 0, 42).errorinfo.code, 12u);
}

}  // namespace

// Every telephone's search row is what the device's own read gives, whether the telephone table
// is read whole for a batch (few records) or each device's settings are read alone (many):
// devices with settings of their own and without, a terminal device and IP objects, in batches
// of several sizes.
TEST_F(WebTerminals, SearchListsEachDeviceAsItsOwnReadDoes) {
  // Puts a record into one line of text, field by field, so that a difference can be read in the
  // failure message and bytes behind a terminator do not count.
  auto row_text = [](const vs_iphwinfo4_t& v) {
    // Reads up to the terminator or the end of the field, whichever comes first. The bar keeps
    // neighbours apart: without it "ab" and "c" would look the same as "a" and "bc".
    auto f = [](const char* b, size_t n) { return std::string(b, strnlen(b, n)) + "|"; };
    const vs_voipinfo_t& vi = v.voipinfo;
    std::string t = std::to_string(id_of(v.iphwid)) + "|" + f(v.name.iphwname, sizeof v.name.iphwname) +
                    f(v.rnr.tlnrnr, sizeof v.rnr.tlnrnr) + f(vi.mac.oui, 8) + f(vi.mac.no, 8) +
                    f(vi.ipaddr.ipaddr, sizeof vi.ipaddr.ipaddr) + f(vi.netmask.ipaddr, sizeof vi.netmask.ipaddr) +
                    f(vi.defgw.ipaddr, sizeof vi.defgw.ipaddr) + std::to_string(vi.hwtyp) + "|" +
                    std::to_string(id_of(vi.ncid)) + "|" + std::to_string(id_of(vi.refid)) + "|" +
                    f(v.ipaddr.ipaddr, sizeof v.ipaddr.ipaddr) + f(v.ident.ident, sizeof v.ident.ident);
    for (int x : {static_cast<int>(v.statipaddr), static_cast<int>(v.language), v.toneset, v.ringtone, v.time24,
                  v.dateformat, v.timezone, v.dstoffset, v.istemplate, v.keymodule, static_cast<int>(v.linecount),
                  static_cast<int>(v.phoneweb)})
      t += std::to_string(x) + ",";
    for (const vs_iphwline_t& l : v.lines) t += std::to_string(id_of(l.sipuserid)) + ":" + std::to_string(l.ringtone) + ",";
    return t;
  };
  // Lists everything in three batch sizes and compares each row with a single read of the same
  // device. The number of rows is checked too, since a device missing from the list would never
  // reach the comparison. A failed ASSERT leaves this lambda, not the test.
  auto compare = [&](size_t expected) {
    for (uint32_t batch : {10u, 3u, 1u}) {
      SCOPED_TRACE(batch);
      const auto rows = listed(0, 0, batch);
      EXPECT_EQ(rows.size(), expected);
      for (const vs_iphwinfo4_t& row : rows) {
        auto own = kfgr__vs_iphwinfo4_get(id_of(row.iphwid));
        ASSERT_EQ(own.ok, 1u) << id_of(row.iphwid);
        EXPECT_EQ(row_text(row), row_text(own.value));
      }
    }
  };
  auto terminal = kfgr__vs_iphwinfo3_default(static_cast<vs_iphwtyp_t>(16));
  auto object = kfgr__vs_iphwinfo3_default(static_cast<vs_iphwtyp_t>(3));
  ASSERT_EQ(terminal.ok, 1u);
  ASSERT_EQ(object.ok, 1u);
  std::vector<uint32_t> devices;
  for (int i = 0; i < 8; ++i) {
    // The first device is the terminal device and keeps the first half of the MAC address it was
    // proposed with; the seven IP objects get another one below.
    vs_iphwinfo3_t d = i == 0 ? terminal.value : object.value;
    std::snprintf(d.name.iphwname, sizeof d.name.iphwname, "Device %d", i);
    char mac[9];
    // The endings for i from 0 to 7 are 20, 25, 22, 27, 24, 21, 26 and 23: no two are equal, as 5
    // and 8 share no factor. The buffer holds the eight characters and the terminator that
    // snprintf writes.
    std::snprintf(mac, sizeof mac, "00-00-%02d", 20 + (i * 5) % 8);  // MAC order is not creation order
    std::memcpy(d.voipinfo.mac.no, mac, 8);
    if (i != 0) std::memcpy(d.voipinfo.mac.oui, "0A-0B-0C", 8);
    std::snprintf(d.ipaddr.ipaddr, sizeof d.ipaddr.ipaddr, "10.0.0.%d", 20 + i);
    auto made = kfgr__vs_iphw_create3(d);
    ASSERT_EQ(made.ok, 1u) << i << ": " << made.errorinfo.code;
    devices.push_back(id_of(made.value.iphwid));
  }
  // Settings of their own for every other device.
  for (size_t i = 0; i < devices.size(); i += 2) {
    vs_iphwinfo4_t p = kfgr__vs_iphwinfo4_get(devices[i]).value;
    p.language = static_cast<vs_language_t>(1);
    p.ringtone = 4;
    p.lines[2].sipuserid = kfgr_id_make(bob_);
    auto set = kfgr__vs_iphwinfo4_set(p);
    ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  }
  create(sip_phone(42, alice_));
  // Eight devices and one SIP telephone make 9 rows, the case with few records.
  compare(devices.size() + 1);
  // More telephone records than a batch reads whole.
  for (int i = 0; i < 32; ++i) create(sip_phone(39, i % 2 ? alice_ : bob_));
  compare(devices.size() + 33);
}
