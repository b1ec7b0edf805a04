#include "book_store.h"

#include "directory.h"
#include "frvtools/enumtexts.h"
#include "ui/resources.h"

namespace frvdirectory {

BookTexts UserBookTexts() {
  BookTexts t;
  const platform::ui::ResourceRef module{&module_resources()};
  BookLogTexts& log = t.log;
  const std::pair<std::string*, int> words[] = {
      {&log.error_in_line, 250}, {&log.cannot_load, 251}, {&log.no_name, 252}, {&log.quoted_name, 253}, {&log.no_number, 254}, {&log.invalid_type, 255}, {&log.invalid_group, 256}, {&log.invalid_protocol, 257}, {&log.invalid_talk, 258}};
  for (const auto& [text, id] : words) {
    std::string loaded = platform::ui::load_string(module, id);
    if (!loaded.empty()) *text = std::move(loaded);
  }
  t.type_from = FrvGetTbeTypeFromString;
  t.group_from = FrvGetKwgrpFromString;
  t.prot_from = FrvGetTbeProtFromString;
  t.talk_from = FrvGetTbeTalkFromString;
  t.type_text = FrvGetStringFromTbeType;
  t.group_text = FrvGetStringFromKwgrp;
  t.prot_text = FrvGetStringFromTbeProt;
  t.talk_text = FrvGetStringFromTbeTalk;
  return t;
}

platform::AtomicWriteStatus WriteBookFile(const std::string& path, std::span<const vs_tbeinfo_t> entries,
                                          char separator, const BookTexts& texts, mode_t mode) {
  std::string text;
  for (const vs_tbeinfo_t& e : entries) text += FormatBookLine(e, separator, texts);
  return platform::write_file_atomically(path, text, mode);
}

}  // namespace frvdirectory
