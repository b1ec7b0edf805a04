// The row folder's shell folder methods over a small tree: a shelf whose rows are sub-folders
// (bind_child), held in a registry of containers under its lock (with_items), signed up for a
// change-notification profile, and the leaf folder each row opens (kListedAs, kNoChild,
// kNoClassId, clear_items).
#include "ferovan/row_folder.h"

#include "ferovan/file_drop_target.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "frvtools/notify.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_systems.h"
#include "platform/com/runtime.h"
#include "platform/com/stream.h"
#include "platform/registry/registry.h"

namespace row_folder_test {

using namespace Ferovan;
using namespace frvtools::testing;
using platform::com::ComPtr;
using platform::com::E_FAIL;
using platform::com::E_INVALIDARG;
using platform::com::E_NOTIMPL;
using platform::com::E_POINTER;
using platform::com::E_UNEXPECTED;
using platform::com::S_OK;
namespace shell = platform::shell;

std::string payload(LPCITEMIDLIST p) {
  return std::string(reinterpret_cast<const char*>(p) + 2, shell::item_cb(p) - 2u);
}

// A list of one item per text.
struct OwnedList {
  CPidl list;
  explicit OwnedList(std::initializer_list<std::string> texts) {
    for (const std::string& t : texts) {
      CPidl item;
      EXPECT_TRUE(item.Create(t.data(), static_cast<uint16_t>(t.size())));
      list.Append(item.list());
      Ferovan::ShellFree(item.Detach());  // Create does not own the item it made
    }
  }
  LPCITEMIDLIST get() const { return list.list(); }
};

// Rows of the given texts, counting its reads.
struct TextContainer : CPidlContainer {
  std::vector<std::string> rows;
  int reads = 0;
  HRESULT read_failure = S_OK;
  HRESULT thrown = S_OK;  // thrown as a ComError by the next read
  HRESULT GetPidls(HWND, DWORD, std::vector<LPITEMIDLIST>& items) override {
    ++reads;
    if (FAILED(read_failure)) return read_failure;
    if (FAILED(thrown)) throw platform::com::ComError(std::exchange(thrown, S_OK));
    for (const auto& r : rows) {
      CPidl item;
      if (!item.Create(r.data(), static_cast<uint16_t>(r.size()))) return platform::com::E_OUTOFMEMORY;
      items.push_back(item.Detach());
    }
    return S_OK;
  }
};

// The shelves' containers by shelf number, and how often a call held its lock.
struct ShelfRegistry {
  std::recursive_mutex lock;
  std::map<int, TextContainer> shelves;
  int held = 0;
};
ShelfRegistry& registry() {
  static ShelfRegistry r;
  return r;
}

// Records the sign-ups the kit asks for.
struct FakeRegistration {
  std::vector<std::vector<vs_notificationprofile_t>> started;
  void StartOnce(platform::com::IUnknown* folder, std::initializer_list<vs_notificationprofile_t> profiles) {
    EXPECT_TRUE(folder);
    started.emplace_back(profiles);
  }
};

const platform::ui::StringRes kStrings[] = {{100, {"Name", "Name", "Nom"}}};
const platform::ui::ModuleResources kModule{"rowtest", {}, {}, {}, kStrings, {}, {}};
const platform::ui::ModuleResources& module() { return kModule; }
inline constexpr char kChannel[] = "rowtest";
using Traits = OwnMenuRowTraits<&module, kChannel>;
const FolderColumn kColumns[] = {{100, 0, 100}};

// What both folders write for the kit's other calls.
template <class Self>
struct Rows : RowFolder<Self, CPidl, TextContainer, Traits, IFrvNotificationHandler> {
  static std::span<const FolderColumn> columns() { return kColumns; }
  static std::span<const MenuVerb> item_verbs() { return {}; }
  std::string column_text(const CPidl& item, int) { return payload(item.list()); }
  int image_index(const CPidl&) { return 0; }
  // A row "nameless" has a name that cannot be made.
  std::string name_of(LPCITEMIDLIST item) {
    if (payload(item) == "nameless") throw platform::com::ComError(E_UNEXPECTED);
    return payload(item);
  }
  ULONG attributes(LPCITEMIDLIST, ULONG requested) { return requested; }
  RowMenuChoice menu_of(const std::vector<CPidl>&, bool) { return std::nullopt; }
  HRESULT OnMenuCommand(HWND, unsigned, const std::vector<CPidl>&, bool) { return E_NOTIMPL; }
  int compare(LPARAM, const CPidl& a, const CPidl& b) { return payload(a.list()).compare(payload(b.list())); }
};

// A leaf: its rows are no folders and open nothing; the shelf makes it.
class Leaf final : public Rows<Leaf> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"listing_failed clear_items kNoClassId kListedAs kNoChild"};
  static constexpr platform::com::CLSID kClsid = platform::com::make_guid("5E1F0002-0000-4000-8000-000000000002");
  static constexpr DWORD kListedAs = shell::SHCONTF_NONFOLDERS;
  static constexpr HRESULT kNoChild = E_UNEXPECTED, kNoClassId = E_UNEXPECTED;
  static const char* class_name() { return "Leaf"; }
  int cleared = 0;
  std::vector<std::pair<HWND, HRESULT>> shown;  // the listings' errors the leaf was given
  HRESULT listing_failed(HWND owner, const platform::com::ComError& e) {
    shown.emplace_back(owner, e.error());
    return E_FAIL;
  }
  HRESULT clear_items() {
    ++cleared;
    GetContainer().Clear();
    return S_OK;
  }
};

// What is dropped on the shelf's list, with the window it was made for.
class ShelfDrop final : public FileDropTarget<ShelfDrop> {
 public:
  static const platform::ui::ModuleResources& module_resources() { return Traits::module_resources(); }
  static bool Accepts(const std::string&) { return true; }
  HRESULT Upload(const std::vector<std::string>&) { return S_OK; }
  HWND window() const { return owner(); }
};

// The shelf: rows "shelf<n>" each open a leaf, files dropped on its list go to ShelfDrop; an online system's shelf listens to profile 5.
class Shelf final : public Rows<Shelf> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item bind_child with_items registration DropTarget kNotificationProfile"};
  static constexpr platform::com::CLSID kClsid = platform::com::make_guid("5E1F0002-0000-4000-8000-000000000001");
  static constexpr vs_notificationprofile_t kNotificationProfile = VS_NOTIFICATIONPROFILE_BNDL;
  using DropTarget = ShelfDrop;
  static const char* class_name() { return "Shelf"; }
  bool is_item(LPCITEMIDLIST item) const { return payload(item).rfind("shelf", 0) == 0; }

  template <class Body>
  HRESULT with_items(Body&& body) {
    std::lock_guard hold(registry().lock);
    ++registry().held;
    return body(registry().shelves[number]);
  }
  HRESULT bind_child(LPCITEMIDLIST item, ComPtr<shell::IShellFolder>& child) {
    if (payload(item) == "shelf-broken") return E_FAIL;
    ComPtr<shell::IShellFolder> made;
    HRESULT hr = Leaf::create_instance(nullptr, shell::IShellFolder::iid, made.put_void());
    if (FAILED(hr)) return hr;
    CPidl absolute(AbsoluteList());
    absolute.AppendItem(reinterpret_cast<const shell::SHITEMID*>(item));
    if (auto persist = made.as<shell::IPersistFolder>()) persist->Initialize(absolute.list());
    child = made;
    return S_OK;
  }
  FakeRegistration& registration() { return signups; }

  int number = 1;
  FakeRegistration signups;
};

// A folder that keeps its view state under a key made at the call ("cabinet<n>"); cabinet 0
// cannot make its key. Its rows' menu names no verbs; its properties command is 6.
class Cabinet final : public Rows<Cabinet> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"view_key kPropertiesCommand"};
  static constexpr platform::com::CLSID kClsid = platform::com::make_guid("5E1F0002-0000-4000-8000-000000000003");
  static constexpr unsigned kPropertiesCommand = 0x8006;
  static const char* class_name() { return "Cabinet"; }
  std::string view_key() {
    if (number == 0) throw platform::com::ComError(platform::com::E_OUTOFMEMORY);
    return "cabinet" + std::to_string(number);
  }
  int number = 1;
};

GUID system_id() { return GUID{7, 0x1111, 0x4222, {0x83, 0, 0, 0, 0, 0, 0, 0}}; }

class RowFolderTest : public ::testing::Test {
 protected:
  ComPtr<FakeSystem> system = make_fake<FakeSystem>(make_system_info(system_id(), u"Mine", true));
  OwnedList root{"root"};
  ComPtr<IFrvShellFolder> shelf;

  void SetUp() override {
    FrvSetCurrentSystem(system.get());
    registry().shelves[1].rows = {"shelf1", "shelf2"};
    registry().shelves[1].read_failure = S_OK;
    TextContainer& leaf_rows = GetSystemContainer<TextContainer>(system_id());
    leaf_rows.Clear();
    leaf_rows.rows.clear();
    leaf_rows.reads = 0;
    ASSERT_EQ(Shelf::create_instance(nullptr, IFrvShellFolder::iid, shelf.put_void()), S_OK);
    ASSERT_EQ(shelf.as<shell::IPersistFolder>()->Initialize(root.get()), S_OK);
  }
  void TearDown() override {
    shelf.reset();
    registry().shelves.clear();
    registry().held = 0;
    GetSystemContainer<TextContainer>(system_id()).Clear();
    reset_change_notify();
    reset_current_systems();
  }
  Shelf* impl() { return static_cast<Shelf*>(shelf.get()); }

  static std::vector<std::string> list(shell::IShellFolder* folder, DWORD flags, HRESULT expected = S_OK) {
    ComPtr<shell::IEnumIDList> e;
    EXPECT_EQ(folder->EnumObjects(0, flags, e.put()), expected);
    std::vector<std::string> out;
    LPITEMIDLIST item = nullptr;
    ULONG fetched = 0;
    while (e && e->Next(1, &item, &fetched) == S_OK) {
      out.push_back(payload(item));
      ShellFree(item);
    }
    return out;
  }
};

// A row binds to its sub-folder (with the row behind the shelf's list), a longer list goes on into
// it; a row of another kind, a failed sub-folder and a missing out pointer are refused.
TEST_F(RowFolderTest, ARowBindsToItsSubFolderAndALongerListGoesOnIntoIt) {
  OwnedList row{"shelf1"}, deeper{"shelf1", "book"}, foreign{"book"}, broken{"shelf-broken"};
  ComPtr<IFrvShellFolder> leaf;
  ASSERT_EQ(shelf->BindToObject(row.get(), nullptr, IFrvShellFolder::iid, leaf.put_void()), S_OK);
  const CPidl& leaf_list = static_cast<Leaf*>(leaf.get())->AbsoluteList();
  ASSERT_EQ(shell::item_count(leaf_list.list()), 2u);
  EXPECT_EQ(payload(shell::next_item(leaf_list.list())), "shelf1");

  struct Case {
    const char* what;
    LPCITEMIDLIST list;
    bool with_out;
    HRESULT expected;
  } cases[] = {
      {"a longer list: the leaf's answer for its row", deeper.get(), true, E_UNEXPECTED},
      {"another kind of item", foreign.get(), true, E_INVALIDARG},
      {"a sub-folder that cannot be made", broken.get(), true, E_FAIL},
      {"no out pointer", row.get(), false, E_POINTER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(shelf->BindToObject(c.list, nullptr, IFrvShellFolder::iid, c.with_out ? &out : nullptr), c.expected);
    if (c.with_out) {
      EXPECT_EQ(out, nullptr);
    }
  }
}

// The shelf lists the registry's container under its lock and signs up after the first listing
// that succeeds, once; its notification drops the rows and another code is refused.
TEST_F(RowFolderTest, TheListingSignsUpOnceAndTheProfilesNotificationReadsTheRowsAgain) {
  registry().shelves[1].read_failure = platform::com::E_ACCESSDENIED;
  list(shelf.get(), shell::SHCONTF_FOLDERS, platform::com::E_ACCESSDENIED);
  EXPECT_TRUE(impl()->signups.started.empty());
  registry().shelves[1].read_failure = S_OK;

  EXPECT_EQ(list(shelf.get(), shell::SHCONTF_FOLDERS), (std::vector<std::string>{"shelf1", "shelf2"}));
  EXPECT_EQ(registry().held, 2);
  EXPECT_EQ(GetSystemContainer<TextContainer>(system_id()).reads, 0);  // not the folder's own container
  ASSERT_EQ(impl()->signups.started.size(), 1u);
  EXPECT_EQ(impl()->signups.started[0], (std::vector<vs_notificationprofile_t>{VS_NOTIFICATIONPROFILE_BNDL}));

  auto* handler = static_cast<IFrvNotificationHandler*>(impl());
  EXPECT_EQ(handler->OnNotify(VS_NOTIFICATIONPROFILE_HWRA), E_INVALIDARG);
  list(shelf.get(), shell::SHCONTF_FOLDERS);
  EXPECT_EQ(registry().shelves[1].reads, 2);  // the refused code left the rows
  EXPECT_EQ(handler->OnNotify(VS_NOTIFICATIONPROFILE_BNDL), S_OK);
  registry().shelves[1].rows.push_back("shelf3");
  EXPECT_EQ(list(shelf.get(), shell::SHCONTF_FOLDERS), (std::vector<std::string>{"shelf1", "shelf2", "shelf3"}));
  EXPECT_EQ(registry().shelves[1].reads, 3);
}

// A leaf lists nothing to a listing of folders without reading, drops its rows through its own
// hook, hands a read that threw to its own report, answers no class id and binds nothing.
TEST_F(RowFolderTest, ALeafOfNonFoldersAnswersWhatItsConstantsSay) {
  OwnedList row{"shelf1"};
  ComPtr<IFrvShellFolder> leaf;
  ASSERT_EQ(shelf->BindToObject(row.get(), nullptr, IFrvShellFolder::iid, leaf.put_void()), S_OK);
  TextContainer& rows = GetSystemContainer<TextContainer>(system_id());
  rows.rows = {"b", "a"};

  EXPECT_TRUE(list(leaf.get(), shell::SHCONTF_FOLDERS).empty());
  EXPECT_EQ(rows.reads, 0);
  // A read that throws is handed to the leaf with the listing's window; its answer is the listing's.
  rows.thrown = platform::com::E_ACCESSDENIED;
  ComPtr<shell::IEnumIDList> refused;
  EXPECT_EQ(leaf->EnumObjects(HWND{0x42}, shell::SHCONTF_NONFOLDERS, refused.put()), E_FAIL);
  auto* leaf_impl = static_cast<Leaf*>(leaf.get());
  ASSERT_EQ(leaf_impl->shown.size(), 1u);
  EXPECT_EQ(leaf_impl->shown[0], std::make_pair(HWND{0x42}, platform::com::E_ACCESSDENIED));
  rows.reads = 0;
  EXPECT_EQ(list(leaf.get(), shell::SHCONTF_NONFOLDERS), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(rows.reads, 1);
  EXPECT_EQ(leaf->InvalidateContent(), S_OK);
  EXPECT_EQ(leaf_impl->cleared, 1);
  list(leaf.get(), shell::SHCONTF_NONFOLDERS);
  EXPECT_EQ(rows.reads, 2);

  platform::com::CLSID clsid = Leaf::kClsid;
  EXPECT_EQ(leaf.as<shell::IPersistFolder>()->GetClassID(&clsid), E_UNEXPECTED);
  EXPECT_EQ(clsid, platform::com::CLSID{});
  platform::com::CLSID own{};
  EXPECT_EQ(shelf.as<shell::IPersistFolder>()->GetClassID(&own), S_OK);
  EXPECT_EQ(own, Shelf::kClsid);
  OwnedList book{"a"};
  void* out = nullptr;
  EXPECT_EQ(leaf->BindToObject(book.get(), nullptr, IFrvShellFolder::iid, &out), E_UNEXPECTED);
}

// A row's name is its text; a name that cannot be made answers the failure and leaves no text of
// an earlier call behind.
TEST_F(RowFolderTest, ANameThatCannotBeMadeLeavesNoOldText) {
  OwnedList row{"shelf1"}, nameless{"nameless"};
  auto text_of = [](shell::STRRET& name, LPCITEMIDLIST item) {
    char text[64] = "unread";
    EXPECT_EQ(shell::StrRetToBufA(&name, item, text, sizeof text), S_OK);
    return std::string(text);
  };
  shell::STRRET name{};
  ASSERT_EQ(shelf->GetDisplayNameOf(row.get(), shell::SHGDN_INFOLDER, &name), S_OK);
  EXPECT_EQ(text_of(name, row.get()), "shelf1");
  name.uType = shell::STRRET_CSTR;
  std::strcpy(name.cStr, "stale");
  EXPECT_EQ(shelf->GetDisplayNameOf(nameless.get(), shell::SHGDN_INFOLDER, &name), E_UNEXPECTED);
  EXPECT_EQ(text_of(name, nameless.get()), "");
}

// The shelf's view makes its drop target for the view's window; the leaf names none and has none.
TEST_F(RowFolderTest, TheViewsDropTargetIsTheFoldersOwn) {
  ComPtr<shell::IDropTarget> target;
  ASSERT_EQ(shelf->CreateViewObject(HWND{0x42}, shell::IDropTarget::iid, target.put_void()), S_OK);
  EXPECT_EQ(static_cast<ShelfDrop*>(target.get())->window(), HWND{0x42});
  OwnedList row{"shelf1"};
  ComPtr<IFrvShellFolder> leaf;
  ASSERT_EQ(shelf->BindToObject(row.get(), nullptr, IFrvShellFolder::iid, leaf.put_void()), S_OK);
  void* none = &row;
  EXPECT_TRUE(FAILED(leaf->CreateViewObject(HWND{0x42}, shell::IDropTarget::iid, &none)));
  EXPECT_EQ(none, nullptr);
}

}  // namespace row_folder_test

namespace row_folder_test {

// Each folder's view state is its own, under the key its view_key makes; a key that cannot be made
// fails the call and opens no state, so that two such folders never share one.
TEST_F(RowFolderTest, AViewKeyThatCannotBeMadeOpensNoViewState) {
  platform::registry::set_store(platform::registry::make_memory_store());
  auto open = [](int number, uint32_t mode, ComPtr<platform::com::IStream>& stream) {
    ComPtr<IFrvShellFolder2> folder;
    EXPECT_EQ(Cabinet::create_instance(nullptr, IFrvShellFolder2::iid, folder.put_void()), S_OK);
    static_cast<Cabinet*>(folder.get())->number = number;
    return folder->GetViewStateStream(mode, stream.put());
  };
  auto write = [&](int number, uint8_t byte) {
    ComPtr<platform::com::IStream> stream;
    ASSERT_EQ(open(number, 1, stream), S_OK);
    ASSERT_EQ(stream->Write(&byte, 1, nullptr), S_OK);
  };
  auto read = [&](int number) {
    ComPtr<platform::com::IStream> stream;
    uint8_t byte = 0;
    platform::com::ULONG n = 0;
    EXPECT_EQ(open(number, 0, stream), S_OK);
    if (stream) {
      EXPECT_EQ(stream->Read(&byte, 1, &n), S_OK);
    }
    return byte;
  };
  write(1, 0x11);
  write(2, 0x22);
  for (const uint32_t mode : {1u, 0u}) {
    ComPtr<platform::com::IStream> stream;
    EXPECT_EQ(open(0, mode, stream), platform::com::E_OUTOFMEMORY) << "mode " << mode;
    EXPECT_FALSE(stream) << "mode " << mode;
  }
  EXPECT_EQ(read(1), 0x11);
  EXPECT_EQ(read(2), 0x22);
}

// The rows' menu tells the folder's properties command where its verbs name none; the folder's
// background menu tells none.
TEST_F(RowFolderTest, TheRowsMenuTellsTheFoldersPropertiesCommand) {
  ComPtr<IFrvShellFolder> cabinet;
  ASSERT_EQ(Cabinet::create_instance(nullptr, IFrvShellFolder::iid, cabinet.put_void()), S_OK);
  OwnedList row{"a"};
  LPCITEMIDLIST rows[] = {row.get()};
  ComPtr<shell::IContextMenu> item, background;
  ASSERT_EQ(cabinet->GetUIObjectOf(0, 1, rows, shell::IContextMenu::iid, nullptr, item.put_void()), S_OK);
  ASSERT_EQ(cabinet->CreateViewObject(0, shell::IContextMenu::iid, background.put_void()), S_OK);
  auto told = [](shell::IContextMenu* menu, uint32_t& offset) {
    ComPtr<IFrvMenuCommands> commands;
    EXPECT_EQ(menu->QueryInterface(IFrvMenuCommands::iid, commands.put_void()), S_OK);
    return commands ? commands->GetPropertiesCommand(&offset) : E_NOINTERFACE;
  };
  uint32_t offset = 99;
  EXPECT_EQ(told(item.get(), offset), S_OK);
  EXPECT_EQ(offset, 6u);
  offset = 99;
  EXPECT_EQ(told(background.get(), offset), platform::com::S_FALSE);
  EXPECT_EQ(offset, 99u);
  EXPECT_EQ(item.as<IFrvMenuCommands>()->GetPropertiesCommand(nullptr), platform::com::E_POINTER);
}

}  // namespace row_folder_test
