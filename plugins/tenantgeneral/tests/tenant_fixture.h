// Common set-up of the tenant general folder's tests and uishot fixture: the memory registry, a
// scripted host, and an online system of a chosen interface version whose service server is a
// FakeTelvo holding one separation record (in the 164-byte layout) that the firm_* reads and
// writes of every layout go to, with the size of every write recorded.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "record_values.h"
#include "frvtools/server_choice.h"
#include "frvtools/testing/online_system.h"
#include "platform/registry/test_support.h"
#include "tenantgeneral.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace tenant_test {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace ui = platform::ui;

// The interfaces a server of interface version `version` (1..15) answers.
inline TelvoAnswers answers_of(int version) {
  TelvoAnswers a;
  // Versions up to 10 are carried by chain alone, later ones by both fields: 4 gives chain 4 and
  // later 0, 12 gives chain 10 and later 12.
  a.chain = version < 10 ? version : 10;
  a.later = version > 10 ? version : 0;
  return a;
}

// Only the characters are copied; the zeroed struct supplies the terminator and a firm_id of 0.
// The copy has no bound, so a name may take at most the field's 17 bytes, 16 if a zero is to
// follow it.
inline vs_firminfo3_t tenant(const char* name, unsigned variant, int channel = 0) {
  vs_firminfo3_t t{};
  std::memcpy(t.name, name, std::strlen(name));
  t.variante = variant;
  t.moh_kanal = static_cast<vs_acdgrpmoh_t>(channel);
  return t;
}

// Separation on, call variants per tenant on, four named tenants.
inline vs_firm3_t four_tenants() {
  vs_firm3_t r{};
  r.lm_firmentrennung = vs_bool_true;
  r.lm_anrufvertjefirma = vs_bool_true;
  r.firms.firmarr[0] = tenant("Sales", 1, 1);
  r.firms.firmarr[1] = tenant("Service", 2, 1);
  r.firms.firmarr[2] = tenant("Stores", 3, 1);
  r.firms.firmarr[3] = tenant("Board", 4, 1);
  return r;
}

class TenantTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    // The flag is read here, so a fixture that keeps another host must clear it before calling
    // SetUp, as the uishot fixture's constructor does.
    if (use_scripted_host) scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(frvtenantgeneral::module_resources());
  }
  void TearDown() override {
    // The module's resources go before the host scope, the reverse of SetUp, and the online system
    // is released while the base fixture is still set up.
    module_.reset();
    scope_.reset();
    online_.reset();
    server_.reset();
    system_.reset();
    CoreTest::TearDown();
  }

  // Makes an online system of interface version `version` current, served by a fake that
  // answers the interfaces `answers` (by default those of the version).
  void online(int version, std::optional<TelvoAnswers> answers = {}) {
    online_.reset();  // the last system ends before the next begins
    // The system's version and the interfaces its server answers are chosen separately, so
    // online(5, answers_of(4)) gives a version-5 system without ITelvo5.
    online_ = std::make_unique<frvtools::testing::OnlineSystem>(version, answers.value_or(answers_of(version)));
    server_ = online_->telvo;
    // The handlers read the fixture's members at call time, so a test may change `stored` after
    // online() and the next read returns the change. Each online() call installs them all again,
    // so a handler that a test replaced lasts only until then. In the return statements the comma
    // first stores the copy in *out and then yields S_OK.
    server_->on<&ITelvo3::firm_get>([this](vs_firm_t** out) {
      vs_firm_t r{};
      r.lm_firmentrennung = stored.lm_firmentrennung;
      r.lm_anrufvertjefirma = stored.lm_anrufvertjefirma;
      for (int i = 0; i < 4; ++i) narrow(stored.firms.firmarr[i], r.firms.firmarr[i]);
      return *out = task_copy(r), S_OK;
    });
    // Only what the 120-byte layout carries is taken over: two switches, ids, names and variants.
    // The later flags and the channels in `stored` keep their values.
    server_->on<&ITelvo3::firm_set>([this](vs_firm_t in, vs_bool_t** out) {
      written.push_back(sizeof in);
      stored.lm_firmentrennung = in.lm_firmentrennung;
      stored.lm_anrufvertjefirma = in.lm_anrufvertjefirma;
      for (int i = 0; i < 4; ++i) widen(in.firms.firmarr[i], stored.firms.firmarr[i]);
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo5::firm2_get>([this](vs_firm2_t** out) {
      vs_firm2_t r{};
      r.lm_firmentrennung = stored.lm_firmentrennung;
      r.lm_anrufvertjefirma = stored.lm_anrufvertjefirma;
      for (int i = 0; i < 4; ++i) narrow(stored.firms.firmarr[i], r.firms.firmarr[i]);
      r.lm_dwzrnrjefirma = stored.lm_dwzrnrjefirma;
      r.lm_arsjefirma = stored.lm_arsjefirma;
      r.lm_mohjefirma = stored.lm_mohjefirma;
      r.lm_reserve2 = stored.lm_reserve2;
      r.lm_reserve3 = stored.lm_reserve3;
      r.lm_reserve4 = stored.lm_reserve4;
      r.lm_reserve5 = stored.lm_reserve5;
      return *out = task_copy(r), S_OK;
    });
    server_->on<&ITelvo5::firm2_set>([this](vs_firm2_t in, vs_bool_t** out) {
      written.push_back(sizeof in);
      // The whole record is kept because the reserves are not copied into `stored` below; a test
      // that wants to see what came back in them has to look here.
      last_firm2 = in;
      stored.lm_firmentrennung = in.lm_firmentrennung;
      stored.lm_anrufvertjefirma = in.lm_anrufvertjefirma;
      for (int i = 0; i < 4; ++i) widen(in.firms.firmarr[i], stored.firms.firmarr[i]);
      stored.lm_dwzrnrjefirma = in.lm_dwzrnrjefirma;
      stored.lm_arsjefirma = in.lm_arsjefirma;
      stored.lm_mohjefirma = in.lm_mohjefirma;
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo8::firm3_get>([this](vs_firm3_t** out) { return *out = task_copy(stored), S_OK; });
    server_->on<&ITelvo8::firm3_set>([this](vs_firm3_t in, vs_bool_t** out) {
      written.push_back(sizeof in);
      stored = in;
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo3::firminfo_default>([](vs_firminfoarr_t** out) {
      vs_firminfoarr_t d{};
      for (int i = 0; i < 4; ++i) {
        const std::string name = "Tenant " + std::to_string(i + 1);
        std::memcpy(d.firmarr[i].name, name.data(), name.size());
      }
      return *out = task_copy(d), S_OK;
    });
    server_->on<&ITelvo8::firminfo3_default>([](vs_firminfo3arr_t** out) {
      vs_firminfo3arr_t d{};
      for (int i = 0; i < 4; ++i) d.firmarr[i] = tenant(("Tenant " + std::to_string(i + 1)).c_str(), 0, 0);
      return *out = task_copy(d), S_OK;
    });
    server_->on<&ITelvo::lminfo_get>([this](vs_lm_t* feature, vs_lminfo_t** out) {
      vs_lminfo_t info{};
      info.lm = *feature;
      // Whatever feature is asked for, the answer is the ARS state; the requested feature is
      // merely echoed.
      info.enabled = ars_enabled ? vs_bool_true : vs_bool_false;
      return *out = task_copy(info), S_OK;
    });
    server_->on<&ITelvo::lminfo_set>([this](vs_lminfo_t* info, vs_bool_t** out) {
      // A write for another feature is answered with true and changes nothing; for ARS any value
      // but vs_bool_false counts as on.
      if (info->lm == VS_LM_ARS) ars_enabled = info->enabled != vs_bool_false;
      return *out = task_copy(vs_bool_true), S_OK;
    });
    system_ = online_->system;
  }

  static void narrow(const vs_firminfo3_t& from, vs_firminfo_t& to) {
    to.firm_id = from.firm_id;
    std::memcpy(to.name, from.name, sizeof to.name);
    to.variante = from.variante;
  }
  // moh_kanal is left alone, so a tenant that had channel 1 before a 120- or 148-byte write still
  // has it afterwards.
  static void widen(const vs_firminfo_t& from, vs_firminfo3_t& to) {
    to.firm_id = from.firm_id;
    std::memcpy(to.name, from.name, sizeof to.name);
    to.variante = from.variante;
  }

  bool use_scripted_host = true;
  ui::ScriptedHost host;
  // Survives online(), so a test that loops over versions carries its last writes along unless it
  // assigns four_tenants() again.
  vs_firm3_t stored = four_tenants();
  std::vector<size_t> written;  // bytes of each firm_set, firm2_set and firm3_set
  vs_firm2_t last_firm2{};
  bool ars_enabled = false;
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  std::unique_ptr<frvtools::testing::OnlineSystem> online_;
};

}  // namespace tenant_test
