// File transfer: the process's transfer method, the silent retry count and the retry box.
//
// Both settings are read once per process and kept in atomics: desktop windows run on threads
// of their own, and racing first calls compute the same value.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <strings.h>

#include "frvtools/error.h"
#include "frvtools/system.h"
#include "frvtools/transfer.h"
#include "frvtools_res.h"
#include "signon/interfaces.h"
#include "platform/registry/registry.h"
#include "platform/trace.h"
#include "ui/host.h"
#include "ui/resources.h"
#include "ui/types.h"

namespace com = platform::com;
namespace reg = platform::registry;
namespace ui = platform::ui;

namespace {

std::atomic<int> g_method{0};
std::atomic<int> g_silent_retries{-1};

std::mutex g_source_mu;
TransferSystemSource g_source;

const std::string& transfer_key() {
  static const std::string key = reg::join(reg::kRoot, "NUV\\FileTransfer");
  return key;
}

void check(com::HRESULT hr) {
  if (com::FAILED(hr)) throw com::ComError(hr);
}

// The current system's facts through the system manager's and connection manager's objects.
std::optional<TransferSystemInfo> from_current_system(bool with_connection) {
  com::ComPtr<systems::ISystem> system;
  if (com::FAILED(FrvGetCurrentSystem(system.put()))) return std::nullopt;
  systems::SYSTEMINFO record{};
  check(system->GetSystemInfo(&record));
  TransferSystemInfo info;
  info.attributes = record.attributes;
  info.address_text = com::utf16_to_utf8(std::u16string(
      record.ethernetparam.szIpAddr,
      std::find(std::begin(record.ethernetparam.szIpAddr), std::end(record.ethernetparam.szIpAddr), u'\0')));
  if (auto system2 = system.as<systems::ISystem2>()) {
    check(system2->GetPort(systems::FtpCommandPort, &info.ftp_command_port));
    check(system2->GetPort(systems::AltHttpPort, &info.alt_http_port));
  }
  if (!with_connection) return info;
  com::ComPtr<com::IUnknown> object;
  check(system->GetConnectionObject(1, 0, object.put()));
  auto connection = object.as<signon::IConnection>();
  auto connection4 = object.as<signon::IConnection4>();
  if (!connection || !connection4) throw com::ComError(com::E_NOINTERFACE);
  signon::ConnectionDetails details{};
  check(connection->GetConnectionInfo(&details));
  info.connection_address = details.dwIpAddress;
  com::WCHAR user[200] = {}, password[200] = {};
  check(connection4->GetLogin(user, 200, password, 200));
  info.user = user;
  info.password = password;
  std::fill(std::begin(password), std::end(password), u'\0');
  return info;
}

int method_from_system() {
  try {
    std::optional<TransferSystemInfo> info;
    {
      TransferSystemSource source;
      {
        std::lock_guard<std::mutex> lock(g_source_mu);
        source = g_source;
      }
      info = source ? source(false) : from_current_system(false);
    }
    if (!info) return kTransferCurlFtp;
    if (info->attributes & (4u | 8u)) return kTransferCurlHttp;
    if (info->ftp_command_port > 65535) return kTransferCurlHttp;
  } catch (const com::ComError&) {
  }
  return kTransferCurlFtp;
}

// The error's description: its error object's, else the system's text for its HRESULT.
std::string error_description(const com::ComError& e) {
  std::string text;
  if (auto* frv = dynamic_cast<const FrvComError*>(&e)) {
    text = frv->Description();
  } else {
    com::ComPtr<com::IErrorInfo> info;
    std::u16string wide;
    if (com::GetErrorInfo(0, info.put()) == com::S_OK && info) info->GetDescription(&wide);
    text = com::utf16_to_utf8(wide);
  }
  return text.empty() ? FrvErrorMessage(e.error()) : text;
}

}  // namespace

TransferSystemSource transfer_system_source() {
  std::lock_guard<std::mutex> lock(g_source_mu);
  return g_source ? g_source : TransferSystemSource(from_current_system);
}

void FrvSetTransferSystemSource(TransferSystemSource source) {
  std::lock_guard<std::mutex> lock(g_source_mu);
  g_source = std::move(source);
}

TransferMethod GetTransferMethod() {
  int method = g_method.load();
  if (method != 0) return static_cast<TransferMethod>(method);
  static const char* const kWords[] = {"curlftp", "curlhttp", "winftp", "telvo"};
  if (auto word = reg::get_string(reg::Hive::CurrentUser, transfer_key(), "Method")) {
    for (int i = 0; i < 4 && method == 0; ++i)
      if (::strcasecmp(word->c_str(), kWords[i]) == 0) method = i + 1;
  }
  if (method == 0) method = method_from_system();
  g_method.store(method);
  return static_cast<TransferMethod>(method);
}

int FrvGetMaxSilentRetries() {
  int count = g_silent_retries.load();
  if (count >= 0) return count;
  count = 1;
  if (auto text = reg::get_string(reg::Hive::CurrentUser, transfer_key(), "MaxSilentRetries")) {
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text->c_str(), &end, 10);
    if (!text->empty() && end && *end == '\0' && errno == 0 && value >= 0 && value <= 1000000)
      count = static_cast<int>(value);
  }
  g_silent_retries.store(count);
  return count;
}

namespace {
thread_local FrvTransferAsker t_asker;
}  // namespace

FrvTransferAskerScope::FrvTransferAskerScope(FrvTransferAsker asker) : previous_(std::move(t_asker)) {
  t_asker = std::move(asker);
}
FrvTransferAskerScope::~FrvTransferAskerScope() { t_asker = std::move(previous_); }

constexpr int kIdsRetryTransfer = 2705, kIdsFileTransfer = 2706;

com::HRESULT FrvSendWithRetries(const std::string& name, FileTransferSession* session,
                                const std::function<com::HRESULT()>& send) {
  int attempts = 0;
  for (;;) {
    try {
      return send();
    } catch (const com::ComError& e) {
      std::string description = error_description(e);
      if (session) {
        com::HRESULT hr = com::S_OK;
        try {
          hr = session->Close();
        } catch (const com::ComError& close_error) {
          hr = close_error.error();
        }
        if (com::FAILED(hr)) return hr;
      }
      if (attempts >= FrvGetMaxSilentRetries()) {
        // In the window's language: %1 the file, %2 the failure's words.
        const ui::ResourceRef own{&frvtools_resources()};
        std::string text = ui::load_string(own, kIdsRetryTransfer);
        for (const auto& [marker, value] : {std::pair{"%2", description}, std::pair{"%1", name}})
          for (size_t at; (at = text.find(marker)) != std::string::npos;) text.replace(at, 2, value);
        const std::string caption = ui::load_string(own, kIdsFileTransfer);
        const unsigned style = ui::MB_RETRYCANCEL | ui::MB_ICONERROR;
        const int answer = t_asker ? t_asker(text, caption, style) : ui::message_box(0, text, caption, style);
        if (answer != ui::IDRETRY) return com::S_FALSE;
      }
      if (session) {
        try {
          com::HRESULT hr = session->Open();
          if (com::FAILED(hr)) return hr;
        } catch (const com::ComError& open_error) {
          return open_error.error();
        }
      }
      ++attempts;
    }
  }
}

namespace frvtools::testing {

void reset_transfer_settings() {
  g_method.store(0);
  g_silent_retries.store(-1);
}

}  // namespace frvtools::testing
