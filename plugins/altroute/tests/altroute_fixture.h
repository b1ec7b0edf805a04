// Common set-up of the alternate-route tests: an online system of a chosen interface version
// whose FakeTelvo keeps traffic areas, their numbers (version-6 records), their rules and the
// trunk access codes, with the dialog class registered in process.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "altroute.h"
#include "altroutedlg.h"
#include "core_fixture.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/options.h"
#include "frvtools/server_choice.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/online_system.h"
#include "platform/registry/test_support.h"
#include "record_values.h"
#include "ui/scripted_host.h"

namespace altroute_test {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace com = platform::com;
namespace ui = platform::ui;
using com::S_FALSE;
using com::S_OK;
using frvaltroutedlg::Row;

inline vs_arsruleinfo_t rule(uint32_t id, uint32_t prio, vs_arsrulemodiart_t kind, const char* code = "",
                      const char* number = "", const char* name = "") {
  // Zeroed first, so the fields without a parameter are the same in every rule and byte
  // comparisons are reliable.
  vs_arsruleinfo_t r{};
  r.ruleid = id_of(id);
  r.ruleprio = prio;
  r.rulemodiart = kind;
  put(r.rulebelkz.tlnrnr, code);
  put(r.rulernr.tbedialnr, number);
  put(r.rulename.tlnname, name);
  return r;
}

// A row for `number` and `code` whose sources mark the firms of the bit masks.
inline Row row(const char* number, const char* code, unsigned internal, unsigned tie, unsigned trunk) {
  Row r{};
  put(r.arearnr.tbedialnr, number);
  put(r.areabelkz.tlnrnr, code);
  for (unsigned i = 0; i < 4; ++i) {
    // Bit i stands for firm index i: a mask of 5 (binary 101) marks indexes 0 and 2. Any non-zero
    // id counts as a mark, and unmarked entries stay 0.
    if (internal >> i & 1) r.areaziffbewintern[i] = id_of(1);
    if (tie >> i & 1) r.areaziffbewfv[i] = id_of(1);
    if (trunk >> i & 1) r.areaziffbewamt[i] = id_of(1);
  }
  return r;
}

// The server is simulated by the public maps below: tests fill or inspect them, and the handlers
// set in online() read and change them. A test calls online() before it uses the system, and may
// fill the maps before or after that, because the handlers look at them on each call.
class AltRouteTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    // The options cache may still hold values from an earlier test; it is dropped after the store
    // has been replaced, so the next read comes from the new one.
    frvtools::testing::reset_options_cache();
    if (use_scripted_host) scope_ = std::make_unique<ui::HostScope>(host);
    com::register_class_override(kDialogClass);
  }
  void TearDown() override {
    // The system goes after the class override and before the host scope, which must last until
    // nothing can open a window any more.
    com::unregister_class_override(kDialogClass);
    online_.reset();
    server_.reset();
    system_.reset();
    scope_.reset();
    CoreTest::TearDown();
  }

  void online(int version) {
    TelvoAnswers a;
    // The interface chain is capped at 10 while the version itself is passed on: version 12 gives
    // chain 10, version 7 gives chain 7.
    a.chain = version < 10 ? version : 10;
    online_.reset();  // the last system ends before the next begins
    online_ = std::make_unique<frvtools::testing::OnlineSystem>(version, a);
    server_ = online_->telvo;
    // The comma expression stores the answer and then returns S_OK. Answers are task memory, which
    // the receiver frees.
    server_->on<&ITelvo::sysparam_get>([](vs_sysparam_t, unsigned** out) { return *out = task_copy(25u), S_OK; });
    server_->on<&ITelvo::lminfo_get>([](vs_lm_t* lm, vs_lminfo_t** out) {
      vs_lminfo_t f{};
      f.lm = *lm;
      return *out = task_copy(f), S_OK;
    });
    server_->on<&ITelvo4::belkzallsearch_begin>([](vs_cookie_t** out) { return *out = task_copy(vs_cookie_t{}), S_OK; });
    server_->on<&ITelvo4::belkzallsearch_next>([this](vs_belkzallsearch_next_arg_t*, vs_belkzallsearchinfolistinfo_t** out) {
      vs_belkzallsearchinfolistinfo_t r{};
      std::vector<vs_belkzallinfo_t> batch;
      // The first call delivers all codes and later ones an empty batch, which marks the end of
      // the search. A test that needs a second search must set codes_served back to false.
      if (!codes_served) batch = codes;
      codes_served = true;
      auto* list = task_list<vs_belkzallinfolist_t>(batch);
      r.belkzallinfolist = *list;
      // Only the list header is freed: it was copied into r, whose pointer still refers to the
      // entries.
      com::CoTaskMemFree(list);
      return *out = task_copy(r), S_OK;
    });
    server_->on<&ITelvo4::belkzallsearch_end>([](vs_cookie_t, vs_bool_t** out) { return *out = task_copy(vs_bool_true), S_OK; });
    server_->on<&ITelvo4::arsareaidinfolist_get>([this](vs_lcrareaidinfolist_t** out) {
      std::vector<vs_lcrareaidinfo_t> list;
      for (const auto& [id, area] : areas) list.push_back(area);
      return *out = task_list<vs_lcrareaidinfolist_t>(list), S_OK;
    });
    server_->on<&ITelvo4::arsareaid_delete>([this](vs_id_t* id, vs_bool_t** out) {
      // Only the area itself goes; its entries in numbers and rules stay. An unknown id is
      // answered with success too.
      areas.erase(number_of(*id));
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo4::arsruleinfolist_get>([this](vs_id_t* id, vs_arsruleinfolist_t** out) {
      const uint32_t area = number_of(*id);
      // Area id 0 asks for the rules of an area not yet created and gets the three templates.
      std::vector<vs_arsruleinfo_t> list = area ? rules[area] : templates();
      return *out = task_list<vs_arsruleinfolist_t>(list), S_OK;
    });
    server_->on<&ITelvo4::arsrule_set>([this](vs_arsruleinfo_t* in, vs_bool_t** out) {
      // The rule is found by its id alone, in whichever area holds it. An unknown id changes
      // nothing.
      for (auto& [area, list] : rules)
        for (auto& r : list)
          if (number_of(r.ruleid) == number_of(in->ruleid)) r = *in;
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo6::arsarearnrinfo2list_get>([this](vs_id_t* id, vs_arsarearnrinfo2list_t** out) {
      return *out = task_list<vs_arsarearnrinfo2list_t>(numbers[number_of(*id)]), S_OK;
    });
    server_->on<&ITelvo6::arsarearnr2_create>([this](vs_arsarearnrinfo2_t* in, vs_arsarearnrinfo2_t** out) {
      // Fails before any map is touched, so a test can check that nothing was created.
      if (fail_create) return com::E_FAIL;
      Row r = *in;
      // Id 0 asks for a new area. With next_id at 100 the area becomes 100, its rules 101 to 103,
      // and next_id ends at 104. The row goes back with the new id, under which further numbers
      // can be added.
      if (number_of(r.areaid) == 0) {
        const uint32_t id = next_id++;
        r.areaid = id_of(id);
        areas[id] = vs_lcrareaidinfo_t{r.areaid, r.areaname};
        rules[id] = templates();
        for (auto& t : rules[id]) t.ruleid = id_of(next_id++);
      }
      numbers[number_of(r.areaid)].push_back(r);
      return *out = task_copy(r), S_OK;
    });
    server_->on<&ITelvo6::arsarearnr2_delete>([this](vs_arsarearnrinfo2_t* in, vs_bool_t** out) {
      // Every request is recorded, even one that matches no row.
      deleted.push_back(*in);
      auto& list = numbers[number_of(in->areaid)];
      for (auto it = list.begin(); it != list.end(); ++it)
        if (frvaltroutedlg::SameRow(*it, *in)) {
          // Only the first equal row goes, and the loop must stop because erase invalidates the
          // iterator.
          list.erase(it);
          break;
        }
      return *out = task_copy(vs_bool_true), S_OK;
    });
    system_ = online_->system;
  }

  static std::vector<vs_arsruleinfo_t> templates() {
    return {rule(0, 1, VS_ARSRULEMODIART_TRANSPARENT), rule(0, 2, VS_ARSRULEMODIART_TRANSPARENT),
            rule(0, 3, VS_ARSRULEMODIART_TRANSPARENT)};
  }

  void add_area(uint32_t id, const char* name, std::vector<Row> rows = {}) {
    vs_lcrareaidinfo_t a{};
    a.lcrareaid = id_of(id);
    put(a.lcrareaname.tlnname, name);
    areas[id] = a;
    // Rows carry the id and name of their area, because deletion compares whole records byte by
    // byte.
    for (Row& r : rows) {
      r.areaid = a.lcrareaid;
      r.areaname = a.lcrareaname;
    }
    numbers[id] = std::move(rows);
  }

  com::ComPtr<Ferovan::IFrvaltroutedlg> dialog(std::optional<uint32_t> area = std::nullopt) {
    com::ComPtr<Ferovan::IFrvaltroutedlg> d;
    EXPECT_EQ(frvaltroutedlg::CArsDialog::create(nullptr, Ferovan::IFrvaltroutedlg::iid, d.put_void()), S_OK);
    // An id that was not added yields a zeroed area, since the map creates the entry.
    if (area) d->SetArea(&areas[*area]);
    return d;
  }

  size_t calls(const char* name) const { return server_->count(name); }

  std::map<uint32_t, vs_lcrareaidinfo_t> areas;
  std::map<uint32_t, std::vector<Row>> numbers;
  std::map<uint32_t, std::vector<vs_arsruleinfo_t>> rules;
  std::vector<vs_belkzallinfo_t> codes;
  uint32_t next_id = 100;
  bool fail_create = false;
  bool codes_served = false;
  std::vector<Row> deleted;

  // Read in SetUp, so a derived fixture must change it before that, for example in its
  // constructor.
  bool use_scripted_host = true;
  ui::ScriptedHost host;
  com::ComPtr<FakeTelvo> server_;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<frvtools::testing::OnlineSystem> online_;
  // Static, so that SetUp and TearDown pass the same object.
  static inline const com::ClassInfo kDialogClass{Ferovan::CLSID_ArsDialog, "", "", "", "Apartment",
                                                  &frvaltroutedlg::CArsDialog::create, nullptr};
};

inline vs_belkzallinfo_t code(const char* text, vs_xltgtyp_t type) {
  vs_belkzallinfo_t c{};
  put(c.belkz.tlnrnr, text);
  c.xltgtyp = type;
  return c;
}

}  // namespace altroute_test
