// The registered lists of folder classes: a parent folder lists, below the current system, the
// classes named as values of one sub-key of HKLM <root>\RootFolders, each admitted by the rule
// of its list key. One listing function per list key:
//
//   NetFolders        the class key must exist; `Offline` 0 excludes on an offline system; the
//                     interface version must lie within RequiredTelvoVersion..
//                     RequiredTelvoVersionMax; `Online` is not read; FrvIsAuthorized is asked
//                     only for the four network roots (H.323, SIP, internal SIP, DHCP leases)
//   ExternFolders     RequiredTelvoVersion only; FrvIsAuthorized only for the four external
//                     features (VPN, call barring, least-cost routing, alternate routes); any
//                     other class without a permission test
//   GrpFolders        RequiredTelvoVersion
//   AdtFolders        RequiredTelvoVersion and LastRequiredTelvoVersion (the system's version
//                     above it excludes)
//   GrpFolders\FirmaFolders, GrpFolders\TeamFolders, SipInternFolders   no rule
//
// In every list a class key that does not exist is passed over, a value that is not a DWORD
// never excludes, and a value name that is not a braced class id is passed over with one
// warning event (0x80000005 with the list key and the name). A class whose name or
// "Description" cannot be read fails the whole fill (E_FAIL). A list key that does not exist
// is an empty list. A failed fill leaves `out` empty and answers the HRESULT.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/com/runtime.h"

namespace Ferovan {

// One listed class, in the order of the registry values.
struct GatheredFolder {
  platform::com::CLSID clsid{};
  std::string name;         // the class key's default value
  std::string description;  // "Description"
  uint32_t attributes = 0;  // "Attributes"; 0xA8000000 when missing or not a DWORD
  bool attributes_given = false;  // the class key holds "Attributes" as a DWORD
};

enum class ListKey { NetFolders, ExternFolders, GrpFolders, AdtFolders, FirmaFolders, TeamFolders, SipInternFolders };

// Every list key, in the order above.
std::span<const ListKey> AllListKeys();
// The key below RootFolders ("NetFolders", "GrpFolders\FirmaFolders", ...).
const char* ListKeyPath(ListKey key);
// The display name of a list key: its last key name ("NetFolders", "FirmaFolders", ...).
const char* ListKeyName(ListKey key);

// The classes of one list for the current system (which must be set: E_FAIL otherwise). A
// failing version query fails the fill with its HRESULT.
platform::com::HRESULT GatherNetFolders(std::vector<GatheredFolder>& out);
platform::com::HRESULT GatherExternFolders(std::vector<GatheredFolder>& out);
platform::com::HRESULT GatherGrpFolders(std::vector<GatheredFolder>& out);
platform::com::HRESULT GatherAdtFolders(std::vector<GatheredFolder>& out);
platform::com::HRESULT GatherFirmaFolders(std::vector<GatheredFolder>& out);
platform::com::HRESULT GatherTeamFolders(std::vector<GatheredFolder>& out);
platform::com::HRESULT GatherSipInternFolders(std::vector<GatheredFolder>& out);
// The function of `key`.
platform::com::HRESULT GatherFolders(ListKey key, std::vector<GatheredFolder>& out);

}  // namespace Ferovan
