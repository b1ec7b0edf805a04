// SipUserAccountWizard, the SIP user wizard of the module frvmemberloginassist: Intro (reads the
// user groups and the default record on Next), General (group, call number with completion, SIP
// id, registrations, calls), Credentials (login name and password) and Completion (creates the
// user on Finish). Nothing is written to the system before Finish.
//
// The SIP id follows the call number until it is typed by hand; the user name shows the call
// number until it is typed by hand. Every COM method answers an HRESULT: a service failure is
// shown and keeps the wizard on its page, never thrown to the caller.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ferovan/dialog_class.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/guards.h"
#include "ferovan/manage_system.h"
#include "ferovan/wizard.h"
#include "ferovan/search.h"
#include "frvmemberloginassist_classes.h"
#include "frvmemberloginassist_res.h"
#include "frvtools/call_number_edit.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "frvtools/validators.h"
#include "memberlogindlg.h"
#include "member_class.h"
#include "member_fields.h"
#include "member_pages.h"
#include "memberloginassist.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/property_sheet.h"
#include "ui/types.h"

namespace frvmemberloginassist {

namespace com = platform::com;
namespace ui = platform::ui;

using com::HRESULT;
using com::S_FALSE;
using com::S_OK;

const ui::ModuleResources& module_resources() { return frvmemberloginassist_resources(); }

namespace {

constexpr unsigned kNewContext = 1;
constexpr int kBadGroup = 0x80;  // the check's flag of a missing or unknown group

ui::ResourceRef Res() { return ui::ResourceRef{&module_resources()}; }
using frvmember::Field;
using frvmember::Put;
using frvmember::SysParam;
void Warn(ui::Handle owner, int text) { frvmember::Warn(owner, Res(), text); }
unsigned long Number(const std::string& text) { return std::strtoul(text.c_str(), nullptr, 10); }

class CWizard final : public Ferovan::WizardSheet {
 public:
  CWizard();
  ~CWizard() override { std::fill(std::begin(record.password.name), std::end(record.password.name), '\0'); }

  // The groups and the default record; false (shown) when the system refused.
  bool FetchDefaults() {
    try {
      frvtools::TelvoSession session(0, telvo::ITelvo11::iid);
      auto t11 = session.as<telvo::ITelvo11>();
      std::vector<vs_sipusergroupinfo_t> found = frvmember::UserGroups(t11.get());
      vs_sipuserinfo_t* out = nullptr;
      frvtools::check_call(t11->sipuserinfo_default(&out));
      Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(out);
      // A new user needs a group: the check's group flag on the default record (a system
      // without groups) keeps the first page with a box that says to make one first.
      vs_sipuserinfo_check_arg_t arg{kNewContext, out ? *out : vs_sipuserinfo_t{}};
      vs_sipusercheck_t* checked = nullptr;
      frvtools::check_call(t11->sipuserinfo_check(&arg, &checked));
      const int flags = checked ? checked->checkflags : 0;
      com::CoTaskMemFree(checked);
      t11.reset();
      session.end();
      if (flags & kBadGroup) {
        Warn(handle(), IDS_NO_GROUP);
        return false;
      }
      groups = std::move(found);
      record = out ? *out : vs_sipuserinfo_t{};
      return true;
    } catch (const com::ComError& e) {
      FrvReportError(handle(), e);
      return false;
    }
  }

  // The user as edited; the created record replaces the sheet's. A refusal keeps the
  // completion page.
  bool Create() override {
    const auto create = [](telvo::ITelvo11* t11, vs_sipuserinfo_t& in, vs_sipuserinfo_t** out) {
      return t11->sipuser_create(&in, out);
    };
    // The password sent is not kept; without an answer the record stays as edited.
    const auto wipe = [](vs_sipuserinfo_t& in) { std::fill(std::begin(in.password.name), std::end(in.password.name), '\0'); };
    frvmember::CreateRecord(record, create, wipe, [&](const vs_sipuserinfo_t&) { return record; });
    return true;
  }

  const vs_sipuserinfo_t& info() const { return record; }

  vs_sipuserinfo_t record{};
  std::vector<vs_sipusergroupinfo_t> groups;
};

// A step of this wizard, on its resources.
class CStep : public Ferovan::WizardStep<CWizard> {
 public:
  CStep(CWizard& wizard, int template_id, int title = 0, int subtitle = 0)
      : WizardStep(wizard, Res(), template_id, title, subtitle) {}
};

class CGeneralPage final : public CStep {
 public:
  explicit CGeneralPage(CWizard& w) : CStep(w, IDD_GENERAL, IDS_GENERAL_TITLE, IDS_GENERAL_SUBTITLE) {}

 protected:
  bool on_init_dialog() override {
    loading_ = true;
    const vs_sipuserinfo_t& r = wiz_.record;
    number_ = Field(r.rnr.tlnrnr, 4);
    sipid_ = Field(r.sipid.name, 32);
    maxreg_ = std::to_string(r.maxreg);
    calls_ = std::to_string(r.maxcalls);
    number_edit_.Attach(*this, 1001);
    const bool done = PropertyPage::on_init_dialog();
    limit_text(1002, 32);
    limit_text(1001, 4);
    frvmember::AddGroupLines(*this, 1000, wiz_.groups, r.usergroupid);
    number_edit_.Init(VS_RNRCANDTYP_TLN_FREI, 7, std::string(), nullptr);
    loading_ = false;
    return done;
  }

  void do_data_exchange(ui::DataExchange& dx) override {
    unsigned min_sipid = 1, max_reg = 0, max_calls = 0;
    try {
      min_sipid = SysParam(VS_SYSPARAM_MIN_SIPID_LEN);
      max_reg = SysParam(VS_SYSPARAM_MAX_SIPREGISTRATIONS_VAL);
      max_calls = SysParam(VS_SYSPARAM_MAX_SIPCALLS_VAL);
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      dx.fail();
    }
    dx.text(1001, number_);
    FRV_DDV_tlnrnr(&dx, number_, false, false);
    dx.text(1002, sipid_);
    dx.max_chars(1002, sipid_, 32);
    FRV_DDV_MinChars(&dx, sipid_, static_cast<int>(min_sipid));
    dx.text(1003, maxreg_);
    dx.text(1004, calls_);
    if (!dx.saving()) return;
    const auto in_range = [&](int id, const std::string& text, unsigned high) {
      const unsigned long v = Number(text);
      if (text.empty() || v < 1 || v > high) {
        frvmember::WarnField(*this, Res(), IDS_INVALID, 100 + id, "1–" + std::to_string(high));
        dx.prepare(id);
        dx.fail();
      }
    };
    in_range(1003, maxreg_, max_reg);
    in_range(1004, calls_, max_calls);
    vs_sipuserinfo_t copy = wiz_.record;
    frvmember::PutGroup(*this, 1000, wiz_.groups, copy);
    Put(copy.rnr.tlnrnr, number_);
    Put(copy.sipid.name, sipid_);
    copy.maxreg = static_cast<unsigned>(Number(maxreg_));
    copy.maxcalls = static_cast<unsigned>(Number(calls_));
    int flags = 0;
    try {
      flags = frvmember::CheckUser(kNewContext, copy);
    } catch (const com::ComError& e) {
      FrvReportError(handle(), e);
      dx.fail();
    }
    int focus = 0, message = 0;
    if (flags & kBadGroup)
      focus = 1000, message = IDS_NO_GROUP;
    else if (flags & 0x08)
      focus = 1002, message = IDS_INVALID;
    else if (flags & 0x10)
      focus = 1002, message = IDS_SIPID_EXISTS;
    else if (flags & 0x01)
      focus = 1003, message = IDS_INVALID;
    if (focus) {
      frvmember::WarnField(*this, Res(), message, 100 + focus);
      dx.prepare(focus);
      dx.fail();
    }
  }

  bool on_kill_active() override {
    const bool ok = PropertyPage::on_kill_active();
    vs_sipuserinfo_t& r = wiz_.record;
    frvmember::PutGroup(*this, 1000, wiz_.groups, r);
    Put(r.rnr.tlnrnr, text(1001));
    Put(r.rnr2.tlnrnr, text(1001));
    Put(r.sipid.name, text(1002));
    r.maxreg = static_cast<unsigned>(Number(text(1003)));
    r.maxcalls = static_cast<unsigned>(Number(text(1004)));
    return ok;
  }

  bool on_command(int id, unsigned code) override {
    if (loading_) return false;
    if (id == 1001) {
      if (code == ui::EN_UPDATE) {
        number_edit_.OnChange();
        return true;
      }
      if (code == ui::EN_KILLFOCUS) {
        number_edit_.OnKillFocus();
        return true;
      }
      if (code == ui::EN_CHANGE) {
        if (!sipid_typed_) {
          copying_ = true;
          set_text(1002, text(1001));
          copying_ = false;
        }
        return true;
      }
    }
    if (id == 1002 && code == ui::EN_CHANGE) {
      if (!copying_) sipid_typed_ = true;
      return true;
    }
    if (id == 1003 && code == ui::EN_CHANGE) {
      const unsigned long regs = std::min<unsigned long>(Number(text(1003)), 1000);
      set_text(1004, std::to_string(frvmemberlogindlg::CallsFor(static_cast<uint32_t>(regs))));
      return true;
    }
    return false;
  }

 private:
  std::string number_, sipid_, maxreg_, calls_;
  CACEdit number_edit_;
  bool loading_ = false, sipid_typed_ = false, copying_ = false;
};

class CCredentialsPage final : public frvmember::CredentialsPage<CStep> {
 public:
  explicit CCredentialsPage(CWizard& w)
      : CredentialsPage({Res(), IDS_INVALID, IDS_PASSWORDS_DIFFER, 0}, w, IDD_CREDENTIALS, IDS_CREDENTIALS_TITLE,
                        IDS_CREDENTIALS_SUBTITLE) {}

 protected:
  vs_sipuserinfo_t user() const override { return wiz_.record; }
  void put_user(const vs_sipuserinfo_t& r) override { wiz_.record = r; }

  bool on_init_dialog() override {
    const bool done = CredentialsPage::on_init_dialog();
    for (int id : {1005, 1006, 1007}) limit_text(id, 32);
    return done;
  }

  // The login name shows the call number until it is typed by hand.
  bool on_set_active() override {
    CredentialsPage::on_set_active();
    if (!user_typed_) {
      loading_ = true;
      set_text(1005, Field(wiz_.record.rnr.tlnrnr, 4));
      loading_ = false;
    }
    return true;
  }

  bool on_command(int id, unsigned code) override {
    if (loading_) return false;
    if (id == 1005 && code == ui::EN_CHANGE) {
      user_typed_ = true;
      return true;
    }
    return false;
  }

 private:
  bool user_typed_ = false;
};

CWizard::CWizard() : WizardSheet(ui::load_string(Res(), IDS_CAPTION)) {
  set_help_button(false);
  set_wizard_pictures(Res(), IDI_WATERMARK, IDI_HEADER);
  add_page(std::make_shared<Ferovan::WizardIntroPage<CWizard>>(*this, Res(), IDD_INTRO, IDC_TITLE));
  add_page(std::make_shared<CGeneralPage>(*this));
  add_page(std::make_shared<CCredentialsPage>(*this));
  add_page(std::make_shared<Ferovan::WizardFinishPage<CWizard>>(*this, Res(), IDD_COMPLETION, IDC_TITLE));
  set_start_page(0);
}

// ---- the class

class CSipUserAccountWizard final
    : public frvmember::MemberClass<CSipUserAccountWizard, Ferovan::IFrvSipUserAccountWizard, CWizard,
                                    vs_sipuserinfo_t, &module_resources> {
 public:
  // S_OK once Finish created the user, S_FALSE otherwise. The service's default record takes no
  // argument, so the caller's value is not passed on.
  HRESULT DoModal(Ferovan::HWND, const uint32_t*) override { return RunWizard(); }
};

}  // namespace

HRESULT CreateSipUserAccountWizard(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  return frvmember::CreateMemberClass<CSipUserAccountWizard>(outer, riid, ppv);
}

}  // namespace frvmemberloginassist
