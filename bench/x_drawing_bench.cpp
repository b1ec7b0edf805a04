// The desktop's drawing in real X windows with the program's own start (qtui::Application)
// against Qt's default (a plain QApplication with the same style and font, QT_XCB_NO_MITSHM not
// set), in one run: a page turn of a list of 1,000 rows in a 1920x1080 window, and a resize of a
// full-screen window. The pixels going over the X connection instead of shared memory
// (QT_XCB_NO_MITSHM=1) are measured beside them, for reference.
//
// Qt reads its drawing settings once, as it connects to the X server, so each way runs in a
// process of its own (this program again, with --way), in turns, several rounds; the medians of
// the rounds and their ratios are printed. The program's way must stay within 1.1x of Qt's
// default (exit status 1 else; a smoke run only prints).
//
//   x_drawing_bench [--smoke] [--rounds N]     (DISPLAY: an X server of 1920x1080 or more)
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QStyleFactory>
#include <QTreeView>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qtui/render.h"
#include "platform/usage.h"

extern char** environ;

namespace {

constexpr int kRows = 1000;
constexpr int kColumns = 6;
constexpr int kWidth = 1920, kHeight = 1080;

class Rows : public QAbstractTableModel {
 public:
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kRows; }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kColumns; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) return {};
    return QStringLiteral("Teilnehmer %1 / Spalte %2").arg(index.row() + 1).arg(index.column() + 1);
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (role != Qt::DisplayRole || o != Qt::Horizontal) return {};
    return QStringLiteral("Spalte %1").arg(section + 1);
  }
};

// Counts the paints of a widget.
class Paints : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++count;
    return false;
  }
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Runs Qt's events until `done` or two seconds passed; then waits for the X server to have done
// all that was asked of it.
template <typename Done>
void settle(Done done) {
  QElapsedTimer bound;
  bound.start();
  while (!done() && bound.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  QGuiApplication::sync();
}

// One way's measurement in this process: the medians of `turns` page turns and `resizes` resizes,
// in milliseconds, printed as "turn <ms> resize <ms>".
int measure(int turns, int resizes) {
  Rows rows;
  QTreeView view;
  view.setRootIsDecorated(false);
  view.setUniformRowHeights(true);
  view.setModel(&rows);
  for (int c = 0; c < kColumns; ++c) view.setColumnWidth(c, kWidth / kColumns - 4);
  view.setGeometry(0, 0, kWidth, kHeight);
  Paints paints;
  view.viewport()->installEventFilter(&paints);
  view.show();
  view.setFocus();
  settle([&] { return paints.count > 0 && view.isActiveWindow(); });
  if (view.width() != kWidth || view.height() != kHeight) {
    std::fprintf(stderr, "the window is %dx%d, not %dx%d: the screen is too small\n", view.width(), view.height(), kWidth, kHeight);
    return 2;
  }
  view.setCurrentIndex(rows.index(0, 0));
  settle([] { return false; });  // whatever is still to draw

  std::vector<double> turn_ms;
  bool down = true;
  for (int i = 0; i < turns; ++i) {
    const int row = view.currentIndex().row();
    if (row >= kRows - 1) down = false;
    if (row == 0) down = true;
    const int before = paints.count;
    QElapsedTimer t;
    t.start();
    QKeyEvent press(QEvent::KeyPress, down ? Qt::Key_PageDown : Qt::Key_PageUp, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, down ? Qt::Key_PageDown : Qt::Key_PageUp, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &press);
    QCoreApplication::sendEvent(&view, &release);
    settle([&] { return paints.count > before; });
    turn_ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
  }

  std::vector<double> resize_ms;
  for (int i = 0; i < resizes; ++i) {
    const QSize to = i % 2 == 0 ? QSize(kWidth * 3 / 4, kHeight * 3 / 4) : QSize(kWidth, kHeight);
    const int before = paints.count;
    QElapsedTimer t;
    t.start();
    view.resize(to);
    settle([&] { return view.size() == to && paints.count > before; });
    resize_ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
  }
  std::printf("turn %.3f resize %.3f\n", median(turn_ms), median(resize_ms));
  return 0;
}

// The environment of a child: this one's, QT_XCB_NO_MITSHM set or not as the way asks.
std::vector<std::string> child_environment(bool no_shm) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "QT_XCB_NO_MITSHM=", 17) != 0) out.emplace_back(*e);
  if (no_shm) out.emplace_back("QT_XCB_NO_MITSHM=1");
  return out;
}

// Runs this program for one way; its two figures, or false when it failed.
bool run_way(const char* self, const std::string& way, bool smoke, double* turn, double* resize) {
  std::vector<std::string> env = child_environment(way == "no-shm");
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string way_arg = "--way=" + way;
  std::string smoke_arg = "--smoke";
  std::vector<char*> argv{const_cast<char*>(self), way_arg.data()};
  if (smoke) argv.push_back(smoke_arg.data());
  argv.push_back(nullptr);
  int out[2];
  if (::pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buffer[256];
  // The child's figures within a bound: a child left waiting on the X server (its connection's
  // set-up unanswered, say) is ended with words instead of holding the run.
  const int bound_s = smoke ? 120 : 1200;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(bound_s);
  bool in_time = true;
  for (ssize_t n = 1; spawned == 0 && n > 0;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p{out[0], POLLIN, 0};
    const int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      in_time = false;
      break;
    }
    if ((n = ::read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  }
  ::close(out[0]);
  if (spawned != 0) return false;
  if (!in_time) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "x_drawing_bench: the %s way's child gave no figures within %d s (X server %s): ended\n",
                 way.c_str(), bound_s, display ? display : "(DISPLAY not set)");
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!in_time) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::sscanf(text.c_str(), "turn %lf resize %lf", turn, resize) == 2;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and -h print the usage; an option it does not take is refused before anything is made.
  static const char kUsageText[] = "usage: x_drawing_bench [--smoke] [--rounds N]\n  times the drawing of a list in X windows (under Xvfb)\n";
  // The child of a way of drawing is this program again, told its way.
  if (const std::optional<int> end =
          platform::answer_usage(argc, argv, "x_drawing_bench", kUsageText, [](std::string_view option) {
            return option == "--smoke" || option == "--rounds" || option.rfind("--way=", 0) == 0;
          }))
    return *end;
  bool smoke = false;
  int rounds = 5;
  std::string way;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--smoke") {
      smoke = true;
    } else if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg.rfind("--way=", 0) == 0) {
      way = arg.substr(6);
    } else {
      std::fprintf(stderr, "usage: x_drawing_bench [--smoke] [--rounds N]\n");
      return 2;
    }
  }
  if (!way.empty()) {
    const int turns = smoke ? 6 : 60, resizes = smoke ? 4 : 30;
    if (way == "program") {
      platform::qtui::Application application(argc, argv);
      return measure(turns, resizes);
    }
    // Qt's default, with the program's style and font so that only the drawing differs.
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(8);
    QApplication::setFont(font);
    return measure(turns, resizes);
  }
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
    std::printf("no X display: skipped\n");
    return 77;
  }
  if (smoke) rounds = 1;
  const char* self = "/proc/self/exe";
  const std::vector<std::string> ways{"program", "qt", "no-shm"};
  std::map<std::string, std::vector<double>> turns, resizes;
  for (int r = 0; r < rounds; ++r)
    for (const std::string& w : ways) {
      double turn = 0, resize = 0;
      if (!run_way(self, w, smoke, &turn, &resize)) {
        std::fprintf(stderr, "the way %s failed\n", w.c_str());
        return 1;
      }
      turns[w].push_back(turn);
      resizes[w].push_back(resize);
    }
  std::printf("%-10s %14s %14s   (medians of %d rounds, %dx%d, %d rows)\n", "way", "page turn ms", "resize ms", rounds, kWidth,
              kHeight, kRows);
  for (const std::string& w : ways) std::printf("%-10s %14.2f %14.2f\n", w.c_str(), median(turns[w]), median(resizes[w]));
  const double turn_ratio = median(turns["program"]) / std::max(median(turns["qt"]), 1e-9);
  const double resize_ratio = median(resizes["program"]) / std::max(median(resizes["qt"]), 1e-9);
  std::printf("program / Qt's default: page turn %.2fx, resize %.2fx (bound 1.1x)\n", turn_ratio, resize_ratio);
  std::printf("over the X connection / Qt's default: page turn %.2fx, resize %.2fx\n",
              median(turns["no-shm"]) / std::max(median(turns["qt"]), 1e-9),
              median(resizes["no-shm"]) / std::max(median(resizes["qt"]), 1e-9));
  if (smoke) return 0;
  return turn_ratio <= 1.1 && resize_ratio <= 1.1 ? 0 : 1;
}
