/*
 * Turns book entries into separated text lines and back. FormatBookLine writes an entry, quoting
 * fields where needed. For reading, a BookLoader holds the file's text, and its Step cuts out one
 * logical line at a time, has ParseBookLine split and convert it, and refuses a line whose BookKey
 * an earlier line already took. The bits of tbemask tell which fields an entry holds, and writer
 * and parser use the same bits. A refused line leaves its reason in the log and loading goes on
 * with the next.
 */
#include "book_file.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace frvdirectory {
namespace {

constexpr size_t kNameWidth = sizeof(vs_tbename_t::tbename);
constexpr size_t kNumberWidth = sizeof(vs_tbedialnr_t::tbedialnr);
constexpr size_t kCodeWidth = sizeof(vs_tlnrnr_t::tlnrnr);
constexpr size_t kSpeedDialWidth = sizeof(vs_kw_t::kw);
constexpr size_t kFields = 8;

// A text that fills its array has no zero byte after it, so strnlen stops at the width where
// strlen would read on past the field.
std::string Bounded(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// Copies a field that fits its place (the rest zero); a longer one is refused in `pattern`'s words.
std::optional<std::string> Store(char* field, size_t width, std::string_view text, const std::string& pattern) {
  std::memset(field, 0, width);
  // The width counts bytes. A text of exactly `width` bytes is accepted and then has no
  // terminator, which is why fields are read back through Bounded.
  if (text.size() > width) return LogText(pattern, std::string(text), std::to_string(width));
  std::memcpy(field, text.data(), text.size());
  return std::nullopt;
}

bool NeedsQuotes(std::string_view text, char separator) {
  return text.find_first_of(std::string{separator, '"', '\r', '\n'}) != std::string_view::npos;
}

void AppendField(std::string& line, std::string_view text, char separator) {
  if (!NeedsQuotes(text, separator)) {
    line += text;
    return;
  }
  // With the separator ',' the text Smith, "Bo" becomes "Smith, ""Bo""", which Quoted turns back
  // into the same text.
  line += '"';
  for (char c : text) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

template <typename T>
std::string Text(char* (*convert)(char*, size_t, T), T value) {
  if (!convert) return {};
  char text[128] = {};
  const char* made = convert(text, sizeof text, value);
  return made ? Bounded(made, sizeof text) : std::string{};
}

struct Word {
  const char* word;
  unsigned value;
};
constexpr Word kTypeWords[] = {{"extern", 1}, {"external", 1}, {"externe", 1}, {"intern", 2}, {"internal", 2},
                               {"interne", 2}, {"text", 4},    {"other", 8},   {"vpn", 8},     {"alpha", 11}};
constexpr Word kGroupWords[] = {{"all", 254}, {"not", 255}};
// The \xe9 spellings are é as one Latin-1 byte, so a file saved in that encoding matches too.
constexpr Word kProtWords[] = {{"unbegrenzt", 15}, {"unlimited", 15}, {"illimit\xe9", 15}, {"illimité", 15},
                               {"sperre", 255},    {"barring", 255},  {"blocage", 255}};
constexpr Word kTalkWords[] = {{"privat", 1}, {"private", 1}, {"priv\xe9", 1}, {"privé", 1}, {"dienst", 22},
                               {"service", 22}};

std::optional<unsigned> FindWord(std::span<const Word> words, const std::string& field) {
  for (const Word& w : words)
    if (field == w.word) return w.value;
  return std::nullopt;
}

// "0" to "49" without leading zeros.
std::optional<unsigned> GroupNumber(const std::string& field) {
  // The length limit comes first, so the sum below cannot overflow: "7" gives 7, "07" and "123"
  // are refused here, and "50" only by the last check.
  if (field.empty() || field.size() > 2 || (field.size() == 2 && field[0] == '0')) return std::nullopt;
  unsigned n = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n <= 49 ? std::optional<unsigned>(n) : std::nullopt;
}

// A well-formed quoted field at `i`: its text and the position after its closing quote, which is
// the line's end or a separator. Anything else is no quoted field and is read as it stands.
std::optional<size_t> Quoted(std::string_view line, size_t i, char separator, std::string& field) {
  // For the line "a""b",c the scan from 0 gives the field a"b and returns 6, the index of the
  // separator. "a"b has text after its closing quote and gives nothing, so Split takes it
  // literally, quotes included.
  if (i >= line.size() || line[i] != '"') return std::nullopt;
  field.clear();
  for (++i; i < line.size(); ++i) {
    if (line[i] != '"') {
      field += line[i];
    } else if (i + 1 < line.size() && line[i + 1] == '"') {
      field += '"';
      ++i;
    } else {
      ++i;
      if (i < line.size() && line[i] != separator) break;
      return i;
    }
  }
  field.clear();
  return std::nullopt;
}

// Splits a line into its fields. A field that begins with a double quote runs to the closing
// quote ("" inside is one quote); a line ending with a separator has no empty last field.
void Split(std::string_view line, char separator, std::vector<std::string>& fields) {
  fields.clear();
  size_t i = 0;
  // The test is <= so that an empty line still gives one empty field; ParseBookLine reads f[0]
  // without checking the size.
  while (i <= line.size()) {
    std::string field;
    if (auto quoted = Quoted(line, i, separator, field)) {
      i = *quoted;
    } else {
      const size_t end = std::min(line.find(separator, i), line.size());
      field.assign(line.substr(i, end - i));
      i = end;
    }
    field.resize(strnlen(field.c_str(), field.size()));  // the record's texts end at a zero byte
    fields.push_back(std::move(field));
    if (i >= line.size()) break;
    ++i;  // the separator
    // With the separator ',' the line "Bob," gives just Bob, while "Bob,,x" gives three fields,
    // the middle one empty.
    if (i == line.size()) break;
  }
}

}  // namespace

// The first letter keeps the kinds of key apart, so an internal number 123 ("i123") never meets
// the speed dial 123 ("k123"); BookLoader also picks its message by it. Code 0 with number 123 and
// a plain number 0123 both give "d0123" and count as the same entry. The type is read without its
// mask bit, so an entry without a type must not hold a leftover internal or text value.
std::string BookKey(const vs_tbeinfo_t& e) {
  if (e.tbetype == VS_TBETYPE_INTERN || e.tbetype == VS_TBETYPE_TEXT)
    return "i" + Bounded(e.tbedialnr.tbedialnr, kNumberWidth);
  if ((e.tbemask & 0x0020) && e.tbekw.kw[0]) return "k" + Bounded(e.tbekw.kw, kSpeedDialWidth);
  // A destination as dialled: the book may keep a number's leading access code apart from it.
  const std::string code = (e.tbemask & 0x0080) ? Bounded(e.tbebelkz.tlnrnr, kCodeWidth) : std::string{};
  return "d" + code + Bounded(e.tbedialnr.tbedialnr, kNumberWidth);
}

char BookSeparator(char decimal_point) { return decimal_point == ',' ? ';' : ','; }

char UserBookSeparator() {
  const std::lconv* conv = std::localeconv();
  return BookSeparator(conv && conv->decimal_point ? conv->decimal_point[0] : '.');
}

std::string FormatBookLine(const vs_tbeinfo_t& e, char separator, const BookTexts& texts) {
  // A field whose bit is clear becomes zero of its own type. A converter, when given, is still
  // called with it, so the column shows whatever text it has for 0.
  const auto number = [&](unsigned bit, auto value) { return (e.tbemask & bit) ? value : decltype(value){}; };
  std::string line;
  const std::string fields[kFields] = {
      (e.tbemask & 0x0004) ? Bounded(e.tbename.tbename, kNameWidth) : std::string{},
      (e.tbemask & 0x0008) ? Bounded(e.tbedialnr.tbedialnr, kNumberWidth) : std::string{},
      Text(texts.type_text, number(0x0002, e.tbetype)),
      (e.tbemask & 0x0080) ? Bounded(e.tbebelkz.tlnrnr, kCodeWidth) : std::string{},
      Text(texts.group_text, number(0x0040, e.tbekwgrp)),
      (e.tbemask & 0x0020) ? Bounded(e.tbekw.kw, kSpeedDialWidth) : std::string{},
      Text(texts.prot_text, number(0x0200, e.tbeprot)),
      Text(texts.talk_text, number(0x0400, e.tbetalk)),
  };
  for (size_t i = 0; i < kFields; ++i) {
    if (i) line += separator;
    AppendField(line, fields[i], separator);
  }
  line += "\r\n";
  return line;
}

std::string LogText(std::string pattern, const std::string& first, const std::string& second) {
  // One pass over the pattern: an insert that holds "%1" or "%2" itself is never replaced.
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == '1' || pattern[i + 1] == '2')) {
      out += pattern[i + 1] == '1' ? first : second;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

// Checks the fields in column order and stops at the first bad one, so after an error `e` is only
// partly filled. A line may end after any column from the name on; the remaining fields then keep
// zero values and clear mask bits. The coded columns ask the caller's converter first and fall
// back on the built-in words.
std::optional<std::string> ParseBookLine(std::string_view line, char separator, const BookTexts& texts,
                                         vs_tbeinfo_t& e) {
  e = vs_tbeinfo_t{};
  std::vector<std::string> f;
  Split(line, separator, f);
  if (f.size() > kFields) f.resize(kFields);

  if (f[0].empty()) return texts.log.no_name;
  if (f[0][0] == '"') return texts.log.quoted_name;
  if (auto error = Store(e.tbename.tbename, kNameWidth, f[0], texts.log.long_name)) return error;
  e.tbemask |= 0x0004;
  if (f.size() < 2) return std::nullopt;

  if (f[1].empty()) return texts.log.no_number;
  if (auto error = Store(e.tbedialnr.tbedialnr, kNumberWidth, f[1], texts.log.long_number)) return error;
  e.tbemask |= 0x0008;
  if (f.size() < 3) return std::nullopt;

  // An empty type column is accepted as type 0 and still sets bit 0x0002, unlike the empty columns
  // after it, which leave their bits clear.
  unsigned type = 0;
  if (!f[2].empty()) {
    type = texts.type_from ? static_cast<unsigned>(texts.type_from(f[2].c_str())) : 0;
    if (type == 0) {
      const auto word = FindWord(kTypeWords, f[2]);
      if (!word) return LogText(texts.log.invalid_type, f[2]);
      type = *word;
    }
  }
  e.tbetype = static_cast<vs_tbetype_t>(type);
  e.tbemask |= 0x0002;
  if (f.size() < 4) return std::nullopt;

  if (!f[3].empty()) {
    if (auto error = Store(e.tbebelkz.tlnrnr, kCodeWidth, f[3], texts.log.long_code)) return error;
    e.tbemask |= 0x0080;
  }
  if (f.size() < 5) return std::nullopt;

  if (!f[4].empty()) {
    unsigned group = texts.group_from ? static_cast<unsigned>(texts.group_from(f[4].c_str())) : 255;
    // 255 also answers an unknown text: the display text of 255 itself is told apart by comparing.
    if (group == 255 && f[4] != Text(texts.group_text, static_cast<vs_kwgrp_t>(255))) {
      auto word = GroupNumber(f[4]);
      if (!word) word = FindWord(kGroupWords, f[4]);
      if (!word) return LogText(texts.log.invalid_group, f[4]);
      group = *word;
    }
    e.tbekwgrp = static_cast<vs_kwgrp_t>(group);
    e.tbemask |= 0x0040;
  }
  if (f.size() < 6) return std::nullopt;

  if (!f[5].empty()) {
    if (auto error = Store(e.tbekw.kw, kSpeedDialWidth, f[5], texts.log.long_speed_dial)) return error;
    e.tbemask |= 0x0020;
  }
  if (f.size() < 7) return std::nullopt;

  if (!f[6].empty()) {
    unsigned prot = texts.prot_from ? static_cast<unsigned>(texts.prot_from(f[6].c_str())) : 0;
    if (prot == 0) {
      const auto word = FindWord(kProtWords, f[6]);
      if (!word) return LogText(texts.log.invalid_protocol, f[6]);
      prot = *word;
    }
    e.tbeprot = static_cast<vs_tbeprot_t>(prot);
    e.tbemask |= 0x0200;
  }
  if (f.size() < 8) return std::nullopt;

  if (!f[7].empty()) {
    unsigned talk = texts.talk_from ? static_cast<unsigned>(texts.talk_from(f[7].c_str())) : 0;
    if (talk == 0) {
      const auto word = FindWord(kTalkWords, f[7]);
      if (!word) return LogText(texts.log.invalid_talk, f[7]);
      talk = *word;
    }
    e.tbetalk = static_cast<vs_tbetalk_t>(talk);
    e.tbemask |= 0x0400;
  }
  return std::nullopt;
}

// Each call resumes at pos_; `lines` counts logical lines, empty ones included. This scan follows
// quotes only to tell which "\n" belongs to a field, and leaves the splitting to ParseBookLine.
bool BookLoader::Step(unsigned lines) {
  for (unsigned n = 0; n < lines && pos_ < text_.size(); ++n) {
    // One line: to "\n" outside quotes; a "\r" before the "\n" belongs to the line end.
    const size_t start = pos_;
    size_t i = pos_;
    unsigned physical = 1;
    bool quoted = false, field_start = true;
    for (; i < text_.size(); ++i) {
      const char c = text_[i];
      if (quoted) {
        if (c == '"') {
          if (i + 1 < text_.size() && text_[i + 1] == '"')
            ++i;
          else
            quoted = false;
        } else if (c == '\n') {
          ++physical;
        }
        continue;
      }
      if (c == '\n') break;
      // A quote opens a quoted field only as the field's first character; inside other text, as in
      // 5" pipe, it is plain and must not swallow the line end.
      if (c == '"' && field_start) quoted = true;
      field_start = c == separator_;
    }
    if (quoted) {
      // A quote never closed: the line ends at its own line end, so later lines are still read.
      i = std::min(text_.find('\n', start), text_.size());
      physical = 1;
    }
    size_t end = i;
    pos_ = i < text_.size() ? i + 1 : i;
    if (end > start && text_[end - 1] == '\r') --end;
    // A record is numbered by its first physical line: with line_ at 4, a record over two lines is
    // number 5 and leaves line_ at 6.
    const unsigned number = line_ + 1;
    line_ += physical;
    const std::string_view line(text_.data() + start, end - start);
    if (line.empty()) continue;
    vs_tbeinfo_t entry;
    std::optional<std::string> error = ParseBookLine(line, separator_, texts_, entry);
    if (!error) {
      // emplace leaves an existing key alone, so `first` still holds the line number of the entry
      // loaded earlier, and that entry stays. Lines refused by the parser never claim a key.
      const std::string key = BookKey(entry);
      if (const auto [first, fresh] = keyed_.emplace(key, number); !fresh)
        error = key[0] == 'k' ? LogText(texts_.log.same_speed_dial, Bounded(entry.tbekw.kw, kSpeedDialWidth),
                                        std::to_string(first->second))
                              : LogText(texts_.log.same_number, Bounded(entry.tbedialnr.tbedialnr, kNumberWidth),
                                        std::to_string(first->second));
    }
    if (error) {
      log_ += LogText(texts_.log.error_in_line, std::to_string(number), *error) + "\r\n";
      ++errors_;
    } else {
      entries_.push_back(entry);
      log_ += Bounded(entry.tbename.tbename, kNameWidth) + "\r\n";
    }
  }
  return done();
}

// Moving pos_ to the end makes done() true, so later Step calls read nothing; entries loaded so
// far stay. An empty reason stops the reading without a log line.
void BookLoader::Fail(const std::string& reason) {
  if (!reason.empty())
    log_ += LogText(texts_.log.error_in_line, std::to_string(line_), LogText(texts_.log.cannot_load, reason)) + "\r\n";
  pos_ = text_.size();
}

std::optional<std::string> ReadBookFile(const std::string& path, std::string& reason) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    reason = std::strerror(errno);
    return std::nullopt;
  }
  std::ostringstream text;
  // Inserting an empty file sets the fail bit of `text`, not of `in`, so an empty file gives an
  // empty string instead of a failure.
  text << in.rdbuf();
  if (in.bad()) {
    reason = std::strerror(errno ? errno : EIO);
    return std::nullopt;
  }
  return std::move(text).str();
}

// Looks at the last path component only: "book" becomes "book.csv" and "a.b/book" becomes
// "a.b/book.csv", while "book.txt" and even "book." stay as they are.
std::string WithBookExtension(const std::string& path) {
  if (path.empty() || !std::filesystem::path(path).extension().empty()) return path;
  return path + ".csv";
}

}  // namespace frvdirectory
