// The frame folder over a fake service server: the slot menu's commands by case, the module
// sheet over several modules, and a failed write.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame_folder.h"
#include "module_sheet.h"
#include "hardware_fixture.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "root_folder.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"

namespace hardware_test {
namespace {

using namespace frvhardware;
namespace shell = platform::shell;

vs_bginfo3_t module(uint32_t id, unsigned slot, vs_bgtyp_t type, vs_btzus_t state) {
  vs_bginfo3_t m{};
  m.bgid = id_of(id);
  m.ebplnr = slot;
  m.bgtyp = type;
  m.anzan = 8;
  m.status.btzus = state;
  std::memcpy(&m.versionstr, "V1.2", 4);
  std::memset(&m.serno, static_cast<int>('0' + slot % 10), sizeof m.serno);
  return m;
}

class FrameFolderTest : public FrameTest {
 protected:
  // The root folder, then frame 1's folder bound through it, with `modules` in it.
  void open_frame(int version) {
    online(version);
    frames = {frame(11, 1)};
    server_->on<&ITelvo8::bginfo3list_get>([this](vs_id_t, vs_bginfo3list_t** out) {
      *out = task_list<vs_bginfo3list_t>(modules);
      return S_OK;
    });
    server_->on<&ITelvo::bgnrlist_get_cand>([](vs_id_t, vs_ulist_t** out) {
      *out = task_list<vs_ulist_t>(std::vector<unsigned>{1, 2});
      return S_OK;
    });
    auto controller = [](vs_id_t id, auto** out) {
      std::remove_pointer_t<std::remove_pointer_t<decltype(out)>> c{};
      c.bgid = id;
      c.sbgcap = 1;
      *out = task_copy(c);
      return S_OK;
    };
    // A controller's module record is read again after its write: the last one written.
    server_->on<&ITelvo8::bginfo3_get>([this](vs_id_t id, vs_bginfo3_t** out) {
      for (auto it = modules_written.rbegin(); it != modules_written.rend(); ++it)
        if (std::memcmp(&it->bgid, &id, 4) == 0) return *out = task_copy(*it), S_OK;
      for (const auto& m : modules)
        if (std::memcmp(&m.bgid, &id, 4) == 0) return *out = task_copy(m), S_OK;
      return platform::com::E_FAIL;
    });
    // No DHCP or TFTP server yet.
    server_->on<&ITelvo3::dhcpid_get>([](vs_id_t, vs_id_t** out) { return *out = task_copy(vs_id_t{}), S_OK; });
    server_->on<&ITelvo3::tftpid_get>([](vs_id_t, vs_id_t** out) { return *out = task_copy(vs_id_t{}), S_OK; });
    server_->on<&ITelvo5::sbginfo3_get>([=](vs_id_t id, vs_sbginfo3_t** out) { return controller(id, out); });
    server_->on<&ITelvo12::sbginfo4_get>([=](vs_id_t id, vs_sbginfo4_t** out) { return controller(id, out); });
    server_->on<&ITelvo8::bginfo3_set>([this](vs_bginfo3_t* in, vs_bginfo3_t** out) {
      if (refuse_writes) {
        set_thread_error(u"The module is busy.");
        return platform::com::E_FAIL;
      }
      modules_written.push_back(*in);
      *out = task_copy(*in);
      return S_OK;
    });
    open_first_frame();
  }

  // The frame's items, each named by its first column.
  std::vector<Ferovan::CPidl> slots() {
    ComPtr<shell::IEnumIDList> e;
    EXPECT_EQ(frame_->EnumObjects(0, shell::SHCONTF_FOLDERS, e.put()), S_OK);
    std::vector<Ferovan::CPidl> out;
    LPITEMIDLIST one = nullptr;
    Ferovan::ULONG n = 0;
    while (e && e->Next(1, &one, &n) == S_OK && n == 1) {
      out.emplace_back();
      out.back().Assign(one);
      shell::free_list(one);
    }
    return out;
  }

  ComPtr<shell::IContextMenu> menu_of(const std::vector<Ferovan::CPidl>& selected) {
    std::vector<LPCITEMIDLIST> lists;
    for (auto& p : selected) lists.push_back(p.list());
    ComPtr<shell::IContextMenu> menu;
    EXPECT_EQ(frame_->GetUIObjectOf(0, static_cast<Ferovan::ULONG>(lists.size()), lists.data(), shell::IContextMenu::iid,
                                    nullptr, menu.put_void()),
              S_OK);
    return menu;
  }

  // The command offsets of the menu's items (with a popup's items behind it).
  static std::vector<unsigned> offsets(const ui::Menu& menu) {
    std::vector<unsigned> out;
    for (size_t i = 0; i < menu.count(); ++i) {
      const ui::MenuItem& m = menu.at(i);
      if (m.submenu) {
        for (unsigned o : offsets(*m.submenu)) out.push_back(o);
      } else if (!m.separator) {
        out.push_back(m.id - 0x1000);
      }
    }
    return out;
  }

  std::vector<vs_bginfo3_t> modules;
  std::vector<vs_bginfo3_t> modules_written;
  bool refuse_writes = false;
};

TEST_F(FrameFolderTest, TheRedundancyCommandsAppearOnlyForTheWC2InSlot18OfFrame1Online) {
  struct Case {
    int version;
    unsigned slot;
    vs_btzus_t state;
    std::vector<unsigned> offsets;  // of the one module's menu
    bool redundant_checked;
    bool synchronize_enabled;
  };
  const Case cases[] = {
      {13, 18, VS_BTZUS_RED_PASSIV, {18, 19, 9, 11, 40, 42, 10}, true, true},
      {13, 18, VS_BTZUS_RED_AKTIV, {18, 19, 9, 40, 42, 10}, true, false},
      {12, 18, VS_BTZUS_NICHT_GESPERRT, {18, 19, 9, 11, 40, 10}, false, false},
      {13, 17, VS_BTZUS_RED_PASSIV, {18, 19, 9, 11, 10}, false, false},
      {8, 18, VS_BTZUS_NICHT_GESPERRT, {18, 19, 9, 11, 10}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version) + ", slot " + std::to_string(c.slot));
    modules = {module(31, c.slot, VS_BGTYP_WC2, c.state)};
    open_frame(c.version);
    auto items = slots();
    ASSERT_EQ(items.size(), 3u);
    auto menu = menu_of({items[0]});
    ui::Menu popup;
    ASSERT_TRUE(platform::com::SUCCEEDED(menu->QueryContextMenu(popup, 0, 0x1000, 0x1FFF, 0)));
    EXPECT_EQ(offsets(popup), c.offsets);
    const ui::MenuItem* redundant = popup.find(0x1000 + 40);
    EXPECT_EQ(redundant && redundant->checked, c.redundant_checked);
    const ui::MenuItem* synchronize = popup.find(0x1000 + 42);
    EXPECT_EQ(synchronize && !synchronize->grayed, c.synchronize_enabled);
    TearDown();
    SetUp();
  }
}

TEST_F(FrameFolderTest, AFreeSlotOffersNewWithTheTypesSortedAndCreatesTheChosenOne) {
  modules = {module(31, 3, static_cast<vs_bgtyp_t>(2), VS_BTZUS_NICHT_GESPERRT)};
  open_frame(10);
  server_->on<&ITelvo::bgtyplist_get_cand>([](vs_id_t, unsigned, vs_bgtyplist_t** out) {
    *out = task_list<vs_bgtyplist_t>(std::vector<vs_bgtyp_t>{static_cast<vs_bgtyp_t>(4), static_cast<vs_bgtyp_t>(2)});
    return S_OK;
  });
  vs_bginfo3_t created{};
  server_->on<&ITelvo8::bg_create3>([&](vs_id_t, vs_bginfo3_t* in, vs_bginfo3_t** out) {
    created = *in;
    created.bgid = id_of(77);
    *out = task_copy(created);
    return S_OK;
  });
  auto items = slots();
  ASSERT_EQ(items.size(), 3u);
  auto menu = menu_of({items[1]});  // slot 1, free
  ui::Menu popup;
  ASSERT_TRUE(platform::com::SUCCEEDED(menu->QueryContextMenu(popup, 0, 0x1000, 0x1FFF, 0)));
  ASSERT_EQ(popup.count(), 1u);
  ASSERT_TRUE(popup.at(0).submenu);
  // Two free slots together offer nothing.
  ui::Menu none;
  EXPECT_EQ(menu_of({items[1], items[2]})->QueryContextMenu(none, 0, 0x1000, 0x1FFF, 0), platform::com::E_FAIL);
  // The submenu is sorted by text; each entry keeps its place in the service's list.
  const ui::Menu& types = *popup.at(0).submenu;
  ASSERT_EQ(types.count(), 2u);
  EXPECT_LT(types.at(0).text, types.at(1).text);
  shell::CMINVOKECOMMANDINFO info;
  info.lpVerb = shell::make_intresource(0x100);  // the service's first type
  EXPECT_EQ(menu->InvokeCommand(&info), S_OK);
  EXPECT_EQ(created.ebplnr, 1u);
  EXPECT_EQ(created.bgtyp, static_cast<vs_bgtyp_t>(4));
  vs_bginfo3_t cached{};
  EXPECT_EQ(LoadModuleRecord(id_of(11), 1, cached), S_OK);
  EXPECT_EQ(frvtools::id_value(cached.bgid), 77u);
}

// Delete takes modules only: a free slot alone is refused before anything is asked or deleted;
// beside a module it is left out, and the module is deleted after its own question, its slot
// staying as a free slot.
TEST_F(FrameFolderTest, DeleteRefusesAFreeSlotAndDeletesAModuleAfterItsQuestion) {
  modules = {module(31, 3, static_cast<vs_bgtyp_t>(2), VS_BTZUS_NICHT_GESPERRT)};
  open_frame(10);
  std::vector<uint32_t> deleted_modules;
  server_->on<&ITelvo::bg_delete>([&](vs_id_t id) {
    deleted_modules.push_back(frvtools::id_value(id));
    return S_OK;
  });
  auto items = slots();
  ASSERT_EQ(items.size(), 3u);  // M3, then the free slots 1 and 2
  shell::CMINVOKECOMMANDINFO info;
  info.lpVerb = "delete";
  EXPECT_TRUE(platform::com::FAILED(menu_of({items[1]})->InvokeCommand(&info)));
  EXPECT_TRUE(host.transcript().empty()) << "asked: " << host.transcript().front().text;
  EXPECT_TRUE(deleted_modules.empty());
  host.expect_message("delete module 3", ui::IDNO);
  EXPECT_EQ(menu_of({items[1], items[0]})->InvokeCommand(&info), platform::com::S_FALSE);
  EXPECT_TRUE(deleted_modules.empty());
  host.expect_message("delete module 3", ui::IDYES);
  EXPECT_EQ(menu_of({items[1], items[0]})->InvokeCommand(&info), S_OK);
  EXPECT_EQ(deleted_modules, std::vector<uint32_t>{31});
  vs_bginfo3_t cached{};
  ASSERT_EQ(LoadModuleRecord(id_of(11), 3, cached), S_OK);
  EXPECT_EQ(cached.bgtyp, VS_BGTYP_NONE);
}

// Two modules of different types and states locked together: every module keeps its own type,
// software version and serial number; only the lock state is written.
TEST_F(FrameFolderTest, LockingTwoModulesLeavesTheirMixedFieldsUntouchedAndAFailedWriteKeepsTheSheet) {
  modules = {module(31, 3, static_cast<vs_bgtyp_t>(2), VS_BTZUS_NICHT_GESPERRT),
             module(32, 4, static_cast<vs_bgtyp_t>(4), VS_BTZUS_GESPERRT)};
  std::memcpy(&modules[1].versionstr, "V9.9", 4);
  open_frame(10);
  auto items = slots();
  auto menu = menu_of({items[0], items[1]});
  refuse_writes = true;
  host.expect_sheet("Properties of 1/3, ...", [&](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 1);
    ui::PropertyPage& general = sheet.page(0);
    EXPECT_EQ(general.text(149), "2 modules selected");
    EXPECT_EQ(general.text(182), "More than one module type");
    EXPECT_EQ(general.text(147), "16 accesses");
    EXPECT_EQ(general.check_state(144), 2);
    general.click(144);  // indeterminate -> unchecked, now a plain box
    general.click(144);  // checked: locked
    EXPECT_EQ(general.check_state(144), 1);
    host.expect_message("The module is busy.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    EXPECT_TRUE(general.modified());
    refuse_writes = false;
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  shell::CMINVOKECOMMANDINFO info;
  info.lpVerb = "properties";
  EXPECT_EQ(menu->InvokeCommand(&info), S_OK);
  ASSERT_EQ(modules_written.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(modules_written[i].status.btzus, VS_BTZUS_GESPERRT);
    EXPECT_EQ(modules_written[i].bgtyp, modules[i].bgtyp);
    EXPECT_EQ(std::memcmp(&modules_written[i].versionstr, &modules[i].versionstr, sizeof modules[i].versionstr), 0);
    EXPECT_EQ(std::memcmp(&modules_written[i].serno, &modules[i].serno, sizeof modules[i].serno), 0);
  }
}

// Redundant switches the WC2 in slot 18 of frame 1 on (passive) and off; the active controller
// is switched off only after the disconnect question (here its class is missing), so nothing is
// written without it.
TEST_F(FrameFolderTest, RedundantSwitchesTheControllerAndAsksBeforeARestart) {
  struct Case {
    vs_btzus_t from;
    bool written;
    vs_btzus_t to;
  };
  for (Case c : {Case{VS_BTZUS_NICHT_GESPERRT, true, VS_BTZUS_RED_PASSIV}, Case{VS_BTZUS_RED_PASSIV, true, VS_BTZUS_NICHT_GESPERRT},
                 Case{VS_BTZUS_RED_AKTIV, false, VS_BTZUS_RED_AKTIV}}) {
    SCOPED_TRACE(static_cast<int>(c.from));
    modules = {module(31, 18, VS_BGTYP_WC2, c.from)};
    modules_written.clear();
    open_frame(13);
    auto items = slots();
    auto menu = menu_of({items[0]});
    shell::CMINVOKECOMMANDINFO info;
    info.lpVerb = shell::make_intresource(40);
    menu->InvokeCommand(&info);
    ASSERT_EQ(modules_written.size(), c.written ? 1u : 0u);
    if (c.written) {
      EXPECT_EQ(modules_written[0].status.btzus, c.to);
    }
    vs_bginfo3_t cached{};
    EXPECT_EQ(LoadModuleRecord(id_of(11), 18, cached), S_OK);
    EXPECT_EQ(cached.status.btzus, c.to);
    TearDown();
    SetUp();
  }
}

// The root folder sorts two slots of one frame by the frame folder's comparison; the frame folder
// refreshes when the client reports a change of the frame's modules.
TEST_F(FrameFolderTest, DeeperListsSortByTheFrameFolderAndAModuleChangeRefreshesIt) {
  modules = {module(31, 3, static_cast<vs_bgtyp_t>(2), VS_BTZUS_NICHT_GESPERRT)};
  open_frame(10);
  auto items = slots();
  ComPtr<shell::IEnumIDList> e;
  ASSERT_EQ(root_->EnumObjects(0, shell::SHCONTF_FOLDERS, e.put()), S_OK);
  LPITEMIDLIST frame_item = nullptr;
  Ferovan::ULONG n = 0;
  ASSERT_EQ(e->Next(1, &frame_item, &n), S_OK);
  Ferovan::CPidl a(frame_item), b(frame_item);
  a.Append(items[0].list());  // M3
  b.Append(items[1].list());  // Slot 1
  EXPECT_EQ(static_cast<short>(root_->CompareIDs(0, a.list(), b.list()) & 0xFFFF), 1);
  EXPECT_EQ(static_cast<short>(root_->CompareIDs(0, b.list(), a.list()) & 0xFFFF), -1);
  EXPECT_EQ(static_cast<short>(root_->CompareIDs(0, frame_item, a.list()) & 0xFFFF), -1);
  shell::free_list(frame_item);

  ComPtr<Ferovan::IFrvNotificationHandler> handler;
  ASSERT_EQ(frame_->QueryInterface(Ferovan::IFrvNotificationHandler::iid, handler.put_void()), S_OK);
  EXPECT_EQ(handler->OnNotify(VS_NOTIFICATIONPROFILE_HWRA), platform::com::E_INVALIDARG);
  modules.push_back(module(32, 5, static_cast<vs_bgtyp_t>(4), VS_BTZUS_NICHT_GESPERRT));
  EXPECT_EQ(slots().size(), 3u);  // cached
  EXPECT_EQ(handler->OnNotify(VS_NOTIFICATIONPROFILE_HWBG), S_OK);
  EXPECT_EQ(slots().size(), 4u);
}

// A slot is named by its module inside the frame folder (the plugged type where it differs, a
// free slot by its number) and by its number behind the frame's own name outside it; a slot the
// frame does not hold has no name.
TEST_F(FrameFolderTest, SlotsAreNamedByTheirModuleInsideAndByTheirNumberBehindTheFrame) {
  vs_bginfo3_t plugged = module(32, 5, VS_BGTYP_WC1, VS_BTZUS_NICHT_GESPERRT);
  plugged.bgtypist = VS_BGTYP_WC2;
  modules = {module(31, 3, VS_BGTYP_WC2, VS_BTZUS_NICHT_GESPERRT), plugged};
  open_frame(10);
  const auto items = slots();
  ASSERT_EQ(items.size(), 4u);  // M3, M5, then the free slots 1 and 2
  auto name = [&](LPCITEMIDLIST item, Ferovan::DWORD flags) {
    shell::STRRET s;
    if (frame_->GetDisplayNameOf(item, flags, &s) != S_OK) return std::string("?");
    char text[shell::MAX_PATH] = {};
    EXPECT_EQ(shell::StrRetToBufA(&s, item, text, sizeof text), S_OK);
    return std::string(text);
  };
  const struct {
    size_t row;
    const char* inside;
    const char* outside;
  } cases[] = {
      {0, "M3 WC2", "\\Slot 3"},
      {1, "M5 WC1 (plugged: WC2)", "\\Slot 5"},
      {2, "Slot 1", "\\Slot 1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(name(items[c.row].list(), shell::SHGDN_INFOLDER), c.inside) << c.row;
    // Behind the name the frame's parent gives it (none here: the root is not on the desktop).
    const std::string outside = name(items[c.row].list(), shell::SHGDN_NORMAL);
    EXPECT_TRUE(outside.ends_with(c.outside)) << outside;
  }
  LPITEMIDLIST stale = CreateRahmenPidl(9);
  ASSERT_NE(stale, nullptr);
  EXPECT_EQ(name(stale, shell::SHGDN_INFOLDER), "?");
  EXPECT_EQ(name(stale, shell::SHGDN_NORMAL), "?");
  shell::free_list(stale);
}

// A controller's V.24 page: the rate 300, which the list does not offer, stays as it is; the
// data bits the user picks are written with the controller record.
TEST_F(FrameFolderTest, TheV24PageWritesWhatTheUserPicksAndKeepsAValueTheListLacks) {
  modules = {module(31, 17, VS_BGTYP_WC1, VS_BTZUS_NICHT_GESPERRT)};
  open_frame(10);
  server_->on<&ITelvo5::sbginfo3_get>([](vs_id_t id, vs_sbginfo3_t** out) {
    vs_sbginfo3_t c{};
    c.bgid = id;
    c.sbgcap = 2;  // no Voice over IP: no IP pages
    c.flags = 0x2;
    c.v24param1.baudrate = 300;
    c.v24param1.databits = 8;
    *out = task_copy(c);
    return S_OK;
  });
  std::vector<vs_sbginfo3_t> controllers;
  server_->on<&ITelvo5::sbginfo3_set>([&](vs_sbginfo3_t* in, vs_sbginfo3_t** out) {
    controllers.push_back(*in);
    *out = task_copy(*in);
    return S_OK;
  });
  auto items = slots();
  auto menu = menu_of({items[0]});
  host.expect_sheet("Properties of 1/17", [&](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 2);
    ASSERT_TRUE(sheet.select_page(1));
    ui::PropertyPage& v24 = sheet.page(1);
    EXPECT_EQ(v24.caption(), "V.24 no. 1");
    EXPECT_EQ(v24.cur_sel(318), -1);
    v24.select(323, 3);  // 7 data bits
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  shell::CMINVOKECOMMANDINFO info;
  info.lpVerb = "properties";
  EXPECT_EQ(menu->InvokeCommand(&info), S_OK);
  ASSERT_EQ(controllers.size(), 1u);
  EXPECT_EQ(controllers[0].v24param1.baudrate, 300u);
  EXPECT_EQ(controllers[0].v24param1.databits, 7u);
}

// A controller in slot 17 with the Ethernet, both V.24 and the USB page; its controller writes
// are gathered in `controllers`.
class ModuleSheetTest : public FrameFolderTest {
 protected:
  void open_controller() {
    modules = {module(31, 17, VS_BGTYP_WC1, VS_BTZUS_NICHT_GESPERRT)};
    open_frame(10);
    server_->on<&ITelvo5::sbginfo3_get>([](vs_id_t id, vs_sbginfo3_t** out) {
      vs_sbginfo3_t c{};
      c.bgid = id;
      c.sbgcap = 2;  // no Voice over IP: no IP pages
      c.flags = 0x8E;
      *out = task_copy(c);
      return S_OK;
    });
    server_->on<&ITelvo5::sbginfo3_set>([this](vs_sbginfo3_t* in, vs_sbginfo3_t** out) {
      controllers.push_back(*in);
      *out = task_copy(*in);
      return S_OK;
    });
    items = slots();
  }
  void properties() {
    shell::CMINVOKECOMMANDINFO info;
    info.lpVerb = "properties";
    EXPECT_EQ(menu_of({items[0]})->InvokeCommand(&info), S_OK);
  }
  // Locks the module on the general page and picks a value on each of the next `pages` pages
  // (Ethernet, V.24 no. 1, V.24 no. 2).
  static void change(ui::PropertySheet& sheet, int pages) {
    ui::PropertyPage& general = sheet.page(0);
    general.click(144);
    for (int i = 1; i <= pages; ++i) {
      ASSERT_TRUE(sheet.select_page(i));
      sheet.page(i).select(i == 1 ? 313 : 323, 1);  // Ethernet's function, a V.24 page's data bits
    }
  }
  std::vector<Ferovan::CPidl> items;
  std::vector<vs_sbginfo3_t> controllers;
};

// A change that makes the system reset the module is confirmed only on an online, logged-in
// system. "No" writes nothing and keeps the sheet open; the other modified pages of that pass
// pass over without a second question (four modified pages here); the next pass asks again.
TEST_F(ModuleSheetTest, TheResetConfirmationIsAskedOnlyOnlineAndLoggedInAndNoWritesNothing) {
  struct Case {
    const char* name;
    bool offline, logged_in, asked;
  };
  for (Case c : {Case{"online", false, true, true}, Case{"not logged in", false, false, false},
                 Case{"offline", true, true, false}}) {
    SCOPED_TRACE(c.name);
    open_controller();
    if (c.offline) system_->info.conntype = CONNTYPE_OFFLINE;
    host.expect_sheet("Properties of 1/17", [&](ui::PropertySheet& sheet) {
      // The sheet logged on while it read the controller's servers; the session ended since.
      system_->logged_in = c.logged_in;
      ASSERT_EQ(sheet.page_count(), 5);
      change(sheet, 3);
      RequestResetConfirmation(sheet.page(0));
      if (c.asked) {
        host.expect_message("require a reset of the module", ui::IDNO);
        EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
        EXPECT_FALSE(sheet.ended());
        EXPECT_TRUE(modules_written.empty());
        EXPECT_TRUE(controllers.empty());
        EXPECT_TRUE(sheet.page(0).modified());  // the page that was answered "No"
        // The next pass asks again; "Yes" writes everything, the declined changes included.
        host.expect_message("require a reset of the module", ui::IDYES);
      }
      if (c.offline) {
        // No question: the write goes straight to the service, which this fake does not serve
        // for an offline system.
        host.expect_message("not supported", ui::IDOK);
        EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
        EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
        return;
      }
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    properties();
    if (c.offline) {
      TearDown();
      SetUp();
      continue;
    }
    ASSERT_EQ(modules_written.size(), 1u);
    EXPECT_EQ(modules_written[0].status.btzus, VS_BTZUS_GESPERRT);
    ASSERT_EQ(controllers.size(), 1u);
    EXPECT_NE(controllers[0].ethernetparam.func, 0u);
    EXPECT_EQ(controllers[0].v24param2.databits, 5u);
    modules_written.clear();
    controllers.clear();
    TearDown();
    SetUp();
  }
}

// Two passes declined one after the other each ask once: the skipping of the first never reaches
// into the second, and a sheet of one modified page asks on every pass.
TEST_F(ModuleSheetTest, EachDeclinedPassAsksExactlyOnce) {
  open_controller();
  host.expect_sheet("Properties of 1/17", [&](ui::PropertySheet& sheet) {
    change(sheet, 2);
    RequestResetConfirmation(sheet.page(0));
    host.expect_message("require a reset of the module", ui::IDNO);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Apply));
    host.expect_message("require a reset of the module", ui::IDNO);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Apply));
    EXPECT_TRUE(sheet.apply_enabled());
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  properties();
  EXPECT_TRUE(modules_written.empty());
  EXPECT_TRUE(controllers.empty());
  vs_bginfo3_t cached{};
  EXPECT_EQ(LoadModuleRecord(id_of(11), 17, cached), S_OK);
  EXPECT_EQ(cached.status.btzus, VS_BTZUS_NICHT_GESPERRT);
}

// The restart notice follows a successful write only, once: a failed write shows its error and
// no notice; the next apply without a new request shows none.
TEST_F(ModuleSheetTest, TheRestartNoticeFollowsASuccessfulWriteOnlyAndOnce) {
  open_controller();
  host.expect_sheet("Properties of 1/17", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& general = sheet.page(0);
    general.click(144);
    RequestRestartNotice(general);
    refuse_writes = true;
    host.expect_message("The module is busy.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Apply));
    EXPECT_TRUE(general.modified());
    refuse_writes = false;
    host.expect_message("A system restart is required for the changes to be effective.", ui::IDOK);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
    EXPECT_FALSE(general.modified());
    general.click(144);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  properties();
  ASSERT_EQ(modules_written.size(), 2u);
  EXPECT_EQ(modules_written[1].status.btzus, VS_BTZUS_NICHT_GESPERRT);
  int notices = 0;
  for (const auto& shown : host.transcript())
    notices += shown.text.find("restart is required") != std::string::npos ? 1 : 0;
  EXPECT_EQ(notices, 1);
}

// The lock order: module registry, a container's own lock, frame registry. With all three held
// in that order the folder still lists and reads (the locks are recursive); the folder, its menu
// and the module sheet's apply, run with the module registry lock held, never take it against
// the order; taking the module registry lock inside the frame registry lock is caught.
TEST_F(FrameFolderTest, TheLocksAreTakenModuleRegistryThenContainerThenFrameRegistry) {
  modules = {module(31, 3, static_cast<vs_bgtyp_t>(2), VS_BTZUS_NICHT_GESPERRT)};
  open_frame(10);
  const size_t before = LockOrderViolations();
  {
    std::lock_guard module_lock(ModuleRegistryLock());
    CRahmenPidlContainer* container = nullptr;
    {
      std::lock_guard frame_lock(FrameRegistryLock());
      container = &GetFrameContainer(id_of(11));
    }
    std::lock_guard container_lock(container->own_lock());
    std::lock_guard frame_lock(FrameRegistryLock());
    EXPECT_EQ(slots().size(), 3u);
    vs_bginfo3_t r{};
    EXPECT_EQ(LoadModuleRecord(id_of(11), 3, r), S_OK);
  }
  {
    std::lock_guard module_lock(ModuleRegistryLock());
    auto items = slots();
    ui::Menu popup;
    EXPECT_TRUE(platform::com::SUCCEEDED(menu_of({items[0]})->QueryContextMenu(popup, 0, 0x1000, 0x1FFF, 0)));
    host.expect_sheet("Properties of 1/3", [&](ui::PropertySheet& sheet) {
      sheet.page(0).click(144);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    shell::CMINVOKECOMMANDINFO info;
    info.lpVerb = "properties";
    EXPECT_EQ(menu_of({items[0]})->InvokeCommand(&info), S_OK);
    EXPECT_EQ(modules_written.size(), 1u);
  }
  EXPECT_EQ(LockOrderViolations(), before);
  {
    std::lock_guard frame_lock(FrameRegistryLock());
    std::lock_guard module_lock(ModuleRegistryLock());
  }
  EXPECT_EQ(LockOrderViolations(), before + 1);
  // Released in any order, the places are forgotten: the right order counts nothing again.
  {
    std::lock_guard module_lock(ModuleRegistryLock());
    std::lock_guard frame_lock(FrameRegistryLock());
  }
  EXPECT_EQ(LockOrderViolations(), before + 1);
}

}  // namespace
}  // namespace hardware_test
