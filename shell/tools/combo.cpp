#include "frvtools/combo.h"

void AdjustComboDropHeight(platform::ui::Control& combo, platform::ui::Window& parent) {
  const int count = static_cast<int>(combo.items.size());
  parent.enable(combo.id(), count > 0);
  if (count > 0) combo.drop_rows = count;
}
