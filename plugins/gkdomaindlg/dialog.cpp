#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ferovan/dialog_classes.h"
#include "ferovan/manage_system.h"
#include "frvgkdomaindlg_res.h"
#include "frvtools/call_number_edit.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "gkdomaindlg.h"
#include "h323_common.h"
#include "h323_dialog.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/property_sheet.h"
#include "ui/types.h"

namespace frvgkdomaindlg {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using frvtools::check_call;
using Record = vs_h323dominfo_t;

const ui::ModuleResources& module_resources() { return frvgkdomaindlg_resources(); }

namespace {

ui::ResourceRef Module() { return ui::ResourceRef{&module_resources()}; }
std::string Text(int id) { return ui::load_string(Module(), id); }

constexpr unsigned kPstn = 0x10, kTl = 0x20;

// The page record of several domains: zero, but for the barring kind and the dial-evaluation
// mask, each the value all share, else 0.
Record Merge(const std::vector<Record>& records) {
  if (records.size() == 1) return records[0];
  Record page{};
  if (records.empty()) return page;
  page.h323domsperrart = records[0].h323domsperrart;
  page.h323domprefixinfo.wahlbewmask = records[0].h323domprefixinfo.wahlbewmask;
  for (const Record& r : records) {
    if (r.h323domsperrart != page.h323domsperrart) page.h323domsperrart = VS_H323DOMSPERRART_NONE;
    if (r.h323domprefixinfo.wahlbewmask != page.h323domprefixinfo.wahlbewmask) page.h323domprefixinfo.wahlbewmask = 0;
  }
  return page;
}

class CH323DomSheet;

class CH323DomPageAllg : public ui::PropertyPage {
 public:
  CH323DomPageAllg(CH323DomSheet& sheet, size_t count, Record& record);

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(ui::DataExchange& dx) override;
  bool on_command(int id, unsigned code) override;

 private:
  // The system's check; on a failure the control to focus (0: the focus stays), else -1.
  int Validate();
  CH323DomSheet& owner_;
  size_t count_;
  Record& record_;
  std::string name_, prefix_;
  int barred_ = 0, pstn_ = 0, tl_ = 0, kind_ = -1;
  std::vector<frvh323::ModuleEntry> modules_;
  CACEdit prefix_edit_;
  bool loading_ = false;
};

class CH323DomSheet : public ui::PropertySheet {
 public:
  explicit CH323DomSheet(std::vector<Record>& records)
      : PropertySheet(Caption(records)), records_(records), page_record_(Merge(records)) {
    set_help_button(false);
    add_page(ui::make_page_handle(std::make_unique<CH323DomPageAllg>(*this, records.size(), page_record_), {}));
  }
  bool wrote() const { return wrote_; }
  bool failed() const { return failed_; }
  const std::vector<Record>& records() const { return records_; }

 protected:
  bool on_applied() override;

 private:
  static std::string Caption(const std::vector<Record>& records) {
    std::string caption = Text(IDS_CAPTION);
    if (records.size() == 1)
      caption += frvh323::Format(" (%1)", {frvh323::Field(records[0].name.h323domname)});
    else if (records.size() > 1)
      caption += " ...";
    return caption;
  }
  std::vector<Record>& records_;
  Record page_record_;
  bool wrote_ = false, failed_ = false;
};

CH323DomPageAllg::CH323DomPageAllg(CH323DomSheet& sheet, size_t count, Record& record)
    : PropertyPage(Module(), IDD_GENERAL), owner_(sheet), count_(count), record_(record) {
  name_ = frvh323::Field(record.name.h323domname);
  prefix_ = frvh323::Field(record.h323domprefixinfo.prefix.tlnrnr);
  barred_ = frvh323::BoxFromBtzus(record.status.btzus);
  if (record.status.btzus == VS_BTZUS_GESPERRT)
    kind_ = record.h323domsperrart == VS_H323DOMSPERRART_ALL ? 0 : record.h323domsperrart == VS_H323DOMSPERRART_EXTERN ? 1 : -1;
  const unsigned mask = record.h323domprefixinfo.wahlbewmask;
  pstn_ = mask == 0 ? 2 : (mask & kPstn) ? 1 : 0;
  tl_ = mask == 0 ? 2 : (mask & kTl) ? 1 : 0;
}

bool CH323DomPageAllg::on_init_dialog() {
  loading_ = true;
  set_icon(IDC_ICON, Module(), IDI_PAGE);
  set_icon(IDC_NOTE_ICON, Module(), IDI_NOTE);
  limit_text(IDC_NAME, frvh323::Limit(VS_SYSPARAM_MAX_H323DOMNAME_LEN, 16));
  if (count_ > 1) enable(IDC_NAME, false);
  limit_text(IDC_PREFIX, frvh323::Limit(VS_SYSPARAM_MAX_H323DOMPREFIX_LEN, 4));
  prefix_edit_.Attach(*this, IDC_PREFIX);
  prefix_edit_.Init(VS_RNRCANDTYP_H323DOMPFX_FREI, 0, prefix_, nullptr);
  if (count_ > 1) enable(IDC_PREFIX, false);
  if (!frvh323::FillModules(record_.bg.bgid, modules_)) {
    if (modules_.empty()) frvh323::Message(*this, Module(), IDS_NO_MODULE, IDS_ERROR_CAPTION, ui::MB_OK);
    sheet()->end_sheet(ui::IDCANCEL);
    loading_ = false;
    return false;
  }
  for (const frvh323::ModuleEntry& m : modules_) ctl(IDC_MODULE).add_string(frvh323::ModuleLine(m));
  set_cur_sel(IDC_MODULE, 0);
  enable(IDC_MODULE, false);
  if (record_.status.btzus != VS_BTZUS_GESPERRT) {
    enable(IDC_ALL, false);
    enable(IDC_EXTERN, false);
  }
  for (auto [id, state] : {std::pair{IDC_BARRED, barred_}, {IDC_PSTN, pstn_}, {IDC_TL, tl_}})
    if (state == 2) ctl(id).style |= ui::kStyleTriState;
  frvh323::ShowCodecSettings(*this, {IDC_CODEC_LABEL, IDC_SIZE_LABEL, IDC_CODEC, IDC_SIZE, IDC_VAD, IDC_OBLIG});
  PropertyPage::on_init_dialog();
  loading_ = false;
  return true;
}

void CH323DomPageAllg::do_data_exchange(ui::DataExchange& dx) {
  const int focused = focus();
  dx.text(IDC_NAME, name_);
  dx.text(IDC_PREFIX, prefix_);
  dx.check(IDC_PSTN, pstn_);
  dx.check(IDC_TL, tl_);
  dx.check(IDC_BARRED, barred_);
  dx.radio(IDC_ALL, kind_);
  if (!dx.saving()) return;
  if (count_ <= 1) {
    dx.max_chars(IDC_NAME, name_, frvh323::Limit(VS_SYSPARAM_MAX_H323DOMNAME_LEN, 16));
    dx.max_chars(IDC_PREFIX, prefix_, frvh323::Limit(VS_SYSPARAM_MAX_H323DOMPREFIX_LEN, 4));
    for (auto [id, text, field, width] :
         {std::tuple{IDC_NAME, &name_, record_.name.h323domname, sizeof record_.name.h323domname},
          {IDC_PREFIX, &prefix_, record_.h323domprefixinfo.prefix.tlnrnr, sizeof record_.h323domprefixinfo.prefix.tlnrnr}}) {
      if (!frvh323::Put(field, width, *text)) {
        dx.prepare(id);
        ui::message_box(handle(), frvh323::PutFault(*text, width), Text(IDS_INPUT_CAPTION), ui::MB_OK);
        dx.fail();
      }
    }
  }
  record_.status.btzus = frvh323::BtzusFromBox(barred_);
  if (barred_ == 1 && kind_ >= 0) record_.h323domsperrart = kind_ == 0 ? VS_H323DOMSPERRART_ALL : VS_H323DOMSPERRART_EXTERN;
  record_.h323domprefixinfo.wahlbewmask = (pstn_ == 1 ? kPstn : 0) | (tl_ == 1 ? kTl : 0);
  const int sel = cur_sel(IDC_MODULE);
  if (sel >= 0 && static_cast<size_t>(sel) < modules_.size()) {
    record_.bg = modules_[static_cast<size_t>(sel)].bg;
    record_.bg_ipaddr = modules_[static_cast<size_t>(sel)].ip;
  }
  if (const int at = Validate(); at >= 0) {
    if (const int id = at ? at : focused) dx.prepare(id);
    dx.fail();
  }
}

// The system's check of the edited domains. With several domains each is checked as it will be
// written (its own record with the two fields the page changes), since the merged page record
// carries no name.
int CH323DomPageAllg::Validate() {
  if (!modified()) return -1;
  std::vector<Record> checked;
  if (count_ <= 1) {
    checked.push_back(record_);
  } else {
    for (Record r : owner_.records()) {
      r.h323domsperrart = record_.h323domsperrart;
      r.h323domprefixinfo.wahlbewmask = record_.h323domprefixinfo.wahlbewmask;
      checked.push_back(r);
    }
  }
  unsigned code = 0;
  try {
    frvtools::TelvoSession session(0, telvo::ITelvo6::iid);
    auto t6 = session.as<telvo::ITelvo6>();
    for (const Record& r : checked) {
      vs_h323dominfo_check_arg_t arg{VS_H323DOMINFOCHECKCONTEXT_CHANGE, r};
      vs_h323dominfocheck_t* answer = nullptr;
      check_call(t6->h323dominfo_check(&arg, &answer));
      code = answer ? answer->h323checkerrorcode : 0;
      com::CoTaskMemFree(answer);
      if (code != 0) break;
    }
    session.end();
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    return 0;
  }
  if (code == 0) return -1;
  int text = IDS_BAD_PARAMETERS, at = 0;
  if (code == 1) {
    at = IDC_NAME;
    text = IDS_BAD_NAME;
  } else if (code == 2) {
    at = IDC_PREFIX;
    text = IDS_BAD_PREFIX;
  }
  frvh323::Message(*this, Module(), text, IDS_INPUT_CAPTION, ui::MB_OK);
  return at;
}

bool CH323DomPageAllg::on_command(int id, unsigned code) {
  if (loading_) return false;
  if (id == IDC_PREFIX && code == ui::EN_KILLFOCUS) prefix_edit_.OnKillFocus();
  if (id == IDC_BARRED && code == ui::BN_CLICKED) {
    ctl(IDC_BARRED).style &= ~ui::kStyleTriState;
    const bool on = check_state(IDC_BARRED) == 1;
    enable(IDC_ALL, on);
    enable(IDC_EXTERN, on);
    set_modified();
    return true;
  }
  if (((id == IDC_NAME || id == IDC_PREFIX) && code == ui::EN_CHANGE) || (id == IDC_MODULE && code == ui::CBN_SELCHANGE) ||
      ((id == IDC_PSTN || id == IDC_TL || id == IDC_ALL || id == IDC_EXTERN) && code == ui::BN_CLICKED)) {
    if (id == IDC_PREFIX) prefix_edit_.OnChange();
    set_modified();
    return true;
  }
  return false;
}

// Writes each domain: one domain as edited; several with only the barring kind and the mask of
// the page. A failed write keeps the sheet open; the domains written before it stay written.
bool CH323DomSheet::on_applied() {
  ui::ModuleScope scope(module_resources());
  if (page_count() == 0 || !page(0).is_created() || !page(0).modified()) return true;
  try {
    frvtools::TelvoSession session(0, telvo::ITelvo6::iid);
    auto t6 = session.as<telvo::ITelvo6>();
    if (records_.size() == 1) records_[0] = page_record_;
    for (Record& r : records_) {
      r.h323domsperrart = page_record_.h323domsperrart;
      r.h323domprefixinfo.wahlbewmask = page_record_.h323domprefixinfo.wahlbewmask;
      Record* answer = nullptr;
      check_call(t6->h323dominfo_set(&r, &answer));
      if (!answer) throw com::ComError(com::E_FAIL);
      r = *answer;
      com::CoTaskMemFree(answer);
      wrote_ = true;
    }
    session.end();
  } catch (const com::ComError& e) {
    FrvReportError(handle(), e);
    failed_ = true;
    return false;
  }
  failed_ = false;
  return true;
}

// E_FAIL when the last write failed; S_OK after OK or after a write; S_FALSE otherwise.
class CH323DomDialog final
    : public frvh323::RecordDialog<CH323DomDialog, Ferovan::IFrvH323DomDialog, Record, CH323DomSheet, module_resources> {
 public:
  static bool Failed(const CH323DomSheet& sheet) { return sheet.failed(); }
};

}  // namespace

HRESULT CreateH323DomDialog(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  return CH323DomDialog::create_instance(outer, riid, ppv);
}

}  // namespace frvgkdomaindlg
