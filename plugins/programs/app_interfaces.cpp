/*
 * Lets the user list, create, edit and delete the interfaces through which applications on
 * computers reach the system. The container turns the system's records into shell items, the
 * folder built on AppInterfaces shows, sorts and deletes them, and RunAppIfSheet edits one record
 * in a one-page property sheet. The page checks its input in do_data_exchange and copies it to the
 * sheet's record in on_apply. The system is written to afterwards, in on_applied, as an update, a
 * new interface or a merge into the one at the same place. The system's version decides which
 * controls appear and which service calls are made. Sheet and folder share the cached
 * g_interface_limit and g_interface_count, so code that creates or deletes an interface must keep
 * the count right.
 */
#include "app_interfaces.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include "ferovan/display_name.h"
#include "interface_folder.h"
#include "ferovan/folder_base.h"
#include "ferovan/folder_icons.h"
#include "ferovan/item_menu.h"
#include "ferovan/search.h"
#include "ferovan/tagged_item.h"
#include "frvtools/addresses.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/environment.h"
#include "frvtools/record_text.h"
#include "frvtools/sysparams.h"
#include "frvtools/telvo_for.h"
#include "frvtools/tokens.h"
#include "frvtools/service_calls.h"
#include "platform/com/stream.h"
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "platform/shell/desktop.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/strret.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"

namespace frvprograms {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_NOTIMPL;
using com::E_POINTER;
using com::HRESULT;
using com::REFIID;
using com::S_FALSE;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::CPidlContainer;
using frvifpar::Record;
using frvtools::check_call;
using shell::HWND;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;
using namespace telvo;

// Records are compared as raw bytes, whole in on_apply and by the version's leading part in
// WriteChanges, so the layout must not change unnoticed.
static_assert(sizeof(Record) == 244);

namespace {

// Marks the items of this folder; MakeAppIfItem and AppIfNumber must use the same tag.
constexpr char kAppIfTag[] = "aif";

std::string IfTypText(uint32_t typ) { return TextOf(FrvGetStringFromIfTyp, static_cast<vs_iftyp_t>(typ)); }

// "Ethernet 2000 (10.0.0.5)", "V24-1 (1/17-1)", "V24 terminal (2104/Reception)" ...
std::string InterfaceText(const Record& r, bool with_line) {
  const auto& h = r.ifpar3;
  const std::string t = IfTypText(h.typ);
  const std::string name = frvtools::record_text(h.egname.tlnname), number = FieldText(h.egrnr.tlnrnr);
  switch (h.typ) {
    case VS_IFTYP_ETHERNET:
      return Printf("%s %d (%s)", t.c_str(), static_cast<int>(h.port), FieldText(h.ipaddr.ipaddr).c_str());
    case VS_IFTYP_EGV24:
      // The name part is optional: number 2104 without a name gives "(2104)", with one
      // "(2104/Reception)".
      return name.empty() ? Printf("%s (%s)", t.c_str(), number.c_str())
                          : Printf("%s (%s/%s)", t.c_str(), number.c_str(), name.c_str());
    case VS_IFTYP_V24_1:
    case VS_IFTYP_V24_2:
      // The figure after the dash tells the two V.24 ports of one module apart. Without with_line,
      // as in the delete question, frame 1 and slot 17 give just "(1/17)".
      if (with_line)
        return Printf("%s (%d/%d-%d)", t.c_str(), static_cast<int>(h.ra), static_cast<int>(h.eb),
                      h.typ == VS_IFTYP_V24_1 ? 1 : 2);
      [[fallthrough]];
    default: return Printf("%s (%d/%d)", t.c_str(), static_cast<int>(h.ra), static_cast<int>(h.eb));
  }
}

// Reads the leading digits and stops at the first other character or after width characters, so a
// completely filled field needs no terminator. "21" gives 21, an empty field gives 0.
long NumberValue(const char* field, size_t width) {
  long n = 0;
  for (size_t i = 0; i < width && field[i] >= '0' && field[i] <= '9'; ++i) n = n * 10 + (field[i] - '0');
  return n;
}

// Asks the system once and keeps the answer; 0 means not read yet. After a failure 0 is returned
// and nothing is kept, so the next call asks again. The caller compares limit <= count, so an
// unread limit refuses a new interface instead of allowing one.
uint32_t InterfaceLimit() {
  if (g_interface_limit == 0) {
    unsigned value = 0;
    const HRESULT hr = FrvGetTelvoSysParam(VS_SYSPARAM_MAX_IFPAR_VAL, &value);
    if (com::FAILED(hr)) {
      frvtools::report_failure(trace_channel(), 0, FrvComError::from_thread(hr));
      return 0;
    }
    g_interface_limit = value;
  }
  return g_interface_limit;
}

// Counts by fetching the whole list the first time and then relies on the cached figure, which
// WriteChanges and deleted() adjust by one. If the fetch fails the value stays kUncounted, which
// callers must test for before they calculate with it.
uint32_t InterfaceCount() {
  if (g_interface_count == kUncounted) {
    try {
      ui::WaitCursor wait;
      const com::ULONG version = frvtools::telvo_version();
      frvtools::TelvoSession session;
      // Every version from 3 on counts through the version-3 list.
      const std::vector<Record> list = frvifpar::List(session.telvo(), version >= 3 ? 3 : version);
      g_interface_count = static_cast<uint32_t>(list.size());
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
    }
  }
  return g_interface_count;
}

}  // namespace

// The item holds nothing but the interface number; the record itself is looked up in the
// container.
LPITEMIDLIST MakeAppIfItem(uint32_t ifid) { return Ferovan::MakeTaggedItem(kAppIfTag, ifid); }
uint32_t AppIfNumber(LPCITEMIDLIST item) { return Ferovan::TaggedItemKey<uint32_t>(item, kAppIfTag); }

HRESULT AppIfContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  // The shared count is handed to Fill together with the list, so that the folder and the sheet
  // work with the same variable.
  return Fill(window, flags, items, trace_channel(), g_interface_count, [](Record& r, com::ULONG version) {
    // Records of versions 1 and 2 are given tenant 1; the page offers a tenant choice from version
    // 3 on.
    if (version == 1 || version == 2) r.ifpar3.appfirma = 1;
    return true;
  });
}

AppIfContainer& CurrentAppIfContainer() { return Ferovan::GetCurrentSystemContainer<AppIfContainer>(); }

namespace {

// ---- the page

struct AppRow {
  // The application type, the key under which the system's application list is kept in apps_.
  uint32_t type;
  // The bit that stands for this application in a record's applikationen mask.
  uint32_t bit;
};
// The applications the page lists, with their bits; 19 and 20 are the two call-data rows.
constexpr AppRow kAppRows[] = {{1, 0x0002}, {4, 0x0200},  {5, 0x0004},  {6, 0x0008},   {11, 0x0020},
                               {12, 0x0040}, {13, 0x0080}, {14, 0x0400}, {19, 0x1000}, {20, 0x0001}};
// The bits of rows 19 and 20 together, 0x1000 | 0x0001. FillApplications treats them as one
// setting.
constexpr uint32_t kChargeBits = 0x1001;

// The way back from a list row's bit to the key of apps_. The two call-data bits have no entry
// here and give 0, so UpdateControls does not look up their types 19 and 20.
uint32_t TypeOfBit(uint32_t bit) {
  switch (bit) {
    case 0x0002: return 1;
    case 0x0004: return 5;
    case 0x0008: return 6;
    case 0x0020: return 11;
    case 0x0040: return 12;
    case 0x0080: return 13;
    case 0x0200: return 4;
    case 0x0400: return 14;
    default: return 0;
  }
}

class CAppIfSheet;

// The single page of the sheet. It works on its own copy of the record and hands a changed one to
// the sheet in on_apply; it writes nothing to the system itself. Its controls depend on the
// version, the type, the selected applications and on whether the interface is already stored, and
// UpdateControls brings these together.
class CAppIfPage final : public ui::PropertyPage {
 public:
  explicit CAppIfPage(CAppIfSheet& sheet) : PropertyPage(own(), IDD_INTERFACE), sheet_(sheet) {}

  // Recomputes which controls are shown and enabled.
  void UpdateControls();
  // After the sheet stored a new interface: its number, so that type and place are fixed.
  void Stored(uint32_t ifid) {
    // Fresh() looks at this number, so it has to be set before UpdateControls runs. If nothing was
    // stored it is still kNewIfid, and type and place stay open.
    r_.ifpar3.ifid = ifid;
    set_modified(false);
    UpdateControls();
  }

 protected:
  bool on_init_dialog() override;
  bool on_command(int id, unsigned code) override;
  void do_data_exchange(ui::DataExchange& dx) override;
  bool on_apply() override;

 private:
  bool Fresh() const { return r_.ifpar3.ifid == frvifpar::kNewIfid; }
  void FillTypes();
  void FillModules();
  void FillApplications();
  void FillLineCodes();
  void MessageDestinationChanged();
  // Without a selection, for example when the type mask could not be read and the list is empty,
  // the type counts as V.24-1.
  uint32_t SelectedTyp() const {
    const ui::Control& list = ctl(IDC_IF_TYP);
    return list.cur_sel >= 0 ? static_cast<uint32_t>(list.items[static_cast<size_t>(list.cur_sel)].data) : uint32_t{VS_IFTYP_V24_1};
  }
  // Each row carries its bit as item data, so the result does not depend on the order or the text
  // of the rows.
  std::vector<uint32_t> SelectedBits() const {
    std::vector<uint32_t> out;
    const ui::Control& list = ctl(IDC_IF_APPS);
    for (int i : selected_items(IDC_IF_APPS)) out.push_back(static_cast<uint32_t>(list.items[static_cast<size_t>(i)].data));
    return out;
  }

  CAppIfSheet& sheet_;
  // The page's copy of the record, taken when the dialog opens and renewed after each on_apply.
  Record r_{};
  // Stays at 15 when the version cannot be read, and the page then shows the controls of the
  // newest layout it knows.
  com::ULONG version_ = 15;
  // Defaults for the port check; they stand for versions below 3 and wherever the system
  // parameters cannot be read.
  uint32_t port_min_ = 1025, port_max_ = 65000;
  unsigned number_length_ = 4, name_length_ = 16;
  // True when the system reports tenant separation as enabled; only then can a tenant other than
  // the first be chosen.
  bool tenants_ = false;
  // The system's applications by type, filled once by FillApplications. UpdateControls reads from
  // them whether an application takes a number and line settings.
  std::map<uint32_t, vs_app2_t> apps_;
  // Type of the application whose line preset was applied last, 0 for none.
  uint32_t last_preset_ = 0;
  std::string preset_line_;  // the line text the last preset gave the line edit
  // False while on_init_dialog fills the controls. Until then the handlers return at once, so that
  // setting a text does not count as an edit and half-filled lists are not evaluated.
  bool ready_ = false;
};

// Holds the record under edit and does the writing. The page changes the record in on_apply and
// on_applied stores it, so all calls that alter the system for an edit or a new interface are made
// from this class.
class CAppIfSheet final : public ui::PropertySheet {
 public:
  CAppIfSheet(const std::string& title, const Record& record, AppIfWritten written)
      : PropertySheet(title), record(record), written_(std::move(written)) {
    // The page handle takes over ownership below, so the plain pointer has to be fetched before
    // the move.
    auto page = std::make_unique<CAppIfPage>(*this);
    page_ = page.get();
    add_page(ui::make_page_handle(std::move(page), {}));
  }

  Record record;

 protected:
  bool on_applied() override {
    const bool ok = WriteChanges();
    // Runs after a failed write as well. The record then still has the number it had before, so a
    // new interface remains new and can be tried again.
    if (page_ && page_->is_created()) page_->Stored(record.ifpar3.ifid);
    return ok;
  }

 private:
  // Writes the record: an update of a stored interface, or a new one created or merged into the
  // interface at its place. False after a failure was shown.
  bool WriteChanges() {
    ui::WaitCursor wait;
    try {
      const com::ULONG version = frvtools::telvo_version();
      auto& h = record.ifpar3;
      if (h.ifid != frvifpar::kNewIfid) {
        frvtools::TelvoSession session;
        // Version 1 is written without a comparison. From version 2 on the stored record is
        // fetched first and Set is called only on a difference.
        if (version == 1) {
          frvifpar::Set(session.telvo(), version, record);
        } else {
          const Record stored = frvifpar::Get(session.telvo(), version, record);
          // Only the part that this version knows is compared; differences in later members would
          // otherwise cause a write that carries nothing new.
          if (std::memcmp(&stored, &record, frvifpar::RecordSize(version)) != 0)
            frvifpar::Set(session.telvo(), version, record);
        }
        session.end();
        // The callback is told of the record even if the comparison found nothing to write; false
        // says that the interface is not a new one.
        if (written_) written_(record, false);
        return true;
      }
      // With number 0 in place of kNewIfid the request names no stored interface, only a type and
      // a place. The same probe serves first to look for an occupant and then to create the
      // interface.
      Record probe = record;
      probe.ifpar3.ifid = 0;
      Record found;
      {
        // The block ends this session before Merge or Create opens its own and before a message
        // box can wait for the user.
        frvtools::TelvoSession session;
        found = frvifpar::Get(session.telvo(), version, probe);
        session.end();
      }
      // A type of VS_IFTYP_NONE means the place is free; any other type means an interface stands
      // there, and the entered data is merged into it.
      if (found.ifpar3.typ != VS_IFTYP_NONE) return Merge(version, found);
      // The place is free, so one more interface would be needed. With a limit of 20 and a count
      // of 20 it is refused; a count that could not be obtained is refused too. The record keeps
      // kNewIfid in that case.
      if (InterfaceLimit() <= InterfaceCount() || InterfaceCount() == kUncounted) {
        ui::message_box(handle(), Format(IDS_MAX_INTERFACES, static_cast<int>(InterfaceLimit())),
                        load(IDS_MAX_INTERFACES_CAPTION), ui::MB_OK | ui::MB_ICONERROR);
        return true;
      }
      Record made;
      {
        frvtools::TelvoSession session;
        made = frvifpar::Create(session.telvo(), version, probe);
        session.end();
      }
      // The answer carries the number the system assigned, which the title, the callback and the
      // page's Stored need.
      record = made;
      // The count is a real figure here, because kUncounted was turned away above; adding one to
      // that marker would spoil it.
      ++g_interface_count;
      if (written_) written_(record, true);
      set_title(Format(IDS_INTERFACE_NO, static_cast<int>(record.ifpar3.ifid)));
      return true;
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      return false;
    }
  }

  // A new interface where one stands already: its applications join the stored interface.
  bool Merge(com::ULONG version, Record existing) {
    auto& x = existing.ifpar3;
    const auto& n = record.ifpar3;
    // The page stores computer interfaces only, so a different art means that the place serves
    // another purpose. Nothing is changed then.
    if (x.art != n.art) {
      ui::message_box(handle(), load(IDS_ASSIGNED_AS_PRINTER), load(IDS_ASSIGNED_CAPTION), ui::MB_OK | ui::MB_ICONERROR);
      return true;
    }
    // Settles one number field of the merge. The user is asked only if both sides have a number
    // and these differ, say 21 stored and 22 entered: Yes takes 22, No keeps 21, Cancel gives
    // false.
    auto choose = [&](auto& stored, const auto& entered, int question) -> bool {
      const std::string a = FieldText(stored.tlnrnr), b = FieldText(entered.tlnrnr);
      if (!a.empty() && !b.empty() && a != b) {
        const int answer = ui::message_box(handle(), Format(question, a, b), load(IDS_ASSIGNED_CAPTION),
                                           ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION);
        if (answer == ui::IDCANCEL) return false;
        if (answer == ui::IDYES) stored = entered;
      } else {
        stored = entered;
      }
      return true;
    };
    // Cancel at either question leaves before Set is reached. Only the local copy has been altered
    // by then, so the stored interface stays as it was.
    if (!choose(x.apprnr, n.apprnr, IDS_OTHER_APPL_NO)) return true;
    if (!choose(x.messagernr, n.messagernr, IDS_OTHER_DESTINATION)) return true;
    // Applications are added, none is taken away: 0x0002 stored and 0x0040 entered give 0x0042.
    x.applikationen |= n.applikationen;
    // The label typed is taken where the stored interface has none; a stored one is kept.
    const std::string typed = frvtools::record_text(record.ifname.ifname),
                      stored = frvtools::record_text(existing.ifname.ifname);
    // Labels exist from version 13 on; in older versions neither the label nor a remark about it
    // appears.
    const bool label_taken = version >= 13 && stored.empty() && !typed.empty();
    if (label_taken) existing.ifname = record.ifname;
    {
      frvtools::TelvoSession session;
      frvifpar::Set(session.telvo(), version, existing);
      session.end();
    }
    // The sheet now edits the stored interface under its number, so the next apply becomes an
    // update and not another merge.
    record = existing;
    // Reported as an existing interface; the count is left alone for the same reason.
    if (written_) written_(record, false);
    set_title(Format(IDS_INTERFACE_NO, static_cast<int>(record.ifpar3.ifid)));
    // The merge is told: what the page held beyond the applications does not become a new
    // interface.
    std::string told = Format(IDS_MERGED, static_cast<int>(record.ifpar3.ifid));
    if (label_taken)
      told += " " + Format(IDS_MERGED_LABEL_TAKEN, typed);
    else if (version >= 13 && !typed.empty() && typed != stored)
      told += " " + Format(IDS_MERGED_LABEL_KEPT, typed, stored);
    ui::message_box(handle(), told, load(IDS_MERGED_CAPTION), ui::MB_OK | ui::MB_ICONINFORMATION);
    return true;
  }

  // Told of each stored record; the second argument is true only for a newly created interface.
  AppIfWritten written_;
  // Not owned: the page belongs to the handle given to add_page. It is used only while the page
  // exists as a window.
  CAppIfPage* page_ = nullptr;
};

// Fills the controls in a fixed order. The version comes first because nearly every later step
// depends on it, then the lists are filled, and ready_ is set last so that the first
// UpdateControls sees complete lists. A failed service call is reported or traced and the page
// opens with what could be read.
bool CAppIfPage::on_init_dialog() {
  r_ = sheet_.record;
  auto& h = r_.ifpar3;
  set_text(IDC_IF_LABEL, frvtools::record_text(r_.ifname.ifname));
  set_icon(IDC_IF_ICON, own(), IDI_INTERFACES);
  ui::WaitCursor wait;
  try {
    version_ = frvtools::telvo_version();
  } catch (const com::ComError& e) {
    frvtools::report_failure(trace_channel(), 0, e);
  }
  // Port range and tenant separation.
  if (version_ >= 3) {
    // A failure part way keeps what was read so far; the remaining values stay at their defaults
    // and tenants_ stays false.
    try {
      unsigned value = 0;
      check_call(FrvGetTelvoSysParam(VS_SYSPARAM_MIN_IF_ETHERNET_PORT, &value));
      port_min_ = value;
      check_call(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_IF_ETHERNET_PORT, &value));
      port_max_ = value;
      frvtools::TelvoSession session;
      vs_lm_t lm = VS_LM_FIRMENTRENNUNG;
      frvtools::TaskBlock<vs_lminfo_t> feature;
      check_call(session.telvo()->lminfo_get(&lm, feature.out()));
      tenants_ = feature.get().enabled == 1;
      session.end();
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
    }
  }
  FillTypes();
  // Place.
  if (version_ == 1) {
    // Version 1 has no module list here; frame and slot are typed, one and two digits long.
    limit_text(IDC_IF_FRAME, 1);
    limit_text(IDC_IF_SLOT, 2);
    set_text(IDC_IF_FRAME, std::to_string(h.ra));
    set_text(IDC_IF_SLOT, std::to_string(h.eb));
    show(IDC_IF_MODULE, false);
    enable(IDC_IF_MODULE, false);
    show(IDC_IF_MODULE_LABEL, false);
  } else {
    FillModules();
    for (int id : {IDC_IF_FRAME, IDC_IF_SLOT, IDC_IF_FRAME_LABEL, IDC_IF_SLOT_LABEL}) show(id, false);
  }
  // Ethernet.
  if (h.typ == VS_IFTYP_ETHERNET) {
    vs_ipaddr_t address = h.ipaddr;
    const uint32_t ip = FrvParseIPAddress(address);
    // The highest byte is the first part of the address: 0x0A000005 becomes 10, 0, 0, 5.
    set_address(IDC_IF_IP, {static_cast<uint8_t>(ip >> 24), static_cast<uint8_t>(ip >> 16),
                            static_cast<uint8_t>(ip >> 8), static_cast<uint8_t>(ip)});
  }
  // The upper port bound decides the number of digits: five for 65000, four for a bound up to
  // 9999.
  limit_text(IDC_IF_PORT, port_max_ > 9999 ? 5 : 4);
  if (h.typ == VS_IFTYP_ETHERNET) set_text(IDC_IF_PORT, std::to_string(h.port));
  // Baud rates.
  ui::Control& baud = ctl(IDC_IF_BAUD);
  std::vector<vs_baudrate_t> rates{VS_BAUD_1200, VS_BAUD_9600};
  // The two faster rates are offered from version 2 on.
  if (version_ >= 2) rates.insert(rates.end(), {VS_BAUD_19200, VS_BAUD_38400});
  int selected = -1, nine_six = -1;
  for (vs_baudrate_t rate : rates) {
    const int i = baud.add_string(TextOf(FrvGetStringFromBaudrate, rate), rate);
    if (rate == h.baudrate) selected = i;
    if (rate == VS_BAUD_9600) nine_six = i;
  }
  // A rate that is not in the list, such as 19200 in version 1, shows as 9600.
  set_cur_sel(IDC_IF_BAUD, selected >= 0 ? selected : nine_six);
  FillApplications();
  {
    // Each length is read on its own, so one failure does not cost the other value. The defaults
    // of 4 and 16 remain, and one trace line covers both.
    bool failed = false;
    unsigned value = 0;
    if (com::SUCCEEDED(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_TLNRNR_LEN, &value))) number_length_ = value;
    else failed = true;
    if (com::SUCCEEDED(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_TLNNAME_LEN, &value))) name_length_ = value;
    else failed = true;
    if (failed) platform::trace(trace_channel(), 1, "the call-number and name lengths cannot be read");
  }
  limit_text(IDC_IF_APPNR, number_length_);
  set_text(IDC_IF_APPNR, FieldText(h.apprnr.tlnrnr));
  if (version_ <= 2) {
    show(IDC_IF_APPNAME_LABEL, false);
    show(IDC_IF_APPNAME, false);
    enable(IDC_IF_APPNAME, false);
  } else {
    limit_text(IDC_IF_APPNAME, name_length_);
    set_text(IDC_IF_APPNAME, frvtools::record_text(h.appname.tlnname));
  }
  // Line.
  const bool external = h.belegungintern == 0;
  if (version_ == 1) {
    for (int id : {IDC_IF_LINE_LABEL, IDC_IF_EXTERNAL, IDC_IF_INTERNAL, IDC_IF_LINE_EDIT, IDC_IF_LINE_LIST}) show(id, false);
    for (int id : {IDC_IF_EXTERNAL, IDC_IF_LINE_EDIT, IDC_IF_LINE_LIST}) enable(id, false);
  } else {
    check_radio(IDC_IF_EXTERNAL, IDC_IF_INTERNAL, external ? IDC_IF_EXTERNAL : IDC_IF_INTERNAL);
    // Versions 2 and 3 have the line code typed in; from version 4 on it is picked from the codes
    // the system knows. The unused control is disabled as well as hidden, because later checks ask
    // is_enabled to find out which of the two counts.
    if (version_ <= 3) {
      show(IDC_IF_LINE_LIST, false);
      enable(IDC_IF_LINE_LIST, false);
      limit_text(IDC_IF_LINE_EDIT, number_length_);
      if (external) set_text(IDC_IF_LINE_EDIT, FieldText(h.belegung.tlnrnr));
    } else {
      show(IDC_IF_LINE_EDIT, false);
      enable(IDC_IF_LINE_EDIT, false);
      FillLineCodes();
    }
  }
  // Outgoing seizure.
  if (version_ <= 2) {
    show(IDC_IF_TENANT_LABEL, false);
    show(IDC_IF_TENANT, false);
    enable(IDC_IF_TENANT, false);
  } else {
    ui::Control& tenants = ctl(IDC_IF_TENANT);
    // Four tenants with tenant separation, otherwise only the first, shown but disabled. The
    // number is kept as item data, from which on_apply reads it.
    for (unsigned t = 1; t <= (tenants_ ? 4u : 1u); ++t) tenants.add_string(TextOf(FrvGetStringFromFirma, t), t);
    // Tenants count from 1 and rows from 0: tenant 3 is row 2. A value outside 1 to 4 falls back
    // to the first row.
    set_cur_sel(IDC_IF_TENANT, tenants_ && h.appfirma >= 1 && h.appfirma <= 4 ? static_cast<int>(h.appfirma - 1) : 0);
    if (!tenants_) enable(IDC_IF_TENANT, false);
  }
  // Message destination.
  limit_text(IDC_IF_MESSAGE, number_length_);
  set_text(IDC_IF_MESSAGE, FieldText(h.messagernr.tlnrnr));
  set_text(IDC_IF_MESSAGE_NAME, frvtools::record_text(h.messagename.tlnname));
  set_text(IDC_IF_MESSAGE_TYPE, TextOf(FrvGetStringFromEgtyp, h.messagetyp));
  // Label.
  if (version_ < 13) {
    show(IDC_IF_LABEL_LABEL, false);
    show(IDC_IF_LABEL, false);
  } else {
    limit_text(IDC_IF_LABEL, 64);
  }
  // Must come before the call below, which otherwise returns without doing anything.
  ready_ = true;
  UpdateControls();
  // The first qualifying application's line reaches the line edit once, as the page opens.
  if (version_ >= 2 && version_ <= 3 && last_preset_) set_text(IDC_IF_LINE_EDIT, preset_line_);
  last_preset_ = 0;
  return true;
}

// Offers the interface types the system supports, as told by a bit mask, and selects that of the
// record. If the mask cannot be read the list stays empty.
void CAppIfPage::FillTypes() {
  unsigned mask = 0;
  const HRESULT hr = FrvGetTelvoSysParam(VS_SYSPARAM_MASK_IFPAR_VAL, &mask);
  if (com::FAILED(hr)) {
    frvtools::report_failure(trace_channel(), 0, FrvComError::from_thread(hr));
    return;
  }
  ui::Control& list = ctl(IDC_IF_TYP);
  int selected = -1;
  // Each type with its bit in the mask: a mask of 0x11 offers Ethernet and V.24-1 only.
  const std::pair<vs_iftyp_t, unsigned> kinds[] = {
      {VS_IFTYP_ETHERNET, 0x10}, {VS_IFTYP_V24_1, 0x01}, {VS_IFTYP_V24_2, 0x02}, {VS_IFTYP_USB, 0x04}};
  for (const auto& [typ, bit] : kinds) {
    if (!(mask & bit)) continue;
    const int i = list.add_string(IfTypText(typ), typ);
    if (typ == r_.ifpar3.typ) selected = i;
  }
  list.drop_rows = static_cast<int>(list.items.size());
  set_cur_sel(IDC_IF_TYP, selected);
}

// Lists the modules that can carry a V.24 interface and selects the one at the record's frame and
// slot. Without a match nothing is selected, and do_data_exchange then asks for a choice if the
// interface is new.
void CAppIfPage::FillModules() {
  try {
    frvtools::TelvoSession session;
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_bglist_t> list(nullptr);
    // From version 6 on the request takes a mask of two words; versions 2 to 5 know only the
    // first.
    if (version_ >= 6) {
      ComPtr<ITelvo6> telvo6;
      check_call(frvtools::TelvoFor<ITelvo6>(session.telvo(), &telvo6));
      check_call(telvo6->bglist_get2(vs_bgmask2_t{0x00202003, 0x00000003}, &list.value));
    } else {
      ComPtr<ITelvo2> telvo2;
      check_call(frvtools::TelvoFor<ITelvo2>(session.telvo(), &telvo2));
      check_call(telvo2->bglist_get(0x00202003, &list.value));
    }
    ui::Control& modules = ctl(IDC_IF_MODULE);
    int selected = -1;
    std::vector<std::pair<std::string, bool>> texts;
    // An empty result may come as a null list or a null array; both leave the list without rows.
    if (list.value && list.value->vs_bglist_t_val)
      for (u_int i = 0; i < list.value->vs_bglist_t_len; ++i) {
        const vs_bg_t& bg = list.value->vs_bglist_t_val[i];
        // on_apply reads frame and slot back from this text. It must begin with the frame number,
        // followed by one separating character and the slot number.
        const std::string text = Format(bg.master ? IDS_MODULE_MASTER : IDS_MODULE, static_cast<int>(bg.r),
                                        static_cast<int>(bg.e));
        modules.add_string(text);
        texts.push_back({text, bg.r == r_.ifpar3.ra && bg.e == r_.ifpar3.eb});
      }
    // The row is looked up once the list is complete, so the selection does not depend on
    // positions that held while rows were still being added.
    for (const auto& [text, here] : texts)
      if (here) selected = modules.find_string_exact(text);
    modules.drop_rows = static_cast<int>(modules.items.size());
    set_cur_sel(IDC_IF_MODULE, selected);
    session.end();
  } catch (const com::ComError& e) {
    frvtools::report_failure(trace_channel(), 0, e);
  }
}

void CAppIfPage::FillApplications() {
  try {
    frvtools::TelvoSession session;
    std::vector<vs_app2_t> rows;
    // Version 1 delivers a shorter application record. It is put into a zeroed newer one, so that
    // the code below handles one form and the line settings read as not available.
    if (version_ == 1) {
      Ferovan::CAutoCoTaskMemFreeVarArray<vs_applist_t> list(nullptr);
      check_call(session.telvo()->applist_get(&list.value));
      if (list.value && list.value->vs_applist_t_val)
        for (u_int i = 0; i < list.value->vs_applist_t_len; ++i) {
          vs_app2_t a{};
          a.app = list.value->vs_applist_t_val[i];
          rows.push_back(a);
        }
    } else {
      ComPtr<ITelvo2> telvo2;
      check_call(frvtools::TelvoFor<ITelvo2>(session.telvo(), &telvo2));
      Ferovan::CAutoCoTaskMemFreeVarArray<vs_applist2_t> list(nullptr);
      check_call(telvo2->applist2_get(&list.value));
      if (list.value && list.value->vs_applist2_t_val)
        rows.assign(list.value->vs_applist2_t_val, list.value->vs_applist2_t_val + list.value->vs_applist2_t_len);
    }
    session.end();
    ui::Control& list = ctl(IDC_IF_APPS);
    // Keyed by type: if the system names a type twice, the later record replaces the earlier one
    // and the list shows it once.
    for (const vs_app2_t& a : rows) apps_[a.app.applikation] = a;
    const uint32_t bits = r_.ifpar3.applikationen;
    std::vector<std::pair<std::string, bool>> shown;
    // Goes through the system's applications in ascending type order and shows those that kAppRows
    // knows; a type without a row there is left out.
    for (const auto& [type, a] : apps_)
      for (const AppRow& row : kAppRows) {
        if (row.type != type) continue;
        const std::string text = TextOf(FrvGetStringFromApptyp, static_cast<vs_lizenz_t>(type));
        list.add_string(text, row.bit);
        // The two call-data rows are selected together if either bit is set: with 0x0001 alone,
        // both 19 and 20 appear selected. The other rows go by their own bit.
        shown.push_back({text, (row.bit & kChargeBits) ? (bits & kChargeBits) != 0 : (bits & row.bit) != 0});
      }
    for (const auto& [text, on] : shown)
      if (on) set_sel_item(IDC_IF_APPS, list.find_string_exact(text), true);
  } catch (const com::ComError& e) {
    frvtools::report_failure(trace_channel(), 0, e);
  }
}

// Fills the list of line codes from version 4 on. The codes come through a server-side search, in
// batches of up to ten, and the record's own code is remembered by its row text and selected at
// the end.
void CAppIfPage::FillLineCodes() {
  try {
    frvtools::TelvoSession session;
    ComPtr<ITelvo4> telvo4;
    check_call(frvtools::TelvoFor<ITelvo4>(session.telvo(), &telvo4));
    ui::Control& list = ctl(IDC_IF_LINE_LIST);
    int selected = -1;
    std::string wanted;
    // Takes the three steps of the search as functions: begin yields the cursor, next fetches a
    // batch for it, end releases it.
    Ferovan::SearchRange<vs_belkzallsearchinfolistinfo_t> search(
        [&](vs_cookie_t** out) { return telvo4->belkzallsearch_begin(out); },
        [&](vs_cookie_t* cursor, vs_belkzallsearchinfolistinfo_t** out) {
          vs_belkzallsearch_next_arg_t arg{};
          arg.cookie = *cursor;
          arg.n = 10;
          return telvo4->belkzallsearch_next(&arg, out);
        },
        [&](vs_cookie_t* cursor) {
          // The end call returns an allocated flag that is of no interest here but still has to be
          // freed.
          vs_bool_t* done = nullptr;
          const HRESULT hr = telvo4->belkzallsearch_end(*cursor, &done);
          com::CoTaskMemFree(done);
          return hr;
        });
    for (auto batch : search)
      for (const vs_belkzallinfo_t& code : batch) {
        const std::string belkz = FieldText(code.belkz.tlnrnr);
        // The code comes first and is padded with blanks; on_apply takes the leading digits of
        // this text as the code.
        const std::string text =
            Printf("%-6s (%s)", belkz.c_str(), TextOf(FrvGetStringFromXltgtyp, code.xltgtyp).c_str());
        list.add_string(text);
        // An interface set to internal has no line code, so no row is marked for it.
        if (r_.ifpar3.belegungintern == 0 && belkz == FieldText(r_.ifpar3.belegung.tlnrnr)) wanted = text;
      }
    // The loop itself gives no result code. A failure of the search is picked up here, before the
    // session is closed as successful.
    check_call(search.finish());
    session.end();
    if (!wanted.empty()) selected = list.find_string_exact(wanted);
    list.drop_rows = static_cast<int>(list.items.size());
    set_cur_sel(IDC_IF_LINE_LIST, selected);
  } catch (const com::ComError& e) {
    frvtools::report_failure(trace_channel(), handle(), e);
  }
}

// Derives the state of the controls from the current input, so it can be called after any change.
// First the selected applications decide on number, name, tenant and line, then the type decides
// on place, baud rate and address.
void CAppIfPage::UpdateControls() {
  if (!ready_) return;
  const bool fresh = Fresh();
  if (version_ >= 2) {
    bool number = false, name = false, tenant = false, radios = false;
    const vs_app2_t* found = nullptr;
    // The switches add up over the selected applications until one with line settings of its own
    // is found; that one supplies the preset and ends the search.
    for (uint32_t bit : SelectedBits()) {
      auto it = apps_.find(TypeOfBit(bit));
      // Only an application that works with a call number opens the number field; unknown ones are
      // passed over.
      if (it == apps_.end() || it->second.app.mitrnr != 1) continue;
      number = true;
      // Name and tenant belong to the application number, so they open only once one is entered,
      // and from version 3 on.
      if (!text(IDC_IF_APPNR).empty()) {
        name = version_ >= 3;
        tenant = version_ >= 3 && tenants_;
      }
      if (it->second.mitbelegung == 1) {
        found = &it->second;
        radios = true;
        // The preset is taken when the deciding application differs from the one preset last, not
        // on each update.
        if (last_preset_ != it->first) {
          const bool internal = it->second.belegungintern != 0;
          check_radio(IDC_IF_EXTERNAL, IDC_IF_INTERNAL, internal ? IDC_IF_INTERNAL : IDC_IF_EXTERNAL);
          preset_line_ = internal ? "" : FieldText(it->second.belegung.tlnrnr);
          last_preset_ = it->first;
        }
        break;
      }
    }
    if (found && text(IDC_IF_APPNR).empty()) {
      radios = false;  // no number yet: nothing to set lines for
    } else if (found) {
      // Line settings of their own only for a free, valid application number.
      vs_rnrtyp_get_arg_t arg{};
      SetField(arg.tlnrnr.tlnrnr, text(IDC_IF_APPNR).substr(0, 4));
      arg.rnrtypmask = 0xC0000001;
      // Bit 0x80000000 says the number is free, 0x40000000 that it is invalid. 0x80000000 alone
      // keeps the line settings open; 0xC0000000 or 0x00000001 closes them.
      const unsigned answer = FrvRnrTypGet(arg);
      if (!(answer & 0x80000000u) || (answer & 0x40000000u)) radios = false;
    }
    // A line code is needed for external seizure only; with internal selected the field stays
    // closed.
    const bool line = radios && check_state(IDC_IF_EXTERNAL) != 0;
    enable(IDC_IF_APPNR, number);
    if (version_ >= 3) {
      enable(IDC_IF_APPNAME, name);
      enable(IDC_IF_TENANT, tenant);
    }
    enable(IDC_IF_EXTERNAL, radios);
    enable(IDC_IF_INTERNAL, radios);
    enable(version_ <= 3 ? IDC_IF_LINE_EDIT : IDC_IF_LINE_LIST, line);
  } else {
    const std::vector<uint32_t> bits = SelectedBits();
    // In version 1 the number is closed for the application with bit 0x0002 on its own; any other
    // one, or two together, opens it.
    enable(IDC_IF_APPNR, bits.size() >= 2 || (bits.size() == 1 && bits[0] != 0x0002));
  }
  const uint32_t typ = SelectedTyp();
  const bool ethernet = typ == VS_IFTYP_ETHERNET, v24 = typ == VS_IFTYP_V24_1 || typ == VS_IFTYP_V24_2;
  for (int id : {IDC_IF_BAUD, IDC_IF_BAUD_LABEL}) show(id, v24);
  for (int id : {IDC_IF_FRAME, IDC_IF_FRAME_LABEL, IDC_IF_SLOT, IDC_IF_SLOT_LABEL}) show(id, v24 && version_ == 1);
  // The place identifies the interface, so it can be set only while the interface is new. The same
  // goes for the module and the type below.
  enable(IDC_IF_FRAME, v24 && version_ == 1 && fresh);
  enable(IDC_IF_SLOT, v24 && version_ == 1 && fresh);
  for (int id : {IDC_IF_MODULE, IDC_IF_MODULE_LABEL}) show(id, v24 && version_ >= 2);
  enable(IDC_IF_MODULE, v24 && version_ >= 2 && fresh);
  for (int id : {IDC_IF_IP, IDC_IF_IP_LABEL, IDC_IF_PORT, IDC_IF_PORT_LABEL}) show(id, ethernet);
  // Address and port, in contrast to the place of a V.24 interface, can still be changed after
  // storing.
  enable(IDC_IF_IP, ethernet);
  enable(IDC_IF_PORT, ethernet);
  enable(IDC_IF_TYP, fresh);
}

bool CAppIfPage::on_command(int id, unsigned code) {
  if (!ready_) return false;
  // These inputs affect which other controls are open, so the page is brought up to date before it
  // is marked as changed.
  if ((id == IDC_IF_TYP && code == ui::CBN_SELCHANGE) || (id == IDC_IF_APPS && code == ui::LBN_SELCHANGE) ||
      (id == IDC_IF_APPNR && code == ui::EN_CHANGE) ||
      ((id == IDC_IF_EXTERNAL || id == IDC_IF_INTERNAL) && code == ui::BN_CLICKED)) {
    UpdateControls();
    set_modified();
    return false;
  }
  // Handled apart, since the number also decides the name and type shown beside it. The called
  // method marks the page as changed itself.
  if (id == IDC_IF_MESSAGE && code == ui::EN_CHANGE) {
    MessageDestinationChanged();
    return false;
  }
  if (code == ui::EN_CHANGE || code == ui::CBN_SELCHANGE) set_modified();
  return false;
}

// Looks up who is behind the number being typed and shows the name and type. Version 4 and later
// answer for any kind of number in one call; older versions are first asked whether the number
// belongs to a terminal and only then for its data.
void CAppIfPage::MessageDestinationChanged() {
  const std::string number = text(IDC_IF_MESSAGE).substr(0, 4);
  try {
    frvtools::TelvoSession session;
    if (version_ >= 4) {
      ComPtr<ITelvo4> telvo4;
      check_call(frvtools::TelvoFor<ITelvo4>(session.telvo(), &telvo4));
      vs_tlnrnr_t rnr{};
      SetField(rnr.tlnrnr, number);
      frvtools::TaskBlock<vs_rnrinfo_t> info;
      check_call(telvo4->rnrinfo_get(&rnr, info.out()));
      const vs_rnrinfo_t& i = info.get();
      std::string type;
      // The kind of number decides which member holds the type. For terminals the hardware type is
      // preferred, and the general type is used where it is 0; kind 0 clears name and type.
      switch (i.rnrtyp) {
        case 0: break;
        case 1:
        case 2:
          type = i.egtyphw ? TextOf(FrvGetStringFromEgtyphw, i.egtyphw) : TextOf(FrvGetStringFromEgtyp, i.egtyp);
          break;
        case 3: type = TextOf(FrvGetStringFromTatyp, i.tatyp); break;
        case 4: type = TextOf(FrvGetStringFromSastyp, i.sastyp); break;
        default: type = TextOf(FrvGetStringFromRnrtyp, i.rnrtyp); break;
      }
      set_text(IDC_IF_MESSAGE_NAME, i.rnrtyp == 0 ? "" : frvtools::record_text(i.bez.bez));
      set_text(IDC_IF_MESSAGE_TYPE, type);
      set_modified();
    } else {
      vs_rnrtyp_get_arg_t arg{};
      SetField(arg.tlnrnr.tlnrnr, number);
      arg.rnrtypmask = 0x20;
      // Without bit 0x20 in the answer there is no terminal to look up, so the old name and type
      // are cleared.
      if (!(FrvRnrTypGet(arg) & 0x20)) {
        set_text(IDC_IF_MESSAGE_NAME, "");
        set_text(IDC_IF_MESSAGE_TYPE, "");
        if (number.empty()) set_modified();
      } else {
        vs_tlnrnr_t rnr = arg.tlnrnr;
        frvtools::TaskBlock<vs_eginfo_t> eg;
        check_call(session.telvo()->eginfo_find(&rnr, eg.out()));
        set_text(IDC_IF_MESSAGE_NAME, frvtools::record_text(eg.get().username.tlnname));
        const vs_eginfo_t& e = eg.get();
        set_text(IDC_IF_MESSAGE_TYPE, e.egtyp == VS_EGTYP_KEYTEL && e.egtyphw ? TextOf(FrvGetStringFromEgtyphw, e.egtyphw)
                                                                             : TextOf(FrvGetStringFromEgtyp, e.egtyp));
        set_modified();
      }
    }
    session.end();
  } catch (const com::ComError& e) {
    // The lookup runs on each change of the field, so a failure is only traced; a message box
    // would interrupt the typing.
    platform::trace(trace_channel(), 1, "%s", e.what());
  }
}

// Checks the input before on_apply uses it and stops at the first fault, with one message.
// Disabled fields are not checked, so UpdateControls also decides which rules apply. Nothing is
// stored here.
void CAppIfPage::do_data_exchange(ui::DataExchange& dx) {
  if (!dx.saving() || !ready_) return;
  // Makes the faulty field the current one before the message appears, then marks the exchange as
  // failed so that the data is not taken over.
  auto refuse = [&](int field, int caption, const std::string& message) {
    dx.prepare(field);
    ui::message_box(handle(), message, load(caption), ui::MB_OK | ui::MB_ICONERROR);
    dx.fail();
  };
  // An empty or non-numeric text gives 0, which lies below the lower bounds of frame and slot.
  auto value = [&](int id) { return std::strtol(text(id).c_str(), nullptr, 10); };
  // The ranges are checked for edited fields only, so a stored value outside them does not block
  // other changes.
  if (is_enabled(IDC_IF_FRAME) && ctl(IDC_IF_FRAME).modified && (value(IDC_IF_FRAME) < 1 || value(IDC_IF_FRAME) > 4))
    return refuse(IDC_IF_FRAME, IDS_INPUT_ERROR, Format(IDS_FRAME_RANGE, 1, 4));
  if (is_enabled(IDC_IF_SLOT) && ctl(IDC_IF_SLOT).modified && (value(IDC_IF_SLOT) < 17 || value(IDC_IF_SLOT) > 19))
    return refuse(IDC_IF_SLOT, IDS_INPUT_ERROR, Format(IDS_SLOT_RANGE, 17, 19));
  if (is_enabled(IDC_IF_PORT) && ctl(IDC_IF_PORT).modified &&
      (value(IDC_IF_PORT) < static_cast<long>(port_min_) || value(IDC_IF_PORT) > static_cast<long>(port_max_)))
    return refuse(IDC_IF_PORT, IDS_INPUT_ERROR,
                  Format(IDS_PORT_RANGE, static_cast<int>(port_min_), static_cast<int>(port_max_)));
  // A new V.24 interface needs its module: the service refuses one without it, naming no field.
  if (is_enabled(IDC_IF_MODULE) && ctl(IDC_IF_MODULE).visible && cur_sel(IDC_IF_MODULE) < 0)
    return refuse(IDC_IF_MODULE, IDS_INPUT_ERROR,
                  load(ctl(IDC_IF_MODULE).items.empty() ? IDS_NO_V24_MODULE : IDS_CHOOSE_MODULE));
  if (SelectedBits().empty()) return refuse(IDC_IF_APPS, IDS_INPUT_ERROR, load(IDS_NO_APPLICATION));
  // Names are stored whole in the system's code page, or not at all.
  for (auto [id, width] : {std::pair<int, size_t>{IDC_IF_APPNAME, sizeof r_.ifpar3.appname.tlnname},
                           {IDC_IF_LABEL, sizeof r_.ifname.ifname}}) {
    // A field that the version or the selected applications leave unused cannot stop the user.
    if (!is_enabled(id) || !ctl(id).visible) continue;
    const frvtools::RecordTextCheck check = frvtools::check_record_text(text(id), width);
    if (check.fault != frvtools::RecordTextFault::None)
      return refuse(id, IDS_INPUT_ERROR, frvtools::record_text_message(check));
  }
  const std::string number = text(IDC_IF_APPNR).substr(0, 4);
  // The number already in the record is not asked about: it is in use by this very interface and
  // could be refused as assigned.
  if (is_enabled(IDC_IF_APPNR) && !number.empty() && number != FieldText(sheet_.record.ifpar3.apprnr.tlnrnr)) {
    vs_rnrtyp_get_arg_t arg{};
    SetField(arg.tlnrnr.tlnrnr, number);
    arg.rnrtypmask = 0xC0000001;
    const unsigned answer = FrvRnrTypGet(arg);
    if (answer & 0x40000000u) return refuse(IDC_IF_APPNR, IDS_INVALID_NUMBER, load(IDS_NUMBER_WRONG));
    // The number must be free or carry bit 0x1. An answer of 0 therefore means that something else
    // has it, while 0x80000000 and 0x00000001 pass.
    if (!(answer & 0x80000000u) && !(answer & 1u))
      return refuse(IDC_IF_APPNR, IDS_INVALID_NUMBER, Format(IDS_NUMBER_ASSIGNED, number));
  }
  // A line is required only if an application number is entered and external seizure is open and
  // selected.
  if (is_enabled(IDC_IF_APPNR) && !number.empty() && check_state(IDC_IF_EXTERNAL) && is_enabled(IDC_IF_EXTERNAL)) {
    if (is_enabled(IDC_IF_LINE_EDIT)) {
      const std::string line = text(IDC_IF_LINE_EDIT).substr(0, 4);
      if (line.empty()) return refuse(IDC_IF_LINE_EDIT, IDS_INVALID_LINE, load(IDS_NO_LINE));
      vs_rnrtyp_get_arg_t arg{};
      SetField(arg.tlnrnr.tlnrnr, line);
      // Bit 0x4000 must come back, otherwise the number typed is not a line code.
      arg.rnrtypmask = 0x4000;
      if (!(FrvRnrTypGet(arg) & 0x4000)) return refuse(IDC_IF_LINE_EDIT, IDS_INVALID_LINE, Format(IDS_LINE_WRONG, line));
    } else if (is_enabled(IDC_IF_LINE_LIST) && cur_sel(IDC_IF_LINE_LIST) < 0) {
      return refuse(IDC_IF_LINE_LIST, IDS_INVALID_LINE, load(IDS_NO_LINE));
    }
  }
  const std::string destination = text(IDC_IF_MESSAGE).substr(0, 4);
  // The opposite of the application number: a destination must exist, so an answer of free
  // (0x80000000) is refused just like invalid (0x40000000). An empty destination is allowed.
  if (ctl(IDC_IF_MESSAGE).modified && !destination.empty()) {
    vs_rnrtyp_get_arg_t arg{};
    SetField(arg.tlnrnr.tlnrnr, destination);
    arg.rnrtypmask = 0xC0000000;
    if (FrvRnrTypGet(arg) & 0xC0000000u)
      return refuse(IDC_IF_MESSAGE, IDS_MESSAGE_INVALID, Format(IDS_MESSAGE_UNUSABLE, destination));
  }
}

bool CAppIfPage::on_apply() {
  if (!ready_) return true;
  // Starts from the sheet's record, so members the page does not show, such as the wake-up format,
  // keep their values.
  Record r = sheet_.record;
  auto& h = r.ifpar3;
  h.typ = static_cast<vs_iftyp_t>(SelectedTyp());
  if (h.typ == VS_IFTYP_ETHERNET) {
    const auto ip = ctl(IDC_IF_IP).ip;
    std::memset(&h.ipaddr, 0, sizeof h.ipaddr);
    std::snprintf(h.ipaddr.ipaddr, sizeof h.ipaddr.ipaddr, "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
    h.port = static_cast<u_int>(std::strtoul(text(IDC_IF_PORT).c_str(), nullptr, 10));
  } else if (h.typ == VS_IFTYP_V24_1 || h.typ == VS_IFTYP_V24_2) {
    if (version_ == 1) {
      h.ra = static_cast<u_int>(std::strtoul(text(IDC_IF_FRAME).c_str(), nullptr, 10));
      h.eb = static_cast<u_int>(std::strtoul(text(IDC_IF_SLOT).c_str(), nullptr, 10));
    } else if (cur_sel(IDC_IF_MODULE) >= 0) {
      const std::string module = text(IDC_IF_MODULE);
      // Takes the row text apart again. For a text beginning "1/17" the first other character is
      // at position 1; the number before it gives frame 1, the one after it slot 17.
      const size_t end = module.find_first_not_of("0123456789 ");
      h.ra = static_cast<u_int>(std::strtoul(module.c_str(), nullptr, 10));
      if (end != std::string::npos) h.eb = static_cast<u_int>(std::strtoul(module.c_str() + end + 1, nullptr, 10));
    }
  }
  const ui::Control& baud = ctl(IDC_IF_BAUD);
  if (baud.cur_sel >= 0) h.baudrate = static_cast<vs_baudrate_t>(baud.items[static_cast<size_t>(baud.cur_sel)].data);
  h.art = VS_IFART_COMPUTER;
  // Built anew from the selection, so that deselected applications lose their bits.
  h.applikationen = 0;
  for (uint32_t bit : SelectedBits()) h.applikationen |= bit;
  if (is_enabled(IDC_IF_APPNR)) {
    SetField(h.apprnr.tlnrnr, text(IDC_IF_APPNR).substr(0, 4));
    std::memset(&h.appname, 0, sizeof h.appname);
    frvtools::put_record_text(h.appname.tlnname, text(IDC_IF_APPNAME));
  } else {
    // A closed number field means that no selected application uses a number, so a number left
    // over from earlier is removed together with its name.
    std::memset(&h.apprnr, 0, sizeof h.apprnr);
    std::memset(&h.appname, 0, sizeof h.appname);
  }
  // The line starts out empty and external. It is filled only if the line settings are open, so
  // settings of an application no longer selected do not remain.
  std::memset(&h.belegung, 0, sizeof h.belegung);
  h.belegungintern = vs_bool_false;
  if (is_enabled(IDC_IF_EXTERNAL)) {
    if (check_state(IDC_IF_EXTERNAL)) {
      if (is_enabled(IDC_IF_LINE_EDIT)) {
        SetField(h.belegung.tlnrnr, text(IDC_IF_LINE_EDIT).substr(0, 4));
      } else {
        const std::string code = text(IDC_IF_LINE_LIST);
        // Keeps the leading digits, four at most: for "80     (...)" the first other character is
        // at position 2, which gives "80".
        SetField(h.belegung.tlnrnr, code.substr(0, std::min<size_t>(4, code.find_first_not_of("0123456789"))));
      }
    } else {
      h.belegungintern = vs_bool_true;
    }
  }
  const ui::Control& tenant = ctl(IDC_IF_TENANT);
  h.appfirma = tenant.cur_sel >= 0 ? static_cast<u_int>(tenant.items[static_cast<size_t>(tenant.cur_sel)].data) : 0;
  SetField(h.messagernr.tlnrnr, text(IDC_IF_MESSAGE).substr(0, 4));
  if (version_ >= 13) {
    std::memset(&r.ifname, 0, sizeof r.ifname);
    frvtools::put_record_text(r.ifname.ifname, text(IDC_IF_LABEL));
  }
  // A bytewise comparison is enough, since r began as a copy of this record and rewritten text
  // fields were cleared.
  if (std::memcmp(&r, &sheet_.record, sizeof r) != 0) sheet_.record = r;
  r_ = sheet_.record;
  return true;
}

// ---- the folder

constexpr Ferovan::FolderColumn kColumns13[] = {
    {IDS_IF_NO, 0, 20},        {IDS_IF_INTERFACE, 0, 100}, {IDS_COL_NAME, 0, 100},  {IDS_IF_APPLICATION, 2, 100},
    {IDS_IF_APPL_NO, 2, 100},  {IDS_IF_ART, 2, 100},       {IDS_IF_MESSAGE, 2, 100}, {IDS_IF_WAKE_UP, 2, 100},
    {IDS_IF_SINGLE, 2, 100},   {IDS_IF_SUM, 2, 100},       {IDS_IF_MONTHLY, 2, 100}, {IDS_IF_STATE, 2, 100}};
// The same columns without the name, because the label exists only from version 13 on.
constexpr Ferovan::FolderColumn kColumns12[] = {
    {IDS_IF_NO, 0, 20},       {IDS_IF_INTERFACE, 0, 100}, {IDS_IF_APPLICATION, 2, 100}, {IDS_IF_APPL_NO, 2, 100},
    {IDS_IF_ART, 2, 100},     {IDS_IF_MESSAGE, 2, 100},   {IDS_IF_WAKE_UP, 2, 100},     {IDS_IF_SINGLE, 2, 100},
    {IDS_IF_SUM, 2, 100},     {IDS_IF_MONTHLY, 2, 100},   {IDS_IF_STATE, 2, 100}};
constexpr int kIcons[] = {IDI_IF_COMPUTER, IDI_IF_COMPUTER_CREATED, IDI_IF_COMPUTER_OTHER,
                          IDI_IF_PRINTER,  IDI_IF_PRINTER_CREATED,  IDI_IF_PRINTER_OTHER};
constexpr Ferovan::MenuVerb kVerbs[] = {
    {"new", ID_NEW_INTERFACE}, {"properties", ID_IF_PROPERTIES}, {"delete", ID_IF_DELETE}};

// One choice for all folders of this kind, set by choose_columns; the arrays behind it exist for
// the whole run.
std::span<const Ferovan::FolderColumn> g_columns = kColumns13;

std::string CellText(int title, const Record& r) {
  const auto& h = r.ifpar3;
  // Answered before the art is tested, so an interface that serves neither a computer nor a
  // printer still shows where it is; its other cells stay empty.
  if (title == IDS_IF_INTERFACE) return InterfaceText(r, true);
  if (h.art != VS_IFART_COMPUTER && h.art != VS_IFART_DRUCKER) return {};
  const bool printer = h.art == VS_IFART_DRUCKER;
  auto betrieb = [](vs_ifbetrieb_t v) { return TextOf(FrvGetStringFromIfBetrieb, v); };
  switch (title) {
    case IDS_IF_NO: return std::to_string(h.ifid);
    case IDS_COL_NAME: return frvtools::record_text(r.ifname.ifname);
    case IDS_IF_APPLICATION: return TextOf(FrvGetStringFromApplikation, h.applikationen);
    case IDS_IF_APPL_NO: {
      const std::string number = FieldText(h.apprnr.tlnrnr), name = frvtools::record_text(h.appname.tlnname);
      return name.empty() ? number : Printf("%s (%s)", number.c_str(), name.c_str());
    }
    case IDS_IF_ART: return TextOf(FrvGetStringFromIfArt, h.art);
    case IDS_IF_MESSAGE: {
      const std::string number = FieldText(h.messagernr.tlnrnr), name = frvtools::record_text(h.messagename.tlnname);
      const std::string type = TextOf(FrvGetStringFromEgtyp, h.messagetyp);
      return type.empty() ? Printf("%s %s", number.c_str(), name.c_str())
                          : Printf("%s %s (%s)", number.c_str(), name.c_str(), type.c_str());
    }
    case IDS_IF_WAKE_UP: return TextOf(FrvGetStringFromIfWecken, h.formwecken);
    case IDS_IF_SINGLE: return betrieb(h.einzelzaehlung);
    // Sums and monthly reports apply to printers; a computer interface shows a dash.
    case IDS_IF_SUM: return printer ? betrieb(h.summenzaehlung) : "-";
    case IDS_IF_MONTHLY: return printer ? betrieb(h.monatsreport) : "-";
    case IDS_IF_STATE: return TextOf(FrvGetStringFromIfState, h.ifstate);
    default: return {};
  }
}

// The sort key of the "Interface" column: Ethernet first, module ports next, terminals last.
std::pair<int, std::string> InterfaceKey(const Record& r) {
  const auto& h = r.ifpar3;
  // Zeros in front make the text order follow the numbers: 21 becomes "000000000021" and sorts
  // before 100, which plain text would put first.
  if (h.typ == VS_IFTYP_EGV24) return {2, Printf("%012ld", NumberValue(h.egrnr.tlnrnr, 4))};
  if (h.typ == VS_IFTYP_ETHERNET) return {0, Printf("%d (%s)", static_cast<int>(h.port), FieldText(h.ipaddr.ipaddr).c_str())};
  // Frame, then slot, each padded to six digits: 1 and 17 give "000001000017". The type text at
  // the end separates the two ports of one module.
  return {1, Printf("%06d%06d", static_cast<int>(h.ra), static_cast<int>(h.eb)) + IfTypText(h.typ)};
}

// Opens the registry stream in which the folder keeps its view settings, for writing in mode 1 and
// for reading otherwise. The caller gets E_FAIL for any failure other than a null pointer.
HRESULT OpenViewStream(uint32_t mode, com::IStream** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  FrvRegistryKey key;
  HRESULT hr = FrvOpenRegistry(KEY_ALL_ACCESS, &key);
  if (com::FAILED(hr)) return E_FAIL;
  const std::string path = platform::registry::join(key.path, "Applikationen");
  // The key is created if need be, so that the stream can also be opened the first time.
  if (platform::registry::store().create_key(key.hive, path) != platform::registry::Status::Ok) return E_FAIL;
  hr = com::OpenRegistryStream(key.hive, path, "Schnittstellen", "View",
                               mode == 1 ? com::StreamMode::Write : com::StreamMode::Read, out);
  // A success code without a stream counts as a failure as well, so S_OK guarantees a usable
  // pointer.
  if (com::FAILED(hr) || !*out) {
    platform::trace(trace_channel(), 1, "cannot create registry stream");
    return E_FAIL;
  }
  return S_OK;
}

// What the application interface folder differs in from the charge interface folder.
struct AppInterfaces {
  using Container = AppIfContainer;
  static const ui::ModuleResources& module_resources() { return frvprograms::module_resources(); }
  static platform::TraceChannel trace_channel() { return frvprograms::trace_channel(); }
  static const char* class_name() { return "CAppIfFolder"; }
  static constexpr int kItemMenu = IDM_IF_ITEM, kBackgroundMenu = IDM_IF_BACKGROUND;
  static constexpr unsigned kNewCommand = ID_NEW_INTERFACE, kPropertiesCommand = ID_IF_PROPERTIES,
                            kDeleteCommand = ID_IF_DELETE;
  static constexpr uint32_t kDefaultArt = VS_IFART_COMPUTER, kDeleteBits = 0xFFFFFFFF;
  static constexpr bool kEndSessions = true, kPropertiesForComputersOnly = true, kBackgroundWithoutVerbs = true;

  static LPITEMIDLIST make_item(uint32_t ifid) { return MakeAppIfItem(ifid); }
  static uint32_t number(LPCITEMIDLIST item) { return AppIfNumber(item); }
  static std::span<const Ferovan::FolderColumn> columns() { return g_columns; }
  static std::span<const int> icons() { return kIcons; }
  static std::span<const Ferovan::MenuVerb> verbs() { return kVerbs; }
  static std::string cell_text(int title, const Record& r) { return CellText(title, r); }
  // Gives -1, 0 or 1 for one column. Numbers are compared by value, other cells by their displayed
  // text, so that the order matches what the user sees.
  static int compare(int title, const Record& r, const Record& s) {
    auto order = [](const auto& p, const auto& q) { return p < q ? -1 : q < p ? 1
                                                                              : 0; };
    const auto& x = r.ifpar3;
    const auto& y = s.ifpar3;
    auto bytes = [&](const std::string& p, const std::string& q) {
      // Compared as unsigned bytes: characters above 0x7F come after the ASCII letters.
      return order(std::vector<unsigned char>(p.begin(), p.end()), std::vector<unsigned char>(q.begin(), q.end()));
    };
    auto betrieb = [](vs_ifbetrieb_t v) { return TextOf(FrvGetStringFromIfBetrieb, v); };
    switch (title) {
      case IDS_IF_NO: return order(x.ifid, y.ifid);
      case IDS_IF_INTERFACE: return order(InterfaceKey(r), InterfaceKey(s));
      case IDS_COL_NAME: return bytes(FieldText(r.ifname.ifname), FieldText(s.ifname.ifname));
      case IDS_IF_APPLICATION:
        return bytes(TextOf(FrvGetStringFromApplikation, x.applikationen), TextOf(FrvGetStringFromApplikation, y.applikationen));
      // By value, so 9 comes before 10; an interface without a number counts as 0 and comes first.
      case IDS_IF_APPL_NO: return order(NumberValue(x.apprnr.tlnrnr, 4), NumberValue(y.apprnr.tlnrnr, 4));
      case IDS_IF_ART: return bytes(TextOf(FrvGetStringFromIfArt, x.art), TextOf(FrvGetStringFromIfArt, y.art));
      case IDS_IF_MESSAGE: return order(NumberValue(x.messagernr.tlnrnr, 4), NumberValue(y.messagernr.tlnrnr, 4));
      case IDS_IF_WAKE_UP:
        return bytes(TextOf(FrvGetStringFromIfWecken, x.formwecken), TextOf(FrvGetStringFromIfWecken, y.formwecken));
      case IDS_IF_SINGLE: return bytes(betrieb(x.einzelzaehlung), betrieb(y.einzelzaehlung));
      case IDS_IF_SUM: return bytes(betrieb(x.summenzaehlung), betrieb(y.summenzaehlung));
      case IDS_IF_MONTHLY: return bytes(betrieb(x.monatsreport), betrieb(y.monatsreport));
      default: return order(static_cast<int32_t>(x.ifstate), static_cast<int32_t>(y.ifstate));
    }
  }
  // Only a computer interface has a property sheet.
  static Ferovan::ULONG attributes(auto& folder, LPCITEMIDLIST item, Ferovan::ULONG requested) {
    Ferovan::ULONG out = requested & shell::SFGAO_CANDELETE;
    // The item is tested before its record is fetched, since the attributes may be asked for
    // without one.
    if ((requested & shell::SFGAO_HASPROPSHEET) && item && folder.record_of(item).ifpar3.art == VS_IFART_COMPUTER)
      out |= shell::SFGAO_HASPROPSHEET;
    return out;
  }
  static HRESULT display_name(LPCITEMIDLIST folder, Ferovan::DWORD flags, const Record& r, shell::STRRET* name) {
    // The display name is the interface number, cut to its last four digits: 12345 shows as 2345.
    return Ferovan::WideStrRet(Ferovan::ItemDisplayText(folder, flags, std::to_string(r.ifpar3.ifid % 10000)), name);
  }
  static HRESULT view_stream(uint32_t mode, com::IStream** out) { return OpenViewStream(mode, out); }
  // The record of a command's item; an empty one (traced) when the cache lost it.
  static Record record_for_command(AppIfContainer& container, uint32_t ifid) {
    try {
      return container.record(ifid);
    } catch (const CPidlContainer::e_unknown_pidl&) {
      platform::trace(trace_channel(), 1, "CacheSearchAppIfinfo: unknown pidl");
      return Record{};
    }
  }
  static std::pair<std::string, std::string> delete_question(const Record& first) {
    // The user is warned of what stops working: four texts cover call charges, wake-up, both or
    // neither.
    const bool charges = frvifpar::HasPurpose(first, frvifpar::kPurposeCharges);
    const bool wake_up = frvifpar::HasPurpose(first, frvifpar::kPurposeWakeUp);
    const int text = charges && wake_up ? IDS_DELETE_CHARGES_WAKE_UP
                     : charges         ? IDS_DELETE_CHARGES
                     : wake_up         ? IDS_DELETE_WAKE_UP
                                       : IDS_DELETE_PLAIN;
    return {Format(text, InterfaceText(first, false)), load(IDS_DELETE_CAPTION)};
  }
  static void deleted() {
    // An unknown count must stay unknown, and 0 must not wrap round to a huge figure that would
    // block new interfaces.
    if (g_interface_count != kUncounted && g_interface_count) --g_interface_count;
  }
  static HRESULT run_sheet(HWND owner, const Record& record, frvifpar::Written written) {
    return RunAppIfSheet(owner, record, std::move(written));
  }
  static void choose_columns() {
    // Version 0 stands for a failed query and is treated like the newest layout, with the name
    // column.
    const com::ULONG version = frvtools::telvo_version_or(0);
    g_columns = version >= 13 || version == 0 ? std::span<const Ferovan::FolderColumn>(kColumns13)
                                              : std::span<const Ferovan::FolderColumn>(kColumns12);
  }
};

using CAppIfFolder = frvifpar::InterfaceFolder<AppInterfaces>;

}  // namespace

HRESULT RunAppIfSheet(HWND owner, const Record& record, AppIfWritten written) {
  // Opened before the title is loaded and kept until the dialog closes.
  ui::ModuleScope scope(module_resources());
  const std::string title = record.ifpar3.ifid == frvifpar::kNewIfid
                                ? load(IDS_NEW_INTERFACE)
                                : Format(IDS_INTERFACE_NO, static_cast<int>(record.ifpar3.ifid));
  CAppIfSheet sheet(title, record, std::move(written));
  // Returns once the dialog is closed. Whether anything was written is told only through the
  // callback; the result is S_OK after a cancel too.
  sheet.do_modal(owner);
  return S_OK;
}

HRESULT CreateAppIfFolder(LPCITEMIDLIST list, bool stale, REFIID riid, void** ppv) {
  return CAppIfFolder::Make(list, stale, riid, ppv);
}

}  // namespace frvprograms
