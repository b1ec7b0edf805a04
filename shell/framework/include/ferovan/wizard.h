// Wizards: a sheet of steps with Back, Next and Finish whose one write, the creation, happens on
// Finish and only once.
//
// Page flow: each step offers Back and Next (the welcome page Next only, the completion page Back
// and Finish); a step whose Next or Finish is refused keeps its page, with what the user entered.
// Finish runs the wizard's Create once: a refused creation (false, or a service error, which is
// shown over the wizard) keeps the completion page so that the user can go back, mend and finish
// again; a creation that went through is never run a second time in the same run, whatever
// happens after it. A wizard whose creation writes in several steps may instead end on a refused
// Finish (FailedFinish::EndWizard), and one that finds it cannot go on shows its fatal-error
// page in place of the current one. DoModal answers S_OK once Finish created, S_FALSE otherwise.
#pragma once

#include <string>
#include <utility>

#include "ferovan/dialog_class.h"
#include "frvtools/report.h"
#include "platform/com/runtime.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"
#include "ui/types.h"

namespace Ferovan {

// What a refused Finish does.
enum class FailedFinish {
  KeepPage,   // keep the completion page: the user can go back, mend and finish again
  EndWizard,  // end the wizard (cancelled): what went wrong cannot be mended in it
};

class WizardSheet : public platform::ui::PropertySheet {
 public:
  explicit WizardSheet(std::string caption, FailedFinish failed = FailedFinish::KeepPage)
      : PropertySheet(std::move(caption), true), failed_(failed) {}

  // Runs the wizard over `owner` from its start page: S_OK once Finish created, else S_FALSE.
  platform::com::HRESULT Run(platform::ui::Handle owner = 0) {
    created_ = false;
    return WizardAnswer(do_modal(owner));
  }

  // The creation, once per run: true when it went through now or before.
  bool CreateOnce() {
    if (created_) return true;
    try {
      created_ = Create();
    } catch (const platform::com::ComError& e) {
      FrvReportError(handle(), e);
      created_ = false;
    }
    return created_;
  }
  bool created() const { return created_; }

  // The Finish of the completion page: CreateOnce, and on a refusal what the wizard's
  // FailedFinish says, unless the creation put the fatal-error page in place (that page stays).
  bool FinishOnce() {
    if (CreateOnce()) return true;
    if (!fatal_ && failed_ == FailedFinish::EndWizard) end_sheet(platform::ui::IDCANCEL);
    return false;
  }

  // Shows `page`, the fatal-error page, in place of the current one; the wizard then offers
  // only Cancel there.
  void ShowFatalPage(platform::ui::PageHandle page) {
    fatal_ = true;
    add_page(std::move(page));
    select_page(page_count() - 1);
  }
  bool fatal() const { return fatal_; }

 protected:
  // The wizard's one write. False, or a thrown service error, refuses the Finish.
  virtual bool Create() = 0;

 private:
  FailedFinish failed_;
  bool created_ = false;
  bool fatal_ = false;
};

// A page without a header band (welcome, completion, fatal error): its control `title_control`
// (when the template has it) in the title font, and the wizard buttons `buttons` while active.
class WizardTitlePage : public platform::ui::PropertyPage {
 public:
  WizardTitlePage(platform::ui::ResourceRef module, int template_id, int title_control, unsigned buttons,
                  std::string caption = {})
      : PropertyPage(module, template_id, std::move(caption)), title_control_(title_control), buttons_(buttons) {
    set_hide_header();
  }

 protected:
  bool on_init_dialog() override {
    if (title_control_ && find(title_control_)) set_font(title_control_, platform::ui::FontHint::Title);
    return PropertyPage::on_init_dialog();
  }
  bool on_set_active() override {
    if (sheet()) sheet()->set_wizard_buttons(buttons_);
    return true;
  }

 private:
  int title_control_;
  unsigned buttons_;
};

// A step of wizard `Wizard`: its header (title and subtitle strings of `res`, or none) and the
// buttons it offers while active.
template <class Wizard>
class WizardStep : public platform::ui::PropertyPage {
 public:
  WizardStep(Wizard& wizard, platform::ui::ResourceRef res, int template_id, int title = 0, int subtitle = 0,
             unsigned buttons = platform::ui::PSWIZB_BACK | platform::ui::PSWIZB_NEXT)
      : PropertyPage(res, template_id), wiz_(wizard), buttons_(buttons) {
    if (title)
      set_header(platform::ui::load_string(res, title), platform::ui::load_string(res, subtitle));
    else
      set_hide_header();
  }

 protected:
  bool on_set_active() override {
    if (sheet()) sheet()->set_wizard_buttons(buttons_);
    return true;
  }
  Wizard& wiz_;

 private:
  unsigned buttons_;
};

// The welcome page (Next only, its control `title_control` in the title font). Its Next reads
// what the wizard starts from (`Wizard::FetchDefaults`); false keeps the page.
template <class Wizard>
class WizardIntroPage final : public WizardTitlePage {
 public:
  WizardIntroPage(Wizard& wizard, platform::ui::ResourceRef res, int template_id, int title_control,
                  std::string caption = {})
      : WizardTitlePage(res, template_id, title_control, platform::ui::PSWIZB_NEXT, std::move(caption)), wiz_(wizard) {}

 protected:
  int on_wizard_next() override { return wiz_.FetchDefaults() ? PropertyPage::on_wizard_next() : -1; }

 private:
  Wizard& wiz_;
};

// The completion page (Back and Finish, its control `title_control` in the title font): Finish
// creates, once (WizardSheet::FinishOnce).
template <class Wizard>
class WizardFinishPage final : public WizardTitlePage {
 public:
  WizardFinishPage(Wizard& wizard, platform::ui::ResourceRef res, int template_id, int title_control,
                   std::string caption = {})
      : WizardTitlePage(res, template_id, title_control, platform::ui::PSWIZB_BACK | platform::ui::PSWIZB_FINISH,
                        std::move(caption)),
        wiz_(wizard) {}

 protected:
  bool on_wizard_finish() override { return wiz_.FinishOnce(); }

 private:
  Wizard& wiz_;
};

}  // namespace Ferovan
