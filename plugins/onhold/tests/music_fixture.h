// Common set-up of the music-on-hold folders' tests and pictures: the memory registry, a
// scripted host and an online system of a chosen interface version whose FakeTelvo answers the
// music-on-hold records, the features of tenant separation and the music accesses the test
// arranges.
#pragma once

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frvtools/testing/folder_rows.h"
#include "core_fixture.h"
#include "record_values.h"
#include "ferovan/folder_interfaces.h"
#include "ferovan/pidl.h"
#include "frvtools/server_choice.h"
#include "music.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace onhold_folders_test {

using namespace frvtools_test;
using namespace frvtools::testing;
using namespace frvonhold;
namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::E_FAIL;
using com::S_OK;

// Runs the music-on-hold folders against a scripted service that keeps its state in the fixture's
// plain fields. SetUp installs the memory registry, the host and the module resources; online()
// then builds the fake service and registers it under the class id the tools look up. The
// service's handlers read those fields at the time of the call, so a test can change a record
// after online() and the next read sees it. Writes go back into the same fields and into logs.
// folder(), list(), cells() and invoke() then drive the shell interfaces as a desktop would. The
// music lists are shared outside the fixture, so they are cleared both in online() and in
// TearDown.
inline constexpr uint32_t kAll = shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS;

// Builds a filled record for one tenant. The record starts zeroed, so fields not named here stay
// zero and a test sees only the values below.
inline vs_musiconhold2_t tenant(uint32_t fanr, vs_musiconhold_select_t select) {
  vs_musiconhold2_t r{};
  r.fanr = fanr;
  r.select = select;
  r.rea = {1, 3, 2};
  std::strcpy(r.music_filename.filename, "waltz.726");
  std::strcpy(r.music_dir.path, "/moh");
  std::strcpy(r.announce_dir.path, "/ann");
  std::strcpy(r.announce1_filename.filename, "hello.726");
  r.timer1 = 10;
  r.timer2 = 20;
  return r;
}

// Can also be driven without the test runner: a derived class may call SetUp and TearDown itself,
// provided it sets use_scripted_host first.
class MusicTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    // The flag is read only here, so changing it after SetUp has no effect. When false, scope_
    // stays empty and the host already in place is kept.
    if (use_scripted_host) scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(frvonhold::module_resources());
    // Tenant numbers start at 1 and array indexes at 0: tenant 3 is tenants[2]. The handlers below
    // use the same shift.
    for (uint32_t t = 1; t <= 4; ++t) tenants[t - 1] = tenant(t, VS_MOH_INTERN);
  }
  void TearDown() override {
    // The lists outlive the fixture, so records left here would reach the next test.
    CurrentMusicList().Clear();
    CurrentMusic2List().Clear();
    module_.reset();
    scope_.reset();
    // The registration was given the server's interface pointer, so it goes before the server.
    registration_.reset();
    server_.reset();
    system_.reset();
    CoreTest::TearDown();
  }

  // May be called again within a test to change to another version. The assertion below returns
  // from this method only, so the caller goes on after a failure.
  void online(int version) {
    FRVOZKRELEASEINFO release{};
    // The release table is read by a zero-based index: version 4 asks for entry 3.
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
    TelvoAnswers a;
    // Version 9 gives chain 9 and later 0; version 13 gives chain 10 and later 13.
    a.chain = version < 10 ? version : 10;
    a.later = version > 10 ? version : 0;
    registration_.reset();
    server_ = make_fake<FakeTelvo>(a);
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo13::OpenSession3>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    // Hands out a fresh copy for each call, since the caller frees the record it gets.
    server_->on<&ITelvo::musiconhold_get>([this](vs_musiconhold_t** out) { return *out = task_copy(old), S_OK; });
    server_->on<&ITelvo::musiconhold_default>([this](vs_musiconhold_t** out) { return *out = task_copy(old_default), S_OK; });
    server_->on<&ITelvo::musiconhold_set>([this](vs_musiconhold_t* in, vs_bool_t** out) {
      // Logged before the failure check, so old_written also holds refused writes, while old
      // changes only on success.
      old_written.push_back(*in);
      if (fail_set) return E_FAIL;
      old = *in;
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo5::musiconhold2_get>([this](unsigned t, vs_musiconhold2_t** out) {
      read_tenants.push_back(t);
      // at() throws for a number outside 1 to 4; 0 wraps round to a huge unsigned index and is
      // caught the same way.
      return *out = task_copy(tenants.at(t - 1)), S_OK;
    });
    server_->on<&ITelvo5::musiconhold2_default>([this](vs_musiconhold2_t** out) { return *out = task_copy(defaults), S_OK; });
    server_->on<&ITelvo5::musiconhold2_set>([this](vs_musiconhold2_t* in, vs_bool_t** out) {
      // Logged before the check, so a refused tenant appears in written too, though its stored
      // record is unchanged.
      written.push_back(in->fanr);
      if (in->fanr == fail_fanr) return E_FAIL;
      tenants.at(in->fanr - 1) = *in;
      return *out = task_copy(vs_bool_true), S_OK;
    });
    server_->on<&ITelvo::lminfo_get>([this](vs_lm_t* lm, vs_lminfo_t** out) {
      vs_lminfo_t info{};
      info.lm = *lm;
      // Any feature other than the tenant separation gets the per_tenant value, so the two can be
      // switched independently.
      info.enabled = static_cast<vs_bool_t>(*lm == VS_LM_FIRMENTRENNUNG ? separation : per_tenant);
      return *out = task_copy(info), S_OK;
    });
    server_->on<&ITelvo::musikrealist_get>([this](vs_musikrealist_t** out) {
      auto* list = task_copy(vs_musikrealist_t{});
      list->vs_musikrealist_t_len = static_cast<u_int>(accesses.size());
      // One element more than needed, so that an empty accesses list still asks for a block of
      // non-zero size.
      list->vs_musikrealist_t_val =
          static_cast<vs_musikrea_t*>(com::CoTaskMemAlloc(sizeof(vs_musikrea_t) * (accesses.size() + 1)));
      for (size_t i = 0; i < accesses.size(); ++i) list->vs_musikrealist_t_val[i].rea = accesses[i];
      return *out = list, S_OK;
    });
    // By default no path exists on the system; a test that needs files arranges its own answers
    // through server().
    server_->answer<&ITelvo::fsitem_exists>(com::S_FALSE);
    system_ = make_online(release.uMajor, release.uMinor);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
    CurrentMusicList().Clear();
    CurrentMusic2List().Clear();
  }

  ComPtr<shell::IShellFolder> folder(bool later) {
    ComPtr<shell::IShellFolder> f;
    EXPECT_EQ((later ? CreateMusicFolder2 : CreateMusicFolder)(nullptr, shell::IShellFolder::iid, f.put_void()), S_OK);
    ComPtr<shell::IPersistFolder> persist;
    f->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    // The folder needs an id list of its own before use; this one is made and freed here.
    LPITEMIDLIST self = MakeRowItem(99);
    persist->Initialize(self);
    shell::free_list(self);
    return f;
  }
  std::vector<Ferovan::CPidl> list(shell::IShellFolder* f, uint32_t flags = kAll) {
    return frvtools::testing::folder_items(f, flags);
  }
  // "label|setting" of every row.
  std::vector<std::string> cells(shell::IShellFolder* f) {
    std::vector<std::string> out;
    ComPtr<Ferovan::IFrvShellFolder> frv;
    f->QueryInterface(Ferovan::IFrvShellFolder::iid, frv.put_void());
    for (const auto& item : list(f)) {
      std::string row;
      for (int column : {0, 1}) {
        // A new zeroed buffer for each column, so text from the first cannot show up in the
        // second.
        char text[260] = {};
        Ferovan::LVITEMA lv{};
        lv.mask = Ferovan::LVIF_TEXT;
        lv.iSubItem = column;
        lv.pszText = text;
        lv.cchTextMax = sizeof text;
        EXPECT_EQ(frv->GetListViewItem(item.list(), &lv, 0), S_OK);
        row += (column ? "|" : "") + std::string(text);
      }
      out.push_back(row);
    }
    return out;
  }
  ComPtr<shell::IContextMenu> menu_of(shell::IShellFolder* f, const std::vector<Ferovan::CPidl>& items) {
    ComPtr<shell::IContextMenu> menu;
    // Without items the folder is asked for its background menu, otherwise for the menu of the
    // selection.
    if (items.empty()) {
      EXPECT_EQ(f->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void()), S_OK);
      return menu;
    }
    // Borrows the pointers held by items, which must stay alive during the call below.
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
    // The verb is passed as a small number in place of a string pointer, counted from 0x8000:
    // command 0x8003 becomes 3. A command below 0x8000 would wrap round to a large value.
    info.lpVerb = reinterpret_cast<const char*>(static_cast<uintptr_t>(command - 0x8000));
    return menu_of(f, items)->InvokeCommand(&info);
  }

  vs_musiconhold_t old{}, old_default{};
  std::vector<vs_musiconhold_t> old_written;
  bool fail_set = false;
  std::array<vs_musiconhold2_t, 4> tenants{};
  vs_musiconhold2_t defaults{};
  std::vector<uint32_t> read_tenants, written;
  // The tenant whose write is refused; 0 matches none of the four.
  uint32_t fail_fanr = 0;
  int separation = 1, per_tenant = 1;
  std::vector<vs_rea_t> accesses = {{1, 3, 2}, {2, 4, 1}};
  ui::ScriptedHost host;
  bool use_scripted_host = true;  // false: dialogs go to the host already in place
  // The online system's service, for tests that give it more calls (a file system).
  FakeTelvo& server() { return *server_.get(); }

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

}  // namespace onhold_folders_test
