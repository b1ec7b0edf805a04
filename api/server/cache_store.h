// The process-wide cache of terminal, fixed-part, radio-port and external-line records and of
// subscriber names, filled by the copies of operation results and read by the cache objects.
// Every call takes the store's lock: operations fill it and cache objects read it on any thread.
#pragma once

#include <telvoidl/telvo.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/runtime.h"

namespace telvo {

using platform::com::HRESULT;

class CacheStore {
 public:
  // Each record is stored under its id and under the all-zero id (the latest of its kind).
  void StoreFpInfo(const vs_fpinfo_t& rec);
  void StoreRpPortInfo(const vs_rpportinfo_t& rec);
  void StoreXltgInfo(const vs_xltginfo_t& rec);
  // Also adds the terminal's user name.
  void StoreEgInfo2(const vs_eginfo2_t& rec);
  // A terminal record of a later layout is stored as its vs_eginfo2_t fields, so that what the
  // later methods read and write is what the cache hands out.
  void StoreEgInfo2(const vs_eginfo3_t& rec);
  void StoreEgInfo2(const vs_eginfo4_t& rec);
  void StoreEgInfo2(const vs_eginfo5_t& rec);
  // Inserts 16 characters (compared as text over at most 16); a new name sets the changed flag.
  void AddTlnName(const char* name);

  std::optional<vs_fpinfo_t> FpInfo(const vs_id_t& id);
  std::optional<vs_rpportinfo_t> RpPortInfo(const vs_id_t& id);
  std::optional<vs_xltginfo_t> XltgInfo(const vs_id_t& id);
  std::optional<vs_eginfo2_t> EgInfo2(const vs_id_t& id);

  // The names in set order (loading them from the registry first, once per process).
  std::vector<std::string> TlnNames();

  // Reads the names from the registry stream; E_UNEXPECTED when a load was tried before.
  HRESULT LoadTlnNames();
  // Writes every name to the registry stream; E_UNEXPECTED when nothing changed.
  HRESULT SaveTlnNames();
  // Saves when a name was added since the last save and clears the changed flag whatever the
  // save's result (last cache object released, module shut down).
  void SaveIfChanged();

  // Cache objects alive; the last release saves the names.
  void ObjectCreated();
  void ObjectReleased();

  // Forgets everything (tests).
  void Reset();

  // Tests: every record stored is also told to `observer` as {kind, id} (kind 'f' fixed part,
  // 'r' radio port, 'x' external line, 'e' terminal; 'n' a name, id 0); empty stops it.
  using FeedObserver = std::function<void(char kind, uint32_t id)>;
  void SetFeedObserver(FeedObserver observer);

 private:
  // strncmp over 16 characters, for names without a NUL (as every name held and looked up is);
  // texts and views alike, so that a name is looked up unmade.
  struct NameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  HRESULT LoadLocked();
  HRESULT SaveLocked();
  void AddNameLocked(const char* name, bool mark_changed);

  std::mutex mutex_;
  std::map<uint32_t, vs_fpinfo_t> fp_;
  std::map<uint32_t, vs_rpportinfo_t> rpport_;
  std::map<uint32_t, vs_eginfo2_t> eg_;
  std::map<uint32_t, vs_xltginfo_t> xltg_;
  std::set<std::string, NameLess> names_;
  std::set<std::string, NameLess>::iterator near_ = names_.end();  // the name added or met last
  bool loaded_ = false;
  bool changed_ = false;
  unsigned objects_ = 0;
  FeedObserver observer_;
};

// While one lives on a thread, the store takes nothing from that thread's copies. An operation
// served over an older method of the same object makes the copy of its converted answer under
// one: the older method's copy fed the cache with that record already.
class HeldFeeds {
 public:
  HeldFeeds();
  ~HeldFeeds();
  HeldFeeds(const HeldFeeds&) = delete;
  HeldFeeds& operator=(const HeldFeeds&) = delete;
};

// The module's one store. It lives until the process ends and its destructor never touches
// the registry: the names are saved by the last cache object and by ShutdownModule.
CacheStore& cache_store();

}  // namespace telvo
