// The personal telephone-book pages below "/um/users": the entry list with its search field and
// letter index, the add, change and delete forms with their targets, and the import and export
// of a whole book as ";"-separated text. At the own-data level a user reaches only his own book.
#pragma once

#include <cstdint>
#include <string>

#include "httpkit/server.h"
#include "web/dispatch.h"

namespace web {

// The largest exchange file an import reads: a book of the most entries a system can allow
// (65535), each on a line of the most characters the import looks at (511) with its line end.
constexpr uint64_t kPhonebookFileMax = uint64_t(65535) * 513;

void register_phonebook_pages(httpkit::HandlerChain& chain, const SessionSeams& seams);

// The number of entries in the book of `uid` (0 when the search cannot begin).
uint32_t perstb_count_entries(uint32_t uid);

// The exchange file's form of a field: a text that a spreadsheet would take for a formula (first
// character = + - @ TAB CR, or "'" itself) gets a leading "'"; the import takes that "'" away again.
std::string phonebook_csv_guard(const std::string& field);
std::string phonebook_csv_unguard(const std::string& field);

// One line of an exchange file (without its line end) split into its six fields; false when the
// line has fewer than six fields or a field is longer than its maximum (16, 16, 67, 67, 67, 67
// characters after the guard is taken away). Text after the sixth field is ignored.
bool phonebook_csv_split(const std::string& line, std::string fields[6]);

}  // namespace web
