// The message catalogue of the configuration routines: the texts of their status codes in
// German, English and French, handed out as UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

extern "C" {

// Copies the text of catalogue id `id` in the calling thread's language into `buffer`, which
// holds `size` bytes including the terminating NUL. A text that does not fit is cut at the last
// whole character that fits within size - 1 bytes and still terminated. Inserts ("%1!d!") come
// back unexpanded. Returns the number of bytes written before the NUL: 0 when the id has no
// text, or when buffer is null or size is below 1 (nothing is written then).
int32_t KfgrLoadString(uint32_t id, char* buffer, int32_t size);

}

namespace kfgrmsg {

// Platform language identifiers of the three variants.
enum class Language : uint32_t { German = 1031, English = 9, French = 12 };

// The calling thread's language: the test override when set, else the process's language
// (platform/language.h: LC_ALL, LC_MESSAGES, LANG; "de..." German, "fr..." French, else English).
Language thread_language();

// The text of `id` in `lang` (English where the variant has none), or null when the id has no
// text. The text lives for the process.
const char* catalogue_text(uint32_t id, Language lang);

// The field or reason a routine's insert word names ("search mode recall", "firm 5"), in `lang`;
// a word the catalogue does not know comes back as it stands.
std::string field_text(std::string_view insert, Language lang);

}  // namespace kfgrmsg
