// Common set-up of the call-barring tests: an online system of a chosen interface version whose
// FakeTelvo keeps trunk groups, released digit strings per (trunk group, level), tenant
// permissions and system features, and logs every write in order. The two dialog classes are
// registered in process, so the folders open the real dialogs.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "control.h"
#include "core_fixture.h"
#include "record_values.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/options.h"
#include "frvtools/server_choice.h"
#include "frvtools/test_support.h"
#include "general.h"
#include "platform/registry/test_support.h"
#include "release.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace barring_test {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace com = platform::com;
namespace ui = platform::ui;
using com::S_OK;

inline uint32_t word(const vs_id_t& id) {
  uint32_t n = 0;
  std::memcpy(&n, &id, 4);
  return n;
}

inline vs_bndlinfo_t group(uint32_t id, unsigned nr, vs_xltgtyp_t type) {
  vs_bndlinfo_t g{};
  g.bndlid = id_of(id);
  g.bndlnr = nr;
  g.xltgtyp = type;
  g.antyp = VS_ANTYP_AS;
  g.anzxltg = 1;
  return g;
}

// One write the fake received: "delete" or "append", trunk group, level and strings.
struct Write {
  std::string op;
  uint32_t bndl;
  int level;
  std::vector<std::string> strings;
  bool operator==(const Write&) const = default;
};
inline void PrintTo(const Write& w, std::ostream* os) {
  *os << w.op << " " << w.bndl << " L" << w.level << " {";
  for (const auto& s : w.strings) *os << s << ";";
  *os << "}";
}

class BarringTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    frvtools::testing::reset_options_cache();
    scope_ = std::make_unique<ui::HostScope>(host);
    // The folders open the real dialog classes, created in process.
    com::register_class_override(kReleaseClass);
    com::register_class_override(kGeneralClass);
  }
  void TearDown() override {
    com::unregister_class_override(kReleaseClass);
    com::unregister_class_override(kGeneralClass);
    registration_.reset();
    server_.reset();
    system_.reset();
    scope_.reset();
    CoreTest::TearDown();
  }

  void online(int version) {
    FRVOZKRELEASEINFO release{};
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
    TelvoAnswers a;
    a.chain = version < 10 ? version : 10;
    a.later = version > 10 ? version : 0;
    server_ = make_fake<FakeTelvo>(a);
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo13::OpenSession3>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    server_->on<&ITelvo::bndlidlist_get>([this](vs_xltgtyp_t type, vs_bndlidlist_t** out) {
      std::vector<vs_id_t> ids;
      for (const auto& g : groups)
        if (g.xltgtyp == type) ids.push_back(g.bndlid);
      *out = task_list<vs_bndlidlist_t>(ids);
      return S_OK;
    });
    server_->on<&ITelvo::bndlinfo_get>([this](vs_id_t id, vs_bndlinfo_t** out) {
      for (const auto& g : groups)
        if (word(g.bndlid) == word(id)) return *out = task_copy(g), S_OK;
      return com::E_INVALIDARG;
    });
    server_->on<&ITelvo::wkfreigzifflist_get>([this](vs_wkfreigzifflist_get_arg_t* arg, vs_wklist_t** out) {
      std::vector<vs_extrnr_t> records;
      for (const std::string& s : released[{word(arg->bndlid), arg->berstufe}])
        records.push_back(frvbarringdlg::RecordOf(s));
      *out = task_list<vs_wklist_t>(records);
      return S_OK;
    });
    auto write = [this](const char* op, vs_wkfreiginfo_t* in, vs_bool_t** out) {
      Write w{op, word(in->buendel), in->stufe, {}};
      for (u_int i = 0; i < in->extrnrlist.vs_extrnrlist_t_len; ++i)
        w.strings.push_back(frvbarringdlg::TextOfRecord(in->extrnrlist.vs_extrnrlist_t_val[i]));
      if (fail_writes) return com::E_FAIL;
      writes.push_back(w);
      auto& list = released[{w.bndl, w.level}];
      for (const std::string& s : w.strings)
        if (w.op == "append") {
          list.push_back(s);
        } else {
          list.erase(std::remove(list.begin(), list.end(), s), list.end());
        }
      *out = task_copy(vs_bool_true);
      return S_OK;
    };
    server_->on<&ITelvo::wkfreigziff_append>([write](vs_wkfreiginfo_t* in, vs_bool_t** out) { return write("append", in, out); });
    server_->on<&ITelvo::wkfreigziff_delete>([write](vs_wkfreiginfo_t* in, vs_bool_t** out) { return write("delete", in, out); });
    server_->on<&ITelvo::lminfo_get>([this](vs_lm_t* lm, vs_lminfo_t** out) {
      vs_lminfo_t f = features[*lm];
      f.lm = *lm;
      *out = task_copy(f);
      return S_OK;
    });
    server_->on<&ITelvo::lminfo_set>([this](vs_lminfo_t* in, vs_bool_t** out) {
      features[in->lm] = *in;
      feature_writes.push_back(in->lm);
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo6::wkvermamtsberinfo_get>([this](unsigned int tenant, vs_wkvermamtsberinfo_t** out) {
      vs_wkvermamtsberinfo_t r = tenants[tenant];
      r.fanr = tenant;
      *out = task_copy(r);
      return S_OK;
    });
    server_->on<&ITelvo6::wkvermamtsberinfo_set>([this](vs_wkvermamtsberinfo_t* in, vs_bool_t** out) {
      tenants[in->fanr] = *in;
      tenant_writes.push_back(*in);
      *out = task_copy(vs_bool_true);
      return S_OK;
    });
    system_ = make_online(release.uMajor, release.uMinor);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
    // Each arrangement is a system of its own.
    frvbarring::CurrentListContainer().Clear();
  }

  // A fresh digit-release dialog object for `ids` (all: for every trunk group).
  com::ComPtr<Ferovan::IFrvWahlkontrolleDialog> release_dialog(std::vector<uint32_t> ids, bool all) {
    com::ComPtr<Ferovan::IFrvWahlkontrolleDialog> d;
    EXPECT_EQ(frvbarringdlg::CWkDialog::create(nullptr, Ferovan::IFrvWahlkontrolleDialog::iid, d.put_void()), S_OK);
    std::vector<vs_id_t> v;
    for (uint32_t id : ids) v.push_back(id_of(id));
    d->AddTrunkGroups(v.data(), static_cast<int32_t>(v.size()), all ? 1 : 0, VS_WK_ZIFF_BEW_GRP_INTERN1);
    return d;
  }
  com::ComPtr<Ferovan::IFrvbarringgeneraldlg> general_dialog(uint32_t count, uint32_t tenant) {
    com::ComPtr<Ferovan::IFrvbarringgeneraldlg> d;
    EXPECT_EQ(frvbarringgeneraldlg::CWkAllgDialog::create(nullptr, Ferovan::IFrvbarringgeneraldlg::iid, d.put_void()), S_OK);
    d->SetTenants(count, tenant);
    return d;
  }

  // Leaves the host in place that was there before (uishot's own).
  void release_host() { scope_.reset(); }

  size_t calls(const char* name) const { return server_->count(name); }
  std::vector<std::string> call_names() const {
    std::vector<std::string> out;
    for (const auto& c : server_->calls()) out.push_back(c.name);
    return out;
  }

  std::vector<vs_bndlinfo_t> groups;
  std::map<std::pair<uint32_t, int>, std::vector<std::string>> released;  // (trunk group, level)
  std::vector<Write> writes;
  bool fail_writes = false;
  std::map<int, vs_lminfo_t> features;
  std::vector<int> feature_writes;
  std::map<unsigned, vs_wkvermamtsberinfo_t> tenants;
  std::vector<vs_wkvermamtsberinfo_t> tenant_writes;

  ui::ScriptedHost host;
  com::ComPtr<FakeTelvo> server_;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
  static inline const com::ClassInfo kReleaseClass{Ferovan::CLSID_FrvWahlkontrolleDialog, "", "", "", "Apartment",
                                                   &frvbarringdlg::CWkDialog::create, nullptr};
  static inline const com::ClassInfo kGeneralClass{Ferovan::CLSID_Frvbarringgeneraldlg, "", "", "", "Apartment",
                                                   &frvbarringgeneraldlg::CWkAllgDialog::create, nullptr};
};

}  // namespace barring_test
