// The import wizard on a real offline configuration database of release 6.2: every line is
// stored with the call number it gives or refused in words with its line, and what the database
// holds is read back in a session of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "ferovan/dialog_classes.h"
#include "frvtools/server_choice.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "frvtools/testing/fake_systems.h"
#include "frvtools/testing/online_system.h"
#include "offline_fixture.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "wizard.h"

namespace {

using namespace telvo_test;
using frvtools::testing::FakeSystem;
using frvtools::testing::make_fake;
using frvtools::testing::make_system_info;
namespace ui = platform::ui;

class NetdevImportOffline : public OfflineTest {
 protected:
  void SetUp() override {
    OfflineTest::SetUp();
    ui::set_language(ui::Lang::En);
    scope_ = std::make_unique<ui::HostScope>(host);
    system_ = make_fake<FakeSystem>(make_system_info(GUID{0x0FF15B5D, 1, 2, {3, 4}}, u"Offline", true, 6, 2));
    FrvSetCurrentSystem(system_.get());
    path_ = base_ + "/devices.csv";
  }
  void TearDown() override {
    scope_.reset();
    ui::set_language(std::nullopt);
    frvtools::testing::reset_current_systems();
    OfflineTest::TearDown();
  }
  template <class F>
  void with_server(F body) {
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(CoCreateInstance(FrvGetBestTelvoCLSID(), nullptr, FrvGetTelvoClsctx(), IUnknown::iid, unknown.put_void()),
              S_OK);
    ASSERT_EQ(FrvBeginTelvoSession(unknown.get(), 0), S_OK);
    body(unknown.as<ITelvo15>().get());
    FrvEndTelvoSession(unknown.get());
  }
  // The IP devices the database holds: call number -> IP address (several of a number all named).
  std::multimap<std::string, std::string> devices_held() {
    std::multimap<std::string, std::string> held;
    with_server([&](ITelvo15* t) {
      vs_iphwsearchfilter2_t filter{0, 0, vs_id_t{}};
      vs_cookie_t* cookie = nullptr;
      ASSERT_EQ(t->iphwsearch_begin2(&filter, &cookie), S_OK);
      for (int guard = 0; cookie && guard < 100; ++guard) {
        vs_iphwsearchinfo4listinfo_t* page = nullptr;
        ASSERT_EQ(t->iphwsearch_next4(cookie, 5, &page), S_OK);
        free_copy_vs_cookie_t(cookie);
        cookie = nullptr;
        if (!page) break;
        for (u_int i = 0; i < page->iphwinfo4list.vs_iphwinfo4list_t_len; ++i) {
          const vs_iphwinfo4_t& d = page->iphwinfo4list.vs_iphwinfo4list_t_val[i];
          held.emplace(std::string(d.rnr.tlnrnr, strnlen(d.rnr.tlnrnr, sizeof d.rnr.tlnrnr)),
                       std::string(d.ipaddr.ipaddr, strnlen(d.ipaddr.ipaddr, sizeof d.ipaddr.ipaddr)));
        }
        if (page->n > 0 && page->cookie.cookie.cookie_len > 0) cookie = copy_vs_cookie_t(&page->cookie);
        free_copy_vs_iphwsearchinfo4listinfo_t(page);
      }
      if (cookie) free_copy_vs_cookie_t(cookie);
    });
    return held;
  }
  void write_file(const std::string& text) {
    std::FILE* f = std::fopen(path_.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }

  ui::ScriptedHost host;
  ComPtr<FakeSystem> system_;
  std::string path_;

 private:
  std::unique_ptr<ui::HostScope> scope_;
};

// Call numbers of 3, 4, 5 and 6 digits, a duplicate, numbers with a letter or a blank and a line
// without one: the short ones stored as given, the long ones, the second device of a number and
// a number that is not all digits refused at loading with their line; a SIP telephone of a line
// without a number kept without one, and a system telephone's stored under the number the system
// gives it, which the import log names.
TEST_F(NetdevImportOffline, EachCallNumberIsStoredAsGivenOrRefusedWithItsLine) {
  struct Row {
    const char* number;
    const char* loading;  // the loading log's line for it
    const char* type = "SIP4140I";
  } rows[] = {
      {"123", "123"},
      {"12345", "Error in line 2: call number longer than 4 digits: 12345"},
      {"1234", "1234"},
      {"123456", "Error in line 4: call number longer than 4 digits: 123456"},
      {"123", "Error in line 5: call number 123 is already given in line 1"},  // the file's duplicate
      {"12a4", "Error in line 6: call number holds a character other than a digit: 12a4"},
      {"1 2", "Error in line 7: call number holds a character other than a digit: 1 2"},
      {"", "No number specified"},            // a SIP telephone: kept without a number
      {"", "No number specified", "QZ-IPC"},  // a system telephone: the number the system proposes
  };
  std::string file;
  int mac = 1;
  for (const Row& r : rows) {
    char line[96];
    std::snprintf(line, sizeof line, "%d;%s;%s;00-11-22-33-44-%02d;10.0.0.%d\n", mac, r.number, r.type, mac, mac);
    file += line;
    ++mac;
  }
  write_file(file);
  std::string load_log, import_log, accepted, errors;
  host.expect_sheet("Import Wizard", [&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    sheet.active_page()->type(frvnetdevimport::IDC_PATH, path_);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    host.advance(200);
    ui::PropertyPage& load = *sheet.active_page();
    load_log = load.text(frvnetdevimport::IDC_LOG);
    accepted = load.text(frvnetdevimport::IDC_ACCEPTED);
    errors = load.text(frvnetdevimport::IDC_ERRORS);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    host.advance(200);
    import_log = sheet.active_page()->text(frvnetdevimport::IDC_LOG);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
  });
  ComPtr<Ferovan::IFrvIpHwImpWiz> wizard;
  ASSERT_EQ(frvnetdevimport::CreateIpHwImpWiz(nullptr, Ferovan::IFrvIpHwImpWiz::iid, wizard.put_void()), S_OK);
  EXPECT_EQ(wizard->DoModal(0, vs_id_t{}), S_OK);
  EXPECT_EQ(host.pending(), 0u);

  std::string want_load;
  for (const Row& r : rows) want_load += std::string(r.loading) + "\r\n";
  EXPECT_EQ(load_log, want_load);
  EXPECT_EQ(accepted, "4");
  EXPECT_EQ(errors, "5");
  EXPECT_NE(import_log.find("4 entries added\r\n  0 entries rejected"), std::string::npos) << import_log;
  // The system telephone without a number: its device under the number the log names.
  const std::string given = " call number ";
  const size_t at = import_log.find(given);
  ASSERT_NE(at, std::string::npos) << import_log;
  const std::string number = import_log.substr(at + given.size(), import_log.find(' ', at + given.size()) - at - given.size());
  EXPECT_NE(import_log.find("adding ... call number " + number + " given by the system\r\n"), std::string::npos)
      << import_log;
  ASSERT_FALSE(number.empty());
  EXPECT_EQ(import_log.find(given, at + 1), std::string::npos) << "one number given: " << import_log;
  // The first line's device under 123, the third's under 1234, the SIP telephone without a
  // number; nothing under a cut number.
  EXPECT_EQ(devices_held(), (std::multimap<std::string, std::string>{
                                {"123", "10.0.0.1"}, {"1234", "10.0.0.3"}, {"", "10.0.0.8"}, {number, "10.0.0.9"}}))
      << import_log;
}

}  // namespace
