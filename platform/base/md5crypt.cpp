// The "$1$" MD5-based crypt over OpenSSL's digest.
#include "platform/md5crypt.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <new>
#include <stdexcept>

namespace {

constexpr std::string_view kMagic = "$1$";
constexpr unsigned kDigest = 16;

// Wipes a byte buffer when it goes out of scope.
struct WipedBytes {
  void* data;
  size_t size;
  ~WipedBytes() { OPENSSL_cleanse(data, size); }
};

class Md5Digest {
 public:
  Md5Digest() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_) throw std::bad_alloc();
  }
  ~Md5Digest() { EVP_MD_CTX_free(ctx_); }  // clears the context's state
  Md5Digest(const Md5Digest&) = delete;
  Md5Digest& operator=(const Md5Digest&) = delete;

  void begin() { ok(EVP_DigestInit_ex(ctx_, EVP_md5(), nullptr)); }
  void add(const void* data, size_t size) { ok(EVP_DigestUpdate(ctx_, data, size)); }
  void add(std::string_view text) { add(text.data(), text.size()); }
  void end(unsigned char* digest) { ok(EVP_DigestFinal_ex(ctx_, digest, nullptr)); }

 private:
  static void ok(int result) {
    if (result != 1) throw std::runtime_error("MD5 digest failed");
  }
  EVP_MD_CTX* ctx_;
};

// Emits `count` characters, lowest six bits first: value 1 with count 2 gives "/.".
void append_crypt64(std::string& out, unsigned value, int count) {
  static constexpr char kAlphabet[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  for (int i = 0; i < count; ++i, value >>= 6) out += kAlphabet[value & 0x3F];
}

}  // namespace

namespace platform {

std::string md5_crypt(std::string_view key, std::string_view salt) {
  const std::string_view pw = key.substr(0, key.find('\0'));
  // Without a '$', find gives npos and the minimum is eight; a shorter salt is taken whole.
  salt = salt.substr(0, std::min(salt.find('$'), size_t{8}));
  unsigned char final_[kDigest];
  // Runs on a throw as well, so no digest stays behind on the stack.
  WipedBytes wipe_final{final_, sizeof final_};

  Md5Digest md5;
  md5.begin();
  md5.add(pw);
  md5.add(salt);
  md5.add(pw);
  md5.end(final_);

  Md5Digest ctx;
  ctx.begin();
  ctx.add(pw);
  ctx.add(kMagic);
  ctx.add(salt);
  // Adds as many digest bytes as the key is long: a 20-byte key takes 16, then 4.
  for (size_t left = pw.size(); left > 0; left -= std::min<size_t>(left, kDigest))
    ctx.add(final_, std::min<size_t>(left, kDigest));
  const unsigned char zero = 0;
  // Walks the bits of the key's length from the lowest: a set bit adds a zero byte, a clear one
  // the key's first byte. Length 5 (binary 101) adds zero, first byte, zero. An empty key skips
  // the loop, so its data is not read.
  for (size_t i = pw.size(); i; i >>= 1) ctx.add(i & 1 ? static_cast<const void*>(&zero) : pw.data(), 1);
  ctx.end(final_);

  // Each round hashes the previous round's digest, so the rounds must run in order. Round 0 takes
  // digest, key; round 1 takes key, salt, key, digest.
  for (int i = 0; i < 1000; ++i) {
    md5.begin();
    if (i & 1) md5.add(pw);
    else md5.add(final_, kDigest);
    if (i % 3) md5.add(salt);
    if (i % 7) md5.add(pw);
    if (i & 1) md5.add(final_, kDigest);
    else md5.add(pw);
    md5.end(final_);
  }

  std::string out;
  // 23 is the closing '$' plus the 22 hash characters.
  out.reserve(kMagic.size() + salt.size() + 23);
  out.append(kMagic).append(salt).append("$");
  auto f = [&](int i) { return static_cast<unsigned>(final_[i]); };
  // The format fixes this byte order. Five groups of three bytes give 20 characters, and byte 11
  // alone gives the last two.
  append_crypt64(out, (f(0) << 16) | (f(6) << 8) | f(12), 4);
  append_crypt64(out, (f(1) << 16) | (f(7) << 8) | f(13), 4);
  append_crypt64(out, (f(2) << 16) | (f(8) << 8) | f(14), 4);
  append_crypt64(out, (f(3) << 16) | (f(9) << 8) | f(15), 4);
  append_crypt64(out, (f(4) << 16) | (f(10) << 8) | f(5), 4);
  append_crypt64(out, f(11), 2);
  return out;
}

}  // namespace platform
