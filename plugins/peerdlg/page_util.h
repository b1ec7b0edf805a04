// Small helpers the pages and dialogs of this module share.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include <telvoidl/telvo.h>

#include "frvpeerdlg/module.h"
#include "ui/host.h"
#include "ui/resources.h"
#include "ui/window.h"

namespace frvpeerdlg {

inline platform::ui::ResourceRef Res() { return platform::ui::ResourceRef{&module_resources()}; }
inline std::string Str(int id) { return platform::ui::load_string(Res(), id); }

// String `id` with its inserts %1, %2, ... ("%1!u!" as well) replaced by `inserts`.
std::string FormatStr(int id, std::initializer_list<std::string> inserts);
std::string FormatText(std::string text, std::initializer_list<std::string> inserts);

// A message box with string `text` and caption string `caption`.
inline int Message(platform::ui::Handle owner, const std::string& text, int caption, unsigned mb) {
  return platform::ui::message_box(owner, text, Str(caption), mb);
}

// A fixed character field as text (up to its first NUL).
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}
// Stores at most N characters of `text`, NUL-padded.
template <size_t N>
void StoreText(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N));
}

// The number the text starts with (0 when it does not start with digits).
inline long Number(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

// The check state of a three-valued flag: on checked, off unchecked, anything else
// indeterminate; and back.
inline int CheckOf(int32_t tristate) { return tristate == VS_TRISTATE_ON ? 1 : tristate == VS_TRISTATE_OFF ? 0 : 2; }
inline vs_tristate_t TristateOf(int check) {
  return check == 1 ? VS_TRISTATE_ON : check == 2 ? VS_TRISTATE_INDETERMINATE : VS_TRISTATE_OFF;
}

}  // namespace frvpeerdlg
