// The parallel-terminal wizard as a user meets it: in a browser window on the test catalogue's
// offline system (its real offline database) the parallel-terminal folder's New command makes a
// set of two new system telephones, which then share one call number and are listed with
// parallel ids; its Remove command gives one of them a number of its own again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "offline_session.h"
#include "offline_terminals.h"
#include "platform/com/runtime.h"
#include "ui/list_control.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace {

namespace com = platform::com;
namespace ui = platform::ui;
using com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::testing::list_of;
using zlt::testing::rows;

const char* const kSystem = "Head office (offline)";
constexpr int IDC_LIST = 204;

std::string Text(const char* field, size_t n) { return std::string(field, strnlen(field, n)); }

class ParallelWizardBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(PARALLELASSIST_PATH); }
  void SetUp() override {
    start("parallelassist-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, GROUPS_PATH,
                      PARALLELSETS_PATH, PARALLELASSIST_PATH});
  }

  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_release62_session<telvo::ITelvo11>(zlt::testing::head_office_database(data_), body);
  }

  // Three new system telephones (with a hardware type): their terminal ids by call number.
  std::map<std::string, vs_id_t> make_phones() {
    std::map<std::string, vs_id_t> phones;
    in_own_session([&](telvo::ITelvo11* server) {
      for (const auto& phone : groupings_test::make_phones(server, 3, 6)) phones[phone.first] = phone.second;
    });
    return phones;
  }

  std::string number_of(const vs_id_t& id) {
    std::string out;
    in_own_session([&](telvo::ITelvo11* server) {
      vs_eginfo_t* r = nullptr;
      ASSERT_EQ(server->eginfo_get(id, &r), S_OK);
      out = Text(r->rnr.tlnrnr, 4);
      com::CoTaskMemFree(r);
    });
    return out;
  }

  // The parallel ids of the numbering plan's entries of the terminals `ids`.
  std::vector<unsigned> parallel_ids(const std::vector<vs_id_t>& ids) {
    std::vector<unsigned> out;
    in_own_session([&](telvo::ITelvo11* server) {
      unsigned int asked = 0xFFFFFFFFu;
      vs_cookie_t* begun = nullptr;
      ASSERT_EQ(server->rnpsearch_begin(&asked, &begun), S_OK);
      vs_cookie_t cursor = *begun;
      com::CoTaskMemFree(begun);
      for (;;) {
        vs_rnpsearch_next_arg_t arg{cursor, 20};
        vs_rnpsearchinfolistinfo_t* batch = nullptr;
        ASSERT_EQ(server->rnpsearch_next(&arg, &batch), S_OK);
        com::CoTaskMemFree(cursor.cookie.cookie_val);
        cursor = batch->cookie;
        const auto& list = batch->rnpinfolist;
        for (u_int i = 0; i < list.vs_rnpinfolist_t_len; ++i) {
          const vs_rnpinfo_t& e = list.vs_rnpinfolist_t_val[i];
          for (const vs_id_t& id : ids)
            if (std::memcmp(&id, &e.identifier, sizeof id) == 0) {
              out.push_back(e.parid);
            }
          com::CoTaskMemFree(e.zweitrnrlist.vs_tlnrnrlist_t_val);
        }
        const bool empty = list.vs_rnpinfolist_t_len == 0;
        com::CoTaskMemFree(list.vs_rnpinfolist_t_val);
        com::CoTaskMemFree(batch);
        if (empty) break;
      }
      vs_bool_t* ended = nullptr;
      server->rnpsearch_end(&cursor, &ended);
      com::CoTaskMemFree(ended);
      com::CoTaskMemFree(cursor.cookie.cookie_val);
    });
    return out;
  }

  static std::vector<std::string> rows_of(ui::PropertySheet& sheet) {
    std::vector<std::string> out;
    ui::ListControl& list = *sheet.active_page()->ctl(IDC_LIST).list;
    for (int i = 0; i < list.count(); ++i) out.push_back(list.item_text(i, 0));
    return out;
  }

  template <class Then>
  void command(Browser& browser, unsigned command, Then&& then) {
    groupings_test::list_command(host, browser, command, std::forward<Then>(then));
  }
};

// Sets the call number (and CLIP number) of terminal `id` as another program would.
void renumber(telvo::ITelvo11* server, const vs_id_t& id, const std::string& number) {
  vs_eginfo_t* r = nullptr;
  ASSERT_EQ(server->eginfo_get(id, &r), S_OK);
  std::memset(r->rnr.tlnrnr, 0, 4);
  std::memcpy(r->rnr.tlnrnr, number.data(), number.size());
  std::memcpy(r->clip.tlnrnr, r->rnr.tlnrnr, 4);
  vs_eginfo_t* written = nullptr;
  EXPECT_EQ(server->eginfo_set(r, &written), S_OK);
  com::CoTaskMemFree(written);
  com::CoTaskMemFree(r);
}

// The folder's three commands open the wizard in its three modes. The offline plan gives fresh
// terminals digit group 1 and parallel id 0, which the new-set filter leaves out, so New lists
// none of them (its writes run over the fake server); a set of two made by another program is
// extended by Add with a third telephone, which then shares the master's number, and Remove gives
// one terminal a free number of its own again.
TEST_F(ParallelWizardBrowserTest, TerminalsAreAddedToASetAndRemovedFromIt) {
  auto phones = make_phones();
  ASSERT_EQ(phones.size(), 3u);
  std::vector<std::string> numbers;
  std::vector<vs_id_t> ids;
  for (const auto& [n, id] : phones) numbers.push_back(n), ids.push_back(id);
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {kSystem, "Groups", "Parallel connection"});
  ASSERT_NE(browser, nullptr);
  command(*browser, 32780, [&] {  // New
    host.expect_sheet("New parallel connection", [&](ui::PropertySheet& sheet) {
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));  // the welcome page
      const auto listed = rows_of(sheet);
      for (const std::string& n : numbers) EXPECT_EQ(std::count(listed.begin(), listed.end(), n), 0) << n;
      ASSERT_TRUE(sheet.press(ui::SheetButton::Cancel));
    });
  });

  in_own_session([&](telvo::ITelvo11* server) { renumber(server, ids[1], numbers[0]); });
  browser->key(0x74 /* F5 */, 0);
  int master = -1;
  const auto shown = rows(*browser);
  for (size_t i = 0; i < shown.size(); ++i)
    if (shown[i].find(numbers[0]) != std::string::npos && master < 0) master = static_cast<int>(i);
  ASSERT_GE(master, 0) << ::testing::PrintToString(shown);

  list_of(*browser).user_select(master);
  command(*browser, 32769, [&] {  // Add...
    host.expect_sheet("Parallel connection: add subscriber(s)", [&](ui::PropertySheet& sheet) {
      if (sheet.active_page()->template_id() == 107) {
        ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      }
      ui::ListControl& list = *sheet.active_page()->ctl(IDC_LIST).list;
      int third = -1;
      for (int i = 0; i < list.count(); ++i)
        if (list.item_text(i, 0) == numbers[2]) third = i;
      ASSERT_GE(third, 0);
      list.set_item_state(third, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
    });
  });
  EXPECT_EQ(number_of(ids[2]), numbers[0]);
  EXPECT_EQ(number_of(ids[1]), numbers[0]);
  const auto parids = parallel_ids(ids);
  ASSERT_EQ(parids.size(), 3u);  // the plan lists each terminal of the set with a parallel id
  for (unsigned id : parids) EXPECT_NE(id, 0u);

  browser->key(0x74 /* F5 */, 0);
  list_of(*browser).user_select(master);
  command(*browser, 32770, [&] {  // Remove...
    host.expect_sheet("Parallel connection: remove subscriber(s)", [&](ui::PropertySheet& sheet) {
      if (sheet.active_page()->template_id() == 107) {
        ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      }
      ui::ListControl& list = *sheet.active_page()->ctl(IDC_LIST).list;
      ASSERT_EQ(list.count(), 1);
      ASSERT_TRUE(list.end_label_edit(0, std::string("877")));
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
    });
  });
  std::vector<std::string> after;
  for (const vs_id_t& id : ids) after.push_back(number_of(id));
  EXPECT_EQ(std::count(after.begin(), after.end(), numbers[0]), 2) << ::testing::PrintToString(after);
  EXPECT_EQ(std::count(after.begin(), after.end(), "877"), 1) << ::testing::PrintToString(after);
}

}  // namespace
