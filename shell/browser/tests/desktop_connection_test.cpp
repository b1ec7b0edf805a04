// A network connection as a person handles it in German on the desktop that `scripts/run desktop`
// sets up, once on the system of release 6.2 and once on it turned into release 4.0: Netzwerk >
// Verbindungen, New with what the sheet proposes, OK; the new row's sheet opened by a double
// click, OK without a change (nothing written, no box); changes typed and chosen on later pages,
// OK; the component read back field by field by a second program through the offline service;
// Delete with Yes, and the component is gone from the service too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "desktop_home.h"
#include "offline_session.h"
#include "platform/language.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "qtui/qt_host.h"
#include "qtui/render.h"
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

class DesktopConnectionTest : public ::testing::TestWithParam<Release> {
 protected:
  static void SetUpTestSuite() { zlt::testing::start_offscreen_application(); }

  void SetUp() override {
    if (const char* lang = std::getenv("LANG")) saved_lang_ = lang;
    ::setenv("LANG", "C.UTF-8", 1);  // the set-up registers in the machine's locale
    home_ = platform::make_temp_dir("zlt-desktop-connection");
    ASSERT_FALSE(home_.empty());
    zlt::testing::set_up_desktop_home(home_);
    if (HasFatalFailure()) return;
    platform::registry::set_store(nullptr);  // the hive files the set-up wrote
    database_ = zlt::testing::use_release(home_, GetParam().major, GetParam().minor);
    ASSERT_FALSE(database_.empty());
    ::setenv("LANG", "de_DE.UTF-8", 1);  // the person's desktop
    platform::set_process_language(std::nullopt);
    scope_ = std::make_unique<platform::ui::HostScope>(drawing_host_);
  }
  void TearDown() override {
    scope_.reset();
    platform::registry::set_store(nullptr);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "OSTIVA_MODULE_DIR", "OSTIVA_DATA_DIR"})
      ::unsetenv(name);
    if (saved_lang_)
      ::setenv("LANG", saved_lang_->c_str(), 1);
    else
      ::unsetenv("LANG");
    platform::set_process_language(std::nullopt);
    if (!home_.empty()) platform::remove_tree(home_);
  }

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

  // The bytes of every file of the system's database, by name.
  std::map<std::string, std::string> database_files() const {
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(database_))
      if (entry.is_regular_file()) out[entry.path().string()] = zlt::testing::read_file(entry.path().string());
    return out;
  }

  std::string home_, database_;
  std::optional<std::string> saved_lang_;
  platform::qtui::QtHost drawing_host_;
  std::unique_ptr<platform::ui::HostScope> scope_;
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

// The dotted address that the four fields from `first` of `page` show.
std::string address(std::map<std::string, std::string>& shown, const std::string& page, int first) {
  std::string out;
  for (int i = first; i < first + 4; ++i) out += (out.empty() ? "" : ".") + shown[page + " / #" + std::to_string(i)];
  return out;
}

TEST_P(DesktopConnectionTest, ANewConnectionOpensTakesAChangeReadsBackAndIsDeleted) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  zlt::BrowserApp app;
  zlt::Frames frames(app);
  zlt::Browser* browser = zlt::testing::open_root(app);
  ASSERT_NE(browser, nullptr);
  auto window = zlt::testing::window_of(frames, browser);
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
  EXPECT_EQ(shown["Allgemein / #0"], row) << ::testing::PrintToString(shown);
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
    typed = w.type_field("#0", "Lager Nord");
    const auto pages = w.pages();
    const auto dns = std::find(pages.begin(), pages.end(), "DNS");
    ASSERT_NE(dns, pages.end()) << ::testing::PrintToString(pages);
    ASSERT_TRUE(w.select_page(static_cast<int>(dns - pages.begin())));
    typed = typed && w.type_field("#8", "lager.example");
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
  EXPECT_EQ(made->dns1, address(shown, "DNS", 0)) << ::testing::PrintToString(shown);
  EXPECT_EQ(made->dns2, address(shown, "DNS", 4));
  EXPECT_EQ(made->netmask, address(shown, "IP", 0));
  EXPECT_EQ(made->gateway, address(shown, "IP", 4));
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

INSTANTIATE_TEST_SUITE_P(Releases, DesktopConnectionTest, ::testing::Values(Release{6, 2, 15}, Release{4, 0, 10}),
                         [](const ::testing::TestParamInfo<Release>& info) {
                           return "Release" + std::to_string(info.param.major) + std::to_string(info.param.minor);
                         });

}  // namespace
