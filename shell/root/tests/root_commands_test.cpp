// The root folder's menus: which item menu a selection gets, removing groups and systems (the
// catalogue entry before the offline data), disconnecting, and the background commands.
#include "frvtop/root_menus.h"

#include <sys/stat.h>

#include <fstream>

#include "core_fixture.h"
#include "ferovan/folder_interfaces.h"
#include "frvtools/server_choice.h"
#include "frvtools/session.h"
#include "frvtop/disconnect_dialog.h"
#include "frvtop/maintenance.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/execute.h"
#include "platform/shell/notify.h"
#include "ui/dialog.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"

namespace frvtools_test {
namespace {

namespace ui = platform::ui;
namespace shell = platform::shell;
namespace reg = platform::registry;
using Bytes = std::vector<uint8_t>;

// The root folder as the menus see it: it records the changes it is told of.
class FakeRootFolder : public platform::com::ComObject<FakeRootFolder, shell::IShellFolder, Ferovan::IFrvShellChangeNotify> {
 public:
  HRESULT query(REFIID riid, void** ppv) {
    return qi_lookup({qi_entry<shell::IShellFolder>(this), qi_entry<Ferovan::IFrvShellChangeNotify>(this)}, riid, ppv);
  }
  HRESULT ParseDisplayName(shell::HWND, shell::IBindCtx*, const WCHAR*, ULONG*, shell::LPITEMIDLIST*, ULONG*) override {
    return E_NOTIMPL;
  }
  HRESULT EnumObjects(shell::HWND, DWORD, shell::IEnumIDList**) override { return E_NOTIMPL; }
  HRESULT BindToObject(shell::LPCITEMIDLIST, shell::IBindCtx*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT BindToStorage(shell::LPCITEMIDLIST, shell::IBindCtx*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT CompareIDs(shell::LPARAM, shell::LPCITEMIDLIST, shell::LPCITEMIDLIST) override { return E_NOTIMPL; }
  HRESULT CreateViewObject(shell::HWND, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT GetAttributesOf(ULONG, shell::LPCITEMIDLIST*, ULONG*) override { return E_NOTIMPL; }
  HRESULT GetUIObjectOf(shell::HWND, ULONG, shell::LPCITEMIDLIST*, REFIID, ULONG*, void**) override {
    return E_NOTIMPL;
  }
  HRESULT GetDisplayNameOf(shell::LPCITEMIDLIST, DWORD, shell::STRRET*) override { return E_NOTIMPL; }
  HRESULT SetNameOf(shell::HWND, shell::LPCITEMIDLIST, const WCHAR*, DWORD, shell::LPITEMIDLIST*) override {
    return E_NOTIMPL;
  }
  HRESULT OnChange(int32_t event, shell::LPCITEMIDLIST item, shell::LPCITEMIDLIST) override {
    const auto* b = reinterpret_cast<const uint8_t*>(item);
    changes.push_back({event, Bytes(b, b + shell::item_cb(item))});
    return S_OK;
  }
  std::vector<std::pair<int32_t, Bytes>> changes;
};

// A catalogue whose RemoveSystem fails.
class StoreRefusingRemoval : public FakeSystemStore {
 public:
  HRESULT RemoveSystem(GUID*) override {
    set_thread_error(u"The catalogue is locked.");
    return E_ACCESSDENIED;
  }
};

Bytes catalogue_item(bool group, const GUID& id) {
  Bytes b(26, 0);
  b[0] = 24;
  std::memcpy(b.data() + 2, "ZLT", 3);
  b[5] = 1;
  b[6] = group ? 1 : 0;
  std::memcpy(b.data() + 8, &id, sizeof id);
  return b;
}
shell::LPCITEMIDLIST list(const Bytes& b) { return reinterpret_cast<shell::LPCITEMIDLIST>(b.data()); }

const Bytes kRootList = {4, 0, 'J', 'N', 0, 0};  // the root folder's own item below the desktop

class RootCommandsTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    reg::testing::use_memory_store();
    FrvTopModuleStart();
    shell::set_execute_handler([this](shell::HWND owner, shell::LPCITEMIDLIST folder, bool new_window) {
      const auto* b = reinterpret_cast<const uint8_t*>(folder);
      opened_.push_back({new_window, Bytes(b, b + shell::idlist_size(folder))});
      owners_.push_back(owner);
      return S_OK;
    });
    frvtop::SetLabelEditor([this](shell::HWND, shell::LPCITEMIDLIST item) {
      const auto* b = reinterpret_cast<const uint8_t*>(item);
      labels_.emplace_back(b, b + shell::item_cb(item));
      return S_OK;
    });
  }
  void TearDown() override {
    shell::set_execute_handler({});
    frvtop::SetLabelEditor({});
    registrations_.clear();
    CoreTest::TearDown();
  }
  ComPtr<shell::IContextMenu> item_menu(std::vector<Bytes> items, FakeSystemStore* store = nullptr) {
    std::vector<shell::LPCITEMIDLIST> lists;
    for (const Bytes& b : items) lists.push_back(list(b));
    ComPtr<shell::IContextMenu> menu;
    EXPECT_EQ(frvtop::CreateSystemGroupContextMenu(0, folder_.get(), list(kRootList), GUID{},
                                                   store ? store : store_.get(), static_cast<uint32_t>(lists.size()),
                                                   lists.data(), shell::IContextMenu::iid, menu.put_void()),
              S_OK);
    return menu;
  }
  ComPtr<shell::IContextMenu> background_menu() {
    ComPtr<shell::IContextMenu> menu;
    EXPECT_EQ(frvtop::CreateRootBackgroundMenu(0, folder_.get(), list(kRootList), GUID{}, store_.get(),
                                               shell::IContextMenu::iid, menu.put_void()),
              S_OK);
    return menu;
  }
  static HRESULT invoke(shell::IContextMenu* menu, unsigned command) {
    shell::CMINVOKECOMMANDINFO info;
    info.lpVerb = shell::make_intresource(static_cast<uint16_t>(command - 0x8000));
    return menu->InvokeCommand(&info);
  }
  ComPtr<FakeSystem> add_online(uint32_t n, bool connected) {
    auto s = store_->add_system(make_system_info(test_id(n), u"Online", false));
    s->logged_in = connected;
    s->connection = make_fake<FakeConnection>();
    s->connection->details = {0xC0A80A14, 0, 3, 4, 47, 0};
    return s;
  }

  ui::ScriptedHost host_;
  ui::HostScope scope_{host_};
  ComPtr<FakeSystemStore> store_ = make_fake<FakeSystemStore>();
  ComPtr<FakeRootFolder> folder_ = make_fake<FakeRootFolder>();
  std::vector<std::pair<bool, Bytes>> opened_;
  std::vector<shell::HWND> owners_;
  std::vector<Bytes> labels_;
  std::vector<std::unique_ptr<FakeClassRegistration>> registrations_;
};

TEST_F(RootCommandsTest, TheSelectionChoosesTheItemMenu) {
  add_online(1, true);
  add_online(2, true);
  add_online(3, true);
  add_online(4, false);
  store_->add_system(make_system_info(test_id(5), u"Offline", true));
  store_->add_group(test_id(6), u"Full");
  store_->add_system(make_system_info(test_id(7), u"Inside", true), test_id(6));
  store_->add_group(test_id(8), u"Empty");
  auto system = [](uint32_t n) { return catalogue_item(false, test_id(n)); };
  auto group = [](uint32_t n) { return catalogue_item(true, test_id(n)); };
  struct Case {
    std::vector<Bytes> items;
    uint32_t flags;
    std::vector<unsigned> commands;  // 0 = separator
    std::vector<unsigned> grey;
    unsigned default_item;
  } cases[] = {
      {{system(1), system(2), system(3)}, 0, {32769, 32770, 0, 32792, 32793, 0, 32783}, {}, 32770},
      {{system(4)}, shell::CMF_EXPLORE, {32769, 32770, 0, 32792, 32793, 0, 32783}, {}, 32769},
      {{system(5)}, 0, {32769, 32770, 0, 32792, 32793, 0, 32775, 0, 32783}, {}, 32770},
      // a connected system of interface version 9: no maintenance log; no server grants the features
      {{system(1)}, 0, {32769, 32770, 0, 32785, 32784, 32786, 32789, 32801, 0, 32783}, {32785, 32784, 32789, 32801},
       32770},
      {{group(6)}, 0, {32769, 32770, 0, 32792, 32793, 0, 32783}, {32792}, 32770},
      {{group(8)}, 0, {32769, 32770, 0, 32792, 32793, 0, 32783}, {}, 32770},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands.size() * 100 + c.items.size());
    auto menu = item_menu(c.items);
    ui::Menu target;
    EXPECT_TRUE(SUCCEEDED(menu->QueryContextMenu(target, 0, 1, 0x7FFF, c.flags)));
    std::vector<unsigned> commands, grey;
    for (const auto& item : target.items()) {
      commands.push_back(item.separator ? 0 : item.id + 0x8000 - 1);
      if (item.grayed) grey.push_back(item.id + 0x8000 - 1);
    }
    EXPECT_EQ(commands, c.commands);
    EXPECT_EQ(grey, c.grey);
    EXPECT_EQ(target.default_item(), c.default_item - 0x8000 + 1);
  }
}

TEST_F(RootCommandsTest, RemovingAnOfflineSystemRemovesItsEntryThenItsData) {
  auto offline = store_->add_system(make_system_info(test_id(5), u"Offline", true));
  add_online(1, false);
  std::string database;
  ASSERT_EQ(FrvGetDatabasePath(database, offline.get()), S_OK);
  ASSERT_TRUE(platform::make_directories(database));
  std::ofstream(database + "/config.db") << "frames";

  // The catalogue refuses: the offline data stays.
  auto refusing = make_fake<StoreRefusingRemoval>();
  refusing->systems = store_->systems;
  host_.expect_message("remove this system", ui::IDYES);
  host_.expect_message("The catalogue is locked.", ui::IDOK);
  EXPECT_EQ(invoke(item_menu({catalogue_item(false, test_id(5))}, refusing.get()).get(), 32792), E_FAIL);
  struct stat st {};
  EXPECT_EQ(::stat((database + "/config.db").c_str(), &st), 0);
  EXPECT_EQ(refusing->saves, 0);

  // Declined: nothing changes.
  host_.expect_message("remove these marked objects", ui::IDNO);
  EXPECT_EQ(invoke(item_menu({catalogue_item(false, test_id(5)), catalogue_item(false, test_id(1))}).get(), 32792),
            S_FALSE);
  EXPECT_EQ(store_->systems.size(), 2u);

  // The text verb "delete" removes both; only the offline system had a folder.
  host_.expect_message("remove these marked objects", ui::IDYES);
  shell::CMINVOKECOMMANDINFO info;
  info.lpVerb = "delete";
  EXPECT_EQ(item_menu({catalogue_item(false, test_id(5)), catalogue_item(false, test_id(1))})->InvokeCommand(&info),
            S_OK);
  EXPECT_TRUE(store_->systems.empty());
  EXPECT_NE(::stat(database.c_str(), &st), 0);
  EXPECT_EQ(store_->saves, 2);
  ASSERT_EQ(folder_->changes.size(), 2u);
  EXPECT_EQ(folder_->changes[0].first, static_cast<int32_t>(shell::SHCNE_RMDIR));
  Bytes second = catalogue_item(false, test_id(1));
  second.resize(24);
  EXPECT_EQ(folder_->changes[1].second, second);
}

TEST_F(RootCommandsTest, AGroupWithContentsStaysAndEndsTheRemoval) {
  store_->add_group(test_id(6), u"Full");
  store_->add_system(make_system_info(test_id(7), u"Inside", true), test_id(6));
  store_->add_group(test_id(8), u"Empty");
  host_.expect_message("remove these marked objects", ui::IDYES);
  host_.expect_message("", ui::IDOK);
  EXPECT_EQ(invoke(item_menu({catalogue_item(true, test_id(8)), catalogue_item(true, test_id(6))}).get(), 32792),
            E_FAIL);
  EXPECT_EQ(store_->groups.count(platform::com::guid_to_string(test_id(8))), 0u);
  EXPECT_EQ(store_->groups.count(platform::com::guid_to_string(test_id(6))), 1u);
  EXPECT_EQ(store_->saves, 1);
}

TEST_F(RootCommandsTest, OpenExploreRenameAndProperties) {
  add_online(1, false);
  add_online(2, false);
  shell::CMINVOKECOMMANDINFO info;
  info.lpVerb = "explore";
  auto two = item_menu({catalogue_item(false, test_id(1)), catalogue_item(false, test_id(2))});
  EXPECT_EQ(two->InvokeCommand(&info), S_OK);
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_TRUE(opened_[1].first);
  Bytes expected = {4, 0, 'J', 'N'};
  Bytes item = catalogue_item(false, test_id(2));
  expected.insert(expected.end(), item.begin(), item.end());
  EXPECT_EQ(opened_[1].second, expected);
  info.lpVerb = "print";
  EXPECT_EQ(two->InvokeCommand(&info), E_INVALIDARG);
  // Open over the two: each in a window of its own (no window to browse in place); over one,
  // in the invoking window.
  owners_.clear();
  info.hwnd = 77;
  info.lpVerb = "open";
  EXPECT_EQ(two->InvokeCommand(&info), S_OK);
  EXPECT_EQ(owners_, (std::vector<shell::HWND>{0, 0}));
  owners_.clear();
  EXPECT_EQ(item_menu({catalogue_item(false, test_id(1))})->InvokeCommand(&info), S_OK);
  EXPECT_EQ(owners_, (std::vector<shell::HWND>{77}));
  info.hwnd = 0;

  auto one = item_menu({catalogue_item(false, test_id(1))});
  EXPECT_EQ(invoke(one.get(), 32793), S_OK);
  Bytes first = catalogue_item(false, test_id(1));
  first.resize(24);
  EXPECT_EQ(labels_, std::vector<Bytes>{first});
  EXPECT_EQ(invoke(one.get(), 32783), S_OK);
  EXPECT_EQ(store_->count("EditSystem"), 1u);
  EXPECT_EQ(store_->saves, 1);
  ASSERT_EQ(folder_->changes.size(), 1u);
  EXPECT_EQ(folder_->changes[0].first, static_cast<int32_t>(shell::SHCNE_UPDATEDIR));

  char verb[16] = {};
  EXPECT_EQ(one->GetCommandString(32792 - 0x8000, shell::GCS_VERBA, nullptr, verb, sizeof verb), S_OK);
  EXPECT_STREQ(verb, "delete");
  EXPECT_EQ(one->GetCommandString(32786 - 0x8000, shell::GCS_VERBA, nullptr, verb, sizeof verb), E_INVALIDARG);
}

TEST_F(RootCommandsTest, DisconnectAsksThenCollapsesAndDisconnects) {
  auto system = add_online(1, true);
  registrations_.push_back(std::make_unique<FakeClassRegistration>(systems::CLSID_SystemStore, store_->unknown()));
  std::vector<int32_t> events;
  uint32_t listener = shell::add_change_listener([&](int32_t event, uint32_t, const void*, const void*) {
    events.push_back(event);
  });
  auto menu = item_menu({catalogue_item(false, test_id(1))});
  host_.expect_dialog(261, ui::IDCANCEL);
  EXPECT_EQ(invoke(menu.get(), 32786), S_FALSE);
  EXPECT_TRUE(system->disconnects.empty());
  host_.expect_dialog(261, [](ui::Dialog& d) {
    d.set_check(227, 0);
    d.click(ui::IDOK);
  });
  EXPECT_EQ(invoke(menu.get(), 32786), S_OK);
  EXPECT_EQ(system->disconnects, std::vector<int32_t>{100});  // forced, no restart, no save
  EXPECT_EQ(events, (std::vector<int32_t>{shell::SHCNE_RMDIR, shell::SHCNE_UPDATEDIR}));
  shell::remove_change_listener(listener);
}

TEST_F(RootCommandsTest, BackgroundNewFolderImportAndExport) {
  auto menu = background_menu();
  ui::Menu target;
  EXPECT_EQ(menu->QueryContextMenu(target, 0, 1, 0x7FFF, shell::CMF_DEFAULTONLY), S_OK);
  EXPECT_EQ(target.count(), 0u);
  EXPECT_TRUE(SUCCEEDED(menu->QueryContextMenu(target, 0, 1, 0x7FFF, 0)));
  ASSERT_EQ(target.count(), 3u);
  ASSERT_TRUE(target.at(0).submenu);
  EXPECT_TRUE(target.find(32791 - 0x8000 + 1));

  EXPECT_EQ(invoke(menu.get(), 32790), S_OK);
  ASSERT_EQ(store_->groups.size(), 2u);
  const auto& made = std::prev(store_->groups.end())->second.info;  // ids of new records sort last
  EXPECT_EQ(platform::com::utf16_to_utf8(made.szName), "New Folder");
  EXPECT_EQ(store_->saves, 1);
  Bytes item = catalogue_item(true, made.id);
  item.resize(24);
  ASSERT_EQ(folder_->changes.size(), 1u);
  EXPECT_EQ(folder_->changes[0], std::make_pair(static_cast<int32_t>(shell::SHCNE_MKDIR), item));
  EXPECT_EQ(labels_, std::vector<Bytes>{item});

  host_.expect_file_dialog(std::nullopt);
  EXPECT_EQ(invoke(menu.get(), 32795), S_FALSE);
  store_->import_result = E_FAIL;
  host_.expect_file_dialog("/tmp/systems.csv");
  host_.expect_message("", ui::IDOK);
  EXPECT_EQ(invoke(menu.get(), 32795), E_FAIL);
  EXPECT_EQ(store_->saves, 1);
  store_->import_result = S_OK;
  host_.expect_file_dialog("/tmp/systems.xml");
  EXPECT_EQ(invoke(menu.get(), 32795), S_OK);
  EXPECT_EQ(store_->saves, 2);

  host_.expect_file_dialog("/tmp/out.xml");
  EXPECT_EQ(invoke(menu.get(), 32796), S_OK);
  EXPECT_EQ(store_->exported, std::vector<std::u16string>{u"/tmp/out.xml"});

  EXPECT_EQ(invoke(menu.get(), 32775), E_INVALIDARG);
  char help[64] = {};
  EXPECT_EQ(menu->GetCommandString(32798 - 0x8000, shell::GCS_HELPTEXTA, nullptr, help, sizeof help), S_OK);
  EXPECT_STREQ(help, "Collects Tessavo systems found in the network.");
  EXPECT_EQ(menu->GetCommandString(32798 - 0x8000, shell::GCS_VERBA, nullptr, help, sizeof help), E_FAIL);
}

TEST_F(RootCommandsTest, ANewSystemFromTheWizardAppearsInTheFolder) {
  auto menu = background_menu();
  host_.expect_sheet("New system", [](ui::PropertySheet& s) { s.press(ui::SheetButton::Cancel); });
  EXPECT_EQ(invoke(menu.get(), 32791), S_OK);
  EXPECT_TRUE(folder_->changes.empty());

  host_.expect_sheet("New system", [](ui::PropertySheet& s) {
    s.active_page()->type(224, "Head office");
    s.active_page()->click(1047);  // online
    ASSERT_TRUE(s.press(ui::SheetButton::Next));
    s.active_page()->set_ip(224, {192, 168, 1, 10});
    EXPECT_TRUE(s.press(ui::SheetButton::Finish));
  });
  EXPECT_EQ(invoke(menu.get(), 32791), S_OK);
  ASSERT_EQ(store_->systems.size(), 1u);
  Bytes item = catalogue_item(false, store_->systems.begin()->second->info.id);
  item.resize(24);
  ASSERT_EQ(folder_->changes.size(), 1u);
  EXPECT_EQ(folder_->changes[0], std::make_pair(static_cast<int32_t>(shell::SHCNE_MKDIR), item));
}

}  // namespace
}  // namespace frvtools_test
