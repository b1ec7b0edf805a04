// The central-number dialog over a FakeTelvo that keeps what is written, as its tests and uishot
// use it: tenants 100 to 103 ("Sales", "Service", an unnamed one, "Board"), the numbers of each
// {tenant, kind} in a store, and a number the system holds elsewhere (`taken`) that a write
// leaves out. It keeps the wait of every session opened, and fails a read, a write or the end of a
// session when told.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "centralnumsdlg.h"
#include "core_fixture.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/testing/online_system.h"
#include "platform/registry/test_support.h"
#include "record_values.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace centralnumsdlg_test {

using namespace frvtools_test;
using namespace frvtools::testing;
using namespace frvcentralnumsdlg;
namespace com = platform::com;
namespace ui = platform::ui;
using com::S_FALSE;
using com::S_OK;

inline vs_id_t id(uint32_t n) {
  vs_id_t out{};
  std::memcpy(out.id, &n, 4);
  return out;
}
inline uint32_t key(const vs_id_t& v) {
  uint32_t n;
  std::memcpy(&n, v.id, 4);
  return n;
}
inline std::string number_of(const vs_zrnrinfo_t& e) {
  const char* d = reinterpret_cast<const char*>(e.rnr.tlnrnr);
  return std::string(d, strnlen(d, 4));
}
inline std::string name_of(const vs_zrnrinfo_t& e) {
  const char* d = reinterpret_cast<const char*>(e.name);
  return std::string(d, strnlen(d, sizeof e.name));
}

// The numbers of one vector as "number=name" in their places, empty places left out.
using Numbers = std::vector<std::string>;

class ZRnrDialogTest : public CoreTest {
 public:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    if (use_scripted_host) scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(module_resources());
    for (int k = 0; k < 4; ++k) firm.firms.firmarr[k].firm_id = id(static_cast<uint32_t>(100 + k));
    std::strcpy(firm.firms.firmarr[0].name, "Sales");
    std::strcpy(firm.firms.firmarr[1].name, "Service");
    std::strcpy(firm.firms.firmarr[3].name, "Board");
  }
  void TearDown() override {
    module_.reset();
    scope_.reset();
    online_.reset();
    CoreTest::TearDown();
  }

  // The system's store: the numbers of each {tenant, kind}; a write keeps a number the system
  // holds elsewhere (`taken`) out and leaves the stored one, as the routines do.
  void online(int version) {
    TelvoAnswers a;
    a.chain = version < 10 ? version : 10;
    online_.reset();  // the last system ends before the next begins
    online_ = std::make_unique<frvtools::testing::OnlineSystem>(version, a);
    auto server = online_->telvo;
    server->on<&ITelvo::OpenSession>([this](TELVOSESSION* b) { return sessions.push_back(b->dwTimeout), S_OK; });
    server->on<&ITelvo5::OpenSession2>([this](TELVOSESSION2* b) { return sessions.push_back(b->dwTimeout), S_OK; });
    server->on<&ITelvo13::OpenSession3>([this](TELVOSESSION3* b) { return sessions.push_back(b->dwTimeout), S_OK; });
    server->on<&ITelvo::CloseSession>([this]() { return fail_close ? com::E_FAIL : S_OK; });
    server->on<&ITelvo3::firm_get>([this](vs_firm_t** out) { return *out = answer(firm), S_OK; });
    server->on<&ITelvo::faidlist_get>([this](vs_faidlist_t** out) {
      auto* list = answer(vs_faidlist_t{});
      list->vs_faidlist_t_len = static_cast<u_int>(faids.size());
      list->vs_faidlist_t_val = static_cast<vs_id_t*>(
          com::CoTaskMemAlloc(std::max(sizeof(vs_id_t) * (faids.size() + 1), answer_size)));
      for (size_t i = 0; i < faids.size(); ++i) list->vs_faidlist_t_val[i] = id(faids[i]);
      return *out = list, S_OK;
    });
    server->on<&ITelvo::zrnrinfovec_get>([this](vs_zrnrinfovec_get_arg_t* arg, vs_zrnrinfovec_t** out) {
      if (fail_read) return com::E_FAIL;
      return *out = answer(store[Where(arg->faid, arg->typ)]), S_OK;
    });
    server->on<&ITelvo::zrnrinfovec_set>([this](vs_zrnrinfovec_set_arg_t* arg, vs_bool_t** out) {
      if (fail_write) return com::E_FAIL;
      writes.push_back(Where(arg->faid, arg->typ));
      vs_zrnrinfovec_t& stored = store[writes.back()];
      vs_zrnrinfovec_t next{};
      int at = 0;
      for (int i = 0; i < 8; ++i) {
        const vs_zrnrinfo_t& given = arg->infovec.info[i];
        if (number_of(given).empty()) continue;
        next.info[at++] = number_of(given) == taken ? stored.info[i] : given;
      }
      stored = next;
      return *out = answer(vs_bool_true), S_OK;
    });
  }
  // An answer in task memory of at least `answer_size` bytes, which the dialog frees.
  template <class T>
  T* answer(const T& value) const {
    void* p = com::CoTaskMemAlloc(std::max(sizeof(T), answer_size));
    std::memcpy(p, &value, sizeof(T));
    return static_cast<T*>(p);
  }
  // Emergency numbers live with the first tenant whatever tenant is asked.
  std::pair<uint32_t, vs_zrnrtyp_t> Where(const vs_id_t& tenant, vs_zrnrtyp_t typ) const {
    return {typ == VS_ZRNRTYP_NOTRNR ? 100 : key(tenant), typ};
  }
  void put(uint32_t tenant, vs_zrnrtyp_t typ, const Numbers& numbers) {
    vs_zrnrinfovec_t v{};
    for (size_t i = 0; i < numbers.size(); ++i) {
      const std::string n = numbers[i].substr(0, numbers[i].find('=')), name = numbers[i].substr(numbers[i].find('=') + 1);
      std::memcpy(v.info[i].rnr.tlnrnr, n.data(), n.size());
      std::memcpy(v.info[i].name, name.data(), name.size());
    }
    store[{tenant, typ}] = v;
  }
  Numbers stored(uint32_t tenant, vs_zrnrtyp_t typ) {
    Numbers out;
    for (const auto& e : store[{tenant, typ}].info)
      if (!number_of(e).empty()) out.push_back(number_of(e) + "=" + name_of(e));
    return out;
  }
  // The fields of the active page, place by place, as "number=name" (empty places too).
  static Numbers shown(ui::PropertySheet& sheet) {
    Numbers out;
    for (int i = 0; i < kPlaces; ++i)
      out.push_back(sheet.active_page()->text(IDC_NUMBER_1 + i) + "=" + sheet.active_page()->text(IDC_NAME_1 + i));
    return out;
  }
  static void type(ui::PropertySheet& sheet, int place, const std::string& number, const std::string& name) {
    sheet.active_page()->set_text(IDC_NUMBER_1 + place, number);
    sheet.active_page()->set_text(IDC_NAME_1 + place, name);
  }

  com::HRESULT run(std::function<void(ui::PropertySheet&)> script, std::optional<uint32_t> start = std::nullopt,
                   std::string caption = "Central call numbers") {
    host.expect_sheet(std::move(caption), std::move(script));
    ComPtr<Ferovan::IFrvCentralNumberDialog> dialog;
    EXPECT_EQ(CreateZRnrDialog(nullptr, Ferovan::IFrvCentralNumberDialog::iid, dialog.put_void()), S_OK);
    if (start) dialog->SetStartPage(*start);
    return dialog->DoModal(0);
  }

  vs_firm_t firm{};
  std::vector<uint32_t> faids = {7, 8};
  std::map<std::pair<uint32_t, vs_zrnrtyp_t>, vs_zrnrinfovec_t> store;
  std::vector<std::pair<uint32_t, vs_zrnrtyp_t>> writes;
  std::string taken;
  std::vector<uint32_t> sessions;  // the wait each session was opened with
  bool fail_read = false, fail_write = false, fail_close = false;
  size_t answer_size = 0;
  bool use_scripted_host = true;  // uishot draws in its own host
  ui::ScriptedHost host;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  std::unique_ptr<frvtools::testing::OnlineSystem> online_;
};

}  // namespace centralnumsdlg_test
