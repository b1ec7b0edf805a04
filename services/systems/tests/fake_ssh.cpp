// A stand-in for the OpenSSH client in the tunnel tests. It writes what it was given to the file
// named by $FAKE_SSH_RECORD ("pid", "arg", "env" lines, then "askpass" with what the askpass
// helper answered), renamed into place complete, and then serves its -L forwards: each local
// port on 127.0.0.1 relays to the given port of 127.0.0.1, until it is terminated.
//   host "unknown-host.test": refuses as OpenSSH does for a host key not in the known hosts
//   host "refused.test":      takes the password, then ends as after a refused login
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/usage.h"

extern char** environ;

namespace {

int listen_on(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0) return -1;
  return fd;
}

void relay(int client, int port) {
  const int up = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(up, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    char buf[4096];
    for (;;) {
      pollfd fds[2] = {{client, POLLIN, 0}, {up, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) break;
      bool done = false;
      for (int i = 0; i < 2 && !done; ++i) {
        if (!fds[i].revents) continue;
        const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
        done = n <= 0 || ::write(fds[1 - i].fd, buf, static_cast<size_t>(n)) != n;
      }
      if (done) break;
    }
  }
  ::close(up);
  ::close(client);
}

}  // namespace

int main(int argc, char** argv) {
  // --help and -h print the usage; an option it does not take is refused before anything is made.
  static const char kUsageText[] = "usage: fake_ssh [<ssh option>...] <host>\n  the tests' stand-in for ssh: records its arguments in $FAKE_SSH_RECORD and relays its forwards\n";
  // ssh's own options (a dash and a letter) and "--" are its to take.
  if (const std::optional<int> end = platform::answer_usage(argc, argv, "fake_ssh", kUsageText, [](std::string_view o) { return o[1] != '-' || o.size() == 2; }))
    return *end;
  const char* record = std::getenv("FAKE_SSH_RECORD");
  if (!record) return 2;
  std::string text = "pid " + std::to_string(::getpid()) + "\n";
  std::vector<std::pair<int, int>> forwards;
  for (int i = 1; i < argc; ++i) {
    text += std::string("arg ") + argv[i] + "\n";
    if (std::strcmp(argv[i], "-L") == 0 && i + 1 < argc) {
      int local = 0, remote = 0;
      char host[64];
      if (std::sscanf(argv[i + 1], "%d:%63[^:]:%d", &local, host, &remote) == 3) forwards.emplace_back(local, remote);
    }
  }
  for (char** e = environ; *e; ++e) text += std::string("env ") + *e + "\n";
  const std::string host = argc > 1 ? argv[argc - 1] : "";
  auto save = [&] {
    const std::string temp = std::string(record) + ".part";
    std::ofstream(temp) << text;
    std::rename(temp.c_str(), record);
  };
  if (host == "unknown-host.test") {
    std::fprintf(stderr,
                 "No ED25519 host key is known for %s and you have requested strict checking.\r\n"
                 "Host key verification failed.\r\n",
                 host.c_str());
    save();
    return 255;
  }
  // The password, as OpenSSH asks for it: the askpass program with the prompt as its argument,
  // standard input inherited, the answer on its standard output.
  const char* askpass = std::getenv("SSH_ASKPASS");
  const char* require = std::getenv("SSH_ASKPASS_REQUIRE");
  if (askpass && require && std::strcmp(require, "force") == 0) {
    int out[2];
    if (::pipe(out) != 0) return 2;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(out[0]);
      ::dup2(out[1], STDOUT_FILENO);
      ::execl(askpass, askpass, "Password: ", static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(out[1]);
    std::string answer;
    char buf[256];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) answer.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    while (!answer.empty() && answer.back() == '\n') answer.pop_back();
    text += "askpass " + answer + "\n";
  }
  save();
  if (host == "refused.test") {
    std::fprintf(stderr, "%s@%s: Permission denied (keyboard-interactive,password).\r\n", "1", host.c_str());
    return 255;
  }
  std::vector<std::thread> servers;
  for (const auto& forward : forwards) {
    const auto local = forward.first;
    const auto remote = forward.second;
    const int fd = listen_on(local);
    if (fd < 0) {
      std::fprintf(stderr, "bind [127.0.0.1]:%d: Address already in use\r\nCould not request local forwarding.\r\n",
                   local);
      return 255;
    }
    servers.emplace_back([fd, remote] {
      for (;;) {
        const int client = ::accept(fd, nullptr, nullptr);
        if (client < 0) return;
        std::thread(relay, client, remote).detach();
      }
    });
  }
  for (;;) ::pause();
}
