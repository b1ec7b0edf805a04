// The service-parameter tests' fixture: an online system of a given interface version whose
// server is a FakeTelvo holding the service parameters, the service-call check (feature 85), the
// sixteen service call numbers and the message dialer, recording what is written.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "ferovan/container.h"
#include "ferovan/folder_interfaces.h"
#include "frvtools/server_choice.h"
#include "frvtools/testing/folder_rows.h"
#include "frvtools/testing/online_system.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "record_values.h"
#include "serviceparams.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace serviceparams_test {

using namespace frvtools_test;
using namespace frvtools::testing;
using namespace frvserviceparams;
namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::S_OK;
using shell::LPITEMIDLIST;

inline constexpr uint32_t kAll = shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS;

inline vs_servicernrinfo_t number(uint32_t id, bool enabled, const char* rnr) {
  vs_servicernrinfo_t e{};
  std::memcpy(e.id.id, &id, 4);
  e.enabled = enabled ? vs_bool_true : vs_bool_false;
  std::memcpy(e.rnr.zielrnr, rnr, std::strlen(rnr));
  return e;
}

inline std::string text_of(const void* field, size_t n) { return FieldText(field, n); }

class ServiceParamsTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    if (use_scripted_host) scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(module_resources());
    std::memcpy(params.srnr.tlnrnr, "7788", 4);
    params.timeout = 150;
    params.activemodem = 1;
    feature.lm = VS_LM_SERVICEIDRNR_CHECK;
  }
  void TearDown() override {
    module_.reset();
    scope_.reset();
    online_.reset();
    server_.reset();
    CoreTest::TearDown();
  }

  // A system at interface `version`: ITelvo8 and later answer the new record, the older ones
  // the old record.
  void online(int version) {
    online_.reset();  // the last system ends before the next begins
    online_ = std::make_unique<frvtools::testing::OnlineSystem>(version);
    server_ = online_->telvo;
    server_->on<&ITelvo8::serviceparameter2_get>([this](vs_serviceparameter2_t** out) {
      return *out = task_copy(params), S_OK;
    });
    server_->on<&ITelvo8::serviceparameter2_set>([this](vs_serviceparameter2_t* in, vs_bool_t** out) {
      written.push_back(*in);
      if (fail_writes && fail_writes--) return com::E_FAIL;
      params = *in;
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo::serviceparameter_get>([this](vs_serviceparameter_t** out) {
      if (fail_reads) return com::E_FAIL;
      vs_serviceparameter_t old{};
      old.pwneu = params.pwneu;
      old.srnr = params.srnr;
      old.timeout = params.timeout;
      old.activemodem = params.activemodem;
      return *out = task_copy(old), S_OK;
    });
    server_->on<&ITelvo::serviceparameter_set>([this](vs_serviceparameter_t* in, vs_bool_t** out) {
      vs_serviceparameter2_t p = params;
      p.pwneu = in->pwneu;
      p.srnr = in->srnr;
      p.timeout = in->timeout;
      p.activemodem = in->activemodem;
      written.push_back(p);
      if (fail_writes && fail_writes--) return com::E_FAIL;
      params = p;
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo::lminfo_get>([this](vs_lm_t* lm, vs_lminfo_t** out) {
      EXPECT_EQ(*lm, VS_LM_SERVICEIDRNR_CHECK);
      return *out = task_copy(feature), S_OK;
    });
    server_->on<&ITelvo::lminfo_set>([this](vs_lminfo_t* in, vs_bool_t** out) {
      features_written.push_back(*in);
      feature = *in;
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo::sysparam_get>([](vs_sysparam_t p, unsigned int** out) {
      EXPECT_EQ(p, VS_SYSPARAM_MAX_ZIELRNR_LEN);
      return *out = task_copy(20u), S_OK;
    });
    server_->on<&ITelvo2::servicernrinfovec_get>([this](vs_servicernrinfovec_t** out) {
      return *out = task_copy(numbers), S_OK;
    });
    server_->on<&ITelvo2::servicernrinfovec_set>([this](vs_servicernrinfovec_t* in, vs_bool_t** out) {
      numbers_written.push_back(*in);
      numbers = *in;
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo2::pw_set>([this](vs_pw_set_arg_t* in, vs_bool_t** out) {
      passwords.push_back({text_of(in->pw.pwcrypted, 32), in->whichpw});
      if (fail_writes && fail_writes--) return com::E_FAIL;
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo5::mdinfo_get>([this](vs_id_t, vs_mdinfo_t** out) {
      if (!md_exists) return com::E_FAIL;
      return *out = task_copy(md), S_OK;
    });
    server_->on<&ITelvo5::mdinfo_default>([this](vs_mdinfo_t** out) {
      if (md_default_fails) return com::E_FAIL;
      return *out = task_copy(md_default), S_OK;
    });
    server_->on<&ITelvo5::mdinfo_set>([this](vs_mdinfo_t* in, vs_mdinfo_t** out) {
      md_calls.push_back("set");
      if (fail_writes && fail_writes--) return com::E_FAIL;
      md = *in;
      return *out = task_copy(md), S_OK;
    });
    server_->on<&ITelvo5::md_create>([this](vs_mdinfo_t* in, vs_mdinfo_t** out) {
      md_calls.push_back("create");
      if (fail_writes && fail_writes--) return com::E_FAIL;
      md = *in;
      md_exists = true;
      return *out = task_copy(md), S_OK;
    });
    system_ = online_->system;
    ClearRows();
  }

  ComPtr<shell::IShellFolder> folder() {
    ComPtr<shell::IShellFolder> f;
    EXPECT_EQ(CreateSpmFolder(nullptr, shell::IShellFolder::iid, f.put_void()), S_OK);
    ComPtr<shell::IPersistFolder> persist;
    f->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    LPITEMIDLIST self = MakeItem(99);
    persist->Initialize(self);
    shell::free_list(self);
    return f;
  }
  std::vector<Ferovan::CPidl> list(shell::IShellFolder* f) {
    return frvtools::testing::folder_items(f, kAll);
  }
  std::string cell(shell::IShellFolder* f, const Ferovan::CPidl& item, int column) {
    return frvtools::testing::folder_cell(f, item.list(), column);
  }
  // Each row as "item:name|contents".
  std::vector<std::string> rows(shell::IShellFolder* f) {
    std::vector<std::string> out;
    for (const auto& item : list(f))
      out.push_back(std::to_string(*ItemNumber(item.list())) + ":" + cell(f, item, 0) + "|" + cell(f, item, 1));
    return out;
  }
  com::HRESULT invoke(shell::IShellFolder* f, const std::vector<Ferovan::CPidl>& items, const char* verb) {
    ComPtr<shell::IContextMenu> menu;
    if (items.empty()) {
      EXPECT_EQ(f->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void()), S_OK);
    } else {
      std::vector<shell::LPCITEMIDLIST> lists;
      for (const auto& i : items) lists.push_back(i.list());
      EXPECT_EQ(f->GetUIObjectOf(0, static_cast<com::ULONG>(lists.size()), lists.data(), shell::IContextMenu::iid,
                                 nullptr, menu.put_void()),
                S_OK);
    }
    shell::CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = verb;
    return menu->InvokeCommand(&info);
  }

  vs_serviceparameter2_t params{};
  vs_lminfo_t feature{};
  vs_servicernrinfovec_t numbers{};
  vs_mdinfo_t md{}, md_default{};
  bool md_exists = true, md_default_fails = false, fail_reads = false;
  unsigned fail_writes = 0;
  std::vector<vs_serviceparameter2_t> written;
  std::vector<vs_lminfo_t> features_written;
  std::vector<vs_servicernrinfovec_t> numbers_written;
  std::vector<std::pair<std::string, vs_pwchoice_t>> passwords;
  std::vector<std::string> md_calls;
  ui::ScriptedHost host;
  bool use_scripted_host = true;  // false: dialogs go to the host already in place

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;
  std::unique_ptr<frvtools::testing::OnlineSystem> online_;
};

}  // namespace serviceparams_test
