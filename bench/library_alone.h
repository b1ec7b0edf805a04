// The HTTP library alone, as its own examples use it, for the web benchmarks' yardstick: a daemon
// with its internal epoll threads (as many as the program's polling threads) whose access handler
// answers a path it was given with the bytes it was given (a copy of what the program answered,
// with its header fields) or with a file opened for each request, as the program sends it; any
// other path 404. Nothing else: no room, no deadlines, no handler threads.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class LibraryAlone {
 public:
  struct Answer {
    std::string body;                                         // the bytes answered, or
    std::string file;                                         // a file sent as it stands (not empty)
    std::vector<std::pair<std::string, std::string>> fields;  // header fields beside the library's own
  };

  // Serves `answers` (by path) on 127.0.0.1 at a port of the system's choosing, kept in port().
  explicit LibraryAlone(std::map<std::string, Answer> answers, unsigned threads = 2) : answers_(std::move(answers)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    daemon_ = MHD_start_daemon(MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ERROR_LOG, 0, nullptr, nullptr, &LibraryAlone::access,
                               this, MHD_OPTION_SOCK_ADDR, &address, MHD_OPTION_THREAD_POOL_SIZE, threads,
                               MHD_OPTION_CONNECTION_TIMEOUT, 3600u, MHD_OPTION_END);
    if (!daemon_) throw std::runtime_error("the library alone cannot start");
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    port_ = info ? info->port : 0;
    if (!port_) throw std::runtime_error("the library alone has no port");
  }
  ~LibraryAlone() { MHD_stop_daemon(daemon_); }
  LibraryAlone(const LibraryAlone&) = delete;
  LibraryAlone& operator=(const LibraryAlone&) = delete;
  unsigned port() const { return port_; }

 private:
  static MHD_Result access(void* cls, MHD_Connection* connection, const char* url, const char* /*method*/,
                           const char* /*version*/, const char* /*upload_data*/, size_t* /*upload_data_size*/,
                           void** con_cls) {
    // The first call sees the head; the answer is queued at the second, as the examples do.
    static int seen;
    if (*con_cls != &seen) {
      *con_cls = &seen;
      return MHD_YES;
    }
    auto* self = static_cast<LibraryAlone*>(cls);
    auto found = self->answers_.find(url);
    MHD_Response* response = nullptr;
    unsigned status = MHD_HTTP_OK;
    if (found == self->answers_.end()) {
      status = MHD_HTTP_NOT_FOUND;
      response = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
    } else if (!found->second.file.empty()) {
      const int fd = ::open(found->second.file.c_str(), O_RDONLY | O_CLOEXEC);
      struct stat st {};
      if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0) ::close(fd);
        return MHD_NO;
      }
      response = MHD_create_response_from_fd(static_cast<uint64_t>(st.st_size), fd);
    } else {
      const std::string& body = found->second.body;
      response = MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_PERSISTENT);
    }
    if (!response) return MHD_NO;
    if (found != self->answers_.end())
      for (const auto& [name, value] : found->second.fields) MHD_add_response_header(response, name.c_str(), value.c_str());
    const MHD_Result queued = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return queued;
  }

  std::map<std::string, Answer> answers_;
  MHD_Daemon* daemon_ = nullptr;
  unsigned port_ = 0;
};
