/*
 * Turns the text of an import file into an LcrParse and converts holidays between calendar days
 * and stored 32-bit seconds. ParseLcrFile cuts the text at line feeds and hands each piece, line
 * feed included, to one Reader, which picks a handler by the first two characters and appends to
 * its result. Order in the file matters: an LR line can refer only to provider and area numbers
 * already read, because the Reader collects them as it goes. The first handler that returns false
 * ends the reading; the collected data is then emptied, while the error, its line and its token
 * stay.
 */
#include "lcr_file.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <map>

namespace frvcheaproute {

namespace {

// A match anywhere in the token counts, not just at its front; the handlers also use it to spot
// the token that carries the line feed.
bool has(std::string_view token, char letter) { return token.find(letter) != std::string_view::npos; }

// The token's value: everything from its second character on.
std::string_view value_of(std::string_view token) { return token.size() > 1 ? token.substr(1) : std::string_view{}; }

// The conventions of atoi: leading blanks, a sign, the leading digits; 0 when there are none.
int number_of(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  // One sign at most is consumed, so "+-5" finds no digit and gives 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long n = 0;
  // Once n has ten digits the rest are passed over, so a long run of digits cannot overflow the
  // long long.
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    if (n < 1000000000LL) n = n * 10 + (text[i] - '0');
  return static_cast<int>(negative ? -n : n);
}

// A prefix or name as stored: the line's end does not belong to it, a bar stands for a blank.
std::string text_of(std::string_view value, bool bars) {
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.remove_suffix(1);
  std::string out(value);
  // Blanks separate tokens, so a name can hold one only as a bar: "|Carrier|One" becomes " Carrier
  // One".
  if (bars)
    for (char& c : out)
      if (c == '|') c = ' ';
  return out;
}

// Two blanks in a row give an empty token. In "LH d241299 \n" the line feed becomes a token of its
// own, which is what lets the date before it be read.
std::vector<std::string_view> tokens_of(std::string_view line) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    const size_t blank = line.find(' ', start);
    if (blank == std::string_view::npos) {
      if (start < line.size()) out.push_back(line.substr(start));
      return out;
    }
    out.push_back(line.substr(start, blank - start));
    start = blank + 1;
  }
}

class Reader {
 public:
  LcrParse result;

  // False when the line holds an error (result says which).
  bool line(std::string_view text, size_t number) {
    line_ = number;
    const std::vector<std::string_view> t = tokens_of(text);
    // A bare "LP" has nothing to read and is skipped, as is a line of unknown type below; neither
    // is an error.
    if (t.size() < 2 || t[0].size() < 2) return true;
    const std::string_view type = t[0].substr(0, 2);
    if (type == "LH") return holidays(t);
    if (type == "LP") return providers(t);
    if (type == "LZ") return areas(t);
    if (type == "LR") return times(t);
    return true;
  }

 private:
  bool fail(LcrError error, std::string_view token) {
    result.error = error;
    result.line = line_;
    result.token = text_of(token, false);
    return false;
  }

  bool holidays(const std::vector<std::string_view>& t) {
    for (size_t i = 1; i < t.size(); ++i) {
      // A token that carries the line feed ends the line unread, even if it holds a date.
      if (has(t[i], '\n') || !has(t[i], 'd')) break;
      const std::string_view v = value_of(t[i]);
      for (size_t k = 0; k < 6; ++k)
        if (k >= v.size() || !std::isdigit(static_cast<unsigned char>(v[k]))) return fail(LcrError::BadDate, t[i]);
      const int day = number_of(v.substr(0, 2)), month = number_of(v.substr(2, 2)), yy = number_of(v.substr(4, 2));
      // Two-digit years split at 70: 69 becomes 2069, 70 becomes 1970.
      const std::optional<uint32_t> date = HolidayDate(day, month, yy < 70 ? 2000 + yy : 1900 + yy);
      if (!date) return fail(LcrError::BadDate, t[i]);
      result.file.holidays.push_back(*date);
    }
    return true;
  }

  // The groups of an LP or LZ line: number (letter `key`), e prefix, s name.
  template <class Add>
  bool groups(const std::vector<std::string_view>& t, char key, size_t name_field, Add&& add) {
    size_t i = 1;
    while (i < t.size()) {
      if (has(t[i], '\n') || !has(t[i], key)) break;
      const int number = number_of(value_of(t[i]));
      if (++i >= t.size() || !has(t[i], 'e')) break;
      const std::string_view prefix_token = t[i];
      if (++i >= t.size()) break;  // the line ends before the name: nothing
      // In "p1 e01 p2 e02 sB" group 1 has no name and is dropped, and p2 is looked at again as a
      // key.
      if (!has(t[i], 's')) continue;  // nothing; this token starts the next group
      const std::string prefix = text_of(value_of(prefix_token), false);
      const std::string name = text_of(value_of(t[i]), true);
      // The field width counts the terminator, so 24 characters are the longest prefix that fits.
      if (prefix.size() >= kPrefixField) return fail(LcrError::LongPrefix, prefix_token);
      if (name.size() >= name_field) return fail(LcrError::LongName, t[i]);
      add(number, prefix, name);
      ++i;
    }
    return true;
  }

  bool providers(const std::vector<std::string_view>& t) {
    return groups(t, 'p', kProviderNameField, [&](int number, const std::string& prefix, const std::string& name) {
      result.file.providers.push_back({number, prefix, name});
      providers_[number] = true;
    });
  }

  bool areas(const std::vector<std::string_view>& t) {
    return groups(t, 'k', kAreaNameField, [&](int number, const std::string& prefix, const std::string& name) {
      result.file.areas.push_back({number, prefix, name});
      areas_[number] = true;
    });
  }

  bool times(const std::vector<std::string_view>& t) {
    std::optional<int> area;  // the line's area so far: none gives area 0
    size_t i = 1;
    while (i < t.size()) {
      if (has(t[i], '\n') || !has(t[i], 'b')) return true;
      const uint32_t days = number_of(value_of(t[i])) == 0 ? kWeekdays : kWeekend;
      if (++i >= t.size() || !has(t[i], 'k')) return true;
      const int number = number_of(value_of(t[i]));
      // In "b0 k5 h8 b1 k9 h10" with 9 undefined, the second group still goes to area 5.
      if (areas_.count(number)) area = number;  // an area no LZ line defined keeps the line's area
      if (++i >= t.size()) return true;
      while (i < t.size() && !has(t[i], 'b')) {
        if (!has(t[i], 'h')) return true;  // neither a group, a time nor a provider: the line ends
        const int hour = number_of(value_of(t[i]));
        if (hour < 0 || hour > 23) return fail(LcrError::BadHour, t[i]);
        LcrTime entry;
        entry.area = area;
        entry.days = days;
        entry.time = static_cast<uint32_t>(hour) * 3600;
        size_t slot = 0;
        for (++i; i < t.size() && has(t[i], 'p') && !has(t[i], 'h') && !has(t[i], 'b'); ++i, ++slot) {
          const int provider = number_of(value_of(t[i]));
          // The slot advances for unknown and default providers too, so "p255 p2" leaves slot 0
          // empty and puts 2 in slot 1; a fourth provider is ignored.
          if (slot < 3 && provider != kNoProvider && providers_.count(provider)) entry.providers[slot] = provider;
        }
        result.file.times.push_back(entry);
      }
    }
    return true;
  }

  size_t line_ = 0;
  std::map<int, bool> providers_, areas_;  // file numbers defined so far
};

}  // namespace

LcrParse ParseLcrFile(std::string_view text) {
  Reader reader;
  size_t number = 0;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    const size_t stop = end == std::string_view::npos ? text.size() : end + 1;
    // Empty and skipped lines are counted too, so the reported number matches the file's own
    // lines.
    if (!reader.line(text.substr(start, stop - start), ++number)) {
      reader.result.file = {};
      return reader.result;
    }
    start = stop;
  }
  return reader.result;
}

std::optional<uint32_t> HolidayDate(int day, int month, int year) {
  // The last 32-bit second falls early in 2106, so 2105 is the last year that fits whole.
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1970 || year > 2105) return std::nullopt;
  std::tm tm{};
  tm.tm_mday = day;
  tm.tm_mon = month - 1;
  tm.tm_year = year - 1900;
  // Where summer time applies, mktime moves such a date to 01:00 of the same day, so the day check
  // below still holds.
  tm.tm_isdst = 0;
  const std::time_t t = std::mktime(&tm);
  // East of Greenwich, midnight on 1 January 1970 lies before the epoch and is refused here.
  if (t == static_cast<std::time_t>(-1) || t < 0 || t > static_cast<std::time_t>(UINT32_MAX)) return std::nullopt;
  // A day the month does not have (31 April) comes back as another day.
  if (tm.tm_mday != day || tm.tm_mon != month - 1 || tm.tm_year != year - 1900) return std::nullopt;
  return static_cast<uint32_t>(t);
}

std::optional<Day> HolidayDay(uint32_t stored) {
  const std::time_t t = static_cast<std::time_t>(stored);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return std::nullopt;
  return Day{tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900};
}

std::string HolidayText(uint32_t stored) {
  const Day d = HolidayDay(stored).value_or(Day{});
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d", d.day, d.month, d.year);
  return text;
}

}  // namespace frvcheaproute
