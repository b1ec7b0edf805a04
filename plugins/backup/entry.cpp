// The install entry points of the module, called by the launcher for the verb of backup files:
// FrvBackupInstall lets the user log on to a system and runs the upload wizard for the backup file;
// FrvBackupImport does nothing.
#include "ferovan/wizard.h"
#include "backup.h"
#include "ui/host.h"

namespace ui = platform::ui;

namespace frvbackup {

// The body of FrvBackupInstall: the command line is the backup file's path as it stands (blanks and
// all). A failing call is shown to the user, not only traced, so that the wizard not starting
// has a reason on the screen.
void InstallFromCommandLine(ui::Handle window, const char* command_line) {
  Ferovan::RunInstallEntry(window, module_resources(), [&] {
    const WizardOutcome outcome = RunUploadWizard(window, command_line ? command_line : "", nullptr);
    return outcome.finished && !outcome.failed && !outcome.cancelled && outcome.restart;
  });
}

}  // namespace frvbackup
