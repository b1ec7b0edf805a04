// The H.323 plug-in frvgatekeeper: the "H.323 domains" root below a system's network folder,
// the folder of one domain with its H.323 subscribers, their items, per-system caches, menus
// and resource ids.
//
// Items carry only the object's id; every text, icon and order comes from the service record
// the caches keep under that id. The caches live per system (the current system's id, all zero
// without one) until the module is unloaded and are filled by the folders' enumerations.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/container.h"
#include "frvtools/service_calls.h"
#include "ferovan/pidl.h"
#include "ferovan/tagged_item.h"
#include "frvgatekeeper_classes.h"
#include "platform/com/runtime.h"
#include "platform/shell/folder.h"
#include "platform/shell/idlist.h"
#include "ui/resources.h"

namespace frvgatekeeper {

using platform::com::HRESULT;
using platform::shell::HWND;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

// ---- resources

// Strings.
inline constexpr int IDS_COL_STATE = 110;
inline constexpr int IDS_ROOT_NAME = 115;
inline constexpr int IDS_ROOT_DESCRIPTION = 120;
inline constexpr int IDS_COL_SUBSCRIBER = 123;
inline constexpr int IDS_DOMAIN_NAME = 131;  // "%1"
inline constexpr int IDS_DELETE_SUBSCRIBER = 265;
inline constexpr int IDS_DELETE_SUBSCRIBERS = 266;
inline constexpr int IDS_DELETE_SUBSCRIBER_CAPTION = 270;
inline constexpr int IDS_DELETE_SUBSCRIBERS_CAPTION = 276;
inline constexpr int IDS_COL_NAME = 279;
inline constexpr int IDS_COL_PREFIX = 280;
inline constexpr int IDS_COL_MODULE = 283;
inline constexpr int IDS_COL_DOMAIN = 284;
inline constexpr int IDS_DELETE_DOMAIN = 307;
inline constexpr int IDS_DELETE_DOMAIN_CAPTION = 308;
inline constexpr int IDS_DELETE_DOMAINS = 309;
inline constexpr int IDS_DELETE_DOMAINS_CAPTION = 310;
inline constexpr int IDS_MODULE_AT = 316;  // "%1 (F: %2!u!/S: %3!u!)"
inline constexpr int IDS_INTERNAL_ONLY = 32785;
inline constexpr int IDS_DOMAIN_IN_USE = 32790;  // "%1": the domain's name

// Menus and their commands (base 0x8000).
inline constexpr int IDM_SUBSCRIBER = 203;
inline constexpr int IDM_DOMAIN = 211;
inline constexpr int IDM_DOMAINS = 212;
inline constexpr int IDM_NEW_SUBSCRIBER = 214;
inline constexpr int IDM_NEW_DOMAIN = 215;
inline constexpr unsigned ID_EXPLORE = 32768;
inline constexpr unsigned ID_OPEN = 32769;
inline constexpr unsigned ID_DELETE_SUBSCRIBERS = 32773;
inline constexpr unsigned ID_SUBSCRIBER_PROPERTIES = 32774;
inline constexpr unsigned ID_NEW_DOMAIN = 32775;
inline constexpr unsigned ID_PROPERTIES = 32778;
inline constexpr unsigned ID_NEW_SUBSCRIBER = 32780;
inline constexpr unsigned ID_DELETE_DOMAINS = 32781;

// Icons.
inline constexpr int IDI_ROOT_OPEN = 206;
inline constexpr int IDI_ROOT = 207;
inline constexpr int IDI_SUBSCRIBER_BARRED = 218;
inline constexpr int IDI_DOMAIN = 220;
inline constexpr int IDI_DOMAIN_OPEN = 221;
inline constexpr int IDI_SUBSCRIBER = 224;

const platform::ui::ModuleResources& module_resources();

// ---- items

// The two item kinds (tagged items): cb 10, a 3-letter tag, version 3, the object's id (4 bytes
// as the record holds them). Domains "h32", subscribers "htl".
using ItemTag = Ferovan::ItemHead;
inline constexpr ItemTag kDomainTag = Ferovan::TagHead("h32", 3);
inline constexpr ItemTag kSubscriberTag = Ferovan::TagHead("htl", 3);

// Whether the first item of `pidl` is an item of `tag` (cb 10, tag and version).
bool IsItem(LPCITEMIDLIST pidl, const ItemTag& tag);
// A new one-item list (shell allocator) naming `id`, which the caller frees; null when memory fails.
LPITEMIDLIST MakeItem(const ItemTag& tag, const vs_id_t& id);
// The id key at offset 6 of any item of 10 bytes; nothing for another item.
std::optional<uint32_t> ItemKey(LPCITEMIDLIST pidl);

// ---- caches

// The H.323 domains of one system: one item per domain in the order the service lists them and
// each domain's record by its id. Records of domains that are gone stay until overwritten.
class CH323PidlContainer : public Ferovan::CPidlContainer {
 public:
  // Lists the domains (only for SHCONTF_FOLDERS) in batches of 50; a server without ITelvo6
  // lists none. A failure is shown over `window` and returned.
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
  // The record under the item's id; throws e_unknown_pidl when there is none.
  vs_h323dominfo_t GetDomInfo(LPCITEMIDLIST item) const;
  // Appends `item` (the container takes it) and stores the record under its id.
  void AddDomain(LPITEMIDLIST item, const vs_h323dominfo_t& record);
  // Stores (or replaces) the record under its id; the items stay.
  void SetDomInfo(const vs_h323dominfo_t& record);
  // Whether the container holds an item equal to `item`.
  bool Contains(LPCITEMIDLIST item) const;
  // The current system's record of `item`: S_OK, or E_FAIL when the container does not know it.
  static HRESULT FindDomInfo(LPCITEMIDLIST item, vs_h323dominfo_t& record);

 private:
  std::map<uint32_t, vs_h323dominfo_t> records_;
};

// The subscribers of one domain: one item per subscriber and each subscriber's record.
class CH323DomPidlContainer : public Ferovan::CPidlContainer {
 public:
  CH323DomPidlContainer() = default;
  explicit CH323DomPidlContainer(uint32_t h323domid) : h323domid_(h323domid) {}
  // Lists the domain's subscribers (only for SHCONTF_NONFOLDERS, the records cleared first) in
  // batches of 50. A failure is shown over `window` and returned.
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
  // The record under the item's id; throws e_unknown_pidl when there is none.
  vs_h323tlninfo_t GetTlnInfo(LPCITEMIDLIST item) const;
  // Appends the record's item and stores the record; the container's own item (not to be
  // freed), null when memory fails.
  LPCITEMIDLIST AddTln(const vs_h323tlninfo_t& record);
  // Replaces the stored record of the record's subscriber; false (nothing stored) when none is.
  bool SetTlnInfo(const vs_h323tlninfo_t& record);
  uint32_t h323domid() const { return h323domid_; }

  // The operations of the domain menus on the current system's cache, under DomainFolderLock():
  // the record of `item` of domain `h323domid` (E_FAIL when unknown); removing the item (S_OK
  // also when the container holds none; E_FAIL when it holds others only); replacing a record
  // (E_FAIL when the container had none).
  static HRESULT FindTlnInfo(vs_h323tlninfo_t& record, LPCITEMIDLIST item, uint32_t h323domid);
  static HRESULT RemoveTln(uint32_t h323domid, LPCITEMIDLIST item);
  static HRESULT UpdateTln(uint32_t h323domid, const vs_h323tlninfo_t& record);

 private:
  uint32_t h323domid_ = 0;
  std::map<uint32_t, vs_h323tlninfo_t> records_;
};

// The per-system data of the domain folders: one subscriber container per domain (made on
// first use) and the domain records the subscribers need, with one stale flag.
class CH323DomSystemCache {
 public:
  // The container of domain `h323domid`, made empty on first use. Callers hold DomainFolderLock().
  CH323DomPidlContainer& GetDomainContainer(uint32_t h323domid);
  // The domain's record: the cached one while the flag is clear, else read from the service
  // (clearing the flag). Nothing after a service error (shown without an owner) or when the
  // service answers no record.
  std::optional<vs_h323dominfo_t> GetDomInfo(uint32_t h323domid);
  void SetStale() { stale_ = true; }
  bool stale() const { return stale_; }

 private:
  std::map<uint32_t, std::unique_ptr<CH323DomPidlContainer>> containers_;
  std::map<uint32_t, vs_h323dominfo_t> records_;
  bool stale_ = true;
};

// The lock of the domain folders' data; taken before a container's own lock.
std::recursive_mutex& DomainFolderLock();
// The current system's caches.
CH323PidlContainer& CurrentDomains();
CH323DomSystemCache& CurrentDomainCache();

// ---- texts and orders

// A fixed text field of a record, read up to its first zero byte or its width, as UTF-8.
std::string FieldText(const char* field, size_t width);
// The cell texts of a domain: its name, its prefix, its module with frame and slot, its state.
std::string DomainName(const vs_h323dominfo_t& d);
std::string DomainPrefix(const vs_h323dominfo_t& d);
std::string DomainModule(const vs_h323dominfo_t& d);
std::string DomainState(const vs_h323dominfo_t& d);
// "<prefix>-<number>" of a subscriber.
std::string SubscriberNumber(const vs_h323tlninfo_t& t);

// ---- folders and menus

// The root folder's factory (the module's registered class).
HRESULT CreateH323Folder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);
// The folder of domain `h323domid`, made only by the root folder (and the tests).
HRESULT CreateH323DomFolder(uint32_t h323domid, platform::com::REFIID riid, void** ppv);
// The item menus: of the root folder's domains and of a domain folder's subscribers, holding
// `folder` (absolute list `folder_list`) and copies of the `count` items.
HRESULT CreateH323ContextMenu(platform::shell::IShellFolder* folder, LPCITEMIDLIST folder_list, uint32_t count,
                              const LPCITEMIDLIST* items, platform::com::REFIID riid, void** ppv);
HRESULT CreateH323DomContextMenu(platform::shell::IShellFolder* folder, LPCITEMIDLIST folder_list,
                                 uint32_t h323domid, uint32_t count, const LPCITEMIDLIST* items,
                                 platform::com::REFIID riid, void** ppv);

// The most polls of a domain's barring before its delete gives up (one a second).
inline constexpr int kMaxLockPolls = 120;

}  // namespace frvgatekeeper
