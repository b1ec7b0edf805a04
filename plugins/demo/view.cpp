// The demo's own small view: a report list of the folder's records with the folder's columns,
// merged View menu, toolbar and status text, and column widths kept in the browser's stream.
#include <cstring>
#include <memory>

#include "demo.h"
#include "platform/shell/desktop.h"
#include "platform/shell/toolbar.h"
#include "ui/host.h"
#include "ui/list_control.h"

namespace zltdemo {

namespace shell = platform::shell;
using platform::com::ComPtr;
using platform::com::E_FAIL;
using platform::com::E_INVALIDARG;
using platform::com::E_NOTIMPL;
using platform::com::E_POINTER;
using platform::com::E_UNEXPECTED;
using platform::com::FAILED;
using platform::com::REFIID;
using platform::com::S_OK;
using platform::com::SUCCEEDED;

namespace {

// on_notify compares against this id, so notifications from other controls are ignored.
constexpr int kListId = 1;
// Ids the context menu's commands get.
constexpr uint32_t kFirstMenuId = 0x1000, kLastMenuId = 0x1FFF;
// The stored state: "DMV", a version byte, the column count (u8) and the widths (u16 each).
constexpr uint8_t kStateTag[4] = {'D', 'M', 'V', 1};

// Each class needs the other: the window holds a reference to the view and the view owns the
// window. The window's handlers are therefore defined below, once DemoView is complete.
class DemoView;

// Holds no state of its own: commands, list notifications and right clicks are handed on to the
// view.
class ViewWindow : public platform::ui::Window {
 public:
  ViewWindow(DemoView& view, platform::ui::Window* parent) : Window("NUV View", parent), view_(view) {}

 protected:
  bool on_command(int id, unsigned code) override;
  intptr_t on_notify(int id, const platform::ui::NotifyBase& block) override;
  void on_context_menu(platform::ui::Handle window, platform::ui::Point screen) override;

 private:
  // A plain reference is enough, as the view owns this window and destroys it before it goes
  // itself.
  DemoView& view_;
};

// A view lives in two phases. Until CreateViewWindow3 has run, and again after DestroyViewWindow,
// browser_ and window_ are null and calls that need them answer E_UNEXPECTED or E_FAIL. In
// between, the list control holds the rows, each with its own copy of the record's id list, and
// actions on a row go back to the folder with that copy.
class DemoView final : public platform::com::ComObject<DemoView, shell::IShellView3> {
 public:
  HRESULT query(REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<shell::IShellView3>(this),
                                     {&shell::IShellView2::iid, static_cast<shell::IShellView2*>(this)},
                                     {&shell::IShellView::iid, static_cast<shell::IShellView*>(this)},
                                     {&shell::IOleWindow::iid, static_cast<shell::IOleWindow*>(this)}},
                                    riid, ppv);
  }

  // attach takes over a reference without adding one, hence the AddRef before it. The id list is
  // copied so the view does not depend on the caller's memory; a size of 0 is kept as two zero
  // bytes, the terminator of an empty list.
  DemoView(Ferovan::IFrvShellFolder* folder, LPCITEMIDLIST list) {
    folder->AddRef();
    folder_ = ComPtr<Ferovan::IFrvShellFolder>::attach(folder);
    const auto* b = reinterpret_cast<const uint8_t*>(list);
    const size_t size = shell::idlist_size(list);
    list_ = size ? std::vector<uint8_t>(b, b + size) : std::vector<uint8_t>{0, 0};
  }
  // Covers a host that releases the view without destroying its window; after a DestroyViewWindow
  // the members are null and the call has nothing left to do.
  ~DemoView() override { DestroyViewWindow(); }

  // ---- IOleWindow
  HRESULT GetWindow(shell::HWND* window) override {
    if (!window) return E_POINTER;
    *window = window_ ? window_->handle() : 0;
    return *window ? S_OK : E_FAIL;
  }
  HRESULT ContextSensitiveHelp(platform::com::BOOL) override { return E_NOTIMPL; }

  // ---- IShellView
  HRESULT TranslateAccelerator(shell::MSG*) override { return platform::com::S_FALSE; }
  HRESULT EnableModeless(platform::com::BOOL) override { return E_NOTIMPL; }
  // Any earlier merge is taken back first, so activating twice, or going from one active state to
  // the other, does not merge the menus twice. Deactivation is that first part alone.
  HRESULT UIActivate(uint32_t state) override {
    if (!browser_) return E_UNEXPECTED;
    if (menu_) {
      // The menu leaves the browser before it is taken apart and deleted; in another order the
      // browser would still show a menu that is gone.
      browser_->SetMenuSB(nullptr, nullptr, 0);
      browser_->RemoveMenusSB(menu_.get());
      menu_.reset();
    }
    if (state == shell::SVUIA_ACTIVATE_FOCUS || state == shell::SVUIA_ACTIVATE_NOFOCUS) {
      menu_ = std::make_unique<platform::ui::Menu>();
      shell::OLEMENUGROUPWIDTHS widths;
      browser_->InsertMenusSB(menu_.get(), &widths);
      // If the merged menu has no View submenu the four commands are left out, but the menu is
      // still set.
      if (platform::ui::Menu* view = menu_->submenu_of(shell::FCIDM_MENU_VIEW)) {
        using platform::ui::MenuItem;
        view->insert(0, MenuItem::command(kCmdLargeIcons, "Lar&ge Icons"));
        view->insert(1, MenuItem::command(kCmdSmallIcons, "S&mall Icons"));
        view->insert(2, MenuItem::command(kCmdList, "&List"));
        view->insert(3, MenuItem::command(kCmdDetails, "&Details"));
        view->check_radio(kCmdLargeIcons, kCmdDetails, kCmdDetails);
      }
      browser_->SetMenuSB(menu_.get(), nullptr, window_ ? window_->handle() : 0);
      platform::ui::ModuleScope scope(module_resources());
      std::string text = platform::ui::load_string(IDS_OBJECTS);
      // The count replaces the first "%u" by hand, so a text without it is shown unchanged. With 3
      // rows, "%u items" would become "3 items".
      const size_t at = text.find("%u");
      if (at != std::string::npos) text.replace(at, 2, std::to_string(list()->count()));
      browser_->SetStatusTextSB(platform::com::utf8_to_utf16(text).c_str());
    }
    return S_OK;
  }
  HRESULT Refresh() override {
    if (!window_) return E_UNEXPECTED;
    // The folder has to drop what it holds before fill_rows asks it for the records again.
    folder_->InvalidateContent();
    fill_rows();
    return S_OK;
  }
  // The three creation calls form a chain: CreateViewWindow2 unpacks its structure into this one,
  // and this one goes on to CreateViewWindow3, which does the work. Null settings become flags 0
  // and the details mode.
  HRESULT CreateViewWindow(shell::IShellView* previous, const shell::FOLDERSETTINGS* settings,
                           shell::IShellBrowser* browser, shell::RECT* rect, shell::HWND* window) override {
    return CreateViewWindow3(browser, previous, 0, 0, settings ? settings->fFlags : 0,
                             settings ? settings->ViewMode : shell::FVM_DETAILS, nullptr, rect, window);
  }
  // The browser is released last: the menu is removed through it, and selection_changed uses it
  // unchecked if the list still notifies while the window is destroyed. Afterwards
  // CreateViewWindow3 can be called again.
  HRESULT DestroyViewWindow() override {
    if (menu_ && browser_) {
      browser_->SetMenuSB(nullptr, nullptr, 0);
      browser_->RemoveMenusSB(menu_.get());
    }
    menu_.reset();
    if (window_) window_->destroy();
    window_.reset();
    browser_.reset();
    return S_OK;
  }
  HRESULT GetCurrentInfo(shell::FOLDERSETTINGS* settings) override {
    if (!settings) return E_POINTER;
    *settings = shell::FOLDERSETTINGS{shell::FVM_DETAILS, 0};
    return S_OK;
  }
  HRESULT AddPropertySheetPages(platform::com::DWORD, const shell::LPFNSVADDPROPSHEETPAGE&, shell::LPARAM) override {
    return E_NOTIMPL;
  }
  // Keeps the column widths in the browser's stream for this folder.
  HRESULT SaveViewState() override {
    if (!browser_ || !window_) return E_UNEXPECTED;
    ComPtr<platform::com::IStream> stream;
    HRESULT hr = browser_->GetViewStateStream(1, stream.put());
    if (FAILED(hr) || !stream) return E_FAIL;
    std::vector<uint8_t> record(kStateTag, kStateTag + 4);
    record.push_back(static_cast<uint8_t>(list()->column_count()));
    for (int i = 0; i < list()->column_count(); ++i) {
      // Widths are limited to what two bytes hold and written low byte first: 300 (0x012C) becomes
      // 2C 01. Three columns make a record of 4 + 1 + 6 = 11 bytes.
      const int w = std::clamp(list()->column(i).width, 0, 0xFFFF);
      record.push_back(static_cast<uint8_t>(w & 0xFF));
      record.push_back(static_cast<uint8_t>(w >> 8));
    }
    platform::com::ULONG written = 0;
    hr = stream->Write(record.data(), static_cast<platform::com::ULONG>(record.size()), &written);
    if (FAILED(hr) || written != record.size()) return E_FAIL;
    // Cuts off what a longer record, stored earlier for more columns, would leave behind the new
    // one.
    stream->SetSize(record.size());
    return stream->Commit(0);
  }
  HRESULT SelectItem(LPCITEMIDLIST, uint32_t) override { return E_NOTIMPL; }
  HRESULT GetItemObject(uint32_t, REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }

  // ---- IShellView2 / IShellView3
  HRESULT GetView(platform::com::GUID*, platform::com::ULONG) override { return E_NOTIMPL; }
  HRESULT CreateViewWindow2(shell::SV2CVW2_PARAMS* params) override {
    if (!params) return E_POINTER;
    return CreateViewWindow(params->psvPrev, params->pfs, params->psbOwner, params->prcView, &params->hwndView);
  }
  HRESULT HandleRename(LPCITEMIDLIST) override { return E_NOTIMPL; }
  HRESULT SelectAndPositionItem(LPCITEMIDLIST, uint32_t, platform::ui::Point*) override { return E_NOTIMPL; }
  // One window at a time: a second call before DestroyViewWindow is refused. The output handle is
  // zeroed before the other checks, so a refused call leaves 0 there. The previous view, flags,
  // mode and view id have no influence.
  HRESULT CreateViewWindow3(shell::IShellBrowser* browser, shell::IShellView*, platform::com::DWORD,
                            platform::com::DWORD, platform::com::DWORD, uint32_t, const platform::com::GUID*,
                            const shell::RECT*, shell::HWND* out) override {
    if (!out) return E_POINTER;
    *out = 0;
    if (!browser) return E_INVALIDARG;
    if (window_) return E_UNEXPECTED;
    shell::HWND parent = 0;
    browser->GetWindow(&parent);
    browser->AddRef();
    browser_ = ComPtr<shell::IShellBrowser>::attach(browser);
    window_ = std::make_unique<ViewWindow>(*this, platform::ui::Window::from_handle(parent));
    window_->add(kListId, platform::ui::Kind::ListView);
    list()->style.full_row_select = true;
    // The order matters: read_state compares the stored column count with the list's, and
    // fill_rows fetches one text per column, so both need the columns in place.
    add_columns();
    read_state();
    fill_rows();
    build_toolbar();
    *out = window_->handle();
    return S_OK;
  }

  // ---- From the window.
  bool command(unsigned id) {
    switch (id) {
      case kCmdLargeIcons: case kCmdSmallIcons: case kCmdList: case kCmdDetails: {
        static const platform::ui::ListViewType types[] = {platform::ui::ListViewType::Icon,
                                                           platform::ui::ListViewType::SmallIcon,
                                                           platform::ui::ListViewType::List,
                                                           platform::ui::ListViewType::Report};
        // The table is indexed by distance from kCmdLargeIcons, so the four command ids must stay
        // consecutive and in the table's order: the id two above the first picks List.
        list()->style.view = types[id - kCmdLargeIcons];
        // There is no merged menu while the view is not activated.
        if (menu_) menu_->check_radio(kCmdLargeIcons, kCmdDetails, id);
        return true;
      }
      case kCmdProperties: {
        // The search starts after -1, that is at row 0; a negative result means no row is
        // selected, and the command then counts as handled without doing anything.
        const int row = list()->next_selected(-1);
        if (row >= 0) invoke(row, "properties");
        return true;
      }
      default: return false;
    }
  }
  // The Properties button follows the selection: 1 enables it when some row is selected, 0
  // disables it.
  void selection_changed() {
    const int row = list()->next_selected(-1);
    browser_->SendControlMsg(shell::FCW_TOOLBAR, shell::TB_ENABLEBUTTON, kCmdProperties, row >= 0 ? 1 : 0, nullptr);
  }
  // A right click: the folder's context menu for the selected record, tracked by the host.
  void context_menu(platform::ui::Point screen) {
    const int row = list()->next_selected(-1);
    if (row < 0) return;
    LPCITEMIDLIST one[] = {item(row)};
    ComPtr<shell::IContextMenu> menu;
    if (FAILED(folder_->GetUIObjectOf(window_->handle(), 1, one, shell::IContextMenu::iid, nullptr, menu.put_void())))
      return;
    platform::ui::Menu popup;
    uint32_t flags = shell::CMF_NORMAL;
    shell::HWND tree = 0;
    // A browser that has a tree window is in explorer mode, and the folder is told so when it
    // builds its menu.
    if (SUCCEEDED(browser_->GetControlWindow(shell::FCW_TREE, &tree)) && tree) flags |= shell::CMF_EXPLORE;
    if (FAILED(menu->QueryContextMenu(popup, 0, kFirstMenuId, kLastMenuId, flags))) return;
    const unsigned chosen = platform::ui::host().track_popup(popup, screen, window_->handle(),
                                                             platform::ui::TPM_RETURNCMD | platform::ui::TPM_RIGHTBUTTON,
                                                             nullptr);
    // A menu closed without a choice gives an id outside the range and ends here.
    if (chosen < kFirstMenuId || chosen > kLastMenuId) return;
    shell::CMINVOKECOMMANDINFO info;
    info.hwnd = window_->handle();
    // The folder knows its commands by their offset from the first id it was given: a chosen
    // 0x1003 is passed as 3.
    info.lpVerb = shell::make_intresource(static_cast<uint16_t>(chosen - kFirstMenuId));
    menu->InvokeCommand(&info);  // the last step: opening a folder replaces this view
  }

  // A double click: folders open in place, records show their properties.
  void open(int row) {
    // Turns away the negative row of a double click beside the items.
    if (row < 0 || row >= list()->count()) return;
    try {
      if (DemoItem(item(row)).is_folder()) {
        // The local reference keeps the browser alive through the call, since browsing may destroy
        // this view and with it browser_.
        ComPtr<shell::IShellBrowser> browser = browser_;
        browser->BrowseObject(item(row), shell::SBSP_SAMEBROWSER | shell::SBSP_RELATIVE);
        return;  // this view may be gone now
      }
    } catch (const Ferovan::CPidlContainer::e_unknown_pidl&) {
      return;
    }
    invoke(row, "properties");
  }

 private:
  // Valid only while window_ exists; callers check that or run within the window's lifetime.
  platform::ui::ListControl* list() const { return window_->ctl(kListId).list.get(); }
  // Points into the row's own bytes, so the result must not be used after the row is deleted, for
  // instance by fill_rows.
  LPCITEMIDLIST item(int row) const { return reinterpret_cast<LPCITEMIDLIST>(list()->row(row).data.data()); }

  // Columns are asked for by index until the folder answers something other than S_OK: with three
  // columns, 0 to 2 are inserted and 3 ends the loop.
  void add_columns() {
    for (int i = 0;; ++i) {
      char title[80] = {};
      Ferovan::LVCOLUMNA column;
      column.pszText = title;
      column.cchTextMax = sizeof title;
      if (folder_->GetListViewColumn(i, &column) != S_OK) break;
      list()->insert_column(i, platform::ui::ListColumn{title, static_cast<unsigned>(column.fmt), column.cx, 0});
    }
  }

  // Stored widths are optional: a missing stream, another tag or version, or a different column
  // count leaves the folder's own widths. If the data ends early, the columns read so far keep
  // their stored widths and the rest the folder's.
  void read_state() {
    ComPtr<platform::com::IStream> stream;
    if (FAILED(browser_->GetViewStateStream(0, stream.put())) || !stream) return;
    uint8_t head[5] = {};
    platform::com::ULONG got = 0;
    if (FAILED(stream->Read(head, 5, &got)) || got != 5 || std::memcmp(head, kStateTag, 4) != 0) return;
    if (head[4] != list()->column_count()) return;  // stored for other columns
    for (int i = 0; i < head[4]; ++i) {
      uint8_t w[2];
      if (FAILED(stream->Read(w, 2, &got)) || got != 2) return;
      // Low byte first, as SaveViewState writes it: 2C 01 gives 0x2C + 0x100 = 300.
      list()->column(i).width = w[0] | (w[1] << 8);
    }
  }

  // The list is emptied before the folder is asked, so a failed enumeration leaves it empty rather
  // than showing old rows.
  void fill_rows() {
    list()->delete_all();
    ComPtr<shell::IEnumIDList> items;
    if (FAILED(folder_->EnumObjects(window_->handle(), shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS,
                                    items.put())) ||
        !items)
      return;
    shell::LPITEMIDLIST child = nullptr;
    platform::com::ULONG got = 0;
    while (items->Next(1, &child, &got) == S_OK && got == 1) {
      platform::ui::ListRow row;
      const auto* b = reinterpret_cast<const uint8_t*>(child);
      // The row gets its own copy because child is freed at the end of the round; item() later
      // hands out this copy.
      row.data.assign(b, b + shell::idlist_size(child));
      for (int c = 0; c < list()->column_count(); ++c) {
        // Zeroed for each cell, so one the folder does not fill shows as empty instead of
        // repeating its neighbour's text.
        char text[260] = {};
        Ferovan::LVITEMA cell;
        cell.mask = Ferovan::LVIF_TEXT;
        cell.iSubItem = c;
        cell.pszText = text;
        cell.cchTextMax = sizeof text;
        folder_->GetListViewItem(child, &cell, 0);
        row.texts.emplace_back(text);
      }
      list()->insert_item(list()->count(), std::move(row));
      shell::free_list(child);
    }
  }

  // The standard bitmaps are added before the buttons are filled in, because the browser answers
  // with the offset at which they begin in its image list; with an offset of 10 the print image is
  // 10 + STD_PRINT.
  void build_toolbar() {
    browser_->SetToolbarItems(nullptr, 0, shell::FCT_MERGE);
    shell::TBADDBITMAP standard{shell::HINST_COMMCTRL, shell::IDB_STD_SMALL_COLOR};
    shell::LPARAM offset = 0;
    browser_->SendControlMsg(shell::FCW_TOOLBAR, shell::TB_ADDBITMAP, 0, reinterpret_cast<shell::LPARAM>(&standard),
                             &offset);
    shell::TBBUTTON buttons[4];
    buttons[0].iBitmap = static_cast<int32_t>(offset) + shell::STD_PRINT;
    buttons[0].idCommand = kCmdPrint;
    buttons[0].fsState = shell::TBSTATE_ENABLED;
    buttons[1].fsStyle = shell::TBSTYLE_SEP;
    // No enabled state is set here; selection_changed switches this button.
    buttons[2].iBitmap = static_cast<int32_t>(offset) + shell::STD_PROPERTIES;
    buttons[2].idCommand = kCmdProperties;
    buttons[3].iBitmap = static_cast<int32_t>(offset) + shell::STD_DELETE;
    buttons[3].idCommand = kCmdDelete;
    browser_->SetToolbarItems(buttons, 4, shell::FCT_MERGE);
  }

  // Runs a command by its name, with no menu shown and so no command ids involved. The row must
  // exist; callers check it first.
  void invoke(int row, const char* verb) {
    LPCITEMIDLIST one[] = {item(row)};
    ComPtr<shell::IContextMenu> menu;
    if (FAILED(folder_->GetUIObjectOf(window_->handle(), 1, one, shell::IContextMenu::iid, nullptr, menu.put_void())))
      return;
    shell::CMINVOKECOMMANDINFO info;
    info.hwnd = window_->handle();
    info.lpVerb = verb;
    menu->InvokeCommand(&info);
  }

  ComPtr<Ferovan::IFrvShellFolder> folder_;
  std::vector<uint8_t> list_;
  // Set and released together with window_, so either one being null means there is no view
  // window.
  ComPtr<shell::IShellBrowser> browser_;
  std::unique_ptr<ViewWindow> window_;
  // Present only while the view is activated; it must be removed from the browser before it is
  // deleted.
  std::unique_ptr<platform::ui::Menu> menu_;
};

bool ViewWindow::on_command(int id, unsigned) { return view_.command(static_cast<unsigned>(id)); }

// The cast gives null for a notification without list view data; a double click needs that data
// for its row and is otherwise ignored.
intptr_t ViewWindow::on_notify(int id, const platform::ui::NotifyBase& block) {
  if (id != kListId) return 0;
  const auto* lv = dynamic_cast<const platform::ui::NotifyListView*>(&block);
  if (block.code == platform::ui::LVN_ITEMCHANGED) view_.selection_changed();
  if (block.code == platform::ui::NM_DBLCLK && lv) view_.open(lv->item);
  return 0;
}

void ViewWindow::on_context_menu(platform::ui::Handle, platform::ui::Point screen) { view_.context_menu(screen); }

}  // namespace

// A null folder is refused here because the constructor calls AddRef on it unchecked.
HRESULT create_view(Ferovan::IFrvShellFolder* folder, LPCITEMIDLIST list, REFIID riid, void** ppv) {
  if (!folder) return E_INVALIDARG;
  return DemoView::create_instance(nullptr, riid, ppv, folder, list);
}

}  // namespace zltdemo
