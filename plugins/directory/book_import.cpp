#include "book_import.h"

#include "book_file.h"

#include <cstring>
#include <tuple>
#include <utility>

namespace frvdirectory {

namespace com = platform::com;

namespace {

std::string HeldText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// A count in words: the singular's for one, the plural's otherwise.
std::string Counted(const std::string& one, const std::string& many, unsigned count) {
  return LogText(count == 1 ? one : many, std::to_string(count));
}

// The fields the book file carries, as its line writes them (a field the mask lacks is empty or 0).
auto LineFields(const vs_tbeinfo_t& e) {
  const auto text = [&](unsigned bit, const char* field, size_t width) {
    return (e.tbemask & bit) ? HeldText(field, width) : std::string{};
  };
  const auto number = [&](unsigned bit, unsigned value) { return (e.tbemask & bit) ? value : 0u; };
  // The destination as dialled: the access code and the number (the book may keep a number's
  // leading access code apart from it).
  return std::make_tuple(text(0x0004, e.tbename.tbename, sizeof e.tbename.tbename),
                         text(0x0080, e.tbebelkz.tlnrnr, sizeof e.tbebelkz.tlnrnr) +
                             text(0x0008, e.tbedialnr.tbedialnr, sizeof e.tbedialnr.tbedialnr),
                         number(0x0002, e.tbetype), number(0x0040, e.tbekwgrp),
                         text(0x0020, e.tbekw.kw, sizeof e.tbekw.kw), number(0x0200, e.tbeprot),
                         number(0x0400, e.tbetalk));
}

// The fields a line lacks that the book needs for a new entry of its type (none when it lacks
// nothing the system is known to ask for), in `words`, separated by "; ".
std::string MissingForAdd(const vs_tbeinfo_t& e, const BookImportWords& words) {
  if (!(e.tbemask & 0x0002) || e.tbetype == VS_TBETYPE_NONE) return words.needs_type;
  if (e.tbetype != VS_TBETYPE_EXTERN) return {};
  std::string missing;
  if (!(e.tbemask & 0x0020) || !e.tbekw.kw[0]) missing = words.needs_speed_dial;
  if (!(e.tbemask & 0x0080) || !e.tbebelkz.tlnrnr[0])
    missing += (missing.empty() ? "" : "; ") + words.needs_access_code;
  return missing;
}

}  // namespace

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
      // The group's writes are undone: its entries were not added or changed after all.
      const unsigned lost = group_added_ + group_changed_;
      const std::string text = pending_ + "\r\n" + LogText(words_.error, error_text_(hr)) + "\r\n  " +
                               Counted(words_.not_saved_one, words_.not_saved, lost) + "\r\n";
      log_ += text;
      added_ -= group_added_;
      changed_ -= group_changed_;
      group_added_ = group_changed_ = 0;
      ++errors_;
      pending_.clear();
      if (on_kept) on_kept(text);
      return false;
    }
  }
  group_added_ = group_changed_ = 0;
  if (!pending_.empty()) {
    log_ += pending_;
    if (on_kept) on_kept(pending_);
    pending_.clear();
  }
  return true;
}

void BookImport::Finish() {
  finished_ = true;
  const unsigned rejected = static_cast<unsigned>(next_) - added_ - already_ - changed_;
  const std::string summary = words_.finished + "\r\n  " + Counted(words_.added_one, words_.added, added_) +
                              "\r\n  " + Counted(words_.already_one, words_.already, already_) + "\r\n  " +
                              Counted(words_.changed_one, words_.changed, changed_) + "\r\n  " +
                              Counted(words_.rejected_one, words_.rejected, rejected) + "\r\n";
  log_ += summary;
  if (on_kept) on_kept(summary);
}

bool BookImport::ReadHeld() {
  read_ = true;
  if (!read_book) return true;
  try {
    read_book(telvo_, [&](std::span<const vs_tbeinfo_t> batch) {
      for (const vs_tbeinfo_t& e : batch) held_[BookKey(e)].push_back(e);
    });
  } catch (const com::ComError& e) {
    pending_ += LogText(words_.error, error_text_(e.error())) + "\r\n";
    ++errors_;
    return false;
  }
  return true;
}

void BookImport::Take(const vs_tbeinfo_t& line) {
  vs_tbeinfo_t entry = line;
  const std::string name = HeldText(entry.tbename.tbename, sizeof entry.tbename.tbename);
  std::vector<vs_tbeinfo_t>& same_key = held_[BookKey(entry)];
  for (const vs_tbeinfo_t& e : same_key)
    if (LineFields(e) == LineFields(entry)) {
      pending_ += LogText(words_.already_line, name) + "\r\n";
      ++already_;
      return;
    }
  const bool change = !same_key.empty();
  vs_bool_t* done = nullptr;
  const com::HRESULT hr = change ? telvo_->tbeinfo_set(&entry, &done) : telvo_->tbeinfo_add(&entry, &done);
  com::CoTaskMemFree(done);
  if (com::FAILED(hr)) {
    // The system's words name no field: what the line lacks for a new entry is told after them.
    std::string why = error_text_(hr);
    if (const std::string missing = change ? std::string{} : MissingForAdd(entry, words_); !missing.empty())
      why += " (" + missing + ")";
    pending_ += LogText(words_.refused_line, name, why) + "\r\n";
    ++errors_;
    return;
  }
  // A change says which entry it changed and what that entry was.
  std::string was;
  if (change) {
    const vs_tbeinfo_t& held = same_key[0];
    was = HeldText(held.tbename.tbename, sizeof held.tbename.tbename) + ", " +
          ((held.tbemask & 0x0080) ? HeldText(held.tbebelkz.tlnrnr, sizeof held.tbebelkz.tlnrnr) : std::string{}) +
          HeldText(held.tbedialnr.tbedialnr, sizeof held.tbedialnr.tbedialnr);
  }
  same_key.assign(1, line);  // a later line of the same entry compares with this one
  pending_ += (change ? LogText(words_.changed_line, name, was) : LogText(words_.added_line, name)) + "\r\n";
  ++(change ? changed_ : added_);
  ++(change ? group_changed_ : group_added_);
}

bool BookImport::Step(Clock::time_point until) {
  if (finished_) return true;
  if (!read_ && !entries_.empty() && !ReadHeld()) {
    Keep();
    Finish();
    return true;
  }
  do {
    if (next_ >= entries_.size()) break;
    if (group_ && !grouping_) {
      const com::HRESULT hr = group_->BeginWriteGroup();
      if (com::FAILED(hr)) {
        pending_ += LogText(words_.error, error_text_(hr)) + "\r\n";
        ++errors_;
        Keep();
        Finish();
        return true;
      }
      grouping_ = true;
      group_began_ = Clock::now();
    }
    Take(entries_[next_]);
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
