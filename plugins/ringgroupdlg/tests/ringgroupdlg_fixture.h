// Common set-up of the parallel-ringing group dialog tests: an online system whose FakeTelvo holds
// groups, their members and second numbers, terminals by call number and the numbers in use, and
// logs every write in order ("create", "set", "erase <pos>", "member <pos> <number>",
// "unset2 <n>", "set2 <n>").
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "frvtools/options.h"
#include "frvtools/server_choice.h"
#include "frvtools/testing/online_system.h"
#include "platform/registry/test_support.h"
#include "record_values.h"
#include "ui/scripted_host.h"

namespace ringgroupdlg_test {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace com = platform::com;
namespace ui = platform::ui;
using com::S_FALSE;
using com::S_OK;

// The fixture keeps the fake server's whole state in a few containers: a test fills them directly,
// the handlers installed in SetUp read and change them when the dialog calls, and `log` records
// the order of the writes. The handlers look at the containers at call time, so a test may still
// change `params`, `used` or `fail` after SetUp, even while a sheet is open. Groups and their
// members share one key, the number inside the group's id. TearDown releases the server and the
// host scope while the containers still exist.
template <size_t N>
void fill(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}
// The inverse of `fill` for text that fits. `fill` cuts what is too long, so "12345" put into a
// field of 4 reads back as "1234", without a closing zero byte in the field.
template <size_t N>
std::string str(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Builds a member without storing it. `pos` is taken as given, so a test that fills `members` has
// to number its entries itself.
inline vs_sastlninfo_t member(uint32_t group, unsigned pos, const std::string& number, const std::string& name,
                              vs_sastlntyp_t type = VS_SASTLNTYP_KEYTEL) {
  vs_sastlninfo_t m{};
  m.sasid = id_of(group);
  m.pos = pos;
  fill(m.tlnrnr.tlnrnr, number);
  fill(m.tlnname.tlnname, name);
  m.sastlntyp = type;
  return m;
}

class RingGroupTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    if (use_scripted_host) scope_ = std::make_unique<ui::HostScope>(host);
    online_ = std::make_unique<frvtools::testing::OnlineSystem>(10);
    server_ = online_->telvo;
    server_->on<&ITelvo::sysparam_get>([this](vs_sysparam_t p, unsigned int** out) {
      // A parameter missing from `params` answers 20, so a test sets only the limits it wants to
      // reach.
      auto it = params.find(p);
      // The comma stores the answer first and then yields S_OK as the return value; other handlers
      // end the same way. The answer is a copy, so later changes to the fixture's data do not
      // alter it.
      return *out = task_copy(it == params.end() ? 20u : it->second), S_OK;
    });
    // The id stays zero, which is what makes the dialog treat the record as a new group and create
    // it.
    server_->on<&ITelvo5::sasinfo2_default>([](vs_sastyp_t typ, vs_sasinfo2_t** out) {
      vs_sasinfo2_t r{};
      r.sastyp = typ;
      r.sasart = VS_SASART_NORMOWA;
      return *out = task_copy(r), S_OK;
    });
    server_->on<&ITelvo5::sasinfo2_get>([this](vs_id_t id, vs_sasinfo2_t** out) {
      auto it = groups.find(number_of(id));
      if (it == groups.end()) return com::E_FAIL;
      return *out = task_copy(it->second), S_OK;
    });
    server_->on<&ITelvo5::sas2_create>([this](vs_sasinfo2_t* in, vs_sasinfo2_t** out) {
      // Logged before the refusal is decided, so a refused create still appears in `log`; "set"
      // and "member" work alike.
      log.push_back("create " + str(in->sasrnr.tlnrnr));
      if (fail == "create") return com::E_FAIL;
      vs_sasinfo2_t r = *in;
      // The counter moves only on an accepted create: after one refusal the next group still gets
      // 50, and the one after it 51.
      r.sasid = id_of(next_id++);
      groups[number_of(r.sasid)] = r;
      return *out = task_copy(r), S_OK;
    });
    server_->on<&ITelvo5::sasinfo2_set>([this](vs_sasinfo2_t* in, vs_bool_t** out) {
      log.push_back("set " + str(in->sasname.sasname));
      if (fail == "set") return com::E_FAIL;
      groups[number_of(in->sasid)] = *in;
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo::sasidlist_get>([this](vs_sastyp_t type, vs_sasidlist_t** out) {
      auto* r = task_copy(vs_sasidlist_t{});
      // One entry more than there are groups, so the size is never zero. The length starts at zero
      // and counts only groups of the asked type, so it may end up below the room allocated.
      r->vs_sasidlist_t_val = static_cast<vs_id_t*>(com::CoTaskMemAlloc(sizeof(vs_id_t) * (groups.size() + 1)));
      for (const auto& [id, g] : groups)
        if (g.sastyp == type) r->vs_sasidlist_t_val[r->vs_sasidlist_t_len++] = g.sasid;
      return *out = r, S_OK;
    });
    server_->on<&ITelvo::sastlninfolist_get>([this](vs_id_t id, vs_sastlninfolist_t** out) {
      // The index operator makes an empty list for an unknown group, so a group without members
      // answers an empty list and S_OK, not an error.
      auto& list = members[number_of(id)];
      auto* r = task_copy(vs_sastlninfolist_t{});
      r->vs_sastlninfolist_t_len = static_cast<u_int>(list.size());
      r->vs_sastlninfolist_t_val = static_cast<vs_sastlninfo_t*>(com::CoTaskMemAlloc(sizeof(vs_sastlninfo_t) * (list.size() + 1)));
      if (!list.empty()) std::memcpy(r->vs_sastlninfolist_t_val, list.data(), sizeof(vs_sastlninfo_t) * list.size());
      return *out = r, S_OK;
    });
    server_->on<&ITelvo::sastlninfo_erase>([this](vs_sastlninfo_t* in, vs_bool_t** out) {
      log.push_back("erase " + std::to_string(in->pos));
      auto& list = members[number_of(in->sasid)];
      // The member is found by its number, not its position, and the others keep their positions.
      // The loop must stop after `erase`, which invalidates the iterator.
      for (auto it = list.begin(); it != list.end(); ++it)
        if (std::memcmp(it->tlnrnr.tlnrnr, in->tlnrnr.tlnrnr, 4) == 0) {
          list.erase(it);
          break;
        }
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo::sastlninfo_set>([this](vs_sastlninfo_t* in, vs_sastlninfo_t** out) {
      // The group's id comes before the position: "member 50 1 11" is number 11 at position 1 of
      // group 50.
      log.push_back("member " + std::to_string(number_of(in->sasid)) + " " + std::to_string(in->pos) + " " + str(in->tlnrnr.tlnrnr));
      if (fail == "member") return com::E_FAIL;
      // Members are kept in the order they were written; `pos` is stored but does not sort them.
      members[number_of(in->sasid)].push_back(*in);
      return *out = task_copy(*in), S_OK;
    });
    server_->on<&ITelvo::sastlninfo_default>([](vs_id_t id, vs_sastlninfo_t** out) {
      vs_sastlninfo_t m{};
      m.sasid = id;
      return *out = task_copy(m), S_OK;
    });
    server_->on<&ITelvo::zwrnrinfolist_get>([this](vs_zwrnrinfolist_get_arg_t arg, vs_zwrnrinfolist_t** out) {
      std::vector<vs_zwrnrinfo_t> list;
      for (const auto& z : seconds)
        if (std::memcmp(z.ernr.tlnrnr, arg.ernr.tlnrnr, 4) == 0) list.push_back(z);
      auto* r = task_copy(vs_zwrnrinfolist_t{});
      r->vs_zwrnrinfolist_t_len = static_cast<u_int>(list.size());
      r->vs_zwrnrinfolist_t_val = static_cast<vs_zwrnrinfo_t*>(com::CoTaskMemAlloc(sizeof(vs_zwrnrinfo_t) * (list.size() + 1)));
      if (!list.empty()) std::memcpy(r->vs_zwrnrinfolist_t_val, list.data(), sizeof(vs_zwrnrinfo_t) * list.size());
      return *out = r, S_OK;
    });
    server_->on<&ITelvo::zwrnrinfo_set>([this](vs_zwrnrinfo_t* in, vs_zwrnrinfo_t** out) {
      log.push_back("set2 " + str(in->zwrnr.tlnrnr));
      seconds.push_back(*in);
      return *out = task_copy(*in), S_OK;
    });
    server_->on<&ITelvo::zwrnrinfo_unset>([this](vs_zwrnrinfo_t* in, vs_bool_t** out) {
      // Only logged: the entry stays in `seconds`, so a test judges a removal by `log`.
      log.push_back("unset2 " + str(in->zwrnr.tlnrnr));
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo10::rnrtyp_get2>([this](vs_rnrtyp_get2_arg_t arg, vs_rnrtypmask_t** out) {
      const std::string n = str(arg.tlnrnr.tlnrnr);
      // The answer is cut down to the bits the caller asked for: a stored 0x1 gives 0x1 under a
      // mask of 0x3 but 0 under 0x2. `count` is asked first so that a lookup adds no entry to
      // `used`.
      const unsigned answer = used.count(n) ? used[n] : 0x80000000u;
      return *out = task_copy(vs_rnrtypmask_t{answer & arg.rnrtypmask, 0, 0, 0}), S_OK;
    });
    server_->on<&ITelvo::eginfo_find>([this](vs_tlnrnr_t* number, vs_eginfo_t** out) {
      auto it = terminals.find(str(number->tlnrnr));
      if (it == terminals.end()) return com::E_FAIL;
      return *out = task_copy(it->second), S_OK;
    });
    server_->on<&ITelvo4::rnrinfo_get>([](vs_tlnrnr_t*, vs_rnrinfo_t** out) {
      return *out = task_copy(vs_rnrinfo_t{}), S_OK;
    });
    system_ = online_->system;
    // The number fields complete from the system's candidates; these tests type whole numbers.
    CFrvOptions options;
    options.bCallNumberHelp = 0;
    FrvSetOptions(&options);
  }
  // The handlers point into this fixture, so its references to the server go before its containers
  // do. The scope is released while `host`, which it was built on, still exists.
  void TearDown() override {
    online_.reset();
    server_.reset();
    system_.reset();
    scope_.reset();
    CoreTest::TearDown();
  }
  // The reference points into the map and stays valid when other groups are added, so a test can
  // go on editing the stored record. Calling it again with the same id replaces the record but
  // leaves its members alone.
  vs_sasinfo2_t& group(uint32_t id, const std::string& number, const std::string& name) {
    vs_sasinfo2_t r{};
    r.sasid = id_of(id);
    fill(r.sasrnr.tlnrnr, number);
    fill(r.sasname.sasname, name);
    r.sastyp = VS_SASTYP_MFREI;
    r.sasart = VS_SASART_NORMOWA;
    return groups[id] = r;
  }
  // The key is the full text while lookups use what fits the field, so a number longer than four
  // characters would not be found. With `hw` left at 0 the member type follows from `type`.
  void terminal(const std::string& number, const std::string& name, vs_egtyp_t type, vs_egtyphw_t hw = static_cast<vs_egtyphw_t>(0)) {
    vs_eginfo_t e{};
    fill(e.rnr.tlnrnr, number);
    fill(e.username.tlnname, name);
    e.egtyp = type;
    e.egtyphw = hw;
    terminals[number] = e;
  }
  // Zero once every session opened by either call is closed. The counts are made signed before
  // subtracting, so a surplus of closes shows as a negative number.
  long open_sessions() const {
    return static_cast<long>(server_->count("OpenSession") + server_->count("OpenSession2")) -
           static_cast<long>(server_->count("CloseSession"));
  }

  std::map<uint32_t, vs_sasinfo2_t> groups;
  std::map<uint32_t, std::vector<vs_sastlninfo_t>> members;
  std::vector<vs_zwrnrinfo_t> seconds;
  std::map<std::string, vs_eginfo_t> terminals;
  std::map<std::string, unsigned> used;
  // The defaults equal the widths of the record's number and name fields, 4 and 16.
  std::map<vs_sysparam_t, unsigned> params{{VS_SYSPARAM_MAX_TLNRNR_LEN, 4}, {VS_SYSPARAM_MAX_SASNAME_LEN, 16}};
  std::vector<std::string> log;
  // Names the write to refuse: "create", "set" or "member". Empty refuses none, and the other
  // writes ignore it.
  std::string fail;
  uint32_t next_id = 50;
  // Read once in SetUp, so a change has to be made before that runs.
  bool use_scripted_host = true;
  ui::ScriptedHost host;
  com::ComPtr<FakeTelvo> server_;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<frvtools::testing::OnlineSystem> online_;
};

}  // namespace ringgroupdlg_test
