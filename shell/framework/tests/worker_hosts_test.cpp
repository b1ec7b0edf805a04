// One wizard step with a timer of its own, a job on its own thread that asks a question and then
// runs until Cancel, played once on the test host (virtual time) and once on the drawing host
// (Qt's event loop, real time, a person's clicks): both must tell the same story. The test host
// must not be kinder than the person's window: what only it gives would show here as a step that
// the drawing host never reaches.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ferovan/wizard.h"
#include "ferovan/worker.h"
#include "qtui/frame_driver.h"
#include "qtui/qt_host.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"
#include "worker_hosts_res.h"

namespace {

namespace ui = platform::ui;
namespace qtui = platform::qtui;

constexpr unsigned kTickTimer = 5;
constexpr int kTickMs = 50;
constexpr int kStatus = 1001, kTicks = 1002;
constexpr auto kBound = std::chrono::seconds(60);

ui::ResourceRef res() { return ui::ResourceRef{&worker_hosts_resources()}; }

// What happened, in order, from the GUI thread and the job's.
class Story {
 public:
  void add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  bool has(const std::string& line) const {
    std::lock_guard lock(mutex_);
    for (const auto& l : lines_)
      if (l == line) return true;
    return false;
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

class WelcomeStep : public Ferovan::WizardStepPage {
 public:
  WelcomeStep() : WizardStepPage(res(), 1, 0, 0, 0) {}
  bool on_set_active() override {
    sheet()->set_wizard_buttons(ui::PSWIZB_NEXT);
    return true;
  }
};

class JobStep : public Ferovan::WizardProgressStep {
 public:
  explicit JobStep(Story& story)
      : WizardProgressStep(res(), 2, 0, 0, 0, Ferovan::ProgressCancel::StopJob), story_(story) {}

 protected:
  bool Prepare() override {
    story_.add("job page shown");
    ui::clock().set_timer(*this, kTickTimer, kTickMs);
    return true;
  }
  bool Work(Ferovan::WorkerContext& w) override {
    const int answer = w.Ask("Send the file?", "Parity", ui::MB_YESNO | ui::MB_ICONQUESTION);
    story_.add(std::string("question answered ") + (answer == ui::IDYES ? "Yes" : "No"));
    if (answer != ui::IDYES) return false;
    answered_.store(true);
    // The transfer runs until Cancel (or, should the host never pass Cancel on, the bound).
    const auto until = std::chrono::steady_clock::now() + kBound;
    std::unique_lock lock(mutex_);
    while (!w.CancelRequested() && std::chrono::steady_clock::now() < until)
      stopped_.wait_for(lock, std::chrono::milliseconds(20), [&] { return w.CancelRequested(); });
    story_.add(w.CancelRequested() ? "job stopped by Cancel" : "job ran out of time");
    return false;
  }
  void OnStop() override {
    story_.add("cancel pressed");
    stopped_.notify_all();
  }
  unsigned Ended(bool failed) override {
    ui::clock().kill_timer(*this, kTickTimer);
    set_text(kStatus, StopRequested() ? "Stopped." : "Failed.");
    story_.add(std::string("ended ") + (StopRequested() ? "stopped" : failed ? "failed"
                                                                             : "done"));
    return ui::PSWIZB_FINISH;
  }
  void on_timer(unsigned id) override {
    if (id != kTickTimer) return WizardProgressStep::on_timer(id);
    if (answered_.load() && ++ticks_ == 3) story_.add("3 ticks after the answer");
    set_text(kTicks, std::to_string(ticks_) + " ticks");
  }

 private:
  Story& story_;
  std::atomic<bool> answered_{false};
  int ticks_ = 0;
  std::mutex mutex_;
  std::condition_variable stopped_;
};

int run_wizard(Story& story) {
  ui::ModuleScope module(worker_hosts_resources());
  ui::PropertySheet sheet("Parity", true);
  sheet.add_page(std::make_shared<WelcomeStep>());
  sheet.add_page(std::make_shared<JobStep>(story));
  return sheet.do_modal();
}

using ThreadChecks = ui::ThreadChecksScope;

struct Played {
  std::vector<std::string> story;
  std::vector<std::string> boxes;  // each question box's text and the button pressed
};

Played play_on_test_host() {
  ThreadChecks checks;
  Played out;
  Story story;
  ui::ScriptedHost host;
  host.workers_inline = false;  // the job on its own thread, as in the program
  ui::HostScope scope(host);
  // Virtual time moves in small steps while the job's thread goes on at its own pace.
  auto advance_until = [&](const std::function<bool()>& ready) {
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (!ready() && std::chrono::steady_clock::now() < until) {
      host.advance(10);
      std::this_thread::yield();
    }
    return ready();
  };
  host.expect_sheet("Parity", [&](ui::PropertySheet& sheet) {
    sheet.press(ui::SheetButton::Next);
    EXPECT_TRUE(advance_until([&] { return story.has("3 ticks after the answer"); }));
    sheet.press(ui::SheetButton::Cancel);
    EXPECT_TRUE(advance_until([&] { return (sheet.wizard_buttons() & ui::PSWIZB_FINISH) != 0; }));
    story.add("page says " + sheet.page(1).text(kStatus));
    sheet.press(ui::SheetButton::Finish);
  });
  host.expect_message("Send the file?", ui::IDYES);
  const int end = run_wizard(story);
  story.add(end == ui::ID_WIZFINISH ? "finished" : "ended with " + std::to_string(end));
  for (const auto& shown : host.transcript())
    if (shown.kind == "message") out.boxes.push_back(shown.text + " [" + (shown.answer == ui::IDYES ? "Yes" : "?") + "]");
  out.story = story.lines();
  return out;
}

// By mouse (the sheet's buttons clicked) or by keyboard alone (Enter takes the default button,
// Escape is Cancel).
Played play_on_drawing_host(bool by_keys) {
  ThreadChecks checks;
  Played out;
  Story story;
  qtui::QtHost host;
  ui::HostScope scope(host);
  // A person reads each question box and clicks Yes.
  QTimer person;
  person.setInterval(10);
  QObject::connect(&person, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || !box->button(QMessageBox::Yes)) return;
    out.boxes.push_back(box->text().toStdString() + " [Yes]");
    if (by_keys)
      QTest::keyClick(box, Qt::Key_Return);  // Yes is the box's default button
    else
      QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
  });
  person.start();
  // The wizard's own steps, once its window is up.
  std::function<void()> script = [&] {
    QWidget* shown = QApplication::activeModalWidget();
    if (!shown || shown->windowTitle() != QStringLiteral("Parity")) {
      QTimer::singleShot(10, script);
      return;
    }
    qtui::testing::ModalWindow wizard(shown);
    auto next = [&] { return by_keys ? wizard.press_key("Return") : wizard.press_sheet("next"); };
    auto cancel = [&] { return by_keys ? wizard.press_key("Escape") : wizard.press_sheet("cancel"); };
    auto finish = [&] { return by_keys ? wizard.press_key("Return") : wizard.press_sheet("finish"); };
    bool ok = next() && wizard.wait_until([&] { return story.has("3 ticks after the answer"); }, 60000) && cancel() &&
              wizard.wait_until([&] { return wizard.sheet_button_enabled("finish"); }, 60000);
    if (ok) {
      story.add(std::string("page says ") + (wizard.shows("Stopped.") ? "Stopped." : "something else"));
      ok = finish() && wizard.wait_until([&] { return !wizard.open(); }, 60000);
    }
    if (!ok) {
      ADD_FAILURE() << "the wizard did not reach its end on the drawing host";
      static_cast<QDialog*>(shown)->done(ui::IDCANCEL);
    }
  };
  QTimer::singleShot(0, script);
  const int end = run_wizard(story);
  story.add(end == ui::ID_WIZFINISH ? "finished" : "ended with " + std::to_string(end));
  out.story = story.lines();
  return out;
}

TEST(WorkerHosts, BothHostsTellTheSameStoryOfATimerAQuestionFromAJobAndACancel) {
  qtui::testing::start_offscreen_application("ferovan_worker_hosts_tests");
  const Played test_host = play_on_test_host();
  const std::vector<std::string> expected = {
      "job page shown", "question answered Yes", "3 ticks after the answer", "cancel pressed",
      "job stopped by Cancel", "ended stopped", "page says Stopped.", "finished"};
  EXPECT_EQ(test_host.story, expected);
  EXPECT_EQ(test_host.boxes, std::vector<std::string>{"Send the file? [Yes]"});
  for (const bool by_keys : {false, true}) {
    SCOPED_TRACE(by_keys ? "by keyboard" : "by mouse");
    const Played drawing_host = play_on_drawing_host(by_keys);
    EXPECT_EQ(drawing_host.story, test_host.story);
    EXPECT_EQ(drawing_host.boxes, test_host.boxes);
  }
}

}  // namespace
