// The process-wide catalogue of systems and system groups behind the system manager's objects:
// two maps keyed by id (ordered by the id's bytes), one re-entrant lock, and the store file
// systems.xml in <application data>/Halbrick/Tessavo/ZLT, read once per process and written
// whole on request (to a temporary file beside it that is synced and then renamed over it),
// merged with what other programs saved meanwhile.
//
// Every store operation takes the lock for its own run and first makes sure the catalogue is
// loaded. Failures are thrown: platform::com::ComError for plain statuses (E_INVALIDARG for an
// unknown id), CatalogueError for failures with a description for the user.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "systems/catalogue_files.h"
#include "systems/interfaces.h"

namespace systems {

struct SystemRecord {
  SYSTEMINFO info{};
  GUID parent{};
  // Connection bookkeeping.
  uint32_t last_failure_tick = 0;
  bool last_failure_cancelled = false;  // the person's own Cancel: its hold-off is quiet
  // The person's action (platform::person_action) in which the failure or its hold-off was last
  // told: the rest of that action is not told again.
  std::optional<uint64_t> failure_told_in;
  int64_t connected_since = 0;
  std::map<port_t, uint32_t> ports;
  uint32_t details[6] = {};
  bool details_valid = false;
  // The system's numbers at the remote services, and its QRV connection (0: none).
  int32_t kelmora_system = 0, kelmora_group = 0;
  int32_t qrv_system = 0, qrv_group = 0, qrv_connection = 0;
  bool qrv_created_here = false;
  bool qrv_ports_fetched = false;
  // The logon handed out by the Kelmora service.
  std::u16string login_name, login_password;
  // The SSH client of the system's tunnel (0: none) and the file its messages go to.
  int tunnel_pid = 0;
  int tunnel_messages_fd = -1;
};

struct SystemGroupRecord {
  SYSTEMGROUPINFO info{};
  GUID parent{};
  uint32_t remote_kind = 0;    // 1 Kelmora group, 2 QRV group, 0 ordinary
  uint32_t kelmora_group = 0;  // number of a group mirrored from a remote service
  uint32_t qrv_group = 0;
  int32_t qrv_level = -1;
};

// The logins typed for the two remote services and whether their lists were fetched; kept for
// the process, emptied by a catalogue reset.
struct RemoteLogins {
  std::string kelmora_user, kelmora_password, qrv_user, qrv_password;
  bool kelmora_fetched = false, qrv_fetched = false;
};

// The built-in groups that show the systems of the two remote services.
inline constexpr GUID kKelmoraGroupId = make_guid("EDB95AC4-5AF8-4B39-A829-03E24B24AD1B");
inline constexpr GUID kQrvGroupId = make_guid("64EBCA70-F764-4E08-AEF3-2604E46E8DBE");

namespace store {

// The remote services' logins (hold the lock while using them).
RemoteLogins& Logins();

// Stores a record made by the remote-service code under its id (the parent must exist).
void InsertSystemRecord(const SystemRecord& record);
void InsertGroupRecord(const SystemGroupRecord& record);
// The id of the first group for which `match` is true, if any.
std::optional<GUID> FindGroupIf(const std::function<bool(const SystemGroupRecord&)>& match);

// The catalogue lock (re-entrant); held by callers that use a record reference.
std::recursive_mutex& Lock();

// Loads the store file once per process. A load that fails leaves the catalogue with the
// top-level group only, counted as loaded, and rethrows its error; later saves refuse with it.
void EnsureCatalogueLoaded();

// The record of an id; E_INVALIDARG when unknown. The reference is valid while the caller
// holds the lock.
SystemRecord& FindSystemRecord(const GUID& id);
SystemGroupRecord& FindGroupRecord(const GUID& id);
bool HasSystem(const GUID& id);
bool HasGroup(const GUID& id);

// Moves a system or group below `parent`. E_INVALIDARG when the id or the parent group is
// unknown, or (groups) when the group would come to lie below itself.
void SetSystemParent(const GUID& id, const GUID& parent);
void SetGroupParent(const GUID& id, const GUID& parent);

// Takes over conntype always and every part whose flag is set, adding the flags.
void MergeSystemInfo(const SYSTEMINFO& info);
void MergeSystemGroupInfo(const SYSTEMGROUPINFO& info);

// New records below `parent` (which must exist) with a fresh random id written into `info`.
void AddSystemRecord(SYSTEMINFO& info, const GUID& parent);
void AddGroupRecord(SYSTEMGROUPINFO& info, const GUID& parent);

void RemoveSystemRecord(const GUID& id);
// E_UNEXPECTED while the group has children.
void RemoveGroupRecord(const GUID& id);
bool GroupIsEmpty(const GUID& id);

std::vector<SYSTEMINFO> CollectAllSystems();
std::vector<SYSTEMINFO> CollectSystemsOfGroup(const GUID& group);
std::vector<SYSTEMGROUPINFO> CollectGroupsOfGroup(const GUID& group);

// Whether the system or group lies below `group` (not the top level); E_INVALIDARG when a
// record on the way is unknown.
bool IsSystemBelow(const GUID& group, const GUID& system);
bool IsGroupBelow(const GUID& group, const GUID& other);

// Writes the whole catalogue to the store file. Refuses with the load error when the store
// file could not be read, so that a store that failed to load is never replaced. Holds the lock
// file beside the store while it reads and writes it; what another program saved since this
// process read the file is kept and reaches the catalogue, and a system or group changed both
// here and there is refused with a message (CatalogueError), writing nothing.
void SaveCatalogue();
// Forgets the catalogue; the next operation reads the store file again.
void ResetCatalogue();
// Drops every group, moves every system to the top level and saves (also a store whose groups
// could not be loaded).
void RepairCatalogue();

// Import and export by the file's extension (compared without regard to case): ".csv", ".ini"
// and otherwise a store document for import; ".csv" and ".xml" for export.
void ImportFile(const std::string& path, const GUID& parent);
void ExportFile(const std::string& path, const GUID& parent, bool recurse);

// <application data>/Halbrick/Tessavo/ZLT/systems.xml.
std::string StoreFilePath();

// A random (version 4) id; E_FAIL when the random source fails.
GUID NewId();

// Writes `bytes` to `path` (mode 0600) through the atomic file writer: the old file stays whole
// until the new one is complete. Failures are thrown with the catalogue's texts.
void WriteFileSafely(const std::string& path, const std::string& bytes);

}  // namespace store
}  // namespace systems
