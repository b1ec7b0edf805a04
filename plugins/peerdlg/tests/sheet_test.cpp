// The dialog class and its sheet: reading the connections, the merge of several, the write in
// its fixed order, and what a failed write leaves.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "frvpeerdlg/pages.h"
#include "frvpeerdlg/qsigip_dialog.h"
#include "frvpeerdlg/sheet.h"
#include "peer_fixture.h"

namespace peerdlg_test {
namespace {

using namespace frvpeerdlg;

// Makes `n` pages of `sheet` modified, as a user's edits would.
void touch(CQsigipSheet& sheet, std::initializer_list<int> pages) {
  for (int p : pages) sheet.page(p).set_modified(true);
}

QsigipLists lists_of(std::vector<vs_qsigipinfo3_t> records) {
  QsigipLists l;
  for (const auto& r : records) l.entries.push_back(EntryOf(r));
  return l;
}

class SheetTest : public PeerTest {};

TEST_F(SheetTest, ThreeConnectionsMergeIntoTheirCommonValues) {
  online(12);
  auto a = connection(1, "Alpha", 1), b = connection(2, "Beta", 2), c = connection(3, "Gamma", 3);
  b.ipbndlinfo.fvlayer = VS_FVLAYER_XXM;
  put(c.partner_ipaddr.ipaddr, "10.9.9.9");
  for (auto* r : {&a, &b, &c}) r->ipbndlinfo.vkr = VS_VERK_GEH_KOM_F;
  c.codecinfo[2].payloadtype = 99;  // row 2 differs only in its payload type
  QsigipLists lists = lists_of({a, b, c});
  lists.entries[0].oblig = lists.entries[1].oblig = lists.entries[2].oblig = VS_TRISTATE_ON;
  CQsigipSheet sheet(nullptr, 0, lists);
  const vs_qsigipinfo3_t& m = sheet.Merged().info;
  EXPECT_EQ(m.ipbndlinfo.fvlayer, VS_FVLAYER_NONE);
  EXPECT_EQ(m.ipbndlinfo.vkr, VS_VERK_GEH_KOM_F);
  EXPECT_EQ(text_of(m.partner_ipaddr.ipaddr), "");
  EXPECT_EQ(sheet.Merged().oblig, VS_TRISTATE_ON);
  EXPECT_EQ(m.codecinfo[0].codec, VS_VOIPCODEC_G711);
  EXPECT_EQ(m.codecinfo[2].context, VS_CODECCONTEXT_QSIGIP);
  EXPECT_EQ(m.codecinfo[2].payloadtype, 0u);
  EXPECT_EQ(text_of(m.name.qsigipname), "") << "names are not merged";
  EXPECT_EQ(m.status.btzus, a.status.btzus) << "the barred state they share";
  EXPECT_EQ(sheet.caption(), "Properties of Q.SIG-IP ...");

  // Saved with no page touching them, the values the connections share are written to each and
  // every value they did not share stays each connection's own, as do their names and ports.
  stored = {a, b, c};
  touch(sheet, {3});
  ASSERT_TRUE(sheet.Save());
  ASSERT_EQ(sent3.size(), 3u);
  const vs_qsigipinfo3_t own[] = {a, b, c};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(sent3[i].ipbndlinfo.fvlayer, own[i].ipbndlinfo.fvlayer) << i;
    EXPECT_EQ(text_of(sent3[i].partner_ipaddr.ipaddr), text_of(own[i].partner_ipaddr.ipaddr)) << i;
    EXPECT_EQ(sent3[i].ipbndlinfo.vkr, VS_VERK_GEH_KOM_F);
    EXPECT_EQ(text_of(sent3[i].name.qsigipname), text_of(stored[i].name.qsigipname));
  }
  EXPECT_EQ(sent3[2].codecinfo[2].payloadtype, 99u) << "the payload type is not carried";
  EXPECT_TRUE(sheet.Written());
}

// Two connections that differ in one field each time: saved after another page changed, each
// keeps its own value of that field, unless a page set one for all.
TEST_F(SheetTest, AValueTheConnectionsDoNotShareStaysTheirsUnlessAPageSetsIt) {
  struct Case {
    const char* field;
    std::function<void(vs_qsigipinfo3_t&)> make_second_differ;
    std::function<std::string(const vs_qsigipinfo3_t&)> read;
    std::function<void(CQsigipSheet&)> set;  // what a page sets for all (null: nothing)
    std::string set_value;
  };
  const Case cases[] = {
      {"partner address", [](vs_qsigipinfo3_t& r) { put(r.partner_ipaddr.ipaddr, "10.2.0.1"); },
       [](const vs_qsigipinfo3_t& r) { return text_of(r.partner_ipaddr.ipaddr); }, nullptr, ""},
      {"partner address set", [](vs_qsigipinfo3_t& r) { put(r.partner_ipaddr.ipaddr, "10.2.0.1"); },
       [](const vs_qsigipinfo3_t& r) { return text_of(r.partner_ipaddr.ipaddr); },
       [](CQsigipSheet& s) { put(s.Merged().info.partner_ipaddr.ipaddr, "10.3.0.1"); }, "10.3.0.1"},
      {"monitoring", [](vs_qsigipinfo3_t& r) { r.ipbndlinfo.keepalive = 300; },
       [](const vs_qsigipinfo3_t& r) { return std::to_string(r.ipbndlinfo.keepalive); }, nullptr, ""},
      {"tie-line layer", [](vs_qsigipinfo3_t& r) { r.ipbndlinfo.fvlayer = VS_FVLAYER_XXM; },
       [](const vs_qsigipinfo3_t& r) { return std::to_string(r.ipbndlinfo.fvlayer); }, nullptr, ""},
      {"tie-line layer set", [](vs_qsigipinfo3_t& r) { r.ipbndlinfo.fvlayer = VS_FVLAYER_XXM; },
       [](const vs_qsigipinfo3_t& r) { return std::to_string(r.ipbndlinfo.fvlayer); },
       [](CQsigipSheet& s) { s.Merged().info.ipbndlinfo.fvlayer = VS_FVLAYER_XXM; }, std::to_string(VS_FVLAYER_XXM)},
      {"barred", [](vs_qsigipinfo3_t& r) { r.status.btzus = VS_BTZUS_GESPERRT; },
       [](const vs_qsigipinfo3_t& r) { return std::to_string(r.status.btzus); }, nullptr, ""},
      {"barred set", [](vs_qsigipinfo3_t& r) { r.status.btzus = VS_BTZUS_GESPERRT; },
       [](const vs_qsigipinfo3_t& r) { return std::to_string(r.status.btzus); },
       [](CQsigipSheet& s) { s.Merged().info.status.btzus = VS_BTZUS_GESPERRT; }, std::to_string(VS_BTZUS_GESPERRT)},
      {"codec row", [](vs_qsigipinfo3_t& r) { r.codecinfo[0].packetsize = 30; },
       [](const vs_qsigipinfo3_t& r) { return std::to_string(r.codecinfo[0].codec) + "/" + std::to_string(r.codecinfo[0].packetsize); },
       nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    online(11);
    vs_qsigipinfo3_t a = connection(1, "A", 1), b = connection(2, "B", 2);
    put(a.partner_ipaddr.ipaddr, "10.1.0.1");
    put(b.partner_ipaddr.ipaddr, "10.1.0.1");
    a.ipbndlinfo.keepalive = b.ipbndlinfo.keepalive = 120;
    a.status.btzus = b.status.btzus = VS_BTZUS_NICHT_GESPERRT;
    c.make_second_differ(b);
    stored = {a, b};
    sent3.clear();
    QsigipLists lists = lists_of(stored);
    lists.switches = {vs_swschalter3_t{}, vs_swschalter3_t{}};
    CQsigipSheet sheet(nullptr, 0, lists);
    if (c.set) c.set(sheet);
    sheet.Merged().info.ipbndlinfo.tei = 5;  // the change another page made
    touch(sheet, {3});
    ASSERT_TRUE(sheet.Save());
    ASSERT_EQ(sent3.size(), 2u);
    const vs_qsigipinfo3_t own[] = {a, b};
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(c.read(sent3[i]), c.set ? c.set_value : c.read(own[i])) << i;
      EXPECT_EQ(sent3[i].ipbndlinfo.tei, 5u) << i;
    }
  }
}

// A payload type the Codec page sets for a row several connections share is written to each.
TEST_F(SheetTest, APayloadTypeSetForSeveralConnectionsIsWrittenToEach) {
  online(15);
  vs_qsigipinfo3_t a = connection(1, "A", 1), b = connection(2, "B", 2);
  for (vs_qsigipinfo3_t* r : {&a, &b}) {
    r->codecinfo[1] = r->codecinfo[0];
    r->codecinfo[1].codec = VS_VOIPCODEC_G729;
    r->codecinfo[1].payloadtype = 18;
  }
  stored = {a, b};
  CQsigipSheet sheet(nullptr, 0, lists_of(stored));
  ASSERT_EQ(sheet.Merged().info.codecinfo[1].payloadtype, 18u);
  sheet.Merged().info.codecinfo[1].payloadtype = 19;  // as the Codec page stores a choice
  touch(sheet, {1});
  ASSERT_TRUE(sheet.Save());
  ASSERT_EQ(sent3.size(), 2u);
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(sent3[i].codecinfo[1].payloadtype, 19u) << i;
}

// Two connections with their own switch texts, saved after another page changed: each keeps its
// own (the sheet shows none for both, which is no text to write).
TEST_F(SheetTest, SwitchTextsTheConnectionsDoNotShareStayTheirs) {
  online(11);
  stored = {connection(1, "A", 1), connection(2, "B", 2)};
  sent3.clear();
  sent_switches.clear();
  QsigipLists lists = lists_of(stored);
  vs_swschalter3_t first{}, second{};
  std::snprintf(reinterpret_cast<char*>(first.swschalter), sizeof first.swschalter, "SW-Nord");
  std::snprintf(reinterpret_cast<char*>(second.swschalter), sizeof second.swschalter, "SW-Sued");
  lists.switches = {first, second};
  CQsigipSheet sheet(nullptr, 0, lists);
  sheet.Merged().info.ipbndlinfo.tei = 5;  // the change another page made
  touch(sheet, {3});
  ASSERT_TRUE(sheet.Save());
  ASSERT_EQ(sent_switches.size(), 2u);
  EXPECT_STREQ(reinterpret_cast<const char*>(sent_switches[0].swschalter), "SW-Nord");
  EXPECT_STREQ(reinterpret_cast<const char*>(sent_switches[1].swschalter), "SW-Sued");
}

// Two connections with their own obligation, saved after another page changed: each keeps its
// own; an obligation a page sets is given to both.
TEST_F(SheetTest, AnObligationTheConnectionsDoNotShareStaysTheirsUnlessAPageSetsIt) {
  for (const bool set : {false, true}) {
    SCOPED_TRACE(set ? "set" : "left");
    online(9);
    stored = {connection(1, "A", 1), connection(2, "B", 2)};
    sent2.clear();
    QsigipLists lists = lists_of(stored);
    lists.entries[0].oblig = VS_TRISTATE_ON;
    lists.entries[1].oblig = VS_TRISTATE_OFF;
    CQsigipSheet sheet(nullptr, 0, lists);
    if (set) sheet.Merged().oblig = VS_TRISTATE_ON;
    touch(sheet, {2});
    ASSERT_TRUE(sheet.Save());
    ASSERT_EQ(sent2.size(), 2u);
    EXPECT_EQ(sent2[0].codecinfo.oblig, VS_TRISTATE_ON);
    EXPECT_EQ(sent2[1].codecinfo.oblig, set ? VS_TRISTATE_ON : VS_TRISTATE_OFF);
  }
}

TEST_F(SheetTest, DifferentObligationsMergeIndeterminate) {
  online(9);
  QsigipLists lists = lists_of({connection(1, "A", 1), connection(2, "B", 2)});
  lists.entries[0].oblig = VS_TRISTATE_ON;
  lists.entries[1].oblig = VS_TRISTATE_OFF;
  CQsigipSheet sheet(nullptr, 0, lists);
  EXPECT_EQ(sheet.Merged().oblig, VS_TRISTATE_INDETERMINATE);
}

// Which pages a sheet has, by interface version and number of connections.
TEST_F(SheetTest, PagesFollowTheVersionAndTheSelection) {
  struct Case {
    int version;
    size_t connections;
    std::vector<int> templates;
  };
  const Case cases[] = {
      {9, 1, {101, 105, 104, 103, 102}},
      {11, 1, {101, 105, 248, 103, 102}},
      {13, 1, {101, 105, 103, 102}},
      {12, 2, {101, 105, 248, 103}},
      {10, 0, {101, 105, 104, 103}},
  };
  for (const Case& c : cases) {
    online(c.version);
    std::vector<vs_qsigipinfo3_t> records;
    for (size_t i = 0; i < c.connections; ++i) records.push_back(connection(static_cast<uint32_t>(i + 1), "X", 7));
    CQsigipSheet sheet(nullptr, 0, lists_of(records));
    std::vector<int> templates;
    for (int i = 0; i < sheet.page_count(); ++i) templates.push_back(sheet.page(i).template_id());
    EXPECT_EQ(templates, c.templates) << "version " << c.version;
    if (c.connections == 1) {
      EXPECT_EQ(sheet.caption(), "Properties of Q.SIG-IP (7)");
    }
  }
}

// One connection, only a record page changed: one record write by version, preceded from 8 on
// by the switch text where the server has it; no occupancy-code call.
TEST_F(SheetTest, OneConnectionIsWrittenWithTheCallOfItsVersion) {
  struct Case {
    int version;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {7, {"qsigipinfo_set"}},
      {9, {"qsigipinfo2_set"}},
      {10, {"swschalter3_set", "qsigipinfo2_set"}},
      {11, {"swschalter3_set", "qsigipinfo3_set"}},
  };
  for (const Case& c : cases) {
    online(c.version);
    stored = {connection(1, "Head", 4)};
    QsigipLists lists = lists_of(stored);
    if (c.version >= 10) lists.switches.push_back(vs_swschalter3_t{});
    CQsigipSheet sheet(nullptr, 0, lists);
    put(sheet.Merged().info.name.qsigipname, "Renamed");
    touch(sheet, {0});
    ASSERT_TRUE(sheet.Save()) << c.version;
    EXPECT_EQ(writes(), c.calls) << "version " << c.version;
    EXPECT_EQ(text_of(stored[0].name.qsigipname), "Renamed");
    EXPECT_TRUE(sheet.Written());
  }
}

TEST_F(SheetTest, TheVersion9WriteCarriesTheObligation) {
  online(9);
  stored = {connection(1, "Head", 4)};
  QsigipLists lists = lists_of(stored);
  lists.entries[0].oblig = VS_TRISTATE_ON;
  CQsigipSheet sheet(nullptr, 0, lists);
  touch(sheet, {1});
  ASSERT_TRUE(sheet.Save());
  ASSERT_EQ(sent2.size(), 1u);
  EXPECT_EQ(sent2[0].codecinfo.oblig, VS_TRISTATE_ON);
  EXPECT_EQ(sent2[0].codecinfo.codec, VS_VOIPCODEC_G711);
}

// A failure in the middle stops the write there: the first connection stays written, the third
// and the occupancy codes are not sent, the error is shown and the pages stay modified.
TEST_F(SheetTest, AFailedWriteStopsAndKeepsThePagesModified) {
  online(11);
  stored = {connection(1, "A", 1), connection(2, "B", 2), connection(3, "C", 3)};
  fail_record_write_at = 1;
  CQsigipSheet sheet(nullptr, 0, lists_of(stored));
  touch(sheet, {0});
  host.expect_message("", ui::IDOK);
  EXPECT_FALSE(sheet.Save());
  EXPECT_EQ(writes(), (std::vector<std::string>{"qsigipinfo3_set", "qsigipinfo3_set"}));
  EXPECT_TRUE(sheet.Written());
  EXPECT_TRUE(sheet.page(0).modified());
}

TEST_F(SheetTest, OccupancyCodeChangesAreWrittenAfterTheRecordsInTheirOrder) {
  online(11);
  stored = {connection(1, "A", 1)};
  QsigipLists lists = lists_of(stored);
  vs_belkzinfo_t b{};
  b.bndlid = id_of(101);
  for (const char* c : {"10", "11"}) {
    b.belkz = code(c);
    lists.belkz.push_back(b);
  }
  CQsigipSheet sheet(nullptr, 0, lists);
  b.belkz = code("12");
  sheet.AddBelkz(b);
  b.belkz = code("13");
  sheet.AddBelkz(b);
  sheet.RemoveBelkz(b);  // added and removed again: only the removal remains
  b.belkz = code("14");
  sheet.AddBelkz(b);
  b.belkz = code("15");
  sheet.AddBelkz(b);
  vs_rbelkzinfo_t r{};
  r.rbelkz = code("10");
  sheet.AddRbelkz(r);
  r.rbelkz = code("11");
  sheet.RemoveRbelkz(r);
  ASSERT_EQ(sheet.AddedBelkz().size(), 3u);
  ASSERT_EQ(sheet.RemovedBelkz().size(), 1u);
  touch(sheet, {0, 4});
  ASSERT_TRUE(sheet.Save());
  EXPECT_EQ(writes(), (std::vector<std::string>{"qsigipinfo3_set", "belkzinfo_unset", "belkzinfo_set",
                                                "belkzinfo_set", "belkzinfo_set", "rbelkzinfo_unset", "rbelkzinfo_set"}));
  ASSERT_EQ(belkz_unset.size(), 1u);
  EXPECT_EQ(text_of(belkz_unset[0].belkz.tlnrnr), "13");
  // The record counts the codes after the change and names the first three.
  EXPECT_EQ(sent3[0].anzbelkz, 5u);
  EXPECT_EQ(text_of(sent3[0].arrbelkz[2].tlnrnr), "12");
}

TEST_F(SheetTest, OnlyOccupancyCodesChangedLeaveTheRecordsUnwritten) {
  online(11);
  stored = {connection(1, "A", 1)};
  CQsigipSheet sheet(nullptr, 0, lists_of(stored));
  vs_belkzinfo_t b{};
  b.belkz = code("20");
  sheet.AddBelkz(b);
  touch(sheet, {4});
  ASSERT_TRUE(sheet.Save());
  EXPECT_EQ(writes(), std::vector<std::string>{"belkzinfo_set"});
  EXPECT_FALSE(sheet.Written());
}

// A server below interface 5 (release 2.1) cannot take the write: the box says in words that the
// release does not offer it, nothing is sent and the page stays modified.
TEST_F(SheetTest, AServerWithoutTheWriteInterfaceFailsByName) {
  online(4);
  stored = {connection(1, "A", 1)};
  CQsigipSheet sheet(nullptr, 0, lists_of(stored));
  touch(sheet, {0});
  host.expect_message("Release 2.1 of the telephone system does not offer this function.", ui::IDOK);
  EXPECT_FALSE(sheet.Save());
  EXPECT_TRUE(writes().empty());
  EXPECT_TRUE(sheet.page(0).modified());
}

// ---- the dialog class

class DialogTest : public PeerTest {
 protected:
  ComPtr<Ferovan::IFrvQsigipDialog2> make() {
    ComPtr<Ferovan::IFrvQsigipDialog2> d;
    EXPECT_EQ(CQsigipDialog::create(nullptr, Ferovan::IFrvQsigipDialog2::iid, d.put_void()), S_OK);
    return d;
  }
};

TEST_F(DialogTest, IdsAreReadWithTheLayoutOfTheServer) {
  online(11);
  stored = {connection(1, "A", 1), connection(2, "B", 2)};
  auto d = make();
  const vs_id_t ids[] = {id_of(2), id_of(1)};
  ASSERT_EQ(d->SetIds(ids, 2), S_OK);
  EXPECT_EQ(server_->count("qsigipinfo3_get"), 2u);
  EXPECT_EQ(server_->count("swschalter3_get"), 2u);
  EXPECT_EQ(server_->count("belkzinfolist_get"), 0u) << "codes are read for one connection only";
  vs_qsigipinfo2_t* out = nullptr;
  uint32_t n = 0;
  ASSERT_EQ(d->GetData2(&out, &n), S_OK);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(text_of(out[0].name.qsigipname), "B");
  EXPECT_EQ(out[0].codecinfo.oblig, VS_TRISTATE_INDETERMINATE);
  com::CoTaskMemFree(out);

  online(9);
  auto old = make();
  ASSERT_EQ(old->SetIds(ids, 1), S_OK);
  EXPECT_EQ(server_->count("qsigipinfo2_get"), 1u);
  EXPECT_EQ(server_->count("belkzinfolist_get"), 1u);
  EXPECT_EQ(server_->count("rbelkzinfolist_get"), 1u);
}

// A server that reports version 10 without the interface: the error names it, no call goes
// through a missing interface.
TEST_F(DialogTest, AMissingSwitchInterfaceIsReportedByName) {
  online(10, 9);
  auto d = make();
  const vs_qsigipinfo2_t r{};
  host.expect_message("ITelvo10", ui::IDOK);
  EXPECT_EQ(d->SetData2(&r, nullptr, 1), com::E_NOINTERFACE);
}

// A site that fails the folder query with a real error: DoModal reports it and shows nothing.
class FailingSite final : public com::ComObject<FailingSite, com::IUnknown> {
 public:
  HRESULT query(com::REFIID riid, void** ppv) {
    if (riid == com::IUnknown::iid) return com::qi_lookup({com::qi_entry<com::IUnknown>(this)}, riid, ppv);
    *ppv = nullptr;
    return com::E_FAIL;
  }
};

TEST_F(DialogTest, ASiteThatFailsItsFolderQueryIsReported) {
  online(11);
  auto d = make();
  ComPtr<FailingSite> site = make_fake<FailingSite>();
  ASSERT_EQ(d->SetSite(site.get()), S_OK);
  host.expect_message("", ui::IDOK);
  EXPECT_EQ(d->DoModal(0), com::E_FAIL);
}

TEST_F(DialogTest, QueriesAnswerTheTwoInterfacesOnly) {
  auto d = make();
  ComPtr<Ferovan::IFrvQsigipDialog> one;
  EXPECT_EQ(d->QueryInterface(Ferovan::IFrvQsigipDialog::iid, one.put_void()), S_OK);
  ComPtr<Ferovan::IFrvDialog> base;
  EXPECT_EQ(d->QueryInterface(Ferovan::IFrvDialog::iid, base.put_void()), com::E_NOINTERFACE);
}

}  // namespace
}  // namespace peerdlg_test
