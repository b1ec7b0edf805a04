// Common set-up of the music-channel tests and pictures: the memory registry, a scripted host and
// an online system whose FakeTelvo holds the channels, the music accesses and the maximum the
// test arranges.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "channels.h"
#include "core_fixture.h"
#include "ferovan/folder_interfaces.h"
#include "ferovan/pidl.h"
#include "frvtools/server_choice.h"
#include "frvtools/sysparams.h"
#include "frvtools/testing/folder_rows.h"
#include "frvtools/testing/online_system.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "record_values.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace channels_test {

using namespace frvtools_test;
using namespace frvtools::testing;
using namespace frvmusicchannels;
namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::E_FAIL;
using com::S_OK;

// Builds a record as the system would hold it; the zeroed start keeps the text terminated after at
// most 19 copied characters.
inline Channel channel(uint32_t n, const char* text, vs_rea_t rea, vs_musiktyp_t typ = VS_MUSIKTYP_RADIO) {
  Channel c{};
  c.kanalnr = n;
  std::memcpy(c.text, text, std::min<size_t>(std::strlen(text), 19));
  c.rea = rea;
  c.typ = typ;
  return c;
}

// The fake's handlers read the public members at the time of each call, so a test arranges the
// system by assigning to them, even while a sheet is open. What the folder has already listed does
// not follow such a change until CurrentChannelList is cleared.
class ChannelTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    frvtools::testing::reset_sysparam_cache();
    // use_scripted_host is read here, so a derived fixture has to change it before calling this
    // SetUp.
    if (use_scripted_host) scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(frvmusicchannels::module_resources());
    online_ = std::make_unique<frvtools::testing::OnlineSystem>(10);
    server_ = online_->telvo;
    server_->on<&ITelvo::musikkanallist_get>([this](vs_musikkanallist_t** out) {
      auto* list = task_copy(vs_musikkanallist_t{});
      list->vs_musikkanallist_t_len = static_cast<u_int>(channels.size());
      // The extra element keeps the allocation from having size zero when there are no channels.
      // The map hands the records out in ascending order of number.
      list->vs_musikkanallist_t_val = static_cast<Channel*>(com::CoTaskMemAlloc(sizeof(Channel) * (channels.size() + 1)));
      size_t i = 0;
      for (const auto& [n, c] : channels) list->vs_musikkanallist_t_val[i++] = c;
      return *out = list, S_OK;
    });
    server_->on<&ITelvo::musikkanal_set>([this](Channel* in, vs_bool_t** out) {
      // Counted before the refusal, so sets is the number of attempts and not of successful
      // writes.
      ++sets;
      // A refusal is a successful call that answers vs_bool_false, which the sheet reports
      // differently from a failed call.
      if (refuse_set) return *out = task_copy(vs_bool_false), S_OK;
      // Records are keyed by number alone, so writing a renumbered channel leaves the record under
      // its old number in place.
      channels[in->kanalnr] = *in;
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo::musikkanal_delete>([this](Channel* in, vs_bool_t** out) {
      // Keeps the order of the calls, and also records a number that is not in the map.
      deleted.push_back(in->kanalnr);
      channels.erase(in->kanalnr);
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo::musikrealist_get>([this](vs_musikrealist_t** out) {
      auto* list = task_copy(vs_musikrealist_t{});
      list->vs_musikrealist_t_len = static_cast<u_int>(accesses.size());
      list->vs_musikrealist_t_val =
          static_cast<vs_musikrea_t*>(com::CoTaskMemAlloc(sizeof(vs_musikrea_t) * (accesses.size() + 1)));
      for (size_t i = 0; i < accesses.size(); ++i) list->vs_musikrealist_t_val[i].rea = accesses[i];
      return *out = list, S_OK;
    });
    server_->on<&ITelvo::sysparam_get>([this](vs_sysparam_t p, unsigned int** out) {
      // Only the maximum can fail; any other parameter is answered with 0.
      if (p == VS_SYSPARAM_MAX_MUSIK_KANAL_LEN && fail_maximum) return E_FAIL;
      return *out = task_copy(p == VS_SYSPARAM_MAX_MUSIK_KANAL_LEN ? maximum : 0u), S_OK;
    });
    system_ = online_->system;
    // The list is shared by the whole process, so channels from an earlier test would otherwise
    // still be in it.
    CurrentChannelList().Clear();
  }
  void TearDown() override {
    // The members are released by hand because their destructors would run only after
    // CoreTest::TearDown, when the base set-up is already gone.
    CurrentChannelList().Clear();
    module_.reset();
    scope_.reset();
    online_.reset();
    server_.reset();
    system_.reset();
    CoreTest::TearDown();
  }

  // Returns a folder initialised at an item of its own; the item list belongs to this method,
  // which frees it after Initialize.
  ComPtr<shell::IShellFolder> folder() {
    ComPtr<shell::IShellFolder> f;
    EXPECT_EQ(CreateMusikkanalFolder(nullptr, shell::IShellFolder::iid, f.put_void()), S_OK);
    ComPtr<shell::IPersistFolder> persist;
    f->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    LPITEMIDLIST self = MakeChannelItem(999);
    persist->Initialize(self);
    shell::free_list(self);
    return f;
  }
  std::vector<Ferovan::CPidl> list(shell::IShellFolder* f) { return frvtools::testing::folder_items(f); }
  std::string cell(shell::IShellFolder* f, const Ferovan::CPidl& item, int column) {
    return frvtools::testing::folder_cell(f, item.list(), column);
  }
  // An empty selection gives the menu of the folder's background, any other the menu of those
  // items. The pointers in lists are borrowed from items, which must stay alive during the call.
  ComPtr<shell::IContextMenu> menu_of(shell::IShellFolder* f, const std::vector<Ferovan::CPidl>& items) {
    ComPtr<shell::IContextMenu> menu;
    if (items.empty()) {
      EXPECT_EQ(f->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void()), S_OK);
      return menu;
    }
    std::vector<LPCITEMIDLIST> lists;
    for (const auto& i : items) lists.push_back(i.list());
    EXPECT_EQ(f->GetUIObjectOf(0, static_cast<com::ULONG>(lists.size()), lists.data(), shell::IContextMenu::iid,
                               nullptr, menu.put_void()),
              S_OK);
    return menu;
  }
  com::HRESULT invoke(shell::IShellFolder* f, const std::vector<Ferovan::CPidl>& items, unsigned command) {
    shell::CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    // The shell passes a command either as a string or as a small offset in the pointer's value;
    // 0x8000 is taken off to get the offset, so 0x8001 would go out as 1.
    info.lpVerb = reinterpret_cast<const char*>(static_cast<uintptr_t>(command - 0x8000));
    return menu_of(f, items)->InvokeCommand(&info);
  }

  std::map<uint32_t, Channel> channels;
  // The accesses offered in the sheet's box, in this order; a test clears them to get the page
  // with disabled inputs.
  std::vector<vs_rea_t> accesses = {{1, 3, 2}, {1, 3, 3}};
  std::vector<uint32_t> deleted;
  // Values read from the system are cached, so a test that changes this after a read has to call
  // reset_sysparam_cache first.
  unsigned maximum = 8;
  bool fail_maximum = false, refuse_set = false;
  int sets = 0;
  ui::ScriptedHost host;
  bool use_scripted_host = true;  // false: dialogs go to the host already in place

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;
  std::unique_ptr<frvtools::testing::OnlineSystem> online_;
};

}  // namespace channels_test
