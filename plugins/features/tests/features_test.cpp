// The system-feature folder over a FakeTelvo at interface versions 4 and 10, with the feature
// dialog's fake.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frvtools/testing/folder_rows.h"
#include "core_fixture.h"
#include "alm_folder.h"
#include "ferovan/folder_interfaces.h"
#include "frvtools/server_choice.h"
#include "frvtools/testing/fake_dialogs.h"
#include "frvtools/testing/online_system.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "record_values.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace features_test {
namespace {

using namespace frvtools_test;
using namespace frvtools::testing;
using namespace frvfeatures;
namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::S_OK;

constexpr uint32_t kAll = shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS;

vs_lminfo_t feature(int lm, bool on) {
  vs_lminfo_t r{};
  r.lm = static_cast<vs_lm_t>(lm);
  r.enabled = on ? vs_bool_true : vs_bool_false;
  return r;
}

// Runs the real folder against a fake service whose feature list is the member features. Each test
// calls online() first, then folder(), and works on the rows through the shell interfaces as a
// window would.
class FeatureFolderTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // Keeps the registry in memory, so the tests neither read nor change the user's settings.
    platform::registry::testing::use_memory_store();
    scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(module_resources());
    // The flag outlives a test because it is a static of the process; without this, the test that
    // switches to all features would change the rows expected by the next.
    ImportantOnly() = true;
  }
  // Takes the scopes down in the reverse order of SetUp and drops the system before the base class
  // ends its own part.
  void TearDown() override {
    module_.reset();
    scope_.reset();
    online_.reset();
    server_.reset();
    CoreTest::TearDown();
  }
  void online(int version) {
    TelvoAnswers a;
    // The fake offers no interface above 10, even for a higher version number.
    a.chain = version < 10 ? version : 10;
    online_.reset();  // the last system ends before the next begins
    online_ = std::make_unique<frvtools::testing::OnlineSystem>(version, a);
    server_ = online_->telvo;
    // The lambda reads features at each call, so a change to the member shows at the next read.
    // ReadFeatures frees the list and the array separately, hence two allocations from the task
    // allocator.
    server_->on<&ITelvo::lminfolist_get>([this](vs_lminfolist_t** out) {
      ++reads;
      auto* list = task_copy(vs_lminfolist_t{});
      list->vs_lminfolist_t_len = static_cast<u_int>(features.size());
      // The extra element keeps the allocation from having size zero when features is empty.
      list->vs_lminfolist_t_val =
          static_cast<vs_lminfo_t*>(com::CoTaskMemAlloc(sizeof(vs_lminfo_t) * (features.size() + 1)));
      if (!features.empty()) std::memcpy(list->vs_lminfolist_t_val, features.data(), sizeof(vs_lminfo_t) * features.size());
      // The comma expression stores the list in *out and then returns S_OK.
      return *out = list, S_OK;
    });
    system_ = online_->system;
    // Has to follow the creation of the system, since the container is looked up for the current
    // one. It removes rows that an earlier use may have left there.
    CurrentAlmContainer().Forget();
  }
  ComPtr<shell::IShellFolder> folder() {
    ComPtr<shell::IShellFolder> f;
    EXPECT_EQ(CreateAlmFolder(nullptr, shell::IShellFolder::iid, f.put_void()), S_OK);
    ComPtr<shell::IPersistFolder> persist;
    f->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    // Serves merely as a well-formed place for the folder; 777 is far above the ids of the rows in
    // these tests. MakeAlmItem passes ownership on, hence the free_list below.
    LPITEMIDLIST self = MakeAlmItem(777);
    persist->Initialize(self);
    shell::free_list(self);
    return f;
  }
  std::vector<Ferovan::CPidl> list(shell::IShellFolder* f, uint32_t flags = kAll) {
    return frvtools::testing::folder_items(f, flags);
  }
  std::string cell(shell::IShellFolder* f, const Ferovan::CPidl& item, int column, int* image = nullptr) {
    ComPtr<Ferovan::IFrvShellFolder> frv;
    f->QueryInterface(Ferovan::IFrvShellFolder::iid, frv.put_void());
    char text[260] = {};
    Ferovan::LVITEMA lv{};
    lv.mask = Ferovan::LVIF_TEXT | Ferovan::LVIF_IMAGE;
    lv.iSubItem = column;
    lv.pszText = text;
    lv.cchTextMax = sizeof text;
    // A start value that image_index never returns, so a call that leaves the image alone cannot
    // be mistaken for -1, 2 or 3.
    lv.iImage = -7;
    EXPECT_EQ(frv->GetListViewItem(item.list(), &lv, 0), S_OK);
    if (image) *image = lv.iImage;
    return text;
  }
  // Header rows appear as " " in the result, which makes the groups visible in the expected lists.
  std::vector<std::string> numbers(shell::IShellFolder* f) {
    std::vector<std::string> out;
    for (const auto& item : list(f)) out.push_back(cell(f, item, 0));
    return out;
  }
  // No items means the folder's background menu, otherwise the menu of the given rows. The verb is
  // either a name from the folder's verb table or a command number packed by offset().
  com::HRESULT invoke(shell::IShellFolder* f, const std::vector<Ferovan::CPidl>& items, const char* verb) {
    ComPtr<shell::IContextMenu> menu;
    if (items.empty()) {
      EXPECT_EQ(f->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void()), S_OK);
    } else {
      // Holds borrowed pointers only; the items of the caller own the lists and stay alive during
      // the call.
      std::vector<LPCITEMIDLIST> lists;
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
  // The shell takes a verb pointer with a zero high word as a command offset, not as text.
  // ID_SWITCH, 32771, becomes 3, and ID_PROPERTIES, 32782, becomes 14.
  static const char* offset(unsigned command) {
    return reinterpret_cast<const char*>(static_cast<uintptr_t>(command - 0x8000));
  }

  // 1.01 important on, 1.08 not important, 2.09-2.11 (important 2.09 only), 2.01 important,
  // 3.38 and 6.01; 27 is hidden.
  std::vector<vs_lminfo_t> features = {
      feature(VS_LM_DSS1_MCID, false),      feature(VS_LM_AMT_DURCHW, true),
      feature(VS_LM_221_QSIG_RRUF_CONN_RELEASE, false), feature(VS_LM_QSIG_RRUF_C370, false),
      feature(VS_LM_AL_ERDEN, true),        feature(VS_LM_UM_ABER_NAH_BER, false),
      feature(27, true),                    feature(VS_LM_BANDBREITENVERWALTUNG, true)};
  // Counts the calls of lminfolist_get, which tells a fill from an answer out of stored rows.
  int reads = 0;
  ui::ScriptedHost host;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;
  std::unique_ptr<frvtools::testing::OnlineSystem> online_;
};

TEST_F(FeatureFolderTest, GroupsListImportantOrAllFeaturesInNumberOrder) {
  online(10);
  {
  auto f = folder();
  EXPECT_TRUE(list(f.get(), shell::SHCONTF_FOLDERS).empty());
  // Shows that the folders-only request returned before any service call.
  EXPECT_EQ(reads, 0);
  // Ten rows with ids 0 to 9: the headers are at 0, 2, 5, 6, 7 and 8. Groups 3 to 5 have nothing
  // to list and still show their headers. The features are given in another order, so the sorting
  // is tested too.
  EXPECT_EQ(numbers(f.get()), (std::vector<std::string>{" ", "1.01", " ", "2.01", "2.09", " ", " ", " ", " ", "6.01"}));
  // One fill serves all ten cells; reading a cell takes the stored row and does not call the
  // service.
  EXPECT_EQ(reads, 1);
  // "Display all features" from the folder's own menu.
  EXPECT_EQ(invoke(f.get(), {}, offset(ID_SWITCH)), S_OK);
  EXPECT_FALSE(ImportantOnly());
  // Six headers and seven of the eight features: 27 stays away even now, which leaves group 3
  // empty.
  EXPECT_EQ(numbers(f.get()),
            (std::vector<std::string>{" ", "1.01", "1.08", " ", "2.01", "2.09", "2.10", "2.11", " ", " ", " ", " ", "6.01"}));
  // With all features listed, row 2 is 1.08 and no longer the second header.
  const auto items = list(f.get());
  int image = 0;
  EXPECT_EQ(cell(f.get(), items[0], 1, &image), "Incoming trunk traffic");
  EXPECT_EQ(image, -1);
  cell(f.get(), items[1], 1, &image);
  EXPECT_EQ(image, 3);  // 1.01 on
  cell(f.get(), items[2], 1, &image);
  EXPECT_EQ(image, 2);  // 1.08 off
  }  // the folder keeps its system: the next one is made for the system of version 4
  // Version 4: no "General" group.
  online(4);
  CurrentAlmContainer().Forget();
  auto g = folder();
  const auto rows = numbers(g.get());
  // All features are still switched on here, so 6.01 is missing because its group is not made, not
  // because of the filter.
  EXPECT_EQ(std::count(rows.begin(), rows.end(), " "), 5);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "6.01"), 0);
}

TEST_F(FeatureFolderTest, HeaderRowsAreBold) {
  online(10);
  auto f = folder();
  const auto items = list(f.get());
  ComPtr<Ferovan::IFrvShellFolder2> frv;
  f->QueryInterface(Ferovan::IFrvShellFolder2::iid, frv.put_void());
  // Row 0 is the first header and row 1 the feature 1.01.
  for (size_t i : {size_t{0}, size_t{1}}) {
    // Zeroed, so a weight of 0 afterwards proves that the feature row's font was not touched.
    Ferovan::NMLVCUSTOMDRAW draw{};
    draw.dwDrawStage = Ferovan::CDDS_ITEMPREPAINT | Ferovan::CDDS_SUBITEM;
    intptr_t result = -1;
    EXPECT_EQ(frv->OnCustomDraw(&draw, items[i].list(), &result), S_OK);
    EXPECT_EQ(result, i == 0 ? Ferovan::CDRF_NEWFONT : Ferovan::CDRF_DODEFAULT);
    EXPECT_EQ(draw.lfWeight, i == 0 ? Ferovan::FW_BOLD : 0);
  }
}

// Properties opens the dialog on the row's group page at the row's place; a header row counts
// to the group above it; after S_OK the folder reads again.
TEST_F(FeatureFolderTest, PropertiesOpensTheDialogOnTheRowsPage) {
  online(10);
  auto f = folder();
  const auto items = list(f.get());  // " " 1.01 " " 2.01 2.09 " " ...
  auto dialog = make_fake<FakeLmDialog>();
  // Makes the folder's request for the dialog class arrive at the fake; it must stay in scope for
  // all calls below.
  FakeClassRegistration registered(FakeLmDialog::clsid, dialog->unknown());
  std::vector<std::pair<uint16_t, uint16_t>> opened;
  dialog->on<&Ferovan::IFrvLmDialog::SetLmInfoList>(
      [&](const vs_lminfolist_t* l, uint8_t important, uint8_t trunk, uint16_t position, uint16_t page) {
        // The dialog receives all eight features, including 27, which the folder itself does not
        // list.
        EXPECT_EQ(l->vs_lminfolist_t_len, features.size());
        EXPECT_EQ(important, 1);
        EXPECT_EQ(trunk, 0);
        opened.push_back({page, position});
        return S_OK;
      });
  // With S_FALSE the folder sends no update notice, so the items taken above can be used for every
  // case.
  dialog->answer<&Ferovan::IFrvDialog::DoModal>(com::S_FALSE);
  // The row index equals the row id here. Row 0 has no header below it and falls back to {0, 1};
  // row 2 is the second header and counts from header 0, giving {0, 2}; row 4 is two places after
  // header 2, giving {1, 2}.
  struct Case {
    size_t row;
    const char* verb;
    std::pair<uint16_t, uint16_t> at;
  } cases[] = {{0, "properties", {0, 1}}, {1, "properties", {0, 1}}, {2, "properties", {0, 2}},
               {4, offset(ID_PROPERTIES), {1, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    opened.clear();
    EXPECT_EQ(invoke(f.get(), {items[c.row]}, c.verb), com::S_FALSE);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], c.at);
  }
  // "print" is accepted without opening anything, while "open" is not among the folder's verbs and
  // is refused.
  EXPECT_EQ(invoke(f.get(), {items[1]}, "print"), S_OK);
  EXPECT_EQ(invoke(f.get(), {items[1]}, "open"), com::E_INVALIDARG);
  opened.clear();
  dialog->answer<&Ferovan::IFrvDialog::DoModal>(S_OK);
  const int before = reads;
  EXPECT_EQ(invoke(f.get(), {}, "properties"), S_OK);
  // From the background there is no row, so page and position are both 0, unlike the {0, 1} of the
  // first row.
  EXPECT_EQ(opened, (std::vector<std::pair<uint16_t, uint16_t>>{{0, 0}}));
  list(f.get());
  EXPECT_EQ(reads, before + 2);  // the dialog's list and the refill
}

}  // namespace
}  // namespace features_test
