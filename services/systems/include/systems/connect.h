// Connecting the catalogue's systems through the connection manager, and the login dialogs.
#pragma once

#include <string>

#include "platform/com/unknown.h"
#include "signon/interfaces.h"
#include "systems/interfaces.h"
#include "ui/types.h"

namespace systems {

// The login id code of the second protocol: 10 for login id 1, 12 for 2, else the id.
uint32_t LoginIdCode(uint32_t login_id);

// The connection of the catalogue's system `id` (logged on or not). Throws ComError (the
// manager's error object on the thread) or CatalogueError for a system that cannot be connected.
platform::com::ComPtr<signon::IConnection> OpenConnection(const GUID& id, uint32_t login_id, uint32_t options);

// Opens the connection of that kind and address and logs on with `user` and `password` (UTF-8).
// Throws ComError with the connection's error object.
platform::com::ComPtr<platform::com::IUnknown> OpenLoginConnection(conntype_t type, const std::u16string& address,
                                                                   uint32_t port, uint32_t login_id, uint32_t options,
                                                                   const std::string& user,
                                                                   const std::string& password);

// The login dialog (template 202): the user picks an online system (or the fixed one `id`) and
// a connection type and logs on. IDOK with `id` the chosen system and `*connection` its
// logged-on connection; IDCANCEL otherwise. `refused` (may be null) is set when the system or
// the connection refused a logon the dialog tried, which the dialog said.
int RunLoginDialog(ISystemStore* store, GUID& id, const LOGININFO* info,
                   platform::com::ComPtr<platform::com::IUnknown>* connection, platform::ui::Handle owner,
                   bool* refused = nullptr);

// The remote services' name-and-password dialogs (204 Kelmora, 205 QRV); IDOK with the texts.
int RunNameAndPasswordDialog(int template_id, std::string& name, std::string& password);

}  // namespace systems
