/*
 * Runs the wizard around a single domain record owned by the sheet. The sheet's constructor fills
 * it with the system's proposal, the domain page edits it by reference and has the system check
 * it, and Finish sends it through Create, which replaces it with the domain as created. The COM
 * object at the end keeps the sheet after the dialog closes, so GetData can copy the record out;
 * DoModal therefore has to come first.
 */
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ferovan/dialog_class.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/manage_system.h"
#include "ferovan/wizard.h"
#include "frvgkdomainassist_res.h"
#include "frvtools/call_number_edit.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "gkdomainassist.h"
#include "h323_common.h"
#include "h323_dialog.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/property_sheet.h"
#include "ui/types.h"

namespace frvgkdomainassist {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using frvtools::check_call;
using Record = vs_h323dominfo_t;

const ui::ModuleResources& module_resources() { return frvgkdomainassist_resources(); }

namespace {

ui::ResourceRef Module() { return ui::ResourceRef{&module_resources()}; }
std::string Text(int id) { return ui::load_string(Module(), id); }

// Bits of the prefix record's wahlbewmask, one for each check box: both ticked give 0x10 | 0x20 =
// 0x30.
constexpr unsigned kTrunk = 0x10, kTl = 0x20;

// True once any byte of the id is nonzero. A new record has an all-zero id and gets its own from
// the system on creation, so this tells whether the domain exists.
bool HasId(const Record& r) {
  static const vs_id_t none{};
  return std::memcmp(r.h323domid.id, none.id, sizeof none.id) != 0;
}

// Edits the sheet's record in place. The controls work on copies of the texts and flags; the
// record changes only when the data exchange saves.
class CH323DomWizAllgPage : public ui::PropertyPage {
 public:
  explicit CH323DomWizAllgPage(Record& record) : PropertyPage(Module(), IDD_DOMAIN, Text(IDS_CAPTION)), record_(record) {
    set_header(Text(IDS_HEADER_TITLE), Text(IDS_HEADER_SUBTITLE));
    name_ = frvh323::Field(record.name.h323domname);
    prefix_ = frvh323::Field(record.h323domprefixinfo.prefix.tlnrnr);
    trunk_ = (record.h323domprefixinfo.wahlbewmask & kTrunk) ? 1 : 0;
    tl_ = (record.h323domprefixinfo.wahlbewmask & kTl) ? 1 : 0;
  }

 protected:
  bool on_set_active() override {
    // Done on the first activation only. Coming back with Back would otherwise list each module a
    // second time and reset the selection.
    if (!initialised_) {
      limit_text(IDC_NAME, frvh323::Limit(VS_SYSPARAM_MAX_H323DOMNAME_LEN, 16));
      limit_text(IDC_PREFIX, frvh323::Limit(VS_SYSPARAM_MAX_H323DOMPREFIX_LEN, 4));
      prefix_edit_.Attach(*this, IDC_PREFIX);
      prefix_edit_.Init(VS_RNRCANDTYP_H323DOMPFX_FREI, 0, "", nullptr);
      // Without a usable module the wizard ends as cancelled and the page is not shown. The
      // message appears only when the list came back empty.
      if (!frvh323::FillModules(record_.bg.bgid, modules_)) {
        if (modules_.empty()) frvh323::Message(*this, Module(), IDS_NO_MODULE, IDS_ERROR_CAPTION, ui::MB_OK);
        sheet()->end_sheet(ui::IDCANCEL);
        return false;
      }
      for (const frvh323::ModuleEntry& m : modules_) ctl(IDC_MODULE).add_string(frvh323::ModuleLine(m));
      set_cur_sel(IDC_MODULE, 0);
    }
    // Outside the first-time block on purpose: the codec settings are read again at each
    // activation, so Next, Next and Back read them twice.
    frvh323::ShowCodecSettings(*this, {IDC_CODEC_LABEL, IDC_SIZE_LABEL, IDC_CODEC, IDC_SIZE, IDC_VAD, IDC_OBLIG});
    // Setting the prefix text raises EN_CHANGE just as typing does; the flag keeps on_command from
    // passing it to the prefix editor.
    filling_ = true;
    update_data(false);
    filling_ = false;
    sheet()->set_wizard_buttons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    initialised_ = true;
    return true;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    // Noted before any message box can move the focus; used below when a failure names no control.
    const int focused = focus();
    dx.text(IDC_NAME, name_);
    dx.text(IDC_PREFIX, prefix_);
    dx.check(IDC_TRUNK, trunk_);
    dx.check(IDC_TL, tl_);
    if (!dx.saving()) return;
    dx.max_chars(IDC_NAME, name_, frvh323::Limit(VS_SYSPARAM_MAX_H323DOMNAME_LEN, 16));
    dx.max_chars(IDC_PREFIX, prefix_, frvh323::Limit(VS_SYSPARAM_MAX_H323DOMPREFIX_LEN, 4));
    // The field sizes travel with the pointers, because the arrays decay in the tuple and sizeof
    // would no longer give their width.
    for (auto [id, text, field, width] :
         {std::tuple{IDC_NAME, &name_, record_.name.h323domname, sizeof record_.name.h323domname},
          {IDC_PREFIX, &prefix_, record_.h323domprefixinfo.prefix.tlnrnr, sizeof record_.h323domprefixinfo.prefix.tlnrnr}}) {
      if (!frvh323::Put(field, width, *text)) {
        dx.prepare(id);
        ui::message_box(handle(), frvh323::PutFault(*text, width), Text(IDS_INPUT_CAPTION), ui::MB_OK);
        dx.fail();
      }
    }
    // With no selection the index is negative and the record keeps its module; the sign test must
    // come before the cast to size_t.
    const int sel = cur_sel(IDC_MODULE);
    if (sel >= 0 && static_cast<size_t>(sel) < modules_.size()) {
      record_.bg = modules_[static_cast<size_t>(sel)].bg;
      record_.bg_ipaddr = modules_[static_cast<size_t>(sel)].ip;
    }
    // Writes the whole mask anew from the two boxes; no other bit is carried over from the
    // proposal.
    record_.h323domprefixinfo.wahlbewmask = (trunk_ ? kTrunk : 0) | (tl_ ? kTl : 0);
    // Runs last because it sends the record, which must hold all the inputs by then. Code 1 puts
    // the focus on the name; an unknown code gives 0 and returns it to where it was.
    if (const int at = Validate(); at >= 0) {
      if (const int id = at ? at : focused) dx.prepare(id);
      dx.fail();
    }
  }
  bool on_command(int id, unsigned code) override {
    if (id == IDC_PREFIX && code == ui::EN_CHANGE && initialised_ && !filling_) prefix_edit_.OnChange();
    if (id == IDC_PREFIX && code == ui::EN_KILLFOCUS) prefix_edit_.OnKillFocus();
    return false;
  }

 private:
  // The system's check of the new domain; the control to focus on a failure (0: none), else -1.
  int Validate() {
    unsigned code = 0;
    try {
      frvtools::TelvoSession session(0, telvo::ITelvo6::iid);
      vs_h323dominfo_check_arg_t arg{VS_H323DOMINFOCHECKCONTEXT_NEW, record_};
      vs_h323dominfocheck_t* answer = nullptr;
      check_call(session.as<telvo::ITelvo6>()->h323dominfo_check(&arg, &answer));
      // A successful call without an answer block counts as code 0, which means accepted.
      code = answer ? answer->h323checkerrorcode : 0;
      com::CoTaskMemFree(answer);
      session.end();
    } catch (const com::ComError& e) {
      // A check that could not be made also keeps the user on the page, after the error has been
      // shown.
      FrvReportError(0, e);
      return 0;
    }
    if (code == 0) return -1;
    const int text = code == 1 ? IDS_BAD_NAME : code == 2 ? IDS_BAD_PREFIX : IDS_BAD_PARAMETERS;
    frvh323::Message(*this, Module(), text, IDS_INPUT_CAPTION, ui::MB_OK);
    return code == 1 ? IDC_NAME : code == 2 ? IDC_PREFIX : 0;
  }
  Record& record_;
  std::string name_, prefix_;
  int trunk_ = 0, tl_ = 0;
  std::vector<frvh323::ModuleEntry> modules_;
  CACEdit prefix_edit_;
  bool initialised_ = false;
  bool filling_ = false;  // the page itself is setting the texts
};

// Decides in its constructor which pages exist. The proposal has to be in the record before the
// domain page is made, since that page takes its first texts from it.
class CH323DomWizSheet : public Ferovan::WizardSheet {
 public:
  CH323DomWizSheet() : WizardSheet(Text(IDS_CAPTION)) {
    set_wizard_pictures(Module(), IDB_WATERMARK, IDB_HEADER);
    set_help_button(false);
    bool usable = frvtools::telvo_version() >= 6;
    if (usable) {
      try {
        frvtools::TelvoSession session(0, telvo::ITelvo6::iid);
        vs_h323dominfo_default_arg_t arg{VS_XLTGTYP_H323, vs_id_t{}};
        Record* proposal = nullptr;
        check_call(session.as<telvo::ITelvo6>()->h323dominfo_default(&arg, &proposal));
        // Success without a block is turned into an error, so it takes the same path as a failed
        // call: reported, then the fatal-error page alone.
        if (!proposal) throw com::ComError(com::E_FAIL);
        record_ = *proposal;
        com::CoTaskMemFree(proposal);
        session.end();
      } catch (const com::ComError& e) {
        FrvReportError(0, e);
        usable = false;
      }
    }
    if (usable) {
      add_page(ui::make_page_handle(std::make_unique<frvh323::ExteriorPage>(Module(), IDD_WELCOME, ui::PSWIZB_NEXT, Text(IDS_CAPTION)), {}));
      add_page(ui::make_page_handle(std::make_unique<CH323DomWizAllgPage>(record_), {}));
      add_page(std::make_shared<Ferovan::WizardFinishPage<CH323DomWizSheet>>(*this, Module(), IDD_COMPLETION, 238,
                                                                              Text(IDS_CAPTION)));
    } else {
      add_page(ui::make_page_handle(std::make_unique<frvh323::ExteriorPage>(Module(), IDD_FATAL, 0, Text(IDS_CAPTION)), {}));
    }
  }
  const Record& record() const { return record_; }

 protected:
  // The domain, once: a domain already created is kept, so a second Finish after a failure
  // never makes a second one.
  bool Create() override {
    if (HasId(record_)) return true;
    // The record is both the input and the target. It is replaced only after the call has
    // succeeded, so a failed create leaves the entered values for the next Finish.
    record_ = frvtools::with_session<telvo::ITelvo6>([&](telvo::ITelvo6* t6) {
      Record* made = nullptr;
      return frvtools::take_block(t6->h323dom_create(&record_, &made), made, com::E_FAIL);
    });
    return true;
  }

 private:
  Record record_{};
};

class CH323DomWizard final : public com::ComObject<CH323DomWizard, Ferovan::IFrvH323DomWizard>, public CFrvManageSystem {
 public:
  HRESULT query(com::REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<Ferovan::IFrvH323DomWizard>(this)}, riid, ppv);
  }

  // S_OK when the wizard ended with Finish (the domain then exists), else S_FALSE.
  HRESULT DoModal(Ferovan::HWND) override {
    // Held until the dialog has ended, so the whole modal run counts as one call.
    auto call = EnterCall();
    return Ferovan::RunDialog(module_resources(), [&] {
      // Made on the first call and then kept, so a later DoModal runs the same sheet with the same
      // record.
      if (!sheet_) sheet_ = std::make_unique<CH323DomWizSheet>();
      return sheet_->Run(0);
    });
  }
  // Hands out a task-memory copy that the caller frees with CoTaskMemFree. The result is null on
  // each failure after the pointer check, and before the first DoModal the answer is E_UNEXPECTED.
  HRESULT GetData(Record** out) override {
    if (!out) return com::E_POINTER;
    *out = nullptr;
    if (!sheet_) return com::E_UNEXPECTED;
    auto* block = static_cast<Record*>(com::CoTaskMemAlloc(sizeof(Record)));
    if (!block) return com::E_OUTOFMEMORY;
    *block = sheet_->record();
    *out = block;
    return com::S_OK;
  }

 private:
  std::unique_ptr<CH323DomWizSheet> sheet_;
};

}  // namespace

HRESULT CreateH323DomWizard(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  // Cleared first, so a failed creation does not leave the caller with a stale pointer.
  if (ppv) *ppv = nullptr;
  return CH323DomWizard::create_instance(outer, riid, ppv);
}

}  // namespace frvgkdomainassist
