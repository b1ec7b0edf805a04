// The bound of a search walk. A system answers a search in batches, each with the cursor for the
// next call; a walk ends on a batch without records. A system or release that keeps answering
// records would keep a walk going for good, so every walk checks each batch here and stops with
// FRV_E_SEARCH_NO_END when
//  - a batch's cursor came back empty or the same as the one sent and its records are those of
//    the batch before (the walk stands still: the next call would answer the same again), or
//  - the walk went beyond more batches or records than any list of a system holds.
// A cursor that stands still while new records come is no fault by itself: a system may keep the
// position of a search on its side and hand out the same cursor every time.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

#include "frvtools/error.h"
#include "telvoidl/telvo.h"

namespace frvtools {

// The most records and batches a walk takes: more than any list of a system holds (a full list
// in the smallest batches the callers ask for).
inline constexpr size_t kSearchRecordLimit = 65536;
inline constexpr size_t kSearchBatchLimit = 8192;

class SearchBound {
 public:
  explicit SearchBound(size_t record_limit = kSearchRecordLimit, size_t batch_limit = kSearchBatchLimit)
      : record_limit_(record_limit), batch_limit_(batch_limit) {}

  // A batch of `count` records of `size` bytes each at `records`, answered to the cursor `sent`
  // with the cursor `answered`: S_OK when it may be taken (a batch without records always may:
  // it ends the walk), else FRV_E_SEARCH_NO_END.
  platform::com::HRESULT check(const vs_cookie_t& sent, const vs_cookie_t& answered, const void* records,
                               size_t count, size_t size) {
    if (count == 0) return platform::com::S_OK;
    const auto& a = answered.cookie;
    const auto& s = sent.cookie;
    const bool stands = !a.cookie_val || a.cookie_len == 0 ||
                        (a.cookie_len == s.cookie_len && std::memcmp(a.cookie_val, s.cookie_val, a.cookie_len) == 0);
    const auto* bytes = static_cast<const unsigned char*>(records);
    const size_t length = count * size;
    const bool repeated =
        stands && batches_ > 0 && last_.size() == length && (length == 0 || std::memcmp(last_.data(), bytes, length) == 0);
    if (repeated || ++batches_ > batch_limit_ || count > record_limit_ - taken_) return FRV_E_SEARCH_NO_END;
    taken_ += count;
    last_.assign(bytes, bytes + length);
    return platform::com::S_OK;
  }
  template <class Record>
  platform::com::HRESULT check(const vs_cookie_t& sent, const vs_cookie_t& answered, const Record* records, size_t count) {
    return check(sent, answered, static_cast<const void*>(records), count, sizeof(Record));
  }

 private:
  size_t record_limit_;
  size_t batch_limit_;
  size_t taken_ = 0;
  size_t batches_ = 0;
  std::vector<unsigned char> last_;
};

}  // namespace frvtools
