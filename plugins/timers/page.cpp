// The timer sheet and its page (template 184): the timer's limits read with zeitinfo_default when
// the page opens, the value checked against them in milliseconds (both bounds exclusive), and
// the record written with zeitinfo_set on OK and Apply. A refused value or a failed write writes
// nothing more and keeps the sheet open with the page modified.
#include <cstdlib>
#include <memory>
#include <string>

#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/record_sheet.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/feature_tables.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "timers.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/property_sheet.h"

namespace frvtimers {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }

// Arguments left out are passed as empty texts, so one helper serves strings with one to three
// placeholders. The result has to fit the 400-byte buffer.
std::string Format(int id, const std::string& a, const std::string& b = {}, const std::string& c = {}) {
  char text[400] = {};
  Ferovan::FormatResourceString(text, sizeof text, id, a, b, c);
  return text;
}

// The audio labels have consecutive ids for groups 0 to 3. A group without a label here gives an
// empty text, not an error.
std::string GroupLabel(vs_zeiten_t timer) {
  const int group = FrvGetZeitregister(timer);
  if (group >= 0 && group <= 3) return ui::load_string(IDS_GROUP_AUDIO + group);
  if (group == 5) return ui::load_string(IDS_GROUP_VTEL);
  if (group == 6) return ui::load_string(IDS_GROUP_CALLDATA);
  return {};
}

std::string NumberText(vs_zeiten_t timer) {
  char text[200] = {};
  FrvGetNrStringFromZeit(text, sizeof text, timer);
  return text;
}

std::string TimerText(vs_zeiten_t timer) {
  char text[200] = {};
  FrvGetStringFromAnlagenZeit(text, sizeof text, timer);
  return text;
}

// The unit of `text`, or false when the text names no unit.
bool UnitOf(const std::string& text, vs_zeiteinheit_t& unit) {
  // The converter's answer is turned back into text and compared, so a text that merely falls back
  // to some unit is not accepted. `unit` is overwritten even when the result is false.
  unit = FrvGetZeiteinheitFromString(text.c_str());
  return !text.empty() && UnitText(unit) == text;
}

// The product is 32-bit unsigned and would wrap above 71582 minutes. The page's four-character
// input stays far below that: 9999 minutes are 599940000 ms. Any unit other than seconds and
// minutes counts as milliseconds.
uint32_t Milliseconds(uint32_t value, vs_zeiteinheit_t unit) {
  if (unit == VS_ZEIT_SEC) return value * 1000u;
  if (unit == VS_ZEIT_MIN) return value * 60000u;
  return value;
}

// The format must hold exactly one int conversion. "<%6d" with 30 gives "<", four spaces and "30",
// which keeps the limits right-aligned to six places.
std::string Padded(const char* format, unsigned value) {
  char text[32];
  std::snprintf(text, sizeof text, format, static_cast<int>(value));
  return text;
}

// The record the folder holds is the binding's read copy.
struct HeldTimer {
  bool operator()(const vs_zeitinfo_t& held, vs_zeitinfo_t& read) const {
    read = held;
    return true;
  }
};

// Writes the record, also when it is unchanged; a failed call and a refusal are shown.
struct WriteTimer {
  bool operator()(const vs_zeitinfo_t&, const vs_zeitinfo_t& edited) const {
    vs_zeitinfo_t record = edited;
    // Starts as a refusal, so a call that succeeds but returns no answer is treated as not
    // written.
    vs_bool_t answer = vs_bool_false;
    ui::WaitCursor wait;
    const bool called = frvtools::reported_session<telvo::ITelvo2>(trace_channel(), 0, [&](telvo::ITelvo2* t2) {
      vs_bool_t* out = nullptr;
      const HRESULT hr = t2->zeitinfo_set(&record, &out);
      // Takes over the returned memory before check_call, which may leave by an exception.
      Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> free(out);
      frvtools::check_call(hr);
      if (out) answer = *out;
    });
    // A failed call ends here without the message below, which is meant for a system that answered
    // but refused the record.
    if (!called) return false;
    if (answer == vs_bool_false) {
      ui::message_box(0, ui::load_string(IDS_NOT_WRITTEN), ui::load_string(IDS_INPUT_ERROR),
                      ui::MB_OK | ui::MB_ICONERROR);
      return false;
    }
    return true;
  }
};

using TimerBinding = vspi::VspiImpl<vs_zeitinfo_t, vs_zeitinfo_t, HeldTimer, WriteTimer, HeldTimer>;

// The limits come from the service when the page opens; value_ and unit_ mirror the two input
// controls. A checked input goes to the shared binding, from which the sheet writes it.
class CZeitenPage final : public ui::PropertyPage {
 public:
  // The record is copied out of the binding at construction, so record_ keeps its type and opening
  // value however often Apply changes the binding.
  explicit CZeitenPage(TimerBinding& binding)
      : PropertyPage(own(), IDD_TIMER), binding_(binding), record_(*binding.Get(false)) {}

 protected:
  bool on_init_dialog() override {
    bool read = false;
    {
      ui::WaitCursor wait;
      read = frvtools::reported_session<telvo::ITelvo2>(trace_channel(), 0, [&](telvo::ITelvo2* t2) {
        vs_zeiten_t type = record_.ttype;
        vs_zeitinfodef_t* out = nullptr;
        const HRESULT hr = t2->zeitinfo_default(&type, &out);
        Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> free(out);
        frvtools::check_call(hr);
        // If the call returns no record, the limits stay zero. CheckRange then accepts nothing,
        // since no value lies strictly between 0 and 0.
        if (out) limits_ = *out;
      });
    }
    if (!read) {
      // Without limits no input could be checked, so the sheet closes as if cancelled.
      sheet()->end_sheet(ui::IDCANCEL);
      return false;
    }
    set_text(IDC_GROUP, GroupLabel(record_.ttype));
    set_text(IDC_TITLE, Format(IDS_TITLE, NumberText(record_.ttype), TimerText(record_.ttype)));
    set_icon(IDC_ICON, own(), FrvIsImportantZeit(record_.ttype) ? IDI_IMPORTANT : IDI_OTHER);
    // Offers the units that lie between those of the two limits. A minimum in milliseconds and a
    // maximum in seconds give seconds and milliseconds but not minutes. The comparison with
    // VS_ZEIT_SEC depends on the numeric order of the units.
    if (limits_.tmaxunit == VS_ZEIT_MIN) ctl(IDC_UNIT).add_string(UnitText(VS_ZEIT_MIN));
    if (limits_.tminunit <= VS_ZEIT_SEC && (limits_.tmaxunit == VS_ZEIT_SEC || limits_.tmaxunit == VS_ZEIT_MIN))
      ctl(IDC_UNIT).add_string(UnitText(VS_ZEIT_SEC));
    if (limits_.tminunit == VS_ZEIT_MS) ctl(IDC_UNIT).add_string(UnitText(VS_ZEIT_MS));
    limit_text(IDC_VALUE, 4);
    value_ = std::to_string(static_cast<int>(record_.tvalue));
    // Uses UnitText even for a value of 1, because the list entries are made with it and UnitOf
    // recognises no singular text.
    unit_ = UnitText(record_.tunit);
    set_text(IDC_DEF_VALUE, std::to_string(static_cast<int>(limits_.tdefvalue)));
    set_text(IDC_DEF_UNIT, UnitTextFor(limits_.tdefvalue, limits_.tdefunit));
    set_text(IDC_MAX_VALUE, Padded("<%6d", limits_.tmaxvalue));
    set_text(IDC_MAX_UNIT, UnitTextFor(limits_.tmaxvalue, limits_.tmaxunit));
    set_text(IDC_MIN_VALUE, Padded(">%6d", limits_.tminvalue));
    set_text(IDC_MIN_UNIT, UnitTextFor(limits_.tminvalue, limits_.tminunit));
    // A dependency type of 0 means that the limit does not depend on another timer.
    const bool upper = limits_.tmaxdependtype != 0, lower = limits_.tmindependtype != 0;
    show(IDC_NO_DEPENDENCY, !upper && !lower);
    Dependency(upper, limits_.tmaxdependtype, IDC_UPPER, IDC_UPPER_LABEL);
    Dependency(lower, limits_.tmindependtype, IDC_LOWER, IDC_LOWER_LABEL);
    const bool ok = PropertyPage::on_init_dialog();
    // Set last, so that change messages caused by filling the controls do not mark the page as
    // modified.
    ready_ = true;
    return ok;
  }

  // The checked value goes into the binding's edited copy (the sheet writes it).
  void do_data_exchange(ui::DataExchange& dx) override {
    dx.text(IDC_VALUE, value_);
    dx.cb_string(IDC_UNIT, unit_);
    // The same function fills the controls and reads them back; checking and storing belong to the
    // reading direction alone.
    if (!dx.saving()) return;
    // Nothing after this call tests for a refusal, so the code relies on dx.fail() leaving the
    // exchange. If it returned, the refused value would reach binding_.Set.
    CheckRange(dx);
    vs_zeiteinheit_t unit{};
    UnitOf(unit_, unit);
    vs_zeitinfo_t edited = record_;
    edited.tvalue = static_cast<u_int>(std::atoi(value_.c_str()));
    edited.tunit = unit;
    binding_.Set(edited);
  }

  bool on_command(int id, unsigned code) override {
    if (!ready_) return false;
    if ((id == IDC_VALUE && code == ui::EN_CHANGE) || (id == IDC_UNIT && code == ui::CBN_SELCHANGE)) {
      set_modified();
      return true;
    }
    if (id == IDC_DEFAULT && code == ui::BN_CLICKED) {
      value_ = std::to_string(static_cast<int>(limits_.tdefvalue));
      unit_ = UnitText(limits_.tdefunit);
      // Writing the default into the controls raises the same change messages as typing. They are
      // ignored meanwhile, and the page is marked modified once afterwards.
      ready_ = false;
      update_data(false);
      ready_ = true;
      set_modified();
      return true;
    }
    return false;
  }

 private:
  // Either fills the text with group, number and name of the other timer, or hides the text
  // together with its label.
  void Dependency(bool present, vs_zeiten_t timer, int text, int label) {
    if (present) {
      set_text(text, Format(IDS_DEPENDENCY, GroupLabel(timer), NumberText(timer), TimerText(timer)));
    } else {
      show(text, false);
      show(label, false);
    }
  }

  void Refuse(ui::DataExchange& dx, const std::string& message) {
    // The value field is named before the message and the failure, also when the unit is at fault.
    // The message must come before fail(), which ends the exchange.
    dx.prepare(IDC_VALUE);
    ui::message_box(handle(), message, ui::load_string(IDS_INPUT_ERROR), ui::MB_OK | ui::MB_ICONERROR);
    dx.fail();
  }

  // Accepted when minimum < value < maximum, all three in milliseconds as unsigned numbers; a
  // unit text that names no unit is refused.
  void CheckRange(ui::DataExchange& dx) {
    vs_zeiteinheit_t unit{};
    if (!UnitOf(unit_, unit)) Refuse(dx, ui::load_string(IDS_NO_UNIT));
    // Text without leading digits reads as 0 and is refused as too small, because even a minimum
    // of 0 is exclusive.
    const uint32_t value = Milliseconds(static_cast<uint32_t>(std::atoi(value_.c_str())), unit);
    const uint32_t minimum = Milliseconds(limits_.tminvalue, limits_.tminunit);
    const uint32_t maximum = Milliseconds(limits_.tmaxvalue, limits_.tmaxunit);
    // With limits of 1 second and 2 minutes the bounds are 1000 and 120000 ms: 1 second is
    // refused, 1001 ms and 119 seconds pass, and 120 seconds are refused. The messages name a
    // limit in its own unit, not in milliseconds.
    if (value <= minimum) {
      char text[400] = {};
      Ferovan::FormatResourceString(text, sizeof text, IDS_TOO_SMALL, static_cast<int>(limits_.tminvalue),
                                    UnitTextFor(limits_.tminvalue, limits_.tminunit));
      Refuse(dx, text);
    }
    if (value >= maximum) {
      char text[400] = {};
      Ferovan::FormatResourceString(text, sizeof text, IDS_TOO_LARGE, static_cast<int>(limits_.tmaxvalue),
                                    UnitTextFor(limits_.tmaxvalue, limits_.tmaxunit));
      Refuse(dx, text);
    }
  }

  TimerBinding& binding_;
  const vs_zeitinfo_t record_;  // as the folder holds it: the type and the limits' key
  vs_zeitinfodef_t limits_{};
  std::string value_, unit_;
  bool ready_ = false;
};

// Writes the record after every OK and Apply whose checks passed and then tells `written`; a
// failed or refused write keeps the sheet open and its page modified.
class CZeitenSheet final : public Ferovan::RecordSheet<TimerBinding> {
 public:
  CZeitenSheet(std::string caption, TimerBinding& binding, std::function<void(const vs_zeitinfo_t&)> written)
      : RecordSheet(std::move(caption), binding), written_(std::move(written)) {}

 protected:
  bool on_applied() override {
    // The base class writes first. The callback follows a successful write only, so the list never
    // shows a value the system refused.
    if (!RecordSheet::on_applied()) return false;
    if (written_) written_(*binding().Get(false));
    return true;
  }

 private:
  std::function<void(const vs_zeitinfo_t&)> written_;
};

}  // namespace

int RunTimerSheet(ui::Handle owner, const vs_zeitinfo_t& record,
                  const std::function<void(const vs_zeitinfo_t&)>& written) {
  ui::ModuleScope scope(module_resources());
  // Declared before the sheet and so destroyed after it; the sheet and its page both work on this
  // binding by reference.
  TimerBinding binding;
  binding.Init(record, true);
  CZeitenSheet sheet(ui::load_string(IDS_SHEET_CAPTION), binding, written);
  sheet.add_page(ui::make_page_handle(std::make_unique<CZeitenPage>(binding), {}));
  // Apply may have written the record even if the sheet is then cancelled, so a caller learns of
  // changes through `written`, not from this result.
  return sheet.do_modal(owner);
}

}  // namespace frvtimers
