// What the two numbering-plan wizards share: texts, the welcome page and its memory in the
// user's registry, and the page base that offers the wizard's buttons.
#pragma once

#include <string>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/wizard.h"
#include "frvtools/service_session.h"
#include "platform/com/runtime.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"

namespace frvnumplandlgs {

platform::ui::ResourceRef Res();
std::string Str(int id);
// `text` with each "%s" replaced by the next of `args`, in order.
std::string Format(std::string text, const std::vector<std::string>& args);
std::string Format(int id, const std::vector<std::string>& args);
// A 4-character number field as text, without trailing blanks and terminators.
std::string NumberText(const vs_tlnrnr_t& n);
void PutNumber(vs_tlnrnr_t& n, const std::string& text);

// One service call answered with a vs_bool_t, in a session of its own: the answer's truth. A
// failed call throws its COM error.
template <class Call>
bool BoolCall(Call&& call) {
  frvtools::TelvoSession session;
  vs_bool_t* out = nullptr;
  frvtools::check_call(call(session.telvo(), &out));
  const bool done = out && *out != vs_bool_false;
  platform::com::CoTaskMemFree(out);
  session.end();
  return done;
}

// AllocInfo of both dialog interfaces: a 208-byte task-memory block without content.
platform::com::HRESULT AllocInfoBlock(void** block);

// The welcome page's memory: 1 = do not show the welcome page. A value that cannot be read
// counts as 0; a key that cannot be written is ignored.
bool IntroSuppressed(const char* value);
void RememberIntro(const char* value, bool suppress);

// A wizard sheet with the flag of its welcome page; its Finish (Create) writes the welcome
// page's memory with what it writes.
class WizardSheet : public Ferovan::WizardSheet {
 public:
  WizardSheet(int caption, const char* intro_value, int watermark, int header);
  bool show_intro = true;
  // Starts on the welcome page (page 0) or, when it is suppressed, on page 1.
  void Start();
  // Writes the welcome page's memory (Finish only).
  void RememberIntro() const { frvnumplandlgs::RememberIntro(intro_value_, !show_intro); }

 private:
  const char* intro_value_;
};

class WizardPage : public platform::ui::PropertyPage {
 public:
  // title 0: the page hides the header; caption 0: the wizard's caption.
  WizardPage(WizardSheet& sheet, int template_id, int caption = 0, int title = 0, int subtitle = 0);

 protected:
  void Buttons(unsigned mask) {
    if (sheet()) sheet()->set_wizard_buttons(mask);
  }
  WizardSheet& wizard_;
};

// The welcome page: its check box says "do not show again"; Next takes the box's state.
class IntroPage final : public WizardPage {
 public:
  IntroPage(WizardSheet& sheet, int template_id, int caption, bool hide_header);

 protected:
  bool on_set_active() override;
  int on_wizard_next() override;
};

}  // namespace frvnumplandlgs
