// The charge account folder and its sheet as a user works them, over a FakeTelvo.
#include <map>
#include <gtest/gtest.h>

#include <cstring>

#include "accounts.h"
#include "charges_fixture.h"
#include "ferovan/folder_interfaces.h"
#include "frvtools/testing/row_cells.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"

namespace charges_test {
namespace {

namespace shell = platform::shell;
using namespace frvcharges;

constexpr int kNumber = 464, kCost = 428, kCurve = 436, kOutgoing = 453, kPost = 469;

vs_gebkto_t Account(uint32_t id, const char* number, const char* cost = "", vs_bool_t outgoing = vs_bool_false) {
  vs_gebkto_t a{};
  a.ktoid = id;
  std::memcpy(a.ktonr.ktonr, number, std::min<size_t>(std::strlen(number), 7));
  std::memcpy(a.kstnr.kstnr, cost, std::min<size_t>(std::strlen(cost), 7));
  a.kurvennr = static_cast<vs_kurve_t>(3);
  a.format = static_cast<vs_ezformat_t>(2);
  a.sprache = static_cast<vs_language_t>(1);
  a.gehend = outgoing;
  a.untbilliggsp = static_cast<vs_ktountgsp_t>(1);
  a.untalnrdienst = a.untalnrprivat = static_cast<vs_ktountamt_t>(1);
  return a;
}

std::string Text(const char (&field)[7]) { return std::string(field, strnlen(field, 7)); }

class AccountsTest : public ChargeListTest {
 protected:
  void SetUp() override {
    ChargeListTest::SetUp();
    for (uint32_t pin = 1; pin <= 4; ++pin) standard_accounts.push_back({static_cast<vs_pintyp_t>(pin), Account(0, "")});
  }
  // The account folder as a user reaches it: the root, "Call data recording", "Accounts".
  ComPtr<shell::IShellFolder> AccountFolder() { return ListFolder(1); }
  std::vector<int32_t> Keys(shell::IShellFolder* folder) { return ListedKeys(folder, &AccountKey); }
  std::string Cell(shell::IShellFolder* folder, int32_t key, int column) {
    return ListCell(folder, MakeAccountItem(key), column);
  }
  HRESULT Command(shell::IShellFolder* folder, std::vector<int32_t> keys, const char* verb, ui::Menu* shown = nullptr) {
    std::vector<shell::LPITEMIDLIST> owned;
    for (int32_t k : keys) owned.push_back(MakeAccountItem(k));
    return ListCommand(folder, owned, verb, shown);
  }
  // The list background's "Generate new account" (command 32785), as a right-click on the empty
  // list chooses it.
  HRESULT NewAccounts(shell::IShellFolder* folder) {
    ComPtr<shell::IContextMenu> background;
    HRESULT hr = folder->CreateViewObject(0, shell::IContextMenu::iid, background.put_void());
    if (hr != S_OK) return hr;
    ui::Menu menu;
    if (hr = background->QueryContextMenu(menu, 0, 1, 0x7FFF, 0); !platform::com::SUCCEEDED(hr)) return hr;
    shell::CMINVOKECOMMANDINFO info;
    info.lpVerb = shell::make_intresource(32785 - 0x8000);
    return background->InvokeCommand(&info);
  }
};

TEST_F(AccountsTest, StandardAccountsComeFirstAndTheSearchEndsAfterAShortBatch) {
  struct Case {
    uint32_t individuals;
    int batches;
  } cases[] = {{0, 1}, {20, 2}, {25, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.individuals);
    record = general(4);
    accounts.clear();
    for (uint32_t i = 0; i < c.individuals; ++i) accounts[100 + i] = Account(100 + i, std::to_string(10 - i % 3).c_str());
    search_batches = searches_ended = 0;
    online(4);
    auto folder = AccountFolder();
    const std::vector<int32_t> keys = Keys(folder.get());
    ASSERT_EQ(keys.size(), 4 + c.individuals);
    EXPECT_EQ(std::vector<int32_t>(keys.begin(), keys.begin() + 4), (std::vector<int32_t>{-9, -8, -7, -6}));
    EXPECT_EQ(search_batches, c.batches);
    EXPECT_EQ(searches_ended, 1);
  }
}

TEST_F(AccountsTest, TheRowsShowTheStandardAccountsByPinType) {
  record = general(4);
  accounts[5] = Account(5, "123", "77", vs_bool_true);
  online(4);
  auto folder = AccountFolder();
  Keys(folder.get());
  EXPECT_EQ(Cell(folder.get(), -9, 0), "Standard");
  EXPECT_EQ(Cell(folder.get(), -6, 12), "-") << "no post-charging for PIN accounts";
  EXPECT_EQ(Cell(folder.get(), -9, 12), "");
  EXPECT_EQ(Cell(folder.get(), 5, 0), "123");
  EXPECT_EQ(Cell(folder.get(), 5, 2), "77");
  EXPECT_EQ(Cell(folder.get(), 5, 7), "x") << "outgoing calls";
  // Standard accounts sort first whatever the column; numbers by value (9 before 10).
  accounts[6] = Account(6, "10");
  accounts[7] = Account(7, "9");
  CurrentAccountContainer().Clear();
  Keys(folder.get());
  auto compare = [&](int32_t a, int32_t b) {
    shell::LPITEMIDLIST x = MakeAccountItem(a), y = MakeAccountItem(b);
    const HRESULT hr = folder->CompareIDs(0, x, y);
    shell::free_list(x);
    shell::free_list(y);
    return static_cast<int16_t>(hr & 0xFFFF);
  };
  EXPECT_EQ(compare(7, 6), -1);
  EXPECT_EQ(compare(-6, 7), -1);
  EXPECT_EQ(compare(-9, -8), -1);
}

// Several accounts edited together: only what the user changed is written to each of them.
// The sort keys the list view asks once per row order every pair as CompareIDs does, in every
// column (names, numbers, texts with the key after them), and fail where it fails.
TEST_F(AccountsTest, SortKeysOrderTheRowsAsTheirPairwiseComparison) {
  record = general(4);
  accounts[5] = Account(5, "123", "77", vs_bool_true);
  accounts[6] = Account(6, "10", "77");
  accounts[7] = Account(7, "9", "8");
  accounts[8] = Account(8, "9", "");
  std::memcpy(accounts[8].egname.tlnname, "Zed", 3);
  std::memcpy(accounts[6].egname.tlnname, "Amy", 3);
  online(4);
  auto folder = AccountFolder();
  const std::vector<int32_t> keys = Keys(folder.get());
  ComPtr<Ferovan::IFrvSortKeys> keyed;
  ASSERT_EQ(folder->QueryInterface(Ferovan::IFrvSortKeys::iid, keyed.put_void()), S_OK);
  std::vector<shell::LPITEMIDLIST> items;
  for (int32_t k : keys) items.push_back(MakeAccountItem(k));
  std::vector<shell::LPCITEMIDLIST> rows(items.begin(), items.end());
  int columns_compared = 0;
  for (int column = 0; column < 40; ++column) {
    SCOPED_TRACE(column);
    std::vector<Ferovan::FrvSortKey> made(rows.size());
    const HRESULT hr = keyed->GetSortKeys(column, static_cast<uint32_t>(rows.size()), rows.data(), made.data());
    if (FAILED(folder->CompareIDs(column, rows[4], rows[5]))) {
      EXPECT_TRUE(FAILED(hr));
      continue;
    }
    ASSERT_EQ(hr, S_OK);
    ++columns_compared;
    for (size_t a = 0; a < rows.size(); ++a)
      for (size_t b = 0; b < rows.size(); ++b) {
        const auto order = made[a] <=> made[b];
        EXPECT_EQ(static_cast<int16_t>(folder->CompareIDs(column, rows[a], rows[b]) & 0xFFFF),
                  order < 0 ? -1 : order > 0 ? 1
                                             : 0)
            << keys[a] << " against " << keys[b];
      }
  }
  EXPECT_GT(columns_compared, 5);
  shell::LPITEMIDLIST unknown = MakeAccountItem(99);
  shell::LPCITEMIDLIST with_unknown[] = {rows[0], unknown};
  Ferovan::FrvSortKey two[2];
  EXPECT_TRUE(FAILED(keyed->GetSortKeys(0, 2, with_unknown, two)));
  shell::free_list(unknown);
  for (auto* item : items) shell::free_list(item);
}

// The cells of many rows in one call read as each cell asked alone; an unknown account's
// cells are not put, and the others' still are.
TEST_F(AccountsTest, RowCellsInOneCallReadAsTheCellsOneByOne) {
  record = general(4);
  accounts[5] = Account(5, "123", "77", vs_bool_true);
  accounts[6] = Account(6, "10", "77");
  online(4);
  auto folder = AccountFolder();
  std::vector<int32_t> keys = Keys(folder.get());
  keys.insert(keys.begin() + 1, 99);
  std::vector<shell::LPITEMIDLIST> items;
  for (int32_t k : keys) items.push_back(MakeAccountItem(k));
  const std::vector<shell::LPCITEMIDLIST> rows(items.begin(), items.end());
  ComPtr<Ferovan::IFrvShellFolder> frv;
  ASSERT_EQ(folder->QueryInterface(Ferovan::IFrvShellFolder::iid, frv.put_void()), S_OK);
  int columns = 0;
  char title[64];
  for (Ferovan::LVCOLUMNA column{.pszText = title, .cchTextMax = sizeof title}; frv->GetListViewColumn(columns, &column) == S_OK;)
    ++columns;
  ASSERT_GT(columns, 5);
  EXPECT_EQ(frvtools::testing::RowCellsDiffer(folder.get(), rows, columns, 128), std::vector<std::string>());
  for (auto* item : items) shell::free_list(item);
}

TEST_F(AccountsTest, EditingSeveralAccountsKeepsWhatWasNotTouched) {
  record = general(4);
  accounts[5] = Account(5, "21", "100", vs_bool_true);
  accounts[6] = Account(6, "22", "200", vs_bool_false);
  online(4);
  auto folder = AccountFolder();
  Keys(folder.get());
  host.expect_sheet("Individual call charge accounts", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(kCost), "") << "the cost centres differ";
    EXPECT_FALSE(page.is_enabled(kNumber));
    EXPECT_EQ(page.check_state(kOutgoing), 2) << "mixed";
    page.select(kCurve, 5);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(Command(folder.get(), {5, 6}, "properties"), S_OK);
  EXPECT_EQ(Text(accounts[5].kstnr.kstnr), "100");
  EXPECT_EQ(Text(accounts[6].kstnr.kstnr), "200");
  EXPECT_EQ(accounts[5].gehend, vs_bool_true);
  EXPECT_EQ(accounts[6].gehend, vs_bool_false);
  EXPECT_EQ(accounts[5].kurvennr, 7);
  EXPECT_EQ(accounts[6].kurvennr, 7);
  EXPECT_EQ(Text(accounts[6].ktonr.ktonr), "22");

  host.expect_sheet("Individual call charge accounts", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    page.click(kOutgoing);  // indeterminate -> unchecked -> checked as the user clicks on
    if (page.check_state(kOutgoing) != 1) page.click(kOutgoing);
    page.type(kCost, "300");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(Command(folder.get(), {5, 6}, "properties"), S_OK);
  EXPECT_EQ(accounts[6].gehend, vs_bool_true);
  EXPECT_EQ(Text(accounts[5].kstnr.kstnr), "300");
  EXPECT_EQ(Text(accounts[6].kstnr.kstnr), "300");
  EXPECT_EQ(CurrentAccountContainer().account(6).gehend, vs_bool_true) << "the cache follows the system";
}

// One account opened and OK pressed without a change: every list shows the stored choice, so
// none of them is written over (the sub-accounts with values other than the usual first one).
TEST_F(AccountsTest, OkWithoutAChangeKeepsEveryChoiceOfOneAccount) {
  record = general(4);
  vs_gebkto_t stored = Account(7, "23", "300");
  stored.untalnrdienst = VS_KTOUNTAMT_TEIL;
  stored.untalnrprivat = VS_KTOUNTAMT_VOLL;
  accounts[7] = stored;
  online(4);
  auto folder = AccountFolder();
  Keys(folder.get());
  host.expect_sheet("Call charge account No. 23", [&](ui::PropertySheet& sheet) {
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(Command(folder.get(), {7}, "properties"), S_OK);
  const vs_gebkto_t& now = accounts[7];
  EXPECT_EQ(now.untalnrdienst, VS_KTOUNTAMT_TEIL) << "official sub-account";
  EXPECT_EQ(now.untalnrprivat, VS_KTOUNTAMT_VOLL) << "private sub-account";
  EXPECT_EQ(now.kurvennr, stored.kurvennr);
  EXPECT_EQ(now.format, stored.format);
  EXPECT_EQ(now.sprache, stored.sprache);
  EXPECT_EQ(Text(now.kstnr.kstnr), "300");
}

// The ticket formats of the version; "Standard" on an individual account takes the values of
// the standard account without PIN and keeps the account's own number.
TEST_F(AccountsTest, ThePageOffersTheFormatsOfTheVersionAndTheStandardValues) {
  struct Case {
    int version;
    size_t formats;
  } cases[] = {{5, 15}, {6, 16}, {7, 17}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    record = general(4);
    accounts = {{5, Account(5, "21", "100")}};
    standard_accounts[0].ktopar = Account(0, "", "900", vs_bool_true);
    online(c.version);
    auto folder = AccountFolder();
    Keys(folder.get());
    host.expect_sheet("Call charge account No. 21", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      EXPECT_EQ(page.ctl(439).items.size(), c.formats);
      page.click(258);
      EXPECT_EQ(page.text(kCost), "900");
      EXPECT_EQ(page.check_state(kOutgoing), 1);
      EXPECT_EQ(page.text(kNumber), "21");
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    EXPECT_EQ(Command(folder.get(), {5}, "properties"), S_OK);
    EXPECT_EQ(Text(accounts[5].kstnr.kstnr), "900");
    EXPECT_EQ(Text(accounts[5].ktonr.ktonr), "21");
  }
}

TEST_F(AccountsTest, TheStandardPinAccountsHaveNoPostCharging) {
  record = general(4);
  online(4);
  auto folder = AccountFolder();
  Keys(folder.get());
  host.expect_sheet("Standard account for", [&](ui::PropertySheet& sheet) {
    EXPECT_FALSE(sheet.page(0).ctl(kPost).visible);
    EXPECT_FALSE(sheet.page(0).ctl(kNumber).visible);
    sheet.page(0).type(kCost, "9");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(Command(folder.get(), {-7}, "properties"), S_OK);
  EXPECT_EQ(Text(standard_accounts[2].ktopar.kstnr.kstnr), "9");
}

// A standard account's cost centre, one account's or several's, is written as typed: the digit
// the system asks of an individual account is not asked of it.
TEST_F(AccountsTest, AStandardAccountsCostCentreNeedsNoDigit) {
  struct Case {
    std::vector<int32_t> keys;
    const char* cost;
  } cases[] = {{{-7}, ""}, {{-7, -8}, "ab"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.size());
    record = general(4);
    for (vs_gebktodef_t& d : standard_accounts) d.ktopar = Account(0, "", "55");
    online(4);
    auto folder = AccountFolder();
    Keys(folder.get());
    host.expect_sheet("Standard account", [&](ui::PropertySheet& sheet) {
      sheet.page(0).type(kCost, c.cost);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok)) << "taken without a box";
    });
    EXPECT_EQ(Command(folder.get(), c.keys, "properties"), S_OK);
    EXPECT_EQ(host.pending(), 0u);
    for (int32_t key : c.keys) EXPECT_EQ(Text(standard_accounts[static_cast<size_t>(key + 9)].ktopar.kstnr.kstnr), c.cost) << key;
  }
}

// gebkto_set may store the account under a new id: the item is replaced; when the account
// cannot be read back, its item goes and the folder is read again, never keeping the old id.
TEST_F(AccountsTest, AnAccountStoredUnderANewIdReplacesItsItem) {
  for (bool read_fails : {false, true}) {
    SCOPED_TRACE(read_fails);
    record = general(4);
    accounts.clear();
    accounts[5] = Account(5, "21", "100");
    moved_to = 0;
    fail_account_read = false;
    online(4);
    auto folder = AccountFolder();
    Keys(folder.get());
    moved_to = 9;
    fail_account_read = read_fails;
    number_names["31"] = "Hall";
    host.expect_sheet("Call charge account No. 21", [&](ui::PropertySheet& sheet) {
      sheet.page(0).type(kNumber, "31");
      EXPECT_EQ(sheet.page(0).text(422), "Hall");
      if (read_fails) host.expect_message("", ui::IDOK);
      EXPECT_EQ(sheet.press(ui::SheetButton::Ok), !read_fails);
      if (read_fails) sheet.press(ui::SheetButton::Cancel);
    });
    EXPECT_EQ(Command(folder.get(), {5}, "properties"), S_OK);
    AccountContainer& c = CurrentAccountContainer();
    if (read_fails) {
      EXPECT_FALSE(c.filled()) << "read again on the next listing";
      fail_account_read = false;
      moved_to = 0;
      EXPECT_EQ(Keys(folder.get()), (std::vector<int32_t>{-9, -8, -7, -6, 9}));
    } else {
      EXPECT_EQ(c.keys(), (std::vector<int32_t>{-9, -8, -7, -6, 9}));
      EXPECT_EQ(Text(c.account(9).ktonr.ktonr), "31");
    }
  }
}

// An account number or cost centre the system would refuse (no digit, or none given) is refused
// on the page in words naming the field, in the window's language, and nothing is written; a
// cost centre left empty for several accounts keeps each one's own.
TEST_F(AccountsTest, ANumberOrCostCentreWithoutADigitIsRefusedNamingItsField) {
  struct Case {
    ui::Lang lang;
    std::vector<uint32_t> edited;  // none: new accounts
    const char *number, *cost;
    const char* box;  // empty: written
    int field;        // the refused field, which takes the focus
  } cases[] = {
      {ui::Lang::En, {}, "41", "", "The cost centre must contain a digit", kCost},
      {ui::Lang::En, {5}, "21", "ab", "The cost centre must contain a digit", kCost},
      {ui::Lang::En, {5}, "xy", "100", "The account number must contain a digit", kNumber},
      {ui::Lang::De, {5}, "21", "", "Die Kostenstelle muss eine Ziffer enthalten", kCost},
      {ui::Lang::De, {}, "ab", "100", "Die Kontonummer muss eine Ziffer enthalten", kNumber},
      {ui::Lang::Fr, {5}, "21", "-", "Le centre de coûts doit contenir un chiffre", kCost},
      {ui::Lang::Fr, {}, "x", "7", "Le numéro de compte doit contenir un chiffre", kNumber},
      {ui::Lang::De, {5, 6}, nullptr, "/", "Die Kostenstelle muss eine Ziffer enthalten", kCost},
      {ui::Lang::De, {5, 6}, nullptr, "", "", 0},
      {ui::Lang::En, {5}, "21", "a1", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.lang) << " " << c.edited.size() << " " << c.cost);
    ui::set_language(c.lang);
    record = general(4);
    accounts = {{5, Account(5, "21", "100")}, {6, Account(6, "22", "200")}};
    online(4);
    auto folder = AccountFolder();
    Keys(folder.get());
    const auto before = accounts;
    host.expect_sheet("", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      if (c.number) page.type(kNumber, c.number);
      page.type(kCost, c.cost);
      if (*c.box) {
        host.expect_message(c.box, ui::IDOK);
        EXPECT_FALSE(sheet.press(ui::SheetButton::Ok)) << "the sheet stays open";
        EXPECT_EQ(page.focus(), c.field) << "the refused field takes the focus";
        sheet.press(ui::SheetButton::Cancel);
      } else {
        EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
      }
    });
    if (c.edited.empty()) {
      NewAccounts(folder.get());
    } else {
      std::vector<int32_t> keys(c.edited.begin(), c.edited.end());
      Command(folder.get(), keys, "properties");
    }
    EXPECT_EQ(host.pending(), 0u);
    if (*c.box) {
      EXPECT_EQ(accounts.size(), 2u) << "nothing created";
      EXPECT_EQ(Text(accounts[5].kstnr.kstnr), Text(before.at(5).kstnr.kstnr)) << "nothing written";
      EXPECT_EQ(Text(accounts[5].ktonr.ktonr), "21");
    } else if (c.edited.size() == 2) {
      EXPECT_EQ(Text(accounts[5].kstnr.kstnr), "100") << "each keeps its own";
      EXPECT_EQ(Text(accounts[6].kstnr.kstnr), "200");
    } else {
      EXPECT_EQ(Text(accounts[5].kstnr.kstnr), c.cost);
    }
    ui::set_language(std::nullopt);
  }
}

TEST_F(AccountsTest, NewAccountsAreCreatedOnEachApplyAndDeletedAfterAsking) {
  record = general(4);
  online(4);
  auto folder = AccountFolder();
  Keys(folder.get());
  host.expect_sheet("New call charge accounts", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    page.type(kNumber, "");
    host.expect_message("The account number is missing", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Apply));
    page.type(kNumber, "41");
    page.type(kCost, "100");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
    page.type(kNumber, "42");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(Command(folder.get(), {-9}, nullptr), S_OK);
  EXPECT_EQ(NewAccounts(folder.get()), S_OK);
  ASSERT_EQ(accounts.size(), 2u);
  const std::vector<int32_t> keys = CurrentAccountContainer().keys();
  EXPECT_EQ(keys, (std::vector<int32_t>{-9, -8, -7, -6, 1, 2}));

  host.expect_message("Do you really want to delete these 2 accounts?", ui::IDNO);
  EXPECT_EQ(Command(folder.get(), {1, 2}, "delete"), S_FALSE);
  EXPECT_EQ(accounts.size(), 2u);
  host.expect_message("Do you really want to delete these 2 accounts?", ui::IDYES);
  EXPECT_EQ(Command(folder.get(), {1, 2}, "delete"), S_OK);
  EXPECT_TRUE(accounts.empty());
  EXPECT_EQ(CurrentAccountContainer().keys(), (std::vector<int32_t>{-9, -8, -7, -6}));
}

}  // namespace
}  // namespace charges_test
