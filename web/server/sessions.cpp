#include "web/sessions.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/random.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace web {

namespace {
SessionStore* g_live_sessions = nullptr;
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
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

SessionStore::SessionStore(httpkit::Clock clock, SessionSettings settings)
    : clock_(std::move(clock)), settings_(settings), challenge_key_(random_hex(32)), epoch_(clock_()) {}

bool SessionStore::expired(const Session& s, std::chrono::steady_clock::time_point now) const {
  return now - s.last_access >= settings_.idle || now - s.created >= settings_.absolute;
}

void SessionStore::drop_expired() {
  auto now = clock_();
  for (auto it = sessions_.begin(); it != sessions_.end();)
    it = expired(*it->second, now) ? sessions_.erase(it) : std::next(it);
}

Session& SessionStore::create(uint32_t uid, uint32_t language, const std::string& login, const std::string& peer,
                              const std::string& path) {
  drop_expired();
  if (sessions_.size() >= settings_.max_sessions) {
    // Room for the new login: the session idle longest goes.
    auto oldest = std::min_element(sessions_.begin(), sessions_.end(), [](const auto& a, const auto& b) {
      return a.second->last_access < b.second->last_access;
    });
    sessions_.erase(oldest);
  }
  auto session = std::make_unique<Session>();
  session->token = random_hex(16);
  session->page.uid = uid;
  session->page.language = language ? language : 1;
  session->page.csrf = random_hex(16);
  session->login = login;
  session->peer = peer;
  session->path = path;
  session->created = session->last_access = clock_();
  session->login_time = session->last_access_time = std::time(nullptr);
  Session& result = *session;
  sessions_[session->token] = std::move(session);
  return result;
}

Session* SessionStore::find(const std::string& token) {
  auto it = sessions_.find(token);
  if (it == sessions_.end()) return nullptr;
  auto now = clock_();
  if (expired(*it->second, now)) {
    sessions_.erase(it);
    return nullptr;
  }
  it->second->last_access = now;
  it->second->last_access_time = std::time(nullptr);
  return it->second.get();
}

bool SessionStore::remove(const std::string& token) { return sessions_.erase(token) > 0; }

size_t SessionStore::end_user(uint32_t uid) {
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

std::vector<const Session*> SessionStore::sessions() {
  drop_expired();
  std::vector<const Session*> out;
  for (const auto& [token, session] : sessions_) out.push_back(session.get());
  std::sort(out.begin(), out.end(), [](const Session* a, const Session* b) { return a->created < b->created; });
  return out;
}

std::string SessionStore::challenge_mac(uint32_t seconds, const std::string& nonce) const {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", seconds);
  const std::string message = text + nonce;
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), challenge_key_.data(), static_cast<int>(challenge_key_.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &length);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < 8; ++i) {
    out += kHex[mac[i] >> 4];
    out += kHex[mac[i] & 15];
  }
  return out;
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
  if (challenge.size() != 32) return ChallengeState::kForeign;
  for (char c : challenge)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return ChallengeState::kForeign;
  const uint32_t seconds = static_cast<uint32_t>(std::stoul(challenge.substr(0, 8), nullptr, 16));
  const std::string mac = challenge_mac(seconds, challenge.substr(8, 8));
  if (CRYPTO_memcmp(mac.data(), challenge.data() + 16, 16) != 0) return ChallengeState::kForeign;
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

int64_t SessionStore::remaining(const std::string& key, std::chrono::steady_clock::time_point now) {
  auto it = locks_.find(key);
  if (it == locks_.end() || it->second.until <= now) return 0;
  return std::chrono::duration_cast<std::chrono::seconds>(it->second.until - now).count() + 1;
}

int64_t SessionStore::locked_for(const std::string& login, const std::string& peer, bool known_name) {
  auto now = clock_();
  int64_t name = remaining("u:" + login, now);
  return known_name ? name : std::max(name, remaining("a:" + peer, now));
}

void SessionStore::fail(const std::string& key) {
  // The table stays bounded: entries that hold no lock and no recent failure can go.
  if (locks_.size() > 4096) {
    auto now = clock_();
    for (auto it = locks_.begin(); it != locks_.end();)
      it = it->second.until <= now && it->second.failures == 0 ? locks_.erase(it) : std::next(it);
  }
  Lock& lock = locks_[key];
  if (lock.next_length.count() == 0) lock.next_length = settings_.first_lock;
  if (++lock.failures >= settings_.failures_to_lock) {
    lock.until = clock_() + lock.next_length;
    lock.next_length *= 2;
    lock.failures = 0;
  }
}

void SessionStore::login_failed(const std::string& login, const std::string& peer, bool known_name) {
  fail("u:" + login);
  if (!known_name) fail("a:" + peer);
}

void SessionStore::login_succeeded(const std::string& login) { locks_.erase("u:" + login); }

}  // namespace web
