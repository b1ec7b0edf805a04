// The "$1$" MD5-based password crypt.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// "$1$<salt>$" and 22 characters of the hash of `key`'s bytes up to its first zero byte. The
// salt ends at a '$' and at eight bytes. Safe to call from several threads: the result is the
// caller's own, and the buffers that held the key or its digests are wiped. Throws
// std::bad_alloc or std::runtime_error when the digest cannot be computed.
std::string md5_crypt(std::string_view key, std::string_view salt);

}  // namespace platform
