// The LCR import file: text lines of blank-separated tokens (LH holidays, LP providers, LZ
// traffic areas with their dial prefixes, LR the time table), read as a whole before anything is
// written, so that a file with an error changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frvcheaproute {

// Field widths of the service records, terminator included.
inline constexpr size_t kPrefixField = 25;
inline constexpr size_t kProviderNameField = 25;
inline constexpr size_t kAreaNameField = 17;

inline constexpr uint32_t kWeekdays = 0x1F;   // Monday to Friday
inline constexpr uint32_t kWeekend = 0xE0;    // Saturday, Sunday and bit 7
inline constexpr int kNoProvider = 255;       // LR: the default provider

struct LcrProvider {
  int number = 0;  // the file's own number, which LR lines refer to
  std::string prefix, name;
};

struct LcrArea {
  int number = 0;
  std::string prefix, name;
};

// One time-table entry. `area` is the file number of an area an earlier LZ line defined (none:
// area 0); a provider slot holds the file number of a provider an earlier LP line defined, or
// none for the default provider.
struct LcrTime {
  std::optional<int> area;
  uint32_t days = 0;
  uint32_t time = 0;  // seconds after midnight
  std::optional<int> providers[3];
};

struct LcrFile {
  std::vector<uint32_t> holidays;  // encoded as HolidayDate does
  std::vector<LcrProvider> providers;
  std::vector<LcrArea> areas;
  std::vector<LcrTime> times;
};

enum class LcrError { None, BadDate, LongPrefix, LongName, BadHour };

struct LcrParse {
  LcrFile file;
  LcrError error = LcrError::None;
  size_t line = 0;      // 1-based line of the error
  std::string token;    // the token it was found in
  bool ok() const { return error == LcrError::None; }
};

// Reads the whole text; the first error stops the reading and names its line.
LcrParse ParseLcrFile(std::string_view text);

// The stored form of a holiday: 00:00:00 local time of the day with daylight saving time marked
// off, as seconds since 1970 in 32 bits. Nothing for a day that does not exist or cannot be held.
std::optional<uint32_t> HolidayDate(int day, int month, int year);

// Day, month and four-digit year of a stored holiday (local time); nothing when it cannot be
// converted.
struct Day {
  int day = 0, month = 0, year = 0;
};
std::optional<Day> HolidayDay(uint32_t stored);
// "DD.MM.YYYY"; "00.00.0000" when the value cannot be converted.
std::string HolidayText(uint32_t stored);

}  // namespace frvcheaproute
