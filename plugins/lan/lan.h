// The network plug-in frvlan: the "Network" root below every system, with its two built-in
// children ("Connections" and "IP hardware") and the folder classes registered under
// RootFolders\NetFolders; the network-connection folder; and the codec page that the root's
// property-sheet handler adds to the root's properties.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <telvoidl/telvo.h>

#include "ferovan/pidl.h"
#include "ferovan/tagged_item.h"
#include "frvlan_classes.h"
#include "platform/com/runtime.h"
#include "ui/resources.h"

namespace frvlan {

using platform::com::CLSID;
using platform::com::HRESULT;

// String, menu, icon and template ids of the module's resource table.
inline constexpr int IDS_ALLOWED_RECOMMENDED = 18;  // "Recommended"
inline constexpr int IDS_ALLOWED = 19;
inline constexpr int IDS_CODEC_NAME = 20;
inline constexpr int IDS_INVALID = 21;
inline constexpr int IDS_MEDIA_TYPE = 22;
inline constexpr int IDS_PROTOCOL = 23;
inline constexpr int IDS_SDP_ID = 24;
inline constexpr int IDS_STATUS = 25;
inline constexpr int IDS_CHECK_COLUMN = 27;
inline constexpr int IDS_CODEC_PATH_TOO_LONG = 28;
inline constexpr int IDS_CODECS = 29;
inline constexpr int IDS_CONNECTION_NAME = 31;
inline constexpr int IDS_DELETE_MANY = 38;
inline constexpr int IDS_DELETE_ONE = 41;
inline constexpr int IDS_MODULE_TEXT = 58;
inline constexpr int IDS_DESCRIPTION = 62;
inline constexpr int IDS_DHCP_NAME = 63;
inline constexpr int IDS_DNS1 = 64;
inline constexpr int IDS_DNS2 = 65;
inline constexpr int IDS_DOMAIN = 66;
inline constexpr int IDS_GATEWAY = 67;
inline constexpr int IDS_NAME = 76;
inline constexpr int IDS_CONNECTION = 77;
inline constexpr int IDS_NETMASK = 79;
inline constexpr int IDS_MODULE = 80;
inline constexpr int IDS_TFTP = 81;
inline constexpr int IDS_IP_HARDWARE = 83;
inline constexpr int IDS_IP_HARDWARE_TEXT = 84;
inline constexpr int IDS_DELETE_MANY_CAPTION = 86;
inline constexpr int IDS_CONNECTIONS = 87;
inline constexpr int IDS_CONNECTIONS_TEXT = 88;
inline constexpr int IDS_EXTERNAL = 92;
inline constexpr int IDS_DELETE_ONE_CAPTION = 94;
inline constexpr int IDS_NETWORK = 95;
// The IP-hardware folder.
inline constexpr int IDS_IPHW_OBJECT = 30;
inline constexpr int IDS_IPHW_ONLY_INTERNAL = 34;
inline constexpr int IDS_IPHW_SOME_INTERNAL = 35;
inline constexpr int IDS_IPHW_DELETE_MANY = 36;
inline constexpr int IDS_IPHW_DELETE_ONE = 39;
inline constexpr int IDS_IDENT = 68;
inline constexpr int IDS_INTERNAL_IP = 69;
inline constexpr int IDS_CURRENT_IP = 70;
inline constexpr int IDS_IPHW_NAME = 71;
inline constexpr int IDS_CALL_NUMBER = 73;
inline constexpr int IDS_TYPE = 74;
inline constexpr int IDS_MAC = 75;
inline constexpr int IDS_IPHW_DELETE_MANY_CAPTION = 85;
inline constexpr int IDS_IPHW_DELETE_CAPTION = 93;
inline constexpr int IDS_IPHW_OPEN_NO_USER = 97;
inline constexpr int IDS_IPHW_OPEN_CAPTION = 98;
inline constexpr int IDS_IPHW_OPEN_NO_BROWSER = 99;

inline constexpr int IDM_ROOT_ITEM = 56;
inline constexpr int IDM_CONNECTION_ITEM = 53;
inline constexpr unsigned ID_EXPLORE = 32769;
inline constexpr unsigned ID_DELETE = 32774;
inline constexpr unsigned ID_NEW_CONNECTION = 32775;
inline constexpr unsigned ID_OPEN = 32782;
inline constexpr unsigned ID_PROPERTIES = 32783;
// The IP-hardware folder's menus and commands.
inline constexpr int IDM_IPHW_BACKGROUND9 = 42;
inline constexpr int IDM_IPHW_BACKGROUND10 = 44;
inline constexpr int IDM_IPHW_BACKGROUND11 = 45;
inline constexpr int IDM_IPHW_ITEM = 46;
inline constexpr int IDM_IPHW_PHONE = 47;
inline constexpr int IDM_IPHW_INTERNAL = 48;
inline constexpr unsigned ID_IPHW_DELETE = 32770;
inline constexpr unsigned ID_IPHW_NEW = 32771;
inline constexpr unsigned ID_IPHW_OPEN = 32772;
inline constexpr unsigned ID_IPHW_NEW_OTHER = 32776;
inline constexpr unsigned ID_IPHW_NEW_IP_PHONE = 32777;
inline constexpr unsigned ID_IPHW_NEW_SIP = 32780;
inline constexpr unsigned ID_IPHW_NEW_SIP_TEMPLATE = 32781;
inline constexpr unsigned ID_IPHW_IMPORT = 32784;

inline constexpr int IDI_FOLDER = 1;
inline constexpr int IDI_SIP = 2;
inline constexpr int IDI_H323 = 8;
inline constexpr int IDI_IP_HARDWARE = 9;
inline constexpr int IDI_CONNECTIONS = 12;
inline constexpr int IDI_CONNECTION = 13;
inline constexpr int IDI_SIP_INTERN = 15;
inline constexpr int IDI_IP_HARDWARE_OPEN = 22;
inline constexpr int IDI_CONNECTIONS_OPEN = 24;
inline constexpr int IDI_FOLDER_OPEN = 25;
inline constexpr int IDI_LEASES = 99;

inline constexpr int IDD_CODECS = 107;
inline constexpr int IDC_CODEC_LIST = 139;
inline constexpr int IDC_CODEC_IMPORT = 140;
inline constexpr int IDC_CODEC_RESET = 141;

// The built-in children's ids (the numbers of their name strings).
inline constexpr uint32_t kConnectionsChild = 87;
inline constexpr uint32_t kIpHardwareChild = 83;

// The features that admit the built-in children.
inline constexpr CLSID kConnectionsFeature = platform::com::make_guid("A307145F-06BD-11D3-AD86-00E02935D8C8");
inline constexpr CLSID kIpHardwareFeature = platform::com::make_guid("A3071460-06BD-11D3-AD86-00E02935D8C8");
// The four registered roots the network root knows.
inline constexpr CLSID kH323Root = platform::com::make_guid("A3071418-06BD-11D3-AD86-00E02935D8C8");
inline constexpr CLSID kSipRoot = platform::com::make_guid("A3071480-06BD-11D3-AD86-00E02935D8C8");
inline constexpr CLSID kSipInternRoot = platform::com::make_guid("A307147C-06BD-11D3-AD86-00E02935D8C8");
inline constexpr CLSID kDhcpLeaseRoot = platform::com::make_guid("A30714A9-06BD-11D3-AD86-00E02935D8C8");

// A child of the root: cb 26, "NET", version 1, the child id (87, 83, or 0 for a registered
// child) and the registered child's class id (all zero for a built-in one).
#pragma pack(push, 1)
struct NetPayload {
  char tag[3];
  uint8_t version;
  uint32_t child;
  CLSID clsid;
};
#pragma pack(pop)
static_assert(sizeof(NetPayload) == 24);

class CNetPidl : public Ferovan::CPidl {
 public:
  using CPidl::CPidl;
  // Thrown by Clsid() for a built-in child.
  class e_unknown_clsid : public std::exception {
   public:
    const char* what() const noexcept override { return "built-in child"; }
  };
  // At least 4 bytes with the tag "NET" and version 1.
  static bool IsNetPidl(platform::shell::LPCITEMIDLIST pidl);
  // A new one-item list (shell allocator, 28 bytes with the terminator); null when memory fails.
  static platform::shell::LPITEMIDLIST Create(uint32_t child, const CLSID& clsid);
  // The payload; throws CPidlContainer::e_unknown_pidl for another folder's item.
  NetPayload Payload() const;
  uint32_t ChildId() const { return Payload().child; }
  // The registered child's class id; throws e_unknown_clsid for a built-in child.
  CLSID Clsid() const;
  bool IsRegistered() const;
};

// A network component as the folder keeps it and as the connection dialog hands it back.
using NcRecord = vs_ncinfo2_t;
static_assert(sizeof(NcRecord) == 180);

// The item of a row the service knows by its id: cb 10, the 3-letter `Tag`, version 1, the
// id's 4 bytes (the kit's tagged item).
template <const char* Tag>
class IdPidl : public Ferovan::CPidl {
 public:
  using CPidl::CPidl;
  static bool IsIdPidl(platform::shell::LPCITEMIDLIST pidl) {
    return Ferovan::IsTaggedItem(pidl, Tag, sizeof(vs_id_t));
  }
  // A new one-item list, which the caller frees; null when memory fails.
  static platform::shell::LPITEMIDLIST Create(const vs_id_t& id) { return Ferovan::MakeTaggedItem(Tag, id); }
  // The id; throws CPidlContainer::e_unknown_pidl for another folder's item.
  vs_id_t Id() const { return Ferovan::TaggedItemKey<vs_id_t>(list(), Tag); }
};

inline constexpr char kNcTag[] = "nco";
inline constexpr char kIphwTag[] = "iph";

// The item of a network component.
class CNcPidl : public IdPidl<kNcTag> {
 public:
  using IdPidl::IdPidl;
  static bool IsNcPidl(platform::shell::LPCITEMIDLIST pidl) { return IsIdPidl(pidl); }
};

// The order of the address columns, a strict one: dotted quads by their value, before any other
// text, and other texts by their bytes (each field read up to 16 characters).
int CompareAddressFields(const vs_ipaddr_t& a, const vs_ipaddr_t& b);

// An IP hardware object as the folder keeps it, whatever record the server delivers.
using IphwRecord = vs_iphwinfo4_t;
static_assert(sizeof(IphwRecord) == 268);
// An older record widened: its fields copied, every other byte zero.
template <class Older>
IphwRecord Widen(const Older& old);

// The classes of IP hardware types that the commands tell apart.
enum class IphwClass { SystemTelephone, SipTelephone, OtherDeletable, Internal };
IphwClass ClassOfIphwtyp(uint32_t type);

// The item of an IP hardware object.
class CIphwPidl : public IdPidl<kIphwTag> {
 public:
  using IdPidl::IdPidl;
  static bool IsIphwPidl(platform::shell::LPCITEMIDLIST pidl) { return IsIdPidl(pidl); }
};

const platform::ui::ModuleResources& module_resources();

HRESULT CreateNetFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);
// The network-connection folder, made in process by the root (it has no class id of its own).
HRESULT CreateNcFolder(platform::com::REFIID riid, void** ppv);
// The IP-hardware folder, made in process by the root as well.
HRESULT CreateIphwFolder(platform::com::REFIID riid, void** ppv);
HRESULT CreateNetPropertySheet(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

// Empties the current system's root container (the next listing reads it again).
void ResetRootContainer();

namespace testing {
// Forgets the per-system caches of the module's folders and the codec lists.
void reset_state();
void reset_iphw_state();
}  // namespace testing

}  // namespace frvlan
