// The web-link folder: the applications of the telephone system's table whose template exists
// for the system's interface version, connection and remote-service attribute and whose
// permission bits the user holds, plus one link per mobility manager among the IP devices.
// Items are read-only; the only command is Open.
#include "weblinks.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "ferovan/item_menu.h"
#include "ferovan/row_folder.h"
#include "ferovan/search.h"
#include "frvtools/addresses.h"
#include "frvtools/error.h"
#include "frvtools/menu.h"
#include "frvtools/notify.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "frvtools/telvo13.h"
#include "frvtools/telvo_for.h"
#include "frvtools/webconfig.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/strret.h"
#include "signon/interfaces.h"
#include "ui/host.h"
#include "frvweblinks_res.h"

namespace frvweblinks {

namespace com = platform::com;
namespace shell = platform::shell;
using com::ComError;
using com::ComPtr;
using com::S_OK;
using Ferovan::CPidlContainer;
using Ferovan::FolderColumn;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;

const platform::ui::ModuleResources& module_resources() { return frvweblinks_resources(); }

namespace {

constexpr char kTag[4] = {'u', 'r', 'l', 1};
// The local web configurator runs on this computer and listens on the loopback address.
constexpr const char* kLoopbackHost = "127.0.0.1";
// The maker's service-information page (no template of the table uses it).
constexpr const char* kServicePage = "http://www.halbrick.de/service";
constexpr uint32_t kDefaultAid = 0x00010023;  // "admin" below interface version 13
constexpr unsigned kDeviceBatch = 10;

}  // namespace

// ---- item

bool CUrlPidl::IsUrlPidl(LPCITEMIDLIST pidl) {
  if (!pidl || shell::item_cb(pidl) <= 5) return false;
  return std::memcmp(pidl->mkid.abID, kTag, sizeof kTag) == 0;
}

LPITEMIDLIST CUrlPidl::Create(const std::string& address) {
  std::string bytes(kTag, sizeof kTag);
  bytes += address;
  bytes.push_back('\0');
  if (bytes.size() > 0xFFFF - 2) return nullptr;
  Ferovan::CPidl list;
  if (!list.Create(bytes.data(), static_cast<uint16_t>(bytes.size()))) return nullptr;
  return list.Detach();
}

std::string CUrlPidl::Address() const {
  if (!IsUrlPidl(list())) throw CPidlContainer::e_unknown_pidl();
  const char* data = reinterpret_cast<const char*>(list()->mkid.abID) + sizeof kTag;
  const size_t room = shell::item_cb(list()) - 2u - sizeof kTag;
  return std::string(data, strnlen(data, room));
}

namespace {

// ---- the application table

struct Application {
  int name, description;
  uint32_t mask;
  const char* path;  // rows 1 to 10
};

const Application kApplications[] = {
    {105, 106, 0, nullptr},
    {107, 108, 0x4, "/um"},
    {109, 110, 0x1, "/ivm"},
    {111, 112, 0x2, "/acd"},
    {113, 114, 0x100, "/aatt/system"},
    {115, 116, 0x1000, "/rsa"},
    {117, 118, 0x8, "/email/home.html"},
    {119, 120, 0x40, "/qos/home.html"},
    {121, 122, 0x10, "/md/home.html"},
    {123, 124, 0x80, "/wml/home.html"},
    {125, 126, 0x20, "/ipr/home.html"},
    {128, 129, 0, nullptr},
};

constexpr const char* kQrvQuery = "&qrvip=<IP>&qrvports=<PORT>,,,,,,,,,,<ALTPORT>";

// The template case of interface version `v`: 1 up to 6, 2 for 7, 3/4 for 8 to 14 online or
// offline, 5/6/7 from 15 on online, online with remote service, offline.
int template_case(unsigned long v, bool offline, bool qrv) {
  if (v <= 6) return 1;
  if (v == 7) return 2;
  if (v <= 14) return offline ? 4 : 3;
  if (offline) return 7;
  return qrv ? 6 : 5;
}

// The template of application `row` in case `c`; empty when the row has none.
std::string template_of(size_t row, int c) {
  if (row == 0) return c == 1 ? "http://<IP>:1608" : c == 2 ? "http://<IP>" : "";
  if (row == 11) {
    const std::string base = "http://<IP>:<ALTPORT>/webgwt/ZIVAdiziduvi.html?locale=<LOCALE>&uid=<UID>";
    return c == 5 ? base : c == 6 ? base + kQrvQuery : "";
  }
  const std::string path = kApplications[row].path;
  switch (c) {
    case 3:
    case 5:
      return "http://<IP>:<PORT>" + path + "?uid=<UID>";
    case 6:
      return "http://<IP>:<PORT>" + path + "?uid=<UID>" + kQrvQuery;
    case 4:
    case 7:
      if (row == 1 || row == 2 || row == 3 || row == 5)
        return std::string("http://") + kLoopbackHost + ":<PORT>" + path + "?uid=<AID>";
      return "";
    default:
      return "";
  }
}

std::string hex_id(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

ComPtr<systems::ISystem> current_system() {
  ComPtr<systems::ISystem> system;
  if (com::FAILED(FrvGetCurrentSystem(system.put())) || !system) throw ComError(com::E_FAIL);
  return system;
}

// The values a fill expands its templates with.
struct Expansion {
  uint32_t port = 80, alt_port = 8000;
  uint32_t uid = 0, aid = kDefaultAid;
};

// The system's address for "<IP>": only an online, connected system has one.
std::optional<std::string> system_address() {
  ComPtr<systems::ISystem> system = current_system();
  if (system->IsOfflineSystem() == S_OK || system->IsConnected(1, 0) != S_OK) return std::nullopt;
  systems::SYSTEMINFO info{};
  HRESULT hr = system->GetSystemInfo(&info);
  if (com::FAILED(hr)) throw FrvComError::from_thread(hr);
  if (info.conntype == systems::CONNTYPE_ETHERNET) {
    const char16_t* text = info.ethernetparam.szIpAddr;
    size_t n = 0;
    while (n < std::size(info.ethernetparam.szIpAddr) && text[n]) ++n;
    return com::utf16_to_utf8(std::u16string(text, n));
  }
  ComPtr<com::IUnknown> object;
  hr = system->GetConnectionObject(1, 0, object.put());
  if (com::FAILED(hr) || !object) throw FrvComError::from_thread(com::FAILED(hr) ? hr : com::E_FAIL);
  ComPtr<signon::IConnection> connection;
  hr = object->QueryInterface(signon::IConnection::iid, connection.put_void());
  if (com::FAILED(hr)) throw ComError(hr);
  signon::ConnectionDetails details{};
  hr = connection->GetConnectionInfo(&details);
  if (com::FAILED(hr)) throw FrvComError::from_thread(hr);
  const uint32_t a = details.dwIpAddress;
  char text[20];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
  return std::string(text);
}

// The template with its placeholders replaced; nothing when a placeholder cannot be expanded.
std::optional<std::string> expand(const std::string& pattern, const Expansion& x) {
  std::string out;
  for (size_t at = 0; at < pattern.size();) {
    if (pattern[at] != '<') {
      out += pattern[at++];
      continue;
    }
    const size_t end = pattern.find('>', at);
    if (end == std::string::npos) return std::nullopt;
    const std::string name = pattern.substr(at + 1, end - at - 1);
    at = end + 1;
    if (name == "IP") {
      auto ip = system_address();
      if (!ip) return std::nullopt;
      out += *ip;
    } else if (name == "PORT") {
      out += std::to_string(x.port);
    } else if (name == "ALTPORT") {
      out += std::to_string(x.alt_port);
    } else if (name == "UID") {
      out += hex_id(x.uid);
    } else if (name == "AID") {
      out += hex_id(x.aid);
    } else if (name == "LOCALE") {
      const auto lang = platform::ui::language();
      out += lang == platform::ui::Lang::De ? "de" : lang == platform::ui::Lang::Fr ? "fr" : "en";
    } else if (name == "ZLT") {
      out += kServicePage;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// The user id of an online, connected system's logon; 0 in every other case.
uint32_t logon_user() {
  try {
    ComPtr<systems::ISystem> system = current_system();
    if (system->IsOfflineSystem() == S_OK || system->IsConnected(1, 0) != S_OK) return 0;
    ComPtr<com::IUnknown> object;
    if (com::FAILED(system->GetConnectionObject(1, 0, object.put())) || !object) return 0;
    ComPtr<signon::IConnection3> connection;
    if (com::FAILED(object->QueryInterface(signon::IConnection3::iid, connection.put_void()))) return 0;
    signon::ConnectionDetails2 details{};
    if (com::FAILED(connection->GetConnectionInfo2(&details))) return 0;
    return details.dwUserID;
  } catch (const ComError&) {
    return 0;
  }
}

// The id of the user "admin" for systems of interface version 13 and later that can be reached;
// the default otherwise, and also when the server does not serve the user table.
uint32_t admin_user(unsigned long version) {
  if (version < 13) return kDefaultAid;
  ComPtr<systems::ISystem> system = current_system();
  if (system->IsOfflineSystem() != S_OK && system->IsConnected(1, 0) != S_OK) return kDefaultAid;
  frvtools::TelvoSession session(0);
  ComPtr<telvo::ITelvo13> telvo13;
  if (frvtools::TelvoFor(session.telvo(), &telvo13) != S_OK) return kDefaultAid;
  vs_id_t* id = nullptr;
  HRESULT hr = telvo13->userid_get("admin", &id);
  if (com::FAILED(hr)) throw FrvComError::from_thread(hr);
  uint32_t value = kDefaultAid;
  if (id) std::memcpy(&value, id, sizeof value);
  com::CoTaskMemFree(id);
  session.end();
  return value;
}

// The portal rights of the logged-in user.
uint32_t portal_rights(uint32_t uid) {
  FrvEnsureSystemConnection();
  frvtools::TelvoSession session(0, telvo::ITelvo8::iid);
  auto telvo8 = session.as<telvo::ITelvo8>();
  vs_id_t id{};
  const uint8_t bytes[4] = {static_cast<uint8_t>(uid >> 24), static_cast<uint8_t>(uid >> 16),
                            static_cast<uint8_t>(uid >> 8), static_cast<uint8_t>(uid)};
  std::memcpy(&id, bytes, sizeof bytes);
  vs_sessionperminfo_t* info = nullptr;
  HRESULT hr = telvo8->sessionperminfo_get(id, VS_APPTYP_PORTAL, &info);
  if (com::FAILED(hr)) throw FrvComError::from_thread(hr);
  const uint32_t perm1 = info ? info->perm1 : 0;
  com::CoTaskMemFree(info);
  session.end();
  return perm1;
}

struct Link {
  std::string address, name, description;
};

// One device record's fields the folder reads.
struct Device {
  std::string name;
  uint32_t type = 0;
  std::string ipaddr;
};

template <class Record>
Device device_of(const Record& r) {
  Device d;
  d.name = frvtools::record_text(r.name.iphwname);
  static_assert(sizeof r.voipinfo.hwtyp == sizeof(uint32_t));
  // The type as the number the server sent (it may name a type this program does not know).
  std::memcpy(&d.type, &r.voipinfo.hwtyp, sizeof d.type);
  if (FrvDottedQuadValue(r.ipaddr.ipaddr, sizeof r.ipaddr.ipaddr) >= 0)
    d.ipaddr = std::string(r.ipaddr.ipaddr, strnlen(r.ipaddr.ipaddr, sizeof r.ipaddr.ipaddr));
  return d;
}

// The IP devices of the system, in batches of 10 until a batch holds none.
std::vector<Device> read_devices(unsigned long version) {
  frvtools::TelvoSession session(0, telvo::ITelvo8::iid);
  auto telvo8 = session.as<telvo::ITelvo8>();
  ComPtr<telvo::ITelvo11> telvo11;
  const bool later = frvtools::TelvoFor(session.telvo(), &telvo11) == S_OK;
  auto begin = [&](vs_cookie_t** out) {
    if (version < 11) {
      vs_iphwsearchfilter_t filter = VS_IPHWSEARCHMASK_ALL;
      return telvo8->iphwsearch_begin(&filter, out);
    }
    vs_iphwsearchfilter2_t filter{};
    filter.mask = VS_IPHWSEARCHMASK_ALL;
    return telvo11->iphwsearch_begin2(&filter, out);
  };
  auto end = [&](vs_cookie_t* cursor) {
    vs_bool_t* done = nullptr;
    HRESULT hr = telvo8->iphwsearch_end(*cursor, &done);
    com::CoTaskMemFree(done);
    return hr;
  };
  if (version >= 11 && !later) throw FrvComError::from_thread(com::E_NOINTERFACE);  // the error object names ITelvo11
  std::vector<Device> devices;
  HRESULT hr;
  if (later) {
    Ferovan::SearchRange<vs_iphwsearchinfo4listinfo_t> search(
        begin,
        [&](vs_cookie_t* cursor, vs_iphwsearchinfo4listinfo_t** out) {
          return telvo11->iphwsearch_next4(cursor, kDeviceBatch, out);
        },
        end);
    for (auto batch : search)
      for (const auto& record : batch) devices.push_back(device_of(record));
    hr = search.finish();
  } else {
    Ferovan::SearchRange<vs_iphwsearchinfo3listinfo_t> search(
        begin,
        [&](vs_cookie_t* cursor, vs_iphwsearchinfo3listinfo_t** out) {
          vs_iphwsearch_next3_arg_t arg{};
          arg.cookie = *cursor;
          arg.n = kDeviceBatch;
          return telvo8->iphwsearch_next3(&arg, out);
        },
        end);
    for (auto batch : search)
      for (const auto& record : batch) devices.push_back(device_of(record));
    hr = search.finish();
  }
  if (com::FAILED(hr)) throw FrvComError::from_thread(hr);
  session.end();
  return devices;
}

// The links of one system: the item cache and the texts by address.
class CUrlPidlContainer : public CPidlContainer {
 public:
  HRESULT GetPidls(shell::HWND window, com::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
    links_.clear();
    com::ULONG version = 0;
    try {
      version = frvtools::telvo_version();
    } catch (const ComError& e) {
      return e.error();  // a failed version query fails the fill without a message
    }
    try {
      std::vector<Link> links = read_links(version);
      for (const Link& link : links) {
        LPITEMIDLIST item = CUrlPidl::Create(link.address);
        if (!item) throw ComError(com::E_OUTOFMEMORY);
        items.push_back(item);
        links_[link.address] = link;
      }
      return S_OK;
    } catch (const ComError& e) {
      links_.clear();
      if (window) FrvReportError(window, e);
      return e.error();
    } catch (HRESULT hr) {
      links_.clear();
      return hr;
    }
  }

  // The texts stored under the item's address; throws e_unknown_pidl when there are none.
  Link GetInfo(const CUrlPidl& item) const {
    std::lock_guard hold(lock_);
    auto it = links_.find(item.Address());
    if (it == links_.end()) throw e_unknown_pidl();
    return it->second;
  }
  void ClearAll() {
    std::lock_guard hold(lock_);
    Clear();
    links_.clear();
  }

 private:
  static std::vector<Link> read_links(unsigned long version) {
    Expansion x;
    const bool offline = FrvIsOffline();
    bool qrv = false;
    if (!offline) {
      ComPtr<systems::ISystem> system = current_system();
      systems::SYSTEMINFO info{};
      HRESULT hr = system->GetSystemInfo(&info);
      if (com::FAILED(hr)) throw FrvComError::from_thread(hr);
      qrv = (info.attributes & systems::SYSTEM_ATTRIBUTE_QRV) != 0;
      ComPtr<systems::ISystem2> system2;
      if (qrv && com::SUCCEEDED(system->QueryInterface(systems::ISystem2::iid, system2.put_void()))) {
        uint32_t port = 0;
        if (com::FAILED(hr = system2->GetPort(systems::HttpPort, &port))) throw FrvComError::from_thread(hr);
        if (port) x.port = port;
        if (com::FAILED(hr = system2->GetPort(systems::AltHttpPort, &port))) throw FrvComError::from_thread(hr);
        if (port) x.alt_port = port;
      }
    }
    x.uid = logon_user();
    x.aid = admin_user(version);

    uint32_t rights = 0xFFFFFFFF;
    if (version >= 8 && offline) {
      int port = 0;
      FrvCreateWebServer(port);
      x.port = static_cast<uint32_t>(port);
    } else if (version >= 8) {
      rights = portal_rights(x.uid);
    }

    std::vector<Link> links;
    const int c = template_case(version, offline, qrv);
    for (size_t row = 0; row < std::size(kApplications); ++row) {
      const std::string pattern = template_of(row, c);
      if (pattern.empty() || (kApplications[row].mask & rights) != kApplications[row].mask) continue;
      auto address = expand(pattern, x);
      if (!address) continue;
      links.push_back({*address, platform::ui::load_string(kApplications[row].name),
                       platform::ui::load_string(kApplications[row].description)});
    }

    // Mobility managers: devices of type 14 or 43 with a valid IPv4 address.
    if (version >= 8 && !offline && (rights & 5) != 0 && !qrv) {
      for (const Device& d : read_devices(version)) {
        if ((d.type != 14 && d.type != 43) || d.ipaddr.empty()) continue;
        links.push_back({"http://" + d.ipaddr, d.name, platform::ui::load_string(IDS_MOBILITY_MANAGER)});
      }
    }
    return links;
  }

  std::map<std::string, Link> links_;  // by address, case-sensitive
};

const FolderColumn kColumns[] = {{IDS_NAME, 0, 100}, {IDS_DESCRIPTION, 0, 100}};
constexpr int kIcons[] = {IDI_LINK};
const Ferovan::MenuVerb kVerbs[] = {{"open", ID_OPEN}};

// The item menu: Open, the default.
class CUrlContextMenu final : public Ferovan::CItemMenu<CUrlContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return kVerbs; }
  static const platform::ui::ModuleResources& module_resources() { return frvweblinks::module_resources(); }

  HRESULT QueryContextMenu(platform::ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t) override {
    auto call = EnterCall();
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, platform::ui::ResourceRef{&module_resources()}, IDM_ITEM,
                                       first, Ferovan::kMenuCommandBase);
    if (com::SUCCEEDED(hr)) menu.set_default(first + (ID_OPEN - Ferovan::kMenuCommandBase));
    return hr;
  }

  // Starts the local web configurator of an offline system first; then hands every address to
  // the desktop as one argument.
  HRESULT OnCommand(shell::HWND invoking, unsigned command) {
    if (command != ID_OPEN) return com::E_INVALIDARG;
    try {
      if (frvtools::telvo_version() >= 8 && FrvIsOffline()) {
        int port = 0;
        FrvCreateWebServer(port);
        FrvStartWebServer();
      }
    } catch (const ComError& e) {
      if (invoking) FrvReportError(invoking, e);
      return e.error();
    } catch (HRESULT hr) {
      if (invoking) FrvReportError(invoking, ComError(hr));
      return hr;
    }
    for (const Ferovan::CPidl& item : Items()) {
      if (!CUrlPidl::IsUrlPidl(item.list())) continue;
      platform::ui::host().open_document(CUrlPidl(item.list()).Address());
    }
    return S_OK;
  }
};

inline constexpr char kWeblinksTrace[] = "frvweblinks";
using WeblinksTraits = Ferovan::OwnMenuRowTraits<&module_resources, kWeblinksTrace>;

class CUrlFolder final : public Ferovan::RowFolder<CUrlFolder, CUrlPidl, CUrlPidlContainer, WeblinksTraits> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item create_item_menu clear_items column_width icons kForeignItem kNoBackgroundMenu"};
  static constexpr com::CLSID kClsid = CLSID_UrlFolder;
  static constexpr HRESULT kForeignItem = com::E_INVALIDARG;  // CompareIDs of another kind of item
  static constexpr bool kNoBackgroundMenu = true;
  static const char* class_name() { return "CUrlFolder"; }
  static std::span<const FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kIcons; }

  // Names and descriptions of the applications that do not fit the columns' 100 pixels get the
  // room of the widest one in the interface language.
  int column_width(int column, int width) {
    int widest = width;
    for (const Application& a : kApplications) {
      const std::string text = platform::ui::load_string(column == 0 ? a.name : a.description);
      widest = std::max(widest, platform::ui::host().text_width("default", text) + 16);
    }
    if (column == 1)
      widest = std::max(widest, platform::ui::host().text_width("default", platform::ui::load_string(IDS_MOBILITY_MANAGER)) + 16);
    return widest;
  }

  std::string column_text(const CUrlPidl& item, int column) {
    const Link link = GetContainer().GetInfo(item);
    return column == 0 ? link.name : link.description;
  }

  // Names or descriptions byte by byte as unsigned characters.
  int compare(shell::LPARAM lparam, const CUrlPidl& a, const CUrlPidl& b) {
    const Link x = GetContainer().GetInfo(a), y = GetContainer().GetInfo(b);
    const int column = static_cast<int>(lparam & 0xFFFF);
    const std::string& s = column == 0 ? x.name : x.description;
    const std::string& t = column == 0 ? y.name : y.description;
    return s.compare(t);  // std::string compares as unsigned characters
  }

  int image_index(const CUrlPidl&) { return 0; }
  bool is_item(LPCITEMIDLIST item) const { return CUrlPidl::IsUrlPidl(item); }
  com::ULONG attributes(LPCITEMIDLIST, com::ULONG requested) { return requested & shell::SFGAO_READONLY; }
  std::string name_of(LPCITEMIDLIST pidl) { return GetContainer().GetInfo(CUrlPidl(pidl)).name; }
  HRESULT create_item_menu(com::ULONG count, LPCITEMIDLIST* items, com::REFIID riid, void** ppv) {
    return Ferovan::CreateItemMenu<CUrlContextMenu>(AsShellFolder(), AbsoluteList().list(), count, items, riid, ppv);
  }

  HRESULT clear_items() {
    GetContainer().ClearAll();
    return S_OK;
  }
};

}  // namespace

HRESULT CreateUrlFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return CUrlFolder::create_instance(nullptr, riid, ppv);
}

}  // namespace frvweblinks
