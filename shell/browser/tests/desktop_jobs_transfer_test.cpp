// The transfer wizards in the real window, online against the simulator and in German: each is
// opened as a person opens it in the desktop, driven by Qt's own input events on the Qt host
// (real time, real worker threads), run to its last page, and what it sent read back from the
// system's file system. Cancel on each job page stops the job and leaves the desktop usable.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop_home.h"
#include "online_desktop.h"
#include "frvtools/transfer.h"
#include "frvtools/zip.h"
#include "peers/rpc_peer.h"
#include "peers/telsim_process.h"
#include "platform/com/runtime.h"
#include "platform/language.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "qtui/qt_host.h"
#include "systems/interfaces.h"
#include "telvorpc/test_support.h"
#include "ui/host.h"
#include "window_test_support.h"
#include "zltbrowser/browser.h"
#include "zltbrowser/frames.h"

namespace desktop_jobs_transfer {

namespace reg = platform::registry;
using platform::qtui::testing::ModalWindow;
using zlt::testing::WindowDriver;

// What a job that normally takes milliseconds is given on a loaded machine.
constexpr int kBoundMs = 45000;

bool contains(const std::vector<std::string>& rows, const std::string& row) {
  return std::find(rows.begin(), rows.end(), row) != rows.end();
}

std::string rows_text(const std::vector<std::string>& rows) { return ::testing::PrintToString(rows); }

class TransferJobsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { zlt::testing::start_offscreen_application(); }

  void SetUp() override {
    platform::ui::set_thread_checks(true);
    // A run with the timer road cut cuts it for every case (a case that failed let it run again).
    cut_ = std::getenv("QTHOST_CUT_TIMER_ROAD") && std::string(std::getenv("QTHOST_CUT_TIMER_ROAD")) == "1";
    platform::qtui::testing::cut_timer_road(cut_);
    home_ = platform::make_temp_dir("zlt-jobs-transfer");
    ASSERT_FALSE(home_.empty());
    zlt::testing::set_up_desktop_home(home_);
    if (HasFatalFailure()) return;
    zlt::testing::use_connection_manager_of(home_);
    scope_ = std::make_unique<platform::ui::HostScope>(drawing_host_);
  }
  void TearDown() override {
    scope_.reset();
    zlt::testing::end_online_road(home_, simulator_);
    zlt::testing::remove_desktop_home(home_);
  }

  // The simulator of `release` as the run script starts it, its port mapper the one asked.
  void start_simulator(const char* release, const char* versions) {
    zlt::testing::start_simulator(simulator_, home_, release, versions);
    if (HasFatalFailure()) return;
    // The simulator takes files over the service interface's file calls (it serves no FTP).
    const std::string transfer = std::string(reg::kRoot) + "\\NUV\\FileTransfer";
    reg::store().create_key(reg::Hive::CurrentUser, transfer);
    reg::store().set_value(reg::Hive::CurrentUser, transfer, "Method", reg::Value::string("telvo"));
    frvtools::testing::reset_transfer_settings();
  }

  // The system's file `path` ("/ide/dect.ini") as the simulator keeps it; "" when missing.
  std::string system_file(const std::string& path) const { return zlt::testing::system_file(home_, path); }
  bool system_has(const std::string& path) const {
    return std::filesystem::exists(home_ + "/simulator/files" + path);
  }
  void put_system_file(const std::string& path, const std::string& bytes) const {
    zlt::testing::put_system_file(home_, path, bytes);
  }
  // A local file of the test's home.
  std::string local_file(const std::string& name, const std::string& bytes) const {
    return zlt::testing::local_file(home_, name, bytes);
  }

  // New > System... online at 127.0.0.1, logged on with the simulator's login; the window then
  // lists the system's folders.
  void log_on(WindowDriver& window) { zlt::testing::make_and_log_on(window, "Simulator"); }
  // Opens the folders `path` one after the other from the system's list.
  static void open_folders(WindowDriver& window, const std::vector<std::string>& path) {
    for (const std::string& folder : path)
      ASSERT_TRUE(window.double_click_list_row(folder)) << folder << " in " << rows_text(window.list_rows());
  }

  // Logs every system off, as the program's end asks a person to.
  static void log_off() { EXPECT_TRUE(zlt::testing::log_off_all_systems()); }

  // Waits until the job page `w` offers Next (its job has ended). When it does not within the
  // bound the case fails, and the window's timers are let run again so that the job can end
  // and the wizard close (a job waiting for its question could not be stopped otherwise).
  bool wait_job(ModalWindow& w) {
    return wait_or_let_run(w, [&] { return w.sheet_button_enabled("next"); });
  }
  bool wait_or_let_run(ModalWindow& w, const std::function<bool()>& ended) {
    if (w.wait_until(ended, kBoundMs)) return true;
    ADD_FAILURE() << "the job's window did not end: " << rows_text(w.page_lines());
    platform::qtui::testing::cut_timer_road(false);
    // The clock arms its Qt timer again on its next change (here one that changes nothing).
    if (frame_) platform::ui::clock().kill_timer(*frame_, kNoTimer);
    w.wait_until(ended, kBoundMs);
    return false;
  }

  // Boxes a job shows while its page runs (its errors): their texts, each answered with OK.
  // Those not met are dropped with forget_answers once the page has ended.
  static void read_boxes(WindowDriver& window, std::vector<std::string>& boxes) {
    for (int i = 0; i < 3; ++i)
      window.handle_modal([&](ModalWindow& b) {
        boxes.push_back(b.box_text());
        EXPECT_TRUE(b.press("OK")) << b.box_text();
      });
  }
  // Whether a box said the simulator does not serve a call the job made.
  static bool unserved(const std::vector<std::string>& boxes) {
    return std::any_of(boxes.begin(), boxes.end(), [](const std::string& b) {
      return b.find("nicht implementiert") != std::string::npos || b.find("Nicht implementiert") != std::string::npos;
    });
  }

  // The desktop still answers once a wizard has gone: no window of it stays, and Backspace
  // goes up to the folder's parent, which lists the folder `folder`.
  static void expect_usable(WindowDriver& window, const std::string& folder) {
    EXPECT_TRUE(window.other_windows().empty()) << rows_text(window.other_windows());
    window.press_key("Backspace");
    EXPECT_TRUE(contains(window.list_rows(), folder)) << rows_text(window.list_rows());
  }

  static constexpr unsigned kNoTimer = 0xC0FFEE;  // no window's timer has this id
  std::string home_;
  platform::ui::Window* frame_ = nullptr;  // the browser's window while a case runs
  bool cut_ = false;
  peers::TelsimProcess simulator_;
  platform::qtui::QtHost drawing_host_;
  std::unique_ptr<platform::ui::HostScope> scope_;
};

// ---- the wizards, one row each

class TransferWizardTest;
struct Row {
  const char* name;
  void (TransferWizardTest::*run)(WindowDriver& window);
  const char* release = "6.2";
  const char* versions = "10-15";  // as scripts/run simulator gives them
};
void PrintTo(const Row& row, std::ostream* out) { *out << row.name << " (release " << row.release << ")"; }

class TransferWizardTest : public TransferJobsTest, public ::testing::WithParamInterface<Row> {
 public:
  // The DECT root's "dect.ini installieren" over an old dect.ini: the question names the free
  // backup name and goes through the worker to a box; the new file is on the system, the old
  // one under that name.
  void DectIni(WindowDriver& window) {
    put_system_file("/ide/dect.ini", "[old]\n");
    put_system_file("/ide/dect1.bak", "[older]\n");
    const std::string ini = local_file("DECT.INI", "[dect]\nchannels=12\n");
    open_folders(window, {"DECT"});
    if (HasFatalFailure()) return;
    std::vector<std::string> question, ended, completion;
    bool finished = false;
    window.handle_modal([&](ModalWindow& w) {
      ASSERT_TRUE(w.press_sheet("next"));
      ASSERT_TRUE(w.type("", ini));
      window.handle_modal([&](ModalWindow& box) {
        question.push_back(box.box_text());
        EXPECT_TRUE(box.press("Ja"));
      });
      ASSERT_TRUE(w.press_sheet("next"));
      wait_job(w);
      ended = w.page_lines();
      ASSERT_TRUE(w.press_sheet("next"));
      completion = w.page_lines();
      finished = w.press_sheet("finish");
    });
    ASSERT_TRUE(window.context_menu("", "dect.ini installieren")) << rows_text(window.last_menu());
    EXPECT_TRUE(finished) << rows_text(window.unexpected());
    ASSERT_EQ(question.size(), 1u) << rows_text(window.modals());
    EXPECT_NE(question[0].find("„dect2.bak“"), std::string::npos) << question[0];
    EXPECT_TRUE(contains(ended, "progress 100/100")) << rows_text(ended);
    EXPECT_TRUE(contains(ended, "Die Dateiübertragung ist abgeschlossen. Bitte klicken Sie auf „Weiter“."))
        << rows_text(ended);
    EXPECT_EQ(system_file("/ide/dect.ini"), "[dect]\nchannels=12\n");
    EXPECT_EQ(system_file("/ide/dect2.bak"), "[old]\n");
    EXPECT_EQ(system_file("/ide/dect1.bak"), "[older]\n");
    expect_usable(window, "DECT");
  }

  // Cancel while the file goes: the wizard stays on its page and says the upload was
  // interrupted; what arrived is removed and the completion says the install failed.
  void DectIniCancelled(WindowDriver& window) {
    const std::string ini = local_file("dect.ini", std::string(kLargeFile, 'x'));
    open_folders(window, {"DECT"});
    if (HasFatalFailure()) return;
    std::vector<std::string> ended, completion;
    bool open_after_cancel = false, finished = false;
    window.handle_modal([&](ModalWindow& w) {
      ASSERT_TRUE(w.press_sheet("next"));
      ASSERT_TRUE(w.type("", ini));
      ASSERT_TRUE(w.press_sheet("next"));
      ASSERT_TRUE(w.press_sheet("cancel"));
      open_after_cancel = w.open();
      wait_job(w);
      ended = w.page_lines();
      ASSERT_TRUE(w.press_sheet("next"));
      completion = w.page_lines();
      finished = w.press_sheet("finish");
    });
    ASSERT_TRUE(window.context_menu("", "dect.ini installieren")) << rows_text(window.last_menu());
    EXPECT_TRUE(open_after_cancel);
    EXPECT_TRUE(finished) << rows_text(window.unexpected());
    EXPECT_TRUE(contains(ended, "Die Übertragung wurde abgebrochen. Bitte klicken Sie auf „Weiter“."))
        << rows_text(ended);
    EXPECT_TRUE(contains(completion, "Die Installation der DECT-Initialisierungsdatei war nicht erfolgreich."))
        << rows_text(completion);
    EXPECT_FALSE(system_has("/ide/dect.ini"));
    expect_usable(window, "DECT");
  }

  // Cancel as the file's last bytes reach the system (its size there is the whole file's): the
  // transfer has ended or ends with its next report, so the page and the system must agree:
  // either the new file is installed and the page says the transfer is complete, or the old
  // file is back under its name and the page says it was interrupted.
  void DectIniCancelledAtTheEnd(WindowDriver& window) {
    put_system_file("/ide/dect.ini", "[old]\n");
    const std::string bytes(1024u * 1024u, 'z');
    const std::string ini = local_file("dect.ini", bytes);
    open_folders(window, {"DECT"});
    if (HasFatalFailure()) return;
    const std::string arriving = home_ + "/simulator/files/ide/dect.ini";
    auto arrived = [&] {
      std::error_code ec;
      return std::filesystem::file_size(arriving, ec) == bytes.size() && !ec;
    };
    std::vector<std::string> ended, completion;
    bool finished = false, cancelled = false;
    window.handle_modal([&](ModalWindow& w) {
      ASSERT_TRUE(w.press_sheet("next"));
      ASSERT_TRUE(w.type("", ini));
      window.handle_modal([&](ModalWindow& box) { EXPECT_TRUE(box.press("Ja")); });
      ASSERT_TRUE(w.press_sheet("next"));
      cancelled = wait_or_let_run(w, [&] { return arrived() || w.sheet_button_enabled("next"); });
      w.press_sheet("cancel");
      wait_job(w);
      ended = w.page_lines();
      ASSERT_TRUE(w.press_sheet("next"));
      completion = w.page_lines();
      finished = w.press_sheet("finish");
    });
    ASSERT_TRUE(window.context_menu("", "dect.ini installieren")) << rows_text(window.last_menu());
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(finished) << rows_text(window.unexpected());
    const bool installed = system_file("/ide/dect.ini") == bytes;
    const std::string complete = "Die Dateiübertragung ist abgeschlossen. Bitte klicken Sie auf „Weiter“.";
    const std::string not_done = "Die Installation der DECT-Initialisierungsdatei war nicht erfolgreich.";
    if (installed) {
      EXPECT_TRUE(contains(ended, complete)) << rows_text(ended);
      EXPECT_FALSE(contains(completion, not_done)) << rows_text(completion);
      EXPECT_EQ(system_file("/ide/dect1.bak"), "[old]\n");
    } else {
      EXPECT_TRUE(contains(ended, "Die Übertragung wurde abgebrochen. Bitte klicken Sie auf „Weiter“."))
          << rows_text(ended);
      EXPECT_TRUE(contains(completion, not_done)) << rows_text(completion);
      EXPECT_EQ(system_file("/ide/dect.ini"), "[old]\n");
      EXPECT_FALSE(system_has("/ide/dect1.bak"));
    }
    expect_usable(window, "DECT");
  }

  // A software package of one release, its files in `bytes`.
  std::string package(const std::string& label, const std::string& bytes) {
    const std::string root = home_ + "/package";
    local_file("../package/release.ini", "[neutral]\ndate=1700000000\ntype=0\n[de]\nlabel=" + label +
                                             "\ncomment=Neue Ausgabe\n");
    local_file("../package/image/a.bin", bytes);
    const std::string archive = home_ + "/local/" + label + ".qys";
    const char* names[] = {"release.ini", "image/a.bin"};
    EXPECT_EQ(FrvZip(archive.c_str(), root.c_str(), 2, names), platform::com::S_OK);
    return archive;
  }

  // The Software folder's "Installations-Assistent...": package, information, upload, completion.
  // The package's files are in the release folder the system prepared for it.
  void Software(WindowDriver& window) { InstallSoftware(window, false); }
  void SoftwareCancelled(WindowDriver& window) { InstallSoftware(window, true); }

  void InstallSoftware(WindowDriver& window, bool cancel) {
    const std::string bytes = cancel ? std::string(kLargeFile, 'y') : std::string("image of R2.4100");
    const std::string archive = package("R2.4100", bytes);
    open_folders(window, {"Software"});
    if (HasFatalFailure()) return;
    const std::vector<std::string> releases = window.list_rows();
    std::vector<std::string> ended, completion, boxes;
    bool finished = false, greyed = true;
    window.handle_modal([&](ModalWindow& w) {
      ASSERT_TRUE(w.press_sheet("next"));
      ASSERT_TRUE(w.type("", archive));
      ASSERT_TRUE(w.press_sheet("next"));
      ASSERT_TRUE(w.shows("R2.4100")) << rows_text(w.page_lines());
      read_boxes(window, boxes);
      ASSERT_TRUE(w.press_sheet("next"));
      if (cancel) {
        ASSERT_TRUE(w.press_sheet("cancel"));
      }
      wait_job(w);
      window.forget_answers();
      ended = w.page_lines();
      greyed = w.progress_greyed();
      ASSERT_TRUE(w.press_sheet("next"));
      completion = w.page_lines();
      finished = w.press_sheet("finish");
    });
    ASSERT_TRUE(window.context_menu("", "Installations-Assistent...")) << rows_text(window.last_menu());
    // The bar stays where the transfer came, drawn as it was, as the bytes sent beside it say
    // ("1,00 KB / 24,0 MB"): full once they are all.
    EXPECT_FALSE(greyed) << rows_text(ended);
    const auto bytes_line = std::find_if(ended.begin(), ended.end(),
                                         [](const std::string& l) { return l.find(" / ") != std::string::npos; });
    const auto bar = std::find_if(ended.begin(), ended.end(), [](const std::string& l) { return l.rfind("progress ", 0) == 0; });
    ASSERT_TRUE(bytes_line != ended.end() && bar != ended.end()) << rows_text(ended);
    const auto bytes_of = [](std::string text) {
      std::replace(text.begin(), text.end(), ',', '.');
      char unit[16] = {};
      double n = 0;
      if (std::sscanf(text.c_str(), "%lf %15s", &n, unit) != 2) return -1.0;
      const std::string u = unit;
      double scale = 1;
      for (const char* unit_of : {"KB", "MB", "GB"})
        if (scale *= 1024; u == unit_of) return n * scale;
      return n;
    };
    const double went = bytes_of(bytes_line->substr(0, bytes_line->find(" / ")));
    const double total = bytes_of(bytes_line->substr(bytes_line->find(" / ") + 3));
    ASSERT_GT(total, 0) << *bytes_line;
    const int shown_at = std::atoi(bar->c_str() + std::strlen("progress "));
    EXPECT_NEAR(shown_at, went * 100 / total, 2) << *bar << " beside " << *bytes_line;
    if (!cancel) EXPECT_EQ(*bar, "progress 100/100");
    EXPECT_TRUE(finished) << rows_text(window.unexpected());
    const std::vector<std::string> sent = files_named("a.bin");
    if (cancel) {
      EXPECT_TRUE(contains(ended, "Die Übertragung wurde abgebrochen. Klicken Sie auf „Weiter“.")) << rows_text(ended);
      EXPECT_TRUE(contains(completion, "Die Übertragung wurde nicht erfolgreich abgeschlossen.")) << rows_text(completion);
      EXPECT_TRUE(sent.empty()) << rows_text(sent);
    } else {
      EXPECT_TRUE(boxes.empty()) << rows_text(boxes);
      EXPECT_TRUE(contains(ended, "Die Übertragung ist abgeschlossen. Klicken Sie auf „Weiter“.")) << rows_text(ended);
      EXPECT_TRUE(contains(completion, "Die Installation wurde erfolgreich abgeschlossen.")) << rows_text(completion);
      ASSERT_EQ(sent.size(), 1u) << rows_text(sent);
      EXPECT_TRUE(zlt::testing::read_file(sent[0]) == bytes);
    }
    // The folder lists the new release, and nothing new after a cancelled upload.
    window.press_key("F5");
    if (cancel)
      EXPECT_EQ(window.list_rows(), releases);
    else
      EXPECT_TRUE(contains(window.list_rows(), "R2.4100")) << rows_text(window.list_rows());
    expect_usable(window, "Software");
  }

  // The simulator's files called `name`, wherever they are.
  std::vector<std::string> files_named(const std::string& name) const {
    std::vector<std::string> out;
    const std::string root = home_ + "/simulator/files";
    if (!std::filesystem::exists(root)) return out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
      if (e.is_regular_file() && e.path().filename() == name) out.push_back(e.path().string());
    return out;
  }

  // Picks `path` in the file dialog that opens next, as a person types its name there.
  static void pick_file(WindowDriver& window, const std::string& path, std::vector<std::string>& seen) {
    window.handle_modal([&, path](ModalWindow& d) {
      seen.push_back(d.title());
      // The dialog opens with the focus on its name field: the name typed there, then Enter.
      d.type_keys(path);
      EXPECT_TRUE(d.press_key("Return"));
      EXPECT_TRUE(d.wait_until([&] { return !d.open(); }, kBoundMs));
    });
  }

  // The music-on-hold folder's "Dateien installieren": a music file added on its first page
  // and an announcement text on its second, installed with OK, are in the system's music and
  // announcement folders.
  void HoldFiles(WindowDriver& window) {
    const std::string music(4000, '\x55'), text(3000, '\x66');
    const std::string music_file = local_file("Begruessung.726", music);
    const std::string text_file = local_file("Hinweis 1.726", text);
    open_folders(window, {"Leistungsmerkmale", "Wartemusik"});
    if (HasFatalFailure()) return;
    std::vector<std::string> dialogs, music_rows, text_rows;
    bool closed = false;
    window.handle_modal([&](ModalWindow& w) {
      pick_file(window, music_file, dialogs);
      ASSERT_TRUE(w.press("Hinzufügen"));
      music_rows = w.list_rows();
      ASSERT_TRUE(w.select_page(1));
      pick_file(window, text_file, dialogs);
      ASSERT_TRUE(w.press("Hinzufügen"));
      text_rows = w.list_rows();
      ASSERT_TRUE(w.press("OK"));
      closed = w.wait_until([&] { return !w.open(); }, kBoundMs);
    });
    ASSERT_TRUE(window.context_menu("", "Dateien installieren")) << rows_text(window.last_menu());
    EXPECT_EQ(dialogs.size(), 2u) << rows_text(window.modals());
    EXPECT_TRUE(contains(music_rows, music_file)) << rows_text(music_rows);
    EXPECT_TRUE(contains(text_rows, text_file)) << rows_text(text_rows);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(system_file("/ide/music/Begruessung.726") == music) << system_file("/ide/music/Begruessung.726").size();
    // Its blank is "_" on the system.
    const std::vector<std::string> texts = files_named("Hinweis_1.726");
    ASSERT_EQ(texts.size(), 1u) << rows_text(texts);
    EXPECT_TRUE(zlt::testing::read_file(texts[0]) == text) << texts[0];
    expect_usable(window, "Wartemusik");
  }

  // A time-announcement archive of the wake-up calls in `language` (its ISO text).
  std::string language_archive(const std::string& language, size_t bytes) {
    const std::string root = home_ + "/archive";
    local_file("../archive/language.ini", "[neutral]\napplication=awake\nlanguage=" + language + "\n");
    local_file("../archive/zeit/0800.726", std::string(bytes, '\x33'));
    const std::string archive = home_ + "/local/zeitansage.qyd";
    const char* names[] = {"language.ini", "zeit"};  // the folder with its entry, as archives hold it
    EXPECT_EQ(FrvZip(archive.c_str(), root.c_str(), 2, names), platform::com::S_OK);
    return archive;
  }

  // The wake-up folder's "Dateien installieren", its time-announcement page: a language added
  // from an archive and applied is installed through the install dialog's job; its files are
  // on the system. Cancelled there, the box says so and nothing of it stays.
  void TimeAnnouncement(WindowDriver& window) { InstallLanguage(window, false); }
  void TimeAnnouncementCancelled(WindowDriver& window) { InstallLanguage(window, true); }

  void InstallLanguage(WindowDriver& window, bool cancel) {
    const std::string archive = language_archive("GER", cancel ? kLargeFile : 3000);
    open_folders(window, {"Leistungsmerkmale", "Weckruf/Terminruf"});
    if (HasFatalFailure()) return;
    std::vector<std::string> dialogs, listed, box;
    bool installing = false, closed = false;
    window.handle_modal([&](ModalWindow& w) {
      ASSERT_TRUE(w.select_page(2)) << rows_text(w.pages());
      pick_file(window, archive, dialogs);
      ASSERT_TRUE(w.press("Hinzufügen"));
      listed = w.list_rows();
      window.handle_modal([&](ModalWindow& install) {
        installing = true;
        if (cancel) {
          window.handle_modal([&](ModalWindow& b) {
            box.push_back(b.box_text());
            EXPECT_TRUE(b.press("OK"));
          });
          EXPECT_TRUE(install.press("Abbrechen"));
        }
        wait_or_let_run(install, [&] { return !install.open(); });
      });
      ASSERT_TRUE(w.press("OK"));
      // Cancelled, the install and its box are over once OK returns, and the sheet stays: it is
      // looked at, not waited for (it never closes, and the wait would last its whole bound).
      closed = cancel ? !w.open() : w.wait_until([&] { return !w.open(); }, kBoundMs);
      if (!closed) w.press_sheet("cancel");  // a failed install keeps the sheet
    });
    ASSERT_TRUE(window.context_menu("", "Dateien installieren")) << rows_text(window.last_menu());
    EXPECT_EQ(dialogs.size(), 1u) << rows_text(window.modals());
    EXPECT_TRUE(installing) << rows_text(window.modals());
    EXPECT_TRUE(contains(listed, "Deutsch")) << rows_text(listed);
    const std::vector<std::string> sent = files_named("0800.726");
    if (cancel) {
      ASSERT_EQ(box.size(), 1u) << rows_text(window.modals());
      EXPECT_NE(box[0].find("abgebrochen"), std::string::npos) << box[0];
      EXPECT_FALSE(closed);
      EXPECT_TRUE(sent.empty()) << rows_text(sent);
    } else {
      EXPECT_TRUE(closed);
      ASSERT_EQ(sent.size(), 1u) << rows_text(sent);
      EXPECT_EQ(zlt::testing::read_file(sent[0]), std::string(3000, '\x33'));
    }
    expect_usable(window, "Weckruf/Terminruf");
  }

  // The music-on-hold folder of a system of interface 4 and earlier, its "Dateien installieren":
  // the announcement-text wizard copies the file into the folders of announcement texts 1
  // and 2; over a file already there it asks through the worker first.
  void Announcement(WindowDriver& window) { InstallAnnouncement(window, false); }
  void AnnouncementCancelled(WindowDriver& window) { InstallAnnouncement(window, true); }

  void InstallAnnouncement(WindowDriver& window, bool cancel) {
    const std::string bytes = cancel ? std::string(kLargeFile, '\x44') : std::string(2000, '\x44');
    const std::string file = local_file("Ansage.726", bytes);
    open_folders(window, {"Leistungsmerkmale", "Wartemusik"});
    if (HasFatalFailure()) return;
    std::vector<std::string> ended, completion, boxes;
    bool finished = false;
    window.handle_modal([&](ModalWindow& w) {
      ASSERT_TRUE(w.press_sheet("next"));
      ASSERT_TRUE(w.type("Dateiname:", file)) << rows_text(w.page_lines());
      read_boxes(window, boxes);
      ASSERT_TRUE(w.press_sheet("next"));
      if (cancel) {
        ASSERT_TRUE(w.press_sheet("cancel"));
      }
      wait_job(w);
      window.forget_answers();
      ended = w.page_lines();
      ASSERT_TRUE(w.press_sheet("next"));
      completion = w.page_lines();
      finished = w.press_sheet("finish");
    });
    ASSERT_TRUE(window.context_menu("", "Dateien installieren")) << rows_text(window.last_menu());
    EXPECT_TRUE(finished) << rows_text(window.unexpected());
    const std::vector<std::string> sent = files_named("Ansage.726");
    const std::string not_completed =
        "Die Installation des Ansagetextes für die Wartemusik wurde nicht erfolgreich abgeschlossen.";
    if (unserved(boxes)) {
      // The simulator serves no music-on-hold record of this interface: the job's error is
      // shown as a box and the page says the transfer failed.
      EXPECT_TRUE(contains(ended, "Die Übertragung wurde wegen eines Fehlers abgebrochen. Klicken Sie auf „Weiter“."))
          << rows_text(ended);
      EXPECT_TRUE(contains(completion, not_completed)) << rows_text(completion);
      EXPECT_TRUE(sent.empty()) << rows_text(sent);
    } else if (cancel) {
      EXPECT_TRUE(contains(ended, "Die Übertragung wurde abgebrochen. Klicken Sie auf „Weiter“.")) << rows_text(ended);
      EXPECT_TRUE(contains(completion, not_completed)) << rows_text(completion);
      EXPECT_TRUE(sent.empty()) << rows_text(sent);
    } else {
      EXPECT_TRUE(boxes.empty()) << rows_text(boxes);
      EXPECT_TRUE(contains(completion, "Der Ansagetext wurde erfolgreich installiert.")) << rows_text(completion);
      ASSERT_FALSE(sent.empty());
      for (const std::string& f : sent) EXPECT_TRUE(zlt::testing::read_file(f) == bytes) << f;
    }
    expect_usable(window, "Wartemusik");
  }

  // Large enough that Cancel comes while it is still being sent.
  static constexpr size_t kLargeFile = 24u * 1024u * 1024u;
};

TEST_P(TransferWizardTest, RunsToItsLastPageInTheWindow) {
  start_simulator(GetParam().release, GetParam().versions);
  if (HasFatalFailure()) return;
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  zlt::testing::RootWindow root;
  // Logged off before the window closes, however the row ended (else its disconnect dialog).
  struct LogOff {
    ~LogOff() { log_off(); }
  } log_off_at_end;
  auto& window = root.window;
  frame_ = &root.browser->frame();
  log_on(window);
  if (HasFatalFailure()) return;
  (this->*GetParam().run)(window);
  if (IsSkipped()) return;
  EXPECT_TRUE(window.unexpected().empty()) << rows_text(window.unexpected());
}

INSTANTIATE_TEST_SUITE_P(Wizards, TransferWizardTest,
                         ::testing::Values(Row{"DectIni", &TransferWizardTest::DectIni},
                                           Row{"DectIniCancelled", &TransferWizardTest::DectIniCancelled},
                                           Row{"DectIniCancelledAtTheEnd", &TransferWizardTest::DectIniCancelledAtTheEnd},
                                           Row{"Software", &TransferWizardTest::Software},
                                           Row{"SoftwareCancelled", &TransferWizardTest::SoftwareCancelled},
                                           Row{"Announcement", &TransferWizardTest::Announcement, "2.1", "4-4"},
                                           Row{"AnnouncementCancelled", &TransferWizardTest::AnnouncementCancelled, "2.1", "4-4"},
                                           Row{"TimeAnnouncement", &TransferWizardTest::TimeAnnouncement},
                                           Row{"TimeAnnouncementCancelled", &TransferWizardTest::TimeAnnouncementCancelled}),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// The music-file page's install runs on the window's own thread (it has no job and no timer):
// the file added in the dialog is on the system once OK has closed it.
INSTANTIATE_TEST_SUITE_P(OnTheWindowsThread, TransferWizardTest,
                         ::testing::Values(Row{"HoldFiles", &TransferWizardTest::HoldFiles}),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace desktop_jobs_transfer
