// Closing what the namespace started in this process: the local web configurators, the
// temporary systems opened from backup files (whose changed data may be written back into
// the file), the logins to online systems and the cached state. Also disconnecting or
// restarting one system, and closing the windows that show the namespace.
#pragma once
#include <functional>
#include <string>
#include "platform/com/runtime.h"
#include "systems/interfaces.h"
#include "ui/types.h"

// The disconnect dialog of the root module: asks whether the system data is to be saved and
// logs the maintenance done. Slot 3 is the plain dialog call every module dialog has.
struct IFrvDisconnectDialog : platform::com::IUnknown {
  static constexpr platform::com::IID iid = platform::com::make_guid("A3071477-06BD-11D3-AD86-00E02935D8C8");
  // [3] The dialog for the object's own system, the save box enabled, "Disconnect" on the OK
  // button and the save box as the user option says.
  virtual platform::com::HRESULT DoModal(platform::ui::Handle parent) = 0;
  // [4] S_OK closed with OK, S_FALSE cancelled, E_FAIL when the dialog could not run. `save`:
  // 0 box off, 1 box on, anything else the user option bSaveSystemData.
  virtual platform::com::HRESULT DoModalEx(platform::ui::Handle parent, systems::ISystem* system, bool saveAllowed,
                                           bool resetCaption, int save) = 0;
  // [5] S_OK when the save box was checked when the dialog last closed, else S_FALSE.
  virtual platform::com::HRESULT GetSaveData() = 0;
};
inline constexpr platform::com::CLSID CLSID_FrvDisconnectDialog =
    platform::com::make_guid("A3071478-06BD-11D3-AD86-00E02935D8C8");

// Ends everything listed above. S_FALSE when the user cancelled the disconnect dialog (nothing
// is logged out then), the failure of a step, or the result of the final logout.
platform::com::HRESULT FrvCloseConnections(platform::ui::Handle owner);

// Asks through the disconnect dialog whether to save the system data. `choice` other than 0 or
// 1 is first set from bSaveSystemData (1 when the options cannot be read). With the option
// bMaintenanceRecords off nothing is shown and S_OK returned. S_OK confirmed (`choice` 1 when the
// save box was checked, else 0), S_FALSE cancelled, or the failure of making or running the
// dialog (`choice` unchanged by the dialog).
platform::com::HRESULT FrvDisconnectDialog(platform::ui::Handle owner, bool saveAllowed, bool resetCaption, int& choice);

// Disconnects the system `system` of the system manager's store: resets its connection
// (`reset`), or disconnects it, restarting it when `restart` is set and saving the data when
// `saveData` is set. Throws ComError on every failure.
void FrvDisconnectSystem(const platform::com::GUID& system, bool force, bool reset, bool restart, bool saveData);

// The road of an install verb's entry point: the system manager lets the user choose a system
// and logs on to it; the system is current for the length of `body`, then logged off (also when
// `body` throws, after which the exception goes on). False when the user cancelled the log-on.
// Failures of the store, the log-on and the log-off are thrown as ComError.
bool FrvRunOnChosenSystem(const std::function<void()>& body);

// Restarts the current system when `reset` is set, then asks every namespace window to close.
// E_FAIL (no window closed) when the restart fails; else the restart's result or S_OK.
platform::com::HRESULT FrvPostCloseMessage(bool force, bool reset);

// Writes the offline database in `databaseFolder` back into the backup file `backup`: a new
// backup of the database with the description of the old one, zipped into a temporary file in
// the backup's folder and renamed over it, so the old file stays whole until the new one is.
// Throws ComError on failure.
void FrvWriteBackupFile(const char* backup, const char* databaseFolder);

// True when a top-level window titled `title` shows the namespace: its title begins with the
// root folder's display name, or with "Explorer - " or "Exploring - " and that name.
bool FrvIsNamespaceWindowTitle(const std::string& title);

namespace frvtools {
// FrvCloseConnections telling in `cancelled` (when given) whether the person cancelled the
// disconnect dialog: the logons stand then, and the window that was closing stays. When another
// program of the user still uses a logon of this program, the logins this program made are
// logged out and the others' stand; the dialog is asked only when a logon ends with this
// program.
platform::com::HRESULT close_connections(platform::ui::Handle owner, bool* cancelled);
// The connections of a window that closes next, closed before it goes: close_connections runs
// at once, and while this lives (unless it was cancelled) FrvCloseConnections, which the
// window's last view runs as it goes, does nothing more.
class ConnectionsClosedAhead {
 public:
  explicit ConnectionsClosedAhead(platform::ui::Handle owner);
  ~ConnectionsClosedAhead();
  ConnectionsClosedAhead(const ConnectionsClosedAhead&) = delete;
  ConnectionsClosedAhead& operator=(const ConnectionsClosedAhead&) = delete;
  bool cancelled() const { return cancelled_; }

 private:
  bool cancelled_ = false;
};
// The host of the windows registers a closer: it is called with a test of window titles and
// posts a close message to each of its top-level windows whose title passes. Returns a
// cookie for remove_namespace_window_closer.
using NamespaceWindowCloser = std::function<void(const std::function<bool(const std::string&)>& is_namespace_title)>;
int add_namespace_window_closer(NamespaceWindowCloser closer);
void remove_namespace_window_closer(int cookie);
// Calls every registered closer (FrvPostCloseMessage does this).
void close_namespace_windows();
}  // namespace frvtools
