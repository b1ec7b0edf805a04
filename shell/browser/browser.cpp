/*
 * Runs the windows that browse the shell namespace, each with a tree of folders, the view of one
 * folder, a menu bar, a toolbar and a status text. Steps to another folder, from a command, a key,
 * a tree node or a view's own request, end in one navigation that makes the new view before the
 * old one is torn down. The application object owns the windows and hooks them to the shell's
 * process-wide services for the desktop folder, execution, change notices and closing. Calls into
 * views and menus can come back and close the window, so the longer operations first take a
 * reference to it and test again whether it is open.
 */
#include "zltbrowser/browser.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <cstdio>
#include <cstring>

#include "ferovan/item_menu.h"
#include "frvtools/closing.h"
#include "frvtools/error.h"
#include "frvtools/notify.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "platform/com/runtime.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/execute.h"
#include "platform/shell/notify.h"
#include "platform/shell/strret.h"
#include "platform/shell/toolbar.h"
#include "signon/interfaces.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "zltbrowser/texts.h"
#include "zltbrowser_res.h"

namespace zlt {

namespace shell = platform::shell;
using platform::com::ComPtr;
using platform::com::E_FAIL;
using platform::com::E_INVALIDARG;
using platform::com::E_NOTIMPL;
using platform::com::E_OUTOFMEMORY;
using platform::com::E_POINTER;
using platform::com::FAILED;
using platform::com::S_FALSE;
using platform::com::S_OK;
using platform::com::SUCCEEDED;
using platform::ui::Menu;
using platform::ui::MenuItem;

namespace {

// A list whose size is reported as 0 becomes the two zero bytes of a bare terminator, the same
// bytes the tree's root carries. Comparing byte vectors thus treats an empty list and the desktop
// as one.
std::vector<uint8_t> list_bytes(LPCITEMIDLIST list) {
  const size_t size = shell::idlist_size(list);
  if (size == 0) return {0, 0};
  const auto* b = reinterpret_cast<const uint8_t*>(list);
  return {b, b + size};
}

// The terminator of the first list goes and that of the child ends the result: 22 bytes joined
// with 12 give 20 + 12 = 32. The first list must hold at least its two-byte terminator, or the end
// of the copied range would lie before its start.
std::vector<uint8_t> join_lists(const std::vector<uint8_t>& a, LPCITEMIDLIST child) {
  std::vector<uint8_t> out(a.begin(), a.end() - 2);
  auto rest = list_bytes(child);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// Every failure yields an empty text, so a caller cannot tell an item without a name from one
// whose folder did not answer.
std::string display_name(shell::IShellFolder* folder, LPCITEMIDLIST item, uint32_t flags) {
  shell::STRRET s;
  if (!folder || FAILED(folder->GetDisplayNameOf(item, flags, &s))) return {};
  char buffer[shell::MAX_PATH];
  if (FAILED(shell::StrRetToBufA(&s, item, buffer, sizeof buffer))) return {};
  return buffer;
}

// The browser's popups carry the shell's group ids, so the views' merging finds them.
std::shared_ptr<Menu> make_own_menu() {
  auto menu = std::make_shared<Menu>();
  auto file = std::make_shared<Menu>();
  file->append(MenuItem::command(kCmdNewWindow, host_text(HostText::NewWindow)));
  file->append(MenuItem::make_separator());
  file->append(MenuItem::command(kCmdClose, host_text(HostText::Close)));
  auto view = std::make_shared<Menu>();
  // A separator with an id, made by giving the id to a plain one, so that it can be found as a
  // place in the View popup.
  MenuItem options = MenuItem::make_separator();
  options.id = shell::FCIDM_MENU_VIEW_SEP_OPTIONS;
  view->append(options);
  view->append(MenuItem::command(kCmdBack, host_text(HostText::Back)));
  view->append(MenuItem::command(kCmdUp, host_text(HostText::UpOneLevel)));
  view->append(MenuItem::command(kCmdRefresh, host_text(HostText::Refresh)));
  menu->append(MenuItem::popup(host_text(HostText::File), file, shell::FCIDM_MENU_FILE));
  // Edit, Tools and Help start without entries, since the browser has no commands of its own for
  // them. They still stand in the bar because a view looks for the popups by their ids.
  menu->append(MenuItem::popup(host_text(HostText::Edit), std::make_shared<Menu>(), shell::FCIDM_MENU_EDIT));
  menu->append(MenuItem::popup(host_text(HostText::View), view, shell::FCIDM_MENU_VIEW));
  menu->append(MenuItem::popup(host_text(HostText::Tools), std::make_shared<Menu>(), shell::FCIDM_MENU_TOOLS));
  menu->append(MenuItem::popup(host_text(HostText::Help), std::make_shared<Menu>(), shell::FCIDM_MENU_HELP));
  return menu;
}

// Must name the same ids as make_own_menu. RemoveMenusSB knows the browser's popups by this test,
// so a popup added there and not here would stay behind in the shared menu.
bool is_own_popup(unsigned id) {
  return id == shell::FCIDM_MENU_FILE || id == shell::FCIDM_MENU_EDIT || id == shell::FCIDM_MENU_VIEW ||
         id == shell::FCIDM_MENU_TOOLS || id == shell::FCIDM_MENU_HELP;
}

constexpr int kButtonWidth = 24, kSeparatorWidth = 8, kButtonHeight = 22;

// The child of `node` on the way to `want`: the one whose bytes (without terminator) start it.
TreeNode* child_on_the_way(TreeNode& node, const std::vector<uint8_t>& want) {
  for (auto& c : node.children) {
    const size_t body = c->list.size() - 2;
    // The length test comes first because std::equal reads as many bytes of want as the child's
    // body has. With a child list of 22 bytes the body is 20, and want needs at least 22. An item
    // starts with its own size, so equal bytes mean equal whole items and not just a similar
    // beginning.
    if (want.size() >= body + 2 && std::equal(c->list.begin(), c->list.end() - 2, want.begin())) return c.get();
  }
  return nullptr;
}

}  // namespace

// The enumerator's number is the id of the string in the module's resources, so the values of
// HostText and the resource table must stay in step.
std::string host_text(HostText which, std::initializer_list<std::string> inserts) {
  return platform::ui::with_inserts(
      platform::ui::load_string(platform::ui::ResourceRef{&zltbrowser_resources()}, static_cast<int>(which)), inserts);
}

namespace {
// One value for all windows of the process, 30 seconds until set_action_bound replaces it.
std::chrono::milliseconds g_action_bound{30000};
}  // namespace

std::chrono::milliseconds action_bound() { return g_action_bound; }
void set_action_bound(std::chrono::milliseconds bound) { g_action_bound = bound; }

// Names the current system and its address where both can be had. Without a current system, for an
// offline one or for one with an empty address the general text is returned, so the message has no
// gap where an address should stand.
std::string not_answering_text() {
  ComPtr<systems::ISystem> system;
  systems::SYSTEMINFO info{};
  if (FAILED(FrvGetCurrentSystem(system.put())) || !system || FAILED(system->GetSystemInfo(&info)) ||
      info.conntype == systems::CONNTYPE_OFFLINE)
    return host_text(HostText::NotAnswering);
  // The fields are arrays of fixed size. The loop stops at a zero or at the end of the array, so a
  // field filled to its last character is read correctly too.
  auto text_of = [](const auto& field) {
    std::u16string wide;
    for (size_t i = 0; i < std::size(field) && field[i]; ++i) wide.push_back(field[i]);
    return platform::com::utf16_to_utf8(wide);
  };
  // The system's address on its road: the number a dial-up line dials; a V.24 line has none.
  const std::string address = info.conntype == systems::CONNTYPE_INTS0  ? text_of(info.ints0param.szCallNum)
                              : info.conntype == systems::CONNTYPE_ISDN ? text_of(info.isdnparam.szCallNum)
                              : info.conntype == systems::CONNTYPE_V24  ? std::string()
                                                                        : text_of(info.ethernetparam.szIpAddr);
  if (address.empty()) return host_text(HostText::NotAnswering);
  return host_text(HostText::SystemNotAnswering, {text_of(info.szName), address});
}

std::string open_failure_text(const std::string& name, HRESULT hr) {
  char code[16];
  // A failing HRESULT is negative. The cast to unsigned prints its bit pattern, as in 0x80004005,
  // which with its terminator takes 11 of the 16 characters.
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
  return host_text(HostText::CannotOpen, {name, FrvErrorMessage(hr), code});
}

// Two lists with the same bytes share one key, and a folder whose item bytes change starts with a
// new key and no saved state. Changing the hash or its format would cut users off from the states
// already stored.
std::string view_state_key(LPCITEMIDLIST list) {
  // FNV-1a over the list's bytes: stable across runs and machines.
  uint64_t hash = 0xcbf29ce484222325ull;
  for (uint8_t b : list_bytes(list)) {
    hash ^= b;
    hash *= 0x100000001b3ull;
  }
  // Sixteen hexadecimal digits for the 64 bits and one place for the terminator.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  // Appended to a named string: gcc 12 warns of a false bound in operator+ on a temporary.
  std::string key(kViewStateKey);
  key += '\\';
  key += text;
  return key;
}

// The index follows the shell's convention: 0 and above is a position in the module's icon table,
// below 0 is the negated resource id. So 2 takes the third icon, and -5 the icon with id 5
// wherever it stands. A file without the exported function, a position past the end or an unknown
// id gives an empty reference.
platform::ui::IconRef icon_at_location(const std::string& file, int index, int size) {
  using ResourcesFn = const platform::ui::ModuleResources* (*)();
  auto fn = reinterpret_cast<ResourcesFn>(platform::com::module_symbol(file, "FrvModuleResources"));
  const platform::ui::ModuleResources* module = fn ? fn() : nullptr;
  if (!module) return {};
  if (index >= 0) {
    if (static_cast<size_t>(index) >= module->icons.size()) return {};
    return platform::ui::IconRef{platform::ui::ResourceRef{module}, module->icons[static_cast<size_t>(index)].id, size};
  }
  for (const platform::ui::IconRes& r : module->icons)
    if (r.id == -index) return platform::ui::IconRef{platform::ui::ResourceRef{module}, r.id, size};
  return {};
}

// The first icon is for the closed folder, the second for the open one. An empty pair is a valid
// answer, meaning that the folder offers no icon for the item.
std::pair<platform::ui::IconRef, platform::ui::IconRef> item_icons(shell::IShellFolder* folder, LPCITEMIDLIST child) {
  std::pair<platform::ui::IconRef, platform::ui::IconRef> icons;
  ComPtr<shell::IExtractIconA> extract;
  LPCITEMIDLIST one[] = {child};
  if (!folder || FAILED(folder->GetUIObjectOf(0, 1, one, shell::IExtractIconA::iid, nullptr, extract.put_void())) ||
      !extract)
    return icons;
  for (uint32_t flags : {0u, shell::GIL_OPENICON}) {
    char file[shell::MAX_PATH] = {};
    int32_t index = 0;
    uint32_t out_flags = 0;
    if (FAILED(extract->GetIconLocation(flags, file, sizeof file, &index, &out_flags))) continue;
    // The extractor fills the buffer, so the last byte is set to zero before the file name is read
    // as text.
    file[sizeof file - 1] = '\0';
    (flags ? icons.second : icons.first) = icon_at_location(file, index);
  }
  // Folders without a picture of their own for the open state keep the closed one instead of
  // showing none.
  if (icons.second.id == 0) icons.second = icons.first;
  return icons;
}

// ---------------------------------------------------------------------------------------------
// Tree pane

TreePane::TreePane(shell::IShellFolder* desktop) {
  // The reference added here is the one desktop_ takes over, so the caller keeps its own. With a
  // null desktop the pane still has its root node, but bind then fails.
  if (desktop) desktop->AddRef();
  desktop_ = ComPtr<shell::IShellFolder>::attach(desktop);
  root_.list = {0, 0};
  root_.name = host_text(HostText::Desktop);
}

// The caller owns the folder returned and must release it. The output is cleared before anything
// can fail, so no stale pointer is left in it.
HRESULT TreePane::bind(LPCITEMIDLIST list, shell::IShellFolder** out) const {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!desktop_) return E_FAIL;
  // The empty list stands for the desktop itself. It is answered directly, because BindToObject is
  // for reaching an item below the folder it is called on.
  if (shell::item_cb(list) == 0) {
    desktop_->AddRef();
    *out = desktop_.get();
    return S_OK;
  }
  return desktop_->BindToObject(list, nullptr, shell::IShellFolder::iid, reinterpret_cast<void**>(out));
}

// Fills the caller's vector and leaves the node's own children alone, so that expand and
// apply_change can drop a failed reading without having lost what was shown.
HRESULT TreePane::read_children(TreeNode& node, std::vector<std::unique_ptr<TreeNode>>& out) {
  ComPtr<shell::IShellFolder> folder;
  HRESULT hr = bind(node.pidl(), folder.put());
  if (FAILED(hr)) return hr;
  ComPtr<shell::IEnumIDList> items;
  hr = folder->EnumObjects(0, shell::SHCONTF_FOLDERS, items.put());
  if (FAILED(hr)) return hr;
  if (!items) return S_OK;  // S_FALSE: nothing to show
  shell::LPITEMIDLIST child = nullptr;
  platform::com::ULONG got = 0;
  while (items->Next(1, &child, &got) == S_OK && got == 1) {
    LPCITEMIDLIST one[] = {child};
    // Goes in as the question and comes back as the answer: the folder clears the bits that do not
    // hold for the item.
    platform::com::ULONG attributes = shell::SFGAO_FOLDER | shell::SFGAO_HASSUBFOLDER;
    const bool known = SUCCEEDED(folder->GetAttributesOf(1, one, &attributes));
    // An item whose attributes cannot be read stays in the tree and is taken to have children.
    // Expanding it later settles the matter, while leaving it out would hide a folder for good.
    if (!known || (attributes & shell::SFGAO_FOLDER)) {
      auto n = std::make_unique<TreeNode>();
      n->list = join_lists(node.list, child);
      n->name = display_name(folder.get(), child, shell::SHGDN_INFOLDER);
      std::tie(n->icon, n->open_icon) = item_icons(folder.get(), child);
      n->has_children = !known || (attributes & shell::SFGAO_HASSUBFOLDER);
      // A plain pointer is enough because the parent owns its children. The nodes live on the
      // heap, so moving the vector that holds them does not change their addresses.
      n->parent = &node;
      out.push_back(std::move(n));
    }
    shell::free_list(child);
  }
  return S_OK;
}

// The children are read into a local vector first. When that fails the node stays collapsed and
// keeps its mark for children, so it can be tried again. On success the mark is corrected by what
// was really found, which may be nothing.
HRESULT TreePane::expand(TreeNode& node) {
  if (node.expanded) return S_OK;
  std::vector<std::unique_ptr<TreeNode>> children;
  HRESULT hr = read_children(node, children);
  if (FAILED(hr)) return hr;
  node.children = std::move(children);
  node.has_children = !node.children.empty();
  node.expanded = true;
  return S_OK;
}

// Destroys the whole sub-tree, so pointers to nodes below this one must not be used afterwards.
// The mark for children stays as it is, and the next expand reads the folder afresh.
void TreePane::collapse(TreeNode& node) {
  node.children.clear();
  node.expanded = false;
}

// Goes down through the children already loaded and asks no folder. Null therefore means that the
// node is not loaded, not that the folder does not exist. The reveal method is the one that loads
// what is missing on the way.
TreeNode* TreePane::find(LPCITEMIDLIST list) {
  const auto want = list_bytes(list);
  TreeNode* node = &root_;
  while (node) {
    if (node->list == want) return node;
    node = child_on_the_way(*node, want);
  }
  return nullptr;
}

TreeNode* TreePane::reveal(LPCITEMIDLIST list) {
  const auto want = list_bytes(list);
  TreeNode* node = &root_;
  while (node && node->list != want) {
    // Does nothing for a node already expanded. A folder created since then is therefore not found
    // here until a change notice has had its parent read again.
    if (FAILED(expand(*node))) return nullptr;
    node = child_on_the_way(*node, want);
  }
  return node;
}

// Works out which loaded folders a change touches and reads these again. Folders that are not
// loaded or not expanded need nothing, as their children are read when they are opened.
void TreePane::apply_change(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) {
  const auto ev = static_cast<uint32_t>(event);
  std::vector<TreeNode*> reread;
  // A change names the item, but the folder to read again is the one that lists it. The desktop
  // has no parent and gives null, which the loop below skips.
  auto parent_of = [&](LPCITEMIDLIST item) -> TreeNode* {
    if (shell::item_cb(item) == 0) return nullptr;
    shell::LPITEMIDLIST parent = shell::parent_list(item);
    TreeNode* n = parent ? find(parent) : nullptr;
    shell::free_list(parent);
    return n;
  };
  if (ev & (shell::SHCNE_MKDIR | shell::SHCNE_RMDIR | shell::SHCNE_RENAMEFOLDER | shell::SHCNE_UPDATEITEM)) {
    reread.push_back(parent_of(item1));
    // A rename carries the old list and the new one. Their parents differ when the folder has
    // moved, and then both have to be read.
    if (ev & shell::SHCNE_RENAMEFOLDER) reread.push_back(parent_of(item2));
  }
  // Here the item is itself the folder whose contents changed, so its own node is taken and not
  // its parent's.
  if (ev & shell::SHCNE_UPDATEDIR) reread.push_back(find(item1));
  // A rename within one folder enters the same parent twice. Sorting and dropping duplicates keeps
  // that folder from being asked twice.
  std::sort(reread.begin(), reread.end());
  reread.erase(std::unique(reread.begin(), reread.end()), reread.end());
  for (TreeNode* node : reread) {
    if (!node || !node->expanded) continue;
    std::vector<std::unique_ptr<TreeNode>> fresh;
    // A folder that cannot be read now keeps the children it has, so a passing failure does not
    // empty the branch.
    if (FAILED(read_children(*node, fresh))) continue;
    // Children that are still there keep their own loaded sub-trees.
    for (auto& f : fresh) {
      // The old node takes the place of the new one with the same bytes, so its address, its
      // parent and its expanded state survive, and the name and icons come from the new reading. A
      // place already moved from is null, hence the test. Nodes left without a match are destroyed
      // when the vector is replaced.
      for (auto& old : node->children) {
        if (old && old->list == f->list) {
          old->name = f->name;
          old->icon = f->icon;
          old->open_icon = f->open_icon;
          // For an expanded node its loaded children decide. For a collapsed one the folder's
          // fresh answer does.
          old->has_children = old->expanded ? !old->children.empty() : f->has_children;
          f = std::move(old);
          break;
        }
      }
    }
    node->children = std::move(fresh);
    node->has_children = !node->children.empty();
  }
}

// ---------------------------------------------------------------------------------------------
// Browser window

Browser::Browser(BrowserApp& app, shell::IShellFolder* desktop) : app_(&app), tree_(desktop) {
  // The menu and the title come before the registration below, whose callbacks can ask for the
  // title from then on. These callbacks hold a plain pointer to the window, so they must be
  // removed before it is gone, which close and the destructor see to.
  own_menu_ = make_own_menu();
  update_title();
  window_cookie_ = shell::add_namespace_window({[this] { return title(); }, [this](bool force) {
                                                  ComPtr<Browser> hold = self_ref();
                                                  return close(force);
                                                }});
}

Browser::~Browser() {
  // After close the cookie is 0. This branch is for a window that is released without having been
  // closed.
  if (window_cookie_) shell::remove_namespace_window(window_cookie_);
}

HRESULT Browser::query(platform::com::REFIID riid, void** ppv) {
  return platform::com::qi_lookup({platform::com::qi_entry<shell::IShellBrowser>(this),
                                   {&shell::IOleWindow::iid, static_cast<shell::IOleWindow*>(this)}},
                                  riid, ppv);
}

HRESULT Browser::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = frame_.handle();
  return *window ? S_OK : E_FAIL;
}

HRESULT Browser::ContextSensitiveHelp(platform::com::BOOL) { return E_NOTIMPL; }

HRESULT Browser::InsertMenusSB(shell::HMENU shared, shell::OLEMENUGROUPWIDTHS* widths) {
  if (!shared) return E_INVALIDARG;
  for (const MenuItem& item : own_menu_->items()) {
    MenuItem copy = item;
    // The popup is cloned because a copied item would share it. The entries a view merges in would
    // otherwise land in the browser's own menu and stay there after the view is gone.
    if (item.submenu) copy.submenu = item.submenu->clone();
    shared->append(std::move(copy));
  }
  if (widths) {
    // File; Edit and View (container); Tools (window); Help.
    const int32_t groups[6] = {1, 0, 2, 0, 1, 1};
    std::copy(std::begin(groups), std::end(groups), widths->width);
  }
  return S_OK;
}

HRESULT Browser::SetMenuSB(shell::HMENU shared, void*, HWND) {
  shared_menu_ = shared;
  return S_OK;
}

HRESULT Browser::RemoveMenusSB(shell::HMENU shared) {
  if (!shared) return E_INVALIDARG;
  // A menu about to be taken apart must no longer be the one on show. With null here menu_bar
  // falls back to the browser's own menu.
  if (shared_menu_ == shared) shared_menu_ = nullptr;
  // Runs from the end because a removal shifts the entries after it. Going forwards, the popup
  // behind a removed one would be skipped.
  for (size_t i = shared->count(); i-- > 0;)
    if (shared->at(i).submenu && is_own_popup(shared->at(i).id)) shared->remove(i);
  return S_OK;
}

HRESULT Browser::SetStatusTextSB(const platform::com::WCHAR* text) {
  status_ = text ? platform::com::utf16_to_utf8(text) : std::string();
  return S_OK;
}

std::string Browser::status_text() const {
  // The hint on how to log on is added when a look has found no logon and the view has set a text.
  // An empty status bar stays empty.
  if (!logon_seen_ || logon_seen_->held || status_.empty()) return status_;
  return status_ + " – " + host_text(HostText::HowToLogOn);
}

// True for the window whose view is the current one of the process, with a system that is not
// offline. The current system belongs to that view, so another window would be asking about a
// system it does not show.
bool Browser::watches_logon() const {
  ComPtr<systems::ISystem> system;
  systems::SYSTEMINFO info{};
  return view_ && FrvGetCurrentShellView() == view_window_ && SUCCEEDED(FrvGetCurrentSystem(system.put())) && system &&
         SUCCEEDED(system->GetSystemInfo(&info)) && info.conntype != systems::CONNTYPE_OFFLINE;
}

// Compares the state of the logon with the last look and refreshes the view when it has changed. A
// text comes back when a logon held before is gone, the caller wants to be told and the last look
// was not marked quiet. The first look at a system just records the state, so it never reports a
// loss.
std::optional<std::string> Browser::check_logon(bool tell) {
  ComPtr<systems::ISystem> system;
  systems::SYSTEMINFO info{};
  if (!view_ || FrvGetCurrentShellView() != view_window_ || FAILED(FrvGetCurrentSystem(system.put())) || !system ||
      FAILED(system->GetSystemInfo(&info)) || info.conntype == systems::CONNTYPE_OFFLINE) {
    // Forgetting the last look means that the next one, once this view is current again, counts as
    // a first look. A change that happened meanwhile is then taken over without a message.
    logon_seen_.reset();
    logon_object_ = nullptr;
    return std::nullopt;
  }
  // The connection kept must belong to the system asked about now. After a change of system it is
  // dropped and a new one fetched. Failing to get one is no error, as the question then goes to
  // the system below.
  const bool looked = logon_seen_ && logon_seen_->system == info.id && logon_object_;
  if (!looked) {
    logon_object_ = nullptr;
    system->GetConnectionObject(1, 0, logon_object_.put());
  }
  // After the first look the connection the window holds answers by itself: one question to the
  // manager, not the catalogue's three (a connection asked for, its state, its release). One
  // that cannot answer (its manager has ended) leaves the look to the catalogue.
  HRESULT asked = E_FAIL;
  signon::ConnectionState state{};
  if (auto held = looked ? logon_object_.as<signon::IConnection>() : nullptr; held && held->GetState(&state) == S_OK)
    asked = state.bLoggedIn ? S_OK : S_FALSE;
  if (FAILED(asked)) asked = system->IsConnected(1, 0);
  if (FAILED(asked)) return std::nullopt;  // what the manager did not say changes nothing
  // Three answers are possible: S_OK for logged on, S_FALSE for logged off, and a failure for not
  // known, which has returned above. S_FALSE is a success code, so SUCCEEDED would take both
  // states for a logon.
  const bool held = asked == S_OK;
  const bool same = logon_seen_ && logon_seen_->system == info.id;
  const bool changed = same && logon_seen_->held != held;
  const bool lost = changed && !held && !logon_seen_->quiet;
  // The record is replaced as a whole, so a quiet mark set on the old one does not carry over. The
  // comparisons above have to come before this line.
  logon_seen_ = LogonSeen{info.id, held};
  if (!changed) return std::nullopt;
  // The view builds its status bar as it becomes the active one.
  ComPtr<shell::IShellView> view = view_;
  view->UIActivate(shell::SVUIA_ACTIVATE_NOFOCUS);
  view->UIActivate(shell::SVUIA_ACTIVATE_FOCUS);
  if (!tell || !lost) return std::nullopt;
  std::u16string name;
  for (size_t i = 0; i < std::size(info.szName) && info.szName[i]; ++i) name.push_back(info.szName[i]);
  return host_text(HostText::LogonLost, {platform::com::utf16_to_utf8(name)});
}

HRESULT Browser::EnableModelessSB(platform::com::BOOL enable) {
  // Counts nested requests: each FALSE adds one and each TRUE takes one away, never below 0. After
  // two disables and one enable the depth is 1, and close still refuses unless it is forced.
  modal_depth_ = std::max(0, modal_depth_ + (enable ? -1 : 1));
  return S_OK;
}

HRESULT Browser::TranslateAcceleratorSB(shell::MSG*, uint16_t) { return S_FALSE; }

HRESULT Browser::BrowseObject(LPCITEMIDLIST pidl, uint32_t flags) {
  if (!open_) return E_FAIL;
  // The target is a copy with its own storage, because the list passed in or the current one may
  // belong to something the navigation replaces.
  std::vector<uint8_t> target;
  // The parent flag goes before the relative one, and the list passed in is then not looked at, so
  // callers may pass null with it. Without either flag the list counts from the desktop.
  if (flags & shell::SBSP_PARENT) {
    if (shell::item_cb(current()) == 0) return E_FAIL;  // the desktop has no parent
    shell::LPITEMIDLIST parent = shell::parent_list(current());
    if (!parent) return E_OUTOFMEMORY;
    target = list_bytes(parent);
    shell::free_list(parent);
  } else if (flags & shell::SBSP_RELATIVE) {
    target = join_lists(current_, pidl);
  } else {
    target = list_bytes(pidl);
  }
  // Points into the target vector, which must stay alive and unchanged until the navigation or the
  // new window has returned.
  auto list = reinterpret_cast<LPCITEMIDLIST>(target.data());
  if (flags & shell::SBSP_NEWBROWSER) {
    HRESULT hr = E_FAIL;
    return app_->open_window(list, &hr) ? S_OK : hr;
  }
  return navigate(list);
}

HRESULT Browser::GetViewStateStream(platform::com::DWORD mode, platform::com::IStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  // The two lowest bits of the mode hold the access: 0 is reading, while 1 for writing and 2 for
  // both are opened as a writing stream. The key comes from the current folder at the time of the
  // call, which is why navigate switches that folder while a view is being made.
  const auto how = (mode & 3) == 0 ? platform::com::StreamMode::Read : platform::com::StreamMode::Write;
  return platform::com::OpenRegistryStream(platform::registry::Hive::CurrentUser, view_state_key(current()), "",
                                           "View", how, stream);
}

HRESULT Browser::GetControlWindow(uint32_t id, HWND* window) {
  if (!window) return E_POINTER;
  *window = 0;
  switch (id) {
    case shell::FCW_TREE: *window = tree_window_.handle(); break;
    case shell::FCW_TOOLBAR: *window = toolbar_window_.handle(); break;
    case shell::FCW_STATUS: *window = status_window_.handle(); break;
    default: return E_INVALIDARG;
  }
  return *window ? S_OK : E_FAIL;
}

HRESULT Browser::SendControlMsg(uint32_t id, uint32_t msg, shell::WPARAM wparam, shell::LPARAM lparam,
                                shell::LPARAM* result) {
  shell::LPARAM answer = 0;
  if (id != shell::FCW_TOOLBAR) return E_NOTIMPL;
  // Separators are passed over, since their command id names no button and could equal the one
  // looked for.
  auto button = [&](shell::WPARAM command) -> shell::TBBUTTON* {
    for (auto& b : toolbar_)
      if (!(b.fsStyle & shell::TBSTYLE_SEP) && static_cast<shell::WPARAM>(b.idCommand) == command) return &b;
    return nullptr;
  };
  // Changes one state bit of the button named by wparam, on when lparam is not 0 and off
  // otherwise. The answer stays 0 when there is no such button.
  auto set_bit = [&](uint8_t bit) {
    if (shell::TBBUTTON* b = button(wparam)) {
      b->fsState = static_cast<uint8_t>(lparam ? (b->fsState | bit) : (b->fsState & ~bit));
      answer = 1;
    }
  };
  switch (msg) {
    // The answer is the index at which the strip's pictures begin. The standard strip starts at 0
    // and the view strip follows it at kStandardImages, so views can add their offset to the
    // answer as with a real toolbar.
    case shell::TB_ADDBITMAP: {
      const auto* add = reinterpret_cast<const shell::TBADDBITMAP*>(lparam);
      if (!add) return E_INVALIDARG;
      if (add->hInst == shell::HINST_COMMCTRL) {
        if (add->nID == shell::IDB_STD_SMALL_COLOR || add->nID == shell::IDB_STD_LARGE_COLOR)
          answer = 0;
        else if (add->nID == shell::IDB_VIEW_SMALL_COLOR || add->nID == shell::IDB_VIEW_LARGE_COLOR)
          answer = shell::kStandardImages;
        else
          answer = -1;
      } else {
        // A module's own strip goes after the bundled ones.
        if (next_bitmap_ == 0) next_bitmap_ = shell::kStandardImages + shell::kViewImages;
        // A strip gets the next free index, and its count of pictures moves the mark. If a first
        // strip has 3 pictures, the second one starts 3 places after it.
        answer = next_bitmap_;
        next_bitmap_ += static_cast<int>(wparam);
      }
      break;
    }
    case shell::TB_ENABLEBUTTON: set_bit(shell::TBSTATE_ENABLED); break;
    case shell::TB_CHECKBUTTON: set_bit(shell::TBSTATE_CHECKED); break;
    case shell::TB_ISBUTTONENABLED:
      if (shell::TBBUTTON* b = button(wparam)) answer = (b->fsState & shell::TBSTATE_ENABLED) ? 1 : 0;
      break;
    case shell::TB_ISBUTTONCHECKED:
      if (shell::TBBUTTON* b = button(wparam)) answer = (b->fsState & shell::TBSTATE_CHECKED) ? 1 : 0;
      break;
    case shell::TB_GETSTATE:
      // A missing button answers -1, because 0 is a valid state of a button that exists.
      answer = -1;
      if (shell::TBBUTTON* b = button(wparam)) answer = b->fsState;
      break;
    case shell::TB_SETSTATE:
      if (shell::TBBUTTON* b = button(wparam)) {
        b->fsState = static_cast<uint8_t>(lparam);
        answer = 1;
      }
      break;
    case shell::TB_GETRECT: {
      auto* rect = reinterpret_cast<platform::ui::Rect*>(lparam);
      if (!rect) return E_INVALIDARG;
      // Positions are worked out from the widths of the visible entries before the button. For
      // button, separator, button the third begins at 24 + 8 = 32 and ends at 56. A hidden or
      // unknown button leaves the rectangle untouched and answers 0.
      int x = 0;
      for (const auto& b : toolbar_) {
        if (b.fsState & shell::TBSTATE_HIDDEN) continue;
        const int w = (b.fsStyle & shell::TBSTYLE_SEP) ? kSeparatorWidth : kButtonWidth;
        if (!(b.fsStyle & shell::TBSTYLE_SEP) && static_cast<shell::WPARAM>(b.idCommand) == wparam) {
          *rect = platform::ui::Rect{x, 0, x + w, kButtonHeight};
          answer = 1;
          break;
        }
        x += w;
      }
      break;
    }
    default: return E_NOTIMPL;
  }
  if (result) *result = answer;
  return S_OK;
}

HRESULT Browser::QueryActiveShellView(shell::IShellView** view) {
  if (!view) return E_POINTER;
  *view = view_.get();
  if (!*view) return E_FAIL;
  (*view)->AddRef();
  return S_OK;
}

HRESULT Browser::OnViewWindowActive(shell::IShellView*) { return S_OK; }

// Replaces the whole toolbar with copies of the buttons, so the caller's array is not needed
// afterwards. A count of 0 clears it, and a null array is accepted then.
HRESULT Browser::SetToolbarItems(shell::TBBUTTON* buttons, uint32_t count, uint32_t) {
  if (count && !buttons) return E_POINTER;
  toolbar_.assign(buttons, buttons + count);
  return S_OK;
}

const Menu& Browser::menu_bar() const { return shared_menu_ ? *shared_menu_ : *own_menu_; }

// A folder can name just its own children, so the parent is bound and asked for the last item. The
// desktop has no parent and gets its fixed text. When the parent cannot be reached the name is
// empty.
std::string Browser::name_of(LPCITEMIDLIST list) const {
  if (shell::item_cb(list) == 0) return host_text(HostText::Desktop);
  shell::LPITEMIDLIST parent = shell::parent_list(list);
  ComPtr<shell::IShellFolder> folder;
  std::string name;
  if (parent && SUCCEEDED(tree_.bind(parent, folder.put())))
    name = display_name(folder.get(), shell::last_item(list), shell::SHGDN_INFOLDER);
  shell::free_list(parent);
  return name;
}

void Browser::update_title() {
  if (shell::item_cb(current()) == 0) {
    frame_.set_title(host_text(HostText::Desktop));
    return;
  }
  ComPtr<shell::IShellFolder> desktop;
  tree_.bind(nullptr, desktop.put());
  std::string title = display_name(desktop.get(), current(), shell::SHGDN_INFOLDER);
  // True when the list has more than one item. The title then joins the first and the last name,
  // as in Root - Folder, and leaves out the levels between. With one item its name stands alone.
  if (shell::next_item(current())) {
    // The root's name first, so that the title names the namespace the window shows.
    shell::LPITEMIDLIST parent = shell::parent_list(current());
    ComPtr<shell::IShellFolder> folder;
    if (parent && SUCCEEDED(tree_.bind(parent, folder.put())))
      title += " - " + display_name(folder.get(), shell::last_item(current()), shell::SHGDN_INFOLDER);
    shell::free_list(parent);
  }
  frame_.set_title(title);
}

// Shows another folder in this window. The new view is built while the old one still stands, so a
// failure up to that point leaves the window as it was. After end_view there is no way back, and
// the remaining steps do not fail the call, not even when the tree cannot reveal the folder.
HRESULT Browser::navigate(LPCITEMIDLIST list) {
  if (!open_) return E_FAIL;
  ComPtr<Browser> hold = self_ref();
  ComPtr<shell::IShellFolder> folder;
  HRESULT hr = tree_.bind(list, folder.put());
  if (FAILED(hr)) return hr;

  // The folder's view; a folder without one shows an empty pane. A folder whose list names no
  // system (the root of the systems) shows none: its view, made here, must not take the system of
  // the view shown until now, which is still the one set.
  ComPtr<systems::ISystem> shown_system;
  if (!FrvGetSystemGroupPidl(list) && SUCCEEDED(FrvGetCurrentSystem(shown_system.put()))) FrvSetCurrentSystem(nullptr);
  ComPtr<shell::IShellView> view;
  HWND window = 0;
  if (SUCCEEDED(folder->CreateViewObject(frame_.handle(), shell::IShellView::iid, view.put_void())) && view) {
    // Kept so that the current folder can be put back, both for saving the old view's state and
    // for the case of a failure.
    const auto previous = current_;
    current_ = list_bytes(list);  // the new view asks for its stream while it is made
    if (auto view3 = view.as<shell::IShellView3>()) {
      hr = view3->CreateViewWindow3(this, view_.get(), 0, 0xFFFFFFFFu, 0, shell::FVM_DETAILS, nullptr, &view_rect_,
                                    &window);
    } else {
      shell::FOLDERSETTINGS settings{shell::FVM_DETAILS, 0};
      hr = view->CreateViewWindow(view_.get(), &settings, this, &view_rect_, &window);
    }
    // The old view saves its state under its own folder's key.
    current_ = previous;
    if (FAILED(hr)) {
      // The system was taken away above for a folder that names none. The old view stays on show,
      // so it gets its system back.
      if (shown_system) FrvSetCurrentSystem(shown_system.get());
      return hr;
    }
  }
  // Runs after the new view exists, which was given the old one as its predecessor, and before the
  // current folder changes, as the old view's state is stored under that folder.
  end_view();
  auto shown = list_bytes(list);
  // A step is remembered when a folder was shown before, the move is not itself a step back, and
  // the folder really changes. Showing the same folder again therefore does not fill the list with
  // repeats.
  if (shown_once_ && !going_back_ && shown != current_) {
    constexpr size_t kBackSteps = 64;
    // At 64 entries the oldest is dropped before the new one goes in, so the list never grows
    // beyond that.
    if (back_.size() == kBackSteps) back_.erase(back_.begin());
    back_.push_back(current_);
  }
  shown_once_ = true;
  current_ = std::move(shown);
  folder_ = std::move(folder);
  view_ = std::move(view);
  view_window_ = window;
  if (view_) view_->UIActivate(shell::SVUIA_ACTIVATE_FOCUS);
  tree_.reveal(current());
  update_title();
  // Comes last, so that the callback finds the folder, the view, the tree and the title all in
  // their new state.
  if (app_->on_navigated) app_->on_navigated(this);
  return S_OK;
}

void Browser::end_view() {
  if (view_) {
    // The view is moved out of the member first, so a call that comes back during the teardown
    // finds no view instead of one half destroyed. The state is saved while the view's window
    // still exists.
    ComPtr<shell::IShellView> old = std::move(view_);
    old->SaveViewState();
    old->UIActivate(shell::SVUIA_DEACTIVATE);
    shared_menu_ = nullptr;  // the old view's merged menu goes with it
    old->DestroyViewWindow();
  }
  view_window_ = 0;
  folder_.reset();
}

void Browser::command(unsigned id) {
  if (!open_) return;
  ComPtr<Browser> hold = self_ref();
  switch (id) {
    case kCmdUp: {
      // A copy, as the step up replaces the current folder. It also shows afterwards whether the
      // step succeeded: at the desktop or after a failure the folder is unchanged and no row is
      // selected.
      const std::vector<uint8_t> from = current_;
      BrowseObject(nullptr, shell::SBSP_PARENT | shell::SBSP_SAMEBROWSER);
      // The folder one came from is the row selected in its parent's list, as a file manager
      // shows it, so that the keys go on from there.
      if (view_ && current_ != from && shell::item_cb(reinterpret_cast<LPCITEMIDLIST>(from.data())) != 0)
        view_->SelectItem(shell::last_item(reinterpret_cast<LPCITEMIDLIST>(from.data())),
                          shell::SVSI_SELECT | shell::SVSI_DESELECTOTHERS | shell::SVSI_FOCUSED | shell::SVSI_ENSUREVISIBLE);
      return;
    }
    case kCmdBack: {
      if (back_.empty()) return;
      // A folder that can no longer be shown is dropped as well; the window stays where it was.
      const auto target = std::move(back_.back());
      back_.pop_back();
      // Keeps navigate from putting the folder being left on the list again, which would make two
      // Back commands swing between the same two folders.
      going_back_ = true;
      navigate(reinterpret_cast<LPCITEMIDLIST>(target.data()));
      going_back_ = false;
      return;
    }
    case kCmdRefresh:
      if (view_) view_->Refresh();
      return;
    case kCmdNewWindow: app_->open_window(current()); return;
    case kCmdClose: close(false); return;
    default:
      // Ids the browser does not know belong to entries the view has merged into the menu, so they
      // go to the view's window.
      if (view_window_) platform::ui::send_message(view_window_, platform::ui::WM_COMMAND, platform::ui::make_wparam(id, 0), 0);
  }
}

// Passes the double click to the first list control found in the view's window. A row outside the
// list does nothing.
void Browser::double_click(int row) {
  if (!open_) return;
  ComPtr<Browser> hold = self_ref();
  auto* view = platform::ui::Window::from_handle(view_window_);
  if (!view) return;
  for (int id : view->control_ids()) {
    if (auto& list = view->ctl(id).list) {
      if (row < 0 || row >= list->count()) return;
      // Set for the length of the call. The execute handler reads it and opens the folder in this
      // window even when a new one is asked for.
      in_place_ = true;
      list->double_click(row);
      in_place_ = false;
      return;
    }
  }
}

ComPtr<shell::IDropTarget> Browser::row_drop_target(int row) {
  ComPtr<shell::IDropTarget> target;
  auto* view = platform::ui::Window::from_handle(view_window_);
  if (!open_ || !view || !folder_) return target;
  for (int id : view->control_ids()) {
    auto& list = view->ctl(id).list;
    if (!list) continue;
    // An item list with one item takes at least 4 bytes, two for the item's size and two for the
    // terminator. Rows with less carry no item.
    if (row < 0 || row >= list->count() || list->row(row).data.size() < 4) return target;
    auto item = reinterpret_cast<LPCITEMIDLIST>(list->row(row).data.data());
    if (SUCCEEDED(folder_->GetUIObjectOf(frame_.handle(), 1, &item, shell::IDropTarget::iid, nullptr, target.put_void())))
      return target;
    target.reset();
    // A folder's row takes what its item in the tree takes: where the folder shown gives no
    // target for it, the sub-folder's own (FrvFolderDropTarget's rule).
    shell::ULONG attributes = shell::SFGAO_FOLDER;
    ComPtr<shell::IShellFolder> child;
    if (SUCCEEDED(folder_->GetAttributesOf(1, &item, &attributes)) && (attributes & shell::SFGAO_FOLDER) &&
        SUCCEEDED(folder_->BindToObject(item, nullptr, shell::IShellFolder::iid, child.put_void())) && child &&
        FAILED(child->CreateViewObject(frame_.handle(), shell::IDropTarget::iid, target.put_void())))
      target.reset();
    return target;
  }
  return target;
}

ComPtr<shell::IDropTarget> Browser::node_drop_target(TreeNode& node) {
  if (!open_) return {};
  ComPtr<shell::IShellFolder> folder;
  // Without a folder the drop target is still asked for by the node's list alone, with null in
  // place of the folder.
  if (FAILED(tree_.bind(node.pidl(), folder.put()))) folder.reset();
  return FrvFolderDropTarget(node.pidl(), folder.get(), frame_.handle());
}

// Finds what every action on a node needs: the folder that lists it and its item within that
// folder. The item points into the node's own list, so it is valid as long as the node is. The
// root has no parent and gives false.
bool Browser::node_parent(TreeNode& node, ComPtr<shell::IShellFolder>& parent, LPCITEMIDLIST& item) {
  if (!open_ || !node.parent || shell::item_cb(node.pidl()) == 0) return false;
  item = shell::last_item(node.pidl());
  return SUCCEEDED(tree_.bind(node.parent->pidl(), parent.put())) && parent;
}

ComPtr<shell::IContextMenu> Browser::node_handler(TreeNode& node) {
  ComPtr<shell::IShellFolder> parent;
  LPCITEMIDLIST item = nullptr;
  ComPtr<shell::IContextMenu> handler;
  if (node_parent(node, parent, item) &&
      FAILED(parent->GetUIObjectOf(frame_.handle(), 1, &item, shell::IContextMenu::iid, nullptr, handler.put_void())))
    handler.reset();
  return handler;
}

namespace {

// First id of the node menu. The handler counts its commands from 0, so the id 0x1003 chosen in
// the menu is its command 3. Ids below this one are no command of the handler.
constexpr unsigned kNodeMenuFirst = 0x1000;

// The node menu's commands run as a list's do, owned by the frame.
void invoke_node_command(shell::IContextMenu* handler, HWND owner, const char* verb) {
  shell::CMINVOKECOMMANDINFO info;
  info.hwnd = owner;
  info.lpVerb = verb;
  info.nShow = 1;  // SW_SHOWNORMAL
  handler->InvokeCommand(&info);
}

}  // namespace

bool Browser::node_menu(TreeNode& node, const platform::ui::Point* at) {
  ComPtr<Browser> hold = self_ref();
  ComPtr<shell::IContextMenu> handler = node_handler(node);
  if (!handler) return false;
  Menu menu;
  if (FAILED(handler->QueryContextMenu(menu, 0, kNodeMenuFirst, 0x1FFF, shell::CMF_NORMAL | shell::CMF_EXPLORE)) ||
      menu.count() == 0)
    return false;
  // Without a point, as when the menu is opened by a key, it appears at the upper left corner of
  // the view.
  const platform::ui::Point where = at ? *at : platform::ui::Point{view_rect_.left, view_rect_.top};
  const unsigned command = platform::ui::host().track_popup(menu, where, frame_.handle(),
                                                            platform::ui::TPM_RETURNCMD | platform::ui::TPM_RIGHTBUTTON, nullptr);
  // A menu left without a choice gives 0, which is below the first id. The window can also have
  // been closed while the menu was up, and then the command must not run.
  if (command < kNodeMenuFirst || !open_) return false;
  invoke_node_command(handler.get(), frame_.handle(), shell::make_intresource(static_cast<uint16_t>(command - kNodeMenuFirst)));
  return true;
}

// Runs a command by its verb without showing the menu. The menu is still built, because it tells
// which entry has the verb and whether that entry is grayed. True means that the command was
// handed to the handler, not that it succeeded.
bool Browser::node_verb(TreeNode& node, const char* verb) {
  ComPtr<Browser> hold = self_ref();
  ComPtr<shell::IContextMenu> handler = node_handler(node);
  if (!handler) return false;
  Menu menu;
  if (FAILED(handler->QueryContextMenu(menu, 0, kNodeMenuFirst, 0x1FFF, shell::CMF_NORMAL | shell::CMF_EXPLORE)))
    return false;
  // The entry whose verb it is (or, for Properties, the menu's own properties command); a menu
  // that names no verbs at all gets the verb's text.
  std::optional<unsigned> properties;
  ComPtr<Ferovan::IFrvMenuCommands> commands;
  uint32_t offset = 0;
  if (std::strcmp(verb, "properties") == 0 &&
      SUCCEEDED(handler->QueryInterface(Ferovan::IFrvMenuCommands::iid, commands.put_void())) && commands &&
      commands->GetPropertiesCommand(&offset) == S_OK)
    properties = offset;
  bool named_any = false;
  for (size_t i = 0; i < menu.count(); ++i) {
    const MenuItem& m = menu.at(i);
    // Leaves out entries that are no command of the handler. An id below the first would also wrap
    // around in the subtraction that follows.
    if (m.separator || m.submenu || m.id < kNodeMenuFirst) continue;
    char named[64] = "";
    const bool has_verb = SUCCEEDED(handler->GetCommandString(m.id - kNodeMenuFirst, shell::GCS_VERBA, nullptr, named, sizeof named));
    named[sizeof named - 1] = '\0';
    named_any = named_any || has_verb;
    // An empty properties value equals no number, so the second test counts just when the menu has
    // named its properties command.
    if ((has_verb && std::strcmp(named, verb) == 0) || properties == m.id - kNodeMenuFirst) {
      if (m.grayed) return false;
      invoke_node_command(handler.get(), frame_.handle(), shell::make_intresource(static_cast<uint16_t>(m.id - kNodeMenuFirst)));
      return true;
    }
  }
  // Gives up for properties alone, when the menu names its verbs and this is not among them. Other
  // verbs without an entry are still passed on as text.
  if (named_any && std::strcmp(verb, "properties") == 0) return false;
  invoke_node_command(handler.get(), frame_.handle(), verb);
  return true;
}

bool Browser::can_rename(TreeNode& node) {
  ComPtr<shell::IShellFolder> parent;
  LPCITEMIDLIST item = nullptr;
  // Asks about this one attribute. The folder clears the bit if the item may not be renamed, so
  // both the call's success and the bit have to be tested.
  shell::ULONG attributes = shell::SFGAO_CANRENAME;
  return node_parent(node, parent, item) && SUCCEEDED(parent->GetAttributesOf(1, &item, &attributes)) &&
         (attributes & shell::SFGAO_CANRENAME);
}

HRESULT Browser::rename_node(TreeNode& node, const std::string& name) {
  ComPtr<Browser> hold = self_ref();
  ComPtr<shell::IShellFolder> parent;
  LPCITEMIDLIST item = nullptr;
  if (!node_parent(node, parent, item)) return E_FAIL;
  const std::u16string wide = platform::com::utf8_to_utf16(name);
  // The new list is not asked for and the node keeps its old name here. The tree takes over the
  // new one when a change notice reaches apply_change.
  return parent->SetNameOf(frame_.handle(), item, wide.c_str(), shell::SHGDN_INFOLDER, nullptr);
}

// The view has the first claim on a key. What it does not take is tried as one of the window's
// own: Backspace for up, Alt+Left for back, F5 for refresh. True means the key was used up, even
// if the command had nothing to do, such as going up from the desktop.
bool Browser::key(unsigned vk, unsigned mods) {
  if (!open_) return false;
  ComPtr<Browser> hold = self_ref();
  if (view_) {
    shell::MSG msg;
    msg.hwnd = view_window_;
    msg.message = platform::ui::WM_KEYDOWN;
    msg.wParam = vk;
    msg.lParam = static_cast<shell::LPARAM>(mods);
    // Enter runs the row's default command as a double click does: what it explores opens here.
    in_place_ = vk == platform::ui::VK_RETURN && mods == 0;
    const bool done = view_->TranslateAccelerator(&msg) == S_OK;
    in_place_ = false;
    if (done) return true;
  }
  if (vk == platform::ui::VK_BACK && mods == 0) {
    command(kCmdUp);
  } else if (vk == platform::ui::VK_LEFT && mods == platform::ui::FALT) {
    command(kCmdBack);
  } else if (vk == platform::ui::VK_F5 && mods == 0) {
    command(kCmdRefresh);
  } else {
    return false;
  }
  return true;
}

const Menu* Browser::open_popup(size_t position) {
  const Menu& bar = menu_bar();
  if (position >= bar.count() || !bar.at(position).submenu) return nullptr;
  Menu* popup = bar.at(position).submenu.get();
  // Back is grayed each time a popup is opened, according to the list at that moment. Popups
  // without this command are not touched.
  if (MenuItem* back = popup->find(kCmdBack)) back->grayed = back_.empty();
  // The number of the message Windows sends before a popup appears. The view gets it with the
  // popup and its position, so it can bring its entries up to date before they are seen.
  constexpr unsigned kInitMenuPopup = 0x0117;
  if (open_ && view_window_)
    platform::ui::send_message(view_window_, kInitMenuPopup, reinterpret_cast<uintptr_t>(popup),
                               static_cast<intptr_t>(position));
  return popup;
}

// True means that the window is closed, also when it was closed already. False means it stays,
// because a modal state is active or the disconnect was cancelled. Force passes over both
// questions.
bool Browser::close(bool force) {
  if (!open_) return true;
  if (modal_depth_ > 0 && !force) return false;
  ComPtr<Browser> hold = self_ref();
  // The program's last window ends its connections before it goes (its last view then finds
  // them ended): a disconnect dialog the person cancels keeps the window and every logon.
  std::optional<frvtools::ConnectionsClosedAhead> ahead;
  if (!force && app_->windows().size() == 1) {
    ahead.emplace(frame_.handle());
    // Ending the connections can itself close this window. The result is then true, while a
    // cancelled disconnect with the window still open gives false.
    if (ahead->cancelled() || !open_) return !open_;
  }
  // Cleared before the teardown, so that calls coming back from the view or the callbacks, a
  // second close among them, return at once.
  open_ = false;
  end_view();
  logon_seen_.reset();
  logon_object_ = nullptr;  // the window no longer holds its system's connection
  shell::remove_namespace_window(window_cookie_);
  window_cookie_ = 0;
  toolbar_.clear();
  frame_.destroy();
  // The application gives up the window here, which the reference taken above keeps alive until
  // this method has returned.
  app_->closed(this);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Application

BrowserApp::BrowserApp() {
  shell::create_desktop_folder(desktop_.put());
  shell::set_desktop_folder(desktop_.get());
  // The shell calls this when an item is to be opened. The window is found from the owner's
  // handle. Without one, or when a new window is wanted, another is opened.
  shell::set_execute_handler([this](HWND owner, LPCITEMIDLIST list, bool new_window) -> HRESULT {
    Browser* browser = owner_of(owner);
    if (browser && browser->in_place_) new_window = false;
    HRESULT hr = E_FAIL;
    if (new_window || !browser)
      open_window(list, &hr);
    else
      hr = browser->navigate(list);
    // The failure is kept with the window that asked, provided it is still open, with the folder's
    // name and the code for the message about it.
    if (FAILED(hr) && browser && browser->is_open()) browser->open_failure_ = Browser::OpenFailure{browser->name_of(list), hr};
    return hr;
  });
  listener_ = shell::add_change_listener([this](int32_t event, uint32_t flags, const void* item1, const void* item2) {
    // The two items are item lists in this form of notice alone. In other forms the pointers mean
    // something else and must not be read as lists.
    if ((flags & shell::SHCNF_TYPE) != shell::SHCNF_IDLIST) return;
    for (Browser* b : windows())
      b->tree().apply_change(event, static_cast<LPCITEMIDLIST>(item1), static_cast<LPCITEMIDLIST>(item2));
  });
  // Closing connections asks the namespace windows to close (FrvPostCloseMessage).
  closer_ = frvtools::add_namespace_window_closer(
      [](const std::function<bool(const std::string&)>& is_namespace_title) {
        shell::close_namespace_windows(false, is_namespace_title);
      });
}

BrowserApp::~BrowserApp() {
  // Order matters here: the windows are closed while the change listener, the execute handler and
  // the desktop folder are still in place, since their views may use these while they end. Closing
  // goes over the copy that windows returns, because each close takes an entry out of the list.
  frvtools::remove_namespace_window_closer(closer_);
  for (Browser* b : windows()) b->close(true);
  windows_.clear();
  closed_.clear();
  shell::remove_change_listener(listener_);
  shell::set_execute_handler({});
  shell::set_desktop_folder(nullptr);
}

// The pointer returned is borrowed, as the application's list holds the reference. Null means that
// nothing was opened, and the reason is in the result if the caller passed a place for it.
Browser* BrowserApp::open_window(LPCITEMIDLIST list, HRESULT* result) {
  ComPtr<Browser> browser;
  HRESULT hr = Browser::create_instance(nullptr, shell::IShellBrowser::iid, browser.put_void(), *this, desktop_.get());
  if (SUCCEEDED(hr)) {
    // Entered before the first navigation, so that owner_of finds the window for calls its view
    // makes while it is being created.
    windows_.push_back(browser);
    if (on_open) on_open(browser.get());
    hr = browser->navigate(list);
    // Forced, so that a window that never showed its folder goes without asking about connections.
    if (FAILED(hr)) browser->close(true);
  }
  if (result) *result = hr;
  return SUCCEEDED(hr) ? browser.get() : nullptr;
}

// A snapshot of plain pointers. Loops over it go on undisturbed when a window opens or closes
// meanwhile, but the pointers add no reference.
std::vector<Browser*> BrowserApp::windows() const {
  std::vector<Browser*> out;
  for (const auto& w : windows_) out.push_back(w.get());
  return out;
}

// Climbs from the given window through its parents until one is a browser's frame, so the handle
// of a view or a control inside leads to its browser as well. Null when no frame is met.
Browser* BrowserApp::owner_of(HWND h) const {
  for (auto* w = platform::ui::Window::from_handle(h); w; w = w->parent())
    for (const auto& b : windows_)
      if (&b->frame() == w) return b.get();
  return nullptr;
}

void BrowserApp::closed(Browser* browser) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (it->get() == browser) {
      closed_.push_back(std::move(*it));  // released later: the window may be inside a call
      windows_.erase(it);
      // Called after the window has left the list, so the callback sees how many are still open.
      // The loop must end here, as the erase has made its iterator invalid.
      if (on_close) on_close(browser);
      return;
    }
  }
}

}  // namespace zlt
