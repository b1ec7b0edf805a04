// The network-connection sheet in the real window, in German, on the test catalogue's offline
// system of release 6.2 (its real offline database): the TFTP server chosen on the TFTP page
// of a connection, a server of the system or "Extern" with a typed address, is what a second
// program reads and what the sheet opened again shows; so is a packet size of a codec page, and
// the monitoring time of one connection and of several opened together.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "offline_session.h"
#include "platform/com/runtime.h"
#include "qtui/render.h"
#include "window_test_support.h"

namespace {

namespace com = platform::com;
using com::S_OK;
using platform::qtui::testing::ModalWindow;
using zlt::testing::WindowDriver;

template <size_t N>
std::string text(const char (&f)[N]) {
  return std::string(f, strnlen(f, N));
}
template <size_t N>
void put(char (&f)[N], const std::string& value) {
  std::memset(f, 0, N);
  std::memcpy(f, value.data(), std::min(N, value.size()));
}

// The size and time of each file below a folder, by name: a write shows as a change of them.
using Prints = std::map<std::string, std::pair<uintmax_t, long long>>;
Prints prints_below(const std::string& dir) {
  Prints out;
  std::error_code e;
  for (const auto& f : std::filesystem::recursive_directory_iterator(dir, e))
    if (f.is_regular_file(e))
      out[f.path().filename().string()] = {f.file_size(e), f.last_write_time(e).time_since_epoch().count()};
  return out;
}

// What the TFTP page shows: the server list's entry, the address and whether it takes typing.
struct TftpShown {
  std::string server, address;
  bool address_open = false;
};
TftpShown shown_on(const ModalWindow& m) {
  TftpShown shown;
  // The address control shows as its four fields, the first beside its label.
  const auto fields = m.fields();
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name == "TFTP-Server:") shown.server = fields[i].value;
    if (fields[i].name != "IP-Adresse:" || i + 4 > fields.size()) continue;
    for (size_t k = i; k < i + 4; ++k) shown.address += (k > i ? "." : "") + fields[k].value;
    shown.address_open = fields[i].enabled && fields[i].editable;
  }
  return shown;
}

class NcWindowTest : public zlt::testing::WindowTest {
 protected:
  static void SetUpTestSuite() {
    WindowTest::SetUpTestSuite();
    use_module_directory_of(NODEDLG_PATH);
  }
  void SetUp() override {
    start("frvnodedlg-window", /*hive_files=*/true);
    register_modules(
        {LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, LAN_PATH, NODEDLG_PATH});
    use_drawing_host();
  }
  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_release62_session(zlt::testing::head_office_62_database(data_), body);
  }

  // The system's proposal of a new connection named `name` on the controller in 1/17.
  static void propose_on_controller(telvo::ITelvo15* s, const std::string& name, vs_ncinfo3_t& in) {
    vs_ncinfo3_t* proposal = nullptr;
    ASSERT_EQ(s->ncinfo3_default(&proposal), S_OK);
    in = *proposal;
    com::CoTaskMemFree(proposal);
    put(in.name.ncname, name);
    in.sbg.r = 1;
    in.sbg.e = 17;
  }

  // A connection on the controller in 1/17 whose DNS server and TFTP server are external, made
  // by a second program; the name of the controller's TFTP server and its address.
  vs_id_t make_connection(const char* name, std::string& server, std::string& address) {
    vs_id_t id{};
    in_own_session([&](telvo::ITelvo15* s) {
      vs_ncinfo3_t in{};
      ASSERT_NO_FATAL_FAILURE(propose_on_controller(s, name, in));
      put(in.dns1.ipaddr, "10.0.0.1");
      put(in.tftpipadr.ipaddr, "10.0.0.9");
      in.tftpid = vs_id_t{};
      vs_ncinfo3_t* made = nullptr;
      ASSERT_EQ(s->nc_create3(&in, &made), S_OK);
      id = made->ncid;
      com::CoTaskMemFree(made);
      vs_bglist_t* modules = nullptr;
      vs_bgmask2_t mask{0x202003, 3};
      ASSERT_EQ(s->bglist_get2(mask, &modules), S_OK);
      vs_id_t controller{};
      for (u_int i = 0; i < modules->vs_bglist_t_len; ++i)
        if (modules->vs_bglist_t_val[i].r == 1 && modules->vs_bglist_t_val[i].e == 17)
          controller = modules->vs_bglist_t_val[i].bgid;
      zlt::testing::free_list_answer(modules);
      vs_id_t* tftp = nullptr;
      ASSERT_EQ(s->tftpid_get(controller, &tftp), S_OK);
      vs_tftpinfo_t* info = nullptr;
      ASSERT_EQ(s->tftpinfo_get(*tftp, &info), S_OK);
      server = text(info->name.tftpname);
      address = text(info->ipaddr.ipaddr);
      com::CoTaskMemFree(tftp);
      com::CoTaskMemFree(info);
    });
    return id;
  }
  // The connection's TFTP server and address as the system holds them.
  std::string stored_tftp(const vs_id_t& id) {
    std::string out;
    in_own_session([&](telvo::ITelvo15* s) {
      vs_ncinfo4_t* r = nullptr;
      ASSERT_EQ(s->ncinfo4_get(id, &r), S_OK);
      uint32_t tftpid = 0;
      std::memcpy(&tftpid, r->ncinfo2.tftpid.id, 4);
      out = (tftpid ? "server " : "none ") + text(r->ncinfo2.tftpipadr.ipaddr);
      com::CoTaskMemFree(r);
    });
    return out;
  }

  // Row 0 of the connection's external codec table as the system holds it: codec and packet size.
  std::pair<int, int> stored_external_codec(const vs_id_t& id) {
    std::pair<int, int> out{-1, -1};
    in_own_session([&](telvo::ITelvo15* s) {
      vs_ncinfo4_t* r = nullptr;
      ASSERT_EQ(s->ncinfo4_get(id, &r), S_OK);
      out = {static_cast<int>(r->codecinfo_extern[0].codec), r->codecinfo_extern[0].packetsize};
      com::CoTaskMemFree(r);
    });
    return out;
  }

  // The connection's sheet opened by the row's Properties; `script` runs on its TFTP page, then
  // OK. What the page showed as it opened.
  TftpShown on_tftp_page(WindowDriver& w, const std::string& row, const std::function<void(ModalWindow&)>& script) {
    TftpShown shown;
    w.handle_modal([&](ModalWindow& m) {
      const std::vector<std::string> pages = m.pages();
      const auto at = std::find(pages.begin(), pages.end(), "TFTP");
      ASSERT_NE(at, pages.end()) << ::testing::PrintToString(pages);
      ASSERT_TRUE(m.select_page(static_cast<int>(at - pages.begin())));
      shown = shown_on(m);
      script(m);
      m.press_sheet("ok");
      EXPECT_FALSE(m.open());
    });
    EXPECT_TRUE(w.context_menu(row, "Eigenschaften")) << ::testing::PrintToString(w.list_rows());
    return shown;
  }
};

TEST_F(NcWindowTest, TheTftpServerChosenIsStoredAndShownAgain) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  std::string server, address;
  const vs_id_t id = make_connection("Filiale", server, address);
  ASSERT_FALSE(server.empty());
  ASSERT_EQ(address, "127.0.0.1");
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
  for (const char* step : {"Branch offices", "Head office 6.2 (offline)", "Netzwerk", "Verbindungen"})
    ASSERT_TRUE(w.double_click_list_row(step)) << step << ": " << ::testing::PrintToString(w.list_rows());

  // The system's server chosen shows its address, greyed; "Extern" chosen again gives back the
  // external address. The server is stored by its address.
  TftpShown shown = on_tftp_page(w, "Filiale", [&](ModalWindow& m) {
    ASSERT_TRUE(m.choose_combo_entry(server));
    const TftpShown chosen = shown_on(m);
    EXPECT_EQ(chosen.address + (chosen.address_open ? " open" : " greyed"), address + " greyed");
    ASSERT_TRUE(m.choose_combo_entry("Extern"));
    EXPECT_EQ(shown_on(m).address, "10.0.0.9");
    ASSERT_TRUE(m.choose_combo_entry(server));
  });
  EXPECT_EQ(shown.server + " " + shown.address, "Extern 10.0.0.9");
  EXPECT_EQ(stored_tftp(id), "server " + address);

  // Opened again: that server. "Extern" chosen leaves the system's address behind, so that OK
  // stores an external server.
  shown = on_tftp_page(w, "Filiale", [&](ModalWindow& m) { ASSERT_TRUE(m.choose_combo_entry("Extern")); });
  EXPECT_EQ(shown.server + " " + shown.address, server + " " + address);
  EXPECT_FALSE(shown.address_open);
  EXPECT_EQ(stored_tftp(id), "none 0.0.0.0");

  // An address typed, then a server of the system chosen and "Extern" again: the typed address
  // is back, and OK stores it.
  shown = on_tftp_page(w, "Filiale", [&](ModalWindow& m) {
    ASSERT_TRUE(m.type_address("10.0.0.7"));
    ASSERT_TRUE(m.choose_combo_entry(server));
    EXPECT_EQ(shown_on(m).address, address);
    ASSERT_TRUE(m.choose_combo_entry("Extern"));
    EXPECT_EQ(shown_on(m).address + (shown_on(m).address_open ? " open" : " greyed"), "10.0.0.7 open");
  });
  EXPECT_EQ(shown.server + " " + shown.address, "Extern 0.0.0.0");
  EXPECT_TRUE(shown.address_open);
  EXPECT_EQ(stored_tftp(id), "none 10.0.0.7");
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

// A packet size chosen on the external codec page is what a second program reads and is written
// to the database's run files. A codec chosen anew brings its list of sizes with the first taken,
// so a codec set back to G.711 holds 10 ms, not the 20 it had: choosing 10 then writes nothing.
TEST_F(NcWindowTest, ThePacketSizeChosenIsStoredAndACodecChosenAgainTakesItsFirstSize) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  std::string server, address;
  const vs_id_t id = make_connection("Filiale", server, address);
  ASSERT_EQ(stored_external_codec(id), std::make_pair(1, 20));
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
  for (const char* step : {"Branch offices", "Head office 6.2 (offline)", "Netzwerk", "Verbindungen"})
    ASSERT_TRUE(w.double_click_list_row(step)) << step << ": " << ::testing::PrintToString(w.list_rows());
  const std::string run = zlt::testing::head_office_62_database(data_) + "/recstore/dbx/run";
  auto on_codec_page = [&](const std::function<void(ModalWindow&)>& script) {
    std::string shown;
    w.handle_modal([&](ModalWindow& m) {
      const std::vector<std::string> pages = m.pages();
      const auto at = std::find(pages.begin(), pages.end(), "Ext. Codec");
      ASSERT_NE(at, pages.end()) << ::testing::PrintToString(pages);
      ASSERT_TRUE(m.select_page(static_cast<int>(at - pages.begin())));
      const auto fields = m.fields();
      ASSERT_GE(fields.size(), 3u);
      shown = fields[1].value + " " + fields[2].value;  // row 1's codec and packet size
      script(m);
      m.press_sheet("ok");
      EXPECT_FALSE(m.open());
    });
    EXPECT_TRUE(w.context_menu("Filiale", "Eigenschaften")) << ::testing::PrintToString(w.list_rows());
    return shown;
  };

  Prints before = prints_below(run);
  EXPECT_EQ(on_codec_page([](ModalWindow& m) { ASSERT_TRUE(m.choose_combo_entry("10")); }), "G.711 A-law 20");
  EXPECT_EQ(stored_external_codec(id), std::make_pair(1, 10));
  EXPECT_NE(prints_below(run)["dbx.d01"], before["dbx.d01"]);

  EXPECT_EQ(on_codec_page([](ModalWindow& m) { ASSERT_TRUE(m.choose_combo_entry("20")); }), "G.711 A-law 10");
  EXPECT_EQ(stored_external_codec(id), std::make_pair(1, 20));
  // The codec moved on and back, in two sheets as a person may: G.711 again with its first size.
  on_codec_page([](ModalWindow& m) { ASSERT_TRUE(m.choose_combo_entry("G.729")); });
  EXPECT_EQ(stored_external_codec(id).first, 4);
  EXPECT_EQ(on_codec_page([](ModalWindow& m) { ASSERT_TRUE(m.choose_combo_entry("G.711 A-law")); }), "G.729 10");
  EXPECT_EQ(stored_external_codec(id), std::make_pair(1, 10));
  before = prints_below(run);
  EXPECT_EQ(on_codec_page([](ModalWindow& m) { ASSERT_TRUE(m.choose_combo_entry("10")); }), "G.711 A-law 10");
  EXPECT_EQ(prints_below(run)["dbx.d01"], before["dbx.d01"]);
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

// The monitoring time on the General page of one connection and of several opened together.
class NcMonitoringTest : public NcWindowTest {
 protected:
  // Connections made by a second program on the controller in 1/17, each with its name and its
  // monitoring time in minutes (0: not monitored).
  std::vector<vs_id_t> make(const std::vector<std::pair<std::string, int>>& connections) {
    std::vector<vs_id_t> ids;
    in_own_session([&](telvo::ITelvo15* s) {
      for (const auto& [name, minutes] : connections) {
        vs_ncinfo3_t in{};
        ASSERT_NO_FATAL_FAILURE(propose_on_controller(s, name, in));
        in.ttl = minutes;
        vs_ncinfo3_t* made = nullptr;
        ASSERT_EQ(s->nc_create3(&in, &made), S_OK) << name;
        ids.push_back(made->ncid);
        com::CoTaskMemFree(made);
      }
    });
    return ids;
  }
  // Each connection's name and monitoring time as the system holds them, read in a session of
  // its own: "Filiale 5".
  std::vector<std::string> stored(const std::vector<vs_id_t>& ids) {
    std::vector<std::string> out;
    in_own_session([&](telvo::ITelvo15* s) {
      for (const vs_id_t& id : ids) {
        vs_ncinfo4_t* r = nullptr;
        ASSERT_EQ(s->ncinfo4_get(id, &r), S_OK);
        out.push_back(text(r->ncinfo2.name.ncname) + " " + std::to_string(r->ncinfo2.ttl));
        com::CoTaskMemFree(r);
      }
    });
    return out;
  }
  // The General page's monitoring box and the minutes beside it as shown ("[x] 5"; "[-] " for
  // times that differ), with the fields' names.
  struct Monitoring {
    std::string shown, box, minutes;
  };
  static Monitoring monitoring_of(const ModalWindow& m) {
    const auto fields = m.fields();
    for (size_t i = 0; i + 1 < fields.size(); ++i)
      if (fields[i].kind == "check" && fields[i].name.find("Verfügbarkeitsüberwachung") != std::string::npos)
        return {fields[i].value + " " + fields[i + 1].value, fields[i].name, fields[i + 1].name};
    return {"no monitoring box", "", ""};
  }
  // The connections' folder opened in a new window, every row named `row` selected (a click, then
  // Ctrl+clicks) and their sheet opened by Properties: `script` runs on its General page, then
  // OK, which must close it.
  void on_general_page(const std::string& row, const std::function<void(ModalWindow&, WindowDriver&)>& script) {
    zlt::testing::RootWindow root;
    WindowDriver& w = root.window;
    for (const char* step : {"Branch offices", "Head office 6.2 (offline)", "Netzwerk", "Verbindungen"})
      ASSERT_TRUE(w.double_click_list_row(step)) << step << ": " << ::testing::PrintToString(w.list_rows());
    const std::vector<std::string> rows = w.list_rows();
    size_t selected = 0;
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i] == row) ASSERT_TRUE(w.click_list_row_at(static_cast<int>(i), selected++ ? "Ctrl" : ""));
    ASSERT_EQ(w.selected_rows(), std::vector<std::string>(selected, row)) << ::testing::PrintToString(rows);
    bool ran = false;
    w.handle_modal([&](ModalWindow& m) {
      ran = true;
      EXPECT_EQ(m.current_page(), 0);
      script(m, w);
      m.press_sheet("ok");
      if (m.open()) {
        ADD_FAILURE() << "the sheet stayed open after OK: " << m.box_text();
        m.press_sheet("cancel");
      }
    });
    EXPECT_TRUE(w.context_menu(row, "Eigenschaften"));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
  }
  // OK refused on the sheet: the text of the box that says why (answered with OK); "" when the
  // sheet closed instead.
  static std::string refusal_of_ok(ModalWindow& m, WindowDriver& w) {
    std::string box;
    w.handle_modal([&](ModalWindow& b) {
      box = b.box_text();
      b.press("OK");
    });
    m.press_sheet("ok");
    if (!m.open()) return "";
    return box;
  }
  // The box's clicks, each with what the page shows then: "[ ] 0 | [x] 0".
  static std::string clicked(ModalWindow& m, int clicks) {
    std::string out;
    for (int i = 0; i < clicks; ++i) {
      EXPECT_TRUE(m.click_field(monitoring_of(m).box));
      out += (i ? " | " : "") + monitoring_of(m).shown;
    }
    return out;
  }
};

// One connection: the monitoring turned on and minutes typed, minutes typed over the ones it
// had, the monitoring turned off (the box is on or off, never "various"). OK stores what the
// page then shows.
TEST_F(NcMonitoringTest, TheMonitoringTimeSetOnTheGeneralPageIsStored) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  struct Case {
    const char* name;
    int before;
    const char* shown;  // as the page opened
    int clicks;
    const char* clicked;
    const char* typed;  // over the minutes, or nullptr
    const char* after;
  };
  const Case cases[] = {
      {"Filiale A", 0, "[ ] 0", 1, "[x] 0", "12", "Filiale A 12"},
      {"Filiale B", 5, "[x] 5", 0, "", "30", "Filiale B 30"},
      {"Filiale C", 5, "[x] 5", 3, "[ ] 0 | [x] 0 | [ ] 0", nullptr, "Filiale C 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<vs_id_t> ids = make({{c.name, c.before}});
    on_general_page(c.name, [&](ModalWindow& m, WindowDriver&) {
      EXPECT_EQ(monitoring_of(m).shown, c.shown);
      EXPECT_EQ(clicked(m, c.clicks), c.clicked);
      if (c.typed) ASSERT_TRUE(m.type_field(monitoring_of(m).minutes, c.typed));
    });
    EXPECT_EQ(stored(ids), std::vector<std::string>{c.after});
  }
}

// Two connections named alike opened together, the name typed over on the General page (the
// monitoring left alone), OK: both take the name; where their monitoring times differ (the
// page shows none) each keeps its own, where they are the same the one shown is kept.
TEST_F(NcMonitoringTest, TwoConnectionsKeepTheirMonitoringTimesWhenTheNameIsChanged) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  struct Case {
    const char* name;
    int first, second;
    const char* shown;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"Filiale A", 5, 9, "[-] ", {"Lager A 5", "Lager A 9"}},
      {"Filiale B", 0, 9, "[-] ", {"Lager B 0", "Lager B 9"}},
      {"Filiale C", 7, 7, "[x] 7", {"Lager C 7", "Lager C 7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<vs_id_t> ids = make({{c.name, c.first}, {c.name, c.second}});
    const std::string renamed = "Lager " + std::string(c.name).substr(8);
    on_general_page(c.name, [&](ModalWindow& m, WindowDriver&) {
      EXPECT_EQ(monitoring_of(m).shown, c.shown);
      ASSERT_TRUE(m.type_field("Name:", renamed));
    });
    EXPECT_EQ(stored(ids), c.after);
  }
}

// Two connections with times of their own (5 and 9 minutes), the monitoring set on their
// General page: a click takes the box from "various" to off and it stays on or off; off goes to
// both. Turned on, it wants minutes; minutes out of range are refused; the sheet stays open with
// nothing written until the minutes typed then go to both.
TEST_F(NcMonitoringTest, AMonitoringTimeSetOverTimesThatDifferIsCheckedAndGoesToBoth) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  const std::string range = "als Zahl von 0 bis 71582788 ein.", needed = "eingeschaltet: Bitte geben Sie ihre Minuten";
  struct Case {
    const char* name;
    int clicks;
    const char* clicked;
    const char* typed;    // over the minutes before the first OK, or nullptr
    std::string refused;  // part of the box the first OK brings, "" for none
    const char* then;     // typed over the minutes after the refusal
    int after;
  };
  const Case cases[] = {
      {"Filiale A", 3, "[ ] 0 | [x] 0 | [ ] 0", nullptr, "", nullptr, 0},
      {"Filiale B", 2, "[ ] 0 | [x] 0", nullptr, needed, "15", 15},
      {"Filiale C", 0, "", "99999999999", range, "20", 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<vs_id_t> ids = make({{c.name, 5}, {c.name, 9}});
    on_general_page(c.name, [&](ModalWindow& m, WindowDriver& w) {
      EXPECT_EQ(monitoring_of(m).shown, "[-] ");
      EXPECT_EQ(clicked(m, c.clicks), c.clicked);
      if (c.typed) ASSERT_TRUE(m.type_field(monitoring_of(m).minutes, c.typed));
      if (c.refused.empty()) return;
      const std::string box = refusal_of_ok(m, w);
      EXPECT_NE(box.find(c.refused), std::string::npos) << box;
      ASSERT_TRUE(m.open());
      EXPECT_EQ(stored(ids), (std::vector<std::string>{std::string(c.name) + " 5", std::string(c.name) + " 9"}));
      ASSERT_TRUE(m.type_field(monitoring_of(m).minutes, c.then));
    });
    const std::string after = std::string(c.name) + " " + std::to_string(c.after);
    EXPECT_EQ(stored(ids), (std::vector<std::string>{after, after}));
  }
}

}  // namespace
