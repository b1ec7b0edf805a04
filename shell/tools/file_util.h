// Helpers shared by the archive and transfer code of the library (not exported).
#pragma once

#include <string>
#include <string_view>

#include "frvtools/file_names.h"
#include "platform/com/runtime.h"

namespace frvtools::files {

// The HRESULT of a system error number, in the Win32 error form the callers show.
platform::com::HRESULT hresult_from_errno(int err);

// Exported for the plug-ins in frvtools/file_names.h.
using frvtools::is_confined_name;

// Copies `text` into a buffer of `size` bytes with its terminating zero; false (buffer left
// as it was) when it does not fit.
bool copy_out(std::string_view text, char* buffer, size_t size);

// Sets the thread's error information to `description` and throws ComError(hr).
[[noreturn]] void raise_error(platform::com::HRESULT hr, const std::string& description);

// Sets the thread's error information to `description` and returns hr.
platform::com::HRESULT set_error(platform::com::HRESULT hr, const std::string& description);

// The error information's description of the thread (taken from it), or "".
std::string take_error_description();

// The temporary folder: $TMPDIR when it is an existing, writable folder, else /tmp.
// Empty when neither is usable.
std::string temp_folder();

}  // namespace frvtools::files
