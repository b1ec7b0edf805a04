// The DHCP-lease plug-in frvipgrants: a read-only folder of the leases the telephone system's
// DHCP server has given out, listed below the network folders of an online system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <telvoidl/telvo.h>

#include "frvipgrants_classes.h"
#include "ferovan/pidl.h"
#include "platform/com/runtime.h"
#include "ui/resources.h"

namespace frvipgrants {

using platform::com::HRESULT;

// String and icon ids of the module's resources.
inline constexpr int IDS_NAME = 101;
inline constexpr int IDS_MAC = 102;
inline constexpr int IDS_DISPLAY_NAME = 103;
inline constexpr int IDS_DESCRIPTION = 104;
inline constexpr int IDS_IP = 105;
inline constexpr int IDS_DHCP = 106;
inline constexpr int IDS_VALID_UNTIL = 107;
inline constexpr int IDI_LEASE = 108;

// One lease as the service interface delivers it (the record of the service type library).
using DhcpLease = vs_dhcpleaseinfo_t;
static_assert(sizeof(DhcpLease) == 76);
static_assert(offsetof(DhcpLease, name) == 16 && offsetof(DhcpLease, validuntil) == 48 &&
              offsetof(DhcpLease, ipaddr) == 52 && offsetof(DhcpLease, dhcpaddr1) == 68 &&
              offsetof(DhcpLease, dhcpaddr2) == 72);

// The item: cb 22, "DhL", version 1, the lease's 16 MAC bytes.
struct LeasePayload {
  char tag[3];
  uint8_t version;
  char mac[16];
};
static_assert(sizeof(LeasePayload) == 20);

class CDhcpLeasePidl : public Ferovan::CPidl {
 public:
  using CPidl::CPidl;
  // cb 22 and the tag bytes 0x44 0x68 0x4C 0x01.
  static bool IsDhcpLeasePidl(platform::shell::LPCITEMIDLIST pidl);
  // A new one-item list of 24 bytes for `lease` (shell allocator); null when memory fails.
  static platform::shell::LPITEMIDLIST Create(const DhcpLease& lease);
  // The item's MAC bytes; throws CPidlContainer::e_unknown_pidl for another item.
  const char* Mac() const;
};

// The columns' orders (<0, 0, >0), each a strict order.
// Dotted quads (four decimal numbers of at most 255 within the 16 characters) come first, by
// their value; any other texts after them, by their bytes up to the first NUL.
int CompareIpTexts(const char (&a)[16], const char (&b)[16]);
// The first eight characters as text, then the next eight, then the 16 bytes.
int CompareMacTexts(const char (&a)[16], const char (&b)[16]);
// "xx-xx-xx-xx-xx-xx" from the digit pairs the text holds within its length (pairs cut off by
// the end of the text are left out).
std::string MacText(const char (&mac)[16]);

const platform::ui::ModuleResources& module_resources();
HRESULT CreateDhcpLeaseFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvipgrants
