// The tenant general-settings folder and the tenant separation page over fakes of the interface
// versions that carry the record in its three layouts.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "frvtools/testing/folder_rows.h"
#include "ferovan/folder_interfaces.h"
#include "ferovan/pidl.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/folder.h"
#include "platform/shell/notify.h"
#include "tenant_fixture.h"
#include "ui/property_sheet.h"

namespace tenant_test {
namespace {

namespace shell = platform::shell;
using namespace frvtenantgeneral;
using Row = std::pair<std::string, std::string>;

class FolderTest : public TenantTest {
 protected:
  // A new folder on the current system, initialised with a one-item list.
  ComPtr<Ferovan::IFrvShellFolder2> make_folder() {
    ComPtr<Ferovan::IFrvShellFolder2> folder;
    EXPECT_EQ(CreateFaAlgFolder(nullptr, Ferovan::IFrvShellFolder2::iid, folder.put_void()), S_OK);
    frvtools::testing::open_folder(folder.get());
    return folder;
  }

  // The rows the folder lists with `flags` (name, setting), and the enumeration's answer.
  std::vector<Row> rows(Ferovan::IFrvShellFolder2* folder, HRESULT* answer = nullptr,
                        uint32_t flags = shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS) {
    std::vector<Row> out;
    ComPtr<shell::IEnumIDList> items;
    const HRESULT hr = folder->EnumObjects(0, flags, items.put());
    if (answer) *answer = hr;
    if (FAILED(hr)) return out;
    shell::LPITEMIDLIST item = nullptr;
    ULONG fetched = 0;
    while (items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
      Row row;
      for (int column = 0; column < 2; ++column) {
        char text[256] = {};
        Ferovan::LVITEMA cell;
        cell.mask = Ferovan::LVIF_TEXT;
        cell.iSubItem = column;
        cell.pszText = text;
        cell.cchTextMax = sizeof text;
        EXPECT_EQ(folder->GetListViewItem(item, &cell, 0), S_OK);
        (column == 0 ? row.first : row.second) = text;
      }
      out.push_back(row);
      Ferovan::ShellFree(item);
    }
    return out;
  }
};

const Row kSeparator = {"Separator", "Separator"};

// The rows follow the interface version and the two switches of the record.
TEST_F(FolderTest, RowsFollowTheVersionAndTheSwitches) {
  struct Case {
    const char* what;
    int version;
    bool separation, variants;
    std::vector<Row> rows;
  } cases[] = {
      {"version 4, separation on", 4, true, true,
       {{"4.10   Tenant / division separation (4 tenants)", "yes"},
        {"4.11   Call distribution per tenant", "yes"},
        kSeparator,
        {"Tenant/division 1:", "\"Sales\"   (variant: 1)"},
        {"Tenant/division 2:", "\"Service\"   (variant: 2)"},
        {"Tenant/division 3:", "\"Stores\"   (variant: 3)"},
        {"Tenant/division 4:", "\"Board\"   (variant: 4)"}}},
      {"version 6, separation off", 6, false, true,
       {{"4.10   Tenant / division separation (4 tenants)", "no"},
        {"4.11   Call distribution per tenant", "yes"},
        {"4.13   DDI calls to central number per tenant", "no"},
        {"4.12   ARS routing per tenant", "no"},
        {"4.14   Music on hold per tenant", "no"},
        kSeparator,
        {"Tenant/division 1:", "\"Sales\"   (variant: 1)"}}},
      {"version 10, variants per tenant off", 10, true, false,
       {{"4.10   Tenant / division separation (4 tenants)", "yes"},
        {"4.11   Call distribution per tenant", "no"},
        {"4.13   DDI calls to central number per tenant", "no"},
        {"4.12   ARS routing per tenant", "no"},
        {"4.14   Music on hold per tenant", "no"},
        kSeparator,
        {"Tenant/division 1:", "\"Sales\"   (variant: 1)"},
        {"Tenant/division 2:", "\"Service\""},
        {"Tenant/division 3:", "\"Stores\""},
        {"Tenant/division 4:", "\"Board\""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    online(c.version);
    stored.lm_firmentrennung = c.separation ? vs_bool_true : vs_bool_false;
    stored.lm_anrufvertjefirma = c.variants ? vs_bool_true : vs_bool_false;
    auto folder = make_folder();
    const auto got = rows(folder.get());
    ASSERT_EQ(got.size(), c.rows.size());
    // The feature texts come from the shared feature table; the rest is the folder's own.
    for (size_t i = 0; i < got.size(); ++i) {
      if (c.rows[i].first.rfind("4.1", 0) == 0) {
        EXPECT_EQ(got[i].second, c.rows[i].second) << i;
      } else {
        EXPECT_EQ(got[i], c.rows[i]) << i;
      }
    }
    EXPECT_EQ(got[0].first, "4.10   Tenant / division separation (4 tenants)");
    EXPECT_EQ(server_->count(c.version <= 4 ? "firm_get" : "firm2_get"), 1u);
  }
}

// Without non-folders the record is read but nothing listed; a failing read shows one error and
// lists nothing; a version-5 server without ITelvo5 is said so rather than listing a stale record.
TEST_F(FolderTest, FailuresAndFlags) {
  online(6);
  auto folder = make_folder();
  HRESULT hr = E_FAIL;
  EXPECT_TRUE(rows(folder.get(), &hr, shell::SHCONTF_FOLDERS).empty());
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(server_->count("firm2_get"), 1u);

  server_->answer<&ITelvo5::firm2_get>(frvtools_test::E_ACCESSDENIED);
  folder->InvalidateContent();
  host.expect_message("", ui::IDOK);
  EXPECT_TRUE(rows(folder.get(), &hr).empty());
  EXPECT_EQ(hr, frvtools_test::E_ACCESSDENIED);

  TelvoAnswers four = answers_of(4);
  online(5, four);
  folder = make_folder();
  host.expect_message("ITelvo5", ui::IDOK);
  EXPECT_TRUE(rows(folder.get(), &hr).empty());
  EXPECT_EQ(hr, platform::com::E_NOINTERFACE);
}

// Columns sort by item number; the separator's setting cell is drawn as a rule.
TEST_F(FolderTest, OrderAndSeparatorRow) {
  online(10);
  auto folder = make_folder();
  ComPtr<shell::IEnumIDList> items;
  ASSERT_EQ(folder->EnumObjects(0, shell::SHCONTF_NONFOLDERS, items.put()), S_OK);
  std::vector<shell::LPITEMIDLIST> all(10, nullptr);
  ULONG fetched = 0;
  ASSERT_EQ(items->Next(10, all.data(), &fetched), S_OK);
  ASSERT_EQ(fetched, 10u);
  EXPECT_EQ(shell::compare_result(folder->CompareIDs(1, all[6], all[2])), 1);
  EXPECT_EQ(shell::compare_result(folder->CompareIDs(0, all[2], all[6])), -1);
  Ferovan::NMLVCUSTOMDRAW draw;
  draw.dwDrawStage = Ferovan::CDDS_ITEMPREPAINT | Ferovan::CDDS_SUBITEM;
  intptr_t result = 0;
  EXPECT_EQ(folder->OnCustomDraw(&draw, all[5], &result), S_OK);
  EXPECT_TRUE(draw.fDrawRule);
  EXPECT_EQ(result, Ferovan::CDRF_SKIPDEFAULT);
  Ferovan::NMLVCUSTOMDRAW plain;
  plain.dwDrawStage = draw.dwDrawStage;
  result = 0;
  EXPECT_EQ(folder->OnCustomDraw(&plain, all[6], &result), S_OK);
  EXPECT_FALSE(plain.fDrawRule);
  for (auto* item : all) Ferovan::ShellFree(item);
}

// Properties, from the folder's own menu or an item's verb, opens the sheet; the folder announces
// itself changed after Cancel as after OK, so its view reads it again.
TEST_F(FolderTest, PropertiesRefreshTheFolderAfterCancel) {
  online(10);
  auto folder = make_folder();
  std::vector<int32_t> events;
  const uint32_t cookie =
      shell::add_change_listener([&](int32_t event, uint32_t, const void*, const void*) { events.push_back(event); });
  for (const char* verb : {static_cast<const char*>(nullptr), "properties"}) {
    ComPtr<shell::IContextMenu> menu;
    if (verb) {
      ComPtr<shell::IEnumIDList> items;
      ASSERT_EQ(folder->EnumObjects(0, shell::SHCONTF_NONFOLDERS, items.put()), S_OK);
      shell::LPITEMIDLIST item = nullptr;
      ULONG fetched = 0;
      ASSERT_EQ(items->Next(1, &item, &fetched), S_OK);
      shell::LPCITEMIDLIST one[] = {item};
      ASSERT_EQ(folder->GetUIObjectOf(0, 1, one, shell::IContextMenu::iid, nullptr, menu.put_void()), S_OK);
      Ferovan::ShellFree(item);
    } else {
      ASSERT_EQ(folder->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void()), S_OK);
    }
    host.expect_sheet("Tenant/Division Separation",
                      [](ui::PropertySheet& sheet) { EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel)); });
    shell::CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = verb;  // null: command offset 0
    EXPECT_EQ(menu->InvokeCommand(&info), S_OK);
  }
  shell::remove_change_listener(cookie);
  EXPECT_EQ(events, (std::vector<int32_t>{static_cast<int32_t>(shell::SHCNE_UPDATEDIR),
                                          static_cast<int32_t>(shell::SHCNE_UPDATEDIR)}));
  EXPECT_TRUE(written.empty());
}

// ---- the separation page

class PageTest : public TenantTest {
 protected:
  // Runs the sheet with `script` on its page.
  int run(std::function<void(ui::PropertySheet&, ui::PropertyPage&)> script) {
    host.expect_sheet("Tenant/Division Separation", [&](ui::PropertySheet& sheet) { script(sheet, sheet.page(0)); });
    return RunSeparationSheet(0);
  }
};

// One changed name is written in the layout of the version: 120, 148 or 164 bytes; the later
// flags and reserves of a version-5 to -7 record go back as read.
TEST_F(PageTest, OkWritesTheLayoutOfTheVersion) {
  struct Case {
    int version;
    size_t bytes;
  } cases[] = {{4, 120}, {5, 148}, {6, 148}, {8, 164}, {15, 164}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    written.clear();
    stored = four_tenants();
    stored.lm_reserve3 = vs_bool_true;
    online(c.version);
    run([](ui::PropertySheet& sheet, ui::PropertyPage& page) {
      page.type(IDC_NAME[2], "Warehouse");
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    ASSERT_EQ(written, std::vector<size_t>{c.bytes});
    EXPECT_EQ(TenantName(stored.firms.firmarr[2].name), "Warehouse");
    EXPECT_EQ(TenantName(stored.firms.firmarr[0].name), "Sales");
    if (c.version >= 5 && c.version <= 7) {
      EXPECT_EQ(last_firm2.lm_reserve3, vs_bool_true);
    }
    EXPECT_EQ(server_->count("lminfo_get"), 0u);
  }
}

// OK without a change writes nothing; Apply and then OK writes once.
TEST_F(PageTest, OnlyChangesAreWritten) {
  online(10);
  run([](ui::PropertySheet& sheet, ui::PropertyPage&) { EXPECT_TRUE(sheet.press(ui::SheetButton::Ok)); });
  EXPECT_TRUE(written.empty());
  run([](ui::PropertySheet& sheet, ui::PropertyPage& page) {
    page.type(IDC_VARIANT[0], "7");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(written.size(), 1u);
  EXPECT_EQ(stored.firms.firmarr[0].variante, 7u);
  // The change comes back through the service, and OK on it writes nothing.
  run([](ui::PropertySheet& sheet, ui::PropertyPage& page) {
    EXPECT_EQ(page.text(IDC_VARIANT[0]), "7");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(written.size(), 1u);
}

// A version-5 server without ITelvo5 says so when the page opens and again on OK, and nothing
// is written; the sheet stays open until the user cancels.
TEST_F(PageTest, AMissingInterfaceIsShownOnOk) {
  online(5, answers_of(4));
  host.expect_message("does not offer the interface ITelvo5", ui::IDOK);
  run([&](ui::PropertySheet& sheet, ui::PropertyPage& page) {
    EXPECT_EQ(page.text(IDC_SEPARATION), "");
    host.expect_message("does not offer the interface ITelvo5", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(server_->count("firm_set"), 0u);
}

// A failed write keeps the sheet open with the change; the next OK writes it.
TEST_F(PageTest, AFailedWriteKeepsTheChange) {
  online(10);
  server_->on<&ITelvo8::firm3_set>([this](vs_firm3_t in, vs_bool_t** out) {
    if (written.empty()) {
      written.push_back(0);
      return frvtools_test::E_ACCESSDENIED;
    }
    written.push_back(sizeof in);
    stored = in;
    return *out = task_copy(vs_bool_true), S_OK;
  });
  run([&](ui::PropertySheet& sheet, ui::PropertyPage& page) {
    page.type(IDC_NAME[1], "Repairs");
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_TRUE(page.modified());
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(written, (std::vector<size_t>{0, 164}));
  EXPECT_EQ(TenantName(stored.firms.firmarr[1].name), "Repairs");
}

// Which controls a version shows, and how separation follows the four sub-features.
TEST_F(PageTest, ControlsFollowTheVersionAndTheSubFeatures) {
  for (int version : {4, 6, 8}) {
    SCOPED_TRACE(version);
    online(version);
    run([&](ui::PropertySheet& sheet, ui::PropertyPage& page) {
      EXPECT_EQ(page.ctl(IDC_ARS_PER_TENANT).visible, version >= 5);
      EXPECT_EQ(page.ctl(IDC_MOH_PER_TENANT).visible, version >= 5);
      EXPECT_EQ(page.ctl(IDC_CHANNEL[0]).visible, version >= 8);
      EXPECT_EQ(page.ctl(IDC_CHANNEL_LABEL).visible, version >= 8);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
    });
  }
  stored = four_tenants();
  stored.lm_firmentrennung = vs_bool_false;
  stored.lm_anrufvertjefirma = vs_bool_false;
  online(10);
  run([](ui::PropertySheet& sheet, ui::PropertyPage& page) {
    EXPECT_FALSE(page.is_enabled(IDC_SEPARATION));
    EXPECT_FALSE(page.is_enabled(IDC_NAME[1]));
    page.click(IDC_ARS_PER_TENANT);
    EXPECT_EQ(page.check_state(IDC_SEPARATION), 1);
    EXPECT_FALSE(page.is_enabled(IDC_SEPARATION));
    EXPECT_TRUE(page.is_enabled(IDC_NAME[1]));
    EXPECT_FALSE(page.is_enabled(IDC_VARIANT[1]));  // no call variants per tenant
    EXPECT_TRUE(page.is_enabled(IDC_VARIANT[0]));   // tenant 1 is never disabled
    page.click(IDC_ARS_PER_TENANT);
    EXPECT_EQ(page.check_state(IDC_SEPARATION), 0);
    EXPECT_FALSE(page.is_enabled(IDC_SEPARATION));
    for (int i = 1; i < 4; ++i) {
      EXPECT_FALSE(page.is_enabled(IDC_NAME[i]));
      EXPECT_FALSE(page.is_enabled(IDC_CHANNEL[i]));
    }
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
}

// With separation on every tenant needs a name: a blank one refuses OK with the focus on it.
TEST_F(PageTest, ABlankTenantNameIsRefused) {
  online(10);
  run([&](ui::PropertySheet& sheet, ui::PropertyPage& page) {
    page.type(IDC_NAME[2], "   ");
    host.expect_message("No names for the tenants have been entered.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_EQ(page.focus(), IDC_NAME[2]);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_TRUE(written.empty());
}

// Switching ARS routing per tenant on also switches the ARS feature on, unless it is on already.
TEST_F(PageTest, ArsPerTenantSwitchesArsOn) {
  for (bool enabled : {false, true}) {
    SCOPED_TRACE(enabled);
    stored = four_tenants();
    ars_enabled = enabled;
    online(10);
    run([](ui::PropertySheet& sheet, ui::PropertyPage& page) {
      page.click(IDC_ARS_PER_TENANT);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    EXPECT_EQ(stored.lm_arsjefirma, vs_bool_true);
    EXPECT_TRUE(ars_enabled);
    EXPECT_EQ(server_->count("lminfo_set"), enabled ? 0u : 1u);
  }
}

// When the ARS feature cannot be switched on after the record was written, the sheet stays open
// and the next OK switches it on without writing the record again.
TEST_F(PageTest, AFailedArsSwitchIsRepeatedAlone) {
  online(10);
  int refusals = 1;
  server_->on<&ITelvo::lminfo_set>([&](vs_lminfo_t* info, vs_bool_t** out) {
    if (refusals-- > 0) return frvtools_test::E_ACCESSDENIED;
    if (info->lm == VS_LM_ARS) ars_enabled = info->enabled != vs_bool_false;
    return *out = task_copy(vs_bool_true), S_OK;
  });
  run([&](ui::PropertySheet& sheet, ui::PropertyPage& page) {
    page.click(IDC_ARS_PER_TENANT);
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    EXPECT_EQ(written.size(), 1u);
    EXPECT_FALSE(ars_enabled);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(written.size(), 1u);
  EXPECT_EQ(stored.lm_arsjefirma, vs_bool_true);
  EXPECT_TRUE(ars_enabled);
}

// Without music on hold per tenant, tenants 2 to 4 take tenant 1's channel, shown disabled.
TEST_F(PageTest, TenantOnesChannelServesAllWithoutMusicPerTenant) {
  online(10);
  run([](ui::PropertySheet& sheet, ui::PropertyPage& page) {
    page.select(IDC_CHANNEL[0], 2);  // "Channel 3"
    for (int i = 1; i < 4; ++i) {
      EXPECT_EQ(page.text(IDC_CHANNEL[i]), "Channel 3");
      EXPECT_FALSE(page.is_enabled(IDC_CHANNEL[i]));
    }
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  for (int i = 0; i < 4; ++i) EXPECT_EQ(stored.firms.firmarr[i].moh_kanal, static_cast<vs_acdgrpmoh_t>(3)) << i;
}

// "Standard" replaces tenant 1 always and tenants 2 to 4 while separation is on.
TEST_F(PageTest, StandardTakesTheDefaults) {
  online(6);
  stored.lm_firmentrennung = vs_bool_false;
  stored.lm_anrufvertjefirma = vs_bool_false;
  run([](ui::PropertySheet& sheet, ui::PropertyPage& page) {
    page.click(IDC_STANDARD);
    EXPECT_EQ(page.text(IDC_NAME[0]), "Tenant 1");
    EXPECT_EQ(page.text(IDC_NAME[1]), "Service");
    EXPECT_TRUE(page.modified());
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(TenantName(stored.firms.firmarr[0].name), "Tenant 1");
  EXPECT_EQ(TenantName(stored.firms.firmarr[1].name), "Service");
}

}  // namespace
}  // namespace tenant_test
