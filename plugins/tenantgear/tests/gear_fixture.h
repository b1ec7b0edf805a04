// Common set-up of the tenant configuration folders' tests and uishot fixture: the memory
// registry, a scripted host, and a system (online of interface version 10, or offline) whose
// service server is a FakeTelvo serving a list of configuration records through the search and
// recording every firmequip_set and lock call.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "record_values.h"
#include "frvtools/server_choice.h"
#include "platform/registry/test_support.h"
#include "tenantgear.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace gear_test {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace ui = platform::ui;

// A terminal of tenant `tenant` with call number `number` and name `name`.
inline vs_firmequipinfo_t terminal(uint32_t id, const char* number, const char* name, unsigned tenant) {
  vs_firmequipinfo_t e{};
  e.rnr_id = id_of(id);
  e.eg_typ = static_cast<vs_egtyp_t>(1);
  e.eghw_typ = static_cast<vs_egtyphw_t>(4);
  std::memcpy(e.rnr.tlnrnr, number, std::strlen(number));
  std::memcpy(e.rnr_name.tlnname, name, std::strlen(name));
  e.firmainfo.faid = id_of(900 + tenant);
  e.firmainfo.fanr = tenant;
  return e;
}

// An exchange-line trunk group of tenant `tenant`: number 0, group `group`, +49 89 4711.
inline vs_firmequipinfo_t exchange_group(uint32_t id, unsigned group, unsigned tenant) {
  vs_firmequipinfo_t e{};
  e.bndl_id = id_of(id);
  e.bndl_nr = group;
  e.bndl_typ = VS_ANTYP_AS;
  std::memcpy(e.rnr.tlnrnr, "0", 1);
  std::memcpy(e.bndl_intrnr.lkz.lkz, "49", 2);
  std::memcpy(e.bndl_intrnr.natrnr.onkz.onkz, "89", 2);
  std::memcpy(e.bndl_intrnr.natrnr.rnr.rnr, "4711", 4);
  e.firmainfo.fanr = tenant;
  return e;
}

class GearTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    if (use_scripted_host) scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(frvtenantgear::module_resources());
  }
  void TearDown() override {
    frvtenantgear::testing::reset_stores();
    module_.reset();
    scope_.reset();
    registration_.reset();
    server_.reset();
    system_.reset();
    CoreTest::TearDown();
  }

  // Makes a system of interface version 10 current (online, or offline of release 4.0) whose
  // server serves `records` and takes firmequip_set into them.
  void serve(bool offline = false) {
    server_ = make_fake<FakeTelvo>();
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    server_->on<&ITelvo3::firmequipsearch_begin>([](unsigned, vs_cookie_t** out) {
      return *out = task_copy(vs_cookie_t{}), S_OK;
    });
    server_->on<&ITelvo3::firmequipsearch_next>([this](vs_firmequipsearch_next_arg_t* arg, vs_firmequipsearchinfo_t** out) {
      // The cursor's first byte counts the records handed out so far.
      size_t at = arg->cookie.cookie.cookie_len ? static_cast<unsigned char>(arg->cookie.cookie.cookie_val[0]) : 0;
      auto* answer = task_copy(vs_firmequipsearchinfo_t{});
      const size_t n = std::min<size_t>(arg->anz, records.size() - at);
      answer->firmequipinfolist.vs_firmequipinfolist_t_len = static_cast<u_int>(n);
      answer->firmequipinfolist.vs_firmequipinfolist_t_val =
          static_cast<vs_firmequipinfo_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_firmequipinfo_t) * (n ? n : 1)));
      if (n) std::memcpy(answer->firmequipinfolist.vs_firmequipinfolist_t_val, records.data() + at, sizeof(vs_firmequipinfo_t) * n);
      answer->cookie.cookie.cookie_len = 1;
      answer->cookie.cookie.cookie_val = static_cast<char*>(platform::com::CoTaskMemAlloc(1));
      answer->cookie.cookie.cookie_val[0] = static_cast<char>(at + n);
      *out = answer;
      return S_OK;
    });
    server_->on<&ITelvo3::firmequipsearch_end>([](vs_cookie_t, vs_bool_t** out) {
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo3::firmequip_set>([this](vs_firmequipinfo_t in, vs_bool_t** out) {
      sets.push_back(in);
      for (auto& r : records)
        if (std::memcmp(&r.rnr_id, &in.rnr_id, 4) == 0 && std::memcmp(&r.bndl_id, &in.bndl_id, 4) == 0) r = in;
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo::lockinfo_set>([this](vs_lockinfo_t* lock, vs_bool_t** out) {
      uint32_t id;
      std::memcpy(&id, &lock->id, 4);
      locks.push_back("lock " + std::to_string(id));
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo::lockinfo_unset>([this](vs_unlockinfo_t* lock, vs_bool_t** out) {
      uint32_t id;
      std::memcpy(&id, &lock->id, 4);
      locks.push_back("unlock " + std::to_string(id));
      return *out = task_copy(vs_bool_true), S_OK;
    });
    if (offline) {
      system_ = make_current(make_system_info(test_id(7), u"Offline", true, 4, 0));
    } else {
      system_ = make_online(4, 0);
    }
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }

  bool use_scripted_host = true;
  ui::ScriptedHost host;
  std::vector<vs_firmequipinfo_t> records = {
      terminal(11, "201", "Reception", 1), terminal(12, "202", "Office", 1), terminal(13, "203", "Lab", 1),
      exchange_group(21, 3, 2), terminal(14, "301", "Hall", 2), terminal(15, "401", "Guest", 7),
      vs_firmequipinfo_t{},  // of no kind: skipped, yet it takes a key
      terminal(16, "402", "Board", 4)};
  std::vector<vs_firmequipinfo_t> sets;
  std::vector<std::string> locks;
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

}  // namespace gear_test
