// The desktop's system of release 6.2 and the same system online, from one seed: the set-up of
// `scripts/run desktop` makes the catalogue's offline system (country 49, language 1, base number
// 10, system type 1); the simulator serves a database seeded alike through the configuration
// routines, logged on at the login peer by the user's connection manager, all on 127.0.0.1.
// Every folder reachable from each system is opened by double clicks in the real window, in
// German, and the rows each lists (every cell) are compared folder by folder. The folders
// compared are printed; the rows only a running system has are listed with why, and the folders
// listed for online systems only (file system, backups, diagnostic memory, software, DHCP
// leases) must hold online what a new system holds.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dect_module.h"
#include "desktop_home.h"
#include "offline_session.h"
#include "peers/login_peer.h"
#include "peers/telsim_process.h"
#include "platform/com/runtime.h"
#include "platform/language.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "platform/shell/idlist.h"
#include "qtui/qt_host.h"
#include "systems/interfaces.h"
#include "telvorpc/test_support.h"
#include "ui/host.h"
#include "window_test_support.h"
#include "zltbrowser/browser.h"
#include "zltbrowser/frames.h"

namespace online_walk {

namespace reg = platform::registry;
using platform::com::HRESULT;
using platform::com::S_OK;

constexpr char kOnlineId[] = "7E570001-0000-4000-8000-000000000062";
constexpr char kPassword[] = "S3cr3t!";

// What only a running system has: the rows of a folder that show it, on both sides (rows by the
// start of their text, the row after or the row before the one whose text starts so). A row
// whose reason begins "online only" is one the folder shows for an online system alone: it must
// be there online and not offline.
enum class Match {
  Start,
  After,
  Before,
};
struct LiveOnly {
  const char* folder;
  const char* row;
  Match match;
  const char* why;
};
constexpr std::array<LiveOnly, 8> kLiveOnly{{
    // General data: an online system's base number and region / language, and its TCP/IP
    // group with the separator before it.
    {"Allgemeine Daten", "Werkseinstellung, Grundrufnummer:", Match::Start, "online only: the variant it reports"},
    {"Allgemeine Daten", "Region / Sprache:", Match::Start, "online only: the variant it reports"},
    {"Allgemeine Daten", "TCP/IP", Match::Before, "online only: the separator before its address"},
    {"Allgemeine Daten", "TCP/IP", Match::Start, "online only: its address"},
    {"Allgemeine Daten", "IP-Adresse", Match::Start, "online only: its address"},
    {"Allgemeine Daten", "Subnetzmaske", Match::Start, "online only: its address"},
    {"Allgemeine Daten", "Standard-Gateway", Match::Start, "online only: its address"},
    {"Leistungsmerkmale > Zeitaufträge", "Systemdatum/-uhrzeit", Match::After, "the system's date and time"},
}};
// The folders listed for online systems only (their row in the folder above is online only):
// opened online, where a new system's hold only the system's own folders on its volume "ide"
// (by name), no file, backup, release, diagnostic entry or lease.
constexpr std::array<const char*, 5> kOnlineFolders{"Dateisystem", "Datensicherung", "Diagnosespeicher", "Software",
                                                    "Netzwerk > DHCP-Zuweisungen"};
const std::map<std::string, std::vector<std::string>>& new_system_rows() {
  static const std::map<std::string, std::vector<std::string>> rows{
      {"Dateisystem", {"ide"}},
      {"Dateisystem > ide", {"backup", "codec", "database", "etc", "release", "var"}},
  };
  return rows;
}
// Online the applications of the system's own portal, offline those of the local web
// configurator.
constexpr char kWebPages[] = "Webseiten";

// Whether row `index` of `rows` (each its cells joined by " | ") of folder `folder` shows what
// only a running system has.
const LiveOnly* live_row(const std::string& folder, const std::vector<std::string>& rows, size_t index) {
  const std::string& row = rows[index];
  for (const LiveOnly& l : kLiveOnly) {
    if (folder != l.folder) continue;
    const bool after = l.match == Match::After && index > 0 && rows[index - 1].rfind(l.row, 0) == 0;
    const bool before = l.match == Match::Before && index + 1 < rows.size() && rows[index + 1].rfind(l.row, 0) == 0;
    if ((l.match == Match::Start && row.rfind(l.row, 0) == 0) || after || before) return &l;
  }
  return nullptr;
}
// The folder listed for online systems only that `folder` is or lies in, or null.
const char* online_folder(const std::string& folder) {
  for (const char* f : kOnlineFolders)
    if (folder == f || folder.rfind(std::string(f) + " > ", 0) == 0) return f;
  return nullptr;
}

class OnlineOfflineWalkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { zlt::testing::start_offscreen_application(); }

  void SetUp() override {
    home_ = platform::make_temp_dir("zlt-online-walk");
    ASSERT_FALSE(home_.empty());
    zlt::testing::set_up_desktop_home(home_);
    if (HasFatalFailure()) return;
    // The user's connection manager, ending soon after its last connection.
    const std::string daemon = home_ + "/frvsignond";
    std::ofstream(daemon) << "#!/bin/sh\nexec '" BUILD_DIR "/bin/frvsignond' --idle-ms 300 \"$@\"\n";
    ::chmod(daemon.c_str(), 0700);
    ::setenv("FRVSIGNOND", daemon.c_str(), 1);
    reg::set_store(nullptr);  // the hive files the set-up wrote

    // The offline system's seed, as the set-up wrote it.
    std::string store = zlt::testing::read_file(tessavo() + "/ZLT/systems.xml");
    for (const char* seed : {"<country>49</country>", "<language>1</language>", "<basecallnum>10</basecallnum>",
                             "<systemtype>1</systemtype>", "<major>6</major><minor>2</minor>"})
      ASSERT_NE(store.find(seed), std::string::npos) << store;
    // The same system online beside it.
    const size_t end = store.rfind("</systemstore>");
    ASSERT_NE(end, std::string::npos);
    store.insert(end, std::string("  <system id=\"_") + kOnlineId +
                          "\" conntype=\"ethernet\" parent=\"_00000000-0000-0000-0000-000000000000\">\n"
                          "    <name>Online system</name>\n"
                          "    <ethernetparam><ipaddr>127.0.0.1</ipaddr></ethernetparam>\n  </system>\n");
    std::ofstream(tessavo() + "/ZLT/systems.xml") << store;
    // Every right for the program, as a system answers its administrator.
    std::ofstream(home_ + "/rights.script") << "1010 000000010102030400000012ffffffffffffffff\n";
    ASSERT_TRUE(simulator_.start(BUILD_DIR "/bin/telsim",
                                 {"--mode", "routines", "--versions", "10-15", "--db", home_ + "/telsim", "--country",
                                  "49", "--language", "1", "--base", "10", "--systype", "1", "--script",
                                  home_ + "/rights.script"}))
        << simulator_.error();
    telvorpc::testing::set_portmapper_ports(simulator_.pmap_udp(), simulator_.pmap_udp());
    // The service's pause before it ends a connection passes at once.
    telvorpc::testing::set_sleeper([](std::chrono::milliseconds) {});
    // The quick info the system shows after logon is turned off, as the user has it.
    reg::store().set_value(reg::Hive::CurrentUser,
                           std::string(reg::kRoot) + "\\SystemManager\\Systems\\{" + kOnlineId + "}", "QuickInfo",
                           reg::Value::string("0"));
    scope_ = std::make_unique<platform::ui::HostScope>(drawing_host_);
  }
  void TearDown() override {
    scope_.reset();
    simulator_.stop();
    telvorpc::testing::reset_rpc_state();
    reg::set_store(nullptr);
    // The manager holds its lock until it ends.
    const int fd = ::open((home_ + "/run/frvsignon/lock").c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      ::flock(fd, LOCK_EX);
      ::close(fd);
    }
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "OSTIVA_MODULE_DIR",
                             "OSTIVA_DATA_DIR", "FRVSIGNOND"})
      ::unsetenv(name);
    // What a module writes back when it unloads at the process's end goes to a store of the
    // process's own, not the hive in the user's home.
    reg::set_store(reg::make_memory_store());
    if (!home_.empty()) platform::remove_tree(home_);
  }

  std::string tessavo() const { return zlt::testing::tessavo_folder(home_); }

  std::string home_;
  peers::TelsimProcess simulator_;
  platform::qtui::QtHost drawing_host_;
  std::unique_ptr<platform::ui::HostScope> scope_;
};

constexpr platform::com::CLSID kTelvo15Online = platform::com::make_guid("A30714B6-06BD-11D3-AD86-00E02935D8C8");

// Objects beyond the factory defaults, made alike on either side through the service interface
// of release 6.2 (so over the later interfaces' procedures online): a second frame with a DECT
// module and a SIP provider. Each creation's answer is noted, to be compared.
void seed_objects(telvo::ITelvo15* s, std::vector<std::string>& answers) {
  vs_bginfo3_t up0{};
  zlt::testing::make_up0_in_second_frame(s, up0);
  answers.push_back("DECT module " + std::to_string(up0.ebplnr));
  vs_sipproviderinfo3_t* provider = nullptr;
  HRESULT hr = s->sipproviderinfo3_default(&provider);
  answers.push_back("provider default " + std::to_string(hr));
  if (provider) {
    std::snprintf(provider->name.sipprovidername, sizeof provider->name.sipprovidername, "Carrier");
    std::snprintf(provider->domain.domainname, sizeof provider->domain.domainname, "sip.example.net");
    vs_sipproviderinfo3_t* made = nullptr;
    answers.push_back("provider " + std::to_string(s->sipprovider3_create(provider, &made)));
    platform::com::CoTaskMemFree(made);
    platform::com::CoTaskMemFree(provider);
  }
}

bool has_row(const std::vector<std::string>& rows, const std::string& row) {
  return std::find(rows.begin(), rows.end(), row) != rows.end();
}

TEST_F(OnlineOfflineWalkTest, EveryFolderOfTheSystemListsTheSameRowsOnlineAsOfflineFromOneSeed) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  peers::LoginPeer peer({.password = kPassword});  // release 6.2
  zlt::BrowserApp app;
  zlt::Frames frames{app};
  zlt::Browser* browser = zlt::testing::open_root(app);
  ASSERT_NE(browser, nullptr);
  auto window = zlt::testing::window_of(frames, browser);
  // The login peer listens on a port of its own.
  platform::com::ComPtr<systems::ISystemStore2> store;
  ASSERT_EQ(platform::com::CoCreateInstance(systems::CLSID_SystemStore, nullptr, platform::com::CLSCTX_ALL,
                                            systems::ISystemStore2::iid, store.put_void()),
            S_OK);
  platform::com::ComPtr<systems::ISystem> online;
  platform::com::GUID id = platform::com::make_guid(kOnlineId);
  ASSERT_EQ(store->GetSystem(&id, online.put()), S_OK);
  ASSERT_EQ(online.as<systems::ISystem3>()->SetPort(systems::LoginPort, peer.port()), S_OK);

  auto current = [&] {
    const auto* at = reinterpret_cast<const uint8_t*>(browser->current());
    return std::vector<uint8_t>(at, at + platform::shell::idlist_size(browser->current()));
  };
  // Each folder below the shown one by its path: its rows, every cell of each.
  using Rows = std::vector<std::string>;
  std::function<void(const std::string&, std::map<std::string, Rows>&)> walk = [&](const std::string& path,
                                                                                  std::map<std::string, Rows>& out) {
    const auto rows = window.list_rows();
    Rows& cells = out[path];
    for (const std::string& row : rows) {
      std::string line;
      for (const std::string& cell : window.list_row_cells(row)) line += (line.empty() ? "" : " | ") + cell;
      cells.push_back(line);
    }
    zlt::TreeNode* node = browser->tree().find(browser->current());
    std::vector<std::string> subs;
    if (node && platform::com::SUCCEEDED(browser->tree().expand(*node)))
      for (const auto& child : node->children) subs.push_back(child->name);
    const auto here = current();
    for (const std::string& sub : subs) {
      if (!has_row(rows, sub)) continue;
      if (window.double_click_list_row(sub) && current() != here) {
        walk(path + " > " + sub, out);
        window.press_key("Backspace");
      }
      window.forget_answers();
      if (current() != here) {
        ADD_FAILURE() << "back from " << path << " > " << sub << " came to " << window.title();
        return;
      }
    }
  };

  // The offline system's database is made when it is first opened; then the same objects go
  // into both databases.
  ASSERT_TRUE(window.double_click_list_row("Offline system"));
  window.press_key("Backspace");
  const std::string catalogue = zlt::testing::read_file(tessavo() + "/ZLT/systems.xml");
  const size_t at = catalogue.find("<system id=\"_");
  ASSERT_NE(at, std::string::npos);
  std::vector<std::string> made_offline, made_online;
  zlt::testing::in_offline_session_of<telvo::ITelvo15>(tessavo() + "/{" + catalogue.substr(at + 13, 36) + "}", 15,
                                                       [&](telvo::ITelvo15* s) { seed_objects(s, made_offline); }, "10");
  {
    platform::com::ComPtr<telvo::ITelvo15> server;
    ASSERT_EQ(platform::com::CoCreateInstance(kTelvo15Online, nullptr, platform::com::CLSCTX_ALL, telvo::ITelvo15::iid,
                                              server.put_void()),
              S_OK);
    telvo::TELVOSESSION2 session{};
    std::snprintf(session.szHostName, sizeof session.szHostName, "127.0.0.1");
    session.uTelvoVersion = 15;
    session.uCountry = 49;
    session.uLanguage = 1;
    std::memcpy(session.szBaseNum, "10", 2);
    session.uSystemType = 1;
    ASSERT_EQ(server->OpenSession2(&session), S_OK);
    seed_objects(server.get(), made_online);
    EXPECT_EQ(server->CloseSession(), S_OK);
  }
  EXPECT_EQ(made_online, made_offline);
  std::printf("made on both sides: %s\n", ::testing::PrintToString(made_offline).c_str());

  std::map<std::string, Rows> offline, on;
  ASSERT_TRUE(window.double_click_list_row("Offline system"));
  walk("", offline);
  window.press_key("Backspace");
  bool asked = false;
  window.handle_modal([&](platform::qtui::testing::ModalWindow& w) {
    asked = true;
    EXPECT_TRUE(w.type("", "Admin"));
    EXPECT_TRUE(w.type("", kPassword));
    EXPECT_TRUE(w.press("OK"));
  });
  ASSERT_TRUE(window.double_click_list_row("Online system"));
  ASSERT_TRUE(asked) << "the login dialog";
  walk("", on);

  // The folders compared, and where the two differ.
  std::vector<std::string> differences, live;
  std::printf("\nFolders of release 6.2 compared online and offline (rows offline / online):\n");
  std::map<std::string, int> paths;
  for (const auto& [path, rows] : offline) paths[path] |= 1;
  for (const auto& [path, rows] : on) paths[path] |= 2;
  size_t same = 0;
  std::map<const LiveOnly*, std::array<int, 2>> matched;  // rows set aside offline, online
  for (const auto& entry : paths) {
    const std::string& path = entry.first;
    const int where = entry.second;
    const std::string name = path.empty() ? "" : path.substr(3);
    if (name == kWebPages) {
      live.push_back(name + ": online the applications of the system's own portal, offline the local web "
                            "configurator's");
      continue;
    }
    // The rows that only a running system has are set aside on both sides.
    auto compared = [&](const std::map<std::string, Rows>& side, int bit) {
      Rows out;
      if (!(where & bit)) return out;
      const Rows& rows = side.at(path);
      for (size_t i = 0; i < rows.size(); ++i) {
        const std::string& r = rows[i];
        const std::string first = r.substr(0, r.find(" | "));
        const LiveOnly* l = live_row(name, rows, i);
        if (l) ++matched[l][bit - 1];
        const std::string inside = (name.empty() ? "" : name + " > ") + first;
        if (l || std::find(kOnlineFolders.begin(), kOnlineFolders.end(), inside) != kOnlineFolders.end())
          live.push_back((name.empty() ? "(system)" : name) + " row \"" + first + "\" " +
                         (bit == 1 ? "offline" : "online") + ": " + (l ? l->why : "listed for online systems only"));
        else
          out.push_back(r);
      }
      return out;
    };
    const Rows a = compared(offline, 1), b = compared(on, 2);
    // A folder of online systems holds online what a new system holds.
    const bool only_online = online_folder(name) != nullptr;
    Rows names;
    for (const std::string& r : b) names.push_back(r.substr(0, r.find(" | ")));
    const auto found = new_system_rows().find(name);
    const Rows held = found == new_system_rows().end() ? Rows{} : found->second;
    const bool alike = only_online ? where == 2 && names == held : where == 3 && a == b;
    std::printf("  %-60s %4zu / %4zu%s\n", name.empty() ? "(system)" : name.c_str(), a.size(), b.size(),
                only_online  ? "  listed for online systems only"
                : where != 3 ? (where == 1 ? "  offline only" : "  online only")
                             : (a == b ? "" : "  differ"));
    if (alike) {
      ++same;
      continue;
    }
    std::string what = (name.empty() ? "(system)" : name) + ":";
    for (const std::string& r : a)
      if (!has_row(b, r)) what += "\n    offline only: " + r;
    for (const std::string& r : b)
      if (!has_row(a, r)) what += "\n    online only: " + r;
    if (only_online) what += "\n    a new system holds: " + ::testing::PrintToString(held);
    if (only_online && where != 2) what += " folder listed offline";
    if (!only_online && where != 3) what += where == 1 ? " folder offline only" : " folder online only";
    differences.push_back(what);
  }
  for (const LiveOnly& l : kLiveOnly) {
    if (std::string(l.why).rfind("online only", 0) != 0) continue;
    EXPECT_EQ(matched[&l][0], 0) << l.folder << " > " << l.row << " offline";
    EXPECT_EQ(matched[&l][1], 1) << l.folder << " > " << l.row << " online";
  }
  // The region is the one the system's version record gives, its language the system record's.
  EXPECT_TRUE(has_row(on.at(" > Allgemeine Daten"), "Region / Sprache: | Deutschland / Deutsch"))
      << ::testing::PrintToString(on.at(" > Allgemeine Daten"));
  std::printf("%zu folders, %zu alike; set aside as the running system's own:\n", paths.size(), same);
  for (const std::string& l : live) std::printf("  %s\n", l.c_str());
  EXPECT_GT(paths.size(), 20u);
  EXPECT_TRUE(differences.empty()) << ::testing::PrintToString(differences);
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  EXPECT_EQ(store->DisconnectAllSystems(1, 0, 0), S_OK);
}

// The files and backups the running system keeps, as a person reads them in the window: the
// quick info after logon with the flash card in bytes and no maintenance logged, a file put into
// the simulator's folder with its size in bytes and its own date, a backup with the date its
// description gives.
TEST_F(OnlineOfflineWalkTest, TheFileSystemAndBackupFoldersShowWhatTheSystemKeeps) {
  namespace fs = std::filesystem;
  const fs::path files = home_ + "/telsim/files";
  auto put = [](const fs::path& p, const std::string& bytes, time_t mtime) {
    std::ofstream(p, std::ios::binary) << bytes;
    fs::last_write_time(p, fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(mtime)));
  };
  put(files / "ide/var/errorlog.dat", std::string(1000, 'e'), 1700000000);  // 14 Nov 2023, 22:13:20 UTC
  fs::create_directories(files / "ide/backup/Montag");
  put(files / "ide/backup/Montag/backup.ini",
      "[neutral]\nlabel=Montag\ntype=1\ncomment=vor dem Umbau\ndate=1700000100\n", 1700000100);

  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  peers::LoginPeer peer({.password = kPassword});
  zlt::BrowserApp app;
  zlt::Frames frames{app};
  zlt::Browser* browser = zlt::testing::open_root(app);
  ASSERT_NE(browser, nullptr);
  auto window = zlt::testing::window_of(frames, browser);
  platform::com::ComPtr<systems::ISystemStore2> store;
  ASSERT_EQ(platform::com::CoCreateInstance(systems::CLSID_SystemStore, nullptr, platform::com::CLSCTX_ALL,
                                            systems::ISystemStore2::iid, store.put_void()),
            S_OK);
  platform::com::ComPtr<systems::ISystem> online;
  platform::com::GUID id = platform::com::make_guid(kOnlineId);
  ASSERT_EQ(store->GetSystem(&id, online.put()), S_OK);
  ASSERT_EQ(online.as<systems::ISystem3>()->SetPort(systems::LoginPort, peer.port()), S_OK);
  reg::store().set_value(reg::Hive::CurrentUser,
                         std::string(reg::kRoot) + "\\SystemManager\\Systems\\{" + kOnlineId + "}", "QuickInfo",
                         reg::Value::string("1"));
  std::vector<std::string> quick_info;
  window.handle_modal([&](platform::qtui::testing::ModalWindow& w) {
    EXPECT_TRUE(w.type("", "Admin"));
    EXPECT_TRUE(w.type("", kPassword));
    EXPECT_TRUE(w.press("OK"));
  });
  window.handle_modal([&](platform::qtui::testing::ModalWindow& w) {
    quick_info = w.visible_texts();
    EXPECT_TRUE(w.press("OK"));
  });
  ASSERT_TRUE(window.double_click_list_row("Online system"));
  // 512 MiB, of which the two files take less than one MB.
  EXPECT_TRUE(has_row(quick_info, "536 MB von 536 MB (99%) verfügbar")) << ::testing::PrintToString(quick_info);
  EXPECT_TRUE(has_row(quick_info, "Keine dokumentierte Wartung")) << ::testing::PrintToString(quick_info);

  auto cells = [&](const std::string& row) {
    std::string line;
    for (const std::string& cell : window.list_row_cells(row)) line += (line.empty() ? "" : " | ") + cell;
    return line;
  };
  ASSERT_TRUE(window.double_click_list_row("Dateisystem"));
  ASSERT_TRUE(window.double_click_list_row("ide"));
  ASSERT_TRUE(window.double_click_list_row("var"));
  EXPECT_EQ(window.list_rows(), std::vector<std::string>{"errorlog.dat"});
  EXPECT_EQ(cells("errorlog.dat"), "errorlog.dat | 1000 Bytes | Datei | 14.11.23 22:13:20");
  for (int up = 0; up < 3; ++up) window.press_key("Backspace");

  ASSERT_TRUE(window.double_click_list_row("Datensicherung"));
  EXPECT_EQ(window.list_rows(), std::vector<std::string>{"Montag"});
  const std::string backup = cells("Montag");
  EXPECT_NE(backup.find("vor dem Umbau"), std::string::npos) << backup;
  EXPECT_NE(backup.find("14.11.23"), std::string::npos) << backup;
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  EXPECT_EQ(store->DisconnectAllSystems(1, 0, 0), S_OK);
}

}  // namespace online_walk
