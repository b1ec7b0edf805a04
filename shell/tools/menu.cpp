// Menu merging over the window model's menus.
#include "frvtools/menu.h"

#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "platform/trace.h"

namespace com = platform::com;
namespace ui = platform::ui;
using com::FAILED;
using com::HRESULT;

namespace {

constexpr uint32_t ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

constexpr HRESULT hresult_from_win32(uint32_t code) {
  return code == 0 ? com::S_OK : com::make_hresult((code & 0xFFFF) | 0x80070000u);
}

platform::TraceChannel channel() {
  static const platform::TraceChannel c = platform::trace_register("frvtools.menu");
  return c;
}

}  // namespace

HRESULT FrvInstallMenu(ui::Menu& target, unsigned where, bool byPosition, const ui::Menu& source, unsigned idFirst,
                       unsigned idBase) {
  platform::trace(channel(), 3, "FrvInstallMenu(,%u,%s,,%u,%u)", where, byPosition ? "TRUE" : "FALSE", idFirst,
                  idBase);
  unsigned position = where;
  if (!byPosition) {
    HRESULT hr = FrvGetMenuItemPos(target, where, position);
    if (FAILED(hr)) return hr;
  }
  // A copy of the source's items, so that a menu merged into itself reads what it held before.
  const std::vector<ui::MenuItem> items = source.items();
  if (position != 0) {
    target.insert(position, ui::MenuItem::make_separator());
    ++position;
  }
  std::optional<unsigned> highest;
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    ui::MenuItem copy = *it;
    std::optional<unsigned> last;
    if (it->submenu) {
      copy.submenu = std::make_shared<ui::Menu>();
      HRESULT hr = FrvInstallMenu(*copy.submenu, 0, true, *it->submenu, idFirst, idBase);
      if (FAILED(hr)) return hr;
      if (unsigned used = static_cast<unsigned>(hr) & 0xFFFF) last = idFirst + used - 1;
    } else if (!it->separator) {
      copy.id = it->id + idFirst - idBase;
      last = copy.id;
    }
    // Each earlier item goes to the same position, which keeps the source's order.
    target.insert(position, std::move(copy));
    if (last && (!highest || *last > *highest)) highest = last;
  }
  platform::trace(channel(), 3, "  last id is %u", highest.value_or(0));
  return highest ? static_cast<HRESULT>(*highest - idFirst + 1) : com::S_OK;
}

HRESULT FrvLoadAndInstallMenu(ui::Menu& target, unsigned where, bool byPosition, ui::ResourceRef module, int menuId,
                              unsigned idFirst, unsigned idBase) {
  std::shared_ptr<ui::Menu> loaded;
  try {
    loaded = ui::Menu::load(module, menuId);
  } catch (const std::exception& e) {
    platform::trace(channel(), 1, "LoadMenu(%d) failed: %s", menuId, e.what());
    return hresult_from_win32(ERROR_RESOURCE_NAME_NOT_FOUND);
  }
  ui::Menu* popup = loaded->submenu_at(0);
  if (!popup) {
    platform::trace(channel(), 1, "GetSubMenu(%d, 0) failed: the menu has no popup", menuId);
    return com::E_FAIL;
  }
  return FrvInstallMenu(target, where, byPosition, *popup, idFirst, idBase);
}

HRESULT FrvGetMenuItemPos(const ui::Menu& menu, unsigned id, unsigned& position) {
  std::optional<size_t> pos = menu.position_of(id);
  if (!pos) {
    platform::trace(channel(), 1, "cannot find menu item %u", id);
    return com::E_FAIL;
  }
  position = static_cast<unsigned>(*pos);
  return com::S_OK;
}

ui::Menu* FrvGetSubMenuFromID(ui::Menu& menu, unsigned id) {
  ui::Menu* sub = menu.submenu_of(id);
  if (!sub) platform::trace(channel(), 3, "GetMenuItemInfo() failed");
  return sub;
}

HRESULT FrvTidyUpMenu(ui::Menu& menu) {
  // From the bottom up; the end of the menu counts as a separator.
  bool after_separator = true;
  for (size_t pos = menu.count(); pos-- > 0;) {
    if (!menu.at(pos).separator) {
      after_separator = false;
    } else if (pos == 0 || after_separator) {
      menu.remove(pos);
    } else {
      after_separator = true;
    }
  }
  return com::S_OK;
}
