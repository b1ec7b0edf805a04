// Reaching the current system and opening service sessions for it.
#include "frvtools/service_calls.h"
#include "frvtools/session.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "frvtools/server_choice.h"
#include "frvtools/system.h"
#include "frvtools/telvo13.h"
#include "frvtools/texts.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "platform/paths.h"
#include "platform/proc.h"
#include "platform/system_wait.h"
#include "platform/trace.h"
#include "session_state.h"
#include "signon/interfaces.h"
#include "ui/window.h"

using namespace platform::com;
using namespace systems;

namespace frvtools::detail {

std::recursive_mutex& backup_file_lock() {
  static auto* lock = new std::recursive_mutex;
  return *lock;
}

std::map<std::string, GUID>& backup_files() {
  static auto* files = new std::map<std::string, GUID>;
  return *files;
}

}  // namespace frvtools::detail

namespace {

// Written by the view that becomes active, read by any thread.
std::atomic<platform::ui::Handle> g_shell_view{0};

platform::TraceChannel login_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvtools.login");
  return channel;
}

ComPtr<ISystem> current_or_throw() {
  ComPtr<ISystem> system;
  if (FAILED(FrvGetCurrentSystem(system.put()))) throw ComError(E_FAIL);
  return system;
}

// `text` (at most `max_chars` characters) in UTF-8, cut to the N - 1 bytes the field holds on a
// whole character, zero-filled.
template <size_t N>
void narrow_into(char (&field)[N], const WCHAR* text, size_t max_chars) {
  std::u16string wide;
  for (size_t i = 0; i < max_chars && text[i]; ++i) wide.push_back(text[i]);
  std::string narrow = utf16_to_utf8(wide);
  size_t n = std::min(narrow.size(), N - 1);
  while (n > 0 && n < narrow.size() && (static_cast<unsigned char>(narrow[n]) & 0xC0) == 0x80) --n;
  std::memset(field, 0, N);
  std::memcpy(field, narrow.data(), n);
}

// The host text of an online system: its address for remote-management systems, else the
// address its connection reports, most significant byte first.
std::string host_of(ISystem* system, const SYSTEMINFO& info) {
  if (info.attributes & (SYSTEM_ATTRIBUTE_QRV | SYSTEM_ATTRIBUTE_QRV_CONNECTION)) {
    char text[100];
    narrow_into(text, info.ethernetparam.szIpAddr, std::size(info.ethernetparam.szIpAddr));
    return text;
  }
  ComPtr<IUnknown> object;
  check(system->GetConnectionObject(1, 0, object.put()));
  ComPtr<signon::IConnection> connection;
  check(object->QueryInterface(signon::IConnection::iid, connection.put_void()));
  signon::ConnectionDetails details{};
  check(connection->GetConnectionInfo(&details));
  uint32_t a = details.dwIpAddress;
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
  return text;
}

}  // namespace

void FrvEnsureSystemConnection() {
  ComPtr<ISystem> system = current_or_throw();
  if (check(system->IsOfflineSystem()) == S_OK) return;
  if (check(system->IsConnected(1, 0)) == S_OK) return;
  // An action that found its system unreachable (and said so) offers no logon again.
  if (platform::action_given_up()) throw ComError(FRV_E_LOGON_CANCELLED);
  LOGININFO login{LIF_OPTIONS | LIF_ID, 3, 1};
  if (check(system->Connect(static_cast<int32_t>(FrvGetCurrentExplorerWindow()), &login, nullptr)) == S_FALSE)
    throw ComError(FRV_E_LOGON_CANCELLED);
}

HRESULT FrvGetDatabasePath(std::string& path, ISystem* system) {
  ComPtr<ISystem> held;
  if (!system) {
    if (FAILED(FrvGetCurrentSystem(held.put()))) return E_FAIL;
    system = held.get();
  }
  SYSTEMINFO info{};
  if (FAILED(system->GetSystemInfo(&info))) return E_FAIL;
  if (info.conntype != CONNTYPE_OFFLINE) return E_INVALIDARG;
  std::string data;
  try {
    data = platform::app_data_dir();
  } catch (const std::exception&) {
    data.clear();
  }
  if (data.empty() || !platform::make_directories(data)) {
    platform::trace(login_channel(), 1, "SHGetSpecialFolderPath failed for some reason");
    return E_FAIL;
  }
  path = data + "/Halbrick/Tessavo/" + guid_to_string(info.id);
  return S_OK;
}

HRESULT FrvGetDatabasePath(char* path, ISystem* system) {
  if (!path) return E_POINTER;
  std::string text;
  HRESULT hr = FrvGetDatabasePath(text, system);
  if (SUCCEEDED(hr) && text.size() >= kFrvMaxPath) {
    platform::trace(login_channel(), 1, "database path too long: %s", text.c_str());
    hr = E_FAIL;
  }
  if (FAILED(hr)) {
    path[0] = 0;
    return hr;
  }
  std::memcpy(path, text.c_str(), text.size() + 1);
  return hr;
}

namespace {

// The online systems whose session could not be opened, by id, with the text the user was given
// (or is to be given) about it; a system leaves once a session of it opens again.
struct Unreachable {
  std::string text;
  bool told = false;
};
struct GuidOrder {
  bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof a) < 0; }
};
constexpr uint32_t kIdsSystemUnreachable = 29513, kIdsSystemNoAnswerWithin = 29514, kIdsDatabaseHeldBy = 29515,
                   kIdsDatabaseHeld = 29516;
// The offline class's answer for a database another program holds open (its lock on the folder):
// HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION).
constexpr HRESULT kDatabaseInUse = make_hresult(0x80070020);
std::mutex g_unreachable_lock;
std::map<GUID, Unreachable, GuidOrder> g_unreachable;
std::function<void()> g_logon_reset_observer;  // under g_unreachable_lock

// "The telephone system ... cannot be reached" with the system's name and address; when the
// person's action ran out of time rather than the system refusing, "... gave no answer within
// 30 s" (the program's own bound, which says nothing of whether the system is there).
std::string unreachable_text(const SYSTEMINFO& info, const std::string& host) {
  const auto bound = platform::action_length();
  const bool own_bound = bound && platform::action_spent(platform::action_end()) && !platform::action_cancelled();
  std::string text = frvtools::load_text(own_bound ? kIdsSystemNoAnswerWithin : kIdsSystemUnreachable);
  std::u16string name;
  for (size_t i = 0; i < std::size(info.szName) && info.szName[i]; ++i) name.push_back(info.szName[i]);
  std::vector<std::pair<std::string, std::string>> marks{{"%1", utf16_to_utf8(name)}, {"%2", host}};
  if (own_bound) marks.emplace_back("%3", platform::duration_text(*bound));
  for (const auto& [mark, value] : marks)
    if (auto at = text.find(mark); at != std::string::npos) text.replace(at, 2, value);
  return text;
}

// "The offline database of ... is open in another program (NAME, process PID) ..." for the
// offline system `system`.
std::string database_held_text(const SYSTEMINFO& info, ISystem* system) {
  std::string path;
  std::optional<platform::LockHolder> holder;
  if (SUCCEEDED(FrvGetDatabasePath(path, system))) holder = platform::flock_holder(path);
  std::string text = frvtools::load_text(holder ? kIdsDatabaseHeldBy : kIdsDatabaseHeld);
  std::u16string name;
  for (size_t i = 0; i < std::size(info.szName) && info.szName[i]; ++i) name.push_back(info.szName[i]);
  std::vector<std::pair<std::string, std::string>> marks{{"%1", utf16_to_utf8(name)}};
  if (holder) {
    marks.emplace_back("%2", holder->name);
    marks.emplace_back("%3", holder->pid);
  }
  for (const auto& [mark, value] : marks)
    if (auto at = text.find(mark); at != std::string::npos) text.replace(at, 2, value);
  return text;
}

// Notes how opening a session of a system went: `text` (when there is one) is what the person
// is told, once until a session of that system opens again.
std::optional<std::string> note_session(const SYSTEMINFO& info, HRESULT hr, const std::function<std::string()>& text) {
  std::lock_guard hold(g_unreachable_lock);
  if (SUCCEEDED(hr)) g_unreachable.erase(info.id);
  if (SUCCEEDED(hr) || !text) return std::nullopt;
  const std::string told = text();
  auto& u = g_unreachable[info.id];
  if (u.text != told) u = Unreachable{told};
  return told;
}

}  // namespace

void FrvSetLogonResetObserver(std::function<void()> observer) {
  std::lock_guard hold(g_unreachable_lock);
  g_logon_reset_observer = std::move(observer);
}

bool FrvUnreachableAlreadyTold(const std::string& text) {
  std::lock_guard hold(g_unreachable_lock);
  for (auto& [id, u] : g_unreachable) {
    if (u.text != text) continue;
    const bool told = u.told;
    u.told = true;
    return told;
  }
  return false;
}

HRESULT FrvBeginTelvoSession(IUnknown* server, DWORD timeout) {
  if (!server) throw ComError(E_INVALIDARG);
  ComPtr<telvo::ITelvo> telvo;
  HRESULT hr = server->QueryInterface(telvo::ITelvo::iid, telvo.put_void());
  if (hr == E_NOINTERFACE) throw ComError(E_INVALIDARG);
  check(hr);

  telvo::TELVOSESSION3 block;
  std::memset(&block, 0, sizeof block);
  block.dwTimeout = timeout;

  ComPtr<ISystem> system = current_or_throw();
  SYSTEMINFO info{};
  check(system->GetSystemInfo(&info));

  if (info.conntype == CONNTYPE_OFFLINE) {
    block.uCountry = info.offlineparam.uCountry;
    block.uLanguage = info.offlineparam.uLanguage;
    block.uSystemType = info.offlineparam.uSystemType;
    narrow_into(block.szBaseNum, info.offlineparam.szBaseNum, std::size(info.offlineparam.szBaseNum));
    ComPtr<telvo::ITelvoInit> init;
    if (SUCCEEDED(server->QueryInterface(telvo::ITelvoInit::iid, init.put_void()))) {
      std::string path;
      if (FAILED(FrvGetDatabasePath(path, system.get()))) throw HRESULT(E_FAIL);
      check(init->SetDatabasePath(utf8_to_utf16(path).c_str()));
    }
  }
  std::string host;
  if (info.conntype != CONNTYPE_OFFLINE) {
    if (system->IsConnected(1, 0) != S_OK) throw HRESULT(E_FAIL);  // needs a logged-in system
    host = host_of(system.get(), info);
    std::strncpy(block.szHostName, host.c_str(), sizeof block.szHostName - 1);
    block.uTelvoVersion = frvtools::telvo_version();
  }

  ComPtr<telvo::ITelvo13> telvo13;
  ComPtr<telvo::ITelvo5> telvo5;
  server->QueryInterface(telvo::ITelvo13::iid, telvo13.put_void());
  server->QueryInterface(telvo::ITelvo5::iid, telvo5.put_void());
  if (telvo13) {
    ComPtr<ISystem2> system2 = system.as<ISystem2>();
    if (!system2) throw ComError(E_UNEXPECTED);
    uint32_t port = 0;
    check(system2->GetPort(RpcPortmapperPort, &port));
    block.uPortmapperPort = port;
    check(system2->GetPort(RpcProgramPort, &port));
    block.uProgramPort = port;
    hr = telvo13->OpenSession3(&block);
  } else if (telvo5) {
    telvo::TELVOSESSION2 block2;
    std::memcpy(&block2, &block, sizeof block2);
    hr = telvo5->OpenSession2(&block2);
  } else {
    telvo::TELVOSESSION block1;
    std::memcpy(&block1, &block, sizeof block1);
    hr = telvo->OpenSession(&block1);
  }
  // The person's own Cancel of the wait for the system is nothing to be told, and says nothing of
  // the system or its logon: the rest of the action gives up at once, quietly.
  if (hr == E_ABORT && info.conntype != CONNTYPE_OFFLINE && platform::action_cancelled()) {
    platform::give_up_action();
    throw ComError(FRV_E_LOGON_CANCELLED);
  }
  // An offline database another program holds open is said so in words that name that program
  // and what to do; FrvReportError shows it once until a session of that system opens again.
  std::function<std::string()> told_text;
  if (info.conntype == CONNTYPE_OFFLINE && hr == kDatabaseInUse)
    told_text = [&] { return database_held_text(info, system.get()); };
  if (info.conntype != CONNTYPE_OFFLINE && hr == E_ABORT) told_text = [&] { return unreachable_text(info, host); };
  const auto told = note_session(info, hr, told_text);
  if (told && info.conntype == CONNTYPE_OFFLINE) FrvError(hr, told->c_str());
  // A system that stopped answering is said so in the user's language, with its name and
  // address; FrvReportError shows it once until a session of that system opens again.
  if (told && info.conntype != CONNTYPE_OFFLINE) {
    // The logon of a system that cannot be reached is over: the status bar says so, and the
    // next session offers to log on again. It ends here without a logout the system could not
    // hear (which would wait for it once more).
    ComPtr<IUnknown> object;
    if (SUCCEEDED(system->GetConnectionObject(1, 0, object.put())) && object)
      if (auto connection = object.as<signon::IConnection4>()) connection->Reset();
    std::function<void()> observer;
    {
      std::lock_guard hold(g_unreachable_lock);
      observer = g_logon_reset_observer;
    }
    if (observer) observer();
    // The rest of the person's action gives up at once: one box for the event, and no logon
    // offered again within it (the box says to log on again).
    platform::give_up_action();
    FrvError(hr, told->c_str());
  }
  return check(hr);
}

HRESULT FrvEndTelvoSession(IUnknown* server) {
  if (!server) throw ComError(E_INVALIDARG);
  ComPtr<telvo::ITelvo> telvo;
  if (FAILED(server->QueryInterface(telvo::ITelvo::iid, telvo.put_void()))) throw ComError(E_INVALIDARG);
  return check(telvo->CloseSession());
}

HRESULT FrvGetCurrentUserId(vs_id_t& id) {
  ComPtr<ISystem> system;
  if (FAILED(FrvGetCurrentSystem(system.put()))) return E_FAIL;
  HRESULT hr = system->IsOfflineSystem();
  if (FAILED(hr)) return hr;
  if (hr == S_OK) {
    std::memset(&id, 0, sizeof id);
    return S_FALSE;
  }
  ComPtr<IUnknown> object;
  if (FAILED(hr = system->GetConnectionObject(1, 0, object.put()))) return hr;
  auto connection3 = object.as<signon::IConnection3>();
  if (!connection3) return E_FAIL;
  signon::ConnectionDetails2 details{};
  hr = connection3->GetConnectionInfo2(&details);
  if (FAILED(hr)) return hr;
  if (hr != S_OK) return E_FAIL;
  uint32_t user = details.dwUserID;
  id.id[0] = static_cast<char>(user >> 24);
  id.id[1] = static_cast<char>(user >> 16);
  id.id[2] = static_cast<char>(user >> 8);
  id.id[3] = static_cast<char>(user);
  return S_OK;
}

void FrvSetCurrentShellView(platform::ui::Handle view) { g_shell_view.store(view); }

platform::ui::Handle FrvGetCurrentShellView() { return g_shell_view.load(); }

platform::ui::Handle FrvGetCurrentExplorerWindow() {
  platform::ui::Handle view = g_shell_view.load();
  if (!view) return 0;
  platform::ui::Window* window = platform::ui::Window::from_handle(view);
  return window && window->parent() ? window->parent()->handle() : 0;
}

HRESULT FrvRememberQyb(const char* path, const GUID& system) {
  if (!path) return E_POINTER;
  std::lock_guard g(frvtools::detail::backup_file_lock());
  frvtools::detail::backup_files()[path] = system;
  return S_OK;
}

HRESULT FrvFindQyb(const char* path, GUID& system) {
  if (!path) return E_POINTER;
  std::lock_guard g(frvtools::detail::backup_file_lock());
  auto& files = frvtools::detail::backup_files();
  auto it = files.find(path);
  if (it == files.end()) return S_FALSE;
  system = it->second;
  return S_OK;
}

namespace {
HRESULT folder_hook(IUnknown*) { return S_OK; }
}  // namespace

HRESULT FrvRegisterFolder(IUnknown* folder) { return folder_hook(folder); }
HRESULT FrvUnregisterFolder(IUnknown* folder) { return folder_hook(folder); }
int FrvGetFolderCount() { return folder_hook(nullptr); }
