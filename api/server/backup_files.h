// The files of the offline database directory and of backups: the description file
// "backup.ini" in both directions, its replacement on disk, and the link-safe tree removal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <telvoidl/telvo.h>

#include "telvo/interfaces.h"

namespace telvo {

// What one description file says when written.
struct BackupIniContent {
  uint32_t type = 0;
  vs_backuplabel_t label{};
  vs_backupcomment_t comment{};
  vs_userinfo_t creator{};
  uint32_t date = 0;
  uint32_t recstorever = 0;
  vs_customerinfo_t customer{};
  std::string release;  // the release the data are of ("6.2"); not written when empty
};

// The key of the first text value that holds a carriage return or a line feed (which would end
// its line and start another key or section in the file), or null when every value is fit.
const char* BackupIniUnfitValue(const BackupIniContent& content);

// The file's bytes: "[neutral]" and its keys in order, each line ending with a line feed; a
// text field up to its width or its first NUL.
std::string FormatBackupIni(const BackupIniContent& content);

// The release a backup's description names ("releaselabel"), as major and minor; nothing for a
// file of an earlier build, which names none (or for a name that is no release's).
std::optional<std::pair<unsigned, unsigned>> BackupRelease(const vs_backupinfo_t& info);

// Reads the section "neutral" of a description file's bytes into `info` (cleared first).
// false when "date" is missing or 0.
bool ParseBackupIniText(const std::string& text, vs_backupinfo_t* info);

// Replaces `path` with `bytes` so that a crash at any moment leaves the old file or the new one:
// a temporary file beside it, written, synced, then renamed over it, and the directory synced.
// false with errno set on failure (the temporary file is removed).
bool ReplaceFile(const std::string& path, const std::string& bytes);

// Removes the directory `path` and everything in it without following a symbolic link: a link
// is removed as a link. Goes on after a failure; each failure is reported (ReportWin32Error with
// "FindFirstFile", "DeleteFile" or "RemoveDirectory") and makes the result E_FAIL.
HRESULT DeleteDirectoryTree(const std::string& path);

// Joins a directory and a name with one slash.
std::string JoinPath(const std::string& directory, const char* name);

namespace testing {
// Called at the steps of ReplaceFile: 0 temporary file open, 1 written, 2 synced, 3 renamed.
void set_replace_step_hook(void (*hook)(int step));
}  // namespace testing

}  // namespace telvo
