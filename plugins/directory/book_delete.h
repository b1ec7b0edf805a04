// The delete of several book entries in one session, a few at a time: each entry is cleared by
// its own call (whole or not at all), and the calls' writes are made durable in groups (one
// commit a second, and at the end or a stop) where the service offers write groups. The first
// call that fails ends the delete: what a commit kept before it stays deleted.
#pragma once

#include <telvoidl/telvo_interfaces.h>

#include <chrono>
#include <optional>
#include <vector>

#include "frvtools/error.h"

namespace frvdirectory {

class BookDelete {
 public:
  using Clock = std::chrono::steady_clock;

  // `telvo`: the service of an open session; `group`: its write groups, or null (each call then
  // commits on its own). `entries` as listed (each one's key is made here).
  BookDelete(telvo::ITelvo* telvo, telvo::ITelvoWriteGroup* group, std::vector<vs_tbeinfo_t> entries,
             Clock::duration group_time = std::chrono::seconds(1));
  ~BookDelete();  // keeps an open group
  BookDelete(const BookDelete&) = delete;
  BookDelete& operator=(const BookDelete&) = delete;

  // Deletes entries until `until` (at least one); true once the delete has ended (every entry
  // done, or a failure) and its last group kept.
  bool Step(Clock::time_point until);
  // Ends the delete where it is: the open group is kept. True when it was.
  bool Stop();

  size_t total() const { return entries_.size(); }
  // Entries whose clear a commit has kept (or, without groups, that were cleared).
  size_t deleted() const { return kept_; }
  // Entries tried so far.
  size_t done() const { return next_; }
  bool finished() const { return finished_; }
  // The failure that ended the delete (a call's or a commit's, with the error object the
  // service left), nothing when none.
  const std::optional<FrvComError>& failure() const { return failure_; }

 private:
  bool Keep();
  void Fail(platform::com::HRESULT hr);

  telvo::ITelvo* telvo_;
  telvo::ITelvoWriteGroup* group_;
  std::vector<vs_tbeinfo_t> entries_;
  Clock::duration group_time_;
  bool grouping_ = false;
  Clock::time_point group_began_{};
  size_t next_ = 0, kept_ = 0, in_group_ = 0;
  bool finished_ = false;
  std::optional<FrvComError> failure_;
};

}  // namespace frvdirectory
