// Icons of registered classes, text forms of class ids, formatted module strings and the
// progress window of folder commands.
#include "ferovan/folder_icons.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "ferovan/registration.h"
#include "frvtools/report.h"
#include "platform/com/runtime.h"
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/trace.h"

namespace Ferovan {

namespace shell = platform::shell;
using platform::com::E_FAIL;
using platform::com::E_POINTER;
using platform::com::REFIID;
using platform::com::S_FALSE;
using platform::com::S_OK;

namespace {

platform::TraceChannel Trace() {
  static const platform::TraceChannel channel = platform::trace_register("frvtop");
  return channel;
}


// The path of the module this code is linked into.
std::string ModuleFileName() { return ModulePathOf(reinterpret_cast<const void*>(&ModuleFileName)); }

class CExtractIcon final : public platform::com::ComObject<CExtractIcon, shell::IExtractIconA> {
 public:
  CExtractIcon(const GUID& clsid, int icon, int open_icon) : clsid_(clsid), icon_(icon), open_icon_(open_icon) {}
  HRESULT query(REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<shell::IExtractIconA>(this)}, riid, ppv);
  }

  HRESULT GetIconLocation(uint32_t flags, char* file, uint32_t size, int32_t* index, uint32_t* out_flags) override {
    if (!file || size == 0 || !index || !out_flags) return E_POINTER;
    const bool open = (flags & shell::GIL_OPENICON) != 0;
    if (clsid_ != GUID{}) {
      const std::string key =
          "CLSID\\" + platform::com::guid_to_lower_string(clsid_) + (open ? "\\OpenFolderIcon" : "\\DefaultIcon");
      namespace reg = platform::registry;
      if (!reg::store().key_exists(reg::Hive::ClassesRoot, key)) {
        platform::trace(Trace(), 3, "HKCR\\%s does not exist", key.c_str());
      } else if (auto value = reg::get_string(reg::Hive::ClassesRoot, key, ""); !value) {
        platform::trace(Trace(), 1, "RegQueryValueEx() failed");
      } else if (size_t comma = value->rfind(','); comma == std::string::npos) {
        platform::trace(Trace(), 1, "Bad value for DefaultIcon: %s", value->c_str());
      } else {
        Copy(value->substr(0, comma), file, size);
        *index = std::atoi(value->c_str() + comma + 1);
        *out_flags = 0;
        return S_OK;
      }
    }
    const std::string module = ModuleFileName();
    if (module.empty()) {
      platform::trace(Trace(), 1, "GetModuleFileName() failed");
      FrvReportEvent(frvjournal::EVTTYPE_ERROR, frvjournal::EVTID_FUNCTION_FAILED, "GetModuleFileName",
                     static_cast<const char*>(nullptr));
      return E_FAIL;
    }
    Copy(module, file, size);
    *index = -(open ? open_icon_ : icon_);
    *out_flags = 0;
    return S_OK;
  }
  HRESULT Extract(const char*, uint32_t, shell::HICON*, shell::HICON*, uint32_t) override { return S_FALSE; }

 private:
  static void Copy(const std::string& text, char* buffer, uint32_t size) {
    size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }

  GUID clsid_;
  int icon_, open_icon_;
};

// The resources of the loaded module at `path`, when it is one of ours (it exports them).
const platform::ui::ModuleResources* LoadedModuleResources(const std::string& path) {
  void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return nullptr;
  using ResourcesFn = const platform::ui::ModuleResources* (*)();
  auto fn = reinterpret_cast<ResourcesFn>(::dlsym(handle, "FrvModuleResources"));
  const platform::ui::ModuleResources* resources = fn ? fn() : nullptr;
  ::dlclose(handle);  // the module stays loaded: it was loaded before
  return resources;
}

}  // namespace

HRESULT CreateExtractIcon(const GUID& clsid, int icon, int open_icon, REFIID riid, void** out) {
  return CExtractIcon::create_instance(nullptr, riid, out, clsid, icon, open_icon);
}

platform::ui::IconRef ClassIcon(const GUID& clsid, int size, const platform::ui::ModuleResources& fallback,
                                int fallback_icon) {
  const platform::ui::IconRef own{platform::ui::ResourceRef{&fallback}, fallback_icon, size};
  platform::com::ComPtr<shell::IExtractIconA> location;
  if (platform::com::FAILED(CreateExtractIcon(clsid, 1, 2, shell::IExtractIconA::iid, location.put_void()))) return own;
  char file[256] = {};
  int32_t index = 0;
  uint32_t flags = 0;
  if (location->GetIconLocation(0, file, sizeof file, &index, &flags) != S_OK) return own;
  const platform::ui::ModuleResources* module = LoadedModuleResources(file);
  if (!module) return own;
  if (index >= 0) {
    if (static_cast<size_t>(index) >= module->icons.size()) return own;
    return platform::ui::IconRef{platform::ui::ResourceRef{module}, module->icons[static_cast<size_t>(index)].id, size};
  }
  for (const platform::ui::IconRes& r : module->icons)
    if (r.id == -index) return platform::ui::IconRef{platform::ui::ResourceRef{module}, r.id, size};
  return own;
}

char* IIDToStringA(const GUID& iid, char* buffer) {
  if (!buffer) return nullptr;
  const std::string text = platform::com::guid_to_string(iid);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return buffer;
}

int FormatResourceStringV(char* buffer, size_t size, int id, const std::vector<kfgrmsg::Insert>& inserts) {
  if (!buffer || size == 0) return 0;
  buffer[0] = '\0';
  std::string pattern = platform::ui::load_string(id);
  if (pattern.empty()) {
    platform::trace(Trace(), 1, "LoadString(,%u) failed", static_cast<unsigned>(id));
    return 0;
  }
  if (pattern.size() > 4096) pattern.resize(4096);
  const std::optional<std::string> text = kfgrmsg::format_message(pattern, inserts);
  if (!text || text->size() >= size) {
    platform::trace(Trace(), 1, "FormatMessage() failed for string %u", static_cast<unsigned>(id));
    return 0;
  }
  std::memcpy(buffer, text->c_str(), text->size() + 1);
  return static_cast<int>(text->size());
}

bool CStopProgress::StartProgressDialog(std::string_view title, unsigned flags) {
  if (progress_) return false;
  progress_ = platform::ui::host().progress(title, flags);
  return progress_ != nullptr;
}

void CStopProgress::SetLine(int line, std::string_view text) {
  if (progress_) progress_->set_line(line, text);
}

void CStopProgress::SetProgress(uint64_t done, uint64_t total) {
  if (progress_) progress_->set_progress(done, total);
}

bool CStopProgress::HasUserCancelled() { return progress_ && progress_->cancelled(); }

void CStopProgress::StopProgressDialog() { progress_.reset(); }

}  // namespace Ferovan
