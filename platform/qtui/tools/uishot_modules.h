// The resource tables uishot can draw: each module linked into uishot registers itself by name
// (see uishot_add_module in platform/qtui/CMakeLists.txt), and may register fixtures that open
// its templates with its own dialog and page classes (uishot --fixture <name>).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/property_sheet.h"
#include "ui/resources.h"

// False when a module of that name is already registered.
bool uishot_register_module(const char* name, const platform::ui::ModuleResources& (*resources)());

// Opens, with the module's own classes and test fakes behind them, the dialog, sheet or wizard
// that shows template `open.template_id`, in the interface language current at the call. uishot's host
// draws that template when it appears, then cancels every modal step. Returns false when the
// fixture has no way to open the template (uishot then draws it bare and says so). Without
// --fixture, each template is drawn by the first of the module's fixtures (in name order) that
// covers it: the module's default fixture for that template.
struct UishotOpen {
  int template_id = 0;
  // uishot --progress <name>: the progress window the fixture is asked to bring up (template_id
  // is 0 then). uishot draws the first progress window shown, after each change of its lines or
  // bar, on a virtual clock (the caller's waits take no time).
  std::string progress;
  // Set by the fixture before it opens a sheet whose page needs earlier steps (a wizard's pages
  // filled in and Next pressed as a person would): it works the sheet until that page is active.
  // Unset, uishot selects the page (a wizard: presses Next until it shows).
  std::function<void(platform::ui::PropertySheet&)> walk;
  // Set by the fixture: the grid and list controls of the template that its data fills. uishot
  // --check fails when one of them is drawn without rows.
  std::vector<int> filled = {};
};
using UishotFixture = bool (*)(UishotOpen& open);

// The grid and list controls a fixture fills, by the template that shows them.
using UishotFills = std::map<int, std::vector<int>>;

// False when the module already has a fixture of that name. `fills` names the grids and lists the
// fixture fills in the templates it opens: uishot sets UishotOpen::filled from it before the
// fixture runs (which may set it itself). --check fails when a fixture draws a grid or list with
// data that it does not name, and when one it names is drawn empty.
bool uishot_register_fixture(const char* module, const char* fixture, UishotFixture open, UishotFills fills = {});
