// zuzo15, the web configurator: serves the configuration pages of one offline system on
// 127.0.0.1: the connections polled by the web kit, the pages one request at a time, the
// configuration database opened for each request that needs it and closed at its end.
// Stops on SIGTERM, SIGINT or a byte written to the /closeevent: FIFO, and, started by the
// desktop (/parent:), when the desktop's end of that socket closes, however the desktop ended.
// Start-up failures end with status 2 and the message on stderr (and to the desktop).
//
//   zuzo15 /dbpath:<folder> [/port:<first port>] [/bind:<address>] [/webroot:<folder>]
//          [/bootstrap:<administrator>] [/closeevent:<fifo>] [/nowin:<n>]
//          [/reserved:<fd> /parent:<fd>]   (the desktop's, web/server/include/web/options.h)
//
// scripts/run starts it (README.md, Commands); a refused command line names this usage.
#include <fcntl.h>
#include <libgen.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/private_files.h"
#include "platform/trace.h"
#include "web/bootstrap.h"
#include "web/program.h"

namespace {

// The socket to the desktop that started the program, or -1.
int g_parent = -1;

// One line to the desktop: the port listened on, or why the start failed.
void tell_parent(const std::string& line) {
  if (g_parent < 0) return;
  const std::string text = line + "\n";
  (void)!::send(g_parent, text.data(), text.size(), MSG_NOSIGNAL);
}

// A start-up failure: said on stderr and to the desktop; status 2.
int failed(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  tell_parent("error " + message);
  return 2;
}

// The desktop's descriptors are the program's alone: not handed on to anything it starts.
bool keep_to_itself(int fd) { return fd < 0 || ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0; }

// After its desktop has gone the FIFO it made for this program, and its folder when empty, are
// removed: nobody else would.
void remove_close_event(const std::string& fifo) {
  struct stat st {};
  if (fifo.empty() || ::lstat(fifo.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != ::getuid()) return;
  ::unlink(fifo.c_str());
  std::string folder = fifo;
  ::rmdir(::dirname(folder.data()));
}

}  // namespace

int main(int argc, char** argv) {
  web::Options options;
  std::string message;
  if (!web::parse_command_line(std::vector<std::string>(argv + 1, argv + argc), &options, &message)) {
    std::fprintf(stderr,
                 "%s\n"
                 "usage: zuzo15 /dbpath:<folder> [/port:<first port>] [/bind:<address>] [/webroot:<folder>]\n"
                 "              [/bootstrap:<administrator>] [/closeevent:<fifo>] [/nowin:<n>]\n"
                 "(written at the top of web/server/main.cpp; scripts/run starts it as README.md, Commands, says)\n",
                 message.c_str());
    return 2;
  }
  if (!keep_to_itself(options.parent_fd) || !keep_to_itself(options.reserved_fd)) {
    std::fprintf(stderr, "zuzo15: /parent: or /reserved: names no open descriptor (%s)\n", std::strerror(errno));
    return 2;
  }
  g_parent = options.parent_fd;
  platform::TraceChannel channel = platform::trace_register("zuzo15");
  // The data folder holds every web user's password digest: made the user's alone before anything
  // is written to it (a looser one of the user's own is tightened, another user's refused).
  if (const platform::PrivateDirStatus folder = platform::make_private_dir(options.dbpath); !folder.ok())
    return failed("zuzo15: " + folder.message);

  if (!options.bootstrap.empty()) {
    // The first administrator; the password is shown here once and stored only as its digest.
    web::RequestDatabase database(options.dbpath, web::engine_calls());
    const char* given = std::getenv("ZUZO_ADMIN_PASSWORD");
    std::string password;
    const web::BootstrapResult made =
        web::bootstrap_administrator(database, options.bootstrap, given ? given : "", &password, &message);
    // A damaged database restored from a backup is told before anything else.
    if (made != web::BootstrapResult::kFailed && !message.empty()) std::fprintf(stderr, "zuzo15: %s\n", message.c_str());
    switch (made) {
      case web::BootstrapResult::kCreated:
        std::printf("first administrator: %s / %s (shown only now)\n", options.bootstrap.c_str(), password.c_str());
        return 0;
      case web::BootstrapResult::kExists:
        std::printf("an administrator exists already\n");
        return 0;
      case web::BootstrapResult::kFailed:
        std::fprintf(stderr, "zuzo15: %s\n", message.c_str());
        return 2;
    }
  }

  // The stop events: the signals through a signalfd, the FIFO opened read-write so that it never
  // reports the end of a writer.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  std::vector<int> stop_fds;
  int signal_fd = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signal_fd < 0) return failed(std::string("zuzo15: signalfd: ") + std::strerror(errno));
  stop_fds.push_back(signal_fd);
  int close_event = -1;
  if (!options.closeevent.empty()) {
    close_event = ::open(options.closeevent.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (close_event >= 0) stop_fds.push_back(close_event);
    else std::fprintf(stderr, "zuzo15: cannot open the close event %s; running without it\n", options.closeevent.c_str());
  }
  // The desktop's end closed (it ended, or let this program go) reads as the end of the stream.
  const size_t parent_index = stop_fds.size();
  if (options.parent_fd >= 0) stop_fds.push_back(options.parent_fd);

  httpkit::Scheduler scheduler;
  web::ProgramSeams seams;
  // Session limits in seconds (ZUZO_SESSION_IDLE, ZUZO_SESSION_MAX).
  if (const char* idle = std::getenv("ZUZO_SESSION_IDLE"); idle && std::atoi(idle) > 0)
    seams.sessions.idle = std::chrono::seconds(std::atoi(idle));
  if (const char* max = std::getenv("ZUZO_SESSION_MAX"); max && std::atoi(max) > 0)
    seams.sessions.absolute = std::chrono::seconds(std::atoi(max));
  web::Program program(options, scheduler, std::move(seams));
  std::string recovered;
  if (!program.database().preflight(&message, &recovered)) return failed("zuzo15: " + message);
  if (!recovered.empty()) std::fprintf(stderr, "zuzo15: %s\n", recovered.c_str());
  httpkit::ServerSettings settings;
  settings.bind_address = options.bind;
  settings.port = options.port;
  if (const char* timeout = std::getenv("ZUZO_REQUEST_TIMEOUT")) {
    int seconds = std::atoi(timeout);
    if (seconds > 0) settings.connection_timeout_s = static_cast<unsigned>(seconds);
  }
  // The port held for the program is let go just before it listens there itself, on that port
  // only: its starter has handed out addresses with it.
  if (options.reserved_fd >= 0) {
    ::close(options.reserved_fd);
    settings.port_retries = 0;
  }
  int port = program.open(settings, &message);
  if (port < 0) {
    // A server without a socket serves nobody: it ends, saying how to pick another port.
    if (options.reserved_fd >= 0) return failed(message);
    return failed(message + "; another first port can be given with ZUZO_PORT (scripts/run) or /port:");
  }
  tell_parent("port " + std::to_string(port));
  bool v6 = options.bind.find(':') != std::string::npos && options.bind.front() != '[';
  std::printf("web configurator: http://%s%s%s:%d/  (database %s)\n", v6 ? "[" : "", options.bind.c_str(), v6 ? "]" : "",
              port, options.dbpath.c_str());
  std::fflush(stdout);

  int which = program.server().run(stop_fds);
  const bool parent_gone = options.parent_fd >= 0 && which == static_cast<int>(parent_index);
  platform::trace(channel, 2, "%s", which == 0 ? "stop signal" : parent_gone ? "the desktop has gone"
                                                                             : "close event fired");
  program.server().close();
  if (close_event >= 0) ::close(close_event);
  if (parent_gone) remove_close_event(options.closeevent);
  ::close(signal_fd);
  platform::trace(channel, 2, "webs finished");
  return 0;
}
