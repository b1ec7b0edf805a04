// Data transfer and drag and drop, in the shell's slot order with the shell's identifiers.
#pragma once

#include <cstdint>

#include "platform/com/stream.h"
#include "platform/shell/folder.h"

namespace platform::shell {

using CLIPFORMAT = uint16_t;

// A movable memory block of a storage medium; defined where data objects are built.
struct GlobalBlock;
using HGLOBAL = GlobalBlock*;

inline constexpr DWORD DVASPECT_CONTENT = 1;
inline constexpr DWORD TYMED_NULL = 0;
inline constexpr DWORD TYMED_HGLOBAL = 1;
inline constexpr DWORD TYMED_FILE = 2;
inline constexpr DWORD TYMED_ISTREAM = 4;
inline constexpr DWORD DATADIR_GET = 1;
inline constexpr DWORD DATADIR_SET = 2;
inline constexpr HRESULT DV_E_FORMATETC = platform::com::make_hresult(0x80040064);
inline constexpr HRESULT DV_E_TYMED = platform::com::make_hresult(0x80040069);
inline constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = platform::com::make_hresult(0x80040003);
inline constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
inline constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
inline constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;

struct FORMATETC {
  CLIPFORMAT cfFormat = 0;
  void* ptd = nullptr;  // target device: never used here
  DWORD dwAspect = DVASPECT_CONTENT;
  int32_t lindex = -1;
  DWORD tymed = TYMED_HGLOBAL;
};

struct STGMEDIUM {
  DWORD tymed = TYMED_NULL;
  union {
    HGLOBAL hGlobal;
    WCHAR* lpszFileName;
    platform::com::IStream* pstm;
  };
  IUnknown* pUnkForRelease = nullptr;
  STGMEDIUM() : hGlobal(nullptr) {}
};

struct IEnumFORMATETC : IUnknown {
  static constexpr platform::com::IID iid = make_guid("00000103-0000-0000-C000-000000000046");
  virtual HRESULT Next(ULONG count, FORMATETC* formats, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumFORMATETC** out) = 0;
};

using IAdviseSink = platform::com::IUnknown;     // advise sinks are not supported here
using IEnumSTATDATA = platform::com::IUnknown;

struct IDataObject : IUnknown {
  static constexpr platform::com::IID iid = make_guid("0000010E-0000-0000-C000-000000000046");
  virtual HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT QueryGetData(FORMATETC* format) = 0;
  virtual HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) = 0;
  virtual HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
  virtual HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) = 0;
  virtual HRESULT DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) = 0;
  virtual HRESULT DUnadvise(DWORD connection) = 0;
  virtual HRESULT EnumDAdvise(IEnumSTATDATA** out) = 0;
};

// Screen point of drag events.
struct POINTL {
  int32_t x = 0, y = 0;
};

struct IDropTarget : IUnknown {
  static constexpr platform::com::IID iid = make_guid("00000122-0000-0000-C000-000000000046");
  virtual HRESULT DragEnter(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) = 0;
  virtual HRESULT DragOver(DWORD key_state, POINTL point, DWORD* effect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) = 0;
};

struct IDropSource : IUnknown {
  static constexpr platform::com::IID iid = make_guid("00000121-0000-0000-C000-000000000046");
  virtual HRESULT QueryContinueDrag(BOOL escape_pressed, DWORD key_state) = 0;
  virtual HRESULT GiveFeedback(DWORD effect) = 0;
};

}  // namespace platform::shell
