// The local web configurator of offline systems: a port reserved per system, and the web
// configurator program started on demand (without waiting) with that port, the system's database
// folder, the folder of its page files and a FIFO through which it is told to end.
#pragma once

#include <chrono>

#include "platform/com/types.h"

// The name of the web configurator program this installation delivers. It is looked up in the
// installation's bin directory (the directory of the running program), never on PATH.
inline constexpr const char* kWebConfiguratorProgram = "zuzo15";

// Reserves a port for the current offline system: S_OK and a new port (8000, 8010, 8020 ...,
// skipping a port another socket has; a port is never given out twice in a process), held by a
// bound socket from then on so that no other program takes it, or S_FALSE and the port it
// already has. Throws ComError(E_FAIL) without a current system or for an online system, and
// E_FAIL with a description when no port of 100 tried is free.
platform::com::HRESULT FrvCreateWebServer(int& port);

// Starts the web configurator of the current offline system unless it was started already,
// with the page folder of the setting "webs<interface version>\WebRoot" (else the installation's
// share/web) and the system's database folder, on the reserved port only. S_OK once the program
// has said that it listens on that port. Throws ComError(E_FAIL) without a current system, for
// an online system or when the program cannot be found or started; a FrvComError(E_FAIL) whose
// description says why when the program does not confirm the port (it is taken, the program
// ended, or it gave no answer in time): then the program is ended and the next start tries again.
// Throws the HRESULT E_FAIL itself when the system has no port yet (FrvCreateWebServer comes
// first). The program ends when this process ends, however it ends.
platform::com::HRESULT FrvStartWebServer();

// Tells every started web configurator to end and forgets every record (ports are not reused).
void FrvEndWebServers();

namespace frvtools::testing {
// Ends and forgets every record and lets the port counter start again at `base`.
void reset_web_servers(int base = 8000);
// How long a start waits for the program to say that it listens (20 s unless set).
void set_web_server_answer_time(std::chrono::milliseconds time);
// The process id of the web configurator started last, or -1.
int last_web_server_pid();
}  // namespace frvtools::testing
