// The central-number folder as a user meets it, over a FakeTelvo at interface versions 2 and 10
// and the central-number dialog's fake.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "centralnums.h"
#include "core_fixture.h"
#include "ferovan/folder_interfaces.h"
#include "folder.h"
#include "frvtools/server_choice.h"
#include "frvtools/testing/fake_dialogs.h"
#include "frvtools/testing/online_system.h"
#include "platform/registry/test_support.h"
#include "record_values.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/folder.h"
#include "platform/shell/desktop.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace centralnums_test {
namespace {

using namespace frvtools_test;
using namespace frvtools::testing;
using namespace frvcentralnums;
namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::S_OK;

// Includes the non-folder flag, without which the fill returns before it reads anything.
constexpr uint32_t kAll = shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS;

// Puts the number into the first four bytes of a zeroed id; key() reads it back, so id(100) gives
// key 100.
vs_id_t id(uint32_t n) {
  vs_id_t out{};
  std::memcpy(out.id, &n, 4);
  return out;
}
uint32_t key(const vs_id_t& v) {
  uint32_t n;
  std::memcpy(&n, v.id, 4);
  return n;
}

// The number is cut to four characters and then fills the field without a terminator: "12345" is
// stored as "1234". The name is copied whole, so it must fit its field.
vs_zrnrinfo_t entry(const char* number, const char* name) {
  vs_zrnrinfo_t e{};
  std::memcpy(e.rnr.tlnrnr, number, strnlen(number, 4));
  std::memcpy(e.name, name, std::strlen(name));
  return e;
}

// Runs the folder against fakes. The handlers read firm, internal, emergency and faids when they
// are called, so a test may change them after online(), but online() has to come before folder().
class CentralNumbersTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    scope_ = std::make_unique<ui::HostScope>(host);
    module_ = std::make_unique<ui::ModuleScope>(module_resources());
    // The table belongs to the process, so boundaries left by an earlier test would otherwise
    // decide pages here.
    TenantEnds() = {};
    // The four tenants get the ids 100 to 103, which are also the keys of internal.
    for (int k = 0; k < 4; ++k) firm.firms.firmarr[k].firm_id = id(static_cast<uint32_t>(100 + k));
  }
  // Releases in the reverse order of SetUp, and drops the online system and the fake service
  // before the base fixture is torn down.
  void TearDown() override {
    module_.reset();
    scope_.reset();
    online_.reset();
    server_.reset();
    CoreTest::TearDown();
  }

  void online(int version) {
    TelvoAnswers a;
    a.chain = version < 10 ? version : 10;
    online_.reset();  // the last system ends before the next begins
    online_ = std::make_unique<frvtools::testing::OnlineSystem>(version, a);
    server_ = online_->telvo;
    // The comma expression stores the copy through out and then yields S_OK as the answer.
    server_->on<&ITelvo3::firm_get>([this](vs_firm_t** out) { return *out = task_copy(firm), S_OK; });
    server_->on<&ITelvo::faidlist_get>([this](vs_faidlist_t** out) {
      auto* list = task_copy(vs_faidlist_t{});
      list->vs_faidlist_t_len = static_cast<u_int>(faids.size());
      // The array is a task allocation of its own because the fill frees it with CoTaskMemFree.
      // The spare element keeps the requested size above zero, so an empty tenant list still has
      // an address and only its length says that it is empty.
      list->vs_faidlist_t_val = static_cast<vs_id_t*>(com::CoTaskMemAlloc(sizeof(vs_id_t) * (faids.size() + 1)));
      for (size_t i = 0; i < faids.size(); ++i) list->vs_faidlist_t_val[i] = id(faids[i]);
      return *out = list, S_OK;
    });
    server_->on<&ITelvo::zrnrinfovec_get>([this](vs_zrnrinfovec_get_arg_t* arg, vs_zrnrinfovec_t** out) {
      // Noted before the failure switch is looked at, so a read that fails is counted too.
      reads.push_back({key(arg->faid), arg->typ});
      if (fail_read) return com::E_FAIL;
      vs_zrnrinfovec_t v{};
      // Indexing a tenant without numbers creates an empty list, which comes back as a vector of
      // blank places.
      const auto& have = arg->typ == VS_ZRNRTYP_NOTRNR ? emergency : internal[key(arg->faid)];
      for (size_t i = 0; i < have.size() && i < 8; ++i) v.info[i] = have[i];
      return *out = task_copy(v), S_OK;
    });
    system_ = online_->system;
    // Must follow the change of system, since it empties the container of whichever system is
    // current. The next enumeration then has to fill it again.
    CurrentContainer().Clear();
  }

  ComPtr<shell::IShellFolder> folder() {
    ComPtr<shell::IShellFolder> f;
    EXPECT_EQ(CreateZRnrFolder(nullptr, shell::IShellFolder::iid, f.put_void()), S_OK);
    ComPtr<shell::IPersistFolder> persist;
    f->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    // Any item will do as the folder's own place in these tests; 77 has no meaning as a row.
    LPITEMIDLIST self = MakeRowItem(77);
    persist->Initialize(self);
    shell::free_list(self);
    return f;
  }
  // Gives an empty list when the enumeration fails. A test that must tell failure from an empty
  // folder passes hr.
  std::vector<Ferovan::CPidl> list(shell::IShellFolder* f, uint32_t flags = kAll, com::HRESULT* hr = nullptr) {
    ComPtr<shell::IEnumIDList> e;
    std::vector<Ferovan::CPidl> out;
    const com::HRESULT got = f->EnumObjects(0, flags, e.put());
    if (hr) *hr = got;
    if (com::FAILED(got)) return out;
    LPITEMIDLIST item = nullptr;
    while (e->Next(1, &item, nullptr) == S_OK) {
      out.emplace_back();
      // The list is assigned to the CPidl and the enumerator's own item is freed, so out holds
      // nothing that the enumerator handed over.
      out.back().Assign(item);
      shell::free_list(item);
    }
    return out;
  }
  // Asks for text and image in one request, as a list view does, and passes the image on only when
  // the caller wants it.
  std::string cell(shell::IShellFolder* f, const Ferovan::CPidl& item, int column, int* image = nullptr) {
    ComPtr<Ferovan::IFrvShellFolder> frv;
    f->QueryInterface(Ferovan::IFrvShellFolder::iid, frv.put_void());
    char text[260] = {};
    Ferovan::LVITEMA lv{};
    lv.mask = Ferovan::LVIF_TEXT | Ferovan::LVIF_IMAGE;
    lv.iSubItem = column;
    lv.pszText = text;
    lv.cchTextMax = sizeof text;
    EXPECT_EQ(frv->GetListViewItem(item.list(), &lv, 0), S_OK);
    if (image) *image = lv.iImage;
    return text;
  }
  // Each row as "type|number|name".
  std::vector<std::string> rows(shell::IShellFolder* f) {
    std::vector<std::string> out;
    for (const auto& item : list(f)) out.push_back(cell(f, item, 0) + "|" + cell(f, item, 1) + "|" + cell(f, item, 2));
    return out;
  }
  // Runs `verb` (a text, or the command offset of `command`) on the menu of `items` (the
  // folder's own menu when empty).
  com::HRESULT invoke(shell::IShellFolder* f, const std::vector<Ferovan::CPidl>& items, const char* verb) {
    ComPtr<shell::IContextMenu> menu;
    if (items.empty()) {
      EXPECT_EQ(f->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void()), S_OK);
    } else {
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
  static const char* offset(unsigned command) {
    // A verb may be a small number in place of a text pointer. Commands count from 0x8000, so
    // offset(0x8000) is 0, which reaches the folder as a null verb.
    return reinterpret_cast<const char*>(static_cast<uintptr_t>(command - 0x8000));
  }

  vs_firm_t firm{};
  // Internal numbers by tenant key, while the emergency numbers are the same for every tenant.
  std::map<uint32_t, std::vector<vs_zrnrinfo_t>> internal;
  std::vector<vs_zrnrinfo_t> emergency;
  std::vector<uint32_t> faids = {7, 8};
  // Each vector read as tenant key and type, in call order. Tests compare it to prove which tenant
  // was asked and how often.
  std::vector<std::pair<uint32_t, vs_zrnrtyp_t>> reads;
  bool fail_read = false;
  ui::ScriptedHost host;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;
  std::unique_ptr<frvtools::testing::OnlineSystem> online_;
};

// The separator text already contains the bars of its two empty cells, so it can be compared
// directly with what rows() builds.
const std::string I = "Central internal call number", E = "Emergency number", S = "Separator||";

// ---- the fill

TEST_F(CentralNumbersTest, TheRowsFollowTenantSeparationAndTheInterfaceVersion) {
  struct Case {
    int version;
    bool separation, per_tenant;
    std::vector<std::string> rows;
    std::vector<std::pair<uint32_t, vs_zrnrtyp_t>> reads;
  } cases[] = {
      // Both switches: each tenant's numbers, then its separator (an empty tenant still has one).
      {10, true, true, {I + "|10|Reception", S, I + "|20|Sales", I + "|21|Desk", S, S, S, E + "|110|Police"},
       {{100, VS_ZRNRTYP_INTERN}, {101, VS_ZRNRTYP_INTERN}, {102, VS_ZRNRTYP_INTERN}, {103, VS_ZRNRTYP_INTERN},
        {103, VS_ZRNRTYP_NOTRNR}}},
      // One switch alone: the first tenant only, without separators.
      {10, true, false, {I + "|10|Reception", E + "|110|Police"}, {{100, VS_ZRNRTYP_INTERN}, {100, VS_ZRNRTYP_NOTRNR}}},
      {10, false, true, {I + "|10|Reception", E + "|110|Police"}, {{100, VS_ZRNRTYP_INTERN}, {100, VS_ZRNRTYP_NOTRNR}}},
      // Version 2: the first tenant of the tenant list, never separators.
      {2, true, true, {I + "|70|Gate", E + "|110|Police"}, {{7, VS_ZRNRTYP_INTERN}, {7, VS_ZRNRTYP_NOTRNR}}},
  };
  // Each case goes online anew and makes its own folder, so no rows carry over from the case
  // before.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "version " << c.version << " " << c.separation << c.per_tenant);
    online(c.version);
    firm.lm_firmentrennung = c.separation ? vs_bool_true : vs_bool_false;
    firm.lm_anrufvertjefirma = c.per_tenant ? vs_bool_true : vs_bool_false;
    internal = {{100, {entry("10", "Reception")}}, {101, {entry("20", "Sales"), entry("21", "Desk")}},
                {7, {entry("70", "Gate")}}};
    emergency = {entry("110", "Police")};
    reads.clear();
    auto f = folder();
    EXPECT_EQ(rows(f.get()), c.rows);
    EXPECT_EQ(reads, c.reads);
  }
}

TEST_F(CentralNumbersTest, EmptyPlacesTakeNoRowNumberAndTheImageFollowsTheKind) {
  online(10);
  // Blank places stand before, between and ahead of the real numbers, so a fill that counted
  // places instead of rows would give 1, 3 and 5.
  internal[100] = {entry("", "gone"), entry("11", "A"), entry("", "gone"), entry("12345", "B")};
  emergency = {entry("", ""), entry("112", "Fire")};
  auto f = folder();
  const auto items = list(f.get());
  ASSERT_EQ(items.size(), 3u);
  std::vector<uint16_t> numbers;
  for (const auto& item : items) numbers.push_back(*RowNumber(item.list()));
  // Three rows numbered without a gap, although the two vectors hold six entries here.
  EXPECT_EQ(numbers, (std::vector<uint16_t>{0, 1, 2}));
  int image = -1;
  EXPECT_EQ(cell(f.get(), items[1], 1, &image), "1234");  // four characters, no terminator in the record
  EXPECT_EQ(image, 0);
  EXPECT_EQ(cell(f.get(), items[2], 2, &image), "Fire");
  EXPECT_EQ(image, 1);
}

TEST_F(CentralNumbersTest, FoldersOnlyAndFailuresAskLittleAndListNothing) {
  online(10);
  internal[100] = {entry("11", "A")};
  {
  auto f = folder();
  // Here no number may be read; the check on reads in the next line proves it.
  EXPECT_TRUE(list(f.get(), shell::SHCONTF_FOLDERS).empty());
  EXPECT_TRUE(reads.empty());
  // A failed read is shown once and the enumeration fails with its answer; the next one reads again.
  CurrentContainer().Clear();
  fail_read = true;
  // One message is expected for the failed read, and the failure code must still reach the caller
  // of the enumeration.
  host.expect_message("", ui::IDOK);
  com::HRESULT hr = S_OK;
  EXPECT_TRUE(list(f.get(), kAll, &hr).empty());
  EXPECT_EQ(hr, com::E_FAIL);
  fail_read = false;
  EXPECT_EQ(list(f.get()).size(), 1u);
  }  // the folder keeps its system: the next one is made for the system of version 2
  // Version 2 without any tenant: no rows and no number read.
  online(2);
  // Leaves a list with an address but length 0, so the fill must decide by the length.
  faids.clear();
  reads.clear();
  auto g = folder();
  EXPECT_TRUE(list(g.get()).empty());
  EXPECT_TRUE(reads.empty());
}

// ---- the dialog

TEST_F(CentralNumbersTest, PropertiesOpensTheDialogOnTheRowsTenantPageAndRereadsAfterOk) {
  online(10);
  // The fill gives the boundaries {1, 3, 5, 6}: three tenants with one number each and a fourth
  // with none.
  firm.lm_firmentrennung = firm.lm_anrufvertjefirma = vs_bool_true;
  internal = {{100, {entry("10", "A")}}, {101, {entry("20", "B")}}, {102, {entry("30", "C")}}};
  emergency = {entry("110", "Police")};
  auto f = folder();
  const auto items = list(f.get());
  ASSERT_EQ(items.size(), 8u);  // 10, sep, 20, sep, 30, sep, sep, 110
  auto dialog = make_fake<FakeCentralNumberDialog>();
  FakeClassRegistration registered(FakeCentralNumberDialog::clsid, dialog->unknown());
  std::vector<uint32_t> pages;
  dialog->on<&Ferovan::IFrvCentralNumberDialog::SetStartPage>([&](uint32_t page) {
    pages.push_back(page);
    return S_OK;
  });
  // S_FALSE shows that the dialog's answer is passed on unchanged by the commands below.
  dialog->answer<&Ferovan::IFrvDialog::DoModal>(com::S_FALSE);
  // Row 2 lies between the ends 1 and 3 and opens page 1, and row 4 lies between 3 and 5 and opens
  // page 2. Row 1 is a separator and row 7 an emergency number, so both open page 0.
  struct Case {
    size_t row;
    const char* verb;
    uint32_t page;
  } cases[] = {{0, "properties", 0}, {2, "properties", 1}, {4, "print", 2}, {1, "properties", 0},
               {7, "properties", 0}, {2, offset(ID_PROPERTIES), 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    pages.clear();
    EXPECT_EQ(invoke(f.get(), {items[c.row]}, c.verb), com::S_FALSE);
    EXPECT_EQ(pages, std::vector<uint32_t>{c.page});
  }
  // The folder's own menu: no start page; "print" and offset 0 do nothing; other texts are refused.
  pages.clear();
  // Of the four calls that follow, only "properties" may open the dialog, hence the count of one
  // more.
  const size_t shown = dialog->count("DoModal");
  EXPECT_EQ(invoke(f.get(), {}, "properties"), com::S_FALSE);
  EXPECT_EQ(invoke(f.get(), {}, "print"), S_OK);
  EXPECT_EQ(invoke(f.get(), {}, offset(0x8000)), S_OK);
  EXPECT_EQ(invoke(f.get(), {items[0]}, "delete"), com::E_INVALIDARG);
  EXPECT_TRUE(pages.empty());
  EXPECT_EQ(dialog->count("DoModal"), shown + 1);
  // S_OK: the folder's rows are read again.
  dialog->answer<&Ferovan::IFrvDialog::DoModal>(S_OK);
  reads.clear();
  EXPECT_EQ(invoke(f.get(), {items[7]}, "properties"), S_OK);
  EXPECT_EQ(list(f.get()).size(), 8u);
  // Four internal vectors and one emergency vector: a complete new fill, caused by the S_OK before
  // it.
  EXPECT_EQ(reads.size(), 5u);
}

TEST_F(CentralNumbersTest, TheTenantBoundariesOfTheLastSeparatedFillStayInForce) {
  online(10);
  internal = {{100, {entry("10", "A")}}};
  emergency = {entry("110", "Police")};
  EXPECT_EQ(StartPageOf(1), 0u);  // no separated fill yet: every row opens page 0
  firm.lm_firmentrennung = firm.lm_anrufvertjefirma = vs_bool_true;
  auto f = folder();
  list(f.get());  // 10, sep(1), sep(2), sep(3), sep(4), 110
  EXPECT_EQ(TenantEnds(), (std::array<uint16_t, 4>{1, 2, 3, 4}));
  firm.lm_firmentrennung = vs_bool_false;
  // Forces a second fill. With the switch now off it writes two rows and leaves the table of
  // boundaries as it was.
  CurrentContainer().Clear();
  EXPECT_EQ(list(f.get()).size(), 2u);
  EXPECT_EQ(TenantEnds(), (std::array<uint16_t, 4>{1, 2, 3, 4}));
}

TEST_F(CentralNumbersTest, AMissingDialogClassIsAnErrorWithoutABox) {
  online(10);
  // No fake dialog class is registered in this test, so creating the dialog fails and the command
  // must return that failure without showing a message.
  internal[100] = {entry("10", "A")};
  auto f = folder();
  const auto items = list(f.get());
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(com::FAILED(invoke(f.get(), {items[0]}, "properties")));
  EXPECT_TRUE(host.transcript().empty());
}

}  // namespace
}  // namespace centralnums_test
