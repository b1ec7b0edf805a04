// A person's selection of a folder's rows in the frame's list, by generated cases through Qt's
// own events on the real view: clicks with and without Ctrl and Shift, Shift and Ctrl with the
// arrows, Home and End, Ctrl+Space, Ctrl+A, clicks into the empty space below the rows and a
// rubber band drawn from there. After every step the rows drawn selected are the rows the list
// holds selected (which the view hands its folder, top to bottom), the row the keys start from
// is the list's focused row, and each step did what a person expects of it: a plain click selects
// its row alone, Ctrl+click turns its row over and leaves the others, Ctrl+Space the same for the
// current row, Ctrl+A selects every row, a click into the space below selects none. A list that
// asks for single selection never holds more than one row. Offscreen and in real X windows.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "qtui/frame.h"
#include "qtui/frame_driver.h"
#include "ui/list_control.h"
#include "ui/window.h"

namespace {

namespace qtui = platform::qtui;
namespace ui = platform::ui;

// The folder's view window: the list whose selection the folder's commands are given.
struct FolderView : ui::Window {
  FolderView() : Window("View") {}
  std::vector<int> clicks;  // the rows NM_CLICK told
  intptr_t on_notify(int, const ui::NotifyBase& block) override {
    if (block.code == ui::NM_CLICK) clicks.push_back(dynamic_cast<const ui::NotifyListView&>(block).item);
    return 0;
  }
};

std::string row_name(int r) { return "Objekt " + std::to_string(r + 1); }

// The frame showing `rows` rows, its window shown and active, with room below the rows.
struct Folder {
  explicit Folder(int rows, bool single) {
    list = view.add(1, ui::Kind::ListView).list.get();
    list->style.single_sel = single;
    list->insert_column(0, ui::ListColumn{"Name", 0, 160, 0});
    list->insert_column(1, ui::ListColumn{"Typ", 1, 80, 0});
    for (int r = 0; r < rows; ++r) {
      ui::ListRow row;
      row.texts = {row_name(r), "Baugruppe"};
      list->insert_item(list->count(), row);
    }
    // Ctrl+A is the view's accelerator: its Select All selects every row of a list that takes
    // several.
    qtui::FrameEvents events;
    events.key = [this](unsigned vk, unsigned mods) {
      if (vk != 'A' || mods != ui::FCONTROL || list->style.single_sel) return;
      for (int r = 0; r < list->count(); ++r) list->set_item_state(r, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    };
    events.after_event = [this] {
      if (after_event) std::exchange(after_event, nullptr)();
    };
    frame = std::make_unique<qtui::Frame>(
        events, [this] {
          qtui::FrameContent c;
          c.title = "Auswahl";
          c.tree = {{0, "Desktop", true, true, true}};
          c.list = list;
          c.view = &view;
          c.list_id = 1;
          return c;
        },
        700, 620);
    frame->show();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* m = qobject_cast<QMainWindow*>(w); m && m->windowTitle() == QStringLiteral("Auswahl")) {
        m->activateWindow();
        QApplication::setActiveWindow(m);
      }
    driver = std::make_unique<qtui::testing::FrameDriver>(*frame);
    driver->settle();
  }
  ~Folder() {
    driver.reset();
    qtui::Frame::dispose(std::move(frame));
    QApplication::processEvents();
  }
  // The names of the rows the list holds selected, top to bottom, and of its focused row.
  std::vector<std::string> held() const {
    std::vector<std::string> out;
    for (int r = list->next_selected(-1); r >= 0; r = list->next_selected(r)) out.push_back(row_name(r));
    return out;
  }
  // The frame's list pane (the item view beside the tree).
  static QTreeView* pane() {
    QTreeView* view = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* m = qobject_cast<QMainWindow*>(w); m && m->windowTitle() == QStringLiteral("Auswahl"))
        for (auto* t : m->findChildren<QTreeView*>())
          if (!qobject_cast<QTreeWidget*>(t)) view = t;
    return view;
  }
  std::string focused() const {
    for (int r = 0; r < list->count(); ++r)
      if (list->item_state(r) & ui::LVIS_FOCUSED) return row_name(r);
    return {};
  }

  FolderView view;
  ui::ListControl* list = nullptr;
  std::function<void()> after_event;  // the program's work once the next event has ended (once)
  std::unique_ptr<qtui::Frame> frame;
  std::unique_ptr<qtui::testing::FrameDriver> driver;
};

// One thing a person does to the list.
struct Step {
  enum Kind { Click,
              Key,
              Space,
              Band };
  Kind kind = Click;
  int row = 0;
  std::string held;  // "", "Ctrl", "Shift", "Ctrl+Shift"
  std::string key;
};

std::ostream& operator<<(std::ostream& os, const Step& s) {
  switch (s.kind) {
    case Step::Click: return os << (s.held.empty() ? "" : s.held + "+") << "click " << row_name(s.row);
    case Step::Key: return os << "key " << s.key;
    case Step::Space: return os << (s.held.empty() ? "" : s.held + "+") << "click below the rows";
    case Step::Band: return os << (s.held.empty() ? "" : s.held + "+") << "rubber band to " << row_name(s.row);
  }
  return os;
}

rc::Gen<Step> step_of(int rows) {
  const auto held = rc::gen::element<std::string>("", "Ctrl", "Shift", "Ctrl+Shift");
  const auto key = rc::gen::element<std::string>("Up", "Down", "Home", "End", "Shift+Up", "Shift+Down", "Shift+Home",
                                                 "Shift+End", "Ctrl+Up", "Ctrl+Down", "Ctrl+Space", "Ctrl+A");
  const auto row = rc::gen::inRange(0, rows);
  return rc::gen::weightedOneOf<Step>({
      {5, rc::gen::map(rc::gen::pair(row, held), [](const std::pair<int, std::string>& p) {
         return Step{Step::Click, p.first, p.second, {}};
       })},
      {5, rc::gen::map(key, [](const std::string& k) { return Step{Step::Key, 0, {}, k}; })},
      {1, rc::gen::map(rc::gen::element<std::string>("", "Ctrl"), [](const std::string& h) {
         return Step{Step::Space, 0, h, {}};
       })},
      {1, rc::gen::map(rc::gen::pair(row, rc::gen::element<std::string>("", "Ctrl")), [](const std::pair<int, std::string>& p) { return Step{Step::Band, p.first, p.second, {}}; })},
  });
}

void select_as_a_person(bool single) {
  qtui::testing::start_offscreen_application("platform_qtui_tests");
  const int rows = *rc::gen::inRange(2, 9);
  const auto steps = *rc::gen::container<std::vector<Step>>(*rc::gen::inRange(1, 16), step_of(rows));
  Folder folder(rows, single);
  qtui::testing::FrameDriver& window = *folder.driver;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    const std::vector<std::string> before = window.selected_rows();
    const std::string current_before = window.current_row();
    switch (s.kind) {
      case Step::Click: RC_ASSERT(window.click_list_row(row_name(s.row), s.held)); break;
      case Step::Key: window.press_key(s.key); break;
      case Step::Space: RC_ASSERT(window.click_list_space(s.held)); break;
      case Step::Band: RC_ASSERT(window.rubber_band_to(row_name(s.row), s.held)); break;
    }
    const std::vector<std::string> drawn = window.selected_rows();
    RC_LOG() << "step " << i + 1 << ": " << s << " -> drawn " << ::testing::PrintToString(drawn) << ", current "
             << window.current_row() << "\n";
    // What is drawn is what the folder is given, in the list's order, and the keys start at the
    // list's focused row.
    RC_ASSERT(drawn == folder.held());
    RC_ASSERT(window.unexpected().empty());
    if (!folder.focused().empty()) RC_ASSERT(window.current_row() == folder.focused());
    if (single) RC_ASSERT(drawn.size() <= 1u);
    // What each step does of its own.
    const std::string name = row_name(s.row);
    auto has = [](const std::vector<std::string>& v, const std::string& r) { return std::count(v.begin(), v.end(), r) > 0; };
    if (s.kind == Step::Click && s.held.empty()) RC_ASSERT(drawn == std::vector<std::string>{name});
    if (s.kind == Step::Click && s.held == "Ctrl" && !single) {
      RC_ASSERT(has(drawn, name) != has(before, name));
      std::vector<std::string> others = drawn, was = before;
      others.erase(std::remove(others.begin(), others.end(), name), others.end());
      was.erase(std::remove(was.begin(), was.end(), name), was.end());
      RC_ASSERT(others == was);
    }
    if (s.kind == Step::Key && s.key == "Ctrl+Space" && !single && !current_before.empty())
      RC_ASSERT(has(drawn, current_before) != has(before, current_before));
    if (s.kind == Step::Key && s.key == "Ctrl+A" && !single) RC_ASSERT(drawn.size() == static_cast<size_t>(rows));
    if (s.kind == Step::Space && s.held.empty()) RC_ASSERT(drawn.empty());
    // Shift+Home and Shift+End from another row take the first or last row in.
    if (s.kind == Step::Key && (s.key == "Shift+Home" || s.key == "Shift+End") && !single) {
      const std::string end = s.key == "Shift+Home" ? row_name(0) : row_name(rows - 1);
      if (current_before != end) RC_ASSERT(has(drawn, end));
    }
    if (s.kind == Step::Band && s.held.empty() && !single) {
      // From below the rows up to a row: that row and every one under it.
      std::vector<std::string> want;
      for (int r = s.row; r < rows; ++r) want.push_back(row_name(r));
      RC_ASSERT(drawn == want);
    }
  }
}

class SelectionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qtui::testing::start_offscreen_application("platform_qtui_tests"); }
};

RC_GTEST_PROP(SelectionProperty, TheRowsDrawnSelectedAreTheRowsTheFolderIsGiven, ()) { select_as_a_person(false); }
RC_GTEST_PROP(SelectionProperty, AListOfSingleSelectionKeepsOneRow, ()) { select_as_a_person(true); }

// The program's own selection of several rows (the rows a command made) is drawn as it is, and a
// person's Ctrl+click then adds to it.
TEST_F(SelectionTest, TheProgramsOwnSelectionOfSeveralRowsIsDrawnAndKeptByCtrlClick) {
  Folder folder(5, false);
  folder.list->select_only(1);
  folder.list->set_item_state(3, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  folder.frame->refresh();
  qtui::testing::FrameDriver& window = *folder.driver;
  EXPECT_EQ(window.selected_rows(), (std::vector<std::string>{"Objekt 2", "Objekt 4"}));
  folder.view.clicks.clear();
  ASSERT_TRUE(window.click_list_row("Objekt 5", "Ctrl"));
  EXPECT_EQ(window.selected_rows(), (std::vector<std::string>{"Objekt 2", "Objekt 4", "Objekt 5"}));
  EXPECT_EQ(folder.held(), window.selected_rows());
  // The folder's view hears of the person's selection once, on the row clicked.
  EXPECT_EQ(folder.view.clicks, (std::vector<int>{4}));
  // Shift+Up from there takes the row above in; the list holds the same rows.
  window.press_key("Shift+Up");
  EXPECT_EQ(folder.held(), window.selected_rows());
  EXPECT_EQ(folder.focused(), "Objekt 4");
}

// A selection the program makes after a person's click, before the click has reached the list
// (the program's own rows drawn within the same turn), is the one drawn and kept: the person's
// older one is not put over it.
TEST_F(SelectionTest, TheProgramsSelectionMadeAfterAPersonsClickIsTheOneKept) {
  Folder folder(5, false);
  folder.list->select_only(0);
  folder.list->set_item_state(1, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  folder.frame->refresh();
  QTreeView* view = folder.pane();
  ASSERT_NE(view, nullptr);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    view->visualRect(view->model()->index(3, 0)).center());
  folder.list->select_only(0);
  folder.frame->refresh();
  folder.driver->settle();
  EXPECT_EQ(folder.driver->selected_rows(), (std::vector<std::string>{"Objekt 1"}));
  EXPECT_EQ(folder.held(), (std::vector<std::string>{"Objekt 1"}));
}

// The program's work once a person's Ctrl+click has reached the list takes the person's next
// Ctrl+click (a wait for a system keeps taking input) and draws the window again before that click
// has reached the list: both clicks are kept, drawn and held, the second not drawn over by the
// list's selection of the first.
TEST_F(SelectionTest, ACtrlClickMadeWhileTheProgramsWorkAfterTheLastOneRunsIsKept) {
  Folder folder(5, false);
  folder.list->select_only(0);
  folder.frame->refresh();
  qtui::testing::FrameDriver& window = *folder.driver;
  QTreeView* view = folder.pane();
  ASSERT_NE(view, nullptr);
  bool taken = false;
  folder.after_event = [&] {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, view->visualRect(view->model()->index(4, 0)).center());
    taken = true;
    folder.frame->refresh();
  };
  ASSERT_TRUE(window.click_list_row("Objekt 3", "Ctrl"));
  ASSERT_TRUE(taken) << "the program's work after the first click did not run";
  EXPECT_EQ(window.selected_rows(), (std::vector<std::string>{"Objekt 1", "Objekt 3", "Objekt 5"}))
      << "the second Ctrl+click was drawn over";
  EXPECT_EQ(folder.held(), window.selected_rows());
}

}  // namespace
