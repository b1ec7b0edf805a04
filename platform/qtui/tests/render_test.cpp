#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QTest>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "form.h"
#include "frvtop_res.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "gallery_res.h"
#include "qtshot_res.h"
#include "qtui/frame_driver.h"
#include "qtui/qt_host.h"
#include "qtui/render.h"
#include "testing/bounded_wait.h"
#include "ui/dialog.h"
#include "ui/grid.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/tree_control.h"

namespace {

using namespace platform;
using ui::Lang;

// A folder of the test's own below TMPDIR for the files it writes, removed with what it holds.
struct ScratchFolder {
  const std::string path = make_temp_dir("qtui-render");
  ~ScratchFolder() { remove_tree(path); }
};

class QtUi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qtui::testing::start_offscreen_application("platform_qtui_tests"); }

  static const qtui::ControlShot& control(const qtui::Shot& s, int id) {
    for (const auto& c : s.controls)
      if (c.id == id) return c;
    throw std::out_of_range("no control " + std::to_string(id));
  }
};

TEST_F(QtUi, TextsThatDoNotFitAreClippedAndOthersAreNot) {
  const auto shot = qtui::render_template(qtshot_resources(), 1, Lang::En, "");
  EXPECT_TRUE(control(shot, 1001).clipped);   // wrapped static needing more lines than fit
  EXPECT_TRUE(control(shot, 1002).clipped);   // button caption wider than the button
  EXPECT_FALSE(control(shot, 1003).clipped);  // check box with room to spare
  EXPECT_FALSE(shot.clean());
}

TEST_F(QtUi, OverlappingControlsAreListedButAFrameAroundThemIsNot) {
  const auto shot = qtui::render_template(qtshot_resources(), 2, Lang::En, "");
  ASSERT_EQ(shot.overlaps.size(), 1u);
  EXPECT_EQ(shot.overlaps[0], std::make_pair(1001, 1002));
}

TEST_F(QtUi, DialogUnitsScaleWithTheDialogFontsBaseUnits) {
  // DejaVu Sans 8 pt has base units 7 x 13: a 186 x 130 template is 325 x 211 pixels.
  const auto shot = qtui::render_template(qtshot_resources(), 3, Lang::En, "");
  EXPECT_EQ(shot.width, 325);
  EXPECT_EQ(shot.height, 211);
  EXPECT_EQ(control(shot, 1001).rect, (ui::Rect{14, 26, 14 + 70, 26 + 19}));
}

TEST_F(QtUi, TemplatesWithoutRectanglesGetAFormLayout) {
  for (Lang lang : {Lang::En, Lang::De, Lang::Fr}) {
    SCOPED_TRACE(qtui::lang_code(lang));
    const auto shot = qtui::render_template(gallery_resources(), 101, lang, "");
    EXPECT_TRUE(shot.clean()) << qtui::to_json(shot);
    // "IP address:" labels the address on its row; the radios stack above it.
    const auto& label = control(shot, 1004).rect;
    const auto& field = control(shot, 1005).rect;
    EXPECT_LT(label.right, field.left);
    EXPECT_LT(field.top, label.bottom);
    EXPECT_LT(label.top, field.bottom);
    EXPECT_LT(control(shot, 1002).rect.bottom, control(shot, 1003).rect.top + 1);
    EXPECT_LE(control(shot, 1003).rect.bottom, field.top);
    // OK and Cancel sit in the button row below everything else.
    EXPECT_GE(control(shot, 1).rect.top, control(shot, 1008).rect.bottom);
  }
}

TEST_F(QtUi, HintedControlsSitOnTheirGridCells) {
  for (Lang lang : {Lang::En, Lang::De, Lang::Fr}) {
    SCOPED_TRACE(qtui::lang_code(lang));
    const auto shot = qtui::render_template(gallery_resources(), 103, lang, "");
    EXPECT_TRUE(shot.clean()) << qtui::to_json(shot);
    auto rect = [&](int id) { return control(shot, id).rect; };
    auto middle = [&](int id) { return (rect(id).top + rect(id).bottom) / 2; };
    // One row: the same height on the page, columns from left to right.
    for (auto [a, b] : {std::pair{1001, 1002}, {1003, 1004}, {1004, 1005}}) {
      EXPECT_NEAR(middle(a), middle(b), 3) << a << " " << b;
      EXPECT_LE(rect(a).right, rect(b).left) << a << " " << b;
    }
    // Columns line up across rows; a span of two reaches as far as the second column's end.
    EXPECT_EQ(rect(1002).left, rect(1004).left);
    EXPECT_EQ(rect(1002).right, rect(1005).right);
    EXPECT_GT(rect(1002).width(), rect(1004).width());
    EXPECT_EQ(rect(1006).left, rect(1001).left);
    // Rows follow their numbers, not the listing order; a new group starts after a line, twice
    // the rows' spacing and more below the row before.
    EXPECT_LE(rect(1002).bottom, rect(1004).top);
    EXPECT_LE(rect(1006).bottom, rect(1009).top);
    EXPECT_GT(rect(1006).top - rect(1005).bottom, 2 * (rect(1009).top - rect(1006).bottom));
    // Controls without hints follow below the grid; OK and Cancel below them.
    EXPECT_LE(rect(1009).bottom, rect(1007).top);
    EXPECT_LE(rect(1007).bottom, rect(1008).top);
    EXPECT_LE(rect(1008).bottom, rect(1).top);
  }
}

TEST_F(QtUi, ClockPageFollowsItsGrid) {
  for (Lang lang : {Lang::En, Lang::De, Lang::Fr}) {
    SCOPED_TRACE(qtui::lang_code(lang));
    const auto shot = qtui::render_template(frvtop_resources(), 232, lang, "");
    EXPECT_TRUE(shot.clean()) << qtui::to_json(shot);
    auto rect = [&](int id) { return control(shot, id).rect; };
    auto middle = [&](int id) { return (rect(id).top + rect(id).bottom) / 2; };
    // Rows: system time, its button, time zone, synchronization with Test and Update now,
    // server, last and next synchronization; the labels of column 0 left of their fields.
    for (auto row : std::vector<std::vector<int>>{{1151, 212, 208}, {275, 272}, {270, 213, 211}, {271, 245},
                                                  {273, 262}, {274, 263}})
      for (size_t i = 1; i < row.size(); ++i) {
        EXPECT_NEAR(middle(row[i - 1]), middle(row[i]), 3) << row[i - 1] << " " << row[i];
        EXPECT_LE(rect(row[i - 1]).right, rect(row[i]).left) << row[i - 1] << " " << row[i];
      }
    for (int id : {212, 210, 272, 245, 262, 263}) EXPECT_EQ(rect(id).left, rect(212).left) << id;
    EXPECT_EQ(rect(210).right, rect(208).right);  // span 2
    EXPECT_EQ(rect(272).right, rect(208).right);
    EXPECT_EQ(rect(262).right, rect(213).right);  // span 3
    EXPECT_EQ(rect(245).right, rect(211).right);  // span 4
    for (auto [above, below] : {std::pair{212, 210}, {210, 272}, {272, 270}, {270, 245}, {245, 262}, {262, 263}})
      EXPECT_LE(rect(above).bottom, rect(below).top) << above << " " << below;
  }
}

TEST_F(QtUi, BadGridHintsAreTracedAndLeftOut) {
  // The table generator refuses these; a table made by other means still draws.
  const ScratchFolder scratch;
  const std::string log = scratch.path + "/qtui_hints.log";
  setenv("FRV_TRACE", "qtui:1", 1);
  setenv("FRV_TRACE_FILE", log.c_str(), 1);
  platform::trace_reload_settings();
  static const ui::DialogRes dialogs[] = {{7, 0, {"Bad hints"}, {}, ""}};
  static const ui::ControlRes controls[] = {
      {7, 1, ui::Kind::Edit, 0, {}, {}, "row=x"},
      {7, 2, ui::Kind::Edit, 0, {}, {}, "row=0;colour=2"},
      {7, 3, ui::Kind::Edit, 0, {}, {}, "row=1;col=100"},
      {7, 4, ui::Kind::Edit, 0, {}, {}, "row=1;col=0;span=2"},
      {7, 5, ui::Kind::Edit, 0, {}, {}, "row=1;col=1"},
  };
  const ui::ModuleResources module{"bad", dialogs, controls, {}, {}, {}, {}};
  const auto shot = qtui::render_template(module, 7, Lang::En, "");
  unsetenv("FRV_TRACE");
  unsetenv("FRV_TRACE_FILE");
  platform::trace_reload_settings();
  EXPECT_EQ(shot.controls.size(), 5u);
  std::ifstream in(log);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  for (const char* message : {"control 1: hint \"row=x\" is no number from 0 to 99",
                              "control 2: hint \"colour=2\" is unknown",
                              "control 3: hint \"col=100\" is no number from 0 to 99",
                              "control 5: row 1, column 1 is taken already"})
    EXPECT_NE(text.find(message), std::string::npos) << message << "\n" << text;
  // Control 1 keeps the automatic layout: below the grid.
  EXPECT_GE(control(shot, 1).rect.top, control(shot, 4).rect.bottom);
}

// A group whose rows are all hidden draws no line of its own: the lines before and after it
// would lie on top of each other. Lines around visible groups stay.
TEST_F(QtUi, AHiddenGroupOfRowsLeavesOneSeparator) {
  static const ui::DialogRes dialogs[] = {{8, 0, {"Groups"}, {}, ""}};
  static const ui::ControlRes hidden[] = {
      {8, 1, ui::Kind::Edit, 0, {}, {}, "row=0;col=0"},
      {8, 2, ui::Kind::Edit, 0x100, {}, {}, "row=1;col=0;newgroup"},
      {8, 3, ui::Kind::Edit, 0x100, {}, {}, "row=2;col=0"},
      {8, 4, ui::Kind::Edit, 0, {}, {}, "row=3;col=0;newgroup"},
      {8, 5, ui::Kind::Edit, 0x100, {}, {}, "row=4;col=0;newgroup"},
  };
  static const ui::ControlRes shown[] = {
      {8, 1, ui::Kind::Edit, 0, {}, {}, "row=0;col=0"},
      {8, 2, ui::Kind::Edit, 0, {}, {}, "row=1;col=0;newgroup"},
      {8, 4, ui::Kind::Edit, 0, {}, {}, "row=3;col=0;newgroup"},
  };
  const ui::ModuleResources with_hidden{"groups", dialogs, hidden, {}, {}, {}, {}};
  const auto one = qtui::render_template(with_hidden, 8, Lang::En, "");
  ASSERT_EQ(one.separators.size(), 1u) << qtui::to_json(one);
  EXPECT_GE(one.separators[0].top, control(one, 1).rect.bottom);
  EXPECT_LE(one.separators[0].bottom, control(one, 4).rect.top);
  EXPECT_TRUE(one.clean()) << qtui::to_json(one);
  const ui::ModuleResources all_shown{"groups", dialogs, shown, {}, {}, {}, {}};
  const auto two = qtui::render_template(all_shown, 8, Lang::En, "");
  EXPECT_EQ(two.separators.size(), 2u);
  EXPECT_TRUE(two.clean()) << qtui::to_json(two);
  // Two lines with nothing between them are refused by the check.
  qtui::Shot stacked = two;
  stacked.separators = {two.separators[0], two.separators[0]};
  EXPECT_FALSE(stacked.clean());
}

TEST_F(QtUi, GeometryJsonEscapesTexts) {
  qtui::Shot s;
  s.module = "m";
  s.template_id = 4;
  s.controls.push_back({7, ui::Kind::Static, "say \"hi\"\\\n", {1, 2, 11, 22}, true, false, true, {}, {}, -1, false});
  s.overlaps.emplace_back(7, 8);
  const std::string j = qtui::to_json(s);
  EXPECT_NE(j.find(R"("text": "say \"hi\"\\\n")"), std::string::npos) << j;
  EXPECT_NE(j.find(R"("rect": [1, 2, 10, 20], "visible": true, "enabled": false, "clipped": true)"), std::string::npos) << j;
  EXPECT_NE(j.find(R"("overlaps": [[7, 8]])"), std::string::npos) << j;
}

TEST_F(QtUi, CompletionListSitsUnderItsEditAndMayCoverOnlyWhatIsBelow) {
  const auto shot = qtui::render_template(qtshot_resources(), 4, Lang::En, "");
  ASSERT_EQ(shot.popups.size(), 1u) << qtui::to_json(shot);
  const auto& p = shot.popups[0];
  const auto& edit = control(shot, 1001).rect;
  EXPECT_EQ(p.anchor, 1001);
  EXPECT_EQ(p.rect.top, edit.bottom);
  EXPECT_EQ(p.rect.left, edit.left);
  EXPECT_GT(p.rect.width(), edit.width());  // widened for its long row, which is then not cut
  EXPECT_FALSE(p.clipped);
  EXPECT_EQ(p.selected, 2);
  // The check box below the edit is covered; the static beside the edit is an overlap.
  EXPECT_EQ(p.covers, std::vector<int>{1003});
  EXPECT_EQ(shot.overlaps, (std::vector<std::pair<int, int>>{{1001, 1002}})) << qtui::to_json(shot);
  EXPECT_NE(qtui::to_json(shot).find(R"("rows": 4, "selected": 2, "clipped": false, "covers": [1003])"), std::string::npos);
}

TEST_F(QtUi, CompletionListLeavingTheDialogIsClipped) {
  const auto shot = qtui::render_template(qtshot_resources(), 5, Lang::En, "");
  ASSERT_EQ(shot.popups.size(), 1u);
  EXPECT_TRUE(shot.popups[0].clipped);
  EXPECT_FALSE(shot.clean());
}

TEST_F(QtUi, CompletionListFollowsTheModel) {
  ui::Window window("Dialog");
  window.add(1001, ui::Kind::Edit);
  QWidget root;
  root.setAttribute(Qt::WA_DontShowOnScreen);
  qtui::Form form = qtui::build_form(window, nullptr, 0, &root, {});
  root.resize(300, 400);
  root.show();
  QApplication::processEvents();
  EXPECT_TRUE(form.popups.empty());  // nothing made while no list is open

  auto& popup = window.ctl(1001).popup;
  for (int i = 0; i < 12; ++i) popup.rows.push_back("1" + std::to_string(i));
  popup.selected = 9;
  popup.top = 4;
  popup.visible = true;
  qtui::sync_form(window, form);
  auto* list = qobject_cast<QListWidget*>(form.popups.at(1001));
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->isVisible());
  EXPECT_EQ(list->count(), 12);
  EXPECT_EQ(list->currentRow(), 9);
  const int row = list->sizeHintForRow(0), frame = 2 * list->frameWidth();
  EXPECT_EQ(list->height(), 8 * row + frame);  // at most eight rows; the rest scroll
  EXPECT_EQ(list->indexAt(QPoint(2, 1)).row(), 4);
  EXPECT_EQ(list->y(), form.widgets.at(1001)->geometry().bottom() + 1);

  popup.rows.resize(3);
  popup.selected = -1;
  popup.top = 0;
  qtui::sync_form(window, form);
  EXPECT_EQ(list->height(), 3 * row + frame);
  EXPECT_TRUE(list->selectedItems().empty());

  popup.visible = false;
  qtui::sync_form(window, form);
  EXPECT_FALSE(list->isVisible());
}

// A page that makes an edit read-only while it runs (a release that fixes the number) shows it so.
TEST_F(QtUi, ReadOnlyEditFollowsTheModel) {
  ui::Window window("Dialog");
  window.add(1001, ui::Kind::Edit);
  QWidget root;
  qtui::Form form = qtui::build_form(window, nullptr, 0, &root, {});
  auto* edit = qobject_cast<QLineEdit*>(form.widgets.at(1001));
  ASSERT_NE(edit, nullptr);
  EXPECT_FALSE(edit->isReadOnly());
  window.ctl(1001).style |= ui::kStyleReadOnly;
  qtui::sync_form(window, form);
  EXPECT_TRUE(edit->isReadOnly());
  window.ctl(1001).style &= ~ui::kStyleReadOnly;
  qtui::sync_form(window, form);
  EXPECT_FALSE(edit->isReadOnly());
  // A text the program sets: a field the person types in keeps its width and scrolls, a
  // read-only one keeps room for the whole text.
  const std::string text = "Plusieurs types de carte, 2 cartes sélectionnées";
  const int need = edit->fontMetrics().horizontalAdvance(QString::fromStdString(text));
  window.set_text(1001, text);
  qtui::sync_form(window, form);
  EXPECT_LT(edit->minimumWidth(), need);
  window.ctl(1001).style |= ui::kStyleReadOnly;
  qtui::sync_form(window, form);
  EXPECT_GT(edit->minimumWidth(), need);
}

// A report list shows the model's columns and rows (texts the owner supplies included) and
// follows later rows and the selection.
TEST_F(QtUi, ReportListFollowsTheModel) {
  ui::Window window("Dialog");
  ui::ListControl& list = *window.add(1001, ui::Kind::ListView).list;
  list.insert_column(0, ui::ListColumn{"Date", ui::LVCFMT_LEFT, 80});
  list.insert_column(1, ui::ListColumn{"Name", ui::LVCFMT_LEFT, 120});
  list.insert_item(0, ui::ListRow{{}, {"01/01/2026", "Erika"}});
  QWidget root;
  qtui::Form form = qtui::build_form(window, nullptr, 0, &root, {});
  auto* tree = qobject_cast<QTreeWidget*>(form.widgets.at(1001));
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->columnCount(), 2);
  EXPECT_EQ(tree->headerItem()->text(1).toStdString(), "Name");
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->text(1).toStdString(), "Erika");

  list.insert_item(1, ui::ListRow{{}, {"02/01/2026", "Max"}});
  list.select_only(1);
  qtui::sync_form(window, form);
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(1)->text(1).toStdString(), "Max");
  EXPECT_FALSE(tree->topLevelItem(0)->isSelected());
  EXPECT_TRUE(tree->topLevelItem(1)->isSelected());
}

// A window filled by its class is drawn as it stands: an edit's '&' is text, not a mnemonic,
// and counts for whether the text fits.
TEST_F(QtUi, FilledWindowIsDrawnWithItsTexts) {
  ui::set_language(Lang::En);
  ui::Window window("Dialog");
  ui::build_from_template(window, ui::ResourceRef{&gallery_resources()}, 2);
  ui::set_language(std::nullopt);
  window.set_text(1002, "Smith & Sons");
  const qtui::Shot shot = qtui::render_window(window, gallery_resources(), 2, Lang::En, "Name", "");
  EXPECT_EQ(control(shot, 1002).text, "Smith & Sons");
  EXPECT_FALSE(control(shot, 1002).clipped);
  window.set_text(1002, std::string(300, 'W'));
  EXPECT_TRUE(control(qtui::render_window(window, gallery_resources(), 2, Lang::En, "Name", ""), 1002).clipped);
}

// A dialog that records what it was given when OK saved it.
class NameDialog : public ui::Dialog {
 public:
  NameDialog() : Dialog(ui::ResourceRef{&gallery_resources()}, 2) {}
  std::string saved;

 protected:
  void on_ok() override {
    saved = text(1002);
    end_dialog(ui::IDOK);
  }
};

TEST_F(QtUi, HostRunsTheModelDialogUntilItEnds) {
  qtui::QtHost host;
  ui::HostScope scope(host);
  {
    NameDialog d;
    QTimer::singleShot(0, [] {
      QWidget* w = QApplication::activeModalWidget();
      ASSERT_NE(w, nullptr);
      QLineEdit* plain = w->findChildren<QLineEdit*>().front();
      plain->setFocus();
      plain->insert(QStringLiteral("Zentrale"));  // as typed: textEdited reaches the model
      for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("OK")) b->click();
    });
    EXPECT_EQ(d.do_modal(), ui::IDOK);
    EXPECT_EQ(d.saved, "Zentrale");
  }
  {
    NameDialog d;
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_EQ(d.do_modal(), ui::IDCANCEL);  // closing the window is Cancel
    EXPECT_EQ(d.saved, "");
  }
}

// Presses the sheet's button with caption `text` once the sheet runs.
void press_later(const QString& text) {
  QTimer::singleShot(0, [text] {
    QWidget* w = QApplication::activeModalWidget();
    ASSERT_NE(w, nullptr);
    for (QPushButton* b : w->findChildren<QPushButton*>())
      if (b->text() == text && b->isVisible() && b->isEnabled()) return b->click();
    ADD_FAILURE() << "no button " << text.toStdString();
    w->close();
  });
}

TEST_F(QtUi, HostRunsSheetsThroughTheirButtons) {
  qtui::QtHost host;
  ui::HostScope scope(host);
  ui::ModuleScope module(qtshot_resources());
  {
    ui::PropertySheet sheet("Options");
    sheet.add_page(std::make_shared<ui::PropertyPage>(ui::ResourceRef{&qtshot_resources()}, 3));
    press_later(QStringLiteral("OK"));
    EXPECT_EQ(sheet.do_modal(), ui::IDOK);
  }
  {
    ui::PropertySheet wizard("Setup", true);
    wizard.add_page(std::make_shared<ui::PropertyPage>(ui::ResourceRef{&qtshot_resources()}, 3));
    wizard.set_wizard_buttons(ui::PSWIZB_FINISH);
    QTimer::singleShot(0, [] {  // Next gives way to Finish on the last page
      for (QPushButton* b : QApplication::activeModalWidget()->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("&Next >")) {
          EXPECT_FALSE(b->isVisible());
        }
    });
    press_later(QStringLiteral("Finish"));
    EXPECT_EQ(wizard.do_modal(), ui::ID_WIZFINISH);
  }
}

// A wizard's buttons stand as the platform's do: "< &Back", "&Next >", "Cancel"; on the last page
// Finish takes Next's place, so a person's click where Next stood finishes the wizard instead of
// going back a page. A sheet's read "OK", "Cancel", "&Apply" (the '&' marks the access letter).
struct StepPage : ui::PropertyPage {
  StepPage(bool last) : PropertyPage(ui::ResourceRef{&qtshot_resources()}, 3), last_(last) {}
  bool on_set_active() override {
    sheet()->set_wizard_buttons(last_ ? ui::PSWIZB_BACK | ui::PSWIZB_FINISH : ui::PSWIZB_NEXT);
    return true;
  }
  bool last_;
};

// The captions of the visible buttons of `w` from left to right.
std::vector<std::string> buttons_left_to_right(QWidget* w) {
  std::vector<QPushButton*> shown;
  for (QPushButton* b : w->findChildren<QPushButton*>())
    if (b->isVisible() && b->objectName().startsWith(QStringLiteral("sheet-"))) shown.push_back(b);
  std::sort(shown.begin(), shown.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
  std::vector<std::string> out;
  for (QPushButton* b : shown) out.push_back(b->text().toStdString());
  return out;
}

TEST_F(QtUi, FinishTakesNextsPlaceOnTheWizardsLastPage) {
  qtui::QtHost host;
  ui::HostScope scope(host);
  ui::ModuleScope module(qtshot_resources());
  ui::PropertySheet wizard("Setup", true);
  wizard.add_page(std::make_shared<StepPage>(false));
  wizard.add_page(std::make_shared<StepPage>(true));
  std::vector<std::string> first, last;
  int page_after_click = -1;
  QTimer::singleShot(0, [&] {
    QWidget* w = QApplication::activeModalWidget();
    ASSERT_NE(w, nullptr);
    first = buttons_left_to_right(w);
    auto* next = w->findChild<QPushButton*>(QStringLiteral("sheet-next"));
    const QPoint where = next->mapTo(w, next->rect().center());
    QTest::mouseClick(next, Qt::LeftButton, {}, next->rect().center());
    last = buttons_left_to_right(w);
    // The same place again, as a person clicks twice on the button under the pointer.
    QWidget* under = w->childAt(where);
    ASSERT_NE(under, nullptr);
    page_after_click = wizard.active_index();
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(w, where));
    if (w->isVisible()) w->findChild<QPushButton*>(QStringLiteral("sheet-cancel"))->click();  // it did not finish
  });
  EXPECT_EQ(wizard.do_modal(), ui::ID_WIZFINISH);
  EXPECT_EQ(page_after_click, 1);
  EXPECT_EQ(first, (std::vector<std::string>{"< &Back", "&Next >", "Cancel"}));
  EXPECT_EQ(last, (std::vector<std::string>{"< &Back", "Finish", "Cancel"}));

  ui::PropertySheet sheet("Options");
  sheet.add_page(std::make_shared<ui::PropertyPage>(ui::ResourceRef{&qtshot_resources()}, 3));
  std::vector<std::string> sheet_buttons;
  QTimer::singleShot(0, [&] {
    QWidget* w = QApplication::activeModalWidget();
    ASSERT_NE(w, nullptr);
    sheet_buttons = buttons_left_to_right(w);
    w->close();
  });
  sheet.do_modal();
  EXPECT_EQ(sheet_buttons, (std::vector<std::string>{"OK", "Cancel", "&Apply"}));
}

// A page of a name field (template 6), which offers Next, or Finish on the last page.
struct NamePage : ui::PropertyPage {
  NamePage(bool last) : PropertyPage(ui::ResourceRef{&qtshot_resources()}, 6), last_(last) {}
  bool on_set_active() override {
    sheet()->set_wizard_buttons(last_ ? ui::PSWIZB_BACK | ui::PSWIZB_FINISH : ui::PSWIZB_NEXT);
    return true;
  }
  bool last_;
};

// By keys alone: a page shown has the focus on its first field, where typing goes; Enter there
// presses the default button, Next and then Finish on the last page (OK on a sheet); the access
// letter of Next goes on as Next does; Escape cancels.
TEST_F(QtUi, KeysAloneGoThroughAWizardAndASheet) {
  qtui::QtHost host;
  ui::HostScope scope(host);
  ui::ModuleScope module(qtshot_resources());
  // The field with the focus of the window running now, made the active window as a window
  // manager makes it (the offscreen platform activates none), so that its keys and access
  // letters reach it.
  auto focused_edit = [] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) return static_cast<QLineEdit*>(nullptr);
    if (QApplication::activeWindow() != w) QApplication::setActiveWindow(w);
    return qobject_cast<QLineEdit*>(w->focusWidget());
  };
  // A step that finds no field with the focus ends the window, so that the test goes on.
  auto no_field = [](QWidget* w) {
    ADD_FAILURE() << "no field has the focus";
    w->close();
  };
  {
    ui::PropertySheet wizard("Setup", true);
    auto first = std::make_shared<NamePage>(false);
    auto last = std::make_shared<NamePage>(true);
    wizard.add_page(first);
    wizard.add_page(std::make_shared<NamePage>(false));
    wizard.add_page(last);
    std::vector<int> pages;
    std::string typed_first, typed_last;
    QTimer::singleShot(0, [&] {
      QWidget* w = QApplication::activeModalWidget();
      ASSERT_NE(w, nullptr);
      if (!focused_edit()) return no_field(w);
      QTest::keyClicks(focused_edit(), QStringLiteral("Ann"));
      typed_first = first->text(1005);
      QTest::keyClick(focused_edit(), Qt::Key_Return);
      pages.push_back(wizard.active_index());
      if (!focused_edit()) return no_field(w);
      QTest::keyClick(focused_edit(), Qt::Key_N, Qt::AltModifier);  // "&Next >"
      pages.push_back(wizard.active_index());
      if (!focused_edit()) return no_field(w);
      QTest::keyClicks(focused_edit(), QStringLiteral("Bob"));
      typed_last = last->text(1005);
      QTest::keyClick(focused_edit(), Qt::Key_Return);
      if (w->isVisible()) w->close();  // it did not finish
    });
    EXPECT_EQ(wizard.do_modal(), ui::ID_WIZFINISH);
    EXPECT_EQ(pages, (std::vector<int>{1, 2}));
    EXPECT_EQ(typed_first, "Ann");
    EXPECT_EQ(typed_last, "Bob");
  }
  {
    ui::PropertySheet sheet("Options");
    sheet.add_page(std::make_shared<ui::PropertyPage>(ui::ResourceRef{&qtshot_resources()}, 6));
    QTimer::singleShot(0, [&] {
      QWidget* w = QApplication::activeModalWidget();
      if (!focused_edit()) return no_field(w);
      QTest::keyClick(focused_edit(), Qt::Key_Return);
      if (w->isVisible()) w->close();
    });
    EXPECT_EQ(sheet.do_modal(), ui::IDOK);
  }
  {
    ui::PropertySheet wizard("Setup", true);
    wizard.add_page(std::make_shared<NamePage>(false));
    wizard.add_page(std::make_shared<NamePage>(true));
    QTimer::singleShot(0, [&] {
      QWidget* w = QApplication::activeModalWidget();
      if (!focused_edit()) return no_field(w);
      QTest::keyClick(focused_edit(), Qt::Key_Escape);
      if (w->isVisible()) w->close();
    });
    EXPECT_EQ(wizard.do_modal(), ui::IDCANCEL);
  }
}

// A page of a name and a count that refuses to be left once, naming the count as the field to
// put right, as a page does whose count is wrong.
struct CountRefusingPage : ui::PropertyPage {
  CountRefusingPage() : PropertyPage(ui::ResourceRef{&qtshot_resources()}, 6) {}
  bool on_kill_active() override {
    if (!std::exchange(refuse, false)) return PropertyPage::on_kill_active();
    set_focus(1002);
    return false;
  }
  bool refuse = true;
};

// The field with the focus of the running window, made the active window as a window manager
// makes it (the offscreen platform activates none), so that its keys reach it.
QWidget* focus_in_modal() {
  QWidget* w = QApplication::activeModalWidget();
  if (!w) return nullptr;
  if (QApplication::activeWindow() != w) QApplication::setActiveWindow(w);
  return w->focusWidget();
}

// A refused OK on the sheet's first page puts the caret in the field the page names: typing
// there puts the count right, and the next Enter closes the sheet.
TEST_F(QtUi, ARefusedOkPutsTheCaretInTheFieldThePageNames) {
  qtui::QtHost host;
  ui::HostScope scope(host);
  ui::ModuleScope module(qtshot_resources());
  ui::PropertySheet sheet("Options");
  auto page = std::make_shared<CountRefusingPage>();
  sheet.add_page(page);
  sheet.add_page(std::make_shared<ui::PropertyPage>(ui::ResourceRef{&qtshot_resources()}, 3));
  std::string name, count;
  QTimer::singleShot(0, [&] {
    QWidget* w = QApplication::activeModalWidget();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(focus_in_modal(), nullptr);
    QTest::keyClicks(focus_in_modal(), QStringLiteral("Ann"));
    QTest::keyClick(focus_in_modal(), Qt::Key_Return);
    QTest::keyClicks(focus_in_modal(), QStringLiteral("7"));
    name = page->text(1005);
    count = page->text(1002);
    QTest::keyClick(focus_in_modal(), Qt::Key_Return);
    if (w->isVisible()) w->close();
  });
  EXPECT_EQ(sheet.do_modal(), ui::IDOK);
  EXPECT_EQ(name, "Ann");
  EXPECT_EQ(count, "7");
}

// Ctrl+Tab turns a sheet's pages on from the field with the focus, Ctrl+Shift+Tab back; each
// goes round from the last page to the first and the other way, one page a key.
TEST_F(QtUi, CtrlTabTurnsASheetsPagesRoundBothWays) {
  qtui::QtHost host;
  ui::HostScope scope(host);
  ui::ModuleScope module(qtshot_resources());
  ui::PropertySheet sheet("Options");
  for (int i = 0; i < 3; ++i) sheet.add_page(std::make_shared<ui::PropertyPage>(ui::ResourceRef{&qtshot_resources()}, 6));
  std::vector<int> pages;
  QTimer::singleShot(0, [&] {
    QWidget* w = QApplication::activeModalWidget();
    ASSERT_NE(w, nullptr);
    const Qt::KeyboardModifiers back = Qt::ControlModifier | Qt::ShiftModifier;
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Tab, Qt::ControlModifier}, {Qt::Key_Tab, Qt::ControlModifier}, {Qt::Key_Tab, Qt::ControlModifier}, {Qt::Key_Backtab, back}, {Qt::Key_Backtab, back}};
    for (const auto& [key, modifiers] : keys) {
      QWidget* focus = focus_in_modal();
      if (!focus) break;
      QTest::keyClick(focus, key, modifiers);
      pages.push_back(qtui::testing::ModalWindow(w).current_page());
    }
    w->close();
  });
  sheet.do_modal();
  EXPECT_EQ(pages, (std::vector<int>{1, 2, 0, 2, 1}));
}

// A page whose texts are set as it is first shown gets the room they need: the sheet grows
// to it then, and no text of the page is cut.
struct LongTextPage : ui::PropertyPage {
  LongTextPage() : PropertyPage(ui::ResourceRef{&gallery_resources()}, 103) {}
  bool on_init_dialog() override {
    const bool ok = PropertyPage::on_init_dialog();
    set_text(1009, "Keep a log of every call, every connection and every change made to the system while it runs");
    return ok;
  }
};

TEST_F(QtUi, ASheetGrowsToTheTextsAPageWasGivenWhenFirstShown) {
  qtui::QtHost host;
  ui::HostScope scope(host);
  ui::ModuleScope module(gallery_resources());
  ui::PropertySheet sheet("Server");
  sheet.add_page(std::make_shared<ui::PropertyPage>(ui::ResourceRef{&gallery_resources()}, 103));
  sheet.add_page(std::make_shared<LongTextPage>());
  std::vector<std::string> cut{"not looked at"};
  bool selected = false;
  QTimer::singleShot(0, [&] {
    qtui::testing::ModalWindow w(QApplication::activeModalWidget());
    selected = w.select_page(1);
    cut = w.cut_texts();
    w.press_sheet("cancel");
  });
  sheet.do_modal();
  EXPECT_TRUE(selected);
  EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
}

// A page that sets a note of four lines as it is first shown, into a label that keeps room for
// them: the sheet is as large before the page shows as after, and the note is whole.
struct NotePage : ui::PropertyPage {
  NotePage() : PropertyPage(ui::ResourceRef{&gallery_resources()}, 104) {}
  bool on_init_dialog() override {
    const bool ok = PropertyPage::on_init_dialog();
    set_text(1103, "Message waiting: line reversal\nFlash: 80-150 ms\nCaller id by tones\nVoice kept on hold");
    return ok;
  }
};

TEST_F(QtUi, ASheetIsSizedForTheLinesAPageKeepsBeforeItShows) {
  qtui::QtHost host;
  ui::HostScope scope(host);
  ui::ModuleScope module(gallery_resources());
  ui::PropertySheet sheet("Line");
  sheet.add_page(std::make_shared<ui::PropertyPage>(ui::ResourceRef{&gallery_resources()}, 104));
  sheet.add_page(std::make_shared<NotePage>());
  QSize before, after;
  std::vector<std::string> cut{"not looked at"};
  QTimer::singleShot(0, [&] {
    QWidget* w = QApplication::activeModalWidget();
    before = w->size();
    qtui::testing::ModalWindow m(w);
    m.select_page(1);
    after = w->size();
    cut = m.cut_texts();
    m.press_sheet("cancel");
  });
  sheet.do_modal();
  EXPECT_EQ(before, after);
  EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
}

// The file dialog lists each filter's patterns once, whether its text names them or not.
TEST_F(QtUi, TheFileDialogNamesEachFiltersPatternsOnce) {
  qtui::QtHost host;
  ui::FileDialogRequest request;
  request.filters = {{"Backup files (*.qyb)", "*.qyb"}, {"*.qyb", "*.qyb"}, {"Archives", "*.zip;*.bak"}};
  std::vector<std::string> listed;
  QTimer::singleShot(0, [&] {
    QWidget* w = QApplication::activeModalWidget();
    ASSERT_NE(w, nullptr);
    if (auto* types = w->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
      for (int i = 0; i < types->count(); ++i) listed.push_back(types->itemText(i).toStdString());
    w->close();
  });
  EXPECT_FALSE(host.file_dialog(request).has_value());
  EXPECT_EQ(listed, (std::vector<std::string>{"Backup files (*.qyb)", "*.qyb", "Archives (*.zip *.bak)"}));
}

// An up-down control in a grid column of its own is drawn as a spin box's arrows beside its
// number, not stretched over the room a tall page or the grid's wider rows leave it.
TEST_F(QtUi, AnUpDownInAGridKeepsTheSizeOfASpinBoxsArrows) {
  ui::Window window("#32770");
  ASSERT_TRUE(ui::build_from_template(window, ui::ResourceRef{&qtshot_resources()}, 6));
  QWidget root;
  qtui::Form form = qtui::build_form(window, &qtshot_resources(), 6, &root, {});
  root.resize(600, 500);
  root.show();
  QApplication::processEvents();
  QWidget* arrows = form.widgets.at(1003);
  QWidget* number = form.widgets.at(1002);
  EXPECT_LE(arrows->width(), 2 * root.style()->pixelMetric(QStyle::PM_ScrollBarExtent)) << arrows->width();
  EXPECT_GE(arrows->height(), number->height() - 4) << arrows->height();
  EXPECT_LE(arrows->height(), number->height() + 4) << arrows->height();
  EXPECT_LT(std::abs(arrows->geometry().center().y() - number->geometry().center().y()), 4);
}

// A page gets its controls when it is first shown: the second page of a wizard and the second
// tab of a sheet are drawn with their widgets once Next or the tab shows them; a page without
// header texts draws no band.
TEST_F(QtUi, LaterPagesAreDrawnWhenTheyAreFirstShown) {
  qtui::QtHost host;
  ui::HostScope scope(host);
  ui::ModuleScope module(qtshot_resources());
  auto edits_on_page = [](QWidget* page) {
    int n = 0;
    for (QLineEdit* e : page->findChildren<QLineEdit*>()) n += e->isVisibleTo(page->window()) ? 1 : 0;
    return n;
  };
  {
    ui::PropertySheet wizard("Setup", true);
    for (int i = 0; i < 2; ++i) wizard.add_page(std::make_shared<ui::PropertyPage>(ui::ResourceRef{&qtshot_resources()}, 3));
    wizard.set_wizard_buttons(ui::PSWIZB_NEXT);
    int edits = -1;
    bool band = true;
    QTimer::singleShot(0, [&] {
      QWidget* w = QApplication::activeModalWidget();
      ASSERT_NE(w, nullptr);
      w->findChild<QPushButton*>(QStringLiteral("sheet-next"))->click();
      QWidget* page = w->findChild<QStackedWidget*>()->currentWidget();
      edits = edits_on_page(page);
      band = page->findChild<QWidget*>(QStringLiteral("wizard-header"))->isVisibleTo(w);
      w->findChild<QPushButton*>(QStringLiteral("sheet-cancel"))->click();
    });
    EXPECT_EQ(wizard.do_modal(), ui::IDCANCEL);
    EXPECT_EQ(edits, 1) << "page 2's edit";
    EXPECT_FALSE(band);
  }
  {
    ui::PropertySheet sheet("Options");
    for (int i = 0; i < 2; ++i) sheet.add_page(std::make_shared<ui::PropertyPage>(ui::ResourceRef{&qtshot_resources()}, 3));
    int edits = -1;
    QTimer::singleShot(0, [&] {
      QWidget* w = QApplication::activeModalWidget();
      ASSERT_NE(w, nullptr);
      auto* tabs = w->findChild<QTabWidget*>();
      tabs->setCurrentIndex(1);
      edits = edits_on_page(tabs->currentWidget());
      w->findChild<QPushButton*>(QStringLiteral("sheet-cancel"))->click();
    });
    EXPECT_EQ(sheet.do_modal(), ui::IDCANCEL);
    EXPECT_EQ(edits, 1) << "tab 2's edit";
  }
}

}  // namespace

namespace {

// A grid of three columns on the gallery's grid template: a name, a read-only number, a check box.
class SmallGrid : public ui::Grid {
 protected:
  void on_initial_update() override {
    set_col_count(3);
    set_row_count(2);
    set_value(0, 1, "Name");
    set_col_width(1, 40);
    style_range({1, 2, 2, 2}, [](ui::CellStyle& s) { s.read_only = true; s.value = "12"; });
    style_range({1, 3, 2, 3}, [](ui::CellStyle& s) { s.control = ui::CellKind::Check; s.enabled = false; });
    set_value(1, 1, "A name far too long for its column");
    set_value(2, 1, "Ann");
    hide_cols(0, 0);
  }
};

// The gallery's grid template with a SmallGrid on its grid control.
struct GridWindow {
  ui::Window window{"Dialog"};
  SmallGrid grid;
  GridWindow() {
    ui::build_from_template(window, ui::ResourceRef{&gallery_resources()}, 12);
    if (!grid.attach(window, 1001)) throw std::logic_error("the gallery's grid template has no grid control");
    grid.initialize();
  }
};

}  // namespace

TEST_F(QtUi, GridCellsAreListedWithTheirStates) {
  GridWindow w;
  auto& [window, grid] = w;
  const auto shot = qtui::render_window(window, gallery_resources(), 12, Lang::En, "Grid", "");
  const auto& cells = control(shot, 1001).cells;
  ASSERT_EQ(cells.size(), 9u);  // three rows of the three shown columns; column 0 is hidden
  auto at = [&](int row, int col) -> const qtui::CellShot& {
    for (const auto& c : cells)
      if (c.row == row && c.col == col) return c;
    throw std::out_of_range("no cell");
  };
  EXPECT_TRUE(at(0, 1).header);
  EXPECT_TRUE(at(1, 1).clipped);
  EXPECT_FALSE(at(2, 1).clipped);
  EXPECT_TRUE(at(1, 2).read_only);
  EXPECT_EQ(at(2, 3).control, "check");
  EXPECT_FALSE(at(2, 3).enabled);
  EXPECT_TRUE(at(2, 3).in_view);
  EXPECT_FALSE(shot.clean());
  EXPECT_EQ(control(shot, 1001).model_rows, 2);
  EXPECT_FALSE(control(shot, 1001).shows_none_of_its_rows());

  // The same rows with every column hidden, as a page draws its grid while it is not active:
  // the drawing shows none of them, which the check counts against it.
  grid.hide_cols(1, 3);
  const auto hidden = qtui::render_window(window, gallery_resources(), 12, Lang::En, "Grid", "");
  EXPECT_TRUE(control(hidden, 1001).shows_none_of_its_rows());
  EXPECT_FALSE(hidden.clean());
  EXPECT_FALSE(shot.blank);
  const std::string json = qtui::to_json(shot);
  EXPECT_NE(json.find(R"({"row": 1, "col": 2, "text": "12", "control": "edit", "header": false, "read_only": true, "enabled": true)"),
            std::string::npos)
      << json;
}

// A bottom border of width 2 under a row is drawn: the picture gains a dark line of two pixels.
TEST_F(QtUi, ABottomBorderIsDrawnUnderItsRow) {
  GridWindow w;
  auto& [window, grid] = w;
  const ScratchFolder scratch;
  const std::string plain = scratch.path + "/grid_plain.png", bordered = scratch.path + "/grid_border.png";
  qtui::render_window(window, gallery_resources(), 12, Lang::En, "Grid", plain);
  grid.style_range({1, 0, 1, 3}, [](ui::CellStyle& s) { s.bottom_border = 2; });
  qtui::render_window(window, gallery_resources(), 12, Lang::En, "Grid", bordered);
  const QImage a(QString::fromStdString(plain)), b(QString::fromStdString(bordered));
  ASSERT_FALSE(a.isNull());
  ASSERT_EQ(a.size(), b.size());
  int darker_rows = 0;
  for (int y = 0; y < a.height(); ++y) {
    int darker = 0;
    for (int x = 0; x < a.width(); ++x) darker += qGray(b.pixel(x, y)) + 64 < qGray(a.pixel(x, y));
    if (darker > 40) ++darker_rows;
  }
  EXPECT_GE(darker_rows, 1);
  EXPECT_LE(darker_rows, 2) << "a line of two pixels, not more";
}

TEST_F(QtUi, ClicksOnTheGridViewReachTheModel) {
  GridWindow w;
  auto& window = w.window;
  auto& grid = w.grid;
  grid.style_cell(1, 3, [](ui::CellStyle& s) { s.enabled = true; });
  QWidget root;
  qtui::Form form;
  form = qtui::build_form(window, &gallery_resources(), 12, &root, [&](const std::function<void()>& f) {
    f();
    qtui::sync_form(window, form);
  });
  auto* view = qobject_cast<QTableView*>(form.widgets.at(1001));
  ASSERT_NE(view, nullptr);
  emit view->clicked(view->model()->index(1, 3));
  EXPECT_EQ(grid.value(1, 3), "1");
  emit view->clicked(view->model()->index(2, 3));  // disabled: nothing
  EXPECT_EQ(grid.value(2, 3), "");
  emit view->clicked(view->model()->index(2, 1));
  EXPECT_EQ(grid.current_row(), 2);
  EXPECT_EQ(view->currentIndex().row(), 2);
  view->setCurrentIndex(view->model()->index(1, 2));  // as the arrow keys move it
  EXPECT_EQ(grid.current_row(), 1);
  EXPECT_EQ(grid.current_col(), 2);
  EXPECT_EQ(grid.value(1, 3), "1") << "moving is no click";
}

namespace {

// An owner that draws row 0 bold, row 1 as a rule and row 3 italic, and logs the notifications it
// receives.
class ReportOwner : public ui::Window {
 public:
  ReportOwner() : Window("Dialog") {}
  std::vector<int> codes;

 protected:
  intptr_t on_notify(int, const ui::NotifyBase& n) override {
    if (n.code != ui::NM_CUSTOMDRAW) {
      codes.push_back(n.code);
      return 0;
    }
    auto& d = const_cast<ui::NotifyCustomDraw&>(dynamic_cast<const ui::NotifyCustomDraw&>(n));
    if (d.stage != (ui::CDDS_ITEMPREPAINT | ui::CDDS_SUBITEM)) return ui::CDRF_NOTIFYSUBITEMDRAW;
    if (d.item == 0) return d.bold = true, ui::CDRF_NEWFONT;
    if (d.item == 1) return d.rule = true, ui::CDRF_SKIPDEFAULT;
    if (d.item == 3) return d.italic = true, ui::CDRF_NEWFONT;
    return ui::CDRF_DODEFAULT;
  }
  bool on_command(int id, unsigned code) override {
    codes.push_back(id * 1000 + static_cast<int>(code));
    return true;
  }
};

// Qt's word that the X server's connection broke ends the program at once, status 1: after Qt's
// line, what the program wrote before (its standard output a pipe, not yet flushed), and a line
// of its own in the program's language. Qt's other warnings are written and the program goes on.
TEST_F(QtUi, TheXServersEndEndsTheProgramAtOnceWithItsWords) {
  const struct {
    Lang lang;
    const char* words;
  } cases[] = {{Lang::En, "the X server has gone: the program ends\n"},
               {Lang::De, "der X-Server ist nicht mehr da: das Programm endet\n"},
               {Lang::Fr, "le serveur X a disparu : le programme s'arrête\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::dup2(out[1], 1);
      ::dup2(out[1], 2);
      ::close(out[0]);
      ui::set_language(c.lang);
      std::printf("written before\n");
      qWarning("another warning");
      std::printf("still running\n");
      qWarning("The X11 connection broke: I/O error (code 1)");
      std::printf("went on\n");
      std::fflush(stdout);
      ::_exit(0);
    }
    ::close(out[1]);
    const testing_wait::ChildEnd end = testing_wait::collect_child(pid, out[0]);
    const std::string& output = end.output;
    if (!end.ended) {
      ADD_FAILURE() << "the program did not end within the bound: " << output;
      continue;
    }
    EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 1) << "the program ended otherwise than with status 1: " << output;
    const size_t qts = output.find("The X11 connection broke");
    EXPECT_NE(output.find("another warning\n"), std::string::npos) << "Qt's warning was not written: " << output;
    EXPECT_NE(qts, std::string::npos) << "Qt's line was not written: " << output;
    EXPECT_NE(output.find("written before\nstill running\n"), std::string::npos)
        << "the program ended at another warning, or what it wrote before was lost: " << output;
    EXPECT_EQ(output.find("went on"), std::string::npos) << "the program went on: " << output;
    ASSERT_GE(output.size(), std::strlen(c.words));
    EXPECT_EQ(output.substr(output.size() - std::strlen(c.words)), c.words) << "the program's own line: " << output;
  }
}

}  // namespace

// The geometry lists tree check states, the tab index, bold cells and rule rows; the widgets
// show them.
TEST_F(QtUi, NewKindsAreDrawnAndListedWithTheirStates) {
  ReportOwner window;
  ui::ListControl& list = *window.add(1001, ui::Kind::ListView, {}, ui::kStyleCheckBoxes).list;
  list.insert_column(0, ui::ListColumn{"Name", ui::LVCFMT_LEFT, 80});
  for (const char* name : {"Tenant", "", "Ann", "note"}) list.insert_item(list.count(), ui::ListRow{{}, {name}});
  list.set_check(2, true);
  ui::TreeControl& tree = *window.add(1002, ui::Kind::Tree, {}, ui::kStyleCheckBoxes).tree;
  const ui::TreeItem root = tree.insert_item(ui::TVI_ROOT, "Systems");
  const ui::TreeItem child = tree.insert_item(root, "Office");
  tree.set_check(child, true);
  tree.set_state_image(root, 3);
  tree.expand(root, ui::TVE_EXPAND);
  ui::Control& tab = window.add(1003, ui::Kind::Tab);
  tab.add_string("General");
  tab.add_string("Numbers");
  window.set_cur_sel(1003, 1);
  QWidget root_widget;
  qtui::Form form = qtui::build_form(window, nullptr, 0, &root_widget, {});
  auto* view = qobject_cast<QTreeWidget*>(form.widgets.at(1001));
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->topLevelItem(0)->font(0).bold());
  EXPECT_FALSE(view->topLevelItem(0)->font(0).italic());
  EXPECT_TRUE(view->topLevelItem(3)->font(0).italic());
  EXPECT_FALSE(view->topLevelItem(3)->font(0).bold());
  EXPECT_EQ(view->topLevelItem(1)->text(0), QString());
  EXPECT_EQ(view->topLevelItem(2)->checkState(0), Qt::Checked);
  EXPECT_EQ(view->topLevelItem(0)->checkState(0), Qt::Unchecked);
  auto* tree_view = qobject_cast<QTreeWidget*>(form.widgets.at(1002));
  ASSERT_NE(tree_view, nullptr);
  EXPECT_EQ(tree_view->topLevelItem(0)->checkState(0), Qt::PartiallyChecked);
  EXPECT_EQ(tree_view->topLevelItem(0)->child(0)->checkState(0), Qt::Checked);
  EXPECT_TRUE(tree_view->topLevelItem(0)->isExpanded());

  const std::string json = qtui::to_json(qtui::render_window(window, gallery_resources(), 10, Lang::En, "Rows", ""));
  EXPECT_NE(json.find("{\"texts\": [\"Tenant\"], \"bold\": [true], \"check\": 0"), std::string::npos) << json;
  EXPECT_NE(json.find("{\"texts\": [\"\"], \"rule\": true, \"check\": 0"), std::string::npos) << json;
  EXPECT_NE(json.find("{\"texts\": [\"Ann\"], \"check\": 1"), std::string::npos) << json;
  EXPECT_NE(json.find("{\"texts\": [\"note\"], \"italic\": [true], \"check\": 0"), std::string::npos) << json;
  EXPECT_NE(json.find("{\"texts\": [\"Systems\"], \"check\": 2, \"depth\": 0, \"expanded\": true"), std::string::npos) << json;
  EXPECT_NE(json.find("{\"texts\": [\"Office\"], \"check\": 1, \"depth\": 1"), std::string::npos) << json;
  EXPECT_NE(json.find("\"kind\": \"tab\", \"text\": \"\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"current\": 1"), std::string::npos) << json;
}

// A date picker shows the date alone and opens a calendar; a time picker shows the time with its
// seconds and no date; a dialog's tree has no header over its rows.
TEST_F(QtUi, PickersShowTheirOwnPartsAndATreeNoHeader) {
  ReportOwner window;
  window.add(1001, ui::Kind::DateTime);
  window.add(1002, ui::Kind::DateTime, {}, ui::kStyleTimeFormat);
  window.add(1003, ui::Kind::Tree).tree->insert_item(ui::TVI_ROOT, "Office");
  const int64_t at = QDateTime(QDate(2024, 3, 5), QTime(13, 45, 30), Qt::UTC).toSecsSinceEpoch();
  window.set_time(1001, at);
  window.set_time(1002, at);
  QWidget root_widget;
  qtui::Form form = qtui::build_form(window, nullptr, 0, &root_widget, {});
  qtui::sync_form(window, form);
  const struct {
    int id;
    QDateTimeEdit::Sections shown;
    bool calendar;
  } pickers[] = {{1001, QDateTimeEdit::DateSections_Mask, true},
                 {1002, QDateTimeEdit::HourSection | QDateTimeEdit::MinuteSection | QDateTimeEdit::SecondSection, false}};
  for (const auto& p : pickers) {
    SCOPED_TRACE(p.id);
    auto* picker = qobject_cast<QDateTimeEdit*>(form.widgets.at(p.id));
    ASSERT_NE(picker, nullptr);
    const QDateTimeEdit::Sections sections = picker->displayedSections();
    EXPECT_EQ(sections & ~p.shown, QDateTimeEdit::Sections{}) << "shows more than its own parts";
    if (p.calendar) {
      EXPECT_NE(sections & QDateTimeEdit::DaySection, QDateTimeEdit::Sections{});
    } else {
      EXPECT_EQ(sections & ~QDateTimeEdit::AmPmSection, p.shown);
    }
    EXPECT_EQ(picker->calendarPopup(), p.calendar);
  }
  EXPECT_EQ(qobject_cast<QDateTimeEdit*>(form.widgets.at(1002))->time(), QTime(13, 45, 30));
  auto* tree = qobject_cast<QTreeWidget*>(form.widgets.at(1003));
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(tree->isHeaderHidden());
}

// Clicks on the widgets reach the model as the user actions of their kinds.
TEST_F(QtUi, UserActionsOnTheNewKindsReachTheModel) {
  ReportOwner window;
  ui::ListControl& list = *window.add(1001, ui::Kind::ListView, {}, ui::kStyleCheckBoxes).list;
  list.insert_column(0, ui::ListColumn{"Name", ui::LVCFMT_LEFT, 80});
  list.insert_item(0, ui::ListRow{{}, {"Ann"}});
  ui::TreeControl& tree = *window.add(1002, ui::Kind::Tree, {}, ui::kStyleCheckBoxes).tree;
  const ui::TreeItem item = tree.insert_item(ui::TVI_ROOT, "Office");
  ui::Control& tab = window.add(1003, ui::Kind::Tab);
  tab.add_string("General");
  tab.add_string("Numbers");
  window.set_cur_sel(1003, 0);
  window.add(1004, ui::Kind::Edit);
  window.add(1005, ui::Kind::UpDown);
  window.set_range(1005, 0, 9);
  window.set_buddy(1005, 1004);
  QWidget root_widget;
  qtui::Form form;
  const qtui::ActionRunner run = [&](const std::function<void()>& f) {
    f();
    qtui::sync_form(window, form);
  };
  form = qtui::build_form(window, nullptr, 0, &root_widget, run);
  qobject_cast<QTreeWidget*>(form.widgets.at(1001))->topLevelItem(0)->setCheckState(0, Qt::Checked);
  EXPECT_TRUE(list.checked(0));
  qobject_cast<QTreeWidget*>(form.widgets.at(1002))->topLevelItem(0)->setCheckState(0, Qt::Checked);
  EXPECT_TRUE(tree.checked(item));
  qobject_cast<QTabBar*>(form.widgets.at(1003))->setCurrentIndex(1);
  EXPECT_EQ(window.cur_sel(1003), 1);
  for (QToolButton* b : form.widgets.at(1005)->findChildren<QToolButton*>())
    if (b->arrowType() == Qt::UpArrow) b->click();
  EXPECT_EQ(window.text(1004), "1");
  EXPECT_NE(std::find(window.codes.begin(), window.codes.end(), ui::TVN_ITEMCHANGEDA), window.codes.end());
  EXPECT_NE(std::find(window.codes.begin(), window.codes.end(), ui::TCN_SELCHANGE), window.codes.end());
  EXPECT_NE(std::find(window.codes.begin(), window.codes.end(), ui::LVN_ITEMCHANGED), window.codes.end());
}

// The rows a person selects in a dialog's report list are the list's selection, several of them
// unless the owner allows one: a wizard that asks for rows of its list reads them.
TEST_F(QtUi, RowsSelectedInAReportListAreTheModelsSelection) {
  for (const bool single : {false, true}) {
    SCOPED_TRACE(single);
    ReportOwner window;
    ui::ListControl& list = *window.add(1001, ui::Kind::ListView).list;
    list.style.single_sel = single;
    list.insert_column(0, ui::ListColumn{"Name", ui::LVCFMT_LEFT, 80});
    for (const char* name : {"Ann", "Bob", "Cid"}) list.insert_item(list.count(), ui::ListRow{{}, {name}});
    QWidget root_widget;
    qtui::Form form;
    const qtui::ActionRunner run = [&](const std::function<void()>& f) {
      f();
      qtui::sync_form(window, form);
    };
    form = qtui::build_form(window, nullptr, 0, &root_widget, run);
    qtui::sync_form(window, form);
    auto* view = qobject_cast<QTreeWidget*>(form.widgets.at(1001));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->selectionMode(), single ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
    view->setCurrentItem(view->topLevelItem(0));
    view->topLevelItem(2)->setSelected(true);
    std::vector<int> selected;
    for (int i = list.next_selected(-1); i >= 0; i = list.next_selected(i)) selected.push_back(i);
    EXPECT_EQ(selected, single ? std::vector<int>{2} : (std::vector<int>{0, 2}));
    EXPECT_NE(std::find(window.codes.begin(), window.codes.end(), ui::LVN_ITEMCHANGED), window.codes.end());
  }
}

// A modeless sheet drawn by the host returns at once; OK closes it, and it goes with its widgets.
TEST_F(QtUi, HostShowsModelessSheets) {
  qtui::QtHost host;
  ui::HostScope scope(host);
  ui::ModuleScope module(qtshot_resources());
  int released = 0;
  auto* sheet = new ui::PropertySheet("Subscriber");
  sheet->add_page(std::make_shared<ui::PropertyPage>(ui::ResourceRef{&qtshot_resources()}, 3));
  sheet->set_release([&] { ++released; });
  ASSERT_TRUE(sheet->create_modeless());
  const ui::Handle h = sheet->handle();
  QPushButton* ok = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == QStringLiteral("Subscriber"))
      for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("OK")) ok = b;
  ASSERT_NE(ok, nullptr);
  ok->click();
  EXPECT_EQ(released, 1);
  EXPECT_FALSE(ui::is_window(h));
  QApplication::processEvents();  // the widgets go once their handler returned
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->isVisible() && w->windowTitle() == QStringLiteral("Subscriber"));
}

// A tab a person clicks away from a page that refuses to be left: the page stays shown, its tab
// current and the caret in the field it names; once it is put right, the same click goes on.
TEST_F(QtUi, ARefusedTabClickKeepsThePageItsTabAndTheCaretInItsField) {
  qtui::QtHost host;
  ui::HostScope scope(host);
  ui::ModuleScope module(qtshot_resources());
  ui::PropertySheet sheet("Options");
  auto page = std::make_shared<CountRefusingPage>();
  sheet.add_page(page);
  sheet.add_page(std::make_shared<ui::PropertyPage>(ui::ResourceRef{&qtshot_resources()}, 3));
  int refused_at = -1, went_to = -1;
  bool first_shown = false;
  std::string count;
  QTimer::singleShot(0, [&] {
    QWidget* w = QApplication::activeModalWidget();
    ASSERT_NE(w, nullptr);
    qtui::testing::ModalWindow modal(w);
    auto* tabs = w->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    QWidget* first = tabs->currentWidget();
    modal.select_page(1);
    QApplication::processEvents();
    refused_at = modal.current_page();
    first_shown = tabs->currentWidget() == first && first->isVisible();
    if (focus_in_modal()) QTest::keyClicks(focus_in_modal(), QStringLiteral("7"));
    count = page->text(1002);
    modal.select_page(1);
    went_to = modal.current_page();
    w->close();
  });
  sheet.do_modal();
  EXPECT_EQ(refused_at, 0) << "the refused click left the other page's tab current";
  EXPECT_TRUE(first_shown) << "the refusing page is not the one shown";
  EXPECT_EQ(count, "7") << "the caret is not in the field the page named";
  EXPECT_EQ(went_to, 1);
}
