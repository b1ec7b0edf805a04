#include "frvtools/webconfig.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frvbase/error.h"
#include "frvtools/system.h"
#include "frvtools/testing/fake_systems.h"
#include "frvtools/testing/scripted.h"
#include "platform/com/runtime.h"
#include "platform/eventlog.h"
#include "platform/eventlog_test_support.h"
#include "platform/paths.h"
#include "platform/proc.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_support.h"
#include "ui/resources.h"
#include "webconfig_support.h"

namespace com = platform::com;
namespace reg = platform::registry;
namespace ui = platform::ui;
namespace evl = platform::eventlog;

namespace {

const com::GUID kSystemA = com::make_guid("11111111-2222-3333-4444-555555555555");
const com::GUID kSystemB = com::make_guid("AAAAAAAA-2222-3333-4444-555555555555");

using com::HRESULT;
using namespace webconfig_testing;

class WebConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reg::testing::use_memory_store();
    frvtools::testing::reset_web_servers();
  }
  void TearDown() override {
    FrvEndWebServers();
    FrvSetCurrentSystem(nullptr);
    frvtools::testing::reset_web_servers();
  }
  // Makes a system of release 4.0 (interface version 10) the current system.
  void use(const com::GUID& id, bool offline = true) {
    auto system = frvtools::testing::make_fake<frvtools::testing::FakeSystem>(
        frvtools::testing::make_system_info(id, u"PBX", offline, 4, 0));
    FrvSetCurrentSystem(system.get());
  }
  void no_system() { FrvSetCurrentSystem(nullptr); }
};

// Points the application-data folder (where the offline databases lie) at `dir` for one scope.
class DataHome {
 public:
  explicit DataHome(const std::string& dir) {
    const char* old = std::getenv("XDG_DATA_HOME");
    if (old) saved_ = old;
    had_ = old != nullptr;
    ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
  }
  ~DataHome() {
    if (had_) ::setenv("XDG_DATA_HOME", saved_.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
  }

 private:
  std::string saved_;
  bool had_ = false;
};

// This process's open descriptors whose target ("/proc/self/fd" link) starts with `prefix`, as
// number and target.
std::vector<std::pair<std::string, std::string>> descriptors_on(const std::string& prefix) {
  std::vector<std::pair<std::string, std::string>> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code failed;
    const std::string target = std::filesystem::read_symlink(entry.path(), failed).string();
    if (!failed && target.rfind(prefix, 0) == 0) found.emplace_back(entry.path().filename().string(), target);
  }
  return found;
}

// The words of the refusal `call` raised (the text of the box the caller shows), or what it did
// instead.
std::string refusal_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const FrvComError& e) {
    return e.Description();
  } catch (const com::ComError& e) {
    return "a refusal without words";
  } catch (HRESULT) {
    return "a bare HRESULT";
  }
  return "no refusal";
}

// The interface languages, with each refusal's text in them (%1 the port, %2 the seconds waited,
// the program's words or the last port tried).
struct Texts {
  ui::Lang lang;
  const char* taken;        // the port is another program's
  const char* not_started;  // the program ended saying why, or without a word
  const char* no_answer;    // the program said nothing in time
  const char* no_free_port;
};
const Texts kTexts[] = {
    {ui::Lang::En,
     "Port %1, which the pages of this system's local web configurator were given, is used by another program, so the "
     "pages are not shown. Close that program and try again.",
     "The local web configurator of this system did not start on port %1, so its pages are not shown: %2",
     "The local web configurator of this system did not say within %2 seconds that it listens on port %1, so its pages "
     "are not shown. Try again.",
     "No free port for the local web configurator was found from %1 to %2."},
    {ui::Lang::De,
     "Der Port %1, den die Seiten der lokalen Web-Konfiguration dieser Anlage erhalten haben, wird von einem anderen "
     "Programm benutzt, daher werden die Seiten nicht angezeigt. Schließen Sie dieses Programm und versuchen Sie es "
     "erneut.",
     "Die lokale Web-Konfiguration dieser Anlage ist auf Port %1 nicht gestartet, daher werden ihre Seiten nicht "
     "angezeigt: %2",
     "Die lokale Web-Konfiguration dieser Anlage hat nicht innerhalb von %2 Sekunden gemeldet, dass sie auf Port %1 "
     "bereit ist, daher werden ihre Seiten nicht angezeigt. Versuchen Sie es erneut.",
     "Von %1 bis %2 wurde kein freier Port für die lokale Web-Konfiguration gefunden."},
    {ui::Lang::Fr,
     "Le port %1, attribué aux pages du configurateur web local de ce système, est utilisé par un autre programme : "
     "les pages ne sont donc pas affichées. Fermez ce programme et réessayez.",
     "Le configurateur web local de ce système n'a pas démarré sur le port %1, ses pages ne sont donc pas affichées : "
     "%2",
     "Le configurateur web local de ce système n'a pas signalé dans les %2 secondes qu'il écoute sur le port %1 : ses "
     "pages ne sont donc pas affichées. Réessayez.",
     "Aucun port libre n'a été trouvé de %1 à %2 pour le configurateur web local."},
};

// `text` with %1 and %2 replaced.
std::string with(const char* text, const std::string& first, const std::string& second = "") {
  std::string out = text;
  for (const auto& [mark, insert] : {std::pair<std::string, std::string>{"%1", first}, {"%2", second}})
    if (const size_t at = out.find(mark); at != std::string::npos) out.replace(at, 2, insert);
  return out;
}

// Sets the interface language for one scope.
struct InLanguage {
  explicit InLanguage(ui::Lang lang) { ui::set_language(lang); }
  ~InLanguage() { ui::set_language(std::nullopt); }
};

// Ports go 10 apart from the first, one per system and never twice in a process; a port another
// program has is skipped, and a reserved one is held: no other program (nor another desktop)
// can listen there until the records are forgotten.
TEST_F(WebConfigTest, PortsAreReservedPerSystemHeldAndNeverGivenOutTwice) {
  // Ports of the test's own: one nobody uses, and another program on the one 10 above it.
  int base = 0, other = -1;
  for (int tries = 0; tries < 20 && other < 0; ++tries) other = listen_on((base = free_port()) + 10);
  ASSERT_GE(other, 0);
  frvtools::testing::reset_web_servers(base);
  int port = 0;
  use(kSystemA);
  EXPECT_EQ(FrvCreateWebServer(port), com::S_OK);
  EXPECT_EQ(port, base);
  use(kSystemB);
  const size_t sockets = descriptors_on("socket:").size();
  EXPECT_EQ(FrvCreateWebServer(port), com::S_OK);
  EXPECT_EQ(port, base + 20) << "the port another program listens on was given out";
  EXPECT_EQ(descriptors_on("socket:").size(), sockets + 1) << "the port tried and skipped left a socket open";
  use(kSystemA);
  EXPECT_EQ(FrvCreateWebServer(port), com::S_FALSE);
  EXPECT_EQ(port, base);
  for (bool reuse : {false, true}) EXPECT_EQ(listen_on(base, reuse), -1) << "the reserved port was taken";

  // A second desktop counting from the same first port gets ports of its own.
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t second = ::fork();
  if (second == 0) {
    frvtools::testing::reset_web_servers(base);
    use(kSystemB);
    int theirs = 0;
    FrvCreateWebServer(theirs);
    (void)!::write(pipe_fds[1], &theirs, sizeof theirs);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  int theirs = 0;
  EXPECT_EQ(::read(pipe_fds[0], &theirs, sizeof theirs), static_cast<ssize_t>(sizeof theirs));
  ::close(pipe_fds[0]);
  EXPECT_EQ(platform::wait_process(second).exit_code, 0);
  // (The machine's own connections may hold a port of the count too: it is skipped as well.)
  EXPECT_GE(theirs, base + 30);
  EXPECT_EQ((theirs - base) % 10, 0);

  // Ending the web configurators (as closing the connections does) forgets the records and lets
  // their ports go, not the counter.
  FrvEndWebServers();
  const int again = listen_on(base);
  EXPECT_GE(again, 0) << "the port stayed held";
  ::close(again);
  ::close(other);
  EXPECT_EQ(FrvCreateWebServer(port), com::S_OK);
  EXPECT_GE(port, base + 30);
  EXPECT_EQ((port - base) % 10, 0);
}

TEST_F(WebConfigTest, OnlineOrMissingSystemsAndUnreservedStartsAreRefused) {
  int port = 0;
  no_system();
  EXPECT_EQ(thrown([&] { FrvCreateWebServer(port); }), com::E_FAIL);
  EXPECT_EQ(thrown([&] { FrvStartWebServer(); }), com::E_FAIL);
  use(kSystemA, false);
  EXPECT_EQ(thrown([&] { FrvCreateWebServer(port); }), com::E_FAIL);
  use(kSystemB);
  EXPECT_EQ(thrown([&] { FrvStartWebServer(); }), com::E_FAIL);  // no port reserved yet
  EXPECT_EQ(frvtools::testing::last_web_server_pid(), -1);
}

// A reservation that finds none of the 100 ports it tries free is refused in words naming the
// first and the last port tried, in the user's language, and the next one goes on above them; no
// port above 65535 is given out.
TEST_F(WebConfigTest, AReservationWithoutAFreePortIsSaid) {
  // A block of 100 ports 10 apart, all another program's, with the one above the block free; below
  // the machine's range of ports for outgoing connections, which a busy machine fills.
  std::srand(static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(std::time(nullptr)));
  int base = 0;
  std::vector<int> others;
  const auto let_go = [&] {
    for (int fd : others) ::close(fd);
    others.clear();
  };
  for (int tries = 0; tries < 50 && others.size() < 100; ++tries) {
    let_go();
    base = 10000 + 10 * (std::rand() % 2000);
    for (int i = 0; i < 100; ++i) {
      const int fd = listen_on(base + 10 * i);
      if (fd < 0) break;
      others.push_back(fd);
    }
    const int above = listen_on(base + 1000);
    if (above < 0) let_go();
    ::close(above);
  }
  ASSERT_EQ(others.size(), 100u) << "no block of 100 free ports was found";
  use(kSystemA);
  for (const Texts& texts : kTexts) {
    InLanguage in(texts.lang);
    frvtools::testing::reset_web_servers(base);
    int port = 0;
    EXPECT_EQ(refusal_of([&] { FrvCreateWebServer(port); }),
              with(texts.no_free_port, std::to_string(base), std::to_string(base + 990)));
  }
  let_go();
  int port = 0;
  EXPECT_EQ(FrvCreateWebServer(port), com::S_OK);
  EXPECT_EQ(port, base + 1000) << "the reservation after the refused one did not go on above the ports tried";

  // The last port there is, and none above it.
  frvtools::testing::reset_web_servers(65535);
  const std::string top = refusal_of([&] { FrvCreateWebServer(port); });
  if (top == with(kTexts[0].no_free_port, "65535", "65535")) GTEST_SKIP() << "port 65535 is another program's";
  EXPECT_EQ(top, "no refusal");
  EXPECT_EQ(port, 65535);
  use(kSystemB);
  EXPECT_EQ(refusal_of([&] { FrvCreateWebServer(port); }).rfind("No free port for the local web configurator", 0), 0u);
}

// Whether the process `pid` ends within `bound`: its pidfd is readable then (a child of ours
// is not collected by this).
bool ends_within(int pid, std::chrono::milliseconds bound) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return errno == ESRCH;
  pollfd p{fd, POLLIN, 0};
  const bool ended = ::poll(&p, 1, static_cast<int>(bound.count())) == 1;
  ::close(fd);
  return ended;
}

std::vector<std::string> command_line_of(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(in, arg, '\0')) args.push_back(arg);
  return args;
}

TEST_F(WebConfigTest, TheStartedProgramAnswersOnItsPortAndEndsOnTheCloseSignal) {
  std::string scratch = platform::make_temp_dir("webcfg");
  // A folder name with a space and quotes reaches the program as one argument.
  DataHome home(scratch + "/my \"data\" folder");
  std::string db = scratch + "/my \"data\" folder/Halbrick/Tessavo/" + com::guid_to_string(kSystemA);
  frvtools::testing::reset_web_servers(free_port());
  use(kSystemA);
  int port = 0;
  ASSERT_EQ(FrvCreateWebServer(port), com::S_OK);

  // The sockets the start opens are this process's end of the pair to the program.
  std::vector<std::string> sockets_before;
  for (const auto& [number, target] : descriptors_on("socket:")) sockets_before.push_back(target);
  std::string line = start_and_read_address();
  int pid = frvtools::testing::last_web_server_pid();
  ASSERT_GT(pid, 0);
  // A descriptor of the caller's, opened after the start, with the lowest number free then.
  const int mine = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  std::vector<std::string> to_program;
  for (const auto& [number, target] : descriptors_on("socket:"))
    if (std::find(sockets_before.begin(), sockets_before.end(), target) == sockets_before.end())
      to_program.push_back(target);
  EXPECT_FALSE(to_program.empty()) << "the start kept no socket to the program";
  EXPECT_NE(line.find("http://127.0.0.1:" + std::to_string(port) + "/"), std::string::npos) << line;
  EXPECT_EQ(http_get(port, "/css/halbrick.css").rfind("HTTP/1.1 200", 0), 0u);

  std::vector<std::string> args = command_line_of(pid);
  ASSERT_EQ(args.size(), 7u);
  EXPECT_EQ(args[0].substr(args[0].rfind('/') + 1), kWebConfiguratorProgram);
  EXPECT_EQ(args[5], "/reserved:3");
  EXPECT_EQ(args[6], "/parent:4");
  EXPECT_EQ(args[1], "/port:" + std::to_string(port));
  EXPECT_EQ(args[2].rfind("/closeevent:", 0), 0u);
  EXPECT_NE(args[2].find(com::guid_to_string(kSystemA)), std::string::npos);
  EXPECT_EQ(args[3].substr(args[3].size() - 10), "/share/web");
  EXPECT_EQ(args[4], "/dbpath:" + db);

  // A second start leaves the running program alone.
  EXPECT_EQ(FrvStartWebServer(), com::S_OK);
  EXPECT_EQ(frvtools::testing::last_web_server_pid(), pid);

  // Ended, the program is collected and its close signal and socket let go by this process: their
  // descriptors closed and the signal's folder removed, once a later call finds the program gone
  // (a desktop that opens and closes connections all day keeps neither a dead program nor
  // descriptors per start).
  const std::string fifo = args[2].substr(std::string("/closeevent:").size());
  FrvEndWebServers();
  ASSERT_TRUE(ends_within(pid, std::chrono::seconds(10))) << "the program did not end on the close signal";
  siginfo_t end{};
  if (::waitid(P_PID, static_cast<id_t>(pid), &end, WEXITED | WNOHANG | WNOWAIT) == 0) {
    EXPECT_EQ(end.si_code, CLD_EXITED);
    EXPECT_EQ(end.si_status, 0);
  }
  FrvEndWebServers();
  EXPECT_NE(::fcntl(mine, F_GETFD), -1) << "ending the web configurators closed descriptor " << mine
                                        << ", which is not theirs";
  ::close(mine);
  const pid_t left = ::waitpid(pid, nullptr, WNOHANG);
  EXPECT_TRUE(left == -1 && errno == ECHILD) << "the ended program was never collected (waitpid gave " << left << ")";
  std::vector<std::pair<std::string, std::string>> let_go{{fifo, "the close signal"}};
  for (const std::string& socket : to_program) let_go.emplace_back(socket, "the socket to the program");
  for (const auto& [target, what] : let_go) {
    const auto still_open = descriptors_on(target);
    EXPECT_TRUE(still_open.empty()) << "descriptor " << still_open.front().first << " still holds " << what << " "
                                    << target;
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(fifo).parent_path()))
      << "the close signal's folder was left: " << fifo;
  platform::remove_tree(scratch);
}

// A desktop started without standard input gets descriptor 0 for the socket that holds a port:
// that port is held, handed to the program and let go like any other.
TEST_F(WebConfigTest, APortHeldOnDescriptorZeroIsHandledLikeAnyOther) {
  const std::string scratch = platform::make_temp_dir("webcfg");
  DataHome home(scratch);
  const int base = free_port();
  frvtools::testing::reset_web_servers(base);
  use(kSystemA);
  struct NoInput {
    const int saved = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
    NoInput() { ::close(0); }
    ~NoInput() {
      ::dup2(saved, 0);
      ::close(saved);
    }
  };
  int port = 0;
  bool on_zero = false;
  std::string line;
  int listening = -1;
  {
    const NoInput no_input;
    ASSERT_EQ(FrvCreateWebServer(port), com::S_OK);
    for (const auto& [number, target] : descriptors_on("socket:")) on_zero = on_zero || number == "0";
    line = start_and_read_address();
    const int pid = frvtools::testing::last_web_server_pid();
    FrvEndWebServers();
    if (pid > 0) EXPECT_TRUE(ends_within(pid, std::chrono::seconds(10))) << "the program did not end";
    listening = listen_on(port);
    ::close(listening);
  }
  EXPECT_EQ(port, base) << "the port held on descriptor 0 was not given out";
  EXPECT_TRUE(on_zero) << "the port was not held on descriptor 0";
  EXPECT_NE(line.find("http://127.0.0.1:" + std::to_string(port) + "/"), std::string::npos)
      << "the program did not start on the port held on descriptor 0: " << line;
  EXPECT_GE(listening, 0) << "the port held on descriptor 0 stayed held after the end";
  platform::remove_tree(scratch);
}

TEST_F(WebConfigTest, ThePageFolderSettingIsHandedOver) {
  std::string scratch = platform::make_temp_dir("webcfg");
  platform::make_directories(scratch + "/pages");
  const std::string key = std::string(reg::kRoot) + "\\webs10";
  reg::store().create_key(reg::Hive::CurrentUser, key);
  reg::store().set_value(reg::Hive::CurrentUser, key, "WebRoot", reg::Value::string(scratch + "/pages"));
  DataHome home(scratch);
  frvtools::testing::reset_web_servers(free_port());
  use(kSystemB);
  int port = 0;
  ASSERT_EQ(FrvCreateWebServer(port), com::S_OK);
  EXPECT_NE(start_and_read_address().find("http://"), std::string::npos);
  int pid = frvtools::testing::last_web_server_pid();
  std::vector<std::string> args = command_line_of(pid);
  ASSERT_EQ(args.size(), 7u);
  EXPECT_EQ(args[3], "/webroot:" + scratch + "/pages");
  FrvEndWebServers();
  EXPECT_EQ(platform::wait_process(pid).exit_code, 0);
  platform::remove_tree(scratch);
}

// A desktop that ends however it ends (SIGTERM, SIGINT, SIGKILL: no exit handler runs) leaves no
// web configurator behind: the program ends within 2 s and removes the close signal's folder.
TEST_F(WebConfigTest, TheProgramEndsWithTheDesktopHoweverItEnds) {
  std::string scratch = platform::make_temp_dir("webcfg");
  DataHome home(scratch);
  for (int signal : {SIGTERM, SIGINT, SIGKILL}) {
    SCOPED_TRACE(signal);
    const int port = free_port();
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t desktop = ::fork();
    if (desktop == 0) {
      ::close(pipe_fds[0]);
      ::signal(SIGTERM, SIG_DFL);
      ::signal(SIGINT, SIG_DFL);
      frvtools::testing::reset_web_servers(port);
      use(kSystemA);
      int reserved = 0;
      int pid = -1;
      if (FrvCreateWebServer(reserved) == com::S_OK && thrown([] { FrvStartWebServer(); }) == com::S_OK)
        pid = frvtools::testing::last_web_server_pid();
      (void)!::write(pipe_fds[1], &pid, sizeof pid);
      for (;;) ::pause();
    }
    ::close(pipe_fds[1]);
    // A desktop the checks below leave early is ended and collected, not left pausing forever
    // with the test's output open.
    struct Ended {
      pid_t pid;
      ~Ended() {
        if (pid > 0 && ::kill(pid, SIGKILL) == 0) platform::wait_process(pid);
      }
    } left{desktop};
    int server = -1;
    pollfd p{pipe_fds[0], POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 60000), 1);
    ASSERT_EQ(::read(pipe_fds[0], &server, sizeof server), static_cast<ssize_t>(sizeof server));
    ::close(pipe_fds[0]);
    ASSERT_GT(server, 0) << "the desktop did not start its web configurator";
    EXPECT_EQ(http_get(port, "/css/halbrick.css").rfind("HTTP/1.1 200", 0), 0u);
    const std::vector<std::string> args = command_line_of(server);
    ASSERT_EQ(args.size(), 7u);
    const std::string fifo = args[2].substr(std::string("/closeevent:").size());

    ASSERT_EQ(::kill(desktop, signal), 0);
    const platform::ProcessResult ended = platform::wait_process(desktop);
    left.pid = -1;
    EXPECT_EQ(ended.exit_code, 128 + signal);
    EXPECT_TRUE(ends_within(server, std::chrono::seconds(2))) << "the web configurator outlived its desktop";
    EXPECT_EQ(http_get(port, "/css/halbrick.css"), "");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(fifo).parent_path())) << fifo;
  }
  platform::remove_tree(scratch);
}

// A start whose port the program does not confirm in time is refused with a description that
// names the port (the box the caller shows), the program is ended, and the next start holds the
// same port again: refused in words while another program has it, confirmed once it is free.
TEST_F(WebConfigTest, AStartNotConfirmedIsSaidAndTheNextTriesTheSamePortAgain) {
  std::string scratch = platform::make_temp_dir("webcfg");
  DataHome home(scratch);
  frvtools::testing::reset_web_servers(free_port());
  use(kSystemA);
  int port = 0;
  ASSERT_EQ(FrvCreateWebServer(port), com::S_OK);
  const std::string number = std::to_string(port);
  int first = -1;
  for (const Texts& texts : kTexts) {
    SCOPED_TRACE(static_cast<int>(texts.lang));
    InLanguage in(texts.lang);
    frvtools::testing::set_web_server_answer_time(std::chrono::milliseconds(0));
    const std::string said = refusal_of([] { FrvStartWebServer(); });
    frvtools::testing::set_web_server_answer_time(std::chrono::seconds(20));
    EXPECT_EQ(said, with(texts.no_answer, number, "0"));
    first = frvtools::testing::last_web_server_pid();
    ASSERT_GT(first, 0);
    EXPECT_TRUE(ends_within(first, std::chrono::seconds(10))) << "the unconfirmed program still runs";

    // Meanwhile another program took the port: the next start says so, and starts nothing.
    const int other = listen_on(port);
    ASSERT_GE(other, 0);
    EXPECT_EQ(refusal_of([] { FrvStartWebServer(); }), with(texts.taken, number));
    ::close(other);
    EXPECT_EQ(frvtools::testing::last_web_server_pid(), first) << "a program was started for a taken port";
  }

  EXPECT_EQ(FrvStartWebServer(), com::S_OK);
  EXPECT_NE(frvtools::testing::last_web_server_pid(), first);
  EXPECT_EQ(http_get(port, "/css/halbrick.css").rfind("HTTP/1.1 200", 0), 0u) << "not listening once confirmed";
  platform::remove_tree(scratch);
}

// A program that cannot start says why, and the start says that in the user's language with the
// program's words; once the cause is gone the next start starts it.
TEST_F(WebConfigTest, AProgramThatCannotStartIsSaidWithItsWords) {
  const std::string scratch = platform::make_temp_dir("webcfg");
  DataHome home(scratch);
  // The system's database folder is a file: the program cannot make it its own.
  const std::string db = scratch + "/Halbrick/Tessavo/" + com::guid_to_string(kSystemA);
  ASSERT_TRUE(platform::make_directories(std::filesystem::path(db).parent_path().string()));
  std::ofstream(db) << "not a folder";
  frvtools::testing::reset_web_servers(free_port());
  use(kSystemA);
  int port = 0;
  ASSERT_EQ(FrvCreateWebServer(port), com::S_OK);
  for (const Texts& texts : kTexts) {
    SCOPED_TRACE(static_cast<int>(texts.lang));
    InLanguage in(texts.lang);
    const std::string said = refusal_of([] { FrvStartWebServer(); });
    const std::string before = with(texts.not_started, std::to_string(port), "");
    EXPECT_EQ(said.substr(0, before.size()), before) << said;
    EXPECT_EQ(said.substr(std::min(said.size(), before.size())).rfind("zuzo15: ", 0), 0u)
        << "the program's words are not said: " << said;
    // (The program ends by itself, letting the port go, as the person reads the box.)
    const int pid = frvtools::testing::last_web_server_pid();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(ends_within(pid, std::chrono::seconds(10))) << "the program that could not start still runs";
  }
  std::filesystem::remove(db);
  EXPECT_EQ(FrvStartWebServer(), com::S_OK);
  EXPECT_EQ(http_get(port, "/css/halbrick.css").rfind("HTTP/1.1 200", 0), 0u) << "not listening once confirmed";
  platform::remove_tree(scratch);
}

// A start that cannot make its channel to the program (the process is out of descriptors) fails
// and removes the folder of its close signal, and that folder is no longer the record's: a folder
// made later under the same name (another's) is left alone when the web configurators end.
TEST_F(WebConfigTest, AStartOutOfDescriptorsLeavesNoFolderAndForgetsItsName) {
  const std::string scratch = platform::make_temp_dir("webcfg");
  DataHome home(scratch);
  // The start makes its folder in one of the test's own, watched for the name it takes.
  const std::string folders = scratch + "/tmp";
  ASSERT_TRUE(platform::make_directories(folders));
  const struct TmpDir {
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    explicit TmpDir(const std::string& dir) { ::setenv("TMPDIR", dir.c_str(), 1); }
    ~TmpDir() {
      if (old)
        ::setenv("TMPDIR", saved.c_str(), 1);
      else
        ::unsetenv("TMPDIR");
    }
  } tmp_dir(folders);
  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, folders.c_str(), IN_CREATE), 0);
  frvtools::testing::reset_web_servers(free_port());
  use(kSystemA);
  int port = 0;
  ASSERT_EQ(FrvCreateWebServer(port), com::S_OK);

  // Two descriptors left: the close signal takes one, and the socket pair finds the other alone.
  std::vector<int> free_numbers;
  for (int fd = 0; free_numbers.size() < 2; ++fd)
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) free_numbers.push_back(fd);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit low = old;
  low.rlim_cur = static_cast<rlim_t>(free_numbers[1]) + 1;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  const HRESULT started = thrown([] { FrvStartWebServer(); });
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
  EXPECT_EQ(started, com::E_FAIL);
  EXPECT_EQ(frvtools::testing::last_web_server_pid(), -1) << "a program was started";

  std::string made;
  alignas(inotify_event) char events[4096];
  for (ssize_t n = ::read(watch, events, sizeof events), at = 0; n > 0 && at < n;) {
    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
    if ((event->mask & IN_ISDIR) && event->len && std::string(event->name).rfind("webs", 0) == 0) made = event->name;
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
  }
  ::close(watch);
  ASSERT_FALSE(made.empty()) << "the start made no folder";
  const std::filesystem::path theirs = std::filesystem::path(folders) / made;
  EXPECT_FALSE(std::filesystem::exists(theirs)) << "the failed start left its folder";
  EXPECT_EQ(descriptors_on(theirs.string()), (std::vector<std::pair<std::string, std::string>>{}))
      << "the failed start kept its close signal open";
  ASSERT_TRUE(platform::make_directories(theirs.string()));
  std::ofstream(theirs / "kept") << "another's";
  FrvEndWebServers();
  EXPECT_TRUE(std::filesystem::exists(theirs / "kept")) << "ending removed another's folder of the failed start's name";

  // Out of descriptors for the program's own (it finds its port and channel on 3 and 4, copied
  // from above 9 here), none or one of the two: the start fails and the event log tells why; the
  // next one, with descriptors again, starts the program.
  int free_below_10 = 0;
  for (int fd = 0; fd < 10; ++fd) free_below_10 += ::fcntl(fd, F_GETFD) == -1 && errno == EBADF;
  ASSERT_GE(free_below_10, 4) << "the test process holds too many descriptors below 10";
  int above_9 = 10;  // the first free descriptor above 9: the one copy there is room for below above_9 + 1
  while (!(::fcntl(above_9, F_GETFD) == -1 && errno == EBADF)) ++above_9;
  struct Case {
    rlim_t limit;
    std::vector<std::string> event;  // the failed start's event: what failed, the error's code and words
  };
  const Case cases[] = {
      {10, {"WEBSERVER::Start", std::to_string(EINVAL), strerrordesc_np(EINVAL)}},
      {static_cast<rlim_t>(above_9) + 1, {"WEBSERVER::Start", std::to_string(EMFILE), strerrordesc_np(EMFILE)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    evl::testing::use_memory_log();
    ASSERT_EQ(FrvCreateWebServer(port), com::S_OK);
    const int before = frvtools::testing::last_web_server_pid();
    low.rlim_cur = c.limit;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const HRESULT spawned = thrown([] { FrvStartWebServer(); });
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
    EXPECT_EQ(spawned, com::E_FAIL);
    EXPECT_EQ(frvtools::testing::last_web_server_pid(), before) << "a program was started";
    std::vector<evl::Event> logged;
    EXPECT_TRUE(evl::log().read_all(&logged));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].texts, c.event);
    evl::testing::reset_eventlog_state();
    EXPECT_EQ(thrown([] { FrvStartWebServer(); }), com::S_OK);
    EXPECT_NE(frvtools::testing::last_web_server_pid(), before) << "the start after the failed one started no program";
    EXPECT_EQ(http_get(port, "/css/halbrick.css").rfind("HTTP/1.1 200", 0), 0u) << "not listening once started";
    FrvEndWebServers();
  }
  platform::remove_tree(scratch);
}

std::atomic<int> g_interrupts{0};
void count_interrupt(int) { ++g_interrupts; }

// The first word of what the thread `tid` of this process is doing: the number of the system
// call it waits in, or "running".
std::string doing(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  std::string word;
  in >> word;
  return word;
}

// A program that ends without a word, after a signal interrupted the start's wait for it, is said
// at once not to have started: its end is not waited out as if it still had to answer.
TEST_F(WebConfigTest, AProgramThatEndsSilentlyAfterAnInterruptedWaitIsSaidAtOnce) {
  const std::string scratch = platform::make_temp_dir("webcfg");
  DataHome home(scratch);
  // The program stops in its start, reading its device key from a pipe the test holds open,
  // until the test ends it.
  const std::string db = scratch + "/Halbrick/Tessavo/" + com::guid_to_string(kSystemA);
  ASSERT_TRUE(platform::make_directories(db));
  const std::string key = db + "/web-device.key";
  ASSERT_EQ(::mkfifo(key.c_str(), 0600), 0);
  const int held = ::open(key.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, key.c_str(), IN_OPEN), 0);
  struct sigaction interrupt = {};
  struct sigaction old = {};
  interrupt.sa_handler = count_interrupt;  // no SA_RESTART: the wait returns EINTR
  ASSERT_EQ(::sigaction(SIGUSR1, &interrupt, &old), 0);
  g_interrupts = 0;

  frvtools::testing::reset_web_servers(free_port());
  use(kSystemA);
  int port = 0;
  ASSERT_EQ(FrvCreateWebServer(port), com::S_OK);
  frvtools::testing::set_web_server_answer_time(std::chrono::seconds(15));
  std::atomic<pid_t> starter{0};
  std::promise<std::string> said;
  std::future<std::string> answer = said.get_future();
  std::thread start([&] {
    starter = static_cast<pid_t>(::syscall(SYS_gettid));
    std::string text = "no refusal";
    try {
      FrvStartWebServer();
    } catch (const FrvComError& e) {
      text = e.Description();
    }
    said.set_value(text);
  });

  pollfd p{watch, POLLIN, 0};
  const bool opened = ::poll(&p, 1, 20000) == 1;
  EXPECT_TRUE(opened) << "the program never came to its device key";
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const std::string waits = std::to_string(SYS_poll);
  while (opened && doing(starter) != waits && std::chrono::steady_clock::now() < bound) std::this_thread::yield();
  EXPECT_EQ(doing(starter), waits) << "the start is not waiting for the program's answer";
  ::pthread_kill(start.native_handle(), SIGUSR1);
  while (g_interrupts == 0 && std::chrono::steady_clock::now() < bound) std::this_thread::yield();
  EXPECT_EQ(g_interrupts, 1);
  // The program ends without a word.
  std::ifstream children("/proc/self/task/" + std::to_string(starter) + "/children");
  pid_t program = 0;
  children >> program;
  EXPECT_GT(program, 0) << "the started program was not found";
  if (program > 0) ::kill(program, SIGKILL);

  const bool at_once = answer.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  start.join();
  const std::string text = answer.get();
  EXPECT_TRUE(at_once) << "the start waited the program's end out";
  EXPECT_EQ(text, with(kTexts[0].not_started, std::to_string(port), "-")) << "the silent end was not said as such";

  frvtools::testing::set_web_server_answer_time(std::chrono::seconds(20));
  ::sigaction(SIGUSR1, &old, nullptr);
  ::close(watch);
  ::close(held);
  platform::remove_tree(scratch);
}

// What descriptor `fd` of the process behind `pidfd` is, read from a copy of it: the socket's
// domain, type and whether it listens; an internet socket's local address, a local one's peer.
struct SocketSeen {
  std::string error;  // why no copy could be taken
  int domain = -1, type = -1, listening = -1;
  sockaddr_in address{};
  pid_t peer = -1;
};

SocketSeen socket_seen(int pidfd, int fd) {
  SocketSeen seen;
  const int copy = static_cast<int>(::syscall(SYS_pidfd_getfd, pidfd, fd, 0));
  if (copy < 0) {
    seen.error = std::strerror(errno);
    return seen;
  }
  socklen_t size = sizeof(int);
  ::getsockopt(copy, SOL_SOCKET, SO_DOMAIN, &seen.domain, &size);
  size = sizeof(int);
  ::getsockopt(copy, SOL_SOCKET, SO_TYPE, &seen.type, &size);
  size = sizeof(int);
  ::getsockopt(copy, SOL_SOCKET, SO_ACCEPTCONN, &seen.listening, &size);
  if (seen.domain == AF_INET) {
    size = sizeof seen.address;
    ::getsockname(copy, reinterpret_cast<sockaddr*>(&seen.address), &size);
  } else if (seen.domain == AF_UNIX) {
    ucred credentials{};
    size = sizeof credentials;
    if (::getsockopt(copy, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0) seen.peer = credentials.pid;
  }
  ::close(copy);
  return seen;
}

// A start whose program says nothing within the answer time is refused at that time, in words,
// though the program goes on. The started program finds the port it was told held for it, as its
// descriptor 3 (a TCP socket bound to 127.0.0.1 on that port, not listening), and its socket pair
// to this process as its descriptor 4; meanwhile no other program can take the port, and a
// program that takes it as the web configurator lets it go is said to have it.
TEST_F(WebConfigTest, TheProgramStartsWithItsPortHeldAndItsChannelBeside) {
  const std::string scratch = platform::make_temp_dir("webcfg");
  DataHome home(scratch);
  // The program stops in its start, before it lets the port go, reading its device key from a
  // pipe the test holds open, until the test writes the key.
  const std::string db = scratch + "/Halbrick/Tessavo/" + com::guid_to_string(kSystemA);
  ASSERT_TRUE(platform::make_directories(db));
  const std::string key = db + "/web-device.key";
  ASSERT_EQ(::mkfifo(key.c_str(), 0600), 0);
  const int held = ::open(key.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const std::string device_key(64, 'a');
  const auto let_it_go_on = [&] { return ::write(held, device_key.data(), 64) == 64; };

  frvtools::testing::reset_web_servers(free_port());
  use(kSystemA);
  int port = 0;
  ASSERT_EQ(FrvCreateWebServer(port), com::S_OK);

  // No answer within 300 ms.
  frvtools::testing::set_web_server_answer_time(std::chrono::milliseconds(300));
  auto first = std::async(std::launch::async, [] { return refusal_of([] { FrvStartWebServer(); }); });
  const bool in_time = first.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  EXPECT_TRUE(in_time) << "the start waited on past its answer time";
  if (!in_time) EXPECT_TRUE(let_it_go_on());
  EXPECT_EQ(first.get(), with(kTexts[0].no_answer, std::to_string(port), "0"));
  const int silent = frvtools::testing::last_web_server_pid();
  ASSERT_GT(silent, 0);
  // Let go on, it ends: it is told to.
  if (in_time) EXPECT_TRUE(let_it_go_on());
  EXPECT_TRUE(ends_within(silent, std::chrono::seconds(10))) << "the program not confirmed did not end";

  const int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, key.c_str(), IN_OPEN), 0);
  frvtools::testing::set_web_server_answer_time(std::chrono::seconds(15));
  std::atomic<pid_t> starter{0};
  std::string said;
  std::thread start([&] {
    starter = static_cast<pid_t>(::syscall(SYS_gettid));
    said = refusal_of([] { FrvStartWebServer(); });
  });

  pollfd p{watch, POLLIN, 0};
  const bool opened = ::poll(&p, 1, 20000) == 1;
  pid_t program = 0;
  if (opened) std::ifstream("/proc/self/task/" + std::to_string(starter) + "/children") >> program;
  const int pidfd = program > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, program, 0)) : -1;
  SocketSeen reserved, channel;
  int other = -1, taken = -1;
  if (pidfd >= 0) {
    reserved = socket_seen(pidfd, 3);
    channel = socket_seen(pidfd, 4);
    other = listen_on(port);
    // Another program takes the port as the web configurator lets it go: it keeps a copy of the
    // socket holding it.
    taken = static_cast<int>(::syscall(SYS_pidfd_getfd, pidfd, 3, 0));
    ::close(pidfd);
  }
  EXPECT_TRUE(let_it_go_on());
  start.join();
  if (other >= 0) ::close(other);
  if (taken >= 0) ::close(taken);
  frvtools::testing::set_web_server_answer_time(std::chrono::seconds(20));
  ::close(watch);
  ::close(held);
  platform::remove_tree(scratch);

  ASSERT_TRUE(opened) << "the program never came to its device key";
  ASSERT_GE(pidfd, 0) << "the started program was not found";
  ASSERT_EQ(reserved.error, "") << "descriptor 3 of the program could not be looked at";
  ASSERT_EQ(channel.error, "") << "descriptor 4 of the program could not be looked at";
  EXPECT_EQ(reserved.domain, AF_INET) << "descriptor 3 is not the socket holding the port (domain " << reserved.domain
                                      << ", " << AF_UNIX << " being a local socket)";
  EXPECT_EQ(reserved.type, SOCK_STREAM) << "descriptor 3 is no stream socket";
  EXPECT_EQ(ntohs(reserved.address.sin_port), port) << "descriptor 3 is not bound to the port reserved and told";
  EXPECT_EQ(ntohl(reserved.address.sin_addr.s_addr), INADDR_LOOPBACK) << "descriptor 3 is not bound to 127.0.0.1";
  EXPECT_EQ(reserved.listening, 0) << "descriptor 3 listens before the program does";
  EXPECT_EQ(channel.domain, AF_UNIX) << "descriptor 4 is no local socket";
  EXPECT_EQ(channel.type, SOCK_STREAM) << "descriptor 4 is no stream socket";
  EXPECT_EQ(channel.peer, ::getpid()) << "descriptor 4 is not the socket pair to this process";
  EXPECT_EQ(other, -1) << "another program took port " << port << " while the web configurator started";
  ASSERT_GE(taken, 0) << "the port's socket could not be copied";
  EXPECT_EQ(said, with(kTexts[0].taken, std::to_string(port)));
}

}  // namespace
