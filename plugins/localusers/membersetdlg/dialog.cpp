// SipUserAccountGroupDialog, the SIP user-group dialog of the module frvmembersetdlg: the
// General page of one group (name, domain, controlling module shown read-only, registration
// times, software switches) and the Codec page (the provider plug-in's codec rules page over the
// record's codec table). OK and Apply write the record once, with the codec rows.
//
// Every COM method answers an HRESULT: a failure of the server, the module list or the record
// is answered (and shown where a window is at hand), never thrown to the caller. A failed write
// keeps the sheet open with the page modified; DoModal answers S_OK after OK, and after a Cancel
// that follows an Apply that wrote.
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
#include "frvmembersetdlg_classes.h"
#include "frvmembersetdlg_res.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "frvtools/validators.h"
#include "member_class.h"
#include "member_fields.h"
#include "membersetdlg.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/property_sheet.h"
#include "ui/types.h"

namespace frvmembersetdlg {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using com::S_FALSE;
using com::S_OK;

const ui::ModuleResources& module_resources() { return frvmembersetdlg_resources(); }

namespace {

using frvmember::CodecsOf;
using frvmember::Field;
using frvmember::Put;
using frvmember::PutCodecs;
using frvmember::SysParam;
char* Switches(vs_sipusergroupinfo_t& g) { return reinterpret_cast<char*>(&g) + kSwitchesOffset; }
const char* Switches(const vs_sipusergroupinfo_t& g) { return reinterpret_cast<const char*>(&g) + kSwitchesOffset; }


struct ModuleEntry {
  vs_bg_t bg;
  std::string address;
};

class CSheet;

class CGeneralPage final : public ui::PropertyPage {
 public:
  explicit CGeneralPage(CSheet& sheet) : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_GENERAL), sheet_(sheet) {}
  bool on_init_dialog() override;
  void do_data_exchange(ui::DataExchange& dx) override;
  bool on_kill_active() override;
  bool on_apply() override { return on_kill_active(); }
  bool on_command(int id, unsigned code) override;

 private:
  CSheet& sheet_;
  std::string name_, domain_, switches_, minreg_, maxreg_;
  bool loading_ = false;
};

class CSheet final : public ui::PropertySheet {
 public:
  // The modules that can control a group and the default record; a failure is thrown.
  CSheet() : PropertySheet(ui::load_string(IDS_CAPTION)) {
    general_ = std::make_shared<CGeneralPage>(*this);
    add_page(general_);
    codec_ = std::make_shared<frvprovider::CodecRulesPage>(ui::ResourceRef{&module_resources()}, codecs, false);
    add_page(codec_);
    frvtools::TelvoSession session(0, telvo::ITelvo11::iid);
    auto t11 = session.as<telvo::ITelvo11>();
    auto t10 = session.as<telvo::ITelvo10>();
    auto t6 = session.as<telvo::ITelvo6>();
    auto t5 = session.as<telvo::ITelvo5>();
    vs_bglist_t* list = nullptr;
    frvtools::check_call(t6->bglist_get_cand(vs_bgmask_cand_t{{}, 4}, &list));
    Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> list_guard(list);
    Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> values_guard(list ? list->vs_bglist_t_val : nullptr);
    for (u_int i = 0; list && i < list->vs_bglist_t_len; ++i) {
      const vs_bg_t& bg = list->vs_bglist_t_val[i];
      if (frvtools::id_value(bg.bgid) == 0) continue;
      vs_sbginfo3_t* info = nullptr;
      frvtools::check_call(t5->sbginfo3_get(bg.bgid, &info));
      Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(info);
      if (info && (info->sbgflags & 1))
        modules.push_back({bg, Field(info->sbgipinfo2.voipinfo.ipaddr.ipaddr, sizeof info->sbgipinfo2.voipinfo.ipaddr.ipaddr)});
    }
    frvprovider::LoadCodecCandidates(t10.get());
    t10.reset();
    vs_sipusergroupinfo_t* d = nullptr;
    frvtools::check_call(t11->sipusergroupinfo_default(&d));
    Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(d);
    if (d) record = *d;
    codecs.table = CodecsOf(record);
    t11.reset();
    session.end();
  }

  void Load(const vs_id_t& id) {
    frvtools::TelvoSession session(0, telvo::ITelvo11::iid);
    auto t11 = session.as<telvo::ITelvo11>();
    vs_sipusergroupinfo_t* r = nullptr;
    frvtools::check_call(t11->sipusergroupinfo_get(id, &r));
    Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(r);
    if (r) record = *r;
    codecs.table = CodecsOf(record);
    t11.reset();
    session.end();
  }

  bool wrote() const { return wrote_; }
  vs_sipusergroupinfo_t record{};
  std::vector<ModuleEntry> modules;
  frvprovider::CodecData codecs;

 protected:
  // One write of the record, with the codec page's rows when that page was filled.
  bool on_applied() override {
    if (!general_->modified() && !codec_->changed()) return true;
    try {
      frvtools::TelvoSession session(0, telvo::ITelvo11::iid);
      auto t11 = session.as<telvo::ITelvo11>();
      vs_sipusergroupinfo_t in = record;
      if (codec_->loaded()) PutCodecs(in, codec_->ReadCodecTable());
      vs_sipusergroupinfo_t* out = nullptr;
      frvtools::check_call(t11->sipusergroupinfo_set(&in, &out));
      Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(out);
      if (out) record = *out;
      codecs.table = CodecsOf(record);
      codec_->clear_changed();
      wrote_ = true;
      t11.reset();
      session.end();
      return true;
    } catch (const com::ComError& e) {
      FrvReportError(handle(), e);
      return false;
    }
  }

 private:
  std::shared_ptr<CGeneralPage> general_;
  std::shared_ptr<frvprovider::CodecRulesPage> codec_;
  bool wrote_ = false;
};


bool CGeneralPage::on_init_dialog() {
  loading_ = true;
  const vs_sipusergroupinfo_t& r = sheet_.record;
  name_ = Field(r.name.tlnname, 16);
  domain_ = Field(r.domain.domainname, 32);
  switches_ = Field(Switches(r), kSwitchesWidth);
  minreg_ = std::to_string(static_cast<int32_t>(r.minregtime));
  maxreg_ = std::to_string(static_cast<int32_t>(r.maxregtime));
  const bool done = PropertyPage::on_init_dialog();
  int selected = -1;
  for (size_t i = 0; i < sheet_.modules.size(); ++i) {
    const ModuleEntry& m = sheet_.modules[i];
    char type[200] = {};
    FrvGetStringFromBgtyp(type, sizeof type, m.bg.typ);
    char line[400] = {};
    Ferovan::FormatResourceString(line, sizeof line, IDS_MODULE_LINE, m.bg.r, m.bg.e, m.address);
    ctl(159).add_string(std::string(type) + line);
    if (frvtools::id_value(m.bg.bgid) == frvtools::id_value(r.bg.bgid)) selected = static_cast<int>(i);
  }
  set_cur_sel(159, selected);
  limit_text(161, 16);
  limit_text(160, 32);
  limit_text(164, kSwitchesWidth);
  loading_ = false;
  return done;
}

void CGeneralPage::do_data_exchange(ui::DataExchange& dx) {
  unsigned min_name = 1, min_domain = 1, min_time = 0, max_time = 0;
  try {
    frvtools::TelvoSession session;
    min_name = SysParam(session.telvo(), VS_SYSPARAM_MIN_SIPUSERGROUPNAME_LEN);
    min_domain = SysParam(session.telvo(), VS_SYSPARAM_MIN_SIPDOMAIN_LEN);
    min_time = SysParam(session.telvo(), VS_SYSPARAM_MIN_SIPREGTIME_VAL);
    max_time = SysParam(session.telvo(), VS_SYSPARAM_MAX_SIPREGTIME_VAL);
    session.end();
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    dx.fail();
  }
  dx.text(161, name_);
  dx.max_chars(161, name_, 16);
  FRV_DDV_MinChars(&dx, name_, static_cast<int>(min_name));
  dx.text(160, domain_);
  dx.max_chars(160, domain_, 32);
  FRV_DDV_MinChars(&dx, domain_, static_cast<int>(min_domain));
  const auto time = [&](int id, std::string& v) {
    dx.text(id, v);
    if (!dx.saving()) return;
    const long t = v.empty() ? -1 : std::strtol(v.c_str(), nullptr, 10);
    if (t < static_cast<long>(min_time) || t > static_cast<long>(max_time)) {
      ui::message_box(handle(), ui::load_string(IDS_INVALID), "", ui::MB_OK | ui::MB_ICONWARNING);
      dx.prepare(id);
      dx.fail();
    }
  };
  time(162, minreg_);
  time(163, maxreg_);
  dx.text(164, switches_);
  dx.max_chars(164, switches_, kSwitchesWidth);
  if (!dx.saving()) return;
  vs_sipusergroupinfo_t copy = sheet_.record;
  const int sel = cur_sel(159);
  if (sel >= 0 && static_cast<size_t>(sel) < sheet_.modules.size()) copy.bg = sheet_.modules[static_cast<size_t>(sel)].bg;
  Put(copy.name.tlnname, 16, name_);
  Put(copy.domain.domainname, 32, domain_);
  Put(Switches(copy), kSwitchesWidth, switches_);
  copy.minregtime = static_cast<unsigned>(std::strtol(minreg_.c_str(), nullptr, 10));
  copy.maxregtime = static_cast<unsigned>(std::strtol(maxreg_.c_str(), nullptr, 10));
  int flags = 0;
  try {
    frvtools::TelvoSession session(0, telvo::ITelvo11::iid);
    auto t11 = session.as<telvo::ITelvo11>();
    vs_sipusergroupinfo_check_arg_t arg{2, copy};
    vs_sipusergroupcheck_t* out = nullptr;
    frvtools::check_call(t11->sipusergroupinfo_check(&arg, &out));
    flags = out ? out->checkflags : 0;
    com::CoTaskMemFree(out);
    t11.reset();
    session.end();
  } catch (const com::ComError& e) {
    FrvReportError(handle(), e);
    dx.fail();
  }
  int focus = 0;
  if (flags & 0x02) focus = 161;
  if (flags & 0x01) focus = 160;
  if (flags & 0x08) focus = 162;
  if (flags & 0x10) focus = 163;
  if (flags & 0x04) focus = 162;
  if (focus) {
    ui::message_box(handle(), ui::load_string(IDS_INVALID), "", ui::MB_OK | ui::MB_ICONWARNING);
    dx.prepare(focus);
    dx.fail();
  }
}

bool CGeneralPage::on_kill_active() {
  const bool ok = PropertyPage::on_kill_active();
  vs_sipusergroupinfo_t& r = sheet_.record;
  const int sel = cur_sel(159);
  if (sel >= 0 && static_cast<size_t>(sel) < sheet_.modules.size()) r.bg = sheet_.modules[static_cast<size_t>(sel)].bg;
  Put(r.name.tlnname, 16, text(161));
  Put(r.domain.domainname, 32, text(160));
  Put(Switches(r), kSwitchesWidth, text(164));
  r.minregtime = static_cast<unsigned>(std::strtol(text(162).c_str(), nullptr, 10));
  r.maxregtime = static_cast<unsigned>(std::strtol(text(163).c_str(), nullptr, 10));
  return ok;
}

bool CGeneralPage::on_command(int id, unsigned code) {
  if (loading_) return false;
  if ((code == ui::EN_CHANGE && id >= 160 && id <= 164) || (id == 159 && code == ui::CBN_SELCHANGE)) {
    set_modified();
    return true;
  }
  return false;
}

class CSipUserAccountGroupDialog final
    : public frvmember::MemberClass<CSipUserAccountGroupDialog, Ferovan::IFrvSipUserAccountGroupDialog, CSheet,
                                    vs_sipusergroupinfo_t, &module_resources, Ferovan::IFrvDialog> {
 public:
  HRESULT DoModal(Ferovan::HWND) override { return RunSheet(kErrors); }
  HRESULT Init(vs_id_t id) override { return LoadSheet(id, kErrors); }

 private:
  // A service failure is shown without an owner and answered; nothing else escapes either.
  static constexpr Ferovan::DialogErrors kErrors{.shown = true, .owner = 0, .other = com::E_UNEXPECTED};
};

}  // namespace

HRESULT CreateSipUserAccountGroupDialog(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  return frvmember::CreateMemberClass<CSipUserAccountGroupDialog>(outer, riid, ppv);
}

}  // namespace frvmembersetdlg
