// The H.323 domain wizard over a fake server, as the root folder's New command runs it: the
// pages a system's version gives, the check when the domain page is left, and Finish, which
// creates the domain once and is no success when nothing was created.
#include <gtest/gtest.h>

#include "gkdomainassist.h"
#include "h323_fixture.h"

namespace {

using namespace h323_test;
using namespace frvgkdomainassist;

class DomainWizardTest : public H323Test {
 protected:
  HRESULT run(ui::ScriptedHost::SheetScript script) {
    host.expect_sheet("H.323 domain wizard", std::move(script));
    com::ComPtr<Ferovan::IFrvH323DomWizard> wizard;
    EXPECT_EQ(CreateH323DomWizard(nullptr, Ferovan::IFrvH323DomWizard::iid, wizard.put_void()), S_OK);
    const HRESULT hr = wizard->DoModal(0);
    if (hr == S_OK) {
      vs_h323dominfo_t* out = nullptr;
      EXPECT_EQ(wizard->GetData(&out), S_OK);
      result = *out;
      com::CoTaskMemFree(out);
    }
    return hr;
  }
  std::vector<int> pages(ui::PropertySheet& sheet) {
    std::vector<int> ids;
    for (int i = 0; i < sheet.page_count(); ++i) ids.push_back(sheet.page(i).template_id());
    return ids;
  }
  vs_h323dominfo_t result{};
};

// The page sets by version, and what the domain page shows of the codec settings.
TEST_F(DomainWizardTest, PagesFollowTheVersion) {
  struct Case {
    int version;
    std::vector<int> pages;
    bool codec, mandatory;
  };
  for (const Case& c : {Case{5, {IDD_FATAL}, false, false}, Case{7, {IDD_WELCOME, IDD_DOMAIN, IDD_COMPLETION}, false, false},
                        Case{10, {IDD_WELCOME, IDD_DOMAIN, IDD_COMPLETION}, true, true},
                        Case{11, {IDD_WELCOME, IDD_DOMAIN, IDD_COMPLETION}, true, false}}) {
    SCOPED_TRACE(c.version);
    system(c.version);
    EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
                EXPECT_EQ(pages(sheet), c.pages);
                if (c.pages.size() == 1) {
                  EXPECT_EQ(sheet.wizard_buttons(), 0u);
                } else {
                  EXPECT_EQ(sheet.wizard_buttons(), ui::PSWIZB_NEXT);
                  ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
                  ui::PropertyPage& page = *sheet.active_page();
                  EXPECT_EQ(page.ctl(IDC_CODEC).visible, c.codec);
                  EXPECT_EQ(page.ctl(IDC_CODEC_LABEL).visible, c.codec);
                  EXPECT_EQ(page.ctl(IDC_OBLIG).visible, c.mandatory);
                }
                EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
              }),
              S_FALSE);
  }
  EXPECT_TRUE(created_domains.empty());
}

// The proposal's Trunk bit shows; both boxes give 0x30; an empty name answered with code 1
// keeps the page with the focus on the name; Back and Next again re-read only the codec
// settings; Finish creates the domain once and hands it back with its id.
TEST_F(DomainWizardTest, FinishCreatesTheCheckedDomain) {
  system(10);
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              ui::PropertyPage& page = *sheet.active_page();
              EXPECT_EQ(page.check_state(IDC_TRUNK), 1);
              EXPECT_EQ(page.check_state(IDC_TL), 0);
              EXPECT_EQ(page.text(IDC_MODULE), "WC1 (Frame:1/Slot:3), 10.0.0.5");
              page.click(IDC_TL);
              check_code = 1;
              host.expect_message("domain name is not valid", ui::IDOK);
              EXPECT_FALSE(sheet.press(ui::SheetButton::Next));
              EXPECT_EQ(page.focus(), IDC_NAME);
              check_code = 0;
              page.type(IDC_NAME, "Berlin");
              page.type(IDC_PREFIX, "71");
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              ASSERT_TRUE(sheet.press(ui::SheetButton::Back));
              EXPECT_EQ(page.ctl(IDC_MODULE).items.size(), 1u);
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              EXPECT_EQ(sheet.wizard_buttons(), ui::PSWIZB_BACK | ui::PSWIZB_FINISH);
              EXPECT_TRUE(sheet.press(ui::SheetButton::Finish));
            }),
            S_OK);
  EXPECT_EQ(settings_reads, 2);
  ASSERT_EQ(created_domains.size(), 1u);
  EXPECT_EQ(text(created_domains[0].name.h323domname), "Berlin");
  EXPECT_EQ(created_domains[0].h323domprefixinfo.wahlbewmask, 0x30u);
  EXPECT_EQ(key_of(created_domains[0].bg.bgid), 7u);
  EXPECT_EQ(domain_checks.back().context, VS_H323DOMINFOCHECKCONTEXT_NEW);
  EXPECT_EQ(key_of(result.h323domid), 91u);
}

// A create that fails keeps the wizard on the completion page with the error shown; Finish
// again creates it. A server without ITelvo6 (chain 5) creates nothing and is no success.
TEST_F(DomainWizardTest, AFailedOrImpossibleCreateIsNoSuccess) {
  system(10);
  failing_writes = 1;
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              sheet.active_page()->type(IDC_NAME, "Berlin");
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              host.expect_message("no more domains", ui::IDOK);
              EXPECT_FALSE(sheet.press(ui::SheetButton::Finish));
              EXPECT_FALSE(sheet.ended());
              EXPECT_TRUE(sheet.press(ui::SheetButton::Finish));
            }),
            S_OK);
  EXPECT_EQ(created_domains.size(), 2u);

  system(8, 5);
  host.expect_message("ITelvo6", ui::IDOK);
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              EXPECT_EQ(pages(sheet), std::vector<int>{IDD_FATAL});
              EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
            }),
            S_FALSE);
  EXPECT_EQ(created_domains.size(), 2u);
}

}  // namespace
