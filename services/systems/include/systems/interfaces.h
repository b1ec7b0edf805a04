// The system manager's type library: the records of one system and one group, the login request,
// the enumerations, and the interfaces of the catalogue, its systems, groups and enumerators.
// Method order is the vtable order; characters are UTF-16 code units, zero-terminated inside
// their fixed arrays; all integers are 32-bit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com/unknown.h"

namespace systems {

using namespace platform::com;

inline constexpr IID LIBID_FRVSYSTEMSLib = make_guid("A307142D-06BD-11D3-AD86-00E02935D8C8");
inline constexpr CLSID CLSID_SystemStore = make_guid("A3071431-06BD-11D3-AD86-00E02935D8C8");

enum SYSTEMINFOFLAGS : uint32_t {
  SIF_NAME = 1,
  SIF_REMARK = 2,
  SIF_CUSTOMER = 4,
  SIF_ETHERNETPARAM = 8,
  SIF_INTS0PARAM = 16,
  SIF_ISDNPARAM = 32,
  SIF_OFFLINEPARAM = 64,
};

enum SYSTEMGROUPINFOFLAGS : uint32_t { SGIF_NAME = 1, SGIF_REMARK = 2 };

enum LOGININFOFLAGS : uint32_t { LIF_OPTIONS = 1, LIF_ID = 2 };

enum SYSTEMATTRIBUTES : uint32_t {
  SYSTEM_ATTRIBUTE_NONE = 0,
  SYSTEM_ATTRIBUTE_TEMPORARY = 1,
  SYSTEM_ATTRIBUTE_KELMORA = 2,
  SYSTEM_ATTRIBUTE_QRV = 4,
  SYSTEM_ATTRIBUTE_QRV_CONNECTION = 8,
};

enum conntype_t : int32_t {
  CONNTYPE_NONE = 0,
  CONNTYPE_OFFLINE = 1,
  CONNTYPE_ETHERNET = 2,
  CONNTYPE_INTS0 = 3,
  CONNTYPE_ISDN = 4,
  CONNTYPE_V24 = 5,
};

enum port_t : int32_t {
  LoginPort = 0,
  RpcPortmapperPort = 1,
  RpcProgramPort = 2,
  HttpPort = 3,
  AltHttpPort = 4,
  FtpCommandPort = 5,
  FtpDataPort = 6,
  TelnetPort = 7,
  IlluminatorPort = 8,
  OseHttpPort = 9,
  PlimsorPort = 10,
  BruvikAsciiPort = 11,
  BruvikHexPort = 12,
};

struct customer_t {
  WCHAR szName[64];
  WCHAR szCustomerNo[64];
  WCHAR szContact[64];
  WCHAR szCallNum[64];
  WCHAR szStreet[64];
  WCHAR szZip[16];
  WCHAR szCity[64];
};

struct ethernetparam_t {
  WCHAR szIpAddr[16];  // dotted decimal IPv4 address
};

struct ints0param_t {
  WCHAR szCallNum[64];
};

struct isdnparam_t {
  WCHAR szCallNum[64];
};

struct offlineparam_t {
  uint32_t uCountry;
  uint32_t uLanguage;
  WCHAR szBaseNum[8];
  uint32_t uSystemType;  // vs_anlagentyp_t
  uint32_t uOzkMajor;
  uint32_t uOzkMinor;
};

// One system of the catalogue; `flags` says which parts are valid.
struct SYSTEMINFO {
  GUID id;
  conntype_t conntype;
  uint32_t attributes;  // SYSTEMATTRIBUTES
  uint32_t flags;       // SYSTEMINFOFLAGS
  WCHAR szName[64];
  WCHAR szRemark[128];
  customer_t customer;
  ethernetparam_t ethernetparam;
  ints0param_t ints0param;
  isdnparam_t isdnparam;
  offlineparam_t offlineparam;
};
static_assert(sizeof(SYSTEMINFO) == 1536);
static_assert(offsetof(SYSTEMINFO, conntype) == 16);
static_assert(offsetof(SYSTEMINFO, attributes) == 20);
static_assert(offsetof(SYSTEMINFO, flags) == 24);
static_assert(offsetof(SYSTEMINFO, szName) == 28);
static_assert(offsetof(SYSTEMINFO, customer) == 412);
static_assert(offsetof(SYSTEMINFO, ethernetparam) == 1212);
static_assert(offsetof(SYSTEMINFO, offlineparam) == 1500);
static_assert(sizeof(offlineparam_t) == 36);

// One group of the catalogue; `flags` says which texts are valid.
struct SYSTEMGROUPINFO {
  GUID id;
  uint32_t flags;  // SYSTEMGROUPINFOFLAGS
  WCHAR szName[64];
  WCHAR szRemark[128];
};
static_assert(sizeof(SYSTEMGROUPINFO) == 404);

// A login request: options valid with LIF_OPTIONS, the login id with LIF_ID.
struct LOGININFO {
  uint32_t dwFlags;
  uint32_t dwOptions;
  uint32_t dwID;
};
static_assert(sizeof(LOGININFO) == 12);

// Snapshot enumerators; note the order (Clone first), unlike the standard enumerators. Only
// Next is served: one record per call, S_OK with a record, S_FALSE at the end.
struct IEnumSYSTEMINFO : IUnknown {
  static constexpr IID iid = make_guid("A3071432-06BD-11D3-AD86-00E02935D8C8");
  virtual HRESULT Clone(IEnumSYSTEMINFO** out) = 0;
  virtual HRESULT Next(ULONG celt, SYSTEMINFO* records, ULONG* fetched) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
};

struct IEnumSYSTEMGROUPINFO : IUnknown {
  static constexpr IID iid = make_guid("A3071436-06BD-11D3-AD86-00E02935D8C8");
  virtual HRESULT Clone(IEnumSYSTEMGROUPINFO** out) = 0;
  virtual HRESULT Next(ULONG celt, SYSTEMGROUPINFO* records, ULONG* fetched) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
};

// One configured telephone system.
struct ISystem : IUnknown {
  static constexpr IID iid = make_guid("A3071435-06BD-11D3-AD86-00E02935D8C8");
  virtual HRESULT GetSystemInfo(SYSTEMINFO* info) = 0;
  virtual HRESULT SetSystemInfo(SYSTEMINFO* info) = 0;
  virtual HRESULT SetParent(GUID* group) = 0;
  // S_OK when logged on under `uID`, S_FALSE when not.
  virtual HRESULT IsConnected(uint32_t uID, DWORD dwLoginOptions) = 0;
  // Logs on (login dialog owned by `hwnd` where needed); S_FALSE when the user cancelled.
  virtual HRESULT Connect(int32_t hwnd, LOGININFO* info, IUnknown** connection) = 0;
  virtual HRESULT Disconnect(uint32_t uID) = 0;
  // S_OK for an offline system, S_FALSE for an online one.
  virtual HRESULT IsOfflineSystem() = 0;
  virtual HRESULT GetConnectionObject(uint32_t uID, DWORD dwLoginOptions, IUnknown** connection) = 0;
  virtual HRESULT IsChild(GUID* group) = 0;
};

struct ISystem2 : ISystem {
  static constexpr IID iid = make_guid("A30714AC-06BD-11D3-AD86-00E02935D8C8");
  virtual HRESULT GetPort(port_t port, uint32_t* number) = 0;
  virtual HRESULT Disconnect2(uint32_t uID, int32_t force, int32_t doRestart, int32_t doSaveDB) = 0;
};

struct ISystem3 : ISystem2 {
  static constexpr IID iid = make_guid("A30714BF-06BD-11D3-AD86-00E02935D8C8");
  // Firmware release: major in bits 31-24, minor in 23-16, build below; S_FALSE when unknown.
  virtual HRESULT GetOzkVersion(ULONG* version) = 0;
  virtual HRESULT SetPort(port_t port, uint32_t number) = 0;
};

struct ISystemGroup : IUnknown {
  static constexpr IID iid = make_guid("A3071433-06BD-11D3-AD86-00E02935D8C8");
  virtual HRESULT GetSystemGroupInfo(SYSTEMGROUPINFO* info) = 0;
  virtual HRESULT EnumSYSTEMINFO(IEnumSYSTEMINFO** out) = 0;
  virtual HRESULT EnumSYSTEMGROUPINFO(IEnumSYSTEMGROUPINFO** out) = 0;
  virtual HRESULT CreateSystem(SYSTEMINFO* info) = 0;
  virtual HRESULT CreateSystemGroup(SYSTEMGROUPINFO* info) = 0;
  virtual HRESULT SetSystemGroupInfo(SYSTEMGROUPINFO* info) = 0;
  virtual HRESULT SetParent(GUID* group) = 0;
  virtual HRESULT IsChild(GUID* group) = 0;
  virtual HRESULT HasChildren() = 0;
};

// The catalogue of systems and system groups.
struct ISystemStore : IUnknown {
  static constexpr IID iid = make_guid("A3071434-06BD-11D3-AD86-00E02935D8C8");
  virtual HRESULT EnumSYSTEMINFO(IEnumSYSTEMINFO** out) = 0;
  // The all-zero id gives the top-level group.
  virtual HRESULT GetSystemGroup(GUID* id, ISystemGroup** out) = 0;
  virtual HRESULT GetSystem(GUID* id, ISystem** out) = 0;
  virtual HRESULT Import(WCHAR* path, GUID* parent) = 0;
  virtual HRESULT Export(WCHAR* path, GUID* parent, int32_t recurse) = 0;
  virtual HRESULT Save() = 0;
  virtual HRESULT RemoveSystem(GUID* id) = 0;
  virtual HRESULT RemoveSystemGroup(GUID* id) = 0;
  virtual HRESULT EditSystem(GUID* id) = 0;
  virtual HRESULT EditSystemGroup(GUID* id) = 0;
  virtual HRESULT LoginDialog(GUID* id, LOGININFO* info, IUnknown** connection) = 0;
  virtual HRESULT IsSystem(GUID* id) = 0;
  virtual HRESULT IsSystemGroup(GUID* id) = 0;
  virtual HRESULT Repair() = 0;
};

struct ISystemStore2 : ISystemStore {
  static constexpr IID iid = make_guid("A30714AD-06BD-11D3-AD86-00E02935D8C8");
  virtual HRESULT Reset() = 0;
  virtual HRESULT DisconnectAllSystems(uint32_t uID, int32_t doRestart, int32_t doSaveDB) = 0;
  virtual HRESULT HasConnectedSystems() = 0;
};

}  // namespace systems
