// The install entry points of the module, called by the launcher for the verb of backup files:
// FrvBackupInstall lets the user log on to a system and runs the upload wizard for the backup file;
// FrvBackupImport does nothing.
#include <exception>

#include "frvtools/closing.h"
#include "frvtools/report.h"
#include "frvtools/system.h"
#include "backup.h"
#include "systems/interfaces.h"
#include "ui/host.h"

namespace com = platform::com;
namespace ui = platform::ui;

namespace frvbackup {

// The body of FrvBackupInstall: the command line is the package's path as it stands (blanks and
// all). A failing call is shown to the user, not only traced, so that the wizard not starting
// has a reason on the screen.
void InstallFromCommandLine(ui::Handle window, const char* command_line) {
  ui::ModuleScope scope(module_resources());
  try {
    com::ComPtr<systems::ISystemStore> store;
    com::check(com::CoCreateInstance(systems::CLSID_SystemStore, nullptr, com::CLSCTX_ALL, systems::ISystemStore::iid,
                                     store.put_void()));
    com::GUID id{};
    com::ComPtr<com::IUnknown> connection;
    HRESULT hr = store->LoginDialog(&id, nullptr, connection.put());
    com::check(hr);
    if (hr != com::S_OK) return;  // the user cancelled the log-on
    com::ComPtr<systems::ISystem> system;
    com::check(store->GetSystem(&id, system.put()));
    FrvSystemToken token = 0;
    com::check(FrvPushSystem(system.get(), &token));
    WizardOutcome outcome;
    try {
      outcome = RunUploadWizard(window, command_line ? command_line : "", nullptr);
    } catch (...) {
      FrvPopSystem(token);
      throw;
    }
    if (outcome.finished && !outcome.failed && !outcome.cancelled && outcome.restart) FrvPostCloseMessage(true, true);
    FrvPopSystem(token);
    com::check(system->Disconnect(1));
  } catch (const com::ComError& e) {
    FrvReportError(window, e);
  } catch (const std::exception& e) {
    FrvReportError(window, e.what());
  }
}

}  // namespace frvbackup
