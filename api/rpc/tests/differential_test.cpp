// The offline road and the online road end in the same routines: one seeded database cloned
// twice, the offline object on one copy and the simulator in routines mode on the other, the
// same calls through both vtables, compared call by call (HRESULT, the [out] value as XDR
// bytes, the error text, the hook call names) and, after writes, by exporting both databases.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "legacy.h"
#include "platform/bytes.h"
#include "operations_fixture.h"
#include "peers/telsim_process.h"
#include "telvorpc/test_support.h"

namespace telvo_test {
namespace {

namespace rt = telvorpc::testing;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

template <class T>
std::string xdr_bytes(bool_t (*proc)(XDR*, T*), T* value) {
  if (!value) return "(none)";
  std::string bytes(xdr_sizeof(reinterpret_cast<xdrproc_t>(proc), value), '\0');
  XDR x;
  xdrmem_create(&x, bytes.data(), static_cast<u_int>(bytes.size()), XDR_ENCODE);
  if (!proc(&x, value)) return "(not encodable)";
  return bytes;
}

// The method a hook call name belongs to: "kfgr__vs_<m>" offline, "vs_<m>_10" online.
std::string method_of(const std::string& event) {
  std::string name = event.substr(event.find(' ') + 1);
  if (name.rfind("kfgr__vs_", 0) == 0) return event.substr(0, event.find(' ') + 1) + name.substr(9);
  if (name.rfind("vs_", 0) == 0 && name.size() > 6 && name.compare(name.size() - 3, 3, "_10") == 0)
    return event.substr(0, event.find(' ') + 1) + name.substr(3, name.size() - 6);
  return event;
}

struct Outcome {
  HRESULT hr = 0;
  std::string value, error;
  std::vector<std::string> hooks;
};

class Differential : public OperationsTest {
 protected:
  void SetUp() override {
    OperationsTest::SetUp();
    rt::reset_rpc_state();
    rt::set_sleeper([](std::chrono::milliseconds) {});
    // The same seed on both sides: country 1, language 1, base number "100", system type 1.
    ASSERT_TRUE(sim_.start(TELSIM_PROGRAM, {"--mode", "routines", "--db", base_ + "/sim", "--country", "1",
                                            "--language", "1", "--base", "100", "--systype", "1"}))
        << sim_.error();
    rt::set_portmapper_ports(sim_.pmap_udp(), sim_.pmap_udp());
    off_ = offline(base_ + "/off");
    TELVOSESSION2 s{};
    std::strcpy(s.szHostName, "127.0.0.1");
    s.uTelvoVersion = 10;
    s.uCountry = 1;
    s.uLanguage = 1;
    std::memcpy(s.szBaseNum, "100", 3);
    s.uSystemType = 1;
    ASSERT_EQ(off_->OpenSession2(&s), S_OK);
    ASSERT_EQ(CTelvoOnline::create_instance(nullptr, ITelvo10::iid, on_.put_void()), S_OK);
    ASSERT_EQ(on_->OpenSession2(&s), S_OK);
  }
  void TearDown() override {
    if (on_) on_->CloseSession();
    if (off_) off_->CloseSession();
    on_ = nullptr;
    off_ = nullptr;
    sim_.stop();
    rt::reset_rpc_state();
    OperationsTest::TearDown();
  }

  // Runs `call` on both objects and compares; answers the offline value's bytes.
  template <class T>
  std::string both(const std::string& what, unsigned slot, const std::function<HRESULT(ITelvo10*, T**)>& call,
                   bool_t (*xdr)(XDR*, T*), void (*free_copy)(T*)) {
    Outcome side[2];
    ITelvo10* objects[2] = {off_.get(), on_.get()};
    for (int k = 0; k < 2; ++k) {
      hook_calls().clear();
      take_error();
      T* out = nullptr;
      side[k].hr = call(objects[k], &out);
      side[k].value = xdr_bytes(xdr, out);
      if (out) free_copy(out);
      ErrorObject e = take_error();
      side[k].error = e.present ? e.description : "";
      for (const std::string& h : hook_calls()) side[k].hooks.push_back(method_of(h));
    }
    EXPECT_EQ(side[0].hr, side[1].hr) << what;
    EXPECT_EQ(side[0].value, side[1].value) << what;
    EXPECT_EQ(side[0].error, side[1].error) << what;
    EXPECT_EQ(side[0].hooks, side[1].hooks) << what;
    EXPECT_EQ(side[0].hooks.size(), 2u) << what;
    slots_.insert(slot);
    return side[0].hr == S_OK ? side[0].value : std::string();
  }

  // Status rows: the HRESULT alone (and the error text).
  void both_status(const std::string& what, unsigned slot, const std::function<HRESULT(ITelvo10*)>& call) {
    both<vs_bool_t>(what, slot, [&](ITelvo10* o, vs_bool_t**) { return call(o); }, xdr_vs_bool_t,
                    free_copy_vs_bool_t);
  }

  // Both databases exported and compared file by file.
  void compare_databases(const std::string& step) {
    const std::string sim_dir = base_ + "/exp_sim_" + step, off_dir = base_ + "/exp_off_" + step;
    fs::create_directories(sim_dir);
    fs::create_directories(off_dir);
    ASSERT_EQ(sim_.command("checkpoint " + sim_dir), "checkpoint 0");
    ASSERT_EQ(dbv__win32_recstore_export(off_dir.c_str(), kfgr_g1__get_dbinf_ptr(2)), 0u);
    size_t files = 0;
    for (const auto& f : fs::directory_iterator(off_dir)) {
      ++files;
      EXPECT_EQ(read_file(f.path()), read_file(fs::path(sim_dir) / f.path().filename()))
          << step << ": " << f.path().filename();
    }
    EXPECT_GT(files, 0u);
  }

  peers::TelsimProcess sim_;
  ComPtr<ITelvo10> off_, on_;
  std::set<unsigned> slots_;
};

TEST_F(Differential, BothRoadsAnswerAlike) {
  using F = std::function<HRESULT(ITelvo10*, vs_versioninfo_t**)>;
  both<vs_versioninfo_t>("versioninfo_get", 38, F([](ITelvo10* o, vs_versioninfo_t** p) { return o->versioninfo_get(p); }),
                         xdr_vs_versioninfo_t, free_copy_vs_versioninfo_t);
  both<vs_customerinfo_t>(
      "customerinfo_get", 40,
      [](ITelvo10* o, vs_customerinfo_t** p) { return o->customerinfo_get(p); }, xdr_vs_customerinfo_t,
      free_copy_vs_customerinfo_t);
  // A refused parameter (0 is no limit): the same failure and text on both roads.
  both<unsigned int>(
      "sysparam_get", 42, [](ITelvo10* o, unsigned int** p) { return o->sysparam_get(vs_sysparam_t{}, p); },
      xdr_u_int, free_copy_uint);

  // An analogue terminal created on both roads: the seeded analogue module (slot 3) and the
  // first tenant have the same ids in both databases.
  dbv_client_t* client = kfgr_g1__get_dbinf_ptr(2);
  uint8_t key[2] = {1, 3};
  uint8_t module[DBX__R01201_BAUGRUPPE_SIZE] = {};
  ASSERT_EQ(dbv012__01_get_baugruppe(key, module, client), 0u);
  uint8_t tenant_nr = 1;
  uint8_t tenant[DBX__R07201_FIRMA_SIZE] = {};
  ASSERT_EQ(dbv072__01_get_firma(&tenant_nr, tenant, client), 0u);
  vs_eginfo2_t record{};
  platform::put_u32(record.bgid.id, 0, platform::get_u32(module, DBX__A01201_ID_OFFSET));
  platform::put_u32(record.faid.id, 0, platform::get_u32(tenant, DBX__A07201_ID_OFFSET));
  record.annr = 1;
  record.egtyp = static_cast<vs_egtyp_t>(13);
  std::memcpy(record.rnr.tlnrnr, "504", 3);
  ASSERT_FALSE(both<vs_eginfo2_t>(
                   "eg_create2", 406,
                   [&](ITelvo10* o, vs_eginfo2_t** p) { return o->eg_create2(&record, p); }, xdr_vs_eginfo2_t,
                   free_copy_vs_eginfo2_t)
                   .empty());
  compare_databases("create");

  // A terminal search over the whole system, then every terminal found and an unknown one,
  // through the current methods and the older ones.
  vs_egsearchfilter_t filter{};
  const std::string cookie_bytes = both<vs_cookie_t>(
      "egsearch_begin", 236, [&](ITelvo10* o, vs_cookie_t** p) { return o->egsearch_begin(&filter, p); },
      xdr_vs_cookie_t, free_copy_vs_cookie_t);
  ASSERT_FALSE(cookie_bytes.empty());
  // Each road gets its own cookie; both hold the same bytes.
  std::vector<vs_cookie_t*> cookies;
  for (ITelvo10* o : {off_.get(), on_.get()}) {
    vs_cookie_t* c = nullptr;
    ASSERT_EQ(o->egsearch_begin(&filter, &c), S_OK);
    cookies.push_back(c);
  }
  std::vector<vs_id_t> ids{vs_id_t{{'\x40', '\xE2', '\1', 0}}};  // 123456: no such terminal
  {
    int k = 0;
    both<vs_egsearchinfo2listinfo_t>(
        "egsearch_next2", 412,
        [&](ITelvo10* o, vs_egsearchinfo2listinfo_t** p) {
          vs_egsearch_next2_arg_t next{*cookies[k++], 50};
          const HRESULT hr = o->egsearch_next2(&next, p);
          if (hr == S_OK && k == 1)
            for (u_int i = 0; i < (*p)->eginfo2list.vs_eginfo2list_t_len; ++i)
              ids.push_back((*p)->eginfo2list.vs_eginfo2list_t_val[i].egid);
          return hr;
        },
        xdr_vs_egsearchinfo2listinfo_t, free_copy_vs_egsearchinfo2listinfo_t);
  }
  {
    int k = 0;
    both<vs_bool_t>(
        "egsearch_end", 238,
        [&](ITelvo10* o, vs_bool_t** p) { return o->egsearch_end(cookies[k++], p); }, xdr_vs_bool_t,
        free_copy_vs_bool_t);
  }
  for (vs_cookie_t* c : cookies) free_copy_vs_cookie_t(c);
  EXPECT_GE(ids.size(), 2u);
  for (vs_id_t& id : ids) {
    both<vs_eginfo2_t>(
        "eginfo2_get", 413, [&](ITelvo10* o, vs_eginfo2_t** p) { return o->eginfo2_get(id, p); }, xdr_vs_eginfo2_t,
        free_copy_vs_eginfo2_t);
    both<vs_eginfo_t>(
        "eginfo_get", 46, [&](ITelvo10* o, vs_eginfo_t** p) { return o->eginfo_get(id, p); }, xdr_vs_eginfo_t,
        free_copy_vs_eginfo_t);
    both<vs_egtyplist_t>(
        "egtyplist_get_cand", 52,
        [&](ITelvo10* o, vs_egtyplist_t** p) { return o->egtyplist_get_cand(id, 0u, p); }, xdr_vs_egtyplist_t,
        free_copy_vs_egtyplist_t);
  }
  both_status("bg_delete of an unknown board", 23, [](ITelvo10* o) {
    return o->bg_delete(vs_id_t{{'\x40', '\xE2', '\1', 0}});
  });
  compare_databases("reads");

  // A write through the older method on both roads, then the databases compared.
  vs_eginfo_t older{};
  if (ids.size() >= 2) {
    vs_eginfo2_t* first = nullptr;
    ASSERT_EQ(off_->eginfo2_get(ids[1], &first), S_OK);
    convert(&older, first);
    free_copy_vs_eginfo2_t(first);
    std::memcpy(older.username.tlnname, "Differential", 12);
    both<vs_eginfo_t>(
        "eginfo_set", 47, [&](ITelvo10* o, vs_eginfo_t** p) { return o->eginfo_set(&older, p); }, xdr_vs_eginfo_t,
        free_copy_vs_eginfo_t);
    compare_databases("write");
  }
  std::printf("differential: %zu slots compared on both roads\n", slots_.size());
}

}  // namespace
}  // namespace telvo_test
