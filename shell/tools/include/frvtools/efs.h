// The telephone system's own file system: fixed-width paths, shell file descriptors of its
// items, a stream over the service interface's file calls, the common stream opener, a folder
// walk with a callback, a collector of walked items, and the download of one file.
//
// A vs_path_t holds up to 256 bytes; a path of exactly 256 characters has no terminating zero,
// so every reader here measures it with strnlen(..., 256). Functions that would need more room
// answer E_INVALIDARG and leave their output as it was.
#pragma once

#include <cstdint>

#include <telvoidl/telvo_interfaces.h>

#include "frvtools/transfer.h"
#include "frvtools/zip.h"
#include "platform/com/stream.h"
#include "platform/com/unknown.h"
#include "ui/types.h"


// The shell's description of one file or folder (332 bytes).
struct FILEDESCRIPTORA {
  uint32_t dwFlags;
  platform::com::CLSID clsid;
  int32_t sizel[2];
  int32_t pointl[2];
  uint32_t dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  uint32_t nFileSizeHigh;
  uint32_t nFileSizeLow;
  char cFileName[260];
};
static_assert(sizeof(FILEDESCRIPTORA) == 332);

constexpr uint32_t FD_CLSID = 0x1;
constexpr uint32_t FD_SIZEPOINT = 0x2;
constexpr uint32_t FD_ATTRIBUTES = 0x4;
constexpr uint32_t FD_CREATETIME = 0x8;
constexpr uint32_t FD_ACCESSTIME = 0x10;
constexpr uint32_t FD_WRITESTIME = 0x20;
constexpr uint32_t FD_FILESIZE = 0x40;
constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;

// One item found by a walk: the folder it was found in, then the item.
struct FRVEFSITEM {
  ::vs_path_t path;
  ::vs_fsiteminfo_t item;
};
static_assert(sizeof(::vs_fsiteminfo_t) == 288);
static_assert(sizeof(FRVEFSITEM) == 544);

// True when the item is a folder (attribute bit 0x4000 or 0x10000000).
inline bool FrvEfsIsFolder(const ::vs_fsiteminfo_t& item) { return (item.attr & 0x10004000u) != 0; }

struct IFrvEfsWalkCallback : platform::com::IUnknown {
  static constexpr platform::com::IID iid = platform::com::make_guid("A3071399-06BD-11D3-AD86-00E02935D8C8");
  // Called for every item of a listed folder (`folder` as the walk names it); non-zero stops the
  // listing of that folder.
  virtual platform::com::HRESULT OnItem(const ::vs_path_t* folder, const ::vs_fsiteminfo_t* item) = 0;
};

struct IFrvEnumEfsItem : platform::com::IUnknown {
  static constexpr platform::com::IID iid = platform::com::make_guid("A30713BB-06BD-11D3-AD86-00E02935D8C8");
  virtual platform::com::HRESULT Next(platform::com::ULONG count, FRVEFSITEM* out, platform::com::ULONG* fetched) = 0;
  virtual platform::com::HRESULT Skip(platform::com::ULONG count) = 0;
  virtual platform::com::HRESULT Reset() = 0;
  virtual platform::com::HRESULT Clone(IFrvEnumEfsItem** out) = 0;
};

struct IFrvEfsCollector : platform::com::IUnknown {
  static constexpr platform::com::IID iid = platform::com::make_guid("A30713BC-06BD-11D3-AD86-00E02935D8C8");
  // Walks `path` without a depth limit and adds the items found (flags bit 0: only items whose
  // name is one of the filter records' names). `sink` (may be null) can stop the walk.
  virtual platform::com::HRESULT Collect(const ::vs_path_t* path, uint32_t flags,
                                         const ::vs_fsiteminfo_t* filter, uint32_t count,
                                         telvo::ITelvo* server, IFrvProgressNotify* sink) = 0;
  // An enumerator over all items collected so far.
  virtual platform::com::HRESULT EnumItems(IFrvEnumEfsItem** out) = 0;
};

struct IFrvEfsCollector2 : IFrvEfsCollector {
  static constexpr platform::com::IID iid = platform::com::make_guid("A30714BC-06BD-11D3-AD86-00E02935D8C8");
  virtual platform::com::HRESULT CollectToDepth(const ::vs_path_t* path, uint32_t flags, int max_depth,
                                                const ::vs_fsiteminfo_t* filter, uint32_t count,
                                                telvo::ITelvo* server, IFrvProgressNotify* sink) = 0;
};

// ---- Paths -----------------------------------------------------------------------------------

// Appends "/" unless the path ends with "/" or holds 256 characters; an empty path becomes "/".
void FrvEfsAppendSlash(::vs_path_t* path);

// out = first, a "/" as FrvEfsAppendSlash adds it when first is not empty, then second.
// E_INVALIDARG (out untouched) when the result exceeds 256 characters; E_POINTER for null.
platform::com::HRESULT FrvEfsMakePath(::vs_path_t* out, const ::vs_path_t* first, const char* second);

// Appends a slash (unless the path is empty and `name` begins with "/") and up to `max_chars`
// characters of `name`. E_INVALIDARG (path untouched) when the result exceeds 256 characters.
platform::com::HRESULT FrvEfsAppendToPath(::vs_path_t* path, const char* name, size_t max_chars);

// out = path without its first strlen(base) characters and one "/" after them; empty when
// `path` is not longer than `base`.
void FrvEfsRelativize(::vs_path_t* out, const ::vs_path_t* base, const ::vs_path_t* path);

// Fills a shell descriptor for `item` found in `relative_folder` (null or "" for none):
// size, times, the folder attribute and cFileName = folder + "/" + name. E_INVALIDARG
// (descriptor zeroed) when the name does not fit its 259 characters.
platform::com::HRESULT FrvMakeFileDescriptorFromFsItemInfo(FILEDESCRIPTORA* out, const ::vs_fsiteminfo_t* item,
                                                           const char* relative_folder);

// ---- Streams, walks and downloads ---------------------------------------------------------

// Opens the file `path` over the service interface: mode 0 reads, 1 writes (else E_NOTIMPL).
// `server` may be null: the stream then makes its own and shows its errors itself. With the
// caller's server, a failing service call is thrown as platform::com::ComError.
platform::com::HRESULT FrvEfsOpenStream(const ::vs_path_t* path, int mode, telvo::ITelvo* server,
                                        platform::com::IStream** out);
// Storages are not offered: E_NOTIMPL.
platform::com::HRESULT FrvEfsOpenStorage(const ::vs_path_t* path, telvo::ITelvo* server, platform::com::IUnknown** out);

// Walks the folder tree below `path` down to `max_depth` levels (1: the folder itself), calling
// `callback` for every item. S_OK; S_FALSE when the callback stopped the top folder's listing;
// the first failure of a sub-folder's walk. A failing service call is thrown as ComError.
platform::com::HRESULT FrvEfsWalk(const ::vs_path_t* path, int max_depth, IFrvEfsWalkCallback* callback,
                                  telvo::ITelvo* server);
platform::com::HRESULT FrvEfsWalk(const ::vs_path_t* path, bool recurse, IFrvEfsWalkCallback* callback,
                                  telvo::ITelvo* server);

// A new, empty collector (IFrvEfsCollector2) in *out.
platform::com::HRESULT FrvCreateEfsCollector(IFrvEfsCollector2** out);

// Downloads the file `path` into the local file `local` (created or replaced), over the
// configured transfer method. S_OK; S_FALSE when the sink cancelled; E_FAIL when the local file
// cannot be created; otherwise the session's or stream's error. No partial local file is left
// after an error or a cancel. With a descriptor, the local file takes its times.
platform::com::HRESULT FrvDownload(const char* local, const ::vs_path_t* path, const FILEDESCRIPTORA* descriptor,
                                   platform::ui::Handle owner, telvo::ITelvo* server, IFrvProgressNotify* sink,
                                   uint32_t progress_base, uint32_t progress_max);

namespace frvtools {

// A session's stream when `session` works by FTP or HTTP, else a service-interface stream.
platform::com::HRESULT OpenTransferStream(const char* path, int mode, uint64_t size, telvo::ITelvo* server,
                                          FileTransferSession* session, platform::com::IStream** out);

// Downloads one file with an open session or none (see FrvDownload); `*progress` counts on.
platform::com::HRESULT DownloadFile(const std::string& local, const std::string& remote,
                                    const FILEDESCRIPTORA* descriptor, platform::ui::Handle owner,
                                    telvo::ITelvo* server, FileTransferSession* session, IFrvProgressNotify* sink,
                                    uint32_t progress_base, uint32_t progress_max);

}  // namespace frvtools
