// AdjustComboDropHeight: enabled only with items, as tall as its items when open.
#include "frvtools/combo.h"

#include <gtest/gtest.h>

#include <string>

namespace ui = platform::ui;

TEST(ComboDropHeightTest, EnabledOnlyWithItemsAndOpenOverAllOfThem) {
  ui::Window page;
  ui::Control& weekday = page.add(10, ui::Kind::DropList);
  // A height set beforehand shows that an empty list only disables the control and leaves its
  // height alone.
  weekday.drop_rows = 5;
  AdjustComboDropHeight(weekday, page);
  EXPECT_FALSE(page.is_enabled(10)) << "an empty combo box offers nothing";
  EXPECT_EQ(weekday.drop_rows, 5);

  // Thirty items give thirty rows: the height has no upper limit within this range.
  for (int i = 0; i < 30; ++i) weekday.add_string("Variant " + std::to_string(i + 1));
  AdjustComboDropHeight(weekday, page);
  EXPECT_TRUE(page.is_enabled(10));
  EXPECT_EQ(weekday.drop_rows, 30);

  // Going from 30 items to one shows that the height shrinks again and does not only grow.
  weekday.reset_content();
  weekday.add_string("Monday");
  AdjustComboDropHeight(weekday, page);
  EXPECT_TRUE(page.is_enabled(10));
  EXPECT_EQ(weekday.drop_rows, 1);
  weekday.reset_content();
  AdjustComboDropHeight(weekday, page);
  EXPECT_FALSE(page.is_enabled(10)) << "emptied again: disabled again";
}
