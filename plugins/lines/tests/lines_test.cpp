// The external folder and the trunk-group folders over a fake service server of an online
// system: the caches and how they fill, the registered list of ExternFolders, sorting, the menus
// with the fake dialog classes, change notifications and the external system features.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "record_values.h"
#include "ferovan/folder_interfaces.h"
#include "frvnfclient/fake_nfclient.h"
#include "frvnfclient/nfclient.h"
#include "frvtools/options.h"
#include "frvtools/server_choice.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_dialogs.h"
#include "lines.h"
#include "wizard_groups.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/notify.h"
#include "platform/shell/strret.h"
#include "ui/list_control.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"

namespace {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
namespace reg = platform::registry;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::S_FALSE;
using com::S_OK;
constexpr HRESULT kRefused = com::make_hresult(0x80070005);
const vs_bool_t kYes = static_cast<vs_bool_t>(1);

uint32_t key(const vs_id_t& id) { return frvtools::id_value(id); }

void set_field(char* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  std::memcpy(field, text, std::min(size, std::strlen(text)));
}
vs_intrnr_t intrnr(const char* country, const char* area, const char* number) {
  vs_intrnr_t n{};
  set_field(n.lkz.lkz, sizeof n.lkz.lkz, country);
  set_field(n.natrnr.onkz.onkz, sizeof n.natrnr.onkz.onkz, area);
  set_field(n.natrnr.rnr.rnr, sizeof n.natrnr.rnr.rnr, number);
  return n;
}

vs_bndlinfo2_t group(uint32_t id, unsigned nr, vs_xltgtyp_t type, unsigned lines = 1) {
  vs_bndlinfo2_t g{};
  g.bndlid = id_of(id);
  g.bndlnr = nr;
  g.xltgtyp = type;
  g.antyp = VS_ANTYP_AS;
  g.anzxltg = lines;
  g.intrnr = intrnr("49", "89", std::to_string(700 + nr).c_str());
  return g;
}
vs_xltginfo_t line(uint32_t id, uint32_t group_id, vs_xltgtyp_t type, unsigned r, unsigned e, unsigned a, unsigned knr) {
  vs_xltginfo_t l{};
  l.xltgid = id_of(id);
  l.bndlid = id_of(group_id);
  l.xltgtyp = type;
  l.rea = {r, e, a};
  l.knr = knr;
  l.status.btzus = VS_BTZUS_NICHT_GESPERRT;
  return l;
}

// An online system of interface version 10 whose server answers the trunk-group and line calls
// from `groups` and `lines`.
class LinesTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    reg::testing::use_memory_store();
    reset_options_cache();
    frvnfclient::testing::reset();
    scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(frvlines::module_resources());
    online(7);
    // The caches live as long as the module: each test starts from an unfilled one.
    frvlines::CurrentBndlList().Clear();
  }
  void TearDown() override {
    for (auto* item : items_) com::CoTaskMemFree(item);
    items_.clear();
    folder_.reset();
    module_.reset();
    scope_.reset();
    registration_.reset();
    server_.reset();
    system_.reset();
    frvnfclient::testing::reset();
    CoreTest::TearDown();
  }

  void online(int version) {
    FRVOZKRELEASEINFO release{};
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
    TelvoAnswers a;
    a.chain = version < 10 ? version : 10;
    a.later = version > 10 ? version : 0;
    registration_.reset();
    server_ = make_fake<FakeTelvo>(a);
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo13::OpenSession3>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    server_->on<&ITelvo::bndlidlist_get>([this](vs_xltgtyp_t type, vs_bndlidlist_t** out) {
      if (fail_type == type) return com::E_UNEXPECTED;
      std::vector<vs_id_t> ids;
      for (const auto& g : groups)
        if (g.xltgtyp == type) ids.push_back(g.bndlid);
      *out = task_list<vs_bndlidlist_t>(ids);
      return S_OK;
    });
    server_->on<&ITelvo5::bndlinfo2_get>([this](vs_id_t id, vs_bndlinfo2_t** out) {
      for (const auto& g : groups)
        if (key(g.bndlid) == key(id)) return *out = task_copy(g), S_OK;
      return com::E_INVALIDARG;
    });
    server_->on<&ITelvo::bndl_delete>([this](vs_id_t id, vs_bool_t** out) {
      if (key(id) == refuse_delete) return kRefused;
      if (key(id) == keep_on_delete) return *out = task_copy(static_cast<vs_bool_t>(0)), S_OK;
      groups.erase(std::remove_if(groups.begin(), groups.end(), [&](auto& g) { return key(g.bndlid) == key(id); }),
                   groups.end());
      *out = task_copy(kYes);
      return S_OK;
    });
    server_->on<&ITelvo::xltgsearch_begin>([this](vs_xltgsearchfilter_t* filter, vs_cookie_t** out) {
      searched_group = key(filter->bndlid);
      search_kind = filter->xltgsearch;
      next_ = 0;
      *out = task_copy(vs_cookie_t{});
      return S_OK;
    });
    server_->on<&ITelvo::xltgsearch_next>([this](vs_xltgsearch_next_arg_t* arg, vs_xltgsearchinfolistinfo_t** out) {
      std::vector<vs_xltginfo_t> batch;
      for (; next_ < lines.size() && batch.size() < arg->n; ++next_)
        if (search_kind == VS_XLTGSEARCH_ALL || key(lines[next_].bndlid) == searched_group)
          batch.push_back(lines[next_]);
      batch_sizes.push_back(batch.size());
      auto* answer = task_copy(vs_xltgsearchinfolistinfo_t{});
      vs_xltginfolist_t* list = task_list<vs_xltginfolist_t>(batch);
      answer->xltginfolist = *list;
      com::CoTaskMemFree(list);
      answer->n = static_cast<unsigned>(batch.size());
      *out = answer;
      return S_OK;
    });
    server_->on<&ITelvo::xltgsearch_end>([](vs_cookie_t, vs_bool_t** out) {
      *out = task_copy(kYes);
      return S_OK;
    });
    system_ = make_online(release.uMajor, release.uMinor);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }

  // The trunk-group list folder, initialised below an absolute list of one item.
  com::ComPtr<Ferovan::IFrvShellFolder> list_folder() {
    com::ComPtr<Ferovan::IFrvShellFolder> f;
    EXPECT_EQ(frvlines::CreateBndlListFolder(Ferovan::IFrvShellFolder::iid, f.put_void()), S_OK);
    f->InvalidateContent();
    Initialize(f.get());
    return f;
  }
  com::ComPtr<Ferovan::IFrvShellFolder> group_folder(uint32_t id) {
    com::ComPtr<Ferovan::IFrvShellFolder> f;
    EXPECT_EQ(frvlines::CreateBndlFolder(id_of(id), Ferovan::IFrvShellFolder::iid, f.put_void()), S_OK);
    Initialize(f.get());
    return f;
  }
  void Initialize(Ferovan::IFrvShellFolder* f) {
    com::ComPtr<shell::IPersistFolder> persist;
    f->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    const uint8_t parent[] = {6, 0, 'T', 's', 't', 1, 0, 0};
    ASSERT_EQ(persist->Initialize(reinterpret_cast<shell::LPCITEMIDLIST>(parent)), S_OK);
  }

  HRESULT list(Ferovan::IFrvShellFolder* f, uint32_t flags, ui::Handle window = 0) {
    for (auto* item : items_) com::CoTaskMemFree(item);
    items_.clear();
    com::ComPtr<shell::IEnumIDList> e;
    HRESULT hr = f->EnumObjects(window, flags, e.put());
    if (com::FAILED(hr)) return hr;
    shell::LPITEMIDLIST item = nullptr;
    com::ULONG got = 0;
    while (e->Next(1, &item, &got) == S_OK) items_.push_back(item);
    return hr;
  }
  std::string cell(Ferovan::IFrvShellFolder* f, shell::LPCITEMIDLIST item, int column, int* image = nullptr) {
    char text[260] = {};
    Ferovan::LVITEMA it{};
    it.mask = Ferovan::LVIF_TEXT | (image ? Ferovan::LVIF_IMAGE : 0);
    it.iSubItem = column;
    it.pszText = text;
    it.cchTextMax = sizeof text;
    EXPECT_EQ(f->GetListViewItem(item, &it, 0), S_OK);
    if (image) *image = it.iImage;
    return text;
  }
  std::vector<std::string> column(Ferovan::IFrvShellFolder* f, int c) {
    std::vector<std::string> out;
    for (auto* item : items_) out.push_back(cell(f, item, c));
    return out;
  }
  shell::LPCITEMIDLIST item_named(Ferovan::IFrvShellFolder* f, const std::string& name) {
    for (auto* item : items_)
      if (cell(f, item, 0) == name) return item;
    ADD_FAILURE() << name;
    return nullptr;
  }

  // The menu that `f` makes for `items`, its commands from 1 on.
  ui::Menu item_menu(Ferovan::IFrvShellFolder* f, std::vector<shell::LPCITEMIDLIST> items) {
    com::ComPtr<shell::IContextMenu> menu;
    ui::Menu m;
    EXPECT_EQ(f->GetUIObjectOf(0, static_cast<com::ULONG>(items.size()), items.data(), shell::IContextMenu::iid,
                               nullptr, menu.put_void()),
              S_OK);
    if (menu) {
      EXPECT_TRUE(com::SUCCEEDED(menu->QueryContextMenu(m, 0, 1, 0x7FFF, 0)));
    }
    return m;
  }

  // Runs command `id` of the menu that `f` makes for `items`.
  HRESULT invoke(Ferovan::IFrvShellFolder* f, std::vector<shell::LPCITEMIDLIST> items, unsigned id) {
    com::ComPtr<shell::IContextMenu> menu;
    HRESULT hr = f->GetUIObjectOf(0, static_cast<com::ULONG>(items.size()), items.data(), shell::IContextMenu::iid,
                                  nullptr, menu.put_void());
    if (com::FAILED(hr)) return hr;
    shell::CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = shell::make_intresource(id - 0x8000);
    return menu->InvokeCommand(&info);
  }

  ui::ScriptedHost host;
  std::vector<vs_bndlinfo2_t> groups;
  std::vector<vs_xltginfo_t> lines;
  std::vector<size_t> batch_sizes;
  int fail_type = -1;
  uint32_t refuse_delete = 0;
  uint32_t keep_on_delete = 0;  // answered "not deleted"

  uint32_t searched_group = 0;
  int search_kind = -1;
  com::ComPtr<FakeTelvo> server_;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
  com::ComPtr<Ferovan::IFrvShellFolder> folder_;
  std::vector<shell::LPITEMIDLIST> items_;
  size_t next_ = 0;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
};

// ---- caches

TEST_F(LinesTest, TrunkGroupsAreListedByLineTypeInTheFixedOrderAndOnlyAsFolders) {
  groups = {group(1, 9, VS_XLTGTYP_S0MSN), group(2, 5, VS_XLTGTYP_S2MFV), group(3, 7, VS_XLTGTYP_ASH),
            group(4, 1, VS_XLTGTYP_S0FV), group(5, 2, VS_XLTGTYP_S2MAS), group(6, 3, VS_XLTGTYP_ASH),
            group(7, 4, VS_XLTGTYP_QSIGIP)};
  auto f = list_folder();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  EXPECT_TRUE(items_.empty());
  EXPECT_EQ(server_->count("bndlidlist_get"), 0u);

  std::strcpy(groups[1].gegenanlage.standort, "M\xFCnchen");  // the partner in the system's text
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  EXPECT_EQ(column(f.get(), 0), (std::vector<std::string>{"Trunk group 7", "Trunk group 3", "Trunk group 2",
                                                          "Trunk group 1", "Trunk group 5", "Trunk group 9"}));
  EXPECT_EQ(cell(f.get(), item_named(f.get(), "Trunk group 5"), 2), "München");
  EXPECT_EQ(server_->count("bndlidlist_get"), 6u);
  // Asked again with other flags, the container is read again; with the same flags it is not.
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS), S_OK);
  EXPECT_EQ(server_->count("bndlidlist_get"), 12u);
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS), S_OK);
  EXPECT_EQ(server_->count("bndlidlist_get"), 12u);
}

// A server that answers ITelvo15 is read through the newest trunk-group record.
TEST_F(LinesTest, TrunkGroupsAreReadThroughTheNewestRecordTheServerHas) {
  online(15);
  groups = {group(1, 6, VS_XLTGTYP_ASH)};
  server_->on<&ITelvo15::bndlinfo3_get>([this](vs_id_t id, vs_bndlinfoX_t** out) {
    vs_bndlinfoX_t x{};
    for (const auto& g : groups)
      if (key(g.bndlid) == key(id)) x.bndlinfo2 = g;
    x.bndlinfo2.bndlnr += 10;
    *out = task_copy(x);
    return S_OK;
  });
  auto f = list_folder();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  EXPECT_EQ(column(f.get(), 0), std::vector<std::string>{"Trunk group 16"});
  EXPECT_EQ(server_->count("bndlinfo2_get"), 0u);
}

TEST_F(LinesTest, AFailedFillShowsTheErrorAndLeavesTheListEmptyAndUnfilled) {
  groups = {group(1, 1, VS_XLTGTYP_ASH), group(2, 2, VS_XLTGTYP_S2MAS)};
  fail_type = VS_XLTGTYP_S2MAS;
  auto f = list_folder();
  host.expect_message("", ui::IDOK);
  EXPECT_EQ(list(f.get(), shell::SHCONTF_FOLDERS, 1), com::E_UNEXPECTED);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(frvlines::CurrentBndlList().size(), 0u);
  EXPECT_FALSE(frvlines::CurrentBndlList().filled());
  // The next listing reads again and succeeds.
  fail_type = -1;
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  EXPECT_EQ(items_.size(), 2u);
}

TEST_F(LinesTest, LinesAreSearchedInBatchesOfFiftyAndAnS0PortListsOnce) {
  groups = {group(1, 1, VS_XLTGTYP_S0AS, 2)};
  for (unsigned i = 0; i < 50; ++i) lines.push_back(line(100 + i, 1, VS_XLTGTYP_ASH, 1, 2, i + 1, 1));
  lines.push_back(line(200, 1, VS_XLTGTYP_S0AS, 1, 3, 1, 1));
  lines.push_back(line(201, 1, VS_XLTGTYP_S0AS, 1, 3, 1, 2));  // the second channel of the port
  lines.push_back(line(300, 2, VS_XLTGTYP_ASH, 2, 1, 1, 1));   // another trunk group's
  auto f = group_folder(1);
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  EXPECT_TRUE(items_.empty());
  EXPECT_EQ(server_->count("xltgsearch_begin"), 0u);

  ASSERT_EQ(list(f.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  EXPECT_EQ(search_kind, VS_XLTGSEARCH_BNDL);
  EXPECT_EQ(items_.size(), 51u);
  EXPECT_EQ(batch_sizes, (std::vector<size_t>{50, 2, 0}));
  EXPECT_EQ(server_->count("xltgsearch_end"), 1u);
  EXPECT_EQ(cell(f.get(), items_.back(), 0), "Line   1/3/1-1/2");
  EXPECT_EQ(cell(f.get(), items_.front(), 0), "Line   1/2/1-1");
}

TEST_F(LinesTest, AnItemTheCachesDoNotHoldIsAnsweredEFail) {
  groups = {group(1, 1, VS_XLTGTYP_ASH)};
  lines = {line(10, 1, VS_XLTGTYP_ASH, 1, 1, 1, 1)};
  auto f = list_folder();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  shell::LPITEMIDLIST stranger = frvlines::MakeIdItem(frvlines::kGroupTag, id_of(99));
  vs_bndlinfo_t g{};
  EXPECT_EQ(frvlines::GetBndlRecord(stranger, g), E_FAIL);
  EXPECT_EQ(f->CompareIDs(0, items_[0], stranger), E_FAIL);
  Ferovan::LVITEMA it{};
  it.mask = Ferovan::LVIF_IMAGE;
  EXPECT_EQ(f->GetListViewItem(stranger, &it, 0), E_FAIL);
  com::CoTaskMemFree(stranger);

  auto lf = group_folder(1);
  ASSERT_EQ(list(lf.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  shell::LPITEMIDLIST gone = frvlines::MakeIdItem(frvlines::kLineTag, id_of(77));
  vs_xltginfo_t l{};
  EXPECT_EQ(frvlines::GetLineRecord(l, gone, id_of(1)), E_FAIL);
  EXPECT_EQ(lf->CompareIDs(0, items_[0], gone), E_FAIL);
  // A trunk group whose lines were never listed has nothing to remove.
  EXPECT_EQ(frvlines::RemoveLine(id_of(5), gone), S_OK);
  EXPECT_EQ(frvlines::RemoveLine(id_of(1), gone), E_FAIL);
  com::CoTaskMemFree(gone);
}

// ---- texts and orders

TEST_F(LinesTest, LineCellsAndImagesFollowTypeAndState) {
  groups = {group(1, 12, VS_XLTGTYP_S0AS)};
  struct Case {
    vs_xltgtyp_t type;
    vs_btzus_t state;
    int image;
    const char* suffix;
  } cases[] = {{VS_XLTGTYP_ASH, VS_BTZUS_GESPERRT, 5, ""},
               {VS_XLTGTYP_ASH, VS_BTZUS_NICHT_GESPERRT, 4, ""},
               {VS_XLTGTYP_S2MAS, VS_BTZUS_GESPERRT, 3, ""},
               {VS_XLTGTYP_S0AS, VS_BTZUS_NICHT_GESPERRT, 2, "/2"},
               {VS_XLTGTYP_SV, VS_BTZUS_GESPERRT, 3, ""}};  // SV pictures only in the external-lines folder
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    lines = {line(10, 1, c.type, 1, 2, 3, 1)};
    lines[0].status.btzus = c.state;
    auto f = group_folder(1);
    ASSERT_EQ(list(f.get(), shell::SHCONTF_NONFOLDERS), S_OK);
    ASSERT_EQ(items_.size(), 1u);
    int image = -1;
    EXPECT_EQ(cell(f.get(), items_[0], 0, &image), std::string("Line   1/2/3-1") + c.suffix);
    EXPECT_EQ(image, c.image);
    EXPECT_EQ(cell(f.get(), items_[0], 3), "12");
  }
}

// Every column of a line shows its own field and sorts by it: the line (a base-rate S0 line's
// with "/2"), its trunk group's number (none for group 0), the line type, the traffic
// direction and the state. (Trunk groups of their own numbers: the system's cache keeps the
// records other tests read.)
TEST_F(LinesTest, EachLineColumnShowsAndSortsItsOwnField) {
  groups = {group(61, 1, VS_XLTGTYP_ASH), group(62, 0, VS_XLTGTYP_S0FV), group(63, 3, VS_XLTGTYP_S0MSN),
            group(64, 4, VS_XLTGTYP_S2MAS, 2)};
  groups[0].vkr = VS_VERK_GEH_KOM;
  groups[1].vkr = VS_VERK_KOM;
  groups[2].vkr = VS_VERK_GEH;
  lines = {line(10, 61, VS_XLTGTYP_ASH, 1, 1, 1, 1), line(11, 62, VS_XLTGTYP_S0FV, 1, 2, 1, 1),
           line(12, 63, VS_XLTGTYP_S0MSN, 1, 2, 2, 1), line(13, 64, VS_XLTGTYP_S2MAS, 1, 3, 1, 2),
           line(14, 64, VS_XLTGTYP_S2MAS, 1, 3, 1, 1)};
  lines[2].status.btzus = VS_BTZUS_GESPERRT;
  com::ComPtr<Ferovan::IFrvShellFolder> f;
  ASSERT_EQ(frvlines::CreateXltgFolder(Ferovan::IFrvShellFolder::iid, f.put_void()), S_OK);
  Initialize(f.get());
  ASSERT_EQ(list(f.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  ASSERT_EQ(items_.size(), 5u);
  const std::vector<std::vector<std::string>> shown = {
      {"Line   1/1/1-1", "Line   1/2/1-1/2", "Line   1/2/2-1/2", "Line   1/3/1-2", "Line   1/3/1-1"},
      {"1", "", "3", "4", "4"},
      {"ASH", "S0FV", "S0MSN", "S2MAS", "S2MAS"},
      {"Outg/Incom", "Incoming", "Outgoing"},
      {"In operation", "In operation", "Put out of operation by Service", "In operation", "In operation"}};
  const int columns[] = {0, 3, 4, 5, 6};
  for (size_t c = 0; c < std::size(columns); ++c) {
    std::vector<std::string> cells = column(f.get(), columns[c]);
    cells.resize(shown[c].size());
    EXPECT_EQ(cells, shown[c]) << "column " << columns[c];
  }
  const struct {
    size_t a, b;
    int column, order;
  } pairs[] = {
      {0, 1, 0, -1},
      {3, 4, 0, 1},
      {1, 0, 3, -1},
      {2, 0, 3, 1},
      {0, 1, 4, -1},
      {2, 3, 4, 1},
      {1, 2, 5, -1},
      {0, 2, 5, 1},
      {2, 0, 6, -1},
      {0, 2, 6, 1},
  };
  for (const auto& p : pairs)
    EXPECT_EQ(f->CompareIDs(p.column, items_[p.a], items_[p.b]), shell::make_compare_result(p.order))
        << p.a << " " << p.b << " by " << p.column;
}

TEST(AccessNumberOrder, IsAStrictOrderByCountryAreaAndNumber) {
  const vs_intrnr_t numbers[] = {intrnr("", "0711", "1"),  intrnr("", "0089", "2"),  intrnr("", "089", "2"),
                                 intrnr("49", "0089", "2"), intrnr("", "0711", "10"), intrnr("", "07x", "1"),
                                 intrnr("", "", "")};
  for (const auto& a : numbers) {
    EXPECT_EQ(frvlines::CompareIntrnr(a, a), 0);
    for (const auto& b : numbers) {
      EXPECT_EQ(frvlines::CompareIntrnr(a, b), -frvlines::CompareIntrnr(b, a));
      for (const auto& c : numbers)
        if (frvlines::CompareIntrnr(a, b) < 0 && frvlines::CompareIntrnr(b, c) < 0) {
          EXPECT_LT(frvlines::CompareIntrnr(a, c), 0);
        }
    }
  }
  // "0089" and "089" are the same value: the texts decide, and they differ.
  EXPECT_NE(frvlines::CompareIntrnr(numbers[1], numbers[2]), 0);
}

TEST_F(LinesTest, SortingByAccessNumberGivesOppositeAnswersBothWaysInBothFolders) {
  groups = {group(1, 1, VS_XLTGTYP_ASH), group(2, 2, VS_XLTGTYP_ASH)};
  groups[0].intrnr = intrnr("", "0711", "1");
  groups[1].intrnr = intrnr("", "0089", "2");
  lines = {line(10, 1, VS_XLTGTYP_ASH, 1, 1, 1, 1), line(20, 2, VS_XLTGTYP_ASH, 1, 1, 2, 1)};
  auto f = list_folder();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  ASSERT_EQ(items_.size(), 2u);
  EXPECT_EQ(f->CompareIDs(2, items_[0], items_[1]), shell::make_compare_result(1));
  EXPECT_EQ(f->CompareIDs(2, items_[1], items_[0]), shell::make_compare_result(-1));
  EXPECT_EQ(f->CompareIDs(7, items_[0], items_[1]), E_INVALIDARG);

  // The lines of both groups, compared through the folder of the first: each line's own group.
  lines[1].bndlid = id_of(1);
  auto lf = group_folder(1);
  ASSERT_EQ(list(lf.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  ASSERT_EQ(items_.size(), 2u);
  lines[1].bndlid = id_of(2);
  // The second line's record names trunk group 2 once the cache reads it that way.
  frvlines::CBndlSystemCache& cache = frvlines::CurrentBndlCache();
  vs_xltginfo_t second = line(20, 2, VS_XLTGTYP_ASH, 1, 1, 2, 1);
  {
    std::lock_guard hold(frvlines::LineLock());
    auto& c = cache.GetContainer(id_of(1));
    c.Remove(items_[1]);
    c.AddXltg(second);
  }
  EXPECT_EQ(lf->CompareIDs(2, items_[0], items_[1]), shell::make_compare_result(1));
  EXPECT_EQ(lf->CompareIDs(2, items_[1], items_[0]), shell::make_compare_result(-1));
}

// ---- menus

TEST_F(LinesTest, DeletingTwoTrunkGroupsStopsAtTheSecondThatFails) {
  groups = {group(1, 4, VS_XLTGTYP_ASH), group(2, 5, VS_XLTGTYP_ASH)};
  refuse_delete = 2;
  auto f = list_folder();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  std::vector<std::pair<int32_t, std::string>> events;
  const uint32_t cookie = shell::add_change_listener([&](int32_t event, uint32_t, const void* item1, const void*) {
    const auto* last = static_cast<shell::LPCITEMIDLIST>(item1);
    for (auto* next = last; next && shell::item_cb(next); next = shell::next_item(next)) last = next;
    events.emplace_back(event, std::string(reinterpret_cast<const char*>(last) + 2, 3));
  });
  host.expect_message("Do you really want to delete these 2 trunk groups?", ui::IDYES);
  host.expect_message("", ui::IDOK);  // the second deletion's error
  EXPECT_EQ(invoke(f.get(), {items_[0], items_[1]}, frvlines::ID_DELETE_GROUPS), kRefused);
  shell::remove_change_listener(cookie);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(events, (std::vector<std::pair<int32_t, std::string>>{{shell::SHCNE_RMDIR, "bnl"}}));
  EXPECT_EQ(groups.size(), 1u);
  EXPECT_EQ(frvlines::CurrentBndlList().size(), 1u);
  EXPECT_TRUE(frvlines::CurrentBndlList().Contains(items_[1]));
  EXPECT_FALSE(frvlines::CurrentBndlList().Contains(items_[0]));
}

// A trunk group the system answers it did not delete stays listed, and the user is told.
TEST_F(LinesTest, ATrunkGroupTheSystemKeepsStaysListed) {
  groups = {group(1, 4, VS_XLTGTYP_ASH)};
  keep_on_delete = 1;
  auto f = list_folder();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  host.expect_message("Do you really want to delete the trunk group 4 ?", ui::IDYES);
  host.expect_message("", ui::IDOK);
  EXPECT_TRUE(com::FAILED(invoke(f.get(), {items_[0]}, frvlines::ID_DELETE_GROUPS)));
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_TRUE(frvlines::CurrentBndlList().Contains(items_[0]));
}

TEST_F(LinesTest, NoToTheQuestionChangesNothing) {
  groups = {group(1, 12, VS_XLTGTYP_ASH)};
  auto f = list_folder();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  host.expect_message("Do you really want to delete the trunk group 12 ?\r\n\r\nThis trunk group is probably used",
                      ui::IDNO);
  EXPECT_EQ(invoke(f.get(), {items_[0]}, frvlines::ID_DELETE_GROUPS), S_FALSE);
  EXPECT_EQ(server_->count("bndl_delete"), 0u);
  EXPECT_EQ(groups.size(), 1u);
}

TEST_F(LinesTest, PropertiesOpenTheTrunkGroupDialogAndKeepWhatItReturns) {
  groups = {group(1, 3, VS_XLTGTYP_ASH, 0), group(2, 4, VS_XLTGTYP_ASH, 2)};
  auto f = list_folder();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  auto dialog = make_fake<FakeFrvBndlDialog>();
  FakeClassRegistration registered(FakeFrvBndlDialog::clsid, dialog->unknown());
  // Without lines the dialog is never made.
  host.expect_message("No lines are assigned to this trunk group.", ui::IDOK);
  EXPECT_EQ(invoke(f.get(), {item_named(f.get(), "Trunk group 3")}, frvlines::ID_PROPERTIES), S_OK);
  EXPECT_EQ(dialog->count("SetBndlId"), 0u);

  uint32_t asked = 0;
  dialog->on<&Ferovan::IFrvBndlDialog::SetBndlId>([&](vs_id_t id) { return asked = key(id), S_OK; });
  dialog->answer<&Ferovan::IFrvDialog::DoModal>(S_FALSE);  // Cancel after an Apply still updates the row
  dialog->on<&Ferovan::IFrvBndlDialog::GetBndlInfo>([&](vs_bndlinfo_t** out) {
    vs_bndlinfo_t g{};
    g.bndlid = id_of(2);
    g.bndlnr = 4;
    g.anzxltg = 7;
    *out = task_copy(g);
    return S_OK;
  });
  auto* four = item_named(f.get(), "Trunk group 4");
  EXPECT_EQ(invoke(f.get(), {four}, frvlines::ID_PROPERTIES), S_OK);
  EXPECT_EQ(asked, 2u);
  EXPECT_EQ(cell(f.get(), four, 6), "7");

  // A failed write in the dialog: the warning, and the row keeps what it showed.
  dialog->answer<&Ferovan::IFrvDialog::DoModal>(E_FAIL);
  host.expect_message("One or more access code characters are invalid", ui::IDOK);
  EXPECT_EQ(invoke(f.get(), {four}, frvlines::ID_PROPERTIES), E_FAIL);
  EXPECT_EQ(host.pending(), 0u);
}

TEST_F(LinesTest, TheMsnTableIsOfferedForOneS0MsnTrunkGroupOnly) {
  groups = {group(1, 1, VS_XLTGTYP_S0MSN), group(2, 2, VS_XLTGTYP_ASH)};
  auto f = list_folder();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  auto has_msn_table = [&](std::vector<shell::LPCITEMIDLIST> items) {
    const ui::Menu m = item_menu(f.get(), items);
    for (size_t i = 0; i < m.count(); ++i)
      if (m.at(i).id == 1 + frvlines::ID_MSN_TABLE - 0x8000) return true;
    return false;
  };
  server_->on<&ITelvo5::msnzielinfolist_get>([](vs_id_t*, vs_msnziellist_t** out) {
    std::vector<vs_msnziel_t> msns(2);
    set_field(msns[0].msn.msn, sizeof msns[0].msn.msn, "123");
    set_field(msns[1].msn.msn, sizeof msns[1].msn.msn, "456");
    msns[1].def_msn = kYes;
    *out = task_list<vs_msnziellist_t>(msns);
    return S_OK;
  });
  auto* msn = item_named(f.get(), "Trunk group 1");
  auto* analogue = item_named(f.get(), "Trunk group 2");
  EXPECT_TRUE(has_msn_table({msn}));
  EXPECT_FALSE(has_msn_table({analogue}));
  EXPECT_FALSE(has_msn_table({msn, analogue}));
  EXPECT_EQ(cell(f.get(), msn, 2), "49 89 701 MSN 456");

  auto dialog = make_fake<FakeFrvMsnTabelleDialog>();
  FakeClassRegistration registered(FakeFrvMsnTabelleDialog::clsid, dialog->unknown());
  dialog->answer<&Ferovan::IFrvMsnTabelleDialog::SetBndlId>(S_OK);
  dialog->answer<&Ferovan::IFrvDialog::DoModal>(S_FALSE);
  EXPECT_EQ(invoke(f.get(), {msn}, frvlines::ID_MSN_TABLE), S_FALSE);
  EXPECT_EQ(dialog->count("SetBndlId"), 1u);
}

// The line menu answers what its commands answered: a missing wizard class, a failed deletion.
TEST_F(LinesTest, TheLineMenuReturnsTheResultOfItsCommand) {
  groups = {group(1, 1, VS_XLTGTYP_ASH, 3)};
  lines = {line(10, 1, VS_XLTGTYP_ASH, 1, 1, 1, 1), line(11, 1, VS_XLTGTYP_ASH, 1, 1, 2, 2),
           line(12, 1, VS_XLTGTYP_ASH, 1, 1, 3, 3)};
  auto f = group_folder(1);
  ASSERT_EQ(list(f.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  EXPECT_EQ(invoke(f.get(), {items_[0]}, frvlines::ID_ASSIGNMENT), com::REGDB_E_CLASSNOTREG);

  int deleted = 0;
  server_->on<&ITelvo::xltg_delete>([&](vs_id_t) { return ++deleted == 3 ? kRefused : S_OK; });
  host.expect_message("Do you really want to delete these 3 external lines?", ui::IDYES);
  host.expect_message("", ui::IDOK);
  EXPECT_EQ(invoke(f.get(), {items_[0], items_[1], items_[2]}, frvlines::ID_DELETE_LINES), kRefused);
  EXPECT_EQ(host.pending(), 0u);
  std::lock_guard hold(frvlines::LineLock());
  EXPECT_EQ(frvlines::CurrentBndlCache().GetContainer(id_of(1)).size(), 1u);
}

// A trunk group the line wizard made goes with its last deleted line; one that keeps lines, or
// one the wizard did not make, stays. (Trunk groups of their own numbers: the system's cache
// keeps the records other tests read.)
TEST_F(LinesTest, AWizardsTrunkGroupGoesWithItsLastLine) {
  groups = {group(71, 1, VS_XLTGTYP_ASH, 1), group(72, 2, VS_XLTGTYP_ASH, 2), group(73, 3, VS_XLTGTYP_ASH, 1)};
  lines = {line(10, 71, VS_XLTGTYP_ASH, 1, 1, 1, 1), line(11, 72, VS_XLTGTYP_ASH, 1, 1, 2, 1),
           line(12, 72, VS_XLTGTYP_ASH, 1, 1, 3, 1), line(13, 73, VS_XLTGTYP_ASH, 1, 1, 4, 1)};
  server_->on<&ITelvo::xltg_delete>([this](vs_id_t id) {
    std::erase_if(lines, [&](const vs_xltginfo_t& l) { return key(l.xltgid) == key(id); });
    return S_OK;
  });
  server_->on<&ITelvo::bndlinfo_get>([this](vs_id_t id, vs_bndlinfo_t** out) {
    vs_bndlinfo_t g{};
    g.bndlid = id;
    g.anzxltg = static_cast<unsigned>(std::count_if(lines.begin(), lines.end(), [&](const vs_xltginfo_t& l) { return key(l.bndlid) == key(id); }));
    return *out = task_copy(g), S_OK;
  });
  frvlineassist::MarkWizardGroup(71, true);
  frvlineassist::MarkWizardGroup(72, true);
  com::ComPtr<Ferovan::IFrvShellFolder> f;
  ASSERT_EQ(frvlines::CreateXltgFolder(Ferovan::IFrvShellFolder::iid, f.put_void()), S_OK);
  Initialize(f.get());
  ASSERT_EQ(list(f.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  ASSERT_EQ(items_.size(), 4u);
  host.expect_message("Do you really want to delete these 3 external lines?", ui::IDYES);
  EXPECT_EQ(invoke(f.get(), {items_[0], items_[1], items_[3]}, frvlines::ID_DELETE_LINES), S_OK);
  EXPECT_EQ(lines.size(), 1u);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(key(groups[0].bndlid), 72u);
  EXPECT_EQ(key(groups[1].bndlid), 73u);
  EXPECT_FALSE(frvlineassist::IsWizardGroup(71));
  EXPECT_TRUE(frvlineassist::IsWizardGroup(72));
  frvlineassist::MarkWizardGroup(72, false);
}

TEST_F(LinesTest, AChangeOfAssignmentRemovesExactlyTheLinesThatLeft) {
  groups = {group(1, 1, VS_XLTGTYP_ASH, 3)};
  lines = {line(10, 1, VS_XLTGTYP_ASH, 1, 1, 1, 1), line(11, 1, VS_XLTGTYP_ASH, 1, 1, 2, 2),
           line(12, 1, VS_XLTGTYP_ASH, 1, 1, 3, 3)};
  auto f = group_folder(1);
  ASSERT_EQ(list(f.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  auto wizard = make_fake<FakeXltgWizard>();
  FakeClassRegistration registered(FakeXltgWizard::clsid, wizard->unknown());
  std::vector<uint32_t> handed;
  wizard->on<&Ferovan::IFrvXltgWizard::SetLines>([&](uint32_t count, const vs_id_t* ids) {
    for (uint32_t i = 0; i < count; ++i) handed.push_back(key(ids[i]));
    return S_OK;
  });
  wizard->answer<&Ferovan::IFrvXltgWizard::DoModal>(S_OK);
  wizard->on<&Ferovan::IFrvXltgWizard::GetLines>([](vs_xltginfo_t** out, uint32_t* count) {
    vs_xltginfo_t moved[3] = {line(10, 2, VS_XLTGTYP_ASH, 1, 1, 1, 1), line(11, 1, VS_XLTGTYP_ASH, 1, 1, 2, 2),
                              line(12, 2, VS_XLTGTYP_ASH, 1, 1, 3, 3)};
    *out = static_cast<vs_xltginfo_t*>(com::CoTaskMemAlloc(sizeof moved));
    std::memcpy(*out, moved, sizeof moved);
    *count = 3;
    return S_OK;
  });
  EXPECT_EQ(invoke(f.get(), {items_[0], items_[1], items_[2]}, frvlines::ID_ASSIGNMENT), S_OK);
  EXPECT_EQ(handed, (std::vector<uint32_t>{10, 11, 12}));
  std::lock_guard hold(frvlines::LineLock());
  auto& c = frvlines::CurrentBndlCache().GetContainer(id_of(1));
  EXPECT_EQ(c.size(), 1u);
  EXPECT_EQ(key(c.FindXltg(items_[1]).xltgid), 11u);
}

// The external-lines folder lists the lines of every trunk group; a change of assignment keeps
// them all and shows their new trunk group.
TEST_F(LinesTest, TheExternalLinesFolderListsEveryLineAndKeepsReassignedOnes) {
  groups = {group(1, 1, VS_XLTGTYP_ASH, 1), group(2, 2, VS_XLTGTYP_ASH, 1)};
  lines = {line(10, 1, VS_XLTGTYP_ASH, 1, 1, 1, 1), line(11, 2, VS_XLTGTYP_ASH, 1, 1, 2, 1)};
  com::ComPtr<Ferovan::IFrvShellFolder> f;
  ASSERT_EQ(frvlines::CreateXltgFolder(Ferovan::IFrvShellFolder::iid, f.put_void()), S_OK);
  Initialize(f.get());
  ASSERT_EQ(list(f.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  EXPECT_EQ(search_kind, VS_XLTGSEARCH_ALL);
  EXPECT_EQ(column(f.get(), 3), (std::vector<std::string>{"1", "2"}));
  auto wizard = make_fake<FakeXltgWizard>();
  FakeClassRegistration registered(FakeXltgWizard::clsid, wizard->unknown());
  wizard->answer<&Ferovan::IFrvXltgWizard::SetLines>(S_OK);
  wizard->answer<&Ferovan::IFrvXltgWizard::DoModal>(S_OK);
  wizard->on<&Ferovan::IFrvXltgWizard::GetLines>([](vs_xltginfo_t** out, uint32_t* count) {
    *out = task_copy(line(10, 2, VS_XLTGTYP_ASH, 1, 1, 1, 1));
    *count = 1;
    return S_OK;
  });
  EXPECT_EQ(invoke(f.get(), {items_[0]}, frvlines::ID_ASSIGNMENT), S_OK);
  EXPECT_EQ(column(f.get(), 3), (std::vector<std::string>{"2", "2"}));
}

// The external-lines folder's own items, pictures and menus: "xlt" items, SV lines drawn with
// their own pictures, the reassignment greyed for lines of several types and everything for SV
// lines; its background offers the new line.
TEST_F(LinesTest, TheExternalLinesFolderHasItsOwnItemsPicturesAndMenus) {
  groups = {group(1, 1, VS_XLTGTYP_ASH, 1), group(2, 2, VS_XLTGTYP_S2MAS, 1), group(3, 3, VS_XLTGTYP_SV, 1)};
  lines = {line(10, 1, VS_XLTGTYP_ASH, 1, 1, 1, 1), line(11, 2, VS_XLTGTYP_S2MAS, 1, 2, 1, 1),
           line(12, 3, VS_XLTGTYP_SV, 1, 3, 1, 1), line(13, 3, VS_XLTGTYP_SV, 1, 3, 2, 1)};
  lines[3].status.btzus = VS_BTZUS_GESPERRT;
  com::ComPtr<Ferovan::IFrvShellFolder> f;
  ASSERT_EQ(frvlines::CreateXltgFolder(Ferovan::IFrvShellFolder::iid, f.put_void()), S_OK);
  Initialize(f.get());
  ASSERT_EQ(list(f.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  ASSERT_EQ(items_.size(), 4u);
  for (auto* item : items_) EXPECT_EQ(std::string(reinterpret_cast<const char*>(item) + 2, 3), "xlt");
  const int expected_images[] = {4, 2, 6, 7};
  for (size_t i = 0; i < items_.size(); ++i) {
    int image = -1;
    cell(f.get(), items_[i], 0, &image);
    EXPECT_EQ(image, expected_images[i]) << i;
  }
  Ferovan::HIMAGELIST icons = nullptr;
  ASSERT_EQ(f->CreateImageList(&icons, Ferovan::kImageListSmall), S_OK);
  EXPECT_EQ(icons->count(), 8);
  delete icons;
  auto grayed = [&](std::vector<shell::LPCITEMIDLIST> items) {
    const ui::Menu m = item_menu(f.get(), items);
    std::vector<bool> out;
    for (size_t i = 0; i < m.count(); ++i)
      if (!m.at(i).separator) out.push_back(m.at(i).grayed);
    return out;
  };
  EXPECT_EQ(grayed({items_[0]}), (std::vector<bool>{false, false}));
  EXPECT_EQ(grayed({items_[0], items_[1]}), (std::vector<bool>{false, true}));
  EXPECT_EQ(grayed({items_[0], items_[2]}), (std::vector<bool>{true, true}));
  com::ComPtr<shell::IContextMenu> background;
  ASSERT_EQ(f->CreateViewObject(0, shell::IContextMenu::iid, background.put_void()), S_OK);
  ui::Menu m;
  EXPECT_TRUE(com::SUCCEEDED(background->QueryContextMenu(m, 0, 1, 0x7FFF, 0)));
  ASSERT_EQ(m.count(), 1u);
  EXPECT_EQ(m.at(0).id, 1 + frvlines::ID_NEW_LINE - 0x8000);
}

// "Create new external line" from the trunk group's background: a cancelled wizard adds
// nothing; a finished one adds the lines it made.
TEST_F(LinesTest, TheBackgroundMenuAddsTheLinesTheWizardMade) {
  groups = {group(1, 1, VS_XLTGTYP_ASH, 1)};
  lines = {line(10, 1, VS_XLTGTYP_ASH, 1, 1, 1, 1)};
  auto f = group_folder(1);
  ASSERT_EQ(list(f.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  auto wizard = make_fake<FakeXltgWizard>();
  FakeClassRegistration registered(FakeXltgWizard::clsid, wizard->unknown());
  wizard->on<&Ferovan::IFrvXltgWizard::GetLines>([](vs_xltginfo_t** out, uint32_t* count) {
    *out = task_copy(line(11, 1, VS_XLTGTYP_ASH, 1, 1, 2, 1));
    *count = 1;
    return S_OK;
  });
  auto run = [&] {
    com::ComPtr<shell::IContextMenu> menu;
    EXPECT_EQ(f->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void()), S_OK);
    ui::Menu m;
    EXPECT_TRUE(com::SUCCEEDED(menu->QueryContextMenu(m, 0, 1, 0x7FFF, 0)));
    EXPECT_EQ(m.count(), 1u);
    shell::CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = shell::make_intresource(frvlines::ID_NEW_LINE - 0x8000);
    return menu->InvokeCommand(&info);
  };
  auto held = [&] {
    std::lock_guard hold(frvlines::LineLock());
    return frvlines::CurrentBndlCache().GetContainer(id_of(1)).size();
  };
  wizard->answer<&Ferovan::IFrvXltgWizard::DoModal>(S_FALSE);
  EXPECT_EQ(run(), S_FALSE);
  EXPECT_EQ(held(), 1u);
  EXPECT_EQ(wizard->count("GetLines"), 0u);
  wizard->answer<&Ferovan::IFrvXltgWizard::DoModal>(S_OK);
  EXPECT_EQ(run(), S_OK);
  EXPECT_EQ(held(), 2u);
}

// ---- notifications

TEST_F(LinesTest, AnOnlineTrunkGroupFolderListensToTheTrunkGroupProfile) {
  groups = {group(1, 1, VS_XLTGTYP_ASH)};
  auto client = make_fake<FakeNfClient>();
  FakeClassRegistration registered(frvnfclient::CLSID_FrvNfClient, client->unknown());
  CFrvOptions options;
  options.bProcessNotifications = 1;
  ASSERT_EQ(FrvSetOptions(&options), S_OK);
  auto f = list_folder();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  EXPECT_EQ(client->profiles, std::vector<vs_notificationprofile_t>{VS_NOTIFICATIONPROFILE_BNDL});
  EXPECT_TRUE(frvlines::CurrentBndlList().filled());
  EXPECT_EQ(client->Fire(4), E_INVALIDARG);
  EXPECT_TRUE(frvlines::CurrentBndlList().filled());
  EXPECT_EQ(client->Fire(VS_NOTIFICATIONPROFILE_BNDL), S_OK);
  EXPECT_FALSE(frvlines::CurrentBndlList().filled());
  // A second listing does not register again.
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  EXPECT_EQ(client->count("FrvRegisterClient"), 1u);
}

// The change-notification client polls the trunk-group lists; a new trunk group makes both
// trunk-group folders forget their content.
TEST_F(LinesTest, APolledChangeOfTheTrunkGroupsRefreshesBothFolders) {
  frvnfclient::RegisterNfClientClass();
  frvnfclient::SetTablePollers();
  CFrvOptions options;
  options.bProcessNotifications = 1;
  ASSERT_EQ(FrvSetOptions(&options), S_OK);
  server_->answer<&ITelvo::notification_set>(S_OK);
  groups = {group(1, 1, VS_XLTGTYP_ASH)};
  lines = {line(10, 1, VS_XLTGTYP_ASH, 1, 1, 1, 1)};
  auto f = list_folder();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  auto lf = group_folder(1);
  ASSERT_EQ(list(lf.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  frvnfclient::PollNow();  // the first poll only learns the lists
  groups.push_back(group(2, 2, VS_XLTGTYP_ASH));
  EXPECT_TRUE(frvlines::CurrentBndlList().filled());
  frvnfclient::PollNow();
  EXPECT_FALSE(frvlines::CurrentBndlList().filled());
  {
    std::lock_guard hold(frvlines::LineLock());
    EXPECT_FALSE(frvlines::CurrentBndlCache().GetContainer(id_of(1)).filled());
    EXPECT_TRUE(frvlines::CurrentBndlCache().stale());
  }
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  EXPECT_EQ(items_.size(), 2u);
}

// A polled change marks the cache stale: every trunk group's record is read again on its next
// fetch, not only the first one fetched after the mark.
TEST_F(LinesTest, AStaleCacheReadsEveryTrunkGroupAgain) {
  groups = {group(81, 1, VS_XLTGTYP_ASH), group(82, 2, VS_XLTGTYP_ASH)};
  std::lock_guard hold(frvlines::LineLock());
  auto& cache = frvlines::CurrentBndlCache();
  auto number = [&](uint32_t id) {
    auto record = cache.FetchBndlInfo(id_of(id));
    return record ? record->bndlnr : 0u;
  };
  ASSERT_EQ(number(81), 1u);
  ASSERT_EQ(number(82), 2u);
  groups[0].bndlnr = 11;
  groups[1].bndlnr = 12;
  EXPECT_EQ(number(81), 1u);  // cached until marked
  cache.SetStale();
  EXPECT_EQ(number(81), 11u);
  EXPECT_EQ(number(82), 12u);
}

// ---- the external folder

class ExternFolderTest : public LinesTest {
 protected:
  com::ComPtr<Ferovan::IFrvShellFolder> extern_folder() {
    com::ComPtr<Ferovan::IFrvShellFolder> f;
    EXPECT_EQ(frvlines::CreateExternFolder(nullptr, Ferovan::IFrvShellFolder::iid, f.put_void()), S_OK);
    f->InvalidateContent();
    Initialize(f.get());
    return f;
  }
  // A class key with a name and description, listed under ExternFolders.
  static void register_child(const std::string& clsid, const std::string& name, const std::string& description) {
    reg::store().set_value(reg::Hive::ClassesRoot, "CLSID\\" + clsid, "", reg::Value::string(name));
    reg::store().set_value(reg::Hive::ClassesRoot, "CLSID\\" + clsid, "Description", reg::Value::string(description));
    reg::store().set_value(reg::Hive::LocalMachine, std::string(reg::kRoot) + "\\RootFolders\\ExternFolders", clsid,
                           reg::Value::string(name));
  }
};

TEST_F(ExternFolderTest, ListsTheBuiltInFoldersThenTheRegisteredOnesByTheirRule) {
  register_child("{5A1D0046-7E57-4D00-8A00-0000000000A1}", "No version", "listed");
  register_child("{5A1D0046-7E57-4D00-8A00-0000000000A2}", "Version as text", "listed");
  reg::store().set_value(reg::Hive::ClassesRoot, "CLSID\\{5A1D0046-7E57-4D00-8A00-0000000000A2}",
                         "RequiredTelvoVersion", reg::Value::string("99"));
  register_child("{5A1D0046-7E57-4D00-8A00-0000000000A3}", "Too new", "hidden");
  reg::store().set_value(reg::Hive::ClassesRoot, "CLSID\\{5A1D0046-7E57-4D00-8A00-0000000000A3}",
                         "RequiredTelvoVersion", reg::Value::dword(11));
  auto f = extern_folder();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  EXPECT_EQ(column(f.get(), 0), (std::vector<std::string>{"Trunk group", "External lines", "External system feature",
                                                          "Q.SIG-IP", "No version", "Version as text"}));
  // An unknown class is listed without a permission test and with image 8 (none).
  int image = -1;
  cell(f.get(), items_.back(), 0, &image);
  EXPECT_EQ(image, 8);
  com::ULONG attributes = 0xFFFFFFFF;
  shell::LPCITEMIDLIST one[] = {items_.back()};
  EXPECT_EQ(f->GetAttributesOf(1, one, &attributes), S_OK);
  EXPECT_EQ(attributes, 0xA8000000u);
  // Only the registered ones without folders asked for.
  ASSERT_EQ(list(f.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  EXPECT_EQ(column(f.get(), 0), (std::vector<std::string>{"No version", "Version as text"}));
}

TEST_F(ExternFolderTest, InterfaceVersion4HidesQsigIp) {
  online(4);
  auto f = extern_folder();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  EXPECT_EQ(column(f.get(), 0),
            (std::vector<std::string>{"Trunk group", "External lines", "External system feature"}));
}

// Sorting answers -1, 0 or 1 in the low 16 bits, never a raw difference of two texts.
TEST_F(ExternFolderTest, SortingByDescriptionAnswersTheClampedOrder) {
  auto f = extern_folder();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  shell::LPCITEMIDLIST lines_row = item_named(f.get(), "External lines");
  shell::LPCITEMIDLIST qsig_row = item_named(f.get(), "Q.SIG-IP");
  // "Contains a description of the external lines." against "... the Q.SIG-IP resources."
  EXPECT_EQ(f->CompareIDs(1, lines_row, qsig_row), shell::make_compare_result(-1));
  EXPECT_EQ(f->CompareIDs(1, qsig_row, lines_row), shell::make_compare_result(1));
  EXPECT_EQ(f->CompareIDs(0, lines_row, lines_row), shell::make_compare_result(0));
  EXPECT_EQ(f->CompareIDs(2, lines_row, qsig_row), E_INVALIDARG);
}

TEST_F(ExternFolderTest, TheTrunkGroupRowBindsToTheListOfTrunkGroups) {
  groups = {group(1, 8, VS_XLTGTYP_ASH)};
  auto f = extern_folder();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  com::ComPtr<Ferovan::IFrvShellFolder> child;
  ASSERT_EQ(f->BindToObject(item_named(f.get(), "Trunk group"), nullptr, Ferovan::IFrvShellFolder::iid,
                            child.put_void()),
            S_OK);
  ASSERT_EQ(list(child.get(), shell::SHCONTF_FOLDERS), S_OK);
  EXPECT_EQ(column(child.get(), 0), std::vector<std::string>{"Trunk group 8"});
}

// Two lists under one row, equal in their first item, are ordered by the row's child.
TEST_F(ExternFolderTest, ListsDeeperThanARowAreOrderedByItsChild) {
  groups = {group(1, 8, VS_XLTGTYP_ASH), group(2, 9, VS_XLTGTYP_ASH)};
  auto f = extern_folder();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  shell::LPITEMIDLIST row = shell::clone_list(item_named(f.get(), "Trunk group"));
  com::ComPtr<Ferovan::IFrvShellFolder> child;
  ASSERT_EQ(f->BindToObject(row, nullptr, Ferovan::IFrvShellFolder::iid, child.put_void()), S_OK);
  ASSERT_EQ(list(child.get(), shell::SHCONTF_FOLDERS), S_OK);
  shell::LPITEMIDLIST eight = shell::combine_lists(row, item_named(child.get(), "Trunk group 8"));
  shell::LPITEMIDLIST nine = shell::combine_lists(row, item_named(child.get(), "Trunk group 9"));
  EXPECT_EQ(f->CompareIDs(0, eight, nine), shell::make_compare_result(-1));
  EXPECT_EQ(f->CompareIDs(0, nine, eight), shell::make_compare_result(1));
  for (auto* pidl : {row, eight, nine}) shell::free_list(pidl);
}

TEST_F(ExternFolderTest, TheAccessOverviewShowsEveryLineTypeAndAFailureShowsNoSheet) {
  server_->on<&ITelvo::xltgtypinfo_get>([](vs_xltgtyp_t type, vs_xltgtypinfo_t** out) {
    vs_xltgtypinfo_t info{type, static_cast<unsigned>(type), static_cast<unsigned>(type) * 2};
    *out = task_copy(info);
    return S_OK;
  });
  auto f = extern_folder();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  host.expect_sheet("Properties", [](ui::PropertySheet& sheet) {
    ui::ListControl& rows = *sheet.page(0).ctl(frvlines::IDC_ACCESS_LIST).list;
    ASSERT_EQ(rows.count(), 5);
    EXPECT_EQ(rows.column_count(), 3);
    EXPECT_EQ(rows.item_text(3, 1), "4");  // S2M accesses come fourth
    EXPECT_EQ(rows.item_text(3, 2), "8");
    sheet.press(ui::SheetButton::Ok);
  });
  EXPECT_EQ(invoke(f.get(), {item_named(f.get(), "External lines")}, frvlines::ID_PROPERTIES), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  server_->answer<&ITelvo::xltgtypinfo_get>(com::E_UNEXPECTED);
  host.expect_message("", ui::IDOK);
  EXPECT_EQ(invoke(f.get(), {item_named(f.get(), "Trunk group")}, frvlines::ID_PROPERTIES), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(server_->count("xltgtypinfo_get"), 6u);  // five, then one that failed
}

// ---- the external system features

TEST_F(ExternFolderTest, FeaturesAreListedUnderTheTwoRegistersAndOpenTheFeatureDialogThere) {
  server_->on<&ITelvo::lminfolist_get>([](vs_lminfolist_t** out) {
    std::vector<vs_lminfo_t> all;
    for (int lm = 0; lm < 120; ++lm) {
      vs_lminfo_t r{};
      r.lm = static_cast<vs_lm_t>(lm);
      r.enabled = static_cast<vs_bool_t>(lm % 2);
      all.push_back(r);
    }
    *out = task_list<vs_lminfolist_t>(all);
    return S_OK;
  });
  auto f = extern_folder();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  com::ComPtr<Ferovan::IFrvShellFolder> features;
  ASSERT_EQ(f->BindToObject(item_named(f.get(), "External system feature"), nullptr, Ferovan::IFrvShellFolder::iid,
                            features.put_void()),
            S_OK);
  ASSERT_EQ(list(features.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  const auto numbers = column(features.get(), 0);
  ASSERT_GE(numbers.size(), 2u);
  EXPECT_EQ(numbers.front(), " ");
  const auto second = std::find(numbers.begin() + 1, numbers.end(), " ");
  ASSERT_NE(second, numbers.end());
  for (auto it = numbers.begin() + 1; it != second; ++it) EXPECT_EQ((*it)[0], '1') << *it;
  for (auto it = second + 1; it != numbers.end(); ++it) EXPECT_EQ((*it)[0], '2') << *it;

  auto dialog = make_fake<FakeLmDialog>();
  FakeClassRegistration registered(FakeLmDialog::clsid, dialog->unknown());
  uint16_t page = 9, position = 0;
  dialog->on<&Ferovan::IFrvLmDialog::SetLmInfoList>(
      [&](const vs_lminfolist_t* list, uint8_t important, uint8_t trunk, uint16_t pos, uint16_t start) {
        EXPECT_EQ(list->vs_lminfolist_t_len, 120u);
        EXPECT_EQ(important, 1);
        EXPECT_EQ(trunk, 1);
        position = pos;
        page = start;
        return S_OK;
      });
  dialog->answer<&Ferovan::IFrvDialog::DoModal>(S_FALSE);
  const auto heading = static_cast<uint16_t>(second - numbers.begin());
  EXPECT_EQ(invoke(features.get(), {items_[heading]}, frvlines::ID_FEATURE_PROPERTIES), S_FALSE);
  EXPECT_EQ(page, 0);
  EXPECT_EQ(position, heading);
  if (items_.size() > heading + 1u) {
    EXPECT_EQ(invoke(features.get(), {items_[heading + 1u]}, frvlines::ID_FEATURE_PROPERTIES), S_FALSE);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(position, 1);
  }
}

}  // namespace
