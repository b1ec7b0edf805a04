// The demo's property sheet and wizard as a user meets them: typed into, applied, cancelled, with
// the store's writes failing where a telephone system's can.
#include "demo_sheets.h"

#include <gtest/gtest.h>

#include "demo.h"
#include "ui/host.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"

namespace {

namespace ui = platform::ui;
using platform::com::E_FAIL;
using platform::com::HRESULT;
using platform::com::S_FALSE;
using platform::com::S_OK;
using zltdemo::DemoRecord;
using zltdemo::DemoStore;

class DemoSheets : public ::testing::Test {
 protected:
  void SetUp() override { store().reset(); }
  static DemoStore& store() { return DemoStore::instance(); }
  static std::string stored_name(uint16_t number) {
    DemoRecord r{};
    EXPECT_TRUE(store().read(number, r));
    return zltdemo::name_of(r);
  }
  ui::ScriptedHost host_;
  ui::HostScope scope_{host_};
};

// OK writes what was typed; an unchanged sheet writes nothing; Cancel after an Apply that wrote
// still answers S_OK, so the caller refreshes.
TEST_F(DemoSheets, TheSheetWritesOnlyWhatChanged) {
  struct Case {
    const char* what;
    const char* typed;  // nullptr: nothing typed
    ui::SheetButton first, last;
    HRESULT answer;
    const char* stored;
    unsigned writes;
  } cases[] = {
      {"OK after typing", "Gamma ray", ui::SheetButton::Ok, ui::SheetButton::Ok, S_OK, "Gamma ray", 1},
      {"OK unchanged", nullptr, ui::SheetButton::Ok, ui::SheetButton::Ok, S_OK, "Gamma", 0},
      {"Cancel after typing", "Lost", ui::SheetButton::Cancel, ui::SheetButton::Cancel, S_FALSE, "Gamma", 0},
      {"Apply, then Cancel", "Applied", ui::SheetButton::Apply, ui::SheetButton::Cancel, S_OK, "Applied", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store().reset();
    host_.expect_sheet("Gamma", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      EXPECT_EQ(page.text(zltdemo::IDC_NUMBER), "3");
      if (c.typed) page.type(zltdemo::IDC_NAME, c.typed);
      EXPECT_TRUE(sheet.press(c.first));
      if (c.first != c.last) {
        EXPECT_TRUE(sheet.press(c.last));
      }
    });
    EXPECT_EQ(zltdemo::show_record_sheet(0, 3), c.answer);
    EXPECT_EQ(stored_name(3), c.stored);
    EXPECT_EQ(store().writes(), c.writes);
  }
}

// A failed write keeps the sheet open with the change; the next OK writes it.
TEST_F(DemoSheets, AFailedWriteKeepsTheSheetOpenAndTheChange) {
  store().fail_next(1);
  host_.expect_sheet("Beta", [&](ui::PropertySheet& sheet) {
    sheet.page(0).type(zltdemo::IDC_NAME, "Beta two");
    host_.expect_message("could not be written", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    EXPECT_TRUE(sheet.page(0).modified());
    EXPECT_EQ(stored_name(2), "Beta");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(zltdemo::show_record_sheet(0, 2), S_OK);
  EXPECT_EQ(stored_name(2), "Beta two");
  EXPECT_EQ(store().writes(), 2u);
}

// The name field takes the 23 characters a record holds, as the user sees while typing; a record
// that cannot be read shows no sheet.
TEST_F(DemoSheets, TheNameFitsTheRecordAndAMissingRecordShowsNoSheet) {
  host_.expect_sheet("Alpha", [&](ui::PropertySheet& sheet) {
    sheet.page(0).type(zltdemo::IDC_NAME, std::string(30, 'x'));
    EXPECT_EQ(sheet.page(0).text(zltdemo::IDC_NAME), std::string(23, 'x'));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(zltdemo::show_record_sheet(0, 1), S_OK);
  EXPECT_EQ(stored_name(1), std::string(23, 'x'));
  host_.expect_message("could not be read", ui::IDOK);
  EXPECT_EQ(zltdemo::show_record_sheet(0, 77), E_FAIL);
}

// Name, Next, number, Finish: the record exists once; a refused number or a failed creation keeps
// the wizard on its page, and the next Finish makes the record once.
TEST_F(DemoSheets, TheWizardCreatesTheRecordOnce) {
  host_.expect_sheet("New record", [&](ui::PropertySheet& wizard) {
    EXPECT_EQ(wizard.wizard_buttons(), ui::PSWIZB_NEXT);
    host_.expect_message("Please enter a name", ui::IDOK);
    EXPECT_FALSE(wizard.press(ui::SheetButton::Next));
    wizard.page(0).type(zltdemo::IDC_WIZARD_NAME, "Zeta");
    ASSERT_TRUE(wizard.press(ui::SheetButton::Next));
    EXPECT_EQ(wizard.active_index(), 1);
    EXPECT_EQ(wizard.page(1).header_title(), "Number");
    ui::PropertyPage& number = wizard.page(1);
    number.type(zltdemo::IDC_WIZARD_NUMBER, "12a");
    host_.expect_message("from 1 to 9999", ui::IDOK);
    EXPECT_FALSE(wizard.press(ui::SheetButton::Finish));
    number.type(zltdemo::IDC_WIZARD_NUMBER, "3");  // Gamma's
    host_.expect_message("could not be created", ui::IDOK);
    EXPECT_FALSE(wizard.press(ui::SheetButton::Finish));
    number.type(zltdemo::IDC_WIZARD_NUMBER, "42");
    store().fail_next(1);
    host_.expect_message("could not be created", ui::IDOK);
    EXPECT_FALSE(wizard.press(ui::SheetButton::Finish));
    EXPECT_TRUE(wizard.press(ui::SheetButton::Finish));
  });
  uint16_t made = 0;
  EXPECT_EQ(zltdemo::run_new_record_wizard(0, &made), S_OK);
  EXPECT_EQ(made, 42);
  EXPECT_EQ(stored_name(42), "Zeta");
  EXPECT_EQ(store().list(0).size(), 5u);

  host_.expect_sheet("New record", [](ui::PropertySheet& wizard) { EXPECT_TRUE(wizard.press(ui::SheetButton::Cancel)); });
  EXPECT_EQ(zltdemo::run_new_record_wizard(0, &made), S_FALSE);
  EXPECT_EQ(store().list(0).size(), 5u);
}

}  // namespace
