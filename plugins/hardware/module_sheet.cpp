/*
 * Shows the property sheet for one or more modules of a frame and writes the edits back. Loading
 * merges the selected modules' records into one set held by the sheet, and the pages edit that set
 * in place through references, so loading has to succeed before a page is built. The first
 * modified page that is applied triggers one write covering the whole sheet, which then clears the
 * modified marks so that the remaining pages have nothing to do. Two process-wide counters carry a
 * declined reset confirmation across the pages of one apply pass.
 */
#include "module_sheet.h"

#include <cstring>
#include <memory>

#include "controller_pages.h"
#include "ferovan/folder_icons.h"
#include "ferovan/folder_interfaces.h"
#include "frame_folder.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/help.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/system.h"
#include "hardware.h"
#include "platform/shell/constants.h"
#include "records.h"
#include "root_folder.h"
#include "ui/host.h"
#include "ui/property_sheet.h"

namespace frvhardware {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComError;
using com::ComPtr;

namespace {

constexpr int IDD_MODULE_GENERAL = 146;
constexpr int IDC_M_ICON = 257, IDC_M_NAME = 149, IDC_M_TYPE = 182, IDC_M_CONTENT = 147, IDC_M_SERNO = 188,
              IDC_M_VERSION = 216, IDC_M_REDUNDANCY = 194, IDC_M_LOCKED = 144, IDC_M_VOIP = 175;
constexpr int IDI_MODULE_PAGE = 217;
constexpr int IDS_FRAME_SLOT = 136, IDS_MORE_MODULE_TYPES = 152, IDS_N_ACCESSES = 153, IDS_N_MODULES_SELECTED = 154,
              IDS_MODULE_PROPERTIES_OF = 155, IDS_TYPE_PLUGGED = 226;
constexpr int IDS_RESTART_REQUIRED = 36;
constexpr int IDS_RESET_CAPTION = 57361, IDS_RESET_TEXT = 57362, IDS_VOIP_CAPTION = 57351, IDS_VOIP_TEXT = 57352;

// The zeroed buffer yields an empty string if nothing is formatted into it, and its size bounds
// the result.
std::string format(int id, auto... inserts) {
  char buffer[1024] = {};
  Ferovan::FormatResourceString(buffer, sizeof buffer, id, inserts...);
  return buffer;
}

std::string type_text(vs_bgtyp_t type) {
  char buffer[201] = {};
  FrvGetStringFromBgtyp(buffer, sizeof buffer, type);
  return buffer;
}

// A plain range test, which relies on the redundancy states being numbered without foreign states
// between these two enumerators.
bool redundancy_state(vs_btzus_t s) { return s >= VS_BTZUS_RED_PASSIV_VORB && s <= VS_BTZUS_RED_AUS_VORB; }

// A failing query counts as not connected. Callers use the result only to decide whether to ask
// the user first, so an error here skips the question instead of stopping the edit.
bool online_connected() {
  try {
    return !FrvIsOffline() && FrvIsLoggedIn() == com::S_OK;
  } catch (const ComError&) {
    return false;
  }
}

// Shared by every module sheet of the process: after the reset confirmation was declined, the
// number of further modified pages of the same apply pass that return without asking again.
int g_skip_counter = 0;
// Together with the counter this sets how many calls pass silently; the counter returns to 0 when
// it reaches this number minus one.
int g_skip_limit = 0;  // modified pages when the confirmation was declined

class CBaugruppenSheet : public ui::PropertySheet, public ControllerSheet {
 public:
  CBaugruppenSheet(shell::IShellFolder* folder, vs_id_t raid, const std::vector<Ferovan::CPidl>& items, std::string caption)
      : PropertySheet(std::move(caption)), folder_(folder), raid_(raid), items_(items) {}

  // Reads and merges the selected modules; false when one is not cached.
  bool Load();
  bool ApplyChanges() override;
  // Reads the live check state of the box on page 0, so an edit counts before it is applied. This
  // depends on the general page being the first one added. 2 stands for indeterminate, and is also
  // the answer while that page has no window yet.
  int VoipState() const override {
    if (page_count() == 0 || !page(0).is_created()) return 2;
    const ui::Control* box = page(0).find(IDC_M_VOIP);
    return box ? box->check : 2;
  }
  // Only notes the wish; ApplyChanges asks the question before its next write and clears the flag
  // after a successful one.
  void RequestReset() override { reset_confirmation = true; }
  void RequestRestart() override { restart_notice = true; }

  // The merged record: the first module's, with differing type (0), software version (empty)
  // and serial number (0xFF) marked; a lock state or Voice over IP state that differs is kept
  // apart, so that no merged value is ever written to a module.
  vs_bginfo3_t common{};
  // While this is true, ApplyChanges leaves the lock state of each module as it was read; a click
  // on the lock box that settles on a definite state clears it.
  bool btzus_mixed = false;
  unsigned port_total = 0;
  unsigned frame_number = 0;
  bool has_controller = false;  // the sheet holds the first module's controller record
  vs_sbginfo4_t controller{};
  bool sbgflags_mixed = false;
  // Sent in place of the record's flags while the selected controllers differ, so the first
  // controller keeps its own value.
  unsigned own_sbgflags = 0;  // the controller's own value as read
  bool reset_confirmation = false;
  bool restart_notice = false;
  // The controller's DHCP and TFTP server records (read for a controller on version 3 or later)
  // and the pages that edit them; the IP boards counted while they repeat the first one's type.
  vs_dhcpinfo3_t dhcp{};
  vs_tftpinfo_t tftp{};
  // These three stay null unless ShowModuleSheet adds the page. The write path tests them, so a
  // record without a page is not sent from here. The sheet owns the pages; these pointers only
  // observe them.
  ui::PropertyPage* dhcp_page = nullptr;
  ui::PropertyPage* tftp_page = nullptr;
  ui::PropertyPage* ipboard_page = nullptr;
  int controllers = 0;
  int ip_boards = 0;
  size_t count() const { return items_.size(); }
  unsigned long version = 1;

 protected:
  // A pass that starts never inherits skips of an earlier one; a declined confirmation keeps
  // the sheet open with the declining page still modified.
  void on_apply_start() override {
    declined_ = false;
    g_skip_counter = 0;
  }
  bool on_applied() override { return !declined_; }

 private:
  // Counts over all pages, not just the one being applied, because a single ApplyChanges serves
  // them all.
  int ModifiedPages() const {
    int n = 0;
    for (int i = 0; i < page_count(); ++i) n += page(i).modified() ? 1 : 0;
    return n;
  }
  // With three modified pages the limit is 3: declining moves the counter from 0 to 1, the second
  // page finds 1 and moves it to 2, the third finds 2 and wraps it to 0. With one modified page
  // the limit is 1 and the counter stays 0, so nothing is skipped.
  void AdvanceSkipCounter() { g_skip_counter = g_skip_counter < g_skip_limit - 1 ? g_skip_counter + 1 : 0; }

  // The DHCP and TFTP server records of controller `bgid`: the first controller's become the
  // sheet's, a further one's marks the fields that differ.
  void ReadServerRecords(const vs_id_t& bgid, bool first) {
    frvtools::TelvoSession session;
    auto t3 = session.as<telvo::ITelvo3>();
    if (!t3) return;
    // Fetches an id through whichever getter is passed in. The id is copied before its COM memory
    // is released, and a null result becomes a zero id, which the code below takes as having no
    // server record.
    auto id_of = [&](auto method) {
      vs_id_t* id = nullptr;
      frvtools::check_call(((t3.get())->*method)(bgid, &id));
      vs_id_t out = id ? *id : vs_id_t{};
      com::CoTaskMemFree(id);
      return out;
    };
    const vs_id_t dhcpid = id_of(&telvo::ITelvo3::dhcpid_get);
    if (!frvtools::id_is_zero(dhcpid)) {
      const vs_dhcpinfo3_t d = ReadDhcpRecord(session.telvo(), dhcpid);
      if (first) {
        dhcp = d;
      } else {
        // Fields that differ get a neutral marker instead of a value: a zero id, an empty name, an
        // indeterminate active state. Equal fields keep the first controller's value.
        vs_dhcpinfo2_t& m = dhcp.dhcpinfo2;
        if (std::memcmp(&m.dhcpid, &d.dhcpinfo2.dhcpid, 4) != 0) m.dhcpid = vs_id_t{};
        if (std::memcmp(&m.name, &d.dhcpinfo2.name, sizeof m.name) != 0) m.name = vs_dhcpname_t{};
        if (m.aktiv != d.dhcpinfo2.aktiv) m.aktiv = VS_TRISTATE_INDETERMINATE;
      }
    }
    const vs_id_t tftpid = id_of(&telvo::ITelvo3::tftpid_get);
    if (!frvtools::id_is_zero(tftpid)) {
      vs_tftpinfo_t* t = nullptr;
      frvtools::check_call(t3->tftpinfo_get(tftpid, &t));
      const vs_tftpinfo_t read = t ? *t : vs_tftpinfo_t{};
      com::CoTaskMemFree(t);
      if (first) {
        tftp = read;
      } else {
        if (std::memcmp(&tftp.tftpid, &read.tftpid, 4) != 0) tftp.tftpid = vs_id_t{};
        if (std::memcmp(&tftp.name, &read.name, sizeof tftp.name) != 0) tftp.name = vs_tftpname_t{};
        if (tftp.aktiv != read.aktiv) tftp.aktiv = VS_TRISTATE_INDETERMINATE;
      }
    }
    session.end();
  }

  // After a controller's write with Voice over IP on: the DHCP and TFTP records of the modified
  // pages, each through the newest method the server offers.
  void WriteServerRecords(frvtools::TelvoSession& session) {
    auto t3 = session.as<telvo::ITelvo3>();
    if (!t3) return;
    // Makes sure the record carries an id before it is written. A known id is kept; a zero one is
    // looked up for the first selected module and stored in the record through the reference.
    // False means there is still no id, and the write is left out.
    auto id_for = [&](vs_id_t& id, auto method) {
      if (std::memcmp(&id, "\0\0\0\0", 4) != 0) return true;
      vs_id_t* got = nullptr;
      frvtools::check_call(((t3.get())->*method)(common.bgid, &got));
      if (got) id = *got;
      com::CoTaskMemFree(got);
      return std::memcmp(&id, "\0\0\0\0", 4) != 0;
    };
    // The modified marks are still set here because ApplyChanges clears them only after its loop;
    // clearing them earlier would suppress these writes.
    if (dhcp_page && dhcp_page->modified() && id_for(dhcp.dhcpinfo2.dhcpid, &telvo::ITelvo3::dhcpid_get))
      dhcp = WriteDhcpRecord(session.telvo(), dhcp);
    if (tftp_page && tftp_page->modified() && id_for(tftp.tftpid, &telvo::ITelvo3::tftpid_get)) {
      vs_tftpinfo_t in = tftp;
      vs_tftpinfo_t* out = nullptr;
      frvtools::check_call(t3->tftpinfo_set(&in, &out));
      // The server's answer replaces the sheet's copy, so a later apply starts from what was
      // really stored.
      if (out) tftp = *out;
      com::CoTaskMemFree(out);
    }
  }

  bool declined_ = false;
  // May be null; ApplyChanges then writes without sending change notifications.
  shell::IShellFolder* folder_;
  vs_id_t raid_;
  // Held by reference, not copied: the caller's vector has to outlive the sheet, since both Load
  // and ApplyChanges walk it.
  const std::vector<Ferovan::CPidl>& items_;
};

// The general page: shows the merged record and lets the user change the lock state and Voice over
// IP. Clicks go straight into the sheet's merged fields and reach the modules only on apply.
class CBaugruppenPage : public ui::PropertyPage {
 public:
  explicit CBaugruppenPage(CBaugruppenSheet& sheet)
      : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_MODULE_GENERAL), sheet_(sheet) {}

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    // Notifications raised while the controls are being filled must not count as edits; on_command
    // ignores them as long as this is set.
    loading_ = true;
    const vs_bginfo3_t& r = sheet_.common;
    set_icon(IDC_M_ICON, ui::ResourceRef{&module_resources()}, IDI_MODULE_PAGE);
    set_text(IDC_M_NAME, sheet_.count() == 1 ? format(IDS_FRAME_SLOT, sheet_.frame_number, r.ebplnr)
                                             : format(IDS_N_MODULES_SELECTED, static_cast<unsigned>(sheet_.count())));
    std::string type;
    // After a merge VS_BGTYP_NONE means that the types differ. The plugged type is not merged,
    // which is why the comparison with it is made for a single module only.
    if (r.bgtyp == VS_BGTYP_NONE)
      type = ui::load_string(IDS_MORE_MODULE_TYPES);
    else if (sheet_.count() == 1 && r.bgtypist != VS_BGTYP_NONE && r.bgtypist != r.bgtyp)
      type = format(IDS_TYPE_PLUGGED, type_text(r.bgtyp), type_text(r.bgtypist));
    else
      type = type_text(r.bgtyp);
    set_text(IDC_M_TYPE, type);
    set_text(IDC_M_CONTENT, format(IDS_N_ACCESSES, sheet_.port_total));
    char serno[64] = {};
    set_text(IDC_M_SERNO, FrvGetStringFromSerno(serno, sizeof serno, r.serno));
    const char* v = reinterpret_cast<const char*>(&r.versionstr);
    // The length is capped at 20 bytes, so a version that fills the field without a terminator is
    // not read past that point.
    set_text(IDC_M_VERSION, std::string(v, strnlen(v, 20)));
    if (!sheet_.btzus_mixed && redundancy_state(r.status.btzus)) {
      char state[201] = {};
      set_text(IDC_M_REDUNDANCY, FrvGetStringFromBtzus(state, sizeof state, r.status.btzus));
    }
    const int lock = LockState();
    // The third state is enabled only when there is something indeterminate to show, and before
    // the check is set.
    if (lock == 2) ctl(IDC_M_LOCKED).style |= ui::kStyleTriState;
    set_check(IDC_M_LOCKED, lock);
    if (sheet_.has_controller && sheet_.controller.sbgcap == 1 && sheet_.version >= 3) {
      // Bit 0x2 switches Voice over IP off, so flags 0x1 give a checked box and flags 0x3 an
      // unchecked one. Differing controllers give the indeterminate state.
      const int voip = sheet_.sbgflags_mixed ? 2 : (sheet_.controller.sbgflags & 0x2) ? 0 : 1;
      // The box is visible on versions 3 and 4 only. It is still filled when hidden, because
      // VoipState reads its check state.
      show(IDC_M_VOIP, sheet_.version < 5);
      if (voip == 2) ctl(IDC_M_VOIP).style |= ui::kStyleTriState;
      set_check(IDC_M_VOIP, voip);
      // The lock state cannot be edited here while flag 0x4 is set or the modules share a
      // redundancy state.
      if ((sheet_.controller.sbgflags & 0x4) || (!sheet_.btzus_mixed && redundancy_state(r.status.btzus)))
        enable(IDC_M_LOCKED, false);
    }
    loading_ = false;
    return true;
  }

  bool on_command(int id, unsigned code) override {
    if (loading_ || code != ui::BN_CLICKED) return false;
    if (id == IDC_M_LOCKED) {
      // From the first click on, the box offers only locked and unlocked.
      ctl(IDC_M_LOCKED).style &= ~ui::kStyleTriState;
      const int state = check_state(IDC_M_LOCKED);
      vs_btzus_t& btzus = sheet_.common.status.btzus;
      // Has to be worked out before btzus_mixed and btzus are overwritten below. It keeps a
      // passive module passive: locking turns VS_BTZUS_RED_PASSIV into
      // VS_BTZUS_RED_PASSIV_GESPERRT_DURCH_SERVICE and unlocking turns it back, while other states
      // go to the plain locked or unlocked value.
      const bool passive = !sheet_.btzus_mixed && (btzus == VS_BTZUS_RED_PASSIV || btzus == VS_BTZUS_RED_PASSIV_GESPERRT_DURCH_SERVICE);
      sheet_.btzus_mixed = state == 2;
      if (state == 1) btzus = passive ? VS_BTZUS_RED_PASSIV_GESPERRT_DURCH_SERVICE : VS_BTZUS_GESPERRT;
      if (state == 0) btzus = passive ? VS_BTZUS_RED_PASSIV : VS_BTZUS_NICHT_GESPERRT;
      set_modified(true);
      return true;
    }
    if (id == IDC_M_VOIP) {
      ctl(IDC_M_VOIP).style &= ~ui::kStyleTriState;
      unsigned& flags = sheet_.controller.sbgflags;
      // The warning appears only when Voice over IP is on for all controllers shown and a server
      // is connected. Declining returns before the flags, the reset request or the modified mark
      // are touched.
      if (!sheet_.sbgflags_mixed && !(flags & 0x2) && online_connected() &&
          ui::message_box(handle(), ui::load_string(IDS_VOIP_TEXT), ui::load_string(IDS_VOIP_CAPTION),
                          ui::MB_ICONWARNING | ui::MB_YESNO) != ui::IDYES) {
        set_check(IDC_M_VOIP, (flags & 0x1) ? 1 : 2);
        return true;
      }
      const int state = check_state(IDC_M_VOIP);
      if (state == 1) {
        // Switching on sets 0x1 and clears 0x2, so 0x6 becomes 0x5. Switching off only adds 0x2
        // and leaves 0x1 alone, so 0x5 becomes 0x7. A definite choice also ends the mixed state,
        // and the new flags are then sent.
        flags = (flags | 0x1) & ~0x2u;
        sheet_.sbgflags_mixed = false;
      } else if (state == 0) {
        flags |= 0x2;
        sheet_.sbgflags_mixed = false;
      }
      sheet_.reset_confirmation = true;
      set_modified(true);
      return true;
    }
    return false;
  }

  // A failed write keeps the sheet open with the page still modified.
  bool on_apply() override {
    if (!modified()) return true;
    try {
      // False means the user declined the reset. The page then stays modified and still returns
      // true, as it is the sheet's on_applied that keeps the sheet open.
      if (sheet_.ApplyChanges()) set_modified(false);
      return true;
    } catch (const ComError& e) {
      FrvReportError(0, e);
      return false;
    }
  }

 private:
  // Maps the state to a check value: 1 locked, 0 unlocked, 2 for differing modules or a state that
  // is neither. An active redundant module counts as unlocked.
  int LockState() const {
    if (sheet_.btzus_mixed) return 2;
    switch (sheet_.common.status.btzus) {
      case VS_BTZUS_GESPERRT:
      case VS_BTZUS_RED_PASSIV_GESPERRT_DURCH_SERVICE:
      case VS_BTZUS_RED_PASSIV_GESPERRT:
        return 1;
      case VS_BTZUS_NICHT_GESPERRT:
      case VS_BTZUS_RED_PASSIV:
      case VS_BTZUS_RED_AKTIV:
        return 0;
      default:
        return 2;
    }
  }

  CBaugruppenSheet& sheet_;
  bool loading_ = true;
};

// One list of fixed choices bound to a field of the controller record.
struct Choice {
  std::string text;
  unsigned value;
};
struct ChoiceList {
  int control;
  std::vector<Choice> choices;
  // Points into the sheet's controller record. Assigning a new record to the sheet after a write
  // keeps the address, so the binding stays valid as long as the sheet lives.
  unsigned* field;
};

// An interface page of a controller: lists of fixed choices, each bound to a field of the
// sheet's controller record. A field whose value matches no entry keeps its value unless the
// user picks one.
class CInterfacePage : public ui::PropertyPage {
 public:
  CInterfacePage(CBaugruppenSheet& sheet, int template_id, std::string caption, std::vector<ChoiceList> lists)
      : PropertyPage(ui::ResourceRef{&module_resources()}, template_id, std::move(caption)),
        sheet_(sheet),
        lists_(std::move(lists)) {}

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    loading_ = true;
    for (const ChoiceList& list : lists_) {
      ui::Control& c = ctl(list.control);
      // Stays -1 when the stored value is not among the choices; the list then shows no selection,
      // and on_kill_active leaves the field alone.
      int selected = -1;
      for (size_t i = 0; i < list.choices.size(); ++i) {
        c.add_string(list.choices[i].text);
        if (list.choices[i].value == *list.field) selected = static_cast<int>(i);
      }
      set_cur_sel(list.control, selected);
    }
    loading_ = false;
    return true;
  }
  // Moves the selections into the bound fields. Until this runs, a changed list has only marked
  // the page as modified.
  bool on_kill_active() override {
    for (const ChoiceList& list : lists_) {
      const int at = cur_sel(list.control);
      if (at >= 0) *list.field = list.choices[static_cast<size_t>(at)].value;
    }
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (loading_ || code != ui::CBN_SELCHANGE) return false;
    for (const ChoiceList& list : lists_)
      if (list.control == id) {
        set_modified(true);
        return true;
      }
    return false;
  }
  bool on_apply() override {
    if (!modified()) return true;
    // The bound fields must be up to date before the sheet sends the controller record.
    on_kill_active();
    try {
      if (sheet_.ApplyChanges()) set_modified(false);
      return true;
    } catch (const ComError& e) {
      FrvReportError(0, e);
      return false;
    }
  }

 private:
  CBaugruppenSheet& sheet_;
  std::vector<ChoiceList> lists_;
  bool loading_ = true;
};

// Lets an enum field be bound to a ChoiceList, which stores plain unsigned values. The assertion
// stops the build if the sizes differ, as a write through the pointer would then touch
// neighbouring bytes or miss part of the field.
template <class Enum>
unsigned* field_of(Enum& e) {
  static_assert(sizeof(Enum) == sizeof(unsigned));
  return reinterpret_cast<unsigned*>(&e);
}

// Covers 1 to last inclusive, with the number itself as the stored value: 3 gives the entries 1, 2
// and 3. The value 0 is not offered.
std::vector<Choice> functions(unsigned last) {
  std::vector<Choice> out;
  for (unsigned f = 1; f <= last; ++f) {
    char text[201] = {};
    FrvGetStringFromIntfunc(text, sizeof text, static_cast<vs_intfunc_t>(f));
    out.push_back({text, f});
  }
  return out;
}

std::vector<Choice> numbers(std::initializer_list<unsigned> values) {
  std::vector<Choice> out;
  for (unsigned v : values) out.push_back({std::to_string(v), v});
  return out;
}

// The controller's flag bits decide which pages exist. Flags 0x8A, for example, are 0x80, 0x8 and
// 0x2, and give the Ethernet page, the first V.24 page and the USB page, in that order.
void add_interface_pages(CBaugruppenSheet& sheet) {
  vs_sbginfo4_t& c = sheet.controller;
  // Both V.24 ports share one dialog template and differ only in caption and record. The parameter
  // block is taken by reference so that the lists bind to the sheet's record and not to a copy.
  auto v24 = [&](vs_v24param_t& p, int caption) {
    std::vector<ChoiceList> lists = {
        {313, functions(3), field_of(p.func)},
        {318, numbers({1200, 1800, 2400, 4800, 7200, 9600, 14400, 19200, 38400, 57600, 115200, 128000}), &p.baudrate},
        {323, numbers({4, 5, 6, 7, 8}), &p.databits},
        {263,
         {{ui::load_string(60010), VS_PARITY_EVEN},
          {ui::load_string(60011), VS_PARITY_ODD},
          {ui::load_string(60012), VS_PARITY_NOPARITY},
          {ui::load_string(60013), VS_PARITY_MARK},
          {ui::load_string(60014), VS_PARITY_SPACE}},
         field_of(p.parity)},
        {328, {{"1", VS_STOPBITS_1}, {"1,5", VS_STOPBITS_15}, {"2", VS_STOPBITS_2}}, field_of(p.stopbits)},
    };
    sheet.add_page(ui::make_page_handle(
        std::make_unique<CInterfacePage>(sheet, 399, ui::load_string(caption), std::move(lists)), {}));
  };
  if (c.flags & 0x80)
    sheet.add_page(ui::make_page_handle(
        std::make_unique<CInterfacePage>(sheet, 148, std::string(),
                                         std::vector<ChoiceList>{{313, functions(2), field_of(c.ethernetparam.func)}}),
        {}));
  if (c.flags & 0x2) v24(c.v24param1, 208);
  if (c.flags & 0x4) v24(c.v24param2, 210);
  if (c.flags & 0x8)
    sheet.add_page(ui::make_page_handle(
        std::make_unique<CInterfacePage>(
            sheet, 402, std::string(),
            std::vector<ChoiceList>{{313, functions(2), field_of(c.usbparam.func)},
                                    {275,
                                     {{ui::load_string(60015), VS_USBRATE_LOW}, {ui::load_string(60016), VS_USBRATE_HIGH}},
                                     field_of(c.usbparam.usbrate)}}),
        {}));
}

// Walks the selection once, and one unreadable module makes the whole load fail. The first module
// seeds the merged record and later ones are compared with it.
bool CBaugruppenSheet::Load() {
  version = frvtools::telvo_version_or(1);
  bool first = true;
  for (const Ferovan::CPidl& item : items_) {
    auto slot = ReadSlotItem(item.list());
    vs_bginfo3_t r{};
    if (!slot || com::FAILED(LoadModuleRecord(raid_, slot->slot, r))) return false;
    port_total += r.anzan;
    if (first) {
      common = r;
      first = false;
    } else {
      btzus_mixed = btzus_mixed || r.status.btzus != common.status.btzus;
      // A differing field only ever receives its marker, so once marked it does not go back to a
      // real value, whatever the following modules hold.
      if (r.bgtyp != common.bgtyp) common.bgtyp = VS_BGTYP_NONE;
      if (std::memcmp(&r.versionstr, &common.versionstr, sizeof r.versionstr) != 0) common.versionstr = vs_versionstr_t{};
      if (std::memcmp(&r.serno, &common.serno, sizeof r.serno) != 0) std::memset(&common.serno, 0xFF, sizeof common.serno);
    }
    // Controllers count only while they repeat the first module's type.
    if (IsControllerType(common.bgtyp)) {
      vs_sbginfo4_t c{};
      if (com::FAILED(LoadControllerRecord(raid_, item.list(), c))) return false;
      // Only the first controller's record is kept for editing; further ones are compared by their
      // flags alone.
      if (!has_controller) {
        controller = c;
        own_sbgflags = c.sbgflags;
        has_controller = true;
      } else if (c.sbgflags != controller.sbgflags) {
        sbgflags_mixed = true;
      }
      // The count is raised only after this call, so 0 identifies the first controller, whose
      // server records are taken over whole.
      if (version >= 3) ReadServerRecords(r.bgid, controllers == 0);
      ++controllers;
    } else if (IsIpBoardType(common.bgtyp)) {
      ++ip_boards;
    }
  }
  vs_rainfo2_t frame{};
  CHardwarePidlContainer::GetFrameRecordById(raid_, frame);
  frame_number = frame.ranr;
  return true;
}

// Called by each modified page in turn, but one successful call writes everything. An exception
// from a write leaves through the page's on_apply, which reports it, with the modified marks still
// set.
bool CBaugruppenSheet::ApplyChanges() {
  const int modified = ModifiedPages();
  if (modified == 0) return true;
  // Without a connection the question is dropped and the changes are written at once.
  if (reset_confirmation && online_connected()) {
    // The later pages of a pass whose confirmation was declined pass over without asking.
    if (g_skip_counter != 0) {
      AdvanceSkipCounter();
      return true;
    }
    if (ui::message_box(handle(), ui::load_string(IDS_RESET_TEXT), ui::load_string(IDS_RESET_CAPTION),
                        ui::MB_ICONWARNING | ui::MB_YESNO) != ui::IDYES) {
      // The number of modified pages is fixed at this moment, so the remaining pages of the pass
      // can be counted off without a second question.
      g_skip_limit = modified;
      AdvanceSkipCounter();
      declined_ = true;
      return false;
    }
  }
  frvtools::TelvoSession session;
  ComPtr<Ferovan::IFrvShellChangeNotify> notify;
  if (folder_) folder_->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void());
  bool controller_written = false;
  for (const Ferovan::CPidl& item : items_) {
    auto slot = ReadSlotItem(item.list());
    // Each module is read afresh and only the edited parts are laid over it. Sending the merged
    // record would put its markers, such as the 0xFF serial number, into real modules. A module
    // that can no longer be read is passed over and the others are still written.
    vs_bginfo3_t r{};
    if (!slot || com::FAILED(LoadModuleRecord(raid_, slot->slot, r))) continue;
    if (!btzus_mixed) r.status.btzus = common.status.btzus;
    // The sheet holds one controller record, so it goes to the first controller of the selection
    // only; any further controller gets just its module record.
    const bool write_controller = has_controller && !controller_written && IsControllerType(r.bgtyp);
    if (write_controller) {
      vs_sbginfo4_t send = controller;
      if (sbgflags_mixed) send.sbgflags = own_sbgflags;
      // The record that comes back replaces the edited one, so the fields bound to the pages hold
      // the result of the write.
      controller = WriteControllerRecord(session.telvo(), send);
      controller_written = true;
    }
    // The IP board page exists only for a single board, so these settings are never spread over
    // several modules.
    if (ipboard_page && IsIpBoardType(r.bgtyp)) r.voipinfo = common.voipinfo;
    vs_bginfo3_t after = WriteModuleRecord(session.telvo(), r);
    // A controller's record is read again (the write may have changed more than it sent); the
    // servers of the first one follow while its Voice over IP is on.
    if (IsControllerType(r.bgtyp) && session.as<telvo::ITelvo3>()) {
      ReadModuleRecord(session.telvo(), after.bgid, after);
      if (write_controller && (controller.sbgflags & 0x1) && !(controller.sbgflags & 0x2)) WriteServerRecords(session);
    }
    // Stored before the notification goes out, so that a view reloading the row finds the new
    // values.
    StoreModuleRecord(raid_, after, write_controller ? &controller : nullptr);
    if (notify) notify->OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), item.list(), nullptr);
  }
  session.end();
  // Reached only when no write has thrown. Pages later in the same pass now see themselves
  // unmodified and return without a second write.
  for (int i = 0; i < page_count(); ++i) page(i).set_modified(false);
  if (restart_notice) {
    ui::message_box(handle(), ui::load_string(IDS_RESTART_REQUIRED), ui::load_string(IDS_APP_TITLE), ui::MB_OK | ui::MB_ICONWARNING);
    restart_notice = false;
  }
  reset_confirmation = false;
  g_skip_counter = 0;
  return true;
}

}  // namespace

// For pages that know only their own base class. The cast makes this a no-op on a page that sits
// in some other kind of sheet.
void RequestResetConfirmation(ui::PropertyPage& page) {
  if (auto* sheet = dynamic_cast<CBaugruppenSheet*>(page.sheet())) sheet->reset_confirmation = true;
}

// Unlike the reset question this does not hold up the write: the notice is shown once, after the
// changes have been stored.
void RequestRestartNotice(ui::PropertyPage& page) {
  if (auto* sheet = dynamic_cast<CBaugruppenSheet*>(page.sheet())) sheet->restart_notice = true;
}

// Returns E_INVALIDARG for an empty selection and E_FAIL when a module cannot be read. S_OK says
// only that the sheet was shown, not that anything was changed.
com::HRESULT ShowModuleSheet(shell::IShellFolder* folder, shell::HWND parent, vs_id_t raid,
                             const std::vector<Ferovan::CPidl>& items, shell::LPCITEMIDLIST) {
  if (items.empty()) return com::E_INVALIDARG;
  vs_rainfo2_t frame{};
  CHardwarePidlContainer::GetFrameRecordById(raid, frame);
  vs_bginfo3_t first{};
  auto slot = ReadSlotItem(items[0].list());
  if (!slot || com::FAILED(LoadModuleRecord(raid, slot->slot, first))) return com::E_FAIL;
  // The caption names the first module only; a selection of two or more gets ", ..." after it.
  std::string where = format(IDS_FRAME_SLOT, frame.ranr, first.ebplnr);
  if (items.size() > 1) where += ", ...";
  CBaugruppenSheet sheet(folder, raid, items, format(IDS_MODULE_PROPERTIES_OF, where));
  // Must come before the pages: which of them are added depends on the counts, flags and version
  // read here.
  if (!sheet.Load()) return com::E_FAIL;
  // Has to stay the first page, because VoipState looks for its box on page 0.
  sheet.add_page(ui::make_page_handle(std::make_unique<CBaugruppenPage>(sheet), {}));
  // A single controller: its IP pages, then the pages of its interfaces.
  if (sheet.has_controller && sheet.controllers == 1) {
    vs_sbginfo4_t& c = sheet.controller;
    const bool ip = c.sbgcap == 1 && sheet.version >= 3;
    auto add = [&](std::unique_ptr<ui::PropertyPage> page) {
      // The raw pointer is taken before ownership moves to the sheet, and lets the sheet ask the
      // DHCP and TFTP pages later whether they were modified.
      ui::PropertyPage* raw = page.get();
      sheet.add_page(ui::make_page_handle(std::move(page), {}));
      return raw;
    };
    if (ip) add(MakeIpPage(sheet, c.sbgipinfo3));
    if (c.flags & 0x100) add(MakeIpAppPage(sheet, c));
    if (c.flags & 0x200) add(MakeDnsPage(sheet, c));
    if (ip) sheet.dhcp_page = add(MakeDhcpPage(sheet, sheet.dhcp, c));
    if (ip) sheet.tftp_page = add(MakeTftpPage(sheet, sheet.tftp));
    add_interface_pages(sheet);
  }
  // A single IP board.
  if (sheet.ip_boards == 1 && sheet.version >= 3 && IsIpBoardType(sheet.common.bgtyp)) {
    auto page = MakeIpBoardPage(sheet, sheet.common.voipinfo);
    sheet.ipboard_page = page.get();
    sheet.add_page(ui::make_page_handle(std::move(page), {}));
  }
  sheet.do_modal(parent);
  return com::S_OK;
}

}  // namespace frvhardware
