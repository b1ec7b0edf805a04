#include "platform/md5crypt.h"

#include <gtest/gtest.h>

namespace {

// Expected values from `openssl passwd -1 -salt <salt>` over the same bytes.
TEST(Md5CryptBytes, MatchesTheReferenceForKeysAndSalts) {
  struct Case {
    std::string_view key, salt;
    const char* hash;
  };
  const Case cases[] = {
      {"secret", "plumoa", "$1$plumoa$ltCuLY.XPxF9XaDMqTWO.."},
      {"password", "saltsalt", "$1$saltsalt$qjXMvbEw8oaL.CzflDtaK/"},
      {"password", "abcdefghijk", "$1$abcdefgh$G//4keteveJp0qb8z2DxG/"},  // eight bytes of salt
      {"password", "ab$cd", "$1$ab$oKsM6dtDD2L1bKowOBX.7."},               // the salt ends at '$'
      {"x\x81\x8d\xfc", "plumoa", "$1$plumoa$fuWYajbdXH9rKr8jUHPUe1"},     // bytes, not text
      {std::string_view("secret\0tail", 11), "plumoa", "$1$plumoa$ltCuLY.XPxF9XaDMqTWO.."},  // up to a zero
  };
  for (const Case& c : cases) EXPECT_EQ(platform::md5_crypt(c.key, c.salt), c.hash) << c.salt;
}

}  // namespace
