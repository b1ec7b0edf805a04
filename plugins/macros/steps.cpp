/*
 * Asks for the details of one macro step in a modal dialog and turns them into the step's code
 * text. RunStepDialog picks a StepKind for the pressed button, Run shows the shared StepDialog
 * configured by it, and a step builder gets the confirmed values. Those values live in the
 * caller's StepValues, so a subscriber entered for one step is offered again for the next.
 * Cancelling leaves them unchanged, and a missing required value gives no step.
 */
#include "steps.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "ferovan/folder_icons.h"
#include "frvtools/converters.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "macro_text.h"
#include "macros.h"
#include "service.h"
#include "ui/dialog.h"
#include "ui/host.h"

namespace frvmacros {

namespace com = platform::com;
namespace ui = platform::ui;
using namespace telvo;

namespace {

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }
constexpr const char* kAny = "TTTT";

// What one dialog asks: its template, its option buttons in order, whether it has the
// subscriber (and the destination of call forwarding).
struct StepKind {
  // Kinds are initialised by position, so reordering these members would silently change the
  // meaning of the lists in RunStepDialog. The place of a button in `options` is the option number
  // the step builders work with.
  int templ;
  std::vector<int> options;
  bool subscriber = true, destination = false, paging = false, timer = false, feature = false;
  int caption = 0;
};

class StepDialog final : public ui::Dialog {
 public:
  StepDialog(const StepKind& kind, StepValues& values, int option)
      : Dialog(own(), kind.templ), kind_(kind), values_(values), option_(option) {}

  int option() const { return option_; }
  // Filled by on_ok and read by Run after the dialog has ended.
  std::string subscriber, destination, paging_text;
  bool any_subscriber = false, any_destination = false;
  int seconds = 0;

 protected:
  bool on_init_dialog() override {
    // "No restriction" is offered only for terminal macros and from version 3 on.
    const bool allowed = !values_.event && values_.version >= 3;
    if (kind_.caption) set_title(ui::load_string(kind_.caption));
    if (!kind_.options.empty()) check_radio(kind_.options.front(), kind_.options.back(), kind_.options[static_cast<size_t>(option_)]);
    if (kind_.subscriber) {
      limit_text(IDC_SUBSCRIBER, 4);
      // The remembered values may come from a time when the macro was a terminal one; an event
      // macro must not inherit "TTTT", so the field starts empty.
      set_text(IDC_SUBSCRIBER, values_.event ? (values_.subscriber == kAny ? "" : values_.subscriber) : values_.subscriber);
      set_check(IDC_ANY, !values_.event && values_.any_subscriber ? 1 : 0);
      allowed_ = allowed;
    }
    if (kind_.destination) {
      limit_text(IDC_DESTINATION, 24);
      set_text(IDC_DESTINATION, values_.destination);
      set_check(IDC_ANY_DESTINATION, !values_.event && values_.any_destination ? 1 : 0);
    }
    if (kind_.paging) {
      // Gives 93 characters for a record length of 113 and 236 for 256.
      limit_text(IDC_PAGING_TEXT, values_.length - 20);
      set_text(IDC_PAGING_TEXT, values_.paging_text);
    }
    if (kind_.timer) {
      limit_text(IDC_SECONDS, 3);
      set_text(IDC_SECONDS, values_.seconds ? std::to_string(values_.seconds) : "");
    }
    // On failure ShowFeature has already ended the dialog, so nothing more is set up.
    if (kind_.feature && !ShowFeature()) return true;
    UpdateEnables();
    return true;
  }

  bool on_command(int id, unsigned code) override {
    if (code != ui::BN_CLICKED) return false;
    if (id == IDC_ANY) Switch(IDC_ANY, IDC_SUBSCRIBER);
    if (id == IDC_ANY_DESTINATION) Switch(IDC_ANY_DESTINATION, IDC_DESTINATION);
    for (size_t i = 0; i < kind_.options.size(); ++i)
      if (id == kind_.options[i]) option_ = static_cast<int>(i);
    UpdateEnables();
    return false;
  }

  void on_ok() override {
    if (kind_.timer) {
      const std::string t = text(IDC_SECONDS);
      // An empty or overlong text becomes 0 and fails the range test with the rest: 600 passes,
      // 601 is refused and the dialog stays open.
      const long n = t.empty() || t.size() > 3 ? 0 : std::strtol(t.c_str(), nullptr, 10);
      if (n < 1 || n > 600) {
        set_focus(IDC_SECONDS);
        ui::message_box(0, Format(IDS_NUMBER_RANGE, 1, 600), ui::load_string(IDS_INPUT_ERROR), ui::MB_OK | ui::MB_ICONWARNING);
        return;
      }
      seconds = static_cast<int>(n);
    }
    // The controls are read out before end_dialog, because Run fetches the results only after the
    // dialog has closed.
    subscriber = kind_.subscriber ? text(IDC_SUBSCRIBER) : std::string();
    destination = kind_.destination ? text(IDC_DESTINATION) : std::string();
    paging_text = kind_.paging ? text(IDC_PAGING_TEXT) : std::string();
    any_subscriber = kind_.subscriber && check_state(IDC_ANY) == 1;
    any_destination = kind_.destination && check_state(IDC_ANY_DESTINATION) == 1;
    end_dialog(ui::IDOK);
  }

 private:
  // "no restriction": the number field holds "TTTT" and is disabled; unticked, "TTTT" goes.
  void Switch(int box, int field) {
    if (check_state(box) == 1) set_text(field, kAny);
    else if (text(field) == kAny) set_text(field, "");
  }

  void UpdateEnables() {
    // Option 0 of call forwarding needs no destination, which matches the test in RunStepDialog
    // that accepts an empty one only for Off.
    const bool off = kind_.destination && option_ == 0;
    if (kind_.subscriber) {
      // The two "no restriction" boxes exclude each other: ticking one disables the other.
      const bool destination_any = kind_.destination && check_state(IDC_ANY_DESTINATION) == 1;
      enable(IDC_ANY, allowed_ && !destination_any);
      enable(IDC_SUBSCRIBER, check_state(IDC_ANY) != 1);
    }
    if (kind_.destination) {
      enable(IDC_ANY_DESTINATION, allowed_ && check_state(IDC_ANY) != 1 && !off);
      enable(IDC_DESTINATION, check_state(IDC_ANY_DESTINATION) != 1 && !off);
    }
    if (kind_.paging) enable(IDC_PAGING_TEXT, option_ != 0);
  }

  // The state of the trunk-authorisation feature beside the trunk-line-access options.
  bool ShowFeature() {
    try {
      frvtools::TelvoSession session;
      vs_lm_t lm = VS_LM_UM_ABER_NAH_BER;
      vs_lminfo_t* info = nullptr;
      const com::HRESULT hr = session.telvo()->lminfo_get(&lm, &info);
      // The block is freed before check_call throws, since the handler below no longer has the
      // pointer.
      if (com::FAILED(hr)) {
        com::CoTaskMemFree(info);
        frvtools::check_call(hr);
      }
      if (!info) throw com::ComError(com::E_UNEXPECTED);
      set_check(IDC_FEATURE_STATE, info->enabled ? 1 : 0);
      // Both texts are copied into local buffers, so `info` can be freed before they are shown.
      char number[200] = {}, name[200] = {};
      FrvGetNrStringFromLm(number, sizeof number, info->lm);
      FrvGetStringFromAnlagenLM(name, sizeof name, info->lm);
      com::CoTaskMemFree(info);
      set_text(IDC_FEATURE_NAME, std::string(number) + "  " + name);
    } catch (const com::ComError& e) {
      // The failure is shown and the dialog cancelled, so Run answers false and no step is
      // inserted.
      frvtools::report_failure(trace_channel(), 0, e);
      end_dialog(ui::IDCANCEL);
      return false;
    }
    return true;
  }

  const StepKind& kind_;
  StepValues& values_;
  int option_;
  bool allowed_ = false;
};

// Runs `kind` with the remembered `option`; on OK the page's values take the dialog's.
bool Run(const StepKind& kind, StepValues& v, int& option) {
  auto holder = std::make_unique<StepDialog>(kind, v, option);
  if (holder->do_modal(0) != ui::IDOK) return false;
  // `option` refers to a member of `v`, so it and the values below change only after OK. For event
  // macros the "no restriction" flags are stored as false.
  option = holder->option();
  if (kind.subscriber) {
    v.subscriber = holder->subscriber;
    v.any_subscriber = !v.event && holder->any_subscriber;
  }
  if (kind.destination) {
    v.destination = holder->destination;
    v.any_destination = !v.event && holder->any_destination;
  }
  if (kind.paging) v.paging_text = holder->paging_text;
  if (kind.timer) v.seconds = holder->seconds;
  return true;
}

}  // namespace

std::optional<std::string> RunStepDialog(int button, StepValues& v) {
  ui::ModuleScope scope(module_resources());
  // A reference, not a copy: the tests after Run see the subscriber just entered in the dialog.
  const std::string& s = v.subscriber;
  // The three forwarding buttons share one dialog and one remembered option; only the caption and
  // the variant passed to ForwardStep differ.
  auto forward = [&](int caption, int variant) -> std::optional<std::string> {
    const StepKind kind{IDD_FORWARD, {181, 182, 183, 185}, true, true, false, false, false, caption};
    if (!Run(kind, v, v.forward)) return std::nullopt;
    const auto option = static_cast<ForwardOption>(v.forward);
    // OK without a required number inserts nothing, yet the values entered are remembered for the
    // next dialog.
    if (s.empty() || (option != ForwardOption::Off && v.destination.empty())) return std::nullopt;
    return ForwardStep(s, v.destination, option, variant, frvtools::telvo_version_or(0));
  };
  switch (button) {
    case IDC_STEP_TRUNK: {
      const StepKind kind{IDD_TRUNK, {171, 173}, true, false, false, false, true};
      if (!Run(kind, v, v.trunk) || s.empty()) return std::nullopt;
      return TrunkStep(s, v.trunk == 1);
    }
    case IDC_STEP_PROTECTION: {
      const StepKind kind{IDD_PROTECTION, {181, 182, 183, 185}};
      if (!Run(kind, v, v.protection) || s.empty()) return std::nullopt;
      return ProtectionStep(s, v.protection);
    }
    case IDC_STEP_FORWARD: return forward(IDS_FORWARD_CAPTION, 1);
    // Captions and variants run in different orders: busy has the second caption but variant 3,
    // after time the third caption but variant 2.
    case IDC_STEP_FORWARD_BUSY: return forward(IDS_FORWARD_CAPTION + 1, 3);
    case IDC_STEP_FORWARD_TIME: return forward(IDS_FORWARD_CAPTION + 2, 2);
    case IDC_STEP_MESSAGE: {
      const StepKind kind{IDD_MESSAGE, {184, 186}};
      if (!Run(kind, v, v.message) || s.empty()) return std::nullopt;
      return MessageStep(s, v.message == 1);
    }
    case IDC_STEP_MUSIC: {
      const StepKind kind{IDD_MUSIC, {}};
      // This dialog has no option buttons; Run still needs a variable to refer to, and it stays 0.
      int none = 0;
      if (!Run(kind, v, none) || s.empty()) return std::nullopt;
      return MusicStep(s);
    }
    case IDC_STEP_PAGING: {
      const StepKind kind{IDD_PAGING, {218, 216, 217, 215}, true, false, true};
      if (!Run(kind, v, v.paging) || s.empty()) return std::nullopt;
      // A text is required for the options other than 0, the same ones for which the dialog
      // enables its field.
      if (v.paging != 0 && v.paging_text.empty()) return std::nullopt;
      return PagingStep(s, v.paging, v.paging_text);
    }
    case IDC_STEP_HUNT: {
      const StepKind kind{IDD_HUNT, {181, 187}};
      if (!Run(kind, v, v.hunt) || s.empty()) return std::nullopt;
      return HuntGroupStep(s, v.hunt == 1);
    }
    case IDC_STEP_SUM: {
      const StepKind kind{IDD_SUM, {188, 190}};
      if (!Run(kind, v, v.sum) || s.empty()) return std::nullopt;
      return SumChargeStep(s, v.sum == 1);
    }
    case IDC_STEP_TIMER: {
      const StepKind kind{IDD_TIMER, {}, false, false, false, true};
      int none = 0;
      if (!Run(kind, v, none) || v.seconds < 1) return std::nullopt;
      return WaitStep(v.seconds);
    }
    // The page passes on clicks of other buttons too, and those must insert nothing.
    default: return std::nullopt;
  }
}

}  // namespace frvmacros
