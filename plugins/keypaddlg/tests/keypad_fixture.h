// Common set-up of the attendant-keypad tests: the memory registry, a scripted host and an online
// system of a chosen interface version whose FakeTelvo holds a small keypad database: terminals
// by call number (with their keys and number-type flags), the keypads (created, set and erased
// by the vteldat calls, searched in batches), one access code and the two tenant features.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "frvtools/server_choice.h"
#include "platform/registry/test_support.h"
#include "record_values.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace keypad_test {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace ui = platform::ui;

// Bounded at four characters, so a completely filled field needs no terminating zero.
inline std::string Number(const vs_tlnrnr_t& n) { return std::string(n.tlnrnr, strnlen(n.tlnrnr, 4)); }

// `id` comes first so that `Terminal{20}` sets it and leaves the rest at the defaults. Ids must
// differ between terminals, since the key list and key lookups find a terminal by id. A terminal
// can have at most 99 keys, because key ids are built as id * 100 + index + 1.
struct Terminal {
  uint32_t id = 0;
  vs_egtyphw_t hw = VS_EGTYPHW_YW56;
  unsigned flags = 0x200000u | 0x1000u | 0x20u;  // system telephone of a model that carries keypads
  std::vector<std::pair<unsigned, vs_tatyp_t>> keys = {};  // position, type
  vs_egtyp_t type = VS_EGTYP_KEYTEL;
};

// A keypad record of terminal `number` in `tenant`.
inline vs_vteldatinfo_t Keypad(const std::string& number, uint32_t tenant, vs_vtelart_t kind,
                               vs_mehrfach_t multiple = VS_MEHRFACH_NONE, unsigned ext = 2) {
  // Starts zeroed, so fields not set here compare equal between two records. The one `multiple`
  // value goes into all three kinds of call; its default is the value that KeypadGroups::Load
  // takes as the mark of a lead.
  vs_vteldatinfo_t r{};
  r.firmainfo.faid = id_of(tenant);
  r.firmainfo.fanr = tenant;
  r.vtelartmask = kind;
  r.vteltaetigkeit = vs_bool_true;
  r.vtelzuschaltung = VS_VTELZUSCHALTUNG_EIN;
  r.egtyphw = VS_EGTYPHW_YW56;
  put(r.egrnr.tlnrnr, number.c_str());
  put(r.egname.tlnname, ("Desk " + number).c_str());
  r.tastenblock = VS_VTELTASTENBLOCK_EG;
  r.anztasten_extern = ext;
  r.anztasten_intern = 1;
  r.anztasten_wied = 1;
  r.sassuchart_extern = r.sassuchart_intern = r.sassuchart_wied = VS_SASSUCHART_LINEAR;
  r.mehrfach_extern = r.mehrfach_intern = r.mehrfach_wied = multiple;
  return r;
}

// A test fills `terminals` and `keypads`, sets the switches and calls online(). The handlers
// capture `this` and read these members when called, so later changes show up in the next answer,
// and writes made through the interface can be checked in `keypads`.
class KeypadTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    // The switch is read here, so a derived fixture must change it before SetUp runs, for example
    // in its constructor.
    if (use_scripted_host) scope_ = std::make_unique<ui::HostScope>(host);
    terminals["20"] = Terminal{20};
    terminals["21"] = Terminal{21};
  }
  void TearDown() override {
    // The registration was given the server's interface pointer, so it goes before the server
    // does. The base class is torn down last.
    registration_.reset();
    system_.reset();
    server_.reset();
    scope_.reset();
    CoreTest::TearDown();
  }

  // Call number and tenant together identify a keypad. Returns `keypads.size()` when there is
  // none, which set and erase test for; among duplicates the first is found.
  size_t find(const vs_vteldatinfo_t& r) const {
    for (size_t i = 0; i < keypads.size(); ++i)
      if (Number(keypads[i].egrnr) == Number(r.egrnr) && keypads[i].firmainfo.fanr == r.firmainfo.fanr) return i;
    return keypads.size();
  }

  void online(int version) {
    TelvoAnswers a;
    // The fake's interface chain stops at 10: version 12 still gets 10, and only the release
    // chosen below tells the two apart.
    a.chain = version < 10 ? version : 10;
    server_ = make_fake<FakeTelvo>(a);
    FakeTelvo& s = *server_.get();
    s.answer<&ITelvo::OpenSession>(S_OK);
    s.answer<&ITelvo5::OpenSession2>(S_OK);
    s.answer<&ITelvo::CloseSession>(S_OK);
    // Answers 4 whatever parameter is asked. The comma expression, used in all these handlers,
    // first stores the copy in `*out` and then returns S_OK.
    s.on<&ITelvo::sysparam_get>([](vs_sysparam_t, unsigned int** out) { return *out = task_copy(4u), S_OK; });
    s.on<&ITelvo::lminfo_get>([this](vs_lm_t* lm, vs_lminfo_t** out) {
      vs_lminfo_t info{};
      info.lm = *lm;
      // The requested feature is not looked at, so `tenants` switches every one on or off
      // together.
      info.enabled = tenants ? vs_bool_true : vs_bool_false;
      return *out = task_copy(info), S_OK;
    });
    s.on<&ITelvo3::vteldat_default>([](vs_vteldatinfo_t, vs_vteldatinfo_t** out) {
      vs_vteldatinfo_t r{};
      r.vteltaetigkeit = vs_bool_true;
      r.vtelzuschaltung = VS_VTELZUSCHALTUNG_EIN;
      r.tastenblock = VS_VTELTASTENBLOCK_EG;
      r.anztasten_extern = 1;
      r.anztasten_intern = 1;
      r.anztasten_wied = 1;
      r.sassuchart_extern = r.sassuchart_intern = r.sassuchart_wied = VS_SASSUCHART_LINEAR;
      return *out = task_copy(r), S_OK;
    });
    // A refused write still returns S_OK; the refusal is the false value in `*out`, so callers
    // must look at both.
    auto answer = [](bool ok, vs_bool_t** out) { return *out = task_copy(ok ? vs_bool_true : vs_bool_false), S_OK; };
    // Appends without looking for a duplicate, so a second record with the same number and tenant
    // can be stored.
    s.on<&ITelvo3::vteldat_create>([this, answer](vs_vteldatinfo_t r, vs_bool_t** out) {
      if (refuse_writes) return answer(false, out);
      keypads.push_back(r);
      return answer(true, out);
    });
    s.on<&ITelvo3::vteldat_set>([this, answer](vs_vteldatinfo_t r, vs_bool_t** out) {
      // The lookup uses the new record's number and tenant. A set that changes either finds no
      // match, unless another keypad has that pair, and is answered with false.
      const size_t at = find(r);
      if (refuse_writes || at == keypads.size()) return answer(false, out);
      keypads[at] = r;
      return answer(true, out);
    });
    s.on<&ITelvo3::vteldat_erase>([this, answer](vs_vteldatinfo_t r, vs_bool_t** out) {
      const size_t at = find(r);
      if (refuse_writes || at == keypads.size()) return answer(false, out);
      keypads.erase(keypads.begin() + static_cast<long>(at));
      return answer(true, out);
    });
    // All searches share one position and the cookie is ignored, so a new search restarts one
    // still in progress.
    s.on<&ITelvo3::vteldatsearch_begin>([this](vs_cookie_t** out) {
      search_at_ = 0;
      return *out = task_copy(vs_cookie_t{}), S_OK;
    });
    s.on<&ITelvo3::vteldatsearch_next>([this](vs_vteldatsearch_next_arg_t* arg, vs_vteldatsearchinfo_t** out) {
      size_t& at = search_at_;
      vs_vteldatsearchinfo_t info{};
      // Gives at most `anz` records and never more than remain: five keypads read in twos come as
      // 2, 2, 1 and 0. The inner minimum keeps the subtraction from wrapping when keypads are
      // erased during a search.
      const uint32_t n = std::min<uint32_t>(arg->anz, static_cast<uint32_t>(keypads.size() - std::min<size_t>(at, keypads.size())));
      info.vteldatinfolist.vs_vteldatinfolist_t_len = n;
      // Allocated with the COM task allocator, as the receiver of an out parameter frees it. An
      // empty batch still asks for room for one record.
      info.vteldatinfolist.vs_vteldatinfolist_t_val =
          static_cast<vs_vteldatinfo_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_vteldatinfo_t) * (n ? n : 1)));
      for (uint32_t i = 0; i < n; ++i) info.vteldatinfolist.vs_vteldatinfolist_t_val[i] = keypads[at + i];
      at += n;
      return *out = task_copy(info), S_OK;
    });
    s.on<&ITelvo3::vteldatsearch_end>([](vs_cookie_t, vs_bool_t** out) { return *out = task_copy(vs_bool_true), S_OK; });
    s.on<&ITelvo10::rnrtyp_get2>([this](vs_rnrtyp_get2_arg_t arg, vs_rnrtypmask_t** out) {
      vs_rnrtypmask_t m{};
      auto it = terminals.find(Number(arg.tlnrnr));
      // Returns only the flags that were asked for: the default terminal asked for 0x1000 yields
      // 0x1000. An unknown number yields 0, not an error.
      if (it != terminals.end()) m.rnrtypmask = it->second.flags & arg.rnrtypmask;
      return *out = task_copy(m), S_OK;
    });
    // An unknown number also succeeds: the record then carries the number and zeros elsewhere.
    s.on<&ITelvo4::rnrinfo_get>([this](vs_tlnrnr_t* n, vs_rnrinfo_t** out) {
      vs_rnrinfo_t info{};
      info.rnr = *n;
      if (auto it = terminals.find(Number(*n)); it != terminals.end()) {
        info.rnrtyp = VS_RNRINFOTYP_EG;
        info.egtyp = it->second.type;
        info.egtyphw = it->second.hw;
        put(info.bez.bez, ("Desk " + Number(*n)).c_str());
      }
      return *out = task_copy(info), S_OK;
    });
    // One generic lambda serves both terminal lookups, taking the record type from `out`. The
    // dereference yields a reference type, which must be stripped before a local can be declared.
    // An unknown number gives a zeroed record with S_OK.
    auto terminal = [this](auto* n, auto** out) {
      using Record = std::remove_reference_t<decltype(**out)>;
      Record eg{};
      if (auto it = terminals.find(Number(*n)); it != terminals.end()) {
        eg.egid = id_of(it->second.id);
        eg.bgid = id_of(900);
        eg.rnr = *n;
        eg.egtyp = it->second.type;
        eg.egtyphw = it->second.hw;
        put(eg.username.tlnname, ("Desk " + Number(*n)).c_str());
      }
      return *out = task_copy(eg), S_OK;
    };
    s.on<&ITelvo::eginfo_find>([terminal](vs_tlnrnr_t* n, vs_eginfo_t** out) { return terminal(n, out); });
    s.on<&ITelvo3::eginfo2_find>([terminal](vs_tlnrnr_t* n, vs_eginfo2_t** out) { return terminal(n, out); });
    // Finds the terminal by the id that the lookups above put in `egid`, and numbers its keys from
    // 1: the third key of terminal 20 gets 2003. An unknown id gives an empty list.
    s.on<&ITelvo::taidlist_get>([this](vs_id_t egid, vs_taidlist_t** out) {
      vs_taidlist_t list{};
      for (const auto& [number, t] : terminals) {
        const vs_id_t own = id_of(t.id);
        if (std::memcmp(&egid, &own, sizeof egid) != 0) continue;
        list.vs_taidlist_t_len = static_cast<u_int>(t.keys.size());
        list.vs_taidlist_t_val = static_cast<vs_id_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_id_t) * (t.keys.size() + 1)));
        for (size_t i = 0; i < t.keys.size(); ++i) list.vs_taidlist_t_val[i] = id_of(t.id * 100 + static_cast<uint32_t>(i) + 1);
      }
      return *out = task_copy(list), S_OK;
    });
    // Undoes the numbering of taidlist_get: 2003 splits into terminal 20 and key 3, which is
    // `keys[2]`. The lower bound of 1 keeps the index from wrapping; an id that fits no key gives
    // a zeroed record.
    s.on<&ITelvo3::tainfo2_get>([this](vs_id_t* id, vs_tainfo2_t** out) {
      uint32_t n = 0;
      // Relies on id_of placing the number in the leading bytes of the id.
      std::memcpy(&n, id->id, sizeof n);
      vs_tainfo2_t key{};
      for (const auto& [number, t] : terminals)
        if (n / 100 == t.id && n % 100 >= 1 && n % 100 <= t.keys.size()) {
          key.pos = t.keys[n % 100 - 1].first;
          key.typ = t.keys[n % 100 - 1].second;
        }
      return *out = task_copy(key), S_OK;
    });
    s.on<&ITelvo4::belkzallsearch_begin>([this](vs_cookie_t** out) {
      access_read_ = false;
      return *out = task_copy(vs_cookie_t{}), S_OK;
    });
    // The first call after a begin delivers the single code "0", later ones an empty list.
    s.on<&ITelvo4::belkzallsearch_next>([this](vs_belkzallsearch_next_arg_t*, vs_belkzallsearchinfolistinfo_t** out) {
      vs_belkzallsearchinfolistinfo_t info{};
      if (!access_read_) {
        access_read_ = true;
        info.belkzallinfolist.vs_belkzallinfolist_t_len = 1;
        auto* code = static_cast<vs_belkzallinfo_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_belkzallinfo_t)));
        *code = vs_belkzallinfo_t{};
        put(code->belkz.tlnrnr, "0");
        code->xltgtyp = VS_XLTGTYP_S0AS;
        info.belkzallinfolist.vs_belkzallinfolist_t_val = code;
      }
      return *out = task_copy(info), S_OK;
    });
    s.on<&ITelvo4::belkzallsearch_end>([](vs_cookie_t, vs_bool_t** out) { return *out = task_copy(vs_bool_true), S_OK; });
    // The number field's completion: the terminals' numbers that begin with the text.
    s.on<&ITelvo6::rnrcompletionsearch_begin>([this](vs_rnrcompletionsearchfilter_t* filter, vs_cookie_t** out) {
      completion_start_ = Number(filter->rnrstart);
      return *out = task_copy(vs_cookie_t{}), S_OK;
    });
    s.on<&ITelvo6::rnrcompletionsearch_next>(
        [this](vs_rnrcompletionsearch_next_arg_t*, vs_rnrcompletionsearchinfolistinfo_t** out) {
          vs_rnrcompletionsearchinfolistinfo_t info{};
          info.rnrlist.vs_rnrlist_t_val =
              static_cast<vs_tlnrnr_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_tlnrnr_t) * (terminals.size() + 1)));
          // Keeps the numbers that start with the typed text: "2" gives both 20 and 21, and an
          // empty text gives all. The length doubles as the write index, and the array has room
          // for every terminal.
          for (const auto& [number, t] : terminals)
            if (number.rfind(completion_start_, 0) == 0)
              put(info.rnrlist.vs_rnrlist_t_val[info.rnrlist.vs_rnrlist_t_len++].tlnrnr, number.c_str());
          return *out = task_copy(info), S_OK;
        });
    s.on<&ITelvo6::rnrcompletionsearch_end>([](vs_cookie_t*, vs_bool_t** out) { return *out = task_copy(vs_bool_true), S_OK; });
    FRVOZKRELEASEINFO release{};
    // Releases are indexed from 0, so version 1 is entry 0. A failed assertion returns from
    // online() at once, leaving `system_` and `registration_` as they were.
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
    system_ = make_online(release.uMajor, release.uMinor);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }

  bool use_scripted_host = true;
  ui::ScriptedHost host;
  bool tenants = true;
  // Makes create, set and erase answer false and leave `keypads` untouched.
  bool refuse_writes = false;
  std::map<std::string, Terminal> terminals;
  std::vector<vs_vteldatinfo_t> keypads;
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<FakeClassRegistration> registration_;
  // Progress of the running searches, kept here because the handlers outlive the call to online()
  // and share it between their begin and next calls.
  size_t search_at_ = 0;
  std::string completion_start_;
  bool access_read_ = false;
};

}  // namespace keypad_test
