// The paging folder over a fake server: the search in batches, the cells and pictures, the item
// menu's state, the mode, number, delete and open commands, and the general settings.
#include "paging_fixture.h"
#include "platform/shell/strret.h"
#include "platform/eventlog.h"
#include "platform/eventlog_test_support.h"
#include "platform/shell/desktop.h"
#include "platform/shell/malloc.h"

namespace {

using namespace paging_test;

TEST_F(PagingTest, TheSearchRunsInBatchesOfTwentyAndTheRowsShowTheirTerminals) {
  for (uint32_t i = 0; i < 20; ++i) held.push_back(terminal(100 + i, std::to_string(200 + i).c_str(), "Ward", 1, 1));
  held.push_back(terminal(300, "31", "Porter", 3, 3, VS_EGTYP_PP_STIMULUS));
  auto f = folder();
  list(f.get());
  ASSERT_EQ(items_.size(), 21u);
  EXPECT_EQ(filters, std::vector<unsigned>{3});
  EXPECT_EQ(batches, 3) << "20, then 1, then the empty batch that ends it";
  EXPECT_EQ(ends, 1);

  int image = -1;
  shell::LPCITEMIDLIST porter = items_.back();
  EXPECT_EQ(cell(f.get(), porter, 0, &image), "31");
  EXPECT_EQ(image, 1) << "a type the system does not name as a candidate shows the desk telephone";
  EXPECT_EQ(cell(f.get(), porter, 1), "Porter");
  EXPECT_EQ(cell(f.get(), porter, 2), "In operation");
  EXPECT_EQ(cell(f.get(), porter, 3), "text + Language");
  EXPECT_EQ(cell(f.get(), items_[0], 4, &image), "text");
  EXPECT_EQ(image, 0);

  // Two terminals with the same mode compare equal; the number column orders them.
  EXPECT_EQ(f->CompareIDs(3, items_[0], items_[1]), 0);
  EXPECT_EQ(f->CompareIDs(0, items_[0], items_[1]), static_cast<HRESULT>(0xFFFF));
  EXPECT_EQ(f->CompareIDs(5, items_[0], items_[1]), com::E_INVALIDARG);

  shell::STRRET name{};
  ASSERT_EQ(f->GetDisplayNameOf(porter, shell::SHGDN_INFOLDER, &name), S_OK);
  char text[64] = {};
  ASSERT_EQ(shell::StrRetToBufA(&name, porter, text, sizeof text), S_OK);
  EXPECT_STREQ(text, "31");
}

TEST_F(PagingTest, TheModeEntriesFollowWhatTheSelectionShares) {
  held = {terminal(1, "11", "Text only", 1, 1), terminal(2, "12", "Both", 3, 3), terminal(3, "13", "Both too", 3, 3)};
  auto f = folder();
  list(f.get());
  const struct {
    std::vector<size_t> rows;
    bool text_checked, both_checked, text_enabled, both_enabled;  // a mode or ability not shared by all counts as none
  } cases[] = {{{0, 1}, false, false, false, false}, {{1, 2}, false, true, true, true}, {{0}, true, false, true, false}};
  for (const auto& c : cases) {
    std::vector<shell::LPCITEMIDLIST> picked;
    for (size_t r : c.rows) picked.push_back(items_[r]);
    ui::Menu menu;
    ASSERT_TRUE(com::SUCCEEDED(item_menu(f.get(), picked)->QueryContextMenu(menu, 0, 1, 100, 0)));
    auto entry = [&](unsigned id) { return menu.find(1 + id - 0x8000); };
    ASSERT_NE(entry(ID_MODE_TEXT), nullptr);
    SCOPED_TRACE(c.rows.size() * 10 + c.rows[0]);
    EXPECT_EQ(entry(ID_MODE_TEXT)->checked, c.text_checked);
    EXPECT_EQ(entry(ID_MODE_TEXT_SPEECH)->checked, c.both_checked);
    EXPECT_EQ(!entry(ID_MODE_TEXT)->grayed, c.text_enabled);
    EXPECT_EQ(!entry(ID_MODE_TEXT_SPEECH)->grayed, c.both_enabled);
    // No subscriber or terminal dialog class is registered here.
    EXPECT_TRUE(entry(ID_OPEN)->grayed);
    EXPECT_TRUE(entry(ID_PROPERTIES)->grayed);
  }

  EXPECT_EQ(invoke(item_menu(f.get(), {items_[1], items_[2]}).get(), ID_MODE_TEXT), S_OK);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(held[1].pgtyp, 1u);
  EXPECT_EQ(held[2].pgtyp, 1u);
  EXPECT_EQ(cell(f.get(), items_[1], 3), "text") << "the row shows the system's answer";
}

TEST_F(PagingTest, ThePagingNumberIsWrittenOnlyWhenTheSystemTakesIt) {
  held = {terminal(1, "11", "Both", 3, 3), terminal(2, "12", "Text only", 1, 1)};
  put(held[0].pgrnr.tlnrnr, "55");
  auto f = folder();
  list(f.get());
  EXPECT_EQ(invoke(item_menu(f.get(), {items_[0], items_[1]}).get(), ID_PROPERTIES), com::E_FAIL) << "one item only";

  // A refused write keeps the sheet open and the row as it was.
  refuse_writes = true;
  host.expect_sheet("Properties", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(IDC_NAME_OR_NUMBER), "55");
    page.type(IDC_NAME_OR_NUMBER, "56");
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    // An empty number is refused for a terminal that pages by speech.
    page.type(IDC_NAME_OR_NUMBER, "");
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    refuse_writes = false;
    page.type(IDC_NAME_OR_NUMBER, "57");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(item_menu(f.get(), {items_[0]}).get(), ID_PROPERTIES), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_STREQ(held[0].pgrnr.tlnrnr, "57");

  // A text-only terminal has no paging number: the field is off and the record goes back as it was.
  host.expect_sheet("Properties", [&](ui::PropertySheet& sheet) {
    EXPECT_FALSE(sheet.page(0).is_enabled(IDC_NAME_OR_NUMBER));
    EXPECT_EQ(sheet.page(0).text(IDC_NAME_OR_NUMBER), "");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  const vs_pgeginfo_t before = held[1];
  EXPECT_EQ(invoke(item_menu(f.get(), {items_[1]}).get(), ID_PROPERTIES), S_OK);
  EXPECT_EQ(std::memcmp(&held[1], &before, sizeof before), 0);

  host.expect_sheet("Properties", [&](ui::PropertySheet& sheet) { sheet.press(ui::SheetButton::Cancel); });
  EXPECT_EQ(invoke(item_menu(f.get(), {items_[0]}).get(), ID_PROPERTIES), com::S_FALSE);
}

TEST_F(PagingTest, StaleItemsAreNeverWritten) {
  held = {terminal(1, "11", "Both", 3, 3)};
  auto f = folder();
  list(f.get());
  ComPtr<shell::IContextMenu> menu = item_menu(f.get(), {items_[0]});
  f->InvalidateContent();  // the selection outlives the list
  EXPECT_EQ(invoke(menu.get(), ID_MODE_TEXT), com::E_FAIL);
  EXPECT_EQ(invoke(menu.get(), ID_PROPERTIES), com::E_FAIL);
  EXPECT_TRUE(writes.empty());
}

TEST_F(PagingTest, DeleteAsksAndRemovesEachTerminal) {
  held = {terminal(1, "11", "A", 1, 1), terminal(2, "12", "B", 1, 1)};
  auto f = folder();
  list(f.get());
  host.expect_message("delete the extension 11", ui::IDNO);
  EXPECT_EQ(invoke(item_menu(f.get(), {items_[0]}).get(), ID_DELETE), com::S_FALSE);
  EXPECT_TRUE(deleted.empty());
  host.expect_message("delete these 2 extensions", ui::IDYES);
  EXPECT_EQ(invoke(item_menu(f.get(), {items_[0], items_[1]}).get(), ID_DELETE), S_OK);
  EXPECT_EQ(deleted, (std::vector<uint32_t>{1, 2}));
}

TEST_F(PagingTest, OpenWithoutTheSubscriberDialogWritesOneEventAndShowsNothing) {
  platform::eventlog::testing::use_memory_log();
  held = {terminal(1, "11", "A", 1, 1)};
  auto f = folder();
  list(f.get());
  EXPECT_EQ(invoke(item_menu(f.get(), {items_[0]}).get(), ID_OPEN), com::REGDB_E_CLASSNOTREG);
  std::vector<platform::eventlog::Event> events;
  ASSERT_TRUE(platform::eventlog::log().read_all(&events));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, 0xC0000009u);
  EXPECT_EQ(host.pending(), 0u);
  platform::eventlog::testing::reset_eventlog_state();
}

TEST_F(PagingTest, TheGeneralSettingsAreReadBeforeAndWrittenAfterOkWhenTheyChanged) {
  general.mitrnr = static_cast<vs_bool_t>(0);
  put(general.apprnr.tlnrnr, "77");
  put(general.appname.tlnname, "Pager");
  auto f = folder();
  ComPtr<shell::IContextMenu> background;
  ASSERT_EQ(f->CreateViewObject(0, shell::IContextMenu::iid, background.put_void()), S_OK);
  host.expect_sheet("Paging", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_FALSE(page.is_enabled(IDC_APP_NUMBER)) << "an application without a number";
    EXPECT_EQ(page.text(IDC_APP_NUMBER), "");
    EXPECT_EQ(page.text(IDC_NAME_OR_NUMBER), "Pager");
    page.type(IDC_NAME_OR_NUMBER, "Ward pager");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(background.get(), ID_PROPERTIES), S_OK);
  EXPECT_EQ(general_writes, 1);
  EXPECT_STREQ(general.appname.tlnname, "Ward pager");
  EXPECT_STREQ(general.apprnr.tlnrnr, "77") << "the number goes back as read";

  // An OK that changed nothing writes nothing.
  host.expect_sheet("Paging", [&](ui::PropertySheet& sheet) { EXPECT_TRUE(sheet.press(ui::SheetButton::Ok)); });
  EXPECT_EQ(invoke(background.get(), ID_PROPERTIES), S_OK);
  EXPECT_EQ(general_writes, 1);

  // Settings that could not be read are shown as an error and never written.
  refuse_general_read = true;
  host.expect_message("", ui::IDOK);
  EXPECT_TRUE(com::FAILED(invoke(background.get(), ID_PROPERTIES)));
  EXPECT_EQ(general_writes, 1);
  EXPECT_EQ(host.pending(), 0u);
}

// An item that cannot be allocated while the list is read: the listing answers the lack of
// memory, holds and hands out no null item, and the next listing has every row.
TEST_F(PagingTest, AFailedItemAllocationListsNoNullItem) {
  for (uint32_t i = 0; i < 3; ++i) held.push_back(terminal(100 + i, std::to_string(200 + i).c_str(), "Ward", 1, 1));
  auto f = folder();
  list(f.get());  // the folder's own allocations made; the list is read again below
  ASSERT_EQ(items_.size(), 3u);
  Ferovan::GetSystemContainer<CPgPidlContainer>(test_id(2)).Clear();
  ComPtr<shell::IEnumIDList> e;
  platform::shell::testing::fail_next_shgetmalloc(1, com::E_OUTOFMEMORY);
  const HRESULT hr = f->EnumObjects(0, shell::SHCONTF_NONFOLDERS, e.put());
  platform::shell::testing::fail_next_shgetmalloc(0);
  shell::LPITEMIDLIST item = nullptr;
  com::ULONG got = 0;
  size_t listed = 0;
  while (com::SUCCEEDED(hr) && e && e->Next(1, &item, &got) == S_OK) {
    ++listed;
    EXPECT_NE(item, nullptr) << "a null item listed";
    if (item) shell::free_list(item);
  }
  EXPECT_EQ(hr, com::E_OUTOFMEMORY) << "the failed allocation was not answered as such (" << listed << " items listed)";
  Ferovan::GetSystemContainer<CPgPidlContainer>(test_id(2)).Clear();
  list(f.get());
  EXPECT_EQ(items_.size(), 3u);
}

// A write the system answers with false is no success: the box says so and the sheet stays open
// with the edit.
TEST_F(PagingTest, GeneralSettingsAnsweredFalseKeepTheSheetOpen) {
  put(general.appname.tlnname, "Pager");
  general_set_answer = false;
  auto f = folder();
  ComPtr<shell::IContextMenu> background;
  ASSERT_EQ(f->CreateViewObject(0, shell::IContextMenu::iid, background.put_void()), S_OK);
  host.expect_sheet("Paging", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    page.type(IDC_NAME_OR_NUMBER, "Ward pager");
    host.expect_message("did not take the general paging settings", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    EXPECT_EQ(page.text(IDC_NAME_OR_NUMBER), "Ward pager");
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(invoke(background.get(), ID_PROPERTIES), S_OK);
  EXPECT_EQ(general_writes, 1);
  EXPECT_STREQ(general.appname.tlnname, "Pager");
  EXPECT_EQ(host.pending(), 0u);
}

}  // namespace
