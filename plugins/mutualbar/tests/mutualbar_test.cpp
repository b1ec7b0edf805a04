// The group-barring folder and the three dialogs over the fake server: what the grids show, what
// OK and Apply write, and how a failed write keeps the sheet open until it is written.
#include <gtest/gtest.h>

#include "ferovan/pidl.h"
#include "mutualbar_fixture.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "ui/grid.h"
#include "ui/property_sheet.h"

namespace mutualbar_test {
namespace {

using frvmutualbardlg::IDC_MATRIX_GRID;
using frvmutualbardlg::IDC_MEMBER_GRID;
using ui::SheetButton;

ui::Grid& grid(ui::PropertySheet& sheet, int page, int id) {
  if (sheet.active_index() != page) {
    EXPECT_TRUE(sheet.select_page(page));
  }
  ui::Grid* g = ui::grid_of(sheet.page(page), id);
  if (!g) throw std::runtime_error("no grid");
  return *g;
}

// The row of a grid whose column `col` reads `text`; 0 when there is none.
int row_reading(const ui::Grid& g, int col, const std::string& text) {
  for (int row = 1; row <= g.row_count(); ++row)
    if (g.value(row, col) == text) return row;
  return 0;
}

class GroupBarringTest : public MutualBarTest {
 protected:
  void SetUp() override {
    MutualBarTest::SetUp();
    online();
  }
};

// Row g stands for group g whatever the listing's order; a tick clears exactly the ticked bit,
// and the bits outside 1..15 are written as read.
TEST_F(GroupBarringTest, TheMatrixMatchesRowsByGroupAndChangesOnlyTheTickedBit) {
  groups = open_groups();
  std::reverse(groups.begin(), groups.end());
  for (auto& g : groups)
    if (g.gr == 3) g.ggamask = 0xFFFEFFFEu;  // bits 0 and 16 cleared
  host.expect_sheet("Properties of group barring", [](ui::PropertySheet& sheet) {
    ui::Grid& g = grid(sheet, 0, IDC_MATRIX_GRID);
    EXPECT_EQ(g.value(3, 1), "Group barring 3");
    EXPECT_EQ(g.value(3, 0), "3");
    for (int col = 2; col <= 16; ++col) EXPECT_EQ(g.value(3, col), "0") << col;
    EXPECT_TRUE(g.tick(3, 5 + 1));
    EXPECT_TRUE(sheet.press(SheetButton::Ok));
  });
  auto dialog = barring_dialog();
  EXPECT_EQ(dialog->DoModal(0), S_OK);
  ASSERT_EQ(group_writes.size(), 1u);
  EXPECT_EQ(group_writes[0].gr, 3u);
  EXPECT_EQ(group_writes[0].ggamask, 0xFFFEFFFEu & ~(1u << 5));
  vs_ggainfo_t* edited = nullptr;
  int32_t count = 0;
  ASSERT_EQ(dialog->GetGroups(&edited, &count), S_OK);
  ASSERT_EQ(count, 15);
  EXPECT_EQ(edited[12].gr, 3u);  // the edited list keeps the listing's order
  EXPECT_EQ(edited[12].ggamask, group_writes[0].ggamask);
  com::CoTaskMemFree(edited);
}

// A failed group write is shown and keeps the sheet open with the change; the other group is
// written once, and the next OK writes only the one that failed.
TEST_F(GroupBarringTest, AFailedWriteKeepsTheSheetOpenAndTheNextOkWritesIt) {
  failing = {2};
  host.expect_sheet("Properties of group barring", [this](ui::PropertySheet& sheet) {
    ui::Grid& g = grid(sheet, 0, IDC_MATRIX_GRID);
    EXPECT_TRUE(g.tick(2, 8));
    EXPECT_TRUE(g.tick(4, 2));
    EXPECT_FALSE(sheet.press(SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    ASSERT_EQ(group_writes.size(), 1u);
    EXPECT_EQ(group_writes[0].gr, 4u);
    failing.clear();
    EXPECT_TRUE(sheet.press(SheetButton::Ok));
  });
  host.expect_message("", ui::IDOK);
  EXPECT_EQ(barring_dialog()->DoModal(0), S_OK);
  ASSERT_EQ(group_writes.size(), 2u);
  EXPECT_EQ(group_writes[1].gr, 2u);
  EXPECT_EQ(group_writes[1].ggamask, ~(1u << 7));
}

// Apply writes at once; a Cancel after it answers S_OK. A Cancel without Apply writes nothing.
TEST_F(GroupBarringTest, CancelAfterApplyAnswersOk) {
  host.expect_sheet("Properties of group barring", [](ui::PropertySheet& sheet) {
    EXPECT_TRUE(grid(sheet, 0, IDC_MATRIX_GRID).tick(1, 3));
    EXPECT_TRUE(sheet.press(SheetButton::Apply));
    EXPECT_TRUE(sheet.press(SheetButton::Cancel));
  });
  EXPECT_EQ(barring_dialog()->DoModal(0), S_OK);
  EXPECT_EQ(group_writes.size(), 1u);
  host.expect_sheet("Properties of group barring", [](ui::PropertySheet& sheet) {
    EXPECT_TRUE(grid(sheet, 0, IDC_MATRIX_GRID).tick(1, 4));
    EXPECT_TRUE(sheet.press(SheetButton::Cancel));
  });
  EXPECT_EQ(barring_dialog()->DoModal(0), com::S_FALSE);
  EXPECT_EQ(group_writes.size(), 1u);
}

TEST_F(GroupBarringTest, AFailedReadShowsNoSheet) {
  fail_reads = true;
  host.expect_message("", ui::IDOK);
  EXPECT_EQ(barring_dialog()->DoModal(0), com::S_FALSE);
  EXPECT_EQ(host.pending(), 0u);
}

// Members with the same call number in other digit-evaluation groups keep their own records; a
// member outside 1..15 is written only when its own cell changes, and the empty entry is 0.
TEST_F(GroupBarringTest, OnlyChangedMemberCellsAreWritten) {
  members = {member("20", "Out of range", 20), member("21", "Twin", 3, 1), member("21", "Twin", 4, 6),
             member("1234", "Full", 5)};
  host.expect_sheet("Properties of group barring", [](ui::PropertySheet& sheet) {
    ui::Grid& g = grid(sheet, 1, IDC_MEMBER_GRID);
    ASSERT_EQ(g.row_count(), 4);
    const int out_of_range = row_reading(g, 1, "20");
    ASSERT_NE(out_of_range, 0);
    EXPECT_EQ(g.display_text(out_of_range, 4), "");
    EXPECT_EQ(g.value(1, 1), "1234");  // sorted by call number as text
    int twin6 = 0;
    for (int row = 1; row <= 4; ++row)
      if (g.value(row, 1) == "21" && g.value(row, 0) == "6") twin6 = row;
    ASSERT_NE(twin6, 0);
    EXPECT_TRUE(g.choose(twin6, 4, 7));
    EXPECT_TRUE(g.choose(row_reading(g, 1, "1234"), 4, 0));
    EXPECT_TRUE(sheet.press(SheetButton::Ok));
  });
  EXPECT_EQ(barring_dialog()->DoModal(0), S_OK);
  ASSERT_EQ(member_writes.size(), 2u);
  EXPECT_EQ(text_of(member_writes[0].tlnrnr), "21");
  EXPECT_EQ(member_writes[0].zifbewgrp, 6);
  EXPECT_EQ(member_writes[0].grnr, 7u);
  EXPECT_EQ(text_of(member_writes[1].tlnrnr), "1234");
  EXPECT_EQ(member_writes[1].grnr, 0u);
}

// ---- the folder

class GroupFolderTest : public GroupBarringTest {
 protected:
  com::ComPtr<Ferovan::IFrvShellFolder3> folder() {
    com::ComPtr<Ferovan::IFrvShellFolder3> f;
    EXPECT_EQ(frvmutualbar::CreateGgaFolder(nullptr, Ferovan::IFrvShellFolder3::iid, f.put_void()), S_OK);
    return f;
  }
  std::vector<Ferovan::CPidl> items(Ferovan::IFrvShellFolder3* f, uint32_t flags) {
    std::vector<Ferovan::CPidl> out;
    com::ComPtr<platform::shell::IEnumIDList> e;
    if (f->EnumObjects(0, flags, e.put()) != S_OK) return out;
    platform::shell::LPITEMIDLIST item = nullptr;
    while (e->Next(1, &item, nullptr) == S_OK) {
      out.emplace_back();
      out.back().Assign(item);
      com::CoTaskMemFree(item);
    }
    return out;
  }
  std::string text(Ferovan::IFrvShellFolder3* f, const Ferovan::CPidl& item, int column) {
    char buffer[256] = {};
    Ferovan::LVITEMA lv{};
    lv.mask = Ferovan::LVIF_TEXT;
    lv.iSubItem = column;
    lv.pszText = buffer;
    lv.cchTextMax = sizeof buffer;
    EXPECT_EQ(f->GetListViewItem(item.list(), &lv, 0), S_OK);
    return buffer;
  }
};

TEST_F(GroupFolderTest, RowsShowTheMarksOfEachGroupAndGroupZeroIsNotListed) {
  groups = {{0, 0}, {3, 0x000E}, {1, 0xFFFFFFFF}};
  auto f = folder();
  EXPECT_TRUE(items(f.get(), platform::shell::SHCONTF_FOLDERS).empty());
  EXPECT_EQ(server_->count("ggainfolist_get"), 0u);
  const auto rows = items(f.get(), platform::shell::SHCONTF_NONFOLDERS);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(text(f.get(), rows[0], 0), "Group barring 3");
  for (int k = 1; k <= 15; ++k) EXPECT_EQ(text(f.get(), rows[0], k), k <= 3 ? " " : "X") << k;
  // "Grp. No." orders by number, a mark column leaves the order, a column above 15 is refused.
  EXPECT_EQ(f->CompareIDs(0, rows[0].list(), rows[1].list()) & 0xFFFF, 1);
  EXPECT_EQ(f->CompareIDs(4, rows[0].list(), rows[1].list()) & 0xFFFF, 0);
  EXPECT_EQ(f->CompareIDs(16, rows[0].list(), rows[1].list()), com::E_INVALIDARG);
  Ferovan::COLORREF text_colour = 0, even = 1, odd = 1;
  EXPECT_EQ(f->GetSubItemColors(rows[0].list(), 0, 0, 0, &text_colour, &even), S_OK);
  EXPECT_EQ(f->GetSubItemColors(rows[1].list(), 1, 0, 0, &text_colour, &odd), S_OK);
  EXPECT_EQ(even, 1u);
  EXPECT_EQ(odd, ui::rgb(239, 239, 239));
  // A group shows the folder's icons.
  com::ComPtr<platform::shell::IExtractIconA> icon;
  platform::shell::LPCITEMIDLIST first[] = {rows[0].list()};
  ASSERT_EQ(f->GetUIObjectOf(0, 1, first, platform::shell::IExtractIconA::iid, nullptr, icon.put_void()), S_OK);
  char file[512] = {};
  int32_t index = 0;
  uint32_t flags = 0;
  ASSERT_EQ(icon->GetIconLocation(platform::shell::GIL_OPENICON, file, sizeof file, &index, &flags), S_OK);
  EXPECT_EQ(index, -2);
}

// ---- direct-dial-in barring

class DdiBarringTest : public MutualBarTest {
 protected:
  void SetUp() override {
    MutualBarTest::SetUp();
    for (int i = 0; i < 25; ++i) {
      const std::string call = std::to_string(100 + i);
      subscribers.push_back(subscriber(call.c_str(), ("Subscriber " + call).c_str(), 0));
    }
    online();
  }
};

// 25 subscribers come in batches of 10; Apply writes the one changed, OK afterwards nothing more.
TEST_F(DdiBarringTest, ApplyWritesTheChangedSubscriberOnce) {
  host.expect_sheet("Selection Blocked", [](ui::PropertySheet& sheet) {
    ui::Grid& g = grid(sheet, 0, frvdidbardlg::IDC_GRID);
    ASSERT_EQ(g.row_count(), 25);
    EXPECT_EQ(g.value(1, 1), "100");
    EXPECT_TRUE(g.choose(row_reading(g, 1, "107"), 4, 2));
    EXPECT_TRUE(sheet.press(SheetButton::Apply));
    EXPECT_TRUE(sheet.press(SheetButton::Ok));
  });
  EXPECT_EQ(ddi_dialog()->DoModal(0), S_OK);
  EXPECT_EQ(batch_sizes, (std::vector<size_t>{10, 10, 5, 0}));
  EXPECT_EQ(subscriber_writes, std::vector<std::string>{"107=2"});
}

// Sorting by the group column puts the block of group 0 first (ascending) or last (descending),
// each block ordered by name.
TEST_F(DdiBarringTest, SortingByGroupKeepsEachBlockInNameOrder) {
  for (size_t i = 0; i < subscribers.size(); ++i) subscribers[i].grnr = static_cast<uint32_t>(i % 3);
  put(subscribers[3].name.tlnname, "Aardvark");  // group 0, first of its block by name
  host.expect_sheet("Selection Blocked", [](ui::PropertySheet& sheet) {
    ui::Grid& g = grid(sheet, 0, frvdidbardlg::IDC_GRID);
    auto ordered = [&g](int first, int last) {
      for (int row = first; row < last; ++row)
        if (g.value(row, 4) == g.value(row + 1, 4) && g.value(row + 1, 2) < g.value(row, 2)) return false;
      return true;
    };
    EXPECT_TRUE(g.double_click(0, 4));
    EXPECT_EQ(g.value(1, 4), "0");
    EXPECT_EQ(g.value(1, 2), "Aardvark");
    EXPECT_EQ(g.value(25, 4), "2");
    EXPECT_TRUE(ordered(1, 25));
    EXPECT_TRUE(g.double_click(0, 4));
    EXPECT_EQ(g.value(1, 4), "2");
    EXPECT_EQ(g.value(25, 4), "0");
    EXPECT_TRUE(ordered(1, 25));
    EXPECT_TRUE(sheet.press(SheetButton::Cancel));
  });
  EXPECT_EQ(ddi_dialog()->DoModal(0), com::S_FALSE);
}

// The second of three changed subscribers fails on OK: the sheet stays open, and the next OK
// writes the rest.
TEST_F(DdiBarringTest, AFailedWriteOnOkKeepsTheSheetOpenAndTheNextOkWritesTheRest) {
  failing_numbers = {"111"};
  host.expect_sheet("Selection Blocked", [this](ui::PropertySheet& sheet) {
    ui::Grid& g = grid(sheet, 0, frvdidbardlg::IDC_GRID);
    for (const char* call : {"110", "111", "112"}) EXPECT_TRUE(g.choose(row_reading(g, 1, call), 4, 1));
    EXPECT_FALSE(sheet.press(SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    EXPECT_EQ(subscriber_writes, std::vector<std::string>{"110=1"});
    failing_numbers.clear();
    EXPECT_TRUE(sheet.press(SheetButton::Ok));
  });
  host.expect_message("", ui::IDOK);
  EXPECT_EQ(ddi_dialog()->DoModal(0), S_OK);
  EXPECT_EQ(subscriber_writes, (std::vector<std::string>{"110=1", "111=1", "112=1"}));
}

// ---- digit-evaluation groups

class DigitGroupsTest : public MutualBarTest {
 protected:
  void SetUp() override {
    MutualBarTest::SetUp();
    online();
  }
  std::vector<vs_rnrzbginfo_t> records = {numbers(2, "30", "530", ""), numbers(1, "11", "", "711"),
                                          numbers(3, "20", "520", "720")};
};

// A speed-dial number takes only itself or nothing as its exchange number: another entry is
// refused and the cell stays in edit.
TEST_F(DigitGroupsTest, ARefusedValidationKeepsTheCellInEdit) {
  speed_dial = {"11"};
  host.expect_sheet("Properties of digit evaluation group", [](ui::PropertySheet& sheet) {
    ui::Grid& g = grid(sheet, 0, frvdigitgroupsdlg::IDC_GRID);
    EXPECT_EQ(g.value(1, 1), "11");  // sorted by the internal number
    EXPECT_EQ(g.value(3, 1), "30");
    EXPECT_TRUE(g.type(1, 2, "99"));
    EXPECT_FALSE(g.transfer_current_cell());
    EXPECT_TRUE(g.editing());
    g.set_control_text("11");
    EXPECT_TRUE(g.transfer_current_cell());
    EXPECT_TRUE(g.type(2, 2, "99"));  // not a speed-dial number: any entry
    EXPECT_TRUE(sheet.press(SheetButton::Ok));
  });
  host.expect_message("Possible input for speed-dial", ui::IDOK);
  EXPECT_EQ(numbers_dialog()->EditGroups(0, static_cast<uint32_t>(records.size()), records.data()), S_OK);
  EXPECT_EQ(number_writes, (std::vector<std::string>{"1:6:>11", "3:6:520>99"}));
}

// Only the fields that differ are written, with their group; a failed one is written again by
// the next Apply, and a number changed and changed back is not written.
TEST_F(DigitGroupsTest, AFailedFieldIsWrittenAgainByTheNextApply) {
  failing_numbers = {"777"};
  host.expect_sheet("Properties of digit evaluation group", [this](ui::PropertySheet& sheet) {
    ui::Grid& g = grid(sheet, 0, frvdigitgroupsdlg::IDC_GRID);
    EXPECT_TRUE(g.type(3, 3, "777"));
    EXPECT_TRUE(g.type(2, 2, "555"));
    EXPECT_TRUE(g.type(2, 3, "1"));
    EXPECT_TRUE(g.type(2, 3, "720"));
    EXPECT_FALSE(sheet.press(SheetButton::Apply));
    EXPECT_EQ(number_writes, std::vector<std::string>{"3:6:520>555"});
    failing_numbers.clear();
    EXPECT_TRUE(sheet.press(SheetButton::Apply));
    EXPECT_TRUE(sheet.press(SheetButton::Cancel));
  });
  host.expect_message("", ui::IDOK);
  EXPECT_EQ(numbers_dialog()->EditGroups(0, static_cast<uint32_t>(records.size()), records.data()), S_OK);
  EXPECT_EQ(number_writes, (std::vector<std::string>{"3:6:520>555", "2:7:>777"}));
}

}  // namespace
}  // namespace mutualbar_test
