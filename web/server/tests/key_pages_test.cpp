// The key pages over real sockets, on a real configuration database: system telephones 201
// (bob) and 202 (alice) on a digital module, both users at the own-data level, and an
// administrator at the full level.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "http_client.h"
#include "kfgr/helpers.h"
#include "kfgr/kfgr_vs.h"
#include "kfgr/web_keys.h"
#include "kfgr/web_later.h"
#include "../key_pages_internal.h"
#include "web/bootstrap.h"
#include "web/escape.h"
#include "web_fixture.h"
#include "web/program.h"

namespace fs = std::filesystem;

namespace {

using namespace webtest;


// Each test gets a fresh set of two telephones and two users, sends requests with a Login, and
// reads the result back through with_db. egids_[0] is always 201 and egids_[1] always 202, so the
// index decides whose telephone a request names.
class KeyPages : public webtest::WebPagesTest {
 protected:
  // The order matters: the module comes before the telephones that refer to its id, the telephones
  // before the users that are given their numbers, and serve() last, once the data is in place.
  // The ASSERT_NO_FATAL_FAILURE wrappers are needed because a fatal failure inside a called
  // function only leaves that function, and SetUp would otherwise carry on.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_program("keys"));
    admin_ = session_of(find_uid("admin"));
    uint32_t digital = digital_module();
    for (auto [port, number] : {std::pair{1u, "201"}, {2u, "202"}}) {
      vs_eginfo2_t e{};
      e.bgid = vsid(digital);
      e.annr = port;
      e.egtyp = static_cast<vs_egtyp_t>(1);
      e.egtyphw = static_cast<vs_egtyphw_t>(6);
      // Copies the three digits without a terminator; the zero-initialised e supplies it.
      std::memcpy(e.rnr.tlnrnr, number, std::strlen(number));
      e.faid = vsid(tenant());
      auto made = kfgr__vs_eg_create2(e);
      ASSERT_EQ(made.ok, 1u) << number << " " << made.errorinfo.code;
      egids_.push_back(id_of(made.value.egid));
      // The telephone has reported its model (hardware type 6: function keys 2-9).
      uint8_t where[4];
      uint32_t found = 0;
      // The lookup fills the four-byte id that the next call uses as its key. Both the return
      // value and found are checked, so an unowned number stops here instead of setting the type
      // on an empty id.
      ASSERT_TRUE(kfgr_rnr_owner_get(1, number, where, &found) && found);
      uint8_t hw = 6;
      ASSERT_EQ(dbv040__08_set_eg_hw_eg_typ(where, &hw, client()), 0u);
    }
    // Both users share one group and therefore the same rights. When a test lets one through and
    // refuses the other, the difference is ownership, not level.
    uint32_t own = make_group("Own");
    bob_ = session_of(make_user("bob", own, "201"));
    alice_ = session_of(make_user("alice", own, "202"));
    ASSERT_NO_FATAL_FAILURE(serve());
  }

  dbv_client_t* client() { return kfgr_g1__get_dbinf_ptr(2); }
  // A digital module in slot 5 with ports 1 and 2.
  uint32_t digital_module() {
    // A zeroed raw record whose fields are written by byte offset, so whatever is not set below
    // stays zero.
    uint8_t module[DBX__R01201_BAUGRUPPE_SIZE] = {};
    uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_SHORT);
    std::memcpy(module + DBX__A01201_ID_OFFSET, &id, 4);
    module[DBX__A01201_RAHMENNR_OFFSET] = 1;
    module[DBX__A01201_EINBAUPLATZ_OFFSET] = 5;
    module[DBX__A01201_TYP_OFFSET] = module[DBX__A01201_IST_TYP_OFFSET] = 9;
    EXPECT_EQ(dbv012__01_crt_baugruppe(module, client()), 0u);
    // The ports carry the same frame 1 and slot 5 as the module record, and their numbers are the
    // annr values 1 and 2 that SetUp gives the two telephones.
    for (uint8_t p : {1, 2}) {
      uint8_t port[DBX__R01301_ANSCHLUSS_SIZE] = {};
      port[DBX__A01301_RAHMENNR_OFFSET] = 1;
      port[DBX__A01301_EINBAUPLATZ_OFFSET] = 5;
      port[DBX__A01301_ANSCHLUSSNR_OFFSET] = p;
      EXPECT_EQ(dbv013__01_crt_anschluss(port, client()), 0u);
    }
    return id;
  }
  uint32_t tenant() {
    uint8_t nr = 1;
    uint8_t firma[DBX__R07201_FIRMA_SIZE] = {};
    // EXPECT instead of ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value. If the read fails, the test is marked failed but the id is still returned.
    EXPECT_EQ(dbv072__01_get_firma(&nr, firma, client()), 0u);
    uint32_t id = 0;
    std::memcpy(&id, firma + DBX__A07201_ID_OFFSET, 4);
    return id;
  }
  uint32_t make_group(const char* name) {
    // Zero-initialised, so the copied name ends in a zero byte and rights not listed below stay 0.
    kfgr_web_usergrpinfo_t g{};
    std::memcpy(g.gruppen_name, name, std::strlen(name));
    g.kind = 1;
    g.konf_allg = 3;  // own data
    g.konf_ivm = g.konf_acd = g.konf_acdstat = 3;
    g.konf_md = g.konf_email = g.konf_wml = g.konf_qos = g.konf_ipr = g.konf_aa = g.konf_ztb = 2;
    g.konf_zlt = 3;
    g.konf_vexa = g.konf_qixo = 4;
    g.konf_rsa = 1;
    auto created = kfgr__vs_usergrp3_create(g);
    EXPECT_TRUE(created.ok) << name << " " << created.errorinfo.code;
    return created.value.gid;
  }
  // The first key of a terminal whose kind is `kind` (0 when none).
  uint32_t key_of(uint32_t egid, int kind) {
    return with_db([&] {
      auto list = kfgr__vs_taidlist_get(vsid(egid));
      std::vector<vs_id_t> ids(list.value.vs_taidlist_t_val, list.value.vs_taidlist_t_val + list.value.vs_taidlist_t_len);
      for (const vs_id_t& id : ids)
        if (kfgr__vs_tainfo2_get(id).value.typ == kind) return id_of(id);
      return 0u;
    });
  }
  // The function key at key number 2.
  uint32_t fkey(uint32_t egid) {
    // Looks the key up by the pair of terminal id and key number. Tests check the result against 0
    // before using it, because a request built with taid 0 would not name an existing key.
    return with_db([&] { return id_of(kfgr__vs_taid_get({vsid(egid), 2}).value); });
  }
  vs_tainfo2_t key(uint32_t taid) {
    return with_db([&] { return kfgr__vs_tainfo2_get(vsid(taid)).value; });
  }
  std::string label(uint32_t taid) { return key(taid).talabel.talabel; }
  // Builds the address of a label request from independent user, terminal and key ids, so a test
  // can mix ids of different owners. The text is URL-encoded and stays one field even if it
  // contains & or <. The token belongs to the sender and must remain the last field: the test
  // without a token cuts the string at "&csrf=".
  std::string relabel(const Login& who, uint32_t userid, uint32_t egid, uint32_t taid, const std::string& text) {
    return "/um/users/cgi-bin/umu-keyview?userid=" + std::to_string(userid) + "&egid=" + std::to_string(egid) +
           "&taid=" + std::to_string(taid) + "&tapos=0/%200/%202&talabel=" + web::url_component(text) +
           "&csrf=" + who.csrf;
  }

  // Filled by SetUp in creation order.
  std::vector<uint32_t> egids_;
  Login bob_, alice_;
};

TEST_F(KeyPages, OwnKeysAreRelabelledOthersAreNeverTouched) {
  const uint32_t bob_key = fkey(egids_[0]), alice_key = fkey(egids_[1]);
  ASSERT_NE(bob_key, 0u);
  ASSERT_NE(alice_key, 0u);
  // A function key takes a label once it has a function.
  ASSERT_EQ(post_form(bob_, "/um/users/cgi-bin/umu-keyadd?userid=" + std::to_string(bob_.uid) + "&egid=" +
                          std::to_string(egids_[0]) + "&taid=" + std::to_string(bob_key) +
                          "&tapos=0/%200/%202&talmlabel=x&talmdest=202&csrf=" + bob_.csrf)
                .status,
            302);
  // Success and refusal both answer 302, so the target tells them apart: egview.html after a
  // stored label, view.html after a refused one. The label is kept exactly as typed and escaped
  // only when the page is written, which is why the database check expects <b> and the page check
  // &lt;b&gt;.
  auto done = post_form(bob_, relabel(bob_, bob_.uid, egids_[0], bob_key, "<b>Mine</b>"));
  EXPECT_EQ(done.status, 302) << done.body;
  EXPECT_TRUE(has(done.headers["location"], "/um/users/egview.html")) << done.headers["location"];
  EXPECT_EQ(label(bob_key), "<b>Mine</b>");
  auto page = get(bob_, "/um/users/keyview.html?userid=" + std::to_string(bob_.uid) + "&egid=" +
                            std::to_string(egids_[0]) + "&taid=" + std::to_string(bob_key) + "&tapos=0/%200/%202");
  EXPECT_EQ(page.status, 200);
  EXPECT_TRUE(has(page.body, "&lt;b&gt;Mine&lt;/b&gt;")) << page.body;
  EXPECT_FALSE(has(page.body, "<b>Mine"));

  // Alice's terminal or key in any part of Bob's request: back to the list, nothing changed.
  const std::string before = label(alice_key);
  // Each row breaks a different link. In the first, terminal and key belong together but not to
  // the user id; in the second, user and terminal match but the key is foreign; in the third, all
  // three ids are consistently Alice's and only the session is Bob's. A check of just one link
  // would let another row through.
  struct Case {
    const char* what;
    uint32_t userid, egid, taid;
  } cases[] = {
      {"her terminal and key", bob_.uid, egids_[1], alice_key},
      {"his terminal, her key", bob_.uid, egids_[0], alice_key},
      {"her user id", alice_.uid, egids_[1], alice_key},
  };
  for (const Case& c : cases) {
    // Carries Bob's valid token, so the refusal comes from ownership and not from the token check.
    auto refused = post_form(bob_, relabel(bob_, c.userid, c.egid, c.taid, "Hacked"));
    EXPECT_EQ(refused.status, 302) << c.what;
    EXPECT_TRUE(has(refused.headers["location"], "/um/users/view.html")) << c.what << refused.headers["location"];
    EXPECT_EQ(label(alice_key), before) << c.what;
  }
  // Without the form token nothing is written.
  std::string no_token = relabel(bob_, bob_.uid, egids_[0], bob_key, "Other");
  no_token = no_token.substr(0, no_token.find("&csrf="));
  EXPECT_EQ(post_form(bob_, no_token).status, 403);
  EXPECT_EQ(label(bob_key), "<b>Mine</b>");
}

// A function key without a function has nowhere to keep a label: its page offers none, its
// Accept still works, and a label sent anyway is refused on the key page with the reason, never
// on the user form.
TEST_F(KeyPages, AnEmptyFunctionKeyOffersNoLabelAndSaysWhy) {
  const uint32_t egid = egids_[0], taid = fkey(egid);
  ASSERT_NE(taid, 0u);
  const std::string key_query = "?userid=" + std::to_string(bob_.uid) + "&egid=" + std::to_string(egid) +
                                "&taid=" + std::to_string(taid) + "&tapos=0/%200/%202";
  auto page = get(bob_, "/um/users/keyview.html" + key_query);
  EXPECT_EQ(page.status, 200);
  EXPECT_FALSE(has(page.body, "NAME='talabel'")) << page.body;
  EXPECT_TRUE(has(page.body, "ButtonAccept"));

  // Sends no talabel field at all, as the page offers none. The request below differs by having
  // one, and that alone turns the result from egview.html into an error.
  auto accepted = post_form(bob_, "/um/users/cgi-bin/umu-keyview" + key_query + "&csrf=" + bob_.csrf);
  EXPECT_EQ(accepted.status, 302);
  EXPECT_TRUE(has(accepted.headers["location"], "/um/users/egview.html")) << accepted.headers["location"];

  auto refused = post_form(bob_, relabel(bob_, bob_.uid, egid, taid, "Mine"));
  EXPECT_EQ(refused.status, 302);
  const std::string back = refused.headers["location"];
  EXPECT_TRUE(has(back, "/um/users/keyview.html") && has(back, "kfgrerr=12")) << back;
  EXPECT_FALSE(has(back, "change.html")) << back;
  // Follows the redirect with its own query, which shows that the error code in the address is
  // enough for the page to print the reason.
  auto reason = get(bob_, back);
  EXPECT_TRUE(has(reason.body, "<p><strong>")) << reason.body;
  EXPECT_EQ(label(taid), "");
}

TEST_F(KeyPages, DestinationKeysAreAddedChangedAndDeleted) {
  const uint32_t egid = egids_[0];
  // The function key at key number 2.
  const uint32_t taid = with_db([&] { return id_of(kfgr__vs_taid_get({vsid(egid), 2}).value); });
  ASSERT_NE(taid, 0u);
  // Holds the token too, so every post below only adds its own fields.
  const std::string base = "?userid=" + std::to_string(bob_.uid) + "&egid=" + std::to_string(egid) +
                           "&taid=" + std::to_string(taid) + "&tapos=0/%200/%202&csrf=" + bob_.csrf;
  // Each post appends one function to the same key, giving the list 301, 302, 303 in that order.
  for (const char* dest : {"301", "302", "303"})
    ASSERT_EQ(post_form(bob_, "/um/users/cgi-bin/umu-keyadd" + base + "&talmlabel=L" + dest + "&talmdest=" + dest).status,
              302);
  vs_tainfo2_t k = key(taid);
  ASSERT_EQ(k.ftaattr.infolist.vs_talminfo2list_t_len, 3u);
  EXPECT_EQ(k.ftaattr.verknart, VS_TALMVERKNART_STAPELN);
  auto view = get(bob_, "/um/users/keyview.html" + base);
  EXPECT_TRUE(has(view.body, "ButtonCreate")) << "fewer than five functions: Add is offered";

  // Positions count from 1 here: talmpos=2 changes list index 1, from 302 to 312. The delete
  // request below counts from 0.
  ASSERT_EQ(post_form(bob_, "/um/users/cgi-bin/umu-keychange" + base + "&talmpos=2&talmlabel=Two&talmdest=312").status, 302);
  k = key(taid);
  // The number is copied into a std::string inside with_db, so the comparison does not depend on
  // list storage after the database call has ended.
  EXPECT_STREQ(with_db([&] {
                 return std::string(kfgr__vs_tainfo2_get(vsid(taid)).value.ftaattr.infolist.vs_talminfo2list_t_val[1]
                                        .zielrnr.zielrnr);
               }).c_str(),
               "312");

  // Deleting the first and the second leaves exactly the third; deleting it clears the key.
  ASSERT_EQ(post_form(bob_, "/um/users/cgi-bin/umu-keydelete" + base + "&cnt=3&talmpos0=0&talmpos1=1").status, 302);
  auto left = with_db([&] {
    auto t = kfgr__vs_tainfo2_get(vsid(taid)).value;
    std::vector<std::string> d;
    for (uint32_t i = 0; i < t.ftaattr.infolist.vs_talminfo2list_t_len; ++i)
      d.push_back(t.ftaattr.infolist.vs_talminfo2list_t_val[i].zielrnr.zielrnr);
    return d;
  });
  EXPECT_EQ(left, std::vector<std::string>{"303"});
  ASSERT_EQ(post_form(bob_, "/um/users/cgi-bin/umu-keydelete" + base + "&cnt=1&talmpos0=0").status, 302);
  EXPECT_EQ(key(taid).ftaattr.infolist.vs_talminfo2list_t_len, 0u);
}

// ---- SIP telephones ------------------------------------------------------------------------------

// Bob's SIP telephone: an IP device on an IP server of the controller, read by the pages as a
// telephone of hardware type 38 with Bob's number.
class SipKeyPages : public KeyPages {
 protected:
  // The base runs first because the telephone needs the running program and Bob's terminal id in
  // egids_[0].
  void SetUp() override {
    KeyPages::SetUp();
    // The calls below reach the database directly instead of through with_db, so it is opened here
    // and released by end_request().
    ASSERT_TRUE(program_->database().open());
    uint8_t server[DBX__R30701_IP_SERVER_SIZE] = {};
    uint32_t server_id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
    std::memcpy(server + DBX__A30701_ID_OFFSET, &server_id, 4);
    server[DBX__A30701_RAHMENNR_OFFSET] = 1;
    server[DBX__A30701_EINBAUPLATZ_OFFSET] = 17;
    ASSERT_EQ(dbv307__01_crt_ip_server(server, client()), 0u);
    // Starts from the defaults for an external device and replaces only the name, the addresses
    // and the server link.
    vs_iphwinfo3_t in = kfgr__vs_iphwinfo3_default(VS_IPHWTYP_EXTERN).value;
    std::strcpy(in.name.iphwname, "Desk");
    // Exactly the eight characters are copied; strcpy would write a ninth byte.
    std::memcpy(in.voipinfo.mac.oui, "0A-0B-0C", 8);
    std::memcpy(in.voipinfo.mac.no, "00-00-01", 8);
    std::strcpy(in.ipaddr.ipaddr, "10.0.0.1");
    in.voipinfo.ncid = vsid(server_id);
    auto made = kfgr__vs_iphw_create3(in);
    ASSERT_EQ(made.ok, 1u) << made.errorinfo.code;
    phone_ = id_of(made.value.iphwid);
    program_->database().end_request();
    // Stands in for the program's own telephone lookup. The two ids are captured by value, so the
    // reader does not depend on the fixture object. Any other id is answered with false and code
    // 12.
    web::keys::set_sip_phone_reader([phone = phone_, line = egids_[0]](uint32_t id, web::keys::SipPhone* out,
                                                                         uint32_t* code) {
      if (id != phone) return *code = 12, false;
      out->id = id;
      out->rnr = "201";
      out->hwtype = 38;
      out->lines[1] = line;  // Bob's terminal 201 is the SIP user of the second line
      return true;
    });
  }
  // The reader is set through a free function and would outlive this fixture, so it is removed for
  // the tests that follow.
  void TearDown() override {
    KeyPages::TearDown();
    web::keys::set_sip_phone_reader(nullptr);
  }
  // Returns the redirect target because the 302 checked here does not tell a stored key from a
  // refused one. The fields must already be URL-encoded and must include taid and tapos.
  std::string store(const Login& who, uint32_t userid, const std::string& fields) {
    auto r = post_form(who, "/um/users/cgi-bin/umu-keyadd?userid=" + std::to_string(userid) +
                          "&sipphid=" + std::to_string(phone_) + "&csrf=" + who.csrf + "&" + fields);
    EXPECT_EQ(r.status, 302) << fields;
    return r.headers["location"];
  }
  // Finds a key by its position and returns a zeroed structure if there is none, so taid 0 means
  // that nothing is stored there. Entries that cannot be read as SIP keys are skipped.
  vs_sipphonekeyinfo_t stored(uint32_t position) {
    return with_db([&] {
      auto list = kfgr__vs_taidlist_get(vsid(phone_));
      std::vector<vs_id_t> ids(list.value.vs_taidlist_t_val, list.value.vs_taidlist_t_val + list.value.vs_taidlist_t_len);
      for (const vs_id_t& id : ids) {
        auto k = kfgr__vs_sipphonekeyinfo_get(id);
        if (k.ok && k.value.position == position) return k.value;
      }
      return vs_sipphonekeyinfo_t{};
    });
  }
  uint32_t phone_ = 0;
};

TEST_F(SipKeyPages, KeyValueIsShownEscapedAndOnlyTheOwnerStoresKeys) {
  // The quote and bracket at the start would close a single-quoted attribute, so this covers a
  // value placed inside an input field as well as one in plain text.
  const std::string value = "x'><script>window.__xss=1</script>";
  // taid=0 creates a new key at position 20. No label is sent, so the "XML" checked below is a
  // default.
  std::string to = store(bob_, bob_.uid, "taid=0&tapos=20&spkeytype=10&value=" + web::url_component(value));
  EXPECT_TRUE(has(to, "/um/users/egview.html")) << to;
  vs_sipphonekeyinfo_t k = stored(20);
  ASSERT_NE(k.taid, 0u);
  EXPECT_EQ(std::string(k.value), value);
  EXPECT_EQ(std::string(k.label), "XML");
  auto page = get(bob_, "/um/users/keyadd.html?userid=" + std::to_string(bob_.uid) + "&sipphid=" +
                            std::to_string(phone_) + "&taid=" + std::to_string(k.taid) + "&tapos=20");
  EXPECT_EQ(page.status, 200);
  EXPECT_TRUE(has(page.body, "x&#39;&gt;&lt;script&gt;window.__xss=1&lt;/script&gt;")) << page.body;
  EXPECT_FALSE(has(page.body, "<script>window.__xss"));

  // Alice's request on Bob's telephone, a key of another position and a position outside the
  // layout change nothing.
  struct Refused {
    const Login* who;
    std::string fields;
  } refused[] = {
      {&alice_, "userid=" + std::to_string(alice_.uid) + "&taid=0&tapos=21&spkeytype=4"},
      {&alice_, "userid=" + std::to_string(bob_.uid) + "&taid=0&tapos=21&spkeytype=4"},
      {&bob_, "userid=" + std::to_string(bob_.uid) + "&taid=" + std::to_string(k.taid) + "&tapos=21&spkeytype=4"},
      {&bob_, "userid=" + std::to_string(bob_.uid) + "&taid=0&tapos=300&spkeytype=4"},
  };
  for (const Refused& c : refused) {
    // The token is the sender's own, so the token check cannot be what refuses these requests.
    auto r = post_form(*c.who, "/um/users/cgi-bin/umu-keyadd?sipphid=" + std::to_string(phone_) + "&csrf=" + c.who->csrf +
                             "&" + c.fields);
    EXPECT_EQ(r.status, 302) << c.fields;
    EXPECT_TRUE(has(r.headers["location"], "/um/users/view.html")) << c.fields << " " << r.headers["location"];
  }
  EXPECT_EQ(stored(21).taid, 0u);
  EXPECT_EQ(stored(20).kind, 10u);
}

TEST_F(SipKeyPages, StoredKindsValuesAndDefaultLabels) {
  // The sent type is not always the stored kind: 24 becomes kind 10 with a built address, while 17
  // keeps its kind and also gets one. The default label depends on position, as type 4 gives "DND"
  // at 10 and nothing at 16. For type 23 the sent value does not appear in the value field. In the
  // last row acdkey=0 selects accid0 and accrnr0, and the message stays encoded so that its & does
  // not start a new parameter.
  struct Case {
    const char* fields;
    uint32_t position, kind;
    const char* label;
    const char* value;
  } cases[] = {
      {"tapos=10&spkeytype=4", 10, 4, "DND", ""},
      {"tapos=16&spkeytype=4", 16, 4, "", ""},
      {"tapos=11&spkeytype=24", 11, 10, "VM menu", "http:///c3xi.xml/?what=vmmenu&switchparm=vmmenu"},
      {"tapos=12&spkeytype=23&accid=77&fwtype=2&calltype=1&value=123", 12, 23, "", ""},
      {"tapos=13&spkeytype=3&value=202&talabel=Bea", 13, 3, "Bea", "202"},
      {"tapos=14&spkeytype=17&acdkey=0&accid0=5&accrnr0=201&value=99&acdmess=a%20b%26c", 14, 17, "help",
       "http:///c3xi.xml/?what=acdhelp&accid=5&accrnr=201&targetrnr=99&acdmess=a%20b%26c"},
  };
  for (const Case& c : cases) {
    // The redirect is ignored here: if the request were refused, stored() would return kind 0 and
    // the comparison below would fail.
    store(bob_, bob_.uid, std::string("taid=0&") + c.fields);
    vs_sipphonekeyinfo_t k = stored(c.position);
    EXPECT_EQ(k.kind, c.kind) << c.fields;
    // The lengths are bounded at 24 and 1024 because a completely filled field may have no
    // terminating zero.
    EXPECT_EQ(std::string(k.label, strnlen(k.label, 24)), c.label) << c.fields;
    EXPECT_EQ(std::string(k.value, strnlen(k.value, 1024)), c.value) << c.fields;
  }
  // A speed-dial key without number is refused with its catalogue code and not stored.
  std::string to = store(bob_, bob_.uid, "taid=0&tapos=15&spkeytype=3&value=");
  EXPECT_TRUE(has(to, "kfgrerr=380")) << to;
  EXPECT_EQ(stored(15).taid, 0u);
}

// Below the supervisor level a user reads only his own key pages, as he writes only his own.
TEST_F(KeyPages, AnotherUsersKeyPagesAreNotShown) {
  const uint32_t alice_key = fkey(egids_[1]), bob_key = fkey(egids_[0]);
  for (const char* page : {"keyview", "keyadd", "keychange", "keydelete"}) {
    // The same address is built for each owner, so only the ids and the session vary between the
    // checks.
    auto query = [&](const Login& owner, uint32_t egid, uint32_t taid) {
      return std::string("/um/users/") + page + ".html?userid=" + std::to_string(owner.uid) + "&egid=" +
             std::to_string(egid) + "&taid=" + std::to_string(taid) + "&tapos=0/%200/%202";
    };
    auto theirs = get(bob_, query(alice_, egids_[1], alice_key));
    EXPECT_EQ(theirs.status, 302) << page;
    // rfind with start position 0 tests for a prefix, so the redirect must begin with the list
    // page and not merely contain its name.
    EXPECT_EQ(theirs.headers["location"].rfind("/um/users/view.html", 0), 0u) << page;
    // These two are the counter-checks: Bob gets the same page for his own key, and the
    // administrator opens the very address Bob was refused. The redirect therefore depends on who
    // asks, not on a broken page or a wrong id.
    EXPECT_EQ(get(bob_, query(bob_, egids_[0], bob_key)).status, 200) << page;
    EXPECT_EQ(get(admin_, query(alice_, egids_[1], alice_key)).status, 200) << page;
  }
}

}  // namespace
