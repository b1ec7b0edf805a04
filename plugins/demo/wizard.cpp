// The wizard "Set a timer" on the wizard kit (ferovan/wizard.h): a welcome page, the timer, its
// value and unit, and the completion page with what Finish writes. The one write is the sheet's
// Create, run once by Finish; a value the system refuses keeps the completion page.
#include <memory>

#include "demo.h"
#include "ferovan/folder_icons.h"
#include "ferovan/wizard.h"
#include "frvdemo_res.h"
#include "ui/data_exchange.h"
#include "ui/host.h"

namespace frvdemo {

namespace ui = platform::ui;

namespace {

void refuse(ui::Handle owner, int text) {
  ui::message_box(owner, ui::load_string(own(), text), ui::load_string(own(), IDS_WIZARD_CAPTION),
                  ui::MB_OK | ui::MB_ICONERROR);
}

class SetTimerWizard final : public Ferovan::WizardSheet {
 public:
  SetTimerWizard(const std::vector<vs_zeitinfo_t>& timers)
      : WizardSheet(ui::load_string(own(), IDS_WIZARD_CAPTION)), timers_(timers) {}

  const std::vector<vs_zeitinfo_t>& timers() const { return timers_; }
  vs_zeitinfo_t chosen{};  // the timer, then its new value and unit

 protected:
  bool Create() override { return write_timer(chosen); }

 private:
  std::vector<vs_zeitinfo_t> timers_;
};

// The timer, from the folder's list; its value as the system holds it is what the next step offers.
class TimerStep final : public Ferovan::WizardStep<SetTimerWizard> {
 public:
  explicit TimerStep(SetTimerWizard& wizard)
      : WizardStep(wizard, own(), IDD_TIMER, IDS_TIMER_TITLE, IDS_TIMER_SUBTITLE, ui::PSWIZB_BACK | ui::PSWIZB_NEXT) {}

 protected:
  bool on_init_dialog() override {
    ui::Control* list = find(IDC_TIMER);
    for (const vs_zeitinfo_t& timer : wiz_.timers()) list->add_string(timer_name(timer.ttype));
    return WizardStep::on_init_dialog();
  }
  int on_wizard_next() override {
    const int index = find(IDC_TIMER)->cur_sel;
    if (index < 0 || index >= static_cast<int>(wiz_.timers().size())) {
      refuse(sheet()->modal_owner(), IDS_TIMER_NEEDED);
      return -1;
    }
    if (wiz_.chosen.ttype != wiz_.timers()[index].ttype) wiz_.chosen = wiz_.timers()[index];
    return WizardStep::on_wizard_next();
  }
};

class ValueStep final : public Ferovan::WizardStep<SetTimerWizard> {
 public:
  explicit ValueStep(SetTimerWizard& wizard)
      : WizardStep(wizard, own(), IDD_WIZARD_VALUE, IDS_VALUE_TITLE, IDS_VALUE_SUBTITLE) {}

 protected:
  bool on_init_dialog() override {
    fill_units(*this, IDC_WIZARD_UNIT);
    return WizardStep::on_init_dialog();
  }
  bool on_set_active() override {
    set_text(IDC_WIZARD_VALUE, std::to_string(wiz_.chosen.tvalue));
    find(IDC_WIZARD_UNIT)->cur_sel = static_cast<int>(wiz_.chosen.tunit);
    return WizardStep::on_set_active();
  }
  int on_wizard_next() override {
    if (!read_value(text(IDC_WIZARD_VALUE), find(IDC_WIZARD_UNIT)->cur_sel, wiz_.chosen)) {
      refuse(sheet()->modal_owner(), IDS_VALUE_NEEDED);
      return -1;
    }
    return WizardStep::on_wizard_next();
  }
};

// The completion page: what Finish writes.
class FinishPage final : public Ferovan::WizardFinishPage<SetTimerWizard> {
 public:
  explicit FinishPage(SetTimerWizard& wizard) : WizardFinishPage(wizard, own(), IDD_FINISH, IDC_FINISH_TITLE) {}

 protected:
  bool on_set_active() override {
    char text[512] = {};
    Ferovan::FormatResourceString(text, sizeof text, IDS_SUMMARY, timer_name(wiz_.chosen.ttype).c_str(),
                                  wiz_.chosen.tvalue, unit_name(wiz_.chosen.tunit).c_str());
    set_text(IDC_SUMMARY, text);
    return WizardFinishPage::on_set_active();
  }
};

}  // namespace

HRESULT RunSetTimerWizard(ui::Handle owner, const std::vector<vs_zeitinfo_t>& timers) {
  ui::ModuleScope scope(module_resources());
  SetTimerWizard wizard(timers);
  wizard.add_page(std::make_shared<Ferovan::WizardTitlePage>(own(), IDD_WELCOME, IDC_WELCOME_TITLE, ui::PSWIZB_NEXT));
  wizard.add_page(std::make_shared<TimerStep>(wizard));
  wizard.add_page(std::make_shared<ValueStep>(wizard));
  wizard.add_page(std::make_shared<FinishPage>(wizard));
  return wizard.Run(owner);
}

}  // namespace frvdemo
