// A root folder over a fake catalogue: the folder object made by class id, initialised with a
// one-item list of its own, and helpers that make and free item lists.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "frvtop/disconnect_dialog.h"
#include "frvtop/items.h"
#include "frvtop/root_folder.h"
#include "platform/registry/test_support.h"
#include "platform/shell/folder.h"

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
