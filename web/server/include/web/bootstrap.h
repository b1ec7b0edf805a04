// The first administrator of a configuration database: created once, in the built-in group
// with full rights, when no user of such a group exists. Only the MD5 digest of the password
// is stored; the password is handed back once for the caller to show.
#pragma once

#include <cstdint>
#include <string>

#include "platform/language.h"

#include "web/request_db.h"

namespace web {

enum class BootstrapResult { kCreated, kExists, kFailed };

// Opens (creating from factory defaults when missing) the database, and creates `login` with
// `password` (a generated one of 16 characters when empty) unless an administrator exists, in
// the process's language (platform::process_language: German, French, else English).
// kCreated sets *password_out; kFailed sets *message, and so do kCreated and kExists when the
// database was found damaged and restored from a backup (the recovery's words; "" otherwise).
BootstrapResult bootstrap_administrator(RequestDatabase& database, const std::string& login, const std::string& password,
                                        std::string* password_out, std::string* message);

// The pages' language code of an interface language.
uint32_t page_language(platform::Language language);

// A password of `length` letters and digits drawn from getrandom.
std::string generate_password(size_t length);

}  // namespace web
