// The LCR dialog: its providers, traffic-areas and times pages and the new-time dialog, opened as
// the folder's "editlcr" opens it.
#include "lcr_fixture.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"

namespace {

using namespace lcr_test;
using namespace frvcheaproutedlg;

// Each test queues a script with run() and then checks the fake server's store, so one test covers
// what the pages show during the session and what was sent.
class LcrDialogTest : public LcrTest {
 protected:
  // Opens the dialog through the folder's command; `script` plays the sheet.
  void run(ui::ScriptedHost::SheetScript script) {
    // The script is queued before the command runs, because the command opens the sheet that plays
    // it. The check that nothing is pending catches a command that returns S_OK without opening
    // the sheet.
    host.expect_sheet("LCR Properties", std::move(script));
    auto f = folder();
    EXPECT_EQ(invoke(f.get(), "editlcr"), S_OK);
    EXPECT_EQ(host.pending(), 0u);
  }
  // Reads the rows in display order, so comparing the result with a list of texts also checks the
  // sorting.
  static std::vector<std::string> column(ui::PropertyPage& page, int id, int c) {
    std::vector<std::string> out;
    ui::ListControl& list = *page.ctl(id).list;
    for (int i = 0; i < list.count(); ++i) out.push_back(list.item_text(i, c));
    return out;
  }
  // Adds to the selection: rows that were selected before and are not in `rows` stay selected.
  static void select(ui::PropertyPage& page, int id, std::vector<int> rows) {
    for (int r : rows) page.ctl(id).list->set_item_state(r, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  }
};

TEST_F(LcrDialogTest, ProvidersAreAddedUnlessCodeOrNameIsTakenAndRemovedTogether) {
  Store& s = store();
  // Ids order by their bytes: 256 (bytes 00 01) before 1 (bytes 01 00).
  s.providers = {provider(1, "01019", "Carrier"), provider(256, "01013", "Tele")};
  run([&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(column(page, IDC_PROV_LIST, 1), (std::vector<std::string>{"Tele", "Carrier"}));
    // The first row repeats a code and the second a name. "tele" may be added beside "Tele"
    // because the comparison heeds case, and an empty code or an empty name blocks the button.
    const struct {
      const char *code, *name;
      bool addable;
    } rows[] = {{"01019", "New", false}, {"0190", "Tele", false}, {"0190", "tele", true}, {"", "New", false}, {"0190", "", false}};
    for (const auto& r : rows) {
      SCOPED_TRACE(std::string(r.code) + "/" + r.name);
      page.type(IDC_PROV_CODE, r.code);
      page.type(IDC_PROV_NAME, r.name);
      EXPECT_EQ(page.is_enabled(IDC_ADD), r.addable);
    }
    // The code field still holds "0190" from the last row of the table, so the name alone
    // completes a valid pair.
    page.type(IDC_PROV_NAME, "Third");
    page.click(IDC_ADD);
    EXPECT_EQ(page.text(IDC_PROV_CODE), "");
    EXPECT_FALSE(page.is_enabled(IDC_ADD));
    ASSERT_EQ(page.ctl(IDC_PROV_LIST).list->count(), 3);
    select(page, IDC_PROV_LIST, {0, 1, 2});
    ASSERT_TRUE(page.is_enabled(IDC_REMOVE));
    // Counted just before the click, so the check below shows that three deletes are followed by
    // one new read of the list, not one read per row.
    const size_t reads = server_->count("lcrprovinfolist_get");
    page.click(IDC_REMOVE);
    EXPECT_EQ(server_->count("lcrprov_delete"), 3u);
    EXPECT_EQ(server_->count("lcrprovinfolist_get"), reads + 1);
    EXPECT_EQ(page.ctl(IDC_PROV_LIST).list->count(), 0);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  // The added provider got id 100 from the fake, and a delete matches by id. The store is empty
  // only if the dialog sent that id for the new row.
  EXPECT_TRUE(s.providers.empty());
  ASSERT_EQ(server_->count("lcrprov_create"), 1u);
}

TEST_F(LcrDialogTest, AreaNumbersJoinTheirAreaByNameAndSortByEitherColumn) {
  Store& s = store();
  s.prefixes = {prefix(5, "10", "North"), prefix(5, "9", "North"), prefix(6, "007", "Mobile")};
  run([&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(1));
    ui::PropertyPage& page = sheet.page(1);
    // Numbers sort by value: "007" counts as 7 and stands first. As text, "10" would come before
    // "9".
    EXPECT_EQ(column(page, IDC_AREA_LIST, 0), (std::vector<std::string>{"007", "9", "10"}));
    page.type(IDC_AREA_NUMBER, "0089");
    page.type(IDC_AREA_NAME, "North");
    ASSERT_TRUE(page.is_enabled(IDC_ADD));
    page.click(IDC_ADD);
    // "Mob" is only the beginning of "Mobile", so it has to become an area of its own and not join
    // area 6.
    page.type(IDC_AREA_NUMBER, "030");
    page.type(IDC_AREA_NAME, "Mob");
    page.click(IDC_ADD);
    page.type(IDC_AREA_NUMBER, "9");
    page.type(IDC_AREA_NAME, "Far");
    EXPECT_FALSE(page.is_enabled(IDC_ADD)) << "the number is listed";
    // The combo list has no "Mob": an entry begins with it.
    EXPECT_EQ(page.ctl(IDC_AREA_NAME).find_string_exact("Mob"), -1);

    ui::ListControl& list = *page.ctl(IDC_AREA_LIST).list;
    // The list is already sorted by this column, so the first click reverses it. Of 7, 9, 10, 30
    // and 89 the largest is then on top, and the second click turns the order back.
    list.column_click(0);
    EXPECT_EQ(column(page, IDC_AREA_LIST, 0).front(), "0089");
    list.column_click(0);
    EXPECT_EQ(column(page, IDC_AREA_LIST, 0).front(), "007");
    list.column_click(1);
    EXPECT_EQ(column(page, IDC_AREA_LIST, 1).front(), "Mob");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  // These are the requests as sent. The fake gives a new area its id only in its own copy, so the
  // 0 that asks for one is still visible here.
  ASSERT_EQ(s.created_prefixes.size(), 2u);
  EXPECT_EQ(number_of(s.created_prefixes[0].lcrareaid), 5u) << "an existing area's id";
  EXPECT_EQ(number_of(s.created_prefixes[1].lcrareaid), 0u) << "a new area";
}

TEST_F(LcrDialogTest, TimesAreAddedOnceForAnAreaAndDaysAndRemovedByTheirStartTime) {
  Store& s = store();
  s.providers = {provider(1, "01019", "Carrier")};
  s.prefixes = {prefix(5, "089", "North"), prefix(5, "0811", "North"), prefix(6, "040", "Alpha")};
  // 27000 seconds are 07:30 and 3600 are 01:00. The provider id 0 is what the list shows as
  // "Default provider".
  s.times = {entry(5, kWeekdays, 27000, 0), entry(5, 0x7F, 3600, 0)};
  // The clock stands at 08:20:34, as 1234 seconds are 20 minutes and 34 seconds. The new-time
  // dialog is expected to start at the full hour, 08:00.
  host.virtual_clock().set_wall_time(day(1, 6, 2024) + 8 * 3600 + 1234);
  run([&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(2));
    ui::PropertyPage& page = sheet.page(2);
    const auto& areas = page.ctl(IDC_TIME_AREA).items;
    // Area 5 has two numbers but is listed once, and the names are sorted: "Alpha" comes first
    // although its id is higher.
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].text, "Alpha");
    page.select(IDC_TIME_AREA, 1);
    EXPECT_EQ(column(page, IDC_TIME_LIST, 0), (std::vector<std::string>{"07:30"})) << "every day's entry is in neither group";
    EXPECT_EQ(column(page, IDC_TIME_LIST, 1), (std::vector<std::string>{"Default provider"}));

    // Queued before Add is clicked, since that click opens the dialog.
    host.expect_dialog(IDD_NEW_TIME, [&](ui::Dialog& d) {
      EXPECT_EQ(d.text(IDC_NEW_AREA), "North");
      EXPECT_TRUE(d.is_enabled(ui::IDOK));  // 08:00
      d.set_time(IDC_NEW_TIME, 7 * 3600 + 30 * 60);
      EXPECT_FALSE(d.is_enabled(ui::IDOK)) << "07:30 exists for Monday to Friday";
      d.set_time(IDC_NEW_TIME, 8 * 3600);
      // Checked while no first provider is chosen: the second choice is still closed then.
      EXPECT_FALSE(d.is_enabled(IDC_NEW_PRIO2));
      d.select(IDC_NEW_PRIO1, d.ctl(IDC_NEW_PRIO1).find_string_exact("Carrier"));
      d.click(ui::IDOK);
    });
    page.click(IDC_ADD);
    EXPECT_EQ(column(page, IDC_TIME_LIST, 0), (std::vector<std::string>{"07:30", "08:00"}));
    select(page, IDC_TIME_LIST, {0});
    page.click(IDC_REMOVE);
    EXPECT_EQ(column(page, IDC_TIME_LIST, 0), (std::vector<std::string>{"08:00"}));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ASSERT_EQ(s.deleted_times.size(), 1u);
  EXPECT_EQ(s.deleted_times[0].lcrtime, 27000u);
  // The every-day entry that the page did not show must survive the removal. The fake appends what
  // it creates, so the last entry is the new one.
  ASSERT_EQ(s.times.size(), 2u);
  const vs_lcrtimeinfo_t& made = s.times.back();
  EXPECT_EQ(number_of(made.lcrtimeareaid), 5u);
  EXPECT_EQ(made.lcrvaliddays, kWeekdays);
  EXPECT_EQ(made.lcrtime, 28800u);
  EXPECT_EQ(number_of(made.lcrprovidlist[0]), 1u);
  EXPECT_EQ(number_of(made.lcrprovidlist[1]), 0u);
  EXPECT_EQ(number_of(made.lcrprovidlist[2]), 0u);
}

}  // namespace
