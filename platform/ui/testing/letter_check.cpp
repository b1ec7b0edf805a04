// The captions a person reaches by a letter and that carry none.
#include "ui/letter_check.h"

#include <algorithm>
#include <cctype>
#include <span>
#include <string_view>

#include "ui/access_letters.h"
#include "ui/window.h"

namespace platform::ui {

namespace {

bool is_input(Kind k) {
  return k == Kind::Edit || k == Kind::DropList || k == Kind::ComboBox || k == Kind::IpAddress ||
         k == Kind::DateTime || k == Kind::ListView || k == Kind::Grid || k == Kind::Tree || k == Kind::ListBox;
}

// The caption as shown: single '&' marks dropped, a trailing one too; "&&" is a '&'.
std::string shown(std::string_view caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += caption[i];
  }
  return out;
}

bool ends_with_colon(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return !text.empty() && text.back() == ':';
}

// Whether the label at `i` names a field: the control after it, or for a grid row's label ending
// with ':' before column headings without letters, the first field after the headings.
bool names_field(std::span<const ControlRes> controls, size_t i) {
  if (i + 1 < controls.size() && is_input(controls[i + 1].kind)) return true;
  if (!ends_with_colon(controls[i].text.en) || i + 1 >= controls.size() || !access_letter(controls[i + 1].text.en).empty())
    return false;
  size_t j = i + 1;
  while (j < controls.size() && controls[j].kind == Kind::Static && !(controls[j].style & kStyleMultiline) &&
         !ends_with_colon(controls[j].text.en))
    ++j;
  return j > i + 1 && j < controls.size() && is_input(controls[j].kind);
}

bool takes_letter(std::span<const ControlRes> controls, size_t i) {
  const ControlRes& c = controls[i];
  if ((c.style & kStyleHidden) || std::string_view(c.text.en).find_first_not_of(' ') == std::string_view::npos) return false;
  if (c.kind == Kind::Check || c.kind == Kind::Radio || c.kind == Kind::Button) return true;
  return c.kind == Kind::Static && !(c.style & kStyleMultiline) && names_field(controls, i);
}

}  // namespace

std::vector<std::string> captions_without_letters(const ModuleResources& module, Lang lang) {
  std::vector<std::string> out;
  for (const DialogRes& d : module.dialogs) {
    const auto controls = module.controls_of(d.id);
    std::vector<size_t> takers;
    for (size_t i = 0; i < controls.size(); ++i)
      if (takes_letter(controls, i)) takers.push_back(i);
    for (size_t i : takers) {
      const std::string caption = controls[i].text.in(lang);
      if (!access_letter(caption).empty()) continue;
      // A form's rows repeat their captions ("No.:", "Delete"), and a button of signs alone
      // ("...") may go without.
      const auto same = std::count_if(takers.begin(), takers.end(),
                                      [&](size_t o) { return shown(controls[o].text.in(lang)) == shown(caption); });
      const bool signs = controls[i].kind != Kind::Static &&
                         std::none_of(caption.begin(), caption.end(), [](char ch) {
                           return std::isalnum(static_cast<unsigned char>(ch)) || (ch & 0x80);
                         });
      if (same > 1 || signs) continue;
      out.push_back(std::to_string(d.id) + "/" + std::to_string(controls[i].id) + ": " + shown(caption));
    }
  }
  return out;
}

}  // namespace platform::ui
