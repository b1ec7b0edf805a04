// The call-barring folders, the digit-release dialog and the general dialog over a fake server.
#include <gtest/gtest.h>

#include "barring_fixture.h"
#include "ferovan/folder_interfaces.h"
#include "frvnfclient/fake_nfclient.h"
#include "frvnfclient/nfclient.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "ui/property_sheet.h"

namespace barring_test {
namespace {

namespace shell = platform::shell;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::S_FALSE;
using frvbarringdlg::kReleasedIds;

const std::string kAllDigits = "0,1,2,3,4,5,6,7,8,9";

// ---- texts of the released and barred lists

// Each row: the released texts of Levels 2..7, the records the text of `parse_level` parses
// into, and the barred texts of Levels 2..7 they give.
struct TextCase {
  const char* name;
  std::array<std::string, 6> released;
  int parse_level;  // 2..7
  std::vector<std::string> records;
  std::array<std::string, 6> barred;
};

const std::string D = kAllDigits;
const TextCase kTextCases[] = {
    {"nothing", {}, 2, {}, {D, D, D, D, D, D}},
    {"separators", {"", "0049, 0044;;001"}, 3, {"0049", "0044", "001"},
     {"0,001,0044,0049,1,2,3,4,5,6,7,8,9", D, D, D, D, D}},
    {"leading blanks", {"", "  1,,2"}, 3, {"1", "2"},
     {D, "0,3,4,5,6,7,8,9", "0,3,4,5,6,7,8,9", "0,3,4,5,6,7,8,9", "0,3,4,5,6,7,8,9", "0,3,4,5,6,7,8,9"}},
    {"blank before a separator stays", {"", "", "12 ,34"}, 4, {"12 ", "34"},
     {"0,1,12,2,3,34,4,5,6,7,8,9", "0,1,12,2,3,34,4,5,6,7,8,9", D, D, D, D}},
    {"dash after a separator, dash inside", {"", "", "1-2,-3"}, 4, {"1-2", "3"},
     {"0,1,2,3,4,5,6,7,8,9", "0,1,2,3,4,5,6,7,8,9", "0,4,5,6,7,8,9", "0,4,5,6,7,8,9", "0,4,5,6,7,8,9", "0,4,5,6,7,8,9"}},
    {"0 at 3 and 00 at 6", {"", "0", "", "", "00"}, 6, {"00"},
     {"0,00,1,2,3,4,5,6,7,8,9", "00,1,2,3,4,5,6,7,8,9", "00,1,2,3,4,5,6,7,8,9", "00,1,2,3,4,5,6,7,8,9",
      "1,2,3,4,5,6,7,8,9", "1,2,3,4,5,6,7,8,9"}},
    {"dial characters only separate", {"", "", "*5"}, 4, {"*5"},
     {"0,1,2,3,4,5,6,7,8,9", "0,1,2,3,4,5,6,7,8,9", "0,1,2,3,4,6,7,8,9", "0,1,2,3,4,6,7,8,9", "0,1,2,3,4,6,7,8,9",
      "0,1,2,3,4,6,7,8,9"}},
    {"released at Level 2 is barred nowhere", {"7"}, 2, {"7"},
     {"0,1,2,3,4,5,6,8,9", "0,1,2,3,4,5,6,8,9", "0,1,2,3,4,5,6,8,9", "0,1,2,3,4,5,6,8,9", "0,1,2,3,4,5,6,8,9",
      "0,1,2,3,4,5,6,8,9"}},
    {"duplicates are kept", {"5,5"}, 2, {"5", "5"},
     {"0,1,2,3,4,6,7,8,9", "0,1,2,3,4,6,7,8,9", "0,1,2,3,4,6,7,8,9", "0,1,2,3,4,6,7,8,9", "0,1,2,3,4,6,7,8,9",
      "0,1,2,3,4,6,7,8,9"}},
};

TEST(DigitTexts, ParseAndBarredDigitsOfTheReleasedTexts) {
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(c.name);
    std::array<std::string, 7> released;
    for (size_t i = 0; i < 6; ++i) released[i + 1] = c.released[i];
    std::string too_long;
    EXPECT_EQ(frvbarringdlg::ParseDigitList(released[static_cast<size_t>(c.parse_level - 1)], &too_long), c.records);
    EXPECT_EQ(too_long, "");
    const auto barred = frvbarringdlg::BarredTexts(released);
    EXPECT_EQ(barred[0], "");
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(barred[i + 1], c.barred[i]) << "Level " << i + 2;
  }
}

TEST(DigitTexts, ARecordLongerThanADigitStringIsNamedNotCut) {
  std::string too_long;
  const std::string thirty(30, '4');
  const auto records = frvbarringdlg::ParseDigitList("1, " + thirty + ",2", &too_long);
  EXPECT_EQ(too_long, thirty);
  EXPECT_EQ(records, (std::vector<std::string>{"1", thirty, "2"}));
  frvbarringdlg::ParseDigitList(std::string(24, '4'), &too_long);
  EXPECT_EQ(too_long, "");
}

TEST(DigitTexts, UnionOfTwoTrunkGroupsKeepsTheFirstOrder) {
  EXPECT_EQ(frvbarringdlg::UnionOfLists({{1, {"1", "2"}}, {2, {"2", "3"}}}), (std::vector<std::string>{"1", "2", "3"}));
}

// The folder's barred column from the cached levels (service levels 2..8).
TEST(DigitTexts, TheFolderBarsAPrefixBelowTheLowestLevelReleasingIt) {
  std::map<int, std::vector<std::string>> levels;
  for (int l = 2; l <= 8; ++l) levels[l] = {};
  EXPECT_EQ(frvbarring::BarredDigits(2, levels, "throughout all digits"), " throughout all digits");
  for (int l = 3; l <= 8; ++l) EXPECT_EQ(frvbarring::BarredDigits(l, levels, "x"), " " + kAllDigits);
  levels[4] = {"0"};
  levels[6] = {"0", "00"};
  EXPECT_EQ(frvbarring::BarredDigits(3, levels, "x"), " 0,00,1,2,3,4,5,6,7,8,9");
  EXPECT_EQ(frvbarring::BarredDigits(4, levels, "x"), " 00,1,2,3,4,5,6,7,8,9");
  EXPECT_EQ(frvbarring::BarredDigits(6, levels, "x"), " 1,2,3,4,5,6,7,8,9");
  // Released at Level 1 only: still barred at every other level.
  levels = {{2, {"5"}}, {3, {}}, {4, {}}, {5, {}}, {6, {}}, {7, {}}, {8, {}}};
  EXPECT_EQ(frvbarring::BarredDigits(8, levels, "x"), " " + kAllDigits);
  levels.erase(5);
  EXPECT_EQ(frvbarring::BarredDigits(3, levels, "x"), "");
}

// ---- the digit-release dialog

class ReleaseDialogTest : public BarringTest {
 protected:
  void SetUp() override {
    BarringTest::SetUp();
    groups = {group(1, 3, VS_XLTGTYP_S0AS), group(2, 12, VS_XLTGTYP_ASH)};
  }
};

TEST_F(ReleaseDialogTest, MovingAStringDeletesItAtItsOldLevelBeforeAppendingIt) {
  online(7);
  released[{1, VS_WK_STUFE5}] = {"0049"};
  released[{1, VS_WK_STUFE7}] = {"01"};
  host.expect_sheet("Properties of call barring control", [](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(frvbarringdlg::IDC_HEADER), "Call barring control for trunk group 3");
    EXPECT_EQ(page.text(kReleasedIds[4]), "0049");
    page.type(kReleasedIds[4], "");
    page.type(kReleasedIds[2], "0049");
    page.type(kReleasedIds[6], "02");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  auto dialog = release_dialog({1}, false);
  EXPECT_EQ(dialog->DoModal(0), S_OK);
  EXPECT_EQ(writes, (std::vector<Write>{{"delete", 1, VS_WK_STUFE5, {"0049"}},
                                        {"delete", 1, VS_WK_STUFE7, {"01"}},
                                        {"append", 1, VS_WK_STUFE3, {"0049"}},
                                        {"append", 1, VS_WK_STUFE7, {"02"}}}));
  // On the call log every deletion comes before the first addition.
  const auto names = call_names();
  const auto last_delete = std::find(names.rbegin(), names.rend(), "wkfreigziff_delete");
  const auto first_append = std::find(names.begin(), names.end(), "wkfreigziff_append");
  EXPECT_LT(names.rend() - last_delete - 1, first_append - names.begin());
}

// All trunk groups from interface version 2 on address the common control (trunk group 0), once
// per trunk group of the list; version 1 addresses each trunk group.
TEST_F(ReleaseDialogTest, AllTrunkGroupsWriteTrunkGroupZeroFromVersionTwo) {
  for (int version : {1, 7}) {
    SCOPED_TRACE(version);
    writes.clear();
    released.clear();
    online(version);
    host.expect_sheet("Properties of call barring control", [](ui::PropertySheet& sheet) {
      EXPECT_EQ(sheet.page(0).text(frvbarringdlg::IDC_HEADER), "Call barring control of trunk group 3, 12");
      sheet.page(0).type(kReleasedIds[2], "0049");
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    EXPECT_EQ(release_dialog({1, 2}, true)->DoModal(0), S_OK);
    const uint32_t a = version >= 2 ? 0 : 1, b = version >= 2 ? 0 : 2;
    EXPECT_EQ(writes, (std::vector<Write>{{"append", a, VS_WK_STUFE3, {"0049"}}, {"append", b, VS_WK_STUFE3, {"0049"}}}));
  }
}

TEST_F(ReleaseDialogTest, AnOverLongStringIsRefusedWithAMessageAndNothingIsWritten) {
  online(7);
  host.expect_sheet("Properties of call barring control", [this](ui::PropertySheet& sheet) {
    sheet.page(0).type(kReleasedIds[1], "0044");
    sheet.page(0).type(kReleasedIds[2], std::string(30, '1'));
    host.expect_message("longer than 24 characters", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    EXPECT_TRUE(sheet.page(0).modified());
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(release_dialog({1}, false)->DoModal(0), S_FALSE);
  EXPECT_TRUE(writes.empty());
  EXPECT_EQ(calls("wkfreigziff_append") + calls("wkfreigziff_delete"), 0u);
}

TEST_F(ReleaseDialogTest, CancelAfterAnApplyThatWroteAnswersOk) {
  online(7);
  host.expect_sheet("Properties of call barring control", [](ui::PropertySheet& sheet) {
    sheet.page(0).type(kReleasedIds[3], "7");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
    EXPECT_FALSE(sheet.page(0).modified());
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(release_dialog({1}, false)->DoModal(0), S_OK);
  EXPECT_EQ(writes.size(), 1u);
}

TEST_F(ReleaseDialogTest, AFailedWriteKeepsTheSheetOpenAndRereadsTheLevels) {
  online(7);
  released[{1, VS_WK_STUFE4}] = {"5"};
  fail_writes = true;
  host.expect_sheet("Properties of call barring control", [this](ui::PropertySheet& sheet) {
    sheet.page(0).type(kReleasedIds[3], "6");
    host.expect_message("", ui::IDOK);  // the service's error
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    EXPECT_EQ(sheet.page(0).text(kReleasedIds[3]), "5");
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(release_dialog({1}, false)->DoModal(0), S_FALSE);
  EXPECT_EQ(released[(std::pair<uint32_t, int>{1, VS_WK_STUFE4})], std::vector<std::string>{"5"});
}

TEST_F(ReleaseDialogTest, TheReleasedEditsTakeDialCharactersOnlyAndLevelOneIsCleared) {
  online(7);
  released[{1, VS_WK_STUFE1}] = {"9"};
  host.expect_sheet("Properties of call barring control", [this](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(frvbarringdlg::kBarredIds[0]), "throughout all digits");
    EXPECT_FALSE(page.is_enabled(kReleasedIds[0]));
    const int beeps = host.beeps();
    page.type(kReleasedIds[1], "12a #*,b3");
    EXPECT_EQ(page.text(kReleasedIds[1]), "12#*,3");
    EXPECT_EQ(host.beeps(), beeps + 1);
    // Released at Level 2, "12" and "3" are barred nowhere.
    EXPECT_EQ(page.text(frvbarringdlg::kBarredIds[1]), "0,1,2,4,5,6,7,8,9");
    page.type(kReleasedIds[1], "");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(release_dialog({1}, false)->DoModal(0), S_OK);
  // Strings the service held for Level 1 are never shown and go with the first write.
  EXPECT_EQ(writes, (std::vector<Write>{{"delete", 1, VS_WK_STUFE1, {"9"}}}));
}

// ---- the folders

class FolderTest : public BarringTest {
 protected:
  void TearDown() override {
    for (auto* item : items_) com::CoTaskMemFree(item);
    items_.clear();
    BarringTest::TearDown();
  }

  com::ComPtr<Ferovan::IFrvShellFolder> list_folder() {
    com::ComPtr<Ferovan::IFrvShellFolder> f;
    EXPECT_EQ(frvbarring::CreateListFolder(nullptr, Ferovan::IFrvShellFolder::iid, f.put_void()), S_OK);
    com::ComPtr<shell::IPersistFolder> persist;
    f->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    const uint8_t parent[] = {6, 0, 'T', 's', 't', 1, 0, 0};
    EXPECT_EQ(persist->Initialize(reinterpret_cast<shell::LPCITEMIDLIST>(parent)), S_OK);
    return f;
  }
  HRESULT list(Ferovan::IFrvShellFolder* f, uint32_t flags) {
    for (auto* item : items_) com::CoTaskMemFree(item);
    items_.clear();
    com::ComPtr<shell::IEnumIDList> e;
    HRESULT hr = f->EnumObjects(0, flags, e.put());
    if (com::FAILED(hr)) return hr;
    shell::LPITEMIDLIST item = nullptr;
    com::ULONG got = 0;
    while (e->Next(1, &item, &got) == S_OK) items_.push_back(item);
    return hr;
  }
  std::string cell(Ferovan::IFrvShellFolder* f, shell::LPCITEMIDLIST item, int column) {
    char text[400] = {};
    Ferovan::LVITEMA it{};
    it.mask = Ferovan::LVIF_TEXT;
    it.iSubItem = column;
    it.pszText = text;
    it.cchTextMax = sizeof text;
    EXPECT_EQ(f->GetListViewItem(item, &it, 0), S_OK);
    return text;
  }
  std::vector<std::string> column(Ferovan::IFrvShellFolder* f, int c) {
    std::vector<std::string> out;
    for (auto* item : items_) out.push_back(cell(f, item, c));
    return out;
  }
  // The sub-folder of the listed item named `name`.
  com::ComPtr<Ferovan::IFrvShellFolder> child(Ferovan::IFrvShellFolder* f, const std::string& name) {
    com::ComPtr<Ferovan::IFrvShellFolder> out;
    for (auto* item : items_) {
      if (cell(f, item, 0) == name) {
        EXPECT_EQ(f->BindToObject(item, nullptr, Ferovan::IFrvShellFolder::iid, out.put_void()), S_OK);
      }
    }
    EXPECT_TRUE(out) << name;
    return out;
  }
  HRESULT invoke(Ferovan::IFrvShellFolder* f, shell::LPCITEMIDLIST item, unsigned id) {
    com::ComPtr<shell::IContextMenu> menu;
    HRESULT hr = f->GetUIObjectOf(0, 1, &item, shell::IContextMenu::iid, nullptr, menu.put_void());
    if (com::FAILED(hr)) return hr;
    shell::CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = shell::make_intresource(static_cast<uint16_t>(id - 0x8000));
    return menu->InvokeCommand(&info);
  }

  std::vector<shell::LPITEMIDLIST> items_;
};

TEST_F(FolderTest, TrunkGroupsAreListedByLineTypeThenAllTrunkGroupsThenGeneral) {
  groups = {group(1, 21, VS_XLTGTYP_S0AS), group(2, 11, VS_XLTGTYP_ASH), group(3, 31, VS_XLTGTYP_S0MSN),
            group(4, 41, VS_XLTGTYP_SV)};
  online(4);  // no ITelvo5: the MSN trunk group's number cell stays empty
  auto f = list_folder();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  EXPECT_TRUE(items_.empty());
  EXPECT_EQ(calls("bndlidlist_get"), 0u);
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  EXPECT_EQ(column(f.get(), 0), (std::vector<std::string>{"Trunk group 11", "Trunk group 21", "Trunk group 31",
                                                          "All trunk groups", "General"}));
  EXPECT_EQ(cell(f.get(), items_[2], 2), "");
  EXPECT_EQ(frvbarring::CurrentListContainer().TrunkGroupIds().size(), 3u);

  groups = {group(4, 41, VS_XLTGTYP_SV)};
  f->InvalidateContent();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  EXPECT_EQ(column(f.get(), 0), std::vector<std::string>{"General"});
  EXPECT_TRUE(frvbarring::CurrentListContainer().TrunkGroupIds().empty());
}

// Sorting keeps the kinds apart and orders trunk groups of one kind strictly by the column:
// access numbers by country code, area code and number as texts.
TEST_F(FolderTest, SortingOrdersKindsAndTrunkGroupsStrictly) {
  auto numbered = [](uint32_t id, const char* number) {
    vs_bndlinfo_t g = group(id, id, VS_XLTGTYP_S0AS);
    std::memcpy(g.intrnr.lkz.lkz, "49", 2);
    std::memcpy(g.intrnr.natrnr.rnr.rnr, number, std::strlen(number));
    return g;
  };
  groups = {numbered(1, "700"), numbered(2, "7"), numbered(3, "700")};
  online(7);
  auto f = list_folder();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  ASSERT_EQ(items_.size(), 5u);
  auto cmp = [&](int column, size_t a, size_t b) { return static_cast<int16_t>(f->CompareIDs(column, items_[a], items_[b]) & 0xFFFF); };
  EXPECT_EQ(cmp(0, 4, 3), -1);  // General before All trunk groups
  EXPECT_EQ(cmp(0, 3, 0), -1);  // All trunk groups before a trunk group
  EXPECT_EQ(cmp(2, 4, 0), -1);
  EXPECT_EQ(cmp(2, 1, 0), -1);  // "7" before "700"
  EXPECT_EQ(cmp(2, 0, 1), 1);
  EXPECT_EQ(cmp(2, 0, 2), 0);
  EXPECT_EQ(cmp(0, 0, 1), -1);
  EXPECT_EQ(f->CompareIDs(7, items_[0], items_[1]), E_INVALIDARG);
}

TEST_F(FolderTest, AllTrunkGroupsShowsTheSevenLevelsOfTheCommonControl) {
  groups = {group(1, 3, VS_XLTGTYP_S0AS)};
  online(7);
  std::vector<std::string> many;
  for (int i = 0; i < 30; ++i) many.push_back("0" + std::to_string(100 + i));
  released[{0, VS_WK_STUFE4}] = many;
  auto f = list_folder();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  auto all = child(f.get(), "All trunk groups");
  ASSERT_TRUE(all);
  ASSERT_EQ(list(all.get(), shell::SHCONTF_FOLDERS), S_OK);
  EXPECT_TRUE(items_.empty());
  ASSERT_EQ(list(all.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  ASSERT_EQ(items_.size(), 7u);
  EXPECT_EQ(column(all.get(), 0), (std::vector<std::string>{"Level 1", "Level 2", "Level 3", "Level 4", "Level 5",
                                                            "Level 6", "Level 7"}));
  EXPECT_EQ(cell(all.get(), items_[0], 2), " throughout all digits");
  EXPECT_EQ(cell(all.get(), items_[1], 1), " -");
  EXPECT_EQ(cell(all.get(), items_[6], 2), " " + kAllDigits);
  // Every one of the 30 strings released at Level 4 is kept and shown.
  std::string shown;
  for (const std::string& s : many) shown += (shown.empty() ? " " : ",") + s;
  EXPECT_EQ(cell(all.get(), items_[3], 1), shown);
  EXPECT_EQ(static_cast<int16_t>(all->CompareIDs(0, items_[1], items_[4]) & 0xFFFF), -1);
}

TEST_F(FolderTest, PropertiesOfAllTrunkGroupsOpenTheDialogForEveryTrunkGroup) {
  groups = {group(1, 3, VS_XLTGTYP_S0AS), group(2, 4, VS_XLTGTYP_ASH)};
  online(7);
  auto f = list_folder();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  host.expect_sheet("Properties of call barring control", [](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page(0).text(frvbarringdlg::IDC_HEADER), "Call barring control of trunk group 4, 3");
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(invoke(f.get(), items_[2], frvbarring::ID_PROPERTIES), S_FALSE);
  // Cancel wrote nothing; each read of the common control carries trunk group 0.
  EXPECT_TRUE(writes.empty());
  EXPECT_EQ(calls("wkfreigzifflist_get"), 14u);
}

// The folder's own menu (the view's background) opens the dialog of the folder's trunk group.
TEST_F(FolderTest, TheLevelsFolderMenuOpensTheDialogOfItsTrunkGroup) {
  groups = {group(1, 3, VS_XLTGTYP_S0AS), group(2, 4, VS_XLTGTYP_ASH)};
  online(7);
  auto f = list_folder();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  auto levels = child(f.get(), "Trunk group 4");
  ASSERT_TRUE(levels);
  com::ComPtr<shell::IContextMenu> menu;
  ASSERT_EQ(levels->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void()), S_OK);
  host.expect_sheet("Properties of call barring control", [](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page(0).text(frvbarringdlg::IDC_HEADER), "Call barring control for trunk group 4");
    sheet.page(0).type(kReleasedIds[1], "3");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  shell::CMINVOKECOMMANDINFO info{};
  info.cbSize = sizeof info;
  info.lpVerb = shell::make_intresource(2);
  EXPECT_EQ(menu->InvokeCommand(&info), S_OK);
  EXPECT_EQ(writes, (std::vector<Write>{{"append", 2, VS_WK_STUFE2, {"3"}}}));
}

TEST_F(FolderTest, AnOnlineListFolderRefreshesOnTrunkGroupNotifications) {
  groups = {group(1, 3, VS_XLTGTYP_S0AS)};
  online(7);
  auto client = make_fake<FakeNfClient>();
  FakeClassRegistration registered(frvnfclient::CLSID_FrvNfClient, client->unknown());
  CFrvOptions options;
  options.bProcessNotifications = 1;
  ASSERT_EQ(FrvSetOptions(&options), S_OK);
  auto f = list_folder();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  EXPECT_EQ(client->profiles, std::vector<vs_notificationprofile_t>{VS_NOTIFICATIONPROFILE_BNDL});
  EXPECT_EQ(client->Fire(4), E_INVALIDARG);
  EXPECT_TRUE(frvbarring::CurrentListContainer().filled());
  EXPECT_EQ(client->Fire(VS_NOTIFICATIONPROFILE_BNDL), S_OK);
  EXPECT_FALSE(frvbarring::CurrentListContainer().filled());
  groups.push_back(group(2, 4, VS_XLTGTYP_ASH));
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  EXPECT_EQ(items_.size(), 4u);
  EXPECT_EQ(client->count("FrvRegisterClient"), 1u);
}

TEST_F(FolderTest, WithoutTheClientTheListWorksOnWithoutRefresh) {
  groups = {group(1, 3, VS_XLTGTYP_S0AS)};
  online(7);
  CFrvOptions options;
  options.bProcessNotifications = 1;
  ASSERT_EQ(FrvSetOptions(&options), S_OK);
  auto f = list_folder();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  EXPECT_EQ(items_.size(), 3u);
}

TEST_F(FolderTest, TheGeneralFolderListsFourTenantBlocksWithBothFeaturesOn) {
  online(7);
  features[88].enabled = vs_bool_true;
  features[89].enabled = vs_bool_true;
  tenants[3].vtel = VS_AMTSBER_STUFE2;
  tenants[3].stufe1 = static_cast<vs_amtsber_t>(9);
  auto f = list_folder();
  ASSERT_EQ(list(f.get(), shell::SHCONTF_FOLDERS), S_OK);
  auto general = child(f.get(), "General");
  ASSERT_TRUE(general);
  ASSERT_EQ(list(general.get(), shell::SHCONTF_NONFOLDERS), S_OK);
  ASSERT_EQ(items_.size(), 39u);
  EXPECT_EQ(cell(general.get(), items_[0], 0), "Tenant/division:");
  EXPECT_EQ(cell(general.get(), items_[0], 1), "1");
  EXPECT_EQ(cell(general.get(), items_[19], 0), "-");
  EXPECT_EQ(cell(general.get(), items_[20], 1), "3");
  EXPECT_EQ(cell(general.get(), items_[21], 1), "Level 2");
  EXPECT_EQ(cell(general.get(), items_[22], 1), "");  // a value above Level 7
  // Properties on a row of block 3 opens the dialog on tenant 3's page.
  host.expect_sheet("Call barring control: General", [](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page_count(), 5);
    EXPECT_EQ(sheet.active_index(), 2);
    EXPECT_EQ(sheet.page(2).caption(), "Tenant/division 3");
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(invoke(general.get(), items_[23], frvbarring::ID_PROPERTIES), S_FALSE);
}

// ---- the general dialog

TEST_F(BarringTest, AStoredPermissionTheListCannotShowIsWrittenBackUnchanged) {
  online(7);
  tenants[1] = {1, VS_AMTSBER_STUFE0, VS_AMTSBER_STUFE1, VS_AMTSBER_STUFE2, VS_AMTSBER_STUFE1, VS_AMTSBER_STUFE4,
                VS_AMTSBER_STUFE5, VS_AMTSBER_STUFE6, VS_AMTSBER_STUFE7};
  host.expect_sheet("Call barring control: General", [](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 2);
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.caption(), "General trunk line permission");
    // Origin level 3 offers Levels 3..7 only: its stored Level 1 shows no selection.
    EXPECT_EQ(page.cur_sel(frvbarringgeneraldlg::kLevelLists[2]), -1);
    EXPECT_EQ(page.ctl(frvbarringgeneraldlg::kLevelLists[6]).items.size(), 1u);
    EXPECT_EQ(page.ctl(frvbarringgeneraldlg::IDC_ATTENDANT).items.size(), 8u);
    page.select(frvbarringgeneraldlg::IDC_ATTENDANT, 3);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(general_dialog(1, 1)->DoModal(0), S_OK);
  ASSERT_EQ(tenant_writes.size(), 1u);
  EXPECT_EQ(tenant_writes[0].vtel, VS_AMTSBER_STUFE3);
  EXPECT_EQ(tenant_writes[0].stufe3, VS_AMTSBER_STUFE1);
  EXPECT_EQ(tenant_writes[0].stufe1, VS_AMTSBER_STUFE1);
}

TEST_F(BarringTest, TheFeaturesPageWritesExactlyTheChangedBoxAndOkWithoutChangesNothing) {
  online(7);
  features[7].enabled = vs_bool_true;
  host.expect_sheet("Call barring control: General", [](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 5);
    EXPECT_EQ(sheet.page(3).caption(), "Tenant/division 4");
    ASSERT_TRUE(sheet.select_page(4));
    ui::PropertyPage& page = sheet.page(4);
    EXPECT_EQ(page.check_state(frvbarringgeneraldlg::kFeatureBoxes[2]), 1);
    page.click(frvbarringgeneraldlg::kFeatureBoxes[2]);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
    EXPECT_FALSE(sheet.apply_enabled());
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(general_dialog(4, 9)->DoModal(0), S_OK);
  EXPECT_EQ(feature_writes, std::vector<int>{7});
  EXPECT_EQ(features[7].enabled, vs_bool_false);
  EXPECT_TRUE(tenant_writes.empty());

  host.expect_sheet("Call barring control: General",
                    [](ui::PropertySheet& sheet) { EXPECT_TRUE(sheet.press(ui::SheetButton::Ok)); });
  EXPECT_EQ(general_dialog(0, 1)->DoModal(0), S_OK);
  EXPECT_EQ(feature_writes.size(), 1u);
  EXPECT_TRUE(tenant_writes.empty());
}

}  // namespace
}  // namespace barring_test
