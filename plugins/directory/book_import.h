// The import of loaded entries into the system's book, a few at a time. The book is read first:
// an entry it already holds as the line gives it is left alone, one it holds under the same key
// (number, speed-dial number) with other fields is changed (the log names what it was), any other
// is added; each by its own call (whole or not at all) and its outcome logged. The calls' writes
// are made durable in groups (one commit a second, and at the end) where the service offers
// write groups. The log holds only what a commit has kept: after a crash it ends where the
// import's kept part ends.
#pragma once

#include <telvoidl/telvo_interfaces.h>

#include <chrono>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace frvdirectory {

// The import's log words (%1 the entry's name, the error's words or a count), in the reader's
// language.
struct BookImportWords {
  std::string added_line = "%1: added";
  std::string already_line = "%1: already in the book";
  std::string changed_line = "%1: changed (was %2)";  // %2 the entry's name and number before
  std::string refused_line = "%1: refused: %2";
  // What a line the system refused to add lacks, told after the system's words.
  std::string needs_type = "no type given";
  std::string needs_speed_dial = "an external entry needs a speed-dial number";
  std::string needs_access_code = "an external entry needs an access code";
  std::string error = "ERROR: %1";
  std::string finished = "Import finished:";
  std::string added = "%1 entries added";
  std::string already = "%1 entries already in the book";
  std::string changed = "%1 entries changed";
  std::string rejected = "%1 entries rejected";
  std::string not_saved = "the last %1 entries were not saved";
  // The same counts when they are one.
  std::string added_one = "%1 entry added";
  std::string already_one = "%1 entry already in the book";
  std::string changed_one = "%1 entry changed";
  std::string rejected_one = "%1 entry rejected";
  std::string not_saved_one = "the last entry was not saved";
};

class BookImport {
 public:
  using Clock = std::chrono::steady_clock;
  // Words for a failed call (its error object read on the calling thread).
  using ErrorText = std::function<std::string(platform::com::HRESULT)>;

  using Words = BookImportWords;

  // `telvo`: the service of an open session; `group`: its write groups, or null (each call then
  // commits on its own).
  BookImport(telvo::ITelvo* telvo, telvo::ITelvoWriteGroup* group, std::vector<vs_tbeinfo_t> entries,
             ErrorText error_text, Words words = {}, Clock::duration group_time = std::chrono::seconds(1));
  ~BookImport();
  BookImport(const BookImport&) = delete;
  BookImport& operator=(const BookImport&) = delete;

  // Adds entries until `until` (at least one); true once every entry was tried and the last
  // group kept, the summary logged.
  bool Step(Clock::time_point until);

  // What is kept: the answers of every entry up to the last commit, and at the end the summary.
  const std::string& log() const { return log_; }
  // Called with each part of the log a commit has just kept.
  std::function<void(const std::string&)> on_kept;
  // Reads the book the entries are compared with, a batch at a time, before the first entry (a
  // service error thrown as a ComError ends the import in words). None: the book is empty.
  using BookReader = std::function<void(telvo::ITelvo*, const std::function<void(std::span<const vs_tbeinfo_t>)>&)>;
  BookReader read_book;

  size_t done() const { return next_; }
  unsigned added() const { return added_; }
  unsigned already() const { return already_; }
  unsigned changed() const { return changed_; }
  unsigned errors() const { return errors_; }
  bool finished() const { return finished_; }

 private:
  // Ends the open group; false (logged) when its commit failed.
  bool Keep();
  void Finish();
  // Reads the book the entries are compared with; false (logged) when it cannot be read.
  bool ReadHeld();
  // Adds, changes or leaves `entry` as the book holds it; its log line goes to pending_.
  void Take(const vs_tbeinfo_t& entry);

  telvo::ITelvo* telvo_;
  telvo::ITelvoWriteGroup* group_;
  std::vector<vs_tbeinfo_t> entries_;
  ErrorText error_text_;
  Words words_;
  Clock::duration group_time_;
  bool grouping_ = false;
  Clock::time_point group_began_{};
  unsigned group_added_ = 0, group_changed_ = 0;  // the open group's writes
  size_t next_ = 0;
  unsigned added_ = 0, already_ = 0, changed_ = 0, errors_ = 0;
  bool finished_ = false, read_ = false;
  std::unordered_map<std::string, std::vector<vs_tbeinfo_t>> held_;  // the book's entries by key
  std::string pending_, log_;
};

}  // namespace frvdirectory
