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
#include "ferovan/bindings.h"
#include "ferovan/dialog_class.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/manage_system.h"
#include "ferovan/record_sheet.h"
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
#include "member_pages.h"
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
using frvmember::ModuleEntry;
using frvmember::Put;
using frvmember::PutCodecs;
using frvmember::SysParam;
ui::ResourceRef Res() { return ui::ResourceRef{&module_resources()}; }
char* Switches(vs_sipusergroupinfo_t& g) { return reinterpret_cast<char*>(&g) + kSwitchesOffset; }
const char* Switches(const vs_sipusergroupinfo_t& g) { return reinterpret_cast<const char*>(&g) + kSwitchesOffset; }

// Reads the group of `id`; throws the service's error.
struct ReadGroup {
  bool operator()(const vs_id_t& id, vs_sipusergroupinfo_t& read) const {
    read = frvtools::with_session<telvo::ITelvo11>([&](telvo::ITelvo11* t11) {
      vs_sipusergroupinfo_t* r = nullptr;
      return frvtools::take_block(t11->sipusergroupinfo_get(id, &r), r);
    });
    return true;
  }
};

// Writes the group once it differs from the group as read; what the server returns replaces the
// edited copy. Throws the service's error and leaves the copies as they were.
struct WriteGroup {
  bool operator()(const vs_sipusergroupinfo_t& read, vs_sipusergroupinfo_t& edited) const {
    if (!Ferovan::differs(read, edited)) return true;
    frvtools::with_session<telvo::ITelvo11>([&](telvo::ITelvo11* t11) {
      vs_sipusergroupinfo_t in = edited;
      vs_sipusergroupinfo_t* out = nullptr;
      const platform::com::HRESULT hr = t11->sipusergroupinfo_set(&in, &out);
      const frvtools::TaskBlock<vs_sipusergroupinfo_t> stored = frvtools::own_block(out);
      frvtools::check_call(hr);
      if (stored) edited = *stored;
    });
    return true;
  }
};

using GroupBinding = vspi::VspiImpl<vs_id_t, vs_sipusergroupinfo_t, ReadGroup, WriteGroup, ReadGroup>;

class CSheet;

class CGeneralPage final : public frvmember::SheetPage<CSheet> {
 public:
  explicit CGeneralPage(CSheet& sheet) : SheetPage(sheet, Res(), IDD_GENERAL) {}
  bool on_init_dialog() override;
  void do_data_exchange(ui::DataExchange& dx) override;
  bool on_kill_active() override;
  bool on_command(int id, unsigned code) override;

 private:
  frvmember::GroupFields fields_;
  std::string switches_;
  bool loading_ = false;
};

// The group's pages over one binding: the sheet starts from the system's default group until
// Init reads one; OK and Apply write it once a page was changed, with the codec page's rows.
class CSheet final : public frvmember::BoundSheet<GroupBinding> {
 public:
  // The modules that can control a group and the default record; a failure is thrown.
  CSheet() : BoundSheet(ui::load_string(IDS_CAPTION)) {
    general_ = std::make_shared<CGeneralPage>(*this);
    add_page(general_);
    codec_ = std::make_shared<frvprovider::CodecRulesPage>(Res(), codecs, false);
    add_page(codec_);
    frvtools::TelvoSession session(0, telvo::ITelvo11::iid);
    auto t11 = session.as<telvo::ITelvo11>();
    auto t10 = session.as<telvo::ITelvo10>();
    auto t6 = session.as<telvo::ITelvo6>();
    auto t5 = session.as<telvo::ITelvo5>();
    modules = frvmember::GroupModules(t6.get(), t5.get(), 4);
    frvprovider::LoadCodecCandidates(t10.get());
    t10.reset();
    vs_sipusergroupinfo_t* d = nullptr;
    frvtools::check_call(t11->sipusergroupinfo_default(&d));
    Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(d);
    if (d) binding().Set(*d);
    codecs.table = CodecsOf(info());
    t11.reset();
    session.end();
  }

  void Load(const vs_id_t& id) {
    binding().Init(id, true);
    codecs.table = CodecsOf(info());
  }

  // The group as edited (after a write, as the server stored it).
  const vs_sipusergroupinfo_t& info() const { return *held().Get(true); }
  void edit(const vs_sipusergroupinfo_t& r) { binding().Set(r); }

  std::vector<ModuleEntry> modules;
  frvprovider::CodecData codecs;

 protected:
  bool changed() const override { return general_->modified() || codec_->changed(); }
  // One write of the group, with the codec page's rows when that page was filled.
  bool on_applied() override {
    if (changed() && codec_->loaded()) {
      vs_sipusergroupinfo_t edited = info();
      PutCodecs(edited, codec_->ReadCodecTable());
      binding().Set(edited);
    }
    if (!BoundSheet::on_applied()) return false;
    codecs.table = CodecsOf(info());
    codec_->clear_changed();
    return true;
  }

 private:
  std::shared_ptr<CGeneralPage> general_;
  std::shared_ptr<frvprovider::CodecRulesPage> codec_;
};

bool CGeneralPage::on_init_dialog() {
  loading_ = true;
  const vs_sipusergroupinfo_t& r = sheet_.info();
  fields_.name = Field(r.name.tlnname, 16);
  fields_.domain = Field(r.domain.domainname, 32);
  switches_ = Field(Switches(r), kSwitchesWidth);
  fields_.minreg = std::to_string(static_cast<int32_t>(r.minregtime));
  fields_.maxreg = std::to_string(static_cast<int32_t>(r.maxregtime));
  const bool done = PropertyPage::on_init_dialog();
  frvmember::AddModuleLines(*this, 159, IDS_MODULE_LINE, sheet_.modules, r.bg.bgid, false);
  limit_text(161, 16);
  limit_text(160, 32);
  limit_text(164, kSwitchesWidth);
  loading_ = false;
  return done;
}

// The page's fields into the group `r`.
void PutFields(const ui::Window& page, const std::vector<ModuleEntry>& modules, vs_sipusergroupinfo_t& r,
               const frvmember::GroupFields& f, const std::string& switches) {
  const int sel = page.cur_sel(159);
  if (sel >= 0 && static_cast<size_t>(sel) < modules.size()) r.bg = modules[static_cast<size_t>(sel)].bg;
  Put(r.name.tlnname, 16, f.name);
  Put(r.domain.domainname, 32, f.domain);
  Put(Switches(r), kSwitchesWidth, switches);
  r.minregtime = static_cast<unsigned>(std::strtol(f.minreg.c_str(), nullptr, 10));
  r.maxregtime = static_cast<unsigned>(std::strtol(f.maxreg.c_str(), nullptr, 10));
}

void CGeneralPage::do_data_exchange(ui::DataExchange& dx) {
  frvmember::ExchangeGroupFields(dx, fields_, Res(), IDS_INVALID);
  dx.text(164, switches_);
  dx.max_chars(164, switches_, kSwitchesWidth);
  if (!dx.saving()) return;
  vs_sipusergroupinfo_t copy = sheet_.info();
  PutFields(*this, sheet_.modules, copy, fields_, switches_);
  int flags = 0;
  try {
    flags = frvmember::CheckGroup(2, copy);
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
    frvmember::WarnField(*this, Res(), IDS_INVALID, 1000 + focus);
    dx.prepare(focus);
    dx.fail();
  }
}

// The group takes the page's values whatever the exchange found.
bool CGeneralPage::on_kill_active() {
  const bool ok = PropertyPage::on_kill_active();
  vs_sipusergroupinfo_t r = sheet_.info();
  PutFields(*this, sheet_.modules, r, {text(161), text(160), text(162), text(163)}, text(164));
  sheet_.edit(r);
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
