// The system-timer folder's rows and commands and the timer sheet's checks and writes over
// FakeTelvo.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ferovan/folder_interfaces.h"
#include "ferovan/pidl.h"
#include "frvtools/feature_tables.h"
#include "frvtools/server_choice.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/folder.h"
#include "timers_fixture.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace timers_test {
namespace {

// Every timer type 1..71 at 3 seconds, default 5 seconds.
std::vector<vs_zeitinfo_t> every_type() {
  std::vector<vs_zeitinfo_t> out;
  for (int t = 1; t <= 71; ++t) out.push_back(value(t, 3, VS_ZEIT_SEC));
  return out;
}
std::vector<vs_zeitinfodef_t> defaults_of(const std::vector<vs_zeitinfo_t>& values) {
  std::vector<vs_zeitinfodef_t> out;
  for (const auto& v : values) {
    vs_zeitinfodef_t d{};
    d.ttype = v.ttype;
    d.tdefvalue = v.ttype == 2 ? 0 : 5;
    d.tdefunit = VS_ZEIT_SEC;
    out.push_back(d);
  }
  return out;
}

class RowsTest : public ::testing::Test {
 protected:
  ui::ModuleScope module_{module_resources()};
};

// A system reporting every catalogued type: the six groups hold the counts of the catalogue in
// both modes, skipped types never show, numbers rise within a group, and the default cell.
TEST_F(RowsTest, GroupsCountsOrderAndTexts) {
  const auto values = every_type();
  struct Case {
    bool important_only;
    std::vector<int> counts;
  } cases[] = {{false, {5, 4, 11, 10, 15, 2}}, {true, {5, 3, 11, 6, 1, 2}}};
  for (const Case& c : cases) {
    const auto rows = BuildTimerRows(values, defaults_of(values), c.important_only);
    std::vector<int> counts(6, 0);
    std::map<int, std::vector<double>> numbers;
    for (const auto& [key, row] : rows) {
      if (key % 100 == 0) {
        EXPECT_TRUE(row.heading()) << key;
        continue;
      }
      EXPECT_FALSE(row.heading());
      EXPECT_NE(row.entry.ttype, 54);
      ++counts.at(key / 100);
      numbers[key / 100].push_back(std::stod(row.number));
      EXPECT_EQ(FrvGetZeitregister(row.entry.ttype), key / 100);
    }
    EXPECT_EQ(counts, c.counts) << c.important_only;
    for (auto& [group, list] : numbers) EXPECT_TRUE(std::is_sorted(list.begin(), list.end())) << group;
  }
  const auto rows = BuildTimerRows(values, defaults_of(values), true);
  EXPECT_EQ(rows[0].second.description, "Audio times:");
  EXPECT_EQ(rows[1].first, 1);
  EXPECT_EQ(rows[1].second.value, "3");
  EXPECT_EQ(rows[1].second.unit, "Seconds");
  for (const auto& [key, row] : rows) {
    if (row.entry.ttype == 2) {
      EXPECT_EQ(row.defaults, "");  // no default value
    } else if (!row.heading()) {
      EXPECT_EQ(row.defaults, "(5 Seconds)");
    }
  }
}

// A value or default of 1 reads with the singular unit, any other with the plural, in each
// language.
TEST_F(RowsTest, TheUnitOfARowIsSingularForOne) {
  struct Case {
    ui::Lang lang;
    unsigned value;
    vs_zeiteinheit_t unit;
    const char* text;
  } cases[] = {
      {ui::Lang::En, 1, VS_ZEIT_MIN, "Minute"},
      {ui::Lang::En, 2, VS_ZEIT_MIN, "Minutes"},
      {ui::Lang::En, 1, VS_ZEIT_SEC, "Second"},
      {ui::Lang::En, 0, VS_ZEIT_SEC, "Seconds"},
      {ui::Lang::En, 1, VS_ZEIT_MS, "Millisecond"},
      {ui::Lang::De, 1, VS_ZEIT_SEC, "Sekunde"},
      {ui::Lang::De, 1, VS_ZEIT_MS, "Millisekunde"},
      {ui::Lang::Fr, 1, VS_ZEIT_SEC, "Seconde"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.value));
    ui::set_language(c.lang);
    std::vector<vs_zeitinfo_t> values = {value(1, c.value, c.unit)};
    std::vector<vs_zeitinfodef_t> defaults = defaults_of(values);
    defaults[0].tdefvalue = c.value ? c.value : 5;
    defaults[0].tdefunit = c.unit;
    const auto rows = BuildTimerRows(values, defaults, false);
    const auto row = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return !r.second.heading(); });
    ASSERT_NE(row, rows.end());
    EXPECT_EQ(row->second.unit, c.text);
    if (c.value) {
      EXPECT_EQ(row->second.defaults, "(" + std::to_string(c.value) + " " + c.text + ")");
    }
  }
  ui::set_language(std::nullopt);
}

// ---- the folder and the sheet over a fake server

// Values typed on page 184 and pressed with Apply: accepted ones are written in their unit, the
// bounds are exclusive and compared in milliseconds, and a refused value writes nothing and
// leaves the page modified.
TEST_F(TimerTest, ApplyChecksTheRangeInMilliseconds) {
  struct Case {
    const char* text;
    int unit;  // 1 Seconds, 2 Milliseconds: the list these limits offer
    bool accepted;
    const char* message;
  };
  limits = {{}, 4, VS_ZEIT_SEC, {}, 10, VS_ZEIT_SEC, {}, 1, VS_ZEIT_MS};
  const Case cases[] = {
      {"9", 1, true, nullptr},        {"9999", 2, true, nullptr},
      {"10", 1, false, "too large"},  {"1", 2, false, "too small"},    {"abc", 1, false, "too small"},
      {"-1", 1, false, "too large"},
  };
  auto folder = make_folder();
  const auto all = items(folder.get());
  ASSERT_EQ(cell(folder.get(), all[1], 1), "Busy signal time");
  for (const Case& c : cases) {
    writes.clear();
    host.expect_sheet("Adjustable time", [&](ui::PropertySheet& sheet) {
      if (c.message) host.expect_message(c.message, ui::IDOK);
      ui::PropertyPage& page = sheet.page(0);
      ASSERT_EQ(page.ctl(IDC_UNIT).items.size(), 2u);  // Seconds and Milliseconds
      page.type(IDC_VALUE, c.text);
      page.select(IDC_UNIT, c.unit - 1);
      EXPECT_EQ(sheet.press(ui::SheetButton::Apply), c.accepted) << c.text;
      EXPECT_EQ(page.modified(), !c.accepted) << c.text;
      EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
    });
    EXPECT_EQ(invoke(folder.get(), all[1], "properties"), S_OK);
    EXPECT_EQ(writes.size(), c.accepted ? 1u : 0u) << c.text;
  }
  EXPECT_EQ(cell(folder.get(), all[1], 2), "9999");  // the last accepted value
  EXPECT_EQ(cell(folder.get(), all[1], 3), "Milliseconds");
}

// The page says what its check does: the bounds are exclusive, so 9999 minutes is refused with
// "less than 9999 Minutes", and a bound of 1 reads "1 Minute".
TEST_F(TimerTest, TheMessagesAndLabelsSayTheExclusiveBoundsInTheirUnits) {
  limits = {{}, 5, VS_ZEIT_MIN, {}, 9999, VS_ZEIT_MIN, {}, 1, VS_ZEIT_MIN};
  auto folder = make_folder();
  const auto all = items(folder.get());
  host.expect_sheet("Adjustable time", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(frvtimers::IDC_MIN_UNIT), "Minute");
    EXPECT_EQ(page.text(frvtimers::IDC_MAX_UNIT), "Minutes");
    page.type(IDC_VALUE, "9999");
    page.select(IDC_UNIT, 0);
    host.expect_message("Please enter a time less than 9999 Minutes.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Apply));
    page.type(IDC_VALUE, "1");
    host.expect_message("Please enter a time greater than 1 Minute.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Apply));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(invoke(folder.get(), all[1], "properties"), S_OK);
  EXPECT_TRUE(writes.empty());
}

// A write the server refuses is shown and keeps the sheet open; OK without a change writes the
// record once more; Default fills the default and enables Apply.
TEST_F(TimerTest, RefusedWritesDefaultAndUnchangedOk) {
  auto folder = make_folder();
  const auto all = items(folder.get());
  accept = false;
  host.expect_sheet("Adjustable time", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    host.expect_message("did not accept", ui::IDOK);
    page.type(IDC_VALUE, "5");
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    EXPECT_TRUE(page.modified());
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(invoke(folder.get(), all[1], "properties"), S_OK);
  EXPECT_EQ(writes.size(), 1u);
  EXPECT_EQ(cell(folder.get(), all[1], 2), "3");  // the row keeps what the system holds

  accept = true;
  writes.clear();
  host.expect_sheet("Adjustable time", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(IDC_MAX_VALUE), "<    10");
    EXPECT_TRUE(page.ctl(IDC_NO_DEPENDENCY).visible);
    page.click(IDC_DEFAULT);
    EXPECT_EQ(page.text(IDC_VALUE), "4");
    EXPECT_TRUE(sheet.apply_enabled());
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(folder.get(), all[1], "properties"), S_OK);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].tvalue, 4u);
  host.expect_sheet("Adjustable time", [&](ui::PropertySheet& sheet) { EXPECT_TRUE(sheet.press(ui::SheetButton::Ok)); });
  EXPECT_EQ(invoke(folder.get(), all[1], "properties"), S_OK);
  EXPECT_EQ(writes.size(), 2u);
}

// The display switch asks before showing all timers (No keeps the list); a heading has no
// Properties, and an item of a refilled list answers E_FAIL.
TEST_F(TimerTest, DisplaySwitchHeadingsAndStaleItems) {
  auto folder = make_folder();
  auto all = items(folder.get());
  EXPECT_EQ(all.size(), 7u);  // six headings, timer 1 (timer 12 is not important)
  host.expect_message("display all the times", ui::IDNO);
  EXPECT_EQ(invoke(folder.get(), all[0], offset(ID_SHOW_ALL - 32768)), S_OK);
  EXPECT_TRUE(ImportantOnly());
  host.expect_message("display all the times", ui::IDYES);
  EXPECT_EQ(invoke(folder.get(), all[1], offset(ID_SHOW_ALL - 32768)), S_OK);
  EXPECT_FALSE(ImportantOnly());
  folder->InvalidateContent();
  all = items(folder.get());
  EXPECT_EQ(all.size(), 8u);
  EXPECT_EQ(invoke(folder.get(), all[0], "properties"), E_FAIL);  // a heading
  stored.pop_back();
  const Ferovan::CPidl stale = all.back();
  folder->InvalidateContent();
  items(folder.get());
  EXPECT_EQ(invoke(folder.get(), stale, "properties"), E_FAIL);
  EXPECT_TRUE(writes.empty());
}

}  // namespace
}  // namespace timers_test
