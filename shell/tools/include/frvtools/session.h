// Service sessions for the current system: reaching the system (logging an online system in
// on demand), where an offline system's database lies, which user is logged in, and opening
// and closing a session of a service API server object. Also the current shell view and the
// backup files opened as temporary systems.
//
// Order of a service call: FrvEnsureSystemConnection; create FrvGetBestTelvoCLSID() with
// FrvGetTelvoClsctx(); query the ITelvo version needed; FrvBeginTelvoSession(server, timeout);
// the calls; FrvEndTelvoSession(server).
#pragma once

#include <functional>
#include <string>

#include <telvoidl/telvo.h>

#include "platform/com/runtime.h"
#include "systems/interfaces.h"
#include "ui/types.h"

// A logon the person declined (Cancel in the login dialog, or the hold-off that follows it):
// nothing to tell, so FrvReportError shows no box for it (HRESULT_FROM_WIN32(ERROR_CANCELLED)).
inline constexpr platform::com::HRESULT FRV_E_LOGON_CANCELLED = platform::com::make_hresult(0x800704C7);

// Makes sure the current system can be reached: nothing for an offline or logged-in system,
// else ISystem::Connect owned by the current explorer window with {LIF_OPTIONS | LIF_ID, 3, 1}.
// Throws ComError: E_FAIL without a current system, every failing result, and
// FRV_E_LOGON_CANCELLED when no logon was made (S_FALSE).
void FrvEnsureSystemConnection();

// The offline database folder of `system` (null: the current system):
// <application data>/Halbrick/Tessavo/{GUID}. S_OK; E_INVALIDARG for an online system;
// E_FAIL without a system, on a failing call, or when the data folder cannot be had.
platform::com::HRESULT FrvGetDatabasePath(std::string& path, systems::ISystem* system = nullptr);

// The same into a buffer of 260 characters; E_FAIL (and an empty text) when the path would not
// fit, rather than cutting it.
platform::com::HRESULT FrvGetDatabasePath(char* path, systems::ISystem* system = nullptr);
inline constexpr size_t kFrvMaxPath = 260;

// Opens the session of `server` for the current system with the call time-out `timeout` (ms,
// 0 = the server's default). The session record is chosen by what the server answers:
// ITelvo13 gets the 136-byte record with the system's RPC ports, ITelvo5 the 128-byte one with
// the system type, any other ITelvo the 124-byte one. Offline servers with ITelvoInit are first
// pointed at the system's database. Returns the open method's result; throws ComError for a
// null server or one without ITelvo (E_INVALIDARG), without a current system (E_FAIL), and for
// failing calls; throws the integer E_FAIL when an online system is not logged in or the
// database path cannot be had. Nothing is left open when it throws.
// An online system whose session cannot be opened because it does not answer (E_ABORT) raises
// E_ABORT with the text "The telephone system ... cannot be reached" (the user's language, with
// the system's name and address).
platform::com::HRESULT FrvBeginTelvoSession(platform::com::IUnknown* server, platform::com::DWORD timeout);
// Told, on the thread that found it and before the box says so, when FrvBeginTelvoSession ended
// the logon of a system that could not be reached: the program's windows show it at once (their
// status bar "disconnected"). Empty: nobody is told. One observer per process.
void FrvSetLogonResetObserver(std::function<void()> observer);
// Whether the text of an unreachable system (see FrvBeginTelvoSession) was already shown since
// that system was last reached; notes it as shown. False for any other text.
bool FrvUnreachableAlreadyTold(const std::string& text);

// ITelvo::CloseSession of `server`. Throws ComError(E_INVALIDARG) for a null server or one
// without ITelvo, and a failing result.
platform::com::HRESULT FrvEndTelvoSession(platform::com::IUnknown* server);

// S_OK and the id of the user logged in to the current online system (most significant byte
// first); S_FALSE and an all-zero id for an offline system; E_FAIL without a current system,
// when the connection lacks IConnection3 or reports no login; a failing call's HRESULT.
platform::com::HRESULT FrvGetCurrentUserId(vs_id_t& id);

// The list-view window last made current (0 = none) and its parent, the explorer window.
void FrvSetCurrentShellView(platform::ui::Handle view);
platform::ui::Handle FrvGetCurrentShellView();
platform::ui::Handle FrvGetCurrentExplorerWindow();

// Remembers the temporary system made for the backup file `path` (compared exactly, case
// included), replacing an earlier entry. S_OK; E_POINTER for a null path.
platform::com::HRESULT FrvRememberQyb(const char* path, const platform::com::GUID& system);
// S_OK and the remembered system of `path`; S_FALSE when the path is unknown.
platform::com::HRESULT FrvFindQyb(const char* path, platform::com::GUID& system);

// Folder registration hooks of the framework's folder base; they have no effect.
platform::com::HRESULT FrvRegisterFolder(platform::com::IUnknown* folder);
platform::com::HRESULT FrvUnregisterFolder(platform::com::IUnknown* folder);
int FrvGetFolderCount();
