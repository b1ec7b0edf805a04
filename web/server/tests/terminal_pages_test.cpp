// The terminal overview, SIP telephone settings and label-strip pages over real sockets, on a
// real configuration database: system telephones 201 (alice, supervisor level) and 202 (bob, own
// data, a type-4 telephone) on a digital module, "<i>c</i>" (view only, 203), and SIP telephones whose
// first line is alice's or bob's terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "http_client.h"
#include "kfgr/helpers.h"
#include "kfgr/kfgr_vs.h"
#include "kfgr/web_keys.h"
#include "kfgr/web_later.h"
#include "kfgr/web_terminals.h"
#include "web_fixture.h"
#include "web/bootstrap.h"
#include "web/controls.h"
#include "web/escape.h"
#include "web/portal.h"
#include "web/program.h"
#include "web/texts.h"

namespace fs = std::filesystem;

namespace {

using namespace webtest;


// The fixture puts its modules, terminals, users and telephones into the database first and starts
// serving last. make_phone touches the database directly and does not enter with_db itself, so a
// test that needs another telephone once the server runs calls it inside with_db; phone and
// picture_dir do that on their own.
class TerminalPages : public webtest::WebPagesTest {
 protected:
  // The order follows the ids: the terminals need the module's id, the users are given the call
  // numbers of terminals that exist by then, and the telephones take a terminal's id as their
  // first line. serve() comes last so that the server starts on the finished data.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_program("term"));
    admin_ = session_of(find_uid("admin"));
    uint32_t digital = add_digital_module();
    alice_eg_ = make_terminal(digital, 1, "201", 6);
    // Hardware type 4 sets bob's terminal apart from the other two, which are type 6; LabelStrips
    // counts the cells of a type 4 strip and breaks if this number changes.
    bob_eg_ = make_terminal(digital, 2, "202", 4);
    carl_eg_ = make_terminal(digital, 3, "203", 6);
    // The group levels decide what the tests expect: with 5 alice opens other users' terminals,
    // with 3 bob reaches his own, and with 2 carl sees pages without their buttons.
    alice_ = session_of(make_user("alice", make_group("Sup", 5), "201"));
    bob_ = session_of(make_user("bob", make_group("Own", 3), "202"));
    // The login name is markup on purpose: StoredNamesShowEscaped looks for it in escaped form.
    carl_ = session_of(make_user("<i>c</i>", make_group("View", 2), "203"));
    alice_phone_ = make_phone(42, alice_eg_, 0);
    bob_phone_ = make_phone(42, bob_eg_, 0);
    ASSERT_NO_FATAL_FAILURE(serve());
  }

  // Creates one module in frame 1, slot 5 with ports 1 to 4 and returns its id. SetUp uses ports 1
  // to 3, so one more terminal would still find a port.
  uint32_t add_digital_module() {
    dbv_client_t c{};
    dbv__get_client_info(0, 0, &c);
    uint8_t module[DBX__R01201_BAUGRUPPE_SIZE] = {};
    uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_SHORT);
    // The record is a plain byte array addressed by offsets, so a field of several bytes is copied
    // in with memcpy rather than written through a pointer that might not be aligned.
    std::memcpy(module + DBX__A01201_ID_OFFSET, &id, 4);
    module[DBX__A01201_RAHMENNR_OFFSET] = 1;
    module[DBX__A01201_EINBAUPLATZ_OFFSET] = 5;
    module[DBX__A01201_TYP_OFFSET] = module[DBX__A01201_IST_TYP_OFFSET] = 9;
    EXPECT_EQ(dbv012__01_crt_baugruppe(module, &c), 0u);
    for (uint8_t p = 1; p <= 4; ++p) {
      uint8_t port[DBX__R01301_ANSCHLUSS_SIZE] = {};
      // A port record carries no module id here; it repeats the module's frame and slot, so the 1
      // and 5 must change together with those above.
      port[DBX__A01301_RAHMENNR_OFFSET] = 1;
      port[DBX__A01301_EINBAUPLATZ_OFFSET] = 5;
      port[DBX__A01301_ANSCHLUSSNR_OFFSET] = p;
      EXPECT_EQ(dbv013__01_crt_anschluss(port, &c), 0u);
    }
    dbv__free_client(&c);
    return id;
  }
  // Returns the id of tenant number 1, or 0 when it cannot be read. The id is put together from
  // the first four bytes of the record, lowest byte first: bytes 44, 1, 0, 0 give 44 + 1 * 256 =
  // 300.
  uint32_t tenant() {
    dbv_client_t c{};
    dbv__get_client_info(0, 0, &c);
    uint8_t nr = 1;
    uint8_t firma[DBX__R07201_FIRMA_SIZE] = {};
    uint32_t res = dbv072__01_get_firma(&nr, firma, &c);
    dbv__free_client(&c);
    // The fourth byte is made unsigned before the shift, because a byte of 128 or more shifted by
    // 24 does not fit a signed int.
    return res == 0 ? firma[0] | firma[1] << 8 | firma[2] << 16 | uint32_t(firma[3]) << 24 : 0;
  }
  // Creates a terminal on port `annr` of the module and returns its id. The hardware type is given
  // to the create routine and afterwards also written into the stored record.
  uint32_t make_terminal(uint32_t module, uint32_t annr, const char* number, uint32_t hw) {
    vs_eginfo2_t e{};
    e.bgid = vsid(module);
    e.annr = annr;
    e.egtyp = static_cast<vs_egtyp_t>(1);
    e.egtyphw = static_cast<vs_egtyphw_t>(hw);
    // No terminating zero is copied: the structure was cleared above, so the bytes after the
    // digits are already zero. The number has to fit the field.
    std::memcpy(e.rnr.tlnrnr, number, std::strlen(number));
    e.faid = vsid(tenant());
    auto made = kfgr__vs_eg_create2(e);
    EXPECT_EQ(made.ok, 1u) << number << " " << made.errorinfo.code;
    // The hardware type a system telephone reports when it registers.
    uint32_t id = id_of(made.value.egid);
    dbv_client_t c{};
    dbv__get_client_info(0, 0, &c);
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
    uint8_t type = static_cast<uint8_t>(hw);
    // The record is read back because the setter below is not given the id: its key is the part of
    // the record that starts at the frame number.
    EXPECT_EQ(dbv040__01_get_endgeraet_by_id(&id, eg, &c), 0u);
    EXPECT_EQ(dbv040__01_gen_set_eg_attr(DBX__C04001_REAC, eg + DBX__A04001_RAHMENNR_OFFSET, DBX__A04001_HW_EG_TYP,
                                         &type, &c),
              0u);
    dbv__free_client(&c);
    return id;
  }
  // Creates a user group in which `um_right` is the one right that varies; the others are the same
  // for every group, so a difference between two sessions' pages comes from this level.
  uint32_t make_group(const char* name, int32_t um_right) {
    kfgr_web_usergrpinfo_t g{};
    std::memcpy(g.gruppen_name, name, std::strlen(name));
    g.kind = 1;
    g.konf_allg = um_right;
    g.konf_ivm = g.konf_acd = g.konf_acdstat = 2;
    g.konf_md = g.konf_email = g.konf_wml = g.konf_qos = g.konf_ipr = g.konf_aa = g.konf_ztb = 2;
    g.konf_zlt = 3;
    g.konf_vexa = g.konf_qixo = g.konf_rsa = 2;
    auto created = kfgr__vs_usergrp3_create(g);
    EXPECT_TRUE(created.ok) << name << " " << created.errorinfo.code;
    return created.value.gid;
  }
  // Stores a SIP telephone and returns its id. `model` is a number, and some tests write it as a
  // character: '(' is 40 and '*' is 42, the same type as the telephones made in SetUp. `modules`
  // is stored as given; the tests use 0 for none, 1 for one module, 2 for 724M and 5 for 748M
  // modules.
  uint32_t make_phone(uint32_t model, uint32_t line1, int32_t modules, uint32_t line2 = 0) {
    vs_iphwinfo4_t p{};
    p.voipinfo.hwtyp = static_cast<vs_iphwtyp_t>(model);
    std::strcpy(p.name.iphwname, "Desk");
    p.language = static_cast<vs_language_t>(2);
    // Tests compare against these starting values: a refused change must leave the tone set at 4,
    // and a field that was not sent must leave the language at 2.
    p.toneset = 4;
    p.time24 = 1;
    p.dateformat = 1;
    p.timezone = 1;
    p.dstoffset = 1;
    p.keymodule = modules;
    p.lines[0].sipuserid = kfgr_id_make(line1);
    p.lines[1].sipuserid = kfgr_id_make(line2);
    auto r = kfgr__vs_iphwinfo4_set(p);
    EXPECT_EQ(r.ok, 1u) << r.errorinfo.code;
    return id_of(r.value.iphwid);
  }
  // Reads the stored record rather than a page, so a test sees what a request really changed.
  vs_iphwinfo4_t phone(uint32_t id) {
    return with_db([&] { return kfgr__vs_iphwinfo4_get(id).value; });
  }
  // Joins the stored parts of the picture directory into one string; a telephone without a
  // directory gives an empty one.
  std::string picture_dir(uint32_t id) {
    return with_db([&] {
      auto g = kfgr__vs_genericinfo_get(KFGR_GENERIC_PICTURE_DIR, id).value;
      std::string text;
      // A part of 32 characters fills its field and has no terminating zero, so the length is
      // bounded by strnlen. A directory of 70 characters comes back as 32 + 32 + 6.
      for (const auto& part : g.parts) text += std::string(part, strnlen(part, 32));
      return text;
    });
  }
  // Builds the target of a settings change with the session's form token. `rest` is appended as it
  // stands, so it must be empty or begin with '&'.
  std::string egchange(const Login& who, uint32_t userid, uint32_t sipphid, const std::string& rest) {
    return "/um/users/cgi-bin/umu-egchange?userid=" + std::to_string(userid) + "&sipphid=" +
           std::to_string(sipphid) + "&csrf=" + who.csrf + rest;
  }

  Login alice_, bob_, carl_;
  uint32_t alice_eg_ = 0, bob_eg_ = 0, carl_eg_ = 0, alice_phone_ = 0, bob_phone_ = 0;
};

TEST_F(TerminalPages, OwnDataReachesOnlyTheUsersOwnTerminals) {
  const std::string bob = std::to_string(bob_.uid), alice = std::to_string(alice_.uid);
  struct Case {
    const Login* who;
    std::string target;
    int status;
  } cases[] = {
      {&bob_, "/um/users/egview.html?userid=" + bob + "&egid=" + std::to_string(bob_eg_), 200},
      {&bob_, "/um/users/egview.html?userid=" + bob + "&egid=" + std::to_string(alice_eg_), 302},
      {&bob_, "/um/users/egview.html?userid=" + alice + "&egid=" + std::to_string(alice_eg_), 302},
      {&bob_, "/um/users/egview.html?userid=" + bob + "&sipphid=" + std::to_string(bob_phone_), 200},
      {&bob_, "/um/users/egview.html?userid=" + bob + "&sipphid=" + std::to_string(alice_phone_), 302},
      {&bob_, "/um/users/egchange.html?userid=" + bob + "&sipphid=" + std::to_string(alice_phone_), 302},
      {&bob_, "/um/users/labelstrip.html?userid=" + bob + "&egid=" + std::to_string(alice_eg_), 302},
      {&bob_, "/um/users/labelstrip.html?userid=" + bob + "&sipphid=" + std::to_string(alice_phone_), 302},
      {&bob_, "/um/users/egview.html?userid=" + bob, 302},
      {&bob_, "/um/users/egview.html?userid=" + bob + "&egid=010", 400},
      // A supervisor sees another user's terminal, but only with that user.
      {&alice_, "/um/users/egview.html?userid=" + bob + "&egid=" + std::to_string(bob_eg_), 200},
      {&alice_, "/um/users/egview.html?userid=" + alice + "&egid=" + std::to_string(bob_eg_), 302},
  };
  // A 302 alone could lead anywhere, so its target is checked too: a refused terminal leads back
  // to the user list.
  for (const Case& c : cases) {
    auto r = get(*c.who, c.target);
    EXPECT_EQ(r.status, c.status) << c.target;
    if (c.status == 302) {
      EXPECT_TRUE(has(r.headers["location"], "/um/users/view.html")) << c.target;
    }
  }

  // Bob's change of Alice's telephone goes to the list and changes nothing.
  auto refused = post_form(bob_, egchange(bob_, bob_.uid, alice_phone_, "&siptoneset=7&picid=x"));
  EXPECT_EQ(refused.status, 302);
  EXPECT_TRUE(has(refused.headers["location"], "/um/users/view.html"));
  // The refused post carried both a tone set and a picture directory, so both are checked: 4 is
  // the value from make_phone, and the directory was never set.
  EXPECT_EQ(phone(alice_phone_).toneset, 4);
  EXPECT_EQ(picture_dir(alice_phone_), "");
  // His own changes; without the form token nothing.
  EXPECT_EQ(post_form(bob_, "/um/users/cgi-bin/umu-egchange?userid=" + bob + "&sipphid=" + std::to_string(bob_phone_) +
                          "&siptoneset=7").status,
            403);
  EXPECT_EQ(phone(bob_phone_).toneset, 4);
  // This sends the same tone set as the post that got 403, now with the token, so the token is
  // what makes the difference. Both new values differ from the stored 4 and 1, which makes the
  // change visible.
  auto done = post_form(bob_, egchange(bob_, bob_.uid, bob_phone_, "&siptoneset=7&sipdstoffset=3"));
  EXPECT_EQ(done.status, 302);
  EXPECT_TRUE(has(done.headers["location"], "/um/users/egview.html")) << done.headers["location"];
  EXPECT_EQ(phone(bob_phone_).toneset, 7);
  EXPECT_EQ(phone(bob_phone_).dstoffset, 3);
  EXPECT_EQ(phone(bob_phone_).language, 2);  // absent: unchanged
}

TEST_F(TerminalPages, SettingsHandlerStoresPictureDirectoryAndShowsRoutineErrors) {
  // The two literals join into 32 + 32 + 6 = 70 characters, which fills two parts and starts a
  // third. The last six hold the characters that matter in HTML, and the '&' among them would end
  // the field if the value were not encoded for the URL.
  const std::string seventy = "0123456789abcdefghijklmnopqrstuv" "WXYZ0123456789abcdefghijklmnopqr" "<b>&'x";
  auto r = post_form(alice_, egchange(alice_, alice_.uid, alice_phone_, "&picid=" + web::url_component(seventy)));
  ASSERT_EQ(r.status, 302);
  // The parts are read one by one, not through picture_dir, because a joined string would hide
  // where the text was split.
  auto parts = with_db([&] { return kfgr__vs_genericinfo_get(KFGR_GENERIC_PICTURE_DIR, alice_phone_).value; });
  EXPECT_EQ(std::string(parts.parts[0], 32), seventy.substr(0, 32));
  EXPECT_EQ(std::string(parts.parts[1], 32), seventy.substr(32, 32));
  EXPECT_EQ(std::string(parts.parts[2], strnlen(parts.parts[2], 32)), "<b>&'x");
  // The fourth part is empty, so nothing ran on past the 70 characters.
  EXPECT_EQ(parts.parts[3][0], 0);
  // Shown escaped, in its parts, on the overview and whole in the form.
  auto view = get(alice_, "/um/users/egview.html?userid=" + std::to_string(alice_.uid) + "&sipphid=" +
                              std::to_string(alice_phone_));
  // Both spellings of the escaped apostrophe are accepted: decimal 39 and hexadecimal 27 are the
  // same character.
  EXPECT_TRUE(has(view.body, "&lt;b&gt;&amp;&#39;x") || has(view.body, "&lt;b&gt;&amp;&#x27;x")) << view.body;
  EXPECT_FALSE(has(view.body, "<b>&'x"));
  auto form = get(alice_, "/um/users/egchange.html?userid=" + std::to_string(alice_.uid) + "&sipphid=" +
                              std::to_string(alice_phone_));
  EXPECT_TRUE(has(form.body, "NAME='picid'") || has(form.body, "NAME=\"picid\"")) << form.body;
  EXPECT_FALSE(has(form.body, "<b>&'x"));

  // A value the routines refuse comes back as their error on the user's page; nothing stored.
  auto bad = post_form(alice_, egchange(alice_, alice_.uid, alice_phone_, "&siptoneset=9"));
  EXPECT_EQ(bad.status, 302);
  // The routine's error number travels in the redirect to the user's page, so the test looks for
  // it in the location and not in a body.
  EXPECT_TRUE(has(bad.headers["location"], "/um/users/change.html?userid=" + std::to_string(alice_.uid) +
                                               "&kfgrerr=12&data="))
      << bad.headers["location"];
  EXPECT_EQ(phone(alice_phone_).toneset, 4);
}

TEST_F(TerminalPages, SettingsPagesEdgeCases) {
  uint32_t plain = 0, modules748 = 0, modules724 = 0;
  with_db([&] {
    plain = make_phone(37, alice_eg_, 0);
    modules724 = make_phone(39, alice_eg_, 2);
    modules748 = make_phone(39, alice_eg_, 5);
    return 0;
  });
  const std::string user = "?userid=" + std::to_string(alice_.uid) + "&sipphid=";
  // Type 37 has no picture directory row; its submit stores an empty directory.
  auto form = get(alice_, "/um/users/egchange.html" + user + std::to_string(plain));
  ASSERT_EQ(form.status, 200);
  EXPECT_FALSE(has(form.body, "picid"));
  // Counting starts at the first mention of the field, so options of selections before it do not
  // count. Those from there to the end of the page must be exactly four.
  EXPECT_EQ(count_of(form.body.substr(form.body.find("sipdstoffset")), "<OPTION"), 4u);
  EXPECT_EQ(post_form(alice_, egchange(alice_, alice_.uid, plain, "")).status, 302);
  EXPECT_EQ(picture_dir(plain), "");

  // The strip button depends on the telephone's type and modules as well as on the viewer: `plain`
  // appears twice, with both buttons for alice and with none for carl.
  struct Case {
    uint32_t phone;
    const Login* who;
    bool strip_button, change_button;
  } cases[] = {
      {plain, &alice_, true, true},         // type 37 always has its strip
      {modules724, &alice_, true, true},    // type 39 with 724M modules
      {modules748, &alice_, false, true},   // type 39 with 748M modules has none
      {alice_phone_, &alice_, false, true}, // type 42 without modules has none
      {plain, &carl_, false, false},        // view only: no buttons
  };
  for (const Case& c : cases) {
    // The user id is alice's in every case, also when carl looks, because her terminal is the
    // first line of all these telephones.
    auto page = get(*c.who, "/um/users/egview.html?userid=" + std::to_string(alice_.uid) + "&sipphid=" +
                                std::to_string(c.phone));
    ASSERT_EQ(page.status, 200) << c.phone;
    EXPECT_EQ(has(page.body, "javascript:FunctionGoLabelStrip"), c.strip_button) << c.phone;
    EXPECT_EQ(has(page.body, "ButtonChange"), c.change_button) << c.phone;
  }
}

TEST_F(TerminalPages, StoredNamesShowEscaped) {
  const std::string query = "?userid=" + std::to_string(carl_.uid) + "&egid=" + std::to_string(carl_eg_);
  for (const char* page : {"/um/users/egview.html", "/um/users/labelstrip.html"}) {
    auto r = get(alice_, page + query);
    ASSERT_EQ(r.status, 200) << page;
    EXPECT_TRUE(has(r.body, "&lt;i&gt;c&lt;/i&gt;")) << page;
    // Both checks are needed: a page that showed the name twice, once escaped and once raw, would
    // pass the first.
    EXPECT_FALSE(has(r.body, "<i>c</i>")) << page;
  }
}

TEST_F(TerminalPages, LineWhoseUserIsGoneIsLeftOut) {
  uint32_t gone = 0, phone_id = 0;
  with_db([&] {
    vs_eginfo2_t e = kfgr__vs_eginfo2_get(vsid(alice_eg_)).value;
    (void)e;
    phone_id = make_phone(42, alice_eg_, 0, bob_eg_);
    gone = bob_eg_;
    return 0;
  });
  auto before = get(alice_, "/um/users/egview.html?userid=" + std::to_string(alice_.uid) + "&sipphid=" +
                                std::to_string(phone_id));
  EXPECT_TRUE(has(before.body, "L1:"));
  // Seeing the second line here is what gives its absence further down a meaning.
  EXPECT_TRUE(has(before.body, "L2:"));
  with_db([&] { return kfgr__vs_eg_delete(vsid(gone)).ok; });
  auto after = get(alice_, "/um/users/egview.html?userid=" + std::to_string(alice_.uid) + "&sipphid=" +
                               std::to_string(phone_id));
  ASSERT_EQ(after.status, 200);
  EXPECT_TRUE(has(after.body, "L1:"));
  EXPECT_FALSE(has(after.body, "L2:"));
  EXPECT_LT(after.body.find("L1:"), after.body.find(web::page_text(2, 1032)));
}

TEST_F(TerminalPages, LabelStrips) {
  const std::string bob = "?userid=" + std::to_string(bob_.uid);
  // A type-4 telephone: one row of five cells, outer 20 mm, inner 19 mm.
  auto strip = get(bob_, "/um/users/labelstrip.html" + bob + "&egid=" + std::to_string(bob_eg_) + "&size=12");
  ASSERT_EQ(strip.status, 200) << strip.body;
  // The cells of the row are 1 + 3 + 1 = 5, and the 12px count below expects one label for each of
  // them.
  EXPECT_EQ(count_of(strip.body, "<TD CLASS='ls4first'"), 1u);
  EXPECT_EQ(count_of(strip.body, "<TD CLASS='ls4mid'"), 3u);
  EXPECT_EQ(count_of(strip.body, "<TD CLASS='ls4last'"), 1u);
  EXPECT_TRUE(has(strip.body, "td.ls4first, td.ls4last { width: 20mm"));
  EXPECT_TRUE(has(strip.body, "td.ls4mid { width: 19mm"));
  // The chosen size is selected and every label printed at it.
  EXPECT_TRUE(has(strip.body, "<OPTION VALUE='12' SELECTED>"));
  EXPECT_EQ(count_of(strip.body, "font-size: 12px"), 5u);
  EXPECT_EQ(count_of(strip.body, "font-size: 10px'"), 0u);
  EXPECT_TRUE(has(strip.body, "FunctionLabelStripSizeChange"));

  // A SIP telephone of code '(' without labels shows Save and Backspace on the right.
  uint32_t paragon = with_db([&] { return make_phone('(', bob_eg_, 0); });
  auto sip = get(bob_, "/um/users/labelstrip.html" + bob + "&sipphid=" + std::to_string(paragon));
  ASSERT_EQ(sip.status, 200);
  EXPECT_EQ(count_of(sip.body, "<TD CLASS='lsparl'"), 4u);
  // The closing tag ties the match to a text that ends a label, so the same word elsewhere on the
  // page does not count.
  EXPECT_TRUE(has(sip.body, std::string(web::page_text(2, 896)) + "</SPAN>"));
  EXPECT_TRUE(has(sip.body, std::string(web::page_text(2, 895)) + "</SPAN>"));
  // Code '*' with one module: no telephone strip, one module sheet of 18 rows.
  uint32_t star = with_db([&] { return make_phone('*', bob_eg_, 1); });
  auto sheet = get(bob_, "/um/users/labelstrip.html" + bob + "&sipphid=" + std::to_string(star));
  ASSERT_EQ(sheet.status, 200);
  EXPECT_EQ(count_of(sheet.body, "CLASS='labelstrippaperextensionfirst'"), 1u);
  // The closing quote keeps the class of the first row, which begins with the same letters, out of
  // this count: 1 + 17 makes the 18 rows.
  EXPECT_EQ(count_of(sheet.body, "CLASS='labelstrippaperextension'"), 17u);
  EXPECT_FALSE(has(sheet.body, "page-break-before"));
  // Neither terminal variable: the user list.
  auto none = get(bob_, "/um/users/labelstrip.html" + bob);
  EXPECT_EQ(none.status, 302);
}

// Keys stored through the key pages on a SIP telephone show on its overview and its label strip,
// escaped; a key sent for another user's telephone is not stored.
TEST_F(TerminalPages, SipKeysShowEscapedOnOverviewAndLabelStrip) {
  const uint32_t desk = with_db([&] { return make_phone('(', bob_eg_, 0); });
  // The apostrophe and '>' would end a quoted attribute and its tag, so the value tests escaping
  // inside an attribute as well as in plain text.
  const std::string value = "x'><script>window.__xss=1</script>";
  // Posts a key as bob, with his user id and token, to whichever telephone is named; the refused
  // case below therefore differs by the telephone's owner, not by the session.
  auto keyadd = [&](uint32_t phone, const std::string& fields) {
    return post_form(bob_, "/um/users/cgi-bin/umu-keyadd?userid=" + std::to_string(bob_.uid) + "&sipphid=" +
                         std::to_string(phone) + "&csrf=" + bob_.csrf + "&taid=0&" + fields);
  };
  auto stored = keyadd(desk, "tapos=10&spkeytype=10&value=" + web::url_component(value));
  ASSERT_EQ(stored.status, 302);
  EXPECT_TRUE(has(stored.headers["location"], "/um/users/egview.html")) << stored.headers["location"];
  ASSERT_EQ(keyadd(desk, "tapos=11&spkeytype=3&value=203&talabel=" + web::url_component("<u>Cy</u>")).status, 302);
  auto refused = keyadd(alice_phone_, "tapos=20&spkeytype=4");
  // A stored key leads back to the telephone's overview, a refused one to the user list; the
  // location tells the two apart, as both are redirects.
  EXPECT_TRUE(has(refused.headers["location"], "/um/users/view.html")) << refused.headers["location"];
  uint32_t ids[4] = {}, count = 0;
  // `count` starts at 0, so the routine's result is checked too: a failed call could otherwise
  // pass for a telephone without keys.
  EXPECT_EQ(with_db([&] { return kfgr_sipphonekey_ids(alice_phone_, ids, 4, &count); }), 0u);
  EXPECT_EQ(count, 0u);

  const std::string query = "?userid=" + std::to_string(bob_.uid) + "&sipphid=" + std::to_string(desk);
  auto view = get(bob_, "/um/users/egview.html" + query);
  ASSERT_EQ(view.status, 200);
  EXPECT_TRUE(has(view.body, "x&#39;&gt;&lt;script&gt;window.__xss=1&lt;/script&gt;")) << view.body;
  // The search includes the start of the payload, because a script element of the page's own is no
  // failure.
  EXPECT_FALSE(has(view.body, "<script>window.__xss"));
  EXPECT_TRUE(has(view.body, "&lt;u&gt;Cy&lt;/u&gt;"));
  EXPECT_FALSE(has(view.body, "<u>Cy</u>"));
  auto strip = get(bob_, "/um/users/labelstrip.html" + query);
  ASSERT_EQ(strip.status, 200);
  // The strip is checked for the label of the key at position 11, the one stored with `talabel`.
  EXPECT_TRUE(has(strip.body, "&lt;u&gt;Cy&lt;/u&gt;")) << strip.body;
  EXPECT_FALSE(has(strip.body, "<u>Cy</u>"));

  // A system telephone's overview lists its key blocks.
  auto system = get(bob_, "/um/users/egview.html?userid=" + std::to_string(bob_.uid) + "&egid=" + std::to_string(bob_eg_));
  ASSERT_EQ(system.status, 200);
  EXPECT_TRUE(has(system.body, "CLASS='tableseparator'")) << system.body;
}

}  // namespace
