/*
 * Edits and lists the telephone system's interfaces that deliver call charges. A property sheet
 * with two pages works on one shared record: each page fills its controls from that record and on
 * apply copies its own fields back, and the sheet then writes the whole record to the service as a
 * change, a takeover or a new interface. The folder half supplies cell texts, sort order, columns
 * and commands to a shared interface folder template and opens that sheet. The interface count and
 * the system maximum are file-wide values: listing and deleting change the count, and the sheet
 * checks it before it creates an interface. The chosen output type runs through both pages,
 * because it decides which speeds, port kinds and formats can be selected.
 */
#include "interfaces.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "charge_data.h"
#include "charges.h"
#include "ferovan/folder_base.h"
#include "interface_folder.h"
#include "ferovan/folder_icons.h"
#include "ferovan/item_menu.h"
#include "ferovan/tagged_item.h"
#include "frvtools/addresses.h"
#include "folders.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "frvtools/telvo_for.h"
#include "frvtools/tokens.h"
#include "platform/shell/constants.h"
#include "platform/shell/desktop.h"
#include "platform/shell/strret.h"
#include "service.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"

namespace frvcharges {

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

namespace {

// Items are built and read back with the same tag, trailing blank included; an item made under
// another tag must not be taken for an interface number.
constexpr char kInterfaceTag[] = "if ";

// These numbers have to agree with the string, menu, icon and dialog resources of the plug-in's
// module, from which they are loaded by number.
constexpr int IDS_DELETE_CAPTION = 412, IDS_DELETE_QUESTION = 413, IDS_NEW_INTERFACE = 452,
              IDS_INTERFACE_NO = 454, IDS_MODULE = 169, IDS_MODULE_MASTER = 170, IDS_OUTPUT_HEADER = 466,
              IDS_DEFINE_HEADER = 467, IDS_WIRED_CAPTION = 32802, IDS_WIRED_AS_COMPUTER = 32803,
              IDS_WIRED_AS_PRINTER = 32804, IDS_MAXIMUM_CAPTION = 32805, IDS_MAXIMUM = 32806,
              IDS_TERMINAL_UNUSABLE = 32790, IDS_TERMINAL_ERROR = 32791, IDS_INPUT_ERROR = 32797, IDS_FRAME_RANGE = 32798, IDS_SLOT_RANGE = 32799, IDS_PORT_RANGE = 32808;
constexpr int IDM_INTERFACE = 259, IDM_INTERFACE_BACKGROUND = 441;
constexpr unsigned ID_NEW_INTERFACE = 32780, ID_INTERFACE_PROPERTIES = 32782, ID_INTERFACE_DELETE = 32784;
constexpr int IDD_IF_INTERFACE = 419, IDD_IF_OUTPUT = 439;
constexpr int IDI_COMPUTER_OK = 257, IDI_COMPUTER_CREATED = 450, IDI_OTHER_STATE = 447, IDI_PRINTER_OK = 203,
              IDI_PRINTER_CREATED = 253;
// Interface page 419.
constexpr int IDC_IF_ART = 465, IDC_IF_TYP = 498, IDC_IF_MODULE = 182, IDC_IF_MODULE_LABEL = 183, IDC_IF_FRAME = 499,
              IDC_IF_FRAME_LABEL = 501, IDC_IF_SLOT = 500, IDC_IF_SLOT_LABEL = 502, IDC_IF_NUMBER = 495,
              IDC_IF_NUMBER_LABEL = 503, IDC_IF_NAME = 496, IDC_IF_NAME_LABEL = 504, IDC_IF_MODELS = 505,
              IDC_IF_IP = 248, IDC_IF_IP_LABEL = 506, IDC_IF_PORT = 507, IDC_IF_PORT_LABEL = 508, IDC_IF_BAUD = 239,
              IDC_IF_BAUD_LABEL = 240, IDC_IF_SINGLE = 472, IDC_IF_SUM = 473, IDC_IF_MONTH = 474,
              IDC_IF_ICON = 529, IDC_IF_HEADER = 530, IDC_STANDARD_BUTTON = 258;
// Output page 439.
constexpr int IDC_OUT_FORMAT = 479, IDC_OUT_CURVE = 475, IDC_OUT_OUTGOING = 476, IDC_OUT_INCOMING = 477,
              IDC_OUT_BELOW = 470, IDC_OUT_OFFICIAL = 468, IDC_OUT_PRIVATE = 471, IDC_OUT_CHARS = 478,
              IDC_OUT_LINES = 467, IDC_OUT_ICON = 528, IDC_OUT_HEADER = 531;

std::string load(int id) { return ui::load_string(id); }

// Takes plain C arguments, so strings have to be passed with c_str(). Text beyond 255 characters
// is cut, and snprintf still ends the buffer with a zero.
std::string Printf(const char* format, auto... values) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

bool Recording() {
  CGebAlgData& holder = CGebAlgData::Instance();
  holder.EnsureLoaded();
  // Settings that did not load count as "not recording", so the pages then offer the reduced
  // choices and the folder shows the shorter column set.
  return holder.loaded() && holder.record().gebtyp == 4;
}

// The purposes this plug-in lists at interface version `version`.
uint32_t ChargePurposes(com::ULONG version) {
  return version == 1 || version == 2 ? frvifpar::kPurposeChargeRecording : frvifpar::kPurposeCharges;
}

// The number of interfaces of the last list read (all purposes) and the system's maximum.
uint32_t g_interface_count = 0;
uint32_t g_interface_maximum = 0;  // 0: not read yet

uint32_t InterfaceMaximum() {
  // The limit is asked for once and then kept. A failed query returns 0 without storing anything,
  // so the next call asks again; the sheet meanwhile sees a maximum of 0 and creates nothing.
  if (g_interface_maximum == 0) {
    unsigned int value = 0;
    const HRESULT hr = FrvGetTelvoSysParam(VS_SYSPARAM_MAX_IFPAR_VAL, &value);
    if (com::FAILED(hr)) {
      frvtools::report_failure(trace_channel(), 0, FrvComError::from_thread(hr));
      return 0;
    }
    g_interface_maximum = value;
  }
  return g_interface_maximum;
}

// The terminal of call number `number` (the first 4 characters), when it is a terminal number;
// throws the ComError of the lookup.
std::optional<vs_eginfo_t> TerminalOf(ITelvo* server, const std::string& number) {
  vs_rnrtyp_get_arg_t arg{};
  // At most 4 characters are copied into the zeroed argument: "21047" is looked up as "2104", and
  // a shorter number keeps zero bytes behind it.
  std::memcpy(arg.tlnrnr.tlnrnr, number.data(), std::min<size_t>(number.size(), 4));
  arg.rnrtypmask = 0x20;
  // The number's type is asked first, so a number of another kind gives an empty result rather
  // than the error of a failed terminal search. Callers therefore have to handle both an empty
  // optional and a thrown ComError.
  if (!(FrvRnrTypGet(arg) & 0x20)) return std::nullopt;
  vs_tlnrnr_t rnr = arg.tlnrnr;
  frvtools::TaskBlock<vs_eginfo_t> eg;
  check_call(server->eginfo_find(&rnr, eg.out()));
  return eg.get();
}

// "Ethernet (10.0.0.5:2000)", "V24-1 (1/17 - 1)", "V24 terminal (2104/Reception)" ...
std::string InterfaceText(const Record& r, bool with_line) {
  const auto& h = frvifpar::Head(r);
  const std::string kind = TextOf(FrvGetStringFromIfTyp, h.typ);
  const std::string name = frvifpar::TerminalName(r);
  switch (h.typ) {
    case VS_IFTYP_ETHERNET:
      return Printf("%s (%s:%d)", kind.c_str(), frvifpar::IpAddress(r).c_str(), static_cast<int>(h.port));
    case VS_IFTYP_EGV24:
      // Without a terminal name the slash is dropped as well: "(2104)" instead of
      // "(2104/Reception)".
      if (name.empty()) return Printf("%s (%s)", kind.c_str(), frvifpar::CallNumber(r).c_str());
      return Printf("%s (%s/%s)", kind.c_str(), frvifpar::CallNumber(r).c_str(), name.c_str());
    case VS_IFTYP_V24_1:
    case VS_IFTYP_V24_2:
      // The line number comes from the port kind, not from a field of its own: the second V.24
      // port of 1/17 reads "(1/17 - 2)". Without `with_line`, as in the delete question, it falls
      // through to the plain "(1/17)".
      if (with_line)
        return Printf("%s (%d/%d - %d)", kind.c_str(), static_cast<int>(h.ra), static_cast<int>(h.eb),
                      h.typ == VS_IFTYP_V24_1 ? 1 : 2);
      [[fallthrough]];
    default: return Printf("%s (%d/%d)", kind.c_str(), static_cast<int>(h.ra), static_cast<int>(h.eb));
  }
}

}  // namespace

// ---- items and the container

LPITEMIDLIST MakeInterfaceItem(uint32_t ifid) { return Ferovan::MakeTaggedItem(kInterfaceTag, ifid); }

uint32_t InterfaceNumber(LPCITEMIDLIST item) { return Ferovan::TaggedItemKey<uint32_t>(item, kInterfaceTag); }

HRESULT InterfaceContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  // The filter receives the interface version along with each record, so the purposes that make an
  // interface appear here follow the connected system. The count passed in is the same variable
  // that the sheet compares with the maximum.
  return Fill(window, flags, items, trace_channel(), g_interface_count,
              [](Record& r, com::ULONG version) { return frvifpar::HasPurpose(r, ChargePurposes(version)); });
}

InterfaceContainer& CurrentInterfaceContainer() { return Ferovan::GetCurrentSystemContainer<InterfaceContainer>(); }

namespace {

// ---- the sheet

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }

// What the sheet tells the folder: a record the system now holds, new to the folder or not.
using InterfaceWritten = frvifpar::Written;

// Holds the one record that both pages edit and sends it to the service once they have been
// applied. The pages keep a reference to the sheet, so it has to outlive them.
class CGebIfSheet final : public ui::PropertySheet {
 public:
  CGebIfSheet(const std::string& title, const Record& record, InterfaceWritten written)
      : PropertySheet(title), working(record), written_(std::move(written)) {}

  Record working;
  // 0 means that the interface page has not chosen yet; the output page then goes by the output
  // type stored in the record.
  uint32_t art = 0, typ = 0;  // the output type and port kind chosen on the interface page
  // The pages' updates after a write: a created interface fixes its place and shows its number.
  std::vector<std::function<void()>> written_hooks;

 protected:
  // The result tells whether the system took the record. It is false when the user was shown a
  // refusal and also when the service call failed.
  bool on_applied() override { return Write(); }

 private:
  bool Write() {
    ui::WaitCursor wait;
    auto& w = working.ifpar3;
    try {
      const com::ULONG version = frvtools::telvo_version();
      // The output page rebuilds its format list when it becomes active, so a switch from printer
      // to computer without visiting that page can leave a printer format in the record. A
      // computer accepts formats 9, 10 and 14 here; any other, such as 13, is replaced by 10.
      if (w.art == VS_IFART_COMPUTER && w.format != VS_EZFORMAT_9 && w.format != VS_EZFORMAT_10 &&
          w.format != VS_EZFORMAT_14)
        w.format = VS_EZFORMAT_10;
      frvtools::TelvoSession session;
      // An interface that already has a number is written straight back. Its title and the pages'
      // locked fields stay right, so the hooks at the end are not needed on this path.
      if (w.ifid != frvifpar::kNewIfid) {
        frvifpar::Set(session.telvo(), version, working);
        if (written_) written_(working, false);
        return true;
      }
      // A new interface: an interface at the same place is taken over when it has the same
      // output type, and refused when it has the other.
      Record probe = working;
      // With number 0 the query goes by the place in the record instead of by an interface number.
      // A result of type VS_IFTYP_NONE means that the place is free.
      probe.ifpar3.ifid = 0;
      const Record found = frvifpar::Get(session.telvo(), version, probe);
      if (found.ifpar3.typ != VS_IFTYP_NONE) {
        // A computer and a printer cannot share one port, so nothing is written here. The message
        // names the type that is already there, which is the opposite of the one the user chose.
        if (found.ifpar3.art != w.art) {
          ui::message_box(handle(), load(w.art == VS_IFART_DRUCKER ? IDS_WIRED_AS_COMPUTER : IDS_WIRED_AS_PRINTER),
                          load(IDS_WIRED_CAPTION), ui::MB_OK | ui::MB_ICONERROR);
          return false;
        }
        // The merge starts from what the system holds, so the number, the place and the fields not
        // copied below remain those of the existing interface.
        Record merged = found;
        auto& m = merged.ifpar3;
        // Tells whether the folder already lists this interface: one that served other purposes
        // until now is reported as new, one that had a charge purpose as changed.
        const bool had_charges = frvifpar::HasPurpose(found, frvifpar::kPurposeCharges);
        // The purposes are joined rather than replaced, so another application using the same port
        // keeps its bit: bits 0100 found and 0001 chosen give 0101.
        m.applikationen |= w.applikationen;
        m.kurve = w.kurve, m.format = w.format, m.leerzeichen = w.leerzeichen, m.leerzeilen = w.leerzeilen;
        m.gehend = w.gehend, m.kommend = w.kommend, m.untbilliggsp = w.untbilliggsp;
        m.untalrnrdienst = w.untalrnrdienst, m.untalrnrprivat = w.untalrnrprivat;
        m.einzelzaehlung = w.einzelzaehlung, m.summenzaehlung = w.summenzaehlung, m.monatsreport = w.monatsreport;
        m.baudrate = w.baudrate;
        frvifpar::Set(session.telvo(), version, merged);
        // Replaced after the write has succeeded. If Set throws, the record still has the "new"
        // number, and another apply goes through the search for an occupied place again.
        working = merged;
        if (!had_charges) ++g_interface_count;
        if (written_) written_(working, !had_charges);
      } else {
        const uint32_t maximum = InterfaceMaximum();
        // With a maximum of 8, a count of 7 still allows one more interface and a count of 8 is
        // refused. A maximum that could not be read arrives as 0, which refuses every new one.
        if (g_interface_count >= maximum) {
          char text[512];
          Ferovan::FormatResourceString(text, sizeof text, IDS_MAXIMUM, static_cast<int>(maximum));
          ui::message_box(handle(), text, load(IDS_MAXIMUM_CAPTION), ui::MB_OK | ui::MB_ICONERROR);
          return false;
        }
        Record made = working;
        made.ifpar3.ifid = 0;
        // Create returns the record as the system stored it, with its assigned number. Keeping
        // that result makes a later apply a change to this interface instead of a second creation.
        working = frvifpar::Create(session.telvo(), version, made);
        ++g_interface_count;
        if (written_) written_(working, true);
      }
      char title[256];
      Ferovan::FormatResourceString(title, sizeof title, IDS_INTERFACE_NO, static_cast<int>(working.ifpar3.ifid));
      set_title(title);
      // The hooks run last because they read the number and place from `working`, which has to
      // hold the stored record by then.
      for (auto& hook : written_hooks) hook();
      return true;
    } catch (const com::ComError& e) {
      // Service errors end here: they are reported, and the false result marks the apply as not
      // done.
      frvtools::report_failure(trace_channel(), 0, e);
      return false;
    }
  }

  InterfaceWritten written_;
};

// Fills a drop-down list with the texts of `values` and selects the text of `selected`.
template <class F>
void FillList(ui::Window& w, int id, F text_of, std::initializer_list<uint32_t> values, uint32_t selected) {
  ui::Control& list = w.ctl(id);
  list.reset_content();
  for (uint32_t v : values) list.add_string(text_of(v), v);
  // The row is searched by its stored value after filling. A value that is not among the rows
  // leaves the list without a selection (-1), and callers that need one choose it afterwards.
  int index = -1;
  for (size_t i = 0; i < list.items.size(); ++i)
    if (list.items[i].data == selected) index = static_cast<int>(i);
  w.set_cur_sel(id, index);
}
// Fills a list with consecutive values, so the enumeration must have no gaps between `first` and
// `last`. The row is the distance from `first`: in a range 2 to 5, the value 4 selects row 2,
// while 7 selects nothing.
void FillRange(ui::Window& w, int id, auto text_of, uint32_t first, uint32_t last, uint32_t selected) {
  ui::Control& list = w.ctl(id);
  list.reset_content();
  for (uint32_t v = first; v <= last; ++v) list.add_string(text_of(v), v);
  w.set_cur_sel(id, selected >= first && selected <= last ? static_cast<int>(selected - first) : -1);
}
// The value stored with the chosen row, or `fallback` when nothing is selected or the list is
// empty. Passing the record's own value as the fallback keeps a field unchanged when its control
// offers no choice.
uint32_t Selected(const ui::Window& w, int id, uint32_t fallback) {
  const ui::Control& list = w.ctl(id);
  const int i = list.cur_sel;
  return i >= 0 && static_cast<size_t>(i) < list.items.size() ? static_cast<uint32_t>(list.items[i].data) : fallback;
}

// Turns a text function for an enumeration into one that takes the plain numbers stored in the
// lists, so one fill routine serves them all. The function pointer is captured by value, so the
// result may be kept.
template <class E, class F>
auto Texts(F f) {
  return [f](uint32_t v) { return TextOf(f, static_cast<E>(v)); };
}

// The page for output type, port and operating modes. Its choices of type and port kind are
// published in the sheet, where the output page and the standard values of both pages pick them
// up.
class CGebIfPageErfassungSchnittstelle final : public ui::PropertyPage {
 public:
  explicit CGebIfPageErfassungSchnittstelle(CGebIfSheet& sheet) : PropertyPage(own(), IDD_IF_INTERFACE), sheet_(sheet) {}

 protected:
  bool on_init_dialog() override {
    r_ = sheet_.working;
    const auto& h = r_.ifpar3;
    ui::WaitCursor wait;
    try {
      version_ = frvtools::telvo_version();
      recording_ = Recording();
      unsigned int value = 0;
      // Below version 3 the port limits are not queried and the preset range 1025 to 65000
      // applies.
      if (version_ >= 3) {
        check_call(FrvGetTelvoSysParam(VS_SYSPARAM_MIN_IF_ETHERNET_PORT, &value));
        port_min_ = value;
        check_call(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_IF_ETHERNET_PORT, &value));
        port_max_ = value;
      }
      check_call(FrvGetTelvoSysParam(VS_SYSPARAM_MASK_IFPAR_VAL, &value));
      mask_ = value;
      limit_text(IDC_IF_FRAME, 1);
      limit_text(IDC_IF_SLOT, 2);
      set_text(IDC_IF_FRAME, std::to_string(h.ra));
      set_text(IDC_IF_SLOT, std::to_string(h.eb));
      // Needs the version and the record copy read above. A failure in it throws into the handler
      // below and leaves the whole page unread.
      if (version_ >= 2) ReadModules();
      unsigned int length = 4;
      check_call(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_TLNRNR_LEN, &length));
      limit_text(IDC_IF_NUMBER, length);
      set_text(IDC_IF_NUMBER, frvifpar::CallNumber(r_));
      set_text(IDC_IF_NAME, frvifpar::TerminalName(r_));
      enable(IDC_IF_NAME, false);
      vs_ipaddr_t address = h.ipaddr;
      const uint32_t ip = h.typ == VS_IFTYP_ETHERNET ? FrvParseIPAddress(address) : 0;
      set_address(IDC_IF_IP, {static_cast<uint8_t>(ip >> 24), static_cast<uint8_t>(ip >> 16),
                              static_cast<uint8_t>(ip >> 8), static_cast<uint8_t>(ip)});
      // The field takes just as many digits as the largest port needs: 4 up to 9999, otherwise 5.
      limit_text(IDC_IF_PORT, port_max_ < 10000 ? 4 : 5);
      if (h.typ == VS_IFTYP_ETHERNET) set_text(IDC_IF_PORT, std::to_string(h.port));
      FillList(*this, IDC_IF_ART, Texts<vs_ifart_t>(FrvGetStringFromIfArt), {VS_IFART_COMPUTER, VS_IFART_DRUCKER},
               h.art);
    } catch (const com::ComError& e) {
      // The dialog still opens after a failed read, but `read_` and `ready_` stay false.
      // Validation, apply and commands then do nothing, so half-filled controls cannot overwrite
      // the record.
      frvtools::report_failure(trace_channel(), 0, e);
      return true;
    }
    read_ = true;
    // Resetting the type makes the first Update see a change and fill the lists that depend on it.
    sheet_.art = 0;
    Update();
    ready_ = true;
    // After a new interface is stored, its number is no longer the "new" one, so Update locks the
    // place and shows the number in the header. The hook holds a bare pointer to the page and may
    // run only while the page exists.
    sheet_.written_hooks.push_back([this] {
      r_ = sheet_.working;
      ready_ = false;
      Update();
      ready_ = true;
    });
    return true;
  }

  bool on_command(int id, unsigned code) override {
    // Filling controls can raise the same notifications as typing. While the page sets itself up
    // or updates itself they are ignored, which prevents a nested Update and a sheet that counts
    // as modified without any input.
    if (!ready_) return false;
    if ((id == IDC_IF_ART || id == IDC_IF_TYP) && code == ui::CBN_SELCHANGE) {
      ready_ = false;
      Update();
      ready_ = true;
      set_modified();
    } else if (id == IDC_STANDARD_BUTTON && code == ui::BN_CLICKED) {
      Standard();
    } else if (code == ui::EN_CHANGE || code == ui::CBN_SELCHANGE) {
      // The name is looked up again at each change of the number, so it follows the typing; the
      // user cannot edit the name field.
      if (id == IDC_IF_NUMBER) LookUpName();
      set_modified();
    }
    return false;
  }

  void do_data_exchange(ui::DataExchange& dx) override {
    // Checks the input before it is taken over; it has nothing to do when the dialog is being
    // filled or when the page could not be read.
    if (!dx.saving() || !read_) return;
    auto refuse = [&](int field, int text_id, int lo, int hi) {
      dx.prepare(field);
      char text[256];
      Ferovan::FormatResourceString(text, sizeof text, text_id, lo, hi);
      ui::message_box(handle(), text, load(IDS_INPUT_ERROR), ui::MB_OK);
      dx.fail();
    };
    const uint32_t typ = Selected(*this, IDC_IF_TYP, VS_IFTYP_V24_1);
    if (typ == VS_IFTYP_EGV24) {
      // Only the two telephone models with a V.24 port can carry an interface.
      const std::string number = text(IDC_IF_NUMBER).substr(0, 4);
      bool usable = false;
      try {
        frvtools::TelvoSession session;
        // A failed lookup, a number that is not a terminal and an unsuitable model are treated
        // alike: `usable` stays false and the number is refused.
        const std::optional<vs_eginfo_t> eg = TerminalOf(session.telvo(), number);
        usable = eg && (eg->egtyphw == VS_EGTYPHW_YW54 || eg->egtyphw == VS_EGTYPHW_YW56);
      } catch (const com::ComError& e) {
        platform::trace(trace_channel(), 1, "%s", e.what());
      }
      if (!usable) {
        dx.prepare(IDC_IF_NUMBER);
        char message[512];
        Ferovan::FormatResourceString(message, sizeof message, IDS_TERMINAL_UNUSABLE, text(IDC_IF_NUMBER));
        ui::message_box(handle(), message, load(IDS_TERMINAL_ERROR), ui::MB_OK);
        dx.fail();
      }
      return;
    }
    // Frame and slot are typed by hand in version 1, so just there a range check is needed; later
    // versions choose a module from a list. Text that is not a number reads as 0 and is refused,
    // as are frame 5 and slot 16.
    if (version_ == 1 && (typ == VS_IFTYP_V24_1 || typ == VS_IFTYP_V24_2)) {
      const long frame = std::strtol(text(IDC_IF_FRAME).c_str(), nullptr, 10);
      if (frame < 1 || frame > 4) refuse(IDC_IF_FRAME, IDS_FRAME_RANGE, 1, 4);
      const long slot = std::strtol(text(IDC_IF_SLOT).c_str(), nullptr, 10);
      if (slot < 17 || slot > 19) refuse(IDC_IF_SLOT, IDS_SLOT_RANGE, 17, 19);
    }
    // An empty field reads as 0 and so falls below the minimum. With the preset limits 1024 is
    // refused and 1025 accepted.
    if (typ == VS_IFTYP_ETHERNET && is_enabled(IDC_IF_PORT)) {
      const long port = std::strtol(text(IDC_IF_PORT).c_str(), nullptr, 10);
      if (port < static_cast<long>(port_min_) || port > static_cast<long>(port_max_))
        refuse(IDC_IF_PORT, IDS_PORT_RANGE, static_cast<int>(port_min_), static_cast<int>(port_max_));
    }
  }

  bool on_apply() override {
    if (!read_) return true;
    // Starts from the sheet's current record and not from the page's own copy, so the fields the
    // output page has written are kept.
    Record r = sheet_.working;
    auto& h = r.ifpar3;
    h.typ = static_cast<vs_iftyp_t>(Selected(*this, IDC_IF_TYP, VS_IFTYP_V24_1));
    h.art = static_cast<vs_ifart_t>(Selected(*this, IDC_IF_ART, VS_IFART_COMPUTER));
    SetPurposes(r, version_, recording_);
    h.baudrate = static_cast<vs_baudrate_t>(Selected(*this, IDC_IF_BAUD, h.baudrate));
    h.einzelzaehlung = static_cast<vs_ifbetrieb_t>(Selected(*this, IDC_IF_SINGLE, h.einzelzaehlung));
    // For a computer the lists for these two modes hold a single placeholder choice, so the
    // record's values are left as they are.
    if (h.art != VS_IFART_COMPUTER) {
      h.summenzaehlung = static_cast<vs_ifbetrieb_t>(Selected(*this, IDC_IF_SUM, h.summenzaehlung));
      h.monatsreport = static_cast<vs_ifbetrieb_t>(Selected(*this, IDC_IF_MONTH, h.monatsreport));
    }
    if (h.typ == VS_IFTYP_ETHERNET) {
      const auto ip = ctl(IDC_IF_IP).ip;
      std::memset(&h.ipaddr, 0, sizeof h.ipaddr);
      std::snprintf(h.ipaddr.ipaddr, sizeof h.ipaddr.ipaddr, "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
      h.port = static_cast<u_int>(std::strtoul(text(IDC_IF_PORT).c_str(), nullptr, 10));
    } else if (h.typ == VS_IFTYP_V24_1 || h.typ == VS_IFTYP_V24_2) {
      if (version_ == 1) {
        h.ra = static_cast<u_int>(std::strtoul(text(IDC_IF_FRAME).c_str(), nullptr, 10));
        // Without a selected module the record keeps its frame and slot.
        h.eb = static_cast<u_int>(std::strtoul(text(IDC_IF_SLOT).c_str(), nullptr, 10));
      } else if (cur_sel(IDC_IF_MODULE) >= 0) {
        const std::string module = text(IDC_IF_MODULE);
        // Frame and slot are read back from the displayed text, so the module texts have to begin
        // with them, separated by one character. "1/17" gives frame 1, finds the separator at
        // position 1 and reads slot 17 behind it.
        const size_t end = module.find_first_not_of("0123456789 ");
        h.ra = static_cast<u_int>(std::strtoul(module.c_str(), nullptr, 10));
        if (end != std::string::npos) h.eb = static_cast<u_int>(std::strtoul(module.c_str() + end + 1, nullptr, 10));
      }
    } else if (h.typ == VS_IFTYP_EGV24) {
      frvifpar::SetCallNumber(r, text(IDC_IF_NUMBER).substr(0, 4));
    }
    sheet_.working = r;
    return true;
  }

 public:
  // The purpose bits a write sets: below version 5 the recording bit; from 5 on the recording
  // bit when recording, else the printer bit. Other purposes stay.
  static void SetPurposes(Record& r, com::ULONG version, bool recording) {
    auto& bits = r.ifpar3.applikationen;
    // From version 5 on the two charge purposes exclude each other, so setting one clears the
    // other. Both pages call this on apply, so the bits are right even if just one of them was
    // opened.
    if (version < 5 || recording) {
      bits |= frvifpar::kPurposeChargeRecording;
      if (version >= 5) bits &= ~frvifpar::kPurposeChargePrinter;
    } else {
      bits |= frvifpar::kPurposeChargePrinter;
      bits &= ~frvifpar::kPurposeChargeRecording;
    }
  }

 private:
  // Lists the system's modules and selects the one the record sits on. Errors are thrown to the
  // caller, and the wrapper around the list releases it in that case too.
  void ReadModules() {
    frvtools::TelvoSession session;
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_bglist_t> list(nullptr);
    if (version_ >= 6) {
      ComPtr<ITelvo6> telvo6;
      check_call(frvtools::TelvoFor<ITelvo6>(session.telvo(), &telvo6));
      check_call(telvo6->bglist_get2(vs_bgmask2_t{0x202003, 3}, &list.value));
    } else {
      ComPtr<ITelvo2> telvo2;
      check_call(frvtools::TelvoFor<ITelvo2>(session.telvo(), &telvo2));
      check_call(telvo2->bglist_get(0x202003, &list.value));
    }
    ui::Control& modules = ctl(IDC_IF_MODULE);
    const auto& h = r_.ifpar3;
    int selected = -1;
    if (list.value && list.value->vs_bglist_t_val)
      for (u_int i = 0; i < list.value->vs_bglist_t_len; ++i) {
        const vs_bg_t& bg = list.value->vs_bglist_t_val[i];
        char text[128];
        Ferovan::FormatResourceString(text, sizeof text, bg.master ? IDS_MODULE_MASTER : IDS_MODULE,
                                      static_cast<int>(bg.r), static_cast<int>(bg.e));
        const int index = modules.add_string(text);
        // An interface on a telephone has no module place of its own, so the master module is
        // preselected for it. Otherwise frame and slot must both match; when several rows match,
        // the last one wins.
        if (h.typ == VS_IFTYP_EGV24 ? bg.master : (bg.r == h.ra && bg.e == h.eb)) selected = index;
      }
    set_cur_sel(IDC_IF_MODULE, selected);
  }

  // Lists and controls by the chosen output type and port kind.
  void Update() {
    // Called at start, after a change of type or port kind and after a write. The lists are
    // rebuilt when the output type has changed; the visibility and locks further down are set on
    // every call.
    const uint32_t art = Selected(*this, IDC_IF_ART, VS_IFART_COMPUTER);
    const bool computer = art == VS_IFART_COMPUTER;
    const auto& h = r_.ifpar3;
    const bool fresh = h.ifid == frvifpar::kNewIfid;
    if (art != sheet_.art) {
      sheet_.art = art;
      // Read before the list is emptied, so a speed the user has already picked survives the
      // rebuild if the new list offers it.
      const uint32_t baud = Selected(*this, IDC_IF_BAUD, h.baudrate);
      if (computer) {
        if (version_ >= 2)
          FillList(*this, IDC_IF_BAUD, Texts<vs_baudrate_t>(FrvGetStringFromBaudrate),
                   {VS_BAUD_1200, VS_BAUD_9600, VS_BAUD_19200, VS_BAUD_38400}, fresh ? uint32_t{VS_BAUD_9600} : baud);
        else
          FillList(*this, IDC_IF_BAUD, Texts<vs_baudrate_t>(FrvGetStringFromBaudrate), {VS_BAUD_1200, VS_BAUD_9600},
                   fresh ? uint32_t{VS_BAUD_9600} : baud);
        // Row 1 is 9600 baud in both computer lists. A record with 2400 baud, for example, finds
        // no row of its own and ends up there.
        if (cur_sel(IDC_IF_BAUD) < 0) set_cur_sel(IDC_IF_BAUD, 1);
      } else {
        FillList(*this, IDC_IF_BAUD, Texts<vs_baudrate_t>(FrvGetStringFromBaudrate),
                 {VS_BAUD_1200, VS_BAUD_2400, VS_BAUD_4800, VS_BAUD_9600}, baud);
      }
      auto betrieb = Texts<vs_ifbetrieb_t>(FrvGetStringFromIfBetrieb);
      // Without recording there is nothing to choose: each list gets one fixed entry, main
      // operation for single records and none for the other two.
      if (!recording_) {
        FillList(*this, IDC_IF_SINGLE, betrieb, {VS_IFBETRIEB_HAUPT}, VS_IFBETRIEB_HAUPT);
        FillList(*this, IDC_IF_SUM, betrieb, {VS_IFBETRIEB_OHNE}, VS_IFBETRIEB_OHNE);
        FillList(*this, IDC_IF_MONTH, betrieb, {VS_IFBETRIEB_OHNE}, VS_IFBETRIEB_OHNE);
      } else if (computer) {
        FillList(*this, IDC_IF_SINGLE, betrieb, {VS_IFBETRIEB_OHNE, VS_IFBETRIEB_HAUPT}, h.einzelzaehlung);
        if (cur_sel(IDC_IF_SINGLE) < 0) set_cur_sel(IDC_IF_SINGLE, 0);
        FillList(*this, IDC_IF_SUM, betrieb, {VS_IFBETRIEB_OHNE}, VS_IFBETRIEB_OHNE);
        FillList(*this, IDC_IF_MONTH, betrieb, {VS_IFBETRIEB_OHNE}, VS_IFBETRIEB_OHNE);
      } else {
        FillList(*this, IDC_IF_SINGLE, betrieb,
                 {VS_IFBETRIEB_OHNE, VS_IFBETRIEB_HAUPT, VS_IFBETRIEB_RESERVE, VS_IFBETRIEB_KONTROLL}, h.einzelzaehlung);
        FillList(*this, IDC_IF_SUM, betrieb, {VS_IFBETRIEB_OHNE, VS_IFBETRIEB_HAUPT, VS_IFBETRIEB_KONTROLL},
                 h.summenzaehlung);
        FillList(*this, IDC_IF_MONTH, betrieb, {VS_IFBETRIEB_OHNE, VS_IFBETRIEB_HAUPT}, h.monatsreport);
      }
      enable(IDC_IF_SINGLE, recording_);
      enable(IDC_IF_SUM, recording_ && !computer);
      enable(IDC_IF_MONTH, recording_ && !computer);
      // Port kinds: a computer never sits on a telephone, a printer never on Ethernet.
      const uint32_t typ = Selected(*this, IDC_IF_TYP, h.typ);
      std::vector<uint32_t> kinds;
      // Each bit of the system's mask allows one port kind. A mask of 0x13 gives a computer
      // Ethernet and both V.24 ports, and a printer both V.24 ports and the telephone, which does
      // not depend on the mask.
      if (computer && (mask_ & 0x10)) kinds.push_back(VS_IFTYP_ETHERNET);
      if (mask_ & 0x1) kinds.push_back(VS_IFTYP_V24_1);
      if (mask_ & 0x2) kinds.push_back(VS_IFTYP_V24_2);
      if (mask_ & 0x4) kinds.push_back(VS_IFTYP_USB);
      if (!computer) kinds.push_back(VS_IFTYP_EGV24);
      ui::Control& list = ctl(IDC_IF_TYP);
      list.reset_content();
      int index = -1, fallback = -1;
      for (uint32_t k : kinds) {
        const int i = list.add_string(TextOf(FrvGetStringFromIfTyp, static_cast<vs_iftyp_t>(k)), k);
        if (k == typ) index = i;
        if (k == VS_IFTYP_V24_1) fallback = i;
      }
      set_cur_sel(IDC_IF_TYP, index >= 0 ? index : fallback);
    }
    // Read again because the rebuild above may have changed the selection. From here on it decides
    // which group of address fields is visible.
    const uint32_t typ = Selected(*this, IDC_IF_TYP, VS_IFTYP_V24_1);
    sheet_.typ = typ;
    const bool ethernet = typ == VS_IFTYP_ETHERNET, terminal = typ == VS_IFTYP_EGV24;
    const bool v24 = typ == VS_IFTYP_V24_1 || typ == VS_IFTYP_V24_2;
    for (int c : {IDC_IF_BAUD, IDC_IF_BAUD_LABEL}) show(c, !ethernet);
    for (int c : {IDC_IF_FRAME, IDC_IF_FRAME_LABEL, IDC_IF_SLOT, IDC_IF_SLOT_LABEL}) show(c, v24 && version_ == 1);
    // The place, the output type and the port kind can be chosen while the interface is new;
    // afterwards they identify a stored interface and are locked.
    enable(IDC_IF_FRAME, fresh);
    enable(IDC_IF_SLOT, fresh);
    for (int c : {IDC_IF_MODULE, IDC_IF_MODULE_LABEL}) show(c, v24 && version_ >= 2);
    enable(IDC_IF_MODULE, v24 && version_ >= 2 && fresh);
    for (int c : {IDC_IF_NUMBER, IDC_IF_NUMBER_LABEL, IDC_IF_NAME, IDC_IF_NAME_LABEL, IDC_IF_MODELS}) show(c, terminal);
    enable(IDC_IF_NUMBER, terminal && fresh);
    for (int c : {IDC_IF_IP, IDC_IF_IP_LABEL, IDC_IF_PORT, IDC_IF_PORT_LABEL}) show(c, ethernet);
    enable(IDC_IF_IP, ethernet);
    enable(IDC_IF_PORT, ethernet);
    enable(IDC_IF_ART, fresh);
    enable(IDC_IF_TYP, fresh);
    if (!fresh) {
      char header[256];
      Ferovan::FormatResourceString(header, sizeof header, IDS_DEFINE_HEADER, static_cast<int>(h.ifid));
      set_text(IDC_IF_HEADER, header);
    }
    set_icon(IDC_IF_ICON, own(), computer ? IDI_COMPUTER_OK : IDI_PRINTER_OK);
  }

  void LookUpName() {
    vs_tlnrnr_t number{};
    // No more than 4 characters are used, which also bounds the copy into the number field.
    const std::string typed = text(IDC_IF_NUMBER).substr(0, 4);
    std::memcpy(number.tlnrnr, typed.data(), typed.size());
    try {
      std::string name;
      frvtools::TelvoSession session;
      // Up to version 3 the name comes from the terminal record, later from the general number
      // information. In both cases a number that is not found clears the name field, while a
      // service error leaves the old name standing.
      if (version_ <= 3) {
        if (const std::optional<vs_eginfo_t> eg = TerminalOf(session.telvo(), typed))
          name.assign(eg->username.tlnname, strnlen(eg->username.tlnname, sizeof eg->username.tlnname));
      } else {
        ComPtr<ITelvo4> telvo4;
        check_call(frvtools::TelvoFor<ITelvo4>(session.telvo(), &telvo4));
        frvtools::TaskBlock<vs_rnrinfo_t> info;
        check_call(telvo4->rnrinfo_get(&number, info.out()));
        // The name is a fixed-size field that may be filled to its end without a zero, so its
        // length is limited explicitly.
        if (info.get().rnrtyp != 0) name.assign(info.get().bez.bez, strnlen(info.get().bez.bez, 32));
      }
      set_text(IDC_IF_NAME, name);
    } catch (const com::ComError& e) {
      platform::trace(trace_channel(), 1, "%s", e.what());
    }
  }

  void Standard() {
    ui::WaitCursor wait;
    try {
      frvtools::TelvoSession session;
      // Asks for the defaults of the type and port kind now chosen, not of those stored. The
      // values go into the controls alone; the record changes when the user applies.
      const Record d = frvifpar::Default(session.telvo(), version_, sheet_.art, sheet_.typ);
      const auto& h = d.ifpar3;
      // A default that the current list does not offer leaves the selection alone.
      auto pick = [&](int id, uint32_t value) {
        ui::Control& list = ctl(id);
        for (size_t i = 0; i < list.items.size(); ++i)
          if (list.items[i].data == value) set_cur_sel(id, static_cast<int>(i));
      };
      pick(IDC_IF_BAUD, h.baudrate);
      // Without recording the lists hold just these fixed entries, so the service's defaults for
      // the modes are not used.
      pick(IDC_IF_SINGLE, recording_ ? h.einzelzaehlung : VS_IFBETRIEB_HAUPT);
      pick(IDC_IF_SUM, recording_ ? h.summenzaehlung : VS_IFBETRIEB_OHNE);
      pick(IDC_IF_MONTH, recording_ ? h.monatsreport : VS_IFBETRIEB_OHNE);
    } catch (const com::ComError& e) {
      platform::trace(trace_channel(), 1, "%s", e.what());
    }
    set_modified();
  }

  CGebIfSheet& sheet_;
  // The page's copy of the record. It supplies the starting values and the "new" state; apply
  // works on the sheet's record instead.
  Record r_{};
  com::ULONG version_ = 0;
  bool recording_ = false;
  uint32_t port_min_ = 1025, port_max_ = 65000, mask_ = 0;
  // `read_` says that the controls hold real data and may be written back; `ready_` says that
  // notifications come from the user. The second is switched off during updates, the first stays
  // set.
  bool read_ = false, ready_ = false;
};

// The page for charge curve, record format and what is printed for the kinds of calls. It follows
// the output type chosen on the other page and catches up with a change when it becomes active.
class CGebIfPageErfassungAusgabe final : public ui::PropertyPage {
 public:
  explicit CGebIfPageErfassungAusgabe(CGebIfSheet& sheet) : PropertyPage(own(), IDD_IF_OUTPUT), sheet_(sheet) {}

 protected:
  bool on_init_dialog() override {
    r_ = sheet_.working;
    auto& h = r_.ifpar3;
    try {
      version_ = frvtools::telvo_version();
    } catch (const com::ComError& e) {
      platform::trace(trace_channel(), 1, "%s", e.what());
      // If the version cannot be read, the page goes on with version 1, the one with the smallest
      // choice of formats, so it does not offer a format on the strength of an unknown version.
      version_ = 1;
    }
    recording_ = Recording();
    auto curve = [](uint32_t v) { return TextOf(FrvGetStringFromGebKurve, static_cast<vs_kurve_t>(v)); };
    if (recording_) {
      FillRange(*this, IDC_OUT_CURVE, curve, VS_KURVE_OHNE, VS_KURVE_15, h.kurve);
    } else {
      // Without recording the curve is fixed. Changing the page's copy and filling the list with
      // this one value makes apply store it too.
      h.kurve = VS_KURVE_0;
      FillRange(*this, IDC_OUT_CURVE, curve, VS_KURVE_0, VS_KURVE_0, VS_KURVE_0);
      enable(IDC_OUT_CURVE, false);
    }
    auto ausgabe = Texts<vs_ausgabe_t>(FrvGetStringFromIfAusgabe);
    FillRange(*this, IDC_OUT_OUTGOING, ausgabe, VS_AUSGABE_KONTO, VS_AUSGABE_NEIN, h.gehend);
    FillRange(*this, IDC_OUT_INCOMING, ausgabe, VS_AUSGABE_KONTO, VS_AUSGABE_NEIN, h.kommend);
    FillRange(*this, IDC_OUT_BELOW, Texts<vs_ifuntgsp_t>(FrvGetStringFromIfUntGsp), VS_IFUNTGSP_KONTO, VS_IFUNTGSP_NEIN,
              h.untbilliggsp);
    auto amt = Texts<vs_ifuntamt_t>(FrvGetStringFromIfUntAmt);
    FillRange(*this, IDC_OUT_OFFICIAL, amt, VS_IFUNTAMT_NEIN, VS_IFUNTAMT_KONTO, h.untalrnrdienst);
    FillRange(*this, IDC_OUT_PRIVATE, amt, VS_IFUNTAMT_NEIN, VS_IFUNTAMT_KONTO, h.untalrnrprivat);
    limit_text(IDC_OUT_CHARS, 1);
    limit_text(IDC_OUT_LINES, 1);
    set_text(IDC_OUT_CHARS, std::to_string(h.leerzeichen));
    set_text(IDC_OUT_LINES, std::to_string(h.leerzeilen));
    // 0 forces the first call to build the format list whatever the output type is.
    built_for_ = 0;
    UpdateFormats();
    read_ = ready_ = true;
    // Just the number is taken from the stored record; the page needs it for its header, and the
    // selections made in the controls stay as they are.
    sheet_.written_hooks.push_back([this] {
      r_.ifpar3.ifid = sheet_.working.ifpar3.ifid;
      UpdateFormats();
    });
    return true;
  }
  bool on_set_active() override {
    // The output type may have changed while the other page was in front, so the formats are
    // checked again at each activation.
    if (read_) UpdateFormats();
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (!ready_) return false;
    if (id == IDC_STANDARD_BUTTON && code == ui::BN_CLICKED) {
      Standard();
      return true;
    }
    if (code == ui::EN_CHANGE || code == ui::CBN_SELCHANGE) set_modified();
    return false;
  }
  bool on_apply() override {
    if (!read_) return true;
    // As on the other page, the sheet's record is the base, so neither page undoes the other's
    // changes, whichever is applied first.
    Record r = sheet_.working;
    auto& h = r.ifpar3;
    CGebIfPageErfassungSchnittstelle::SetPurposes(r, version_, recording_);
    h.kurve = static_cast<vs_kurve_t>(Selected(*this, IDC_OUT_CURVE, h.kurve));
    h.format = static_cast<vs_ezformat_t>(Selected(*this, IDC_OUT_FORMAT, h.format));
    h.gehend = static_cast<vs_ausgabe_t>(Selected(*this, IDC_OUT_OUTGOING, h.gehend));
    h.kommend = static_cast<vs_ausgabe_t>(Selected(*this, IDC_OUT_INCOMING, h.kommend));
    h.untbilliggsp = static_cast<vs_ifuntgsp_t>(Selected(*this, IDC_OUT_BELOW, h.untbilliggsp));
    h.untalrnrdienst = static_cast<vs_ifuntamt_t>(Selected(*this, IDC_OUT_OFFICIAL, h.untalrnrdienst));
    h.untalrnrprivat = static_cast<vs_ifuntamt_t>(Selected(*this, IDC_OUT_PRIVATE, h.untalrnrprivat));
    // Blank characters and blank lines apply to printers; their fields are disabled for a computer
    // and the stored values stay.
    if (h.art != VS_IFART_COMPUTER) {
      h.leerzeichen = static_cast<u_int>(std::strtoul(text(IDC_OUT_CHARS).c_str(), nullptr, 10));
      h.leerzeilen = static_cast<u_int>(std::strtoul(text(IDC_OUT_LINES).c_str(), nullptr, 10));
    }
    sheet_.working = r;
    return true;
  }

 private:
  void UpdateFormats() {
    const uint32_t art = sheet_.art ? sheet_.art : static_cast<uint32_t>(r_.ifpar3.art);
    // Rebuilds just when the type differs from the one the list was made for, so returning to the
    // page does not disturb the selection.
    if (art != built_for_) {
      built_for_ = art;
      // Has to be read before the list is refilled. A format that the new list lacks is lost: for
      // a computer row 1, format 10, is chosen instead, the same substitute the sheet uses when
      // writing.
      const uint32_t current = Selected(*this, IDC_OUT_FORMAT, r_.ifpar3.format);
      auto format = Texts<vs_ezformat_t>(FrvGetStringFromGebEzFormat);
      const bool computer = art == VS_IFART_COMPUTER;
      if (computer) {
        if (version_ >= 6)
          FillList(*this, IDC_OUT_FORMAT, format, {VS_EZFORMAT_9, VS_EZFORMAT_10, VS_EZFORMAT_14}, current);
        else
          FillList(*this, IDC_OUT_FORMAT, format, {VS_EZFORMAT_9, VS_EZFORMAT_10}, current);
        if (cur_sel(IDC_OUT_FORMAT) < 0) set_cur_sel(IDC_OUT_FORMAT, 1);
      } else {
        // The highest printer format grows with the version: 13 below version 6, 14 at version 6
        // and 15 from version 7.
        const uint32_t last = version_ >= 7 ? VS_EZFORMAT_15 : version_ == 6 ? VS_EZFORMAT_14 : VS_EZFORMAT_13;
        FillRange(*this, IDC_OUT_FORMAT, format, VS_EZFORMAT_OHNE, last, current);
      }
      enable(IDC_OUT_CHARS, !computer);
      enable(IDC_OUT_LINES, !computer);
    }
    if (r_.ifpar3.ifid != frvifpar::kNewIfid) {
      char header[256];
      Ferovan::FormatResourceString(header, sizeof header, IDS_OUTPUT_HEADER, static_cast<int>(r_.ifpar3.ifid));
      set_text(IDC_OUT_HEADER, header);
    }
    set_icon(IDC_OUT_ICON, own(), built_for_ == VS_IFART_COMPUTER ? IDI_COMPUTER_OK : IDI_PRINTER_OK);
  }

  void Standard() {
    try {
      ui::WaitCursor wait;
      frvtools::TelvoSession session;
      // On this page too the defaults fit the chosen type and port kind, and they reach the record
      // when the page is applied.
      const Record d = frvifpar::Default(session.telvo(), version_, sheet_.art, sheet_.typ);
      const auto& h = d.ifpar3;
      auto pick = [&](int id, uint32_t value) {
        ui::Control& list = ctl(id);
        for (size_t i = 0; i < list.items.size(); ++i)
          if (list.items[i].data == value) set_cur_sel(id, static_cast<int>(i));
      };
      pick(IDC_OUT_CURVE, h.kurve);
      pick(IDC_OUT_FORMAT, h.format);
      pick(IDC_OUT_OUTGOING, h.gehend);
      pick(IDC_OUT_INCOMING, h.kommend);
      pick(IDC_OUT_BELOW, h.untbilliggsp);
      pick(IDC_OUT_OFFICIAL, h.untalrnrdienst);
      pick(IDC_OUT_PRIVATE, h.untalrnrprivat);
      set_text(IDC_OUT_CHARS, std::to_string(h.leerzeichen));
      set_text(IDC_OUT_LINES, std::to_string(h.leerzeilen));
    } catch (const com::ComError& e) {
      platform::trace(trace_channel(), 1, "%s", e.what());
    }
    set_modified();
  }

  CGebIfSheet& sheet_;
  Record r_{};
  com::ULONG version_ = 1;
  bool recording_ = false;
  uint32_t built_for_ = 0;
  bool read_ = false, ready_ = false;
};

HRESULT RunInterfaceSheet(HWND owner, const Record& record, InterfaceWritten written) {
  // Set before the first string is loaded, since titles, texts and dialogs come from the plug-in's
  // own resources.
  ui::ModuleScope scope(module_resources());
  std::string title;
  if (record.ifpar3.ifid == frvifpar::kNewIfid) {
    title = load(IDS_NEW_INTERFACE);
  } else {
    char buffer[256];
    Ferovan::FormatResourceString(buffer, sizeof buffer, IDS_INTERFACE_NO, static_cast<int>(record.ifpar3.ifid));
    title = buffer;
  }
  CGebIfSheet sheet(title, record, std::move(written));
  // The interface page comes first because it sets the type and port kind that the output page
  // builds on.
  sheet.add_page(ui::make_page_handle(std::make_unique<CGebIfPageErfassungSchnittstelle>(sheet), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<CGebIfPageErfassungAusgabe>(sheet), {}));
  sheet.do_modal(owner);
  // S_OK says that the sheet was shown, not that something was saved; cancelling gives it too.
  // Callers learn of a stored record through `written`.
  return S_OK;
}

// ---- the folder

constexpr Ferovan::FolderColumn kColumns16[] = {
    {373, 0, 20},  {398, 0, 100}, {399, 2, 100}, {400, 2, 100}, {401, 2, 100}, {402, 2, 100},
    {404, 0, 100}, {403, 2, 100}, {405, 2, 100}, {406, 2, 100}, {407, 2, 100}, {408, 2, 100},
    {409, 2, 100}, {410, 2, 100}, {411, 2, 100}, {456, 2, 100}};
// The set without recording lacks 400 to 403, the three operating modes and the charge curve. The
// first number of an entry is its title text and also the key by which cell texts and sorting tell
// the columns apart.
constexpr Ferovan::FolderColumn kColumns12[] = {
    {373, 0, 20},  {398, 0, 100}, {399, 2, 100}, {404, 0, 100}, {405, 2, 100}, {406, 2, 100},
    {407, 2, 100}, {408, 2, 100}, {409, 2, 100}, {410, 2, 100}, {411, 2, 100}, {456, 2, 100}};
// Three icons per output type, computers first and printers after them; the order within each
// three is the same, so one offset serves both.
constexpr int kInterfaceIcons[] = {IDI_COMPUTER_OK, IDI_COMPUTER_CREATED, IDI_OTHER_STATE,
                                   IDI_PRINTER_OK,  IDI_PRINTER_CREATED,  IDI_OTHER_STATE};
constexpr Ferovan::MenuVerb kInterfaceVerbs[] = {
    {"new", ID_NEW_INTERFACE}, {"properties", ID_INTERFACE_PROPERTIES}, {"delete", ID_INTERFACE_DELETE}};

// Shared by all open folders of this kind. It refers to one of the two constant arrays above, so
// the view stays valid for the life of the module.
std::span<const Ferovan::FolderColumn> g_interface_columns = kColumns12;

std::string CellText(int title, const Record& r) {
  const auto& h = r.ifpar3;
  // Comes before the check of the output type, so an interface with neither a computer nor a
  // printer still shows its place while its other cells stay empty.
  if (title == 398) return InterfaceText(r, true);
  if (h.art != VS_IFART_COMPUTER && h.art != VS_IFART_DRUCKER) return {};
  const bool computer = h.art == VS_IFART_COMPUTER;
  auto betrieb = [](vs_ifbetrieb_t v) { return TextOf(FrvGetStringFromIfBetrieb, v); };
  switch (title) {
    case 373: return std::to_string(h.ifid);
    case 399: return TextOf(FrvGetStringFromIfArt, h.art);
    case 400: return betrieb(h.einzelzaehlung);
    // The dash marks settings that do not apply to a computer, whatever value the record holds.
    case 401: return computer ? "-" : betrieb(h.summenzaehlung);
    case 402: return computer ? "-" : betrieb(h.monatsreport);
    case 403: return TextOf(FrvGetStringFromGebKurve, h.kurve);
    case 404: return TextOf(FrvGetStringFromGebEzFormat, h.format);
    case 405: return TextOf(FrvGetStringFromIfAusgabe, h.gehend);
    case 406: return TextOf(FrvGetStringFromIfAusgabe, h.kommend);
    case 407: return TextOf(FrvGetStringFromIfUntGsp, h.untbilliggsp);
    case 408: return TextOf(FrvGetStringFromIfUntAmt, h.untalrnrdienst);
    case 409: return TextOf(FrvGetStringFromIfUntAmt, h.untalrnrprivat);
    case 410: return computer ? "-" : std::to_string(h.leerzeichen);
    case 411: return computer ? "-" : std::to_string(h.leerzeilen);
    case 456: return TextOf(FrvGetStringFromIfState, h.ifstate);
    default: return {};
  }
}

// The sort key of the "Interface" column: Ethernet first, module ports next, telephones last.
std::pair<int, std::string> InterfaceKey(const Record& r) {
  const auto& h = r.ifpar3;
  // The first part of the key ranks the port kinds, the second orders within one kind. Call
  // numbers are padded with zeros so that comparing text gives numeric order: 300 sorts before
  // 2104.
  if (h.typ == VS_IFTYP_EGV24)
    return {2, Printf("%012ld", std::strtol(frvifpar::CallNumber(r).c_str(), nullptr, 10))};
  if (h.typ == VS_IFTYP_ETHERNET)
    return {0, Printf("%s:%d", frvifpar::IpAddress(r).c_str(), static_cast<int>(h.port))};
  // Six digits each for frame and slot put 2/5 ("000002000005") before 10/1 ("000010000001"). The
  // kind's text comes last and separates the two lines of one module.
  return {1, Printf("%06d%06d", static_cast<int>(h.ra), static_cast<int>(h.eb)) + TextOf(FrvGetStringFromIfTyp, h.typ)};
}

// What the charge interface folder differs in from the application interface folder.
struct ChargeInterfaces {
  using Container = InterfaceContainer;
  static const ui::ModuleResources& module_resources() { return frvcharges::module_resources(); }
  static platform::TraceChannel trace_channel() { return frvcharges::trace_channel(); }
  static const char* class_name() { return "CGebIfFolder"; }
  static constexpr int kItemMenu = IDM_INTERFACE, kBackgroundMenu = IDM_INTERFACE_BACKGROUND;
  static constexpr unsigned kNewCommand = ID_NEW_INTERFACE, kPropertiesCommand = ID_INTERFACE_PROPERTIES,
                            kDeleteCommand = ID_INTERFACE_DELETE;
  static constexpr uint32_t kDefaultArt = 0, kDeleteBits = frvifpar::kPurposeCharges;
  static constexpr bool kEndSessions = false, kPropertiesForComputersOnly = false, kBackgroundWithoutVerbs = false;

  static LPITEMIDLIST make_item(uint32_t ifid) { return MakeInterfaceItem(ifid); }
  static uint32_t number(LPCITEMIDLIST item) { return InterfaceNumber(item); }
  static std::span<const Ferovan::FolderColumn> columns() { return g_interface_columns; }
  static std::span<const int> icons() { return kInterfaceIcons; }
  static std::span<const Ferovan::MenuVerb> verbs() { return kInterfaceVerbs; }
  static std::string cell_text(int title, const Record& r) { return CellText(title, r); }
  // Returns -1, 0 or 1. Numbers are compared as numbers, because as text "10" would come before
  // "9"; the remaining columns sort by the text the user sees.
  static int compare(int title, const Record& r, const Record& s) {
    auto order = [](const auto& p, const auto& q) { return p < q ? -1 : q < p ? 1
                                                                              : 0; };
    if (title == 373) return order(r.ifpar3.ifid, s.ifpar3.ifid);
    if (title == 398) return order(InterfaceKey(r), InterfaceKey(s));
    if (title == 410) return order(r.ifpar3.leerzeichen, s.ifpar3.leerzeichen);
    if (title == 411) return order(r.ifpar3.leerzeilen, s.ifpar3.leerzeilen);
    return order(CellText(title, r), CellText(title, s));
  }
  static Ferovan::ULONG attributes(auto&, LPCITEMIDLIST, Ferovan::ULONG requested) {
    // Every interface can be deleted and has properties, so the answer does not depend on the
    // item; attributes that were not asked for are not reported.
    return requested & (shell::SFGAO_CANDELETE | shell::SFGAO_HASPROPSHEET);
  }
  static HRESULT display_name(LPCITEMIDLIST folder, Ferovan::DWORD flags, const Record& r, shell::STRRET* name) {
    return ItemNameInFolder(folder, flags, std::to_string(r.ifpar3.ifid), name);
  }
  // The view state, kept apart for each column set.
  static HRESULT view_stream(uint32_t mode, com::IStream** out) {
    // Uses the same test as choose_columns, so saved column widths are read back for the set they
    // were saved with. Both places have to change together.
    return OpenViewStream({"Schnittstellen"}, Recording() ? "Erfassung" : "Drucker", mode, out);
  }
  static Record record_for_command(InterfaceContainer& container, uint32_t ifid) { return container.record(ifid); }
  static std::pair<std::string, std::string> delete_question(const Record& first) {
    char text[512];
    // Describes the first record given, without the line number: "(1/17)" rather than "(1/17 -
    // 2)".
    Ferovan::FormatResourceString(text, sizeof text, IDS_DELETE_QUESTION, InterfaceText(first, false));
    return {text, load(IDS_DELETE_CAPTION)};
  }
  static void deleted() {
    // The count is unsigned; without the test a deletion at 0 would wrap to a huge number, and the
    // sheet would then refuse each new interface as over the maximum.
    if (g_interface_count) --g_interface_count;
  }
  static HRESULT run_sheet(HWND owner, const Record& record, frvifpar::Written written) {
    return RunInterfaceSheet(owner, record, std::move(written));
  }
  static void choose_columns() {
    // Has to run before the columns are asked for, and again after the recording setting changes;
    // until then the previous set stays in use.
    g_interface_columns = Recording() ? std::span<const Ferovan::FolderColumn>(kColumns16)
                                      : std::span<const Ferovan::FolderColumn>(kColumns12);
  }
};

using CGebIfFolder = frvifpar::InterfaceFolder<ChargeInterfaces>;

}  // namespace

// Opens the sheet outside the folder. The empty callback is allowed because the sheet tests it
// before each call; no folder is told of the change this way.
HRESULT ShowInterfaceSheet(ui::Handle owner, const Record& record) { return RunInterfaceSheet(owner, record, {}); }

HRESULT CreateInterfaceFolder(LPCITEMIDLIST list, REFIID riid, void** ppv) {
  return CGebIfFolder::Make(list, false, riid, ppv);
}

}  // namespace frvcharges
