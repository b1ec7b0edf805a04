// The property sheets that ISystemStore::EditSystem and EditSystemGroup show. They are desktop
// windows, so they live in the desktop's root module, which makes this class known to the process
// when it is loaded (nothing is written to the registry for it); the store creates one object of
// it by its class id for each call. In a process without the root module the two calls fail with
// REGDB_E_CLASSNOTREG and show nothing.
#pragma once

#include "platform/com/unknown.h"
#include "systems/interfaces.h"

namespace systems {

struct ISystemSheets : IUnknown {
  static constexpr IID iid = make_guid("4C868349-D553-4BE8-9335-230276A4C80D");
  // Shows the sheet of `system` (General, Contact, Connection, QRV as the system needs)
  // modally and stores how it ended (IDOK, IDCANCEL) in *code. The sheet reads the record when
  // it is built and writes the modified pages' parts once on OK or Apply; a failed write is shown
  // and keeps the sheet open. E_POINTER for a null argument.
  virtual HRESULT ShowSystemSheet(ISystem* system, int* code) = 0;
  // The same for a group's sheet (one page).
  virtual HRESULT ShowGroupSheet(ISystemGroup* group, int* code) = 0;
};
inline constexpr CLSID CLSID_SystemSheets = ISystemSheets::iid;

}  // namespace systems
