// Archives as other programs write them (Python's zipfile, the zip tool: files only, no entry for
// their folders), in the real window online against the simulator and in German, on the Qt host
// with real time and threads: a software package and a backup dropped from another program on
// Software and Backup are stored whole and listed after F5; the package's install verb runs its
// wizard to its end; and a backup drop whose transfer fails, then stopped with Abbrechen in its
// Retry/Cancel box, leaves nothing on the system and nothing listed.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDropEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop_home.h"
#include "frvtools/system.h"
#include "frvtools/transfer.h"
#include "online_desktop.h"
#include "peers/telsim_process.h"
#include "platform/language.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "qtui/qt_host.h"
#include "testing/bounded_wait.h"
#include "ui/host.h"
#include "window_test_support.h"
#include "zltbrowser/browser.h"
#include "zltbrowser/frames.h"

namespace desktop_jobs_archives {

namespace fs = std::filesystem;
namespace reg = platform::registry;
using platform::qtui::testing::ModalWindow;
using zlt::testing::WindowDriver;
using Files = std::map<std::string, std::string>;  // path below the archive's root, bytes

// What a job that normally takes milliseconds is given on a loaded machine.
constexpr int kBoundMs = 45000;

std::string rows_text(const std::vector<std::string>& rows) { return ::testing::PrintToString(rows); }
bool contains(const std::vector<std::string>& rows, const std::string& row) {
  return std::find(rows.begin(), rows.end(), row) != rows.end();
}

// The program `name` as the PATH finds it; "" when there is none.
std::string program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// Runs `args` in the folder `dir`; its output, or nullopt (with a failure) when it did not end
// well within the bound.
std::optional<std::string> run_in(const std::string& dir, const std::vector<std::string>& args) {
  int out[2];
  if (::pipe(out) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::close(out[0]);
    ::close(out[1]);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  if (pid < 0) {
    ::close(out[0]);
    return std::nullopt;
  }
  const testing_wait::ChildEnd end = testing_wait::collect_child(pid, out[0]);
  if (!end.ended || !WIFEXITED(end.status) || WEXITSTATUS(end.status) != 0) {
    ADD_FAILURE() << args[0] << " failed: " << end.output;
    return std::nullopt;
  }
  return end.output;
}

// The files written below `root`, their folders made.
void write_tree(const std::string& root, const Files& files) {
  for (const auto& [path, bytes] : files) {
    fs::create_directories(fs::path(root + "/" + path).parent_path());
    std::ofstream(root + "/" + path, std::ios::binary) << bytes;
  }
}

// An archive of `files` as Python's zipfile writes it (ZipFile.write of each file: no entry for a
// folder); "" when there is no python3 here.
std::string python_archive(const std::string& home, const std::string& name, const Files& files) {
  const std::string python = program("python3");
  if (python.empty()) return "";
  const std::string root = home + "/archives/" + name + ".d", archive = home + "/local/" + name;
  write_tree(root, files);
  fs::create_directories(home + "/local");
  std::vector<std::string> args = {python, "-c",
                                   "import sys, zipfile\n"
                                   "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                   "    for n in sys.argv[2:]: z.write(n, n)\n",
                                   archive};
  for (const auto& [path, bytes] : files) args.push_back(path);
  return run_in(root, args) ? archive : "";
}

// The same written by the zip tool without folder entries (-D); "" when it is not installed.
std::string zip_tool_archive(const std::string& home, const std::string& name, const Files& files) {
  const std::string zip = program("zip");
  if (zip.empty()) return "";
  const std::string root = home + "/archives/" + name + ".d", archive = home + "/local/" + name;
  write_tree(root, files);
  fs::create_directories(home + "/local");
  std::vector<std::string> args = {zip, "-q", "-D", archive};
  for (const auto& [path, bytes] : files) args.push_back(path);
  return run_in(root, args) ? archive : "";
}

// The software package the plug-in's own pictures are drawn with: two SW parts described in
// pkgmgr/, each with a file at the top.
Files parts_package() {
  return {{"release.ini", "[neutral]\ndate=1700000000\ntype=0\n[de]\nlabel=R2.4100\ncomment=Neue Ausgabe\n"},
          {"pkgmgr/base.pkg",
           "[ger]\ndisplayname=Base system\ndescription=The base of the system software\n"
           "[files]\nfile1=base.bin\n[general]\ninstall=always\n"},
          {"pkgmgr/voice.pkg",
           "[ger]\ndisplayname=Voice mail\ndescription=Announcements and voice boxes\n"
           "[files]\nfile1=voice.bin\n[general]\ninstall=user\n"},
          {"base.bin", "base " + std::string(5000, 'b')},
          {"voice.bin", "voice " + std::string(3000, 'v')}};
}

// A backup whose data lie in a sub-folder, as a system writes its databases.
Files backup_files(const std::string& label) {
  return {{"backup.ini", "[neutral]\nlabel=" + label + "\ntype=1\ndate=1700000000\n"},
          {"file_info.txt", "info of " + label},
          {"db/records/main.dat", "records of " + label + std::string(4000, 'r')}};
}

class ArchivesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { zlt::testing::start_offscreen_application(); }

  void SetUp() override {
    platform::ui::set_thread_checks(true);
    home_ = platform::make_temp_dir("zlt-jobs-archives");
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

  // The simulator as the run script starts it (with `more` of its switches), files going over
  // the service interface's file calls (it serves no FTP).
  void start_simulator(const std::vector<std::string>& more = {}) {
    zlt::testing::start_simulator(simulator_, home_, "6.2", "10-15", more);
    if (HasFatalFailure()) return;
    const std::string transfer = std::string(reg::kRoot) + "\\NUV\\FileTransfer";
    reg::store().create_key(reg::Hive::CurrentUser, transfer);
    reg::store().set_value(reg::Hive::CurrentUser, transfer, "Method", reg::Value::string("telvo"));
    reg::store().set_value(reg::Hive::CurrentUser, transfer, "MaxSilentRetries", reg::Value::string("0"));
    frvtools::testing::reset_transfer_settings();
  }

  // The files below the simulator's folder `path` ("/ide/backup/Montag"), with their bytes.
  Files system_tree(const std::string& path) const {
    Files out;
    const fs::path root = home_ + "/simulator/files" + path;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = zlt::testing::read_file(e.path().string());
    return out;
  }
  bool system_has(const std::string& path) const { return fs::exists(home_ + "/simulator/files" + path); }

  // Drops `files` from another program on the empty space of the window's list, as the window
  // system hands such a drag to the list (entry, a move, the drop: Qt's own drag events); the
  // effect the drop answered (Qt::IgnoreAction when it took nothing).
  static Qt::DropAction drop_files(WindowDriver& window, const std::vector<std::string>& files) {
    QTreeView* rows = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* m = qobject_cast<QMainWindow*>(w); m && m->isVisible())
        for (auto* t : m->findChildren<QTreeView*>())
          if (!qobject_cast<QTreeWidget*>(t)) rows = t;
    if (!rows) {
      ADD_FAILURE() << "no list in the window";
      return Qt::IgnoreAction;
    }
    int x = 0, y = 0;
    if (!window.list_screen_point("", &x, &y)) {
      ADD_FAILURE() << "no empty space below the list's rows: " << rows_text(window.list_rows());
      return Qt::IgnoreAction;
    }
    const QPoint at = rows->viewport()->mapFromGlobal(QPoint(x, y));
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& f : files) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(f)));
    data.setUrls(urls);
    // Handed over from the window's event loop, as the window system's messages come, while the
    // driver answers the boxes the drop shows.
    std::optional<Qt::DropAction> done;
    QTimer::singleShot(0, rows, [&] {
      const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
      QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(rows->viewport(), &enter);
      QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(rows->viewport(), &move);
      if (!move.isAccepted() || move.dropAction() == Qt::IgnoreAction) {
        done = Qt::IgnoreAction;
        return;
      }
      QDropEvent drop(QPointF(at), offered, &data, Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(rows->viewport(), &drop);
      done = drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    });
    if (!window.wait_until([&] { return done.has_value(); }, kBoundMs)) {
      ADD_FAILURE() << "the drop did not end; boxes: " << rows_text(window.modals());
      return Qt::IgnoreAction;
    }
    return *done;
  }

  // The list after F5, once it shows `row` (or the bound ran out).
  static std::vector<std::string> refreshed(WindowDriver& window, const std::string& row) {
    window.press_key("F5");
    window.wait_until([&] { return contains(window.list_rows(), row); }, 5000);
    return window.list_rows();
  }

  struct LogOff {
    ~LogOff() { EXPECT_TRUE(zlt::testing::log_off_all_systems()); }
  };

  std::string home_;
  peers::TelsimProcess simulator_;
  platform::qtui::QtHost drawing_host_;
  std::unique_ptr<platform::ui::HostScope> scope_;
};

// The package dropped on Software becomes the release R2.4100 with every file, those of pkgmgr/
// too; a backup whose data lie in db/records/ dropped on Datensicherung becomes the data version
// Montag with every file. Each is listed after F5, and no box came.
TEST_F(ArchivesTest, ArchivesWithoutFolderEntriesDroppedOnSoftwareAndBackupAreStoredWhole) {
  const Files package = parts_package(), backup = backup_files("Montag");
  const std::string qys = python_archive(home_, "parts-de.qys", package);
  if (qys.empty() && !HasFailure()) GTEST_SKIP() << "no python3 here to write the package as its zipfile does";
  const std::string qyb = zip_tool_archive(home_, "Montag.qyb", backup);
  if (qyb.empty() && !HasFailure()) GTEST_SKIP() << "no zip tool here (Debian package zip) to write the backup";
  ASSERT_FALSE(HasFailure());
  start_simulator();
  if (HasFatalFailure()) return;
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  zlt::testing::RootWindow root;
  LogOff log_off;
  WindowDriver& window = root.window;
  zlt::testing::make_and_log_on(window, "Simulator");
  if (HasFatalFailure()) return;
  const size_t modals = window.modals().size();

  ASSERT_TRUE(window.double_click_list_row("Software")) << rows_text(window.list_rows());
  EXPECT_EQ(drop_files(window, {qys}), Qt::CopyAction) << rows_text(window.modals());
  EXPECT_EQ(system_tree("/ide/release/R2.4100"), package);
  EXPECT_TRUE(contains(refreshed(window, "R2.4100"), "R2.4100")) << rows_text(window.list_rows());

  window.press_key("Backspace");
  ASSERT_TRUE(window.double_click_list_row("Datensicherung")) << rows_text(window.list_rows());
  EXPECT_EQ(drop_files(window, {qyb}), Qt::CopyAction) << rows_text(window.modals());
  EXPECT_EQ(system_tree("/ide/backup/Montag"), backup);
  EXPECT_TRUE(contains(refreshed(window, "Montag"), "Montag")) << rows_text(window.list_rows());
  EXPECT_EQ(window.modals().size(), modals) << rows_text(window.modals());
  EXPECT_TRUE(window.unexpected().empty()) << rows_text(window.unexpected());
}

// The package's install verb (FrvSwInstall, as the launcher calls it for the registered command)
// in a program that has no system of its own: the log-on names the system for the wizard alone,
// so its upload, which runs on a worker thread, must be given that system. Weiter to the end,
// the files are on the system, and Fertigstellen closes the wizard.
TEST_F(ArchivesTest, ThePackagesInstallVerbRunsItsWizardToItsEnd) {
  const std::string qys = python_archive(home_, "parts-de.qys", parts_package());
  if (qys.empty() && !HasFailure()) GTEST_SKIP() << "no python3 here to write the package as its zipfile does";
  ASSERT_FALSE(HasFailure());
  start_simulator();
  if (HasFatalFailure()) return;
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  zlt::testing::RootWindow root;
  LogOff log_off;
  WindowDriver& window = root.window;
  zlt::testing::make_online_system(window, "Simulator");
  if (HasFatalFailure()) return;
  {
    platform::com::ComPtr<systems::ISystem> none;
    ASSERT_TRUE(platform::com::FAILED(FrvGetCurrentSystem(none.put()))) << "the program already has a system";
  }
  void* module = ::dlopen(BUILD_DIR "/lib/libfrvsoftware.so", RTLD_NOW);
  ASSERT_NE(module, nullptr) << ::dlerror();
  using Entry = void (*)(void*, void*, char*, int);
  const auto install = reinterpret_cast<Entry>(::dlsym(module, "FrvSwInstall"));
  ASSERT_NE(install, nullptr) << ::dlerror();
  std::vector<std::string> ended, completion;
  bool finished = false;
  window.handle_modal([&](ModalWindow& w) {
    EXPECT_TRUE(w.type("", zlt::testing::kSimulatorLogin));
    EXPECT_TRUE(w.type_password(zlt::testing::kSimulatorPassword));
    EXPECT_TRUE(w.press("OK"));
  });
  window.handle_modal([&](ModalWindow& w) {
    for (int page = 0; page < 4; ++page) ASSERT_TRUE(w.press_sheet("next")) << rows_text(w.page_lines());
    EXPECT_TRUE(w.wait_until([&] { return w.sheet_button_enabled("next"); }, kBoundMs)) << rows_text(w.page_lines());
    ended = w.page_lines();
    ASSERT_TRUE(w.press_sheet("next"));
    completion = w.page_lines();
    finished = w.press_sheet("finish");
  });
  std::string command_line = qys;
  bool returned = false;
  QTimer::singleShot(0, [&] {
    install(nullptr, nullptr, command_line.data(), 1);
    returned = true;
  });
  EXPECT_TRUE(window.wait_until([&] { return returned; }, kBoundMs)) << rows_text(window.modals());
  ::dlclose(module);
  window.forget_answers();
  EXPECT_TRUE(finished) << rows_text(window.modals()) << rows_text(window.unexpected());
  EXPECT_TRUE(contains(ended, "Die Übertragung ist abgeschlossen. Klicken Sie auf „Weiter“.")) << rows_text(ended);
  EXPECT_TRUE(contains(completion, "Die Installation wurde erfolgreich abgeschlossen.")) << rows_text(completion);
  const Files stored = system_tree("/ide/release/R2.4100");
  EXPECT_EQ(stored.count("base.bin"), 1u) << ::testing::PrintToString(stored);
  EXPECT_TRUE(window.unexpected().empty()) << rows_text(window.unexpected());
}

// The system refuses every write: the drop's Retry/Cancel box says Abbrechen removes what was
// just sent, and after Abbrechen the data version's folder (its backup.ini, the upload's lock
// file) is gone and F5 lists no half data version; the box comes once, the drop took nothing.
TEST_F(ArchivesTest, AbbrechenAfterAFailedBackupDropRemovesWhatWasSent) {
  const std::string qyb = zip_tool_archive(home_, "Dienstag.qyb", backup_files("Dienstag"));
  if (qyb.empty() && !HasFailure()) GTEST_SKIP() << "no zip tool here (Debian package zip) to write the backup";
  ASSERT_FALSE(HasFailure());
  start_simulator({"--error", "41"});
  if (HasFatalFailure()) return;
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  zlt::testing::RootWindow root;
  LogOff log_off;
  WindowDriver& window = root.window;
  zlt::testing::make_and_log_on(window, "Simulator");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(window.double_click_list_row("Datensicherung")) << rows_text(window.list_rows());
  const std::vector<std::string> before = window.list_rows();
  std::vector<std::string> boxes;
  window.handle_modal([&](ModalWindow& box) {
    boxes.push_back(box.box_text());
    EXPECT_TRUE(box.press("Abbrechen")) << box.box_text();
  });
  EXPECT_EQ(drop_files(window, {qyb}), Qt::IgnoreAction);
  window.forget_answers();
  ASSERT_EQ(boxes.size(), 1u) << rows_text(window.modals());
  EXPECT_NE(boxes[0].find("alle eben zur TK-Anlage übertragenen Dateien zu entfernen"), std::string::npos) << boxes[0];
  EXPECT_FALSE(system_has("/ide/backup/Dienstag")) << ::testing::PrintToString(system_tree("/ide/backup/Dienstag"));
  window.press_key("F5");
  EXPECT_EQ(window.list_rows(), before);
  EXPECT_FALSE(contains(window.list_rows(), "Dienstag"));
  EXPECT_TRUE(window.unexpected().empty()) << rows_text(window.unexpected());
}

}  // namespace desktop_jobs_archives
