// Searches of the service interface: a begin method hands out a cursor, a next method answers a
// batch (the cursor for the following call, then a counted list) until a batch holds nothing,
// and an end method closes the cursor. SearchRange walks the batches as a range and frees the
// cursor of the begin, every batch with its own cursor bytes and its list, and ends the search,
// on every path out of the loop, an exception included. PollLock runs the lock cursor of the
// service (lock_begin / lock_next / lock_end) to its end, waiting on the host's clock between
// polls, with a bound on the number of polls.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "ferovan/guards.h"
#include "frvtools/search_bound.h"
#include "platform/com/types.h"
#include "telvoidl/telvo.h"
#include "ui/host.h"

namespace Ferovan {

namespace search_detail {

// A batch's first member is its cursor, its last member the counted list.
template <class Batch>
vs_cookie_t& cursor_of(Batch& batch) {
  constexpr size_t n = detail::member_count<Batch>();
  static_assert(n == 2 || n == 3, "a search batch is a cursor, an optional count and a counted list");
  if constexpr (n == 2) {
    auto& [cursor, list] = batch;
    return cursor;
  } else {
    auto& [cursor, count, list] = batch;
    return cursor;
  }
}

template <class Batch>
auto elements_of(Batch& batch) {
  constexpr size_t n = detail::member_count<Batch>();
  auto elements = [](auto& list) {
    auto& [length, values] = list;
    return std::span<const std::remove_pointer_t<std::remove_reference_t<decltype(values)>>>(
        values, values ? length : 0);
  };
  if constexpr (n == 2) {
    auto& [cursor, list] = batch;
    return elements(list);
  } else {
    auto& [cursor, count, list] = batch;
    return elements(list);
  }
}

}  // namespace search_detail

// One search. The constructor calls `begin`; iterating calls `next` once per batch and stops
// after the first batch that is missing or holds no element, or after a failed call. A batch
// that the walk's bound refuses (frvtools/search_bound.h: the walk stands still, or it went
// beyond `limit` records) is not taken: the walk stops with FRV_E_SEARCH_NO_END. finish()
// ends the search and answers the first failure of begin, next or end (S_OK when none). The
// destructor ends a search that was not finished (its answer unread). The cursor is kept as an
// own copy of its bytes between the calls, so no block of the server outlives its call.
//   begin: HRESULT(vs_cookie_t** out)
//   next:  HRESULT(vs_cookie_t* cursor, Batch** out)
//   end:   HRESULT(vs_cookie_t* cursor)
// A range is walked once; the span of a batch is valid until the walk moves on.
template <class Batch>
class SearchRange {
 public:
  using Elements = decltype(search_detail::elements_of(std::declval<Batch&>()));
  using Next = std::function<platform::com::HRESULT(vs_cookie_t*, Batch**)>;
  using End = std::function<platform::com::HRESULT(vs_cookie_t*)>;

  template <class Begin>
  SearchRange(Begin&& begin, Next next, End end, size_t limit = frvtools::kSearchRecordLimit)
      : next_(std::move(next)), end_(std::move(end)), bound_(limit) {
    vs_cookie_t* first = nullptr;
    status_ = begin(&first);
    if (platform::com::FAILED(status_)) {
      CCoTaskMemFreeVarArray::Destroy(first);
      done_ = true;
      return;
    }
    open_ = true;
    if (first) keep_cursor(*first);
    CCoTaskMemFreeVarArray::Destroy(first);
  }
  SearchRange(const SearchRange&) = delete;
  SearchRange& operator=(const SearchRange&) = delete;
  ~SearchRange() { finish(); }

  class iterator {
   public:
    explicit iterator(SearchRange* range) : range_(range) {}
    Elements operator*() const { return search_detail::elements_of(*range_->batch_); }
    iterator& operator++() {
      range_->fetch();
      return *this;
    }
    bool operator==(std::default_sentinel_t) const { return !range_->batch_; }

   private:
    SearchRange* range_;
  };
  iterator begin() {
    if (!started_) {
      started_ = true;
      fetch();
    }
    return iterator(this);
  }
  std::default_sentinel_t end() const { return {}; }

  // Ends the search (once) and frees the batch held; the first failure of the search or S_OK.
  platform::com::HRESULT finish() {
    release_batch();
    done_ = true;
    if (open_) {
      open_ = false;
      vs_cookie_t cursor = own_cursor();
      const platform::com::HRESULT hr = end_(&cursor);
      if (platform::com::SUCCEEDED(status_) && platform::com::FAILED(hr)) status_ = hr;
    }
    return status_;
  }
  platform::com::HRESULT status() const { return status_; }

 private:
  vs_cookie_t own_cursor() {
    vs_cookie_t c{};
    c.cookie.cookie_len = static_cast<u_int>(cursor_.size());
    c.cookie.cookie_val = cursor_.data();
    return c;
  }
  void keep_cursor(const vs_cookie_t& c) {
    const char* bytes = c.cookie.cookie_val;
    cursor_.assign(bytes, bytes ? bytes + c.cookie.cookie_len : bytes);
  }
  void release_batch() {
    CCoTaskMemFreeVarArray::Destroy(batch_);
    batch_ = nullptr;
  }
  void fetch() {
    release_batch();
    if (done_) return;
    vs_cookie_t cursor = own_cursor();
    Batch* batch = nullptr;
    const platform::com::HRESULT hr = next_(&cursor, &batch);
    if (platform::com::FAILED(hr)) {
      status_ = hr;
      CCoTaskMemFreeVarArray::Destroy(batch);
      done_ = true;
      return;
    }
    if (!batch) {
      done_ = true;
      return;
    }
    const auto records = search_detail::elements_of(*batch);
    const platform::com::HRESULT bounded = bound_.check(cursor, search_detail::cursor_of(*batch), records.data(), records.size());
    keep_cursor(search_detail::cursor_of(*batch));
    if (platform::com::FAILED(bounded) || records.empty()) {
      CCoTaskMemFreeVarArray::Destroy(batch);
      if (platform::com::FAILED(bounded)) status_ = bounded;
      done_ = true;
      return;
    }
    batch_ = batch;
  }

  Next next_;
  End end_;
  std::vector<char> cursor_;
  frvtools::SearchBound bound_;
  Batch* batch_ = nullptr;
  platform::com::HRESULT status_ = platform::com::S_OK;
  bool open_ = false;
  bool started_ = false;
  bool done_ = false;
};

// The answer of a lock poll whose objects were still waiting after the last poll allowed.
inline constexpr platform::com::HRESULT kLockPollTimeout = platform::com::make_hresult(0x800705B4);

// Brings the objects of `arg` into its state: lock_begin, then lock_next until the system reports
// no object still waiting (the answer's n is 0; the list then names the objects done, and while
// n is not 0 it may be empty), waiting on the host's clock between two polls, then lock_end: the
// first wait is `first_ms` (`interval_ms` unless given), each further one twice the one before, up
// to `interval_ms`, so that a bar the system sets at once is not waited for by the second. After
// `max_polls` polls that still report waiting objects the cursor is ended and the answer is
// kLockPollTimeout. A failed call's HRESULT is answered; lock_end follows on every way out once
// lock_begin has answered. `Telvo` is any service interface with the lock methods.
template <class Telvo>
platform::com::HRESULT PollLock(Telvo* telvo, vs_lock_begin_arg_t& arg, int interval_ms = 1000, int max_polls = 60,
                                int first_ms = -1) {
  namespace com = platform::com;
  if (!telvo) return com::E_POINTER;
  vs_cookie_t* first = nullptr;
  com::HRESULT hr = telvo->lock_begin(&arg, &first);
  if (com::FAILED(hr)) {
    CCoTaskMemFreeVarArray::Destroy(first);
    return hr;
  }
  // The cursor is kept as an own copy of its bytes between the calls.
  std::vector<char> cursor;
  auto keep = [&cursor](const vs_cookie_t& c) {
    const char* bytes = c.cookie.cookie_val;
    cursor.assign(bytes, bytes ? bytes + c.cookie.cookie_len : bytes);
  };
  auto own = [&cursor] {
    vs_cookie_t c{};
    c.cookie.cookie_len = static_cast<u_int>(cursor.size());
    c.cookie.cookie_val = cursor.data();
    return c;
  };
  if (first) keep(*first);
  CCoTaskMemFreeVarArray::Destroy(first);
  com::HRESULT status = com::S_OK;
  int wait_ms = first_ms < 0 ? interval_ms : std::min(first_ms, interval_ms);
  for (int polls = 1;; ++polls) {
    vs_lock_next_arg_t next{};
    next.cookie = own();
    vs_lockinfolistinfo_t* answer = nullptr;
    hr = telvo->lock_next(&next, &answer);
    if (com::FAILED(hr)) {
      CCoTaskMemFreeVarArray::Destroy(answer);
      status = hr;
      break;
    }
    const bool waiting = answer && answer->n != 0;
    if (answer) keep(answer->cookie);
    CCoTaskMemFreeVarArray::Destroy(answer);
    if (!waiting) break;
    if (polls >= max_polls) {
      status = kLockPollTimeout;
      break;
    }
    platform::ui::clock().sleep(wait_ms);
    wait_ms = std::min(interval_ms, std::max(1, wait_ms) * 2);
  }
  vs_bool_t* done = nullptr;
  hr = telvo->lock_end(own(), &done);
  com::CoTaskMemFree(done);
  if (com::FAILED(hr) && (com::SUCCEEDED(status) || status == kLockPollTimeout)) status = hr;
  return status;
}

}  // namespace Ferovan
