// The item menu of feature folders (open, explore, properties) and their "General" page.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ferovan/manage_system.h"
#include "ferovan/pidl.h"
#include "frvtools/help.h"
#include "frvtools/menu.h"
#include "frvtop/items.h"
#include "frvtop/system_folder.h"
#include "frvtop_res.h"
#include "platform/com/runtime.h"
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "platform/shell/execute.h"
#include "platform/trace.h"
#include "ui/host.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"

namespace ui = platform::ui;
namespace reg = platform::registry;
namespace shell = platform::shell;
using namespace platform::com;
using Ferovan::CPidl;
using shell::HWND;
using shell::LPCITEMIDLIST;

namespace frvtop {
namespace {

// Implements the context menu for selected feature folders and the "General" page of their
// property sheet. CreateSystemContextMenu checks the selection and builds the menu object;
// QueryContextMenu then installs the entries, and InvokeCommand turns a verb or menu offset into a
// command. Opening goes through a process-wide opener that SetFolderOpener can replace under a
// lock, or through shell execution if none is set. Properties gathers the "General" page and the
// pages of registered handlers into one modal sheet.
constexpr int kMenu = 226, kPage = 233;
// Callers count menu commands from 0, while the resource ids start here: offset = command - kBase.
constexpr unsigned kBase = 0x8000;
// Less kBase (32768) these are the offsets 1, 2 and 15.
constexpr unsigned kExplore = 32769, kOpen = 32770, kProperties = 32783;
constexpr int kIdIcon = 225, kIdName = 224, kIdDescription = 209;
constexpr const char* kHelpTopic = "SubFolderPage.txt";
constexpr std::pair<uint32_t, uint32_t> kHelpMap[] = {
    {kIdIcon, 0x80E900E1}, {kIdName, 0x80E900E0}, {kIdDescription, 0x80E900D1}, {0, 0}};

struct Verb {
  const char* text;
  unsigned command;
};
// Read in both directions: InvokeCommand looks up the command for a text, GetCommandString the
// text for a command. A new command needs a row here to be reachable by name.
constexpr Verb kVerbs[] = {{"explore", kExplore}, {"properties", kProperties}, {"open", kOpen}};

// The static is initialised on the first call, so the channel is registered once however often it
// is asked for.
platform::TraceChannel channel() {
  static const platform::TraceChannel c = platform::trace_register("frvtop");
  return c;
}

ui::ResourceRef own_module() { return ui::ResourceRef{&frvtop_resources()}; }

std::mutex g_opener_lock;
// Holds an empty function until SetFolderOpener stores one. Hold g_opener_lock while reading or
// writing the returned reference.
FolderOpener& opener() {
  static FolderOpener o;
  return o;
}

// The "General" page: icon, name and description of one feature folder.
class SubFolderPage : public ui::PropertyPage {
 public:
  explicit SubFolderPage(const SubFolderInfo& info) : ui::PropertyPage(own_module(), kPage), info_(info) {}

 protected:
  bool on_init_dialog() override {
    ui::PropertyPage::on_init_dialog();
    set_text(kIdName, info_.name);
    set_text(kIdDescription, info_.description);
    ShowIcon();
    return true;
  }
  bool on_help(int control) override {
    HELPINFO info;
    info.iCtrlId = control;
    // A control that is not on the page gives handle 0.
    info.hItemHandle = find(control) ? find(control)->handle() : 0;
    return FrvOnHelpInfo(own_module(), info, kHelpMap, kHelpTopic) != 0;
  }
  void on_context_menu(ui::Handle window, ui::Point point) override {
    FrvDoWhatsThisMenu(own_module(), window, point, kHelpMap, kHelpTopic);
  }

 private:
  // "file,index": icons are resources of this module ("frvtop,-212" or a path ending in
  // frvtop.so); other files have no icons we can draw.
  void ShowIcon() {
    const char* location = info_.iconLocation;
    const char* comma = std::strchr(location, ',');
    // Without a comma there is no icon number to read, so the value is traced and the control is
    // left alone.
    if (!comma) {
      platform::trace(channel(), 1, "Bad value for DefaultIcon: %s", location);
      return;
    }
    std::string file(location, comma);
    // strtol gives 0 for text that is not a number, and the index test below turns 0 away.
    long index = std::strtol(comma + 1, nullptr, 10);
    // Reduces the path to a bare module name: a path ending in "/libfrvtop.so" becomes
    // "libfrvtop.so", then "frvtop.so", then "frvtop".
    std::string base = file.substr(file.find_last_of('/') == std::string::npos ? 0 : file.find_last_of('/') + 1);
    if (base.rfind("lib", 0) == 0) base.erase(0, 3);
    // Cuts at the first dot, so a version suffix after ".so" goes as well.
    if (auto dot = base.find('.'); dot != std::string::npos) base.erase(dot);
    const ui::ModuleResources& own = frvtop_resources();
    // Only negative numbers name a resource id, so -212 means icon 212; zero and positive numbers
    // are not drawn.
    if (base != own.name || index >= 0) return;
    int id = static_cast<int>(-index);
    // The id is checked against the module's own icons first, so an unknown id leaves the control
    // unchanged.
    for (const ui::IconRes& icon : own.icons)
      if (icon.id == id) {
        set_icon(kIdIcon, own_module(), id);
        return;
      }
  }

  SubFolderInfo info_;
};

class CSystemContextMenu final : public ComObject<CSystemContextMenu, shell::IContextMenu>, public CFrvManageSystem {
 public:
  // items and infos run in parallel, one info for each item; CreateSystemContextMenu refuses lists
  // of unequal length before it gets here.
  CSystemContextMenu(const std::vector<LPCITEMIDLIST>& items, std::vector<SubFolderInfo> infos, LPCITEMIDLIST folder)
      : infos_(std::move(infos)) {
    for (LPCITEMIDLIST item : items) {
      CPidl copy;
      copy.Assign(item);
      items_.push_back(std::move(copy));
    }
    folder_.Assign(folder);
  }

  HRESULT query(REFIID riid, void** ppv) { return qi_lookup({qi_entry<shell::IContextMenu>(this)}, riid, ppv); }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    auto scope = EnterCall();
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, own_module(), kMenu, first, kBase);
    // The installed ids start at first, so the resource base is taken off again: with first = 100,
    // open is 102 and explore is 101.
    if (SUCCEEDED(hr)) menu.set_default(first + ((flags & shell::CMF_EXPLORE) ? kExplore : kOpen) - kBase);
    return hr;
  }

  HRESULT InvokeCommand(shell::CMINVOKECOMMANDINFO* info) override {
    auto scope = EnterCall();
    if (!info) return E_INVALIDARG;
    unsigned command = 0;
    // lpVerb carries either a small number in the pointer itself or a pointer to text, so it must
    // be tested before it is read as a string.
    if (shell::is_intresource(info->lpVerb)) {
      // Offset 2 becomes 32770, which is kOpen.
      command = shell::intresource_value(info->lpVerb) + kBase;
    } else {
      for (const Verb& v : kVerbs)
        if (std::strcmp(v.text, info->lpVerb) == 0) command = v.command;
      // No verb has command 0, so 0 can stand for "no match". The comparison is exact, including
      // case.
      if (command == 0) return E_INVALIDARG;
    }
    switch (command) {
      case kExplore:
      case kOpen:
        // Failures to open are not passed back; S_OK says that the command was recognised.
        OpenItems(info->hwnd, command == kExplore ? "explore" : "open");
        return S_OK;
      case kProperties:
        ShowProperties(info->hwnd);
        return S_OK;
      default:
        return E_INVALIDARG;
    }
  }

  HRESULT GetCommandString(uintptr_t offset, uint32_t type, uint32_t*, char* name, uint32_t size) override {
    auto scope = EnterCall();
    const unsigned command = static_cast<unsigned>(offset) + kBase;
    auto copy = [&](const std::string& text) {
      if (!name || size == 0) return E_INVALIDARG;
      // Leaves room for the terminator: "explore" with size 5 is cut to "expl".
      size_t n = std::min<size_t>(text.size(), size - 1);
      std::memcpy(name, text.data(), n);
      name[n] = '\0';
      return S_OK;
    };
    switch (type) {
      case shell::GCS_VERBA:
        for (const Verb& v : kVerbs)
          if (v.command == command) return copy(v.text);
        return E_INVALIDARG;
      case shell::GCS_HELPTEXTA: {
        // Help texts are string resources numbered like the commands. The lookup comes first so
        // that a missing text is reported as an error.
        const ui::StringRes* text = frvtop_resources().find_string(static_cast<int>(command));
        if (!text) return E_INVALIDARG;
        return copy(ui::load_string(own_module(), static_cast<int>(command)));
      }
      case shell::GCS_VALIDATEA:
        return S_OK;
      default:
        return E_INVALIDARG;
    }
  }

 private:
  void OpenItems(HWND window, const char* verb) {
    FolderOpener open;
    {
      // The opener is copied under the lock and called after it is released. An opener that itself
      // calls SetFolderOpener would otherwise block on the mutex.
      std::lock_guard hold(g_opener_lock);
      open = opener();
    }
    if (!open) {
      // Without an opener the folders go through shell execution, which the window host serves.
      open = [](HWND owner, const char* verb, shell::LPCITEMIDLIST list) {
        shell::SHELLEXECUTEINFOA execute;
        // Tells shell execution to take its target from lpIDList instead of a file name.
        execute.fMask = shell::SEE_MASK_IDLIST;
        execute.hwnd = owner;
        execute.lpVerb = verb;
        execute.lpIDList = const_cast<shell::ITEMIDLIST*>(list);
        if (!shell::ShellExecuteExA(&execute)) platform::trace(channel(), 1, "no window host opens folders");
      };
    }
    ui::Window* invoking = ui::Window::from_handle(window);
    // The parent of the invoking window becomes the owner; if the handle is unknown or has no
    // parent, the handle itself is used.
    HWND owner = invoking && invoking->parent() ? invoking->parent()->handle() : window;
    // A failure to open one folder does not keep the others from opening.
    for (const CPidl& item : items_) {
      // Starts afresh from the folder for each item; appending to a shared list would chain the
      // items together.
      CPidl absolute(folder_);
      absolute.Append(item.list());
      open(owner, verb, absolute.list());
    }
  }

  // The properties of the first selected feature folder: "General" and the pages of the
  // handlers its class names.
  void ShowProperties(HWND window) {
    if (items_.empty() || infos_.empty()) return;
    const SubFolderInfo& info = infos_.front();
    // Pages from an earlier call would otherwise appear again.
    pages_.clear();
    pages_.push_back(MakeSubFolderPage(info));

    const std::string key = "CLSID\\" + guid_to_string(info.clsid) + "\\shellex\\PropertySheetHandlers";
    // Without the registry key there are no handlers, and the sheet has just the "General" page.
    if (auto handlers = reg::store().subkeys(reg::Hive::ClassesRoot, key)) {
      for (const std::string& name : *handlers) {
        CLSID handler{};
        // Subkeys whose names are too long or are not class ids are passed over, so one bad entry
        // does not hide the other handlers.
        if (name.size() >= 100 || FAILED(CLSIDFromString(utf8_to_utf16(name), &handler))) continue;
        // Classes come only from modules of the installation (the runtime's confined loader).
        ComPtr<shell::IShellPropSheetExt> extension;
        if (FAILED(CoCreateInstance(handler, nullptr, CLSCTX_ALL, shell::IShellPropSheetExt::iid,
                                    extension.put_void())))
          continue;
        // The handler gives its pages to the callback, which puts them behind "General" in the
        // order they arrive. A null page is ignored, and true is still returned.
        extension->AddPages(
            [this](ui::PageHandle page) {
              if (page) pages_.push_back(std::move(page));
              return true;
            },
            reinterpret_cast<shell::LPARAM>(this));
      }
    }

    ui::PropertySheet sheet(info.name);
    sheet.set_prop_title(true);
    for (const auto& page : pages_) sheet.add_page(page);
    sheet.set_start_page(0);
    sheet.do_modal(window);
  }

  std::vector<CPidl> items_;
  std::vector<SubFolderInfo> infos_;
  CPidl folder_;
  // Filled by ShowProperties and kept after the sheet closes, until the next call clears it or the
  // menu object goes.
  std::vector<ui::PageHandle> pages_;
};

}  // namespace

// An empty function brings back the shell-execution route in OpenItems. A call already under way
// keeps the copy it took.
void SetFolderOpener(FolderOpener open) {
  std::lock_guard hold(g_opener_lock);
  opener() = std::move(open);
}

ui::PageHandle MakeSubFolderPage(const SubFolderInfo& info) { return std::make_shared<SubFolderPage>(info); }

HRESULT CreateSystemContextMenu(const std::vector<LPCITEMIDLIST>& items, const std::vector<SubFolderInfo>& infos,
                                LPCITEMIDLIST folder, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // ShowProperties and the constructor rely on one info per item and at least one item, so both
  // are checked here.
  if (items.empty() || items.size() != infos.size()) return E_INVALIDARG;
  return CSystemContextMenu::create_instance(nullptr, riid, ppv, items, infos, folder);
}

}  // namespace frvtop
