// The hardware folder in a browser window on the test catalogue's offline system, with the root,
// list-view, offline server, catalogue and hardware modules loaded from the module directory as
// the program loads them: the user opens the system, then "Hardware", creates frame 2 with the
// wizard and deletes it again after confirming; after each step the frames are read back through
// the service API in a session of their own on the system's database.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "ui/list_control.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace {

namespace reg = platform::registry;
namespace shell = platform::shell;
namespace ui = platform::ui;
using platform::com::ComPtr;
using platform::com::HRESULT;
using platform::com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::TreeNode;
using zlt::testing::child_named;
using zlt::testing::row_named;
using zlt::testing::list_of;
using zlt::testing::names;
using zlt::testing::rows;

constexpr platform::com::CLSID kRoot = platform::com::make_guid("A307142C-06BD-11D3-AD86-00E02935D8C8");
const char* const kSystem = "Head office (offline)";
constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu

class HardwareBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(HARDWARE_PATH); }
  void SetUp() override {
    start("frvhardware-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, HARDWARE_PATH});
  }

  // Runs `body` in a service session of our own on the system's database (a second program).
  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo8>(zlt::testing::head_office_database(data_), body);
  }

  // The modules of the first frame as "slot type" pairs, read in a session of our own.
  std::vector<std::pair<unsigned, unsigned>> modules_in_database() {
    std::vector<std::pair<unsigned, unsigned>> out;
    in_own_session([&](telvo::ITelvo8* server) {
      vs_rainfo2list_t* frames = nullptr;
      ASSERT_EQ(server->rainfo2list_get(&frames), S_OK);
      const vs_id_t raid = frames->vs_rainfo2list_t_val[0].raid;
      platform::com::CoTaskMemFree(frames->vs_rainfo2list_t_val);
      platform::com::CoTaskMemFree(frames);
      vs_bginfo3list_t* list = nullptr;
      ASSERT_EQ(server->bginfo3list_get(raid, &list), S_OK);
      for (u_int i = 0; i < list->vs_bginfo3list_t_len; ++i)
        out.emplace_back(list->vs_bginfo3list_t_val[i].ebplnr, static_cast<unsigned>(list->vs_bginfo3list_t_val[i].bgtyp));
      platform::com::CoTaskMemFree(list->vs_bginfo3list_t_val);
      platform::com::CoTaskMemFree(list);
    });
    return out;
  }

  // The frame numbers the system's database holds, read in a session of our own.
  std::vector<unsigned> frames_in_database() {
    std::vector<unsigned> out;
    in_own_session([&](telvo::ITelvo8* server) {
      vs_rainfo2list_t* list = nullptr;
      EXPECT_EQ(server->rainfo2list_get(&list), S_OK);
      for (u_int i = 0; list && i < list->vs_rainfo2list_t_len; ++i) out.push_back(list->vs_rainfo2list_t_val[i].ranr);
      zlt::testing::free_list_answer(list);
    });
    return out;
  }

  static std::vector<uint8_t> root_junction() { return zlt::testing::junction(kRoot); }
};

TEST_F(HardwareBrowserTest, TheUserCreatesFrame2WithTheWizardAndDeletesItAfterConfirming) {
  BrowserApp app;
  auto root = root_junction();
  HRESULT hr = S_OK;
  Browser* browser = app.open_window(reinterpret_cast<shell::LPCITEMIDLIST>(root.data()), &hr);
  ASSERT_NE(browser, nullptr) << std::hex << hr;

  // Root -> the offline system, which lists "Hardware" among its folders.
  TreeNode* root_node = browser->tree().find(browser->current());
  ASSERT_NE(root_node, nullptr);
  ASSERT_EQ(browser->tree().expand(*root_node), S_OK);
  TreeNode* system = child_named(*root_node, kSystem);
  ASSERT_NE(system, nullptr);
  ASSERT_EQ(browser->select(*system), S_OK);
  ASSERT_NE(row_named(*browser, "Hardware"), -1);
  ASSERT_EQ(browser->tree().expand(*system), S_OK);
  TreeNode* hardware = child_named(*system, "Hardware");
  ASSERT_NE(hardware, nullptr);

  // Opening it lists the frames the database holds.
  ASSERT_EQ(browser->select(*hardware), S_OK);
  EXPECT_EQ(browser->title(), "My PABX systems - Hardware");
  EXPECT_EQ(rows(*browser), std::vector<std::string>{"Frame 1"});
  EXPECT_EQ(frames_in_database(), std::vector<unsigned>{1});

  // New Frame... from the background menu: number 2, the offered type, Finish.
  host.expect_popup(kFolderFirst + 13);
  host.expect_sheet("Frame Setup Wizard", [](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    ui::PropertyPage& numbers = sheet.page(1);
    const int two = numbers.ctl(179).find_string_exact("2");
    ASSERT_GE(two, 0);
    numbers.select(179, two);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    ASSERT_FALSE(sheet.page(2).ctl(176).items.empty());
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
  });
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(frames_in_database(), (std::vector<unsigned>{1, 2}));
  EXPECT_NE(row_named(*browser, "Frame 2"), -1);

  // Delete on frame 2, confirmed.
  list_of(*browser).user_select(row_named(*browser, "Frame 2"));
  host.expect_popup(kFolderFirst + 9);
  host.expect_message("Do you really want to delete frame 2 and its entire contents?", ui::IDYES);
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(frames_in_database(), std::vector<unsigned>{1});
  EXPECT_EQ(rows(*browser), std::vector<std::string>{"Frame 1"});
}

// Frame 1's Properties from its menu: a rack the system does not have (typed 99999) is refused
// with the range and the sheet stays; a rack it has is written and read back by a second program.
TEST_F(HardwareBrowserTest, TheFrameSheetRefusesARackOutsideTheSystemsRange) {
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {kSystem, "Hardware"});
  ASSERT_NE(browser, nullptr);
  const auto rack_in_database = [&] {
    unsigned rack = 0;
    in_own_session([&](telvo::ITelvo8* server) {
      vs_rainfo2list_t* list = nullptr;
      ASSERT_EQ(server->rainfo2list_get(&list), S_OK);
      rack = list->vs_rainfo2list_t_val[0].turmnr;
      zlt::testing::free_list_answer(list);
    });
    return rack;
  };
  const unsigned before = rack_in_database();
  const char* const allowed = before == 2 ? "1" : "2";

  list_of(*browser).user_select(row_named(*browser, "Frame 1"));
  host.expect_popup(kFolderFirst + 10);
  host.expect_sheet("Properties of Frame 1", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& general = sheet.page(0);
    general.type(110, "99999");
    host.expect_message("Please enter a number between 1 and", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    EXPECT_EQ(rack_in_database(), before);
    general.type(110, allowed);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(rack_in_database(), static_cast<unsigned>(std::atoi(allowed)));
}

// Into Hardware and "Frame 1": the slots; the user creates a module in a free slot from its New
// menu and deletes it again; a lock a second program sets shows when the frame is opened again;
// Reset, which the offline service does not serve, ends in an error box.
TEST_F(HardwareBrowserTest, TheUserCreatesAndDeletesAModuleInAFreeSlotOfFrame1) {
  BrowserApp app;
  auto root = root_junction();
  HRESULT hr = S_OK;
  Browser* browser = app.open_window(reinterpret_cast<shell::LPCITEMIDLIST>(root.data()), &hr);
  ASSERT_NE(browser, nullptr) << std::hex << hr;
  TreeNode* root_node = browser->tree().find(browser->current());
  ASSERT_EQ(browser->tree().expand(*root_node), S_OK);
  TreeNode* system = child_named(*root_node, kSystem);
  ASSERT_NE(system, nullptr);
  ASSERT_EQ(browser->tree().expand(*system), S_OK);
  TreeNode* hardware = child_named(*system, "Hardware");
  ASSERT_NE(hardware, nullptr);
  ASSERT_EQ(browser->tree().expand(*hardware), S_OK);
  TreeNode* frame = child_named(*hardware, "Frame 1");
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(browser->select(*frame), S_OK);

  const auto before = modules_in_database();
  ASSERT_FALSE(before.empty());
  for (const auto& [slot, type] : before) EXPECT_NE(row_named(*browser, "M" + std::to_string(slot)), -1) << slot;
  // A free slot: the first row named "Slot n".
  auto all = rows(*browser);
  int free_row = -1;
  for (size_t i = 0; i < all.size() && free_row < 0; ++i)
    if (all[i].rfind("Slot ", 0) == 0) free_row = static_cast<int>(i);
  ASSERT_GE(free_row, 0);
  const std::string free_name = all[static_cast<size_t>(free_row)];
  const unsigned free_slot = static_cast<unsigned>(std::stoul(free_name.substr(5)));

  // New: the first type the service offers for the slot (offset 0x100).
  list_of(*browser).user_select(free_row);
  host.expect_popup(kFolderFirst + 0x100);
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  auto after = modules_in_database();
  ASSERT_EQ(after.size(), before.size() + 1);
  bool made = false;
  for (const auto& [slot, type] : after) made = made || slot == free_slot;
  EXPECT_TRUE(made);
  EXPECT_NE(row_named(*browser, "M" + std::to_string(free_slot)), -1);

  // Delete it, confirmed: the slot is free again.
  list_of(*browser).user_select(row_named(*browser, "M" + std::to_string(free_slot)));
  host.expect_popup(kFolderFirst + 9);
  host.expect_message("Do you really want to delete module " + std::to_string(free_slot) + " and its entire contents?",
                      ui::IDYES);
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(modules_in_database(), before);

  // Reset by its command offset on the offline system (the menu leaves it out there): the
  // service does not serve it, and the user is told so.
  {
    ComPtr<shell::IShellFolder> folder;
    ASSERT_EQ(app.desktop()->BindToObject(browser->current(), nullptr, shell::IShellFolder::iid, folder.put_void()), S_OK);
    ComPtr<shell::IEnumIDList> items;
    ASSERT_EQ(folder->EnumObjects(0, shell::SHCONTF_FOLDERS, items.put()), S_OK);
    shell::LPITEMIDLIST item = nullptr;
    platform::com::ULONG n = 0;
    ASSERT_EQ(items->Next(1, &item, &n), S_OK);  // the first module
    shell::LPCITEMIDLIST one = item;
    ComPtr<shell::IContextMenu> menu;
    ASSERT_EQ(folder->GetUIObjectOf(0, 1, &one, shell::IContextMenu::iid, nullptr, menu.put_void()), S_OK);
    host.expect_message("Do you really want to reset module", ui::IDYES);
    host.expect_message("", ui::IDOK);  // the service's refusal
    shell::CMINVOKECOMMANDINFO info;
    info.lpVerb = shell::make_intresource(11);
    EXPECT_TRUE(platform::com::FAILED(menu->InvokeCommand(&info)));
    shell::free_list(item);
    EXPECT_EQ(host.pending(), 0u);
  }

  // A second program locks the first module; opening the frame again shows it.
  const unsigned first_slot = before[0].first;
  in_own_session([&](telvo::ITelvo8* server) {
    vs_rainfo2list_t* frames = nullptr;
    ASSERT_EQ(server->rainfo2list_get(&frames), S_OK);
    vs_bginfo3list_t* list = nullptr;
    ASSERT_EQ(server->bginfo3list_get(frames->vs_rainfo2list_t_val[0].raid, &list), S_OK);
    vs_bginfo3_t module = list->vs_bginfo3list_t_val[0];
    module.status.btzus = VS_BTZUS_GESPERRT;
    vs_bginfo3_t* written = nullptr;
    EXPECT_EQ(server->bginfo3_set(&module, &written), S_OK);
    platform::com::CoTaskMemFree(written);
    platform::com::CoTaskMemFree(list->vs_bginfo3list_t_val);
    platform::com::CoTaskMemFree(list);
    platform::com::CoTaskMemFree(frames->vs_rainfo2list_t_val);
    platform::com::CoTaskMemFree(frames);
  });
  browser->command(zlt::kCmdUp);
  ASSERT_EQ(browser->select(*browser->tree().find(browser->current())), S_OK);
  TreeNode* again = child_named(*browser->tree().find(browser->current()), "Frame 1");
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(browser->select(*again), S_OK);
  const int row = row_named(*browser, "M" + std::to_string(first_slot));
  ASSERT_GE(row, 0);
  EXPECT_EQ(list_of(*browser).item_text(row, 4), "Put out of operation by Service");
}

}  // namespace
