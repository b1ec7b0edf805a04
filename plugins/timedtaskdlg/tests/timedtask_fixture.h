// Common set-up of the timed-task dialog tests: an online system of a chosen interface version
// whose FakeTelvo keeps the task list and the switch mask and logs every write.
#pragma once

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/options.h"
#include "frvtools/server_choice.h"
#include "platform/registry/test_support.h"
#include "record_values.h"
#include "timedtask.h"
#include "ui/scripted_host.h"

namespace timedtask_test {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace com = platform::com;
namespace ui = platform::ui;
using com::S_FALSE;
using com::S_OK;
using namespace frvtimedtaskdlg;

// Builds task records and runs the dialog against a FakeTelvo whose state is the fixture's own
// tasks, mask and flags. A test calls Start with the version it wants, may still change tasks,
// mask or flags afterwards because the handlers read them at each call, then queues a sheet script
// with expect and calls run. Task writes go through Store, which updates tasks and adds an entry
// to log for the test to compare. TearDown undoes the set-up, so a test may call it and SetUp
// again between passes.
inline vs_ztrginfoX_t task(vs_ztrgtyp_t type, int grp, int fanr, int schalt, int num, int dwsp, unsigned h = 0,
                           unsigned m = 0, unsigned s = 0, int von = 0, int bis = 0, unsigned var = 0) {
  vs_ztrginfoX_t t{};
  t.ztrgtyp = type;
  t.grp = grp;
  t.fanr = fanr;
  t.schalt = static_cast<vs_ztrgschalt_t>(schalt);
  t.dwspnum = num;
  t.dwsp = static_cast<vs_ztrgdwsp_t>(dwsp);
  t.var = var;
  t.intervall.uhrzeit = {h, m, s};
  t.intervall.von = static_cast<vs_wday_t>(von);
  t.intervall.bis = static_cast<vs_wday_t>(bis);
  return t;
}
// Trunk authorisation, DDI barring, call variant and reset records.
inline vs_ztrginfoX_t trunk(int grp, int schalt, unsigned h = 0, unsigned m = 0, int von = 0, int bis = 0) {
  return task(VS_ZTRGTYP_AMTSBERECHTIGUNG, grp, 0, schalt, 0, 0, h, m, 0, von, bis);
}
inline vs_ztrginfoX_t ddi(int grp, int num, int dwsp, unsigned h = 0, unsigned m = 0, int von = 0, int bis = 0) {
  return task(VS_ZTRGTYP_DURCHWAHLSPERRE, grp, 0, 0, num, dwsp, h, m, 0, von, bis);
}
inline vs_ztrginfoX_t variant(int tenant, int schalt, unsigned h = 0, int von = 0, int bis = 0, unsigned var = 0) {
  return task(VS_ZTRGTYP_ANRUFVARIANTE, 0, tenant, schalt, 0, 0, h, 0, 0, von, bis, var);
}
inline vs_ztrginfoX_t reset(unsigned h = 0, unsigned m = 0, int von = 0, int bis = 0, unsigned once = 0) {
  vs_ztrginfoX_t t = task(VS_ZTRGTYP_RESET, 0, 0, 0, 0, 0, h, m, 0, von, bis);
  t.einmaldatum = once;
  return t;
}
// Every task the pages edit, unprogrammed, for tenant 1 to 4 (and a callback-deletion task).
inline std::vector<vs_ztrginfoX_t> all_tasks() {
  // The order fixes the positions that tests compare in the log: trunk records 0 to 3, DDI 4 to
  // 15, call variants 16 to 47, callback deletion 48, reset 49. For example variant(3, 2) is at 16
  // + 2 * 8 + 1 = 33.
  std::vector<vs_ztrginfoX_t> out;
  for (int g = 1; g <= 2; ++g)
    for (int s = 1; s <= 2; ++s) out.push_back(trunk(g, s));
  for (int g = 1; g <= 2; ++g)
    for (int n = 1; n <= 3; ++n)
      for (int d = 1; d <= 2; ++d) out.push_back(ddi(g, n, d));
  for (int t = 1; t <= 4; ++t)
    for (int s = 1; s <= 8; ++s) out.push_back(variant(t, s, 0, 0, 0, 1));
  out.push_back(task(VS_ZTRGTYP_RRUFLOESCHEN, 0, 0, 0, 0, 0, 3));
  out.push_back(reset());
  return out;
}

class TimedTaskTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    frvtools::testing::reset_options_cache();
    if (use_scripted_host) scope_ = std::make_unique<ui::HostScope>(host);
    const char* tz = std::getenv("TZ");
    // The leading = tells a TZ that was set but empty (stored as "=") from one that was not set
    // (stored as "").
    saved_tz_ = tz ? std::string("=") + tz : "";
    tasks = all_tasks();
  }
  // The server and the system; called by each test (or fixture) after choosing version and
  // interface.
  void Start(unsigned version = 10, bool telvo13 = false) {
    FRVOZKRELEASEINFO release{};
    for (size_t i = 0; FrvGetOzkReleaseInfo(i, release) == S_OK; ++i)
      if (release.uTelvoVersion == version) break;
    TelvoAnswers a;
    // Versions from 10 up share the same chain, so the version alone does not bring ITelvo13:
    // Start(13) gives chain 10 and later 0, Start(13, true) gives chain 10 and later 13.
    a.chain = version < 10 ? static_cast<int>(version) : 10;
    a.later = telvo13 ? 13 : 0;
    server_ = make_fake<FakeTelvo>(a);
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo13::OpenSession3>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    server_->on<&ITelvo::ztrginfolist_get>([this](vs_ztrgtyp_t type, vs_ztrginfolist_t** out) {
      std::vector<vs_ztrginfo_t> list;
      for (const auto& t : tasks)
        if (type == VS_ZTRGTYP_NONE || t.ztrgtyp == type) {
          vs_ztrginfo_t r;
          // Only the first 48 bytes fit the older record, so einmaldatum is left out of this list.
          std::memcpy(&r, &t, sizeof r);
          list.push_back(r);
        }
      return *out = task_list<vs_ztrginfolist_t>(list), S_OK;
    });
    server_->on<&ITelvo::ztrginfo_set>([this](vs_ztrginfo_t* in, vs_ztrginfo_t** out) {
      // Failing before Store means a refused write neither changes tasks nor appears in the log.
      if (fail_set) return com::E_FAIL;
      // Zeroed first, because the 48 bytes copied below do not reach einmaldatum.
      vs_ztrginfoX_t r{};
      std::memcpy(&r, in, sizeof *in);
      Store(r, false);
      return *out = task_copy(*in), S_OK;
    });
    server_->on<&ITelvo13::ztrginfo2list_get>([this](vs_ztrgtyp_t type, vs_ztrginfo2list_t** out) {
      std::vector<vs_ztrginfo2_t> list;
      for (const auto& t : tasks)
        if (type == VS_ZTRGTYP_NONE || t.ztrgtyp == type) {
          vs_ztrginfo2_t r;
          // Here the record has the full 52 bytes, so the one-time moment travels with it.
          std::memcpy(&r, &t, sizeof r);
          list.push_back(r);
        }
      return *out = task_list<vs_ztrginfo2list_t>(list), S_OK;
    });
    server_->on<&ITelvo13::ztrginfo2_set>([this](vs_ztrginfo2_t* in, vs_ztrginfo2_t** out) {
      if (fail_set) return com::E_FAIL;
      vs_ztrginfoX_t r;
      std::memcpy(&r, in, sizeof r);
      Store(r, true);
      return *out = task_copy(*in), S_OK;
    });
    server_->on<&ITelvo::ztrginfoex_get>([this](vs_ztrginfoex_t** out) { return *out = task_copy(mask), S_OK; });
    server_->on<&ITelvo::ztrginfoex_set>([this](vs_ztrginfoex_t* in, vs_ztrginfoex_t** out) {
      log.push_back("mask " + std::to_string(in->ztrginfoexmask));
      mask = *in;
      return *out = task_copy(*in), S_OK;
    });
    server_->on<&ITelvo::lminfo_get>([this](vs_lm_t* lm, vs_lminfo_t** out) {
      // A failed read returns before the log entry, so the log stays empty.
      if (fail_lm) return com::E_FAIL;
      vs_lminfo_t info{};
      info.lm = *lm;
      // Feature 88 follows tenants_separated and 89 follows per_tenant_calls; any other number
      // reads as disabled.
      info.enabled = (*lm == 88 && tenants_separated) || (*lm == 89 && per_tenant_calls) ? vs_bool_true : vs_bool_false;
      log.push_back("lm " + std::to_string(static_cast<int>(*lm)));
      return *out = task_copy(info), S_OK;
    });
    system_ = make_online(release.uMajor, release.uMinor);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }
  void TearDown() override {
    // The dialog goes first, while the server and the class registration it was used with still
    // exist; the host scope goes last of these.
    dialog_.reset();
    registration_.reset();
    server_.reset();
    system_.reset();
    scope_.reset();
    if (saved_tz_.empty())
      ::unsetenv("TZ");
    else
      ::setenv("TZ", saved_tz_.c_str() + 1, 1);
    ::tzset();
    CoreTest::TearDown();
  }
  // Takes effect for the whole process until TearDown puts the saved TZ back.
  void UseTimeZone(const char* tz) {
    ::setenv("TZ", tz, 1);
    ::tzset();
  }

  // The dialog object of this test (made on first use), opened on `page` for `tenant`.
  Ferovan::IFrvZtrgDialog* dialog() {
    // One object serves every run of a test, so edits held by the dialog carry over to the next
    // run; a test that needs a fresh read creates its own object.
    if (!dialog_) {
      EXPECT_EQ(CZtrgDialog::create(nullptr, Ferovan::IFrvZtrgDialog::iid, dialog_.put_void()), S_OK);
    }
    return dialog_.get();
  }
  HRESULT run(int page = 0, int tenant = 1) {
    dialog()->SetStartPage(page);
    dialog()->SetTenant(tenant);
    return dialog()->DoModal(0);
  }
  // The sheet played by `script`.
  void expect(ui::ScriptedHost::SheetScript script) { host.expect_sheet("Properties of time tasks", std::move(script)); }

  vs_ztrginfoX_t* find(const vs_ztrginfoX_t& key) {
    // Works on a copy because FindTimedTask overwrites its key on a match. The pointer returned
    // leads into tasks and is invalid once tasks is assigned anew.
    vs_ztrginfoX_t k = key;
    const size_t at = FindTimedTask(tasks, k);
    return at == tasks.size() ? nullptr : &tasks[at];
  }

  std::vector<vs_ztrginfoX_t> tasks;
  vs_ztrginfoex_t mask{};
  // Entries in call order, such as "set 1@0", "set2 5@49", "mask 5" or "lm 88". SetUp refills
  // tasks but does not clear this.
  std::vector<std::string> log;
  bool fail_set = false, fail_lm = false;
  bool tenants_separated = false, per_tenant_calls = false;

  // Must be set to false before SetUp runs, which is where the scope for host is made.
  bool use_scripted_host = true;
  ui::ScriptedHost host;
  com::ComPtr<FakeTelvo> server_;

 private:
  // A written record replaces the one with its key; the log names type and position.
  void Store(const vs_ztrginfoX_t& r, bool whole) {
    vs_ztrginfoX_t key = r;
    const size_t at = FindTimedTask(tasks, key);
    // Logged before the check for a match: with the 50 standard tasks, a record without a match
    // shows as @50 and changes nothing.
    log.push_back(std::string(whole ? "set2 " : "set ") + std::to_string(static_cast<int>(r.ztrgtyp)) + "@" +
                  std::to_string(at));
    if (at == tasks.size()) return;
    // A 48-byte write cannot carry the moment, so the one already stored is kept instead of the
    // zero in r.
    const unsigned kept = tasks[at].einmaldatum;
    tasks[at] = r;
    if (!whole) tasks[at].einmaldatum = kept;
  }

  std::string saved_tz_;
  std::unique_ptr<ui::HostScope> scope_;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
  com::ComPtr<Ferovan::IFrvZtrgDialog> dialog_;
};

}  // namespace timedtask_test
