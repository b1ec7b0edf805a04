#include "frame_wizard.h"

#include <cstdio>
#include <memory>

#include "ferovan/guards.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "hardware.h"
#include "records.h"
#include "ui/host.h"

namespace frvhardware {

namespace com = platform::com;
namespace ui = platform::ui;
using com::ComError;

namespace {

CRaWizSheet& wizard_of(ui::PropertyPage& page) { return static_cast<CRaWizSheet&>(*page.sheet()); }

class CRaWizIntroPage : public Ferovan::WizardTitlePage {
 public:
  CRaWizIntroPage() : WizardTitlePage(ui::ResourceRef{&module_resources()}, IDD_WIZ_INTRO, IDC_WIZ_TITLE, ui::PSWIZB_NEXT) {}

 protected:
  // The service's default frame, read once (while the record has no number yet).
  int on_wizard_next() override {
    CRaWizSheet& sheet = wizard_of(*this);
    if (sheet.record.ranr == 0) {
      try {
        frvtools::TelvoSession session;
        ReadFrameDefaults(session.telvo(), sheet.record);
        session.end();
      } catch (const ComError& e) {
        FrvReportError(0, e);
        sheet.end_sheet(ui::IDOK);
        return -1;
      }
    }
    return PropertyPage::on_wizard_next();
  }
};

class CRaWizNumberPage : public ui::PropertyPage {
 public:
  CRaWizNumberPage() : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_WIZ_NUMBER) {
    set_header(ui::load_string(ui::ResourceRef{&module_resources()}, IDS_NUMBER_TITLE),
               ui::load_string(ui::ResourceRef{&module_resources()}, IDS_NUMBER_SUBTITLE));
  }

 protected:
  // The free frame numbers in the service's order; the record's number preselected.
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    CRaWizSheet& sheet = wizard_of(*this);
    try {
      frvtools::TelvoSession session;
      vs_ulist_t* list = nullptr;
      frvtools::check_call(session.telvo()->ranrlist_get_cand(&list));
      Ferovan::CAutoCoTaskMemFreeVarArray<vs_ulist_t> guard(list);
      ui::Control& numbers = ctl(IDC_FRAME_NUMBER);
      if (list)
        for (u_int i = 0; i < list->vs_ulist_t_len; ++i) numbers.add_string(std::to_string(list->vs_ulist_t_val[i]));
      session.end();
      if (sheet.record.ranr != 0) set_cur_sel(IDC_FRAME_NUMBER, numbers.find_string_exact(std::to_string(sheet.record.ranr)));
    } catch (const ComError& e) {
      FrvReportError(0, e);
      sheet.end_sheet(ui::IDCANCEL);
    }
    return true;
  }
  bool on_set_active() override {
    sheet()->set_wizard_buttons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    return true;
  }
  bool on_kill_active() override {
    const int at = cur_sel(IDC_FRAME_NUMBER);
    if (at >= 0) {
      const std::string text = ui::utf8_prefix(ctl(IDC_FRAME_NUMBER).items[static_cast<size_t>(at)].text, 9);
      unsigned number = 0;
      if (std::sscanf(text.c_str(), "%u", &number) == 1) wizard_of(*this).record.ranr = number;
    }
    return true;
  }
};

class CRaWizTypePage : public ui::PropertyPage {
 public:
  CRaWizTypePage() : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_WIZ_TYPE) {
    set_header(ui::load_string(ui::ResourceRef{&module_resources()}, IDS_TYPE_TITLE),
               ui::load_string(ui::ResourceRef{&module_resources()}, IDS_TYPE_SUBTITLE));
  }

 protected:
  // The types allowed for the chosen number, refilled at every activation; the record's type
  // stays when allowed, else the first allowed one is taken.
  bool on_set_active() override {
    CRaWizSheet& sheet = wizard_of(*this);
    ui::Control& types = ctl(IDC_FRAME_TYPE);
    types.reset_content();
    try {
      frvtools::TelvoSession session;
      vs_ratyplist_t* list = nullptr;
      frvtools::check_call(session.telvo()->ratyplist_get_cand(sheet.record.ranr, &list));
      Ferovan::CAutoCoTaskMemFreeVarArray<vs_ratyplist_t> guard(list);
      if (list)
        for (u_int i = 0; i < list->vs_ratyplist_t_len; ++i) {
          char text[51] = {};
          FrvGetStringFromRatyp(text, sizeof text, list->vs_ratyplist_t_val[i]);
          if (text[0]) types.add_string(text);
        }
      session.end();
    } catch (const ComError& e) {
      FrvReportError(0, e);
      sheet.end_sheet(ui::IDCANCEL);
      return false;
    }
    if (types.items.empty()) {
      ui::message_box(0, ui::load_string(IDS_KFGR_PROBLEM), ui::load_string(IDS_APP_TITLE), ui::MB_OK);
      FrvReportEvent(frvjournal::EVTTYPE_ERROR, frvjournal::EVTID_KFGR_DEFECT, "ratyplist_get_cand", ".\\RaWizTypePage",
                     "123", static_cast<const char*>(nullptr));
      sheet.end_sheet(ui::IDCANCEL);
      return false;
    }
    char own[51] = {};
    FrvGetStringFromRatyp(own, sizeof own, sheet.record.ratyp);
    int at = own[0] ? types.find_string_exact(own) : -1;
    if (at < 0) {
      at = 0;
      sheet.record.ratyp = FrvGetRatypFromString(types.items[0].text.c_str());
    }
    set_cur_sel(IDC_FRAME_TYPE, at);
    sheet.set_wizard_buttons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    return true;
  }
  bool on_kill_active() override {
    const int at = cur_sel(IDC_FRAME_TYPE);
    if (at >= 0) {
      const std::string text = ui::utf8_prefix(ctl(IDC_FRAME_TYPE).items[static_cast<size_t>(at)].text, 19);
      wizard_of(*this).record.ratyp = FrvGetRatypFromString(text.c_str());
    }
    return true;
  }
};

}  // namespace

CRaWizSheet::CRaWizSheet() : WizardSheet(ui::load_string(ui::ResourceRef{&module_resources()}, IDS_WIZARD_CAPTION)) {
  set_wizard_pictures(ui::ResourceRef{&module_resources()}, IDB_WATERMARK, IDB_HEADER);
  add_page(ui::make_page_handle(std::make_unique<CRaWizIntroPage>(), {}));
  add_page(ui::make_page_handle(std::make_unique<CRaWizNumberPage>(), {}));
  add_page(ui::make_page_handle(std::make_unique<CRaWizTypePage>(), {}));
  add_page(std::make_shared<Ferovan::WizardFinishPage<CRaWizSheet>>(*this, ui::ResourceRef{&module_resources()},
                                                                   IDD_WIZ_COMPLETION, IDC_WIZ_TITLE));
}

bool CRaWizSheet::Create() {
  frvtools::TelvoSession session;
  record = CreateFrame(session.telvo(), record);
  return true;  // the frame exists: the session ends with the object, a failing end is not the creation's
}

std::optional<vs_rainfo2_t> RunFrameSetupWizard(platform::ui::Handle owner) {
  CRaWizSheet sheet;
  if (sheet.Run(owner) != com::S_OK || !sheet.created()) return std::nullopt;
  return sheet.record;
}

}  // namespace frvhardware
