// The pages the internal SIP wizards share: a step that shows its header (or hides it) and offers
// Back and Next, and the intro page, whose Next reads what the wizard starts from
// (`Wizard::FetchDefaults`, false stays on the page).
#pragma once

#include "ui/property_sheet.h"
#include "ui/resources.h"

namespace frvlocalusers {

template <class Wizard>
class WizardStep : public platform::ui::PropertyPage {
 public:
  WizardStep(Wizard& wizard, platform::ui::ResourceRef res, int template_id, int title = 0, int subtitle = 0)
      : PropertyPage(res, template_id), wiz_(wizard) {
    if (title)
      set_header(platform::ui::load_string(res, title), platform::ui::load_string(res, subtitle));
    else
      set_hide_header();
  }

 protected:
  bool on_set_active() override {
    if (sheet()) sheet()->set_wizard_buttons(platform::ui::PSWIZB_BACK | platform::ui::PSWIZB_NEXT);
    return true;
  }
  Wizard& wiz_;
};

template <class Wizard>
class WizardIntroPage final : public WizardStep<Wizard> {
 public:
  WizardIntroPage(Wizard& wizard, platform::ui::ResourceRef res, int template_id, int title_control)
      : WizardStep<Wizard>(wizard, res, template_id), title_control_(title_control) {}

 protected:
  bool on_set_active() override {
    this->set_font(title_control_, platform::ui::FontHint::Title);
    if (this->sheet()) this->sheet()->set_wizard_buttons(platform::ui::PSWIZB_NEXT);
    return true;
  }
  int on_wizard_next() override {
    return this->wiz_.FetchDefaults() ? platform::ui::PropertyPage::on_wizard_next() : -1;
  }

 private:
  int title_control_;
};

}  // namespace frvlocalusers
