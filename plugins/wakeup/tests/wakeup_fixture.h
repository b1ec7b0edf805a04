// Common set-up of the wake-up plug-in's tests and pictures: the memory registry, a scripted
// host and an online system of a chosen interface version whose server is a FakeTelvo answering
// the wake-up settings, the interface records and the lookups from records the test arranges.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "ferovan/folder_interfaces.h"
#include "folders.h"
#include "frvtools/server_choice.h"
#include "frvtools/sysparams.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "record_values.h"
#include "ui/resources.h"
#include "frvtools/testing/efs_announcements.h"
#include "frvtools/testing/efs_fake.h"
#include "frvtools/testing/folder_rows.h"
#include "frvtools/testing/online_system.h"
#include "ui/scripted_host.h"
#include "wakeup.h"

namespace wakeup_test {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using frvifpar::Record;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;
using com::S_OK;
using frvwakeup::CurrentInterfaceContainer;
using frvwakeup::CurrentRootContainer;
using frvwakeup::InterfaceCount;
using frvwakeup::InterfaceMaximum;

inline constexpr uint32_t kAll = shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS;

inline Record interface_record(uint32_t ifid, vs_iftyp_t typ, uint32_t ra, uint32_t eb, uint32_t purposes,
                        vs_ifart_t art = VS_IFART_DRUCKER) {
  Record r{};
  auto& h = r.ifpar3;
  h.ifid = ifid;
  h.typ = typ;
  h.ra = ra;
  h.eb = eb;
  h.art = art;
  h.applikationen = purposes;
  h.ifstate = VS_IFSTATE_OK;
  h.formwecken = static_cast<vs_ifwecken_t>(1);
  h.baudrate = VS_BAUD_9600;
  h.leerzeichen = 2;
  h.leerzeilen = 1;
  return r;
}

class WakeUpTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    frvtools::testing::reset_sysparam_cache();
    if (use_scripted_host) scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(frvwakeup::module_resources());
    InterfaceCount() = 0;
    InterfaceMaximum() = 0;
  }
  void TearDown() override {
    module_.reset();
    scope_.reset();
    online_.reset();
    efs_.reset();
    server_.reset();
    CoreTest::TearDown();
  }

  void online(int version) {
    online_.reset();  // the last system ends before the next begins
    online_ = std::make_unique<frvtools::testing::OnlineSystem>(version);
    server_ = online_->telvo;
    server_->on<&ITelvo5::appwecken2_get>([this](vs_appwecken2_t** out) { return *out = task_copy(settings), S_OK; });
    server_->on<&ITelvo5::appwecken2_default>([this](vs_appwecken2_t** out) { return *out = task_copy(defaults), S_OK; });
    server_->on<&ITelvo5::appwecken2_set>([this](vs_appwecken2_t* in, vs_bool_t** out) {
      written.push_back(*in);
      if (fail_set) return E_FAIL;
      settings = *in;
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo::appwecken_get>([this](vs_appwecken_t** out) {
      vs_appwecken_t narrow;
      std::memcpy(&narrow, &settings, sizeof narrow);
      return *out = task_copy(narrow), S_OK;
    });
    server_->on<&ITelvo::appwecken_set>([this](vs_appwecken_t* in, vs_bool_t** out) {
      narrow_written.push_back(*in);
      std::memcpy(&settings, in, sizeof *in);
      return *out = task_copy(vs_bool_true), S_OK;
    });
    // the languages of the time announcement come from the test file system
    efs_ = std::make_unique<frvtools::testing::EfsFake>(*server_.get());
    auto& time = efs_->area<frvtools::testing::EfsTimeLanguages>();
    for (vs_language_t l : languages) time.add(l);
    server_->on<&ITelvo4::rnrinfo_get>([this](vs_tlnrnr_t* number, vs_rnrinfo_t** out) {
      vs_rnrinfo_t r{};
      if (std::string(number->tlnrnr, strnlen(number->tlnrnr, 4)) == "123") {
        r.rnrtyp = VS_RNRINFOTYP_EG;
        std::memcpy(r.bez.bez, "Reception", 9);
        r.egtyphw = terminal_hardware;
      }
      return *out = task_copy(r), S_OK;
    });
    server_->on<&ITelvo::rnrtyp_get>([](vs_rnrtyp_get_arg_t arg, unsigned int** out) {
      const bool known = std::string(arg.tlnrnr.tlnrnr, strnlen(arg.tlnrnr.tlnrnr, 4)) == "123";
      return *out = task_copy(known ? 0x20u & arg.rnrtypmask : 0u), S_OK;
    });
    server_->on<&ITelvo10::rnrtyp_get2>([](vs_rnrtyp_get2_arg_t arg, vs_rnrtypmask_t** out) {
      vs_rnrtypmask_t m{};
      const bool known = std::string(arg.tlnrnr.tlnrnr, strnlen(arg.tlnrnr.tlnrnr, 4)) == "123";
      m.rnrtypmask = known ? 0x20u & arg.rnrtypmask : 0u;
      return *out = task_copy(m), S_OK;
    });
    server_->on<&ITelvo::eginfo_find>([this](vs_tlnrnr_t*, vs_eginfo_t** out) {
      vs_eginfo_t e{};
      e.egtyphw = terminal_hardware;
      return *out = task_copy(e), S_OK;
    });
    server_->on<&ITelvo::sysparam_get>([this](vs_sysparam_t p, unsigned int** out) {
      *out = task_copy(p == VS_SYSPARAM_MAX_IFPAR_VAL    ? interface_maximum
                       : p == VS_SYSPARAM_MASK_IFPAR_VAL ? interface_mask
                       : p == VS_SYSPARAM_MAX_TLNRNR_LEN ? 4u
                                                         : 0u);
      return S_OK;
    });
    auto modules = [this](vs_bglist_t** out) {
      auto* list = task_copy(vs_bglist_t{});
      list->vs_bglist_t_len = static_cast<u_int>(boards.size());
      list->vs_bglist_t_val = static_cast<vs_bg_t*>(com::CoTaskMemAlloc(sizeof(vs_bg_t) * (boards.size() + 1)));
      if (!boards.empty()) std::memcpy(list->vs_bglist_t_val, boards.data(), sizeof(vs_bg_t) * boards.size());
      return *out = list, S_OK;
    };
    server_->on<&ITelvo2::bglist_get>([modules](unsigned, vs_bglist_t** out) { return modules(out); });
    server_->on<&ITelvo6::bglist_get2>([modules](vs_bgmask2_t, vs_bglist_t** out) { return modules(out); });
    script_interfaces<&ITelvo3::ifparlist3_get, &ITelvo3::ifpar3_get, &ITelvo3::ifpar3_set, &ITelvo3::ifpar3_create,
                      &ITelvo3::ifpar3_delete, &ITelvo3::ifpar3_default, vs_ifpar3_t, vs_ifparlist3_t>();
    system_ = online_->system;
    CurrentRootContainer().Clear();
    CurrentInterfaceContainer().Clear();
  }

  // The interface operations over `interfaces`: get finds the interface at the record's place
  // when asked with ifid 0, delete takes the purposes it names away.
  template <auto List, auto Get, auto Set, auto Create, auto Delete, auto Default, class R, class L>
  void script_interfaces() {
    auto narrow = [](const Record& r) {
      R out;
      std::memcpy(static_cast<void*>(&out), &r, sizeof out);
      return out;
    };
    server_->on<List>([this, narrow](L** out) {
      auto* list = task_copy(L{});
      auto& [count, items] = *list;
      count = static_cast<u_int>(interfaces.size());
      items = static_cast<R*>(com::CoTaskMemAlloc(sizeof(R) * (interfaces.size() + 1)));
      size_t i = 0;
      for (const auto& [id, r] : interfaces) items[i++] = narrow(r);
      return *out = list, S_OK;
    });
    server_->on<Get>([this, narrow](R* in, R** out) {
      Record found{};
      for (const auto& [id, r] : interfaces) {
        const auto& h = r.ifpar3;
        if (in->ifid ? h.ifid == in->ifid : h.typ == in->typ && h.ra == in->ra && h.eb == in->eb) found = r;
      }
      return *out = task_copy(narrow(found)), S_OK;
    });
    server_->on<Set>([this](R* in, vs_bool_t** out) {
      Record& r = interfaces[in->ifid];
      std::memcpy(static_cast<void*>(&r), in, sizeof *in);
      ++interface_writes;
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<Create>([this](R* in, R** out) {
      Record r = frvifpar::Widen(in, sizeof *in);
      r.ifpar3.ifid = interfaces.empty() ? 1 : interfaces.rbegin()->first + 1;
      interfaces[r.ifpar3.ifid] = r;
      ++creates;
      R made;
      std::memcpy(static_cast<void*>(&made), &r, sizeof made);
      return *out = task_copy(made), S_OK;
    });
    server_->on<Delete>([this](R* in, vs_bool_t** out) {
      auto it = interfaces.find(in->ifid);
      if (it != interfaces.end()) {
        it->second.ifpar3.applikationen &= ~in->applikationen;
        if (!it->second.ifpar3.applikationen) interfaces.erase(it);
      }
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<Default>([](R* in, R** out) {
      R d{};
      d.typ = in->typ;
      d.art = in->art;
      d.baudrate = VS_BAUD_9600;
      d.leerzeichen = 3;
      d.leerzeilen = 2;
      return *out = task_copy(d), S_OK;
    });
  }

  ComPtr<shell::IShellFolder> root() {
    ComPtr<shell::IShellFolder> folder;
    EXPECT_EQ(frvwakeup::CreateRootFolder(nullptr, shell::IShellFolder::iid, folder.put_void()), S_OK);
    ComPtr<shell::IPersistFolder> persist;
    folder->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    LPITEMIDLIST self = frvwakeup::MakeRootItem(77);
    persist->Initialize(self);
    shell::free_list(self);
    return folder;
  }
  ComPtr<shell::IShellFolder> interface_folder(shell::IShellFolder* parent) {
    LPITEMIDLIST item = frvwakeup::MakeRootItem(0);
    ComPtr<shell::IShellFolder> folder;
    EXPECT_EQ(parent->BindToObject(item, nullptr, shell::IShellFolder::iid, folder.put_void()), S_OK);
    shell::free_list(item);
    return folder;
  }
  std::vector<Ferovan::CPidl> list(shell::IShellFolder* folder, uint32_t flags = kAll) {
    return frvtools::testing::folder_items(folder, flags);
  }
  std::string cell(shell::IShellFolder* folder, const Ferovan::CPidl& item, int column) {
    return frvtools::testing::folder_cell(folder, item.list(), column);
  }
  // Runs `command` of the menu of `items` (background when empty).
  com::HRESULT invoke(shell::IShellFolder* folder, const std::vector<Ferovan::CPidl>& items, unsigned command) {
    ComPtr<shell::IContextMenu> menu;
    if (items.empty()) {
      EXPECT_EQ(folder->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void()), S_OK);
    } else {
      std::vector<LPCITEMIDLIST> lists;
      for (const auto& i : items) lists.push_back(i.list());
      EXPECT_EQ(folder->GetUIObjectOf(0, static_cast<com::ULONG>(lists.size()), lists.data(), shell::IContextMenu::iid,
                                      nullptr, menu.put_void()),
                S_OK);
    }
    shell::CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = reinterpret_cast<const char*>(static_cast<uintptr_t>(command - 0x8000));
    return menu->InvokeCommand(&info);
  }

  vs_appwecken2_t settings{}, defaults{};
  std::vector<vs_appwecken2_t> written;
  std::vector<vs_appwecken_t> narrow_written;
  bool fail_set = false;
  std::map<uint32_t, Record> interfaces;
  std::vector<vs_bg_t> boards;
  std::unique_ptr<frvtools::testing::EfsFake> efs_;
  std::vector<vs_language_t> languages = {static_cast<vs_language_t>(1), static_cast<vs_language_t>(2)};
  unsigned interface_maximum = 8, interface_mask = 0xB;
  int interface_writes = 0, creates = 0;
  vs_egtyphw_t terminal_hardware = VS_EGTYPHW_YW54;
  ui::ScriptedHost host;
  bool use_scripted_host = true;  // false: dialogs go to the host already in place

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;
  std::unique_ptr<frvtools::testing::OnlineSystem> online_;
};

inline vs_appwecken2_t sample_settings() {
  vs_appwecken2_t s{};
  s.rufwieder = 3;
  s.rufpause = 5;
  std::memcpy(s.alarmrnr.tlnrnr, "123", 3);
  std::memcpy(s.egname.tlnname, "Porter", 6);
  s.rufzeit = 45;
  s.gespraechszeit = 60;
  std::strcpy(s.music_awake_filename.filename, "morning.726");
  std::strcpy(s.music_dir.path, "/moh");
  std::strcpy(s.announce_dir.path, "/ann");
  std::strcpy(s.uhr_dir.path, "/clock");
  s.start_timer = 5;
  s.repeat_timer = 30;
  return s;
}

}  // namespace wakeup_test
