// The five classes of the server module.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "telvo/callframe.h"
#include "telvo/interfaces.h"
#include "telvorpc/connection.h"

namespace telvo {

// Counts the module's live objects and server locks.
ModuleCounter& module_counter();

// Answer of a slot whose operation is not built yet: E_NOTIMPL, no error object. The slot is
// noted for the tests (telvo::testing::last_not_served).
HRESULT not_served(unsigned slot);

// Shared by every object of the module: module counting.
class ModuleObject {
 public:
  ModuleObject() { module_counter().object_created(); }
  ~ModuleObject() { module_counter().object_destroyed(); }
  ModuleObject(const ModuleObject&) = delete;
  ModuleObject& operator=(const ModuleObject&) = delete;
};

// The service interface over the local offline database. It answers ITelvo up to the interface
// version of its class (`version`, 1 to 15), the later interfaces never above its served level
// (telvo_served_levels.h).
class CTelvoOffline final : public ComObject<CTelvoOffline, ISupportErrorInfo, ITelvoInit, ITelvoWriteGroup, ITelvo15>,
                            private ModuleObject {
 public:
  static constexpr size_t kDirectorySize = 260;

  explicit CTelvoOffline(unsigned version = 15);
  void final_release();
  HRESULT query(REFIID riid, void** ppv);

  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
  // Stores the path (UTF-8) as the database directory; E_POINTER for null, E_INVALIDARG when
  // it does not fit into 259 bytes (the old directory stays).
  HRESULT SetDatabasePath(const WCHAR* lpszDatabasePath) override;

  // A write group: the writes of the calls between its begin and its end are made durable
  // together, by one commit at the end (and at the end of the session), each call still whole
  // or not at all. Begin: E_FAIL without a session or when the engine grants no transaction,
  // E_UNEXPECTED while a group is open. End: S_OK, S_FALSE when none is open, E_FAIL when the
  // commit failed (the group's writes are then undone).
  HRESULT BeginWriteGroup() override;
  HRESULT EndWriteGroup() override;

  // Tells the hooks about `type` for `call_name` with this object's session count.
  void NotifyHooks(TELVOEVENTTYPE type, const char* call_name);

  const char* database_directory() const { return directory_; }
  // The class that answers: the offline class of this object's interface version, which the
  // routines' error objects name as their source.
  REFCLSID class_id() const { return kTelvoClassIds[version_ - 1].offline; }
  uint32_t session_count() const { return session_count_; }

  // Refreshes the directory's description file at the last close: left alone when it exists
  // and the customer record was not changed, else written with backup type 1.
  HRESULT WriteBackupIni();

  // Every slot of the chain; generated from the slot table.
#include "telvo_chain_methods.inc"

 private:
  // Ends one session. `foreign`: the final release on a thread that does not own the session
  // lock, which gives up the object's lock entry instead of leaving it.
  HRESULT close_session(bool foreign);
  // Undoes a first open that failed: buffers released, counts 0, lock left.
  void abandon_first_open();

  unsigned version_;
  uint32_t session_count_ = 0;
  bool write_group_ = false;
  bool customer_data_ = false;
  void* client_block_ = nullptr;
  void* default_image_ = nullptr;
  char directory_[kDirectorySize] = {};
};

// Reports a failure of the RPC layer as the online class's error object (RpcErrorText).
void ReportRpcFailure(const char* operation, CLIENT* client);

// The service interface over the RPC protocol: ITelvo up to the interface version of its class
// (`version`, 1 to 15), never above its served level.
class CTelvoOnline final : public ComObject<CTelvoOnline, ISupportErrorInfo, ITelvo15>, private ModuleObject {
 public:
  explicit CTelvoOnline(unsigned version = 15);
  void final_release();
  HRESULT query(REFIID riid, void** ppv);
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
  void NotifyHooks(TELVOEVENTTYPE type, const char* call_name);
  uint32_t session_count() const { return session_count_; }
  // The class that answers: the online class of this object's interface version.
  REFCLSID class_id() const { return kTelvoClassIds[version_ - 1].online; }
  // The connection's client handle (null while no session is open).
  CLIENT* client() const { return connection_.handle(); }

  // Every slot of the chain; generated from the slot table.
#include "telvo_chain_methods.inc"

 private:
  // Ends one session; `foreign` as for the offline class.
  HRESULT close_session(bool foreign);
  // Opens a session; the first connects, through `ports` where the record named them.
  HRESULT open_session(TELVOSESSION2* session, telvorpc::Ports ports);

  unsigned version_;
  uint32_t session_count_ = 0;
  telvorpc::CRpcConnection connection_{ReportRpcFailure};
};


// Read access to the process-wide record cache.
class CTelvoCache final : public ComObject<CTelvoCache, ITelvoCache2>, private ModuleObject {
 public:
  CTelvoCache();
  // The last cache object saves the names when one was added.
  void final_release();
  HRESULT query(REFIID riid, void** ppv);
  HRESULT eginfo_get(vs_id_t egid, vs_eginfo_t** ppRet) override;
  HRESULT fpinfo_get(vs_id_t fpid, vs_fpinfo_t** ppRet) override;
  HRESULT xltginfo_get(vs_id_t id, vs_xltginfo_t** ppRet) override;
  HRESULT GetTlnNameEnumerator(IUnknown* punk, IEnumString** ppEnumString) override;
  HRESULT eginfo2_get(vs_id_t egid, vs_eginfo2_t** ppRet) override;
  HRESULT rpportinfo_get(vs_id_t rpportid, vs_rpportinfo_t** ppRet) override;
};

// Backup, restore and reset of the offline database.
class CTelvoDatabase final : public ComObject<CTelvoDatabase, ISupportErrorInfo, ITelvoDatabase, ITelvoInit>,
                             private ModuleObject {
 public:
  // `version`: the interface version of the class it was made as (0: none), whose release the
  // backups it writes name.
  explicit CTelvoDatabase(unsigned version = 0) : version_(version) {}
  HRESULT query(REFIID riid, void** ppv);
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
  HRESULT SetDatabasePath(const WCHAR* lpszDatabasePath) override;
  HRESULT Reset() override;
  HRESULT CreateBackup(const WCHAR* lpszPath, unsigned int uBackupType, vs_backuplabel_t* pBackupLabel,
                       vs_backupcomment_t* pBackupComment, vs_userinfo_t* pUserInfo) override;
  HRESULT RestoreBackup(const WCHAR* lpszPath) override;
  HRESULT ParseBackupIni(const WCHAR* lpszPath, vs_backupinfo_t** ppRet) override;
  const char* database_directory() const { return directory_; }

  // Writes the description file `path` (UTF-8) with the database version of this object's
  // release (ExportDbVersion) and the time of writing; null records are written as empty.
  HRESULT WriteBackupIni(const std::string& path, uint32_t type, const vs_backuplabel_t* label,
                         const vs_backupcomment_t* comment, const vs_userinfo_t* creator,
                         const vs_customerinfo_t* customer);

 private:
  unsigned version_;
  char directory_[CTelvoOffline::kDirectorySize] = {};
};

// The newer session record of an older one: the same fields, system type 0.
TELVOSESSION2 session2_of(const TELVOSESSION& session);
// The session record of OpenSession2 within that of OpenSession3 (the ports left out).
TELVOSESSION2 session2_of(const TELVOSESSION3& session);

// How many offline objects of the process have a session open.
std::atomic<uint32_t>& offline_process_sessions();

// The default database directory: <application data>/Halbrick/Tessavo/Database10. E_FAIL when
// the application-data folder is not available or the path would be too long for the engine.
HRESULT GetDefaultDatabasePath(std::string* path);
// The absolute canonical form of `directory` (the default one when empty), with a trailing slash;
// made a private folder (platform::make_private_dir): E_FAIL, with the refusal in words, when a
// folder on the way belongs to another user or it cannot be made.
HRESULT CreateDatabaseDirectory(const std::string& directory, std::string* working_path);

// Asks a telephone system which protocol versions it serves.
class CTelvoRpcInfo final : public ComObject<CTelvoRpcInfo, ISupportErrorInfo, ITelvoRpcInfo>,
                            private ModuleObject {
 public:
  HRESULT query(REFIID riid, void** ppv);
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
  HRESULT GetVersions(const WCHAR* lpszHostName, ULONG* lpVersMin, ULONG* lpVersMax) override;
};

}  // namespace telvo
