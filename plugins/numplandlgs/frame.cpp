// The shared wizard frame of the numbering-plan wizards.
#include "frame.h"

#include <algorithm>
#include <cstring>

#include "frvnumplandlgs/numplandlgs.h"
#include "frvnumplandlgs_res.h"
#include "platform/registry/registry.h"

namespace frvnumplandlgs {

namespace ui = platform::ui;
namespace reg = platform::registry;

// Supplies the texts, number conversions and page behaviour that a wizard here builds on. A wizard
// adds its pages to a WizardSheet and then calls Start, which reads the welcome page's setting
// from the registry into show_intro. IntroPage shows and changes that flag in memory, and it
// reaches the registry only when the sheet's Finish calls RememberIntro, so a cancelled wizard
// leaves the setting as it was.
const ui::ModuleResources& module_resources() { return frvnumplandlgs_resources(); }
ui::ResourceRef Res() { return ui::ResourceRef{&module_resources()}; }
std::string Str(int id) { return ui::load_string(Res(), id); }

std::string Format(std::string text, const std::vector<std::string>& args) {
  size_t at = 0;
  for (const std::string& a : args) {
    at = text.find("%s", at);
    if (at == std::string::npos) break;
    text.replace(at, 2, a);
    // Steps over the inserted text, so a "%s" inside an argument is not filled by the next one.
    at += a.size();
  }
  return text;
}
std::string Format(int id, const std::vector<std::string>& args) { return Format(Str(id), args); }

std::string NumberText(const vs_tlnrnr_t& n) {
  std::string s(n.tlnrnr, strnlen(n.tlnrnr, sizeof n.tlnrnr));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Zero-fills first and cuts at four characters: "12" becomes '1', '2', 0, 0, without a terminator
// for a full field.
void PutNumber(vs_tlnrnr_t& n, const std::string& text) {
  std::memset(n.tlnrnr, 0, sizeof n.tlnrnr);
  std::memcpy(n.tlnrnr, text.data(), std::min(sizeof n.tlnrnr, text.size()));
}

platform::com::HRESULT AllocInfoBlock(void** block) {
  if (!block) return platform::com::E_POINTER;
  *block = platform::com::CoTaskMemAlloc(208);
  return *block ? platform::com::S_OK : platform::com::E_OUTOFMEMORY;
}

bool IntroSuppressed(const char* value) { return reg::get_dword(reg::Hive::CurrentUser, kIntroKey, value).value_or(0) != 0; }

void RememberIntro(const char* value, bool suppress) {
  reg::store().set_value(reg::Hive::CurrentUser, kIntroKey, value, reg::Value::dword(suppress ? 1 : 0));
}

WizardSheet::WizardSheet(int caption, const char* intro_value, int watermark, int header)
    : Ferovan::WizardSheet(Str(caption)), intro_value_(intro_value) {
  set_help_button(false);
  set_wizard_pictures(Res(), watermark, header);
}

void WizardSheet::Start() {
  show_intro = !IntroSuppressed(intro_value_);
  // Page 1 exists only from two pages on; a sheet with fewer starts on page 0 even when the
  // welcome page is suppressed.
  set_start_page(show_intro || page_count() < 2 ? 0 : 1);
}

WizardPage::WizardPage(WizardSheet& sheet, int template_id, int caption, int title, int subtitle)
    : PropertyPage(Res(), template_id, caption ? Str(caption) : sheet.caption()), wizard_(sheet) {
  if (title)
    set_header(Str(title), Str(subtitle));
  else
    set_hide_header(true);
}

IntroPage::IntroPage(WizardSheet& sheet, int template_id, int caption, bool hide_header)
    : WizardPage(sheet, template_id, caption) {
  // The base hid the header because no title was passed; this call has the last word.
  set_hide_header(hide_header);
}

bool IntroPage::on_set_active() {
  // The box is the reverse of show_intro, and on_wizard_next turns it back.
  set_check(IDC_INTRO_CHECK, wizard_.show_intro ? 0 : 1);
  set_font(IDC_INTRO_TITLE, ui::FontHint::Title);
  Buttons(ui::PSWIZB_NEXT);
  return true;
}

int IntroPage::on_wizard_next() {
  wizard_.show_intro = check_state(IDC_INTRO_CHECK) == 0;
  return WizardPage::on_wizard_next();
}

}  // namespace frvnumplandlgs
