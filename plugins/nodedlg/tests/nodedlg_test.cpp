// The network-connection dialog over a fake server: merging several components, what OK writes
// per record family, a new component, the name check, and a write that fails part way.
#include <gtest/gtest.h>

#include "codec_page.h"
#include "nodedlg_fixture.h"

namespace {

using namespace nodedlg_test;

constexpr size_t kGeneral = 0, kDns = 1, kIp = 2, kIntCodec = 3;

TEST(NcRecordTest, MergeFlagsTheFieldsThatDifferAndDistributeKeepsThem) {
  NcInfoX a = FromNcInfo3(component(1, "Office", "10.0.0.1", "255.255.255.0", "10.0.0.254"));
  NcInfoX b = FromNcInfo3(component(2, "Branch", "10.0.0.1", "255.255.0.0", "10.0.0.254"));
  b.nc.ttl = 9;
  NcCommonInfo common = Merge({a, b});
  EXPECT_TRUE(common.name && common.netmask && common.ttl);
  EXPECT_FALSE(common.dns1 || common.defgw || common.sbg || common.dhcp || common.tftp);
  EXPECT_EQ(text(common.info.nc.name.ncname), "Office");  // the first component's values

  put(common.info.nc.dns1.ipaddr, "10.0.0.2");
  put(common.info.nc.name.ncname, "ignored");
  common.info.nc.ttl = 3;
  const NcInfoX out = Distribute(b, common);
  EXPECT_EQ(text(out.nc.name.ncname), "Branch");  // various: untouched
  EXPECT_EQ(text(out.nc.netmask.ipaddr), "255.255.0.0");
  EXPECT_EQ(text(out.nc.dns1.ipaddr), "10.0.0.2");  // common: written
  EXPECT_EQ(out.nc.ttl, 9);                         // various monitoring time: its own
  common.ttl = 0;                                   // set on the General page
  EXPECT_EQ(Distribute(b, common).nc.ttl, 3);

  EXPECT_FALSE(NothingWritable(common));
  common.dhcp = common.dns1 = common.dns2 = common.defgw = common.dname = common.tftp = common.sbg = 1;
  EXPECT_TRUE(NothingWritable(common));
}

TEST(NcRecordTest, TheRecordsOfEveryVersionConvertThroughTheDialogsRecord) {
  const vs_ncinfo3_t three = component(7, "Hall", "1.2.3.4", "255.0.0.0", "1.0.0.1");
  const NcInfoX x = FromNcInfo3(three);
  EXPECT_EQ(x.codecs_intern[0].codec, three.codecinfo_intern.codec);
  EXPECT_EQ(x.oblig_intern, three.codecinfo_intern.oblig);
  const vs_ncinfo3_t back = ToNcInfo3(x);
  EXPECT_EQ(std::memcmp(&back, &three, sizeof back), 0);
  // the 820 bytes of version 11 as they are; the obligatory words are not in that record
  NcInfoX y = x;
  y.codecs_extern[9].payloadtype = 96;
  const NcInfoX z = FromNcInfo4(ToNcInfo4(y));
  EXPECT_EQ(std::memcmp(&z, &y, 820), 0);
  EXPECT_EQ(z.oblig_intern, 2);
  const vs_ncinfo_t one = ToNcInfo(x);
  EXPECT_EQ(text(one.name.ncname), "Hall");
  const NcInfoX widened = FromNcInfo(one);
  const vs_bg_t none{};
  EXPECT_EQ(std::memcmp(&widened.nc.sbg, &none, sizeof none), 0);
}

// Three components with different names and masks: both show as various, the DNS server typed
// on the DNS page is written to all three, and only after the terminals' restart notice.
TEST_F(NcDialogTest, AMergedSheetShowsVariousFieldsAndOkWritesOnlyWhatChanged) {
  online(10);
  db[1] = component(1, "Office", "10.0.0.1", "255.255.255.0", "10.0.0.254");
  db[2] = component(2, "Branch", "10.0.0.1", "255.255.0.0", "10.0.0.254");
  db[3] = component(3, "Hall", "10.0.0.1", "255.0.0.0", "10.0.0.254");
  auto d = dialog({3, 1, 2});
  host.expect_sheet("Properties of network connection", [&](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 7);  // with the two codec pages from version 8
    ui::PropertyPage& general = sheet.page(kGeneral);
    EXPECT_EQ(general.text(IDC_NAME_LABEL), "&Name: various");
    EXPECT_FALSE(general.ctl(IDC_NAME).visible);
    ASSERT_TRUE(sheet.select_page(kIp));
    ui::PropertyPage& ip = sheet.page(kIp);
    EXPECT_EQ(ip.text(IDC_NETMASK_LABEL), "&Network mask: various");
    EXPECT_FALSE(ip.ctl(IDC_NETMASK).visible);
    EXPECT_TRUE(ip.ctl(IDC_GATEWAY).visible);
    ASSERT_TRUE(sheet.select_page(kDns));
    sheet.page(kDns).set_ip(IDC_DNS1, {10, 0, 0, 9});
    host.expect_message("The change of properties require the restart", ui::IDOK);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(d->DoModal(0), S_OK);
  EXPECT_EQ(written, (std::vector<uint32_t>{1, 2, 3}));  // by the ids' bytes, not as handed in
  for (uint32_t id : {1u, 2u, 3u}) {
    EXPECT_EQ(text(db[id].dns1.ipaddr), "10.0.0.9");
    EXPECT_EQ(text(db[id].defgw.ipaddr), "10.0.0.254");
  }
  EXPECT_EQ(text(db[2].name.ncname), "Branch");
  EXPECT_EQ(text(db[3].netmask.ipaddr), "255.0.0.0");
  EXPECT_EQ(results(d.get()).size(), 3u);
  EXPECT_EQ(host.pending(), 0u);
}

// Two components with their own availability monitoring, OK on their merged sheet without a
// change: nothing is written, each keeps its own time.
TEST_F(NcDialogTest, AMergedSheetLeftAsItOpenedWritesNothing) {
  online(10);
  db[1] = component(1, "Office", "10.0.0.1", "255.255.255.0", "10.0.0.254");
  db[2] = component(2, "Branch", "10.0.0.1", "255.255.255.0", "10.0.0.254");
  db[1].ttl = 0;
  db[2].ttl = 5;
  auto d = dialog({1, 2});
  host.expect_sheet("Properties of network connection", [&](ui::PropertySheet& sheet) {
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(d->DoModal(0), S_OK);
  EXPECT_TRUE(written.empty()) << written.size();
  EXPECT_EQ(db[1].ttl, 0);
  EXPECT_EQ(db[2].ttl, 5);
}

// Every page looked at, then OK, over one component and over two that differ in their
// monitoring time and TFTP address, on an online system with a TFTP server of its own: no
// restart notice and no write (the TFTP page, filling its list as it is first shown, counts as
// unchanged). The server then chosen on the TFTP page is written to both, after the notice.
TEST_F(NcDialogTest, EveryPageLookedAtAndOkWritesNothingUntilATftpServerIsChosen) {
  for (const std::vector<uint32_t>& ids : {std::vector<uint32_t>{1}, std::vector<uint32_t>{1, 2}}) {
    SCOPED_TRACE(ids.size());
    online(10);
    server_->on<&ITelvo3::tftpidlist_get>([](vs_tftpidlist_t** out) {
      auto* list = task_copy(vs_tftpidlist_t{});
      list->vs_tftpidlist_t_len = 1;
      list->vs_tftpidlist_t_val = task_copy(id_of(6));
      return *out = list, S_OK;
    });
    server_->on<&ITelvo3::tftpinfo_get>([](vs_id_t id, vs_tftpinfo_t** out) {
      vs_tftpinfo_t t{};
      t.tftpid = id;
      put(t.name.tftpname, "Controller TFTP");
      put(t.ipaddr.ipaddr, "10.0.0.6");
      return *out = task_copy(t), S_OK;
    });
    db.clear();
    written.clear();
    db[1] = component(1, "Office", "10.0.0.1", "255.255.255.0", "10.0.0.254");
    db[2] = component(2, "Branch", "10.0.0.1", "255.255.255.0", "10.0.0.254");
    db[2].ttl = 9;
    put(db[2].tftpipadr.ipaddr, "10.0.0.7");
    for (uint32_t id : {1u, 2u}) db[id].codecinfo_extern.codec = db[id].codecinfo_intern.codec;  // no QZ5x question
    auto look_at_every_page = [](ui::PropertySheet& sheet) {
      for (int page = 0; page < sheet.page_count(); ++page) ASSERT_TRUE(sheet.select_page(page));
      EXPECT_FALSE(sheet.apply_enabled());
    };
    auto d = dialog(ids);
    host.expect_sheet("Properties of network connection", [&](ui::PropertySheet& sheet) {
      look_at_every_page(sheet);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    EXPECT_EQ(d->DoModal(0), S_OK);
    EXPECT_TRUE(written.empty()) << written.size();
    EXPECT_EQ(db[2].ttl, 9);
    EXPECT_EQ(text(db[2].tftpipadr.ipaddr), "10.0.0.7");

    d = dialog(ids);
    host.expect_sheet("Properties of network connection", [&](ui::PropertySheet& sheet) {
      look_at_every_page(sheet);
      ui::PropertyPage& tftp = sheet.page(sheet.page_count() - 2);
      tftp.select(IDC_TFTP, tftp.ctl(IDC_TFTP).find_string_exact("Controller TFTP"));
      EXPECT_TRUE(sheet.apply_enabled());
      host.expect_message("The change of properties require the restart", ui::IDOK);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    EXPECT_EQ(d->DoModal(0), S_OK);
    EXPECT_EQ(written, ids);
    for (uint32_t id : ids) {
      EXPECT_EQ(key_of(db[id].tftpid), 6u);
      EXPECT_EQ(text(db[id].tftpipadr.ipaddr), "10.0.0.6");
    }
    EXPECT_EQ(host.pending(), 0u);
  }
}

// The TFTP page shows the component's server by its id, not by a name another entry begins
// with: a server of the system named "External TFTP" beside "External"; a server the system does
// not offer (8) leaves the list's first entry.
TEST_F(NcDialogTest, TheTftpPageShowsTheComponentsServerWhateverTheNames) {
  for (const uint32_t server : {0u, 6u, 8u}) {
    SCOPED_TRACE(server);
    online(10);
    server_->on<&ITelvo3::tftpidlist_get>([](vs_tftpidlist_t** out) {
      auto* list = task_copy(vs_tftpidlist_t{});
      list->vs_tftpidlist_t_len = 1;
      list->vs_tftpidlist_t_val = task_copy(id_of(6));
      return *out = list, S_OK;
    });
    server_->on<&ITelvo3::tftpinfo_get>([](vs_id_t id, vs_tftpinfo_t** out) {
      vs_tftpinfo_t t{};
      t.tftpid = id;
      put(t.name.tftpname, "External TFTP");
      put(t.ipaddr.ipaddr, "10.0.0.6");
      return *out = task_copy(t), S_OK;
    });
    db.clear();
    db[1] = component(1, "Office", "10.0.0.1", "255.255.255.0", "10.0.0.254");
    db[1].tftpid = id_of(server);
    auto d = dialog({1});
    std::string shown;
    host.expect_sheet("Properties of network connection", [&](ui::PropertySheet& sheet) {
      ASSERT_TRUE(sheet.select_page(sheet.page_count() - 2));
      shown = sheet.page(sheet.page_count() - 2).text(IDC_TFTP);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
    });
    EXPECT_EQ(d->DoModal(0), S_FALSE);
    EXPECT_EQ(shown, server ? "External TFTP" : "External");
  }
}

// Below interface version 5 the BOOTP/DHCP page lists the system's servers the sheet loaded and
// shows the component's by its id, not the first entry whose name begins with its server's name
// ("Server 10" before "Server 1", "External DHCP" before "External"); the one chosen is written.
TEST_F(NcDialogTest, TheDhcpPageOfAnOlderSystemShowsTheComponentsServerWhateverTheNames) {
  const std::map<uint32_t, const char*> servers = {{1, "Server 1"}, {5, "External DHCP"}, {10, "Server 10"}};
  const struct {
    uint32_t stored;
    const char* shown;
    const char* chosen;  // then, or nullptr
    uint32_t written;
  } cases[] = {{1, "Server 1", nullptr, 1}, {0, "External", "Server 1", 1}, {10, "Server 10", "External", 0}, {5, "External DHCP", nullptr, 5}, {7, "Server 10", nullptr, 7}};  // 7: one not offered, the first shown
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    online(4);
    std::map<uint32_t, vs_ncinfo_t> old;  // the components in the record of these versions
    vs_ncinfo_t r{};
    r.ncid = id_of(1);
    put(r.name.ncname, "Office");
    r.dhcpid = id_of(c.stored);
    old[1] = r;
    server_->on<&ITelvo3::dhcpidlist_get>([&](vs_dhcpidlist_t** out) {
      auto* list = task_copy(vs_dhcpidlist_t{});
      list->vs_dhcpidlist_t_len = static_cast<u_int>(servers.size());
      list->vs_dhcpidlist_t_val = static_cast<vs_id_t*>(com::CoTaskMemAlloc(sizeof(vs_id_t) * servers.size()));
      size_t i = 0;
      for (const auto& [id, name] : servers) list->vs_dhcpidlist_t_val[i++] = id_of(id);
      return *out = list, S_OK;
    });
    server_->on<&ITelvo3::dhcpinfo_get>([&](vs_id_t id, vs_dhcpinfo_t** out) {
      vs_dhcpinfo_t t{};
      t.dhcpid = id;
      put(t.name.dhcpname, servers.at(key_of(id)));
      return *out = task_copy(t), S_OK;
    });
    server_->on<&ITelvo3::ncinfo_get>([&](vs_id_t id, vs_ncinfo_t** out) {
      return *out = task_copy(old.at(key_of(id))), S_OK;
    });
    server_->on<&ITelvo3::ncinfo_set>([&](vs_ncinfo_t* in, vs_ncinfo_t** out) {
      old[key_of(in->ncid)] = *in;
      return *out = task_copy(*in), S_OK;
    });
    auto d = dialog({1});
    std::string shown;
    host.expect_sheet("Properties of network connection", [&](ui::PropertySheet& sheet) {
      const int last = sheet.page_count() - 1;
      ASSERT_TRUE(sheet.select_page(last));
      ui::PropertyPage& page = sheet.page(last);
      shown = page.text(IDC_DHCP);
      if (c.chosen) {
        page.select(IDC_DHCP, page.ctl(IDC_DHCP).find_string_exact(c.chosen));
        host.expect_message("The change of properties require the restart", ui::IDOK);
      }
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    EXPECT_EQ(d->DoModal(0), S_OK);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(key_of(old[1].dhcpid), c.written);
    EXPECT_EQ(host.pending(), 0u);
  }
}

// Two components with their own monitoring times: a DNS server typed over both leaves each its
// own time; minutes typed on the General page are given to both.
TEST_F(NcDialogTest, AMonitoringTimeTheComponentsDifferInIsWrittenOnlyWhenSetOnTheGeneralPage) {
  online(10, true, /*offline=*/true);
  db[1] = component(1, "Office", "10.0.0.1", "255.255.255.0", "10.0.0.254");
  db[2] = component(2, "Branch", "10.0.0.1", "255.255.255.0", "10.0.0.254");
  db[1].ttl = 0;
  db[2].ttl = 5;
  auto d = dialog({1, 2});
  host.expect_sheet("Properties of network connection", [&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(kDns));
    sheet.page(kDns).set_ip(IDC_DNS1, {10, 0, 0, 9});
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(d->DoModal(0), S_OK);
  EXPECT_EQ(written, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(text(db[2].dns1.ipaddr), "10.0.0.9");
  EXPECT_EQ(db[1].ttl, 0);
  EXPECT_EQ(db[2].ttl, 5);

  d = dialog({1, 2});
  host.expect_sheet("Properties of network connection", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& general = sheet.page(kGeneral);
    EXPECT_EQ(general.check_state(IDC_MONITORING), 2);  // various
    for (int click = 0; click < 3 && general.check_state(IDC_MONITORING) != 1; ++click) general.click(IDC_MONITORING);
    general.type(IDC_MINUTES, "7");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(d->DoModal(0), S_OK);
  EXPECT_EQ(db[1].ttl, 7);
  EXPECT_EQ(db[2].ttl, 7);
  EXPECT_EQ(host.pending(), 0u);
}

// On an online system the restart is announced for a monitoring time typed on the General page
// that differs from the stored one (also over times that differ), not for a name alone nor for
// the same minutes typed again.
TEST_F(NcDialogTest, TheRestartIsAnnouncedForAChangedMonitoringTimeOnly) {
  const struct {
    std::vector<uint32_t> ids;
    const char *name, *minutes;
    bool restart;
  } cases[] = {{{1}, "Renamed", nullptr, false},
               {{1}, nullptr, "7", true},
               {{1}, nullptr, "5", false},
               {{1, 2}, nullptr, "7", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name ? c.name : c.minutes) + " over " + std::to_string(c.ids.size()));
    online(10);
    db.clear();
    written.clear();
    db[1] = component(1, "Office", "10.0.0.1", "255.255.255.0", "10.0.0.254");
    db[2] = component(2, "Branch", "10.0.0.1", "255.255.255.0", "10.0.0.254");
    db[1].ttl = 5;
    db[2].ttl = 9;
    auto d = dialog(c.ids);
    host.expect_sheet("Properties of network connection", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& general = sheet.page(kGeneral);
      if (c.name) general.type(IDC_NAME, c.name);
      if (c.minutes) {
        for (int click = 0; click < 3 && general.check_state(IDC_MONITORING) != 1; ++click) general.click(IDC_MONITORING);
        general.type(IDC_MINUTES, c.minutes);
      }
      if (c.restart) host.expect_message("The change of properties require the restart", ui::IDOK);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    EXPECT_EQ(d->DoModal(0), S_OK);
    EXPECT_EQ(host.pending(), 0u);
    if (c.name) EXPECT_EQ(text(db[1].name.ncname), c.name);
    for (uint32_t id : c.ids) EXPECT_EQ(db[id].ttl, std::atoi(c.minutes ? c.minutes : "5")) << id;
  }
}

// A write that fails on the second of three keeps the sheet open with the change: a second OK
// writes only what is still owed, and after Cancel the results hold what the server returned.
TEST_F(NcDialogTest, AFailedWriteKeepsTheSheetOpenAndTheResultsHoldTheServersValues) {
  online(10, true, true);  // offline: no restart notice
  for (bool retry : {true, false}) {
    SCOPED_TRACE(retry);
    for (uint32_t id : {1u, 2u, 3u}) db[id] = component(id, "A", "10.0.0.1", "255.255.255.0", "10.0.0.254");
    written.clear();
    failing = {2};
    auto d = dialog({1, 2, 3});
    host.expect_sheet("Properties of network connection", [&](ui::PropertySheet& sheet) {
      ASSERT_TRUE(sheet.select_page(kIp));
      sheet.page(kIp).set_ip(IDC_GATEWAY, {10, 0, 0, 1});
      host.expect_message("", ui::IDOK);  // the server's error for the second component
      EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
      EXPECT_FALSE(sheet.ended());
      EXPECT_EQ(written, (std::vector<uint32_t>{1, 2, 3}));
      EXPECT_EQ(text(db[2].defgw.ipaddr), "10.0.0.254");
      if (retry) {
        failing.clear();
        EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
      } else {
        EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
      }
    });
    EXPECT_EQ(d->DoModal(0), S_OK);  // also after Cancel: the first and third were written
    const auto got = results(d.get());
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(text(got[0].defgw.ipaddr), "10.0.0.1");
    EXPECT_EQ(text(got[1].defgw.ipaddr), retry ? "10.0.0.1" : "10.0.0.254");  // as the system holds it
    EXPECT_EQ(text(got[2].defgw.ipaddr), "10.0.0.1");
    if (retry) {
      EXPECT_EQ(written, (std::vector<uint32_t>{1, 2, 3, 2}));
    }
  }
  EXPECT_EQ(host.pending(), 0u);
}

// No ids: the default record of a new component is created and the results carry its new id;
// an empty name is refused first.
TEST_F(NcDialogTest, ANewComponentIsCreatedAndTheEmptyNameRefused) {
  online(10, true, true);
  auto d = dialog({});
  host.expect_sheet("Properties of network connection", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& general = sheet.page(kGeneral);
    EXPECT_TRUE(general.ctl(IDC_NAME).visible);
    EXPECT_EQ(general.text(IDC_NAME_LABEL), "&Name:");
    EXPECT_FALSE(general.ctl(IDC_MINUTES).enabled);  // no monitoring in the default record
    general.click(IDC_MONITORING);
    EXPECT_TRUE(general.ctl(IDC_MINUTES).enabled);
    general.type(IDC_MINUTES, "12x");
    host.expect_message("Please specify at least one character.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    general.type(IDC_NAME, "lan-test");
    for (const char* minutes : {"71582789", "99999999999"}) {  // beyond the seconds the system keeps
      general.type(IDC_MINUTES, minutes);
      host.expect_message("availability monitoring as a number from 0 to 71582788", ui::IDOK);
      EXPECT_FALSE(sheet.press(ui::SheetButton::Ok)) << minutes;
    }
    for (const char* minutes : {"0", ""}) {  // turned on, yet no minutes: it would be stored as off
      general.type(IDC_MINUTES, minutes);
      host.expect_message("monitoring is switched on: please enter its minutes as a number from 1 to 71582788", ui::IDOK);
      EXPECT_FALSE(sheet.press(ui::SheetButton::Ok)) << minutes;
    }
    general.type(IDC_MINUTES, "71582788x");  // the most the system keeps
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(d->DoModal(0), S_OK);
  const auto got = results(d.get());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(key_of(got[0].ncid), 99u);
  EXPECT_EQ(text(db[99].name.ncname), "lan-test");
  EXPECT_EQ(db[99].ttl, 71582788);  // the leading digits
  EXPECT_EQ(text(db[99].netmask.ipaddr), "255.255.255.0");
  EXPECT_TRUE(written.empty());
}

// A new component whose default proposes a name is made by OK with what its pages propose,
// nothing typed.
TEST_F(NcDialogTest, ANewComponentIsMadeWithItsProposalsByOkAlone) {
  online(10, true, true);
  server_->on<&ITelvo8::ncinfo3_default>([](vs_ncinfo3_t** out) {
    vs_ncinfo3_t r{};
    put(r.name.ncname, "LAN 2");
    put(r.netmask.ipaddr, "255.255.255.0");
    return *out = task_copy(r), S_OK;
  });
  auto d = dialog({});
  host.expect_sheet("Properties of network connection", [&](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page(kGeneral).text(IDC_NAME), "LAN 2");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(d->DoModal(0), S_OK);
  const auto got = results(d.get());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(key_of(got[0].ncid), 99u);
  EXPECT_EQ(text(db[99].name.ncname), "LAN 2");
  EXPECT_EQ(text(db[99].netmask.ipaddr), "255.255.255.0");
}

// The module the General page proposes for a new component (the first of its list) is the one
// it is made on, also when the page is left as it opened.
TEST_F(NcDialogTest, ANewComponentIsMadeOnTheModuleItsPageProposes) {
  online(10, true, true);
  server_->on<&ITelvo8::ncinfo3_default>([](vs_ncinfo3_t** out) {
    vs_ncinfo3_t r{};
    put(r.name.ncname, "LAN 2");
    return *out = task_copy(r), S_OK;
  });
  vs_bg_t controller{};
  controller.bgid = id_of(7);
  controller.r = 1;
  controller.e = 17;
  controller.typ = static_cast<vs_bgtyp_t>(1);
  server_->on<&ITelvo6::bglist_get2>([&](vs_bgmask2_t, vs_bglist_t** out) {
    auto* list = task_copy(vs_bglist_t{});
    list->vs_bglist_t_len = 1;
    list->vs_bglist_t_val = static_cast<vs_bg_t*>(com::CoTaskMemAlloc(sizeof(vs_bg_t)));
    list->vs_bglist_t_val[0] = controller;
    return *out = list, S_OK;
  });
  auto d = dialog({});
  host.expect_sheet("Properties of network connection", [&](ui::PropertySheet& sheet) {
    EXPECT_NE(sheet.page(kGeneral).text(IDC_MODULE).find(" at 1/17"), std::string::npos) << sheet.page(kGeneral).text(IDC_MODULE);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(d->DoModal(0), S_OK);
  EXPECT_EQ(key_of(db[99].sbg.bgid), 7u);
  EXPECT_EQ(db[99].sbg.r, 1u);
  EXPECT_EQ(db[99].sbg.e, 17u);
}

TEST_F(NcDialogTest, CancelWritesNothingAndAnswersSFalse) {
  online(10);
  db[1] = component(1, "A", "10.0.0.1", "255.255.255.0", "10.0.0.254");
  auto d = dialog({1});
  host.expect_sheet("Properties of network connection", [&](ui::PropertySheet& sheet) {
    sheet.page(kGeneral).type(IDC_NAME, "Other");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(d->DoModal(0), S_FALSE);
  EXPECT_TRUE(written.empty());
  EXPECT_TRUE(results(d.get()).empty());
}

// The record family follows the interface the server answers: version 15 with ITelvo11 writes
// the 820-byte record, a version-15 server without it the version-8 record.
TEST_F(NcDialogTest, TheLaterRecordIsUsedOnlyWhenTheServerAnswersItsInterface) {
  for (bool later : {true, false}) {
    SCOPED_TRACE(later);
    written.clear();
    online(15, later, true);
    db[1] = component(1, "A", "10.0.0.1", "255.255.255.0", "10.0.0.254");
    std::vector<uint32_t> written4;
    server_->on<&ITelvo11::ncinfo4_get>([this](vs_id_t id, vs_ncinfo4_t** out) {
      return *out = task_copy(ToNcInfo4(FromNcInfo3(db[key_of(id)]))), S_OK;
    });
    server_->on<&ITelvo11::ncinfo4_set>([&](vs_ncinfo4_t* in, vs_ncinfo4_t** out) {
      written4.push_back(key_of(in->ncinfo2.ncid));
      return *out = task_copy(*in), S_OK;
    });
    auto d = dialog({1});
    host.expect_sheet("Properties of network connection", [&](ui::PropertySheet& sheet) {
      sheet.page(kGeneral).type(IDC_NAME, "Renamed");
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    EXPECT_EQ(d->DoModal(0), S_OK);
    EXPECT_EQ(written4.size(), later ? 1u : 0u);
    EXPECT_EQ(written.size(), later ? 0u : 1u);
    registration_.reset();
    reset_current_systems();
  }
}

// ---- codec pages

// Version 10: one row and the "Obligatory" box; a stored codec shows with its packet sizes.
// Version 11: ten rows, the rows after the first without a codec disabled until one is chosen.
TEST_F(NcDialogTest, TheCodecPageShowsTheRowsOfTheVersion) {
  online(10, true, true);
  db[1] = component(1, "A", "10.0.0.1", "255.255.255.0", "10.0.0.254");
  db[1].codecinfo_intern.codec = static_cast<vs_voipcodec_t>(3);
  db[1].codecinfo_intern.packetsize = 30;
  auto d = dialog({1});
  host.expect_sheet("Properties of network connection", [&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(kIntCodec));
    ui::PropertyPage& page = sheet.page(kIntCodec);
    EXPECT_EQ(page.caption(), "Int. Codec");
    EXPECT_TRUE(page.ctl(IDC_CODEC).visible);
    EXPECT_FALSE(page.ctl(IDC_CODEC + 1).visible);
    EXPECT_FALSE(page.ctl(IDC_PAYLOAD).visible);
    EXPECT_TRUE(page.ctl(IDC_OBLIG).visible);
    EXPECT_EQ(page.check_state(IDC_OBLIG), 1);
    const auto& codec = page.ctl(IDC_CODEC);
    EXPECT_EQ(codec.items[static_cast<size_t>(codec.cur_sel)].data, 3u);
    const auto& size = page.ctl(IDC_PACKET);
    ASSERT_EQ(size.items.size(), 3u);
    EXPECT_EQ(size.items[static_cast<size_t>(size.cur_sel)].text, "30");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(d->DoModal(0), S_FALSE);

  registration_.reset();
  reset_current_systems();
  online(11, true, true);
  server_->on<&ITelvo11::ncinfo4_get>([this](vs_id_t id, vs_ncinfo4_t** out) {
    return *out = task_copy(ToNcInfo4(FromNcInfo3(db[key_of(id)]))), S_OK;
  });
  auto later = dialog({1});
  host.expect_sheet("Properties of network connection", [&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(kIntCodec));
    ui::PropertyPage& page = sheet.page(kIntCodec);
    EXPECT_TRUE(page.ctl(IDC_CODEC + 9).visible);
    EXPECT_TRUE(page.ctl(IDC_PAYLOAD).visible);
    EXPECT_FALSE(page.ctl(IDC_OBLIG).visible);
    EXPECT_TRUE(page.ctl(IDC_CODEC + 1).enabled);   // the first row without a codec
    EXPECT_FALSE(page.ctl(IDC_CODEC + 2).enabled);  // and everything after it
    page.select(IDC_CODEC + 1, page.ctl(IDC_CODEC + 1).find_string_exact("G.729"));
    EXPECT_TRUE(page.ctl(IDC_CODEC + 2).enabled);
    EXPECT_EQ(page.ctl(IDC_PAYLOAD + 1).items.at(static_cast<size_t>(page.ctl(IDC_PAYLOAD + 1).cur_sel)).text, "18");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(later->DoModal(0), S_FALSE);
}

// The table's rules, each refused with its message on OK; the sheet stays open.
TEST_F(NcDialogTest, TheCodecRulesRefuseTheirCases) {
  online(15, true, true);
  server_->on<&ITelvo11::ncinfo4_get>([this](vs_id_t id, vs_ncinfo4_t** out) {
    return *out = task_copy(ToNcInfo4(FromNcInfo3(db[key_of(id)]))), S_OK;
  });
  server_->on<&ITelvo11::ncinfo4_set>([](vs_ncinfo4_t* in, vs_ncinfo4_t** out) { return *out = task_copy(*in), S_OK; });
  // the system's own codec names: none, so the built-in ones are shown
  server_->on<&ITelvo13::codecsearch_begin>([](unsigned, vs_cookie_t** out) { return *out = task_copy(vs_cookie_t{}), S_OK; });
  server_->on<&ITelvo13::codecsearch_next>(
      [](vs_cookie_t*, unsigned, vs_codecsearchinfo_t** out) { return *out = task_copy(vs_codecsearchinfo_t{}), S_OK; });
  server_->answer<&ITelvo13::codecsearch_end>(S_OK);
  db[1] = component(1, "A", "10.0.0.1", "255.255.255.0", "10.0.0.254");
  struct Case {
    const char* codecs[3];
    const char* message;
  } cases[] = {
      {{"DTMF", nullptr}, "must not have the highest priority"},
      {{"G.711 A-law", "DTMF", "G.729"}, "must have the lowest priority"},
      {{"G.723-5.3", "DTMF", nullptr}, "in conjunction with G.723"},
      {{"G.711 A-law", "G.711 A-law", nullptr}, "only be used once"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto d = dialog({1});
    host.expect_sheet("Properties of network connection", [&](ui::PropertySheet& sheet) {
      ASSERT_TRUE(sheet.select_page(kIntCodec));
      ui::PropertyPage& page = sheet.page(kIntCodec);
      for (int i = 0; i < 3 && c.codecs[i]; ++i) {
        const int at = page.ctl(IDC_CODEC + i).find_string_exact(c.codecs[i]);
        ASSERT_GE(at, 0) << c.codecs[i];
        page.select(IDC_CODEC + i, at);
      }
      host.expect_message(c.message, ui::IDOK);
      EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
      EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
    });
    d->DoModal(0);
    EXPECT_EQ(host.pending(), 0u);
  }
}

// Below version 15 a table without G.711 A-law or G.729 asks once, on OK on its page, whether
// to keep it: Yes writes the table; No keeps the sheet open and writes nothing.
TEST_F(NcDialogTest, ACodecTableTheQz5xTerminalsCannotUseAsksOnce) {
  online(14, true, true);
  std::vector<vs_ncinfo4_t> writes;
  server_->on<&ITelvo11::ncinfo4_get>([this](vs_id_t id, vs_ncinfo4_t** out) {
    return *out = task_copy(ToNcInfo4(FromNcInfo3(db[key_of(id)]))), S_OK;
  });
  server_->on<&ITelvo11::ncinfo4_set>([&](vs_ncinfo4_t* in, vs_ncinfo4_t** out) {
    writes.push_back(*in);
    return *out = task_copy(*in), S_OK;
  });
  server_->on<&ITelvo13::codecsearch_begin>([](unsigned, vs_cookie_t** out) { return *out = task_copy(vs_cookie_t{}), S_OK; });
  server_->on<&ITelvo13::codecsearch_next>(
      [](vs_cookie_t*, unsigned, vs_codecsearchinfo_t** out) { return *out = task_copy(vs_codecsearchinfo_t{}), S_OK; });
  server_->answer<&ITelvo13::codecsearch_end>(S_OK);
  db[1] = component(1, "A", "10.0.0.1", "255.255.255.0", "10.0.0.254");
  for (const int answer : {ui::IDNO, ui::IDYES}) {
    SCOPED_TRACE(answer == ui::IDYES ? "Yes" : "No");
    auto d = dialog({1});
    host.expect_sheet("Properties of network connection", [&](ui::PropertySheet& sheet) {
      ASSERT_TRUE(sheet.select_page(kIntCodec));
      ui::PropertyPage& page = sheet.page(kIntCodec);
      page.select(IDC_CODEC, page.ctl(IDC_CODEC).find_string_exact("G.723-5.3"));
      host.expect_message("incompatible with the QZ5x terminals", answer);
      EXPECT_EQ(sheet.press(ui::SheetButton::Ok), answer == ui::IDYES);
      EXPECT_EQ(host.pending(), 0u);
      if (answer == ui::IDNO) EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
    });
    d->DoModal(0);
    EXPECT_EQ(host.pending(), 0u);
  }
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].codecinfo_intern[0].codec, 2);
}

// A codec page that cannot be filled shows the error, and OK leaves that codec table as the
// system holds it while the other fields are written.
TEST_F(NcDialogTest, ACodecPageThatCouldNotBeFilledIsLeftOutOfTheWrite) {
  online(10, true, true);
  db[1] = component(1, "A", "10.0.0.1", "255.255.255.0", "10.0.0.254");
  db[1].codecinfo_intern.packetsize = 20;
  fail_codecs = true;
  auto d = dialog({1});
  host.expect_sheet("Properties of network connection", [&](ui::PropertySheet& sheet) {
    host.expect_message("", ui::IDOK);  // the server's error, shown
    ASSERT_TRUE(sheet.select_page(kIntCodec));
    sheet.page(kGeneral).type(IDC_NAME, "Renamed");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(d->DoModal(0), S_OK);
  EXPECT_EQ(text(db[1].name.ncname), "Renamed");
  EXPECT_EQ(db[1].codecinfo_intern.codec, 1);  // not emptied by the half-filled page
  EXPECT_EQ(db[1].codecinfo_intern.packetsize, 20);
  EXPECT_EQ(host.pending(), 0u);
}

// Ten rows at version 15: a row moves up with its codec words while the entries' ids stay with
// the positions; at version 11 "kbit/s" sorts by bandwidth, descending then ascending, and the
// DTMF row stays behind the rows it followed.
TEST_F(NcDialogTest, RowsMoveAndSortByBandwidth) {
  for (int version : {15, 11}) {
    SCOPED_TRACE(version);
    online(version, true, true);
    std::vector<vs_ncinfo4_t> writes;
    server_->on<&ITelvo11::ncinfo4_get>([](vs_id_t id, vs_ncinfo4_t** out) {
      NcInfoX x = FromNcInfo3(component(key_of(id), "A", "10.0.0.1", "255.255.255.0", "10.0.0.254"));
      const int codecs[] = {2, 1, 4, 10};  // G.723-5.3, G.711 A-law, G.729, DTMF
      for (int i = 0; i < 4; ++i) {
        x.codecs_intern[i].id = id_of(100 + static_cast<uint32_t>(i));
        x.codecs_intern[i].codec = static_cast<vs_voipcodec_t>(codecs[i]);
        x.codecs_intern[i].packetsize = 30;
        x.codecs_intern[i].payloadtype = static_cast<unsigned>(codecs[i] == 10 ? 101 : codecs[i] == 2 ? 4
                                                                                   : codecs[i] == 1   ? 8
                                                                                                      : 18);
      }
      x.codecs_intern[3].packetsize = 20;
      return *out = task_copy(ToNcInfo4(x)), S_OK;
    });
    server_->on<&ITelvo11::ncinfo4_set>([&](vs_ncinfo4_t* in, vs_ncinfo4_t** out) {
      writes.push_back(*in);
      return *out = task_copy(*in), S_OK;
    });
    server_->on<&ITelvo13::codecsearch_begin>([](unsigned, vs_cookie_t** out) { return *out = task_copy(vs_cookie_t{}), S_OK; });
    server_->on<&ITelvo13::codecsearch_next>(
        [](vs_cookie_t*, unsigned, vs_codecsearchinfo_t** out) { return *out = task_copy(vs_codecsearchinfo_t{}), S_OK; });
    server_->answer<&ITelvo13::codecsearch_end>(S_OK);
    auto d = dialog({1});
    host.expect_sheet("Properties of network connection", [&](ui::PropertySheet& sheet) {
      ASSERT_TRUE(sheet.select_page(kIntCodec));
      ui::PropertyPage& page = sheet.page(kIntCodec);
      const auto codec_at = [&](int row) {
        const auto& c = page.ctl(IDC_CODEC + row);
        return static_cast<int>(c.items.at(static_cast<size_t>(c.cur_sel)).data);
      };
      EXPECT_EQ(page.ctl(IDC_SORT).visible, version < 13);
      EXPECT_FALSE(page.ctl(IDC_UP).enabled);
      page.click(IDC_ROW_RADIO + 2);
      EXPECT_TRUE(page.ctl(IDC_UP).enabled);
      EXPECT_TRUE(page.ctl(IDC_DOWN).enabled);
      page.click(IDC_UP);
      EXPECT_EQ((std::vector<int>{codec_at(0), codec_at(1), codec_at(2), codec_at(3)}), (std::vector<int>{2, 4, 1, 10}));
      EXPECT_EQ(page.check_state(IDC_ROW_RADIO + 1), 1);  // the selection moved with the row
      if (version < 13) {
        page.click(IDC_SORT);  // descending: G.711 (the widest) first, then G.729 and G.723 at 30 ms
        EXPECT_EQ((std::vector<int>{codec_at(0), codec_at(1), codec_at(2), codec_at(3)}), (std::vector<int>{1, 4, 2, 10}));
        page.click(IDC_SORT);  // ascending; DTMF stays last
        EXPECT_EQ((std::vector<int>{codec_at(0), codec_at(1), codec_at(2), codec_at(3)}), (std::vector<int>{2, 4, 1, 10}));
        // the rules still hold after sorting: G.723 before DTMF is refused
        host.expect_message("in conjunction with G.723", ui::IDOK);
        EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
        EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
        return;
      }
      host.expect_message("in conjunction with G.723", ui::IDOK);
      EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
      const auto& first = page.ctl(IDC_CODEC);
      for (size_t i = 0; i < first.items.size(); ++i)
        if (first.items[i].data == 5) page.select(IDC_CODEC, static_cast<int>(i));  // G.711 u-law
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    d->DoModal(0);
    EXPECT_EQ(host.pending(), 0u);
    if (version == 15) {
      ASSERT_EQ(writes.size(), 1u);
      const NcInfoX w = FromNcInfo4(writes[0]);
      EXPECT_EQ(w.codecs_intern[0].codec, 5);
      EXPECT_EQ(w.codecs_intern[1].codec, 4);
      EXPECT_EQ(w.codecs_intern[1].payloadtype, 18u);  // moved with its codec
      EXPECT_EQ(key_of(w.codecs_intern[1].id), 101u);  // the id stays with the position
      EXPECT_EQ(w.codecs_intern[3].codec, 10);
    }
    registration_.reset();
    reset_current_systems();
  }
}

}  // namespace
