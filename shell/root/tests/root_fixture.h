// A root folder over a fake catalogue: the folder object made by class id, initialised with a
// one-item list of its own, and helpers that make and free item lists.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "frvtop/disconnect_dialog.h"
#include "frvtop/items.h"
#include "frvtop/root_folder.h"
#include "platform/registry/test_support.h"
#include "platform/shell/folder.h"
#include "platform/shell/strret.h"

namespace frvtop_test {

using namespace frvtools_test;
using frvtop::CSystemGroupPidl;
using platform::shell::IShellFolder;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

// An owned item list, freed with the shell allocator.
struct List {
  LPITEMIDLIST p = nullptr;
  List() = default;
  explicit List(LPITEMIDLIST list) : p(list) {}
  List(List&& o) noexcept : p(std::exchange(o.p, nullptr)) {}
  List& operator=(List&& o) noexcept {
    std::swap(p, o.p);
    return *this;
  }
  ~List() { Ferovan::ShellFree(p); }
  LPCITEMIDLIST get() const { return p; }
};

inline List group_item(const GUID& id) { return List(CSystemGroupPidl::Make(true, id)); }
inline List system_item(const GUID& id) { return List(CSystemGroupPidl::Make(false, id)); }
// `first` followed by the items of `rest`.
inline List join(LPCITEMIDLIST first, LPCITEMIDLIST rest) {
  Ferovan::CPidl p;
  p.Assign(first);
  p.Append(rest);
  return List(p.Detach());
}

// The desktop: binding to the root's own list gives the root folder.
class FakeDesktop final : public platform::com::ComObject<FakeDesktop, IShellFolder> {
 public:
  explicit FakeDesktop(IShellFolder* root) : root_(root) {}
  HRESULT query(REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<IShellFolder>(this)}, riid, ppv);
  }
  HRESULT ParseDisplayName(platform::shell::HWND, platform::shell::IBindCtx*, const WCHAR*, ULONG*, LPITEMIDLIST*,
                           ULONG*) override {
    return platform::com::E_NOTIMPL;
  }
  HRESULT EnumObjects(platform::shell::HWND, DWORD, platform::shell::IEnumIDList**) override {
    return platform::com::E_NOTIMPL;
  }
  HRESULT BindToObject(LPCITEMIDLIST, platform::shell::IBindCtx*, REFIID riid, void** ppv) override {
    return root_->QueryInterface(riid, ppv);
  }
  HRESULT BindToStorage(LPCITEMIDLIST, platform::shell::IBindCtx*, REFIID, void**) override {
    return platform::com::E_NOTIMPL;
  }
  HRESULT CompareIDs(platform::shell::LPARAM, LPCITEMIDLIST, LPCITEMIDLIST) override {
    return platform::com::E_NOTIMPL;
  }
  HRESULT CreateViewObject(platform::shell::HWND, REFIID, void**) override { return platform::com::E_NOTIMPL; }
  HRESULT GetAttributesOf(ULONG, LPCITEMIDLIST*, ULONG*) override { return platform::com::E_NOTIMPL; }
  HRESULT GetUIObjectOf(platform::shell::HWND, ULONG, LPCITEMIDLIST*, REFIID, ULONG*, void**) override {
    return platform::com::E_NOTIMPL;
  }
  // The name the desktop gives the root's junction.
  HRESULT GetDisplayNameOf(LPCITEMIDLIST, DWORD, platform::shell::STRRET* out) override {
    out->uType = platform::shell::STRRET_CSTR;
    std::snprintf(out->cStr, sizeof out->cStr, "%s", name.c_str());
    return S_OK;
  }
  HRESULT SetNameOf(platform::shell::HWND, LPCITEMIDLIST, const WCHAR*, DWORD, LPITEMIDLIST*) override {
    return platform::com::E_NOTIMPL;
  }

  std::string name = "::{A307142C-06BD-11D3-AD86-00E02935D8C8}";

 private:
  IShellFolder* root_;
};

class RootTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    store_ = make_fake<FakeSystemStore>();
    store_class_ = std::make_unique<FakeClassRegistration>(systems::CLSID_SystemStore, store_->unknown());
    FrvTopModuleStart();
    ASSERT_EQ(platform::com::CoCreateInstance(frvtop::CLSID_OstivaConfigure2, nullptr, platform::com::CLSCTX_ALL,
                                              IShellFolder::iid, root_.put_void()),
              S_OK);
    const char junction[] = "JNC\x01root-of-the-tests";
    Ferovan::CPidl own;
    ASSERT_TRUE(own.Create(junction, sizeof junction));
    own_ = List(own.Detach());
    ASSERT_EQ(root_.as<platform::shell::IPersistFolder>()->Initialize(own_.get()), S_OK);
  }
  void TearDown() override {
    root_ = nullptr;
    store_class_.reset();
    store_ = nullptr;
    CoreTest::TearDown();
  }

  ComPtr<FakeSystem> add_system(uint32_t n, const char16_t* name, bool offline, const GUID& parent = {}) {
    return store_->add_system(make_system_info(test_id(n), name, offline), parent);
  }
  // The folder's children in enumeration order.
  static std::vector<List> children(IShellFolder* folder) {
    ComPtr<platform::shell::IEnumIDList> items;
    std::vector<List> out;
    EXPECT_EQ(folder->EnumObjects(0, platform::shell::SHCONTF_FOLDERS, items.put()), S_OK);
    if (!items) return out;
    LPITEMIDLIST item = nullptr;
    while (items->Next(1, &item, nullptr) == S_OK) out.emplace_back(item);
    return out;
  }

  ComPtr<FakeSystemStore> store_;
  std::unique_ptr<FakeClassRegistration> store_class_;
  ComPtr<IShellFolder> root_;
  List own_;
};

}  // namespace frvtop_test
