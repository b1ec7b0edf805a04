// Common set-up of the charge plug-in's tests: the memory registry, a scripted host and an
// online system of a chosen interface version whose server is a FakeTelvo answering the charge
// calls from records the test arranges (and can make fail).
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "charge_data.h"
#include "charges.h"
#include "accounts.h"
#include "curves.h"
#include "interfaces.h"
#include "folders.h"
#include "core_fixture.h"
#include "record_values.h"
#include "ferovan/folder_interfaces.h"
#include "frvtools/server_choice.h"
#include "frvtools/sysparams.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "platform/registry/test_support.h"
#include "ui/menu.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace charges_test {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace ui = platform::ui;

// Spreads one version number over two fields: `chain` stops at 10 and `later` is set only above
// it. Version 7 gives chain 7 and later 0, version 10 gives 10 and 0, version 13 gives 10 and 13.
inline TelvoAnswers answers_of(int version) {
  TelvoAnswers a;
  a.chain = version < 10 ? version : 10;
  a.later = version > 10 ? version : 0;
  return a;
}

// Fills a fixed four-byte field: a shorter text such as "EUR" is padded with zeros, while a text
// of four or more characters fills it without a terminator, so readers must bound the length
// themselves.
inline void currency(char (&field)[4], const char* text) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text, std::min<size_t>(std::strlen(text), 4));
}

// Builds a complete general record with recognisable amounts. Precision p means 10^(p-1) parts of
// a unit, so the default amount 1234 at precision 3 reads as 12.34; sockelbetrag 5 and
// gebrueckrufab 100 show up as "5 Ct." and "100 Ct." in the terminal folder's rows.
inline vs_geballg2_t general(uint32_t type, uint32_t precision = 3, uint32_t amount = 1234) {
  vs_geballg2_t r{};
  r.kommastellen = 2;
  r.steigung = amount;
  r.sockelbetrag = 5;
  r.gebrueckrufab = 100;
  currency(r.waehrung1, "EUR");
  currency(r.waehrung2, "Ct.");
  r.gebtyp = static_cast<vs_gebtyp_t>(type);
  r.egwaehrung = static_cast<vs_eg_waehrung_t>(16);
  r.genauigkeit = static_cast<vs_geb_genauigkeit_t>(precision);
  return r;
}

// The base amount 7 and the first area 3 are fixed on purpose: tests of a precision change check
// that these two survive while the four increases are converted. Increases left out are 0.
inline vs_gebkurve_t curve(uint32_t number, uint32_t s1, uint32_t s2 = 0, uint32_t s3 = 0, uint32_t s4 = 0) {
  vs_gebkurve_t c{};
  c.kurvennr = number;
  c.sockelbetrag = 7;
  c.steigung1 = s1;
  c.steigung2 = s2;
  c.steigung3 = s3;
  c.steigung4 = s4;
  c.bereich1 = 3;
  return c;
}

// Tests arrange the public-looking data members below, call online(), then drive the plug-in and
// look at the same members again. The fake's handlers capture `this` and read the members when
// they are called, so a record or failure flag changed after online() takes effect at the next
// call.
class ChargesTest : public CoreTest {
 protected:
  // The state that outlives a test (registry store, cached system parameters, charge-data holder)
  // is reset before the first use of the plug-in, so the outcome does not depend on which test ran
  // before.
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    frvtools::testing::reset_sysparam_cache();
    frvcharges::CGebAlgData::Destroy();
    // The flag is read here and nowhere else, so a derived fixture has to clear it before this
    // SetUp runs; later changes have no effect.
    if (use_scripted_host) scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(frvcharges::module_resources());
  }
  // Takes down in reverse: the holder first, then the module's resources and the host, and the
  // class registration before the server it was built from. The base class comes last because
  // everything here was set up on top of it.
  void TearDown() override {
    frvcharges::CGebAlgData::Destroy();
    module_.reset();
    scope_.reset();
    registration_.reset();
    server_.reset();
    CoreTest::TearDown();
  }

  // Makes an online system of interface version `version` current, served by a fake over the
  // records below.
  void online(int version) {
    version_ = version;
    FRVOZKRELEASEINFO release{};
    // The release table is indexed from 0, so version 1 is entry 0; version 0 would wrap round to
    // a huge index. A failing ASSERT leaves only online(), and the calling test goes on without a
    // new server.
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
    // Each call makes a new fake, so call counts start again at zero, while the records and the
    // write counters of the fixture keep their values over several online() calls in one test.
    server_ = make_fake<FakeTelvo>(answers_of(version));
    // All three generations of opening a session succeed, so the plug-in can connect by whichever
    // one the chosen version leads it to.
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo13::OpenSession3>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    server_->on<&ITelvo::geballg_get>([this](vs_geballg_t** out) {
      vs_geballg_t old{};
      // The older record is the leading part of the newer one: copying just its own size hands out
      // the shared fields and drops those that came later.
      std::memcpy(&old, &record, sizeof old);
      *out = task_copy(old);
      return S_OK;
    });
    server_->on<&ITelvo::geballg_set>([this](vs_geballg_t* in, vs_bool_t** out) {
      // Writes back only as many bytes as the older record has. The later fields, such as
      // genauigkeit, keep what `record` held, which is how a test can tell that version 1 left
      // them alone.
      std::memcpy(&record, in, sizeof *in);
      written_general.push_back(record);
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo2::geballg2_get>([this](vs_geballg2_t** out) {
      // Failing before `out` is set and before anything is copied gives the caller an error with
      // no record. The flag is looked at here and not in geballg_get, so it has no effect on
      // version 1.
      if (fail_read) return platform::com::E_FAIL;
      *out = task_copy(record);
      return S_OK;
    });
    server_->on<&ITelvo2::geballg2_set>([this](vs_geballg2_t* in, vs_bool_t** out) {
      // Returns before `record` and `written_general` change, so a refused write leaves no trace
      // in either.
      if (fail_general) return platform::com::E_FAIL;
      record = *in;
      written_general.push_back(record);
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo6::geballg2_default>([this](vs_geballg2_t** out) {
      *out = task_copy(defaults);
      return S_OK;
    });
    server_->on<&ITelvo::gebkurvelist_get>([this](vs_gebkurvelist_t** out) {
      auto* list = task_copy(vs_gebkurvelist_t{});
      list->vs_gebkurvelist_t_len = static_cast<u_int>(curves.size());
      // One element more than needed is allocated, so an empty list still has a real, non-null
      // block of its own; the length field alone tells how many entries count.
      list->vs_gebkurvelist_t_val =
          static_cast<vs_gebkurve_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_gebkurve_t) * (curves.size() + 1)));
      // An empty vector may have a null data pointer, which memcpy must not be given even for zero
      // bytes.
      if (!curves.empty()) std::memcpy(list->vs_gebkurvelist_t_val, curves.data(), sizeof(vs_gebkurve_t) * curves.size());
      *out = list;
      return S_OK;
    });
    server_->on<&ITelvo::gebkurve_set>([this](vs_gebkurve_t* in, vs_bool_t** out) {
      // Lets the given number of writes through and fails the rest: with 1, the first call sees 0
      // written and passes, the second sees 1 and fails. A negative value switches the failure
      // off.
      if (fail_curve_after >= 0 && curves_written >= fail_curve_after) return platform::com::E_FAIL;
      ++curves_written;
      // Every entry with the number is overwritten, not just the first one found, so two entries
      // numbered 0 both change. A number that is not in the list is accepted and counted but
      // stored nowhere.
      for (auto& c : curves)
        if (c.kurvennr == in->kurvennr) c = *in;
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    // Kept apart from `curves`, so a test can tell the system's defaults from its current curves;
    // asking for the defaults changes nothing.
    server_->on<&ITelvo::gebkurvelist_default>([this](vs_gebkurvelist_t** out) {
      auto* list = task_copy(vs_gebkurvelist_t{});
      list->vs_gebkurvelist_t_len = static_cast<u_int>(default_curves.size());
      list->vs_gebkurvelist_t_val = static_cast<vs_gebkurve_t*>(
          platform::com::CoTaskMemAlloc(sizeof(vs_gebkurve_t) * (default_curves.size() + 1)));
      if (!default_curves.empty())
        std::memcpy(list->vs_gebkurvelist_t_val, default_curves.data(), sizeof(vs_gebkurve_t) * default_curves.size());
      *out = list;
      return S_OK;
    });
    server_->on<&ITelvo::gebzuschlag_get>([this](vs_gebzuschlag_t** out) {
      *out = task_copy(surcharge);
      return S_OK;
    });
    server_->on<&ITelvo::gebzuschlag_set>([this](vs_gebzuschlag_t* in, vs_bool_t** out) {
      surcharge = *in;
      ++surcharge_writes;
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo::gebktostandardlist_get>([this](vs_gebktodeflist_t** out) {
      auto* list = task_copy(vs_gebktodeflist_t{});
      list->vs_gebktodeflist_t_len = static_cast<u_int>(standard_accounts.size());
      list->vs_gebktodeflist_t_val = static_cast<vs_gebktodef_t*>(
          platform::com::CoTaskMemAlloc(sizeof(vs_gebktodef_t) * (standard_accounts.size() + 1)));
      if (!standard_accounts.empty())
        std::memcpy(list->vs_gebktodeflist_t_val, standard_accounts.data(),
                    sizeof(vs_gebktodef_t) * standard_accounts.size());
      *out = list;
      return S_OK;
    });
    server_->on<&ITelvo::gebktostandard_set>([this](vs_gebktodef_t* in, vs_bool_t** out) {
      // Takes over only the account parameters of the entry with the same pintyp. An unknown
      // pintyp changes nothing, yet the call still succeeds and is counted.
      for (auto& d : standard_accounts)
        if (d.pintyp == in->pintyp) d.ktopar = in->ktopar;
      ++account_writes;
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    // The search hands out the accounts in key order, `batch` at a time; the cursor is the
    // position reached.
    server_->on<&ITelvo::gebktosearch_begin>([](vs_cookie_t** out) {
      *out = task_copy(vs_cookie_t{});
      return S_OK;
    });
    // With accounts 1, 2 and 5 and a count of 2, the first call returns 1 and 2 with cursor 3, the
    // second returns 5 with cursor 6, and the third returns an empty batch and leaves the cursor
    // at 6.
    server_->on<&ITelvo::gebktosearch_next>([this](vs_cookie_t* cursor, unsigned count, vs_gebktosearchlistinfo_t** out) {
      ++search_batches;
      unsigned at = 0;
      // The cookie from gebktosearch_begin is zeroed, so its length does not match and the search
      // starts at id 0. Later cookies carry the next id as raw bytes.
      if (cursor->cookie.cookie_len == sizeof at) std::memcpy(&at, cursor->cookie.cookie_val, sizeof at);
      std::vector<vs_gebkto_t> batch;
      for (const auto& [id, a] : accounts) {
        if (batch.size() == count) break;
        // The filter goes by the map key while the cursor is built from the record's ktoid, so a
        // test must store each account under its own ktoid or the search repeats or skips entries.
        if (id >= at) batch.push_back(a);
      }
      const unsigned next = batch.empty() ? at : batch.back().ktoid + 1;
      auto* info = task_copy(vs_gebktosearchlistinfo_t{});
      // The position is returned in a block of its own, and the caller passes it back unchanged to
      // get the following batch.
      info->cookie.cookie.cookie_len = sizeof next;
      info->cookie.cookie.cookie_val = static_cast<char*>(platform::com::CoTaskMemAlloc(sizeof next));
      std::memcpy(info->cookie.cookie.cookie_val, &next, sizeof next);
      info->n = static_cast<u_int>(batch.size());
      info->gebktolist.vs_gebktolist_t_len = static_cast<u_int>(batch.size());
      info->gebktolist.vs_gebktolist_t_val =
          static_cast<vs_gebkto_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_gebkto_t) * (batch.size() + 1)));
      if (!batch.empty()) std::memcpy(info->gebktolist.vs_gebktolist_t_val, batch.data(), sizeof(vs_gebkto_t) * batch.size());
      *out = info;
      return S_OK;
    });
    server_->on<&ITelvo::gebktosearch_end>([this](vs_cookie_t*, vs_bool_t** out) {
      ++searches_ended;
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo::gebkto_get>([this](vs_gebkto_t* in, vs_gebkto_t** out) {
      if (fail_account_read) return platform::com::E_FAIL;
      // Once `moved_to` is set, every read returns that account whatever id was asked for, which
      // matches gebkto_set storing under the new id.
      auto it = accounts.find(moved_to ? moved_to : in->ktoid);
      if (it == accounts.end()) return platform::com::E_INVALIDARG;
      *out = task_copy(it->second);
      return S_OK;
    });
    server_->on<&ITelvo::gebkto_set>([this](vs_gebkto_t* in, vs_bool_t** out) {
      if (fail_account_write) return platform::com::E_FAIL;
      vs_gebkto_t stored = *in;
      // Plays a system that renumbers an account while storing it: the old id disappears and the
      // new one takes its place, so code that keeps using the old id has to cope.
      if (moved_to) {
        accounts.erase(in->ktoid);
        stored.ktoid = moved_to;
      }
      accounts[stored.ktoid] = stored;
      ++account_writes;
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo::gebkto_create>([this](vs_gebkto_t* in, vs_gebkto_t** out) {
      vs_gebkto_t stored = *in;
      // New ids follow the highest one in use, whatever id came in: accounts 1 and 4 lead to 5, an
      // empty map to 1. The stored copy goes back so that the caller learns its id. Creating and
      // deleting do not count as account writes.
      stored.ktoid = accounts.empty() ? 1 : accounts.rbegin()->first + 1;
      accounts[stored.ktoid] = stored;
      *out = task_copy(stored);
      return S_OK;
    });
    server_->on<&ITelvo::gebkto_delete>([this](vs_gebkto_t* in, vs_bool_t** out) {
      accounts.erase(in->ktoid);
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    // The four record generations get the same six handlers over one shared map, so an interface
    // arranged once can be read through whichever generation the version uses.
    script_interfaces<&ITelvo::ifparlist_get, &ITelvo::ifpar_get, &ITelvo::ifpar_set, &ITelvo::ifpar_create,
                      &ITelvo::ifpar_delete, &ITelvo::ifpar_default, vs_ifpar_t, vs_ifparlist_t>();
    script_interfaces<&ITelvo2::ifparlist2_get, &ITelvo2::ifpar2_get, &ITelvo2::ifpar2_set, &ITelvo2::ifpar2_create,
                      &ITelvo2::ifpar2_delete, &ITelvo2::ifpar2_default, vs_ifpar2_t, vs_ifparlist2_t>();
    script_interfaces<&ITelvo3::ifparlist3_get, &ITelvo3::ifpar3_get, &ITelvo3::ifpar3_set, &ITelvo3::ifpar3_create,
                      &ITelvo3::ifpar3_delete, &ITelvo3::ifpar3_default, vs_ifpar3_t, vs_ifparlist3_t>();
    script_interfaces<&ITelvo13::ifparlist4_get, &ITelvo13::ifpar4_get, &ITelvo13::ifpar4_set,
                      &ITelvo13::ifpar4_create, &ITelvo13::ifpar4_delete, &ITelvo13::ifpar4_default, vs_ifpar4_t,
                      vs_ifparlist4_t>();
    // One body serves both module queries; it ignores their filters and returns all of `boards`.
    // It is captured by copy because this local variable is gone when the handlers run.
    auto modules = [this](vs_bglist_t** out) {
      auto* list = task_copy(vs_bglist_t{});
      list->vs_bglist_t_len = static_cast<u_int>(boards.size());
      list->vs_bglist_t_val = static_cast<vs_bg_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_bg_t) * (boards.size() + 1)));
      if (!boards.empty()) std::memcpy(list->vs_bglist_t_val, boards.data(), sizeof(vs_bg_t) * boards.size());
      *out = list;
      return S_OK;
    };
    server_->on<&ITelvo2::bglist_get>([modules](unsigned, vs_bglist_t** out) { return modules(out); });
    server_->on<&ITelvo6::bglist_get2>([modules](vs_bgmask2_t, vs_bglist_t** out) { return modules(out); });
    auto terminal_type = [this](const vs_tlnrnr_t& n) {
      // The number field is four characters and need not be terminated, so its length is bounded
      // before it becomes a map key. Numbers missing from `terminals` get type 0.
      auto it = terminals.find(std::string(n.tlnrnr, strnlen(n.tlnrnr, 4)));
      return it == terminals.end() ? 0u : 0x20u;
    };
    server_->on<&ITelvo::rnrtyp_get>([terminal_type](vs_rnrtyp_get_arg_t arg, unsigned int** out) {
      *out = task_copy(terminal_type(arg.tlnrnr) & arg.rnrtypmask);
      return S_OK;
    });
    server_->on<&ITelvo10::rnrtyp_get2>([terminal_type](vs_rnrtyp_get2_arg_t arg, vs_rnrtypmask_t** out) {
      *out = task_copy(vs_rnrtypmask_t{terminal_type(arg.tlnrnr) & arg.rnrtypmask, 0, 0, 0});
      return S_OK;
    });
    server_->on<&ITelvo::eginfo_find>([this](vs_tlnrnr_t* n, vs_eginfo_t** out) {
      auto it = terminals.find(std::string(n->tlnrnr, strnlen(n->tlnrnr, 4)));
      // Here an unknown number is an error, unlike the type queries above, which answer 0 with
      // success.
      if (it == terminals.end()) return platform::com::E_INVALIDARG;
      vs_eginfo_t eg{};
      eg.rnr = *n;
      eg.egtyphw = static_cast<vs_egtyphw_t>(it->second);
      std::memcpy(eg.username.tlnname, "Desk", 4);
      *out = task_copy(eg);
      return S_OK;
    });
    server_->on<&ITelvo4::rnrinfo_get>([this](vs_tlnrnr_t* number, vs_rnrinfo_t** out) {
      vs_rnrinfo_t info{};
      info.rnr = *number;
      auto it = number_names.find(std::string(number->tlnrnr, strnlen(number->tlnrnr, 4)));
      // A number without a name is no error: the answer succeeds with the number filled in and a
      // zero type. Names longer than 32 bytes are cut to the field.
      if (it != number_names.end()) {
        info.rnrtyp = static_cast<vs_rnrinfotyp_t>(1);
        std::memcpy(info.bez.bez, it->second.data(), std::min<size_t>(it->second.size(), 32));
      }
      *out = task_copy(info);
      return S_OK;
    });
    server_->on<&ITelvo::gebzentral_get>([this](vs_gebzentral_t** out) {
      vs_gebzentral_t old;
      std::memcpy(&old, &central, sizeof old);
      *out = task_copy(old);
      return S_OK;
    });
    server_->on<&ITelvo::gebzentral_set>([this](vs_gebzentral_t* in, vs_bool_t** out) {
      std::memcpy(&central, in, sizeof central);
      ++central_writes;
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo2::gebzentral2_get>([this](vs_gebzentral2_t** out) {
      *out = task_copy(central);
      return S_OK;
    });
    server_->on<&ITelvo2::gebzentral2_set>([this](vs_gebzentral2_t* in, vs_bool_t** out) {
      // Checked before the record and the counter change, so `central_writes` counts successful
      // writes only.
      if (fail_central) return platform::com::E_FAIL;
      central = *in;
      ++central_writes;
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo::gebformat_get>([this](vs_gebformat_t** out) {
      *out = task_copy(format);
      return S_OK;
    });
    server_->on<&ITelvo::gebformat_set>([this](vs_gebformat_t* in, vs_bool_t** out) {
      format = *in;
      ++format_writes;
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo::lminfo_get>([this](vs_lm_t* lm, vs_lminfo_t** out) {
      // Indexing the map creates a zeroed entry for a feature no test arranged, so it reads as not
      // enabled. Its number is then filled in, because a fresh entry would carry 0.
      vs_lminfo_t f = features[*lm];
      f.lm = *lm;
      *out = task_copy(f);
      return S_OK;
    });
    server_->on<&ITelvo::lminfo_set>([this](vs_lminfo_t* in, vs_bool_t** out) {
      features[in->lm] = *in;
      ++feature_writes;
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    // Two answers can be set by a test, `interface_maximum` and `language_mask`; the others are
    // fixed, and a parameter not listed here reads as 0.
    server_->on<&ITelvo::sysparam_get>([this](vs_sysparam_t p, unsigned int** out) {
      *out = task_copy(p == VS_SYSPARAM_MAX_GEB_EG_WAEHRUNG_ANZ ? 25u
                       : p == VS_SYSPARAM_MAX_IFPAR_VAL           ? interface_maximum
                       : p == VS_SYSPARAM_MASK_IFPAR_VAL          ? 0x17u
                       : p == VS_SYSPARAM_MIN_IF_ETHERNET_PORT    ? 1025u
                       : p == VS_SYSPARAM_MAX_IF_ETHERNET_PORT    ? 65000u
                       : p == VS_SYSPARAM_MAX_TLNRNR_LEN          ? 4u
                       : p == VS_SYSPARAM_MASK_GEBSPRACHE_VAL    ? language_mask
                                                                  : 0u);
      return S_OK;
    });
    system_ = make_online(release.uMajor, release.uMinor);
    // Registers the fake under the class id the plug-in asks for, so that creating the server by
    // that id reaches this object.
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
    // Each arrangement is a system of its own: no rows of an earlier one are reused.
    frvcharges::CurrentGeneralContainer().Clear();
    frvcharges::CurrentTerminalContainer().Clear();
    frvcharges::CurrentCentralContainer().Clear();
    frvcharges::CurrentCurveContainer().Clear();
    frvcharges::CurrentAccountContainer().Clear();
    frvcharges::CurrentInterfaceContainer().Clear();
    // The holder may still have the record of the previous system; without this its next
    // EnsureLoaded would find it loaded and read nothing from the new server.
    frvcharges::CGebAlgData::Destroy();
  }

  // Counts the calls of one method by its name since the last online(), failed ones included,
  // whereas the write counters below rise only on success.
  size_t calls(const char* name) const { return server_->count(name); }

  // The interface operations of one record generation over `interfaces` (all generations
  // share it): get finds the interface at the record's place when asked with ifid 0, delete
  // takes the purposes it names away and removes an interface left without any.
  template <auto List, auto Get, auto Set, auto Create, auto Delete, auto Default, class R, class L>
  void script_interfaces() {
    // Gives access to the common fields in all generations: the newest record wraps them in an
    // `ifpar3` member, the others have them directly. The choice is made at compile time for each
    // record type.
    auto head = [](auto& r) -> auto& {
      if constexpr (requires { r.ifpar3; }) return r.ifpar3;
      else return r;
    };
    // Copies the leading bytes of the stored record into the smaller type R. This holds as long as
    // each generation only appends fields and R is no larger than frvifpar::Record.
    auto narrow = [](const frvifpar::Record& r) {
      R out;
      std::memcpy(static_cast<void*>(&out), &r, sizeof out);
      return out;
    };
    server_->on<List>([this, narrow](L** out) {
      auto* list = task_copy(L{});
      // Binds the length and the pointer by position, since their member names differ from list
      // type to list type. L must therefore have exactly these two members in this order.
      auto& [count, items] = *list;
      count = static_cast<u_int>(interfaces.size());
      items = static_cast<R*>(platform::com::CoTaskMemAlloc(sizeof(R) * (interfaces.size() + 1)));
      size_t i = 0;
      for (const auto& [id, r] : interfaces) items[i++] = narrow(r);
      *out = list;
      return S_OK;
    });
    server_->on<Get>([this, narrow, head](R* in, R** out) {
      frvifpar::Record found{};
      for (const auto& [id, r] : interfaces) {
        const auto& h = r.ifpar3;
        // A non-zero ifid decides alone; with 0 the type and the place (ra and eb) have to agree.
        // If several match, the highest id wins because the loop runs on. Without a match a zeroed
        // record is returned with success.
        if (head(*in).ifid ? h.ifid == head(*in).ifid
                           : h.typ == head(*in).typ && h.ra == head(*in).ra && h.eb == head(*in).eb)
          found = r;
      }
      *out = task_copy(narrow(found));
      return S_OK;
    });
    server_->on<Set>([this, head](R* in, vs_bool_t** out) {
      if (fail_interface_write) return platform::com::E_FAIL;
      // An unknown id creates a zeroed entry. Only the bytes of this generation are then
      // overwritten, so fields that a newer generation added keep their values.
      frvifpar::Record& r = interfaces[head(*in).ifid];
      std::memcpy(static_cast<void*>(&r), in, sizeof *in);
      ++interface_writes;
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<Create>([this, narrow](R* in, R** out) {
      // Widened to the full record before storing, so that the other generations can read it too;
      // id and state are set here, whatever the caller sent.
      frvifpar::Record r = frvifpar::Widen(in, sizeof *in);
      r.ifpar3.ifid = interfaces.empty() ? 1 : interfaces.rbegin()->first + 1;
      r.ifpar3.ifstate = VS_IFSTATE_KREIERT;
      interfaces[r.ifpar3.ifid] = r;
      ++interface_creates;
      *out = task_copy(narrow(r));
      return S_OK;
    });
    server_->on<Delete>([this, head](R* in, vs_bool_t** out) {
      // Recorded before anything is looked up, so a test sees the request even if the interface
      // does not exist.
      deleted.push_back(frvifpar::Widen(in, sizeof *in));
      auto it = interfaces.find(head(*in).ifid);
      if (it != interfaces.end()) {
        // Purposes are bits: an interface with 0x5 that loses 0x1 stays with 0x4, and is removed
        // from the map when 0x4 is taken away as well.
        it->second.ifpar3.applikationen &= ~head(*in).applikationen;
        if (!it->second.ifpar3.applikationen) interfaces.erase(it);
      }
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    // Takes art and typ from the request and fills in fixed defaults for the rest. The id stays 0,
    // because nothing is stored.
    server_->on<Default>([narrow, head](R* in, R** out) {
      frvifpar::Record d{};
      d.ifpar3.art = head(*in).art;
      d.ifpar3.typ = head(*in).typ;
      d.ifpar3.baudrate = VS_BAUD_9600;
      d.ifpar3.einzelzaehlung = VS_IFBETRIEB_HAUPT;
      d.ifpar3.summenzaehlung = d.ifpar3.monatsreport = VS_IFBETRIEB_OHNE;
      d.ifpar3.kurve = VS_KURVE_0;
      d.ifpar3.format = VS_EZFORMAT_0;
      d.ifpar3.gehend = d.ifpar3.kommend = VS_AUSGABE_JA;
      d.ifpar3.untbilliggsp = VS_IFUNTGSP_JA;
      d.ifpar3.untalrnrdienst = d.ifpar3.untalrnrprivat = VS_IFUNTAMT_NEIN;
      *out = task_copy(narrow(d));
      return S_OK;
    });
  }

  // The system's current general record, read and written by both layouts. The default is
  // recording type 4 with 12.34 per pulse.
  vs_geballg2_t record = general(4);
  // Differs from `record` in precision and amount (15 at one decimal is 1.5), so loading the
  // defaults is visible.
  vs_geballg2_t defaults = general(4, 2, 15);
  std::vector<vs_gebkurve_t> curves;
  std::vector<vs_gebkurve_t> default_curves;
  vs_gebzuschlag_t surcharge{2, static_cast<vs_kurve_t>(1)};
  int surcharge_writes = 0;
  std::vector<vs_gebktodef_t> standard_accounts;
  std::map<uint32_t, vs_gebkto_t> accounts;
  bool fail_account_read = false, fail_account_write = false;
  uint32_t moved_to = 0;  // the id gebkto_set stores an account under (0: its own)
  int account_writes = 0, search_batches = 0, searches_ended = 0;
  std::map<std::string, std::string> number_names;  // what rnrinfo_get names
  std::map<uint32_t, frvifpar::Record> interfaces;
  std::map<std::string, uint32_t> terminals;  // call number -> hardware type of its terminal
  std::vector<frvifpar::Record> deleted;  // what the delete calls received
  std::vector<vs_bg_t> boards{{{}, 1, 17, static_cast<vs_bgtyp_t>(1), 1}, {{}, 1, 18, static_cast<vs_bgtyp_t>(1), 0}};
  unsigned interface_maximum = 8;
  bool fail_interface_write = false;
  int interface_writes = 0, interface_creates = 0;
  // The first value is the pulse count that the central folder's row 11 shows as "3   pulses".
  vs_gebzentral2_t central{3, static_cast<vs_geb_rundung_t>(2), 5, vs_bool_true, 60, 90, vs_bool_false, vs_bool_true};
  vs_gebformat_t format{};
  std::map<int, vs_lminfo_t> features;
  unsigned language_mask = 0x3;
  // Each flag affects a single call: geballg2_get, geballg2_set and gebzentral2_set in this order.
  // The version 1 counterparts ignore them.
  bool fail_read = false, fail_general = false, fail_central = false;
  int fail_curve_after = -1;  // the curve writes after this many fail
  int curves_written = 0, central_writes = 0, format_writes = 0, feature_writes = 0;
  std::vector<vs_geballg2_t> written_general;
  int version_ = 0;

  // Declared before `scope_`, and members are destroyed in reverse order, so the host outlives the
  // scope that refers to it even if TearDown did not run.
  ui::ScriptedHost host;
  bool use_scripted_host = true;  // false: dialogs go to the host already in place

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

// A list folder below "Call data recording" as a user reaches it, and its items' cells and menus.
class ChargeListTest : public ChargesTest {
 protected:
  // The root, the first system's entry, then the list folder of `list`.
  ComPtr<platform::shell::IShellFolder> ListFolder(uint16_t list) {
    namespace shell = platform::shell;
    // Two zero bytes are the terminator of an item list, so this is the empty list that stands for
    // the root itself.
    static const uint8_t kRootList[2] = {0, 0};
    ComPtr<shell::IShellFolder> root;
    // EXPECT is used in these helpers because a gtest ASSERT returns without a value and so
    // compiles only in functions returning void.
    EXPECT_EQ(frvcharges::CreateGeneralFolder(nullptr, shell::IShellFolder::iid, root.put_void()), S_OK);
    ComPtr<shell::IPersistFolder> persist;
    root->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    persist->Initialize(reinterpret_cast<shell::LPCITEMIDLIST>(kRootList));
    ComPtr<shell::IEnumIDList> listed;
    // Listing fills the root's rows, which online() cleared; the enumerator itself is not needed.
    EXPECT_EQ(root->EnumObjects(0, shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS, listed.put()), S_OK);
    ComPtr<shell::IShellFolder> central, folder;
    shell::LPITEMIDLIST one = frvcharges::MakeItem("geb", 1), item = frvcharges::MakeItem("GeZ", list);
    EXPECT_EQ(root->BindToObject(one, nullptr, shell::IShellFolder::iid, central.put_void()), S_OK);
    EXPECT_EQ(central->BindToObject(item, nullptr, shell::IShellFolder::iid, folder.put_void()), S_OK);
    // Both items belong to this function and are released only after the two binds that read them.
    shell::free_list(one);
    shell::free_list(item);
    return folder;
  }
  // The keys of the folder's items as `key_of` reads them, in the folder's order.
  template <class Key>
  std::vector<Key> ListedKeys(platform::shell::IShellFolder* folder, Key (*key_of)(platform::shell::LPCITEMIDLIST)) {
    namespace shell = platform::shell;
    ComPtr<shell::IEnumIDList> items;
    EXPECT_EQ(folder->EnumObjects(0, shell::SHCONTF_NONFOLDERS, items.put()), S_OK);
    std::vector<Key> out;
    shell::LPITEMIDLIST item = nullptr;
    platform::com::ULONG fetched = 0;
    // A failed EnumObjects leaves `items` null and the result empty. The key is taken before its
    // item is freed, so Key must not point into the item.
    while (items && items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
      out.push_back(key_of(item));
      shell::free_list(item);
    }
    return out;
  }
  // The text of one column of `item`, which is freed here.
  std::string ListCell(platform::shell::IShellFolder* folder, platform::shell::LPITEMIDLIST item, int column) {
    ComPtr<Ferovan::IFrvShellFolder> frv;
    folder->QueryInterface(Ferovan::IFrvShellFolder::iid, frv.put_void());
    // Zeroed, so a column that gets no text comes back as an empty string; texts are limited to
    // 127 characters and the terminator.
    char text[128] = {};
    Ferovan::LVITEMA lv;
    lv.mask = 1;
    lv.iSubItem = column;
    lv.pszText = text;
    lv.cchTextMax = sizeof text;
    EXPECT_EQ(frv->GetListViewItem(item, &lv, 0), S_OK);
    platform::shell::free_list(item);
    return text;
  }
  // Opens the context menu of `owned` (freed here) into `shown` or a popup of its own, then
  // invokes `verb` (none: the menu is only filled).
  HRESULT ListCommand(platform::shell::IShellFolder* folder, const std::vector<platform::shell::LPITEMIDLIST>& owned,
                      const char* verb, platform::ui::Menu* shown = nullptr) {
    namespace shell = platform::shell;
    // The shell call wants an array of pointers to constant lists, while freeing needs the
    // original ones, so both sets are kept.
    std::vector<shell::LPCITEMIDLIST> items(owned.begin(), owned.end());
    ComPtr<shell::IContextMenu> menu;
    EXPECT_EQ(folder->GetUIObjectOf(0, static_cast<platform::com::ULONG>(items.size()), items.data(),
                                    shell::IContextMenu::iid, nullptr, menu.put_void()),
              S_OK);
    // Freed before the menu is filled or invoked, so the menu has to work from its own copy of the
    // items; every caller thereby also tests that.
    for (auto* p : owned) shell::free_list(p);
    platform::ui::Menu popup;
    // The result carries a number of menu ids in its success code, so it is tested with SUCCEEDED
    // and not against S_OK. The ids may range from 1 to 0x7FFF.
    EXPECT_TRUE(platform::com::SUCCEEDED(menu->QueryContextMenu(shown ? *shown : popup, 0, 1, 0x7FFF, 0)));
    if (!verb) return S_OK;
    shell::CMINVOKECOMMANDINFO info;
    info.lpVerb = verb;
    return menu->InvokeCommand(&info);
  }
};

}  // namespace charges_test
