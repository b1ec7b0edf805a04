// The general-data folder in a browser window on the test catalogue's offline system (its real
// offline database), the modules loaded from the module directory as the program loads them: the
// user opens the system and "General data"; the rows show what customerinfo_get and
// versioninfo_get answer in a session of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "ui/list_control.h"
#include "zltbrowser/browser.h"

namespace {

using platform::com::S_OK;
using zlt::BrowserApp;

class GeneralDataBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(GENERALDATA_PATH); }
  void SetUp() override {
    start("frvgeneraldata-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, GENERALDATA_PATH});
  }
};

template <size_t N>
std::string Text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

TEST_F(GeneralDataBrowserTest, TheRowsShowTheCustomerAndVersionRecords) {
  std::string name, city, release;
  std::set<std::string> versions;
  zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), [&](telvo::ITelvo10* server) {
    vs_customerinfo_t* customer = nullptr;
    ASSERT_EQ(server->customerinfo_get(&customer), S_OK);
    name = Text(customer->name);
    city = Text(customer->zipcode) + " - " + Text(customer->city);
    platform::com::CoTaskMemFree(customer);
    vs_versioninfo_t* version = nullptr;
    ASSERT_EQ(server->versioninfo_get(&version), S_OK);
    release = Text(version->release);
    for (u_int i = 0; i < version->details.vs_versionlist_t_len; ++i)
      versions.insert(std::to_string(version->details.vs_versionlist_t_val[i].bg.bgtyp) + "/" +
                      Text(version->details.vs_versionlist_t_val[i].bgversion.versionstr));
    platform::com::CoTaskMemFree(version->details.vs_versionlist_t_val);
    platform::com::CoTaskMemFree(version);
  });
  BrowserApp app;
  auto* browser = zlt::testing::open_path(app, {"Head office (offline)", "General data"});
  ASSERT_NE(browser, nullptr);
  auto& list = zlt::testing::list_of(*browser);
  ASSERT_EQ(list.count(), static_cast<int>(15 + versions.size()));
  EXPECT_EQ(list.item_text(0, 0), "Customer data");
  EXPECT_EQ(list.item_text(1, 1), name);
  EXPECT_EQ(list.item_text(4, 1), city);
  EXPECT_EQ(list.item_text(11, 1), release);
  EXPECT_EQ(list.item_text(13, 0), "Software versions");
}

}  // namespace
