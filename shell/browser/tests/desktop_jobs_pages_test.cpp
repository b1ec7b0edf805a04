// The pages that wait on time, in the real window and in German, online against the simulator:
// the system sheet's clock page runs while it is open, the change-notification client's poll
// shows in a folder a change made beside the desktop, and "Anlagendaten speichern" and
// "Anlagendaten initialisieren" show their progress, end, and take Cancel while they wait on the
// GUI thread (the window goes on drawing meanwhile). Real time, real threads, Qt's own input.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop_home.h"
#include "online_desktop.h"
#include "frvtools/options.h"
#include "frvtools/service_session.h"
#include "frvtools/system.h"
#include "peers/rpc_peer.h"
#include "peers/telsim_process.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "qtui/qt_host.h"
#include "systems/interfaces.h"
#include "telvoidl/telvo_interfaces.h"
#include "telvorpc/test_support.h"
#include "ui/clock.h"
#include "ui/host.h"
#include "ui/window.h"
#include "window_test_support.h"
#include "zltbrowser/browser.h"
#include "zltbrowser/frames.h"

namespace desktop_jobs_pages {

namespace reg = platform::registry;
namespace com = platform::com;
using platform::qtui::testing::ModalWindow;
using zlt::testing::WindowDriver;

constexpr char kSystem[] = "Simulator";
// The simulator's procedure numbers counted here.
constexpr int kProgressPoll = 418, kSave = 438, kClear = 443, kSeveritySet = 407;

bool contains(const std::vector<std::string>& rows, const std::string& row) {
  return std::find(rows.begin(), rows.end(), row) != rows.end();
}

bool any_contains(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// A person watching the screen while the window works: every `period_ms` of the host's clock
// (from Qt's event loop, also inside a wait on the GUI thread) `look` runs.
class Watcher : public platform::ui::Window {
 public:
  Watcher(std::function<void()> look, int period_ms) : Window("JobsPagesWatcher"), look_(std::move(look)) {
    platform::ui::clock().set_timer(*this, 1, period_ms);
  }
  ~Watcher() override { platform::ui::clock().kill_timer(*this, 1); }
  void on_timer(unsigned) override { look_(); }

 private:
  std::function<void()> look_;
};

// The desktop's window with the system made and logged on to; logged off again before it closes.
struct OnlineWindow {
  zlt::testing::RootWindow root;
  WindowDriver& window = root.window;
  ~OnlineWindow() { zlt::testing::log_off_all_systems(); }
};

class DesktopJobsPagesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { zlt::testing::start_offscreen_application(); }

  void SetUp() override {
    platform::ui::set_thread_checks(true);
    home_ = platform::make_temp_dir("zlt-jobs-pages");
    ASSERT_FALSE(home_.empty());
    zlt::testing::set_up_desktop_home(home_);
    if (HasFatalFailure()) return;
    zlt::testing::use_connection_manager_of(home_);
    scope_ = std::make_unique<platform::ui::HostScope>(drawing_host_);
    zlt::testing::start_simulator(simulator_, home_);
    if (HasFatalFailure()) return;
    // The user's options as a technician sets them for this: the system's changes are shown,
    // and the end of the window asks nothing (no maintenance record).
    CFrvOptions options;
    ASSERT_EQ(FrvGetOptions(&options), com::S_OK);
    options.bProcessNotifications = 1;
    options.bMaintenanceRecords = 0;
    ASSERT_EQ(FrvSetOptions(&options), com::S_OK);
  }
  void TearDown() override {
    scope_.reset();
    zlt::testing::end_online_road(home_, simulator_);
    zlt::testing::remove_desktop_home(home_);
    platform::ui::set_thread_checks(false);
  }

  // New > System... online at 127.0.0.1, then opened with the simulator's login: its folders
  // are listed. The list is left at the root again, the system connected.
  void make_and_log_on(WindowDriver& window) {
    zlt::testing::make_and_log_on(window, kSystem);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(contains(window.list_rows(), "Hardware")) << ::testing::PrintToString(window.list_rows());
  }

  long calls(int procedure) {
    const std::string answer =
        simulator_.command("calls " + std::to_string(procedure) + " " + std::to_string(procedure));
    long n = -1;
    std::sscanf(answer.c_str(), "calls %ld", &n);
    return n;
  }

  std::string home_;
  peers::TelsimProcess simulator_;
  platform::qtui::QtHost drawing_host_;
  std::unique_ptr<platform::ui::HostScope> scope_;
};

// The clock page (Allgemeine Daten > Eigenschaften, page "Uhr"): "Anlagenzeit" runs while the
// page is open, read off its widgets until the time it shows (with its seconds) has moved on.
TEST_F(DesktopJobsPagesTest, TheClockPageRunsWhileItIsOpen) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  OnlineWindow online;
  auto& window = online.window;
  make_and_log_on(window);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(window.double_click_list_row("Allgemeine Daten")) << ::testing::PrintToString(window.list_rows());
  std::vector<std::string> first, later;
  window.handle_modal([&](ModalWindow& w) {
    const std::vector<std::string> pages = w.pages();
    const auto clock = std::find(pages.begin(), pages.end(), "Uhr");
    ASSERT_NE(clock, pages.end()) << ::testing::PrintToString(pages);
    ASSERT_TRUE(w.select_page(static_cast<int>(clock - pages.begin())));
    first = w.page_lines();
    ASSERT_TRUE(any_contains(first, "Anlagenzeit")) << ::testing::PrintToString(first);
    // The time field shows the next second once the page's timer has run.
    EXPECT_TRUE(w.wait_until(
        [&] {
          later = w.page_lines();
          return later != first;
        },
        90000))
        << "the clock page stands at " << ::testing::PrintToString(first);
    EXPECT_TRUE(w.press_sheet("cancel"));
  });
  ASSERT_TRUE(window.context_menu("", "Eigenschaften")) << ::testing::PrintToString(window.last_menu());
  EXPECT_NE(later, first) << ::testing::PrintToString(later);
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// A value of the user's fault-log filter as another program reads it from the user's hive: the
// registry tool, started as a process of its own.
std::string stored_filter_value(const char* name) {
  const std::string command = std::string(BUILD_DIR "/bin/reg get 'HKCU\\...\\Diagnose\\Filter' ") + name;
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, p)) out += line;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// The fault log's filter sheet (Diagnosespeicher > Eigenschaften) keeps a choice at once and
// says so on its page, drawn whole: a cause chosen is in the stored filter (read by another
// program) while the sheet is still open, a severity chosen reaches the system then; Abbrechen
// takes neither back, and the sheet opened again shows them.
TEST_F(DesktopJobsPagesTest, TheFaultLogFilterKeepsAChoiceAtOnceSaysSoAndAbbrechenKeepsIt) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  OnlineWindow online;
  auto& window = online.window;
  make_and_log_on(window);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(window.double_click_list_row("Diagnosespeicher")) << ::testing::PrintToString(window.list_rows());
  ASSERT_FALSE(stored_filter_value("Cause").empty());
  ASSERT_NE(stored_filter_value("Cause"), "2");
  ASSERT_NE(stored_filter_value("Severity"), "3");
  const long sent_before = calls(kSeveritySet);
  long sent_open = -1;
  auto value_of = [](ModalWindow& w, const std::string& name) {
    for (const auto& f : w.fields())
      if (f.name == name) return f.value;
    return std::string("<none>");
  };
  window.handle_modal([&](ModalWindow& w) {
    EXPECT_TRUE(w.shows("Änderungen gelten sofort.")) << ::testing::PrintToString(w.page_lines());
    EXPECT_TRUE(w.cut_texts().empty()) << ::testing::PrintToString(w.cut_texts());
    EXPECT_TRUE(w.choose_combo_entry("Baugruppe"));
    EXPECT_EQ(stored_filter_value("Cause"), "2") << "the cause chosen was not stored at once";
    EXPECT_TRUE(w.choose_combo_entry("Fehler"));
    EXPECT_EQ(stored_filter_value("Severity"), "3") << "the severity chosen was not stored at once";
    // The arrow keys pass "Journal" and "Fatal" on the way, each sent as it is shown.
    sent_open = calls(kSeveritySet);
    EXPECT_GT(sent_open, sent_before) << "the severity chosen did not reach the system at once";
    EXPECT_TRUE(w.press_sheet("cancel"));
  });
  ASSERT_TRUE(window.context_menu("", "Eigenschaften")) << ::testing::PrintToString(window.last_menu());
  EXPECT_EQ(stored_filter_value("Cause"), "2");
  EXPECT_EQ(stored_filter_value("Severity"), "3");
  EXPECT_EQ(calls(kSeveritySet), sent_open) << "Abbrechen sent a severity";
  std::string cause, severity;
  window.handle_modal([&](ModalWindow& w) {
    cause = value_of(w, "Ursache");
    severity = value_of(w, "Schweregrad:");
    EXPECT_TRUE(w.press_sheet("cancel"));
  });
  ASSERT_TRUE(window.context_menu("", "Eigenschaften"));
  EXPECT_EQ(cause, "Baugruppe");
  EXPECT_EQ(severity, "Fehler");
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// How often each thread of this process was woken so far (its voluntary context switches), by
// its name and id.
std::map<std::string, long> wakes_by_thread() {
  std::map<std::string, long> out;
  DIR* tasks = ::opendir("/proc/self/task");
  if (!tasks) return out;
  while (const dirent* e = ::readdir(tasks)) {
    if (e->d_name[0] == '.') continue;
    const std::string dir = std::string("/proc/self/task/") + e->d_name;
    std::string name = zlt::testing::read_file(dir + "/comm");
    while (!name.empty() && name.back() == '\n') name.pop_back();
    const std::string status = zlt::testing::read_file(dir + "/status");
    const size_t at = status.find("voluntary_ctxt_switches:");
    if (at == std::string::npos || (at > 0 && status[at - 1] != '\n')) continue;
    out[name + "/" + e->d_name] = std::strtol(status.c_str() + at + 24, nullptr, 10);
  }
  ::closedir(tasks);
  return out;
}

// The seconds of the day of the first "hh:mm:ss" among `lines`, -1 when none shows one.
int shown_time_of_day(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    int h = 0, m = 0, sec = 0;
    char rest = 0;
    if (std::sscanf(line.c_str(), "%2d:%2d:%2d%c", &h, &m, &sec, &rest) == 3) return h * 3600 + m * 60 + sec;
  }
  return -1;
}

// The clock page open in the window wakes the program about once a second, for its clock's tick,
// and at most twice (three times a tick in real X windows): counted over the whole process, every thread, while the window waits in
// Qt's event loop for a few seconds of real time (ZLT_CLOCK_WAKE_SECONDS, 5 by default).
TEST_F(DesktopJobsPagesTest, TheOpenClockPageWakesTheProgramOnlyForItsTick) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  OnlineWindow online;
  auto& window = online.window;
  make_and_log_on(window);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(window.double_click_list_row("Allgemeine Daten")) << ::testing::PrintToString(window.list_rows());
  const char* seconds_text = std::getenv("ZLT_CLOCK_WAKE_SECONDS");
  const int seconds = seconds_text ? std::max(1, std::atoi(seconds_text)) : 5;
  std::map<std::string, long> before, after;
  int64_t elapsed_ms = 0;
  int ticks = 0;  // the seconds the page's clock moved on over the span
  window.handle_modal([&](ModalWindow& w) {
    const std::vector<std::string> pages = w.pages();
    const auto clock = std::find(pages.begin(), pages.end(), "Uhr");
    ASSERT_NE(clock, pages.end()) << ::testing::PrintToString(pages);
    ASSERT_TRUE(w.select_page(static_cast<int>(clock - pages.begin())));
    w.let_run(1000);  // settled first: the page's first drawing is not counted
    const int shown_first = shown_time_of_day(w.page_lines());
    before = wakes_by_thread();
    const auto since = std::chrono::steady_clock::now();
    w.let_run(seconds * 1000);
    elapsed_ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
    after = wakes_by_thread();
    // The time shown went on with the seconds that passed.
    const int shown_last = shown_time_of_day(w.page_lines());
    ASSERT_GE(shown_first, 0) << ::testing::PrintToString(w.page_lines());
    const int moved = (shown_last - shown_first + 86400) % 86400;
    ticks = moved;
    EXPECT_NEAR(moved * 1000.0, static_cast<double>(elapsed_ms), 2000.0) << ::testing::PrintToString(w.page_lines());
    EXPECT_TRUE(w.press_sheet("cancel"));
  });
  ASSERT_TRUE(window.context_menu("", "Eigenschaften")) << ::testing::PrintToString(window.last_menu());
  long total = 0;
  std::string woken;
  for (const auto& [thread, count] : after) {
    const auto was = before.find(thread);
    const long n = count - (was == before.end() ? 0 : was->second);
    total += n;
    if (n) woken += " " + thread + ":" + std::to_string(n);
  }
  const double per_second = total * 1000.0 / std::max<int64_t>(elapsed_ms, 1);
  std::printf("clock page open %.1f s, %d ticks: %ld wake-ups, %.2f a second;%s\n", elapsed_ms / 1000.0, ticks, total,
              per_second, woken.c_str());
  // Its tick once a second (the time field alone painted again), and the end of the span: the
  // caret of the focused time field stands still and the window's idle look rests under the
  // sheet. In real X windows (QTUI_TEST_PLATFORM=xcb) Qt hands the pixels over shared memory
  // where the server offers it, and its answer that the memory is free again wakes Qt's X event
  // thread and the GUI thread once more on a tick: three a tick there, counted by the ticks the
  // page showed (a span of a few seconds holds one tick more or less than its seconds), and the
  // span's own end and a few stray wake-ups of a loaded machine (three seen under the address
  // checker on a busy machine). Offscreen the rest up to two a
  // second is that room. A page drawn whole again on each tick wakes Qt's painting threads
  // dozens of times a second.
  const char* platform = std::getenv("QTUI_TEST_PLATFORM");
  if (platform && std::string(platform) == "xcb") {
    EXPECT_LE(total, 3L * std::max(ticks, 1) + 4) << woken;
  } else {
    EXPECT_LE(per_second, 2.0) << woken;
  }
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// Runs `work` on a session of the system "Simulator" of the catalogue, beside the desktop (the
// window hears nothing of it); false when the system could not be reached.
bool beside_the_window(const std::function<void(telvo::ITelvo*)>& work) {
  com::ComPtr<systems::ISystemStore> store;
  if (com::CoCreateInstance(systems::CLSID_SystemStore, nullptr, com::CLSCTX_ALL, systems::ISystemStore::iid,
                            store.put_void()) != com::S_OK)
    return false;
  com::ComPtr<systems::IEnumSYSTEMINFO> records;
  if (com::FAILED(store->EnumSYSTEMINFO(records.put())) || !records) return false;
  systems::SYSTEMINFO info{};
  systems::ULONG fetched = 0;
  com::ComPtr<systems::ISystem> system;
  while (!system && records->Next(1, &info, &fetched) == com::S_OK && fetched == 1)
    if (std::u16string(info.szName) == u"Simulator") store->GetSystem(&info.id, system.put());
  if (!system) return false;
  FrvSystemToken token = 0;
  if (com::FAILED(FrvPushSystem(system.get(), &token))) return false;
  bool reached = true;
  try {
    frvtools::TelvoSession session;
    work(session.telvo());
  } catch (const com::ComError&) {
    reached = false;
  }
  FrvPopSystem(token);
  return reached;
}

// Adds a frame to the system; whether the system made it.
bool add_frame(telvo::ITelvo* server) {
  com::ComPtr<telvo::ITelvo5> t5;
  server->QueryInterface(telvo::ITelvo5::iid, t5.put_void());
  vs_rainfo2_t* defaults = nullptr;
  bool made = false;
  if (t5 && com::SUCCEEDED(t5->ra_default2(&defaults)) && defaults) {
    vs_rainfo2_t* stored = nullptr;
    made = com::SUCCEEDED(t5->ra_create2(defaults, &stored)) && stored;
    com::CoTaskMemFree(stored);
  }
  com::CoTaskMemFree(defaults);
  return made;
}

// The change-notification client's poll: Hardware lists the system's frames; a frame added to
// the system beside the desktop is listed there after the client's next poll, without a refresh.
TEST_F(DesktopJobsPagesTest, AFrameAddedBesideTheDesktopIsListedAfterThePoll) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  OnlineWindow online;
  auto& window = online.window;
  make_and_log_on(window);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(window.double_click_list_row("Hardware"));
  const std::vector<std::string> before = window.list_rows();
  ASSERT_TRUE(contains(before, "Rahmen 1")) << ::testing::PrintToString(before);
  // The system takes the frame profile's switch, which the client asks before it polls (a
  // status row: S_OK when taken, S_FALSE when the system answered false; no [out] is written).
  com::HRESULT switched = com::E_FAIL;
  ASSERT_TRUE(beside_the_window([&](telvo::ITelvo* server) {
    vs_notification_set_arg_t arg{VS_NOTIFICATIONPROFILE_HWRA, VS_NOTIFICATIONSTATE_ON};
    vs_bool_t* answer = nullptr;
    switched = server->notification_set(&arg, &answer);
    com::CoTaskMemFree(answer);
  }));
  ASSERT_EQ(switched, com::S_OK) << "the system refuses the frame profile's switch";
  bool made = false;
  ASSERT_TRUE(beside_the_window([&](telvo::ITelvo* server) { made = add_frame(server); }));
  ASSERT_TRUE(made) << "the simulator made no frame";
  ASSERT_EQ(window.list_rows(), before) << "the window learnt of the frame some other way";
  // A person waits in front of the window; the poll comes every few seconds.
  std::vector<std::string> after;
  const bool listed = window.wait_until(
      [&] {
        after = window.list_rows();
        return after.size() > before.size();
      },
      60000);
  EXPECT_TRUE(listed) << ::testing::PrintToString(after);
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}


// "Anlagendaten speichern" and "Anlagendaten initialisieren" on the system's menu in the root
// list: the progress window shows while the command waits for the system on the GUI thread,
// the window goes on running meanwhile (a watcher's timer looks at the screen), and the command
// ends: with the system's progress polled to its end, or, with a click on the progress window's
// Cancel, at once and without another poll. A system that does not serve
// the request answers with its error in a box, and the progress window has gone.
struct MaintenanceCase {
  const char* name;
  const char* entry;
  const char* progress_title;
  int request;    // the procedure the command asks of the system
  bool question;  // "Ja" to the question before it
  bool cancel;    // the progress window's Cancel is clicked while the command waits
};
void PrintTo(const MaintenanceCase& c, std::ostream* os) { *os << c.name; }
class MaintenanceTest : public DesktopJobsPagesTest, public ::testing::WithParamInterface<MaintenanceCase> {};

TEST_P(MaintenanceTest, ShowsItsProgressWhileWaitingAndEnds) {
  const MaintenanceCase& c = GetParam();
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  OnlineWindow online;
  auto& window = online.window;
  make_and_log_on(window);
  if (HasFatalFailure()) return;
  window.press_key("Alt+Left");
  ASSERT_TRUE(contains(window.list_rows(), kSystem)) << ::testing::PrintToString(window.list_rows());

  bool progress_seen = false, closed = false;
  int looks_during_progress = 0;
  const long polls_before = calls(kProgressPoll);
  std::optional<std::chrono::steady_clock::time_point> clicked;  // when the Cancel click was seen
  Watcher watcher(
      [&] {
        if (!clicked && !window.progress_seen().empty()) clicked = std::chrono::steady_clock::now();
        if (!contains(window.other_windows(), c.progress_title)) return;
        progress_seen = true;
        ++looks_during_progress;
      },
      50);
  // A person reads the progress window for a moment and clicks its Cancel.
  if (c.cancel) window.cancel_progress_when_shown(300);
  std::vector<std::string> boxes;
  if (c.question) window.answer_modal("Ja");
  window.handle_modal([&](ModalWindow& w) {
    boxes.push_back(w.box_text());
    w.press("OK");
  });
  ASSERT_TRUE(window.context_menu(kSystem, c.entry)) << ::testing::PrintToString(window.last_menu());
  const auto ended = std::chrono::steady_clock::now();
  closed = !window.progress_seen().empty();
  EXPECT_FALSE(contains(window.other_windows(), c.progress_title)) << "the progress window stays";
  ASSERT_GE(calls(c.request), 1) << "the request never reached the system";

  EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
  if (c.cancel) {
    EXPECT_TRUE(closed) << "the progress window was not there to cancel";
    EXPECT_NE(window.progress_seen().find(c.progress_title), std::string::npos) << window.progress_seen();
    EXPECT_EQ(calls(kProgressPoll), polls_before) << "polled after Cancel";
    // The 2 s wait ends at the click, not at its end (the watcher sees the click within 50 ms;
    // a command that ended before it looked ended at once).
    EXPECT_LT(ended - clicked.value_or(ended), std::chrono::milliseconds(1500)) << "Cancel waited for the poll";
  } else {
    EXPECT_TRUE(progress_seen);
    EXPECT_GE(looks_during_progress, 2) << "the window stood still while the command waited";
    EXPECT_GE(calls(kProgressPoll), polls_before + 1);
  }
  // The desktop goes on: the system's folders open.
  ASSERT_TRUE(window.double_click_list_row(kSystem));
  EXPECT_TRUE(contains(window.list_rows(), "Hardware")) << ::testing::PrintToString(window.list_rows());
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, MaintenanceTest,
    ::testing::Values(
        MaintenanceCase{"Save", "Anlagendaten speichern", "Anlagendaten speichern", kSave, false, false},
        MaintenanceCase{"SaveCancelled", "Anlagendaten speichern", "Anlagendaten speichern", kSave, false, true},
        MaintenanceCase{"Reset", "Anlagendaten initialisieren", "Anlagendaten zurücksetzen", kClear, true, false},
        MaintenanceCase{"ResetCancelled", "Anlagendaten initialisieren", "Anlagendaten zurücksetzen", kClear, true,
                        true}),
    [](const ::testing::TestParamInfo<MaintenanceCase>& info) { return std::string(info.param.name); });

}  // namespace desktop_jobs_pages
