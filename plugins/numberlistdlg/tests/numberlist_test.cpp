// The MSN table dialog and its entry dialog over a fake server that keeps one trunk group's MSN
// table and logs its writes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "numberlist_fixture.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/options.h"
#include "frvtools/record_text.h"
#include "frvtools/server_choice.h"
#include "frvtools/test_support.h"
#include "numberlist.h"
#include "platform/registry/test_support.h"
#include "record_values.h"
#include "ui/dialog.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"

namespace numberlist_test {
namespace {

// The pairs fix the order of the bits: 0x12 is refused, so 0x2 is looked at before 0x10, and 0x30
// passes, so 0x10 is looked at before 0x20.
TEST(MsnCheck, TheFlagWordDecidesInItsOrderAndAnUnknownWordIsRefusedWithAMessage) {
  EXPECT_EQ(CheckAnswer(0x1), 0);
  EXPECT_EQ(CheckAnswer(0x3), 0);  // 0x1 is looked at first
  EXPECT_EQ(CheckAnswer(0x2), IDS_INVALID_DEST);
  EXPECT_EQ(CheckAnswer(0x12), IDS_INVALID_DEST);
  EXPECT_EQ(CheckAnswer(0x10), 0);
  EXPECT_EQ(CheckAnswer(0x30), 0);
  EXPECT_EQ(CheckAnswer(0x20), IDS_OTHER_TABLE);
  EXPECT_EQ(CheckAnswer(0x0), IDS_REFUSED);
  EXPECT_EQ(CheckAnswer(0x40), IDS_REFUSED);
}

// No sheet is queued, as DoModal has to return before it opens one.
TEST_F(MsnTableTest, WithoutATrunkGroupNothingIsShown) { EXPECT_EQ(run(false), com::E_INVALIDARG); }

// The user's steps run in a different order from the writes: the default is moved first, yet its
// "set" is logged after both deletions.
TEST_F(MsnTableTest, RemovalsAndEditsComeBeforeCreationsAndAnUnchangedEntryIsNotWritten) {
  table = {entry(1, "111", "10", true), entry(2, "222", "11"), entry(3, "333", "12")};
  host.expect_sheet("MSN table", [this](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    ui::ListControl& list = *page.ctl(IDC_LIST).list;
    EXPECT_TRUE(list.checked(0));
    // Ticking line 3 moves the default there.
    list.click_check(2);
    EXPECT_FALSE(list.checked(0));
    EXPECT_TRUE(list.checked(2));
    list.set_item_state(0, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    list.set_item_state(1, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    page.click(IDC_REMOVE);
    enter("444", "13");
    page.click(IDC_ADD);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(run(), S_OK);
  // Entry 333 is written only because it gained the default flag. Entry 111 lost the flag too, but
  // it was removed and so gets a deletion and no "set".
  EXPECT_EQ(log, (std::vector<std::string>{"delete 1", "delete 2", "set 333", "create 444"}));
  // The two left are 333, now first and the default, and the created 444.
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].def_msn, vs_bool_true);
}

TEST_F(MsnTableTest, AFailingMaximumKeepsTheSheetOpenAndEarlierEditsAreWrittenOnOk) {
  table = {entry(1, "111", "10")};
  host.expect_sheet("MSN table", [this](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    page.ctl(IDC_LIST).list->user_select(0);
    // Only the destination is typed, as the dialog opens with the MSN of the selected entry.
    host.expect_dialog(IDD_ENTRY, [](ui::Dialog& d) {
      d.type(IDC_INTERNAL, "99");
      d.click(ui::IDOK);
    });
    page.click(IDC_EDIT);
    // The failure is switched on after the edit, so it hits the reading of the maximum on Add and
    // leaves the pending edit untouched.
    fail_sysparam = true;
    host.expect_message("", ui::IDOK);  // the service's error
    page.click(IDC_ADD);
    EXPECT_FALSE(sheet.ended());
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(run(), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"set 111"}));
  EXPECT_EQ(frvtools::record_text(table[0].int_ziel.tlnrnr), "99");
}

TEST_F(MsnTableTest, AFullTableOpensNoEntryDialog) {
  // One entry with a maximum of 1 is already full. No entry dialog is queued, only the message.
  maximum = 1;
  table = {entry(1, "111", "10")};
  host.expect_sheet("MSN table", [this](ui::PropertySheet& sheet) {
    host.expect_message("No more than 1 entries", ui::IDOK);
    sheet.page(0).click(IDC_ADD);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  // Cancel without an earlier Apply gives S_FALSE, and nothing may have been written.
  EXPECT_EQ(run(), S_FALSE);
  EXPECT_TRUE(log.empty());
}

TEST_F(MsnTableTest, TheEntryDialogRefusesEmptyDuplicateAndUnknownAnswersWithAMessage) {
  table = {entry(1, "111", "10"), entry(2, "222", "11")};
  host.expect_sheet("MSN table", [this](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    host.expect_dialog(IDD_ENTRY, [this](ui::Dialog& d) {
      // The letter is dropped during typing, and the destination stays empty, which causes the
      // first refusal.
      d.type(IDC_MSN, "12a3");
      EXPECT_EQ(d.text(IDC_MSN), "123");  // digits only
      host.expect_message("internal destination", ui::IDOK);
      d.click(ui::IDOK);
      d.type(IDC_INTERNAL, "12");
      // 222 belongs to entry 2. The server still answers 0x1 here, so the refusal comes from the
      // duplicate check and not from the flag word.
      d.type(IDC_MSN, "222");
      host.expect_message("already in the MSN table", ui::IDOK);
      d.click(ui::IDOK);
      // The word matches none of the known bits, and 333 is no duplicate, so only the general
      // refusal is left.
      check_flags = 0x40;
      d.type(IDC_MSN, "333");
      host.expect_message("does not accept", ui::IDOK);
      d.click(ui::IDOK);
      // The fields stay as they are; the same input gets another message because the server's
      // answer changed.
      check_flags = 0x20;
      host.expect_message("another MSN table", ui::IDOK);
      d.click(ui::IDOK);
      // Four refusals in a row must leave the dialog open, so that the user can correct the entry.
      EXPECT_FALSE(d.ended());
      d.click(ui::IDCANCEL);
    });
    page.click(IDC_ADD);
    // Changing an entry without changing its MSN is no duplicate of itself.
    check_flags = 0x10;
    page.ctl(IDC_LIST).list->user_select(1);
    host.expect_dialog(IDD_ENTRY, [](ui::Dialog& d) {
      d.type(IDC_INTERNAL, "19");
      d.click(ui::IDOK);
      EXPECT_TRUE(d.ended());
    });
    page.click(IDC_EDIT);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(run(), S_OK);
  // The cancelled new entry leaves no trace; only the changed destination of 222 is written.
  EXPECT_EQ(log, (std::vector<std::string>{"set 222"}));
}

}  // namespace
}  // namespace numberlist_test
