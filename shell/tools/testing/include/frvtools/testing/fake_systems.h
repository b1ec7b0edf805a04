// Fakes of the system manager and the connection manager: a system, a group, the catalogue
// (store) and a connection. Their state is public so that tests arrange it directly; every
// call is recorded by name, and failures set the thread's error object as the real ones do.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "frvtools/testing/scripted.h"
#include "signon/interfaces.h"
#include "systems/interfaces.h"

namespace frvtools::testing {

using namespace systems;
using namespace signon;

// Names in the order the methods were called.
class CallLog {
 public:
  void note(const char* name) {
    std::lock_guard g(mutex_);
    names_.emplace_back(name);
  }
  std::vector<std::string> names() const {
    std::lock_guard g(mutex_);
    return names_;
  }
  size_t count(const std::string& name) const {
    std::lock_guard g(mutex_);
    size_t n = 0;
    for (const auto& s : names_) n += s == name;
    return n;
  }
  void clear_names() {
    std::lock_guard g(mutex_);
    names_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> names_;
};

// An offline (CONNTYPE_OFFLINE) or online (CONNTYPE_ETHERNET) system record with the given
// name, id and, for offline systems, release.
SYSTEMINFO make_system_info(const GUID& id, const char16_t* name, bool offline, uint32_t major = 4,
                            uint32_t minor = 0);

class FakeConnection
    : public platform::com::ComObject<FakeConnection, IConnection4, signon::IProgramLogins, ISupportErrorInfo>,
      public CallLog {
 public:
  HRESULT query(REFIID riid, void** ppv);
  HRESULT InterfaceSupportsErrorInfo(REFIID) override { return S_OK; }
  HRESULT GetProgramLogins(uint32_t* logins) override;
  IUnknown* unknown() { return static_cast<IConnection*>(this); }

  HRESULT Login(LoginPassword* password) override;
  HRESULT Logout(int32_t* options) override;
  HRESULT GetSessionCount(int32_t* count) override;
  HRESULT GetDescriptor(ConnectionDescriptor* descriptor) override;
  HRESULT GetConnectionInfo(ConnectionDetails* details) override;
  HRESULT GetState(ConnectionState* state) override;
  HRESULT AddLogoutOptions(int32_t options) override;
  HRESULT Login2(LoginCredentials* credentials) override;
  HRESULT GetConnectionInfo2(ConnectionDetails2* details) override;
  HRESULT Reset() override;
  HRESULT GetLogin(WCHAR* user, uint32_t user_size, WCHAR* password, uint32_t password_size) override;

  bool answers_connection3 = true;  // IConnection2 and IConnection3
  bool answers_connection4 = true;
  bool logged_in = true;
  uint32_t logins = 1;
  ConnectionDetails details{};      // handed out while logged in
  uint32_t user_id = 0;             // dwUserID of GetConnectionInfo2
  ConnectionDescriptor descriptor{};
  int32_t session_count = 1;
  HRESULT session_count_result = S_OK;
  std::u16string user_name, password;
  int32_t logout_options = 0;       // what Logout and AddLogoutOptions gathered
  // Set: the connection tells this program's share of its logins (IProgramLogins), which its
  // logouts take back.
  std::optional<uint32_t> program_logins;
  HRESULT failure = S_OK;           // when failed, every method answers it (with error info)
  HRESULT logout_failure = S_OK;    // when failed, Logout alone answers it
};

// The connection manager over a list of fake connections: EnumConnections walks `connections`,
// LogoffAll records the flags and logs out the owner's connections.
class FakeConnectionManager : public platform::com::ComObject<FakeConnectionManager, IConnectionManager>,
                              public CallLog {
 public:
  HRESULT query(REFIID riid, void** ppv);
  HRESULT GetConnection(ConnectionDescriptor* descriptor, IUnknown** out) override;
  HRESULT EnumConnections(IEnumConnection** out) override;
  HRESULT LogoffAll(uint32_t owner, int32_t* flags) override;

  std::vector<platform::com::ComPtr<FakeConnection>> connections;
  std::vector<int32_t> logoffs;  // the flags of every LogoffAll
  HRESULT enum_failure = S_OK;   // when failed, EnumConnections answers it (with error info)
};

class FakeSystem : public platform::com::ComObject<FakeSystem, ISystem3, ISupportErrorInfo>, public CallLog {
 public:
  explicit FakeSystem(const SYSTEMINFO& i = {}) : info(i) {}
  HRESULT query(REFIID riid, void** ppv);
  HRESULT InterfaceSupportsErrorInfo(REFIID) override { return S_OK; }
  IUnknown* unknown() { return static_cast<ISystem*>(this); }

  HRESULT GetSystemInfo(SYSTEMINFO* out) override;
  HRESULT SetSystemInfo(SYSTEMINFO* in) override;
  HRESULT SetParent(GUID* group) override;
  HRESULT IsConnected(uint32_t uID, DWORD dwLoginOptions) override;
  HRESULT Connect(int32_t hwnd, LOGININFO* login, IUnknown** connection) override;
  HRESULT Disconnect(uint32_t uID) override;
  HRESULT IsOfflineSystem() override;
  HRESULT GetConnectionObject(uint32_t uID, DWORD dwLoginOptions, IUnknown** out) override;
  HRESULT IsChild(GUID* group) override;
  HRESULT GetPort(port_t port, uint32_t* number) override;
  HRESULT Disconnect2(uint32_t uID, int32_t force, int32_t doRestart, int32_t doSaveDB) override;
  HRESULT GetOzkVersion(ULONG* version) override;
  HRESULT SetPort(port_t port, uint32_t number) override;

  SYSTEMINFO info;
  GUID parent{};                    // the group the system lies in (all zero = top level)
  bool answers_system2 = true;
  bool answers_system3 = true;
  bool logged_in = false;           // IsConnected
  // With this set, IsConnected answers S_OK only for the login ids Connect logged in with.
  bool login_ids_matter = false;
  std::set<uint32_t> logged_in_ids;
  // The options the logon was made with: as with the connection manager, a query asking for
  // options the logon lacks finds no logged-on connection (0 asks for none), and
  // GetConnectionObject has no connection object for it.
  uint32_t logged_in_options = ~0u;
  HRESULT connect_result = S_OK;    // Connect: S_OK logs in, S_FALSE = cancelled, or a failure
  std::vector<LOGININFO> logins;    // every Connect request, with...
  std::vector<int32_t> login_windows;  // ...its owner window
  // GetOzkVersion: the release word (major << 24 | minor << 16 | build) and the result;
  // by default derived from the offline record or the connection's details.
  bool ozk_known = true;
  HRESULT ozk_failure = S_OK;
  std::map<port_t, uint32_t> ports;
  platform::com::ComPtr<FakeConnection> connection;  // GetConnectionObject; null = E_FAIL
  std::vector<int32_t> disconnects;                  // Disconnect2 as force*100 + restart*10 + save
  HRESULT failure = S_OK;           // when failed, every method answers it (with error info)
};

class FakeSystemStore;

class FakeGroup : public platform::com::ComObject<FakeGroup, ISystemGroup, ISupportErrorInfo> {
 public:
  FakeGroup(FakeSystemStore* store, const GUID& id);
  ~FakeGroup() override;
  HRESULT query(REFIID riid, void** ppv);
  HRESULT InterfaceSupportsErrorInfo(REFIID) override { return S_OK; }
  IUnknown* unknown() { return static_cast<ISystemGroup*>(this); }

  HRESULT GetSystemGroupInfo(SYSTEMGROUPINFO* info) override;
  HRESULT EnumSYSTEMINFO(IEnumSYSTEMINFO** out) override;
  HRESULT EnumSYSTEMGROUPINFO(IEnumSYSTEMGROUPINFO** out) override;
  HRESULT CreateSystem(SYSTEMINFO* info) override;
  HRESULT CreateSystemGroup(SYSTEMGROUPINFO* info) override;
  HRESULT SetSystemGroupInfo(SYSTEMGROUPINFO* info) override;
  HRESULT SetParent(GUID* group) override;
  HRESULT IsChild(GUID* group) override;
  HRESULT HasChildren() override;

 private:
  FakeSystemStore* store_;  // holds a reference
  GUID id_;
};

// The catalogue: systems (FakeSystem objects, handed out by GetSystem) and group records below
// the top-level group "ZLT" (all-zero id). Temporary systems are left out of enumerations.
class FakeSystemStore
    : public platform::com::ComObject<FakeSystemStore, ISystemStore2, ISupportErrorInfo>,
      public CallLog {
 public:
  FakeSystemStore();
  HRESULT query(REFIID riid, void** ppv);
  HRESULT InterfaceSupportsErrorInfo(REFIID) override { return S_OK; }
  IUnknown* unknown() { return static_cast<ISystemStore*>(this); }

  // Adds a system below `parent` and returns it.
  platform::com::ComPtr<FakeSystem> add_system(const SYSTEMINFO& info, const GUID& parent = {});
  // Adds a group below `parent`.
  void add_group(const GUID& id, const char16_t* name, const GUID& parent = {});

  HRESULT EnumSYSTEMINFO(IEnumSYSTEMINFO** out) override;
  HRESULT GetSystemGroup(GUID* id, ISystemGroup** out) override;
  HRESULT GetSystem(GUID* id, ISystem** out) override;
  HRESULT Import(WCHAR* path, GUID* parent) override;
  HRESULT Export(WCHAR* path, GUID* parent, int32_t recurse) override;
  HRESULT Save() override;
  HRESULT RemoveSystem(GUID* id) override;
  HRESULT RemoveSystemGroup(GUID* id) override;
  HRESULT EditSystem(GUID* id) override;
  HRESULT EditSystemGroup(GUID* id) override;
  HRESULT LoginDialog(GUID* id, LOGININFO* info, IUnknown** connection) override;
  HRESULT IsSystem(GUID* id) override;
  HRESULT IsSystemGroup(GUID* id) override;
  HRESULT Repair() override;
  HRESULT Reset() override;
  HRESULT DisconnectAllSystems(uint32_t uID, int32_t doRestart, int32_t doSaveDB) override;
  HRESULT HasConnectedSystems() override;

  struct Group {
    SYSTEMGROUPINFO info;
    GUID parent;
  };
  std::map<std::string, platform::com::ComPtr<FakeSystem>> systems;  // by id in registry form
  std::map<std::string, Group> groups;                               // the top-level group included
  HRESULT edit_result = S_OK;     // EditSystem and EditSystemGroup
  HRESULT import_result = S_OK;   // Import (records the path)
  std::vector<std::u16string> imported, exported;
  int saves = 0, resets = 0;
  uint32_t next_id = 1;           // Data1 of the next created system or group
  HRESULT login_result = E_NOTIMPL;  // LoginDialog (S_OK: the user logged on to `login_id`)
  GUID login_id{};
};

}  // namespace frvtools::testing
