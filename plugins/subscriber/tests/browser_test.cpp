// The subscriber dialog in the host program, as another plug-in opens it: the root folder of
// systems lists an offline system of release 1.2 (interface version 2), browsing into it makes
// and seeds its configuration database through the real offline class, a terminal is put on it
// through the service interface, and the dialog class, created by its class id from the
// registered module, shows the sheet for that terminal with the attendant page. The offline
// service does not serve attendant records (vtelinfo_get), so the page says so and offers no
// control; its attendant roads are tested over the fake server.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "frvtools/server_choice.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_systems.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "platform/shell/desktop.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/grid.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace {

namespace com = platform::com;
namespace reg = platform::registry;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::HRESULT;
using com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::TreeNode;
using zlt::testing::child_named;

constexpr com::CLSID kTlnDialog = com::make_guid("A3071349-06BD-11D3-AD86-00E02935D8C8");

class SubscriberBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(SUBSCRIBER_PATH); }
  void SetUp() override {
    start("zlt-subscriber");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, SUBSCRIBER_PATH});
  }
  void TearDown() override {
    frvtools::testing::reset_current_systems();
    ModuleTest::TearDown();
  }

  // Puts a new offline system of release major.minor into the catalogue beside the test
  // systems, browses into it as a user does (its feature folder makes its database) and makes it
  // the current system, as a plug-in of that system has it.
  void open_new_offline_system(BrowserApp& app, const char* name, unsigned major, unsigned minor) {
    ComPtr<systems::ISystemStore> store;
    ASSERT_EQ(com::CoCreateInstance(systems::CLSID_SystemStore, nullptr, com::CLSCTX_INPROC_SERVER,
                                    systems::ISystemStore::iid, store.put_void()),
              S_OK);
    ComPtr<systems::ISystemGroup> top;
    com::GUID top_id{};
    ASSERT_EQ(store->GetSystemGroup(&top_id, top.put()), S_OK);
    const std::u16string wide(name, name + std::strlen(name));
    systems::SYSTEMINFO info = frvtools::testing::make_system_info(com::GUID{}, wide.c_str(), true, major, minor);
    ASSERT_EQ(top->CreateSystem(&info), S_OK);
    Browser* browser = zlt::testing::open_root(app);
    ASSERT_NE(browser, nullptr);
    TreeNode* root_node = browser->tree().find(browser->current());
    ASSERT_NE(root_node, nullptr);
    ASSERT_EQ(browser->tree().expand(*root_node), S_OK);
    TreeNode* system = child_named(*root_node, name);
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(browser->select(*system), S_OK);
    ASSERT_EQ(browser->tree().expand(*system), S_OK);
    ASSERT_FALSE(system->children.empty());
    ASSERT_EQ(browser->tree().expand(*system->children[0]), S_OK);
    ComPtr<systems::ISystem> current;
    ASSERT_EQ(store->GetSystem(&info.id, current.put()), S_OK);
    ASSERT_EQ(FrvPushSystem(current.get()), S_OK);
  }

  // An analogue terminal on port 1 of the analogue module (slot 3) of the current system, made
  // through the service interface; its id.
  // With slot 0: the first module that takes a terminal of `type` and hardware type `hardware`.
  static vs_id_t make_terminal(vs_egtyp_t type = static_cast<vs_egtyp_t>(13), uint8_t slot = 3,
                               vs_egtyphw_t hardware = static_cast<vs_egtyphw_t>(0)) {
    vs_id_t made_id{};
    ComPtr<com::IUnknown> unknown;
    // Made as a program of release 4.0 makes it, on the current system's database, whatever the
    // system's own release serves.
    EXPECT_EQ(com::CoCreateInstance(com::make_guid("A3071471-06BD-11D3-AD86-00E02935D8C8"), nullptr,
                                    FrvGetTelvoClsctx(), com::IUnknown::iid, unknown.put_void()),
              S_OK);
    if (!unknown) return made_id;
    EXPECT_EQ(FrvBeginTelvoSession(unknown.get(), 0), S_OK);
    auto server = unknown.as<telvo::ITelvo10>();
    vs_rainfo2list_t* frames = nullptr;
    EXPECT_EQ(server->rainfo2list_get(&frames), S_OK);
    vs_bginfo3list_t* modules = nullptr;
    EXPECT_EQ(server->bginfo3list_get(frames->vs_rainfo2list_t_val[0].raid, &modules), S_OK);
    for (u_int i = 0; i < modules->vs_bginfo3list_t_len; ++i) {
      if (slot && modules->vs_bginfo3list_t_val[i].ebplnr != slot) continue;
      vs_eginfo2_t* proposal = nullptr;
      const HRESULT hr = server->eg_default2(modules->vs_bginfo3list_t_val[i].bgid, 1, type, &proposal);
      if (!slot && hr != S_OK) continue;  // a module that takes no such terminal
      EXPECT_EQ(hr, S_OK);
      if (hardware) proposal->egtyphw = hardware;
      vs_eginfo2_t* made = nullptr;
      const HRESULT created = server->eg_create2(proposal, &made);
      if (slot) {
        EXPECT_EQ(created, S_OK);
      }
      if (made) made_id = made->egid;
      com::CoTaskMemFree(proposal);
      com::CoTaskMemFree(made);
      if (made_id.id[0] || made_id.id[1] || made_id.id[2] || made_id.id[3]) break;
    }
    com::CoTaskMemFree(modules->vs_bginfo3list_t_val);
    com::CoTaskMemFree(modules);
    com::CoTaskMemFree(frames->vs_rainfo2list_t_val);
    com::CoTaskMemFree(frames);
    FrvEndTelvoSession(unknown.get());
    return made_id;
  }
};

// A session of its own on the current system's database, for reading back what the dialog wrote.
class ReadBack {
 public:
  ReadBack() {
    EXPECT_EQ(com::CoCreateInstance(FrvGetBestTelvoCLSID(), nullptr, FrvGetTelvoClsctx(), com::IUnknown::iid,
                                    unknown_.put_void()),
              S_OK);
    if (unknown_) {
      EXPECT_EQ(FrvBeginTelvoSession(unknown_.get(), 0), S_OK);
    }
    if (unknown_) server = unknown_.as<telvo::ITelvo10>();
  }
  ~ReadBack() {
    server.reset();
    if (unknown_) FrvEndTelvoSession(unknown_.get());
  }
  // The key's type and incoming number (none and empty when the key has no record).
  std::pair<vs_tatyp_t, std::string> key(vs_id_t taid) {
    vs_tainfo2_t* out = nullptr;
    if (server->tainfo2_get(&taid, &out) != S_OK || !out) return {VS_TATYP_NONE, ""};  // no key record left
    std::pair<vs_tatyp_t, std::string> r{out->typ, std::string(out->gtaattr.komrnr.tlnrnr,
                                                               strnlen(out->gtaattr.komrnr.tlnrnr, 4))};
    com::CoTaskMemFree(out->ftaattr.infolist.vs_talminfo2list_t_val);
    com::CoTaskMemFree(out);
    return r;
  }
  // The second numbers of a call number.
  std::vector<std::string> second_numbers(const char* number) {
    vs_zwrnrinfolist_get_arg_t arg{};
    std::memcpy(arg.ernr.tlnrnr, number, std::strlen(number));
    arg.num = 20;
    vs_zwrnrinfolist_t* out = nullptr;
    EXPECT_EQ(server->zwrnrinfolist_get(arg, &out), S_OK);
    std::vector<std::string> numbers;
    if (!out) return numbers;
    for (u_int i = 0; i < out->vs_zwrnrinfolist_t_len; ++i) {
      const vs_tlnrnr_t& z = out->vs_zwrnrinfolist_t_val[i].zwrnr;
      numbers.emplace_back(z.tlnrnr, strnlen(z.tlnrnr, 4));
    }
    com::CoTaskMemFree(out->vs_zwrnrinfolist_t_val);
    com::CoTaskMemFree(out);
    return numbers;
  }

  ComPtr<telvo::ITelvo10> server;

 private:
  ComPtr<com::IUnknown> unknown_;
};

TEST_F(SubscriberBrowserTest, TheDialogClassOpensTheSheetForATerminalOfTheOfflineDatabase) {
  // An offline system of release 1.2 in the catalogue beside the test systems.
  BrowserApp app;
  open_new_offline_system(app, "Branch (release 1.2)", 1, 2);
  if (HasFatalFailure()) return;
  const vs_id_t terminal = make_terminal();
  ASSERT_NE(std::string(terminal.id, 4), std::string(4, '\0'));
  ComPtr<Ferovan::IFrvTlnDialog> dialog;
  ASSERT_EQ(Ferovan::CreateDialogObject(kTlnDialog, &dialog), S_OK);
  host.expect_message("does not offer this function", ui::IDOK);  // attendant records are not served offline
  ASSERT_EQ(dialog->SetStartPage(7), S_OK);             // the attendant page, after the rights pages
  host.expect_sheet("Subscriber", [](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 8);
    ui::PropertyPage& page = sheet.page(7);
    EXPECT_EQ(page.caption(), "Attendant Terminal (VTel)");
    EXPECT_FALSE(page.text(291).empty()) << "the terminal's call number";
    EXPECT_FALSE(page.is_enabled(285));
    EXPECT_NE(page.text(250).find("could not be read"), std::string::npos);
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(dialog->ShowModal(0, 1, &terminal, 0), com::S_FALSE);
  EXPECT_EQ(host.pending(), 0u);
  dialog.reset();
  FrvPopSystem();
}

// The keys of a system telephone on the offline database of release 6.2: the keys page opens
// the key sheet, an empty key becomes an Ix key "231", gets the second number "232", loses it
// again and is unassigned; each step is read back in a session of its own.
TEST_F(SubscriberBrowserTest, AKeyOfTheOfflineDatabaseIsAssignedNumberedAndUnassigned) {
  BrowserApp app;
  open_new_offline_system(app, "Head office (release 6.2)", 6, 2);
  if (HasFatalFailure()) return;
  const vs_id_t terminal = make_terminal(static_cast<vs_egtyp_t>(1), 0);  // a system telephone
  ASSERT_NE(std::string(terminal.id, 4), std::string(4, '\0'));
  {
    // The telephone's model, which decides its keys, as the hardware page sets it; and the
    // offline service lists a key position once it has a record: its second key is asked for,
    // which makes it an empty function key, as every key of a telephone on a system is.
    ReadBack read;
    vs_eginfo2_t* record = nullptr;
    ASSERT_EQ(read.server->eginfo2_get(terminal, &record), S_OK);
    record->egtyphw = VS_EGTYPHW_YW56;
    vs_eginfo2_t* written = nullptr;
    ASSERT_EQ(read.server->eginfo2_set(record, &written), S_OK);
    com::CoTaskMemFree(record);
    com::CoTaskMemFree(written);
    vs_taid_get_arg_t arg{terminal, 2};
    vs_id_t* second = nullptr;
    ASSERT_EQ(read.server->taid_get(&arg, &second), S_OK);
    com::CoTaskMemFree(second);
  }

  // One subscriber sheet on its keys page; `script` works the page.
  const auto keys_page = [&](const std::function<void(ui::PropertySheet&, ui::PropertyPage&, ui::Grid&)>& script) {
    ComPtr<Ferovan::IFrvTlnDialog> dialog;
    ASSERT_EQ(Ferovan::CreateDialogObject(kTlnDialog, &dialog), S_OK);
    ASSERT_EQ(dialog->SetStartPage(2), S_OK);
    host.expect_sheet("Subscriber", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(2);
      ASSERT_EQ(page.caption(), "Keys");
      ui::Grid* grid = page.ctl(220).grid;
      ASSERT_NE(grid, nullptr);
      script(sheet, page, *grid);
      if (!sheet.ended()) sheet.press(ui::SheetButton::Ok);
    });
    EXPECT_EQ(dialog->ShowModal(0, 1, &terminal, 0), S_OK);
    EXPECT_EQ(host.pending(), 0u);
  };
  // The row of the key whose incoming number is `number`; 0 when none.
  const auto row_numbered = [](ui::Grid& grid, const std::string& number) {
    for (int row = 1; row <= grid.row_count(); ++row)
      if (grid.value(row, 9) == number) return row;
    return 0;
  };

  // An empty key becomes an Ix key with the number 231.
  vs_id_t taid{};
  keys_page([&](ui::PropertySheet&, ui::PropertyPage& page, ui::Grid& grid) {
    page.click(254);  // "all"
    int chosen = 0;
    for (int row = 1; row <= grid.row_count() && !chosen; ++row) {
      if (!grid.value(row, 9).empty() || grid.value(row, 4) == "-") continue;
      ASSERT_TRUE(grid.click_cell(row, 1));
      if (page.is_enabled(277) && page.is_enabled(276)) chosen = row;
    }
    if (!chosen)
      for (int row = 1; row <= grid.row_count(); ++row)
        ADD_FAILURE() << grid.value(row, 3) << " " << grid.value(row, 4) << "." << grid.value(row, 5) << "." << grid.value(row, 6) << " "
                      << grid.value(row, 8) << " [" << grid.value(row, 9) << "]";
    ASSERT_NE(chosen, 0) << "an empty key of the telephone";
    host.expect_sheet("Key data", [&](ui::PropertySheet& keys) {
      ui::PropertyPage& p = keys.page(0);
      const int ix = p.ctl(223).find_string_exact("Ix (internal key with call no.)");
      ASSERT_GE(ix, 0) << "the system offers an Ix key here";
      p.select(223, ix);
      p.type(224, "231");
      EXPECT_EQ(p.text(224), "231");
      EXPECT_TRUE(keys.press(ui::SheetButton::Ok));
    });
    page.click(277);
    chosen = row_numbered(grid, "231");
    ASSERT_NE(chosen, 0);
    EXPECT_EQ(grid.value(chosen, 8), "Ix (internal key with call no.)");
  });
  {
    // The key of number 231, read through the service in a session of its own.
    ReadBack read;
    vs_rnridinfo_get_arg_t arg{};
    std::memcpy(arg.rnr.tlnrnr, "231", 3);
    arg.zbg = static_cast<vs_ziffbewertgrp_t>(VS_RNR_ZIFF_BEW_GRP_INTERN1);
    vs_rnridinfo_t* owner = nullptr;
    ASSERT_EQ(read.server->rnridinfo_get(&arg, &owner), S_OK);
    ASSERT_NE(owner, nullptr);
    taid = owner->id;
    com::CoTaskMemFree(owner);
    const auto [type, number] = read.key(taid);
    EXPECT_EQ(type, VS_TATYP_IX);
    EXPECT_EQ(number, "231");
  }

  // A second number is added to it, then removed.
  for (const bool add : {true, false}) {
    keys_page([&](ui::PropertySheet&, ui::PropertyPage& page, ui::Grid& grid) {
      const int row = row_numbered(grid, "231");
      ASSERT_NE(row, 0);
      ASSERT_TRUE(grid.click_cell(row, 1));
      ASSERT_TRUE(page.is_enabled(277));
      host.expect_sheet("Key data", [&](ui::PropertySheet& keys) {
        ASSERT_TRUE(keys.select_page(keys.page_count() - 1));
        ui::PropertyPage& p = keys.page(keys.page_count() - 1);
        ui::Grid& numbers = *p.ctl(296).grid;
        if (add) {
          p.type(250, "232");
          p.click(248);
          ASSERT_EQ(numbers.row_count(), 1);
          EXPECT_EQ(numbers.value(1, 2), "232");
        } else {
          ASSERT_EQ(numbers.value(1, 2), "232");
          ASSERT_TRUE(numbers.click_cell(1, 1));
          p.click(260);
          EXPECT_EQ(numbers.value(1, 2), "");
        }
        EXPECT_TRUE(keys.press(ui::SheetButton::Ok));
      });
      page.click(277);
    });
    ReadBack read;
    EXPECT_EQ(read.second_numbers("231"), add ? std::vector<std::string>{"232"} : std::vector<std::string>{});
  }

  // The key is unassigned with "Delete".
  keys_page([&](ui::PropertySheet&, ui::PropertyPage& page, ui::Grid& grid) {
    const int row = row_numbered(grid, "231");
    ASSERT_NE(row, 0);
    ASSERT_TRUE(grid.click_cell(row, 1));
    ASSERT_TRUE(page.is_enabled(276));
    page.click(276);
    EXPECT_EQ(row_numbered(grid, "231"), 0);
  });
  {
    ReadBack read;
    const auto [type, number] = read.key(taid);
    EXPECT_NE(type, VS_TATYP_IX);
    EXPECT_EQ(number, "");
  }
  FrvPopSystem();
}

// A system telephone and an analogue terminal of the offline database of release 6.2 each take
// a system telephone's number on their hardware page, which warns that they will be connected
// in parallel; they then open with every page, and take their own number back without moving
// the telephone whose number they shared.
TEST_F(SubscriberBrowserTest, ATerminalTakesASystemTelephonesNumberInParallelAndGivesItBack) {
  BrowserApp app;
  open_new_offline_system(app, "Head office (release 6.2)", 6, 2);
  if (HasFatalFailure()) return;
  const vs_id_t second = make_terminal(static_cast<vs_egtyp_t>(1), 0);
  for (const bool analogue : {false, true}) {
    SCOPED_TRACE(analogue ? "analogue terminal" : "system telephone");
    const vs_id_t first = analogue ? make_terminal() : make_terminal(static_cast<vs_egtyp_t>(1), 0);
    ASSERT_NE(std::string(first.id, 4), std::string(second.id, 4));
    const auto number_of = [](vs_id_t id) {
      ReadBack read;
      vs_eginfo2_t* record = nullptr;
      EXPECT_EQ(read.server->eginfo2_get(id, &record), S_OK);
      if (!record) return std::string();
      std::string n(record->rnr.tlnrnr, strnlen(record->rnr.tlnrnr, 4));
      com::CoTaskMemFree(record);
      return n;
    };
    const std::string own = number_of(first), other = number_of(second);
    ASSERT_FALSE(own.empty());
    ASSERT_NE(own, other);

    // The first telephone's sheet: every page is visited (none may report a failure), then its
    // hardware page takes `number`, with the note when it is another subscriber's.
    const auto renumber = [&](const std::string& number, bool note) {
      ComPtr<Ferovan::IFrvTlnDialog> dialog;
      ASSERT_EQ(Ferovan::CreateDialogObject(kTlnDialog, &dialog), S_OK);
      host.expect_sheet("Subscriber", [&](ui::PropertySheet& sheet) {
        for (int page = 1; page < sheet.page_count(); ++page) {
          SCOPED_TRACE(sheet.page(page).caption());
          EXPECT_TRUE(sheet.select_page(page));
        }
        ASSERT_TRUE(sheet.select_page(0));
        ui::Grid* grid = sheet.page(0).ctl(206).grid;
        ASSERT_NE(grid, nullptr);
        if (note) host.expect_dialog(213, ui::IDOK);
        ASSERT_TRUE(grid->type(1, 1, number));
        ASSERT_TRUE(grid->transfer_current_cell());
        EXPECT_EQ(host.pending(), 0u) << "the parallel note";
        EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
      });
      EXPECT_EQ(dialog->ShowModal(0, 1, &first, 0), S_OK);
      EXPECT_EQ(host.pending(), 0u);
    };
    renumber(other, true);
    if (HasFatalFailure()) return;
    EXPECT_EQ(number_of(first), other);
    EXPECT_EQ(number_of(second), other);
    {
      ReadBack read;
      for (const vs_id_t& id : {first, second}) {
        vs_berinfo2list_t* rights = nullptr;
        EXPECT_EQ(read.server->berinfo2list_get(id, &rights), S_OK);
        if (rights) com::CoTaskMemFree(rights->vs_berinfo2list_t_val);
        com::CoTaskMemFree(rights);
      }
    }
    renumber(own, false);
    if (HasFatalFailure()) return;
    EXPECT_EQ(number_of(first), own);
    EXPECT_EQ(number_of(second), other) << "the second telephone was never in the sheet";
  }
  FrvPopSystem();
}

// A name with umlauts typed on the hardware page of a terminal of the offline database of
// release 4.0 is stored in the system's code page, as the web configurator stores names, and
// shown again as typed; a character the code page does not hold is refused and nothing written.
TEST_F(SubscriberBrowserTest, ANameWithUmlautsIsStoredInTheSystemsCodePage) {
  BrowserApp app;
  open_new_offline_system(app, "Branch (release 4.0)", 4, 0);
  if (HasFatalFailure()) return;
  const vs_id_t terminal = make_terminal();
  ASSERT_NE(std::string(terminal.id, 4), std::string(4, '\0'));
  const auto stored_name = [&] {
    ReadBack read;
    vs_eginfo2_t* record = nullptr;
    EXPECT_EQ(read.server->eginfo2_get(terminal, &record), S_OK);
    if (!record) return std::string();
    std::string n(record->username.tlnname, strnlen(record->username.tlnname, 16));
    com::CoTaskMemFree(record);
    return n;
  };
  const auto name_page = [&](const std::function<void(ui::PropertySheet&, ui::Grid&)>& script) {
    ComPtr<Ferovan::IFrvTlnDialog> dialog;
    ASSERT_EQ(Ferovan::CreateDialogObject(kTlnDialog, &dialog), S_OK);
    host.expect_sheet("Subscriber", [&](ui::PropertySheet& sheet) {
      ui::Grid* grid = sheet.page(0).ctl(206).grid;
      ASSERT_NE(grid, nullptr);
      script(sheet, *grid);
      if (!sheet.ended()) sheet.press(ui::SheetButton::Cancel);
    });
    dialog->ShowModal(0, 1, &terminal, 0);
    EXPECT_EQ(host.pending(), 0u);
  };
  const std::string typed = "\xC3\x84rzte-Z\xC3\xBCrich-M\xC3\xBCl";
  name_page([&](ui::PropertySheet& sheet, ui::Grid& grid) {
    ASSERT_TRUE(grid.type(1, 5, typed));
    ASSERT_TRUE(grid.transfer_current_cell());
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(stored_name(), "\xC4rzte-Z\xFCrich-M\xFCl");
  name_page([&](ui::PropertySheet& sheet, ui::Grid& grid) {
    EXPECT_EQ(grid.value(1, 5), typed);
    ASSERT_TRUE(grid.type(1, 5, "Snow \xE2\x98\x83"));
    host.expect_message("cannot be stored in the telephone system", ui::IDOK);
    EXPECT_FALSE(grid.transfer_current_cell());
    grid.reset_current_cell(false);
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(stored_name(), "\xC4rzte-Z\xFCrich-M\xFCl");
  FrvPopSystem();
}

}  // namespace
