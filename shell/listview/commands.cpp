// The view's commands: its menus merged into the browser's, its toolbar buttons, the routing of
// command ids to the view, the folder and the application object, context menus and verbs, the
// status bar, and dragging rows out.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ferovan/item_menu.h"
#include "frvlistpane/module.h"
#include "frvlistpane/print.h"
#include "frvlistpane/view.h"
#include "frvlistpane_res.h"
#include "frvtools/enumtexts.h"
#include "frvtools/menu.h"
#include "frvtools/notify.h"
#include "platform/com/runtime.h"
#include "platform/shell/constants.h"
#include "signon/interfaces.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace frvlistpane {

namespace com = platform::com;
namespace sh = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::E_FAIL;
using com::E_NOTIMPL;
using com::FAILED;
using com::S_OK;
using com::SUCCEEDED;

namespace {

ui::ResourceRef module_ref() { return ui::ResourceRef{&frvlistpane_resources()}; }

// The drag source of one drag: escape cancels, releasing the left button drops.
class CDropSource : public com::ComObject<CDropSource, sh::IDropSource> {
 public:
  CDropSource() { ModuleCounter().object_created(); }
  ~CDropSource() override { ModuleCounter().object_destroyed(); }
  HRESULT query(com::REFIID riid, void** ppv) { return com::qi_lookup({com::qi_entry<sh::IDropSource>(this)}, riid, ppv); }
  // Escape is tested first, so pressing it cancels the drag even if the button is released at the
  // same moment.
  HRESULT QueryContinueDrag(com::BOOL escape_pressed, com::DWORD key_state) override {
    if (escape_pressed) return sh::DRAGDROP_S_CANCEL;
    if (!(key_state & sh::MK_LBUTTON)) return sh::DRAGDROP_S_DROP;
    return S_OK;
  }
  HRESULT GiveFeedback(com::DWORD) override { return sh::DRAGDROP_S_USEDEFAULTCURSORS; }
};

// Frees a task-memory block of toolbar buttons on every way out.
struct TaskBlock {
  // The folder or application object writes the block's address here. append_buttons copies the
  // entries, so the block can go when the scope ends, and it is also freed when the call failed
  // but left one behind.
  sh::TBBUTTON* buttons = nullptr;
  ~TaskBlock() { com::CoTaskMemFree(buttons); }
};

// A null array adds nothing, whatever count came with it.
void append_buttons(std::vector<sh::TBBUTTON>& all, const sh::TBBUTTON* buttons, uint32_t count) {
  if (buttons) all.insert(all.end(), buttons, buttons + count);
}

}  // namespace

HRESULT CreateDropSource(sh::IDropSource** out) {
  return CDropSource::create_instance(nullptr, sh::IDropSource::iid, reinterpret_cast<void**>(out));
}

// ---- menus

HRESULT CShellListView::InstallViewMenu() {
  if (!merged_menu_) return E_FAIL;
  ui::Menu* view = FrvGetSubMenuFromID(*merged_menu_, sh::FCIDM_MENU_VIEW);
  if (!view) return E_FAIL;
  // The items go before the browser's separator 0x8081; a separator is no command to the menu
  // lookups, so its place is found here.
  for (size_t i = 0; i < view->count(); ++i) {
    if (view->at(i).id == sh::FCIDM_MENU_VIEW_SEP_OPTIONS)
      return FrvLoadAndInstallMenu(*view, static_cast<unsigned>(i), true, module_ref(), IDM_VIEW_MODES, 0,
                                   kViewIdOffset);
  }
  // Without the separator nothing is inserted, and the caller gets E_FAIL with the View menu
  // unchanged.
  platform::trace(ListPaneTrace(), 1, "no menu item %u in the View menu", sh::FCIDM_MENU_VIEW_SEP_OPTIONS);
  return E_FAIL;
}

void CShellListView::InitViewMenu(ui::Menu& menu) {
  platform::trace(ListPaneTrace(), 3, "CShellListView::InitViewMenu()");
  const uint32_t mode = settings_.ViewMode;
  // A mode outside 1 to 4 would put the radio mark on an item outside the group, so the menu is
  // left as it was loaded.
  if (mode < 1 || mode > 4) {
    platform::trace(ListPaneTrace(), 1, "unsupported view mode: %u", mode);
    return;
  }
  // The view's menu items carry their resource id less kViewIdOffset. Mode 1 marks the first item
  // and mode 4 marks first + 3, the last of the group.
  const unsigned first = ID_VIEW_LARGEICONS - kViewIdOffset;
  menu.check_radio(first, first + 3, first + mode - 1);
}

// Puts the view-mode popup at the given position and the view's other commands at the end of the
// menu. The popup is filled and marked before it is inserted, so a failure to load it leaves the
// menu untouched; if only the second load fails, the popup is already in.
HRESULT CShellListView::InsertViewMenus(ui::Menu& menu, unsigned position, unsigned id_first) {
  auto popup = std::make_shared<ui::Menu>();
  HRESULT hr = FrvLoadAndInstallMenu(*popup, 0, true, module_ref(), IDM_VIEW_MODES, id_first, kViewIdOffset);
  if (FAILED(hr)) return hr;
  InitViewMenu(*popup);
  menu.insert(position, ui::MenuItem::popup(ui::load_string(module_ref(), IDS_VIEW_MENU), popup));
  return FrvLoadAndInstallMenu(menu, static_cast<unsigned>(menu.count()), true, module_ref(), IDM_VIEW_COMMANDS,
                               id_first, kViewIdOffset);
}

// Opens the view modes as a drop-down under the browser's own toolbar button. The button is found
// by the command id of the first mode, and when the toolbar or the button is missing nothing is
// shown.
void CShellListView::ShowViewModeMenu() {
  if (!browser_ || !window_) return;
  HWND toolbar = 0;
  if (FAILED(browser_->GetControlWindow(sh::FCW_TOOLBAR, &toolbar)) || !toolbar) return;
  ui::Rect button{};
  LPARAM found = 0;
  if (FAILED(browser_->SendControlMsg(sh::FCW_TOOLBAR, sh::TB_GETRECT, ID_VIEW_LARGEICONS - kViewIdOffset,
                                      reinterpret_cast<LPARAM>(&button), &found)) ||
      !found)
    return;
  ui::Menu popup;
  if (FAILED(FrvLoadAndInstallMenu(popup, 0, true, module_ref(), IDM_VIEW_MODES, 0, kViewIdOffset))) return;
  InitViewMenu(popup);
  // The menu opens at the button's lower left corner, and the button's rectangle goes along as the
  // area to keep clear.
  const unsigned chosen =
      ui::host().track_popup(popup, ui::Point{button.left, button.bottom}, window_->handle(), ui::TPM_VERTICAL, &button);
  // Zero means nothing was chosen. The choice is sent with an lparam of 0, which OnCommandMessage
  // takes as a mode to set; any other value would open this menu again.
  if (chosen) window_->send_message(ui::WM_COMMAND, ui::make_wparam(chosen, 0), 0);
}

// ---- toolbar

HRESULT CShellListView::AddToolbarButtons(std::vector<sh::TBBUTTON>& buttons, int std_offset, int) {
  auto add = [&](int bitmap, int id, uint8_t state) {
    sh::TBBUTTON b;
    b.iBitmap = bitmap;
    b.idCommand = id;
    b.fsState = state;
    b.fsStyle = sh::TBSTYLE_BUTTON;
    buttons.push_back(b);
  };
  add(std_offset + sh::STD_PRINT, kPrintButton, sh::TBSTATE_ENABLED);
  add(std_offset + sh::STD_PROPERTIES, kPropertiesButton, 0);
  add(std_offset + sh::STD_DELETE, kDeleteButton, 0);
  return S_OK;
}

// Clears the merged buttons, adds the two standard image sets and then gives the browser one list:
// the view's buttons, the application object's, the folder's. browser_ must be set, as it is used
// without a test.
void CShellListView::BuildToolbar() {
  browser_->SetToolbarItems(nullptr, 0, sh::FCT_MERGE);
  sh::TBADDBITMAP standard{sh::HINST_COMMCTRL, sh::IDB_STD_SMALL_COLOR};
  sh::TBADDBITMAP view{sh::HINST_COMMCTRL, sh::IDB_VIEW_SMALL_COLOR};
  // Each TB_ADDBITMAP answers the index of its first new image. If a call fails, its offset stays
  // 0.
  LPARAM std_offset = 0, view_offset = 0;
  browser_->SendControlMsg(sh::FCW_TOOLBAR, sh::TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&standard), &std_offset);
  browser_->SendControlMsg(sh::FCW_TOOLBAR, sh::TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&view), &view_offset);
  std::vector<sh::TBBUTTON> buttons;
  AddToolbarButtons(buttons, static_cast<int>(std_offset), static_cast<int>(view_offset));
  SystemScope scope(system_.get());
  if (app_) {
    TaskBlock block;
    uint32_t count = 0;
    // The call also fills app_id_offset_, which OnCommandMessage and OnMenuSelect need to turn a
    // button's id back into the application object's own number. The folder's call below does the
    // same with folder_id_offset_.
    if (SUCCEEDED(app_->GetAppToolbarButtons(&block.buttons, &count, static_cast<int>(std_offset),
                                             static_cast<int>(view_offset), kAppFirst, &app_id_offset_)))
      append_buttons(buttons, block.buttons, count);
  }
  if (folder_) {
    TaskBlock block;
    uint32_t count = 0;
    if (SUCCEEDED(folder_->GetToolbarButtons(&block.buttons, &count, static_cast<int>(std_offset),
                                             static_cast<int>(view_offset), kFolderFirst, &folder_id_offset_)))
      append_buttons(buttons, block.buttons, count);
  }
  browser_->SetToolbarItems(buttons.data(), static_cast<uint32_t>(buttons.size()), sh::FCT_MERGE);
}

bool CShellListView::SelectionHasSheet() {
  std::vector<LPCITEMIDLIST> selected;
  GetSelectedPidls(selected);
  // The mask goes in with the bits asked for and comes back with those that hold for all the rows,
  // so one row without a sheet is enough for a no.
  sh::ULONG attributes = sh::SFGAO_HASPROPSHEET;
  SystemScope scope(system_.get());
  return !selected.empty() && folder_ &&
         SUCCEEDED(folder_->GetAttributesOf(static_cast<sh::ULONG>(selected.size()), selected.data(), &attributes)) &&
         (attributes & sh::SFGAO_HASPROPSHEET);
}

namespace {

// Whether the selection's menu tells that it runs the verb `verb` though it shows no entry for it.
bool TakesVerb(sh::IContextMenu* handler, const char* verb) {
  // The answer has to be exactly S_OK. S_FALSE would pass SUCCEEDED too, but it does not say that
  // the verb is taken.
  ComPtr<Ferovan::IFrvMenuVerbs> verbs;
  uint32_t offset = 0;
  return handler && SUCCEEDED(handler->QueryInterface(Ferovan::IFrvMenuVerbs::iid, verbs.put_void())) &&
         verbs && verbs->GetVerbCommand(verb, &offset) == S_OK;
}

}  // namespace

// Decides in two steps: the rows' attributes give a first answer, then the rows' menu overrides it
// where it names its verbs. With no selection, no folder or a failed attribute call, both buttons
// go grey and no menu is built.
void CShellListView::UpdateToolbarButtons() {
  if (!browser_) return;
  bool can_delete = false, has_sheet = false;
  std::vector<LPCITEMIDLIST> selected;
  GetSelectedPidls(selected);
  if (!selected.empty() && folder_) {
    sh::ULONG attributes = sh::SFGAO_CANDELETE | sh::SFGAO_HASPROPSHEET;
    SystemScope scope(system_.get());
    if (SUCCEEDED(folder_->GetAttributesOf(static_cast<sh::ULONG>(selected.size()), selected.data(), &attributes))) {
      can_delete = attributes & sh::SFGAO_CANDELETE;
      has_sheet = attributes & sh::SFGAO_HASPROPSHEET;
    }
    // The buttons do what the rows' own menu does: where it names the verb, its entry decides.
    const SelectionMenu menu = BuildSelectionMenu();
    // A menu that names its verbs but not Delete or Properties has no such entry: its button is
    // grey, unless the menu tells that its verb "delete" deletes without an entry (Delete goes by
    // the key alone there): that button, as the key, goes where the rows say they can go (see
    // InvokeMenuVerb).
    if (const auto entry = menu.find("delete"))
      can_delete = entry->enabled;
    else if (!menu.entries.empty())
      can_delete = can_delete && TakesVerb(menu.handler.get(), "delete");
    if (const auto entry = menu.find("properties"))
      has_sheet = entry->enabled;
    else if (!menu.entries.empty())
      has_sheet = false;
  }
  LPARAM result = 0;
  browser_->SendControlMsg(sh::FCW_TOOLBAR, sh::TB_ENABLEBUTTON, kDeleteButton, can_delete, &result);
  browser_->SendControlMsg(sh::FCW_TOOLBAR, sh::TB_ENABLEBUTTON, kPropertiesButton, has_sheet, &result);
}

// Gives a copy of the first match in menu order, so the entry does not depend on the list it came
// from.
std::optional<CShellListView::SelectionMenu::Entry> CShellListView::SelectionMenu::find(std::string_view verb) const {
  for (const Entry& e : entries)
    if (e.verb == verb) return e;
  return std::nullopt;
}

// Builds the selection's menu without showing it and lists the commands that have a verb. An empty
// entry list can mean that there is no selection, that a call failed or that the menu names no
// verbs, and the callers treat these alike. The handler is kept with the entries because their
// offsets mean something only to the handler that filled the menu.
CShellListView::SelectionMenu CShellListView::BuildSelectionMenu() {
  SelectionMenu out;
  if (!folder_ || !browser_) return out;
  std::vector<LPCITEMIDLIST> selected;
  GetSelectedPidls(selected);
  HWND owner = 0;
  if (selected.empty() || FAILED(browser_->GetWindow(&owner))) return out;
  SystemScope scope(system_.get());
  if (FAILED(folder_->GetUIObjectOf(owner, static_cast<sh::ULONG>(selected.size()), selected.data(),
                                    sh::IContextMenu::iid, nullptr, out.handler.put_void())) ||
      !out.handler)
    return out;
  ui::Menu menu;
  uint32_t flags = sh::CMF_NORMAL;
  HWND tree = 0;
  if (SUCCEEDED(browser_->GetControlWindow(sh::FCW_TREE, &tree)) && tree) flags |= sh::CMF_EXPLORE;
  // The handler may use ids from kFolderFirst to 0x1FFF. Entries store the distance from
  // kFolderFirst, so the item with id kFolderFirst + 4 is kept as offset 4.
  if (FAILED(out.handler->QueryContextMenu(menu, 0, kFolderFirst, 0x1FFF, flags))) return out;
  // The menu may tell its properties command apart from its verbs: that entry is the
  // "properties" one, whatever the menu names it.
  std::optional<unsigned> properties;
  ComPtr<Ferovan::IFrvMenuCommands> commands;
  uint32_t offset = 0;
  if (SUCCEEDED(out.handler->QueryInterface(Ferovan::IFrvMenuCommands::iid, commands.put_void())) && commands &&
      commands->GetPropertiesCommand(&offset) == S_OK)
    properties = offset;
  for (size_t i = 0; i < menu.count(); ++i) {
    const ui::MenuItem& m = menu.at(i);
    // Submenus are not searched. An id below kFolderFirst would wrap to a huge unsigned offset, so
    // such items are passed over.
    if (m.separator || m.submenu || m.id < kFolderFirst) continue;
    char verb[64] = "";
    const bool named =
        SUCCEEDED(out.handler->GetCommandString(m.id - kFolderFirst, sh::GCS_VERBA, nullptr, verb, sizeof verb));
    // The handler may fill the whole buffer without a terminator, and the text is read as a C
    // string next.
    verb[sizeof verb - 1] = '\0';
    if (named) out.entries.push_back({verb, m.id - kFolderFirst, !m.grayed});
    // The same command can thus be listed twice: if the properties command is offset 4 and its
    // verb reads "sheet", there is an entry for "sheet" and one for "properties", both with offset
    // 4. The comparison of the verb prevents two equal entries. An empty properties matches no
    // offset.
    if (properties == m.id - kFolderFirst && (!named || std::strcmp(verb, "properties") != 0))
      out.entries.push_back({"properties", m.id - kFolderFirst, !m.grayed});
  }
  return out;
}

// Runs a verb on the selected rows, by the menu's own entry if it has one and otherwise by the
// verb's text through InvokeVerb. False means nothing was invoked. True means only that the
// handler was called, since its result is not looked at.
bool CShellListView::InvokeMenuVerb(const char* verb) {
  ForgetCells();
  SelectionMenu menu = BuildSelectionMenu();
  const auto entry = menu.find(verb);
  // A menu that does not name its verbs gets the verb's text, as the accelerators always did;
  // Properties only where the rows have a sheet, as its toolbar button says. A menu that names
  // other verbs but not Properties offers none: the key does nothing.
  if (!entry && !menu.entries.empty() && std::strcmp(verb, "properties") == 0) return false;
  if (!entry && std::strcmp(verb, "properties") == 0 && !SelectionHasSheet()) return false;
  // Delete by the verb's text only where the rows say they can go, as its toolbar button does.
  if (!entry && std::strcmp(verb, "delete") == 0) {
    std::vector<LPCITEMIDLIST> selected;
    GetSelectedPidls(selected);
    sh::ULONG attributes = sh::SFGAO_CANDELETE;
    SystemScope scope(system_.get());
    if (selected.empty() || !folder_ ||
        FAILED(folder_->GetAttributesOf(static_cast<sh::ULONG>(selected.size()), selected.data(), &attributes)) ||
        !(attributes & sh::SFGAO_CANDELETE))
      return false;
  }
  if (!entry) return InvokeVerb(verb);
  // A grey entry refuses the key as well. It does not fall back to the verb's text, which would
  // get round the menu's decision.
  if (!entry->enabled) return false;
  SystemScope scope(system_.get());
  sh::CMINVOKECOMMANDINFO info;
  info.hwnd = window_ ? window_->handle() : 0;
  // A number in place of the string pointer selects the command by its offset in this handler's
  // menu. Offsets fit into 16 bits because ids end at 0x1FFF.
  info.lpVerb = sh::make_intresource(static_cast<uint16_t>(entry->offset));
  info.nShow = 1;  // SW_SHOWNORMAL
  CommandScope command(*this);
  menu.handler->InvokeCommand(&info);
  UpdateToolbarButtons();
  return true;
}

// ---- commands

void CShellListView::OnCommandMessage(WPARAM wparam, LPARAM lparam) {
  ForgetCells();
  platform::trace(ListPaneTrace(), 3, "CShellListView::OnCommand(%x)", static_cast<unsigned>(wparam));
  const unsigned low = static_cast<unsigned>(wparam & 0xFFFF);
  const unsigned high = static_cast<unsigned>((wparam >> 16) & 0xFFFF);
  unsigned id = low;
  // With a high word of 0 the id is a menu or toolbar id, and the view's own, up to 0xFFF, get
  // kViewIdOffset back to become resource ids. Larger ones belong to the folder or the application
  // object, and 0 keeps them out of the view-mode test. With any other high word, as an
  // accelerator sends, the low word is taken as a resource id as it stands.
  if (high == 0) id = low <= 0xFFF ? low + kViewIdOffset : 0;
  if (id >= ID_VIEW_LARGEICONS && id <= ID_VIEW_DETAILS) {
    if (lparam != 0)
      ShowViewModeMenu();  // the browser's view-mode button
    else
      SetViewMode(id);
    return;
  }
  // These cases compare the raw low word with resource ids. The same commands coming from the
  // view's menus and buttons carry ids less kViewIdOffset and are matched in OnViewCommand
  // instead.
  switch (low) {
    case ID_SELECT_ALL:
      SelectAll();
      if (window_) window_->send_message(ui::WM_SETFOCUS);
      return;
    case ID_DELETE:
      InvokeMenuVerb("delete");
      return;
    case ID_PROPERTIES:
      InvokeMenuVerb("properties");
      return;
    case ID_OPEN: {
      // Enter runs the rows' default (bold) command, as a double click does.
      std::vector<LPCITEMIDLIST> selected;
      // Without a selection DoContextMenu would build the folder's background menu and run its
      // default command, so Enter on nothing stops here.
      if (GetSelectedPidls(selected) && !selected.empty()) {
        SystemScope scope(system_.get());
        DoContextMenu(nullptr, true);
      }
      return;
    }
    case ID_RENAME:
      InvokeMenuVerb("rename");
      return;
    default:
      break;
  }
  // An accelerator or control notification that matched nothing above ends here, so its id is not
  // mistaken for one from the folder's or the application object's range.
  if (high != 0) return;
  SystemScope scope(system_.get());
  CommandScope command(*this);
  // The ranges tell who gets the command. An id of kFolderFirst + 3 reaches the folder as
  // folder_id_offset_ + 3, and kAppFirst + 3 reaches the application object as app_id_offset_ + 3.
  // What is left up to 0xFFF is the view's own.
  if (low >= kFolderFirst && low <= 0x1FFF) {
    if (folder_) {
      bool handled = true;
      folder_->OnFolderCommand(window_ ? window_->handle() : 0, folder_id_offset_ + (low - kFolderFirst), lparam,
                               &handled);
    }
  } else if (low >= kAppFirst && low <= 0x2FFF) {
    if (app_) {
      bool handled = true;
      app_->OnAppCommand(window_ ? window_->handle() : 0, app_id_offset_ + (low - kAppFirst), lparam, &handled);
    }
  } else if (low <= 0xFFF) {
    OnViewCommand(low);
  }
}

// Takes ids as the view's menus carry them, less kViewIdOffset, both from OnCommandMessage and
// from a popup in DoContextMenu. An id it does not know does nothing.
void CShellListView::OnViewCommand(unsigned id) {
  const unsigned resource = id + kViewIdOffset;
  if (resource >= ID_VIEW_LARGEICONS && resource <= ID_VIEW_DETAILS) {
    SetViewMode(resource);
  } else if (resource == ID_DELETE) {
    InvokeMenuVerb("delete");
  } else if (resource == ID_PROPERTIES) {
    InvokeMenuVerb("properties");
  } else if (resource == ID_UPDATE) {
    Refresh();
  } else if (resource == ID_PRINT) {
    if (list()) DoPrint(*list(), print_title(folder_list_.list()), window_ ? window_->handle() : 0);
  }
}

// ---- context menus and verbs

namespace {

// Copies the bytes of each row's item, because the command may delete rows and their data before
// the comparison. The list is sorted for the binary search in EndCommand.
std::vector<std::string> items_of(const ui::ListControl* control) {
  std::vector<std::string> items;
  if (!control) return items;
  items.reserve(static_cast<size_t>(control->count()));
  for (int i = 0; i < control->count(); ++i) items.emplace_back(control->row(i).data.begin(), control->row(i).data.end());
  std::sort(items.begin(), items.end());
  return items;
}

}  // namespace

void CShellListView::BeginCommand() {
  // Commands can nest, for instance when one runs another verb. Only the outermost takes the
  // snapshot, so rows made by an inner command still count as new at the end.
  if (commanding_++ == 0) items_before_ = items_of(list());
}

// Selects the rows that a command added, once the outermost command is over. It compares the rows
// with the snapshot from BeginCommand, so each call must pair with one of those.
void CShellListView::EndCommand() {
  if (--commanding_ > 0) return;
  const std::vector<std::string> before = std::move(items_before_);
  items_before_.clear();
  // The row count must have grown. With 5 rows before, a command that removes one and adds one
  // leaves 5, and the selection stays as it is.
  ui::ListControl* control = list();
  // Only where the command added rows, and not under a label edit it opened (a new folder's
  // name, whose row it selected itself).
  if (destroying_ || !control || control->count() <= static_cast<int>(before.size()) || control->editing() >= 0) return;
  std::vector<int> made;
  for (int i = 0; i < control->count(); ++i) {
    const std::string item(control->row(i).data.begin(), control->row(i).data.end());
    // Rows are compared by their item bytes, not by position, so a new sort order makes no row
    // new. A row whose bytes changed does count as new.
    if (!std::binary_search(before.begin(), before.end(), item)) made.push_back(i);
  }
  if (made.empty()) return;
  // The first new row replaces the old selection and the others join it. With rows A and B before
  // and A, B, C, D now, made holds 2 and 3: row 2 is selected alone, then row 3 is added.
  control->select_only(made.front());
  for (size_t k = 1; k < made.size(); ++k) control->set_item_state(made[k], ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  UpdateToolbarButtons();
}

// Shows the menu of the selected rows, or of the folder's background when none is selected, and
// runs the choice. With default_only nothing is shown and the menu's default item runs at once.
// True means the menu was built, even if nothing was chosen or the command failed.
bool CShellListView::DoContextMenu(const ui::Point* point, bool default_only) {
  ForgetCells();
  if (!browser_ || !folder_ || !window_) return false;
  HWND owner = 0;
  if (FAILED(browser_->GetWindow(&owner))) return false;
  std::vector<LPCITEMIDLIST> selected;
  GetSelectedPidls(selected);
  ComPtr<sh::IContextMenu> handler;
  if (!selected.empty()) {
    if (FAILED(folder_->GetUIObjectOf(owner, static_cast<sh::ULONG>(selected.size()), selected.data(),
                                      sh::IContextMenu::iid, nullptr, handler.put_void())) ||
        !handler)
      return false;
  } else if (FAILED(folder_->CreateViewObject(owner, sh::IContextMenu::iid, handler.put_void())) || !handler) {
    // A folder that gives no background menu as a view object may implement the interface itself.
    // If it does not, handler stays null and the menu holds only the view's own entries.
    handler.reset();
    folder_->QueryInterface(sh::IContextMenu::iid, handler.put_void());
  }
  ui::Menu menu;
  // An id base of 0 keeps the view's entries below kFolderFirst, which is how the choice is told
  // apart from the handler's further down.
  if (selected.empty()) InsertViewMenus(menu, 0, 0);
  if (handler) {
    uint32_t flags = default_only ? sh::CMF_DEFAULTONLY : sh::CMF_NORMAL;
    HWND tree = 0;
    if (SUCCEEDED(browser_->GetControlWindow(sh::FCW_TREE, &tree)) && tree) flags |= sh::CMF_EXPLORE;
    const HRESULT hr =
        handler->QueryContextMenu(menu, static_cast<uint32_t>(menu.count()), kFolderFirst, 0x1FFF, flags);
    // E_NOTIMPL is let through so that a handler without entries does not take the view's own
    // entries away.
    if (FAILED(hr) && hr != E_NOTIMPL) return false;
  }
  unsigned command = 0;
  if (default_only) {
    // A menu without a default item gives 0, and nothing runs.
    command = menu.default_item().value_or(0);
  } else {
    const ui::Point at = point ? *point : ui::Point{window_->rect.left, window_->rect.top};
    // While the popup is open, OnMenuSelect asks this handler for the help text. The pointer holds
    // no reference and handler is local to this call, so it is cleared as soon as the popup
    // closes.
    menu_handler_ = handler.get();
    command = ui::host().track_popup(menu, at, window_->handle(), ui::TPM_RETURNCMD | ui::TPM_RIGHTBUTTON, nullptr);
    menu_handler_ = nullptr;
  }
  if (command >= kFolderFirst) {
    if (handler) {
      sh::CMINVOKECOMMANDINFO info;
      info.hwnd = window_->handle();
      info.lpVerb = sh::make_intresource(static_cast<uint16_t>(command - kFolderFirst));
      info.nShow = 1;  // SW_SHOWNORMAL
      CommandScope scope(*this);
      handler->InvokeCommand(&info);
    }
  } else if (command != 0) {
    OnViewCommand(command);
  }
  return true;
}

// Hands the verb's text to the selection's handler without filling a menu first, for menus that do
// not name their verbs. It checks neither attributes nor the state of an entry; InvokeMenuVerb
// does that for Delete and Properties before it calls. The handler's result is not reported.
bool CShellListView::InvokeVerb(const char* verb) {
  ForgetCells();
  SystemScope scope(system_.get());
  if (!folder_ || !browser_) return false;
  std::vector<LPCITEMIDLIST> selected;
  GetSelectedPidls(selected);
  if (selected.empty()) return false;
  HWND owner = 0;
  if (FAILED(browser_->GetWindow(&owner))) return false;
  ComPtr<sh::IContextMenu> handler;
  if (FAILED(folder_->GetUIObjectOf(owner, static_cast<sh::ULONG>(selected.size()), selected.data(),
                                    sh::IContextMenu::iid, nullptr, handler.put_void())) ||
      !handler)
    return false;
  sh::CMINVOKECOMMANDINFO info;
  info.hwnd = window_ ? window_->handle() : 0;
  info.lpVerb = verb;
  info.nShow = 1;  // SW_SHOWNORMAL
  CommandScope command(*this);
  handler->InvokeCommand(&info);
  return true;
}

void CShellListView::OnContextMenu(ui::Point screen) {
  const bool from_mouse = screen.x >= 0 && screen.y >= 0;
  SystemScope scope(system_.get());
  DoContextMenu(from_mouse ? &screen : nullptr, false);
}

// ---- status bar

void CShellListView::OnMenuSelect(WPARAM wparam) {
  SystemScope scope(system_.get());
  if (!browser_) return;
  const unsigned flags = static_cast<unsigned>((wparam >> 16) & 0xFFFF);
  // For an item that opens a submenu the low word is a position, not a command id, and would be
  // looked up as the wrong command.
  if (flags & MF_POPUP) return;
  const unsigned id = static_cast<unsigned>(wparam & 0xFFFF);
  char text[256] = "";
  bool found = false;
  if (id >= kFolderFirst && id <= 0x1FFF) {
    // An open context menu has its own handler, and its ids count from that handler's menu.
    // Otherwise the id comes from the browser's menus or toolbar and needs folder_id_offset_.
    if (menu_handler_)
      found = SUCCEEDED(menu_handler_->GetCommandString(id - kFolderFirst, sh::GCS_HELPTEXTA, nullptr, text, sizeof text));
    else if (folder_)
      found = SUCCEEDED(folder_->GetFolderString(folder_id_offset_ + (id - kFolderFirst), text, sizeof text));
  } else if (id >= kAppFirst && id <= 0x2FFF) {
    if (app_) {
      // The result is not tested, so if the application object writes nothing, the empty text
      // clears the status bar.
      app_->GetAppString(app_id_offset_ + (id - kAppFirst), text, sizeof text);
      found = true;
    }
  } else if (id <= 0xFFF) {
    // The help strings have the same numbers as the commands' resource ids.
    const std::string s = ui::load_string(module_ref(), static_cast<int>(id + kViewIdOffset));
    if (!s.empty()) {
      std::snprintf(text, sizeof text, "%s", s.c_str());
      found = true;
    }
  }
  if (!found) return;
  text[sizeof text - 1] = '\0';
  const std::u16string wide = com::utf8_to_utf16(text);
  if (FAILED(browser_->SetStatusTextSB(wide.c_str())))
    platform::trace(ListPaneTrace(), 1, "IShellBrowser::SetStatusTextSB() failed");
}

// Fills a template from the string resources with the system's data. The size counts UTF-16 units
// including a terminator, so the text has at most size - 1. An empty result means there is no
// system, no room, no template or no answer about the system or its connection.
std::u16string CShellListView::BuildStatusText(size_t size) {
  if (!system_ || size == 0) return {};
  systems::SYSTEMINFO info{};
  if (FAILED(system_->GetSystemInfo(&info))) return {};
  const bool offline = info.conntype == systems::CONNTYPE_OFFLINE;
  bool connected = false;
  int template_id = IDS_STATUS_OFFLINE;
  if (!offline) {
    // There are three outcomes: a failure gives no text at all, S_OK means connected, and any
    // other success code, such as S_FALSE, means disconnected.
    const HRESULT hr = system_->IsConnected(1, 0);
    if (FAILED(hr)) return {};
    connected = hr == S_OK;
    template_id = connected ? IDS_STATUS_CONNECTED : IDS_STATUS_DISCONNECTED;
  }
  const std::string templ = ui::load_string(module_ref(), template_id);
  if (templ.empty()) return {};

  signon::ConnectionDetails details{};
  ComPtr<signon::IConnection> connection;
  if (connected) {
    ComPtr<com::IUnknown> object;
    if (SUCCEEDED(system_->GetConnectionObject(1, 0, object.put())) && object &&
        SUCCEEDED(object->QueryInterface(signon::IConnection::iid, connection.put_void())) && connection) {
      // A failed call may have filled part of the structure, so it is set back to zeros. The
      // release then reads 0000.
      if (FAILED(connection->GetConnectionInfo(&details))) details = {};
    } else {
      // The session count below tests this pointer, so it has to be null whenever the interface
      // was not obtained.
      connection.reset();
    }
  }

  std::string out;
  for (size_t i = 0; i < templ.size(); ++i) {
    // A percent sign that ends the template has no letter after it and is copied as it is.
    if (templ[i] != '%' || i + 1 >= templ.size()) {
      out += templ[i];
      continue;
    }
    switch (templ[++i]) {
      case 't':
        if (offline) {
          char type[200] = "";
          FrvGetStringFromAnlagentyp(type, sizeof type, static_cast<vs_anlagentyp_t>(info.offlineparam.uSystemType));
          out += type;
        } else {
          out += "Tessavo";
        }
        break;
      case 'c':
        if (info.flags & systems::SIF_CUSTOMER) {
          // The name may fill its array completely, so the last of its units used here is forced
          // to be the end.
          info.customer.szName[63] = 0;
          out += com::utf16_to_utf8(info.customer.szName);
        }
        break;
      case 'r':
        if (connected) {
          char release[40];
          // Only the last part is padded: release 8, 5, 3 becomes 8503, and 8, 5, 12 becomes 8512.
          std::snprintf(release, sizeof release, "%u%u%02u", details.dwReleaseMajor, details.dwReleaseMinor,
                        details.dwReleaseBuild);
          out += release;
        }
        break;
      case 'n':
        if (connection) {
          int32_t sessions = 0;
          // There is a connection object, so a failed count shows as 1. Without the object the
          // text says 0.
          if (FAILED(connection->GetSessionCount(&sessions))) sessions = 1;
          out += std::to_string(static_cast<uint32_t>(sessions));
        } else {
          out += "0";
        }
        break;
      case '%':
        out += '%';
        break;
      default:
        break;  // an unknown letter is dropped
    }
  }
  std::u16string wide = com::utf8_to_utf16(out);
  if (wide.size() > size - 1) wide.resize(size - 1);
  return wide;
}

// ---- window messages

intptr_t CShellListView::OnMessage(unsigned msg, uintptr_t wp, intptr_t lp) {
  switch (msg) {
    case WM_SIZE:
      // The list fills the view window: its size is the window's client area.
      if (window_) {
        // The low word is the width and the high word the height: 0x00C80140 makes the window 320
        // wide and 200 high. The top left corner stays where it is.
        window_->rect.right = window_->rect.left + static_cast<int>(lp & 0xFFFF);
        window_->rect.bottom = window_->rect.top + static_cast<int>((lp >> 16) & 0xFFFF);
      }
      return 0;
    case ui::WM_SETFOCUS:
      // The list takes the focus; it tells the browser through NM_SETFOCUS.
      if (window_ && list_) window_->set_focus(list_->id());
      return 0;
    case WM_INITMENUPOPUP: {
      platform::trace(ListPaneTrace(), 3, "CShellListView::OnInitMenuPopup(%x)", static_cast<unsigned>(wp));
      auto* popup = reinterpret_cast<ui::Menu*>(wp);
      const auto position = static_cast<size_t>(lp & 0xFFFF);
      // The position counts within the popup's parent menu, so a nested popup can have the same
      // position as View. The mark is set only if the item there is the View menu and its submenu
      // is this very popup.
      if (popup && merged_menu_ && position < merged_menu_->count()) {
        const ui::MenuItem& item = merged_menu_->at(position);
        if (item.id == sh::FCIDM_MENU_VIEW && item.submenu.get() == popup) InitViewMenu(*popup);
      }
      return 0;
    }
    case WM_MENUSELECT:
      OnMenuSelect(wp);
      return 0;
    case ui::WM_HELP:
      return 0;
    case WM_FRV_SHCHANGENOTIFY: {
      const auto* items = reinterpret_cast<const FRVNOTIFYITEMS*>(wp);
      // The message carries the event code in lp and a pointer to the two items in wp; with a null
      // pointer there is nothing to report.
      if (items) OnChange(static_cast<int32_t>(lp), items->item1, items->item2);
      return 0;
    }
    default:
      ForgetCells();  // a message the view does not know may carry a change the rows show
      return 0;
  }
}

// ---- dragging rows out

void CShellListView::OnBeginDrag() {
  std::vector<LPCITEMIDLIST> selected;
  GetSelectedPidls(selected);
  if (selected.empty() || !folder_ || !window_) return;
  SystemScope scope(system_.get());
  ComPtr<sh::IDataObject> data;
  if (FAILED(folder_->GetUIObjectOf(window_->handle(), static_cast<sh::ULONG>(selected.size()), selected.data(),
                                    sh::IDataObject::iid, nullptr, data.put_void())) ||
      !data)
    return;
  ComPtr<sh::IDropSource> source;
  if (FAILED(CreateDropSource(source.put())) || !source) return;
  // Copy and move are offered for any selection. Link is added only if the attributes allow it for
  // all the rows, and a failed call leaves it out.
  uint32_t allowed = sh::DROPEFFECT_COPY | sh::DROPEFFECT_MOVE;
  sh::ULONG attributes = sh::SFGAO_CANLINK;
  if (SUCCEEDED(folder_->GetAttributesOf(static_cast<sh::ULONG>(selected.size()), selected.data(), &attributes)) &&
      (attributes & sh::SFGAO_CANLINK))
    allowed |= sh::DROPEFFECT_LINK;
  uint32_t effect = 0;
  // The call returns only when the drag is over, which the drop source decides by its answers to
  // QueryContinueDrag. Both objects are held by this method until then.
  sh::DoDragDrop(data.get(), source.get(), allowed, &effect);
}

}  // namespace frvlistpane
