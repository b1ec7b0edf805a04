// The pages of the sheet as a user meets them: the codec rules, the bandwidth arithmetic, the
// general page's module and barred state, the occupancy codes, and the dialog class's answer
// after OK, Apply and Cancel.
#include <gtest/gtest.h>

#include "frvpeerdlg/pages.h"
#include "frvpeerdlg/qsigip_dialog.h"
#include "frvtools/sysparams.h"
#include "peer_fixture.h"
#include "ui/list_control.h"

namespace peerdlg_test {
namespace {

using namespace frvpeerdlg;
using ui::SheetButton;

// Message numbers are resource ids of the plugin's own module, so each expect_message_id below
// hands over this reference with the number.
ui::ResourceRef Res() { return ui::ResourceRef{&frvpeerdlg::module_resources()}; }

// A test first brings a system online and arranges the fixture's fields, then opens the sheet on
// one page and drives it by control id. The fake server reads those fields at the time of a call,
// so they may still change after online(), but they must be in place before the sheet asks for
// them.
class PagesTest : public PeerTest {
 protected:
  // A sheet for `records` whose page `index` is shown first.
  std::unique_ptr<CQsigipSheet> open(std::vector<vs_qsigipinfo3_t> records, int index) {
    // The code lists are copied as they stand now: an entry pushed to `belkz` or `rbelkz` later
    // does not reach this sheet. `stored` is not filled here either. A record missing there can
    // still be written, because the fake accepts it and notes it in sent1, sent2 or sent3.
    QsigipLists lists;
    for (const auto& r : records) lists.entries.push_back(EntryOf(r));
    lists.belkz = belkz;
    lists.rbelkz = rbelkz;
    auto sheet = std::make_unique<CQsigipSheet>(nullptr, 0, lists);
    // The start page has to be set before create_sheet, which already runs that page's opening
    // code. A page that ends the sheet while opening has done so by the time open() returns.
    sheet->set_start_page(index);
    sheet->create_sheet(0);
    return sheet;
  }
  static void pick(ui::Window& page, int id, const std::string& text) {
    // ASSERT_GE leaves only this helper, not the calling test. After a missing list entry the test
    // goes on with the old selection, so the first failure reported is the one to look at.
    const int index = page.ctl(id).find_string_exact(text);
    ASSERT_GE(index, 0) << text << " in " << id;
    page.select(id, index);
  }
};

// ---- codec

struct CodecCase {
  std::vector<std::string> rows;  // codec names from row 1 on
  int vad_row;                    // row whose VAD box is ticked (0: none)
  int message;                    // the rule's message, 0 for none
  int focus;                      // control that gets the focus
};

// Row r, counted from 0, has its codec list at control 154 + r, its packet size at 170 + r and its
// payload type at 181 + r. The VAD box of row n, counted from 1, is 135 + n, so the first case
// ticks 136 and expects the focus there. A refused OK must leave the sheet open, put the focus on
// the control to correct and write nothing.
TEST_F(PagesTest, CodecRulesRefuseTheirListsWithTheirMessages) {
  const CodecCase cases[] = {
      {{"G.711 A-law"}, 1, 108, 136},
      {{"DTMF"}, 0, 103, 154},
      {{"G.711 A-law", "DTMF", "G.729"}, 0, 104, 155},
      {{"G.711 A-law", "G.723-5.3", "DTMF"}, 0, 107, 156},
      {{"G.711 A-law", "G.711 A-law"}, 0, 101, 155},
      {{"G.711 A-law", "G.726 (32 kbit/s)", "DTMF"}, 0, 102, 183},
  };
  for (const CodecCase& c : cases) {
    // Each round gets a new server with an empty call record, so writes() below speaks for this
    // case alone.
    online(12);
    auto sheet = open({connection(1, "A", 1)}, 1);
    ui::PropertyPage& page = sheet->page(1);
    for (size_t r = 0; r < c.rows.size(); ++r) pick(page, 154 + static_cast<int>(r), c.rows[r]);
    // Message 102 needs two rows with the same payload type: rows 2 and 3 (controls 182 and 183)
    // both get 96, and the focus is expected on the later of the two, 183.
    if (c.rows.size() == 3 && c.message == 102) pick(page, 183, "96");
    if (c.rows.size() == 3 && c.message == 102) pick(page, 182, "96");
    if (c.vad_row) page.click(135 + c.vad_row);
    // The answer has to be scripted before the press, since the box comes up inside it.
    host.expect_message_id(Res(), c.message, ui::IDOK);
    EXPECT_FALSE(sheet->press(SheetButton::Ok)) << c.message;
    EXPECT_FALSE(sheet->ended());
    EXPECT_EQ(page.focus(), c.focus) << c.message;
    EXPECT_TRUE(writes().empty());
  }
}

TEST_F(PagesTest, ACodecListWithoutG711OrG729AsksBelowVersion15) {
  // The order of the answers matters: `sent3` belongs to the fixture and online() does not empty
  // it. With IDNO first the counts are 0 and then 1; the other way round the refused write would
  // find the record of the accepted one.
  for (int answer : {ui::IDNO, ui::IDYES}) {
    online(12);
    stored = {connection(1, "A", 1)};
    auto sheet = open(stored, 1);
    pick(sheet->page(1), 154, "G.723-5.3");
    host.expect_message_id(Res(), 109, answer);
    EXPECT_EQ(sheet->press(SheetButton::Ok), answer == ui::IDYES);
    EXPECT_EQ(sent3.size(), answer == ui::IDYES ? 1u : 0u);
  }
  online(15);
  // The IDYES round left its record in `sent3`; without this the count below would be 2.
  sent3.clear();
  stored = {connection(1, "A", 1)};
  auto sheet = open(stored, 1);
  pick(sheet->page(1), 154, "G.723-5.3");
  // From version 15 on the same list goes through with no message scripted.
  EXPECT_TRUE(sheet->press(SheetButton::Ok));
  ASSERT_EQ(sent3.size(), 1u);
  EXPECT_EQ(sent3[0].codecinfo[0].codec, VS_VOIPCODEC_G723_53);
}

// The second row starts empty. Choosing G.729 there fills in packet size 20 and payload type 18,
// and the next row's codec list (156) opens up, while its packet size (172) and the codec list
// after it (157) stay disabled.
TEST_F(PagesTest, ChoosingACodecTakesItsDefaultsAndTheRowsAfterTheFirstEmptyOneAreDisabled) {
  online(11);
  stored = {connection(1, "A", 1)};
  auto sheet = open(stored, 1);
  ui::PropertyPage& page = sheet->page(1);
  pick(page, 155, "G.729");
  EXPECT_EQ(page.text(171), "20");
  EXPECT_EQ(page.text(182), "18");
  EXPECT_TRUE(page.is_enabled(156)) << "the first empty row offers its codec list";
  EXPECT_FALSE(page.is_enabled(157));
  EXPECT_FALSE(page.is_enabled(172));
  // 30 is the other size the fixture offers. Seeing it in the record shows that a choice made
  // after the default is the one saved.
  pick(page, 171, "30");
  EXPECT_TRUE(sheet->press(SheetButton::Ok));
  ASSERT_EQ(sent3.size(), 1u);
  EXPECT_EQ(sent3[0].codecinfo[1].codec, VS_VOIPCODEC_G729);
  EXPECT_EQ(sent3[0].codecinfo[1].packetsize, 30);
  EXPECT_EQ(sent3[0].codecinfo[1].payloadtype, 18u);
  EXPECT_EQ(sent3[0].codecinfo[2].codec, VS_VOIPCODEC_NONE);
}

TEST_F(PagesTest, TheBandwidthSortAlternatesAndLeavesDtmfLast) {
  online(12);
  auto r = connection(1, "A", 1);
  // G.729 stands first and G.711 second, so the first click has something to change. Codec value
  // 10 is the one the page shows as DTMF.
  r.codecinfo[0].codec = VS_VOIPCODEC_G729;
  r.codecinfo[0].payloadtype = 18;
  r.codecinfo[1].codec = VS_VOIPCODEC_G711;
  r.codecinfo[1].packetsize = 20;
  r.codecinfo[1].payloadtype = 8;
  r.codecinfo[2].codec = static_cast<vs_voipcodec_t>(10);
  r.codecinfo[2].packetsize = 20;
  r.codecinfo[2].payloadtype = 101;
  auto sheet = open({r}, 1);
  ui::PropertyPage& page = sheet->page(1);
  auto order = [&] { return std::vector<std::string>{page.text(154), page.text(155), page.text(156)}; };
  // The first click puts G.711 before G.729, the second turns them round again. DTMF stays in row
  // 3 both times, and OK saves the rows in the order shown.
  page.click(1019);
  EXPECT_EQ(order(), (std::vector<std::string>{"G.711 A-law", "G.729", "DTMF"}));
  page.click(1019);
  EXPECT_EQ(order(), (std::vector<std::string>{"G.729", "G.711 A-law", "DTMF"}));
  EXPECT_TRUE(sheet->press(SheetButton::Ok));
  ASSERT_EQ(sent3.size(), 1u);
  EXPECT_EQ(sent3[0].codecinfo[1].codec, VS_VOIPCODEC_G711);
  EXPECT_EQ(sent3[0].codecinfo[2].codec, static_cast<vs_voipcodec_t>(10));
}

// A system that lists no packet sizes: the row keeps its own, also across a change of codec,
// instead of being saved with none.
TEST_F(PagesTest, ARowKeepsItsPacketSizeWhenTheSystemListsNone) {
  // Version 10 writes the second record type, so the result is in `sent2`, whose codecinfo is a
  // single entry and not an array.
  online(10);
  packet_sizes.clear();
  stored = {connection(1, "A", 1)};
  auto sheet = open(stored, 1);
  ui::PropertyPage& page = sheet->page(1);
  EXPECT_EQ(page.text(170), "20");
  pick(page, 154, "G.729");
  EXPECT_EQ(page.text(170), "20");
  EXPECT_TRUE(sheet->press(SheetButton::Ok));
  ASSERT_EQ(sent2.size(), 1u);
  EXPECT_EQ(sent2[0].codecinfo.codec, VS_VOIPCODEC_G729);
  EXPECT_EQ(sent2[0].codecinfo.packetsize, 20);
}

// Codecs the page cannot read: the user is told once, and OK never writes the empty rows as
// "no codec" over the connection's codecs.
TEST_F(PagesTest, AFailedCodecReadIsShownAndWritesNoEmptyList) {
  online(11);
  stored = {connection(1, "A", 1)};
  // This replaces the answer that online() installed, so it must come after online() and before
  // open(), during which the page reads the codecs.
  server_->answer<&ITelvo3::voipcodeclist_get_cand>(com::E_FAIL);
  host.expect_message("", ui::IDOK);
  auto sheet = open(stored, 1);
  // Nothing pending means that the message was used up while the sheet opened. It is not scripted
  // again, so OK has to do without it.
  EXPECT_EQ(host.pending(), 0u);
  // No control was touched; the page is marked as modified so that OK writes it. The G.711 entry
  // with size 20 expected below is the one connection() set.
  sheet->page(1).set_modified(true);
  EXPECT_TRUE(sheet->press(SheetButton::Ok));
  ASSERT_EQ(sent3.size(), 1u);
  EXPECT_EQ(sent3[0].codecinfo[0].codec, VS_VOIPCODEC_G711);
  EXPECT_EQ(sent3[0].codecinfo[0].packetsize, 20);
}

TEST_F(PagesTest, Version9ShowsOneRowWithTheObligation) {
  online(9);
  stored = {connection(1, "A", 1)};
  auto sheet = open(stored, 1);
  ui::PropertyPage& page = sheet->page(1);
  EXPECT_TRUE(page.ctl(130).visible);
  EXPECT_FALSE(page.ctl(155).visible);
  EXPECT_EQ(page.check_state(130), 2) << "a record without obligation shows it indeterminate";
  // One click moves the box (130) off the indeterminate state. Which of the two other states
  // follows is left open; the record must merely stop being indeterminate.
  page.click(130);
  EXPECT_TRUE(sheet->press(SheetButton::Ok));
  ASSERT_EQ(sent2.size(), 1u);
  EXPECT_NE(sent2[0].codecinfo.oblig, VS_TRISTATE_INDETERMINATE);
}

// ---- bandwidth

TEST_F(PagesTest, FirstGenerationComputesEachEditFromTheOtherByTheRateTable) {
  online(5);
  auto r = connection(1, "A", 1);
  r.guetekontext = 1;
  auto sheet = open({r}, 2);
  ui::PropertyPage& page = sheet->page(2);
  ASSERT_EQ(sheet->page(2).template_id(), 104);
  // Control 209 holds the bandwidth and 216 the number of connections; 230 and 231 choose which of
  // them is typed and which computed. The two directions are not inverse: 500 gives 5 connections,
  // while 5 connections give back 452, as connections are counted whole.
  page.type(209, "500");
  EXPECT_EQ(page.text(216), "5");
  page.click(231);
  EXPECT_FALSE(page.is_enabled(209));
  page.type(216, "5");
  EXPECT_EQ(page.text(209), "452");
  page.click(230);
  // The page shows what the rate table computes, for other values too.
  for (unsigned bw : {100u, 250u, 1000u}) {
    // The function fills in `q` itself, so maxipconn is read after the call. Codec and packet size
    // have to match the first codec of connection(), G.711 with 20, or the page and this
    // computation would start from different values.
    vs_qsigipinfo_t q{};
    q.guetekontext = 2;
    q.bandbreite = bw;
    q.voipcodec = VS_VOIPCODEC_G711;
    q.packetsize = 20;
    FrvGetTelvoQsigipBwVal(q);
    page.type(209, std::to_string(bw));
    EXPECT_EQ(page.text(216), std::to_string(q.maxipconn)) << bw;
  }
}

TEST_F(PagesTest, FirstGenerationRefusesMoreConnectionsThanTheSystemAllows) {
  online(5);
  auto sheet = open({connection(1, "A", 1)}, 2);
  ui::PropertyPage& page = sheet->page(2);
  EXPECT_EQ(page.check_state(123), 0);  // no limit: the check is made all the same
  // The fixture's max_connections is 30, which makes 31 the smallest number to be refused.
  page.set_text(216, "31");
  host.expect_message("31", ui::IDOK);
  EXPECT_FALSE(sheet->press(SheetButton::Ok));
  EXPECT_TRUE(writes().empty());
}

TEST_F(PagesTest, SecondGenerationCalculatesAtOnceAndSavesAnIndeterminateLimitAsZero) {
  online(12);
  auto r = connection(1, "A", 1);
  r.guetekontext = 2;
  // The fake server divides the bandwidth by 100 and by 50, so 700 must appear as 7 and 14. The
  // single qsigipbw2_get shows that the page asked while opening, before any edit.
  r.bandbreite = 700;
  stored = {r};
  auto sheet = open({r}, 2);
  ui::PropertyPage& page = sheet->page(2);
  EXPECT_EQ(server_->count("qsigipbw2_get"), 1u);
  EXPECT_EQ(page.text(258), "7");
  EXPECT_EQ(page.text(216), "14");
  EXPECT_EQ(page.check_state(123), 2);
  EXPECT_FALSE(page.is_enabled(209));
  // Nothing was edited, so the page is marked by hand to have OK write it. The context 2 that was
  // shown as indeterminate then goes out as 0.
  page.set_modified(true);
  EXPECT_TRUE(sheet->press(SheetButton::Ok));
  ASSERT_EQ(sent3.size(), 1u);
  EXPECT_EQ(sent3[0].guetekontext, 0u);
}

TEST_F(PagesTest, CheckingTheLimitOffersToSwitchBandwidthManagementOn) {
  online(12);
  auto sheet = open({connection(1, "A", 1)}, 2);
  ui::PropertyPage& page = sheet->page(2);
  // `bandwidth_management` changes through the fake's lminfo_set, so it tells whether the page
  // really switched the system. IDNO leaves it off, the click after that runs without a scripted
  // message, and the third click brings the offer again.
  host.expect_message_id(Res(), 113, ui::IDNO);
  page.click(123);
  EXPECT_FALSE(bandwidth_management);
  page.click(123);
  host.expect_message_id(Res(), 113, ui::IDYES);
  page.click(123);
  EXPECT_TRUE(bandwidth_management);
  EXPECT_TRUE(page.is_enabled(209));
}

// ---- general

TEST_F(PagesTest, WithoutAVoipModuleTheSheetCloses) {
  online(11);
  // The fake then reports its one module without the VoIP flag. The page finds this out while
  // opening, so the message must be scripted before open(), and the sheet has already ended with
  // IDCANCEL when open() returns.
  voip_module = false;
  host.expect_message_id(Res(), 275, ui::IDOK);
  auto sheet = open({connection(1, "A", 1)}, 0);
  EXPECT_TRUE(sheet->ended());
  EXPECT_EQ(sheet->end_code(), ui::IDCANCEL);
}

TEST_F(PagesTest, GeneralPageShowsTheModuleAndWritesTheBarredStateAtOnce) {
  online(11);
  auto r = connection(1, "Head", 1);
  // State 3 is shown as indeterminate. The click must reach the merged record at once, without OK
  // or Apply, which is why Merged() is looked at while the sheet is still open.
  r.status.btzus = static_cast<vs_btzus_t>(3);
  auto sheet = open({r}, 0);
  ui::PropertyPage& page = sheet->page(0);
  EXPECT_NE(page.text(152).find("(Frame:1/Slot:5), 192.168.10.30"), std::string::npos) << page.text(152);
  EXPECT_FALSE(page.is_enabled(152));
  EXPECT_EQ(page.text(149), "5000");
  EXPECT_EQ(page.text(180), "6000");
  EXPECT_EQ(page.check_state(129), 2);
  page.click(129);
  EXPECT_NE(sheet->Merged().info.status.btzus, static_cast<vs_btzus_t>(3));
  EXPECT_TRUE(page.modified());
}

// Several connections share no module: their sheet opens without asking the ports of one (the
// service refuses a module id 0 with a box), with name and ports greyed.
TEST_F(PagesTest, SeveralConnectionsKeepNameAndPortsOutOfReach) {
  online(11);
  auto sheet = open({connection(1, "A", 1), connection(2, "B", 2)}, 0);
  ui::PropertyPage& page = sheet->page(0);
  // With two records the page must not ask for port candidates at all; checking the disabled
  // controls alone would not reveal such a call.
  EXPECT_EQ(server_->count("portaddrlist_get_cand"), 0u);
  EXPECT_FALSE(sheet->ended());
  for (int id : {220, 149, 180, 115}) EXPECT_FALSE(page.is_enabled(id)) << id;
  EXPECT_TRUE(page.is_enabled(225));
  EXPECT_TRUE(page.is_enabled(129));
}

// Connections with different partner addresses: the page's empty address control leaves the
// merged address empty (theirs stay), an address typed there is taken for all.
TEST_F(PagesTest, SeveralConnectionsWithoutACommonPartnerTakeOnlyATypedOne) {
  online(11);
  auto a = connection(1, "A", 1), b = connection(2, "B", 2);
  put(a.partner_ipaddr.ipaddr, "10.1.0.1");
  put(b.partner_ipaddr.ipaddr, "10.2.0.1");
  auto sheet = open({a, b}, 0);
  ui::PropertyPage& page = sheet->page(0);
  // update_data(true) carries the controls into the merged record. It runs once with the address
  // control untouched and once after typing, to tell "no common value" from a value meant for both
  // connections.
  ASSERT_TRUE(page.update_data(true));
  EXPECT_EQ(text_of(sheet->Merged().info.partner_ipaddr.ipaddr), "");
  page.set_address(225, {10, 3, 0, 1});
  ASSERT_TRUE(page.update_data(true));
  EXPECT_EQ(text_of(sheet->Merged().info.partner_ipaddr.ipaddr), "10.3.0.1");
}

TEST_F(PagesTest, ChangingTheStartingPortAsksOnce) {
  online(11);
  auto sheet = open({connection(1, "A", 1)}, 0);
  ui::PropertyPage& page = sheet->page(0);
  // IDNO puts the old port 5000 back and settles nothing, so the next pick asks again. After IDYES
  // the pick of 5020 has no message scripted and must pass without a question.
  host.expect_message_id(Res(), 112, ui::IDNO);
  pick(page, 149, "5010");
  EXPECT_EQ(page.text(149), "5000");
  host.expect_message_id(Res(), 112, ui::IDYES);
  pick(page, 149, "5010");
  pick(page, 149, "5020");
  EXPECT_EQ(page.text(149), "5020");
}

// ---- occupancy codes

TEST_F(PagesTest, OccupancyCodesAreListedInHexadecimalOrderAndAddedThroughTheDialog) {
  online(11);
  vs_belkzinfo_t b{};
  b.bndlid = id_of(101);
  // The codes arrive unsorted. Read as hexadecimal, 9 < 0x99 = 153 < 0x100 = 256, whereas an order
  // by text would put "100" first. The added "12" is 0x12 = 18 and so belongs in row 1.
  for (const char* c : {"100", "9", "99"}) {
    b.belkz = code(c);
    belkz.push_back(b);
  }
  auto sheet = open({connection(1, "A", 1)}, 4);
  ui::PropertyPage& page = sheet->page(4);
  ui::ListControl& list = *page.ctl(227).list;
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(list.item_text(0), "9");
  EXPECT_EQ(list.item_text(1), "99");
  EXPECT_EQ(list.item_text(2), "100");
  EXPECT_FALSE(page.is_enabled(118));
  // The dialog runs inside the click on 120, so its script is queued first. The new code must come
  // out with id 101, the trunk group that connection() builds from bundle 1.
  host.expect_dialog(100, [](ui::Dialog& d) {
    d.type(210, "12");
    d.click(ui::IDOK);
  });
  page.click(120);
  ASSERT_EQ(list.count(), 4);
  EXPECT_EQ(list.item_text(1), "12");
  EXPECT_EQ(list.item_text(1, 1), "X") << "the default record's tenant-1 bit";
  ASSERT_EQ(sheet->AddedBelkz().size(), 1u);
  EXPECT_EQ(key_of(sheet->AddedBelkz()[0].bndlid), 101u);
  EXPECT_TRUE(page.modified());
}

TEST_F(PagesTest, AColumnSortLastsUntilTheNextFill) {
  online(11);
  vs_belkzinfo_t b{};
  // The kinds 4, 2 and 6 follow a different order from the codes, so a sort by column 4 can be
  // told from the order by code: ascending gives 20, 10, 30 and descending 30, 10, 20.
  const std::pair<const char*, int> codes[] = {{"10", 4}, {"20", 2}, {"30", 6}};
  for (const auto& [c, kind] : codes) {
    b.belkz = code(c);
    b.belegungsart = static_cast<vs_belegungsart_t>(kind);
    belkz.push_back(b);
  }
  auto sheet = open({connection(1, "A", 1)}, 4);
  ui::PropertyPage& page = sheet->page(4);
  ui::ListControl& list = *page.ctl(227).list;
  auto column = [&] { return std::vector<std::string>{list.item_text(0), list.item_text(1), list.item_text(2)}; };
  list.column_click(4);
  EXPECT_EQ(column(), (std::vector<std::string>{"20", "10", "30"}));
  list.column_click(4);
  EXPECT_EQ(column(), (std::vector<std::string>{"30", "10", "20"}));
  host.expect_dialog(100, [](ui::Dialog& d) {
    d.type(210, "12");
    d.click(ui::IDOK);
  });
  // Adding a code fills the list anew, which drops the column sort: 10, 12, 20, 30.
  page.click(120);
  ASSERT_EQ(list.count(), 4);
  EXPECT_EQ(list.item_text(0), "10");
  EXPECT_EQ(list.item_text(1), "12");
  EXPECT_EQ(list.item_text(3), "30");
}

TEST_F(PagesTest, ABackwardSeizureNeedsAnOccupancyCode) {
  online(11);
  auto sheet = open({connection(1, "A", 1)}, 4);
  ui::PropertyPage& page = sheet->page(4);
  host.expect_message_id(Res(), 148, ui::IDOK);
  // With no code to offer, the dialog has already ended itself with IDCANCEL when this script
  // runs, so the script only looks at the end code.
  host.expect_dialog(108, [](ui::Dialog& d) { EXPECT_EQ(d.end_code(), ui::IDCANCEL); });
  page.click(121);
  EXPECT_EQ(page.ctl(228).list->count(), 0);
  EXPECT_TRUE(sheet->AddedRbelkz().empty());
}

TEST_F(PagesTest, RemovingAnOccupancyCodeOffersToRemoveItsNewBackwardSeizure) {
  online(11);
  auto sheet = open({connection(1, "A", 1)}, 4);
  ui::PropertyPage& page = sheet->page(4);
  host.expect_dialog(100, [](ui::Dialog& d) {
    d.type(210, "13");
    d.click(ui::IDOK);
  });
  page.click(120);
  host.expect_dialog(108, [](ui::Dialog& d) {
    EXPECT_EQ(d.text(193), "13") << "the new code is a candidate";
    d.click(ui::IDOK);
  });
  page.click(121);
  ASSERT_EQ(page.ctl(228).list->count(), 1);
  page.select(227, 0);
  // Two questions follow one removal: first the one for the code itself, then the one for the
  // backward seizure of the same number. Both must be scripted, in this order.
  host.expect_message_id(Res(), 281, ui::IDYES);
  host.expect_message("backward seizure 13", ui::IDYES);
  page.click(116);
  EXPECT_EQ(page.ctl(227).list->count(), 0);
  EXPECT_EQ(page.ctl(228).list->count(), 0);
  EXPECT_TRUE(sheet->AddedBelkz().empty());
  EXPECT_TRUE(sheet->AddedRbelkz().empty());
  // The backward seizure was added in this same sheet and leaves the added list, yet it is still
  // entered in the removed one.
  EXPECT_EQ(sheet->RemovedRbelkz().size(), 1u);
}

TEST_F(PagesTest, ConnectionTypeCollisionsNameTheTenants) {
  online(11);
  vs_rbelkzinfo_t r{};
  r.rbelkz = code("10");
  r.vbfirma1 = 1;
  r.vbfirma2 = 2;
  rbelkz = {r};
  auto sheet = open({connection(1, "A", 1)}, 4);
  auto& page = static_cast<CQsigipPageBelkz&>(sheet->page(4));
  struct Case {
    unsigned firm1, firm2;
    std::vector<int> tenants;
  };
  // The existing code 10 has type 1 for tenant 1 and type 2 for tenant 2. Types 1 and 2 do not
  // collide with each other, 4 collides with both, equal types collide, and 0 collides with
  // nothing. So {1, 4} meets 1 against 1 and 4 against 2 and names both tenants.
  const Case cases[] = {{4, 0, {1}}, {2, 0, {}}, {1, 4, {1, 2}}, {0, 1, {}}, {1, 2, {1, 2}}};
  for (const Case& c : cases) {
    vs_rbelkzinfo_t n{};
    n.rbelkz = code("11");
    n.vbfirma1 = c.firm1;
    n.vbfirma2 = c.firm2;
    std::vector<int> tenants;
    EXPECT_EQ(page.FindVerbartCollisions(code("11"), n, tenants), static_cast<int>(c.tenants.size()));
    EXPECT_EQ(tenants, c.tenants);
  }
  // Editing the record itself never collides with its own earlier values.
  std::vector<int> none;
  // The first argument names the code being edited, here 10, and its own entry in the list is left
  // out of the comparison.
  EXPECT_EQ(page.FindVerbartCollisions(code("10"), r, none), 0);
}

// ---- trunk group

TEST_F(PagesTest, TrunkGroupPageKeepsMinutesSwitchTextAndVersionFields) {
  online(12);
  auto r = connection(1, "A", 1);
  r.ipbndlinfo.keepalive = 90;
  r.ipbndlinfo.betriebsart = VS_BETRIEBSART_NICHT_DAUERAKTIV;
  put(r.ipbndlinfo.swschalter2.swschalter2, "old32");
  put(r.ipbndlinfo.gegenanlage.standort, "Partner");
  r.ipbndlinfo.reserve4 = VS_TRISTATE_ON;
  stored = {r};
  // The lists are built by hand because open() passes no switches, and this page takes its switch
  // text from there and not from the record's older field.
  QsigipLists lists;
  lists.entries.push_back(EntryOf(r));
  vs_swschalter3_t sw{};
  put(sw.swschalter, "switch64");
  lists.switches.push_back(sw);
  CQsigipSheet sheet(nullptr, 0, lists);
  sheet.set_start_page(3);
  sheet.create_sheet(0);
  ui::PropertyPage& page = sheet.page(3);
  EXPECT_EQ(page.text(166), "1") << "90 seconds are shown as whole minutes";
  EXPECT_FALSE(page.is_enabled(166));
  EXPECT_EQ(page.text(221), "switch64");
  EXPECT_FALSE(page.ctl(258).visible);
  EXPECT_TRUE(page.modified()) << "the page counts as modified once open";
  // The first entry of the mode list makes the minutes editable; the record's own mode kept them
  // disabled.
  pick(page, 151, page.ctl(151).items[0].text);
  EXPECT_TRUE(page.is_enabled(166));
  page.type(166, "7");
  page.type(221, "new switch");
  EXPECT_TRUE(sheet.press(SheetButton::Ok));
  ASSERT_EQ(sent3.size(), 1u);
  // 7 minutes go out as 7 * 60 = 420 seconds. The new switch text goes to the sheet's switch list,
  // while the record's older field keeps "old32".
  EXPECT_EQ(sent3[0].ipbndlinfo.keepalive, 420u);
  EXPECT_EQ(text_of(sent3[0].ipbndlinfo.swschalter2.swschalter2), "old32");
  EXPECT_EQ(text_of(sent3[0].ipbndlinfo.gegenanlage.standort), "Partner");
  EXPECT_EQ(sent3[0].ipbndlinfo.reserve4, VS_TRISTATE_ON) << "not written below version 13";
  EXPECT_EQ(text_of(sheet.Lists().switches[0].swschalter), "new switch");
}

// ---- the dialog's answer

class DoModalTest : public PagesTest {};

TEST_F(DoModalTest, AFailedWriteOnOkKeepsTheSheetOpenAndCancelAnswersFalse) {
  online(11);
  stored = {connection(1, "Head", 1)};
  // The first record write fails before the fake touches `stored`, so the name must still be
  // "Head" at the end.
  fail_record_write_at = 0;
  ComPtr<Ferovan::IFrvQsigipDialog2> d;
  ASSERT_EQ(CQsigipDialog::create(nullptr, Ferovan::IFrvQsigipDialog2::iid, d.put_void()), S_OK);
  ASSERT_EQ(d->SetData3(stored.data(), nullptr, 1), S_OK);
  // DoModal runs this script, so it is queued beforehand. The failed OK must leave the page
  // modified; since no write went through, Cancel then makes DoModal answer S_FALSE.
  host.expect_sheet("Properties of Q.SIG-IP (1)", [this](ui::PropertySheet& s) {
    s.page(0).type(220, "Renamed");
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(s.press(SheetButton::Ok));
    EXPECT_FALSE(s.ended());
    EXPECT_TRUE(s.page(0).modified());
    s.press(SheetButton::Cancel);
  });
  EXPECT_EQ(d->DoModal(0), S_FALSE);
  EXPECT_EQ(text_of(stored[0].name.qsigipname), "Head");
}

TEST_F(DoModalTest, OkAfterAWriteAnswersTrueAndHandsBackTheRecord) {
  online(11);
  stored = {connection(1, "Head", 1)};
  ComPtr<Ferovan::IFrvQsigipDialog2> d;
  ASSERT_EQ(CQsigipDialog::create(nullptr, Ferovan::IFrvQsigipDialog2::iid, d.put_void()), S_OK);
  const vs_id_t id = id_of(1);
  // Here the dialog gets ids alone and has to fetch the record from the server, so `stored` must
  // be filled first.
  ASSERT_EQ(d->SetIds(&id, 1), S_OK);
  host.expect_sheet("Properties of Q.SIG-IP", [](ui::PropertySheet& s) {
    s.page(0).type(220, "Branch");
    // Apply writes and leaves the sheet open. That write decides the answer: the Cancel after it
    // does not turn it into S_FALSE.
    EXPECT_TRUE(s.press(SheetButton::Apply));
    s.press(SheetButton::Cancel);
  });
  EXPECT_EQ(d->DoModal(0), S_OK) << "Cancel after a write that went through";
  EXPECT_EQ(text_of(stored[0].name.qsigipname), "Branch");
  vs_qsigipinfo2_t* out = nullptr;
  uint32_t n = 0;
  ASSERT_EQ(d->GetData2(&out, &n), S_OK);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(text_of(out[0].name.qsigipname), "Branch");
  // The array returned by GetData2 belongs to the caller, who frees it.
  com::CoTaskMemFree(out);
}

}  // namespace
}  // namespace peerdlg_test
