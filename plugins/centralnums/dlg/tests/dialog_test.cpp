// The central-number dialog as a user meets it, over a FakeTelvo that keeps what is written: its
// pages and start page, the checks of what is typed, the writes on OK and what a later dialog
// reads back.
#include <malloc.h>

#include "dialog_fixture.h"
#include "frvbase/registration.h"
#include "platform/language.h"
#include "platform/registry/registry.h"

namespace centralnumsdlg_test {
namespace {

// With tenant separation one page per tenant (a tenant without a name by its number), then the
// emergency numbers, eight a page; the start page names the tenant, none or one past the tenants
// opens the first, and the sheet has no Help. Without separation the first tenant's page alone;
// versions 1 and 2 take the first tenant of the list, version 3 already the tenants of the
// system. Cancel writes nothing.
TEST_F(ZRnrDialogTest, OnePagePerTenantThenTheEmergencyNumbersAndTheStartPage) {
  online(10);
  firm.lm_firmentrennung = firm.lm_anrufvertjefirma = vs_bool_true;
  put(101, VS_ZRNRTYP_INTERN, {"20=Desk", "21=Night"});
  const Numbers eight = {"110=Police", "112=Rescue", "113=Fire", "114=Water", "115=Gas", "116=Doctor", "117=Road", "118=Last place"};
  put(100, VS_ZRNRTYP_NOTRNR, eight);
  struct Case {
    std::optional<uint32_t> start;
    int active;
  } cases[] = {{std::nullopt, 0}, {1, 1}, {3, 3}, {4, 0}, {9, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start.value_or(-1));
    EXPECT_EQ(run(
                  [&](ui::PropertySheet& sheet) {
                    ASSERT_EQ(sheet.page_count(), 5);
                    EXPECT_FALSE(sheet.help_button());
                    std::vector<std::string> captions;
                    for (int i = 0; i < 5; ++i) captions.push_back(sheet.page(i).caption());
                    EXPECT_EQ(captions, (std::vector<std::string>{"Sales", "Service", "Tenant 3", "Board", "Emergency numbers"}));
                    EXPECT_EQ(sheet.active_index(), c.active);
                    sheet.select_page(1);
                    EXPECT_EQ(shown(sheet), (Numbers{"20=Desk", "21=Night", "=", "=", "=", "=", "=", "="}));
                    sheet.select_page(4);
                    EXPECT_EQ(shown(sheet), eight);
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
  online(3);
  firm.lm_anrufvertjefirma = vs_bool_true;
  EXPECT_EQ(run([](ui::PropertySheet& sheet) {
              EXPECT_EQ(sheet.page_count(), 5);
              sheet.press(ui::SheetButton::Cancel);
            }),
            S_FALSE);
  online(2);
  put(7, VS_ZRNRTYP_INTERN, {"30=Old"});
  put(8, VS_ZRNRTYP_INTERN, {"40=Alone"});
  struct Listed {
    std::vector<uint32_t> faids;
    const char* first;
  } lists[] = {{{7, 8}, "30=Old"}, {{8}, "40=Alone"}};
  for (const Listed& l : lists) {
    faids = l.faids;
    EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
                ASSERT_EQ(sheet.page_count(), 2);
                EXPECT_EQ(shown(sheet)[0], l.first);
                sheet.press(ui::SheetButton::Cancel);
              }),
              S_FALSE);
  }
  EXPECT_TRUE(writes.empty());
}

// OK writes the changed pages only, and a later dialog reads back what the system keeps: a number
// added (the blanks around it dropped), a name changed, a number emptied, in the page's order.
// Numbers only moved to other places are no change. Each read and each write is a session of its
// own, opened without a wait.
TEST_F(ZRnrDialogTest, OkWritesTheChangedPagesAndALaterDialogReadsThemBack) {
  online(10);
  put(100, VS_ZRNRTYP_INTERN, {"10=Main", "11=Old", "12=Gone"});
  put(100, VS_ZRNRTYP_NOTRNR, {"110=Police"});
  EXPECT_EQ(run([](ui::PropertySheet& sheet) {
              type(sheet, 1, "11", "Reception");
              type(sheet, 2, "", "");
              type(sheet, 5, " 13 ", "");
              sheet.select_page(1);  // the emergency numbers: looked at, not changed
              EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
            }),
            S_OK);
  EXPECT_EQ(writes, (std::vector<std::pair<uint32_t, vs_zrnrtyp_t>>{{100, VS_ZRNRTYP_INTERN}}));
  EXPECT_EQ(stored(100, VS_ZRNRTYP_INTERN), (Numbers{"10=Main", "11=Reception", "13="}));
  EXPECT_EQ(stored(100, VS_ZRNRTYP_NOTRNR), (Numbers{"110=Police"}));
  EXPECT_EQ(run([](ui::PropertySheet& sheet) {
              EXPECT_EQ(shown(sheet), (Numbers{"10=Main", "11=Reception", "13=", "=", "=", "=", "=", "="}));
              type(sheet, 0, "11", "Reception");
              type(sheet, 1, "", "");
              type(sheet, 7, "10", "Main");
              EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
            }),
            S_OK);
  EXPECT_EQ(writes.size(), 1u);
  EXPECT_EQ(sessions, (std::vector<uint32_t>{0, 0, 0}));
}

// The page opens clean, and a field that takes the focus keeps it so; a number or a name typed
// into its field enables Apply, which writes that page and keeps the sheet open. Every place's fields take no more than the system keeps (four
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
                sheet.active_page()->set_focus(c.field);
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

// What cannot be stored is refused with its cause before anything is written, the page kept and
// the focus in the field at fault, in the first place as in the last.
TEST_F(ZRnrDialogTest, WhatCannotBeStoredIsRefusedWithItsCause) {
  online(10);
  put(100, VS_ZRNRTYP_INTERN, {"10=Main"});
  struct Case {
    int place;
    const char* number;
    const char* name;
    const char* said;
    int focus;
  } cases[] = {
      {0, "1a", "", "\"1a\" is not a call number: a call number has only digits.", IDC_NUMBER_1},
      {1, "1 2", "", "\"1 2\" is not a call number: a call number has only digits.", IDC_NUMBER_1 + 1},
      {1, "10", "Two", "The call number 10 is given twice.", IDC_NUMBER_1 + 1},
      {7, "", "Lost", "The name \"Lost\" has no call number: enter the number it belongs to.", IDC_NAME_1 + 7},
      {1, "12", "\xE6\x97\xA5", "", IDC_NAME_1 + 1},  // a character the system's code page does not hold
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
                type(sheet, c.place, c.number, c.name);
                host.expect_message(c.said, ui::IDOK);
                EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
                EXPECT_EQ(host.pending(), 0u) << "the refusal was not said";
                EXPECT_EQ(sheet.active_page()->focus(), c.focus);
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

// A system whose numbers cannot be read, or whose session does not end cleanly, shows the error
// and opens no sheet; one without tenants says so. The class gives itself to no null pointer.
TEST_F(ZRnrDialogTest, AFailedReadOrASystemWithoutTenantsOpensNoSheet) {
  EXPECT_EQ(CreateZRnrDialog(nullptr, Ferovan::IFrvCentralNumberDialog::iid, nullptr), com::E_POINTER);
  online(10);
  ComPtr<Ferovan::IFrvCentralNumberDialog> dialog;
  ASSERT_EQ(CreateZRnrDialog(nullptr, Ferovan::IFrvCentralNumberDialog::iid, dialog.put_void()), S_OK);
  for (bool* failing : {&fail_read, &fail_close}) {
    *failing = true;
    host.expect_message("", ui::IDOK);
    EXPECT_TRUE(com::FAILED(dialog->DoModal(0)));
    EXPECT_EQ(host.pending(), 0u);
    *failing = false;
  }
  online(2);
  faids.clear();
  host.expect_message("The system has no tenant, so it has no central call numbers to edit.", ui::IDOK);
  EXPECT_EQ(dialog->DoModal(0), S_FALSE);
  EXPECT_EQ(host.pending(), 0u);
  for (const auto& shown : host.transcript()) EXPECT_NE(shown.kind, "sheet");
}

// A write the system refuses, or whose session does not end cleanly, shows the error and keeps
// the sheet open with what was typed; Cancel then closes it.
TEST_F(ZRnrDialogTest, AFailedWriteShowsTheErrorAndKeepsTheSheetOpen) {
  struct Case {
    bool ZRnrDialogTest::*failing;
    Numbers kept;
    com::HRESULT answer;
  } cases[] = {
      {&ZRnrDialogTest::fail_write, {"10=Main"}, S_FALSE},
      {&ZRnrDialogTest::fail_close, {"10=Main", "14=Fax"}, S_OK},
  };
  for (const Case& c : cases) {
    online(10);
    put(100, VS_ZRNRTYP_INTERN, {"10=Main"});
    EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
                type(sheet, 1, "14", "Fax");
                this->*c.failing = true;
                host.expect_message("", ui::IDOK);
                EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
                EXPECT_EQ(host.pending(), 0u);
                EXPECT_FALSE(sheet.ended());
                EXPECT_EQ(shown(sheet)[1], "14=Fax");
                this->*c.failing = false;
                sheet.press(ui::SheetButton::Cancel);
              }),
              c.answer);
    EXPECT_EQ(stored(100, VS_ZRNRTYP_INTERN), c.kept);
  }
}

// The system's answers are freed once read, on either road to the tenants: a second dialog that
// reads every page, writes one and reads it back leaves the heap as the first left it. Each answer
// is a block of a mebibyte, so that one kept shows.
TEST_F(ZRnrDialogTest, TheSystemsAnswersAreFreedOnceRead) {
#if defined(PROJECT_SANITIZED_ADDRESS) || defined(PROJECT_SANITIZED_THREAD)
  GTEST_SKIP() << "the checking builds' allocator is their own; the leak check covers this there";
#endif
  answer_size = size_t{1} << 20;
  const auto in_use = [] {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
  };
  for (int version : {10, 2}) {
    SCOPED_TRACE(version);
    online(version);
    firm.lm_firmentrennung = firm.lm_anrufvertjefirma = vs_bool_true;
    int number = 20;
    const auto write_one = [&] {
      EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
                  type(sheet, 0, std::to_string(++number), "Desk");
                  EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
                }),
                S_OK);
    };
    write_one();
    const size_t before = in_use();
    write_one();
    const size_t after = in_use();
    const size_t kept = after > before ? after - before : 0;
    EXPECT_LT(kept, answer_size / 2) << "the second dialog kept " << kept << " bytes more in the heap";
  }
  EXPECT_EQ(writes.size(), 4u);
}

// The sheet in the user's language: its caption and the pages' (an unnamed tenant by its number),
// the form's labels in their order, each place's letter (Alt and the place's digit) before its
// number's field, and the words of every refusal and of what the system did not take.
TEST_F(ZRnrDialogTest, TheSheetSpeaksTheUsersLanguage) {
  struct Case {
    platform::Language language;
    const char *caption, *tenant3, *emergency, *number_label, *name_label, *not_a_number, *twice, *no_number,
        *not_taken, *no_tenant;
  } cases[] = {
      {platform::Language::English, "Central call numbers", "Tenant 3", "Emergency numbers", "Call number", "Name",
       "\"1a\" is not a call number: a call number has only digits.", "The call number 10 is given twice.",
       "The name \"Lost\" has no call number: enter the number it belongs to.",
       "The system did not take these call numbers, as they are in use or collide with other numbers of the "
       "numbering plan: 99",
       "The system has no tenant, so it has no central call numbers to edit."},
      {platform::Language::German, "Zentrale Rufnummern", "Mandant 3", "Notrufnummern", "Rufnummer", "Name",
       "„1a“ ist keine Rufnummer: Eine Rufnummer hat nur Ziffern.", "Die Rufnummer 10 ist doppelt angegeben.",
       "Der Name „Lost“ hat keine Rufnummer: Geben Sie die Rufnummer an, zu der er gehört.",
       "Die Anlage hat diese Rufnummern nicht übernommen, da sie schon vergeben sind oder mit anderen "
       "Rufnummern des Rufnummernplans kollidieren: 99",
       "Die Anlage hat keinen Mandanten und damit keine zentralen Rufnummern zum Bearbeiten."},
      {platform::Language::French, "Numéros d'appel centraux", "Entité 3", "Numéros d'urgence",
       "Numéro d'appel", "Nom",
       "« 1a » n'est pas un numéro d'appel : un numéro d'appel ne comporte que des chiffres.",
       "Le numéro d'appel 10 est indiqué deux fois.",
       "Le nom « Lost » n'a pas de numéro d'appel : indiquez le numéro auquel il appartient.",
       "Le système n'a pas repris ces numéros d'appel, car ils sont déjà attribués ou "
       "entrent en conflit avec d'autres numéros du plan de numérotation : 99",
       "Le système n'a aucune entité ; il n'a donc pas de numéros d'appel centraux à modifier."},
  };
  const platform::ProcessLanguageReset restore;
  taken = "99";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    platform::set_process_language(c.language);
    online(10);
    firm.lm_firmentrennung = firm.lm_anrufvertjefirma = vs_bool_true;
    put(100, VS_ZRNRTYP_INTERN, {"10=Main"});
    EXPECT_EQ(run(
                  [&](ui::PropertySheet& sheet) {
                    EXPECT_EQ(sheet.caption(), c.caption);
                    EXPECT_EQ(sheet.page(2).caption(), c.tenant3);
                    EXPECT_EQ(sheet.page(4).caption(), c.emergency);
                    // The form as the tab order meets it: labels by their text, fields by their id.
                    std::vector<std::string> form;
                    ui::PropertyPage& page = *sheet.active_page();
                    for (int id : page.control_ids())
                      form.push_back(page.ctl(id).kind() == ui::Kind::Static ? page.ctl(id).text : std::to_string(id));
                    std::vector<std::string> expected = {c.number_label, c.name_label};
                    for (int i = 0; i < kPlaces; ++i)
                      expected.insert(expected.end(), {"&" + std::to_string(i + 1) + ".", std::to_string(IDC_NUMBER_1 + i),
                                                       std::to_string(IDC_NAME_1 + i)});
                    EXPECT_EQ(form, expected);
                    const struct {
                      const char *number, *name, *said;
                    } typed[] = {{"1a", "", c.not_a_number}, {"10", "", c.twice}, {"", "Lost", c.no_number}, {"99", "", c.not_taken}};
                    for (const auto& t : typed) {
                      type(sheet, 1, t.number, t.name);
                      host.expect_message(t.said, ui::IDOK);
                      EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
                    }
                    sheet.press(ui::SheetButton::Cancel);
                  },
                  std::nullopt, c.caption),
              S_OK);
    online(2);
    faids.clear();
    host.expect_message(c.no_tenant, ui::IDOK);
    ComPtr<Ferovan::IFrvCentralNumberDialog> dialog;
    ASSERT_EQ(CreateZRnrDialog(nullptr, Ferovan::IFrvCentralNumberDialog::iid, dialog.put_void()), S_OK);
    EXPECT_EQ(dialog->DoModal(0), S_FALSE);
  }
}

// The module's class as the installation and the folders meet it: registered by its name, with
// the module's first icon and its path, and made by its id, the dialog of central numbers.
TEST_F(ZRnrDialogTest, TheClassIsRegisteredByItsNameAndMadeByItsId) {
  namespace reg = platform::registry;
  const Ferovan::ModuleClass classes[] = {
#include "frvcentralnumsdlg_classes.inc"
  };
  Ferovan::CFrvModule module({"frvcentralnumsdlg", "frvcentralnumsdlg.dll", &module_resources, classes});
  ASSERT_EQ(module.RegisterServer("/opt/ostiva/frvcentralnumsdlg"), S_OK);
  const std::string key = "CLSID\\{A30713A8-06BD-11D3-AD86-00E02935D8C8}";
  EXPECT_EQ(reg::get_string(reg::Hive::ClassesRoot, key, "").value_or("(none)"), "ZRnrDialog Class");
  EXPECT_EQ(reg::get_string(reg::Hive::ClassesRoot, key + "\\DefaultIcon", "").value_or("(none)"),
            "/opt/ostiva/frvcentralnumsdlg,0");
  ComPtr<com::IClassFactory> factory;
  ASSERT_EQ(module.GetClassObject(Ferovan::CLSID_CentralNumberDialog, com::IClassFactory::iid, factory.put_void()), S_OK);
  ComPtr<Ferovan::IFrvCentralNumberDialog> dialog;
  EXPECT_EQ(factory->CreateInstance(nullptr, Ferovan::IFrvCentralNumberDialog::iid, dialog.put_void()), S_OK);
  EXPECT_TRUE(dialog);
}

}  // namespace
}  // namespace centralnumsdlg_test
