// The IP-device dialog's test fixture over a fake server (the tests and uishot use it).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/addresses.h"
#include "frvtools/error.h"
#include "frvtools/server_choice.h"
#include "netdevdlg.h"
#include "platform/registry/test_support.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"

namespace netdevdlg_test {

namespace com = platform::com;
namespace ui = platform::ui;
using namespace frvtools_test;
using namespace frvnetdevdlg;

// The copy lives on the COM task heap, so whoever receives it releases it with CoTaskMemFree. It
// is bytewise and shallow: a pointer inside T is copied as it stands, so arrays hung off a record
// need their own allocation.
template <class T>
T* task_copy(const T& value) {
  auto* p = static_cast<T*>(com::CoTaskMemAlloc(sizeof(T)));
  std::memcpy(static_cast<void*>(p), &value, sizeof(T));
  return p;
}
// The number fills the first four bytes and the rest stay zero, so key_of(id_of(7)) gives 7 back.
inline vs_id_t id_of(uint32_t n) {
  vs_id_t id{};
  std::memcpy(id.id, &n, 4);
  return id;
}
// Reads the first four bytes only; ids that differ further on would share a key.
inline uint32_t key_of(const vs_id_t& id) {
  uint32_t k;
  std::memcpy(&k, id.id, 4);
  return k;
}
template <size_t N>
void put(char (&field)[N], const char* text) {
  // Clearing first leaves no tail of a longer earlier text. A text of N or more characters fills
  // the field without a terminator, so readers must bound their length as name_of does.
  std::memset(field, 0, N);
  std::memcpy(field, text, strnlen(text, N));
}
inline std::string name_of(const vs_iphwinfo4_t& r) { return std::string(r.name.iphwname, strnlen(r.name.iphwname, 32)); }

// A test calls system() before run(). The fake's handlers capture this fixture and read its fields
// at call time, so objects, failing_writes and with_connection can still change after system().
class DialogTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    if (use_scripted_host) {
      ui::set_language(ui::Lang::En);
      scope_ = std::make_unique<ui::HostScope>(host);
    }
  }
  void TearDown() override {
    // The registration was built from the server's unknown, so it is dropped before the server.
    registration_.reset();
    server_.reset();
    system_.reset();
    scope_.reset();
    if (use_scripted_host) ui::set_language(std::nullopt);
    CoreTest::TearDown();
  }
  // A system of `version` holding `objects` and the connection 7 "LAN" (none without
  // `with_connection`).
  void system(int version) {
    FRVOZKRELEASEINFO release{};
    // Versions count from 1 and the release index from 0. A failed assertion leaves only this
    // method, before any server is made.
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
    TelvoAnswers a;
    // Version 8 gives chain 8 and later 0; version 13 gives chain 10 and later 13.
    a.chain = version < 10 ? version : 10;
    a.later = version > 10 ? version : 0;
    server_ = make_fake<FakeTelvo>(a);
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo13::OpenSession3>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    server_->on<&ITelvo3::iphwtyplist_get_cand>([](vs_iphwtyplist_get_cand_arg_t*, vs_iphwtyplist_t** out) {
      auto* list = task_copy(vs_iphwtyplist_t{});
      list->vs_iphwtyplist_t_len = 2;
      list->vs_iphwtyplist_t_val = static_cast<vs_iphwtyp_t*>(com::CoTaskMemAlloc(2 * sizeof(vs_iphwtyp_t)));
      list->vs_iphwtyplist_t_val[0] = static_cast<vs_iphwtyp_t>(3);
      list->vs_iphwtyplist_t_val[1] = static_cast<vs_iphwtyp_t>(1);
      return *out = list, S_OK;
    });
    server_->on<&ITelvo5::ncsearch_begin2>([](vs_ncsearchfilter2_t*, vs_cookie_t** out) {
      return *out = task_copy(vs_cookie_t{}), S_OK;
    });
    server_->on<&ITelvo5::ncsearch_next2>([this](vs_ncsearch_next2_arg_t* arg, vs_ncsearchinfo2listinfo_t** out) {
      auto* answer = task_copy(vs_ncsearchinfo2listinfo_t{});
      // An empty cookie marks the first call, which returns LAN and a one-byte cookie. The call
      // with that cookie gets an empty list and an empty cookie, which ends the search.
      if (arg->cookie.cookie.cookie_len == 0 && with_connection) {
        answer->cookie.cookie.cookie_len = 1;
        answer->cookie.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
        answer->cookie.cookie.cookie_val[0] = 1;
        vs_ncinfo2_t nc{};
        nc.ncid = id_of(7);
        put(nc.name.ncname, "LAN");
        answer->ncinfo2list.vs_ncinfo2list_t_len = 1;
        answer->ncinfo2list.vs_ncinfo2list_t_val = task_copy(nc);
      }
      return *out = answer, S_OK;
    });
    server_->on<&ITelvo3::ncsearch_end>([](vs_cookie_t, vs_bool_t** out) { return *out = task_copy(vs_bool_t{1}), S_OK; });
    server_->on<&ITelvo11::iphwinfo4_get>([this](vs_id_t id, vs_iphwinfo4_t** out) {
      // at() throws for an unknown id, where operator[] would quietly add a blank record.
      return *out = task_copy(objects.at(key_of(id))), S_OK;
    });
    server_->on<&ITelvo11::iphwinfo4_set>([this](vs_iphwinfo4_t* in, vs_iphwinfo4_t** out) {
      // Recorded before the failure check, so writes also holds refused attempts. With
      // failing_writes at 2, three calls give three entries but only the third reaches objects.
      writes.push_back(*in);
      if (failing_writes > 0) {
        --failing_writes;
        // A ComError stops here, because the method reports failure through its HRESULT.
        try {
          FrvError(com::E_FAIL, "the name is in use");
        } catch (const com::ComError&) {
        }
        return com::E_FAIL;
      }
      objects[key_of(in->iphwid)] = *in;
      return *out = task_copy(*in), S_OK;
    });
    server_->on<&ITelvo5::iphwinfo2_default>([this](vs_iphwtyp_t type, vs_iphwinfo2_t** out) {
      defaults.push_back(type);
      vs_iphwinfo2_t r{};
      r.voipinfo.hwtyp = type;
      put(r.name.iphwname, "New device");
      return *out = task_copy(r), S_OK;
    });
    server_->on<&ITelvo5::iphw_create2>([this](vs_iphwinfo2_t* in, vs_iphwinfo2_t** out) {
      vs_iphwinfo2_t made = *in;
      // Each created object gets id 77 and is kept in created, not in objects; reading it back
      // through iphwinfo4_get needs an entry 77 there.
      made.iphwid = id_of(77);
      created.push_back(made);
      return *out = task_copy(made), S_OK;
    });
    system_ = make_online(release.uMajor, release.uMinor, 0x10042);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }
  // Adds the record, or overwrites just these fields of an existing one. The reference stays valid
  // as more objects are added, since std::map does not move its elements. Connection 7 matches the
  // LAN entry of the search.
  vs_iphwinfo4_t& object(uint32_t id, uint32_t type, const char* name, const char* mac) {
    vs_iphwinfo4_t& r = objects[id];
    r.iphwid = id_of(id);
    r.voipinfo.hwtyp = static_cast<vs_iphwtyp_t>(type);
    put(r.name.iphwname, name);
    EXPECT_TRUE(FrvParseMacAddress(mac, r.voipinfo.mac));
    r.voipinfo.ncid = id_of(7);
    return r;
  }
  // Runs the dialog over `ids` in `mode`; `script` works the sheet. The result of DoModal and
  // the records handed back.
  HRESULT run(std::vector<uint32_t> ids, int mode, ui::ScriptedHost::SheetScript script) {
    // The script must be queued before DoModal, which opens the sheet.
    host.expect_sheet("Properties of IP hardware", std::move(script));
    com::ComPtr<Ferovan::IFrvIphwDialog2> dialog;
    EXPECT_EQ(CreateIphwDialog(nullptr, Ferovan::IFrvIphwDialog2::iid, dialog.put_void()), S_OK);
    std::vector<vs_id_t> keys;
    for (uint32_t id : ids) keys.push_back(id_of(id));
    dialog->SetIphws(keys.data(), static_cast<int32_t>(keys.size()), mode);
    const HRESULT hr = dialog->DoModal(0);
    vs_iphwinfo4_t* records = nullptr;
    uint32_t count = 0;
    // Fetched whatever DoModal returned, so results can be checked after a cancel too. The array
    // belongs to the caller and is freed once copied.
    EXPECT_EQ(dialog->GetIphws4(&records, &count), S_OK);
    results.assign(records, records + count);
    com::CoTaskMemFree(records);
    return hr;
  }

  bool use_scripted_host = true;  // uishot draws through its own host
  ui::ScriptedHost host;
  std::map<uint32_t, vs_iphwinfo4_t> objects;
  // writes accumulates over several runs in one test, while results is replaced by each run.
  std::vector<vs_iphwinfo4_t> writes, results;
  std::vector<vs_iphwinfo2_t> created;
  std::vector<vs_iphwtyp_t> defaults;
  int failing_writes = 0;
  bool with_connection = true;
  com::ComPtr<FakeTelvo> server_;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
  std::unique_ptr<ui::HostScope> scope_;
};

}  // namespace netdevdlg_test
