// The records of the PIN-code application as the folders and pages use them: bounded texts of
// the fixed character fields, the 52- and 64-byte PIN parameters, the call number of the
// application in the record forms of every interface version, the merge of several PIN codes
// into one sheet record and the taking of a sheet record back into each of them.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include <telvoidl/telvo.h>

#include "platform/com/types.h"

namespace frvaccesscodes {

// The text of a fixed character field, read up to its first zero byte or its full width.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}
// Puts the first N bytes of `text` into the field, the rest zero.
template <size_t N>
void SetField(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N));
}

// ---- PIN parameters

// The 52-byte form widened field by field (every `trennen` false) and narrowed back (each
// kind's `trennen` dropped).
vs_apppinpar2_t WidenPinParameters(const vs_apppinpar_t& narrow);
vs_apppinpar_t NarrowPinParameters(const vs_apppinpar2_t& wide);

// The parameters of kind index 0 personal, 1 project, 2 patient; null for another index.
vs_pinpar2_t* KindAt(vs_apppinpar2_t& record, uint32_t index);
const vs_pinpar2_t* KindAt(const vs_apppinpar2_t& record, uint32_t index);
// The kind index of a PIN type (2, 3, 4); -1 for another type.
int KindOfType(uint32_t pintyp);
// The number of digits a PIN code of `pintyp` must have: the kind's `stellen`, 12 for a type
// without parameters.
unsigned DigitsOfType(const vs_apppinpar2_t& record, uint32_t pintyp);

// ---- the application's call number

// The call-number record with the older record it was read from on interface versions 1 and 2
// (its other bytes are written back as read).
struct AppNumber {
  vs_apppinrnr_t record{};
  vs_apppinrnr2_t legacy{};
};

// ---- individual PIN codes

inline constexpr uint32_t kNewPin = 0xFFFFFFFF;
inline constexpr uint32_t kSeveralPins = 0xFFFFFFFE;
inline constexpr uint32_t kNoLimit = 0xFFFFFFFF;
inline constexpr uint32_t kLimitBound = 100000;  // limits from here on mean none
inline constexpr uint32_t kMixed = 2;            // a processing or limit state over differing codes

// A sheet's record with the states of its processing and limit fields.
struct SheetRecord {
  vs_apppincode_t record{};
  uint32_t processing = 0;  // 0 or 1 as `verarbeitung`, kMixed when the codes differ
  uint32_t limit = 0;       // 1 a limit is set, 0 none, kMixed when the codes differ
};

// The sheet record of `codes` (one or more): the first code's values; with several, every field
// that differs among them is emptied (`pinid` kSeveralPins).
SheetRecord MergePinCodes(std::span<const vs_apppincode_t> codes);

// What a taken sheet record makes of one cached code: empty or zero fields of `taken` and
// fields whose state is kMixed leave the code's own values.
vs_apppincode_t TakeIntoCode(const vs_apppincode_t& cached, const SheetRecord& taken);

// Whether the text of a linked number holds only digits, '*' and '#'.
bool ValidLinkNumber(std::string_view text);

// The "No. to link" text of a code: the speed-dial number, or the call number with its owner's
// name and type text.
std::string LinkedText(const vs_apppincode_t& code, const std::string& owner_type_text);

// A limit in the currency of the general charge settings; "" from kLimitBound on.
std::string LimitAmountText(uint32_t limit, const vs_geballg2_t& general);

}  // namespace frvaccesscodes
