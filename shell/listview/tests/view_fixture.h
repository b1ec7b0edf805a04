// A small namespace around the list view: a folder of named items with its context menu, a
// browser recording menus, toolbar and status texts, the application object, and the system
// manager and connection manager that closing the last view talks to.
#pragma once

#include <functional>
#include <cstdio>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ferovan/folder_interfaces.h"
#include "ferovan/item_menu.h"
#include "ferovan/pidl.h"
#include "frvlistpane/module.h"
#include "frvlistpane/view.h"
#include "frvlistpane/view_state.h"
#include "frvtools/notify.h"
#include "frvtools/system.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_systems.h"
#include "platform/com/runtime.h"
#include "platform/com/stream.h"
#include "platform/com/test_support.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/drag_drop.h"
#include "platform/shell/notify.h"
#include "ui/menu.h"
#include "ui/scripted_host.h"

namespace listpane_test {

namespace com = platform::com;
namespace sh = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::HRESULT;
using com::REFIID;
using com::S_OK;
using com::ULONG;
using frvlistpane::CShellListView;

// One item "TST" v1 with a zero-terminated name, and the list's terminator.
inline std::vector<uint8_t> item_bytes(const std::string& name, const char* tag = "TST") {
  // The size counts the 6 header bytes, the name and its zero, but not the list terminator. For
  // "beta" it is 6 + 4 + 1 = 11, while the returned vector holds 13 bytes.
  const auto cb = static_cast<uint16_t>(6 + name.size() + 1);
  // The size is stored low byte first, followed by three tag bytes and the version byte, which
  // together make the 6 bytes that item_name skips.
  std::vector<uint8_t> b = {static_cast<uint8_t>(cb), static_cast<uint8_t>(cb >> 8), static_cast<uint8_t>(tag[0]),
                            static_cast<uint8_t>(tag[1]), static_cast<uint8_t>(tag[2]), 1};
  b.insert(b.end(), name.begin(), name.end());
  // The first zero ends the name and belongs to the item; the next two are a zero size field,
  // which ends the list.
  b.push_back(0);
  b.push_back(0);
  b.push_back(0);
  return b;
}
// Reads the first item of a list only and relies on the zero that item_bytes puts after the name.
// On a list made by child() it therefore gives "folder".
inline std::string item_name(sh::LPCITEMIDLIST item) { return reinterpret_cast<const char*>(item) + 6; }
// The result points into the vector and is valid only while the vector lives and is not resized.
inline sh::LPCITEMIDLIST as_list(const std::vector<uint8_t>& b) { return reinterpret_cast<sh::LPCITEMIDLIST>(b.data()); }

// The folder's own list: one "FLD" item.
inline const std::vector<uint8_t> kFolderList = item_bytes("folder", "FLD");
// The absolute list of the folder's item `name`.
inline std::vector<uint8_t> child(const std::string& name) {
  // The folder list's two terminator bytes are dropped so that the item follows the folder
  // directly; the item brings its own terminator. For "beta" that is 15 - 2 + 13 = 26 bytes.
  std::vector<uint8_t> b(kFolderList.begin(), kFolderList.end() - 2);
  auto item = item_bytes(name);
  b.insert(b.end(), item.begin(), item.end());
  return b;
}

class FakeEnum : public com::ComObject<FakeEnum, sh::IEnumIDList> {
 public:
  // Takes its own copy of the names, so a test can change the folder's names while an enumeration
  // is under way.
  explicit FakeEnum(std::vector<std::string> names) : names_(std::move(names)) {}
  HRESULT query(REFIID riid, void** ppv) { return com::qi_lookup({com::qi_entry<sh::IEnumIDList>(this)}, riid, ppv); }
  // S_OK means the full count was delivered, S_FALSE that the names ran out. With three names and
  // a count of 2, the first call gives two items and S_OK, the second gives one and S_FALSE.
  // `fetched` is written on each call and must not be null.
  HRESULT Next(ULONG count, sh::LPITEMIDLIST* items, ULONG* fetched) override {
    ULONG n = 0;
    // The bytes are a temporary that lives until the end of this statement, so the caller has to
    // be given a copy of the list, which it then owns.
    for (; n < count && next_ < names_.size(); ++n) items[n] = Ferovan::CopyIdList(as_list(item_bytes(names_[next_++])));
    *fetched = n;
    return n == count ? S_OK : com::S_FALSE;
  }
  HRESULT Skip(ULONG) override { return com::E_NOTIMPL; }
  HRESULT Reset() override { return com::E_NOTIMPL; }
  HRESULT Clone(sh::IEnumIDList**) override { return com::E_NOTIMPL; }

 private:
  std::vector<std::string> names_;
  size_t next_ = 0;
};

// The items' context menu: "Open" (offset 0, the default) and "Delete" (offset 1), and with
// properties_entry "Eigenschaften" (offset 2), which it names its properties command without a
// verb; records every invoked verb ("#n" for a command offset). Without delete_entry the menu
// shows no "Delete" and, with delete_verb, takes the verb "delete" all the same.
class FakeMenu : public com::ComObject<FakeMenu, sh::IContextMenu, Ferovan::IFrvMenuCommands, Ferovan::IFrvMenuVerbs> {
 public:
  HRESULT query(REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<sh::IContextMenu>(this), com::qi_entry<Ferovan::IFrvMenuCommands>(this),
                           com::qi_entry<Ferovan::IFrvMenuVerbs>(this)},
                          riid, ppv);
  }
  // Command ids are `first` plus a fixed offset, even when an entry before them is left out. With
  // first = 100, no "Delete" and with properties, the ids are 100 and 102, and the return value is
  // 2, the number of entries inserted.
  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    // `this->` is needed because the parameter hides the member. One entry is added per call, so
    // tests can also count how often the menu was built.
    this->flags.push_back(flags);
    uint32_t at = index;
    menu.insert(at++, ui::MenuItem::command(first, "&Open"));
    if (delete_entry) {
      menu.insert(at, ui::MenuItem::command(first + 1, "&Delete"));
      // Grays the entry just inserted at this position, and only then moves on to the next one.
      menu.at(at++).grayed = delete_grayed;
    }
    if (properties_entry) {
      menu.insert(at, ui::MenuItem::command(first + 2, "&Eigenschaften"));
      menu.at(at++).grayed = properties_grayed;
    }
    menu.set_default(first);
    return at - index;
  }
  // S_FALSE means that the menu knows no such command, and the offset is then left untouched. The
  // answer depends on delete_verb alone, not on whether the entry is shown.
  HRESULT GetVerbCommand(const char* verb, uint32_t* offset) override {
    if (!delete_verb || std::string(verb) != "delete") return com::S_FALSE;
    *offset = 1;
    return S_OK;
  }
  HRESULT GetPropertiesCommand(uint32_t* offset) override {
    if (!properties_entry) return com::S_FALSE;
    *offset = 2;
    return S_OK;
  }
  HRESULT InvokeCommand(sh::CMINVOKECOMMANDINFO* info) override {
    // lpVerb holds either a string or a small number in place of the pointer, so the test must
    // come first: reading a number as a string would follow an invalid address. Offset 1 is
    // recorded as "#1", the string "delete" as "delete".
    verbs.push_back(sh::is_intresource(info->lpVerb) ? "#" + std::to_string(sh::intresource_value(info->lpVerb))
                                                     : std::string(info->lpVerb));
    // Runs after the verb is recorded, so the callback already finds it in `verbs`. The check is
    // needed because calling an empty std::function throws.
    if (on_invoke) on_invoke();
    return S_OK;
  }
  std::function<void()> on_invoke;  // what the command does beside being recorded
  HRESULT GetCommandString(uintptr_t offset, uint32_t type, uint32_t*, char* name, uint32_t size) override {
    // The longest name, "delete", needs 7 bytes with its zero, so a buffer of 8 or more is never
    // cut short. Offset 2, the properties command, has no name here even with named_verbs on.
    if (!named_verbs || type != sh::GCS_VERBA || offset > 1 || size < 8) return com::E_NOTIMPL;
    std::snprintf(name, size, "%s", offset == 0 ? "open" : "delete");
    return S_OK;
  }
  bool named_verbs = false;   // GetCommandString names "open" and "delete"
  bool delete_grayed = false;
  bool delete_entry = true;
  bool delete_verb = false;
  bool properties_entry = false;
  bool properties_grayed = false;
  std::vector<std::string> verbs;
  std::vector<uint32_t> flags;
};

// A data object that exists only to be handed out: it can be queried and passed along, but each
// request for its contents answers E_NOTIMPL.
class FakeData : public com::ComObject<FakeData, sh::IDataObject> {
 public:
  HRESULT query(REFIID riid, void** ppv) { return com::qi_lookup({com::qi_entry<sh::IDataObject>(this)}, riid, ppv); }
  HRESULT GetData(sh::FORMATETC*, sh::STGMEDIUM*) override { return com::E_NOTIMPL; }
  HRESULT GetDataHere(sh::FORMATETC*, sh::STGMEDIUM*) override { return com::E_NOTIMPL; }
  HRESULT QueryGetData(sh::FORMATETC*) override { return com::E_NOTIMPL; }
  HRESULT GetCanonicalFormatEtc(sh::FORMATETC*, sh::FORMATETC*) override { return com::E_NOTIMPL; }
  HRESULT SetData(sh::FORMATETC*, sh::STGMEDIUM*, com::BOOL) override { return com::E_NOTIMPL; }
  HRESULT EnumFormatEtc(com::DWORD, sh::IEnumFORMATETC**) override { return com::E_NOTIMPL; }
  HRESULT DAdvise(sh::FORMATETC*, com::DWORD, sh::IAdviseSink*, com::DWORD*) override { return com::E_NOTIMPL; }
  HRESULT DUnadvise(com::DWORD) override { return com::E_NOTIMPL; }
  HRESULT EnumDAdvise(sh::IEnumSTATDATA**) override { return com::E_NOTIMPL; }
};

// A drop target that takes nothing; tests tell one from another by its address.
class FakeDrop : public com::ComObject<FakeDrop, sh::IDropTarget> {
 public:
  HRESULT query(REFIID riid, void** ppv) { return com::qi_lookup({com::qi_entry<sh::IDropTarget>(this)}, riid, ppv); }
  // A zero effect tells the drag source that nothing can be dropped here, though the call itself
  // succeeds.
  HRESULT DragEnter(sh::IDataObject*, com::DWORD, sh::POINTL, com::DWORD* effect) override {
    *effect = 0;
    return S_OK;
  }
  HRESULT DragOver(com::DWORD, sh::POINTL, com::DWORD* effect) override {
    *effect = 0;
    return S_OK;
  }
  HRESULT DragLeave() override { return S_OK; }
  // Unlike the drag calls, the drop itself fails, with the effect cleared as well.
  HRESULT Drop(sh::IDataObject*, com::DWORD, sh::POINTL, com::DWORD* effect) override {
    *effect = 0;
    return com::E_FAIL;
  }
};

// A folder of named items. Column c shows "name" (c = 0) or "name/c"; every column sorts by
// name, answering in the low 16 bits only (the high word is set, as some folders leave it).
// With sort_keys on it answers a sort key per row (the same order) in place of pairs.
// With row_cells on it answers many rows' cells in one call (GetListViewItem's answers).
class FakeFolder
    : public com::ComObject<FakeFolder, Ferovan::IFrvShellFolder4, Ferovan::IFrvSortKeys, Ferovan::IFrvRowCells> {
 public:
  // The class has three interface bases, and so more than one path to IUnknown. `self` fixes one
  // of them: COM requires the same IUnknown pointer on each request, since callers compare objects
  // by it. The two optional interfaces need their own casts.
  HRESULT query(REFIID riid, void** ppv) {
    auto* self = static_cast<Ferovan::IFrvShellFolder4*>(this);
    return com::qi_lookup({{&com::IUnknown::iid, self},
                           {&Ferovan::IFrvSortKeys::iid, static_cast<Ferovan::IFrvSortKeys*>(this)},
                           {&Ferovan::IFrvRowCells::iid, static_cast<Ferovan::IFrvRowCells*>(this)},
                           {&sh::IShellFolder::iid, self},
                           {&Ferovan::IFrvShellFolder::iid, self},
                           {&Ferovan::IFrvShellFolder2::iid, self},
                           {&Ferovan::IFrvShellFolder3::iid, self},
                           {&Ferovan::IFrvShellFolder4::iid, self}},
                          riid, ppv);
  }
  HRESULT ParseDisplayName(sh::HWND, sh::IBindCtx*, const com::WCHAR*, ULONG*, sh::LPITEMIDLIST*, ULONG*) override {
    return com::E_NOTIMPL;
  }
  HRESULT EnumObjects(sh::HWND, com::DWORD, sh::IEnumIDList** out) override {
    *out = nullptr;
    // The enumerator gets the names as they stand now; later changes to `names` show only in a new
    // enumeration.
    return FakeEnum::create_instance(nullptr, sh::IEnumIDList::iid, reinterpret_cast<void**>(out), names);
  }
  HRESULT BindToObject(sh::LPCITEMIDLIST, sh::IBindCtx*, REFIID, void**) override { return com::E_NOTIMPL; }
  HRESULT BindToStorage(sh::LPCITEMIDLIST, sh::IBindCtx*, REFIID, void**) override { return com::E_NOTIMPL; }
  // The order sits in the low 16 bits. For "alpha" against "beta" it is -1, stored as 0xFFFF, and
  // the result is 0x0001FFFF. That is a positive number as a whole, so a caller must cut out the
  // low word and read it as signed to see "less".
  HRESULT CompareIDs(sh::LPARAM, sh::LPCITEMIDLIST a, sh::LPCITEMIDLIST b) override {
    ++compares;
    // With compare_chars = 1, "beta" and "bravo" compare equal, which lets a test look at how ties
    // are ordered.
    const int order = compare_chars ? item_name(a).compare(0, compare_chars, item_name(b), 0, compare_chars)
                                    : item_name(a).compare(item_name(b));
    return static_cast<HRESULT>(0x00010000u | static_cast<uint16_t>(order < 0 ? -1 : order > 0 ? 1 : 0));
  }
  // The call is counted even when it is refused, and a refusal leaves the keys untouched. The keys
  // are cut to compare_chars just as in CompareIDs, so both ways of sorting agree on order and
  // ties.
  HRESULT GetSortKeys(sh::LPARAM, uint32_t count, const sh::LPCITEMIDLIST* items, Ferovan::FrvSortKey* keys) override {
    ++key_calls;
    if (sort_keys != S_OK) return sort_keys;
    for (uint32_t i = 0; i < count; ++i)
      keys[i].text = compare_chars ? item_name(items[i]).substr(0, compare_chars) : item_name(items[i]);
    return S_OK;
  }
  HRESULT CreateViewObject(sh::HWND owner, REFIID riid, void** ppv) override {
    *ppv = nullptr;
    // Only a drop target can be asked for, and only if the test has set own_drop. The owner window
    // is recorded just for those requests, so drop_owner stays 0 after a refused one.
    if (riid != sh::IDropTarget::iid || !own_drop) return com::E_NOTIMPL;
    drop_owner = owner;
    return own_drop->QueryInterface(riid, ppv);
  }
  // The caller passes the attributes it asks about and gets back those of them that are set. The
  // items are ignored, so the answer is the same for the whole selection.
  HRESULT GetAttributesOf(ULONG, sh::LPCITEMIDLIST*, ULONG* in_out) override {
    *in_out &= attributes;
    return S_OK;
  }
  HRESULT GetUIObjectOf(sh::HWND, ULONG, sh::LPCITEMIDLIST*, REFIID riid, ULONG*, void** ppv) override {
    // The same menu object answers each request, so its recorded verbs and flags add up over
    // several menus. `menu` and `data` are used without a null check and must stay set.
    if (riid == sh::IContextMenu::iid) return menu->QueryInterface(riid, ppv);
    if (riid == sh::IDataObject::iid) return data->QueryInterface(riid, ppv);
    *ppv = nullptr;
    // With item_drop unset, the test's item_drop_answer is returned with a null pointer, which
    // allows different failure codes to be tried.
    if (riid == sh::IDropTarget::iid) return item_drop ? item_drop->QueryInterface(riid, ppv) : item_drop_answer;
    return com::E_NOINTERFACE;
  }
  HRESULT GetDisplayNameOf(sh::LPCITEMIDLIST, com::DWORD, sh::STRRET*) override { return com::E_NOTIMPL; }
  // The new name is only recorded. `names` keeps the old one and no new item is returned, so
  // enumerating again after a rename still shows the old name.
  HRESULT SetNameOf(sh::HWND, sh::LPCITEMIDLIST, const com::WCHAR* name, com::DWORD, sh::LPITEMIDLIST* out) override {
    if (out) *out = nullptr;
    renamed.push_back(name);
    return S_OK;
  }
  // Columns are numbered from 0, and S_FALSE marks the end. With the default of 3, columns 0 to 2
  // get the widths 50, 51 and 52, and asking for column 3 ends the list. The caller supplies the
  // text buffer and its size.
  HRESULT GetListViewColumn(int column, Ferovan::LVCOLUMNA* out) override {
    if (column >= columns) return com::S_FALSE;
    out->mask = Ferovan::LVCF_FMT | Ferovan::LVCF_WIDTH | Ferovan::LVCF_TEXT;
    out->fmt = 0;
    out->cx = 50 + column;
    std::snprintf(out->pszText, static_cast<size_t>(out->cchTextMax), "Column %d", column);
    return S_OK;
  }
  // Cells are built by GetListViewItem, so cells_asked, cells_fail, `failing` and cell_suffix act
  // the same on this path as on single requests. Two items with three columns raise cells_asked by
  // 6 but row_calls by 1.
  HRESULT GetRowCells(uint32_t count, const sh::LPCITEMIDLIST* items, int columns, uint32_t text_max, uintptr_t control,
                      Ferovan::FrvRowCellSink* sink) override {
    ++row_calls;
    if (row_cells != S_OK) return row_cells;
    // One buffer serves for all the cells, so the text passed to the sink is overwritten by the
    // next cell; a sink that needs it longer has to copy it.
    std::string text(text_max, '\0');
    for (uint32_t i = 0; i < count; ++i)
      for (int c = 0; c < columns; ++c) {
        Ferovan::LVITEMA cell;
        cell.mask = Ferovan::LVIF_TEXT | (c == 0 ? Ferovan::LVIF_IMAGE : 0);
        cell.iSubItem = c;
        cell.pszText = text.data();
        cell.cchTextMax = static_cast<int32_t>(text_max);
        // A failed cell is skipped without telling the sink, and the call as a whole still
        // succeeds. The rest of the rows are delivered.
        if (com::FAILED(GetListViewItem(items[i], &cell, control))) continue;
        sink->cell(i, c, text.c_str());
        if (c == 0) sink->image(i, cell.iImage);
      }
    return S_OK;
  }
  HRESULT GetListViewItem(sh::LPCITEMIDLIST item, Ferovan::LVITEMA* out, uintptr_t) override {
    // Counted before the failure check, so failed requests are included.
    ++cells_asked;
    if (cells_fail || (!failing.empty() && item_name(item) == failing)) return com::E_FAIL;
    // The suffix comes before the column part: "beta" with the suffix "!" reads "beta!" in column
    // 0 and "beta!/2" in column 2. Changing the suffix lets a test see whether a cell was fetched
    // again.
    std::string text = item_name(item) + cell_suffix;
    if (out->iSubItem) text += "/" + std::to_string(out->iSubItem);
    std::snprintf(out->pszText, static_cast<size_t>(out->cchTextMax), "%s", text.c_str());
    return S_OK;
  }
  HRESULT CreateImageList(Ferovan::HIMAGELIST* out, int) override {
    *out = nullptr;
    return com::E_NOTIMPL;
  }
  // Adds no menu entries, but succeeds and reports an offset, as the application object does too.
  HRESULT InstallFolderMenus(sh::HMENU, uint32_t, uint32_t, uint32_t* offset) override {
    *offset = 0x8000;
    return S_OK;
  }
  HRESULT GetFolderString(uint32_t, char*, uint32_t) override { return com::E_NOTIMPL; }
  HRESULT OnFolderCommand(sh::HWND, uint32_t command, sh::LPARAM, bool*) override {
    commands.push_back(command);
    return S_OK;
  }
  HRESULT InvalidateContent() override {
    ++invalidations;
    return S_OK;
  }
  HRESULT GetToolbarButtons(sh::TBBUTTON** buttons, uint32_t* count, int, int, uint32_t, uint32_t*) override {
    *buttons = nullptr;
    *count = 0;
    return com::E_NOTIMPL;
  }
  // The colours are written only when the answer is S_OK; with other answers the caller's values
  // stay as they were.
  HRESULT GetItemColors(sh::LPCITEMIDLIST, int, Ferovan::COLORREF* text, Ferovan::COLORREF* back) override {
    if (item_colors == S_OK) *text = 0x11, *back = 0x12;
    return item_colors;
  }
  // Weight, rule and italic are written whatever the answer is, whereas the result is set only
  // with S_OK. A test can so check that a caller heeds the answer before using the fields.
  HRESULT OnCustomDraw(Ferovan::NMLVCUSTOMDRAW* draw, sh::LPCITEMIDLIST, intptr_t* result) override {
    if (draw_answer == S_OK) *result = draw_result;
    draw->lfWeight = draw_weight;
    draw->fDrawRule = draw_rule;
    draw->lfItalic = draw_italic;
    return draw_answer;
  }
  HRESULT GetViewStateStream(uint32_t, com::IStream** out) override {
    *out = nullptr;
    return com::E_FAIL;  // the browser's stream serves
  }
  // Uses other values than GetItemColors (0x21 and 0x22 against 0x11 and 0x12), so a test can tell
  // which of the two calls supplied a colour.
  HRESULT GetSubItemColors(sh::LPCITEMIDLIST, int, int, uint32_t, Ferovan::COLORREF* text,
                           Ferovan::COLORREF* back) override {
    if (sub_colors == S_OK) *text = 0x21, *back = 0x22;
    return sub_colors;
  }
  HRESULT GetInfoTip(sh::LPCITEMIDLIST item, char* buffer, uint32_t size) override {
    std::snprintf(buffer, size, "tip of %s", item_name(item).c_str());
    return S_OK;
  }

  // Not in name order, so a sorted list (alpha, beta, gamma) differs from the order of
  // enumeration.
  std::vector<std::string> names = {"beta", "alpha", "gamma"};
  size_t compare_chars = 0;  // CompareIDs compares the names' first characters only (0: whole names)
  int compares = 0;          // the CompareIDs calls so far
  HRESULT sort_keys = com::E_NOTIMPL;  // GetSortKeys' answer (S_OK: keys by name)
  int key_calls = 0;                   // the GetSortKeys calls so far
  int columns = 3;
  ULONG attributes = sh::SFGAO_CANRENAME | sh::SFGAO_CANDELETE;
  int invalidations = 0;
  std::string cell_suffix;  // appended to every cell's text
  int cells_asked = 0;      // GetListViewItem calls
  bool cells_fail = false;  // GetListViewItem fails
  std::string failing;      // the item whose cells GetListViewItem fails
  HRESULT row_cells = com::E_NOTIMPL;  // GetRowCells' answer (S_OK: the cells)
  int row_calls = 0;                   // the GetRowCells calls so far
  // Custom-draw answers: OnCustomDraw (with its result), sub-item and item colours.
  HRESULT draw_answer = com::E_NOTIMPL, sub_colors = com::E_NOTIMPL, item_colors = com::E_NOTIMPL;
  intptr_t draw_result = 0;
  int32_t draw_weight = 0;  // the font weight OnCustomDraw answers
  bool draw_rule = false;   // whether OnCustomDraw asks for a rule
  bool draw_italic = false; // whether OnCustomDraw asks for the italic font
  std::vector<uint32_t> commands;
  std::vector<std::u16string> renamed;
  ComPtr<FakeMenu> menu = frvtools::testing::make_fake<FakeMenu>();
  ComPtr<FakeData> data = frvtools::testing::make_fake<FakeData>();
  // The drop target its CreateViewObject makes (null: none) and the owner window it was given;
  // the one GetUIObjectOf gives for an item (null: item_drop_answer).
  ComPtr<FakeDrop> own_drop;
  sh::HWND drop_owner = 0;
  ComPtr<FakeDrop> item_drop;
  HRESULT item_drop_answer = com::E_NOINTERFACE;
};

// The browser: a frame window, the shell's menu skeleton, a toolbar and a status bar, and the
// view-state record kept as bytes (every write opens a fresh stream).
class FakeBrowser : public com::ComObject<FakeBrowser, sh::IShellBrowser> {
 public:
  HRESULT query(REFIID riid, void** ppv) {
    auto* self = static_cast<sh::IShellBrowser*>(this);
    return com::qi_lookup({{&com::IUnknown::iid, self}, {&sh::IOleWindow::iid, self}, {&sh::IShellBrowser::iid, self}},
                          riid, ppv);
  }
  // Without a window the call still succeeds and gives 0, so callers have to look at the handle
  // and not just at the result.
  HRESULT GetWindow(sh::HWND* window) override {
    *window = has_window ? frame.handle() : 0;
    return S_OK;
  }
  HRESULT ContextSensitiveHelp(com::BOOL) override { return com::E_NOTIMPL; }
  // Builds five popups, each with its own submenu and found by its id. Only the View menu has
  // entries; the others start out empty. The group widths are left unwritten.
  HRESULT InsertMenusSB(sh::HMENU shared, sh::OLEMENUGROUPWIDTHS*) override {
    for (unsigned id : {sh::FCIDM_MENU_FILE, sh::FCIDM_MENU_EDIT, sh::FCIDM_MENU_VIEW, sh::FCIDM_MENU_TOOLS,
                        sh::FCIDM_MENU_HELP}) {
      auto sub = std::make_shared<ui::Menu>();
      if (id == sh::FCIDM_MENU_VIEW) {
        sub->append(ui::MenuItem::command(0xA001, "&Refresh"));
        ui::MenuItem sep = ui::MenuItem::make_separator();
        // The separator gets an id so that code merging its own entries can find this place in the
        // View menu by id instead of by position.
        sep.id = sh::FCIDM_MENU_VIEW_SEP_OPTIONS;
        sub->append(sep);
        sub->append(ui::MenuItem::command(0xA002, "&Options..."));
      }
      shared->append(ui::MenuItem::popup("menu", sub, id));
    }
    return S_OK;
  }
  // Keeps the menu itself and no copy, so tests see the state it has when they look, including
  // changes made after this call.
  HRESULT SetMenuSB(sh::HMENU shared, void*, sh::HWND) override {
    menu = shared;
    return S_OK;
  }
  HRESULT RemoveMenusSB(sh::HMENU) override {
    ++removed_menus;
    return S_OK;
  }
  // Stored as UTF-8, which lets tests compare with plain string literals. Each text is appended,
  // so the order of the updates can be checked.
  HRESULT SetStatusTextSB(const com::WCHAR* text) override {
    status.push_back(com::utf16_to_utf8(text));
    return S_OK;
  }
  HRESULT EnableModelessSB(com::BOOL) override { return com::E_NOTIMPL; }
  HRESULT TranslateAcceleratorSB(sh::MSG*, uint16_t) override { return com::E_NOTIMPL; }
  HRESULT BrowseObject(sh::LPCITEMIDLIST pidl, uint32_t flags) override {
    // The list's bytes are copied, since the caller may free its list as soon as the call returns.
    // browsed and browse_flags grow together: the same index belongs to the same call.
    browsed.emplace_back(reinterpret_cast<const uint8_t*>(pidl),
                         reinterpret_cast<const uint8_t*>(pidl) + sh::idlist_size(pidl));
    browse_flags.push_back(flags);
    return S_OK;
  }
  HRESULT GetViewStateStream(com::DWORD mode, com::IStream** out) override {
    *out = nullptr;
    ComPtr<com::IStream> stream;
    if (com::FAILED(com::CreateMemoryStream(stream.put()))) return com::E_FAIL;
    // Reading hands out a new stream filled from `state`, and an empty `state` counts as no record
    // and fails. Any other mode gets an empty stream. What is written never flows back into
    // `state`; a test that wants to reload it must copy written_bytes() there.
    if (mode == frvlistpane::kStgmRead) {
      if (state.empty()) return com::E_FAIL;
      ULONG done = 0;
      stream->Write(state.data(), static_cast<ULONG>(state.size()), &done);
      // Writing leaves the position at the end, so without going back to the start the reader
      // would find no data.
      stream->Seek(0, 0, nullptr);
    } else {
      // A second reference is kept here, so the bytes can still be read after the caller has
      // released its stream. Opening again for writing replaces the record.
      written = stream;
    }
    *out = stream.detach();
    return S_OK;
  }
  // The bytes of the last written record.
  std::vector<uint8_t> written_bytes() {
    std::vector<uint8_t> b;
    // Nothing was opened for writing yet, which gives the same empty result as a stream that was
    // opened but never written to.
    if (!written) return b;
    uint64_t size = 0;
    written->Stat(&size);
    b.resize(size);
    // The writer left the position at the end of its data. Reading moves the shared position, so
    // call this once the writing is done.
    written->Seek(0, 0, nullptr);
    ULONG done = 0;
    written->Read(b.data(), static_cast<ULONG>(size), &done);
    return b;
  }
  // The toolbar always has the fixed handle 77, while the tree is there only if the test sets
  // `tree`. For other ids the window is 0, yet the call succeeds.
  HRESULT GetControlWindow(uint32_t id, sh::HWND* window) override {
    *window = id == sh::FCW_TOOLBAR ? 77 : id == sh::FCW_TREE ? tree : 0;
    return S_OK;
  }
  // Adding bitmaps answers 100 for the small standard images and 200 for others, so the image
  // index of a button shows which set it was counted from. `result` is written for bitmaps and
  // rectangles only, and must not be null for those.
  HRESULT SendControlMsg(uint32_t, uint32_t msg, sh::WPARAM wparam, sh::LPARAM lparam, sh::LPARAM* result) override {
    if (msg == sh::TB_ADDBITMAP) {
      *result = reinterpret_cast<const sh::TBADDBITMAP*>(lparam)->nID == sh::IDB_STD_SMALL_COLOR ? 100 : 200;
    } else if (msg == sh::TB_ENABLEBUTTON) {
      // wparam is the button's command id and lparam its new state. Changes are appended, so the
      // last entry for an id holds its current state.
      enabled.push_back({static_cast<int>(wparam), lparam != 0});
    } else if (msg == sh::TB_GETRECT) {
      *reinterpret_cast<ui::Rect*>(lparam) = ui::Rect{10, 0, 30, 20};
      *result = 1;
    }
    return S_OK;
  }
  HRESULT QueryActiveShellView(sh::IShellView**) override { return com::E_NOTIMPL; }
  HRESULT OnViewWindowActive(sh::IShellView*) override {
    ++activations;
    return S_OK;
  }
  HRESULT SetToolbarItems(sh::TBBUTTON* buttons, uint32_t count, uint32_t) override {
    // A call without buttons is ignored, so the last real toolbar stays readable after the view
    // has cleared its own.
    if (count) toolbar.assign(buttons, buttons + count);
    return S_OK;
  }

  ui::Window frame{"Browser"};
  bool has_window = true;
  sh::HWND tree = 0;
  sh::HMENU menu = nullptr;
  int removed_menus = 0;
  int activations = 0;  // OnViewWindowActive
  std::vector<std::string> status;
  std::vector<sh::TBBUTTON> toolbar;
  std::vector<std::pair<int, bool>> enabled;
  std::vector<uint8_t> state;  // the stored view-state record
  std::vector<std::vector<uint8_t>> browsed;
  std::vector<uint32_t> browse_flags;
  ComPtr<com::IStream> written;
};

// The application object: its menus carry offset 0x8000; records its commands.
class FakeAppUI : public com::ComObject<FakeAppUI, Ferovan::IFrvAppUI> {
 public:
  HRESULT query(REFIID riid, void** ppv) { return com::qi_lookup({com::qi_entry<Ferovan::IFrvAppUI>(this)}, riid, ppv); }
  HRESULT InstallAppMenus(sh::HMENU, uint32_t, uint32_t, uint32_t* offset) override {
    *offset = 0x8000;
    return S_OK;
  }
  // Gives the same text for each id, so a test can recognise text that came from the application
  // object.
  HRESULT GetAppString(uint32_t, char* buffer, int size) override {
    std::snprintf(buffer, static_cast<size_t>(size), "app");
    return S_OK;
  }
  HRESULT OnAppCommand(sh::HWND, uint32_t command, sh::LPARAM, bool*) override {
    commands.push_back(command);
    return S_OK;
  }
  HRESULT GetAppToolbarButtons(sh::TBBUTTON**, uint32_t*, int, int, uint32_t, uint32_t*) override {
    return com::E_NOTIMPL;
  }
  std::vector<uint32_t> commands;
};

// An enumeration that is empty from the start: the first Next gives no element and S_FALSE, which
// ends the caller's loop at once.
class NoConnections : public com::ComObject<NoConnections, signon::IEnumConnection> {
 public:
  HRESULT query(REFIID riid, void** ppv) { return com::qi_lookup({com::qi_entry<signon::IEnumConnection>(this)}, riid, ppv); }
  HRESULT Clone(signon::IEnumConnection**) override { return com::E_NOTIMPL; }
  HRESULT Next(ULONG, com::IUnknown**, ULONG* fetched) override {
    *fetched = 0;
    return com::S_FALSE;
  }
  HRESULT Reset() override { return S_OK; }
  HRESULT Skip(ULONG) override { return S_OK; }
};

// The connection manager: counts LogoffAll, the last step of closing the process's connections.
class FakeManager : public com::ComObject<FakeManager, signon::IConnectionManager> {
 public:
  HRESULT query(REFIID riid, void** ppv) { return com::qi_lookup({com::qi_entry<signon::IConnectionManager>(this)}, riid, ppv); }
  HRESULT GetConnection(signon::ConnectionDescriptor*, com::IUnknown**) override { return com::E_NOTIMPL; }
  // detach passes the new enumerator's only reference to the caller, who has to release it.
  HRESULT EnumConnections(signon::IEnumConnection** out) override {
    *out = frvtools::testing::make_fake<NoConnections>().detach();
    return S_OK;
  }
  HRESULT LogoffAll(uint32_t, int32_t*) override {
    ++logoffs;
    return S_OK;
  }
  int logoffs = 0;
};

// A popup host that keeps a copy of every tracked menu.
class MenuHost : public ui::ScriptedHost {
 public:
  unsigned track_popup(const ui::Menu& menu, ui::Point at, ui::Handle owner, unsigned tpm,
                       const ui::Rect* exclude) override {
    // The copy is made before the menu is shown, because the menu belongs to the caller and may be
    // changed or destroyed once tracking ends. The choice itself is left to ScriptedHost.
    menus.push_back(menu.clone());
    return ScriptedHost::track_popup(menu, at, owner, tpm, exclude);
  }
  std::vector<std::shared_ptr<ui::Menu>> menus;
};

// The class id under which the fixture registers its application object, so that code creating
// that class gets FakeAppUI.
inline constexpr com::CLSID kRootClass = com::make_guid("A307142C-06BD-11D3-AD86-00E02935D8C8");

class ViewTest : public ::testing::Test {
 protected:
  // The registry is switched to the memory store first and the cached options dropped after that,
  // so options are next read from the memory store. The fixture's members, with their class
  // registrations, already exist at this point.
  void SetUp() override {
    platform::registry::testing::use_memory_store();
    frvtools::testing::reset_options_cache();
  }
  // Runs before the members below are destroyed, so the process-wide state is reset while the host
  // and the fake systems are still alive. Without these resets, state would leak into the next
  // test of the same process.
  void TearDown() override {
    sh::set_drag_loop({});
    frvtools::testing::reset_change_notify();
    frvtools::testing::reset_current_systems();
    frvtools::testing::reset_options_cache();
  }

  // A view of `folder` created by class id, initialised and with its window made in `browser`.
  ComPtr<CShellListView> open(FakeFolder* f, FakeBrowser* b, HRESULT* result = nullptr, uint32_t flags = 0) {
    ComPtr<Ferovan::IFrvShellView> view;
    // The view is created through its class id and not with a direct constructor call, so the
    // module's class registration is exercised too.
    EXPECT_EQ(com::CoCreateInstance(frvlistpane::CLSID_FrvShellListView, nullptr, com::CLSCTX_INPROC_SERVER,
                                    Ferovan::IFrvShellView::iid, view.put_void()),
              S_OK);
    // EXPECT_EQ does not end the function, so a failed creation has to be caught here before the
    // pointer is used.
    if (!view) return {};
    // The view must know its folder and the folder's list before its window is created, because
    // creating the window is what fills the list.
    EXPECT_EQ(view->Initialize(f, as_list(kFolderList)), S_OK);
    const auto details = frvlistpane::VidFromViewMode(4);
    sh::RECT rect{0, 0, 400, 300};
    sh::HWND window = 0;
    // A caller that passes `result` judges the code itself, as a test of a failing creation would;
    // otherwise anything but S_OK fails the test. The view is returned in both cases, even when it
    // has no window.
    HRESULT hr = view->CreateViewWindow3(b, nullptr, 0, 0xFFFFFFFF, flags, 0, &details, &rect, &window);
    if (result) {
      *result = hr;
    } else {
      EXPECT_EQ(hr, S_OK);
    }
    // The reference moves from one pointer to the other: detach gives it up and attach takes it
    // over without adding another. The downcast holds because this class id creates a
    // CShellListView.
    return ComPtr<CShellListView>::attach(static_cast<CShellListView*>(view.detach()));
  }

  // The rows' column-0 texts in display order.
  static std::vector<std::string> rows(CShellListView& view) {
    std::vector<std::string> out;
    for (int i = 0; i < view.list()->count(); ++i) out.push_back(view.list()->item_text(i, 0));
    return out;
  }

  // The order of these members matters. The host must exist before the scope that refers to it,
  // and as members are destroyed in reverse, the scope ends first.
  MenuHost host_;
  ui::HostScope host_scope_{host_};
  ComPtr<FakeFolder> folder_ = frvtools::testing::make_fake<FakeFolder>();
  ComPtr<FakeBrowser> browser_ = frvtools::testing::make_fake<FakeBrowser>();
  ComPtr<FakeAppUI> app_ = frvtools::testing::make_fake<FakeAppUI>();
  ComPtr<frvtools::testing::FakeSystemStore> store_ = frvtools::testing::make_fake<frvtools::testing::FakeSystemStore>();
  ComPtr<FakeManager> manager_ = frvtools::testing::make_fake<FakeManager>();
  // The registrations come after the objects they refer to, so those exist when they are
  // registered and are still alive when the registrations end.
  frvtools::testing::FakeClassRegistration app_class_{kRootClass, static_cast<Ferovan::IFrvAppUI*>(app_.get())};
  frvtools::testing::FakeClassRegistration store_class_{systems::CLSID_SystemStore, store_->unknown()};
  frvtools::testing::FakeClassRegistration manager_class_{signon::CLSID_ConnectionManager,
                                                          static_cast<signon::IConnectionManager*>(manager_.get())};
};

}  // namespace listpane_test
