// The feature pages (call distribution, voice mail, remote service, configurator permissions,
// connection limits) over real sockets, on a real configuration database: analogue telephones
// 201-204, a user with every right active (boss, 203), users with the ACD supervisor (sue, 201) and ACD agent (al, 202) rights, and two
// call-distribution groups: Sales (600; sue supervises it, al works in it and may switch
// himself) and Help (601; al works in it without that permission).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <algorithm>
#include <fstream>
#include <thread>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "http_client.h"
#include "kfgr/helpers.h"
#include "package_builder.h"
#include "kfgr/applications.h"
#include "kfgr/kfgr_vs.h"
#include "kfgr/system.h"
#include "kfgr/web_later.h"
#include "kfgr/web_qos.h"
#include "web/bootstrap.h"
#include "web/controls.h"
#include "web/portal.h"
#include "web_fixture.h"
#include "web/program.h"

namespace fs = std::filesystem;

namespace {

using namespace webtest;



class FeaturePages : public webtest::WebPagesTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_program("feat", seams()));
    admin_ = session_of(find_uid("admin"));
    uint32_t analog = analog_module();
    ASSERT_NE(analog, 0u);
    uint32_t port = 1;
    for (const char* number : {"201", "202", "203", "204"}) {
      vs_eginfo2_t e{};
      e.bgid = vsid(analog);
      e.annr = port++;
      e.egtyp = static_cast<vs_egtyp_t>(13);
      std::memcpy(e.rnr.tlnrnr, number, std::strlen(number));
      e.faid = vsid(tenant());
      auto made = kfgr__vs_eg_create2(e);
      ASSERT_EQ(made.ok, 1u) << number << " " << made.errorinfo.code;
    }
    full_gid_ = make_group("Full", [](kfgr_web_usergrpinfo_t& g) {
      g.konf_allg = 1;
      g.konf_acd = g.konf_ivm = g.konf_rsa = 4;
      g.konf_zlt = 1;
    });
    admin_ = session_of(make_user("boss", full_gid_, "203"));
    sup_gid_ = make_group("AcdSup", [](kfgr_web_usergrpinfo_t& g) { g.konf_acd = 1; g.konf_ivm = 5; g.konf_rsa = 3; });
    agt_gid_ = make_group("AcdAgt", [](kfgr_web_usergrpinfo_t& g) { g.konf_acd = 2; g.konf_ivm = 2; g.konf_rsa = 2; });
    sue_ = session_of(make_user("sue", sup_gid_, "201"));
    al_ = session_of(make_user("al", agt_gid_, "202"));
    sales_ = make_acd_group("Sales", "600");
    help_ = make_acd_group("Help", "601");
    add_agent("201", sales_, 2, 0);
    add_agent("202", sales_, 1, 1);
    add_agent("202", help_, 1, 0);
    ASSERT_NO_FATAL_FAILURE(serve());
  }
  virtual web::ProgramSeams seams() { return {}; }

  // The page language of the administrator's session.
  uint32_t language_of_admin() {
    return with_db([&] {
      int32_t l = kfgr__vs_userinfo3_get(admin_.uid).value.language;
      return l > 0 ? static_cast<uint32_t>(l) : 1u;
    });
  }
  uint32_t analog_module() {
    dbv_client_t c{};
    dbv__get_client_info(0, 0, &c);
    uint8_t key[2] = {1, 3};
    uint8_t module[DBX__R01201_BAUGRUPPE_SIZE] = {};
    uint32_t res = dbv012__01_get_baugruppe(key, module, &c);
    dbv__free_client(&c);
    return res == 0 ? module[0] | module[1] << 8 | module[2] << 16 | uint32_t(module[3]) << 24 : 0;
  }
  uint32_t tenant() {
    dbv_client_t c{};
    dbv__get_client_info(0, 0, &c);
    uint8_t nr = 1;
    uint8_t firma[DBX__R07201_FIRMA_SIZE] = {};
    uint32_t res = dbv072__01_get_firma(&nr, firma, &c);
    dbv__free_client(&c);
    return res == 0 ? firma[0] | firma[1] << 8 | firma[2] << 16 | uint32_t(firma[3]) << 24 : 0;
  }
  template <class F>
  uint32_t make_group(const char* name, F rights) {
    kfgr_web_usergrpinfo_t g{};
    std::memcpy(g.gruppen_name, name, std::strlen(name));
    g.kind = 1;
    g.konf_allg = 2;
    g.konf_ivm = g.konf_acd = g.konf_acdstat = 3;
    g.konf_md = g.konf_email = g.konf_wml = g.konf_qos = g.konf_ipr = g.konf_aa = g.konf_ztb = 2;
    g.konf_zlt = 3;
    g.konf_vexa = g.konf_qixo = 4;
    g.konf_rsa = 1;
    rights(g);
    auto created = kfgr__vs_usergrp3_create(g);
    EXPECT_TRUE(created.ok) << name << " " << created.errorinfo.code;
    return created.value.gid;
  }
  uint32_t make_acd_group(const char* name, const char* number) {
    vs_acdgrpinfo2_t g = kfgr__vs_acdgrpinfo2_default().value;
    std::memset(g.name.acdgrpname, 0, sizeof g.name.acdgrpname);
    std::memcpy(g.name.acdgrpname, name, std::strlen(name));
    std::memset(g.grprnr.tlnrnr, 0, 4);
    std::memcpy(g.grprnr.tlnrnr, number, std::strlen(number));
    auto r = kfgr__vs_acdgrp_create2(g);
    EXPECT_EQ(r.ok, 1u) << name << ": " << r.errorinfo.code;
    return id_of(r.value.grpid);
  }
  void add_agent(const char* number, uint32_t grpid, uint32_t role, uint32_t may_switch) {
    kfgr_acdagentinfo2_t a{};
    std::memcpy(a.rnr, number, std::strlen(number));
    a.grp[0].acdagrol = role;
    a.grp[0].acdagacsw = may_switch;
    if (role == 2) {  // a supervisor only is switched out, protected and may switch himself
      a.grp[0].acdagst = a.grp[0].acdagprot = a.grp[0].acdagacsw = 1;
    }
    auto r = kfgr__vs_acdagent_create2(a, grpid);
    EXPECT_EQ(r.ok, 1u) << number << ": " << r.errorinfo.code;
  }
  httptest::Response post(const Login& who, const std::string& target, const std::string& body) {
    return httptest::request(port_, "POST", target, who.cookie + "Content-Type: application/x-www-form-urlencoded\r\n",
                             body);
  }
  vs_acdgrpinfo2_t acd_group(uint32_t id) {
    return with_db([&] { return kfgr__vs_acdgrpinfo2_get(vsid(id)).value; });
  }
  kfgr_acdagentinfo2_t agent(uint32_t uid) {
    return with_db([&] { return kfgr__vs_acdagentinfo2_get(uid).value; });
  }
  // The membership of an agent in a group.
  kfgr_acdagentgrp_t membership(uint32_t uid, uint32_t grpid) {
    kfgr_acdagentinfo2_t a = agent(uid);
    for (const auto& m : a.grp)
      if (m.grpid == grpid) return m;
    return {};
  }

  uint32_t full_gid_ = 0, sup_gid_ = 0, agt_gid_ = 0, sales_ = 0, help_ = 0;
  Login sue_, al_;
};

// ---- call distribution -------------------------------------------------------------------------

TEST_F(FeaturePages, AcdPagesFollowTheLevelOfTheUser) {
  struct Case {
    const Login* who;
    std::string path;
    int status;
  };
  const Case cases[] = {
      {&al_, "/acd/groups/view.html", 200},
      {&al_, "/acd/groups/change.html?AcdGrpId=" + std::to_string(sales_), 403},  // refused, not a file
      {&al_, "/acd/groups/delete.html", 403},
      {&sue_, "/acd/groups/change.html?AcdGrpId=" + std::to_string(help_), 200},
      {&sue_, "/acd/groups/delete.html", 403},
      {&sue_, "/acd/agents/add.html?AcdGrpId=" + std::to_string(sales_), 403},
      {&admin_, "/acd/groups/delete.html", 200},
      {&admin_, "/acd/groups/change.html?AcdGrpId=01", 400},
  };
  for (const Case& c : cases) EXPECT_EQ(get(*c.who, c.path).status, c.status) << c.path;

  // The agent sees the groups he works in, without links or buttons.
  auto list = get(al_, "/acd/groups/view.html");
  EXPECT_TRUE(has(list.body, ">Sales<") && has(list.body, ">Help<")) << list.body;
  EXPECT_FALSE(has(list.body, "/acd/groups/change.html?AcdGrpId"));
  // The supervisor's list links the group he supervises only.
  auto sup_list = get(sue_, "/acd/groups/view.html");
  EXPECT_TRUE(has(sup_list.body, "AcdGrpId=" + std::to_string(sales_)));
  EXPECT_FALSE(has(sup_list.body, "AcdGrpId=" + std::to_string(help_)));
  auto fresh = get(admin_, "/acd/groups/change.html");
  EXPECT_TRUE(has(fresh.body, "NAME='AcdGrpName'")) << fresh.body;
  // The frameset and the tree: a group entry and its agents entry.
  EXPECT_TRUE(has(get(admin_, "/acd").body, "/acd/nav.html"));
  auto nav = get(admin_, "/acd/nav.html?Item=1");
  EXPECT_TRUE(has(nav.body, "Sales")) << nav.body;
}

TEST_F(FeaturePages, AcdSupervisorChangesOnlyTheStateOfHisGroups) {
  auto form = get(sue_, "/acd/groups/change.html?AcdGrpId=" + std::to_string(sales_));
  EXPECT_TRUE(has(form.body, "NAME='AcdGrpBtzus'")) << form.body;
  EXPECT_FALSE(has(form.body, "NAME='AcdGrpName' ")) << "the name is no input for a supervisor";
  const std::string body = "Action=Set&AcdGrpName=HACK&AcdGrpRnr=699&Wplanz=3&AcdGrpBtzus=closed&csrf=" + sue_.csrf;
  auto done = post(sue_, "/acd/groups/view.html", body + "&AcdGrpId=" + std::to_string(sales_));
  EXPECT_EQ(done.status, 200) << done.body;
  vs_acdgrpinfo2_t sales = acd_group(sales_);
  EXPECT_EQ(std::string(sales.name.acdgrpname, 5), "Sales");
  EXPECT_EQ(std::string(sales.grprnr.tlnrnr, 3), "600");
  EXPECT_EQ(sales.btzus, VS_ACDGRPBTZUS_CLOSED);
  // A group he does not supervise: refused, unchanged.
  auto other = post(sue_, "/acd/groups/view.html", body + "&AcdGrpId=" + std::to_string(help_));
  EXPECT_EQ(other.status, 403);
  EXPECT_EQ(acd_group(help_).btzus, VS_ACDGRPBTZUS_OPEN);
  // Create and Delete below the full level are passed over.
  post(sue_, "/acd/groups/view.html", "Action=Delete&nElem=0&Id0=" + std::to_string(help_) + "&csrf=" + sue_.csrf);
  EXPECT_EQ(std::string(acd_group(help_).name.acdgrpname, 4), "Help");
  // Without the form token nothing is written.
  EXPECT_EQ(post(admin_, "/acd/groups/view.html", "Action=Delete&nElem=0&Id0=" + std::to_string(help_)).status, 403);
}

TEST_F(FeaturePages, AcdGroupFormWritesChecksAndDeletes) {
  // Create: the name is cut to 7 characters.
  std::string create = "Action=Create&AcdGrpId=0&AcdGrpName=Support1x&AcdGrpRnr=602&Wplanz=5&AcdGrpBtzus=open"
                       "&AgSv=first+free+Agent+%28linear%29&AnSv=In+Sequence&Queue=Yes&Nbz=30&AutHe=No"
                       "&GrpBerOpCl=No&Wrzag=20&Wrzws=20&csrf=" +
                       admin_.csrf;
  EXPECT_EQ(post(admin_, "/acd/groups/view.html", create).status, 200);
  auto found = with_db([&] {
    std::vector<std::string> names;
    auto b = kfgr__vs_acdgrpsearch_begin({VS_ACDGRPSEARCH_ALL, {}});
    auto n = kfgr__vs_acdgrpsearch_next2({b.value, 10});
    for (u_int i = 0; i < n.value.acdgrpinfo2list.vs_acdgrpinfo2list_t_len; ++i)
      names.emplace_back(n.value.acdgrpinfo2list.vs_acdgrpinfo2list_t_val[i].name.acdgrpname, 7);
    kfgr__vs_acdgrpsearch_end(n.value.cookie);
    return names;
  });
  EXPECT_NE(std::find(found.begin(), found.end(), std::string("Support")), found.end());

  // A check failure returns to the form with the entered values and the highest-priority text.
  std::string bad = "Action=Set&AcdGrpId=" + std::to_string(help_) +
                    "&AcdGrpName=Sales&AcdGrpRnr=601&Wplanz=25&AcdGrpBtzus=open&csrf=" + admin_.csrf;
  auto back = post(admin_, "/acd/groups/view.html", bad);
  ASSERT_EQ(back.status, 302);
  std::string location = back.headers["location"];
  EXPECT_TRUE(has(location, "/acd/groups/change.html?Err=5&")) << location;  // name taken, holding positions
  EXPECT_TRUE(has(location, "AcdGrpName=Sales")) << location;
  auto shown = get(admin_, location);
  EXPECT_TRUE(has(shown.body, "alert(")) << shown.body;
  EXPECT_TRUE(has(shown.body, "Invalid group name")) << shown.body;
  EXPECT_FALSE(has(shown.body, "holding position has to be"));
}

}  // namespace

namespace {

TEST_F(FeaturePages, TheSeededAdministratorHasEveryFeatureAtTheFullLevel) {
  uint32_t admin = with_db([&] { return find_uid("admin"); });
  const std::pair<uint32_t, uint32_t> words[] = {{9, 0xFFFFFE}, {10, 126}, {11, 32766}, {18, 0xFFFFFFFF}, {25, 15}};
  for (const auto& [category, word] : words) {
    const auto type = static_cast<vs_apptyp_t>(category);
    EXPECT_EQ(with_db([&] { return kfgr__vs_sessionperminfo_get(admin, type).value.perm1; }), word) << category;
  }
}

TEST_F(FeaturePages, AcdAgentChangesFollowTheLevel) {
  const uint32_t al = al_.uid;
  // The form carries the sealed record; the agent may tick "excluded" only where he may switch.
  auto form = get(al_, "/acd/agents/change.html?acdagtid=" + std::to_string(al) + "&AcdGrpId=" + std::to_string(sales_));
  ASSERT_EQ(form.status, 200);
  std::string data = form.body.substr(form.body.find("NAME='data' VALUE='") + 19);
  data = data.substr(0, data.find('\''));
  size_t sales_at = 0, help_at = 0;
  kfgr_acdagentinfo2_t a = agent(al);
  for (size_t n = 0; n < 40; ++n) {
    if (a.grp[n].grpid == sales_) sales_at = n;
    if (a.grp[n].grpid == help_) help_at = n;
  }
  EXPECT_TRUE(has(form.body, "TYPE='checkbox' NAME='acdagst" + std::to_string(sales_at) + "'")) << form.body;
  EXPECT_FALSE(has(form.body, "TYPE='checkbox' NAME='acdagst" + std::to_string(help_at) + "'"));

  auto change = [&](const Login& who, uint32_t uid, const std::string& fields) {
    return post_form(who, "/acd/agents/cgi-bin/acdag-change?acdagtid=" + std::to_string(uid) + "&data=" + data +
                        "&csrf=" + who.csrf + fields);
  };
  const std::string s = std::to_string(sales_at), h = std::to_string(help_at);
  // Excluded in both groups, a new role and intercept: only the Sales exclusion is stored.
  EXPECT_EQ(change(al_, al, "&acdagst" + s + "=1&acdagst" + h + "=1&acdagrol" + s + "=3&acdagmon" + s + "=1").status, 302);
  EXPECT_EQ(membership(al, sales_).acdagst, 1u);
  EXPECT_EQ(membership(al, sales_).acdagrol, 1u);
  EXPECT_EQ(membership(al, sales_).acdagmon, 0u);
  EXPECT_EQ(membership(al, help_).acdagst, 0u);
  // Another agent's record: nothing.
  EXPECT_EQ(change(al_, sue_.uid, "&acdagst0=0").status, 302);
  EXPECT_EQ(membership(sue_.uid, sales_).acdagst, 1u);
  // The supervisor switches agents of his group only.
  change(sue_, al, "&acdagst" + s + "=0&acdagst" + h + "=1");
  EXPECT_EQ(membership(al, sales_).acdagst, 0u);
  EXPECT_EQ(membership(al, help_).acdagst, 0u);
  // A forged or cut record changes nothing and returns to the list.
  std::string forged = data;
  forged[forged.size() - 1] = forged.back() == '0' ? '1' : '0';
  auto refused = post_form(admin_, "/acd/agents/cgi-bin/acdag-change?acdagtid=" + std::to_string(al) + "&data=" + forged +
                                 "&acdagst" + h + "=1&csrf=" + admin_.csrf);
  EXPECT_EQ(refused.status, 302);
  EXPECT_TRUE(has(refused.headers["location"], "/acd/agents/view.html")) << refused.headers["location"];
  EXPECT_EQ(membership(al, help_).acdagst, 0u);
}

TEST_F(FeaturePages, AcdAgentsAreListedAndRemoved) {
  auto list = get(admin_, "/acd/agents/view.html?AcdGrpId=" + std::to_string(sales_));
  EXPECT_TRUE(has(list.body, "acdagtid=" + std::to_string(al_.uid))) << list.body;
  EXPECT_TRUE(has(list.body, "Analogue")) << list.body;
  // A passive agent sees no link to another agent.
  auto as_agent = get(al_, "/acd/agents/view.html?AcdGrpId=" + std::to_string(sales_));
  EXPECT_FALSE(has(as_agent.body, "acdagtid=" + std::to_string(sue_.uid)));
  // Removing: the marked agent leaves the group only.
  auto removed = post_form(admin_, "/acd/agents/cgi-bin/acdag-remove?acdagcnt=2&acdagtid1=" + std::to_string(al_.uid) +
                                 "&AcdGrpId=" + std::to_string(sales_) + "&csrf=" + admin_.csrf);
  EXPECT_EQ(removed.status, 302);
  EXPECT_EQ(membership(al_.uid, sales_).grpid, 0u);
  EXPECT_EQ(membership(al_.uid, help_).grpid, help_);
}

}  // namespace

// ---- voice mail --------------------------------------------------------------------------------

namespace {

// A voice-mail system on a module in slot 7, and the box "Al box" (PIN 1234) of number 202.
class VoicePages : public FeaturePages {
 protected:
  void SetUp() override {
    FeaturePages::SetUp();
    with_db([&] {
      dbv_client_t c{};
      dbv__get_client_info(0, 0, &c);
      uint8_t module[DBX__R01201_BAUGRUPPE_SIZE] = {};
      uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_SHORT);
      std::memcpy(module + DBX__A01201_ID_OFFSET, &id, 4);
      module[DBX__A01201_RAHMENNR_OFFSET] = 1;
      module[DBX__A01201_EINBAUPLATZ_OFFSET] = 7;
      module[DBX__A01201_TYP_OFFSET] = module[DBX__A01201_IST_TYP_OFFSET] = 1;
      EXPECT_EQ(dbv012__01_crt_baugruppe(module, &c), 0u);
      dbv__free_client(&c);
      vs_ivminfo2_t v{};
      std::memcpy(v.ivmrnr.tlnrnr, "900", 3);
      std::memcpy(v.ivmname.ivmname, "Voice", 5);
      v.re = {1, 7};
      v.maxanznachr = 500;
      v.btzus = VS_BTZUS_UNPLUGGED;
      auto made = kfgr__vs_ivm2_create(v);
      EXPECT_EQ(made.ok, 1u) << made.errorinfo.code;
      ivm_ = id_of(made.value.ivmid);
      kfgr_ivmboxinfo_t b = kfgr__vs_ivmboxinfo_default().value;
      std::memset(b.boxname, 0, sizeof b.boxname);
      std::memcpy(b.boxname, "Al box", 6);
      b.ivmid = ivm_;
      std::memcpy(b.boxpin, "1234", 4);
      b.maxanznachr = 20;
      b.begr4 = b.verab2 = 0;
      kfgr_ivmboxrnr_t number{};
      std::memcpy(number.rnr, "202", 3);
      b.rnr_count = 1;
      b.rnr_list = &number;
      auto box = kfgr__vs_ivmbox_create(b);
      EXPECT_EQ(box.ok, 1u) << box.errorinfo.code;
      box_ = box.value.boxid;
      return 0;
    });
  }
  kfgr_ivmboxinfo_t stored_box() {
    return with_db([&] { return kfgr__vs_ivmboxinfo_get(box_).value; });
  }
  // The number of stored boxes (the database open).
  static uint32_t box_count() {
    auto begun = kfgr__vs_ivmboxsearch_begin(0, 0);
    vs_cookie_t cookie = begun.value;
    uint32_t n = 0;
    for (auto next = kfgr__vs_ivmboxsearch_next(cookie, 1); next.ok && next.value.count; next = kfgr__vs_ivmboxsearch_next(cookie, 1)) {
      cookie = next.value.cookie;
      ++n;
    }
    kfgr__vs_ivmboxsearch_end(cookie);
    return n;
  }
  // A voice package upload to the system's language page, as a browser sends it; `fields` are
  // further form fields sent before the file.
  httptest::Response upload(const Login& who, const std::string& package,
                            const std::vector<std::pair<std::string, std::string>>& fields = {}) {
    const std::string boundary = "----zuzo";
    std::string body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"csrf\"\r\n\r\n" + who.csrf;
    for (const auto& [name, value] : fields)
      body += "\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value;
    body += "\r\n--" + boundary +
            "\r\nContent-Disposition: form-data; name=\"__ivm_upload_ZLT_SRC__\"; filename=\"p.ziv\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n" +
            package + "\r\n--" + boundary + "--\r\n";
    return httptest::request(port_, "POST",
                             "/ivm/properties/view.html?IvmId=" + std::to_string(ivm_) + "&Action=Langupl",
                             who.cookie + "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n", body);
  }
  uint32_t ivm_ = 0, box_ = 0;
};

TEST_F(VoicePages, NoPinInAnyPageAndAnEmptyPinKeepsTheStoredOne) {
  for (const Login* who : {&admin_, &sue_, &al_}) {
    auto form = get(*who, "/ivm/boxes/change.html?IvmBoxId=" + std::to_string(box_));
    ASSERT_EQ(form.status, 200) << form.body;
    EXPECT_TRUE(has(form.body, "NAME='BoxPin'")) << form.body;
    // The PIN as a value of its own; the page's port, tokens and ids may hold its digits.
    EXPECT_FALSE(std::regex_search(form.body, std::regex("(^|[^0-9A-Za-z])1234([^0-9A-Za-z]|$)"))) << form.body;
    size_t at = form.body.find("NAME='BoxPin'");
    EXPECT_EQ(form.body.substr(at, form.body.find('>', at) - at).find("VALUE="), std::string::npos);
  }
  // The personal user saves his box with an empty PIN and other limits: name and PIN as stored
  // or sent, the limits as stored.
  auto saved = post(al_, "/ivm/boxes/view.html",
                    "Action=Set&IvmBoxId=" + std::to_string(box_) +
                        "&BoxName=Mine&BoxTyp=Standard&BoxPin=&MaxAnzNachr=99&BoxRnr1=202&csrf=" + al_.csrf);
  EXPECT_EQ(saved.status, 200) << saved.body;
  kfgr_ivmboxinfo_t b = stored_box();
  EXPECT_EQ(std::string(b.boxname), "Mine");
  EXPECT_EQ(std::string(b.boxpin), "1234");
  EXPECT_EQ(b.maxanznachr, 20u);
  // The supervisor changes the limits and a new PIN.
  post(sue_, "/ivm/boxes/view.html",
       "Action=Set&IvmBoxId=" + std::to_string(box_) + "&BoxName=Mine&BoxTyp=Standard&BoxPin=4321&MaxAnzNachr=30"
       "&BoxRnr1=202&csrf=" + sue_.csrf);
  b = stored_box();
  EXPECT_EQ(std::string(b.boxpin), "4321");
  EXPECT_EQ(b.maxanznachr, 30u);
}

TEST_F(VoicePages, BoxListAndActionsFollowTheLevel) {
  struct Case {
    const Login* who;
    std::string path;
    int status;
    bool link, buttons;
  };
  const Case cases[] = {
      {&al_, "/ivm/boxes/view.html", 200, true, false},    // personally: his box, linked
      {&sue_, "/ivm/boxes/view.html", 200, true, true},    // supervisor
      {&admin_, "/ivm/boxes/view.html", 200, true, true},  // active
  };
  for (const Case& c : cases) {
    auto r = get(*c.who, c.path);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(has(r.body, "Al box"), true) << r.body;
    EXPECT_EQ(has(r.body, "IvmBoxId=" + std::to_string(box_)), c.link);
    EXPECT_EQ(has(r.body, "FunctionDelete"), c.buttons);
    // Column heads show their blanks, not the entity's text; the Delete button says so.
    EXPECT_FALSE(has(r.body, "&amp;nbsp;"));
    EXPECT_TRUE(has(r.body, "max. no. of messages"));
    if (c.buttons) {
      EXPECT_TRUE(has(r.body, "VALUE='Delete'"));
      EXPECT_FALSE(has(r.body, "Backspace"));
    }
  }
  // Refused pages go to the start page; the personal user deletes nothing.
  EXPECT_EQ(get(al_, "/ivm/boxes/delete.html").status, 302);
  post(al_, "/ivm/boxes/view.html", "Action=Delete&nElem=1&Id0=" + std::to_string(box_) + "&csrf=" + al_.csrf);
  EXPECT_EQ(stored_box().boxid, box_);
  // A check failure returns to the form with the values sent but no PIN.
  auto back = post(admin_, "/ivm/boxes/view.html",
                   "Action=Set&IvmBoxId=" + std::to_string(box_) + "&BoxName=&BoxTyp=Standard&BoxPin=5555"
                   "&BoxRnr1=202&SigEmailAdr=a%40b&csrf=" + admin_.csrf);
  ASSERT_EQ(back.status, 302) << back.body;
  std::string location = back.headers["location"];
  EXPECT_TRUE(has(location, "Fehler=")) << location;
  EXPECT_FALSE(has(location, "5555")) << location;
  EXPECT_TRUE(has(get(admin_, location).body, "alert(")) << location;
  // The supervisor deletes.
  post(sue_, "/ivm/boxes/view.html", "Action=Delete&nElem=1&Id0=" + std::to_string(box_) + "&csrf=" + sue_.csrf);
  EXPECT_EQ(with_db([&] { return kfgr__vs_ivmboxinfo_get(box_).ok; }), 0u);
}

// A write the routine refuses (a forwarding to the voice mail, which the seeded system does not
// offer) returns to the form with the reason and the values sent (no PIN); nothing is stored.
TEST_F(VoicePages, ARefusedBoxWriteIsReportedAndStoresNothing) {
  auto changed = post(admin_, "/ivm/boxes/view.html",
                      "Action=Set&IvmBoxId=" + std::to_string(box_) +
                          "&BoxName=Moved&BoxTyp=Standard&BoxPin=&BoxRnr1=202&RumlBes1=external&csrf=" + admin_.csrf);
  EXPECT_TRUE(has(changed.headers["location"], "kfgrerr=22")) << changed.status << changed.body;
  EXPECT_EQ(std::string(stored_box().boxname), "Al box");

  // The number free again, a new box with a forwarding.
  ASSERT_EQ(with_db([&] { return kfgr__vs_ivmbox_delete(box_).ok; }), 1u);
  auto created = post(admin_, "/ivm/boxes/view.html",
                      "Action=Create&IvmBoxId=0&IvmId=" + std::to_string(ivm_) +
                          "&BoxName=Desk&BoxTyp=Standard&BoxPin=5555&BoxRnr1=202&RumlSof1=internal&csrf=" + admin_.csrf);
  ASSERT_EQ(created.status, 302) << created.body;
  std::string location = created.headers["location"];
  EXPECT_TRUE(has(location, "/ivm/boxes/change.html") && has(location, "kfgrerr=22") && has(location, "BoxName=Desk"))
      << location;
  EXPECT_FALSE(has(location, "5555")) << location;
  std::string form = get(admin_, location).body;
  EXPECT_TRUE(has(form, "<p><strong>")) << form;  // the routine's reason
  EXPECT_TRUE(has(form, "VALUE='Desk'")) << form;
  EXPECT_EQ(with_db([&] { return box_count(); }), 0u);
}

// The user whose call number has a voice box: his forms open for a supervisor, the administrator
// and himself (the voice box was once read into a buffer too small for it).
TEST_F(VoicePages, TheFormsOfAUserWithAVoiceBoxOpen) {
  const std::string form = "/um/users/change.html?userid=" + std::to_string(al_.uid);
  for (const Login* who : {&sue_, &admin_}) {
    auto r = get(*who, form);
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_TRUE(has(r.body, "VALUE='al'") || has(r.body, "<P>al&nbsp;")) << r.body;
  }
  auto own = get(al_, "/um/users/mydata.html?userid=" + std::to_string(al_.uid));
  EXPECT_EQ(own.status, 200);
  EXPECT_TRUE(has(own.body, "al")) << own.body;
}

// A mail address as long as the form allows (32 characters) is stored whole; a longer address or
// PIN is refused like any wrong field, never stored cut.
TEST_F(VoicePages, BoxTextsAreStoredWholeOrRefused) {
  const std::string address(27, 'm');
  const std::string full = address + "@x.de";  // 32 characters
  auto set = [&](const std::string& fields) {
    return post(admin_, "/ivm/boxes/view.html",
                "Action=Set&IvmBoxId=" + std::to_string(box_) + "&BoxName=Al+box&BoxTyp=Standard&BoxRnr1=202" + fields +
                    "&csrf=" + admin_.csrf);
  };
  EXPECT_EQ(set("&SigEmail=1&SigEmailAdr=" + address + "%40x.de").status, 200);
  EXPECT_EQ(std::string(stored_box().sigemailadr, strnlen(stored_box().sigemailadr, 32)), full);
  for (const std::string& fields : {"&SigEmail=1&SigEmailAdr=a" + address + "%40x.de", std::string("&BoxPin=12345678901"),
                                    std::string("&MaxAnzNachr=many"), std::string("&MaxLenNachr=")}) {
    auto refused = set(fields);
    EXPECT_EQ(refused.status, 302) << fields;
    EXPECT_TRUE(has(refused.headers["location"], "Fehler=")) << fields << " " << refused.headers["location"];
  }
  kfgr_ivmboxinfo_t b = stored_box();
  EXPECT_EQ(std::string(b.sigemailadr, strnlen(b.sigemailadr, 32)), full);
  EXPECT_EQ(std::string(b.boxpin), "1234");
  EXPECT_EQ(b.maxanznachr, 20u);

  // The system form alike: a number longer than its field, a limit that is no number.
  for (const char* fields : {"&IvmRnr=90012&IvmMaxAnzNachr=400", "&IvmRnr=900&IvmMaxAnzNachr=4x"}) {
    auto refused = post(admin_, "/ivm/properties/view.html",
                        "Action=Set&IvmId=" + std::to_string(ivm_) + "&IvmName=Voice" + fields + "&csrf=" + admin_.csrf);
    EXPECT_TRUE(has(refused.headers["location"], "Err=")) << fields << " " << refused.status;
  }
  vs_ivminfo2_t v = with_db([&] { return kfgr__vs_ivminfo2_get(vsid(ivm_)).value; });
  EXPECT_EQ(std::string(v.ivmrnr.tlnrnr, 3), "900");
  EXPECT_EQ(v.maxanznachr, 500u);
}

// A new system the check refuses comes back to its form with the values sent, the module chosen
// among those offered again.
TEST_F(VoicePages, ARefusedNewSystemKeepsItsModule) {
  ASSERT_EQ(with_db([&] { return kfgr__vs_ivm_delete(vsid(ivm_)).ok; }), 1u);  // the module is free
  auto free_modules = [&] { return with_db([] { return kfgr__vs_ivmbginfolist_get_valid().value.count; }); };
  const uint32_t free_before = free_modules();
  auto refused = post(admin_, "/ivm/properties/view.html",
                      "Action=Create&IvmId=0&IvmName=Second&IvmRnr=2a&FramMod=1%2F7&IvmMaxAnzNachr=100&csrf=" +
                          admin_.csrf);
  ASSERT_EQ(refused.status, 302) << refused.body;
  std::string location = refused.headers["location"];
  EXPECT_TRUE(has(location, "/ivm/properties/change.html") && has(location, "Err=")) << location;
  auto form = get(admin_, location);
  EXPECT_TRUE(has(form.body, "SELECTED VALUE='1/7'")) << form.body;
  EXPECT_TRUE(has(form.body, "VALUE='Second'")) << form.body;
  EXPECT_EQ(free_modules(), free_before);  // nothing was made
}

// With a voice mail, a box and a trunk group list in place, every voice-mail and QoS page the
// administrator opens has the functions its buttons call.
TEST_F(VoicePages, EveryButtonOfTheVoiceMailAndQosPagesWorks) {
  const std::string ids = "?IvmId=" + std::to_string(ivm_) + "&IvmBoxId=" + std::to_string(box_);
  size_t pages = 0;
  for (const std::string& prefix : program_->server().chain().prefixes()) {
    if (prefix.rfind("/ivm", 0) != 0 && prefix.rfind("/qos", 0) != 0) continue;
    auto page = get(admin_, prefix + ids);
    if (page.status != 200) continue;
    ++pages;
    for (const std::string& function : undefined_functions(page.body)) ADD_FAILURE() << prefix << " calls " << function;
  }
  EXPECT_GT(pages, 12u);
}

// An action as a link, with the form token in its address, changes nothing: actions are posted.
TEST_F(VoicePages, ActionsAsLinksChangeNothing) {
  const std::string links[] = {
      "/ivm/boxes/view.html?Action=Delete&nElem=1&Id0=" + std::to_string(box_),
      "/ivm/properties/view.html?Action=Delete&nElem=1&Id0=" + std::to_string(ivm_),
      "/qos/qsig_iptrunk_view.html?Action=CreateVzGroup&vzgrpname=Linked&verbzlg=3",
  };
  for (const std::string& link : links) EXPECT_EQ(get(admin_, link + "&csrf=" + admin_.csrf).status, 403) << link;
  EXPECT_EQ(stored_box().boxid, box_);
  EXPECT_EQ(with_db([&] { return kfgr__vs_ivminfo2_get(vsid(ivm_)).ok; }), 1u);
  EXPECT_EQ(with_db([] { return kfgr_web__conncountgrplist_get().value.count; }), 0u);
}

TEST_F(VoicePages, VoicePackagesNeedTheFullLevelAndStayInTheirFolder) {
  fs::path folder = fs::path(root_) / "db" / "files" / "ivm" / std::to_string(ivm_);
  pkgtest::Options o;
  o.ident = "IVM726";
  o.language = "ENG";
  // Below the full level the upload is refused before the body is read.
  auto refused = upload(sue_, pkgtest::build(o, {{"a.726", "AAAA"}}));
  EXPECT_EQ(refused.status, 403);
  EXPECT_FALSE(fs::exists(folder / "a.726"));
  // A name that climbs out of the folder: "Wrong file format", nothing written anywhere.
  auto evil = upload(admin_, pkgtest::build(o, {{"a.726", "AAAA"}, {"../b.726", "BBBB"}}));
  ASSERT_EQ(evil.status, 302);
  EXPECT_TRUE(has(evil.headers["location"], "/ivm/properties/languages.html?IvmId=" + std::to_string(ivm_) + "&Err=14"))
      << evil.headers["location"];
  for (const auto& f : fs::recursive_directory_iterator(root_)) EXPECT_NE(f.path().filename(), "b.726") << f.path();
  EXPECT_TRUE(has(get(admin_, evil.headers["location"]).body, "Wrong file format"));
  // A correct package lands in the system's folder and the browser goes to the list.
  auto good = upload(admin_, pkgtest::build(o, {{"a.726", "AAAA"}, {"sub/c.726", "CC"}}));
  ASSERT_EQ(good.status, 302);
  EXPECT_TRUE(has(good.headers["location"], "/ivm/properties/view.html")) << good.headers["location"];
  EXPECT_TRUE(fs::exists(folder / "a.726"));
  EXPECT_TRUE(fs::exists(folder / "sub" / "c.726"));
}

// The upload as the language page's form sends it: every hidden field of the form with the file
// (the system's id once named in the body as well reached the page as the two ids joined).
TEST_F(VoicePages, AVoicePackageSentByThePageFormArrives) {
  auto page = get(admin_, "/ivm/properties/languages.html?IvmId=" + std::to_string(ivm_));
  ASSERT_TRUE(has(page.body, "ENCTYPE='multipart/form-data'")) << page.body;
  std::vector<std::pair<std::string, std::string>> fields;
  const std::string form = page.body.substr(page.body.find("NAME='userForm'"));
  for (size_t at = form.find("TYPE=hidden NAME='"); at != std::string::npos && at < form.find("</FORM>");
       at = form.find("TYPE=hidden NAME='", at + 1)) {
    size_t name = at + 18, value = form.find("VALUE='", name) + 7;
    std::string field = form.substr(name, form.find('\'', name) - name);
    if (field != "csrf") fields.push_back({field, form.substr(value, form.find('\'', value) - value)});
  }
  pkgtest::Options o;
  o.ident = "IVM726";
  o.language = "ENG";
  auto sent = upload(admin_, pkgtest::build(o, {{"a.726", "AAAA"}}), fields);
  ASSERT_EQ(sent.status, 302) << sent.body;
  EXPECT_TRUE(has(sent.headers["location"], "/ivm/properties/view.html")) << sent.headers["location"];
  EXPECT_TRUE(fs::exists(fs::path(root_) / "db" / "files" / "ivm" / std::to_string(ivm_) / "a.726"));
}

// The system's music folder belongs to the voice-mail pages: a user of the default group (no right
// at all) and a voice-mail supervisor store nothing there, through those pages or any other; the
// full level stores a new file through them, and a second post of its name replaces nothing.
TEST_F(VoicePages, AMusicFileIsStoredOnlyThroughTheVoiceMailPagesAtTheirFullLevel) {
  const fs::path music = fs::path(root_) / "db" / "files" / "ide" / "music";
  const Login nobody = session_of(with_db([&] { return make_user("nobody", kfgr_usergrp_default_ids_get().value.role2, "204"); }));
  auto send = [&](const Login& who, const std::string& target, const std::string& content) {
    const std::string boundary = "----zuzo";
    const std::string body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"csrf\"\r\n\r\n" + who.csrf +
                             "\r\n--" + boundary +
                             "\r\nContent-Disposition: form-data; name=\"__file_upload_ide_music_\"; filename=\"song.wav\"\r\n"
                             "Content-Type: audio/wav\r\n\r\n" +
                             content + "\r\n--" + boundary + "--\r\n";
    return httptest::request(port_, "POST", target, who.cookie + "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n",
                             body);
  };
  auto stored = [&] {
    size_t n = 0;
    std::error_code error;
    for (auto it = fs::directory_iterator(music, error); !error && it != fs::directory_iterator(); ++it) ++n;
    return n;
  };
  for (const Login* who : std::initializer_list<const Login*>{&nobody, &sue_})
    for (const char* target : {"/ivm/properties/view.html", "/acd/groups/view.html", "/um/users/view.html", "/"}) {
      auto refused = send(*who, target, "RIFF-" + std::string(target));
      EXPECT_NE(refused.status, 500) << target;
      EXPECT_EQ(stored(), 0u) << target;
    }
  EXPECT_EQ(send(nobody, "/ivm/properties/view.html", "RIFF").status, 403);  // before the body
  auto taken = send(admin_, "/ivm/properties/view.html", "RIFF-1");
  EXPECT_EQ(taken.status, 200);
  EXPECT_EQ(stored(), 1u);
  std::ifstream first(music / "song.wav");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}), "RIFF-1");
  send(admin_, "/ivm/properties/view.html", "RIFF-2");
  std::ifstream again(music / "song.wav");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "RIFF-1");
  EXPECT_EQ(stored(), 1u);
}

TEST_F(VoicePages, SystemPagesFollowTheLevel) {
  // The language page offers the upload form at the full level only.
  EXPECT_TRUE(has(get(admin_, "/ivm/properties/languages.html?IvmId=" + std::to_string(ivm_)).body,
                  "__ivm_upload_ZLT_SRC__"));
  EXPECT_EQ(get(sue_, "/ivm/properties/languages.html?IvmId=" + std::to_string(ivm_)).status, 302);
  // A supervisor gets Accept but no name input; his Set keeps the name.
  auto form = get(sue_, "/ivm/properties/change.html?IvmId=" + std::to_string(ivm_));
  EXPECT_FALSE(has(form.body, "NAME='IvmName' ")) << form.body;
  post(sue_, "/ivm/properties/view.html",
       "Action=Set&IvmId=" + std::to_string(ivm_) + "&IvmName=Hack&IvmRnr=900&IvmMaxAnzNachr=400&csrf=" + sue_.csrf);
  vs_ivminfo2_t v = with_db([&] { return kfgr__vs_ivminfo2_get(vsid(ivm_)).value; });
  EXPECT_EQ(std::string(v.ivmname.ivmname, 5), "Voice");
  EXPECT_EQ(v.maxanznachr, 400u);
  // A passive user sees the list without links; "/ivm" opens the system list.
  EXPECT_TRUE(has(get(al_, "/ivm").body, "/ivm/properties/view.html"));
}

}  // namespace

// ---- remote service and configurator permissions --------------------------------------------

namespace {

// A plain-file upload as the import form sends it.
httptest::Response import_upload(unsigned port, const Login& who, const std::string& text) {
  const std::string boundary = "----zuzo";
  std::string body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"csrf\"\r\n\r\n" + who.csrf + "\r\n--" +
                     boundary + "\r\nContent-Disposition: form-data; name=\"__file_upload_\"; filename=\"ips.txt\"\r\n"
                     "Content-Type: text/plain\r\n\r\n" + text + "\r\n--" + boundary + "--\r\n";
  return httptest::request(port, "POST", "/rsa/ipaddr/view.html?Action=Import",
                           who.cookie + "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n", body);
}

TEST_F(FeaturePages, RemoteServiceImportIsEscapedAndLeavesNothingBehind) {
  auto done = import_upload(port_, admin_,
                            "10.0.0.1;<b>x</b>;x\n10.0.0.2;Service;x\n10.0.0.3;Service centre;x\n"
                            "10.0.0.4;ABCDEFGHIJKLMNOPQRSTUVWXYZ;x\nonly-two;fields\n");
  ASSERT_EQ(done.status, 302) << done.body;
  auto list = get(admin_, "/rsa/ipaddr/view.html");
  EXPECT_TRUE(has(list.body, "&lt;b&gt;x&lt;/b&gt;")) << list.body;
  EXPECT_FALSE(has(list.body, "<b>x</b>"));
  auto stored = with_db([&] {
    std::map<std::string, vs_rsaipadrinfo_t> by_address;
    auto b = kfgr__vs_rsaipadrsearch_begin();
    auto n = kfgr__vs_rsaipadrsearch_next(b.value, 20);
    for (uint32_t i = 0; i < n.value.count; ++i) by_address[n.value.list[i].ipaddr] = n.value.list[i];
    kfgr__vs_rsaipadrsearch_end(n.value.cookie);
    return by_address;
  });
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_EQ(std::string(stored["10.0.0.2"].name), "Service");
  EXPECT_EQ(stored["10.0.0.2"].aktiv, 1);
  EXPECT_EQ(std::string(stored["10.0.0.3"].name), "Service");  // "centre" became the marker
  EXPECT_EQ(stored["10.0.0.3"].aktiv, 0);
  EXPECT_EQ(std::string(stored["10.0.0.4"].name), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_TRUE(fs::is_empty(program_->spool_dir()));
  // Lower levels: the personal user sees the list without links and is sent away from the forms.
  auto personal = get(al_, "/rsa/ipaddr/view.html");
  EXPECT_TRUE(has(personal.body, "10.0.0.2"));
  EXPECT_FALSE(has(personal.body, "RsaIpId="));
  for (const char* path : {"/rsa/ipaddr/change.html", "/rsa/ipaddr/delete.html", "/rsa/ipaddr/import.html"})
    EXPECT_EQ(get(al_, path).status, 302) << path;
  EXPECT_EQ(import_upload(port_, sue_, "10.0.0.9;Sup;x\n").status, 200);  // passed over: the list
  EXPECT_EQ(with_db([&] {
              auto b = kfgr__vs_rsaipadrsearch_begin();
              auto n = kfgr__vs_rsaipadrsearch_next(b.value, 20);
              uint32_t count = n.value.count;
              kfgr__vs_rsaipadrsearch_end(n.value.cookie);
              return count;
            }),
            4u);
}

// A refused address entry comes back with what was typed and the reason, not the stored record:
// refused by the check (an address that is none), or by the routines (an entry removed meanwhile,
// from another window); nothing is stored.
TEST_F(FeaturePages, RefusedRemoteServiceAddressKeepsWhatWasTyped) {
  auto addresses = [&] {
    return with_db([&] {
      std::map<uint32_t, std::string> by_id;
      auto b = kfgr__vs_rsaipadrsearch_begin();
      auto n = kfgr__vs_rsaipadrsearch_next(b.value, 20);
      for (uint32_t i = 0; i < n.value.count; ++i)
        by_id[n.value.list[i].id] = std::string(n.value.list[i].ipaddr) + " " + n.value.list[i].name;
      kfgr__vs_rsaipadrsearch_end(n.value.cookie);
      return by_id;
    });
  };
  for (const char* address : {"10.3.3.3", "10.4.4.4"})
    ASSERT_EQ(post(admin_, "/rsa/ipaddr/view.html",
                   std::string("Action=Create&RsaIpId=0&RsaIpAdr=") + address + "&RsaIpNme=Stored&RsaIpAkt=1&csrf=" +
                       admin_.csrf)
                  .status,
              200)
        << address;
  auto stored = addresses();
  ASSERT_EQ(stored.size(), 2u);
  const uint32_t kept = stored.begin()->first, removed = stored.rbegin()->first;
  ASSERT_EQ(post(admin_, "/rsa/ipaddr/view.html",
                 "Action=Delete&nElem=1&RsaIpId1=" + std::to_string(removed) + "&csrf=" + admin_.csrf)
                .status,
            200);
  stored = addresses();
  ASSERT_EQ(stored.size(), 1u);
  const uint32_t language = language_of_admin();
  struct Case {
    uint32_t id;
    std::string address, reason;
  };
  const Case cases[] = {
      {kept, "10.3.3", web::page_text(language, 645)},
      {removed, "10.5.5.5", web::config_error_text(language, 12)},
  };
  for (const Case& c : cases) {
    auto refused = post(admin_, "/rsa/ipaddr/view.html",
                        "Action=Set&RsaIpId=" + std::to_string(c.id) + "&RsaIpAdr=" + c.address +
                            "&RsaIpNme=Typed&csrf=" + admin_.csrf);
    ASSERT_EQ(refused.status, 302) << c.address;
    // The redirect alone: no list page behind it, as if the entry had been stored.
    EXPECT_EQ(refused.body.find("<TITLE>"), std::string::npos) << c.address << ": " << refused.body;
    const std::string back = refused.headers["location"];
    EXPECT_EQ(back.rfind("/rsa/ipaddr/change.html", 0), 0u) << back;
    auto form = get(admin_, back);
    for (const std::string& typed : {"NAME='RsaIpAdr' VALUE='" + c.address + "'", std::string("NAME='RsaIpNme' VALUE='Typed'")})
      EXPECT_TRUE(has(form.body, typed)) << c.address << ": " << typed << "\n"
                                         << form.body;
    EXPECT_FALSE(has(form.body, "CHECKED NAME='RsaIpAkt'")) << c.address;
    EXPECT_TRUE(has(form.body, "alert('" + web::js_escape(c.reason))) << c.address;
  }
  EXPECT_EQ(addresses(), stored);
}

TEST_F(FeaturePages, RemoteServiceSupervisorSwitchesOnlyTheAccessFlag) {
  vs_serviceparameter2_t before = with_db([] { return kfgr__vs_serviceparameter2_get().value; });
  auto done = post(sue_, "/rsa/rasset/view.html",
                   "Action=Set&RasAlwd=1&RasIpAdr=6.6.6.6&Srnr=299&Tio=3&Chrnr=1&Atr0=0123&Sid0=0&Sen0=1&csrf=" +
                       sue_.csrf);
  EXPECT_EQ(done.status, 200) << done.body;
  EXPECT_TRUE(has(done.body, "Yes")) << "the answer is not the settings as stored: " << done.body;
  vs_serviceparameter2_t after = with_db([] { return kfgr__vs_serviceparameter2_get().value; });
  EXPECT_EQ(after.rasallowed, VS_TRISTATE_ON);
  EXPECT_EQ(std::string(after.rasipadr.ipaddr), std::string(before.rasipadr.ipaddr));
  EXPECT_EQ(std::string(after.srnr.tlnrnr, 4), std::string(before.srnr.tlnrnr, 4));
  EXPECT_EQ(after.timeout, before.timeout);
  EXPECT_EQ(after.checkrnr, before.checkrnr);
  EXPECT_EQ(with_db([] { return std::string(kfgr__vs_servicernrinfovec_get().value.srnr[0].rnr.zielrnr); }), "");
  // The view shows the flag; the personal user starts on the address list and sees one entry.
  EXPECT_TRUE(has(get(sue_, "/rsa/rasset/view.html").body, "Yes"));
  EXPECT_TRUE(has(get(al_, "/rsa").body, "/rsa/ipaddr/view.html"));
  auto nav = get(al_, "/rsa/nav.html");
  EXPECT_FALSE(has(nav.body, "/rsa/rasset/view.html"));
  EXPECT_TRUE(has(nav.body, "/rsa/ipaddr/view.html"));
  // The full level: a time-out of 90 s shows as 1 minute and is written back as 60 s.
  auto full_set = post(admin_, "/rsa/rasset/view.html",
                       "Action=Set&RasAlwd=1&RasIpAdr=10.1.1.1&Srnr=&Tio=1&Am=-1&csrf=" + admin_.csrf);
  EXPECT_EQ(full_set.status, 200) << full_set.headers["location"];
  vs_serviceparameter2_t full = with_db([] { return kfgr__vs_serviceparameter2_get().value; });
  EXPECT_EQ(full.timeout, 60);
  EXPECT_EQ(full.activemodem, -1);
  EXPECT_EQ(std::string(full.rasipadr.ipaddr), "10.1.1.1");
  EXPECT_TRUE(has(get(admin_, "/rsa/rasset/change.html").body, "NAME='Tio' VALUE='1'"));
}

// Refused settings come back with everything sent, the service numbers with them, and the
// reason (the check's, or the routine's that refused the address); nothing is stored.
TEST_F(FeaturePages, RefusedRemoteServiceSettingsKeepWhatWasTyped) {
  vs_serviceparameter2_t before = with_db([] { return kfgr__vs_serviceparameter2_get().value; });
  const uint32_t language = language_of_admin();
  struct Case {
    std::string srnr, address, reason;
  };
  const Case cases[] = {
      {"9x9", "10.2.2.2", web::page_text(language, 611)},
      {"", "10.2.2", web::config_error_text(language, 164)},
  };
  for (const Case& c : cases) {
    auto refused = post(admin_, "/rsa/rasset/view.html",
                        "Action=Set&RasAlwd=1&RasIpAdr=" + c.address + "&Srnr=" + c.srnr +
                            "&Tio=5&Am=-1&Atr0=0123&Sid0=0&Sen0=1&Atr3=0456&csrf=" + admin_.csrf);
    ASSERT_EQ(refused.status, 302) << c.address;
    const std::string back = refused.headers["location"];
    EXPECT_EQ(back.rfind("/rsa/rasset/change.html", 0), 0u) << back;
    auto form = get(admin_, back);
    for (const std::string& kept : {std::string("NAME='Atr0' VALUE='0123'"), std::string("NAME='Atr3' VALUE='0456'"),
                                    "NAME='Srnr'" + (c.srnr.empty() ? "" : " VALUE='" + c.srnr + "'"),
                                    std::string("NAME='Tio' VALUE='5'"),
                                    "NAME='RasIpAdr' VALUE='" + c.address + "'", std::string("NAME='Sen0' VALUE='1'")})
      EXPECT_TRUE(has(form.body, kept)) << c.address << ": " << kept;
    EXPECT_TRUE(has(form.body, "alert('" + web::js_escape(c.reason))) << c.address;
  }
  vs_serviceparameter2_t after = with_db([] { return kfgr__vs_serviceparameter2_get().value; });
  EXPECT_EQ(std::string(after.rasipadr.ipaddr), std::string(before.rasipadr.ipaddr));
  EXPECT_EQ(after.timeout, before.timeout);
  EXPECT_EQ(with_db([] { return std::string(kfgr__vs_servicernrinfovec_get().value.srnr[0].rnr.zielrnr); }), "");
}

TEST_F(FeaturePages, ConfiguratorPermissions) {
  // The navigation frame answers at once with an empty page.
  auto nav = get(admin_, "/zltperm/nav.html");
  EXPECT_EQ(nav.status, 200);
  EXPECT_TRUE(nav.body.empty());
  // Only the full configurator right uses the area.
  EXPECT_EQ(get(sue_, "/zltperm/view.html?berzlt=2").status, 302);
  // Checking only ARS writes 0xC0, which the list shows as "external" and "ARS".
  auto set = post(admin_, "/zltperm/view.html", "Action=Set&berzlt=2&Ars=1&Cst=1&csrf=" + admin_.csrf);
  EXPECT_EQ(set.status, 200);
  // Its answer is the list as stored.
  EXPECT_EQ(set.body, get(admin_, "/zltperm/view.html?berzlt=2").body);
  kfgr_zltperminfo_t info = with_db([] { return kfgr__vs_zltperminfo_get(2).value; });
  EXPECT_EQ(info.perm1, 0xC0u | 0x6008000u);
  auto form = get(admin_, "/zltperm/change.html?berzlt=2");
  for (const char* field : {"Ext", "Ars", "Grp", "Tea", "Cst"})
    EXPECT_TRUE(has(form.body, std::string("CHECKED NAME='") + field + "'")) << field;
  EXPECT_FALSE(has(form.body, "CHECKED NAME='Bdl'"));
  auto view = get(admin_, "/zltperm/view.html?berzlt=2");
  EXPECT_FALSE(has(view.body, "Settings for tenants"));
  // A level the routines refuse: the form again as it was sent, with their reason, not the list.
  auto refused = post(admin_, "/zltperm/view.html", "Action=Set&berzlt=3&Ars=1&csrf=" + admin_.csrf);
  ASSERT_EQ(refused.status, 302);
  EXPECT_EQ(refused.body.find("<TITLE>"), std::string::npos) << "a list page behind the redirect: " << refused.body;
  EXPECT_EQ(refused.headers["location"].rfind("/zltperm/change.html?", 0), 0u) << refused.headers["location"];
  auto again = get(admin_, refused.headers["location"]);
  EXPECT_TRUE(has(again.body, "CHECKED NAME='Ars'"));
  EXPECT_FALSE(has(again.body, "CHECKED NAME='Cst'"));
  EXPECT_TRUE(has(again.body, web::html_escape(web::config_error_text(language_of_admin(), 12))));
}

}  // namespace

// ---- connection limits of voice over IP --------------------------------------------------------

namespace {

TEST_F(FeaturePages, QosAreaIsForFullUserManagementOnly) {
  const char* paths[] = {"/qos/home.html",          "/qos/nav_bar.html",          "/qos/welcome.html",
                         "/qos/bandwidth_mgm_intro.html?Item=0", "/qos/qsig_iptrunk_view.html", "/qos/bndl_view.html",
                         "/qos/vzgroup_delete.html", "/qos/vzgroup_delete_exe.html", "/qos/vzgroup_view.html",
                         "/qos/voip_link_view.html", "/qos/voip_link_change.html", "/qos/voip_link_exe.html"};
  for (const char* path : paths) {
    std::string p = path;
    // The actions are posted: a GET of one answers 405 to everyone.
    if (p.find("exe") != std::string::npos) {
      EXPECT_EQ(get(sue_, path).status, 405) << path;
      EXPECT_EQ(get(admin_, path).status, 405) << path;
      continue;
    }
    auto r = get(sue_, path);
    EXPECT_EQ(r.status, 302) << path;
    EXPECT_EQ(r.headers["location"], "/") << path;
    // The full level: pages, and a form that needs its trunk group.
    EXPECT_EQ(get(admin_, path).status, p.find("bndl") != std::string::npos ? 302 : 200) << path;
  }
  EXPECT_EQ(get(admin_, "/qos/quality_meas_intro.html").status, 404);
}

// The list of VoIP trunk groups and CC groups carries its header text.
TEST_F(FeaturePages, TheQosListPageHasItsHeader) {
  auto page = get(admin_, "/qos/qsig_iptrunk_view.html");
  ASSERT_EQ(page.status, 200);
  EXPECT_TRUE(has(page.body, "VoIP trunk groups/CC groups")) << page.body.substr(0, 2000);
}

TEST_F(FeaturePages, CcGroupsAreCreatedChangedAndDeleted) {
  // No VoIP trunk group: one row of ten "-".
  auto empty = get(admin_, "/qos/qsig_iptrunk_view.html");
  size_t dashes = 0;
  for (size_t at = empty.body.find("<P>-</P>"); at != std::string::npos; at = empty.body.find("<P>-</P>", at + 1)) ++dashes;
  EXPECT_EQ(dashes, 10u);

  auto create = [&](const std::string& fields) {
    return post(admin_, "/qos/qsig_iptrunk_view.html", "Action=CreateVzGroup&csrf=" + admin_.csrf + fields);
  };
  EXPECT_EQ(create("&vzgrpname=%3Ci%3EBranch&verbzlg=12&verbzlgonoff=1").status, 200);
  EXPECT_EQ(create("&vzgrpname=Quiet&verbzlg=3").status, 200);  // counting left unticked: off
  // A second group of that name is refused: the form again with the values sent and the reason.
  auto twice = create("&vzgrpname=Quiet&verbzlg=4");
  ASSERT_EQ(twice.status, 302);
  std::string again = twice.headers["location"];
  EXPECT_TRUE(has(again, "/qos/vzgroup_view.html") && has(again, "kfgrerr=12") && has(again, "verbzlg=4")) << again;
  auto form = get(admin_, again);
  EXPECT_TRUE(has(form.body, "<p><strong>") && has(form.body, "VALUE='Quiet'") && has(form.body, "VALUE='4'")) << form.body;
  // A maximum beyond 16 bits, or no number, is refused and not cut.
  for (const char* max : {"70000", "12x", ""}) {
    auto refused = create(std::string("&vzgrpname=Big&verbzlg=") + max);
    EXPECT_TRUE(has(refused.headers["location"], "Err=5")) << max << " " << refused.status;
    EXPECT_TRUE(has(get(admin_, refused.headers["location"]).body, "Invalid data")) << max;
  }
  auto groups = with_db([] {
    std::map<std::string, vs_conncountgrpinfo_t> by_name;
    auto list = kfgr_web__conncountgrplist_get();
    for (uint32_t i = 0; i < list.value.count; ++i) {
      auto g = kfgr_web__conncountgrpinfo_get(&list.value.ids[i]);
      by_name[g.value.name] = g.value;
    }
    return by_name;
  });
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups["<i>Branch"].max_conn, 12u);
  EXPECT_EQ(groups["<i>Branch"].counting, 1u);
  EXPECT_EQ(groups["Quiet"].counting, 0u);
  auto list = get(admin_, "/qos/qsig_iptrunk_view.html");
  EXPECT_TRUE(has(list.body, "&lt;i&gt;Branch")) << list.body;
  EXPECT_TRUE(has(list.body, "check_red.gif"));

  // Change: name, maximum and counting.
  uint32_t quiet = groups["Quiet"].id, branch = groups["<i>Branch"].id;
  post(admin_, "/qos/qsig_iptrunk_view.html",
       "Action=SetVzGroup&vzgrpid=" + std::to_string(quiet) + "&vzgrpname=Loud&verbzlg=7&verbzlgonoff=1&csrf=" +
           admin_.csrf);
  vs_conncountgrpinfo_t loud = with_db([&] { return kfgr_web__conncountgrpinfo_get(&quiet).value; });
  EXPECT_EQ(std::string(loud.name), "Loud");
  EXPECT_EQ(loud.max_conn, 7u);
  EXPECT_EQ(loud.counting, 1u);
  EXPECT_TRUE(has(get(admin_, "/qos/vzgroup_view.html?vzgrpid=" + std::to_string(quiet)).body, "VALUE='Loud'"));

  // Delete the marked group only; without the form token, or as a link with it, nothing.
  const std::string marked = "vzgrpcount=2&vzgrpid1=" + std::to_string(branch);
  EXPECT_EQ(post(admin_, "/qos/vzgroup_delete_exe.html", marked).status, 403);
  EXPECT_EQ(get(admin_, "/qos/vzgroup_delete_exe.html?" + marked + "&csrf=" + admin_.csrf).status, 405);
  EXPECT_EQ(with_db([] { return kfgr_web__conncountgrplist_get().value.count; }), 2u);
  auto del = post(admin_, "/qos/vzgroup_delete_exe.html", marked + "&csrf=" + admin_.csrf);
  EXPECT_EQ(del.status, 302);
  EXPECT_EQ(with_db([] { return kfgr_web__conncountgrplist_get().value.count; }), 1u);
  EXPECT_EQ(with_db([&] { return kfgr_web__conncountgrpinfo_get(&branch).ok; }), 0u);
}

TEST_F(FeaturePages, VoipTrunkGroupsAreListedWithTheirCcGroup) {
  // Two trunk groups: 5 of Q.SIG over IP in a CC group, 6 of another line type.
  uint32_t qsig = 0, branch = 0;
  with_db([&] {
    dbv_client_t c{};
    dbv__get_client_info(0, 0, &c);
    for (auto [number, type] : {std::pair{5, 7}, std::pair{6, 1}}) {
      uint8_t rec[DBX__R07001_BUENDEL_SIZE] = {};
      uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
      std::memcpy(rec + DBX__A07001_ID_OFFSET, &id, 4);
      rec[DBX__A07001_BUENDEL_NR_OFFSET] = static_cast<uint8_t>(number);
      rec[DBX__A07001_LEITUNGS_TYP_OFFSET] = static_cast<uint8_t>(type);
      EXPECT_EQ(dbv070__01_crt_buendel(rec, &c), 0u);
      if (number == 5) qsig = id;
    }
    dbv__free_client(&c);
    vs_conncountgrpinfo_t g{};
    std::memcpy(g.name, "Branch", 6);
    g.max_conn = 9;
    g.counting = 1;
    branch = kfgr_web__conncountgrp_create(g).value.id;
    vs_conncountbndlinfo_t b{};
    b.bndl_id = qsig;
    b.cc_group_id = branch;
    b.max_conn = 4;
    EXPECT_EQ(kfgr_web__conncountbndlinfo_set(b).ok, 1u);
    return 0;
  });
  auto list = get(admin_, "/qos/qsig_iptrunk_view.html");
  EXPECT_TRUE(has(list.body, "/qos/bndl_view.html?bndlid=" + std::to_string(qsig))) << list.body;
  EXPECT_TRUE(has(list.body, "5 (5)"));
  EXPECT_TRUE(has(list.body, "Qsig-IP"));
  EXPECT_TRUE(has(list.body, "vzgrpid=" + std::to_string(branch)));
  EXPECT_FALSE(has(list.body, "6 (6)")) << "not a VoIP trunk group";
  // The trunk-group form: its maximum and its group selected; a change moves it out of the group.
  auto form = get(admin_, "/qos/bndl_view.html?bndlid=" + std::to_string(qsig));
  EXPECT_TRUE(has(form.body, "VALUE='4'")) << form.body;
  EXPECT_TRUE(has(form.body, "SELECTED VALUE='" + std::to_string(branch) + "'")) << form.body;
  // A CC group that does not exist is refused: the form again, the trunk group unchanged.
  auto unknown = post(admin_, "/qos/qsig_iptrunk_view.html",
                      "Action=SetBndl&bndlid=" + std::to_string(qsig) + "&vzgrp=999999&verbzlg=8&csrf=" + admin_.csrf);
  EXPECT_TRUE(has(unknown.headers["location"], "/qos/bndl_view.html") && has(unknown.headers["location"], "kfgrerr=12"))
      << unknown.status << " " << unknown.headers["location"];
  EXPECT_EQ(with_db([&] { return kfgr_web__conncountbndlinfo_get(&qsig).value.cc_group_id; }), branch);
  post(admin_, "/qos/qsig_iptrunk_view.html",
       "Action=SetBndl&bndlid=" + std::to_string(qsig) + "&vzgrp=0&verbzlg=8&csrf=" + admin_.csrf);
  vs_conncountbndlinfo_t after = with_db([&] { return kfgr_web__conncountbndlinfo_get(&qsig).value; });
  EXPECT_EQ(after.cc_group_id, 0u);
  EXPECT_EQ(after.max_conn, 8u);
}

TEST_F(FeaturePages, VoipLinkLimitIsShownAndSet) {
  EXPECT_TRUE(has(get(admin_, "/qos/voip_link_view.html").body, "off"));
  // A maximum beyond 16 bits is refused, not cut: the form again with the values sent.
  auto big = post(admin_, "/qos/voip_link_exe.html", "voiplimit=1&conncount=70000&csrf=" + admin_.csrf);
  EXPECT_EQ(big.status, 302);
  EXPECT_TRUE(has(big.headers["location"], "/qos/voip_link_change.html") && has(big.headers["location"], "Err=5"))
      << big.headers["location"];
  EXPECT_TRUE(has(get(admin_, big.headers["location"]).body, "VALUE='70000'"));
  vs_voiplimitinfo_t v = with_db([] { return kfgr_web__voiplimitinfo_get().value; });
  EXPECT_EQ(v.on, 0u);
  auto set = post(admin_, "/qos/voip_link_exe.html", "voiplimit=1&conncount=65535&csrf=" + admin_.csrf);
  EXPECT_EQ(set.headers["location"].rfind("/qos/voip_link_view.html", 0), 0u) << set.headers["location"];
  v = with_db([] { return kfgr_web__voiplimitinfo_get().value; });
  EXPECT_EQ(v.on, 1u);
  EXPECT_EQ(v.max_conn, 65535u);
  post(admin_, "/qos/voip_link_exe.html", "conncount=5&csrf=" + admin_.csrf);
  v = with_db([] { return kfgr_web__voiplimitinfo_get().value; });
  EXPECT_EQ(v.on, 0u);
  EXPECT_EQ(v.max_conn, 5u);
}

}  // namespace
