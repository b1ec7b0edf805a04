// Zip archives to and from the telephone system, and the upload lock file.
//
// A download to zip fetches the items into a temporary folder of its own and packs them with
// FrvZip, which replaces the archive only once the new one is complete. Item names come from
// the telephone system and archive entry names from the user's files; both are joined onto
// folders, so names that are absolute or climb out with ".." are refused before any transfer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "file_util.h"
#include "frvtools/zip_transfer.h"
#include "platform/trace.h"
#include "telvo_calls.h"
#include "frvtools/startup.h"

namespace com = platform::com;
using com::ComError;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_POINTER;
using com::FAILED;
using com::HRESULT;
using com::S_FALSE;
using com::S_OK;
using com::SUCCEEDED;
using com::ULONG;
using telvo::ITelvo;
namespace calls = frvtools::telvo_calls;

namespace {

std::string path_text(const vs_path_t& p) { return std::string(p.path, ::strnlen(p.path, sizeof p.path)); }
std::string name_of(const FILEDESCRIPTORA& d) { return std::string(d.cFileName, ::strnlen(d.cFileName, sizeof d.cFileName)); }
std::string name_of(const FRVZIPENTRY& e) { return std::string(e.szName, ::strnlen(e.szName, sizeof e.szName)); }

bool is_folder_name(const std::string& name) { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }

HRESULT refuse_name(const std::string& name) {
  platform::trace(frvtools::trace_channel(), 1, "refusing %s: the name leaves its folder", name.c_str());
  return frvtools::files::set_error(E_INVALIDARG, "The name " + name + " leaves its folder.");
}

// Removes a temporary folder when the scope ends, however it ends.
struct TempFolder {
  char path[260] = "";
  ~TempFolder() {
    if (path[0]) FrvRemoveDirectory(path);
  }
};

// Opens the session of the configured method (none for the service interface). A failing
// open gives its HRESULT.
HRESULT open_session(IFrvProgressNotify* sink, std::unique_ptr<FileTransferSession>* out) {
  int method = GetTransferMethod();
  if (method < 1 || method > 3) return S_OK;
  auto session = CreateTransferSession(method, std::string(), sink);
  if (!session) return E_FAIL;
  try {
    HRESULT hr = session->Open();
    if (FAILED(hr)) return hr;
  } catch (const ComError& e) {
    return e.error();
  }
  *out = std::move(session);
  return S_OK;
}

HRESULT download_descriptors(const std::string& folder, const vs_path_t& base, const FILEDESCRIPTORA* descriptors,
                             uint32_t count, ITelvo* server, IFrvProgressNotify* sink, uint32_t progress_base,
                             uint32_t progress_max) {
  std::unique_ptr<FileTransferSession> session;
  HRESULT hr = open_session(sink, &session);
  if (FAILED(hr)) return hr;
  std::string base_text = path_text(base);
  if (base_text.empty() || base_text.back() != '/') base_text += '/';
  hr = S_OK;
  for (uint32_t i = 0; i < count; ++i) {
    const FILEDESCRIPTORA& d = descriptors[i];
    std::string name = name_of(d);
    std::string local = folder + "/" + name;
    if ((d.dwFlags & FD_ATTRIBUTES) && (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      struct stat st{};
      if (::lstat(local.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return E_FAIL;
        hr = S_OK;  // already there
      } else if (::mkdir(local.c_str(), 0700) != 0) {
        int e = errno;
        calls::report_event("CreateDirectory", e);
        return frvtools::files::hresult_from_errno(e);
      } else {
        hr = S_OK;
      }
      continue;
    }
    // A file whose folder was not listed before it still gets one.
    for (size_t at = name.find('/'); at != std::string::npos; at = name.find('/', at + 1))
      ::mkdir((folder + "/" + name.substr(0, at)).c_str(), 0700);
    std::string remote = base_text + name;
    if (remote.size() > 256) return frvtools::files::set_error(E_INVALIDARG, "The path " + remote + " is too long.");
    hr = frvtools::DownloadFile(local, remote, &d, 0, server, session.get(), sink, progress_base, progress_max);
    if (hr == S_FALSE) return S_FALSE;
    if (FAILED(hr)) break;
    if (d.dwFlags & FD_FILESIZE) progress_base += d.nFileSizeLow;
  }
  return hr;
}

// Downloads and packs; `raise` throws the failures of the steps before packing.
HRESULT download_to_zip(const char* archive, const vs_path_t* base, const FILEDESCRIPTORA* descriptors,
                        uint32_t count, ITelvo* server, IFrvProgressNotify* sink, uint32_t progress_base,
                        uint32_t progress_max, bool raise) {
  auto fail = [raise](HRESULT hr) {
    if (raise) throw ComError(hr);
    return hr;
  };
  if (!archive || !base || (count && !descriptors)) return fail(E_POINTER);
  std::vector<std::string> names;
  for (uint32_t i = 0; i < count; ++i) {
    names.push_back(name_of(descriptors[i]));
    if (!frvtools::files::is_confined_name(names.back())) return fail(refuse_name(names.back()));
  }
  TempFolder temp;
  HRESULT hr = FrvCreateTempDirectory(temp.path);
  if (FAILED(hr)) return fail(hr);
  hr = download_descriptors(temp.path, *base, descriptors, count, server, sink, progress_base, progress_max);
  if (hr != S_OK) return fail(hr);
  std::vector<const char*> list;
  for (const std::string& n : names) list.push_back(n.c_str());
  if (raise) {
    FrvZip2(archive, temp.path, static_cast<int>(list.size()), list.data());
    return S_OK;
  }
  return FrvZip(archive, temp.path, static_cast<int>(list.size()), list.data());
}

// ---- Uploads -------------------------------------------------------------------------------

std::string join_remote(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder + name;
  return folder + "/" + name;
}

// Makes sure the folder `name` (relative to target, may end with a separator) exists.
HRESULT ensure_remote_folder(const std::string& target, const std::string& name, ITelvo* server) {
  if (!server) return E_POINTER;
  std::string full = join_remote(target, name);
  if (!full.empty() && (full.back() == '/' || full.back() == '\\')) full.pop_back();
  for (char& c : full)
    if (c == '\\') c = '/';
  if (full.size() > 256) return frvtools::files::set_error(E_INVALIDARG, "The path " + full + " is too long.");
  try {
    HRESULT hr = calls::checked(server->fsitem_exists(full.c_str()));
    if (hr != S_FALSE) return S_OK;
    size_t slash = full.find_last_of('/');
    std::string parent = slash == std::string::npos ? "" : (slash == 0 ? "/" : full.substr(0, slash));
    vs_fsiteminfo_t info{};
    info.attr = 0x4000;
    std::string last = full.substr(slash == std::string::npos ? 0 : slash + 1);
    std::memcpy(info.name, last.data(), std::min(last.size(), sizeof info.name));
    vs_fsiteminfo_t* made = nullptr;
    calls::checked(server->fsitem_create(parent.c_str(), &info, &made));
    calls::free_result(made);
    return S_OK;
  } catch (const ComError& e) {
    return e.error();
  }
}

// A service session of the current system on `server`, closed by end() or, when a failure is
// on its way out, quietly at the end of the scope.
class Session {
 public:
  explicit Session(ITelvo* server) : server_(server) {
    calls::ensure_connection();
    calls::begin_session(server_);
  }
  ~Session() {
    if (!open_) return;
    try {
      calls::end_session(server_);
    } catch (const ComError&) {
    }
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  void end() {
    open_ = false;
    calls::end_session(server_);
  }

 private:
  ITelvo* server_;
  bool open_ = true;
};

// Creates (create) or removes the lock file in `target`.
HRESULT lock_file(bool create, const std::string& target, ITelvo* server) {
  ComPtr<ITelvo> own;
  if (!server) {
    HRESULT hr = calls::create_server(own.put());
    if (FAILED(hr)) return hr;
    server = own.get();
  }
  try {
    Session session(server);
    if (create) {
      vs_fsiteminfo_t info{};
      std::memcpy(info.name, kFrvUploadLockName, std::strlen(kFrvUploadLockName));
      vs_fsiteminfo_t* made = nullptr;
      calls::checked(server->fsitem_create(target.c_str(), &info, &made));
      calls::free_result(made);
    } else {
      std::string path = target + "/" + kFrvUploadLockName;
      calls::checked(server->fsitem_remove(path.c_str()));
    }
    session.end();
    return S_OK;
  } catch (const ComError& e) {
    return calls::report(0, e);
  }
}

// Sends the entry `name` as `target`/`remote_name`; a failing service or transfer call is thrown
// for the retry loop.
HRESULT send_entry(const char* archive, const std::string& name, const std::string& remote_name, uint32_t size,
                   const std::string& target, ITelvo* server, FileTransferSession* session, IFrvProgressNotify* sink,
                   uint32_t& running) {
  com::IStream* raw = nullptr;
  HRESULT hr = FrvOpenZipStream(archive, name.c_str(), 0, &raw);
  if (FAILED(hr)) return hr;
  auto entry = ComPtr<com::IStream>::attach(raw);
  std::string remote = target + "/" + remote_name;
  if (remote.size() > 256) return frvtools::files::set_error(E_INVALIDARG, "The path " + remote + " is too long.");
  hr = frvtools::OpenTransferStream(remote.c_str(), 1, size, server, session, &raw);
  if (FAILED(hr)) return hr;
  auto out = ComPtr<com::IStream>::attach(raw);
  if (sink) {
    ComPtr<IFrvProgressNotify3> sink3;
    if (SUCCEEDED(sink->QueryInterface(IFrvProgressNotify3::iid, sink3.put_void())) && sink3) {
      std::u16string wide = com::utf8_to_utf16(name);
      sink3->OnStatusText(1, wide.c_str(), 1);
    }
  }
  char buffer[1024];
  for (;;) {
    ULONG got = 0;
    hr = entry->Read(buffer, sizeof buffer, &got);
    if (FAILED(hr)) return hr;
    if (got == 0) break;
    ULONG written = 0;
    hr = out->Write(buffer, got, &written);
    if (FAILED(hr)) return hr;
    running += written;
    if (sink && sink->OnProgress(running, 0) != 0) return S_FALSE;
    if (got < sizeof buffer) break;
  }
  return out->Commit(0);
}

HRESULT send_with_retries(const char* archive, const std::string& name, const std::string& remote_name, uint32_t size,
                          const std::string& target, ITelvo* server, FileTransferSession* session,
                          IFrvProgressNotify* sink, uint32_t& running) {
  return FrvSendWithRetries(name, session, [&] {
    return send_entry(archive, name, remote_name, size, target, server, session, sink, running);
  });
}

// The files of an upload by their names on the system: the entry's own name and its size.
using FileSet = std::map<std::string, std::pair<std::string, uint32_t>>;

// Folders first, then files, each in byte order; stops at the first result other than S_OK.
HRESULT send_sets(const char* archive, const std::set<std::string>& folders, const FileSet& files,
                  const std::string& target, ITelvo* server, FileTransferSession* session, IFrvProgressNotify* sink) {
  HRESULT hr = S_OK;
  for (auto it = folders.begin(); it != folders.end() && hr == S_OK; ++it) hr = ensure_remote_folder(target, *it, server);
  uint32_t running = 0;
  for (auto it = files.begin(); it != files.end() && hr == S_OK; ++it)
    hr = send_with_retries(archive, it->second.first, it->first, it->second.second, target, server, session, sink,
                           running);
  return hr;
}

// `name` as it goes onto the system: "/" between its steps, empty and "." steps left out
// ("./a\\b.bin" is "a/b.bin"); a folder's name keeps its closing "/".
std::string system_name(const std::string& name) {
  std::string out;
  size_t start = 0;
  for (;;) {
    const size_t end = name.find_first_of("/\\", start);
    const std::string step = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!step.empty() && step != ".") out += (out.empty() ? "" : "/") + step;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (is_folder_name(name) && !out.empty()) out += '/';
  return out;
}

// The folders a system name lies in ("a/b/c.bin": "a/" and "a/b/"; "a/b/": the same).
void add_folders_of(const std::string& name, std::set<std::string>& folders) {
  for (size_t at = name.find('/'); at != std::string::npos; at = name.find('/', at + 1)) folders.insert(name.substr(0, at + 1));
}

// The one upload road of archives: every name is checked to stay below `target` before anything
// is sent; then the folders (those the archive lists and the folder of every file, whether the
// archive lists it or not, parents first) are made and the files sent, under the lock file when
// `use_lock` is set. `announce` asks the sink once before anything is sent, so that a drop
// cancelled at once sends nothing.
HRESULT upload_entries(const char* archive, const FRVZIPENTRY* entries, uint32_t count, const vs_path_t& target,
                       ITelvo* server, IFrvProgressNotify* sink, bool use_lock, bool announce) {
  std::set<std::string> folders;
  FileSet files;
  for (uint32_t i = 0; i < count; ++i) {
    std::string name = name_of(entries[i]);
    if (name.empty()) continue;
    if (!frvtools::files::is_confined_name(name)) return refuse_name(name);
    const std::string on_system = system_name(name);
    add_folders_of(on_system, folders);  // a folder entry ("a/b/") gives itself and its parents
    if (!is_folder_name(name)) files.emplace(on_system, std::pair{name, entries[i].dwSize});
  }
  std::unique_ptr<FileTransferSession> session;
  HRESULT hr = open_session(sink, &session);
  if (FAILED(hr)) return hr;
  if (announce && sink && sink->OnProgress(0, 0) != 0) return S_FALSE;
  const std::string target_text = path_text(target);
  if (use_lock) {
    hr = lock_file(true, target_text, server);
    if (FAILED(hr)) return hr;
  }
  hr = send_sets(archive, folders, files, target_text, server, session.get(), sink);
  if (use_lock && hr == S_OK) hr = lock_file(false, target_text, server);
  return hr;
}

}  // namespace

HRESULT FrvDownloadToZip(const char* archive, const vs_path_t* base, const FILEDESCRIPTORA* descriptors,
                         uint32_t count, ITelvo* server, IFrvProgressNotify* sink, uint32_t progress_base,
                         uint32_t progress_max) {
  return download_to_zip(archive, base, descriptors, count, server, sink, progress_base, progress_max, false);
}

void FrvDownloadToZip2(const char* archive, const vs_path_t* base, const FILEDESCRIPTORA* descriptors, uint32_t count,
                       ITelvo* server, IFrvProgressNotify* sink, uint32_t progress_base, uint32_t progress_max) {
  download_to_zip(archive, base, descriptors, count, server, sink, progress_base, progress_max, true);
}

HRESULT FrvZipUpload(const char* archive, const vs_path_t* target, ITelvo* server, IFrvProgressNotify* sink) {
  if (!archive || !target) return E_POINTER;
  ComPtr<IFrvEnumZipEntry> list;
  HRESULT hr = FrvEnumZipEntries(archive, list.put());
  if (FAILED(hr)) return hr;
  std::vector<FRVZIPENTRY> entries;
  FRVZIPENTRY batch[20];
  for (;;) {
    ULONG got = 0;
    hr = list->Next(20, batch, &got);
    if (FAILED(hr)) return hr;
    entries.insert(entries.end(), batch, batch + got);
    if (got < 20) break;
  }
  return upload_entries(archive, entries.data(), static_cast<uint32_t>(entries.size()), *target, server, sink, true,
                        true);
}

HRESULT FrvZipUpload3(const char* archive, const FRVZIPENTRY* entries, uint32_t count, const vs_path_t* target,
                      ITelvo* server, IFrvProgressNotify* sink, bool use_lock) {
  if (!archive || !target || (count && !entries)) return E_POINTER;
  return upload_entries(archive, entries, count, *target, server, sink, use_lock, false);
}

HRESULT FrvZipUpload2(const char* archive, const FRVZIPENTRY* entries, uint32_t count, const vs_path_t* target,
                      ITelvo* server, IFrvProgressNotify* sink) {
  return FrvZipUpload3(archive, entries, count, target, server, sink, true);
}

HRESULT FrvSendZipEntry(const char* archive, const FRVZIPENTRY* entry, const vs_path_t* target, ITelvo* server,
                        IFrvProgressNotify* sink) {
  if (!archive || !entry || !target) return E_POINTER;
  std::string name = name_of(*entry);
  if (!frvtools::files::is_confined_name(name)) return refuse_name(name);
  uint32_t running = 0;
  return send_with_retries(archive, name, system_name(name), entry->dwSize, path_text(*target), server, nullptr, sink,
                           running);
}

HRESULT FrvCleanUpRemoteDirectory(const vs_path_t* folder, int max_depth, ITelvo* server, IFrvProgressNotify* sink) {
  if (!folder) return E_POINTER;
  ComPtr<ITelvo> own;
  if (!server) {
    HRESULT hr = calls::create_server(own.put());
    if (FAILED(hr)) return hr;
    server = own.get();
  }
  std::string folder_text = path_text(*folder);
  try {
    HRESULT exists;
    {
      Session session(server);
      exists = calls::checked(server->fsitem_exists(folder_text.c_str()));
      session.end();
    }
    if (exists == S_FALSE) return S_FALSE;

    ComPtr<IFrvEfsCollector2> collector;
    HRESULT hr = FrvCreateEfsCollector(collector.put());
    if (FAILED(hr)) return hr;
    vs_fsiteminfo_t filter{};
    std::memcpy(filter.name, kFrvUploadLockName, std::strlen(kFrvUploadLockName));
    collector->CollectToDepth(folder, 1, max_depth, &filter, 1, server, sink);

    Session session(server);
    ComPtr<IFrvEnumEfsItem> items;
    com::check(collector->EnumItems(items.put()));
    std::vector<FRVEFSITEM> batch(20);
    for (;;) {
      ULONG got = 0;
      hr = items->Next(20, batch.data(), &got);
      for (ULONG i = 0; i < got; ++i) {
        vs_path_t path{};
        std::string name(batch[i].item.name, ::strnlen(batch[i].item.name, sizeof batch[i].item.name));
        com::check(FrvEfsMakePath(&path, &batch[i].path, name.c_str()));
        std::string text = path_text(path);
        calls::checked(server->fsitem_remove(text.c_str()));
      }
      if (hr != S_OK) break;
    }
    session.end();
    return S_OK;
  } catch (const ComError& e) {
    return e.error();
  }
}

HRESULT FrvCleanUpRemoteDirectory(const vs_path_t* folder, ITelvo* server, IFrvProgressNotify* sink) {
  return FrvCleanUpRemoteDirectory(folder, 3, server, sink);
}
