// The real browser window as a person uses it: the frames zltbrowser draws, driven through their
// Qt widgets offscreen (mouse and key events on the list and the tree, the context menu, the
// menu bar), over the test catalogue's root. Every way in reaches the folder the tree and --open
// reach, in the same window; a folder that cannot be opened is said in a box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QTreeView>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/runtime.h"
#include "platform/com/unknown.h"
#include "platform/shell/constants.h"
#include "platform/shell/drag_drop.h"
#include "platform/shell/notify.h"
#include "frvtools/testing/fake_telvo.h"
#include "frvtools/testing/scripted.h"
#include "systems/interfaces.h"

#include "window_test_support.h"

namespace {

using zlt::Browser;
using zlt::BrowserApp;
using zlt::Frames;
using zlt::testing::WindowDriver;
using Rows = std::vector<std::string>;

const Rows kRootRows = {"Head office (offline)", "Branch offices"};
const Rows kSystemRows = {"Test features", "Test lists"};
const Rows kListKeys = {"NetFolders",   "ExternFolders", "GrpFolders",      "AdtFolders",
                        "FirmaFolders", "TeamFolders",   "SipInternFolders"};
const std::string kRootTitle = "My PABX systems";
const std::string kSystemTitle = "My PABX systems - Head office (offline)";

class WindowBrowserTest : public zlt::testing::WindowTest {
 protected:
  static void SetUpTestSuite() {
    WindowTest::SetUpTestSuite();
    use_module_directory_of(CATALOGUE_PATH);
  }
  void SetUp() override {
    start("zlt-window");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, CATALOGUE_PATH});
    if (with_server()) register_modules({SERVER_MODULE_PATH});
    use_drawing_host();
  }
  virtual bool with_server() const { return true; }
  static void expect_quiet(const WindowDriver& w) {
    EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
  }
};

// A double click and Enter on a list row open its folder in the same window, as a tree click
// does: title, list, the tree's selection and the window count agree.
TEST_F(WindowBrowserTest, DoubleClickAndEnterOnAListRowOpenItsFolderInTheSameWindow) {
  BrowserApp app;
  Frames frames(app);
  Browser* browser = open_root(app);
  ASSERT_NE(browser, nullptr);
  WindowDriver w = zlt::testing::window_of(frames, browser);
  EXPECT_EQ(w.title(), kRootTitle);  // drawn as soon as the window shows its first folder
  EXPECT_EQ(w.list_rows(), kRootRows);

  ASSERT_TRUE(w.double_click_list_row("Head office (offline)"));
  EXPECT_EQ(w.title(), kSystemTitle);
  EXPECT_EQ(w.list_rows(), kSystemRows);
  EXPECT_EQ(w.tree_current(), "Head office (offline)");
  ASSERT_TRUE(w.double_click_list_row("Test lists"));
  EXPECT_EQ(w.list_rows(), kListKeys);
  EXPECT_EQ(app.windows().size(), 1u);

  // Enter opens the row clicked last.
  ASSERT_TRUE(w.menu_bar("View", "Up One Level"));
  ASSERT_TRUE(w.click_list_row("Test lists"));
  w.press_enter();
  EXPECT_EQ(w.title(), "My PABX systems - Test lists");
  EXPECT_EQ(w.list_rows(), kListKeys);
  EXPECT_EQ(app.windows().size(), 1u);
  expect_quiet(w);
}

// A tree click opens the row's folder; its expander reads the sub-folders without opening it
// and closes them again; a double click opens and expands.
TEST_F(WindowBrowserTest, TreeClicksOpenFoldersAndExpandersOnlyShowTheirSubFolders) {
  BrowserApp app;
  Frames frames(app);
  Browser* browser = open_root(app);
  ASSERT_NE(browser, nullptr);
  WindowDriver w = zlt::testing::window_of(frames, browser);
  EXPECT_EQ(w.tree_rows(), (Rows{"Desktop", "  My PABX systems", "  ZLT"}));

  ASSERT_TRUE(w.toggle_tree_row("My PABX systems"));
  EXPECT_EQ(w.tree_rows(), (Rows{"Desktop", "  My PABX systems", "    Branch offices", "    Head office (offline)", "  ZLT"}));
  EXPECT_EQ(w.title(), kRootTitle);
  ASSERT_TRUE(w.toggle_tree_row("Head office (offline)"));
  EXPECT_EQ(w.tree_rows().size(), 7u);
  EXPECT_EQ(w.list_rows(), kRootRows);

  ASSERT_TRUE(w.click_tree_row("Branch offices"));
  EXPECT_EQ(w.title(), "My PABX systems - Branch offices");
  EXPECT_EQ(w.list_rows(), (Rows{"Branch (online)", "Head office 6.2 (offline)"}));
  EXPECT_EQ(w.tree_current(), "Branch offices");

  ASSERT_TRUE(w.toggle_tree_row("Head office (offline)"));  // closes again
  EXPECT_EQ(w.tree_rows().size(), 5u);
  ASSERT_TRUE(w.double_click_tree_row("Head office (offline)"));
  EXPECT_EQ(w.title(), kSystemTitle);
  EXPECT_EQ(w.tree_rows().size(), 7u);

  // Enter on the tree's current row opens it again (nothing else changes).
  w.press_enter(true);
  EXPECT_EQ(w.title(), kSystemTitle);
  EXPECT_EQ(app.windows().size(), 1u);
  expect_quiet(w);
}

// A cookie no listener holds any more: listeners added after it get greater ones.
uint32_t next_listener_cookie() {
  const uint32_t cookie = platform::shell::add_change_listener([](int32_t, uint32_t, const void*, const void*) {});
  platform::shell::remove_change_listener(cookie);
  return cookie;
}

// Frames that ended (a window's program closed) are told of no change any more: a change
// notice afterwards (a folder renamed or deleted) reaches only the frames living on, whose window
// still lists its rows. A listener left behind would run on the ended frames' freed state.
TEST_F(WindowBrowserTest, EndedFramesHearNoChangeNoticeAndTheFramesLivingOnStillDo) {
  const uint32_t before = next_listener_cookie();
  {
    zlt::testing::RootWindow ended;
    ASSERT_TRUE(ended.window.double_click_list_row("Head office (offline)"));
    EXPECT_EQ(ended.window.list_rows(), kSystemRows);  // its rows' icons are known
  }
  const uint32_t after = next_listener_cookie();
  // Removing what is left also keeps the notice below off the ended frames when this fails.
  for (uint32_t cookie = before + 1; cookie < after; ++cookie)
    EXPECT_FALSE(platform::shell::remove_change_listener(cookie))
        << "change listener " << cookie << ", added while the ended window lived, is still called";

  zlt::testing::RootWindow living;
  EXPECT_EQ(living.window.list_rows(), kRootRows);
  const uint8_t desktop[2] = {0, 0};  // the empty list: every folder is within it
  platform::shell::SHChangeNotify(static_cast<int32_t>(platform::shell::SHCNE_RENAMEFOLDER),
                                  platform::shell::SHCNF_IDLIST, desktop, desktop);
  EXPECT_EQ(living.window.list_rows(), kRootRows);
  expect_quiet(living.window);
}

// The context menu of a row: Open goes into the folder in this window, Explorer opens a second
// window that shows it at once; a right click below the rows offers the folder's own menu.
TEST_F(WindowBrowserTest, TheContextMenuOpensInThisWindowAndExploresInANewOne) {
  BrowserApp app;
  Frames frames(app);
  Browser* browser = open_root(app);
  ASSERT_NE(browser, nullptr);
  WindowDriver w = zlt::testing::window_of(frames, browser);

  ASSERT_TRUE(w.context_menu("Head office (offline)", "Open"));
  for (const char* entry : {"Explorer", "Open", "Properties"})
    EXPECT_NE(std::find(w.last_menu().begin(), w.last_menu().end(), entry), w.last_menu().end()) << entry;
  EXPECT_EQ(w.title(), kSystemTitle);
  EXPECT_EQ(app.windows().size(), 1u);

  ASSERT_TRUE(w.context_menu("Test lists", "Explorer"));
  ASSERT_EQ(app.windows().size(), 2u);
  EXPECT_EQ(w.title(), kSystemTitle);
  WindowDriver second = zlt::testing::window_of(frames, app.windows().back());
  EXPECT_EQ(second.title(), "My PABX systems - Test lists");
  EXPECT_EQ(second.list_rows(), kListKeys);

  // Below the rows nothing is selected: the menu is the view's, not the row's.
  ASSERT_TRUE(w.click_list_row("Test lists"));
  EXPECT_FALSE(w.context_menu("", "Explorer"));
  EXPECT_EQ(std::find(w.last_menu().begin(), w.last_menu().end(), "Explorer"), w.last_menu().end())
      << ::testing::PrintToString(w.last_menu());
  EXPECT_EQ(w.unexpected().size(), 1u);  // the missing entry, and the menu closed
  EXPECT_EQ(app.windows().size(), 2u);
}

// The real catalogue over a prepared store of one offline system.
class CatalogueWindowTest : public zlt::testing::WindowTest {
 protected:
  static void SetUpTestSuite() {
    WindowTest::SetUpTestSuite();
    use_module_directory_of(SYSTEMS_MODULE_PATH);
  }
  void SetUp() override {
    start("zlt-window-store");
    std::filesystem::create_directories(data_ + "/Halbrick/Tessavo/ZLT");
    std::ofstream(store_path(), std::ios::binary) << kStore;
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, SYSTEMS_MODULE_PATH});
    platform::com::ComPtr<systems::ISystemStore2> store;
    ASSERT_EQ(platform::com::CoCreateInstance(systems::CLSID_SystemStore, nullptr, platform::com::CLSCTX_ALL,
                                              systems::ISystemStore2::iid, store.put_void()),
              platform::com::S_OK);
    ASSERT_EQ(store->Reset(), platform::com::S_OK);  // a catalogue an earlier test of this process read goes
    use_drawing_host();
  }
  std::string store_path() const { return data_ + "/Halbrick/Tessavo/ZLT/systems.xml"; }
  std::string stored() const {
    std::ifstream in(store_path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static inline const std::string kStore = std::string(zlt::testing::kSystemStoreHead) +
                                           R"(<systemstore id="_00000000-0000-0000-0000-000000000000">
  <system id="_7E570001-0000-4000-8000-000000000002" conntype="offline" parent="_00000000-0000-0000-0000-000000000000">
    <name>Shop</name>
    <offlineparam><country>49</country><language>1</language><basecallnum>10</basecallnum><systemtype>1</systemtype>
      <version><major>4</major><minor>0</minor></version></offlineparam>
  </system>
</systemstore>
)";
};

// Properties from the context menu and Alt+Enter show the system's properties; Cancel closes
// them, the store is not written and the window stays where it was.
TEST_F(CatalogueWindowTest, PropertiesFromTheContextMenuAndAltEnter) {
  BrowserApp app;
  Frames frames(app);
  Browser* browser = open_root(app);
  ASSERT_NE(browser, nullptr);
  WindowDriver w = zlt::testing::window_of(frames, browser);
  ASSERT_EQ(w.list_rows(), Rows{"Shop"});
  w.answer_modal("Cancel");
  ASSERT_TRUE(w.context_menu("Shop", "Properties"));
  ASSERT_EQ(w.modals().size(), 1u) << ::testing::PrintToString(w.other_windows());
  EXPECT_NE(w.modals()[0].find("Shop"), std::string::npos) << w.modals()[0];
  w.answer_modal("Cancel");
  ASSERT_TRUE(w.click_list_row("Shop"));
  w.press_key("Alt+Return");
  ASSERT_EQ(w.modals().size(), 2u);
  EXPECT_EQ(w.modals()[1], w.modals()[0]);
  EXPECT_EQ(w.title(), kRootTitle);
  EXPECT_EQ(stored(), kStore);
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

// Back and Up from the View menu and from the keys (Alt+Left, Backspace) walk the same folders.
TEST_F(WindowBrowserTest, BackAndUpFromTheMenuAndTheKeys) {
  BrowserApp app;
  Frames frames(app);
  Browser* browser = open_root(app);
  ASSERT_NE(browser, nullptr);
  WindowDriver w = zlt::testing::window_of(frames, browser);
  EXPECT_FALSE(w.menu_bar("View", "Back"));  // nothing to go back to: grayed
  ASSERT_TRUE(w.double_click_list_row("Head office (offline)"));
  ASSERT_TRUE(w.double_click_list_row("Test lists"));

  const struct {
    const char* how;  // a key, or a View menu entry
    bool menu;
    std::string title;
  } steps[] = {
      {"Up One Level", true, kSystemTitle},
      {"Back", true, "My PABX systems - Test lists"},
      {"Backspace", false, kSystemTitle},
      {"Alt+Left", false, "My PABX systems - Test lists"},
      {"Backspace", false, kSystemTitle},
      {"Backspace", false, kRootTitle},
      {"Back", true, kSystemTitle},
      {"F5", false, kSystemTitle},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.how);
    if (s.menu)
      ASSERT_TRUE(w.menu_bar("View", s.how));
    else
      w.press_key(s.how);
    EXPECT_EQ(w.title(), s.title);
    EXPECT_EQ(w.tree_current(), s.title == kRootTitle ? "My PABX systems" : s.title.substr(s.title.rfind(" - ") + 3));
  }
  EXPECT_EQ(w.list_rows(), kSystemRows);
  expect_quiet(w);
}

// A drop target that counts the drags entering it and says when it has been let go.
class HeldTarget final : public platform::com::ComObject<HeldTarget, platform::shell::IDropTarget> {
 public:
  HeldTarget(std::shared_ptr<bool> gone, int* entered) : gone_(std::move(gone)), entered_(entered) {}
  ~HeldTarget() { *gone_ = true; }
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<platform::shell::IDropTarget>(this)}, riid, ppv);
  }
  platform::com::HRESULT DragEnter(platform::shell::IDataObject*, platform::com::DWORD, platform::shell::POINTL,
                                   platform::com::DWORD* effect) override {
    ++*entered_;
    *effect &= platform::shell::DROPEFFECT_COPY;
    return platform::com::S_OK;
  }
  platform::com::HRESULT DragOver(platform::com::DWORD, platform::shell::POINTL, platform::com::DWORD*) override {
    return platform::com::S_OK;
  }
  platform::com::HRESULT DragLeave() override { return platform::com::S_OK; }
  platform::com::HRESULT Drop(platform::shell::IDataObject*, platform::com::DWORD, platform::shell::POINTL,
                              platform::com::DWORD*) override {
    return platform::com::S_OK;
  }

 private:
  std::shared_ptr<bool> gone_;
  int* entered_;
};

// The window closes while another program's drag is over its list: once its frames have ended,
// nothing holds on to the drop target that drag was shown to.
TEST_F(WindowBrowserTest, FramesThatEndLetGoOfTheTargetAnOutsideDragWasOver) {
  auto gone = std::make_shared<bool>(false);
  int entered = 0;
  {
    zlt::testing::RootWindow root;
    const zlt::HWND view = root.browser->view_window();
    ASSERT_NE(view, zlt::HWND{});
    platform::shell::RevokeDragDrop(view);
    {
      platform::com::ComPtr<platform::shell::IDropTarget> target;
      ASSERT_EQ(HeldTarget::create_instance(nullptr, platform::shell::IDropTarget::iid, target.put_void(), gone, &entered),
                platform::com::S_OK);
      ASSERT_EQ(platform::shell::RegisterDragDrop(view, target.get()), platform::com::S_OK);
    }
    QTreeView* rows = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* m = qobject_cast<QMainWindow*>(w); m && m->isVisible())
        for (auto* t : m->findChildren<QTreeView*>())
          if (!qobject_cast<QTreeWidget*>(t)) rows = t;
    ASSERT_NE(rows, nullptr);
    QMimeData data;
    data.setData(QString::fromStdString(platform::qtui::own_format_type("ZltSystemGroupData")), QByteArray("row"));
    QDragEnterEvent enter(rows->viewport()->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rows->viewport(), &enter);
    EXPECT_EQ(entered, 1) << "the drag's entry did not reach the view's drop target";
    EXPECT_EQ(enter.isAccepted() ? enter.dropAction() : Qt::IgnoreAction, Qt::CopyAction)
        << "the drag was not shown the copy its target answered";
    platform::shell::RevokeDragDrop(view);
    EXPECT_FALSE(*gone) << "the drag over the list let go of its target before it left";
  }
  EXPECT_TRUE(*gone) << "the drop target the drag was over is still held after the frames ended";
}

// Without the offline server the systems' feature folders cannot open their sessions.
// Without the service module: a stand-in of the offline class that can be made but serves no
// session, so the system lists its folders while "Test features", which opens a session, cannot
// be opened.
class WithoutServerWindowTest : public WindowBrowserTest {
 protected:
  bool with_server() const override { return false; }
  void SetUp() override {
    WindowBrowserTest::SetUp();
    server_ = frvtools::testing::make_fake<frvtools::testing::FakeTelvo>(
        frvtools::testing::TelvoAnswers{10, false, false, false});
    registration_ = std::make_unique<frvtools::testing::FakeClassRegistration>(
        platform::com::make_guid("A3071471-06BD-11D3-AD86-00E02935D8C8"), server_->unknown());
  }
  void TearDown() override {
    registration_.reset();
    server_ = nullptr;
    WindowBrowserTest::TearDown();
  }
  platform::com::ComPtr<frvtools::testing::FakeTelvo> server_;
  std::unique_ptr<frvtools::testing::FakeClassRegistration> registration_;
};

// A folder that cannot be opened from the window says so in a box, whichever way it was asked
// for, and the window stays where it was.
TEST_F(WithoutServerWindowTest, AFolderThatCannotBeOpenedIsSaidInABox) {  BrowserApp app;
  Frames frames(app);
  Browser* browser = open_root(app);
  ASSERT_NE(browser, nullptr);
  WindowDriver w = zlt::testing::window_of(frames, browser);
  ASSERT_TRUE(w.double_click_list_row("Head office (offline)"));
  ASSERT_EQ(w.list_rows(), kSystemRows) << ::testing::PrintToString(w.modals());
  const std::string box = "zltbrowser: Test features cannot be opened: Not implemented (0x80004001)";
  const char* const ways[] = {"double click", "context menu Open", "tree click"};
  for (const char* way : ways) {
    SCOPED_TRACE(way);
    w.answer_modal("OK");
    if (way == ways[0]) {
      ASSERT_TRUE(w.double_click_list_row("Test features"));
    } else if (way == ways[1]) {
      ASSERT_TRUE(w.context_menu("Test features", "Open"));
    } else {
      ASSERT_TRUE(w.toggle_tree_row("Head office (offline)"));
      ASSERT_TRUE(w.click_tree_row("Test features"));
    }
    ASSERT_FALSE(w.modals().empty());
    EXPECT_EQ(w.modals().back(), box);
    EXPECT_EQ(w.title(), kSystemTitle);
    EXPECT_EQ(w.list_rows(), kSystemRows);
  }
  EXPECT_EQ(w.modals().size(), 3u);
  EXPECT_EQ(app.windows().size(), 1u);
  expect_quiet(w);
}

}  // namespace
