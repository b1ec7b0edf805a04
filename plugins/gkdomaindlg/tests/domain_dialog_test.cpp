// The H.323 domain dialog over a fake server, as the domain menu uses it: the merged page of
// several domains, the barring controls, the system's check and the writes that fail.
#include <gtest/gtest.h>

#include "gkdomaindlg.h"
#include "h323_fixture.h"

namespace {

using namespace h323_test;
using namespace frvgkdomaindlg;

class DomainDialogTest : public H323Test {
 protected:
  // Runs the dialog over the domains `ids`; the result of DoModal, the records handed back in
  // `results` (only on S_OK, as the menu reads them).
  HRESULT run(std::vector<uint32_t> ids, ui::ScriptedHost::SheetScript script) {
    host.expect_sheet("Properties of H.323 domain", std::move(script));
    com::ComPtr<Ferovan::IFrvH323DomDialog> dialog;
    EXPECT_EQ(CreateH323DomDialog(nullptr, Ferovan::IFrvH323DomDialog::iid, dialog.put_void()), S_OK);
    std::vector<vs_h323dominfo_t> records;
    for (uint32_t id : ids) records.push_back(domains.at(id));
    dialog->SetData(records.data(), nullptr, static_cast<uint32_t>(records.size()));
    const HRESULT hr = dialog->DoModal(0);
    results.clear();
    if (hr == S_OK) {
      vs_h323dominfo_t* out = nullptr;
      uint32_t count = 0;
      EXPECT_EQ(dialog->GetData(&out, &count), S_OK);
      results.assign(out, out + count);
      com::CoTaskMemFree(out);
    }
    return hr;
  }
  std::vector<vs_h323dominfo_t> results;
};

// Two barred domains of one barring kind with different trunk masks: the common kind is
// checked, PSTN and TL open indeterminate; a change of kind writes both with the mask of the
// boxes (indeterminate counts as clear) and each keeps its own name and prefix.
TEST_F(DomainDialogTest, SeveralDomainsShareTheKindAndTheMaskOfTheBoxes) {
  domain(1, "Berlin", "71", 0x10).h323domsperrart = VS_H323DOMSPERRART_ALL;
  domain(2, "Munich", "72", 0x30).h323domsperrart = VS_H323DOMSPERRART_ALL;
  system(10);
  EXPECT_EQ(run({1, 2},
                [&](ui::PropertySheet& sheet) {
                  EXPECT_EQ(sheet.caption(), "Properties of H.323 domain ...");
                  ui::PropertyPage& page = *sheet.active_page();
                  EXPECT_FALSE(page.is_enabled(IDC_NAME));
                  EXPECT_FALSE(page.is_enabled(IDC_PREFIX));
                  EXPECT_FALSE(page.is_enabled(IDC_MODULE));
                  EXPECT_EQ(page.check_state(IDC_ALL), 1);
                  EXPECT_EQ(page.check_state(IDC_PSTN), 2);
                  EXPECT_EQ(page.check_state(IDC_TL), 2);
                  EXPECT_TRUE(page.ctl(IDC_PSTN).style & ui::kStyleTriState);
                  page.click(IDC_EXTERN);
                  EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
                }),
            S_OK);
  ASSERT_EQ(domain_writes.size(), 2u);
  for (const auto& w : domain_writes) {
    EXPECT_EQ(w.h323domsperrart, VS_H323DOMSPERRART_EXTERN);
    EXPECT_EQ(w.h323domprefixinfo.wahlbewmask, 0u);
  }
  EXPECT_EQ(text(domain_writes[0].name.h323domname), "Berlin");
  EXPECT_EQ(text(domain_writes[1].h323domprefixinfo.prefix.tlnrnr), "72");
  EXPECT_EQ(domain_checks.size(), 2u);  // each domain is checked as it is written
  EXPECT_EQ(results.size(), 2u);
}

// One domain that is not barred: the kind radios are off until Barred is checked; Barred with no
// kind chosen keeps the stored kind; the edits go into the record; OK without a change neither
// checks nor writes.
TEST_F(DomainDialogTest, BarringOneDomainKeepsTheStoredKindWithoutAChoice) {
  domain(1, "Berlin", "71", 0x10).h323domsperrart = VS_H323DOMSPERRART_EXTERN;
  system(10);
  EXPECT_EQ(run({1}, [&](ui::PropertySheet& sheet) { EXPECT_TRUE(sheet.press(ui::SheetButton::Ok)); }), S_OK);
  EXPECT_TRUE(domain_checks.empty());
  EXPECT_TRUE(domain_writes.empty());

  EXPECT_EQ(run({1},
                [&](ui::PropertySheet& sheet) {
                  EXPECT_EQ(sheet.caption(), "Properties of H.323 domain (Berlin)");
                  ui::PropertyPage& page = *sheet.active_page();
                  EXPECT_EQ(page.text(IDC_MODULE), "WC1 (Frame:1/Slot:3), 10.0.0.5");
                  EXPECT_EQ(page.check_state(IDC_PSTN), 1);
                  EXPECT_FALSE(page.is_enabled(IDC_ALL));
                  page.click(IDC_BARRED);
                  EXPECT_TRUE(page.is_enabled(IDC_ALL));
                  page.click(IDC_TL);
                  page.type(IDC_NAME, "Hamburg");
                  EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
                }),
            S_OK);
  ASSERT_EQ(domain_writes.size(), 1u);
  EXPECT_EQ(domain_writes[0].status.btzus, VS_BTZUS_GESPERRT);
  EXPECT_EQ(domain_writes[0].h323domsperrart, VS_H323DOMSPERRART_EXTERN);
  EXPECT_EQ(domain_writes[0].h323domprefixinfo.wahlbewmask, 0x30u);
  EXPECT_EQ(text(domain_checks.at(0).h323dominfo.name.h323domname), "Hamburg");
  EXPECT_EQ(domain_checks[0].context, VS_H323DOMINFOCHECKCONTEXT_CHANGE);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(text(results[0].name.h323domname), "Hamburg");
}

// The system's answers to the check: codes 1 and 2 move the focus to the edit they name, any
// other code shows the general text; nothing is written and the sheet stays open.
TEST_F(DomainDialogTest, ARejectedCheckNamesTheFieldAndWritesNothing) {
  struct Case {
    unsigned code;
    const char* text;
    int focus;
  };
  for (const Case& c : {Case{1, "domain name is not valid", IDC_NAME}, Case{2, "domain prefix is not valid", IDC_PREFIX},
                        Case{5, "domain parameters are not valid", IDC_TL}}) {
    SCOPED_TRACE(c.code);
    domain(1, "Berlin", "71");
    system(10);
    check_code = c.code;
    EXPECT_EQ(run({1},
                  [&](ui::PropertySheet& sheet) {
                    ui::PropertyPage& page = *sheet.active_page();
                    page.click(IDC_TL);
                    host.expect_message(c.text, ui::IDOK);
                    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
                    EXPECT_EQ(page.focus(), c.focus);
                    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
                  }),
              S_FALSE);
    EXPECT_TRUE(domain_writes.empty());
    EXPECT_EQ(host.pending(), 0u);
  }
}

// Apply failing on the second of three domains: the first is written, the error is shown and
// Cancel answers E_FAIL. A failed write on OK keeps the sheet open; OK again writes and closes.
TEST_F(DomainDialogTest, AFailedWriteKeepsTheSheetOpen) {
  domain(1, "Berlin", "71");
  domain(2, "Munich", "72");
  domain(3, "Hamburg", "73");
  system(10);
  failing_writes = 1;
  fail_from = 2;
  EXPECT_EQ(run({1, 2, 3},
                [&](ui::PropertySheet& sheet) {
                  sheet.active_page()->click(IDC_TL);
                  host.expect_message("the domain is in use", ui::IDOK);
                  EXPECT_FALSE(sheet.press(ui::SheetButton::Apply));
                  EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
                }),
            com::E_FAIL);
  EXPECT_EQ(domain_writes.size(), 2u);
  EXPECT_EQ(domains[1].h323domprefixinfo.wahlbewmask, 0x30u);
  EXPECT_EQ(domains[2].h323domprefixinfo.wahlbewmask, 0x10u);

  domain_writes.clear();
  failing_writes = 1;
  fail_from = 1;
  EXPECT_EQ(run({1},
                [&](ui::PropertySheet& sheet) {
                  sheet.active_page()->type(IDC_NAME, "Bremen");
                  host.expect_message("the domain is in use", ui::IDOK);
                  EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
                  EXPECT_TRUE(sheet.active_page()->modified());
                  EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
                }),
            S_OK);
  EXPECT_EQ(domain_writes.size(), 2u);
  EXPECT_EQ(text(domains[1].name.h323domname), "Bremen");
}

// A system without a VoIP control module shows why and closes as cancelled.
TEST_F(DomainDialogTest, NoVoipModuleClosesAsCancelled) {
  domain(1, "Berlin", "71");
  system(10);
  voip = false;
  host.expect_message("No control module with VoIP functionality", ui::IDOK);
  host.expect_sheet("Properties of H.323 domain", [](ui::PropertySheet& sheet) { EXPECT_TRUE(sheet.ended()); });
  com::ComPtr<Ferovan::IFrvH323DomDialog> dialog;
  ASSERT_EQ(CreateH323DomDialog(nullptr, Ferovan::IFrvH323DomDialog::iid, dialog.put_void()), S_OK);
  dialog->SetData(&domains[1], nullptr, 1);
  EXPECT_EQ(dialog->DoModal(0), S_FALSE);
  EXPECT_EQ(host.pending(), 0u);
}

}  // namespace
