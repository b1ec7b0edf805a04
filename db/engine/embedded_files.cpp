// Writes the engine's built-in files into the working tree.
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "descriptors.h"
#include "platform/private_files.h"
#include "schema/embedded.h"

// Copies the built-in image chosen by number over the file at path, returning 1 for an unknown
// number, 2 for a null or unopenable path and 3 for a failed write, which can leave a partial
// file.
int recstore__write_embedded_file(int number, const char* path) {
  const recstore_schema::EmbeddedImage* image = recstore_schema::embedded_image(number);
  if (image == nullptr) return 1;
  if (path == nullptr) return 2;
  int fd = platform::open_private_file(path, O_WRONLY | O_TRUNC);
  if (fd < 0) return 2;
  const unsigned char* rest = image->data;
  size_t left = image->size;
  int result = 0;
  while (left > 0) {
    ssize_t n = ::write(fd, rest, left);
    if (n < 0 && errno == EINTR) continue;
    // A zero return counts as failure too, otherwise the loop could spin without progress.
    if (n <= 0) {
      result = 3;
      break;
    }
    // A write may be short: if 4 of 10 bytes are taken, the next pass sends the remaining 6.
    rest += n;
    left -= static_cast<size_t>(n);
  }
  // Close can report a delayed write error, so success is decided only after it.
  if (::close(fd) != 0 && result == 0) result = 3;
  return result;
}
