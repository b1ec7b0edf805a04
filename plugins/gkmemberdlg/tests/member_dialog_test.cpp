// The H.323 subscriber dialog over a fake server, as the subscriber menu uses it: the merged
// page of several subscribers, the key text, the system's check, the minutes and the writes
// that fail or find no service interface.
#include <gtest/gtest.h>

#include "gkmemberdlg.h"
#include "h323_fixture.h"

namespace {

using namespace h323_test;
using namespace frvgkmemberdlg;

class MemberDialogTest : public H323Test {
 protected:
  void SetUp() override {
    H323Test::SetUp();
    domain(1, "Berlin", "12");
  }
  HRESULT run(std::vector<uint32_t> ids, ui::ScriptedHost::SheetScript script) {
    host.expect_sheet("Properties of H.323 subscriber", std::move(script));
    com::ComPtr<Ferovan::IFrvH323TlnDialog> dialog;
    EXPECT_EQ(CreateH323TlnDialog(nullptr, Ferovan::IFrvH323TlnDialog::iid, dialog.put_void()), S_OK);
    std::vector<vs_h323tlninfo_t> records;
    for (uint32_t id : ids) records.push_back(subscribers.at(id));
    dialog->SetData(records.data(), nullptr, static_cast<uint32_t>(records.size()));
    const HRESULT hr = dialog->DoModal(0);
    results.clear();
    if (hr == S_OK) {
      vs_h323tlninfo_t* out = nullptr;
      uint32_t count = 0;
      EXPECT_EQ(dialog->GetData(&out, &count), S_OK);
      results.assign(out, out + count);
      com::CoTaskMemFree(out);
    }
    return hr;
  }
  std::vector<vs_h323tlninfo_t> results;
};

// Three subscribers, two barred: Barred opens indeterminate; left so, each record is written
// with "none"; checked, all three are barred. Number, key and name are closed, each record keeps
// its own number, and the system's check is not asked.
TEST_F(MemberDialogTest, SeveralSubscribersMergeTheBarredState) {
  subscriber(1, 1, "21", VS_BTZUS_GESPERRT);
  subscriber(2, 1, "22", VS_BTZUS_GESPERRT);
  subscriber(3, 1, "23", VS_BTZUS_NICHT_GESPERRT);
  system(10);
  struct Case {
    int clicks;
    vs_btzus_t written;
  };
  for (const Case& c : {Case{0, VS_BTZUS_NONE}, Case{2, VS_BTZUS_GESPERRT}}) {
    SCOPED_TRACE(c.clicks);
    subscriber_writes.clear();
    EXPECT_EQ(run({1, 2, 3},
                  [&](ui::PropertySheet& sheet) {
                    EXPECT_EQ(sheet.caption(), "Properties of H.323 subscriber ...");
                    ui::PropertyPage& page = *sheet.active_page();
                    EXPECT_EQ(page.check_state(IDC_BARRED), 2);
                    EXPECT_TRUE(page.ctl(IDC_BARRED).style & ui::kStyleTriState);
                    EXPECT_FALSE(page.is_enabled(IDC_NUMBER));
                    EXPECT_FALSE(page.is_enabled(IDC_KEY));
                    for (int i = 0; i < c.clicks; ++i) page.click(IDC_BARRED);
                    page.click(IDC_MONITOR);  // a change that leaves Barred as it is
                    page.click(IDC_MONITOR);
                    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
                  }),
              S_OK);
    ASSERT_EQ(subscriber_writes.size(), 3u);
    for (const auto& w : subscriber_writes) EXPECT_EQ(w.status.btzus, c.written);
    EXPECT_EQ(text(subscriber_writes[2].tlnrnr.tlnrnr), "23");
    EXPECT_EQ(results.size(), 3u);
  }
  EXPECT_TRUE(subscriber_checks.empty());
}

// One subscriber: the caption names prefix and number; the key is read in any of its forms and
// stored in dash form; an empty key keeps the stored one; a key that is no MAC address and
// monitoring without minutes are refused before the system is asked.
TEST_F(MemberDialogTest, TheKeyAndTheMinutesAreCheckedBeforeTheSystem) {
  subscriber(1, 1, "345");
  system(10);
  struct Case {
    const char* key;
    const char* oui;
    const char* no;
  };
  for (const Case& c : {Case{"00-0a-1b-2c-3d-4f", "00-0A-1B", "2C-3D-4F"}, Case{"00:0A:1B:2C:3D:50", "00-0A-1B", "2C-3D-50"},
                        Case{"00 0a 1b 2c 3d 51", "00-0A-1B", "2C-3D-51"}, Case{"", "00-0A-1B", "2C-3D-4E"}}) {
    SCOPED_TRACE(c.key);
    subscriber_writes.clear();
    EXPECT_EQ(run({1},
                  [&](ui::PropertySheet& sheet) {
                    EXPECT_EQ(sheet.caption(), "Properties of H.323 subscriber 12-345");
                    sheet.active_page()->type(IDC_KEY, c.key);
                    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
                  }),
              S_OK);
    ASSERT_EQ(subscriber_writes.size(), 1u);
    EXPECT_EQ(text(subscriber_writes[0].tlnkey.oui), c.oui);
    EXPECT_EQ(text(subscriber_writes[0].tlnkey.no), c.no);
    subscribers[1].tlnkey = subscriber(9, 1, "9").tlnkey;  // the next run starts from the stored key
  }
  subscriber_checks.clear();
  subscriber_writes.clear();
  EXPECT_EQ(run({1},
                [&](ui::PropertySheet& sheet) {
                  ui::PropertyPage& page = *sheet.active_page();
                  page.type(IDC_KEY, "00-0A-1B");
                  host.expect_message("wrong format", ui::IDOK);
                  EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
                  EXPECT_EQ(page.focus(), IDC_KEY);
                  page.type(IDC_KEY, "");
                  page.click(IDC_MONITOR);
                  for (const char* minutes : {"0", "abc"}) {
                    page.type(IDC_MINUTES, minutes);
                    host.expect_message("at least 1", ui::IDOK);
                    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
                    EXPECT_EQ(page.focus(), IDC_MINUTES);
                  }
                  EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
                }),
            S_FALSE);
  EXPECT_TRUE(subscriber_writes.empty());
}

// The system's answers to the check: 4 and 8 move the focus to the number and the key, others
// show the general text.
TEST_F(MemberDialogTest, ARejectedCheckNamesTheField) {
  subscriber(1, 1, "21");
  system(10);
  struct Case {
    unsigned code;
    const char* text;
    int focus;
  };
  for (const Case& c : {Case{4, "subscriber number is not valid", IDC_NUMBER}, Case{8, "key ID is not valid", IDC_KEY},
                        Case{3, "subscriber parameters are not valid", IDC_BARRED}}) {
    SCOPED_TRACE(c.code);
    check_code = c.code;
    EXPECT_EQ(run({1},
                  [&](ui::PropertySheet& sheet) {
                    ui::PropertyPage& page = *sheet.active_page();
                    page.click(IDC_BARRED);
                    host.expect_message(c.text, ui::IDOK);
                    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
                    EXPECT_EQ(page.focus(), c.focus);
                    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
                  }),
              S_FALSE);
    EXPECT_EQ(subscriber_checks.back().context, VS_H323TLNINFOCHECKCONTEXT_CHANGE);
  }
  EXPECT_TRUE(subscriber_writes.empty());
}

// A failing write on OK leaves the sheet open and still modified; OK again writes. Cancel after
// an Apply that wrote answers S_OK.
TEST_F(MemberDialogTest, AFailedWriteOnOkKeepsTheSheetOpen) {
  subscriber(1, 1, "21");
  system(10);
  failing_writes = 1;
  EXPECT_EQ(run({1},
                [&](ui::PropertySheet& sheet) {
                  sheet.active_page()->click(IDC_BARRED);
                  host.expect_message("the subscriber is in use", ui::IDOK);
                  EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
                  EXPECT_FALSE(sheet.ended());
                  EXPECT_TRUE(sheet.active_page()->modified());
                  EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
                  EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
                }),
            S_OK);
  EXPECT_EQ(subscriber_writes.size(), 2u);
  EXPECT_EQ(subscribers[1].status.btzus, VS_BTZUS_GESPERRT);
}

// A server of chain 5 offers no ITelvo6: the check and the write report the missing interface,
// nothing is written and the dialog does not answer S_OK, for one or several subscribers.
TEST_F(MemberDialogTest, WithoutITelvo6NothingIsWrittenAndOkIsNoSuccess) {
  subscriber(1, 1, "21");
  subscriber(2, 1, "22");
  system(8, 5);
  for (std::vector<uint32_t> ids : {std::vector<uint32_t>{1}, std::vector<uint32_t>{1, 2}}) {
    SCOPED_TRACE(ids.size());
    EXPECT_EQ(run(ids,
                  [&](ui::PropertySheet& sheet) {
                    sheet.active_page()->click(IDC_BARRED);
                    host.expect_message("ITelvo6", ui::IDOK);
                    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
                    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
                  }),
              S_FALSE);
  }
  EXPECT_TRUE(subscriber_writes.empty());
  EXPECT_EQ(host.pending(), 0u);
}

}  // namespace
