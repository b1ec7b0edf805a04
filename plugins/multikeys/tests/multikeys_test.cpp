// The multiple-line-key folder and dialog over a fake server: the search in batches of 10, the
// columns, the "ShowTeams" setting (search mask and HKCU), Delete of the further keys, and page
// 114 writing removed keys and a changed kind only after OK or Apply, keeping the sheet open when
// a write fails.
#include <gtest/gtest.h>

#include "ferovan/dialog_classes.h"
#include "folder_calls.h"
#include "ferovan/tagged_item.h"
#include "frvtools/testing/fake_dialogs.h"
#include "multikeys.h"
#include "multikeys_fixture.h"
#include "multikeysdlg.h"
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "platform/shell/idlist.h"
#include "ui/list_control.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"

namespace multikeys_test {
namespace {

namespace shell = platform::shell;
namespace reg = platform::registry;
using com::ComPtr;
using com::E_FAIL;

const std::string kSettings = std::string(reg::kRoot) + "\\Mehrfach";

class FolderTest : public MultikeysTest {
 protected:
  void SetUp() override {
    MultikeysTest::SetUp();
    Ferovan::GetCurrentSystemContainer<frvmultikeys::MfsCache>().Clear();
  }
  void TearDown() override {
    lister_.clear();
    MultikeysTest::TearDown();
  }
  ComPtr<shell::IShellFolder> folder() { return groupings_test::bound_folder(&frvmultikeys::CreateFolder); }
  std::vector<shell::LPCITEMIDLIST> list(shell::IShellFolder* f) { return lister_(f); }
  std::vector<std::string> row(shell::IShellFolder* f, shell::LPCITEMIDLIST item) {
    std::vector<std::string> out;
    for (int column = 0; column < 8; ++column) out.push_back(groupings_test::cell_of(f, item, column));
    return out;
  }
  HRESULT invoke(shell::IShellFolder* f, std::vector<shell::LPCITEMIDLIST> items, unsigned command) {
    return groupings_test::invoke_on(f, std::move(items), command);
  }

 private:
  groupings_test::Lister lister_;
};

// Batches of 10 until one holds fewer: 25 groups take three calls, 10 take two.
TEST_F(FolderTest, GroupsAreReadTenAtATime) {
  struct Case {
    size_t groups;
    std::vector<unsigned> asked;
  } cases[] = {{25, {10, 10, 10}}, {10, {10, 10}}, {0, {10}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.groups);
    groups.clear();
    asked.clear();
    for (size_t i = 0; i < c.groups; ++i) groups.push_back(group(static_cast<uint32_t>(i + 1), std::to_string(200 + i), "20", {}));
    Ferovan::GetCurrentSystemContainer<frvmultikeys::MfsCache>().Clear();
    auto f = folder();
    EXPECT_EQ(list(f.get()).size(), c.groups);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(open_sessions(), 0);
  }
}

// The texts of a group: the master with a leading blank, the count with two places, the
// terminals joined by ", " (an empty number left out); full fields shown without the next one.
TEST_F(FolderTest, ColumnsShowTheGroup) {
  groups = {group(1, "201", "20", {"11", "", "12"}, VS_TEAMTYP_NONE, "ABCDEFGHIJKLMNOP"), group(2, "4711", "21", {"13"})};
  auto f = folder();
  auto items = list(f.get());
  ASSERT_EQ(items.size(), 2u);
  const auto first = row(f.get(), items[0]);
  EXPECT_EQ(first[0], " 201");
  EXPECT_EQ(first[1], "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(first[3], "20");
  EXPECT_EQ(first[6], " 3");
  EXPECT_EQ(first[7], "11, 12");
  EXPECT_EQ(row(f.get(), items[1])[0], " 4711");
  // A terminals list longer than the buffer ends in "..."; the last number goes first when
  // "..." would not fit after it.
  const Group three = group(3, "203", "20", {"11", "12", "13"});
  const frvmultikeys::MfsGroup g{groups[0].info, groups[0].keys}, h{three.info, three.keys};
  struct Case {
    const frvmultikeys::MfsGroup* group;
    size_t size;
    const char* text;
  } cuts[] = {{&g, 256, "11, 12"}, {&g, 7, "11, 12"}, {&g, 6, "11..."}, {&g, 4, "..."},
              {&g, 3, ".."},       {&h, 9, "11, 12.."}, {&h, 8, "11..."}};
  for (const Case& c : cuts) EXPECT_EQ(frvmultikeys::KeysText(*c.group, c.size), c.text) << c.size;
  EXPECT_EQ(static_cast<short>(f->CompareIDs(0, items[0], items[1]) & 0xFFFF), -1);
  EXPECT_EQ(static_cast<short>(f->CompareIDs(6, items[0], items[1]) & 0xFFFF), 1);
  EXPECT_EQ(f->CompareIDs(8, items[0], items[1]), com::E_INVALIDARG);
  shell::LPITEMIDLIST other = Ferovan::MakeTaggedItem("sas", uint32_t{0});
  EXPECT_EQ(f->CompareIDs(0, items[0], other), E_FAIL);
  shell::free_list(other);
}

// "ShowTeams" is on only for a DWORD 1; off asks the system for the groups outside teams and
// hides the teams' groups; the folder's command switches it and writes it for the user.
TEST_F(FolderTest, ShowTeamsChangesTheSearchMaskAndIsWrittenForTheUser) {
  struct Case {
    std::optional<reg::Value> value;
    unsigned mask;
  } cases[] = {{std::nullopt, frvmultikeys::kMaskNoTeams},
               {reg::Value::string("1"), frvmultikeys::kMaskNoTeams},
               {reg::Value::dword(2), frvmultikeys::kMaskNoTeams},
               {reg::Value::dword(1), frvmultikeys::kMaskAll}};
  groups = {group(1, "201", "20", {"11"}), group(2, "202", "20", {"12"}, VS_TEAMTYP_TOP)};
  for (const Case& c : cases) {
    reg::store().delete_tree(reg::Hive::CurrentUser, kSettings);
    if (c.value) {
      reg::store().create_key(reg::Hive::CurrentUser, kSettings);
      reg::store().set_value(reg::Hive::CurrentUser, kSettings, "ShowTeams", *c.value);
    }
    masks.clear();
    Ferovan::GetCurrentSystemContainer<frvmultikeys::MfsCache>().Clear();
    auto f = folder();
    EXPECT_EQ(list(f.get()).size(), c.mask == frvmultikeys::kMaskAll ? 2u : 1u);
    EXPECT_EQ(masks, std::vector<unsigned>{c.mask});
  }
  auto f = folder();
  EXPECT_EQ(invoke(f.get(), {}, frvmultikeys::kToggleTeams), S_OK);
  EXPECT_EQ(reg::get_dword(reg::Hive::CurrentUser, kSettings, "ShowTeams"), 0u);
  masks.clear();
  EXPECT_EQ(list(f.get()).size(), 1u);
  EXPECT_EQ(masks, std::vector<unsigned>{frvmultikeys::kMaskNoTeams});
  EXPECT_EQ(invoke(f.get(), {}, frvmultikeys::kToggleTeams), S_OK);
  EXPECT_EQ(reg::get_dword(reg::Hive::CurrentUser, kSettings, "ShowTeams"), 1u);
}

// Delete asks with the master's number, then unsets each further key (never the master); No
// unsets nothing; a failure is shown and stops. A team's group cannot be deleted here.
TEST_F(FolderTest, DeleteUnsetsEveryFurtherKey) {
  groups = {group(1, "201", "20", {"11", "12", "13"}), group(2, "202", "20", {"14"}, VS_TEAMTYP_TOP)};
  reg::store().create_key(reg::Hive::CurrentUser, kSettings);
  reg::store().set_value(reg::Hive::CurrentUser, kSettings, "ShowTeams", reg::Value::dword(1));
  auto f = folder();
  auto items = list(f.get());
  ASSERT_EQ(items.size(), 2u);
  host.expect_message("multiple line keys of master key 201?", ui::IDNO);
  EXPECT_EQ(invoke(f.get(), {items[0]}, frvmultikeys::kDelete), S_FALSE);
  EXPECT_TRUE(log.empty());
  host.expect_message("master key 201", ui::IDYES);
  EXPECT_EQ(invoke(f.get(), {items[0]}, frvmultikeys::kDelete), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"unset 110", "unset 111", "unset 112"}));
  log.clear();
  fail_at = 2;
  host.expect_message("master key 201", ui::IDYES);
  host.expect_message("", ui::IDOK);
  EXPECT_EQ(invoke(f.get(), {items[0]}, frvmultikeys::kDelete), E_FAIL);
  EXPECT_EQ(log.size(), 2u);
  EXPECT_EQ(open_sessions(), 0);

  com::ULONG attributes = shell::SFGAO_CANDELETE;
  EXPECT_EQ(f->GetAttributesOf(1, &items[1], &attributes), S_OK);
  EXPECT_EQ(attributes, 0u);
  ComPtr<shell::IContextMenu> menu;
  ASSERT_EQ(f->GetUIObjectOf(0, 1, &items[1], shell::IContextMenu::iid, nullptr, menu.put_void()), S_OK);
  ui::Menu popup;
  ASSERT_GE(menu->QueryContextMenu(popup, 0, 1, 0x7FFF, 0), 0);
  const ui::MenuItem* del = popup.find(1 + (frvmultikeys::kDelete - 0x8000));
  ASSERT_NE(del, nullptr);
  EXPECT_TRUE(del->grayed);
}

// Properties hands the group to the dialog; only its S_OK refreshes the folder.
TEST_F(FolderTest, PropertiesOpenTheDialogWithTheGroup) {
  groups = {group(1, "201", "20", {"11", "12"})};
  auto f = folder();
  auto items = list(f.get());
  auto dialog = make_fake<FakeFrvmultikeysdlg>();
  FakeClassRegistration registered(FakeFrvmultikeysdlg::clsid, dialog->unknown());
  std::vector<std::string> handed;
  dialog->on<&Ferovan::IFrvmultikeysdlg::SetMfsInfo>([&](const vs_mfsinfo_t* r) {
    for (u_int i = 0; i < r->mehrfachtalist.vs_mfstalist_t_len; ++i)
      handed.emplace_back(r->mehrfachtalist.vs_mfstalist_t_val[i].egrnr.tlnrnr, 2);
    return S_OK;
  });
  dialog->answer<&Ferovan::IFrvDialog::DoModal>(S_FALSE);
  EXPECT_EQ(invoke(f.get(), {items[0]}, frvmultikeys::kProperties), S_OK);
  EXPECT_EQ(handed, (std::vector<std::string>{"11", "12"}));
  EXPECT_TRUE(Ferovan::GetCurrentSystemContainer<frvmultikeys::MfsCache>().filled());
  dialog->answer<&Ferovan::IFrvDialog::DoModal>(S_OK);
  EXPECT_EQ(invoke(f.get(), {items[0]}, frvmultikeys::kProperties), S_OK);
  EXPECT_FALSE(Ferovan::GetCurrentSystemContainer<frvmultikeys::MfsCache>().filled());
}

// ---- the dialog

class DialogTest : public MultikeysTest {
 protected:
  HRESULT run(const Group& g) {
    ComPtr<Ferovan::IFrvmultikeysdlg> d;
    EXPECT_EQ(frvmultikeysdlg::CMfsDialog::create(nullptr, Ferovan::IFrvmultikeysdlg::iid, d.put_void()), S_OK);
    vs_mfsinfo_t r = g.info;
    std::vector<vs_mfsta_t> keys = g.keys;
    r.mehrfachtalist = {static_cast<u_int>(keys.size()), keys.data()};
    d->SetMfsInfo(&r);
    return d->DoModal(0);
  }
};

using namespace frvmultikeysdlg;

// The page shows the group; a removed row and a changed kind are written on OK, keys first.
TEST_F(DialogTest, OkWritesTheRemovedKeysAndTheChangedKind) {
  terminal("20", "Desk", VS_EGTYP_KEYTEL);
  terminal("11", "Hall");
  terminal("12", "Lab");
  const Group g = group(1, "201", "20", {"11", "12", "99"}, VS_TEAMTYP_NONE, "Anna");
  host.expect_sheet("Multiple lines properties", [this](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(IDC_MASTER), "201 (Anna)");
    EXPECT_EQ(page.text(IDC_TERMINAL).rfind("20 (Desk)  ", 0), 0u);
    ui::ListControl& keys = *page.ctl(IDC_KEYS).list;
    ASSERT_EQ(keys.count(), 2);  // the key on 99 cannot be read
    EXPECT_EQ(keys.item_text(0, 1), "Hall");
    EXPECT_FALSE(page.is_enabled(IDC_REMOVE));
    keys.user_select(1);
    EXPECT_TRUE(page.is_enabled(IDC_REMOVE));
    page.click(IDC_REMOVE);
    EXPECT_EQ(keys.count(), 1);
    page.select(IDC_TYPE, page.ctl(IDC_TYPE).find_string_exact("with in service"));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(run(g), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"unset 111", "set 2"}));
  EXPECT_EQ(open_sessions(), 0);
}

// A failed write on OK: the error is shown, the sheet stays open and nothing is answered S_OK;
// Cancel then ends with S_FALSE. A kind changed and changed back writes nothing.
TEST_F(DialogTest, AFailedWriteKeepsTheSheetOpenAndGivesNoOk) {
  const Group g = group(1, "201", "20", {});
  fail_at = 1;
  host.expect_sheet("Multiple lines properties", [this](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    page.select(IDC_TYPE, page.ctl(IDC_TYPE).find_string_exact("with in service"));
    host.expect_message("", ui::IDOK);
    sheet.press(ui::SheetButton::Ok);
    EXPECT_FALSE(sheet.ended());
    EXPECT_TRUE(page.modified());
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(run(g), S_FALSE);
  EXPECT_EQ(log, std::vector<std::string>{"set 2"});

  log.clear();
  host.expect_sheet("Multiple lines properties", [](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    page.select(IDC_TYPE, page.ctl(IDC_TYPE).find_string_exact("with in service"));
    page.select(IDC_TYPE, page.ctl(IDC_TYPE).find_string_exact("with busy"));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(run(g), S_OK);
  EXPECT_TRUE(log.empty());
}

// A team's group: the header names the team kind and Remove is hidden.
TEST_F(DialogTest, ATeamsGroupOnlyChangesItsKind) {
  const Group g = group(1, "201", "20", {"11"}, VS_TEAMTYP_TOP);
  terminal("11", "Hall");
  host.expect_sheet("Multiple lines properties", [](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_NE(page.text(IDC_HEADER), "Multiple lines of keys");
    EXPECT_FALSE(page.ctl(IDC_REMOVE).visible);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(run(g), S_FALSE);
}

}  // namespace
}  // namespace multikeys_test
