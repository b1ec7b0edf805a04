// The five classes of the server module.
#pragma once

#include <cstdint>

#include "telvo/callframe.h"
#include "telvo/interfaces.h"

namespace telvo {

// Counts the module's live objects and server locks.
ModuleCounter& module_counter();

// Shared by every object of the module: module counting.
class ModuleObject {
 public:
  ModuleObject() { module_counter().object_created(); }
  ~ModuleObject() { module_counter().object_destroyed(); }
  ModuleObject(const ModuleObject&) = delete;
  ModuleObject& operator=(const ModuleObject&) = delete;
};

// The service interface over the local offline database.
class CTelvoOffline final : public ComObject<CTelvoOffline, ISupportErrorInfo, ITelvoInit, ITelvo10>,
                            private ModuleObject {
 public:
  static constexpr size_t kDirectorySize = 260;

  CTelvoOffline();
  void final_release();
  HRESULT query(REFIID riid, void** ppv);

  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
  // Stores the path (UTF-8) as the database directory; E_POINTER for null, E_INVALIDARG when
  // it does not fit into 259 bytes (the old directory stays).
  HRESULT SetDatabasePath(const WCHAR* lpszDatabasePath) override;

  // Tells the hooks about `type` for `call_name` with this object's session count.
  void NotifyHooks(TELVOEVENTTYPE type, const char* call_name);

  const char* database_directory() const { return directory_; }
  uint32_t session_count() const { return session_count_; }

 private:
  uint32_t session_count_ = 0;
  bool customer_data_ = false;
  void* client_block_ = nullptr;
  void* default_image_ = nullptr;
  char directory_[kDirectorySize] = {};
};

// The service interface over the RPC protocol.
class CTelvoOnline final : public ComObject<CTelvoOnline, ISupportErrorInfo, ITelvo10>, private ModuleObject {
 public:
  CTelvoOnline();
  void final_release();
  HRESULT query(REFIID riid, void** ppv);
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
  void NotifyHooks(TELVOEVENTTYPE type, const char* call_name);
  uint32_t session_count() const { return session_count_; }

 private:
  uint32_t session_count_ = 0;
};

// Read access to the process-wide record cache.
class CTelvoCache final : public ComObject<CTelvoCache, ITelvoCache2>, private ModuleObject {
 public:
  HRESULT query(REFIID riid, void** ppv);
};

// Backup, restore and reset of the offline database.
class CTelvoDatabase final : public ComObject<CTelvoDatabase, ISupportErrorInfo, ITelvoDatabase, ITelvoInit>,
                             private ModuleObject {
 public:
  HRESULT query(REFIID riid, void** ppv);
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
  HRESULT SetDatabasePath(const WCHAR* lpszDatabasePath) override;
  const char* database_directory() const { return directory_; }

 private:
  char directory_[CTelvoOffline::kDirectorySize] = {};
};

// Asks a telephone system which protocol versions it serves.
class CTelvoRpcInfo final : public ComObject<CTelvoRpcInfo, ISupportErrorInfo, ITelvoRpcInfo>,
                            private ModuleObject {
 public:
  HRESULT query(REFIID riid, void** ppv);
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
  HRESULT GetVersions(const WCHAR* lpszHostName, ULONG* lpVersMin, ULONG* lpVersMax) override;
};

}  // namespace telvo
