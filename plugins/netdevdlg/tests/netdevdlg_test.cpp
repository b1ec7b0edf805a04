// The IP-device dialog over a fake server, as the folder uses it: one, several or a new object,
// the fields that keep each object's own value, the MAC check, and the failed write that keeps
// the sheet open.
#include <gtest/gtest.h>

#include "frvtools/enumtexts.h"
#include "netdevdlg_fixture.h"

namespace {

using namespace netdevdlg_test;

// Two objects of one name: the edited name goes to both, each keeps its own MAC address; OK
// without a change writes nothing and hands back the records as read.
TEST_F(DialogTest, SeveralObjectsShareTheEditedFieldsAndKeepTheirOwn) {
  object(1, 3, "Phone", "00-11-22-33-44-01");
  object(2, 3, "Phone", "00-11-22-33-44-02");
  system(11);
  EXPECT_EQ(run({1, 2}, 1, [&](ui::PropertySheet& sheet) { EXPECT_TRUE(sheet.press(ui::SheetButton::Ok)); }), S_OK);
  EXPECT_TRUE(writes.empty());
  ASSERT_EQ(results.size(), 2u);

  EXPECT_EQ(run({1, 2}, 1,
                [&](ui::PropertySheet& sheet) {
                  ui::PropertyPage& general = *sheet.active_page();
                  EXPECT_TRUE(general.ctl(IDC_NAME).visible);
                  general.type(IDC_NAME, "Desk");
                  ASSERT_TRUE(sheet.select_page(1));
                  EXPECT_EQ(sheet.active_page()->text(IDC_MAC_LABEL), "&MAC address: various");
                  EXPECT_FALSE(sheet.active_page()->ctl(IDC_MAC).visible);
                  EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
                }),
            S_OK);
  ASSERT_EQ(writes.size(), 2u);
  char mac[32];
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(name_of(writes[i]), "Desk");
    EXPECT_EQ(std::string(FrvGetStringFromMacAddr(mac, writes[i].voipinfo.mac, true)),
              i == 0 ? "00-11-22-33-44-01" : "00-11-22-33-44-02");
  }
  EXPECT_EQ(name_of(results[1]), "Desk");
}

// A MAC text that is no address is refused with the page kept; a failed write keeps the sheet
// open and the row's old name in the server; the next OK writes again.
TEST_F(DialogTest, ABadMacAndAFailedWriteKeepTheSheetOpen) {
  object(1, 3, "Old", "00-11-22-33-44-01");
  system(11);
  failing_writes = 1;
  EXPECT_EQ(run({1}, 1,
                [&](ui::PropertySheet& sheet) {
                  sheet.active_page()->type(IDC_NAME, "New");
                  ASSERT_TRUE(sheet.select_page(1));
                  EXPECT_EQ(sheet.active_page()->text(IDC_MAC), "00-11-22-33-44-01");
                  sheet.active_page()->type(IDC_MAC, "zz");
                  host.expect_message("Invalid MAC address.", ui::IDOK);
                  EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
                  EXPECT_TRUE(writes.empty());
                  sheet.active_page()->type(IDC_MAC, "00:11:22:33:44:99");
                  host.expect_message("the name is in use", ui::IDOK);
                  EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
                  EXPECT_EQ(name_of(objects[1]), "Old");
                  EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
                }),
            S_OK);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(name_of(objects[1]), "New");
  char mac[32];
  EXPECT_STREQ(FrvGetStringFromMacAddr(mac, objects[1].voipinfo.mac, true), "00-11-22-33-44-99");
  EXPECT_EQ(host.pending(), 0u);
}

// A new object on a version-5 system starts from the external default and is created by OK; the
// result carries the server's id. Its MAC address, which no default holds, is asked for on the
// IP page, shown by OK when it was not. Cancel hands back nothing.
TEST_F(DialogTest, ANewObjectIsCreatedByOk) {
  system(5);
  EXPECT_EQ(run({}, 3,
                [&](ui::PropertySheet& sheet) {
                  EXPECT_EQ(sheet.active_page()->text(IDC_NAME), "New device");
                  sheet.active_page()->type(IDC_NAME, "Printer");
                  host.expect_message("Invalid MAC address.", ui::IDOK);
                  EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
                  EXPECT_TRUE(created.empty());
                  EXPECT_EQ(sheet.active_index(), 1);
                  EXPECT_EQ(sheet.active_page()->focus(), IDC_MAC);
                  sheet.active_page()->type(IDC_MAC, "00-11-22-33-44-05");
                  EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
                }),
            S_OK);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(defaults, std::vector<vs_iphwtyp_t>{VS_IPHWTYP_EXTERN});
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(std::string(created[0].name.iphwname), "Printer");
  char mac[32];
  EXPECT_STREQ(FrvGetStringFromMacAddr(mac, created[0].voipinfo.mac, true), "00-11-22-33-44-05");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(key_of(results[0].iphwid), 77u);

  EXPECT_EQ(run({}, 3, [&](ui::PropertySheet& sheet) { EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel)); }), S_FALSE);
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(created.size(), 1u);
}

// A new device of another kind on a version-10 system is proposed with the first type the server
// offers (not with no type, which the server refuses) and OK creates it with that type.
TEST_F(DialogTest, ANewDeviceOfAnotherKindOnVersion10ProposesTheFirstOfferedType) {
  system(10);
  std::vector<vs_iphwtyp_t> asked;
  std::vector<vs_iphwinfo3_t> made;
  server_->on<&ITelvo8::iphwinfo3_default>([&](vs_iphwtyp_t type, vs_iphwinfo3_t** out) {
    asked.push_back(type);
    vs_iphwinfo3_t r{};
    r.voipinfo.hwtyp = type;
    return *out = task_copy(r), S_OK;
  });
  server_->on<&ITelvo8::iphw_create3>([&](vs_iphwinfo3_t* in, vs_iphwinfo3_t** out) {
    if (in->voipinfo.hwtyp == VS_IPHWTYP_NONE) return com::E_INVALIDARG;
    vs_iphwinfo3_t r = *in;
    r.iphwid = id_of(78);
    made.push_back(r);
    return *out = task_copy(r), S_OK;
  });
  char extern_text[257] = {};
  FrvGetStringFromIphwtyp(extern_text, sizeof extern_text, VS_IPHWTYP_EXTERN);
  EXPECT_EQ(run({}, 3,
                [&](ui::PropertySheet& sheet) {
                  EXPECT_EQ(sheet.active_page()->text(IDC_TYPE), extern_text);
                  sheet.active_page()->type(IDC_NAME, "Printer");
                  ASSERT_TRUE(sheet.select_page(1));
                  sheet.active_page()->type(IDC_MAC, "00-11-22-33-44-06");
                  EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
                }),
            S_OK);
  EXPECT_EQ(asked, std::vector<vs_iphwtyp_t>{VS_IPHWTYP_EXTERN});
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].voipinfo.hwtyp, VS_IPHWTYP_EXTERN);
  EXPECT_EQ(name_of(results.at(0)), "Printer");
  EXPECT_EQ(key_of(results.at(0).iphwid), 78u);
}

// A new IP system telephone is placed on its network connection: OK without one goes to the IP
// page and asks for it (or, on a system without any, says to make one first), creating nothing;
// with the connection chosen, OK creates the telephone on it.
TEST_F(DialogTest, ANewTelephoneWithoutANetworkConnectionIsStoppedOnTheIpPage) {
  struct Case {
    bool connection_exists;
    const char* said;
  } cases[] = {
      {false, "First create one under Network > Connections."},
      {true, "Please choose the network connection of the IP terminal."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    with_connection = c.connection_exists;
    system(15);
    std::vector<vs_iphwinfo4_t> made;
    server_->on<&ITelvo13::iphwinfo4_default2>([](vs_iphwtyp_t type, vs_id_t*, vs_id_t*, vs_iphwinfo4_t** out) {
      vs_iphwinfo4_t r{};
      r.voipinfo.hwtyp = type;
      put(r.rnr.tlnrnr, "120");
      return *out = task_copy(r), S_OK;
    });
    server_->on<&ITelvo11::iphw_create4>([&](vs_iphwinfo4_t* in, vs_iphwinfo4_t** out) {
      vs_iphwinfo4_t r = *in;
      r.iphwid = id_of(79);
      made.push_back(r);
      return *out = task_copy(r), S_OK;
    });
    const HRESULT hr = run({}, 2, [&](ui::PropertySheet& sheet) {
      sheet.active_page()->type(IDC_NAME, "Pforte");
      host.expect_message(c.said, ui::IDOK);
      EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
      EXPECT_TRUE(made.empty());
      EXPECT_EQ(sheet.active_index(), 1);
      ui::PropertyPage& ip = *sheet.active_page();
      EXPECT_EQ(ip.focus(), IDC_CONNECTION);
      if (!c.connection_exists) {
        EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
        return;
      }
      ip.type(IDC_MAC, "00-11-22-33-44-55");
      ip.select(IDC_CONNECTION, ip.ctl(IDC_CONNECTION).find_string_exact("LAN"));
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    EXPECT_EQ(host.pending(), 0u);
    if (!c.connection_exists) {
      EXPECT_EQ(hr, S_FALSE);
      EXPECT_TRUE(made.empty());
      continue;
    }
    EXPECT_EQ(hr, S_OK);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(key_of(made[0].voipinfo.ncid), 7u);
    EXPECT_EQ(name_of(made[0]), "Pforte");
    EXPECT_EQ(key_of(results.at(0).iphwid), 79u);
  }
}

// One IP system telephone completes its call number from the free subscriber numbers as the
// user types (the number the page puts in opens no list); several objects show no number.
TEST_F(DialogTest, TheCallNumberOfOneTelephoneCompletesFromTheFreeNumbers) {
  object(1, 1, "Desk", "00-11-22-33-44-01");
  put(objects[1].rnr.tlnrnr, "200");
  object(2, 1, "Desk 2", "00-11-22-33-44-02");
  system(11);
  std::vector<vs_rnrcompletionsearchfilter_t> searches;
  server_->on<&ITelvo6::rnrcompletionsearch_begin>([&](vs_rnrcompletionsearchfilter_t* f, vs_cookie_t** out) {
    searches.push_back(*f);
    return *out = task_copy(vs_cookie_t{}), S_OK;
  });
  server_->on<&ITelvo6::rnrcompletionsearch_next>(
      [&](vs_rnrcompletionsearch_next_arg_t* arg, vs_rnrcompletionsearchinfolistinfo_t** out) {
        auto* info = task_copy(vs_rnrcompletionsearchinfolistinfo_t{});
        if (arg->cookie.cookie.cookie_len == 0) {
          info->cookie.cookie.cookie_len = 1;
          info->cookie.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
          info->cookie.cookie.cookie_val[0] = 1;
          vs_tlnrnr_t free[2] = {};
          put(free[0].tlnrnr, "210");
          put(free[1].tlnrnr, "211");
          info->rnrlist.vs_rnrlist_t_len = 2;
          info->rnrlist.vs_rnrlist_t_val = static_cast<vs_tlnrnr_t*>(com::CoTaskMemAlloc(sizeof free));
          std::memcpy(info->rnrlist.vs_rnrlist_t_val, free, sizeof free);
        }
        return *out = info, S_OK;
      });
  server_->on<&ITelvo6::rnrcompletionsearch_end>([](vs_cookie_t*, vs_bool_t** out) {
    return *out = task_copy(vs_bool_t{1}), S_OK;
  });
  EXPECT_EQ(run({1}, 2,
                [&](ui::PropertySheet& sheet) {
                  ui::PropertyPage& general = *sheet.active_page();
                  EXPECT_EQ(general.text(IDC_NUMBER), "200");
                  EXPECT_TRUE(searches.empty());
                  general.type(IDC_NUMBER, "21");
                  ASSERT_EQ(searches.size(), 1u);
                  EXPECT_EQ(searches[0].rnrcandtyp, VS_RNRCANDTYP_TLN_FREI);
                  EXPECT_EQ(searches[0].wahlbew, 7u);
                  EXPECT_EQ(std::string(searches[0].rnrstart.tlnrnr), "21");
                  EXPECT_TRUE(general.ctl(IDC_NUMBER).popup.visible);
                  EXPECT_EQ(general.ctl(IDC_NUMBER).popup.rows, (std::vector<std::string>{"210", "211"}));
                  general.type(IDC_NUMBER, "211");
                  EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
                }),
            S_OK);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(std::string(writes[0].rnr.tlnrnr, strnlen(writes[0].rnr.tlnrnr, 4)), "211");

  searches.clear();
  EXPECT_EQ(run({1, 2}, 1,
                [&](ui::PropertySheet& sheet) {
                  EXPECT_FALSE(sheet.active_page()->ctl(IDC_NUMBER).visible);
                  EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
                }),
            S_FALSE);
  EXPECT_TRUE(searches.empty());
}

}  // namespace
