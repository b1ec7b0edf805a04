// The text of a macro for terminals and events as the telephone system stores it: a head token
// (display text or event) ended by '&', waiting steps ended by '$' and function steps ended by
// '@'. Reading it into the parsed entry with the steps in words, the conversions between the
// stored text and the lines the page edits, the event texts and the codes the step dialogs write.
// Nothing here touches the user interface: texts in words come from MacroString.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace frvmacros {

inline constexpr char kHeadMark = '&';
inline constexpr char kWaitMark = '$';
inline constexpr char kStepMark = '@';

inline constexpr uint32_t kNewMacro = 0xFFFFFFFFu;  // the number of a macro not yet stored
inline constexpr uint32_t kEventBase = 1000;        // record numbers of event macros start here
inline constexpr size_t kWordsLimit = 2560;         // the text in words stays below this
inline constexpr size_t kLabelLength = 24;
inline constexpr size_t kDisplayLength = 24;

// A parsed macro. All texts are NUL-terminated and zero-filled, so entries compare byte by byte.
struct EGMakroEntry {
  uint32_t bEvent = 0;  // 0 terminal macro, 1 event macro
  uint32_t nr = 0;      // number within its kind
  char szAnzeige[256] = {};            // display text or event text
  char szCode[512] = {};               // every step token with its mark
  char szText[kWordsLimit] = {};       // every step in words with the step's mark
  char szBezeichnung[kLabelLength + 1] = {};  // label (interface 13 only)
};

bool SameEntry(const EGMakroEntry& a, const EGMakroEntry& b);
// Copies `text` into a fixed field; false (field unchanged) when it does not fit whole.
bool PutField(char* field, size_t size, std::string_view text);
template <size_t N>
bool PutField(char (&field)[N], std::string_view text) {
  return PutField(field, N, text);
}

// The string `id` of the module's table in the user's language (the readings 250-297 and the
// event names 158/159). The plug-in answers from its resources; the fuzz target from its own.
std::string MacroString(int id);

// Parses a record (`text` read up to its first NUL, at most `size` bytes) into `entry`.
bool ParseEGMakro(EGMakroEntry& entry, uint32_t record_nr, const char* text, size_t size);
inline bool ParseEGMakro(EGMakroEntry& entry, uint32_t record_nr, std::string_view text) {
  return ParseEGMakro(entry, record_nr, text.data(), text.size());
}

// Stored code text (or text in words) to edit lines: each step on its own line, CR LF ended.
std::string EGMakroTextToEdit(std::string_view stored);
// Edit lines to stored text of at most `limit` - 1 characters; nothing when it is longer.
std::optional<std::string> EditToEGMakroText(std::string_view edit, size_t limit);

// The event text of an event macro split into its name (string 158/159, or the whole text) and
// the subscriber number (blanks removed; empty for a free event text).
void ParseEGMakroEvent(std::string_view event, std::string& name, std::string& number);
// The event text of a name and a number: "CI:53 0 %4s" for string 158, "CI:53 6 %4s" for 159
// (names compared ignoring case), else the name itself.
std::string FormatEGMakroEvent(std::string_view name, std::string_view number);

// The record text of an entry: the head token with its mark (when not empty), then the code
// text. Nothing when it does not fit a record field of `limit` bytes with its terminator.
std::optional<std::string> EGMakroRecordText(const EGMakroEntry& entry, size_t limit);

// `text` right-aligned in `width` columns ("%4s"); a longer text stands whole.
std::string RightAligned(std::string_view text, size_t width);

// The step codes the step dialogs write (without the step mark; a wait step with its mark).
enum class ForwardOption { Off = 0, Internal = 1, External = 2, Both = 3 };
std::string TrunkStep(std::string_view subscriber, bool raise);
std::string ProtectionStep(std::string_view subscriber, int option);  // 0 off, 1 int, 2 ext, 3 both
std::string ForwardStep(std::string_view subscriber, std::string_view destination, ForwardOption option,
                        int variant, uint32_t version);  // variant 1 now, 2 after time, 3 if busy
std::string MessageStep(std::string_view subscriber, bool set);
std::string MusicStep(std::string_view subscriber);
std::string PagingStep(std::string_view subscriber, int option, std::string_view text);  // 0 delete, 1 normal, 2 alarm, 3 no ring
std::string HuntGroupStep(std::string_view subscriber, bool include);
std::string SumChargeStep(std::string_view subscriber, bool erase);
std::string WaitStep(int seconds);

}  // namespace frvmacros
