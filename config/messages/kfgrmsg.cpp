#include "kfgrmsg/kfgrmsg.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "kfgrmsg/test_support.h"
#include "platform/language.h"

namespace kfgrmsg {
namespace {

struct CatalogueRow {
  const char* text[3];  // English, German, French
};
struct FieldWord {
  const char* word;     // as the routines give it
  const char* text[3];  // English, German, French
};

#include "catalogue_table.inc"

thread_local std::optional<Language> t_language;

// The process's language as a catalogue variant.
Language process_variant() {
  switch (platform::process_language()) {
    case platform::Language::German: return Language::German;
    case platform::Language::French: return Language::French;
    default: return Language::English;
  }
}

// Length of the longest prefix of `s` (at most `max` bytes) that ends on a character boundary.
size_t whole_characters(const char* s, size_t len, size_t max) {
  if (len <= max) return len;
  size_t cut = max;
  // Step back over continuation bytes to the lead byte of the character that was cut.
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

}  // namespace

Language thread_language() { return t_language ? *t_language : process_variant(); }

const char* catalogue_text(uint32_t id, Language lang) {
  if (id > kMaxId) return nullptr;
  const CatalogueRow& row = kCatalogue[id];
  const char* t = nullptr;
  if (lang == Language::German) t = row.text[1];
  if (lang == Language::French) t = row.text[2];
  return t ? t : row.text[0];
}

std::string field_text(std::string_view insert, Language lang) {
  // A word with a number after it ("firm 5") is looked up without the number.
  std::string_view word = insert, number;
  const size_t blank = insert.find_last_of(' ');
  if (blank != std::string_view::npos && blank + 1 < insert.size() &&
      insert.find_first_not_of("0123456789", blank + 1) == std::string_view::npos) {
    word = insert.substr(0, blank);
    number = insert.substr(blank);
  }
  const int column = lang == Language::German ? 1 : lang == Language::French ? 2
                                                                             : 0;
  for (const FieldWord& f : kFieldWords)
    if (*f.word && word == f.word) return std::string(f.text[column]) + std::string(number);
  return std::string(insert);
}

namespace testing {
void set_thread_language(std::optional<Language> lang) { t_language = lang; }
void reset_kfgrmsg_state() { t_language.reset(); }
}  // namespace testing

}  // namespace kfgrmsg

extern "C" int32_t KfgrLoadString(uint32_t id, char* buffer, int32_t size) {
  if (!buffer || size < 1) return 0;
  const char* text = kfgrmsg::catalogue_text(id, kfgrmsg::thread_language());
  if (!text) {
    buffer[0] = '\0';
    return 0;
  }
  size_t n = kfgrmsg::whole_characters(text, std::strlen(text), static_cast<size_t>(size) - 1);
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return static_cast<int32_t>(n);
}
