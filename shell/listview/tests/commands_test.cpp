// The list view's commands: merged menus, toolbar, routing of command ids, accelerators,
// context menus and verbs, the status bar and dragging rows out.
#include <algorithm>

#include "frvtools/enumtexts.h"
#include "ui/print.h"
#include "view_fixture.h"

namespace listpane_test {
namespace {

using frvtools::testing::FakeConnection;
using frvtools::testing::FakeSystem;
using frvtools::testing::make_fake;
using frvtools::testing::make_system_info;

constexpr com::GUID kSystemId = com::make_guid("0F0E0D0C-0B0A-0908-0706-050403020100");

class CommandsTest : public ViewTest {
 protected:
  // A view over a system made current first (the folder's list names no system of its own).
  ComPtr<CShellListView> open_with(FakeSystem* system) {
    FrvSetCurrentSystem(system);
    auto view = open(folder_.get(), browser_.get());
    FrvSetCurrentSystem(nullptr);
    return view;
  }
  void command(CShellListView& view, unsigned id, unsigned code = 0, intptr_t lparam = 0) {
    view.view_window()->send_message(ui::WM_COMMAND, ui::make_wparam(id, code), lparam);
  }
  static void select(CShellListView& view, int row) { view.list()->set_item_state(row, ui::LVIS_SELECTED, ui::LVIS_SELECTED); }
  static std::vector<std::string> texts(const ui::Menu& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu.items())
      out.push_back(item.separator ? "-" : item.text + (item.id ? "=" + std::to_string(item.id) : ""));
    return out;
  }
};

TEST_F(CommandsTest, ActivationMergesTheViewMenuAndShowsTheConnectionState) {
  auto system = make_fake<FakeSystem>(make_system_info(kSystemId, u"PBX", false));
  auto view = open_with(system.get());
  ASSERT_EQ(view->UIActivate(sh::SVUIA_ACTIVATE_FOCUS), S_OK);
  ASSERT_NE(browser_->menu, nullptr);
  ui::Menu* view_menu = browser_->menu->submenu_of(sh::FCIDM_MENU_VIEW);
  ASSERT_NE(view_menu, nullptr);
  EXPECT_EQ(texts(*view_menu), (std::vector<std::string>{"&Refresh=40961", "-", "Lar&ge Icons=8", "S&mall Icons=9",
                                                         "&List=10", "&Details=11", "-", "&Options...=40962"}));
  EXPECT_EQ(browser_->status, (std::vector<std::string>{"Tessavo : disconnected"}));
  ComPtr<systems::ISystem> current;
  ASSERT_EQ(FrvGetCurrentSystem(current.put()), S_OK);
  EXPECT_EQ(current.get(), static_cast<systems::ISystem*>(system.get()));

  // The same state again changes nothing; losing the focus clears the current system.
  EXPECT_EQ(view->UIActivate(sh::SVUIA_ACTIVATE_FOCUS), S_OK);
  EXPECT_EQ(browser_->status.size(), 1u);
  EXPECT_EQ(view->UIActivate(sh::SVUIA_ACTIVATE_NOFOCUS), S_OK);
  EXPECT_EQ(FrvGetCurrentSystem(current.put()), com::E_FAIL);
  EXPECT_EQ(browser_->removed_menus, 1);
  EXPECT_EQ(view->UIActivate(sh::SVUIA_DEACTIVATE), S_OK);
  EXPECT_EQ(view->merged_menu(), nullptr);
  EXPECT_EQ(view->UIActivate(7), com::E_INVALIDARG);

  // The view menu's radio mark follows the view mode when the menu opens.
  ASSERT_EQ(view->UIActivate(sh::SVUIA_ACTIVATE_FOCUS), S_OK);
  command(*view.get(), 10);
  ui::Menu* popup = view->merged_menu()->submenu_of(sh::FCIDM_MENU_VIEW);
  const auto position = view->merged_menu()->position_of(sh::FCIDM_MENU_VIEW);
  view->view_window()->send_message(frvlistpane::WM_INITMENUPOPUP, reinterpret_cast<uintptr_t>(popup),
                                    static_cast<intptr_t>(*position));
  EXPECT_TRUE(popup->find(10)->radio);
  EXPECT_FALSE(popup->find(11)->radio);
  view->DestroyViewWindow();
}

TEST_F(CommandsTest, StatusTextFollowsTheSystem) {
  struct Case {
    const char* what;
    bool offline, logged_in, customer, connection, fails;
    std::string expected;
  } cases[] = {
      {"disconnected", false, false, false, false, false, "Tessavo : disconnected"},
      {"customer", false, false, true, false, false, "Tessavo Kunde Süd: disconnected"},
      {"connected", false, true, false, true, false, "Tessavo : connected [ Rel. 4103, 2 service session(s) ]"},
      {"no connection object", false, true, false, false, false, "Tessavo : connected [ Rel. 0000, 0 service session(s) ]"},
      {"failing system", false, true, false, true, true, ""},
      {"offline", true, false, false, false, false, "offline"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto info = make_system_info(kSystemId, u"PBX", c.offline);
    if (c.customer) {
      info.flags |= systems::SIF_CUSTOMER;
      std::u16string name = u"Kunde Süd";
      std::copy(name.begin(), name.end(), info.customer.szName);
    }
    auto system = make_fake<FakeSystem>(info);
    system->logged_in = c.logged_in;
    if (c.connection) {
      system->connection = make_fake<FakeConnection>();
      system->connection->details.dwReleaseMajor = 4;
      system->connection->details.dwReleaseMinor = 1;
      system->connection->details.dwReleaseBuild = 3;
      system->connection->session_count = 2;
    }
    auto view = open_with(system.get());
    system->failure = c.fails ? com::E_FAIL : S_OK;
    std::string text = com::utf16_to_utf8(view->BuildStatusText());
    if (c.offline) {
      char type[200] = "";
      FrvGetStringFromAnlagentyp(type, sizeof type, static_cast<vs_anlagentyp_t>(info.offlineparam.uSystemType));
      EXPECT_EQ(text, std::string(type) + " offline ");
    } else {
      EXPECT_EQ(text, c.expected);
    }
    view->DestroyViewWindow();
  }
  auto without = open(folder_.get(), browser_.get());
  EXPECT_EQ(without->BuildStatusText(), u"");
  without->DestroyViewWindow();
}

TEST_F(CommandsTest, CommandIdsReachTheirOwners) {
  auto view = open(folder_.get(), browser_.get());
  ASSERT_EQ(view->UIActivate(sh::SVUIA_ACTIVATE_FOCUS), S_OK);
  command(*view.get(), 0x1005);
  EXPECT_EQ(folder_->commands, (std::vector<uint32_t>{0x8005}));
  command(*view.get(), 0x2003);
  EXPECT_EQ(app_->commands, (std::vector<uint32_t>{0x8003}));

  command(*view.get(), 8);
  EXPECT_EQ(view->folder_settings().ViewMode, sh::FVM_ICON);
  EXPECT_EQ(view->list()->style.view, ui::ListViewType::Icon);
  command(*view.get(), 11);
  EXPECT_EQ(view->list()->style.view, ui::ListViewType::Report);

  // From the browser's view button (lparam set): the modes as a popup under the button.
  host_.expect_popup(10);
  command(*view.get(), 8, 0, 77);
  EXPECT_EQ(view->folder_settings().ViewMode, sh::FVM_LIST);
  ASSERT_EQ(host_.menus.size(), 1u);
  EXPECT_EQ(host_.menus[0]->count(), 4u);

  // Print: the default printer, then the print dialog; the rows go to the chosen printer.
  std::vector<std::string> printed;
  struct Printer : ui::RecordingPrinter {
    explicit Printer(std::vector<std::string>& out) : out_(out) {}
    ~Printer() override { out_ = ops(); }
    std::vector<std::string>& out_;
  };
  host_.expect_print([] { return std::make_unique<ui::RecordingPrinter>(); });
  host_.expect_print([&] { return std::make_unique<Printer>(printed); });
  command(*view.get(), frvlistpane::ID_PRINT - frvlistpane::kViewIdOffset);
  EXPECT_TRUE(std::any_of(printed.begin(), printed.end(),
                          [](const std::string& op) { return op.find("gamma/2") != std::string::npos; }));

  // Update reads the folder again.
  const int before = folder_->invalidations;
  command(*view.get(), frvlistpane::ID_UPDATE - frvlistpane::kViewIdOffset);
  EXPECT_EQ(folder_->invalidations, before + 1);
  view->DestroyViewWindow();
}

TEST_F(CommandsTest, AcceleratorsRunVerbsOnTheSelection) {
  auto view = open(folder_.get(), browser_.get());
  auto key = [&](unsigned vk, unsigned mods) {
    sh::MSG msg{view->view_window()->handle(), ui::WM_KEYDOWN, vk, static_cast<sh::LPARAM>(mods)};
    return view->TranslateAccelerator(&msg);
  };
  EXPECT_EQ(key(ui::VK_DELETE, ui::FSHIFT), S_OK);  // no selection: nothing to delete
  EXPECT_TRUE(folder_->menu->verbs.empty());
  select(*view.get(), 1);
  // Rows without a property sheet: Alt+Enter runs nothing, as their greyed button.
  EXPECT_EQ(key(ui::VK_RETURN, ui::FALT), S_OK);
  EXPECT_TRUE(folder_->menu->verbs.empty());
  folder_->attributes |= sh::SFGAO_HASPROPSHEET;
  EXPECT_EQ(key(ui::VK_RETURN, 0), S_OK);
  EXPECT_EQ(key(ui::VK_RETURN, ui::FALT), S_OK);
  EXPECT_EQ(key(ui::VK_F2, 0), S_OK);
  // Enter runs the default command of the row's menu; the menu names no verbs, so the others
  // go by their text.
  EXPECT_EQ(folder_->menu->verbs, (std::vector<std::string>{"#0", "properties", "rename"}));
  EXPECT_EQ(key('A', ui::FCONTROL), S_OK);
  std::vector<sh::LPCITEMIDLIST> selected;
  view->GetSelectedPidls(selected);
  EXPECT_EQ(selected.size(), 3u);
  EXPECT_EQ(browser_->activations, 1);  // the focus went to the list, which told the browser
  EXPECT_EQ(key('Q', 0), com::S_FALSE);
  view->DestroyViewWindow();
}

// A folder the view cannot hold: it answers no call.
struct PlainFolder : com::ComObject<PlainFolder, sh::IShellFolder> {
  HRESULT query(REFIID riid, void** ppv) { return com::qi_lookup({com::qi_entry<sh::IShellFolder>(this)}, riid, ppv); }
  HRESULT ParseDisplayName(sh::HWND, sh::IBindCtx*, const com::WCHAR*, ULONG*, sh::LPITEMIDLIST*, ULONG*) override {
    return com::E_NOTIMPL;
  }
  HRESULT EnumObjects(sh::HWND, com::DWORD, sh::IEnumIDList**) override { return com::E_NOTIMPL; }
  HRESULT BindToObject(sh::LPCITEMIDLIST, sh::IBindCtx*, REFIID, void**) override { return com::E_NOTIMPL; }
  HRESULT BindToStorage(sh::LPCITEMIDLIST, sh::IBindCtx*, REFIID, void**) override { return com::E_NOTIMPL; }
  HRESULT CompareIDs(sh::LPARAM, sh::LPCITEMIDLIST, sh::LPCITEMIDLIST) override { return com::E_NOTIMPL; }
  HRESULT CreateViewObject(sh::HWND, REFIID, void**) override { return com::E_NOTIMPL; }
  HRESULT GetAttributesOf(ULONG, sh::LPCITEMIDLIST*, ULONG*) override { return com::E_NOTIMPL; }
  HRESULT GetUIObjectOf(sh::HWND, ULONG, sh::LPCITEMIDLIST*, REFIID, ULONG*, void**) override { return com::E_NOTIMPL; }
  HRESULT GetDisplayNameOf(sh::LPCITEMIDLIST, com::DWORD, sh::STRRET*) override { return com::E_NOTIMPL; }
  HRESULT SetNameOf(sh::HWND, sh::LPCITEMIDLIST, const com::WCHAR*, com::DWORD, sh::LPITEMIDLIST*) override {
    return com::E_NOTIMPL;
  }
};

// A view initialised again over a folder it cannot hold has no folder, while the rows of the
// one before are still selected: Delete, by the key or the toolbar, runs nothing.
TEST_F(CommandsTest, DeleteOnAViewThatLostItsFolderRunsNothing) {
  auto view = open(folder_.get(), browser_.get());
  select(*view.get(), 1);
  auto plain = make_fake<PlainFolder>();
  EXPECT_TRUE(com::FAILED(view->Initialize(plain.get(), as_list(kFolderList))));
  std::vector<sh::LPCITEMIDLIST> selected;
  view->GetSelectedPidls(selected);
  ASSERT_EQ(selected.size(), 1u);
  sh::MSG msg{view->view_window()->handle(), ui::WM_KEYDOWN, ui::VK_DELETE, 0};
  EXPECT_EQ(view->TranslateAccelerator(&msg), S_OK);
  command(*view.get(), frvlistpane::kDeleteButton);
  EXPECT_TRUE(folder_->menu->verbs.empty());
  view->DestroyViewWindow();
}

// Where the row's menu names its verbs, Delete (the key, with or without Shift, and the
// toolbar) runs that entry and is off while it is greyed.
TEST_F(CommandsTest, DeleteFollowsTheEntryOfTheRowsMenu) {
  auto view = open(folder_.get(), browser_.get());
  auto key = [&](unsigned vk, unsigned mods) {
    sh::MSG msg{view->view_window()->handle(), ui::WM_KEYDOWN, vk, static_cast<sh::LPARAM>(mods)};
    return view->TranslateAccelerator(&msg);
  };
  folder_->menu->named_verbs = true;
  view->list()->user_select(1);
  EXPECT_EQ(browser_->enabled.back(), (std::pair<int, bool>{frvlistpane::kPropertiesButton, false}));
  EXPECT_EQ(browser_->enabled[browser_->enabled.size() - 2], (std::pair<int, bool>{frvlistpane::kDeleteButton, true}));
  EXPECT_EQ(key(ui::VK_DELETE, 0), S_OK);
  EXPECT_EQ(key(ui::VK_DELETE, ui::FSHIFT), S_OK);
  command(*view.get(), frvlistpane::kDeleteButton);
  EXPECT_EQ(folder_->menu->verbs, (std::vector<std::string>{"#1", "#1", "#1"}));

  folder_->menu->delete_grayed = true;
  view->list()->user_select(0);
  EXPECT_EQ(browser_->enabled[browser_->enabled.size() - 2], (std::pair<int, bool>{frvlistpane::kDeleteButton, false}));
  EXPECT_EQ(key(ui::VK_DELETE, 0), S_OK);
  command(*view.get(), frvlistpane::kDeleteButton);
  EXPECT_EQ(folder_->menu->verbs.size(), 3u) << "a greyed entry runs nothing";
  view->DestroyViewWindow();
}

// A menu that shows no Delete: the button is grey, unless the menu takes the verb "delete"
// without an entry (Delete goes by the key alone there); then the button, as the key, follows
// the rows' attributes and runs the verb.
TEST_F(CommandsTest, DeleteWithoutAnEntryFollowsTheVerbTheMenuTakes) {
  auto view = open(folder_.get(), browser_.get());
  folder_->menu->named_verbs = true;
  folder_->menu->delete_entry = false;
  for (const bool by_verb : {false, true}) {
    SCOPED_TRACE(by_verb);
    folder_->menu->delete_verb = by_verb;
    view->list()->user_select(by_verb ? 1 : 0);  // the folder lets both rows go
    EXPECT_EQ(browser_->enabled[browser_->enabled.size() - 2],
              (std::pair<int, bool>{frvlistpane::kDeleteButton, by_verb}));
  }
  command(*view.get(), frvlistpane::kDeleteButton);
  EXPECT_EQ(folder_->menu->verbs, (std::vector<std::string>{"delete"}));
  view->DestroyViewWindow();
}

// A menu that names no verb for its properties entry but tells it as its properties command:
// the Properties button follows that entry (the folder gives no sheet attribute), and the
// button and Alt+Enter run it; greyed, both run nothing.
TEST_F(CommandsTest, PropertiesFollowTheMenusOwnPropertiesCommand) {
  auto view = open(folder_.get(), browser_.get());
  auto alt_enter = [&] {
    sh::MSG msg{view->view_window()->handle(), ui::WM_KEYDOWN, ui::VK_RETURN, static_cast<sh::LPARAM>(ui::FALT)};
    return view->TranslateAccelerator(&msg);
  };
  folder_->menu->properties_entry = true;
  view->list()->user_select(1);
  EXPECT_EQ(browser_->enabled.back(), (std::pair<int, bool>{frvlistpane::kPropertiesButton, true}));
  EXPECT_EQ(alt_enter(), S_OK);
  command(*view.get(), frvlistpane::kPropertiesButton);
  EXPECT_EQ(folder_->menu->verbs, (std::vector<std::string>{"#2", "#2"}));

  folder_->menu->properties_grayed = true;
  view->list()->user_select(0);
  EXPECT_EQ(browser_->enabled.back(), (std::pair<int, bool>{frvlistpane::kPropertiesButton, false}));
  EXPECT_EQ(alt_enter(), S_OK);
  command(*view.get(), frvlistpane::kPropertiesButton);
  EXPECT_EQ(folder_->menu->verbs.size(), 2u) << "a greyed entry runs nothing";
  view->DestroyViewWindow();
}

TEST_F(CommandsTest, ToolbarButtonsFollowTheSelectedRows) {
  auto view = open(folder_.get(), browser_.get());
  ASSERT_EQ(browser_->toolbar.size(), 3u);
  const std::pair<int, int> expected[] = {{100 + sh::STD_PRINT, frvlistpane::kPrintButton},
                                          {100 + sh::STD_PROPERTIES, frvlistpane::kPropertiesButton},
                                          {100 + sh::STD_DELETE, frvlistpane::kDeleteButton}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(browser_->toolbar[i].iBitmap, expected[i].first);
    EXPECT_EQ(browser_->toolbar[i].idCommand, expected[i].second);
    EXPECT_EQ(browser_->toolbar[i].fsState, i == 0 ? sh::TBSTATE_ENABLED : 0);
  }
  // The list made with nothing selected greys both; a row then chosen sets them by its item.
  EXPECT_EQ(browser_->enabled, (std::vector<std::pair<int, bool>>{{frvlistpane::kDeleteButton, false},
                                                                  {frvlistpane::kPropertiesButton, false}}));
  browser_->enabled.clear();
  view->list()->user_select(0);  // the folder lets delete, no property sheet
  EXPECT_EQ(browser_->enabled, (std::vector<std::pair<int, bool>>{{frvlistpane::kDeleteButton, true},
                                                                 {frvlistpane::kPropertiesButton, false}}));
  view->DestroyViewWindow();
}

// Select All (Ctrl+A) selects every row, and the toolbar follows the rows then selected; a list
// of single selection keeps the one row it has.
TEST_F(CommandsTest, SelectAllTakesEveryRowUnlessTheListTakesOne) {
  auto view = open(folder_.get(), browser_.get());
  ui::ListControl& list = *view->list();
  ASSERT_GE(list.count(), 2);
  auto selected = [&] {
    std::vector<sh::LPCITEMIDLIST> rows;
    view->GetSelectedPidls(rows);
    return rows.size();
  };
  browser_->enabled.clear();
  command(*view.get(), frvlistpane::ID_SELECT_ALL);
  EXPECT_EQ(selected(), static_cast<size_t>(list.count()));
  EXPECT_EQ(browser_->enabled, (std::vector<std::pair<int, bool>>{{frvlistpane::kDeleteButton, true},
                                                                  {frvlistpane::kPropertiesButton, false}}));
  list.select_only(1);
  list.style.single_sel = true;
  command(*view.get(), frvlistpane::ID_SELECT_ALL);
  EXPECT_EQ(selected(), 1u);
  EXPECT_TRUE(list.item_state(1) & ui::LVIS_SELECTED);
  view->DestroyViewWindow();
}

TEST_F(CommandsTest, ContextMenus) {
  auto view = open(folder_.get(), browser_.get());
  // The empty background: the View submenu, then Print and Update; Update is chosen.
  host_.expect_popup(frvlistpane::ID_UPDATE - frvlistpane::kViewIdOffset);
  const int before = folder_->invalidations;
  view->view_window()->context_menu(0, ui::Point{5, 5});
  ASSERT_EQ(host_.menus.size(), 1u);
  EXPECT_EQ(texts(*host_.menus[0]), (std::vector<std::string>{"&View", "-", "&Print...=19", "&Update=18"}));
  EXPECT_EQ(texts(*host_.menus[0]->submenu_at(0)).size(), 4u);
  EXPECT_EQ(folder_->invalidations, before + 1);

  // A row: the folder's menu, its commands offset by 0x1000; the browser has a tree pane.
  browser_->tree = 5;
  select(*view.get(), 0);
  host_.expect_popup(0x1001);
  view->view_window()->context_menu(0, ui::Point{5, 5});
  EXPECT_EQ(folder_->menu->flags.back(), sh::CMF_NORMAL | sh::CMF_EXPLORE);
  EXPECT_EQ(folder_->menu->verbs, (std::vector<std::string>{"#1"}));

  // A double click runs the default command without a menu; on the background nothing.
  view->list()->double_click(2);
  EXPECT_EQ(folder_->menu->verbs, (std::vector<std::string>{"#1", "#0"}));
  EXPECT_EQ(folder_->menu->flags.back(), sh::CMF_DEFAULTONLY | sh::CMF_EXPLORE);
  view->list()->select_only(-1);
  view->list()->double_click(-1);
  EXPECT_EQ(folder_->menu->verbs.size(), 2u);
  EXPECT_EQ(host_.menus.size(), 2u);
  view->DestroyViewWindow();
}

// What a row's menu command makes (the folder notifies the new item, or that its content
// changed) is the selection once the command has ended, focused; a command that makes nothing
// leaves the selection, as one that only replaced a row does. SelectItem selects, focuses and
// deselects the row of an item.
TEST_F(CommandsTest, RowsACommandMadeAreSelectedAndSelectItemSelectsARow) {
  auto view = open(folder_.get(), browser_.get());
  ASSERT_EQ(rows(*view.get()), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  auto selection = [&] {
    std::vector<std::string> out;
    for (int i = view->list()->next_selected(-1); i >= 0; i = view->list()->next_selected(i))
      out.push_back(view->list()->item_text(i, 0) + ((view->list()->item_state(i) & ui::LVIS_FOCUSED) ? "*" : ""));
    return out;
  };
  const struct {
    std::vector<std::string> made;  // empty: the command makes nothing
    uint32_t event;
    std::vector<std::string> selected;
    std::string gone = {};  // the row the command took away
  } cases[] = {{{"delta"}, sh::SHCNE_CREATE, {"delta*"}},
               {{"epsilon"}, sh::SHCNE_UPDATEDIR, {"epsilon*"}},
               {{"zeta", "eta", "theta"}, sh::SHCNE_UPDATEDIR, {"eta*", "theta", "zeta"}},
               {{"iota"}, sh::SHCNE_UPDATEDIR, {"alpha*"}, "beta"},  // replaced: no row more
               {{}, 0, {"alpha*"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.made.empty() ? "nothing" : c.made.front());
    view->list()->select_only(0);
    folder_->menu->on_invoke = [&] {
      if (c.made.empty()) return;
      std::erase(folder_->names, c.gone);
      for (const std::string& name : c.made) folder_->names.push_back(name);
      const std::vector<uint8_t> made = child(c.made.front());
      view->OnChange(static_cast<int32_t>(c.event), as_list(made), nullptr);
    };
    host_.expect_popup(0x1000);
    view->view_window()->context_menu(0, ui::Point{5, 5});
    EXPECT_EQ(selection(), c.selected);
  }
  folder_->menu->on_invoke = nullptr;

  const std::vector<uint8_t> gamma = item_bytes("gamma"), other = item_bytes("omega");
  EXPECT_EQ(view->SelectItem(as_list(gamma), sh::SVSI_SELECT | sh::SVSI_DESELECTOTHERS | sh::SVSI_FOCUSED), S_OK);
  EXPECT_EQ(selection(), std::vector<std::string>{"gamma*"});
  EXPECT_EQ(view->SelectItem(as_list(other), sh::SVSI_SELECT | sh::SVSI_DESELECTOTHERS), com::E_INVALIDARG);
  EXPECT_EQ(selection(), std::vector<std::string>{"gamma*"});
  EXPECT_EQ(view->SelectItem(as_list(gamma), sh::SVSI_DESELECT), S_OK);
  EXPECT_TRUE(selection().empty());
  view->DestroyViewWindow();
}

TEST_F(CommandsTest, MenuSelectionShowsHelpTexts) {
  auto view = open(folder_.get(), browser_.get());
  view->view_window()->send_message(frvlistpane::WM_MENUSELECT, ui::make_wparam(8, 0), 0);
  view->view_window()->send_message(frvlistpane::WM_MENUSELECT, ui::make_wparam(0x2001, 0), 0);
  view->view_window()->send_message(frvlistpane::WM_MENUSELECT, ui::make_wparam(0x1001, 0), 0);  // folder has none
  view->view_window()->send_message(frvlistpane::WM_MENUSELECT, ui::make_wparam(9, frvlistpane::MF_POPUP), 0);
  EXPECT_EQ(browser_->status, (std::vector<std::string>{"Displays objects with large icons.", "app"}));
  view->DestroyViewWindow();
}

TEST_F(CommandsTest, DraggingRowsOut) {
  auto view = open(folder_.get(), browser_.get());
  std::vector<uint32_t> allowed;
  ComPtr<sh::IDropSource> source;
  sh::set_drag_loop([&](sh::IDataObject* data, sh::IDropSource* s, com::DWORD effects, com::DWORD*) {
    EXPECT_EQ(data, static_cast<sh::IDataObject*>(folder_->data.get()));
    allowed.push_back(effects);
    source = ComPtr<sh::IDropSource>::attach((s->AddRef(), s));
    return sh::DRAGDROP_S_CANCEL;
  });
  select(*view.get(), 0);
  view->list()->begin_drag(0);
  folder_->attributes |= sh::SFGAO_CANLINK;
  view->list()->begin_drag(0);
  view->list()->select_only(-1);
  view->list()->begin_drag(1);  // the row lost its selection: no drag
  EXPECT_EQ(allowed, (std::vector<uint32_t>{sh::DROPEFFECT_COPY | sh::DROPEFFECT_MOVE,
                                            sh::DROPEFFECT_COPY | sh::DROPEFFECT_MOVE | sh::DROPEFFECT_LINK}));
  ASSERT_TRUE(source);
  EXPECT_EQ(source->QueryContinueDrag(1, sh::MK_LBUTTON), sh::DRAGDROP_S_CANCEL);
  EXPECT_EQ(source->QueryContinueDrag(0, 0), sh::DRAGDROP_S_DROP);
  EXPECT_EQ(source->QueryContinueDrag(0, sh::MK_LBUTTON), S_OK);
  EXPECT_EQ(source->GiveFeedback(sh::DROPEFFECT_COPY), sh::DRAGDROP_S_USEDEFAULTCURSORS);
  // A live drag source keeps the module loaded.
  view->DestroyViewWindow();
  view.reset();
  EXPECT_EQ(frvlistpane::CanUnloadNow(), com::S_FALSE);
  source.reset();
}

TEST_F(CommandsTest, CollapsingAFolderLeavesTheCurrentView) {
  auto view = open(folder_.get(), browser_.get());
  ASSERT_EQ(view->UIActivate(sh::SVUIA_ACTIVATE_FOCUS), S_OK);
  EXPECT_EQ(FrvCollapseFolder(as_list(kFolderList), 0), com::E_INVALIDARG);  // no parent to go to
  EXPECT_EQ(view->list()->count(), 3);

  const auto gone = child("alpha");
  EXPECT_EQ(FrvCollapseFolder(as_list(gone), 0), S_OK);
  EXPECT_EQ(view->list()->count(), 0);
  ASSERT_EQ(browser_->browsed.size(), 1u);
  EXPECT_EQ(browser_->browsed[0], kFolderList);
  EXPECT_EQ(browser_->browse_flags[0], sh::SBSP_SAMEBROWSER);
  view->DestroyViewWindow();
}

}  // namespace
}  // namespace listpane_test
