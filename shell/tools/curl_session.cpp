// Transfer sessions over libcurl's multi interface: FTP (STOR/RETR, missing folders created)
// and HTTP (PUT/GET with Basic login). The transfer runs on the caller's thread: every stream call
// turns the pump (curl_multi_perform, then a short wait on curl's descriptors) itself, so nothing
// ever has to be stopped from outside. Time-outs are measured on a steady clock, so a stalled
// peer is dropped even though the waiting costs no processor time.
#include <curl/curl.h>
#include <sys/select.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "frvtools/error.h"
#include "frvtools/manage_system.h"
#include "frvtools/transfer.h"
#include "frvtools_res.h"
#include "platform/registry/registry.h"
#include "platform/trace.h"
#include "ui/clock.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace com = platform::com;
namespace reg = platform::registry;
namespace ui = platform::ui;
using com::HRESULT;

TransferSystemSource transfer_system_source();

namespace {

constexpr int64_t kStreamTimeoutMs = 40000;  // a read or write that moves no byte for this long fails
constexpr long kConnectTimeoutS = 30;
constexpr long kResponseTimeoutS = 30;
constexpr int kUserAgentVersion[3] = {6, 2, 34};
constexpr const char* kDefaultFtpLogin = "quelb";

std::atomic<ui::Clock*> g_clock{nullptr};

platform::TraceChannel ftp_channel() {
  static const platform::TraceChannel c = platform::trace_register("frvtools.ftp");
  return c;
}

// Raises `hr` as a COM error whose error object describes it with `text`.
[[noreturn]] void raise(HRESULT hr, const std::string& text) {
  platform::trace(ftp_channel(), 1, "cURL error: %s", text.c_str());
  FrvError(hr, text.c_str());
  throw com::ComError(hr);  // only when no error object could be made
}

[[noreturn]] void raise(const std::string& text) { raise(FRV_E_TRANSFER, text); }

void check_easy(CURLcode rc) {
  if (rc != CURLE_OK) raise(curl_easy_strerror(rc));
}

void check_multi(CURLMcode rc) {
  if (rc != CURLM_OK) raise(curl_multi_strerror(rc));
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The word the telephone system's FTP account uses as user name and password.
std::string ftp_login_word() {
  auto word = reg::get_string(reg::Hive::CurrentUser, reg::join(reg::kRoot, "NUV\\FileTransfer"), "FtpLogin");
  return word && !word->empty() ? *word : kDefaultFtpLogin;
}

// Every byte outside A-Z a-z 0-9 - _ . ~ / becomes %XX.
std::string escape_path(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

class CurlSession;

// One telephone-system file open for reading or writing through a CurlSession.
class CurlStream : public com::ComObject<CurlStream, com::IStream>, public CFrvManageSystem {
 public:
  CurlStream(CurlSession* session, bool write) : session_(session), write_(write) {}
  ~CurlStream() override;

  HRESULT query(com::REFIID riid, void** ppv) { return com::qi_lookup({com::qi_entry<com::IStream>(this)}, riid, ppv); }

  void open(const std::string& path);

  HRESULT Read(void* buffer, com::ULONG count, com::ULONG* done) override;
  HRESULT Write(const void* buffer, com::ULONG count, com::ULONG* done) override;
  HRESULT Seek(int64_t, com::DWORD, uint64_t*) override { return com::E_NOTIMPL; }
  HRESULT SetSize(uint64_t) override { return com::E_NOTIMPL; }
  HRESULT Commit(com::DWORD flags) override;
  HRESULT Stat(uint64_t*) override { return com::E_NOTIMPL; }

 private:
  static size_t on_write(char* data, size_t size, size_t count, void* self);
  static size_t on_read(char* data, size_t size, size_t count, void* self);
  size_t buffered() const { return buffer_.size() - head_; }
  void consume(size_t n);
  void resume();
  // Ends the transfer (the upload's end of data is reported) and takes the handle out.
  void finish(bool raise_errors);

  CurlSession* session_;
  std::string url_;
  std::string buffer_;  // a queue: appended at the end, consumed from head_
  size_t head_ = 0;
  bool write_;
  bool active_ = false;
  bool paused_ = false;
  bool closing_ = false;
  std::recursive_mutex mu_;
};

// Holds the system that was current when it was made (CFrvManageSystem), so that it keeps
// talking to that system whatever becomes current meanwhile.
class CurlSession : public FileTransferSession, public CFrvManageSystem {
 public:
  CurlSession(int method, std::string host, IFrvProgressNotify* sink, ui::Clock& clock)
      : method_(method == kTransferCurlHttp ? 2 : 1),
        answer_(method),
        host_name_(std::move(host)),
        sink_(sink),
        clock_(clock) {
    if (sink_) sink_->AddRef();
  }
  ~CurlSession() override {
    try {
      Close();
    } catch (const com::ComError&) {
    }
    if (sink_) sink_->Release();
  }

  HRESULT Open() override;
  HRESULT Close() override;
  HRESULT OpenStream(const char* path, int mode, uint64_t size, com::IStream** stream) override;
  int GetMethod() override { return answer_; }

  // One turn of the pump; raises completion failures.
  void perform_step();
  bool running() const { return running_ != 0; }
  CURL* easy() const { return easy_; }
  CURLM* multi() const { return multi_; }
  int method() const { return method_; }
  const std::string& host() const { return host_; }
  const std::string& secret() const { return secret_; }
  ui::Clock& clock() { return clock_; }
  void reset_running() { running_ = -1; }

 private:
  void perform();
  void read_completions();

  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  int running_ = -1;  // transfers still running: -1 not yet known, 0 finished
  int method_;        // 1 FTP, 2 HTTP
  int answer_;        // what GetMethod answers
  std::string host_name_;
  std::string host_;
  std::string user_, password_;
  std::string secret_;  // the password in use, kept out of traces
  long http_port_ = 8000;
  IFrvProgressNotify* sink_;
  ui::Clock& clock_;
};

// ---- CurlSession -----------------------------------------------------------------------------

HRESULT CurlSession::Open() {
  if (multi_) raise("session already initiated.");
  user_.clear();
  password_.clear();
  if (!host_name_.empty()) {
    host_ = host_name_;
  } else {
    TransferSystemSource source = transfer_system_source();
    std::optional<TransferSystemInfo> info = source(true);
    if (!info) raise("Unknown system.");
    if (info->attributes & (4u | 8u)) {
      host_ = info->address_text;
    } else {
      uint32_t a = info->connection_address;
      char text[32];
      std::snprintf(text, sizeof text, "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
      host_ = text;
    }
    if (method_ == 2) {
      user_ = com::utf16_to_utf8(info->user);
      password_ = com::utf16_to_utf8(info->password);
    }
    http_port_ = info->alt_http_port != 0 ? static_cast<long>(info->alt_http_port) : 8000;
  }
  global_init();
  platform::trace(ftp_channel(), 3, "opening session on %s", host_.c_str());
  multi_ = curl_multi_init();
  if (!multi_) raise("The cURL multi interface could not be initialized.");
  easy_ = curl_easy_init();
  if (!easy_) raise("The cURL easy interface could not be initialized.");

  char agent[32];
  std::snprintf(agent, sizeof agent, "ZLT/%u.%u.%02u", kUserAgentVersion[0], kUserAgentVersion[1], kUserAgentVersion[2]);
  check_easy(curl_easy_setopt(easy_, CURLOPT_USERAGENT, agent));
  if (method_ == 2) {
    check_easy(curl_easy_setopt(easy_, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC)));
    check_easy(curl_easy_setopt(easy_, CURLOPT_USERNAME, user_.c_str()));
    check_easy(curl_easy_setopt(easy_, CURLOPT_PASSWORD, password_.c_str()));
    secret_ = password_;
    // A host text with its own port keeps it; otherwise the system's alternative HTTP port.
    if (host_name_.empty() || host_name_.find(':') == std::string::npos)
      check_easy(curl_easy_setopt(easy_, CURLOPT_PORT, http_port_));
  } else {
    std::string login = ftp_login_word();
    check_easy(curl_easy_setopt(easy_, CURLOPT_USERNAME, login.c_str()));
    check_easy(curl_easy_setopt(easy_, CURLOPT_PASSWORD, login.c_str()));
    secret_ = login;
    check_easy(curl_easy_setopt(easy_, CURLOPT_FTP_USE_EPRT, 0L));
    check_easy(curl_easy_setopt(easy_, CURLOPT_FTPPORT, "-"));
    check_easy(curl_easy_setopt(easy_, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR)));
  }
  check_easy(curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutS));
  if (method_ == 1) check_easy(curl_easy_setopt(easy_, CURLOPT_SERVER_RESPONSE_TIMEOUT, kResponseTimeoutS));
  check_easy(curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L));
  return com::S_OK;
}

HRESULT CurlSession::Close() {
  if (easy_) curl_easy_cleanup(std::exchange(easy_, nullptr));
  running_ = -1;
  if (multi_) {
    platform::trace(ftp_channel(), 3, "closing session on %s", host_.c_str());
    check_multi(curl_multi_cleanup(std::exchange(multi_, nullptr)));
  }
  return com::S_OK;
}

HRESULT CurlSession::OpenStream(const char* path, int mode, uint64_t size, com::IStream** stream) {
  if (!stream) return com::E_POINTER;
  *stream = nullptr;
  running_ = -1;
  if (!path || !multi_ || !easy_) return com::E_INVALIDARG;
  if (mode != 0 && mode != 1) return com::E_NOTIMPL;
  if (::strnlen(path, 257) > 256) return com::E_INVALIDARG;
  com::ComPtr<com::IStream> created;
  HRESULT hr = CurlStream::create_instance(nullptr, com::IStream::iid, created.put_void(), this, mode == 1);
  if (com::FAILED(hr)) return hr;
  auto* object = static_cast<CurlStream*>(created.get());
  if (mode == 1 && size != ~uint64_t{0})
    check_easy(curl_easy_setopt(easy_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size)));
  else if (mode == 1)
    check_easy(curl_easy_setopt(easy_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1)));
  object->open(path);
  *stream = created.detach();
  return com::S_OK;
}

void CurlSession::perform() {
  int before = running_;
  CURLMcode rc;
  do {
    rc = curl_multi_perform(multi_, &running_);
  } while (rc == CURLM_CALL_MULTI_PERFORM);
  check_multi(rc);
  if (running_ != before || running_ == 0) read_completions();
}

void CurlSession::perform_step() {
  perform();
  if (running_ == 0) return;
  // Wait briefly for curl's descriptors: at most its own time-out and never more than 10 ms, so
  // a caller reading in small pieces is not held up, and an idle transfer does not spin.
  long wait_ms = -1;
  curl_multi_timeout(multi_, &wait_ms);
  if (wait_ms < 0 || wait_ms > 10) wait_ms = 10;
  int fds = 0;
  check_multi(curl_multi_wait(multi_, nullptr, 0, static_cast<int>(wait_ms), &fds));
  perform();
}

constexpr int kIdsUnreachableByMethod = 2701;  // "The system cannot be reached by ... %1 (%2) ... %3"
// Why, in the window's language: the connection refused, the name not resolved, the login refused.
constexpr int kIdsRefused = 2702, kIdsNotResolved = 2703, kIdsLoginDenied = 2704;

// A system the method cannot reach is told once, with the method and where it is set (the key
// below HKEY_CURRENT_USER, which the text names), so that the technician knows what to change;
// the reason in brackets in the window's language (the connection's own words go to the trace).
[[noreturn]] void raise_unreachable(int method, CURLcode rc) {
  static const char* const kNames[] = {"", "FTP (curlftp)", "HTTP (curlhttp)", "FTP (winftp)"};
  const ui::ResourceRef own{&frvtools_resources()};
  std::string text = ui::load_string(own, kIdsUnreachableByMethod);
  platform::trace(ftp_channel(), 1, "unreachable: %s", curl_easy_strerror(rc));
  const int why = rc == CURLE_COULDNT_RESOLVE_HOST ? kIdsNotResolved : rc == CURLE_LOGIN_DENIED ? kIdsLoginDenied
                                                                                                : kIdsRefused;
  const std::pair<const char*, std::string> inserts[] = {
      {"%1", kNames[method >= 1 && method <= 3 ? method : 1]},
      {"%2", ui::load_string(own, why)},
      {"%3", reg::join(reg::kRoot, "NUV\\FileTransfer")}};
  for (const auto& [marker, value] : inserts)
    if (const size_t at = text.find(marker); at != std::string::npos) text.replace(at, 2, value);
  raise(text);
}

bool unreachable(CURLcode rc) {
  return rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_LOGIN_DENIED;
}

void CurlSession::read_completions() {
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
    platform::trace(ftp_channel(), 3, "transfer complete");
    if (msg->msg != CURLMSG_DONE) raise("Unexpected cURL message.");
    if (unreachable(msg->data.result)) raise_unreachable(answer_, msg->data.result);
    check_easy(msg->data.result);
    long code = 0;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &code);
    platform::trace(ftp_channel(), 3, "response code: %ld", code);
    if (code > 399) raise("Error response from server: " + std::to_string(code));
  }
}

// ---- CurlStream ------------------------------------------------------------------------------

int debug_trace(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  // Only curl's informational lines: headers and protocol lines carry the login.
  if (type != CURLINFO_TEXT) return 0;
  std::string line(data, size);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  const std::string& secret = static_cast<CurlSession*>(user)->secret();
  if (!secret.empty())
    for (size_t at; (at = line.find(secret)) != std::string::npos;) line.replace(at, secret.size(), "****");
  platform::trace(ftp_channel(), 3, "%s", line.c_str());
  return 0;
}

void CurlStream::open(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  CURL* easy = session_->easy();
  url_ = session_->method() == 1 ? "ftp://" : "http://";
  url_ += session_->host();
  if (session_->method() == 1 || path.empty() || path[0] != '/') url_ += '/';
  url_ += escape_path(path);
  if (platform::trace_enabled(ftp_channel(), 3)) {
    check_easy(curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L));
    check_easy(curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, debug_trace));
    check_easy(curl_easy_setopt(easy, CURLOPT_DEBUGDATA, session_));
  } else {
    check_easy(curl_easy_setopt(easy, CURLOPT_VERBOSE, 0L));
  }
  check_easy(curl_easy_setopt(easy, CURLOPT_URL, url_.c_str()));
  if (write_) {
    check_easy(curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L));
    check_easy(curl_easy_setopt(easy, CURLOPT_READFUNCTION, on_read));
    check_easy(curl_easy_setopt(easy, CURLOPT_READDATA, this));
  } else {
    check_easy(curl_easy_setopt(easy, CURLOPT_UPLOAD, 0L));
    check_easy(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_write));
    check_easy(curl_easy_setopt(easy, CURLOPT_WRITEDATA, this));
  }
  platform::trace(ftp_channel(), 3, "opening stream on %s", url_.c_str());
  check_multi(curl_multi_add_handle(session_->multi(), easy));
  active_ = true;
  closing_ = false;
  paused_ = false;
  session_->perform_step();
}

size_t CurlStream::on_write(char* data, size_t size, size_t count, void* self) {
  try {
    auto* stream = static_cast<CurlStream*>(self);
    stream->buffer_.append(data, size * count);
    return size * count;
  } catch (...) {
    return 0;
  }
}

size_t CurlStream::on_read(char* data, size_t size, size_t count, void* self) {
  try {
    auto* stream = static_cast<CurlStream*>(self);
    size_t elements = std::min(count, size ? stream->buffered() / size : 0);
    if (elements == 0) {
      if (stream->closing_) return 0;
      stream->paused_ = true;
      return CURL_READFUNC_PAUSE;
    }
    std::memcpy(data, stream->buffer_.data() + stream->head_, elements * size);
    stream->consume(elements * size);
    return elements;
  } catch (...) {
    return CURL_READFUNC_ABORT;
  }
}

void CurlStream::consume(size_t n) {
  head_ += n;
  if (head_ == buffer_.size()) {
    buffer_.clear();
    head_ = 0;
  } else if (head_ > 65536 && head_ * 2 > buffer_.size()) {
    buffer_.erase(0, head_);
    head_ = 0;
  }
}

void CurlStream::resume() {
  if (paused_) {
    paused_ = false;
    check_easy(curl_easy_pause(session_->easy(), CURLPAUSE_CONT));
  }
}

HRESULT CurlStream::Read(void* buffer, com::ULONG count, com::ULONG* done) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  if (done) *done = 0;
  if (!buffer) return com::E_POINTER;
  if (!active_ || write_) return com::E_UNEXPECTED;
  ui::Clock& clock = session_->clock();
  int64_t start = clock.now_ms();
  while (buffered() < count && session_->running() && clock.now_ms() - start < kStreamTimeoutMs)
    session_->perform_step();
  if (buffered() == 0 && session_->running())
    raise(FRV_E_RECEIVE_TIMEOUT, "A timeout was reached while receiving data from the PBX.");
  size_t n = std::min<size_t>(count, buffered());
  std::memcpy(buffer, buffer_.data() + head_, n);
  consume(n);
  if (done) *done = static_cast<com::ULONG>(n);
  return com::S_OK;
}

HRESULT CurlStream::Write(const void* buffer, com::ULONG count, com::ULONG* done) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  if (done) *done = 0;
  if (!buffer && count) return com::E_POINTER;
  // A transfer that has ended takes no more data; the bytes are not counted as written.
  if (!active_ || !write_ || closing_ || !session_->running()) return com::E_UNEXPECTED;
  buffer_.append(static_cast<const char*>(buffer), count);
  if (done) *done = count;
  size_t before = buffered();
  resume();
  ui::Clock& clock = session_->clock();
  int64_t start = clock.now_ms();
  while (buffered() > 0 && session_->running() && clock.now_ms() - start < kStreamTimeoutMs)
    session_->perform_step();
  if (buffered() >= before && session_->running())
    raise(FRV_E_SEND_TIMEOUT, "A timeout was reached while sending data to the PBX.");
  return com::S_OK;
}

// Ends an upload: the end of data goes out and the server's final answer is awaited, so that a
// file the server did not take is reported here rather than lost in the stream's release.
HRESULT CurlStream::Commit(com::DWORD) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  if (!write_) return com::S_OK;
  if (active_) finish(true);
  if (buffered() != 0) raise("Failed to flush stream.");
  return com::S_OK;
}

void CurlStream::finish(bool raise_errors) {
  if (!active_) return;
  closing_ = true;
  platform::trace(ftp_channel(), 3, "closing stream");
  bool timed_out = false;
  try {
    resume();
    ui::Clock& clock = session_->clock();
    int64_t start = clock.now_ms();
    while (session_->running() && !(timed_out = clock.now_ms() - start >= kStreamTimeoutMs))
      session_->perform_step();
  } catch (const com::ComError&) {
    active_ = false;
    curl_multi_remove_handle(session_->multi(), session_->easy());
    session_->reset_running();
    if (raise_errors) throw;
    return;
  }
  active_ = false;
  // A transfer still running here (a stalled peer) is abandoned by taking its handle out.
  CURLMcode rc = curl_multi_remove_handle(session_->multi(), session_->easy());
  session_->reset_running();
  if (!raise_errors) return;
  if (timed_out)
    raise(write_ ? FRV_E_SEND_TIMEOUT : FRV_E_RECEIVE_TIMEOUT,
          write_ ? "A timeout was reached while sending data to the PBX."
                 : "A timeout was reached while receiving data from the PBX.");
  check_multi(rc);
}

CurlStream::~CurlStream() {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  try {
    finish(false);
  } catch (...) {
  }
  buffer_.clear();
  head_ = 0;
}

}  // namespace

std::unique_ptr<FileTransferSession> CreateTransferSession(int method, const std::string& host,
                                                           IFrvProgressNotify* sink) {
  if (method < kTransferCurlFtp || method > kTransferWinFtp) return nullptr;
  // The session runs on its caller's thread, often a worker job's, which may not touch the host:
  // its time-outs go by the process's own steady clock unless a test gave one.
  static ui::SystemClock steady;
  ui::Clock* clock = g_clock.load();
  return std::make_unique<CurlSession>(method, host, sink, clock ? *clock : steady);
}

namespace frvtools::testing {

void set_transfer_clock(ui::Clock* clock) { g_clock.store(clock); }

}  // namespace frvtools::testing
