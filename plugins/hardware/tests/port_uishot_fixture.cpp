// The fixture with which uishot draws the port property sheet's pages filled: "ports-v14", an
// online system of interface version 14 whose service server is a FakeTelvo, and two analogue
// terminals of a module in slot 3 of frame 1 selected together; and the dialogs of new handsets
// and IP telephones.
#include <cstring>
#include <vector>

#include "hardware_fixture.h"
#include "ip_device_dialog.h"
#include "items.h"
#include "module_items.h"
#include "platform/shell/desktop.h"
#include "port_pages.h"
#include "port_sheet.h"
#include "uishot_modules.h"

namespace hardware_test {
namespace {

// No test runner drives this class. open_template() builds it as a local object, so the
// constructor calls SetUp() and the destructor TearDown(), which the runner would otherwise do.
class OnlinePorts : public HardwareTest {
 public:
  OnlinePorts() {
    // Set ahead of SetUp(), so that the base fixture already comes up without its scripted host.
    use_scripted_host = false;
    SetUp();
    online(14);
    server_->on<&ITelvo3::egtyplist_get_cand2>([](vs_id_t, unsigned, unsigned, vs_egtyplist_t** out) {
      *out = task_list<vs_egtyplist_t>(std::vector<vs_egtyp_t>{VS_EGTYP_PP_GAP});
      return S_OK;
    });
    server_->on<&ITelvo::egtyplist_get_valid>([](vs_egidlist_t*, vs_egtyplist_t** out) {
      *out = task_list<vs_egtyplist_t>(std::vector<vs_egtyp_t>{VS_EGTYP_ANALOG, VS_EGTYP_ANALOG_B, VS_EGTYP_DURCHSAGE});
      return S_OK;
    });
    server_->on<&ITelvo::protokolllist_get_valid>([](vs_egidlist_t*, vs_protokolllist_t** out) {
      *out = task_list<vs_protokolllist_t>(std::vector<vs_protokoll_t>{static_cast<vs_protokoll_t>(1)});
      return S_OK;
    });
    server_->on<&ITelvo::bndlinfo_get>([](vs_id_t id, vs_bndlinfo_t** out) {
      vs_bndlinfo_t g{};
      g.bndlid = id;
      // The group ids used here lie above 500: id 507 gives group number 7, id 512 gives 12.
      g.bndlnr = frvtools::id_value(id) - 500;
      g.anzxltg = 2;
      g.anzbelkz = 1;
      // Both texts are copied without their terminator; the value-initialised g supplies the zero
      // byte behind them.
      std::memcpy(g.arrbelkz[0].tlnrnr, "0", 1);
      std::memcpy(g.gegenanlage.standort, "Branch office", 13);
      *out = task_copy(g);
      return S_OK;
    });
    serve_two_network_connections();
    serve_free_numbers();
    serve_ip_telephone_types();
    // The groups arrive as numbers 12, 3 and 7, not ascending, so a picture shows the order in
    // which the page puts them.
    server_->on<&ITelvo::bndlidlist_get_valid>([](vs_xltgidlist_t*, vs_bndlidlist_t** out) {
      *out = task_list<vs_bndlidlist_t>(std::vector<vs_id_t>{id_of(512), id_of(503), id_of(507)});
      return S_OK;
    });
  }
  ~OnlinePorts() override {
    // Emptied before TearDown(), so that the registry lets go of its modules while the base
    // fixture still stands.
    frvhardware::ResetModuleRegistry();
    TearDown();
  }
  // gtest leaves TestBody() pure virtual; without this empty body the class could not be
  // instantiated.
  void TestBody() override {}

  // A row is made in two steps: the record is encoded into an item list from which the row is
  // built, then the full record is put into the row for the pages to read. The temporary list
  // belongs to this function and is freed here.
  static frvhardware::CBaugruppenItem line_row(uint32_t id, unsigned knr, uint32_t group) {
    vs_xltginfo_t l{};
    l.xltgid = id_of(id);
    l.bgid = id_of(31);
    l.annr = 1;
    l.knr = knr;
    l.xltgtyp = VS_XLTGTYP_S0FV;
    l.bndlid = id_of(group);
    l.status.btzus = VS_BTZUS_NICHT_GESPERRT;
    platform::shell::LPITEMIDLIST item = frvhardware::CBaugruppenPidl::CreateKind2(l);
    frvhardware::CBaugruppenItem row(item, frvhardware::kKindExternalLine, l.bgid);
    platform::shell::free_list(item);
    row.records.line = l;
    return row;
  }
  // The number and the name must be shorter than the record's fields, because they are copied
  // without a terminator and rely on the zeroed bytes that follow.
  static frvhardware::CBaugruppenItem terminal_row(uint32_t id, const char* number, const char* name) {
    vs_eginfo5_t e{};
    e.egid = id_of(id);
    e.bgid = id_of(31);
    e.annr = 1;
    std::memcpy(e.rnr.tlnrnr, number, std::strlen(number));
    std::memcpy(e.clip.tlnrnr, number, std::strlen(number));
    std::memcpy(e.username.tlnname, name, std::strlen(name));
    e.egtyp = VS_EGTYP_ANALOG;
    e.protokoll = static_cast<vs_protokoll_t>(1);
    e.eid = 1;
    e.status.btzus = VS_BTZUS_NICHT_GESPERRT;
    platform::shell::LPITEMIDLIST item = frvhardware::CBaugruppenPidl::CreateKind1(e);
    frvhardware::CBaugruppenItem row(item, frvhardware::kKindTerminal, e.bgid);
    platform::shell::free_list(item);
    row.records.terminal = e;
    return row;
  }
};

// The fixture lives until the return, so the fake server answers for as long as a sheet or dialog
// is open. A template without a case gives false.
bool open_template(UishotOpen& open) {
  OnlinePorts fixture;
  switch (open.template_id) {
    case 150:
    // The two terminals differ in number and share the name, so the pages show a mixed value
    // beside a common one.
    case 180: {
      std::vector<frvhardware::CBaugruppenItem> rows = {OnlinePorts::terminal_row(101, "12", "Reception"),
                                                        OnlinePorts::terminal_row(102, "13", "Reception")};
      frvhardware::ShowPortSheet(nullptr, 0, frvhardware::ModuleKey{}, std::move(rows));
      return true;
    }
    case 185: {
      frvhardware::CBaugruppenItem row = OnlinePorts::terminal_row(110, "20", "Warehouse");
      // A reference into the row: the changes made through it must come before the row is copied
      // into the vector below.
      vs_eginfo5_t& e = row.records.terminal;
      e.egtyp = VS_EGTYP_PP_GAP;
      e.eginfodect2.ppstate = VS_PPSTATE_SUBSCRIBED;
      e.eginfodect2.flags = 0x1BE0;  // both switches offered, download and DECT-manager state valid
      std::memcpy(e.eginfodect2.ipui.ipui, "0123456789011", 13);
      std::memcpy(e.eginfodect2.ac.ac, "1234", 4);
      const uint32_t size = 48128;
      // The size and the version text are written by byte offset, the text starting right behind
      // the four size bytes (120 + 4 = 124). A change in the layout of vs_eginfo5_t would move
      // both targets.
      std::memcpy(reinterpret_cast<uint8_t*>(&e) + 120, &size, 4);
      std::memcpy(reinterpret_cast<uint8_t*>(&e) + 124, "2.41.7", 6);
      std::vector<frvhardware::CBaugruppenItem> rows = {row};
      frvhardware::ShowPortSheet(nullptr, 0, frvhardware::ModuleKey{}, std::move(rows));
      return true;
    }
    case 346: {
      frvhardware::CBaugruppenItem row = OnlinePorts::terminal_row(120, "30", "Meeting room");
      vs_eginfo5_t& e = row.records.terminal;
      // The row's item list was built while the type was still VS_EGTYP_ANALOG; this change
      // reaches the record alone.
      e.egtyp = VS_EGTYP_KEYTEL_IP;
      std::memcpy(e.voipinfo.mac.oui, "00-0A-95", 8);
      std::memcpy(e.voipinfo.mac.no, "9D-68-16", 8);
      std::memcpy(e.voipinfo.ipaddr.ipaddr, "192.168.1.30", 12);
      e.voipinfo.ncid = id_of(2);
      std::vector<frvhardware::CBaugruppenItem> rows = {row};
      frvhardware::ShowPortSheet(nullptr, 0, frvhardware::ModuleKey{}, std::move(rows));
      return true;
    }
    case 255: {
      frvhardware::CNewPortablePartDialog dialog;
      dialog.access_code = "1234";
      dialog.do_modal(0);
      return true;
    }
    case 339: {
      frvhardware::CNewIpDeviceDialog dialog;
      dialog.call_number = "14";
      // The same module id that the terminal and line rows carry.
      dialog.module = id_of(31);
      dialog.voipinfo.hwtyp = static_cast<vs_iphwtyp_t>(17);
      std::memcpy(dialog.voipinfo.mac.oui, "00-1A-2B", 8);
      std::memcpy(dialog.voipinfo.mac.no, "3C-4D-5E", 8);
      dialog.do_modal(0);
      return true;
    }
    case 177: {
      std::vector<frvhardware::CBaugruppenItem> rows = {OnlinePorts::line_row(401, 1, 507), OnlinePorts::line_row(402, 2, 507)};
      frvhardware::ShowPortSheet(nullptr, 0, frvhardware::ModuleKey{}, std::move(rows));
      return true;
    }
    default:
      return false;
  }
}

// The variable exists for its initialiser, which registers the function during static
// initialisation, before main() runs.
[[maybe_unused]] const bool registered = uishot_register_fixture("frvhardware", "ports-v14", open_template);

}  // namespace
}  // namespace hardware_test
