// Common set-up of the trunk-group dialog tests: the memory registry, a scripted host, and an
// online system of a chosen interface version whose server is a FakeTelvo holding one trunk
// group's records. It serves the reads of the bindings and pages, records every call and can
// fail any method by name.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "record_values.h"
#include "frvbundledlg/bindings.h"
#include "frvbundledlg/module.h"
#include "frvtools/server_choice.h"
#include "frvtools/sysparams.h"
#include "frvtools/test_support.h"
#include "platform/registry/test_support.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace bundledlg_test {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace ui = platform::ui;
namespace com = platform::com;

template <size_t N>
std::string text_of(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}
inline vs_tlnrnr_t code(const char* c) {
  vs_tlnrnr_t t{};
  put(t.tlnrnr, c);
  return t;
}
inline vs_belkzinfo_t belkz(uint32_t bundle, const char* c, unsigned mask = 16) {
  vs_belkzinfo_t b{};
  b.bndlid = id_of(bundle);
  b.belkz = code(c);
  b.belegungsart = static_cast<vs_belegungsart_t>(2);
  b.wahlbewmask = mask;
  return b;
}
inline vs_rbelkzinfo_t rbelkz(uint32_t bundle, const char* c, unsigned firm1) {
  vs_rbelkzinfo_t r{};
  r.bndlid = id_of(bundle);
  r.rbelkz = code(c);
  r.vbfirma1 = firm1;
  return r;
}

// Trunk group 1 (id 101) of type `type`: an exchange line with number 0711 4711.
vs_bndlinfoX_t trunk_group(vs_xltgtyp_t type = VS_XLTGTYP_S0AS);

// The interfaces a server of interface version `version` (1..15) answers.
inline TelvoAnswers answers_of(int version) {
  TelvoAnswers a;
  a.chain = version < 10 ? version : 10;
  a.later = version > 10 ? version : 0;
  return a;
}

class BundleTest : public CoreTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // An online system of interface version `version` whose server answers the interfaces of
  // `interfaces` (by default those of the same version).
  void online(int version, int interfaces = 0);

  // The names of the write calls made so far, in order.
  std::vector<std::string> writes() const;
  size_t sessions() const;
  size_t count(const char* name) const { return server_->count(name); }
  void release_host();

  ui::ScriptedHost host;
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;
  // What the server holds.
  vs_bndlinfoX_t stored{};
  vs_sxxbndlinfoex3_t digital{};
  vs_hkzbndlinfoex_t analogue{};
  vs_swschalter3_t switches{};
  std::vector<vs_belkzinfo_t> codes;
  std::vector<vs_rbelkzinfo_t> backward;
  std::vector<vs_tlnrnr_t> free_numbers;           // rnrlist_get
  std::vector<std::string> free_codes = {"95", "96"};  // the completion of new access codes
  // What it was sent.
  std::vector<vs_bndlinfoX_t> sent3;
  std::vector<vs_bndlinfo2_t> sent2;
  std::vector<vs_bndlinfo_t> sent1;
  std::vector<vs_sxxbndlinfoex_t> sxx1;
  std::vector<vs_sxxbndlinfoex2_t> sxx2;
  std::vector<vs_sxxbndlinfoex3_t> sxx3;
  std::vector<vs_belkzinfo_t> belkz_set, belkz_unset;
  std::vector<vs_xltgtyp_t> defaults_asked;
  // Methods that answer E_FAIL.
  std::set<std::string> failing;
  uint32_t next_id = 500;
  unsigned min_msn_tei = 0;
  unsigned max_codes = 64, max_backward = 64;  // the access and backward-seizure codes a group takes
  std::string refuse_unset;  // the code whose removal the server refuses

 private:
  void serve();
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  std::unique_ptr<FakeClassRegistration> registration_;
  std::string completion_start_;
};

}  // namespace bundledlg_test
