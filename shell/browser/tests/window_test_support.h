// Tests that play a person at the real browser window: the frames zltbrowser draws (zlt::Frames,
// the same binding as the program's), driven through their Qt widgets on the offscreen platform,
// with the drawing host answering modals as it does for a person.
//
//   class MyTest : public zlt::testing::WindowTest {
//     void SetUp() override {
//       start("zlt-my");                                  // fresh hives, data folder (ModuleTest)
//       register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, ...});
//       use_drawing_host();                               // QtHost instead of the scripted host
//     }
//   };
//   TEST_F(MyTest, ...) {
//     RootWindow root;                                    // the app, its frames, one window
//     WindowDriver& window = root.window;                 // a FrameDriver on its frame
//     ASSERT_TRUE(window.double_click_list_row("Head office (offline)"));   // a list row
//     ASSERT_TRUE(window.double_click_tree_row("Hardware"));                // a tree row
//     ASSERT_TRUE(window.toggle_tree_row("Frame 1"));                       // its expander
//     ASSERT_TRUE(window.click_list_row("Slot 1"));
//     window.press_enter();                                                 // Enter in the list
//     window.press_key("Alt+Left");                                         // Back
//     window.answer_modal("Cancel");                      // the sheet Properties opens
//     ASSERT_TRUE(window.context_menu("Slot 1", "Properties"));            // right click, entry
//     ASSERT_TRUE(window.menu_bar("View", "Up One Level"));
//     EXPECT_EQ(window.list_rows(), (std::vector<std::string>{...}));     // the rows shown
//     EXPECT_EQ(window.title(), "...");
//     EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
//   }
//
// Every action delivers Qt input events (QTest mouse and key events, a context-menu event) to
// the frame's list or tree widget and runs what they caused until the frame has drawn again;
// rows are found by the text of their first column. A popup menu is answered by the entry
// context_menu names, a message box, dialog or sheet by the buttons queued with answer_modal
// (in order); anything else modal is closed with Cancel and listed in unexpected(), so no test
// waits. A window opened meanwhile (Explore) has a frame of its own: frames.frame_of(browser).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "browser_test_support.h"
#include "platform/language.h"
#include "qtui/frame_driver.h"
#include "qtui/qt_host.h"
#include "qtui/render.h"
#include "zltbrowser/frames.h"

namespace zlt::testing {

using WindowDriver = platform::qtui::testing::FrameDriver;

// The driver of the frame that shows `browser`.
inline WindowDriver window_of(Frames& frames, Browser* browser) {
  platform::qtui::Frame* frame = browser ? frames.frame_of(browser) : nullptr;
  if (!frame) throw std::runtime_error("the browser window has no frame");
  return WindowDriver(*frame);
}

// The root of systems in a window as a person opens the program: the application, the frames
// that draw its windows and the driver of this window's frame, which live as long as this. A
// window that does not open fails the test (and the driver's making throws).
struct RootWindow {
  BrowserApp app;
  Frames frames{app};
  Browser* browser = open_root(app);
  WindowDriver window = window_of(frames, browser);
};

// A double click on the list row `row` that puts up a box, answered with OK: the box's text
// ("" when none came; a missing row fails the test).
inline std::string box_of_double_click(WindowDriver& window, const std::string& row) {
  std::string box;
  window.handle_modal([&](platform::qtui::testing::ModalWindow& b) {
    box = b.box_text();
    b.press("OK");
  });
  EXPECT_TRUE(window.double_click_list_row(row)) << ::testing::PrintToString(window.list_rows());
  return box;
}

// Every sub-folder the tree lists below the folder `window` shows (`browser`'s), opened as a
// person opens it, by a double click on its row (its name, or its name's start where the tree
// adds its type: "M3" for the module "M3 WS-A16"); `visit` is called with the sub-folder's name
// added to `path` while it shows, then Backspace comes back. The sub-folder after which
// Backspace came elsewhere, and the title it came to; nothing when every one came back.
inline std::optional<std::pair<std::string, std::string>> visit_sub_folders(
    Browser& browser, WindowDriver& window, std::vector<std::string>& path,
    const std::function<void(std::vector<std::string>&)>& visit) {
  TreeNode* node = browser.tree().find(browser.current());
  std::vector<std::string> subs;
  if (node && platform::com::SUCCEEDED(browser.tree().expand(*node)))
    for (const auto& child : node->children) subs.push_back(child->name);
  const std::string here = window.title();
  for (const std::string& sub : subs) {
    std::string row;
    for (const std::string& r : window.list_rows())
      if (r == sub || (row.empty() && sub.rfind(r + " ", 0) == 0)) row = r;
    if (row.empty()) continue;
    path.push_back(sub);
    const std::string before = window.title();
    window.double_click_list_row(row);
    window.forget_answers();
    if (window.title() != before) {
      visit(path);
      window.press_key("Backspace");
    }
    path.pop_back();
    if (window.title() != here) return std::make_pair(sub, window.title());
  }
  return std::nullopt;
}

// The process's widget application on the offscreen platform, made on first use.
inline void start_offscreen_application() { platform::qtui::testing::start_offscreen_application("zlt_browser_tests"); }

class WindowTest : public ModuleTest {
 protected:
  static void SetUpTestSuite() { start_offscreen_application(); }
  // From here on modals run in the drawing host, as in the program (after start()).
  void use_drawing_host() { drawing_scope_ = std::make_unique<platform::ui::HostScope>(drawing_host_); }
  // The person's desktop speaks `language` until the test ends (or it is set again).
  void speak(platform::Language language) {
    platform::set_process_language(language);
    spoken_ = true;
  }
  void TearDown() override {
    drawing_scope_.reset();
    if (std::exchange(spoken_, false)) platform::set_process_language(std::nullopt);
    ModuleTest::TearDown();
  }

 private:
  platform::qtui::QtHost drawing_host_;
  std::unique_ptr<platform::ui::HostScope> drawing_scope_;
  bool spoken_ = false;
};

}  // namespace zlt::testing
