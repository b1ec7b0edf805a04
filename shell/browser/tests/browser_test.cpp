// The browser windows over the demo plug-in: the tree of junctions, browsing into a sub-folder
// and back with the view state kept, the merged menus, toolbar and status text, shell execution
// into a second window, closing namespace windows, and property sheets as modal steps.
#include "zltbrowser/browser.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ferovan/container.h"
#include "frvtools/closing.h"
#include "frvtools/system.h"
#include "frvtools/testing/fake_systems.h"
#include "frvtools/testing/scripted.h"
#include "frvtop/system_folder.h"
#include "platform/com/runtime.h"
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "platform/shell/desktop.h"
#include "platform/shell/execute.h"
#include "platform/shell/notify.h"
#include "platform/shell/toolbar.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "zltbrowser/texts.h"
#include "browser_test_support.h"

namespace {

namespace reg = platform::registry;
namespace shell = platform::shell;
using platform::com::HRESULT;
using platform::com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::TreeNode;
using zlt::testing::list_of;
using zlt::testing::names;

constexpr platform::com::CLSID kDemoFolder = platform::com::make_guid("5A1D0001-7E57-4D00-8A00-0000000000D1");

int row_named(platform::ui::ListControl& list, const std::string& name) {
  for (int i = 0; i < list.count(); ++i)
    if (list.item_text(i, 0) == name) return i;
  return -1;
}

std::vector<unsigned> popup_ids(const platform::ui::Menu& menu) {
  std::vector<unsigned> out;
  for (const auto& item : menu.items()) out.push_back(item.id);
  return out;
}

class BrowserTest : public ::testing::Test {
 protected:
  platform::ui::ScriptedHost host;
  platform::com::ComPtr<frvtools::testing::FakeSystemStore> store =
      frvtools::testing::make_fake<frvtools::testing::FakeSystemStore>();
  platform::com::ComPtr<frvtools::testing::FakeConnectionManager> manager =
      frvtools::testing::make_fake<frvtools::testing::FakeConnectionManager>();
  frvtools::testing::FakeClassRegistration store_class{systems::CLSID_SystemStore, store->unknown()};
  frvtools::testing::FakeClassRegistration manager_class{signon::CLSID_ConnectionManager,
                                                         static_cast<signon::IConnectionManager*>(manager.get())};
  std::unique_ptr<platform::ui::HostScope> scope;

  static void SetUpTestSuite() {
    // Modules load only from the module directory: the demo's own build directory here.
    const std::string dir = std::filesystem::path(ZLTDEMO_PATH).parent_path().string();
    ::setenv("OSTIVA_MODULE_DIR", dir.c_str(), 1);
  }

  void SetUp() override {
    reg::set_store(reg::make_memory_store());
    scope = std::make_unique<platform::ui::HostScope>(host);
    // The demo folder, the shared list view it shows its records through, and the root module
    // whose root folder class is the view's application object.
    for (const char* path : {ZLTDEMO_PATH, FRVLISTPANE_PATH, FRVTOP_PATH}) {
      void* module = ::dlopen(path, RTLD_NOW);
      ASSERT_NE(module, nullptr) << ::dlerror();
      auto reg_server = reinterpret_cast<HRESULT (*)()>(::dlsym(module, "DllRegisterServer"));
      ASSERT_NE(reg_server, nullptr) << path;
      ASSERT_EQ(reg_server(), S_OK) << path;
    }
  }
  void TearDown() override {
    scope.reset();
    reg::set_store(nullptr);
  }

  static std::vector<uint8_t> junction() {
    shell::LPITEMIDLIST j = nullptr;
    shell::make_junction_item(kDemoFolder, &j);
    std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(j), reinterpret_cast<uint8_t*>(j) + shell::idlist_size(j));
    shell::free_list(j);
    return bytes;
  }
};

TEST_F(BrowserTest, TreeShowsTheRegisteredJunctionAndItsSubFolders) {
  BrowserApp app;
  Browser* browser = app.open_window(nullptr);
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->title(), "Desktop");
  EXPECT_EQ(browser->view(), nullptr);  // the desktop has no view of its own

  TreeNode& root = browser->tree().root();
  ASSERT_EQ(browser->tree().expand(root), S_OK);
  // The demo and the root module's two junctions (its root folder class is the list view's
  // application object, so the tests register it too).
  ASSERT_EQ(names(root), (std::vector<std::string>{"Demo Folder", "My PABX systems", "ZLT"}));
  TreeNode& demo = *root.children[0];
  EXPECT_TRUE(demo.has_children);
  ASSERT_EQ(browser->tree().expand(demo), S_OK);
  // Only folders reach the tree; the archive has no sub-folders of its own.
  ASSERT_EQ(names(demo), std::vector<std::string>{"Archive"});
  EXPECT_FALSE(demo.children[0]->has_children);

  // A folder that changed is read again; loaded nodes that are still there keep their place.
  TreeNode* archive = demo.children[0].get();
  shell::SHChangeNotify(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), shell::SHCNF_IDLIST, demo.pidl(), nullptr);
  ASSERT_EQ(demo.children.size(), 1u);
  EXPECT_EQ(demo.children[0].get(), archive);

  // Selecting the node shows the folder's records in the view pane.
  ASSERT_EQ(browser->select(demo), S_OK);
  EXPECT_EQ(list_of(*browser).count(), 4);
  EXPECT_EQ(browser->title(), "Demo Folder");
}

TEST_F(BrowserTest, BrowsingIntoTheSubFolderAndBackRestoresTheSavedViewState) {
  BrowserApp app;
  auto j = junction();
  Browser* browser = app.open_window(reinterpret_cast<shell::LPCITEMIDLIST>(j.data()));
  ASSERT_NE(browser, nullptr);
  ASSERT_NE(browser->view(), nullptr);

  // Menus: the browser's popups with the shell's ids, the view's items merged into View.
  EXPECT_EQ(popup_ids(browser->menu_bar()),
            (std::vector<unsigned>{shell::FCIDM_MENU_FILE, shell::FCIDM_MENU_EDIT, shell::FCIDM_MENU_VIEW,
                                   shell::FCIDM_MENU_TOOLS, shell::FCIDM_MENU_HELP}));
  const platform::ui::Menu* view_menu = browser->open_popup(2);
  ASSERT_NE(view_menu, nullptr);
  EXPECT_EQ(view_menu->at(0).id, 8u);
  EXPECT_EQ(view_menu->at(3).id, 11u);
  EXPECT_TRUE(view_menu->at(3).radio);  // details, checked when the popup opened
  EXPECT_NE(view_menu->find(zlt::kCmdUp), nullptr);

  // Toolbar and status text as the view set them: Print, Properties, Delete; a folder outside
  // a telephone system has no connection state to show.
  std::vector<int> ids;
  for (const auto& b : browser->toolbar()) ids.push_back((b.fsStyle & shell::TBSTYLE_SEP) ? -1 : b.idCommand);
  EXPECT_EQ(ids, (std::vector<int>{19, 16, 15}));
  EXPECT_EQ(browser->toolbar()[0].iBitmap, shell::STD_PRINT);
  EXPECT_EQ(browser->status_text(), "");
  platform::ui::Rect rect;
  shell::LPARAM result = 0;
  ASSERT_EQ(browser->SendControlMsg(shell::FCW_TOOLBAR, shell::TB_GETRECT, 16, reinterpret_cast<shell::LPARAM>(&rect),
                                    &result),
            S_OK);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(rect, (platform::ui::Rect{24, 0, 48, 22}));  // after one button
  // Selecting a record enables Properties through TB_ENABLEBUTTON.
  auto& list = list_of(*browser);
  list.user_select(row_named(list, "Beta"));
  browser->SendControlMsg(shell::FCW_TOOLBAR, shell::TB_ISBUTTONENABLED, 16, 0, &result);
  EXPECT_EQ(result, 1);
  shell::HWND tree = 0;
  EXPECT_EQ(browser->GetControlWindow(shell::FCW_TREE, &tree), S_OK);
  EXPECT_NE(tree, 0u);

  // The person widens the name column, then opens the archive.
  list.column(0).width = 222;
  list.double_click(row_named(list, "Archive"));
  EXPECT_EQ(browser->title(), "Demo Folder - Archive");
  EXPECT_EQ(list_of(*browser).count(), 2);
  EXPECT_EQ(list_of(*browser).column(0).width, 150);
  EXPECT_EQ(browser->status_text(), "");
  // The tree followed the browser into the archive.
  EXPECT_NE(browser->tree().find(browser->current()), nullptr);

  // Up again: the widened column is back, read through the browser's stream.
  browser->command(zlt::kCmdUp);
  EXPECT_EQ(browser->title(), "Demo Folder");
  EXPECT_EQ(list_of(*browser).column(0).width, 222);
  EXPECT_TRUE(reg::store().key_exists(reg::Hive::CurrentUser, zlt::view_state_key(browser->current())));

  // The desktop has no parent.
  browser->command(zlt::kCmdUp);
  EXPECT_EQ(browser->title(), "Desktop");
  EXPECT_EQ(browser->BrowseObject(nullptr, shell::SBSP_PARENT), platform::com::E_FAIL);
}

TEST_F(BrowserTest, ToolbarMessagesAnswerForTheButtonsTheViewSet) {
  BrowserApp app;
  auto j = junction();
  Browser* browser = app.open_window(reinterpret_cast<shell::LPCITEMIDLIST>(j.data()));
  ASSERT_NE(browser, nullptr);
  shell::TBADDBITMAP view_strip{shell::HINST_COMMCTRL, shell::IDB_VIEW_SMALL_COLOR};
  shell::TBADDBITMAP own_strip{0x1234, 7};
  platform::ui::Rect rect{1, 1, 1, 1};
  struct Case {
    uint32_t control, message;
    shell::WPARAM wparam;
    shell::LPARAM lparam;
    HRESULT hr;
    shell::LPARAM result;
  };
  const Case cases[] = {
      {shell::FCW_TOOLBAR, shell::TB_ADDBITMAP, 0, reinterpret_cast<shell::LPARAM>(&view_strip), S_OK,
       shell::kStandardImages},
      // A module's own strip goes after both bundled ones; the next one after it.
      {shell::FCW_TOOLBAR, shell::TB_ADDBITMAP, 3, reinterpret_cast<shell::LPARAM>(&own_strip), S_OK,
       shell::kStandardImages + shell::kViewImages},
      {shell::FCW_TOOLBAR, shell::TB_ADDBITMAP, 1, reinterpret_cast<shell::LPARAM>(&own_strip), S_OK,
       shell::kStandardImages + shell::kViewImages + 3},
      {shell::FCW_TOOLBAR, shell::TB_ENABLEBUTTON, 15, 1, S_OK, 1},
      {shell::FCW_TOOLBAR, shell::TB_ISBUTTONENABLED, 15, 0, S_OK, 1},
      {shell::FCW_TOOLBAR, shell::TB_ENABLEBUTTON, 99, 1, S_OK, 0},  // no such button
      {shell::FCW_TOOLBAR, shell::TB_GETRECT, 99, reinterpret_cast<shell::LPARAM>(&rect), S_OK, 0},
      {shell::FCW_TOOLBAR, shell::TB_GETSTATE, 99, 0, S_OK, -1},
      {shell::FCW_TOOLBAR, shell::TB_ADDBITMAP, 0, 0, platform::com::E_INVALIDARG, 0},
      {shell::FCW_TOOLBAR, 0x4FF, 0, 0, platform::com::E_NOTIMPL, 0},
      {shell::FCW_STATUS, shell::TB_ENABLEBUTTON, 15, 1, platform::com::E_NOTIMPL, 0},
  };
  for (const auto& c : cases) {
    shell::LPARAM result = 0;
    EXPECT_EQ(browser->SendControlMsg(c.control, c.message, c.wparam, c.lparam, &result), c.hr) << c.message;
    if (c.hr == S_OK) {
      EXPECT_EQ(result, c.result) << c.message << " " << c.wparam;
    }
  }
  EXPECT_EQ(rect, (platform::ui::Rect{1, 1, 1, 1}));  // untouched for an unknown button
}

TEST_F(BrowserTest, AFolderThatCannotBeShownLeavesTheWindowWhereItWas) {
  BrowserApp app;
  auto j = junction();
  Browser* browser = app.open_window(reinterpret_cast<shell::LPCITEMIDLIST>(j.data()));
  ASSERT_NE(browser, nullptr);
  auto* view = browser->view();
  shell::LPITEMIDLIST unknown = nullptr;
  shell::make_junction_item(platform::com::make_guid("5A1D00FF-7E57-4D00-8A00-0000000000FF"), &unknown);
  EXPECT_EQ(browser->navigate(unknown), platform::com::REGDB_E_CLASSNOTREG);
  HRESULT hr = S_OK;
  EXPECT_EQ(app.open_window(unknown, &hr), nullptr);
  EXPECT_EQ(hr, platform::com::REGDB_E_CLASSNOTREG);
  shell::free_list(unknown);
  EXPECT_EQ(browser->view(), view);
  EXPECT_EQ(browser->title(), "Demo Folder");
  EXPECT_EQ(app.windows().size(), 1u);
}

TEST_F(BrowserTest, ExploreOpensASecondWindowAndClosingReachesTheNamespaceWindows) {
  BrowserApp app;
  auto j = junction();
  Browser* first = app.open_window(reinterpret_cast<shell::LPCITEMIDLIST>(j.data()));
  Browser* desktop = app.open_window(nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(desktop, nullptr);

  // "explore" from the first window's view opens a new window; "open" navigates the invoker.
  shell::SHELLEXECUTEINFOA info;
  info.fMask = shell::SEE_MASK_IDLIST;
  info.lpVerb = "explore";
  info.hwnd = first->view_window();
  info.lpIDList = j.data();
  ASSERT_TRUE(shell::ShellExecuteExA(&info));
  ASSERT_EQ(app.windows().size(), 3u);
  Browser* second = app.windows().back();
  EXPECT_EQ(second->title(), "Demo Folder");
  info.lpVerb = "open";
  info.hwnd = desktop->frame().handle();
  ASSERT_TRUE(shell::ShellExecuteExA(&info));
  EXPECT_EQ(app.windows().size(), 3u);
  EXPECT_EQ(desktop->title(), "Demo Folder");
  desktop->command(zlt::kCmdUp);
  // A view asking for a new browser gets one; the asking window stays where it was.
  ASSERT_EQ(first->BrowseObject(reinterpret_cast<shell::LPCITEMIDLIST>(j.data()), shell::SBSP_NEWBROWSER), S_OK);
  ASSERT_EQ(app.windows().size(), 4u);
  EXPECT_EQ(first->title(), "Demo Folder");
  app.windows().back()->close(false);

  // A window with a modal step open refuses a polite close, not a forced one.
  second->EnableModelessSB(false);
  EXPECT_FALSE(second->close(false));
  second->EnableModelessSB(true);

  // Closing the connections closes the windows whose titles name the root folder.
  reg::store().set_value(reg::Hive::ClassesRoot, "CLSID\\{a307142c-06bd-11d3-ad86-00e02935d8c8}", "",
                         reg::Value::string("Demo Folder"));
  EXPECT_EQ(FrvPostCloseMessage(false, false), S_OK);
  ASSERT_EQ(app.windows().size(), 1u);
  EXPECT_EQ(app.windows()[0], desktop);
  EXPECT_EQ(shell::close_namespace_windows(true), 1u);
  EXPECT_TRUE(app.windows().empty());
  EXPECT_EQ(shell::namespace_window_count(), 0u);
}

TEST_F(BrowserTest, RecordsShowTheirPropertySheetAsAModalStep) {
  BrowserApp app;
  auto j = junction();
  Browser* browser = app.open_window(reinterpret_cast<shell::LPCITEMIDLIST>(j.data()));
  ASSERT_NE(browser, nullptr);
  std::string shown;
  host.expect_sheet("Gamma", [&](platform::ui::PropertySheet& sheet) {
    shown = sheet.page(0).text(302) + "/" + sheet.page(0).text(304);
    sheet.press(platform::ui::SheetButton::Ok);
  });
  auto& list = list_of(*browser);
  list.double_click(row_named(list, "Gamma"));
  EXPECT_EQ(shown, "Gamma/3");
  EXPECT_EQ(host.pending(), 0u);
}

// The folder's background menu runs the "New record" wizard; the list shows the record at once.
TEST_F(BrowserTest, TheBackgroundMenuMakesARecordWithTheWizard) {
  BrowserApp app;
  auto j = junction();
  Browser* browser = app.open_window(reinterpret_cast<shell::LPCITEMIDLIST>(j.data()));
  ASSERT_NE(browser, nullptr);
  const int before = list_of(*browser).count();
  host.expect_popup(0x1000);
  host.expect_sheet("New record", [](platform::ui::PropertySheet& wizard) {
    wizard.page(0).type(312, "Zeta");
    ASSERT_TRUE(wizard.press(platform::ui::SheetButton::Next));
    wizard.page(1).type(322, "42");
    EXPECT_TRUE(wizard.press(platform::ui::SheetButton::Finish));
  });
  platform::ui::Window::from_handle(browser->view_window())->context_menu(1, platform::ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  // the view made its list anew
  auto& list = list_of(*browser);
  EXPECT_EQ(list.count(), before + 1);
  EXPECT_GE(row_named(list, "Zeta"), 0);
}

TEST_F(BrowserTest, ContextMenusOpenFoldersInTheInvokingWindowAndShowProperties) {
  BrowserApp app;
  auto j = junction();
  Browser* browser = app.open_window(reinterpret_cast<shell::LPCITEMIDLIST>(j.data()));
  ASSERT_NE(browser, nullptr);
  auto& list = list_of(*browser);

  // A right click on a record: the host tracks the folder's menu, Properties (offset 1) is chosen.
  list.user_select(row_named(list, "Beta"));
  host.expect_popup(0x1001);
  host.expect_sheet("Beta", [](platform::ui::PropertySheet& sheet) { sheet.press(platform::ui::SheetButton::Cancel); });
  platform::ui::Window::from_handle(browser->view_window())->context_menu(1, platform::ui::Point{10, 10});
  EXPECT_EQ(browser->title(), "Demo Folder");

  // On the sub-folder, Open (offset 0) is the default item; it navigates this same window.
  list.user_select(row_named(list, "Archive"));
  host.expect_popup(0x1000);
  platform::ui::Window::from_handle(browser->view_window())->context_menu(1, platform::ui::Point{10, 10});
  EXPECT_EQ(browser->title(), "Demo Folder - Archive");
  EXPECT_EQ(app.windows().size(), 1u);
  ASSERT_EQ(host.transcript().size(), 3u);
  EXPECT_EQ(host.pending(), 0u);

  // Closing the last window ends its view: the view window is gone and, being the last list
  // view, it closed the process's connections once.
  const shell::HWND view_window = browser->view_window();
  ASSERT_TRUE(platform::ui::is_window(view_window));
  EXPECT_EQ(manager->logoffs.size(), 0u);
  EXPECT_TRUE(browser->close(false));
  EXPECT_EQ(manager->logoffs.size(), 1u);
  EXPECT_FALSE(platform::ui::is_window(view_window));
  EXPECT_FALSE(browser->is_open());
  EXPECT_EQ(browser->BrowseObject(reinterpret_cast<shell::LPCITEMIDLIST>(j.data()), shell::SBSP_SAMEBROWSER),
            platform::com::E_FAIL);
}

// The demo's sub-folder record, as the demo module lays it out: "DMO", version 1, folder flag,
// reserved, number 10, name "Archive".
std::vector<uint8_t> archive_item() {
  std::vector<uint8_t> item(2 + 32 + 2, 0);
  item[0] = 34;
  std::memcpy(item.data() + 2, "DMO\x01\x01", 5);
  item[8] = 10;
  std::memcpy(item.data() + 10, "Archive", 7);
  return item;
}

TEST_F(BrowserTest, TheSystemItemMenuOpensAndExploresFoldersThroughShellExecution) {
  BrowserApp app;
  auto j = junction();
  Browser* browser = app.open_window(reinterpret_cast<shell::LPCITEMIDLIST>(j.data()));
  ASSERT_NE(browser, nullptr);
  // The root module's item menu on one folder of the shown folder; no opener is set, so its
  // commands reach this host through ShellExecuteExA.
  const auto item = archive_item();
  platform::com::ComPtr<shell::IContextMenu> menu;
  ASSERT_EQ(frvtop::CreateSystemContextMenu({reinterpret_cast<shell::LPCITEMIDLIST>(item.data())},
                                            std::vector<frvtop::SubFolderInfo>(1),
                                            reinterpret_cast<shell::LPCITEMIDLIST>(j.data()), shell::IContextMenu::iid,
                                            menu.put_void()),
            S_OK);
  shell::CMINVOKECOMMANDINFO invoke;
  invoke.hwnd = browser->view_window();

  // Explore: a second window on the folder; the invoking window stays.
  invoke.lpVerb = "explore";
  ASSERT_EQ(menu->InvokeCommand(&invoke), S_OK);
  ASSERT_EQ(app.windows().size(), 2u);
  EXPECT_EQ(app.windows().back()->title(), "Demo Folder - Archive");
  EXPECT_EQ(list_of(*app.windows().back()).count(), 2);
  EXPECT_EQ(browser->title(), "Demo Folder");

  // Open: the invoking window shows the folder.
  invoke.lpVerb = "open";
  ASSERT_EQ(menu->InvokeCommand(&invoke), S_OK);
  EXPECT_EQ(app.windows().size(), 2u);
  EXPECT_EQ(browser->title(), "Demo Folder - Archive");
}

// A junction folder whose sub-folders a test changes; every child is a folder named by its
// file-item path ("/name"), and binding a child gives the same folder class again.
constexpr platform::com::CLSID kChangingFolder = platform::com::make_guid("5A1D0003-7E57-4D00-8A00-0000000000D3");

class ChangingFolder final : public platform::com::ComObject<ChangingFolder, shell::IShellFolder,
                                                             shell::IPersistFolder> {
 public:
  static inline std::vector<std::string> children;  // of the junction; deeper folders have "leaf"
  HRESULT query(platform::com::REFIID riid, void** ppv) {
    return platform::com::qi_lookup(
        {platform::com::qi_entry<shell::IShellFolder>(this), platform::com::qi_entry<shell::IPersistFolder>(this)}, riid,
        ppv);
  }
  static HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv) {
    return create_instance(outer, riid, ppv);
  }
  HRESULT GetClassID(platform::com::CLSID* c) override {
    *c = kChangingFolder;
    return S_OK;
  }
  HRESULT Initialize(shell::LPCITEMIDLIST pidl) override {
    depth_ = shell::item_count(pidl);
    return S_OK;
  }
  HRESULT ParseDisplayName(shell::HWND, shell::IBindCtx*, const platform::com::WCHAR*, platform::com::ULONG*,
                           shell::LPITEMIDLIST*, platform::com::ULONG*) override {
    return platform::com::E_NOTIMPL;
  }
  HRESULT EnumObjects(shell::HWND, platform::com::DWORD, shell::IEnumIDList** out) override {
    std::vector<shell::LPITEMIDLIST> items;
    for (const auto& name : depth_ == 1 ? children : std::vector<std::string>{"leaf"}) {
      shell::LPITEMIDLIST item = nullptr;
      shell::make_file_item("/" + name, &item);
      items.push_back(item);
    }
    platform::com::ComPtr<Ferovan::CPidlEnum> e;
    Ferovan::CPidlEnum::create_instance(nullptr, shell::IEnumIDList::iid, e.put_void());
    e->Init(items.data(), items.data() + items.size(), nullptr, Ferovan::kEnumCopy);
    for (auto* i : items) shell::free_list(i);
    *out = e.detach();
    return S_OK;
  }
  HRESULT BindToObject(shell::LPCITEMIDLIST, shell::IBindCtx*, platform::com::REFIID riid, void** ppv) override {
    platform::com::ComPtr<ChangingFolder> child;
    create_instance(nullptr, shell::IShellFolder::iid, child.put_void());
    child->depth_ = depth_ + 1;
    return child->QueryInterface(riid, ppv);
  }
  HRESULT BindToStorage(shell::LPCITEMIDLIST, shell::IBindCtx*, platform::com::REFIID, void**) override {
    return platform::com::E_NOTIMPL;
  }
  HRESULT CompareIDs(shell::LPARAM, shell::LPCITEMIDLIST, shell::LPCITEMIDLIST) override {
    return platform::com::E_NOTIMPL;
  }
  HRESULT CreateViewObject(shell::HWND, platform::com::REFIID, void**) override { return platform::com::E_NOINTERFACE; }
  HRESULT GetAttributesOf(platform::com::ULONG, shell::LPCITEMIDLIST*, platform::com::ULONG* a) override {
    *a &= shell::SFGAO_FOLDER | shell::SFGAO_HASSUBFOLDER;
    return S_OK;
  }
  HRESULT GetUIObjectOf(shell::HWND, platform::com::ULONG, shell::LPCITEMIDLIST*, platform::com::REFIID,
                        platform::com::ULONG*, void**) override {
    return platform::com::E_NOTIMPL;
  }
  HRESULT GetDisplayNameOf(shell::LPCITEMIDLIST pidl, platform::com::DWORD, shell::STRRET* name) override {
    const std::string text = shell::file_path_of(pidl).value_or("?").substr(1);
    name->uType = shell::STRRET_CSTR;
    std::snprintf(name->cStr, sizeof name->cStr, "%s", text.c_str());
    return S_OK;
  }
  HRESULT SetNameOf(shell::HWND, shell::LPCITEMIDLIST, const platform::com::WCHAR*, platform::com::DWORD,
                    shell::LPITEMIDLIST*) override {
    return platform::com::E_NOTIMPL;
  }

 private:
  friend class platform::com::ComObject<ChangingFolder, shell::IShellFolder, shell::IPersistFolder>;
  ChangingFolder() = default;
  size_t depth_ = 0;
};

const platform::com::ClassInfo kChangingClass[] = {
    {kChangingFolder, "Test.Changing.1", "Test.Changing", "Changing", "Apartment", &ChangingFolder::create, nullptr}};

TEST_F(BrowserTest, TheTreeFollowsFoldersThatAreMadeRemovedAndRenamed) {
  platform::com::register_classes(kChangingClass, 1);
  reg::store().create_key(reg::Hive::LocalMachine,
                          reg::join(shell::kNameSpaceKey, platform::com::guid_to_string(kChangingFolder)));
  reg::store().set_value(reg::Hive::ClassesRoot, "CLSID\\" + platform::com::guid_to_string(kChangingFolder), "",
                         reg::Value::string("Changing"));
  ChangingFolder::children = {"one", "two"};
  BrowserApp app;
  Browser* browser = app.open_window(nullptr);
  ASSERT_NE(browser, nullptr);
  zlt::TreePane& tree = browser->tree();
  tree.expand(tree.root());
  TreeNode* top = nullptr;
  for (auto& c : tree.root().children)
    if (c->name == "Changing") top = c.get();
  ASSERT_NE(top, nullptr);
  tree.expand(*top);
  ASSERT_EQ(names(*top), (std::vector<std::string>{"one", "two"}));
  TreeNode* two = top->children[1].get();
  tree.expand(*two);  // its own loaded child must survive changes beside it
  ASSERT_EQ(names(*two), std::vector<std::string>{"leaf"});

  auto child_list = [&](const std::string& name) {
    shell::LPITEMIDLIST item = nullptr;
    shell::make_file_item("/" + name, &item);
    shell::LPITEMIDLIST full = shell::combine_lists(top->pidl(), item);
    shell::free_list(item);
    return full;
  };
  auto notify = [&](uint32_t event, const std::string& a, const std::string& b = {}) {
    shell::LPITEMIDLIST l1 = child_list(a), l2 = b.empty() ? nullptr : child_list(b);
    shell::SHChangeNotify(static_cast<int32_t>(event), shell::SHCNF_IDLIST, l1, l2);
    shell::free_list(l1);
    shell::free_list(l2);
  };

  ChangingFolder::children = {"one", "two", "three"};
  notify(shell::SHCNE_MKDIR, "three");
  EXPECT_EQ(names(*top), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(top->children[1].get(), two);  // kept with its loaded children
  EXPECT_TRUE(two->expanded);

  ChangingFolder::children = {"two", "three"};
  notify(shell::SHCNE_RMDIR, "one");
  EXPECT_EQ(names(*top), (std::vector<std::string>{"two", "three"}));

  ChangingFolder::children = {"two", "drei"};
  notify(shell::SHCNE_RENAMEFOLDER, "three", "drei");
  EXPECT_EQ(names(*top), (std::vector<std::string>{"two", "drei"}));
  EXPECT_EQ(top->children[0].get(), two);

  // Events for folders the tree has not read change nothing; nor do non-list notifications.
  ChangingFolder::children = {"x"};
  shell::SHChangeNotify(static_cast<int32_t>(shell::SHCNE_MKDIR), shell::SHCNF_PATHA, "/tmp/x", nullptr);
  EXPECT_EQ(names(*top), (std::vector<std::string>{"two", "drei"}));
  platform::com::unregister_classes(kChangingClass, 1);
}

// The box of a wait for the current system names it with its address on its road: the IP address,
// the number a dial-up line dials; a V.24 line, without an address, and an offline system are
// named by the general text.
TEST(NotAnsweringText, TheSystemIsNamedWithItsAddressOnItsRoad) {
  using frvtools::testing::FakeSystem;
  struct Case {
    systems::conntype_t conntype;
    const char* expected;
  } cases[] = {
      {systems::CONNTYPE_ETHERNET, "The telephone system \"Branch\" (10.0.0.7) is not answering. Wait for it or cancel."},
      {systems::CONNTYPE_ISDN, "The telephone system \"Branch\" (0301234) is not answering. Wait for it or cancel."},
      {systems::CONNTYPE_INTS0, "The telephone system \"Branch\" (**21) is not answering. Wait for it or cancel."},
      {systems::CONNTYPE_V24, "The telephone system is not answering. Wait for it or cancel."},
      {systems::CONNTYPE_OFFLINE, "The telephone system is not answering. Wait for it or cancel."},
  };
  platform::ui::set_language(platform::ui::Lang::En);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.conntype);
    systems::SYSTEMINFO info = frvtools::testing::make_system_info(platform::com::GUID{7, 0x1111, 0x4222, {0x83, 0, 0, 0, 0, 0, 0, 0}}, u"Branch", false);
    info.conntype = c.conntype;
    std::copy_n(u"10.0.0.7", 9, info.ethernetparam.szIpAddr);
    std::copy_n(u"0301234", 8, info.isdnparam.szCallNum);
    std::copy_n(u"**21", 5, info.ints0param.szCallNum);
    auto system = frvtools::testing::make_fake<FakeSystem>(info);
    ASSERT_EQ(FrvSetCurrentSystem(system.get()), S_OK);
    EXPECT_EQ(zlt::not_answering_text(), c.expected);
  }
  FrvSetCurrentSystem(nullptr);
  platform::ui::set_language(std::nullopt);
}

}  // namespace
