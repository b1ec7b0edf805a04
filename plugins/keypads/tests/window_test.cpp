// The attendant-keypad folder in the real window, in German, on the test catalogue's offline
// system (its real offline database): a person sets up a keypad on a Clarifon 44 handset from
// the folder's menu, finds its row, opens its sheet and deletes it; a Setup the system refuses
// shows a box that says why and leaves the folder, the terminal and the numbering plan as they
// were. What the system holds is read back by a second program (a session of its own).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "offline_session.h"
#include "platform/com/runtime.h"
#include "stored_keypads.h"
#include "qtui/render.h"
#include "window_test_support.h"

namespace {

using platform::com::S_OK;
using platform::qtui::testing::ModalWindow;
using zlt::testing::free_list_answer;
using zlt::testing::WindowDriver;

constexpr unsigned kControllerSlot = 17, kPort = 9;  // the controller and one of its handset ports

std::string Number(const vs_tlnrnr_t& n) { return std::string(n.tlnrnr, strnlen(n.tlnrnr, 4)); }

class KeypadsWindowTest : public zlt::testing::WindowTest {
 protected:
  static void SetUpTestSuite() {
    WindowTest::SetUpTestSuite();
    use_module_directory_of(KEYPADS_PATH);
  }
  void SetUp() override {
    start("frvkeypads-window", /*hive_files=*/true);
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, FEATURES_PATH,
                      KEYPADS_PATH, DIALOG_PATH});
    use_drawing_host();
  }
  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }
  // A Clarifon 44 handset on a port of the controller, made by a second program; its number.
  std::string make_handset() {
    std::string number;
    in_own_session([&](telvo::ITelvo10* server) {
      vs_rainfo2list_t* frames = nullptr;
      ASSERT_EQ(server->rainfo2list_get(&frames), S_OK);
      vs_bginfo3list_t* modules = nullptr;
      ASSERT_EQ(server->bginfo3list_get(frames->vs_rainfo2list_t_val[0].raid, &modules), S_OK);
      vs_id_t controller{};
      for (u_int i = 0; i < modules->vs_bginfo3list_t_len; ++i)
        if (modules->vs_bginfo3list_t_val[i].ebplnr == kControllerSlot) controller = modules->vs_bginfo3list_t_val[i].bgid;
      free_list_answer(modules);
      free_list_answer(frames);
      vs_eginfo2_t* proposal = nullptr;
      ASSERT_EQ(server->eg_default2(controller, kPort, VS_EGTYP_PP_QZ44, &proposal), S_OK);
      vs_eginfo2_t* made = nullptr;
      ASSERT_EQ(server->eg_create2(proposal, &made), S_OK);
      number = Number(made->rnr);
      platform::com::CoTaskMemFree(proposal);
      platform::com::CoTaskMemFree(made);
    });
    return number;
  }
  // The keypads the system holds.
  std::vector<vs_vteldatinfo_t> stored() {
    std::vector<vs_vteldatinfo_t> out;
    in_own_session([&](telvo::ITelvo10* s) {
      out = frvkeypads_test::StoredKeypads(s);
    });
    return out;
  }
  // What the numbering plan says the number is (its kind of owner), and the terminal's console
  // mark as its record gives it.
  std::string owner_kind(const std::string& number) {
    std::string kind;
    in_own_session([&](telvo::ITelvo10* s) {
      vs_tlnrnr_t n{};
      std::memcpy(n.tlnrnr, number.data(), number.size());
      vs_rnrinfo_t* info = nullptr;
      ASSERT_EQ(s->rnrinfo_get(&n, &info), S_OK);
      kind = std::to_string(info->rnrtyp) + "/" + std::to_string(info->egtyp) + "/" + std::to_string(info->egtyphw);
      platform::com::CoTaskMemFree(info);
    });
    return kind;
  }

  // The handset's number as the only member of a new hunt group.
  void join_hunt_group(const std::string& number) {
    in_own_session([&](telvo::ITelvo10* s) {
      vs_sasinfo2_t group{};
      std::memcpy(group.sasrnr.tlnrnr, "777", 3);
      group.sastyp = VS_SASTYP_TLN;
      group.sasart = VS_SASART_NORMOWA;
      group.suchart = VS_SASSUCHART_LINEAR;
      vs_sasinfo2_t* made = nullptr;
      ASSERT_EQ(s->sas2_create(&group, &made), S_OK);
      vs_sastlninfo_t* member = nullptr;
      ASSERT_EQ(s->sastlninfo_default(made->sasid, &member), S_OK);
      member->pos = 1;
      std::memset(member->tlnrnr.tlnrnr, 0, sizeof member->tlnrnr.tlnrnr);
      std::memcpy(member->tlnrnr.tlnrnr, number.data(), number.size());
      vs_sastlninfo_t* joined = nullptr;
      ASSERT_EQ(s->sastlninfo_set(member, &joined), S_OK);
      platform::com::CoTaskMemFree(made);
      platform::com::CoTaskMemFree(member);
      platform::com::CoTaskMemFree(joined);
    });
  }

  // The window on the keypad folder.
  void open_folder(WindowDriver& w) {
    for (const char* step : {"Head office (offline)", "Leistungsmerkmale", "Vermittlungsplätze (VTln)"})
      ASSERT_TRUE(w.double_click_list_row(step)) << step << ": " << ::testing::PrintToString(w.list_rows());
  }
  // Setup from the folder's menu: the handset's number typed, access chosen, OK; what the
  // boxes met on the way said.
  std::vector<std::string> set_up(WindowDriver& w, const std::string& number, bool& closed) {
    std::vector<std::string> boxes;
    w.handle_modal([&](ModalWindow& m) {
      for (int i = 0; i < 3; ++i)
        w.handle_modal([&](ModalWindow& box) {
          boxes.push_back(box.box_text());
          box.press("OK");
        });
      ASSERT_TRUE(m.type("", number)) << ::testing::PrintToString(m.fields());
      if (m.select_page(1) && m.current_page() == 1) {  // a refusal keeps the first page
        m.choose_empty_combo();                         // the access, when none is shown
        ASSERT_TRUE(m.select_page(0));
      }
      m.press_sheet("ok");
      closed = !m.open();
      if (!closed) m.press_sheet("cancel");
    });
    EXPECT_TRUE(w.context_menu("", "Einrichten")) << ::testing::PrintToString(w.last_menu());
    w.forget_answers();  // the boxes that did not come
    return boxes;
  }
};

TEST_F(KeypadsWindowTest, AKeypadSetUpOnAHandsetHasARowThatOpensAndDeletes) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  const std::string number = make_handset();
  ASSERT_FALSE(number.empty());
  const std::string plain = owner_kind(number);
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
  open_folder(w);
  if (HasFatalFailure()) return;
  const std::vector<std::string> before = w.list_rows();

  bool closed = false;
  const std::vector<std::string> boxes = set_up(w, number, closed);
  EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
  EXPECT_TRUE(closed);
  std::vector<vs_vteldatinfo_t> now = stored();
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(Number(now[0].egrnr), number);
  // The row is there without F5, and after it.
  std::vector<std::string> rows = w.list_rows();
  EXPECT_EQ(rows.size(), before.size() + 1) << ::testing::PrintToString(rows);
  w.press_key("F5");
  rows = w.list_rows();
  ASSERT_EQ(rows.size(), before.size() + 1) << ::testing::PrintToString(rows);

  // With its row selected the toolbar's Properties and Delete are offered, as its menu offers them.
  ASSERT_TRUE(w.click_list_row(rows.back()));
  EXPECT_TRUE(w.toolbar_enabled("Eigenschaften")) << ::testing::PrintToString(w.toolbar_buttons());
  EXPECT_TRUE(w.toolbar_enabled("Löschen")) << ::testing::PrintToString(w.toolbar_buttons());
  std::vector<std::string> page;
  w.handle_modal([&](ModalWindow& m) {
    page = m.page_lines();
    m.press_sheet("cancel");
  });
  ASSERT_TRUE(w.toolbar("Eigenschaften"));
  EXPECT_FALSE(page.empty()) << "the toolbar's Properties opened no sheet";

  // Its sheet opens on the keypad: the terminal's number, read-only.
  std::string header, shown;
  w.handle_modal([&](ModalWindow& m) {
    for (const auto& f : m.fields())
      if (f.kind == "edit" && f.value == number && !f.editable) shown = f.value;
    const std::vector<std::string> lines = m.page_lines();
    if (!lines.empty()) header = lines.front();
    m.press_sheet("cancel");
  });
  ASSERT_TRUE(w.context_menu(rows.back(), "Eigenschaften")) << ::testing::PrintToString(w.last_menu());
  EXPECT_EQ(shown, number);
  EXPECT_EQ(header.rfind("VTln " + number + " Mandant/Bereich 1", 0), 0u) << header;

  // Delete asks once and takes the keypad back: the terminal is what it was.
  std::string question;
  w.handle_modal([&](ModalWindow& box) {
    question = box.box_text();
    box.press("Ja");
  });
  ASSERT_TRUE(w.context_menu(rows.back(), "Löschen")) << ::testing::PrintToString(w.last_menu());
  EXPECT_NE(question.find(number), std::string::npos) << question;
  EXPECT_TRUE(stored().empty());
  EXPECT_EQ(w.list_rows(), before);
  EXPECT_EQ(owner_kind(number), plain);
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

// Two rows taken by a click and a Ctrl+click go with one question that counts them. The first
// keypad set up is its tenant's master, which stays while the others are there: the two others
// are deleted.
TEST_F(KeypadsWindowTest, TwoSelectedKeypadsAreDeletedWithOneQuestion) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  const std::string master = make_handset(), second = make_handset(), third = make_handset();
  ASSERT_FALSE(master.empty() || second.empty() || third.empty());
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
  open_folder(w);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(w.list_rows().empty());
  bool closed = false;
  for (const std::string& number : {master, second, third}) ASSERT_TRUE(set_up(w, number, closed).empty()) << number;
  ASSERT_EQ(stored().size(), 3u);
  ASSERT_EQ(w.list_rows().size(), 3u) << ::testing::PrintToString(w.list_rows());

  // The rows read alike (their tenant): clicked by their places, the master's first.
  ASSERT_TRUE(w.click_list_row_at(1));
  ASSERT_TRUE(w.click_list_row_at(2, "Ctrl"));
  ASSERT_EQ(w.selected_rows().size(), 2u);
  std::vector<std::string> questions;
  w.handle_modal([&](ModalWindow& box) {
    questions.push_back(box.box_text());
    box.press("Ja");
  });
  ASSERT_TRUE(w.toolbar("Löschen")) << ::testing::PrintToString(w.toolbar_buttons());
  EXPECT_EQ(questions, (std::vector<std::string>{"Möchten Sie die 2 VTln-Tastenfelder wirklich löschen?"}));
  const std::vector<vs_vteldatinfo_t> left = stored();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(Number(left[0].egrnr), master);
  EXPECT_EQ(w.list_rows().size(), 1u);
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

// A Setup that cannot be made says why in a box and leaves everything as it was: the system
// refuses a handset that is a hunt group's member, and the sheet, before the system is asked,
// a handset that carries a keypad in the only tenant that can be chosen.
TEST_F(KeypadsWindowTest, ARefusedSetupSaysWhyAndChangesNothing) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  const std::string member = make_handset(), carrier = make_handset();
  ASSERT_FALSE(member.empty());
  ASSERT_FALSE(carrier.empty());
  join_hunt_group(member);
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
  open_folder(w);
  if (HasFatalFailure()) return;
  bool closed = false;
  ASSERT_TRUE(set_up(w, carrier, closed).empty());
  ASSERT_EQ(stored().size(), 1u);
  const struct {
    const std::string& number;
    std::string box;
  } cases[] = {
      {member, "Das Endgerät ist Mitglied eines Sammelanschlusses"},
      {carrier, "Das Endgerät " + carrier + " trägt bereits in jedem wählbaren Mandanten/Bereich ein VTln-Tastenfeld."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    const std::string kind = owner_kind(c.number);
    const std::vector<std::string> rows = w.list_rows();
    const std::vector<vs_vteldatinfo_t> before = stored();
    const std::vector<std::string> boxes = set_up(w, c.number, closed);
    EXPECT_FALSE(closed) << "the sheet stays with what was typed";
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), boxes[0]), static_cast<long>(boxes.size()))
        << "one reason: " << ::testing::PrintToString(boxes);
    EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
    EXPECT_EQ(owner_kind(c.number), kind);
    EXPECT_EQ(stored().size(), before.size());
    w.press_key("F5");
    EXPECT_EQ(w.list_rows(), rows);
  }
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

}  // namespace
