// The IP and Terminal pages of the port property sheet and the "New IP Terminal" dialog over a
// fake service server: what they show of the terminals and what OK writes back or hands back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hardware_fixture.h"
#include "ip_device_dialog.h"
#include "items.h"
#include "module_items.h"
#include "platform/shell/desktop.h"
#include "platform/paths.h"
#include "port_sheet.h"

namespace hardware_test {
namespace {

using namespace frvhardware;
using platform::com::E_FAIL;

vs_ipaddr_t ip(const char* text) {
  vs_ipaddr_t a{};
  std::memcpy(a.ipaddr, text, std::strlen(text));
  return a;
}
std::string text_of(const vs_ipaddr_t& a) { return std::string(a.ipaddr, strnlen(a.ipaddr, sizeof a.ipaddr)); }
std::string text_of(const vs_macaddr_t& m) {
  return std::string(m.oui, strnlen(m.oui, sizeof m.oui)) + "|" + std::string(m.no, strnlen(m.no, sizeof m.no));
}

class PortPagesTest : public HardwareTest {
 protected:
  void TearDown() override {
    ResetModuleRegistry();
    HardwareTest::TearDown();
  }

  // A system of interface `version` with the connections "Office LAN" (1) and "Branch LAN" (2),
  // listed by whichever search the interface offers.
  void serve(int version) {
    online(version);
    server_->on<&ITelvo3::eginfo2_set>([this](vs_eginfo2_t* in, vs_eginfo2_t** out) {
      written.push_back(*in);
      *out = task_copy(*in);
      return S_OK;
    });
    server_->on<&ITelvo::egtyplist_get_valid>([](vs_egidlist_t*, vs_egtyplist_t** out) {
      *out = task_list<vs_egtyplist_t>(std::vector<vs_egtyp_t>{VS_EGTYP_KEYTEL_IP});
      return S_OK;
    });
    server_->on<&ITelvo3::egtyplist_get_cand2>([](vs_id_t, unsigned, unsigned, vs_egtyplist_t** out) {
      *out = task_list<vs_egtyplist_t>(std::vector<vs_egtyp_t>{VS_EGTYP_PP_GAP});
      return S_OK;
    });
    server_->on<&ITelvo::protokolllist_get_valid>([](vs_egidlist_t*, vs_protokolllist_t** out) {
      *out = task_list<vs_protokolllist_t>(std::vector<vs_protokoll_t>{static_cast<vs_protokoll_t>(1)});
      return S_OK;
    });
    server_->on<&ITelvo::sysparam_get>([](vs_sysparam_t p, unsigned int** out) {
      *out = task_copy(p == VS_SYSPARAM_MIN_TLNRNR_LEN ? 2u : p == VS_SYSPARAM_MAX_TLNRNR_LEN ? 4u
                     : p == VS_SYSPARAM_MAX_TLNNAME_LEN ? 16u : 0u);
      return S_OK;
    });
    auto connections = [] {
      std::vector<vs_ncinfo2_t> list(2);
      list[0].ncid = id_of(1);
      std::strcpy(list[0].name.ncname, "Office LAN");
      list[1].ncid = id_of(2);
      std::strcpy(list[1].name.ncname, "Branch LAN");
      return list;
    };
    server_->on<&ITelvo5::ncsearch_begin2>([this](vs_ncsearchfilter2_t* f, vs_cookie_t** out) {
      filters.push_back(*f);
      *out = cookie("c0");
      return S_OK;
    });
    server_->on<&ITelvo5::ncsearch_next2>([connections](vs_ncsearch_next2_arg_t* arg, vs_ncsearchinfo2listinfo_t** out) {
      const std::string at(arg->cookie.cookie.cookie_val, arg->cookie.cookie.cookie_len);
      auto* answer = task_copy(vs_ncsearchinfo2listinfo_t{});
      vs_cookie_t* next = cookie(at == "c0" ? "c1" : "c2");
      answer->cookie = *next;
      platform::com::CoTaskMemFree(next);
      vs_ncinfo2list_t* l = task_list<vs_ncinfo2list_t>(at == "c0" ? connections() : std::vector<vs_ncinfo2_t>{});
      answer->ncinfo2list = *l;
      platform::com::CoTaskMemFree(l);
      *out = answer;
      return S_OK;
    });
    server_->on<&ITelvo3::ncsearch_begin>([this](vs_ncsearchfilter_t*, vs_cookie_t** out) {
      ++old_searches;
      *out = cookie("c0");
      return S_OK;
    });
    server_->on<&ITelvo3::ncsearch_next>([connections](vs_ncsearch_next_arg_t* arg, vs_ncsearchinfolistinfo_t** out) {
      const std::string at(arg->cookie.cookie.cookie_val, arg->cookie.cookie.cookie_len);
      auto* answer = task_copy(vs_ncsearchinfolistinfo_t{});
      vs_cookie_t* next = cookie(at == "c0" ? "c1" : "c2");
      answer->cookie = *next;
      platform::com::CoTaskMemFree(next);
      std::vector<vs_ncinfo_t> list;
      if (at == "c0")
        for (const vs_ncinfo2_t& nc : connections()) {
          vs_ncinfo_t old{};
          old.ncid = nc.ncid;
          old.name = nc.name;
          list.push_back(old);
        }
      vs_ncinfolist_t* l = task_list<vs_ncinfolist_t>(list);
      answer->ncinfolist = *l;
      platform::com::CoTaskMemFree(l);
      *out = answer;
      return S_OK;
    });
    server_->on<&ITelvo3::ncsearch_end>([](vs_cookie_t, vs_bool_t** out) {
      *out = task_copy(static_cast<vs_bool_t>(1));
      return S_OK;
    });
    serve_free_numbers();
  }

  // An IP system telephone on port 1 of module 31.
  static CBaugruppenItem phone(uint32_t id, const char* number, const char* address, uint32_t connection,
                               const char* oui = "", const char* no = "") {
    vs_eginfo5_t e{};
    e.egid = id_of(id);
    e.bgid = id_of(31);
    e.annr = 1;
    std::memcpy(e.rnr.tlnrnr, number, std::strlen(number));
    std::memcpy(e.clip.tlnrnr, number, std::strlen(number));
    std::memcpy(e.username.tlnname, "Desk", 4);
    e.egtyp = VS_EGTYP_KEYTEL_IP;
    e.protokoll = static_cast<vs_protokoll_t>(1);
    e.eid = 1;
    e.status.btzus = VS_BTZUS_NICHT_GESPERRT;
    e.voipinfo.ipaddr = ip(address);
    e.voipinfo.ncid = id_of(connection);
    e.voipinfo.refid = id_of(id + 1000);
    std::memcpy(e.voipinfo.mac.oui, oui, std::strlen(oui));
    std::memcpy(e.voipinfo.mac.no, no, std::strlen(no));
    platform::shell::LPITEMIDLIST item = CBaugruppenPidl::CreateKind1(e);
    CBaugruppenItem row(item, kKindTerminal, e.bgid);
    platform::shell::free_list(item);
    row.records.terminal = e;
    return row;
  }

  // Shows the sheet over `rows`; `script` runs on the IP page (the last one).
  // `message`: an error the page shows as it opens.
  void show(std::vector<CBaugruppenItem> rows, std::function<void(ui::PropertySheet&, ui::PropertyPage&)> script,
            const char* message = nullptr) {
    host.expect_sheet("Properties of", [&](ui::PropertySheet& sheet) {
      ASSERT_EQ(sheet.page_count(), 3);
      if (message) host.expect_message(message, ui::IDOK);
      ASSERT_TRUE(sheet.select_page(2));
      ui::PropertyPage& page = sheet.page(2);
      EXPECT_EQ(page.caption(), "IP");
      script(sheet, page);
    });
    EXPECT_EQ(ShowPortSheet(nullptr, 0, ModuleKey{}, std::move(rows)), S_OK);
    EXPECT_EQ(host.pending(), 0u);
  }

  std::vector<vs_eginfo2_t> written;
  std::vector<vs_ncsearchfilter2_t> filters;
  int old_searches = 0;
};

// Every way of writing a MAC address the note names is stored as two upper-case halves; a
// text that is no address is refused on the field and nothing is written.
// F1 on the general page's controls shows the page's topic at each control's help identifier; a
// control the page's table does not list shows nothing.
TEST_F(PortPagesTest, TheGeneralPagesControlsShowTheirHelp) {
  const std::string data = platform::make_temp_dir("port-help-");
  for (const char* lang : {"en", "de", "fr"})
    ASSERT_TRUE(platform::make_directories(data + "/help/" + lang + "/frvhardware"));
  const char* old = std::getenv("OSTIVA_DATA_DIR");
  const std::string before = old ? old : "";
  setenv("OSTIVA_DATA_DIR", data.c_str(), 1);
  serve(6);
  host.expect_sheet("Properties of", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    const struct {
      int control;
      intptr_t shown;
    } cases[] = {{149, 1}, {218, 1}, {144, 1}, {196, 1}, {1, 0}};
    for (const auto& c : cases) EXPECT_EQ(page.send_message(ui::WM_HELP, c.control, 0), c.shown) << c.control;
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(ShowPortSheet(nullptr, 0, ModuleKey{}, {phone(5, "21", "10.0.0.5", 1)}), S_OK);
  std::vector<std::pair<std::string, int>> helps;
  for (const auto& shown : host.transcript())
    if (shown.kind == "help") helps.emplace_back(shown.text, shown.template_id);
  const std::vector<std::pair<std::string, int>> want = {{"BgItemPage.txt", static_cast<int>(0x80CF00D1)},
                                                         {"BgItemPage.txt", static_cast<int>(0x80D100E4)},
                                                         {"BgItemPage.txt", static_cast<int>(0x80CF00CF)},
                                                         {"BgItemPage.txt", static_cast<int>(0x80D100DC)}};
  EXPECT_EQ(helps, want);
  if (old)
    setenv("OSTIVA_DATA_DIR", before.c_str(), 1);
  else
    unsetenv("OSTIVA_DATA_DIR");
  platform::remove_tree(data);
}

TEST_F(PortPagesTest, MacAddressTexts) {
  serve(10);
  const struct {
    const char* text;
    bool valid;
  } cases[] = {{"00-0a-95-9d-68-16", true},   {"00:0a:95:9d:68:16", true},
               {"00 0a 95 9d 68 16", true},   {"000a959d6816", true},
               {"0x00,0x0a,0x95,0x9d,0x68,0x16", false /* longer than the field's 17 characters */},
               {"00-0a-95", false},           {"00-0a-95-9d-68-1g", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    written.clear();
    show({phone(101, "12", "10.0.0.5", 1, "00-11-22", "33-44-55")}, [&](ui::PropertySheet& sheet, ui::PropertyPage& page) {
      EXPECT_EQ(page.text(333), "00-11-22-33-44-55");
      EXPECT_TRUE(page.is_enabled(333));
      page.type(333, c.text);
      if (c.valid) {
        EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
        return;
      }
      host.expect_message("You have entered an invalid MAC address.", ui::IDOK);
      EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
      EXPECT_EQ(page.focus(), 333);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
    });
    if (!c.valid) {
      EXPECT_TRUE(written.empty());
      continue;
    }
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(text_of(written[0].voipinfo.mac), "00-0A-95|9D-68-16");
    EXPECT_EQ(text_of(written[0].voipinfo.ipaddr), "10.0.0.5");
  }
}

// Interface 10: the address is shown only, the connections are those of the telephone's
// reference; a telephone on a connection not listed gets the first one with OK.
TEST_F(PortPagesTest, ALaterInterfaceListsTheTelephonesConnectionsAndFixesAnUnlistedOne) {
  serve(10);
  show({phone(101, "12", "10.0.0.5", 77)}, [&](ui::PropertySheet& sheet, ui::PropertyPage& page) {
    EXPECT_FALSE(page.is_enabled(366));
    EXPECT_FALSE(page.is_enabled(396));
    ASSERT_EQ(page.ctl(359).items.size(), 2u);
    EXPECT_EQ(page.ctl(359).items[1].text, "Branch LAN");
    EXPECT_EQ(page.cur_sel(359), 0);
    page.select(359, 0);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_EQ(filters[0].discr, VS_NCSF2DISCR_EGID);
  EXPECT_EQ(frvtools::id_value(filters[0].id), 1101u);
  EXPECT_EQ(old_searches, 0);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(frvtools::id_value(written[0].voipinfo.ncid), 1u);
}

// Interface 4: every connection of the system by the older search, the address editable and
// written as typed.
TEST_F(PortPagesTest, AnEarlyInterfaceEditsTheAddress) {
  serve(4);
  show({phone(101, "12", "10.0.0.5", 2)}, [&](ui::PropertySheet& sheet, ui::PropertyPage& page) {
    EXPECT_TRUE(page.is_enabled(366));
    ASSERT_EQ(page.ctl(359).items.size(), 2u);
    EXPECT_EQ(page.cur_sel(359), 1);
    page.set_ip(366, {192, 168, 7, 9});
    EXPECT_TRUE(page.modified());
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(old_searches, 1);
  EXPECT_TRUE(filters.empty());
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(text_of(written[0].voipinfo.ipaddr), "192.168.7.9");
  EXPECT_EQ(frvtools::id_value(written[0].voipinfo.ncid), 2u);
}

// Two telephones with different addresses and connections: the address starts blank and the
// connection unselected; a change elsewhere leaves each its own, a chosen connection goes to both.
TEST_F(PortPagesTest, SeveralTelephonesKeepTheirOwnAddressAndConnection) {
  serve(4);
  show({phone(101, "12", "10.0.0.5", 1), phone(102, "13", "10.0.0.6", 2)},
       [&](ui::PropertySheet& sheet, ui::PropertyPage& page) {
         EXPECT_TRUE(page.ctl(366).ip_blank);
         EXPECT_EQ(page.cur_sel(359), -1);
         EXPECT_EQ(page.text(333), "");
         page.type(333, "");
         ASSERT_TRUE(sheet.select_page(1));
         sheet.page(1).set_text(199, "55");  // the ID call number on the Terminal page
         EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
         ASSERT_EQ(written.size(), 2u);
         for (const vs_eginfo2_t& w : written) {
           const bool first = frvtools::id_value(w.egid) == 101;
           EXPECT_EQ(text_of(w.voipinfo.ipaddr), first ? "10.0.0.5" : "10.0.0.6");
           EXPECT_EQ(frvtools::id_value(w.voipinfo.ncid), first ? 1u : 2u);
           EXPECT_EQ(text_of(w.voipinfo.mac), "|");
         }
         written.clear();
         ASSERT_TRUE(sheet.select_page(2));
         page.select(359, 1);
         EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
       });
  ASSERT_EQ(written.size(), 1u) << "the telephone already on the connection is not written";
  EXPECT_EQ(frvtools::id_value(written[0].egid), 101u);
  EXPECT_EQ(frvtools::id_value(written[0].voipinfo.ncid), 2u);
  EXPECT_EQ(text_of(written[0].voipinfo.ipaddr), "10.0.0.5");
}

// A failing search shows its error once; the page opens with an empty list and OK keeps the
// telephone's connection.
TEST_F(PortPagesTest, AFailingSearchLeavesTheConnection) {
  serve(10);
  server_->on<&ITelvo5::ncsearch_begin2>([](vs_ncsearchfilter2_t*, vs_cookie_t**) {
    set_thread_error(u"No network connections today.");
    return E_FAIL;
  });
  show(
      {phone(101, "12", "10.0.0.5", 1)},
      [&](ui::PropertySheet& sheet, ui::PropertyPage& page) {
        EXPECT_TRUE(page.ctl(359).items.empty());
        page.type(333, "00-0a-95-9d-68-16");
        EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
      },
      "No network connections today.");
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(frvtools::id_value(written[0].voipinfo.ncid), 1u);
}

// The ID call number follows the call number: any text before interface 6; from 6 on only a
// number the completion offers (or the terminal's own), while a partial number leaves it alone.
TEST_F(PortPagesTest, TheIdCallNumberFollowsOnlyAValidCallNumberFromInterface6On) {
  const struct {
    int version;
    const char* typed;
    const char* clip;
  } cases[] = {{5, "1", "1"}, {5, "14", "14"}, {10, "1", "12"}, {10, "14", "14"}, {10, "123", "123"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " " + c.typed);
    serve(c.version);
    show({phone(101, "12", "10.0.0.5", 1)}, [&](ui::PropertySheet& sheet, ui::PropertyPage&) {
      ASSERT_TRUE(sheet.select_page(1));
      ui::PropertyPage& page = sheet.page(1);
      EXPECT_EQ(page.text(199), "12");
      page.type(215, c.typed);
      EXPECT_EQ(page.text(199), c.clip);
      EXPECT_TRUE(page.modified());
      EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
    });
  }
}

// A number the completion does not offer keeps the page modified: OK checks it and refuses it
// with the page's other changes kept, instead of closing without writing anything.
TEST_F(PortPagesTest, AnUnfinishedCallNumberIsRefusedOnOkAndTheNameIsKept) {
  serve(10);
  show({phone(101, "12", "10.0.0.5", 1)}, [&](ui::PropertySheet& sheet, ui::PropertyPage&) {
    ASSERT_TRUE(sheet.select_page(1));
    ui::PropertyPage& page = sheet.page(1);
    page.set_text(207, "Porter");
    page.type(215, "1");
    EXPECT_EQ(page.text(199), "12");
    host.expect_message("2 character", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(page.focus(), 215);
    page.type(215, "15");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(std::string(written[0].rnr.tlnrnr, strnlen(written[0].rnr.tlnrnr, 4)), "15");
  EXPECT_EQ(std::string(written[0].clip.tlnrnr, strnlen(written[0].clip.tlnrnr, 4)), "15");
  EXPECT_EQ(std::string(written[0].username.tlnname, strnlen(written[0].username.tlnname, 16)), "Porter");
}

// The terminal page's name as typed (the edit takes 16 characters): stored in the system's code
// page and shown again as typed, or refused on OK with the character named and nothing written.
TEST_F(PortPagesTest, TheNameIsStoredAsTypedOrRefused) {
  struct Case {
    const char* typed;
    const char* stored;  // null: refused
  } const cases[] = {
      {"Porter", "Porter"},
      {"\xC3\x84rzte-Z\xC3\xBCrich-M\xC3\xBCl", "\xC4rzte-Z\xFCrich-M\xFCl"},
      {"Snow \xE2\x98\x83", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    serve(10);
    written.clear();
    show({phone(101, "12", "10.0.0.5", 1)}, [&](ui::PropertySheet& sheet, ui::PropertyPage&) {
      ASSERT_TRUE(sheet.select_page(1));
      ui::PropertyPage& page = sheet.page(1);
      page.type(207, c.typed);
      if (!c.stored) {
        host.expect_message("cannot be stored in the telephone system", ui::IDOK);
        EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
        EXPECT_EQ(page.focus(), 207);
        EXPECT_TRUE(written.empty());
        EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
        return;
      }
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    if (!c.stored) continue;
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(std::string(written[0].username.tlnname, strnlen(written[0].username.tlnname, 16)), c.stored);
  }
}

// ---- "New IP Terminal"

class NewIpTerminalTest : public PortPagesTest {
 protected:
  void serve_types(int version) {
    serve(version);
    serve_ip_telephone_types();
  }
  // The dialog over a proposal for port 1 of module 31: number "14", IP hardware type `hwtyp`,
  // connection 77, terminal hardware type 3 and no MAC address.
  static void propose(CNewIpDeviceDialog& dialog, unsigned hwtyp) {
    dialog.call_number = "14";
    dialog.module = id_of(31);
    dialog.egtyphw = static_cast<vs_egtyphw_t>(3);
    dialog.voipinfo.hwtyp = static_cast<vs_iphwtyp_t>(hwtyp);
    dialog.voipinfo.ncid = id_of(77);
    dialog.voipinfo.refid = id_of(900);
    std::memcpy(dialog.voipinfo.netmask.ipaddr, "255.255.255.0", 13);
  }
  int run(CNewIpDeviceDialog& dialog, std::function<void(ui::Dialog&)> script) {
    host.expect_dialog(339, [&](ui::Dialog& d) { script(d); });
    const int result = dialog.do_modal(0);
    EXPECT_EQ(host.pending(), 0u);
    return result;
  }
};

// The address field is offered before interface 5 and from 10 on; from 5 on the connections are
// those of the port's module. OK hands back the chosen type, MAC address, connection and address
// (0.0.0.0 from the hidden field) and the telephone's hardware type; the rest stays as proposed.
TEST_F(NewIpTerminalTest, WhatOkHandsBackByInterfaceVersion) {
  const struct {
    int version;
    bool address_shown;
    const char* address;
  } cases[] = {{4, true, "10.1.2.3"}, {7, false, "0.0.0.0"}, {10, true, "10.1.2.3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    serve_types(c.version);
    filters.clear();
    old_searches = 0;
    ip_type_contexts.clear();
    CNewIpDeviceDialog dialog;
    propose(dialog, 17);
    EXPECT_EQ(run(dialog,
                  [&](ui::Dialog& d) {
                    EXPECT_EQ(d.title(), "New IP Terminal");
                    EXPECT_EQ(d.text(340), "14");
                    EXPECT_EQ(d.text(333), "");
                    ASSERT_EQ(d.ctl(352).items.size(), 7u);
                    EXPECT_EQ(d.cur_sel(352), 3) << "type 17 is the fourth of the list";
                    ASSERT_EQ(d.ctl(359).items.size(), 2u);
                    EXPECT_EQ(d.cur_sel(359), 0);
                    for (int id : {392, 366, 394}) EXPECT_EQ(d.ctl(id).visible, c.address_shown) << id;
                    d.type(333, "00:0A:0B:0C:0D:0E");
                    d.select(352, 0);
                    d.select(359, 1);
                    if (c.address_shown) d.set_ip(366, {10, 1, 2, 3});
                    d.click(ui::IDOK);
                  }),
              ui::IDOK);
    EXPECT_EQ(ip_type_contexts, std::vector<unsigned>{2});
    if (c.version < 5) {
      EXPECT_EQ(old_searches, 1);
    } else {
      ASSERT_EQ(filters.size(), 1u);
      EXPECT_EQ(filters[0].discr, VS_NCSF2DISCR_SBGID);
      EXPECT_EQ(frvtools::id_value(filters[0].id), 31u);
    }
    EXPECT_EQ(std::string(dialog.rnr.tlnrnr, strnlen(dialog.rnr.tlnrnr, 4)), "14");
    EXPECT_EQ(text_of(dialog.voipinfo.mac), "00-0A-0B|0C-0D-0E");
    EXPECT_EQ(text_of(dialog.voipinfo.ipaddr), c.address);
    EXPECT_EQ(text_of(dialog.voipinfo.netmask), "255.255.255.0");
    EXPECT_EQ(frvtools::id_value(dialog.voipinfo.ncid), 2u);
    EXPECT_EQ(frvtools::id_value(dialog.voipinfo.refid), 900u);
    EXPECT_EQ(static_cast<unsigned>(dialog.voipinfo.hwtyp), 1u);
    EXPECT_EQ(static_cast<unsigned>(dialog.egtyphw), 11u);
  }
}

// From interface 6 on OK is offered only for a number the system offers (Enter then only beeps);
// on interface 5 any number but an empty one passes.
TEST_F(NewIpTerminalTest, TheCallNumberMustBeOneTheSystemOffersFromInterface6On) {
  serve_types(10);
  CNewIpDeviceDialog dialog;
  propose(dialog, 1);
  EXPECT_EQ(run(dialog,
                [&](ui::Dialog& d) {
                  d.type(333, "00-0a-95-9d-68-16");
                  d.type(340, "1");
                  EXPECT_FALSE(d.is_enabled(ui::IDOK));
                  const int beeps = host.beeps();
                  d.key(340, ui::VK_RETURN);
                  EXPECT_FALSE(d.ended());
                  EXPECT_GT(host.beeps(), beeps);
                  d.type(340, "15");
                  EXPECT_TRUE(d.is_enabled(ui::IDOK));
                  d.click(ui::IDOK);
                }),
            ui::IDOK);
  EXPECT_EQ(std::string(dialog.rnr.tlnrnr, strnlen(dialog.rnr.tlnrnr, 4)), "15");

  serve_types(5);
  CNewIpDeviceDialog older;
  propose(older, 1);
  EXPECT_EQ(run(older,
                [&](ui::Dialog& d) {
                  d.type(333, "00-0a-95-9d-68-16");
                  d.type(340, "");
                  host.expect_message("Error: no or invalid subscriber number was specified.", ui::IDOK);
                  d.click(ui::IDOK);
                  EXPECT_FALSE(d.ended());
                  EXPECT_EQ(d.focus(), 340);
                  d.type(340, "1234");
                  d.click(ui::IDOK);
                }),
            ui::IDOK);
  EXPECT_EQ(std::string(older.rnr.tlnrnr, 4), "1234") << "four characters fill the field";
}

// A proposal of an unknown type selects none: OK then hands back the type of the empty text and
// keeps the proposed hardware type. A MAC address with a letter beyond F is refused on its field,
// and the refused OK changes nothing. With no connection listed the proposed one stays.
TEST_F(NewIpTerminalTest, UnknownTypeBadMacAddressAndNoConnections) {
  serve_types(10);
  server_->on<&ITelvo5::ncsearch_next2>([](vs_ncsearch_next2_arg_t*, vs_ncsearchinfo2listinfo_t** out) {
    auto* answer = task_copy(vs_ncsearchinfo2listinfo_t{});
    vs_ncinfo2list_t* l = task_list<vs_ncinfo2list_t>(std::vector<vs_ncinfo2_t>{});
    answer->ncinfo2list = *l;
    platform::com::CoTaskMemFree(l);
    *out = answer;
    return S_OK;
  });
  CNewIpDeviceDialog dialog;
  propose(dialog, 0);
  EXPECT_EQ(run(dialog,
                [&](ui::Dialog& d) {
                  EXPECT_EQ(d.cur_sel(352), -1);
                  EXPECT_TRUE(d.ctl(359).items.empty());
                  d.type(333, "00-0a-95-9d-68-1g");
                  host.expect_message("You have entered an invalid MAC address.", ui::IDOK);
                  d.click(ui::IDOK);
                  EXPECT_FALSE(d.ended());
                  EXPECT_EQ(d.focus(), 333);
                  EXPECT_EQ(text_of(dialog.voipinfo.mac), "|");
                  d.type(333, "00-0a-95-9d-68-16");
                  d.click(ui::IDOK);
                }),
            ui::IDOK);
  EXPECT_EQ(static_cast<unsigned>(dialog.voipinfo.hwtyp), 0u);
  EXPECT_EQ(static_cast<unsigned>(dialog.egtyphw), 3u);
  EXPECT_EQ(frvtools::id_value(dialog.voipinfo.ncid), 77u);
  EXPECT_EQ(text_of(dialog.voipinfo.mac), "00-0A-95|9D-68-16");
}

// A MAC address an IP device of the system has already (listed in other case, in two batches)
// is refused on OK with the dialog still open and all that was typed in place; another passes.
TEST_F(NewIpTerminalTest, AMacAddressInUseIsRefusedBeforeTheDialogCloses) {
  serve_types(10);
  auto cursor = [](char at) {
    vs_cookie_t c{};
    c.cookie.cookie_len = 1;
    c.cookie.cookie_val = static_cast<char*>(platform::com::CoTaskMemAlloc(1));
    c.cookie.cookie_val[0] = at;
    return c;
  };
  server_->on<&ITelvo3::iphwsearch_begin>([cursor](vs_iphwsearchfilter_t*, vs_cookie_t** out) {
    *out = task_copy(cursor(0));
    return S_OK;
  });
  server_->on<&ITelvo8::iphwsearch_next3>([cursor](vs_iphwsearch_next3_arg_t* arg, vs_iphwsearchinfo3listinfo_t** out) {
    const char at = arg->cookie.cookie.cookie_val[0];
    auto* batch = task_copy(vs_iphwsearchinfo3listinfo_t{});
    batch->cookie = cursor(static_cast<char>(at + 1));
    if (at < 2) {
      std::vector<vs_iphwinfo3_t> devices(1);
      std::memcpy(devices[0].voipinfo.mac.oui, at == 0 ? "00-11-22" : "00-0a-95", 8);
      std::memcpy(devices[0].voipinfo.mac.no, at == 0 ? "33-44-55" : "9d-68-16", 8);
      vs_iphwinfo3list_t* l = task_list<vs_iphwinfo3list_t>(devices);
      batch->n = 1;
      batch->iphwinfo3list = *l;
      platform::com::CoTaskMemFree(l);
    }
    *out = batch;
    return S_OK;
  });
  server_->on<&ITelvo3::iphwsearch_end>([](vs_cookie_t, vs_bool_t** out) {
    *out = nullptr;
    return S_OK;
  });
  CNewIpDeviceDialog dialog;
  propose(dialog, 1);
  EXPECT_EQ(run(dialog,
                [&](ui::Dialog& d) {
                  d.type(340, "15");
                  d.select(352, 2);
                  d.type(333, "00:0A:95:9D:68:16");
                  host.expect_message("MAC address is already used.", ui::IDOK);
                  d.click(ui::IDOK);
                  EXPECT_FALSE(d.ended());
                  EXPECT_EQ(d.focus(), 333);
                  EXPECT_EQ(d.text(333), "00:0A:95:9D:68:16");
                  EXPECT_EQ(d.text(340), "15");
                  EXPECT_EQ(d.cur_sel(352), 2);
                  EXPECT_EQ(text_of(dialog.voipinfo.mac), "|") << "a refused OK hands nothing back";
                  d.type(333, "00-0a-95-9d-68-17");
                  d.click(ui::IDOK);
                }),
            ui::IDOK);
  EXPECT_EQ(text_of(dialog.voipinfo.mac), "00-0A-95|9D-68-17");
  EXPECT_EQ(std::string(dialog.rnr.tlnrnr, strnlen(dialog.rnr.tlnrnr, 4)), "15");
  EXPECT_EQ(server_->count("iphwsearch_end"), 2u) << "each search is ended";
}

// When the interface version cannot be read on OK the number cannot be checked: the error is
// shown and the dialog stays open with what was typed, instead of closing as if all had passed
// (which dropped the MAC address and type the user had chosen).
TEST_F(NewIpTerminalTest, AnUnreadableVersionOnOkKeepsTheDialogOpen) {
  serve_types(10);
  CNewIpDeviceDialog dialog;
  propose(dialog, 1);
  EXPECT_EQ(run(dialog,
                [&](ui::Dialog& d) {
                  d.type(333, "00-0a-95-9d-68-16");
                  system_->ozk_failure = E_FAIL;
                  host.expect_message("Unspecified error", ui::IDOK);
                  d.click(ui::IDOK);
                  EXPECT_FALSE(d.ended());
                  EXPECT_EQ(text_of(dialog.voipinfo.mac), "|");
                  system_->ozk_failure = S_OK;
                  d.click(ui::IDOK);
                }),
            ui::IDOK);
  EXPECT_EQ(text_of(dialog.voipinfo.mac), "00-0A-95|9D-68-16");
}

// The types cannot be read: the error is shown and the dialog comes up without its lists and
// without the proposal; what the user then types is still checked on OK.
TEST_F(NewIpTerminalTest, ATypeListTheServerRefusesIsReported) {
  serve_types(10);
  server_->on<&ITelvo3::iphwtyplist_get_cand>([](vs_iphwtyplist_get_cand_arg_t*, vs_iphwtyplist_t**) {
    set_thread_error(u"No IP types today.");
    return E_FAIL;
  });
  host.expect_message("No IP types today.", ui::IDOK);
  CNewIpDeviceDialog dialog;
  propose(dialog, 1);
  EXPECT_EQ(run(dialog,
                [&](ui::Dialog& d) {
                  EXPECT_TRUE(d.ctl(352).items.empty());
                  EXPECT_TRUE(d.ctl(359).items.empty());
                  EXPECT_EQ(d.text(340), "");
                  d.type(333, "00-0a-95-9d-68-16");
                  host.expect_message("Error: no or invalid subscriber number was specified.", ui::IDOK);
                  d.click(ui::IDOK);
                  EXPECT_FALSE(d.ended());
                  d.type(340, "14");
                  d.click(ui::IDOK);
                }),
            ui::IDOK);
  EXPECT_EQ(std::string(dialog.rnr.tlnrnr, strnlen(dialog.rnr.tlnrnr, 4)), "14");
  EXPECT_EQ(frvtools::id_value(dialog.voipinfo.ncid), 77u);
}

}  // namespace
}  // namespace hardware_test
