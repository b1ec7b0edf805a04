#include "book_import.h"

#include "book_file.h"

#include <cstring>
#include <utility>

namespace frvdirectory {

namespace com = platform::com;

BookImport::BookImport(telvo::ITelvo* telvo, telvo::ITelvoWriteGroup* group, std::vector<vs_tbeinfo_t> entries,
                       ErrorText error_text, Words words, Clock::duration group_time)
    : telvo_(telvo),
      group_(group),
      entries_(std::move(entries)),
      error_text_(std::move(error_text)),
      words_(std::move(words)),
      group_time_(group_time) {}

BookImport::~BookImport() {
  if (grouping_) Keep();
}

bool BookImport::Keep() {
  if (grouping_) {
    grouping_ = false;
    const com::HRESULT hr = group_->EndWriteGroup();
    if (com::FAILED(hr)) {
      // The group's writes are undone: its entries were not added after all.
      const std::string text = pending_ + "\r\n" + LogText(words_.error, error_text_(hr)) + "\r\n  " +
                               LogText(words_.not_saved, std::to_string(group_added_)) + "\r\n";
      log_ += text;
      added_ -= group_added_;
      group_added_ = 0;
      ++errors_;
      pending_.clear();
      if (on_kept) on_kept(text);
      return false;
    }
  }
  group_added_ = 0;
  if (pending_.empty()) return true;
  log_ += pending_;
  if (on_kept) on_kept(pending_);
  pending_.clear();
  return true;
}

void BookImport::Finish() {
  finished_ = true;
  const std::string summary = words_.finished + "\r\n  " + LogText(words_.added, std::to_string(added_)) + "\r\n  " +
                              LogText(words_.rejected, std::to_string(next_ - added_)) + "\r\n";
  log_ += summary;
  if (on_kept) on_kept(summary);
}

bool BookImport::Step(Clock::time_point until) {
  if (finished_) return true;
  do {
    if (next_ >= entries_.size()) break;
    if (group_ && !grouping_) {
      const com::HRESULT hr = group_->BeginWriteGroup();
      if (com::FAILED(hr)) {
        pending_ += "\r\n" + LogText(words_.error, error_text_(hr)) + "\r\n";
        ++errors_;
        Keep();
        Finish();
        return true;
      }
      grouping_ = true;
      group_began_ = Clock::now();
    }
    vs_tbeinfo_t entry = entries_[next_];
    pending_ += LogText(words_.adding, std::string(entry.tbename.tbename, strnlen(entry.tbename.tbename, 17)));
    vs_bool_t* done = nullptr;
    const com::HRESULT hr = telvo_->tbeinfo_add(&entry, &done);
    com::CoTaskMemFree(done);
    if (com::SUCCEEDED(hr)) {
      pending_ += " \r\n";
      ++added_;
      ++group_added_;
    } else {
      pending_ += "\r\n" + LogText(words_.error, error_text_(hr)) + "\r\n";
      ++errors_;
    }
    ++next_;
    if (grouping_ && Clock::now() - group_began_ >= group_time_ && !Keep()) {
      Finish();
      return true;
    }
    if (!group_) Keep();
  } while (Clock::now() < until);
  if (next_ < entries_.size()) return false;
  Keep();
  Finish();
  return true;
}

}  // namespace frvdirectory
