// The module sheet's IP pages over a fake service server: a controller of frame 1 with its IP,
// IP application, DNS, DHCP and TFTP pages, and an IP board with its network connection, each
// opened from the frame's context menu and written by OK.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "controller_pages.h"
#include "frame_folder.h"
#include "hardware_fixture.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "root_folder.h"
#include "ui/property_sheet.h"

namespace hardware_test {
namespace {

using namespace frvhardware;
namespace shell = platform::shell;

vs_ipaddr_t ip(const char* text) {
  vs_ipaddr_t a{};
  std::memcpy(a.ipaddr, text, std::min(std::strlen(text), sizeof a.ipaddr));
  return a;
}
std::string text_of(const vs_ipaddr_t& a) { return std::string(a.ipaddr, strnlen(a.ipaddr, sizeof a.ipaddr)); }

// Pages of the controller's sheet, in the order the sheet adds them.
enum { kGeneral, kIp, kIpApp, kDns, kDhcp, kTftp };

class ControllerPagesTest : public FrameTest {
 protected:
  // A controller in slot 17 of frame 1 (192.168.1.2/24 with Voice over IP on) with a DHCP and a
  // TFTP server, on a server of interface version `version`.
  void controller_on(int version) {
    module_ = vs_bginfo3_t{};
    module_.bgid = id_of(31);
    module_.ebplnr = 17;
    module_.bgtyp = VS_BGTYP_WC1;
    module_.status.btzus = VS_BTZUS_NICHT_GESPERRT;
    controller.bgid = id_of(31);
    controller.sbgcap = 1;
    controller.sbgflags = 0x1;
    controller.flags = 0x300;  // IP application and DNS
    vs_sbgipinfo3_t& ipinfo = controller.sbgipinfo3;
    ipinfo.bgid = id_of(31);
    ipinfo.voipinfo.ipaddr = ip("192.168.1.2");
    ipinfo.voipinfo.netmask = ip("255.255.255.0");
    ipinfo.voipinfo.defgw = ip("192.168.1.1");
    ipinfo.tos = 0xB8;  // DiffServ 46
    ipinfo.ipcaps = 0x7FF;
    ipinfo.rtpportmin = 5000;
    ipinfo.rtpportmax = 5063;
    controller.ipaddr_appl = ip("192.168.1.3");
    controller.dnsinfo2.ipaddr = ip("192.168.1.250");
    dhcp.dhcpinfo2.dhcpid = id_of(7);
    std::strcpy(dhcp.dhcpinfo2.name.dhcpname, "DHCP 1");
    dhcp.dhcpinfo2.aktiv = VS_TRISTATE_ON;
    DhcpFields f;
    f.dhcpcap = 1;
    f.leasetime = 7200;
    f.maxleasetime = 14400;
    SetDhcpFields(dhcp, f);
    tftp.tftpid = id_of(8);
    std::strcpy(tftp.name.tftpname, "TFTP 1");
    tftp.aktiv = VS_TRISTATE_ON;
    tftp.maxptrans = -1;
    open(version, {module_});
    server_->on<&ITelvo12::sbginfo4_get>([this](vs_id_t, vs_sbginfo4_t** out) { return *out = task_copy(controller), S_OK; });
    server_->on<&ITelvo12::sbginfo4_set>([this](vs_sbginfo4_t* in, vs_sbginfo4_t** out) {
      controllers_written.push_back(*in);
      controller = *in;
      return *out = task_copy(*in), S_OK;
    });
    server_->on<&ITelvo3::dhcpid_get>([](vs_id_t, vs_id_t** out) { return *out = task_copy(id_of(7)), S_OK; });
    server_->on<&ITelvo3::tftpid_get>([](vs_id_t, vs_id_t** out) { return *out = task_copy(id_of(8)), S_OK; });
    server_->on<&ITelvo13::dhcpinfo3_get>([this](vs_id_t, vs_dhcpinfo3_t** out) { return *out = task_copy(dhcp), S_OK; });
    server_->on<&ITelvo13::dhcpinfo3_set>([this](vs_dhcpinfo3_t* in, vs_dhcpinfo3_t** out) {
      dhcp_written.push_back(*in);
      return *out = task_copy(*in), S_OK;
    });
    server_->on<&ITelvo3::tftpinfo_get>([this](vs_id_t, vs_tftpinfo_t** out) { return *out = task_copy(tftp), S_OK; });
    server_->on<&ITelvo3::tftpinfo_set>([this](vs_tftpinfo_t* in, vs_tftpinfo_t** out) {
      tftp_written.push_back(*in);
      return *out = task_copy(*in), S_OK;
    });
    server_->on<&ITelvo5::verblimitvoiplist_get_cand>([](vs_verblimitvoiplist_t** out) {
      *out = task_list<vs_verblimitvoiplist_t>(std::vector<vs_verblimitvoip_t>{VS_VERBLIMITVOIP_KEINS, VS_VERBLIMITVOIP_INTERN});
      return S_OK;
    });
    server_->on<&ITelvo3::netqualitylist_get_cand>([](vs_netqualitylist_t** out) {
      *out = task_list<vs_netqualitylist_t>(std::vector<vs_netquality_t>{static_cast<vs_netquality_t>(1),
                                                                         static_cast<vs_netquality_t>(2)});
      return S_OK;
    });
  }

  // Frame 1 with `modules` on a fake server of interface version `version`.
  void open(int version, std::vector<vs_bginfo3_t> modules) {
    online(version);
    modules_ = std::move(modules);
    frames = {frame(11, 1)};
    server_->on<&ITelvo8::bginfo3list_get>([this](vs_id_t, vs_bginfo3list_t** out) {
      *out = task_list<vs_bginfo3list_t>(modules_);
      return S_OK;
    });
    server_->on<&ITelvo::bgnrlist_get_cand>([](vs_id_t, vs_ulist_t** out) {
      *out = task_list<vs_ulist_t>(std::vector<unsigned>{});
      return S_OK;
    });
    server_->on<&ITelvo8::bginfo3_get>([this](vs_id_t, vs_bginfo3_t** out) { return *out = task_copy(modules_[0]), S_OK; });
    server_->on<&ITelvo8::bginfo3_set>([this](vs_bginfo3_t* in, vs_bginfo3_t** out) {
      modules_written.push_back(*in);
      return *out = task_copy(*in), S_OK;
    });
    server_->on<&ITelvo::sysparam_get>([](vs_sysparam_t p, unsigned int** out) {
      const unsigned v = p == VS_SYSPARAM_MAX_DHCPNAME_LEN || p == VS_SYSPARAM_MAX_TFTPNAME_LEN ? 16
                         : p == VS_SYSPARAM_MIN_MAXPTRANS_VAL                                   ? 1
                         : p == VS_SYSPARAM_MAX_MAXPTRANS_VAL                                   ? 1000
                                                                                                : 0;
      return *out = task_copy(v), S_OK;
    });
    open_first_frame();
  }

  // "Properties" on the first module, with `script` run on the sheet.
  void properties(std::function<void(ui::PropertySheet&)> script) {
    ComPtr<shell::IEnumIDList> e;
    ASSERT_EQ(frame_->EnumObjects(0, shell::SHCONTF_FOLDERS, e.put()), S_OK);
    LPITEMIDLIST one = nullptr;
    Ferovan::ULONG n = 0;
    ASSERT_EQ(e->Next(1, &one, &n), S_OK);
    LPCITEMIDLIST item = one;
    ComPtr<shell::IContextMenu> menu;
    ASSERT_EQ(frame_->GetUIObjectOf(0, 1, &item, shell::IContextMenu::iid, nullptr, menu.put_void()), S_OK);
    host.expect_sheet("Properties of 1/", std::move(script));
    shell::CMINVOKECOMMANDINFO info;
    info.lpVerb = "properties";
    EXPECT_EQ(menu->InvokeCommand(&info), S_OK);
    shell::free_list(one);
    EXPECT_EQ(host.pending(), 0u);
  }

  static std::vector<std::string> lines(ui::PropertyPage& page) {
    std::vector<std::string> out;
    for (const auto& item : page.ctl(292).items) out.push_back(item.text);
    return out;
  }

  vs_bginfo3_t module_{};
  vs_sbginfo4_t controller{};
  vs_dhcpinfo3_t dhcp{};
  vs_tftpinfo_t tftp{};
  std::vector<vs_bginfo3_t> modules_, modules_written;
  std::vector<vs_sbginfo4_t> controllers_written;
  std::vector<vs_dhcpinfo3_t> dhcp_written;
  std::vector<vs_tftpinfo_t> tftp_written;
};

// The pages a controller gets by interface version and capability.
TEST_F(ControllerPagesTest, TheControllerGetsItsIpPagesOnlyWithVoiceOverIpCapability) {
  controller_on(13);
  properties([](ui::PropertySheet& sheet) {
    std::vector<std::string> captions;
    for (int i = 0; i < sheet.page_count(); ++i) captions.push_back(sheet.page(i).caption());
    EXPECT_EQ(captions, (std::vector<std::string>{"General", "IP", "IP App", "DNS", "DHCP", "TFTP"}));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  TearDown();
  SetUp();
  controller_on(13);
  controller.sbgcap = 2;
  controller.flags = 0;
  properties([](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page_count(), 1);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
}

// Address ranges typed on the DHCP page: reversed and overlapping ones are refused with their
// message, the others are kept in address order and written with the lease times.
TEST_F(ControllerPagesTest, DhcpRangesAreRefusedWhenReversedOrOverlappingAndKeptInAddressOrder) {
  struct Case {
    std::array<uint8_t, 4> first, last;
    bool last_blank;
    const char* refusal;  // null: accepted
  };
  const Case cases[] = {
      {{192, 168, 1, 10}, {192, 168, 1, 20}, false, nullptr},
      {{192, 168, 1, 15}, {192, 168, 1, 30}, false, "overlaps with another address range"},
      {{192, 168, 1, 5}, {192, 168, 1, 50}, false, "overlaps with another address range"},
      {{192, 168, 1, 40}, {192, 168, 1, 35}, false, "Not a valid IP address range."},
      {{192, 168, 1, 20}, {192, 168, 1, 25}, false, "overlaps with another address range"},
      {{192, 168, 1, 50}, {192, 168, 1, 60}, false, nullptr},
      {{192, 168, 1, 30}, {0, 0, 0, 0}, true, nullptr},
      {{192, 168, 1, 21}, {192, 168, 1, 29}, false, nullptr},
  };
  controller_on(13);
  properties([&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(kDhcp));
    ui::PropertyPage& page = sheet.page(kDhcp);
    // The new range starts at the controller's first host address; every field is confined to
    // the controller's subnet.
    EXPECT_EQ(page.ctl(423).address(), 0xC0A80101u);
    page.set_ip(310, {10, 0, 5, 7});
    EXPECT_EQ(page.ctl(310).address(), 0xC0A80107u);
    page.set_ip(425, {172, 16, 200, 99});
    EXPECT_EQ(page.ctl(425).address(), 0xC0A80163u);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.first[3]) + "-" + std::to_string(c.last[3]));
      page.set_ip(423, c.first);
      page.set_ip(310, c.last, c.last_blank);
      if (c.refusal) host.expect_message(c.refusal, ui::IDOK);
      page.click(293);
      EXPECT_EQ(host.pending(), 0u);
    }
    EXPECT_EQ(lines(page), (std::vector<std::string>{"192.168.1.10\t192.168.1.20", "192.168.1.21\t192.168.1.29",
                                                     "192.168.1.30\t192.168.1.30", "192.168.1.50\t192.168.1.60"}));
    // After a range the next one starts behind it.
    EXPECT_EQ(page.ctl(423).address(), 0xC0A8011Eu);
    page.type(336, "12");
    EXPECT_EQ(page.text(342), "24");
    host.expect_message("A system restart is required", ui::IDOK);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ASSERT_EQ(dhcp_written.size(), 1u);
  const DhcpFields f = GetDhcpFields(dhcp_written[0]);
  EXPECT_EQ(f.leasetime, 43200u);
  EXPECT_EQ(f.maxleasetime, 86400u);
  EXPECT_EQ(text_of(f.ranges[0].from), "192.168.1.10");
  EXPECT_EQ(text_of(f.ranges[1].to), "192.168.1.29");
  EXPECT_EQ(text_of(f.ranges[3].from), "192.168.1.50");
  EXPECT_EQ(text_of(f.ranges[4].from), "");
}

TEST(DhcpAddressOrder, ComparesDottedQuadsAsNumbers) {
  struct Case {
    const char *x, *y;
    bool less;
  } cases[] = {{"10.1.255.255", "10.2.0.1", true}, {"10.2.0.1", "10.1.255.255", false},
               {"192.168.1.9", "192.168.1.10", true}, {"1.2.3.4", "1.2.3.4", false},
               {"1.2.3", "1.2.3.4", false}, {"1.2.3.4", "256.0.0.0", false}};
  for (const Case& c : cases) EXPECT_EQ(IsIPAddressLess(c.x, c.y), c.less) << c.x << " < " << c.y;
  EXPECT_TRUE(IsContiguousMask(0xFFFFFF00));
  EXPECT_TRUE(IsContiguousMask(0xFFFFFFFF));
  EXPECT_FALSE(IsContiguousMask(0xFF00FF00));
  EXPECT_FALSE(IsContiguousMask(0));
}

// Ten ranges fill the record: Add is disabled until one is removed.
TEST_F(ControllerPagesTest, TenRangesDisableAddUntilOneIsRemoved) {
  controller_on(13);
  DhcpFields f = GetDhcpFields(dhcp);
  for (int i = 0; i < kDhcpSlots; ++i) {
    const std::string a = "192.168.1." + std::to_string(10 * (i + 1));
    f.ranges[static_cast<size_t>(i)] = {ip(a.c_str()), ip(a.c_str())};
  }
  SetDhcpFields(dhcp, f);
  properties([&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(kDhcp));
    ui::PropertyPage& page = sheet.page(kDhcp);
    EXPECT_EQ(lines(page).size(), 10u);
    EXPECT_FALSE(page.is_enabled(293));
    EXPECT_FALSE(page.is_enabled(417));
    page.select_items(292, {0});
    EXPECT_TRUE(page.is_enabled(417));
    page.click(417);
    EXPECT_TRUE(page.is_enabled(293));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
}

// A stored slot that does not parse stops the list there with its message; the slots from it on
// are written back as they were stored, whatever the user does with the ranges shown.
TEST_F(ControllerPagesTest, StoredSlotsThatDoNotParseSurviveASave) {
  controller_on(13);
  DhcpFields f = GetDhcpFields(dhcp);
  f.ranges[0] = {ip("192.168.1.10"), ip("192.168.1.20")};
  f.ranges[1] = {ip("192.168.1.x"), ip("192.168.1.25")};
  f.ranges[2] = {ip("192.168.1.30"), ip("192.168.1.39")};
  f.ranges[3] = {ip("192.168.1.40"), ip("192.168.1.49")};
  f.ranges[4] = {ip("192.168.1.50"), ip("192.168.1.59")};
  SetDhcpFields(dhcp, f);
  const vs_dhcpinfo3_t stored = dhcp;
  struct Case {
    const char* name;
    std::function<void(ui::PropertyPage&)> edit;
    std::vector<std::string> first_slots;  // the list's ranges, written first
    bool restart;                          // a range changed: the restart notice follows
  };
  const Case cases[] = {
      {"unchanged ranges", [](ui::PropertyPage& p) { p.type(370, "DHCP 2"); }, {"192.168.1.10"}, false},
      {"first range removed",
       [](ui::PropertyPage& p) {
         p.select_items(292, {0});
         p.click(417);
       },
       {},
       true},
      {"range added",
       [](ui::PropertyPage& p) {
         p.set_ip(423, {192, 168, 1, 5});
         p.set_ip(310, {192, 168, 1, 6});
         p.click(293);
       },
       {"192.168.1.5", "192.168.1.10"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dhcp = stored;
    dhcp_written.clear();
    properties([&](ui::PropertySheet& sheet) {
      host.expect_message("KFGR problem: invalid value in ipaddr_ranges", ui::IDOK);
      ASSERT_TRUE(sheet.select_page(kDhcp));
      ui::PropertyPage& page = sheet.page(kDhcp);
      EXPECT_EQ(lines(page), std::vector<std::string>{"192.168.1.10\t192.168.1.20"});
      c.edit(page);
      if (c.restart) host.expect_message("A system restart is required", ui::IDOK);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    ASSERT_EQ(dhcp_written.size(), 1u);
    const DhcpFields w = GetDhcpFields(dhcp_written[0]);
    size_t slot = 0;
    for (const std::string& from : c.first_slots) EXPECT_EQ(text_of(w.ranges[slot++].from), from);
    for (int kept = 1; kept <= 4; ++kept, ++slot) {
      EXPECT_EQ(std::memcmp(&w.ranges[slot], &f.ranges[static_cast<size_t>(kept)], sizeof(DhcpRange)), 0) << slot;
    }
    for (; slot < kDhcpSlots; ++slot) EXPECT_EQ(text_of(w.ranges[slot].from), "") << slot;
  }
  // OK on the unchanged page writes nothing at all.
  dhcp = stored;
  dhcp_written.clear();
  properties([&](ui::PropertySheet& sheet) {
    host.expect_message("KFGR problem", ui::IDOK);
    ASSERT_TRUE(sheet.select_page(kDhcp));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_TRUE(dhcp_written.empty());
}

// A DHCP write the server refuses keeps the sheet open with the page still modified; the next
// OK writes it.
TEST_F(ControllerPagesTest, ARefusedDhcpWriteKeepsTheSheetOpenAndThePageModified) {
  controller_on(13);
  bool refuse = true;
  server_->on<&ITelvo13::dhcpinfo3_set>([&](vs_dhcpinfo3_t* in, vs_dhcpinfo3_t** out) {
    if (refuse) {
      set_thread_error(u"The DHCP server is busy.");
      return platform::com::E_FAIL;
    }
    dhcp_written.push_back(*in);
    return *out = task_copy(*in), S_OK;
  });
  properties([&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(kDhcp));
    ui::PropertyPage& page = sheet.page(kDhcp);
    page.type(370, "DHCP 2");
    host.expect_message("The DHCP server is busy.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    EXPECT_TRUE(page.modified());
    refuse = false;
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ASSERT_EQ(dhcp_written.size(), 1u);
  EXPECT_STREQ(dhcp_written[0].dhcpinfo2.name.dhcpname, "DHCP 2");
}

// A cleared address or a mask with gaps is refused on the IP page, and nothing is written;
// a valid mask is written with the controller record.
TEST_F(ControllerPagesTest, AClearedOrNonContiguousMaskIsRefusedAndNothingIsWritten) {
  controller_on(13);
  properties([&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(kIp));
    ui::PropertyPage& page = sheet.page(kIp);
    page.set_ip(198, {0, 0, 0, 0}, true);
    host.expect_message("Please enter the complete IP address.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_EQ(page.focus(), 198);
    page.set_ip(198, {255, 0, 255, 0});
    host.expect_message("This is not a valid network mask.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_TRUE(controllers_written.empty());
    page.set_ip(198, {255, 255, 0, 0});
    host.expect_message("require a reset of the module", ui::IDYES);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ASSERT_EQ(controllers_written.size(), 1u);
  EXPECT_EQ(text_of(controllers_written[0].sbgipinfo3.voipinfo.netmask), "255.255.0.0");
  EXPECT_EQ(text_of(controllers_written[0].sbgipinfo3.voipinfo.ipaddr), "192.168.1.2");
}

// The type of service, its DiffServ value and the RTP port range on the IP page.
TEST_F(ControllerPagesTest, TypeOfServiceDiffServAndRtpRange) {
  controller_on(13);
  properties([&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(kIp));
    ui::PropertyPage& page = sheet.page(kIp);
    // Stored TOS 0xB8: precedence 5 with Delay and Throughput, DiffServ 46.
    EXPECT_EQ(page.cur_sel(374), 5);
    EXPECT_EQ(page.text(422), "46");
    EXPECT_EQ(page.text(432), "5063");
    EXPECT_FALSE(page.ctl(351).visible);  // no codec from version 8 on
    EXPECT_FALSE(page.ctl(376).visible);  // no VoIP limit on version 13
    page.type(422, "70");
    EXPECT_EQ(page.text(422), "6");
    EXPECT_EQ(page.cur_sel(374), 0);
    EXPECT_EQ(page.check_state(277), 1);
    EXPECT_EQ(page.check_state(382), 1);
    EXPECT_EQ(page.check_state(385), 0);
    page.type(427, "1024");
    EXPECT_EQ(page.text(432), "1087");
    page.type(427, "1025");
    EXPECT_EQ(page.text(432), "");
    host.expect_message("The range has to begin with an even port number greater/equal 1024.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    page.type(427, "2000");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ASSERT_EQ(controllers_written.size(), 1u);
  EXPECT_EQ(controllers_written[0].sbgipinfo3.tos, 0x18u);
  EXPECT_EQ(controllers_written[0].sbgipinfo3.rtpportmin, 2000u);
  EXPECT_EQ(controllers_written[0].sbgipinfo3.rtpportmax, 2063u);
}

// With Voice over IP switched off (the general page's box hidden and unchecked from version 5
// on), the address and server controls are disabled whenever their page is shown.
TEST_F(ControllerPagesTest, VoiceOverIpOffDisablesTheAddressAndServerControls) {
  controller_on(13);
  controller.sbgflags = 0x2;
  properties([&](ui::PropertySheet& sheet) {
    ui::PropertyPage& general = sheet.page(kGeneral);
    EXPECT_FALSE(general.ctl(175).visible);
    EXPECT_EQ(general.check_state(175), 0);
    for (int index : {kIp, kDhcp, kTftp}) ASSERT_TRUE(sheet.select_page(index));
    for (int id : {366, 198, 202, 374, 277}) EXPECT_FALSE(sheet.page(kIp).is_enabled(id)) << id;
    EXPECT_FALSE(sheet.page(kDhcp).is_enabled(370));
    EXPECT_FALSE(sheet.page(kTftp).is_enabled(362));
    EXPECT_TRUE(sheet.page(kDns).is_created() == false || sheet.page(kDns).is_enabled(219));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_TRUE(controllers_written.empty());
}

// DNS, IP application and TFTP: what is typed is written; a blank address over an empty one
// stays empty, a cleared one is refused; a transfer count of -1 stays when its text is empty.
TEST_F(ControllerPagesTest, DnsApplicationAddressAndTftpAreWrittenAndBlanksAreNeverZeroAddresses) {
  controller_on(13);
  properties([&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(kDns));
    ui::PropertyPage& dns = sheet.page(kDns);
    EXPECT_TRUE(dns.ctl(197).ip_blank);
    dns.type(335, "example.com");
    dns.set_ip(219, {0, 0, 0, 0}, true);
    host.expect_message("Please enter the complete IP address.", ui::IDOK);
    EXPECT_FALSE(sheet.select_page(kTftp));
    dns.set_ip(219, {10, 0, 0, 53});
    ASSERT_TRUE(sheet.select_page(kIpApp));
    sheet.page(kIpApp).set_ip(219, {192, 168, 1, 4});
    ASSERT_TRUE(sheet.select_page(kTftp));
    ui::PropertyPage& t = sheet.page(kTftp);
    EXPECT_EQ(t.text(367), "");
    t.set_text(367, "0");
    host.expect_message("Please enter a number between 1 and 1000.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    t.set_text(367, "");
    t.type(362, "");
    host.expect_message("No name for the TFTP server", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    t.type(362, "Boot server");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ASSERT_EQ(controllers_written.size(), 1u);
  const vs_sbginfo4_t& c = controllers_written[0];
  EXPECT_EQ(text_of(c.dnsinfo2.ipaddr), "10.0.0.53");
  EXPECT_EQ(text_of(c.dnsinfo2.ipaddr_alt), "");
  EXPECT_EQ(std::string(c.dnsinfo2.longdomainname.longdomainname), "example.com");
  EXPECT_EQ(text_of(c.ipaddr_appl), "192.168.1.4");
  ASSERT_EQ(tftp_written.size(), 1u);
  EXPECT_EQ(std::string(tftp_written[0].name.tftpname), "Boot server");
  EXPECT_EQ(tftp_written[0].maxptrans, -1);
}

// An IP board lists the network connections of its reference through the search (batches of
// ten, the last cookie ended); a connection id that matches none selects the first, which OK
// then writes with the board.
TEST_F(ControllerPagesTest, AnIpBoardListsItsNetworkConnectionsAndWritesTheChosenOne) {
  vs_bginfo3_t board{};
  board.bgid = id_of(41);
  board.ebplnr = 5;
  board.bgtyp = VS_BGTYP_WS_ETH1_1;
  board.voipinfo.ipaddr = ip("192.168.1.20");
  board.voipinfo.ncid = id_of(99);
  board.voipinfo.refid = id_of(31);
  open(14, {board});
  std::vector<vs_ncsearchfilter2_t> filters;
  std::vector<std::string> ended;
  auto cookie = [](const char* text) {
    auto* c = static_cast<vs_cookie_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_cookie_t)));
    c->cookie.cookie_len = static_cast<u_int>(std::strlen(text));
    c->cookie.cookie_val = static_cast<char*>(platform::com::CoTaskMemAlloc(c->cookie.cookie_len));
    std::memcpy(c->cookie.cookie_val, text, c->cookie.cookie_len);
    return c;
  };
  server_->on<&ITelvo5::ncsearch_begin2>([&](vs_ncsearchfilter2_t* f, vs_cookie_t** out) {
    filters.push_back(*f);
    *out = cookie("c0");
    return S_OK;
  });
  server_->on<&ITelvo5::ncsearch_next2>([&](vs_ncsearch_next2_arg_t* arg, vs_ncsearchinfo2listinfo_t** out) {
    const std::string at(arg->cookie.cookie.cookie_val, arg->cookie.cookie.cookie_len);
    auto* answer = static_cast<vs_ncsearchinfo2listinfo_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_ncsearchinfo2listinfo_t)));
    std::memset(static_cast<void*>(answer), 0, sizeof *answer);
    vs_cookie_t* next = cookie(at == "c0" ? "c1" : "c2");
    answer->cookie = *next;
    platform::com::CoTaskMemFree(next);
    std::vector<vs_ncinfo2_t> list;
    if (at == "c0") {
      list.resize(2);
      list[0].ncid = id_of(1);
      std::strcpy(list[0].name.ncname, "Office LAN");
      list[1].ncid = id_of(2);
      std::strcpy(list[1].name.ncname, "Branch LAN");
    }
    vs_ncinfo2list_t* l = task_list<vs_ncinfo2list_t>(list);
    answer->ncinfo2list = *l;
    platform::com::CoTaskMemFree(l);
    *out = answer;
    return S_OK;
  });
  server_->on<&ITelvo3::ncsearch_end>([&](vs_cookie_t c, vs_bool_t** out) {
    ended.emplace_back(c.cookie.cookie_val, c.cookie.cookie_len);
    *out = task_copy(static_cast<vs_bool_t>(1));
    return S_OK;
  });
  properties([&](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 2);
    ASSERT_TRUE(sheet.select_page(1));
    ui::PropertyPage& page = sheet.page(1);
    EXPECT_EQ(page.caption(), "IP");
    ASSERT_EQ(page.ctl(359).items.size(), 2u);
    EXPECT_EQ(page.ctl(359).items[1].text, "Branch LAN");
    EXPECT_EQ(page.cur_sel(359), 0);
    EXPECT_FALSE(page.is_enabled(366));  // version 5 or later: the address is shown only
    page.select(359, 1);
    host.expect_message("require a reset of the module", ui::IDYES);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_EQ(filters[0].discr, VS_NCSF2DISCR_BGID);
  EXPECT_EQ(std::memcmp(&filters[0].id, &board.voipinfo.refid, 4), 0);
  EXPECT_EQ(ended, std::vector<std::string>{"c2"});
  ASSERT_EQ(modules_written.size(), 1u);
  const vs_id_t branch = id_of(2);
  EXPECT_EQ(std::memcmp(&modules_written[0].voipinfo.ncid, &branch, 4), 0);
  EXPECT_EQ(text_of(modules_written[0].voipinfo.ipaddr), "192.168.1.20");
}

// A failing search shows one error box; the page still opens with an empty list and leaves the
// board's connection as it was.
TEST_F(ControllerPagesTest, AFailingConnectionSearchShowsOneErrorAndAnEmptyList) {
  vs_bginfo3_t board{};
  board.bgid = id_of(41);
  board.ebplnr = 5;
  board.bgtyp = VS_BGTYP_LWG_ETH1_1;
  board.voipinfo.ncid = id_of(99);
  open(14, {board});
  server_->on<&ITelvo5::ncsearch_begin2>([](vs_ncsearchfilter2_t*, vs_cookie_t**) {
    set_thread_error(u"No network connections today.");
    return platform::com::E_FAIL;
  });
  properties([&](ui::PropertySheet& sheet) {
    host.expect_message("No network connections today.", ui::IDOK);
    ASSERT_TRUE(sheet.select_page(1));
    EXPECT_TRUE(sheet.page(1).ctl(359).items.empty());
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_TRUE(modules_written.empty());
}

}  // namespace
}  // namespace hardware_test
