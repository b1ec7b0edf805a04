// One listing of the diagnostic memory: the copies of the log and the text table fetched into a
// private working folder, the log read newest first through the filter, and the export of what
// the listings kept.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "faultlog.h"
#include "ferovan/guards.h"
#include "frvtools/efs.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "platform/com/runtime.h"
#include "platform/com/stream.h"
#include "platform/paths.h"
#include "ui/dialog.h"
#include "ui/host.h"

namespace frvfaultlog {

namespace com = platform::com;
namespace ui = platform::ui;
using com::ComError;
using com::S_OK;

namespace {

// Also the place where the text table is sought when no release directory is known. The closing
// slash is needed, because file names are appended directly.
constexpr const char* kLogDirectory = "/ide/var/";
constexpr const char* kLogName = "errorlog.dat";
constexpr uint32_t kPieceBytes = 1536;

std::string text(int id) { return ui::load_string(ui::ResourceRef{&module_resources()}, id); }

void show_message(ui::Handle owner, const std::string& message) {
  ui::message_box(owner, message, text(IDS_NAME), ui::MB_OK | ui::MB_ICONERROR);
}

// The value is freed before the structure that holds its pointer. Null is accepted, so the guard
// in DownloadPbxFile may run when the search gave no cookie.
void free_cookie(vs_cookie_t* c) {
  if (!c) return;
  com::CoTaskMemFree(c->cookie.cookie_val);
  com::CoTaskMemFree(c);
}

// Whether a directory named by the telephone system stays a plain absolute path (no "..").
bool confined(const std::string& dir) {
  // Relative and empty paths are refused before the parts are examined.
  if (dir.empty() || dir.front() != '/') return false;
  size_t start = 0;
  while (start <= dir.size()) {
    // After the last slash find returns npos, and min turns that into the end of the string. In
    // "/a/../b" the parts are "", "a" and "..", which is refused; "/a..b" passes, because whole
    // parts are compared.
    const size_t end = std::min(dir.find('/', start), dir.size());
    if (dir.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// Reads a local file of the working folder, not following a link.
std::optional<std::string> read_local(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string data;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) data.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  // A read error drops what was read so far, so the caller never gets half a file. An empty file
  // gives an empty string, which is different from nullopt.
  if (n < 0) return std::nullopt;
  return data;
}

}  // namespace

WorkingFolder::WorkingFolder() {
  path_ = platform::make_temp_dir("frvfaultlog-");
  ::chmod(path_.c_str(), 0700);
}
// No path obtained from file() may be used once this object is gone.
WorkingFolder::~WorkingFolder() { ::CRemoveDirectory::Destroy(path_); }

// The result becomes part of the table's file name: "de" leads to ss_errornumber_de.csv. Languages
// without a case here get the English table.
std::string TableLanguage() {
  switch (ui::language()) {
    case ui::Lang::De: return "de";
    case ui::Lang::Fr: return "fr";
    default: return "en";
  }
}
std::string TextTableName(const std::string& language) { return "ss_errornumber_" + language + ".csv"; }

// Creates the local file, searches the remote directory for the exact name, then copies the file
// in pieces. A missing remote file or a failed copy returns an error without a message; a local
// file that cannot be created and a thrown ComError are shown to the owner. The local file is not
// removed on failure, so an empty or partial copy can remain.
HRESULT DownloadPbxFile(const std::string& local, const std::string& directory, const std::string& name,
                        ui::Handle owner) {
  // A new file of our own in the private folder: a name planted there beforehand is refused.
  const int fd = ::open(local.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    show_message(owner, FillTemplate(text(IDS_CLOSE_FILE), {local}));
    return com::E_FAIL;
  }
  // Closes the file on every way out below, including the early returns and exceptions.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  try {
    bool found = false;
    {
      // This session serves the search alone; it is ended before the stream is opened.
      frvtools::TelvoSession session;
      vs_cookie_t* cookie = nullptr;
      frvtools::check_call(session.telvo()->fsitemsearch_begin(directory.c_str(), &cookie));
      struct CookieGuard {
        vs_cookie_t*& c;
        ~CookieGuard() { free_cookie(c); }
      } cookie_guard{cookie};
      for (;;) {
        vs_fsitemsearchinfo_t* batch = nullptr;
        HRESULT hr = session.telvo()->fsitemsearch_next(cookie, 4, &batch);
        u_int count = batch ? batch->fsiteminfolist.vs_fsiteminfolist_t_len : 0;
        for (u_int i = 0; i < count; ++i) {
          const vs_fsiteminfo_t& item = batch->fsiteminfolist.vs_fsiteminfolist_t_val[i];
          // A match does not stop the loop: the search runs until an empty answer, so it can be
          // closed in order with fsitemsearch_end.
          if (FieldText(item.name, sizeof item.name) == name) found = true;
        }
        if (batch) {
          // The search goes on with the cookie each answer hands back.
          if (cookie && batch->cookie.cookie.cookie_val) {
            // The old value is freed and the new pointer taken over. Freeing the batch below does
            // not free that value, so the cookie stays usable for the next call.
            com::CoTaskMemFree(cookie->cookie.cookie_val);
            cookie->cookie = batch->cookie.cookie;
          } else {
            com::CoTaskMemFree(batch->cookie.cookie.cookie_val);
          }
          com::CoTaskMemFree(batch->fsiteminfolist.vs_fsiteminfolist_t_val);
          com::CoTaskMemFree(batch);
        }
        // Checked only after the batch is freed, because a failure throws and would otherwise leak
        // it.
        frvtools::check_call(hr);
        if (count == 0) break;
      }
      frvtools::check_call(session.telvo()->fsitemsearch_end(cookie));
      session.end();
    }
    if (!found) return com::E_FAIL;
    const std::string remote = directory + name;
    vs_path_t path{};
    // The structure starts zeroed and a path as long as the field is refused, so at least one zero
    // byte is left after the copy to end the string.
    if (remote.size() >= sizeof path.path) return com::E_FAIL;  // refused, never cut
    std::memcpy(path.path, remote.data(), remote.size());
    com::ComPtr<com::IStream> stream;
    HRESULT hr = FrvEfsOpenStream(&path, 0, nullptr, stream.put());
    if (com::FAILED(hr)) return hr;
    std::vector<char> piece(kPieceBytes);
    for (;;) {
      com::ULONG got = 0;
      hr = stream->Read(piece.data(), kPieceBytes, &got);
      if (com::FAILED(hr)) return com::E_FAIL;
      if (hr != S_OK || got == 0) break;
      // A write may take fewer bytes than offered: if 1000 of 1536 are taken, the next round
      // offers the remaining 536 from offset 1000.
      for (size_t done = 0; done < got;) {
        const ssize_t n = ::write(fd, piece.data() + done, got - done);
        if (n <= 0) return com::E_FAIL;
        done += static_cast<size_t>(n);
      }
    }
    return S_OK;
  } catch (const ComError& e) {
    FrvReportError(owner, e);
    return e.error();
  }
}

// Fetches the table and the log, and leaves the outcome in the table object and in stored values;
// RunListing reads "FileExist" back to decide whether to load the texts.
void DownloadDiagnoseFiles(TextTable& table, const WorkingFolder& folder, ui::Handle owner) {
  table.language = TableLanguage();
  WriteDiagnoseString("Language", table.language);
  const std::string table_name = TextTableName(table.language);
  WriteDiagnoseString("DefaultFilename", table_name);

  std::string release;
  try {
    frvtools::TelvoSession session;
    vs_releaseinfolist_t* list = nullptr;
    HRESULT hr = session.telvo()->releaseinfolist_get(&list);
    for (u_int i = 0; list && i < list->vs_releaseinfolist_t_len; ++i) {
      const vs_releaseinfo_t& r = list->vs_releaseinfolist_t_val[i];
      // There is no break, so the last active entry wins if several are marked. An empty result
      // leads to the log directory.
      if (r.active == 1) release = FieldText(r.directory.path, sizeof r.directory.path);
    }
    // The array goes before the list that points to it, and both before the check below, which
    // throws on failure.
    if (list) com::CoTaskMemFree(list->vs_releaseinfolist_t_val);
    com::CoTaskMemFree(list);
    frvtools::check_call(hr);
    session.end();
  } catch (const ComError& e) {
    // A failed query is reported but does not stop the listing; the table is then sought in the
    // log directory.
    release.clear();
    FrvReportError(owner, e);
  }
  if (!release.empty() && !confined(release)) release.clear();
  WriteDiagnoseString("QuarnPath", release);
  const std::string table_dir = release.empty() ? std::string(kLogDirectory) : release + "/";

  // The result is not tested: the log alone decides whether the files count as present.
  DownloadPbxFile(folder.file(table_name), table_dir, table_name, owner);
  const HRESULT hr = DownloadPbxFile(folder.file(kLogName), kLogDirectory, kLogName, owner);
  if (com::FAILED(hr)) {
    table.log_present = false;
    WriteDiagnoseValue("FileExist", 0);
    return;
  }
  table.log_present = true;
  WriteDiagnoseValue("FileExist", 1);
  struct stat a {}, b {};
  // The stored value is 1 when either copy has bytes, 2 when neither has but the table's copy can
  // be read, and 0 otherwise. An empty table beside a log with data gives 1.
  const bool data = (::lstat(folder.file(table_name).c_str(), &a) == 0 && a.st_size > 0) ||
                    (::lstat(folder.file(kLogName).c_str(), &b) == 0 && b.st_size > 0);
  WriteDiagnoseValue("CSVFileReadIn", data ? 1 : read_local(folder.file(table_name)) ? 2 : 0);
}

bool LoadDiagnoseTexts(TextTable& table, const WorkingFolder& folder, ui::Handle owner) {
  table.language = TableLanguage();
  WriteDiagnoseString("Language", table.language);
  const std::string name = TextTableName(table.language);
  WriteDiagnoseString("DefaultFilename", name);
  const std::optional<std::string> bytes = read_local(folder.file(name));
  // With the log present an unreadable table is an error; without it the table is parsed as empty
  // text.
  if ((!bytes && table.log_present) || !ParseTextTable(bytes.value_or(std::string()), table, table.log_present)) {
    // Blank rows in full number replace whatever the parser left, so later steps still get a table
    // of the expected size.
    table.rows.assign(kTextRows, TextRow{});
    show_message(owner, text(IDS_NOT_VALID));
    return false;
  }
  return true;
}

// Reads the filter and limits, fetches the files, loads the texts, then walks the log through the
// filter. Each kept record goes into the returned listing and, as a line, into the shared export
// state.
Listing RunListing(bool nonfolders, ui::Handle owner) {
  Listing listing;
  vs_errormsgsearchfilter_t filter{};
  ReadDiagnoseFilter(filter);
  uint32_t list_len = 0, max_read = 0;
  // A missing value and a stored zero both mean the default; a zero batch or limit would read
  // nothing.
  if (!ReadDiagnoseValue("ListLen", list_len) || list_len == 0) list_len = kDefaultListLen;
  if (!ReadDiagnoseValue("MaxRead", max_read) || max_read == 0) max_read = kDefaultMaxRead;
  max_read = std::min(max_read, kMaxRecordsPerListing);  // the item key is 16 bits wide
  // With none of these three bits set the listing ends before any download, and downloaded stays
  // false.
  if (!(filter.errorlogsearchmask & (kMaskCause | kMaskSeverity | kMaskAction))) return listing;

  WorkingFolder folder;
  TextTable table;
  DownloadDiagnoseFiles(table, folder, owner);
  listing.downloaded = true;
  TextIdTables ids;
  ReadDiagnoseTextIds(ids);
  uint32_t exists = 0;
  // The result is ignored: after a failed load the records are still listed, with the blank rows
  // set there.
  if (ReadDiagnoseValue("FileExist", exists) && exists == 1) LoadDiagnoseTexts(table, folder, owner);
  if (!nonfolders) return listing;

  // The expert bit follows the current mode, whatever the stored filter said, and the corrected
  // mask is stored again.
  if (ExpertMode()) filter.errorlogsearchmask |= kMaskExpert;
  else filter.errorlogsearchmask &= ~kMaskExpert;
  WriteDiagnoseFilter(filter);

  ErrorLogReader reader;
  reader.OpenFile(folder.file(kLogName));
  uint32_t index = 0, read = 0, batch = list_len;
  std::vector<vs_errormsginfo_t> records;
  while (read < max_read) {
    records.clear();
    // The request never goes past the limit: with a batch of 20 and a limit of 50 the requests are
    // 20, 20 and 10, if each is filled.
    const uint32_t count = reader.ReadBatch(std::min(batch, max_read - read), records);
    if (count == 0) break;
    read += count;
    for (const vs_errormsginfo_t& r : records) {
      if (index >= max_read) break;
      if (AcceptDiagnoseRecord(filter, r)) {
        DiagnoseEntry entry = ComposeDiagnoseEntry(r, index, table, ids.action);
        Exports().lines.push_back(ExportLine(entry));
        ++Exports().counter;
        listing.entries.emplace_back(static_cast<uint16_t>(index), std::move(entry));
      }
      // Rejected records are counted too, so a key is the record's position in the log. If the
      // second of three is rejected, the keys are 0 and 2.
      ++index;
    }
    // A short answer lowers later requests: after 7 of 20, at most 7 are asked for. The loop ends
    // on an empty answer or at the limit.
    batch = count;
  }
  reader.Close();
  return listing;
}

// Cancelling the dialog changes nothing. Once a path is chosen, it is stored in the caller's field
// and the settings before the file is opened, so it is kept even when the export fails.
void ExportDiagnoseEntries(std::string& path_field) {
  ui::FileDialogRequest request;
  request.save = true;
  request.filters = {{text(IDS_FILE_TYPE), "*.csv"}};
  request.default_ext = "csv";
  request.initial = text(IDS_FILE_PATTERN);
  request.overwrite_prompt = true;
  request.path_must_exist = true;
  std::optional<std::string> chosen = ui::host().file_dialog(request);
  if (!chosen) return;
  const std::string path = *chosen;
  path_field = path;
  WriteDiagnoseString("DiagnoseFile", path);

  // Existing content is cut at once, after the dialog's overwrite prompt. The mode applies only to
  // a newly created file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    show_message(0, FillTemplate(text(IDS_EXPORT_FAILED), {path, std::strerror(errno)}));
    return;
  }
  // Text mode of the export file: every line feed is stored as CR LF.
  auto put = [fd](const std::string& s) {
    std::string out;
    out.reserve(s.size() + s.size() / 16);
    for (char c : s) {
      if (c == '\n') out.push_back('\r');
      out.push_back(c);
    }
    for (size_t done = 0; done < out.size();) {
      const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  };
  std::unique_ptr<ui::Progress> progress = ui::host().progress(text(IDS_EXPORT_TITLE), 0);
  const uint32_t now = ui::host().clock().wall_time();
  // If the header cannot be written, ok is false and the loop below writes no lines.
  bool ok = put(FillTemplate(text(IDS_EXPORT_HEADER), {path, FormatDiagnoseTime(now)}));
  if (progress) progress->set_line(1, FillTemplate(text(IDS_EXPORTING), {path}));
  const std::vector<std::string>& lines = Exports().lines;
  uint64_t written = 0;
  for (size_t i = 0; ok && i < lines.size(); ++i) {
    ok = put(lines[i]);
    ++written;
    // Without a progress window the lines are written with no pause and no chance to cancel.
    if (!progress) continue;
    progress->set_progress(written, lines.size());
    // Cancelling leaves ok true: the lines written so far stay in the file and no failure message
    // follows.
    if (progress->cancelled()) {
      progress->set_line(1, FillTemplate(text(IDS_EXPORT_STOPPED), {std::to_string(written)}));
      break;
    }
    ui::host().clock().sleep(1);
  }
  // The progress window goes before any failure message is shown.
  progress.reset();
  // Closing can report a write error that the earlier writes did not, so its result counts as
  // well.
  if (::close(fd) != 0) ok = false;
  if (!ok) show_message(0, FillTemplate(text(IDS_EXPORT_FAILED), {path, std::strerror(errno)}));
}

}  // namespace frvfaultlog
