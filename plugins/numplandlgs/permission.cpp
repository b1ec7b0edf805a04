// The permission gate of both wizard classes: the hardware folder's right. Any other answer
// than S_OK (not allowed, or a feature the session does not know) refuses the class.
#include "frvnumplandlgs/numplandlgs.h"
#include "frvtools/permissions.h"

namespace frvnumplandlgs {

platform::com::HRESULT CheckPermission() {
  return FrvIsAuthorized(kHardwareFeature) == platform::com::S_OK ? platform::com::S_OK
                                                                   : platform::com::E_ACCESSDENIED;
}

}  // namespace frvnumplandlgs
