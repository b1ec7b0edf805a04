// Identifiers and the interfaces of the service type library that the server module itself
// uses. The methods of the service chain ITelvo..ITelvo10 and the record-bearing methods of the
// small interfaces come with the service type library.
#pragma once

#include <cstdint>

#include "platform/com/runtime.h"

namespace telvo {

using namespace platform::com;

inline constexpr IID LIBID_TELVOLib = make_guid("A3071476-06BD-11D3-AD86-00E02935D8C8");

// The service chain: each interface derives from the one above it, ITelvo from IUnknown.
struct ITelvo : IUnknown {
  static constexpr IID iid = make_guid("A3071333-06BD-11D3-AD86-00E02935D8C8");
};
struct ITelvo2 : ITelvo {
  static constexpr IID iid = make_guid("A30713CF-06BD-11D3-AD86-00E02935D8C8");
};
struct ITelvo3 : ITelvo2 {
  static constexpr IID iid = make_guid("A30713E2-06BD-11D3-AD86-00E02935D8C8");
};
struct ITelvo4 : ITelvo3 {
  static constexpr IID iid = make_guid("A30713FA-06BD-11D3-AD86-00E02935D8C8");
};
struct ITelvo5 : ITelvo4 {
  static constexpr IID iid = make_guid("A3071407-06BD-11D3-AD86-00E02935D8C8");
};
struct ITelvo6 : ITelvo5 {
  static constexpr IID iid = make_guid("A307143D-06BD-11D3-AD86-00E02935D8C8");
};
struct ITelvo7 : ITelvo6 {
  static constexpr IID iid = make_guid("A3071445-06BD-11D3-AD86-00E02935D8C8");
};
struct ITelvo8 : ITelvo7 {
  static constexpr IID iid = make_guid("A307144E-06BD-11D3-AD86-00E02935D8C8");
};
struct ITelvo9 : ITelvo8 {
  static constexpr IID iid = make_guid("A3071466-06BD-11D3-AD86-00E02935D8C8");
};
struct ITelvo10 : ITelvo9 {
  static constexpr IID iid = make_guid("A3071475-06BD-11D3-AD86-00E02935D8C8");
};

struct ITelvoInit : IUnknown {
  static constexpr IID iid = make_guid("A307142F-06BD-11D3-AD86-00E02935D8C8");
  virtual HRESULT SetDatabasePath(const WCHAR* lpszDatabasePath) = 0;
};
struct ITelvoCache : IUnknown {
  static constexpr IID iid = make_guid("A3071369-06BD-11D3-AD86-00E02935D8C8");
};
struct ITelvoCache2 : ITelvoCache {
  static constexpr IID iid = make_guid("A30713EE-06BD-11D3-AD86-00E02935D8C8");
};
struct ITelvoDatabase : IUnknown {
  static constexpr IID iid = make_guid("A30713A1-06BD-11D3-AD86-00E02935D8C8");
};
struct ITelvoRpcInfo : IUnknown {
  static constexpr IID iid = make_guid("A30713CE-06BD-11D3-AD86-00E02935D8C8");
  virtual HRESULT GetVersions(const WCHAR* lpszHostName, ULONG* lpVersMin, ULONG* lpVersMax) = 0;
};

enum TELVOEVENTTYPE : int32_t {
  TELVOEVENT_NONE = 0,
  TELVOEVENT_OPENSESSION = 1,
  TELVOEVENT_CLOSESESSION = 2,
  TELVOEVENT_PRECALL = 3,
  TELVOEVENT_POSTCALL = 4,
};

// The record handed to a hook.
struct TELVOEVENT {
  TELVOEVENTTYPE eventtype;
  WCHAR szFuncName[60];   // the call name, empty for session events
  int32_t bOffline;       // 1 offline object, 0 online object
  IUnknown* punkTelvo;    // the object's ITelvo10, no reference added, valid during the call
  uint32_t dwSessionID;   // the object's session count at the event
};

// Implemented by objects that watch the service interface; the server only calls it.
struct ITelvoHook : IUnknown {
  static constexpr IID iid = make_guid("A30713A6-06BD-11D3-AD86-00E02935D8C8");
  virtual HRESULT OnTelvoEvent(TELVOEVENT* event) = 0;
};

// The session records of OpenSession and OpenSession2.
struct TELVOSESSION {
  char szHostName[100];
  uint32_t dwTimeout;
  uint32_t uTelvoVersion;
  uint32_t uCountry;
  uint32_t uLanguage;
  char szBaseNum[5];
};
struct TELVOSESSION2 {
  char szHostName[100];
  uint32_t dwTimeout;
  uint32_t uTelvoVersion;
  uint32_t uCountry;
  uint32_t uLanguage;
  char szBaseNum[5];
  uint32_t uSystemType;
};

inline constexpr CLSID CLSID_Telvo10Offline = make_guid("A3071471-06BD-11D3-AD86-00E02935D8C8");
inline constexpr CLSID CLSID_Telvo10Online = make_guid("A3071472-06BD-11D3-AD86-00E02935D8C8");
inline constexpr CLSID CLSID_Telvo10Cache = make_guid("A3071474-06BD-11D3-AD86-00E02935D8C8");
inline constexpr CLSID CLSID_Telvo10Database = make_guid("A3071470-06BD-11D3-AD86-00E02935D8C8");
inline constexpr CLSID CLSID_Telvo10RpcInfo = make_guid("A3071473-06BD-11D3-AD86-00E02935D8C8");

}  // namespace telvo
