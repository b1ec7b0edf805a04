// The subscriber data: loading behind progress windows, the fixed order of Apply, second-number
// limits, keys read again after a hardware change, and the number lookups.
#include <gtest/gtest.h>

#include "fake_pbx.h"
#include "frvsubscriber/dlg_data.h"
#include "frvsubscriber/module.h"

namespace subscriber_test {
namespace {

using namespace frvsubscriber;
namespace ui = platform::ui;

class DlgData : public SubscriberTest {
 protected:
  void SetUp() override {
    SubscriberTest::SetUp();
    pbx.add_terminal(1, "11", "One");
    pbx.add_terminal(2, "12", "Two");
    pbx.add_terminal(3, "13", "Three");
  }
  // The version is set before the data object is created, and the ids are handed over before any
  // load. Loading is left to the test, because several tests check what happens when a kind was
  // never loaded.
  void open(unsigned version, std::vector<uint32_t> terminals = {1, 2, 3}) {
    use_version(version);
    std::vector<vs_id_t> ids;
    for (uint32_t t : terminals) ids.push_back(id(t));
    data = std::make_unique<CTlnDlgData>();
    data->SetEgIds(static_cast<uint32_t>(ids.size()), ids.data(), 0);
  }
  // The write methods called, in order.
  std::vector<std::string> writes() const {
    std::vector<std::string> out;
    // The two unset methods are named in full because "_unset" does not contain "_set". Reads are
    // left out, so tests count those through the server directly.
    for (const auto& c : server->calls())
      if (c.name.find("_set") != std::string::npos || c.name == "tainfo_unset" || c.name == "zwrnrinfo_unset")
        out.push_back(c.name);
    return out;
  }
  std::unique_ptr<CTlnDlgData> data;
};

TEST_F(DlgData, ACancelledLoadKeepsWhatWasReadAndIsNotRepeated) {
  open(10);
  EXPECT_EQ(data->InterfaceVersion(), 10u);
  // The 1 cancels the progress window after one terminal, so only terminal 1 has a record
  // afterwards.
  host.expect_progress("Copying terminal information", 1);
  EXPECT_TRUE(data->LoadEgInfo());
  EXPECT_NE(data->EgInfo(id(1)), nullptr);
  EXPECT_EQ(data->EgInfo(id(2)), nullptr);
  EXPECT_EQ(data->EgInfo(id(3)), nullptr);
  // A cancelled load still answers true and counts as done: the second call reads nothing, and the
  // count stays at 1.
  EXPECT_TRUE(data->LoadEgInfo());
  EXPECT_EQ(server->count("eginfo2_get"), 1u);
  // The keys load the terminal records first, which are there already.
  host.expect_progress("Copying key information");
  EXPECT_TRUE(data->LoadTaInfo());
  // Three reads, although only terminal 1 has a record: the keys are loaded for every terminal of
  // the sheet.
  EXPECT_EQ(server->count("taidlist_get"), 3u);
  EXPECT_EQ(server->count("egbeistinfo_get"), 3u);
}

TEST_F(DlgData, ApplyWritesEveryKindInItsFixedOrderAndASecondApplyOnlyTheLabels) {
  open(10, {1});
  pbx.second_numbers.push_back({number("11"), number("55"), VS_RNPLANRUFART_NONE});
  ASSERT_TRUE(data->LoadEgInfo() && data->LoadBerInfo() && data->LoadTaInfo() && data->LoadEgEinst() &&
              data->LoadVtelInfo() && data->LoadZwRnrInfo());
  ASSERT_NE(data->ZwRnrInfo(number("11")), nullptr);

  // Each edit follows the same steps: Get a copy, change it, Set it back. Nothing reaches the
  // server before Apply, which writes only kinds that were changed, except for the labels.
  KeyList keys = *data->TaInfo(id(1))->Get(true);
  put(keys.front().talabel.talabel, "K");
  data->TaInfo(id(1))->Set(keys);
  ZwRnrVector second = *data->ZwRnrInfo(number("11"))->Get(true);
  second.push_back({number("11"), number("56"), VS_RNPLANRUFART_NONE});
  data->ZwRnrInfo(number("11"))->Set(second);
  BerList rights = *data->BerInfo(id(1))->Get(true);
  rights.front().state = VS_BERSTATE_DISABLED;
  data->BerInfo(id(1))->Set(rights);
  vs_egbeistinfo_t labels{};
  put(labels.beist1.lbl[0], "Sales");
  data->SetBeistInfo(id(1), labels);
  vs_eginfo_t terminal = *data->EgInfo(id(1))->Get(true);
  put(terminal.username.tlnname, "Renamed");
  data->EgInfo(id(1))->Set(terminal);
  vs_egeinst5_t settings = *data->EgEinst(id(1))->Get(true);
  settings.lslautspr = 9;
  data->EgEinst(id(1))->Set(settings);
  vs_vtelinfo_t attendant = *data->VtelInfo(id(1))->Get(true);
  attendant.vteltypmask = 0x10;
  data->VtelInfo(id(1))->Set(attendant);
  // A second source of second numbers beside the edited list of 11, which is why zwrnrinfo_set
  // appears twice in the expected order.
  data->PendingZwRnr(id(12)).push_back({number("77"), number("78"), VS_RNPLANRUFART_NONE});
  NumberRenameTable::Record(number("11"), number("21"));

  server->clear_calls();
  EXPECT_TRUE(data->Apply());
  EXPECT_EQ(server->count("taidlist_get"), 1u) << "the attendant change reads the keys again";
  const std::vector<std::string> order = {"tainfo2_set",    "zwrnrinfo_set", "berinfo2list_set", "egbeistinfo_set",
                                          "eginfo2_set",    "egeinst5_set",  "vtelinfo_set",     "zwrnrinfo_set"};
  EXPECT_EQ(writes(), order);
  // Apply empties the rename table, so the entry from 11 to 21 does not carry over into the next
  // one.
  EXPECT_EQ(NumberRenameTable::Size(), 0u);
  EXPECT_EQ(get(pbx.terminals[1].username.tlnname), "Renamed");
  EXPECT_EQ(get(pbx.labels[1].beist1.lbl[0]), "Sales");
  // 55 was there before, 56 came from the edited list and 78 from the pending one.
  EXPECT_EQ(pbx.second_numbers.size(), 3u);

  server->clear_calls();
  EXPECT_TRUE(data->Apply());
  // The labels have no comparison with what was read, so they go out on every Apply once set;
  // everything else is unchanged by now.
  EXPECT_EQ(writes(), std::vector<std::string>{"egbeistinfo_set"});
}

TEST_F(DlgData, TooManySecondNumbersAskWhetherToGoOn) {
  for (const char* n : {"11", "12", "13"}) {
    // Number "11" goes to the first key of terminal 1, "12" to terminal 2 and "13" to terminal 3,
    // so that each number belongs to a loaded key.
    pbx.keys[std::stoul(n) - 10][0].gtaattr.komrnr = number(n);
  }
  open(10);
  ASSERT_TRUE(data->LoadZwRnrInfo());
  // Replaces the whole list of a number with count entries from 60 upwards; a count of 9 gives 60
  // to 68.
  auto grow = [&](const char* n, int count) {
    ZwRnrVector v;
    for (int i = 0; i < count; ++i) v.push_back({number(n), number(std::to_string(60 + i)), VS_RNPLANRUFART_NONE});
    data->ZwRnrInfo(number(n))->Set(v);
  };
  grow("11", 1);
  grow("12", 9);
  grow("13", 1);
  // Yes: the number with nine is left out, the others are written.
  host.expect_message("too much second numbers", ui::IDYES);
  EXPECT_TRUE(data->Apply());
  // One entry each for 11 and 13. Apply answers true even though the nine for 12 were left out.
  EXPECT_EQ(pbx.second_numbers.size(), 2u);
  // No: nothing after it is written either.
  grow("13", 2);
  // The nine for 12 are still pending, so the question comes again. No ends the writing before 13,
  // whose second entry would have made the total 3, yet Apply still answers true.
  host.expect_message("too much second numbers", ui::IDNO);
  EXPECT_TRUE(data->Apply());
  EXPECT_EQ(pbx.second_numbers.size(), 2u);
}

TEST_F(DlgData, AChangedHardwareTypeReadsTheKeysAgainOnlyWhenTheyWereLoaded) {
  open(10, {1, 2});
  ASSERT_TRUE(data->LoadEgInfo());
  auto change = [&](int hw) {
    vs_eginfo_t t = *data->EgInfo(id(1))->Get(true);
    t.egtyphw = static_cast<vs_egtyphw_t>(hw);
    data->EgInfo(id(1))->Set(t);
  };
  change(2);
  EXPECT_TRUE(data->Apply());
  EXPECT_EQ(server->count("taidlist_get"), 0u);
  ASSERT_TRUE(data->LoadTaInfo());
  change(3);
  EXPECT_TRUE(data->Apply());
  // The count runs on from the load: two reads by LoadTaInfo and two after the change, although
  // only terminal 1 was changed.
  EXPECT_EQ(server->count("taidlist_get"), 4u) << "both terminals' keys, read again";
}

TEST_F(DlgData, AFailedWriteMakesApplyFailAndStaysPending) {
  open(10, {1});
  ASSERT_TRUE(data->LoadEgEinst());
  vs_egeinst5_t s = *data->EgEinst(id(1))->Get(true);
  s.trklang = 2;
  data->EgEinst(id(1))->Set(s);
  pbx.failures["egeinst5_set"] = E_FAIL;
  host.expect_message("refused", ui::IDOK);
  EXPECT_FALSE(data->Apply());
  pbx.failures.clear();
  // No new Set is needed: the refused value is still pending and goes out with this Apply.
  EXPECT_TRUE(data->Apply());
  EXPECT_EQ(pbx.settings[1].trklang, 2u);
}

TEST_F(DlgData, KeysAreFoundByTheirNumberAndListedByKind) {
  pbx.keys[2][1].typ = VS_TATYP_FKT;  // without features
  // The second key of terminal 2 becomes a function key with no number. This has to happen before
  // LoadTaInfo reads the keys.
  pbx.keys[2][1].gtaattr.komrnr = number("");
  open(10, {1, 2});
  ASSERT_TRUE(data->LoadTaInfo());
  EXPECT_EQ(num(data->FindTaIdByRnr("12")), 21u);
  // A number that no key carries gives the zero id, so callers must check for it.
  EXPECT_EQ(num(data->FindTaIdByRnr("99")), 0u);
  std::list<vs_id_t> all, assigned;
  data->GetTaIdList(all, 1);
  data->GetTaIdList(assigned, 3);
  // Two terminals with two keys each make four. Kind 3 leaves out the function key changed above
  // and lists three.
  EXPECT_EQ(all.size(), 4u);
  EXPECT_EQ(assigned.size(), 3u);
}

TEST(NumberRenames, ARenamedNumberIsFoundUnderItsNewNumberAndRenamedAgain) {
  // The table is static and shared by all tests, and no fixture resets it here, so the test clears
  // it first.
  NumberRenameTable::Clear();
  NumberRenameTable::Record(number("11"), number("21"));
  EXPECT_EQ(get(NumberRenameTable::ReadNumberOf(number("21")).tlnrnr), "11");
  // The chain 11 to 21 to 31 is folded into one entry from 11 to 31, so a lookup leads straight
  // back to the number the server was read with. A number without an entry, such as 44, is
  // returned unchanged.
  NumberRenameTable::Record(number("21"), number("31"));
  EXPECT_EQ(NumberRenameTable::Size(), 1u);
  EXPECT_EQ(get(NumberRenameTable::ReadNumberOf(number("31")).tlnrnr), "11");
  EXPECT_EQ(get(NumberRenameTable::ReadNumberOf(number("44")).tlnrnr), "44");
  // The constructor clears the shared table, so creating a data object discards renames that
  // another has not applied yet.
  CTlnDlgData fresh;  // a new sheet starts from nothing
  EXPECT_EQ(NumberRenameTable::Size(), 0u);
}

}  // namespace
}  // namespace subscriber_test
