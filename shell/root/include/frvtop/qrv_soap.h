// The root module's use of the QRV client (remote/qrv.h): the texts of the client's failure
// states in the module's string table.
#pragma once

#include <string>

#include "remote/qrv.h"

namespace frvtop::qrv {

// The text shown for `state` (a SOAP fault: with the service's fault text).
std::string state_text(remote::SoapState state, const std::string& fault = {});

}  // namespace frvtop::qrv
