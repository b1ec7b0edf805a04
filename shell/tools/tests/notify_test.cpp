// Change-notification registrations, delivery to windows, the item finders and bind-to-parent.
#include "frvtools/notify.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/com/runtime.h"
#include "platform/shell/constants.h"
#include "platform/shell/notify.h"
#include "ui/window.h"

namespace {

using namespace platform::shell;
using platform::com::E_FAIL;
using platform::com::E_INVALIDARG;
using platform::com::E_NOTIMPL;
using platform::com::FAILED;
using platform::com::SUCCEEDED;
using platform::com::HRESULT;
using platform::com::S_OK;

// A list built from items given as raw payloads (each item: cb, then the payload).
struct List {
  std::vector<uint8_t> bytes;
  explicit List(const std::vector<std::string>& items) {
    for (const auto& s : items) {
      // The size counts its own two bytes: "root" has four characters and gives 6.
      uint16_t cb = static_cast<uint16_t>(s.size() + 2);
      // The low byte goes first, as a little-endian machine reads a 16-bit size.
      bytes.push_back(static_cast<uint8_t>(cb & 0xFF));
      bytes.push_back(static_cast<uint8_t>(cb >> 8));
      bytes.insert(bytes.end(), s.begin(), s.end());
    }
    // A size of zero ends the list, so an empty list is just these two bytes.
    bytes.push_back(0);
    bytes.push_back(0);
  }
  // The pointer looks into the vector and is good only as long as the List object lives.
  LPCITEMIDLIST get() const { return reinterpret_cast<LPCITEMIDLIST>(bytes.data()); }
};

// Payload of a system-group ("ZLT" v1, 24 bytes) or system ("SYS" v2, 542 bytes) item marked `n`.
std::string group_item(char n) {
  // Four bytes of tag and version plus 18 more make 22, and the two size bytes bring the item to
  // 24. The marker goes into the first byte after the version, so two groups can be told apart.
  std::string s = std::string("ZLT\x01", 4) + std::string(18, '\0');
  s[4] = n;
  return s;
}
std::string system_item(char n) {
  // The same sum for a system: 4 and 536 are 540, and 542 with the size bytes.
  std::string s = std::string("SYS\x02", 4) + std::string(536, '\0');
  s[4] = n;
  return s;
}

std::vector<std::string> payloads(LPCITEMIDLIST list) {
  std::vector<std::string> out;
  // Each step moves on by the item's full size, and the walk stops at the zero size. A null list
  // gives no payloads.
  for (auto* p = reinterpret_cast<const uint8_t*>(list); p && item_cb(reinterpret_cast<LPCITEMIDLIST>(p));
       p += item_cb(reinterpret_cast<LPCITEMIDLIST>(p)))
    out.emplace_back(reinterpret_cast<const char*>(p) + 2, item_cb(reinterpret_cast<LPCITEMIDLIST>(p)) - 2u);
  return out;
}

// A view window that records what it receives.
struct ViewWindow : platform::ui::Window {
  // The payloads are copied when the message arrives, since the list belongs to the sender. The
  // pointer is kept only to compare addresses and must not be followed later.
  struct Got {
    int32_t event;
    std::vector<std::string> item1;
    LPCITEMIDLIST item1_ptr;
  };
  std::vector<Got> got;
  intptr_t on_message(unsigned msg, uintptr_t wp, intptr_t lp) override {
    if (msg == WM_FRV_SHCHANGENOTIFY) {
      // wParam carries a pointer to the pair of lists and lParam the event; other messages are not
      // recorded.
      auto* pair = reinterpret_cast<const FRVNOTIFYITEMS*>(wp);
      got.push_back({static_cast<int32_t>(lp), payloads(pair->item1), pair->item1});
    }
    return 0;
  }
};

class ChangeNotifyTest : public ::testing::Test {
 protected:
  // Registrations live outside the fixture, so they are cleared after each test. The handle
  // numbers start at 1 again as well, which a test below relies on.
  void TearDown() override { frvtools::testing::reset_change_notify(); }

  void* watch(ViewWindow& w, const std::vector<LPCITEMIDLIST>& lists, int32_t events = SHCNE_ALLEVENTS) {
    std::vector<FRVNOTIFYREGISTER> items;
    for (auto* l : lists) items.push_back({l, 1});
    // The array of entries is local and gone after the return, so a registration has to take what
    // it needs from it during the call.
    return FrvSHChangeNotifyRegister(w.handle(), 0, events, WM_FRV_SHCHANGENOTIFY, static_cast<uint32_t>(items.size()),
                                     items.data());
  }
};

TEST_F(ChangeNotifyTest, DeliversOnlyForTheWatchedFoldersDirectChildren) {
  ViewWindow view;
  // Without a real window handle nothing could arrive, and the cases that expect no delivery would
  // prove nothing.
  ASSERT_NE(view.handle(), 0u);
  List folder({"root", "F"});
  watch(view, {folder.get()});

  struct Case {
    uint32_t event;
    std::vector<std::string> item;
    bool delivered;
  } cases[] = {
      {SHCNE_MKDIR, {"root", "F", "child"}, true},
      {SHCNE_RMDIR, {"root", "F"}, false},                    // the folder itself
      {SHCNE_MKDIR, {"root", "F", "child", "grand"}, false},  // two levels below
      {SHCNE_MKDIR, {"root", "G", "child"}, false},           // a sibling's child
      {SHCNE_MKDIR, {"root"}, false},
      {SHCNE_UPDATEDIR, {"root", "F"}, true},                 // UPDATEDIR: the folder itself only
      {SHCNE_UPDATEDIR, {"root", "F", "child"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    view.got.clear();
    List item(c.item);
    // The window's records are read right after the call, so the message has to be handled before
    // it returns. The later tests rely on the same without the flush flag.
    FrvSHChangeNotify(static_cast<int32_t>(c.event), SHCNF_IDLIST | SHCNF_FLUSH, item.get(), nullptr);
    // This has to be an ASSERT, because the lines below read the first record.
    ASSERT_EQ(view.got.size(), c.delivered ? 1u : 0u);
    if (c.delivered) {
      EXPECT_EQ(view.got[0].event, static_cast<int32_t>(c.event));
      EXPECT_EQ(view.got[0].item1_ptr, item.get());  // the caller's list, not a copy
    }
  }
}

TEST_F(ChangeNotifyTest, OtherNotificationTypesAndEventsGoOnlyToTheShell) {
  ViewWindow view;
  List folder({"F"}), child({"F", "c"});
  watch(view, {folder.get()}, SHCNE_MKDIR);
  int shell_calls = 0;
  // The listener holds a reference to a local counter, so it has to be removed before the test
  // ends.
  uint32_t cookie = add_change_listener([&](int32_t, uint32_t, const void*, const void*) { ++shell_calls; });

  // The flag says the item is a path string, so the windows are passed over although folder and
  // event would match. The shell's listener is called all the same.
  FrvSHChangeNotify(SHCNE_MKDIR, SHCNF_PATHA, child.get(), nullptr);
  FrvSHChangeNotify(SHCNE_RMDIR, SHCNF_IDLIST, child.get(), nullptr);  // not in the mask
  EXPECT_TRUE(view.got.empty());
  EXPECT_EQ(shell_calls, 2);

  FrvSHChangeNotify(SHCNE_MKDIR, SHCNF_IDLIST, child.get(), nullptr);
  EXPECT_EQ(view.got.size(), 1u);
  EXPECT_EQ(shell_calls, 3);
  EXPECT_TRUE(remove_change_listener(cookie));
  EXPECT_FALSE(remove_change_listener(cookie));
}

TEST_F(ChangeNotifyTest, HandlesCountUpAndDeregisterOnlyOnce) {
  ViewWindow a, b;
  List f({"F"});
  // Handles are plain counting numbers dressed as pointers and must never be followed.
  EXPECT_EQ(watch(a, {f.get()}), reinterpret_cast<void*>(1));
  void* second = watch(b, {f.get()});
  EXPECT_EQ(second, reinterpret_cast<void*>(2));
  EXPECT_TRUE(FrvSHChangeNotifyDeregister(second));
  EXPECT_FALSE(FrvSHChangeNotifyDeregister(second));
  EXPECT_FALSE(FrvSHChangeNotifyDeregister(reinterpret_cast<void*>(99)));
  // A number given back is not used again: 2 is free by now, yet the next handle is 3.
  EXPECT_EQ(watch(b, {f.get()}), reinterpret_cast<void*>(3));
}

TEST_F(ChangeNotifyTest, DestroyedWindowGetsNothingButStaysRegistered) {
  ViewWindow view;
  List f({"F"}), child({"F", "c"});
  void* handle = watch(view, {f.get()});
  view.destroy();
  FrvSHChangeNotify(SHCNE_MKDIR, SHCNF_IDLIST, child.get(), nullptr);
  EXPECT_TRUE(view.got.empty());
  // Destroying the window does not end its registration; the handle is still there to be given
  // back.
  EXPECT_TRUE(FrvSHChangeNotifyDeregister(handle));
}

TEST_F(ChangeNotifyTest, EachMatchingWatchedListIsOneDeliveryAndNullWatchesTheEmptyList) {
  ViewWindow view;
  List f({"F"}), top({"T"});
  // One call with three entries. The item F, c lies directly below the first two, which gives two
  // messages, but two levels below the empty list. The item T lies directly below the empty list
  // and gives one.
  std::vector<FRVNOTIFYREGISTER> items = {{f.get(), 0}, {f.get(), 1}, {nullptr, 0}};
  FrvSHChangeNotifyRegister(view.handle(), 0, SHCNE_ALLEVENTS, WM_FRV_SHCHANGENOTIFY, 3, items.data());

  List child({"F", "c"});
  FrvSHChangeNotify(SHCNE_MKDIR, SHCNF_IDLIST, child.get(), nullptr);
  EXPECT_EQ(view.got.size(), 2u);

  view.got.clear();
  FrvSHChangeNotify(SHCNE_MKDIR, SHCNF_IDLIST, top.get(), nullptr);  // a child of the empty list
  ASSERT_EQ(view.got.size(), 1u);
  EXPECT_EQ(view.got[0].item1, std::vector<std::string>{"T"});
}

TEST_F(ChangeNotifyTest, RegistrationKeepsItsOwnCopyOfTheWatchedList) {
  ViewWindow view;
  // The list is on the heap so that it can be deleted while the registration is still in use.
  auto* f = new List({"F"});
  watch(view, {f->get()});
  delete f;  // the caller's list is gone
  List child({"F", "c"});
  FrvSHChangeNotify(SHCNE_MKDIR, SHCNF_IDLIST, child.get(), nullptr);
  EXPECT_EQ(view.got.size(), 1u);
}

TEST(SystemItemFinders, NestedGroupsAndSystems) {
  // Item sizes are 3 for "x", 24 for each group and 542 for the system. The inner group therefore
  // starts at byte 27 and the system at byte 51.
  List list({"x", group_item('1'), group_item('2'), system_item('s'), "feature"});
  auto* base = reinterpret_cast<const uint8_t*>(list.get());

  auto* inner = reinterpret_cast<const uint8_t*>(FrvGetSystemGroupPidl(list.get()));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner - base, 3 + 24);  // after "x" and the outer group
  auto* system = reinterpret_cast<const uint8_t*>(FrvGetSystemPidl(list.get()));
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system - base, 3 + 24 + 24);

  LPITEMIDLIST fq = nullptr;
  ASSERT_EQ(FrvGetFQSystemGroupPidl(list.get(), &fq), S_OK);
  // The two group finders differ when groups are nested: the one above points at the inner group,
  // while this one returns a new list that ends with the outer group. The caller frees it with
  // CoTaskMemFree.
  EXPECT_EQ(payloads(fq), (std::vector<std::string>{"x", group_item('1')}));
  platform::com::CoTaskMemFree(fq);

  // A group-sized item with another tag or version is not a group.
  List none({"x", std::string("ZLT\x02", 4) + std::string(18, '\0'), "SYS\x02"});
  // The first item has the size of a group but another version; the second has the system's tag
  // and version but is only 6 bytes long. Tag, version and size all have to match.
  EXPECT_EQ(FrvGetSystemGroupPidl(none.get()), nullptr);
  EXPECT_EQ(FrvGetSystemPidl(none.get()), nullptr);
  EXPECT_EQ(FrvGetFQSystemGroupPidl(none.get(), &fq), E_FAIL);
  // fq still held the freed address from above, so the null shows that a failure clears the
  // output.
  EXPECT_EQ(fq, nullptr);
  EXPECT_EQ(FrvGetFQSystemGroupPidl(nullptr, &fq), E_FAIL);
  EXPECT_EQ(FrvGetSystemGroupPidl(nullptr), nullptr);
}

// A drop target that takes nothing; tests tell one from another by its address.
struct NoDrop : platform::com::ComObject<NoDrop, IDropTarget> {
  HRESULT query(platform::com::REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<IDropTarget>(this)}, riid, ppv);
  }
  HRESULT DragEnter(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
  HRESULT DragOver(DWORD, POINTL, DWORD*) override { return S_OK; }
  HRESULT DragLeave() override { return S_OK; }
  HRESULT Drop(IDataObject*, DWORD, POINTL, DWORD*) override { return E_FAIL; }
};

platform::com::ComPtr<NoDrop> no_drop() {
  IDropTarget* target = nullptr;
  EXPECT_EQ(NoDrop::create_instance(nullptr, IDropTarget::iid, reinterpret_cast<void**>(&target)), S_OK);
  // attach takes over the reference that create_instance returned, so the object is released once,
  // with the last pointer to it.
  return platform::com::ComPtr<NoDrop>::attach(static_cast<NoDrop*>(target));
}

// A folder whose children are folders named by the items bound; it records the binds. Asked for
// a drop target, it answers `item_drop` for an item (GetUIObjectOf) and `own_drop` for itself
// (CreateViewObject, noting the owner window), each E_NOTIMPL when unset.
struct FakeFolder : platform::com::ComObject<FakeFolder, IShellFolder> {
  // Not owned: all folders reached from one desktop write into the same vector, which has to
  // outlive them.
  std::vector<std::string>* binds;
  std::string name;
  // The result that this folder's own binds give when it is a failure code; it does not affect
  // binding to the folder itself.
  HRESULT fail_bind = S_OK;
  platform::com::ComPtr<NoDrop> item_drop, own_drop;
  HWND drop_owner = 0;
  FakeFolder(std::vector<std::string>* b, std::string n) : binds(b), name(std::move(n)) {}
  HRESULT query(platform::com::REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<IShellFolder>(this)}, riid, ppv);
  }
  HRESULT ParseDisplayName(HWND, IBindCtx*, const WCHAR*, ULONG*, LPITEMIDLIST*, ULONG*) override { return E_NOTIMPL; }
  HRESULT EnumObjects(HWND, DWORD, IEnumIDList**) override { return E_NOTIMPL; }
  HRESULT BindToObject(LPCITEMIDLIST pidl, IBindCtx*, platform::com::REFIID riid, void** ppv) override {
    auto items = payloads(pidl);
    EXPECT_EQ(items.size(), 1u);  // one item at a time
    // The bind is noted before a failure is returned, so the list also holds failed attempts.
    binds->push_back(items.empty() ? "" : items[0]);
    if (FAILED(fail_bind)) return fail_bind;
    HRESULT hr = FakeFolder::create_instance(nullptr, riid, ppv, binds, items.empty() ? "" : items[0]);
    // The result is a void pointer to the interface asked for, so it is read as IShellFolder first
    // and only then cast down to the class. If creation fails the cast is not reached.
    if (SUCCEEDED(hr) && items[0] == "bad") static_cast<FakeFolder*>(static_cast<IShellFolder*>(*ppv))->fail_bind = E_FAIL;
    return hr;
  }
  HRESULT BindToStorage(LPCITEMIDLIST, IBindCtx*, platform::com::REFIID, void**) override { return E_NOTIMPL; }
  HRESULT CompareIDs(LPARAM, LPCITEMIDLIST, LPCITEMIDLIST) override { return E_NOTIMPL; }
  HRESULT CreateViewObject(HWND owner, platform::com::REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (riid != IDropTarget::iid || !own_drop) return E_NOTIMPL;
    // The window is noted only when a target is really handed out, so a nonzero value shows that
    // this path was taken.
    drop_owner = owner;
    return own_drop->QueryInterface(riid, ppv);
  }
  HRESULT GetAttributesOf(ULONG, LPCITEMIDLIST*, ULONG*) override { return E_NOTIMPL; }
  HRESULT GetUIObjectOf(HWND, ULONG, LPCITEMIDLIST*, platform::com::REFIID riid, ULONG*, void** ppv) override {
    *ppv = nullptr;
    return riid == IDropTarget::iid && item_drop ? item_drop->QueryInterface(riid, ppv) : E_NOTIMPL;
  }
  HRESULT GetDisplayNameOf(LPCITEMIDLIST, DWORD, STRRET*) override { return E_NOTIMPL; }
  HRESULT SetNameOf(HWND, LPCITEMIDLIST, const WCHAR*, DWORD, LPITEMIDLIST*) override { return E_NOTIMPL; }
};

class BindToParentTest : public ::testing::Test {
 protected:
  // Declared before the desktop so that it is destroyed after it; the folders keep a pointer to
  // this vector.
  std::vector<std::string> binds;
  platform::com::ComPtr<IShellFolder> desktop;
  void SetUp() override {
    ASSERT_EQ(FakeFolder::create_instance(nullptr, IShellFolder::iid, desktop.put_void(), &binds, "desktop"), S_OK);
    set_desktop_folder(desktop.get());
  }
  // The global desktop pointer is cleared while the member still holds its reference.
  void TearDown() override { set_desktop_folder(nullptr); }
  // The cast holds only because every folder in these tests is a FakeFolder.
  static std::string name_of(IShellFolder* f) { return static_cast<FakeFolder*>(f)->name; }
};

TEST_F(BindToParentTest, BindsEachParentItemInTurnAndPointsAtTheLast) {
  List list({"a", "b", "c"});
  IShellFolder* folder = nullptr;
  LPCITEMIDLIST last = nullptr;
  ASSERT_EQ(FrvSHBindToParent(list.get(), IShellFolder::iid, reinterpret_cast<void**>(&folder), &last), S_OK);
  EXPECT_EQ(binds, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(name_of(folder), "b");
  // "a" and "b" take 3 bytes each, so "c" starts at byte 6. The pointer leads into the caller's
  // own list and must not be freed on its own.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(last) - list.bytes.data(), 6);
  folder->Release();

  // The empty list is the desktop itself, with no last item.
  List empty({});
  ASSERT_EQ(FrvSHBindToParent(empty.get(), IShellFolder::iid, reinterpret_cast<void**>(&folder), &last), S_OK);
  EXPECT_EQ(name_of(folder), "desktop");
  EXPECT_EQ(last, nullptr);
  folder->Release();
}

TEST_F(BindToParentTest, FailuresLeaveTheOutputsNull) {
  // Both outputs start as non-null values, so the checks show that the call cleared them.
  void* object = reinterpret_cast<void*>(1);
  LPCITEMIDLIST last = reinterpret_cast<LPCITEMIDLIST>(1);
  EXPECT_EQ(FrvSHBindToParent(nullptr, IShellFolder::iid, &object, &last), E_INVALIDARG);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(last, nullptr);

  // Three items are needed: binding to "bad" succeeds, and only binding "x" from it fails. With
  // two items "x" would be the last one and never be bound.
  List list({"bad", "x", "y"});  // "bad" answers E_FAIL to its own binds
  EXPECT_EQ(FrvSHBindToParent(list.get(), IShellFolder::iid, &object, &last), E_FAIL);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(last, nullptr);

  List two({"a", "b"});
  // The folder exists but lacks the interface asked for. The last item is cleared here too,
  // although the path to it was walked.
  EXPECT_EQ(FrvSHBindToParent(two.get(), platform::shell::IPersistFolder::iid, &object, &last),
            platform::com::E_NOINTERFACE);
  EXPECT_EQ(last, nullptr);
}

// A folder's drop target is the one its parent gives for its item (a group of the catalogue, a
// folder of the file system); where the parent gives none (the system folder for Backup and
// Software), the folder's own, made for the owner window; else none.
TEST_F(BindToParentTest, AFoldersDropTargetIsItsParentsForItsItemElseItsOwn) {
  // The names only label the trace; the item bound is "f" in every row.
  const struct {
    const char* folder;
    bool parent_gives, folder_gives;
    int expected;  // 0: none, 1: the parent's, 2: the folder's own
  } cases[] = {
      {"a group of the catalogue", true, false, 1},
      {"Backup", false, true, 2},
      {"both offer one", true, true, 1},
      {"a folder that takes no drops", false, false, 0},
  };
  auto* parent = static_cast<FakeFolder*>(desktop.get());
  List list({"f"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    platform::com::ComPtr<IShellFolder> folder;
    ASSERT_EQ(FakeFolder::create_instance(nullptr, IShellFolder::iid, folder.put_void(), &binds, "f"), S_OK);
    auto* own = static_cast<FakeFolder*>(folder.get());
    // The parent is shared by all rows, so its target is set or cleared in each one; otherwise the
    // target of an earlier row would still answer.
    parent->item_drop = c.parent_gives ? no_drop() : platform::com::ComPtr<NoDrop>{};
    own->own_drop = c.folder_gives ? no_drop() : platform::com::ComPtr<NoDrop>{};
    // no_drop() makes a new object each time, so comparing addresses tells the parent's target
    // from the folder's own.
    const IDropTarget* expected = c.expected == 1   ? parent->item_drop.get()
                                  : c.expected == 2 ? own->own_drop.get()
                                                    : nullptr;
    EXPECT_EQ(FrvFolderDropTarget(list.get(), folder.get(), 77).get(), expected);
    if (c.expected == 2) EXPECT_EQ(own->drop_owner, 77u);
  }
  // The last row left the parent without a target, so the question goes on to the folder, which is
  // null here and gives none.
  EXPECT_EQ(FrvFolderDropTarget(list.get(), nullptr, 77).get(), nullptr) << "a folder not bound has no target of its own";
}

}  // namespace
