/*
 * Shows the property sheets behind the PIN-code folders, carries their edits to the system and
 * deletes PIN codes. The Show functions at the end each run a modal sheet with one page, which
 * fills its controls on initialisation and takes them back in on_apply. The central and parameter
 * pages write to the system from on_apply itself; the account and PIN pages only hand their values
 * on, and the sheet's on_applied writes them afterwards. All but the central sheet work on the
 * containers of the current system, so an existing row has to be held there before its sheet can
 * show it. A page whose values could not be read keeps read_ false and then neither checks nor
 * writes anything.
 */
#include "pages.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "accesscodes.h"
#include "ferovan/folder_icons.h"
#include "ferovan/record_sheet.h"
#include "folders.h"
#include "frvtools/call_number_edit.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/service_calls.h"
#include "frvtools/sysparams.h"
#include "frvtools/telvo_for.h"
#include "frvtools/tokens.h"
#include "platform/shell/constants.h"
#include "service.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"

namespace frvaccesscodes {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::HRESULT;
using com::S_OK;
using frvtools::check_call;
using namespace telvo;

namespace {

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }
std::string load(int id) { return ui::load_string(id); }
// Cuts the text to n - 1 characters, the room a buffer of n leaves beside its terminator: with n =
// 50 at most 49 characters remain.
std::string load_cut(int id, size_t n) {
  std::string s = load(id);
  if (s.size() >= n) s.resize(n - 1);
  return s;
}

template <class... Inserts>
std::string Format(int id, const Inserts&... inserts) {
  // The buffer starts zeroed, so a call that writes nothing gives an empty string; its size bounds
  // the formatted text.
  char buffer[1024] = {};
  Ferovan::FormatResourceString(buffer, sizeof buffer, id, inserts...);
  return buffer;
}

// Turns the FrvGetStringFrom... functions, which fill a caller's buffer, into expressions that
// yield a string. The lists are filled and searched with the same texts, so an entry can be found
// again by its value's text.
template <class F, class V>
std::string TextOf(F f, V value) {
  char buffer[256] = {};
  f(buffer, sizeof buffer, value);
  return buffer;
}

void Message(ui::Window& w, int caption, const std::string& text) {
  ui::message_box(w.handle(), text, load(caption), ui::MB_OK | ui::MB_ICONWARNING);
}

// The selected text of a drop-down list; "" when nothing is selected.
std::string Selected(const ui::Window& w, int id) {
  // The index is checked against both ends of the list, so no selection (a negative index) gives
  // "" instead of an access outside the items.
  const int index = w.cur_sel(id);
  const auto& items = w.ctl(id).items;
  return index >= 0 && static_cast<size_t>(index) < items.size() ? items[static_cast<size_t>(index)].text : "";
}

// Selects by exact text, not by position, because some lists leave out values and an entry's index
// then says nothing about its value.
void SelectText(ui::Window& w, int id, const std::string& text) {
  w.set_cur_sel(id, w.ctl(id).find_string_exact(text));
}

// Makes the list drop down far enough for its present entries. The count is taken at the time of
// the call, so call it after the last add_string.
void DropRows(ui::Window& w, int id) { w.ctl(id).drop_rows = static_cast<int>(w.ctl(id).items.size()); }

// The types under which `number` (its first 4 characters) is in use, for the types in `mask`.
unsigned NumberTypes(const std::string& number, unsigned mask) {
  // The argument is zeroed first; the answer is a set of type bits that callers test against the
  // mask they passed.
  vs_rnrtyp_get_arg_t arg{};
  SetField(arg.tlnrnr.tlnrnr, number);
  arg.rnrtypmask = mask;
  return FrvRnrTypGet(arg);
}

// A whole number in [lo, hi] typed in `id`, or the range message and a failed exchange.
uint32_t ExchangeRange(ui::DataExchange& dx, int id, uint32_t lo, uint32_t hi) {
  // Prepares the control before anything can fail, so that the failure is tied to this field.
  dx.prepare(id);
  const std::string text = dx.window().text(id);
  // At most 9 digits are accepted, so the largest text, 999999999, still fits 32 bits and stoul
  // cannot throw. Signs, blanks and an empty field fail the digit test and count as out of range.
  bool digits = !text.empty() && text.size() <= 9;
  for (char c : text) digits = digits && c >= '0' && c <= '9';
  const uint32_t value = digits ? static_cast<uint32_t>(std::stoul(text)) : 0;
  // For the limits 1 and 12, "0", "13" and "1a" all end here with the same message, which names
  // both limits.
  if (!digits || value < lo || value > hi) {
    ui::message_box(dx.window().handle(), Format(IDS_RANGE, static_cast<int>(lo), static_cast<int>(hi)), load(IDS_NAME),
                    ui::MB_OK | ui::MB_ICONWARNING);
    dx.fail();
  }
  return value;
}

// ---- Central settings page 201

class CPinCodeAllgPage final : public ui::PropertyPage {
 public:
  CPinCodeAllgPage() : PropertyPage(own(), IDD_CENTRAL) {}

 protected:
  // Reads the system first and fills the controls afterwards; what is shown depends on the
  // interface version and on which parts the number record has. Each failed read returns early
  // with read_ and ready_ still false, so the page stays open but ignores commands and writes
  // nothing.
  bool on_init_dialog() override {
    ui::WaitCursor wait;
    set_icon(IDC_APP_ICON, own(), IDI_ROOT_OPEN);
    number_edit_.Attach(*this, IDC_APP_NUMBER);
    number_edit_.Init(VS_RNRCANDTYP_APPL_FREI, 7, "", nullptr);
    try {
      version_ = frvtools::telvo_version();
      number_ = ReadAppNumber(version_);
      // Before version 3 the feature is not asked for, and separation_ keeps its false.
      if (version_ >= 3) {
        frvtools::TelvoSession session;
        frvtools::TaskBlock<vs_lminfo_t> feature;
        vs_lm_t lm = VS_LM_FIRMENTRENNUNG;
        check_call(session.telvo()->lminfo_get(&lm, feature.out()));
        separation_ = feature.get().enabled == vs_bool_true;
      }
      parameters_ = ReadPinParameters(version_);
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      return true;
    }
    unsigned number_limit = 4, name_limit = 16;
    // If either limit cannot be read, both go back to 4 and 16, because the first call may already
    // have replaced its value.
    if (com::FAILED(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_TLNRNR_LEN, &number_limit)) ||
        com::FAILED(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_TLNNAME_LEN, &name_limit))) {
      platform::trace(trace_channel(), 1, "the length limits could not be read");
      number_limit = 4;
      name_limit = 16;
    }
    // The system may report less than these limits but cannot raise them: a reported 6 becomes 4,
    // a reported 3 stays 3.
    number_limit = std::min(number_limit, 4u);
    name_limit = std::min(name_limit, 16u);
    const vs_apppinrnr_t& r = number_.record;
    limit_text(IDC_APP_NUMBER, number_limit);
    // A record without a number part leaves the field disabled. UpdateControlStates and
    // ValidateInput take that state as "no number to edit", which also turns off the label, tenant
    // and line controls.
    if (r.mitrnr)
      set_text(IDC_APP_NUMBER, FieldText(r.rnr.tlnrnr));
    else
      enable(IDC_APP_NUMBER, false);
    if (version_ < 3) {
      for (int id : {IDC_APP_LBL_LABEL, IDC_APP_LABEL, IDC_APP_LBL_TENANT, IDC_APP_TENANT}) {
        show(id, false);
        enable(id, false);
      }
    } else {
      limit_text(IDC_APP_LABEL, name_limit);
      if (r.mitrnr)
        set_text(IDC_APP_LABEL, FieldText(r.label.tlnname));
      else
        enable(IDC_APP_LABEL, false);
      // Without tenant separation the list shows tenant 1 alone and is disabled, so on_apply
      // leaves the stored faid as it was read.
      if (!separation_) {
        ctl(IDC_APP_TENANT).add_string(TextOf(FrvGetStringFromFirma, 1u));
        set_cur_sel(IDC_APP_TENANT, 0);
        enable(IDC_APP_TENANT, false);
      } else {
        for (unsigned t = 1; t <= 4; ++t) ctl(IDC_APP_TENANT).add_string(TextOf(FrvGetStringFromFirma, t), t);
        SelectText(*this, IDC_APP_TENANT, TextOf(FrvGetStringFromFirma, r.faid));
        DropRows(*this, IDC_APP_TENANT);
      }
    }
    const bool external = !r.belegungintern;
    // The line part has three forms: version 1 shows none of it, versions 2 and 3 have the line
    // code typed, and from version 4 it is chosen from a list read from the system.
    if (version_ == 1) {
      for (int id : {IDC_APP_LBL_LINE, IDC_APP_EXTERNAL, IDC_APP_INTERNAL, IDC_APP_LINE_CODE, IDC_APP_LINE_TYPE})
        show(id, false);
    } else if (version_ < 4) {
      show(IDC_APP_LINE_TYPE, false);
      enable(IDC_APP_LINE_TYPE, false);
      limit_text(IDC_APP_LINE_CODE, number_limit);
      if (r.mitbelegung) {
        set_check(external ? IDC_APP_EXTERNAL : IDC_APP_INTERNAL, 1);
        if (external) set_text(IDC_APP_LINE_CODE, FieldText(r.belegung.tlnrnr));
      }
    } else {
      show(IDC_APP_LINE_CODE, false);
      enable(IDC_APP_LINE_CODE, false);
      set_check(external ? IDC_APP_EXTERNAL : IDC_APP_INTERNAL, 1);
      // The line list has its own handler because it is read after the controls were partly
      // filled. A failure here also leaves read_ false, so the half-filled page cannot be applied.
      try {
        FillLineTypes();
      } catch (const com::ComError& e) {
        frvtools::report_failure(trace_channel(), handle(), e);
        return true;
      }
      if (external) {
        const std::string code = FieldText(r.belegung.tlnrnr);
        // The stored code is compared with the leading part of each entry, since the entries also
        // carry the type text. A code that no entry has leaves the list without a selection, which
        // ValidateInput refuses while the list is enabled.
        for (size_t i = 0; i < ctl(IDC_APP_LINE_TYPE).items.size(); ++i)
          if (LeadingCode(ctl(IDC_APP_LINE_TYPE).items[i].text) == code) set_cur_sel(IDC_APP_LINE_TYPE, static_cast<int>(i));
      }
      DropRows(*this, IDC_APP_LINE_TYPE);
    }
    ctl(IDC_APP_POST).add_string(load(IDS_POST_POSSIBLE));
    ctl(IDC_APP_POST).add_string(load(IDS_POST_NOT_POSSIBLE));
    // Entry 0 means possible and entry 1 not possible, in the order they were added just above;
    // on_apply goes by the text of the entry.
    set_cur_sel(IDC_APP_POST, parameters_.verbin2minuten ? 0 : 1);
    DropRows(*this, IDC_APP_POST);
    read_ = true;
    UpdateControlStates();
    // Set last, so that changes made to the controls while the page is being filled do not reach
    // on_command and mark the page as modified.
    ready_ = true;
    return true;
  }

  void do_data_exchange(ui::DataExchange& dx) override {
    // Checks when values are being saved, not when they are shown, and skips a page that was never
    // filled. ValidateInput has already shown its message, so the exchange only has to fail here.
    if (dx.saving() && read_ && !ValidateInput()) {
      dx.prepare(IDC_APP_NUMBER);
      dx.fail();
    }
  }

  bool on_command(int id, unsigned code) override {
    if (!ready_) return false;
    // The edit helper sees the change first, because it may complete the number that
    // UpdateControlStates then looks up.
    if (id == IDC_APP_NUMBER && code == ui::EN_CHANGE) number_edit_.OnChange();
    if (id == IDC_APP_NUMBER && code == ui::EN_KILLFOCUS) number_edit_.OnKillFocus();
    if ((id == IDC_APP_NUMBER && code == ui::EN_CHANGE) ||
        ((id == IDC_APP_EXTERNAL || id == IDC_APP_INTERNAL) && code == ui::BN_CLICKED)) {
      // The two buttons are switched against each other by hand. This has to happen before
      // UpdateControlStates, which reads them to choose the line control to enable.
      if (id == IDC_APP_EXTERNAL || id == IDC_APP_INTERNAL) {
        set_check(IDC_APP_EXTERNAL, id == IDC_APP_EXTERNAL ? 1 : 0);
        set_check(IDC_APP_INTERNAL, id == IDC_APP_INTERNAL ? 1 : 0);
      }
      UpdateControlStates();
      set_modified();
    } else if (((id == IDC_APP_LABEL || id == IDC_APP_LINE_CODE) && code == ui::EN_CHANGE) ||
               ((id == IDC_APP_TENANT || id == IDC_APP_LINE_TYPE || id == IDC_APP_POST) && code == ui::CBN_SELCHANGE)) {
      set_modified();
    }
    return false;
  }

  // Writes each record that changed; a failed write is shown, the other record is still
  // written, and the sheet stays open with the page modified.
  bool on_apply() override {
    // A page that could not be read reports success, so the sheet can be closed without writing.
    if (!read_) return true;
    ui::WaitCursor wait;
    // Starts from the record as read, so whatever the page does not edit goes back unchanged.
    AppNumber changed = number_;
    vs_apppinrnr_t& r = changed.record;
    SetField(r.rnr.tlnrnr, text(IDC_APP_NUMBER));
    // The label is disabled when the number is empty or the version is below 3. Clearing the
    // number therefore clears the label too.
    if (is_enabled(IDC_APP_LABEL))
      SetField(r.label.tlnname, text(IDC_APP_LABEL));
    else
      r.label = {};
    if (is_enabled(IDC_APP_TENANT)) r.faid = FrvGetFirmaFromString(Selected(*this, IDC_APP_TENANT).c_str());
    if (r.mitbelegung) {
      if (check_state(IDC_APP_EXTERNAL) == 1) {
        r.belegungintern = vs_bool_false;
        // Which line control is enabled tells the versions apart: the typed code below version 4,
        // the leading code of the chosen entry from version 4 on.
        SetField(r.belegung.tlnrnr, is_enabled(IDC_APP_LINE_CODE) ? text(IDC_APP_LINE_CODE)
                                                                   : LeadingCode(Selected(*this, IDC_APP_LINE_TYPE)));
      } else if (check_state(IDC_APP_INTERNAL) == 1) {
        // An internal line carries no code, so the old one is cleared along with the switch.
        r.belegungintern = vs_bool_true;
        r.belegung = {};
      }
    }
    bool ok = true;
    if (std::memcmp(&r, &number_.record, sizeof r) != 0) {
      try {
        WriteAppNumber(version_, changed);
        // The copy is replaced only after the write succeeded. After a failure the next Apply
        // still finds the difference and tries again; after a success it writes nothing until
        // something changes.
        number_ = changed;
      } catch (const com::ComError& e) {
        frvtools::report_failure(trace_channel(), 0, e);
        ok = false;
      }
    }
    // Compared and written apart from the number, so a change of the post setting alone does not
    // write the number record.
    vs_apppinpar2_t parameters = parameters_;
    parameters.verbin2minuten = Selected(*this, IDC_APP_POST) == load(IDS_POST_POSSIBLE) ? vs_bool_true : vs_bool_false;
    if (std::memcmp(&parameters, &parameters_, sizeof parameters) != 0) {
      try {
        WritePinParameters(version_, parameters);
        parameters_ = parameters;
      } catch (const com::ComError& e) {
        frvtools::report_failure(trace_channel(), 0, e);
        ok = false;
      }
    }
    return ok;
  }

 private:
  // Returns the text before the first blank, at most 4 characters. An entry for code 0 reads "0",
  // five blanks of padding, one more blank and the type in brackets; the result is "0". An empty
  // entry gives "".
  static std::string LeadingCode(const std::string& entry) {
    size_t n = 0;
    while (n < entry.size() && n < 4 && entry[n] != ' ') ++n;
    return entry.substr(0, n);
  }

  // Adds one entry per line the system lists, in the order of the search. Needs the interface
  // ITelvo4, which is why it is called from version 4 on; errors leave as ComError for
  // on_init_dialog to show.
  void FillLineTypes() {
    frvtools::TelvoSession session;
    com::ComPtr<ITelvo4> telvo4;
    check_call(frvtools::TelvoFor<ITelvo4>(session.telvo(), &telvo4));
    // The callbacks use this plain pointer, so telvo4 has to outlive the search. It does, being
    // declared before it.
    ITelvo4* server = telvo4.get();
    Ferovan::SearchRange<vs_belkzallsearchinfolistinfo_t> search(
        [&](vs_cookie_t** out) { return server->belkzallsearch_begin(out); },
        [server](vs_cookie_t* cursor, vs_belkzallsearchinfolistinfo_t** out) {
          vs_belkzallsearch_next_arg_t arg{};
          arg.cookie = *cursor;
          // Up to 10 lines are asked for in each step; the loop below takes however many a batch
          // holds.
          arg.n = 10;
          return server->belkzallsearch_next(&arg, out);
        },
        [server](vs_cookie_t* cursor) {
          vs_bool_t* done = nullptr;
          const HRESULT hr = server->belkzallsearch_end(*cursor, &done);
          // The flag returned by the end call is not looked at, but its memory is the caller's to
          // free.
          com::CoTaskMemFree(done);
          return hr;
        });
    for (auto batch : search)
      for (const vs_belkzallinfo_t& line : batch) {
        char entry[128];
        // The code is padded to 6 characters so the types line up. The blank in the format also
        // ends the code for LeadingCode, even where the padding adds none.
        std::snprintf(entry, sizeof entry, "%-6s (%s)", FieldText(line.belkz.tlnrnr).c_str(),
                      TextOf(FrvGetStringFromXltgtyp, line.xltgtyp).c_str());
        ctl(IDC_APP_LINE_TYPE).add_string(entry);
      }
    // A search that broke off looks like a short list to the loop; finish gives the result that
    // tells the two apart.
    check_call(search.finish());
  }

  // Derives the state of the line, label and tenant controls from the number field and the
  // buttons. Runs once the page is filled and again after each change of either; on_apply and
  // ValidateInput rely on the enabled states it sets.
  void UpdateControlStates() {
    const int line_controls[] = {IDC_APP_EXTERNAL, IDC_APP_INTERNAL, IDC_APP_LINE_CODE, IDC_APP_LINE_TYPE};
    const bool has_number = is_enabled(IDC_APP_NUMBER) && !text(IDC_APP_NUMBER).empty();
    bool lines = has_number && number_.record.mitbelegung;
    if (lines) {
      const unsigned types = NumberTypes(text(IDC_APP_NUMBER), 0xC0000001);
      // The line controls need bit 0x80000000 set and 0x40000000 clear. An answer of 0x80000000
      // enables them; 0x00000001 does not, although ValidateInput accepts such a number, and
      // 0xC0000000 does not either.
      lines = !(types & 0x40000000) && (types & 0x80000000);
    }
    if (!lines) {
      for (int id : line_controls) enable(id, false);
    } else {
      enable(IDC_APP_EXTERNAL, true);
      enable(IDC_APP_INTERNAL, true);
      // With neither button set, external is taken, so that exactly one of the two line controls
      // below becomes enabled.
      if (check_state(IDC_APP_EXTERNAL) != 1 && check_state(IDC_APP_INTERNAL) != 1) set_check(IDC_APP_EXTERNAL, 1);
      const bool external = check_state(IDC_APP_EXTERNAL) == 1;
      enable(IDC_APP_LINE_TYPE, external && version_ >= 4);
      enable(IDC_APP_LINE_CODE, external && version_ < 4);
    }
    enable(IDC_APP_LABEL, has_number && version_ >= 3);
    enable(IDC_APP_TENANT, has_number && version_ >= 3 && separation_);
  }

  // Checks the number first, then the line that belongs to it, and stops at the first message.
  // Controls that are disabled are not checked, since their contents are not used.
  bool ValidateInput() {
    const std::string number = text(IDC_APP_NUMBER);
    if (is_enabled(IDC_APP_NUMBER) && !number.empty()) {
      const unsigned types = NumberTypes(number, 0xC0000001);
      // The refusing bit is tested before the accepting ones: an answer with 0x40000000 is wrong
      // whatever else is set. An answer with none of the asked bits means the number is in use as
      // something else.
      if (types & 0x40000000) {
        Message(*this, IDS_INVALID_NUMBER, load(IDS_NUMBER_WRONG));
        return false;
      }
      if (!(types & 0x80000001)) {
        Message(*this, IDS_INVALID_NUMBER, Format(IDS_NUMBER_TAKEN, number));
        return false;
      }
    }
    // From version 10 an empty number is accepted; below that it has to be filled in.
    if (is_enabled(IDC_APP_NUMBER) && number.empty() && version_ < 10) {
      Message(*this, IDS_INVALID_NUMBER, load(IDS_NUMBER_MISSING));
      return false;
    }
    if (!is_enabled(IDC_APP_NUMBER)) return true;
    if (is_enabled(IDC_APP_LINE_CODE)) {
      const std::string code = text(IDC_APP_LINE_CODE);
      if (code.empty()) {
        Message(*this, IDS_INVALID_LINE, load(IDS_NO_LINE));
        return false;
      }
      // A typed line code counts when the system knows it under type bit 0x4000; other uses of the
      // same digits are not enough.
      if (!(NumberTypes(code, 0x4000) & 0x4000)) {
        Message(*this, IDS_INVALID_LINE, Format(IDS_LINE_INVALID, code));
        return false;
      }
    }
    if (is_enabled(IDC_APP_LINE_TYPE) && Selected(*this, IDC_APP_LINE_TYPE).empty()) {
      Message(*this, IDS_INVALID_LINE, load(IDS_NO_LINE));
      return false;
    }
    return true;
  }

  CACEdit number_edit_;  // completes free application numbers
  com::ULONG version_ = 0;
  // The record as last read or successfully written; on_apply compares against it.
  AppNumber number_;
  vs_apppinpar2_t parameters_{};
  bool separation_ = false;
  bool read_ = false, ready_ = false;
};

// ---- PIN parameters page 202

class CPinCodeParPage final : public ui::PropertyPage {
 public:
  explicit CPinCodeParPage(uint32_t index, bool* written) : PropertyPage(own(), IDD_PARAMETERS), index_(index), written_(written) {}

 protected:
  bool on_init_dialog() override {
    set_icon(IDC_PAR_ICON, own(), IDI_PARAMETER_ROW);
    try {
      version_ = frvtools::telvo_version();
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      // A version that cannot be read counts as 0. The page still shows the cached values and
      // hides the disconnect box as for old versions.
      version_ = 0;
    }
    try {
      // The values come from the folder's container, not from the system. A row it no longer holds
      // leaves read_ false and the page empty.
      row_ = CurrentParameterContainer().row(index_);
    } catch (const NotHeld&) {
      platform::trace(trace_channel(), 1, "GetPinCodeParFromPidl: unknown pidl");
      return true;
    }
    // Only the indexes 0 to 2 have a name, found by adding the index to the first string id; the
    // three ids must therefore stay consecutive and in the order of the kinds.
    set_text(IDC_PAR_TITLE, Format(IDS_PARAMETER_OF, index_ < 3 ? load_cut(IDS_PERSONAL_PIN + static_cast<int>(index_), 50) : ""));
    limit_text(IDC_PAR_DIGITS, 2);
    set_text(IDC_PAR_DIGITS, std::to_string(row_.values.stellen));
    ctl(IDC_PAR_PROCESSING).add_string(load_cut(IDS_PAR_INTERNAL, 50));
    ctl(IDC_PAR_PROCESSING).add_string(load_cut(IDS_PAR_EXTERNAL, 50));
    DropRows(*this, IDC_PAR_PROCESSING);
    set_cur_sel(IDC_PAR_PROCESSING, row_.values.verarbeitung ? 0 : 1);
    set_check(IDC_PAR_MONITORING, row_.values.ueberwachung ? 1 : 0);
    set_check(IDC_PAR_HIDDEN, row_.values.pinverdeckt ? 1 : 0);
    set_check(IDC_PAR_DISCONNECT, row_.values.trennen ? 1 : 0);
    // The box is hidden after its state was set, so on_apply reads the stored value back from it
    // and trennen survives on versions that do not show it.
    if (version_ < 5) show(IDC_PAR_DISCONNECT, false);
    read_ = ready_ = true;
    return true;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    // Leaves the checked number in digits_, where on_apply picks it up. The exchange has to run
    // first, as digits_ starts at 0.
    if (dx.saving() && read_) digits_ = ExchangeRange(dx, IDC_PAR_DIGITS, 1, 12);
  }
  bool on_command(int id, unsigned code) override {
    if (ready_ && ((id == IDC_PAR_DIGITS && code == ui::EN_CHANGE) || (id == IDC_PAR_PROCESSING && code == ui::CBN_SELCHANGE) ||
                   ((id == IDC_PAR_MONITORING || id == IDC_PAR_HIDDEN || id == IDC_PAR_DISCONNECT) && code == ui::BN_CLICKED)))
      set_modified();
    return false;
  }
  // Takes the values into the folder's cache and writes the whole record, the other kinds as
  // the last fill read them.
  bool on_apply() override {
    if (!read_) return true;
    ParameterRow row = row_;
    row.values.stellen = digits_;
    // Only the external text gives false; a list without a selection counts as internal.
    row.values.verarbeitung = Selected(*this, IDC_PAR_PROCESSING) == load_cut(IDS_PAR_EXTERNAL, 50) ? vs_bool_false : vs_bool_true;
    row.values.ueberwachung = check_state(IDC_PAR_MONITORING) == 1 ? vs_bool_true : vs_bool_false;
    row.values.pinverdeckt = check_state(IDC_PAR_HIDDEN) == 1 ? vs_bool_true : vs_bool_false;
    row.values.trennen = check_state(IDC_PAR_DISCONNECT) == 1 ? vs_bool_true : vs_bool_false;
    if (std::memcmp(&row.values, &row_.values, sizeof row.values) == 0) return true;  // nothing is written
    // The system takes the parameters of all kinds in one record. KindAt points into the local
    // copy, so the assignment replaces this kind's part and leaves the rest.
    ParameterContainer& cache = CurrentParameterContainer();
    vs_apppinpar2_t whole = cache.whole();
    *KindAt(whole, row.index) = row.values;
    try {
      WritePinParameters(version_, whole);
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      return false;
    }
    // The cache, the page's own copy and the caller's flag follow only after the write, so a
    // failed write leaves the folder showing the old values.
    cache.UpdateRow(row);
    row_ = row;
    *written_ = true;
    return true;
  }

 private:
  uint32_t index_;
  // Points to a local of ShowParameterSheet, which outlives the modal sheet.
  bool* written_;
  com::ULONG version_ = 0;
  ParameterRow row_;
  uint32_t digits_ = 0;
  bool read_ = false, ready_ = false;
};

// ---- account page 225

// Whether the page's values equal the account as read: the fields the page edits, the cost
// centre as far as it is typed.
bool SameAccount(const vs_gebktodef_t& a, const vs_gebktodef_t& b) {
  const vs_gebkto_t &x = a.ktopar, &y = b.ktopar;
  return FieldText(x.kstnr.kstnr) == FieldText(y.kstnr.kstnr) && x.kurvennr == y.kurvennr && x.format == y.format &&
         x.sprache == y.sprache && x.untalnrdienst == y.untalnrdienst && x.untalnrprivat == y.untalnrprivat &&
         x.zeitzaehlung == y.zeitzaehlung && x.gehend == y.gehend && x.kommend == y.kommend &&
         x.untbilliggsp == y.untbilliggsp;
}

// The account of a PIN type as the folder's cache holds it; an account the cache does not hold
// is traced and leaves the page empty.
struct HeldAccount {
  // Returns false for an account that is not held. The binding then counts as not loaded, and the
  // page checks this before it touches the values.
  bool operator()(uint32_t pintyp, vs_gebktodef_t& read) const {
    try {
      read = CurrentAccountContainer().record(pintyp);
    } catch (const NotHeld&) {
      platform::trace(trace_channel(), 1, "GetPinCodeKontoFromPidl: unknown pidl");
      return false;
    }
    return true;
  }
};

// Writes the account when the page's fields changed; a failed call is shown.
struct WriteAccount {
  bool operator()(const vs_gebktodef_t& read, const vs_gebktodef_t& edited) const {
    if (SameAccount(read, edited)) return true;  // nothing changed: nothing is written
    ui::WaitCursor wait;
    return frvtools::reported_session<ITelvo>(trace_channel(), 0, [&](ITelvo* t) {
      // The call takes a pointer to a changeable record, while the edited values are const here;
      // hence the copy.
      vs_gebktodef_t r = edited;
      frvtools::TaskBlock<vs_bool_t> ok;
      check_call(t->gebktostandard_set(&r, ok.out()));
    });
  }
};

using AccountBinding = vspi::VspiImpl<uint32_t, vs_gebktodef_t, HeldAccount, WriteAccount, HeldAccount>;

// The account sheet: OK and Apply write a changed account, and the folder's cache follows the
// write. A failed write keeps the sheet open with the page's values.
class CPinCodeKontoSheet final : public Ferovan::RecordSheet<AccountBinding> {
 public:
  using RecordSheet::RecordSheet;
  // Stays true once a changed account was written, even if a later Apply changes nothing;
  // ShowAccountSheet returns it.
  bool written = false;

 protected:
  bool on_applied() override {
    // Compared before the base class applies, while the edited values and those read before can
    // still be told apart. The cache is updated below only if there was a change and the write
    // succeeded.
    const bool changed = !SameAccount(*binding().Get(false), *binding().Get(true));
    if (!RecordSheet::on_applied()) return false;
    if (changed) {
      CurrentAccountContainer().UpdateRecord(*binding().Get(false));
      written = true;
    }
    return true;
  }
};

class CPinCodeKontoPage final : public ui::PropertyPage {
 public:
  // Keeps a reference to the binding that ShowAccountSheet owns and shares with the sheet.
  CPinCodeKontoPage(uint32_t pintyp, AccountBinding& binding)
      : PropertyPage(own(), IDD_ACCOUNT), pintyp_(pintyp), binding_(binding) {}

 protected:
  bool on_init_dialog() override {
    set_icon(IDC_KTO_ICON, own(), IDI_ACCOUNT_ROW);
    unsigned languages = 0;
    if (!binding_.loaded()) return true;  // traced by the binding
    try {
      version_ = frvtools::telvo_version();
      check_call(FrvGetTelvoSysParam(VS_SYSPARAM_MASK_GEBSPRACHE_VAL, &languages));
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      // Without the version and the language mask the lists cannot be filled, so the sheet is
      // closed instead of showing a page with missing choices.
      sheet()->end_sheet(ui::IDCANCEL);
      return true;
    }
    const int kind = KindOfType(pintyp_);
    set_text(IDC_KTO_TITLE, Format(IDS_ACCOUNT_OF, kind < 0 ? std::string() : load_cut(IDS_PERSONAL_ACCOUNT + kind, 50)));
    limit_text(IDC_KTO_COST_CENTRE, 6);
    for (uint32_t v = 2; v <= 17; ++v)
      ctl(IDC_KTO_CURVE).add_string(TextOf(FrvGetStringFromGebKurve, static_cast<vs_kurve_t>(v)), v);
    // Versions below 6 offer the formats 2 to 15, later ones 2 to 17. A stored format outside the
    // list stays unselected and is kept by on_apply.
    for (uint32_t v = 2; v <= (version_ >= 6 ? 17u : 15u); ++v)
      ctl(IDC_KTO_FORMAT).add_string(TextOf(FrvGetStringFromGebEzFormat, static_cast<vs_ezformat_t>(v)), v);
    // Bit n - 1 of the mask stands for language n: a mask of 5 (bits 0 and 2) offers languages 1
    // and 3.
    for (uint32_t n = 1; n <= 10; ++n)
      if (languages & (1u << (n - 1))) ctl(IDC_KTO_LANGUAGE).add_string(TextOf(FrvGetStringFromLanguage, static_cast<vs_language_t>(n)), n);
    for (uint32_t v = 1; v <= 3; ++v) {
      ctl(IDC_KTO_OFFICIAL).add_string(TextOf(FrvGetStringFromGebUntALnr, static_cast<vs_ktountamt_t>(v)), v);
      ctl(IDC_KTO_PRIVATE).add_string(TextOf(FrvGetStringFromGebUntALnr, static_cast<vs_ktountamt_t>(v)), v);
    }
    for (int id : {IDC_KTO_CURVE, IDC_KTO_FORMAT, IDC_KTO_LANGUAGE, IDC_KTO_OFFICIAL, IDC_KTO_PRIVATE}) DropRows(*this, id);
    Show(*binding_.Get(false));
    read_ = ready_ = true;
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (!ready_) return false;
    if (id == IDC_KTO_STANDARD && code == ui::BN_CLICKED) {
      OnStandard();
      return true;
    }
    // The check boxes are recognised by an id range, so their resource ids must stay together
    // between the talk-time and the below-minimum box.
    if ((id == IDC_KTO_COST_CENTRE && code == ui::EN_CHANGE) ||
        ((id == IDC_KTO_CURVE || id == IDC_KTO_FORMAT || id == IDC_KTO_LANGUAGE || id == IDC_KTO_OFFICIAL ||
          id == IDC_KTO_PRIVATE) && code == ui::CBN_SELCHANGE) ||
        (id >= IDC_KTO_TALKTIME && id <= IDC_KTO_BELOW_MINIMUM && code == ui::BN_CLICKED))
      set_modified();
    return false;
  }
  bool on_apply() override {
    if (!read_) return true;
    // Starts from the binding's current record, so the PIN type and other fields without a control
    // keep their values.
    vs_gebktodef_t r = *binding_.Get(false);
    vs_gebkto_t& k = r.ktopar;
    SetField(k.kstnr.kstnr, text(IDC_KTO_COST_CENTRE));
    // A list with nothing chosen (the stored value is none of its entries) keeps the value.
    auto chosen = [this](int id, auto stored, auto from_text) {
      return cur_sel(id) < 0 ? stored : from_text(Selected(*this, id).c_str());
    };
    k.kurvennr = chosen(IDC_KTO_CURVE, k.kurvennr, FrvGetGebKurveFromString);
    k.format = chosen(IDC_KTO_FORMAT, k.format, FrvGetGebEzFormatFromString);
    k.sprache = chosen(IDC_KTO_LANGUAGE, k.sprache, FrvGetLanguageFromString);
    k.untalnrdienst = chosen(IDC_KTO_OFFICIAL, k.untalnrdienst, FrvGetGebUntALnrFromString);
    k.untalnrprivat = chosen(IDC_KTO_PRIVATE, k.untalnrprivat, FrvGetGebUntALnrFromString);
    k.zeitzaehlung = check_state(IDC_KTO_TALKTIME) == 1 ? vs_bool_true : vs_bool_false;
    k.gehend = check_state(IDC_KTO_OUTGOING) == 1 ? vs_bool_true : vs_bool_false;
    k.kommend = check_state(IDC_KTO_INCOMING) == 1 ? vs_bool_true : vs_bool_false;
    // The box has the opposite sense of the field: checked stores NEIN, clear stores JA. Show
    // marks it for any value other than JA.
    k.untbilliggsp = check_state(IDC_KTO_BELOW_MINIMUM) == 1 ? VS_KTOUNTGSP_NEIN : VS_KTOUNTGSP_JA;
    binding_.Set(r);  // the sheet writes it when it changed
    return true;
  }

 private:
  void Show(const vs_gebktodef_t& r) {
    const vs_gebkto_t& k = r.ktopar;
    set_text(IDC_KTO_COST_CENTRE, FieldText(k.kstnr.kstnr));
    SelectText(*this, IDC_KTO_CURVE, TextOf(FrvGetStringFromGebKurve, k.kurvennr));
    SelectText(*this, IDC_KTO_FORMAT, TextOf(FrvGetStringFromGebEzFormat, k.format));
    SelectText(*this, IDC_KTO_LANGUAGE, TextOf(FrvGetStringFromLanguage, k.sprache));
    SelectText(*this, IDC_KTO_OFFICIAL, TextOf(FrvGetStringFromGebUntALnr, k.untalnrdienst));
    SelectText(*this, IDC_KTO_PRIVATE, TextOf(FrvGetStringFromGebUntALnr, k.untalnrprivat));
    set_check(IDC_KTO_TALKTIME, k.zeitzaehlung ? 1 : 0);
    set_check(IDC_KTO_OUTGOING, k.gehend ? 1 : 0);
    set_check(IDC_KTO_INCOMING, k.kommend ? 1 : 0);
    set_check(IDC_KTO_BELOW_MINIMUM, k.untbilliggsp != VS_KTOUNTGSP_JA ? 1 : 0);
  }
  // Shows the system's default values of the account; nothing is written before OK or Apply.
  void OnStandard() {
    // Starts with the binding's values, so if the defaults cannot be read, or hold no account of
    // this PIN type, the page goes back to those values. The binding itself stays as it is until
    // on_apply.
    const vs_gebktodef_t& record = *binding_.Get(false);
    vs_gebktodef_t shown = record;
    try {
      for (const vs_gebktodef_t& d : ReadStandardAccounts(true))
        if (d.pintyp == record.pintyp) {
          shown = d;
          break;
        }
    } catch (const com::ComError& e) {
      platform::trace(trace_channel(), 1, "%s", e.what());
    }
    Show(shown);
    set_modified();
  }

  uint32_t pintyp_;
  AccountBinding& binding_;
  com::ULONG version_ = 0;
  bool read_ = false, ready_ = false;
};

// ---- individual PIN-code sheet and page 226

class CPinCodeIndivSheet final : public ui::PropertySheet {
 public:
  // Takes over the items and the record. For a new code the item list is empty and the record's
  // pinid is kNewPin; for a selection the record is the merged one.
  CPinCodeIndivSheet(std::string title, std::vector<Ferovan::CPidl> items, SheetRecord record, Notifier notify)
      : PropertySheet(std::move(title)), items_(std::move(items)), sheet_(record), notify_(std::move(notify)) {}

  const SheetRecord& record() const { return sheet_; }
  // The merged record of several codes carries kSeveralPins in place of an id.
  bool several() const { return sheet_.record.pinid == kSeveralPins; }
  // Stays true after any failed write, also when a later Apply succeeds, so that RunPinSheet has
  // the folder read again.
  bool failed() const { return failed_; }

  // The page's values: into each selected code's cached record, or the new code's record.
  void SetRecord(const SheetRecord& taken) {
    PinContainer& cache = CurrentPinContainer();
    for (const Ferovan::CPidl& item : items_) {
      const std::optional<uint32_t> key = ItemKey(item.list(), kPinTag);
      if (!key) continue;
      try {
        // Each code is combined from its own cached record and the page's values, so codes in a
        // selection can keep what the page left open. For a new code there are no items, and only
        // sheet_ below changes.
        cache.UpdateRecord(TakeIntoCode(cache.record(*key), taken));
      } catch (const NotHeld&) {
        platform::trace(trace_channel(), 1, "GetPinCodeIndivFromPidl: unknown pidl");
        continue;
      }
      // The row is redrawn from the cache at once, before on_applied writes to the system.
      if (notify_) notify_(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), item.list());
    }
    sheet_ = taken;
  }

 protected:
  // Writes the cached codes of the selection, or creates the new one; a failure keeps the sheet
  // open. A created code leaves the sheet on a new code, so a further Apply creates another.
  bool on_applied() override {
    ui::WaitCursor wait;
    PinContainer& cache = CurrentPinContainer();
    try {
      frvtools::TelvoSession session;
      if (sheet_.record.pinid != kNewPin) {
        for (const Ferovan::CPidl& item : items_) {
          const std::optional<uint32_t> key = ItemKey(item.list(), kPinTag);
          if (!key) continue;
          vs_apppincode_t code;
          try {
            // SetRecord has already put the page's values into the cache, so the cached record is
            // what gets written.
            code = cache.record(*key);
          } catch (const NotHeld&) {
            platform::trace(trace_channel(), 1, "GetPinCodeIndivFromPidl: unknown pidl");
            continue;
          }
          vs_bool_t* ok = nullptr;
          const HRESULT hr = session.telvo()->apppincode_set(&code, &ok);
          // Freed before the result is checked, because check_call leaves by an exception on
          // failure. Codes written before a failing one stay written.
          com::CoTaskMemFree(ok);
          check_call(hr);
          if (notify_) notify_(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), item.list());
        }
      } else {
        // The id is cleared in a copy only. sheet_ keeps kNewPin, which is what makes the next
        // Apply create again instead of updating.
        vs_apppincode_t code = sheet_.record;
        code.pinid = 0;
        frvtools::TaskBlock<vs_apppincode_t> created;
        check_call(session.telvo()->apppincode_create(&code, created.out()));
        // The record as the system returned it is stored, with its new id, not the one that was
        // sent. The item belongs to the container and must not be freed here.
        LPCITEMIDLIST item = cache.AddRecord(created.get());
        if (item && notify_) notify_(static_cast<int32_t>(shell::SHCNE_CREATE), item);
        created_ = true;
      }
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      failed_ = true;
      return false;
    }
    return true;
  }

 private:
  std::vector<Ferovan::CPidl> items_;
  SheetRecord sheet_;
  Notifier notify_;
  bool failed_ = false;
  bool created_ = false;
};

class CPinCodeIndivPage final : public ui::PropertyPage {
 public:
  CPinCodeIndivPage() : PropertyPage(own(), IDD_PIN) {}

 protected:
  bool on_init_dialog() override {
    // The cast relies on RunPinSheet, which adds this page to a CPinCodeIndivSheet and nothing
    // else.
    sheet_ = static_cast<CPinCodeIndivSheet*>(sheet());
    const SheetRecord& s = sheet_->record();
    const vs_apppincode_t& r = s.record;
    set_icon(IDC_PIN_ICON, own(), IDI_PIN_ROW);
    try {
      version_ = frvtools::telvo_version();
      parameters_ = ReadPinParameters(version_);
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      sheet()->end_sheet(ui::IDCANCEL);
      return true;
    }
    limit_text(IDC_PIN_NUMBER, 12);
    const std::string pin = FieldText(r.pinnr.pinnr);
    // Three cases: several codes leave the number empty and disabled; a new code or one with a
    // readable number shows it; an existing code whose number came back empty shows six asterisks,
    // disabled. on_apply recognises the asterisks and does not store them.
    if (r.pinid == kSeveralPins) {
      enable(IDC_PIN_NUMBER, false);
    } else if (r.pinid == kNewPin || !pin.empty()) {
      set_text(IDC_PIN_NUMBER, pin);
    } else {
      set_text(IDC_PIN_NUMBER, "******");
      enable(IDC_PIN_NUMBER, false);
    }
    for (uint32_t t = VS_PINTYP_PERSONAL; t <= VS_PINTYP_PATIENT; ++t)
      ctl(IDC_PIN_TYPE).add_string(TextOf(FrvGetStringFromPinTyp, static_cast<vs_pintyp_t>(t)), t);
    DropRows(*this, IDC_PIN_TYPE);
    SelectText(*this, IDC_PIN_TYPE, TextOf(FrvGetStringFromPinTyp, r.pintyp));
    const std::string shown = text(IDC_PIN_NUMBER);
    const int kind = KindOfType(r.pintyp);
    // The type is locked when the number is masked, the type is of no known kind or its kind hides
    // the PINs. An empty field, as for a new code or a selection of several, leaves the type open.
    if (!shown.empty() && (shown[0] == '*' || kind < 0 || KindAt(parameters_, static_cast<uint32_t>(kind))->pinverdeckt))
      enable(IDC_PIN_TYPE, false);
    limit_text(IDC_PIN_ACCOUNT, 6);
    set_text(IDC_PIN_ACCOUNT, FieldText(r.ktonr.ktonr));
    ctl(IDC_PIN_PROCESSING).add_string(load(IDS_INTERNAL));
    ctl(IDC_PIN_PROCESSING).add_string(load(IDS_EXTERNAL));
    DropRows(*this, IDC_PIN_PROCESSING);
    // With mixed processing nothing is selected, and on_apply then leaves the processing of the
    // codes alone.
    if (s.processing != kMixed) set_cur_sel(IDC_PIN_PROCESSING, r.verarbeitung ? 0 : 1);
    for (uint32_t b = VS_BINDUNG_FREI; b <= VS_BINDUNG_AMT; ++b)
      ctl(IDC_PIN_LINK).add_string(TextOf(FrvGetStringFromPinBindung, static_cast<vs_bindung_t>(b)), b);
    DropRows(*this, IDC_PIN_LINK);
    SelectText(*this, IDC_PIN_LINK, TextOf(FrvGetStringFromPinBindung, r.bindung));
    set_text(IDC_PIN_OWNER, FieldText(r.egname.tlnname));
    set_text(IDC_PIN_OWNER_TYPE, TextOf(FrvGetStringFromEgtyp, r.egtyp));
    enable(IDC_PIN_OWNER, false);
    enable(IDC_PIN_OWNER_TYPE, false);
    if (s.limit == kMixed) {
      // The third state has to be allowed by the style before the box is set to 2, which stands
      // for codes that differ.
      ctl(IDC_PIN_HAS_LIMIT).style |= ui::kStyleTriState;
      set_check(IDC_PIN_HAS_LIMIT, 2);
    } else {
      set_check(IDC_PIN_HAS_LIMIT, static_cast<int>(s.limit));
    }
    limit_text(IDC_PIN_LIMIT, 5);
    // Values from kLimitBound upwards are not amounts and show as an empty field.
    set_text(IDC_PIN_LIMIT, r.limite < kLimitBound ? std::to_string(r.limite) : "");
    set_text(IDC_PIN_CURRENCY, FieldText(CurrentPinContainer().general().waehrung2));
    // These updates read the selected link, the limit box and the selected type, so they come
    // after those controls are set. The last one replaces the provisional limit of 12 digits by
    // that of the type.
    UpdateLinkControls();
    enable(IDC_PIN_LIMIT, check_state(IDC_PIN_HAS_LIMIT) == 1);
    UpdatePinLength();
    read_ = ready_ = true;
    return true;
  }

  void do_data_exchange(ui::DataExchange& dx) override {
    if (dx.saving() && read_ && !ValidateInput()) dx.fail();
  }

  bool on_command(int id, unsigned code) override {
    if (!ready_) return false;
    bool handled = false;
    if (code == ui::CBN_SELCHANGE && id == IDC_PIN_TYPE) {
      UpdatePinLength();
      handled = true;
    } else if (code == ui::CBN_SELCHANGE && id == IDC_PIN_LINK) {
      UpdateLinkControls();
      handled = true;
    } else if (code == ui::EN_CHANGE && id == IDC_PIN_LINKED) {
      OnLinkNumberChanged();
      handled = true;
    } else if (code == ui::BN_CLICKED && id == IDC_PIN_HAS_LIMIT) {
      // The amount can be edited only in the checked state 1, not in the mixed state 2.
      enable(IDC_PIN_LIMIT, check_state(IDC_PIN_HAS_LIMIT) == 1);
      handled = true;
    } else if ((code == ui::EN_CHANGE && (id == IDC_PIN_NUMBER || id == IDC_PIN_ACCOUNT || id == IDC_PIN_LIMIT)) ||
               (code == ui::CBN_SELCHANGE && id == IDC_PIN_PROCESSING)) {
      handled = true;
    }
    if (handled) set_modified(PinComplete());
    return false;
  }

  // The page's values into the sheet: the selected codes' cache or the new code's record.
  bool on_apply() override {
    if (!read_) return true;
    // A copy, needed unchanged for the comparison at the end. Nothing goes to the system here; the
    // sheet's on_applied writes after this.
    const SheetRecord before = sheet_->record();
    SheetRecord taken = before;
    vs_apppincode_t& r = taken.record;
    bool changed = false;
    const std::string pin = text(IDC_PIN_NUMBER);
    if (!pin.empty() && pin[0] != '*') SetField(r.pinnr.pinnr, pin);
    r.pintyp = FrvGetPinTypFromString(Selected(*this, IDC_PIN_TYPE).c_str());
    SetField(r.ktonr.ktonr, text(IDC_PIN_ACCOUNT));
    const std::string processing = Selected(*this, IDC_PIN_PROCESSING);
    // A text that is neither entry means nothing was chosen, and taken.processing stays as it was.
    // Any choice counts as a change, even the one already stored.
    if (processing == load(IDS_INTERNAL) || processing == load(IDS_EXTERNAL)) {
      const bool internal = processing == load(IDS_INTERNAL);
      r.verarbeitung = internal ? vs_bool_true : vs_bool_false;
      taken.processing = internal ? 1 : 0;
      changed = true;
    }
    r.bindung = FrvGetPinBindungFromString(Selected(*this, IDC_PIN_LINK).c_str());
    // Call-number and AMT links share the field egrnr, speed links use kw. For other links both
    // fields keep what they held.
    if (r.bindung == VS_BINDUNG_RNR || r.bindung == VS_BINDUNG_AMT)
      SetField(r.egrnr.tlnrnr, text(IDC_PIN_LINKED));
    else if (r.bindung == VS_BINDUNG_KW)
      SetField(r.kw.kw, text(IDC_PIN_LINKED));
    const int box = check_state(IDC_PIN_HAS_LIMIT);
    if (static_cast<uint32_t>(box) != before.limit) changed = true;
    taken.limit = static_cast<uint32_t>(box);
    // Only a checked box takes the amount; an empty field then gives 0. The field holds at most 5
    // characters, so the value stays within 99999.
    r.limite = box == 1 ? static_cast<uint32_t>(std::atoi(text(IDC_PIN_LIMIT).c_str())) : kNoLimit;
    if (changed || std::memcmp(&r, &before.record, sizeof r) != 0) sheet_->SetRecord(taken);
    return true;
  }

 private:
  // Compares with the field's limit, which UpdatePinLength sets to the length of the type: with 5
  // digits required, "1234" is incomplete and "12345" complete.
  bool PinComplete() const { return text(IDC_PIN_NUMBER).size() == ctl(IDC_PIN_NUMBER).limit; }

  unsigned RequiredLength() const {
    return DigitsOfType(parameters_, FrvGetPinTypFromString(Selected(*this, IDC_PIN_TYPE).c_str()));
  }

  // Fits the number field to the chosen type. Changing to a type of 5 digits cuts "1234567" to
  // "12345" and limits further typing to 5; a shorter number is left for ValidateInput to refuse.
  void UpdatePinLength() {
    const unsigned length = RequiredLength();
    if (length == ctl(IDC_PIN_NUMBER).limit) return;
    std::string pin = text(IDC_PIN_NUMBER);
    if (pin.size() > length) set_text(IDC_PIN_NUMBER, pin.substr(0, length));
    limit_text(IDC_PIN_NUMBER, length);
    set_text(IDC_PIN_DIGITS, Format(IDS_DIGITS, static_cast<int>(length)));
  }

  void UpdateLinkControls() {
    // The linked number is filled again from the sheet's record, so one typed but not yet applied
    // is replaced when the link type changes.
    const vs_apppincode_t& r = sheet_->record().record;
    const vs_bindung_t link = FrvGetPinBindungFromString(Selected(*this, IDC_PIN_LINK).c_str());
    const bool number = link == VS_BINDUNG_RNR || link == VS_BINDUNG_AMT, speed = link == VS_BINDUNG_KW;
    show(IDC_PIN_LINKED, number || speed);
    show(IDC_PIN_OWNER, number || speed);
    show(IDC_PIN_OWNER_TYPE, number);
    if (number) {
      limit_text(IDC_PIN_LINKED, 4);
      set_text(IDC_PIN_LINKED, FieldText(r.egrnr.tlnrnr));
    } else if (speed) {
      limit_text(IDC_PIN_LINKED, 6);
      set_text(IDC_PIN_LINKED, FieldText(r.kw.kw));
    }
  }

  // From interface version 4 the owner of a typed call number is looked up; errors are traced.
  void OnLinkNumberChanged() {
    if (version_ < 4) return;
    try {
      frvtools::TelvoSession session;
      com::ComPtr<ITelvo4> telvo4;
      check_call(frvtools::TelvoFor<ITelvo4>(session.telvo(), &telvo4));
      vs_tlnrnr_t number{};
      SetField(number.tlnrnr, text(IDC_PIN_LINKED));
      frvtools::TaskBlock<vs_rnrinfo_t> answer;
      check_call(telvo4->rnrinfo_get(&number, answer.out()));
      const vs_rnrinfo_t& info = answer.get();
      std::string type;
      // Type 0 clears both owner fields. For 1 and 2 the hardware type goes before the general one
      // when it is set; 3 and 4 have type lists of their own, and other values show the name of
      // the number type itself.
      switch (info.rnrtyp) {
        case 0:
          set_text(IDC_PIN_OWNER, "");
          set_text(IDC_PIN_OWNER_TYPE, "");
          return;
        case 1:
        case 2:
          type = info.egtyphw ? TextOf(FrvGetStringFromEgtyphw, info.egtyphw) : TextOf(FrvGetStringFromEgtyp, info.egtyp);
          break;
        case 3: type = TextOf(FrvGetStringFromTatyp, info.tatyp); break;
        case 4: type = TextOf(FrvGetStringFromSastyp, info.sastyp); break;
        default: type = TextOf(FrvGetStringFromRnrtyp, info.rnrtyp); break;
      }
      // Set only after the lookup and the type text succeeded, so an error leaves the owner fields
      // as they were.
      set_text(IDC_PIN_OWNER, FieldText(info.bez.bez));
      set_text(IDC_PIN_OWNER_TYPE, type);
    } catch (const com::ComError& e) {
      platform::trace(trace_channel(), 1, "%s", e.what());
    }
  }

  bool ValidateInput() {
    const ui::Control& pin = ctl(IDC_PIN_NUMBER);
    // A disabled number is masked or belongs to several codes and is not checked. An enabled one
    // must have exactly the length of its type, not merely fit into it.
    if (pin.visible && pin.enabled) {
      if (pin.text.empty()) {
        Message(*this, IDS_INVALID_PIN, load(IDS_ENTER_PIN));
        return false;
      }
      const unsigned length = RequiredLength();
      if (pin.text.size() != length) {
        Message(*this, IDS_INVALID_PIN, Format(IDS_PIN_LENGTH, static_cast<int>(length)));
        return false;
      }
    }
    const ui::Control& linked = ctl(IDC_PIN_LINKED);
    // The linked number is hidden for links that have none, and then there is nothing left to
    // check.
    if (!linked.visible || !linked.enabled) return true;
    std::string number = linked.text;
    // Over several codes an empty number leaves each code's own number.
    if (number.empty() && sheet_->several()) return true;
    if (number.empty()) {
      Message(*this, IDS_INVALID_LINK, load(IDS_ENTER_LINK));
      return false;
    }
    // The check works on a lower-case copy; the field keeps what was typed. The cast to unsigned
    // char is needed because tolower is undefined for negative values.
    for (char& c : number) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!ValidLinkNumber(number)) {
      Message(*this, IDS_INVALID_LINK, Format(IDS_LINK_WRONG, number));
      return false;
    }
    return true;
  }

  CPinCodeIndivSheet* sheet_ = nullptr;
  com::ULONG version_ = 0;
  vs_apppinpar2_t parameters_{};
  bool read_ = false, ready_ = false;
};

// Runs the sheet for existing and new codes alike and returns S_OK however it was closed. Write
// errors have been shown by then.
HRESULT RunPinSheet(ui::Handle owner, std::string title, std::vector<Ferovan::CPidl> items, SheetRecord record,
                    const Notifier& notify) {
  ui::ModuleScope scope(module_resources());
  CPinCodeIndivSheet sheet(std::move(title), std::move(items), record, notify);
  sheet.add_page(ui::make_page_handle(std::make_unique<CPinCodeIndivPage>(), {}));
  sheet.do_modal(owner);
  // After a failed write the folder reads what the system holds.
  if (sheet.failed() && notify) notify(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr);
  return S_OK;
}

}  // namespace

// The return value says that the sheet was shown, not that something was written.
HRESULT ShowCentralSheet(ui::Handle owner, int title_id) {
  ui::ModuleScope scope(module_resources());
  ui::PropertySheet sheet(load_cut(title_id, 50));
  sheet.add_page(ui::make_page_handle(std::make_unique<CPinCodeAllgPage>(), {}));
  sheet.do_modal(owner);
  return S_OK;
}

bool ShowParameterSheet(ui::Handle owner, uint32_t index) {
  ui::ModuleScope scope(module_resources());
  // Set through the page's pointer. It stays false when the sheet is cancelled, nothing changed or
  // no write succeeded; otherwise the caller learns that the row is out of date.
  bool written = false;
  ui::PropertySheet sheet(Format(IDS_PARAMETER_OF, index < 3 ? load_cut(IDS_PERSONAL_PIN + static_cast<int>(index), 50) : ""));
  sheet.add_page(ui::make_page_handle(std::make_unique<CPinCodeParPage>(index, &written), {}));
  sheet.do_modal(owner);
  return written;
}

bool ShowAccountSheet(ui::Handle owner, uint32_t pintyp) {
  ui::ModuleScope scope(module_resources());
  const int kind = KindOfType(pintyp);
  // Declared before the sheet, so it is destroyed after the sheet and the page that refer to it.
  AccountBinding binding;
  binding.Init(pintyp, true);  // an account the cache does not hold shows an empty page
  CPinCodeKontoSheet sheet(Format(IDS_ACCOUNT_OF, kind < 0 ? std::string() : load_cut(IDS_PERSONAL_ACCOUNT + kind, 50)),
                           binding);
  sheet.add_page(ui::make_page_handle(std::make_unique<CPinCodeKontoPage>(pintyp, binding), {}));
  sheet.do_modal(owner);
  return sheet.written;
}

HRESULT ShowPinSheet(ui::Handle owner, const std::vector<Ferovan::CPidl>& items, const Notifier& notify) {
  if (items.empty()) return com::E_INVALIDARG;
  PinContainer& cache = CurrentPinContainer();
  std::vector<vs_apppincode_t> codes;
  for (const Ferovan::CPidl& item : items) {
    const std::optional<uint32_t> key = ItemKey(item.list(), kPinTag);
    // One foreign item refuses the whole selection before a sheet appears, unlike the loops in the
    // sheet, which skip such items.
    if (!key) return com::E_INVALIDARG;
    codes.push_back(cache.record(*key));  // NotHeld: reported by the caller
  }
  // Only a single code has its number in the title; several share a general one.
  const std::string title =
      codes.size() == 1 ? Format(IDS_PIN_SHEET_OF, FieldText(codes[0].pinnr.pinnr)) : load(IDS_PIN_SHEET);
  // The merged record marks what differs between the codes, so the page can show it as open.
  return RunPinSheet(owner, title, items, MergePinCodes(codes), notify);
}

HRESULT ShowNewPinSheet(ui::Handle owner, const Notifier& notify) {
  SheetRecord s;
  s.record.pinid = kNewPin;
  const uint32_t last = CurrentPinContainer().last_type();
  // A new code starts with the type last_type gives. Values up to VS_PINTYP_OHNE are no usable
  // type and become personal.
  s.record.pintyp = last <= VS_PINTYP_OHNE ? VS_PINTYP_PERSONAL : static_cast<vs_pintyp_t>(last);
  s.record.verarbeitung = vs_bool_true;
  s.record.bindung = VS_BINDUNG_FREI;
  // Matches the record's internal processing: 1 is internal, 0 external. The limit of 1 shows the
  // limit box checked.
  s.processing = 1;
  s.limit = 1;
  return RunPinSheet(owner, load(IDS_NEW_PIN), {}, s, notify);
}

HRESULT DeletePinCodes(ui::Handle owner, const std::vector<Ferovan::CPidl>& items, const Notifier& notify) {
  if (items.empty()) return com::E_INVALIDARG;
  ui::ModuleScope scope(module_resources());
  PinContainer& cache = CurrentPinContainer();
  std::string text;
  if (items.size() == 1) {
    const std::optional<uint32_t> key = ItemKey(items[0].list(), kPinTag);
    if (!key) return com::E_INVALIDARG;
    // A code the container does not hold throws NotHeld here, before the question is asked and
    // outside the try block, so it reaches the caller.
    text = Format(IDS_DELETE_ONE, FieldText(cache.record(*key).pinnr.pinnr));
  } else {
    text = Format(IDS_DELETE_MANY, static_cast<int>(items.size()));
  }
  // Any answer but yes ends with S_FALSE, so the caller can tell a refusal from a deletion.
  if (ui::message_box(owner, text, load(IDS_CONFIRM_DELETE), ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES)
    return com::S_FALSE;
  try {
    ui::WaitCursor wait;
    frvtools::TelvoSession session;
    for (const Ferovan::CPidl& item : items) {
      const std::optional<uint32_t> key = ItemKey(item.list(), kPinTag);
      if (!key) continue;
      // The code to erase is named by its id alone; the other fields stay zero.
      vs_apppincode_t code{};
      code.pinid = *key;
      vs_bool_t* ok = nullptr;
      const HRESULT hr = session.telvo()->apppincode_erase(&code, &ok);
      com::CoTaskMemFree(ok);
      check_call(hr);
      // The cache and the view follow each single erase. If a later one fails, the codes already
      // erased are gone from both, the rest stay, and the error is shown and returned.
      cache.Forget(*key);
      if (notify) notify(static_cast<int32_t>(shell::SHCNE_DELETE), item.list());
    }
  } catch (const com::ComError& e) {
    return frvtools::report_failure(trace_channel(), owner, e);
  }
  return S_OK;
}

}  // namespace frvaccesscodes
