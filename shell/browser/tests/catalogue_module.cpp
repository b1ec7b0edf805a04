// A loadable module for the browser's tests of the root folder: it serves the system catalogue
// (CLSID_SystemStore) over the fake catalogue, with one system group and one offline system at
// the top level, a connection manager without connections (closing the last view ends the
// connections through it), and one feature folder listed below every system (the RootFolders
// key) that holds two plain items. The feature folder opens a service session on its system when
// it is given its list: for the offline system the registered offline class then makes and
// seeds the system's configuration database in the data directory on that first use.
//
// DllRegisterServer writes the two classes, the feature's RootFolders entry and its display
// texts into the registry store of the process (regsvr: the hive files of the data directory).
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ferovan/pidl.h"
#include "frvtools/server_choice.h"
#include "frvtools/session.h"
#include "frvtools/testing/fake_systems.h"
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
constexpr char kItemTag[4] = {'T', 'F', 'I', '\x01'};  // leading bytes of the feature folder's items

com::ModuleCounter g_module;

// The catalogue is one per process, as the real one is: every creation hands out the same.
ComPtr<frvtools::testing::FakeSystemStore>& catalogue() {
  static ComPtr<frvtools::testing::FakeSystemStore> store = [] {
    auto s = frvtools::testing::make_fake<frvtools::testing::FakeSystemStore>();
    s->add_group(kGroupId, u"Branch offices");
    s->add_system(frvtools::testing::make_system_info(kSystemId, u"Head office (offline)", true));
    return s;
  }();
  return store;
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

const com::ClassInfo kClasses[] = {
    {systems::CLSID_SystemStore, "Test.Catalogue.1", "Test.Catalogue", "Test catalogue", "Apartment", create_catalogue,
     &g_module},
    {signon::CLSID_ConnectionManager, "Test.Connections.1", "Test.Connections", "Test connections", "Apartment",
     create_manager, &g_module},
    {kFeatureFolder, "Test.Features.1", "Test.Features", "Test features", "Apartment", create_feature, &g_module},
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
  return ok ? S_OK : com::E_FAIL;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  auto& s = reg::store();
  bool ok = true;
  for (const auto& c : kClasses) {
    const auto st = s.delete_tree(reg::Hive::ClassesRoot, class_key(c.clsid));
    ok = ok && (st == reg::Status::Ok || st == reg::Status::NotFound);
  }
  const auto st = s.delete_value(reg::Hive::LocalMachine, root_folders_key(), com::guid_to_string(kFeatureFolder));
  ok = ok && (st == reg::Status::Ok || st == reg::Status::NotFound);
  return ok ? S_OK : com::E_FAIL;
}
