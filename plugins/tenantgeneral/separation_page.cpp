// The tenant separation page (template 107) and the sheet around it. The page reads the
// separation record once in the 164-byte layout into a record binding, edits the five feature
// switches and each tenant's name, variant and music-on-hold channel, and the sheet writes the
// record back in the layout of the system's interface version when something changed.
// Separation follows the four sub-features; tenants 2 to 4 are edited only while it is on.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "ferovan/record_sheet.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "tenantgeneral.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/property_sheet.h"

namespace frvtenantgeneral {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

constexpr size_t kNameChars = 16;
constexpr size_t kTextChars = 200;
constexpr int kSubFeatures[] = {IDC_CALLS_PER_TENANT, IDC_DDI_PER_TENANT, IDC_ARS_PER_TENANT, IDC_MOH_PER_TENANT};
// The channels in the order the lists offer them.
constexpr vs_acdgrpmoh_t kChannels[] = {static_cast<vs_acdgrpmoh_t>(1), static_cast<vs_acdgrpmoh_t>(2),
                                        static_cast<vs_acdgrpmoh_t>(3), static_cast<vs_acdgrpmoh_t>(4),
                                        VS_ACDGRPMOH_NONE};

std::string FeatureText(vs_lm_t feature) {
  char number[kTextChars + 1] = {}, text[kTextChars + 1] = {};
  FrvGetNrStringFromLm(number, sizeof number, feature);
  FrvGetStringFromAnlagenLM(text, sizeof text, feature);
  return ui::utf8_prefix(std::string(number) + "   " + text, kTextChars);
}

std::string ChannelText(vs_acdgrpmoh_t channel) {
  char text[31] = {};
  FrvGetStringFromMohkanal(text, sizeof text, channel);
  return text;
}

std::string LeftTrimmed(const std::string& s) {
  const size_t at = s.find_first_not_of(' ');
  return at == std::string::npos ? std::string() : s.substr(at);
}

vs_bool_t Flag(int check) { return check == 1 ? vs_bool_true : vs_bool_false; }

void ShowError(ui::Handle owner, const com::ComError& e) {
  frvtools::report_failure(trace_channel(), owner, e);
}

// The separation record as the system holds it, read in the layout of interface version
// `version`; a failed read is shown.
struct ReadSeparationRecord {
  bool operator()(ULONG version, vs_firm3_t& read) const {
    try {
      read = ReadSeparation(version);
    } catch (const com::ComError& e) {
      ShowError(0, e);
      return false;
    }
    return true;
  }
};

// Writes the record in the layout of the current interface version when it changed; a failed
// write is shown.
struct WriteSeparationRecord {
  bool operator()(const vs_firm3_t& read, const vs_firm3_t& edited) const {
    return Ferovan::write_if_changed(read, edited, [&] {
      try {
        WriteSeparation(frvtools::telvo_version(), edited);
      } catch (const com::ComError& e) {
        ShowError(0, e);
        return false;
      }
      return true;
    });
  }
};

using SeparationBinding = vspi::VspiImpl<ULONG, vs_firm3_t, ReadSeparationRecord, WriteSeparationRecord, ReadSeparationRecord>;

// OK and Apply write the page's record through the binding when it changed. A write that
// switched ARS routing per tenant on also switches the ARS feature on; when that fails, the
// next OK or Apply switches it on again without writing the record again.
class CFaSheet final : public Ferovan::RecordSheet<SeparationBinding> {
 public:
  using RecordSheet::RecordSheet;
  ULONG version = 0;

 protected:
  bool on_applied() override {
    const vs_firm3_t& read = *binding().Get(false);
    const vs_firm3_t& edited = *binding().Get(true);
    const bool ars_due = version >= 5 && read.lm_arsjefirma == vs_bool_false && edited.lm_arsjefirma != vs_bool_false;
    if (!RecordSheet::on_applied()) return false;  // the sheet stays open with the change
    ars_pending_ = ars_pending_ || ars_due;
    if (!ars_pending_) return true;
    try {
      EnableArs();
    } catch (const com::ComError& e) {
      ShowError(handle(), e);
      return false;
    }
    ars_pending_ = false;
    return true;
  }

 private:
  bool ars_pending_ = false;
};

class CFaAlgPage : public ui::PropertyPage {
 public:
  explicit CFaAlgPage(CFaSheet& sheet)
      : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_SEPARATION), sheet_(sheet), binding_(sheet.binding()) {}

 protected:
  bool on_init_dialog() override {
    set_icon(IDC_HEADER_ICON, ui::ResourceRef{&module_resources()}, IDI_SEPARATION);
    // Nothing read: the controls stay empty and the page holds no record to write.
    if (!Read()) return true;
    Fill();
    return true;
  }

  void do_data_exchange(ui::DataExchange& dx) override {
    if (!has_record_) return;
    dx.check(IDC_SEPARATION, separation_);
    dx.check(IDC_CALLS_PER_TENANT, calls_);
    dx.check(IDC_DDI_PER_TENANT, ddi_);
    dx.check(IDC_ARS_PER_TENANT, ars_);
    dx.check(IDC_MOH_PER_TENANT, moh_);
    for (int i = 0; i < 4; ++i) {
      dx.text(IDC_NAME[i], names_[i]);
      dx.max_chars(IDC_NAME[i], names_[i], kNameChars);
      if (dx.saving() && frvtools::check_record_text(names_[i], kNameChars).fault != frvtools::RecordTextFault::None) {
        Refuse(dx, IDC_NAME[i], IDS_NAME_CHARACTERS);
      }
      ExchangeVariant(dx, i);
      if (version_ >= 8) dx.cb_string(IDC_CHANNEL[i], channels_[i]);
    }
    if (!dx.saving() || separation_ != 1) return;
    for (int i = 0; i < 4; ++i) {
      if (!LeftTrimmed(names_[i]).empty()) continue;
      Refuse(dx, IDC_NAME[i], IDS_NO_TENANT_NAMES);
    }
  }

  bool on_command(int id, unsigned code) override {
    if (!ready_) return false;
    if (code == ui::BN_CLICKED && id == IDC_SEPARATION) {
      ApplyRules();
      set_modified();
      return true;
    }
    if (code == ui::BN_CLICKED && std::find(std::begin(kSubFeatures), std::end(kSubFeatures), id) != std::end(kSubFeatures)) {
      const bool any = std::any_of(std::begin(kSubFeatures), std::end(kSubFeatures),
                                   [&](int box) { return check_state(box) == 1; });
      set_check(IDC_SEPARATION, any ? 1 : 0);
      ApplyRules();
      set_modified();
      return true;
    }
    if (code == ui::EN_CHANGE && (std::find(std::begin(IDC_NAME), std::end(IDC_NAME), id) != std::end(IDC_NAME) ||
                                  std::find(std::begin(IDC_VARIANT), std::end(IDC_VARIANT), id) != std::end(IDC_VARIANT))) {
      set_modified();
      return true;
    }
    if (id == IDC_STANDARD && code == ui::BN_CLICKED) {
      Standard();
      return true;
    }
    if (code == ui::CBN_SELCHANGE && id == IDC_CHANNEL[0]) {
      set_modified();
      ApplyRules();
      return true;
    }
    for (int i = 1; i < 4; ++i) {
      if (code == ui::CBN_SELCHANGE && id == IDC_CHANNEL[i]) {
        set_modified();
        channels_[i] = SelectedText(id);
        return true;
      }
    }
    return false;
  }

  // OK and Apply: the edited record goes into the binding's edited copy (the sheet writes it).
  bool on_apply() override {
    if (!has_record_) return Reread();
    binding_.Set(Edited());
    return true;
  }

 private:
  // The interface version and the record as the system holds it; a failure is shown.
  bool Read() {
    try {
      version_ = frvtools::telvo_version();
    } catch (const com::ComError& e) {
      ShowError(handle(), e);
      return false;
    }
    sheet_.version = version_;
    return binding_.Init(version_, true);
  }

  // Loads the record read into the members and the controls and runs the enabling rules.
  void Fill() {
    has_record_ = true;
    const vs_firm3_t& read = *binding_.Get(false);
    set_text(IDC_SEPARATION, FeatureText(VS_LM_FIRMENTRENNUNG));
    set_text(IDC_CALLS_PER_TENANT, FeatureText(VS_LM_ANRUFVERT_JE_FIRMA));
    set_text(IDC_DDI_PER_TENANT, FeatureText(VS_LM_DWA_ZRNR_JE_FIRMA));
    set_text(IDC_ARS_PER_TENANT, FeatureText(VS_LM_ARS_JE_FIRMA));
    set_text(IDC_MOH_PER_TENANT, FeatureText(VS_LM_MOH_JE_FIRMA));
    for (int box : {IDC_DDI_PER_TENANT, IDC_ARS_PER_TENANT, IDC_MOH_PER_TENANT}) show(box, version_ >= 5);
    separation_ = read.lm_firmentrennung == vs_bool_true;
    calls_ = read.lm_anrufvertjefirma == vs_bool_true;
    ddi_ = read.lm_dwzrnrjefirma == vs_bool_true;
    ars_ = read.lm_arsjefirma == vs_bool_true;
    moh_ = read.lm_mohjefirma == vs_bool_true;
    for (int i = 0; i < 4; ++i) {
      const vs_firminfo3_t& firm = read.firms.firmarr[i];
      names_[i] = TenantName(firm.name);
      variants_[i] = firm.variante;
      channels_[i] = ChannelText(firm.moh_kanal);
      limit_text(IDC_VARIANT[i], 1);
    }
    show(IDC_CHANNEL_LABEL, version_ >= 8);
    for (int i = 0; i < 4; ++i) {
      show(IDC_CHANNEL[i], version_ >= 8);
      if (version_ < 8) continue;
      ui::Control& list = ctl(IDC_CHANNEL[i]);
      list.reset_content();
      for (vs_acdgrpmoh_t channel : kChannels) list.add_string(ChannelText(channel), static_cast<uintptr_t>(channel));
      list.drop_rows = 15;
    }
    Load();
    ready_ = true;
    ApplyRules();
    Load();
  }

  // Members into the controls; the edits' change notices this raises mark nothing modified.
  void Load() {
    const bool was = ready_;
    ready_ = false;
    update_data(false);
    ready_ = was;
  }

  // The enabling rules; they end by reading the controls back, with validation.
  void ApplyRules() {
    const bool separation = check_state(IDC_SEPARATION) == 1;
    const bool moh = check_state(IDC_MOH_PER_TENANT) == 1;
    if (separation) {
      enable(IDC_SEPARATION, false);
      for (int i = 1; i < 4; ++i) {
        enable(IDC_NAME[i], true);
        enable(IDC_VARIANT[i], check_state(IDC_CALLS_PER_TENANT) == 1);
        if (version_ >= 8) {
          SelectText(IDC_CHANNEL[i], moh ? channels_[i] : SelectedText(IDC_CHANNEL[0]));
          enable(IDC_CHANNEL[i], moh);
        }
      }
    } else {
      const bool any = std::any_of(std::begin(kSubFeatures), std::end(kSubFeatures),
                                   [&](int box) { return check_state(box) == 1; });
      enable(IDC_SEPARATION, any);
      for (int i = 1; i < 4; ++i) {
        enable(IDC_NAME[i], false);
        enable(IDC_VARIANT[i], false);
        enable(IDC_CHANNEL[i], false);
      }
    }
    update_data(true);
  }

  // "Standard": the default tenants replace tenant 1 always, tenants 2 to 4 while separation is on.
  void Standard() {
    vs_firminfo3arr_t defaults{};
    try {
      defaults = ReadDefaultTenants(version_);
    } catch (const com::ComError& e) {
      ShowError(handle(), e);
      return;
    }
    const int last = check_state(IDC_SEPARATION) == 1 ? 4 : 1;
    for (int i = 0; i < last; ++i) {
      names_[i] = TenantName(defaults.firmarr[i].name);
      variants_[i] = defaults.firmarr[i].variante;
      channels_[i] = ChannelText(defaults.firmarr[i].moh_kanal);
    }
    Load();
    ApplyRules();
    set_modified();
  }

  // The record to write: the one read with the page's flags and tenants.
  vs_firm3_t Edited() const {
    vs_firm3_t w = *binding_.Get(false);
    w.lm_firmentrennung = Flag(separation_);
    w.lm_anrufvertjefirma = Flag(calls_);
    w.lm_dwzrnrjefirma = Flag(ddi_);
    w.lm_arsjefirma = Flag(ars_);
    w.lm_mohjefirma = Flag(moh_);
    const int last = w.lm_firmentrennung == vs_bool_true ? 4 : 1;
    for (int i = 0; i < last; ++i) {
      vs_firminfo3_t& firm = w.firms.firmarr[i];
      std::memset(firm.name, 0, sizeof firm.name);
      frvtools::put_record_text(firm.name, kNameChars, names_[i]);
      firm.variante = variants_[i];
      if (version_ >= 8) {
        const std::string& channel = i == 0 || moh_ == 1 ? channels_[i] : channels_[0];
        firm.moh_kanal = FrvGetMohkanalFromString(channel.c_str());
      }
    }
    return w;
  }

  // A page whose read failed reads again on OK: the error is shown once more, or the record
  // now read is shown for the user to edit; nothing is written either way.
  bool Reread() {
    if (Read()) Fill();
    return false;
  }

  void ExchangeVariant(ui::DataExchange& dx, int i) {
    const int id = IDC_VARIANT[i];
    if (!dx.saving()) {
      std::string text = std::to_string(variants_[i]);
      dx.text(id, text);
      return;
    }
    std::string text;
    dx.text(id, text);
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        text.size() > 1) {
      Refuse(dx, id, IDS_VARIANT_NEEDED);
    }
    variants_[i] = static_cast<unsigned>(std::stoul(text));
  }

  // Shows string `text` under the input-error caption and fails the exchange at control `id`.
  [[noreturn]] void Refuse(ui::DataExchange& dx, int id, int text) {
    dx.prepare(id);
    ui::message_box(handle(), ui::load_string(text), ui::load_string(IDS_INPUT_ERROR), ui::MB_OK | ui::MB_ICONERROR);
    dx.fail();
  }

  std::string SelectedText(int id) const {
    const ui::Control& list = ctl(id);
    return list.cur_sel >= 0 && static_cast<size_t>(list.cur_sel) < list.items.size()
               ? list.items[static_cast<size_t>(list.cur_sel)].text
               : std::string();
  }
  void SelectText(int id, const std::string& text) {
    ui::Control& list = ctl(id);
    const int at = list.find_string_exact(text);
    if (at >= 0) set_cur_sel(id, at);
  }

  CFaSheet& sheet_;
  SeparationBinding& binding_;
  ULONG version_ = 0;
  bool has_record_ = false;
  bool ready_ = false;
  int separation_ = 0, calls_ = 0, ddi_ = 0, ars_ = 0, moh_ = 0;
  std::string names_[4];
  unsigned variants_[4] = {};
  std::string channels_[4];
};

}  // namespace

int RunSeparationSheet(ui::Handle owner) {
  ui::ModuleScope scope(module_resources());
  SeparationBinding binding;
  CFaSheet sheet(ui::utf8_prefix(ui::load_string(IDS_SHEET_CAPTION), 50), binding);
  sheet.add_page(ui::make_page_handle(std::make_unique<CFaAlgPage>(sheet), {}));
  return sheet.do_modal(owner);
}

}  // namespace frvtenantgeneral
