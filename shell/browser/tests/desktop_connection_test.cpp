// A network connection as a person handles it in German on the desktop that `scripts/run desktop`
// sets up, once on the system of release 6.2 and once on it turned into release 4.0: Netzwerk >
// Verbindungen, New with what the sheet proposes, OK; the new row's sheet opened by a double
// click, OK without a change (nothing written, no box); changes typed and chosen on later pages,
// OK; the component read back field by field by a second program through the offline service;
// Delete with Yes, and the component is gone from the service too. And a new IP telephone,
// which a new system can place on no connection until one is made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "desktop_home.h"
#include "desktop_test_fixture.h"
#include "offline_session.h"
#include "platform/language.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "qtui/qt_host.h"
#include "qtui/render.h"
#include "service_reads.h"
#include "ui/host.h"
#include "window_test_support.h"
#include "zltbrowser/browser.h"
#include "zltbrowser/frames.h"

namespace {

using platform::com::S_OK;
using platform::qtui::testing::ModalWindow;

struct Release {
  unsigned major, minor, interface_version;
};

std::string text(const char* chars, size_t room) { return std::string(chars, strnlen(chars, room)); }

// What the service holds of one component.
struct Stored {
  std::string name, dns1, dns2, domain, netmask, gateway;
  int ttl = 0;
  vs_voipcodec_t internal_codec{}, external_codec{};
  vs_id_t id{};
};

// Each test sets the desktop up in the machine's locale, its system in the release of the test,
// and then speaks German.
class DesktopConnectionTest : public zlt::testing::FreshDesktopTest<DesktopConnectionTest, ::testing::TestWithParam<Release>> {
 public:
  static constexpr const char* kName = "zlt-desktop-connection";

 protected:
  void prepare_home() override { use_release(GetParam().major, GetParam().minor); }
  bool german() const override { return true; }

  // Every component the service lists, read through the record of the release's interface.
  std::vector<Stored> stored() {
    std::vector<Stored> out;
    zlt::testing::in_offline_session_of<telvo::ITelvo8>(database_, GetParam().interface_version, [&](telvo::ITelvo8* t8) {
      vs_ncsearchfilter2_t all{VS_NCSF2DISCR_NONE, {}};
      vs_cookie_t* cookie = nullptr;
      ASSERT_EQ(t8->ncsearch_begin2(&all, &cookie), S_OK);
      vs_ncsearch_next2_arg_t next{*cookie, 50};
      vs_ncsearchinfo2listinfo_t* batch = nullptr;
      ASSERT_EQ(t8->ncsearch_next2(&next, &batch), S_OK);
      for (u_int i = 0; i < batch->ncinfo2list.vs_ncinfo2list_t_len; ++i) {
        const vs_id_t id = batch->ncinfo2list.vs_ncinfo2list_t_val[i].ncid;
        vs_ncinfo3_t* r = nullptr;
        ASSERT_EQ(t8->ncinfo3_get(id, &r), S_OK);
        out.push_back({text(r->name.ncname, sizeof r->name.ncname), text(r->dns1.ipaddr, 16), text(r->dns2.ipaddr, 16),
                       text(r->dname.domainname, sizeof r->dname.domainname), text(r->netmask.ipaddr, 16),
                       text(r->defgw.ipaddr, 16), r->ttl, r->codecinfo_intern.codec, r->codecinfo_extern.codec, id});
        if (GetParam().interface_version >= 11) {
          // The later record holds the same component as the connection sheet takes it: the
          // head, then ten internal and ten external codec rows, the first of each the stored one.
          platform::com::ComPtr<telvo::ITelvo11> t11;
          ASSERT_EQ(t8->QueryInterface(telvo::ITelvo11::iid, t11.put_void()), S_OK);
          vs_ncinfo4_t* later = nullptr;
          ASSERT_EQ(t11->ncinfo4_get(id, &later), S_OK);
          const auto* bytes = reinterpret_cast<const unsigned char*>(later);
          EXPECT_EQ(std::memcmp(bytes, r, sizeof(vs_ncinfo2_t)), 0);
          vs_codecinfo2_t rows[20];
          std::memcpy(rows, bytes + sizeof(vs_ncinfo2_t), sizeof rows);
          EXPECT_EQ(rows[0].codec, r->codecinfo_intern.codec);
          EXPECT_EQ(rows[0].packetsize, r->codecinfo_intern.packetsize);
          EXPECT_EQ(rows[1].codec, VS_VOIPCODEC_NONE);
          EXPECT_EQ(rows[10].codec, r->codecinfo_extern.codec);
          EXPECT_EQ(rows[10].packetsize, r->codecinfo_extern.packetsize);
          platform::com::CoTaskMemFree(later);
        }
        platform::com::CoTaskMemFree(r);
      }
      platform::com::CoTaskMemFree(batch->ncinfo2list.vs_ncinfo2list_t_val);
      platform::com::CoTaskMemFree(batch->cookie.cookie.cookie_val);
      platform::com::CoTaskMemFree(batch);
      vs_bool_t* ended = nullptr;
      EXPECT_EQ(t8->ncsearch_end(*cookie, &ended), S_OK);
      platform::com::CoTaskMemFree(ended);
      platform::com::CoTaskMemFree(cookie->cookie.cookie_val);
      platform::com::CoTaskMemFree(cookie);
    });
    return out;
  }

  // Every IP device the service lists.
  std::vector<vs_iphwinfo3_t> devices() {
    std::vector<vs_iphwinfo3_t> out;
    zlt::testing::in_offline_session_of<telvo::ITelvo8>(database_, GetParam().interface_version,
                                                        [&](telvo::ITelvo8* t8) { out = zlt::testing::ip_devices(t8); });
    return out;
  }

  // The bytes of every file of the system's database, by name.
  std::map<std::string, std::string> database_files() const {
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(database_))
      if (entry.is_regular_file()) out[entry.path().string()] = zlt::testing::read_file(entry.path().string());
    return out;
  }
};

// Every field of every page of a sheet, "<page> / <field>" to what it shows.
std::map<std::string, std::string> every_field(ModalWindow& w) {
  std::map<std::string, std::string> out;
  const auto pages = w.pages();
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_TRUE(w.select_page(static_cast<int>(i)));
    for (const auto& f : w.fields()) out[pages[i] + " / " + f.name] = f.value;
  }
  return out;
}

// The dotted address that the four fields from `first` of `page` show: the first named by its
// label, the others by their place.
std::string address(std::map<std::string, std::string>& shown, const std::string& page, const std::string& label,
                    int first) {
  std::string out = shown[page + " / " + label];
  for (int i = first + 1; i < first + 4; ++i) out += "." + shown[page + " / #" + std::to_string(i)];
  return out;
}

TEST_P(DesktopConnectionTest, ANewConnectionOpensTakesAChangeReadsBackAndIsDeleted) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  zlt::testing::RootWindow root;
  auto& [app, frames, browser, window] = root;
  for (const char* step : {"Offline system", "Netzwerk", "Verbindungen"})
    ASSERT_TRUE(window.double_click_list_row(step)) << step << ": " << ::testing::PrintToString(window.list_rows());
  const auto rows_before = window.list_rows();
  const size_t components_before = stored().size();

  // New: the sheet with what it proposes, every page shown (the codec pages ask for their
  // candidates), OK.
  std::string title;
  bool closed = false;
  window.handle_modal([&](ModalWindow& w) {
    title = w.title();
    every_field(w);
    w.press_sheet("ok");
    closed = !w.open();
    if (!closed) w.press_sheet("cancel");
  });
  ASSERT_TRUE(window.context_menu("", "Neue Netzwerkverbindung erstellen")) << ::testing::PrintToString(window.last_menu());
  EXPECT_EQ(title, "Eigenschaften der Netzwerkverbindung");
  EXPECT_TRUE(closed) << "OK closes the new connection's sheet";
  ASSERT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  window.press_key("F5");
  std::string row;
  for (const std::string& r : window.list_rows())
    if (std::find(rows_before.begin(), rows_before.end(), r) == rows_before.end()) row = r;
  ASSERT_FALSE(row.empty()) << ::testing::PrintToString(window.list_rows());
  std::vector<Stored> now = stored();
  ASSERT_EQ(now.size(), components_before + 1);
  auto made = std::find_if(now.begin(), now.end(), [&](const Stored& s) { return s.name == row; });
  ASSERT_NE(made, now.end()) << row;
  const vs_id_t id = made->id;

  // Its sheet from its row, every page shown, OK without a change: no box, nothing written.
  std::map<std::string, std::string> shown;
  const auto files = database_files();
  window.handle_modal([&](ModalWindow& w) {
    shown = every_field(w);
    w.press_sheet("ok");
    if (w.open()) w.press_sheet("cancel");
  });
  ASSERT_TRUE(window.double_click_list_row(row));
  ASSERT_FALSE(shown.empty()) << "a double click opens its sheet";
  EXPECT_EQ(shown["Allgemein / Name:"], row) << ::testing::PrintToString(shown);
  // Each codec page's first row shows the stored codec (the system's proposal, G.711 A-law).
  const std::string first_codec = GetParam().interface_version >= 11 ? "#1" : "#0";  // behind the row's radio
  EXPECT_EQ(shown["Int. Codec / " + first_codec], "G.711 A-law");
  EXPECT_EQ(shown["Ext. Codec / " + first_codec], "G.711 A-law");
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  EXPECT_TRUE(database_files() == files) << "an unchanged OK writes nothing";

  // Changes on the first and on later pages: the name, the domain suffix typed, the external
  // codec chosen with the keys; OK.
  bool typed = false;
  window.handle_modal([&](ModalWindow& w) {
    typed = w.type_field("Name:", "Lager Nord");
    const auto pages = w.pages();
    const auto dns = std::find(pages.begin(), pages.end(), "DNS");
    ASSERT_NE(dns, pages.end()) << ::testing::PrintToString(pages);
    ASSERT_TRUE(w.select_page(static_cast<int>(dns - pages.begin())));
    typed = typed && w.type_field("Domänensuffix:", "lager.example");
    const auto external = std::find(pages.begin(), pages.end(), "Ext. Codec");
    ASSERT_NE(external, pages.end());
    ASSERT_TRUE(w.select_page(static_cast<int>(external - pages.begin())));
    typed = typed && w.choose_combo_entry("G.729");
    w.press_sheet("ok");
    if (w.open()) w.press_sheet("cancel");
  });
  ASSERT_TRUE(window.double_click_list_row(row));
  EXPECT_TRUE(typed);
  ASSERT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());

  // Read back by a second program, field by field against what the sheet showed.
  now = stored();
  made = std::find_if(now.begin(), now.end(), [&](const Stored& s) { return std::memcmp(s.id.id, id.id, 4) == 0; });
  ASSERT_NE(made, now.end());
  EXPECT_EQ(made->name, "Lager Nord");
  EXPECT_EQ(made->domain, "lager.example");
  EXPECT_EQ(made->external_codec, VS_VOIPCODEC_G729);
  EXPECT_EQ(made->internal_codec, VS_VOIPCODEC_G711);  // as the internal codec page showed it
  EXPECT_EQ(made->dns1, address(shown, "DNS", "Bevorzugter DNS-Server:", 0)) << ::testing::PrintToString(shown);
  EXPECT_EQ(made->dns2, address(shown, "DNS", "Alternativer DNS-Server:", 4));
  EXPECT_EQ(made->netmask, address(shown, "IP", "Netzmaske:", 0));
  EXPECT_EQ(made->gateway, address(shown, "IP", "Standard-Gateway:", 4));
  EXPECT_EQ(std::to_string(made->ttl), shown["Allgemein / #3"]);

  // Delete with Yes: the row and the component are gone.
  window.press_key("F5");
  window.answer_modal("Ja");
  ASSERT_TRUE(window.context_menu("Lager Nord", "Löschen")) << ::testing::PrintToString(window.list_rows());
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  window.press_key("F5");
  EXPECT_EQ(window.list_rows(), rows_before);
  now = stored();
  EXPECT_EQ(now.size(), components_before);
  EXPECT_TRUE(std::none_of(now.begin(), now.end(), [&](const Stored& s) { return std::memcmp(s.id.id, id.id, 4) == 0; }));
}

// A new IP system telephone (IP-Hardware > Neu > IP-VudAre) is placed on a network connection.
// On a system without one, OK is refused by a box that says to make one first under Netzwerk >
// Verbindungen, on the IP page, and nothing is made. With a connection made there, the same New
// proposes it: OK at once shows the IP page asking for the MAC address, which no proposal holds;
// with one typed, OK makes the telephone on that connection, as a second program reads it back.
TEST_P(DesktopConnectionTest, ANewIpTelephoneIsPlacedOnTheConnectionItProposes) {
  // A system without a connection: the one of the new database removed by a second program.
  const std::vector<Stored> made_with_the_system = stored();
  zlt::testing::in_offline_session_of<telvo::ITelvo8>(database_, GetParam().interface_version, [&](telvo::ITelvo8* t8) {
    for (const Stored& c : made_with_the_system) EXPECT_EQ(t8->nc_delete(c.id), S_OK);
  });
  ASSERT_TRUE(stored().empty());
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  zlt::testing::RootWindow root;
  auto& window = root.window;
  for (const char* step : {"Offline system", "Netzwerk", "IP-Hardware"})
    ASSERT_TRUE(window.double_click_list_row(step)) << step << ": " << ::testing::PrintToString(window.list_rows());
  const auto rows_before = window.list_rows();
  const size_t devices_before = devices().size();
  // The sheet of the New (the entry's text as the release's menu has it): `fill` works its
  // pages, then OK; the boxes OK opens, and the page it stays on (-1 when it closed).
  struct Outcome {
    std::vector<std::string> boxes;
    int page = -1;
  };
  auto run_new = [&](const std::function<void(ModalWindow&)>& fill) {
    Outcome out;
    window.handle_modal([&](ModalWindow& w) {
      EXPECT_EQ(w.pages(), (std::vector<std::string>{"Allgemein", "IP"}));
      fill(w);
      window.handle_modal([&](ModalWindow& box) {
        out.boxes.push_back(box.box_text());
        box.press("OK");
      });
      w.press_sheet("ok");
      window.forget_answers();
      if (!w.open()) return;
      out.page = w.current_page();
      w.press_sheet("cancel");
    });
    EXPECT_TRUE(window.context_menu("", GetParam().interface_version > 10 ? "Neu > IP-VudAre..." : "Neu > IP-VudAre…"))
        << ::testing::PrintToString(window.last_menu());
    EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
    return out;
  };
  auto said = [](const Outcome& o, const char* words) {
    return o.boxes.size() == 1 && o.boxes[0].find(words) != std::string::npos;
  };

  Outcome none = run_new([](ModalWindow&) {});
  EXPECT_TRUE(said(none, "Netzwerkverbindung")) << ::testing::PrintToString(none.boxes);
  EXPECT_TRUE(said(none, "Netzwerk > Verbindungen")) << ::testing::PrintToString(none.boxes);
  EXPECT_EQ(none.page, 1) << "the IP page, where the connection is chosen";
  EXPECT_EQ(devices().size(), devices_before);

  // A connection made in its folder as the box says.
  window.press_key("Backspace");
  ASSERT_TRUE(window.double_click_list_row("Verbindungen")) << ::testing::PrintToString(window.list_rows());
  window.handle_modal([&](ModalWindow& w) {
    EXPECT_TRUE(w.type_field("Name:", "Lager"));
    w.press_sheet("ok");
    if (w.open()) w.press_sheet("cancel");
  });
  ASSERT_TRUE(window.context_menu("", "Neue Netzwerkverbindung erstellen"));
  const std::vector<Stored> components = stored();
  ASSERT_EQ(components.size(), 1u);
  window.press_key("Backspace");
  ASSERT_TRUE(window.double_click_list_row("IP-Hardware")) << ::testing::PrintToString(window.list_rows());

  Outcome no_mac = run_new([](ModalWindow&) {});
  EXPECT_TRUE(said(no_mac, "MAC-Adresse")) << ::testing::PrintToString(no_mac.boxes);
  EXPECT_EQ(no_mac.page, 1) << "the IP page, where the MAC address is typed";
  EXPECT_EQ(devices().size(), devices_before);

  std::map<std::string, std::string> ip_page;
  Outcome made = run_new([&](ModalWindow& w) {
    ASSERT_TRUE(w.select_page(1));
    for (const auto& f : w.fields()) ip_page[f.name] = f.value;
    EXPECT_TRUE(w.type_field("MAC-Adresse:", "00-1A-E8-00-00-42")) << ::testing::PrintToString(ip_page);
  });
  EXPECT_EQ(ip_page["Netzwerkverbindung:"], "Lager") << ::testing::PrintToString(ip_page);
  EXPECT_TRUE(made.boxes.empty()) << ::testing::PrintToString(made.boxes);
  EXPECT_EQ(made.page, -1) << "OK closed the sheet";
  window.press_key("F5");
  EXPECT_EQ(window.list_rows().size(), rows_before.size() + 1) << ::testing::PrintToString(window.list_rows());

  // Read back: one IP device more, the telephone, on the connection made, with the MAC address
  // typed.
  const std::vector<vs_iphwinfo3_t> after = devices();
  EXPECT_EQ(after.size(), devices_before + 1);
  auto phone = std::find_if(after.begin(), after.end(), [](const vs_iphwinfo3_t& d) {
    return d.voipinfo.hwtyp == VS_IPHWTYP_QZ34_IP;
  });
  ASSERT_NE(phone, after.end());
  EXPECT_EQ(std::memcmp(phone->voipinfo.ncid.id, components[0].id.id, 4), 0);
  std::string mac = text(phone->voipinfo.mac.oui, 8) + "-" + text(phone->voipinfo.mac.no, 8);
  std::transform(mac.begin(), mac.end(), mac.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  EXPECT_EQ(mac, "00-1A-E8-00-00-42");
}

// The connection a new system has is named in its language: the first row of Verbindungen, the
// IP page's "Netzwerkverbindung" of a new IP telephone, and its row's "Name der Verbindung" in
// IP-Hardware once it is made on it.
TEST_P(DesktopConnectionTest, TheNewSystemsConnectionIsShownByItsName) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  zlt::testing::RootWindow root;
  auto& [app, frames, browser, window] = root;
  for (const char* step : {"Offline system", "Netzwerk", "Verbindungen"})
    ASSERT_TRUE(window.double_click_list_row(step)) << step << ": " << ::testing::PrintToString(window.list_rows());
  EXPECT_EQ(window.list_rows(), std::vector<std::string>{"Netzwerk 1/17"});
  window.press_key("Backspace");
  ASSERT_TRUE(window.double_click_list_row("IP-Hardware")) << ::testing::PrintToString(window.list_rows());
  const auto rows_before = window.list_rows();
  std::string proposed;
  window.handle_modal([&](ModalWindow& w) {
    ASSERT_TRUE(w.select_page(1));
    for (const auto& f : w.fields())
      if (f.name == "Netzwerkverbindung:") proposed = f.value;
    EXPECT_TRUE(w.type_field("MAC-Adresse:", "00-1A-E8-00-00-43"));
    w.press_sheet("ok");
    if (w.open()) w.press_sheet("cancel");
  });
  ASSERT_TRUE(window.context_menu("", GetParam().interface_version > 10 ? "Neu > IP-VudAre..." : "Neu > IP-VudAre…"));
  window.forget_answers();
  EXPECT_EQ(proposed, "Netzwerk 1/17");
  window.press_key("F5");
  std::string row;
  for (const std::string& r : window.list_rows())
    if (std::find(rows_before.begin(), rows_before.end(), r) == rows_before.end()) row = r;
  ASSERT_FALSE(row.empty()) << ::testing::PrintToString(window.list_rows());
  std::vector<std::string> headers;
  const auto cells = window.list_row_cells(row, &headers);
  const auto at = std::find(headers.begin(), headers.end(), "Name der Verbindung");
  ASSERT_NE(at, headers.end()) << ::testing::PrintToString(headers);
  ASSERT_LT(static_cast<size_t>(at - headers.begin()), cells.size());
  EXPECT_EQ(cells[static_cast<size_t>(at - headers.begin())], "Netzwerk 1/17") << ::testing::PrintToString(cells);
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// An address typed with its dots by keys over what the sheet shows (the new connection's
// Standard-Gateway and the new IP telephone's address, both at 0.0.0.0): stored as typed, as a
// second program reads it back.
TEST_P(DesktopConnectionTest, AnAddressTypedOverAProposedOneIsStoredAsTyped) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  zlt::testing::RootWindow root;
  auto& window = root.window;
  for (const char* step : {"Offline system", "Netzwerk", "Verbindungen"})
    ASSERT_TRUE(window.double_click_list_row(step)) << step << ": " << ::testing::PrintToString(window.list_rows());
  const std::vector<Stored> before = stored();
  std::string gateway_shown;
  window.handle_modal([&](ModalWindow& w) {
    const auto pages = w.pages();
    const auto ip = std::find(pages.begin(), pages.end(), "IP");
    ASSERT_NE(ip, pages.end()) << ::testing::PrintToString(pages);
    ASSERT_TRUE(w.select_page(static_cast<int>(ip - pages.begin())));
    std::map<std::string, std::string> shown;
    for (const auto& f : w.fields()) shown["IP / " + f.name] = f.value;
    gateway_shown = address(shown, "IP", "Standard-Gateway:", 4);
    ASSERT_TRUE(w.tab_to("Standard-Gateway:"));  // the gateway's first field
    w.type_keys("192.168.1.254");
    w.press_sheet("ok");
    if (w.open()) w.press_sheet("cancel");
  });
  ASSERT_TRUE(window.context_menu("", "Neue Netzwerkverbindung erstellen")) << ::testing::PrintToString(window.last_menu());
  EXPECT_EQ(gateway_shown, "0.0.0.0");
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  std::vector<std::string> gateways;
  for (const Stored& c : stored())
    if (std::none_of(before.begin(), before.end(), [&](const Stored& b) { return std::memcmp(b.id.id, c.id.id, 4) == 0; }))
      gateways.push_back(c.gateway);
  EXPECT_EQ(gateways, std::vector<std::string>{"192.168.1.254"});

  window.press_key("Backspace");
  ASSERT_TRUE(window.double_click_list_row("IP-Hardware")) << ::testing::PrintToString(window.list_rows());
  const size_t devices_before = devices().size();
  window.handle_modal([&](ModalWindow& w) {
    ASSERT_TRUE(w.select_page(1));
    EXPECT_TRUE(w.type_field("MAC-Adresse:", "00-1A-E8-00-00-44"));
    ASSERT_TRUE(w.press_key("Alt+I"));  // "&IP-Adresse:"
    w.type_keys("192.168.1.50");
    w.press_sheet("ok");
    if (w.open()) w.press_sheet("cancel");
  });
  ASSERT_TRUE(window.context_menu("", GetParam().interface_version > 10 ? "Neu > IP-VudAre..." : "Neu > IP-VudAre…"));
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  const std::vector<vs_iphwinfo3_t> after = devices();
  ASSERT_EQ(after.size(), devices_before + 1);
  auto phone = std::find_if(after.begin(), after.end(), [](const vs_iphwinfo3_t& d) {
    return text(d.voipinfo.mac.no, 8).find("44") != std::string::npos;
  });
  ASSERT_NE(phone, after.end());
  EXPECT_EQ(text(phone->voipinfo.ipaddr.ipaddr, sizeof phone->voipinfo.ipaddr.ipaddr), "192.168.1.50");
}

INSTANTIATE_TEST_SUITE_P(Releases, DesktopConnectionTest, ::testing::Values(Release{6, 2, 15}, Release{4, 0, 10}),
                         [](const ::testing::TestParamInfo<Release>& info) {
                           return "Release" + std::to_string(info.param.major) + std::to_string(info.param.minor);
                         });

}  // namespace
