// Small helpers the pages and dialogs of this module share.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include <telvoidl/telvo.h>

#include "ferovan/folder_icons.h"
#include "frvbundledlg/module.h"
#include "frvtools/converters.h"
#include "frvtools/record_text.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace frvbundledlg {

inline platform::ui::ResourceRef Res() { return platform::ui::ResourceRef{&module_resources()}; }
inline std::string Str(int id) { return platform::ui::load_string(Res(), id); }

// String `id` of this module with its inserts filled.
template <class... Inserts>
std::string Format(int id, const Inserts&... inserts) {
  platform::ui::ModuleScope scope(module_resources());
  char text[1024] = {};
  Ferovan::FormatResourceString(text, sizeof text, id, inserts...);
  return text;
}

inline int Message(platform::ui::Handle owner, const std::string& text, int caption, unsigned mb) {
  return platform::ui::message_box(owner, text, Str(caption), mb);
}

// A fixed character field as text (up to its first NUL), and back (at most N bytes, zero-filled).
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}
template <size_t N>
void StoreText(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N));
}

// Check states of three-valued fields: 1 on, 0 off, anything else indeterminate; and back.
inline int CheckOf(int32_t v) { return v == 1 ? 1 : v == 0 ? 0 : 2; }
inline vs_tristate_t TristateOf(int check) {
  return check == 1 ? VS_TRISTATE_ON : check == 2 ? VS_TRISTATE_INDETERMINATE : VS_TRISTATE_OFF;
}

constexpr int IDS_TITLE = 101, IDS_HEADER = 102, IDS_NO_ID = 105, IDS_FATAL = 118, IDS_DIALOG_ERROR = 131,
              IDS_INTERNAL_ERROR = 132, IDS_NOTE = 141;
constexpr int IDC_HEADER = 223, IDC_ICON = 1000;
constexpr int ICON_PAGE = 204;

}  // namespace frvbundledlg
