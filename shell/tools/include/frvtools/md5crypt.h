// The password hash the connection manager and the application plug-in share: the "$1$"
// MD5-based crypt with the fixed salt "plumoa".
#pragma once

#include <string>
#include <string_view>

// "$1$plumoa$" and 22 characters of the key's hash (32 characters in all). `key` is UTF-8 and
// is hashed in Windows-1252 up to its first zero byte. Safe to call from several threads: the
// result is the caller's own. A key with a character Windows-1252 lacks raises a FrvComError
// (E_INVALIDARG) that names the problem, never the key. The key is never traced, and the
// buffers that held it are wiped.
std::string Md5Crypt(std::string_view key);
