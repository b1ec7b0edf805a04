// The folder base over a fake item container: enumeration, the sort convention, columns and
// cells, the current-system bracket and the change and notification helpers.
#include "ferovan/folder_base.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frvtools/notify.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_systems.h"
#include "frvtools/testing/scripted.h"
#include "platform/com/runtime.h"
#include "platform/eventlog.h"
#include "platform/eventlog_test_support.h"
#include "ui/window.h"

namespace {

using namespace Ferovan;
using namespace frvtools::testing;
using platform::com::ComPtr;
using platform::com::E_FAIL;
using platform::com::E_INVALIDARG;
using platform::com::E_NOINTERFACE;
using platform::com::S_FALSE;
using platform::com::S_OK;
using platform::shell::compare_result;

// Gives the text of the first item in a list. An item starts with a two-byte size that counts
// itself, so "beta:2" has size 8 and 8 - 2 = 6 characters. The pointer must stand on an item and
// not on the closing zero size, for which the length would wrap round.
std::string payload(LPCITEMIDLIST p) {
  return std::string(reinterpret_cast<const char*>(p) + 2, platform::shell::item_cb(p) - 2u);
}

// A one-item list "name:value".
struct OwnedItem {
  LPITEMIDLIST list = nullptr;
  // Detach moves the list out of the local CPidl, so from here on this struct owns it and frees it
  // in its destructor. Use the struct in place; a copy would free the same list again.
  explicit OwnedItem(const std::string& text) {
    CPidl p;
    EXPECT_TRUE(p.Create(text.data(), static_cast<uint16_t>(text.size())));
    list = p.Detach();
  }
  ~OwnedItem() { ShellFree(list); }
};

// Reads the "name:value" text back out of an item. The inherited constructors let it be built
// wherever a CPidl can be.
struct NameItem : CPidl {
  using CPidl::CPidl;
  // "alpha:65535" gives "alpha". Without a colon find returns npos and the whole text is the name.
  std::string name() const { return payload(list()).substr(0, payload(list()).find(':')); }
  // "alpha:65535" gives 65535. Text after the colon that does not begin with a number makes
  // std::stol throw, so test items need a numeric value.
  long value() const { return std::stol(payload(list()).substr(payload(list()).find(':') + 1)); }
};

// Reduces the current system to one small number. id_of puts its argument in Data1, so the systems
// of this test read as 7 and 8, and 0 means that no current system was found.
uint32_t current_system() {
  GUID id;
  return SUCCEEDED(FrvGetCurrentSystemId(id)) ? id.Data1 : 0;
}

// Children "name:value"; records which system was current when it read them.
struct NameContainer : CPidlContainer {
  // Shared by all containers of this type, while read_for and reads belong to one container, so a
  // test can tell which system's container was read.
  static inline std::vector<std::string> names{"beta:2", "alpha:65535", "gamma:0"};
  static inline HRESULT fail = S_OK;  // the next read's failure
  uint32_t read_for = 0;
  int reads = 0;
  // Fills the list for the folder base and leaves a trace: how often it ran and for which system.
  // The count goes up before a failure is answered, so failed reads are counted as well.
  HRESULT GetPidls(HWND, DWORD, std::vector<LPITEMIDLIST>& items) override {
    ++reads;
    read_for = current_system();
    // Hands out the planned failure and sets it back to S_OK in one step, so just one read fails
    // and the next one succeeds.
    if (FAILED(fail)) return std::exchange(fail, S_OK);
    for (const auto& n : names) {
      CPidl item;
      if (!item.Create(n.data(), static_cast<uint16_t>(n.size()))) return platform::com::E_OUTOFMEMORY;
      // Ownership of the item passes to the vector; without Detach the local CPidl would free it
      // at the end of the round.
      items.push_back(item.Detach());
    }
    return S_OK;
  }
  // Looks for an equal item among the cached ones, by content and not by pointer. It does not read
  // the container, so before the first listing the answer is false for any item.
  bool holds(LPCITEMIDLIST p) const {
    // The mutex is recursive, so a thread that already holds it can come in here without blocking
    // itself.
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (auto* i : items_)
      if (CPidl(i).IsEqual(p)) return true;
    return false;
  }
};

// The string 0x8001 has the same id as the Refresh command in kMenus; the menu test reads it back
// as the help text of that command.
const platform::ui::StringRes kStrings[] = {{100, {"Name", "Name", "Nom"}},
                                            {101, {"Value", "Wert", "Valeur"}},
                                            {0x8001, {"Reads the list again.", "Liest die Liste neu.", "Relit la liste."}}};
const platform::ui::MenuItemRes kMenus[] = {
    {202, 0, 0, platform::ui::kItemPopup, {"Folder", "Ordner", "Dossier"}},
    {202, 1, 0x8001, 0, {"&Refresh", "&Aktualisieren", "A&ctualiser"}},
};
const platform::ui::ModuleResources kModule{"testfolder", {}, {}, kMenus, kStrings, {}, {}};
// Each row gives the title's string id, the format and the width. The column test reads the second
// row back as format 1 and width 60.
const FolderColumn kColumns[] = {{100, 0, 120}, {101, 1, 60}, {999, 0, 10}};  // 999: no string

// The smallest folder that uses the base fully: it supplies columns, cell texts, a comparison and
// a background command, and notes which system was current when the base called it.
class TestFolder : public FolderBase<TestFolder, NameItem, NameContainer, IFrvShellFolder, IFrvShellChangeNotify,
                                     IFrvNotificationHandler> {
 public:
  static constexpr FolderHooks kHooks{"module_resources OnBackgroundCommand"};
  static constexpr platform::com::CLSID kClsid = platform::com::make_guid("5E1F0001-0000-4000-8000-000000000001");
  // The one notification code that this folder takes as its own; the notification test sends 3 as
  // a foreign code.
  static constexpr uint32_t kOwnCode = 2;
  static const char* class_name() { return "CTestFolder"; }
  static const platform::ui::ModuleResources& module_resources() { return kModule; }
  static std::span<const FolderColumn> columns() { return kColumns; }

  // Refuses an item the container does not hold by throwing, which the caller of GetListViewItem
  // sees as E_FAIL. The list must therefore have been enumerated before a cell is asked for.
  std::string column_text(const NameItem& item, int column) {
    if (!GetContainer().holds(item.list())) throw CPidlContainer::e_unknown_pidl();
    return column == 0 ? item.name() : std::to_string(item.value());
  }
  // May return any int; the base makes the sign out of it. Column 0 compares names alone, so
  // "same:1" and "same:2" are equal there.
  int compare(LPARAM column, const NameItem& a, const NameItem& b) {
    seen_system = current_system();
    if (column == 0) return a.name().compare(b.name());
    return static_cast<int>(a.value() - b.value());  // may exceed a short
  }

  HRESULT query(platform::com::REFIID riid, void** ppv) {
    // IUnknown has to come from one place. Answered from the entries below, it could give a
    // different pointer than the base does, and COM callers compare that pointer to tell whether
    // two interfaces belong to one object.
    if (riid == platform::com::IUnknown::iid) return FolderBase::query(riid, ppv);  // one identity
    HRESULT hr = platform::com::qi_lookup({platform::com::qi_entry<IFrvShellChangeNotify>(this),
                                           platform::com::qi_entry<IFrvNotificationHandler>(this)},
                                          riid, ppv);
    // Only an unknown interface goes on to the base; any other result, success or failure, is
    // final.
    return hr == E_NOINTERFACE ? FolderBase::query(riid, ppv) : hr;
  }
  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    return AnnounceChange(event, item1, item2);
  }
  HRESULT OnNotify(uint32_t code) override { return HandleNotification(code, kOwnCode); }
  HRESULT OnBackgroundCommand(HWND, unsigned command) {
    background_commands.push_back(command);
    // Noted here as well as in compare, so the menu test can see for which system the command ran.
    seen_system = current_system();
    return S_OK;
  }
  std::vector<unsigned> background_commands;

  uint32_t seen_system = 0;
};

// Only the first field varies with the number, which is the field that current_system reads.
GUID id_of(int n) { return GUID{static_cast<uint32_t>(n), 0x1111, 0x4222, {0x83, 0, 0, 0, 0, 0, 0, 0}}; }

// A view window that records the notifications it receives.
struct ViewWindow : platform::ui::Window {
  // Tests clear this between steps so that its size is the number of notifications from one call.
  std::vector<std::pair<int32_t, std::string>> got;  // event, last item's payload ("" for none)
  size_t items = 0;
  intptr_t on_message(unsigned msg, uintptr_t wp, intptr_t lp) override {
    if (msg == WM_FRV_SHCHANGENOTIFY) {
      // wp carries a pointer to the pair of lists and lp the event. Just the number of items is
      // kept, not the pointer, so nothing here relies on the lists after the message.
      auto* pair = reinterpret_cast<const FRVNOTIFYITEMS*>(wp);
      items = platform::shell::item_count(pair->item1);
      got.emplace_back(static_cast<int32_t>(lp), "");
    }
    return 0;
  }
};

// Builds a folder that belongs to system 7 and then makes system 8 current, so a call that used
// the current system instead of the folder's own would be noticed.
class FolderBaseTest : public ::testing::Test {
 protected:
  ComPtr<FakeSystem> mine = make_fake<FakeSystem>(make_system_info(id_of(7), u"Mine", true));
  ComPtr<FakeSystem> other = make_fake<FakeSystem>(make_system_info(id_of(8), u"Other", true));
  OwnedItem root{"root:0"};
  ComPtr<IFrvShellFolder> folder;
  FrvSystemToken pushed = 0;

  void SetUp() override {
    // Has to come before the folder is created and initialised, which happen while system 7 is
    // current.
    FrvSetCurrentSystem(mine.get());
    ASSERT_EQ(TestFolder::create_instance(nullptr, IFrvShellFolder::iid, folder.put_void()), S_OK);
    auto persist = folder.as<platform::shell::IPersistFolder>();
    ASSERT_TRUE(persist);
    ASSERT_EQ(persist->Initialize(root.list), S_OK);
    // Another system on top of the stack: calls must still see the folder's own system.
    ASSERT_EQ(FrvPushSystem(other.get(), &pushed), S_OK);
    // The containers are found by system id and outlive a single test, so what an earlier test
    // left in the cache and in the count is removed.
    container().Clear();
    container().reads = 0;
  }
  void TearDown() override {
    // The folder goes first, while the system stack, the container and the registrations it works
    // with are still in place.
    folder.reset();
    FrvPopSystem(pushed);
    container().Clear();
    reset_change_notify();
    reset_current_systems();
  }
  // Valid because the fixture creates the folder as a TestFolder; it gives access to what the
  // implementation recorded.
  TestFolder* impl() { return static_cast<TestFolder*>(folder.get()); }
  // Asks by id, so it finds system 7's container although system 8 is current.
  NameContainer& container() { return GetSystemContainer<NameContainer>(id_of(7)); }

  // Lists the folder through its public interface and returns the texts in the order they come.
  std::vector<std::string> enumerate() {
    ComPtr<platform::shell::IEnumIDList> e;
    EXPECT_EQ(folder->EnumObjects(0, platform::shell::SHCONTF_NONFOLDERS, e.put()), S_OK);
    std::vector<std::string> out;
    LPITEMIDLIST item = nullptr;
    ULONG fetched = 0;
    // Each item fetched belongs to the caller and is freed after its text is copied. The check of
    // e keeps a failed EnumObjects, which does not end the test, from being dereferenced.
    while (e && e->Next(1, &item, &fetched) == S_OK) {
      out.push_back(payload(item));
      ShellFree(item);
    }
    return out;
  }
};

TEST_F(FolderBaseTest, EnumeratesTheContainerOfTheFoldersOwnSystem) {
  EXPECT_EQ(enumerate(), NameContainer::names);
  EXPECT_EQ(container().read_for, 7u);
  EXPECT_EQ(current_system(), 8u);  // the bracket is gone after the call
  EXPECT_EQ(enumerate(), NameContainer::names);
  EXPECT_EQ(container().reads, 1);  // cached
  // System 8 was current during both listings, yet its container was not read.
  EXPECT_EQ(GetSystemContainer<NameContainer>(id_of(8)).reads, 0);
}

// The cache is filled through the folder's own EnumObjects (so under the folder's system), once,
// and a failed listing is answered.
TEST_F(FolderBaseTest, EnsureItemsLoadedListsTheFolderOnceThroughItsOwnEnumeration) {
  auto* shell_folder = static_cast<platform::shell::IShellFolder*>(folder.get());
  EXPECT_EQ(container().EnsureItemsLoaded(nullptr, 0), platform::com::E_POINTER);
  NameContainer::fail = platform::com::E_ACCESSDENIED;
  EXPECT_EQ(container().EnsureItemsLoaded(shell_folder, 0), platform::com::E_ACCESSDENIED);
  // A failed read must not count as a filled cache, or the next call would answer S_OK with an
  // empty list.
  EXPECT_FALSE(container().filled());

  EXPECT_EQ(container().EnsureItemsLoaded(shell_folder, 0), S_OK);
  // The failed read was the first and the successful one the second.
  EXPECT_EQ(container().reads, 2);
  EXPECT_EQ(container().read_for, 7u);
  EXPECT_EQ(container().size(), NameContainer::names.size());
  EXPECT_EQ(container().EnsureItemsLoaded(shell_folder, 0), S_OK);
  EXPECT_EQ(container().reads, 2);  // loaded already

  // A cache filled for other flags is listed again; one filled with more flags is enough.
  enumerate();  // non-folders only
  // The cache was filled by EnsureItemsLoaded, and a listing of non-folders alone does not reuse
  // it.
  EXPECT_EQ(container().reads, 3);
  EXPECT_EQ(container().EnsureItemsLoaded(shell_folder, 0), S_OK);
  EXPECT_EQ(container().reads, 4);
  ComPtr<platform::shell::IEnumIDList> both;
  ASSERT_EQ(folder->EnumObjects(0, platform::shell::SHCONTF_FOLDERS | platform::shell::SHCONTF_NONFOLDERS, both.put()), S_OK);
  EXPECT_EQ(container().EnsureItemsLoaded(shell_folder, 0), S_OK);
  // The two calls since the count of 4 cost one read together, so the cache filled with both flags
  // was accepted.
  EXPECT_EQ(container().reads, 5);
}

TEST_F(FolderBaseTest, CompareIDsGivesTheSignAsAShortInTheLowWord) {
  struct Case {
    LPARAM column;
    const char* a;
    const char* b;
    short expected;
  } cases[] = {
      {0, "alpha:1", "beta:1", -1},
      {0, "beta:1", "alpha:1", 1},
      {0, "same:1", "same:2", 0},
      {1, "x:65535", "y:0", 1},  // a difference of 0xFFFF would read as -1 if cut to 16 bits
      {1, "x:0", "y:70000", -1},
      {1, "x:5", "y:5", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    OwnedItem a(c.a), b(c.b);
    HRESULT hr = folder->CompareIDs(c.column, a.list, b.list);
    EXPECT_TRUE(SUCCEEDED(hr));
    // A result of -1 must arrive as 0xFFFF in the low word with the upper word zero. As a full
    // 0xFFFFFFFF it would be a failure code.
    EXPECT_EQ(static_cast<uint32_t>(hr) >> 16, 0u);
    // Reads the low word back as a signed short, so 0xFFFF becomes -1.
    EXPECT_EQ(compare_result(hr), c.expected);
  }
  // The comparison ran for the folder's own system although 8 was on top of the stack.
  EXPECT_EQ(impl()->seen_system, 7u);
}

TEST_F(FolderBaseTest, ColumnsAndCells) {
  char text[5] = "????";
  LVCOLUMNA col;
  col.pszText = text;
  // Five bytes hold four characters and the closing zero, so "Value" arrives as "Valu".
  col.cchTextMax = sizeof text;
  ASSERT_EQ(folder->GetListViewColumn(1, &col), S_OK);
  EXPECT_EQ(col.mask, LVCF_FMT | LVCF_WIDTH | LVCF_TEXT);
  EXPECT_EQ(col.fmt, 1);
  EXPECT_EQ(col.cx, 60);
  EXPECT_STREQ(text, "Valu");  // cut to the caller's buffer

  LVCOLUMNA untouched;
  untouched.cx = -7;
  // The folder has columns 0 to 2. Asking past the last one is how a view finds the end, so it is
  // S_FALSE and no error, and the caller's structure stays as it was.
  EXPECT_EQ(folder->GetListViewColumn(3, &untouched), S_FALSE);
  EXPECT_EQ(untouched.cx, -7);
  EXPECT_EQ(untouched.mask, 0u);
  EXPECT_EQ(folder->GetListViewColumn(2, &col), E_FAIL);  // its title string is missing

  // Fills the cache, without which column_text would refuse even the known item.
  enumerate();
  // alpha is a separate list with the same bytes as the cached item, which is enough to be
  // recognised.
  OwnedItem alpha("alpha:65535"), stranger("delta:1");
  char cell[16] = {};
  LVITEMA item;
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iSubItem = 1;
  item.pszText = cell;
  item.cchTextMax = sizeof cell;
  // Starts with a value the folder does not answer, so the 0 below shows that the image was filled
  // in.
  item.iImage = -1;
  ASSERT_EQ(folder->GetListViewItem(alpha.list, &item, 0), S_OK);
  EXPECT_STREQ(cell, "65535");
  EXPECT_EQ(item.iImage, 0);
  EXPECT_EQ(folder->GetListViewItem(stranger.list, &item, 0), E_FAIL);

  HIMAGELIST images = nullptr;
  EXPECT_EQ(folder->CreateImageList(&images, 2), E_INVALIDARG);
  EXPECT_EQ(images, nullptr);
}

TEST_F(FolderBaseTest, InterfacesItAnswers) {
  // The test folder answers the first two notification and folder interfaces in different places,
  // its own query and the base's, so the list covers both paths.
  for (const auto* iid : {&platform::shell::IShellFolder::iid, &IFrvShellFolder::iid,
                          &platform::shell::IPersistFolder::iid, &platform::shell::IPersist::iid,
                          &IFrvNotificationHandler::iid, &platform::com::IUnknown::iid}) {
    ComPtr<platform::com::IUnknown> p;
    EXPECT_EQ(folder->QueryInterface(*iid, p.put_void()), S_OK);
  }
  for (const auto* iid : {&IFrvShellFolder2::iid, &IFrvShellFolder4::iid, &IFrvDialog::iid}) {
    // Starts as a non-null value, so the check below proves that a refusal clears the caller's
    // pointer.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(folder->QueryInterface(*iid, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
  }
  // One identity through every interface.
  ComPtr<platform::com::IUnknown> a, b;
  ASSERT_EQ(folder->QueryInterface(platform::com::IUnknown::iid, a.put_void()), S_OK);
  ASSERT_EQ(folder.as<IFrvNotificationHandler>()->QueryInterface(platform::com::IUnknown::iid, b.put_void()), S_OK);
  // The two interface pointers may differ within the object, but asked for IUnknown both must lead
  // to the same address.
  EXPECT_EQ(a.get(), b.get());

  platform::com::CLSID clsid{};
  ASSERT_EQ(folder.as<platform::shell::IPersistFolder>()->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, TestFolder::kClsid);
}

TEST_F(FolderBaseTest, OwnNotificationClearsTheCacheAndUpdatesTheViews) {
  ViewWindow view;
  FRVNOTIFYREGISTER watched{root.list, 0};
  FrvSHChangeNotifyRegister(view.handle(), 0, platform::shell::SHCNE_ALLEVENTS, WM_FRV_SHCHANGENOTIFY, 1, &watched);
  auto handler = folder.as<IFrvNotificationHandler>();
  // Fills the cache first, so that clearing it can be seen.
  enumerate();

  EXPECT_EQ(handler->OnNotify(3), E_INVALIDARG);
  // A foreign code changes nothing: the cache stays and no view is told.
  EXPECT_TRUE(container().filled());
  EXPECT_TRUE(view.got.empty());

  EXPECT_EQ(handler->OnNotify(TestFolder::kOwnCode), S_OK);
  EXPECT_FALSE(container().filled());
  ASSERT_EQ(view.got.size(), 1u);
  EXPECT_EQ(view.got[0].first, static_cast<int32_t>(platform::shell::SHCNE_UPDATEDIR));
  EXPECT_EQ(view.items, 1u);  // the folder's own list
  enumerate();
  // The first listing and the one after the clearing each read once.
  EXPECT_EQ(container().reads, 2);
}


}  // namespace

namespace {

TEST_F(FolderBaseTest, ChangeAnnouncementsTakeTheFormOfTheirEvent) {
  ViewWindow view;
  FRVNOTIFYREGISTER watched{root.list, 0};
  FrvSHChangeNotifyRegister(view.handle(), 0, platform::shell::SHCNE_ALLEVENTS, WM_FRV_SHCHANGENOTIFY, 1, &watched);
  OwnedItem item("new:1");
  auto notify = folder.as<IFrvShellChangeNotify>();
  // The announced list is the folder's list plus the item, 1 + 1 = 2, or the folder's list alone
  // for UPDATEDIR, which ignores an item given with it. An event that needs an item is refused
  // without one.
  struct Case {
    uint32_t event;
    bool with_item;
    HRESULT expected;
    size_t items;  // of the announced list; 0: nothing announced
  } cases[] = {
      {platform::shell::SHCNE_MKDIR, true, S_OK, 2},       {platform::shell::SHCNE_RMDIR, true, S_OK, 2},
      {platform::shell::SHCNE_UPDATEITEM, true, S_OK, 2},  {platform::shell::SHCNE_DELETE, true, S_OK, 2},
      {platform::shell::SHCNE_UPDATEDIR, true, S_OK, 1},   {platform::shell::SHCNE_UPDATEDIR, false, S_OK, 1},
      {platform::shell::SHCNE_RENAMEITEM, true, E_INVALIDARG, 0}, {platform::shell::SHCNE_MKDIR, false, E_INVALIDARG, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    // Emptied for each row, so a notification from the row before cannot stand in for a missing
    // one.
    view.got.clear();
    view.items = 0;
    EXPECT_EQ(notify->OnChange(static_cast<int32_t>(c.event), c.with_item ? item.list : nullptr, nullptr), c.expected);
    EXPECT_EQ(view.got.size(), c.items ? 1u : 0u);
    EXPECT_EQ(view.items, c.items);
  }
}

TEST_F(FolderBaseTest, AViewThatCannotBeCreatedIsReportedAndReturned) {
  platform::eventlog::testing::use_memory_log();
  void* view = reinterpret_cast<void*>(1);
  const HRESULT hr = folder->CreateViewObject(0, platform::shell::IShellView::iid, &view);
  EXPECT_TRUE(platform::com::FAILED(hr));
  EXPECT_EQ(view, nullptr);
  std::vector<platform::eventlog::Event> log;
  platform::eventlog::log().read_all(&log);
  // One failure leaves one event, and the entry can be read below.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].id, 0xC0000009u);  // the CI error of the list view class
  platform::eventlog::testing::reset_eventlog_state();
}

}  // namespace

namespace {

TEST_F(FolderBaseTest, TheBackgroundMenuComesFromCreateViewObject) {
  ComPtr<platform::shell::IContextMenu> menu;
  ASSERT_EQ(folder->CreateViewObject(0, platform::shell::IContextMenu::iid, menu.put_void()), S_OK);
  platform::ui::Menu shown;
  // The success code is the highest command offset plus one: Refresh has offset 1, so the answer
  // is 2. It is not S_OK, and a caller adds it to the first id to go on numbering.
  EXPECT_EQ(menu->QueryContextMenu(shown, 0, 0x1000, 0x1FFF, platform::shell::CMF_NORMAL), static_cast<HRESULT>(2));
  ASSERT_EQ(shown.count(), 1u);
  char help[32] = "";
  EXPECT_EQ(menu->GetCommandString(1, platform::shell::GCS_HELPTEXTA, nullptr, help, sizeof help), S_OK);
  EXPECT_STREQ(help, "Reads the list again.");
  platform::shell::CMINVOKECOMMANDINFO info;
  // The verb is the command's offset in the menu, passed as a small number in place of a text
  // pointer. The folder then receives the resource id 0x8001, not the offset.
  info.lpVerb = platform::shell::make_intresource(1);
  EXPECT_EQ(menu->InvokeCommand(&info), S_OK);
  EXPECT_EQ(impl()->background_commands, std::vector<unsigned>{0x8001});
  EXPECT_EQ(impl()->seen_system, 7u);  // the menu runs its commands for the folder's system
}

}  // namespace

namespace {

TEST_F(FolderBaseTest, InitializeWantsAList) {
  EXPECT_EQ(folder.as<platform::shell::IPersistFolder>()->Initialize(nullptr), E_INVALIDARG);
  EXPECT_TRUE(impl()->AbsoluteList().IsEqual(root.list));  // the list it had stays
}

TEST_F(FolderBaseTest, TheCommonCustomDrawAsksForSubItems) {
  // Each row gives the drawing stage and the expected pair of return code and result. The first
  // two stages ask for further calls, and a sub-item gets 0 for default drawing.
  const std::pair<uint32_t, std::pair<HRESULT, intptr_t>> cases[] = {
      {CDDS_PREPAINT, {S_OK, 0x20}},
      {CDDS_ITEMPREPAINT, {S_OK, 0x20}},
      {CDDS_ITEMPREPAINT | CDDS_SUBITEM, {S_OK, 0}},
      {0x00000002, {S_FALSE, -1}},  // post-paint
  };
  for (const auto& [stage, want] : cases) {
    NMLVCUSTOMDRAW draw;
    draw.dwDrawStage = stage;
    // With S_FALSE the result must not be written, which the -1 left in place shows.
    intptr_t result = -1;
    EXPECT_EQ(CommonOnCustomDraw(&draw, &result), want.first) << stage;
    EXPECT_EQ(result, want.second) << stage;
  }
}

}  // namespace

namespace {

// A child whose initialisation fails.
class RefusesInitialize final : public platform::com::ComObject<RefusesInitialize, platform::shell::IPersistFolder> {
 public:
  HRESULT query(platform::com::REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<platform::shell::IPersistFolder>(this)}, riid, ppv);
  }
  HRESULT GetClassID(platform::com::CLSID* clsid) override {
    *clsid = {};
    return S_OK;
  }
  // A code of its own, not E_FAIL, so the test can tell that the bind passes the child's failure
  // on.
  HRESULT Initialize(LPCITEMIDLIST) override { return platform::com::E_ACCESSDENIED; }
};

// A junction's child: made for the asked interface and initialised with the junction's list and
// the item; a longer list goes on into a child made as a folder; a failed creation or
// initialisation fails the bind.
TEST_F(FolderBaseTest, AJunctionsChildIsMadeInitialisedAndHandedTheRest) {
  OwnedItem item{"child:1"};
  // Two levels, the item followed by itself: the first is used up by the junction and the second
  // is the rest for the child.
  CPidl deeper(item.list);
  deeper.Append(item.list);
  std::vector<platform::com::IID> asked;
  // Creates a real folder and notes each interface it was asked for, so the tests can see what was
  // requested and how often.
  auto folder_child = [&](platform::com::REFIID iid, void** ppv) {
    asked.push_back(iid);
    return TestFolder::create_instance(nullptr, iid, ppv);
  };

  ComPtr<platform::shell::IPersistFolder> made;
  ASSERT_EQ(BindJunctionChild(root.list, item.list, nullptr, platform::shell::IPersistFolder::iid, made.put_void(),
                              folder_child),
            S_OK);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], platform::shell::IPersistFolder::iid);
  CPidl expected(root.list);
  expected.Append(item.list);
  // The temporary interface pointer is gone after this statement, but made still holds the object,
  // so the reference stays valid.
  const CPidl& got = static_cast<TestFolder*>(made.as<IFrvShellFolder>().get())->AbsoluteList();
  EXPECT_EQ(platform::shell::item_count(got.list()), 2u);
  EXPECT_EQ(payload(platform::shell::next_item(got.list())), "child:1");

  // The rest goes to the child's own BindToObject (FolderBase's: E_NOTIMPL), the child a folder.
  void* rest = reinterpret_cast<void*>(1);
  EXPECT_EQ(BindJunctionChild(root.list, deeper.list(), nullptr, platform::shell::IPersistFolder::iid, &rest,
                              folder_child),
            platform::com::E_NOTIMPL);
  EXPECT_EQ(rest, nullptr);
  ASSERT_EQ(asked.size(), 2u);
  // With a rest to bind, the child is asked for as a folder, since the caller's interface is meant
  // for the object at the end of the list.
  EXPECT_EQ(asked[1], platform::shell::IShellFolder::iid);

  void* out = reinterpret_cast<void*>(1);
  auto refusing = [](platform::com::REFIID iid, void** ppv) {
    return RefusesInitialize::create_instance(nullptr, iid, ppv);
  };
  EXPECT_EQ(BindJunctionChild(root.list, item.list, nullptr, platform::shell::IPersistFolder::iid, &out, refusing),
            platform::com::E_ACCESSDENIED);
  EXPECT_EQ(out, nullptr);
  auto failing = [](platform::com::REFIID, void**) { return platform::com::CLASS_E_CLASSNOTAVAILABLE; };
  EXPECT_EQ(BindJunctionChild(root.list, item.list, nullptr, platform::shell::IPersistFolder::iid, &out, failing),
            platform::com::CLASS_E_CLASSNOTAVAILABLE);
  // A creator that reports success without delivering an object must not pass as a successful bind
  // with a null pointer.
  auto none = [](platform::com::REFIID, void**) { return S_OK; };
  EXPECT_EQ(BindJunctionChild(root.list, item.list, nullptr, platform::shell::IPersistFolder::iid, &out, none),
            platform::com::E_FAIL);
  EXPECT_EQ(BindJunctionChild(root.list, nullptr, nullptr, platform::shell::IPersistFolder::iid, &out, folder_child),
            platform::com::E_INVALIDARG);
  EXPECT_EQ(BindJunctionChild(root.list, item.list, nullptr, platform::shell::IPersistFolder::iid, nullptr,
                              folder_child),
            platform::com::E_POINTER);
  // Neither call with a null argument reached the creator: the arguments are checked before a
  // child is made.
  EXPECT_EQ(asked.size(), 2u);
}

}  // namespace
