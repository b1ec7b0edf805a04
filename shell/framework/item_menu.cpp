// Verb look-up, command strings and opening items through the shell for the item menus.
#include "ferovan/item_menu.h"

#include <cstring>

#include "ferovan/folder_base.h"
#include "platform/shell/execute.h"
#include "ui/window.h"

namespace Ferovan {

namespace shell = platform::shell;
namespace com = platform::com;

std::optional<unsigned> CommandOfVerb(std::span<const MenuVerb> verbs, const char* verb) {
  if (shell::is_intresource(verb)) return kMenuCommandBase + shell::intresource_value(verb);
  for (const MenuVerb& v : verbs)
    if (std::strcmp(v.verb, verb) == 0) return v.command;
  return std::nullopt;
}

HRESULT MenuCommandString(std::span<const MenuVerb> verbs, const platform::ui::ModuleResources& module,
                          uintptr_t offset, uint32_t type, char* buffer, uint32_t size) {
  if (type == shell::GCS_VALIDATEA) return com::S_OK;
  if (type != shell::GCS_HELPTEXTA && type != shell::GCS_VERBA) return com::E_INVALIDARG;
  if (type == shell::GCS_VERBA && verbs.empty()) return com::E_FAIL;
  if (!buffer || size == 0) return com::E_POINTER;
  if (offset > 0xFFFF) return com::E_INVALIDARG;
  const unsigned command = kMenuCommandBase + static_cast<unsigned>(offset);
  if (type == shell::GCS_VERBA) {
    for (const MenuVerb& v : verbs)
      if (v.command == command) {
        CopyTextTo(v.verb, buffer, size);
        return com::S_OK;
      }
    return com::E_INVALIDARG;
  }
  const std::string text = platform::ui::load_string(platform::ui::ResourceRef{&module}, static_cast<int>(command));
  if (text.empty()) return com::E_INVALIDARG;
  CopyTextTo(text, buffer, size);
  return com::S_OK;
}

HRESULT OpenThroughShell(HWND invoking, LPCITEMIDLIST folder, const std::vector<CPidl>& items, bool explore) {
  HWND owner = invoking;
  if (platform::ui::Window* w = platform::ui::Window::from_handle(invoking); w && w->parent())
    owner = w->parent()->handle();
  // Several items open in windows of their own: browsing the invoking window to each in turn
  // would leave only the last one shown.
  if (items.size() > 1) owner = 0;
  bool all = true;
  for (const CPidl& item : items) {
    CPidl absolute;
    absolute.Assign(folder);
    absolute.Append(item.list());
    if (item.empty() || absolute.empty()) {
      all = false;
      continue;
    }
    shell::SHELLEXECUTEINFOA execute;
    execute.fMask = shell::SEE_MASK_IDLIST | shell::SEE_MASK_CLASSNAME;
    execute.hwnd = owner;
    execute.lpVerb = explore ? "explore" : "open";
    execute.lpIDList = absolute.list();
    execute.lpClass = "folder";
    execute.nShow = 1;  // SW_SHOWNORMAL
    all = shell::ShellExecuteExA(&execute) && all;
  }
  return all ? com::S_OK : com::E_FAIL;
}

}  // namespace Ferovan
