// The central DECT data sheet (read in four record generations, written back with the newest
// interface the server offers) and the read-only download-over-air status sheet.
#include <algorithm>
#include <cstring>
#include <memory>

#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "folders.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/session.h"
#include "frvtools/sysparams.h"
#include "frvtools/system.h"
#include "frvtools/telvo_for.h"
#include "platform/bytes.h"
#include "radio.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/property_sheet.h"

namespace frvradio {

namespace com = platform::com;
namespace ui = platform::ui;
using com::ComError;
using com::ComPtr;
using com::S_OK;

namespace {

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }

// ---- the central DECT data record, kept in the vs_dectinfo4_t layout

constexpr size_t kSystemName = 64, kSystemNameWidth = 12, kNoAutoDownload = 76;
// The flags tell which fields of a record are filled. kFlagsLater covers bits 13 to 15, so
// clearing it leaves the bits for the system name (11) and auto-download (12) alone.
constexpr uint32_t kFlagSystemName = 0x800, kFlagNoAutoDownload = 0x1000, kFlagsLater = 0xE000;

// Each record generation contains the one before as a member, so the common fields are reached the
// same way whichever interface delivered them.
vs_dectinfo2_t& two(vs_dectinfo4_t& r) { return r.dectinfo3.dectinfo2; }
const vs_dectinfo2_t& two(const vs_dectinfo4_t& r) { return r.dectinfo3.dectinfo2; }

// The server's central DECT data interfaces, each of which may be missing.
struct DataService {
  // Declared first, so it is opened before the interfaces are asked for and destroyed after their
  // pointers, members being destroyed in reverse order.
  frvtools::TelvoSession session;
  ComPtr<telvo::ITelvo12> t12;
  ComPtr<telvo::ITelvo11> t11;
  ComPtr<telvo::ITelvo3> t3;
  DataService() {
    // The results are not looked at: an interface the server lacks is no error here, its pointer
    // just stays empty, and read_record and write_record choose by that.
    frvtools::TelvoFor(session.telvo(), &t12);
    frvtools::TelvoFor(session.telvo(), &t11);
    frvtools::TelvoFor(session.telvo(), &t3);
  }
};

// Takes the newest interface present and fits its answer into the newest layout. What an older
// record lacks stays zero from the initialisation, and the flags are adjusted so that the page can
// tell a missing field from one that is really zero.
vs_dectinfo4_t read_record(DataService& s) {
  vs_dectinfo4_t r{};
  if (s.t12) {
    vs_dectinfo4_t* a = nullptr;
    return frvtools::take_block(s.t12->dectinfo4_get(&a), a);
  }
  if (s.t11) {
    vs_dectinfo3_t* a = nullptr;
    r.dectinfo3 = frvtools::take_block(s.t11->dectinfo3_get(&a), a);
    two(r).flags &= ~kFlagsLater;
    return r;
  }
  if (s.t3) {
    vs_dectinfo2_t* a = nullptr;
    two(r) = frvtools::take_block(s.t3->dectinfo2_get(&a), a);
    // Sets bits 0 to 10. Bits 11 and 12 stay clear, so the page shows neither a system name nor an
    // auto-download choice from this record.
    two(r).flags = 0x7FF;
    return r;
  }
  vs_dectinfo_t* a = nullptr;
  const vs_dectinfo_t one = frvtools::take_block(s.session.telvo()->dectinfo_get(&a), a);
  // Guards the copy below, which relies on the oldest record having the same layout as the start
  // of vs_dectinfo2_t. Should its size change, the build stops here.
  static_assert(sizeof one == 44);
  std::memcpy(&two(r), &one, sizeof one);
  // Set after the copy, so this value stands whatever the copied bytes held: bits 0 to 6 for the
  // oldest record.
  two(r).flags = 0x7F;
  return r;
}

// Tests the interfaces in the same order as read_record, so with the same DataService a record
// goes back through the interface it came from. Each branch sends a local copy, since the set
// calls take a writable record and the caller's must stay as it is. The record the server answers
// with is not used.
void write_record(DataService& s, const vs_dectinfo4_t& record) {
  if (s.t12) {
    vs_dectinfo4_t in = record;
    vs_dectinfo4_t* a = nullptr;
    frvtools::take_block(s.t12->dectinfo4_set(&in, &a), a);
    return;
  }
  if (s.t11) {
    vs_dectinfo3_t in = record.dectinfo3;
    in.dectinfo2.flags &= ~kFlagsLater;
    vs_dectinfo3_t* a = nullptr;
    frvtools::take_block(s.t11->dectinfo3_set(&in, &a), a);
    return;
  }
  if (s.t3) {
    vs_dectinfo2_t in = two(record);
    in.flags &= ~kFlagsLater;
    vs_dectinfo2_t* a = nullptr;
    frvtools::take_block(s.t3->dectinfo2_set(&in, &a), a);
    return;
  }
  vs_dectinfo_t in{};
  // Copies only the leading bytes that the oldest record has, the reverse of the copy in
  // read_record.
  std::memcpy(&in, &two(record), sizeof in);
  vs_dectinfo_t* a = nullptr;
  frvtools::take_block(s.session.telvo()->dectinfo_set(&in, &a), a);
}

// The field need not end in a zero byte: a 12-byte name that fills its field is returned whole, a
// shorter one up to its first zero.
std::string fixed(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

// Clears the whole field first, so nothing of a longer old text remains. Text beyond the width is
// cut, and text of exactly the width gets no terminator, which fixed() allows for.
void put_fixed(char* field, size_t width, const std::string& text) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), std::min(width, text.size()));
}

// A failure becomes an exception, so no caller takes the initial 0 for a limit the server gave.
unsigned sysparam(vs_sysparam_t which) {
  unsigned value = 0;
  const HRESULT hr = frvtools::as_com_error([&] { return FrvGetTelvoSysParam(which, &value); });
  if (com::FAILED(hr)) throw FrvComError::from_thread(hr);
  return value;
}

// Keeps the user's values in its own members: on_init_dialog fills them from record_,
// do_data_exchange moves them to and from the controls, and on_apply puts them into a new record.
// record_ refers to the caller's variable, which must therefore outlive the page.
class CDataPage : public ui::PropertyPage {
 public:
  explicit CDataPage(vs_dectinfo4_t& record) : PropertyPage(own(), IDD_DATA), record_(record) {}

 protected:
  bool on_init_dialog() override {
    ac_ = fixed(two(record_).ac.ac, sizeof two(record_).ac.ac);
    if (two(record_).flags & kFlagSystemName)
      system_name_ = fixed(reinterpret_cast<const char*>(&record_) + kSystemName, kSystemNameWidth);
    encryption_ = two(record_).encryption != 0;
    easy_setup_ = two(record_).easy_pp_setup != 0;
    easy_enrolment_ = two(record_).easy_pp_enrolement != 0;
    no_autodownload_ =
        (two(record_).flags & kFlagNoAutoDownload) && platform::get_u32(&record_, kNoAutoDownload) != 0;
    // The members have to be filled before this call and the controls read after it: check_state
    // below asks the control, not easy_setup_.
    const bool done = PropertyPage::on_init_dialog();
    const auto type = two(record_).decttyp;
    const bool enrolment = type == VS_DECTTYP_DN2 || type == VS_DECTTYP_DNIP;
    enable(IDC_EASY_SETUP, enrolment);
    // Easy enrolment needs both a system type that supports it and easy setup switched on;
    // on_command keeps the second half of that rule while the user clicks.
    enable(IDC_EASY_ENROLMENT, enrolment && check_state(IDC_EASY_SETUP) != 0);
    unsigned long version = 10;
    try {
      try {
        version = frvtools::telvo_version();
      } catch (const ComError&) {
        // An unknown version counts as 10, which hides the three controls that need version 11 and
        // shows no message. Only a failed system parameter reaches the outer handler and is
        // reported.
        version = 10;
      }
      // The server's limit may be larger than the field: a limit of 20 still allows only 12
      // characters, so put_fixed has nothing to cut.
      if (version >= 11) limit_text(IDC_SYSTEMNAME, std::min<size_t>(sysparam(VS_SYSPARAM_MAX_DECT_SYSNAME_LEN),
                                                                      kSystemNameWidth));
      for (int id : {IDC_SYSTEMNAME_LABEL, IDC_SYSTEMNAME, IDC_NO_AUTODOWNLOAD}) show(id, version >= 11);
    } catch (const ComError& e) {
      FrvReportError(0, e);
    }
    // Set last, because filling the controls can itself raise change notifications, and on_command
    // would then mark an untouched page as modified.
    ready_ = true;
    return done;
  }

  void do_data_exchange(ui::DataExchange& dx) override {
    std::string type_text;
    switch (two(record_).decttyp) {
      case VS_DECTTYP_DN1: type_text = ui::load_string(IDS_DECTTYP_DN1); break;
      case VS_DECTTYP_DN2: type_text = ui::load_string(IDS_DECTTYP_DN2); break;
      case VS_DECTTYP_DNIP: type_text = ui::load_string(IDS_DECTTYP_DNIP); break;
      default: break;
    }
    // These texts are for display: they live in locals, so whatever the exchange brings back on
    // saving is dropped. An unknown system type leaves its text empty.
    std::string emc = fixed(two(record_).emc.emc, sizeof two(record_).emc.emc);
    std::string pabxid = std::to_string(two(record_).pabxid);
    std::string park = fixed(two(record_).park.park, sizeof two(record_).park.park);
    dx.text(IDC_DECTTYP, type_text);
    dx.text(IDC_EMC, emc);
    dx.text(IDC_PABXID, pabxid);
    dx.text(IDC_PARK, park);
    dx.text(IDC_SYSTEMNAME, system_name_);
    dx.check(IDC_ENCRYPTION, encryption_);
    dx.check(IDC_EASY_SETUP, easy_setup_);
    dx.check(IDC_EASY_ENROLMENT, easy_enrolment_);
    dx.check(IDC_NO_AUTODOWNLOAD, no_autodownload_);
    exchange_ac(dx);
  }

  bool on_command(int id, unsigned code) override {
    if (!ready_) return false;
    if ((id == IDC_AC || id == IDC_SYSTEMNAME) && code == ui::EN_CHANGE) set_modified();
    if ((id == IDC_ENCRYPTION || id == IDC_EASY_ENROLMENT || id == IDC_NO_AUTODOWNLOAD) && code == ui::BN_CLICKED)
      set_modified();
    if (id == IDC_EASY_SETUP && code == ui::BN_CLICKED) {
      const bool on = check_state(IDC_EASY_SETUP) != 0;
      // Switching easy setup off also clears easy enrolment, so the page cannot save enrolment
      // without setup. Switching it on only makes the box available.
      if (!on) set_check(IDC_EASY_ENROLMENT, 0);
      enable(IDC_EASY_ENROLMENT, on);
      set_modified();
    }
    return false;
  }

  // Reads the record afresh, puts the page's values in and writes it. A failed write is shown
  // and keeps the sheet open with the page modified, so OK or Apply can try again.
  bool on_apply() override {
    try {
      FrvEnsureSystemConnection();
      DataService service;
      // Fields that the page does not edit thus keep the server's present values, not those from
      // when the sheet was opened.
      vs_dectinfo4_t fresh = read_record(service);
      put_fixed(two(fresh).ac.ac, sizeof two(fresh).ac.ac, ac_);
      two(fresh).encryption = static_cast<vs_bool_t>(encryption_ ? 1 : 0);
      two(fresh).easy_pp_setup = static_cast<vs_bool_t>(easy_setup_ ? 1 : 0);
      two(fresh).easy_pp_enrolement = static_cast<vs_bool_t>(easy_enrolment_ ? 1 : 0);
      platform::put_u32(&fresh, kNoAutoDownload, no_autodownload_ ? 1 : 0);
      put_fixed(reinterpret_cast<char*>(&fresh) + kSystemName, kSystemNameWidth, system_name_);
      write_record(service, fresh);
      service.session.end();
      // Reached only when both the write and the end of the session have succeeded, so a failed
      // attempt leaves the old record in place.
      record_ = fresh;
      return true;
    } catch (const ComError& e) {
      FrvReportError(sheet() ? sheet()->handle() : 0, e);
      return false;
    } catch (com::HRESULT hr) {
      FrvReportError(sheet() ? sheet()->handle() : 0, ComError(hr));
      return false;
    }
  }

 private:
  void exchange_ac(ui::DataExchange& dx) {
    // The limits are asked for on loading and on saving. If either call fails, both fall back to
    // 8: a minimum of 4 already read is dropped when the maximum cannot be had.
    unsigned minimum = 8, maximum = 8;
    try {
      minimum = sysparam(VS_SYSPARAM_MIN_AC_LEN);
      maximum = sysparam(VS_SYSPARAM_MAX_AC_LEN);
    } catch (const ComError& e) {
      FrvReportError(0, e);
      minimum = maximum = 8;
    }
    dx.prepare(IDC_AC);
    if (!dx.saving()) {
      set_text(IDC_AC, ac_);
      limit_text(IDC_AC, maximum);
      return;
    }
    std::string typed = text(IDC_AC).substr(0, 199);
    // With a minimum of 8, "1234567" is refused with a message naming the 8. No return follows
    // dx.fail(), so keeping a refused text out of ac_ rests on fail() leaving the function.
    if (typed.size() < minimum) {
      char message[512] = {};
      Ferovan::FormatResourceString(message, sizeof message, IDS_AC_TOO_SHORT, static_cast<int>(minimum));
      ui::message_box(handle(), message, caption(), ui::MB_OK | ui::MB_ICONWARNING);
      dx.fail();
    }
    if (!std::all_of(typed.begin(), typed.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      ui::message_box(handle(), ui::load_string(IDS_DIGITS_ONLY), caption(), ui::MB_OK | ui::MB_ICONWARNING);
      dx.fail();
    }
    ac_ = typed;
  }

  vs_dectinfo4_t& record_;
  std::string ac_, system_name_;
  int encryption_ = 0, easy_setup_ = 0, easy_enrolment_ = 0, no_autodownload_ = 0;
  bool ready_ = false;
};

// ---- download over the air

class CDoaPage : public ui::PropertyPage {
 public:
  CDoaPage() : PropertyPage(own(), IDD_DOA) {}

  // Reads the record in its own session and fills the fields; a failure is shown, the fields
  // filled so far keep their texts.
  void Refresh() {
    try {
      FrvEnsureSystemConnection();
      // Asks for ITelvo11, the oldest interface that the page can read from; ITelvo15 is then
      // tried on the same session.
      frvtools::TelvoSession session(0, telvo::ITelvo11::iid);
      ComPtr<telvo::ITelvo15> t15;
      vs_doainfo2_t record{};
      const bool later = frvtools::TelvoFor(session.telvo(), &t15) == S_OK;
      if (later) {
        vs_doainfo2_t* a = nullptr;
        record = frvtools::take_block(t15->doainfo2_get(&a), a);
      } else {
        auto t11 = session.as<telvo::ITelvo11>();
        vs_doainfo_t* a = nullptr;
        // Brought into the newer layout, so the offsets below hold for both interfaces.
        record = WidenDoaRecord(frvtools::take_block(t11->doainfo_get(&a), a));
      }
      // The record is read by byte position: eight counters of 4 bytes fill 0 to 31, the version
      // text 32 to 95, then come the status at 96 and the error at 100.
      const uint32_t status = platform::get_u32(&record, 96), error = platform::get_u32(&record, 100);
      char buffer[201] = {};
      // For status 4 the error's text is shown in place of the status text; for other values the
      // error is not looked at.
      if (status == 4)
        FrvGetStringFromDmError(buffer, sizeof buffer, static_cast<vs_dmerror_t>(error));
      else
        FrvGetStringFromDmStatus(buffer, sizeof buffer, static_cast<vs_dmstatus_t>(status));
      set_text(IDC_DOA_STATUS, buffer);
      const std::string version = fixed(reinterpret_cast<const char*>(&record) + 32, 64);
      // Only the newer interface's text is split at its brackets; the older one's is shown
      // unchanged.
      set_text(IDC_DOA_VERSION, later ? SplitVersions(version) : version);
      // The order is that of the counters in the record, entry i being read at byte 4 * i:
      // IDC_DOA_BARRED, at index 4, comes from byte 16. Reordering the list would put numbers into
      // the wrong fields.
      const int counters[] = {IDC_DOA_CAPABLE, IDC_DOA_UPTODATE, IDC_DOA_WAITING,     IDC_DOA_ACTIVE,
                              IDC_DOA_BARRED,  IDC_DOA_INVALID,  IDC_DOA_UNREACHABLE, IDC_DOA_DISCONNECTED};
      for (size_t i = 0; i < std::size(counters); ++i)
        set_text(counters[i], std::to_string(platform::get_u32(&record, i * 4)));
      session.end();
    } catch (const ComError& e) {
      FrvReportError(0, e);
    } catch (com::HRESULT hr) {
      FrvReportError(0, ComError(hr));
    }
  }

  // "[1.2][1.3]" gives the lines "1.2" and "1.3"; text outside the brackets is dropped, an open
  // segment at the end is kept when it is not empty.
  static std::string SplitVersions(const std::string& text) {
    std::string out, segment;
    bool open = false;
    auto store = [&] {
      // The line break goes in front of a segment and only when there is text already. "[a][][b]"
      // therefore keeps an empty middle line, while the empty segment in "[][a]" leaves no trace.
      if (!out.empty()) out += "\r\n";
      out += segment;
      segment.clear();
    };
    for (char c : text) {
      if (c == '[') {
        open = true;
        // A second opening bracket starts the segment again, so "[1[2]" gives only "2".
        segment.clear();
      } else if (c == ']') {
        if (open) store();
        open = false;
      } else if (open) {
        segment += c;
      }
    }
    if (open && !segment.empty()) store();
    return out;
  }

 protected:
  bool on_init_dialog() override {
    const bool done = PropertyPage::on_init_dialog();
    // Comes after the base call because Refresh writes straight into the page's controls.
    Refresh();
    return done;
  }
  bool on_command(int id, unsigned code) override {
    if (id == IDC_DOA_REFRESH && code == ui::BN_CLICKED) Refresh();
    return false;
  }
};

}  // namespace

// Reads the record before any window opens, so a failure shows a message and no sheet. S_OK is
// returned then too, since the user has been told already. The session ends before the sheet
// appears; on_apply opens another one for writing.
HRESULT ShowCentralDataSheet(ui::Handle owner) {
  ui::ModuleScope scope(module_resources());
  vs_dectinfo4_t record{};
  try {
    FrvEnsureSystemConnection();
    DataService service;
    record = read_record(service);
    service.session.end();
  } catch (const ComError& e) {
    FrvReportError(owner, e);
    return S_OK;
  } catch (com::HRESULT hr) {
    FrvReportError(owner, ComError(hr));
    return S_OK;
  }
  ui::PropertySheet sheet(ui::load_string(IDS_CENTRAL_DATA));
  sheet.add_page(ui::make_page_handle(std::make_unique<CDataPage>(record), {}));
  // Modal, so the local record that the page refers to lives until the sheet is closed.
  sheet.do_modal(owner);
  return S_OK;
}

// Reads nothing itself: the page fetches its data when it is initialised, so a failure is reported
// with the sheet already being set up.
HRESULT ShowDoaSheet(ui::Handle owner) {
  ui::ModuleScope scope(module_resources());
  ui::PropertySheet sheet(ui::load_string(IDS_DOA));
  sheet.add_page(ui::make_page_handle(std::make_unique<CDoaPage>(), {}));
  sheet.do_modal(owner);
  return S_OK;
}

// Makes the splitting reachable from outside, as CDoaPage itself is local to this source.
std::string SplitDoaVersions(const std::string& text) { return CDoaPage::SplitVersions(text); }

}  // namespace frvradio
