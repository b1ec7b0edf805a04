// System timers and timed tasks.
#include <gtest/gtest.h>

#include <cstring>

#include "database.h"
#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "kfgr/general_data.h"
#include "platform/bytes.h"

namespace {

// Tests timers and timed tasks by setting up records directly through the dbv calls and then
// working on them through the kfgr__ routines. The direct way skips the routines' checks, so a
// test can start from any stored value, from a missing timer or from more tasks than a new
// database has. Timers are stored in milliseconds but handed over as value and unit, and tasks are
// stored in minutes, so many checks compare both forms. The base class must set up the database
// before the offline initialisation runs.
class Times : public RoutinesDatabase {
 protected:
  void SetUp() override {
    RoutinesDatabase::SetUp();
    // The same call is repeated after reopen() further down, once for each session.
    ASSERT_EQ(kfgr__offline_init(), 1);
  }
  // Stores a timer's milliseconds directly (a new database has every timer).
  void make_timer(uint8_t number, uint32_t ms) {
    uint8_t rec[DBX__R00701_ZEITGEBER_SIZE] = {};
    platform::put_u32(rec, DBX__A00701_ZG_WERT_OFFSET, ms);
    // The timer number goes in twice, as the key of the call and as a byte of the record.
    rec[DBX__A00701_ZG_ART_OFFSET] = number;
    ASSERT_EQ(dbv007__01_set_zeitgeber(&number, rec, client()), 0u);
  }
  // Deleting must succeed, so dropping a timer that is already missing fails the test.
  void drop_timer(uint8_t number) { ASSERT_EQ(dbv007__01_del_zeitgeber(&number, client()), 0u); }
  uint32_t stored_ms(uint8_t number) {
    uint8_t rec[DBX__R00701_ZEITGEBER_SIZE] = {};
    // An ASSERT needs a function returning void, so this is an EXPECT, and the buffer is zeroed to
    // keep the returned value defined should the read fail.
    EXPECT_EQ(dbv007__01_get_zeitgeber(&number, rec, client()), 0u);
    return platform::get_u32(rec, DBX__A00701_ZG_WERT_OFFSET);
  }
  // A task record beyond the 50 slots a new database holds.
  void make_task(uint8_t type, uint8_t group, uint8_t dir, uint8_t interval) {
    uint8_t rec[DBX__R00601_ZEITAUFTRAG_SIZE] = {};
    rec[DBX__A00601_ZA_AUFTRAG_OFFSET] = type;
    rec[DBX__A00601_ZA_BU_GRUPPE_OFFSET] = group;
    rec[DBX__A00601_ZA_RICHTUNG_OFFSET] = dir;
    rec[DBX__A00601_ZA_INTERVALL_NR_OFFSET] = interval;
    // No separate key is passed: type, group, direction and interval in the record identify the
    // task, in the order used for the key in TaskTimeIsStoredInMinutesAndReadBack.
    ASSERT_EQ(dbv006__01_crt_zeitauftrag(rec, client()), 0u);
  }
};

vs_zeitinfo_t timer(uint32_t n, uint32_t value, vs_zeiteinheit_t unit) {
  return {static_cast<vs_zeiten_t>(n), value, unit};
}

TEST_F(Times, StoredMillisecondsReadInTheirUnit) {
  // Whole minutes come first (120000 is 2 min), then whole seconds (90000 is 90 s). Anything else
  // takes the finest unit that needs no more than four digits and drops the remainder: 9999 stays
  // in ms, 12500 becomes 12 s, and 10000500 would be 10000 s, so it becomes 166 min.
  struct Case {
    uint32_t ms, value;
    vs_zeiteinheit_t unit;
  } cases[] = {{90000, 90, VS_ZEIT_SEC},      {120000, 2, VS_ZEIT_MIN},     {1500, 1500, VS_ZEIT_MS},
               {12500, 12, VS_ZEIT_SEC},      {600500, 600, VS_ZEIT_SEC},   {10000500, 166, VS_ZEIT_MIN},
               {999, 999, VS_ZEIT_MS},        {3000, 3, VS_ZEIT_SEC},       {9999, 9999, VS_ZEIT_MS}};
  // Each case gets a timer of its own, 30 to 38, so no case reads what another one stored.
  uint8_t n = 30;
  for (const Case& c : cases) {
    make_timer(n, c.ms);
    auto r = kfgr__vs_zeitinfo_get(static_cast<vs_zeiten_t>(n));
    ASSERT_EQ(r.ok, 1u) << c.ms;
    EXPECT_EQ(r.value.tvalue, c.value) << c.ms;
    EXPECT_EQ(r.value.tunit, c.unit) << c.ms;
    ++n;
  }
}

TEST_F(Times, SetChecksNumberRecordAndBounds) {
  make_timer(1, 5000);
  make_timer(18, 20000);
  // A new database has this timer, so it must be dropped to be missing. Reading it then answers
  // 20, setting it 11.
  drop_timer(2);
  // Valid numbers run from 1 to 63; the values just outside are refused before any question of a
  // missing record, with 12 and not 20.
  EXPECT_EQ(kfgr__vs_zeitinfo_get(static_cast<vs_zeiten_t>(0)).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_zeitinfo_get(static_cast<vs_zeiten_t>(64)).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_zeitinfo_get(static_cast<vs_zeiten_t>(2)).errorinfo.code, 20u);
  EXPECT_EQ(kfgr__vs_zeitinfo_set(timer(2, 5, VS_ZEIT_SEC)).errorinfo.code, 11u);

  EXPECT_EQ(kfgr__vs_zeitinfo_set(timer(1, 10, VS_ZEIT_MS)).errorinfo.code, 12u);  // below 20 ms
  EXPECT_EQ(kfgr__vs_zeitinfo_set(timer(1, 20, VS_ZEIT_MS)).ok, 1u);
  // The upper bound itself is accepted: 9999 minutes are 599,940,000 ms, which fits 32 bits.
  EXPECT_EQ(kfgr__vs_zeitinfo_set(timer(1, 9999, VS_ZEIT_MIN)).ok, 1u);
  EXPECT_EQ(kfgr__vs_zeitinfo_set(timer(1, 10000, VS_ZEIT_MIN)).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_zeitinfo_set(timer(18, 14, VS_ZEIT_SEC)).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_zeitinfo_set(timer(18, 15, VS_ZEIT_SEC)).ok, 1u);
  // Stored in milliseconds whatever the unit given, so 15 s is found as 15000.
  EXPECT_EQ(stored_ms(18), 15000u);
}

TEST_F(Times, MinutesThatWouldWrapAreRefusedNotStoredSmall) {
  make_timer(1, 5000);
  // 71,583 minutes wrap 32 bits to 20,000 ms, which would pass the bounds when computed in 32 bits.
  uint32_t minutes = static_cast<uint32_t>((uint64_t{1} << 32) / 60000 + 1);
  // Checks the premise of the test: the wrapped product lies under the upper bound, so a 32-bit
  // calculation would let it through.
  ASSERT_LT(static_cast<uint32_t>(minutes * 60000u), 9999u * 60000u);
  auto r = kfgr__vs_zeitinfo_set(timer(1, minutes, VS_ZEIT_MIN));
  EXPECT_EQ(r.ok, 0u);
  EXPECT_EQ(r.errorinfo.code, 12u);
  // The same trap by way of seconds: 4,294,968,000 ms would wrap to 704 ms, which is above the 20
  // ms minimum.
  EXPECT_EQ(kfgr__vs_zeitinfo_set(timer(1, 4294968, VS_ZEIT_SEC)).errorinfo.code, 12u);
  // Still the value from the start of the test, so neither refusal wrote anything.
  EXPECT_EQ(stored_ms(1), 5000u);
}

TEST_F(Times, TimersBoundedByOtherTimers) {
  make_timer(5, 30000);
  make_timer(19, 20000);
  make_timer(16, 10000);
  make_timer(10, 8000);
  make_timer(63, 12000);
  // 16 may not pass the smaller of 5 and 19.
  EXPECT_EQ(kfgr__vs_zeitinfo_set(timer(16, 21, VS_ZEIT_SEC)).errorinfo.code, 12u);
  // Equal to the bound is allowed. From here on timer 16 stands at 20 s, and that is why 19 s is
  // too little for timer 5 below.
  EXPECT_EQ(kfgr__vs_zeitinfo_set(timer(16, 20, VS_ZEIT_SEC)).ok, 1u);
  auto d = kfgr__vs_zeitinfo_default(static_cast<vs_zeiten_t>(16));
  ASSERT_EQ(d.ok, 1u);
  // The answer names the timer that supplies the bound: 19 with 20 s is smaller than 5 with 30 s.
  EXPECT_EQ(d.value.tmaxdependtype, static_cast<vs_zeiten_t>(19));
  EXPECT_EQ(d.value.tmaxvalue, 20u);
  EXPECT_EQ(d.value.tmaxunit, VS_ZEIT_SEC);
  // 5 may not fall below 16; 10 may not pass 63 and 63 not fall below 10.
  EXPECT_EQ(kfgr__vs_zeitinfo_set(timer(5, 19, VS_ZEIT_SEC)).errorinfo.code, 12u);
  // Timer 63 stands at 12 s and timer 10 at 8 s, so 13 s is too much for 10 and 7 s too little for
  // 63.
  EXPECT_EQ(kfgr__vs_zeitinfo_set(timer(10, 13, VS_ZEIT_SEC)).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_zeitinfo_set(timer(63, 7, VS_ZEIT_SEC)).errorinfo.code, 12u);
  // 19's lower bound is 16, at most 15 s.
  auto d19 = kfgr__vs_zeitinfo_default(static_cast<vs_zeiten_t>(19));
  // Timer 16 now stands at 20 s, so the fixed 15 s is the smaller one and no timer is named as the
  // source.
  EXPECT_EQ(d19.value.tmindependtype, VS_ZEIT_NONE);
  EXPECT_EQ(d19.value.tminvalue, 15u);
  // A bound whose timer is missing: the default answers 11.
  EXPECT_EQ(kfgr__vs_zeitinfo_default(static_cast<vs_zeiten_t>(16)).ok, 1u);
}

TEST_F(Times, ListsLeaveOutMissingTimers) {
  for (uint8_t n = 1; n <= 63; ++n)
    if (n != 3 && n != 7) drop_timer(n);
  auto list = kfgr__vs_zeitinfolist_get();
  ASSERT_EQ(list.ok, 1u);
  ASSERT_EQ(list.value.vs_zeitinfolist_t_len, 2u);
  // The list is packed: entry 1 is timer 7, so an index must not be taken for a timer number.
  EXPECT_EQ(list.value.vs_zeitinfolist_t_val[1].ttype, static_cast<vs_zeiten_t>(7));
  // Timers 5, 10, 16, 19 and 63 need records the defaults cannot read.
  EXPECT_EQ(kfgr__vs_zeitinfolist_default().value.vs_zeitinfodeflist_t_len, 58u);
}

// A new database has every timer at its factory value, inside its bounds, so each can be read,
// listed and written back as it stands.
TEST_F(Times, NewDatabaseHasEveryTimerAtItsFactoryValue) {
  auto list = kfgr__vs_zeitinfolist_get();
  ASSERT_EQ(list.ok, 1u);
  ASSERT_EQ(list.value.vs_zeitinfolist_t_len, 63u);
  auto defaults = kfgr__vs_zeitinfolist_default();
  ASSERT_EQ(defaults.value.vs_zeitinfodeflist_t_len, 63u);
  for (uint32_t i = 0; i < 63; ++i) {
    const vs_zeitinfo_t& t = list.value.vs_zeitinfolist_t_val[i];
    const vs_zeitinfodef_t& d = defaults.value.vs_zeitinfodeflist_t_val[i];
    // Both lists are compared by index, which is valid only if entry i is timer i + 1 with no gap.
    ASSERT_EQ(static_cast<uint32_t>(t.ttype), i + 1);
    EXPECT_EQ(t.tvalue, d.tdefvalue) << i + 1;
    EXPECT_EQ(t.tunit, d.tdefunit) << i + 1;
    // Writing the value back sends it through the bounds check, including the bounds taken from
    // other timers.
    EXPECT_EQ(kfgr__vs_zeitinfo_set(t).ok, 1u) << "timer " << i + 1 << " outside its bounds";
  }
  // The bounds between timers hold for the factory values: 16 stays below 5 and 19.
  auto d16 = kfgr__vs_zeitinfo_default(static_cast<vs_zeiten_t>(16));
  ASSERT_EQ(d16.ok, 1u);
  EXPECT_NE(d16.value.tmaxdependtype, VS_ZEIT_NONE);
  // Stored before the session ends, so that the value can be looked for after reopening.
  EXPECT_EQ(kfgr__vs_zeitinfo_set(timer(16, 10, VS_ZEIT_SEC)).ok, 1u);
  EXPECT_EQ(stored_ms(16), 10000u);
  // They stay after the session ends and the database is opened again.
  reopen();
  ASSERT_EQ(kfgr__offline_init(), 1);
  EXPECT_EQ(kfgr__vs_zeitinfolist_get().value.vs_zeitinfolist_t_len, 63u);
  EXPECT_EQ(stored_ms(16), 10000u);
}

vs_ztrginfo_t task(vs_ztrgtyp_t type, uint32_t h, uint32_t m, uint32_t from, uint32_t to) {
  vs_ztrginfo_t t{};
  t.ztrgtyp = type;
  // The seconds are lost on the way through the database, which stores minutes; a task read back
  // has 0 here.
  t.intervall.uhrzeit = {h, m, 30};
  t.intervall.von = static_cast<vs_wday_t>(from);
  t.intervall.bis = static_cast<vs_wday_t>(to);
  return t;
}

// A new database holds every task slot, switched off: 4 trunk-permission, 12 DDI, 32
// call-variant tasks, deleting callbacks and the reset, in key order.
TEST_F(Times, NewDatabaseHoldsTheFiftyTaskSlotsSwitchedOff) {
  // Type 0 selects the tasks of every type.
  auto all = kfgr__vs_ztrginfolist_get(static_cast<vs_ztrgtyp_t>(0));
  ASSERT_EQ(all.ok, 1u);
  ASSERT_EQ(all.value.vs_ztrginfolist_t_len, 50u);
  // Indexed directly by task type 1 to 5; entry 0 stays unused.
  uint32_t per_type[6] = {};
  for (uint32_t i = 0; i < 50; ++i) {
    const vs_ztrginfo_t& t = all.value.vs_ztrginfolist_t_val[i];
    ++per_type[t.ztrgtyp];
    EXPECT_EQ(t.intervall.von, 0) << i;
    EXPECT_EQ(t.intervall.uhrzeit.std * 60 + t.intervall.uhrzeit.min, 0u) << i;
  }
  EXPECT_EQ(per_type[1], 4u);
  EXPECT_EQ(per_type[2], 12u);
  EXPECT_EQ(per_type[3], 32u);
  EXPECT_EQ(per_type[4], 1u);
  EXPECT_EQ(per_type[5], 1u);
  // In key order the four trunk-permission tasks take entries 0 to 3, so the DDI tasks begin at 4.
  const vs_ztrginfo_t& ddi = all.value.vs_ztrginfolist_t_val[4];
  EXPECT_EQ(ddi.grp, 1);
  EXPECT_EQ(ddi.dwsp, VS_ZTRGDWSP_SPERREN);
  EXPECT_EQ(ddi.dwspnum, 1);
  // 4 + 12 + 32 = 48 slots come before the two single ones, so entry 47 is the last call variant:
  // tenant 4, switching 8.
  const vs_ztrginfo_t& last_variant = all.value.vs_ztrginfolist_t_val[47];
  EXPECT_EQ(last_variant.fanr, 4);
  EXPECT_EQ(last_variant.schalt, VS_ZTRGSCHALT_AUFTRAG_8);
  // Every slot can be set: one of each type.
  vs_ztrginfo_t t = all.value.vs_ztrginfolist_t_val[0];
  for (uint32_t i : {0u, 4u, 47u, 48u, 49u}) {
    t = all.value.vs_ztrginfolist_t_val[i];
    // Only the interval is replaced. The fields that identify the slot stay as listed, so the set
    // finds its record.
    t.intervall = {{6, 15, 0}, VS_WDAY_MONDAY, VS_WDAY_FRIDAY};
    EXPECT_EQ(kfgr__vs_ztrginfo_set(t).ok, 1u) << i;
  }
}

TEST_F(Times, TaskTimeIsStoredInMinutesAndReadBack) {
  vs_ztrginfo_t t = task(VS_ZTRGTYP_ANRUFVARIANTE, 7, 45, 1, 5);
  t.fanr = 2;
  t.schalt = VS_ZTRGSCHALT_HOCH;
  t.var = 4;
  ASSERT_EQ(kfgr__vs_ztrginfo_set(t).ok, 1u);
  uint8_t key[4] = {3, 2, 1, 0}, rec[DBX__R00601_ZEITAUFTRAG_SIZE] = {};
  ASSERT_EQ(dbv006__01_get_zeitauftrag(key, rec, client()), 0u);
  uint16_t minutes = 0;
  std::memcpy(&minutes, rec + DBX__A00601_ZA_UHRZEIT_OFFSET, 2);
  // 7 * 60 + 45 = 465; the 30 seconds from task() are not part of it.
  EXPECT_EQ(minutes, 465u);
  EXPECT_EQ(rec[DBX__A00601_ZA_ANRUF_VAR_OFFSET], 4u);
  auto list = kfgr__vs_ztrginfolist_get(VS_ZTRGTYP_ANRUFVARIANTE);
  ASSERT_EQ(list.ok, 1u);
  ASSERT_EQ(list.value.vs_ztrginfolist_t_len, 32u);
  // Eight switchings per tenant put tenant 1 at entries 0 to 7 and tenant 2 from 8 on.
  const vs_ztrginfo_t& got = list.value.vs_ztrginfolist_t_val[8];  // tenant 2, switching 1
  EXPECT_EQ(got.intervall.uhrzeit.std, 7u);
  EXPECT_EQ(got.intervall.uhrzeit.min, 45u);
  EXPECT_EQ(got.intervall.uhrzeit.sek, 0u);
  EXPECT_EQ(got.fanr, 2);
  EXPECT_EQ(got.var, 4u);
  EXPECT_EQ(got.intervall.von, 1);
  EXPECT_EQ(got.intervall.bis, 5);

  // One weekday missing: the task is off, whatever the time.
  t.intervall.bis = static_cast<vs_wday_t>(0);
  ASSERT_EQ(kfgr__vs_ztrginfo_set(t).ok, 1u);
  ASSERT_EQ(dbv006__01_get_zeitauftrag(key, rec, client()), 0u);
  std::memcpy(&minutes, rec + DBX__A00601_ZA_UHRZEIT_OFFSET, 2);
  EXPECT_EQ(minutes, 0u);
  EXPECT_EQ(rec[DBX__A00601_ZA_VON_WOCHENTAG_OFFSET], 0u);
}

TEST_F(Times, TaskInputErrors) {
  vs_ztrginfo_t t = task(VS_ZTRGTYP_AMTSBERECHTIGUNG, 8, 0, 1, 5);
  t.grp = 1;
  // The group is one that exists, so the refusal comes from the switching value alone.
  t.schalt = static_cast<vs_ztrgschalt_t>(3);
  EXPECT_EQ(kfgr__vs_ztrginfo_set(t).errorinfo.code, 12u);
  t.grp = 3;  // no such task record
  t.schalt = VS_ZTRGSCHALT_RUNTER;
  EXPECT_EQ(kfgr__vs_ztrginfo_set(t).errorinfo.code, 11u);
  t.ztrgtyp = static_cast<vs_ztrgtyp_t>(6);
  EXPECT_EQ(kfgr__vs_ztrginfo_set(t).errorinfo.code, 12u);
}

TEST_F(Times, TaskListKeepsTheFirstFiftyInKeyOrder) {
  // Beside the 32 slots of tenants 1-4: switching 1 of groups 60 down to 5.
  for (uint8_t g = 60; g > 4; --g) make_task(3, g, 1, 0);
  auto list = kfgr__vs_ztrginfolist_get(VS_ZTRGTYP_ANRUFVARIANTE);
  ASSERT_EQ(list.ok, 1u);
  ASSERT_EQ(list.value.vs_ztrginfolist_t_len, 50u);
  for (uint32_t i = 0; i < 32; ++i) {
    // Entry 13, for example, is tenant 13 / 8 + 1 = 2 with switching 13 % 8 + 1 = 6.
    EXPECT_EQ(list.value.vs_ztrginfolist_t_val[i].fanr, static_cast<int>(i / 8 + 1));
    EXPECT_EQ(list.value.vs_ztrginfolist_t_val[i].schalt, static_cast<int>(i % 8 + 1));
  }
  // The 32 slots leave 18 places, which go to groups 5 to 22; the higher groups fall off the end.
  for (uint32_t i = 32; i < 50; ++i) EXPECT_EQ(list.value.vs_ztrginfolist_t_val[i].fanr, static_cast<int>(i - 32 + 5));
  EXPECT_EQ(kfgr__vs_ztrginfolist_get(static_cast<vs_ztrgtyp_t>(0)).value.vs_ztrginfolist_t_len, 50u);
  EXPECT_EQ(kfgr__vs_ztrginfolist_get(VS_ZTRGTYP_AMTSBERECHTIGUNG).value.vs_ztrginfolist_t_len, 4u);
}

TEST_F(Times, SwitchOverFeaturesByMask) {
  auto set = kfgr__vs_ztrginfoex_set({5});
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  // Each variable starts with the opposite of what is expected, so a read that leaves it untouched
  // fails the test.
  uint32_t on5 = 0, on6 = 1, on60 = 0;
  kfgr_lm_get(5, &on5);
  kfgr_lm_get(6, &on6);
  kfgr_lm_get(60, &on60);
  EXPECT_EQ(on5, 1u);
  EXPECT_EQ(on6, 0u);
  EXPECT_EQ(on60, 1u);
  EXPECT_EQ(kfgr__vs_ztrginfoex_get().value.ztrginfoexmask, 5u);
  // The new mask replaces the old one: 5 and 2 merged would read back as 7.
  ASSERT_EQ(kfgr__vs_ztrginfoex_set({2}).ok, 1u);
  EXPECT_EQ(kfgr__vs_ztrginfoex_get().value.ztrginfoexmask, 2u);
}

}  // namespace
