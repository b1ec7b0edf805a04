#include "software.h"

namespace frvsoftware {

InstallOutcome RunInstallWizard(platform::ui::Handle, const std::string&, platform::com::IUnknown*) { return {}; }

}  // namespace frvsoftware
