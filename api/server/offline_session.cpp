// Sessions of the offline class: the process-wide session lock, nested opens, the database
// directory, opening and preparing the database at the first open of the process and closing
// it, with the refresh of its description file, at the last close.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backup_files.h"
#include "frvjournal/frvjournal.h"
#include "offline_backend.h"
#include "platform/paths.h"
#include "platform/proc.h"
#include "platform/private_files.h"
#include "session_lock.h"
#include "telvo_classes.h"
#include "telvo_copies.h"

namespace telvo {
namespace {

// The engine refuses working paths longer than this (with the trailing slash).
constexpr size_t kWorkingPathMax = 151;
// The views' status for a refused working path, and for one another live process holds (its
// lock on the folder).
constexpr uint32_t kPathRefused = 17, kPathInUse = 21;
// A database another program holds: HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION).
constexpr HRESULT kDatabaseInUse = make_hresult(0x80070020);

// The working path another program holds: said in words that name the holder and what to do.
HRESULT ReportDatabaseInUse(const std::string& working_path) {
  const std::optional<platform::LockHolder> holder = platform::flock_holder(working_path);
  const std::string text = "The offline database in " + working_path + " is open in another program" +
                           (holder ? " (" + holder->name + ", process " + holder->pid + ")" : std::string()) +
                           ". Close that program, or open the system online.";
  SetTelvoErrorInfo(CLSID_Telvo10Offline, ITelvo::iid, utf8_to_utf16(text).c_str());
  return kDatabaseInUse;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::atomic<uint32_t>& offline_process_sessions() {
  static std::atomic<uint32_t> count{0};
  return count;
}

HRESULT GetDefaultDatabasePath(std::string* path) {
  std::string base;
  try {
    base = platform::app_data_dir();
  } catch (const std::exception&) {
    base.clear();
  }
  // Made (0700, as every folder made on the way to the database) only when it is missing.
  if (base.empty() || (!exists(base) && !platform::make_private_dir(base).ok())) {
    platform::trace(telvo_trace(), 1, "SHGetSpecialFolderPath failed for some reason");
    return E_FAIL;
  }
  std::string p = JoinPath(JoinPath(JoinPath(base, "Halbrick"), "Tessavo"), "Database10");
  // A path the engine cannot take is reported, not replaced by a directory somewhere else.
  if (p.size() >= kWorkingPathMax - 1) {
    platform::trace(telvo_trace(), 1, "default database path too long: '%s'", p.c_str());
    return ReportRecstoreError("dbv__win32_recstore_open", kPathRefused);
  }
  *path = p;
  return S_OK;
}

HRESULT CreateDatabaseDirectory(const std::string& directory, std::string* working_path) {
  std::string dir = directory;
  if (dir.empty()) {
    HRESULT hr = GetDefaultDatabasePath(&dir);
    if (FAILED(hr)) return hr;
  }
  const bool existed = exists(dir);
  CTraceScope scope(telvo_trace(), 3, "CreateDatabaseDirectory");
  if (!existed) platform::trace(telvo_trace(), 3, "creating directory '%s'", dir.c_str());
  // The database holds the system's whole configuration: its folder is the user's alone. Every
  // folder on the way is checked for its owner before anything is made (another user's refused
  // and nothing created), the missing ones are made 0700 and a looser one of the user's own is
  // tightened.
  const platform::PrivateDirStatus folder = platform::make_private_dir(dir);
  if (!folder.ok()) {
    platform::trace(telvo_trace(), 1, "%s", folder.message.c_str());
    SetTelvoErrorInfo(CLSID_Telvo10Offline, ITelvo::iid, utf8_to_utf16(folder.message).c_str());
    return E_FAIL;
  }
  if (!existed) {
    std::u16string text = utf8_to_utf16(dir);
    const WCHAR* texts[] = {text.c_str()};
    ReportTelvoEvent(frvjournal::EVTTYPE_INFORMATION, frvjournal::EVTID_NEW_FOLDER, 1, texts);
  }
  // The absolute canonical form stands where the short form of the directory stood.
  char resolved[PATH_MAX];
  if (!::realpath(dir.c_str(), resolved)) return ReportWin32Error("GetShortPathName", CLSID_Telvo10Offline);
  std::string canonical = resolved;
  if (canonical.empty() || canonical.back() != '/') canonical += '/';
  *working_path = canonical;
  return S_OK;
}

TELVOSESSION2 session2_of(const TELVOSESSION& session) {
  TELVOSESSION2 copy{};
  std::memcpy(copy.szHostName, session.szHostName, sizeof copy.szHostName);
  copy.dwTimeout = session.dwTimeout;
  copy.uTelvoVersion = session.uTelvoVersion;
  copy.uCountry = session.uCountry;
  copy.uLanguage = session.uLanguage;
  std::memcpy(copy.szBaseNum, session.szBaseNum, sizeof copy.szBaseNum);
  copy.uSystemType = 0;
  return copy;
}

// ---- CTelvoOffline sessions ------------------------------------------------------------------

void CTelvoOffline::final_release() {
  platform::trace(telvo_trace(), 3, "CTelvoOffline::FinalRelease");
  // Ends every session still open. On a thread that does not own the session lock the object's
  // entries are given up without leaving the lock from that thread.
  const bool foreign = session_count_ > 0 && !offline_session_lock().owned_by_caller();
  while (session_count_ > 0) close_session(foreign);
  ReleaseHooks();
}

HRESULT CTelvoOffline::OpenSession(TELVOSESSION* session) {
  if (!session) return static_cast<ITelvo5*>(this)->OpenSession2(nullptr);
  TELVOSESSION2 copy = session2_of(*session);
  return static_cast<ITelvo5*>(this)->OpenSession2(&copy);
}

TELVOSESSION2 session2_of(const TELVOSESSION3& session) {
  TELVOSESSION2 copy{};
  std::memcpy(&copy, &session, sizeof copy);  // TELVOSESSION3 begins with the fields of TELVOSESSION2
  return copy;
}

// The ports of the newer session record mean nothing to the local database.
HRESULT CTelvoOffline::OpenSession3(TELVOSESSION3* session) {
  if (!session) return static_cast<ITelvo5*>(this)->OpenSession2(nullptr);
  TELVOSESSION2 copy = session2_of(*session);
  return static_cast<ITelvo5*>(this)->OpenSession2(&copy);
}

void CTelvoOffline::abandon_first_open() {
  OfflineBackend& b = offline_backend();
  if (client_block_) b.get_dbinf_ptr(3);
  if (default_image_) b.get_fsptr(3);
  client_block_ = nullptr;
  default_image_ = nullptr;
  session_count_ = 0;
  offline_process_sessions() = 0;
  offline_session_lock().leave();
}

HRESULT CTelvoOffline::OpenSession2(TELVOSESSION2* session) {
  CTraceScope scope(telvo_trace(), 3, "CTelvoOffline::OpenSession2");
  if (!offline_session_lock().enter()) return E_FAIL;
  ++session_count_;
  NotifyHooks(TELVOEVENT_OPENSESSION, "");
  if (session_count_ > 1) return S_OK;

  OfflineBackend& b = offline_backend();
  const uint32_t process_count = ++offline_process_sessions();
  const bool first = process_count == 1;
  {
    CTraceScope t(telvo_trace(), 3,
                  first ? "calling kfgr_g1__get_dbinf_ptr(KFGR__SET)" : "calling kfgr_g1__get_dbinf_ptr(KFGR__GET)");
    client_block_ = b.get_dbinf_ptr(first ? 1 : 2);
  }
  {
    CTraceScope t(telvo_trace(), 3,
                  first ? "calling kfgr_g1__get_fsptr(KFGR__SET)" : "calling kfgr_g1__get_fsptr(KFGR__GET)");
    default_image_ = b.get_fsptr(first ? 1 : 2);
  }
  if (!first) return S_OK;

  std::string working_path;
  HRESULT hr = CreateDatabaseDirectory(directory_, &working_path);
  if (FAILED(hr)) {
    abandon_first_open();
    return hr;
  }
  uint32_t status;
  {
    CTraceScope t(telvo_trace(), 3, "calling dbv__win32_recstore_open()");
    status = b.open(working_path.c_str());
  }
  if (status != 0) {
    platform::trace(telvo_trace(), 1, "dbv__win32_recstore_open failed for some reason");
    abandon_first_open();
    if (status == kPathInUse) return ReportDatabaseInUse(working_path);
    return ReportRecstoreError("dbv__win32_recstore_open", status);
  }
  int ok;
  if (!session) {
    CTraceScope t(telvo_trace(), 3, "calling kfgr__offline_init()");
    ok = b.offline_init();
  } else {
    char base_number[sizeof session->szBaseNum + 1] = {};  // the record's field need not be terminated
    std::memcpy(base_number, session->szBaseNum, sizeof session->szBaseNum);
    CTraceScope t(telvo_trace(), 3, "calling kfgr__offline_init3()");
    ok = b.offline_init3(session->uCountry, session->uLanguage, base_number, session->uSystemType);
  }
  if (!ok) {
    platform::trace(telvo_trace(), 1, "kfgr__offline_init() failed for some reason");
    const WCHAR* texts[] = {u"kfgr__offline_init"};
    ReportTelvoEvent(frvjournal::EVTTYPE_ERROR, frvjournal::EVTID_FUNCTION_FAILED, 1, texts);
    {
      CTraceScope t(telvo_trace(), 3, "calling dbv__win32_recstore_close()");
      b.close();
    }
    abandon_first_open();
    return ReportKfgrStatus("kfgr__offline_init[2]");
  }
  return S_OK;
}

HRESULT CTelvoOffline::CloseSession() {
  CTraceScope scope(telvo_trace(), 3, "CTelvoOffline::CloseSession");
  if (session_count_ == 0) return E_FAIL;
  // The sessions belong to the thread that opened them.
  if (!offline_session_lock().owned_by_caller()) {
    platform::trace(telvo_trace(), 1, "CloseSession on a thread that does not own the session");
    return E_FAIL;
  }
  return close_session(false);
}

HRESULT CTelvoOffline::BeginWriteGroup() {
  if (session_count_ == 0 || !offline_session_lock().owned_by_caller()) return E_FAIL;
  if (write_group_) return E_UNEXPECTED;
  // An engine transaction of its own below the routines' scopes: each call's scope is a level
  // inside it (undone alone when the call fails), and only the group's commit is durable.
  dbv_client_t* client = offline_backend().get_dbinf_ptr(2);
  const uint32_t status = client ? dbv__start_transaction(client) : static_cast<uint32_t>(DBV_NO_ANSWER);
  if (status != 0) return ReportRecstoreError("dbv__start_transaction", status);
  write_group_ = true;
  return S_OK;
}

HRESULT CTelvoOffline::EndWriteGroup() {
  if (!write_group_) return S_FALSE;
  write_group_ = false;
  dbv_client_t* client = offline_backend().get_dbinf_ptr(2);
  const uint32_t status = client ? dbv__commit_transaction(client) : static_cast<uint32_t>(DBV_NO_ANSWER);
  if (status == 0) return S_OK;
  if (client && status == DBV_NO_ANSWER) dbv__abort_transaction(client);
  return ReportRecstoreError("dbv__commit_transaction", status);
}

HRESULT CTelvoOffline::close_session(bool foreign) {
  HRESULT result = S_OK;
  OfflineBackend& b = offline_backend();
  // What the calls of an open write group answered as done is kept.
  if (session_count_ == 1 && write_group_) result = EndWriteGroup();
  if (session_count_ == 1 && offline_process_sessions() == 1) {
    WriteBackupIni();
    uint32_t status = b.close();
    if (status != 0) result = ReportRecstoreError("dbv__win32_recstore_close", status);
    if (client_block_) {
      b.get_dbinf_ptr(3);
      client_block_ = nullptr;
    }
    if (default_image_) {
      b.get_fsptr(3);
      default_image_ = nullptr;
    }
  }
  if (session_count_ == 1) --offline_process_sessions();
  NotifyHooks(TELVOEVENT_CLOSESESSION, "");
  --session_count_;
  if (foreign)
    offline_session_lock().forfeit(1);
  else
    offline_session_lock().leave();
  return result;
}

HRESULT CTelvoOffline::WriteBackupIni() {
  CTraceScope scope(telvo_trace(), 3, "CTelvoOffline::WriteBackupIni");
  if (directory_[0] == 0) {
    std::string dir;
    HRESULT hr = GetDefaultDatabasePath(&dir);
    if (FAILED(hr)) return hr;
    if (dir.size() >= sizeof directory_) return E_FAIL;
    std::memcpy(directory_, dir.c_str(), dir.size() + 1);
  }
  const std::string file = JoinPath(directory_, "backup.ini");
  const bool file_exists = exists(file);
  if (!customer_data_ && file_exists) {
    platform::trace(telvo_trace(), 3, "backup.ini not written");
    return S_FALSE;
  }
  ComPtr<ITelvoDatabase> db;
  HRESULT hr = CTelvoDatabase::create_instance(nullptr, ITelvoDatabase::iid, db.put_void(), version_);
  if (FAILED(hr) || !db) {
    platform::trace(telvo_trace(), 1, "cannot create ITelvoDatabase object");
    platform::trace(telvo_trace(), 1, "backup.ini not written");
    return FAILED(hr) ? hr : E_FAIL;
  }
  CTelvoDatabase* database = static_cast<CTelvoDatabase*>(db.get());
  vs_backupinfo_t info{};
  if (file_exists) {
    vs_backupinfo_t* read = nullptr;
    std::u16string wide_file = utf8_to_utf16(file);
    if (FAILED(database->ParseBackupIni(wide_file.c_str(), &read)) || !read) {
      platform::trace(telvo_trace(), 1, "backup.ini not written");
      return E_FAIL;
    }
    info = *read;
    free_copy_vs_backupinfo_t(read);
  }
  if (customer_data_) {
    vs_customerinfo_t* customer = nullptr;
    if (FAILED(offline_backend().customerinfo_get(this, &customer)) || !customer) {
      platform::trace(telvo_trace(), 1, "customerinfo_get failed for some reason");
      platform::trace(telvo_trace(), 1, "backup.ini not written");
      return E_FAIL;
    }
    std::memcpy(info.customername.customername, customer->name, sizeof customer->name);
    std::memcpy(info.customernumber.customernumber, customer->custno, sizeof customer->custno);
    free_copy_vs_customerinfo_t(customer);
  }
  vs_customerinfo_t customer{};
  std::memcpy(customer.name, info.customername.customername, sizeof customer.name);
  std::memcpy(customer.custno, info.customernumber.customernumber, sizeof customer.custno);
  hr = database->WriteBackupIni(file, 1, &info.backuplabel, &info.backupcomment, &info.creator, &customer);
  platform::trace(telvo_trace(), SUCCEEDED(hr) ? 3 : 1, SUCCEEDED(hr) ? "backup.ini written" : "backup.ini not written");
  return hr;
}

}  // namespace telvo

namespace telvo::testing {
void reset_offline_sessions() {
  offline_session_lock().reset();
  offline_session_lock().reset_timing();
  offline_process_sessions() = 0;
  reset_offline_backend();
  set_replace_step_hook(nullptr);
}
}  // namespace telvo::testing
