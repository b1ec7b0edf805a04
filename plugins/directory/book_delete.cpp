/*
 * Clears the entries in order, one call each, and counts a clear as kept only once its group has
 * ended well. Step opens groups and ends them by age; Keep alone closes them, and Stop, the
 * destructor and a failed clear all go through it.
 */
#include "book_delete.h"

#include <utility>

#include "service.h"

namespace frvdirectory {

namespace com = platform::com;

BookDelete::BookDelete(telvo::ITelvo* telvo, telvo::ITelvoWriteGroup* group, std::vector<vs_tbeinfo_t> entries,
                       Clock::duration group_time)
    : telvo_(telvo), group_(group), entries_(std::move(entries)), group_time_(group_time) {}

BookDelete::~BookDelete() { Keep(); }

bool BookDelete::Keep() {
  if (!grouping_) return true;
  // Reset before the call, so a group whose end failed is not ended again by Stop or the
  // destructor.
  grouping_ = false;
  const com::HRESULT hr = group_->EndWriteGroup();
  if (com::FAILED(hr)) {
    // The group's clears are undone: its entries are still in the book.
    in_group_ = 0;
    Fail(hr);
    return false;
  }
  kept_ += std::exchange(in_group_, 0);
  return true;
}

void BookDelete::Fail(com::HRESULT hr) {
  // The first failure stays: a commit that fails in the Stop after a failed clear does not replace
  // it.
  if (!failure_) failure_.emplace(FrvComError::from_thread(hr));
}

bool BookDelete::Stop() {
  const bool kept = Keep();
  finished_ = true;
  return kept;
}

bool BookDelete::Step(Clock::time_point until) {
  if (finished_) return true;
  do {
    if (next_ >= entries_.size()) break;
    if (group_ && !grouping_) {
      if (const com::HRESULT hr = group_->BeginWriteGroup(); com::FAILED(hr)) {
        Fail(hr);
        finished_ = true;
        return true;
      }
      grouping_ = true;
      group_began_ = Clock::now();
    }
    vs_tbeinfo_t key = DeleteKeyOf(entries_[next_]);
    vs_bool_t* done = nullptr;
    const com::HRESULT hr = telvo_->tbeinfo_clear(&key, &done);
    com::CoTaskMemFree(done);
    if (com::FAILED(hr)) {
      // The failed call changed nothing; the clears before it are kept.
      Fail(hr);
      Stop();
      return true;
    }
    ++next_;
    if (grouping_)
      ++in_group_;
    else
      ++kept_;
    if (grouping_ && Clock::now() - group_began_ >= group_time_ && !Keep()) {
      finished_ = true;
      return true;
    }
  } while (Clock::now() < until);
  // Time ran out with entries left: the group stays open and the next Step continues in it.
  if (next_ < entries_.size()) return false;
  Stop();
  return true;
}

}  // namespace frvdirectory
