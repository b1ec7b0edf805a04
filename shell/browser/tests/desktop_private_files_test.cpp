// The desktop's files under a loose umask (022), as a person's run makes them: the home set up as
// `scripts/run desktop` sets it up (its modules registered into the hives), then in the real
// window the offline system exported (its database made and seeded on first open, a backup of
// it packed into the export file) and a new offline system made from that file (the catalogue
// written, a second database). Every file and folder below the desktop's folders is then its
// owner's alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop_home.h"
#include "frvtools/transfer.h"
#include "online_desktop.h"
#include "platform/com/runtime.h"
#include "platform/language.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "qtui/qt_host.h"
#include "ui/host.h"
#include "window_test_support.h"

namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::string>;
using platform::qtui::testing::ModalWindow;

constexpr int kJobBound = 60000;

bool contains(const Rows& rows, const std::string& row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); }

// Every entry at or below `top` (links not followed) that group or others may use, as
// "<mode> <path>".
Rows open_to_others(const fs::path& top) {
  Rows loose;
  auto look = [&](const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && (st.st_mode & 077) != 0) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(st.st_mode & 07777));
      loose.push_back(std::string(mode) + " " + path.string());
    }
  };
  look(top);
  std::error_code error;
  if (fs::is_directory(top, error))
    for (fs::recursive_directory_iterator it(top, error), end; !error && it != end; it.increment(error)) look(it->path());
  return loose;
}

size_t entries_below(const fs::path& top) {
  std::error_code error;
  size_t n = 0;
  for (fs::recursive_directory_iterator it(top, error), end; !error && it != end; it.increment(error)) ++n;
  return n;
}

// A file dialog: the name typed where the focus is, then Enter.
std::function<void(ModalWindow&)> pick_file(const std::string& path) {
  return [path](ModalWindow& f) {
    EXPECT_TRUE(f.type_focused(path)) << ::testing::PrintToString(f.page_lines());
    EXPECT_TRUE(f.press_key("Return"));
  };
}

class DesktopPrivateFilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { zlt::testing::start_offscreen_application(); }

  void SetUp() override {
    mask_ = ::umask(022);
    home_ = platform::make_temp_dir("zlt-desktop-private");
    ASSERT_FALSE(home_.empty());
    ::setenv("LANG", "de_DE.UTF-8", 1);  // the person's desktop speaks German
    platform::set_process_language(std::nullopt);
    zlt::testing::set_up_desktop_home(home_);
    if (HasFatalFailure()) return;
    zlt::testing::use_connection_manager_of(home_);
    frvtools::testing::reset_transfer_settings();
    scope_ = std::make_unique<platform::ui::HostScope>(drawing_host_);
  }
  void TearDown() override {
    scope_.reset();
    zlt::testing::end_online_road(home_, simulator_);
    frvtools::testing::reset_transfer_settings();
    ::setenv("LANG", "C.UTF-8", 1);
    platform::set_process_language(std::nullopt);
    zlt::testing::remove_desktop_home(home_);
    ::umask(mask_);
  }

  mode_t mask_ = 022;
  std::string home_;
  peers::TelsimProcess simulator_;
  platform::qtui::QtHost drawing_host_;
  std::unique_ptr<platform::ui::HostScope> scope_;
};

TEST_F(DesktopPrivateFilesTest, WhatTheDesktopWritesIsItsOwnersAloneUnderALooseUmask) {
  const std::string file = home_ + "/offline.qyb";
  {
    zlt::testing::RootWindow root;
    auto& window = root.window;
    bool exported = false;
    window.handle_modal([&](ModalWindow& w) {
      ASSERT_TRUE(w.press_sheet("next"));  // welcome
      ASSERT_TRUE(w.press("Durchsuchen")) << ::testing::PrintToString(w.page_lines());
      ASSERT_TRUE(w.press_sheet("next")) << ::testing::PrintToString(w.page_lines());  // the file
      ASSERT_TRUE(w.press_sheet("next"));                                              // system data
      ASSERT_TRUE(w.type("Name:", "Export")) << ::testing::PrintToString(w.page_lines());
      ASSERT_TRUE(w.press_sheet("next"));
      ASSERT_TRUE(w.wait_until([&] { return w.sheet_button_enabled("next"); }, kJobBound))
          << ::testing::PrintToString(w.page_lines());
      ASSERT_TRUE(w.press_sheet("next"));
      exported = contains(w.page_lines(), "Der Datenstand wurde erfolgreich exportiert.");
      ASSERT_TRUE(w.press_sheet("finish"));
    });
    window.handle_modal(pick_file(file));
    ASSERT_TRUE(window.context_menu("Offline system", "Exportieren...")) << ::testing::PrintToString(window.last_menu());
    ASSERT_TRUE(fs::is_regular_file(file)) << "exported: " << exported;

    // New > Anlage... from the file: the catalogue is written and a second database made.
    window.handle_modal([&](ModalWindow& w) {
      EXPECT_TRUE(w.type("Name:", "Aus Export"));
      EXPECT_TRUE(w.press("Offline"));
      ASSERT_TRUE(w.press_sheet("next"));
      ASSERT_TRUE(w.press("Offline-Konfiguration importieren")) << ::testing::PrintToString(w.page_lines());
      ASSERT_TRUE(w.press("Durchsuchen"));
      ASSERT_TRUE(w.press_sheet("next")) << ::testing::PrintToString(w.page_lines());
      for (int page = 0; page < 4 && w.open() && !w.press_sheet("finish"); ++page)
        ASSERT_TRUE(w.press_sheet("next")) << ::testing::PrintToString(w.page_lines());
    });
    window.handle_modal(pick_file(file));
    ASSERT_TRUE(window.context_menu("", "Neu > Anlage...")) << ::testing::PrintToString(window.last_menu());
    ASSERT_TRUE(contains(window.list_rows(), "Aus Export")) << ::testing::PrintToString(window.list_rows());
  }
  // The user's own hive, as the desktop keeps its settings.
  platform::registry::set_store(nullptr);
  ASSERT_EQ(platform::registry::store().set_value(platform::registry::Hive::CurrentUser, "Software\\Private", "x",
                                                  platform::registry::Value::dword(1)),
            platform::registry::Status::Ok);

  // The desktop's folders (the catalogue's, the hives' and every offline system's, with the
  // folders above them that the set-up made), the user's hive and the export file.
  const std::string tessavo = zlt::testing::tessavo_folder(home_);
  const std::vector<fs::path> tops = {home_ + "/data/Halbrick", home_ + "/config/ostiva", file};
  size_t databases = 0;
  for (const auto& entry : fs::directory_iterator(tessavo)) databases += entry.path().filename().string().front() == '{';
  EXPECT_EQ(databases, 2u);
  size_t listed = 0;
  for (const fs::path& top : tops) {
    ASSERT_TRUE(fs::exists(top)) << top;
    listed += 1 + entries_below(top);
    EXPECT_EQ(open_to_others(top), Rows{}) << top;
  }
  EXPECT_GT(listed, 20u);
}

}  // namespace
