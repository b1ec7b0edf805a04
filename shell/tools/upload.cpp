// Uploads of local files to the telephone system: one file over the configured transfer
// method, or a list of files over FTP to a named host.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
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

// An open local file, closed at the end of the scope.
struct LocalFile {
  int fd = -1;
  explicit LocalFile(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~LocalFile() {
    if (fd >= 0) ::close(fd);
  }
  LocalFile(const LocalFile&) = delete;
  LocalFile& operator=(const LocalFile&) = delete;
};

// A service failure is shown over `owner`, or with `report` false thrown to the caller.
HRESULT send_file(const std::string& local, const std::string& remote, platform::ui::Handle owner,
                  FileTransferSession* session, ITelvo* server, IFrvProgressNotify* sink, uint32_t& running,
                  bool report = true) {
  LocalFile file(local);
  struct stat st{};
  if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    platform::trace(frvtools::trace_channel(), 1, "cannot read %s: %s", local.c_str(), std::strerror(errno));
    return E_FAIL;
  }
  if (remote.size() > 256) return frvtools::files::set_error(E_INVALIDARG, "The path " + remote + " is too long.");
  try {
    com::IStream* raw = nullptr;
    HRESULT hr = frvtools::OpenTransferStream(remote.c_str(), 1, static_cast<uint64_t>(st.st_size), server, session, &raw);
    if (FAILED(hr)) return hr;
    auto stream = ComPtr<com::IStream>::attach(raw);
    char buffer[1024];
    for (;;) {
      ssize_t got = ::read(file.fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        platform::trace(frvtools::trace_channel(), 1, "cannot read %s: %s", local.c_str(), std::strerror(errno));
        return E_FAIL;
      }
      if (got == 0) break;
      ULONG written = 0;
      hr = stream->Write(buffer, static_cast<ULONG>(got), &written);
      if (hr != S_OK) return hr;
      running += written;
      if (sink && sink->OnProgress(running, 0) != 0) return S_FALSE;
    }
    return stream->Commit(0);
  } catch (const ComError& e) {
    if (!report) throw;
    return calls::report(owner, e);
  }
}

// FrvUpload's body; `report` as for send_file.
HRESULT upload(const char* local, const vs_path_t* target, platform::ui::Handle owner, ITelvo* server,
               IFrvProgressNotify* sink, bool report) {
  if (!local || !target) return E_POINTER;
  std::unique_ptr<FileTransferSession> session;
  int method = GetTransferMethod();
  if (method >= 1 && method <= 3) {
    session = CreateTransferSession(method, std::string(), sink);
    if (!session) return E_FAIL;
    HRESULT hr = session->Open();
    if (FAILED(hr)) return hr;
  }
  uint32_t running = 0;
  std::string remote(target->path, ::strnlen(target->path, sizeof target->path));
  return send_file(local, remote, owner, session.get(), server, sink, running, report);
}

}  // namespace

HRESULT FrvUpload(const char* local, const vs_path_t* target, platform::ui::Handle owner, ITelvo* server,
                  IFrvProgressNotify* sink) {
  return upload(local, target, owner, server, sink, true);
}

HRESULT FrvUploadUnshown(const char* local, const vs_path_t* target, ITelvo* server, IFrvProgressNotify* sink) {
  return upload(local, target, 0, server, sink, false);
}

HRESULT FrvUpload(const char* folder, const std::vector<std::string>& names, const char* host,
                  const char* target_folder, IFrvProgressNotify* sink) {
  if (!folder || !host) return E_POINTER;
  ComPtr<IFrvProgressNotify3> sink3;
  if (sink) sink->QueryInterface(IFrvProgressNotify3::iid, sink3.put_void());
  auto session = CreateTransferSession(kTransferCurlFtp, host, sink);
  if (!session) return E_FAIL;
  com::check(session->Open());
  std::string prefix = target_folder ? target_folder : "/ide/";
  HRESULT hr = S_OK;
  uint32_t running = 0;
  for (size_t i = 0; i < names.size() && hr == S_OK; ++i) {
    std::string remote = prefix + names[i];
    for (char& c : remote)
      if (c == '\\') c = '/';
    if (sink3) {
      std::u16string wide = com::utf8_to_utf16(remote);
      sink3->OnStatusText(1, wide.c_str(), 1);
    }
    std::string local = std::string(folder) + "/" + names[i];
    for (char& c : local)
      if (c == '\\') c = '/';
    hr = send_file(local, remote, 0, session.get(), nullptr, sink, running);
  }
  return hr;
}
