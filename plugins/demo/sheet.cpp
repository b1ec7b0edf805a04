// The timer's property sheet: two pages over one record binding (ferovan/bindings.h). "Value"
// edits the value and the unit, "Default" shows the system's default and puts it in place; both
// change the binding's edited copy, and the sheet (ferovan/record_sheet.h) writes it once on OK
// or Apply, only when it changed.
#include <cstdlib>
#include <memory>

#include "demo.h"
#include "ferovan/record_sheet.h"
#include "frvdemo_res.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/service_calls.h"
#include "ui/data_exchange.h"
#include "ui/host.h"

namespace frvdemo {

namespace ui = platform::ui;
using platform::com::S_OK;

const ui::ModuleResources& module_resources() { return frvdemo_resources(); }
ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }

platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvdemo");
  return channel;
}

std::string timer_name(vs_zeiten_t timer) { return FrvEnumText(FrvGetStringFromAnlagenZeit, timer); }

std::string unit_name(vs_zeiteinheit_t unit) { return FrvEnumText(FrvGetStringFromZeiteinheit, unit); }

bool read_timer(vs_zeiten_t timer, DemoTimer& read) {
  return frvtools::reported(trace_channel(), 0, [&] {
    frvtools::with_session<telvo::ITelvo2>([&](telvo::ITelvo2* t) {
      vs_zeiten_t type = timer;
      vs_zeitinfo_t* value = nullptr;
      read.timer = frvtools::take_block(t->zeitinfo_get(&type, &value), value);
      vs_zeitinfodef_t* preset = nullptr;
      read.preset = frvtools::take_block(t->zeitinfo_default(&type, &preset), preset);
    });
  });
}

bool write_timer(const vs_zeitinfo_t& timer) {
  bool accepted = false;
  if (!frvtools::reported(trace_channel(), 0, [&] {
        frvtools::with_session<telvo::ITelvo2>([&](telvo::ITelvo2* t) {
          vs_zeitinfo_t copy = timer;
          vs_bool_t* answer = nullptr;
          accepted = frvtools::take_block(t->zeitinfo_set(&copy, &answer), answer) == vs_bool_true;
        });
      }))
    return false;
  if (!accepted) {
    ui::ModuleScope scope(module_resources());
    ui::message_box(0, ui::load_string(IDS_WRITE_REFUSED), ui::load_string(IDS_FOLDER_NAME), ui::MB_OK | ui::MB_ICONERROR);
  }
  return accepted;
}

void fill_units(ui::Window& page, int id) {
  ui::Control* list = page.find(id);
  if (!list || !list->items.empty()) return;
  for (vs_zeiteinheit_t unit : kUnits) list->add_string(unit_name(unit), unit);
}

bool read_value(const std::string& digits, int unit, vs_zeitinfo_t& timer) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(digits.c_str(), &end, 10);
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos ||
      unit < 0 || unit >= static_cast<int>(std::size(kUnits)))
    return false;
  timer.tvalue = static_cast<unsigned>(value);
  timer.tunit = kUnits[unit];
  return true;
}

namespace {

// The value and unit of a page: into `timer` on save (refused, with the reason shown, when the
// value is no whole number), from it on load.
void exchange_value(ui::DataExchange& dx, int value_id, int unit_id, vs_zeitinfo_t& timer) {
  std::string digits = std::to_string(timer.tvalue);
  int unit = static_cast<int>(timer.tunit);
  dx.text(value_id, digits);
  dx.cb_index(unit_id, unit);
  if (!dx.saving() || read_value(digits, unit, timer)) return;
  dx.prepare(value_id);
  ui::message_box(dx.window().handle(), ui::load_string(own(), IDS_VALUE_NEEDED), ui::load_string(own(), IDS_FOLDER_NAME),
                  ui::MB_OK | ui::MB_ICONERROR);
  dx.fail();
}

// A page of the sheet: what it shows comes from the binding's edited copy, shown again each time
// the page is, and what the user changes goes back into it and marks the page modified.
class TimerPage : public ui::PropertyPage {
 public:
  TimerPage(int template_id, TimerBinding& binding) : PropertyPage(own(), template_id), binding_(binding) {}

 protected:
  bool on_init_dialog() override {
    prepare();
    const bool done = PropertyPage::on_init_dialog();
    ready_ = true;
    return done;
  }
  bool on_set_active() override {
    if (ready_) update_data(false);
    return true;
  }
  virtual void prepare() {}

  TimerBinding& binding_;
  bool ready_ = false;
};

// "Value": the value and its unit.
class ValuePage final : public TimerPage {
 public:
  explicit ValuePage(TimerBinding& binding) : TimerPage(IDD_VALUE, binding) {}

 protected:
  void prepare() override { fill_units(*this, IDC_UNIT); }
  void do_data_exchange(ui::DataExchange& dx) override {
    DemoTimer edited = *binding_.Get(true);
    exchange_value(dx, IDC_VALUE, IDC_UNIT, edited.timer);
    if (dx.saving()) binding_.Set(edited);
  }
  bool on_command(int id, unsigned code) override {
    if (ready_ && ((id == IDC_VALUE && code == ui::EN_CHANGE) || (id == IDC_UNIT && code == ui::CBN_SELCHANGE)))
      set_modified();
    return false;
  }
};

// "Default": the system's default value, which its button puts in place of the value.
class DefaultPage final : public TimerPage {
 public:
  explicit DefaultPage(TimerBinding& binding) : TimerPage(IDD_DEFAULT, binding) {}

 protected:
  void do_data_exchange(ui::DataExchange& dx) override {
    if (dx.saving()) return;
    const vs_zeitinfodef_t& preset = binding_.Get(true)->preset;
    set_text(IDC_DEFAULT_VALUE, std::to_string(preset.tdefvalue) + " " + unit_name(preset.tdefunit));
  }
  bool on_command(int id, unsigned code) override {
    if (!ready_ || id != IDC_USE_DEFAULT || code != ui::BN_CLICKED) return false;
    DemoTimer edited = *binding_.Get(true);
    edited.timer.tvalue = edited.preset.tdefvalue;
    edited.timer.tunit = edited.preset.tdefunit;
    binding_.Set(edited);
    set_modified();
    return true;
  }
};

}  // namespace

HRESULT ShowTimerSheet(ui::Handle owner, vs_zeiten_t timer) {
  TimerBinding binding;
  if (!binding.Init(timer, true)) return platform::com::E_FAIL;  // shown by the policy
  ui::ModuleScope scope(module_resources());
  Ferovan::RecordSheet<TimerBinding> sheet(timer_name(timer), binding);
  sheet.set_prop_title(true);
  sheet.add_page(ui::make_page_handle(std::make_unique<ValuePage>(binding), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<DefaultPage>(binding), {}));
  sheet.Show(owner);
  return sheet.wrote() ? S_OK : platform::com::S_FALSE;
}

}  // namespace frvdemo
