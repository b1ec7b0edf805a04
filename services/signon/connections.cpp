// The connection objects and the manager. One process-wide set holds the live connections (no
// references); a connection holds one reference of its own per counted login, so that it lives
// while anyone is logged in through it. The first login runs the login exchange and, where the
// descriptor asks for it and the system's release allows alive messages, starts the alive
// thread; the last logout stops the thread and runs the logout exchange. Every failure becomes a
// trace, an error event and the thread's error object, and never carries the password.
#include "signon/connections.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>

#include "frvbase/events.h"
#include "platform/com/runtime.h"
#include "platform/trace.h"
#include "signon/login_protocol.h"

namespace signon {

namespace {

using platform::com::ComObject;
using platform::com::ComPtr;
using platform::com::qi_entry;
using platform::com::qi_lookup;

constexpr uint32_t kTypeError = 1, kTypeInformation = 3;
constexpr uint32_t EVTID_RAS_ERROR = 0xC0000012, EVTID_SOCKET_ERROR = 0xC0000013, EVTID_CONNECTION_ERROR = 0xC0000014;

platform::TraceChannel Channel(const char* name) { return platform::trace_register(name); }

class SteadyClock final : public AliveClock {
 public:
  // Returns true once `stop` is set and false when the time runs out. The predicate is looked at
  // before sleeping, so a wait of 0 ms is just a look at the flag.
  bool Wait(const std::atomic<bool>& stop, int ms) override {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stop.load(); });
  }
  void Wake() override {
    // The caller sets its stop flag before this, without the mutex. Taking the mutex here means a
    // waiter has either not looked at the flag yet, and will see it, or is already asleep and gets
    // the notification; otherwise a stop set between the two would go unnoticed until the time ran
    // out.
    std::lock_guard guard(mutex_);
    cv_.notify_all();
  }
  // Wall-clock seconds, for a login time that means something outside the process. NowMs counts
  // from another origin and never steps back, so the two must not be mixed.
  int64_t Now() override {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  int64_t NowMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
};

}  // namespace

// The texts go to a variadic call that ends at the null pointer, so each count needs its own call.
// Beyond three texts only the first three are passed on.
void ProcessEvents(uint32_t type, uint32_t id, const std::vector<std::string>& t) {
  try {
    const auto et = static_cast<frvjournal::EventType>(type);
    const auto eid = static_cast<frvjournal::EventID>(id);
    switch (t.size()) {
      case 0: FrvReportEvent(et, eid, nullptr, nullptr); break;
      case 1: FrvReportEvent(et, eid, t[0].c_str(), nullptr); break;
      case 2: FrvReportEvent(et, eid, t[0].c_str(), t[1].c_str(), nullptr); break;
      default: FrvReportEvent(et, eid, t[0].c_str(), t[1].c_str(), t[2].c_str(), nullptr); break;
    }
  } catch (...) {
    // Failures of the event logger are ignored.
  }
}

namespace {

class CConnection;

struct ConnectionList {
  std::mutex mutex;
  std::set<CConnection*> live;
  std::function<void()> on_last_gone;  // told when the last live object goes
};
ConnectionList& List() {
  // Never deleted, so that a connection destroyed while the process tears down its statics still
  // finds the list and its mutex.
  static ConnectionList* list = new ConnectionList;
  return *list;
}
// Held while connections are found and while a descriptor is read whole: finding one may widen
// its login options.
std::mutex& FindMutex() {
  static std::mutex m;
  return m;
}

// Alive messages need a system release that knows them.
bool ReleaseAllowsAlive(const ConnectionDetails& d) {
  // For majors 2 and 3 the limit lies within the release: 2.1 build 5 is refused, 2.1 build 6 and
  // every 2.2 are allowed; 3.0 build 9 is refused, 3.0 build 10 and every 3.1 are allowed. A major
  // of 0, a minor from 16 or a build from 100 counts as allowed before those limits are looked at.
  const uint32_t major = d.dwReleaseMajor, minor = d.dwReleaseMinor, build = d.dwReleaseBuild;
  if (major == 0 || major >= 16 || minor >= 16 || build >= 100 || major >= 4) return true;
  if (major == 2) return minor >= 2 || (minor == 1 && build >= 6);
  if (major == 3) return minor >= 1 || build >= 10;
  return false;
}

class CConnection final : public ComObject<CConnection, IConnection4, ISupportErrorInfo> {
 public:
  // The callbacks put into env_ capture `this`, so they are valid only as long as the object. A
  // clock given in the options is kept as a bare pointer and must outlive the connection. Entry in
  // the live list comes last, once the members are set up, because other threads can find the
  // object from then on.
  CConnection(const ConnectionDescriptor& d, const ManagerOptions& options)
      : clock_(options.clock ? options.clock : &SteadyAliveClock()),
        events_(options.events ? options.events : EventSink(ProcessEvents)) {
    state_.descriptor = d;
    // Cut to 32 bits, so the tick starts again from 0 after 2^32 ms, about 49.7 days; only
    // differences in unsigned arithmetic make sense.
    state_.start_tick = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::steady_clock::now().time_since_epoch())
                                                  .count());
    env_.wait_stop = [this](int ms) { return clock_->Wait(stop_, ms); };
    if (options.user_name) env_.user_name = options.user_name;
    env_.report = [this](uint32_t id, const std::vector<std::string>& texts) { events_(kTypeInformation, id, texts); };
    env_.socket_failure = [this](const SocketError& e) { ReportSocket(e); };
    env_.now_ms = [this] { return clock_->NowMs(); };
    if (IsDialUp(d)) {
      dialer_ = options.dialer ? options.dialer() : MakeSystemDialer();
      env_.dialer = dialer_.get();
      env_.pause = [this](int ms) {
        // This flag is never set, so only the time ends the pause; a Wake meant for the alive
        // thread makes the wait look again and sleep on.
        const std::atomic<bool> never{false};
        clock_->Wait(never, ms);
      };
    }
    std::lock_guard guard(List().mutex);
    List().live.insert(this);
    platform::trace(Channel("connection"), 3, "remembering connection object %p", static_cast<void*>(this));
  }
  ~CConnection() override {
    // First of all, because the alive thread uses the state, the environment and the dialer;
    // destroying a thread object that is still joinable would also end the process.
    StopAlive();
    // A line that is still up is hung up.
    if (dialer_ && dialer_->IsConnected()) {
      try {
        // A failure is swallowed, since an exception leaving a destructor ends the process.
        HangUp(state_, env_, true, 0);
      } catch (...) {
      }
    }
    std::lock_guard guard(List().mutex);
    if (!List().live.erase(this)) platform::trace(Channel("connection"), 1, "connection object not managed");
    else platform::trace(Channel("connection"), 3, "forgetting connection object %p", static_cast<void*>(this));
    // Runs with the list's mutex held, so the callback must not ask for LiveConnectionCount or
    // create or release a connection: the mutex is not recursive and the thread would block on
    // itself.
    if (List().live.empty() && List().on_last_gone) List().on_last_gone();
  }

  HRESULT query(REFIID riid, void** ppv) {
    return qi_lookup({qi_entry<IConnection4>(this), qi_entry<IConnection3>(this), qi_entry<IConnection2>(this),
                      qi_entry<IConnection>(this), qi_entry<ISupportErrorInfo>(this)},
                     riid, ppv);
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return riid == IConnection::iid || riid == IConnection2::iid || riid == IConnection3::iid ||
                   riid == IConnection4::iid
               ? S_OK
               : S_FALSE;
  }
  // The descriptor; its login options change only under FindMutex (Widen).
  const ConnectionDescriptor& Descriptor() const { return state_.descriptor; }
  // A connection nobody is logged on to takes the login options `options` as well: the state
  // looked at under fewer options (0) and the logon asked for with more are one connection, so
  // what the look holds sees the logon. False once a login counts, or while its logon is under
  // way. Under FindMutex.
  bool Widen(uint32_t options) {
    // Only tried, never waited for: Login2 holds this lock for its whole exchange, and waiting
    // here under FindMutex would hold up every other search and GetDescriptor for as long.
    std::unique_lock lock(lock_, std::try_to_lock);
    if (!lock || logins_ != 0 || logged_in_) return false;
    // Options are only added, never taken away: a connection held with 1 and asked for with 4 has
    // 5 from now on.
    state_.descriptor.dwOptions |= options;
    return true;
  }
  // Waits while a login or logout exchange runs, as both hold the lock throughout.
  uint32_t Logins() {
    std::lock_guard guard(lock_);
    return logins_;
  }

  // The older form has no login name and logs on as "Admin". A null password pointer becomes null
  // credentials, which Login2 counts without an exchange.
  HRESULT Login(LoginPassword* password) override {
    LoginCredentials c{password ? password->pszPassword : nullptr, u"Admin"};
    return Login2(password ? &c : nullptr);
  }

  // Counts the login first and takes the count and its reference back if the exchange fails.
  // S_FALSE means counted without an exchange: somebody is logged in already, or no credentials
  // came. A second caller waits on the lock during the first one's exchange and then gets S_FALSE.
  // Where the alive thread has found the logon lost, logged_in_ is false with logins still
  // counted, so the next call with credentials logs on anew and the count goes from 1 to 2, say.
  HRESULT Login2(LoginCredentials* credentials) override {
    std::lock_guard guard(lock_);
    AddRef();
    ++logins_;
    if (logged_in_ || !credentials) return S_FALSE;
    // Logout options belong to one logon: whatever was gathered before this exchange is dropped.
    logout_options_ = 0;
    state_.protocol = 0;
    std::string name = Utf8(credentials->pszLoginName);
    std::string password = Utf8(credentials->pszPassword);
    HRESULT hr = S_OK;
    try {
      LoginExchange(state_, name, password, env_);
    } catch (const SocketError& e) {
      hr = ReportSocket(e);
    } catch (const RasError& e) {
      hr = ReportRas(e);
    } catch (const LoginError& e) {
      hr = ReportText(e.what());
    }
    // Placed after the handlers, so that the copy is cleared whether the exchange succeeded or
    // reported one of these failures.
    Wipe(password);
    if (FAILED(hr)) {
      --logins_;
      logged_in_ = false;
      // Still under the lock, so the caller's own reference has to keep the object alive until the
      // guard has let go of the mutex.
      Release();
      return hr;
    }
    logged_in_ = true;
    login_time_ = clock_->Now();
    // Comes after the exchange, because the release is judged by the details in the state, not by
    // the descriptor.
    if ((state_.descriptor.dwFlags & 1) && ReleaseAllowsAlive(state_.details)) StartAlive();
    return S_OK;
  }

  HRESULT Logout(int32_t* options) override {
    std::unique_lock lock(lock_);
    if (logins_ == 0) {
      ReportText("the logout request was unexpected at this time");
      return E_UNEXPECTED;
    }
    --logins_;
    // Options add up over all logouts, and only the last one uses them: a first logout with 1 and
    // a last one with 4 send 5.
    if (options) logout_options_ |= *options;
    if (logins_ > 0) {
      // Unlocked before the Release, which may destroy the object and the mutex with it.
      lock.unlock();
      Release();
      return S_FALSE;
    }
    // The alive thread must be gone before the logout exchange, since both use the same state and
    // environment. Joining it under the lock works because that thread never takes the lock.
    StopAlive();
    HRESULT hr = S_OK;
    // Where the alive thread has already cleared the flag there is no logon left to end: the
    // exchange is skipped and the result is S_OK.
    if (logged_in_.exchange(false)) {
      try {
        LogoutExchange(state_, static_cast<uint32_t>(logout_options_), env_);
      } catch (const SocketError& e) {
        hr = ReportSocket(e);
      } catch (const RasError& e) {
        hr = ReportRas(e);
      } catch (const LoginError& e) {
        hr = ReportText(e.what());
      }
    }
    lock.unlock();
    Release();
    return hr;
  }

  // The system's count of this client's logins.
  HRESULT GetSessionCount(int32_t* count) override {
    if (!count) return E_POINTER;
    std::lock_guard guard(lock_);
    // With an alive thread the answer comes from its latest exchange and nothing is sent. The
    // thread object stays joinable after the thread has ended by itself, so this branch also
    // serves then. S_FALSE marks a number that the system did not give, such as the 1 that stands
    // in for a count of 0.
    if (alive_.joinable()) {
      *count = static_cast<int32_t>(state_.login_count);
      if (*count == 0) {
        *count = 1;
        return S_FALSE;
      }
      return S_OK;
    }
    if (!logged_in_) {
      *count = 0;
      return S_FALSE;
    }
    // Such a system cannot be asked; being logged in, the client has at least this one login.
    if (!ReleaseAllowsAlive(state_.details)) {
      *count = 1;
      return S_FALSE;
    }
    try {
      AliveExchange(state_, env_);
    } catch (const SocketError& e) {
      return ReportSocket(e);
    } catch (const LoginError& e) {
      return ReportText(e.what());
    }
    *count = static_cast<int32_t>(state_.login_count);
    return S_OK;
  }

  HRESULT GetDescriptor(ConnectionDescriptor* d) override {
    if (!d) return E_POINTER;
    // FindMutex rather than the connection's lock: it is what guards the options against Widen,
    // and a caller need not wait for a running exchange.
    std::lock_guard guard(FindMutex());
    // Only the part known to the first descriptor version is written; whatever follows in the
    // caller's record stays as it was.
    std::memcpy(static_cast<void*>(d), &state_.descriptor, kConnectionDescriptor1Size);
    return S_OK;
  }
  HRESULT GetConnectionInfo(ConnectionDetails* d) override {
    if (!d) return E_POINTER;
    std::lock_guard guard(lock_);
    *d = logged_in_ ? state_.details : ConnectionDetails{};
    return logged_in_ ? S_OK : S_FALSE;
  }
  // dwLogins may be above 0 while bLoggedIn is 0, after a lost logon or a login counted without
  // credentials. The alive count runs over the object's whole life, and the login time stays after
  // a logout.
  HRESULT GetState(ConnectionState* s) override {
    if (!s) return E_POINTER;
    std::lock_guard guard(lock_);
    s->bLoggedIn = logged_in_ ? 1 : 0;
    s->dwLogins = logins_;
    s->dwAliveCount = alive_count_.load();
    s->dwLoginTime = static_cast<uint32_t>(login_time_);
    return S_OK;
  }
  HRESULT AddLogoutOptions(int32_t options) override {
    std::lock_guard guard(lock_);
    logout_options_ |= options;
    return S_OK;
  }
  HRESULT GetConnectionInfo2(ConnectionDetails2* d) override {
    if (!d) return E_POINTER;
    std::lock_guard guard(lock_);
    d->details = logged_in_ ? state_.details : ConnectionDetails{};
    d->dwUserID = logged_in_ ? state_.user_id : 0;
    return logged_in_ ? S_OK : S_FALSE;
  }
  // Drops the logon without a logout exchange and hangs up a line that is up. The counted logins
  // go only if the logon still stood; after a lost one they stay until their owners log out.
  HRESULT Reset() override {
    std::unique_lock lock(lock_);
    StopAlive();
    uint32_t drop = 0;
    if (logged_in_.exchange(false)) drop = std::exchange(logins_, 0);
    HRESULT hr = S_OK;
    if (dialer_ && dialer_->IsConnected()) {
      try {
        HangUp(state_, env_, false, 2500);
      } catch (const RasError& e) {
        hr = ReportRas(e);
      }
    }
    lock.unlock();
    // One reference for each dropped login, three logins giving three releases, and only after
    // unlocking, as the object may be near its end.
    for (uint32_t i = 0; i < drop; ++i) Release();
    return hr;
  }
  HRESULT GetLogin(WCHAR* user, uint32_t user_size, WCHAR* password, uint32_t password_size) override {
    std::lock_guard guard(lock_);
    const std::u16string name = platform::com::utf8_to_utf16(platform::com::cp1252_to_utf8(state_.login_name));
    std::u16string secret = platform::com::utf8_to_utf16(platform::com::cp1252_to_utf8(state_.password));
    HRESULT hr = S_OK;
    // Sizes are in characters and include the closing zero: a name of 5 needs room for 6. If
    // either buffer is too small, neither is written.
    if (!user || !password || user_size < name.size() + 1 || password_size < secret.size() + 1) {
      hr = E_INVALIDARG;
    } else {
      std::copy(name.begin(), name.end(), user);
      user[name.size()] = 0;
      std::copy(secret.begin(), secret.end(), password);
      password[secret.size()] = 0;
    }
    // Written through a volatile pointer, so that the compiler cannot leave out stores to memory
    // nobody reads again. It is done on the refused path too.
    volatile char16_t* wipe = secret.data();
    for (size_t i = 0; i < secret.size(); ++i) wipe[i] = 0;
    return hr;
  }

 private:
  static std::string Utf8(const WCHAR* text) {
    return text ? platform::com::utf16_to_utf8(std::u16string(text, platform::com::wide_length(text))) : "";
  }
  static void Wipe(std::string& s) {
    volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
  }

  // Returns E_FAIL whether or not the error object could be made, so the Report functions can hand
  // their result straight on as the method's. The error object belongs to the calling thread: a
  // failure on the alive thread reaches other threads only through the trace and the event.
  HRESULT SetError(const std::string& text) {
    ComPtr<platform::com::ICreateErrorInfo> create;
    if (SUCCEEDED(platform::com::CreateErrorInfo(create.put())) && create) {
      create->SetGUID(IConnection4::iid);
      create->SetDescription(platform::com::utf8_to_utf16(text).c_str());
      platform::com::SetErrorInfo(0, create.as<platform::com::IErrorInfo>().get());
    }
    return E_FAIL;
  }
  HRESULT ReportText(const std::string& text) {
    platform::trace(Channel("connection"), 1, "%s", text.c_str());
    events_(kTypeError, EVTID_CONNECTION_ERROR, {text});
    return SetError(text);
  }
  HRESULT ReportRas(const RasError& e) {
    platform::trace(Channel("ras"), 1, "RAS error %u: %s", e.code(), e.what());
    events_(kTypeError, EVTID_RAS_ERROR, {e.what()});
    return SetError(e.what());
  }
  HRESULT ReportSocket(const SocketError& e) {
    platform::trace(Channel("socket"), 1, "socket error %d: %s", e.code(), e.what());
    events_(kTypeError, EVTID_SOCKET_ERROR, {e.what()});
    return SetError(e.what());
  }

  void StartAlive() {
    // Also joins a thread that has ended by itself; assigning to a thread object that is still
    // joinable would end the process. The flag may be cleared only after that, or the old thread
    // could miss its stop.
    StopAlive();
    stop_ = false;
    alive_ = std::thread([this] { AliveThread(); });
  }
  // Flag, wake-up and join in this order: the wake-up ends a wait between exchanges, and the join
  // then lasts until a running exchange is over. An event sink called on the alive thread must
  // therefore not call a method that takes the connection's lock.
  void StopAlive() {
    if (!alive_.joinable()) return;
    stop_ = true;
    clock_->Wake();
    alive_.join();
  }

  void AliveThread() {
    platform::trace(Channel("alive"), 3, "alive thread starts now");
    // In milliseconds; a descriptor without a period gets 60000 for type 1 and 20000 for the
    // others. The first message goes out one whole period after the login.
    const int period = state_.descriptor.dwAlivePeriod
                           ? static_cast<int>(state_.descriptor.dwAlivePeriod)
                           : (state_.descriptor.dwConnectionType == 1 ? 60000 : 20000);
    while (!clock_->Wait(stop_, period)) {
      bool ok = false;
      try {
        if (!AliveExchange(state_, env_)) {
          logged_in_ = false;  // the system logged the client out
          break;
        }
        ok = true;
      } catch (const SocketError& e) {
        // A failed exchange marks the logon as lost but, unlike a logout by the system, does not
        // leave the loop: the exchange is tried again after the next period.
        logged_in_ = false;
        ReportSocket(e);
      } catch (const LoginError& e) {
        logged_in_ = false;
        ReportText(e.what());
      }
      // Looks at the flag without waiting, so an exchange that ends after a stop was asked for is
      // not counted.
      if (clock_->Wait(stop_, 0)) break;
      if (ok) ++alive_count_;
    }
    platform::trace(Channel("alive"), 3, "alive thread ends now");
  }

  AliveClock* clock_;
  EventSink events_;
  std::unique_ptr<Dialer> dialer_;  // dial-up types only
  LoginEnvironment env_;
  LoginState state_;
  // Recursive, because the event sink is called while a method holds it and may call back into the
  // connection on the same thread.
  std::recursive_mutex lock_;
  // Atomic, because the alive thread clears it without the lock; Logout and Reset use exchange so
  // that they act on a standing logon once.
  std::atomic<bool> logged_in_{false};
  uint32_t logins_ = 0;
  int32_t logout_options_ = 0;
  std::atomic<uint32_t> alive_count_{0};
  int64_t login_time_ = 0;
  std::thread alive_;
  std::atomic<bool> stop_{false};
};

class CEnumConnection final : public ComObject<CEnumConnection, IEnumConnection> {
 public:
  explicit CEnumConnection(std::vector<ComPtr<IUnknown>> items) : items_(std::move(items)) {}
  HRESULT query(REFIID riid, void** ppv) { return qi_lookup({qi_entry<IEnumConnection>(this)}, riid, ppv); }
  HRESULT Clone(IEnumConnection**) override { return E_NOTIMPL; }
  // Each item carries a reference for the caller. The result is S_OK even at the end, so the end
  // shows only in `fetched`: with two items left, asking for three gives 2, and the next call 0.
  HRESULT Next(ULONG count, IUnknown** out, ULONG* fetched) override {
    if (!out && count) return E_POINTER;
    ULONG n = 0;
    for (; n < count && pos_ < items_.size(); ++n, ++pos_) {
      out[n] = items_[pos_].get();
      out[n]->AddRef();
    }
    if (fetched) *fetched = n;
    return S_OK;
  }
  HRESULT Reset() override {
    pos_ = 0;
    return S_OK;
  }
  HRESULT Skip(ULONG count) override {
    // May move past the end; Next then gives nothing until Reset.
    pos_ += count;
    return S_OK;
  }

 private:
  std::vector<ComPtr<IUnknown>> items_;
  size_t pos_ = 0;
};

// References on every live connection (taken under the list's lock).
std::vector<ComPtr<CConnection>> Snapshot() {
  // Held only while copying. Callers use and release the connections without it, as they must: a
  // connection's destructor takes this same mutex.
  std::lock_guard guard(List().mutex);
  std::vector<ComPtr<CConnection>> out;
  for (CConnection* c : List().live) {
    c->AddRef();
    out.push_back(ComPtr<CConnection>::attach(c));
  }
  return out;
}

class CConnectionManager final : public ComObject<CConnectionManager, IConnectionManager3> {
 public:
  explicit CConnectionManager(ManagerOptions options) : options_(std::move(options)) {}
  HRESULT query(REFIID riid, void** ppv) {
    return qi_lookup({qi_entry<IConnectionManager3>(this), qi_entry<IConnectionManager2>(this),
                      qi_entry<IConnectionManager>(this)},
                     riid, ppv);
  }
  HRESULT GetConnection(ConnectionDescriptor* d, IUnknown** out) override { return Find(d, 1, out); }
  HRESULT GetConnection2(ConnectionDescriptor* d, IUnknown** out) override { return Find(d, 2, out); }
  HRESULT GetConnection3(ConnectionDescriptor* d, IUnknown** out) override { return Find(d, 3, out); }

  HRESULT EnumConnections(IEnumConnection** out) override {
    if (!out) return E_POINTER;
    std::vector<ComPtr<IUnknown>> items;
    // detach and attach pass the snapshot's reference on to the enumerator without counting it
    // again.
    for (auto& c : Snapshot()) items.push_back(ComPtr<IUnknown>::attach(static_cast<IConnection*>(c.detach())));
    return CEnumConnection::create_instance(nullptr, IEnumConnection::iid, reinterpret_cast<void**>(out),
                                            std::move(items));
  }

  // An id of 0 means every connection. Each one is logged out until its count is 0; a failure ends
  // the work on that connection but not on the rest, and makes the result E_FAIL. S_FALSE means
  // that no connection had the id; one found without logins still gives S_OK.
  HRESULT LogoffAll(uint32_t id, int32_t* options) override {
    bool failed = false, any = false;
    for (auto& c : Snapshot()) {
      if (id != 0 && c->Descriptor().dwID != id) continue;
      bool ok = true;
      while (c->Logins() != 0) {
        if (FAILED(c->Logout(options))) {
          ok = false;
          break;
        }
      }
      (ok ? any : failed) = true;
    }
    return failed ? E_FAIL : any ? S_OK : S_FALSE;
  }

 private:
  HRESULT Find(ConnectionDescriptor* d, int version, IUnknown** out) {
    if (!d || !out) return E_POINTER;
    *out = nullptr;
    ConnectionDescriptor want{};
    // Reads no more than the caller's version of the record holds; the remaining fields stay zero.
    std::memcpy(static_cast<void*>(&want), d,
                version == 1 ? kConnectionDescriptor1Size : version == 2 ? kConnectionDescriptor2Size : sizeof want);
    // The first version has no login owner of its own, so dwID takes its place. Port 0 for
    // versions 1 and 2 means they find only connections held with port 0.
    if (version == 1) want.dwLoginID = want.dwID;
    if (version < 3) want.dwPort = 0;
    const IID& iid = version == 1 ? IConnection::iid : IConnection2::iid;
    // Held from the search to the creation, so that two equal requests at the same time end up
    // with one connection. All exact matches are tried before any connection is widened.
    std::lock_guard guard(FindMutex());
    const std::vector<ComPtr<CConnection>> live = Snapshot();
    for (auto& c : live)
      if (Matches(want, c->Descriptor())) return c->QueryInterface(iid, reinterpret_cast<void**>(out));
    // The system's connection taken for a look at its state, with fewer options, is the one
    // this logon uses while nobody is logged on to it.
    for (auto& c : live)
      if (SameSystem(want, c->Descriptor()) && c->Widen(want.dwOptions))
        return c->QueryInterface(iid, reinterpret_cast<void**>(out));
    return CConnection::create_instance(nullptr, iid, reinterpret_cast<void**>(out), want, options_);
  }
  static bool Matches(const ConnectionDescriptor& w, const ConnectionDescriptor& h) {
    // The held connection needs every wanted option and may have more: wanted 1 fits held 3,
    // wanted 3 does not fit held 1.
    return SameSystem(w, h) && (w.dwOptions & h.dwOptions) == w.dwOptions;
  }
  // The same system, login owner and port whatever the login options.
  static bool SameSystem(const ConnectionDescriptor& w, const ConnectionDescriptor& h) {
    // A type outside 1 to 4 matches nothing, so each such request makes a new connection. Type 1
    // is told apart by address, types 2 and 3 by call number, type 4 by neither.
    if (w.dwConnectionType != h.dwConnectionType || w.dwConnectionType < 1 || w.dwConnectionType > 4) return false;
    if (w.dwConnectionType == 1 && w.dwIpAddress != h.dwIpAddress) return false;
    if ((w.dwConnectionType == 2 || w.dwConnectionType == 3) &&
        std::u16string(w.szCallNumber) != std::u16string(h.szCallNumber))
      return false;
    // The build number is not compared, only major and minor.
    if (w.dwID != h.dwID || w.dwReleaseMajor != h.dwReleaseMajor || w.dwReleaseMinor != h.dwReleaseMinor) return false;
    return w.dwLoginID == h.dwLoginID && w.dwPort == h.dwPort;
  }

  ManagerOptions options_;
};

}  // namespace

AliveClock& SteadyAliveClock() {
  static SteadyClock* clock = new SteadyClock;
  return *clock;
}

// Time moves only through Advance. A wait of 20000 begun at 5000 ends when the time reaches 25000
// or when `stop` is set and Wake is called; a wait of 0 returns at once.
bool VirtualAliveClock::Wait(const std::atomic<bool>& stop, int ms) {
  std::unique_lock lock(mutex_);
  const int64_t deadline = now_ms_ + ms;
  // Records every wait, including the alive thread's looks of 0 ms after an exchange.
  waits_.push_back(ms);
  ++waiters_;
  changed_.notify_all();
  changed_.wait(lock, [&] { return stop.load() || now_ms_ >= deadline; });
  --waiters_;
  changed_.notify_all();
  return stop.load();
}

void VirtualAliveClock::Wake() {
  std::lock_guard guard(mutex_);
  changed_.notify_all();
}

int64_t VirtualAliveClock::Now() {
  std::lock_guard guard(mutex_);
  return now_ms_ / 1000;
}

int64_t VirtualAliveClock::NowMs() {
  std::lock_guard guard(mutex_);
  return now_ms_;
}

// Call WaitForWaiters first: a wait that begins after the time was moved counts its deadline from
// the new time and sleeps on.
void VirtualAliveClock::Advance(int ms) {
  std::lock_guard guard(mutex_);
  now_ms_ += ms;
  changed_.notify_all();
}

bool VirtualAliveClock::WaitForWaiters(int n) {
  std::unique_lock lock(mutex_);
  // The limit of 10 seconds is real time, so a thread that never comes to wait gives false instead
  // of hanging the caller.
  return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return waiters_ >= n; });
}

std::vector<int> VirtualAliveClock::waits() const {
  std::lock_guard guard(mutex_);
  return waits_;
}

HRESULT CreateConnectionManager(const ManagerOptions& options, REFIID riid, void** ppv) {
  return CConnectionManager::create_instance(nullptr, riid, ppv, options);
}

// Counts connection objects, not logins: one that is merely referenced counts too.
size_t LiveConnectionCount() {
  std::lock_guard guard(List().mutex);
  return List().live.size();
}

void SetLastConnectionGone(std::function<void()> told) {
  // The callback runs under this same mutex, so once this returns the former one is neither
  // running nor called again, and what it refers to may go.
  std::lock_guard guard(List().mutex);
  List().on_last_gone = std::move(told);
}

}  // namespace signon
