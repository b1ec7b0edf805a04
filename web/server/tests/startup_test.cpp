// The zuzo15 program started as a person starts it and as the desktop does: a start that cannot
// go on says why on standard error (and, to the desktop, on its socket) and ends with status 2;
// the desktop's start with its held port and its socket answers the port, keeps the desktop's
// socket to itself and ends when the desktop's end closes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/run_captured.h"

extern char** environ;

namespace fs = std::filesystem;
using std::chrono::seconds;

namespace {

// A folder of the test's own while it lives.
struct Scratch {
  const std::string folder = [] {
    std::string name = (fs::temp_directory_path() / "zuzo-start.XXXXXX").string();
    return std::string(::mkdtemp(name.data()));
  }();
  ~Scratch() { fs::remove_all(folder); }
};

// A running zuzo15: its process and the reading end of its standard error.
struct Started {
  int pid = -1;
  int err = -1;
};

// Starts zuzo15 with `args`, standard output to /dev/null, standard error to a pipe of ours and
// each of `handed` (our descriptor, its number in the program) handed on as the desktop hands on
// its held port and its socket: copied above the targets first, so that no target overwrites
// another's source.
Started start(const std::vector<std::string>& args, const std::vector<std::pair<int, int>>& handed = {}) {
  Started started;
  int err[2];
  if (::pipe2(err, O_CLOEXEC) != 0) return started;
  std::vector<int> copies;
  for (const auto& [fd, number] : handed) copies.push_back(::fcntl(fd, F_DUPFD_CLOEXEC, 10));
  std::vector<std::string> strings{ZUZO15_PROGRAM};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  for (size_t i = 0; i < handed.size(); ++i) posix_spawn_file_actions_adddup2(&actions, copies[i], handed[i].second);
  pid_t pid = -1;
  if (posix_spawn(&pid, ZUZO15_PROGRAM, &actions, nullptr, argv.data(), environ) == 0) started.pid = pid;
  posix_spawn_file_actions_destroy(&actions);
  for (int fd : copies) ::close(fd);
  ::close(err[1]);
  started.err = err[0];
  return started;
}

struct Ended {
  bool in_time = false;
  int status = -1;  // the exit status, 128 + signal
  std::string err;
};

// Waits (up to `bound`) for the program to end, reading its standard error to the end; killed
// and told as not in time when it runs on.
Ended finish(Started& started, seconds bound = seconds(10)) {
  Ended ended;
  ended.in_time = platform::testing::read_to_end(started.err, ended.err, std::chrono::steady_clock::now() + bound);
  if (!ended.in_time) ::kill(started.pid, SIGKILL);
  int status = 0;
  if (::waitpid(started.pid, &status, 0) == started.pid)
    ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ::close(started.err);
  return ended;
}

// A TCP socket on 127.0.0.1 bound to `port` (0: one the system picks), listening or only held
// as the desktop holds a port for the program; its port in *bound.
int socket_on(unsigned port, bool listening, unsigned* bound) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      (listening && ::listen(fd, 1) != 0) || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ADD_FAILURE() << "no socket on 127.0.0.1:" << port << ": " << std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return -1;
  }
  *bound = ntohs(address.sin_port);
  return fd;
}

// One line from the socket without its ending; "" when it closes or nothing comes in 10 s.
std::string line_from(int fd) {
  std::string line;
  const auto until = std::chrono::steady_clock::now() + seconds(10);
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
    char buffer[256];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return "";
    line.append(buffer, static_cast<size_t>(n));
  }
  return line.substr(0, line.find('\n'));
}

// The flags line of the descriptor `fd` of the process `pid` (octal, as /proc tells them).
long flags_of(int pid, int fd) {
  std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd));
  std::string word;
  while (info >> word)
    if (word == "flags:" && info >> word) return std::stol(word, nullptr, 8);
  return -1;
}

// The numbers of the descriptors of the process `pid` that are the socket of inode `inode`.
std::vector<int> descriptors_of(int pid, ino_t inode) {
  std::vector<int> found;
  const std::string name = "socket:[" + std::to_string(inode) + "]";
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    std::error_code error;
    if (fs::read_symlink(entry.path(), error).string() == name) found.push_back(std::stoi(entry.path().filename()));
  }
  return found;
}

ino_t inode_of(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
}

}  // namespace

// What a person (or the desktop) can get wrong at the start is said in words on standard error
// with status 2, and the program does not stay: its data folder below a file, an address that is
// none, a /parent: or /reserved: descriptor that is not open, the desktop's port taken meanwhile
// by another program (told to the desktop too, in the line it reads for "Couldn't open a socket").
TEST(ProgramStart, AStartThatCannotGoOnSaysWhyOnStandardErrorWithStatus2) {
  const Scratch scratch;
  std::ofstream(scratch.folder + "/file") << "not a folder";
  const std::string db = "/dbpath:" + scratch.folder + "/db";
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const Case cases[] = {
      {{"/dbpath:" + scratch.folder + "/file/db"}, "zuzo15: cannot create " + scratch.folder + "/file/db: Not a directory"},
      {{db, "/port:0", "/bind:nonsense"},
       "bad listening address: nonsense; another first port can be given with ZUZO_PORT (scripts/run) or /port:"},
      {{db, "/parent:250"}, "zuzo15: /parent: or /reserved: names no open descriptor (Bad file descriptor)"},
      {{db, "/reserved:250"}, "zuzo15: /parent: or /reserved: names no open descriptor (Bad file descriptor)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Started started = start(c.args);
    ASSERT_GT(started.pid, 0);
    const Ended ended = finish(started);
    ASSERT_TRUE(ended.in_time) << "zuzo15 still ran after 10 s: " << ended.err;
    EXPECT_EQ(ended.status, 2);
    EXPECT_EQ(ended.err, c.said + "\n");
  }

  // The desktop's start, its held port taken by another listener before the program listens.
  unsigned taken = 0, unused = 0;
  const int other = socket_on(0, true, &taken);
  const int held = socket_on(0, false, &unused);
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  Started started = start({db, "/port:" + std::to_string(taken), "/reserved:3", "/parent:4"}, {{held, 3}, {pair[1], 4}});
  ASSERT_GT(started.pid, 0);
  ::close(pair[1]);
  const std::string told = line_from(pair[0]);
  const Ended ended = finish(started);
  ASSERT_TRUE(ended.in_time) << "zuzo15 still ran after 10 s with its port taken: " << ended.err;
  const std::string why = "Couldn't open a socket on ports " + std::to_string(taken) + " - " + std::to_string(taken);
  EXPECT_EQ(ended.status, 2);
  EXPECT_EQ(ended.err, why + "\n");
  EXPECT_EQ(told, "error " + why) << "what the desktop was told";
  ::close(pair[0]);
  ::close(held);
  ::close(other);
}

// Started as the desktop starts it, the program listens on the port held for it, tells it on the
// desktop's socket, keeps that socket from anything it would start (close-on-exec) and has let the
// held socket go; once the desktop's end closes it ends with status 0 and removes the close event
// the desktop made for it, with its folder.
TEST(ProgramStart, StartedAsTheDesktopStartsItItAnswersItsPortAndEndsWhenTheDesktopGoes) {
  const Scratch scratch;
  const std::string events = scratch.folder + "/events", fifo = events + "/stop";
  fs::create_directory(events);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  unsigned port = 0;
  const int held = socket_on(0, false, &port);
  ASSERT_GE(held, 0);
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  const ino_t held_inode = inode_of(held), parent_inode = inode_of(pair[1]);
  Started started = start({"/port:" + std::to_string(port), "/closeevent:" + fifo, "/webroot:" + scratch.folder,
                           "/dbpath:" + scratch.folder + "/db", "/reserved:3", "/parent:4"},
                          {{held, 3}, {pair[1], 4}});
  ASSERT_GT(started.pid, 0);
  ::close(pair[1]);
  ::close(held);

  const std::string told = line_from(pair[0]);
  EXPECT_EQ(told, "port " + std::to_string(port));
  if (told == "port " + std::to_string(port)) {
    EXPECT_EQ(descriptors_of(started.pid, parent_inode), std::vector<int>{4});
    EXPECT_NE(flags_of(started.pid, 4) & O_CLOEXEC, 0) << "the desktop's socket would be handed on";
    EXPECT_EQ(descriptors_of(started.pid, held_inode), std::vector<int>{}) << "the held port was kept";
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
        << "nothing listens on the held port " << port << ": " << std::strerror(errno);
    ::close(client);
  }
  ::close(pair[0]);
  const Ended ended = finish(started);
  ASSERT_TRUE(ended.in_time) << "zuzo15 still ran 10 s after the desktop's end closed: " << ended.err;
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_FALSE(fs::exists(events)) << "the close event and its folder were left behind";
}
