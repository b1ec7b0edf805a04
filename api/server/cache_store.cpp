/*
 * Keeps in memory the latest records fed to it, by kind and id, and a sorted set of names that
 * outlives the process in a per-user registry stream. Records go in through the store methods,
 * which also tell an optional observer, and come out as copies that need no lock. The names are
 * loaded at most once until a reset, and always before a save, which happens on request or when
 * the last counted object is released. Methods ending in Locked expect the caller to hold the
 * mutex that guards this state.
 */
#include "cache_store.h"

#include <algorithm>
#include <cstring>

#include "legacy.h"
#include "platform/com/stream.h"
#include "telvo/callframe.h"
#include "telvo/registry_keys.h"

namespace telvo {
namespace {

constexpr size_t kNameSize = 16;

// Counts the HeldFeeds objects alive on this thread, so they may nest. While it is not zero the
// store methods and AddTlnName drop what this thread hands them; other threads go on feeding.
thread_local unsigned t_held_feeds = 0;

// Only the first four bytes of an id make the key, so ids that agree in them share one entry.
uint32_t key_of(const vs_id_t& id) {
  uint32_t k;
  std::memcpy(&k, id.id, sizeof k);
  return k;
}

template <class Map, class Rec>
void put(Map& map, const vs_id_t& id, const Rec& rec) {
  map[key_of(id)] = rec;
  // Key 0 holds the record stored last, so a lookup with an id whose first four bytes are zero
  // finds the latest one of its kind.
  map[0] = rec;
}

template <class Map>
auto get(Map& map, const vs_id_t& id) -> std::optional<typename Map::mapped_type> {
  auto it = map.find(key_of(id));
  if (it == map.end()) return std::nullopt;
  return it->second;
}


void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  // Lowest byte first, whatever the machine's order, as LoadLocked reads it: 16 becomes 16, 0, 0,
  // 0.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

HeldFeeds::HeldFeeds() { ++t_held_feeds; }
HeldFeeds::~HeldFeeds() { --t_held_feeds; }

bool CacheStore::NameLess::operator()(std::string_view a, std::string_view b) const {
  // As strncmp over the first 16 characters: the names held and looked up end before any NUL,
  // so their common length decides by its bytes, and then the shorter name comes first.
  const size_t la = std::min(a.size(), kNameSize), lb = std::min(b.size(), kNameSize);
  const int by_bytes = std::memcmp(a.data(), b.data(), std::min(la, lb));
  return by_bytes != 0 ? by_bytes < 0 : la < lb;
}

void CacheStore::StoreFpInfo(const vs_fpinfo_t& rec) {
  if (t_held_feeds != 0) return;
  std::lock_guard lock(mutex_);
  put(fp_, rec.fpid, rec);
  // The observer runs under the lock, so a slow one holds up every other thread that uses the
  // store.
  if (observer_) observer_('f', key_of(rec.fpid));
}

void CacheStore::StoreRpPortInfo(const vs_rpportinfo_t& rec) {
  if (t_held_feeds != 0) return;
  std::lock_guard lock(mutex_);
  put(rpport_, rec.rpportid, rec);
  if (observer_) observer_('r', key_of(rec.rpportid));
}

void CacheStore::StoreXltgInfo(const vs_xltginfo_t& rec) {
  if (t_held_feeds != 0) return;
  std::lock_guard lock(mutex_);
  put(xltg_, rec.xltgid, rec);
  if (observer_) observer_('x', key_of(rec.xltgid));
}

void CacheStore::StoreEgInfo2(const vs_eginfo2_t& rec) {
  if (t_held_feeds != 0) return;
  std::lock_guard lock(mutex_);
  put(eg_, rec.egid, rec);
  if (observer_) observer_('e', key_of(rec.egid));
  AddNameLocked(rec.username.tlnname, true);
}

// The later layouts hold every field of vs_eginfo2_t; the conversion allocates nothing.
void CacheStore::StoreEgInfo2(const vs_eginfo3_t& rec) {
  vs_eginfo2_t two{};
  convert(&two, &rec);
  StoreEgInfo2(two);
}

void CacheStore::StoreEgInfo2(const vs_eginfo4_t& rec) {
  vs_eginfo2_t two{};
  convert(&two, &rec);
  StoreEgInfo2(two);
}

void CacheStore::StoreEgInfo2(const vs_eginfo5_t& rec) {
  vs_eginfo2_t two{};
  convert(&two, &rec);
  StoreEgInfo2(two);
}

void CacheStore::AddTlnName(const char* name) {
  if (t_held_feeds != 0) return;
  std::lock_guard lock(mutex_);
  AddNameLocked(name, true);
}

void CacheStore::AddNameLocked(const char* name, bool mark_changed) {
  const std::string_view text(name, strnlen(name, kNameSize));
  const NameLess less;
  // A book's search hands its names over in order, on every reading of the book: the place of
  // a name is first looked for beside the name met last (after the last name there is no walk
  // up the tree to its successor), then down the tree.
  auto at = names_.end();  // the first name not before `text`
  bool placed = false;
  // With A, C and E held and C met last, D is not before C, and the next name E is not before D,
  // so D belongs in front of E without a search.
  if (near_ != names_.end() && !less(text, *near_)) {
    if (!less(*near_, text)) {
      at = near_;
      placed = true;
    } else if (auto next = near_ == std::prev(names_.end()) ? names_.end() : std::next(near_);
               next == names_.end() || !less(*next, text)) {
      at = next;
      placed = true;
    }
  }
  if (!placed) at = names_.lower_bound(text);
  const bool added = at == names_.end() || less(text, *at);
  near_ = added ? names_.emplace_hint(at, text) : at;
  if (added && mark_changed) changed_ = true;
  // Names read from the stream neither mark a change nor reach the observer; a fed name reaches it
  // even when already held.
  if (observer_ && mark_changed) observer_('n', 0);
}

void CacheStore::SetFeedObserver(FeedObserver observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

std::optional<vs_fpinfo_t> CacheStore::FpInfo(const vs_id_t& id) {
  std::lock_guard lock(mutex_);
  return get(fp_, id);
}

std::optional<vs_rpportinfo_t> CacheStore::RpPortInfo(const vs_id_t& id) {
  std::lock_guard lock(mutex_);
  return get(rpport_, id);
}

std::optional<vs_xltginfo_t> CacheStore::XltgInfo(const vs_id_t& id) {
  std::lock_guard lock(mutex_);
  return get(xltg_, id);
}

std::optional<vs_eginfo2_t> CacheStore::EgInfo2(const vs_id_t& id) {
  std::lock_guard lock(mutex_);
  return get(eg_, id);
}

std::vector<std::string> CacheStore::TlnNames() {
  std::lock_guard lock(mutex_);
  if (!loaded_) LoadLocked();
  return {names_.begin(), names_.end()};
}

HRESULT CacheStore::LoadTlnNames() {
  std::lock_guard lock(mutex_);
  return LoadLocked();
}

HRESULT CacheStore::LoadLocked() {
  using namespace platform::com;
  if (loaded_) return E_UNEXPECTED;
  // Set before anything can fail, so a failed load is not tried again until Reset.
  loaded_ = true;
  ComPtr<IStream> stream;
  if (FAILED(OpenRegistryStream(platform::registry::Hive::CurrentUser, kStreamsKey, "Cache", "tlnname",
                                StreamMode::Read, stream.put())))
    return E_FAIL;
  // The stream's real size bounds what is read: the count is never trusted for allocation.
  uint64_t size = 0;
  if (FAILED(stream->Stat(&size))) return E_FAIL;
  uint8_t word[4];
  ULONG got = 0;
  if (FAILED(stream->Read(word, 4, &got)) || got != 4) {
    platform::trace(telvo_trace(), 1, "cannot read count");
    return E_FAIL;
  }
  uint32_t count = word[0] | word[1] << 8 | word[2] << 16 | static_cast<uint32_t>(word[3]) << 24;
  if (FAILED(stream->Read(word, 4, &got)) || got != 4) {
    platform::trace(telvo_trace(), 1, "cannot read size");
    return E_FAIL;
  }
  uint32_t name_size = word[0] | word[1] << 8 | word[2] << 16 | static_cast<uint32_t>(word[3]) << 24;
  if (name_size != kNameSize) {
    platform::trace(telvo_trace(), 1, "size mismatch in reg stream");
    return E_FAIL;
  }
  // Eight bytes of header have been read by now, so the subtraction cannot go below zero; a size
  // of 40 leaves room for two names, whatever `count` claims.
  const uint64_t room = (size - 8) / kNameSize;
  for (uint64_t i = 0; i < count; ++i) {
    char name[kNameSize];
    if (i >= room || FAILED(stream->Read(name, kNameSize, &got)) || got != kNameSize) {
      platform::trace(telvo_trace(), 1, "cannot read tlnname");
      return E_FAIL;
    }
    // Names read before a later failure stay in the set.
    AddNameLocked(name, false);
  }
  return S_OK;
}

HRESULT CacheStore::SaveTlnNames() {
  std::lock_guard lock(mutex_);
  return SaveLocked();
}

HRESULT CacheStore::SaveLocked() {
  using namespace platform::com;
  if (!changed_) return E_UNEXPECTED;
  // The stored names are merged in before the stream is overwritten, or a process that had not
  // loaded them would wipe them. A failed load does not stop the save.
  if (!loaded_) {
    LoadLocked();
    loaded_ = true;
  }
  ComPtr<IStream> stream;
  if (FAILED(OpenRegistryStream(platform::registry::Hive::CurrentUser, kStreamsKey, "Cache", "tlnname",
                                StreamMode::Write, stream.put()))) {
    platform::trace(telvo_trace(), 1, "cannot create registry stream");
    return E_FAIL;
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(8 + kNameSize * names_.size());
  put_u32(bytes, static_cast<uint32_t>(names_.size()));
  put_u32(bytes, kNameSize);
  for (const std::string& n : names_) {
    char field[kNameSize] = {};
    // Fits, as AddNameLocked takes at most 16 characters; a shorter name is padded with NULs.
    std::memcpy(field, n.data(), n.size());
    bytes.insert(bytes.end(), field, field + kNameSize);
  }
  if (FAILED(stream->SetSize(bytes.size())) || FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr))) {
    platform::trace(telvo_trace(), 1, "cannot change stream size");
    return E_FAIL;
  }
  ULONG done = 0;
  if (FAILED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &done)) || done != bytes.size() ||
      FAILED(stream->Commit(0))) {
    platform::trace(telvo_trace(), 1, "cannot write tlnname");
    return E_FAIL;
  }
  changed_ = false;
  return S_OK;
}

void CacheStore::SaveIfChanged() {
  std::lock_guard lock(mutex_);
  if (!changed_) return;
  SaveLocked();
  // Dropped even when the save fails, so the next attempt waits for another new name.
  changed_ = false;
}

void CacheStore::ObjectCreated() {
  std::lock_guard lock(mutex_);
  ++objects_;
}

void CacheStore::ObjectReleased() {
  std::lock_guard lock(mutex_);
  if (objects_ > 0) --objects_;
  if (objects_ == 0 && changed_) {
    SaveLocked();
    changed_ = false;
  }
}

void CacheStore::Reset() {
  std::lock_guard lock(mutex_);
  fp_.clear();
  rpport_.clear();
  eg_.clear();
  xltg_.clear();
  names_.clear();
  // clear() invalidates every iterator into the set, so `near_` must be renewed before
  // AddNameLocked next compares with it.
  near_ = names_.end();
  loaded_ = changed_ = false;
  objects_ = 0;
}

CacheStore& cache_store() {
  // Never destroyed: nothing runs from a static destructor at unload.
  static CacheStore* store = new CacheStore;
  return *store;
}

}  // namespace telvo
