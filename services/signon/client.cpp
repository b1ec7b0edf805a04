// The client side of the per-user manager: one socket per process to frvsignond (started on
// first use), and proxies of the manager and its connections that forward every call and set
// the error object the manager's answer carries.
#include <spawn.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/com/runtime.h"
#include "signon/remote.h"

extern char** environ;

namespace signon {

namespace {

using platform::com::ComObject;
using platform::com::ComPtr;
using platform::com::qi_entry;
using platform::com::qi_lookup;

void SetError(const std::string& text) {
  if (text.empty()) return;
  ComPtr<platform::com::ICreateErrorInfo> create;
  if (FAILED(platform::com::CreateErrorInfo(create.put())) || !create) return;
  create->SetGUID(IConnection4::iid);
  create->SetDescription(platform::com::utf8_to_utf16(text).c_str());
  platform::com::SetErrorInfo(0, create.as<platform::com::IErrorInfo>().get());
}

int ConnectTo(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return -1;
  std::strcpy(address.sun_path, path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The process's channel to its user's manager.
class Channel {
 public:
  explicit Channel(std::string daemon) : daemon_(std::move(daemon)) {}
  ~Channel() {
    if (fd_ >= 0) ::close(fd_);
  }

  // One request and its reply; E_FAIL (with a description) when the manager cannot be reached.
  HRESULT Call(Op op, uint32_t handle, Message& request, Message& results) {
    std::lock_guard guard(mutex_);
    if (fd_ < 0 && !Open()) {
      SetError("The connection manager could not be started.");
      return E_FAIL;
    }
    Message frame;
    frame.put_u32(static_cast<uint32_t>(op));
    frame.put_u32(handle);
    frame.put_bytes(request.data().data(), request.data().size());
    Message reply;
    if (!SendFrame(fd_, frame) || !ReceiveFrame(fd_, reply)) {
      ::close(fd_);
      fd_ = -1;
      SetError("The connection manager has ended.");
      return E_FAIL;
    }
    try {
      const auto hr = static_cast<HRESULT>(reply.u32());
      const std::string description = reply.text();
      if (FAILED(hr)) SetError(description);
      results.data().assign(reply.data().end() - static_cast<ptrdiff_t>(reply.left()), reply.data().end());
      return hr;
    } catch (const std::out_of_range&) {
      return E_FAIL;
    }
  }

 private:
  // Connects, starting the manager when none answers; bounded to five seconds.
  bool Open() {
    const std::string folder = SignonFolder();
    if (folder.empty()) return false;
    const std::string path = folder + "/socket";
    fd_ = ConnectTo(path);
    if (fd_ >= 0) return true;
    pid_t pid = 0;
    const char* argv[] = {daemon_.c_str(), nullptr};
    if (::posix_spawn(&pid, daemon_.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
    // The manager detaches itself; the first process only forks it.
    int status = 0;
    ::waitpid(pid, &status, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      fd_ = ConnectTo(path);
      if (fd_ >= 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  std::string daemon_;
  std::mutex mutex_;
  int fd_ = -1;
};

class RemoteConnection final : public ComObject<RemoteConnection, IConnection4, ISupportErrorInfo> {
 public:
  RemoteConnection(std::shared_ptr<Channel> channel, uint32_t handle) : channel_(std::move(channel)), handle_(handle) {}
  ~RemoteConnection() override {
    Message none, results;
    channel_->Call(Op::Release, handle_, none, results);
  }
  HRESULT query(REFIID riid, void** ppv) {
    return qi_lookup({qi_entry<IConnection4>(this), qi_entry<IConnection3>(this), qi_entry<IConnection2>(this),
                      qi_entry<IConnection>(this), qi_entry<ISupportErrorInfo>(this)},
                     riid, ppv);
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID) override { return S_OK; }

  HRESULT Login(LoginPassword* password) override {
    LoginCredentials c{password ? password->pszPassword : nullptr, u"Admin"};
    return Login2(password ? &c : nullptr);
  }
  HRESULT Login2(LoginCredentials* credentials) override {
    Message m, r;
    m.put_u32(credentials ? 1 : 0);
    m.put_text(credentials ? Utf8(credentials->pszPassword) : "");
    m.put_text(credentials ? Utf8(credentials->pszLoginName) : "");
    return channel_->Call(Op::Login2, handle_, m, r);
  }
  HRESULT Logout(int32_t* options) override {
    Message m, r;
    m.put_u32(options ? static_cast<uint32_t>(*options) : 0);
    return channel_->Call(Op::Logout, handle_, m, r);
  }
  HRESULT GetSessionCount(int32_t* count) override {
    if (!count) return E_POINTER;
    Message m, r;
    const HRESULT hr = channel_->Call(Op::SessionCount, handle_, m, r);
    *count = r.left() >= 4 ? static_cast<int32_t>(r.u32()) : 0;
    return hr;
  }
  HRESULT GetDescriptor(ConnectionDescriptor* d) override {
    if (!d) return E_POINTER;
    ConnectionDescriptor full{};
    const HRESULT hr = Fetch(Op::Descriptor, &full, sizeof full);
    std::memcpy(static_cast<void*>(d), &full, kConnectionDescriptor1Size);
    return hr;
  }
  HRESULT GetConnectionInfo(ConnectionDetails* d) override {
    if (!d) return E_POINTER;
    ConnectionDetails2 full{};
    const HRESULT hr = GetConnectionInfo2(&full);
    *d = full.details;
    return hr;
  }
  HRESULT GetState(ConnectionState* s) override {
    if (!s) return E_POINTER;
    return Fetch(Op::State, s, sizeof *s);
  }
  HRESULT AddLogoutOptions(int32_t options) override {
    Message m, r;
    m.put_u32(static_cast<uint32_t>(options));
    return channel_->Call(Op::AddLogoutOptions, handle_, m, r);
  }
  HRESULT GetConnectionInfo2(ConnectionDetails2* d) override {
    if (!d) return E_POINTER;
    return Fetch(Op::Details2, d, sizeof *d);
  }
  HRESULT Reset() override {
    Message m, r;
    return channel_->Call(Op::Reset, handle_, m, r);
  }
  HRESULT GetLogin(WCHAR* user, uint32_t user_size, WCHAR* password, uint32_t password_size) override {
    Message m, r;
    m.put_u32(user_size);
    m.put_u32(password_size);
    const HRESULT hr = channel_->Call(Op::Credentials, handle_, m, r);
    if (hr != S_OK) return hr;
    const std::u16string name = platform::com::utf8_to_utf16(r.text());
    std::u16string secret = platform::com::utf8_to_utf16(r.text());
    if (!user || !password || user_size < name.size() + 1 || password_size < secret.size() + 1) return E_INVALIDARG;
    std::copy(name.begin(), name.end(), user);
    user[name.size()] = 0;
    std::copy(secret.begin(), secret.end(), password);
    password[secret.size()] = 0;
    volatile char16_t* w = secret.data();
    for (size_t i = 0; i < secret.size(); ++i) w[i] = 0;
    return S_OK;
  }

 private:
  static std::string Utf8(const WCHAR* t) {
    return t ? platform::com::utf16_to_utf8(std::u16string(t, platform::com::wide_length(t))) : "";
  }
  HRESULT Fetch(Op op, void* out, size_t n) {
    Message m, r;
    const HRESULT hr = channel_->Call(op, handle_, m, r);
    if (r.left() >= n) r.get_bytes(out, n);
    else std::memset(out, 0, n);
    return hr;
  }

  std::shared_ptr<Channel> channel_;
  uint32_t handle_;
};

// The manager's connections as they were when enumerated, each a handle of this client.
class RemoteEnum final : public ComObject<RemoteEnum, IEnumConnection> {
 public:
  explicit RemoteEnum(std::vector<ComPtr<IUnknown>> items) : items_(std::move(items)) {}
  HRESULT query(REFIID riid, void** ppv) { return qi_lookup({qi_entry<IEnumConnection>(this)}, riid, ppv); }
  HRESULT Clone(IEnumConnection** out) override {
    if (!out) return E_POINTER;
    return RemoteEnum::create_instance(nullptr, IEnumConnection::iid, reinterpret_cast<void**>(out), items_);
  }
  HRESULT Next(ULONG count, IUnknown** out, ULONG* fetched) override {
    if (!out && count) return E_POINTER;
    ULONG n = 0;
    for (; n < count && pos_ < items_.size(); ++n, ++pos_) out[n] = ComPtr<IUnknown>(items_[pos_]).detach();
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    pos_ = 0;
    return S_OK;
  }
  HRESULT Skip(ULONG count) override {
    const size_t skipped = std::min<size_t>(count, items_.size() - pos_);
    pos_ += skipped;
    return skipped == count ? S_OK : S_FALSE;
  }

 private:
  std::vector<ComPtr<IUnknown>> items_;
  size_t pos_ = 0;
};

class RemoteManager final : public ComObject<RemoteManager, IConnectionManager3> {
 public:
  explicit RemoteManager(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}
  HRESULT query(REFIID riid, void** ppv) {
    return qi_lookup({qi_entry<IConnectionManager3>(this), qi_entry<IConnectionManager2>(this),
                      qi_entry<IConnectionManager>(this)},
                     riid, ppv);
  }
  HRESULT GetConnection(ConnectionDescriptor* d, IUnknown** out) override { return Get(d, 1, out); }
  HRESULT GetConnection2(ConnectionDescriptor* d, IUnknown** out) override { return Get(d, 2, out); }
  HRESULT GetConnection3(ConnectionDescriptor* d, IUnknown** out) override { return Get(d, 3, out); }
  HRESULT EnumConnections(IEnumConnection** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    Message m, r;
    const HRESULT hr = channel_->Call(Op::Enumerate, 0, m, r);
    if (FAILED(hr)) return hr;
    if (r.left() < 4) return E_UNEXPECTED;
    const uint32_t count = r.u32();
    if (r.left() / 4 < count) return E_UNEXPECTED;
    std::vector<ComPtr<IUnknown>> items;
    items.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      ComPtr<IUnknown> item;
      const HRESULT made = RemoteConnection::create_instance(nullptr, IConnection::iid, item.put_void(), channel_, r.u32());
      if (FAILED(made)) return made;
      items.push_back(std::move(item));
    }
    return RemoteEnum::create_instance(nullptr, IEnumConnection::iid, reinterpret_cast<void**>(out), std::move(items));
  }
  HRESULT LogoffAll(uint32_t id, int32_t* options) override {
    Message m, r;
    m.put_u32(id);
    m.put_u32(options ? static_cast<uint32_t>(*options) : 0);
    return channel_->Call(Op::LogoffAll, 0, m, r);
  }

 private:
  HRESULT Get(ConnectionDescriptor* d, uint32_t version, IUnknown** out) {
    if (!d || !out) return E_POINTER;
    *out = nullptr;
    ConnectionDescriptor copy{};
    std::memcpy(static_cast<void*>(&copy), d,
                version == 1 ? kConnectionDescriptor1Size : version == 2 ? kConnectionDescriptor2Size : sizeof copy);
    Message m, r;
    m.put_bytes(&copy, sizeof copy);
    const HRESULT hr = channel_->Call(Op::GetConnection, version, m, r);
    if (FAILED(hr)) return hr;
    if (r.left() < 4) return E_UNEXPECTED;
    const uint32_t handle = r.u32();
    return RemoteConnection::create_instance(nullptr, version == 1 ? IConnection::iid : IConnection2::iid,
                                             reinterpret_cast<void**>(out), channel_, handle);
  }
  std::shared_ptr<Channel> channel_;
};

}  // namespace

HRESULT CreateRemoteManager(const std::string& daemon_path, REFIID riid, void** ppv) {
  static std::mutex mutex;
  static std::weak_ptr<Channel> shared;
  std::shared_ptr<Channel> channel;
  {
    std::lock_guard guard(mutex);
    channel = shared.lock();
    if (!channel) {
      channel = std::make_shared<Channel>(daemon_path);
      shared = channel;
    }
  }
  return RemoteManager::create_instance(nullptr, riid, ppv, channel);
}

}  // namespace signon
