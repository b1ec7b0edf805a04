// The network-connection sheet in the real window, in German, on the test catalogue's offline
// system of release 6.2 (its real offline database): the TFTP server chosen on the TFTP page
// of a connection, a server of the system or "Extern" with a typed address, is what a second
// program reads and what the sheet opened again shows; so is a packet size of a codec page.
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

  // A connection on the controller in 1/17 whose DNS server and TFTP server are external, made
  // by a second program; the name of the controller's TFTP server and its address.
  vs_id_t make_connection(const char* name, std::string& server, std::string& address) {
    vs_id_t id{};
    in_own_session([&](telvo::ITelvo15* s) {
      vs_ncinfo3_t* proposal = nullptr;
      ASSERT_EQ(s->ncinfo3_default(&proposal), S_OK);
      vs_ncinfo3_t in = *proposal;
      com::CoTaskMemFree(proposal);
      put(in.name.ncname, name);
      in.sbg.r = 1;
      in.sbg.e = 17;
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

  shown = on_tftp_page(w, "Filiale", [](ModalWindow& m) { ASSERT_TRUE(m.type_address("10.0.0.7")); });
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

}  // namespace
