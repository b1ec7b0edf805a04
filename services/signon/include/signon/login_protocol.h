// The login protocol of the telephone systems: short request/answer exchanges over TCP to the
// system's login port, one TCP connection per exchange (login, each alive exchange, logout).
//
// Words go out in network byte order; the loginex/logoutex messages carry the PC's local address
// as the socket gives it and the connection's start tick in the PC's own order. Protocol 0 uses
// login (1)/logout (5) and the login id, protocol 1 loginex (9)/logoutex (10) and the second
// login id. Failures are thrown: SocketError for the socket layer, LoginError with the text the
// user is shown for everything the system answered.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "signon/interfaces.h"

namespace signon {

// A failure of the socket layer: the error code in the numbering of the system's socket layer
// (10061 refused, 10060 timed out, ...) and its text.
class SocketError : public std::runtime_error {
 public:
  SocketError(int code, const std::string& text) : std::runtime_error(text), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// A failure the exchange itself found (the system's answer, a closed connection, ...).
class LoginError : public std::runtime_error {
 public:
  explicit LoginError(const std::string& text) : std::runtime_error(text) {}
};

// A failure of the dial-up layer: its error code and text.
class RasError : public std::runtime_error {
 public:
  RasError(uint32_t code, const std::string& text) : std::runtime_error(text), code_(code) {}
  uint32_t code() const { return code_; }

 private:
  uint32_t code_;
};

// The dial-up link of one connection (types 2 INTS0, 3 ISDN, 4 V.24): dials a phone-book entry
// with a number and hangs up. Failures are thrown as RasError.
class Dialer {
 public:
  virtual ~Dialer() = default;
  // Dials synchronously; the remote PPP server's address (first octet in the top byte), 0 when
  // the server names none.
  virtual uint32_t Dial(const std::string& entry, const std::string& number) = 0;
  // Whether a dialled link is held and still up.
  virtual bool IsConnected() = 0;
  // Hangs the link up and forgets it; code 668 says the line had ended already.
  virtual void HangUp() = 0;
};

// The dial-up errors of this layer; a failed dial gives pppd's exit status (1-19) as its code.
// A link that ended (before it was hung up, or before it came up), or none was dialled:
inline constexpr uint32_t kRasNoConnection = 668;
// The dial-up program could not be started:
inline constexpr uint32_t kRasNoDialUp = 623;
// The link did not come up within the dial's time limit:
inline constexpr uint32_t kRasDialTimedOut = 678;
// The number holds characters that no line dials:
inline constexpr uint32_t kRasBadNumber = 87;
// The caller gave up waiting while the line was dialled:
inline constexpr uint32_t kRasCancelled = 631;

// Names, for the calls served on this thread while it lives, the channel of the caller they are
// served for. A dial watches it: a request or the channel's end there means that the caller has
// given up waiting (Cancel, or its program ended), and the line is hung up at once.
class ServedCaller {
 public:
  explicit ServedCaller(int fd);
  ~ServedCaller();
  ServedCaller(const ServedCaller&) = delete;
  ServedCaller& operator=(const ServedCaller&) = delete;
  // The channel's descriptor; -1 outside such a scope.
  static int Current();

 private:
  int previous_;
};

// The text of a dial-up error code in the process's language ("unspecified error" when the code
// has none).
std::string RasErrorText(uint32_t code);

// How dial-up links run pppd.
struct PppOptions {
  std::string program = {};  // empty: the FRV_PPPD setting, else /usr/sbin/pppd
  int dial_timeout_ms = 120000;  // until the IP projection is up
  std::function<int64_t()> now_ms = nullptr;  // the clock of the time limit; null: the steady clock
};

// Dials with `pppd call <entry> nodetach`, the number in the environment as FRV_DIAL_NUMBER.
std::unique_ptr<Dialer> MakePppDialer(PppOptions options);

// The platform's dialer: pppd with the default options.
std::unique_ptr<Dialer> MakeSystemDialer();

// The text of a socket error code in the process's language ("Socket error %d\n" for codes without
// their own text).
std::string SocketErrorText(int code);
// The code of the system's socket layer for a POSIX errno value.
int SocketErrorCode(int posix_errno);

// One blocking TCP client connection with bounded sends and receives.
class LoginSocket {
 public:
  LoginSocket() = default;
  ~LoginSocket();
  LoginSocket(const LoginSocket&) = delete;
  LoginSocket& operator=(const LoginSocket&) = delete;

  // Connects to address (first octet in the top byte) and port within `timeout_ms`; sends and
  // receives then time out after `timeout_ms` each. Throws SocketError.
  void Connect(uint32_t address, uint16_t port, int timeout_ms);
  // The local IPv4 address of the connection, network order as the socket gives it.
  uint32_t LocalAddressRaw() const;
  // Appends to the 512-byte send buffer; LoginError "Internal error (Send)." when it is full.
  void Append(const void* bytes, size_t n);
  void AppendWord(uint32_t host_order);
  // Sends the buffer with one send and empties it. Throws SocketError.
  void Send();
  // One receive of exactly n bytes: SocketError on failure, LoginError "The connection has
  // been gracefully closed." for 0 bytes, "The connection has been closed." for fewer.
  void Receive(void* out, size_t n);
  uint32_t ReceiveWord();
  // Ends the sending side and waits up to `timeout_ms` for the peer to close its side.
  void WaitClosed(int timeout_ms);
  void Close();
  // Measures the receive time-out on `now_ms` (milliseconds) instead of the socket's own, so
  // that a virtual clock decides when a silent peer has taken too long.
  void SetClock(std::function<int64_t()> now_ms) { now_ms_ = std::move(now_ms); }

 private:
  int fd_ = -1;
  int timeout_ms_ = 20000;
  std::function<int64_t()> now_ms_;
  uint8_t buffer_[512] = {};
  size_t fill_ = 0;
};

// What one connection keeps between its exchanges.
struct LoginState {
  ConnectionDescriptor descriptor{};
  uint32_t start_tick = 0;  // millisecond tick when the connection object was made
  int protocol = 0;         // 0 or 1, set by the system's answers
  uint32_t address = 0;     // the system's address (first octet in the top byte)
  ConnectionDetails details{};
  uint32_t user_id = 0;
  uint32_t login_count = 0;  // the system's count of this client's logins (alive answers)
  std::string login_name;    // Windows-1252, at most what the messages carry
  std::string password;      // kept only when the descriptor asks for it; wiped when dropped
  ~LoginState();
};

// What the exchanges need from their surroundings; tests put fakes in.
struct LoginEnvironment {
  // Waits up to `ms` for the connection's stop event; true when it was signalled.
  std::function<bool(int ms)> wait_stop;
  // The process's user name (falls back to the host name, then "zltuser").
  std::function<std::string()> user_name;
  // Information events (EVTID_SYSTEM_LOGIN, _LOGOUT) with their texts.
  std::function<void(uint32_t event, const std::vector<std::string>& texts)> report;
  // Each socket failure of an alive attempt (reported as an event by the caller).
  std::function<void(const SocketError&)> socket_failure;
  // The clock the receive time-outs are measured on (milliseconds); null: the socket's own.
  std::function<int64_t()> now_ms;
  // The connection's dial-up link (dial-up types only; null: the types fail as unsupported).
  Dialer* dialer = nullptr;
  // Waits `ms` whatever happens (the pause before a hang-up); null: no pause.
  std::function<void(int ms)> pause;
};

inline constexpr uint32_t EVTID_SYSTEM_LOGIN = 0x4000000E;  // the event logger's ids
inline constexpr uint32_t EVTID_SYSTEM_LOGOUT = 0x4000000F;
inline constexpr uint32_t EVTID_RAS_DIAL_IN = 0x40000010;
inline constexpr uint32_t EVTID_RAS_HANG_UP = 0x40000011;

// The login port: the descriptor's dwPort when not 0, else the OzkLoginPort setting
// (HKCU ...\CurrentVersion\TELVO, a string whose leading number is not 0), else 3100.
uint16_t ResolveLoginPort(const ConnectionDescriptor& descriptor);

// The release/options word of login and loginex.
uint32_t ReleaseOptionsWord(const ConnectionDescriptor& descriptor);

// The 32-character answer to a password request under `protocol`.
std::string PasswordResponse(int protocol, const uint8_t (&challenge)[12], const std::string& password);

// Logs on. Dial-up types first dial through the environment's dialer unless its link is up
// (types 2 and 3 the entry "TessavoISDN", type 4 "Tessavo"); other types fail with
// "unsupported connection interface". `name` and `password` are UTF-8; the password is
// converted, used and wiped, and kept in `state` only when the descriptor's flag bit 1 asks.
void LoginExchange(LoginState& state, const std::string& name, const std::string& password,
                   const LoginEnvironment& env);
// One alive exchange: true with the login count stored, false when the system logged the
// client out (or the stop event was signalled: true, nothing sent).
bool AliveExchange(LoginState& state, const LoginEnvironment& env);
// Logs out with `options` (no answer is read), then hangs a dial-up line up.
void LogoutExchange(LoginState& state, uint32_t options, const LoginEnvironment& env);
// Hangs the dial-up line up after `pause_ms` and reports it; a line that had ended already is
// only traced. With `ignore_errors` a failure is swallowed, else thrown as RasError.
void HangUp(const LoginState& state, const LoginEnvironment& env, bool ignore_errors, int pause_ms);
// Whether the descriptor is of a dial-up type.
bool IsDialUp(const ConnectionDescriptor& descriptor);

}  // namespace signon
