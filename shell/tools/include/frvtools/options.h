// The five user options that change how the whole service software behaves. They are kept in
// the user's registry as a 9-byte stream and read at most once per process.
#pragma once

#include <cstdint>

#include "platform/com/types.h"

// Five one-byte flags, 0 = off, non-zero = on, in this byte order. Exactly five bytes.
struct CFrvOptions {
  uint8_t bProcessNotifications = 0;  // plug-ins process notifications from the telephone system
  uint8_t bSaveSystemData = 1;        // the disconnect dialog proposes to save the system data
  uint8_t bMaintenanceRecords = 1;    // the disconnect dialog is shown at all
  uint8_t bAutoRefresh = 1;           // a folder's list is refreshed when the folder is opened
  uint8_t bCallNumberHelp = 1;        // call-number fields offer completion
};
static_assert(sizeof(CFrvOptions) == 5);

// Copies the process's options into *options, reading the registry first when they have not
// been read yet (a missing key or value leaves the defaults 0,1,1,1,1 and is tried again on the
// next call). S_OK; E_POINTER for a null `options`.
platform::com::HRESULT FrvGetOptions(CFrvOptions* options);

// Stores *options in the process's copy and writes them to the user's registry as the binary
// value "Advanced" of the key "...\NUV\Streams\Options". S_OK, or E_FAIL when the value could not
// be written (the process's copy holds the new options even then); E_POINTER for null.
platform::com::HRESULT FrvSetOptions(const CFrvOptions* options);
