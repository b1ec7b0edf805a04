// The paging pages: the system's general paging settings (the paging application's number and
// name) and one terminal's paging number.
#include <cstring>
#include <memory>

#include "ferovan/guards.h"
#include "ferovan/record_sheet.h"
#include "frvtools/error.h"
#include "frvtools/help.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/validators.h"
#include "paging.h"
#include "ui/data_exchange.h"
#include "ui/host.h"
#include "ui/property_sheet.h"

namespace frvpaging {

namespace com = platform::com;
namespace ui = platform::ui;
using com::ComError;
using com::S_OK;

namespace {

using TaskMem = Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree>;

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }

template <size_t N>
std::string field(const char (&f)[N]) {
  return frvtools::record_text(f);
}

// A page with context help from the module's help topic (no control has a help id of its own).
class HelpedPage : public ui::PropertyPage {
 public:
  HelpedPage(int template_id, const char* topic) : PropertyPage(own(), template_id), topic_(topic) {}

 protected:
  bool on_help(int control) override {
    HELPINFO info;
    info.iCtrlId = control;
    info.hItemHandle = find(control) ? find(control)->handle() : 0;
    return FrvOnHelpInfo(own(), info, {}, topic_) != 0;
  }
  void on_context_menu(ui::Handle window, ui::Point screen) override {
    FrvDoWhatsThisMenu(own(), window, screen, {}, topic_);
  }

 private:
  const char* topic_;
};

// The general settings as the system holds them; a failed read is shown.
struct ReadGeneral {
  bool operator()(int, vs_pagingallg_t& read) const {
    try {
      frvtools::with_session<telvo::ITelvo4>([&](telvo::ITelvo4* t) {
        vs_pagingallg_t* got = nullptr;
        const HRESULT hr = t->pagingallg_get(&got);
        TaskMem guard(got);
        frvtools::check_call(hr);
        if (got) read = *got;
      });
    } catch (const ComError& e) {
      FrvReportError(0, e);
      return false;
    }
    return true;
  }
};

// Writes the settings when they changed; a refused write, or one the system answers with false,
// is shown, and the read copy stays as the system holds it.
struct WriteGeneral {
  bool operator()(const vs_pagingallg_t& read, const vs_pagingallg_t& edited) const {
    return Ferovan::write_if_changed(read, edited, [&] {
      vs_pagingallg_t changed = edited;
      bool taken = false;
      try {
        frvtools::with_session<telvo::ITelvo4>([&](telvo::ITelvo4* t) {
          vs_bool_t* done = nullptr;
          const HRESULT hr = t->pagingallg_set(&changed, &done);
          TaskMem guard(done);
          frvtools::check_call(hr);
          taken = done && *done != vs_bool_false;
        });
      } catch (const ComError& e) {
        FrvReportError(0, e);
        return false;
      }
      if (!taken) FrvReportError(0, ui::load_string(own(), IDS_GENERAL_NOT_TAKEN).c_str());
      return taken;
    });
  }
};

using GeneralBinding = vspi::VspiImpl<int, vs_pagingallg_t, ReadGeneral, WriteGeneral, ReadGeneral>;

// The general settings: the application's call number (when it has one) and its name, into the
// binding's edited copy once they passed their checks (the sheet writes them).
class CPgPage final : public HelpedPage {
 public:
  explicit CPgPage(GeneralBinding& binding) : HelpedPage(IDD_GENERAL, "PgPage.txt"), binding_(binding) {}

 protected:
  bool on_init_dialog() override {
    version_ = frvtools::telvo_version();
    const bool r = HelpedPage::on_init_dialog();
    const vs_pagingallg_t& record = *binding_.Get(false);
    set_icon(244, own(), IDI_FOLDER);
    set_text(IDC_APP_NUMBER, record.mitrnr ? field(record.apprnr.tlnrnr) : std::string());
    set_text(IDC_NAME_OR_NUMBER, field(record.appname.tlnname));
    enable(IDC_APP_NUMBER, record.mitrnr != 0);
    set_modified(false);
    return r;
  }
  bool on_command(int, unsigned code) override {
    if (code != ui::EN_CHANGE) return false;
    set_modified();
    return true;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    if (!dx.saving()) return;
    vs_pagingallg_t edited = *binding_.Get(false);
    if (edited.mitrnr) {
      dx.prepare(IDC_APP_NUMBER);
      // From interface version 10 on the application may be left without a number.
      FRV_DDV_tlnrnr(&dx, text(IDC_APP_NUMBER), version_ >= 10, false);
    }
    dx.prepare(IDC_NAME_OR_NUMBER);
    FRV_DDV_tlnname(&dx, text(IDC_NAME_OR_NUMBER), true);
    if (edited.mitrnr) frvtools::put_record_text(edited.apprnr.tlnrnr, text(IDC_APP_NUMBER));
    frvtools::put_record_text(edited.appname.tlnname, text(IDC_NAME_OR_NUMBER));
    binding_.Set(edited);
  }

 private:
  GeneralBinding& binding_;
  com::ULONG version_ = 0;
};

// One terminal's paging number, which only a terminal that pages by speech has.
class CPgEgPage final : public HelpedPage {
 public:
  explicit CPgEgPage(vs_pgeginfo_t& record) : HelpedPage(IDD_TERMINAL, "PgEgPage.txt"), record_(record) {}

 protected:
  bool on_init_dialog() override {
    const bool r = HelpedPage::on_init_dialog();
    set_text(IDC_NAME_OR_NUMBER, speech() ? field(record_.pgrnr.tlnrnr) : std::string());
    enable(IDC_NAME_OR_NUMBER, speech());
    set_modified(false);
    return r;
  }
  bool on_command(int id, unsigned code) override {
    if (id != IDC_NAME_OR_NUMBER || code != ui::EN_CHANGE) return false;
    set_modified();
    return true;
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    if (!dx.saving()) return;
    dx.prepare(IDC_NAME_OR_NUMBER);
    FRV_DDV_tlnrnr(&dx, text(IDC_NAME_OR_NUMBER), !speech(), false);
  }
  // Writes the terminal; a refused write is shown and keeps the sheet open with the record as
  // it was, so the list never shows what the system did not take.
  bool on_apply() override {
    vs_pgeginfo_t changed = record_;
    if (speech()) frvtools::put_record_text(changed.pgrnr.tlnrnr, text(IDC_NAME_OR_NUMBER));
    try {
      frvtools::with_session<telvo::ITelvo4>([&](telvo::ITelvo4* t) {
        vs_pgeginfo_t* answer = nullptr;
        const HRESULT hr = t->pgeginfo_set(&changed, &answer);
        TaskMem guard(answer);
        frvtools::check_call(hr);
        if (answer) changed = *answer;
      });
    } catch (const ComError& e) {
      FrvReportError(handle(), e);
      return false;
    }
    record_ = changed;
    return true;
  }

 private:
  bool speech() const { return (record_.pgtyp & kSpeech) != 0; }
  vs_pgeginfo_t& record_;
};

}  // namespace

std::shared_ptr<ui::PropertyPage> MakeTerminalPage(vs_pgeginfo_t& record) { return std::make_shared<CPgEgPage>(record); }

HRESULT EditGeneralSettings(HWND owner) {
  GeneralBinding binding;
  // Settings that could not be read are never shown for writing.
  if (!binding.Init(0, true)) return com::E_FAIL;  // shown by the policy
  ui::ModuleScope scope(module_resources());
  Ferovan::RecordSheet<GeneralBinding> sheet(ui::load_string(IDS_GENERAL_TITLE), binding);
  sheet.add_page(std::make_shared<CPgPage>(binding));
  sheet.do_modal(owner);
  return S_OK;
}

}  // namespace frvpaging
