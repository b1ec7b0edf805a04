// The database object: backup, restore and reset of the offline database directory, and the
// description file of a backup.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "backup_files.h"
#include "offline_backend.h"
#include "platform/language.h"
#include "platform/paths.h"
#include "platform/private_files.h"
#include "session_lock.h"
#include "telvo_classes.h"
#include "telvo_copies.h"

namespace telvo {
namespace {

// Largest description file read; a profile file is a few hundred bytes.
constexpr std::streamsize kMaxIniSize = 1 << 20;

bool read_file(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(static_cast<size_t>(kMaxIniSize) + 1, '\0');
  in.read(text->data(), kMaxIniSize + 1);
  text->resize(static_cast<size_t>(in.gcount()));
  return text->size() <= static_cast<size_t>(kMaxIniSize);
}

// Reads a description file; E_FAIL with the trace when it gives no date.
HRESULT parse_ini_file(const std::string& path, vs_backupinfo_t* info) {
  std::string text;
  if (!read_file(path, &text) || !ParseBackupIniText(text, info)) {
    platform::trace(telvo_trace(), 1, "backup.ini: date not found");
    return E_FAIL;
  }
  return S_OK;
}

// A failure of the database object that the server detects itself.
HRESULT refuse(const char* text) {
  SetTelvoErrorInfo(CLSID_Telvo10Offline, ITelvo::iid, utf8_to_utf16(text).c_str());
  return E_FAIL;
}

// Holds the offline session lock while the database directory's files are replaced or removed,
// so that no session opens meanwhile; refuses while this process has an offline session.
class DirectoryGuard {
 public:
  DirectoryGuard() : entered_(offline_session_lock().enter()) {}
  ~DirectoryGuard() {
    if (entered_) offline_session_lock().leave();
  }
  DirectoryGuard(const DirectoryGuard&) = delete;
  DirectoryGuard& operator=(const DirectoryGuard&) = delete;
  HRESULT check() const {
    if (!entered_) return E_FAIL;
    if (offline_process_sessions() > 0) return refuse("The offline database is open in a session.");
    return S_OK;
  }

 private:
  bool entered_;
};

// A client block of the views, freed on every way out.
class ViewsClient {
 public:
  ViewsClient() = default;
  ~ViewsClient() {
    if (held_) offline_backend().free_client(&client_);
  }
  ViewsClient(const ViewsClient&) = delete;
  ViewsClient& operator=(const ViewsClient&) = delete;
  uint32_t get() {
    uint32_t status = offline_backend().get_client_info(3, 1, &client_);
    held_ = status == 0;
    return status;
  }
  dbv_client_t* block() { return &client_; }

 private:
  dbv_client_t client_{};
  bool held_ = false;
};

}  // namespace

namespace {

// A text of the backup description that would break the file's lines: refused with E_INVALIDARG.
HRESULT ReportUnfitBackupValue(const char* key) {
  const std::string text = "The backup " + std::string(key) +
                           " must not contain a line break (carriage return or line feed). Nothing was written.";
  SetTelvoErrorInfo(CLSID_Telvo10Offline, ITelvoDatabase::iid, utf8_to_utf16(text).c_str());
  return E_INVALIDARG;
}

// A backup of another release than the database's: refused in the process's language, naming
// both releases.
HRESULT ReportOtherRelease(const std::pair<unsigned, unsigned>& backup, const char* database) {
  const std::string of = std::to_string(backup.first) + "." + std::to_string(backup.second);
  std::string text;
  switch (platform::process_language()) {
    case platform::Language::German:
      text = "Die Sicherung ist von Release " + of + ", die Datenbank von Release " + database +
             ". Es wurde nichts wiederhergestellt.";
      break;
    case platform::Language::French:
      text = "La sauvegarde est de la version " + of + ", la base de données de la version " + database +
             ". Rien n'a été restauré.";
      break;
    default:
      text = "The backup is of release " + of + ", the database of release " + database + ". Nothing was restored.";
  }
  SetTelvoErrorInfo(CLSID_Telvo10Offline, ITelvoDatabase::iid, utf8_to_utf16(text).c_str());
  return E_FAIL;
}

}  // namespace

HRESULT CTelvoDatabase::WriteBackupIni(const std::string& path, uint32_t type, const vs_backuplabel_t* label,
                                       const vs_backupcomment_t* comment, const vs_userinfo_t* creator,
                                       const vs_customerinfo_t* customer) {
  CTraceScope scope(telvo_trace(), 3, "CTelvoDatabase::WriteBackupIni");
  BackupIniContent c;
  uint32_t engine = 0;
  uint32_t status = offline_backend().get_versions(&engine, nullptr, nullptr, nullptr);
  if (status != 0) return ReportRecstoreError("dbv__win32_recstore_get_versions", status);
  // The release the export was made from: the same engine serves every release's classes.
  c.recstorever = ExportDbVersion(version_, engine);
  if (version_ >= 1 && version_ <= 15) c.release = kTelvoReleaseLabels[version_ - 1];
  c.type = type;
  if (label) c.label = *label;
  if (comment) c.comment = *comment;
  if (creator) c.creator = *creator;
  if (customer) c.customer = *customer;
  c.date = static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr)));
  if (const char* unfit = BackupIniUnfitValue(c)) return ReportUnfitBackupValue(unfit);
  if (!ReplaceFile(path, FormatBackupIni(c))) {
    platform::trace(telvo_trace(), 1, "cannot open '%s'", path.c_str());
    return E_FAIL;
  }
  platform::trace(telvo_trace(), 3, "'%s' was written", path.c_str());
  return S_OK;
}

HRESULT CTelvoDatabase::ParseBackupIni(const WCHAR* lpszPath, vs_backupinfo_t** ppRet) {
  if (!lpszPath || !ppRet) return E_POINTER;
  vs_backupinfo_t info{};
  HRESULT hr = parse_ini_file(utf16_to_utf8(lpszPath), &info);
  if (FAILED(hr)) return hr;
  *ppRet = copy_vs_backupinfo_t(&info);
  return *ppRet ? S_OK : E_FAIL;
}

HRESULT CTelvoDatabase::CreateBackup(const WCHAR* lpszPath, unsigned int uBackupType, vs_backuplabel_t* pBackupLabel,
                                     vs_backupcomment_t* pBackupComment, vs_userinfo_t* pUserInfo) {
  if (!lpszPath) return E_POINTER;
  const std::string target = utf16_to_utf8(lpszPath);
  // The texts that go into the description file are checked before anything is written.
  {
    BackupIniContent given;
    if (pBackupLabel) given.label = *pBackupLabel;
    if (pBackupComment) given.comment = *pBackupComment;
    if (pUserInfo) given.creator = *pUserInfo;
    if (const char* unfit = BackupIniUnfitValue(given)) return ReportUnfitBackupValue(unfit);
  }
  ComPtr<ITelvo> offline;
  if (FAILED(CTelvoOffline::create_instance(nullptr, ITelvo::iid, offline.put_void())) || !offline)
    return E_UNEXPECTED;
  {
    ComPtr<ITelvoInit> init = offline.as<ITelvoInit>();
    if (!init) return E_UNEXPECTED;
    if (directory_[0] == 0) {
      std::string dir;
      HRESULT hr = GetDefaultDatabasePath(&dir);
      if (FAILED(hr)) return hr;
      if (dir.size() >= sizeof directory_) return E_FAIL;
      std::memcpy(directory_, dir.c_str(), dir.size() + 1);
    }
    HRESULT hr = init->SetDatabasePath(utf8_to_utf16(directory_).c_str());
    if (FAILED(hr)) return hr;
  }
  // Without a session the backup would read a database it does not hold.
  HRESULT hr = offline->OpenSession(nullptr);
  if (FAILED(hr)) return hr;

  vs_customerinfo_t* customer = nullptr;
  hr = offline_backend().customerinfo_get(offline.get(), &customer);
  if (FAILED(hr)) return hr;
  vs_customerinfo_t record = customer ? *customer : vs_customerinfo_t{};
  if (customer) free_copy_vs_customerinfo_t(customer);

  const std::string dbx = JoinPath(target, "dbx");
  bool made_dbx = false;
  if (uBackupType & 1) {
    ViewsClient client;
    uint32_t status = client.get();
    if (status != 0) return ReportRecstoreError("dbv__get_client_info", status);
    if (::mkdir(dbx.c_str(), platform::kPrivateDirMode) != 0) return E_FAIL;
    made_dbx = true;
    status = offline_backend().dump(client.block());
    const char* failed = status != 0 ? "dbv__win32_recstore_dump" : nullptr;
    if (!failed) {
      status = offline_backend().export_to(dbx.c_str(), client.block());
      if (status != 0) failed = "dbv__win32_recstore_export";
    }
    if (failed) {
      // A partial export would make every later backup into this directory fail.
      platform::remove_tree(dbx);
      return ReportRecstoreError(failed, status);
    }
  }
  hr = WriteBackupIni(JoinPath(target, "backup.ini"), uBackupType, pBackupLabel, pBackupComment, pUserInfo, &record);
  if (FAILED(hr)) {
    if (made_dbx) platform::remove_tree(dbx);
    return E_FAIL;
  }
  offline->CloseSession();
  return S_OK;
}

HRESULT CTelvoDatabase::RestoreBackup(const WCHAR* lpszPath) {
  if (!lpszPath) return E_POINTER;
  DirectoryGuard guard;
  HRESULT hr = guard.check();
  if (FAILED(hr)) return hr;
  const std::string source = utf16_to_utf8(lpszPath);
  const std::string ini = JoinPath(source, "backup.ini");
  vs_backupinfo_t info{};
  hr = parse_ini_file(ini, &info);
  if (FAILED(hr)) return hr;
  // Another release's data are refused before anything changes; a file of an earlier build names
  // no release and is read as before.
  if (const auto release = BackupRelease(info); release && version_ >= 1 && version_ <= 15 &&
                                                TelvoVersionOfRelease(release->first, release->second) != version_)
    return ReportOtherRelease(*release, kTelvoReleaseLabels[version_ - 1]);
  std::string working_path;
  hr = CreateDatabaseDirectory(directory_, &working_path);
  if (FAILED(hr)) return hr;
  std::string text;
  if (read_file(ini, &text) && !ReplaceFile(JoinPath(working_path, "backup.ini"), text))
    return ReportWin32Error("CopyFile", CLSID_Telvo10Offline);
  if (!(info.backuptype & 1)) return S_OK;

  ViewsClient client;
  uint32_t status = client.get();
  if (status != 0) return ReportRecstoreError("dbv__get_client_info", status);
  // The records: the folder "dbx" of a backup file, else the backup's folder itself (a backup
  // the telephone system made, copied to the PC).
  std::string dbx = JoinPath(source, "dbx");
  struct stat st;
  if (::stat(dbx.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    const std::string own = JoinPath(source, "file_info.txt");
    if (::stat(own.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return E_FAIL;
    dbx = source;
  }
  status = offline_backend().load(dbx.c_str(), working_path.c_str(), client.block());
  // The load leaves the engine serving the database; the next session opens it itself.
  offline_backend().close();
  if (status != 0) return ReportRecstoreError("dbv__win32_recstore_load", status);
  return S_OK;
}

HRESULT CTelvoDatabase::Reset() {
  DirectoryGuard guard;
  HRESULT hr = guard.check();
  if (FAILED(hr)) return hr;
  if (directory_[0] == 0) {
    std::string dir;
    hr = GetDefaultDatabasePath(&dir);
    if (FAILED(hr)) return hr;
    if (dir.size() >= sizeof directory_) return E_FAIL;
    std::memcpy(directory_, dir.c_str(), dir.size() + 1);
  }
  const std::string dir = directory_;
  // Never the root, the home directory or a relative name's surroundings.
  char resolved[PATH_MAX];
  const char* home = std::getenv("HOME");
  char home_resolved[PATH_MAX];
  const bool exists = ::realpath(dir.c_str(), resolved) != nullptr;
  if (dir.empty() || dir[0] != '/' || (exists && std::strcmp(resolved, "/") == 0) ||
      (exists && home && *home && ::realpath(home, home_resolved) && std::strcmp(resolved, home_resolved) == 0))
    return refuse("The database directory cannot be reset.");
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0) return S_FALSE;
  if (S_ISLNK(st.st_mode)) return refuse("The database directory is a symbolic link and is not reset.");
  return DeleteDirectoryTree(dir);
}

}  // namespace telvo
