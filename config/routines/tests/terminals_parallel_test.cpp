// Parallel connections, the terminal record writer and the terminal search over main records.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "terminals_fixture.h"

namespace {

using Parallel = TerminalsDatabase;

vs_tlnrnr_t number(const char* text) {
  vs_tlnrnr_t n{};
  std::memcpy(n.tlnrnr, text, std::strlen(text));
  return n;
}

TEST_F(Parallel, TakingAnotherTerminalsNumberFormsARing) {
  auto a = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "801"));
  ASSERT_EQ(a.ok, 1u) << a.errorinfo.code;
  auto b = kfgr__vs_eg_create2(info(digital_id_, 2, 1, "802"));
  ASSERT_EQ(b.ok, 1u) << b.errorinfo.code;

  // Two system telephones of unknown hardware may be joined.
  auto hint = kfgr__vs_eg_parallelable({a.value.egid, b.value.egid});
  ASSERT_EQ(hint.ok, 1u);
  EXPECT_EQ(hint.value, 4096u);

  vs_eginfo2_t bnew = kfgr__vs_eginfo2_get(b.value.egid).value;
  bnew.rnr = number("801");
  auto set = kfgr__vs_eginfo2_set(bnew);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  EXPECT_EQ(std::string(set.value.rnr.tlnrnr, 3), "801");

  // The main record of type 24 sits on the first virtual port of the module.
  uint8_t key[4] = {1, kDigitalSlot, 148, 0};
  uint8_t main[DBX__R04001_ENDGERAET_SIZE];
  ASSERT_EQ(dbv040__01_get_endgeraet(key, main, client()), 0u);
  EXPECT_EQ(main[DBX__A04001_TYP_OFFSET], 24);
  EXPECT_EQ(main[DBX__A04001_PAR_EG_INDEX_OFFSET], '0');

  auto members = kfgr__vs_pareginfolist_find(number("801"));
  ASSERT_EQ(members.ok, 1u) << members.errorinfo.code;
  ASSERT_EQ(members.value.vs_eginfo2list_t_len, 2u);
  std::set<uint32_t> ids;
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
}

TEST_F(Parallel, WriterChecksTypeChangesAndNumbers) {
  auto a = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "811"));
  ASSERT_EQ(a.ok, 1u);
  vs_eginfo2_t e = kfgr__vs_eginfo2_get(a.value.egid).value;
  vs_eginfo2_t t = e;
  t.egtyp = static_cast<vs_egtyp_t>(13);
  EXPECT_EQ(kfgr__vs_eginfo2_set(t).errorinfo.code, 12u);
  t = e;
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
  EXPECT_EQ(kfgr__vs_eginfo2_find(number("811")).ok, 0u);
}

TEST_F(Parallel, SmallValues) {
  EXPECT_EQ(kfgr__vs_pareg_get_cand().value, 2106929u);
  vs_tlnhwappl_get2_arg_t arg{};
  arg.egtyp = static_cast<vs_egtyp_t>(2);
  EXPECT_EQ(kfgr__vs_tlnhwappl_get2(arg).value, 341u);
  arg.egtyp = static_cast<vs_egtyp_t>(1);
  arg.egtyphw = static_cast<vs_egtyphw_t>(13);
  EXPECT_EQ(kfgr__vs_tlnhwappl_get2(arg).value, 277u);
  arg.egtyphw = static_cast<vs_egtyphw_t>(7);
  EXPECT_EQ(kfgr__vs_tlnhwappl_get2(arg).value, 2u | 0x115u);
}

TEST_F(Parallel, SearchLooksPastBatchesOfMainRecords) {
  auto first = kfgr__vs_eg_create2(info(digital_id_, 1, 1, "821"));
  ASSERT_EQ(first.ok, 1u);
  add_port(kDigitalSlot, 148, 9, 17);
  for (uint8_t i = 0; i < 45; ++i) {
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE] = {};
    uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_SHORT);
    platform::put_u32(eg, DBX__A04001_ID_OFFSET, id);
    eg[DBX__A04001_RNR_OFFSET] = 'P';
    eg[DBX__A04001_RNR_OFFSET + 1] = static_cast<uint8_t>('0' + i / 10);
    eg[DBX__A04001_RNR_OFFSET + 2] = static_cast<uint8_t>('0' + i % 10);
    eg[DBX__A04001_PAR_EG_INDEX_OFFSET] = '0';
    eg[DBX__A04001_TYP_OFFSET] = 24;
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
  arg.n = 20;
  for (int round = 0; round < 10; ++round) {
    auto next = kfgr__vs_egsearch_next2(arg);
    ASSERT_EQ(next.ok, 1u);
    if (next.value.eginfo2list.vs_eginfo2list_t_len == 0) break;
    for (uint32_t i = 0; i < next.value.eginfo2list.vs_eginfo2list_t_len; ++i)
      found.insert(id_of(next.value.eginfo2list.vs_eginfo2list_t_val[i].egid));
    arg.cookie = next.value.cookie;
  }
  EXPECT_EQ(found, (std::set<uint32_t>{id_of(first.value.egid), id_of(last.value.egid)}));
}

}  // namespace
