// The attendant-keypad folder over a fake server with the real keypad dialog: the rows and their
// order, the item menu by tenant separation, Delete with the master rule and confirmations, and
// Properties and Setup through the dialog.
#include <gtest/gtest.h>

#include "ferovan/dialog_classes.h"
#include "ferovan/folder_interfaces.h"
#include "ferovan/pidl.h"
#include "frvtools/testing/fake_dialogs.h"
#include "frvtools/testing/folder_rows.h"
#include "keypad_fixture.h"
#include "keypaddlg.h"
#include "keypads.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/folder.h"
#include "platform/shell/notify.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"

namespace keypad_test {
namespace {

namespace shell = platform::shell;
namespace com = platform::com;
using namespace frvkeypads;

// Fixture for the folder tests. A test fills keypads first and then calls start(), which opens the
// folder and reads its rows into all; the helpers below address a keypad by its index there.
class FolderTest : public KeypadTest {
 protected:
  void SetUp() override {
    KeypadTest::SetUp();
    // Just the event code is kept, so the tests can check which changes were announced and in what
    // order, but not for which item.
    cookie_ = shell::add_change_listener([this](int32_t event, uint32_t, const void*, const void*) { events.push_back(event); });
  }
  void TearDown() override {
    // The listener captures this fixture, so it has to be gone before the fixture is destroyed.
    shell::remove_change_listener(cookie_);
    com::unregister_class_override(kDialogClass);
    KeypadTest::TearDown();
  }
  // The system with the real dialog class behind the class id the folder opens.
  void start(int version = 10) {
    online(version);
    com::register_class_override(kDialogClass);
    ASSERT_EQ(CreateVTelFolder(nullptr, Ferovan::IFrvShellFolder2::iid, folder.put_void()), S_OK);
    // An item id list with a single entry: its length of 4 counts the two length bytes and the two
    // data bytes, and the closing zero length ends the list.
    const uint8_t self[] = {4, 0, 'k', 'p', 0, 0};
    com::ComPtr<shell::IPersistFolder> persist;
    folder->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    persist->Initialize(reinterpret_cast<shell::LPCITEMIDLIST>(self));
    folder->InvalidateContent();
    reload();
  }
  // Takes a snapshot. Nothing refreshes it after a deletion or a setup, so a test that needs the
  // new rows calls this again, and one that doesn't goes on with the old items.
  void reload() { all = frvtools::testing::folder_items(folder.get(), shell::SHCONTF_NONFOLDERS); }
  std::string cell(size_t row, int column) { return frvtools::testing::folder_cell(folder.get(), all[row].list(), column); }
  // CompareIDs packs the order into its HRESULT; compare_result unpacks it. A negative value puts
  // row a before row b, zero means the column does not tell them apart.
  int compare(int column, size_t a, size_t b) {
    return shell::compare_result(folder->CompareIDs(column, all[a].list(), all[b].list()));
  }
  // No rows means the menu of the folder background, which comes from CreateViewObject; otherwise
  // the menu belongs to the given items. The pointers in items borrow from all, which must
  // therefore stay unchanged during the call.
  com::ComPtr<shell::IContextMenu> menu(std::vector<size_t> rows) {
    std::vector<shell::LPCITEMIDLIST> items;
    for (size_t r : rows) items.push_back(all[r].list());
    com::ComPtr<shell::IContextMenu> m;
    if (rows.empty())
      EXPECT_EQ(folder->CreateViewObject(0, shell::IContextMenu::iid, m.put_void()), S_OK);
    else
      EXPECT_EQ(folder->GetUIObjectOf(0, static_cast<ULONG>(items.size()), items.data(), shell::IContextMenu::iid,
                                      nullptr, m.put_void()),
                S_OK);
    return m;
  }
  // The verb is either a text such as "delete" or a command number wrapped by offset().
  HRESULT invoke(std::vector<size_t> rows, const char* verb) {
    shell::CMINVOKECOMMANDINFO info{};
    info.lpVerb = verb;
    return menu(std::move(rows))->InvokeCommand(&info);
  }
  // A shell verb may be a small number stored in the pointer itself, counted from the menu's first
  // command. ID_PROPERTIES, 32777, becomes 9. Such a pointer must never be read as a string.
  static const char* offset(unsigned command) {
    return reinterpret_cast<const char*>(static_cast<uintptr_t>(command - 0x8000));
  }

  com::ComPtr<Ferovan::IFrvShellFolder2> folder;
  std::vector<Ferovan::CPidl> all;
  std::vector<int32_t> events;

 private:
  // Registering and unregistering both name this one object, so it is static and outlives each
  // test.
  static constexpr com::ClassInfo kDialogClass{Ferovan::CLSID_FrvVTelDialog, "", "", "VTelDialog Class", "Apartment",
                                               &frvkeypaddlg::CreateVTelDialog, nullptr};
  uint32_t cookie_ = 0;
};

// Rows: the master of a group shows its search kinds and overflow numbers, a further grouped
// keypad its multiple-call handling and no overflow, a standby keypad "-" for activity and mode.
// The key columns sort as texts (10 before 9), the type column masters first.
TEST_F(FolderTest, RowsShowTheGroupAndSortAsTexts) {
  vs_vteldatinfo_t master = Keypad("20", 1, VS_VTELART_GRUPPIERT, VS_MEHRFACH_NONE, 9);
  put(master.ueberlaufrnr_extern.tlnrnr, "77");
  vs_vteldatinfo_t member = Keypad("21", 1, VS_VTELART_GRUPPIERT, VS_MEHRFACH_MIT_FREI, 10);
  put(member.ueberlaufrnr_extern.tlnrnr, "78");
  // The master is deliberately second: row 0 is the further grouped keypad with 10 keys, row 1 the
  // master with 9 and row 2 the standby keypad. Being master thus does not depend on coming first.
  keypads = {member, master, Keypad("22", 1, VS_VTELART_ERSATZ)};
  start();
  ASSERT_EQ(all.size(), 3u);
  struct Case {
    size_t row;
    int column;
    std::string text;
  };
  const Case cases[] = {
      {1, 0, " 1"},
      {1, 1, "20"},
      {1, 2, "Desk 20"},
      {1, 4, "VTel - Grouped (Master)"},
      {0, 4, "VTel - Grouped"},
      {1, 8, "77"},
      {0, 8, ""},
      {1, 11, "Active"},
      {2, 11, "-"},
      {2, 12, "-"},
  };
  for (const Case& c : cases) EXPECT_EQ(cell(c.row, c.column), c.text) << c.row << "/" << c.column;
  // The cell holds the key count followed by more text, so these checks compare just the beginning
  // and leave the wording open.
  EXPECT_EQ(cell(1, 5).substr(0, 2), "9 ");
  EXPECT_EQ(cell(0, 5).substr(0, 3), "10 ");
  EXPECT_NE(cell(1, 5), "9 ") << "the master's search kind";
  // As texts, "10 " sorts before "9 " because the character 1 precedes 9; a numeric comparison
  // would give the opposite sign.
  EXPECT_LT(compare(5, 0, 1), 0) << "10 keys before 9 keys";
  EXPECT_LT(compare(4, 1, 0), 0) << "the master before the other grouped keypad";
  // The two rows show "Active" and "-" and still count as equal, so the order in this column does
  // not follow the displayed text.
  EXPECT_EQ(compare(11, 1, 2), 0);
  EXPECT_EQ(folder->CompareIDs(13, all[0].list(), all[1].list()), E_INVALIDARG);

  shell::STRRET name{};
  ASSERT_EQ(folder->GetDisplayNameOf(all[1].list(), shell::SHGDN_INFOLDER, &name), S_OK);
  // pOleStr is valid for this type alone, so the check stops the test before the pointer is used.
  ASSERT_EQ(name.uType, shell::STRRET_WSTR);
  std::string text;
  for (const com::WCHAR* c = name.pOleStr; *c; ++c) text += static_cast<char>(*c);
  // The caller owns the returned string and frees it once the characters are copied.
  com::CoTaskMemFree(name.pOleStr);
  EXPECT_EQ(text, "VTel 20 tenant/division 1");
  // The count covers the whole test, so the cells, comparisons and display name above were
  // answered without another search.
  EXPECT_EQ(server_->count("vteldatsearch_next"), 2u) << "one batch of 8 and the empty one";
}

// Without tenant separation a keypad of tenant 2 shows " -" and its menu offers only Delete;
// tenant 1 keeps Properties as the default.
TEST_F(FolderTest, WithoutTenantsOtherTenantsCanOnlyBeDeleted) {
  tenants = false;
  keypads = {Keypad("20", 1, VS_VTELART_GRUPPIERT), Keypad("21", 2, VS_VTELART_GRUPPIERT)};
  start();
  EXPECT_EQ(cell(0, 0), " 1");
  EXPECT_EQ(cell(1, 0), " -");
  for (auto [row, setup_grayed, default_command] : {std::tuple{size_t{0}, false, ID_PROPERTIES}, {size_t{1}, true, ID_DELETE}}) {
    ui::Menu m;
    // Commands are numbered from 100, so a command is found at 100 plus its offset: ID_SETUP at
    // 108, ID_PROPERTIES at 109 and ID_DELETE at 113.
    ASSERT_TRUE(SUCCEEDED(menu({row})->QueryContextMenu(m, 0, 100, 200, 0)));
    const ui::MenuItem* setup = m.find(100 + (ID_SETUP - 0x8000));
    const ui::MenuItem* properties = m.find(100 + (ID_PROPERTIES - 0x8000));
    const ui::MenuItem* def = m.find(100 + (default_command - 0x8000));
    ASSERT_TRUE(setup && properties && def);
    // For tenant 2 the entries are still in the menu but grayed, which is why find() has to
    // succeed for both rows.
    EXPECT_EQ(setup->grayed, setup_grayed) << row;
    EXPECT_EQ(properties->grayed, setup_grayed) << row;
    EXPECT_TRUE(def->is_default) << row;
  }
}

// A master with a standby keypad in its tenant is not deleted, not even with the standby
// keypad selected too; a keypad the system refuses to erase keeps its row; two other keypads
// are deleted after one confirmation with the count.
TEST_F(FolderTest, DeleteKeepsAMasterAndConfirmsTheRest) {
  // Tenant 1 has a group and a standby keypad, while 22 and 23 are each alone in their tenant, so
  // the master rule does not hold them back.
  keypads = {Keypad("20", 1, VS_VTELART_GRUPPIERT), Keypad("21", 1, VS_VTELART_ERSATZ),
             Keypad("22", 2, VS_VTELART_GRUPPIERT), Keypad("23", 3, VS_VTELART_GRUPPIERT)};
  start();
  ASSERT_EQ(all.size(), 4u);
  const size_t searched = server_->count("vteldatsearch_next");
  host.expect_message("master VTel keypad on the terminal 20. But other grouped or standby VTel keypads exist in the "
                      "tenant 1 (e.g. on terminal 21)",
                      ui::IDOK);
  // The refusal covers the whole selection: the standby keypad 21, which was selected too, also
  // stays. The result is S_OK all the same, so the checks below look at the stored keypads and the
  // erase count.
  EXPECT_EQ(invoke({0, 1}, "delete"), S_OK);
  EXPECT_EQ(keypads.size(), 4u);
  EXPECT_EQ(server_->count("vteldat_erase"), 0u);
  EXPECT_EQ(server_->count("vteldatsearch_next"), searched);
  EXPECT_EQ(host.transcript().back().caption, "Deleting a master VTel keypad");

  host.expect_message("delete the keypad of the tenant/division 2 on the terminal 22?", ui::IDNO);
  EXPECT_EQ(invoke({2}, "delete"), S_OK);
  EXPECT_EQ(keypads.size(), 4u);

  refuse_writes = true;
  // The confirmation comes first and the failure message follows, once the system has refused the
  // erase.
  host.expect_message("delete the keypad of the tenant/division 2 on the terminal 22?", ui::IDYES);
  host.expect_message("did not delete the VTel keypad on the terminal 22", ui::IDOK);
  EXPECT_EQ(invoke({2}, "delete"), S_OK);
  EXPECT_EQ(keypads.size(), 4u);
  EXPECT_TRUE(events.empty()) << "a keypad the system kept is not announced deleted";
  EXPECT_EQ(cell(2, 1), "22");
  refuse_writes = false;

  host.expect_message("Are you sure that you want to delete the 2 VTel keypads?", ui::IDYES);
  EXPECT_EQ(invoke({2, 3}, "delete"), S_OK);
  EXPECT_EQ(host.transcript().back().caption, "Confirm deletion of multiple VTel keypads.");
  ASSERT_EQ(keypads.size(), 2u);
  EXPECT_EQ(Number(keypads[1].egrnr), "21");
  // One confirmation, but one event for each deleted keypad.
  EXPECT_EQ(events, (std::vector<int32_t>{static_cast<int32_t>(shell::SHCNE_DELETE), static_cast<int32_t>(shell::SHCNE_DELETE)}));
  // all has not been reloaded, so its third item still names keypad 22, which was just erased.
  EXPECT_EQ(invoke({2}, "delete"), E_FAIL) << "a stale item";
}

// Properties writes the changed keypad and announces the item; Cancel changes nothing. Setup
// from the folder menu creates a keypad, which the folder holds under the dialog's key 1000.
TEST_F(FolderTest, PropertiesAndSetupGoThroughTheDialog) {
  keypads = {Keypad("20", 1, VS_VTELART_GRUPPIERT)};
  start();
  host.expect_sheet("Properties of VTel keypads", [](ui::PropertySheet& sheet) { sheet.press(ui::SheetButton::Cancel); });
  // S_FALSE sets a cancelled dialog apart from one closed with OK, which gives S_OK below.
  EXPECT_EQ(invoke({0}, offset(ID_PROPERTIES)), S_FALSE);
  EXPECT_TRUE(events.empty());

  host.expect_sheet("Properties of VTel keypads", [](ui::PropertySheet& sheet) {
    sheet.active_page()->click(frvkeypaddlg::IDC_INACTIVE);
    sheet.press(ui::SheetButton::Ok);
  });
  EXPECT_EQ(invoke({0}, offset(ID_PROPERTIES)), S_OK);
  EXPECT_EQ(keypads[0].vteltaetigkeit, vs_bool_false);
  // Read through the item taken at start(), without a reload: the folder already shows the changed
  // record.
  EXPECT_EQ(cell(0, 11), "Inactive");
  EXPECT_EQ(events, (std::vector<int32_t>{static_cast<int32_t>(shell::SHCNE_UPDATEITEM)}));

  // Drops the event from Properties, so that the comparison below sees just what Setup announces.
  events.clear();
  host.expect_sheet("Properties of VTel keypads", [](ui::PropertySheet& sheet) {
    ui::PropertyPage& general = *sheet.active_page();
    general.type(frvkeypaddlg::IDC_NUMBER, "21");
    EXPECT_TRUE(general.is_enabled(frvkeypaddlg::IDC_STANDBY)) << "the tenant has a group";
    general.click(frvkeypaddlg::IDC_GROUPED);
    ASSERT_TRUE(sheet.select_page(1));
    ui::PropertyPage& keys = *sheet.active_page();
    EXPECT_FALSE(keys.is_enabled(frvkeypaddlg::IDC_KEYS_EXT)) << "the group fixes the numbers of keys";
    EXPECT_FALSE(keys.ctl(frvkeypaddlg::IDC_SEARCH_EXT).visible);
    // Picks the first multiple-call handling for each of the three key kinds; the stored external
    // one is checked below.
    for (int id : {frvkeypaddlg::IDC_MULTI_EXT, frvkeypaddlg::IDC_MULTI_REC, frvkeypaddlg::IDC_MULTI_INT}) keys.select(id, 0);
    sheet.press(ui::SheetButton::Ok);
  });
  EXPECT_EQ(invoke({}, offset(ID_FOLDER_SETUP)), S_OK);
  ASSERT_EQ(keypads.size(), 2u);
  EXPECT_EQ(Number(keypads[1].egrnr), "21");
  EXPECT_NE(keypads[1].mehrfach_extern, VS_MEHRFACH_NONE) << "the group's second keypad";
  // A new keypad is announced as a change of the folder, not of a single item.
  EXPECT_EQ(events, (std::vector<int32_t>{static_cast<int32_t>(shell::SHCNE_UPDATEDIR)}));
  reload();
  EXPECT_EQ(all.size(), 2u) << "the reload numbers the keypads again";
}

// A dialog that was closed with OK but cannot hand back its record: Properties answers that
// failure, writes nothing and announces nothing.
TEST_F(FolderTest, PropertiesAnswersADialogThatCannotHandBackItsRecord) {
  keypads = {Keypad("20", 1, VS_VTELART_GRUPPIERT)};
  start();
  // A copy of the whole record, compared byte by byte at the end, so a write to any field would
  // show.
  const vs_vteldatinfo_t before = keypads[0];
  auto dialog = frvtools::testing::make_fake<frvtools::testing::FakeFrvVTelDialog>();
  // Comes after start(), which registers the real dialog class, so that the folder opens the fake
  // instead.
  frvtools::testing::FakeClassRegistration registered(frvtools::testing::FakeFrvVTelDialog::clsid, dialog->unknown());
  dialog->answer<&Ferovan::IFrvVTelDialog::SetVTelInfo>(S_OK);
  dialog->answer<&Ferovan::IFrvVTelDialog::AddVTelInfo>(S_OK);
  dialog->answer<&Ferovan::IFrvVTelDialog::DoModal>(S_OK);
  // The calls before this one succeed, so the error the command returns can be traced to the
  // hand-back of the record.
  dialog->answer<&Ferovan::IFrvVTelDialog::GetVTelInfo>(com::E_OUTOFMEMORY);
  EXPECT_EQ(invoke({0}, offset(ID_PROPERTIES)), com::E_OUTOFMEMORY);
  EXPECT_EQ(dialog->count("GetVTelInfo"), 1u);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(std::memcmp(&keypads[0], &before, sizeof before), 0);
}

}  // namespace
}  // namespace keypad_test
