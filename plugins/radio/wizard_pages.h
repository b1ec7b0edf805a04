// Pages both radio wizards open and close with.
#pragma once

#include "ui/property_sheet.h"

namespace frvradio {

// A welcome or completion page: no header, the title control in the title font, and the wizard
// buttons the page offers.
class WizardTitlePage : public platform::ui::PropertyPage {
 public:
  WizardTitlePage(platform::ui::ResourceRef module, int template_id, int title, unsigned buttons)
      : PropertyPage(module, template_id), title_(title), buttons_(buttons) {
    set_hide_header();
  }

 protected:
  bool on_set_active() override {
    set_font(title_, platform::ui::FontHint::Title);
    sheet()->set_wizard_buttons(buttons_);
    return true;
  }

 private:
  int title_;
  unsigned buttons_;
};

}  // namespace frvradio
