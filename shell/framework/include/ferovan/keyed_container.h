// The container of a list folder whose items carry one key each: the records the last fill read,
// by key, beside the item list, and what was written since.
#pragma once

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "ferovan/container.h"
#include "platform/shell/desktop.h"

namespace Ferovan {

// `make_item(key)` builds a key's item, `item_key(item)` reads it back (throwing e_unknown_pidl
// for another item) and `record_key(record)` is the key a record stands under.
template <class Key, class Record, auto make_item, auto item_key, auto record_key>
class KeyedContainer : public CPidlContainer {
 public:
  // The cached record of `key`; throws e_unknown_pidl when there is none.
  Record held(Key key) const {
    std::lock_guard hold(lock_);
    auto it = records_.find(key);
    if (it == records_.end()) throw e_unknown_pidl();
    return it->second;
  }
  // Replaces the record of its key; false when there is none.
  bool update(const Record& record) {
    std::lock_guard hold(lock_);
    auto it = records_.find(record_key(record));
    if (it == records_.end()) return false;
    it->second = record;
    return true;
  }
  // Appends an item for the record's key (when the list lacks it) and stores the record.
  void add(const Record& record) {
    std::lock_guard hold(lock_);
    const Key key = record_key(record);
    records_[key] = record;
    const std::vector<Key> held = held_keys();
    if (std::find(held.begin(), held.end(), key) != held.end()) return;
    if (platform::shell::LPITEMIDLIST item = make_item(key)) items_.push_back(item);
  }
  // Takes the item of `key` out of the list; its record stays.
  void remove(Key key) {
    platform::shell::LPITEMIDLIST item = make_item(key);
    if (!item) return;
    Remove(item);
    platform::shell::free_list(item);
  }
  // The keys of the list, in order.
  std::vector<Key> held_keys() const {
    std::lock_guard hold(lock_);
    std::vector<Key> out;
    for (platform::shell::LPITEMIDLIST item : items_) out.push_back(item_key(item));
    return out;
  }

 protected:
  std::map<Key, Record> records_;
};

}  // namespace Ferovan
