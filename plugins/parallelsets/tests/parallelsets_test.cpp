// The parallel-terminal folder over a fake server: which numbering-plan entries are listed, the
// columns, the item menu's greying, the commands over the fake subscriber dialog and the fake
// wizard (stale items skipped), and the notification registration.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "folder_calls.h"
#include "ferovan/dialog_classes.h"
#include "frvnfclient/fake_nfclient.h"
#include "frvtools/options.h"
#include "frvtools/server_choice.h"
#include "frvtools/testing/fake_dialogs.h"
#include "parallelsets.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "platform/shell/idlist.h"
#include "record_values.h"
#include "ui/menu.h"
#include "ui/scripted_host.h"

namespace {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::E_FAIL;
using namespace frvparallelsets;


template <size_t N>
void fill(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

vs_rnpinfo_t entry(uint32_t id, const std::string& number, uint32_t parid, vs_ziffbewertgrp_t group = VS_RNR_ZIFF_BEW_GRP_INTERN1,
                   const std::string& name = "") {
  vs_rnpinfo_t e{};
  e.identifier = id_of(id);
  fill(e.rnr.kw, number);
  e.parid = parid;
  e.ziffbewertgrp = group;
  fill(e.name.tlnname, name);
  e.rea = {1, 2, 3};
  e.cri = 4;
  return e;
}

class ParallelSetsTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    frvtools::testing::reset_options_cache();
    scope_ = std::make_unique<ui::HostScope>(host);
    TelvoAnswers a;
    a.chain = 10;
    server_ = make_fake<FakeTelvo>(a);
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    server_->on<&ITelvo::rnpsearch_begin>([this](unsigned* mask, vs_cookie_t** out) {
      masks.push_back(*mask);
      next_ = 0;
      *out = task_copy(vs_cookie_t{});
      return S_OK;
    });
    server_->on<&ITelvo::rnpsearch_next>([this](vs_rnpsearch_next_arg_t* arg, vs_rnpsearchinfolistinfo_t** out) {
      asked.push_back(arg->n);
      std::vector<vs_rnpinfo_t> batch;
      for (; next_ < held.size() && batch.size() < arg->n; ++next_) batch.push_back(held[next_]);
      auto* answer = task_copy(vs_rnpsearchinfolistinfo_t{});
      auto* list = task_list<vs_rnpinfolist_t>(batch);
      answer->rnpinfolist = *list;
      com::CoTaskMemFree(list);
      *out = answer;
      return S_OK;
    });
    server_->on<&ITelvo::rnpsearch_end>([](vs_cookie_t*, vs_bool_t** out) { return *out = task_copy(vs_bool_true), S_OK; });
    server_->on<&ITelvo::sysparam_get>([this](vs_sysparam_t, unsigned** out) {
      if (!maximum) return E_FAIL;
      return *out = task_copy(maximum), S_OK;
    });
    system_ = make_online(4, 0);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }
  void TearDown() override {
    lister_.clear();
    registration_.reset();
    server_.reset();
    system_.reset();
    scope_.reset();
    frvnfclient::testing::reset();
    CoreTest::TearDown();
  }
  ComPtr<shell::IShellFolder> folder() {
    ComPtr<shell::IShellFolder> f;
    EXPECT_EQ(CreateFolder(nullptr, shell::IShellFolder::iid, f.put_void()), S_OK);
    ComPtr<shell::IPersistFolder> persist;
    f->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    const uint8_t parent[] = {6, 0, 'G', 'r', 'p', 1, 0, 0};
    EXPECT_EQ(persist->Initialize(reinterpret_cast<shell::LPCITEMIDLIST>(parent)), S_OK);
    ComPtr<Ferovan::IFrvShellFolder> frv;
    f->QueryInterface(Ferovan::IFrvShellFolder::iid, frv.put_void());
    frv->InvalidateContent();
    return f;
  }
  std::vector<shell::LPCITEMIDLIST> list(shell::IShellFolder* f, uint32_t flags = groupings_test::kListAll) {
    return lister_(f, flags);
  }
  std::string cell(shell::IShellFolder* f, shell::LPCITEMIDLIST item, int column) {
    return groupings_test::cell_of(f, item, column);
  }
  // The item menu of `items`: whether Add and Remove are greyed.
  std::pair<bool, bool> greyed(shell::IShellFolder* f, std::vector<shell::LPCITEMIDLIST> items) {
    ComPtr<shell::IContextMenu> menu;
    EXPECT_EQ(f->GetUIObjectOf(0, static_cast<com::ULONG>(items.size()), items.data(), shell::IContextMenu::iid,
                               nullptr, menu.put_void()),
              S_OK);
    ui::Menu popup;
    EXPECT_GE(menu->QueryContextMenu(popup, 0, 1, 0x7FFF, 0), 0);
    const ui::MenuItem* add = popup.find(1 + (kAdd - 0x8000));
    const ui::MenuItem* remove = popup.find(1 + (kRemove - 0x8000));
    if (!add || !remove) return {true, true};
    return {add->grayed, remove->grayed};
  }
  HRESULT invoke(shell::IShellFolder* f, std::vector<shell::LPCITEMIDLIST> items, unsigned command) {
    return groupings_test::invoke_on(f, std::move(items), command);
  }

  std::vector<vs_rnpinfo_t> held;
  std::vector<unsigned> masks, asked;
  unsigned maximum = 5;
  ui::ScriptedHost host;
  ComPtr<FakeTelvo> server_;

 private:
  size_t next_ = 0;
  std::unique_ptr<ui::HostScope> scope_;
  ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
  groupings_test::Lister lister_;
};

// Group 1 needs a parallel index, groups 2-4 do not; the same number and index is listed once,
// the same number with another index again; the search asks 5 at a time with its mask.
TEST_F(ParallelSetsTest, OnlyTerminalsOfParallelConnectionsAreListed) {
  held = {entry(1, "100", 1, VS_RNR_ZIFF_BEW_GRP_INTERN1, "ABCDEFGHIJKLMNOP"), entry(2, "100", 1), entry(3, "100", 2),
          entry(4, "101", 0), entry(5, "102", 0, VS_RNR_ZIFF_BEW_GRP_INTERN3), entry(6, "103", 0, VS_RNR_ZIFF_BEW_GRP_NONE)};
  auto f = folder();
  auto items = list(f.get());
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(masks, std::vector<unsigned>{kSearchMask});
  EXPECT_EQ(asked, (std::vector<unsigned>{5, 5, 5}));
  EXPECT_EQ(cell(f.get(), items[0], 0), "Parallel terminal 100");
  EXPECT_EQ(cell(f.get(), items[0], 1), "1");
  EXPECT_EQ(cell(f.get(), items[2], 1), "");  // parallel index 0
  EXPECT_EQ(cell(f.get(), items[0], 3), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(cell(f.get(), items[0], 5), " 1/2/3/4");
  EXPECT_EQ(static_cast<short>(f->CompareIDs(0, items[0], items[1]) & 0xFFFF), -1);  // same number: by index
  EXPECT_EQ(f->CompareIDs(7, items[0], items[1]), com::E_INVALIDARG);
}

// The parallel sets are items, not folders: the tree's folders-only enumeration lists none of
// them and asks the system nothing; the items alone list them all.
TEST_F(ParallelSetsTest, TheFoldersOnlyEnumerationListsNoParallelSet) {
  held = {entry(1, "100", 1), entry(2, "100", 2), entry(3, "101", 0, VS_RNR_ZIFF_BEW_GRP_INTERN3)};
  auto f = folder();
  EXPECT_TRUE(list(f.get(), shell::SHCONTF_FOLDERS).empty());
  EXPECT_TRUE(masks.empty()) << "a search for the tree";
  EXPECT_EQ(list(f.get(), shell::SHCONTF_NONFOLDERS).size(), 3u);
}

// Add is greyed at the maximum of terminals per number (the system's value is read once) and for
// several items; Remove is greyed for items of different numbers.
TEST_F(ParallelSetsTest, TheItemMenuGreysWhatCannotBeDone) {
  held = {entry(1, "100", 1), entry(2, "100", 2), entry(3, "101", 1)};
  auto f = folder();
  auto items = list(f.get());
  ASSERT_EQ(items.size(), 3u);
  struct Case {
    unsigned maximum;
    std::vector<size_t> selected;
    bool add, remove;
  } cases[] = {{2, {0}, true, false}, {2, {2}, false, false}, {2, {0, 1}, true, false}, {2, {0, 2}, true, true}};
  for (const Case& c : cases) {
    maximum = c.maximum;
    std::vector<shell::LPCITEMIDLIST> chosen;
    for (size_t i : c.selected) chosen.push_back(items[i]);
    EXPECT_EQ(greyed(f.get(), chosen), std::make_pair(c.add, c.remove)) << c.maximum << " " << c.selected.size();
  }
}

// Open hands the terminal ids to the subscriber sheet (kind 0), Add and Remove to the wizard
// (modes 2 and 1), New runs it in mode 0; an item no longer listed is skipped, and a selection of
// only such items does nothing.
TEST_F(ParallelSetsTest, CommandsPassTheKnownTerminals) {
  held = {entry(1, "100", 1), entry(2, "100", 2)};
  auto f = folder();
  auto items = list(f.get());
  auto sheet = make_fake<FakeTlnDialog>();
  FakeClassRegistration sheet_class(FakeTlnDialog::clsid, sheet->unknown());
  auto wizard = make_fake<FakeFrvparallelassist>();
  FakeClassRegistration wizard_class(FakeFrvparallelassist::clsid, wizard->unknown());
  std::vector<std::pair<std::vector<uint32_t>, int>> opened, run;
  sheet->on<&Ferovan::IFrvTlnDialog::ShowModal>([&](Ferovan::HWND, uint32_t count, const vs_id_t* ids, int32_t kind) {
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < count; ++i) v.push_back(number_of(ids[i]));
    opened.emplace_back(v, kind);
    return S_OK;
  });
  wizard->on<&Ferovan::IFrvparallelassist::RunWizard>([&](Ferovan::HWND, uint32_t count, const uint32_t* ids, uint32_t mode) {
    run.emplace_back(std::vector<uint32_t>(ids, ids + count), static_cast<int>(mode));
    return S_OK;
  });
  shell::LPITEMIDLIST stale = MakeParegItem(77);
  EXPECT_EQ(invoke(f.get(), {items[0], stale, items[1]}, kOpen), S_OK);
  EXPECT_EQ(invoke(f.get(), {items[0]}, kAdd), S_OK);
  EXPECT_EQ(invoke(f.get(), {items[1]}, kRemove), S_OK);
  EXPECT_EQ(invoke(f.get(), {stale}, kRemove), S_OK);
  EXPECT_EQ(invoke(f.get(), {}, kNew), S_OK);
  shell::free_list(stale);
  using Calls = std::vector<std::pair<std::vector<uint32_t>, int>>;
  EXPECT_EQ(opened, (Calls{{{1, 2}, 0}}));
  EXPECT_EQ(run, (Calls{{{1}, 2}, {{2}, 1}, {{}, 0}}));
}

// Online with notifications on: numbering-plan profiles 11 and 12 are switched on and make the
// folder read its list again.
TEST_F(ParallelSetsTest, NumberingPlanChangesRefreshTheFolder) {
  held = {entry(1, "100", 1)};
  auto client = make_fake<FakeNfClient>();
  FakeClassRegistration registered(frvnfclient::CLSID_FrvNfClient, client->unknown());
  CFrvOptions options;
  options.bProcessNotifications = 1;
  ASSERT_EQ(FrvSetOptions(&options), S_OK);
  auto f = folder();
  list(f.get());
  EXPECT_EQ(client->profiles,
            (std::vector<vs_notificationprofile_t>{VS_NOTIFICATIONPROFILE_RNRPLAN_ALL, VS_NOTIFICATIONPROFILE_RNR_VT}));
  EXPECT_EQ(client->Fire(9), com::E_INVALIDARG);
  EXPECT_EQ(client->Fire(VS_NOTIFICATIONPROFILE_RNR_VT), S_OK);
  list(f.get());
  EXPECT_EQ(masks.size(), 2u);
}

}  // namespace
