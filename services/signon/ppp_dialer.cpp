// Dial-up links through pppd: `pppd call <entry> nodetach` with the number in the environment
// (FRV_DIAL_NUMBER, for the chat script of the entry's peers file). pppd writes its log to our
// pipe; the link is up when it reports the local address of the IP projection, and the line after
// it names the remote address. pppd's exit status becomes the dial-up error; hanging up sends
// SIGTERM and waits for pppd to end. While it dials, the channel of the caller it dials for is
// watched: a caller that gives up (Cancel, the end of its program) has the line hung up at once.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/proc.h"
#include "platform/trace.h"
#include "signon/login_protocol.h"
#include "ui/resources.h"

namespace signon {

namespace {

platform::TraceChannel RasTrace() {
  static platform::TraceChannel channel = platform::trace_register("ras");
  return channel;
}

struct Text {
  uint32_t code;
  const char* en;
  const char* de;
  const char* fr;
};

// The dial-up errors: pppd's exit statuses, then this layer's own.
constexpr Text kTexts[] = {
    {1, "The dial-up program failed (a fatal error).", "Das Wählprogramm ist fehlgeschlagen (schwerer Fehler).",
     "Le programme de numérotation a échoué (erreur fatale)."},
    {2, "The dial-up program refused its options (is the peers file there?).",
     "Das Wählprogramm hat seine Optionen abgelehnt (gibt es die Peers-Datei?).",
     "Le programme de numérotation a refusé ses options (le fichier peers existe-t-il ?)."},
    {3, "The dial-up program may not be run by this user.", "Dieser Benutzer darf das Wählprogramm nicht ausführen.",
     "Cet utilisateur ne peut pas exécuter le programme de numérotation."},
    {4, "The kernel does not support PPP.", "Der Kernel unterstützt PPP nicht.", "Le noyau ne prend pas en charge PPP."},
    {5, "The dial-up link was ended by a signal.", "Die Wählverbindung wurde durch ein Signal beendet.",
     "La liaison commutée a été terminée par un signal."},
    {6, "The dial-up device could not be locked.", "Das Wählgerät konnte nicht gesperrt werden.",
     "Le périphérique de numérotation n'a pas pu être verrouillé."},
    {7, "The dial-up device could not be opened.", "Das Wählgerät konnte nicht geöffnet werden.",
     "Le périphérique de numérotation n'a pas pu être ouvert."},
    {8, "The line is busy or there is no answer (the connect script failed).",
     "Die Leitung ist besetzt oder niemand antwortet (das Verbindungsskript ist fehlgeschlagen).",
     "La ligne est occupée ou ne répond pas (le script de connexion a échoué)."},
    {9, "The pty command of the dial-up link could not be run.",
     "Der pty-Befehl der Wählverbindung konnte nicht ausgeführt werden.",
     "La commande pty de la liaison commutée n'a pas pu être exécutée."},
    {10, "The PPP negotiation failed.", "Die PPP-Aushandlung ist fehlgeschlagen.", "La négociation PPP a échoué."},
    {11, "The remote system failed to authenticate itself.", "Die Gegenstelle hat sich nicht authentisiert.",
     "Le système distant ne s'est pas authentifié."},
    {12, "The dial-up link was ended because it was idle.", "Die Wählverbindung wurde wegen Leerlaufs beendet.",
     "La liaison commutée a été terminée pour inactivité."},
    {13, "The dial-up link reached its connect time limit.", "Die Wählverbindung hat ihre Höchstdauer erreicht.",
     "La liaison commutée a atteint sa durée maximale."},
    {14, "Callback was negotiated: an incoming call should arrive shortly.",
     "Rückruf vereinbart: ein ankommender Ruf folgt gleich.",
     "Rappel négocié : un appel entrant devrait arriver sous peu."},
    {15, "The remote system stopped answering on the dial-up link.",
     "Die Gegenstelle antwortet auf der Wählverbindung nicht mehr.",
     "Le système distant ne répond plus sur la liaison commutée."},
    {16, "The line was dropped (the modem hung up).", "Die Leitung wurde getrennt (das Modem hat aufgelegt).",
     "La ligne a été coupée (le modem a raccroché)."},
    {17, "The PPP negotiation found a loopback on the line.", "Die PPP-Aushandlung hat eine Schleife auf der Leitung erkannt.",
     "La négociation PPP a détecté une boucle sur la ligne."},
    {18, "The init script of the dial-up link failed.", "Das Init-Skript der Wählverbindung ist fehlgeschlagen.",
     "Le script d'initialisation de la liaison commutée a échoué."},
    {19, "The remote system refused our authentication.", "Die Gegenstelle hat unsere Authentisierung abgelehnt.",
     "Le système distant a refusé notre authentification."},
    {kRasNoDialUp, "The dial-up program could not be started.", "Das Wählprogramm konnte nicht gestartet werden.",
     "Le programme de numérotation n'a pas pu être démarré."},
    {kRasNoConnection, "The dial-up connection has ended.", "Die Wählverbindung wurde beendet.",
     "La liaison commutée a pris fin."},
    {kRasCancelled, "The dial was cancelled.", "Das Wählen wurde abgebrochen.", "La numérotation a été annulée."},
    {kRasDialTimedOut, "The dial-up link did not come up in time.",
     "Die Wählverbindung ist nicht rechtzeitig zustande gekommen.",
     "La liaison commutée ne s'est pas établie à temps."},
    {kRasBadNumber, "The number to dial contains characters a line cannot dial.",
     "Die Rufnummer enthält Zeichen, die nicht gewählt werden können.",
     "Le numéro contient des caractères qui ne peuvent pas être composés."},
};

thread_local int t_caller = -1;

}  // namespace

ServedCaller::ServedCaller(int fd) : previous_(t_caller) { t_caller = fd; }
ServedCaller::~ServedCaller() { t_caller = previous_; }
int ServedCaller::Current() { return t_caller; }

std::string RasErrorText(uint32_t code) {
  const auto lang = platform::ui::language();
  for (const Text& t : kTexts) {
    if (t.code == code) return lang == platform::ui::Lang::De ? t.de : lang == platform::ui::Lang::Fr ? t.fr : t.en;
  }
  return "unspecified error";
}

namespace {

[[noreturn]] void Fail(uint32_t code, const std::string& detail = {}) {
  std::string text = RasErrorText(code);
  if (!detail.empty()) text += " (" + detail + ")";
  throw RasError(code, text);
}

int PidFd(int pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// "a.b.c.d" at the start of `s`, first octet in the top byte; 0 when it is not an address.
uint32_t ParseAddress(const char* s) {
  unsigned a, b, c, d;
  char rest;
  const int n = std::sscanf(s, "%u.%u.%u.%u%c", &a, &b, &c, &d, &rest);
  if ((n != 4 && !(n == 5 && (rest == ' ' || rest == '\r'))) || a > 255 || b > 255 || c > 255 || d > 255) return 0;
  return a << 24 | b << 16 | c << 8 | d;
}

// What a dial string may hold: digits, the tone keys, '+', pauses, waits and separators.
bool DialableNumber(const std::string& number) {
  for (const char c : number) {
    if (!((c >= '0' && c <= '9') || std::strchr("*#+,-() WwPpTt", c))) return false;
  }
  return number.size() <= 64;
}

class PppDialer final : public Dialer {
 public:
  explicit PppDialer(PppOptions options) : options_(std::move(options)) {
    if (options_.program.empty()) {
      const char* setting = std::getenv("FRV_PPPD");
      options_.program = setting && *setting ? setting : "/usr/sbin/pppd";
    }
    if (!options_.now_ms) {
      options_.now_ms = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
      };
    }
  }
  ~PppDialer() override {
    if (pid_ > 0) End();
  }

  uint32_t Dial(const std::string& entry, const std::string& number) override {
    if (!DialableNumber(number)) Fail(kRasBadNumber, number);
    if (pid_ > 0) End();  // a link that ended by itself
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) Fail(1, std::strerror(errno));
    const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    platform::SpawnOptions spawn;
    spawn.set_environment = {"FRV_DIAL_NUMBER=" + number};
    spawn.stdin_fd = null_fd;
    spawn.stdout_fd = spawn.stderr_fd = pipe_fds[1];
    std::string error;
    pid_ = platform::start_process(options_.program, {"call", entry, "nodetach"}, {}, spawn, &error);
    ::close(pipe_fds[1]);
    if (null_fd >= 0) ::close(null_fd);
    output_ = pipe_fds[0];
    ::fcntl(output_, F_SETFL, O_NONBLOCK);
    if (pid_ <= 0) {
      ::close(output_);
      output_ = -1;
      pid_ = -1;
      Fail(kRasNoDialUp, options_.program + ": " + error);
    }
    pidfd_ = PidFd(pid_);
    return WaitForLink();
  }

  bool IsConnected() override { return pid_ > 0 && up_ && !Ended(0); }

  void HangUp() override {
    if (pid_ <= 0) Fail(kRasNoConnection);
    const bool had_ended = Ended(0);
    End();
    if (had_ended) Fail(kRasNoConnection);
  }

 private:
  // Reads pppd's log until the IP projection is up: the remote address, or 0 when pppd names none.
  uint32_t WaitForLink() {
    int64_t deadline = options_.now_ms() + options_.dial_timeout_ms;
    const int caller = ServedCaller::Current();  // poll passes over a negative descriptor
    last_line_.clear();
    bool local_seen = false, remote_unknown = false;
    std::string line;
    // Takes pppd's lines so far; true when the link is up (its address in *address).
    auto read_lines = [&](uint32_t* address) {
      while (NextLine(line)) {
        platform::trace(RasTrace(), 3, "pppd: %s", line.c_str());
        if (line.rfind("remote IP address ", 0) == 0) {
          *address = remote_unknown ? 0 : ParseAddress(line.c_str() + 18);
          return true;
        }
        if (local_seen) return true;  // pppd names the remote address right after the local one, or not at all
        if (line.rfind("Could not determine remote IP address", 0) == 0) remote_unknown = true;
        if (line.rfind("local  IP address ", 0) == 0) {
          local_seen = true;
          deadline = std::min(deadline, options_.now_ms() + 2000);
        }
        last_line_ = line;
      }
      return false;
    };
    for (uint32_t address = 0;;) {
      if (read_lines(&address)) {
        up_ = true;
        return address;
      }
      const int64_t left = deadline - options_.now_ms();
      if (left <= 0 && local_seen) {
        up_ = true;
        return 0;
      }
      if (left <= 0) {
        End();
        Fail(kRasDialTimedOut);
      }
      // pppd's log, its end and the caller's channel (when there is one: a request or its end
      // there means the caller no longer waits for this dial).
      pollfd fds[3] = {{output_, POLLIN, 0}, {pidfd_, POLLIN, 0}, {caller, POLLIN | POLLRDHUP, 0}};
      const int n = ::poll(fds, 3, static_cast<int>(std::min<int64_t>(left, 1000)));
      if (n < 0 && errno != EINTR) {
        End();
        Fail(1, std::strerror(errno));
      }
      if (fds[2].revents) {
        End();
        Fail(kRasCancelled);
      }
      if (fds[1].revents & POLLIN || (fds[0].revents & POLLHUP && !(fds[0].revents & POLLIN))) {
        // pppd has ended: a link that came up first was dialled (and has dropped since), else
        // pppd's status is the error; ending well before the link was up, the line has ended.
        if (read_lines(&address) || local_seen) {
          up_ = true;
          return address;
        }
        const int status = End();
        Fail(status == 0                   ? kRasNoConnection
             : status >= 1 && status <= 19 ? static_cast<uint32_t>(status)
                                           : 1,
             last_line_);
      }
    }
  }

  // One complete line of pppd's output, read without blocking; the last part at its end.
  bool NextLine(std::string& line) {
    for (;;) {
      const size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
      }
      char chunk[512];
      const ssize_t n = output_ >= 0 ? ::read(output_, chunk, sizeof chunk) : 0;
      if (n > 0) {
        pending_.append(chunk, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 && !pending_.empty()) {
        line.swap(pending_);
        pending_.clear();
        return true;
      }
      return false;
    }
  }

  // Whether pppd has ended, waiting up to `ms` for it; its output is read on the way.
  bool Ended(int ms) {
    std::string line;
    while (NextLine(line)) platform::trace(RasTrace(), 3, "pppd: %s", line.c_str());
    if (pidfd_ < 0) return !platform::reap_process(pid_) ? false : (pid_reaped_ = true);
    pollfd fd{pidfd_, POLLIN, 0};
    return ::poll(&fd, 1, ms) > 0;
  }

  // Ends pppd (asked with SIGTERM, checked every 100 ms, killed after 10 s) and forgets the link;
  // pppd's exit status.
  int End() {
    if (!Ended(0)) {
      platform::terminate_process(pid_);
      for (int i = 0; i < 100 && !Ended(100); ++i) {
      }
      if (!Ended(0)) ::kill(pid_, SIGKILL);
    }
    const int status = pid_reaped_ ? -1 : platform::wait_process(pid_).exit_code;
    std::string line;
    while (NextLine(line)) platform::trace(RasTrace(), 3, "pppd: %s", line.c_str());
    if (pidfd_ >= 0) ::close(pidfd_);
    if (output_ >= 0) ::close(output_);
    pidfd_ = output_ = pid_ = -1;
    up_ = pid_reaped_ = false;
    pending_.clear();
    return status;
  }

  PppOptions options_;
  int pid_ = -1, pidfd_ = -1, output_ = -1;
  bool up_ = false, pid_reaped_ = false;
  std::string pending_, last_line_;
};

}  // namespace

std::unique_ptr<Dialer> MakePppDialer(PppOptions options) { return std::make_unique<PppDialer>(std::move(options)); }

}  // namespace signon
