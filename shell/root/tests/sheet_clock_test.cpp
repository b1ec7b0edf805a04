// The clock page and its time zones: zone records from tz rules, the daylight-time test in the
// year of the instant tested, the choice between zones sharing a number, and the time-server
// check's answers; the Time and System-information dialog classes that open the sheet.
#include <ctime>
#include <set>

#include "frvtop/system_info_dialog.h"
#include "frvtop/time_zones.h"
#include "platform/shell/folder.h"
#include "sheet_fixture.h"

namespace frvtools_test {
namespace {

using telvo::vs_timeinfo_t;
using telvo::vs_timezone_t;

// Tests the zone code by itself, first on written rules and then on the tz files, before the
// dialogs built on it. Instants are made as UTC, so the machine's own zone does not matter, and
// local times use the same form: 11:00 on a wall clock is the value UTC would have at 11:00.
// ClockTest answers the server calls from its fields and logs what the page sends, while a
// scripted host plays the user inside the modal call. The last test also sets TZ and puts it back
// when done.
int64_t utc(int year, int month, int day, int hour = 12) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  return timegm(&t);
}

int current_year() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  gmtime_r(&now, &t);
  return t.tm_year + 1900;
}

// Turns the record's array into a vector that the test macros can compare and print. The reference
// parameter accepts only arrays of exactly seven.
std::vector<uint32_t> date(const uint32_t (&d)[7]) { return {d, d + 7}; }

TEST(TimeZones, RulesBecomeZoneRecords) {
  // Biases are minutes to add to local time to get UTC, so zones east of Greenwich are negative.
  // The daylight bias comes on top: for the +10:30 zone, -630 and -30 make -660, which is +11.
  // Weekday 0 is Sunday and occurrence 5 means the last one in the month.
  struct Case {
    const char* rule;
    int32_t bias, daylight_bias;
    std::vector<uint32_t> daylight, standard;  // year, month, weekday, occurrence, h, m, s
  };
  const Case cases[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3", -60, -60, {0, 3, 0, 5, 2, 0, 0}, {0, 10, 0, 5, 3, 0, 0}},
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", -600, -60, {0, 10, 0, 1, 2, 0, 0}, {0, 4, 0, 1, 3, 0, 0}},
      {"NST3:30NDT,M3.2.0,M11.1.0", 210, -60, {0, 3, 0, 2, 2, 0, 0}, {0, 11, 0, 1, 2, 0, 0}},
      // 24:00 on Saturday is Sunday's midnight.
      {"<-04>4<-03>,M9.1.6/24,M4.1.6/24", 240, -60, {0, 9, 0, 1, 0, 0, 0}, {0, 4, 0, 1, 0, 0, 0}},
      {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", -630, -30, {0, 10, 0, 1, 2, 0, 0}, {0, 4, 0, 1, 2, 0, 0}},
      {"JST-9", -540, 0, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    auto zone = frvtop::zone_from_rule(c.rule);
    // Must stop the test here, since the lines below look into the result.
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->bias, c.bias);
    EXPECT_EQ(zone->daylightbias, c.daylight_bias);
    EXPECT_EQ(date(zone->daylightstart), c.daylight);
    EXPECT_EQ(date(zone->standardstart), c.standard);
  }
  // Refused in turn: no text, a name that is too short, a missing offset, daylight time without
  // dates, dates given as day numbers, month 13, and a start without an end.
  for (const char* bad : {"", "X1", "CET", "EST5EDT", "CET-1CEST,J60,J300", "CET-1CEST,M13.1.0,M10.5.0", "CET-1CEST,M3.5.0"})
    EXPECT_FALSE(frvtop::zone_from_rule(bad)) << bad;
}

TEST(TimeZones, SouthernDaylightTimeFollowsTheYearOfTheInstant) {
  // Daylight time from the first Sunday of October to the first Sunday of April.
  const auto sydney = *frvtop::zone_from_rule("AEST-10AEDT,M10.1.0,M4.1.0/3");
  // Years other than the current one show that the dates are worked out for the instant's own year
  // and not for today's.
  for (int year : {current_year(), 2030, 2031}) {
    SCOPED_TRACE(year);
    // Daylight time starts in October and ends in April, so it runs across the new year: January
    // and late December are both inside, July is not.
    EXPECT_TRUE(frvtop::is_daylight_time(utc(year, 1, 15), sydney));
    EXPECT_FALSE(frvtop::is_daylight_time(utc(year, 7, 15), sydney));
    EXPECT_TRUE(frvtop::is_daylight_time(utc(year, 12, 31, 23), sydney));
    // The edges in the year's own calendar.
    std::tm first_april{};
    // Begins on April 1 at 02:00 and steps by whole days to the first Sunday, at most six steps.
    // The arithmetic is in UTC, so no clock change disturbs it.
    int64_t t = utc(year, 4, 1, 2);
    while (gmtime_r(reinterpret_cast<time_t*>(&t), &first_april), first_april.tm_wday != 0) t += 86400;
    // The tested value is a wall-clock time, and t is 02:00 on the Sunday of the change. The
    // record ends daylight time at 03:00, so one second before still counts and 03:00 itself does
    // not.
    EXPECT_TRUE(frvtop::is_daylight_time(t + 3600 - 1, sydney));   // 02:59:59
    EXPECT_FALSE(frvtop::is_daylight_time(t + 3600, sydney));       // 03:00
  }
  // The conversions agree with the record.
  EXPECT_EQ(frvtop::utc_to_local(utc(2030, 1, 15, 0), sydney), utc(2030, 1, 15, 11));
  // July has only the bias of -600, ten hours ahead. In January the daylight bias of -60 adds the
  // eleventh.
  EXPECT_EQ(frvtop::utc_to_local(utc(2030, 7, 15, 0), sydney), utc(2030, 7, 15, 10));
  EXPECT_EQ(frvtop::local_to_utc(utc(2030, 7, 15, 10), sydney), utc(2030, 7, 15, 0));
  // A zone without daylight dates never applies the daylight bias.
  vs_timezone_t plain = sydney;
  // Element 1 is the month, and 0 there means no date. The daylight date is still set, so one
  // missing date is enough to switch daylight time off.
  plain.standardstart[1] = 0;
  EXPECT_FALSE(frvtop::is_daylight_time(utc(2030, 1, 15), plain));
}

TEST(TimeZones, TheTableComesFromTheZoneFiles) {
  const auto zones = frvtop::load_time_zones();
  ASSERT_EQ(frvtop::zone_keys().size(), 56u);
  // The number of keys is fixed, but an entry needs its zone file, so the test puts up with a few
  // keys that have none.
  ASSERT_GE(zones.size(), 50u) << "tz database in " << frvtop::zone_directory();
  // Returns a reference into zones and not a copy, because the checks below compare addresses. A
  // missing key throws, as there is nothing to refer to.
  auto entry = [&](const std::string& key) -> const frvtop::TimeZoneEntry& {
    for (const auto& z : zones) {
      if (z.key == key) return z;
    }
    throw std::out_of_range(key);
  };
  const auto& sydney = entry("AUS Eastern Standard Time");
  EXPECT_EQ(sydney.zone.zone, 15u);
  // The name shows the offset of standard time, whatever the season.
  EXPECT_EQ(sydney.display.rfind("(UTC+10:00) ", 0), 0u) << sydney.display;
  EXPECT_TRUE(frvtop::is_daylight_time(utc(2030, 1, 15), sydney.zone));
  EXPECT_FALSE(frvtop::is_daylight_time(utc(2030, 7, 15), sydney.zone));
  const auto& berlin = entry("W. Europe Standard Time");
  EXPECT_EQ(berlin.zone.bias, -60);
  EXPECT_TRUE(frvtop::is_daylight_time(utc(2030, 7, 15), berlin.zone));
  // Display names are unique: the sorted list finds its entry by name.
  std::set<std::string> names;
  // insert reports false in second when the name was already in the set.
  for (const auto& z : zones) EXPECT_TRUE(names.insert(z.display).second) << z.display;

  // Number 43 names two keys: the one whose rules match wins, else the first.
  const auto& regina = entry("Canada Central Standard Time");
  const auto& chicago = entry("Central Standard Time");
  EXPECT_EQ(&zones[static_cast<size_t>(frvtop::find_zone_entry(zones, chicago.zone))], &chicago);
  EXPECT_EQ(&zones[static_cast<size_t>(frvtop::find_zone_entry(zones, regina.zone))], &regina);
  vs_timezone_t other = chicago.zone;
  // An hour's change makes the rules match neither entry, so only the shared number is left and
  // the first entry holding it is taken.
  other.bias += 60;
  EXPECT_EQ(&zones[static_cast<size_t>(frvtop::find_zone_entry(zones, other))], &regina);
  other.zone = 999;
  EXPECT_EQ(frvtop::find_zone_entry(zones, other), -1);
}

// --- the page ---------------------------------------------------------------------------------

class ClockTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    // The dialogs are created by class id, so their classes must be registered before a test opens
    // one.
    platform::com::register_classes(frvtop::system_dialog_classes().data(), frvtop::system_dialog_classes().size());
    // Midnight UTC is 11:00 in the zone set below, ten hours of bias and one of daylight time. The
    // page tests build on this pair.
    record_.time = static_cast<uint32_t>(utc(2030, 1, 15, 0));
    record_.timezone = *frvtop::zone_from_rule("AEST-10AEDT,M10.1.0,M4.1.0/3");
    // The number is what ties the record to a table entry; 15 is that of "AUS Eastern Standard
    // Time".
    record_.timezone.zone = 15;
    record_.timeserver = 1;
    // The name is exactly 16 characters, so its closing zero is not copied but comes from record_
    // being zeroed at the start.
    std::memcpy(record_.servername, "ntp1.example.net", 16);
  }
  // The handlers give out copies, so the page cannot change record_, and they read the fields when
  // called, so a test may set check_result_ later.
  ComPtr<FakeSystem> online13() {
    auto system = online(6, 0, TelvoAnswers{10, true, false, false});
    server_->on<&ITelvo13::timeinfo_get>([this](vs_timeinfo_t** out) {
      *out = task_copy(record_);
      return S_OK;
    });
    // Keeps the first argument of each call, which tells the Test button (1) from the check made
    // on OK (0), and the settings last sent.
    server_->on<&ITelvo13::timeinfo_check>([this](unsigned int now, vs_timeinfo_t* in, unsigned int** out) {
      checks_.push_back(now);
      checked_ = *in;
      *out = task_copy(check_result_);
      return S_OK;
    });
    // Echoes the settings back as stored and keeps each one for the test to look at.
    server_->on<&ITelvo13::timeinfo_set>([this](unsigned int, vs_timeinfo_t* in, vs_timeinfo_t** out) {
      stored_.push_back(*in);
      *out = task_copy(*in);
      return S_OK;
    });
    return system;
  }
  // Runs the dialog to its end and returns its result: S_OK after OK, S_FALSE after Cancel, or
  // E_FAIL if it could not be created.
  HRESULT time_dialog() {
    ComPtr<Ferovan::IFrvDialog> dialog;
    EXPECT_EQ(platform::com::CoCreateInstance(CLSID_FrvTimeDialog, nullptr, platform::com::CLSCTX_ALL,
                                              Ferovan::IFrvDialog::iid, dialog.put_void()),
              S_OK);
    return dialog ? dialog->DoModal(0) : E_FAIL;
  }

  vs_timeinfo_t record_{}, checked_{};
  unsigned int check_result_ = 0;
  std::vector<unsigned int> checks_;
  std::vector<vs_timeinfo_t> stored_;
};

TEST_F(ClockTest, TestShowsTheCheckResultAndSuccessOnlyWhenAllIsWell) {
  struct Case {
    unsigned int result;
    const char* message;
  };
  const Case cases[] = {
      {0, "The Internet time server was successfully contacted."},
      {1, "DNS is not configured."},
      {2, "The NTP server could not be contacted."},
      {3, "DNS is not configured."},
      {4, "KFGR defect: vs_timeinfo_check returned an invalid result: 0x4"},
  };
  auto system = online13();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    check_result_ = c.result;
    checks_.clear();
    ui::ScriptedHost host;
    ui::HostScope scope(host);
    // Both the sheet script and the message reply are queued before time_dialog, which returns
    // only once the sheet is closed.
    host.expect_sheet("", [](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      // The record has the time server switched on, so testing it is possible and taking the PC's
      // time is not.
      EXPECT_TRUE(page.is_enabled(213));
      EXPECT_FALSE(page.is_enabled(210));
      EXPECT_EQ(page.text(245), "ntp1.example.net");
      page.click(213);
      sheet.press(ui::SheetButton::Cancel);
    });
    host.expect_message(c.message, ui::IDOK);
    EXPECT_EQ(time_dialog(), S_FALSE);
    EXPECT_EQ(checks_, std::vector<unsigned int>{1u});
    unsigned icon = 0;
    // The transcript holds the sheet as well, so the icon is taken from the message entries only.
    for (const auto& shown : host.transcript()) {
      if (shown.kind == "message") icon = shown.style & ui::MB_ICONMASK;
    }
    EXPECT_EQ(icon, c.result ? ui::MB_ICONWARNING : ui::MB_ICONINFORMATION);
  }
  // Each round ended in Cancel, so five tests of the server must have stored nothing.
  EXPECT_TRUE(stored_.empty());
}

TEST_F(ClockTest, ThePageShowsLocalTimeAndAZoneChangeKeepsTheInstant) {
  auto system = online13();
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  // With a virtual clock no time passes while the script runs, so the shown times can be compared
  // exactly.
  host.virtual_clock();
  host.expect_sheet("", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.ctl(208).datetime, utc(2030, 1, 15, 11));  // daylight time in January
    EXPECT_EQ(page.ctl(212).datetime, utc(2030, 1, 15, 11));
    const ui::Control& zones = page.ctl(272);
    ASSERT_GE(zones.cur_sel, 0);
    EXPECT_NE(zones.items[static_cast<size_t>(zones.cur_sel)].text.find("Sydney"), std::string::npos);
    EXPECT_FALSE(sheet.apply_enabled());
    // The text has to equal the table's display name in full, since the search is for an exact
    // match.
    int berlin = zones.find_string_exact("(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna");
    ASSERT_GE(berlin, 0);
    page.select(272, berlin);
    // The instant is still midnight UTC, and with a bias of -60 and no daylight time in January it
    // reads 01:00.
    EXPECT_EQ(page.ctl(212).datetime, utc(2030, 1, 15, 1));
    EXPECT_TRUE(sheet.apply_enabled());
    // Clearing the time-server box disables Test and Update now and offers the PC's time.
    page.click(270);
    EXPECT_FALSE(page.is_enabled(213));
    EXPECT_FALSE(page.is_enabled(211));
    EXPECT_TRUE(page.is_enabled(210));
    sheet.press(ui::SheetButton::Ok);
  });
  EXPECT_EQ(time_dialog(), S_OK);
  ASSERT_EQ(stored_.size(), 1u);
  // The shown 01:00 less the new zone's one hour gives midnight UTC again, so the stored time
  // equals the one first read.
  EXPECT_EQ(stored_[0].time, record_.time);
  EXPECT_EQ(stored_[0].timezone.zone, 60u);
  EXPECT_EQ(stored_[0].timeserver, 0u);
  EXPECT_EQ(checks_, std::vector<unsigned int>{0u});  // OK checks the settings only
}

TEST_F(ClockTest, TheTimeDialogNeedsAnOnlineSystem) {
  auto offline = make_current(make_system_info(test_id(7), u"Offline", true));
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  // The refusal comes before anything is shown, which the empty transcript confirms.
  EXPECT_EQ(time_dialog(), E_UNEXPECTED);
  EXPECT_TRUE(host.transcript().empty());
}

TEST_F(ClockTest, SystemInformationAddsTwoPagesOfflineAndSixOnline) {
  for (bool is_online : {false, true}) {
    SCOPED_TRACE(is_online);
    auto system = is_online ? online(4, 0, TelvoAnswers{10, false, false, false})
                            : make_current(make_system_info(test_id(7), u"Offline", true));
    ComPtr<platform::shell::IShellPropSheetExt> ext;
    ASSERT_EQ(platform::com::CoCreateInstance(CLSID_FrvSystemInfoDialog, nullptr, platform::com::CLSCTX_ALL,
                                              platform::shell::IShellPropSheetExt::iid, ext.put_void()),
              S_OK);
    std::vector<ui::PageHandle> pages;
    // The comma expression stores the page and then returns true, which tells AddPages to go on.
    EXPECT_EQ(ext->AddPages([&](ui::PageHandle p) { return pages.push_back(p), true; }, 0), S_OK);
    std::vector<int> templates;
    for (const auto& p : pages) templates.push_back(p->template_id());
    // The two offline pages lead the online list too, so being online only appends.
    const std::vector<int> expected = is_online ? std::vector<int>{238, 234, 237, 236, 235, 232} : std::vector<int>{238, 234};
    EXPECT_EQ(templates, expected);
    // The pages keep the object alive until the shell lets go of them.
    IUnknown* raw = ext.get();
    // The extra reference keeps raw valid after ext is cleared. Release then returns the
    // references that remain, and with ext gone these can only be the pages' own.
    raw->AddRef();
    ext = nullptr;
    EXPECT_GT(raw->Release(), 0u);
    pages.clear();
    // A refusing shell ends AddPages with the first failure.
    ASSERT_EQ(platform::com::CoCreateInstance(CLSID_FrvSystemInfoDialog, nullptr, platform::com::CLSCTX_ALL,
                                              platform::shell::IShellPropSheetExt::iid, ext.put_void()),
              S_OK);
    // Needs the newly made object, because the earlier one was released together with its pages.
    EXPECT_EQ(ext->AddPages([](ui::PageHandle) { return false; }, 0), E_FAIL);
  }
}

}  // namespace
}  // namespace frvtools_test

namespace frvtools_test {
namespace {

// Before interface version 13 the system's clock is a bare local value, shown in the PC's zone.
TEST_F(ClockTest, OlderSystemsKeepLocalTimeInThePcsZone) {
  const char* saved = std::getenv("TZ");
  // Copies the text, as the pointer from getenv may not survive setenv. Whether saved was null
  // still decides at the end between restoring and removing the variable.
  const std::string saved_tz = saved ? saved : "";
  ::setenv("TZ", "AEST-10AEDT,M10.1.0,M4.1.0/3", 1);
  auto system = online(5, 1, TelvoAnswers{10, false, false, false});  // version 12
  // The value is a local time written as if it were UTC, and the page must show it without any
  // conversion.
  server_->on<&ITelvo::time_get>([](unsigned int** out) {
    *out = task_copy(static_cast<unsigned int>(utc(2030, 7, 15, 10)));  // 10:00 local, standard time
    return S_OK;
  });
  std::vector<unsigned int> set;
  server_->on<&ITelvo::time_set>([&](unsigned int* in) {
    set.push_back(*in);
    return S_OK;
  });
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  // This is the PC's own time and, unlike the system's value, a true UTC instant.
  host.virtual_clock().set_wall_time(static_cast<uint32_t>(utc(2030, 1, 15, 0)));
  host.expect_sheet("", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.ctl(212).datetime, utc(2030, 7, 15, 10));
    // 2000 milliseconds move both the shown clock and the PC's time on by two seconds.
    host.advance(2000);  // the shown clock runs on
    EXPECT_EQ(page.ctl(212).datetime, utc(2030, 7, 15, 10) + 2);
    // An older system has no zone or time-server settings, so these controls are hidden and not
    // merely disabled.
    for (int id : {270, 275, 272, 271, 245, 211, 273, 262, 274, 263, 213}) EXPECT_FALSE(page.ctl(id).visible) << id;
    EXPECT_TRUE(page.ctl(210).visible);
    page.click(210);  // the PC's time: 2030-01-15 00:00:02 UTC, daylight time in the zone
    sheet.press(ui::SheetButton::Ok);
  });
  EXPECT_EQ(time_dialog(), S_OK);
  // 00:00:02 UTC plus ten hours and the daylight hour is 11:00:02, sent as a bare local value.
  EXPECT_EQ(set, std::vector<unsigned int>{static_cast<unsigned int>(utc(2030, 1, 15, 11) + 2)});
  // The variable belongs to the whole process, so later tests would otherwise run in the
  // Australian zone.
  if (saved)
    ::setenv("TZ", saved_tz.c_str(), 1);
  else
    ::unsetenv("TZ");
}

}  // namespace
}  // namespace frvtools_test
