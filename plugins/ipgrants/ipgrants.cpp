// The DHCP-lease folder: leases read in batches of 20 through the service interface, cached per
// system, shown in five columns and sorted by any of them. The folder never writes.
#include "ipgrants.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <span>
#include <vector>

#include "ferovan/display_name.h"
#include "ferovan/row_folder.h"
#include "ferovan/search.h"
#include "frvtools/addresses.h"
#include "frvtools/error.h"
#include "frvtools/notify.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/telvo13.h"
#include "ui/host.h"
#include "platform/shell/constants.h"
#include "platform/shell/strret.h"
#include "frvipgrants_res.h"

namespace frvipgrants {

namespace com = platform::com;
namespace shell = platform::shell;
using com::ComPtr;
using com::S_OK;
using Ferovan::CPidlContainer;
using Ferovan::FolderColumn;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;

// Lists leases from a cache that one reading of the server fills. GetPidls turns the records into
// small items that carry just the MAC bytes and keeps the full records in a map under those same
// bytes. Cell texts, names and comparisons start from an item, fetch its record through GetInfo
// and format or compare the fields. A listing therefore has to come first: an item whose record is
// absent is refused. Clearing drops items and records together, so that the next listing reads
// from the server again.
const platform::ui::ModuleResources& module_resources() { return frvipgrants_resources(); }

namespace {

// The fourth byte is the payload's version, so comparing these four bytes checks tag and version
// at once; a payload of another version is not taken for a lease.
constexpr char kTag[4] = {'D', 'h', 'L', 1};
constexpr unsigned kBatch = 20;  // leases asked per call

// A field filled to its last byte has no NUL; strnlen stops at the width, so the neighbouring
// field is never read.
std::string bounded(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

// Room beside a column's text: the list view's cell padding on both sides.
constexpr int kColumnMargin = 16;

// strncmp, memcmp and string::compare promise only the sign of their result; this brings it to -1,
// 0 or 1 like the hand-written comparisons.
int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

// ---- item

bool CDhcpLeasePidl::IsDhcpLeasePidl(LPCITEMIDLIST pidl) {
  // The size is checked first (2 bytes of cb plus 20 of payload), so the tag comparison reads only
  // bytes the item has.
  if (!pidl || shell::item_cb(pidl) != 2 + sizeof(LeasePayload)) return false;
  return std::memcmp(pidl->mkid.abID, kTag, sizeof kTag) == 0;
}

// All 16 MAC bytes go into the item, also those behind a NUL, because together they are the key to
// the record in the cache.
LPITEMIDLIST CDhcpLeasePidl::Create(const DhcpLease& lease) {
  LeasePayload p{};
  std::memcpy(p.tag, kTag, 3);
  p.version = 1;
  std::memcpy(p.mac, lease.mac, sizeof p.mac);
  Ferovan::CPidl list;
  if (!list.Create(&p, sizeof p)) return nullptr;
  return list.Detach();
}

// The pointer leads into the item itself: it is valid only while the list lives, and the 16 bytes
// need not end in a NUL.
const char* CDhcpLeasePidl::Mac() const {
  if (!IsDhcpLeasePidl(list())) throw CPidlContainer::e_unknown_pidl();
  return reinterpret_cast<const LeasePayload*>(list()->mkid.abID)->mac;
}

// ---- orders and texts

int CompareIpTexts(const char (&a)[16], const char (&b)[16]) {
  const int64_t x = FrvDottedQuadValue(a, sizeof a), y = FrvDottedQuadValue(b, sizeof b);
  if (x >= 0 && y >= 0) return x < y ? -1 : x > y ? 1 : 0;
  if (x >= 0) return -1;  // addresses before other texts
  if (y >= 0) return 1;
  return sign(bounded(a, sizeof a).compare(bounded(b, sizeof b)));
}

// strncmp stops at a NUL, so a text that ends early in the first half still has its second half
// compared. The last step covers bytes hidden behind a NUL: 0 comes out only for 16 equal bytes,
// which keeps different MACs apart as map keys.
int CompareMacTexts(const char (&a)[16], const char (&b)[16]) {
  if (int c = std::strncmp(a, b, 8)) return sign(c);
  if (int c = std::strncmp(a + 8, b + 8, 8)) return sign(c);
  return sign(std::memcmp(a, b, sizeof a));
}

std::string MacText(const char (&mac)[16]) {
  // Offsets of the digit pairs in the form 00-1a-2b3c-4d-5e: the third and fourth pair stand
  // together without a separator. The separators are skipped unread, so colons work as well as
  // hyphens.
  static constexpr size_t kPairs[] = {0, 3, 6, 8, 11, 14};
  const size_t n = strnlen(mac, sizeof mac);
  std::string out;
  for (size_t at : kPairs) {
    // Both digits must lie within the text: with "00-1a-2" n is 7, the pair at 6 would need index
    // 7, and the result stays "00-1a".
    if (at + 1 >= n) break;  // the text ends before this pair
    if (!out.empty()) out += '-';
    out += mac[at];
    out += mac[at + 1];
  }
  return out;
}

namespace {

// The lease cache of one system: the items in listing order and the records by MAC bytes.
class CDhcpLeasePidlContainer : public CPidlContainer {
 public:
  HRESULT GetPidls(shell::HWND window, com::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    // A request without non-folders gets no items and leaves the cached records as they are.
    if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
    leases_.clear();
    try {
      // A server without this interface fails here with E_NOINTERFACE, before a search is begun.
      frvtools::TelvoSession session(0, telvo::ITelvo13::iid);
      auto telvo13 = session.as<telvo::ITelvo13>();
      Ferovan::SearchRange<vs_dhcpleasesearchinfo_t> search(
          [&](vs_cookie_t** out) { return telvo13->dhcpleasesearch_begin(out); },
          [&](vs_cookie_t* cursor, vs_dhcpleasesearchinfo_t** out) {
            // kBatch is an upper limit; a shorter batch does not end the search, an empty one
            // does. 45 leases take four calls: 20, 20, 5 and 0.
            return telvo13->dhcpleasesearch_next(cursor, kBatch, out);
          },
          [&](vs_cookie_t* cursor) { return telvo13->dhcpleasesearch_end(cursor); });
      for (auto batch : search) {
        for (const vs_dhcpleaseinfo_t& record : batch) {
          const DhcpLease lease = record;
          LPITEMIDLIST item = CDhcpLeasePidl::Create(lease);
          if (!item) throw com::ComError(com::E_OUTOFMEMORY);
          items.push_back(item);
          leases_[key_of(lease.mac)] = lease;  // a repeated MAC overwrites
        }
      }
      // The loop itself cannot return an error, so the outcome of the search is asked for here.
      // from_thread picks up the error text the server left on the thread, which the report then
      // shows.
      const HRESULT hr = search.finish();
      if (com::FAILED(hr)) throw FrvComError::from_thread(hr);
      session.end();
      return S_OK;
    } catch (const com::ComError& e) {
      // Records read before the failure are dropped, so a broken reading leaves no half-filled
      // cache. The caller gets the error code with or without a window.
      leases_.clear();
      if (window) FrvReportError(window, e);
      return e.error();
    }
  }

  // The record stored under the item's MAC bytes; throws e_unknown_pidl when there is none.
  DhcpLease GetInfo(const CDhcpLeasePidl& item) const {
    // The record is returned by value, so the caller can go on using it after the lock is
    // released.
    std::lock_guard hold(lock_);
    auto it = leases_.find(key_of(item.Mac()));
    if (it == leases_.end()) throw e_unknown_pidl();
    return it->second;
  }
  // Unlike GetInfo this answers false for a foreign item instead of throwing: the form is tested
  // before Mac() is called.
  bool Holds(LPCITEMIDLIST pidl) const {
    if (!CDhcpLeasePidl::IsDhcpLeasePidl(pidl)) return false;
    std::lock_guard hold(lock_);
    return leases_.count(key_of(CDhcpLeasePidl(pidl).Mac())) != 0;
  }
  void ClearAll() {
    std::lock_guard hold(lock_);
    Clear();
    leases_.clear();
  }

 private:
  // Orders the keys exactly as the MAC column sorts. The copies give CompareMacTexts the arrays it
  // takes and need keys of 16 bytes, which key_of provides.
  struct MacLess {
    bool operator()(const std::string& a, const std::string& b) const {
      char x[16], y[16];
      std::memcpy(x, a.data(), 16);
      std::memcpy(y, b.data(), 16);
      return CompareMacTexts(x, y) < 0;
    }
  };
  // The explicit length keeps NUL bytes inside the key.
  static std::string key_of(const char* mac) { return std::string(mac, 16); }

  std::map<std::string, DhcpLease, MacLess> leases_;
};

// The index in this table is the column number, while the code below switches on the title id. The
// default branches stand for the DHCP pair in column_text and for the expiry date in compare, so a
// further column needs its own case in both.
const FolderColumn kColumns[] = {
    {IDS_IP, 0, 100}, {IDS_VALID_UNTIL, 0, 100}, {IDS_NAME, 0, 100}, {IDS_MAC, 0, 100}, {IDS_DHCP, 0, 100}};
constexpr int kIcons[] = {IDI_LEASE};

inline constexpr char kIpgrantsTrace[] = "frvipgrants";
using IpgrantsTraits = Ferovan::OwnMenuRowTraits<&module_resources, kIpgrantsTrace>;

// Leases are listed only: no menus, no attributes, no objects of their own.
class DhcpLeaseFolder final
    : public Ferovan::RowFolder<DhcpLeaseFolder, CDhcpLeasePidl, CDhcpLeasePidlContainer, IpgrantsTraits> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item holds create_item_menu clear_items column_width icons kForeignItem kCompareAnyColumn kHeldItemsOnly kNoBackgroundMenu kNoChild"};
  static constexpr com::CLSID kClsid = CLSID_DhcpLeaseFolder;
  static constexpr HRESULT kForeignItem = com::E_INVALIDARG;  // a foreign item or column; an unknown lease E_FAIL
  static constexpr bool kCompareAnyColumn = true;
  static constexpr bool kHeldItemsOnly = true;
  static constexpr bool kNoBackgroundMenu = true;
  static const char* class_name() { return "DhcpLeaseFolder"; }
  static std::span<const FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kIcons; }

  // The MAC address and the date with its time do not fit the columns' 100 pixels: they get the
  // room of their widest text.
  int column_width(int column, int width) {
    if (column < 0 || static_cast<size_t>(column) >= std::size(kColumns)) return width;
    std::string widest;
    if (kColumns[column].title == IDS_MAC) {
      widest = "DD-DD-DD-DD-DD-DD";
    } else if (kColumns[column].title == IDS_VALID_UNTIL) {
      char text[128];
      // The flags are those column_text uses, so the measured text has the same format as the
      // cells.
      FrvGetStringFromTimet2(text, sizeof text, 4102444799u, true, false, false);  // 2099-12-31 23:59:59
      widest = text;
    } else {
      return width;
    }
    return platform::ui::host().text_width("default", widest) + kColumnMargin;
  }

  std::string column_text(const CDhcpLeasePidl& item, int column) {
    // The record is fetched before the column is checked, so an unknown lease throws whatever the
    // column.
    const DhcpLease lease = GetContainer().GetInfo(item);
    if (column < 0 || static_cast<size_t>(column) >= std::size(kColumns)) return {};
    switch (kColumns[column].title) {
      case IDS_IP:
        return bounded(lease.ipaddr, sizeof lease.ipaddr);
      case IDS_VALID_UNTIL: {
        char text[128];
        FrvGetStringFromTimet2(text, sizeof text, lease.validuntil, true, false, false);
        return text;
      }
      case IDS_NAME:
        return frvtools::record_text(lease.name, sizeof lease.name);
      case IDS_MAC:
        return MacText(lease.mac);
      default:
        return std::to_string(lease.dhcpaddr1) + "/" + std::to_string(lease.dhcpaddr2);
    }
  }

  // The order of the checks decides the error: a foreign item gives E_INVALIDARG, then an unknown
  // lease fails in GetInfo, and only then is the column examined.
  int compare(shell::LPARAM lparam, const CDhcpLeasePidl& a, const CDhcpLeasePidl& b) {
    if (!CDhcpLeasePidl::IsDhcpLeasePidl(a.list()) || !CDhcpLeasePidl::IsDhcpLeasePidl(b.list()))
      throw com::ComError(com::E_INVALIDARG);
    const DhcpLease x = GetContainer().GetInfo(a), y = GetContainer().GetInfo(b);
    // The low 16 bits hold the column; the upper bits of the shell's parameter carry flags.
    const size_t column = static_cast<size_t>(lparam & 0xFFFF);
    if (column >= std::size(kColumns)) throw com::ComError(com::E_INVALIDARG);
    switch (kColumns[column].title) {
      case IDS_NAME:
        // Names sort by bytes, so "Device 10" comes before "Device 2".
        return sign(std::strncmp(x.name, y.name, sizeof x.name));
      case IDS_MAC:
        return CompareMacTexts(x.mac, y.mac);
      case IDS_IP:
        return CompareIpTexts(x.ipaddr, y.ipaddr);
      case IDS_DHCP:
        // The first number decides and the second breaks ties: 1/9 comes before 2/7. Comparing
        // instead of subtracting avoids a wrapped difference.
        if (x.dhcpaddr1 != y.dhcpaddr1) return x.dhcpaddr1 < y.dhcpaddr1 ? -1 : 1;
        return x.dhcpaddr2 < y.dhcpaddr2 ? -1 : x.dhcpaddr2 > y.dhcpaddr2 ? 1 : 0;
      default:
        return x.validuntil < y.validuntil ? -1 : x.validuntil > y.validuntil ? 1 : 0;
    }
  }

  bool is_item(LPCITEMIDLIST item) { return CDhcpLeasePidl::IsDhcpLeasePidl(item); }
  bool holds(LPCITEMIDLIST item) { return GetContainer().Holds(item); }
  int image_index(const CDhcpLeasePidl&) { return 0; }

  static constexpr HRESULT kNoChild = com::E_UNEXPECTED;

  // Known items have no attribute at all.
  com::ULONG attributes(LPCITEMIDLIST, com::ULONG) { return 0; }
  HRESULT create_item_menu(com::ULONG, LPCITEMIDLIST*, com::REFIID, void**) { return com::E_NOINTERFACE; }
  // The lease's name; a lease the folder does not hold is refused.
  std::string name_of(LPCITEMIDLIST pidl) {
    // Asked first so that an unknown lease yields E_INVALIDARG here, not the E_FAIL of GetInfo's
    // exception.
    if (!GetContainer().Holds(pidl)) throw com::ComError(com::E_INVALIDARG);
    const DhcpLease lease = GetContainer().GetInfo(CDhcpLeasePidl(pidl));
    return frvtools::record_text(lease.name, sizeof lease.name);
  }

  HRESULT GetFolderString(uint32_t, char*, uint32_t) override { return com::E_NOTIMPL; }

  HRESULT clear_items() {
    GetContainer().ClearAll();
    return S_OK;
  }

  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    return AnnounceChange(event, item1, item2);
  }
};

}  // namespace

HRESULT CreateDhcpLeaseFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  // Cleared before the checks, so a refused aggregation leaves the caller a null pointer.
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return DhcpLeaseFolder::create_instance(nullptr, riid, ppv);
}

}  // namespace frvipgrants
