// The fixture with which uishot draws the hardware plug-in's pages filled, as a user sees them:
// "online-v14", an online system of release 6.1 (interface version 14) with one frame, whose
// service server is a FakeTelvo. The frame sheet shows pages 120 and 409; the frame setup
// wizard pages 116, 143, 117 and 119; the module sheet of a controller pages 146, 325, 406, 412,
// 332, 329, 148, 399 and 402, and that of an IP board page 346.
#include "controller_pages.h"
#include "frame_folder.h"
#include "frame_sheet.h"
#include "module_sheet.h"
#include "platform/shell/constants.h"
#include "platform/shell/desktop.h"
#include "frame_wizard.h"
#include "hardware_fixture.h"
#include "root_folder.h"
#include "uishot_modules.h"

namespace hardware_test {
namespace {

// The test fixture's set-up outside a test run, with uishot's own host left in place.
class OnlineFrames : public HardwareTest {
 public:
  // No test runner drives this object, so the constructor calls SetUp() itself and the destructor
  // calls TearDown(). A fixture on the stack is therefore ready to serve pages as soon as it is
  // built.
  OnlineFrames() {
    use_scripted_host = false;
    SetUp();
    online(14);
    frames = {frame(11, 1, 4, 1, 2)};
    frames[0].stainfo1 = 0x0F;
    frames[0].stainfo2 = 0x30;
    // The comma expression stores the copy in *out and then yields S_OK, so the lambda's return
    // type is deduced from S_OK and not from the pointer.
    server_->on<&ITelvo5::ra_default2>([](vs_rainfo2_t** out) { return *out = task_copy(frame(0, 2)), S_OK; });
    server_->on<&ITelvo::ranrlist_get_cand>([](vs_ulist_t** out) {
      *out = task_list<vs_ulist_t>(std::vector<unsigned>{2, 3, 4});
      return S_OK;
    });
    // The number passed in is ignored: the same two types come back whichever frame number is
    // asked about.
    server_->on<&ITelvo::ratyplist_get_cand>([](unsigned, vs_ratyplist_t** out) {
      *out = task_list<vs_ratyplist_t>(std::vector<vs_ratyp_t>{static_cast<vs_ratyp_t>(1), static_cast<vs_ratyp_t>(4)});
      return S_OK;
    });
  }
  // The containers are reached without going through the fixture, so what open_template() put
  // there would outlast it. They are emptied here, or the records would still be there when the
  // next template is opened.
  ~OnlineFrames() override {
    frvhardware::CHardwarePidlContainer::ClearAll();
    {
      // The inner block ends the lock before TearDown() runs, so that the teardown does not happen
      // with the registry held.
      std::lock_guard hold(frvhardware::FrameRegistryLock());
      frvhardware::GetFrameContainer(id_of(11)).ClearAll();
    }
    TearDown();
  }
  // GoogleTest declares TestBody() pure virtual; without this empty override the class could not
  // be instantiated outside a test.
  void TestBody() override {}
  // The controller in slot 17 (with its DHCP and TFTP servers) and an IP board in slot 5.
  void script_modules() {
    // The id passed in is ignored, so the same two modules are reported for any frame. Call
    // script_modules() before the frame's container is enumerated.
    server_->on<&ITelvo8::bginfo3list_get>([](vs_id_t, vs_bginfo3list_t** out) {
      // The braces zero the record, and the copies below rely on it: "V4.0.31" is copied as 7
      // characters without its terminator, so the zero bytes after it end the text. A new text
      // needs its exact length here.
      vs_bginfo3_t m{};
      m.bgid = id_of(31);
      // The slot numbers must match those open_template() passes to CreateRahmenPidl(), 17 for
      // this module and 5 for the board; otherwise the sheet is opened on a slot that has no
      // module in this list.
      m.ebplnr = 17;
      m.bgtyp = VS_BGTYP_WC1;
      m.anzan = 56;
      m.status.btzus = VS_BTZUS_NICHT_GESPERRT;
      std::memcpy(&m.versionstr, "V4.0.31", 7);
      vs_bginfo3_t board{};
      board.bgid = id_of(41);
      board.ebplnr = 5;
      board.bgtyp = VS_BGTYP_WS_ETH1_1;
      board.anzan = 8;
      std::memcpy(&board.voipinfo.ipaddr, "192.168.1.20", 12);
      // A MAC address is kept in two halves of 8 characters, hyphens included. The hyphen between
      // the halves belongs to neither.
      std::memcpy(&board.voipinfo.mac.oui, "00-1A-2B", 8);
      std::memcpy(&board.voipinfo.mac.no, "3C-4D-5E", 8);
      board.voipinfo.ncid = id_of(2);
      *out = task_list<vs_bginfo3list_t>(std::vector<vs_bginfo3_t>{board, m});
      return S_OK;
    });
    // The ids handed out here, 7 for DHCP and 8 for TFTP, are repeated in the records of
    // dhcpinfo3_get and tftpinfo_get below. Change them together.
    server_->on<&ITelvo3::dhcpid_get>([](vs_id_t, vs_id_t** out) { return *out = task_copy(id_of(7)), S_OK; });
    server_->on<&ITelvo3::tftpid_get>([](vs_id_t, vs_id_t** out) { return *out = task_copy(id_of(8)), S_OK; });
    server_->on<&ITelvo13::dhcpinfo3_get>([](vs_id_t, vs_dhcpinfo3_t** out) {
      vs_dhcpinfo3_t d{};
      d.dhcpinfo2.dhcpid = id_of(7);
      std::memcpy(d.dhcpinfo2.name.dhcpname, "DHCP server", 11);
      d.dhcpinfo2.aktiv = VS_TRISTATE_ON;
      frvhardware::DhcpFields f;
      f.dhcpcap = 1;
      // 12 * 3600 gives 43200 and 24 * 3600 gives 86400, so the ordinary lease stays below the
      // longest one.
      f.leasetime = 12 * 3600;
      f.maxleasetime = 24 * 3600;
      // The two ranges run from .100 to .149 and from .200 to .220, so they neither overlap nor
      // contain the addresses .2, .3 and .20 given to the modules.
      std::memcpy(f.ranges[0].from.ipaddr, "192.168.1.100", 13);
      std::memcpy(f.ranges[0].to.ipaddr, "192.168.1.149", 13);
      std::memcpy(f.ranges[1].from.ipaddr, "192.168.1.200", 13);
      std::memcpy(f.ranges[1].to.ipaddr, "192.168.1.220", 13);
      std::memcpy(f.startaddr.ipaddr, "192.168.1.50", 12);
      frvhardware::SetDhcpFields(d, f);
      return *out = task_copy(d), S_OK;
    });
    server_->on<&ITelvo3::tftpinfo_get>([](vs_id_t, vs_tftpinfo_t** out) {
      vs_tftpinfo_t t{};
      t.tftpid = id_of(8);
      std::memcpy(t.name.tftpname, "TFTP server", 11);
      t.aktiv = VS_TRISTATE_ON;
      t.maxptrans = 20;
      return *out = task_copy(t), S_OK;
    });
    server_->on<&ITelvo3::netqualitylist_get_cand>([](vs_netqualitylist_t** out) {
      *out = task_list<vs_netqualitylist_t>(std::vector<vs_netquality_t>{static_cast<vs_netquality_t>(1)});
      return S_OK;
    });
    server_->on<&ITelvo5::verblimitvoiplist_get_cand>([](vs_verblimitvoiplist_t** out) {
      *out = task_list<vs_verblimitvoiplist_t>(std::vector<vs_verblimitvoip_t>{VS_VERBLIMITVOIP_KEINS});
      return S_OK;
    });
    serve_two_network_connections();
    server_->on<&ITelvo::bgnrlist_get_cand>([](vs_id_t, vs_ulist_t** out) {
      *out = task_list<vs_ulist_t>(std::vector<unsigned>{1, 2});
      return S_OK;
    });
    // Unlike the handlers above, this one uses the id: it is written to both the outer record and
    // the IP part, so the answer names the module that was asked for.
    server_->on<&ITelvo12::sbginfo4_get>([](vs_id_t id, vs_sbginfo4_t** out) {
      vs_sbginfo4_t c{};
      c.bgid = id;
      c.sbgcap = 1;
      c.sbgflags = 0x1;  // Voice over IP on
      c.flags = 0x38E;  // IP application, DNS, V.24 no. 1 and 2, USB, Ethernet
      vs_sbgipinfo3_t& ip = c.sbgipinfo3;
      ip.bgid = id;
      std::memcpy(ip.voipinfo.ipaddr.ipaddr, "192.168.1.2", 11);
      std::memcpy(ip.voipinfo.netmask.ipaddr, "255.255.255.0", 13);
      std::memcpy(ip.voipinfo.defgw.ipaddr, "192.168.1.1", 11);
      std::memcpy(&ip.voipinfo.mac.oui, "00-1A-2B", 8);
      std::memcpy(&ip.voipinfo.mac.no, "00-00-11", 8);
      ip.tos = 0xB8;
      ip.ipcaps = 0x7FF;
      // Both ends included, 5004 to 5067 makes 64 ports.
      ip.rtpportmin = 5004;
      ip.rtpportmax = 5067;
      std::memcpy(c.ipaddr_appl.ipaddr, "192.168.1.3", 11);
      std::memcpy(&c.macaddr_appl.oui, "00-1A-2B", 8);
      std::memcpy(&c.macaddr_appl.no, "00-00-12", 8);
      std::memcpy(c.dnsinfo2.ipaddr.ipaddr, "192.168.1.250", 13);
      std::memcpy(c.dnsinfo2.longdomainname.longdomainname, "pabx.example.org", 16);
      c.v24param1.baudrate = 9600;
      c.v24param1.databits = 8;
      *out = task_copy(c);
      return S_OK;
    });
  }
  // The reference points into the frames vector: it holds only while the fixture lives and the
  // vector is not resized.
  const vs_rainfo2_t& first_frame() const { return frames[0]; }
};

// Each call builds its own fixture, which lives until the function returns, so the server's
// handlers stay in place while the sheet or wizard call runs. False means an unknown template or a
// record that could not be added.
bool open_template(UishotOpen& open) {
  OnlineFrames fixture;
  switch (open.template_id) {
    case frvhardware::IDD_FRAME_GENERAL:
    case frvhardware::IDD_CONTROL_SECTIONS: {
      platform::shell::LPCITEMIDLIST item = nullptr;
      if (FAILED(frvhardware::CHardwarePidlContainer::AddFrameRecord(fixture.first_frame(), &item))) return false;
      std::vector<Ferovan::CPidl> items;
      items.emplace_back();
      items.back().Assign(item);
      frvhardware::ShowFrameSheet(nullptr, 0, items);
      return true;
    }
    case frvhardware::IDD_WIZ_INTRO:
    case frvhardware::IDD_WIZ_NUMBER:
    case frvhardware::IDD_WIZ_TYPE:
    case frvhardware::IDD_WIZ_COMPLETION:
      // The four wizard pages share one call, and no frame record is added first, unlike for the
      // two sheets.
      frvhardware::RunFrameSetupWizard(0);
      return true;
    case 146:
    case 148:
    case 399:
    case 402:
    case 325:
    case 406:
    case 412:
    case 332:
    case 329:
    case 346: {
      // One controller module of frame 1 in slot 17.
      platform::shell::LPCITEMIDLIST frame_item = nullptr;
      // Only the record in the container matters here. The sheet below is opened by the frame's id
      // 11, and frame_item is not used again.
      if (FAILED(frvhardware::CHardwarePidlContainer::AddFrameRecord(fixture.first_frame(), &frame_item))) return false;
      fixture.script_modules();
      {
        // The lock covers finding the container and enumerating it, and is released before
        // ShowModuleSheet(), which would otherwise run with the registry held.
        std::lock_guard hold(frvhardware::FrameRegistryLock());
        // Declared after the lock, the enumerator is released before it. Its items are not read:
        // only the success of CreateEnum() counts.
        ComPtr<platform::shell::IEnumIDList> items;
        if (FAILED(frvhardware::GetFrameContainer(id_of(11)).CreateEnum(nullptr, 0, platform::shell::SHCONTF_FOLDERS,
                                                                         items.put())))
          return false;
      }
      std::vector<Ferovan::CPidl> items(1);
      // The IP board's page on the board in slot 5, the others on the controller.
      platform::shell::LPITEMIDLIST slot = frvhardware::CreateRahmenPidl(open.template_id == 346 ? 5 : 17);
      items[0].Assign(slot);
      // The list made by CreateRahmenPidl() is freed here, after Assign() has read it; from then
      // on only items[0] is used.
      platform::shell::free_list(slot);
      frvhardware::ShowModuleSheet(nullptr, 0, id_of(11), items, nullptr);
      return true;
    }
    default:
      return false;
  }
}

// The variable exists so that its initialiser runs when the program starts. The fixture is
// registered only if the module's registration succeeded, because && stops at the first false.
[[maybe_unused]] const bool registered = uishot_register_module("frvhardware", &frvhardware::module_resources) &&
                                         uishot_register_fixture("frvhardware", "online-v14", open_template);

}  // namespace
}  // namespace hardware_test
