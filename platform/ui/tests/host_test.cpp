/*
 * Drives the scripted, non-interactive and recording hosts directly and checks what each one
 * answers, reports or writes down. A HostScope puts a host in place for ui::host(), ui::clock()
 * and the modal calls, and gives the earlier one back when it ends, so the host has to be declared
 * before its scope. Scripted expectations are consumed in the order they were queued, and what
 * remains is reported when the host is destroyed. Time in the clock tests is virtual: it moves by
 * advance() or sleep(), so the expected firing times are exact.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "ui/clock.h"
#include "ui/dialog.h"
#include "ui/menu.h"
#include "ui/noninteractive_host.h"
#include "ui/print.h"
#include "ui/scripted_host.h"
#include "ui/window.h"

namespace ui = platform::ui;

namespace {

// Stores the clock reading together with the id, so a test can check when a timer fired as well as
// how often.
class TimerWindow : public ui::Window {
 public:
  std::vector<std::pair<unsigned, int64_t>> fired;

 protected:
  void on_timer(unsigned id) override { fired.emplace_back(id, ui::clock().now_ms()); }
};

TEST(ClockTest, TimersFireInOrderOnVirtualTime) {
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  TimerWindow w;
  // The period is counted from the moment of setting, and a timer due exactly at the end of an
  // advance still fires: 1000, 2000 and 3000 all fall within advance(3000).
  ui::clock().set_timer(w, 314, 1000);
  host.advance(3000);
  EXPECT_EQ(w.fired, (std::vector<std::pair<unsigned, int64_t>>{{314, 1000}, {314, 2000}, {314, 3000}}));

  w.fired.clear();
  // Set at 3000, so it falls due at 3200 and 3400, while the next one at 3600 lies past the end of
  // the sleep at 3500. Timer 314 is still running but is not due before 4000, which is why it is
  // missing from the list.
  ui::clock().set_timer(w, 10, 200);
  ui::clock().sleep(500);  // sleeps move virtual time and fire what falls due
  EXPECT_EQ(w.fired, (std::vector<std::pair<unsigned, int64_t>>{{10, 3200}, {10, 3400}}));
  EXPECT_EQ(host.virtual_clock().now_ms(), 3500);

  w.fired.clear();
  ui::clock().kill_timer(w, 10);
  // At 3500 the old period would have ended at 4000. The restart moves that to 4500, so advancing
  // 999 ms to 4499 must fire nothing.
  ui::clock().set_timer(w, 314, 1000);  // setting again restarts the period
  host.advance(999);
  EXPECT_TRUE(w.fired.empty());
  w.destroy();  // a destroyed window's timers are dropped, never delivered
  host.advance(5000);
  EXPECT_TRUE(w.fired.empty());
  EXPECT_EQ(host.virtual_clock().active_timers(), 0u);
  // Misuse throws instead of being ignored: a destroyed window can't own a new timer, and virtual
  // time can't run backwards.
  EXPECT_THROW(ui::clock().set_timer(w, 1, 100), std::logic_error);
  EXPECT_THROW(host.advance(-1), std::invalid_argument);
}

TEST(ClockTest, WallTimeFollowsVirtualTime) {
  ui::VirtualClock c;
  // Wall time is in whole seconds and the clock in milliseconds: 1000 s plus 2500 ms is 1002.5 s,
  // cut down to 1002.
  c.set_wall_time(1000);
  c.advance(2500);
  EXPECT_EQ(c.wall_time(), 1002u);
}

TEST(ScriptedHostTest, AnUnexpectedMessageBoxFailsTheTestWithItsText) {
  // Without a callback the host reports through a gtest failure, which this macro catches and
  // compares by substring. The host lives inside the statement, so anything its destructor reports
  // is caught here too.
  EXPECT_NONFATAL_FAILURE(
      {
        ui::ScriptedHost host;
        ui::HostScope scope(host);
        EXPECT_EQ(ui::message_box(0, "Remove the system \"Main\"?", "Remove", ui::MB_YESNO), ui::IDNO);
      },
      "unexpected message box \"Remove the system \"Main\"?\"");
}

TEST(ScriptedHostTest, MismatchesAndUnmetExpectationsAreReported) {
  // Declared outside the block because the host still writes to it while being destroyed, which is
  // where the third failure comes from.
  std::vector<std::string> failures;
  {
    ui::ScriptedHost host([&](const std::string& what) { failures.push_back(what); });
    ui::HostScope scope(host);
    // A mismatch does not use up the expectation at the front. "Delete everything?" fails against
    // "Saved.", which then still matches its own box; the dialog fails against the file dialog,
    // which stays queued until the host goes.
    host.expect_message("Saved.", ui::IDOK).expect_file_dialog("/tmp/x.zip");
    EXPECT_EQ(ui::message_box(0, "Delete everything?", "", ui::MB_OKCANCEL), ui::IDCANCEL);  // never OK
    EXPECT_EQ(ui::message_box(0, "Saved.", "", ui::MB_OK), ui::IDOK);
    ui::Dialog d({}, 0);
    EXPECT_EQ(d.do_modal(), ui::IDCANCEL);  // an unexpected dialog is cancelled, not left waiting
    EXPECT_EQ(host.transcript().size(), 3u);
  }
  // An ASSERT, since the lines below index into the vector.
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_NE(failures[0].find("\"Delete everything?\""), std::string::npos);
  EXPECT_NE(failures[0].find("expected message box containing \"Saved.\""), std::string::npos);
  EXPECT_NE(failures[1].find("dialog 0"), std::string::npos);
  EXPECT_NE(failures[2].find("file dialog, but it was never shown"), std::string::npos);
}

TEST(ScriptedHostTest, ADialogLeftOpenByItsScriptFails) {
  std::vector<std::string> failures;
  ui::ScriptedHost host([&](const std::string& what) { failures.push_back(what); });
  ui::HostScope scope(host);
  // The script adds a control but ends nothing, so the host has to close the dialog itself. The
  // report lists the controls as id=text, which shows the state the script left behind.
  host.expect_dialog(0, [](ui::Dialog& d) { d.add(5, ui::Kind::Edit, "typed"); });
  ui::Dialog d({}, 0);
  EXPECT_EQ(d.do_modal(), ui::IDCANCEL);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("stayed open after its script [5=typed]"), std::string::npos);
}

TEST(ScriptedHostTest, AnswersEveryKindOfStep) {
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  // The text is matched as a part of the real one, and the 2 is the cancelled() call that first
  // returns true. The file dialog's nullopt stands for a person who cancels.
  host.expect_progress("Saving", 2)
      .expect_popup(4711)
      .expect_print([] { return std::make_unique<ui::RecordingPrinter>(); })
      .expect_file_dialog(std::nullopt);
  auto p = ui::host().progress("Saving the database", 0);
  EXPECT_FALSE(p->cancelled());
  EXPECT_TRUE(p->cancelled());
  ui::Menu m;
  EXPECT_EQ(ui::host().track_popup(m, {}, 0, ui::TPM_RETURNCMD, nullptr), 4711u);
  EXPECT_NE(ui::host().print_dialog(0, true), nullptr);
  EXPECT_EQ(ui::host().file_dialog({}), std::nullopt);
  EXPECT_EQ(host.pending(), 0u);
}

// Each button set yields its refusing answer; a box with OK alone has no other answer to give.
TEST(NonInteractiveHostTest, NeverConfirmsAndCancelsEveryDialog) {
  struct Case {
    unsigned mb;
    int answer;
  } cases[] = {
      {ui::MB_OK | ui::MB_ICONERROR, ui::IDOK},
      {ui::MB_OKCANCEL, ui::IDCANCEL},
      {ui::MB_YESNO | ui::MB_DEFBUTTON2, ui::IDNO},
      {ui::MB_YESNOCANCEL, ui::IDCANCEL},
      {ui::MB_RETRYCANCEL | ui::MB_ICONERROR, ui::IDCANCEL},
      {ui::MB_ABORTRETRYIGNORE, ui::IDABORT},
  };
  ui::NonInteractiveHost host;
  for (const auto& c : cases) EXPECT_EQ(host.message_box(0, "text", "caption", c.mb), c.answer) << c.mb;

  ui::HostScope scope(host);
  bool created = false;
  // Sets the caller's flag through a reference if the dialog is ever initialised, which shows that
  // do_modal() is turned away before any controls are built.
  struct Probe : ui::Dialog {
    bool& created;
    explicit Probe(bool& c) : Dialog({}, 0), created(c) {}
    bool on_init_dialog() override { return created = true; }
  } d(created);
  EXPECT_EQ(d.do_modal(), ui::IDCANCEL);
  EXPECT_FALSE(created);
  EXPECT_EQ(host.file_dialog({}), std::nullopt);
  EXPECT_EQ(host.print_dialog(0, false), nullptr);
  // Progress is still handed out and reports no cancel, so long work can run to its end with
  // nobody watching.
  EXPECT_FALSE(host.progress("x", 0)->cancelled());
}

TEST(NonInteractiveHostTest, IsTheDefaultHost) {
  EXPECT_NE(dynamic_cast<ui::NonInteractiveHost*>(&ui::host()), nullptr);
  {
    ui::ScriptedHost scripted;
    ui::HostScope scope(scripted);
    EXPECT_EQ(&ui::host(), &scripted);
  }
  EXPECT_NE(dynamic_cast<ui::NonInteractiveHost*>(&ui::host()), nullptr);
}

TEST(RecordingPrinterTest, RecordsADocumentAndRefusesDrawingOutsidePages) {
  ui::RecordingPrinter p;
  EXPECT_EQ(p.caps(ui::DeviceCap::LogPixelsX), 600);
  EXPECT_EQ(p.caps(ui::DeviceCap::PhysicalWidth), 4961);
  // Refused calls return false but are still recorded, so they head the list of operations below.
  EXPECT_FALSE(p.line({0, 0}, {1, 1}));
  EXPECT_FALSE(p.start_page());
  ASSERT_TRUE(p.start_doc("List"));
  const int f = p.create_font({-50, 700, false, false, "Sans"});
  ASSERT_TRUE(p.select_font(f));
  // The recorder measures with a fixed width of half the font height: 4 characters at 25 make 100
  // by 50.
  EXPECT_EQ(p.text_extent("abcd"), (ui::Size{100, 50}));
  // Eight characters need 200 units in a rectangle 100 wide, so they wrap to two lines of 50 and
  // the height is 100. Measuring alone adds no entry to ops().
  EXPECT_EQ(p.draw_text({0, 0, 100, 0}, "abcdefgh", ui::DT_WORDBREAK | ui::DT_CALCRECT), 100);
  ASSERT_TRUE(p.start_page());
  p.draw_text({100, 200, 900, 260}, "Name", ui::DT_SINGLELINE);
  ASSERT_TRUE(p.end_page());
  ASSERT_TRUE(p.end_doc());
  EXPECT_TRUE(p.finished());
  EXPECT_EQ(p.ops(), (std::vector<std::string>{"refused line", "refused start_page", "doc List", "font 1 -50 700 Sans",
                                               "select 1", "page 1", "text 100,200,900,260 0x20 Name", "end_page",
                                               "end_doc"}));
  // Checked after the list is compared, so whatever this call records can't disturb the expected
  // operations. Only font 1 was created.
  EXPECT_FALSE(p.select_font(9));
}

}  // namespace
