/*
 * Implements two dialogs, one for a trunk group's access code and one for its backward seizure.
 * The caller sets the mode, and for a new entry the bundle too, before opening; on_init_dialog
 * then loads defaults and choices from the telephony service and fills the member fields from the
 * record. do_data_exchange moves those fields to and from the controls. The record itself is not
 * changed by the user's input: ReadFields combines it with the fields into a new record. If
 * loading fails, the error is shown and the dialog ends as cancelled.
 */
#include <algorithm>
#include <cstring>

#include "frvpeerdlg/pages.h"
#include "frvtools/call_number_edit.h"
#include "frvtools/codes.h"
#include "frvtools/combo.h"
#include "frvtools/enumtexts.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/tokens.h"
#include "page_util.h"
#include "ui/data_exchange.h"

namespace frvpeerdlg {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

constexpr int IDD_BELKZ = 100, IDD_RBELKZ = 108;
constexpr int IDC_CODE = 210, IDC_KIND = 150;
// The position counts, not the id: box i stands for bit i of wahlbewmask. A mask of 17 (1 + 16)
// checks boxes 0 and 4, the controls 124 and 122.
const int kBoxes[7] = {124, 125, 126, 127, 122, 128, 131};
constexpr int IDC_RCODE = 193;
const int kFirms[4] = {196, 197, 198, 199};
// Only three labels, which are hidden together with the last three combos of kFirms.
const int kFirmLabels[3] = {235, 236, 237};
constexpr int IDS_INTERNAL = 256, IDS_INTERNAL_ERROR = 273, IDS_DIALOG_ERROR = 259, IDS_INVALID = 276,
              IDS_IN_USE = 277, IDS_NO_SEIZURE = 148, IDS_ATTENTION = 141, IDS_COLLIDE = 142, IDS_RULE = 143,
              IDS_TENANTS1 = 144;

template <class T>
std::string text_of(char* (*to_text)(char*, size_t, T), T value) {
  // Zeroed first, so a converter that writes nothing yields an empty string.
  char buf[200] = {};
  to_text(buf, sizeof buf, value);
  return buf;
}

// The connection-type combos' three items: internal, external, internal/external.
void fill_connection_types(ui::Window& w, int id) {
  ui::Control& c = w.ctl(id);
  c.reset_content();
  for (unsigned t = 1; t <= 3; ++t)
    c.add_string(text_of(FrvGetStringFromVerbindungsart, static_cast<vs_verbindungsart_t>(t)), t);
  AdjustComboDropHeight(c, w);
}

void internal_error(ui::Window& w, const char* source, int line) {
  Message(w.handle(), FormatStr(IDS_INTERNAL_ERROR, {source, std::to_string(line)}), IDS_DIALOG_ERROR, ui::MB_OK);
}

}  // namespace

// ---- access code

CBelkzDialog::CBelkzDialog() : Dialog(Res(), IDD_BELKZ) {}

// Works on the fields as the last exchange left them, so the controls must have been saved with
// update_data before this is called.
vs_belkzinfo_t CBelkzDialog::ReadFields() const {
  std::array<bool, 7> boxes{};
  std::copy(std::begin(boxes_), std::end(boxes_), boxes.begin());
  return frvtools::ReadFields(record, code_, kind_, boxes);
}

bool CBelkzDialog::on_init_dialog() {
  // Mode 0 means that the caller did not set a mode. Mode 1 loads a default record, and other
  // values keep the record the caller filled in.
  if (mode == 0) {
    internal_error(*this, "BelkzDialog", __LINE__);
    end_dialog(ui::IDCANCEL);
    return false;
  }
  try {
    frvtools::as_com_error([&] {
      version_ = frvtools::telvo_version();
      frvtools::TelvoSession session;
      telvo::ITelvo* t = session.telvo();
      unsigned* limit = nullptr;
      com::HRESULT hr = t->sysparam_get(VS_SYSPARAM_MAX_TLNRNR_LEN, &limit);
      if (com::SUCCEEDED(hr) && limit) limit_text(IDC_CODE, *limit);
      // The block is freed before the result is checked, because check_call may throw and would
      // then skip the release. The lists and defaults below follow the same order.
      com::CoTaskMemFree(limit);
      frvtools::check_call(hr);
      vs_belegungsartlist_t* kinds = nullptr;
      hr = t->belegungsartlist_get_cand(bundle.xltgtyp, &kinds);
      ui::Control& combo = ctl(IDC_KIND);
      combo.reset_content();
      if (kinds) {
        for (u_int i = 0; i < kinds->vs_belegungsartlist_t_len; ++i)
          combo.add_string(text_of(FrvGetStringFromBelegungsart, kinds->vs_belegungsartlist_t_val[i]));
        // The array is a block of its own, so it is freed before the structure that points to it.
        com::CoTaskMemFree(kinds->vs_belegungsartlist_t_val);
        com::CoTaskMemFree(kinds);
      }
      frvtools::check_call(hr);
      AdjustComboDropHeight(combo, *this);
      if (mode == 1) {
        vs_belkzinfo_t* def = nullptr;
        hr = t->belkzinfo_default(bundle.xltgtyp, &def);
        if (com::SUCCEEDED(hr) && def) record = *def;
        com::CoTaskMemFree(def);
        frvtools::check_call(hr);
        // Must follow the copy of the default, which overwrites the whole record including its
        // trunk-group id.
        record.bndlid = bundle.bndlid;
      }
      code_ = FieldText(record.belkz.tlnrnr);
      edit_.Attach(*this, IDC_CODE);
      edit_.Init(VS_RNRCANDTYP_BELKZ_FREI, 0, code_, nullptr);
      kind_ = text_of(FrvGetStringFromBelegungsart, record.belegungsart);
      const unsigned bits[7] = {1, 2, 4, 8, 16, 32, 64};
      for (int i = 0; i < 7; ++i) boxes_[i] = (record.wahlbewmask & bits[i]) != 0;
      ctl(kBoxes[0]).text = Str(IDS_INTERNAL);
      // Boxes 1 to 3 are hidden but still filled and exchanged, so their bits survive: a mask of 2
      // checks the hidden box 1 and reads back as 2.
      for (int i = 1; i <= 3; ++i) show(kBoxes[i], false);
      session.end();
    });
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    end_dialog(ui::IDCANCEL);
    return false;
  }
  Dialog::on_init_dialog();
  return true;
}

bool CBelkzDialog::ValidCode() {
  if (version_ >= 6) return edit_.IsValid();
  // Before version 6 only the first four characters are looked up: 12345 is tested as 1234, while
  // the messages show the full code. Cutting to four also bounds the copy into the zeroed
  // argument.
  const std::string code = code_.substr(0, 4);
  vs_rnrtyp_get_arg_t arg{};
  std::memcpy(arg.tlnrnr.tlnrnr, code.data(), code.size());
  // The mask holds exactly the three bits tested below: 0x80000000, 0x40000000 and 0x4000.
  arg.rnrtypmask = 0xC0004000;
  const unsigned type = FrvRnrTypGet(arg);
  // Tested first, so a code with this bit is refused even if one of the accepted bits is set too.
  // A code with none of the three is reported as in use.
  if (type & 0x40000000) {
    Message(handle(), FormatStr(IDS_INVALID, {code_}), IDS_DIALOG_ERROR, ui::MB_OK);
    return false;
  }
  if (type & (0x80000000 | 0x4000)) return true;
  Message(handle(), FormatStr(IDS_IN_USE, {code_}), IDS_DIALOG_ERROR, ui::MB_OK);
  return false;
}

void CBelkzDialog::do_data_exchange(ui::DataExchange& dx) {
  for (int i = 0; i < 7; ++i) {
    int state = boxes_[i] ? 1 : 0;
    dx.check(kBoxes[i], state);
    // Only state 1 counts as checked; any other state is stored as false.
    boxes_[i] = state == 1;
  }
  dx.cb_string(IDC_KIND, kind_);
  dx.text(IDC_CODE, code_);
  if (!dx.saving()) return;
  // Comes after the text exchange, so code_ already holds the new input when ValidCode reads it.
  dx.prepare(IDC_CODE);
  // The modified mark counts as well, so a code that was edited and then typed back as before is
  // still tested. Before version 6 an untouched code is not looked up; from version 6 on the edit
  // helper decides at each save.
  const bool changed = code_ != FieldText(record.belkz.tlnrnr) || ctl(IDC_CODE).modified;
  if (version_ < 6 ? (changed && !ValidCode()) : !ValidCode()) dx.fail();
}

bool CBelkzDialog::on_command(int id, unsigned code) {
  const bool box = std::find(std::begin(kBoxes), std::begin(kBoxes) + 4, id) != std::begin(kBoxes) + 4;
  if ((box && code == ui::BN_CLICKED) || (id == IDC_CODE && code == ui::EN_CHANGE)) {
    // The helper is told of the change before it is asked below whether the code is valid.
    if (id == IDC_CODE) edit_.OnChange();
    enable(ui::IDOK, version_ < 6 ? !text(IDC_CODE).empty() : edit_.IsValid());
    return false;
  }
  return Dialog::on_command(id, code);
}

// ---- backward seizure

CRbelkzDialog::CRbelkzDialog(const CQsigipPageBelkz& page) : Dialog(Res(), IDD_RBELKZ), page_(page) {}

vs_rbelkzinfo_t CRbelkzDialog::ReadFields() const {
  std::array<std::string, 4> firms{firms_[0], firms_[1], firms_[2], firms_[3]};
  return frvtools::ReadFields(record, code_, firms);
}

bool CRbelkzDialog::on_init_dialog() {
  if (mode == 0) {
    internal_error(*this, "RbelkzDialog", __LINE__);
    end_dialog(ui::IDCANCEL);
    return false;
  }
  try {
    frvtools::as_com_error([&] {
      candidates_.clear();
      if (mode == 2) {
        // The record's own code is added by hand, so it can be chosen even if the service's list
        // does not contain it.
        candidates_.push_back(FieldText(record.rbelkz.tlnrnr));
      } else {
        frvtools::TelvoSession session;
        vs_rbelkzinfo_t* def = nullptr;
        const com::HRESULT hr = session.telvo()->rbelkzinfo_default(bundle.xltgtyp, &def);
        if (com::SUCCEEDED(hr) && def) record = *def;
        com::CoTaskMemFree(def);
        frvtools::check_call(hr);
        record.bndlid = bundle.bndlid;
        // The session for the default ends here; the list below is read in a session of its own,
        // in both modes.
        session.end();
      }
      {
        frvtools::TelvoSession session;
        vs_rnrlist_get_arg_t arg{0x4000, 1024};
        vs_rnrlist_t* list = nullptr;
        const com::HRESULT hr = session.telvo()->rnrlist_get(arg, &list);
        if (list) {
          for (u_int i = 0; i < list->vs_rnrlist_t_len; ++i) candidates_.push_back(FieldText(list->vs_rnrlist_t_val[i].tlnrnr));
          com::CoTaskMemFree(list->vs_rnrlist_t_val);
          com::CoTaskMemFree(list);
        }
        frvtools::check_call(hr);
        session.end();
      }
    });
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    end_dialog(ui::IDCANCEL);
    return false;
  }
  // Codes that the page supplies are offered next to those from the service.
  for (const vs_tlnrnr_t& c : page_.GetNewBelkzCodes()) candidates_.push_back(FieldText(c.tlnrnr));
  std::erase_if(candidates_, [](const std::string& c) { return c.empty(); });
  // Empty codes are gone before sorting. The sort is stable, so in mode 2 the record's own code,
  // added first, stays ahead of codes that compare equal to it.
  std::stable_sort(candidates_.begin(), candidates_.end(),
                   [](const std::string& a, const std::string& b) { return frvtools::LessHex4(a, b); });
  frvtools::UniqueCodes4(candidates_);
  if (candidates_.empty()) {
    Message(handle(), Str(IDS_NO_SEIZURE), IDS_ATTENTION, ui::MB_OK | ui::MB_ICONWARNING);
    end_dialog(ui::IDCANCEL);
    return false;
  }
  ui::Control& codes = ctl(IDC_RCODE);
  codes.reset_content();
  // The number stored with an item loses leading zeros: 007 and 7 both give 7. The selection below
  // therefore goes by the text.
  for (const std::string& c : candidates_) codes.add_string(c, static_cast<uintptr_t>(std::atoi(c.c_str())));
  // An existing entry starts with its own code, a new one with the last code in sort order.
  const std::string pick = mode == 2 ? FieldText(record.rbelkz.tlnrnr) : candidates_.back();
  if (!pick.empty()) set_cur_sel(IDC_RCODE, codes.find_string_exact(pick));
  const unsigned flags[4] = {record.vbfirma1, record.vbfirma2, record.vbfirma3, record.vbfirma4};
  for (int i = 0; i < 4; ++i) {
    fill_connection_types(*this, kFirms[i]);
    // All four fields are filled although only the first combo stays visible, so the hidden ones
    // take part in each exchange with the values from the record.
    firms_[i] = text_of(FrvGetStringFromVerbindungsart, FrvGetVerbindungsart(flags[i]));
  }
  for (int i = 1; i < 4; ++i) show(kFirms[i], false);
  for (int id : kFirmLabels) show(id, false);
  // Taken from the combo after the selection, so that the field and the control agree.
  code_ = text(IDC_RCODE);
  Dialog::on_init_dialog();
  return true;
}

void CRbelkzDialog::do_data_exchange(ui::DataExchange& dx) {
  dx.cb_string(IDC_RCODE, code_);
  for (int i = 0; i < 4; ++i) dx.cb_string(kFirms[i], firms_[i]);
}

bool CRbelkzDialog::on_command(int id, unsigned code) {
  if (code == ui::CBN_SELCHANGE && std::find(std::begin(kFirms), std::end(kFirms), id) != std::end(kFirms)) {
    update_data(true);
    // Counts leading combos whose type is 0 and stops at the first other one. Types 0, 0, 3, 0
    // give 2 and enable OK; only four zeros give 4 and disable it. A combo without a selection
    // leaves OK as it was.
    int none = 0;
    for (int firm : kFirms) {
      if (cur_sel(firm) < 0) return true;
      if (FrvGetVerbindungsartFromString(text(firm).c_str()) != 0) break;
      ++none;
    }
    enable(ui::IDOK, none < 4);
    return true;
  }
  return Dialog::on_command(id, code);
}

void CRbelkzDialog::on_ok() {
  const vs_rbelkzinfo_t old = record;
  // A failed save keeps the dialog open. A successful one changes only code_ and the firm texts,
  // from which ReadFields builds the record to compare.
  if (!update_data(true)) return;
  const vs_rbelkzinfo_t now = ReadFields();
  std::vector<int> tenants;
  // Without collisions the dialog closes with OK. Otherwise the tenants are named in a warning and
  // the dialog stays open, so the choice can be changed.
  if (page_.FindVerbartCollisions(old.rbelkz, now, tenants) == 0) {
    end_dialog(ui::IDOK);
    return;
  }
  std::string who;
  // The text id grows with the number of tenants: one uses 144, two use 145, three use 146 and
  // four use 147.
  switch (tenants.size()) {
    case 1: who = FormatStr(IDS_TENANTS1, {std::to_string(tenants[0])}); break;
    case 2: who = FormatStr(IDS_TENANTS1 + 1, {std::to_string(tenants[0]), std::to_string(tenants[1])}); break;
    case 3:
      who = FormatStr(IDS_TENANTS1 + 2, {std::to_string(tenants[0]), std::to_string(tenants[1]), std::to_string(tenants[2])});
      break;
    default:
      who = FormatStr(IDS_TENANTS1 + 3, {std::to_string(tenants[0]), std::to_string(tenants[1]), std::to_string(tenants[2]),
                                          std::to_string(tenants[3])});
      break;
  }
  Message(handle(), who + " " + Str(IDS_COLLIDE) + "\n\n" + Str(IDS_RULE), IDS_ATTENTION, ui::MB_OK | ui::MB_ICONWARNING);
}

}  // namespace frvpeerdlg
