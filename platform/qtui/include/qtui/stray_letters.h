// Alt and a letter that no enabled control of a window names, pressed in each of its fields
// through Qt's key events (the shortcut map first, as keys from the window system go): the
// check that such a letter changes no field. No Qt type here.
#pragma once

#include <string>
#include <vector>

#include "ui/resources.h"
#include "ui/window.h"

namespace platform::qtui::testing {

// Draws `window` (opened and filled by its caller) as template `template_id` of `module` lays it
// out, shown and active, in the language current now; gives each visible, enabled field the
// focus as Tab does (a line field's text selected) and presses Alt with each letter of `lang`'s
// keyboard (a-z, 0-9 and the language's own letters) that names no enabled, visible control.
// Returns one line for the first press in each field that changed a field ("Alt+K in control 12: control 12 \"Kunde
// W7\" -> \"k\""); none when every press left every field as it was. A page of a sheet or wizard
// keeps the letters of the sheet's buttons for them, as its sheet draws it.
std::vector<std::string> press_stray_letters(ui::Window& window, const ui::ModuleResources& module, int template_id,
                                             ui::Lang lang);

}  // namespace platform::qtui::testing
