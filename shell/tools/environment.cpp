#include "frvtools/environment.h"

namespace {

using platform::com::E_FAIL;
using platform::com::E_POINTER;
using platform::com::HRESULT;
using platform::com::S_OK;

constexpr platform::com::DWORD kChangeRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

}  // namespace

HRESULT FrvCheckPrerequisites(platform::ui::Handle, platform::com::BOOL) { return S_OK; }

HRESULT FrvOpenRegistry(platform::com::DWORD access, FrvRegistryKey* key) {
  if (!key) return E_POINTER;
  auto& store = platform::registry::store();
  const platform::registry::Hive hive = platform::registry::Hive::CurrentUser;
  const std::string path = platform::registry::kRoot;
  if (access & kChangeRights) {
    if (store.create_key(hive, path) != platform::registry::Status::Ok) return E_FAIL;
  } else if (!store.key_exists(hive, path)) {
    return E_FAIL;
  }
  *key = FrvRegistryKey{hive, path, access};
  return S_OK;
}

HRESULT FrvGetListViewAlternateBgColor(COLORREF& color) {
  color = 0x00EFEFEF;
  return S_OK;
}
