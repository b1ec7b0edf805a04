// The controller's DHCP server, DNS and TFTP server pages of the module sheet.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "controller_pages.h"
#include "ferovan/folder_icons.h"
#include "frvtools/addresses.h"
#include "frvtools/report.h"
#include "frvtools/sysparams.h"
#include "hardware.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace frvhardware {

namespace com = platform::com;
namespace ui = platform::ui;
using pages::Bounded;
using pages::ExchangeAddress;
using pages::SetBounded;

namespace {

constexpr int IDS_BAD_RANGE = 200, IDS_RANGE_OVERLAPS = 107, IDS_NO_DHCP_NAME = 57349, IDS_NO_TFTP_NAME = 57350,
              IDS_NUMBER_RANGE = 60002, IDS_BAD_STORED_RANGE = 60030;

// Controls of the DHCP page (332).
constexpr int IDC_NAME_LABEL = 424, IDC_NAME = 370, IDC_STATUS_LABEL = 426, IDC_ACTIVE = 373, IDC_LEASE_LABEL = 295,
              IDC_LEASE = 336, IDC_LEASE_UNIT = 296, IDC_MAX_LABEL = 297, IDC_MAX = 342, IDC_MAX_UNIT = 298,
              IDC_RANGE_LABEL = 421, IDC_FIRST = 423, IDC_LAST = 310, IDC_ADD = 293, IDC_RANGES = 292, IDC_REMOVE = 417,
              IDC_START_LABEL = 438, IDC_START = 425;

// Hours that still fit the record's seconds when doubled for the maximum.
constexpr unsigned kMaxLeaseHours = 596523;

void warn(ui::Window& page, const std::string& text) {
  ui::message_box(page.handle(), text, ui::load_string(IDS_APP_TITLE), ui::MB_OK | ui::MB_ICONWARNING);
}

std::string dotted(uint32_t v) {
  // Sixteen bytes fit the longest text exactly: twelve digits, three dots and the closing zero.
  char text[16] = {};
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  return text;
}

// Highest byte first, the order of the address controls: 0x01020304 becomes 1, 2, 3, 4.
std::array<uint8_t, 4> fields_of(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

vs_ipaddr_t address_text(const std::string& text) {
  vs_ipaddr_t out{};
  SetBounded(out.ipaddr, sizeof out.ipaddr, text);
  return out;
}

// The caller passes the same flag to a series of calls, so that several unreadable parameters
// bring up one message rather than one each.
unsigned sysparam_or(vs_sysparam_t p, unsigned fallback, bool& reported) {
  unsigned value = 0;
  const com::HRESULT hr = FrvGetTelvoSysParam(p, &value);
  if (com::SUCCEEDED(hr)) return value;
  if (!reported) FrvReportError(0, com::ComError(hr));
  reported = true;
  return fallback;
}

// Any value other than on or off shows as the third state, and aktiv_of turns that into
// VS_TRISTATE_INDETERMINATE.
int check_of(vs_tristate_t aktiv) { return aktiv == VS_TRISTATE_ON ? 1 : aktiv != VS_TRISTATE_OFF ? 2 : 0; }
vs_tristate_t aktiv_of(int check) {
  return check == 1 ? VS_TRISTATE_ON : check == 2 ? VS_TRISTATE_INDETERMINATE : VS_TRISTATE_OFF;
}

// Base of the three server pages. Derived pages keep loading_ set while they fill their controls,
// so that the change messages this causes are not taken for edits.
class ServerPage : public ui::PropertyPage {
 public:
  ServerPage(ControllerSheet& sheet, int template_id)
      : PropertyPage(ui::ResourceRef{&module_resources()}, template_id), sheet_(sheet) {}

 protected:
  bool on_apply() override {
    if (!modified()) return true;
    try {
      // Applying goes through the sheet, not the single page. If it returns false, the page stays
      // modified and the next Apply tries again; an exception is reported and refuses the Apply.
      if (sheet_.ApplyChanges()) set_modified(false);
      return true;
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      return false;
    }
  }
  // A whole number of at most `high` typed into `id`.
  unsigned number(ui::DataExchange& dx, int id, const std::string& text, unsigned low, unsigned high) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 10);
    // The empty text needs its own test, because strtoul reads it as 0 and stops at the end as if
    // all were well. "12x" is refused since the parse stops at the x; a number too big for the
    // type comes back as the largest value and exceeds the limit.
    if (text.empty() || *end != '\0' || v < low || v > high) {
      dx.prepare(id);
      char message[256] = {};
      Ferovan::FormatResourceString(message, sizeof message, IDS_NUMBER_RANGE, low, high);
      warn(*this, message);
      dx.fail();
    }
    return static_cast<unsigned>(v);
  }

  ControllerSheet& sheet_;
  bool loading_ = true;
};

// Edits the caller's DHCP record. The ranges live in ranges_ and in the list box under the same
// index, so each insertion or removal has to be made in both. The record itself changes when the
// page's data is saved.
class CDhcpPage : public ServerPage {
 public:
  CDhcpPage(ControllerSheet& sheet, vs_dhcpinfo3_t& record, const vs_sbginfo4_t& controller)
      : ServerPage(sheet, 332), record_(record), controller_(controller) {
    if (std::memcmp(&record_.dhcpinfo2.dhcpid, "\0\0\0\0", 4) == 0) {
      try {
        ReadDhcpDefaults(record_);
      } catch (const com::ComError& e) {
        FrvReportError(0, e);
        // Resets the whole record first, so that nothing a failed read may have left in it remains
        // beside the fallback name and state.
        record_ = vs_dhcpinfo3_t{};
        SetBounded(record_.dhcpinfo2.name.dhcpname, sizeof record_.dhcpinfo2.name.dhcpname, "Default DHCP-Server");
        record_.dhcpinfo2.aktiv = VS_TRISTATE_OFF;
      }
    }
    name_ = Bounded(record_.dhcpinfo2.name.dhcpname, sizeof record_.dhcpinfo2.name.dhcpname);
    check_ = check_of(record_.dhcpinfo2.aktiv);
  }

  // Inserts the range in address order; refused (with its message) when reversed or overlapping.
  bool AddRange(const std::string& first, const std::string& last) {
    const uint32_t a = FrvParseIPAddress(address_text(first)), b = FrvParseIPAddress(address_text(last));
    // Equal ends pass: a range may consist of one address.
    if (b < a) {
      warn(*this, ui::load_string(IDS_BAD_RANGE));
      return false;
    }
    for (const DhcpRange& r : ranges_) {
      const uint32_t c = FrvParseIPAddress(r.from), d = FrvParseIPAddress(r.to);
      // Two ranges overlap when each begins no later than the other ends. With 10-20 stored, 20-30
      // is refused because both contain 20, while 21-30 is accepted.
      if (a <= d && c <= b) {
        warn(*this, ui::load_string(IDS_RANGE_OVERLAPS));
        return false;
      }
    }
    // Ends at the first range that starts after the new one, or behind the last: a start of 20
    // among 10 and 30 gets index 1. The list box row goes in at the same index.
    size_t at = 0;
    while (at < ranges_.size() && !IsIPAddressLess(first.c_str(), Bounded(ranges_[at].from.ipaddr, 16).c_str())) ++at;
    ranges_.insert(ranges_.begin() + static_cast<long>(at), DhcpRange{address_text(first), address_text(last)});
    ctl(IDC_RANGES).insert_string(static_cast<int>(at), first.substr(0, 16) + "\t" + last.substr(0, 16));
    return true;
  }

  // Called when the page becomes active and after changes to the ranges or their selection. It
  // hides controls but does not show them again, as the version and the record's capability decide
  // that.
  void UpdateControls() {
    const unsigned long version = pages::TelvoVersionOr(1, false);
    const bool voip = sheet_.VoipState() == 1;
    for (int id : {IDC_NAME_LABEL, IDC_NAME, IDC_STATUS_LABEL, IDC_ACTIVE}) enable(id, voip);
    // Lease times and ranges need version 11 or later and a record that reports the capability;
    // the start address below needs version 13.
    const bool shown = version >= 11 && GetDhcpFields(record_).dhcpcap == 1;
    if (!shown) {
      for (int id : {IDC_LEASE_LABEL, IDC_LEASE, IDC_LEASE_UNIT, IDC_MAX_LABEL, IDC_MAX, IDC_MAX_UNIT, IDC_FIRST, IDC_LAST,
                     IDC_ADD, IDC_RANGE_LABEL, IDC_RANGES, IDC_REMOVE})
        show(id, false);
    } else {
      // Slots kept as they were stored count against the ten the record holds.
      enable(IDC_ADD, !ctl(IDC_FIRST).ip_blank && ranges_.size() + kept_.size() < kDhcpSlots);
      enable(IDC_REMOVE, !selected_items(IDC_RANGES).empty());
    }
    if (version <= 12)
      for (int id : {IDC_START_LABEL, IDC_START}) show(id, false);
  }

 protected:
  bool on_init_dialog() override {
    // Set before the first control is touched; on_command and on_notify ignore what arrives until
    // it is cleared at the end.
    loading_ = true;
    const DhcpFields f = GetDhcpFields(record_);
    // Whole hours, rounded down: 5400 seconds show as 1.
    lease_ = std::to_string(f.leasetime / 3600);
    max_ = std::to_string(f.maxleasetime / 3600);
    if (std::memcmp(&record_.dhcpinfo2.dhcpid, "\0\0\0\0", 4) == 0) {
      enable(IDC_NAME, false);
      enable(IDC_ACTIVE, false);
    } else if (check_ == 2) {
      // The third state can be shown just for a record that has it; the first click takes the
      // style away again.
      ctl(IDC_ACTIVE).style |= ui::kStyleTriState;
    }
    set_tab_stops(IDC_RANGES, {77});
    // All three are emptied together, because AddRange below refills ranges_ and the list box from
    // the record.
    ranges_.clear();
    kept_.clear();
    ctl(IDC_RANGES).reset_content();
    bool stopped = false;
    for (const DhcpRange& slot : f.ranges) {
      // strnlen stops at the field's size, as a full field need not end in a zero. Empty slots are
      // skipped and do not end the loop.
      if (strnlen(slot.from.ipaddr, sizeof slot.from.ipaddr) == 0) continue;
      // A slot this page cannot show is kept as it was stored, so that a save never drops it.
      if (stopped) {
        kept_.push_back(slot);
        continue;
      }
      if (FrvParseIPAddress(slot.from) != 0 && FrvParseIPAddress(slot.to) != 0) {
        // A stored range that is reversed or overlaps an earlier one is refused with a message,
        // but goes to kept_ so that it is not lost.
        if (!AddRange(Bounded(slot.from.ipaddr, 16), Bounded(slot.to.ipaddr, 16))) kept_.push_back(slot);
      } else {
        warn(*this, ui::load_string(IDS_BAD_STORED_RANGE));
        // From here on the remaining filled slots go straight to kept_, so the warning appears
        // once.
        stopped = true;
        kept_.push_back(slot);
      }
    }
    const uint32_t ip = FrvParseIPAddress(controller_.sbgipinfo3.voipinfo.ipaddr);
    const uint32_t mask = FrvParseIPAddress(controller_.sbgipinfo3.voipinfo.netmask);
    // With address 0x0A010203 and mask 0xFFFFFF00 the network is 0x0A010200 and the broadcast
    // address 0x0A0102FF.
    const uint32_t network = ip & mask, broadcast = ~mask | network;
    // The proposal is the first host address, 0x0A010201 in that example. A subnet of one or two
    // addresses has no room between its ends, so the network address itself is taken.
    const uint32_t first = network + 1 > broadcast - 1 ? network : network + 1;
    // The address controls accept only addresses of the controller's own subnet.
    const std::array<uint8_t, 4> low = fields_of(network), high = fields_of(broadcast);
    // Each of the four fields gets its own limits: a last byte of 64 in the network and 127 in the
    // broadcast address allows 64 to 127 there.
    for (int id : {IDC_FIRST, IDC_LAST, IDC_START})
      for (int k = 0; k < 4; ++k) set_ip_range(id, k, low[static_cast<size_t>(k)], high[static_cast<size_t>(k)]);
    set_address(IDC_FIRST, fields_of(first));
    set_address(IDC_LAST, fields_of(first));
    PropertyPage::on_init_dialog();
    loading_ = false;
    return true;
  }

  bool on_set_active() override {
    UpdateControls();
    return true;
  }

  // Runs in both directions. When saving, the name and the lease are checked before the record is
  // written.
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(IDC_NAME, name_);
    dx.check(IDC_ACTIVE, check_);
    dx.text(IDC_LEASE, lease_);
    dx.text(IDC_MAX, max_);
    bool reported = false;
    const unsigned longest = sysparam_or(VS_SYSPARAM_MAX_DHCPNAME_LEN, 8, reported);
    // The system's limit applies, or 8 when it cannot be read, but at most 32 in either case.
    dx.max_chars(IDC_NAME, name_, std::min<unsigned>(longest, 32));
    vs_ipaddr_t start = GetDhcpFields(record_).startaddr;
    if (!dx.saving()) {
      ExchangeAddress(*this, dx, IDC_START, start);
      return;
    }
    if (name_.empty()) {
      dx.prepare(IDC_NAME);
      warn(*this, ui::load_string(IDS_NO_DHCP_NAME));
      dx.fail();
    }
    DhcpFields f = GetDhcpFields(record_);
    // Hidden controls mean the system does not offer these values; the record's lease times then
    // stay exactly as stored, without the rounding to hours.
    const bool ranges_shown = ctl(IDC_LEASE).visible;
    // The limit keeps the doubled lease within 32 bits: 596523 hours doubled are 4294965600
    // seconds, and one hour more would pass 4294967295.
    const unsigned hours = ranges_shown ? number(dx, IDC_LEASE, lease_, 0, kMaxLeaseHours) : f.leasetime / 3600;
    ExchangeAddress(*this, dx, IDC_START, start);
    SetBounded(record_.dhcpinfo2.name.dhcpname, sizeof record_.dhcpinfo2.name.dhcpname, name_);
    record_.dhcpinfo2.aktiv = aktiv_of(check_);
    if (ranges_shown) {
      f.leasetime = hours * 3600;
      f.maxleasetime = static_cast<unsigned>(std::strtoul(max_.c_str(), nullptr, 10)) * 3600;
    }
    // Rebuilt from the start: listed ranges first, then the kept slots, with the rest left empty.
    // Three listed and one kept fill slots 0 to 3.
    f.ranges = {};
    size_t slot = 0;
    for (const DhcpRange& r : ranges_) f.ranges[slot++] = r;
    for (const DhcpRange& r : kept_)
      if (slot < f.ranges.size()) f.ranges[slot++] = r;
    f.startaddr = start;
    SetDhcpFields(record_, f);
  }

  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if (!loading_ && id == IDC_START && n.code == ui::IPN_FIELDCHANGED) set_modified(true);
    return 0;
  }

  bool on_command(int id, unsigned code) override {
    if (loading_) return false;
    if (id == IDC_ADD && code == ui::BN_CLICKED) {
      const std::string first = dotted(ctl(IDC_FIRST).address());
      // A blank end address means a range of one address.
      const std::string last = ctl(IDC_LAST).ip_blank ? first : dotted(ctl(IDC_LAST).address());
      if (AddRange(first, last)) {
        set_modified(true);
        sheet_.RequestRestart();
        // Both fields move on to the address after the new range, ready for the next entry.
        const uint32_t next = FrvParseIPAddress(address_text(last)) + 1;
        set_address(IDC_FIRST, fields_of(next));
        set_address(IDC_LAST, fields_of(next));
        set_focus(IDC_FIRST);
        UpdateControls();
      }
      return true;
    }
    if (id == IDC_REMOVE && code == ui::BN_CLICKED) {
      std::vector<int> selected = selected_items(IDC_RANGES);
      // Removes from the highest index down. For rows 1 and 3, taking out 1 first would move row 3
      // to index 2 and the wrong one would go.
      std::sort(selected.rbegin(), selected.rend());
      for (int at : selected) {
        if (at < 0 || static_cast<size_t>(at) >= ranges_.size()) continue;
        ranges_.erase(ranges_.begin() + at);
        ctl(IDC_RANGES).delete_string(at);
      }
      UpdateControls();
      set_modified(true);
      sheet_.RequestRestart();
      return true;
    }
    if (id == IDC_ACTIVE && code == ui::BN_CLICKED) {
      ctl(IDC_ACTIVE).style &= ~ui::kStyleTriState;
      set_modified(true);
      return true;
    }
    if (id == IDC_RANGES && code == ui::LBN_SELCHANGE) {
      UpdateControls();
      return true;
    }
    if (id == IDC_LEASE && code == ui::EN_CHANGE) {
      // The maximum follows the lease as its double, 24 giving 48, and can then be changed by
      // itself. Text that is no number counts as 0.
      max_ = std::to_string(2 * std::atoi(text(IDC_LEASE).c_str()));
      set_text(IDC_MAX, max_);
      set_modified(true);
      return true;
    }
    if ((id == IDC_NAME || id == IDC_MAX) && code == ui::EN_CHANGE) {
      set_modified(true);
      return true;
    }
    // Typing an address does not mark the page modified, since it becomes part of the data only
    // through Add; it just decides whether Add is enabled.
    if (id == IDC_FIRST && code == ui::EN_CHANGE) {
      UpdateControls();
      return true;
    }
    return false;
  }

 private:
  // A reference to the caller's record, which must outlive the page; the controller data below is
  // a copy.
  vs_dhcpinfo3_t& record_;
  vs_sbginfo4_t controller_;
  std::string name_, lease_, max_;
  int check_ = 0;
  std::vector<DhcpRange> ranges_;  // in address order, as the list shows them
  std::vector<DhcpRange> kept_;    // stored slots the list cannot show, written back unchanged
};

class CDnsPage : public ServerPage {
 public:
  CDnsPage(ControllerSheet& sheet, vs_sbginfo4_t& controller)
      : ServerPage(sheet, 412),
        dns_(controller.dnsinfo2),
        domain_(Bounded(dns_.longdomainname.longdomainname, sizeof dns_.longdomainname.longdomainname)) {}

 protected:
  bool on_help(int control) override { return pages::ShowHelp(*this, control, "DnsPage.txt", kHelp); }
  void on_context_menu(ui::Handle window, ui::Point screen) override {
    pages::WhatsThis(window, screen, "DnsPage.txt", kHelp);
  }
  inline static const pages::HelpMap kHelp = {{219, 0x812100DB}};
  bool on_init_dialog() override {
    loading_ = true;
    PropertyPage::on_init_dialog();
    loading_ = false;
    return true;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(335, domain_);
    dx.max_chars(335, domain_, sizeof dns_.longdomainname.longdomainname);
    // Both addresses are exchanged directly with the record, unlike the domain name, which goes
    // through domain_.
    ExchangeAddress(*this, dx, 219, dns_.ipaddr);
    ExchangeAddress(*this, dx, 197, dns_.ipaddr_alt);
    if (dx.saving()) SetBounded(dns_.longdomainname.longdomainname, sizeof dns_.longdomainname.longdomainname, domain_);
  }
  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if (!loading_ && (id == 219 || id == 197) && n.code == ui::IPN_FIELDCHANGED) set_modified(true);
    return 0;
  }
  bool on_command(int id, unsigned code) override {
    // Handles the domain name alone; changes to the two address controls arrive through on_notify.
    if (loading_ || id != 335 || code != ui::EN_CHANGE) return false;
    set_modified(true);
    return true;
  }

 private:
  // Must stay declared before domain_, whose initial value is read through it.
  vs_dnsinfo2_t& dns_;
  std::string domain_;
};

class CTftpPage : public ServerPage {
 public:
  CTftpPage(ControllerSheet& sheet, vs_tftpinfo_t& record) : ServerPage(sheet, 329), record_(record) {
    if (std::memcmp(&record_.tftpid, "\0\0\0\0", 4) == 0) {
      try {
        ReadTftpDefaults(record_);
      } catch (const com::ComError& e) {
        FrvReportError(0, e);
        record_ = vs_tftpinfo_t{};
        SetBounded(record_.name.tftpname, sizeof record_.name.tftpname, "Default TFTP-Server");
        record_.maxptrans = 20;
        record_.aktiv = VS_TRISTATE_OFF;
      }
    }
    name_ = Bounded(record_.name.tftpname, sizeof record_.name.tftpname);
    // Both 0 and -1 appear as an empty field. Saving an empty field keeps a stored -1 and turns
    // any other value into 0.
    transfers_ = record_.maxptrans != 0 && record_.maxptrans != -1 ? std::to_string(record_.maxptrans) : "";
    check_ = check_of(record_.aktiv);
  }

 protected:
  bool on_init_dialog() override {
    loading_ = true;
    if (std::memcmp(&record_.tftpid, "\0\0\0\0", 4) == 0) {
      for (int id : {362, 367, 357}) enable(id, false);
    } else if (check_ == 2) {
      ctl(357).style |= ui::kStyleTriState;
    }
    PropertyPage::on_init_dialog();
    loading_ = false;
    return true;
  }
  bool on_set_active() override {
    const bool voip = sheet_.VoipState() == 1;
    enable(362, voip);
    enable(357, voip);
    return true;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.check(357, check_);
    dx.text(362, name_);
    dx.text(367, transfers_);
    // Shared by the three reads below, so a system that answers none of them causes one message.
    bool reported = false;
    const unsigned longest = sysparam_or(VS_SYSPARAM_MAX_TFTPNAME_LEN, 8, reported);
    const unsigned lowest = sysparam_or(VS_SYSPARAM_MIN_MAXPTRANS_VAL, 1, reported);
    const unsigned highest = sysparam_or(VS_SYSPARAM_MAX_MAXPTRANS_VAL, 1000, reported);
    dx.max_chars(362, name_, std::min<unsigned>(longest, 32));
    if (!dx.saving()) return;
    // An empty field skips the range check, as it is a permitted entry; a typed number has to lie
    // within the system's limits.
    const unsigned transfers = transfers_.empty() ? 0 : number(dx, 367, transfers_, lowest, highest);
    if (name_.empty()) {
      dx.prepare(362);
      warn(*this, ui::load_string(IDS_NO_TFTP_NAME));
      dx.fail();
    }
    SetBounded(record_.name.tftpname, sizeof record_.name.tftpname, name_);
    if (!transfers_.empty())
      record_.maxptrans = static_cast<int>(transfers);
    else if (record_.maxptrans != -1)
      record_.maxptrans = 0;
    record_.aktiv = aktiv_of(check_);
  }
  bool on_command(int id, unsigned code) override {
    if (loading_) return false;
    if (id == 357 && code == ui::BN_CLICKED) {
      ctl(357).style &= ~ui::kStyleTriState;
      set_modified(true);
      return true;
    }
    if ((id == 362 || id == 367) && code == ui::EN_CHANGE) {
      set_modified(true);
      return true;
    }
    return false;
  }

 private:
  vs_tftpinfo_t& record_;
  std::string name_, transfers_;
  int check_ = 0;
};

}  // namespace

// The page keeps references to the sheet and the record, so both must live as long as it does.
std::unique_ptr<ui::PropertyPage> MakeDhcpPage(ControllerSheet& sheet, vs_dhcpinfo3_t& record,
                                               const vs_sbginfo4_t& controller) {
  return std::make_unique<CDhcpPage>(sheet, record, controller);
}
// The controller record is not const here, because the page writes the DNS settings straight into
// it.
std::unique_ptr<ui::PropertyPage> MakeDnsPage(ControllerSheet& sheet, vs_sbginfo4_t& controller) {
  return std::make_unique<CDnsPage>(sheet, controller);
}
std::unique_ptr<ui::PropertyPage> MakeTftpPage(ControllerSheet& sheet, vs_tftpinfo_t& record) {
  return std::make_unique<CTftpPage>(sheet, record);
}

}  // namespace frvhardware
