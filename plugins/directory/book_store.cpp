#include "book_store.h"

#include "frvtools/enumtexts.h"

namespace frvdirectory {

BookTexts UserBookTexts() {
  BookTexts t;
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
