// Which service API server serves the current system: the release table (firmware release ->
// service interface version -> configuration-database versions) and the class ids of each
// interface version's offline, online, database and cache classes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com/runtime.h"

// One row of the release table as handed out.
struct FRVOZKRELEASEINFO {
  char szLabel[100];  // zero-terminated, e.g. "6.2"
  uint32_t uMajor;
  uint32_t uMinor;
  uint32_t uTelvoVersion;
  uint32_t uDbVersionMin;
  uint32_t uDbVersionMax;
};
static_assert(sizeof(FRVOZKRELEASEINFO) == 120);

// The class context of every server class: local server | activate 32-bit server (0x40004).
platform::com::DWORD FrvGetTelvoClsctx();

// S_OK and the current system's interface version 1..15, or 0 when the system reports no
// release. Throws ComError: E_FAIL without a current system, E_NOINTERFACE for a system
// without ISystem3, the failure of GetOzkVersion, CO_E_NOT_SUPPORTED for a release that the
// table does not know (traced "unknown/unsupported OZK version: major.minor"). E_POINTER for
// a null out.
platform::com::HRESULT FrvGetTelvoVersion(platform::com::ULONG* out);

// The offline or online class (as FrvIsOffline says) of the current system's interface version.
// Throws as FrvGetTelvoVersion, and E_FAIL for version 0 ("bad TELVO version").
const platform::com::CLSID& FrvGetBestTelvoCLSID();

// Creates the offline or online class of the current system's interface version, asked for
// `riid`. When no module serves that class (a release without a service installed here), the
// thread's error object says so with the release in words ("No service for release 3.1 is
// installed on this computer."), the fact is traced, and REGDB_E_CLASSNOTREG is answered; other
// failures of the creation are answered as they are. Throws as FrvGetBestTelvoCLSID.
platform::com::HRESULT FrvCreateBestTelvo(platform::com::REFIID riid, void** ppv);

// The offline or online class of one interface version; throws ComError(E_NOTIMPL) when the
// current system has another version.
const platform::com::CLSID& FrvGetTelvoCLSID();
const platform::com::CLSID& FrvGetTelvo2CLSID();
const platform::com::CLSID& FrvGetTelvo3CLSID();
const platform::com::CLSID& FrvGetTelvo4CLSID();
const platform::com::CLSID& FrvGetTelvo5CLSID();
const platform::com::CLSID& FrvGetTelvo6CLSID();
const platform::com::CLSID& FrvGetTelvo7CLSID();
const platform::com::CLSID& FrvGetTelvo8CLSID();
const platform::com::CLSID& FrvGetTelvo9CLSID();
const platform::com::CLSID& FrvGetTelvo10CLSID();
const platform::com::CLSID& FrvGetTelvo11CLSID();
const platform::com::CLSID& FrvGetTelvo12CLSID();
const platform::com::CLSID& FrvGetTelvo13CLSID();
const platform::com::CLSID& FrvGetTelvo14CLSID();
const platform::com::CLSID& FrvGetTelvo15CLSID();

// The database or cache class of the current system's version. Version 0 is traced ("bad
// TELVO version") and thrown as the integer E_FAIL; the version lookup throws as above.
const platform::com::CLSID& FrvGetBestTelvoDatabaseCLSID();
const platform::com::CLSID& FrvGetBestTelvoCacheCLSID();

// The database class for configuration-database version `db_version` (backup files of any
// age). Throws the integer CO_E_NOT_SUPPORTED when no release has that database version.
const platform::com::CLSID& FrvGetTelvoDatabaseCLSID(unsigned int db_version);

// S_OK and row `index` (0..14) of the release table; S_FALSE and `info` untouched above 14.
platform::com::HRESULT FrvGetOzkReleaseInfo(size_t index, FRVOZKRELEASEINFO& info);

// S_OK and the current system's release as major * 1000 + minor * 100 + sub-release (offline
// systems: sub-release 0). Throws ComError: E_FAIL without a current system or when an online
// system is not logged in, E_POINTER when its connection has no IConnection, and the failures
// of the calls on the way.
platform::com::HRESULT FrvGetOzkReleaseVersion(platform::com::ULONG* out);

