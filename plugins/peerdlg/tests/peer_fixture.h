// Common set-up of the Q.SIG-over-IP dialog tests: the memory registry, a scripted host, and an
// online system of a chosen interface version whose server is a FakeTelvo that serves the calls
// of the dialog and its pages from the connections and codes the test arranges, and records
// every write.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "record_values.h"
#include "frvpeerdlg/module.h"
#include "frvpeerdlg/records.h"
#include "frvtools/server_choice.h"
#include "frvtools/sysparams.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/online_system.h"
#include "platform/registry/test_support.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace peerdlg_test {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace ui = platform::ui;
namespace com = platform::com;


inline uint32_t key_of(const vs_id_t& id) {
  uint32_t k = 0;
  std::memcpy(&k, &id, 4);
  return k;
}
template <size_t N>
std::string text_of(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}
inline vs_tlnrnr_t code(const char* c) {
  vs_tlnrnr_t t{};
  put(t.tlnrnr, c);
  return t;
}

// A connection on module 31 with trunk group `bundle` (id 100 + n, number n).
inline vs_qsigipinfo3_t connection(uint32_t id, const char* name, unsigned bundle) {
  vs_qsigipinfo3_t r{};
  r.qsigipid = id_of(id);
  put(r.name.qsigipname, name);
  r.bg.bgid = id_of(31);
  r.bg.r = 1;
  r.bg.e = 5;
  put(r.bg_ipaddr.ipaddr, "192.168.10.30");
  put(r.partner_ipaddr.ipaddr, "10.1.1.2");
  r.portnr = 5000;
  r.partner_portnr = 6000;
  r.guetekontext = 4;
  r.status.btzus = VS_BTZUS_NICHT_GESPERRT;
  r.ipbndlinfo.bndlid = id_of(100 + bundle);
  r.ipbndlinfo.bndlnr = bundle;
  r.ipbndlinfo.xltgtyp = VS_XLTGTYP_QSIGIP;
  r.ipbndlinfo.fvlayer = VS_FVLAYER_XXS;
  r.ipbndlinfo.betriebsart = VS_BETRIEBSART_DAUERAKTIV;
  r.ipbndlinfo.keepalive = 120;
  for (int i = 0; i < 10; ++i) r.codecinfo[i].context = VS_CODECCONTEXT_QSIGIP;
  r.codecinfo[0].codec = VS_VOIPCODEC_G711;
  r.codecinfo[0].packetsize = 20;
  r.codecinfo[0].payloadtype = 8;
  return r;
}

// The interfaces a server of interface version `version` (1..15) answers.
inline TelvoAnswers answers_of(int version) {
  TelvoAnswers a;
  a.chain = version < 10 ? version : 10;
  a.later = version > 10 ? version : 0;
  return a;
}

class PeerTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    frvtools::testing::reset_sysparam_cache();
    scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(frvpeerdlg::module_resources());
  }
  void TearDown() override {
    module_.reset();
    scope_.reset();
    online_.reset();
    server_.reset();
    CoreTest::TearDown();
  }

  // An online system of interface version `version` whose server answers the interfaces of
  // `interfaces` (by default those of the same version).
  void online(int version, int interfaces = 0) {
    online_.reset();  // the last system ends before the next begins
    online_ = std::make_unique<frvtools::testing::OnlineSystem>(version, answers_of(interfaces ? interfaces : version));
    server_ = online_->telvo;
    serve();
    system_ = online_->system;
  }

  // The names of the write calls made so far, in order.
  std::vector<std::string> writes() const {
    std::vector<std::string> out;
    for (const auto& c : server_->calls())
      if (c.name.ends_with("_set") || c.name.ends_with("_unset")) out.push_back(c.name);
    return out;
  }

  void serve();
  // Lets the dialogs go to the host already in place (uishot's).
  void release_host() { scope_.reset(); }

  ui::ScriptedHost host;
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;
  std::vector<vs_qsigipinfo3_t> stored;  // the connections the server holds
  std::vector<vs_belkzinfo_t> belkz;
  std::vector<vs_rbelkzinfo_t> rbelkz;
  std::vector<vs_voipcodec_t> codecs = {VS_VOIPCODEC_G711, VS_VOIPCODEC_G723_53, VS_VOIPCODEC_G729,
                                        static_cast<vs_voipcodec_t>(8), static_cast<vs_voipcodec_t>(10)};
  std::vector<vs_qsigipinfo3_t> sent3;
  std::vector<vs_qsigipinfo2_t> sent2;
  std::vector<vs_qsigipinfo_t> sent1;
  std::vector<vs_swschalter3_t> sent_switches;  // the switch texts written, in their order
  std::vector<vs_belkzinfo_t> belkz_unset, belkz_set;
  int fail_record_write_at = -1;  // the n-th record write (0-based) fails
  bool voip_module = true;
  bool bandwidth_management = false;
  unsigned max_connections = 30;
  std::vector<std::string> free_numbers = {"12", "13", "30"};
  std::vector<int> packet_sizes = {20, 30};

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  std::unique_ptr<frvtools::testing::OnlineSystem> online_;
  int record_writes_ = 0;
  std::string completion_start_;
};

}  // namespace peerdlg_test
