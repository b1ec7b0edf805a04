// Trunk-group items and their caches: the id items of the trunk-group folders, the list of a
// system's trunk groups, the lines of one trunk group, the trunk-group records the lines show,
// and the orders of the columns that the two trunk-group folders share.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/search.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/tokens.h"
#include "lines.h"
#include "platform/shell/constants.h"

namespace frvlines {

namespace com = platform::com;
namespace shell = platform::shell;
using com::S_OK;
using Ferovan::CPidlContainer;

const platform::ui::ModuleResources& module_resources();

// ---- id items

bool IsIdItem(LPCITEMIDLIST pidl, const ItemTag& tag) {
  // The length stored in the item counts its own two bytes, so it is compared with the whole of
  // IdItemBytes. Checking it first also guarantees that the tag and version bytes read below, and
  // the id read by IdOf, lie inside the item.
  if (!pidl || shell::item_cb(pidl) != sizeof(IdItemBytes)) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(pidl);
  // Byte layout: 0 and 1 hold the length, 2 to 4 the tag, 5 the version, and the id follows. A
  // different version byte makes an item foreign even when the tag matches.
  return std::memcmp(bytes + 2, tag.tag, 3) == 0 && bytes[5] == tag.version;
}

// Builds the layout that IsIdItem checks, so the two must change together. The payload leaves out
// the two length bytes, hence the "- 2" and offsets two lower than in the finished item. Returns
// null when the list cannot be created; otherwise the caller owns the result.
LPITEMIDLIST MakeIdItem(const ItemTag& tag, const vs_id_t& id) {
  uint8_t payload[sizeof(IdItemBytes) - 2];
  std::memcpy(payload, tag.tag, 3);
  payload[3] = tag.version;
  std::memcpy(payload + 4, id.id, sizeof id.id);
  Ferovan::CPidl list;
  if (!list.Create(payload, sizeof payload)) return nullptr;
  return list.Detach();
}

std::optional<vs_id_t> IdOf(LPCITEMIDLIST pidl, const ItemTag& tag) {
  if (!IsIdItem(pidl, tag)) return std::nullopt;
  vs_id_t id{};
  // Copied bytewise because an item list promises no alignment for the id inside it.
  std::memcpy(id.id, reinterpret_cast<const uint8_t*>(pidl) + offsetof(IdItemBytes, id), sizeof id.id);
  return id;
}

namespace {

// The named fields of the newer trunk-group record that the folders show.
vs_bndlinfo_t narrow(const vs_bndlinfo2_t& r) {
  // Fields start at zero and are copied one by one, so a field newly shown by the folders must be
  // added here too, or it stays zero on servers that answer through the newer interfaces.
  vs_bndlinfo_t g{};
  g.bndlid = r.bndlid;
  g.xltgtyp = r.xltgtyp;
  g.antyp = r.antyp;
  g.intrnr = r.intrnr;
  g.gegenanlage = r.gegenanlage;
  g.vkr = r.vkr;
  g.bndlnr = r.bndlnr;
  g.ubndlnr = r.ubndlnr;
  g.anzxltg = r.anzxltg;
  g.anzbelkz = r.anzbelkz;
  std::copy(std::begin(r.arrbelkz), std::end(r.arrbelkz), g.arrbelkz);
  g.anzrbelkz = r.anzrbelkz;
  std::copy(std::begin(r.arrrbelkz), std::end(r.arrrbelkz), g.arrrbelkz);
  g.fvlayer = r.fvlayer;
  return g;
}

// The trunk-group record through the newest interface the server answers; nothing when the
// server answers without a record; a failed call is thrown.
std::optional<vs_bndlinfo_t> read_group(const frvtools::TelvoSession& session, const vs_id_t& id) {
  // Interfaces are tried from newest to oldest, and the first one present decides: a failed call
  // on it is thrown and does not fall through to an older interface.
  if (auto t15 = session.as<telvo::ITelvo15>()) {
    vs_bndlinfoX_t* r = nullptr;
    frvtools::check_call(t15->bndlinfo3_get(id, &r));
    if (!r) return std::nullopt;
    return narrow(frvtools::take_block(r).bndlinfo2);
  }
  if (auto t5 = session.as<telvo::ITelvo5>()) {
    vs_bndlinfo2_t* r = nullptr;
    frvtools::check_call(t5->bndlinfo2_get(id, &r));
    if (!r) return std::nullopt;
    return narrow(frvtools::take_block(r));
  }
  vs_bndlinfo_t* r = nullptr;
  frvtools::check_call(session.telvo()->bndlinfo_get(id, &r));
  if (!r) return std::nullopt;
  return frvtools::take_block(r);
}

bool same_port(const vs_rea_t& a, const vs_rea_t& b) { return a.r == b.r && a.e == b.e && a.a == b.a; }

bool is_s0(vs_xltgtyp_t type) { return type == VS_XLTGTYP_S0AS || type == VS_XLTGTYP_S0FV || type == VS_XLTGTYP_S0MSN; }

}  // namespace

// ---- the list of trunk groups

HRESULT CBndlListPidlContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  // Trunk groups are folders in the shell's sense, so a request without folders gets an empty,
  // successful answer and no server call.
  if (!(flags & shell::SHCONTF_FOLDERS)) return S_OK;
  try {
    frvtools::TelvoSession session;
    for (vs_xltgtyp_t type : {VS_XLTGTYP_ASH, VS_XLTGTYP_S0AS, VS_XLTGTYP_S2MAS, VS_XLTGTYP_S0FV, VS_XLTGTYP_S2MFV,
                              VS_XLTGTYP_S0MSN}) {
      vs_bndlidlist_t* ids = nullptr;
      frvtools::check_call(session.telvo()->bndlidlist_get(type, &ids));
      // Frees the id list at the end of each pass, also when read_group or the allocation below
      // throws.
      Ferovan::CAutoCoTaskMemFreeVarArray<vs_bndlidlist_t> guard(ids);
      for (u_int i = 0; ids && i < ids->vs_bndlidlist_t_len; ++i) {
        std::optional<vs_bndlinfo_t> group = read_group(session, ids->vs_bndlidlist_t_val[i]);
        // An id whose record the server no longer supplies is left out, and the rest of the list
        // still appears.
        if (!group) continue;
        LPITEMIDLIST item = MakeIdItem(kGroupTag, group->bndlid);
        if (!item) throw com::ComError(com::E_OUTOFMEMORY);
        items.push_back(item);
        records_[frvtools::id_value(group->bndlid)] = *group;
      }
    }
    session.end();
    return S_OK;
  } catch (const com::ComError& e) {
    FrvReportError(window, e);
    return e.error();
  }
}

// Finds the record by the id inside the item, so any copy of an item will do, not just the
// container's own pointer. Items with another tag and ids without a record both throw
// e_unknown_pidl. The record is returned by value and stays usable once the lock is released.
vs_bndlinfo_t CBndlListPidlContainer::FindBndl(LPCITEMIDLIST item) const {
  std::optional<vs_id_t> id = IdOf(item, kGroupTag);
  std::lock_guard hold(lock_);
  auto it = id ? records_.find(frvtools::id_value(*id)) : records_.end();
  if (it == records_.end()) throw e_unknown_pidl();
  return it->second;
}

void CBndlListPidlContainer::StoreBndl(const vs_bndlinfo_t& record) {
  std::lock_guard hold(lock_);
  records_[frvtools::id_value(record.bndlid)] = record;
}

bool CBndlListPidlContainer::Contains(LPCITEMIDLIST item) const {
  // Ensures the item is a full IdItemBytes long before memcmp reads that many bytes from it.
  if (!IsIdItem(item, kGroupTag)) return false;
  std::lock_guard hold(lock_);
  return std::any_of(items_.begin(), items_.end(), [&](LPITEMIDLIST own) {
    return std::memcmp(own, item, sizeof(IdItemBytes)) == 0;
  });
}

// ---- the lines of one trunk group

HRESULT CBndlPidlContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
  // Records are rebuilt with the items, so lines gone from the server do not linger. The catch
  // block clears them again, so a search that breaks off leaves no partial set.
  records_.clear();
  try {
    frvtools::TelvoSession session;
    telvo::ITelvo* server = session.telvo();
    vs_xltgsearchfilter_t filter{};
    // The container of no trunk group is the external-lines folder's: every line.
    filter.xltgsearch = frvtools::id_value(bndlid_) == 0 ? VS_XLTGSEARCH_ALL : VS_XLTGSEARCH_BNDL;
    filter.bndlid = bndlid_;
    Ferovan::SearchRange<vs_xltgsearchinfolistinfo_t> search(
        [&](vs_cookie_t** out) { return server->xltgsearch_begin(&filter, out); },
        [&](vs_cookie_t* cursor, vs_xltgsearchinfolistinfo_t** out) {
          // Asks for up to 50 lines per call; the range keeps calling with the same cursor.
          vs_xltgsearch_next_arg_t arg{*cursor, 50};
          return server->xltgsearch_next(&arg, out);
        },
        [&](vs_cookie_t* cursor) {
          vs_bool_t* done = nullptr;
          const HRESULT hr = server->xltgsearch_end(*cursor, &done);
          // The output block belongs to the caller and is freed whatever the result; CoTaskMemFree
          // accepts null.
          com::CoTaskMemFree(done);
          return hr;
        });
    std::vector<vs_rea_t> ports;
    for (auto batch : search) {
      for (const vs_xltginfo_t& line : batch) {
        // An S0 access lists once, by the first channel the search returns for its port.
        if (is_s0(line.xltgtyp) &&
            std::any_of(ports.begin(), ports.end(), [&](const vs_rea_t& p) { return same_port(p, line.rea); }))
          continue;
        ports.push_back(line.rea);
        // The tag depends on this container's group, and FindXltg must derive it the same way to
        // recognise the item.
        LPITEMIDLIST item = MakeIdItem(LineTagOf(bndlid_), line.xltgid);
        if (!item) throw com::ComError(com::E_OUTOFMEMORY);
        items.push_back(item);
        records_[frvtools::id_value(line.xltgid)] = line;
      }
    }
    // The end of the loop alone does not prove that the search succeeded. The result is checked
    // here, and a failure takes the same path as other errors, which clears the records.
    const HRESULT hr = search.finish();
    if (com::FAILED(hr)) throw FrvComError::from_thread(hr);
    session.end();
    return S_OK;
  } catch (const com::ComError& e) {
    records_.clear();
    FrvReportError(window, e);
    return e.error();
  }
}

vs_xltginfo_t CBndlPidlContainer::FindXltg(LPCITEMIDLIST item) const {
  std::optional<vs_id_t> id = IdOf(item, LineTagOf(bndlid_));
  std::lock_guard hold(lock_);
  auto it = id ? records_.find(frvtools::id_value(*id)) : records_.end();
  if (it == records_.end()) throw e_unknown_pidl();
  return it->second;
}

// Adds a line without asking the server. The returned pointer is the one kept in items_, so it
// remains the container's and the caller must not free it. On null nothing has been stored.
LPCITEMIDLIST CBndlPidlContainer::AddXltg(const vs_xltginfo_t& record) {
  LPITEMIDLIST item = MakeIdItem(LineTagOf(bndlid_), record.xltgid);
  if (!item) return nullptr;
  std::lock_guard hold(lock_);
  items_.push_back(item);
  records_[frvtools::id_value(record.xltgid)] = record;
  return item;
}

// Replaces the record only; the item holds just the id and needs no change.
void CBndlPidlContainer::StoreXltg(const vs_xltginfo_t& record) {
  std::lock_guard hold(lock_);
  records_[frvtools::id_value(record.xltgid)] = record;
}

// ---- per-system cache

CBndlPidlContainer& CBndlSystemCache::GetContainer(const vs_id_t& bndlid) {
  // The container is created empty on first request and filled by its own GetPidls. It is held by
  // pointer, so references handed out stay valid while further groups are added.
  auto& slot = containers_[frvtools::id_value(bndlid)];
  if (!slot) slot = std::make_unique<CBndlPidlContainer>(bndlid);
  return *slot;
}

std::optional<vs_bndlinfo_t> CBndlSystemCache::FetchBndlInfo(const vs_id_t& bndlid) {
  // A cached record is returned without a server call. Failures are not cached, so the next call
  // asks the server again.
  if (auto it = records_.find(frvtools::id_value(bndlid)); it != records_.end()) return it->second;
  try {
    frvtools::TelvoSession session;
    std::optional<vs_bndlinfo_t> group = read_group(session, bndlid);
    // The session is ended before the missing record is thrown, since the call itself succeeded.
    session.end();
    if (!group) throw CPidlContainer::e_unknown_pidl();
    records_[frvtools::id_value(bndlid)] = *group;
    stale_ = false;
    return group;
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    return std::nullopt;
  }
}

// Guards the finding and creating of line containers, which GetContainer does not lock itself.
// Being recursive, it lets a thread that already holds it call GetLineRecord or RemoveLine. It is
// taken before a container's own lock, and that order must be kept.
std::recursive_mutex& LineLock() {
  static std::recursive_mutex lock;
  return lock;
}

CBndlSystemCache& CurrentBndlCache() { return Ferovan::GetCurrentSystemContainer<CBndlSystemCache>(); }
CBndlListPidlContainer& CurrentBndlList() { return Ferovan::GetCurrentSystemContainer<CBndlListPidlContainer>(); }

// Looks only at records already loaded: a line of a group not yet listed gives E_FAIL, with no
// server call. On failure the caller's record is unchanged, because FindXltg throws before the
// assignment.
HRESULT GetLineRecord(vs_xltginfo_t& record, LPCITEMIDLIST item, const vs_id_t& bndlid) {
  std::lock_guard hold(LineLock());
  try {
    record = CurrentBndlCache().GetContainer(bndlid).FindXltg(item);
    return S_OK;
  } catch (const CPidlContainer::e_unknown_pidl&) {
    return com::E_FAIL;
  }
}

HRESULT RemoveLine(const vs_id_t& bndlid, LPCITEMIDLIST item) {
  std::lock_guard hold(LineLock());
  CBndlPidlContainer& container = CurrentBndlCache().GetContainer(bndlid);
  // With nothing listed there is nothing to remove, which counts as success. In a filled container
  // an item that is not found is a failure.
  if (container.size() == 0) return S_OK;
  return container.Remove(item) ? S_OK : com::E_FAIL;
}

HRESULT GetBndlRecord(LPCITEMIDLIST item, vs_bndlinfo_t& record) {
  try {
    record = CurrentBndlList().FindBndl(item);
    return S_OK;
  } catch (const CPidlContainer::e_unknown_pidl&) {
    return com::E_FAIL;
  }
}

// ---- orders and texts

namespace {

int sign(long long v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// The value of the leading hexadecimal digits of a fixed field, and its text up to the first NUL.
struct HexPart {
  uint64_t value = 0;
  std::string text;
};
HexPart hex_part(const char* field, size_t size) {
  HexPart p;
  // strnlen bounds the read, so a field filled to its last byte needs no NUL.
  p.text.assign(field, strnlen(field, size));
  for (char c : p.text) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    // Stops at the first other character: "12-3" has the value 0x12 = 18 but keeps its whole text.
    if (d < 0) break;
    p.value = p.value * 16 + static_cast<uint64_t>(d);
  }
  return p;
}
// Orders by value first, so "9" comes before "10" (9 against 16), which plain text order would
// reverse. Text breaks ties: "089" and "89" both have the value 137, and "089" comes first.
int compare_parts(const char* a, const char* b, size_t size) {
  const HexPart x = hex_part(a, size), y = hex_part(b, size);
  if (x.value != y.value) return x.value < y.value ? -1 : 1;
  return sign(x.text.compare(y.text));
}

}  // namespace

// The first differing part decides, in the order lkz, onkz, rnr. An empty part has the value 0 and
// the shortest text, so it sorts first.
int CompareIntrnr(const vs_intrnr_t& a, const vs_intrnr_t& b) {
  if (int c = compare_parts(a.lkz.lkz, b.lkz.lkz, sizeof a.lkz.lkz)) return c;
  if (int c = compare_parts(a.natrnr.onkz.onkz, b.natrnr.onkz.onkz, sizeof a.natrnr.onkz.onkz)) return c;
  return compare_parts(a.natrnr.rnr.rnr, b.natrnr.rnr.rnr, sizeof a.natrnr.rnr.rnr);
}

int CompareGroupAccess(const vs_bndlinfo_t& a, const vs_bndlinfo_t& b) {
  if (a.antyp != b.antyp) return static_cast<int>(a.antyp) < static_cast<int>(b.antyp) ? -1 : 1;
  // Both types are equal here, so testing one is enough. These groups sort by their standort text,
  // all others by number.
  if (a.antyp == VS_ANTYP_FV) {
    const std::string x(a.gegenanlage.standort, strnlen(a.gegenanlage.standort, sizeof a.gegenanlage.standort));
    const std::string y(b.gegenanlage.standort, strnlen(b.gegenanlage.standort, sizeof b.gegenanlage.standort));
    return sign(x.compare(y));
  }
  return CompareIntrnr(a.intrnr, b.intrnr);
}

std::string GroupCodesText(const vs_bndlinfo_t& group) {
  if (group.anzbelkz == 0) return {};
  // Holds 5 * 3 + 3 + 1 = 19 bytes. The call below receives the entry count 3 but not the buffer
  // size, so the two must be changed together.
  char text[5 * 3 + 3 + 1] = {};
  FrvMakeStringFromTlnrnrArray(group.arrbelkz, 3, group.anzbelkz, text);
  return text;
}

int CompareGroupCodes(const vs_bndlinfo_t& a, const vs_bndlinfo_t& b) {
  // The count outranks the codes: a group with one code precedes a group with two, whatever they
  // are.
  if (a.anzbelkz != b.anzbelkz) return a.anzbelkz < b.anzbelkz ? -1 : 1;
  if (a.anzbelkz == 0) return 0;
  const std::string x = GroupCodesText(a), y = GroupCodesText(b);
  const int c = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
  if (c) return c < 0 ? -1 : 1;
  // Reached when the shorter text is a prefix of the longer, and the shorter goes first: "12"
  // against "123" gives 2 - 3 = -1. The casts matter, as the unsigned sizes would wrap to a large
  // positive number.
  return sign(static_cast<long long>(x.size()) - static_cast<long long>(y.size()));
}

std::string GroupText(unsigned bndlnr) {
  // Zero-filled, so the result is an empty string if the formatting writes nothing.
  char text[257] = {};
  Ferovan::FormatResourceString(text, sizeof text, IDS_TRUNK_GROUP_N, bndlnr);
  return text;
}

}  // namespace frvlines
