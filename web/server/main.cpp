// zuzo15, the web configurator: serves the configuration pages of one offline system on
// 127.0.0.1: the connections polled by the web kit, the pages one request at a time, the
// configuration database opened for each request that needs it and closed at its end.
// Stops on SIGTERM, SIGINT or a byte written to the /closeevent: FIFO. Start-up failures end
// with status 2 and the message on stderr.
//
//   zuzo15 /dbpath:<folder> [/port:<first port>] [/bind:<address>] [/webroot:<folder>]
//          [/bootstrap:<administrator>] [/closeevent:<fifo>] [/nowin:<n>]
//
// scripts/run starts it (README.md, Commands); a refused command line names this usage.
#include <fcntl.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/private_files.h"
#include "platform/trace.h"
#include "web/bootstrap.h"
#include "web/program.h"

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
  platform::TraceChannel channel = platform::trace_register("zuzo15");
  // The data folder holds every web user's password digest: made the user's alone before anything
  // is written to it (a looser one of the user's own is tightened, another user's refused).
  if (const platform::PrivateDirStatus folder = platform::make_private_dir(options.dbpath); !folder.ok()) {
    std::fprintf(stderr, "zuzo15: %s\n", folder.message.c_str());
    return 2;
  }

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
  if (signal_fd < 0) {
    std::perror("zuzo15: signalfd");
    return 2;
  }
  stop_fds.push_back(signal_fd);
  int close_event = -1;
  if (!options.closeevent.empty()) {
    close_event = ::open(options.closeevent.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (close_event >= 0) stop_fds.push_back(close_event);
    else std::fprintf(stderr, "zuzo15: cannot open the close event %s; running without it\n", options.closeevent.c_str());
  }

  httpkit::Scheduler scheduler;
  web::ProgramSeams seams;
  // Session limits in seconds (ZUZO_SESSION_IDLE, ZUZO_SESSION_MAX).
  if (const char* idle = std::getenv("ZUZO_SESSION_IDLE"); idle && std::atoi(idle) > 0)
    seams.sessions.idle = std::chrono::seconds(std::atoi(idle));
  if (const char* max = std::getenv("ZUZO_SESSION_MAX"); max && std::atoi(max) > 0)
    seams.sessions.absolute = std::chrono::seconds(std::atoi(max));
  web::Program program(options, scheduler, std::move(seams));
  std::string recovered;
  if (!program.database().preflight(&message, &recovered)) {
    std::fprintf(stderr, "zuzo15: %s\n", message.c_str());
    return 2;
  }
  if (!recovered.empty()) std::fprintf(stderr, "zuzo15: %s\n", recovered.c_str());
  httpkit::ServerSettings settings;
  settings.bind_address = options.bind;
  settings.port = options.port;
  if (const char* timeout = std::getenv("ZUZO_REQUEST_TIMEOUT")) {
    int seconds = std::atoi(timeout);
    if (seconds > 0) settings.connection_timeout_s = static_cast<unsigned>(seconds);
  }
  int port = program.open(settings, &message);
  if (port < 0) {
    // A server without a socket serves nobody: it ends, saying how to pick another port.
    std::fprintf(stderr, "%s; another first port can be given with ZUZO_PORT (scripts/run) or /port:\n", message.c_str());
    return 2;
  }
  bool v6 = options.bind.find(':') != std::string::npos && options.bind.front() != '[';
  std::printf("web configurator: http://%s%s%s:%d/  (database %s)\n", v6 ? "[" : "", options.bind.c_str(), v6 ? "]" : "",
              port, options.dbpath.c_str());
  std::fflush(stdout);

  int which = program.server().run(stop_fds);
  platform::trace(channel, 2, "%s", which == 0 ? "stop signal" : "close event fired");
  program.server().close();
  if (close_event >= 0) ::close(close_event);
  ::close(signal_fd);
  platform::trace(channel, 2, "webs finished");
  return 0;
}
