#include "frvtools/texts.h"

#include <cstring>

#include "frvtools/enumtexts.h"
#include "frvtools_res.h"
#include "ui/resources.h"

namespace frvtools {

std::string load_text(uint32_t id) {
  if (id == 0) return {};
  if (const platform::ui::Texts* t = enumtexts::find_texts(id)) return t->in(platform::ui::language());
  if (id > static_cast<uint32_t>(INT32_MAX)) return {};
  return platform::ui::load_string(platform::ui::ResourceRef{&frvtools_resources()}, static_cast<int>(id));
}

char* copy_text(char* out, size_t cch, std::string_view text) {
  if (out == nullptr || cch == 0) return out;
  size_t n = text.size() < cch - 1 ? text.size() : cch - 1;
  // Do not end inside a UTF-8 sequence: step back over continuation bytes of a cut character.
  if (n < text.size()) {
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  if (n > 0) std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return out;
}

}  // namespace frvtools

namespace {

const FRVENUMTEXT* find_row(const FRVENUMTEXT* table, int32_t value) {
  for (const FRVENUMTEXT* row = table; row->nTextId != 0; ++row) {
    if (row->nValue == value) return row;
  }
  return nullptr;
}

}  // namespace

char* FrvGetStringFromEnum(char* out, size_t cch, int32_t value, const FRVENUMTEXT* table,
                           uint32_t fallback_text_id) {
  if (out == nullptr || cch == 0) return out;
  if (const FRVENUMTEXT* row = find_row(table, value)) {
    return frvtools::copy_text(out, cch, frvtools::load_text(row->nTextId));
  }
  if (fallback_text_id == 0) return frvtools::copy_text(out, cch, {});
  std::string text = frvtools::load_text(fallback_text_id);
  if (auto pos = text.find("%1"); pos != std::string::npos) text.replace(pos, 2, std::to_string(value));
  return frvtools::copy_text(out, cch, text);
}

int32_t FrvGetEnumFromString(const char* text, const FRVENUMTEXT* table) {
  const FRVENUMTEXT* row = table;
  if (text != nullptr) {
    const platform::ui::Lang lang = platform::ui::language();
    for (; row->nTextId != 0; ++row) {
      // Table texts are compared in place; only ids outside the tables load a string.
      if (const platform::ui::Texts* t = frvtools::enumtexts::find_texts(row->nTextId)) {
        if (std::strcmp(t->in(lang), text) == 0) return row->nValue;
      } else if (frvtools::load_text(row->nTextId) == text) {
        return row->nValue;
      }
    }
  } else {
    while (row->nTextId != 0) ++row;
  }
  return row->nValue;
}

std::vector<std::string> FrvGetStringsOfEnum(const FRVENUMTEXT* table, bool add_empty) {
  std::vector<std::string> out;
  out.reserve(20);
  if (add_empty) out.emplace_back();
  for (const FRVENUMTEXT* row = table; row->nTextId != 0; ++row) out.push_back(frvtools::load_text(row->nTextId));
  return out;
}
