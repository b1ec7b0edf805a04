// The web-link folder over fake systems and a fake service server: which links it lists for
// each interface version, connection and remote-service attribute, the rights and devices that
// add or hide rows, and Open, which starts an offline system's web configurator first.
#include "weblinks.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ferovan/folder_interfaces.h"
#include "frvtools/server_choice.h"
#include "frvtools/system.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_systems.h"
#include "frvtools/testing/fake_telvo.h"
#include "frvtools/webconfig.h"
#include "platform/com/test_support.h"
#include "platform/paths.h"
#include "platform/proc.h"
#include "platform/registry/registry.h"
#include "platform/trace.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "ui/menu.h"
#include "ui/scripted_host.h"

namespace {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
namespace reg = platform::registry;
using namespace frvtools::testing;
using Row = std::pair<std::string, std::string>;  // name, address

constexpr com::GUID kSystemId = com::make_guid("5A1D0070-7E57-4D00-8A00-0000000000C1");
constexpr uint32_t kUser = 0x00010042;

struct Device {
  const char* name;
  int type;
  const char* ip;
};

// A port nobody listens on at the moment.
int free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

class WebLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reg::set_store(reg::make_memory_store());
    ui::set_language(ui::Lang::En);
    data_ = platform::make_temp_dir("weblinks");
    ::setenv("XDG_DATA_HOME", data_.c_str(), 1);
    // The local web configurator's ports count from one of the test's own: a reserved port is
    // held, and the machine's 8000 may be another's.
    local_ = free_port();
    reset_web_servers(local_);
  }
  void TearDown() override {
    FrvEndWebServers();
    ::unsetenv("FRV_TRACE");
    ::unsetenv("FRV_TRACE_FILE");
    platform::trace_reload_settings();
    for (auto* item : items_) com::CoTaskMemFree(item);
    folder_.reset();
    registration_.reset();
    reset_current_systems();
    reset_permission_cache();
    ui::set_language(std::nullopt);
    reg::set_store(nullptr);
    com::testing::reset_com_state();
    ::unsetenv("XDG_DATA_HOME");
    platform::remove_tree(data_);
  }

  // The current system: offline, or online and logged in as kUser; its server answers up to
  // the system's interface version.
  void use_system(bool offline, uint32_t major, uint32_t minor, unsigned chain, bool later) {
    system_ = make_fake<FakeSystem>(make_system_info(kSystemId, offline ? u"Offline" : u"Online", offline, major, minor));
    if (!offline) {
      system_->logged_in = true;
      system_->connection = make_fake<FakeConnection>();
      system_->connection->details = {0xC0A80A14, 0, major, minor, 1, 0};
      system_->connection->user_id = kUser;
    }
    FrvSetCurrentSystem(system_.get());
    server_ = make_fake<FakeTelvo>(TelvoAnswers{static_cast<int>(chain), later, later, false});
    server_->answer<&ITelvo::OpenSession>(com::S_OK);
    server_->answer<&ITelvo5::OpenSession2>(com::S_OK);
    server_->answer<&ITelvo13::OpenSession3>(com::S_OK);
    server_->answer<&ITelvo::CloseSession>(com::S_OK);
    server_->on<&ITelvo8::sessionperminfo_get>([this](vs_id_t uid, vs_apptyp_t app, vs_sessionperminfo_t** out) {
      std::memcpy(asked_uid_, &uid, 4);
      asked_app_ = app;
      *out = task_new(vs_sessionperminfo_t{uid, app, rights_, 0});
      return com::S_OK;
    });
    server_->on<&ITelvo13::userid_get>([](const char* name, vs_id_t** out) {
      if (std::strcmp(name, "admin") != 0) return com::E_INVALIDARG;
      const uint32_t id = 0x00010077;
      *out = task_new(vs_id_t{});
      std::memcpy(*out, &id, 4);
      return com::S_OK;
    });
    serve_devices();
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
    ASSERT_EQ(frvweblinks::CreateUrlFolder(nullptr, Ferovan::IFrvShellFolder::iid, folder_.put_void()), com::S_OK);
    folder_->InvalidateContent();
  }

  void serve_devices() {
    auto cursor = [](char at) {
      vs_cookie_t c{};
      c.cookie.cookie_len = 1;
      c.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
      c.cookie.cookie_val[0] = at;
      return c;
    };
    server_->on<&ITelvo11::iphwsearch_begin2>([cursor](vs_iphwsearchfilter2_t*, vs_cookie_t** out) {
      *out = task_new(cursor(0));
      return com::S_OK;
    });
    server_->on<&ITelvo11::iphwsearch_next4>([this, cursor](vs_cookie_t* c, unsigned, vs_iphwsearchinfo4listinfo_t** out) {
      auto* batch = task_new(vs_iphwsearchinfo4listinfo_t{});
      batch->cookie = cursor(1);
      if (c->cookie.cookie_val[0] == 0 && !devices_.empty()) {
        const size_t n = devices_.size();
        auto* list = static_cast<vs_iphwinfo4_t*>(com::CoTaskMemAlloc(n * sizeof(vs_iphwinfo4_t)));
        std::memset(static_cast<void*>(list), 0, n * sizeof(vs_iphwinfo4_t));
        for (size_t i = 0; i < n; ++i) {
          std::strncpy(list[i].name.iphwname, devices_[i].name, sizeof list[i].name.iphwname - 1);
          list[i].voipinfo.hwtyp = static_cast<vs_iphwtyp_t>(devices_[i].type);
          std::memcpy(list[i].ipaddr.ipaddr, devices_[i].ip, strnlen(devices_[i].ip, 16));
        }
        batch->n = static_cast<unsigned>(n);
        batch->iphwinfo4list.vs_iphwinfo4list_t_len = static_cast<u_int>(n);
        batch->iphwinfo4list.vs_iphwinfo4list_t_val = list;
      }
      *out = batch;
      return com::S_OK;
    });
    server_->on<&ITelvo3::iphwsearch_end>([](vs_cookie_t, vs_bool_t** out) {
      *out = nullptr;
      return com::S_OK;
    });
  }

  HRESULT list(ui::Handle window = 0) {
    for (auto* item : items_) com::CoTaskMemFree(item);
    items_.clear();
    com::ComPtr<shell::IEnumIDList> e;
    HRESULT hr = folder_->EnumObjects(window, shell::SHCONTF_NONFOLDERS, e.put());
    if (com::FAILED(hr)) return hr;
    shell::LPITEMIDLIST item = nullptr;
    com::ULONG got = 0;
    while (e->Next(1, &item, &got) == com::S_OK) items_.push_back(item);
    return hr;
  }
  std::vector<Row> rows() {
    std::vector<Row> out;
    for (auto* item : items_) {
      char text[256] = {};
      Ferovan::LVITEMA it{};
      it.mask = Ferovan::LVIF_TEXT;
      it.pszText = text;
      it.cchTextMax = sizeof text;
      EXPECT_EQ(folder_->GetListViewItem(item, &it, 0), com::S_OK);
      out.emplace_back(text, frvweblinks::CUrlPidl(item).Address());
    }
    return out;
  }

  std::string data_;
  ui::ScriptedHost host_;
  ui::HostScope scope_{host_};
  com::ComPtr<FakeSystem> system_;
  com::ComPtr<FakeTelvo> server_;
  std::unique_ptr<FakeClassRegistration> registration_;
  com::ComPtr<Ferovan::IFrvShellFolder> folder_;
  std::vector<shell::LPITEMIDLIST> items_;
  std::vector<Device> devices_;
  int local_ = 0;  // the first port of the local web configurators
  unsigned rights_ = 0xFFFFFFFF;
  uint8_t asked_uid_[4] = {};
  vs_apptyp_t asked_app_{};
};

// The rows of version 7 online, version 10 offline and version 15 online with remote service.
TEST_F(WebLinkTest, TheRowsFollowVersionConnectionAndRemoteService) {
  struct Case {
    const char* what;
    bool offline;
    uint32_t major, minor;
    unsigned chain;
    bool later, qrv;
    std::vector<Row> rows;
  };
  const std::string q = "&qrvip=192.168.1.2&qrvports=8080,,,,,,,,,,8443";
  const std::string u = "?uid=0x00010042";
  const std::string at = "http://192.168.1.2:8080";
  const std::string local = "http://127.0.0.1:" + std::to_string(local_);
  const Case cases[] = {
      {"version 6 online", false, 3, 1, 6, false, false, {{"Portal", "http://192.168.1.2:1608"}}},
      {"version 7 online", false, 3, 2, 7, false, false, {{"Portal", "http://192.168.1.2"}}},
      {"version 10 offline", true, 4, 0, 10, false, false,
       {{"User management", local + "/um?uid=0x00010023"},
        {"Murrelin", local + "/ivm?uid=0x00010023"},
        {"Trabbisk", local + "/acd?uid=0x00010023"},
        {"RSA", local + "/rsa?uid=0x00010023"}}},
      {"version 15 online with remote service", false, 6, 2, 10, true, true,
       {{"User management", at + "/um" + u + q},
        {"Murrelin", at + "/ivm" + u + q},
        {"Trabbisk", at + "/acd" + u + q},
        {"Parvelle", at + "/aatt/system" + u + q},
        {"RSA", at + "/rsa" + u + q},
        {"E-mail", at + "/email/home.html" + u + q},
        {"Quality of Service", at + "/qos/home.html" + u + q},
        {"Message Dialer", at + "/md/home.html" + u + q},
        {"WML service", at + "/wml/home.html" + u + q},
        {"IP routing", at + "/ipr/home.html" + u + q},
        {"Phonebook", "http://192.168.1.2:8443/webgwt/ZIVAdiziduvi.html?locale=en&uid=0x00010042" + q}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_current_systems();
    reset_permission_cache();
    registration_.reset();
    use_system(c.offline, c.major, c.minor, c.chain, c.later);
    devices_ = {{"Hall 2", 14, "10.0.0.5"}};
    if (c.qrv) {
      system_->info.attributes |= systems::SYSTEM_ATTRIBUTE_QRV;
      system_->ports[systems::HttpPort] = 8080;
      system_->ports[systems::AltHttpPort] = 8443;
    }
    ASSERT_EQ(list(), com::S_OK);
    EXPECT_EQ(rows(), c.rows);
    EXPECT_EQ(server_->count("iphwsearch_begin2"), 0u);  // no mobility managers with remote service
  }
  // The portal rights were asked for the logged-in user.
  EXPECT_EQ(asked_app_, VS_APPTYP_PORTAL);
  EXPECT_EQ(std::vector<uint8_t>(asked_uid_, asked_uid_ + 4), (std::vector<uint8_t>{0x00, 0x01, 0x00, 0x42}));
}

// Rights hide rows; mobility managers with a valid IPv4 address become links, nothing else does.
TEST_F(WebLinkTest, RightsAndDevicesDecideTheFurtherRows) {
  use_system(false, 6, 2, 10, true);
  rights_ = 0xFFFFFFFF & ~0x100u;  // no attendant
  devices_ = {{"Hall 2", 14, "10.0.0.5"},
              {"Bad", 43, "10.0.0.6 --x"},
              {"Script", 43, "javascript:x"},
              {"Phone", 5, "10.0.0.7"},
              {"Yard", 43, "10.0.0.8"}};
  ASSERT_EQ(list(), com::S_OK);
  std::vector<Row> got = rows();
  ASSERT_EQ(got.size(), 12u);  // 9 applications, the phone book, two mobility managers
  for (const Row& r : got) EXPECT_NE(r.first, "Parvelle");
  EXPECT_EQ(got[0], Row("User management", "http://192.168.1.2:80/um?uid=0x00010042"));
  EXPECT_EQ(got[9], Row("Phonebook", "http://192.168.1.2:8000/webgwt/ZIVAdiziduvi.html?locale=en&uid=0x00010042"));
  EXPECT_EQ(got[10], Row("Hall 2", "http://10.0.0.5"));
  EXPECT_EQ(got[11], Row("Yard", "http://10.0.0.8"));
  char text[64] = {};
  Ferovan::LVITEMA it{};
  it.mask = Ferovan::LVIF_TEXT;
  it.iSubItem = 1;
  it.pszText = text;
  it.cchTextMax = sizeof text;
  ASSERT_EQ(folder_->GetListViewItem(items_[10], &it, 0), com::S_OK);
  EXPECT_STREQ(text, "Vandrelle");
  EXPECT_EQ(server_->count("iphwsearch_end"), 1u);

  // Both columns have the room of every name and description they show.
  for (int c = 0; c < 2; ++c) {
    char title[64] = {};
    Ferovan::LVCOLUMNA column{};
    column.pszText = title;
    column.cchTextMax = sizeof title;
    ASSERT_EQ(folder_->GetListViewColumn(c, &column), com::S_OK);
    EXPECT_GE(column.cx, 100);
    for (auto* item : items_) {
      char cell[256] = {};
      Ferovan::LVITEMA row{};
      row.mask = Ferovan::LVIF_TEXT;
      row.iSubItem = c;
      row.pszText = cell;
      row.cchTextMax = sizeof cell;
      ASSERT_EQ(folder_->GetListViewItem(item, &row, 0), com::S_OK);
      EXPECT_GT(column.cx, host_.text_width("default", cell)) << cell;
    }
  }
}

// Open on an offline system of version 10 starts the web configurator on the port the folder's
// addresses carry, then hands the address to the desktop.
TEST_F(WebLinkTest, OpenOnAnOfflineSystemStartsTheWebConfiguratorFirst) {
  reset_web_servers(free_port());  // the program really listens: on a port nobody uses
  ::setenv("FRV_TRACE", "frvtools.login:3", 1);
  ::setenv("FRV_TRACE_FILE", (data_ + "/trace.log").c_str(), 1);
  platform::trace_reload_settings();
  use_system(true, 4, 0, 10, false);
  ASSERT_EQ(list(), com::S_OK);
  ASSERT_EQ(items_.size(), 4u);
  int port = 0;
  ASSERT_EQ(FrvCreateWebServer(port), com::S_FALSE);  // the fill reserved it
  const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/um?uid=0x00010023";
  EXPECT_EQ(rows()[0].second, address);
  EXPECT_EQ(last_web_server_pid(), -1);

  shell::LPCITEMIDLIST one[] = {items_[0]};
  com::ComPtr<shell::IContextMenu> menu;
  ASSERT_EQ(folder_->GetUIObjectOf(0, 1, one, shell::IContextMenu::iid, nullptr, menu.put_void()), com::S_OK);
  ui::Menu popup;
  ASSERT_TRUE(com::SUCCEEDED(menu->QueryContextMenu(popup, 0, 100, 200, 0)));
  EXPECT_EQ(popup.default_item(), std::optional<unsigned>(100 + 19));
  char verb[16] = {};
  ASSERT_EQ(menu->GetCommandString(19, shell::GCS_VERBA, nullptr, verb, sizeof verb), com::S_OK);
  EXPECT_STREQ(verb, "open");

  shell::CMINVOKECOMMANDINFO info;
  info.lpVerb = "open";
  ASSERT_EQ(menu->InvokeCommand(&info), com::S_OK);
  const int pid = last_web_server_pid();
  ASSERT_GT(pid, 0);
  // The program was started with the port the addresses carry (its command line is traced).
  std::ifstream trace(data_ + "/trace.log");
  std::string traced((std::istreambuf_iterator<char>(trace)), std::istreambuf_iterator<char>());
  EXPECT_NE(traced.find(std::string(kWebConfiguratorProgram) + " /port:" + std::to_string(port) + " "),
            std::string::npos)
      << traced;
  // The program started here is ended here (it may not have opened its close signal yet).
  ::kill(pid, SIGTERM);
  platform::wait_process(pid);
  ASSERT_FALSE(host_.transcript().empty());
  EXPECT_EQ(host_.transcript().back().kind, "open");
  EXPECT_EQ(host_.transcript().back().text, address);
  shell::CMINVOKECOMMANDINFO other;
  other.lpVerb = "delete";
  EXPECT_EQ(menu->InvokeCommand(&other), com::E_INVALIDARG);
}

TEST_F(WebLinkTest, SortingAndItemsOfAnotherFolder) {
  use_system(true, 4, 0, 10, false);
  ASSERT_EQ(list(), com::S_OK);
  // "Murrelin" < "RSA" < "Trabbisk" < "User management" by name.
  auto order = [&](int column, size_t a, size_t b) {
    return static_cast<int16_t>(folder_->CompareIDs(column, items_[a], items_[b]) & 0xFFFF);
  };
  EXPECT_EQ(order(0, 1, 3), -1);
  EXPECT_EQ(order(0, 0, 2), 1);
  EXPECT_EQ(order(1, 0, 0), 0);
  EXPECT_EQ(folder_->CompareIDs(2, items_[0], items_[1]), com::E_INVALIDARG);
  shell::LPITEMIDLIST other = frvweblinks::CUrlPidl::Create("http://elsewhere");
  EXPECT_EQ(folder_->CompareIDs(0, other, items_[0]), com::E_FAIL);
  com::CoTaskMemFree(other);
  com::ULONG attributes = ~0u;
  EXPECT_EQ(folder_->GetAttributesOf(0, nullptr, &attributes), com::S_OK);
  EXPECT_EQ(attributes, shell::SFGAO_READONLY);
}

}  // namespace
