// The timed-task dialog over a fake server: the key rule, the bindings' reads and writes, the four
// pages' display, checks and storing, and the faults the dialog mends (a failed write keeps the
// sheet open, a stored time that is no time or a task of an unknown type is reported once).
#include <gtest/gtest.h>

#include "timedtask_fixture.h"
#include "ui/property_sheet.h"

namespace timedtask_test {
namespace {

// Exercises the dialog from the outside: each dialog test starts the fake server, puts its tasks
// in place, queues the expected message boxes and a script that plays the sheet, and then opens
// the dialog. The script checks what the pages show, and afterwards the result of DoModal, the
// write log and the stored records tell what reached the server. Log positions follow the order of
// all_tasks. Two tests skip the sheet and call the key search and the write of changed records
// directly. Weekday numbers serve both as box positions and as stored values, with 0 for no day.
constexpr int kMonday = 1, kFriday = 5, kSunday = 7;

// Each record has its own hour, so the byte comparison below shows which one was copied. The DDI
// key ddi(1, 3, 1) must pass over position 2, which differs only in the last key field, and land
// on 3.
TEST(FindTimedTask, EachTypeMatchesOnItsOwnKeyFieldsAndCopiesTheFirstMatch) {
  const ZtrgSequence tasks = {trunk(1, 2, 8), trunk(2, 2, 9), ddi(1, 3, 2, 10), ddi(1, 3, 1, 11),
                              variant(2, 1, 12), reset(13), reset(14), task(static_cast<vs_ztrgtyp_t>(9), 0, 0, 0, 0, 0, 15)};
  const struct {
    vs_ztrginfoX_t key;
    size_t at;
  } cases[] = {
      {trunk(2, 2), 1},           {trunk(2, 1), tasks.size()},
      {ddi(1, 3, 1), 3},          {ddi(1, 2, 1), tasks.size()},
      {variant(2, 1), 4},         {variant(1, 1), tasks.size()},
      {reset(), 5},  // the first of two
      {task(static_cast<vs_ztrgtyp_t>(9), 0, 0, 0, 0, 0), tasks.size()},  // no key rule: nothing
  };
  for (const auto& c : cases) {
    vs_ztrginfoX_t key = c.key;
    // On a match the copy also overwrites this 77, so the comparison fails if only some of the
    // fields were taken over.
    key.var = 77;  // not a key field
    EXPECT_EQ(FindTimedTask(tasks, key), c.at);
    if (c.at != tasks.size()) {
      EXPECT_EQ(std::memcmp(&key, &tasks[c.at], sizeof key), 0);
    }
  }
}

// The dialog keeps its edited copy after Cancel, and this test follows that copy through GetTasks
// and into a second DoModal on the same object.
TEST_F(TimedTaskTest, GetTasksAnswersOnlyOnceTheDialogHasReadAndThenGivesTheEditedCopy) {
  Start();
  vs_ztrginfo_t* records = nullptr;
  uint32_t count = 9;
  // The failed call must also reset its outputs, which is why count starts at 9.
  EXPECT_EQ(dialog()->GetTasks(&records, &count), com::E_UNEXPECTED);
  EXPECT_EQ(records, nullptr);
  EXPECT_EQ(count, 0u);
  // Start page 4 is past the pages: the first page shows. An edit, then Cancel: nothing written.
  expect([](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.active_index(), 0);
    sheet.page(0).select(207, kMonday);
    sheet.page(0).select(208, kFriday);
    sheet.page(0).select(210, kMonday);
    sheet.page(0).select(211, kFriday);
    EXPECT_TRUE(sheet.select_page(3));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(run(4), S_FALSE);
  EXPECT_TRUE(log.empty());
  ASSERT_EQ(dialog()->GetTasks(&records, &count), S_OK);
  ASSERT_EQ(count, tasks.size());
  EXPECT_EQ(records[0].intervall.von, VS_WDAY_MONDAY);  // the edited copy as it stood
  EXPECT_EQ(records[0].intervall.bis, VS_WDAY_FRIDAY);
  // The array belongs to the caller and is released with the COM allocator.
  com::CoTaskMemFree(records);
  // A second DoModal shows the same edited copy without reading again.
  const size_t reads = server_->count("ztrginfolist_get");
  expect([](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page(0).cur_sel(207), kMonday);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(run(0), S_OK);
  EXPECT_EQ(server_->count("ztrginfolist_get"), reads);
  // The second script changes nothing itself; the two writes are the weekdays picked before the
  // Cancel, still different from what was read.
  EXPECT_EQ(log, (std::vector<std::string>{"set 1@0", "set 1@1"}));
}

// Only group 2 changes, so only positions 2 and 3 are written, followed by the mask.
TEST_F(TimedTaskTest, TrunkAuthorisationWritesOnlyTheChangedRecordsAndTheSwitchesAsANewMask) {
  Start();
  tasks[2] = trunk(2, 1, 7, 30, kMonday, kFriday);
  tasks[3] = trunk(2, 2, 18, 0, kMonday, kFriday);
  // 0xF2 has bit 1 set and bits 0 and 2 clear. The three clicks turn these round to give 5, and
  // the upper bits 0xF0 are not carried over, so the log shows mask 5 and not 245.
  mask.ztrginfoexmask = 0xF2;
  expect([](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.cur_sel(215), kMonday);
    EXPECT_EQ(page.check_state(IDC_AB_MASK1), 1);
    EXPECT_EQ(page.text(IDC_AB_MASK0), "2.01");
    EXPECT_NE(page.text(1220).find("instead of level 1"), std::string::npos) << page.text(1220);  // the feature's text
    page.click(IDC_AB_MASK0);
    page.click(IDC_AB_MASK1);
    page.click(IDC_AB_MASK2);
    // One Delete clears both the up and the down record of the group, hence two set entries.
    page.click(IDC_AB_DELETE2);  // group 2 cleared at once
    EXPECT_EQ(page.cur_sel(215), 0);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(run(), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"set 1@2", "set 1@3", "mask 5"}));
  EXPECT_EQ(tasks[2].intervall.uhrzeit.std, 0u);
  EXPECT_EQ(tasks[2].intervall.von, VS_WDAY_NONE);
}

TEST_F(TimedTaskTest, IncompleteWeekdaysKeepThePageWithTheFocusOnTheMarkedBox) {
  Start();
  const struct {
    std::vector<std::pair<int, int>> picks;  // box, weekday
    const char* message;
    int focus;
  } cases[] = {
      {{{207, kMonday}}, "second weekday", 208},
      {{{208, kMonday}}, "second weekday", 207},
      {{{207, kMonday}, {208, kFriday}}, "in pairs", 210},
      {{{210, kMonday}, {211, kFriday}}, "in pairs", 207},
      {{{215, kMonday}, {216, kSunday}, {217, kMonday}}, "second weekday", 218},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.focus);
    expect([&](ui::PropertySheet& sheet) {
      for (auto [box, day] : c.picks) sheet.page(0).select(box, day);
      // Leaving the page runs the check; a refusal keeps the page active and sets the focus.
      EXPECT_FALSE(sheet.select_page(1));
      EXPECT_EQ(sheet.page(0).focus(), c.focus);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
    });
    host.expect_message(c.message, ui::IDOK);
    // A new object for each case, since the shared one would bring along the picks of the case
    // before.
    com::ComPtr<Ferovan::IFrvZtrgDialog> d;
    ASSERT_EQ(CZtrgDialog::create(nullptr, Ferovan::IFrvZtrgDialog::iid, d.put_void()), S_OK);
    EXPECT_EQ(d->DoModal(0), S_FALSE);
    EXPECT_EQ(host.pending(), 0u);
  }
  EXPECT_TRUE(log.empty());
}

// A failed write must leave the change pending, so that the same page can send it again without a
// new edit.
TEST_F(TimedTaskTest, AFailedWriteOnOkKeepsTheSheetOpenAndTheSystemUnchanged) {
  Start();
  fail_set = true;
  const auto before = tasks;
  expect([this](ui::PropertySheet& sheet) {
    sheet.page(0).set_time(203, 3600);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    EXPECT_TRUE(sheet.page(0).modified());
    // Switched inside the script because the sheet is still open; the handler reads the flag at
    // the next write.
    fail_set = false;  // the next Apply offers the same change again
    EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  host.expect_message("", ui::IDOK);  // the server's error
  EXPECT_EQ(run(), S_OK);  // Cancel after an Apply that wrote
  // The refused first attempt left no entry, so the single one comes from the Apply.
  EXPECT_EQ(log, (std::vector<std::string>{"set 1@0"}));
  fail_set = true;
  // Takes back what the Apply stored, so that the final comparison covers the failing run alone.
  tasks = before;
  // Only failures: not S_OK, and the list as it was.
  com::ComPtr<Ferovan::IFrvZtrgDialog> d;
  ASSERT_EQ(CZtrgDialog::create(nullptr, Ferovan::IFrvZtrgDialog::iid, d.put_void()), S_OK);
  expect([](ui::PropertySheet& sheet) {
    sheet.page(0).set_time(203, 7200);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  host.expect_message("", ui::IDOK);
  EXPECT_EQ(d->DoModal(0), S_FALSE);
  EXPECT_EQ(std::memcmp(tasks.data(), before.data(), sizeof(vs_ztrginfoX_t) * tasks.size()), 0);
  EXPECT_EQ(host.pending(), 0u);
}

// Calls the write step directly, without a sheet. All three records differ from what was read, so
// the missing third write shows that the unknown type stopped the loop and not that there was
// nothing to write.
TEST_F(TimedTaskTest, AnUnknownTaskTypeStopsTheWriteWithAMessage) {
  Start();
  ZtrgSequence read = {trunk(1, 1), task(static_cast<vs_ztrgtyp_t>(9), 0, 0, 0, 0, 0), trunk(1, 2)};
  ZtrgSequence edited = read;
  edited[0].intervall.uhrzeit.std = 4;
  edited[1].intervall.uhrzeit.std = 5;
  edited[2].intervall.uhrzeit.std = 6;
  host.expect_message("unknown type 9", ui::IDOK);
  EXPECT_FALSE(ZtrgInfoVectorApply{}(read, edited, nullptr));
  EXPECT_EQ(log, (std::vector<std::string>{"set 1@0"}));  // what came before stays written
  EXPECT_EQ(host.pending(), 0u);
}

// An hour of 25 is planted in one record of each page in turn, and the dialog opens on that page
// so that the bad time is met while it is being made.
TEST_F(TimedTaskTest, AStoredTimeThatIsNoTimeIsReportedOnceAndEndsTheSheet) {
  Start(13, true);
  tenants_separated = per_tenant_calls = true;
  const struct {
    int page;
    vs_ztrginfoX_t key;
  } cases[] = {{0, trunk(1, 2)}, {1, ddi(2, 3, 2)}, {2, variant(1, 1)}, {3, reset()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    // Restores the full list, so the bad hour of the previous case is gone and exactly one record
    // is wrong.
    tasks = all_tasks();
    find(c.key)->intervall.uhrzeit.std = 25;
    com::ComPtr<Ferovan::IFrvZtrgDialog> d;
    ASSERT_EQ(CZtrgDialog::create(nullptr, Ferovan::IFrvZtrgDialog::iid, d.put_void()), S_OK);
    d->SetStartPage(c.page);
    host.expect_message("25:0:0", ui::IDOK);  // the one box, while the page is made
    // The sheet has already ended when the script gets it, so there is nothing to press.
    expect([](ui::PropertySheet& sheet) { EXPECT_TRUE(sheet.ended()); });
    EXPECT_EQ(d->DoModal(0), S_FALSE);
    EXPECT_EQ(host.pending(), 0u);
  }
  EXPECT_EQ(server_->count("ztrginfo2_set"), 0u);
}

// Version 6 makes the call-variant page ask for the feature, and the fake refuses it. The refusal
// is not logged, so an empty log also shows that no task was written.
TEST_F(TimedTaskTest, AFailedFeatureReadOfTheCallVariantPageIsReportedOnceAndEndsTheSheet) {
  Start(6);
  fail_lm = true;
  host.expect_message("", ui::IDOK);
  expect([](ui::PropertySheet& sheet) { EXPECT_TRUE(sheet.ended()); });
  EXPECT_EQ(run(2), S_FALSE);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_TRUE(log.empty());
}

// Window 1 starts with bar and release records at positions 4 and 5, window 2 is empty.
TEST_F(TimedTaskTest, DdiBarringChecksEachWindowInOrderAndDeleteClearsOneWindow) {
  Start();
  *find(ddi(1, 1, 1)) = ddi(1, 1, 1, 22, 0, kMonday, kFriday);
  *find(ddi(1, 1, 2)) = ddi(1, 1, 2, 6, 0, kMonday, kFriday);
  expect([](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(1);
    EXPECT_EQ(page.cur_sel(227), kMonday);
    page.select(235, kMonday);  // group 1, window 2: bar line complete, release empty
    page.select(240, kSunday);
    // Window 1 is complete and passes; window 2 has a bar line without its release line, so the
    // focus lands on the first release box, 236.
    EXPECT_FALSE(sheet.select_page(0));
    EXPECT_EQ(page.focus(), 236);
    page.click(212);  // window 1 cleared
    EXPECT_EQ(page.cur_sel(227), 0);
    // Emptying window 2 again lets OK pass its check, and since it then equals what was read, the
    // log holds only positions 4 and 5.
    page.select(235, 0);
    page.select(240, 0);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  host.expect_message("in pairs", ui::IDOK);
  EXPECT_EQ(run(1), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"set 2@4", "set 2@5"}));
  EXPECT_EQ(find(ddi(1, 1, 1))->intervall.von, VS_WDAY_NONE);
  EXPECT_EQ(find(ddi(1, 1, 2))->intervall.uhrzeit.std, 0u);
}

// Version 2 shows no tenant tabs even with both features on, version 5 shows four tabs with two
// rows, and version 6 with the features off shows eight rows and no tabs.
TEST_F(TimedTaskTest, CallVariantsShowTenantTabsAndRowsByVersionAndStoreATenantBeforeSwitching) {
  const struct {
    unsigned version;
    bool features;
    int tabs, rows;
    const char* first_label;
  } cases[] = {{2, true, 0, 2, "&Change up"}, {5, true, 4, 2, "&Change up"}, {6, false, 0, 8, "1."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    Start(c.version);
    tenants_separated = per_tenant_calls = c.features;
    tasks = all_tasks();
    *find(variant(3, 2)) = variant(3, 2, 17, kMonday, kFriday, 4);
    // The log outlives the TearDown and SetUp at the end of the loop, so each pass empties it.
    log.clear();
    com::ComPtr<Ferovan::IFrvZtrgDialog> d;
    ASSERT_EQ(CZtrgDialog::create(nullptr, Ferovan::IFrvZtrgDialog::iid, d.put_void()), S_OK);
    d->SetStartPage(2);
    d->SetTenant(5);  // out of range: tenant 1
    expect([&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(2);
      EXPECT_EQ(static_cast<int>(page.ctl(IDC_AV_TABS).items.size()), c.tabs);
      EXPECT_EQ(page.ctl(331).visible, c.rows == 8);
      EXPECT_EQ(page.text(335), c.first_label);
      page.select(304, kSunday);
      page.select(305, kSunday);
      page.select(306, 9);
      if (c.tabs) {
        EXPECT_EQ(page.cur_sel(IDC_AV_TABS), 0);
        // Tabs count from 0, so 2 is tenant 3, whose second row was programmed above. Row 1 of
        // tenant 1 was picked just before and must be stored by this switch, as the check after
        // DoModal looks for it there.
        page.select(IDC_AV_TABS, 2);
        EXPECT_EQ(page.cur_sel(308), kMonday);
        EXPECT_EQ(page.cur_sel(310), 4);
      }
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    EXPECT_EQ(d->DoModal(0), S_OK);
    const vs_ztrginfoX_t* row1 = find(variant(1, 1));
    EXPECT_EQ(row1->intervall.von, VS_WDAY_SUNDAY);
    EXPECT_EQ(row1->var, 9u);
    // The feature is read once from version 3 on, also when it turns out to be off, as with
    // version 6 here.
    EXPECT_EQ(std::count(log.begin(), log.end(), "lm 88"), c.version >= 3 ? 1 : 0);
    // Each pass needs a server of another version, so the fixture is taken down and set up by
    // hand; the last SetUp is matched by the TearDown that the test framework runs.
    TearDown();
    SetUp();
  }
}

// The version number alone must not decide: the one-time controls stay hidden and the later list
// is never requested.
TEST_F(TimedTaskTest, ResetOffersTheOneTimeMomentOnlyWhenTheServerAnswersTheLaterInterface) {
  Start(13, false);  // version 13, but a server without ITelvo13
  expect([](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(3);
    EXPECT_FALSE(page.ctl(IDC_RS_ONCE).visible);
    EXPECT_FALSE(page.ctl(IDC_RS_DATE).visible);
    EXPECT_FALSE(page.ctl(IDC_RS_ONETIME).visible);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(run(3), S_FALSE);
  EXPECT_EQ(server_->count("ztrginfo2list_get"), 0u);
}

TEST_F(TimedTaskTest, AOneTimeResetIsStoredAsLocalWallClockTimeAndReadBack) {
  // Central European rules give the July date an offset of UTC+2, so a mix-up of wall-clock time
  // and instant shows as a difference of 7200 seconds.
  UseTimeZone("CET-1CEST,M3.5.0,M10.5.0/3");
  Start(13, true);
  *find(reset()) = reset(4, 0, kMonday, kSunday);
  // 15 July 2026 02:30 local summer time is the wall-clock count of that date and time.
  std::tm wall{};
  // Years count from 1900 and months from 0, so 126 and 6 stand for July 2026.
  wall.tm_year = 126;
  wall.tm_mon = 6;
  wall.tm_mday = 15;
  wall.tm_hour = 2;
  wall.tm_min = 30;
  // timegm reads the fields as UTC, which gives the wall-clock count without any offset; the
  // instant is 00:30 UTC, two hours less.
  const int64_t wall_seconds = timegm(&wall);
  const int64_t instant = wall_seconds - 2 * 3600;  // UTC+2 in summer
  expect([&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(3);
    EXPECT_EQ(page.check_state(IDC_RS_REPEAT), 1);
    EXPECT_FALSE(page.is_enabled(IDC_RS_DATE));
    page.click(IDC_RS_ONCE);
    EXPECT_FALSE(page.is_enabled(IDC_RS_FROM));
    // The controls work with real instants, while the record stores the wall-clock count, so the
    // dialog has to convert in both directions.
    page.set_time(IDC_RS_DATE, instant);
    page.set_time(IDC_RS_TIME, instant);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(run(3), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"set2 5@49"}));
  const vs_ztrginfoX_t stored = *find(reset());
  EXPECT_EQ(stored.einmaldatum, static_cast<unsigned>(wall_seconds));
  // Choosing the one-time moment drops the repeating schedule of 04:00, Monday to Sunday, that was
  // stored before.
  EXPECT_EQ(stored.intervall.von, VS_WDAY_NONE);
  EXPECT_EQ(stored.intervall.uhrzeit.std, 0u);
  // A new dialog reads the moment back through the later list and shows the same instant.
  com::ComPtr<Ferovan::IFrvZtrgDialog> d;
  ASSERT_EQ(CZtrgDialog::create(nullptr, Ferovan::IFrvZtrgDialog::iid, d.put_void()), S_OK);
  d->SetStartPage(3);
  expect([&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(3);
    EXPECT_EQ(page.check_state(IDC_RS_ONCE), 1);
    EXPECT_EQ(page.ctl(IDC_RS_DATE).datetime, instant);
    EXPECT_EQ(page.ctl(IDC_RS_TIME).datetime, instant);
    page.click(IDC_RS_REPEAT);  // back to weekdays: the moment goes
    page.select(IDC_RS_FROM, kMonday);
    page.select(IDC_RS_TO, kFriday);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(d->DoModal(0), S_OK);
  EXPECT_EQ(find(reset())->einmaldatum, 0u);
  EXPECT_EQ(find(reset())->intervall.bis, VS_WDAY_FRIDAY);
  // Each of the two dialogs read the list for itself, so the moment shown the second time came
  // from the server.
  EXPECT_GE(server_->count("ztrginfo2list_get"), 2u);
}

// Without ITelvo13 the one-time choice has no date, only a first weekday, and the record goes
// through the older 48-byte write.
TEST_F(TimedTaskTest, ResetOnVersion12StoresAOneTimeDayWithoutALastWeekdayAndDeleteClearsIt) {
  Start(12);
  expect([](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(3);
    EXPECT_TRUE(page.ctl(IDC_RS_ONETIME).visible);
    EXPECT_FALSE(page.ctl(IDC_RS_ONCE).visible);
    page.select(IDC_RS_FROM, kSunday);
    page.click(IDC_RS_ONETIME);
    EXPECT_FALSE(page.is_enabled(IDC_RS_TO));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
    page.click(IDC_RS_DELETE);
    EXPECT_EQ(page.cur_sel(IDC_RS_FROM), 0);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));  // cleared: no check after Delete
  });
  EXPECT_EQ(run(3), S_OK);
  // One entry comes from the Apply and one from the OK after Delete, which differs from the state
  // the Apply had stored.
  EXPECT_EQ(log, (std::vector<std::string>{"set 5@49", "set 5@49"}));
  EXPECT_EQ(find(reset())->intervall.von, VS_WDAY_NONE);
}

}  // namespace
}  // namespace timedtask_test
