// "Collect systems...": the dialog for the broadcast address and the UDP search.
#include "frvtop/lan_search.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "frvtools/error.h"
#include "frvtop/about_dialog.h"
#include "platform/com/runtime.h"
#include "platform/registry/registry.h"
#include "platform/trace.h"
#include "ui/host.h"

namespace ui = platform::ui;
namespace reg = platform::registry;
using namespace platform::com;

namespace frvtop {
namespace {

constexpr char kRequest[] = "service:pbx.Tessavo;whois";
constexpr std::string_view kPrefix = "SystemID=";
constexpr size_t kMaxReply = 4096;
constexpr size_t kMaxName = 63;

platform::TraceChannel channel() {
  static const platform::TraceChannel c = platform::trace_register("frvtop");
  return c;
}

[[noreturn]] void socket_failure(const char* what) {
  platform::trace(channel(), 1, "CollectSystems: %s failed (%s)", what, std::strerror(errno));
  throw ComError(E_FAIL);
}

// Closes the socket on every way out of the search.
class Socket {
 public:
  Socket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    if (fd_ < 0) socket_failure("socket");
  }
  ~Socket() { ::close(fd_); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

std::string wide_field(const WCHAR* field, size_t size) {
  size_t n = 0;
  while (n < size && field[n]) ++n;
  return utf16_to_utf8(std::u16string_view(field, n));
}

// The Ethernet addresses of the systems that group `group` holds already.
std::set<std::string> known_addresses(systems::ISystemGroup* group) {
  std::set<std::string> known;
  ComPtr<systems::IEnumSYSTEMINFO> records;
  HRESULT hr = group->EnumSYSTEMINFO(records.put());
  if (FAILED(hr)) throw FrvComError::from_thread(hr);
  systems::SYSTEMINFO info{};
  ULONG fetched = 0;
  while (records && records->Next(1, &info, &fetched) == S_OK && fetched == 1) {
    std::string address = wide_field(info.ethernetparam.szIpAddr, std::size(info.ethernetparam.szIpAddr));
    if (!address.empty()) known.insert(address);
  }
  return known;
}

}  // namespace

uint16_t LanSearchPort() {
  auto port = reg::get_dword(reg::Hive::CurrentUser, reg::join(reg::kRoot, "NUV\\CollectSystems"), "Port");
  if (!port || *port == 0 || *port > 0xFFFF) return kLanSearchDefaultPort;
  return static_cast<uint16_t>(*port);
}

std::optional<std::u16string> ParseLanReply(std::string_view reply) {
  if (reply.size() > kMaxReply) return std::nullopt;
  if (reply.substr(0, kPrefix.size()) == kPrefix) reply.remove_prefix(kPrefix.size());
  std::string name;
  for (char c : reply) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) name.push_back(c);
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.size() > kMaxName) name.resize(kMaxName);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) return std::nullopt;
  return utf8_to_utf16(cp1252_to_utf8(name));
}

void SearchLan(systems::ISystemStore* store, const GUID& group_id, const std::string& address, uint16_t port,
               const std::function<void(const GUID&)>& created, const LanSearchLimits& limits) {
  if (!store) throw ComError(E_POINTER);
  sockaddr_in target{};
  if (::inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1) {
    platform::trace(channel(), 1, "CollectSystems: invalid broadcast address \"%s\"", address.c_str());
    throw ComError(E_FAIL);
  }
  target.sin_family = AF_INET;
  target.sin_port = htons(port);

  GUID gid = group_id;
  ComPtr<systems::ISystemGroup> group;
  HRESULT hr = store->GetSystemGroup(&gid, group.put());
  if (FAILED(hr)) throw FrvComError::from_thread(hr);
  std::set<std::string> known = known_addresses(group.get());

  Socket socket;
  int on = 1;
  if (::setsockopt(socket.fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) socket_failure("SO_BROADCAST");

  ui::Clock& clock = ui::host().clock();
  const int64_t start = clock.now_ms();
  std::vector<GUID> made;
  // The catalogue is saved once, also when an error ends the search, so that no entry made
  // before is lost; the views learn of the new systems after the save.
  auto finish = [&] {
    if (made.empty()) return;
    HRESULT saved = store->Save();
    if (FAILED(saved)) throw FrvComError::from_thread(saved);
    if (created)
      for (const GUID& id : made) created(id);
  };
  try {
    ssize_t sent = ::sendto(socket.fd(), kRequest, sizeof kRequest - 1, 0, reinterpret_cast<const sockaddr*>(&target),
                            sizeof target);
    if (sent != static_cast<ssize_t>(sizeof kRequest - 1)) socket_failure("sendto");

    int64_t quiet_until = clock.now_ms() + limits.reply_wait_ms;
    const int64_t end = start + limits.total_ms;
    char buffer[kMaxReply + 1];
    while (made.size() < limits.max_entries) {
      int64_t now = clock.now_ms();
      if (now >= quiet_until || now >= end) break;
      pollfd p{socket.fd(), POLLIN, 0};
      int ready = ::poll(&p, 1, limits.poll_ms);
      if (ready < 0) {
        if (errno == EINTR) continue;
        socket_failure("poll");
      }
      if (ready == 0) {
        clock.sleep(static_cast<int>(std::min<int64_t>(limits.step_ms, std::min(quiet_until, end) - now)));
        continue;
      }
      sockaddr_in sender{};
      socklen_t sender_size = sizeof sender;
      // MSG_TRUNC gives the datagram's real length, so an over-long reply is recognised.
      ssize_t n = ::recvfrom(socket.fd(), buffer, kMaxReply, MSG_TRUNC, reinterpret_cast<sockaddr*>(&sender),
                             &sender_size);
      if (n < 1) socket_failure("recvfrom");
      quiet_until = clock.now_ms() + limits.reply_wait_ms;
      if (sender.sin_family != AF_INET) continue;
      std::string_view reply(buffer, std::min<size_t>(static_cast<size_t>(n), kMaxReply));
      auto name = static_cast<size_t>(n) > kMaxReply ? std::nullopt : ParseLanReply(reply);
      char from[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, &sender.sin_addr, from, sizeof from);
      if (!name) {
        platform::trace(channel(), 3, "CollectSystems: reply of %zd bytes from %s ignored", n, from);
        continue;
      }
      if (!known.insert(from).second) {
        platform::trace(channel(), 3, "CollectSystems: %s is in the catalogue already", from);
        continue;
      }
      systems::SYSTEMINFO info{};
      info.conntype = systems::CONNTYPE_ETHERNET;
      info.flags = systems::SIF_NAME | systems::SIF_ETHERNETPARAM;
      std::copy(name->begin(), name->end(), info.szName);
      std::u16string wide_from = utf8_to_utf16(from);
      std::copy(wide_from.begin(), wide_from.end(), info.ethernetparam.szIpAddr);
      hr = group->CreateSystem(&info);
      if (FAILED(hr)) throw FrvComError::from_thread(hr);
      made.push_back(info.id);
    }
    if (made.size() < limits.max_entries) clock.sleep(limits.pause_ms);
  } catch (...) {
    try {
      finish();
    } catch (const ComError&) {
    }
    throw;
  }
  finish();
}

void CollectSystems(ui::Handle window, systems::ISystemStore* store, const GUID& group,
                    const std::function<void(const GUID&)>& created) {
  CollectSystemsDialog dialog;
  if (dialog.do_modal(window) != ui::IDOK) return;
  ui::WaitCursor wait;
  SearchLan(store, group, dialog.address, LanSearchPort(), created);
}

}  // namespace frvtop
