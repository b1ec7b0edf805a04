// The record bindings over the fake server: which method each kind of record is read and
// written with at every interface version, and what the policies send.
#include <gtest/gtest.h>

#include "fake_pbx.h"
#include "frvsubscriber/adapters.h"
#include "frvsubscriber/module.h"
#include "frvsubscriber/policies.h"

namespace subscriber_test {
namespace {

using namespace frvsubscriber;

// Drives each record binding against a fake telephone system and checks both the calls that reach
// the service and the data that ends up stored. The path is the same throughout: use_version picks
// the interface, Init reads, Get and Set edit a copy, and Apply or ApplyToKey writes the
// difference. Version-dependent method names come from a table of these rows, which is compared
// with the call counts of the fake server. Handlers put on the server capture what was sent or
// make a call fail, and messages to the user must be announced to the host before the call that
// shows them.
struct VersionRow {
  unsigned version;
  const char* terminal_read;
  const char* terminal_write;
  const char* settings_read;
  const char* settings_write;
  const char* rights_read;
  const char* rights_write;
  const char* key_read;
  const char* key_write;
};

// The names change at few versions: terminals and keys at 3, rights at 4, and settings at 4, 6, 8
// and 9. From 9 on the rows are equal, and they are still listed so that each version is run.
const VersionRow kVersions[] = {
    {1, "eginfo_get", "eginfo_set", "egeinst_get", "egeinst_set", "berinfolist_get", "berinfolist_set", "tainfo_get", "tainfo_set"},
    {2, "eginfo_get", "eginfo_set", "egeinst_get", "egeinst_set", "berinfolist_get", "berinfolist_set", "tainfo_get", "tainfo_set"},
    {3, "eginfo2_get", "eginfo2_set", "egeinst_get", "egeinst_set", "berinfolist_get", "berinfolist_set", "tainfo2_get", "tainfo2_set"},
    {4, "eginfo2_get", "eginfo2_set", "egeinst2_get", "egeinst2_set", "berinfo2list_get", "berinfo2list_set", "tainfo2_get", "tainfo2_set"},
    {5, "eginfo2_get", "eginfo2_set", "egeinst2_get", "egeinst2_set", "berinfo2list_get", "berinfo2list_set", "tainfo2_get", "tainfo2_set"},
    {6, "eginfo2_get", "eginfo2_set", "egeinst3_get", "egeinst3_set", "berinfo2list_get", "berinfo2list_set", "tainfo2_get", "tainfo2_set"},
    {7, "eginfo2_get", "eginfo2_set", "egeinst3_get", "egeinst3_set", "berinfo2list_get", "berinfo2list_set", "tainfo2_get", "tainfo2_set"},
    {8, "eginfo2_get", "eginfo2_set", "egeinst4_get", "egeinst4_set", "berinfo2list_get", "berinfo2list_set", "tainfo2_get", "tainfo2_set"},
    {9, "eginfo2_get", "eginfo2_set", "egeinst5_get", "egeinst5_set", "berinfo2list_get", "berinfo2list_set", "tainfo2_get", "tainfo2_set"},
    {10, "eginfo2_get", "eginfo2_set", "egeinst5_get", "egeinst5_set", "berinfo2list_get", "berinfo2list_set", "tainfo2_get", "tainfo2_set"},
    {11, "eginfo2_get", "eginfo2_set", "egeinst5_get", "egeinst5_set", "berinfo2list_get", "berinfo2list_set", "tainfo2_get", "tainfo2_set"},
    {12, "eginfo2_get", "eginfo2_set", "egeinst5_get", "egeinst5_set", "berinfo2list_get", "berinfo2list_set", "tainfo2_get", "tainfo2_set"},
    {13, "eginfo2_get", "eginfo2_set", "egeinst5_get", "egeinst5_set", "berinfo2list_get", "berinfo2list_set", "tainfo2_get", "tainfo2_set"},
    {14, "eginfo2_get", "eginfo2_set", "egeinst5_get", "egeinst5_set", "berinfo2list_get", "berinfo2list_set", "tainfo2_get", "tainfo2_set"},
    {15, "eginfo2_get", "eginfo2_set", "egeinst5_get", "egeinst5_set", "berinfo2list_get", "berinfo2list_set", "tainfo2_get", "tainfo2_set"},
};

// This has to hold every name used in the version table, and counts() looks at nothing else. A
// call to the method of a wrong version then shows up as an extra entry.
const char* const kAllMethods[] = {"eginfo_get", "eginfo_set", "eginfo2_get", "eginfo2_set", "egeinst_get",
                                   "egeinst_set", "egeinst2_get", "egeinst2_set", "egeinst3_get", "egeinst3_set",
                                   "egeinst4_get", "egeinst4_set", "egeinst5_get", "egeinst5_set", "berinfolist_get",
                                   "berinfolist_set", "berinfo2list_get", "berinfo2list_set", "tainfo_get",
                                   "tainfo_set", "tainfo2_get", "tainfo2_set"};

class Policies : public SubscriberTest {
 protected:
  void SetUp() override {
    SubscriberTest::SetUp();
    pbx.add_terminal(7, "31", "Reception");
  }
  // How often each method of the table was called.
  std::map<std::string, size_t> counts() const {
    std::map<std::string, size_t> out;
    for (const char* m : kAllMethods)
      if (size_t n = server->count(m)) out[m] = n;
    return out;
  }
};

TEST_F(Policies, EveryVersionReadsAndWritesEachRecordWithItsOwnMethod) {
  for (const VersionRow& row : kVersions) {
    SCOPED_TRACE("interface version " + std::to_string(row.version));
    // The terminal is set up again in each pass, because the pass before has changed its name,
    // ringing volume, first right and last key label.
    pbx.add_terminal(7, "31", "Reception");
    use_version(row.version);

    EgInfoBinding terminal;
    ASSERT_TRUE(terminal.Init(id(7), true));
    // Get hands out a record that is copied, changed and given back through Set. Until Apply the
    // service still has the old one.
    vs_eginfo_t t = *terminal.Get(true);
    EXPECT_EQ(get(t.username.tlnname), "Reception");
    put(t.username.tlnname, "Front desk");
    terminal.Set(t);
    ASSERT_TRUE(terminal.Apply());

    EgEinstBinding settings;
    ASSERT_TRUE(settings.Init(id(7), true));
    EXPECT_EQ(settings.Get(true)->lstonruf, 3u);
    vs_egeinst5_t s = *settings.Get(true);
    s.lstonruf = 5;
    settings.Set(s);
    ASSERT_TRUE(settings.Apply());

    BerInfoBinding rights;
    ASSERT_TRUE(rights.Init(id(7), true));
    BerList r = *rights.Get(true);
    r.front().state = VS_BERSTATE_DISABLED;
    rights.Set(r);
    // Rights are written with ApplyToKey, since the list has to travel together with the terminal
    // id.
    ASSERT_TRUE(rights.ApplyToKey());

    TaInfoBinding keys;
    ASSERT_TRUE(keys.Init(id(7), true));
    ASSERT_EQ(keys.Get(true)->size(), 2u);
    KeyList k = *keys.Get(true);
    put(k.back().talabel.talabel, "Boss");
    keys.Set(k);
    ASSERT_TRUE(keys.Apply());
    // A key record refers to its features through a pointer, so they are released explicitly,
    // after the last use of the binding.
    ReleaseKeyFeatures(keys);

    // Keys are read one by one, so the terminal's two keys make two reads. Only the second key was
    // changed, which leaves a single write.
    const std::map<std::string, size_t> want = {
        {row.terminal_read, 1}, {row.terminal_write, 1}, {row.settings_read, 1}, {row.settings_write, 1},
        {row.rights_read, 1},   {row.rights_write, 1},   {row.key_read, 2},      {row.key_write, 1}};
    EXPECT_EQ(counts(), want);
    EXPECT_EQ(get(pbx.terminals[7].username.tlnname), "Front desk");
    EXPECT_EQ(pbx.settings[7].lstonruf, 5u);
    EXPECT_EQ(pbx.rights[7].front().state, VS_BERSTATE_DISABLED);
    EXPECT_EQ(get(pbx.keys[7].back().talabel.talabel), "Boss");
    // The text after the check is evaluated only when the check fails, so front() is not called on
    // an empty transcript.
    EXPECT_EQ(host.transcript().size(), 0u) << host.transcript().front().text;
  }
}

TEST_F(Policies, ApplyTwiceWithOneChangeSetsOnce) {
  use_version(10);
  EgInfoBinding terminal;
  ASSERT_TRUE(terminal.Init(id(7), true));
  vs_eginfo_t t = *terminal.Get(true);
  put(t.username.tlnname, "Door");
  terminal.Set(t);
  // The first Apply makes the edit the new stored state. The second finds no difference and
  // succeeds without calling the service.
  EXPECT_TRUE(terminal.Apply());
  EXPECT_TRUE(terminal.Apply());
  EXPECT_EQ(server->count("eginfo2_set"), 1u);
  // The three ways to open a session are added up, so the check does not depend on which one this
  // version uses. Init opens one session and the first Apply the other.
  EXPECT_EQ(server->count("OpenSession3") + server->count("OpenSession2") + server->count("OpenSession"), 2u)
      << "one session to read, one to write, none for the apply without changes";
}

TEST_F(Policies, ExtendedTerminalWriteCarriesItsValidityFlagsAndNoIpPart) {
  use_version(3);
  vs_eginfo2_t written{};
  // Keeps the record exactly as it was sent and answers with a copy of it, as a service that
  // accepts the change would.
  server->on<&ITelvo3::eginfo2_set>([&](vs_eginfo2_t* in, vs_eginfo2_t** out) {
    written = *in;
    *out = task_copy(*in);
    return S_OK;
  });
  // The stored terminal gets an address before Init reads it. Otherwise the empty address expected
  // in the written record would prove nothing.
  pbx.terminals[7].eginfoip.ipaddr.ipaddr[0] = '1';
  EgInfoBinding terminal;
  ASSERT_TRUE(terminal.Init(id(7), true));
  vs_eginfo_t t = *terminal.Get(true);
  put(t.username.tlnname, "Door");
  terminal.Set(t);
  ASSERT_TRUE(terminal.Apply());
  EXPECT_EQ(written.eginfodect2.flags, 7u);
  EXPECT_EQ(written.flags, 0x13D8u);
  EXPECT_EQ(written.eginfoip.ipaddr.ipaddr[0], '\0');
  EXPECT_EQ(get(written.username.tlnname), "Door");
}

TEST_F(Policies, AccessRightsSendOnlyChangedEntriesAndOlderServersGetEnabledOrNot) {
  use_version(3);
  std::vector<vs_berinfo_t> sent;
  server->on<&ITelvo::berinfolist_set>([&](vs_berinfolist_set_arg_t* in, vs_bool_t** out) {
    // The entries are copied because the list belongs to the caller and is needed after the call
    // has returned.
    sent.assign(in->berinfolist.vs_berinfolist_t_val, in->berinfolist.vs_berinfolist_t_val + in->berinfolist.vs_berinfolist_t_len);
    *out = task_copy(vs_bool_true);
    return S_OK;
  });
  pbx.rights[7][0].state = VS_BERSTATE_DISABLED;
  BerInfoBinding rights;
  ASSERT_TRUE(rights.Init(id(7), true));
  // The forbidden right reads back as disabled from the older layout; only the first changes.
  BerList r = *rights.Get(true);
  EXPECT_EQ(r.back().state, VS_BERSTATE_DISABLED);
  EXPECT_TRUE(rights.ApplyToKey());
  EXPECT_EQ(server->count("berinfolist_set"), 0u) << "nothing changed, nothing sent";
  r.front().state = VS_BERSTATE_ENABLED;
  rights.Set(r);
  // Without the terminal id (the binding's Apply) nothing can be sent.
  EXPECT_FALSE(rights.Apply());
  // The refused Apply has not lost the edit, so the same change goes out here. Of the whole list
  // only the first right is sent, with its enabled state turned into a plain true.
  EXPECT_TRUE(rights.ApplyToKey());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].enabled, vs_bool_true);
  EXPECT_EQ(sent[0].ber, static_cast<vs_ber_t>(1));
}

TEST_F(Policies, AnEmptiedFunctionKeyIsUnassignedAndNotWritten) {
  use_version(10);
  // The key becomes a function key before Init, so the binding reads it as one that has no
  // features.
  pbx.keys[7][0].typ = VS_TATYP_FKT;
  TaInfoBinding keys;
  ASSERT_TRUE(keys.Init(id(7), true));
  KeyList k = *keys.Get(true);
  // The other attribute is changed only to make the key differ from what was read, as an unchanged
  // key would not be looked at for writing.
  k.front().gtaattr.vorzug = static_cast<vs_vorzug_t>(1);  // changed, features still empty
  keys.Set(k);
  ASSERT_TRUE(keys.Apply());
  EXPECT_EQ(server->count("tainfo_unset"), 1u);
  EXPECT_EQ(server->count("tainfo2_set"), 0u);
  EXPECT_EQ(pbx.keys[7][0].typ, VS_TATYP_NONE);
}

TEST_F(Policies, AKeyListWithAKeyThatWasNotReadIsRefusedAndTheUserIsTold) {
  use_version(10);
  TaInfoBinding keys;
  ASSERT_TRUE(keys.Init(id(7), true));
  KeyList k = *keys.Get(true);
  // No key with id 999 was read, so this entry has no counterpart to compare with. The last key
  // carries a valid change, which shows that the list is refused as a whole and not written in
  // part.
  k.front().taid = id(999);
  put(k.back().talabel.talabel, "Changed");
  keys.Set(k);
  host.expect_message_id({&module_resources()}, IDS_KEYS_NOT_WRITTEN, platform::ui::IDOK);
  EXPECT_FALSE(keys.Apply());
  EXPECT_EQ(server->count("tainfo2_set"), 0u);
  // No announced message may be left over, which proves that the user was told.
  EXPECT_EQ(host.pending(), 0u);
  ReleaseKeyFeatures(keys);
}

TEST_F(Policies, AServiceErrorIsShownAndTheEditStaysPending) {
  use_version(10);
  EgInfoBinding terminal;
  ASSERT_TRUE(terminal.Init(id(7), true));
  vs_eginfo_t t = *terminal.Get(true);
  put(t.username.tlnname, "Door");
  terminal.Set(t);
  pbx.failures["eginfo2_set"] = E_FAIL;
  host.expect_message("The PABX system refused the change", platform::ui::IDOK);
  EXPECT_FALSE(terminal.Apply());
  // Get(false) gives the record as last read or stored, without the pending edit. It still has the
  // old name because the write failed.
  EXPECT_EQ(get(terminal.Get(false)->username.tlnname), "Reception");
  pbx.failures.clear();
  // There is no second Set: the edit kept from the failed attempt is what gets written now.
  EXPECT_TRUE(terminal.Apply());
  EXPECT_EQ(get(pbx.terminals[7].username.tlnname), "Door");
}

TEST_F(Policies, SettingsOfAServerWithoutTheVersionsInterfaceAreSkippedQuietly) {
  // The system counts as version 9, but the server's answers stop at 8, so the interface for the
  // settings record of version 9 is not there.
  use_version(9, TelvoAnswers{8, false, false, false});
  EgEinstBinding settings;
  ASSERT_TRUE(settings.Init(id(7), true));
  // The value is 0 and not the 3 that the fake terminal has, because nothing was read. Init still
  // reports success.
  EXPECT_EQ(settings.Get(true)->lstonruf, 0u);
  vs_egeinst5_t s = *settings.Get(true);
  s.lstonruf = 1;
  settings.Set(s);
  EXPECT_TRUE(settings.Apply());
  // The method of version 8 is counted too, to show that the binding does not fall back to it.
  EXPECT_EQ(server->count("egeinst5_set") + server->count("egeinst4_set"), 0u);
}

TEST_F(Policies, SettingsOfVersionFiveCarryNoMelodiesAndVersionSevenDoes) {
  for (unsigned version : {5u, 7u}) {
    pbx.add_terminal(7, "31", "Reception");
    // This has to follow add_terminal, which sets the terminal up anew for each version.
    pbx.settings[7].trmext = static_cast<vs_trmel_t>(2);
    use_version(version);
    EgEinstBinding settings;
    ASSERT_TRUE(settings.Init(id(7), true));
    EXPECT_EQ(settings.Get(true)->trmext, version == 7 ? static_cast<vs_trmel_t>(2) : static_cast<vs_trmel_t>(0));
  }
}

TEST_F(Policies, SecondNumbersAreReadInTheirOrderAndWrittenAsTheirDifference) {
  use_version(10);
  pbx.second_number_limit = 30;
  // The numbers are stored out of order on purpose. By value they sort as "*5" (0), "9" (9) and
  // "12" (hexadecimal 12, which is 18).
  for (const char* z : {"12", "9", "*5"}) pbx.second_numbers.push_back({number("31"), number(z), VS_RNPLANRUFART_NONE});
  unsigned asked = 0;
  server->on<&ITelvo::zwrnrinfolist_get>([&](vs_zwrnrinfolist_get_arg_t arg, vs_zwrnrinfolist_t** out) {
    asked = arg.num;
    *out = task_list(pbx.second_numbers, &vs_zwrnrinfolist_t::vs_zwrnrinfolist_t_len,
                     &vs_zwrnrinfolist_t::vs_zwrnrinfolist_t_val);
    return S_OK;
  });
  ZwRnrBinding seq;
  ASSERT_TRUE(seq.Init(number("31"), true));
  // The request asks for 20 entries although the limit set above is 30.
  EXPECT_EQ(asked, 20u);
  const ZwRnrVector& read = *seq.Get(true);
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(get(read[0].zwrnr.tlnrnr), "*5");
  EXPECT_EQ(get(read[1].zwrnr.tlnrnr), "9");
  EXPECT_EQ(get(read[2].zwrnr.tlnrnr), "12");

  // The list is copied before it is edited, since `read` refers to data inside the binding. The
  // third entry stays as it is and causes neither a set nor an unset.
  ZwRnrVector edited = read;
  edited[0].rufart = static_cast<vs_rnprufart_t>(1);  // only the ringing changes: set again
  edited[1].zwrnr = number("");                        // emptied: unset, not set
  seq.Set(edited);
  ASSERT_TRUE(seq.Apply());
  EXPECT_EQ(server->count("zwrnrinfo_unset"), 1u);
  EXPECT_EQ(server->count("zwrnrinfo_set"), 1u);
}

// A second number the service refuses ("Object already exists") is named with its call number
// and its column, the service's text after it; nothing is dropped from the edit.
TEST_F(Policies, ARefusedSecondNumberIsNamedWithItsField) {
  use_version(10);
  // The failure has two parts, as with a real service: an error text left for the thread and a
  // failing result. The message expected below has to contain that text.
  server->on<&ITelvo::zwrnrinfo_set>([](vs_zwrnrinfo_t*, vs_zwrnrinfo_t**) {
    frvtools::testing::set_thread_error(u"Telvo10.TelvoOffline.1: Object already exists");
    return E_FAIL;
  });
  ZwRnrBinding seq;
  ASSERT_TRUE(seq.Init(number("31"), true));
  ZwRnrVector edited = *seq.Get(true);
  edited.push_back({number("31"), number("25"), VS_RNPLANRUFART_NONE});
  seq.Set(edited);
  host.expect_message("The second number 25 of call number 31 (column \"Second no.\") was not stored: "
                      "Telvo10.TelvoOffline.1: Object already exists",
                      platform::ui::IDOK);
  EXPECT_FALSE(seq.Apply());
  EXPECT_EQ(seq.Get(true)->size(), edited.size()) << "the edit stays pending";
}

TEST(Ordering, NumbersOfEqualValueStayApartAndSortByValue) {
  // As text "100" would come before "99"; by value 99 comes first.
  EXPECT_TRUE(ZwRnrLess({number("31"), number("99"), {}}, {number("31"), number("100"), {}}));
  const vs_zwrnrinfo_t a{number("31"), number("0123"), {}}, b{number("31"), number("123"), {}};
  // "0123" and "123" have the same value, so the text must decide. Exactly one of the two
  // comparisons may be true; if both were false, the two numbers would count as one entry.
  EXPECT_NE(ZwRnrLess(a, b), ZwRnrLess(b, a)) << "a strict order tells equal values with other texts apart";
  // Digits are read as hexadecimal, so "1A" is 26, while a number that begins with a star has the
  // value 0.
  EXPECT_EQ(NumberValue(number("*5")), 0u);
  EXPECT_EQ(NumberValue(number("1A")), 0x1Au);
}

// A function key's features in task memory, as a page builds them.
vs_tainfo2_t function_key(const vs_tainfo2_t& base, unsigned tenant) {
  vs_tainfo2_t key = base;
  key.typ = VS_TATYP_FKT;
  auto* f = static_cast<vs_talminfo2_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_talminfo2_t) * 2));
  // CoTaskMemAlloc does not clear the memory it returns, so fields not set here would hold random
  // bytes.
  std::memset(static_cast<void*>(f), 0, sizeof(vs_talminfo2_t) * 2);
  f[0].firmanr = f[1].firmanr = tenant;
  // The key takes over the array by pointer and count. Copies of the key share this array, so it
  // must be released once and not once for each copy.
  key.ftaattr.infolist = {2, f};
  return key;
}

TEST_F(Policies, AnOlderServerGetsNoKeyWhoseFeaturesCannotBeConverted) {
  use_version(2);
  TaInfoBinding keys;
  ASSERT_TRUE(keys.Init(id(7), true));
  KeyList k = *keys.Get(true);
  k.front() = function_key(k.front(), 5);
  keys.Set(k);
  // From here on each request for feature memory fails, so the key cannot be converted to the
  // older layout.
  SetFeatureAllocator([](size_t) -> void* { return nullptr; });
  host.expect_message("", platform::ui::IDOK);  // out of memory, shown
  EXPECT_FALSE(keys.Apply());
  // The normal allocator has to be back before the second Apply, which converts the same pending
  // key again.
  SetFeatureAllocator(nullptr);
  EXPECT_EQ(server->count("tainfo_set"), 0u) << "the key would have lost its features";
  // With memory the key is written (its tenant is dropped by the older layout).
  EXPECT_TRUE(keys.Apply());
  EXPECT_EQ(server->count("tainfo_set"), 1u);
  ReleaseKeyFeatures(keys);
}

}  // namespace
}  // namespace subscriber_test
