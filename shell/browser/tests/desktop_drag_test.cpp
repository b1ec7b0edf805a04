// Drags between the desktop's real window and another program on the same X display (Xvfb),
// online against the simulator and in German. The other program is the test's own small peer
// (drag_peer): a file it drags is dropped onto the system's file system and onto its music folder
// and is on the system afterwards; a file row and a system row dragged out of the window onto its
// drop target arrive as a local file with the system's bytes and in the program's own format.
// The pointer is moved by the X server's test extension (xdotool) at a person's pace, so that
// both programs see the drag as the window system carries it (XDND).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../outside_drag.h"
#include "desktop_home.h"
#include "ferovan/data_transfer.h"
#include "ferovan/file_group_data.h"
#include "platform/com/stream.h"
#include "platform/shell/constants.h"
#include "platform/shell/global_memory.h"
#include "platform/shell/hdrop.h"
#include "frvtools/transfer.h"
#include "frvtools/zip.h"
#include "online_desktop.h"
#include "peers/telsim_process.h"
#include "platform/language.h"
#include "platform/paths.h"
#include "platform/proc.h"
#include "platform/registry/registry.h"
#include "qtui/frame.h"
#include "qtui/qt_host.h"
#include "ui/host.h"
#include "ui/scripted_host.h"
#include "window_test_support.h"
#include "zltbrowser/browser.h"
#include "zltbrowser/frames.h"

namespace desktop_drag {

namespace reg = platform::registry;
namespace com = platform::com;
namespace shell = platform::shell;
using platform::qtui::testing::ModalWindow;
using zlt::testing::WindowDriver;

// What a drag that normally takes a second is given on a loaded machine.
constexpr int kBoundMs = 30000;
// How long the test waits for the cursor to show a drop taken before it nudges the pointer.
constexpr int kNudgeMs = 2000;
// Where the peer's window stands: right of the desktop's window, which opens at the top left.
constexpr int kPeerX = 960, kPeerY = 120;

std::string rows_text(const std::vector<std::string>& rows) { return ::testing::PrintToString(rows); }

// A program of the test started with its output on a pipe read as it comes.
class Child {
 public:
  bool start(const std::string& program, const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    platform::SpawnOptions options;
    options.stdout_fd = fds[1];
    pid_ = platform::start_process(program, args, "", options, &error_);
    ::close(fds[1]);
    out_ = fds[0];
    ::fcntl(out_, F_SETFL, O_NONBLOCK);
    return pid_ > 0;
  }
  ~Child() {
    if (pid_ > 0) {
      platform::terminate_process(pid_);
      platform::wait_process(pid_);
    }
    if (out_ >= 0) ::close(out_);
  }
  // Whether it has printed the line `line` (what it printed so far is read).
  bool said(const std::string& line) {
    char buffer[512];
    for (ssize_t n; (n = ::read(out_, buffer, sizeof buffer)) > 0;) text_.append(buffer, static_cast<size_t>(n));
    return ("\n" + text_).find("\n" + line + "\n") != std::string::npos;
  }
  // Whether the peer has said how its drag ended.
  bool ended_drag() {
    said("");
    return text_.find("ended ") != std::string::npos;
  }
  bool ended() {
    if (pid_ > 0 && platform::reap_process(pid_)) pid_ = -1;  // collected: never signalled again
    return pid_ <= 0;
  }
  // Ends it at once, as a program that dies does: it sends nothing more.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    platform::wait_process(pid_);
    pid_ = -1;
  }
  const std::string& text() const { return text_; }
  const std::string& error() const { return error_; }

 private:
  int pid_ = -1, out_ = -1;
  std::string text_, error_;
};

// The xdotool program, where the machine has it.
std::string xdotool() {
  for (const char* p : {"/usr/bin/xdotool", "/usr/local/bin/xdotool"})
    if (::access(p, X_OK) == 0) return p;
  return {};
}

// A press at `from`, the pointer carried to `to` in a few steps with a person's pauses between,
// and the release there: the X server's own input, which the program under the pointer gets.
// The press of a drag, and (`pressed`) the rest of it: the moves away and onto the target, and the
// release there.
std::vector<std::string> press_gesture(int from_x, int from_y) {
  return {"mousemove", std::to_string(from_x), std::to_string(from_y), "sleep", "0.2", "mousedown", "1"};
}
// A point of the screen.
using Point = std::pair<int, int>;

// The pointer's way from one point to another, pressed first unless `pressed`, released at the end
// unless `release` is false (then the test releases it once the drop is shown as taken). With
// `via` it first jumps there and rests a while, as a person pausing on the way, and goes on from
// there.
std::vector<std::string> drag_gesture(int from_x, int from_y, int to_x, int to_y, bool pressed = false, bool release = true,
                                      std::optional<Point> via = std::nullopt) {
  auto at = [](int x, int y) { return std::vector<std::string>{"mousemove", std::to_string(x), std::to_string(y)}; };
  std::vector<std::string> args;
  auto add = [&](std::vector<std::string> more) { args.insert(args.end(), more.begin(), more.end()); };
  if (!pressed) add(press_gesture(from_x, from_y));
  add({"sleep", "0.2"});
  add(at(from_x + 12, from_y + 12));
  add({"sleep", "0.2"});
  if (via) {
    add(at(via->first, via->second));
    add({"sleep", "1"});
    std::tie(from_x, from_y) = *via;
  }
  for (int step = 1; step <= 4; ++step) {
    add(at(from_x + (to_x - from_x) * step / 4, from_y + (to_y - from_y) * step / 4));
    add({"sleep", "0.15"});
  }
  add(at(to_x + 3, to_y + 3));
  add({"sleep", "0.3"});
  add(at(to_x, to_y));
  add({"sleep", "0.4"});
  if (release) add({"mouseup", "1"});
  return args;
}

// The formats a drop on the peer's target carried, by MIME type, from its output file.
std::vector<std::pair<std::string, std::string>> dropped_formats(const std::string& file) {
  std::vector<std::pair<std::string, std::string>> out;
  std::ifstream in(file);
  std::string head, hex;
  while (std::getline(in, head) && std::getline(in, hex)) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    out.emplace_back(head.substr(0, head.find(' ')), bytes);
  }
  return out;
}

const std::string* format(const std::vector<std::pair<std::string, std::string>>& formats, const std::string& type) {
  for (const auto& [t, bytes] : formats)
    if (t == type) return &bytes;
  return nullptr;
}

// The local paths of a text/uri-list.
std::vector<std::string> uri_paths(const std::string& list) {
  std::vector<std::string> paths;
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("file://", 0) != 0) continue;
    std::string path;
    for (size_t i = 7; i < line.size(); ++i) {
      if (line[i] == '%' && i + 2 < line.size()) {
        path += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        path += line[i];
      }
    }
    paths.push_back(path);
  }
  return paths;
}

class DesktopDragTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { zlt::testing::start_offscreen_application(); }

  void SetUp() override {
    const char* platform_name = std::getenv("QTUI_TEST_PLATFORM");
    if (!platform_name || std::string(platform_name) != "xcb" || xdotool().empty())
      GTEST_SKIP() << "drags between programs need an X server and xdotool (under_xvfb.sh)";
    platform::ui::set_thread_checks(true);
    home_ = platform::make_temp_dir("zlt-drag");
    ASSERT_FALSE(home_.empty());
    zlt::testing::set_up_desktop_home(home_);
    if (HasFatalFailure()) return;
    zlt::testing::use_connection_manager_of(home_);
    scope_ = std::make_unique<platform::ui::HostScope>(drawing_host_);
    zlt::testing::start_simulator(simulator_, home_);
    if (HasFatalFailure()) return;
    const std::string transfer = std::string(reg::kRoot) + "\\NUV\\FileTransfer";
    reg::store().create_key(reg::Hive::CurrentUser, transfer);
    reg::store().set_value(reg::Hive::CurrentUser, transfer, "Method", reg::Value::string("telvo"));
    frvtools::testing::reset_transfer_settings();
    // The person has allowed changes to the system's file system (its root's Properties).
    const std::string efs = std::string(reg::kRoot) + "\\Embedded File System";
    reg::store().create_key(reg::Hive::CurrentUser, efs);
    reg::store().set_value(reg::Hive::CurrentUser, efs, "ReadOnly", reg::Value::dword(0));
  }
  void TearDown() override {
    scope_.reset();
    zlt::testing::end_online_road(home_, simulator_);
    if (!home_.empty()) zlt::testing::remove_desktop_home(home_);
  }

  std::string system_file(const std::string& path) const { return zlt::testing::system_file(home_, path); }
  void put_system_file(const std::string& path, const std::string& bytes) const {
    zlt::testing::put_system_file(home_, path, bytes);
  }
  std::string local_file(const std::string& name, const std::string& bytes) const {
    return zlt::testing::local_file(home_, name, bytes);
  }

  static void open_folders(WindowDriver& window, const std::vector<std::string>& path) {
    for (const std::string& folder : path)
      ASSERT_TRUE(window.double_click_list_row(folder)) << folder << " in " << rows_text(window.list_rows());
  }

  // The peer started as `mode` with its window shown.
  static void start_peer(Child& peer, WindowDriver& window, const std::vector<std::string>& args) {
    ASSERT_TRUE(peer.start(BUILD_DIR "/bin/drag_peer", args)) << peer.error();
    ASSERT_TRUE(window.wait_until([&] { return peer.said("shown"); }, kBoundMs))
        << "the peer's window did not show: " << peer.text();
  }
  // The pointer pressed at one point, carried to another and released, while the window runs.
  static void drag(WindowDriver& window, int from_x, int from_y, int to_x, int to_y) {
    Child hand;
    ASSERT_TRUE(hand.start(xdotool(), drag_gesture(from_x, from_y, to_x, to_y))) << hand.error();
    ASSERT_TRUE(window.wait_until([&] { return hand.ended(); }, kBoundMs)) << "the pointer's moves did not end";
  }
  // A drag from the peer: pressed on it, then moved on only once it has begun its drag, as a
  // person sees the drag begin before moving away (on a busy machine the peer takes the press late,
  // and a release before its drag has begun would leave the drag waiting for one).
  // Where the drop is to be taken, the button is let go only once the peer's cursor shows it
  // taken, as a person waits for it (a busy machine answers the drag's moves late).
  // With `shift` Shift is held from the drag's start to its release (a move).
  static void drag_from(WindowDriver& window, Child& peer, int from_x, int from_y, int to_x, int to_y, bool taken,
                        bool shift = false, std::optional<Point> via = std::nullopt,
                        const std::function<void()>& before_release = {}) {
    if (::testing::Test::HasFatalFailure()) return;  // an earlier drop was never taken: no more drags
    Child press;
    ASSERT_TRUE(press.start(xdotool(), press_gesture(from_x, from_y))) << press.error();
    ASSERT_TRUE(window.wait_until([&] { return press.ended(); }, kBoundMs)) << "the press did not end";
    ASSERT_TRUE(window.wait_until([&] { return peer.said("dragging"); }, kBoundMs))
        << "the peer began no drag: " << peer.text();
    if (shift) keys(window, {"keydown", "shift"});
    struct ShiftUp {
      WindowDriver& window;
      bool held;
      ~ShiftUp() {
        if (held) keys(window, {"keyup", "shift"});
      }
    } shift_up{window, shift};
    Child hand;
    ASSERT_TRUE(hand.start(xdotool(), drag_gesture(from_x, from_y, to_x, to_y, true, !taken, via))) << hand.error();
    ASSERT_TRUE(window.wait_until([&] { return hand.ended(); }, kBoundMs)) << "the pointer's moves did not end";
    if (!taken) return;
    // A drag source sends no new position while it waits for the answer to the last one: on a
    // busy machine the pointer's last moves can come meanwhile and never be asked about. A person
    // whose cursor does not show the drop taken nudges the pointer a pixel, and so does the test.
    bool accepted = false;
    for (int waited = 0, nudge = 0; !accepted && waited < kBoundMs; waited += kNudgeMs, ++nudge) {
      accepted = window.wait_until([&] { return peer.said("accepted"); }, kNudgeMs);
      if (accepted) break;
      Child hand_again;
      ASSERT_TRUE(hand_again.start(xdotool(), {"mousemove", std::to_string(to_x + 1 - nudge % 2), std::to_string(to_y)}))
          << hand_again.error();
      ASSERT_TRUE(window.wait_until([&] { return hand_again.ended(); }, kBoundMs)) << "the nudge did not end";
    }
    if (accepted && before_release) before_release();
    Child release;
    ASSERT_TRUE(release.start(xdotool(), {"mouseup", "1"})) << release.error();
    ASSERT_TRUE(window.wait_until([&] { return release.ended(); }, kBoundMs)) << "the release did not end";
    // Let go either way, so that the drag ends; a drop never taken ends the case, whose later
    // drops would each wait their whole bound for nothing.
    ASSERT_TRUE(accepted) << "the window never showed the drop as taken: " << peer.text();
  }

  // xdotool's keys (a key held down or let go), the window running meanwhile.
  static void keys(WindowDriver& window, const std::vector<std::string>& args) {
    Child key;
    ASSERT_TRUE(key.start(xdotool(), args)) << key.error();
    ASSERT_TRUE(window.wait_until([&] { return key.ended(); }, kBoundMs)) << "xdotool's keys did not end";
  }

  // The peer's drag of `files` let go over the list of the folder the window shows (on the row
  // `row`, "" for the space below the rows) once the drop shows as taken, Shift held with
  // `shift`; the peer runs as `mode` (drag_peer's: a "mover" removes its files once told they
  // moved). What the peer said by the drag's end, which comes once the target has answered the
  // drop.
  std::string drop_files(WindowDriver& window, const std::vector<std::string>& files, bool shift = false,
                         const char* mode = "source") {
    int x = 0, y = 0;
    EXPECT_TRUE(window.list_screen_point("", &x, &y)) << rows_text(window.list_rows());
    return drop_files_at(window, files, x, y, shift, mode);
  }
  // The same, let go at the screen point (x, y), resting on the way at `via` if given.
  std::string drop_files_at(WindowDriver& window, const std::vector<std::string>& files, int x, int y,
                            bool shift = false, const char* mode = "source", std::optional<Point> via = std::nullopt) {
    Child peer;
    std::vector<std::string> args = {mode, std::to_string(kPeerX), std::to_string(kPeerY)};
    args.insert(args.end(), files.begin(), files.end());
    start_peer(peer, window, args);
    if (HasFatalFailure()) return peer.text();
    drag_from(window, peer, kPeerX + 60, kPeerY + 60, x, y, true, shift, via);
    if (HasFatalFailure()) return peer.text();
    EXPECT_TRUE(window.wait_until([&] { return peer.ended_drag(); }, kBoundMs))
        << peer.text() << "; boxes: " << rows_text(window.modals());
    return peer.text();
  }

  // A file the peer drags dropped on the list of the folder the window shows: on the system as
  // `system_path` with the file's bytes; the peer was told it was copied.
  // With a point (x, y) it is let go there (a row of the list or the tree) instead, resting on the
  // way at `via` if given.
  void drop_from_peer(WindowDriver& window, const std::string& name, const std::string& system_path,
                      std::optional<Point> at = std::nullopt, std::optional<Point> via = std::nullopt) {
    const std::string bytes = "dropped " + name + std::string(3000, '\x5a');
    const std::string file = local_file(name, bytes);
    const std::string said =
        at ? drop_files_at(window, {file}, at->first, at->second, false, "source", via) : drop_files(window, {file});
    if (HasFatalFailure()) return;
    EXPECT_EQ(system_file(system_path), bytes)
        << system_path << "; the peer said: " << said << "; boxes: " << rows_text(window.modals());
    EXPECT_NE(said.find("told copy\n"), std::string::npos) << said;
    EXPECT_NE(said.find("ended copy\n"), std::string::npos) << said;
  }

  // A file the folder shown does not take: the peer's drag ends taken by nobody (its file is
  // never told it moved), and no box or window comes.
  void refused_drop_from_peer(WindowDriver& window, const std::string& name) {
    const std::string file = local_file(name, "not a package");
    Child peer;
    start_peer(peer, window, {"source", std::to_string(kPeerX), std::to_string(kPeerY), file});
    if (HasFatalFailure()) return;
    int x = 0, y = 0;
    ASSERT_TRUE(window.list_screen_point("", &x, &y)) << rows_text(window.list_rows());
    const size_t boxes = window.modals().size();
    drag_from(window, peer, kPeerX + 60, kPeerY + 60, x, y, false);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(window.wait_until([&] { return peer.ended_drag(); }, kBoundMs)) << peer.text();
    EXPECT_TRUE(peer.said("ended none")) << peer.text();
    EXPECT_EQ(window.modals().size(), boxes) << rows_text(window.modals());
    EXPECT_EQ(zlt::testing::read_file(file), "not a package");
  }

  std::string home_;
  peers::TelsimProcess simulator_;
  platform::qtui::QtHost drawing_host_;
  std::unique_ptr<platform::ui::HostScope> scope_;
};

struct LogOff {
  ~LogOff() { zlt::testing::log_off_all_systems(); }
};

TEST_F(DesktopDragTest, AFileDroppedFromAnotherProgramGoesToTheSystemsFileSystemAndMusicFolderOrIsRefused) {
  put_system_file("/ide/music/Alt.726", "old");
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  zlt::testing::RootWindow root;
  LogOff log_off;
  WindowDriver& window = root.window;
  zlt::testing::make_and_log_on(window, "Simulator");
  if (HasFatalFailure()) return;
  // The system's own folder takes no files: a drag over it is refused.
  refused_drop_from_peer(window, "Notiz.txt");
  if (HasFatalFailure()) return;
  // Software takes packages only: a text file dragged there is refused while it is dragged.
  open_folders(window, {"Software"});
  if (HasFatalFailure()) return;
  refused_drop_from_peer(window, "Notiz.txt");
  if (HasFatalFailure()) return;
  window.press_key("Backspace");
  open_folders(window, {"Dateisystem", "ide"});
  if (HasFatalFailure()) return;
  drop_from_peer(window, "Hinweis.txt", "/ide/Hinweis.txt");
  if (HasFatalFailure()) return;
  // The list shows what was dropped, and the music folder takes a file the same way.
  EXPECT_TRUE(window.wait_until(
      [&] {
        const auto rows = window.list_rows();
        return std::find(rows.begin(), rows.end(), "Hinweis.txt") != rows.end();
      },
      kBoundMs))
      << rows_text(window.list_rows());
  // Let go on the row of a folder, or on its folder in the tree, the file goes into that folder.
  int x = 0, y = 0;
  ASSERT_TRUE(window.list_screen_point("music", &x, &y)) << rows_text(window.list_rows());
  drop_from_peer(window, "Zeile.726", "/ide/music/Zeile.726", std::make_pair(x, y));
  if (HasFatalFailure()) return;
  ASSERT_TRUE(window.toggle_tree_row("ide")) << rows_text(window.tree_rows());
  ASSERT_TRUE(window.wait_until([&] { return window.tree_screen_point("music", &x, &y); }, kBoundMs))
      << rows_text(window.tree_rows());
  // Resting first on the tree's Software, which takes packages only and turns the drag away, and
  // then moved on to the folder, it is taken there.
  Point software;
  ASSERT_TRUE(window.tree_screen_point("Software", &software.first, &software.second)) << rows_text(window.tree_rows());
  drop_from_peer(window, "Baum.726", "/ide/music/Baum.726", std::make_pair(x, y), software);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(system_file("/ide/Zeile.726").empty()) << "a file let go on a folder's row went to the folder shown";
  open_folders(window, {"music"});
  if (HasFatalFailure()) return;
  drop_from_peer(window, "Begruessung.726", "/ide/music/Begruessung.726");
  if (HasFatalFailure()) return;
  EXPECT_EQ(system_file("/ide/music/Alt.726"), "old");
  // A program that dies in the middle of its drag, the drop shown taken, never sends the drag's
  // end: the next program's drag is its own, and its drop brings its own file.
  {
    Child dying;
    start_peer(dying, window, {"source", std::to_string(kPeerX), std::to_string(kPeerY), local_file("Verloren.726", "lost")});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(window.list_screen_point("", &x, &y)) << rows_text(window.list_rows());
    drag_from(window, dying, kPeerX + 60, kPeerY + 60, x, y, true, false, std::nullopt, [&] { dying.kill(); });
    if (HasFatalFailure()) return;
  }
  drop_from_peer(window, "Danach.726", "/ide/music/Danach.726");
  EXPECT_EQ(system_file("/ide/music/Verloren.726"), "") << "the next drag's drop brought the dead program's file";
  EXPECT_TRUE(window.unexpected().empty()) << rows_text(window.unexpected());
}

// A zip archive `name` in the test's home of the files `entries` (path below the archive's
// root, bytes).
std::string archive(const std::string& home, const std::string& name,
                    const std::vector<std::pair<std::string, std::string>>& entries) {
  const std::string root = home + "/archives/" + name + ".d";
  std::vector<const char*> names;
  for (const auto& [path, bytes] : entries) {
    std::filesystem::create_directories(std::filesystem::path(root + "/" + path).parent_path());
    std::ofstream(root + "/" + path, std::ios::binary) << bytes;
    names.push_back(path.c_str());
  }
  const std::string file = home + "/local/" + name;
  std::filesystem::create_directories(home + "/local");
  EXPECT_EQ(FrvZip(file.c_str(), root.c_str(), static_cast<int>(names.size()), names.data()), com::S_OK);
  return file;
}

// Files another program drags onto Backup, Software and the system's file system, in German:
// each folder takes what its kind is (two backup files become two data versions, uploaded in the
// order dropped; a package becomes a release) and refuses anything else while it is dragged; the
// program is told what truly happened: a copy once stored, a move only once stored (its file then
// removed, as a file manager does), and nothing taken when the transfer could not reach the
// system, after the box that says so.
TEST_F(DesktopDragTest, FilesDroppedOnBackupSoftwareAndTheFileSystemAreStoredAndTheOtherProgramToldWhatHappened) {
  const std::string montag = archive(home_, "Montag.qyb",
                                     {{"backup.ini", "[neutral]\nlabel=Montag\ntype=1\ndate=1700000000\n"},
                                      {"file_info.txt", "montag"}});
  const std::string dienstag = archive(home_, "Dienstag.qyb",
                                       {{"backup.ini", "[neutral]\nlabel=Dienstag\ntype=1\ndate=1700086400\n"},
                                        {"file_info.txt", "dienstag"}});
  const std::string package =
      archive(home_, "R2.4100.qys",
              {{"release.ini", "[neutral]\ndate=1700000000\ntype=0\n[de]\nlabel=R2.4100\ncomment=Neu\n"},
               {"a.bin", "image of R2.4100"}});
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  zlt::testing::RootWindow root;
  LogOff log_off;
  WindowDriver& window = root.window;
  zlt::testing::make_and_log_on(window, "Simulator");
  if (HasFatalFailure()) return;

  // Let go on the Backup row of the system's list, a backup file is taken as Backup's item in the
  // tree takes it (the system's folder gives no target of its own for the row).
  const std::string mittwoch = archive(home_, "Mittwoch.qyb",
                                       {{"backup.ini", "[neutral]\nlabel=Mittwoch\ntype=1\ndate=1700172800\n"},
                                        {"file_info.txt", "mittwoch"}});
  int row_x = 0, row_y = 0;
  ASSERT_TRUE(window.list_screen_point("Datensicherung", &row_x, &row_y)) << rows_text(window.list_rows());
  std::string said = drop_files_at(window, {mittwoch}, row_x, row_y);
  if (HasFatalFailure()) return;
  EXPECT_NE(said.find("told copy\n"), std::string::npos) << said << "; boxes: " << rows_text(window.modals());
  EXPECT_EQ(system_file("/ide/backup/Mittwoch/file_info.txt"), "mittwoch");

  open_folders(window, {"Datensicherung"});
  if (HasFatalFailure()) return;
  refused_drop_from_peer(window, "Notiz.txt");
  if (HasFatalFailure()) return;
  said = drop_files(window, {montag, dienstag});
  if (HasFatalFailure()) return;
  EXPECT_NE(said.find("told copy\n"), std::string::npos) << said << "; boxes: " << rows_text(window.modals());
  namespace fs = std::filesystem;
  const fs::path backups = home_ + "/simulator/files/ide/backup";
  std::error_code ec;
  EXPECT_EQ(system_file("/ide/backup/Montag/file_info.txt"), "montag");
  EXPECT_EQ(system_file("/ide/backup/Dienstag/file_info.txt"), "dienstag");
  EXPECT_LT(fs::last_write_time(backups / "Montag" / "backup.ini", ec),
            fs::last_write_time(backups / "Dienstag" / "backup.ini", ec))
      << "the data versions were not uploaded in the order dropped";
  window.press_key("F5");
  EXPECT_TRUE(window.wait_until(
      [&] {
        const auto rows = window.list_rows();
        return std::find(rows.begin(), rows.end(), "Montag") != rows.end() &&
               std::find(rows.begin(), rows.end(), "Dienstag") != rows.end();
      },
      kBoundMs))
      << rows_text(window.list_rows());
  EXPECT_EQ(zlt::testing::read_file(montag).empty(), false) << "a copy removed the dropped file";

  window.press_key("Backspace");
  open_folders(window, {"Software"});
  if (HasFatalFailure()) return;
  said = drop_files(window, {package});
  if (HasFatalFailure()) return;
  EXPECT_NE(said.find("told copy\n"), std::string::npos) << said << "; boxes: " << rows_text(window.modals());
  EXPECT_EQ(system_file("/ide/release/R2.4100/a.bin"), "image of R2.4100");

  // The file system: with the transfer method that cannot reach the system (FTP), the box says
  // so and the other program is told nothing was taken, its file kept though it asked a move.
  window.press_key("Backspace");
  open_folders(window, {"Dateisystem", "ide"});
  if (HasFatalFailure()) return;
  const std::string transfer = std::string(reg::kRoot) + "\\NUV\\FileTransfer";
  reg::store().set_value(reg::Hive::CurrentUser, transfer, "Method", reg::Value::string("curlftp"));
  frvtools::testing::reset_transfer_settings();
  const std::string note = local_file("Hinweis.txt", "note " + std::string(2000, 'n'));
  const size_t boxes = window.modals().size();
  window.answer_modal("OK");
  said = drop_files(window, {note}, true, "mover");
  if (HasFatalFailure()) return;
  EXPECT_NE(said.find("told none\n"), std::string::npos) << said << "; boxes: " << rows_text(window.modals());
  ASSERT_EQ(window.modals().size(), boxes + 1) << rows_text(window.modals());
  EXPECT_NE(window.modals().back().find("nicht erreichbar"), std::string::npos) << window.modals().back();
  EXPECT_EQ(system_file("/ide/Hinweis.txt"), "");
  EXPECT_EQ(zlt::testing::read_file(note).size(), 2005u) << "the other program removed a file it was not told moved";

  // Reachable again: Shift moves the file, the other program told so only once it is stored.
  reg::store().set_value(reg::Hive::CurrentUser, transfer, "Method", reg::Value::string("telvo"));
  frvtools::testing::reset_transfer_settings();
  said = drop_files(window, {note}, true, "mover");
  if (HasFatalFailure()) return;
  EXPECT_NE(said.find("told move\n"), std::string::npos) << said << "; boxes: " << rows_text(window.modals());
  EXPECT_EQ(system_file("/ide/Hinweis.txt"), "note " + std::string(2000, 'n'));
  EXPECT_FALSE(fs::exists(note)) << "the other program kept the file it was told moved";
  EXPECT_TRUE(window.unexpected().empty()) << rows_text(window.unexpected());
}

// A file another program drags onto the system's file system with Shift held (a move) is never
// lost, whatever the program makes of the answers: one that takes the drag's last answer for the
// drop's and removes its file at once when that says move (Qt's own drag) is shown a copy all
// the way, and one that waits for the drop's answer is told a move only once the file is stored;
// with a transfer method that cannot reach the system, both keep their file. A file gone before
// the drop is refused with a box naming it, a file let go on another file's row goes to the
// folder shown, and a drag while a window of the program is open is refused with the status
// bar saying why.
TEST_F(DesktopDragTest, AFileDroppedWithShiftIsNeverLostWhateverTheOtherProgramMakesOfTheAnswers) {
  put_system_file("/ide/Vorhanden.txt", "there before");
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  zlt::testing::RootWindow root;
  LogOff log_off;
  WindowDriver& window = root.window;
  zlt::testing::make_and_log_on(window, "Simulator");
  if (HasFatalFailure()) return;
  open_folders(window, {"Dateisystem", "ide"});
  if (HasFatalFailure()) return;
  const std::string transfer = std::string(reg::kRoot) + "\\NUV\\FileTransfer";
  const struct {
    const char* peer;    // drag_peer's mode: "hasty" removes on exec's Move, "bare" once told a move
    const char* method;  // the transfer method: "curlftp" cannot reach the simulator
    const char* told;    // what the drop's answer tells the peer
    bool stored, kept;   // the file on the system; the file still on the disk
  } cases[] = {
      {"hasty", "telvo", "told move", true, true},
      {"hasty", "curlftp", "told none", false, true},
      {"bare", "telvo", "told move", true, false},
      {"bare", "curlftp", "told none", false, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.peer) + " with " + c.method);
    reg::store().set_value(reg::Hive::CurrentUser, transfer, "Method", reg::Value::string(c.method));
    frvtools::testing::reset_transfer_settings();
    const std::string name = "Zug" + std::to_string(++n) + ".txt";
    const std::string bytes = "moved " + std::string(1500, 'm');
    const std::string file = local_file(name, bytes);
    const size_t boxes = window.modals().size();
    if (!c.stored) window.answer_modal("OK");
    const std::string said = drop_files(window, {file}, true, c.peer);
    if (HasFatalFailure()) return;
    EXPECT_EQ(system_file("/ide/" + name), c.stored ? bytes : "") << said << "; boxes: " << rows_text(window.modals());
    EXPECT_EQ(std::filesystem::exists(file), c.kept) << said;
    EXPECT_NE(said.find(std::string(c.told) + "\n"), std::string::npos) << said;
    // While dragging, every answer was a copy, Shift held or not: Qt's drag ended in a copy.
    EXPECT_EQ(said.find("status move"), std::string::npos) << said;
    if (std::string(c.peer) == "hasty") EXPECT_NE(said.find("ended copy\n"), std::string::npos) << said;
    EXPECT_EQ(window.modals().size(), boxes + (c.stored ? 0 : 1)) << rows_text(window.modals());
    if (!c.stored && window.modals().size() > boxes)
      EXPECT_NE(window.modals().back().find("nicht erreichbar"), std::string::npos) << window.modals().back();
  }
  reg::store().set_value(reg::Hive::CurrentUser, transfer, "Method", reg::Value::string("telvo"));
  frvtools::testing::reset_transfer_settings();

  // A file removed after the drag began: refused with a box that names it, nothing stored.
  {
    const std::string gone = local_file("Weg.txt", "soon gone");
    Child peer;
    start_peer(peer, window, {"source", std::to_string(kPeerX), std::to_string(kPeerY), gone});
    if (HasFatalFailure()) return;
    int x = 0, y = 0;
    ASSERT_TRUE(window.list_screen_point("", &x, &y)) << rows_text(window.list_rows());
    const size_t boxes = window.modals().size();
    window.answer_modal("OK");
    drag_from(window, peer, kPeerX + 60, kPeerY + 60, x, y, true, false, std::nullopt,
              [&] { std::filesystem::remove(gone); });
    if (HasFatalFailure()) return;
    ASSERT_TRUE(window.wait_until([&] { return peer.ended_drag(); }, kBoundMs)) << peer.text();
    EXPECT_TRUE(peer.said("told none")) << peer.text();
    ASSERT_EQ(window.modals().size(), boxes + 1) << rows_text(window.modals());
    EXPECT_NE(window.modals().back().find(gone), std::string::npos) << window.modals().back();
    EXPECT_NE(window.modals().back().find("nicht mehr vorhanden"), std::string::npos) << window.modals().back();
    EXPECT_EQ(system_file("/ide/Weg.txt"), "");
  }

  // Let go on a file's row, the cursor shows a copy and the file goes to the folder shown.
  window.press_key("F5");
  int x = 0, y = 0;
  ASSERT_TRUE(window.wait_until([&] { return window.list_screen_point("Vorhanden.txt", &x, &y); }, kBoundMs))
      << rows_text(window.list_rows());
  drop_from_peer(window, "Neben.txt", "/ide/Neben.txt", std::make_pair(x, y));
  EXPECT_EQ(system_file("/ide/Vorhanden.txt"), "there before");

  // While a window of the program is open over it (a file's Properties), a drag over the window
  // is refused and its status bar says why; nothing is stored.
  const std::string open = local_file("Offen.txt", "while a sheet is open");
  std::string status, said;
  window.handle_modal([&](ModalWindow& sheet) {
    Child peer;
    start_peer(peer, window, {"source", std::to_string(kPeerX), std::to_string(kPeerY), open});
    int tx = 0, ty = 0;
    if (!HasFatalFailure() && window.tree_screen_point("Meine TK-Anlagen", &tx, &ty)) {
      drag_from(window, peer, kPeerX + 60, kPeerY + 60, tx, ty, false);
      window.wait_until([&] { return peer.ended_drag(); }, kBoundMs);
    }
    status = window.status();
    said = peer.text();
    sheet.press_sheet("cancel");
  });
  ASSERT_TRUE(window.context_menu("Vorhanden.txt", "Eigenschaften")) << rows_text(window.last_menu());
  if (HasFatalFailure()) return;
  EXPECT_NE(status.find("anderes Fenster des Programms offen"), std::string::npos) << status;
  EXPECT_NE(said.find("ended none\n"), std::string::npos) << said;
  EXPECT_EQ(system_file("/ide/Offen.txt"), "");
  EXPECT_EQ(window.status().find("anderes Fenster"), std::string::npos) << "the notice stayed: " << window.status();
  EXPECT_TRUE(window.unexpected().empty()) << rows_text(window.unexpected());
}

// Changes locked on the file system's Properties page, in German: the folder's background menu
// shows its New commands (File, Folder) greyed, and a file dragged onto the folder is refused.
TEST_F(DesktopDragTest, ChangesLockedInTheFileSystemsPropertiesGreyItsNewCommandsAndRefuseDrops) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  zlt::testing::RootWindow root;
  LogOff log_off;
  WindowDriver& window = root.window;
  zlt::testing::make_and_log_on(window, "Simulator");
  if (HasFatalFailure()) return;
  open_folders(window, {"Dateisystem", "ide"});
  if (HasFatalFailure()) return;
  // The background menu's enabled New commands (File, Folder).
  const std::vector<std::string> news = {"Datei", "Ordner"};
  auto offered = [&] {
    std::vector<std::string> found;
    for (const std::string& entry : window.menu_of(""))
      if (std::find(news.begin(), news.end(), entry) != news.end()) found.push_back(entry);
    return found;
  };
  EXPECT_EQ(offered(), news) << rows_text(window.last_menu());
  window.press_key("Backspace");
  window.press_key("Backspace");
  window.handle_modal([](ModalWindow& sheet) {
    ASSERT_TRUE(sheet.select_page(1)) << rows_text(sheet.pages());
    ASSERT_TRUE(sheet.press("Änderungen sperren.")) << rows_text(sheet.visible_texts());
    ASSERT_TRUE(sheet.press_sheet("ok"));
  });
  ASSERT_TRUE(window.context_menu("Dateisystem", "Eigenschaften")) << rows_text(window.last_menu());
  if (HasFatalFailure()) return;
  open_folders(window, {"Dateisystem", "ide"});
  if (HasFatalFailure()) return;
  EXPECT_EQ(offered(), std::vector<std::string>{}) << rows_text(window.last_menu());
  refused_drop_from_peer(window, "Gesperrt.txt");
  EXPECT_EQ(system_file("/ide/Gesperrt.txt"), "");
  EXPECT_TRUE(window.unexpected().empty()) << rows_text(window.unexpected());
}

// The pointer pressed on a row, moved away from it in slow small steps as a careful person
// starts a drag, carried onto `to` and let go there.
std::vector<std::string> slow_drag_gesture(int from_x, int from_y, int to_x, int to_y) {
  std::vector<std::string> args = press_gesture(from_x, from_y);
  auto add = [&](std::vector<std::string> more) { args.insert(args.end(), more.begin(), more.end()); };
  for (int step = 1; step <= 16; ++step)
    add({"sleep", "0.3", "mousemove", std::to_string(from_x + step), std::to_string(from_y)});
  for (int step = 1; step <= 4; ++step)
    add({"sleep", "0.15", "mousemove", std::to_string(from_x + 16 + (to_x - from_x - 16) * step / 4),
         std::to_string(from_y + (to_y - from_y) * step / 4)});
  add({"sleep", "0.3", "mousemove", std::to_string(to_x), std::to_string(to_y), "sleep", "0.4", "mouseup", "1"});
  return args;
}

// Systems of the catalogue dragged with the X pointer, begun in slow small steps on a selected
// row: two let go on a group's row move into that group (the catalogue saved, a second window
// open on the group shows them without F5), one let go on another group's item in the tree pane
// moves into that one, and one let go on the catalogue's own item in the tree moves out again.
TEST_F(DesktopDragTest, SystemsDraggedOntoAGroupsRowOrTreeItemMoveIntoThatGroup) {
  const std::string zero = "_00000000-0000-0000-0000-000000000000";
  const std::string filialen = "_7E570001-0000-4000-8000-0000000000A1", lager = "_7E570001-0000-4000-8000-0000000000A2";
  const std::string path = zlt::testing::tessavo_folder(home_) + "/ZLT/systems.xml";
  auto system = [&](const char* id, const char* name) {
    return std::string("  <system id=\"_7E570001-0000-4000-8000-00000000000") + id +
           "\" conntype=\"ethernet\" parent=\"" + zero + "\"><name>" + name +
           "</name><ethernetparam><ipaddr>192.168.9." + id + "</ipaddr></ethernetparam></system>\n";
  };
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<systemstore id=\"" << zero << "\">\n"
                      << system("1", "Nord") << system("2", "Süd") << system("3", "West") << "  <systemgroup id=\""
                      << filialen << "\" parent=\"" << zero << "\"><name>Filialen</name></systemgroup>\n"
                      << "  <systemgroup id=\"" << lager << "\" parent=\"" << zero
                      << "\"><name>Lager</name></systemgroup>\n</systemstore>\n";
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  zlt::testing::RootWindow root;
  LogOff log_off;
  WindowDriver& window = root.window;
  auto has = [](const std::vector<std::string>& rows, const std::string& row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
  };
  ASSERT_TRUE(has(window.list_rows(), "Filialen")) << rows_text(window.list_rows());
  // A second window on the group, opened before the drop.
  ASSERT_TRUE(window.double_click_list_row("Filialen")) << rows_text(window.list_rows());
  const auto* shown = reinterpret_cast<const uint8_t*>(root.browser->current());
  const std::vector<uint8_t> group(shown, shown + shell::idlist_size(root.browser->current()));
  window.press_key("Backspace");
  ASSERT_TRUE(window.wait_until([&] { return has(window.list_rows(), "Nord"); }, kBoundMs))
      << rows_text(window.list_rows());
  zlt::Browser* second = root.app.open_window(reinterpret_cast<shell::LPCITEMIDLIST>(group.data()));
  ASSERT_NE(second, nullptr);
  WindowDriver group_window = zlt::testing::window_of(root.frames, second);
  ASSERT_TRUE(group_window.move_to(kPeerX - 100, kPeerY));  // beside the catalogue's window
  EXPECT_EQ(group_window.list_rows(), std::vector<std::string>{});

  ASSERT_TRUE(window.click_list_row("Nord"));
  ASSERT_TRUE(window.click_list_row("Süd", "Ctrl"));
  EXPECT_EQ(window.selected_rows(), (std::vector<std::string>{"Nord", "Süd"}));
  int from_x = 0, from_y = 0, to_x = 0, to_y = 0;
  // The pointer's drag from (from_x, from_y) to (to_x, to_y), to its end.
  auto let_go = [&] {
    Child hand;
    ASSERT_TRUE(hand.start(xdotool(), slow_drag_gesture(from_x, from_y, to_x, to_y))) << hand.error();
    ASSERT_TRUE(window.wait_until([&] { return hand.ended(); }, kBoundMs)) << "the pointer's moves did not end";
  };
  ASSERT_TRUE(window.list_screen_point("Süd", &from_x, &from_y));
  ASSERT_TRUE(window.list_screen_point("Filialen", &to_x, &to_y));
  ASSERT_NO_FATAL_FAILURE(let_go());
  EXPECT_TRUE(window.wait_until(
      [&] {
        const auto rows = group_window.list_rows();
        return has(rows, "Nord") && has(rows, "Süd");
      },
      kBoundMs))
      << "the group's window shows " << rows_text(group_window.list_rows()) << "; the catalogue "
      << rows_text(window.list_rows());
  EXPECT_FALSE(has(window.list_rows(), "Nord") || has(window.list_rows(), "Süd")) << rows_text(window.list_rows());
  const std::string saved = zlt::testing::read_file(path);
  for (const char* id : {"1", "2"}) {
    const std::string head = std::string("<system id=\"_7E570001-0000-4000-8000-00000000000") + id + "\"";
    const size_t at = saved.find(head);
    ASSERT_NE(at, std::string::npos) << saved;
    EXPECT_NE(saved.substr(at, saved.find('>', at) - at).find(filialen), std::string::npos)
        << "system " << id << " was not saved in the group: " << saved;
  }

  // One system let go on the other group's item in the tree.
  ASSERT_TRUE(window.click_list_row("West"));
  ASSERT_TRUE(window.list_screen_point("West", &from_x, &from_y));
  ASSERT_TRUE(window.tree_screen_point("Lager", &to_x, &to_y)) << rows_text(window.tree_rows());
  ASSERT_NO_FATAL_FAILURE(let_go());
  EXPECT_TRUE(window.wait_until([&] { return !has(window.list_rows(), "West"); }, kBoundMs))
      << rows_text(window.list_rows());
  const std::string moved = zlt::testing::read_file(path);
  const size_t west = moved.find("<system id=\"_7E570001-0000-4000-8000-000000000003\"");
  ASSERT_NE(west, std::string::npos) << moved;
  EXPECT_NE(moved.substr(west, moved.find('>', west) - west).find(lager), std::string::npos)
      << "the system let go on the tree's group was not saved in it: " << moved;

  // One system of the group let go on the catalogue's own item in the tree moves out of
  // the group again.
  ASSERT_TRUE(group_window.click_list_row("Nord"));
  ASSERT_TRUE(group_window.list_screen_point("Nord", &from_x, &from_y));
  ASSERT_TRUE(window.tree_screen_point("Meine TK-Anlagen", &to_x, &to_y)) << rows_text(window.tree_rows());
  ASSERT_NO_FATAL_FAILURE(let_go());
  EXPECT_TRUE(window.wait_until(
      [&] { return has(window.list_rows(), "Nord") && !has(group_window.list_rows(), "Nord"); }, kBoundMs))
      << "the catalogue shows " << rows_text(window.list_rows()) << "; the group "
      << rows_text(group_window.list_rows());
  const std::string out = zlt::testing::read_file(path);
  const size_t nord = out.find("<system id=\"_7E570001-0000-4000-8000-000000000001\"");
  ASSERT_NE(nord, std::string::npos) << out;
  EXPECT_NE(out.substr(nord, out.find('>', nord) - nord).find("parent=\"" + zero + "\""), std::string::npos)
      << "the system let go on the catalogue was not saved at its top: " << out;
  EXPECT_TRUE(window.unexpected().empty()) << rows_text(window.unexpected());
}

TEST_F(DesktopDragTest, RowsDraggedOutArriveAsLocalFilesAndInTheProgramsOwnFormat) {
  const std::string bytes = "[dect]\nchannels=12\n" + std::string(5000, '\x33');
  put_system_file("/ide/dect.ini", bytes);
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  std::optional<zlt::testing::RootWindow> root;
  root.emplace();
  LogOff log_off;
  WindowDriver& window = root->window;
  zlt::testing::make_and_log_on(window, "Simulator");
  if (HasFatalFailure()) return;
  open_folders(window, {"Dateisystem", "ide"});
  if (HasFatalFailure()) return;

  // A file of the system dragged onto the other program: a local file with the system's bytes.
  const std::string out = home_ + "/dropped-file";
  {
    Child peer;
    start_peer(peer, window, {"target", std::to_string(kPeerX), std::to_string(kPeerY), out});
    if (HasFatalFailure()) return;
    int x = 0, y = 0;
    ASSERT_TRUE(window.list_screen_point("dect.ini", &x, &y)) << rows_text(window.list_rows());
    drag(window, x, y, kPeerX + 100, kPeerY + 80);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(window.wait_until([&] { return peer.said("dropped"); }, kBoundMs)) << peer.text();
  }
  const auto formats = dropped_formats(out);
  const std::string* list = format(formats, "text/uri-list");
  ASSERT_TRUE(list) << "the drop carried no files";
  const std::vector<std::string> paths = uri_paths(*list);
  ASSERT_EQ(paths.size(), 1u) << *list;
  EXPECT_EQ(std::filesystem::path(paths[0]).filename(), "dect.ini");
  EXPECT_TRUE(zlt::testing::read_file(paths[0]) == bytes) << paths[0];
  // Written for the drop, the file is its owner's alone.
  EXPECT_EQ(std::filesystem::status(paths[0]).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(system_file("/ide/dect.ini"), bytes) << "the system's file stays where it was";

  // A system of the catalogue dragged onto the other program: the program's own format, which
  // names the system's folder and the one system.
  for (int up = 0; up < 3; ++up) window.press_key("Backspace");
  int sx = 0, sy = 0;
  ASSERT_TRUE(window.list_screen_point("Simulator", &sx, &sy)) << rows_text(window.list_rows());
  const std::string own = home_ + "/dropped-system";
  {
    Child peer;
    start_peer(peer, window, {"target", std::to_string(kPeerX), std::to_string(kPeerY), own});
    if (HasFatalFailure()) return;
    drag(window, sx, sy, kPeerX + 100, kPeerY + 80);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(window.wait_until([&] { return peer.said("dropped"); }, kBoundMs)) << peer.text();
  }
  const auto system_formats = dropped_formats(own);
  const std::string* block =
      format(system_formats, platform::qtui::own_format_type(Ferovan::kSystemGroupDataFormat));
  ASSERT_TRUE(block) << "the drop carried no system";
  const auto parsed = Ferovan::ParseSystemGroupBlock(block->data(), block->size());
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->items.size(), 1u);
  EXPECT_TRUE(window.unexpected().empty()) << rows_text(window.unexpected());
  // The files written for drops lie in a private folder of the desktop's, gone when it ends.
  const std::filesystem::path spool = std::filesystem::path(paths[0]).parent_path();
  zlt::testing::log_off_all_systems();
  root.reset();
  EXPECT_FALSE(std::filesystem::exists(spool)) << spool;
}

// ---- what crosses to and from another program, without an X server


// Items described as files with their contents, as the file system's and the backups' rows are.
class Described final : public Ferovan::FileGroupDataObject<Described> {
 public:
  struct Item {
    std::string name;
    bool folder = false;
    std::string bytes;
  };
  explicit Described(std::vector<Item> items, bool contents = true)
      : FileGroupDataObject(contents), items_(std::move(items)) {}
  static platform::TraceChannel trace_channel() { return 0; }
  com::HRESULT BuildDescriptors(std::vector<FILEDESCRIPTORA>& out) {
    for (const Item& item : items_) {
      FILEDESCRIPTORA d{};
      d.dwFlags = FD_ATTRIBUTES;
      d.dwFileAttributes = item.folder ? 0x10 : 0x80;
      std::snprintf(d.cFileName, sizeof d.cFileName, "%s", item.name.c_str());
      out.push_back(d);
    }
    return com::S_OK;
  }
  com::HRESULT OpenContents(const FILEDESCRIPTORA& file, com::IStream** out) {
    for (const Item& item : items_)
      if (item.name == file.cFileName) {
        if (com::FAILED(com::CreateMemoryStream(out))) return com::E_OUTOFMEMORY;
        (*out)->Write(item.bytes.data(), static_cast<com::ULONG>(item.bytes.size()), nullptr);
        (*out)->Seek(0, 0, nullptr);
        return com::S_OK;
      }
    return com::E_FAIL;
  }

 private:
  std::vector<Item> items_;
};

com::ComPtr<shell::IDataObject> described(std::vector<Described::Item> items, bool contents = true) {
  com::ComPtr<shell::IDataObject> data;
  Described::create_instance(nullptr, shell::IDataObject::iid, data.put_void(), std::move(items), contents);
  return data;
}

class OutsideDragData : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = platform::make_temp_dir("zlt-outside"); }
  void TearDown() override { platform::remove_tree(dir_); }
  std::string dir_;
};

TEST_F(OutsideDragData, DescribedFilesAreWrittenBelowTheirFolderWholeOrNotAtAll) {
  namespace fs = std::filesystem;
  // Nested items by the descriptor's backslashes, a folder the list names and one it leaves out.
  auto data = described({{"Ansage 1.726", false, "one"},
                         {"texte", true, ""},
                         {"texte\\de\\Gruß.txt", false, std::string(70000, 'x')}});
  const std::string to = dir_ + "/drop";
  EXPECT_EQ(zlt::write_described_files(data.get(), to),
            (std::vector<std::string>{to + "/Ansage 1.726", to + "/texte"}));
  EXPECT_EQ(zlt::testing::read_file(to + "/Ansage 1.726"), "one");
  EXPECT_EQ(zlt::testing::read_file(to + "/texte/de/Gruß.txt"), std::string(70000, 'x'));
  EXPECT_EQ(fs::status(to + "/texte/de").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(to + "/Ansage 1.726").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // Offered to another program, they are files; described without their contents, nothing.
  EXPECT_EQ(zlt::outside_offer(data.get(), [this] { return dir_; }).types, std::vector<std::string>{"text/uri-list"});
  EXPECT_TRUE(zlt::outside_offer(described({{"a", false, "1"}}, false).get(), [] { return std::string(); }).types.empty());
  // A name that leads outside the folder, or a file whose contents cannot be had, writes nothing.
  for (const auto& items : {std::vector<Described::Item>{{"gut.txt", false, "a"}, {"..\\aus.txt", false, "b"}},
                            std::vector<Described::Item>{{"gut.txt", false, "a"}, {"\\etc\\aus", false, "b"}},
                            std::vector<Described::Item>{{"sub\\..\\..\\aus", false, "b"}}}) {
    const std::string other = dir_ + "/refused";
    EXPECT_TRUE(zlt::write_described_files(described(items).get(), other).empty()) << items.back().name;
    EXPECT_TRUE(!fs::exists(other) || fs::is_empty(other)) << items.back().name;
    EXPECT_FALSE(fs::exists(dir_ + "/aus.txt"));
    fs::remove_all(other);
  }
  const std::string unread = dir_ + "/unread";
  EXPECT_TRUE(zlt::write_described_files(described({{"a", true, ""}, {"a\\b", false, "1"}}, false).get(), unread).empty());
  EXPECT_TRUE(!fs::exists(unread) || fs::is_empty(unread));
}

TEST_F(OutsideDragData, WhatAnotherProgramDropsReachesTheTargetAndGoesOutAgainAlike) {
  const std::string name = "ZltSystemGroupData", odd = "Zlt Data/2";
  const std::string block("\x01\x00\x00\x00\xff", 5), other("xyz");
  platform::qtui::OutsideDrag drag;
  drag.files = {dir_ + "/Größe 1%.qyb", dir_ + "/b.qys"};
  drag.formats = {{platform::qtui::own_format_type(name), block}, {platform::qtui::own_format_type(odd), other}, {"application/x-other", "ignored"}};
  com::ComPtr<shell::IDataObject> data = zlt::outside_data(drag);
  ASSERT_TRUE(data);
  // The target reads the files as a file list and each own format under its registered number.
  shell::FORMATETC f;
  f.cfFormat = shell::CF_HDROP;
  shell::STGMEDIUM medium;
  // Each block comes unlocked, as the target's own GlobalLock and GlobalUnlock expect.
  ASSERT_EQ(data->GetData(&f, &medium), com::S_OK);
  EXPECT_EQ(shell::GlobalLockCount(medium.hGlobal), 0u) << "the file list's block came locked";
  EXPECT_EQ(shell::ReadHdrop(medium.hGlobal), drag.files);
  shell::ReleaseStgMedium(&medium);
  for (const auto& [format, bytes] : {std::pair{name, block}, std::pair{odd, other}}) {
    f.cfFormat = shell::RegisterClipboardFormat(format);
    ASSERT_EQ(data->GetData(&f, &medium), com::S_OK) << format;
    EXPECT_EQ(shell::GlobalLockCount(medium.hGlobal), 0u) << format << ": the block came locked";
    EXPECT_EQ(std::string(static_cast<const char*>(shell::GlobalLock(medium.hGlobal)), shell::GlobalSize(medium.hGlobal)),
              bytes);
    shell::GlobalUnlock(medium.hGlobal);
    shell::ReleaseStgMedium(&medium);
  }
  // Dragged on to another program, the same object offers its files as addresses and its own
  // formats by type, with the bytes it was given.
  platform::qtui::DragOffer offer = zlt::outside_offer(data.get(), [] { return std::string(); });
  EXPECT_EQ(offer.types, (std::vector<std::string>{"text/uri-list", platform::qtui::own_format_type(name),
                                                   platform::qtui::own_format_type(odd)}));
  EXPECT_EQ(uri_paths(offer.bytes("text/uri-list")), drag.files);
  EXPECT_EQ(offer.bytes(platform::qtui::own_format_type(name)), block);
  EXPECT_EQ(offer.bytes(platform::qtui::own_format_type(odd)), other);
  // A drag that carries nothing the program knows brings an object with nothing in it.
  platform::qtui::OutsideDrag foreign;
  foreign.formats = {{"application/x-other", "x"}};
  f.cfFormat = shell::CF_HDROP;
  EXPECT_NE(zlt::outside_data(foreign)->QueryGetData(&f), com::S_OK);
}

// A data object that keeps no list of its formats, as some programs' are: it answers only for
// the format it is asked about.
class Unlisted final : public com::ComObject<Unlisted, shell::IDataObject> {
 public:
  explicit Unlisted(com::ComPtr<shell::IDataObject> held) : held_(std::move(held)) {}
  com::HRESULT query(com::REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<shell::IDataObject>(this)}, riid, ppv);
  }
  com::HRESULT GetData(shell::FORMATETC* f, shell::STGMEDIUM* m) override { return held_->GetData(f, m); }
  com::HRESULT GetDataHere(shell::FORMATETC*, shell::STGMEDIUM*) override { return com::E_NOTIMPL; }
  com::HRESULT QueryGetData(shell::FORMATETC* f) override { return held_->QueryGetData(f); }
  com::HRESULT GetCanonicalFormatEtc(shell::FORMATETC*, shell::FORMATETC*) override { return com::E_NOTIMPL; }
  com::HRESULT SetData(shell::FORMATETC*, shell::STGMEDIUM*, com::BOOL) override { return com::E_NOTIMPL; }
  com::HRESULT EnumFormatEtc(com::DWORD, shell::IEnumFORMATETC**) override { return com::E_NOTIMPL; }
  com::HRESULT DAdvise(shell::FORMATETC*, com::DWORD, shell::IAdviseSink*, com::DWORD*) override {
    return shell::OLE_E_ADVISENOTSUPPORTED;
  }
  com::HRESULT DUnadvise(com::DWORD) override { return shell::OLE_E_ADVISENOTSUPPORTED; }
  com::HRESULT EnumDAdvise(shell::IEnumSTATDATA**) override { return shell::OLE_E_ADVISENOTSUPPORTED; }

 private:
  com::ComPtr<shell::IDataObject> held_;
};

com::ComPtr<shell::IDataObject> unlisted(const platform::qtui::OutsideDrag& drag) {
  com::ComPtr<shell::IDataObject> data;
  Unlisted::create_instance(nullptr, shell::IDataObject::iid, data.put_void(), zlt::outside_data(drag));
  return data;
}

// Dragged on from an object without a list of its formats, what it holds of the formats the
// program knows goes on, and nothing it lacks.
TEST_F(OutsideDragData, AnObjectWithoutAFormatListOffersWhatItAnswersForAndNothingElse) {
  const std::string own = platform::qtui::own_format_type(Ferovan::kSystemGroupDataFormat);
  platform::qtui::OutsideDrag drag;
  drag.files = {dir_ + "/a.qyb"};
  drag.formats = {{own, "row"}};
  platform::qtui::DragOffer offer = zlt::outside_offer(unlisted(drag).get(), [] { return std::string(); });
  EXPECT_EQ(offer.types, (std::vector<std::string>{"text/uri-list", own}));
  EXPECT_EQ(uri_paths(offer.bytes("text/uri-list")), drag.files);
  EXPECT_EQ(offer.bytes(own), "row");
  EXPECT_EQ(zlt::outside_offer(unlisted({}).get(), [] { return std::string(); }).types, std::vector<std::string>{})
      << "an object holding nothing offers nothing";
}

// An object without the file descriptor, or with one too short to hold its count, writes no file
// and makes no folder.
TEST_F(OutsideDragData, NoFileDescriptorOrOneShorterThanItsCountWritesNothing) {
  const std::string to = dir_ + "/drop";
  for (const auto& block : std::vector<std::optional<std::string>>{
           std::nullopt, std::string(), std::string(2, '\0'), std::string("\1\0\0", 3)}) {
    platform::qtui::OutsideDrag drag;
    if (block) drag.formats = {{platform::qtui::own_format_type("FileGroupDescriptor"), *block}};
    const std::string bytes = block ? std::to_string(block->size()) + " bytes" : "no descriptor";
    EXPECT_TRUE(zlt::write_described_files(zlt::outside_data(drag).get(), to).empty()) << bytes;
    EXPECT_FALSE(std::filesystem::exists(to)) << bytes << ": the drop's folder was made";
    std::filesystem::remove_all(to);
  }
}

// A drop target that writes what it is told into a log under its name; it takes copies.
class LoggedTarget final : public com::ComObject<LoggedTarget, shell::IDropTarget> {
 public:
  LoggedTarget(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  com::HRESULT query(com::REFIID riid, void** ppv) { return com::qi_lookup({com::qi_entry<shell::IDropTarget>(this)}, riid, ppv); }
  com::HRESULT DragEnter(shell::IDataObject* data, com::DWORD, shell::POINTL, com::DWORD* effect) override {
    log_->push_back(name_ + " enter " + files(data));
    *effect &= shell::DROPEFFECT_COPY;
    return com::S_OK;
  }
  com::HRESULT DragOver(com::DWORD, shell::POINTL, com::DWORD* effect) override {
    log_->push_back(name_ + " over");
    *effect &= shell::DROPEFFECT_COPY;
    return com::S_OK;
  }
  com::HRESULT DragLeave() override {
    log_->push_back(name_ + " leave");
    return com::S_OK;
  }
  com::HRESULT Drop(shell::IDataObject* data, com::DWORD, shell::POINTL, com::DWORD* effect) override {
    log_->push_back(name_ + " drop " + files(data));
    *effect &= shell::DROPEFFECT_COPY;
    return com::S_OK;
  }

 private:
  static std::string files(shell::IDataObject* data) {
    shell::FORMATETC f;
    f.cfFormat = shell::CF_HDROP;
    shell::STGMEDIUM medium;
    if (!data || data->GetData(&f, &medium) != com::S_OK) return "(nothing)";
    const auto list = shell::ReadHdrop(medium.hGlobal);
    shell::ReleaseStgMedium(&medium);
    std::string out;
    for (const std::string& file : list.value_or(std::vector<std::string>{})) out += std::filesystem::path(file).filename().string();
    return out;
  }
  std::string name_;
  std::vector<std::string>* log_;
};

// Another program's drag carried over the places of a view: each place's target is entered once
// as the drag comes onto it, told the moves over it, and left as the drag moves on; a place that
// takes nothing is shown so (and the moves over it stay quiet); the drop reaches the place it is
// let go on with the files the drag brought. A drop refused because a file has gone since the
// drag began leaves the target it had entered: a target that keeps a drop state from its entry
// is never left holding it.
TEST_F(OutsideDragData, ADragMovingOverTheViewEntersAndLeavesEachPlacesTarget) {
  using Stage = platform::qtui::OutsideDrag::Stage;
  std::vector<std::string> log;
  zlt::OutsideDrops drops([&log](const platform::qtui::OutsideDrag& drag) {
    com::ComPtr<shell::IDropTarget> target;
    const std::string name = drag.tree_row >= 0 ? "tree" + std::to_string(drag.tree_row) : "row" + std::to_string(drag.row);
    if (drag.row != 2) LoggedTarget::create_instance(nullptr, shell::IDropTarget::iid, target.put_void(), name, &log);
    return target;
  });
  const struct {
    Stage stage;
    int row, tree_row;
    unsigned effect;  // what the drag is shown
    std::vector<std::string> told;
    const char* file = "a.qys";  // what the drag carries ("weg.qys" is not there)
  } steps[] = {
      {Stage::Enter, 0, -1, shell::DROPEFFECT_COPY, {"row0 enter a.qys"}},
      {Stage::Over, 0, -1, shell::DROPEFFECT_COPY, {"row0 over"}},
      {Stage::Over, 2, -1, 0, {"row0 leave"}},  // a row whose item takes nothing
      {Stage::Over, 2, -1, 0, {}},
      {Stage::Over, 1, -1, shell::DROPEFFECT_COPY, {"row1 enter a.qys", "row1 over"}},
      {Stage::Drop, 1, -1, shell::DROPEFFECT_COPY, {"row1 drop a.qys"}},
      {Stage::Enter, -1, 0, shell::DROPEFFECT_COPY, {"tree0 enter a.qys"}},
      {Stage::Leave, -1, -1, 0, {"tree0 leave"}},
      {Stage::Enter, 1, -1, shell::DROPEFFECT_COPY, {"row1 enter weg.qys"}, "weg.qys"},
      {Stage::Drop, 1, -1, 0, {"row1 leave"}, "weg.qys"},  // refused with a box naming the file
  };
  std::ofstream(dir_ + "/a.qys") << "package";  // the drop reads files that are there
  platform::ui::ScriptedHost host;
  host.expect_message(dir_ + "/weg.qys", platform::ui::IDOK);
  platform::ui::HostScope scope(host);
  for (const auto& step : steps) {
    platform::qtui::OutsideDrag drag;
    drag.stage = step.stage;
    drag.view = 7;
    drag.row = step.row;
    drag.tree_row = step.tree_row;
    drag.files = {dir_ + "/" + step.file};
    drag.allowed = shell::DROPEFFECT_COPY | shell::DROPEFFECT_MOVE;
    log.clear();
    const unsigned shown = drops(drag);
    SCOPED_TRACE("stage " + std::to_string(step.stage) + " row " + std::to_string(step.row) + " tree row " +
                 std::to_string(step.tree_row));
    EXPECT_EQ(shown, step.effect);
    EXPECT_EQ(log, step.told);
  }
}

}  // namespace desktop_drag
