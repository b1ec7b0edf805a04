// A data object offering a list of files (CF_HDROP in global memory), as files dragged or
// selected in a file window arrive: for tests of drop targets and property-sheet handlers.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/com/unknown.h"
#include "platform/shell/data_object.h"
#include "platform/shell/global_memory.h"
#include "platform/shell/hdrop.h"

namespace frvtools::testing {

// The data object; GetData answers a new block each time.
class FileListData final : public platform::com::ComObject<FileListData, platform::shell::IDataObject> {
 public:
  explicit FileListData(std::vector<std::string> files) : files_(std::move(files)) {}
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<platform::shell::IDataObject>(this)}, riid, ppv);
  }
  platform::com::HRESULT GetData(platform::shell::FORMATETC* f, platform::shell::STGMEDIUM* m) override {
    if (QueryGetData(f) != platform::com::S_OK) return platform::shell::DV_E_FORMATETC;
    m->tymed = platform::shell::TYMED_HGLOBAL;
    m->hGlobal = platform::shell::BuildHdrop(files_);
    m->pUnkForRelease = nullptr;
    return m->hGlobal ? platform::com::S_OK : platform::com::E_OUTOFMEMORY;
  }
  platform::com::HRESULT GetDataHere(platform::shell::FORMATETC*, platform::shell::STGMEDIUM*) override {
    return platform::com::E_NOTIMPL;
  }
  platform::com::HRESULT QueryGetData(platform::shell::FORMATETC* f) override {
    return f && f->cfFormat == platform::shell::CF_HDROP && (f->tymed & platform::shell::TYMED_HGLOBAL)
               ? platform::com::S_OK
               : platform::shell::DV_E_FORMATETC;
  }
  platform::com::HRESULT GetCanonicalFormatEtc(platform::shell::FORMATETC*, platform::shell::FORMATETC*) override {
    return platform::com::E_NOTIMPL;
  }
  platform::com::HRESULT SetData(platform::shell::FORMATETC*, platform::shell::STGMEDIUM*,
                                 platform::com::BOOL) override {
    return platform::com::E_NOTIMPL;
  }
  platform::com::HRESULT EnumFormatEtc(platform::com::DWORD, platform::shell::IEnumFORMATETC**) override {
    return platform::com::E_NOTIMPL;
  }
  platform::com::HRESULT DAdvise(platform::shell::FORMATETC*, platform::com::DWORD, platform::shell::IAdviseSink*,
                  platform::com::DWORD*) override {
    return platform::shell::OLE_E_ADVISENOTSUPPORTED;
  }
  platform::com::HRESULT DUnadvise(platform::com::DWORD) override { return platform::shell::OLE_E_ADVISENOTSUPPORTED; }
  platform::com::HRESULT EnumDAdvise(platform::shell::IEnumSTATDATA**) override {
    return platform::shell::OLE_E_ADVISENOTSUPPORTED;
  }

 private:
  std::vector<std::string> files_;
};

}  // namespace frvtools::testing
