// Common set-up of the call-variant tests: the memory registry, a scripted host and an online
// system of a chosen interface version whose FakeTelvo serves a small call-variant database:
// four tenants, their variant names and central numbers, trunk groups of several kinds and the
// destination lists per tenant, trunk group and call kind (varianten_set writes into them).
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core_fixture.h"
#include "frvtools/server_choice.h"
#include "platform/registry/test_support.h"
#include "record_values.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace callvariants_test {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace ui = platform::ui;

// Stores the number in the leading bytes of an otherwise zero id, and `IdOf` reads the same bytes
// back, so `IdOf(Id(7))` is 7. `Id(0)` is the all-zero id.
inline vs_id_t Id(uint32_t n) {
  vs_id_t id{};
  std::memcpy(id.id, &n, sizeof n);
  return id;
}
inline uint32_t IdOf(const vs_id_t& id) {
  uint32_t n = 0;
  std::memcpy(&n, id.id, sizeof n);
  return n;
}
// Zeroing the whole field first leaves no remains of a longer earlier text. A text of N or more
// characters is cut at N and gets no terminating zero, so a reader has to bound the length.
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}
inline vs_anrufvarziel_t Target(vs_anrufvarzielart_t kind, const char* number = "") {
  vs_anrufvarziel_t t{};
  t.zielart = kind;
  Put(t.tlnrnr.tlnrnr, number);
  return t;
}

// One trunk group as the fake serves it. `number` and `remote` are answered by `bndlinfo_get`,
// while `home_tenant` goes out as the default tenant of the three `sxxbndlinfoex` calls.
struct Group {
  uint32_t id;
  vs_xltgtyp_t type;
  vs_antyp_t antyp;
  vs_verkehrsrichtung_t vkr;
  std::string number, remote;
  // Being last with a default, it can be left out of a braced list and is then tenant 1; 0 stands
  // for a group linked to no tenant.
  uint32_t home_tenant = 1;
};

// A test changes the data members, calls `online` with a version, then reads through the fake. The
// handlers capture `this` and look at the members when called, so changes made after `online` are
// served too.
class CallVariantTest : public CoreTest {
 protected:
  using Key = std::tuple<uint32_t, uint32_t, int>;  // tenant, trunk group, call kind

  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    // Read only here, so a derived fixture has to clear `use_scripted_host` before this `SetUp`
    // runs.
    if (use_scripted_host) scope_ = std::make_unique<ui::HostScope>(host);
    const char* names[] = {"Sales", "Service", "Stores", "Board"};
    // Tenant numbers start at 1, so tenant t sits at array index t - 1.
    for (uint32_t t = 1; t <= 4; ++t) {
      firm.firms.firmarr[t - 1].firm_id = Id(t);
      Put(firm.firms.firmarr[t - 1].name, names[t - 1]);
      // A different active variant per tenant lets a test tell whose value a row carries: tenant 2
      // has variant 2 active.
      firm.firms.firmarr[t - 1].variante = t;
      for (uint32_t v = 0; v < 10; ++v) variant_names[t].push_back("T" + std::to_string(t) + "V" + std::to_string(v));
      internal[t] = {"1" + std::to_string(t)};
    }
    // With both switches on the overview has a section per tenant; clearing either one reduces it
    // to a single section.
    firm.lm_firmentrennung = vs_bool_true;
    firm.lm_anrufvertjefirma = vs_bool_true;
    // Only tenant 1 has emergency numbers; the others are answered with an empty set.
    emergency[1] = {"110", "112"};
  }
  void TearDown() override {
    // The registration was made from `server_`, so it is given up before the fake itself. A test
    // that never called `online` resets empty pointers, which does nothing.
    registration_.reset();
    scope_.reset();
    server_.reset();
    system_.reset();
    CoreTest::TearDown();
  }

  // The destinations stored for a row: set ones, else variant v -> internal 20v.
  std::vector<vs_anrufvarziel_t> stored(const Key& key) const {
    // A key holding an empty list counts as set and is answered as empty; only a missing key gets
    // the ten default destinations.
    auto it = destinations.find(key);
    if (it != destinations.end()) return it->second;
    std::vector<vs_anrufvarziel_t> all;
    for (int v = 0; v < 10; ++v) all.push_back(Target(VS_ANRUFVARZIELART_INTERN, ("20" + std::to_string(v)).c_str()));
    return all;
  }

  // May be called again within a test to change version: the fake, system and registration are
  // replaced, while the data members keep their contents. `version` starts at 1.
  void online(int version) {
    TelvoAnswers a;
    // Versions up to 10 go into `chain`, higher ones into `later` with `chain` held at 10: version
    // 4 gives 4 and 0, version 13 gives 10 and 13.
    a.chain = version < 10 ? version : 10;
    a.later = version > 10 ? version : 0;
    server_ = make_fake<FakeTelvo>(a);
    FakeTelvo& s = *server_.get();
    s.answer<&ITelvo::OpenSession>(S_OK);
    s.answer<&ITelvo5::OpenSession2>(S_OK);
    s.answer<&ITelvo13::OpenSession3>(S_OK);
    s.answer<&ITelvo::CloseSession>(S_OK);
    // The comma expression stores the answer in `*out` first and then returns S_OK; the other
    // handlers use the same form.
    s.on<&ITelvo3::firm_get>([this](vs_firm_t** out) { return *out = task_copy(firm), S_OK; });
    s.on<&ITelvo::faidlist_get>([](vs_faidlist_t** out) {
      vs_faidlist_t list{};
      list.vs_faidlist_t_len = 1;
      list.vs_faidlist_t_val = task_copy(Id(1));
      return *out = task_copy(list), S_OK;
    });
    s.on<&ITelvo::variantennamelist_get>([this](vs_id_t* tenant, vs_variantennamelist_t** out) {
      const auto& names = variant_names[IdOf(*tenant)];
      vs_variantennamelist_t list{};
      list.vs_variantennamelist_t_len = static_cast<u_int>(names.size());
      // The spare element keeps the allocation from being zero bytes for an empty list; it is not
      // counted in the length.
      list.vs_variantennamelist_t_val =
          static_cast<vs_variantenname_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_variantenname_t) * (names.size() + 1)));
      for (size_t i = 0; i < names.size(); ++i) Put(list.vs_variantennamelist_t_val[i].variantenname, names[i]);
      return *out = task_copy(list), S_OK;
    });
    s.on<&ITelvo::zrnrinfovec_get>([this](vs_zrnrinfovec_get_arg_t* arg, vs_zrnrinfovec_t** out) {
      vs_zrnrinfovec_t vec{};
      // Any type other than VS_ZRNRTYP_INTERN is answered from `emergency`. At most eight numbers
      // are copied, and unused entries stay zero.
      const auto& numbers = (arg->typ == VS_ZRNRTYP_INTERN ? internal : emergency)[IdOf(arg->faid)];
      for (size_t i = 0; i < numbers.size() && i < 8; ++i) Put(vec.info[i].rnr.tlnrnr, numbers[i]);
      return *out = task_copy(vec), S_OK;
    });
    s.on<&ITelvo::varianten_get>([this](vs_varianten_get_arg_t* arg, vs_anrufvarziellist_t** out) {
      const auto all = stored({IdOf(arg->firma), IdOf(arg->bndlid), static_cast<int>(arg->anrufart)});
      vs_anrufvarziellist_t list{};
      list.vs_anrufvarziellist_t_len = static_cast<u_int>(all.size());
      list.vs_anrufvarziellist_t_val = static_cast<vs_anrufvarziel_t*>(
          platform::com::CoTaskMemAlloc(sizeof(vs_anrufvarziel_t) * (all.size() + 1)));
      std::copy(all.begin(), all.end(), list.vs_anrufvarziellist_t_val);
      return *out = task_copy(list), S_OK;
    });
    s.on<&ITelvo::varianten_set>([this](vs_varianten_set_arg_t* arg, vs_bool_t** out) {
      // A refusal returns before anything is stored, so `destinations` stays as it was and `*out`
      // is not written.
      if (refuse_writes) return frvtools_test::E_ACCESSDENIED;
      const auto& l = arg->anrufvarziellist;
      // Replaces the row's whole list under the key `varianten_get` looks up, so a following read
      // returns exactly what was written, including a shorter list.
      destinations[{IdOf(arg->firma), IdOf(arg->bndlid), static_cast<int>(arg->anrufart)}] =
          std::vector<vs_anrufvarziel_t>(l.vs_anrufvarziellist_t_val, l.vs_anrufvarziellist_t_val + l.vs_anrufvarziellist_t_len);
      return *out = task_copy(vs_bool_true), S_OK;
    });
    s.on<&ITelvo::variantennamelist_set>([this](vs_variantennamelist_set_arg_t* arg, vs_bool_t** out) {
      auto& names = variant_names[IdOf(arg->firma)];
      names.clear();
      const auto& l = arg->variantennamelist;
      for (u_int i = 0; i < l.vs_variantennamelist_t_len; ++i)
        names.push_back(std::string(l.vs_variantennamelist_t_val[i].variantenname,
                                    strnlen(l.vs_variantennamelist_t_val[i].variantenname, 17)));
      return *out = task_copy(vs_bool_true), S_OK;
    });
    s.on<&ITelvo::bndlidlist_get>([this](vs_xltgtyp_t type, vs_bndlidlist_t** out) {
      std::vector<vs_id_t> ids;
      // Ids go out in the order of `groups`; a type with no group gives an empty list.
      for (const Group& g : groups)
        if (g.type == type) ids.push_back(Id(g.id));
      vs_bndlidlist_t list{};
      list.vs_bndlidlist_t_len = static_cast<u_int>(ids.size());
      list.vs_bndlidlist_t_val = static_cast<vs_id_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_id_t) * (ids.size() + 1)));
      std::copy(ids.begin(), ids.end(), list.vs_bndlidlist_t_val);
      return *out = task_copy(list), S_OK;
    });
    s.on<&ITelvo::bndlinfo_get>([this](vs_id_t id, vs_bndlinfo_t** out) {
      const Group& g = group(IdOf(id));
      vs_bndlinfo_t info{};
      info.bndlid = id;
      info.xltgtyp = g.type;
      info.antyp = g.antyp;
      info.vkr = g.vkr;
      Put(info.intrnr.natrnr.rnr.rnr, g.number);
      Put(info.gegenanlage.standort, g.remote);
      return *out = task_copy(info), S_OK;
    });
    // This handler and the next two give the same data through the calls of different interface
    // versions: the overview uses this one at version 1, `sxxbndlinfoex2_get` at 2 and
    // `sxxbndlinfoex3_get` from 3 on.
    s.on<&ITelvo::sxxbndlinfoex_get>([this](vs_id_t id, vs_sxxbndlinfoex_t** out) {
      vs_sxxbndlinfoex_t info{};
      info.bndlid = id;
      info.konfig = line_konfig;
      info.faid_default = Id(group(IdOf(id)).home_tenant);
      return *out = task_copy(info), S_OK;
    });
    s.on<&ITelvo2::sxxbndlinfoex2_get>([this](vs_id_t id, vs_sxxbndlinfoex2_t** out) {
      vs_sxxbndlinfoex2_t info{};
      info.bndlid = id;
      info.konfig = line_konfig;
      info.faid_default = Id(group(IdOf(id)).home_tenant);
      return *out = task_copy(info), S_OK;
    });
    s.on<&ITelvo3::sxxbndlinfoex3_get>([this](vs_id_t id, vs_sxxbndlinfoex3_t** out) {
      vs_sxxbndlinfoex3_t info{};
      info.bndlid = id;
      info.konfig = line_konfig;
      info.faid_default = Id(group(IdOf(id)).home_tenant);
      return *out = task_copy(info), S_OK;
    });
    s.on<&ITelvo10::sipproviderinfo_get>([](vs_id_t id, vs_sipproviderinfo_t** out) {
      vs_sipproviderinfo_t info{};
      // The name is made from the group's id, so group 9 shows "Provider 9".
      Put(info.name.sipprovidername, "Provider " + std::to_string(IdOf(id)));
      return *out = task_copy(info), S_OK;
    });
    s.on<&ITelvo::anrufzielartlist_get_cand>([](unsigned int*, vs_anrufzielartlist_t** out) {
      const vs_anrufvarzielart_t kinds[] = {VS_ANRUFVARZIELART_AUSL, VS_ANRUFVARZIELART_VTEL, VS_ANRUFVARZIELART_VTELGROUP,
                                            VS_ANRUFVARZIELART_EXTERN, VS_ANRUFVARZIELART_INTERN};
      vs_anrufzielartlist_t list{};
      // Has to match the number of entries in `kinds`, as the allocation has no spare element
      // here.
      list.vs_anrufzielartlist_t_len = 5;
      list.vs_anrufzielartlist_t_val = static_cast<vs_anrufvarzielart_t*>(platform::com::CoTaskMemAlloc(sizeof kinds));
      std::memcpy(list.vs_anrufzielartlist_t_val, kinds, sizeof kinds);
      return *out = task_copy(list), S_OK;
    });
    s.on<&ITelvo::sysparam_get>([](vs_sysparam_t, unsigned int** out) { return *out = task_copy(4u), S_OK; });
    FRVOZKRELEASEINFO release{};
    // The release table is indexed from 0, so version 1 reads entry 0. A failed assertion leaves
    // only this function, before the system and registration are made.
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
    system_ = make_online(release.uMajor, release.uMinor);
    // Comes after `server_` is set, since it registers that fake's object under the class id.
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }

  const Group& group(uint32_t id) const {
    for (const Group& g : groups)
      if (g.id == id) return g;
    // An unknown id gets this empty group instead of a failure: its fields are zero or empty, but
    // its `home_tenant` is 1. It is static because a reference to it is returned.
    static const Group none{};
    return none;
  }

  bool use_scripted_host = true;
  ui::ScriptedHost host;
  vs_firm_t firm{};
  // Keyed by tenant number; in `variant_names` the position in the list is the variant number,
  // starting with variant 0.
  std::map<uint32_t, std::vector<std::string>> variant_names, internal, emergency;
  std::vector<Group> groups;
  vs_konfig_t line_konfig = VS_KONFIG_NONE;  // of every trunk group's line
  // Holds only rows set by a test or written through `varianten_set`; `stored` makes up the rest.
  std::map<Key, std::vector<vs_anrufvarziel_t>> destinations;
  // Looked at by `varianten_set` only; names are still stored while it is on.
  bool refuse_writes = false;
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

}  // namespace callvariants_test
