// The kit's default file handler and the confined file opening it is built on.
#pragma once

#include <atomic>
#include <string>

#include "httpkit/server.h"

namespace httpkit {

// Opens `relative` (components separated by '/') below the directory `base_fd`, never following
// a symbolic link nor leaving the folder (one component at a time; an existing file read in one
// call where the kernel has one that refuses links and steps out). Refuses (-1, errno EACCES) an empty relative path,
// empty, "." and ".." components, names starting with '.', and a NUL. With `create`, missing
// folders are made (0755) and the last component is opened with `flags` and `mode`; otherwise it
// is opened read-only as it stands. Returns the descriptor or -1 with errno.
int open_below(int base_fd, const std::string& relative, int flags, bool create, unsigned mode = 0644);

// Opens the folder `relative` below `base_fd` as open_below does (every component a folder, made
// when missing with `create`); the empty text opens `base_fd` itself again.
int open_directory_below(int base_fd, const std::string& relative, bool create);

// The MIME type of a file name by its extension ("application/octet-stream" when unknown).
const char* mime_type(const std::string& name);

// Serves files only from the static folders: "/images/", "/jscripts/", "/css/" and
// "/favicon.ico" below the web root, "/help/" below the help folder (then the web root's help/).
// A help page not found there answers the "no-help.html" of its own folder, else that of the
// help's top folder (each looked up the same way). Anything else, a refused name, a link or a
// missing file answers 404 "Cannot open URL"; a file that cannot be opened for want of
// descriptors (or memory) answers 503 "The server is busy" with Retry-After, traced.
class StaticFiles {
 public:
  StaticFiles(std::string web_root, std::string help_root)
      : roots_{std::move(web_root), std::move(help_root)} {}
  ~StaticFiles();
  StaticFiles(const StaticFiles&) = delete;
  StaticFiles& operator=(const StaticFiles&) = delete;
  // A chain handler: always answers, returns 1.
  int handle(Request& request) const;

 private:
  enum Root { kWeb,
              kHelp };
  enum class Served { kServed,
                      kMissing,
                      kBusy };
  Served serve(Request& request, Root root, const std::string& relative) const;
  // The folder, opened at its first use and kept (-1 while it cannot be opened).
  int root_folder(Root root) const;
  std::string roots_[2];
  mutable std::atomic<int> folders_[2] = {-1, -1};
};

}  // namespace httpkit
