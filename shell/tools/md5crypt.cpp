#include "frvtools/md5crypt.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <optional>

#include "frvtools/error.h"
#include "frvtools/texts.h"
#include "platform/com/types.h"

namespace {

constexpr std::string_view kMagic = "$1$";
constexpr std::string_view kSalt = "plumoa";
constexpr int kIdsKeyNotEncodable = 29501;
constexpr unsigned kDigest = 16;

// Wipes a byte buffer when it goes out of scope.
struct Wiped {
  void* data;
  size_t size;
  ~Wiped() { OPENSSL_cleanse(data, size); }
};

class Md5 {
 public:
  Md5() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_) throw platform::com::ComError(platform::com::E_OUTOFMEMORY);
  }
  ~Md5() { EVP_MD_CTX_free(ctx_); }  // clears the context's state
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  void begin() { ok(EVP_DigestInit_ex(ctx_, EVP_md5(), nullptr)); }
  void add(const void* data, size_t size) { ok(EVP_DigestUpdate(ctx_, data, size)); }
  void add(std::string_view text) { add(text.data(), text.size()); }
  void end(unsigned char* digest) { ok(EVP_DigestFinal_ex(ctx_, digest, nullptr)); }

 private:
  static void ok(int result) {
    if (result != 1) throw platform::com::ComError(platform::com::E_FAIL);
  }
  EVP_MD_CTX* ctx_;
};

void append64(std::string& out, unsigned value, int count) {
  static constexpr char kAlphabet[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  for (int i = 0; i < count; ++i, value >>= 6) out += kAlphabet[value & 0x3F];
}

}  // namespace

std::string Md5Crypt(std::string_view key) {
  key = key.substr(0, key.find('\0'));
  std::optional<std::string> converted = platform::com::utf8_to_cp1252(key);
  if (!converted) {
    FrvError(platform::com::E_INVALIDARG, frvtools::load_text(kIdsKeyNotEncodable).c_str());
    throw platform::com::ComError(platform::com::E_INVALIDARG);
  }
  const std::string& pw = *converted;
  Wiped wipe_pw{converted->data(), converted->size()};
  unsigned char final_[kDigest];
  Wiped wipe_final{final_, sizeof final_};

  Md5 md5;
  md5.begin();
  md5.add(pw);
  md5.add(kSalt);
  md5.add(pw);
  md5.end(final_);

  Md5 ctx;
  ctx.begin();
  ctx.add(pw);
  ctx.add(kMagic);
  ctx.add(kSalt);
  for (size_t left = pw.size(); left > 0; left -= std::min<size_t>(left, kDigest))
    ctx.add(final_, std::min<size_t>(left, kDigest));
  const unsigned char zero = 0;
  for (size_t i = pw.size(); i; i >>= 1) ctx.add(i & 1 ? static_cast<const void*>(&zero) : pw.data(), 1);
  ctx.end(final_);

  for (int i = 0; i < 1000; ++i) {
    md5.begin();
    if (i & 1) md5.add(pw);
    else md5.add(final_, kDigest);
    if (i % 3) md5.add(kSalt);
    if (i % 7) md5.add(pw);
    if (i & 1) md5.add(final_, kDigest);
    else md5.add(pw);
    md5.end(final_);
  }

  std::string out;
  out.reserve(32);
  out.append(kMagic).append(kSalt).append("$");
  auto f = [&](int i) { return static_cast<unsigned>(final_[i]); };
  append64(out, (f(0) << 16) | (f(6) << 8) | f(12), 4);
  append64(out, (f(1) << 16) | (f(7) << 8) | f(13), 4);
  append64(out, (f(2) << 16) | (f(8) << 8) | f(14), 4);
  append64(out, (f(3) << 16) | (f(9) << 8) | f(15), 4);
  append64(out, (f(4) << 16) | (f(10) << 8) | f(5), 4);
  append64(out, f(11), 2);
  return out;
}
