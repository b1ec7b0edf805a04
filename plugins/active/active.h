// The active-features plug-in frvactive: the root "Active features" below a system (version 8
// and later) with its four sub-folders Calls, Protection and special functions, Forwarding and
// Central. The first three list one row per subscriber object from a search of the service,
// with a per-user "all" switch each, and open the calls, protection and forwarding dialogs by
// class id; Central shows the four system-wide switches.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/container.h"
#include "frvactive_classes.h"
#include "platform/com/types.h"
#include "platform/shell/folder.h"
#include "ui/resources.h"

namespace frvactive {

using platform::com::HRESULT;
using platform::shell::HWND;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

// Strings.
inline constexpr int IDS_NAME = 1012;
inline constexpr int IDS_DESCRIPTION = 1013;
inline constexpr int IDS_CENTRAL = 1014;
inline constexpr int IDS_CALLS = 1015;
inline constexpr int IDS_PROTECTION = 1016;
inline constexpr int IDS_FORWARDING = 1017;
inline constexpr int IDS_CENTRAL_DESCRIPTION = 1018;  // .. 1021 in the order of 1014 .. 1017
inline constexpr int IDS_COL_NAME = 1022;
inline constexpr int IDS_COL_DESCRIPTION = 1023;
inline constexpr int IDS_COL_CALL_NO = 1024;
inline constexpr int IDS_COL_TYPE = 1025;
inline constexpr int IDS_COL_TEAM_RINGING = 1026;
inline constexpr int IDS_COL_SECRETARIAL = 1027;
inline constexpr int IDS_COL_SECRETARIAL_OFF = 1028;
inline constexpr int IDS_COL_NO_RINGER = 1029;
inline constexpr int IDS_COL_EXCLUDED = 1030;
inline constexpr int IDS_COL_EXCLUDED_FROM = 1031;
inline constexpr int IDS_COL_NO_REPLY = 1032;
inline constexpr int IDS_COL_IMMEDIATELY = 1033;
inline constexpr int IDS_COL_ON_BUSY = 1034;
inline constexpr int IDS_COL_FIXED = 1035;
inline constexpr int IDS_COL_CALL_PROTECTION = 1036;  // .. 1044 in the order of the protection columns
inline constexpr int IDS_COL_STATE = 1045;
inline constexpr int IDS_GROUP = 1046;  // "Group %u"
inline constexpr int IDS_DDI_BARRING = 1047;
inline constexpr int IDS_TRUNK_SWITCHING = 1048;
inline constexpr int IDS_COL_PICKUP = 1049;
inline constexpr int IDS_COL_PICKUP_SIGNAL = 1050;
inline constexpr int IDS_COL_A_NUMBER = 1051;
inline constexpr int IDS_COL_RECORDING = 1052;
inline constexpr int IDS_NO_CENTRAL_DIALOG = 1053;  // the central-settings dialog is not installed

// Menus and their commands (base 0x8000).
inline constexpr int IDM_ROOT = 1014;
inline constexpr int IDM_CALLS_ITEM = 4;
inline constexpr int IDM_CALLS_FOLDER = 164;
inline constexpr int IDM_PROTECTION_ITEM = 1017;
inline constexpr int IDM_PROTECTION_FOLDER = 1018;
inline constexpr int IDM_FORWARDING_ITEM = 1015;
inline constexpr int IDM_FORWARDING_FOLDER = 1016;
inline constexpr int IDM_CENTRAL_ITEM = 1020;
inline constexpr int IDM_CENTRAL_FOLDER = 1019;
inline constexpr unsigned ID_EXPLORE = 32768;
inline constexpr unsigned ID_OPEN = 32769;
inline constexpr unsigned ID_PROPERTIES = 32771;
inline constexpr unsigned ID_ALL = 32772;

// Icons: the root folder, the root's items closed (1003 ..) and open (1007 ..), the objects.
inline constexpr int IDI_ROOT = 1001;
inline constexpr int IDI_ROOT_OPEN = 1002;
inline constexpr int IDI_CALLS = 1003;
inline constexpr int IDI_CALLS_OPEN = 1007;

// The tags of the items.
inline constexpr char kRootTag[3] = {'A', 'k', 'L'};
inline constexpr char kCallsTag[3] = {'a', 'N', 'R'};
inline constexpr char kProtectionTag[3] = {'s', 'C', 'H'};
inline constexpr char kForwardingTag[3] = {'u', 'M', 'L'};
inline constexpr char kCentralTag[3] = {'z', 'E', 'N'};

static_assert(sizeof(vs_aktlmid_t) == 32, "an object key is 32 bytes");

// An object key as the caches compare it: its 32 bytes in memory order.
using ObjectKey = std::array<uint8_t, 32>;
ObjectKey KeyBytes(const vs_aktlmid_t& id);
// The key of a record of the service (objectid, react, rnr and type).
template <class Record>
vs_aktlmid_t KeyOf(const Record& r) {
  vs_aktlmid_t id{};
  id.objectid = r.objectid;
  id.react = r.react;
  id.rnr = r.rnr;
  id.type = r.type;
  return id;
}
inline vs_aktlmid_t KeyOf(const vs_aktlmschutzinfoX_t& r) { return KeyOf(r.aktlmschutzinfo); }

// A one-item list: the tag, version 1 and `size` payload bytes; null when memory fails.
LPITEMIDLIST MakeItem(const char (&tag)[3], const void* payload, size_t size);
// The payload of the first item of `list` when it carries `tag`, version 1 and exactly `size`
// payload bytes; null otherwise.
const uint8_t* ItemPayload(LPCITEMIDLIST list, const char (&tag)[3], size_t size);

// The rows of an object folder for one system: the items in the order the service gave them and
// the records by key. Clear() empties the list; the records stay and a fill replaces them.
template <class Record>
class ObjectContainer : public Ferovan::CPidlContainer {
 public:
  // The record of `key`; throws e_unknown_pidl when no fill produced it.
  Record record(const ObjectKey& key) const {
    std::lock_guard hold(lock_);
    auto it = records_.find(key);
    if (it == records_.end()) throw e_unknown_pidl();
    return it->second;
  }
 protected:
  std::map<ObjectKey, Record> records_;
};

class CallsContainer final : public ObjectContainer<vs_aktlmanrufeinfo2_t> {
 public:
  HRESULT GetPidls(HWND window, platform::com::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
};
class ProtectionContainer final : public ObjectContainer<vs_aktlmschutzinfoX_t> {
 public:
  HRESULT GetPidls(HWND window, platform::com::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
};
class ForwardingContainer final : public ObjectContainer<vs_aktlmumltginfo_t> {
 public:
  HRESULT GetPidls(HWND window, platform::com::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
};

// The show-all switch of one object folder: kept below the user's product key in `key` (DWORD
// "ShowAll"), read once per process, true while nothing is stored, written when toggled.
class ShowAll {
 public:
  explicit ShowAll(const char* key) : key_(key) {}
  bool get();
  // Toggles the switch and stores it; answers the new value.
  bool toggle();
  // Forgets what was read, as a new process (tests).
  void reset();

 private:
  const char* key_;
  std::mutex lock_;
  bool loaded_ = false;
  bool value_ = true;
};
ShowAll& CallsShowAll();
ShowAll& ProtectionShowAll();
ShowAll& ForwardingShowAll();

// Cell texts (also used by the tests and the dialogs).
// The type: the object type's text; for a key " auf <terminal number>" and " (<key type's first
// word>)", the brackets empty when the key type's text has no blank.
std::string TypeText(vs_aktlmtyp_t type, const vs_aktlminfostruct_t& info);
// The first three hunt groups' numbers, joined by ",", and ",..." when there are more.
std::string HuntGroupText(const vs_aktlmanrufeinfo2_t& r);
// A forwarding: "<connection type> <destination>" when it is on, else empty.
std::string ForwardingText(const vs_rumltg_t& f);
// The calls record read from an older server: the first fifteen fields, the pick-up and CLIP
// features unavailable.
vs_aktlmanrufeinfo2_t Widen(const vs_aktlmanrufeinfo_t& old);
// The protection record read from a server without ITelvo15: automatic recording unavailable.
vs_aktlmschutzinfoX_t Widen(const vs_aktlmschutzinfo_t& old);

// The caches of the current system (tests read them).
CallsContainer& CurrentCallsContainer();
ProtectionContainer& CurrentProtectionContainer();
ForwardingContainer& CurrentForwardingContainer();

// The root folder (the class factory of CLSID_OstivaConfigureAktLm).
HRESULT CreateRootFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

const platform::ui::ModuleResources& module_resources();

}  // namespace frvactive
