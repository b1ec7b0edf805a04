/*
 * Runs the two dialogs in which one access code or one backward-seizure code of a trunk group is
 * entered or changed. The caller sets `mode` and `bundle` first; mode 1 starts from the system's
 * default record, other nonzero modes from the `record` handed in. on_init_dialog fetches the
 * choices in one session and fills the members before it calls the base class, and
 * do_data_exchange moves them to and from the controls. ReadFields then joins `record` and the
 * members into the finished record. Nothing is written to the system here.
 */
#include <algorithm>
#include <cstring>

#include "frvbundledlg/pages.h"
#include "frvtools/codes.h"
#include "frvtools/combo.h"
#include "frvtools/enumtexts.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/tokens.h"
#include "pages_common.h"
#include "ui/data_exchange.h"

namespace frvbundledlg {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

constexpr int IDD_BELKZ = 202, IDD_RBELKZ = 205;
constexpr int IDC_CODE = 204, IDC_KIND = 232;
constexpr int kBoxes[7] = {220, 221, 222, 223, 224, 225, 226};
// Runs parallel to kBoxes: the box at index i shows bit i of wahlbewmask. A mask of 5 ticks boxes
// 220 and 222.
constexpr unsigned kBits[7] = {1, 2, 4, 8, 16, 32, 64};
constexpr int IDC_RCODE = 243;
constexpr int kFirms[4] = {235, 237, 239, 241};
constexpr int kFirmLabels[3] = {238, 240, 242};
// IDS_FIRMS1 is the first of four consecutive texts, 144 to 147, for one to four conflicting
// firms.
constexpr int IDS_INTERNAL = 151, IDS_NO_CODE = 148, IDS_CONFLICT = 142, IDS_RULE = 143, IDS_FIRMS1 = 144;

void internal_error(ui::Window& w, const char* source, int line) {
  Message(w.handle(), Format(IDS_INTERNAL_ERROR, source, line), IDS_DIALOG_ERROR, ui::MB_OK);
}

}  // namespace

// ---- access code

CBelkzDialog::CBelkzDialog() : Dialog(Res(), IDD_BELKZ) {}

// Works from the members, not the controls, so the result is as fresh as the last data exchange.
vs_belkzinfo_t CBelkzDialog::ReadFields() const { return frvtools::ReadFields(record, code_, kind_, boxes_); }

bool CBelkzDialog::on_init_dialog() {
  // Mode 0 means that the caller did not say whether a code is new or changed, which is a
  // programming error and not a user's.
  if (mode == 0) {
    internal_error(*this, "BelkzDialog", __LINE__);
    end_dialog(ui::IDCANCEL);
    return false;
  }
  try {
    frvtools::as_com_error([&] {
      // Kept for on_command, which decides by it when OK is available.
      version_ = frvtools::telvo_version();
      frvtools::TelvoSession session;
      telvo::ITelvo* t = session.telvo();
      const vs_xltgtyp_t type = bundle.bndlinfo2.xltgtyp;
      ui::Control& kinds = ctl(IDC_KIND);
      kinds.reset_content();
      // The system lists the seizure kinds possible for this type of trunk group, so the box
      // offers no others.
      for (vs_belegungsart_t k :
           ReadCounted(&vs_belegungsartlist_t::vs_belegungsartlist_t_val, &vs_belegungsartlist_t::vs_belegungsartlist_t_len,
                       [&](vs_belegungsartlist_t** o) { return t->belegungsartlist_get_cand(type, o); }))
        kinds.add_string(FrvEnumText(FrvGetStringFromBelegungsart, k), static_cast<uintptr_t>(k));
      AdjustComboDropHeight(kinds, *this);
      if (mode == 1) {
        vs_belkzinfo_t* def = nullptr;
        const com::HRESULT hr = t->belkzinfo_default(type, &def);
        if (com::SUCCEEDED(hr) && def) record = *def;
        com::CoTaskMemFree(def);
        frvtools::check_call(hr);
        // Must follow the copy of the default, which overwrites the whole record including the id.
        record.bndlid = bundle.bndlinfo2.bndlid;
      }
      session.end();
    });
  } catch (const com::ComError& e) {
    frvtools::report_failure(trace_channel(), 0, e);
    end_dialog(ui::IDCANCEL);
    return false;
  }
  code_ = FieldText(record.belkz.tlnrnr);
  edit_.Attach(*this, IDC_CODE);
  edit_.Init(VS_RNRCANDTYP_BELKZ_FREI, 0, code_, nullptr);
  kind_ = FrvEnumText(FrvGetStringFromBelegungsart, record.belegungsart);
  for (int i = 0; i < 7; ++i) boxes_[static_cast<size_t>(i)] = (record.wahlbewmask & kBits[i]) != 0;
  ctl(kBoxes[0]).text = Str(IDS_INTERNAL);
  // The hidden boxes still take part in the data exchange, so their bits keep the state they were
  // read with.
  for (int i = 1; i <= 3; ++i) show(kBoxes[i], false);
  Dialog::on_init_dialog();
  return true;
}

void CBelkzDialog::do_data_exchange(ui::DataExchange& dx) {
  for (size_t i = 0; i < 7; ++i) {
    int state = boxes_[i] ? 1 : 0;
    dx.check(kBoxes[i], state);
    // Only state 1 counts as ticked; an undetermined box is stored as off.
    boxes_[i] = state == 1;
  }
  dx.cb_string(IDC_KIND, kind_);
  dx.text(IDC_CODE, code_);
  // The code is checked only on the way out of the controls. While the dialog is being filled, an
  // empty code is normal.
  if (!dx.saving()) return;
  dx.prepare(IDC_CODE);
  if (!edit_.IsValid()) dx.fail();
}

bool CBelkzDialog::on_command(int id, unsigned code) {
  // Covers the first four boxes, 220 to 223; clicks on the other three do not affect OK.
  const bool box = std::find(std::begin(kBoxes), std::begin(kBoxes) + 4, id) != std::begin(kBoxes) + 4;
  if ((box && code == ui::BN_CLICKED) || (id == IDC_CODE && code == ui::EN_CHANGE)) {
    if (id == IDC_CODE) edit_.OnChange();
    // Before version 6 any non-empty code enables OK, later ones need a valid code. Saving asks
    // edit_ for validity in either case.
    enable(ui::IDOK, version_ < 6 ? !text(IDC_CODE).empty() : edit_.IsValid());
    return false;
  }
  return Dialog::on_command(id, code);
}

// ---- backward seizure

CRbelkzDialog::CRbelkzDialog(const CBndlPageBelkz& page, const std::vector<vs_belkzinfo_t>& listed)
    : Dialog(Res(), IDD_RBELKZ), page_(page), listed_(listed) {}

vs_rbelkzinfo_t CRbelkzDialog::ReadFields() const {
  return frvtools::ReadFields(record, code_, std::array<std::string, 4>{firms_[0], firms_[1], firms_[2], firms_[3]});
}

bool CRbelkzDialog::on_init_dialog() {
  if (mode == 0) {
    internal_error(*this, "RbelkzDialog", 104);
    end_dialog(ui::IDCANCEL);
    return false;
  }
  candidates_.clear();
  try {
    frvtools::as_com_error([&] {
      frvtools::TelvoSession session;
      telvo::ITelvo* t = session.telvo();
      if (mode == 1) {
        vs_rbelkzinfo_t* def = nullptr;
        const com::HRESULT hr = t->rbelkzinfo_default(bundle.bndlinfo2.xltgtyp, &def);
        if (com::SUCCEEDED(hr) && def) record = *def;
        com::CoTaskMemFree(def);
        frvtools::check_call(hr);
        record.bndlid = bundle.bndlinfo2.bndlid;
      } else {
        // The entry's own code has to be among the choices, or an existing entry could not be
        // shown with its present value.
        candidates_.push_back(FieldText(record.rbelkz.tlnrnr));
      }
      vs_rnrlist_get_arg_t arg{0x4000, 1024};
      for (const vs_tlnrnr_t& n : ReadCounted(&vs_rnrlist_t::vs_rnrlist_t_val, &vs_rnrlist_t::vs_rnrlist_t_len,
                                              [&](vs_rnrlist_t** o) { return t->rnrlist_get(arg, o); }))
        candidates_.push_back(FieldText(n.tlnrnr));
      session.end();
    });
  } catch (const com::ComError& e) {
    frvtools::report_failure(trace_channel(), 0, e);
    end_dialog(ui::IDCANCEL);
    return false;
  }
  // The access codes passed in by the caller are offered too, next to the numbers the system
  // listed.
  for (const vs_belkzinfo_t& b : listed_) candidates_.push_back(FieldText(b.belkz.tlnrnr));
  std::erase_if(candidates_, [](const std::string& c) { return c.empty(); });
  // The order matters twice: equal codes lie side by side for UniqueCodes4, and the last element
  // is the highest code.
  std::stable_sort(candidates_.begin(), candidates_.end(),
                   [](const std::string& a, const std::string& b) { return frvtools::LessHex4(a, b); });
  frvtools::UniqueCodes4(candidates_);
  if (candidates_.empty()) {
    Message(handle(), Str(IDS_NO_CODE), IDS_NOTE, ui::MB_OK | ui::MB_ICONWARNING);
    return true;
  }
  ui::Control& codes = ctl(IDC_RCODE);
  codes.reset_content();
  for (const std::string& c : candidates_) codes.add_string(c, frvtools::Hex4Value(c));
  // A new entry starts with the highest candidate.
  code_ = mode == 2 ? FieldText(record.rbelkz.tlnrnr) : candidates_.back();
  const unsigned flags[4] = {record.vbfirma1, record.vbfirma2, record.vbfirma3, record.vbfirma4};
  for (int i = 0; i < 4; ++i) {
    ui::Control& c = ctl(kFirms[i]);
    c.reset_content();
    for (unsigned v = 1; v <= 3; ++v)
      c.add_string(FrvEnumText(FrvGetStringFromVerbindungsart, static_cast<vs_verbindungsart_t>(v)), v);
    AdjustComboDropHeight(c, *this);
    firms_[i] = FrvEnumText(FrvGetStringFromVerbindungsart, FrvGetVerbindungsart(flags[i]));
  }
  // Only the first firm is shown. The other three boxes are filled and exchanged all the same, so
  // their values survive an edit.
  for (int i = 1; i < 4; ++i) show(kFirms[i], false);
  for (int id : kFirmLabels) show(id, false);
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
    // One firm with a connection kind is enough to enable OK. A box without a selection, met
    // before such a firm, ends the test and leaves OK as it was.
    for (int firm : kFirms) {
      if (cur_sel(firm) < 0) return true;
      if (FrvGetVerbindungsartFromString(text(firm).c_str()) != 0) {
        enable(ui::IDOK, true);
        return true;
      }
    }
    enable(ui::IDOK, false);
    return true;
  }
  return Dialog::on_command(id, code);
}

void CRbelkzDialog::on_ok() {
  // `record` stays unchanged until the conflict check has passed, so a refused entry can be
  // corrected and checked against the same old code again.
  const vs_rbelkzinfo_t old = record;
  if (!update_data(true)) return;
  const vs_rbelkzinfo_t now = ReadFields();
  std::vector<int> f;
  if (page_.GetConflictingFirms(old.rbelkz, now, f) == 0) {
    record = now;
    end_dialog(ui::IDOK);
    return;
  }
  std::string who;
  // Relies on the check having listed one to four firms. Two firms, for example, take text 145
  // with both numbers; the dialog then stays open.
  switch (f.size()) {
    case 1: who = Format(IDS_FIRMS1, f[0]); break;
    case 2: who = Format(IDS_FIRMS1 + 1, f[0], f[1]); break;
    case 3: who = Format(IDS_FIRMS1 + 2, f[0], f[1], f[2]); break;
    default: who = Format(IDS_FIRMS1 + 3, f[0], f[1], f[2], f[3]); break;
  }
  Message(handle(), who + " " + Str(IDS_CONFLICT) + "\n\n" + Str(IDS_RULE), IDS_NOTE, ui::MB_OK | ui::MB_ICONWARNING);
}

}  // namespace frvbundledlg
