// The COM objects of the system manager over the process-wide catalogue. Every method runs in
// the module's resource scope, looks its id up again, and turns what the store throws into its
// result: a failure with a description becomes the thread's error object and its HRESULT, a
// plain status (E_INVALIDARG for an unknown id) is returned as it is.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#include "frvsystems_res.h"
#include "platform/com/runtime.h"
#include "platform/system_wait.h"
#include "platform/trace.h"
#include "systems/catalogue.h"
#include "systems/connect.h"
#include "systems/remote.h"
#include "systems/system_sheets.h"
#include "systems/system_store.h"
#include "systems/test_support.h"
#include "ui/host.h"
#include "ui/property_sheet.h"
#include "ui/window.h"

namespace systems {

namespace {

// The millisecond tick of the hold-off after a failed logon; tests put a virtual one in its place.
std::function<uint32_t()>& TickSource() {
  static std::function<uint32_t()> source;
  return source;
}

// How long a failed logon holds the next one of its system off, and the text that says so
// (res/frvsystems.res.tsv).
constexpr int32_t kHoldOffMs = 5000;
constexpr int IDS_LOGON_HELD_OFF = 235;

// Says over `owner` that a logon to `name` failed a moment ago and that the next is possible in
// `seconds`.
void TellHeldOff(platform::ui::Handle owner, const std::u16string& name, int32_t seconds) {
  const platform::ui::ResourceRef own{&SystemsResources()};
  std::string text = platform::ui::load_string(own, IDS_LOGON_HELD_OFF);
  if (auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, platform::com::utf16_to_utf8(name));
  if (auto at = text.find("%2"); at != std::string::npos) text.replace(at, 2, std::to_string(seconds));
  platform::ui::message_box(owner, text, platform::ui::load_string(own, 57344),
                            platform::ui::MB_OK | platform::ui::MB_ICONINFORMATION);
}

using platform::com::ComError;
using platform::com::ComObject;
using platform::com::ComPtr;
using platform::com::qi_entry;
using platform::com::qi_lookup;

platform::com::ModuleCounter* g_counter = nullptr;

// Counts one live object of the module.
struct Counted {
  Counted() {
    if (g_counter) g_counter->object_created();
  }
  ~Counted() {
    if (g_counter) g_counter->object_destroyed();
  }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
};

// Runs `body` in the module's scope; `describe` says whether a described failure sets the
// thread's error object (Repair and Reset return its HRESULT only).
template <class F>
HRESULT Guarded(F&& body, bool describe = true) {
  platform::ui::ModuleScope scope(SystemsResources());
  try {
    return body();
  } catch (const CatalogueError& e) {
    if (describe) SetErrorDescription(e.what());
    return e.error();
  } catch (const ComError& e) {
    return e.error();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

GUID IdOf(const GUID* id) { return id ? *id : GUID{}; }

template <class Interface, class Record>
class SnapshotEnum final : public ComObject<SnapshotEnum<Interface, Record>, Interface, ISupportErrorInfo>,
                           Counted {
 public:
  explicit SnapshotEnum(std::vector<Record> records) : records_(std::move(records)) {}
  HRESULT query(REFIID riid, void** ppv) {
    return qi_lookup({qi_entry<Interface>(this), qi_entry<ISupportErrorInfo>(this)}, riid, ppv);
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override { return riid == Interface::iid ? S_OK : S_FALSE; }
  HRESULT Clone(Interface**) override { return E_NOTIMPL; }
  HRESULT Next(ULONG celt, Record* out, ULONG* fetched) override {
    if (!fetched || (celt && !out)) return E_POINTER;
    ULONG n = 0;
    while (n < celt && pos_ < records_.size()) {
      const Record& r = records_[pos_++];
      if constexpr (std::is_same_v<Record, SYSTEMINFO>) {
        if (r.attributes & SYSTEM_ATTRIBUTE_TEMPORARY) continue;
      }
      out[n++] = r;
    }
    *fetched = n;
    return n > 0 ? S_OK : S_FALSE;
  }
  HRESULT Reset() override { return E_NOTIMPL; }
  HRESULT Skip(ULONG) override { return E_NOTIMPL; }

 private:
  std::vector<Record> records_;
  size_t pos_ = 0;
};

template <class Interface, class Record>
HRESULT HandOut(std::vector<Record> records, Interface** out) {
  if (!out) return E_POINTER;
  return SnapshotEnum<Interface, Record>::create_instance(nullptr, Interface::iid, reinterpret_cast<void**>(out),
                                                          std::move(records));
}

class CSystem final : public ComObject<CSystem, ISystem3, ISupportErrorInfo>, Counted {
 public:
  explicit CSystem(const GUID& id) : id_(id) {}
  HRESULT query(REFIID riid, void** ppv) {
    return qi_lookup({qi_entry<ISystem3>(this), qi_entry<ISystem2>(this), qi_entry<ISystem>(this),
                      qi_entry<ISupportErrorInfo>(this)},
                     riid, ppv);
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return riid == ISystem::iid || riid == ISystem2::iid || riid == ISystem3::iid ? S_OK : S_FALSE;
  }

  HRESULT GetSystemInfo(SYSTEMINFO* info) override {
    if (!info) return E_POINTER;
    return Guarded([&] {
      std::lock_guard guard(store::Lock());
      *info = store::FindSystemRecord(id_).info;
      return S_OK;
    });
  }
  HRESULT SetSystemInfo(SYSTEMINFO* info) override {
    if (!info) return E_POINTER;
    return Guarded([&] {
      store::MergeSystemInfo(*info);
      return S_OK;
    });
  }
  HRESULT SetParent(GUID* group) override {
    return Guarded([&] {
      store::SetSystemParent(id_, IdOf(group));
      return S_OK;
    });
  }
  HRESULT IsConnected(uint32_t uID, DWORD options) override {
    return Guarded([&] {
      if (!Connectable()) return S_FALSE;
      {
        std::lock_guard guard(store::Lock());
        const SystemRecord& r = store::FindSystemRecord(id_);
        // A remote system is not connected before its service was asked.
        if ((r.info.attributes & SYSTEM_ATTRIBUTE_QRV) && r.qrv_connection == 0) return S_FALSE;
      }
      auto connection = OpenConnection(id_, uID, options);
      signon::ConnectionState state{};
      platform::com::check(connection->GetState(&state));
      if (!state.bLoggedIn) return S_FALSE;
      NoteConnected(connection.get(), false);
      return S_OK;
    });
  }
  HRESULT Connect(int32_t hwnd, LOGININFO* info, IUnknown** out) override {
    if (out) *out = nullptr;
    if (hwnd && !platform::ui::Window::from_handle(static_cast<platform::ui::Handle>(hwnd))) return E_INVALIDARG;
    return Guarded([&]() -> HRESULT {
      {
        int32_t held_ms = 0;
        std::u16string name;
        {
          std::lock_guard guard(store::Lock());
          SystemRecord& r = store::FindSystemRecord(id_);
          // A failed or cancelled attempt holds further ones off for five seconds.
          // The kept tick has its low bit set (0 means none), so it may lie 1 ms ahead of the
          // clock: the difference is taken as signed.
          const int32_t since = static_cast<int32_t>(Tick() - r.last_failure_tick);
          if (r.last_failure_tick && since < kHoldOffMs) {
            if (r.last_failure_cancelled) return S_FALSE;  // the person's own Cancel is nothing to be told
            // One word in each of the person's actions: the failure was told in the action
            // that met it (its box, or the login dialog the person cancelled after its
            // refusal), the hold-off once in each later one; the further asks of that action
            // (a folder's view asks as it opens, for its pictures and its rows) are quiet.
            const std::optional<uint64_t> action = platform::person_action();
            if (action && r.failure_told_in == action) return S_FALSE;
            r.failure_told_in = action;
            held_ms = kHoldOffMs - std::max(since, 0);
            name = FieldText(r.info.szName);
          }
        }
        // A logon that failed holds the next one off: the person is told for how long.
        if (held_ms > 0) {
          TellHeldOff(static_cast<platform::ui::Handle>(hwnd), name, (held_ms + 999) / 1000);
          return S_FALSE;
        }
      }
      const uint32_t login_id = info && (info->dwFlags & LIF_ID) ? info->dwID : 1;
      const uint32_t options = info && (info->dwFlags & LIF_OPTIONS) ? info->dwOptions : 3;
      SYSTEMINFO system{};
      {
        std::lock_guard guard(store::Lock());
        system = store::FindSystemRecord(id_).info;
      }
      const bool kelmora = system.attributes & SYSTEM_ATTRIBUTE_KELMORA;
      const bool qrv = !kelmora && (system.attributes & SYSTEM_ATTRIBUTE_QRV);
      std::string kelmora_user, kelmora_password;
      struct WipeOnExit {
        std::string& s;
        ~WipeOnExit() {
          volatile char* p = s.data();
          for (size_t i = 0; i < s.size(); ++i) p[i] = ' ';
        }
      } wipe{kelmora_password};
      try {
        if (kelmora) {
          remote_service::GetKelmoraConnectionParams(system, kelmora_user, kelmora_password);
        } else if (qrv && !remote_service::IsQrvConnectionOpen(id_)) {
          std::string text = platform::ui::load_string(platform::ui::ResourceRef{&SystemsResources()}, 308);
          if (auto at = text.find("%1"); at != std::string::npos)
            text.replace(at, 2, platform::com::utf16_to_utf8(FieldText(system.szName)));
          const std::string caption =
              platform::ui::load_string(platform::ui::ResourceRef{&SystemsResources()}, 57344);
          if (platform::ui::message_box(static_cast<platform::ui::Handle>(hwnd), text, caption,
                                        platform::ui::MB_OKCANCEL | platform::ui::MB_ICONINFORMATION) !=
              platform::ui::IDOK)
            return S_FALSE;
          // Taking over another client's connection needs Ctrl and Shift held, which this
          // window model does not report: it is never taken over from here.
          if (!remote_service::OpenQrvConnection(system, false)) {
            NoteFailure();
            return S_FALSE;
          }
        }
      } catch (...) {
        NoteFailure();
        // A connection made here that never came up is not left open on the server.
        if (qrv) CloseQrvQuietly();
        throw;
      }
      try {
        auto connection = OpenConnection(id_, login_id, options);
        signon::ConnectionState state{};
        platform::com::check(connection->GetState(&state));
        if (state.bLoggedIn) {
          signon::LoginPassword none{nullptr};
          platform::com::check(connection->Login(&none));
          if (out) *out = ComPtr<IUnknown>(connection.as<IUnknown>()).detach();
          NoteConnected(connection.get(), true);
          return S_OK;
        }
        if (kelmora) {
          // The Kelmora service handed out the logon: no dialog.
          const std::u16string address = system.conntype == CONNTYPE_ETHERNET ? FieldText(system.ethernetparam.szIpAddr)
                                         : system.conntype == CONNTYPE_INTS0   ? FieldText(system.ints0param.szCallNum)
                                                                               : FieldText(system.isdnparam.szCallNum);
          ComPtr<IUnknown> made = OpenLoginConnection(system.conntype, address, 0, 1, 3, kelmora_user, kelmora_password);
          NoteConnected(connection.get(), true);
          if (out) *out = made.detach();
          return S_OK;
        }
        ComPtr<ISystemStore> store;
        platform::com::check(CreateSystemStore(nullptr, ISystemStore::iid, store.put_void()));
        GUID chosen = id_;
        ComPtr<IUnknown> made;
        bool refused = false;
        if (RunLoginDialog(store.get(), chosen, info, &made, static_cast<platform::ui::Handle>(hwnd), &refused) !=
            platform::ui::IDOK) {
          // A Cancel after a refused logon holds the next one off with a word; a Cancel alone quietly.
          NoteFailure(!refused);
          if (qrv) remote_service::CloseQrvConnection(id_);
          return S_FALSE;
        }
        if (auto c = made.as<signon::IConnection>()) NoteConnected(c.get(), true);
        if (out) *out = made.detach();
        return S_OK;
      } catch (...) {
        NoteFailure();
        if (qrv) CloseQrvQuietly();
        throw;
      }
    });
  }
  HRESULT Disconnect(uint32_t uID) override { return Disconnect2(uID, 0, 0, 0); }
  HRESULT IsOfflineSystem() override {
    return Guarded([&] {
      std::lock_guard guard(store::Lock());
      return store::FindSystemRecord(id_).info.conntype == CONNTYPE_OFFLINE ? S_OK : S_FALSE;
    });
  }
  HRESULT GetConnectionObject(uint32_t uID, DWORD options, IUnknown** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return Guarded([&] {
      auto connection = OpenConnection(id_, uID, options);
      *out = ComPtr<IUnknown>(connection.as<IUnknown>()).detach();
      return S_OK;
    });
  }
  HRESULT IsChild(GUID* group) override {
    return Guarded([&] {
      const GUID parent = IdOf(group);
      if (parent == GUID{}) {
        store::FindSystemRecord(id_);
        return S_OK;
      }
      store::EnsureCatalogueLoaded();
      return store::IsSystemBelow(parent, id_) ? S_OK : S_FALSE;
    });
  }
  HRESULT GetPort(port_t port, uint32_t* number) override {
    if (!number) return E_POINTER;
    return Guarded([&] {
      *number = remote_service::GetSystemPort(id_, port);
      return S_OK;
    });
  }
  HRESULT Disconnect2(uint32_t uID, int32_t force, int32_t restart, int32_t save) override {
    return Guarded([&] {
      auto connection = OpenConnection(id_, uID, 0);
      int32_t options = (restart ? 1 : 0) | (save ? 2 : 0);
      HRESULT hr = S_FALSE;
      do {
        int32_t given = options;
        hr = connection->Logout(&given);
      } while (force && hr == S_FALSE);
      if (FAILED(hr)) {
        // A logout that cannot reach the system any more still ends the logon here: what the
        // user asked for, a system no longer connected, holds, so it is no failure. A logon that
        // stands after a failed logout is one.
        signon::ConnectionDetails details{};
        if (connection->GetConnectionInfo(&details) == S_OK) platform::com::check(hr);
        platform::com::SetErrorInfo(0, nullptr);
        hr = S_OK;
      }
      std::lock_guard guard(store::Lock());
      SystemRecord& r = store::FindSystemRecord(id_);
      r.connected_since = 0;
      if (hr == S_OK && (r.info.attributes & SYSTEM_ATTRIBUTE_QRV)) remote_service::CloseQrvConnection(id_);
      return S_OK;
    });
  }
  HRESULT GetOzkVersion(ULONG* version) override {
    if (!version) return E_POINTER;
    return Guarded([&] {
      std::lock_guard guard(store::Lock());
      const SystemRecord& r = store::FindSystemRecord(id_);
      *version = 0;
      if (r.info.conntype == CONNTYPE_OFFLINE) {
        *version = (r.info.offlineparam.uOzkMajor << 24) + (r.info.offlineparam.uOzkMinor << 16);
        return S_OK;
      }
      if (!r.details_valid) return S_FALSE;
      *version = (r.details[2] << 24) + (r.details[3] << 16) + r.details[4];
      return S_OK;
    });
  }
  HRESULT SetPort(port_t port, uint32_t number) override {
    return Guarded([&] {
      remote_service::SetSystemPort(id_, port, number);
      return S_OK;
    });
  }

 private:
  static uint32_t Tick() {
    if (TickSource()) return TickSource()();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }
  // Offline systems and systems without a connection type have no connection.
  bool Connectable() const {
    std::lock_guard guard(store::Lock());
    const conntype_t t = store::FindSystemRecord(id_).info.conntype;
    return t != CONNTYPE_OFFLINE && t != CONNTYPE_NONE;
  }
  // Closes the system's QRV connection after a failed connect; its own failures are dropped.
  void CloseQrvQuietly() {
    try {
      std::lock_guard guard(store::Lock());
      if (store::HasSystem(id_) && store::FindSystemRecord(id_).qrv_connection != 0)
        remote_service::CloseQrvConnection(id_);
    } catch (...) {
    }
  }
  // A failed attempt; `cancelled`: ended by the person's Cancel of the login dialog.
  void NoteFailure(bool cancelled = false) {
    std::lock_guard guard(store::Lock());
    if (!store::HasSystem(id_)) return;
    SystemRecord& r = store::FindSystemRecord(id_);
    r.last_failure_tick = Tick() | 1;
    r.last_failure_cancelled = cancelled;
    r.failure_told_in = platform::person_action();
  }
  // Records the connection's details (and, for a logon made here, the time).
  void NoteConnected(signon::IConnection* connection, bool always) {
    signon::ConnectionDetails d{};
    std::lock_guard guard(store::Lock());
    SystemRecord& r = store::FindSystemRecord(id_);
    if (!always && r.details_valid) return;
    if (connection->GetConnectionInfo(&d) != S_OK) return;
    r.last_failure_tick = 0;
    r.connected_since = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const uint32_t words[6] = {d.dwIpAddress, d.dwSessionWord, d.dwReleaseMajor, d.dwReleaseMinor, d.dwReleaseBuild,
                               d.dwExtraWord};
    std::copy(std::begin(words), std::end(words), r.details);
    r.details_valid = true;
  }
  GUID id_;
};

class CSystemGroup final : public ComObject<CSystemGroup, ISystemGroup, ISupportErrorInfo>, Counted {
 public:
  explicit CSystemGroup(const GUID& id) : id_(id) {}
  HRESULT query(REFIID riid, void** ppv) {
    return qi_lookup({qi_entry<ISystemGroup>(this), qi_entry<ISupportErrorInfo>(this)}, riid, ppv);
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override { return riid == ISystemGroup::iid ? S_OK : S_FALSE; }

  HRESULT GetSystemGroupInfo(SYSTEMGROUPINFO* info) override {
    if (!info) return E_POINTER;
    return Guarded([&] {
      std::lock_guard guard(store::Lock());
      *info = store::FindGroupRecord(id_).info;
      return S_OK;
    });
  }
  HRESULT EnumSYSTEMINFO(IEnumSYSTEMINFO** out) override {
    return Guarded([&] {
      ImportRemoteLists();
      return HandOut(store::CollectSystemsOfGroup(id_), out);
    });
  }
  HRESULT EnumSYSTEMGROUPINFO(IEnumSYSTEMGROUPINFO** out) override {
    return Guarded([&] {
      ImportRemoteLists();
      return HandOut(store::CollectGroupsOfGroup(id_), out);
    });
  }
  HRESULT CreateSystem(SYSTEMINFO* info) override {
    if (!info) return E_POINTER;
    return Guarded([&] {
      store::AddSystemRecord(*info, id_);
      return S_OK;
    });
  }
  HRESULT CreateSystemGroup(SYSTEMGROUPINFO* info) override {
    if (!info) return E_POINTER;
    return Guarded([&] {
      store::AddGroupRecord(*info, id_);
      return S_OK;
    });
  }
  HRESULT SetSystemGroupInfo(SYSTEMGROUPINFO* info) override {
    if (!info) return E_POINTER;
    return Guarded([&] {
      RefuseTopLevel();
      if (info->id == GUID{}) throw CatalogueError(E_FAIL, "Cannot change top-level system group");
      store::MergeSystemGroupInfo(*info);
      return S_OK;
    });
  }
  HRESULT SetParent(GUID* group) override {
    return Guarded([&] {
      RefuseTopLevel();
      store::SetGroupParent(id_, IdOf(group));
      return S_OK;
    });
  }
  HRESULT IsChild(GUID* group) override {
    return Guarded([&] {
      if (id_ == GUID{}) return S_FALSE;
      const GUID parent = IdOf(group);
      store::FindGroupRecord(id_);
      if (parent == GUID{}) return S_OK;
      return store::IsGroupBelow(parent, id_) ? S_OK : S_FALSE;
    });
  }
  HRESULT HasChildren() override {
    return Guarded([&] { return store::GroupIsEmpty(id_) ? S_FALSE : S_OK; });
  }

 private:
  // The built-in groups of the remote services fill themselves from their service (once).
  void ImportRemoteLists() const {
    uint32_t kind = 0;
    {
      std::lock_guard guard(store::Lock());
      kind = store::FindGroupRecord(id_).remote_kind;
    }
    try {
      if (kind & 1) remote_service::ImportKelmoraSystems();
      if (kind & 2) remote_service::ImportQrvSystems();
    } catch (const ComError&) {
      throw ComError(E_FAIL);
    }
  }
  void RefuseTopLevel() const {
    if (id_ == GUID{}) throw CatalogueError(E_FAIL, "Cannot change top-level system group");
  }
  GUID id_;
};

template <class Object, class Interface>
HRESULT MakeObject(const GUID& id, Interface** out) {
  return Object::create_instance(nullptr, Interface::iid, reinterpret_cast<void**>(out), id);
}

std::string PathText(const WCHAR* path) {
  if (!path) throw ComError(E_POINTER);
  return platform::com::utf16_to_utf8(std::u16string(path, platform::com::wide_length(path)));
}

class CSystemStore final : public ComObject<CSystemStore, ISystemStore2, ISupportErrorInfo>, Counted {
 public:
  HRESULT query(REFIID riid, void** ppv) {
    return qi_lookup({qi_entry<ISystemStore2>(this), qi_entry<ISystemStore>(this), qi_entry<ISupportErrorInfo>(this)},
                     riid, ppv);
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return riid == ISystemStore::iid || riid == ISystemStore2::iid ? S_OK : S_FALSE;
  }

  HRESULT EnumSYSTEMINFO(IEnumSYSTEMINFO** out) override {
    return Guarded([&] { return HandOut(store::CollectAllSystems(), out); });
  }
  HRESULT GetSystemGroup(GUID* id, ISystemGroup** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return Guarded([&] {
      store::FindGroupRecord(IdOf(id));
      return MakeObject<CSystemGroup>(IdOf(id), out);
    });
  }
  HRESULT GetSystem(GUID* id, ISystem** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return Guarded([&] {
      store::FindSystemRecord(IdOf(id));
      return MakeObject<CSystem>(IdOf(id), out);
    });
  }
  HRESULT Import(WCHAR* path, GUID* parent) override {
    return Guarded([&] {
      store::ImportFile(PathText(path), IdOf(parent));
      return S_OK;
    });
  }
  HRESULT Export(WCHAR* path, GUID* parent, int32_t recurse) override {
    return Guarded([&] {
      store::ExportFile(PathText(path), IdOf(parent), recurse != 0);
      return S_OK;
    });
  }
  HRESULT Save() override {
    return Guarded([&] {
      store::SaveCatalogue();
      return S_OK;
    });
  }
  HRESULT RemoveSystem(GUID* id) override {
    return Guarded([&] {
      store::RemoveSystemRecord(IdOf(id));
      return S_OK;
    });
  }
  HRESULT RemoveSystemGroup(GUID* id) override {
    return Guarded([&] {
      store::RemoveGroupRecord(IdOf(id));
      return S_OK;
    });
  }
  HRESULT EditSystem(GUID* id) override {
    ComPtr<ISystem> system;
    HRESULT hr = GetSystem(id, system.put());
    if (FAILED(hr)) return hr;
    return Guarded([&] {
      int code = 0;
      platform::com::check(Sheets()->ShowSystemSheet(system.get(), &code));
      return SheetResult(code);
    });
  }
  HRESULT EditSystemGroup(GUID* id) override {
    ComPtr<ISystemGroup> group;
    HRESULT hr = GetSystemGroup(id, group.put());
    if (FAILED(hr)) return hr;
    return Guarded([&] {
      int code = 0;
      platform::com::check(Sheets()->ShowGroupSheet(group.get(), &code));
      return SheetResult(code);
    });
  }
  HRESULT LoginDialog(GUID* id, LOGININFO* info, IUnknown** connection) override {
    if (connection) *connection = nullptr;
    return Guarded([&]() -> HRESULT {
      GUID chosen = IdOf(id);
      ComPtr<IUnknown> made;
      if (RunLoginDialog(this, chosen, info, &made, 0) != platform::ui::IDOK) return S_FALSE;
      if (id) *id = chosen;
      if (connection) *connection = made.detach();
      return S_OK;
    });
  }
  HRESULT IsSystem(GUID* id) override {
    return Guarded([&] { return store::HasSystem(IdOf(id)) ? S_OK : S_FALSE; }, false) == S_OK ? S_OK : S_FALSE;
  }
  HRESULT IsSystemGroup(GUID* id) override {
    return Guarded([&] { return store::HasGroup(IdOf(id)) ? S_OK : S_FALSE; }, false) == S_OK ? S_OK : S_FALSE;
  }
  HRESULT Repair() override {
    return Guarded(
        [&] {
          store::RepairCatalogue();
          return S_OK;
        },
        false);
  }
  HRESULT Reset() override {
    return Guarded(
        [&] {
          store::ResetCatalogue();
          return S_OK;
        },
        false);
  }
  HRESULT DisconnectAllSystems(uint32_t uID, int32_t restart, int32_t save) override {
    return Guarded([&] {
      std::vector<GUID> connected;
      {
        std::lock_guard guard(store::Lock());
        for (const auto& info : store::CollectAllSystems())
          if (store::FindSystemRecord(info.id).connected_since != 0) connected.push_back(info.id);
      }
      bool failed = false;
      for (GUID id : connected) {
        ComPtr<ISystem> system;
        ComPtr<ISystem2> system2;
        if (SUCCEEDED(GetSystem(&id, system.put()))) system2 = system.as<ISystem2>();
        failed = failed || !system2 || FAILED(system2->Disconnect2(uID, 1, restart, save));
      }
      return failed ? S_FALSE : S_OK;
    });
  }
  HRESULT HasConnectedSystems() override {
    return Guarded([&] {
      std::lock_guard guard(store::Lock());
      for (const auto& info : store::CollectAllSystems())
        if (store::FindSystemRecord(info.id).connected_since != 0) return S_OK;
      return S_FALSE;
    });
  }

 private:
  // The desktop's sheets, made for one call (see systems/system_sheets.h).
  static ComPtr<ISystemSheets> Sheets() {
    ComPtr<ISystemSheets> sheets;
    platform::com::check(platform::com::CoCreateInstance(CLSID_SystemSheets, nullptr,
                                                         platform::com::CLSCTX_INPROC_SERVER, ISystemSheets::iid,
                                                         sheets.put_void()));
    return sheets;
  }
  static HRESULT SheetResult(int code) {
    if (code == platform::ui::IDOK) return S_OK;
    if (code == platform::ui::IDCANCEL) return S_FALSE;
    throw CatalogueError(E_FAIL, platform::ui::load_string(platform::ui::ResourceRef{&SystemsResources()}, 210));
  }
};

}  // namespace

HRESULT CreateSystemStore(IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) {
    if (ppv) *ppv = nullptr;
    return platform::com::CLASS_E_NOAGGREGATION;
  }
  return CSystemStore::create_instance(nullptr, riid, ppv);
}

void SetObjectCounter(platform::com::ModuleCounter* counter) { g_counter = counter; }

const platform::ui::ModuleResources& SystemsResources() { return frvsystems_resources(); }

void SetErrorDescription(const std::string& text) {
  static platform::TraceChannel channel = platform::trace_register("frvsystems");
  platform::trace(channel, 1, "%s", text.c_str());
  ComPtr<platform::com::ICreateErrorInfo> create;
  if (FAILED(platform::com::CreateErrorInfo(create.put())) || !create) return;
  create->SetGUID(GUID{});
  create->SetDescription(platform::com::utf8_to_utf16(text).c_str());
  platform::com::SetErrorInfo(0, create.as<platform::com::IErrorInfo>().get());
}

namespace testing {
void SetTickSource(std::function<uint32_t()> source) { TickSource() = std::move(source); }
}  // namespace testing

}  // namespace systems
