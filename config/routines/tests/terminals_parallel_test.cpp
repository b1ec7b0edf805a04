// Parallel connections, the terminal record writer and the terminal search over main records.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "terminals_fixture.h"

namespace {

using Parallel = TerminalsDatabase;

// The text is copied without its terminator into a zeroed field, so the unused rest of the field
// stays zero. The text must not be longer than tlnrnr.
vs_tlnrnr_t number(const char* text) {
  vs_tlnrnr_t n{};
  std::memcpy(n.tlnrnr, text, std::strlen(text));
  return n;
}

// One ring is followed through its whole life: B joins A, C joins both, C is deleted, then A. The
// member count on 801 runs 2, 3, 2, 1. Each stage builds on the state the one before it left, so
// the steps cannot be reordered.
TEST_F(Parallel, TakingAnotherTerminalsNumberFormsARing) {
  auto a = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "801"));
  ASSERT_EQ(a.ok, 1u) << a.errorinfo.code;
  auto b = kfgr__vs_eg_create2(info(digital_id_, 2, 1, "802"));
  ASSERT_EQ(b.ok, 1u) << b.errorinfo.code;

  // Two system telephones of unknown hardware may be joined.
  auto hint = kfgr__vs_eg_parallelable({a.value.egid, b.value.egid});
  ASSERT_EQ(hint.ok, 1u);
  EXPECT_EQ(hint.value, 4096u);

  // The writer takes a whole record, so B's current one is read first and only the number in it is
  // replaced.
  vs_eginfo2_t bnew = kfgr__vs_eginfo2_get(b.value.egid).value;
  bnew.rnr = number("801");
  auto set = kfgr__vs_eginfo2_set(bnew);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  EXPECT_EQ(std::string(set.value.rnr.tlnrnr, 3), "801");

  // The main record of type 24 sits on the first virtual port of the module.
  uint8_t key[4] = {1, kDigitalSlot, 148, 0};
  uint8_t main[DBX__R04001_ENDGERAET_SIZE];
  // The key is frame 1, slot 5, port 148 and a last byte of 0 for the record on that port. Its
  // first three bytes serve again further down as the key of the port itself.
  ASSERT_EQ(dbv040__01_get_endgeraet(key, main, client()), 0u);
  EXPECT_EQ(main[DBX__A04001_TYP_OFFSET], 24);
  EXPECT_EQ(main[DBX__A04001_PAR_EG_INDEX_OFFSET], '0');

  auto members = kfgr__vs_pareginfolist_find(number("801"));
  ASSERT_EQ(members.ok, 1u) << members.errorinfo.code;
  // The count has to hold before the loop below may index two entries, which is why this check
  // ends the test on failure.
  ASSERT_EQ(members.value.vs_eginfo2list_t_len, 2u);
  std::set<uint32_t> ids;
  // Collecting the ids in a set leaves the order in which the ring lists its members open.
  for (uint32_t i = 0; i < 2; ++i) ids.insert(id_of(members.value.vs_eginfo2list_t_val[i].egid));
  EXPECT_EQ(ids, (std::set<uint32_t>{id_of(a.value.egid), id_of(b.value.egid)}));
  // B's own number is gone; the lookup by number finds a member of the ring.
  EXPECT_EQ(kfgr__vs_pareginfolist_find(number("802")).errorinfo.code, 12u);
  EXPECT_EQ(kfgr__vs_eginfo2_find(number("801")).ok, 1u);

  // A member cannot join a second time.
  auto again = kfgr__vs_eginfo2_set(bnew);
  EXPECT_EQ(again.ok, 1u);  // unchanged number: nothing to join

  // A third terminal joins the same ring.
  auto c = kfgr__vs_eg_create2(info(digital_id_, 3, 1, "803"));
  ASSERT_EQ(c.ok, 1u);
  vs_eginfo2_t cnew = kfgr__vs_eginfo2_get(c.value.egid).value;
  cnew.rnr = number("801");
  ASSERT_EQ(kfgr__vs_eginfo2_set(cnew).ok, 1u);
  EXPECT_EQ(kfgr__vs_pareginfolist_find(number("801")).value.vs_eginfo2list_t_len, 3u);

  // Deleting a member closes the ring around it and keeps the number.
  ASSERT_EQ(kfgr__vs_eg_delete(c.value.egid).ok, 1u);
  EXPECT_EQ(kfgr__vs_pareginfolist_find(number("801")).value.vs_eginfo2list_t_len, 2u);

  // The member holding the number's key leaves: the key goes to the member that stays, and the
  // ring dissolves: its main record and virtual port go, the member is on its own again.
  ASSERT_EQ(kfgr__vs_eg_delete(a.value.egid).ok, 1u);
  auto left = kfgr__vs_pareginfolist_find(number("801"));
  ASSERT_EQ(left.ok, 1u);
  ASSERT_EQ(left.value.vs_eginfo2list_t_len, 1u);
  EXPECT_EQ(id_of(left.value.vs_eginfo2list_t_val[0].egid), id_of(b.value.egid));
  // Both lookups use the key that found the main record earlier, so a record or port left behind
  // in the same place would be found here.
  EXPECT_EQ(dbv040__01_get_endgeraet(key, main, client()), DBV_NOT_FOUND);
  uint8_t port[DBX__R01301_ANSCHLUSS_SIZE];
  EXPECT_EQ(dbv013__01_get_anschluss(key, port, client()), DBV_NOT_FOUND);
  uint8_t alone[DBX__R04001_ENDGERAET_SIZE];
  uint32_t bid = id_of(b.value.egid);
  ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&bid, alone, client()), 0u);
  // A nonzero id here would leave B linked to a parallel connection that no longer exists.
  EXPECT_EQ(platform::get_u32(alone, DBX__A04001_PARALLEL_EG_ID_OFFSET), 0u);
  EXPECT_EQ(kfgr__vs_eginfo2_find(number("801")).ok, 1u);
}

// The ring on 821 shrinks from three members to two when A takes 825, and to one when C moves over
// to D's 826. B is left alone with 821.
TEST_F(Parallel, AMemberGivenAFreeNumberLeavesTheRingAlone) {
  auto a = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "821"));
  auto b = kfgr__vs_eg_create2(info(digital_id_, 2, 1, "822"));
  auto c = kfgr__vs_eg_create2(info(digital_id_, 3, 1, "823"));
  ASSERT_TRUE(a.ok && b.ok && c.ok);
  // B and C join one after the other, each from a freshly read record, so the ring has three
  // members before A leaves it.
  for (const auto* joiner : {&b, &c}) {
    vs_eginfo2_t e = kfgr__vs_eginfo2_get(joiner->value.egid).value;
    e.rnr = number("821");
    ASSERT_EQ(kfgr__vs_eginfo2_set(e).ok, 1u);
  }
  // The member holding the number's key takes a free number: the other two keep the ring and
  // its number, and its key goes to one of them.
  vs_eginfo2_t e = kfgr__vs_eginfo2_get(a.value.egid).value;
  e.rnr = number("825");
  // The record was read with the old caller identity in it. Changing rnr alone would hand that old
  // value back to the writer.
  e.clip = number("825");
  auto moved = kfgr__vs_eginfo2_set(e);
  ASSERT_EQ(moved.ok, 1u) << moved.errorinfo.code;
  EXPECT_EQ(std::string(moved.value.rnr.tlnrnr, 3), "825");
  EXPECT_EQ(std::string(kfgr__vs_eginfo2_get(b.value.egid).value.rnr.tlnrnr, 3), "821");
  EXPECT_EQ(std::string(kfgr__vs_eginfo2_get(c.value.egid).value.rnr.tlnrnr, 3), "821");
  EXPECT_EQ(kfgr__vs_pareginfolist_find(number("821")).value.vs_eginfo2list_t_len, 2u);
  EXPECT_EQ(kfgr__vs_pareginfolist_find(number("825")).value.vs_eginfo2list_t_len, 1u);
  EXPECT_EQ(id_of(kfgr__vs_eginfo2_find(number("825")).value.egid), id_of(a.value.egid));

  // A member given another terminal's number moves from its ring into that terminal's.
  auto d = kfgr__vs_eg_create2(info(digital_id_, 4, 1, "826"));
  ASSERT_EQ(d.ok, 1u);
  e = kfgr__vs_eginfo2_get(c.value.egid).value;
  e.rnr = number("826");
  ASSERT_EQ(kfgr__vs_eginfo2_set(e).ok, 1u);
  EXPECT_EQ(kfgr__vs_pareginfolist_find(number("826")).value.vs_eginfo2list_t_len, 2u);
  auto rest = kfgr__vs_pareginfolist_find(number("821"));
  ASSERT_EQ(rest.value.vs_eginfo2list_t_len, 1u);
  EXPECT_EQ(id_of(rest.value.vs_eginfo2list_t_val[0].egid), id_of(b.value.egid));
  // The rights list must still read for the terminal that moved and for the one left behind.
  EXPECT_EQ(kfgr__vs_berinfo2list_get(c.value.egid).ok, 1u);
  EXPECT_EQ(kfgr__vs_berinfo2list_get(b.value.egid).ok, 1u);
}

TEST_F(Parallel, ARingDissolvedByDeletionLeavesWhatTheRemainingTerminalHadBefore) {
  auto a = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "811"));
  ASSERT_EQ(a.ok, 1u) << a.errorinfo.code;
  // The snapshot is taken with A in place and before B exists. The comparison at the end therefore
  // covers all that B's creation, its joining and its deletion did.
  const auto alone = lasting_census();
  auto b = kfgr__vs_eg_create2(info(digital_id_, 2, 1, "812"));
  ASSERT_EQ(b.ok, 1u) << b.errorinfo.code;
  vs_eginfo2_t bnew = kfgr__vs_eginfo2_get(b.value.egid).value;
  bnew.rnr = number("811");
  ASSERT_EQ(kfgr__vs_eginfo2_set(bnew).ok, 1u);
  ASSERT_EQ(kfgr__vs_eg_delete(b.value.egid).ok, 1u);
  // Whole maps are compared, so a record or set membership left over shows as well as one that
  // went missing. A forgotten main record, for example, would raise the count of its record type
  // by one.
  EXPECT_EQ(lasting_census(), alone);
}

TEST_F(Parallel, WriterChecksTypeChangesAndNumbers) {
  auto a = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "811"));
  ASSERT_EQ(a.ok, 1u);
  vs_eginfo2_t e = kfgr__vs_eginfo2_get(a.value.egid).value;
  // Each attempt starts from a new copy of e, so a change refused in one attempt is not carried
  // into the next.
  vs_eginfo2_t t = e;
  t.egtyp = static_cast<vs_egtyp_t>(13);
  EXPECT_EQ(kfgr__vs_eginfo2_set(t).errorinfo.code, 12u);
  t = e;
  // A number of zero bytes only is an empty one, refused with the same code 12 as the type change
  // above.
  std::memset(t.rnr.tlnrnr, 0, 4);
  EXPECT_EQ(kfgr__vs_eginfo2_set(t).errorinfo.code, 12u);
  // A free number moves the terminal's number.
  t = e;
  t.rnr = number("812");
  std::memcpy(t.username.tlnname, "Moved", 5);
  auto moved = kfgr__vs_eginfo2_set(t);
  ASSERT_EQ(moved.ok, 1u) << moved.errorinfo.code;
  EXPECT_EQ(std::string(moved.value.rnr.tlnrnr, 3), "812");
  EXPECT_EQ(std::string(moved.value.username.tlnname, 5), "Moved");
  // The old number must no longer lead anywhere: the terminal moved and did not gain a second
  // number.
  EXPECT_EQ(kfgr__vs_eginfo2_find(number("811")).ok, 0u);
}

TEST_F(Parallel, WriterStoresTypesWhereTheReaderFindsThem) {
  // An analogue terminal written as type 37: stored 13, the variant in the port record.
  auto a = kfgr__vs_eg_create2(info(analog_id_, 1, 13, "831"));
  ASSERT_EQ(a.ok, 1u) << a.errorinfo.code;
  vs_eginfo2_t e = kfgr__vs_eginfo2_get(a.value.egid).value;
  e.egtyp = static_cast<vs_egtyp_t>(37);
  auto w = kfgr__vs_eginfo2_set(e);
  ASSERT_EQ(w.ok, 1u) << w.errorinfo.code;
  EXPECT_EQ(w.value.egtyp, static_cast<vs_egtyp_t>(37));
  uint32_t egid = id_of(a.value.egid);
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  // The stored record is read directly, because the reader gives back 37 and would not show that
  // 13 is what is stored.
  ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&egid, eg, client()), 0u);
  EXPECT_EQ(eg[DBX__A04001_TYP_OFFSET], 13);
  uint8_t port[DBX__R01301_ANSCHLUSS_SIZE];
  // Offset 174 of the terminal record holds frame, slot and port number in a row, the same three
  // bytes that form a port's key, so the record itself can serve as the key.
  ASSERT_EQ(dbv013__01_get_anschluss(eg + 174, port, client()), 0u);
  EXPECT_EQ(port[DBX__A01301_DIP_SWITCH_OFFSET], 4);

  // An IP telephone written with hardware type 33: stored 9 with client kind 2.
  vs_eginfo2_t ip = info(controller_id_, 25, 20, "832", 9);
  // The lengths are the exact character counts of the literals, without terminators; the zeroed
  // record supplies the rest.
  std::memcpy(ip.voipinfo.mac.oui, "00-1A-E8", 8);
  std::memcpy(ip.voipinfo.mac.no, "00-00-33", 8);
  std::memcpy(ip.voipinfo.ipaddr.ipaddr, "10.0.0.33", 9);
  platform::put_u32(ip.voipinfo.ncid.id, 0, server_id_);
  auto t = kfgr__vs_eg_create2(ip);
  ASSERT_EQ(t.ok, 1u) << t.errorinfo.code;
  vs_eginfo2_t te = kfgr__vs_eginfo2_get(t.value.egid).value;
  te.egtyphw = static_cast<vs_egtyphw_t>(33);
  auto tw = kfgr__vs_eginfo2_set(te);
  ASSERT_EQ(tw.ok, 1u) << tw.errorinfo.code;
  EXPECT_EQ(tw.value.egtyphw, static_cast<vs_egtyphw_t>(33));
  egid = id_of(t.value.egid);
  ASSERT_EQ(dbv040__01_get_endgeraet_by_id(&egid, eg, client()), 0u);
  EXPECT_EQ(eg[DBX__A04001_HW_EG_TYP_OFFSET], 9);

  // Type changes go forward along the handset chain only.
  auto h = kfgr__vs_eg_create2(info(controller_id_, 9, 26, "833"));
  ASSERT_EQ(h.ok, 1u) << h.errorinfo.code;
  vs_eginfo2_t he = kfgr__vs_eginfo2_get(h.value.egid).value;
  he.egtyp = static_cast<vs_egtyp_t>(9);
  EXPECT_EQ(kfgr__vs_eginfo2_set(he).errorinfo.code, 12u);
}

TEST_F(Parallel, DefaultsOfTheCreationDialog) {
  for (uint8_t p : {1, 2, 3}) {
    uint8_t key[3] = {1, kAnalogSlot, p};
    uint8_t port[DBX__R01301_ANSCHLUSS_SIZE];
    ASSERT_EQ(dbv013__01_get_anschluss(key, port, client()), 0u);
    // The port is read, one byte is changed and the record is written back under the same key, so
    // its other fields keep their values.
    port[DBX__A01301_TYP_OFFSET] = 15;
    ASSERT_EQ(dbv013__01_set_anschluss(key, port, client()), 0u);
  }
  auto music = kfgr__vs_eg_default2(id(analog_id_), 4, static_cast<vs_egtyp_t>(18));
  ASSERT_EQ(music.ok, 1u);
  EXPECT_EQ(std::string(music.value.rnr.tlnrnr, 1), "4");
  auto dect = kfgr__vs_eg_default2(id(controller_id_), 9, static_cast<vs_egtyp_t>(26));
  ASSERT_EQ(dect.ok, 1u) << dect.errorinfo.code;
  EXPECT_NE(dect.value.eginfodect2.ppnr, 0u);
  // Asking for defaults twice for the same port must work both times. A ppnr carried over from the
  // handset query before it would show here as a nonzero value.
  for (int i = 0; i < 2; ++i) {
    auto phone = kfgr__vs_eg_default2(id(digital_id_), 1, static_cast<vs_egtyp_t>(1));
    ASSERT_EQ(phone.ok, 1u) << phone.errorinfo.code;
    EXPECT_EQ(phone.value.eginfodect2.ppnr, 0u);
    EXPECT_EQ(phone.value.eginfodect2.flags, 0u);
    EXPECT_EQ(id_of(phone.value.faid), tenant_id_);
    EXPECT_NE(phone.value.rnr.tlnrnr[0], 0);
  }
  EXPECT_EQ(kfgr__vs_eg_default2(id(0xFFFFF), 1, static_cast<vs_egtyp_t>(1)).errorinfo.code, 16u);
}

TEST_F(Parallel, SmallValues) {
  EXPECT_EQ(kfgr__vs_pareg_get_cand().value, 2106929u);
  // The argument starts zeroed, so the first query runs with hardware type 0. The later ones
  // change single fields and keep the rest.
  vs_tlnhwappl_get2_arg_t arg{};
  arg.egtyp = static_cast<vs_egtyp_t>(2);
  EXPECT_EQ(kfgr__vs_tlnhwappl_get2(arg).value, 341u);
  arg.egtyp = static_cast<vs_egtyp_t>(1);
  arg.egtyphw = static_cast<vs_egtyphw_t>(13);
  EXPECT_EQ(kfgr__vs_tlnhwappl_get2(arg).value, 277u);
  arg.egtyphw = static_cast<vs_egtyphw_t>(7);
  // 0x115 is 277, the value hardware 13 gave above. Hardware 7 adds the bit of value 2, which
  // makes 279.
  EXPECT_EQ(kfgr__vs_tlnhwappl_get2(arg).value, 2u | 0x115u);
}

// Two real terminals are created with 45 main records between them. The search has to return both
// terminals and none of the main records.
TEST_F(Parallel, SearchLooksPastBatchesOfMainRecords) {
  auto first = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "821"));
  ASSERT_EQ(first.ok, 1u);
  // Only the port number 148 and the type 17 reach the stored port; add_port does not use the
  // module type 9.
  add_port(kDigitalSlot, 148, 9, 17);
  for (uint8_t i = 0; i < 45; ++i) {
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE] = {};
    uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_SHORT);
    platform::put_u32(eg, DBX__A04001_ID_OFFSET, id);
    eg[DBX__A04001_RNR_OFFSET] = 'P';
    // The two digits come from i, so the numbers run from P00 to P44; i = 37 gives P37.
    eg[DBX__A04001_RNR_OFFSET + 1] = static_cast<uint8_t>('0' + i / 10);
    eg[DBX__A04001_RNR_OFFSET + 2] = static_cast<uint8_t>('0' + i % 10);
    eg[DBX__A04001_PAR_EG_INDEX_OFFSET] = '0';
    eg[DBX__A04001_TYP_OFFSET] = 24;
    // All 45 records name the same frame, slot and port. Only the last byte, i, tells their keys
    // apart.
    eg[174] = 1, eg[175] = kDigitalSlot, eg[176] = 148, eg[177] = i;
    ASSERT_EQ(dbv040__01_crt_endgeraet(eg, client()), 0u);
  }
  auto last = kfgr__vs_eg_create2(info(digital_id_, 2, 1, "822"));
  ASSERT_EQ(last.ok, 1u);
  auto begin = kfgr__vs_egsearch_begin(vs_egsearchfilter_t{});
  ASSERT_EQ(begin.ok, 1u);
  std::set<uint32_t> found;
  vs_egsearch_next2_arg_t arg{};
  arg.cookie = begin.value;
  // With 20 asked for per call, 45 main records are more than two calls' worth (20 + 20 + 5). A
  // search that stopped at a stretch holding nothing but main records would miss a terminal behind
  // it.
  arg.n = 20;
  // The limit of ten rounds ends the loop even if the cookie never moved on.
  for (int round = 0; round < 10; ++round) {
    auto next = kfgr__vs_egsearch_next2(arg);
    ASSERT_EQ(next.ok, 1u);
    // An empty list is taken as the end of the search, so a terminal that came after an empty
    // answer would be missing from found.
    if (next.value.eginfo2list.vs_eginfo2list_t_len == 0) break;
    for (uint32_t i = 0; i < next.value.eginfo2list.vs_eginfo2list_t_len; ++i)
      found.insert(id_of(next.value.eginfo2list.vs_eginfo2list_t_val[i].egid));
    // Each answer brings the cookie for the next call; keeping the old one would not carry the
    // position forward.
    arg.cookie = next.value.cookie;
  }
  EXPECT_EQ(found, (std::set<uint32_t>{id_of(first.value.egid), id_of(last.value.egid)}));
}

}  // namespace
