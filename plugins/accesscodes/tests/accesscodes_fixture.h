// Common set-up of the PIN-code plug-in's tests: the memory registry, a scripted host and an
// online system of a chosen interface version whose server is a FakeTelvo answering the PIN-code
// calls from records the test arranges (and can make fail).
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "accesscodes.h"
#include "core_fixture.h"
#include "record_values.h"
#include "folders.h"
#include "frvtools/server_choice.h"
#include "frvtools/sysparams.h"
#include "frvtools/testing/online_system.h"
#include "platform/registry/test_support.h"
#include "records.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace accesscodes_test {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace ui = platform::ui;
using platform::com::E_FAIL;

// Builds a code that differs from its neighbours only in what the test passes: account "77", no
// link, `verarbeitung` true and a limit of 500 unless told otherwise. A PIN longer than its field
// is cut by SetField.
inline vs_apppincode_t code(uint32_t id, const char* pin, uint32_t type = VS_PINTYP_PERSONAL, uint32_t limit = 500) {
  vs_apppincode_t c{};
  c.pinid = id;
  c.pintyp = static_cast<vs_pintyp_t>(type);
  frvaccesscodes::SetField(c.pinnr.pinnr, pin);
  frvaccesscodes::SetField(c.ktonr.ktonr, "77");
  c.verarbeitung = vs_bool_true;
  c.bindung = VS_BINDUNG_FREI;
  c.limite = limit;
  return c;
}

// Gives each kind a different flag besides its digits: `trennen` for personal, `ueberwachung` for
// project, `pinverdeckt` for patient. A mix-up of two kinds therefore shows in a comparison, and
// narrowing visibly loses the personal `trennen`.
inline vs_apppinpar2_t parameters(uint32_t personal, uint32_t project, uint32_t patient) {
  vs_apppinpar2_t p{};
  p.personal_pin.stellen = personal;
  p.projekt_pin.stellen = project;
  p.patienten_pin.stellen = patient;
  p.projekt_pin.ueberwachung = vs_bool_true;
  p.patienten_pin.pinverdeckt = vs_bool_true;
  p.personal_pin.trennen = vs_bool_true;
  p.verbin2minuten = vs_bool_true;
  return p;
}

// A test arranges the records, calls online() and then works the folders or sheets. The handlers
// read the members when they are called, so records and failure flags may still change afterwards;
// rows a container already holds need a Clear() before they are read anew.
class AccessCodesTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    // Parameters cached during an earlier test would otherwise be taken for those of this test's
    // fake.
    frvtools::testing::reset_sysparam_cache();
    // Read only here, so a derived fixture has to change the flag before SetUp runs, for instance
    // in its constructor.
    if (use_scripted_host) scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(frvaccesscodes::module_resources());
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the module scope inside the host scope goes first, and
    // the base class comes last.
    module_.reset();
    scope_.reset();
    online_.reset();
    server_.reset();
    CoreTest::TearDown();
  }

  // Makes an online system of interface version `version` current, served by a fake over the
  // records below.
  void online(int version) {
    // Assignment alone would construct the new system while the old one still existed.
    online_.reset();  // the last system ends before the next begins
    online_ = std::make_unique<frvtools::testing::OnlineSystem>(version);
    server_ = online_->telvo;
    // The fake keeps the wide record only. The narrow calls convert it on the way out and in, so a
    // narrow write also clears every `trennen` in `pins`.
    server_->on<&ITelvo::apppinpar_get>([this](vs_apppinpar_t** out) {
      *out = task_copy(frvaccesscodes::NarrowPinParameters(pins));
      return S_OK;
    });
    server_->on<&ITelvo::apppinpar_set>([this](vs_apppinpar_t* in, vs_bool_t** out) {
      narrow_written.push_back(*in);
      pins = frvaccesscodes::WidenPinParameters(*in);
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo5::apppinpar2_get>([this](vs_apppinpar2_t** out) {
      *out = task_copy(pins);
      return S_OK;
    });
    server_->on<&ITelvo5::apppinpar2_set>([this](vs_apppinpar2_t* in, vs_bool_t** out) {
      // Fails before `pins` or the answer is touched: the stored record stays as it was and the
      // caller gets no block to free.
      if (fail_parameters) return E_FAIL;
      pins = *in;
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo3::apppinrnr_get>([this](vs_apppinrnr_t** out) {
      *out = task_copy(number);
      return S_OK;
    });
    server_->on<&ITelvo3::apppinrnr_set>([this](vs_apppinrnr_t* in, vs_bool_t** out) {
      if (fail_number) return E_FAIL;
      number = *in;
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    // Versions 1 and 2 share `legacy`; version 1 sees and replaces just the inner `apppinrnr1`.
    server_->on<&ITelvo::apppinrnr1_get>([this](vs_apppinrnr1_t** out) {
      *out = task_copy(legacy.apppinrnr1);
      return S_OK;
    });
    server_->on<&ITelvo::apppinrnr1_set>([this](vs_apppinrnr1_t* in, vs_bool_t** out) {
      legacy.apppinrnr1 = *in;
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo2::apppinrnr2_get>([this](vs_apppinrnr2_t** out) {
      *out = task_copy(legacy);
      return S_OK;
    });
    server_->on<&ITelvo2::apppinrnr2_set>([this](vs_apppinrnr2_t* in, vs_bool_t** out) {
      legacy = *in;
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo::lminfo_get>([this](vs_lm_t* lm, vs_lminfo_t** out) {
      vs_lminfo_t f{};
      f.lm = *lm;
      f.enabled = separation ? vs_bool_true : vs_bool_false;
      *out = task_copy(f);
      return S_OK;
    });
    // Call numbers have at most 4 digits and names 16 characters; the language mask 15 has four
    // bits set, which gives four languages. A parameter not listed answers 0.
    server_->on<&ITelvo::sysparam_get>([](vs_sysparam_t p, unsigned int** out) {
      *out = task_copy(p == VS_SYSPARAM_MAX_TLNRNR_LEN    ? 4u
                       : p == VS_SYSPARAM_MAX_TLNNAME_LEN ? 16u
                       : p == VS_SYSPARAM_MASK_GEBSPRACHE_VAL ? 15u
                                                              : 0u);
      return S_OK;
    });
    server_->on<&ITelvo::rnrtyp_get>([](vs_rnrtyp_get_arg_t, unsigned int** out) {
      *out = task_copy(0x80000000u);
      return S_OK;
    });
    server_->on<&ITelvo10::rnrtyp_get2>([](vs_rnrtyp_get2_arg_t arg, vs_rnrtypmask_t** out) {
      vs_rnrtypmask_t m{};
      // Answers its one type bit only if the caller's mask asks for it.
      m.rnrtypmask = 0x80000000u & arg.rnrtypmask;
      *out = task_copy(m);
      return S_OK;
    });
    // In these one-line handlers the assignment runs first and the comma then yields S_OK. The
    // zeroed answer of the next call holds no entries, so this search finds nothing.
    server_->on<&ITelvo4::belkzallsearch_begin>([](vs_cookie_t** out) { return *out = task_copy(vs_cookie_t{}), S_OK; });
    server_->on<&ITelvo4::belkzallsearch_next>([](vs_belkzallsearch_next_arg_t*, vs_belkzallsearchinfolistinfo_t** out) {
      return *out = task_copy(vs_belkzallsearchinfolistinfo_t{}), S_OK;
    });
    server_->on<&ITelvo4::belkzallsearch_end>([](vs_cookie_t, vs_bool_t** out) { return *out = task_copy(vs_bool_true), S_OK; });
    // The completion of call numbers offers the typed number itself, once.
    server_->on<&ITelvo6::rnrcompletionsearch_begin>([this](vs_rnrcompletionsearchfilter_t* filter, vs_cookie_t** out) {
      completion_start = filter->rnrstart;
      completion_given = false;
      return *out = task_copy(vs_cookie_t{}), S_OK;
    });
    server_->on<&ITelvo6::rnrcompletionsearch_next>(
        [this](vs_rnrcompletionsearch_next_arg_t*, vs_rnrcompletionsearchinfolistinfo_t** out) {
          auto* answer = task_copy(vs_rnrcompletionsearchinfolistinfo_t{});
          // The entry is allocated even when the length is 0, so the pointer refers to a real
          // block. It is task memory because the receiver frees it.
          answer->rnrlist.vs_rnrlist_t_val = static_cast<vs_tlnrnr_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_tlnrnr_t)));
          answer->rnrlist.vs_rnrlist_t_val[0] = completion_start;
          answer->rnrlist.vs_rnrlist_t_len = completion_given ? 0 : 1;
          // Makes every further next call answer an empty list until begin resets the flag;
          // otherwise the search would not end.
          completion_given = true;
          *out = answer;
          return S_OK;
        });
    server_->on<&ITelvo6::rnrcompletionsearch_end>([](vs_cookie_t*, vs_bool_t** out) {
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo::apppincodesearch_begin>([](vs_cookie_t** out) { return *out = task_copy(vs_cookie_t{}), S_OK; });
    server_->on<&ITelvo::apppincodesearch_next>([this](vs_cookie_t* cursor, unsigned n, vs_apppincodesearchlistinfo_t** out) {
      // The cursor's first byte counts the codes handed out so far.
      const size_t at = cursor->cookie.cookie_len ? static_cast<unsigned char>(cursor->cookie.cookie_val[0]) : 0;
      auto* answer = task_copy(vs_apppincodesearchlistinfo_t{});
      // With 45 codes and batches of 20, `at` is 0, 20 and 40 and `count` 20, 20 and 5. The
      // subtraction is unsigned, so `codes` must not shrink below `at` during a search.
      const size_t count = std::min<size_t>(n, codes.size() - at);
      answer->n = static_cast<unsigned>(count);
      auto& list = answer->apppincodelist;
      list.vs_apppincodelist_t_len = static_cast<u_int>(count);
      list.vs_apppincodelist_t_val =
          static_cast<vs_apppincode_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_apppincode_t) * (count ? count : 1)));
      if (count) std::memcpy(list.vs_apppincodelist_t_val, codes.data() + at, sizeof(vs_apppincode_t) * count);
      answer->cookie.cookie.cookie_len = 1;
      answer->cookie.cookie.cookie_val = static_cast<char*>(platform::com::CoTaskMemAlloc(1));
      // The position travels in a single byte, so a test can arrange at most 255 codes.
      answer->cookie.cookie.cookie_val[0] = static_cast<char>(at + count);
      *out = answer;
      return S_OK;
    });
    server_->on<&ITelvo::apppincodesearch_end>([](vs_cookie_t*, vs_bool_t** out) { return *out = task_copy(vs_bool_true), S_OK; });
    server_->on<&ITelvo::apppincode_set>([this](vs_apppincode_t* in, vs_bool_t** out) {
      if (fail_code_set) return E_FAIL;
      // A `pinid` that is not in `codes` changes nothing and still answers true.
      for (auto& c : codes)
        if (c.pinid == in->pinid) c = *in;
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo::apppincode_create>([this](vs_apppincode_t* in, vs_apppincode_t** out) {
      vs_apppincode_t made = *in;
      // The caller's `pinid` is ignored: the first code made gets 1000, the next 1001. The whole
      // record goes back so that the caller learns its id.
      made.pinid = next_id++;
      codes.push_back(made);
      *out = task_copy(made);
      return S_OK;
    });
    server_->on<&ITelvo::apppincode_erase>([this](vs_apppincode_t* in, vs_bool_t** out) {
      std::erase_if(codes, [&](const vs_apppincode_t& c) { return c.pinid == in->pinid; });
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo2::geballg2_get>([this](vs_geballg2_t** out) {
      *out = task_copy(general);
      return S_OK;
    });
    server_->on<&ITelvo::geballg_get>([this](vs_geballg_t** out) {
      vs_geballg_t old{};
      // The counterpart of the copy in ReadGeneralCharges: the old form is the leading bytes of
      // the wide one.
      std::memcpy(&old, &general, sizeof old);
      *out = task_copy(old);
      return S_OK;
    });
    // Puts the list and its array into two separate task-memory blocks. One record more than
    // needed is allocated, so an empty list still has an array.
    auto list_of = [](const std::vector<vs_gebktodef_t>& records) {
      auto* list = task_copy(vs_gebktodeflist_t{});
      list->vs_gebktodeflist_t_len = static_cast<u_int>(records.size());
      list->vs_gebktodeflist_t_val =
          static_cast<vs_gebktodef_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_gebktodef_t) * (records.size() + 1)));
      if (!records.empty()) std::memcpy(list->vs_gebktodeflist_t_val, records.data(), sizeof(vs_gebktodef_t) * records.size());
      return list;
    };
    // `list_of` is captured by value because the handler outlives this call of online().
    server_->on<&ITelvo::gebktostandardlist_get>([this, list_of](vs_gebktodeflist_t** out) {
      *out = list_of(accounts);
      return S_OK;
    });
    server_->on<&ITelvo::gebktostandardlist_default>([this, list_of](vs_gebktodeflist_t** out) {
      *out = list_of(default_accounts);
      return S_OK;
    });
    server_->on<&ITelvo::gebktostandard_set>([this](vs_gebktodef_t* in, vs_bool_t** out) {
      if (fail_account) return E_FAIL;
      for (auto& a : accounts)
        if (a.pintyp == in->pintyp) a = *in;
      // Counts successful writes only; a forced failure returns before this line.
      ++account_writes;
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    system_ = online_->system;
    // Each arrangement is a system of its own: no rows of an earlier one are reused.
    frvaccesscodes::CurrentRootContainer().Clear();
    frvaccesscodes::CurrentPinContainer().Clear();
    frvaccesscodes::CurrentAccountContainer().Clear();
    frvaccesscodes::CurrentParameterContainer().Clear();
  }

  // Counts the calls on the current fake, so the numbers start again at zero with each online().
  size_t calls(const char* name) const { return server_->count(name); }

  vs_apppinpar2_t pins = parameters(6, 4, 5);
  vs_apppinrnr_t number{};
  vs_apppinrnr2_t legacy{};
  std::vector<vs_apppincode_t> codes;
  std::vector<vs_apppinpar_t> narrow_written;
  std::vector<vs_gebktodef_t> accounts, default_accounts;
  vs_geballg2_t general{};
  uint32_t next_id = 1000;
  // Looked at on every call, so a test can clear a flag while a sheet is open and let the retry
  // succeed.
  bool separation = false, fail_number = false, fail_parameters = false, fail_code_set = false;
  bool fail_account = false;
  int account_writes = 0;
  vs_tlnrnr_t completion_start{};
  bool completion_given = false;

  ui::ScriptedHost host;
  bool use_scripted_host = true;  // false: dialogs go to the host already in place

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;
  std::unique_ptr<frvtools::testing::OnlineSystem> online_;
};

}  // namespace accesscodes_test
