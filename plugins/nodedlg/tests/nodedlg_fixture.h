// The set-up of the network-connection dialog's tests and uishot fixture: the memory registry,
// a scripted host, and a system of a chosen interface version whose FakeTelvo keeps the
// components (records of version 8) in `db`.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/server_choice.h"
#include "nodedlg.h"
#include "platform/registry/test_support.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"

namespace nodedlg_test {

namespace com = platform::com;
namespace ui = platform::ui;
using namespace frvtools_test;
using namespace frvnodedlg;

inline vs_id_t id_of(uint32_t n) {
  vs_id_t id{};
  std::memcpy(id.id, &n, 4);
  return id;
}
inline uint32_t key_of(const vs_id_t& id) {
  uint32_t k;
  std::memcpy(&k, id.id, 4);
  return k;
}
template <class T>
T* task_copy(const T& value) {
  auto* p = static_cast<T*>(com::CoTaskMemAlloc(sizeof(T)));
  std::memcpy(static_cast<void*>(p), &value, sizeof(T));
  return p;
}
template <size_t N>
inline void put(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::memcpy(field, text, strnlen(text, N));
}
template <size_t N>
inline std::string text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

inline vs_ncinfo3_t component(uint32_t id, const char* name, const char* dns1, const char* mask, const char* gateway) {
  vs_ncinfo3_t r{};
  r.ncid = id_of(id);
  put(r.name.ncname, name);
  put(r.dns1.ipaddr, dns1);
  put(r.dns2.ipaddr, "0.0.0.0");
  put(r.netmask.ipaddr, mask);
  put(r.defgw.ipaddr, gateway);
  put(r.tftpipadr.ipaddr, "0.0.0.0");
  r.ttl = 5;
  r.codecinfo_intern.codec = static_cast<vs_voipcodec_t>(1);
  r.codecinfo_intern.oblig = static_cast<vs_tristate_t>(1);
  return r;
}

// The interfaces a server of interface version `version` answers.
inline TelvoAnswers answers_of(int version, bool later = true) {
  TelvoAnswers a;
  a.chain = version < 10 ? version : 10;
  a.later = version > 10 && later ? version : 0;
  return a;
}

class NcDialogTest : public CoreTest {
 public:
  bool use_scripted_host = true;  // false: dialogs go to the host already in place

 public:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    if (use_scripted_host) ui::set_language(ui::Lang::En);  // uishot sets its own
    if (use_scripted_host) scope_ = std::make_unique<ui::HostScope>(host);
  }
  void TearDown() override {
    scope_.reset();
    registration_.reset();
    server_.reset();
    if (use_scripted_host) ui::set_language(std::nullopt);
    CoreTest::TearDown();
  }

  // An online (or offline) system of `version` whose server keeps `db` (the version-8 records).
  void online(int version, bool later = true, bool offline = false) {
    FRVOZKRELEASEINFO release{};
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
    server_ = make_fake<FakeTelvo>(answers_of(version, later));
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo13::OpenSession3>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    server_->on<&ITelvo3::tftpidlist_get>([](vs_tftpidlist_t** out) { return *out = task_copy(vs_tftpidlist_t{}), S_OK; });
    server_->on<&ITelvo6::bglist_get2>([](vs_bgmask2_t, vs_bglist_t** out) { return *out = task_copy(vs_bglist_t{}), S_OK; });
    server_->on<&ITelvo3::voipcodeclist_get_cand>([this](vs_voipcodeclist_get_cand_arg_t*, vs_voipcodeclist_t** out) {
      if (fail_codecs) return E_FAIL;
      auto* list = task_copy(vs_voipcodeclist_t{});
      list->vs_voipcodeclist_t_len = static_cast<u_int>(candidates.size());
      list->vs_voipcodeclist_t_val =
          static_cast<vs_voipcodec_t*>(com::CoTaskMemAlloc(sizeof(vs_voipcodec_t) * (candidates.size() + 1)));
      for (size_t i = 0; i < candidates.size(); ++i) list->vs_voipcodeclist_t_val[i] = static_cast<vs_voipcodec_t>(candidates[i]);
      return *out = list, S_OK;
    });
    server_->on<&ITelvo3::packetsizelist_get_cand>([](vs_voipcodec_t, vs_packetsizelist_t** out) {
      auto* list = task_copy(vs_packetsizelist_t{});
      list->vs_packetsizelist_t_len = 3;
      list->vs_packetsizelist_t_val = static_cast<unsigned*>(com::CoTaskMemAlloc(3 * sizeof(unsigned)));
      list->vs_packetsizelist_t_val[0] = 10;
      list->vs_packetsizelist_t_val[1] = 20;
      list->vs_packetsizelist_t_val[2] = 30;
      return *out = list, S_OK;
    });
    server_->on<&ITelvo8::ncinfo3_get>([this](vs_id_t id, vs_ncinfo3_t** out) {
      auto it = db.find(key_of(id));
      if (it == db.end()) return E_FAIL;
      return *out = task_copy(it->second), S_OK;
    });
    server_->on<&ITelvo8::ncinfo3_set>([this](vs_ncinfo3_t* in, vs_ncinfo3_t** out) {
      written.push_back(key_of(in->ncid));
      if (failing.count(key_of(in->ncid))) return E_FAIL;
      db[key_of(in->ncid)] = *in;
      return *out = task_copy(*in), S_OK;
    });
    server_->on<&ITelvo8::ncinfo3_default>([](vs_ncinfo3_t** out) {
      vs_ncinfo3_t r{};
      put(r.netmask.ipaddr, "255.255.255.0");
      return *out = task_copy(r), S_OK;
    });
    server_->on<&ITelvo8::nc_create3>([this](vs_ncinfo3_t* in, vs_ncinfo3_t** out) {
      vs_ncinfo3_t made = *in;
      made.ncid = id_of(99);
      db[99] = made;
      return *out = task_copy(made), S_OK;
    });
    system_ = offline ? make_current(make_system_info(test_id(3), u"Offline", true, release.uMajor, release.uMinor))
                      : make_online(release.uMajor, release.uMinor);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }

  com::ComPtr<Ferovan::IFrvNcDialog> dialog(std::vector<uint32_t> ids) {
    com::ComPtr<Ferovan::IFrvNcDialog> d;
    EXPECT_EQ(CreateNcDialog(nullptr, Ferovan::IFrvNcDialog::iid, d.put_void()), S_OK);
    std::vector<vs_id_t> list;
    for (uint32_t id : ids) list.push_back(id_of(id));
    EXPECT_EQ(d->SetComponents(list.data(), static_cast<int32_t>(list.size())), S_OK);
    return d;
  }
  static std::vector<vs_ncinfo2_t> results(Ferovan::IFrvNcDialog* d) {
    vs_ncinfo2_t* records = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(d->GetComponents2(&records, &count), S_OK);
    std::vector<vs_ncinfo2_t> out(records, records + count);
    com::CoTaskMemFree(records);
    return out;
  }

  ui::ScriptedHost host;
  std::map<uint32_t, vs_ncinfo3_t> db;
  std::vector<uint32_t> written;
  std::set<uint32_t> failing;
  std::vector<int> candidates = {1, 2, 3, 4, 5, 10};
  bool fail_codecs = false;
  com::ComPtr<FakeTelvo> server_;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
  std::unique_ptr<ui::HostScope> scope_;
};

}  // namespace nodedlg_test
