// The central-number dialog as a user meets it, over a FakeTelvo that keeps what is written: its
// pages and start page, the checks of what is typed, the writes on OK and what a later dialog
// reads back.
#include "dialog_fixture.h"

namespace centralnumsdlg_test {
namespace {

// With tenant separation one page per tenant (a tenant without a name by its number), then the
// emergency numbers; the start page names the tenant, one past the tenants opens the first.
// Without separation the first tenant's page alone; versions 1 and 2 take the first tenant of
// the list. Cancel writes nothing.
TEST_F(ZRnrDialogTest, OnePagePerTenantThenTheEmergencyNumbersAndTheStartPage) {
  online(10);
  firm.lm_firmentrennung = firm.lm_anrufvertjefirma = vs_bool_true;
  put(101, VS_ZRNRTYP_INTERN, {"20=Desk", "21=Night"});
  put(100, VS_ZRNRTYP_NOTRNR, {"110=Police"});
  struct Case {
    uint32_t start;
    int active;
  } cases[] = {{1, 1}, {3, 3}, {4, 0}, {9, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    EXPECT_EQ(run(
                  [&](ui::PropertySheet& sheet) {
                    ASSERT_EQ(sheet.page_count(), 5);
                    std::vector<std::string> captions;
                    for (int i = 0; i < 5; ++i) captions.push_back(sheet.page(i).caption());
                    EXPECT_EQ(captions, (std::vector<std::string>{"Sales", "Service", "Tenant 3", "Board", "Emergency numbers"}));
                    EXPECT_EQ(sheet.active_index(), c.active);
                    sheet.select_page(1);
                    EXPECT_EQ(shown(sheet), (Numbers{"20=Desk", "21=Night", "=", "=", "=", "=", "=", "="}));
                    sheet.select_page(4);
                    EXPECT_EQ(shown(sheet)[0], "110=Police");
                    sheet.press(ui::SheetButton::Cancel);
                  },
                  c.start),
              S_FALSE);
  }
  firm.lm_anrufvertjefirma = vs_bool_false;
  EXPECT_EQ(run(
                [](ui::PropertySheet& sheet) {
                  ASSERT_EQ(sheet.page_count(), 2);
                  EXPECT_EQ(sheet.page(0).caption(), "Central call numbers");
                  EXPECT_EQ(sheet.active_index(), 0);
                  sheet.press(ui::SheetButton::Ok);  // nothing changed: nothing written
                },
                2),
            S_OK);
  online(2);
  put(7, VS_ZRNRTYP_INTERN, {"30=Old"});
  EXPECT_EQ(run([](ui::PropertySheet& sheet) {
              ASSERT_EQ(sheet.page_count(), 2);
              EXPECT_EQ(shown(sheet)[0], "30=Old");
              sheet.press(ui::SheetButton::Cancel);
            }),
            S_FALSE);
  EXPECT_TRUE(writes.empty());
}

// OK writes the changed pages only, and a later dialog reads back what the system keeps: a number
// added, a name changed, a number emptied, in the page's order.
TEST_F(ZRnrDialogTest, OkWritesTheChangedPagesAndALaterDialogReadsThemBack) {
  online(10);
  put(100, VS_ZRNRTYP_INTERN, {"10=Main", "11=Old", "12=Gone"});
  put(100, VS_ZRNRTYP_NOTRNR, {"110=Police"});
  EXPECT_EQ(run([](ui::PropertySheet& sheet) {
              type(sheet, 1, "11", "Reception");
              type(sheet, 2, "", "");
              type(sheet, 5, "13", "");
              sheet.select_page(1);  // the emergency numbers: looked at, not changed
              EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
            }),
            S_OK);
  EXPECT_EQ(writes, (std::vector<std::pair<uint32_t, vs_zrnrtyp_t>>{{100, VS_ZRNRTYP_INTERN}}));
  EXPECT_EQ(stored(100, VS_ZRNRTYP_INTERN), (Numbers{"10=Main", "11=Reception", "13="}));
  EXPECT_EQ(stored(100, VS_ZRNRTYP_NOTRNR), (Numbers{"110=Police"}));
  EXPECT_EQ(run([](ui::PropertySheet& sheet) {
              EXPECT_EQ(shown(sheet), (Numbers{"10=Main", "11=Reception", "13=", "=", "=", "=", "=", "="}));
              sheet.press(ui::SheetButton::Cancel);
            }),
            S_FALSE);
}

// The page opens clean; a number or a name typed into its field enables Apply, which writes that
// page and keeps the sheet open. Every place's fields take no more than the system keeps (four
// digits, seventeen characters of a name), the first and the last place alike.
TEST_F(ZRnrDialogTest, TypingIntoAFieldEnablesApplyWhichWritesThePage) {
  struct Case {
    int field;
    const char* text;
    const char* holds;
    Numbers kept;
  } cases[] = {
      {IDC_NUMBER_1 + 1, "15", "15", {"10=Main", "15="}},
      {IDC_NAME_1, "Desk", "Desk", {"10=Desk"}},
      {IDC_NUMBER_1, "12345", "1234", {"1234=Main"}},
      {IDC_NAME_1, "Reception at door", "Reception at door", {"10=Reception at door"}},
      {IDC_NAME_1, "Reception at doors", "Reception at door", {"10=Reception at door"}},
      {IDC_NUMBER_1 + 7, "56789", "5678", {"10=Main", "5678="}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    online(10);
    put(100, VS_ZRNRTYP_INTERN, {"10=Main"});
    writes.clear();
    EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
                EXPECT_FALSE(sheet.apply_enabled());
                sheet.active_page()->type(c.field, c.text);
                EXPECT_EQ(sheet.active_page()->text(c.field), c.holds);
                ASSERT_TRUE(sheet.apply_enabled());
                EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
                EXPECT_FALSE(sheet.ended());
                EXPECT_FALSE(sheet.apply_enabled());
                sheet.press(ui::SheetButton::Cancel);
              }),
              S_OK);
    EXPECT_EQ(writes, (std::vector<std::pair<uint32_t, vs_zrnrtyp_t>>{{100, VS_ZRNRTYP_INTERN}}));
    EXPECT_EQ(stored(100, VS_ZRNRTYP_INTERN), c.kept);
  }
}

// What cannot be stored is refused with its cause before anything is written, the page kept.
TEST_F(ZRnrDialogTest, WhatCannotBeStoredIsRefusedWithItsCause) {
  online(10);
  put(100, VS_ZRNRTYP_INTERN, {"10=Main"});
  struct Case {
    int place;
    const char* number;
    const char* name;
    const char* said;
  } cases[] = {
      {1, "1a", "", "\"1a\" is not a call number: a call number has only digits."},
      {1, "10", "Two", "The call number 10 is given twice."},
      {2, "", "Lost", "The name \"Lost\" has no call number: enter the number it belongs to."},
      {1, "12", "\xE6\x97\xA5", ""},  // a character the system's code page does not hold
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
                type(sheet, c.place, c.number, c.name);
                host.expect_message(c.said, ui::IDOK);
                EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
                EXPECT_EQ(host.transcript().back().kind, "message");
                sheet.press(ui::SheetButton::Cancel);
              }),
              S_FALSE);
  }
  EXPECT_TRUE(writes.empty());
}

// A number the system holds elsewhere is not taken: the box names it, the page shows what the
// system keeps and the sheet stays open; what was written counts as a change.
TEST_F(ZRnrDialogTest, ANumberTheSystemDidNotTakeIsNamedAndThePageShowsWhatItKeeps) {
  online(10);
  put(100, VS_ZRNRTYP_INTERN, {"10=Main"});
  taken = "99";
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              type(sheet, 0, "99", "Main");
              type(sheet, 1, "14", "Fax");
              host.expect_message(
                  "The system did not take these call numbers, as they are in use or collide with other numbers "
                  "of the numbering plan: 99",
                  ui::IDOK);
              EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
              EXPECT_EQ(shown(sheet)[0], "10=Main");
              EXPECT_EQ(shown(sheet)[1], "14=Fax");
              sheet.press(ui::SheetButton::Cancel);
            }),
            S_OK);
  EXPECT_EQ(stored(100, VS_ZRNRTYP_INTERN), (Numbers{"10=Main", "14=Fax"}));
}

// A system whose numbers cannot be read shows the error and opens no sheet; one without tenants
// says so.
TEST_F(ZRnrDialogTest, AFailedReadOrASystemWithoutTenantsOpensNoSheet) {
  online(10);
  fail_read = true;
  ComPtr<Ferovan::IFrvCentralNumberDialog> dialog;
  ASSERT_EQ(CreateZRnrDialog(nullptr, Ferovan::IFrvCentralNumberDialog::iid, dialog.put_void()), S_OK);
  host.expect_message("", ui::IDOK);
  EXPECT_TRUE(com::FAILED(dialog->DoModal(0)));
  online(2);
  fail_read = false;
  faids.clear();
  host.expect_message("The system has no tenant, so it has no central call numbers to edit.", ui::IDOK);
  EXPECT_EQ(dialog->DoModal(0), S_FALSE);
  for (const auto& shown : host.transcript()) EXPECT_NE(shown.kind, "sheet");
}

}  // namespace
}  // namespace centralnumsdlg_test
