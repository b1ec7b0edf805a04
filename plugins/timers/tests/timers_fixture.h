// Common set-up of the system-timer tests and uishot fixture: the memory registry, a scripted
// host, and an online system of interface version 10 whose FakeTelvo holds timers 1 (audio,
// important) and 12 (monitoring), the limits zeitinfo_default answers for any timer, and a record
// of every zeitinfo_set.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "ferovan/folder_interfaces.h"
#include "ferovan/pidl.h"
#include "frvtools/server_choice.h"
#include "frvtools/testing/folder_rows.h"
#include "frvtools/testing/online_system.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/folder.h"
#include "record_values.h"
#include "timers.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace timers_test {

using namespace frvtools_test;
using namespace frvtimers;
namespace shell = platform::shell;
namespace ui = platform::ui;

inline vs_zeitinfo_t value(int type, unsigned v, vs_zeiteinheit_t unit) {
  return {static_cast<vs_zeiten_t>(type), v, unit};
}

// Tests steer the fake server through stored, limits and accept. The handlers set in SetUp capture
// this and read these fields on each call, so a test can still change them after the folder is
// open, and writes shows what reached the server.
class TimerTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    // The flag is read only here, so a derived fixture must clear it before it calls SetUp.
    if (use_scripted_host) scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(module_resources());
    // The mode is process-wide and a test may leave it false, so each set-up restores it.
    ImportantOnly() = true;
    online_ = std::make_unique<frvtools::testing::OnlineSystem>(10);
    server_ = online_->telvo;
    server_->on<&ITelvo2::zeitinfolist_get>([this](vs_zeitinfolist_t** out) {
      auto* list = static_cast<vs_zeitinfolist_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_zeitinfolist_t)));
      list->vs_zeitinfolist_t_len = static_cast<u_int>(stored.size());
      // The array is a block of its own beside the list header, so a receiver has two blocks to
      // free.
      list->vs_zeitinfolist_t_val =
          static_cast<vs_zeitinfo_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_zeitinfo_t) * stored.size()));
      std::copy(stored.begin(), stored.end(), list->vs_zeitinfolist_t_val);
      return *out = list, S_OK;
    });
    // This list stays empty whatever limits holds; only zeitinfo_default hands limits out.
    server_->on<&ITelvo2::zeitinfolist_default>([](vs_zeitinfodeflist_t** out) {
      auto* list = static_cast<vs_zeitinfodeflist_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_zeitinfodeflist_t)));
      list->vs_zeitinfodeflist_t_len = 0;
      list->vs_zeitinfodeflist_t_val = nullptr;
      return *out = list, S_OK;
    });
    server_->on<&ITelvo2::zeitinfo_default>([this](vs_zeiten_t* type, vs_zeitinfodef_t** out) {
      vs_zeitinfodef_t d = limits;
      // One set of limits serves every timer, so the copy takes the type that was asked for.
      d.ttype = *type;
      return *out = task_copy(d), S_OK;
    });
    server_->on<&ITelvo2::zeitinfo_set>([this](vs_zeitinfo_t* in, vs_bool_t** out) {
      // The write is recorded before accept is looked at, so a refused write counts too.
      writes.push_back(*in);
      if (accept) {
        for (auto& s : stored)
          if (s.ttype == in->ttype) s = *in;
      }
      // A refusal is a false answer with S_OK, not a failed call.
      return *out = task_copy(accept ? vs_bool_true : vs_bool_false), S_OK;
    });
    system_ = online_->system;
  }
  void TearDown() override {
    // The scopes end in reverse order of their creation, and the fixture's references to the fake
    // system go before the base class tears down.
    module_.reset();
    scope_.reset();
    online_.reset();
    server_.reset();
    system_.reset();
    CoreTest::TearDown();
  }

  ComPtr<Ferovan::IFrvShellFolder2> make_folder() {
    ComPtr<Ferovan::IFrvShellFolder2> folder;
    EXPECT_EQ(CreateZeitenFolder(nullptr, Ferovan::IFrvShellFolder2::iid, folder.put_void()), S_OK);
    frvtools::testing::open_folder(folder.get());
    return folder;
  }
  // With the initial data, index 0 is the audio heading and index 1 is timer 1.
  std::vector<Ferovan::CPidl> items(Ferovan::IFrvShellFolder2* folder) {
    return frvtools::testing::folder_items(folder, shell::SHCONTF_NONFOLDERS);
  }
  static std::string cell(Ferovan::IFrvShellFolder2* folder, const Ferovan::CPidl& item, int column) {
    return frvtools::testing::folder_cell(folder, item.list(), column);
  }
  // A command offset as the verb of an invocation.
  static const char* offset(uintptr_t n) { return reinterpret_cast<const char*>(n); }
  static HRESULT invoke(Ferovan::IFrvShellFolder2* folder, const Ferovan::CPidl& item, const char* verb) {
    ComPtr<shell::IContextMenu> menu;
    shell::LPCITEMIDLIST one[] = {item.list()};
    EXPECT_EQ(folder->GetUIObjectOf(0, 1, one, shell::IContextMenu::iid, nullptr, menu.put_void()), S_OK);
    shell::CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    // The verb is a name such as "properties" or a small number from offset: ID_SHOW_ALL - 32768
    // gives 4.
    info.lpVerb = verb;
    return menu->InvokeCommand(&info);
  }

  bool use_scripted_host = true;
  ui::ScriptedHost host;
  // Timer 1 (audio, important) at 3 seconds; its limits 1 s < value < 10 s.
  std::vector<vs_zeitinfo_t> stored = {value(1, 3, VS_ZEIT_SEC), value(12, 50, VS_ZEIT_MS)};
  // The default is 4 seconds; the empty types beside the maximum and minimum name no timer that
  // the bounds depend on.
  vs_zeitinfodef_t limits = {{}, 4, VS_ZEIT_SEC, {}, 10, VS_ZEIT_SEC, {}, 1, VS_ZEIT_SEC};
  // Grows over the whole test; clear it before counting the writes of a later step.
  std::vector<vs_zeitinfo_t> writes;
  bool accept = true;
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  std::unique_ptr<frvtools::testing::OnlineSystem> online_;
};

}  // namespace timers_test
