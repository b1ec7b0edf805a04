// The quick-info dialog drawn by Qt: every text it shows is whole in each language, the longest
// ones included (every maintenance purpose, a full user name, a long date with its time).
#include <QApplication>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core_fixture.h"
#include "frvtop/quick_info.h"
#include "frvtools/server_choice.h"
#include "platform/eventlog_test_support.h"
#include "qtui/frame_driver.h"
#include "qtui/qt_host.h"
#include "ui/resources.h"

namespace frvtools_test {
namespace {

namespace ui = platform::ui;

// The read-only fields whose text does not fit the room their frame leaves for it.
std::vector<std::string> cut_fields(QWidget* dialog) {
  std::vector<std::string> out;
  for (QLineEdit* e : dialog->findChildren<QLineEdit*>()) {
    if (!e->isVisibleTo(dialog) || e->text().isEmpty()) continue;
    QStyleOptionFrame frame;
    frame.initFrom(e);
    frame.rect = e->rect();
    frame.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, e);
    const QRect room = e->style()->subElementRect(QStyle::SE_LineEditContents, &frame, e);
    const QMargins margins = e->textMargins();
    constexpr int kInnerMargin = 2;  // the line edit's own space on each side of its text
    const int need = e->fontMetrics().horizontalAdvance(e->text()) + 2 * kInnerMargin + margins.left() + margins.right();
    if (need > room.width()) out.push_back(e->text().toStdString());
  }
  return out;
}

class QuickInfoWindowTest : public CoreTest {
 protected:
  static void SetUpTestSuite() { platform::qtui::testing::start_offscreen_application("frvtop_quick_info_window_tests"); }
  void SetUp() override {
    CoreTest::SetUp();
    platform::eventlog::testing::use_memory_log();
    system_ = make_online(6, 2);
    server_ = make_fake<FakeTelvo>(TelvoAnswers{10, true, true, false});
    server_->answer<&ITelvo::CloseSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo13::OpenSession3>(S_OK);
    server_->on<&ITelvo15::quickinfo3_get>([this](vs_quickinfo3_t** out) {
      *out = task_new(record_);
      return S_OK;
    });
    server_->on<&ITelvo::time_get>([](unsigned int** out) {
      *out = task_new(1790000000u);
      return S_OK;
    });
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }
  void TearDown() override {
    registration_.reset();
    ui::set_language(std::nullopt);
    platform::eventlog::testing::reset_eventlog_state();
    CoreTest::TearDown();
  }

  // Shows the dialog on the Qt host and gives back what is cut in it, or why it could not look.
  std::vector<std::string> cut_in_the_dialog() {
    std::vector<std::string> cut{"no dialog"};
    QTimer::singleShot(0, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (!dialog) return;
      platform::qtui::testing::ModalWindow window(dialog);
      cut = window.cut_texts();
      for (const std::string& field : cut_fields(dialog)) cut.push_back("field: " + field);
      EXPECT_TRUE(window.press("OK"));
    });
    EXPECT_EQ(frvtop::ShowQuickInfo(1, system_.get()), S_OK);
    return cut;
  }

  platform::qtui::QtHost host_;
  ui::HostScope scope_{host_};
  ComPtr<FakeSystem> system_;
  ComPtr<FakeTelvo> server_;
  std::unique_ptr<FakeClassRegistration> registration_;
  vs_quickinfo3_t record_{};
};

// Every maintenance purpose (the German "Keine weiteren Angaben" was cut), with the longest
// weekday and month, a user name of all 32 characters, every restriction line, a reset to come
// and a full flash card, in English, German and French.
TEST_F(QuickInfoWindowTest, EveryTextIsWholeInEachLanguage) {
  vs_quickinfo_t& q = record_.quickinfo2.quickinfo;
  q.systemrestrictions = 7;
  q.failedmodules = 12;
  q.uptime = 9999 * 86400 + 23 * 3600 + 59 * 60;
  q.flashcardcap = 4000000000u;
  q.flashcardused = 1000000000u;
  const char name[] = "Maximiliane Wiesenthal-Mohrmann";  // the field's 32 bytes with its end
  std::memcpy(q.lastmaintenanceloginfo.userdisplayname.username, name, sizeof name);
  q.lastmaintenanceloginfo.date = 1790769600u;  // Wednesday, 30 September 2026, noon UTC
  record_.quickinfo2.resettime = 1790843400u;   // Thursday, 1 October 2026, 08:30 UTC
  for (ui::Lang lang : {ui::Lang::En, ui::Lang::De, ui::Lang::Fr}) {
    ui::set_language(lang);
    for (uint32_t cause = 0; cause <= 5; ++cause) {
      q.lastmaintenanceloginfo.cause = static_cast<vs_maintenancecause_t>(cause);
      const std::vector<std::string> cut = cut_in_the_dialog();
      EXPECT_TRUE(cut.empty()) << "language " << static_cast<int>(lang) << ", purpose " << cause << ": "
                               << ::testing::PrintToString(cut);
    }
  }
}

}  // namespace
}  // namespace frvtools_test
