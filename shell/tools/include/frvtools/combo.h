// Drop-down lists filled at run time: enabled only when they have something to offer, and
// opening as tall as their items.
#pragma once

#include "ui/window.h"

// Enables `combo` only when it holds at least one item; when it does, its open list shows every
// item at once (the drop height counted in visible rows, the item count). `parent` is the window
// holding it, which draws it anew. An empty combo box keeps its drop height.
void AdjustComboDropHeight(platform::ui::Control& combo, platform::ui::Window& parent);
