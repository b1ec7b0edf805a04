// Small helpers the pages of the line wizard share.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/com/runtime.h"
#include "ui/resources.h"
#include "wizard.h"

namespace frvlineassist {

inline platform::ui::ResourceRef Module() { return platform::ui::ResourceRef{&module_resources()}; }
inline std::string Str(int id) { return platform::ui::load_string(Module(), id); }

// The display text of an enumeration value through one of the generated text functions.
template <class T>
std::string TextOf(char* (*to_text)(char*, size_t, T), T value) {
  char buffer[256] = {};
  to_text(buffer, sizeof buffer, value);
  return buffer;
}

// At most N characters of `text`, NUL-filled (not terminated when the text fills the field).
template <size_t N>
void StoreText(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N));
}

}  // namespace frvlineassist
