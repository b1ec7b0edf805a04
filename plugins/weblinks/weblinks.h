// The web-link plug-in frvweblinks: a read-only folder of the web applications a telephone
// system (or, for an offline system, the local web configurator) offers the current user, each
// opened in the desktop's browser.
#pragma once

#include <cstdint>
#include <string>

#include "frvweblinks_classes.h"
#include "ferovan/pidl.h"
#include "platform/com/runtime.h"
#include "ui/resources.h"

namespace frvweblinks {

using platform::com::HRESULT;

inline constexpr int IDS_NAME = 101;
inline constexpr int IDS_DESCRIPTION = 102;
inline constexpr int IDS_DISPLAY_NAME = 103;
inline constexpr int IDS_FOLDER_DESCRIPTION = 104;
inline constexpr int IDS_MOBILITY_MANAGER = 127;
inline constexpr int IDM_ITEM = 203;
inline constexpr int IDI_LINK = 204;
inline constexpr unsigned ID_OPEN = 32787;

// The item: cb = address length + 7, "url", version 1, the address and its terminator.
class CUrlPidl : public Ferovan::CPidl {
 public:
  using CPidl::CPidl;
  // cb greater than 5 and "url" with version 1 after it.
  static bool IsUrlPidl(platform::shell::LPCITEMIDLIST pidl);
  // A new one-item list (shell allocator); null when memory fails or the address is too long.
  static platform::shell::LPITEMIDLIST Create(const std::string& address);
  // The address the item holds; throws CPidlContainer::e_unknown_pidl for another item.
  std::string Address() const;
};

const platform::ui::ModuleResources& module_resources();
HRESULT CreateUrlFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvweblinks
