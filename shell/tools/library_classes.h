// The component classes of the utilities library, registered by library start.
#pragma once

#include "platform/com/runtime.h"

namespace frvtools::detail {

// Creates the library's error-report object (report.cpp).
platform::com::HRESULT create_error_report(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvtools::detail
