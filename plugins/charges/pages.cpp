/*
 * Shows and edits the charge settings of the telephone system in modal property sheets. The
 * Show...Sheet functions build the pages. Each page reads its records when it opens, checks typed
 * numbers in do_data_exchange and writes in on_apply, which therefore relies on the exchange
 * having run first. The general, terminal and charge-call pages save through the shared
 * CGebAlgData holder; the central and format pages write their own records and ask the holder only
 * for the recording type. The interface version decides which controls, fields and calls a page
 * uses.
 */
#include "pages.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "charge_data.h"
#include "charges.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "frvtools/telvo_for.h"
#include "platform/com/runtime.h"
#include "service.h"
#include "ui/data_exchange.h"
#include "ui/dialog.h"
#include "ui/host.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"

namespace frvcharges {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using com::S_OK;
using frvtools::check_call;
using namespace telvo;

namespace {

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }
// No module is named here, so the caller needs a ModuleScope in force; the Show...Sheet functions
// set one up before they load any text.
std::string load(int id) { return ui::load_string(id); }

// Opens a session for this one read and passes failures on as ComError. The qualified name in the
// call is needed: an unqualified one would find this one-argument function first and stop there.
vs_lminfo_t ReadFeature(vs_lm_t lm) {
  ui::WaitCursor wait;
  frvtools::TelvoSession session;
  return frvcharges::ReadFeature(session.telvo(), lm);
}

// The record is taken by value because the call wants the address of a modifiable one. A failure
// leaves as ComError, and ApplyFeatureCheck turns it into a report.
void WriteFeature(vs_lminfo_t record) {
  ui::WaitCursor wait;
  frvtools::TelvoSession session;
  frvtools::TaskBlock<vs_bool_t> ok;
  check_call(session.telvo()->lminfo_set(&record, ok.out()));
}

// Writes `feature` switched as check box `id` of `page` stands, when that differs: true (and
// `feature` as written) when nothing was to write or the system took it; false after a reported
// failure, so that the sheet stays open.
bool ApplyFeatureCheck(const ui::PropertyPage& page, int id, vs_lminfo_t& feature) {
  const vs_bool_t on = page.check_state(id) == 1 ? vs_bool_true : vs_bool_false;
  if (on == feature.enabled) return true;
  // The change is made on a copy, so after a failed write `feature` still holds the system's state
  // and the next Apply sees the difference again.
  vs_lminfo_t changed = feature;
  changed.enabled = on;
  try {
    WriteFeature(changed);
  } catch (const com::ComError& e) {
    frvtools::report_failure(trace_channel(), page.handle(), e);
    return false;
  }
  feature = changed;
  return true;
}

// The text of `id` read as a whole number of digits only; nothing for any other text.
std::optional<uint32_t> Digits(const std::string& text) {
  // Nine digits are the limit because 999999999 still fits in 32 bits, so stoul can neither
  // overflow nor throw after the digit check. "007" gives 7; an empty text, "-1" and "1.5" give
  // nothing.
  if (text.empty() || text.size() > 9) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  return static_cast<uint32_t>(std::stoul(text));
}

// The data exchange's integer check: a text that is no whole number is refused with a message.
uint32_t ExchangeInteger(ui::DataExchange& dx, int id) {
  dx.prepare(id);
  std::optional<uint32_t> value = Digits(dx.window().text(id));
  if (!value) {
    ui::message_box(dx.window().handle(), load(IDS_ENTER_INTEGER), load(IDS_NAME), ui::MB_OK | ui::MB_ICONWARNING);
    // This call has to leave the function, since the return below dereferences `value` without
    // another test.
    dx.fail();
  }
  return *value;
}

// Selects by text instead of by position, because the lists leave out numbers and a list index
// therefore says nothing about the value behind it.
void SelectText(ui::Window& w, int id, const std::string& text) {
  w.set_cur_sel(id, w.ctl(id).find_string_exact(text));
}

// The warning before recording data is given up: Yes or No.
class DataLossDialog final : public ui::Dialog {
 public:
  DataLossDialog() : Dialog(own(), IDD_DATA_LOSS) {}

 protected:
  bool on_command(int id, unsigned code) override {
    if ((id == ui::IDYES || id == ui::IDNO) && code == ui::BN_CLICKED) {
      // The button's own id becomes the result of do_modal, which the general page compares with
      // IDYES; any other result counts as a refusal.
      end_dialog(id);
      return true;
    }
    return false;
  }
};

// ---- General page 208

class CGebAlgPage final : public ui::PropertyPage {
 public:
  CGebAlgPage() : PropertyPage(own(), IDD_GENERAL) {}

 protected:
  bool on_init_dialog() override {
    CGebAlgData& holder = CGebAlgData::Instance();
    holder.EnsureLoaded();
    // The page works on its own copy, so that nothing reaches the shared record before Apply.
    copy_ = holder.record();
    try {
      version_ = frvtools::telvo_version();
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), handle(), e);
      // ready_ stays false on this way out, so on_command ignores every control of the half-filled
      // page.
      return true;
    }
    set_icon(IDC_GEN_ICON, own(), IDI_ROOT_OPEN);
    // Type 1 has no case of its own button and keeps this default. An unknown type is also turned
    // into 1 in the copy: a record with type 7 shows "none" checked and counts as type 1 from then
    // on.
    int button = IDC_TYPE_NONE;
    switch (copy_.gebtyp) {
      case 2: button = IDC_TYPE_TERMINAL; break;
      case 3: button = IDC_TYPE_PRINTER; break;
      case 4: button = IDC_TYPE_RECORDING; break;
      case 1: break;
      default: copy_.gebtyp = static_cast<vs_gebtyp_t>(1); break;
    }
    set_check(button, 1);
    selected_type_ = copy_.gebtyp;
    ctl(IDC_TABS).add_string(load(IDS_TAB_GENERAL));
    ctl(IDC_TABS).add_string(load(IDS_TAB_PULSES));
    set_cur_sel(IDC_TABS, 0);
    if (version_ >= 2) {
      unsigned count = 0;
      try {
        check_call(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_GEB_EG_WAEHRUNG_ANZ, &count));
      } catch (const com::ComError& e) {
        frvtools::report_failure(trace_channel(), handle(), e);
        // Without the number of currencies the lists cannot be filled, so the whole sheet is
        // closed as if cancelled.
        sheet()->end_sheet(ui::IDCANCEL);
        return true;
      }
      for (unsigned v = 1; v <= count; ++v) {
        // These currency numbers are not offered. With a count of 9 the list gets 2, 5 and 9. The
        // gaps do no harm, since the choice is read back by its text.
        if (v == 1 || v == 3 || v == 4 || v == 6 || v == 7 || v == 8 || v == 12 || v == 13) continue;
        ctl(IDC_TERMINAL_CURRENCY).add_string(TextOf(FrvGetStringFromGebWaehrungEG, static_cast<vs_eg_waehrung_t>(v)),
                                              v);
      }
      // The fourth precision, three decimal places, exists from interface version 3 on.
      for (unsigned p = 1; p <= (version_ >= 3 ? 4u : 3u); ++p)
        ctl(IDC_PRECISION).add_string(TextOf(FrvGetStringFromGebGenauigkeit, static_cast<vs_geb_genauigkeit_t>(p)), p);
    } else {
      show(IDC_TERMINAL_CURRENCY, false);
      show(IDC_LBL_TERMINAL_CURRENCY, false);
      show(IDC_PRECISION, false);
      show(IDC_LBL_PRECISION, false);
      show(IDC_SECOND_LABEL, false);
    }
    // The record's currency fields hold four bytes: three characters and the closing zero.
    limit_text(IDC_PRINTER_CURRENCY, 3);
    // Only in version 1 is the second unit typed by hand. Later versions derive it from the chosen
    // terminal currency, so the field is hidden there.
    if (version_ == 1) {
      limit_text(IDC_SECOND_CURRENCY, 3);
    } else {
      show(IDC_SECOND_CURRENCY, false);
      show(IDC_LBL_SECOND_CURRENCY, false);
    }
    limit_text(IDC_DECIMAL_PLACES, 1);
    if (version_ < 6) show(IDC_STANDARD, false);
    // The controls are filled while ready_ is still false; otherwise the change messages would
    // mark an untouched page as modified.
    UpdateControls();
    ready_ = true;
    return true;
  }

  void do_data_exchange(ui::DataExchange& dx) override {
    if (!dx.saving()) return;
    // The amount's range holds on every leave, whatever the recording type.
    dx.prepare(IDC_AMOUNT);
    const std::string text = this->text(IDC_AMOUNT);
    char* end = nullptr;
    const double amount = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so `end` must stand at the end of the
    // text: "12a" is refused although it starts with a number. The empty text needs its own test,
    // because there `end` is at the closing zero as well.
    if (text.empty() || *end != '\0' || amount < 0.001 || amount > 9999) {
      ui::message_box(handle(), load(IDS_ENTER_AMOUNT), load(IDS_NAME), ui::MB_OK | ui::MB_ICONWARNING);
      dx.fail();
    }
  }

  bool on_command(int id, unsigned code) override {
    // Until the page is filled, and while it changes its own controls, messages from them are not
    // the user's doing and are dropped.
    if (!ready_) return false;
    switch (id) {
      case IDC_TYPE_NONE:
      case IDC_TYPE_TERMINAL:
      case IDC_TYPE_PRINTER:
      case IDC_TYPE_RECORDING:
        if (code == ui::BN_CLICKED) TypeClicked(id);
        return true;
      case IDC_TERMINAL_CURRENCY:
        if (code == ui::CBN_SELCHANGE) CurrencySelected();
        return true;
      case IDC_PRECISION:
        if (code == ui::CBN_SELCHANGE) PrecisionSelected();
        return true;
      case IDC_SECOND_CURRENCY:
        // The unit typed here also names the amount, so both labels follow each keystroke.
        if (code == ui::EN_CHANGE) {
          set_text(IDC_SECOND_LABEL, text(IDC_SECOND_CURRENCY));
          set_text(IDC_UNIT, text(IDC_SECOND_CURRENCY) + load(IDS_PER_PULSE));
          set_modified();
        }
        return true;
      case IDC_AMOUNT:
        if (code == ui::EN_CHANGE) AmountTyped();
        return true;
      case IDC_PRINTER_CURRENCY:
      case IDC_DECIMAL_PLACES:
        if (code == ui::EN_CHANGE) set_modified();
        return true;
      case IDC_STANDARD:
        if (code == ui::BN_CLICKED) Standard();
        return true;
      default:
        return false;
    }
  }

  // The two tabs are no pages of their own: their controls lie on this one page and are switched
  // by hand. The first message hides what the tab being left showed, the second shows what the new
  // tab needs. Tab 0 carries the settings, the other one only the fixed pulse table.
  intptr_t on_notify(int id, const ui::NotifyBase& n) override {
    if (id != IDC_TABS) return 0;
    const auto& tab = static_cast<const ui::NotifyTab&>(n);
    if (n.code == ui::TCN_SELCHANGING) {
      if (tab.from == 0) {
        // Everything is hidden without a look at the version, since hiding a hidden control
        // changes nothing. Showing is different and has to repeat the version tests of
        // on_init_dialog.
        for (int c : {IDC_TERMINAL_CURRENCY, IDC_PRECISION, IDC_PRINTER_CURRENCY, IDC_SECOND_CURRENCY,
                      IDC_DECIMAL_PLACES, IDC_AMOUNT, IDC_LBL_TERMINAL_CURRENCY, IDC_LBL_PRINTER_CURRENCY,
                      IDC_LBL_SECOND_CURRENCY, IDC_LBL_DECIMAL_PLACES, IDC_LBL_PRECISION, IDC_SECOND_LABEL,
                      IDC_LBL_AMOUNT, IDC_UNIT, IDC_STANDARD})
          show(c, false);
      } else {
        show(IDC_TABLE_FIXED, false);
      }
    } else if (n.code == ui::TCN_SELCHANGE) {
      if (tab.to == 0) {
        for (int c : {IDC_PRINTER_CURRENCY, IDC_DECIMAL_PLACES, IDC_AMOUNT, IDC_LBL_PRINTER_CURRENCY,
                      IDC_LBL_DECIMAL_PLACES, IDC_LBL_AMOUNT, IDC_UNIT})
          show(c, true);
        if (version_ >= 2) {
          for (int c : {IDC_TERMINAL_CURRENCY, IDC_PRECISION, IDC_LBL_TERMINAL_CURRENCY, IDC_LBL_PRECISION,
                        IDC_SECOND_LABEL})
            show(c, true);
        } else {
          show(IDC_SECOND_CURRENCY, true);
          show(IDC_LBL_SECOND_CURRENCY, true);
        }
        if (version_ >= 6) show(IDC_STANDARD, true);
      } else {
        show(IDC_TABLE_FIXED, true);
      }
    }
    return 0;
  }

  bool on_apply() override {
    const bool recording = check_state(IDC_TYPE_RECORDING) == 1, printer = check_state(IDC_TYPE_PRINTER) == 1;
    // Recorded data is at stake when type 4 is given up for any other, or type 3 for terminal or
    // none. Going from 3 to 4 asks nothing. The comparison uses copy_, the type last read or
    // saved, not the last button clicked.
    if ((!recording && copy_.gebtyp == 4) || (!printer && !recording && copy_.gebtyp == 3)) {
      DataLossDialog warning;
      if (warning.do_modal(handle()) != ui::IDYES) {
        // After a refusal nothing is written, and the page stays marked as changed.
        set_modified();
        return true;
      }
    }
    vs_geballg2_t record = copy_;
    record.gebtyp = static_cast<vs_gebtyp_t>(recording                                 ? 4
                                             : printer                                 ? 3
                                             : check_state(IDC_TYPE_TERMINAL) == 1 ? 2
                                                                                       : 1);
    // With type 1 the fields are empty and disabled, so they are not read; the record keeps its
    // former currency, precision and amount for a later change of type.
    if (record.gebtyp != 1) {
      auto put = [](char (&field)[4], const std::string& text) {
        // All four bytes are cleared and at most three filled, so the field always ends in a zero
        // and no rest of a longer former text remains.
        std::memset(field, 0, sizeof field);
        std::memcpy(field, text.data(), std::min<size_t>(text.size(), 3));
      };
      put(record.waehrung1, text(IDC_PRINTER_CURRENCY));
      record.kommastellen = static_cast<unsigned>(std::atoi(text(IDC_DECIMAL_PLACES).c_str()));
      // Version 1 knows neither a currency choice nor a precision, so the record gets fixed values
      // for both and the amount below is taken as a whole number.
      if (version_ == 1) {
        record.egwaehrung = static_cast<vs_eg_waehrung_t>(0);
        put(record.waehrung2, text(IDC_SECOND_CURRENCY));
        record.genauigkeit = static_cast<vs_geb_genauigkeit_t>(1);
      } else {
        record.egwaehrung = FrvGetGebWaehrungEGFromString(text(IDC_TERMINAL_CURRENCY).c_str());
        put(record.waehrung2, TextOf(FrvGetStringEinheit2FromGebWaehrungEG, record.egwaehrung));
        record.genauigkeit = FrvGetGebGenauigkeitFromString(text(IDC_PRECISION).c_str());
      }
      // The amount is stored as a whole number of the smallest step the precision allows. At
      // precision 2, "2.5" becomes 25.0, then 25.01, and is cut to 25. The small addition keeps a
      // product that floating point leaves just under a whole number from losing a full step.
      const float amount = std::strtof(text(IDC_AMOUNT).c_str(), nullptr);
      switch (record.genauigkeit) {
        case 2: record.steigung = static_cast<unsigned>(static_cast<double>(amount * 10.0f) + 0.01); break;
        case 3: record.steigung = static_cast<unsigned>(static_cast<double>(amount * 100.0f) + 0.001); break;
        case 4: record.steigung = static_cast<unsigned>(static_cast<double>(amount * 1000.0f) + 0.0001); break;
        default: record.steigung = static_cast<unsigned>(static_cast<double>(amount) + 0.1); break;
      }
    }
    // A false result keeps the sheet open. copy_ is only replaced after success, so the data-loss
    // question above goes on comparing with the type that is really stored.
    if (!CGebAlgData::Instance().Save(record, handle())) return false;
    copy_ = record;
    return true;
  }

 private:
  // The reverse of the scaling in on_apply: 1250 at precision 3 is divided by 100 and shown as
  // "12.5", since %g drops trailing zeros. Without one of the precisions 2 to 4 the number stands
  // as it is.
  std::string AmountText() const {
    char out[32];
    switch (copy_.genauigkeit) {
      case 2: std::snprintf(out, sizeof out, "%g", copy_.steigung / 10.0); break;
      case 3: std::snprintf(out, sizeof out, "%g", copy_.steigung / 100.0); break;
      case 4: std::snprintf(out, sizeof out, "%g", copy_.steigung / 1000.0); break;
      default: std::snprintf(out, sizeof out, "%u", copy_.steigung); break;
    }
    return out;
  }

  uint32_t SelectedPrecision() const {
    // With nothing selected, as in version 1 where the list is never filled, whole numbers apply.
    if (cur_sel(IDC_PRECISION) < 0) return 1;
    return static_cast<uint32_t>(FrvGetGebGenauigkeitFromString(text(IDC_PRECISION).c_str()));
  }

  // Fills the fields from copy_, not from what was typed, and enables them by the type button that
  // is checked; the buttons must therefore be set before the call.
  void UpdateControls() {
    // The former state is kept and put back at the end, because the function runs both before the
    // page is ready and afterwards. While it is off, the texts set here do not count as typing.
    const bool loading = ready_;
    ready_ = false;
    const bool none = check_state(IDC_TYPE_NONE) == 1;
    if (none) {
      for (int c : {IDC_TERMINAL_CURRENCY, IDC_PRINTER_CURRENCY, IDC_SECOND_CURRENCY, IDC_DECIMAL_PLACES, IDC_PRECISION}) {
        // A drop list is emptied by taking its selection away, an edit field by an empty text; the
        // entries of the list stay for when the type changes back.
        if (ctl(c).kind() == ui::Kind::DropList)
          set_cur_sel(c, -1);
        else
          set_text(c, "");
        enable(c, false);
      }
      enable(IDC_AMOUNT, false);
      enable(IDC_STANDARD, false);
    } else {
      SelectText(*this, IDC_TERMINAL_CURRENCY, TextOf(FrvGetStringFromGebWaehrungEG, copy_.egwaehrung));
      enable(IDC_TERMINAL_CURRENCY, true);
      enable(IDC_AMOUNT, true);
      const std::string second = CurrencyText(copy_.waehrung2);
      set_text(IDC_PRINTER_CURRENCY, CurrencyText(copy_.waehrung1));
      set_text(IDC_SECOND_CURRENCY, second);
      set_text(IDC_SECOND_LABEL, second);
      set_text(IDC_UNIT, second + load(IDS_PER_PULSE));
      set_text(IDC_DECIMAL_PLACES, std::to_string(copy_.kommastellen));
      for (int c : {IDC_PRINTER_CURRENCY, IDC_SECOND_CURRENCY, IDC_DECIMAL_PLACES}) enable(c, true);
      SelectText(*this, IDC_PRECISION, TextOf(FrvGetStringFromGebGenauigkeit, copy_.genauigkeit));
      enable(IDC_PRECISION, true);
      enable(IDC_STANDARD, version_ >= 6);
    }
    // Precisions with decimals get a fifth character for the point: "99.99" fits, while whole
    // amounts end at "9999", which is also the upper limit of the check on leaving.
    limit_text(IDC_AMOUNT, copy_.genauigkeit >= 2 && copy_.genauigkeit <= 4 ? 5 : 4);
    // The amount is filled in for type "none" too, although disabled there, because the check in
    // do_data_exchange refuses an empty text whatever the type.
    set_text(IDC_AMOUNT, AmountText());
    ready_ = loading;
  }

  void TypeClicked(int id) {
    const int buttons[] = {IDC_TYPE_RECORDING, IDC_TYPE_PRINTER, IDC_TYPE_TERMINAL};
    const uint32_t types[] = {4, 3, 2};
    // The page sets all four buttons itself, so exactly one is checked when the loop below and
    // UpdateControls ask for the state.
    for (int b : {IDC_TYPE_NONE, IDC_TYPE_TERMINAL, IDC_TYPE_PRINTER, IDC_TYPE_RECORDING}) set_check(b, b == id ? 1 : 0);
    uint32_t now = 1;
    for (size_t i = 0; i < 3; ++i)
      if (check_state(buttons[i]) == 1) {
        now = types[i];
        break;
      }
    // A click on the button already chosen must end here: UpdateControls would replace values just
    // typed with those of copy_. A real change of type does replace them.
    if (now == selected_type_) return;
    UpdateControls();
    set_modified();
    selected_type_ = now;
  }

  // Proposes both units that belong to the currency. The printer's unit can still be edited
  // afterwards; the second one is derived again from the currency on Apply.
  void CurrencySelected() {
    const vs_eg_waehrung_t currency = FrvGetGebWaehrungEGFromString(text(IDC_TERMINAL_CURRENCY).c_str());
    const std::string second = TextOf(FrvGetStringEinheit2FromGebWaehrungEG, currency);
    set_text(IDC_PRINTER_CURRENCY, TextOf(FrvGetStringEinheit1FromGebWaehrungEG, currency));
    set_text(IDC_SECOND_CURRENCY, second);
    set_text(IDC_SECOND_LABEL, second);
    set_text(IDC_UNIT, second + load(IDS_PER_PULSE));
    set_modified();
  }

  void PrecisionSelected() {
    const uint32_t precision = SelectedPrecision();
    std::string amount = text(IDC_AMOUNT);
    // A false result means the amount does not suit the new precision as it stands, and the text
    // left in `amount` takes its place.
    if (!CGebAlgData::NormalizeAmountText(amount, precision)) set_text(IDC_AMOUNT, amount);
    limit_text(IDC_AMOUNT, precision >= 2 && precision <= 4 ? 5 : 4);
    set_modified();
  }

  void AmountTyped() {
    std::string amount = text(IDC_AMOUNT);
    if (!CGebAlgData::LimitAmountText(amount, SelectedPrecision())) {
      // Replacing the text would send another change message and lead back into this method, so
      // messages are ignored meanwhile. The caret is then put at the end, where the user was
      // typing.
      ready_ = false;
      set_text(IDC_AMOUNT, amount);
      set_sel(IDC_AMOUNT, static_cast<int>(amount.size()), static_cast<int>(amount.size()));
      ready_ = true;
    }
    set_modified();
  }

  // Takes the system's default currency, precision and amount into copy_ and shows them; nothing
  // is written before Apply. The type and the thresholds of the other pages keep their values.
  void Standard() {
    ui::WaitCursor wait;
    try {
      if (version_ >= 6) {
        frvtools::TelvoSession session;
        com::ComPtr<ITelvo6> telvo6;
        if (com::SUCCEEDED(frvtools::TelvoFor<ITelvo6>(session.telvo(), &telvo6))) {
          frvtools::TaskBlock<vs_geballg2_t> defaults;
          check_call(telvo6->geballg2_default(defaults.out()));
          // `d` refers to memory owned by `defaults`, so the fields must be copied before that
          // block ends.
          const vs_geballg2_t& d = defaults.get();
          std::memcpy(copy_.waehrung1, d.waehrung1, sizeof d.waehrung1);
          std::memcpy(copy_.waehrung2, d.waehrung2, sizeof d.waehrung2);
          copy_.kommastellen = d.kommastellen;
          copy_.egwaehrung = d.egwaehrung;
          copy_.genauigkeit = d.genauigkeit;
          copy_.steigung = d.steigung;
        }
      }
      UpdateControls();
      set_modified();
    } catch (const com::ComError& e) {
      // A failure goes only to the trace; the page stays as it was and no message appears.
      platform::trace(trace_channel(), 1, "%s", e.what());
    }
  }

  // The record as last read or saved, except that Standard puts the defaults into it ahead of the
  // save.
  vs_geballg2_t copy_{};
  com::ULONG version_ = 0;
  uint32_t selected_type_ = 1;
  // True while messages from the controls stand for input by the user.
  bool ready_ = false;
};

// ---- Terminal page 508 and charge-call page 507

class CGebEGPage final : public ui::PropertyPage {
 public:
  // `focus` is the number the sheet was opened with; only 0 puts the cursor into the base amount.
  explicit CGebEGPage(uint16_t focus) : PropertyPage(own(), IDD_TERMINAL), focus_(focus) {}

 protected:
  bool on_init_dialog() override {
    set_icon(IDC_EG_ICON, own(), IDI_TERMINAL_OPEN);
    try {
      feature_ = ReadFeature(VS_LM_GEB_FUER_CLIP);
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), handle(), e);
      return true;
    }
    limit_text(IDC_BASE_AMOUNT, 4);
    CGebAlgData& holder = CGebAlgData::Instance();
    holder.EnsureLoaded();
    const vs_geballg2_t& r = holder.record();
    // The base amount exists only for type 2. For the others the field is disabled as well as
    // hidden, and that disabled state is what on_set_active, the exchange and on_apply test later
    // instead of the type.
    if (r.gebtyp == 2) {
      show(IDC_EXTRA_CURVE, false);
      set_text(IDC_BASE_CURRENCY, CurrencyText(r.waehrung2));
      set_text(IDC_BASE_AMOUNT, std::to_string(r.sockelbetrag));
    } else {
      show(IDC_BASE_AMOUNT, false);
      enable(IDC_BASE_AMOUNT, false);
      show(IDC_BASE_CURRENCY, false);
      show(IDC_EXTRA_CURVE, true);
    }
    set_text(IDC_CLIP_FEATURE, FeatureText(feature_.lm, "  "));
    set_check(IDC_CLIP_FEATURE, feature_.enabled ? 1 : 0);
    // read_ tells the exchange and on_apply that the fields hold real values. If the read above
    // failed, it stays false and Apply succeeds without writing anything.
    read_ = ready_ = true;
    return true;
  }
  bool on_set_active() override {
    if (focus_ == 0 && is_enabled(IDC_BASE_AMOUNT)) set_focus(IDC_BASE_AMOUNT);
    return true;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    if (dx.saving() && read_ && is_enabled(IDC_BASE_AMOUNT)) base_ = ExchangeInteger(dx, IDC_BASE_AMOUNT);
  }
  bool on_command(int id, unsigned code) override {
    if (ready_ && ((id == IDC_BASE_AMOUNT && code == ui::EN_CHANGE) || (id == IDC_CLIP_FEATURE && code == ui::BN_CLICKED)))
      set_modified();
    return false;
  }
  bool on_apply() override {
    if (!read_) return true;
    if (is_enabled(IDC_BASE_AMOUNT)) {
      CGebAlgData& holder = CGebAlgData::Instance();
      holder.EnsureLoaded();
      // Save takes the whole record, so the holder's present one is fetched and only the base
      // amount changed in it; an equal amount causes no write.
      vs_geballg2_t r = holder.record();
      if (base_ != r.sockelbetrag) {
        r.sockelbetrag = base_;
        if (!holder.Save(r, handle())) return false;
      }
    }
    // The feature is written last and on its own. If that fails the sheet stays open, but a base
    // amount saved just before is not taken back.
    return ApplyFeatureCheck(*this, IDC_CLIP_FEATURE, feature_);
  }

 private:
  uint16_t focus_;
  vs_lminfo_t feature_{};
  uint32_t base_ = 0;
  bool read_ = false, ready_ = false;
};

// Edits the threshold for the charge call and switches the feature that goes with it. Unlike the
// terminal page it offers the amount for every recording type.
class CGebRueckPage final : public ui::PropertyPage {
 public:
  CGebRueckPage() : PropertyPage(own(), IDD_CHARGE_CALL) {}

 protected:
  bool on_init_dialog() override {
    set_icon(IDC_RUECK_ICON, own(), IDI_TERMINAL_OPEN);
    CGebAlgData& holder = CGebAlgData::Instance();
    holder.EnsureLoaded();
    try {
      feature_ = ReadFeature(VS_LM_UNTERDR_GEB_ANRUF);
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), handle(), e);
      return true;
    }
    limit_text(IDC_THRESHOLD, 4);
    set_text(IDC_THRESHOLD, std::to_string(holder.record().gebrueckrufab));
    set_text(IDC_THRESHOLD_CURRENCY, CurrencyText(holder.record().waehrung2));
    set_text(IDC_CALL_FEATURE, FeatureText(feature_.lm, "  "));
    set_check(IDC_CALL_FEATURE, feature_.enabled ? 1 : 0);
    read_ = ready_ = true;
    return true;
  }
  bool on_set_active() override {
    set_focus(IDC_THRESHOLD);
    return true;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    if (dx.saving() && read_) threshold_ = ExchangeInteger(dx, IDC_THRESHOLD);
  }
  bool on_command(int id, unsigned code) override {
    if (ready_ && ((id == IDC_THRESHOLD && code == ui::EN_CHANGE) || (id == IDC_CALL_FEATURE && code == ui::BN_CLICKED)))
      set_modified();
    return false;
  }
  bool on_apply() override {
    if (!read_) return true;
    CGebAlgData& holder = CGebAlgData::Instance();
    holder.EnsureLoaded();
    // As on the terminal page, only one field of the holder's present record is changed, so values
    // saved by the neighbouring page in the same sheet are kept.
    vs_geballg2_t r = holder.record();
    if (threshold_ != r.gebrueckrufab) {
      r.gebrueckrufab = threshold_;
      if (!holder.Save(r, handle())) return false;
    }
    return ApplyFeatureCheck(*this, IDC_CALL_FEATURE, feature_);
  }

 private:
  vs_lminfo_t feature_{};
  uint32_t threshold_ = 0;
  bool read_ = false, ready_ = false;
};

// ---- Format page 333 and central page 327

class CGebFormPage final : public ui::PropertyPage {
 public:
  CGebFormPage() : PropertyPage(own(), IDD_FORMAT) {}

 protected:
  // One try block covers all reads, so any failure leaves read_ and ready_ false and the page
  // neither checks nor writes.
  bool on_init_dialog() override {
    set_icon(IDC_HEADER_ICON, own(), IDI_CENTRAL_OPEN);
    try {
      version_ = frvtools::telvo_version();
      {
        ui::WaitCursor wait;
        frvtools::TelvoSession session;
        frvtools::TaskBlock<vs_gebformat_t> answer;
        check_call(session.telvo()->gebformat_get(answer.out()));
        record_ = answer.get();
      }
      // The line fields of the record have 83 bytes, so 80 characters leave room for the closing
      // zero.
      for (int id : {IDC_FMT_LINE1, IDC_FMT_LINE2, IDC_FMT_LINE3}) limit_text(id, 80);
      set_text(IDC_FMT_LINE1, Line(record_.zeile1));
      set_text(IDC_FMT_LINE2, Line(record_.zeile2));
      set_text(IDC_FMT_LINE3, Line(record_.zeile3));
      // A page size of 0 stands for no form feed: the box is clear, and the size is empty and
      // disabled.
      set_check(IDC_FMT_FORM_FEED, record_.seitengroesse ? 1 : 0);
      limit_text(IDC_FMT_PAGE_SIZE, 3);
      set_text(IDC_FMT_PAGE_SIZE, record_.seitengroesse ? std::to_string(record_.seitengroesse) : "");
      enable(IDC_FMT_PAGE_SIZE, record_.seitengroesse != 0);
      unsigned mask = 0;
      check_call(FrvGetTelvoSysParam(VS_SYSPARAM_MASK_GEBSPRACHE_VAL, &mask));
      // Bit i - 1 of the mask allows language i: a mask of 5 offers the languages 1 and 3.
      for (unsigned i = 1; i <= 10; ++i)
        if (mask & (1u << (i - 1)))
          ctl(IDC_FMT_LANGUAGE).add_string(TextOf(FrvGetStringFromLanguage, static_cast<vs_language_t>(i)), i);
      SelectText(*this, IDC_FMT_LANGUAGE, TextOf(FrvGetStringFromLanguage, record_.sprache));
      CGebAlgData& holder = CGebAlgData::Instance();
      holder.EnsureLoaded();
      // Sums, monthly reports and the common counter belong to recording type 4. For other types
      // their controls are disabled, and on_apply leaves those fields of the record as they were
      // read.
      if (holder.loaded() && holder.record().gebtyp == 4) {
        // The fourth sum format is offered only above interface version 6.
        for (unsigned i = 1; i <= (version_ > 6 ? 4u : 3u); ++i)
          ctl(IDC_FMT_SUM).add_string(TextOf(FrvGetStringFromSZFormat, static_cast<vs_szformat_t>(i)), i);
        SelectText(*this, IDC_FMT_SUM, TextOf(FrvGetStringFromSZFormat, record_.szformat));
        for (unsigned i = 1; i <= 4; ++i)
          ctl(IDC_FMT_MONTHLY).add_string(TextOf(FrvGetStringFromMRFormat, static_cast<vs_mrformat_t>(i)), i);
        SelectText(*this, IDC_FMT_MONTHLY, TextOf(FrvGetStringFromMRFormat, record_.mrformat));
        set_check(IDC_FMT_TOGETHER, record_.zaehlergemeinsam ? 1 : 0);
      } else {
        enable(IDC_FMT_SUM, false);
        enable(IDC_FMT_MONTHLY, false);
        set_check(IDC_FMT_TOGETHER, 0);
        enable(IDC_FMT_TOGETHER, false);
      }
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), handle(), e);
      return true;
    }
    read_ = ready_ = true;
    return true;
  }
  bool on_set_active() override {
    set_focus(IDC_FMT_LANGUAGE);
    return true;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    // The size is checked only with the box set; otherwise the empty field would be refused and
    // the page could not be left.
    if (dx.saving() && read_ && check_state(IDC_FMT_FORM_FEED) == 1) page_ = ExchangeInteger(dx, IDC_FMT_PAGE_SIZE);
  }
  bool on_command(int id, unsigned code) override {
    if (!ready_) return false;
    if (id == IDC_FMT_FORM_FEED && code == ui::BN_CLICKED) {
      ready_ = false;
      const bool on = check_state(IDC_FMT_FORM_FEED) == 1;
      // Setting the box again brings back the size last read or saved, not one typed before it was
      // cleared. ready_ is off so that the new text is not taken for input; the change is marked
      // once below.
      set_text(IDC_FMT_PAGE_SIZE, on ? std::to_string(record_.seitengroesse) : "");
      enable(IDC_FMT_PAGE_SIZE, on);
      ready_ = true;
      set_modified();
      return true;
    }
    if (code == ui::EN_CHANGE || code == ui::CBN_SELCHANGE || code == ui::BN_CLICKED) set_modified();
    return false;
  }
  bool on_apply() override {
    if (!read_) return true;
    vs_gebformat_t next = record_;
    next.seitengroesse = check_state(IDC_FMT_FORM_FEED) == 1 ? page_ : 0;
    next.sprache = FrvGetLanguageFromString(text(IDC_FMT_LANGUAGE).c_str());
    CGebAlgData& holder = CGebAlgData::Instance();
    holder.EnsureLoaded();
    if (holder.record().gebtyp == 4) {
      next.szformat = FrvGetSZFormatFromString(text(IDC_FMT_SUM).c_str());
      next.mrformat = FrvGetMRFormatFromString(text(IDC_FMT_MONTHLY).c_str());
      next.zaehlergemeinsam = check_state(IDC_FMT_TOGETHER) == 1 ? vs_bool_true : vs_bool_false;
    }
    // Clearing the whole field first matters for the comparison below: bytes left behind a shorter
    // text would count as a change.
    auto put = [](char (&field)[83], const std::string& text) {
      std::memset(field, 0, sizeof field);
      std::memcpy(field, text.data(), std::min(text.size(), sizeof field));
    };
    put(next.zeile1, text(IDC_FMT_LINE1));
    put(next.zeile2, text(IDC_FMT_LINE2));
    put(next.zeile3, text(IDC_FMT_LINE3));
    // Without a difference the system is not called at all. The comparison is by bytes, so one
    // without meaning would cost no more than a needless write.
    if (std::memcmp(&next, &record_, sizeof next) == 0) return true;
    try {
      ui::WaitCursor wait;
      frvtools::TelvoSession session;
      frvtools::TaskBlock<vs_bool_t> ok;
      check_call(session.telvo()->gebformat_set(&next, ok.out()));
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), handle(), e);
      return false;
    }
    record_ = next;
    return true;
  }

 private:
  // The search for the closing zero stops at the field's end, so a completely filled field is read
  // without running past it.
  static std::string Line(const char (&field)[83]) { return std::string(field, strnlen(field, sizeof field)); }

  vs_gebformat_t record_{};
  com::ULONG version_ = 0;
  uint32_t page_ = 0;
  bool read_ = false, ready_ = false;
};

class CGebZenPage final : public ui::PropertyPage {
 public:
  explicit CGebZenPage(uint16_t focus) : PropertyPage(own(), IDD_CENTRAL), focus_(focus) {}

 protected:
  bool on_init_dialog() override {
    set_icon(IDC_HEADER_ICON, own(), IDI_CENTRAL_OPEN);
    ui::WaitCursor wait;
    CGebAlgData& holder = CGebAlgData::Instance();
    vs_lminfo_t fault{};
    try {
      version_ = frvtools::telvo_version();
      copy_ = ReadCentralRecord(version_);
      // This feature only supplies the label of its check box; the state of the box comes from the
      // central record.
      fault = ReadFeature(VS_LM_UM_ABER_DAS_STOER);
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), handle(), e);
      return true;
    }
    limit_text(IDC_ZEN_PRINT, 4);
    set_text(IDC_ZEN_PRINT, std::to_string(copy_.abtaximp));
    limit_text(IDC_ZEN_MARK, 4);
    set_text(IDC_ZEN_MARK, std::to_string(copy_.kennzabimpulse));
    if (version_ == 1) {
      show(IDC_ZEN_ROUNDING, false);
      enable(IDC_ZEN_ROUNDING, false);
      show(IDC_ZEN_LBL_ROUNDING, false);
    } else {
      for (unsigned i = 1; i <= 3; ++i)
        ctl(IDC_ZEN_ROUNDING).add_string(TextOf(FrvGetStringFromGebRundung, static_cast<vs_geb_rundung_t>(i)), i);
      SelectText(*this, IDC_ZEN_ROUNDING, TextOf(FrvGetStringFromGebRundung, copy_.rundung));
    }
    limit_text(IDC_ZEN_OUTGOING, 3);
    limit_text(IDC_ZEN_INCOMING, 3);
    holder.EnsureLoaded();
    // The intervals count only while call data is recorded. Otherwise the fields are empty and
    // disabled, the exchange skips them and on_apply keeps the values read.
    recording_ = holder.record().gebtyp == 4;
    set_text(IDC_ZEN_OUTGOING, recording_ ? std::to_string(copy_.intervallgeh) : "");
    set_text(IDC_ZEN_INCOMING, recording_ ? std::to_string(copy_.intervallkom) : "");
    enable(IDC_ZEN_OUTGOING, recording_);
    enable(IDC_ZEN_INCOMING, recording_);
    set_check(IDC_ZEN_SUPPRESS, copy_.ezohnerufzeit ? 1 : 0);
    set_text(IDC_ZEN_DISRUPTED, FeatureText(fault.lm, "  "));
    set_check(IDC_ZEN_DISRUPTED, copy_.amtumschbeistoer ? 1 : 0);
    set_check(IDC_ZEN_ALARM, copy_.alarmsofort ? 1 : 0);
    read_ = ready_ = true;
    return true;
  }
  bool on_set_active() override {
    if (focus_ == 0) set_focus(IDC_ZEN_PRINT);
    return true;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    if (!dx.saving() || !read_) return;
    print_ = ExchangeInteger(dx, IDC_ZEN_PRINT);
    mark_ = ExchangeInteger(dx, IDC_ZEN_MARK);
    if (recording_) {
      outgoing_ = ExchangeInteger(dx, IDC_ZEN_OUTGOING);
      incoming_ = ExchangeInteger(dx, IDC_ZEN_INCOMING);
    }
  }
  bool on_command(int id, unsigned code) override {
    if (!ready_) return false;
    // Intervals from 1 to 29 are raised to 30 on leaving the field: "12" becomes "30", while "0"
    // and "45" stay. A text that is no number is left alone here, and the exchange refuses it
    // later.
    if ((id == IDC_ZEN_OUTGOING || id == IDC_ZEN_INCOMING) && code == ui::EN_KILLFOCUS) {
      if (recording_) {
        std::optional<uint32_t> v = Digits(text(id));
        if (v && *v >= 1 && *v <= 29) set_text(id, "30");
      }
      return true;
    }
    if (code == ui::EN_CHANGE || code == ui::CBN_SELCHANGE || code == ui::BN_CLICKED) set_modified();
    return false;
  }
  bool on_apply() override {
    if (!read_) return true;
    vs_gebzentral2_t next = copy_;
    next.abtaximp = print_;
    next.kennzabimpulse = mark_;
    // Version 1 has no rounding list, so its record keeps the value it was read with.
    if (version_ >= 2) next.rundung = FrvGetGebRundungFromString(text(IDC_ZEN_ROUNDING).c_str());
    // The same rule as on leaving the field, applied once more to the exchanged values, so that it
    // holds even when the field never lost the focus.
    auto at_least_30 = [](uint32_t v) { return v >= 1 && v <= 29 ? 30u : v; };
    if (recording_) {
      next.intervallgeh = at_least_30(outgoing_);
      next.intervallkom = at_least_30(incoming_);
    }
    next.ezohnerufzeit = check_state(IDC_ZEN_SUPPRESS) == 1 ? vs_bool_true : vs_bool_false;
    next.amtumschbeistoer = check_state(IDC_ZEN_DISRUPTED) == 1 ? vs_bool_true : vs_bool_false;
    next.alarmsofort = check_state(IDC_ZEN_ALARM) == 1 ? vs_bool_true : vs_bool_false;
    if (std::memcmp(&next, &copy_, sizeof next) == 0) return true;
    try {
      ui::WaitCursor wait;
      frvtools::TelvoSession session;
      frvtools::TaskBlock<vs_bool_t> ok;
      // Version 1 takes the older record. It is cut from the front of the newer one, which relies
      // on the two having their common fields in the same places.
      if (version_ == 1) {
        vs_gebzentral_t old;
        std::memcpy(&old, &next, sizeof old);
        check_call(session.telvo()->gebzentral_set(&old, ok.out()));
      } else {
        com::ComPtr<ITelvo2> telvo2;
        check_call(frvtools::TelvoFor<ITelvo2>(session.telvo(), &telvo2));
        check_call(telvo2->gebzentral2_set(&next, ok.out()));
      }
    } catch (const com::ComError& e) {
      // The sheet stays open with the change, so that the user may try again or cancel.
      frvtools::report_failure(trace_channel(), handle(), e);
      return false;
    }
    // From here on the comparison above measures against what was just written, so a second Apply
    // without changes does nothing.
    copy_ = next;
    return true;
  }

 private:
  uint16_t focus_;
  vs_gebzentral2_t copy_{};
  com::ULONG version_ = 0;
  bool recording_ = false;
  uint32_t print_ = 0, mark_ = 0, outgoing_ = 0, incoming_ = 0;
  bool read_ = false, ready_ = false;
};

std::string Caption(int id) {
  std::string caption = load(id);
  // A sheet title keeps at most 49 characters; a longer text is cut without a mark.
  if (caption.size() > 49) caption.resize(49);
  return caption;
}

}  // namespace

// Reads the central record in the form of the newer interface whatever the version, so that
// callers handle one type. `version` has to be the system's own, since it chooses the call.
// Failures leave as ComError for the caller to report.
vs_gebzentral2_t ReadCentralRecord(com::ULONG version) {
  ui::WaitCursor wait;
  frvtools::TelvoSession session;
  vs_gebzentral2_t out{};
  if (version == 1) {
    frvtools::TaskBlock<vs_gebzentral_t> answer;
    check_call(session.telvo()->gebzentral_get(answer.out()));
    std::memcpy(&out, &answer.get(), sizeof out);
  } else {
    com::ComPtr<ITelvo2> telvo2;
    check_call(frvtools::TelvoFor<ITelvo2>(session.telvo(), &telvo2));
    frvtools::TaskBlock<vs_gebzentral2_t> answer;
    check_call(telvo2->gebzentral2_get(answer.out()));
    out = answer.get();
  }
  return out;
}

HRESULT ShowGeneralSheet(ui::Handle owner) {
  // The scope comes first because Caption loads its text without naming a module, and it lasts
  // until the modal sheet has closed.
  ui::ModuleScope scope(module_resources());
  ui::PropertySheet sheet(Caption(IDS_GENERAL_SHEET));
  sheet.add_page(ui::make_page_handle(std::make_unique<CGebAlgPage>(), {}));
  sheet.do_modal(owner);
  // The result is the same whether the user saved or cancelled; failures are reported by the page
  // itself.
  return S_OK;
}

HRESULT ShowTerminalSheet(ui::Handle owner, uint16_t number) {
  ui::ModuleScope scope(module_resources());
  ui::PropertySheet sheet(Caption(IDS_RECORDING_SHEET));
  sheet.add_page(ui::make_page_handle(std::make_unique<CGebEGPage>(number), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<CGebRueckPage>(), {}));
  // Numbers from 30 on open the charge-call page first; smaller ones start on the terminal page,
  // and 0 also puts the cursor into its base amount.
  if (number >= 30) sheet.set_start_page(1);
  sheet.do_modal(owner);
  return S_OK;
}

HRESULT ShowCentralSheet(ui::Handle owner, uint16_t number) {
  ui::ModuleScope scope(module_resources());
  ui::PropertySheet sheet(Caption(IDS_RECORDING_SHEET));
  sheet.add_page(ui::make_page_handle(std::make_unique<CGebZenPage>(number), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<CGebFormPage>(), {}));
  // Only 30 to 49 open the format page first. Unlike in the terminal sheet the range has an upper
  // end: 50 starts on the central page again, without setting the focus as 0 does.
  if (number >= 30 && number <= 49) sheet.set_start_page(1);
  sheet.do_modal(owner);
  return S_OK;
}

}  // namespace frvcharges
