// The demo folder, its sheet and its wizard as a user meets them, over the fake service of an
// online system: the rows and cells the folder lists, the sheet's two pages typed into and written
// once, a refused or failed write, and the wizard to Finish.
#include <gtest/gtest.h>

#include "demo_fixture.h"
#include "ui/property_sheet.h"

namespace demo_test {
namespace {

// The rows are the service's timers, read in one session however often the folder is asked; a
// failed read is shown and the folder lists nothing.
TEST_F(DemoTest, TheFolderListsTheTimersOfTheService) {
  auto folder = make_folder();
  const auto rows = folder_rows(folder.get(), 3);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], frvdemo::timer_name(VS_ZEIT_ANHZEIT_BES_TON));
  EXPECT_EQ(rows[0][0], "Busy signal time");
  EXPECT_EQ(rows[0][1], "3");
  EXPECT_EQ(rows[1][1], "50");
  EXPECT_NE(rows[0][2], rows[1][2]);  // seconds and milliseconds
  EXPECT_EQ(folder_rows(folder.get(), 3), rows);
  EXPECT_EQ(sessions(), 1u);
  EXPECT_EQ(online_->telvo->count("CloseSession"), 1u);

  fail_reads = true;
  folder->InvalidateContent();
  host.expect_message("", ui::IDOK);
  EXPECT_TRUE(folder_rows(folder.get(), 3).empty());
}

// Properties of a timer: the value page shows and takes the value and unit, the default page puts
// the system's default in place; OK writes the record once and only when it changed, and the
// folder lists what was written.
TEST_F(DemoTest, TheSheetWritesItsTwoPagesOnceAndOnlyAChange) {
  auto folder = make_folder();
  const auto items = folder_items(folder.get());
  ASSERT_EQ(items.size(), 2u);
  struct Case {
    const char* what;
    std::function<void(ui::PropertySheet&)> edit;
    HRESULT answer;                 // of the sheet
    std::vector<unsigned> written;  // the values written
  } cases[] = {
      {"unchanged", [](ui::PropertySheet&) {}, S_FALSE, {}},
      {"value typed", [](ui::PropertySheet& s) { s.page(0).type(frvdemo::IDC_VALUE, "7"); }, S_OK, {7}},
      {"default used", [](ui::PropertySheet& s) {
         ASSERT_TRUE(s.select_page(1));
         EXPECT_EQ(s.page(1).text(frvdemo::IDC_DEFAULT_VALUE).rfind("30 ", 0), 0u);
         s.page(1).click(frvdemo::IDC_USE_DEFAULT);
         ASSERT_TRUE(s.select_page(0));
         EXPECT_EQ(s.page(0).text(frvdemo::IDC_VALUE), "30");
       },
       S_OK,
       {30}},
      {"typed, then cancelled", [](ui::PropertySheet& s) { s.page(0).type(frvdemo::IDC_VALUE, "9"); }, S_FALSE, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writes.clear();
    const bool cancel = std::string(c.what).find("cancelled") != std::string::npos;
    host.expect_sheet("Busy signal time", [&](ui::PropertySheet& sheet) {
      EXPECT_EQ(sheet.page_count(), 2);
      EXPECT_EQ(sheet.page(0).text(frvdemo::IDC_VALUE), std::to_string(stored[0].tvalue));
      c.edit(sheet);
      EXPECT_TRUE(sheet.press(cancel ? ui::SheetButton::Cancel : ui::SheetButton::Ok));
    });
    EXPECT_EQ(frvdemo::ShowTimerSheet(0, VS_ZEIT_ANHZEIT_BES_TON), c.answer);
    std::vector<unsigned> written;
    for (const vs_zeitinfo_t& w : writes) written.push_back(w.tvalue);
    EXPECT_EQ(written, c.written);
  }
  // Properties from the timer's menu: the folder reads the timers again after the write.
  host.expect_sheet("Busy signal time", [&](ui::PropertySheet& sheet) {
    sheet.page(0).type(frvdemo::IDC_VALUE, "11");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(folder.get(), {items[0]}, frvdemo::ID_PROPERTIES), S_OK);
  EXPECT_EQ(folder_cell(folder.get(), items[0].list(), 1), "11");  // asked before the list is read again
  EXPECT_EQ(folder_rows(folder.get(), 3)[0][1], "11");
}

// A value the system refuses is shown and keeps the sheet open with the change; an empty value is
// refused before anything is written.
TEST_F(DemoTest, ARefusedWriteKeepsTheSheetOpen) {
  accept = false;
  host.expect_sheet("Busy signal time", [&](ui::PropertySheet& sheet) {
    sheet.page(0).type(frvdemo::IDC_VALUE, "");
    host.expect_message("whole number", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_TRUE(writes.empty());
    sheet.page(0).type(frvdemo::IDC_VALUE, "8");
    host.expect_message("did not accept", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    EXPECT_TRUE(sheet.page(0).modified());
    accept = true;
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(frvdemo::ShowTimerSheet(0, VS_ZEIT_ANHZEIT_BES_TON), S_OK);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(stored[0].tvalue, 8u);
}

// "Set a timer..." on the folder's background: the timer, its value and unit, Finish writes once;
// a refusal keeps the completion page, and the folder lists the new value.
TEST_F(DemoTest, TheWizardSetsATimerOnFinish) {
  auto folder = make_folder();
  ASSERT_EQ(folder_items(folder.get()).size(), 2u);
  host.expect_sheet("Set a timer", [&](ui::PropertySheet& wizard) {
    EXPECT_EQ(wizard.wizard_buttons(), ui::PSWIZB_NEXT);
    ASSERT_TRUE(wizard.press(ui::SheetButton::Next));
    host.expect_message("choose a timer", ui::IDOK);
    EXPECT_FALSE(wizard.press(ui::SheetButton::Next));
    wizard.page(1).select(frvdemo::IDC_TIMER, 1);
    ASSERT_TRUE(wizard.press(ui::SheetButton::Next));
    EXPECT_EQ(wizard.page(2).text(frvdemo::IDC_WIZARD_VALUE), "50");
    wizard.page(2).type(frvdemo::IDC_WIZARD_VALUE, "2");
    wizard.page(2).select(frvdemo::IDC_WIZARD_UNIT, 1);
    ASSERT_TRUE(wizard.press(ui::SheetButton::Next));
    EXPECT_NE(wizard.page(3).text(frvdemo::IDC_SUMMARY).find(": 2 "), std::string::npos);
    accept = false;
    host.expect_message("did not accept", ui::IDOK);
    EXPECT_FALSE(wizard.press(ui::SheetButton::Finish));
    EXPECT_EQ(wizard.active_index(), 3);
    accept = true;
    EXPECT_TRUE(wizard.press(ui::SheetButton::Finish));
  });
  EXPECT_EQ(invoke(folder.get(), {}, frvdemo::ID_SET_TIMER), S_OK);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[1].ttype, static_cast<vs_zeiten_t>(12));
  EXPECT_EQ(writes[1].tunit, VS_ZEIT_SEC);
  EXPECT_EQ(folder_rows(folder.get(), 3)[1][1], "2");

  host.expect_sheet("Set a timer", [](ui::PropertySheet& wizard) { EXPECT_TRUE(wizard.press(ui::SheetButton::Cancel)); });
  EXPECT_EQ(invoke(folder.get(), {}, frvdemo::ID_SET_TIMER), S_FALSE);
  EXPECT_EQ(writes.size(), 2u);
}

}  // namespace
}  // namespace demo_test
