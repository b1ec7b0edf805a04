// Creating objects on the ports of a module: terminals (a handset after its IPEI was entered),
// external lines (with a trunk group of their own when the service proposes none), DECT fixed
// parts and radio-part ports, one per selected port or, replenishing, as many as each port takes.
// Every new object becomes a row of the module's container and is announced to the folder, the
// data part of a device made in two parts as well.
#pragma once

#include <functional>
#include <vector>

#include "module_items.h"

namespace frvhardware {

struct PortSelection {
  vs_id_t module{};
  ModuleKey key{};
  std::vector<LPCITEMIDLIST> rows;  // the selected port header rows, held by the menu
  HWND window = 0;
  std::function<void(LPCITEMIDLIST)> announce;  // SHCNE_CREATE of a new row
};

// Each opens one service session and returns S_OK; E_FAIL when a selected row or a new row is
// not held by the container (objects made before stay made). A failing service call is raised.
HRESULT NewTerminals(const PortSelection& ports, vs_egtyp_t type, bool replenish);
HRESULT NewExternalLines(const PortSelection& ports, vs_xltgtyp_t type, bool replenish);
HRESULT NewFixedParts(const PortSelection& ports);
HRESULT NewRadioPartPorts(const PortSelection& ports);
// The external-line wizard (created by class id) over the selected ports; the lines it made
// become rows. The wizard's own result when it was not finished (S_FALSE after Cancel).
HRESULT RunLineWizard(const PortSelection& ports);

}  // namespace frvhardware
