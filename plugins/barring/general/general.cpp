#include "general.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "ferovan/dialog_class.h"
#include "ferovan/guards.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/service_calls.h"
#include "platform/com/runtime.h"
#include "platform/trace.h"
#include "ui/host.h"
#include "ui/property_sheet.h"

namespace frvbarringgeneraldlg {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using com::S_FALSE;
using com::S_OK;

namespace {

platform::TraceChannel channel() {
  static const platform::TraceChannel c = platform::trace_register("frvbarring");
  return c;
}

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }

vs_lminfo_t ReadFeature(telvo::ITelvo* t, int lm) {
  vs_lm_t feature = static_cast<vs_lm_t>(lm);
  vs_lminfo_t* out = nullptr;
  return frvtools::take_block(t->lminfo_get(&feature, &out), out, com::E_UNEXPECTED);
}

std::string TextOf(char* (*f)(char*, size_t, vs_amtsber_t), int value) {
  char text[200] = {};
  f(text, sizeof text, static_cast<vs_amtsber_t>(value));
  return text;
}

// The number of tenants the system has pages for: four with tenant separation and per-tenant
// call distribution both on, else one (also without ITelvo4). A failure is shown and gives one.
uint32_t AskTenantCount() {
  ui::WaitCursor wait;
  try {
    return frvtools::as_com_error([&]() -> uint32_t {
      frvtools::TelvoSession session;
      uint32_t count = 1;
      if (session.as<telvo::ITelvo4>()) {
        const vs_lminfo_t a = ReadFeature(session.telvo(), kTenantSeparation);
        const vs_lminfo_t b = ReadFeature(session.telvo(), kPerTenantDistribution);
        if (a.enabled == vs_bool_true && b.enabled == vs_bool_true) count = 4;
      }
      session.end();
      return count;
    });
  } catch (const com::ComError& e) {
    frvtools::report_failure(channel(), 0, e);
    return 1;
  }
}

// The trunk-line access permissions of one tenant for attendant switching.
class CWkVermPage final : public ui::PropertyPage {
 public:
  CWkVermPage(uint32_t tenant, std::string caption, bool& wrote)
      : PropertyPage(own(), IDD_TENANT, std::move(caption)), tenant_(tenant), wrote_(wrote) {}

 protected:
  bool on_init_dialog() override {
    record_ = {};
    readable_ = false;
    try {
      ui::WaitCursor wait;
      frvtools::as_com_error([&] {
        frvtools::TelvoSession session;
        if (auto t6 = session.as<telvo::ITelvo6>()) {
          frvtools::TaskBlock<vs_wkvermamtsberinfo_t> out;
          frvtools::check_call(t6->wkvermamtsberinfo_get(tenant_, out.out()));
          if (out) record_ = *out;
          readable_ = true;
        }
        session.end();
      });
    } catch (const com::ComError& e) {
      frvtools::report_failure(channel(), 0, e);
      readable_ = false;
    }
    set_icon(IDC_ICON, own(), IDI_PAGE);
    set_text(IDC_TENANT_HEADER, ui::load_string(IDS_TENANT_HEADER));
    if (readable_) {
      Fill(IDC_ATTENDANT, 1, record_.vtel);
      const std::array<vs_amtsber_t, 7> levels = Levels(record_);
      for (int n = 1; n <= 7; ++n) Fill(kLevelLists[n - 1], n + 1, levels[static_cast<size_t>(n - 1)]);
    }
    return PropertyPage::on_init_dialog();
  }

  bool on_command(int id, unsigned code) override {
    if (code != ui::CBN_SELCHANGE) return false;
    if (id == IDC_ATTENDANT || std::find(std::begin(kLevelLists), std::end(kLevelLists), id) != std::end(kLevelLists)) {
      set_modified();
      return true;
    }
    return false;
  }

  bool on_apply() override {
    if (!readable_) return true;
    vs_wkvermamtsberinfo_t now = record_;
    now.vtel = Selected(IDC_ATTENDANT, record_.vtel);
    std::array<vs_amtsber_t*, 7> fields = {&now.stufe1, &now.stufe2, &now.stufe3, &now.stufe4,
                                           &now.stufe5, &now.stufe6, &now.stufe7};
    const std::array<vs_amtsber_t, 7> old = Levels(record_);
    for (size_t i = 0; i < 7; ++i) *fields[i] = Selected(kLevelLists[i], old[i]);
    if (Same(now, record_)) return true;
    try {
      ui::WaitCursor wait;
      frvtools::as_com_error([&] {
        frvtools::TelvoSession session;
        auto t6 = session.as<telvo::ITelvo6>();
        if (!t6) return;
        frvtools::TaskBlock<vs_bool_t> ok;
        frvtools::check_call(t6->wkvermamtsberinfo_set(&now, ok.out()));
        session.end();
        record_ = now;
        wrote_ = true;
      });
      return true;
    } catch (const com::ComError& e) {
      frvtools::report_failure(channel(), 0, e);
      return false;
    }
  }

 private:
  static std::array<vs_amtsber_t, 7> Levels(const vs_wkvermamtsberinfo_t& r) {
    return {r.stufe1, r.stufe2, r.stufe3, r.stufe4, r.stufe5, r.stufe6, r.stufe7};
  }
  static bool Same(const vs_wkvermamtsberinfo_t& a, const vs_wkvermamtsberinfo_t& b) {
    return a.fanr == b.fanr && a.vtel == b.vtel && Levels(a) == Levels(b);
  }
  // Offers the permissions from `lowest` (1 "Level 0" .. 8 "Level 7") and selects `value`; a
  // value the list does not offer leaves it without selection.
  void Fill(int id, int lowest, int value) {
    ui::Control& list = ctl(id);
    list.reset_content();
    for (int v = lowest; v <= VS_AMTSBER_STUFE7; ++v) list.add_string(TextOf(FrvGetStringFromAmtsber, v), static_cast<uintptr_t>(v));
    list.drop_rows = 21;
    set_cur_sel(id, value >= lowest && value <= VS_AMTSBER_STUFE7 ? value - lowest : -1);
  }
  // The list's permission; the stored one when nothing is selected, so that a stored value the
  // list cannot show is written back as it was.
  vs_amtsber_t Selected(int id, vs_amtsber_t stored) const {
    const ui::Control& list = ctl(id);
    if (list.cur_sel < 0 || static_cast<size_t>(list.cur_sel) >= list.items.size()) return stored;
    return static_cast<vs_amtsber_t>(list.items[static_cast<size_t>(list.cur_sel)].data);
  }

  uint32_t tenant_;
  bool& wrote_;
  vs_wkvermamtsberinfo_t record_{};
  bool readable_ = false;
};

// The system features of call barring, one box each.
class CWkLmPage final : public ui::PropertyPage {
 public:
  explicit CWkLmPage(bool& wrote) : PropertyPage(own(), IDD_FEATURES), wrote_(wrote) {}

 protected:
  bool on_init_dialog() override {
    read_ = false;
    try {
      ui::WaitCursor wait;
      frvtools::as_com_error([&] {
        frvtools::TelvoSession session;
        for (size_t i = 0; i < 8; ++i) records_[i] = ReadFeature(session.telvo(), kFeatures[i]);
        session.end();
      });
      read_ = true;
    } catch (const com::ComError& e) {
      frvtools::report_failure(channel(), 0, e);
    }
    set_icon(IDC_ICON, own(), IDI_PAGE);
    set_text(IDC_FEATURES_HEADER, ui::load_string(IDS_FEATURES_HEADER));
    if (read_)
      for (size_t i = 0; i < 8; ++i) {
        const vs_lm_t lm = static_cast<vs_lm_t>(kFeatures[i]);
        char number[200] = {}, name[200] = {};
        FrvGetNrStringFromLm(number, sizeof number, lm);
        FrvGetStringFromAnlagenLM(name, sizeof name, lm);
        set_text(kFeatureBoxes[i], std::string(number) + "   " + name);
        set_check(kFeatureBoxes[i], records_[i].enabled == vs_bool_true ? 1 : 0);
      }
    return PropertyPage::on_init_dialog();
  }

  bool on_command(int id, unsigned code) override {
    if (code == ui::BN_CLICKED && std::find(std::begin(kFeatureBoxes), std::end(kFeatureBoxes), id) != std::end(kFeatureBoxes)) {
      set_modified();
      return true;
    }
    return false;
  }

  bool on_apply() override {
    if (!read_) return true;
    try {
      ui::WaitCursor wait;
      frvtools::as_com_error([&] {
        frvtools::TelvoSession session;
        for (size_t i = 0; i < 8; ++i) {
          const bool on = check_state(kFeatureBoxes[i]) == 1;
          if (on == (records_[i].enabled == vs_bool_true)) continue;
          vs_lminfo_t record = records_[i];
          record.enabled = on ? vs_bool_true : vs_bool_false;
          frvtools::TaskBlock<vs_bool_t> ok;
          frvtools::check_call(session.telvo()->lminfo_set(&record, ok.out()));
          records_[i] = record;
          wrote_ = true;
        }
        session.end();
      });
      return true;
    } catch (const com::ComError& e) {
      frvtools::report_failure(channel(), 0, e);
      return false;
    }
  }

 private:
  bool& wrote_;
  std::array<vs_lminfo_t, 8> records_{};
  bool read_ = false;
};

}  // namespace

HRESULT CWkAllgDialog::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup({com::qi_entry<Ferovan::IFrvbarringgeneraldlg>(this)}, riid, ppv);
}

HRESULT CWkAllgDialog::create(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  return create_instance(outer, riid, ppv);
}

HRESULT CWkAllgDialog::SetTenants(uint32_t count, uint32_t tenant) {
  count_ = count;
  first_ = tenant;
  return S_OK;
}

HRESULT CWkAllgDialog::DoModal(Ferovan::HWND owner) {
  ui::ModuleScope scope(module_resources());
  const uint32_t count = std::min<uint32_t>(count_ == 0 ? AskTenantCount() : count_, 4);
  bool wrote = false;
  ui::PropertySheet sheet(ui::load_string(IDS_CAPTION));
  sheet.set_help_button(false);
  for (uint32_t i = 0; i < std::max<uint32_t>(count, 1); ++i) {
    std::string caption = ui::load_string(count < 2 ? IDS_GENERAL_PAGE : IDS_TENANT_1 + static_cast<int>(i));
    sheet.add_page(ui::make_page_handle(std::make_unique<CWkVermPage>(i + 1, std::move(caption), wrote), {}));
  }
  sheet.add_page(ui::make_page_handle(std::make_unique<CWkLmPage>(wrote), {}));
  // A tenant that has no page (0, or above the count) opens on the first page.
  if (first_ >= 1 && first_ <= std::max<uint32_t>(count, 1)) sheet.set_start_page(static_cast<int>(first_ - 1));
  const int code = sheet.do_modal(owner);
  return Ferovan::ModalAnswer(code, wrote);
}

}  // namespace frvbarringgeneraldlg
