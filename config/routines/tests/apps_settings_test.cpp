// Application settings: computer-interface voice setting and macros, PIN codes and parameters,
// wake-up settings, music on hold and paging, against a real database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "dbv/recaccess.h"
#include "kfgr/app_settings.h"
#include "kfgr/applications.h"
#include "kfgr/general_data.h"
#include "kfgr/transaction.h"
#include "terminals_fixture.h"

namespace {

using platform::get_u32;

// Blanks the general-data records that the settings under test live in, so each test starts from
// known record contents and can compare the stored text byte by byte. NewDatabase below covers the
// case without these records.
class AppSettings : public TerminalsDatabase {
 protected:
  // The base set-up has to come first, because it provides the database that the blank records are
  // written to.
  void SetUp() override {
    TerminalsDatabase::SetUp();
    // By the raw checks further down, 32 holds the voice setting, 48 and 128 the PIN parameters,
    // 144 the wake-up text and 192 the paging number.
    for (uint16_t n : {32, 48, 128, 144, 192}) blank_general_data(n);
  }
  // Reads the whole record and cuts out len bytes from pos. The length is explicit, so blanks and
  // null bytes stay in the result. The caller must keep pos + len within KFGR_GP_DATA_SIZE, as
  // nothing here checks it.
  std::string gp(uint16_t number, size_t pos, size_t len) {
    uint8_t d[KFGR_GP_DATA_SIZE];
    EXPECT_EQ(kfgr_gp_read(number, d), 0u);
    return std::string(reinterpret_cast<char*>(d) + pos, len);
  }
  // Opens a transaction only to ask whether the engine really started one. Tests that depend on a
  // rollback skip themselves when it did not.
  static bool transactions_served() {
    kfgr_transaction probe;
    return probe.active();
  }
};

// ---- computer-interface voice setting and macros ----------------------------------------------

TEST_F(AppSettings, CiVoiceIsStoredAsOneCharacter) {
  // Each row gives the number written, the character expected in the record and the value read
  // back. 0 and 9 lie outside the four choices: they are accepted, stored as 'J' and read back as
  // VS_CIVOICEART_LASTRNR.
  struct Case {
    uint32_t art;
    char stored;
    vs_appcivoiceart_t read;
  } cases[] = {{1, 'N', VS_CIVOICEART_FIRSTRNR}, {2, 'J', VS_CIVOICEART_LASTRNR},
               {3, 'U', VS_CIVOICEART_DIVERT},   {4, 'B', VS_CIVOICEART_FIRSTRNR_DIVERT},
               {0, 'J', VS_CIVOICEART_LASTRNR},  {9, 'J', VS_CIVOICEART_LASTRNR}};
  for (const Case& c : cases) {
    // The cast carries numbers without an enumerator, such as 9, to the setter unchanged.
    vs_appcivoice2_t v{static_cast<vs_appcivoiceart_t>(c.art)};
    ASSERT_EQ(kfgr__vs_appcivoice2_set(v).ok, 1u) << c.art;
    // The setting occupies the single byte at position 13 of record 32.
    EXPECT_EQ(gp(32, 13, 1), std::string(1, c.stored)) << c.art;
    auto g = kfgr__vs_appcivoice2_get();
    ASSERT_EQ(g.ok, 1u);
    EXPECT_EQ(g.value.civoiceart, c.read) << c.art;
  }
}

// A database without the general-data records of these settings.
class NewDatabase : public TerminalsDatabase {};

// The reads come before any write, so they show that a missing record still gives an answer. The
// writes that follow must then work without the blank records that AppSettings prepares.
TEST_F(NewDatabase, SettingsAreReadableAndWritable) {
  EXPECT_EQ(kfgr__vs_appcivoice2_get().ok, 1u);
  EXPECT_EQ(kfgr__vs_apppinpar2_get().ok, 1u);
  EXPECT_EQ(kfgr__vs_appwecken2_get().ok, 1u);
  EXPECT_EQ(kfgr__vs_pagingallg_get().ok, 1u);
  vs_apppincode_t p{};
  p.pintyp = VS_PINTYP_PERSONAL;
  std::memcpy(p.pinnr.pinnr, "1234", 4);
  p.bindung = VS_BINDUNG_FREI;

  ASSERT_EQ(kfgr__vs_appcivoice2_set({VS_CIVOICEART_DIVERT}).ok, 1u);
  EXPECT_EQ(kfgr__vs_appcivoice2_get().value.civoiceart, VS_CIVOICEART_DIVERT);
  // The parameters are stored before the PIN is created because a code must have exactly the
  // digits set for its kind. The defaults ask for 4, which fits "1234".
  ASSERT_EQ(kfgr__vs_apppinpar2_set(kfgr__vs_apppinpar2_default().value).ok, 1u);
  EXPECT_EQ(kfgr__vs_apppinpar2_get().value.patienten_pin.stellen, 4u);
  EXPECT_EQ(kfgr__vs_apppincode_create(p).ok, 1u);
  ASSERT_EQ(kfgr__vs_appwecken2_set(kfgr__vs_appwecken2_default().value).ok, 1u);
  EXPECT_EQ(kfgr__vs_appwecken2_get().value.rufwieder, 3u);
  // An all-zero setting carries an empty application number, and storing it must succeed even with
  // no earlier entry.
  vs_pagingallg_t none{};
  ASSERT_EQ(kfgr__vs_pagingallg_set(none).ok, 1u);
  EXPECT_EQ(kfgr__vs_pagingallg_get().ok, 1u);
}

// Builds a macro argument. The struct starts zeroed, so a shorter text ends in a null, while one
// that fills the field has no terminator. Calls that only look up or delete use the number and
// leave the text at its default.
vs_appmakro2_t macro(uint32_t nr, const std::string& text = "M") {
  vs_appmakro2_t m{};
  m.nr = nr;
  std::memcpy(m.makro, text.data(), std::min(text.size(), sizeof m.makro));
  return m;
}

// Valid numbers are 0 to 199 and 1000 to 1199, and the loops test both edges of each range. Code
// 12 means a number out of range, 11 a missing macro or, on create, one that exists already, and
// 20 a delete that finds nothing.
TEST_F(AppSettings, MacroNumbersAndStatuses) {
  for (uint32_t nr : {0u, 199u, 1000u, 1199u}) {
    auto c = kfgr__vs_appmakro2_create(macro(nr, "dial " + std::to_string(nr)));
    ASSERT_EQ(c.ok, 1u) << nr;
    EXPECT_EQ(c.value.nr, nr);
    EXPECT_EQ(kfgr__vs_appmakro2_set(macro(nr, "new")).ok, 1u) << nr;
    EXPECT_STREQ(kfgr__vs_appmakro2_get(macro(nr)).value.makro, "new");
  }
  // 65536 + 5 has 5 in its low 16 bits. Cutting the number to 16 bits before the range check would
  // let it pass as macro 5.
  for (uint32_t nr : {200u, 999u, 1200u, 65536u + 5u}) {
    EXPECT_EQ(kfgr__vs_appmakro2_create(macro(nr)).errorinfo.code, 12u) << nr;
    EXPECT_EQ(kfgr__vs_appmakro2_set(macro(nr)).errorinfo.code, 12u) << nr;
  }
  EXPECT_EQ(kfgr__vs_appmakro2_get(macro(5)).errorinfo.code, 11u);
  // Macro 199 exists at this point, so this read would find it if the number were cut to 16 bits.
  // Reading reports an out-of-range number as missing, 11, where create and set answer 12.
  EXPECT_EQ(kfgr__vs_appmakro2_get(macro(65536u + 199u)).errorinfo.code, 11u);
  EXPECT_EQ(kfgr__vs_appmakro2_set(macro(5)).errorinfo.code, 11u);
  EXPECT_EQ(kfgr__vs_appmakro2_create(macro(199)).errorinfo.code, 11u);
  EXPECT_EQ(kfgr__vs_appmakro2_delete(macro(5)).errorinfo.code, 20u);
  ASSERT_EQ(kfgr__vs_appmakro2_delete(macro(199)).ok, 1u);
  EXPECT_EQ(kfgr__vs_appmakro2_get(macro(199)).errorinfo.code, 11u);

  // A text of 256 characters keeps its first 255.
  std::string full(256, 'x');
  // Marks index 254, the last character that is kept. The 'x' at index 255 is the one dropped, so
  // the text read back must end in 'y'.
  full[254] = 'y';
  ASSERT_EQ(kfgr__vs_appmakro2_create(macro(7, full)).ok, 1u);
  std::string back(kfgr__vs_appmakro2_get(macro(7)).value.makro);
  EXPECT_EQ(back.size(), 255u);
  EXPECT_EQ(back.back(), 'y');
}

// The macros are created with 1000 to 1009 first and 0 to 199 after them, so an ascending list
// cannot simply be the order of creation.
TEST_F(AppSettings, EveryMacroIsListedLowestNumberFirst) {
  std::vector<uint32_t> numbers;
  for (uint32_t nr = 1000; nr <= 1009; ++nr) numbers.push_back(nr);
  for (uint32_t nr = 0; nr <= 199; ++nr) numbers.push_back(nr);
  {
    kfgr_transaction batch;  // one commit for the fixture
    for (uint32_t nr : numbers) ASSERT_EQ(kfgr__vs_appmakro2_create(macro(nr, std::to_string(nr))).ok, 1u) << nr;
    ASSERT_EQ(batch.commit(), 0u);
  }
  auto l = kfgr__vs_appmakro2list_get();
  ASSERT_EQ(l.ok, 1u);
  ASSERT_EQ(l.value.vs_appmakro2list_t_len, 210u);  // the 201st and later are there too
  for (uint32_t i = 0; i < 210; ++i) {
    // Maps a list index to its macro number across the gap between the ranges: index 199 is macro
    // 199, index 200 is 1000 and index 209 is 1009.
    uint32_t want = i < 200 ? i : 1000 + (i - 200);
    EXPECT_EQ(l.value.vs_appmakro2list_t_val[i].nr, want);
    EXPECT_EQ(std::string(l.value.vs_appmakro2list_t_val[i].makro), std::to_string(want));
  }
}

// ---- PIN parameters and PIN codes ---------------------------------------------------------------

vs_apppinpar2_t params(uint32_t digits, vs_bool_t hidden_personal = vs_bool_false) {
  // Gives all three kinds the same number of digits but a different pattern of flags, so a mix-up
  // between kinds shows in the stored text. The third flag is the one that hides codes, and only
  // the personal kind takes it from the caller.
  vs_apppinpar2_t p{};
  p.personal_pin = {digits, vs_bool_true, vs_bool_false, hidden_personal, vs_bool_true};
  p.projekt_pin = {digits, vs_bool_false, vs_bool_true, vs_bool_false, vs_bool_false};
  p.patienten_pin = {digits, vs_bool_false, vs_bool_false, vs_bool_false, vs_bool_false};
  p.verbin2minuten = vs_bool_true;
  return p;
}

TEST_F(AppSettings, PinParametersRoundTripAsText) {
  vs_apppinpar2_t p = params(5);
  // The record has two characters for the digits, so 100 is stored and read back as 99.
  p.projekt_pin.stellen = 100;
  // 256 + 12 is 268. Only the low byte counts, which leaves 12, so this value is not capped to 99
  // as the 100 above is.
  p.patienten_pin.stellen = 256 + 12;  // the low 8 bits
  ASSERT_EQ(kfgr__vs_apppinpar2_set(p).ok, 1u);
  // Each kind takes six characters, two for right-aligned digits and four for J or N flags, with
  // four blanks before the next kind: 6 + 4 + 6 + 4 + 6 = 26.
  EXPECT_EQ(gp(128, 6, 26), " 5JNNJ    99NJNN    12NNNN");
  // verbin2minuten is kept apart from the other parameters, in record 48, so one set call writes
  // to two records.
  EXPECT_EQ(gp(48, 21, 1), "J");
  auto g = kfgr__vs_apppinpar2_get();
  ASSERT_EQ(g.ok, 1u);
  EXPECT_EQ(g.value.personal_pin.stellen, 5u);
  EXPECT_EQ(g.value.personal_pin.ueberwachung, vs_bool_true);
  EXPECT_EQ(g.value.personal_pin.trennen, vs_bool_true);
  EXPECT_EQ(g.value.projekt_pin.stellen, 99u);
  EXPECT_EQ(g.value.projekt_pin.verarbeitung, vs_bool_true);
  EXPECT_EQ(g.value.patienten_pin.stellen, 12u);
  EXPECT_EQ(g.value.verbin2minuten, vs_bool_true);

  // The defaults differ from the values stored just before (4 digits instead of 5, personal codes
  // hidden), so they are not an echo of the current setting.
  auto d = kfgr__vs_apppinpar2_default();
  ASSERT_EQ(d.ok, 1u);
  EXPECT_EQ(d.value.personal_pin.stellen, 4u);
  EXPECT_EQ(d.value.personal_pin.pinverdeckt, vs_bool_true);
  EXPECT_EQ(d.value.patienten_pin.stellen, 4u);
}

// Starts each PIN test with four-digit codes for every kind, no kind hidden, and a terminal
// numbered 201 that PINs can be bound to. The tests rely on all three: a code of another length is
// refused, and a hidden code reads back empty.
class Pins : public AppSettings {
 protected:
  void SetUp() override {
    AppSettings::SetUp();
    ASSERT_EQ(kfgr__vs_apppinpar2_set(params(4)).ok, 1u);
    ASSERT_EQ(kfgr__vs_eg_create2(info(digital_id_, 1, 1, "201", 6)).ok, 1u);
  }
  // Builds a PIN in a zeroed struct, so the copied code is null-terminated as long as it is
  // shorter than the field. The limit defaults to 0xFFFFFFFF, the value that a limit of 10000 also
  // reads back as.
  static vs_apppincode_t pin(const char* code, vs_pintyp_t type = VS_PINTYP_PERSONAL,
                             vs_bindung_t binding = VS_BINDUNG_FREI) {
    vs_apppincode_t p{};
    p.pintyp = type;
    std::memcpy(p.pinnr.pinnr, code, std::strlen(code));
    p.bindung = binding;
    p.limite = 0xFFFFFFFF;
    return p;
  }
  // An argument with nothing but the id filled in, which is enough for get and erase.
  static vs_apppincode_t by_id(uint32_t id) {
    vs_apppincode_t p{};
    p.pinid = id;
    return p;
  }
  // Checks with EXPECT because ASSERT cannot be used in a function that returns a value. On a
  // failure the test goes on with whatever id the result holds, so the message names the code and
  // the error.
  uint32_t create(const vs_apppincode_t& p) {
    auto r = kfgr__vs_apppincode_create(p);
    EXPECT_EQ(r.ok, 1u) << p.pinnr.pinnr << ": " << r.errorinfo.code;
    return r.value.pinid;
  }
  // Counts the PIN records in the database itself by taking a new census on each call. This shows
  // whether a refused or renewing call left a record behind.
  size_t pin_records() {
    auto c = census();
    return static_cast<size_t>(records(c, DBX__R21401_PIN));
  }
};

TEST_F(Pins, CreatedPinsReadBack) {
  // The letters are stored as the keys they stand for: a becomes * and b becomes #, so "1a2b"
  // reads back as "1*2#".
  vs_apppincode_t a = pin("1a2b");
  // 9999 is kept as a limit, while the 10000 used for the next PIN reads back as 0xFFFFFFFF.
  a.limite = 9999;
  std::memcpy(a.ktonr.ktonr, "4711", 4);
  a.verarbeitung = vs_bool_true;
  uint32_t id = create(a);
  ASSERT_NE(id, 0u);
  auto g = kfgr__vs_apppincode_get(by_id(id));
  ASSERT_EQ(g.ok, 1u);
  EXPECT_STREQ(g.value.pinnr.pinnr, "1*2#");
  EXPECT_EQ(g.value.limite, 9999u);
  EXPECT_STREQ(g.value.ktonr.ktonr, "4711");
  EXPECT_EQ(g.value.pintyp, VS_PINTYP_PERSONAL);
  EXPECT_EQ(g.value.bindung, VS_BINDUNG_FREI);
  EXPECT_EQ(g.value.verarbeitung, vs_bool_true);

  vs_apppincode_t b = pin("2222", VS_PINTYP_PROJEKT, VS_BINDUNG_RNR);
  b.limite = 10000;
  // Only the number is passed in. The terminal type checked below comes from the terminal that the
  // fixture created under 201.
  std::memcpy(b.egrnr.tlnrnr, "201", 3);
  g = kfgr__vs_apppincode_get(by_id(create(b)));
  ASSERT_EQ(g.ok, 1u);
  EXPECT_EQ(g.value.limite, 0xFFFFFFFFu);
  EXPECT_EQ(std::string(g.value.egrnr.tlnrnr, 3), "201");
  EXPECT_EQ(g.value.egtyp, VS_EGTYP_KEYTEL);

  vs_apppincode_t c = pin("3333", VS_PINTYP_PATIENT, VS_BINDUNG_KW);
  std::memcpy(c.kw.kw, "12345", 5);
  g = kfgr__vs_apppincode_get(by_id(create(c)));
  ASSERT_EQ(g.ok, 1u);
  EXPECT_STREQ(g.value.kw.kw, "12345");
  EXPECT_EQ(g.value.pintyp, VS_PINTYP_PATIENT);

  // The same code is free for another kind, taken for its own.
  EXPECT_NE(create(pin("1a2b", VS_PINTYP_PATIENT)), 0u);
  // This is the stored form of "1a2b", so the duplicate check must compare converted codes and not
  // the text as typed.
  EXPECT_EQ(kfgr__vs_apppincode_create(pin("1*2#")).errorinfo.code, 11u);
  EXPECT_EQ(kfgr__vs_apppincode_get(by_id(12345)).errorinfo.code, 11u);
}

TEST_F(Pins, RefusedCodesWriteNothing) {
  create(pin("1234"));
  // Counted after "1234" exists, since the last case needs that code to be taken. Every refusal
  // must leave this count as it is.
  const size_t before = pin_records();
  struct Case {
    vs_apppincode_t p;
    uint32_t code;
  } cases[] = {
      {pin("12345"), 12},                                                // longer than the kind's digits
      {pin("123"), 12},                                                  // shorter
      {pin("****"), 12},                                                 // no digit
      {pin("12x4"), 12},                                                 // a character no code holds
      {pin("5555", VS_PINTYP_NONE), 12},
      {pin("5555", VS_PINTYP_OHNE), 12},
      {pin("5555", VS_PINTYP_PERSONAL, VS_BINDUNG_NONE), 12},
      {pin("1234"), 11},                                                 // taken
  };
  for (const Case& c : cases) EXPECT_EQ(kfgr__vs_apppincode_create(c.p).errorinfo.code, c.code) << c.p.pinnr.pinnr;
  EXPECT_EQ(pin_records(), before);
}

TEST_F(Pins, HiddenCodesAreNotReturned) {
  uint32_t id = create(pin("4321"));
  // The code was stored readable, and switching the parameter on hides it from reads at once
  // without rewriting the PIN.
  ASSERT_EQ(kfgr__vs_apppinpar2_set(params(4, vs_bool_true)).ok, 1u);
  auto g = kfgr__vs_apppincode_get(by_id(id));
  ASSERT_EQ(g.ok, 1u);
  EXPECT_STREQ(g.value.pinnr.pinnr, "");
  // A PIN written while its kind was hidden stays hidden when the parameter is switched off.
  uint32_t other = create(pin("8765"));
  // Two things decide whether a code is shown: the parameter now and the parameter when the PIN
  // was written. With it off again, "4321" reappears but "8765", written while hidden, stays
  // empty.
  ASSERT_EQ(kfgr__vs_apppinpar2_set(params(4)).ok, 1u);
  EXPECT_STREQ(kfgr__vs_apppincode_get(by_id(other)).value.pinnr.pinnr, "");
  EXPECT_STREQ(kfgr__vs_apppincode_get(by_id(id)).value.pinnr.pinnr, "4321");
}

// The id of a PIN belongs to its code and kind. Changing the limit keeps the id, while changing
// the code or the kind replaces the record under a new id, so a caller must not go on using the
// old one.
TEST_F(Pins, ChangingTheCodeOrKindRenewsThePin) {
  uint32_t id = create(pin("1234"));
  // Only the limit: same id.
  vs_apppincode_t p = pin("", VS_PINTYP_PERSONAL);
  // The code is empty here, which means that the stored code stays.
  p.pinid = id;
  p.limite = 50;
  ASSERT_EQ(kfgr__vs_apppincode_set(p).ok, 1u);
  EXPECT_EQ(kfgr__vs_apppincode_get(by_id(id)).value.limite, 50u);
  // The same code written another way is no change.
  vs_apppincode_t same = pin("1234");
  same.pinid = id;
  ASSERT_EQ(kfgr__vs_apppincode_set(same).ok, 1u);
  EXPECT_EQ(kfgr__vs_apppincode_get(by_id(id)).ok, 1u);

  // A new code: a new id, the old one gone, one record.
  const size_t records = pin_records();
  vs_apppincode_t changed = pin("9876");
  changed.pinid = id;
  ASSERT_EQ(kfgr__vs_apppincode_set(changed).ok, 1u);
  EXPECT_EQ(kfgr__vs_apppincode_get(by_id(id)).errorinfo.code, 11u);
  EXPECT_EQ(pin_records(), records);
  // The new id is looked up through a search. Exactly one PIN exists at this point, so the first
  // entry of the batch must be the renewed one.
  kfgr_result_t<vs_apppincodesearchlistinfo_t> found =
      kfgr__vs_apppincodesearch_next(kfgr__vs_apppincodesearch_begin().value, 5);
  ASSERT_EQ(found.value.n, 1u);
  const uint32_t renewed = found.value.apppincodelist.vs_apppincodelist_t_val[0].pinid;
  EXPECT_NE(renewed, id);
  EXPECT_STREQ(found.value.apppincodelist.vs_apppincodelist_t_val[0].pinnr.pinnr, "9876");

  // A new kind renews it too.
  vs_apppincode_t kind = pin("", VS_PINTYP_PATIENT);
  // Again an empty code, so only the kind differs from the stored PIN, and that alone retires the
  // id.
  kind.pinid = renewed;
  ASSERT_EQ(kfgr__vs_apppincode_set(kind).ok, 1u);
  EXPECT_EQ(kfgr__vs_apppincode_get(by_id(renewed)).errorinfo.code, 11u);

  // Refusals come before any change.
  uint32_t other = create(pin("5555"));
  vs_apppincode_t taken = pin("5555");
  // This second PIN tries to take over the code "5555", which another PIN of the same kind already
  // holds.
  taken.pinid = create(pin("6666"));
  EXPECT_EQ(kfgr__vs_apppincode_set(taken).errorinfo.code, 11u);
  taken.pintyp = VS_PINTYP_NONE;
  EXPECT_EQ(kfgr__vs_apppincode_set(taken).errorinfo.code, 12u);
  vs_apppincode_t bad = pin("77777");
  bad.pinid = other;
  EXPECT_EQ(kfgr__vs_apppincode_set(bad).errorinfo.code, 12u);
  // The five-digit code was refused with 12, so the PIN it was meant for still has its old code.
  EXPECT_STREQ(kfgr__vs_apppincode_get(by_id(other)).value.pinnr.pinnr, "5555");
  EXPECT_EQ(kfgr__vs_apppincode_set(by_id(424242)).errorinfo.code, 11u);
}

// A code change erases the old record and then creates a new one. The test makes the second step
// fail and expects the transaction to bring the old PIN back with its code and its limit.
TEST_F(Pins, AFailedCodeChangeKeepsTheOldPin) {
  // Without transactions there is no rollback to observe, so the test is skipped instead of
  // failed.
  if (!transactions_served()) GTEST_SKIP() << "the engine serves no routine transactions";
  vs_apppincode_t old = pin("1234");
  old.limite = 77;
  uint32_t id = create(old);
  // A stray record holds the id the pool hands out next, so the new record cannot be created
  // after the old one has been erased.
  uint32_t next = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  ASSERT_EQ(kfgr_freie_nummer_put(KFGR_IDKIND_LONG, next), 1u);
  uint8_t stray[DBX__R21401_PIN_SIZE] = {};
  platform::put_u32(stray, DBX__A21401_ID_OFFSET, next);
  // A code of 0xEE bytes matches no code used here, so the later change fails over the id and not
  // over a duplicate code.
  std::memset(stray + DBX__A21401_PIN_CODE_OFFSET, 0xEE, DBX__A21401_PIN_CODE_LENGTH);
  stray[DBX__A21401_PIN_TYP_OFFSET] = 3;
  stray[DBX__A21401_BINDUNG_OFFSET] = 4;
  // Writes the record through the database call directly, past the id pool, so the pool still
  // believes the id to be free.
  ASSERT_EQ(dbv214__01_crt_pin(stray, client()), 0u);
  // Taken after the stray record went in, so that record is part of both counts and only the
  // effect of the failed change could make them differ.
  auto before = census();

  vs_apppincode_t changed = pin("9999");
  changed.pinid = id;
  auto r = kfgr__vs_apppincode_set(changed);
  ASSERT_EQ(r.ok, 0u);
  EXPECT_EQ(r.errorinfo.code, 11u);
  // Equal counts show that the erase was undone. The reads below confirm that the old contents
  // came back as well.
  EXPECT_EQ(census(), before);
  auto g = kfgr__vs_apppincode_get(by_id(id));
  ASSERT_EQ(g.ok, 1u);
  EXPECT_STREQ(g.value.pinnr.pinnr, "1234");
  EXPECT_EQ(g.value.limite, 77u);
}

TEST_F(Pins, EraseGivesTheIdBack) {
  uint32_t id = create(pin("1234"));
  ASSERT_EQ(kfgr__vs_apppincode_erase(by_id(id)).ok, 1u);
  EXPECT_EQ(kfgr__vs_apppincode_get(by_id(id)).errorinfo.code, 11u);
  EXPECT_EQ(kfgr__vs_apppincode_erase(by_id(id)).errorinfo.code, 11u);
  // The erased PIN's id is the next one handed out. An id kept beyond an erase can therefore come
  // to name a different PIN.
  EXPECT_EQ(create(pin("4321")), id);
}

TEST_F(Pins, SearchPagesTwentyAtATimeAndChecksItsCookie) {
  std::set<std::string> codes;
  for (int i = 0; i < 25; ++i) {
    // Gives 1000, 1007 and so on up to 1168. All have four digits, as the fixture's parameters
    // demand, and all differ, so the set can be compared with what the search finds.
    std::string code = std::to_string(1000 + i * 7);
    codes.insert(code);
    create(pin(code.c_str(), i % 2 ? VS_PINTYP_PROJEKT : VS_PINTYP_PERSONAL));
  }
  auto begin = kfgr__vs_apppincodesearch_begin();
  ASSERT_EQ(begin.ok, 1u);
  std::set<std::string> seen;
  // Asks for 50 but gets 20, the most that one call returns. The remaining 5 come with the cookie
  // of the first batch.
  auto next = kfgr__vs_apppincodesearch_next(begin.value, 50);
  ASSERT_EQ(next.ok, 1u);
  EXPECT_EQ(next.value.n, 20u);
  for (uint32_t i = 0; i < next.value.n; ++i)
    seen.insert(next.value.apppincodelist.vs_apppincodelist_t_val[i].pinnr.pinnr);
  next = kfgr__vs_apppincodesearch_next(next.value.cookie, 50);
  ASSERT_EQ(next.ok, 1u);
  EXPECT_EQ(next.value.n, 5u);
  for (uint32_t i = 0; i < next.value.n; ++i)
    seen.insert(next.value.apppincodelist.vs_apppincodelist_t_val[i].pinnr.pinnr);
  EXPECT_EQ(seen, codes);
  // The cookie of the last batch remains usable: the next call succeeds with no entries, which is
  // how a caller recognises the end.
  vs_cookie_t done = next.value.cookie;
  next = kfgr__vs_apppincodesearch_next(done, 50);
  ASSERT_EQ(next.ok, 1u);
  EXPECT_EQ(next.value.n, 0u);

  // A forged cookie and one of a search a later begin replaced have no holder.
  char forged_bytes[8] = {20, 0, 0, 0, 99, 0, 0, 0};
  vs_cookie_t forged{};
  forged.cookie.cookie_len = 8;
  forged.cookie.cookie_val = forged_bytes;
  EXPECT_EQ(kfgr__vs_apppincodesearch_next(forged, 5).errorinfo.code, 19u);
  // The bytes are copied before the next begin, so the stale cookie does not depend on what
  // happens to the storage of the earlier result.
  std::vector<char> old(done.cookie.cookie_val, done.cookie.cookie_val + done.cookie.cookie_len);
  kfgr__vs_apppincodesearch_begin();
  vs_cookie_t stale{};
  stale.cookie.cookie_len = static_cast<u_int>(old.size());
  stale.cookie.cookie_val = old.data();
  EXPECT_EQ(kfgr__vs_apppincodesearch_next(stale, 5).errorinfo.code, 19u);
  EXPECT_EQ(kfgr__vs_apppincodesearch_next(vs_cookie_t{}, 5).errorinfo.code, 19u);
  // Ending a search is more lenient than continuing one: the same stale cookie that next refuses
  // with 19 is accepted here.
  EXPECT_EQ(kfgr__vs_apppincodesearch_end(stale).ok, 1u);
}

// A search batch unpacks each PIN as its own read does, against the parameters of the moment:
// every kind, binding, limit and account, a bound number's owner, and a hidden kind's codes.
TEST_F(Pins, SearchListsEachPinAsItsOwnReadDoes) {
  vs_apppincode_t limited = pin("1111");
  limited.limite = 500;
  std::memcpy(limited.ktonr.ktonr, "4711", 4);
  limited.verarbeitung = vs_bool_true;
  vs_apppincode_t bound = pin("2222", VS_PINTYP_PROJEKT, VS_BINDUNG_RNR);
  std::memcpy(bound.egrnr.tlnrnr, "201", 3);
  vs_apppincode_t speed = pin("3333", VS_PINTYP_PATIENT, VS_BINDUNG_KW);
  std::memcpy(speed.kw.kw, "12345", 5);
  for (const vs_apppincode_t& p : {limited, bound, speed, pin("4444"), pin("5555", VS_PINTYP_PROJEKT)}) create(p);
  // The change comes after all five PINs were stored with readable codes, so the search has to
  // apply the parameter as it stands when it runs.
  ASSERT_EQ(kfgr__vs_apppinpar2_set(params(4, vs_bool_true)).ok, 1u);  // personal codes hidden now

  // Flattens a PIN into one string, so a mismatch prints every field at once. The separators keep
  // "12" and "3" distinct from "1" and "23", and strnlen bounds each field in case it is full and
  // has no terminator.
  auto text = [](const vs_apppincode_t& c) {
    auto f = [](const char* b, size_t n) { return std::string(b, strnlen(b, n)) + "|"; };
    return std::to_string(c.pinid) + "|" + std::to_string(c.pintyp) + "|" + f(c.pinnr.pinnr, sizeof c.pinnr.pinnr) +
           f(c.ktonr.ktonr, sizeof c.ktonr.ktonr) + f(c.egrnr.tlnrnr, sizeof c.egrnr.tlnrnr) +
           f(c.egname.tlnname, sizeof c.egname.tlnname) + std::to_string(c.egtyp) + "|" +
           std::to_string(c.verarbeitung) + "|" + std::to_string(c.bindung) + "|" + std::to_string(c.limite) + "|" +
           f(c.kw.kw, sizeof c.kw.kw);
  };
  auto next = kfgr__vs_apppincodesearch_next(kfgr__vs_apppincodesearch_begin().value, 3);  // two batches
  std::vector<vs_apppincode_t> listed;
  // Five PINs in batches of three arrive as 3 and 2, and the empty third answer ends the loop. The
  // limit of three rounds stops a search that never runs dry.
  for (int batch = 0; batch < 3 && next.ok && next.value.n; ++batch) {
    listed.insert(listed.end(), next.value.apppincodelist.vs_apppincodelist_t_val,
                  next.value.apppincodelist.vs_apppincodelist_t_val + next.value.n);
    next = kfgr__vs_apppincodesearch_next(next.value.cookie, 3);
  }
  ASSERT_EQ(listed.size(), 5u);
  size_t hidden = 0;
  for (const vs_apppincode_t& c : listed) {
    // Every listed PIN is fetched again by its id, and this single read serves as the expected
    // value for the batch entry.
    auto own = kfgr__vs_apppincode_get(by_id(c.pinid));
    ASSERT_EQ(own.ok, 1u);
    EXPECT_EQ(text(c), text(own.value));
    if (c.pintyp == VS_PINTYP_PERSONAL) hidden += c.pinnr.pinnr[0] == 0;
  }
  // "1111" and "4444" are the two personal codes, and both must come back empty.
  EXPECT_EQ(hidden, 2u);
  const auto owner = std::find_if(listed.begin(), listed.end(), [](auto& c) { return c.bindung == VS_BINDUNG_RNR; });
  ASSERT_NE(owner, listed.end());
  EXPECT_EQ(owner->egtyp, VS_EGTYP_KEYTEL);
}

// ---- wake-up ----------------------------------------------------------------------------------

vs_filename_t file(const char* name) {
  // The zeroed struct supplies the terminator, so the name has to be shorter than the field.
  vs_filename_t f{};
  std::memcpy(f.filename, name, std::strlen(name));
  return f;
}

TEST_F(AppSettings, WakeUpWithoutItsSystemRecord) {
  const uint16_t key = 1;  // a new database holds the factory settings: taken away here
  // With the record gone, get must still succeed: timers read as 0 and file names as empty, while
  // the three directories are filled in, so they do not come from this record.
  ASSERT_EQ(dbv001__25_del_anlage_wecken(&key, client()), 0u);
  auto g = kfgr__vs_appwecken2_get();
  ASSERT_EQ(g.ok, 1u);
  EXPECT_EQ(g.value.start_timer, 0u);
  EXPECT_EQ(g.value.repeat_timer, 0u);
  EXPECT_STREQ(g.value.music_awake_filename.filename, "");
  EXPECT_STREQ(g.value.announce_appoint_filename.filename, "");
  EXPECT_STREQ(g.value.music_dir.path, "/ide/music");
  EXPECT_STREQ(g.value.announce_dir.path, "/ide/announce");
  EXPECT_STREQ(g.value.uhr_dir.path, "/ide/ivm/help/v");

  // The defaults are available although the record is missing. Their start timer is 5, where the
  // read above gave 0.
  auto d = kfgr__vs_appwecken2_default();
  ASSERT_EQ(d.ok, 1u);
  EXPECT_EQ(d.value.start_timer, 5u);
  EXPECT_EQ(d.value.rufwieder, 3u);
  EXPECT_STREQ(d.value.music_awake_filename.filename, "default.wav");
  EXPECT_STREQ(d.value.announce_awake_filename.filename, "default.wav");
  EXPECT_STREQ(d.value.music_appoint_filename.filename, "");
}

TEST_F(AppSettings, WakeUpRoundTrips) {
  ASSERT_EQ(kfgr__vs_eg_create2(info(digital_id_, 1, 1, "201", 6)).ok, 1u);
  vs_appwecken2_t v = kfgr__vs_appwecken2_default().value;
  // One more than two digits can hold, so 99 is stored. The conversation time of 1234 below is cut
  // to 999 in the same way.
  v.rufwieder = 100;
  v.rufpause = 7;
  std::memcpy(v.alarmrnr.tlnrnr, "201", 3);
  v.rufzeit = 45;
  v.gespraechszeit = 1234;
  v.start_timer = 30;
  v.repeat_timer = 90;
  v.announce_count = 2;
  v.uhr_select = VS_WECKUHR_ZWEI;
  v.uhr_sprache1 = VS_LANGUAGE_GERMAN;
  v.uhr_sprache2 = VS_LANGUAGE_FRENCH;
  v.music_awake_filename = file("wake.wav");
  v.music_appoint_filename = file("appoint.wav");
  v.announce_awake_filename = file("good-morning.wav");
  v.announce_appoint_filename = file(std::string(48, 'a').c_str());
  // Directories are not settable. The call accepts this path, but the read below still returns the
  // fixed one.
  std::memcpy(v.music_dir.path, "/elsewhere", 10);
  ASSERT_EQ(kfgr__vs_appwecken2_set(v).ok, 1u);
  // The pause comes first, right-aligned in two characters, then the capped repeat count 99, the
  // number right-aligned in four, the ring time 45 and the capped 999.
  EXPECT_EQ(gp(144, 6, 16), " 799 201   45999");
  // The byte straight after the text is still null, so the setter has not written past its last
  // field.
  EXPECT_EQ(gp(144, 22, 1), std::string(1, '\0'));
  uint16_t key = 1;
  uint8_t w[DBX__R00125_ANLAGE_WECKEN_SIZE];
  ASSERT_EQ(dbv001__25_get_anlage_wecken(&key, w, client()), 0u);
  // Timers are given in seconds and stored in milliseconds: 30 becomes 30000, and reading turns it
  // back into 30.
  EXPECT_EQ(get_u32(w, DBX__A00125_START_TIMER_OFFSET), 30000u);

  auto g = kfgr__vs_appwecken2_get();
  ASSERT_EQ(g.ok, 1u);
  EXPECT_EQ(g.value.rufwieder, 99u);
  EXPECT_EQ(g.value.rufpause, 7u);
  EXPECT_EQ(std::string(g.value.alarmrnr.tlnrnr, 3), "201");
  EXPECT_EQ(g.value.egtyp, VS_EGTYP_KEYTEL);
  EXPECT_EQ(g.value.rufzeit, 45u);
  EXPECT_EQ(g.value.gespraechszeit, 999u);
  EXPECT_EQ(g.value.start_timer, 30u);
  EXPECT_EQ(g.value.repeat_timer, 90u);
  EXPECT_EQ(g.value.announce_count, 2u);
  EXPECT_EQ(g.value.uhr_select, VS_WECKUHR_ZWEI);
  EXPECT_EQ(g.value.uhr_sprache2, VS_LANGUAGE_FRENCH);
  EXPECT_STREQ(g.value.music_awake_filename.filename, "wake.wav");
  EXPECT_STREQ(g.value.music_appoint_filename.filename, "appoint.wav");
  EXPECT_STREQ(g.value.announce_awake_filename.filename, "good-morning.wav");
  EXPECT_EQ(std::string(g.value.announce_appoint_filename.filename), std::string(48, 'a'));
  EXPECT_STREQ(g.value.music_dir.path, "/ide/music");

  // A second write rewrites the record; a timer beyond 32-bit milliseconds is refused.
  v.start_timer = 1;
  ASSERT_EQ(kfgr__vs_appwecken2_set(v).ok, 1u);
  EXPECT_EQ(kfgr__vs_appwecken2_get().value.start_timer, 1u);
  // 5000000 seconds would be 5000000000 milliseconds, more than the 4294967295 that 32 bits hold.
  // Without the refusal the product would wrap to a much shorter time.
  v.start_timer = 5000000;
  EXPECT_EQ(kfgr__vs_appwecken2_set(v).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_appwecken2_get().value.start_timer, 1u);
}

// ---- music on hold ----------------------------------------------------------------------------

TEST_F(AppSettings, MusicOnHoldRoundTripsPerTenant) {
  vs_musiconhold2_t v = kfgr__vs_musiconhold2_default().value;
  EXPECT_EQ(v.fanr, 1u);
  EXPECT_EQ(v.select, VS_MOH_INTERN);
  EXPECT_STREQ(v.music_filename.filename, "default.wav");
  EXPECT_EQ(v.timer1, 30u);
  // The defaults come back for tenant 1, so the tenant must be changed before storing or tenant 1
  // would be overwritten.
  v.fanr = 4;
  v.select = VS_MOH_NONE;
  v.timer1 = 45;
  v.timer2 = 0;
  v.music_filename = file("hold.wav");
  v.announce2_filename = file("second.wav");
  // As with wake-up, the directory passed in is ignored and the fixed one is returned.
  std::memcpy(v.music_dir.path, "/mine", 5);
  ASSERT_EQ(kfgr__vs_musiconhold2_set(v).ok, 1u);
  uint8_t f[KFGR_FIRMA_SIZE];
  ASSERT_EQ(kfgr_firma_read(4, f), 0u);
  // These timers are also seconds outside and milliseconds in the record: 45 is stored as 45000.
  EXPECT_EQ(get_u32(f, DBX__A07201_MOH_TIMER1_OFFSET), 45000u);
  // "No music" is stored as the byte 255, and get has to translate it back to VS_MOH_NONE.
  EXPECT_EQ(f[DBX__A07201_MOH_SELECT_OFFSET], 255);

  auto g = kfgr__vs_musiconhold2_get(4);
  ASSERT_EQ(g.ok, 1u);
  EXPECT_EQ(g.value.fanr, 4u);
  EXPECT_EQ(g.value.select, VS_MOH_NONE);
  EXPECT_EQ(g.value.timer1, 45u);
  EXPECT_STREQ(g.value.music_filename.filename, "hold.wav");
  EXPECT_STREQ(g.value.announce2_filename.filename, "second.wav");
  EXPECT_STREQ(g.value.music_dir.path, "/ide/music");
  // Other tenants keep theirs.
  EXPECT_STREQ(kfgr__vs_musiconhold2_get(1).value.music_filename.filename, "");
  // Reading an unknown tenant answers 11, whereas storing for tenant 0 or 5 is refused with 12 in
  // the next test.
  EXPECT_EQ(kfgr__vs_musiconhold2_get(9).errorinfo.code, 11u);
}

TEST_F(AppSettings, MusicOnHoldRefusesBadTenantsAndSources) {
  vs_musiconhold2_t v = kfgr__vs_musiconhold2_default().value;
  // The seeded analogue module (type 4, 16 ports) feeds an external source; the digital
  // subscriber module does not.
  uint8_t key[2] = {1, kAnalogSlot};
  uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
  ASSERT_EQ(dbv012__01_get_baugruppe(key, module, client()), 0u);
  const uint8_t analog_type = module[DBX__A01201_TYP_OFFSET];
  // The port count is derived from the module type in the database, so the cases below hit the
  // exact edge: with 16 ports, port 16 is accepted and 17 refused.
  const uint32_t ports = kfgr_bgtyp_port_count(analog_type);
  ASSERT_GT(ports, 0u);
  // The refused external sources all aim at tenant 2 and the accepted one at tenant 4, so reading
  // tenant 4 afterwards shows the stored connection unaffected by the refusals.
  struct Case {
    uint32_t fanr;
    vs_musiconhold_select_t select;
    vs_rea_t rea;
    uint32_t code;  // 0 accepted
  } cases[] = {
      {0, VS_MOH_INTERN, {}, 12},
      {5, VS_MOH_INTERN, {}, 12},
      {1, VS_MOH_INTERN, {6, 19, 200}, 0},  // an internal source skips the module check
      {4, VS_MOH_EXTERN, {1, kAnalogSlot, ports}, 0},
      {2, VS_MOH_EXTERN, {1, kAnalogSlot, ports + 1}, 12},
      {2, VS_MOH_EXTERN, {1, kDigitalSlot, 1}, 12},
      {2, VS_MOH_EXTERN, {1, 11, 1}, 12},  // no module
  };
  // If the seeded module is of another type, the expected codes in the table do not apply, so the
  // test is skipped.
  if (analog_type != 2 && analog_type != 3 && analog_type != 4 && analog_type != 25) GTEST_SKIP();
  for (const Case& c : cases) {
    v.fanr = c.fanr;
    v.select = c.select;
    v.rea = c.rea;
    auto r = kfgr__vs_musiconhold2_set(v);
    // Reduces success to 0, so accepted and refused cases go through one comparison.
    EXPECT_EQ(r.ok ? 0u : r.errorinfo.code, c.code) << c.fanr << "/" << c.rea.e << "/" << c.rea.a;
  }
  auto g = kfgr__vs_musiconhold2_get(4);
  EXPECT_EQ(g.value.select, VS_MOH_EXTERN);
  EXPECT_EQ(g.value.rea.e, kAnalogSlot);
  EXPECT_EQ(g.value.rea.a, ports);
}

// ---- paging ---------------------------------------------------------------------------------------

class Paging : public AppSettings {
 protected:
  // A telephone on the digital module that has reported hardware type `hw`.
  vs_id_t phone(uint32_t annr, const char* number, uint8_t hw = 6) {
    // Creates the terminal first and then sets its reported hardware type, which decides whether
    // it can page: in these tests 6 and 12 can, 7 cannot.
    auto r = kfgr__vs_eg_create2(info(digital_id_, annr, 1, number, 6));
    EXPECT_EQ(r.ok, 1u) << number << ": " << r.errorinfo.code;
    set_hw(r.value.egid, hw);
    return r.value.egid;
  }
  void set_hw(const vs_id_t& egid, uint8_t hw) {
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
    uint32_t id = id_of(egid);
    ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&id, eg, client()), 0u);
    // The call finds the terminal by its position, not its id. The record read above holds that
    // position, so a pointer to its first position byte serves as the key.
    ASSERT_EQ(dbv040__08_set_eg_hw_eg_typ(eg + DBX__A04001_RAHMENNR_OFFSET, &hw, client()), 0u);
  }
  // Turns a read result into a set request. The terminal's identity is kept and only the paging
  // type and key number are replaced, so a change is always applied to the terminal that was read.
  static vs_pgeginfo_t want(const kfgr_result_t<vs_pgeginfo_t>& read, uint32_t pgtyp, const char* number = "") {
    vs_pgeginfo_t p = read.value;
    p.pgtyp = pgtyp;
    // The result read may already hold a number. Without clearing, "555" written over "C000" would
    // become "5550".
    std::memset(p.pgrnr.tlnrnr, 0, 4);
    std::memcpy(p.pgrnr.tlnrnr, number, std::strlen(number));
    return p;
  }
  // A four-character number such as "C000" fills the field without a terminator, so the length is
  // limited to 4.
  static std::string pgrnr(const vs_pgeginfo_t& p) { return std::string(p.pgrnr.tlnrnr, strnlen(p.pgrnr.tlnrnr, 4)); }
  // The numbering plan's answer for a number of group 1 (1 free).
  static uint32_t plan(const char* number) {
    kfgr_rnp_check_t check;
    return kfgr_rnp_check(check, number, 1, 0);
  }
};

// Paging type 1 is paging without a key and 3 is paging with one. The test follows one key through
// its creation, a new number and its removal, and checks the numbering plan along the way.
TEST_F(Paging, PagingKeyIsCreatedRenumberedAndRemoved) {
  vs_id_t a = phone(1, "201"), b = phone(2, "202");
  auto g = kfgr__vs_pgeginfo_get(a);
  ASSERT_EQ(g.ok, 1u) << g.errorinfo.code;
  EXPECT_EQ(g.value.pgtyp, 1u);
  EXPECT_EQ(g.value.pgtypmask, 3u);
  EXPECT_EQ(std::string(g.value.eginfo2.rnr.tlnrnr, 3), "201");

  // No number is given, so the system picks one: "C000" for the first key and "C001" for the
  // second.
  auto s = kfgr__vs_pgeginfo_set(want(g, 3));
  ASSERT_EQ(s.ok, 1u) << s.errorinfo.code;
  EXPECT_EQ(pgrnr(s.value), "C000");
  EXPECT_EQ(s.value.pgtypmask, 3u);
  g = kfgr__vs_pgeginfo_get(a);
  EXPECT_EQ(g.value.pgtyp, 3u);
  EXPECT_EQ(pgrnr(g.value), "C000");
  EXPECT_EQ(plan("C000"), 2u);
  s = kfgr__vs_pgeginfo_set(want(kfgr__vs_pgeginfo_get(b), 3));
  ASSERT_EQ(s.ok, 1u) << s.errorinfo.code;
  EXPECT_EQ(pgrnr(s.value), "C001");

  // A new number for the key; an empty one keeps it; a bad one is refused.
  s = kfgr__vs_pgeginfo_set(want(g, 3, "555"));
  ASSERT_EQ(s.ok, 1u) << s.errorinfo.code;
  EXPECT_EQ(pgrnr(kfgr__vs_pgeginfo_get(a).value), "555");
  // Renumbering the key must release its former number, so "C000" is free again.
  EXPECT_EQ(plan("C000"), 1u);
  ASSERT_EQ(kfgr__vs_pgeginfo_set(want(g, 3)).ok, 1u);
  EXPECT_EQ(pgrnr(kfgr__vs_pgeginfo_get(a).value), "555");
  EXPECT_EQ(kfgr__vs_pgeginfo_set(want(g, 3, "5#5")).errorinfo.code, 12u);
  // "202" is well formed but belongs to the other telephone, so the answer is 18. The malformed
  // "5#5" above gets 12.
  EXPECT_EQ(kfgr__vs_pgeginfo_set(want(g, 3, "202")).errorinfo.code, 18u);  // taken
  EXPECT_EQ(pgrnr(kfgr__vs_pgeginfo_get(a).value), "555");

  // Paging without a key removes it with its number.
  s = kfgr__vs_pgeginfo_set(want(g, 1));
  ASSERT_EQ(s.ok, 1u) << s.errorinfo.code;
  EXPECT_EQ(s.value.pgtypmask, 3u);
  g = kfgr__vs_pgeginfo_get(a);
  EXPECT_EQ(g.value.pgtyp, 1u);
  EXPECT_EQ(pgrnr(g.value), "");
  EXPECT_EQ(plan("555"), 1u);
  uint8_t position[5] = {1, kDigitalSlot, 1, 0, 61};
  uint8_t key[DBX__R04101_TASTE_SIZE];
  // Looks for the key record itself at its position on the telephone. The answer 1 in place of 0
  // shows that it is no longer there.
  EXPECT_EQ(dbv041__01_get_taste(position, key, client()), 1u);
  // The freed number is handed out again.
  EXPECT_EQ(pgrnr(kfgr__vs_pgeginfo_set(want(g, 3)).value), "C000");
}

TEST_F(Paging, RefusalsChangeNothing) {
  vs_id_t a = phone(1, "201"), pp = phone(2, "202", 7);
  // A terminal whose hardware cannot page.
  auto g = kfgr__vs_pgeginfo_get(pp);
  ASSERT_EQ(g.ok, 1u);
  EXPECT_EQ(g.value.pgtyp, 0u);
  EXPECT_EQ(g.value.pgtypmask, 0u);
  // Even paging without a key is refused for this terminal, in line with its mask of 0.
  EXPECT_EQ(kfgr__vs_pgeginfo_set(want(g, 1)).errorinfo.code, 12u);
  // An unknown terminal is reported as 12 here, not as the 11 that the PIN and macro reads give
  // for a missing entry.
  EXPECT_EQ(kfgr__vs_pgeginfo_get(id(999999)).errorinfo.code, 12u);

  auto before = census();
  g = kfgr__vs_pgeginfo_get(a);
  // Type 0 can be read, for a terminal that cannot page, but it cannot be set.
  EXPECT_EQ(kfgr__vs_pgeginfo_set(want(g, 0)).errorinfo.code, 12u);
  vs_pgeginfo_t gone = want(g, 3);
  // Everything but the id comes from a valid read, so the refusal can only be due to the unknown
  // terminal.
  gone.eginfo2.egid = id(999999);
  EXPECT_EQ(kfgr__vs_pgeginfo_set(gone).errorinfo.code, 12u);
  EXPECT_EQ(census(), before);

  // A terminal in a parallel connection pages but gets no key.
  vs_id_t b = phone(3, "203");
  vs_eginfo2_t joined = kfgr__vs_eginfo2_get(b).value;
  // Giving the third telephone a number already in use by the first joins the two in a parallel
  // connection.
  std::memcpy(joined.rnr.tlnrnr, "201", 3);
  ASSERT_EQ(kfgr__vs_eginfo2_set(joined).ok, 1u);
  g = kfgr__vs_pgeginfo_get(a);
  ASSERT_EQ(g.ok, 1u);
  // The mask falls from 3 to 1: paging without a key is still offered, the key is not. Asking for
  // the key anyway is refused with 210 and writes nothing.
  EXPECT_EQ(g.value.pgtypmask, 1u);
  before = census();
  EXPECT_EQ(kfgr__vs_pgeginfo_set(want(g, 3)).errorinfo.code, 210u);
  EXPECT_EQ(census(), before);
  auto s = kfgr__vs_pgeginfo_set(want(g, 1));
  ASSERT_EQ(s.ok, 1u) << s.errorinfo.code;
  EXPECT_EQ(s.value.pgtypmask, 1u);
}

TEST_F(Paging, SearchFiltersByKeyAndPages) {
  vs_id_t keyed = phone(1, "201");
  phone(2, "202");
  phone(3, "203", 7);  // cannot page
  phone(4, "204", 12);
  ASSERT_EQ(kfgr__vs_pgeginfo_set([&] {
              vs_pgeginfo_t p = kfgr__vs_pgeginfo_get(keyed).value;
              p.pgtyp = 3;
              return p;
            }()).ok,
            1u);
  // Runs a whole search and returns pairs of "number/key number" and paging type. It follows the
  // cookie from batch to batch until an empty one arrives, and the limit of ten rounds stops a
  // search that never ends.
  auto list = [](uint32_t filter, uint32_t count) {
    std::vector<std::pair<std::string, uint32_t>> out;
    vs_cookie_t c = kfgr__vs_pgegsearch_begin(filter).value;
    for (int guard = 0; guard < 10; ++guard) {
      auto n = kfgr__vs_pgegsearch_next(c, count);
      EXPECT_EQ(n.ok, 1u) << n.errorinfo.code;
      if (!n.ok || n.value.pgeginfolist.vs_pgeginfolist_t_len == 0) break;
      EXPECT_LE(n.value.pgeginfolist.vs_pgeginfolist_t_len, count);
      for (uint32_t i = 0; i < n.value.pgeginfolist.vs_pgeginfolist_t_len; ++i) {
        const vs_pgeginfo_t& p = n.value.pgeginfolist.vs_pgeginfolist_t_val[i];
        out.push_back({std::string(p.eginfo2.rnr.tlnrnr, 3) + "/" + pgrnr(p), p.pgtyp});
      }
      c = n.value.cookie;
    }
    return out;
  };
  using L = std::vector<std::pair<std::string, uint32_t>>;
  // The filter combines two bits: 1 selects telephones without a key, 2 those with one, 3 both and
  // 0 none. Telephone 203 cannot page and appears in no list. The batch size must not change the
  // result.
  EXPECT_EQ(list(3, 1), (L{{"201/C000", 3}, {"202/", 1}, {"204/", 1}}));
  EXPECT_EQ(list(2, 50), (L{{"201/C000", 3}}));
  EXPECT_EQ(list(1, 2), (L{{"202/", 1}, {"204/", 1}}));
  EXPECT_EQ(list(0, 5), L{});

  vs_cookie_t c = kfgr__vs_pgegsearch_begin(3).value;
  // A count above 1000 is refused with 12. The cookie survives the refusal, as the next call with
  // 1000 succeeds on it.
  EXPECT_EQ(kfgr__vs_pgegsearch_next(c, 1001).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_pgegsearch_next(c, 1000).ok, 1u);
  // Copied before a new begin replaces the search, so the old bytes can be presented as a stale
  // cookie.
  std::vector<char> old(c.cookie.cookie_val, c.cookie.cookie_val + c.cookie.cookie_len);
  kfgr__vs_pgegsearch_begin(3);
  vs_cookie_t stale{};
  stale.cookie.cookie_len = static_cast<u_int>(old.size());
  stale.cookie.cookie_val = old.data();
  EXPECT_EQ(kfgr__vs_pgegsearch_next(stale, 5).errorinfo.code, 19u);
}

TEST_F(Paging, SearchReturnsAtMostTwentyACall) {
  // 24 telephones on a module with room for them.
  uint32_t module = add_module(6, 10, {});
  // Each telephone created on the new module below needs its port to exist first.
  for (uint8_t p = 1; p <= 16; ++p) add_port(6, p, 10, 0);
  (void)module;
  // Groups all the creations into one transaction. It is committed before the search begins, so
  // the search runs on finished data.
  kfgr_transaction batch;
  for (uint32_t i = 1; i <= 4; ++i) phone(i, std::to_string(300 + i).c_str());
  for (uint32_t i = 1; i <= 16; ++i) {
    auto r = kfgr__vs_eg_create2(info(module, i, 1, std::to_string(400 + i).c_str(), 6));
    ASSERT_EQ(r.ok, 1u) << r.errorinfo.code;
    set_hw(r.value.egid, 6);
  }
  ASSERT_EQ(batch.commit(), 0u);
  vs_cookie_t c = kfgr__vs_pgegsearch_begin(3).value;
  auto n = kfgr__vs_pgegsearch_next(c, 50);
  ASSERT_EQ(n.ok, 1u);
  EXPECT_EQ(n.value.pgeginfolist.vs_pgeginfolist_t_len, 20u);
  n = kfgr__vs_pgegsearch_next(n.value.cookie, 50);
  ASSERT_EQ(n.ok, 1u);
  EXPECT_EQ(n.value.pgeginfolist.vs_pgeginfolist_t_len, 0u);
}

TEST_F(Paging, GeneralSettingSetsUpAndRemovesItsApplicationInterface) {
  auto g = kfgr__vs_pagingallg_get();
  ASSERT_EQ(g.ok, 1u);
  EXPECT_EQ(g.value.systemtyp, VS_PAGINGTYP_MULTITONE);
  EXPECT_EQ(g.value.mitrnr, vs_bool_true);
  EXPECT_STREQ(std::string(g.value.apprnr.tlnrnr, strnlen(g.value.apprnr.tlnrnr, 4)).c_str(), "");

  // A hunt group of the user's own under 77. It must exist before the setting names it, and it has
  // to outlive everything the paging setting creates and removes later.
  vs_sasinfo2_t h{};
  std::memcpy(h.sasrnr.tlnrnr, "77", 2);
  h.sastyp = VS_SASTYP_TLN;
  std::memcpy(h.sasname.sasname, "Paging", 6);
  h.sasart = VS_SASART_NORMOWA;
  h.suchart = VS_SASSUCHART_LINEAR;
  h.zielrnrtyp = static_cast<vs_zielrnrtyp_t>(1);
  h.saszeitgeber = 30;
  ASSERT_EQ(kfgr__vs_sas2_create(h).ok, 1u);

  vs_pagingallg_t v = g.value;
  std::memcpy(v.apprnr.tlnrnr, "77", 2);
  ASSERT_EQ(kfgr__vs_pagingallg_set(v).ok, 1u);
  // The number is stored right-aligned in four characters, so "77" becomes two blanks and 77.
  EXPECT_EQ(gp(192, 38, 4), "  77");
  g = kfgr__vs_pagingallg_get();
  EXPECT_EQ(std::string(g.value.apprnr.tlnrnr, 2), "77");
  // The name was never passed with the paging setting. It is the name of the hunt group that the
  // number belongs to.
  EXPECT_STREQ(std::string(g.value.appname.tlnname, strnlen(g.value.appname.tlnname, 16)).c_str(), "Paging");

  // A number without a hunt group gets the paging application interface: its hunt group of type
  // 2 and its application terminal on the system module's port 128.
  const auto before = lasting_census();
  std::memcpy(v.apprnr.tlnrnr, "78", 2);
  ASSERT_EQ(kfgr__vs_pagingallg_set(v).ok, 1u);
  EXPECT_EQ(gp(192, 38, 4), "  78");
  EXPECT_EQ(kfgr_sas_typ_get("78").value, 2u);
  EXPECT_EQ(kfgr_appl_if_port("78"), 128u);
  // A taken number is refused and nothing is written.
  std::memcpy(v.apprnr.tlnrnr, "0", 2);
  EXPECT_NE(kfgr__vs_pagingallg_set(v).ok, 1u);
  EXPECT_EQ(gp(192, 38, 4), "  78");

  // An empty number blanks the entry and takes the interface with it; the user's own hunt group
  // under the earlier number stays. Erasing the setting does the same.
  for (bool erase : {false, true}) {
    SCOPED_TRACE(erase ? "erase" : "set empty");
    std::memcpy(v.apprnr.tlnrnr, "78", 2);
    ASSERT_EQ(kfgr__vs_pagingallg_set(v).ok, 1u);
    ASSERT_EQ(gp(192, 38, 4), "  78");
    std::memset(v.apprnr.tlnrnr, 0, 4);
    auto done = erase ? kfgr__vs_pagingallg_erase() : kfgr__vs_pagingallg_set(v);
    ASSERT_EQ(done.ok, 1u);
    EXPECT_EQ(done.value, vs_bool_true);
    EXPECT_EQ(gp(192, 38, 4), "    ");
    // The hunt group created for 78 must be gone, while the one under 77, which the setting merely
    // referred to, is still found below.
    EXPECT_FALSE(kfgr_sas_typ_get("78").ok);
    EXPECT_EQ(lasting_census(), before);
    EXPECT_TRUE(kfgr_sas_typ_get("77").ok);
  }
}

}  // namespace
