// The paging folder in the real window, in German, on the test catalogue's offline system (its
// real offline database): with a terminal's row selected the toolbar's Properties and Delete are
// offered as its menu and keys offer them, and each does what they do.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "offline_session.h"
#include "platform/com/runtime.h"
#include "qtui/render.h"
#include "window_test_support.h"

namespace {

namespace com = platform::com;
using com::S_OK;
using platform::qtui::testing::ModalWindow;
using zlt::testing::WindowDriver;

template <size_t N>
std::string text(const char (&f)[N]) {
  return std::string(f, strnlen(f, N));
}

class PagingWindowTest : public zlt::testing::WindowTest {
 protected:
  static void SetUpTestSuite() {
    WindowTest::SetUpTestSuite();
    use_module_directory_of(PAGING_PATH);
  }
  void SetUp() override {
    start("frvpaging-window", /*hive_files=*/true);
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, PAGING_PATH, SUBSCRIBER_PATH,
                      HARDWARE_PATH});  // the terminal's paging page is the hardware module's class
    use_drawing_host();
  }
  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }

  // A display telephone (a model that pages) on the first free port, made by a second program:
  // its call number.
  std::string make_display_phone() {
    std::string number;
    in_own_session([&](telvo::ITelvo10* s) {
      vs_rainfo2list_t* frames = nullptr;
      ASSERT_EQ(s->rainfo2list_get(&frames), S_OK);
      vs_bginfo3list_t* modules = nullptr;
      ASSERT_EQ(s->bginfo3list_get(frames->vs_rainfo2list_t_val[0].raid, &modules), S_OK);
      for (u_int i = 0; modules && i < modules->vs_bginfo3list_t_len && number.empty(); ++i)
        for (unsigned port = 1; port <= 8 && number.empty(); ++port) {
          vs_eginfo2_t* proposal = nullptr;
          if (s->eg_default2(modules->vs_bginfo3list_t_val[i].bgid, port, static_cast<vs_egtyp_t>(1), &proposal) != S_OK)
            continue;
          vs_eginfo2_t* made = nullptr;
          if (s->eg_create2(proposal, &made) == S_OK && made) {
            made->egtyphw = static_cast<vs_egtyphw_t>(6);  // a display telephone
            vs_eginfo2_t* written = nullptr;
            EXPECT_EQ(s->eginfo2_set(made, &written), S_OK);
            com::CoTaskMemFree(written);
            number = text(made->rnr.tlnrnr);
          }
          com::CoTaskMemFree(proposal);
          com::CoTaskMemFree(made);
        }
      zlt::testing::free_list_answer(modules);
      zlt::testing::free_list_answer(frames);
    });
    return number;
  }
  // Whether the system still has a terminal of that number.
  bool has_terminal(const std::string& number) {
    bool found = false;
    in_own_session([&](telvo::ITelvo10* s) {
      vs_tlnrnr_t n{};
      std::memcpy(n.tlnrnr, number.data(), number.size());
      vs_rnrinfo_t* info = nullptr;
      found = s->rnrinfo_get(&n, &info) == S_OK && info && info->rnrtyp != 0;
      com::CoTaskMemFree(info);
    });
    return found;
  }
};

TEST_F(PagingWindowTest, TheToolbarOffersPropertiesAndDeleteForASelectedRow) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  const std::string number = make_display_phone();
  ASSERT_FALSE(number.empty());
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
  for (const char* step : {"Head office (offline)", "Personensuche"})
    ASSERT_TRUE(w.double_click_list_row(step)) << step << ": " << ::testing::PrintToString(w.list_rows());
  EXPECT_FALSE(w.toolbar_enabled("Eigenschaften")) << "no row selected";
  EXPECT_FALSE(w.toolbar_enabled("Löschen")) << "no row selected";
  ASSERT_TRUE(w.click_list_row(number)) << ::testing::PrintToString(w.list_rows());
  EXPECT_TRUE(w.toolbar_enabled("Eigenschaften")) << ::testing::PrintToString(w.toolbar_buttons());
  EXPECT_TRUE(w.toolbar_enabled("Löschen")) << ::testing::PrintToString(w.toolbar_buttons());

  // Properties opens the terminal's paging page, as the menu's entry does.
  std::vector<std::string> page;
  w.handle_modal([&](ModalWindow& m) {
    page = m.page_lines();
    m.press_sheet("cancel");
  });
  ASSERT_TRUE(w.toolbar("Eigenschaften"));
  EXPECT_FALSE(page.empty()) << "no sheet opened";

  // Delete asks once, No keeps the terminal and Yes deletes it.
  std::vector<std::string> questions;
  for (const char* answer : {"Nein", "Ja"}) {
    ASSERT_TRUE(w.click_list_row(number)) << ::testing::PrintToString(w.list_rows());
    w.handle_modal([&, answer](ModalWindow& box) {
      questions.push_back(box.box_text());
      box.press(answer);
    });
    ASSERT_TRUE(w.toolbar("Löschen"));
    EXPECT_EQ(has_terminal(number), std::string(answer) == "Nein") << answer;
  }
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_NE(questions[0].find(number), std::string::npos) << questions[0];
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

}  // namespace
