// The install entry points of the module, called by the launcher for the verbs of package files:
// FrvSwInstall lets the user log on to a system and runs the install wizard for the file;
// FrvSwInfo does nothing.
#include "ferovan/wizard.h"
#include "software.h"
#include "ui/host.h"

namespace ui = platform::ui;

namespace frvsoftware {

// The body of FrvSwInstall: the command line is the package's path as it stands (blanks and
// all). A failing call is shown to the user, not only traced, so that the wizard not starting
// has a reason on the screen.
void InstallFromCommandLine(ui::Handle window, const char* command_line) {
  Ferovan::RunInstallEntry(window, module_resources(), [&] {
    const InstallOutcome outcome = RunInstallWizard(window, command_line ? command_line : "", nullptr);
    return outcome.finished && !outcome.failed && !outcome.cancelled && outcome.restart;
  });
}

}  // namespace frvsoftware
