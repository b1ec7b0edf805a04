// The telephone-book file: one entry per line, eight fields (name, destination number, type,
// access code, group, speed-dial number, line access, type of call) separated by the list
// separator. A field holding the separator, a double quote or a line end is written between
// double quotes (a quote inside doubled) and read back unchanged. The reader works on text only,
// with the display-text converters handed in, so that it can be fed anything (the fuzz target
// does).
#pragma once

#include <telvoidl/telvo.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace frvdirectory {

// The words of the import's log: English unless the user-interface language's are given
// ("%1" and "%2" stand for the inserts).
struct BookLogTexts {
  std::string error_in_line = "Error in line %1: %2";
  std::string cannot_load = "cannot load file: %1";
  std::string no_name = "no name";
  std::string quoted_name = "name must not start with a quote character";
  std::string no_number = "no dial number";
  std::string invalid_type = "invalid type: %1";
  std::string invalid_group = "invalid group: %1";
  std::string invalid_protocol = "invalid protocol: %1";
  std::string invalid_talk = "invalid talk: %1";
  // A field longer than its place in the record ("%2" the room) is refused, never cut.
  std::string long_name = "name longer than %2 characters: %1";
  std::string long_number = "dial number longer than %2 characters: %1";
  std::string long_code = "access code longer than %2 characters: %1";
  std::string long_speed_dial = "speed-dial number longer than %2 characters: %1";
  // A file's second line under the key of an earlier one ("%2" that line's number): the book
  // keeps one entry per key, so the later line would replace the earlier one.
  std::string same_speed_dial = "speed-dial number %1 is already given in line %2";
  std::string same_number = "dial number %1 is already given in line %2";
};
// `pattern` with "%1" (and "%2") replaced by `first` (and `second`).
std::string LogText(std::string pattern, const std::string& first, const std::string& second = {});

// The display texts of the user-interface language. A null converter converts nothing (the
// reader then knows only its built-in words, the writer writes empty fields).
struct BookTexts {
  BookLogTexts log;
  vs_tbetype_t (*type_from)(const char*) = nullptr;  // 0 when not converted
  vs_kwgrp_t (*group_from)(const char*) = nullptr;   // 255 when not converted
  vs_tbeprot_t (*prot_from)(const char*) = nullptr;  // 0 when not converted
  vs_tbetalk_t (*talk_from)(const char*) = nullptr;  // 0 when not converted
  char* (*type_text)(char*, size_t, vs_tbetype_t) = nullptr;
  char* (*group_text)(char*, size_t, vs_kwgrp_t) = nullptr;
  char* (*prot_text)(char*, size_t, vs_tbeprot_t) = nullptr;
  char* (*talk_text)(char*, size_t, vs_tbetalk_t) = nullptr;
};

// The separator for a locale whose decimal point is `decimal_point`: ";" after a decimal comma,
// else ",".
char BookSeparator(char decimal_point);
// The separator of the user's locale.
char UserBookSeparator();

// The key the book finds an entry by: the number of an internal or text entry, else the
// speed-dial number when it has one, else the destination as dialled (the access code and the
// number). Two entries of one key are one entry of the book.
std::string BookKey(const vs_tbeinfo_t& entry);

// One line of `entry`, ended by "\r\n". Every field is written whatever the mask says; a missing
// number field is written from the value 0.
std::string FormatBookLine(const vs_tbeinfo_t& entry, char separator, const BookTexts& texts);

// Reads one line (without its line end) into `entry`: nothing when accepted, else the error text
// of the first failing field.
std::optional<std::string> ParseBookLine(std::string_view line, char separator, const BookTexts& texts,
                                         vs_tbeinfo_t& entry);

// Reads a whole file's text a few lines at a time, so that a page can show progress and stop at
// once. Empty lines are skipped and counted neither as loaded nor as refused; line numbers in the
// log are those of the file (a quoted line end continues the line). A line under the key of an
// earlier loaded line is refused, naming that line.
class BookLoader {
 public:
  BookLoader(std::string text, char separator, BookTexts texts)
      : text_(std::move(text)), separator_(separator), texts_(texts) {}
  // Reads up to `lines` more lines; true once the text has been read to its end.
  bool Step(unsigned lines);
  bool done() const { return pos_ >= text_.size(); }
  // Logs a failure that ended the reading at the current line ("cannot load file: ...").
  void Fail(const std::string& reason);

  const std::vector<vs_tbeinfo_t>& entries() const { return entries_; }
  std::vector<vs_tbeinfo_t>& entries() { return entries_; }
  unsigned errors() const { return errors_; }
  unsigned line() const { return line_; }
  const std::string& log() const { return log_; }

 private:
  std::string text_;
  char separator_;
  BookTexts texts_;
  size_t pos_ = 0;
  unsigned line_ = 0;
  unsigned errors_ = 0;
  std::vector<vs_tbeinfo_t> entries_;
  std::unordered_map<std::string, unsigned> keyed_;  // the key of each loaded line -> its line
  std::string log_;
};

// Reads the file at `path` whole; on failure nothing and `reason` holds the system's message.
std::optional<std::string> ReadBookFile(const std::string& path, std::string& reason);

// `path` with ".csv" added when it has no extension.
std::string WithBookExtension(const std::string& path);

}  // namespace frvdirectory
