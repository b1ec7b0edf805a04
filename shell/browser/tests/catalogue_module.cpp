// A loadable module for the browser's tests: it serves the system catalogue (CLSID_SystemStore)
// over the fake catalogue, a connection manager, and two folders listed below every system (the
// RootFolders key).
//
// The catalogue holds one offline system of release 4.0 at the top level and the group "Branch
// offices" with two more systems:
//   - "Branch (online)": an online system of release 6.2 (interface version 15), logged in as user
//     0x00010042; its service class (the online class of version 15) is a FakeTelvo with an
//     EfsFake behind it, which serves all rights, the user id of "admin" and quiet answers to
//     the root's calls, and what tests/seeds/ puts there (online_seeds.h): 45 DHCP
//     leases, one mobility manager among the IP devices, ...;
//   - "Head office 6.2 (offline)": an offline system of release 6.2, served by the offline class
//     of version 15 that the service module registers.
// The connection manager has no connections (closing the last view ends the connections through
// it).
//
// The folders below every system: "Test features" holds two plain items and opens a service
// session on its system when it is given its list (for an offline system the registered offline
// class then makes and seeds the system's configuration database in the data directory on that
// first use); "Test lists" lists one folder per registered list key (NetFolders, ExternFolders,
// ...), each listing the classes its rule admits for the system (ferovan/gathering.h) and binding
// them by class id, so that a plug-in whose parent folder comes later is reached through it.
//
// DllRegisterServer writes the classes, the folders' RootFolders entries and their display texts
// into the registry store of the process (regsvr: the hive files of the data directory).
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <utility>
#include <cstring>
#include <string>
#include <vector>

#include "ferovan/folder_base.h"
#include "ferovan/gathering.h"
#include "ferovan/pidl.h"
#include "frvtools/server_choice.h"
#include "frvtools/session.h"
#include "frvtools/testing/efs_fake.h"
#include "frvtools/testing/fake_systems.h"
#include "frvtools/testing/fake_telvo.h"
#include "frvtools/testing/scripted.h"
#include "platform/com/runtime.h"
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "platform/shell/idlist.h"
#include "platform/shell/strret.h"
#include "signon/interfaces.h"
#include "systems/interfaces.h"
#include "online_seeds.h"
#include "zlt_test_catalogue_res.h"

namespace {

namespace com = platform::com;
namespace reg = platform::registry;
namespace shell = platform::shell;
using com::ComObject;
using com::ComPtr;
using com::HRESULT;
using com::REFIID;
using com::S_OK;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;

constexpr com::CLSID kFeatureFolder = com::make_guid("5A1D0046-7E57-4D00-8A00-0000000000F1");
constexpr com::GUID kGroupId = com::make_guid("5A1D0046-7E57-4D00-8A00-000000000001");
constexpr com::GUID kSystemId = com::make_guid("5A1D0046-7E57-4D00-8A00-000000000002");
constexpr com::GUID kOnlineId = com::make_guid("5A1D0046-7E57-4D00-8A00-000000000003");
constexpr com::GUID kOffline62Id = com::make_guid("5A1D0046-7E57-4D00-8A00-000000000004");
constexpr com::CLSID kTestLists = com::make_guid("5A1D0046-7E57-4D00-8A00-0000000000F2");
constexpr char kItemTag[4] = {'T', 'F', 'I', '\x01'};  // leading bytes of the feature folder's items

// The online service class of interface version 15, registered here over the service module's
// for the online test system.
constexpr com::CLSID kTelvo15Online = com::make_guid("A30714B6-06BD-11D3-AD86-00E02935D8C8");

constexpr uint32_t kOnlineUser = 0x00010042;
constexpr uint32_t kAdminId = 0x00010023;

com::ModuleCounter g_module;

const platform::ui::ModuleResources& own_resources() { return zlt_test_catalogue_resources(); }

// The online system stays logged in through the fake connection manager, which has no
// connection of its own to end: closing the last view finds nothing to disconnect, so the
// browser's tests and screenshots end without the disconnect question.
class CatalogueStore : public frvtools::testing::FakeSystemStore {
 public:
  HRESULT HasConnectedSystems() override {
    note("HasConnectedSystems");
    return com::S_FALSE;
  }
};

// The catalogue is one per process, as the real one is: every creation hands out the same.
ComPtr<CatalogueStore>& catalogue() {
  static ComPtr<CatalogueStore> store = [] {
    using frvtools::testing::make_system_info;
    auto s = frvtools::testing::make_fake<CatalogueStore>();
    s->add_group(kGroupId, u"Branch offices");
    s->add_system(make_system_info(kSystemId, u"Head office (offline)", true));
    auto online = s->add_system(make_system_info(kOnlineId, u"Branch (online)", false), kGroupId);
    online->logged_in = true;
    online->connection = frvtools::testing::make_fake<frvtools::testing::FakeConnection>();
    online->connection->details = {0xC0A80102, 0, 6, 2, 12, 0};  // 192.168.1.2, release 6.2
    online->connection->user_id = kOnlineUser;
    s->add_system(make_system_info(kOffline62Id, u"Head office 6.2 (offline)", true, 6, 2), kGroupId);
    // The log-on dialog of an install entry point: the user picks the online system.
    s->login_result = com::S_OK;
    s->login_id = kOnlineId;
    return s;
  }();
  return store;
}

// ---- the online system's service server

using frvtools::testing::FakeTelvo;
using namespace telvo;
using catalogue_seeds::task_zeroed;

void serve_online(FakeTelvo& t) {
  t.answer<&ITelvo::OpenSession>(S_OK);
  t.answer<&ITelvo5::OpenSession2>(S_OK);
  t.answer<&ITelvo13::OpenSession3>(S_OK);
  t.answer<&ITelvo::CloseSession>(S_OK);
  // Every right, to the program and to the portal.
  t.on<&ITelvo8::sessionperminfo_get>([](vs_id_t uid, vs_apptyp_t app, vs_sessionperminfo_t** out) {
    *out = frvtools::testing::task_new(vs_sessionperminfo_t{uid, app, 0xFFFFFFFFu, 0xFFFFFFFFu});
    return S_OK;
  });
  t.on<&ITelvo9::sysrestrictions_get>([](unsigned int** out) {
    *out = task_zeroed<unsigned int>();
    return S_OK;
  });
  t.on<&ITelvo13::userid_get>([](const char* name, vs_id_t** out) {
    if (!name || std::strcmp(name, "admin") != 0) return com::E_INVALIDARG;
    *out = task_zeroed<vs_id_t>();
    std::memcpy(*out, &kAdminId, 4);
    return S_OK;
  });
}

// The online system's server, one per process.
FakeTelvo& online_server() {
  static ComPtr<FakeTelvo> server = [] {
    auto t = frvtools::testing::make_fake<FakeTelvo>(frvtools::testing::TelvoAnswers{10, true, true, false});
    serve_online(*t.get());
    return t;
  }();
  static frvtools::testing::EfsFake efs{*server.get()};
  static const bool seeded = [] {
    for (const auto& [name, seed] : catalogue_seeds::seeds()) seed(*server.get(), efs);
    return true;
  }();
  (void)seeded;
  return *server.get();
}

// The items of the feature folder: the tag followed by the name and its terminator.
LPITEMIDLIST make_item(const std::string& name) {
  std::string bytes(kItemTag, sizeof kItemTag);
  bytes += name;
  bytes.push_back('\0');
  Ferovan::CPidl p;
  if (!p.Create(bytes.data(), static_cast<unsigned>(bytes.size()))) return nullptr;
  return p.Detach();
}

// The name of one of our items, or null for any other list.
const char* item_name(LPCITEMIDLIST pidl) {
  if (!pidl || shell::item_cb(pidl) < 2 + sizeof kItemTag + 1) return nullptr;
  const char* data = reinterpret_cast<const char*>(pidl->mkid.abID);
  const size_t size = shell::item_cb(pidl) - 2u;
  if (std::memcmp(data, kItemTag, sizeof kItemTag) != 0 || data[size - 1] != '\0') return nullptr;
  return data + sizeof kItemTag;
}

class ItemEnum final : public ComObject<ItemEnum, shell::IEnumIDList> {
 public:
  explicit ItemEnum(std::vector<std::string> names) : names_(std::move(names)) {}
  HRESULT query(REFIID riid, void** ppv) { return com::qi_lookup({com::qi_entry<shell::IEnumIDList>(this)}, riid, ppv); }
  HRESULT Next(com::ULONG count, LPITEMIDLIST* items, com::ULONG* fetched) override {
    com::ULONG n = 0;
    for (; n < count && next_ < names_.size(); ++n) {
      items[n] = make_item(names_[next_++]);
      if (!items[n]) return com::E_OUTOFMEMORY;
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : com::S_FALSE;
  }
  HRESULT Skip(com::ULONG count) override {
    next_ = std::min(names_.size(), next_ + count);
    return next_ < names_.size() ? S_OK : com::S_FALSE;
  }
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }
  HRESULT Clone(shell::IEnumIDList**) override { return com::E_NOTIMPL; }

 private:
  std::vector<std::string> names_;
  size_t next_ = 0;
};

// The feature folder: two plain items and no sub-folders.
class FeatureFolder final : public ComObject<FeatureFolder, shell::IShellFolder, shell::IPersistFolder> {
 public:
  FeatureFolder() { g_module.object_created(); }
  ~FeatureFolder() override {
    shell::free_list(own_);
    g_module.object_destroyed();
  }
  HRESULT query(REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<shell::IShellFolder>(this), com::qi_entry<shell::IPersistFolder>(this),
                           com::qi_entry<shell::IPersist>(this)},
                          riid, ppv);
  }
  HRESULT GetClassID(com::CLSID* clsid) override {
    *clsid = kFeatureFolder;
    return S_OK;
  }
  // Opens and ends one service session on the current system: a folder whose system cannot
  // be served is not made.
  HRESULT Initialize(LPCITEMIDLIST pidl) override {
    ComPtr<com::IUnknown> server;
    HRESULT hr = com::CoCreateInstance(FrvGetBestTelvoCLSID(), nullptr, FrvGetTelvoClsctx(), com::IUnknown::iid,
                                       server.put_void());
    if (com::FAILED(hr)) return hr;
    if (com::FAILED(hr = FrvBeginTelvoSession(server.get(), 0))) return hr;
    FrvEndTelvoSession(server.get());
    shell::free_list(own_);
    own_ = shell::clone_list(pidl);
    return own_ ? S_OK : com::E_OUTOFMEMORY;
  }
  HRESULT ParseDisplayName(shell::HWND, shell::IBindCtx*, const com::WCHAR*, com::ULONG*, LPITEMIDLIST*,
                           com::ULONG*) override {
    return com::E_NOTIMPL;
  }
  HRESULT EnumObjects(shell::HWND, com::DWORD flags, shell::IEnumIDList** out) override {
    if (!out) return com::E_POINTER;
    std::vector<std::string> names;
    if (flags & shell::SHCONTF_NONFOLDERS) names = {"First entry", "Second entry"};
    return ItemEnum::create_instance(nullptr, shell::IEnumIDList::iid, reinterpret_cast<void**>(out),
                                     std::move(names));
  }
  HRESULT BindToObject(LPCITEMIDLIST, shell::IBindCtx*, REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return com::E_NOTIMPL;
  }
  HRESULT BindToStorage(LPCITEMIDLIST, shell::IBindCtx*, REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return com::E_NOTIMPL;
  }
  HRESULT CompareIDs(shell::LPARAM, LPCITEMIDLIST a, LPCITEMIDLIST b) override {
    const char *x = item_name(a), *y = item_name(b);
    if (!x || !y) return com::E_INVALIDARG;
    const int c = std::strcmp(x, y);
    return static_cast<HRESULT>(static_cast<uint16_t>(c < 0 ? -1 : c > 0 ? 1 : 0));
  }
  HRESULT CreateViewObject(shell::HWND, REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return com::E_NOTIMPL;
  }
  HRESULT GetAttributesOf(com::ULONG count, LPCITEMIDLIST* pidls, com::ULONG* in_out) override {
    if (!in_out || (count && !pidls)) return com::E_INVALIDARG;
    for (com::ULONG i = 0; i < count; ++i)
      if (!item_name(pidls[i])) return com::E_INVALIDARG;
    *in_out &= 0;  // plain items: no folder, no sub-folders, nothing to do with them
    return S_OK;
  }
  HRESULT GetUIObjectOf(shell::HWND, com::ULONG, LPCITEMIDLIST*, REFIID, com::ULONG*, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return com::E_NOTIMPL;
  }
  HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, com::DWORD, shell::STRRET* out) override {
    const char* name = item_name(pidl);
    if (!name || !out) return com::E_INVALIDARG;
    out->uType = shell::STRRET_CSTR;
    std::snprintf(out->cStr, sizeof out->cStr, "%s", name);
    return S_OK;
  }
  HRESULT SetNameOf(shell::HWND, LPCITEMIDLIST, const com::WCHAR*, com::DWORD, LPITEMIDLIST*) override {
    return com::E_NOTIMPL;
  }

 private:
  LPITEMIDLIST own_ = nullptr;
};

// ---- "Test lists": one folder per list key, each listing the classes its rule admits.

// An item: the tag, the list key (0xFF: none), the class id and the name with its terminator.
constexpr char kListTag[4] = {'T', 'L', 'K', '\x01'};
constexpr uint8_t kNoKey = 0xFF;

struct ListEntry {
  uint8_t key = kNoKey;
  com::CLSID clsid{};
  std::string name;
};

LPITEMIDLIST make_list_item(const ListEntry& e) {
  std::string bytes(kListTag, sizeof kListTag);
  bytes.push_back(static_cast<char>(e.key));
  bytes.append(reinterpret_cast<const char*>(&e.clsid), sizeof e.clsid);
  bytes += e.name;
  bytes.push_back('\0');
  Ferovan::CPidl p;
  if (!p.Create(bytes.data(), static_cast<uint16_t>(bytes.size()))) return nullptr;
  return p.Detach();
}

class CListItem : public Ferovan::CPidl {
 public:
  using CPidl::CPidl;
  // The entry of the first item; throws e_unknown_pidl for any other list.
  ListEntry Entry() const {
    LPCITEMIDLIST l = list();
    const size_t header = sizeof kListTag + 1 + sizeof(com::CLSID);
    if (!l || shell::item_cb(l) < 2 + header + 1) throw Ferovan::CPidlContainer::e_unknown_pidl();
    const char* data = reinterpret_cast<const char*>(l->mkid.abID);
    const size_t size = shell::item_cb(l) - 2u;
    if (std::memcmp(data, kListTag, sizeof kListTag) != 0 || data[size - 1] != '\0')
      throw Ferovan::CPidlContainer::e_unknown_pidl();
    ListEntry e;
    e.key = static_cast<uint8_t>(data[sizeof kListTag]);
    std::memcpy(&e.clsid, data + sizeof kListTag + 1, sizeof e.clsid);
    e.name = std::string(data + header);
    return e;
  }
};

// The list keys, in the order of the gathering rules.
class KeysContainer : public Ferovan::CPidlContainer {
 public:
  HRESULT GetPidls(shell::HWND, com::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    if (!(flags & shell::SHCONTF_FOLDERS)) return S_OK;
    const auto keys = Ferovan::AllListKeys();
    for (size_t i = 0; i < keys.size(); ++i) {
      LPITEMIDLIST item = make_list_item({static_cast<uint8_t>(i), {}, Ferovan::ListKeyName(keys[i])});
      if (!item) return com::E_OUTOFMEMORY;
      items.push_back(item);
    }
    return S_OK;
  }
};

// The classes of list key K for the current system.
template <size_t K>
class ClassesContainer : public Ferovan::CPidlContainer {
 public:
  HRESULT GetPidls(shell::HWND, com::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    if (!(flags & shell::SHCONTF_FOLDERS)) return S_OK;
    std::vector<Ferovan::GatheredFolder> found;
    HRESULT hr = Ferovan::GatherFolders(Ferovan::AllListKeys()[K], found);
    if (com::FAILED(hr)) return hr;
    for (const auto& f : found) {
      LPITEMIDLIST item = make_list_item({kNoKey, f.clsid, f.name});
      if (!item) return com::E_OUTOFMEMORY;
      items.push_back(item);
    }
    return S_OK;
  }
};

const Ferovan::FolderColumn kListColumns[] = {{100, 0, 200}};  // "Name"

template <class Self, class Container>
class ListFolderBase : public Ferovan::FolderBase<Self, CListItem, Container> {
  using Base = Ferovan::FolderBase<Self, CListItem, Container>;

 public:
  static constexpr Ferovan::FolderHooks kHooks{"module_resources"};
  static const platform::ui::ModuleResources& module_resources() { return own_resources(); }
  static std::span<const Ferovan::FolderColumn> columns() { return kListColumns; }
  std::string column_text(const CListItem& item, int) { return item.Entry().name; }
  // Keys in their order, classes by name.
  int compare(shell::LPARAM, const CListItem& a, const CListItem& b) {
    const ListEntry x = a.Entry(), y = b.Entry();
    if (x.key != y.key) return x.key < y.key ? -1 : 1;
    return x.name.compare(y.name);
  }
  HRESULT GetAttributesOf(com::ULONG count, LPCITEMIDLIST* items, com::ULONG* in_out) override {
    if (!in_out || (count && !items)) return com::E_INVALIDARG;
    return Base::Guarded([&] {
      for (com::ULONG i = 0; i < count; ++i) CListItem(items[i]).Entry();
      *in_out &= shell::SFGAO_FOLDER | shell::SFGAO_BROWSABLE | shell::SFGAO_HASSUBFOLDER;
      return S_OK;
    });
  }
  HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, com::DWORD, shell::STRRET* out) override {
    if (!out) return com::E_POINTER;
    return Base::Guarded([&] {
      const std::string name = CListItem(pidl).Entry().name;
      out->uType = shell::STRRET_CSTR;
      std::snprintf(out->cStr, sizeof out->cStr, "%s", name.c_str());
      return S_OK;
    });
  }
  // Binds the first item (inside the folder's system, so that the child takes it as its own)
  // and hands the rest of the list to the child.
  HRESULT BindToObject(LPCITEMIDLIST pidl, com::IUnknown* context, REFIID riid, void** ppv) override {
    if (!ppv) return com::E_POINTER;
    *ppv = nullptr;
    auto scope = Base::Enter();
    return Base::Guarded([&]() -> HRESULT {
      const ListEntry e = CListItem(pidl).Entry();
      ComPtr<com::IUnknown> child;
      HRESULT hr = static_cast<Self*>(this)->MakeChild(e, child);
      if (com::FAILED(hr)) return hr;
      Ferovan::CPidl absolute(Base::AbsoluteList());
      Ferovan::CPidl first;
      const uint16_t cb = shell::item_cb(pidl);
      first.Create(pidl->mkid.abID, static_cast<uint16_t>(cb - 2));
      absolute.Append(first.list());
      shell::free_list(first.Detach());
      if (auto persist = child.template as<shell::IPersistFolder>()) persist->Initialize(absolute.list());
      LPCITEMIDLIST rest = shell::next_item(pidl);
      if (rest && shell::item_cb(rest) != 0) {
        auto folder = child.template as<shell::IShellFolder>();
        if (!folder) return com::E_NOINTERFACE;
        return folder->BindToObject(rest, context, riid, ppv);
      }
      return child->QueryInterface(riid, ppv);
    });
  }
};

template <size_t K>
class ClassesFolder final : public ListFolderBase<ClassesFolder<K>, ClassesContainer<K>> {
 public:
  static constexpr com::CLSID kClsid = kTestLists;
  static const char* class_name() { return "TestListClasses"; }
  // A listed class, made in process by its id.
  HRESULT MakeChild(const ListEntry& e, ComPtr<com::IUnknown>& child) {
    return com::CoCreateInstance(e.clsid, nullptr, com::CLSCTX_INPROC_SERVER, com::IUnknown::iid, child.put_void());
  }
};

template <size_t... K>
HRESULT make_classes_folder(size_t key, ComPtr<com::IUnknown>& child, std::index_sequence<K...>) {
  HRESULT hr = com::E_INVALIDARG;
  ((key == K ? (hr = ClassesFolder<K>::create_instance(nullptr, com::IUnknown::iid, child.put_void())) : 0), ...);
  return hr;
}

class TestListsFolder final : public ListFolderBase<TestListsFolder, KeysContainer> {
 public:
  static constexpr com::CLSID kClsid = kTestLists;
  static const char* class_name() { return "TestLists"; }
  HRESULT MakeChild(const ListEntry& e, ComPtr<com::IUnknown>& child) {
    return make_classes_folder(e.key, child, std::make_index_sequence<7>{});
  }
};

// No connection is ever open: the enumerator is empty and logging off finds nothing.
HRESULT create_manager(com::IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return frvtools::testing::make_fake<frvtools::testing::FakeConnectionManager>()->QueryInterface(riid, ppv);
}

HRESULT create_catalogue(com::IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return catalogue()->QueryInterface(riid, ppv);
}

HRESULT create_feature(com::IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return FeatureFolder::create_instance(nullptr, riid, ppv);
}

HRESULT create_test_lists(com::IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return TestListsFolder::create_instance(nullptr, riid, ppv);
}

HRESULT create_online_server(com::IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return online_server().QueryInterface(riid, ppv);
}

const com::ClassInfo kClasses[] = {
    {systems::CLSID_SystemStore, "Test.Catalogue.1", "Test.Catalogue", "Test catalogue", "Apartment", create_catalogue,
     &g_module},
    {signon::CLSID_ConnectionManager, "Test.Connections.1", "Test.Connections", "Test connections", "Apartment",
     create_manager, &g_module},
    {kFeatureFolder, "Test.Features.1", "Test.Features", "Test features", "Apartment", create_feature, &g_module},
    {kTestLists, "Test.Lists.1", "Test.Lists", "Test lists", "Apartment", create_test_lists, &g_module},
    {kTelvo15Online, "Test.Telvo15Online.1", "Test.Telvo15Online", "Test online server", "Apartment",
     create_online_server, &g_module},
};

std::string own_path() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&own_path), &info) || !info.dli_fname) return {};
  return info.dli_fname;
}

std::string class_key(const com::CLSID& clsid) { return "CLSID\\" + com::guid_to_string(clsid); }
std::string root_folders_key() { return std::string(reg::kRoot) + "\\RootFolders"; }

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(com::REFCLSID clsid, REFIID riid,
                                                                            void** ppv) {
  for (const auto& c : kClasses)
    if (c.clsid == clsid) return com::get_class_factory(c, riid, ppv);
  if (ppv) *ppv = nullptr;
  return com::CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return g_module.can_unload() ? S_OK : com::S_FALSE;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  const std::string module = own_path();
  if (module.empty()) return com::E_FAIL;
  auto& s = reg::store();
  bool ok = true;
  auto set = [&](reg::Hive hive, const std::string& key, const std::string& name, const reg::Value& value) {
    ok = ok && s.set_value(hive, key, name, value) == reg::Status::Ok;
  };
  for (const auto& c : kClasses) {
    set(reg::Hive::ClassesRoot, class_key(c.clsid), "", reg::Value::string(c.description));
    set(reg::Hive::ClassesRoot, class_key(c.clsid) + "\\InprocServer32", "", reg::Value::string(module));
    set(reg::Hive::ClassesRoot, class_key(c.clsid) + "\\InprocServer32", "ThreadingModel",
        reg::Value::string(c.threading_model));
  }
  // The feature folder below offline and online systems alike.
  set(reg::Hive::ClassesRoot, class_key(kFeatureFolder), "Description", reg::Value::string("Two test entries"));
  set(reg::Hive::ClassesRoot, class_key(kFeatureFolder), "Offline", reg::Value::dword(1));
  set(reg::Hive::ClassesRoot, class_key(kFeatureFolder), "Online", reg::Value::dword(1));
  set(reg::Hive::LocalMachine, root_folders_key(), com::guid_to_string(kFeatureFolder), reg::Value::string(""));
  // The list folder as well.
  set(reg::Hive::ClassesRoot, class_key(kTestLists), "Description", reg::Value::string("The registered lists"));
  set(reg::Hive::ClassesRoot, class_key(kTestLists), "Offline", reg::Value::dword(1));
  set(reg::Hive::ClassesRoot, class_key(kTestLists), "Online", reg::Value::dword(1));
  set(reg::Hive::LocalMachine, root_folders_key(), com::guid_to_string(kTestLists), reg::Value::string(""));
  return ok ? S_OK : com::E_FAIL;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  auto& s = reg::store();
  bool ok = true;
  for (const auto& c : kClasses) {
    const auto st = s.delete_tree(reg::Hive::ClassesRoot, class_key(c.clsid));
    ok = ok && (st == reg::Status::Ok || st == reg::Status::NotFound);
  }
  for (const com::CLSID& folder : {kFeatureFolder, kTestLists}) {
    const auto st = s.delete_value(reg::Hive::LocalMachine, root_folders_key(), com::guid_to_string(folder));
    ok = ok && (st == reg::Status::Ok || st == reg::Status::NotFound);
  }
  return ok ? S_OK : com::E_FAIL;
}

// How many calls of the method `name` the online system's server has had (for the tests that
// load this module).
extern "C" __attribute__((visibility("default"))) size_t ZltTestOnlineCalls(const char* name) {
  return name ? online_server().count(name) : 0;
}
