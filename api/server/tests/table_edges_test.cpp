// Edge rows of the offline operation tables beyond their shape: the terminal records that reach
// the cache, the caps on what a call hands out, and answers a routine fixes for some inputs.
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cache_store.h"
#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "analogue_terminal.h"
#include "operations_fixture.h"
#include "platform/bytes.h"

namespace telvo_test {

class TableEdges : public OperationsTest {
 protected:
  void SetUp() override {
    OperationsTest::SetUp();
    o_ = offline(base_ + "/db");
    // A seeded system: its first analogue module takes the terminals made here.
    TELVOSESSION2 s{};
    s.uTelvoVersion = 10;
    s.uCountry = 1;
    s.uLanguage = 1;
    std::memcpy(s.szBaseNum, "100", 3);
    s.uSystemType = 1;
    ASSERT_EQ(o_->OpenSession2(&s), S_OK);
    telvo::cache_store().Reset();
    hook_calls().clear();
    take_error();
  }
  void TearDown() override {
    telvo::cache_store().SetFeedObserver({});
    telvo::cache_store().Reset();
    if (o_) {
      EXPECT_EQ(o_->CloseSession(), S_OK);
    }
    o_ = nullptr;
    OperationsTest::TearDown();
  }

  // Two analogue terminals on the seeded analogue module (slot 3) of the first tenant.
  void make_terminals() {
    for (unsigned int port : {1u, 2u}) {
      vs_eginfo2_t record;
      ASSERT_TRUE(analogue_terminal_record(port, std::to_string(503 + port), &record));
      vs_eginfo2_t* made = nullptr;
      ASSERT_EQ(o_->eg_create2(&record, &made), S_OK) << take_error().description;
      free_copy_vs_eginfo2_t(made);
    }
    hook_calls().clear();
  }

  // Every terminal of the database, through a search that hands out the newer record.
  std::vector<vs_eginfo2_t> terminals() {
    std::vector<vs_eginfo2_t> all;
    vs_egsearchfilter_t filter{};
    vs_cookie_t* cookie = nullptr;
    EXPECT_EQ(o_->egsearch_begin(&filter, &cookie), S_OK);
    if (!cookie) return all;
    vs_egsearch_next2_arg_t arg{};
    arg.cookie = *cookie;
    arg.n = 1000;
    vs_egsearchinfo2listinfo_t* found = nullptr;
    EXPECT_EQ(o_->egsearch_next2(&arg, &found), S_OK);
    if (found) {
      for (u_int k = 0; k < found->eginfo2list.vs_eginfo2list_t_len; ++k)
        all.push_back(found->eginfo2list.vs_eginfo2list_t_val[k]);
      free_copy_vs_egsearchinfo2listinfo_t(found);
    }
    vs_bool_t* ended = nullptr;
    EXPECT_EQ(o_->egsearch_end(cookie, &ended), S_OK);
    if (ended) free_copy_vs_bool_t(ended);
    free_copy_vs_cookie_t(cookie);
    return all;
  }

  ComPtr<ITelvo10> o_;
};

uint32_t key_of(const vs_id_t& id) {
  uint32_t k = 0;
  std::memcpy(&k, id.id, sizeof k);
  return k;
}

// Every terminal record a call hands out is stored in the cache, also by the older methods that
// run the newer one; the store holds the newer record.
TEST_F(TableEdges, TerminalRecordsHandedOutStayInTheCache) {
  make_terminals();
  telvo::cache_store().Reset();
  const std::vector<vs_eginfo2_t> all = terminals();
  ASSERT_GE(all.size(), 2u) << "the default database holds terminals";
  const vs_eginfo2_t& first = all.front();

  struct Row {
    const char* what;
    std::function<HRESULT(ITelvo10*)> call;  // frees what it is handed
    size_t records;                          // terminal records the call stores
  };
  const std::vector<Row> rows = {
      {"eginfo2_get",
       [&](ITelvo10* o) {
         vs_eginfo2_t* v = nullptr;
         HRESULT hr = o->eginfo2_get(first.egid, &v);
         if (v) free_copy_vs_eginfo2_t(v);
         return hr;
       },
       1},
      {"eginfo_get",
       [&](ITelvo10* o) {
         vs_eginfo_t* v = nullptr;
         HRESULT hr = o->eginfo_get(first.egid, &v);
         if (v) free_copy_vs_eginfo_t(v);
         return hr;
       },
       1},
      {"eginfo2_find",
       [&](ITelvo10* o) {
         vs_tlnrnr_t number{};
         std::memcpy(number.tlnrnr, first.rnr.tlnrnr, sizeof number.tlnrnr);
         vs_eginfo2_t* v = nullptr;
         HRESULT hr = o->eginfo2_find(&number, &v);
         if (v) free_copy_vs_eginfo2_t(v);
         return hr;
       },
       1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    telvo::cache_store().Reset();
    std::vector<uint32_t> fed;
    telvo::cache_store().SetFeedObserver([&fed](char kind, uint32_t id) {
      if (kind == 'e') fed.push_back(id);
    });
    ASSERT_EQ(row.call(o_.get()), S_OK);
    telvo::cache_store().SetFeedObserver({});
    EXPECT_EQ(fed, std::vector<uint32_t>(row.records, key_of(first.egid)));
    std::optional<vs_eginfo2_t> cached = telvo::cache_store().EgInfo2(first.egid);
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(std::memcmp(cached->username.tlnname, first.username.tlnname, sizeof first.username.tlnname), 0);
  }

  // A search page stores each of its elements.
  telvo::cache_store().Reset();
  std::set<uint32_t> fed;
  telvo::cache_store().SetFeedObserver([&fed](char kind, uint32_t id) {
    if (kind == 'e') fed.insert(id);
  });
  const std::vector<vs_eginfo2_t> again = terminals();
  telvo::cache_store().SetFeedObserver({});
  EXPECT_EQ(fed.size(), again.size());
  for (const vs_eginfo2_t& t : again) {
    EXPECT_TRUE(telvo::cache_store().EgInfo2(t.egid).has_value()) << key_of(t.egid);
  }
}

// Removing a number by its own id (kind 3) removes nothing and answers false, whether or not
// the id names a number.
TEST_F(TableEdges, NumberRemovalOfAnUnknownNumberLosesNothing) {
  make_terminals();
  const std::vector<vs_eginfo2_t> before = terminals();
  ASSERT_FALSE(before.empty());
  vs_rnpdependencies_arg_t arg{};
  platform::put_u32(arg.identifier.id, 0, 0x7ffffff0u);
  arg.rnpidtype = VS_RNPIDTYP_RNR;
  vs_bool_t* out = nullptr;
  hook_calls().clear();
  EXPECT_EQ(o_->rnprnr_delete(&arg, &out), S_OK);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(*out, vs_bool_false);
  free_copy_vs_bool_t(out);
  EXPECT_FALSE(take_error().present);
  EXPECT_EQ(hook_calls(), pair("kfgr__vs_rnprnr_delete"));
  EXPECT_EQ(terminals().size(), before.size());
}

// Whatever count is asked, a firmware-equipment page holds at most 10 records; the TFTP list at
// most 18 identifiers.
TEST_F(TableEdges, PagesAreCapped) {
  for (unsigned int asked : {0u, 1u, 11u, 1000u}) {
    SCOPED_TRACE(asked);
    vs_cookie_t* cookie = nullptr;
    ASSERT_EQ(o_->firmequipsearch_begin(0u, &cookie), S_OK);
    ASSERT_NE(cookie, nullptr);
    vs_firmequipsearch_next_arg_t arg{};
    arg.cookie = *cookie;
    arg.anz = asked;
    vs_firmequipsearchinfo_t* page = nullptr;
    const HRESULT hr = o_->firmequipsearch_next(&arg, &page);
    EXPECT_TRUE(hr == S_OK || hr == E_FAIL) << std::hex << hr;
    if (page) {
      EXPECT_LE(page->firmequipinfolist.vs_firmequipinfolist_t_len, 10u);
      free_copy_vs_firmequipsearchinfo_t(page);
    }
    take_error();
    vs_bool_t* ended = nullptr;
    EXPECT_EQ(o_->firmequipsearch_end(*cookie, &ended), S_OK);
    if (ended) free_copy_vs_bool_t(ended);
    free_copy_vs_cookie_t(cookie);
  }
  vs_tftpidlist_t* ids = nullptr;
  ASSERT_EQ(o_->tftpidlist_get(&ids), S_OK);
  ASSERT_NE(ids, nullptr);
  EXPECT_LE(ids->vs_tftpidlist_t_len, 18u);
  free_copy_vs_tftpidlist_t(ids);
}

// The candidate check of a frame answers yes or an error, never a plain no.
TEST_F(TableEdges, FrameCandidateCheckNeverAnswersFalse) {
  vs_rainfo2list_t* frames = nullptr;
  ASSERT_EQ(o_->rainfo2list_get(&frames), S_OK);
  ASSERT_GT(frames->vs_rainfo2list_t_len, 0u);
  const vs_id_t frame = frames->vs_rainfo2list_t_val[0].raid;
  free_copy_vs_rainfo2list_t(frames);
  // The three station layouts a frame may take, and values that fit no frame.
  const unsigned int rows[][3] = {{0x00FF, 0xFF00, 0}, {0xFFFF, 0, 0},         {0x00FF, 0, 0},
                                  {0, 0, 0},           {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}};
  bool some_fit = false;
  for (const auto& v : rows) {
    SCOPED_TRACE(std::to_string(v[0]) + "/" + std::to_string(v[1]) + "/" + std::to_string(v[2]));
    unsigned int a = v[0], b = v[1], c = v[2];
    hook_calls().clear();
    const HRESULT hr = o_->stainfo_is_candidate(frame, &a, &b, &c);
    EXPECT_TRUE(hr == S_OK || hr == E_FAIL) << std::hex << hr;
    EXPECT_EQ(take_error().present, hr == E_FAIL);
    EXPECT_EQ(hook_calls(), pair("kfgr__vs_stainfo_is_candidate"));
    some_fit = some_fit || hr == S_OK;
  }
  EXPECT_TRUE(some_fit);
}

}  // namespace telvo_test

namespace telvo_test {
namespace {

// The adapter mask depends on the hardware type alone; a type without adapters gives 0.
TEST_F(TableEdges, AdapterCandidatesFollowTheHardwareType) {
  const struct {
    int type;
    unsigned int mask;
  } cases[] = {{3, 0x200}, {6, 0x1E00}, {9, 0x1E00}, {12, 0xE00}, {21, 0xE00}, {24, 0x2E00},
               {43, 0x2E00}, {25, 0x3E00}, {44, 0x3E00}, {0, 0}, {7, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    vs_egtyphw_t type = static_cast<vs_egtyphw_t>(c.type);
    unsigned int* mask = nullptr;
    ASSERT_EQ(o_->egadapter_get_cand(&type, &mask), S_OK);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(*mask, c.mask);
    free_copy_uint(mask);
  }
}

// The VPN writes have no [out]: their routines' true comes back as S_OK.
TEST_F(TableEdges, VpnWritesAnswerTheirRoutinesTruth) {
  vs_vpninfo_t* info = nullptr;
  ASSERT_EQ(o_->vpn_get(&info), S_OK);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(o_->vpn_set(info), S_OK);
  free_copy_vs_vpninfo_t(info);
  EXPECT_EQ(o_->vpn_delete(), S_OK);
  EXPECT_FALSE(take_error().present);
}

// The switch text goes to the routine with the trunk group's id, in that order: the trunk group
// named first holds the text afterwards. (The new database's trunk group is of a kind whose ports
// cannot take the text, so the routine reports that after writing the group's own text.)
TEST_F(TableEdges, SoftwareSwitchesReachTheTrunkGroupNamedFirst) {
  vs_bndlidlist_t* ids = nullptr;
  ASSERT_EQ(o_->bndlidlist_get(VS_XLTGTYP_NONE, &ids), S_OK);
  ASSERT_NE(ids, nullptr);
  ASSERT_GT(ids->vs_bndlidlist_t_len, 0u);
  const vs_id_t id = ids->vs_bndlidlist_t_val[0];
  free_copy_vs_bndlidlist_t(ids);
  vs_swschalter3_t sw{};
  std::memcpy(sw.swschalter, "0110", 4);
  vs_swschalter3_t* stored = nullptr;
  const HRESULT hr = o_->swschalter3_set(id, &sw, &stored);
  EXPECT_TRUE(hr == S_OK || hr == E_FAIL) << std::hex << hr;
  if (stored) {
    EXPECT_EQ(std::string(stored->swschalter, 4), "0110");
    free_copy_vs_swschalter3_t(stored);
  }
  take_error();
  vs_swschalter3_t* read = nullptr;
  ASSERT_EQ(o_->swschalter3_get(id, &read), S_OK);
  EXPECT_EQ(std::string(read->swschalter, 4), "0110");
  free_copy_vs_swschalter3_t(read);
}

// A lock request over one existing Q.SIG-over-IP trunk group opens a cursor that walks and ends.
TEST_F(TableEdges, LockOfAnExistingTrunkGroupOpensACursor) {
  vs_bndlidlist_t* ids = nullptr;
  ASSERT_EQ(o_->bndlidlist_get(VS_XLTGTYP_NONE, &ids), S_OK);
  ASSERT_NE(ids, nullptr);
  ASSERT_GT(ids->vs_bndlidlist_t_len, 0u);
  vs_lockinfo_t entry{VS_LOCKOBJ_QSIGIP, ids->vs_bndlidlist_t_val[0], VS_LOCKTYPE_USUAL};
  free_copy_vs_bndlidlist_t(ids);
  vs_lock_begin_arg_t arg{};
  arg.btzus = VS_BTZUS_GESPERRT;
  arg.lockinfolist.vs_lockinfolist_t_len = 1;
  arg.lockinfolist.vs_lockinfolist_t_val = &entry;
  hook_calls().clear();
  vs_cookie_t* cookie = nullptr;
  ASSERT_EQ(o_->lock_begin(&arg, &cookie), S_OK) << take_error().description;
  ASSERT_NE(cookie, nullptr);
  EXPECT_GT(cookie->cookie.cookie_len, 0u);
  EXPECT_EQ(hook_calls(), pair("kfgr__vs_lock_begin"));
  vs_lock_next_arg_t next{};
  next.cookie = *cookie;
  vs_lockinfolistinfo_t* step = nullptr;
  ASSERT_EQ(o_->lock_next(&next, &step), S_OK) << take_error().description;
  ASSERT_NE(step, nullptr);
  vs_bool_t* ended = nullptr;
  EXPECT_EQ(o_->lock_end(step->cookie, &ended), S_OK);
  free_copy_vs_bool_t(ended);
  free_copy_vs_lockinfolistinfo_t(step);
  free_copy_vs_cookie_t(cookie);
}

}  // namespace
}  // namespace telvo_test
