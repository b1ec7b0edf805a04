// The service-parameter folder and its sheets as a user meets them, over a FakeTelvo at interface
// versions 1, 2-7, 8 and 13 with the service-call check (feature 85) off and on.
#include "serviceparams_fixture.h"
#include "ui/property_sheet.h"

namespace serviceparams_test {
namespace {

using ui::SheetButton;

const std::string kCallId = "Service call identification:";

// ---- the folder

TEST_F(ServiceParamsTest, TheRowsFollowTheVersionAndTheServiceCallCheck) {
  struct Case {
    const char* what;
    int version;
    bool check;
    std::vector<vs_servicernrinfo_t> entries;  // placed at positions 2, 7, 15 when three
    std::vector<std::string> rows;
  } cases[] = {
      {"version 1 reads no feature", 1, true, {}, {"0:Service number|7788", "1:Time-out for connections|2"}},
      {"check off", 8, false, {}, {"0:Service number|7788", "1:Time-out for connections|2"}},
      {"check on, nothing enabled", 8, true, {number(1, false, "0301")},
       {"0:Service number|7788", "1:Time-out for connections|2", "10:|", "11:" + kCallId + "|Access for no service number allowed."}},
      {"three enabled entries", 8, true, {number(1, true, "0301"), number(2, true, "0302*"), number(3, true, "0303??")},
       {"0:Service number|7788", "1:Time-out for connections|2", "10:|", "11:" + kCallId + "|0301", "12:|0302*",
        "13:|0303??"}},
      {"DTMF from version 13", 13, false, {}, {"0:Service number|7788 (QRV/DTMF)", "1:Time-out for connections|2"}},
      {"old record below 8", 5, false, {}, {"0:Service number|7788", "1:Time-out for connections|2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    online(c.version);
    feature.enabled = c.check ? vs_bool_true : vs_bool_false;
    numbers = {};
    const int places[] = {2, 7, 15};
    for (size_t i = 0; i < c.entries.size(); ++i) numbers.srnr[c.entries.size() == 3 ? places[i] : 0] = c.entries[i];
    auto f = folder();
    EXPECT_EQ(rows(f.get()), c.rows);
  }
}

TEST_F(ServiceParamsTest, VerbsAreMatchedExactlyAndPrintDoesNothing) {
  online(8);
  auto f = folder();
  const auto items = list(f.get());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(invoke(f.get(), {items[0]}, "print"), S_OK);
  EXPECT_EQ(invoke(f.get(), {items[0]}, "Password"), com::E_INVALIDARG);
  EXPECT_TRUE(host.transcript().empty());
}

// ---- the properties sheet

// OK writes the service number and the time-out in whole minutes through the record of the
// version's road; bits of activemodem other than bit 0 stay, and below 13 it is not touched.
// A system that does not hold the remote service (every bit set) greys its box and keeps it.
TEST_F(ServiceParamsTest, ThePropertiesSheetWritesTheRecordOfItsRoad) {
  struct Case {
    int version;
    const char* srnr;
    const char* minutes;
    bool click_dtmf;
    int timeout, activemodem, read_activemodem = 5;
  } cases[] = {{8, "123", "", false, 0, 5},
               {5, "9", "2", false, 120, 5},
               {13, "44", "3", true, 180, 4},
               {13, "45", "3", false, 180, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    SCOPED_TRACE(c.read_activemodem);
    online(c.version);
    params.activemodem = c.read_activemodem;
    params.timeout = 150;
    written.clear();
    auto f = folder();
    const auto items = list(f.get());
    host.expect_sheet("Properties of service parameter", [&](ui::PropertySheet& sheet) {
      EXPECT_EQ(sheet.page_count(), 2);
      ui::PropertyPage& page = sheet.page(0);
      EXPECT_EQ(page.focus(), IDC_TIMEOUT);  // opened from the time-out row
      EXPECT_EQ(page.text(IDC_TIMEOUT), "2");
      EXPECT_EQ(page.ctl(IDC_DTMF).visible, c.version >= 13);
      EXPECT_EQ(page.ctl(IDC_DTMF).enabled, c.read_activemodem != -1);
      page.type(IDC_SRNR, c.srnr);
      page.type(IDC_TIMEOUT, c.minutes);
      if (c.click_dtmf) page.click(IDC_DTMF);
      EXPECT_TRUE(sheet.press(SheetButton::Ok));
    });
    EXPECT_EQ(invoke(f.get(), {items[1]}, "properties"), S_OK);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(std::string(written[0].srnr.tlnrnr, 4), std::string(c.srnr) + std::string(4 - strlen(c.srnr), '\0'));
    EXPECT_EQ(written[0].timeout, c.timeout);
    EXPECT_EQ(written[0].activemodem, c.activemodem);
  }
}

// A failed write keeps the sheet open with the change; a second Apply writes it again.
TEST_F(ServiceParamsTest, AFailedWriteKeepsTheSheetOpenAndApplyWritesAgain) {
  online(8);
  fail_writes = 1;
  host.expect_sheet("Properties of service parameter", [&](ui::PropertySheet& sheet) {
    sheet.page(0).type(IDC_SRNR, "55");
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(sheet.press(SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    EXPECT_TRUE(sheet.page(0).modified());
    EXPECT_TRUE(sheet.press(SheetButton::Apply));
    EXPECT_FALSE(sheet.apply_enabled());
    EXPECT_TRUE(sheet.press(SheetButton::Cancel));
  });
  EXPECT_EQ(ShowPropertiesSheet(8, std::nullopt), ui::IDCANCEL);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(text_of(params.srnr.tlnrnr, 4), "55");
}

// ---- the password sheet

TEST_F(ServiceParamsTest, ThePasswordPairsAreCheckedBeforeAnythingIsWritten) {
  online(5);
  host.expect_sheet("Properties of service parameter", [&](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 2);
    ui::PropertyPage& zlt = sheet.page(0);
    zlt.type(IDC_PW_NEW, "abcd");
    zlt.type(IDC_PW_CONFIRM, "abcd");
    host.expect_message("at least 5 characters", ui::IDOK);
    EXPECT_FALSE(sheet.press(SheetButton::Ok));
    zlt.type(IDC_PW_NEW, "abcde");
    host.expect_message("System password and Confirmation\ndo not match!", ui::IDOK);
    EXPECT_FALSE(sheet.press(SheetButton::Ok));
    zlt.type(IDC_PW_CONFIRM, "abcde");
    EXPECT_TRUE(sheet.press(SheetButton::Ok));
  });
  EXPECT_EQ(ShowPasswordSheet(5), ui::IDOK);
  ASSERT_EQ(written.size(), 1u);
  const std::string crypted(written[0].pwneu.pwcrypted, 32);
  EXPECT_EQ(crypted.substr(0, 10), "$1$plumoa$");
  EXPECT_EQ(crypted.find('\0'), std::string::npos);
  EXPECT_EQ(text_of(written[0].srnr.tlnrnr, 4), "7788");  // the rest of the record as read
  EXPECT_TRUE(passwords.empty());
}

// The telephone page checks each pair it was given with a minimum of 4.
TEST_F(ServiceParamsTest, TheTelephonePairsAreCheckedWithAMinimumOfFour) {
  online(8);
  host.expect_sheet("Properties of service parameter", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    page.type(IDC_SYS_CONFIRM, "12");
    host.expect_message("at least 4 characters", ui::IDOK);  // an empty password, a confirmation
    EXPECT_FALSE(sheet.press(SheetButton::Ok));
    page.type(IDC_SYS_NEW, "1234");
    page.type(IDC_SYS_CONFIRM, "1235");
    host.expect_message("System password and Confirmation\ndo not match!", ui::IDOK);
    EXPECT_FALSE(sheet.press(SheetButton::Ok));
    EXPECT_EQ(page.focus(), IDC_SYS_NEW);
    page.type(IDC_SYS_CONFIRM, "1234");
    EXPECT_TRUE(sheet.press(SheetButton::Ok));
  });
  EXPECT_EQ(ShowPasswordSheet(8), ui::IDOK);
  using P = std::pair<std::string, vs_pwchoice_t>;
  EXPECT_EQ(passwords, (std::vector<P>{{"1234", VS_PWCHOICE_SYSTEMSERVICE}}));
}

// From version 8 the sheet holds only the telephone page: the subscriber service is sent first;
// a failed send keeps the sheet open and the next Apply repeats only what failed.
TEST_F(ServiceParamsTest, TheTelephonePasswordsAreSentInOrderAndAFailureIsRepeated) {
  online(8);
  fail_writes = 1;
  host.expect_sheet("Properties of service parameter", [&](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 1);
    ui::PropertyPage& page = sheet.page(0);
    page.type(IDC_SYS_NEW, "4321");
    page.type(IDC_SYS_CONFIRM, "4321");
    page.type(IDC_TLN_NEW, "1234");
    page.type(IDC_TLN_CONFIRM, "1234");
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(sheet.press(SheetButton::Ok));
    EXPECT_TRUE(sheet.press(SheetButton::Apply));
    EXPECT_TRUE(sheet.press(SheetButton::Cancel));
  });
  EXPECT_EQ(ShowPasswordSheet(8), ui::IDCANCEL);
  using P = std::pair<std::string, vs_pwchoice_t>;
  EXPECT_EQ(passwords, (std::vector<P>{{"1234", VS_PWCHOICE_TLNSERVICE},
                                       {"1234", VS_PWCHOICE_TLNSERVICE},
                                       {"4321", VS_PWCHOICE_SYSTEMSERVICE}}));
  EXPECT_TRUE(written.empty());
}

// Below version 2 the properties sheet has only the parameter page and the password sheet only
// the page of the configuration program.
TEST_F(ServiceParamsTest, VersionOneSheetsHoldOnePageEach) {
  online(1);
  host.expect_sheet("Properties of service parameter", [&](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page_count(), 1);
    EXPECT_TRUE(sheet.press(SheetButton::Cancel));
  });
  EXPECT_EQ(ShowPropertiesSheet(1, std::nullopt), ui::IDCANCEL);
  host.expect_sheet("Properties of service parameter", [&](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page_count(), 1);
    EXPECT_EQ(sheet.page(0).template_id(), IDD_PASSWORD);
    EXPECT_TRUE(sheet.press(SheetButton::Cancel));
  });
  EXPECT_EQ(ShowPasswordSheet(1), ui::IDCANCEL);
}

// A page whose read failed writes nothing of the record it never had.
TEST_F(ServiceParamsTest, APageWhoseReadFailedWritesNothing) {
  online(5);
  fail_reads = true;
  host.expect_message("", ui::IDOK);
  host.expect_sheet("Properties of service parameter", [&](ui::PropertySheet& sheet) {
    sheet.page(0).type(IDC_SRNR, "12");
    EXPECT_TRUE(sheet.press(SheetButton::Ok));
  });
  EXPECT_EQ(ShowPropertiesSheet(5, std::nullopt), ui::IDOK);
  // The system password is a field of the same record: its edits are disabled.
  host.expect_message("", ui::IDOK);
  host.expect_sheet("Properties of service parameter", [&](ui::PropertySheet& sheet) {
    EXPECT_FALSE(sheet.page(0).is_enabled(IDC_PW_NEW));
    EXPECT_FALSE(sheet.page(0).is_enabled(IDC_PW_CONFIRM));
    EXPECT_TRUE(sheet.press(SheetButton::Ok));
  });
  EXPECT_EQ(ShowPasswordSheet(5), ui::IDOK);
  EXPECT_TRUE(written.empty());
}

// A failed write of the system password keeps the sheet open and its change; the next Apply
// writes it. Both fields left empty write nothing.
TEST_F(ServiceParamsTest, AFailedSystemPasswordWriteIsRepeated) {
  online(7);
  fail_writes = 1;
  host.expect_sheet("Properties of service parameter", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    page.type(IDC_PW_NEW, std::string(32, 'k'));
    page.type(IDC_PW_CONFIRM, std::string(32, 'k'));
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(sheet.press(SheetButton::Ok));
    EXPECT_TRUE(page.modified());
    EXPECT_TRUE(sheet.press(SheetButton::Apply));
    EXPECT_TRUE(sheet.press(SheetButton::Cancel));
  });
  EXPECT_EQ(ShowPasswordSheet(7), ui::IDCANCEL);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(std::memcmp(written[0].pwneu.pwcrypted, written[1].pwneu.pwcrypted, 32), 0);
  EXPECT_EQ(std::string(params.pwneu.pwcrypted, 10), "$1$plumoa$");

  written.clear();
  host.expect_sheet("Properties of service parameter", [&](ui::PropertySheet& sheet) {
    sheet.page(0).type(IDC_PW_NEW, "x");
    sheet.page(0).type(IDC_PW_NEW, "");
    EXPECT_TRUE(sheet.press(SheetButton::Ok));
  });
  EXPECT_EQ(ShowPasswordSheet(7), ui::IDOK);
  EXPECT_TRUE(written.empty());
}

// ---- service call identification

// Opened from the second listed number (entries 0 and 2 enabled, 1 not) the page starts with the
// focus on entry 2; unchecking an entry keeps its number, clearing a text empties it, and the
// switch goes through the feature record.
TEST_F(ServiceParamsTest, TheCallNumberPageWritesTheSwitchAndTheChangedEntries) {
  online(8);
  feature.enabled = vs_bool_true;
  numbers.srnr[0] = number(1, true, "0301");
  numbers.srnr[1] = number(2, false, "0302");
  numbers.srnr[2] = number(3, true, "0303");
  auto f = folder();
  const auto items = list(f.get());
  ASSERT_EQ(items.size(), 5u);  // 0, 1, 10, 11, 12
  host.expect_sheet("Properties of service parameter", [&](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.active_index(), 1);
    ui::PropertyPage& page = sheet.page(1);
    EXPECT_EQ(page.focus(), kEntryControls[2].check);
    EXPECT_EQ(page.ctl(kEntryControls[0].edit).limit, 20u);
    EXPECT_FALSE(page.is_enabled(kEntryControls[1].edit));  // unchecked entry
    page.click(kEntryControls[0].check);
    page.type(kEntryControls[2].edit, "");
    EXPECT_TRUE(sheet.press(SheetButton::Apply));
    // Nothing changed since: the next Apply writes nothing.
    page.click(IDC_CHECKRNR);
    for (const EntryControls& c : kEntryControls) EXPECT_FALSE(page.is_enabled(c.check));
    EXPECT_TRUE(sheet.press(SheetButton::Ok));
  });
  EXPECT_EQ(invoke(f.get(), {items[4]}, "properties"), S_OK);
  ASSERT_EQ(numbers_written.size(), 1u);
  const vs_servicernrinfovec_t& v = numbers_written[0];
  EXPECT_EQ(v.srnr[0].enabled, vs_bool_false);
  EXPECT_EQ(text_of(v.srnr[0].rnr.zielrnr, 25), "0301");
  EXPECT_EQ(text_of(v.srnr[2].rnr.zielrnr, 25), "");
  EXPECT_EQ(std::memcmp(&v.srnr[2].id, &numbers.srnr[2].id, sizeof v.srnr[2].id), 0);
  ASSERT_EQ(features_written.size(), 1u);
  EXPECT_EQ(features_written[0].enabled, vs_bool_false);
  EXPECT_TRUE(written.empty());
}

TEST_F(ServiceParamsTest, AnInvalidCallNumberKeepsThePageOpenEvenWhenDisabled) {
  online(8);
  host.expect_sheet("Properties of service parameter", [&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(1));
    ui::PropertyPage& page = sheet.page(1);
    page.ctl(kEntryControls[5].edit).text = "0301x";  // the switch is off: typed before it went off
    host.expect_message("The entered telephone number 0301x contains invalid characters.", ui::IDOK);
    EXPECT_FALSE(sheet.press(SheetButton::Ok));
    EXPECT_EQ(page.focus(), kEntryControls[5].edit);
    page.ctl(kEntryControls[5].edit).text = "03-01 ?*/";
    EXPECT_TRUE(sheet.press(SheetButton::Ok));
  });
  EXPECT_EQ(ShowPropertiesSheet(8, std::nullopt), ui::IDOK);
  ASSERT_EQ(numbers_written.size(), 1u);
  EXPECT_EQ(text_of(numbers_written[0].srnr[5].rnr.zielrnr, 25), "03-01 ?*/");
}

// A refused number of an entry the user typed into: the page stays, with the focus in that
// entry's edit and its text selected whole for retyping, whichever control had the focus.
TEST_F(ServiceParamsTest, ARefusedCallNumberTakesTheFocusToItsEditWithTheTextSelected) {
  online(8);
  feature.enabled = vs_bool_true;
  numbers.srnr[3] = number(4, true, "0304");
  host.expect_sheet("Properties of service parameter", [&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(1));
    ui::PropertyPage& page = sheet.page(1);
    page.type(kEntryControls[3].edit, "12#4");
    page.set_focus(IDC_CHECKRNR);
    host.expect_message("The entered telephone number 12#4 contains invalid characters.", ui::IDOK);
    EXPECT_FALSE(sheet.press(SheetButton::Ok));
    EXPECT_EQ(page.focus(), kEntryControls[3].edit);
    EXPECT_EQ(page.ctl(kEntryControls[3].edit).selection, (std::pair<int, int>{0, -1}));
    sheet.press(SheetButton::Cancel);
  });
  EXPECT_EQ(ShowPropertiesSheet(8, std::nullopt), ui::IDCANCEL);
  EXPECT_TRUE(numbers_written.empty());
}

// ---- the message dialer

TEST_F(ServiceParamsTest, TheMessageDialerWritesOnlyChangesAndCreatesItOnce) {
  online(8);
  md_exists = false;
  md_default.max_anz_queued = 10;
  md_default.waiting_time = 60;
  // Unchanged: nothing is written.
  host.expect_sheet("Properties of message dialer", [&](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page_count(), 5);
    EXPECT_TRUE(sheet.press(SheetButton::Ok));
  });
  EXPECT_EQ(ShowMessageDialerSheet(), ui::IDOK);
  EXPECT_TRUE(md_calls.empty());
  // A change creates the message dialer; a failed update keeps the sheet open and the next
  // Apply without edits writes it again.
  const std::string address(68, 'a');
  host.expect_sheet("Properties of message dialer", [&](ui::PropertySheet& sheet) {
    sheet.page(0).type(248, address);
    EXPECT_TRUE(sheet.press(SheetButton::Apply));
    ASSERT_TRUE(sheet.select_page(2));
    ui::PropertyPage& server = sheet.page(2);
    EXPECT_EQ(server.cur_sel(235), 0);  // IMAP
    server.select(235, 1);
    fail_writes = 1;
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(sheet.press(SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    EXPECT_TRUE(sheet.press(SheetButton::Apply));
    EXPECT_TRUE(sheet.press(SheetButton::Ok));
  });
  EXPECT_EQ(ShowMessageDialerSheet(), ui::IDOK);
  EXPECT_EQ(md_calls, (std::vector<std::string>{"create", "set", "set"}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(md.mail_from.str), 68), address);
  EXPECT_EQ(md.pop3, vs_bool_true);
  EXPECT_EQ(md.max_anz_queued, 10u);
}

// "via LAN" disables the dial-up fields, whose values are still written; numbers out of range
// keep the page open.
TEST_F(ServiceParamsTest, TheConnectionAndExpandedPagesCheckAndEnable) {
  online(8);
  md.server_access = 2;
  std::memcpy(md.einwahl_rnr.extrnr, "0191", 4);
  md.max_anz_queued = 5;
  host.expect_sheet("Properties of message dialer", [&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(1));
    ui::PropertyPage& conn = sheet.page(1);
    EXPECT_TRUE(conn.is_enabled(236));
    conn.type(239, "30");
    conn.click(244);
    EXPECT_FALSE(conn.is_enabled(236));
    EXPECT_FALSE(conn.is_enabled(239));
    ASSERT_TRUE(sheet.select_page(4));
    ui::PropertyPage& expanded = sheet.page(4);
    for (const char* bad : {"0", "501", "x"}) {
      expanded.type(241, bad);
      host.expect_message("", ui::IDOK);
      EXPECT_FALSE(sheet.press(SheetButton::Ok));
    }
    expanded.type(241, "500");
    expanded.type(240, "172801");
    host.expect_message("between 0 and 172800", ui::IDOK);
    EXPECT_FALSE(sheet.press(SheetButton::Ok));
    expanded.type(240, "172800");
    EXPECT_TRUE(sheet.press(SheetButton::Ok));
  });
  EXPECT_EQ(ShowMessageDialerSheet(), ui::IDOK);
  EXPECT_EQ(md_calls, std::vector<std::string>{"set"});
  EXPECT_EQ(md.server_access, 1u);
  EXPECT_EQ(md.standby_time, 30);
  EXPECT_EQ(text_of(md.einwahl_rnr.extrnr, 25), "0191");
  EXPECT_EQ(md.max_anz_queued, 500u);
  EXPECT_EQ(md.waiting_time, 172800);
}

// Without a message dialer and without its defaults nothing was read, so nothing is written.
TEST_F(ServiceParamsTest, AMessageDialerSheetThatReadNothingWritesNothing) {
  online(8);
  md_exists = false;
  md_default_fails = true;
  host.expect_message("", ui::IDOK);
  host.expect_sheet("Properties of message dialer", [&](ui::PropertySheet& sheet) {
    sheet.page(0).type(248, "x@y");
    EXPECT_TRUE(sheet.press(SheetButton::Ok));
  });
  EXPECT_EQ(ShowMessageDialerSheet(), ui::IDOK);
  EXPECT_TRUE(md_calls.empty());
}

}  // namespace
}  // namespace serviceparams_test
