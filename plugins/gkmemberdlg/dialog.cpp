/*
 * Lets the user edit one or several H.323 subscribers on a one-page property sheet and writes the
 * result through ITelvo6. The sheet folds the records into page_record_, which the page holds by
 * reference: its constructor takes the control values from it, do_data_exchange puts the input
 * back and asks Validate, and on_applied copies from it into the records and writes them one by
 * one. Saving must therefore come before on_applied, which never reads the controls. The page's
 * modified flag gates both the check with the system and the writes.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ferovan/dialog_classes.h"
#include "ferovan/manage_system.h"
#include "frvgkmemberdlg_res.h"
#include "frvtools/addresses.h"
#include "frvtools/call_number_edit.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "gkmemberdlg.h"
#include "h323_common.h"
#include "h323_dialog.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/property_sheet.h"
#include "ui/types.h"

namespace frvgkmemberdlg {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using frvtools::check_call;
using Record = vs_h323tlninfo_t;

const ui::ModuleResources& module_resources() { return frvgkmemberdlg_resources(); }

namespace {

ui::ResourceRef Module() { return ui::ResourceRef{&module_resources()}; }
std::string Text(int id) { return ui::load_string(Module(), id); }

// Several subscribers: zero but for the barred state and the monitoring (each the common value,
// else "none"), and the minutes and the domain of the first.
Record Merge(const std::vector<Record>& records) {
  if (records.size() == 1) return records[0];
  Record page{};
  if (records.empty()) return page;
  page.status.btzus = records[0].status.btzus;
  page.ttl = records[0].ttl;
  for (const Record& r : records) {
    // A mismatch is final: barred, barred, not barred gives VS_BTZUS_NONE at the third record, and
    // no later record can bring the common value back. The monitoring below works the same way.
    if (r.status.btzus != page.status.btzus) page.status.btzus = VS_BTZUS_NONE;
    if (r.ttl != page.ttl) page.ttl = VS_TRISTATE_INDETERMINATE;
  }
  page.ttlwert = records[0].ttlwert;
  page.h323dominfo = records[0].h323dominfo;
  return page;
}

// The minutes text as a number; text that is none gives 0.
int Minutes(const std::string& text) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // Leading digits count, so "12x" gives 12, while "abc" leaves end at the start and gives 0,
  // which Validate refuses when monitoring is on.
  return end == text.c_str() ? 0 : static_cast<int>(v);
}

class CH323TlnSheet;

class CH323TlnPageAllg : public ui::PropertyPage {
 public:
  CH323TlnPageAllg(CH323TlnSheet& sheet, size_t count, Record& record);

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(ui::DataExchange& dx) override;
  bool on_command(int id, unsigned code) override;

 private:
  // The system's check; on a failure the control to focus (0: the focus stays), else -1.
  int Validate();
  // Number of records behind the page. Above 1 the number and the key are closed, and saving
  // leaves both untouched in record_.
  size_t count_;
  // Refers to the sheet's page_record_, so it must outlive the page.
  Record& record_;
  std::string prefix_, number_, name_, key_, minutes_;
  // Check box states: 0 off, 1 on, 2 indeterminate, which stands for subscribers that differ.
  int barred_ = 0, monitor_ = 0;
  CACEdit number_edit_;
  // Set while on_init_dialog runs, so that on_command ignores notifications from filling the
  // controls and the page does not open as modified.
  bool loading_ = false;
};

// Holds the caller's records by reference and a merged copy for the page. The caller's records
// change only in on_applied, so input that the page refuses never reaches them.
class CH323TlnSheet : public ui::PropertySheet {
 public:
  explicit CH323TlnSheet(std::vector<Record>& records)
      : PropertySheet(Caption(records)), records_(records), page_record_(Merge(records)) {
    set_help_button(false);
    add_page(ui::make_page_handle(std::make_unique<CH323TlnPageAllg>(*this, records.size(), page_record_), {}));
  }
  bool wrote() const { return wrote_; }

 protected:
  bool on_applied() override;

 private:
  // Static because it runs for the base class, before any member of the sheet is initialized.
  static std::string Caption(const std::vector<Record>& records) {
    std::string caption = Text(IDS_CAPTION);
    if (records.size() == 1)
      caption += frvh323::Format(" %1-%2", {frvh323::Field(records[0].h323dominfo.h323domprefixinfo.prefix.tlnrnr),
                                            frvh323::Field(records[0].tlnrnr.tlnrnr)});
    else if (records.size() > 1)
      caption += " ...";
    return caption;
  }
  std::vector<Record>& records_;
  Record page_record_;
  // Set after the first successful write and never reset, so it also remembers a run that failed
  // halfway.
  bool wrote_ = false;
};

CH323TlnPageAllg::CH323TlnPageAllg(CH323TlnSheet&, size_t count, Record& record)
    : PropertyPage(Module(), IDD_GENERAL), count_(count), record_(record) {
  prefix_ = frvh323::Field(record.h323dominfo.h323domprefixinfo.prefix.tlnrnr);
  number_ = frvh323::Field(record.tlnrnr.tlnrnr);
  name_ = frvh323::Field(record.name.h323tlnname);
  minutes_ = std::to_string(static_cast<unsigned>(record.ttlwert));
  // Without a stored key the text stays empty. This is also the case for several subscribers,
  // whose merged record has a zeroed key.
  if (record.tlnkey.oui[0]) {
    char key[32] = {};
    key_ = FrvGetStringFromMacAddr(key, record.tlnkey, true);
  }
  barred_ = frvh323::BoxFromBtzus(record.status.btzus);
  monitor_ = frvh323::BoxFromTristate(record.ttl);
}

bool CH323TlnPageAllg::on_init_dialog() {
  loading_ = true;
  set_icon(IDC_ICON, Module(), IDI_PAGE);
  limit_text(IDC_PREFIX, frvh323::Limit(VS_SYSPARAM_MAX_H323DOMPREFIX_LEN, 4));
  enable(IDC_PREFIX, false);
  limit_text(IDC_NUMBER, frvh323::Limit(VS_SYSPARAM_MAX_H323TLNRNR_LEN, 4));
  number_edit_.Attach(*this, IDC_NUMBER);
  number_edit_.Init(VS_RNRCANDTYP_H323TLN_FREI, 0, number_, &record_.h323dominfo.h323domid);
  if (count_ > 1) enable(IDC_NUMBER, false);
  limit_text(IDC_NAME, frvh323::Limit(VS_SYSPARAM_MAX_H323TLNNAME_LEN, 16));
  enable(IDC_NAME, false);
  // Room for six pairs of hex digits and five separators: 6 * 2 + 5 = 17, as in 00-0A-1B-2C-3D-4E.
  limit_text(IDC_KEY, 17);
  if (count_ > 1) enable(IDC_KEY, false);
  char type[200] = {};
  const vs_h323dominfo_t& d = record_.h323dominfo;
  FrvGetStringFromBgtyp(type, sizeof type, d.bg.typ);
  char line[320];
  std::snprintf(line, sizeof line, "%s (F: %u/S: %u) %s", type, d.bg.r, d.bg.e, frvh323::Field(d.name.h323domname).c_str());
  set_cur_sel(IDC_DOMAIN, ctl(IDC_DOMAIN).add_string(line));
  enable(IDC_DOMAIN, false);
  // The third state is offered only if the subscribers differ; otherwise the box just toggles
  // between on and off.
  if (barred_ == 2) ctl(IDC_BARRED).style |= ui::kStyleTriState;
  if (monitor_ == 2) ctl(IDC_MONITOR).style |= ui::kStyleTriState;
  limit_text(IDC_MINUTES, 4);
  enable(IDC_MINUTES, monitor_ == 1);
  PropertyPage::on_init_dialog();
  // Cleared only after the base call, so notifications raised during that call are ignored too.
  loading_ = false;
  return true;
}

void CH323TlnPageAllg::do_data_exchange(ui::DataExchange& dx) {
  // Read before any message box or dx.prepare can move the focus; used below when Validate names
  // no control.
  const int focused = focus();
  dx.text(IDC_PREFIX, prefix_);
  dx.text(IDC_NUMBER, number_);
  dx.text(IDC_NAME, name_);
  dx.text(IDC_KEY, key_);
  dx.text(IDC_MINUTES, minutes_);
  dx.check(IDC_BARRED, barred_);
  dx.check(IDC_MONITOR, monitor_);
  if (!dx.saving()) return;
  dx.max_chars(IDC_NUMBER, number_, frvh323::Limit(VS_SYSPARAM_MAX_H323TLNRNR_LEN, 4));
  dx.max_chars(IDC_KEY, key_, 17);
  dx.max_chars(IDC_MINUTES, minutes_, 4);
  // For several subscribers these fields of the merged record are blank and on_applied does not
  // copy them, so they are neither converted nor checked.
  if (count_ <= 1) {
    for (auto [id, text, field, width] :
         {std::tuple{IDC_PREFIX, &prefix_, record_.h323dominfo.h323domprefixinfo.prefix.tlnrnr, size_t{4}},
          {IDC_NUMBER, &number_, record_.tlnrnr.tlnrnr, size_t{4}},
          {IDC_NAME, &name_, record_.name.h323tlnname, sizeof record_.name.h323tlnname}}) {
      if (!frvh323::Put(field, width, *text)) {
        dx.prepare(id);
        ui::message_box(handle(), frvh323::PutFault(*text, width), Text(IDS_INPUT_CAPTION), ui::MB_OK);
        dx.fail();
      }
    }
    // An empty text skips the assignment, so clearing the field keeps the stored key instead of
    // deleting it.
    if (!key_.empty()) {
      vs_macaddr_t key{};
      if (!FrvParseMacAddress(key_.c_str(), key)) {
        dx.prepare(IDC_KEY);
        frvh323::Message(*this, Module(), IDS_KEY_FORMAT, IDS_INPUT_CAPTION, ui::MB_OK | ui::MB_ICONWARNING);
        dx.fail();
      }
      record_.tlnkey = key;
    }
  }
  // These values go into record_ before Validate runs, because the check sends record_ to the
  // system. Barred left indeterminate becomes VS_BTZUS_NONE here.
  record_.status.btzus = frvh323::BtzusFromBox(barred_);
  record_.ttl = frvh323::TristateFromBox(monitor_);
  record_.ttlwert = Minutes(minutes_);
  if (const int at = Validate(); at >= 0) {
    // A positive result is the control to focus; 0 falls back to the control that had the focus
    // when saving began. Either way the exchange fails.
    if (const int id = at ? at : focused) dx.prepare(id);
    dx.fail();
  }
}

int CH323TlnPageAllg::Validate() {
  // An unchanged page passes without a call to the system, matching on_applied, which writes
  // nothing in that case.
  if (!modified()) return -1;
  if (count_ == 1) {
    unsigned code = 0;
    try {
      frvtools::TelvoSession session(0, telvo::ITelvo6::iid);
      vs_h323tlninfo_check_arg_t arg{VS_H323TLNINFOCHECKCONTEXT_CHANGE, record_};
      vs_h323tlninfocheck_t* answer = nullptr;
      check_call(session.as<telvo::ITelvo6>()->h323tlninfo_check(&arg, &answer));
      // A successful call without an answer counts as accepted, whereas on_applied treats a
      // missing answer to a write as an error.
      code = answer ? answer->h323checkerrorcode : 0;
      com::CoTaskMemFree(answer);
      session.end();
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      // The error has already been reported; 0 still blocks saving but leaves the focus where it
      // was.
      return 0;
    }
    if (code != 0) {
      // Codes other than 4 and 8 keep these defaults: code 3, for example, shows the general text
      // and returns 0.
      int text = IDS_BAD_PARAMETERS, at = 0;
      if (code == 4) {
        at = IDC_NUMBER;
        text = IDS_BAD_NUMBER;
      } else if (code == 8) {
        at = IDC_KEY;
        text = IDS_BAD_KEY;
      }
      frvh323::Message(*this, Module(), text, IDS_INPUT_CAPTION, ui::MB_OK);
      return at;
    }
  }
  // Runs for several subscribers as well, and for a single one only after the system has accepted
  // the record. With monitoring on, "0" and "abc" are both refused; with it off or indeterminate
  // the minutes do not matter.
  if (monitor_ == 1 && Minutes(minutes_) < 1) {
    frvh323::Message(*this, Module(), IDS_TTL, IDS_INPUT_CAPTION, ui::MB_OK);
    return IDC_MINUTES;
  }
  return -1;
}

bool CH323TlnPageAllg::on_command(int id, unsigned code) {
  if (loading_) return false;
  // No return here: losing the focus is passed on to the number edit but does not mark the page as
  // modified.
  if (id == IDC_NUMBER && code == ui::EN_KILLFOCUS) number_edit_.OnKillFocus();
  if (id == IDC_MONITOR && code == ui::BN_CLICKED) {
    // The first click settles a mixed monitoring, and later clicks only switch between on and off.
    // Barred keeps its third state, so there the user can return to indeterminate.
    ctl(IDC_MONITOR).style &= ~ui::kStyleTriState;
    enable(IDC_MINUTES, check_state(IDC_MONITOR) == 1);
    set_modified();
    return true;
  }
  if (((id == IDC_NUMBER || id == IDC_NAME || id == IDC_KEY || id == IDC_MINUTES) && code == ui::EN_CHANGE) ||
      (id == IDC_DOMAIN && code == ui::CBN_SELCHANGE) || (id == IDC_BARRED && code == ui::BN_CLICKED)) {
    if (id == IDC_NUMBER) number_edit_.OnChange();
    set_modified();
    return true;
  }
  return false;
}

// Writes each subscriber: one as edited; several with only the barred state and the monitoring
// of the page. A failed write keeps the sheet open; those written before it stay written.
bool CH323TlnSheet::on_applied() {
  ui::ModuleScope scope(module_resources());
  // A page that was never opened or changed counts as applied without a write.
  if (page_count() == 0 || !page(0).is_created() || !page(0).modified()) return true;
  try {
    frvtools::TelvoSession session(0, telvo::ITelvo6::iid);
    auto t6 = session.as<telvo::ITelvo6>();
    // A single record is replaced as a whole, number and key included. Several are not, so each
    // keeps its own number, key, name and minutes.
    if (records_.size() == 1) records_[0] = page_record_;
    for (Record& r : records_) {
      r.status.btzus = page_record_.status.btzus;
      r.ttl = page_record_.ttl;
      Record* answer = nullptr;
      check_call(t6->h323tlninfo_set(&r, &answer));
      if (!answer) throw com::ComError(com::E_FAIL);
      // Takes over the record as the system returned it, so the caller gets that state and not
      // just the input. The copy must come before the answer is freed.
      r = *answer;
      com::CoTaskMemFree(answer);
      // Set for each record, not after the loop: if the second of three writes fails, the first
      // still counts. A further OK starts again at the first record.
      wrote_ = true;
    }
    session.end();
  } catch (const com::ComError& e) {
    FrvReportError(handle(), e);
    return false;
  }
  return true;
}

// S_OK after OK, or after Cancel once a write succeeded; S_FALSE otherwise.
class CH323TlnDialog final
    : public frvh323::RecordDialog<CH323TlnDialog, Ferovan::IFrvH323TlnDialog, Record, CH323TlnSheet, module_resources> {};

}  // namespace

HRESULT CreateH323TlnDialog(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  // Cleared first, so the caller does not keep a stale pointer if creation fails before setting
  // it.
  if (ppv) *ppv = nullptr;
  return CH323TlnDialog::create_instance(outer, riid, ppv);
}

}  // namespace frvgkmemberdlg
