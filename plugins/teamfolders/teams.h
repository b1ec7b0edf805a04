// What the four team-kind folders share below the folder: the team item, the per-system cache of
// items and 120-byte team records filled by a team search, and the bodies of the commands New,
// Properties and Delete. Each kind's module names its constants in a TeamKind.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ferovan/container.h"
#include "frvtools/service_calls.h"
#include "platform/com/types.h"
#include "platform/trace.h"
#include "telvoidl/telvo.h"
#include "ui/resources.h"

namespace frvteamfolders {

using platform::com::HRESULT;
using platform::shell::HWND;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

// The constants of one kind of team.
struct TeamKind {
  const char* tag;              // "ReiTeam", "TopTeam", "MklTeam" or "CSTeam"
  vs_teamtyp_t type;            // the search filter and the deletion time-out's team type
  unsigned batch;               // records per teamsearch_next on the older interface
  const char* trace_name;       // the module's trace channel
};

// Records per teamsearch_next2.
inline constexpr unsigned kBatch2 = 20;

// A new one-item list of `kind` for team `id` (the caller frees it with the shell allocator), or
// null when memory fails.
LPITEMIDLIST MakeTeamItem(const TeamKind& kind, uint32_t id);
// The team id of an item of `kind` (the tag is not looked at); CPidlContainer::e_unknown_pidl for
// a list of another size.
uint32_t TeamIdOf(const TeamKind& kind, LPCITEMIDLIST item);

vs_id_t IdOf(uint32_t id);

// The team records of one kind for one system, in the order the search delivered them.
class TeamCache : public Ferovan::CPidlContainer {
 public:
  explicit TeamCache(const TeamKind& kind) : kind_(kind) {}

  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;

  // The record of an item; CPidlContainer::e_unknown_pidl when its id is not held.
  vs_teaminfoX_t Find(LPCITEMIDLIST item) const;
  // Appends an item for the record's team and stores the record; the item (owned by the cache)
  // or null when memory fails.
  LPCITEMIDLIST Add(const vs_teaminfoX_t& record);
  void Replace(const vs_teaminfoX_t& record);
  // The team ids of the cached items, in order.
  std::vector<uint32_t> ids() const;
  const TeamKind& kind() const { return kind_; }

 private:
  const TeamKind& kind_;
  std::map<uint32_t, vs_teaminfoX_t> records_;
};

// The cache of one kind, a type of its own so that every kind has its own per-system map.
template <const TeamKind& Kind>
class KindCache final : public TeamCache {
 public:
  KindCache() : TeamCache(Kind) {}
};

// What a command reports back to its folder: an event for one item of the folder, or (null
// item) for the folder itself.
using Notifier = std::function<void(int32_t event, LPCITEMIDLIST item)>;

// Delete: asks the user (strings 32778 / 270 for one team, 32779 / 276 for several), then
// deletes every selected team the cache holds in one session whose time-out follows the first
// team's member count, removing each from the cache and announcing it. Items the cache no longer
// holds are skipped. A failure is shown and answered; teams deleted before it stay deleted.
HRESULT DeleteTeams(TeamCache& cache, HWND invoking, const std::vector<Ferovan::CPidl>& items, const Notifier& notify);

// The text of the member or call-number column: the first min(count, 8) numbers, each as its
// 4 characters followed by a blank, then "..." when there are more than 8.
std::string NumbersText(const vs_tlnrnr_t (&numbers)[8], unsigned count);
// String 104 of the current module with the team number for %1.
std::string TeamName(unsigned teamnr);

}  // namespace frvteamfolders
