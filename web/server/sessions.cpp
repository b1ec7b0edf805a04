#include "web/sessions.h"

#include <fcntl.h>
#include <malloc.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/core_names.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace web {

namespace {
SessionStore* g_live_sessions = nullptr;

// The bytes in lower-case hexadecimal at `out` (2 * size characters).
void hex_into(const unsigned char* bytes, size_t size, char* out) {
  static const char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < size; ++i) {
    *out++ = kHex[bytes[i] >> 4];
    *out++ = kHex[bytes[i] & 15];
  }
}

std::string hex_of(const unsigned char* bytes, size_t size) {
  std::string out(2 * size, '\0');
  hex_into(bytes, size, out.data());
  return out;
}

bool lower_hex(const std::string& text, size_t length) {
  if (text.size() != length) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// HMAC-SHA256 of this thread's keys, each keyed once: the digest's inner and outer states after
// the key's pads are kept, and a digest starts from copies of them, so that it costs the two
// blocks of its own message (as a challenge's) and not the pads' two nor the MAC layer's set-up.
class KeyedContexts {
 public:
  ~KeyedContexts() {
    for (Entry& entry : entries_) entry.clear();
    EVP_MD_CTX_free(work_);
  }
  // HMAC-SHA256(key, message) into `mac` (32 bytes); false when the library fails.
  bool digest(const std::string& key, const char* message, size_t size, unsigned char* mac) {
    Entry* entry = keyed(key);
    if (!entry || (!work_ && !(work_ = EVP_MD_CTX_new()))) return false;
    unsigned inner_size = 0, outer_size = 0;
    unsigned char inner[EVP_MAX_MD_SIZE];
    return EVP_MD_CTX_copy_ex(work_, entry->inner) == 1 && EVP_DigestUpdate(work_, message, size) == 1 &&
           EVP_DigestFinal_ex(work_, inner, &inner_size) == 1 && EVP_MD_CTX_copy_ex(work_, entry->outer) == 1 &&
           EVP_DigestUpdate(work_, inner, inner_size) == 1 && EVP_DigestFinal_ex(work_, mac, &outer_size) == 1 &&
           outer_size == kSize;
  }

 private:
  static constexpr size_t kEntries = 4;  // the stores' device keys (a test makes several)
  static constexpr size_t kBlock = 64;   // SHA-256's block, the pads' length
  static constexpr unsigned kSize = 32;  // its digest's
  struct Entry {
    std::string key;
    EVP_MD_CTX* inner = nullptr;  // after the key ^ 0x36 block
    EVP_MD_CTX* outer = nullptr;  // after the key ^ 0x5c block
    void clear() {
      EVP_MD_CTX_free(inner);
      EVP_MD_CTX_free(outer);
      *this = Entry{};
    }
  };

  Entry* keyed(const std::string& key) {
    for (Entry& entry : entries_)
      if (entry.inner && entry.key == key) return &entry;
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (!sha256) return nullptr;
    Entry& entry = entries_[next_++ % kEntries];
    entry.clear();
    // A key longer than the block is its digest (HMAC's rule); a shorter one is padded with zeros.
    unsigned char block[kBlock] = {};
    if (key.size() > kBlock) {
      unsigned size = 0;
      if (EVP_Digest(key.data(), key.size(), block, &size, sha256, nullptr) != 1) return nullptr;
    } else {
      std::memcpy(block, key.data(), key.size());
    }
    unsigned char pad[kBlock];
    bool made = true;
    for (EVP_MD_CTX** context : {&entry.inner, &entry.outer}) {
      const unsigned char mask = context == &entry.inner ? 0x36 : 0x5c;
      for (size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ mask;
      *context = EVP_MD_CTX_new();
      made = made && *context && EVP_DigestInit_ex(*context, sha256, nullptr) == 1 &&
             EVP_DigestUpdate(*context, pad, kBlock) == 1;
    }
    OPENSSL_cleanse(block, sizeof block);
    OPENSSL_cleanse(pad, sizeof pad);
    if (!made) {
      entry.clear();
      return nullptr;
    }
    entry.key = key;
    return &entry;
  }

  Entry entries_[kEntries];
  EVP_MD_CTX* work_ = nullptr;
  size_t next_ = 0;
};

// The first `bytes` bytes (at most 32) of HMAC-SHA256(key, message) in hexadecimal at `out`.
void keyed_digest(const std::string& key, const char* message, size_t size, size_t bytes, char* out) {
  thread_local KeyedContexts contexts;
  unsigned char mac[32];
  if (!contexts.digest(key, message, size, mac)) throw std::runtime_error("HMAC-SHA256 failed");
  hex_into(mac, std::min<size_t>(bytes, sizeof mac), out);
}

// AES-128 contexts of this thread, each keyed once, for a challenge's digest: the cipher of its
// one block of 16 characters is a pseudo-random function of them under the key (a block cipher
// is one on messages of one block), at a tenth of an HMAC's cost.
class BlockKeys {
 public:
  ~BlockKeys() {
    for (Entry& entry : entries_) EVP_CIPHER_CTX_free(entry.context);
  }
  // The cipher of the 16 bytes at `in` under the 16-byte `key` into `out`; false when the
  // library fails.
  bool encrypt(const unsigned char* key, const unsigned char* in, unsigned char* out) {
    Entry* entry = nullptr;
    for (Entry& kept : entries_)
      if (kept.context && std::memcmp(kept.key, key, sizeof kept.key) == 0) entry = &kept;
    if (!entry) {
      static EVP_CIPHER* const aes = EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr);
      entry = &entries_[next_++ % kEntries];
      EVP_CIPHER_CTX_free(entry->context);
      *entry = Entry{};
      EVP_CIPHER_CTX* context = aes ? EVP_CIPHER_CTX_new() : nullptr;
      if (!context || EVP_EncryptInit_ex2(context, aes, key, nullptr, nullptr) != 1 ||
          EVP_CIPHER_CTX_set_padding(context, 0) != 1) {
        EVP_CIPHER_CTX_free(context);
        return false;
      }
      entry->context = context;
      std::memcpy(entry->key, key, sizeof entry->key);
    }
    int size = 0;
    return EVP_EncryptUpdate(entry->context, out, &size, in, 16) == 1 && size == 16;
  }

 private:
  static constexpr size_t kEntries = 2;
  struct Entry {
    unsigned char key[16] = {};
    EVP_CIPHER_CTX* context = nullptr;
  };
  Entry entries_[kEntries];
  size_t next_ = 0;
};

}  // namespace

std::string keyed_digest(const std::string& key, const std::string& message, size_t bytes) {
  std::string out(2 * std::min<size_t>(bytes, 32), '\0');
  keyed_digest(key, message.data(), message.size(), bytes, out.data());
  return out;
}

void set_live_sessions(SessionStore* store) { g_live_sessions = store; }

void end_user_sessions(uint32_t uid) {
  if (g_live_sessions) g_live_sessions->end_user(uid);
}

namespace {

// `bytes` random bytes in hexadecimal at `out` (2 * bytes characters): the cryptographic
// library's generator, seeded from the system's, drawn from a few hundred bytes at a time for
// each thread, so that a challenge's few bytes cost neither a system call nor a turn of the
// generator.
void random_hex_into(size_t bytes, char* out) {
  struct Pool {
    unsigned char bytes[512];
    size_t used = sizeof bytes;
  };
  thread_local Pool pool;
  while (bytes > 0) {
    if (pool.used == sizeof pool.bytes) {
      if (RAND_bytes(pool.bytes, static_cast<int>(sizeof pool.bytes)) != 1) throw std::runtime_error("no random bytes");
      pool.used = 0;
    }
    const size_t now = std::min(bytes, sizeof pool.bytes - pool.used);
    hex_into(pool.bytes + pool.used, now, out);
    // What was handed out is not kept.
    OPENSSL_cleanse(pool.bytes + pool.used, now);
    pool.used += now;
    out += 2 * now;
    bytes -= now;
  }
}

}  // namespace

namespace {
// A key of 16 random bytes.
std::array<unsigned char, 16> random_key() {
  std::array<unsigned char, 16> key{};
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) throw std::runtime_error("no random bytes");
  return key;
}
}  // namespace

std::string random_hex(size_t bytes) {
  std::string out(2 * bytes, '\0');
  random_hex_into(bytes, out.data());
  return out;
}

SessionStore::SessionStore(httpkit::Clock clock, SessionSettings settings)
    : clock_(std::move(clock)),
      settings_(settings),
      challenge_key_(random_key()),
      epoch_(clock_()),
      device_key_(random_hex(32)),
      real_counts_(std::numeric_limits<size_t>::max()),
      name_counts_(settings_.name_counts) {}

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
  size_t ended = 0;
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto it = sessions_.begin(); it != sessions_.end();) {
      if (it->second->page.uid == uid) {
        it = sessions_.erase(it);
        ++ended;
      } else {
        ++it;
      }
    }
  }
  // Who he was is gone: so are the tokens he was given.
  end_devices(uid);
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

namespace {
// Eight lower-case hexadecimal digits at `out`.
void hex8_into(uint32_t value, char* out) {
  static const char kHex[] = "0123456789abcdef";
  for (int i = 7; i >= 0; --i, value >>= 4) out[i] = kHex[value & 15];
}
}  // namespace

void SessionStore::challenge_mac(const char* stamp, char* out) const {
  thread_local BlockKeys keys;
  unsigned char cipher[16];
  if (!keys.encrypt(challenge_key_.data(), reinterpret_cast<const unsigned char*>(stamp), cipher))
    throw std::runtime_error("AES-128 failed");
  hex_into(cipher, 8, out);
}

std::string SessionStore::issue_challenge() const {
  // Seconds since the store began, a random part, and the digest of both: 8 + 8 + 16 characters,
  // written in place.
  const auto since = std::chrono::duration_cast<std::chrono::seconds>(clock_() - epoch_).count();
  std::string challenge(32, '0');
  hex8_into(static_cast<uint32_t>(std::max<int64_t>(since, 0)), challenge.data());
  random_hex_into(4, challenge.data() + 8);
  challenge_mac(challenge.data(), challenge.data() + 16);
  return challenge;
}

SessionStore::ChallengeState SessionStore::take_challenge(const std::string& challenge) {
  if (!lower_hex(challenge, 32)) return ChallengeState::kForeign;
  const uint32_t seconds = static_cast<uint32_t>(std::stoul(challenge.substr(0, 8), nullptr, 16));
  char mac[16];
  challenge_mac(challenge.data(), mac);
  if (CRYPTO_memcmp(mac, challenge.data() + 16, 16) != 0) return ChallengeState::kForeign;
  const uint32_t part = static_cast<uint32_t>(std::stoul(challenge.substr(8, 8), nullptr, 16));
  bool trim = false;
  ChallengeState state = ChallengeState::kGood;
  {
    std::lock_guard<std::mutex> hold(lock_);
    const auto now = clock_();
    const auto made = epoch_ + std::chrono::seconds(seconds);
    if (now - made >= settings_.challenge_life) return ChallengeState::kExpired;
    // The answered ones are kept until their life ends; past it their time refuses them. The
    // seconds past it go first, each as a whole.
    while (!used_.empty() && now - (epoch_ + std::chrono::seconds(used_.begin()->first)) >= settings_.challenge_life) {
      used_freed_ += used_.begin()->second.bytes();
      used_.erase(used_.begin());
    }
    if (!used_[seconds].insert(part)) state = ChallengeState::kExpired;
    // What a flood's challenges held goes back to the system once a megabyte of them has
    // gone (the heap keeps freed memory otherwise, in every thread's arena).
    trim = used_freed_ >= (1u << 20);
    if (trim) used_freed_ = 0;
  }
  if (trim) malloc_trim(0);
  return state;
}

bool SessionStore::UsedParts::insert(uint32_t part) {
  if (part == 0) return !std::exchange(zero_, true);
  if (2 * (count_ + 1) > slots_.size()) {
    // Kept at most half full: twice the slots, every part placed again.
    std::vector<uint32_t> old = std::move(slots_);
    slots_.assign(std::max<size_t>(16, 2 * old.size()), 0);
    count_ = 0;
    for (uint32_t kept : old)
      if (kept) insert(kept);
  }
  // The parts are random: their low bits spread them.
  const size_t mask = slots_.size() - 1;
  for (size_t at = part & mask;; at = (at + 1) & mask) {
    if (slots_[at] == part) return false;
    if (slots_[at] == 0) {
      slots_[at] = part;
      ++count_;
      return true;
    }
  }
}

std::string SessionStore::device_cookie_name(const std::string& login) {
  return "zuzo_dev_" + hex_of(reinterpret_cast<const unsigned char*>(login.data()), login.size());
}

namespace {

int64_t wall_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The file of the device tokens' ends beside the key file ("web-device.key" -> "web-device.ends").
std::string ends_path_of(const std::string& key_path) {
  const std::string suffix = ".key";
  if (key_path.size() > suffix.size() && key_path.compare(key_path.size() - suffix.size(), suffix.size(), suffix) == 0)
    return key_path.substr(0, key_path.size() - suffix.size()) + ".ends";
  return key_path + ".ends";
}

// Writes a file whole beside `path` (mode 0600) and puts it in its place.
bool write_private(const std::string& path, const std::string& text) {
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0600) == 0;
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

// The ends a user id may hold before they are all folded into one floor.
constexpr size_t kMaxEnds = 65536;

}  // namespace

bool SessionStore::use_device_key_file(const std::string& path) {
  char text[65] = {};
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) {
    const ssize_t got = ::read(fd, text, 64);
    ::close(fd);
    if (got == 64 && lower_hex(std::string(text, 64), 64)) {
      {
        std::lock_guard<std::mutex> hold(lock_);
        device_key_.assign(text, 64);
        ends_path_ = ends_path_of(path);
      }
      read_ends();
      return true;
    }
  }
  // Missing or spoilt: a new key, written whole beside the file and put in its place. No token of
  // an older key is good, so their ends go with it.
  const std::string key = random_hex(32);
  if (!write_private(path, key)) return false;
  std::lock_guard<std::mutex> hold(lock_);
  device_key_ = key;
  ends_path_ = ends_path_of(path);
  ends_.clear();
  ends_floor_ = 0;
  ::unlink(ends_path_.c_str());
  return true;
}

void SessionStore::read_ends() {
  std::ifstream in;
  {
    std::lock_guard<std::mutex> hold(lock_);
    in.open(ends_path_);
  }
  if (!in) return;  // none ended yet
  std::unordered_map<uint32_t, int64_t> ends;
  int64_t floor = 0;
  std::string line;
  bool spoilt = false;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string what;
    int64_t ms = -1;
    if (!(fields >> what >> ms) || ms < 0 || !(fields >> std::ws).eof()) {
      spoilt = true;
      break;
    }
    if (what == "floor") {
      floor = std::max(floor, ms);
    } else {
      char* end = nullptr;
      const unsigned long uid = std::strtoul(what.c_str(), &end, 10);
      if (what.empty() || *end || uid > UINT32_MAX) {
        spoilt = true;
        break;
      }
      ends[static_cast<uint32_t>(uid)] = ms;
    }
  }
  std::lock_guard<std::mutex> hold(lock_);
  // A file that cannot be read whole ends every token given so far: an end is never lost.
  if (spoilt) {
    ends.clear();
    floor = wall_ms();
  }
  ends_.swap(ends);
  ends_floor_ = floor;
  last_issued_ms_ = std::max(last_issued_ms_, floor);
  for (const auto& [uid, ms] : ends_) last_issued_ms_ = std::max(last_issued_ms_, ms);
}

bool SessionStore::write_ends() {
  std::lock_guard<std::mutex> writing(ends_writing_);
  std::string text, path;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (ends_path_.empty()) return true;  // the tokens live as long as the process
    path = ends_path_;
    text = "floor " + std::to_string(ends_floor_) + "\n";
    for (const auto& [uid, ms] : ends_) text += std::to_string(uid) + " " + std::to_string(ms) + "\n";
  }
  return write_private(path, text);
}

bool SessionStore::end_devices(uint32_t uid) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Every token given so far, also one stamped ahead of a clock that was set back.
    const int64_t until = std::max(wall_ms(), last_issued_ms_);
    if (ends_.size() >= kMaxEnds && !ends_.count(uid)) {
      ends_.clear();
      ends_floor_ = until;
    } else {
      int64_t& end = ends_[uid];
      end = std::max(end, until);
    }
  }
  return write_ends();
}

std::string SessionStore::device_mac(const std::string& login, const Holder& holder,
                                     const std::string& issued_nonce) const {
  return keyed_digest(device_key_,
                      "device\n" + login + "\n" + std::to_string(holder.uid) + "\n" + holder.digest + "\n" + issued_nonce,
                      16);
}

bool SessionStore::device_valid(const std::string& login, const Holder& holder, const std::string& token) const {
  // 12 characters of the time it was given (wall-clock milliseconds), 16 of random part, 32 of
  // signature.
  if (!lower_hex(token, 60)) return false;
  const std::string mac = device_mac(login, holder, token.substr(0, 28));
  if (CRYPTO_memcmp(mac.data(), token.data() + 28, 32) != 0) return false;
  const int64_t issued = static_cast<int64_t>(std::stoull(token.substr(0, 12), nullptr, 16));
  auto end = ends_.find(holder.uid);
  return issued > ends_floor_ && (end == ends_.end() || issued > end->second);
}

bool SessionStore::forgotten(const Count& count, std::chrono::steady_clock::time_point now) const {
  return count.until <= now && count.failures + count.locks > 0 && now - count.last_failure >= settings_.forget_failures;
}

SessionStore::Client SessionStore::client_of(const std::string& login, const Holder* holder, const std::string& token,
                                             std::chrono::steady_clock::time_point now) {
  Client client;
  // The same work for every name: the keyed hash of the name, and a token checked against the
  // user or, for a name without one, against nobody.
  client.name_key = std::stoull(keyed_digest(device_key_, "name\n" + login, 8), nullptr, 16);
  static const Holder kNobody;
  const bool valid = !token.empty() && device_valid(login, holder ? *holder : kNobody, token) && holder;
  const Count* kept = nullptr;
  if (valid) {
    client.table = Table::kDevice;
    auto owner = device_counts_.find(client.name_key);
    if (owner != device_counts_.end()) kept = owner->second.find(token);
  } else if (holder) {
    client.table = Table::kReal;
    kept = real_counts_.find(client.name_key);
  } else {
    client.table = Table::kMadeUp;
    kept = name_counts_.find(client.name_key);
  }
  if (kept && !forgotten(*kept, now)) client.count = *kept;
  return client;
}

int64_t SessionStore::remaining(const Count& count, std::chrono::steady_clock::time_point now) const {
  if (count.until <= now) return 0;
  return std::chrono::ceil<std::chrono::seconds>(count.until - now).count();
}

int64_t SessionStore::locked_for(const std::string& login, const Holder* holder, const std::string& device_token) {
  std::lock_guard<std::mutex> hold(lock_);
  const auto now = clock_();
  return remaining(client_of(login, holder, device_token, now).count, now);
}

SessionStore::Attempt SessionStore::attempt(const std::string& login, const Holder* holder,
                                            const std::string& device_token, bool password_right) {
  Attempt result;
  std::lock_guard<std::mutex> hold(lock_);
  const auto now = clock_();
  Client client = client_of(login, holder, device_token, now);
  if (const int64_t wait = remaining(client.count, now); wait > 0) {
    // Only the token's holder learns of its lock; every other client is answered as for a wrong
    // password, so that no answer tells a lock, or which name exists.
    if (client.table == Table::kDevice) {
      result.outcome = Attempt::kLocked;
      result.wait = wait;
    }
    return result;
  }
  if (password_right && holder) {
    // A good login clears its client's count.
    switch (client.table) {
      case Table::kDevice:
        if (auto owner = device_counts_.find(client.name_key); owner != device_counts_.end()) {
          const size_t before = owner->second.size();
          owner->second.erase(device_token);
          device_total_ -= before - owner->second.size();
          if (owner->second.size() == 0) device_counts_.erase(owner);
        }
        break;
      case Table::kReal: real_counts_.erase(client.name_key); break;
      case Table::kMadeUp: break;  // no user: never reached
    }
    // The new token is stamped after every end of its user, so that no end takes it.
    auto end = ends_.find(holder->uid);
    int64_t issued = std::max({wall_ms(), ends_floor_ + 1, end == ends_.end() ? 0 : end->second + 1});
    last_issued_ms_ = std::max(last_issued_ms_, issued);
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%012llx", static_cast<unsigned long long>(issued));
    const std::string issued_nonce = stamp + random_hex(8);
    result.outcome = Attempt::kGood;
    result.device_token = issued_nonce + device_mac(login, *holder, issued_nonce);
    return result;
  }
  result.outcome = Attempt::kWrong;
  Count& count = client.count;
  count.last_failure = now;
  if (++count.failures >= static_cast<uint32_t>(std::max(settings_.failures_to_lock, 1))) {
    auto length = settings_.first_lock;
    for (uint32_t i = 0; i < count.locks && length < settings_.max_lock; ++i) length *= 2;
    count.until = now + std::min(length, settings_.max_lock);
    count.failures = 0;
    ++count.locks;
    // The token's holder learns of the lock at the failure that makes it, as at every try while
    // it holds.
    if (client.table == Table::kDevice) {
      result.outcome = Attempt::kLocked;
      result.wait = remaining(count, now);
    }
  }
  const auto forget = settings_.forget_failures;
  switch (client.table) {
    case Table::kDevice: {
      // Each name's tokens within its own share; pruned whenever they have doubled, so that the
      // tokens of users gone cost a constant time per failure.
      auto owner = device_counts_
                       .try_emplace(client.name_key, settings_.device_counts_per_name)
                       .first;
      const size_t before = owner->second.size();
      owner->second.put(device_token, count, now, forget);
      device_total_ += owner->second.size() - before;
      if (device_total_ >= 2 * device_pruned_at_ + 64) {
        device_total_ = 0;
        for (auto it = device_counts_.begin(); it != device_counts_.end();) {
          it->second.prune(now, forget);
          device_total_ += it->second.size();
          it = it->second.size() == 0 ? device_counts_.erase(it) : std::next(it);
        }
        device_pruned_at_ = device_total_;
      }
      break;
    }
    case Table::kReal:
      // Never full: a real name's count is pushed out by nothing; forgotten ones are pruned
      // whenever the table has doubled.
      real_counts_.put(client.name_key, count, now, forget);
      if (real_counts_.size() >= 2 * real_pruned_at_ + 64) {
        real_counts_.prune(now, forget);
        real_pruned_at_ = real_counts_.size();
      }
      break;
    case Table::kMadeUp: name_counts_.put(client.name_key, count, now, forget); break;
  }
  return result;
}

SessionStore::CountSizes SessionStore::count_sizes() const {
  std::lock_guard<std::mutex> hold(lock_);
  return {real_counts_.size(), name_counts_.size(), device_total_};
}

template <class Key>
const SessionStore::Count* SessionStore::CountTable<Key>::find(const Key& key) const {
  auto it = slots_.find(key);
  return it == slots_.end() ? nullptr : &it->second.count;
}

template <class Key>
void SessionStore::CountTable<Key>::prune(std::chrono::steady_clock::time_point now, std::chrono::seconds forget) {
  // The held counts by the time they are forgotten, the others by their last failure.
  while (!held_.empty() && held_.begin()->first <= now) erase(Key(held_.begin()->second));
  while (!fresh_.empty()) {
    auto it = slots_.find(fresh_.front());
    if (it == slots_.end() || now - it->second.count.last_failure < forget) break;
    erase(Key(fresh_.front()));
  }
}

template <class Key>
void SessionStore::CountTable<Key>::unlink(Slot& slot) {
  if (slot.held)
    held_.erase(slot.in_held);
  else
    fresh_.erase(slot.fresh);
}

template <class Key>
void SessionStore::CountTable<Key>::erase(const Key& key) {
  auto it = slots_.find(key);
  if (it == slots_.end()) return;
  unlink(it->second);
  slots_.erase(it);
}

template <class Key>
void SessionStore::CountTable<Key>::put(const Key& key, const Count& count, std::chrono::steady_clock::time_point now,
                                        std::chrono::seconds forget) {
  auto it = slots_.find(key);
  if (it != slots_.end()) {
    unlink(it->second);
  } else {
    if (slots_.size() >= bound_) {
      // A forgotten count first, then the oldest that never locked, then the lock forgotten first.
      if (!held_.empty() && (held_.begin()->first <= now || fresh_.empty()))
        erase(Key(held_.begin()->second));
      else
        erase(Key(fresh_.front()));
    }
    it = slots_.emplace(key, Slot{}).first;
  }
  Slot& slot = it->second;
  slot.count = count;
  slot.held = count.locks > 0;
  if (slot.held) {
    slot.in_held = held_.emplace(std::max(count.until, count.last_failure + forget), key);
  } else {
    fresh_.push_back(key);
    slot.fresh = std::prev(fresh_.end());
  }
}

}  // namespace web
