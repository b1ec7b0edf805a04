// Dragging items out of and files into the file-system folder: the data object that describes
// the dragged items as virtual files and streams each file from the system, and the drop target
// that uploads files and folders dropped on a folder of the system.
#include <cstring>

#include "cardfiles.h"
#include "ferovan/file_drop_target.h"
#include "ferovan/file_group_data.h"
#include "ferovan/folder_base.h"
#include "ferovan/folder_interfaces.h"
#include "frvtools/efs.h"
#include "frvtools/error.h"
#include "frvtools/progress_sink.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "platform/shell/constants.h"

namespace frvcardfiles {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComError;
using com::ComPtr;
using com::S_OK;

namespace {

inline constexpr uint32_t FD_PROGRESSUI = 0x4000;

vs_path_t path_record(const std::string& text) {
  vs_path_t p{};
  std::memcpy(p.path, text.data(), std::min(text.size(), sizeof p.path));
  return p;
}

class CDataObject final : public Ferovan::FileGroupDataObject<CDataObject> {
 public:
  CDataObject() : FileGroupDataObject(true) {}
  static platform::TraceChannel trace_channel() { return Ferovan::FolderTraceChannel(); }
  void SetItems(const std::string& path, com::ULONG count, const shell::LPCITEMIDLIST* items) {
    path_ = path;
    for (com::ULONG i = 0; i < count; ++i) names_.push_back(CEFSPidl::NameOf(items[i]));
  }

  // The selected items with bare names, then everything below selected folders with names
  // relative to this folder; built once.
  HRESULT BuildDescriptors(std::vector<FILEDESCRIPTORA>& out) {
    try {
      frvtools::TelvoSession session;
      std::vector<EfsEntry> entries;
      uint64_t total = 0;
      if (HRESULT hr = EfsCollectEntries(session.telvo(), path_, names_, nullptr, &entries, &total); hr != S_OK)
        return hr;
      session.end();
      for (const EfsEntry& e : entries) {
        const size_t slash = e.relative.find_last_of('/');
        const std::string folder = slash == std::string::npos ? std::string() : e.relative.substr(0, slash);
        FILEDESCRIPTORA d{};
        // A name the descriptor cannot hold is refused, never cut.
        if (HRESULT hr = FrvMakeFileDescriptorFromFsItemInfo(&d, &e.item, folder.empty() ? nullptr : folder.c_str());
            com::FAILED(hr))
          return hr;
        if (folder.empty()) d.dwFlags |= FD_PROGRESSUI;
        out.push_back(d);
      }
      return S_OK;
    } catch (const ComError& e) {
      FrvReportError(0, e);
      return e.error();
    }
  }
  HRESULT OpenContents(const FILEDESCRIPTORA& file, com::IStream** out) {
    std::string remote;
    const std::string name(file.cFileName, ::strnlen(file.cFileName, sizeof file.cFileName));
    if (HRESULT hr = EfsChildPath(path_, name, &remote); com::FAILED(hr)) return hr;
    const vs_path_t record = path_record(remote);
    return FrvEfsOpenStream(&record, 0, nullptr, out);
  }

 private:
  std::string path_;
  std::vector<std::string> names_;
};

class CDropTarget final : public Ferovan::FileDropTarget<CDropTarget> {
 public:
  static const ui::ModuleResources& module_resources() { return frvcardfiles::module_resources(); }
  void SetTarget(com::IUnknown* folder, const std::string& path) {
    if (folder) folder->AddRef();
    folder_ = ComPtr<com::IUnknown>::attach(folder);
    path_ = path;
  }
  // Nothing is accepted while changes are disabled.
  static bool Accepts(const std::string&) { return !EfsChangesDisabled(); }

  HRESULT Upload(const std::vector<std::string>& files) {
    ComPtr<frvtools::CHostProgressSink> sink =
        frvtools::CHostProgressSink::Start(ui::load_string(IDS_COPY_PROGRESS), EfsLocalBytes(files));
    std::vector<std::string> uploaded;
    const HRESULT hr = EfsUploadItems(owner(), path_, files, sink.get(), &uploaded);
    sink->progress.reset();
    // Every uploaded top-level item is announced to the folder's views, also after a failure.
    ComPtr<Ferovan::IFrvShellChangeNotify> notify;
    if (folder_) folder_->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void());
    for (const std::string& name : uploaded) {
      vs_fsiteminfo_t r{};
      const bool folder = EfsGetItemInfo(path_, name, &r) == S_OK && FrvEfsIsFolder(r);
      shell::LPITEMIDLIST item = CEFSPidl::CreateItemId(name);
      if (notify && item)
        notify->OnChange(static_cast<int32_t>(folder ? shell::SHCNE_MKDIR : shell::SHCNE_CREATE), item, nullptr);
      com::CoTaskMemFree(item);
    }
    return hr;
  }

 private:
  ComPtr<com::IUnknown> folder_;
  std::string path_;
};

}  // namespace

HRESULT CreateEfsDataObject(const std::string& path, com::ULONG count, const shell::LPCITEMIDLIST* items,
                            com::REFIID riid, void** ppv) {
  ComPtr<shell::IDataObject> data;
  HRESULT hr = CDataObject::create_instance(nullptr, shell::IDataObject::iid, data.put_void());
  if (com::FAILED(hr)) return hr;
  static_cast<CDataObject*>(data.get())->SetItems(path, count, items);
  return data->QueryInterface(riid, ppv);
}

HRESULT CreateEfsDropTarget(com::IUnknown* folder, const std::string& path, shell::HWND owner, com::REFIID riid,
                            void** ppv) {
  ComPtr<shell::IDropTarget> target;
  HRESULT hr = CDropTarget::create_instance(nullptr, shell::IDropTarget::iid, target.put_void());
  if (com::FAILED(hr)) return hr;
  auto* own = static_cast<CDropTarget*>(target.get());
  own->SetOwner(owner);
  own->SetTarget(folder, path);
  return target->QueryInterface(riid, ppv);
}

}  // namespace frvcardfiles
