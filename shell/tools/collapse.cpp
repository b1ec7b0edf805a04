// Leaving a folder that no longer exists: the current list view empties itself and browses to
// the parent, and the shell hears that the folder went and its parent changed.
#include <cstdint>
#include <vector>

#include "frvtools/notify.h"
#include "frvtools/session.h"
#include "frvtools/shell_view.h"
#include "frvtools/startup.h"
#include "platform/shell/constants.h"
#include "platform/shell/notify.h"

namespace com = platform::com;
namespace sh = platform::shell;

com::HRESULT FrvCollapseFolder(sh::LPCITEMIDLIST folder, platform::ui::Handle) {
  const size_t count = sh::item_count(folder);
  if (count < 2) return com::E_INVALIDARG;
  // The parent: every item but the last, and the terminator.
  const auto* bytes = reinterpret_cast<const uint8_t*>(folder);
  size_t size = 0;
  for (size_t i = 0; i + 1 < count; ++i) size += sh::item_cb(reinterpret_cast<sh::LPCITEMIDLIST>(bytes + size));
  std::vector<uint8_t> parent(bytes, bytes + size);
  parent.push_back(0);
  parent.push_back(0);
  const auto* parent_list = reinterpret_cast<sh::LPCITEMIDLIST>(parent.data());
  if (const platform::ui::Handle current = FrvGetCurrentShellView()) {
    com::ComPtr<com::IUnknown> object;
    com::ComPtr<Ferovan::IFrvShellView> view;
    if (com::SUCCEEDED(FrvGetUnknownFromWindowHandle(current, object.put())) && object &&
        com::SUCCEEDED(object->QueryInterface(Ferovan::IFrvShellView::iid, view.put_void())) && view) {
      view->DeleteAllItems();
      com::ComPtr<sh::IShellBrowser> browser;
      if (com::SUCCEEDED(view->GetShellBrowser(browser.put())) && browser)
        browser->BrowseObject(parent_list, sh::SBSP_SAMEBROWSER);
    }
  }
  sh::SHChangeNotify(static_cast<int32_t>(sh::SHCNE_RMDIR), sh::SHCNF_IDLIST | sh::SHCNF_FLUSH, folder, nullptr);
  sh::SHChangeNotify(static_cast<int32_t>(sh::SHCNE_UPDATEDIR), sh::SHCNF_IDLIST | sh::SHCNF_FLUSH, parent_list,
                     nullptr);
  return com::S_OK;
}
