// The two programs of the door tests, each a process of its own with descriptors of its own:
//   door_helper serve LIMIT        the kit's server at LIMIT descriptors, "/" answering "page",
//                                  a POST of "/form" counted as carried out and answered with a
//                                  page of 16 KiB, "/made" answering that count, "/large" 24 MiB;
//                                  prints its port, ends when its input closes
//   door_helper burst PORT N S H   connects N connections to 127.0.0.1:PORT as fast as it can
//                                  (each sending a GET it never reads when H is 1 or 2), closes
//                                  them all and again for S seconds (H 1: one burst, held S
//                                  seconds); prints the connections made
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "httpkit/server.h"
#include "platform/usage.h"

namespace {

int serve(unsigned limit) {
  const rlimit files{limit, limit};
  if (::setrlimit(RLIMIT_NOFILE, &files) != 0) return 2;
  httpkit::Scheduler scheduler;
  httpkit::Server server(scheduler);
  static std::atomic<long> made{0};
  static const std::string form_page(16 << 10, 'f'), large(24 << 20, 'L');
  server.chain().define("/form", [](httpkit::Request& r, const std::string&) {
    if (r.method() != "POST") return 0;
    ++made;
    r.write_block(form_page.data(), form_page.size());
    return 1;
  });
  server.chain().define("/made", [](httpkit::Request& r, const std::string&) {
    r.write("%ld", made.load());
    return 1;
  });
  server.chain().define("/large", [](httpkit::Request& r, const std::string&) {
    r.write_block(large.data(), large.size());
    return 1;
  });
  server.chain().define("/", [](httpkit::Request& r, const std::string&) {
    r.write("page");
    return 1;
  });
  httpkit::ServerSettings settings;
  settings.port = 0;
  std::string message;
  const int port = server.open(settings, &message);
  if (port <= 0) {
    std::fprintf(stderr, "door_helper: %s\n", message.c_str());
    return 2;
  }
  std::printf("%d\n", port);
  std::fflush(stdout);
  int stop[2];
  if (::pipe(stop) != 0) return 2;
  std::thread input([&] {
    char byte;
    while (::read(0, &byte, 1) > 0) {
    }
    (void)!::write(stop[1], "x", 1);
  });
  server.run({stop[0]});
  input.join();
  server.close();
  return 0;
}

int burst(unsigned port, unsigned count, double seconds, int mode) {
  const bool hold = mode == 1, sends = mode != 0;
  const rlimit files{count + 64, count + 64};
  ::setrlimit(RLIMIT_NOFILE, &files);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<uint16_t>(port));
  peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const std::string ask = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  std::vector<int> fds;
  long made = 0;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  do {
    for (unsigned i = 0; i < count; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | (sends ? 0 : SOCK_NONBLOCK) | SOCK_CLOEXEC, 0);
      if (fd < 0) break;
      const timeval patience{1, 0};  // a connect the kernel's queue holds back waits no longer
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0 || errno == EINPROGRESS) ++made;
      if (sends) (void)!::send(fd, ask.data(), ask.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      fds.push_back(fd);
    }
    if (hold) std::this_thread::sleep_until(until);
    for (int fd : fds) ::close(fd);
    fds.clear();
  } while (Clock::now() < until);
  std::printf("%ld\n", made);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  static const char kUsageText[] = "usage: httpkit_door_helper serve LIMIT | burst PORT N SECONDS HOLD\n";
  if (const std::optional<int> end = platform::answer_usage(argc, argv, "httpkit_door_helper", kUsageText)) return *end;
  std::signal(SIGPIPE, SIG_IGN);
  if (argc == 3 && std::strcmp(argv[1], "serve") == 0) return serve(static_cast<unsigned>(std::atoi(argv[2])));
  if (argc == 6 && std::strcmp(argv[1], "burst") == 0)
    return burst(static_cast<unsigned>(std::atoi(argv[2])), static_cast<unsigned>(std::atoi(argv[3])), std::atof(argv[4]),
                 std::atoi(argv[5]));
  std::fputs(kUsageText, stderr);
  return 2;
}
