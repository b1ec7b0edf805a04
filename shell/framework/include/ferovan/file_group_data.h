// The data object of items dragged out of a folder as virtual files: the list of files and
// folders to create ("FileGroupDescriptor", one memory block: u32 n, then n FILEDESCRIPTORA) and,
// when offered, one stream per file ("FileContents", by the list's index).
//
// `Derived` supplies:
//   static platform::TraceChannel trace_channel();
//   HRESULT BuildDescriptors(std::vector<FILEDESCRIPTORA>& out);  // once, on the first request
//   HRESULT OpenContents(const FILEDESCRIPTORA& file, platform::com::IStream** out);  // with contents
// The list is built on the first request of either format that needs it and kept for the
// object's life.
#pragma once

#include <cstring>
#include <vector>

#include "ferovan/data_transfer.h"
#include "ferovan/manage_system.h"
#include "frvtools/efs.h"
#include "platform/com/unknown.h"
#include "platform/shell/data_object.h"
#include "platform/shell/global_memory.h"
#include "platform/trace.h"

namespace Ferovan {

inline constexpr platform::com::HRESULT DV_E_DVASPECT = platform::com::make_hresult(0x8004006B);
inline constexpr platform::com::HRESULT DATA_S_SAMEFORMATETC = 0x00040130;

template <class Derived>
class FileGroupDataObject : public platform::com::ComObject<Derived, platform::shell::IDataObject>,
                            public ::CFrvManageSystem {
 public:
  using HRESULT = platform::com::HRESULT;
  using FORMATETC = platform::shell::FORMATETC;
  using STGMEDIUM = platform::shell::STGMEDIUM;

  explicit FileGroupDataObject(bool with_contents) : with_contents_(with_contents) {
    descriptor_format_ = platform::shell::RegisterClipboardFormat("FileGroupDescriptor");
    contents_format_ = platform::shell::RegisterClipboardFormat("FileContents");
    FORMATETC group;
    group.cfFormat = descriptor_format_;
    offered_.push_back(group);
    if (with_contents) {
      FORMATETC contents;
      contents.cfFormat = contents_format_;
      contents.tymed = platform::shell::TYMED_ISTREAM;
      offered_.push_back(contents);
    }
  }

  HRESULT query(platform::com::REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<platform::shell::IDataObject>(this)}, riid, ppv);
  }

  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    auto call = this->EnterCall();
    if (!format || !medium) return platform::com::E_INVALIDARG;
    if (format->cfFormat == descriptor_format_) {
      if (HRESULT hr = Descriptors(); hr != platform::com::S_OK) return hr;
      return GroupBlock(medium);
    }
    if (format->cfFormat == contents_format_) {
      if (!with_contents_) return platform::com::E_FAIL;
      // The list must have been read first; a folder has no contents.
      if (format->lindex < 0 || static_cast<size_t>(format->lindex) >= descriptors_.size())
        return platform::com::E_INVALIDARG;
      const FILEDESCRIPTORA& file = descriptors_[static_cast<size_t>(format->lindex)];
      if ((file.dwFlags & FD_ATTRIBUTES) && (file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return platform::com::E_INVALIDARG;
      platform::com::IStream* stream = nullptr;
      HRESULT hr = self().OpenContents(file, &stream);
      if (platform::com::FAILED(hr)) return hr;
      medium->tymed = platform::shell::TYMED_ISTREAM;
      medium->pstm = stream;
      medium->pUnkForRelease = nullptr;
      return platform::com::S_OK;
    }
    return platform::com::E_INVALIDARG;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return platform::com::E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC* format) override {
    if (!format) return platform::com::E_INVALIDARG;
    if (!(format->dwAspect & platform::shell::DVASPECT_CONTENT)) {
      platform::trace(Derived::trace_channel(), 1, "CDataObject::QueryGetData() returns DV_E_DVASPECT");
      return DV_E_DVASPECT;
    }
    bool known = false;
    for (const FORMATETC& f : offered_) {
      if (f.cfFormat != format->cfFormat) continue;
      known = true;
      if (f.tymed & format->tymed) {
        platform::trace(Derived::trace_channel(), 1, "CDataObject::QueryGetData() returns S_OK");
        return platform::com::S_OK;
      }
    }
    if (!known) return platform::shell::DV_E_FORMATETC;
    platform::trace(Derived::trace_channel(), 1, "CDataObject::QueryGetData(): format 0x%x is not offered on medium %u",
                    static_cast<unsigned>(format->cfFormat), static_cast<unsigned>(format->tymed));
    return platform::shell::DV_E_TYMED;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (!out) return platform::com::E_INVALIDARG;
    out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, platform::com::BOOL) override { return platform::com::E_NOTIMPL; }
  HRESULT EnumFormatEtc(platform::com::DWORD direction, platform::shell::IEnumFORMATETC** out) override {
    if (direction != platform::shell::DATADIR_GET) return platform::com::E_NOTIMPL;
    return CreateFormatEnumerator(offered_, out);
  }
  HRESULT DAdvise(FORMATETC*, platform::com::DWORD, platform::shell::IAdviseSink*, platform::com::DWORD*) override {
    return platform::com::E_NOTIMPL;
  }
  HRESULT DUnadvise(platform::com::DWORD) override { return platform::com::E_NOTIMPL; }
  HRESULT EnumDAdvise(platform::shell::IEnumSTATDATA**) override { return platform::com::E_NOTIMPL; }

 protected:
  // A data object offering no contents needs none of its own.
  HRESULT OpenContents(const FILEDESCRIPTORA&, platform::com::IStream**) { return platform::com::E_NOTIMPL; }

 private:
  static constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
  Derived& self() { return static_cast<Derived&>(*this); }

  HRESULT Descriptors() {
    if (!descriptors_.empty()) return platform::com::S_OK;
    std::vector<FILEDESCRIPTORA> list;
    list.reserve(200);
    HRESULT hr = self().BuildDescriptors(list);
    if (hr != platform::com::S_OK) return hr;
    descriptors_ = std::move(list);
    return platform::com::S_OK;
  }
  HRESULT GroupBlock(STGMEDIUM* medium) const {
    const size_t size = 4 + descriptors_.size() * sizeof(FILEDESCRIPTORA);
    platform::shell::HGLOBAL block = platform::shell::GlobalAlloc(
        platform::shell::GMEM_MOVEABLE | platform::shell::GMEM_ZEROINIT | platform::shell::GMEM_DDESHARE, size);
    auto* bytes = static_cast<uint8_t*>(platform::shell::GlobalLock(block));
    if (!bytes) {
      platform::shell::GlobalFree(block);
      return platform::com::E_OUTOFMEMORY;
    }
    const uint32_t n = static_cast<uint32_t>(descriptors_.size());
    std::memcpy(bytes, &n, 4);
    if (n) std::memcpy(bytes + 4, descriptors_.data(), n * sizeof(FILEDESCRIPTORA));
    platform::shell::GlobalUnlock(block);
    medium->tymed = platform::shell::TYMED_HGLOBAL;
    medium->hGlobal = block;
    medium->pUnkForRelease = nullptr;
    return platform::com::S_OK;
  }

  bool with_contents_;
  std::vector<FORMATETC> offered_;
  std::vector<FILEDESCRIPTORA> descriptors_;
  platform::shell::CLIPFORMAT descriptor_format_ = 0, contents_format_ = 0;
};

}  // namespace Ferovan
