// The selection each folder's list takes, in the German window of the desktop as `scripts/run
// desktop` sets it up, on both releases offline and on the simulator's online system; Home on
// the row already current.
#include <cxxabi.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "desktop_home.h"
#include "desktop_test_fixture.h"
#include "offline_session.h"
#include "online_desktop.h"
#include "platform/shell/folder.h"
#include "qtui/qt_host.h"
#include "window_test_support.h"
#include "zltbrowser/browser.h"
#include "zltbrowser/frames.h"

namespace {

using zlt::testing::WindowDriver;

struct Served {
  unsigned major, minor;
};

class DesktopSelectionTest : public zlt::testing::CopiedDesktopTest<DesktopSelectionTest, ::testing::TestWithParam<Served>> {
 public:
  static constexpr const char* kName = "zlt-desktop-selection";

 protected:
  void prepare_home() override { zlt::testing::set_system_release(home_, GetParam().major, GetParam().minor, database_); }
};

// The folder object a window shows, as its code names it: its module and its class without the
// namespaces ("frvdirectory CTelBuchFolder").
std::string class_of(platform::shell::IShellFolder* folder) {
  if (!folder) return "";
  int status = 0;
  char* plain = abi::__cxa_demangle(typeid(*folder).name(), nullptr, nullptr, &status);
  const std::string name = status == 0 && plain ? plain : typeid(*folder).name();
  std::free(plain);
  std::string out = name;
  for (size_t at; (at = out.find("(anonymous namespace)::")) != std::string::npos;) out.erase(at, 23);
  // Each name's namespaces: the words before a "::".
  for (size_t at; (at = out.find("::")) != std::string::npos;) {
    size_t from = at;
    while (from > 0 && (std::isalnum(static_cast<unsigned char>(out[from - 1])) || out[from - 1] == '_')) --from;
    out.erase(from, at + 2 - from);
  }
  Dl_info module{};
  std::string file = dladdr(*reinterpret_cast<void**>(folder), &module) && module.dli_fname ? module.dli_fname : "";
  file = file.substr(file.find_last_of('/') + 1);
  if (file.rfind("lib", 0) == 0) file = file.substr(3);
  return file.substr(0, file.find('.')) + " " + out;
}

// Each folder's list as its kind gives it: several rows at once (a Ctrl+click adds a row), or one
// row alone. `met` names the walks below that reach the folder: the offline desktop of release
// 6.2 or 4.0 (a frame's folders, say, or the charges' folders once charges are recorded), the
// simulator's online system (which alone has the system's file system, software, backups and
// fault log); 0 for a folder no walk here reaches (a provider's accounts, an H.323 domain's
// members), whose list the table holds all the same.
struct Kind {
  const char* folder;
  bool several;
  unsigned met;
};
constexpr unsigned k62 = 1, k40 = 2, kBoth = 3, kOnline = 4;
constexpr Kind kKinds[] = {
    {"frvtop CSystemFolder", false, kBoth},
    {"frvtop CSystemGroupFolder", true, kBoth},  // the catalogue's root: several systems at once
    {"frvaccesscodes CPinCodeAllgFolder", false, kBoth},
    {"frvaccesscodes CPinCodeIndivFolder", true, kBoth},
    {"frvaccesscodes CPinCodeKontoFolder", false, kBoth},
    {"frvaccesscodes CPinCodeParFolder", false, kBoth},
    {"frvactive RootFolder", false, kBoth},
    {"frvactive CentralFolder", true, kBoth},
    {"frvactive ObjectFolder<CallsKind>", true, kBoth},
    {"frvactive ObjectFolder<ForwardingKind>", true, kBoth},
    {"frvactive ObjectFolder<ProtectionKind>", true, kBoth},
    {"frvaltroute CArsFolder", false, kBoth},
    {"frvbarring CBndlListFolder", false, kBoth},
    {"frvbarring CWkAllgFolder", false, kBoth},
    {"frvbarring CWkFolder", true, kBoth},
    {"frvbossteam TeamFolder<Kind>", true, kBoth},
    {"frvbrokerteam TeamFolder<Kind>", true, kBoth},
    {"frvheadteam TeamFolder<Kind>", true, kBoth},
    {"frvrowteam TeamFolder<Kind>", true, kBoth},
    {"frvcallvariants CAnrufvarFolder", false, kBoth},
    {"frvcentralnums CZRnrFolder", false, kBoth},
    {"frvcharges CGebAlgFolder", false, kBoth},
    {"frvcharges CGebEGFolder", false, kBoth},
    {"frvcharges CGebZenFolder", false, kBoth},
    {"frvcharges CGebKurveFolder", false, kBoth},
    {"frvcharges CGebKontoFolder", true, kBoth},
    {"frvcharges InterfaceFolder<ChargeInterfaces>", false, kBoth},
    {"frvcheaproute CLcrFolder", true, kBoth},
    {"frvclusters CRegisteredFolder<Traits>", true, kBoth},
    {"frvcompanies CRegisteredFolder<Traits>", true, kBoth},
    {"frvcrew CRegisteredFolder<Traits>", true, kBoth},
    {"frvdirectory CTelBuchFolder", true, kBoth},
    {"frvfeatures CAlmFolder", false, kBoth},
    {"frvfeatureview CRegisteredFolder<Traits>", false, kBoth},
    {"frvgatekeeper CH323Folder", true, k40},
    {"frvgatekeeper CH323DomFolder", true, 0},
    {"frvgeneraldata CAllgDatFolder", false, kBoth},
    {"frvhardware CHardwareFolder", true, kBoth},
    {"frvhardware CRahmenFolder", true, kBoth},
    {"frvhardware CBaugruppenFolder", true, kBoth},
    {"frvkeypads CVTelFolder", true, kBoth},
    {"frvlan CNetFolder", true, kBoth},
    {"frvlan CIphwFolder", true, kBoth},
    {"frvlan CNcFolder", true, kBoth},
    {"frvipgrants DhcpLeaseFolder", true, kOnline},
    {"frvlines CExternFolder", true, kBoth},
    {"frvlines CBndlListFolder", true, kBoth},
    {"frvlines CBndlFolder", true, kBoth},
    {"frvlines CLmextFolder", false, kBoth},
    {"frvlines CQsigipFolder", true, kBoth},
    {"frvlocalusers CSipInternFolder", true, k62},
    {"frvlocalusers CSipUserFolder", true, k62},
    {"frvlocalusers CSipUserGroupFolder", true, k62},
    {"frvmacros CEGMakroFolder", true, kBoth},
    {"frvmultikeys CMfsFolder", false, kBoth},
    {"frvmusicchannels CMusikkanalFolder", true, kBoth},
    {"frvmutualbar CGgaFolder", true, kBoth},
    {"frvnumplan CRpAllFolder", true, kBoth},
    {"frvonhold CMusicFolder", false, 0},
    {"frvonhold CMusicFolder2", false, kBoth},
    {"frvpaging CPgFolder", true, kBoth},
    {"frvparallelsets CParegFolder", true, kBoth},
    {"frvpickup GroupFolder<Kind>", true, kBoth},
    {"frvringgroup GroupFolder<Kind>", true, kBoth},
    {"frvprocedures CProzFolder", false, kBoth},
    {"frvprograms CAppFolder", false, kBoth},
    {"frvprograms InterfaceFolder<AppInterfaces>", false, kBoth},
    {"frvprovider CSipFolder", true, kBoth},
    {"frvprovider ProviderFolder", true, 0},
    {"frvradio CDectFolder", false, kBoth},
    {"frvradio CFixedPartFolder", true, kBoth},
    {"frvradio CPortablePartFolder", true, kBoth},
    {"frvradio CRPPortFolder", true, kBoth},
    {"frvserviceparams CSpmFolder", false, kBoth},
    {"frvtenantgear CFaEquipFolder<1u>", true, kBoth},
    {"frvtenantgear CFaEquipFolder<2u>", true, kBoth},
    {"frvtenantgear CFaEquipFolder<3u>", true, kBoth},
    {"frvtenantgear CFaEquipFolder<4u>", true, kBoth},
    {"frvtenantgeneral CFaAlgFolder", false, kBoth},
    {"frvtimedtasks CZtrgFolder", false, kBoth},
    {"frvtimers CZeitenFolder", false, kBoth},
    {"frvtunnels CVpnFolder", true, kBoth},
    {"frvwakeup CWeckenFolder", false, kBoth},
    {"frvwakeup CWeckenIfFolder", false, kBoth},
    {"frvweblinks CUrlFolder", true, kBoth},
    {"frvcardfiles CEFSFolder", true, kOnline},
    {"frvsoftware CSoftwareFolder", true, kOnline},
    {"frvbackup CBackupFolder", true, kOnline},
    {"frvfaultlog CDiagnoseFolder", false, kOnline},
};

// Walks every folder the tree reaches below the folder `window` shows (`start`, its name), each
// opened by a double click on its row: its kind's selection against the table (a click on its
// first row and a Ctrl+click on its second select both, or the second alone), each fault in
// `faults`. Answers the kinds met, with where each was met first.
std::map<std::string, std::string> walk_folders(zlt::Browser& browser, WindowDriver& window, const std::string& start,
                                                std::vector<std::string>& faults) {
  std::map<std::string, std::string> met;
  std::function<void(std::vector<std::string>&)> walk = [&](std::vector<std::string>& path) {
    std::string where;
    for (const auto& p : path) where += (where.empty() ? "" : " > ") + p;
    const std::string kind = class_of(browser.folder());
    met.emplace(kind, where);
    const Kind* known = nullptr;
    for (const Kind& k : kKinds)
      if (kind == k.folder) known = &k;
    const std::vector<std::string> rows = window.list_rows();
    if (!known) {
      faults.push_back(where + ": " + kind + " is no kind of the table");
    } else if (window.list_takes_several() != known->several) {
      faults.push_back(where + ": " + kind + (known->several ? " keeps one row" : " takes several rows"));
    } else if (rows.size() >= 2 && rows[0] != rows[1] && !rows[0].empty() && !rows[1].empty()) {
      window.click_list_row(rows[0]);
      window.click_list_row(rows[1], "Ctrl");
      const std::vector<std::string> want = known->several ? std::vector<std::string>{rows[0], rows[1]} : std::vector<std::string>{rows[1]};
      if (window.selected_rows() != want) faults.push_back(where + ": a click and a Ctrl+click selected " + ::testing::PrintToString(window.selected_rows()));
    }
    if (const auto wrong = zlt::testing::visit_sub_folders(browser, window, path, walk))
      faults.push_back("Backspace from " + wrong->first + " came to " + wrong->second);
  };
  std::vector<std::string> path{start};
  walk(path);
  return met;
}

// The catalogue and every folder the system's tree reaches, each opened by a double click on its
// row: in each, a click on the first row and a Ctrl+click on the second select both where its
// kind takes several rows and leave the second alone where it takes one. The charges are
// recorded (by a second program) so that their folders are listed too.
TEST_P(DesktopSelectionTest, EveryFolderTakesTheSelectionOfItsKind) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  zlt::testing::RootWindow desktop;
  zlt::Browser* browser = desktop.browser;
  auto& window = desktop.window;
  ASSERT_TRUE(window.double_click_list_row("Offline system"));
  zlt::testing::in_offline_session_of<telvo::ITelvo10>(database_, GetParam().major >= 6 ? 15 : 10, [](telvo::ITelvo10* server) {
    vs_geballg2_t* record = nullptr;
    ASSERT_EQ(server->geballg2_get(&record), platform::com::S_OK);
    vs_geballg2_t recording = *record;
    platform::com::CoTaskMemFree(record);
    recording.gebtyp = static_cast<vs_gebtyp_t>(4);  // call data recording
    vs_bool_t* ok = nullptr;
    ASSERT_EQ(server->geballg2_set(&recording, &ok), platform::com::S_OK);
    platform::com::CoTaskMemFree(ok);
  });
  window.press_key("Backspace");
  const unsigned release = GetParam().major >= 6 ? k62 : k40;
  std::vector<std::string> faults;
  const std::map<std::string, std::string> met = walk_folders(*browser, window, window.title(), faults);
  for (const Kind& k : kKinds)
    if ((k.met & release) && !met.count(k.folder)) faults.push_back(std::string(k.folder) + " was not met");
  for (const auto& [kind, where] : met) std::printf("  %-50s %s\n", kind.c_str(), where.c_str());
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

class DesktopOnlineSelectionTest : public zlt::testing::OnlineDesktopTest<DesktopOnlineSelectionTest> {
 public:
  static constexpr const char* kName = "zlt-online-selection";
};

// The same walk over the simulator's online system, which has the folders only a system on the
// line offers (its file system, software, backups, fault log).
TEST_F(DesktopOnlineSelectionTest, EveryFolderOfAnOnlineSystemTakesTheSelectionOfItsKind) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  std::vector<std::string> faults;
  {
    zlt::testing::RootWindow desktop;
    auto& window = desktop.window;
    zlt::testing::make_and_log_on(window, "Simulator");
    if (HasFatalFailure()) return;
    const std::map<std::string, std::string> met = walk_folders(*desktop.browser, window, "Simulator", faults);
    for (const Kind& k : kKinds)
      if ((k.met & kOnline) && !met.count(k.folder)) faults.push_back(std::string(k.folder) + " was not met");
    for (const auto& [kind, where] : met) std::printf("  %-50s %s\n", kind.c_str(), where.c_str());
    EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
    zlt::testing::log_off_all_systems();
  }
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

// A folder just opened has its first row current but none selected: Home there selects it, and
// Enter opens it.
TEST_P(DesktopSelectionTest, HomeOnTheFirstRowSelectsItAndEnterOpensIt) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  zlt::testing::RootWindow desktop;
  auto& window = desktop.window;
  ASSERT_TRUE(window.double_click_list_row("Offline system"));
  const std::vector<std::string> rows = window.list_rows();
  ASSERT_FALSE(rows.empty());
  ASSERT_EQ(window.current_row(), rows.front());
  window.press_key("Home");
  EXPECT_EQ(window.selected_rows(), std::vector<std::string>{rows.front()});
  const std::string before = window.title();
  window.press_key("Return");
  EXPECT_NE(window.title(), before);
  EXPECT_EQ(desktop.browser->name_of(desktop.browser->current()), rows.front());
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

INSTANTIATE_TEST_SUITE_P(Releases, DesktopSelectionTest, ::testing::Values(Served{6, 2}, Served{4, 0}),
                         [](const ::testing::TestParamInfo<Served>& info) {
                           return "Release" + std::to_string(info.param.major) + std::to_string(info.param.minor);
                         });

}  // namespace
