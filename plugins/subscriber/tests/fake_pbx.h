// The test systems of the subscriber dialog: a current online system of a chosen interface
// version (1 to 15) whose service server is a FakeTelvo answering from an in-memory store of
// terminals, settings, attendant records, access rights, keys and second numbers. Every call is
// recorded by the fake (server->count("eginfo2_set")).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frvtools/server_choice.h"
#include "frvtools/sysparams.h"
#include "frvtools/system.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_systems.h"
#include "frvtools/testing/fake_telvo.h"
#include "platform/com/test_support.h"
#include "platform/paths.h"
#include "platform/registry/test_support.h"
#include "ui/host.h"
#include "ui/scripted_host.h"

namespace subscriber_test {

using namespace frvtools::testing;
using platform::com::ComPtr;
using platform::com::E_FAIL;
using platform::com::HRESULT;
using platform::com::S_OK;

inline vs_id_t id(uint32_t n) {
  vs_id_t v;
  std::memcpy(v.id, &n, 4);  // little-endian, as the ids travel
  return v;
}
inline uint32_t num(const vs_id_t& v) {
  uint32_t n;
  std::memcpy(&n, v.id, 4);
  return n;
}
template <size_t N>
void put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N));
}
template <size_t N>
std::string get(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}
inline vs_tlnrnr_t number(const std::string& text) {
  vs_tlnrnr_t n{};
  put(n.tlnrnr, text);
  return n;
}

template <class T>
T* task_copy(const T& value) {
  auto* p = static_cast<T*>(platform::com::CoTaskMemAlloc(sizeof(T)));
  std::memcpy(static_cast<void*>(p), &value, sizeof(T));
  return p;
}
template <class List, class T>
List* task_list(const std::vector<T>& items, u_int List::*len, T* List::*val) {
  auto* list = static_cast<List*>(platform::com::CoTaskMemAlloc(sizeof(List)));
  std::memset(static_cast<void*>(list), 0, sizeof(List));
  list->*len = static_cast<u_int>(items.size());
  if (!items.empty()) {
    list->*val = static_cast<T*>(platform::com::CoTaskMemAlloc(sizeof(T) * items.size()));
    std::memcpy(static_cast<void*>(list->*val), items.data(), sizeof(T) * items.size());
  }
  return list;
}

// A store of subscriber records served to the dialog through the fake server.
struct Pbx {
  std::map<uint32_t, vs_eginfo2_t> terminals;
  std::map<uint32_t, vs_egeinst5_t> settings;
  std::map<uint32_t, vs_vtelinfo_t> attendants;
  std::map<uint32_t, std::vector<vs_berinfo2_t>> rights;
  std::map<uint32_t, std::vector<vs_tainfo2_t>> keys;  // their feature arrays are in `features`
  std::map<uint32_t, std::vector<vs_talminfo2_t>> features;  // by key id
  std::vector<uint32_t> key_types{2, 3, 4, 5, 6, 7, 9};      // candidate key types of every key
  std::vector<std::string> used_numbers;                     // call numbers in use
  unsigned int max_features = 2;                             // system parameter 84
  std::vector<vs_fkttarefinfo_t> references;                 // what any feature may refer to
  std::map<uint32_t, std::pair<unsigned, std::vector<std::string>>> tenants;  // id -> number, call variants
  std::vector<vs_zwrnrinfo_t> second_numbers;
  std::map<uint32_t, vs_egbeistinfo_t> labels;
  unsigned int second_number_limit = 8;
  uint32_t attendant_variant = 3;
  std::map<std::string, HRESULT> failures;  // method name -> the failure it answers
  // What the terminals may be: candidate hardware types, valid protocols, add-on keypad options
  // by hardware type, the hardware-grid columns that apply (by terminal; all when absent) and
  // the tunes of each tune kind.
  std::vector<uint32_t> hardware_types{1, 4, 5};
  std::vector<uint32_t> protocols{1, 2};
  std::map<uint32_t, uint32_t> keypad_options;
  std::map<uint32_t, uint32_t> applicability;
  std::map<uint32_t, std::vector<uint32_t>> tunes{{4096, {1, 2, 3}}, {2048, {4, 5}}};

  // A terminal with call number `rnr` and name `name`, two rights, two keys (ids egid*10+1, +2)
  // and an attendant record that may take any attendant type.
  void add_terminal(uint32_t egid, const std::string& rnr, const std::string& name) {
    vs_eginfo2_t t;
    std::memset(static_cast<void*>(&t), 0, sizeof t);
    t.egid = id(egid);
    put(t.rnr.tlnrnr, rnr);
    put(t.username.tlnname, name);
    t.egtyphw = static_cast<vs_egtyphw_t>(1);
    terminals[egid] = t;
    vs_egeinst5_t s;
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    s.egid = id(egid);
    s.lstonruf = 3;
    settings[egid] = s;
    attendants[egid] = vs_vtelinfo_t{id(egid), static_cast<vs_egtyphw_t>(1), 1, 0, 0x1F};
    vs_berinfo2_t a{}, b{};
    a.ber = static_cast<vs_ber_t>(1);
    a.state = VS_BERSTATE_ENABLED;
    b.ber = static_cast<vs_ber_t>(3);
    b.state = VS_BERSTATE_FORBIDDEN;
    rights[egid] = {a, b};
    keys[egid].clear();
    for (uint32_t k = 1; k <= 2; ++k) {
      vs_tainfo2_t key;
      std::memset(static_cast<void*>(&key), 0, sizeof key);
      key.taid = id(egid * 10 + k);
      key.egid = id(egid);
      key.pos = k;
      key.typ = VS_TATYP_I;
      put(key.gtaattr.komrnr.tlnrnr, rnr);
      keys[egid].push_back(key);
    }
  }
};

// Scripts `server` to serve `pbx` (which must outlive it).
void serve(FakeTelvo& server, Pbx& pbx);

// The release of each interface version (index = version).
inline const std::pair<uint32_t, uint32_t> kReleases[16] = {{0, 0}, {1, 0}, {1, 2}, {2, 0}, {2, 1}, {3, 0}, {3, 1},
                                                            {3, 2}, {3, 3}, {3, 4}, {4, 0}, {5, 0}, {5, 1}, {6, 0},
                                                            {6, 1}, {6, 2}};

// A test with a scripted host, the memory registry and a current online system whose server is
// the fake over `pbx`.
class SubscriberTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::make_temp_dir("frvsubscriber");
    ::setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
    platform::registry::testing::use_memory_store();
    scope_ = std::make_unique<platform::ui::HostScope>(host);
  }
  void TearDown() override {
    registration_.reset();
    scope_.reset();
    frvtools::testing::reset_current_systems();
    frvtools::testing::reset_sysparam_cache();
    platform::com::testing::reset_com_state();
    platform::registry::testing::reset_registry_state();
    platform::remove_tree(dir_);
  }

  // Makes the system of interface `version` current, its server serving `pbx`.
  void use_version(unsigned version, TelvoAnswers answers) {
    registration_.reset();
    frvtools::testing::reset_current_systems();
    frvtools::testing::reset_sysparam_cache();
    system_ = make_fake<FakeSystem>(make_system_info(GUID{0x5ab5c71b, 1, 2, {3}}, u"Subscribers", false));
    system_->logged_in = true;
    system_->connection = make_fake<FakeConnection>();
    system_->connection->details = {0xC0A80A14, 0, kReleases[version].first, kReleases[version].second, 47, 0};
    FrvSetCurrentSystem(system_.get());
    server = make_fake<FakeTelvo>(answers);
    serve(*server.get(), pbx);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server->unknown());
  }
  // Leaves the host to the program (uishot draws what the fixture opens).
  void release_host() { scope_.reset(); }
  void use_version(unsigned version) {
    TelvoAnswers answers{static_cast<int>(std::min(version, 10u)), version >= 11 && version <= 13, version >= 14, false};
    use_version(version, answers);
  }

  platform::ui::ScriptedHost host;
  Pbx pbx;
  ComPtr<FakeTelvo> server;
  ComPtr<FakeSystem> system_;

 private:
  std::string dir_;
  std::unique_ptr<platform::ui::HostScope> scope_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

}  // namespace subscriber_test
