// The telephone system's file system: vs_path_t helpers, the service-interface stream
// (CEfsStream), the folder walk and collector, and the download of one file.
//
// Service results are trees of task-memory blocks that the caller frees (telvo_calls.h). A
// stream keeps its own copy of the file cookie, which every file call replaces.
#include "frvtools/efs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "file_util.h"
#include "platform/atomic_file.h"
#include "platform/trace.h"
#include "telvo_calls.h"
#include "frvtools/search_bound.h"
#include "frvtools/startup.h"

namespace com = platform::com;
using com::ComError;
using com::ComPtr;
using com::DWORD;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_NOTIMPL;
using com::E_POINTER;
using com::E_UNEXPECTED;
using com::FAILED;
using com::HRESULT;
using com::REFIID;
using com::S_FALSE;
using com::S_OK;
using com::SUCCEEDED;
using com::ULONG;
using telvo::ITelvo;
namespace calls = frvtools::telvo_calls;

namespace {

constexpr size_t kPathMax = sizeof(vs_path_t::path);  // 256, without a terminator when full

size_t path_length(const vs_path_t& p) { return ::strnlen(p.path, kPathMax); }
std::string path_text(const vs_path_t& p) { return std::string(p.path, path_length(p)); }
std::string item_name(const vs_fsiteminfo_t& item) { return std::string(item.name, ::strnlen(item.name, sizeof item.name)); }

// Stores `text` (at most 256 characters) as a path, with a terminator when there is room.
bool set_path(vs_path_t* out, const std::string& text) {
  if (text.size() > kPathMax) return false;
  std::memset(out->path, 0, kPathMax);
  std::memcpy(out->path, text.data(), text.size());
  return true;
}

FILETIME filetime_of_unix(uint32_t t) {
  uint64_t ticks = (uint64_t{t} + 11644473600ULL) * 10000000ULL;
  return FILETIME{static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
}

timespec timespec_of_filetime(const FILETIME& ft) {
  uint64_t ticks = (uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
  int64_t seconds = static_cast<int64_t>(ticks / 10000000ULL) - 11644473600LL;
  return timespec{static_cast<time_t>(seconds), static_cast<long>((ticks % 10000000ULL) * 100)};
}

std::vector<char> cookie_bytes(const ::vs_cookie_t& c) {
  return std::vector<char>(c.cookie.cookie_val, c.cookie.cookie_val + c.cookie.cookie_len);
}

::vs_cookie_t cookie_view(std::vector<char>& bytes) {
  ::vs_cookie_t c{};
  c.cookie.cookie_len = static_cast<u_int>(bytes.size());
  c.cookie.cookie_val = bytes.data();
  return c;
}

// ---- CEfsStream ------------------------------------------------------------------------------

class EfsStream final : public com::ComObject<EfsStream, com::IStream> {
 public:
  HRESULT query(REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<com::IStream>(this), com::qi_entry<com::ISequentialStream>(this)}, riid, ppv);
  }

  ~EfsStream() override {
    if (!open_) return;
    try {
      close();
    } catch (const ComError& e) {
      platform::trace(frvtools::trace_channel(), 1, "closing a file stream failed (0x%x)", static_cast<unsigned>(e.error()));
    }
  }

  // Opens `path` (mode 0 read, 1 write) on `server`, or on a server of its own when null.
  HRESULT Open(const std::string& path, int mode, ITelvo* server) {
    std::lock_guard lock(mu_);
    if (open_) return E_UNEXPECTED;
    if (mode != 0 && mode != 1) return E_NOTIMPL;
    if (server) {
      server->AddRef();
      server_ = server;
      own_server_ = false;
    } else {
      HRESULT hr = calls::create_server(&server_);
      if (FAILED(hr)) return hr;
      own_server_ = true;
    }
    bool in_session = false;
    try {
      calls::begin_session(server_);
      in_session = true;
      ::vs_cookie_t* c = nullptr;
      calls::checked(server_->file_open(path.c_str(), mode == 1 ? 2u : 1u, &c));
      cookie_ = c ? cookie_bytes(*c) : std::vector<char>{};
      calls::free_result(c);
      more_ = true;
      open_ = true;
      return S_OK;
    } catch (const ComError& e) {
      failed_ = true;
      if (in_session) end_session_quietly();
      release_server();
      return own_error(e);
    }
  }

  HRESULT Read(void* buffer, ULONG count, ULONG* done) override {
    if (done) *done = 0;
    std::lock_guard lock(mu_);
    if (!open_ || failed_) return E_UNEXPECTED;
    if (!more_ || count == 0) return S_OK;
    if (!buffer) return E_POINTER;
    try {
      ::vs_cookie_t c = cookie_view(cookie_);
      ::vs_cookiebytelist_t* r = nullptr;
      calls::checked(server_->file_read(&c, std::min<ULONG>(count, 1024), &r));
      ULONG got = 0;
      if (r) {
        cookie_ = cookie_bytes(r->cookie);
        got = std::min<ULONG>(r->bytelist.vs_bytelist_t_len, count);
        if (got) std::memcpy(buffer, r->bytelist.vs_bytelist_t_val, got);
        calls::free_result(r);
      }
      if (got == 0) more_ = false;
      if (done) *done = got;
      return S_OK;
    } catch (const ComError& e) {
      failed_ = true;
      return own_error(e);
    }
  }

  HRESULT Write(const void* data, ULONG count, ULONG* done) override {
    if (done) *done = 0;
    std::lock_guard lock(mu_);
    if (!open_ || failed_) return E_UNEXPECTED;
    if (!data && count) return E_POINTER;
    try {
      ::vs_cookie_t c = cookie_view(cookie_);
      ::vs_bytelist_t bytes{count, const_cast<char*>(static_cast<const char*>(data))};
      ::vs_cookie_t* next = nullptr;
      calls::checked(server_->file_write(&c, &bytes, &next));
      if (next) cookie_ = cookie_bytes(*next);
      calls::free_result(next);
      if (done) *done = count;
      return S_OK;
    } catch (const ComError& e) {
      failed_ = true;
      return own_error(e);
    }
  }

  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Seek(int64_t, DWORD, uint64_t*) override { return E_NOTIMPL; }
  HRESULT SetSize(uint64_t) override { return E_NOTIMPL; }
  HRESULT Stat(uint64_t*) override { return E_NOTIMPL; }

 private:
  // Closes the file and the session and lets the server go; throws with the caller's server.
  void close() {
    open_ = false;
    try {
      if (!failed_) {
        ::vs_cookie_t c = cookie_view(cookie_);
        calls::checked(server_->file_close(&c));
      }
      calls::end_session(server_);
      release_server();
    } catch (const ComError& e) {
      failed_ = true;
      release_server();
      if (!own_server_) throw;
      calls::report(0, e);
    }
  }

  void end_session_quietly() {
    try {
      calls::end_session(server_);
    } catch (const ComError&) {
    }
  }

  void release_server() {
    if (server_) server_->Release();
    server_ = nullptr;
  }

  // A stream on the caller's server hands the error on; one on its own server shows it.
  // Called inside the catch block of `e`.
  HRESULT own_error(const ComError& e) {
    if (!own_server_) throw;
    return calls::report(0, e);
  }

  std::mutex mu_;
  std::vector<char> cookie_;
  ITelvo* server_ = nullptr;
  bool more_ = false;
  bool open_ = false;
  bool failed_ = false;
  bool own_server_ = false;
};

HRESULT open_efs_stream(const std::string& path, int mode, ITelvo* server, com::IStream** out) {
  EfsStream* stream = nullptr;
  HRESULT hr = EfsStream::create_instance(nullptr, com::IStream::iid, reinterpret_cast<void**>(&stream));
  if (FAILED(hr)) return hr;
  try {
    hr = stream->Open(path, mode, server);
  } catch (...) {
    stream->Release();
    throw;
  }
  if (FAILED(hr)) {
    stream->Release();
    return hr;
  }
  *out = stream;
  return S_OK;
}

// ---- Walk ------------------------------------------------------------------------------------

HRESULT walk_folder(const vs_path_t& top, const std::string& relative, int depth, int max_depth,
                    IFrvEfsWalkCallback* callback, ITelvo* server) {
  vs_path_t folder = top;
  HRESULT hr = FrvEfsAppendToPath(&folder, relative.c_str(), SIZE_MAX);
  if (FAILED(hr)) return hr;
  std::string folder_text = path_text(folder);
  bool keep_subfolders = depth < max_depth;
  std::vector<std::string> subfolders;
  if (keep_subfolders) subfolders.reserve(20);

  ::vs_cookie_t* begun = nullptr;
  calls::checked(server->fsitemsearch_begin(folder_text.c_str(), &begun));
  std::vector<char> cookie = begun ? cookie_bytes(*begun) : std::vector<char>{};
  calls::free_result(begun);
  bool stopped = false;
  frvtools::SearchBound bound;
  while (!stopped) {
    ::vs_cookie_t c = cookie_view(cookie);
    ::vs_fsitemsearchinfo_t* r = nullptr;
    calls::checked(server->fsitemsearch_next(&c, 4, &r));
    if (!r) break;
    u_int n = r->fsiteminfolist.vs_fsiteminfolist_t_val ? r->fsiteminfolist.vs_fsiteminfolist_t_len : 0;
    const HRESULT bounded = bound.check(c, r->cookie, r->fsiteminfolist.vs_fsiteminfolist_t_val, n);
    cookie = cookie_bytes(r->cookie);
    if (FAILED(bounded)) {
      calls::free_result(r);
      ::vs_cookie_t last = cookie_view(cookie);
      server->fsitemsearch_end(&last);
      calls::checked(bounded);
    }
    for (u_int i = 0; i < n && !stopped; ++i) {
      const vs_fsiteminfo_t& item = r->fsiteminfolist.vs_fsiteminfolist_t_val[i];
      std::string name = item_name(item);
      bool is_folder = FrvEfsIsFolder(item);
      if (is_folder && (name == "." || name == "..")) continue;
      if (callback->OnItem(&folder, &item) != 0) stopped = true;
      else if (is_folder && keep_subfolders) subfolders.push_back(name);
    }
    calls::free_result(r);
    if (n == 0) break;
  }
  ::vs_cookie_t c = cookie_view(cookie);
  calls::checked(server->fsitemsearch_end(&c));
  if (stopped) return S_FALSE;

  for (const std::string& name : subfolders) {
    std::string sub = relative;
    if (!sub.empty() && sub.back() != '/') sub += '/';
    sub += name;
    hr = walk_folder(top, sub, depth + 1, max_depth, callback, server);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// ---- CEfsCollector ---------------------------------------------------------------------------

class EfsCollector;

class EfsItemEnum final : public com::ComObject<EfsItemEnum, IFrvEnumEfsItem> {
 public:
  EfsItemEnum(EfsCollector* owner, size_t position);
  ~EfsItemEnum() override;
  HRESULT query(REFIID riid, void** ppv) { return com::qi_lookup({com::qi_entry<IFrvEnumEfsItem>(this)}, riid, ppv); }
  HRESULT Next(ULONG count, FRVEFSITEM* out, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT Clone(IFrvEnumEfsItem** out) override {
    return create_instance(nullptr, IFrvEnumEfsItem::iid, reinterpret_cast<void**>(out), owner_, position_);
  }

 private:
  EfsCollector* owner_;
  size_t position_;
};

class EfsCollector final : public com::ComObject<EfsCollector, IFrvEfsCollector2, IFrvEfsWalkCallback> {
 public:
  HRESULT query(REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<IFrvEfsCollector2>(this), com::qi_entry<IFrvEfsCollector>(this),
                           com::qi_entry<IFrvEfsWalkCallback>(this)},
                          riid, ppv);
  }

  HRESULT Collect(const vs_path_t* path, uint32_t flags, const vs_fsiteminfo_t* filter, uint32_t count,
                  ITelvo* server, IFrvProgressNotify* sink) override {
    return CollectToDepth(path, flags, INT_MAX, filter, count, server, sink);
  }

  HRESULT CollectToDepth(const vs_path_t* path, uint32_t flags, int max_depth, const vs_fsiteminfo_t* filter,
                         uint32_t count, ITelvo* server, IFrvProgressNotify* sink) override {
    if (!path || !server || (count && !filter)) return E_POINTER;
    {
      std::lock_guard lock(mu_);
      flags_ = flags;
      filter_.assign(filter, filter + count);
      sink_ = sink;
    }
    HRESULT hr;
    try {
      hr = FrvEfsWalk(path, max_depth, static_cast<IFrvEfsWalkCallback*>(this), server);
    } catch (...) {
      std::lock_guard lock(mu_);
      sink_ = nullptr;
      throw;
    }
    std::lock_guard lock(mu_);
    sink_ = nullptr;
    return hr;
  }

  HRESULT EnumItems(IFrvEnumEfsItem** out) override {
    if (!out) return E_POINTER;
    return EfsItemEnum::create_instance(nullptr, IFrvEnumEfsItem::iid, reinterpret_cast<void**>(out), this, size_t{0});
  }

  HRESULT OnItem(const vs_path_t* folder, const vs_fsiteminfo_t* item) override {
    IFrvProgressNotify* sink;
    {
      std::lock_guard lock(mu_);
      bool keep = true;
      if (flags_ & 1) {
        keep = false;
        for (const vs_fsiteminfo_t& f : filter_)
          if (std::strncmp(f.name, item->name, sizeof f.name) == 0) keep = true;
      }
      if (keep) items_.push_back(FRVEFSITEM{*folder, *item});
      sink = sink_;
    }
    return sink ? sink->OnProgress(0, 0) : 0;
  }

  // Copies items from `position` on; the enumerators read the array in place under the lock.
  ULONG copy_items(size_t& position, ULONG count, FRVEFSITEM* out) {
    std::lock_guard lock(mu_);
    ULONG n = 0;
    while (n < count && position < items_.size()) out[n++] = items_[position++];
    return n;
  }
  size_t size() {
    std::lock_guard lock(mu_);
    return items_.size();
  }

 private:
  std::mutex mu_;
  uint32_t flags_ = 0;
  std::vector<vs_fsiteminfo_t> filter_;
  std::vector<FRVEFSITEM> items_;
  IFrvProgressNotify* sink_ = nullptr;  // held only during a collection
};

EfsItemEnum::EfsItemEnum(EfsCollector* owner, size_t position) : owner_(owner), position_(position) {
  static_cast<IFrvEfsCollector2*>(owner_)->AddRef();
}
EfsItemEnum::~EfsItemEnum() { static_cast<IFrvEfsCollector2*>(owner_)->Release(); }

HRESULT EfsItemEnum::Next(ULONG count, FRVEFSITEM* out, ULONG* fetched) {
  if (!out && count) return E_POINTER;
  ULONG n = owner_->copy_items(position_, count, out);
  if (fetched) *fetched = n;
  return n == count ? S_OK : S_FALSE;
}

HRESULT EfsItemEnum::Skip(ULONG count) {
  size_t total = owner_->size();
  size_t left = total > position_ ? total - position_ : 0;
  position_ += std::min<size_t>(count, left);
  return count <= left ? S_OK : S_FALSE;
}

// ---- Download --------------------------------------------------------------------------------

// The times of a downloaded file, as its descriptor gives them, set on the file being written.
void set_times(int fd, const FILEDESCRIPTORA& d) {
  timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
  if (d.dwFlags & FD_ACCESSTIME) times[0] = timespec_of_filetime(d.ftLastAccessTime);
  if (d.dwFlags & FD_WRITESTIME) times[1] = timespec_of_filetime(d.ftLastWriteTime);
  ::futimens(fd, times);
}

}  // namespace

// ---- Paths -----------------------------------------------------------------------------------

void FrvEfsAppendSlash(vs_path_t* path) {
  if (!path) return;
  size_t n = path_length(*path);
  if (n == kPathMax) return;
  if (n == 0 || path->path[n - 1] != '/') {
    path->path[n++] = '/';
    if (n < kPathMax) path->path[n] = '\0';
  }
}

HRESULT FrvEfsMakePath(vs_path_t* out, const vs_path_t* first, const char* second) {
  if (!out || !first || !second) return E_POINTER;
  std::string text = path_text(*first);
  if (!text.empty() && text.back() != '/') text += '/';
  text += second;
  if (text.size() > kPathMax) return E_INVALIDARG;
  set_path(out, text);
  return S_OK;
}

HRESULT FrvEfsAppendToPath(vs_path_t* path, const char* name, size_t max_chars) {
  if (!path || !name) return E_POINTER;
  std::string text = path_text(*path);
  if ((!text.empty() || name[0] != '/') && (text.empty() || text.back() != '/')) text += '/';
  text.append(name, ::strnlen(name, max_chars));
  if (text.size() > kPathMax) return E_INVALIDARG;
  set_path(path, text);
  return S_OK;
}

void FrvEfsRelativize(vs_path_t* out, const vs_path_t* base, const vs_path_t* path) {
  if (!out || !base || !path) return;
  std::string full = path_text(*path);
  size_t skip = path_length(*base);
  std::string rest = skip < full.size() ? full.substr(skip) : std::string();
  if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  set_path(out, rest);
}

HRESULT FrvMakeFileDescriptorFromFsItemInfo(FILEDESCRIPTORA* out, const vs_fsiteminfo_t* item,
                                            const char* relative_folder) {
  if (!out || !item) return E_POINTER;
  *out = FILEDESCRIPTORA{};
  std::string name;
  if (relative_folder && *relative_folder) {
    name = relative_folder;
    if (name.back() != '/') name += '/';
  }
  name += item_name(*item);
  if (!frvtools::files::copy_out(name, out->cFileName, sizeof out->cFileName)) return E_INVALIDARG;
  out->dwFlags = FD_FILESIZE | FD_ACCESSTIME | FD_CREATETIME | FD_WRITESTIME;
  out->nFileSizeLow = item->size;
  out->ftLastAccessTime = filetime_of_unix(item->atime);
  out->ftCreationTime = filetime_of_unix(item->ctime);
  out->ftLastWriteTime = filetime_of_unix(item->mtime);
  if (FrvEfsIsFolder(*item)) {
    out->dwFlags |= FD_ATTRIBUTES;
    out->dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
  }
  return S_OK;
}

// ---- Streams, walks, collector, download ----------------------------------------------------

HRESULT FrvEfsOpenStream(const vs_path_t* path, int mode, ITelvo* server, com::IStream** out) {
  if (!path || !out) return E_POINTER;
  *out = nullptr;
  GetTransferMethod();  // the first transfer of the process settles the method
  return open_efs_stream(path_text(*path), mode, server, out);
}

HRESULT FrvEfsOpenStorage(const vs_path_t*, ITelvo*, com::IUnknown** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT FrvEfsWalk(const vs_path_t* path, int max_depth, IFrvEfsWalkCallback* callback, ITelvo* server) {
  if (!path || !callback || !server) return E_POINTER;
  callback->AddRef();
  server->AddRef();
  auto hold_callback = ComPtr<IFrvEfsWalkCallback>::attach(callback);
  auto hold_server = ComPtr<ITelvo>::attach(server);
  return walk_folder(*path, std::string(), 1, max_depth, callback, server);
}

HRESULT FrvEfsWalk(const vs_path_t* path, bool recurse, IFrvEfsWalkCallback* callback, ITelvo* server) {
  return FrvEfsWalk(path, recurse ? INT_MAX : 1, callback, server);
}

HRESULT FrvCreateEfsCollector(IFrvEfsCollector2** out) {
  HRESULT hr = EfsCollector::create_instance(nullptr, IFrvEfsCollector2::iid, reinterpret_cast<void**>(out));
  if (FAILED(hr)) platform::trace(frvtools::trace_channel(), 1, "cannot create CEfsCollector object");
  return hr;
}

namespace frvtools {

HRESULT OpenTransferStream(const char* path, int mode, uint64_t size, ITelvo* server, FileTransferSession* session,
                           com::IStream** out) {
  if (!path || !out) return E_POINTER;
  *out = nullptr;
  if (session) {
    int method = session->GetMethod();
    if (method >= 1 && method <= 3) return session->OpenStream(path, mode, size, out);
  }
  return open_efs_stream(path, mode, server, out);
}

HRESULT DownloadFile(const std::string& local, const std::string& remote, const FILEDESCRIPTORA* descriptor,
                     platform::ui::Handle owner, ITelvo* server, FileTransferSession* session,
                     IFrvProgressNotify* sink, uint32_t progress_base, uint32_t progress_max) {
  // Written beside the target and renamed over it only when the download completed, so a failed
  // download leaves an earlier file as it was.
  platform::AtomicFile file(local, 0600);
  if (!file.ok()) {
    platform::trace(frvtools::trace_channel(), 1, "%s", file.status().message.c_str());
    return E_FAIL;
  }
  try {
    com::IStream* raw = nullptr;
    HRESULT hr = OpenTransferStream(remote.c_str(), 0, UINT64_MAX, server, session, &raw);
    if (FAILED(hr)) return hr;
    ComPtr<com::IStream> stream = ComPtr<com::IStream>::attach(raw);
    if (sink) {
      IFrvProgressNotify2* sink2 = nullptr;
      if (SUCCEEDED(sink->QueryInterface(IFrvProgressNotify2::iid, reinterpret_cast<void**>(&sink2))) && sink2) {
        std::u16string wide = com::utf8_to_utf16(remote);
        sink2->OnStatusText(2, wide.c_str(), 1);
        sink2->Release();
      }
    }
    uint32_t count = progress_base;
    char buffer[1536];
    for (;;) {
      ULONG got = 0;
      hr = stream->Read(buffer, sizeof buffer, &got);
      if (hr != S_OK || got == 0) break;
      if (!file.write(buffer, got)) {
        platform::trace(frvtools::trace_channel(), 1, "%s", file.status().message.c_str());
        return E_FAIL;
      }
      count += got;
      if (sink && sink->OnProgress(count, progress_max) != 0) return S_FALSE;
    }
    if (FAILED(hr)) return hr;
    stream = nullptr;  // closes the remote file
    if (descriptor) set_times(file.fd(), *descriptor);
    if (!file.commit()) {
      platform::trace(frvtools::trace_channel(), 1, "%s", file.status().message.c_str());
      return E_FAIL;
    }
    return S_OK;
  } catch (const ComError& e) {
    return calls::report(owner, e);
  }
}

}  // namespace frvtools

HRESULT FrvDownload(const char* local, const vs_path_t* path, const FILEDESCRIPTORA* descriptor,
                    platform::ui::Handle owner, ITelvo* server, IFrvProgressNotify* sink, uint32_t progress_base,
                    uint32_t progress_max) {
  if (!local || !path) return E_POINTER;
  int method = GetTransferMethod();
  std::unique_ptr<FileTransferSession> session;
  if (method >= 1 && method <= 3) {
    session = CreateTransferSession(method, std::string(), sink);
    if (!session) return E_FAIL;
    HRESULT hr = session->Open();
    if (FAILED(hr)) return hr;
  }
  return frvtools::DownloadFile(local, path_text(*path), descriptor, owner, server, session.get(), sink,
                                progress_base, progress_max);
}
