#include "web/bootstrap.h"

#include <sys/random.h>

#include <cstring>
#include <stdexcept>

#include "kfgr/helpers.h"
#include "kfgr/users.h"
#include "kfgr/web_later.h"
#include "platform/language.h"
#include "platform/private_files.h"
#include "web/portal.h"
#include "web/texts.h"

namespace web {

std::string generate_password(size_t length) {
  // Letters and digits without the ones that are easily mistaken for each other.
  static const char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  constexpr unsigned kSize = sizeof kAlphabet - 1;
  std::string out;
  while (out.size() < length) {
    unsigned char byte;
    if (getrandom(&byte, 1, 0) != 1) throw std::runtime_error("getrandom failed");
    if (byte >= 256 / kSize * kSize) continue;  // no bias towards the first characters
    out += kAlphabet[byte % kSize];
  }
  return out;
}

uint32_t page_language(platform::Language language) {
  switch (language) {
    case platform::Language::German: return kLanguageGerman;
    case platform::Language::French: return kLanguageFrench;
    case platform::Language::English: break;
  }
  return kLanguageEnglish;
}

BootstrapResult bootstrap_administrator(RequestDatabase& database, const std::string& login, const std::string& password,
                                        std::string* password_out, std::string* message) {
  if (login.empty() || login.size() > 8 || login.find_first_of(" \t") != std::string::npos) {
    *message = "the administrator's login name must have 1 to 8 characters and no blank";
    return BootstrapResult::kFailed;
  }
  // The database holds every web user's password digest: its folder is the user's alone.
  const platform::PrivateDirStatus folder = platform::make_private_dir(database.folder());
  if (!folder.ok()) {
    *message = folder.message;
    return BootstrapResult::kFailed;
  }
  std::string recovered;
  if (!database.preflight(message, &recovered)) return BootstrapResult::kFailed;
  *message = recovered;
  if (!database.open()) {
    *message = "cannot open the configuration database";
    return BootstrapResult::kFailed;
  }
  struct EndRequest {
    RequestDatabase& db;
    ~EndRequest() { db.end_request(); }
  } end{database};

  int32_t admins = kfgr_full_admin_count();
  if (admins < 0) {
    *message = "cannot read the users of the configuration database";
    return BootstrapResult::kFailed;
  }
  if (admins > 0) return BootstrapResult::kExists;
  auto groups = kfgr_usergrp_default_ids_get();
  if (!groups.ok) {
    *message = "the configuration database has no built-in administrators' group";
    return BootstrapResult::kFailed;
  }
  std::string secret = password.empty() ? generate_password(16) : password;
  kfgr_web_userinfo_t user{};
  user.gid = groups.value.role1;
  std::memcpy(user.loginname, login.data(), login.size());
  std::string digest = md5_hex(secret);
  std::memcpy(user.pwcrypted, digest.data(), sizeof user.pwcrypted);
  std::memcpy(user.lastname, "Administrator", 13);
  // The language the user who starts the configurator works in, as the desktop chooses it.
  user.language = static_cast<int32_t>(page_language(platform::process_language()));
  auto created = kfgr__vs_user_create3(0, user);
  if (!created.ok) {
    *message = "cannot create the administrator " + login + " (error " + std::to_string(created.errorinfo.code) + ")";
    return BootstrapResult::kFailed;
  }
  *password_out = secret;
  return BootstrapResult::kCreated;
}

}  // namespace web
