// The change of release in the Software folder, in the real window, in German, online against
// the simulator: a person marks a stored release for the next restart through the folder's
// "Softwarewechsel aktivieren" and its dialog, and the system's own list of releases, read by a
// second program, says which release the next restart loads. Cancel marks nothing; Return and
// the OK button's access letter press OK; "Anlage neu starten" with the disconnect refused keeps
// the mark and the system connected.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "desktop_home.h"
#include "frvtools/transfer.h"
#include "online_desktop.h"
#include "peers/telsim_process.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "qtui/qt_host.h"
#include "telvo_prog.h"
#include "telvorpc/connection.h"
#include "telvorpc/test_support.h"
#include "ui/host.h"
#include "window_test_support.h"

namespace desktop_release_change {

namespace fs = std::filesystem;
namespace reg = platform::registry;
using platform::qtui::testing::ModalWindow;
using zlt::testing::WindowDriver;
using Rows = std::vector<std::string>;

// The stored releases: the older one can be marked, the newer one runs.
constexpr char kSpare[] = "R6.2.3100";
constexpr char kRunning[] = "R6.2.3200";

bool contains(const Rows& rows, const std::string& row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); }

class ReleaseChangeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { zlt::testing::start_offscreen_application(); }

  void SetUp() override {
    platform::ui::set_thread_checks(true);
    home_ = platform::make_temp_dir("zlt-release-change");
    ASSERT_FALSE(home_.empty());
    zlt::testing::set_up_desktop_home(home_);
    if (HasFatalFailure()) return;
    zlt::testing::use_connection_manager_of(home_);
    scope_ = std::make_unique<platform::ui::HostScope>(drawing_host_);
    zlt::testing::start_simulator(simulator_, home_);
    if (HasFatalFailure()) return;
    const std::string transfer = std::string(reg::kRoot) + "\\NUV\\FileTransfer";
    reg::store().create_key(reg::Hive::CurrentUser, transfer);
    reg::store().set_value(reg::Hive::CurrentUser, transfer, "Method", reg::Value::string("telvo"));
    frvtools::testing::reset_transfer_settings();
    // Two releases on the system's disk, one folder each; the newer one is the running one.
    const auto now = fs::file_time_type::clock::now();
    for (const auto& [label, age] : {std::pair{kSpare, 2}, std::pair{kRunning, 1}}) {
      zlt::testing::put_system_file(home_, std::string("/ide/release/") + label + "/system.bin", label);
      fs::last_write_time(home_ + "/simulator/files/ide/release/" + label, now - std::chrono::hours(24 * age));
    }
    ASSERT_EQ(conn_.Connect("127.0.0.1", 0, 10), platform::com::S_OK);
  }
  void TearDown() override {
    conn_.Disconnect();
    scope_.reset();
    zlt::testing::end_online_road(home_, simulator_);
    zlt::testing::remove_desktop_home(home_);
  }

  // The release the system loads at its next restart, as its own list says ("" for none), and
  // the running one.
  std::string designated() { return marked(true); }
  std::string running() { return marked(false); }
  std::string marked(bool designate) {
    vs_releaseinfolist_res_t* r = vs_releaseinfolist_get_10(nullptr, conn_.handle());
    if (!r || r->ok != 1) return "(not read)";
    std::string out;
    const vs_releaseinfolist_t& list = r->vs_releaseinfolist_res_t_u.value;
    for (u_int i = 0; i < list.vs_releaseinfolist_t_len; ++i) {
      const vs_releaseinfo_t& release = list.vs_releaseinfolist_t_val[i];
      if ((designate ? release.designate : release.active) == vs_bool_true)
        out = std::string(release.releaselabel.releaselabel,
                          strnlen(release.releaselabel.releaselabel, sizeof release.releaselabel.releaselabel));
    }
    clnt_freeres(conn_.handle(), reinterpret_cast<xdrproc_t>(xdr_vs_releaseinfolist_res_t), reinterpret_cast<char*>(r));
    return out;
  }

  // The dialog of "Softwarewechsel aktivieren" on the spare release, worked by `script`; the
  // dialog's title and buttons as it showed them. `next` answers the window that comes after it.
  void activate(WindowDriver& window, const std::function<void(ModalWindow&)>& script,
                const std::function<void(ModalWindow&)>& next = {}) {
    window.handle_modal([&](ModalWindow& d) {
      title_ = d.title();
      lines_ = d.page_lines();
      ok_ = d.button_enabled("OK");
      cancel_ = d.button_enabled("Abbrechen");
      script(d);
      closed_ = !d.open();
      if (!closed_) d.press_key("Escape");
    });
    if (next) window.handle_modal(next);
    ASSERT_TRUE(window.context_menu(kSpare, "Softwarewechsel aktivieren")) << ::testing::PrintToString(window.last_menu());
  }

  std::string home_;
  peers::TelsimProcess simulator_;
  telvorpc::CRpcConnection conn_;
  platform::qtui::QtHost drawing_host_;
  std::unique_ptr<platform::ui::HostScope> scope_;
  std::string title_;
  Rows lines_;
  bool ok_ = false, cancel_ = false, closed_ = false;
};

TEST_F(ReleaseChangeTest, OkMarksTheReleaseForTheNextRestartAndCancelMarksNothing) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  zlt::testing::RootWindow root;
  struct LogOff {
    ~LogOff() { zlt::testing::log_off_all_systems(); }
  } log_off_at_end;
  WindowDriver& window = root.window;
  zlt::testing::make_and_log_on(window, "Simulator");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(window.double_click_list_row("Software")) << ::testing::PrintToString(window.list_rows());
  ASSERT_EQ(window.list_rows(), (Rows{kSpare, kRunning}));
  ASSERT_EQ(running(), kRunning);
  ASSERT_EQ(designated(), "");

  // Cancel: the dialog has both buttons, and nothing is marked.
  activate(window, [](ModalWindow& d) { EXPECT_TRUE(d.press("Abbrechen")); });
  EXPECT_EQ(title_, "Softwarewechsel aktivieren");
  EXPECT_TRUE(ok_ && cancel_) << ::testing::PrintToString(lines_);
  EXPECT_TRUE(contains(lines_, "Aktiviert die markierte Systemsoftware, ohne die TK-Anlage neu zu starten."))
      << ::testing::PrintToString(lines_);
  EXPECT_TRUE(closed_);
  EXPECT_EQ(designated(), "");

  // Return presses OK: the spare release is marked, and its row now offers Deactivate.
  activate(window, [](ModalWindow& d) { EXPECT_TRUE(d.press_key("Return")); });
  EXPECT_TRUE(closed_);
  EXPECT_EQ(designated(), kSpare);
  EXPECT_EQ(running(), kRunning);
  const Rows menu = window.menu_of(kSpare);
  EXPECT_TRUE(contains(menu, "Softwarewechsel deaktivieren")) << ::testing::PrintToString(menu);

  // Deactivate gives the mark back to the running release; Alt+O then marks the spare again.
  ASSERT_TRUE(window.context_menu(kSpare, "Softwarewechsel deaktivieren")) << ::testing::PrintToString(window.last_menu());
  EXPECT_EQ(designated(), "");
  activate(window, [](ModalWindow& d) { EXPECT_TRUE(d.press_by_access_letter("OK")); });
  EXPECT_TRUE(closed_);
  EXPECT_EQ(designated(), kSpare);

  // "Anlage neu starten" tells what OK does; the disconnect refused keeps the mark, and the
  // system stays connected (its folder still lists the releases).
  ASSERT_TRUE(window.context_menu(kSpare, "Softwarewechsel deaktivieren"));
  std::string asked;
  Rows restart_lines;
  activate(
      window,
      [&](ModalWindow& d) {
        ASSERT_TRUE(d.choose_combo_entry("Anlage neu starten"));
        restart_lines = d.page_lines();
        EXPECT_TRUE(d.press("OK"));
      },
      [&](ModalWindow& box) {
        asked = box.title();
        EXPECT_TRUE(box.press("Abbrechen")) << ::testing::PrintToString(box.page_lines());
      });
  EXPECT_TRUE(closed_);
  EXPECT_TRUE(contains(restart_lines, "Aktiviert die markierte Systemsoftware und startet die TK-Anlage neu."))
      << ::testing::PrintToString(restart_lines);
  EXPECT_FALSE(asked.empty()) << "the disconnect dialog did not come";
  EXPECT_EQ(designated(), kSpare);
  window.press_key("F5");
  EXPECT_EQ(window.list_rows(), (Rows{kSpare, kRunning}));
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

}  // namespace desktop_release_change
