// Feature permissions of the current session: the two permission words the telephone system
// gives the logged-in user's group (asked once per system and kept), and whether a feature,
// named by its class id, may be used under them.
#pragma once

#include "platform/com/runtime.h"

// S_OK and the two permission words of the current system. Offline systems and systems of
// interface version 7 or lower get all ones without asking. E_FAIL without a current system or
// when the server lacks ITelvo8; the failure of FrvGetCurrentUserId or of a call on the way
// (nothing is kept then).
platform::com::HRESULT FrvGetCurrentPermissions(unsigned int& perm1, unsigned int& perm2);

// S_OK when the current session may use `feature`, S_FALSE when not, E_INVALIDARG when the
// permissions are restricted and the feature is unknown, or the failure of
// FrvGetCurrentPermissions. Callers take anything but S_OK as a refusal.
platform::com::HRESULT FrvIsAuthorized(const platform::com::GUID& feature);
