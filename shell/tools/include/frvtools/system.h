// The current telephone system of the process: a set system (the one the active view window
// shows) and, per thread, a stack of systems that shell objects push for the length of their
// calls. The current system is the top of the calling thread's stack, else the set system.
#pragma once

#include <cstdint>

#include "platform/com/runtime.h"
#include "systems/interfaces.h"

// Identifies one pushed entry, so that its owner removes exactly that entry again.
using FrvSystemToken = uint64_t;

// Makes `system` the set system (a reference is taken; null clears it) and releases the previous
// one. Setting the same system again changes nothing. S_OK.
platform::com::HRESULT FrvSetCurrentSystem(systems::ISystem* system);

// Pushes `system` on the calling thread's stack (the stack takes its own reference) and, when
// `token` is given, stores the entry's token there. S_OK; E_POINTER for a null system.
platform::com::HRESULT FrvPushSystem(systems::ISystem* system, FrvSystemToken* token = nullptr);

// Removes the top entry of the calling thread's stack and releases it. S_OK; E_FAIL when the
// stack is empty (the set system stays current).
platform::com::HRESULT FrvPopSystem();

// Removes the entry pushed with `token` wherever it lies in the calling thread's stack, so that
// owners ending out of order leave the others' entries in place. S_OK; E_FAIL when no entry of
// this thread has the token (already popped, or pushed on another thread).
platform::com::HRESULT FrvPopSystem(FrvSystemToken token);

// S_OK and an added reference on the current system in *out; E_FAIL when there is none (*out
// untouched); E_POINTER for a null out.
platform::com::HRESULT FrvGetCurrentSystem(systems::ISystem** out);

// S_OK and the current system's id; E_FAIL without a current system; the HRESULT of a failing
// GetSystemInfo.
platform::com::HRESULT FrvGetCurrentSystemId(platform::com::GUID& id);

// True when the current system is an offline system. Throws ComError(E_FAIL) without a current
// system, and the failing call's HRESULT (its error object stays on the thread).
bool FrvIsOffline();

// The current system's IsConnected(1, 0): S_OK logged in, S_FALSE not. Throws ComError(E_FAIL)
// without a current system, and a failing result.
platform::com::HRESULT FrvIsLoggedIn();
