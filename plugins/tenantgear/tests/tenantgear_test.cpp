// The tenant configuration folders and their assignment commands over a fake server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frvtools/testing/folder_rows.h"
#include "ferovan/folder_interfaces.h"
#include "ferovan/pidl.h"
#include "frvtools/enumtexts.h"
#include "gear_fixture.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/folder.h"
#include "ui/dialog.h"
#include "ui/list_control.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"

namespace gear_test {
namespace {

namespace shell = platform::shell;
using namespace frvtenantgear;

struct Row {
  std::string number, type, description;
  bool operator==(const Row&) const = default;
};

class FolderTest : public GearTest {
 protected:
  ComPtr<Ferovan::IFrvShellFolder2> make_folder(unsigned tenant) {
    using Factory = HRESULT (*)(platform::com::IUnknown*, platform::com::REFIID, void**);
    static const Factory kFactories[] = {CreateFa1EquipFolder, CreateFa2EquipFolder, CreateFa3EquipFolder,
                                         CreateFa4EquipFolder};
    ComPtr<Ferovan::IFrvShellFolder2> folder;
    EXPECT_EQ(kFactories[tenant - 1](nullptr, Ferovan::IFrvShellFolder2::iid, folder.put_void()), S_OK);
    frvtools::testing::open_folder(folder.get(), false);
    return folder;
  }
  // The folder's items, in listing order (the caller frees them).
  std::vector<shell::LPITEMIDLIST> items(Ferovan::IFrvShellFolder2* folder) {
    std::vector<shell::LPITEMIDLIST> out;
    ComPtr<shell::IEnumIDList> e;
    if (FAILED(folder->EnumObjects(0, shell::SHCONTF_NONFOLDERS, e.put()))) return out;
    shell::LPITEMIDLIST item = nullptr;
    ULONG fetched = 0;
    while (e->Next(1, &item, &fetched) == S_OK && fetched == 1) out.push_back(item);
    return out;
  }
  std::vector<Row> rows(Ferovan::IFrvShellFolder2* folder) {
    std::vector<Row> out;
    for (auto* item : items(folder)) {
      Row row;
      std::string* cells[] = {&row.number, &row.type, &row.description};
      for (int column = 0; column < 3; ++column) {
        char text[256] = {};
        Ferovan::LVITEMA cell;
        cell.mask = Ferovan::LVIF_TEXT;
        cell.iSubItem = column;
        cell.pszText = text;
        cell.cchTextMax = sizeof text;
        EXPECT_EQ(folder->GetListViewItem(item, &cell, 0), S_OK);
        *cells[column] = text;
      }
      out.push_back(row);
      Ferovan::ShellFree(item);
    }
    return out;
  }
  // Runs command `offset` of the menu of `selected` items of `folder` (none: its own menu).
  HRESULT invoke(Ferovan::IFrvShellFolder2* folder, std::vector<shell::LPITEMIDLIST> selected, unsigned offset) {
    ComPtr<shell::IContextMenu> menu;
    HRESULT hr = selected.empty()
                     ? folder->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void())
                     : folder->GetUIObjectOf(0, static_cast<ULONG>(selected.size()),
                                             const_cast<shell::LPCITEMIDLIST*>(selected.data()),
                                             shell::IContextMenu::iid, nullptr, menu.put_void());
    if (FAILED(hr)) return hr;
    shell::CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = reinterpret_cast<const char*>(static_cast<uintptr_t>(offset));
    return menu->InvokeCommand(&info);
  }
  std::string terminal_text() {
    char text[201] = {};
    FrvGetStringFromEgtyphw(text, sizeof text, static_cast<vs_egtyphw_t>(4));
    return text;
  }
};

// One read serves all four folders; a record of tenant 7 is kept under no tenant, one of no
// kind is not kept but takes its key; trunk groups show their number in parentheses, the trunk
// type with the group number and the joined international number.
TEST_F(FolderTest, TheFoursFoldersShareOneRead) {
  serve();
  auto one = make_folder(1);
  const std::string phone = terminal_text();
  EXPECT_EQ(rows(one.get()), (std::vector<Row>{{"201", phone, "Reception"}, {"202", phone, "Office"}, {"203", phone, "Lab"}}));
  auto two = make_folder(2);
  EXPECT_EQ(rows(two.get()), (std::vector<Row>{{"(0)", "PSTN (Group no. 3)", "49894711"}, {"301", phone, "Hall"}}));
  auto four = make_folder(4);
  auto listed = items(four.get());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(KeyOf(listed[0]), 8u);  // key 7 went to the record of no kind
  Ferovan::ShellFree(listed[0]);
  EXPECT_EQ(server_->count("firmequipsearch_begin"), 1u);
  EXPECT_EQ(server_->count("firmequipsearch_end"), 1u);
  // the tenant-1 folder made first still lists tenant 1
  EXPECT_EQ(rows(one.get()).size(), 3u);
  // a refresh reads again
  one->InvalidateContent();
  EXPECT_EQ(rows(one.get()).size(), 3u);
  EXPECT_EQ(server_->count("firmequipsearch_begin"), 2u);
  platform::com::CLSID clsid{};
  ComPtr<shell::IPersistFolder> persist;
  two->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
  EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_Fa2EquipFolder);
}

// "Type" sorts a trunk group by its trunk type and group number; a failing search shows one
// error and lists nothing.
TEST_F(FolderTest, SortingAndAFailingRead) {
  records = {exchange_group(21, 12, 1), exchange_group(22, 3, 1)};
  serve();
  auto one = make_folder(1);
  auto listed = items(one.get());
  ASSERT_EQ(listed.size(), 2u);
  // "PSTN 12" before "PSTN 3" by text
  EXPECT_EQ(shell::compare_result(one->CompareIDs(1, listed[0], listed[1])), -1);
  EXPECT_EQ(one->CompareIDs(3, listed[0], listed[1]), platform::com::E_INVALIDARG);
  for (auto* item : listed) Ferovan::ShellFree(item);

  server_->answer<&ITelvo3::firmequipsearch_next>(frvtools_test::E_ACCESSDENIED);
  one->InvalidateContent();
  host.expect_message("", ui::IDOK);
  EXPECT_TRUE(items(one.get()).empty());
}

// The background menu greys "Change Assignment" and makes "Add" its default.
TEST_F(FolderTest, TheBackgroundMenuOffersAdd) {
  serve();
  auto one = make_folder(1);
  ComPtr<shell::IContextMenu> menu;
  ASSERT_EQ(one->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void()), S_OK);
  ui::Menu popup;
  ASSERT_TRUE(SUCCEEDED(menu->QueryContextMenu(popup, 0, 100, 200, 0)));
  const unsigned change = 100 + 4, add = 100 + 5;
  ASSERT_NE(popup.find(change), nullptr);
  EXPECT_TRUE(popup.find(change)->grayed);
  EXPECT_EQ(popup.default_item(), add);
}

// The change dialog's text counts the items; OK waits for a tenant; the chosen tenant is
// written with faid 0 and the entries leave the folder.
TEST_F(FolderTest, ChangeAssignmentMovesToTheChosenTenant) {
  serve();
  auto one = make_folder(1);
  auto listed = items(one.get());
  ASSERT_EQ(listed.size(), 3u);

  host.expect_dialog(IDD_CHANGE, [](ui::Dialog& d) {
    EXPECT_EQ(d.text(IDC_CHANGE_MESSAGE), "The selected configuration will be assigned to the tenant or division defined here.");
    EXPECT_EQ(d.ctl(IDC_NEW_TENANT).items.size(), 3u);  // the folder's own tenant is not offered
    EXPECT_FALSE(d.is_enabled(ui::IDOK));
    d.send_message(ui::WM_COMMAND, ui::make_wparam(ui::IDOK, ui::BN_CLICKED));  // Enter: nothing happens
    EXPECT_FALSE(d.ended());
    d.click(ui::IDCANCEL);
  });
  EXPECT_EQ(invoke(one.get(), {listed[0]}, 4), S_OK);
  EXPECT_TRUE(sets.empty());

  host.expect_dialog(IDD_CHANGE, [](ui::Dialog& d) {
    EXPECT_EQ(d.text(IDC_CHANGE_MESSAGE), "The 3 selected configurations are assigned to the tenant or division defined here.");
    d.select(IDC_NEW_TENANT, 0);  // tenant 2
    EXPECT_TRUE(d.is_enabled(ui::IDOK));
    d.click(ui::IDOK);
  });
  EXPECT_EQ(invoke(one.get(), listed, 4), S_OK);
  ASSERT_EQ(sets.size(), 3u);
  for (const auto& s : sets) {
    EXPECT_EQ(s.firmainfo.fanr, 2u);
    uint32_t faid;
    std::memcpy(&faid, &s.firmainfo.faid, 4);
    EXPECT_EQ(faid, 0u);
  }
  EXPECT_TRUE(items(one.get()).empty());
  EXPECT_EQ(rows(make_folder(2).get()).size(), 5u);
  // online: each terminal locked before the writes and unlocked after them
  EXPECT_EQ(locks, (std::vector<std::string>{"lock 11", "lock 12", "lock 13", "unlock 11", "unlock 12", "unlock 13"}));
  for (auto* item : listed) Ferovan::ShellFree(item);
}

// An offline system is never locked.
TEST_F(FolderTest, AnOfflineSystemIsNotLocked) {
  serve(true);
  auto one = make_folder(1);
  auto listed = items(one.get());
  ASSERT_FALSE(listed.empty());
  host.expect_dialog(IDD_CHANGE, [](ui::Dialog& d) {
    d.select(IDC_NEW_TENANT, 2);  // tenant 4
    d.click(ui::IDOK);
  });
  EXPECT_EQ(invoke(one.get(), {listed[0]}, 4), S_OK);
  EXPECT_EQ(sets.size(), 1u);
  EXPECT_TRUE(locks.empty());
  for (auto* item : listed) Ferovan::ShellFree(item);
}

// "Add" offers the other tenants' entries (tenant 0 with an empty tenant column), sorts by the
// tenant column larger first and back, and writes what was chosen once.
TEST_F(FolderTest, AddTakesEntriesOfOtherTenants) {
  frvtenantgear::testing::last_sorted_column() = -1;
  serve();
  auto two = make_folder(2);
  ASSERT_EQ(rows(two.get()).size(), 2u);
  host.expect_sheet("Assign new configurations", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(IDC_ADD_MESSAGE), "Selected configurations will be assigned to the tenant/division 2:");
    ui::ListControl& list = *page.ctl(IDC_CANDIDATES).list;
    ASSERT_EQ(list.count(), 5);  // three of tenant 1, one of 4, one of none
    std::vector<std::string> numbers;
    for (int i = 0; i < list.count(); ++i) numbers.push_back(list.item_text(i, 0));
    EXPECT_EQ(numbers, (std::vector<std::string>{"201", "202", "203", "401", "402"}));
    EXPECT_EQ(list.item_text(3, 3), "");  // the record of tenant 7
    list.column_click(3);
    EXPECT_EQ(list.item_text(0, 3), "4");
    EXPECT_EQ(list.item_text(4, 3), "");
    list.column_click(3);
    EXPECT_EQ(list.item_text(0, 3), "");
    int row = -1;
    for (int i = 0; i < list.count(); ++i)
      if (list.item_text(i, 0) == "402") row = i;
    ASSERT_GE(row, 0);
    list.user_select(row);
    EXPECT_TRUE(page.modified());
    EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
    EXPECT_EQ(list.count(), 4);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(AddToTenant(0, 2, nullptr), S_OK);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].firmainfo.fanr, 2u);
  EXPECT_EQ(rows(two.get()).size(), 3u);
  EXPECT_TRUE(items(make_folder(4).get()).empty());
}

}  // namespace
}  // namespace gear_test
