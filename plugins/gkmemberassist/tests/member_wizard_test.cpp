// The H.323 subscriber wizard over a fake server, as the domain folder's New command runs it:
// the domain limit, the pending list with its checks and its order, and Finish, which creates
// each subscriber once.
#include <gtest/gtest.h>

#include "gkmemberassist.h"
#include "h323_fixture.h"
#include "ui/list_control.h"

namespace {

using namespace h323_test;
using namespace frvgkmemberassist;

class MemberWizardTest : public H323Test {
 protected:
  void SetUp() override {
    H323Test::SetUp();
    domain(1, "Berlin", "7");
  }
  HRESULT run(ui::ScriptedHost::SheetScript script) {
    host.expect_sheet("H.323 subscriber wizard", std::move(script));
    com::ComPtr<Ferovan::IFrvH323TlnWizard> wizard;
    EXPECT_EQ(CreateH323TlnWizard(nullptr, Ferovan::IFrvH323TlnWizard::iid, wizard.put_void()), S_OK);
    const HRESULT hr = wizard->DoModal(0, &domains[1]);
    results.clear();
    if (hr == S_OK) {
      vs_h323tlninfo_t* out = nullptr;
      uint32_t count = 0;
      EXPECT_EQ(wizard->GetData(&out, &count), S_OK);
      results.assign(out, out + count);
      com::CoTaskMemFree(out);
    }
    return hr;
  }
  static std::vector<std::string> rows(ui::PropertyPage& page) {
    std::vector<std::string> out;
    ui::ListControl& list = *page.ctl(IDC_LIST).list;
    for (int i = 0; i < list.count(); ++i) out.push_back(list.item_text(i, 0));
    return out;
  }
  // Adds the number with the key; expects `refusal` (empty: none).
  void add(ui::PropertyPage& page, const char* number, const char* key, const char* refusal = "") {
    page.type(IDC_NUMBER, number);
    page.type(IDC_KEY, key);
    if (*refusal) host.expect_message(refusal, ui::IDOK);
    page.click(IDC_ADD);
  }
  std::vector<vs_h323tlninfo_t> results;
};

// A full domain gets the fatal-error page alone; one place left takes one Add and refuses the
// second with the limit.
TEST_F(MemberWizardTest, TheDomainLimitBoundsTheList) {
  existing = 64;
  system(10);
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              ASSERT_EQ(sheet.page_count(), 1);
              EXPECT_EQ(sheet.page(0).template_id(), IDD_FATAL);
              EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
            }),
            S_FALSE);

  existing = 63;
  system(10);
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              ui::PropertyPage& page = *sheet.active_page();
              add(page, "30", "00-0a-1b-2c-3d-01");
              add(page, "31", "00-0a-1b-2c-3d-02", "maximum number of 64 H.323");
              EXPECT_EQ(rows(page), std::vector<std::string>{"7-30"});
              EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
            }),
            S_FALSE);
  EXPECT_TRUE(created_subscribers.empty());
}

// Numbers 300, 21 and 1000 are listed and created in the order of their values; a listed
// number or key, a key that is no MAC address and an empty list are refused; Finish hands back
// the created subscribers.
TEST_F(MemberWizardTest, PendingSubscribersAreCheckedOrderedAndCreated) {
  system(10);
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              host.expect_message("You have not specified", ui::IDOK);
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              ui::PropertyPage& page = *sheet.active_page();
              EXPECT_EQ(page.text(IDC_PREFIX), "7");
              EXPECT_FALSE(sheet.press(ui::SheetButton::Next));
              add(page, "300", "00-0a-1b-2c-3d-01");
              add(page, "21", "00-0a-1b-2c-3d-02");
              add(page, "1000", "00-0a-1b-2c-3d-03");
              add(page, "21", "00-0a-1b-2c-3d-09", "number is already in the list");
              add(page, "22", "00-0a-1b-2c-3d-01", "key ID is already in the list");
              EXPECT_EQ(page.focus(), IDC_KEY);
              add(page, "23", "00-0A-1B", "wrong format");
              page.type(IDC_KEY, "");
              EXPECT_EQ(rows(page), (std::vector<std::string>{"7-21", "7-300", "7-1000"}));
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              EXPECT_TRUE(sheet.press(ui::SheetButton::Finish));
            }),
            S_OK);
  ASSERT_EQ(created_subscribers.size(), 3u);
  EXPECT_EQ(text(created_subscribers[0].tlnrnr.tlnrnr), "21");
  EXPECT_EQ(text(created_subscribers[2].tlnrnr.tlnrnr), "1000");
  EXPECT_EQ(key_of(created_subscribers[1].h323dominfo.h323domid), 1u);
  EXPECT_EQ(subscriber_checks.size(), 3u);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(key_of(results[0].h323tlnid), 201u);
}

// The system's answers on Add, and the minutes; removing two selected rows removes exactly those.
TEST_F(MemberWizardTest, RejectedAddsAndRemovedRows) {
  system(10);
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              ui::PropertyPage& page = *sheet.active_page();
              struct Case {
                unsigned code;
                const char* text;
                int focus;
              };
              for (const Case& c : {Case{4, "number is not valid or already used", IDC_NUMBER},
                                    Case{8, "key ID is not valid or already used", IDC_KEY}}) {
                check_code = c.code;
                add(page, "40", "00-0a-1b-2c-3d-40", c.text);
                EXPECT_EQ(page.focus(), c.focus);
              }
              check_code = 0;
              page.click(IDC_MONITOR);
              page.type(IDC_MINUTES, "0");
              add(page, "40", "00-0a-1b-2c-3d-40", "at least 1");
              page.type(IDC_MINUTES, "3");
              add(page, "40", "00-0a-1b-2c-3d-40");
              add(page, "41", "00-0a-1b-2c-3d-41");
              add(page, "42", "00-0a-1b-2c-3d-42");
              ui::ListControl& list = *page.ctl(IDC_LIST).list;
              list.set_item_state(0, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
              list.set_item_state(2, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
              host.expect_message("remove the H.323 subscriber", ui::IDYES);
              page.click(IDC_REMOVE);
              EXPECT_EQ(rows(page), std::vector<std::string>{"7-41"});
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              EXPECT_TRUE(sheet.press(ui::SheetButton::Finish));
            }),
            S_OK);
  ASSERT_EQ(created_subscribers.size(), 1u);
  EXPECT_EQ(created_subscribers[0].ttl, VS_TRISTATE_ON);
  EXPECT_EQ(created_subscribers[0].ttlwert, 3);
}

// The second of three creates fails: it is shown, the others are created and handed back, and
// the wizard ends with S_OK; a lone failing create keeps the wizard open and Finish again
// creates it, once.
TEST_F(MemberWizardTest, FailedCreatesOnFinish) {
  system(10);
  fail_create_at = 2;
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              ui::PropertyPage& page = *sheet.active_page();
              add(page, "21", "00-0a-1b-2c-3d-01");
              add(page, "22", "00-0a-1b-2c-3d-02");
              add(page, "23", "00-0a-1b-2c-3d-03");
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              host.expect_message("the number is taken", ui::IDOK);
              EXPECT_TRUE(sheet.press(ui::SheetButton::Finish));
            }),
            S_OK);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(text(results[1].tlnrnr.tlnrnr), "23");

  created_subscribers.clear();
  fail_create_at = 1;
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              add(*sheet.active_page(), "21", "00-0a-1b-2c-3d-01");
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              host.expect_message("the number is taken", ui::IDOK);
              EXPECT_FALSE(sheet.press(ui::SheetButton::Finish));
              EXPECT_TRUE(sheet.press(ui::SheetButton::Finish));
            }),
            S_OK);
  EXPECT_EQ(created_subscribers.size(), 2u);
  EXPECT_EQ(results.size(), 1u);
}

}  // namespace
