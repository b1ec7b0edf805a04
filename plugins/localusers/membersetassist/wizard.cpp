// SipUserAccountGroupWizard, the SIP user-group wizard of the module frvmembersetassist: Intro
// (reads the controlling modules with VoIP, the codec candidates and the default record on
// Next), General (name, domain, module, registration times), Codec (the provider plug-in's codec
// rules page over the record's codec table) and Completion (creates the group on Finish).
//
// Every COM method answers an HRESULT: a service failure is shown and keeps the wizard on its
// page, never thrown to the caller.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "candidates.h"
#include "codec_page.h"
#include "ferovan/dialog_class.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/manage_system.h"
#include "ferovan/wizard.h"
#include "frvmembersetassist_classes.h"
#include "frvmembersetassist_res.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "frvtools/validators.h"
#include "member_class.h"
#include "member_fields.h"
#include "member_pages.h"
#include "membersetassist.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/property_sheet.h"
#include "ui/types.h"

namespace frvmembersetassist {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using com::S_FALSE;
using com::S_OK;

const ui::ModuleResources& module_resources() { return frvmembersetassist_resources(); }

namespace {

constexpr unsigned kNewContext = 1;
// The controllers a user group may be stored on, asked as the group's own dialog asks: the
// service lists controllers for the bits 0x7 only, so another bit would give none.
constexpr unsigned kModuleWithVoip = 4;

ui::ResourceRef Res() { return ui::ResourceRef{&module_resources()}; }
using frvmember::CodecsOf;
using frvmember::Field;
using frvmember::Put;
using frvmember::PutCodecs;
using frvmember::SysParam;

using frvmember::ModuleEntry;

class CWizard final : public Ferovan::WizardSheet {
 public:
  CWizard();

  // The modules, the codec candidates and the default record; false (shown) when the system
  // refused. Each call appends the modules again and resets the record to the defaults.
  bool FetchDefaults() {
    try {
      frvtools::TelvoSession session(0, telvo::ITelvo11::iid);
      auto t11 = session.as<telvo::ITelvo11>();
      auto t10 = session.as<telvo::ITelvo10>();
      auto t6 = session.as<telvo::ITelvo6>();
      auto t5 = session.as<telvo::ITelvo5>();
      for (ModuleEntry& m : frvmember::GroupModules(t6.get(), t5.get(), kModuleWithVoip)) modules.push_back(std::move(m));
      frvprovider::LoadCodecCandidates(t10.get());
      vs_sipusergroupinfo_t* d = nullptr;
      frvtools::check_call(t11->sipusergroupinfo_default(&d));
      Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(d);
      record = d ? *d : vs_sipusergroupinfo_t{};
      codecs.table = CodecsOf(record);
      t11.reset();
      t10.reset();
      t6.reset();
      t5.reset();
      session.end();
      return true;
    } catch (const com::ComError& e) {
      FrvReportError(handle(), e);
      return false;
    }
  }

  // The group with the codec rows of the codec page; the created record replaces the sheet's.
  bool Create() override {
    const auto create = [&](telvo::ITelvo11* t11, vs_sipusergroupinfo_t& in, vs_sipusergroupinfo_t** out) {
      PutCodecs(in, codecs.table);
      return t11->sipusergroup_create(&in, out);
    };
    // Nothing sent is secret; without an answer the record is what was sent.
    const auto keep = [](vs_sipusergroupinfo_t&) {};
    const auto sent = [](const vs_sipusergroupinfo_t& in) { return in; };
    frvmember::CreateRecord(record, create, keep, sent);
    return true;
  }

  const vs_sipusergroupinfo_t& info() const { return record; }

  vs_sipusergroupinfo_t record{};
  frvprovider::CodecData codecs;
  std::vector<ModuleEntry> modules;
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
    const vs_sipusergroupinfo_t& r = wiz_.record;
    fields_.name = Field(r.name.tlnname, 16);
    fields_.domain = Field(r.domain.domainname, 32);
    fields_.minreg = std::to_string(static_cast<int32_t>(r.minregtime));
    fields_.maxreg = std::to_string(static_cast<int32_t>(r.maxregtime));
    unsigned max_name = 16, max_domain = 32;
    try {
      frvtools::TelvoSession session;
      max_name = std::min(SysParam(session.telvo(), VS_SYSPARAM_MAX_SIPUSERGROUPNAME_LEN), 16u);
      max_domain = std::min(SysParam(session.telvo(), VS_SYSPARAM_MAX_SIPDOMAIN_LEN), 32u);
      session.end();
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      max_name = 16;
      max_domain = 32;
    }
    const bool done = PropertyPage::on_init_dialog();
    // The lines keep the modules of the first Next: later ones append, the lines stay.
    frvmember::AddModuleLines(*this, 159, IDS_MODULE_LINE, wiz_.modules, r.bg.bgid, true);
    lines_ = wiz_.modules.size();
    limit_text(161, static_cast<int>(max_name));
    limit_text(160, static_cast<int>(max_domain));
    return done;
  }

  void do_data_exchange(ui::DataExchange& dx) override {
    frvmember::ExchangeGroupFields(dx, fields_, Res(), IDS_INVALID);
    if (!dx.saving()) return;
    vs_sipusergroupinfo_t copy = wiz_.record;
    Apply(copy, fields_.name, fields_.domain, fields_.minreg, fields_.maxreg);
    int flags = 0;
    try {
      flags = frvmember::CheckGroup(kNewContext, copy);
    } catch (const com::ComError& e) {
      FrvReportError(handle(), e);
      dx.fail();
    }
    // The wizard's order: name, domain, minimum time; the maximum time at once. 0x04 is the
    // dialog's alone.
    if (flags & 0x10) Invalid(dx, 163);
    int focus = 0;
    if (flags & 0x02) focus = 161;
    if (flags & 0x01) focus = 160;
    if (flags & 0x08) focus = 162;
    if (focus) Invalid(dx, focus);
  }

  // The record takes the page's values whatever the exchange found.
  bool on_kill_active() override {
    const bool ok = PropertyPage::on_kill_active();
    Apply(wiz_.record, text(161), text(160), text(162), text(163));
    return ok;
  }

 private:
  // The box names the field; the focus goes there.
  [[noreturn]] void Invalid(ui::DataExchange& dx, int id) {
    frvmember::WarnField(*this, Res(), IDS_INVALID, 1000 + id);
    dx.prepare(id);
    dx.fail();
  }
  void Apply(vs_sipusergroupinfo_t& r, const std::string& name, const std::string& domain, const std::string& minreg,
             const std::string& maxreg) const {
    const int sel = cur_sel(159);
    if (sel >= 0 && static_cast<size_t>(sel) < lines_) r.bg = wiz_.modules[static_cast<size_t>(sel)].bg;
    Put(r.name.tlnname, 16, name);
    Put(r.domain.domainname, 32, domain);
    r.minregtime = static_cast<unsigned>(std::strtol(minreg.c_str(), nullptr, 10));
    r.maxregtime = static_cast<unsigned>(std::strtol(maxreg.c_str(), nullptr, 10));
  }

  frvmember::GroupFields fields_;
  size_t lines_ = 0;
};

CWizard::CWizard() : WizardSheet(ui::load_string(Res(), IDS_CAPTION)) {
  set_help_button(false);
  set_wizard_pictures(Res(), IDI_WATERMARK, IDI_HEADER);
  add_page(std::make_shared<Ferovan::WizardIntroPage<CWizard>>(*this, Res(), IDD_INTRO, IDC_TITLE));
  add_page(std::make_shared<CGeneralPage>(*this));
  add_page(std::make_shared<frvprovider::CodecRulesPage>(Res(), codecs, true));
  add_page(std::make_shared<Ferovan::WizardFinishPage<CWizard>>(*this, Res(), IDD_COMPLETION, IDC_TITLE));
  set_start_page(0);
}

// ---- the class

class CSipUserAccountGroupWizard final
    : public frvmember::MemberClass<CSipUserAccountGroupWizard, Ferovan::IFrvSipUserAccountGroupWizard, CWizard,
                                    vs_sipusergroupinfo_t, &module_resources> {
 public:
  // S_OK once Finish created the group, S_FALSE otherwise. GetInfo: the record as last edited;
  // after Finish the group as created, with its id.
  HRESULT DoModal(Ferovan::HWND) override { return RunWizard(); }
};

}  // namespace

HRESULT CreateSipUserAccountGroupWizard(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  return frvmember::CreateMemberClass<CSipUserAccountGroupWizard>(outer, riid, ppv);
}

}  // namespace frvmembersetassist
