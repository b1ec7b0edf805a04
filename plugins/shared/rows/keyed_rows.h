// The container of a report folder whose rows are numbered by the last fill: one tagged item per
// row (a 16-bit key, its position), the rows kept by key. A key the last fill did not make, or
// any key while the container is unfilled, is not held.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "ferovan/container.h"
#include "ferovan/tagged_item.h"
#include "platform/com/runtime.h"

namespace plugin_rows {

// `NotHeld` is what row() throws for a key it does not hold.
template <class Row, class NotHeld>
class KeyedRows : public Ferovan::CPidlContainer {
 public:
  explicit KeyedRows(const char* tag) : tag_(tag) {}

  Row row(Ferovan::LPCITEMIDLIST item) const {
    const uint16_t key = Ferovan::TaggedItemKey<uint16_t>(item, tag_);
    std::lock_guard hold(lock_);
    auto it = rows_.find(key);
    if (!filled_ || it == rows_.end()) throw NotHeld();
    return it->second;
  }
  uint16_t key(Ferovan::LPCITEMIDLIST item) const { return Ferovan::TaggedItemKey<uint16_t>(item, tag_); }

 protected:
  // Replaces the rows by `rows`, numbered by position, and appends an item per row to `items`.
  platform::com::HRESULT Store(std::vector<Row> rows, std::vector<Ferovan::LPITEMIDLIST>& items) {
    rows_.clear();
    for (size_t i = 0; i < rows.size(); ++i) {
      Ferovan::LPITEMIDLIST item = Ferovan::MakeTaggedItem(tag_, static_cast<uint16_t>(i));
      if (!item) return platform::com::E_OUTOFMEMORY;
      items.push_back(item);
      rows_[static_cast<uint16_t>(i)] = std::move(rows[i]);
    }
    return platform::com::S_OK;
  }

 private:
  const char* tag_;
  std::map<uint16_t, Row> rows_;
};

}  // namespace plugin_rows
