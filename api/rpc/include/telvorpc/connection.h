// The connection to a telephone system's RPC program: our own port-mapper lookup (the soft-kernel
// hosts of the registry at their own port), a bounded TCP connect, the client handle with the
// session's time-out, and the version probe.
#pragma once

#include <rpc/rpc.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "platform/com/types.h"
#include "platform/system_wait.h"

namespace telvorpc {

using platform::com::HRESULT;

// The program every telephone system serves.
inline constexpr uint32_t kTelvoProgram = 351445;

// Reports a failure of the RPC layer: `operation` is "clnt_create" or "clnt_call", `client` the
// client whose last error it was, or null when the text is that of the last failed client
// creation (rpc_createerr). The server installs its error-object report here.
using FailureReport = void (*)(const char* operation, CLIENT* client);

// True when the host list of the current user (HKCU ...\TELVO\SfkHosts) holds `host` as a
// REG_SZ value, compared exactly. The key is created when missing.
bool IsSfkHost(const char* host);

// How a connection waits for a system and the bound of a person's action: the process's one
// runner and action bound (platform/system_wait.h), which the connection manager's client uses
// as well.
using WaitRunner = platform::WaitRunner;
inline void SetWaitRunner(WaitRunner runner) { platform::set_wait_runner(std::move(runner)); }
using ActionDeadline = platform::ActionDeadline;

// Where a system's program is found when its ports are known: `portmapper` not 0 names the
// port mapper to ask in place of the standard one (and the soft-kernel one); `program` not 0 is
// the program's own port, connected without a lookup (a tunnel's local end forwards only the
// ports it was given).
struct Ports {
  uint16_t portmapper = 0;
  uint16_t program = 0;
};

class CRpcConnection {
 public:
  explicit CRpcConnection(FailureReport report = nullptr) : report_(report) {}
  virtual ~CRpcConnection();
  CRpcConnection(const CRpcConnection&) = delete;
  CRpcConnection& operator=(const CRpcConnection&) = delete;

  // Connects to program 351445 of `host` in `version`: S_OK, or E_ABORT when already connected
  // or when no client could be made. `timeout_ms` 0 keeps the stubs' own time-out; it also
  // bounds each connect (25 s when 0). The waits go through the wait runner, within the
  // action's bound.
  HRESULT Connect(const char* host, uint32_t timeout_ms, uint32_t version, Ports ports = {});
  // Destroys the client; always S_OK.
  HRESULT Disconnect();
  // Connects with version 0, calls the null procedure and reads the version range out of the
  // mismatch answer: S_OK (each range end stored when its pointer is not null) or E_FAIL.
  HRESULT QueryVersions(const char* host, uint32_t* low, uint32_t* high);

  CLIENT* handle() const { return client_; }

 private:
  FailureReport report_;
  CLIENT* client_ = nullptr;
};

}  // namespace telvorpc
