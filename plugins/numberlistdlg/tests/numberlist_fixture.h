// Common set-up of the MSN table tests: an online system of interface version 10 whose
// FakeTelvo keeps one trunk group's MSN table and logs its writes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/options.h"
#include "frvtools/record_text.h"
#include "frvtools/server_choice.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/online_system.h"
#include "numberlist.h"
#include "platform/registry/test_support.h"
#include "record_values.h"
#include "ui/dialog.h"
#include "ui/scripted_host.h"

namespace numberlist_test {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace com = platform::com;
namespace ui = platform::ui;
using com::S_FALSE;
using com::S_OK;
using namespace frvnumberlistdlg;

// The record starts zeroed, so a field not set here reaches the dialog as zero.
inline vs_msnziel_t entry(uint32_t id, const char* msn, const char* internal, bool def = false) {
  vs_msnziel_t e{};
  e.msnid = id_of(id);
  put(e.msn.msn, msn);
  put(e.int_ziel.tlnrnr, internal);
  e.def_msn = def ? vs_bool_true : vs_bool_false;
  return e;
}

// The server handlers capture the fixture and read its members at each call. A test can therefore
// change table, maximum, check_flags or fail_sysparam while the sheet is open, and the next call
// sees the new value.
class MsnTableTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    frvtools::testing::reset_options_cache();
    // The flag is read only here, so a derived fixture that wants another host must clear it
    // before SetUp runs.
    if (use_scripted_host) scope_ = std::make_unique<ui::HostScope>(host);
    online_ = std::make_unique<frvtools::testing::OnlineSystem>(10);
    server_ = online_->telvo;
    server_->on<&ITelvo::sysparam_get>([this](vs_sysparam_t, unsigned** out) {
      if (fail_sysparam) return com::E_FAIL;
      // The comma expression fills the out pointer first and then yields S_OK as the result of the
      // handler.
      return *out = task_copy(maximum), S_OK;
    });
    server_->on<&ITelvo5::msnzielinfolist_get>([this](vs_id_t*, vs_msnziellist_t** out) {
      return *out = task_list<vs_msnziellist_t>(table), S_OK;
    });
    server_->on<&ITelvo5::msnziel_check>([this](vs_msnziel_check_arg_t, unsigned** out) {
      return *out = task_copy(check_flags), S_OK;
    });
    // The log names the MSN, while the entry to replace is found by its id. An id that is not in
    // the table is logged and changes nothing.
    server_->on<&ITelvo5::msnzielinfo_set>([this](vs_msnziel_t* in, vs_bool_t** out) {
      log.push_back("set " + frvtools::record_text(in->msn.msn));
      for (auto& e : table)
        if (number_of(e.msnid) == number_of(in->msnid)) e = *in;
      return *out = task_copy(vs_bool_true), S_OK;
    });
    // Deletions are logged by id, since the call carries no MSN: entry 2 gives "delete 2".
    server_->on<&ITelvo5::msnziel_delete>([this](vs_id_t* id, vs_bool_t** out) {
      log.push_back("delete " + std::to_string(number_of(*id)));
      std::erase_if(table, [&](const vs_msnziel_t& e) { return number_of(e.msnid) == number_of(*id); });
      return *out = task_copy(vs_bool_true), S_OK;
    });
    // The id sent by the dialog is replaced by the next free one, from 50 up, which keeps created
    // entries apart from the low ids the tests use.
    server_->on<&ITelvo5::msnziel_create>([this](vs_msnziel_create_arg_t* in, vs_msnziel_t** out) {
      log.push_back("create " + frvtools::record_text(in->msnziel.msn.msn));
      vs_msnziel_t e = in->msnziel;
      e.msnid = id_of(next_id++);
      table.push_back(e);
      return *out = task_copy(e), S_OK;
    });
    system_ = online_->system;
  }
  void TearDown() override {
    online_.reset();
    server_.reset();
    system_.reset();
    scope_.reset();
    CoreTest::TearDown();
  }

  // Returns only when the sheet has closed, so the expected sheets must be queued before the call.
  HRESULT run(bool set = true) {
    com::ComPtr<Ferovan::IFrvMsnTabelleDialog> d;
    EXPECT_EQ(CMsnTabelleDialog::create(nullptr, Ferovan::IFrvMsnTabelleDialog::iid, d.put_void()), S_OK);
    if (set) d->SetBndlId(id_of(7));
    return d->DoModal(0);
  }
  // The entry dialog filled with `msn` and `internal`, then OK.
  void enter(const char* msn, const char* internal, bool def = false) {
    // This only queues the script, so it must come before the click that opens the dialog. The
    // lambda keeps the bare pointers, and the texts must live until then, as literals do.
    host.expect_dialog(IDD_ENTRY, [msn, internal, def](ui::Dialog& d) {
      EXPECT_FALSE(d.is_enabled(ui::IDOK));  // disabled at start
      d.type(IDC_MSN, msn);
      d.type(IDC_INTERNAL, internal);
      if (def) d.click(IDC_DEFAULT);
      d.click(ui::IDOK);
    });
  }

  std::vector<vs_msnziel_t> table;
  std::vector<std::string> log;
  unsigned maximum = 10;
  // With this word CheckAnswer returns 0, so entries pass unless a test changes it.
  unsigned check_flags = 0x1;
  bool fail_sysparam = false;
  uint32_t next_id = 50;

  bool use_scripted_host = true;
  ui::ScriptedHost host;
  com::ComPtr<FakeTelvo> server_;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<frvtools::testing::OnlineSystem> online_;
};

}  // namespace numberlist_test
