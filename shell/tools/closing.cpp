// Closing connections, disconnecting one system, closing the namespace windows, and writing
// changed offline data back into the backup files it came from.
#include "frvtools/closing.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <optional>
#include <mutex>
#include <string>
#include <vector>

#include "frvtools/description_files.h"
#include "frvtools/error.h"
#include "frvtools/options.h"
#include "frvtools/permissions.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "frvtools/telvo13.h"
#include "frvtools/webconfig.h"
#include "frvtools/zip.h"
#include "frvtools_res.h"
#include "platform/registry/registry.h"
#include "platform/trace.h"
#include "session_state.h"
#include "signon/interfaces.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace ui = platform::ui;
using namespace platform::com;
using systems::ISystem;
using systems::ISystem2;
using systems::ISystemStore;
using systems::ISystemStore2;

namespace {

constexpr int kIdsSaveQuestion = 1748;
constexpr int kIdsSaveCaption = 1749;
constexpr uint32_t kLoginOwner = 1;
constexpr int32_t kLogoutSaveData = 2;
constexpr const char* kRootFolderKey = "CLSID\\{a307142c-06bd-11d3-ad86-00e02935d8c8}";

platform::TraceChannel login_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvtools.login");
  return channel;
}

std::string text_of(int id) { return ui::load_string(ui::ResourceRef{&frvtools_resources()}, id); }

// Raises a failed result with the thread's error object.
void check_thread(HRESULT hr) {
  if (FAILED(hr)) throw FrvComError::from_thread(hr);
}

template <class T>
ComPtr<T> create(const CLSID& clsid, DWORD context) {
  ComPtr<T> object;
  check_thread(CoCreateInstance(clsid, nullptr, context, T::iid, object.put_void()));
  return object;
}

// As create, but a class that is not installed gives null: without the system catalogue or the
// connection manager there is nothing to disconnect or log off.
template <class T>
ComPtr<T> create_if_installed(const CLSID& clsid, DWORD context, const char* what) {
  ComPtr<T> object;
  HRESULT hr = CoCreateInstance(clsid, nullptr, context, T::iid, object.put_void());
  if (hr == platform::com::REGDB_E_CLASSNOTREG) {
    platform::trace(login_channel(), 3, "%s not installed: nothing to close", what);
    return nullptr;
  }
  check_thread(hr);
  return object;
}

// Reports the restart of a system with its address.
void report_restart(ISystem* system) {
  ComPtr<IUnknown> object;
  check_thread(system->GetConnectionObject(kLoginOwner, 0, object.put()));
  auto connection = object ? object.as<signon::IConnection>() : ComPtr<signon::IConnection>();
  if (!connection) throw ComError(E_NOINTERFACE);
  signon::ConnectionDetails details{};
  check_thread(connection->GetConnectionInfo(&details));
  char address[32];
  std::snprintf(address, sizeof address, "%u.%u.%u.%u", details.dwIpAddress >> 24, (details.dwIpAddress >> 16) & 0xFF,
                (details.dwIpAddress >> 8) & 0xFF, details.dwIpAddress & 0xFF);
  FrvReportEvent(frvjournal::EVTTYPE_INFORMATION, frvjournal::EVTID_SYSTEM_RESET, address, nullptr);
}

// Removes a temporary folder when it goes out of scope.
struct TempFolder {
  char path[kFrvMaxPath]{};
  ~TempFolder() {
    if (path[0]) FrvRemoveDirectory(path);
  }
};

// Asks the save-back question for one backup file. Yes writes the data back; the temporary
// system is removed from the store afterwards, except when writing failed: then it stays, so
// the changed data can still be reached, and the error names its database folder.
void save_back(ui::Handle owner, ISystemStore* store, const std::string& path, GUID id) {
  ComPtr<ISystem> system;
  check_thread(store->GetSystem(&id, system.put()));
  if (system->IsOfflineSystem() != S_OK) return;
  std::string folder;
  check_thread(FrvGetDatabasePath(folder, system.get()));
  int answer = ui::message_box(owner, text_of(kIdsSaveQuestion), text_of(kIdsSaveCaption),
                               ui::MB_YESNO | ui::MB_ICONWARNING);
  if (answer == ui::IDYES) {
    FrvPushSystem(system.get());
    try {
      FrvWriteBackupFile(path.c_str(), folder.c_str());
    } catch (const ComError& e) {
      FrvPopSystem();
      std::string text = "The altered system data could not be saved in \"" + path + "\". It remains in \"" +
                         folder + "\".";
      auto* frv = dynamic_cast<const FrvComError*>(&e);
      if (frv && !frv->Description().empty()) text += "\r\n\r\n" + frv->Description();
      FrvError(e.error(), text.c_str());
      throw;
    }
    FrvPopSystem();
  }
  system = nullptr;
  store->RemoveSystem(&id);
}

bool is_zero(const GUID& id) {
  static const GUID zero{};
  return std::memcmp(&id, &zero, sizeof id) == 0;
}

// Takes the remembered backup files under the lock and asks about each outside it; the entries
// whose save-back failed are remembered again (unless the path was remembered anew meanwhile).
void close_backup_files(ui::Handle owner) {
  std::map<std::string, GUID> files;
  {
    std::lock_guard lock(frvtools::detail::backup_file_lock());
    files.swap(frvtools::detail::backup_files());
  }
  ComPtr<ISystemStore> store;
  std::map<std::string, GUID> failed;
  for (const auto& [path, id] : files) {
    if (is_zero(id)) continue;
    try {
      if (!store) store = create<ISystemStore>(systems::CLSID_SystemStore, CLSCTX_ALL);
      save_back(owner, store.get(), path, id);
    } catch (const ComError& e) {
      FrvReportError(owner, e);
      failed.emplace(path, id);
    }
  }
  std::lock_guard lock(frvtools::detail::backup_file_lock());
  for (const auto& entry : failed) frvtools::detail::backup_files().insert(entry);
}

std::mutex& closers_lock() {
  static std::mutex m;
  return m;
}
std::map<int, frvtools::NamespaceWindowCloser>& closers() {
  static std::map<int, frvtools::NamespaceWindowCloser> c;
  return c;
}

}  // namespace

HRESULT FrvDisconnectDialog(ui::Handle owner, bool saveAllowed, bool resetCaption, int& choice) {
  CFrvOptions options;
  bool have_options = SUCCEEDED(FrvGetOptions(&options));
  if (choice != 0 && choice != 1) choice = have_options ? (options.bSaveSystemData ? 1 : 0) : 1;
  if (have_options && !options.bMaintenanceRecords) return S_OK;
  ComPtr<IFrvDisconnectDialog> dialog;
  HRESULT hr = CoCreateInstance(CLSID_FrvDisconnectDialog, nullptr, CLSCTX_ALL, IFrvDisconnectDialog::iid,
                                dialog.put_void());
  if (FAILED(hr)) return hr;
  if (!dialog) return E_NOINTERFACE;
  ComPtr<ISystem> system;
  FrvGetCurrentSystem(system.put());
  hr = dialog->DoModalEx(owner, system.get(), saveAllowed, resetCaption, choice);
  if (hr != S_OK) return hr;
  choice = dialog->GetSaveData() == S_OK ? 1 : 0;
  return S_OK;
}

namespace {

// A logon of the program's login owner the connection manager holds, and the logins of this
// program on it where the manager tells them (each program of the user counts its own there).
struct HeldLogon {
  ComPtr<signon::IConnection> connection;
  uint32_t logins = 0;              // of every program
  std::optional<uint32_t> program;  // this program's
};

// The logons of the login owner the manager lists, or its failure.
HRESULT held_logons(signon::IConnectionManager* manager, std::vector<HeldLogon>& out) {
  ComPtr<signon::IEnumConnection> connections;
  const HRESULT listed = manager->EnumConnections(connections.put());
  if (FAILED(listed) || !connections) return FAILED(listed) ? listed : E_UNEXPECTED;
  for (;;) {
    ComPtr<IUnknown> object;
    ULONG fetched = 0;
    if (FAILED(connections->Next(1, object.put(), &fetched)) || fetched == 0 || !object) break;
    auto connection = object.as<signon::IConnection>();
    signon::ConnectionDescriptor descriptor{};
    signon::ConnectionState state{};
    if (!connection || FAILED(connection->GetDescriptor(&descriptor)) || descriptor.dwID != kLoginOwner) continue;
    if (FAILED(connection->GetState(&state)) || !state.bLoggedIn) continue;
    HeldLogon logon{connection, state.dwLogins, std::nullopt};
    uint32_t program = 0;
    if (auto own = object.as<signon::IProgramLogins>(); own && own->GetProgramLogins(&program) == S_OK)
      logon.program = program;
    out.push_back(std::move(logon));
  }
  return S_OK;
}

// Set while a window's connections were closed ahead of its close (ConnectionsClosedAhead).
std::atomic<int> g_closed_ahead{0};

}  // namespace

HRESULT FrvCloseConnections(ui::Handle owner) {
  if (g_closed_ahead.load() > 0) return S_OK;
  return frvtools::close_connections(owner, nullptr);
}

frvtools::ConnectionsClosedAhead::ConnectionsClosedAhead(ui::Handle owner) {
  close_connections(owner, &cancelled_);
  if (!cancelled_) ++g_closed_ahead;
}

frvtools::ConnectionsClosedAhead::~ConnectionsClosedAhead() {
  if (!cancelled_) --g_closed_ahead;
}

HRESULT frvtools::close_connections(ui::Handle owner, bool* cancelled) {
  if (cancelled) *cancelled = false;
  FrvEndWebServers();
  close_backup_files(owner);
  try {
    // The question is asked at most once; a later step reuses the answer.
    bool asked = false;
    int choice = 2;
    auto ask = [&]() -> HRESULT {
      if (asked) return S_OK;
      HRESULT hr = FrvDisconnectDialog(owner, true, false, choice);
      if (hr == S_OK) asked = true;
      if (hr == S_FALSE && cancelled) *cancelled = true;
      return hr;
    };
    auto store = create_if_installed<ISystemStore2>(systems::CLSID_SystemStore, CLSCTX_ALL, "system catalogue");
    const bool connected = store && store->HasConnectedSystems() == S_OK;
    auto manager =
        create_if_installed<signon::IConnectionManager>(signon::CLSID_ConnectionManager, CLSCTX_ALL, "connection manager");
    std::vector<HeldLogon> logons;
    const HRESULT listed = manager ? held_logons(manager.get(), logons) : S_OK;

    // Another program of the user still uses a logon: this program logs out its own logins
    // only, and the logons end with the last program's. The question is asked when a logon ends.
    const bool shared = SUCCEEDED(listed) && std::any_of(logons.begin(), logons.end(), [](const HeldLogon& l) {
                          return l.program && *l.program < l.logins;
                        });
    if (shared && std::all_of(logons.begin(), logons.end(), [](const HeldLogon& l) { return l.program.has_value(); })) {
      const bool ends = std::any_of(logons.begin(), logons.end(),
                                    [](const HeldLogon& l) { return *l.program != 0 && *l.program >= l.logins; });
      if (ends) {
        HRESULT hr = ask();
        if (hr != S_OK) return hr;
      }
      frvtools::detail::release_current_systems();
      if (store) check_thread(store->Reset());
      frvtools::detail::clear_permission_cache();
      HRESULT result = S_FALSE;
      for (const HeldLogon& l : logons) {
        for (uint32_t i = 0; i < *l.program; ++i) {
          int32_t flags = *l.program >= l.logins && choice == 1 ? kLogoutSaveData : 0;
          const HRESULT hr = l.connection->Logout(&flags);
          if (FAILED(hr)) {
            result = hr;
            break;
          }
          if (result == S_FALSE) result = S_OK;
        }
      }
      return result;
    }

    if (connected) {
      HRESULT hr = ask();
      if (hr != S_OK) return hr;
      check_thread(store->DisconnectAllSystems(kLoginOwner, 0, choice == 1));
    }
    frvtools::detail::release_current_systems();
    if (store) check_thread(store->Reset());

    if (!manager) {
      frvtools::detail::clear_permission_cache();
      return S_OK;
    }
    if (FAILED(listed) && !connected) {
      // No system is logged on (a logon refused, a manager that never started): a manager that
      // cannot be reached holds no logon of this run, so there is nothing to close or to tell.
      platform::trace(login_channel(), 3, "connection manager not reached (0x%08X): no logon to close",
                      static_cast<unsigned>(listed));
      SetErrorInfo(0, nullptr);
      frvtools::detail::clear_permission_cache();
      return S_OK;
    }
    check_thread(listed);
    int32_t flags = 0;
    // Only the first logon of the owner is asked about (logged in when the walk was made).
    if (!logons.empty()) {
      HRESULT hr = ask();
      if (hr != S_OK) return hr;
      if (choice == 1) flags |= kLogoutSaveData;
    }
    frvtools::detail::clear_permission_cache();
    return manager->LogoffAll(kLoginOwner, &flags);
  } catch (const ComError& e) {
    return FrvReportError(owner, e);
  } catch (int code) {
    return code;
  }
}

void FrvDisconnectSystem(const GUID& system, bool force, bool reset, bool restart, bool saveData) {
  ComPtr<ISystemStore> store;
  HRESULT hr = CoCreateInstance(systems::CLSID_SystemStore, nullptr, CLSCTX_ALL, ISystemStore::iid, store.put_void());
  if (FAILED(hr)) {
    FrvReportCIErrorEvent(systems::CLSID_SystemStore, ISystemStore::iid, hr);
    throw ComError(hr);
  }
  GUID id = system;
  ComPtr<ISystem> target;
  check_thread(store->GetSystem(&id, target.put()));
  if (reset) {
    ComPtr<IUnknown> object;
    check_thread(target->GetConnectionObject(kLoginOwner, 0, object.put()));
    auto connection = object ? object.as<signon::IConnection4>() : ComPtr<signon::IConnection4>();
    if (!connection) throw ComError(E_NOINTERFACE);
    check_thread(connection->Reset());
  } else {
    if (restart) report_restart(target.get());
    auto target2 = target.as<ISystem2>();
    if (!target2) throw ComError(E_NOINTERFACE);
    check_thread(target2->Disconnect2(kLoginOwner, force, restart, saveData));
  }
  frvtools::detail::clear_permission_cache();
}

HRESULT FrvPostCloseMessage(bool force, bool reset) {
  HRESULT result = S_OK;
  if (reset) {
    platform::trace(login_channel(), 3, "initiating system reset");
    try {
      ComPtr<ISystem> system;
      if (FAILED(FrvGetCurrentSystem(system.put()))) return E_FAIL;
      report_restart(system.get());
      auto system2 = system.as<ISystem2>();
      if (!system2) return E_FAIL;
      result = system2->Disconnect2(kLoginOwner, force, true, false);
      if (FAILED(result)) return E_FAIL;
    } catch (const ComError&) {
      return E_FAIL;
    }
  }
  frvtools::close_namespace_windows();
  return result;
}

bool FrvIsNamespaceWindowTitle(const std::string& title) {
  auto name = platform::registry::get_string(platform::registry::Hive::ClassesRoot, kRootFolderKey, "");
  if (!name || name->empty()) return false;
  std::string display = name->substr(0, 256);
  for (const std::string& prefix : {display, "Explorer - " + display, "Exploring - " + display})
    if (title.compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

void FrvWriteBackupFile(const char* backup, const char* databaseFolder) {
  vs_backupinfo_t description{};
  HRESULT hr = FrvParseBackupIni(backup, &description);
  if (FAILED(hr)) throw FrvComError::from_thread(hr);

  // The class choice throws an unusable interface version as a bare HRESULT.
  CLSID clsid{};
  try {
    clsid = FrvGetBestTelvoDatabaseCLSID();
  } catch (int code) {
    throw ComError(code);
  }
  auto database = create<telvo::ITelvoDatabase>(clsid, 0x40004);
  auto init = database.as<telvo::ITelvoInit>();
  if (!init) throw ComError(E_FAIL);
  check_thread(init->SetDatabasePath(utf8_to_utf16(databaseFolder).c_str()));

  TempFolder temp;
  if (FAILED(FrvCreateTempDirectory(temp.path))) {
    FrvReportWin32ErrorEvent("CreateDirectory");
    throw ComError(E_FAIL);
  }
  check_thread(database->CreateBackup(utf8_to_utf16(temp.path).c_str(), description.backuptype,
                                      &description.backuplabel, &description.backupcomment, &description.creator));
  // FrvZip writes beside the old file and renames over it only once the archive is complete.
  std::vector<std::string> names;
  if (DIR* d = ::opendir(temp.path)) {
    while (dirent* e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    ::closedir(d);
  }
  std::vector<const char*> list;
  for (const std::string& n : names) list.push_back(n.c_str());
  FrvZip2(backup, temp.path, static_cast<int>(list.size()), list.data());
}

namespace frvtools {

int add_namespace_window_closer(NamespaceWindowCloser closer) {
  static int next = 0;
  std::lock_guard lock(closers_lock());
  closers()[++next] = std::move(closer);
  return next;
}

void remove_namespace_window_closer(int cookie) {
  std::lock_guard lock(closers_lock());
  closers().erase(cookie);
}

void close_namespace_windows() {
  std::vector<NamespaceWindowCloser> copy;
  {
    std::lock_guard lock(closers_lock());
    for (const auto& entry : closers()) copy.push_back(entry.second);
  }
  for (const auto& closer : copy) closer(FrvIsNamespaceWindowTitle);
}

}  // namespace frvtools

bool FrvRunOnChosenSystem(const std::function<void()>& body) {
  ComPtr<ISystemStore> store;
  check(CoCreateInstance(systems::CLSID_SystemStore, nullptr, CLSCTX_ALL, ISystemStore::iid, store.put_void()));
  GUID id{};
  ComPtr<IUnknown> connection;
  HRESULT hr = store->LoginDialog(&id, nullptr, connection.put());
  check(hr);
  if (hr != S_OK) return false;  // the user cancelled the log-on
  ComPtr<ISystem> system;
  check(store->GetSystem(&id, system.put()));
  FrvSystemToken token = 0;
  check(FrvPushSystem(system.get(), &token));
  try {
    body();
  } catch (...) {
    FrvPopSystem(token);
    system->Disconnect(kLoginOwner);  // the log-off of a failed run; its own failure is not the news
    throw;
  }
  FrvPopSystem(token);
  check(system->Disconnect(kLoginOwner));
  return true;
}
