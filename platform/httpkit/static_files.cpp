#include "httpkit/static_files.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <strings.h>

#include "platform/trace.h"
#include "server_parts.h"

namespace httpkit {

namespace {

bool component_allowed(const std::string& name) {
  return !name.empty() && name[0] != '.' && name.find('\0') == std::string::npos;
}

}  // namespace

namespace {

// Opens an existing file below `base_fd` for reading in one call, the kernel refusing any link
// and any step out of the folder on the way; -2 when the kernel has no such call.
int open_beneath(int base_fd, const std::string& relative) {
  for (size_t at = 0; at <= relative.size();) {
    size_t slash = relative.find('/', at);
    if (slash == std::string::npos) slash = relative.size();
    if (!component_allowed(relative.substr(at, slash - at))) {
      errno = EACCES;
      return -1;
    }
    at = slash + 1;
  }
  open_how how{};
  how.flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const long fd = ::syscall(SYS_openat2, base_fd, relative.c_str(), &how, sizeof how);
  if (fd < 0 && (errno == ENOSYS || errno == EPERM)) return -2;  // (EPERM: a filter refusing it)
  return static_cast<int>(fd);
}

}  // namespace

int open_below(int base_fd, const std::string& relative, int flags, bool create, unsigned mode) {
  std::string rest = relative;
  if (rest.empty()) {
    errno = EACCES;
    return -1;
  }
  // A file read (a static file's every answer) is opened in one call where the kernel can.
  if (!create) {
    const int fd = open_beneath(base_fd, relative);
    if (fd != -2) return fd;
  }
  int dir = ::dup(base_fd);
  if (dir < 0) return -1;
  for (;;) {
    size_t slash = rest.find('/');
    std::string name = rest.substr(0, slash);
    if (!component_allowed(name)) {
      ::close(dir);
      errno = EACCES;
      return -1;
    }
    if (slash == std::string::npos) {
      int fd = create ? ::openat(dir, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode)
                      : ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      int error = errno;
      ::close(dir);
      errno = error;
      return fd;
    }
    // A folder made on the way is its owner's alone, as everything the uploads write.
    if (create && ::mkdirat(dir, name.c_str(), 0700) != 0 && errno != EEXIST) {
      int error = errno;
      ::close(dir);
      errno = error;
      return -1;
    }
    int next = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int error = errno;
    ::close(dir);
    if (next < 0) {
      errno = error;
      return -1;
    }
    dir = next;
    rest = rest.substr(slash + 1);
  }
}

int open_directory_below(int base_fd, const std::string& relative, bool create) {
  if (relative.empty()) return ::fcntl(base_fd, F_DUPFD_CLOEXEC, 0);
  if (create) {
    int base = ::fcntl(base_fd, F_DUPFD_CLOEXEC, 0);
    if (base < 0) return -1;
    // Make the last folder too, then open it like the others.
    int probe = open_below(base, relative + "/x", O_RDONLY, true);
    int error = errno;
    if (probe >= 0) ::close(probe);
    ::close(base);
    if (probe < 0 && error != ENOENT) {
      errno = error;
      return -1;
    }
  }
  int dir = open_below(base_fd, relative, 0, false);
  if (dir < 0) return -1;
  struct stat st;
  if (::fstat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) {
    ::close(dir);
    errno = ENOTDIR;
    return -1;
  }
  return dir;
}

const char* mime_type(const std::string& name) {
  static const struct {
    const char* extension;
    const char* type;
  } table[] = {
      {".html", "text/html"},   {".htm", "text/html"},         {".css", "text/css"},
      {".js", "application/javascript"},  {".png", "image/png"}, {".gif", "image/gif"},
      {".jpg", "image/jpeg"},   {".jpeg", "image/jpeg"},       {".ico", "image/x-icon"},
      {".svg", "image/svg+xml"}, {".txt", "text/plain"},       {".xml", "text/xml"},
      {".pdf", "application/pdf"}, {".json", "application/json"}, {".wav", "audio/wav"},
  };
  size_t dot = name.rfind('.');
  size_t slash = name.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "application/octet-stream";
  const char* extension = name.c_str() + dot;  // compared in any case, in place
  for (const auto& row : table)
    if (strcasecmp(extension, row.extension) == 0) return row.type;
  return "application/octet-stream";
}

StaticFiles::~StaticFiles() {
  for (const auto& fd : folders_)
    if (fd >= 0) ::close(fd);
}

int StaticFiles::root_folder(Root root) const {
  int fd = folders_[root].load(std::memory_order_acquire);
  if (fd >= 0 || roots_[root].empty()) return fd;
  // Every answer opens its file below the folder's descriptor, not the folder by its name again.
  const int opened = ::open(roots_[root].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened < 0) return -1;
  if (folders_[root].compare_exchange_strong(fd, opened, std::memory_order_acq_rel)) return opened;
  ::close(opened);  // another thread's came first
  return fd;
}

namespace {
// An open that failed for want of descriptors or memory: the file may well be there.
bool out_of_room(int error) { return error == EMFILE || error == ENFILE || error == ENOMEM; }
}  // namespace

StaticFiles::Served StaticFiles::serve(Request& request, Root root, const std::string& relative) const {
  const int base = root_folder(root);
  if (base < 0) return out_of_room(errno) ? Served::kBusy : Served::kMissing;
  int fd = open_below(base, relative, 0, false);
  if (fd < 0) return out_of_room(errno) ? Served::kBusy : Served::kMissing;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Served::kMissing;
  }
  request.send_file(fd, static_cast<uint64_t>(st.st_size), mime_type(relative));
  return Served::kServed;
}

int StaticFiles::handle(Request& request) const {
  static const char* const folders[] = {"/images/", "/jscripts/", "/css/"};
  const std::string& path = request.path();
  Served served = Served::kMissing;
  if (path == "/favicon.ico") {
    served = serve(request, kWeb, "favicon.ico");
  } else if (path.rfind("/help/", 0) == 0) {
    const std::string page = path.substr(6);
    served = serve(request, kHelp, page);
    if (served == Served::kMissing) served = serve(request, kWeb, path.substr(1));
    // A help page that is not installed answers its folder's "no help" page (the folder is the
    // page's language), else the one of the help's top folder.
    const size_t slash = page.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string{} : page.substr(0, slash + 1);
    for (const std::string& none : {folder + "no-help.html", std::string("no-help.html")}) {
      if (served != Served::kMissing) break;
      served = serve(request, kHelp, none);
      if (served == Served::kMissing) served = serve(request, kWeb, "help/" + none);
    }
  } else {
    for (const char* folder : folders)
      if (path.rfind(folder, 0) == 0) served = serve(request, kWeb, path.substr(1));
  }
  if (served == Served::kBusy) {
    // Out of descriptors, as a server at its limit: the client is told to come again, not that
    // the file is gone.
    platform::trace(detail::channel(), 1, "webs: no descriptor to open %s, answered busy", path.c_str());
    request.set_header("Retry-After", "1");
    request.error(503, "The server is busy");
  } else if (served == Served::kMissing) {
    request.error(404, "Cannot open URL");
  }
  return 1;
}

}  // namespace httpkit
