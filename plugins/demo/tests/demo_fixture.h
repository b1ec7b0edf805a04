// The demo's tests and uishot fixture stand on an online system of interface version 10 whose fake
// service holds two timers (1 at 3 seconds, 12 at 50 milliseconds), answers 30 seconds as every
// timer's default and notes every write, which it takes or (accept false) refuses.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "demo.h"
#include "ferovan/folder_interfaces.h"
#include "ferovan/item_menu.h"
#include "ferovan/pidl.h"
#include "frvtools/testing/folder_rows.h"
#include "frvtools/testing/online_system.h"
#include "platform/registry/test_support.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/folder.h"
#include "record_values.h"
#include "ui/menu.h"
#include "ui/scripted_host.h"

namespace demo_test {

namespace shell = platform::shell;
namespace ui = platform::ui;
using namespace frvtools::testing;
using frvtools_test::task_copy;
using frvtools_test::task_list;
using platform::com::ComPtr;
using platform::com::E_FAIL;
using platform::com::HRESULT;
using platform::com::S_FALSE;
using platform::com::S_OK;

inline vs_zeitinfo_t timer(int type, unsigned value, vs_zeiteinheit_t unit) { return {static_cast<vs_zeiten_t>(type), value, unit}; }

class DemoTest : public frvtools_test::CoreTest {
 public:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    if (use_scripted_host) scope_ = std::make_unique<ui::HostScope>(host);
    online_ = std::make_unique<OnlineSystem>(10);
    FakeTelvo& t = *online_->telvo.get();
    t.on<&ITelvo2::zeitinfolist_get>([this](vs_zeitinfolist_t** out) {
      if (fail_reads) return E_FAIL;
      return *out = task_list<vs_zeitinfolist_t>(stored), S_OK;
    });
    t.on<&ITelvo2::zeitinfo_get>([this](vs_zeiten_t* type, vs_zeitinfo_t** out) {
      for (const vs_zeitinfo_t& s : stored)
        if (s.ttype == *type) return *out = task_copy(s), S_OK;
      return E_FAIL;
    });
    t.on<&ITelvo2::zeitinfo_default>([](vs_zeiten_t* type, vs_zeitinfodef_t** out) {
      vs_zeitinfodef_t preset{};
      preset.ttype = *type;
      preset.tdefvalue = 30;
      preset.tdefunit = VS_ZEIT_SEC;
      return *out = task_copy(preset), S_OK;
    });
    t.on<&ITelvo2::zeitinfo_set>([this](vs_zeitinfo_t* in, vs_bool_t** out) {
      writes.push_back(*in);
      if (accept)
        for (vs_zeitinfo_t& s : stored)
          if (s.ttype == in->ttype) s = *in;
      return *out = task_copy(accept ? vs_bool_true : vs_bool_false), S_OK;
    });
  }
  void TearDown() override {
    online_.reset();
    scope_.reset();
    CoreTest::TearDown();
  }

  ComPtr<Ferovan::IFrvShellFolder2> make_folder() {
    ComPtr<Ferovan::IFrvShellFolder2> folder;
    EXPECT_EQ(frvdemo::CreateDemoFolder(nullptr, Ferovan::IFrvShellFolder2::iid, folder.put_void()), S_OK);
    frvtools::testing::open_folder(folder.get());
    return folder;
  }
  // The command `id` of the menu of `items` (none: the background's), as a click on it invokes it.
  static HRESULT invoke(Ferovan::IFrvShellFolder2* folder, const std::vector<Ferovan::CPidl>& items, unsigned id) {
    ComPtr<shell::IContextMenu> menu;
    std::vector<shell::LPCITEMIDLIST> lists;
    for (const Ferovan::CPidl& item : items) lists.push_back(item.list());
    const HRESULT hr =
        lists.empty() ? folder->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void())
                      : folder->GetUIObjectOf(0, static_cast<platform::com::ULONG>(lists.size()), lists.data(),
                                              shell::IContextMenu::iid, nullptr, menu.put_void());
    EXPECT_EQ(hr, S_OK);
    ui::Menu popup;
    EXPECT_TRUE(platform::com::SUCCEEDED(menu->QueryContextMenu(popup, 0, 1, 0x7FFF, 0)));
    shell::CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = reinterpret_cast<const char*>(static_cast<uintptr_t>(id - Ferovan::kMenuCommandBase));
    return menu->InvokeCommand(&info);
  }
  size_t sessions() const { return online_->telvo->count("OpenSession") + online_->telvo->count("OpenSession2"); }

  bool use_scripted_host = true;
  ui::ScriptedHost host;
  std::unique_ptr<ui::HostScope> scope_;
  // Timer 1 at 3 seconds, timer 12 at 50 milliseconds; every default 30 seconds.
  std::vector<vs_zeitinfo_t> stored = {timer(1, 3, VS_ZEIT_SEC), timer(12, 50, VS_ZEIT_MS)};
  std::vector<vs_zeitinfo_t> writes;
  bool accept = true, fail_reads = false;
  std::unique_ptr<OnlineSystem> online_;
};

}  // namespace demo_test
