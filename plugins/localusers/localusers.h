// The internal SIP plug-in frvlocalusers: the "Internal SIP" root below a system's network
// folder with its two fixed children (the SIP user accounts and the SIP user account groups)
// and the classes registered under RootFolders\SipInternFolders; the caches of the users' and
// groups' records, their menus and the resource ids.
//
// Items carry only a key: the root's children a kind (107 groups, 109 users, 0 a registered
// class) and a class id, users and groups their record id. Every text, icon and order comes
// from the records the per-system caches keep under that key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/container.h"
#include "frvtools/service_calls.h"
#include "ferovan/pidl.h"
#include "frvlocalusers_classes.h"
#include "platform/com/runtime.h"
#include "platform/shell/folder.h"
#include "ui/resources.h"

namespace frvlocalusers {

using platform::com::CLSID;
using platform::com::HRESULT;
using platform::shell::HWND;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

static_assert(sizeof(vs_sipuserinfo_t) == 352);
static_assert(sizeof(vs_sipusergroupinfo_t) == 800);

// ---- resources

inline constexpr int IDS_ROOT_NAME = 101;
inline constexpr int IDS_COL_NAME = 102;
inline constexpr int IDS_COL_DOMAIN = 103;
inline constexpr int IDS_COL_FS = 104;
inline constexpr int IDS_COL_MINREG = 105;
inline constexpr int IDS_COL_MAXREG = 106;
inline constexpr int IDS_GROUPS = 107;  // also the kind of the group folder's item
inline constexpr int IDS_GROUPS_DESCRIPTION = 108;
inline constexpr int IDS_USERS = 109;  // also the kind of the user folder's item
inline constexpr int IDS_USERS_DESCRIPTION = 110;
inline constexpr int IDS_USER_NAME = 111;   // "SIP user account %1"
inline constexpr int IDS_GROUP_NAME = 112;  // "SIP user account group %1"
inline constexpr int IDS_DELETE_USER = 113;
inline constexpr int IDS_DELETE_USERS = 114;
inline constexpr int IDS_DELETE_GROUP = 115;
inline constexpr int IDS_DELETE_GROUP_CAPTION = 116;
inline constexpr int IDS_DELETE_GROUPS = 117;
inline constexpr int IDS_DELETE_GROUPS_CAPTION = 118;
inline constexpr int IDS_COL_USER_NAME = 119;
inline constexpr int IDS_SHEET_CAPTION = 120;
inline constexpr int IDS_PASSWORDS_DIFFER = 121;
inline constexpr int IDS_PASSWORD_MISSING = 123;
inline constexpr int IDS_COL_SIPID = 122;
inline constexpr int IDS_ROOT_DESCRIPTION = 201;
inline constexpr int IDS_COL_NUMBER = 211;
inline constexpr int IDS_COL_GROUP = 212;
inline constexpr int IDS_COL_PORT = 213;
inline constexpr int IDS_COL_CURREG = 214;
inline constexpr int IDS_COL_STATUS = 215;
inline constexpr int IDS_COL_DESCRIPTION = 216;
inline constexpr int IDS_DELETE_USERS_CAPTION = 217;
inline constexpr int IDS_DELETE_USER_CAPTION = 218;
inline constexpr int IDS_COL_MAXREGS = 219;
inline constexpr int IDS_COL_CALLS = 220;
// Texts of our own.
inline constexpr int IDS_FIELD_NEEDED = 300;
inline constexpr int IDS_PORT_RANGE = 301;

inline constexpr int IDM_GROUP_NEW = 202;
inline constexpr int IDM_GROUP_ITEM = 203;
inline constexpr int IDM_ROOT_ITEM = 210;
inline constexpr int IDM_USER_ITEM = 213;
inline constexpr int IDM_USER_NEW = 214;
inline constexpr unsigned ID_EXPLORE = 32768;
inline constexpr unsigned ID_OPEN = 32769;
inline constexpr unsigned ID_GROUP_DELETE = 32777;
inline constexpr unsigned ID_PROPERTIES = 32778;
inline constexpr unsigned ID_GROUP_NEW = 32780;
inline constexpr unsigned ID_USER_NEW = 32783;
inline constexpr unsigned ID_USER_DELETE = 32784;

inline constexpr int IDI_ROOT_OPEN = 202;
inline constexpr int IDI_ROOT = 203;
inline constexpr int IDI_GROUPS = 207;
inline constexpr int IDI_GROUPS_OPEN = 208;
inline constexpr int IDI_USERS_OPEN = 209;
inline constexpr int IDI_USERS = 210;
inline constexpr int IDI_USER = 220;

const platform::ui::ModuleResources& module_resources();

// ---- fields

// A fixed text field up to its first NUL (at most `width` characters).
std::string FieldText(const char* field, size_t width);
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return FieldText(field, N);
}

// ---- the root's children

inline constexpr uint32_t kKindGroups = 107;
inline constexpr uint32_t kKindUsers = 109;
inline constexpr uint32_t kKindRegistered = 0;

// A root item: cb 26, "SIN", version 1, the kind, the class id (zero for the fixed folders).
struct RootItem {
  uint32_t kind = 0;
  CLSID clsid{};
  bool has_clsid() const;
};
bool IsRootItem(LPCITEMIDLIST pidl);
// The root item's fields; throws CPidlContainer::e_unknown_pidl for any other item.
RootItem ReadRootItem(LPCITEMIDLIST pidl);
// A new one-item list (shell allocator); null when memory fails.
LPITEMIDLIST MakeRootItem(uint32_t kind, const CLSID& clsid);

struct SipInternChildInfo {
  int index = -1;
  std::string name;
  std::string description;
  uint32_t attributes = 0;
};

// The children of the root for one system: the two fixed folders when the root is permitted,
// then the classes of RootFolders\SipInternFolders.
class CSipInternPidlContainer : public Ferovan::CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, platform::com::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
  // Throws e_unknown_pidl for an item without an entry.
  SipInternChildInfo Find(LPCITEMIDLIST item) const;

 private:
  std::map<uint32_t, SipInternChildInfo> by_kind_;
  std::map<std::string, SipInternChildInfo> by_clsid_;  // the class id's 16 bytes
};

// ---- users and groups

// A user item "sua" / a group item "sug": cb 10, the tag, version 1, the record id.
inline constexpr char kUserTag[] = "sua";
inline constexpr char kGroupTag[] = "sug";

// The records of one system's users or groups by id, in the order the service listed them.
template <class Record>
class CRecordContainer : public Ferovan::CPidlContainer {
 public:
  // Throws e_unknown_pidl when no record is held for the item.
  Record Find(LPCITEMIDLIST item) const;
  // Appends an item for the record and stores the record; the container's own item (not to be
  // freed), null when memory fails.
  LPCITEMIDLIST AddItem(const Record& record);
  // Replaces the stored record; throws e_unknown_pidl when none is held.
  void UpdateItem(const Record& record);

 protected:
  void Store(const Record& record);
  std::map<uint32_t, Record> records_;
};

class CSipUserPidlContainer : public CRecordContainer<vs_sipuserinfo_t> {
 public:
  HRESULT GetPidls(HWND window, platform::com::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
};
class CSipUserGroupPidlContainer : public CRecordContainer<vs_sipusergroupinfo_t> {
 public:
  HRESULT GetPidls(HWND window, platform::com::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
};

CSipUserPidlContainer& CurrentUsers();
CSipUserGroupPidlContainer& CurrentGroups();

// ---- the internal SIP settings (1000 bytes; the older families are its leading 152 and 20)

using Settings = vs_sipinterninfo3_t;
static_assert(sizeof(vs_sipinterninfo_t) == 20);
static_assert(sizeof(vs_sipinterninfo2_t) == 152);
static_assert(sizeof(vs_sipinterninfo3_t) == 1000);

namespace sipintern {
uint32_t U32(const Settings& r, size_t offset);
void SetU32(Settings& r, size_t offset, uint32_t v);
std::string Text(const Settings& r, size_t offset, size_t width);
void SetText(Settings& r, size_t offset, size_t width, const std::string& text);
// The MD5 digest (RFC 1321) of `text`'s characters.
std::array<uint8_t, 16> Md5Of(std::string_view text);
}  // namespace sipintern

// The property-sheet class of the root (IFrvDialog).
HRESULT CreateSipInternDialog(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

// ---- folders and menus

HRESULT CreateSipInternFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);
HRESULT CreateSipUserFolder(platform::com::REFIID riid, void** ppv);
HRESULT CreateSipUserGroupFolder(platform::com::REFIID riid, void** ppv);
HRESULT CreateSipUserContextMenu(platform::shell::IShellFolder* folder, LPCITEMIDLIST folder_list, uint32_t count,
                                 LPCITEMIDLIST* items, platform::com::REFIID riid, void** ppv);
HRESULT CreateSipUserGroupContextMenu(platform::shell::IShellFolder* folder, LPCITEMIDLIST folder_list,
                                      uint32_t count, LPCITEMIDLIST* items, platform::com::REFIID riid, void** ppv);

// The column texts.
std::string UserColumnText(const vs_sipuserinfo_t& u, int column);
std::string GroupColumnText(const vs_sipusergroupinfo_t& g, int column);
// The orders of the columns: -1, 0 or 1.
int CompareUsers(const vs_sipuserinfo_t& a, const vs_sipuserinfo_t& b, int column);
int CompareGroups(const vs_sipusergroupinfo_t& a, const vs_sipusergroupinfo_t& b, int column);

namespace testing {
// Forgets every system's caches.
void reset_state();
}  // namespace testing

}  // namespace frvlocalusers
