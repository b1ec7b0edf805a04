// The shared password hash: the key in Windows-1252, crypted with the fixed salt.
#include "frvtools/md5crypt.h"

#include <openssl/crypto.h>

#include <new>
#include <optional>
#include <stdexcept>

#include "frvtools/error.h"
#include "frvtools/texts.h"
#include "platform/com/types.h"
#include "platform/md5crypt.h"

namespace {

constexpr int kIdsKeyNotEncodable = 29501;

}  // namespace

std::string Md5Crypt(std::string_view key) {
  key = key.substr(0, key.find('\0'));
  std::optional<std::string> converted = platform::com::utf8_to_cp1252(key);
  if (!converted) {
    FrvError(platform::com::E_INVALIDARG, frvtools::load_text(kIdsKeyNotEncodable).c_str());
    throw platform::com::ComError(platform::com::E_INVALIDARG);
  }
  struct Wipe {
    std::string& text;
    ~Wipe() { OPENSSL_cleanse(text.data(), text.size()); }
  } wipe{*converted};
  try {
    return platform::md5_crypt(*converted, "plumoa");
  } catch (const std::bad_alloc&) {
    throw platform::com::ComError(platform::com::E_OUTOFMEMORY);
  } catch (const std::runtime_error&) {
    throw platform::com::ComError(platform::com::E_FAIL);
  }
}
