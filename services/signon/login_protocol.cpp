// The login protocol's exchanges over POSIX sockets. Every exchange opens its own TCP
// connection and closes it; the password is converted, hashed and wiped at once, and never
// reaches a trace or an event.
#include "signon/login_protocol.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/md5crypt.h"
#include "platform/registry/registry.h"
#include "platform/trace.h"
#include "ui/resources.h"

namespace signon {

namespace {

platform::TraceChannel Trace() {
  static platform::TraceChannel channel = platform::trace_register("frvsignon");
  return channel;
}

// Overwrites a text that held a secret before it goes.
void Wipe(std::string& s) {
  if (!s.empty()) {
    volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
  }
  s.clear();
}

struct Wiped {
  std::string text;
  ~Wiped() { Wipe(text); }
};

std::string Dotted(uint32_t a) {
  char text[20];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
  return text;
}

std::string Md5Hex(const void* data, size_t n) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!EVP_Digest(data, n, digest, &size, EVP_md5(), nullptr)) throw LoginError("Internal error (MD5).");
  std::string out;
  char hex[3];
  for (unsigned i = 0; i < size; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", digest[i]);
    out += hex;
  }
  return out;
}

// The password in the system's 8-bit code page (characters it lacks become '?').
std::string Narrow(const std::string& utf8) {
  auto narrow = platform::com::utf8_to_cp1252(utf8);
  if (narrow) return *narrow;
  std::string out;
  for (char16_t c : platform::com::utf8_to_utf16(utf8)) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

uint32_t IdWord(const LoginState& s) { return s.protocol == 1 ? s.descriptor.dwLoginID : s.descriptor.dwID; }

// loginex and logoutex: 56 bytes.
void AppendExtended(LoginSocket& socket, const LoginState& s, uint32_t type, uint32_t third,
                    const std::string& user) {
  socket.AppendWord(type);
  socket.AppendWord(IdWord(s));
  socket.AppendWord(third);
  socket.AppendWord(1);
  const uint32_t local = socket.LocalAddressRaw();
  socket.Append(&local, 4);
  const uint32_t tick = s.start_tick;  // the PC's own byte order
  socket.Append(&tick, 4);
  char name[12] = {};
  std::memcpy(name, s.login_name.data(), std::min<size_t>(s.login_name.size(), 8));
  socket.Append(name, sizeof name);
  char user_name[20] = {};
  std::memcpy(user_name, user.data(), std::min<size_t>(user.size(), 16));
  socket.Append(user_name, sizeof user_name);
}

std::string UserName(const LoginEnvironment& env) {
  if (env.user_name) return env.user_name();
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) == 0 && host[0]) return host;
  return "zltuser";
}

// A text of the exchanges in the process's language.
const char* Said(const char* en, const char* de, const char* fr) {
  const auto lang = platform::ui::language();
  return lang == platform::ui::Lang::De ? de : lang == platform::ui::Lang::Fr ? fr
                                                                              : en;
}

[[noreturn]] void Rejected(int32_t status, const ConnectionDescriptor& d) {
  switch (status) {
    case -1:
      throw LoginError(Said("Login request rejected by system.", "Die TK-Anlage hat die Anmeldung abgelehnt.",
                            "Le système a refusé la connexion."));
    case -2: {
      char text[200];
      std::snprintf(text, sizeof text,
                    Said("Login request rejected by system.  Reason: System release doesn't match  client release "
                         "(%u%uXX).",
                         "Die TK-Anlage hat die Anmeldung abgelehnt. Grund: Das Release der TK-Anlage passt nicht zum "
                         "Release des Programms (%u%uXX).",
                         "Le système a refusé la connexion. Raison : la version du système ne correspond pas à celle "
                         "du programme (%u%uXX)."),
                    d.dwReleaseMajor, d.dwReleaseMinor);
      throw LoginError(text);
    }
    case -3:
      throw LoginError(Said("Login request rejected by system (another application is already logged in).",
                            "Die TK-Anlage hat die Anmeldung abgelehnt (ein anderes Programm ist bereits angemeldet).",
                            "Le système a refusé la connexion (une autre application est déjà connectée)."));
    default:
      throw LoginError(Said("Login request rejected by system (unspecified reason).",
                            "Die TK-Anlage hat die Anmeldung abgelehnt (ohne Angabe eines Grundes).",
                            "Le système a refusé la connexion (raison non précisée)."));
  }
}

void Report(const LoginEnvironment& env, uint32_t event, const LoginState& s, uint32_t third) {
  if (!env.report) return;
  char id[16], word[16];
  std::snprintf(id, sizeof id, "%u", IdWord(s));
  std::snprintf(word, sizeof word, "0x%08x", third);
  env.report(event, {Dotted(s.address), id, word});
}

void Connect(LoginSocket& socket, const LoginState& s, const LoginEnvironment& env) {
  if (env.now_ms) socket.SetClock(env.now_ms);
  socket.Connect(s.address, ResolveLoginPort(s.descriptor), 20000);
}

platform::TraceChannel RasTrace() {
  static platform::TraceChannel channel = platform::trace_register("ras");
  return channel;
}

// The phone-book entry and the number a dial-up descriptor dials.
std::string Entry(const ConnectionDescriptor& d) { return d.dwConnectionType == 4 ? "Tessavo" : "TessavoISDN"; }
std::string Number(const ConnectionDescriptor& d) {
  const size_t n = std::find(std::begin(d.szCallNumber), std::end(d.szCallNumber), u'\0') - std::begin(d.szCallNumber);
  return Narrow(platform::com::utf16_to_utf8(std::u16string(d.szCallNumber, n)));
}

// Dials the descriptor's entry and number; the remote PPP server's address.
uint32_t DialUp(const LoginState& s, const LoginEnvironment& env) {
  const std::string entry = Entry(s.descriptor), number = Number(s.descriptor);
  platform::trace(RasTrace(), 3, "dialing %s via %s...", number.c_str(), entry.c_str());
  const uint32_t address = env.dialer->Dial(entry, number);
  if (env.report) env.report(EVTID_RAS_DIAL_IN, {entry, number});
  if (address == 0) platform::trace(RasTrace(), 1, "the IP address of the remote PPP is not provided by the server");
  return address;
}

}  // namespace

std::unique_ptr<Dialer> MakeSystemDialer() { return MakePppDialer({}); }

bool IsDialUp(const ConnectionDescriptor& d) { return d.dwConnectionType >= 2 && d.dwConnectionType <= 4; }

void HangUp(const LoginState& s, const LoginEnvironment& env, bool ignore_errors, int pause_ms) {
  if (!env.dialer) return;
  platform::trace(RasTrace(), 3, "hanging up...");
  if (pause_ms > 0 && env.pause) env.pause(pause_ms);
  try {
    env.dialer->HangUp();
  } catch (const RasError& e) {
    if (e.code() == kRasNoConnection) platform::trace(RasTrace(), 3, "connection already terminated by the system");
    else if (!ignore_errors) throw;
  }
  if (env.report) env.report(EVTID_RAS_HANG_UP, {Entry(s.descriptor), Number(s.descriptor)});
}

// ---- Socket --------------------------------------------------------------------------------

namespace {

struct SocketText {
  int code;
  const char* en;
  const char* de;
  const char* fr;
};

// The socket errors with their own texts, searched in this order.
constexpr SocketText kSocketTexts[] = {
    {10050, "The network subsystem has failed.", "Das Netzwerk-Subsystem ist ausgefallen.",
     "Le sous-système réseau est défaillant."},
    {10049, "The remote address is not a valid address (such as ADDR_ANY).",
     "Die Gegenadresse ist keine gültige Adresse (etwa ADDR_ANY).",
     "L'adresse distante n'est pas une adresse valide (comme ADDR_ANY)."},
    {10047, "Addresses in the specified family cannot be used with this socket.",
     "Adressen der angegebenen Familie können mit diesem Socket nicht verwendet werden.",
     "Les adresses de la famille indiquée ne peuvent pas être utilisées avec ce socket."},
    {10061, "The attempt to connect was forcefully rejected.", "Der Verbindungsversuch wurde abgewiesen.",
     "La tentative de connexion a été rejetée."},
    {10051, "The network cannot be reached from this host at this time.",
     "Das Netzwerk ist von diesem Rechner aus zurzeit nicht erreichbar.",
     "Le réseau ne peut pas être atteint depuis cet hôte pour le moment."},
    {10055, "No buffer space is available. The socket cannot be connected.",
     "Es ist kein Pufferspeicher verfügbar. Der Socket kann nicht verbunden werden.",
     "Aucun espace tampon n'est disponible. Le socket ne peut pas être connecté."},
    {10060, "Attempt to connect timed out without establishing a connection.",
     "Beim Verbindungsversuch ist die Zeit abgelaufen, ohne dass eine Verbindung zustande kam.",
     "La tentative de connexion a expiré sans établir de connexion."},
    {10052,
     "The connection has been broken due to the keep-alive activity detecting a failure while the operation was in "
     "progress.",
     "Die Verbindung wurde getrennt, weil die Verbindungsüberwachung während des Vorgangs einen Fehler erkannt hat.",
     "La connexion a été interrompue car la surveillance de la connexion a détecté une défaillance pendant "
     "l'opération."},
    {10057, "The socket is not connected.", "Der Socket ist nicht verbunden.", "Le socket n'est pas connecté."},
    {10065, "The remote host cannot be reached from this host at this time.",
     "Der Gegenrechner ist von diesem Rechner aus zurzeit nicht erreichbar.",
     "L'hôte distant ne peut pas être atteint depuis cet hôte pour le moment."},
    {10053,
     "The virtual circuit was terminated due to a time-out or other failure. The application should close the socket "
     "as it is no longer usable.",
     "Die virtuelle Verbindung wurde wegen einer Zeitüberschreitung oder eines anderen Fehlers beendet. Die Anwendung "
     "sollte den Socket schließen, da er nicht mehr verwendbar ist.",
     "Le circuit virtuel a été interrompu à la suite d'un délai dépassé ou d'une autre défaillance. L'application "
     "doit fermer le socket, qui n'est plus utilisable."},
    {10054,
     "The virtual circuit was reset by the remote side executing a hard or abortive close. For UPD sockets, the remote "
     "host was unable to deliver a previously sent UDP datagram and responded with a \"Port Unreachable\" ICMP "
     "packet. The application should close the socket as it is no longer usable.",
     "Die virtuelle Verbindung wurde von der Gegenseite durch ein hartes oder abgebrochenes Schließen zurückgesetzt. "
     "Bei UDP-Sockets konnte der Gegenrechner ein zuvor gesendetes UDP-Datagramm nicht zustellen und hat mit einem "
     "ICMP-Paket „Port Unreachable“ geantwortet. Die Anwendung sollte den Socket schließen, da er nicht mehr "
     "verwendbar ist.",
     "Le circuit virtuel a été réinitialisé par le côté distant, qui a effectué une fermeture brutale ou abandonnée. "
     "Pour les sockets UDP, l'hôte distant n'a pas pu remettre un datagramme UDP envoyé précédemment et a répondu "
     "par un paquet ICMP « Port Unreachable ». L'application doit fermer le socket, qui n'est plus utilisable."},
};

}  // namespace

std::string SocketErrorText(int code) {
  for (const SocketText& t : kSocketTexts)
    if (t.code == code) return Said(t.en, t.de, t.fr);
  char text[48];
  std::snprintf(text, sizeof text, Said("Socket error %d\n", "Socketfehler %d\n", "Erreur de socket %d\n"), code);
  return text;
}

int SocketErrorCode(int e) {
  switch (e) {
    case ENETDOWN: return 10050;
    case EADDRNOTAVAIL: return 10049;
    case EAFNOSUPPORT: return 10047;
    case ECONNREFUSED: return 10061;
    case ENETUNREACH: return 10051;
    case ENOBUFS: return 10055;
    case ETIMEDOUT: case EAGAIN: return 10060;
    case ENETRESET: return 10052;
    case ENOTCONN: return 10057;
    case EHOSTUNREACH: return 10065;
    case ECONNABORTED: case EPIPE: return 10053;
    case ECONNRESET: return 10054;
    default: return 10000 + e;
  }
}

namespace {
[[noreturn]] void ThrowSocket(int posix_errno) {
  const int code = SocketErrorCode(posix_errno);
  const std::string text = SocketErrorText(code);
  platform::trace(Trace(), 1, "socket error %d:\n%s", code, text.c_str());
  throw SocketError(code, text);
}
}  // namespace

LoginSocket::~LoginSocket() { Close(); }

void LoginSocket::Connect(uint32_t address, uint16_t port, int timeout_ms) {
  Close();
  timeout_ms_ = timeout_ms;
  platform::trace(Trace(), 3, "connecting to %s:%u", Dotted(address).c_str(), port);
  // The unspecified address names no system (Linux would take it for this machine): a dial-up
  // line that gave no remote address ends here.
  if (address == 0) ThrowSocket(EADDRNOTAVAIL);
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) ThrowSocket(errno);
  timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  if (::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0 ||
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
    ThrowSocket(errno);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(address);
  // A bounded connect: non-blocking, then wait for it to finish.
  const int flags = ::fcntl(fd_, F_GETFL);
  ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    if (errno != EINPROGRESS) ThrowSocket(errno);
    pollfd p{fd_, POLLOUT, 0};
    const int ready = ::poll(&p, 1, timeout_ms);
    if (ready == 0) ThrowSocket(ETIMEDOUT);
    if (ready < 0) ThrowSocket(errno);
    int error = 0;
    socklen_t len = sizeof error;
    ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &len);
    if (error) ThrowSocket(error);
  }
  ::fcntl(fd_, F_SETFL, flags);
}

uint32_t LoginSocket::LocalAddressRaw() const {
  sockaddr_in local{};
  socklen_t len = sizeof local;
  if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &len) != 0) return 0;
  return local.sin_addr.s_addr;
}

void LoginSocket::Append(const void* bytes, size_t n) {
  if (fill_ + n > sizeof buffer_) throw LoginError("Internal error (Send).");
  std::memcpy(buffer_ + fill_, bytes, n);
  fill_ += n;
}

void LoginSocket::AppendWord(uint32_t host_order) {
  const uint32_t net = htonl(host_order);
  Append(&net, 4);
}

void LoginSocket::Send() {
  const ssize_t sent = ::send(fd_, buffer_, fill_, MSG_NOSIGNAL);
  const size_t n = fill_;
  std::memset(buffer_, 0, sizeof buffer_);  // it may have held a password response
  fill_ = 0;
  if (sent < 0) ThrowSocket(errno);
  if (static_cast<size_t>(sent) != n) ThrowSocket(ECONNABORTED);
}

void LoginSocket::Receive(void* out, size_t n) {
  if (now_ms_) {
    const int64_t start = now_ms_();
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, 50);
      if (ready < 0 && errno != EINTR) ThrowSocket(errno);
      if (ready > 0) break;
      if (now_ms_() - start >= timeout_ms_) ThrowSocket(ETIMEDOUT);
    }
  }
  const ssize_t got = ::recv(fd_, out, n, 0);
  if (got < 0) ThrowSocket(errno);
  if (got == 0)
    throw LoginError(Said("The connection has been gracefully closed.", "Die Gegenseite hat die Verbindung geschlossen.",
                          "L'autre côté a fermé la connexion."));
  if (static_cast<size_t>(got) != n)
    throw LoginError(
        Said("The connection has been closed.", "Die Verbindung wurde unterbrochen.", "La connexion a été interrompue."));
}

uint32_t LoginSocket::ReceiveWord() {
  uint32_t net = 0;
  Receive(&net, 4);
  return ntohl(net);
}

void LoginSocket::WaitClosed(int timeout_ms) {
  if (fd_ < 0) return;
  ::shutdown(fd_, SHUT_WR);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return;
    char sink[64];
    if (::recv(fd_, sink, sizeof sink, 0) <= 0) return;  // closed (or failed): done
  }
}

void LoginSocket::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  fill_ = 0;
}

// ---- Protocol -------------------------------------------------------------------------------

LoginState::~LoginState() {
  Wipe(password);
  Wipe(login_name);
}

uint16_t ResolveLoginPort(const ConnectionDescriptor& d) {
  if (d.dwPort != 0 && d.dwPort <= 0xFFFF) return static_cast<uint16_t>(d.dwPort);
  namespace reg = platform::registry;
  auto value = reg::store().get_value(reg::Hive::CurrentUser, std::string(reg::kRoot) + "\\TELVO", "OzkLoginPort");
  if (value) {
    std::string text;
    if (value->type == reg::ValueType::String || value->type == reg::ValueType::ExpandString) text = value->text;
    else if (value->type == reg::ValueType::MultiString && !value->strings.empty()) text = value->strings[0];
    if (text.size() < 200) {
      const unsigned long port = std::strtoul(text.c_str(), nullptr, 10);
      if (port != 0 && port <= 0xFFFF) return static_cast<uint16_t>(port);
    }
  }
  return 3100;
}

uint32_t ReleaseOptionsWord(const ConnectionDescriptor& d) {
  return (((d.dwReleaseMajor << 4) | d.dwReleaseMinor) << 24) | d.dwOptions;
}

std::string PasswordResponse(int protocol, const uint8_t (&challenge)[12], const std::string& password) {
  const Wiped narrow{Narrow(password)};
  if (protocol == 1) {
    Wiped inner{Md5Hex(narrow.text.data(), narrow.text.size())};
    Wiped text{std::string(reinterpret_cast<const char*>(challenge), 12) + inner.text};
    return Md5Hex(text.text.data(), text.text.size());
  }
  // Protocol 0: the crypt of the challenge (up to its first zero) followed by the crypt of the
  // password, unless the password is such a crypt already.
  static const std::string kPrefix = "$1$plumoa$";
  Wiped inner{narrow.text.rfind(kPrefix, 0) == 0 ? narrow.text
                                                  : platform::md5_crypt(narrow.text, "plumoa")};
  const size_t key = static_cast<size_t>(std::find(challenge, challenge + 12, 0) - challenge);
  Wiped text{std::string(reinterpret_cast<const char*>(challenge), key)};
  if (key == 12) text.text += inner.text;
  return platform::md5_crypt(text.text, "plumoa");
}

void LoginExchange(LoginState& s, const std::string& name, const std::string& password, const LoginEnvironment& env) {
  const ConnectionDescriptor& d = s.descriptor;
  if (d.dwConnectionType == 1) {
    s.address = d.dwIpAddress;
  } else if (IsDialUp(d) && env.dialer) {
    if (!env.dialer->IsConnected()) s.address = DialUp(s, env);
  } else {
    throw LoginError(
        Said("unsupported connection interface", "Verbindungsart nicht unterstützt", "type de connexion non pris en charge"));
  }
  Wipe(s.login_name);
  s.login_name = Narrow(name);
  const uint16_t port = ResolveLoginPort(d);
  platform::trace(Trace(), 3, "logging in to %s:%u", Dotted(s.address).c_str(), port);
  LoginSocket socket;
  if (env.now_ms) socket.SetClock(env.now_ms);
  socket.Connect(s.address, port, 20000);
  const std::string user = UserName(env);
  s.protocol = 0;
  for (bool send_login = true;;) {
    if (send_login) {
      if (s.protocol == 1) {
        AppendExtended(socket, s, 9, ReleaseOptionsWord(d), user);
      } else {
        socket.AppendWord(1);
        socket.AppendWord(IdWord(s));
        socket.AppendWord(ReleaseOptionsWord(d));
      }
      socket.Send();
      send_login = false;
    }
    const uint32_t type = socket.ReceiveWord();
    if (type == 6) {
      uint8_t challenge[12];
      socket.Receive(challenge, sizeof challenge);
      Wiped response{PasswordResponse(s.protocol, challenge, password)};
      socket.AppendWord(3);
      socket.AppendWord(IdWord(s));
      socket.Append(response.text.data(), 32);
      socket.Send();
      continue;
    }
    if (type == 7 || type == 8) {
      const auto status = static_cast<int32_t>(socket.ReceiveWord());
      const uint32_t address = socket.ReceiveWord();
      const uint32_t session = socket.ReceiveWord();
      uint32_t release = 0, extra = 0, user_id = 0;
      if (type == 8) {
        release = socket.ReceiveWord();
        extra = socket.ReceiveWord();
        user_id = socket.ReceiveWord();
      }
      if (status != 0 && status != 1) Rejected(status, d);
      if (status == 1) {
        if (address > 1)
          throw LoginError(Said("Unsupported login protocol.", "Das Anmeldeprotokoll wird nicht unterstützt.",
                                "Protocole de connexion non pris en charge."));
        s.protocol = static_cast<int>(address);
        if (type == 7) {
          send_login = true;  // again, in the protocol the system asks for
          continue;
        }
      } else if (!IsDialUp(d)) {
        s.address = address;  // ethernet: the system's own address; dial-up keeps the link's
        s.details.dwIpAddress = address;
      } else {
        s.details.dwIpAddress = s.address;
      }
      s.details.dwSessionWord = session;
      if (type == 8) {
        s.details.dwReleaseMajor = (release >> 12) & 0xF;
        s.details.dwReleaseMinor = (release >> 8) & 0xF;
        s.details.dwReleaseBuild = ((release >> 4) & 0xF) * 10 + (release & 0xF);
        s.details.dwExtraWord = extra;
        s.user_id = user_id;
      }
      break;
    }
    platform::trace(Trace(), 1, "unknown/unsupported packet type: %u", type);
    throw LoginError(Said("Login rejected by system (the system talks wild).",
                          "Die TK-Anlage hat die Anmeldung abgelehnt (ihre Antwort ist unverständlich).",
                          "Le système a refusé la connexion (sa réponse est incompréhensible)."));
  }
  if (s.details.dwIpAddress == 0) s.details.dwIpAddress = s.address;
  Report(env, EVTID_SYSTEM_LOGIN, s, ReleaseOptionsWord(d));
  Wipe(s.password);
  if (d.dwFlags & 2) {
    platform::trace(Trace(), 3, "remembering password");
    s.password = Narrow(password);
  } else {
    platform::trace(Trace(), 3, "not remembering password");
  }
  socket.Close();
}

bool AliveExchange(LoginState& s, const LoginEnvironment& env) {
  auto stopped = [&](int ms) { return env.wait_stop && env.wait_stop(ms); };
  LoginSocket socket;
  bool connected = false;
  for (int attempt = 0; attempt < 3 && !connected; ++attempt) {
    if (stopped(attempt == 0 ? 0 : 250)) return true;
    try {
      Connect(socket, s, env);
      connected = true;
    } catch (const SocketError& e) {
      if (env.socket_failure) env.socket_failure(e);
    }
  }
  if (stopped(250)) return true;
  if (!connected)
    throw LoginError(Said("Connection to system failed.", "Die Verbindung zur TK-Anlage ist fehlgeschlagen.",
                          "La connexion au système a échoué."));
  socket.AppendWord(4);
  socket.AppendWord(IdWord(s));
  socket.AppendWord(s.descriptor.dwConnectionType == 1 ? 1 : 2);
  socket.Send();
  const uint32_t count = socket.ReceiveWord();
  if (count == 0xFFFFFFFFu) {
    platform::trace(Trace(), 3, "logged out by system");
    return false;
  }
  s.login_count = count;
  platform::trace(Trace(), 3, "Ozk login count: %u", count);
  return true;
}

void LogoutExchange(LoginState& s, uint32_t options, const LoginEnvironment& env) {
  const uint16_t port = ResolveLoginPort(s.descriptor);
  platform::trace(Trace(), 3, "logging out from %s:%d", Dotted(s.address).c_str(), port);
  try {
    LoginSocket socket;
    socket.Connect(s.address, port, 20000);
    if (s.protocol == 1) {
      AppendExtended(socket, s, 10, options, UserName(env));
    } else {
      socket.AppendWord(5);
      socket.AppendWord(IdWord(s));
      socket.AppendWord(options);
    }
    socket.Send();
    // Give the system up to a second to take the message: until it closes its side.
    socket.WaitClosed(1000);
    socket.Close();
  } catch (const SocketError&) {
    if (IsDialUp(s.descriptor)) HangUp(s, env, true, 0);
    throw;
  }
  if (IsDialUp(s.descriptor)) HangUp(s, env, false, 2500);
  Report(env, EVTID_SYSTEM_LOGOUT, s, options);
}

}  // namespace signon
