// The attendant-keypad dialog: the general page (terminal, tenant, kind, activity, mode, key
// block), the keys page (call-key rows, access, function keys, key positions), the sheet that
// writes the keypad, and the dialog class the folder drives.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "ferovan/dialog_class.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/guards.h"
#include "ferovan/manage_system.h"
#include "ferovan/search.h"
#include "frvkeypaddlg_res.h"
#include "frvtools/call_number_edit.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/tokens.h"
#include "keypaddlg.h"
#include "platform/com/unknown.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/property_sheet.h"

namespace frvkeypaddlg {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using frvtools::check_call;
using namespace telvo;

const ui::ModuleResources& module_resources() { return frvkeypaddlg_resources(); }

platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvkeypaddlg");
  return channel;
}

namespace {

ui::ResourceRef Module() { return ui::ResourceRef{&module_resources()}; }
std::string Text(int id) { return ui::load_string(Module(), id); }

void Traced(const com::ComError& e) { platform::trace(trace_channel(), 1, "%s", e.what()); }

void PutNumber(vs_tlnrnr_t& field, const std::string& text) {
  std::memset(field.tlnrnr, 0, sizeof field.tlnrnr);
  std::memcpy(field.tlnrnr, text.data(), std::min(text.size(), sizeof field.tlnrnr));
}

com::ULONG Version() {
  com::ULONG version = frvtools::telvo_version();
  return version;
}

unsigned MaxNumberLength() {
  frvtools::TelvoSession session;
  unsigned* length = nullptr;
  check_call(session.telvo()->sysparam_get(VS_SYSPARAM_MAX_TLNRNR_LEN, &length));
  const unsigned n = length && *length ? *length : 4;
  com::CoTaskMemFree(length);
  session.end();
  return n;
}

bool FeatureOn(ITelvo* telvo, vs_lm_t feature) {
  vs_lminfo_t* info = nullptr;
  check_call(telvo->lminfo_get(&feature, &info));
  const bool on = info && info->enabled == vs_bool_true;
  com::CoTaskMemFree(info);
  return on;
}

// The keys of terminal `egid` as positions in use.
std::vector<KeyInUse> KeysOf(ITelvo3* telvo, const vs_id_t& egid) {
  std::vector<KeyInUse> keys;
  vs_taidlist_t* ids = nullptr;
  const HRESULT hr = telvo->taidlist_get(egid, &ids);
  Ferovan::CAutoCoTaskMemFreeVarArray<vs_taidlist_t> held(ids);
  check_call(hr);
  const vs_id_t none{};
  for (u_int i = 0; ids && i < ids->vs_taidlist_t_len; ++i) {
    vs_id_t id = ids->vs_taidlist_t_val[i];
    if (std::memcmp(&id, &none, sizeof id) == 0) continue;
    vs_tainfo2_t* read = nullptr;
    const HRESULT got = telvo->tainfo2_get(&id, &read);
    std::unique_ptr<vs_tainfo2_t, void (*)(vs_tainfo2_t*)> key(read, [](vs_tainfo2_t* k) {
      if (k) com::CoTaskMemFree(k->ftaattr.infolist.vs_talminfo2list_t_val);
      com::CoTaskMemFree(k);
    });
    if (com::FAILED(got) || !read) continue;
    const bool used = read->typ != VS_TATYP_NONE &&
                      !(read->typ == VS_TATYP_FKT && read->ftaattr.infolist.vs_talminfo2list_t_len == 0);
    keys.push_back({read->pos, used});
  }
  return keys;
}

template <class T, class I, class Record>
Record Find(T* telvo, HRESULT (I::*find)(vs_tlnrnr_t*, Record**), const std::string& number) {
  vs_tlnrnr_t n{};
  PutNumber(n, number);
  Record* found = nullptr;
  check_call((telvo->*find)(&n, &found));
  const Record r = found ? *found : Record{};
  com::CoTaskMemFree(found);
  return r;
}

std::string HeaderText(const VTelEntry& e) {
  if (e.key == 0) return Text(IDS_NEW);
  return Insert(Text(IDS_HEADER), {NumberOf(e.record.egrnr), std::to_string(e.record.firmainfo.fanr)});
}

int Message(ui::Window& w, std::string text) {
  return ui::message_box(w.handle(), text, Text(IDS_INPUT_CAPTION), ui::MB_OK | ui::MB_ICONWARNING);
}

// The handset types that carry a keypad: a handset takes no add-on key module.
bool IsKeypadHandset(unsigned egtyp) {
  for (unsigned t : {26u, 31u, 32u, 39u, 43u, 44u, 45u, 52u})
    if (egtyp == t) return true;
  return false;
}

constexpr int kTenantRadios[] = {IDC_TENANT1, IDC_TENANT2, IDC_TENANT3, IDC_TENANT4};
constexpr vs_vteltastenblock_t kBlocks[] = {VS_VTELTASTENBLOCK_EG, VS_VTELTASTENBLOCK_BEISTELLUNG1,
                                            VS_VTELTASTENBLOCK_BEISTELLUNG1_RECHTS, VS_VTELTASTENBLOCK_BEISTELLUNG2,
                                            VS_VTELTASTENBLOCK_BEISTELLUNG2_RECHTS, VS_VTELTASTENBLOCK_BEISTELLUNG3};

class CVTelSheet;

// What both pages share: the sheet, their entry (key 0: a new keypad), the controls refreshed
// on activation, and the mark that keeps their own control changes from counting as the user's.
class CVTelPage : public ui::PropertyPage {
 public:
  CVTelPage(CVTelSheet& sheet, int template_id) : PropertyPage(Module(), template_id), sheet_(sheet) {}
  VTelEntry entry;

 protected:
  bool on_set_active() override {
    UpdateControls();
    return true;
  }
  virtual void UpdateControls() = 0;
  bool New() const { return entry.key == 0; }
  // Fails the exchange when `check` answers false; a service failure in it is shown and ends
  // the sheet as cancelled.
  template <class Check>
  void CheckOnSave(ui::DataExchange& dx, Check&& check);

  CVTelSheet& sheet_;
  bool loading_ = false;
};

class CVTelPageAllg : public CVTelPage {
 public:
  explicit CVTelPageAllg(CVTelSheet& sheet) : CVTelPage(sheet, IDD_GENERAL) {}

  uint32_t GetSelectedTenant() const {
    for (uint32_t t = 4; t >= 1; --t)
      if (is_created() && check_state(kTenantRadios[t - 1]) == 1) return t;
    return is_created() ? 0 : entry.record.firmainfo.fanr;
  }
  std::string GetNumberText() const { return is_created() ? text(IDC_NUMBER).substr(0, 4) : NumberOf(entry.record.egrnr); }
  bool IsStandby() const { return is_created() ? check_state(IDC_STANDBY) == 1 : entry.record.vtelartmask == VS_VTELART_ERSATZ; }
  vs_vteltastenblock_t GetSelectedKeyBlock() const {
    return is_created() ? FrvGetVTelTastenblockFromString(text(IDC_BLOCK).c_str()) : entry.record.tastenblock;
  }
  void Reload();

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(ui::DataExchange& dx) override;
  bool on_command(int id, unsigned code) override;
  bool on_apply() override;
  void UpdateControls() override;

 private:
  void OnChangeNumber();
  void MarkUsedKeyBlocks(ITelvo4* telvo, const std::string& number);
  bool ValidateTerminal();

  CACEdit number_edit_;
  std::array<vs_vteldatinfo_t, 4> terminal_{};
  std::vector<vs_vteltastenblock_t> blocks_in_use_;
  bool handset_ = false;  // the number's terminal is a handset: its keypad is on the handset itself
  bool tenants_selectable_ = false;
};

class CVTelPageTasten : public CVTelPage {
 public:
  explicit CVTelPageTasten(CVTelSheet& sheet) : CVTelPage(sheet, IDD_KEYS) {}

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(ui::DataExchange& dx) override;
  bool on_command(int id, unsigned code) override;
  bool on_apply() override;
  void UpdateControls() override;

 private:
  bool ValidateKeys();
  void SelectAccess(const std::string& code);

  VTelEntry template_;
  bool template_standby_clear_ = false, have_template_ = false;
  unsigned required_ = 0;
  bool transfer_ = false;
  com::ULONG version_ = 0;
};

constexpr int kKeyEdits[] = {IDC_KEYS_EXT, IDC_KEYS_REC, IDC_KEYS_INT};
constexpr int kSearch[] = {IDC_SEARCH_EXT, IDC_SEARCH_REC, IDC_SEARCH_INT};
constexpr int kMulti[] = {IDC_MULTI_EXT, IDC_MULTI_REC, IDC_MULTI_INT};
constexpr int kOverflow[] = {IDC_OVER_EXT, IDC_OVER_REC, IDC_OVER_INT};

// The rows of the keys page in the record: external, recall, internal.
struct Row {
  unsigned int vs_vteldatinfo_t::*keys;
  vs_sassuchart_t vs_vteldatinfo_t::*search;
  vs_mehrfach_t vs_vteldatinfo_t::*multiple;
  vs_tlnrnr_t vs_vteldatinfo_t::*overflow;
};
constexpr Row kRows[] = {
    {&vs_vteldatinfo_t::anztasten_extern, &vs_vteldatinfo_t::sassuchart_extern, &vs_vteldatinfo_t::mehrfach_extern,
     &vs_vteldatinfo_t::ueberlaufrnr_extern},
    {&vs_vteldatinfo_t::anztasten_wied, &vs_vteldatinfo_t::sassuchart_wied, &vs_vteldatinfo_t::mehrfach_wied,
     &vs_vteldatinfo_t::ueberlaufrnr_wied},
    {&vs_vteldatinfo_t::anztasten_intern, &vs_vteldatinfo_t::sassuchart_intern, &vs_vteldatinfo_t::mehrfach_intern,
     &vs_vteldatinfo_t::ueberlaufrnr_intern}};

struct FunctionKey {
  int id;
  vs_bool_t vs_vteldatinfo_t::*field;
};
constexpr FunctionKey kFunctionKeys[] = {{IDC_FK_VARIANT, &vs_vteldatinfo_t::fkttaste_anrufvariante},
                                         {IDC_FK_MODE, &vs_vteldatinfo_t::fkttaste_vermzuschaltung},
                                         {IDC_FK_TRANSFER, &vs_vteldatinfo_t::fkttaste_uebergabe},
                                         {IDC_FK_LIST, &vs_vteldatinfo_t::fkttaste_anruferliste},
                                         {IDC_FK_ATTENDANT, &vs_vteldatinfo_t::fkttaste_vermtel},
                                         {IDC_DP_KEYS, &vs_vteldatinfo_t::dptaste}};

class CVTelSheet : public ui::PropertySheet {
 public:
  explicit CVTelSheet(std::string title) : PropertySheet(std::move(title)) { set_help_button(false); }

  // The entry to edit; a new keypad (key 0) starts from the service's default record. False
  // after a reported error.
  bool InitEntry(const VTelEntry& entry) {
    if (entry.key == 0) {
      try {
        frvtools::TelvoSession session(0, ITelvo3::iid);
        vs_vteldatinfo_t* record = nullptr;
        check_call(session.as<ITelvo3>()->vteldat_default(vs_vteldatinfo_t{}, &record));
        groups.current = VTelEntry{0, 0, record ? *record : vs_vteldatinfo_t{}};
        com::CoTaskMemFree(record);
        session.end();
      } catch (const com::ComError& e) {
        Traced(e);
        FrvReportError(0, e);
        return false;
      }
    } else {
      groups.current = entry;
    }
    general_ = std::make_shared<CVTelPageAllg>(*this);
    keys_ = std::make_shared<CVTelPageTasten>(*this);
    add_page(general_);
    add_page(keys_);
    groups.next_key = KeypadGroups::kFirstKey;
    general_->entry = groups.current;
    keys_->entry = VTelEntry{groups.current.key, 0, {}};
    return true;
  }

  CVTelPageAllg& general() const { return *general_; }
  uint32_t tenant() const { return general_->GetSelectedTenant(); }
  bool standby() const { return general_->IsStandby(); }
  std::string number() const { return general_->GetNumberText(); }

  // Writes the keypad; true also when there was nothing to write. A refused or failed write is
  // shown and changes nothing.
  bool SaveEntry() {
    const VTelEntry built = groups.BuildRecord(general_->entry, keys_->entry);
    const KeypadGroups::Write how = groups.WriteOf(built);
    if (how == KeypadGroups::Write::Nothing) return true;
    try {
      frvtools::TelvoSession session(0, ITelvo3::iid);
      vs_bool_t* ok = nullptr;
      auto t3 = session.as<ITelvo3>();
      check_call(how == KeypadGroups::Write::Set ? t3->vteldat_set(built.record, &ok)
                                                 : t3->vteldat_create(built.record, &ok));
      const bool written = ok && *ok == vs_bool_true;
      com::CoTaskMemFree(ok);
      session.end();
      if (!written) {
        ui::message_box(handle(), Text(IDS_NOT_WRITTEN), Text(IDS_CAPTION), ui::MB_OK | ui::MB_ICONERROR);
        return false;
      }
    } catch (const com::ComError& e) {
      Traced(e);
      FrvReportError(handle(), e);
      return false;
    }
    groups.Commit(how, built);
    wrote = true;
    if (how == KeypadGroups::Write::Create) {
      general_->entry = groups.current;
      keys_->entry = groups.current;
    }
    return true;
  }

  KeypadGroups groups;
  bool wrote = false;

 protected:
  bool on_applied() override {
    ui::ModuleScope scope(module_resources());
    if (!SaveEntry()) return false;
    if (general_->is_created()) general_->Reload();
    return true;
  }

 private:
  std::shared_ptr<CVTelPageAllg> general_;
  std::shared_ptr<CVTelPageTasten> keys_;
};

template <class Check>
void CVTelPage::CheckOnSave(ui::DataExchange& dx, Check&& check) {
  try {
    if (!check()) dx.fail();
  } catch (const com::ComError& e) {
    Traced(e);
    FrvReportError(handle(), e);
    sheet_.end_sheet(ui::IDCANCEL);
    dx.fail();
  }
}

// ---- general page ----

bool CVTelPageAllg::on_init_dialog() {
  loading_ = true;
  set_icon(IDC_ICON, Module(), IDI_PAGE);
  number_edit_.Attach(*this, IDC_NUMBER);
  number_edit_.Init(VS_RNRCANDTYP_VTELABLE, 7, "", nullptr);
  unsigned length = 4;
  if (New()) {
    try {
      frvtools::TelvoSession session;
      unsigned* n = nullptr;
      check_call(session.telvo()->sysparam_get(VS_SYSPARAM_MAX_TLNRNR_LEN, &n));
      if (n && *n) length = *n;
      com::CoTaskMemFree(n);
      tenants_selectable_ = FeatureOn(session.telvo(), VS_LM_FIRMENTRENNUNG) &&
                            FeatureOn(session.telvo(), VS_LM_ANRUFVERT_JE_FIRMA);
      session.end();
    } catch (const com::ComError& e) {
      Traced(e);
    }
  }
  limit_text(IDC_NUMBER, length);
  ui::Control& blocks = ctl(IDC_BLOCK);
  for (int b = VS_VTELTASTENBLOCK_EG; b <= VS_VTELTASTENBLOCK_BEISTELLUNG3; ++b)
    blocks.add_string(EnumText(FrvGetStringFromVTelTastenblock, static_cast<vs_vteltastenblock_t>(b)));
  Reload();
  PropertyPage::on_init_dialog();
  loading_ = false;
  OnChangeNumber();
  set_modified(false);
  return true;
}

// Puts the entry into the controls.
void CVTelPageAllg::Reload() {
  const bool was_loading = loading_;
  loading_ = true;
  const vs_vteldatinfo_t& r = entry.record;
  set_text(IDC_NUMBER, NumberOf(r.egrnr));
  set_text(IDC_NAME, frvtools::record_text(r.egname.tlnname));
  set_text(IDC_TYPE, EnumText(FrvGetStringFromEgtyphw, r.egtyphw));
  for (int t = 1; t <= 4; ++t) set_check(kTenantRadios[t - 1], r.firmainfo.fanr == static_cast<u_int>(t));
  set_check(IDC_GROUPED, r.vtelartmask == VS_VTELART_GRUPPIERT);
  set_check(IDC_STANDBY, r.vtelartmask == VS_VTELART_ERSATZ);
  check_radio(IDC_ACTIVE, IDC_INACTIVE, r.vteltaetigkeit == vs_bool_true ? IDC_ACTIVE : IDC_INACTIVE);
  const int mode = r.vtelzuschaltung == VS_VTELZUSCHALTUNG_BEREITSCHAFT ? IDC_MODE_STANDBY
                   : r.vtelzuschaltung == VS_VTELZUSCHALTUNG_AUS        ? IDC_MODE_OFF
                                                                        : IDC_MODE_ON;
  check_radio(IDC_MODE_ON, IDC_MODE_OFF, mode);
  ui::Control& blocks = ctl(IDC_BLOCK);
  set_cur_sel(IDC_BLOCK, blocks.find_string_exact(EnumText(FrvGetStringFromVTelTastenblock, r.tastenblock)));
  UpdateControls();
  loading_ = was_loading;
}

void CVTelPageAllg::UpdateControls() {
  const bool was_loading = loading_;
  loading_ = true;
  enable(IDC_NUMBER, New());
  bool disabled[5] = {};
  const bool any_standby = std::any_of(terminal_.begin(), terminal_.end(),
                                       [](const vs_vteldatinfo_t& r) { return r.vtelartmask == VS_VTELART_ERSATZ; });
  for (uint32_t t = 1; t <= 4; ++t) {
    bool off = !New();
    if (New()) {
      off = terminal_[t - 1].firmainfo.fanr == t;
      if (t > 1 && !tenants_selectable_) off = true;
      if (any_standby && sheet_.groups.GroupedCount(t) == 0) off = true;
    }
    disabled[t] = off;
    enable(kTenantRadios[t - 1], !off);
  }
  if (New()) {
    auto checked = [&](uint32_t t) { return check_state(kTenantRadios[t - 1]) == 1; };
    if (!checked(1) && !checked(2) && !checked(3) && !checked(4)) set_check(IDC_TENANT1, 1);
    for (int round = 0; round < 2; ++round)
      for (uint32_t t = 1; t <= 4; ++t)
        if (checked(t) && disabled[t]) {
          set_check(kTenantRadios[t - 1], 0);
          set_check(kTenantRadios[t % 4], 1);
          break;
        }
    if (checked(1) && disabled[1]) set_check(IDC_TENANT1, 0);
  }
  const uint32_t tenant = GetSelectedTenant();
  if (!New()) {
    enable(IDC_GROUPED, false);
    enable(IDC_STANDBY, false);
  } else {
    const bool any_grouped = std::any_of(terminal_.begin(), terminal_.end(), [](const vs_vteldatinfo_t& r) {
      return r.vtelartmask == VS_VTELART_GRUPPIERT;
    });
    const bool group = tenant && sheet_.groups.GroupedCount(tenant) > 0;
    if (any_grouped || (!any_standby && !group)) {
      enable(IDC_GROUPED, true);
      enable(IDC_STANDBY, false);
      check_radio(IDC_GROUPED, IDC_STANDBY, IDC_GROUPED);
    } else if (any_standby) {
      enable(IDC_GROUPED, false);
      set_check(IDC_GROUPED, 0);
      enable(IDC_STANDBY, group);
      set_check(IDC_STANDBY, group ? 1 : 0);
    } else {
      enable(IDC_GROUPED, true);
      enable(IDC_STANDBY, true);
    }
  }
  enable(IDC_BLOCK, New());
  if (New()) {
    const std::string old = text(IDC_BLOCK);
    ui::Control& blocks = ctl(IDC_BLOCK);
    blocks.reset_content();
    auto uses = [&](vs_vteltastenblock_t b) {
      return std::any_of(terminal_.begin(), terminal_.end(), [&](const vs_vteldatinfo_t& r) {
        return r.firmainfo.fanr && r.tastenblock == b;
      });
    };
    auto in_use = [&](vs_vteltastenblock_t b) {
      return std::find(blocks_in_use_.begin(), blocks_in_use_.end(), b) != blocks_in_use_.end();
    };
    std::vector<std::string> offered;
    for (vs_vteltastenblock_t b : kBlocks) {
      const bool by_record = b == VS_VTELTASTENBLOCK_EG || b == VS_VTELTASTENBLOCK_BEISTELLUNG1_RECHTS ||
                             b == VS_VTELTASTENBLOCK_BEISTELLUNG2_RECHTS;
      if (in_use(b) || (by_record && uses(b)) || (handset_ && b != VS_VTELTASTENBLOCK_EG)) continue;
      offered.push_back(EnumText(FrvGetStringFromVTelTastenblock, b));
    }
    std::sort(offered.begin(), offered.end());
    for (const std::string& s : offered) blocks.add_string(s);
    const int at = blocks.find_string_exact(old);
    set_cur_sel(IDC_BLOCK, at >= 0 ? at : (offered.empty() ? -1 : 0));
  }
  const bool grouped = check_state(IDC_GROUPED) == 1;
  for (int id : {IDC_ACTIVITY_LABEL, IDC_MODE_LABEL, IDC_ACTIVE, IDC_INACTIVE, IDC_MODE_ON, IDC_MODE_STANDBY, IDC_MODE_OFF}) {
    show(id, grouped);
    enable(id, grouped);
  }
  set_text(IDC_HEADER, HeaderText(entry));
  loading_ = was_loading;
}

void CVTelPageAllg::OnChangeNumber() {
  const std::string number = GetNumberText();
  com::ULONG version = 0;
  try {
    version = Version();
  } catch (const com::ComError& e) {
    Traced(e);
    FrvReportError(handle(), e);
    return;
  }
  const bool was_loading = loading_;
  loading_ = true;
  try {
    if (version >= 4) {
      blocks_in_use_.clear();
      frvtools::TelvoSession session(0, ITelvo4::iid);
      com::ComPtr<ITelvo4> t4 = session.as<ITelvo4>();
      const vs_rnrinfo_t info = Find(t4.get(), &ITelvo4::rnrinfo_get, number);
      std::string type;
      handset_ = (info.rnrtyp == VS_RNRINFOTYP_EG || info.rnrtyp == VS_RNRINFOTYP_VTEL) && IsKeypadHandset(info.egtyp);
      set_text(IDC_NAME, frvtools::record_text(info.bez.bez));
      switch (info.rnrtyp) {
        case VS_RNRINFOTYP_EG:
        case VS_RNRINFOTYP_VTEL:
          type = info.egtyphw ? EnumText(FrvGetStringFromEgtyphw, info.egtyphw) : EnumText(FrvGetStringFromEgtyp, info.egtyp);
          sheet_.groups.CollectTerminalRecords(number, terminal_);
          MarkUsedKeyBlocks(t4.get(), number);
          break;
        case VS_RNRINFOTYP_TASTE:
          type = EnumText(FrvGetStringFromTatyp, info.tatyp);
          sheet_.groups.CollectTerminalRecords(number, terminal_);
          MarkUsedKeyBlocks(t4.get(), number);
          break;
        case VS_RNRINFOTYP_SAS: type = EnumText(FrvGetStringFromSastyp, info.sastyp); terminal_ = {}; break;
        case VS_RNRINFOTYP_NONE: terminal_ = {}; break;
        default: type = EnumText(FrvGetStringFromRnrtyp, info.rnrtyp); terminal_ = {};
      }
      set_text(IDC_TYPE, type);
      session.end();
    } else {
      vs_rnrtyp_get_arg_t arg{};
      PutNumber(arg.tlnrnr, number);
      arg.rnrtypmask = 0x20;
      if (FrvRnrTypGet(arg) & 0x20) {
        frvtools::TelvoSession session;
        const vs_eginfo_t eg = Find(session.telvo(), &ITelvo::eginfo_find, number);
        handset_ = IsKeypadHandset(eg.egtyp);
        set_text(IDC_NAME, frvtools::record_text(eg.username.tlnname));
        set_text(IDC_TYPE, eg.egtyp == VS_EGTYP_KEYTEL && eg.egtyphw ? EnumText(FrvGetStringFromEgtyphw, eg.egtyphw)
                                                                      : EnumText(FrvGetStringFromEgtyp, eg.egtyp));
        sheet_.groups.CollectTerminalRecords(number, terminal_);
        session.end();
      } else {
        set_text(IDC_NAME, "");
        set_text(IDC_TYPE, "");
        terminal_ = {};
        handset_ = false;
      }
    }
  } catch (const com::ComError& e) {
    Traced(e);
  }
  loading_ = was_loading;
  UpdateControls();
  if (!loading_) set_modified();
}

void CVTelPageAllg::MarkUsedKeyBlocks(ITelvo4* telvo, const std::string& number) {
  blocks_in_use_.clear();
  try {
    const vs_eginfo_t eg = Find(telvo, &ITelvo::eginfo_find, number);
    blocks_in_use_ = UsedKeyBlocks(KeysOf(telvo, eg.egid), IsLargeModule(eg.egtyphw));
  } catch (const com::ComError& e) {
    Traced(e);
  }
}

bool CVTelPageAllg::ValidateTerminal() {
  const std::string number = GetNumberText();
  if (number.empty()) {
    Message(*this, Text(IDS_NO_NUMBER));
    return false;
  }
  vs_rnrtyp_get2_arg_t arg{};
  PutNumber(arg.tlnrnr, number);
  arg.rnrtypmask = 0x10211202u;
  arg.rnrtypmask2 = 0x90u;
  const vs_rnrtypmask_t flags = FrvRnrTypGet(arg);
  const unsigned f1 = flags.rnrtypmask, f2 = flags.rnrtypmask2;
  frvtools::TelvoSession session(0, ITelvo3::iid);
  com::ComPtr<ITelvo3> t3 = session.as<ITelvo3>();
  bool suitable = false;
  vs_eginfo2_t eg{};
  const bool model = (f1 & (0x1000u | 0x10000000u | 0x2u | 0x200u)) || (f2 & (0x10u | 0x80u));
  if ((f1 & 0x200000u) && model) {
    eg = Find(t3.get(), &ITelvo3::eginfo2_find, number);
    suitable = true;
  } else if (f1 & 0x200000u) {
    if (FrvIsOffline()) {
      eg = Find(t3.get(), &ITelvo3::eginfo2_find, number);
      vs_bginfo2_t* bg = nullptr;
      check_call(t3->bginfo2_get(eg.bgid, &bg));
      const unsigned type = bg ? static_cast<unsigned>(bg->bgtyp) : 0;
      com::CoTaskMemFree(bg);
      suitable = type == 8 || type == 18 || type == 10 || type == 20 || type == 26 || type == 27;
    }
  } else if (f1 & 0x10000u) {
    eg = Find(t3.get(), &ITelvo3::eginfo2_find, number);
    suitable = IsKeypadHandset(static_cast<unsigned>(eg.egtyp));
  }
  session.end();
  if (!suitable) {
    Message(*this, Insert(Text(IDS_NOT_SUITABLE), {number}));
    return false;
  }
  // A terminal whose keypads leave no tenant or no key block to choose: said here, in words,
  // before the system is asked.
  const uint32_t tenant = GetSelectedTenant();
  if (tenant == 0 || !is_enabled(kTenantRadios[tenant - 1])) {  // the radios' walk may leave a greyed one
    Message(*this, Insert(Text(IDS_NO_TENANT), {number}));
    return false;
  }
  if (cur_sel(IDC_BLOCK) < 0) {
    Message(*this, Insert(Text(IDS_NO_BLOCK), {number}));
    return false;
  }
  entry.record.egid = eg.egid;
  return true;
}

void CVTelPageAllg::do_data_exchange(ui::DataExchange& dx) {
  if (!dx.saving() || !New()) return;
  CheckOnSave(dx, [&] {
    if (ValidateTerminal()) return true;
    dx.prepare(IDC_NUMBER);
    return false;
  });
}

bool CVTelPageAllg::on_command(int id, unsigned code) {
  if (loading_) return false;
  if (id == IDC_NUMBER && code == ui::EN_CHANGE) {
    number_edit_.OnChange();
    OnChangeNumber();
    return true;
  }
  if (id == IDC_NUMBER && code == ui::EN_KILLFOCUS) number_edit_.OnKillFocus();
  const bool radio = std::find(std::begin(kTenantRadios), std::end(kTenantRadios), id) != std::end(kTenantRadios) ||
                     id == IDC_GROUPED || id == IDC_STANDBY || (id >= IDC_ACTIVE && id <= IDC_MODE_OFF);
  if ((radio && code == ui::BN_CLICKED) || (id == IDC_BLOCK && code == ui::CBN_SELCHANGE)) {
    if (id == IDC_GROUPED || id == IDC_STANDBY) check_radio(IDC_GROUPED, IDC_STANDBY, id);
    if (std::find(std::begin(kTenantRadios), std::end(kTenantRadios), id) != std::end(kTenantRadios))
      for (int t : kTenantRadios) set_check(t, t == id);
    UpdateControls();
    set_modified();
    return true;
  }
  return false;
}

bool CVTelPageAllg::on_apply() {
  vs_vteldatinfo_t& r = entry.record;
  PutNumber(r.egrnr, GetNumberText());
  r.tastenblock = FrvGetVTelTastenblockFromString(text(IDC_BLOCK).c_str());
  r.firmainfo.fanr = GetSelectedTenant();
  r.vtelartmask = check_state(IDC_GROUPED) == 1   ? VS_VTELART_GRUPPIERT
                  : check_state(IDC_STANDBY) == 1 ? VS_VTELART_ERSATZ
                                                  : VS_VTELART_NONE;
  if (is_enabled(IDC_ACTIVE)) r.vteltaetigkeit = check_state(IDC_ACTIVE) == 1 ? vs_bool_true : vs_bool_false;
  if (is_enabled(IDC_MODE_ON))
    r.vtelzuschaltung = check_state(IDC_MODE_ON) == 1        ? VS_VTELZUSCHALTUNG_EIN
                        : check_state(IDC_MODE_STANDBY) == 1 ? VS_VTELZUSCHALTUNG_BEREITSCHAFT
                                                             : VS_VTELZUSCHALTUNG_AUS;
  return true;
}

// ---- keys page ----

bool CVTelPageTasten::on_init_dialog() {
  loading_ = true;
  set_icon(IDC_ICON, Module(), IDI_PAGE);
  template_ = sheet_.groups.ComputeGroupTemplate(sheet_.tenant(), sheet_.number());
  template_standby_clear_ = !sheet_.standby();
  have_template_ = true;
  entry.record = template_.record;
  entry.lead = template_.lead;
  unsigned length = 4;
  try {
    version_ = Version();
    length = MaxNumberLength();
  } catch (const com::ComError& e) {
    Traced(e);
  }
  const vs_vteldatinfo_t& r = entry.record;
  for (int i = 0; i < 3; ++i) {
    set_text(kKeyEdits[i], std::to_string(r.*kRows[i].keys));
    ui::Control& search = ctl(kSearch[i]);
    for (vs_sassuchart_t s : {VS_SASSUCHART_LINEAR, VS_SASSUCHART_ZYKL}) search.add_string(EnumText(FrvGetStringFromSassuchart, s));
    set_cur_sel(kSearch[i], search.find_string_exact(EnumText(FrvGetStringFromSassuchart, r.*kRows[i].search)));
    ui::Control& multi = ctl(kMulti[i]);
    for (vs_mehrfach_t m : {VS_MEHRFACH_MIT_BESETZT, VS_MEHRFACH_MIT_FREI}) multi.add_string(EnumText(FrvGetStringFromMehrfach, m));
    if (!entry.lead) set_cur_sel(kMulti[i], multi.find_string_exact(EnumText(FrvGetStringFromMehrfach, r.*kRows[i].multiple)));
    limit_text(kOverflow[i], length);
    set_text(kOverflow[i], NumberOf(r.*kRows[i].overflow));
    set_modify(kOverflow[i], false);
  }
  for (const FunctionKey& f : kFunctionKeys) set_check(f.id, r.*f.field == vs_bool_true);
  if (!New())
    for (int id : {IDC_REQUIRED, IDC_REQUIRED_LABEL}) show(id, false);
  if (version_ >= 4) {
    try {
      frvtools::TelvoSession session(0, ITelvo4::iid);
      com::ComPtr<ITelvo4> t4 = session.as<ITelvo4>();
      Ferovan::SearchRange<vs_belkzallsearchinfolistinfo_t> search(
          [&](vs_cookie_t** out) { return t4->belkzallsearch_begin(out); },
          [&](vs_cookie_t* cursor, vs_belkzallsearchinfolistinfo_t** out) {
            vs_belkzallsearch_next_arg_t arg{*cursor, 10};
            return t4->belkzallsearch_next(&arg, out);
          },
          [&](vs_cookie_t* cursor) {
            vs_bool_t* ended = nullptr;
            const HRESULT hr = t4->belkzallsearch_end(*cursor, &ended);
            com::CoTaskMemFree(ended);
            return hr;
          });
      ui::Control& access = ctl(IDC_ACCESS);
      for (auto batch : search)
        for (const vs_belkzallinfo_t& code : batch) {
          char line[64];
          std::snprintf(line, sizeof line, "%-6s (%s)", NumberOf(code.belkz).c_str(),
                        EnumText(FrvGetStringFromXltgtyp, code.xltgtyp).c_str());
          access.add_string(line);
        }
      check_call(search.finish());
      session.end();
      SelectAccess(NumberOf(r.belegung));
    } catch (const com::ComError& e) {
      Traced(e);
      FrvReportError(handle(), e);
    }
  } else {
    show(IDC_ACCESS_LABEL, false);
    show(IDC_ACCESS, false);
    enable(IDC_ACCESS, false);
  }
  UpdateControls();
  PropertyPage::on_init_dialog();
  loading_ = false;
  return true;
}

void CVTelPageTasten::SelectAccess(const std::string& code) {
  const std::vector<ui::ComboItem>& lines = ctl(IDC_ACCESS).items;
  int found = -1;
  for (size_t i = 0; i < lines.size() && !code.empty() && found < 0; ++i)
    if (lines[i].text.substr(0, lines[i].text.find(' ')) == code) found = static_cast<int>(i);
  set_cur_sel(IDC_ACCESS, found);
}

void CVTelPageTasten::UpdateControls() {
  const bool was_loading = loading_;
  loading_ = true;
  const uint32_t t = sheet_.tenant();
  const bool standby = sheet_.standby();
  const uint32_t count = sheet_.groups.GroupedCount(t);
  const bool fixed = t >= 1 && t <= 4 && count > 0 && !standby;
  for (int id : kKeyEdits) enable(id, New() && !fixed);
  const bool lead = sheet_.groups.IsLeadKeypad(t, standby);
  show(IDC_SEARCH_LABEL, lead);
  show(IDC_MULTI_LABEL, !lead);
  for (int i = 0; i < 3; ++i) {
    show(kSearch[i], lead);
    enable(kSearch[i], lead);
    show(kMulti[i], !lead);
    enable(kMulti[i], !lead);
  }
  const bool access = lead && version_ >= 4;
  show(IDC_ACCESS_LABEL, access);
  show(IDC_ACCESS, access);
  enable(IDC_ACCESS, access && New());

  const VTelEntry tmpl = sheet_.groups.ComputeGroupTemplate(t, sheet_.number());
  if (!have_template_ || !SameEntry(tmpl, template_) || template_standby_clear_ == standby) {
    template_ = tmpl;
    have_template_ = true;
    template_standby_clear_ = !standby;
    for (int i = 0; i < 3; ++i) {
      set_text(kKeyEdits[i], std::to_string(tmpl.record.*kRows[i].keys));
      if (lead)
        set_cur_sel(kSearch[i], ctl(kSearch[i]).find_string_exact(EnumText(FrvGetStringFromSassuchart, tmpl.record.*kRows[i].search)));
      else
        set_cur_sel(kMulti[i], ctl(kMulti[i]).find_string_exact(EnumText(FrvGetStringFromMehrfach, tmpl.record.*kRows[i].multiple)));
    }
    if (lead && New()) SelectAccess(NumberOf(tmpl.record.belegung));
  }
  required_ = 0;
  for (int id : kKeyEdits) required_ += static_cast<unsigned>(std::max(0, std::atoi(text(id).c_str())));
  show(IDC_OVER_LABEL, lead);
  for (int id : kOverflow) {
    show(id, lead);
    enable(id, lead);
  }
  std::array<vs_vteldatinfo_t, 4> terminal{};
  sheet_.groups.CollectTerminalRecords(sheet_.number(), terminal);
  auto terminal_has = [&](vs_bool_t vs_vteldatinfo_t::*field) {
    return std::any_of(terminal.begin(), terminal.end(), [&](const vs_vteldatinfo_t& r) { return r.*field == vs_bool_true; });
  };
  auto take = [&](int id, vs_bool_t vs_vteldatinfo_t::*field) {
    if (!is_enabled(id)) {
      enable(id, true);
      set_check(id, entry.record.*field == vs_bool_true);
    }
  };
  transfer_ = false;
  // Attendant terminal.
  show(IDC_FK_ATTENDANT, true);
  if (terminal_has(&vs_vteldatinfo_t::fkttaste_vermtel)) {
    set_check(IDC_FK_ATTENDANT, 1);
    enable(IDC_FK_ATTENDANT, false);
  } else if (standby) {
    show(IDC_FK_ATTENDANT, false);
    enable(IDC_FK_ATTENDANT, false);
  } else if (!New()) {
    enable(IDC_FK_ATTENDANT, false);
  } else {
    take(IDC_FK_ATTENDANT, &vs_vteldatinfo_t::fkttaste_vermtel);
    if (check_state(IDC_FK_ATTENDANT) == 1) ++required_;
  }
  // Transfer and call list.
  for (auto [id, field] : {std::pair{IDC_FK_TRANSFER, &vs_vteldatinfo_t::fkttaste_uebergabe},
                           std::pair{IDC_FK_LIST, &vs_vteldatinfo_t::fkttaste_anruferliste}}) {
    if (terminal_has(field)) {
      set_check(id, 1);
      enable(id, false);
    } else if (!New()) {
      enable(id, false);
    } else {
      take(id, field);
      if (check_state(id) == 1) {
        ++required_;
        if (id == IDC_FK_TRANSFER) transfer_ = true;
      }
    }
  }
  enable(IDC_FK_VARIANT, New());
  if (New() && check_state(IDC_FK_VARIANT) == 1) ++required_;
  show(IDC_FK_MODE, !standby);
  enable(IDC_FK_MODE, !standby && New());
  if (!standby && New() && check_state(IDC_FK_MODE) == 1) ++required_;
  show(IDC_DP_KEYS, !standby);
  if (standby) {
    enable(IDC_DP_KEYS, false);
  } else if (!New() || t < 1 || t > 4 || count != 1) {
    enable(IDC_DP_KEYS, false);
    set_check(IDC_DP_KEYS, sheet_.groups.AnyDpKeysInTenant(t));
  } else {
    take(IDC_DP_KEYS, &vs_vteldatinfo_t::dptaste);
    if (check_state(IDC_DP_KEYS) == 1) required_ += count;
  }
  if (sheet_.general().GetSelectedKeyBlock() == VS_VTELTASTENBLOCK_EG) ++required_;
  set_text(IDC_REQUIRED, std::to_string(required_));
  set_text(IDC_HEADER, HeaderText(entry));
  loading_ = was_loading;
}

bool CVTelPageTasten::ValidateKeys() {
  if (New() && version_ >= 5) {
    frvtools::TelvoSession session(0, ITelvo4::iid);
    com::ComPtr<ITelvo4> t4 = session.as<ITelvo4>();
    const vs_eginfo_t eg = Find(t4.get(), &ITelvo::eginfo_find, sheet_.number());
    const KeyPositions q = PositionsFor(sheet_.general().GetSelectedKeyBlock(), required_, transfer_, eg.egtyphw);
    if (!q.fits) {
      set_focus(IDC_KEYS_EXT);
      Message(*this, Insert(Text(IDS_LAST_POSITION), {"40"}));
      return false;
    }
    for (const KeyInUse& k : KeysOf(t4.get(), eg.egid)) {
      if (!k.used || k.position < 2 || k.position > 40) continue;
      if ((k.position >= q.first && k.position <= q.last) || (q.end && k.position == q.end)) {
        set_focus(IDC_KEYS_EXT);
        Message(*this, Insert(Text(IDS_POSITION_USED), {std::to_string(k.position)}));
        return false;
      }
    }
    session.end();
  }
  for (int id : {IDC_OVER_EXT, IDC_OVER_REC, IDC_OVER_INT}) {
    const std::string number = text(id);
    if (!ctl(id).modified || number.empty()) continue;
    vs_rnrtyp_get_arg_t arg{};
    PutNumber(arg.tlnrnr, number);
    arg.rnrtypmask = 0xFFFFFFFFu;
    const unsigned f = FrvRnrTypGet(arg);
    const bool refused = f == 0 ||
                         (f & (0x4000u | 0x8000u | 0x40000u | 0x80000u | 0x400000u | 0x40000000u | 0x80000000u)) ||
                         (version_ < 5 && (f & 0x200000u) && (f & 0x2000u));
    if (refused) {
      set_focus(id);
      Message(*this, Insert(Text(IDS_BAD_OVERFLOW), {number}));
      return false;
    }
  }
  if (is_enabled(IDC_ACCESS) && cur_sel(IDC_ACCESS) < 0) {
    set_focus(IDC_ACCESS);
    Message(*this, Text(IDS_NO_ACCESS));
    return false;
  }
  return true;
}

void CVTelPageTasten::do_data_exchange(ui::DataExchange& dx) {
  if (!dx.saving()) return;
  for (int id : kKeyEdits) {
    const int n = std::atoi(text(id).c_str());
    if (is_enabled(id) && (n < 1 || n > 8)) {
      dx.prepare(id);
      Message(*this, Text(IDS_KEY_COUNT));
      dx.fail();
    }
  }
  CheckOnSave(dx, [&] { return ValidateKeys(); });
}

bool CVTelPageTasten::on_command(int id, unsigned code) {
  if (loading_) return false;
  const bool edit = std::find(std::begin(kKeyEdits), std::end(kKeyEdits), id) != std::end(kKeyEdits) ||
                    std::find(std::begin(kOverflow), std::end(kOverflow), id) != std::end(kOverflow);
  const bool combo = std::find(std::begin(kSearch), std::end(kSearch), id) != std::end(kSearch) ||
                     std::find(std::begin(kMulti), std::end(kMulti), id) != std::end(kMulti) || id == IDC_ACCESS;
  const bool check = id >= IDC_FK_VARIANT && id <= IDC_DP_KEYS;
  if ((edit && code == ui::EN_CHANGE) || (combo && code == ui::CBN_SELCHANGE) || (check && code == ui::BN_CLICKED)) {
    UpdateControls();
    set_modified();
    return true;
  }
  return false;
}

bool CVTelPageTasten::on_apply() {
  vs_vteldatinfo_t& r = entry.record;
  for (int i = 0; i < 3; ++i) {
    r.*kRows[i].keys = static_cast<unsigned>(std::max(0, std::atoi(text(kKeyEdits[i]).c_str())));
    r.*kRows[i].search = FrvGetSassuchartFromString(text(kSearch[i]).c_str());
    if (is_enabled(IDC_MULTI_EXT)) r.*kRows[i].multiple = FrvGetMehrfachFromString(text(kMulti[i]).c_str());
    if (is_enabled(IDC_OVER_EXT)) PutNumber(r.*kRows[i].overflow, text(kOverflow[i]));
  }
  for (const FunctionKey& f : kFunctionKeys) r.*f.field = check_state(f.id) == 1 ? vs_bool_true : vs_bool_false;
  const std::string access = is_enabled(IDC_ACCESS) ? text(IDC_ACCESS) : "";
  PutNumber(r.belegung, access.substr(0, std::min(access.find(' '), size_t{4})));
  r.interntasten = vs_bool_false;
  return true;
}

// ---- the dialog class ----

class CVTelDialog final : public com::ComObject<CVTelDialog, Ferovan::IFrvVTelDialog>, public CFrvManageSystem {
 public:
  HRESULT query(com::REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<Ferovan::IFrvVTelDialog>(this)}, riid, ppv);
  }

  // S_OK when the keypad was written (OK, or Cancel after an Apply that wrote); S_FALSE when
  // nothing was written or the default record of a new keypad could not be read.
  HRESULT DoModal(Ferovan::HWND owner) override {
    auto call = EnterCall();
    return Ferovan::RunDialog(module_resources(), [&] {
      sheet_ = std::make_unique<CVTelSheet>(Text(IDS_CAPTION));
      if (!sheet_->InitEntry(entry_)) return com::S_FALSE;
      sheet_->groups.Load(records_);
      sheet_->do_modal(static_cast<ui::Handle>(owner));
      return sheet_->wrote ? com::S_OK : com::S_FALSE;
    });
  }
  HRESULT SetVTelInfo(uint32_t key, const vs_vteldatinfo_t* record) override {
    if (!record) return com::E_POINTER;
    entry_ = VTelEntry{key, 0, *record};
    return com::S_OK;
  }
  HRESULT AddVTelInfo(uint32_t key, const vs_vteldatinfo_t* record) override {
    if (!record) return com::E_POINTER;
    records_[key] = *record;
    return com::S_OK;
  }
  HRESULT GetVTelInfo(uint32_t* key, vs_vteldatinfo_t** record) override {
    if (!key || !record) return com::E_POINTER;
    const VTelEntry& e = sheet_ ? sheet_->groups.current : entry_;
    *record = static_cast<vs_vteldatinfo_t*>(com::CoTaskMemAlloc(sizeof(vs_vteldatinfo_t)));
    if (!*record) return com::E_OUTOFMEMORY;
    **record = e.record;
    *key = e.key;
    return com::S_OK;
  }

 private:
  VTelEntry entry_;
  std::map<uint32_t, vs_vteldatinfo_t> records_;
  std::unique_ptr<CVTelSheet> sheet_;
};

}  // namespace

HRESULT CreateVTelDialog(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  return CVTelDialog::create_instance(outer, riid, ppv);
}

}  // namespace frvkeypaddlg
