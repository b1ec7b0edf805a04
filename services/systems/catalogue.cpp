// The process-wide catalogue: what is held where, in a few lines.
//
//   systems_   id -> SystemRecord, ordered by the id's 16 bytes as they lie in memory
//   groups_    id -> SystemGroupRecord, the top-level group (all-zero id, "ZLT") included
//   loaded_    set once a load was started; load_error_ keeps its failure, if any
//   validate_  whether store files are validated against the document type (Repair clears it)
//   disk_      the store file as last read or written here: identity, content hash, entries
//
// The store file is read once per process. Saving writes the whole catalogue through a
// temporary file that is synced and renamed over systems.xml, and is refused after a load that
// failed, so that a store the catalogue could not read is never replaced by what is in memory.
// Other programs of the user save the same file: a save holds the lock file beside it and merges
// what they saved meanwhile (see CommitStore).
// Parent links always form a tree: a parent must be a known group and a group never comes to
// lie below itself, in memory and in every document that is loaded or imported.
#include "systems/catalogue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <type_traits>

#include "platform/atomic_file.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/private_files.h"
#include "platform/trace.h"
#include "kfgrmsg/format.h"
#include "systems/remote.h"
#include "systems/system_store.h"
#include "systems/test_support.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace systems {

namespace {

using platform::com::ComError;
using platform::com::E_FAIL;
using platform::com::E_INVALIDARG;
using platform::com::E_UNEXPECTED;

// The order of the id's 16 bytes as they lie in memory (as memcmp orders them), compared as two
// big-endian words.
struct GuidLess {
  static std::pair<uint64_t, uint64_t> Key(const GUID& g) {
    uint64_t w[2];
    std::memcpy(w, &g, sizeof w);
    if constexpr (std::endian::native == std::endian::little) return {__builtin_bswap64(w[0]), __builtin_bswap64(w[1])};
    return {w[0], w[1]};
  }
  bool operator()(const GUID& a, const GUID& b) const { return Key(a) < Key(b); }
};
static_assert(sizeof(GUID) == 16);

platform::TraceChannel Trace() {
  static platform::TraceChannel channel = platform::trace_register("frvsystems");
  return channel;
}

using SystemEntries = std::map<GUID, SystemEntry, GuidLess>;
using GroupEntries = std::map<GUID, GroupEntry, GuidLess>;

// The store file as this process last read or wrote it: its identity and its saved entries
// (normalized). A save compares the file with it to find what another program changed since.
struct DiskState {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t mtime_ns = 0;
  uint64_t hash = 0;
  SystemEntries systems;
  GroupEntries groups;
};

// The members of one group, each list in id order.
struct Members {
  std::vector<GUID> systems, groups;
};

struct State {
  std::recursive_mutex lock;
  std::map<GUID, SystemRecord, GuidLess> systems;
  std::map<GUID, SystemGroupRecord, GuidLess> groups;
  // The index by parent of both maps, made when first asked for after a change of either
  // (Changed() drops it), so that a group's members are found without a scan of the catalogue.
  std::map<GUID, Members, GuidLess> members;
  bool members_valid = false;
  bool loaded = false;
  std::optional<CatalogueError> load_error;
  DiskState disk;
  bool validate = true;
  std::function<std::optional<GUID>()> id_source;
  RemoteLogins logins;
};

State& S() {
  static State* state = new State;  // lives as long as the process, as the module's state did
  return *state;
}

// Every change of the maps' membership or of a parent link calls this.
void Changed() {
  S().members_valid = false;
  S().members.clear();
}

// The members of `group` (none: an empty list).
const Members& MembersOf(const GUID& group) {
  State& st = S();
  if (!st.members_valid) {
    st.members.clear();
    for (const auto& [id, sys] : st.systems) st.members[sys.parent].systems.push_back(id);
    for (const auto& [id, g] : st.groups)
      if (id != GUID{}) st.members[g.parent].groups.push_back(id);
    st.members_valid = true;
  }
  static const Members kNone;
  auto it = st.members.find(group);
  return it == st.members.end() ? kNone : it->second;
}

constexpr size_t kMaxFileSize = 64u << 20;

std::string Utf8(std::u16string_view s) { return platform::com::utf16_to_utf8(s); }

// A text of the module's string table in the interface language, with its inserts.
std::string Text(int id, std::initializer_list<std::string> inserts = {}) {
  std::vector<kfgrmsg::Insert> values;
  for (const auto& v : inserts) values.push_back(kfgrmsg::Insert::of_text(v));
  const std::string pattern = platform::ui::load_string(platform::ui::ResourceRef{&SystemsResources()}, id);
  return kfgrmsg::format_message(pattern, values).value_or(pattern);
}

// Message ids of the file failures.
enum : int { kOpen = 219, kRead = 220, kWrite = 221, kReplace = 222, kTemporary = 223, kFolder = 224 };
// The message of a catalogue folder that belongs to another user.
enum : int { kForeignFolder = 234 };
// Message ids of a tree that does not hold.
enum : int { kGroupParentUnknown = 213, kGroupBelowItself = 214, kSystemParentUnknown = 215 };
// Message ids of a save that another program's changes refuse.
enum : int { kSystemChangedThere = 229, kGroupChangedThere = 230, kSystemsGroupGone = 231, kGroupsGroupGone = 232 };
// Message id of a save that waited in vain for the store's lock.
enum : int { kLockHeld = 233 };

[[noreturn]] void ThrowErrno(int what, const std::string& path) {
  const int error = errno;
  throw CatalogueError(E_FAIL, Text(what, {path, std::strerror(error)}));
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    platform::trace(Trace(), 1, "cannot open '%s' for reading", path.c_str());
    ThrowErrno(kOpen, path);
  }
  in.seekg(0, std::ios::end);
  const auto size = in.tellg();
  if (size < 0 || static_cast<uint64_t>(size) > kMaxFileSize)
    throw CatalogueError(E_FAIL, Text(212, {path}));
  in.seekg(0);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (!in.read(bytes.data(), size)) ThrowErrno(kRead, path);
  return bytes;
}

std::string Extension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot);
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

SystemGroupRecord TopLevelGroup() {
  SystemGroupRecord top;
  SetTextField(top.info.szName, u"ZLT");
  top.info.flags = SGIF_NAME;
  return top;
}

// The name of a group for the user (UTF-8).
using GroupNames = std::function<std::string(const GUID&)>;

// Checks that the parent links of `groups` and `systems` form a tree over `known` groups (the
// catalogue's and the document's): every parent is a known group and no group lies below
// itself. Throws CatalogueError(E_INVALIDARG) naming the first offender (a cycle by the names of
// its groups). Each group is walked up once: a walk stops at a group already found to reach the
// top level.
void CheckTree(const std::map<GUID, GUID, GuidLess>& group_parents, const std::vector<std::pair<GUID, GUID>>& systems,
               const std::string& file, const GroupNames& name_of) {
  // The groups by position in id order, each with the position of its parent.
  constexpr size_t kTop = SIZE_MAX, kUnknown = SIZE_MAX - 1;
  std::vector<GUID> ids;
  ids.reserve(group_parents.size());
  for (const auto& entry : group_parents) ids.push_back(entry.first);
  auto position = [&](const GUID& id) {
    if (id == GUID{}) return kTop;
    auto it = std::lower_bound(ids.begin(), ids.end(), id, GuidLess{});
    return it != ids.end() && *it == id ? static_cast<size_t>(it - ids.begin()) : kUnknown;
  };
  std::vector<size_t> parent_of;
  parent_of.reserve(ids.size());
  for (const auto& [id, parent] : group_parents) {
    parent_of.push_back(position(parent));
    if (parent_of.back() == kUnknown)
      throw CatalogueError(E_INVALIDARG, Text(kGroupParentUnknown, {file, GuidToXmlId(id), GuidToXmlId(parent)}));
  }
  enum Mark : uint8_t { kNew, kOnWalk, kReachesTop };
  std::vector<Mark> marks(ids.size(), kNew);
  std::vector<size_t> walk;
  for (size_t start = 0; start < ids.size(); ++start) {
    walk.clear();
    for (size_t at = start; at != kTop && marks[at] != kReachesTop; at = parent_of[at]) {
      if (marks[at] == kOnWalk) {
        // The ring by its groups' names from this one round to it again; a long one shortened.
        constexpr size_t kNamed = 8;
        std::string cycle = "'" + name_of(ids[at]) + "'";
        size_t named = 1;
        for (size_t g = parent_of[at]; g != at && g != kTop; g = parent_of[g], ++named) {
          if (named < kNamed) cycle += " > '" + name_of(ids[g]) + "'";
          else if (named == kNamed) cycle += " > ...";
        }
        cycle += " > '" + name_of(ids[at]) + "'";
        throw CatalogueError(E_INVALIDARG, Text(kGroupBelowItself, {file, "'" + name_of(ids[at]) + "'", cycle}));
      }
      marks[at] = kOnWalk;
      walk.push_back(at);
    }
    for (size_t g : walk) marks[g] = kReachesTop;
  }
  for (const auto& [id, parent] : systems) {
    if (position(parent) == kUnknown)
      throw CatalogueError(E_INVALIDARG, Text(kSystemParentUnknown, {file, GuidToXmlId(id), GuidToXmlId(parent)}));
  }
}

// Reads a store document into the catalogue: with keep_ids (the own store) ids stay; without
// (an import) every element gets a new id and parent references follow them, unknown ones and
// the top level becoming `target`. Nothing is merged unless the whole document is good.
void MergeDocument(StoreDocument doc, const std::string& path, const GUID& target, bool keep_ids, bool check_tree) {

  std::map<GUID, GUID, GuidLess> renamed;
  if (!keep_ids) {
    for (const auto& s : doc.systems) renamed[s.info.id] = store::NewId();
    for (const auto& g : doc.groups) renamed[g.info.id] = store::NewId();
  }
  auto translate = [&](const GUID& id) {
    auto it = renamed.find(id);
    return it == renamed.end() ? GUID{} : it->second;
  };
  // Each element as its record: its id kept or renamed, its parent translated the same way and
  // the top level placed below `target`.
  auto place = [&](const auto& elements, auto& records) {
    for (const auto& e : elements) {
      typename std::decay_t<decltype(records)>::mapped_type r;
      r.info = e.info;
      r.parent = e.parent;
      if (!keep_ids) {
        r.info.id = translate(e.info.id);
        if (r.parent != GUID{}) r.parent = translate(r.parent);
      }
      if (r.parent == GUID{}) r.parent = target;
      records[r.info.id] = r;
    }
  };
  std::map<GUID, SystemRecord, GuidLess> systems;
  std::map<GUID, SystemGroupRecord, GuidLess> groups;
  place(doc.systems, systems);
  place(doc.groups, groups);

  std::lock_guard guard(S().lock);
  if (check_tree) {
    std::map<GUID, GUID, GuidLess> parents;
    for (const auto& [id, g] : S().groups)
      if (id != GUID{}) parents[id] = g.parent;
    for (const auto& [id, g] : groups) parents[id] = g.parent;
    std::vector<std::pair<GUID, GUID>> members;
    for (const auto& [id, s] : systems) members.emplace_back(id, s.parent);
    CheckTree(parents, members, path, [&](const GUID& id) {
      auto it = groups.find(id);
      const auto& info = it != groups.end() ? it->second.info : S().groups.at(id).info;
      return Utf8(FieldText(info.szName));
    });
  }
  for (auto& [id, g] : groups) S().groups[id] = g;
  for (auto& [id, s] : systems) S().systems[id] = s;
  Changed();
}

void LoadStoreXml(const std::string& path, const GUID& target, bool keep_ids, bool check_tree) {
  platform::trace(Trace(), 3, "loading system store from '%s'", path.c_str());
  MergeDocument(ParseStoreDocument(ReadWholeFile(path), path, S().validate), path, target, keep_ids, check_tree);
}

// ---- The store file shared with other programs ------------------------------------------------
//
// Several programs of a user may hold the catalogue and save it. A save takes an exclusive lock
// on "systems.xml.lock" beside the store for its read-modify-write, reads the store again when it
// changed since this process read or wrote it, and applies this process's changes (adds,
// changes, moves and removals by id) onto what the other program saved. Where the same system or
// group was changed here and there, the save is refused and nothing is written.

uint64_t ContentHash(std::string_view bytes) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

// How long a save waits for another program's save to end, and how often it looks.
constexpr int kLockWaitMs = 5000, kLockPollMs = 50;

// The process that holds the lock file `fd` as its holder wrote it: "<pid> (<program>)", or just
// the id when the program's name cannot be read.
std::string LockHolder(int fd) {
  char text[32] = {};
  const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
  const long pid = got > 0 ? std::strtol(text, nullptr, 10) : 0;
  if (pid <= 0) return "?";
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name.empty() ? std::to_string(pid) : std::to_string(pid) + " (" + name + ")";
}

// The exclusive lock of the store's read-modify-write; dropped when the object goes. A save
// waits for it a bounded time on the host's clock, then refuses, naming the holding process
// (each holder writes its process id into the lock file).
class StoreFileLock {
 public:
  explicit StoreFileLock(const std::string& store) {
    const std::string path = store + ".lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) ThrowErrno(kOpen, path);
    platform::ui::Clock& clock = platform::ui::clock();
    const int64_t start = clock.now_ms();
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      if (error == EWOULDBLOCK && clock.now_ms() - start < kLockWaitMs) {
        clock.sleep(kLockPollMs);
        continue;
      }
      const std::string holder = error == EWOULDBLOCK ? LockHolder(fd_) : std::string();
      ::close(fd_);
      if (error != EWOULDBLOCK) {
        errno = error;
        ThrowErrno(kOpen, path);
      }
      throw CatalogueError(E_FAIL, Text(kLockHeld, {store, holder, std::to_string(kLockWaitMs / 1000)}));
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd_, 0) == 0) (void)!::pwrite(fd_, pid.data(), pid.size(), 0);
  }
  ~StoreFileLock() { ::close(fd_); }
  StoreFileLock(const StoreFileLock&) = delete;
  StoreFileLock& operator=(const StoreFileLock&) = delete;

 private:
  int fd_ = -1;
};

// Removes what a save killed halfway left beside the store: the atomic writer's temporary files
// ".systems.xml.XXXXXX". Called under the store's lock, when no other save is writing one.
void RemoveStaleTemporaries(const std::string& store) {
  const size_t slash = store.find_last_of('/');
  const std::string folder = store.substr(0, slash), prefix = "." + store.substr(slash + 1) + ".";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    if (!std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; }))
      continue;
    std::error_code removed;
    if (std::filesystem::remove(entry.path(), removed))
      platform::trace(Trace(), 2, "removed '%s' that an earlier save left", name.c_str());
  }
}

// The identity of the store file at `path` with the hash of `bytes` (its content).
DiskState NoteIdentity(const std::string& path, std::string_view bytes) {
  DiskState d;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return d;
  d.exists = true;
  d.device = st.st_dev;
  d.inode = st.st_ino;
  d.size = st.st_size;
  d.mtime_ns = int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  d.hash = ContentHash(bytes);
  return d;
}

void TakeEntries(DiskState& d, const StoreDocument& doc) {
  d.systems.clear();
  d.groups.clear();
  for (const auto& e : doc.systems) d.systems[e.info.id] = e;
  for (const auto& e : doc.groups) d.groups[e.info.id] = e;
}

// Reads the own store into the catalogue and notes it as the file this process has read.
void LoadOwnStore(const std::string& path, bool check_tree) {
  platform::trace(Trace(), 3, "loading system store from '%s'", path.c_str());
  const std::string bytes = ReadWholeFile(path);
  StoreDocument doc = ParseStoreDocument(bytes, path, S().validate);
  DiskState disk = NoteIdentity(path, bytes);
  TakeEntries(disk, doc);
  MergeDocument(std::move(doc), path, GUID{}, true, check_tree);
  S().disk = std::move(disk);
}

bool Saved(const SystemRecord& r) {
  constexpr uint32_t kNotSaved =
      SYSTEM_ATTRIBUTE_TEMPORARY | SYSTEM_ATTRIBUTE_KELMORA | SYSTEM_ATTRIBUTE_QRV | SYSTEM_ATTRIBUTE_QRV_CONNECTION;
  return (r.info.attributes & kNotSaved) == 0;
}

bool Saved(const GUID& id, const SystemGroupRecord& g) {
  return id != GUID{} && (g.remote_kind & 3) == 0 && g.kelmora_group == 0 && g.qrv_level < 0;
}

// The document of the sub-tree below `root` (all zero: the whole catalogue); direct children of
// the root are written with the top level as parent.
StoreDocument BuildDocument(const GUID& root) {
  StoreDocument doc;
  for (const auto& [id, s] : S().systems) {
    if (!Saved(s)) continue;
    if (root != GUID{} && !store::IsSystemBelow(root, id)) continue;
    doc.systems.push_back({s.info, s.parent == root ? GUID{} : s.parent});
  }
  for (const auto& [id, g] : S().groups) {
    if (!Saved(id, g)) continue;
    if (root != GUID{} && !store::IsGroupBelow(root, id)) continue;
    doc.groups.push_back({g.info, g.parent == root ? GUID{} : g.parent});
  }
  return doc;
}

// Applies the changes this process made since `base` (in `mine`) onto `theirs`, entry by entry:
// an entry unchanged here takes the other program's state, one unchanged there takes ours, and
// one changed alike in both is kept. An entry changed differently in both is a conflict: it
// takes the other program's state, and `conflict` the name of the first one (UTF-8).
template <class Entries>
Entries MergeEntries(const Entries& base, const Entries& mine, const Entries& theirs, std::optional<std::string>& conflict) {
  std::set<GUID, GuidLess> ids;
  for (const auto* entries : {&base, &mine, &theirs})
    for (const auto& entry : *entries) ids.insert(entry.first);
  auto find = [](const Entries& entries, const GUID& id) -> const typename Entries::mapped_type* {
    auto it = entries.find(id);
    return it == entries.end() ? nullptr : &it->second;
  };
  auto same = [](const auto* a, const auto* b) { return a == b || (a && b && SameEntry(*a, *b)); };
  Entries out;
  for (const GUID& id : ids) {
    const auto *b = find(base, id), *m = find(mine, id), *t = find(theirs, id);
    const typename Entries::mapped_type* take = nullptr;  // null: the entry is gone
    if (same(m, b)) {
      take = t;
    } else if (same(t, b) || same(m, t)) {
      take = m;
    } else {
      const auto& named = m ? *m : *t;
      if (!conflict) conflict = Utf8(FieldText(named.info.szName));
      take = t;
    }
    if (take) out[id] = *take;
  }
  return out;
}

void SaveStoreXml(const std::string& path, const GUID& root) {
  platform::trace(Trace(), 3, "creating elements...");
  std::string text;
  {
    std::lock_guard guard(S().lock);
    text = FormatStoreDocument(BuildDocument(root));
  }
  platform::trace(Trace(), 3, "saving system store in '%s'", path.c_str());
  store::WriteFileSafely(path, text);
}

std::string StoreFolder() {
  try {
    return platform::app_data_dir() + "/Halbrick/Tessavo/ZLT";
  } catch (const std::exception&) {
    platform::trace(Trace(), 1, "SHGetSpecialFolderPath() failed for some reason...");
    throw CatalogueError(E_FAIL, Text(216));
  }
}

void CreateStoreFolder() {
  const std::string folder = StoreFolder();
  platform::trace(Trace(), 3, "creating '%s'", folder.c_str());
  // The catalogue names every system with its addresses and logins: its folder is the user's
  // alone (made so, or tightened; another user's is refused).
  const platform::PrivateDirStatus made = platform::make_private_dir(folder);
  if (made.foreign) throw CatalogueError(E_FAIL, Text(kForeignFolder, {made.foreign_folder}));
  if (!made.ok()) {
    errno = made.error;
    ThrowErrno(kFolder, folder);
  }
}

// Saves the whole catalogue under the store's lock. When the file changed since this process read
// or wrote it, this process's changes are applied onto it and the catalogue in memory takes the
// other program's; the merged tree must hold. `flatten` (a repair) then drops every group and
// places every system at the top level. Nothing is written or changed when a step fails.
void CommitStore(bool flatten) {
  CreateStoreFolder();
  const std::string path = store::StoreFilePath();
  StoreFileLock file_lock(path);
  RemoveStaleTemporaries(path);

  SystemEntries systems;
  GroupEntries groups;
  {
    const StoreDocument mine = NormalizeStoreDocument(BuildDocument(GUID{}));
    for (const auto& e : mine.systems) systems[e.info.id] = e;
    for (const auto& e : mine.groups) groups[e.info.id] = e;
  }
  const SystemEntries mine_systems = systems;
  const GroupEntries mine_groups = groups;
  const DiskState& base = S().disk;
  std::optional<DiskState> read_now;  // the store as read now, when another program changed it
  std::optional<std::string> system_conflict, group_conflict;
  struct stat st {};
  // A store that has gone since it was read is written again whole: nothing in it is taken
  // for removed.
  if (::stat(path.c_str(), &st) == 0) {
    const std::string bytes = ReadWholeFile(path);
    DiskState now = NoteIdentity(path, bytes);
    const bool changed = !base.exists || now.hash != base.hash || now.size != base.size ||
                         now.inode != base.inode || now.device != base.device || now.mtime_ns != base.mtime_ns;
    if (changed) {
      platform::trace(Trace(), 3, "'%s' changed since it was read; merging", path.c_str());
      TakeEntries(now, ParseStoreDocument(bytes, path, S().validate));
      systems = MergeEntries(base.systems, mine_systems, now.systems, system_conflict);
      groups = MergeEntries(base.groups, mine_groups, now.groups, group_conflict);
      if (!flatten) {
        // A system or group placed here into a group the other program removed.
        for (const auto& [id, e] : systems)
          if (e.parent != GUID{} && !groups.count(e.parent))
            throw CatalogueError(E_FAIL, Text(kSystemsGroupGone, {Utf8(FieldText(e.info.szName))}));
        for (const auto& [id, e] : groups)
          if (e.parent != GUID{} && !groups.count(e.parent))
            throw CatalogueError(E_FAIL, Text(kGroupsGroupGone, {Utf8(FieldText(e.info.szName))}));
        std::map<GUID, GUID, GuidLess> parents;
        for (const auto& [id, g] : groups) parents[id] = g.parent;
        std::vector<std::pair<GUID, GUID>> members;
        for (const auto& [id, e] : systems) members.emplace_back(id, e.parent);
        CheckTree(parents, members, path, [&](const GUID& id) { return Utf8(FieldText(groups.at(id).info.szName)); });
      }
      read_now = std::move(now);
    }
  }
  if (flatten) {
    groups.clear();
    for (auto& [id, e] : systems) e.parent = GUID{};
  }

  // The other program's adds, changes and removals reach the catalogue in memory.
  auto adopt = [&] {
    for (const auto& [id, e] : systems) {
      auto m = mine_systems.find(id);
      if (m != mine_systems.end() && SameEntry(m->second, e)) continue;
      SystemRecord& r = S().systems[id];
      const uint32_t attributes = r.info.attributes;
      r.info = e.info;
      r.info.attributes = attributes;
      r.parent = e.parent;
    }
    for (const auto& [id, e] : mine_systems)
      if (!systems.count(id)) S().systems.erase(id);
    if (!flatten) {
      for (const auto& [id, e] : groups) {
        auto m = mine_groups.find(id);
        if (m != mine_groups.end() && SameEntry(m->second, e)) continue;
        SystemGroupRecord& r = S().groups[id];
        r.info = e.info;
        r.parent = e.parent;
      }
      for (const auto& [id, e] : mine_groups)
        if (!groups.count(id)) S().groups.erase(id);
    }
    Changed();
  };

  if (system_conflict || group_conflict) {
    // Refused, and nothing written: the entries changed in both take the other program's state
    // here, and the store as read now becomes the one this process has read, so that the next
    // save keeps every other change of this process and goes through.
    adopt();
    S().disk = std::move(*read_now);
    throw CatalogueError(E_FAIL, system_conflict ? Text(kSystemChangedThere, {*system_conflict})
                                                 : Text(kGroupChangedThere, {*group_conflict}));
  }

  StoreDocument result;
  for (const auto& [id, e] : systems) result.systems.push_back(e);
  for (const auto& [id, e] : groups) result.groups.push_back(e);
  const std::string text = FormatStoreDocument(result);
  platform::trace(Trace(), 3, "saving system store in '%s'", path.c_str());
  store::WriteFileSafely(path, text);
  adopt();

  DiskState written = NoteIdentity(path, text);
  written.systems = std::move(systems);
  written.groups = std::move(groups);
  S().disk = std::move(written);
}

// New systems of a customer list below `parent`, all or none.
void AddListedSystems(std::vector<SYSTEMINFO> list, const GUID& parent) {
  std::vector<GUID> ids;
  for (size_t i = 0; i < list.size(); ++i) ids.push_back(store::NewId());
  std::lock_guard guard(S().lock);
  for (size_t i = 0; i < list.size(); ++i) {
    SystemRecord r;
    r.info = list[i];
    r.info.id = ids[i];
    r.parent = parent;
    S().systems[r.info.id] = r;
  }
  Changed();
}

void WriteCsvRows(std::u16string& out, const GUID& group, bool recurse, char16_t separator, size_t depth) {
  const Members members = MembersOf(group);
  for (const GUID& id : members.systems) {
    const SystemRecord& s = S().systems.at(id);
    if (!Saved(s) || s.info.conntype == CONNTYPE_OFFLINE) continue;
    out += FormatCsvRow(s.info, separator);
    out += u'\n';
  }
  if (!recurse || depth > S().groups.size()) return;
  for (const GUID& id : members.groups) WriteCsvRows(out, id, recurse, separator, depth + 1);
}

// The built-in groups of the remote services, when their settings are present.
void AddRemoteGroups() {
  if (!remote_service::ReadKelmoraUrl().empty()) {
    SystemGroupRecord g;
    g.info.id = kKelmoraGroupId;
    SetTextField(g.info.szName, u"Kelmora");
    g.info.flags = SGIF_NAME;
    g.remote_kind = 1;
    S().groups[g.info.id] = g;
  }
  const auto& qrv = remote_service::ReadQrvSettings();
  if (qrv.enabled && !qrv.url.empty()) {
    SystemGroupRecord g;
    g.info.id = kQrvGroupId;
    SetTextField(g.info.szName, u"QRV");
    SetTextField(g.info.szRemark, u"Secure IP Remote Management");
    g.info.flags = SGIF_NAME | SGIF_REMARK;
    g.remote_kind = 2;
    S().groups[g.info.id] = g;
  }
  Changed();
}

}  // namespace

namespace store {

std::recursive_mutex& Lock() { return S().lock; }

RemoteLogins& Logins() { return S().logins; }

void InsertSystemRecord(const SystemRecord& record) {
  std::lock_guard guard(S().lock);
  FindGroupRecord(record.parent);
  S().systems[record.info.id] = record;
  Changed();
}

void InsertGroupRecord(const SystemGroupRecord& record) {
  std::lock_guard guard(S().lock);
  FindGroupRecord(record.parent);
  S().groups[record.info.id] = record;
  Changed();
}

std::optional<GUID> FindGroupIf(const std::function<bool(const SystemGroupRecord&)>& match) {
  std::lock_guard guard(S().lock);
  EnsureCatalogueLoaded();
  for (const auto& [id, g] : S().groups)
    if (match(g)) return id;
  return std::nullopt;
}

void EnsureCatalogueLoaded() {
  std::lock_guard guard(S().lock);
  if (S().loaded) return;
  S().systems.clear();
  S().groups.clear();
  S().loaded = true;
  S().load_error.reset();
  S().disk = DiskState{};
  S().groups[GUID{}] = TopLevelGroup();
  Changed();
  try {
    const std::string path = StoreFilePath();
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
      // The catalogue names every system with its addresses and logins: a folder and file of the
      // user's own left open to others (an earlier release, a copy made under umask 022) are
      // closed when it is read, not only when it is next written.
      (void)platform::tighten_private_dir(StoreFolder());
      (void)platform::tighten_private_file(path);
      LoadOwnStore(path, true);
    }
  } catch (const CatalogueError& e) {
    // A store that could not be read shows the top-level group only.
    platform::trace(Trace(), 1, "%s", e.what());
    S().load_error = e;
    throw;
  }
  AddRemoteGroups();
}

SystemRecord& FindSystemRecord(const GUID& id) {
  std::lock_guard guard(S().lock);
  EnsureCatalogueLoaded();
  auto it = S().systems.find(id);
  if (it == S().systems.end()) throw ComError(E_INVALIDARG);
  return it->second;
}

SystemGroupRecord& FindGroupRecord(const GUID& id) {
  std::lock_guard guard(S().lock);
  EnsureCatalogueLoaded();
  auto it = S().groups.find(id);
  if (it == S().groups.end()) throw ComError(E_INVALIDARG);
  return it->second;
}

bool HasSystem(const GUID& id) {
  std::lock_guard guard(S().lock);
  EnsureCatalogueLoaded();
  return S().systems.count(id) > 0;
}

bool HasGroup(const GUID& id) {
  std::lock_guard guard(S().lock);
  EnsureCatalogueLoaded();
  return S().groups.count(id) > 0;
}

void SetSystemParent(const GUID& id, const GUID& parent) {
  std::lock_guard guard(S().lock);
  SystemRecord& r = FindSystemRecord(id);
  if (!S().groups.count(parent)) throw ComError(E_INVALIDARG);
  r.parent = parent;
  Changed();
}

void SetGroupParent(const GUID& id, const GUID& parent) {
  std::lock_guard guard(S().lock);
  SystemGroupRecord& r = FindGroupRecord(id);
  if (!S().groups.count(parent) || parent == id || (parent != GUID{} && IsGroupBelow(id, parent)))
    throw ComError(E_INVALIDARG);
  r.parent = parent;
  Changed();
}

void MergeSystemInfo(const SYSTEMINFO& in) {
  std::lock_guard guard(S().lock);
  SYSTEMINFO& r = FindSystemRecord(in.id).info;
  r.conntype = in.conntype;
  if (in.flags & SIF_NAME) std::copy(std::begin(in.szName), std::end(in.szName), r.szName);
  if (in.flags & SIF_REMARK) std::copy(std::begin(in.szRemark), std::end(in.szRemark), r.szRemark);
  if (in.flags & SIF_CUSTOMER) r.customer = in.customer;
  if (in.flags & SIF_ETHERNETPARAM) r.ethernetparam = in.ethernetparam;
  if (in.flags & SIF_INTS0PARAM) r.ints0param = in.ints0param;
  if (in.flags & SIF_ISDNPARAM) r.isdnparam = in.isdnparam;
  if (in.flags & SIF_OFFLINEPARAM) r.offlineparam = in.offlineparam;
  r.flags |= in.flags & 0x7F;
}

void MergeSystemGroupInfo(const SYSTEMGROUPINFO& in) {
  std::lock_guard guard(S().lock);
  SYSTEMGROUPINFO& r = FindGroupRecord(in.id).info;
  if (in.flags & SGIF_NAME) std::copy(std::begin(in.szName), std::end(in.szName), r.szName);
  if (in.flags & SGIF_REMARK) std::copy(std::begin(in.szRemark), std::end(in.szRemark), r.szRemark);
  r.flags |= in.flags & 3;
}

namespace {

// Adds `info` under a new id, which `info` takes, below the group `parent` (which must exist).
template <class Record, class Info>
void AddRecord(std::map<GUID, Record, GuidLess>& records, Info& info, const GUID& parent) {
  std::lock_guard guard(S().lock);
  FindGroupRecord(parent);
  Record r;
  r.info = info;
  r.info.id = NewId();
  r.parent = parent;
  info.id = r.info.id;
  records[r.info.id] = r;
  Changed();
}

}  // namespace

void AddSystemRecord(SYSTEMINFO& info, const GUID& parent) { AddRecord(S().systems, info, parent); }

void AddGroupRecord(SYSTEMGROUPINFO& info, const GUID& parent) { AddRecord(S().groups, info, parent); }

void RemoveSystemRecord(const GUID& id) {
  std::lock_guard guard(S().lock);
  FindSystemRecord(id);
  S().systems.erase(id);
  Changed();
}

void RemoveGroupRecord(const GUID& id) {
  std::lock_guard guard(S().lock);
  FindGroupRecord(id);
  if (id == GUID{} || !GroupIsEmpty(id)) throw ComError(E_UNEXPECTED);
  S().groups.erase(id);
  Changed();
}

bool GroupIsEmpty(const GUID& id) {
  std::lock_guard guard(S().lock);
  EnsureCatalogueLoaded();
  const Members& members = MembersOf(id);
  return members.systems.empty() && members.groups.empty();
}

std::vector<SYSTEMINFO> CollectAllSystems() {
  std::lock_guard guard(S().lock);
  EnsureCatalogueLoaded();
  std::vector<SYSTEMINFO> out;
  for (const auto& [id, s] : S().systems) out.push_back(s.info);
  return out;
}

std::vector<SYSTEMINFO> CollectSystemsOfGroup(const GUID& group) {
  std::lock_guard guard(S().lock);
  EnsureCatalogueLoaded();
  std::vector<SYSTEMINFO> out;
  for (const GUID& id : MembersOf(group).systems) out.push_back(S().systems.at(id).info);
  return out;
}

std::vector<SYSTEMGROUPINFO> CollectGroupsOfGroup(const GUID& group) {
  std::lock_guard guard(S().lock);
  EnsureCatalogueLoaded();
  std::vector<SYSTEMGROUPINFO> out;
  for (const GUID& id : MembersOf(group).groups) out.push_back(S().groups.at(id).info);
  return out;
}

bool IsGroupBelow(const GUID& group, const GUID& other) {
  std::lock_guard guard(S().lock);
  auto it = S().groups.find(other);
  if (it == S().groups.end()) throw ComError(E_INVALIDARG);
  GUID at = it->second.parent;
  // Parent links form a tree; the bound only guards the walk.
  for (size_t steps = 0; steps <= S().groups.size(); ++steps) {
    if (at == group) return true;
    if (at == GUID{}) return false;
    auto next = S().groups.find(at);
    if (next == S().groups.end()) throw ComError(E_INVALIDARG);
    at = next->second.parent;
  }
  return false;
}

bool IsSystemBelow(const GUID& group, const GUID& system) {
  std::lock_guard guard(S().lock);
  auto it = S().systems.find(system);
  if (it == S().systems.end()) throw ComError(E_INVALIDARG);
  const GUID parent = it->second.parent;
  if (parent == group) return true;
  if (parent == GUID{}) return false;
  return IsGroupBelow(group, parent);
}

void SaveCatalogue() {
  std::lock_guard guard(S().lock);
  EnsureCatalogueLoaded();
  if (S().load_error) throw *S().load_error;
  CommitStore(false);
}

void ResetCatalogue() {
  std::lock_guard guard(S().lock);
  // Tunnels of the forgotten QRV systems end with them.
  for (auto& [id, s] : S().systems) {
    remote_service::StopTunnel(s);
    for (char16_t& c : s.login_password) c = u' ';
  }
  auto& logins = S().logins;
  for (std::string* secret : {&logins.kelmora_password, &logins.qrv_password}) {
    volatile char* p = secret->data();
    for (size_t i = 0; i < secret->size(); ++i) p[i] = ' ';
  }
  logins = RemoteLogins{};
  S().systems.clear();
  S().groups.clear();
  Changed();
  S().loaded = false;
  S().load_error.reset();
  S().disk = DiskState{};
}

void RepairCatalogue() {
  std::lock_guard guard(S().lock);
  S().validate = false;
  try {
    EnsureCatalogueLoaded();
  } catch (const CatalogueError&) {
  }
  if (S().load_error) {
    // Read the store again without validation and without the tree rules: every group goes.
    S().systems.clear();
    S().groups.clear();
    Changed();
    LoadOwnStore(StoreFilePath(), false);
    S().load_error.reset();
  }
  CommitStore(true);
  S().groups.clear();
  for (auto& [id, s] : S().systems) s.parent = GUID{};
  Changed();
}

void ImportFile(const std::string& path, const GUID& parent) {
  std::lock_guard guard(S().lock);
  EnsureCatalogueLoaded();
  FindGroupRecord(parent);
  const std::string ext = Extension(path);
  if (ext == ".csv") {
    AddListedSystems(ParseCsvSystems(ReadWholeFile(path), CsvSeparator()), parent);
  } else if (ext == ".ini") {
    AddListedSystems(ParseIniSystems(ReadWholeFile(path)), parent);
  } else {
    LoadStoreXml(path, parent, false, true);
  }
}

void ExportFile(const std::string& path, const GUID& parent, bool recurse) {
  std::lock_guard guard(S().lock);
  EnsureCatalogueLoaded();
  FindGroupRecord(parent);
  const std::string ext = Extension(path);
  if (ext == ".csv") {
    std::u16string rows;
    WriteCsvRows(rows, parent, recurse, CsvSeparator(), 0);
    // Windows-1252 as customer lists have always been, UTF-8 when a text has no place there.
    const std::string utf8 = Utf8(rows);
    const auto narrow = platform::com::utf8_to_cp1252(utf8);
    WriteFileSafely(path, narrow ? *narrow : utf8);
  } else if (ext == ".xml") {
    SaveStoreXml(path, parent);
  } else {
    platform::trace(Trace(), 1, "unknown export format: '%s'", ext.c_str());
    throw CatalogueError(E_INVALIDARG, Text(217, {path}));
  }
}

std::string StoreFilePath() { return StoreFolder() + "/systems.xml"; }

GUID NewId() {
  if (S().id_source) {
    if (auto id = S().id_source()) return *id;
  } else {
    uint8_t b[16];
    if (::getrandom(b, sizeof b, 0) == static_cast<ssize_t>(sizeof b)) {
      b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
      b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
      GUID g{};
      g.Data1 = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
      g.Data2 = static_cast<uint16_t>((b[4] << 8) | b[5]);
      g.Data3 = static_cast<uint16_t>((b[6] << 8) | b[7]);
      std::memcpy(g.Data4, b + 8, 8);
      return g;
    }
  }
  platform::trace(Trace(), 1, "UuidCreate failed for some reason");
  throw CatalogueError(E_FAIL, Text(218));
}

void WriteFileSafely(const std::string& path, const std::string& bytes) {
  const platform::AtomicWriteStatus status = platform::write_file_atomically(path, bytes, 0600);
  if (status.ok()) return;
  const int what = status.step == platform::AtomicWriteStep::Create    ? kTemporary
                   : status.step == platform::AtomicWriteStep::Replace ? kReplace
                                                                       : kWrite;
  throw CatalogueError(E_FAIL, Text(what, {path, std::strerror(status.error)}));
}

}  // namespace store

namespace testing {

void ResetCatalogueState() {
  std::lock_guard guard(S().lock);
  store::ResetCatalogue();
  S().validate = true;
  SetWriteFault(WriteFault::None);
  S().id_source = nullptr;
}

void SetWriteFault(WriteFault fault) {
  using platform::testing::AtomicWriteFault;
  static constexpr AtomicWriteFault kFaults[] = {AtomicWriteFault::None, AtomicWriteFault::Open,
                                                 AtomicWriteFault::Write, AtomicWriteFault::Sync,
                                                 AtomicWriteFault::Rename};
  platform::testing::set_atomic_write_fault(kFaults[static_cast<int>(fault)]);
}

void SetIdSource(std::function<std::optional<platform::com::GUID>()> source) { S().id_source = std::move(source); }

}  // namespace testing
}  // namespace systems
