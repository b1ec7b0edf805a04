// The SIP telephone wizard on an online system of release 6.2 in the real window, German: the
// simulator (routines mode, as `scripts/run simulator` starts it) holds three SIP users, one of
// them on a telephone's line; the system is made through New > Anlage... and logged on to. The
// wizard's Lines page offers the two free users on its enabled rows, and the telephone it makes
// reads back from the simulator with the chosen user on its first line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>

#include <chrono>
#include <fstream>

#include "../../tools/tests/webconfig_support.h"
#include "desktop_home.h"
#include "desktop_test_fixture.h"
#include "online_desktop.h"
#include "peers/telsim_process.h"
#include "platform/paths.h"
#include "platform/proc.h"
#include "qtui/qt_host.h"
#include "telvo_prog.h"
#include "telvorpc/connection.h"
#include "ui/host.h"
#include "web_client.h"
#include "window_test_support.h"

namespace {

using platform::qtui::testing::ModalWindow;
using zlt::testing::WindowDriver;

uint32_t sip_id_value(const vs_id_t& id) {
  uint32_t v;
  std::memcpy(&v, id.id, 4);
  return v;
}

// A result of a procedure, freed when it goes.
template <class R>
struct SipAnswer {
  R* r;
  bool_t (*xdr)(XDR*, R*);
  CLIENT* c;
  ~SipAnswer() {
    if (r) clnt_freeres(c, reinterpret_cast<xdrproc_t>(xdr), reinterpret_cast<char*>(r));
  }
  bool ok() const { return r && r->ok == 1; }
};

class DesktopOnlineSipTest : public zlt::testing::OnlineDesktopTest<DesktopOnlineSipTest> {
 public:
  static constexpr const char* kName = "zlt-online-sip";

 protected:
  void TearDown() override {
    conn_.Disconnect();
    OnlineDesktopTest::TearDown();
  }

  // The simulator's users as its service makes them: a group, the users 661 to 663, and a
  // telephone with 663 on its first line. The users' ids.
  std::vector<uint32_t> seed() {
    std::vector<uint32_t> users;
    if (conn_.Connect("127.0.0.1", 0, 10) != platform::com::S_OK) return users;
    CLIENT* c = conn_.handle();
    SipAnswer<vs_sipusergroupinfo_res_t> proposal{vs_sipusergroupinfo_default_10(nullptr, c), xdr_vs_sipusergroupinfo_res_t, c};
    if (!proposal.ok()) return users;
    vs_sipusergroupinfo_t g = proposal.r->vs_sipusergroupinfo_res_t_u.value;
    std::snprintf(g.name.tlnname, sizeof g.name.tlnname, "Buero");
    std::snprintf(g.domain.domainname, sizeof g.domain.domainname, "sip.example");
    SipAnswer<vs_sipusergroupinfo_res_t> group{vs_sipusergroup_create_10(&g, c), xdr_vs_sipusergroupinfo_res_t, c};
    if (!group.ok()) return users;
    for (const char* number : {"661", "662", "663"}) {
      SipAnswer<vs_sipuserinfo_res_t> d{vs_sipuserinfo_default_10(nullptr, c), xdr_vs_sipuserinfo_res_t, c};
      if (!d.ok()) return {};
      vs_sipuserinfo_t u = d.r->vs_sipuserinfo_res_t_u.value;
      u.usergroupid = group.r->vs_sipusergroupinfo_res_t_u.value.id;
      std::memset(u.rnr.tlnrnr, 0, sizeof u.rnr.tlnrnr);
      std::memcpy(u.rnr.tlnrnr, number, 3);
      std::snprintf(u.sipid.name, sizeof u.sipid.name, "konto%s", number);
      std::snprintf(u.username.name, sizeof u.username.name, "konto%s", number);
      std::snprintf(u.password.name, sizeof u.password.name, "geheim1");
      SipAnswer<vs_sipuserinfo_res_t> made{vs_sipuser_create_10(&u, c), xdr_vs_sipuserinfo_res_t, c};
      if (!made.ok()) return {};
      users.push_back(sip_id_value(made.r->vs_sipuserinfo_res_t_u.value.id));
    }
    if (!place_phone(40, "Empfang", users[2])) return {};
    return users;
  }

  // The simulator's telephone named `name`, as its search lists it; nothing when it has none of
  // that name.
  std::optional<vs_iphwinfo4_t> phone_named(const std::string& name) {
    CLIENT* c = conn_.handle();
    vs_iphwsearchfilter2_t all{0, 0, vs_id_t{}};
    SipAnswer<vs_cookie_res_t> begun{vs_iphwsearch_begin2_10(&all, c), xdr_vs_cookie_res_t, c};
    if (!begun.ok()) return std::nullopt;
    vs_iphwsearch_next4_args_t next{begun.r->vs_cookie_res_t_u.value, 10};
    SipAnswer<vs_iphwsearchinfo4listinfo_res_t> batch{vs_iphwsearch_next4_10(&next, c),
                                                      xdr_vs_iphwsearchinfo4listinfo_res_t, c};
    if (!batch.ok()) return std::nullopt;
    const vs_iphwinfo4list_t& list = batch.r->vs_iphwsearchinfo4listinfo_res_t_u.value.iphwinfo4list;
    for (u_int i = 0; i < list.vs_iphwinfo4list_t_len; ++i) {
      const vs_iphwinfo4_t& p = list.vs_iphwinfo4list_t_val[i];
      if (std::string(p.name.iphwname, strnlen(p.name.iphwname, sizeof p.name.iphwname)) == name) return p;
    }
    return std::nullopt;
  }
  // The first line's user of the simulator's telephone named `name`; 0xFFFFFFFF when it has none
  // of that name.
  uint32_t first_line_of(const std::string& name) {
    const auto phone = phone_named(name);
    return phone ? sip_id_value(phone->lines[0].sipuserid) : 0xFFFFFFFF;
  }
  // A telephone of `type` named `name` with `user` (0: none) on its first line, on the simulator.
  bool place_phone(int type, const char* name, uint32_t user = 0) {
    CLIENT* c = conn_.handle();
    vs_iphwinfo4_default_args_t args{static_cast<vs_iphwtyp_t>(type), vs_id_t{}};
    SipAnswer<vs_iphwinfo4_res_t> phone{vs_iphwinfo4_default_10(&args, c), xdr_vs_iphwinfo4_res_t, c};
    if (!phone.ok()) return false;
    vs_iphwinfo4_t p = phone.r->vs_iphwinfo4_res_t_u.value;
    std::snprintf(p.name.iphwname, sizeof p.name.iphwname, "%s", name);
    std::memcpy(p.lines[0].sipuserid.id, &user, 4);
    SipAnswer<vs_iphwinfo4_res_t> placed{vs_iphw_create4_10(&p, c), xdr_vs_iphwinfo4_res_t, c};
    return placed.ok();
  }
  // Standard output into the file `path` (0600).
  static platform::SpawnOptions quiet(const std::string& path) {
    platform::SpawnOptions o;
    o.stdout_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    return o;
  }

  telvorpc::CRpcConnection conn_;
};


struct SipOnlineWindow {
  zlt::testing::RootWindow root;
  WindowDriver& window = root.window;
  ~SipOnlineWindow() { zlt::testing::log_off_all_systems(); }
};

// The simulator's system made and logged on to in `window`, its IP-Hardware folder opened.
void open_ip_hardware(WindowDriver& window) {
  zlt::testing::make_and_log_on(window, "Simulator");
  if (::testing::Test::HasFatalFailure()) return;
  for (const char* step : {"Netzwerk", "IP-Hardware"}) ASSERT_TRUE(window.double_click_list_row(step)) << step;
}

TEST_F(DesktopOnlineSipTest, TheSipTelephoneWizardOffersTheFreeSipUsersAndMakesThePhoneWithItsLine) {
  const std::vector<uint32_t> users = seed();
  ASSERT_EQ(users.size(), 3u) << "the simulator's users and telephone";
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  SipOnlineWindow online;
  WindowDriver& window = online.window;
  open_ip_hardware(window);
  if (HasFatalFailure()) return;
  bool first_free = false, second_free = false, taken_offered = true, made = false;
  std::vector<ModalWindow::Field> lines;
  window.handle_modal([&](ModalWindow& w) {
    ASSERT_TRUE(w.press_sheet("next"));  // the welcome page
    EXPECT_TRUE(w.choose_combo_entry("Corvinal 4142i")) << ::testing::PrintToString(w.page_lines());
    ASSERT_TRUE(w.press_sheet("next"));
    EXPECT_TRUE(w.type_field("Name:", "Flur")) << ::testing::PrintToString(w.page_lines());
    ASSERT_TRUE(w.press_sheet("next"));
    lines = w.fields();
    second_free = w.choose_combo_entry("662, konto662");
    taken_offered = w.choose_combo_entry("663, konto663");
    first_free = w.choose_combo_entry("661, konto661");
    ASSERT_TRUE(w.press_sheet("next"));
    w.press_sheet("finish");
    made = !w.open();
    if (w.open()) w.press_sheet("cancel");
  });
  ASSERT_TRUE(window.context_menu("", "Neu > SIP-Telefon...")) << ::testing::PrintToString(window.last_menu());
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines[0].enabled) << "the first line's row: " << lines[0].name;
  EXPECT_TRUE(second_free && first_free) << "the free users offered";
  EXPECT_FALSE(taken_offered) << "the user on another telephone's line offered";
  ASSERT_TRUE(made) << "Finish made the telephone";
  EXPECT_EQ(first_line_of("Flur"), users[0]) << "read back from the simulator";
}

// Open (the double click) on the simulator's SIP telephones, German: the one without a user on
// its first line and the one whose user (663) no user of the web configurator has each say why in
// a box, and no browser is started (the stand-in browser of `FRV_BROWSER` records each address).
TEST_F(DesktopOnlineSipTest, ASipTelephonesOpenWithoutAPageSaysWhy) {
  const std::vector<uint32_t> users = seed();
  ASSERT_EQ(users.size(), 3u) << "the simulator's users and telephone";
  ASSERT_TRUE(place_phone(37, "Tuer"));
  const zlt::testing::StandInBrowser browser(home_);
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  SipOnlineWindow online;
  WindowDriver& window = online.window;
  open_ip_hardware(window);
  if (HasFatalFailure()) return;
  const std::vector<std::string> rows = window.list_rows();
  ASSERT_EQ(rows.size(), 2u) << ::testing::PrintToString(rows);
  const std::string with_user = "Corvinal 4120i", without = rows[0] == with_user ? rows[1] : rows[0];
  const std::string no_user = zlt::testing::box_of_double_click(window, without);
  EXPECT_NE(no_user.find("Das SIP-Telefon Tuer hat auf seiner ersten Leitung keinen SIP-Benutzer"), std::string::npos)
      << no_user;
  const std::string no_web_user = zlt::testing::box_of_double_click(window, with_user);
  EXPECT_NE(no_web_user.find("Kein Benutzer der Web-Konfiguration hat die Rufnummer 663"), std::string::npos)
      << no_web_user;
  EXPECT_EQ(browser.addresses(), "") << "no page, no browser";
}

// Open on the simulator's telephone whose first line's user (663) has a user of the system's web
// configurator (made on the system's database while the simulator is stopped): the stand-in
// browser is handed the system's address (port 80) with that user, the telephone and the
// logon's session text; a web configurator on the system's database, once the simulator has
// ended, answers that page and query after the user's login with the telephone's overview.
TEST_F(DesktopOnlineSipTest, ASipTelephonesOpenHandsTheBrowserTheSystemsPage) {
  const std::vector<uint32_t> users = seed();
  ASSERT_EQ(users.size(), 3u) << "the simulator's users and telephone";
  const auto listed = phone_named("Empfang");
  ASSERT_TRUE(listed);
  const uint32_t empfang = sip_id_value(listed->iphwid);
  conn_.Disconnect();
  simulator_.stop();
  const std::string uid = zlt::testing::seed_web_user(home_ + "/simulator", "technik", "Tech-pw-663", "663");
  ASSERT_FALSE(uid.empty());
  zlt::testing::start_simulator(simulator_, home_);
  if (HasFatalFailure()) return;
  const zlt::testing::StandInBrowser browser(home_);
  std::string address;
  {
    platform::qtui::LanguageScope german(platform::ui::Lang::De);
    SipOnlineWindow online;
    WindowDriver& window = online.window;
    open_ip_hardware(window);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(window.double_click_list_row("Corvinal 4120i")) << ::testing::PrintToString(window.list_rows());
    address = browser.first_address();
    EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  }
  const std::string host = "http://127.0.0.1:80";
  const std::string front = host + "/um/users/deepeg.html?userid=" + uid + "&sipphid=" + std::to_string(empfang) + "&uid=0x";
  ASSERT_EQ(address.rfind(front, 0), 0u) << address;
  EXPECT_EQ(address.size(), front.size() + 8) << "eight hexadecimal digits of the session text: " << address;

  // The system's web configurator, on its database and a port of the test's.
  simulator_.stop();
  const int port = webconfig_testing::free_port();
  std::string error;
  const platform::SpawnOptions to_file = quiet(home_ + "/zuzo.out");
  const int web_pid = platform::start_process(
      BUILD_DIR "/bin/zuzo15",
      {"/dbpath:" + home_ + "/simulator", "/port:" + std::to_string(port), "/webroot:" BUILD_DIR "/share/web"}, "",
      to_file, &error);
  ::close(to_file.stdout_fd);
  ASSERT_GT(web_pid, 0) << error;
  struct EndWeb {
    int pid;
    ~EndWeb() {
      platform::terminate_process(pid);
      platform::wait_process(pid);
    }
  } end_web{web_pid};
  zlt::testing::WebClient web(port);
  ASSERT_TRUE(web.log_in("technik", "Tech-pw-663", std::chrono::seconds(30)));
  const auto frames = web.get(address.substr(host.size()));
  ASSERT_EQ(frames.status, 200) << frames.headers;
  const std::string overview = "/um/users/egview.html?sipphid=" + std::to_string(empfang) + "&userid=" + uid;
  ASSERT_NE(frames.body.find("SRC='/um/users/egview.html?sipphid=" + std::to_string(empfang) + "&amp;userid=" + uid),
            std::string::npos)
      << frames.body;
  const auto shown = web.get(overview);
  ASSERT_EQ(shown.status, 200) << shown.headers;
  for (const char* text : {"Corvinal 4120i", "663", "technik", "L1:"})
    EXPECT_NE(shown.body.find(text), std::string::npos) << text << ": " << shown.body;
}

}  // namespace
