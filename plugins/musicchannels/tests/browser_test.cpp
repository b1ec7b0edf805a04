// The music-channel folder in a browser window on the test catalogue's offline system (its real
// offline database), with the root, list-view, offline server, catalogue, feature-overview and
// music-channel modules loaded from the module directory as the program loads them: with a music
// feed set up on an analogue port, the user opens the system, "System features" and "Music
// channels", creates channel 3, gives it another number and deletes both; after each step the
// channels are read back through the service API in a session of its own. In the drawn German
// window several channels are marked by mouse and keys and deleted after one question.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "platform/language.h"
#include "window_test_support.h"
#include "zltbrowser/frames.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace {

namespace ui = platform::ui;
using platform::com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::testing::list_of;
using zlt::testing::row_named;
using zlt::testing::rows;

constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr unsigned kNew = 13, kProperties = 14, kDelete = 15;  // command offsets from 0x8000
constexpr int IDC_NUMBER = 202, IDC_TEXT = 197, IDC_ACCESS = 181;

class ChannelsBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(CHANNELS_PATH); }
  void SetUp() override {
    start("frvmusicchannels-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, FEATURES_PATH,
                      CHANNELS_PATH});
  }

  std::map<uint32_t, vs_musikkanal_t> in_database() {
    std::map<uint32_t, vs_musikkanal_t> out;
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_),
                                                       [&](telvo::ITelvo10* server) {
                                                         vs_musikkanallist_t* list = nullptr;
                                                         ASSERT_EQ(server->musikkanallist_get(&list), S_OK);
                                                         for (u_int i = 0; i < list->vs_musikkanallist_t_len; ++i)
                                                           out[list->vs_musikkanallist_t_val[i].kanalnr] =
                                                               list->vs_musikkanallist_t_val[i];
                                                         zlt::testing::free_list_answer(list);
                                                       });
    return out;
  }
  // A music-on-hold channel on an analogue port makes that port a music access; the folder lists
  // only radio channels, so it does not show it.
  void set_feed(bool on) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_),
                                                       [&](telvo::ITelvo10* server) {
                                                         vs_musikkanal_t feed{};
                                                         feed.kanalnr = 8;
                                                         std::memcpy(feed.text, "Feed", 4);
                                                         feed.rea = {1, 3, 2};
                                                         feed.typ = VS_MUSIKTYP_MOH;
                                                         vs_bool_t* done = nullptr;
                                                         ASSERT_EQ(on ? server->musikkanal_set(&feed, &done)
                                                                      : server->musikkanal_delete(&feed, &done),
                                                                   S_OK);
                                                         platform::com::CoTaskMemFree(done);
                                                       });
  }
  template <class Then>
  void menu_command(Browser& browser, unsigned offset, Then&& then) {
    host.expect_popup(kFolderFirst + offset);
    then();
    ui::Window::from_handle(browser.view_window())->context_menu(1, ui::Point{10, 10});
    EXPECT_EQ(host.pending(), 0u);
  }
};

TEST_F(ChannelsBrowserTest, AChannelIsCreatedRenumberedAndDeleted) {
  set_feed(true);
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "System features", "Music channels"});
  ASSERT_NE(browser, nullptr);
  auto before = in_database();
  ASSERT_EQ(before.count(3), 0u) << "channel 3 is free in the seeded database";
  ASSERT_EQ(before.count(5), 0u);

  menu_command(*browser, kNew, [&] {
    host.expect_sheet("Create new music channel", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      page.type(IDC_NUMBER, "3");
      page.type(IDC_TEXT, "Classic");
      ASSERT_GT(page.ctl(IDC_ACCESS).items.size(), 0u) << "the database holds a music access";
      page.select(IDC_ACCESS, 0);
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  auto held = in_database();
  ASSERT_EQ(held.count(3), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(held[3].text)), "Classic");
  EXPECT_EQ(held[3].typ, VS_MUSIKTYP_RADIO);
  int row = row_named(*browser, "3");
  ASSERT_NE(row, -1) << ::testing::PrintToString(rows(*browser));

  // A new number makes the system hold the channel under it too; the old number stays.
  list_of(*browser).user_select(row);
  menu_command(*browser, kProperties, [&] {
    host.expect_sheet("Music channel", [&](ui::PropertySheet& sheet) {
      sheet.page(0).type(IDC_NUMBER, "5");
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  held = in_database();
  ASSERT_EQ(held.count(5), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(held[5].text)), "Classic");
  EXPECT_EQ(held.count(3), 1u);
  ASSERT_NE(row_named(*browser, "5"), -1) << ::testing::PrintToString(rows(*browser));

  for (const char* number : {"5", "3"}) {
    SCOPED_TRACE(number);
    row = row_named(*browser, number);
    ASSERT_NE(row, -1);
    list_of(*browser).user_select(row);
    menu_command(*browser, kDelete, [&] { host.expect_message("'Classic'", ui::IDYES); });
  }
  held = in_database();
  EXPECT_EQ(held.count(3), 0u);
  EXPECT_EQ(held.count(5), 0u);
  EXPECT_EQ(held.size(), before.size());
  EXPECT_EQ(row_named(*browser, "3"), -1);
  set_feed(false);
}

}  // namespace

// The folder in the drawn German window, as a person's mouse and keys reach it.
class ChannelsWindowTest : public zlt::testing::WindowTest {
 protected:
  static void SetUpTestSuite() {
    WindowTest::SetUpTestSuite();
    use_module_directory_of(CHANNELS_PATH);
  }
  void SetUp() override {
    start("frvmusicchannels-window");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, FEATURES_PATH,
                      CHANNELS_PATH});
    speak(platform::Language::German);
  }
  // Writes `channel` (a music feed on port 1/3/2 or a radio channel playing from it) as a second
  // program.
  void write(uint32_t number, const char* text, vs_musiktyp_t type) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_),
                                                       [&](telvo::ITelvo10* server) {
                                                         vs_musikkanal_t c{};
                                                         c.kanalnr = number;
                                                         std::memcpy(c.text, text, std::strlen(text));
                                                         c.rea = {1, 3, 2};
                                                         c.typ = type;
                                                         vs_bool_t* done = nullptr;
                                                         ASSERT_EQ(server->musikkanal_set(&c, &done), S_OK);
                                                         platform::com::CoTaskMemFree(done);
                                                       });
  }
  std::map<uint32_t, vs_musikkanal_t> in_database() {
    std::map<uint32_t, vs_musikkanal_t> out;
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_),
                                                       [&](telvo::ITelvo10* server) {
                                                         vs_musikkanallist_t* list = nullptr;
                                                         ASSERT_EQ(server->musikkanallist_get(&list), S_OK);
                                                         for (u_int i = 0; i < list->vs_musikkanallist_t_len; ++i)
                                                           out[list->vs_musikkanallist_t_val[i].kanalnr] =
                                                               list->vs_musikkanallist_t_val[i];
                                                         zlt::testing::free_list_answer(list);
                                                       });
    return out;
  }
};

// A click and a Ctrl+click mark two channels, Shift+Down and Shift+Up move the marked range, a
// Shift+click marks the channels between, Ctrl+A marks all; Delete over two asks once with their count, and Yes takes both away, from
// the system and from the list after F5, and leaves the third.
TEST_F(ChannelsWindowTest, TwoMarkedChannelsGoAfterOneQuestionWithTheirCount) {
  write(8, "Feed", VS_MUSIKTYP_MOH);
  for (uint32_t n : {3u, 4u, 6u}) write(n, ("Kanal " + std::to_string(n)).c_str(), VS_MUSIKTYP_RADIO);
  if (HasFatalFailure()) return;
  BrowserApp app;
  zlt::Frames frames(app);
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "Leistungsmerkmale", "Musikkanäle"});
  ASSERT_NE(browser, nullptr);
  use_drawing_host();
  zlt::testing::WindowDriver window = zlt::testing::window_of(frames, browser);
  const std::vector<std::string> all = window.list_rows();
  ASSERT_GE(all.size(), 3u) << ::testing::PrintToString(all);
  ASSERT_TRUE(window.list_takes_several());

  ASSERT_TRUE(window.click_list_row("3"));
  ASSERT_TRUE(window.click_list_row("6", "Ctrl"));
  EXPECT_EQ(window.selected_rows(), (std::vector<std::string>{"3", "6"}));
  ASSERT_TRUE(window.click_list_row("3"));
  window.press_key("Shift+Down");
  EXPECT_EQ(window.selected_rows(), (std::vector<std::string>{"3", "4"}));
  window.press_key("Shift+Up");
  EXPECT_EQ(window.selected_rows(), (std::vector<std::string>{"3"}));
  ASSERT_TRUE(window.click_list_row("6", "Shift"));
  EXPECT_EQ(window.selected_rows(), (std::vector<std::string>{"3", "4", "6"}));
  window.press_key("Ctrl+A");
  EXPECT_EQ(window.selected_rows(), all);

  ASSERT_TRUE(window.click_list_row("3"));
  ASSERT_TRUE(window.click_list_row("6", "Ctrl"));
  const size_t asked = window.modals().size();
  window.answer_modal("Ja");
  window.press_key("Delete");
  ASSERT_EQ(window.modals().size(), asked + 1) << ::testing::PrintToString(window.modals());
  EXPECT_EQ(window.modals().back(),
            "Löschen von Musikkanälen bestätigen: Wollen Sie die 2 markierten Musikkanäle wirklich löschen?");
  const auto held = in_database();
  EXPECT_EQ(held.count(3), 0u);
  EXPECT_EQ(held.count(6), 0u);
  EXPECT_EQ(held.count(4), 1u);
  window.press_key("F5");
  const std::vector<std::string> after = window.list_rows();
  EXPECT_EQ(std::count(after.begin(), after.end(), "3") + std::count(after.begin(), after.end(), "6"), 0)
      << ::testing::PrintToString(after);
  EXPECT_EQ(after.size(), all.size() - 2) << ::testing::PrintToString(after);
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}
