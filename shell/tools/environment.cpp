#include "frvtools/environment.h"

#include <cctype>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "frvtools/server_choice.h"
#include "platform/com/runtime.h"
#include "telvoidl/telvo_interfaces.h"
#include "ui/completion.h"
#include "ui/window.h"

namespace {

using platform::com::E_FAIL;
using platform::com::E_POINTER;
using platform::com::FAILED;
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

// ---- Name completion ----------------------------------------------------------------------

namespace {

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// Subscriber names of the service cache offered to an edit: the drop-down suggests, appends and
// filters by prefix, and takes tab and the arrow keys.
class NameCompletion final : public platform::ui::Completion {
 public:
  explicit NameCompletion(platform::com::ComPtr<platform::com::IEnumString> names) : names_(std::move(names)) {}

  std::vector<std::string> matches(std::string_view prefix) override {
    std::vector<std::string> out;
    std::lock_guard<std::mutex> hold(lock_);
    if (FAILED(names_->Reset())) return out;
    for (;;) {
      platform::com::WCHAR* batch[32] = {};
      platform::com::ULONG fetched = 0;
      HRESULT hr = names_->Next(32, batch, &fetched);
      for (platform::com::ULONG i = 0; i < fetched; ++i) {
        std::string name = platform::com::utf16_to_utf8(
            std::u16string_view(batch[i], platform::com::wide_length(batch[i])));
        platform::com::CoTaskMemFree(batch[i]);
        if (starts_with_nocase(name, prefix)) out.push_back(std::move(name));
      }
      if (hr != platform::com::S_OK || fetched == 0) break;
    }
    return out;
  }

 private:
  std::mutex lock_;  // one enumerator position per completion
  platform::com::ComPtr<platform::com::IEnumString> names_;
};

}  // namespace

HRESULT FrvAutoComplete(platform::ui::Handle edit, platform::com::DWORD kind) {
  if (kind != 1) return platform::com::E_INVALIDARG;
  if (!platform::ui::is_window(edit)) return platform::com::E_INVALIDARG;

  platform::com::CLSID clsid;
  try {
    clsid = FrvGetBestTelvoCacheCLSID();
  } catch (const platform::com::ComError&) {
    return E_FAIL;  // the integer thrown for an unusable interface version passes on
  }
  platform::com::ComPtr<platform::com::IUnknown> object;
  platform::com::check(
      platform::com::CoCreateInstance(clsid, nullptr, FrvGetTelvoClsctx(), platform::com::IUnknown::iid, object.put_void()));
  auto cache = object.as<telvo::ITelvoCache>();
  if (!cache) return E_FAIL;

  platform::com::ComPtr<platform::com::IEnumString> names;
  HRESULT hr = cache->GetTlnNameEnumerator(nullptr, names.put());
  if (FAILED(hr)) return hr;
  if (!names) return E_FAIL;

  auto completion = std::make_shared<NameCompletion>(std::move(names));
  if (!platform::ui::set_completion(edit, completion)) return platform::com::E_INVALIDARG;
  return S_OK;
}
