// The local web configurator of offline systems: a port reserved per system, and the web
// configurator program started on demand (without waiting) with that port, the system's database
// folder, the folder of its page files and a FIFO through which it is told to end.
#pragma once

#include "platform/com/types.h"

// The name of the web configurator program this installation delivers. It is looked up in the
// installation's bin directory (the directory of the running program), never on PATH.
inline constexpr const char* kWebConfiguratorProgram = "zuzo15";

// Reserves a port for the current offline system: S_OK and a new port (8000, 8010, 8020 ...; a
// port is never given out twice in a process), or S_FALSE and the port it already has. Throws
// ComError(E_FAIL) without a current system or for an online system.
platform::com::HRESULT FrvCreateWebServer(int& port);

// Starts the web configurator of the current offline system unless it was started already,
// with the page folder of the setting "webs<interface version>\WebRoot" (else the installation's
// share/web) and the system's database folder. S_OK. Throws ComError(E_FAIL) without a current system, for an online system or when the
// program cannot be found or started; throws the HRESULT E_FAIL itself when the system has no
// port yet (FrvCreateWebServer comes first).
platform::com::HRESULT FrvStartWebServer();

// Tells every started web configurator to end and forgets every record (ports are not reused).
void FrvEndWebServers();

namespace frvtools::testing {
// Ends and forgets every record and lets the port counter start again at `base`.
void reset_web_servers(int base = 8000);
// The process id of the web configurator started last, or -1.
int last_web_server_pid();
}  // namespace frvtools::testing
