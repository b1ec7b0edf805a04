// Helpers of the generated operations.
#include "operations.h"

#include <string>

namespace telvo {
namespace {
thread_local size_t t_freed_results = 0;
}  // namespace

HRESULT ReportNotConnected(const char* call_name) {
  const std::u16string text = utf8_to_utf16(std::string(call_name ? call_name : "") + ": not connected");
  SetTelvoErrorInfo(CLSID_Telvo10Online, ITelvo::iid, text.c_str());
  return E_FAIL;
}

void FreeRpcResult(CLIENT* client, xdrproc_t xdr, void* result) {
  ++t_freed_results;
  clnt_freeres(client, xdr, static_cast<caddr_t>(result));
}

namespace testing {
size_t freed_rpc_results() { return t_freed_results; }
}  // namespace testing

}  // namespace telvo
