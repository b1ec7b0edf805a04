// What the generated operations of the service classes use: the routines' contract, the client
// stubs, the copy routines and the helpers below.
#pragma once

#include <rpc/rpc.h>

#include "kfgr/kfgr_vs.h"
#include "telvo_classes.h"
#include "telvo_copies.h"
#include "telvo_prog.h"

namespace telvo {

// An online call while the object holds no connection: "<call name>: not connected" as the
// online class's error object. The call never reaches a stub. E_FAIL.
HRESULT ReportNotConnected(const char* call_name);

// Releases a decoded RPC result (clnt_freeres); every online operation calls it exactly once
// for each result its stub returned.
void FreeRpcResult(CLIENT* client, xdrproc_t xdr, void* result);

}  // namespace telvo
