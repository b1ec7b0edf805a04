#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <memory>

#include "form.h"
#include "gallery_res.h"
#include "qtshot_res.h"
#include "qtui/qt_host.h"
#include "qtui/render.h"
#include "ui/dialog.h"
#include "ui/property_sheet.h"

namespace {

using namespace platform;
using ui::Lang;

class QtUi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "platform_qtui_tests";
    static char* argv[] = {name, nullptr};
    static qtui::Application app(argc, argv);
  }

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

TEST_F(QtUi, GeometryJsonEscapesTexts) {
  qtui::Shot s;
  s.module = "m";
  s.template_id = 4;
  s.controls.push_back({7, ui::Kind::Static, "say \"hi\"\\\n", {1, 2, 11, 22}, true, false, true});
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
        if (b->text() == QStringLiteral("Next >")) {
          EXPECT_FALSE(b->isVisible());
        }
    });
    press_later(QStringLiteral("Finish"));
    EXPECT_EQ(wizard.do_modal(), ui::ID_WIZFINISH);
  }
}

}  // namespace
