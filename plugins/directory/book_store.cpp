/*
 * Supplies the user-language texts for the book reader and writer, and saves entries as a book
 * file. WriteBookFile builds the whole text in memory before it opens the target, then chooses by
 * the target's kind: a pipe or character device gets the bytes directly, a directory is refused,
 * and the rest goes through the platform's atomic write. The outcome comes back as an
 * AtomicWriteStatus either way.
 */
#include "book_store.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "directory.h"
#include "frvtools/enumtexts.h"
#include "ui/resources.h"

namespace frvdirectory {

BookTexts UserBookTexts() {
  BookTexts t;
  const platform::ui::ResourceRef module{&module_resources()};
  BookLogTexts& log = t.log;
  const std::pair<std::string*, int> words[] = {
      {&log.error_in_line, 250}, {&log.cannot_load, 251}, {&log.no_name, 252}, {&log.quoted_name, 253}, {&log.no_number, 254}, {&log.invalid_type, 255}, {&log.invalid_group, 256}, {&log.invalid_protocol, 257}, {&log.invalid_talk, 258}, {&log.long_name, 270}, {&log.long_number, 271}, {&log.long_code, 272}, {&log.long_speed_dial, 273}, {&log.same_speed_dial, 274}, {&log.same_number, 275}};
  for (const auto& [text, id] : words) {
    // An id that loads as an empty text keeps the English default already in `log`, so a partly
    // translated module still gives complete messages.
    std::string loaded = platform::ui::load_string(module, id);
    if (!loaded.empty()) *text = std::move(loaded);
  }
  t.type_from = FrvGetTbeTypeFromString;
  t.group_from = FrvGetKwgrpFromString;
  t.prot_from = FrvGetTbeProtFromString;
  t.talk_from = FrvGetTbeTalkFromString;
  t.type_text = FrvGetStringFromTbeType;
  t.group_text = FrvGetStringFromKwgrp;
  t.prot_text = FrvGetStringFromTbeProt;
  t.talk_text = FrvGetStringFromTbeTalk;
  return t;
}

namespace {

platform::AtomicWriteStatus Failed(platform::AtomicWriteStep step, const std::string& path, int error) {
  platform::AtomicWriteStatus status;
  status.step = step;
  status.error = error;
  status.message = "cannot write " + path + ": " + std::strerror(error);
  return status;
}

// Writes `text` into the pipe or device at `path`. A pipe nobody reads fails at once (ENXIO), and
// a reader that goes fails the write (EPIPE) instead of ending the program.
platform::AtomicWriteStatus WriteThrough(const std::string& path, std::string_view text) {
  // Without O_NONBLOCK the open of a pipe would wait for a reader; O_NOCTTY keeps a terminal at
  // `path` from becoming the controlling terminal.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Failed(platform::AtomicWriteStep::Create, path, errno);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);  // the reader is there: wait for it
  sigset_t pipe_signal, before;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  // While blocked, SIGPIPE stays pending and write reports EPIPE. The sigtimedwait below takes it
  // off, with a zero timeout so that it never waits, before the old mask returns; otherwise the
  // signal could be delivered at that point.
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  int error = 0;
  // A short write goes on from where it stopped, and one interrupted by a signal (EINTR) is tried
  // again.
  for (size_t at = 0; at < text.size() && !error;) {
    const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
    if (n > 0)
      at += static_cast<size_t>(n);
    else if (n < 0 && errno != EINTR)
      error = errno;
  }
  if (::close(fd) != 0 && !error) error = errno;
  const timespec none{0, 0};
  while (sigtimedwait(&pipe_signal, nullptr, &none) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return error ? Failed(platform::AtomicWriteStep::Write, path, error) : platform::AtomicWriteStatus{};
}

}  // namespace

platform::AtomicWriteStatus WriteBookFile(const std::string& path, std::span<const vs_tbeinfo_t> entries,
                                          char separator, const BookTexts& texts, mode_t mode) {
  std::string text;
  for (const vs_tbeinfo_t& e : entries) text += FormatBookLine(e, separator, texts);
  struct stat st;
  // stat follows links, so a link to a pipe counts as a pipe. `mode` matters only for the atomic
  // write.
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) return WriteThrough(path, text);
    if (S_ISDIR(st.st_mode)) return Failed(platform::AtomicWriteStep::Replace, path, EISDIR);
  }
  return platform::write_file_atomically(path, text, mode);
}

}  // namespace frvdirectory
