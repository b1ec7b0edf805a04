// Identifiers and interfaces of the service type library. The interfaces themselves (the chain
// ITelvo to ITelvo10, ITelvoInit, ITelvoCache, ITelvoCache2, ITelvoDatabase, ITelvoRpcInfo,
// ITelvoHook) and the session and event records are generated from the slot table into
// <telvoidl/telvo_interfaces.h>, on the platform's COM layer, in namespace telvo.
#pragma once

#include <telvoidl/telvo_interfaces.h>

#include "platform/com/runtime.h"

namespace telvo {

using namespace platform::com;

inline constexpr IID LIBID_TELVOLib = make_guid("A3071476-06BD-11D3-AD86-00E02935D8C8");

inline constexpr CLSID CLSID_Telvo10Offline = make_guid("A3071471-06BD-11D3-AD86-00E02935D8C8");
inline constexpr CLSID CLSID_Telvo10Online = make_guid("A3071472-06BD-11D3-AD86-00E02935D8C8");
inline constexpr CLSID CLSID_Telvo10Cache = make_guid("A3071474-06BD-11D3-AD86-00E02935D8C8");
inline constexpr CLSID CLSID_Telvo10Database = make_guid("A3071470-06BD-11D3-AD86-00E02935D8C8");
inline constexpr CLSID CLSID_Telvo10RpcInfo = make_guid("A3071473-06BD-11D3-AD86-00E02935D8C8");

}  // namespace telvo
