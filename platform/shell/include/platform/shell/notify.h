// The shell's change-notification hub and the desktop root. SHChangeNotify is synchronous and
// reaches only this process: it informs the host's listeners (the browser's tree pane applies
// folder events to its nodes).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/shell/folder.h"

namespace platform::shell {

// Receives every SHChangeNotify call with its arguments; the lists are valid during the call.
using ChangeListener = std::function<void(int32_t event, uint32_t flags, const void* item1, const void* item2)>;

// Adds a listener and returns its cookie (never 0).
uint32_t add_change_listener(ChangeListener listener);
// Removes a listener; false for an unknown cookie.
bool remove_change_listener(uint32_t cookie);
// Tells every listener, in the order they were added. Listeners may add or remove listeners.
void SHChangeNotify(int32_t event, uint32_t flags, const void* item1, const void* item2);

// The desktop folder, the root every absolute list starts from, with a reference for the
// caller; E_FAIL while the host has installed none.
HRESULT SHGetDesktopFolder(IShellFolder** out);
// Installs the host's desktop folder (holds a reference); null removes it.
void set_desktop_folder(IShellFolder* desktop);

}  // namespace platform::shell
