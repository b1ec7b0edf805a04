#include "web/sessions.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace web {

namespace {
SessionStore* g_live_sessions = nullptr;

std::string hex_of(const unsigned char* bytes, size_t size) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  return out;
}

bool lower_hex(const std::string& text, size_t length) {
  if (text.size() != length) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// The first `bytes` bytes of HMAC-SHA256(key, message), in hexadecimal.
std::string keyed_digest(const std::string& key, const std::string& message, size_t bytes) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), mac, &length);
  return hex_of(mac, std::min<size_t>(bytes, length));
}

}  // namespace

void set_live_sessions(SessionStore* store) { g_live_sessions = store; }

void end_user_sessions(uint32_t uid) {
  if (g_live_sessions) g_live_sessions->end_user(uid);
}

std::string random_hex(size_t bytes) {
  std::string raw(bytes, '\0');
  size_t got = 0;
  while (got < bytes) {
    ssize_t n = getrandom(raw.data() + got, bytes - got, 0);
    if (n < 0) throw std::runtime_error("getrandom failed");
    got += static_cast<size_t>(n);
  }
  return hex_of(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

SessionStore::SessionStore(httpkit::Clock clock, SessionSettings settings)
    : clock_(std::move(clock)),
      settings_(settings),
      challenge_key_(random_hex(32)),
      epoch_(clock_()),
      device_key_(random_hex(32)),
      name_counts_(std::max<size_t>(settings_.name_slots, 1)) {}

bool SessionStore::expired(const Session& s, std::chrono::steady_clock::time_point now) const {
  return now - s.last_access >= settings_.idle || now - s.created >= settings_.absolute;
}

void SessionStore::drop_expired(std::chrono::steady_clock::time_point now) {
  for (auto it = sessions_.begin(); it != sessions_.end();)
    it = expired(*it->second, now) ? sessions_.erase(it) : std::next(it);
}

std::shared_ptr<Session> SessionStore::open(uint32_t uid, uint32_t language, const std::string& login, uint32_t gid,
                                            const std::string& digest, const std::string& peer, const std::string& path,
                                            const std::string& pending_cookie) {
  auto session = std::make_shared<Session>();
  session->token = random_hex(16);
  session->page.uid = uid;
  session->page.language = language ? language : 1;
  session->page.csrf = random_hex(16);
  session->login = login;
  session->gid = gid;
  session->digest = digest;
  session->peer = peer;
  session->path = path;
  session->pending_cookie = pending_cookie;
  session->login_time = session->last_access_time = std::time(nullptr);

  std::lock_guard<std::mutex> hold(lock_);
  const auto now = clock_();
  session->created = session->last_access = now;
  drop_expired(now);
  auto idle_longest = [](auto from, auto to, auto admits) {
    auto found = to;
    for (auto it = from; it != to; ++it)
      if (admits(*it->second) && (found == to || it->second->last_access < found->second->last_access)) found = it;
    return found;
  };
  // Room for the new login: first among the user's own sessions (the one he used least
  // recently), then, at the store's bound, the session idle longest.
  size_t own = 0;
  for (const auto& [token, s] : sessions_) own += s->page.uid == uid;
  if (settings_.max_sessions_per_user && own >= settings_.max_sessions_per_user)
    sessions_.erase(idle_longest(sessions_.begin(), sessions_.end(), [uid](const Session& s) { return s.page.uid == uid; }));
  if (!sessions_.empty() && sessions_.size() >= settings_.max_sessions)
    sessions_.erase(idle_longest(sessions_.begin(), sessions_.end(), [](const Session&) { return true; }));
  sessions_[session->token] = session;
  return session;
}

Session& SessionStore::create(uint32_t uid, uint32_t language, const std::string& login, const std::string& peer,
                              const std::string& path) {
  return *open(uid, language, login, 0, "", peer, path);
}

std::shared_ptr<Session> SessionStore::find(const std::string& token) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = sessions_.find(token);
  if (it == sessions_.end()) return nullptr;
  auto now = clock_();
  if (expired(*it->second, now)) {
    sessions_.erase(it);
    return nullptr;
  }
  it->second->last_access = now;
  it->second->last_access_time = std::time(nullptr);
  return it->second;
}

std::string SessionStore::take_pending_cookie(const std::string& token) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = sessions_.find(token);
  if (it == sessions_.end()) return "";
  std::string cookie;
  cookie.swap(it->second->pending_cookie);
  return cookie;
}

bool SessionStore::remove(const std::string& token) {
  std::lock_guard<std::mutex> hold(lock_);
  return sessions_.erase(token) > 0;
}

size_t SessionStore::end_user(uint32_t uid) {
  std::lock_guard<std::mutex> hold(lock_);
  size_t ended = 0;
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    if (it->second->page.uid == uid) {
      it = sessions_.erase(it);
      ++ended;
    } else {
      ++it;
    }
  }
  return ended;
}

std::vector<Session> SessionStore::sessions() {
  std::lock_guard<std::mutex> hold(lock_);
  drop_expired(clock_());
  std::vector<Session> out;
  out.reserve(sessions_.size());
  for (const auto& [token, session] : sessions_) out.push_back(*session);
  std::sort(out.begin(), out.end(), [](const Session& a, const Session& b) { return a.created < b.created; });
  return out;
}

std::string SessionStore::challenge_mac(uint32_t seconds, const std::string& nonce) const {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", seconds);
  return keyed_digest(challenge_key_, text + nonce, 8);
}

std::string SessionStore::issue_challenge() const {
  // Seconds since the store began, a random part, and the digest of both: 8 + 8 + 16 characters.
  const auto since = std::chrono::duration_cast<std::chrono::seconds>(clock_() - epoch_).count();
  const uint32_t seconds = static_cast<uint32_t>(std::max<int64_t>(since, 0));
  char text[16];
  std::snprintf(text, sizeof text, "%08x", seconds);
  const std::string nonce = random_hex(4);
  return text + nonce + challenge_mac(seconds, nonce);
}

SessionStore::ChallengeState SessionStore::take_challenge(const std::string& challenge) {
  if (!lower_hex(challenge, 32)) return ChallengeState::kForeign;
  const uint32_t seconds = static_cast<uint32_t>(std::stoul(challenge.substr(0, 8), nullptr, 16));
  const std::string mac = challenge_mac(seconds, challenge.substr(8, 8));
  if (CRYPTO_memcmp(mac.data(), challenge.data() + 16, 16) != 0) return ChallengeState::kForeign;
  std::lock_guard<std::mutex> hold(lock_);
  const auto now = clock_();
  const auto made = epoch_ + std::chrono::seconds(seconds);
  if (now - made >= settings_.challenge_life) return ChallengeState::kExpired;
  // The answered ones are kept until their life ends; past it their time refuses them. The list
  // is pruned whenever it has doubled, so that it costs a constant time per login.
  if (used_.size() >= 2 * used_pruned_at_ + 64) {
    for (auto it = used_.begin(); it != used_.end();)
      it = now - it->second >= settings_.challenge_life ? used_.erase(it) : std::next(it);
    used_pruned_at_ = used_.size();
  }
  if (!used_.emplace(challenge, made).second) return ChallengeState::kExpired;
  return ChallengeState::kGood;
}

std::string SessionStore::device_cookie_name(const std::string& login) {
  return "zuzo_dev_" + hex_of(reinterpret_cast<const unsigned char*>(login.data()), login.size());
}

bool SessionStore::use_device_key_file(const std::string& path) {
  char text[65] = {};
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) {
    const ssize_t got = ::read(fd, text, 64);
    ::close(fd);
    if (got == 64 && lower_hex(std::string(text, 64), 64)) {
      std::lock_guard<std::mutex> hold(lock_);
      device_key_.assign(text, 64);
      return true;
    }
  }
  // Missing or spoilt: a new key, written whole beside the file and put in its place.
  const std::string key = random_hex(32);
  std::string temp = path + ".XXXXXX";
  fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
            ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  std::lock_guard<std::mutex> hold(lock_);
  device_key_ = key;
  return true;
}

std::string SessionStore::device_mac(const std::string& login, const std::string& nonce) const {
  return keyed_digest(device_key_, "device\n" + login + "\n" + nonce, 16);
}

bool SessionStore::device_valid(const std::string& login, const std::string& token) const {
  // 16 characters of random part, 32 of signature.
  if (!lower_hex(token, 48)) return false;
  const std::string mac = device_mac(login, token.substr(0, 16));
  return CRYPTO_memcmp(mac.data(), token.data() + 16, 32) == 0;
}

SessionStore::Count& SessionStore::count_of(const std::string& login, const std::string& token,
                                            std::chrono::steady_clock::time_point now) {
  Count* count = nullptr;
  if (device_valid(login, token)) {
    auto it = device_counts_.find(token);
    if (it == device_counts_.end()) {
      // Bounded: counts that are forgotten go first, then the one whose last failure is oldest.
      if (device_counts_.size() >= settings_.max_device_counts) {
        for (auto at = device_counts_.begin(); at != device_counts_.end();)
          at = at->second.until <= now && now - at->second.last_failure >= settings_.forget_failures
                   ? device_counts_.erase(at)
                   : std::next(at);
        if (device_counts_.size() >= settings_.max_device_counts)
          device_counts_.erase(std::min_element(device_counts_.begin(), device_counts_.end(), [](const auto& a, const auto& b) {
            return a.second.last_failure < b.second.last_failure;
          }));
      }
      it = device_counts_.emplace(token, Count{}).first;
    }
    count = &it->second;
  } else {
    // The slot of the name: a keyed hash, so that nobody can choose names that share one.
    const std::string slot = keyed_digest(device_key_, "name\n" + login, 8);
    count = &name_counts_[std::stoull(slot, nullptr, 16) % name_counts_.size()];
  }
  // A count forgotten: no lock runs and its last failure is long past.
  if (count->until <= now && count->failures + count->locks > 0 && now - count->last_failure >= settings_.forget_failures)
    *count = Count{};
  return *count;
}

int64_t SessionStore::remaining(Count& count, std::chrono::steady_clock::time_point now) const {
  if (count.until <= now) return 0;
  return std::chrono::ceil<std::chrono::seconds>(count.until - now).count();
}

int64_t SessionStore::locked_for(const std::string& login, const std::string& device_token) {
  std::lock_guard<std::mutex> hold(lock_);
  const auto now = clock_();
  return remaining(count_of(login, device_token, now), now);
}

SessionStore::Attempt SessionStore::attempt(const std::string& login, const std::string& device_token, bool password_right) {
  Attempt result;
  std::lock_guard<std::mutex> hold(lock_);
  const auto now = clock_();
  Count& count = count_of(login, device_token, now);
  if ((result.wait = remaining(count, now)) > 0) {
    result.outcome = Attempt::kLocked;
    return result;
  }
  if (password_right) {
    // A good login clears its client's count.
    if (device_valid(login, device_token))
      device_counts_.erase(device_token);
    else
      count = Count{};
    const std::string nonce = random_hex(8);
    result.outcome = Attempt::kGood;
    result.device_token = nonce + device_mac(login, nonce);
    return result;
  }
  result.outcome = Attempt::kWrong;
  count.last_failure = now;
  if (++count.failures >= static_cast<uint32_t>(std::max(settings_.failures_to_lock, 1))) {
    auto length = settings_.first_lock;
    for (uint32_t i = 0; i < count.locks && length < settings_.max_lock; ++i) length *= 2;
    count.until = now + std::min(length, settings_.max_lock);
    count.failures = 0;
    ++count.locks;
  }
  return result;
}

}  // namespace web
