// The SIP telephone wizard on an online system of release 6.2 in the real window, German: the
// simulator (routines mode, as `scripts/run simulator` starts it) holds three SIP users, one of
// them on a telephone's line; the system is made through New > Anlage... and logged on to. The
// wizard's Lines page offers the two free users on its enabled rows, and the telephone it makes
// reads back from the simulator with the chosen user on its first line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "desktop_home.h"
#include "desktop_test_fixture.h"
#include "online_desktop.h"
#include "peers/telsim_process.h"
#include "platform/paths.h"
#include "qtui/qt_host.h"
#include "telvo_prog.h"
#include "telvorpc/connection.h"
#include "ui/host.h"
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
    vs_iphwinfo4_default_args_t type{static_cast<vs_iphwtyp_t>(40), vs_id_t{}};
    SipAnswer<vs_iphwinfo4_res_t> phone{vs_iphwinfo4_default_10(&type, c), xdr_vs_iphwinfo4_res_t, c};
    if (!phone.ok()) return {};
    vs_iphwinfo4_t p = phone.r->vs_iphwinfo4_res_t_u.value;
    std::snprintf(p.name.iphwname, sizeof p.name.iphwname, "Empfang");
    std::memcpy(p.lines[0].sipuserid.id, &users[2], 4);
    SipAnswer<vs_iphwinfo4_res_t> placed{vs_iphw_create4_10(&p, c), xdr_vs_iphwinfo4_res_t, c};
    if (!placed.ok()) return {};
    return users;
  }

  // The first line's user of the simulator's telephone named `name`; 0xFFFFFFFF when it has none
  // of that name.
  uint32_t first_line_of(const std::string& name) {
    CLIENT* c = conn_.handle();
    vs_iphwsearchfilter2_t all{0, 0, vs_id_t{}};
    SipAnswer<vs_cookie_res_t> begun{vs_iphwsearch_begin2_10(&all, c), xdr_vs_cookie_res_t, c};
    if (!begun.ok()) return 0xFFFFFFFF;
    vs_iphwsearch_next4_args_t next{begun.r->vs_cookie_res_t_u.value, 10};
    SipAnswer<vs_iphwsearchinfo4listinfo_res_t> batch{vs_iphwsearch_next4_10(&next, c), xdr_vs_iphwsearchinfo4listinfo_res_t, c};
    if (!batch.ok()) return 0xFFFFFFFF;
    const vs_iphwinfo4list_t& list = batch.r->vs_iphwsearchinfo4listinfo_res_t_u.value.iphwinfo4list;
    for (u_int i = 0; i < list.vs_iphwinfo4list_t_len; ++i) {
      const vs_iphwinfo4_t& p = list.vs_iphwinfo4list_t_val[i];
      if (std::string(p.name.iphwname, strnlen(p.name.iphwname, sizeof p.name.iphwname)) == name)
        return sip_id_value(p.lines[0].sipuserid);
    }
    return 0xFFFFFFFF;
  }

  telvorpc::CRpcConnection conn_;
};

struct SipOnlineWindow {
  zlt::testing::RootWindow root;
  WindowDriver& window = root.window;
  ~SipOnlineWindow() { zlt::testing::log_off_all_systems(); }
};

TEST_F(DesktopOnlineSipTest, TheSipTelephoneWizardOffersTheFreeSipUsersAndMakesThePhoneWithItsLine) {
  const std::vector<uint32_t> users = seed();
  ASSERT_EQ(users.size(), 3u) << "the simulator's users and telephone";
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  SipOnlineWindow online;
  WindowDriver& window = online.window;
  zlt::testing::make_and_log_on(window, "Simulator");
  if (HasFatalFailure()) return;
  for (const char* step : {"Netzwerk", "IP-Hardware"}) ASSERT_TRUE(window.double_click_list_row(step)) << step;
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

}  // namespace
