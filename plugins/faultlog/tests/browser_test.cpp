// The diagnostic memory in a browser window on the test catalogue's online system, with the root,
// list-view, service, catalogue and diagnostic modules loaded from the module directory as the
// program loads them: the user opens "Branch (online)", then "Diagnostic memory", and sees the
// system's error log newest first (the software record left out); then sets the trigger severity
// through the folder's menu, which the system reports back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_test_support.h"
#include "platform/com/runtime.h"
#include "platform/registry/registry.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"
#include <telvoidl/telvo_interfaces.h>

namespace {

namespace com = platform::com;
namespace ui = platform::ui;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::testing::list_of;
using zlt::testing::row_named;
using zlt::testing::rows;

constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr unsigned kProperties = 32783 - 0x8000;  // "Properties" of a feature folder (system menu)
constexpr com::CLSID kTelvo15Online = com::make_guid("A30714B6-06BD-11D3-AD86-00E02935D8C8");

class FaultlogBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(FAULTLOG_PATH); }
  void SetUp() override {
    start("frvfaultlog-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, FAULTLOG_PATH});
  }
  // The trigger severity as the online system's server answers it.
  static int server_trigger() {
    com::ComPtr<telvo::ITelvo> server;
    if (com::FAILED(com::CoCreateInstance(kTelvo15Online, nullptr, com::CLSCTX_INPROC_SERVER, telvo::ITelvo::iid,
                                          server.put_void())))
      return -1;
    vs_errorlogsev_t* value = nullptr;
    if (com::FAILED(server->errormsgseverity_get(&value)) || !value) return -1;
    const int v = *value;
    com::CoTaskMemFree(value);
    return v;
  }
};

TEST_F(FaultlogBrowserTest, ListsTheLogNewestFirstAndSetsTheTrigger) {
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Branch offices", "Branch (online)", "Diagnostic memory"});
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(rows(*browser), (std::vector<std::string>{"000001", "000002", "000004", "000005"}));
  ui::ListControl& list = list_of(*browser);
  EXPECT_EQ(list.item_text(0, 2), "Board in frame 2, slot 5 failed ");
  EXPECT_EQ(list.item_text(0, 3), "Error");
  EXPECT_EQ(list.item_text(1, 2), "System restarted ");
  EXPECT_EQ(list.item_text(2, 2), "Temperature limit reached: 35 degrees ");
  EXPECT_EQ(list.item_text(3, 4), "Module control");
  EXPECT_EQ(list.item_text(0, 1), "12/06/25 06:26:40");

  ASSERT_EQ(server_trigger(), VS_ERRORLOGSEV_ERROR);
  host.expect_popup(kFolderFirst + 4);  // "Severity level for trigger..."
  host.expect_sheet("Properties of diagnostic memory", [](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(201), "Error");
    EXPECT_EQ(page.text(405), "Warning");
    page.select(201, 4);  // "Fatal"
    sheet.press(ui::SheetButton::Ok);
  });
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(server_trigger(), VS_ERRORLOGSEV_FATAL);
}

// The system folder's Properties of the diagnostic memory show the filter and trigger pages of
// the folder's sheet handler beside "General"; a criterion switched off there is stored at once.
TEST_F(FaultlogBrowserTest, SystemFolderPropertiesShowTheFilterAndTriggerPages) {
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Branch offices", "Branch (online)"});
  ASSERT_NE(browser, nullptr);
  const int row = row_named(*browser, "Diagnostic memory");
  ASSERT_GE(row, 0);
  list_of(*browser).user_select(row);
  host.expect_popup(kFolderFirst + kProperties);
  host.expect_sheet("Diagnostic memory", [](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 3);
    EXPECT_EQ(sheet.page(1).template_id(), 224);
    EXPECT_EQ(sheet.page(2).template_id(), 230);
    ASSERT_TRUE(sheet.select_page(1));
    sheet.page(1).click(215);  // "Selected actions" off
    ASSERT_TRUE(sheet.select_page(2));
    EXPECT_EQ(sheet.page(2).text(405), "Warning");
    sheet.press(ui::SheetButton::Cancel);
  });
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(platform::registry::get_dword(platform::registry::Hive::CurrentUser,
                                          std::string(platform::registry::kRoot) + "\\Diagnose\\Filter", "Mask"),
            6u);
}

}  // namespace
