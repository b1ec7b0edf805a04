/*
 * Runs a grid through program writes, user input, paste, sorting, selection, row changes and auto
 * fill, and checks the cells, the current position and the order of events. LogGrid overrides the
 * grid's event hooks to record them in `log`, and its `validate` callback lets a test refuse or
 * rewrite an edit. GridTest gives each test a fresh grid attached to a window under a scripted
 * host. Typed text first sits in the cell's control and reaches the cell when the edit ends, so
 * many tests type, press Enter and only then read the value. The last test takes the same path
 * through a modal dialog.
 */
#include "ui/grid.h"

#include <gtest/gtest.h>

#include "ui/dialog.h"
#include "ui/scripted_host.h"
#include "uitest_res.h"

namespace ui = platform::ui;

namespace {

// A grid that logs its events as "<event> <row>,<col>" and can refuse validation.
class LogGrid : public ui::Grid {
 public:
  // Events in the order they were raised. Tests compare it whole or in part, so an extra note()
  // call in any hook changes what they expect.
  std::vector<std::string> log;
  // Decides whether an edit may end; while it is empty every edit is accepted. It gets the grid
  // itself so that it can read or replace the control's text and even remove rows.
  std::function<bool(LogGrid&, int, int)> validate;
  // When set, a move without Shift or Ctrl drops the old selection before the grid moves; with
  // either key held the selection stays, so that it can be extended.
  bool clear_selection_on_move = false;

 protected:
  void note(const char* what, int row, int col) { log.push_back(std::string(what) + " " + std::to_string(row) + "," + std::to_string(col)); }
  // The event is logged before the callback runs, so a refused validation leaves its entry in the
  // log too.
  bool on_validate_cell(int row, int col) override {
    note("validate", row, col);
    return validate ? validate(*this, row, col) : true;
  }
  void on_modify_cell(int row, int col) override { note("modify", row, col); }
  bool on_end_editing(int row, int col) override {
    note("end", row, col);
    return true;
  }
  void on_clicked_button(int row, int col) override { note("button", row, col); }
  void on_list_closed(int row, int col) override { note("closed", row, col); }
  void on_double_click(int row, int col) override { note("dblclk", row, col); }
  // The event carries no cell, so 0,0 only fills the common "<event> <row>,<col>" form.
  void on_changed_selection() override { note("selection", 0, 0); }
  // Clearing has to come before the base call, since that call is what makes the move; clearing
  // afterwards could drop what the move had just selected.
  bool move_current_cell(int row, int col, unsigned mods) override {
    if (clear_selection_on_move && !(mods & (ui::FSHIFT | ui::FCONTROL))) clear_selection();
    return Grid::move_current_cell(row, col, mods);
  }
};

// Row 0 and column 0 are headers, so the data cells are rows 1 to 5 and columns 1 to 4. Members
// are destroyed in reverse order: the grid goes before the window it is attached to, and both go
// while the host scope is still in place.
class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.add(kGrid, ui::Kind::Grid);
    // An ASSERT, because the sizes set next and every test rely on the grid having its control.
    ASSERT_TRUE(grid.attach(window, kGrid));
    grid.set_col_count(4);
    grid.set_row_count(5);
  }
  static constexpr int kGrid = 201;
  ui::ScriptedHost host;
  ui::HostScope scope{host};
  ui::Window window{"Dialog"};
  LogGrid grid;
};

// A control has at most one grid, and a grid takes only a control of its own kind. Destroying the
// window detaches the grid object, which lives on with a null control and a zero handle.
TEST_F(GridTest, AttachesOnlyToGridControlsAndLetsGoWithTheControl) {
  window.add(7, ui::Kind::Edit);
  LogGrid other;
  EXPECT_FALSE(other.attach(window, 7));
  EXPECT_FALSE(other.attach(window, kGrid));  // taken by `grid`
  EXPECT_EQ(ui::grid_of(window, kGrid), &grid);
  EXPECT_EQ(window.ctl(kGrid).class_name(), "GXWND");
  window.destroy();
  EXPECT_EQ(grid.control(), nullptr);
  EXPECT_EQ(grid.handle(), 0u);
}

TEST_F(GridTest, UserInputRefusedWhereTheCellForbidsIt) {
  grid.style_cell(1, 1, [](ui::CellStyle& s) { s.read_only = true; });
  grid.style_cell(1, 2, [](ui::CellStyle& s) { s.enabled = false; });
  grid.style_cell(1, 3, [](ui::CellStyle& s) { s.control = ui::CellKind::Progress; });
  grid.style_cell(1, 4, [](ui::CellStyle& s) { s.control = ui::CellKind::Check; s.read_only = true; });
  for (int col = 1; col <= 3; ++col) {
    // The lock also stops program writes to read-only cells, so it is lifted just long enough to
    // plant "old" in column 1. It must be back on before the typing that is meant to be refused.
    grid.set_read_only_lock(false);
    grid.set_value(1, col, "old");
    grid.set_read_only_lock(true);
    EXPECT_FALSE(grid.type(1, col, "new")) << col;
    EXPECT_EQ(grid.value(1, col), "old") << col;
  }
  EXPECT_FALSE(grid.tick(1, 4));
  EXPECT_FALSE(grid.type(0, 1, "header"));
  EXPECT_EQ(host.beeps(), 4);
  // A refused input raises no event at all, not even a validation, and opens no edit.
  EXPECT_TRUE(grid.log.empty());
  EXPECT_FALSE(grid.editing());
}

TEST_F(GridTest, HeaderCellsAreNeverCurrentNorEdited) {
  // The first argument counts the frozen rows and the second how many of them are headers, both
  // leaving out row 0. With 2 and 1, rows 0 and 1 refuse input, while row 2 is frozen but can
  // still be edited.
  grid.set_frozen_rows(2, 1);  // row 1 is a second header row, row 2 a frozen data row
  EXPECT_FALSE(grid.set_current_cell(1, 1));
  EXPECT_FALSE(grid.click_cell(0, 2));
  EXPECT_FALSE(grid.type(1, 2, "x"));
  EXPECT_FALSE(grid.type(3, 0, "x"));
  EXPECT_EQ(grid.paste(1, 1, "a\nb"), 1);  // only row 2 takes a piece
  EXPECT_EQ(grid.value(2, 1), "b");
  EXPECT_TRUE(grid.click_cell(2, 2));
}

TEST_F(GridTest, FitColumnWidthsMeasuresTheWidestLine) {
  grid.set_value(0, 2, "Call-\nwaiting");
  grid.set_value(3, 2, "four");
  grid.fit_col_widths(2, 2);
  // Each line of a text is measured by itself, and the header row counts as well. "waiting" has 7
  // characters at 7 units each plus 8 for the cell, so 57; measured as one line, "Call-\nwaiting"
  // would have come out wider.
  EXPECT_EQ(grid.col_width(2), 7 * 7 + 8);  // "waiting", as the scripted host measures
}

TEST_F(GridTest, ReadOnlyLockKeepsProgramWritesOffReadOnlyCells) {
  grid.style_cell(2, 1, [](ui::CellStyle& s) { s.read_only = true; });
  EXPECT_FALSE(grid.set_value(2, 1, "x"));
  // A range write skips the cells it may not change instead of failing as a whole: 2,1 stays empty
  // and 2,2 takes "y".
  grid.set_value_range({2, 1, 2, 2}, "y");  // the writable cell of the range takes it
  EXPECT_EQ(grid.value(2, 1), "");
  EXPECT_EQ(grid.value(2, 2), "y");
  grid.set_read_only_lock(false);
  EXPECT_TRUE(grid.set_value(2, 1, "x"));
  EXPECT_EQ(grid.value(2, 1), "x");
}

// Each case types into one cell and checks the text twice: in the control right after typing,
// already cut, filtered or clamped, and in the cell once Enter has ended the edit. The character
// limit matters for UTF-8: "äö" is two characters but four bytes.
TEST_F(GridTest, TypedTextGoesThroughTheCellControl) {
  struct Case {
    const char* name;
    std::function<void(ui::CellStyle&)> style;
    const char* typed;
    const char* stored;
  };
  const Case cases[] = {
      {"edit limit", [](ui::CellStyle& s) { s.max_length = 3; }, "abcdef", "abc"},
      {"edit limit counts characters", [](ui::CellStyle& s) { s.max_length = 2; }, "äöü", "äö"},
      {"mask takes its digits", [](ui::CellStyle& s) { s.control = ui::CellKind::Masked; s.mask_digits = 4; }, "12a3", "123"},
      {"mask cuts at its length", [](ui::CellStyle& s) { s.control = ui::CellKind::Masked; s.mask_digits = 4; }, "123456", "1234"},
      {"mask drops blanks", [](ui::CellStyle& s) { s.control = ui::CellKind::Masked; s.mask_digits = 4; }, " 1 2", "12"},
      {"spin above its range", [](ui::CellStyle& s) { s.control = ui::CellKind::Spin; s.lo = 1; s.hi = 30; }, "99", "30"},
      {"spin below its range", [](ui::CellStyle& s) { s.control = ui::CellKind::Spin; s.lo = 1; s.hi = 30; }, "-5", "1"},
      {"spin emptied", [](ui::CellStyle& s) { s.control = ui::CellKind::Spin; s.lo = 1; s.hi = 30; }, "", "1"},
      {"combo box takes any text", [](ui::CellStyle& s) { s.control = ui::CellKind::ComboBox; s.choices = {"a"}; }, "free", "free"},
  };
  for (const Case& c : cases) {
    // The style is reset first, or a limit, mask or range from the case before would still apply.
    // The reset also empties the cell, because the value is part of the style.
    grid.style_cell(3, 2, [&](ui::CellStyle& s) { s = {}; c.style(s); });
    ASSERT_TRUE(grid.type(3, 2, c.typed)) << c.name;
    EXPECT_EQ(grid.control_text(), c.stored) << c.name;
    EXPECT_EQ(grid.value(3, 2), "") << c.name << ": stored before the edit ends";
    ASSERT_TRUE(grid.key(ui::VK_RETURN)) << c.name;
    EXPECT_EQ(grid.value(3, 2), c.stored) << c.name;
    grid.set_value(3, 2, "");
  }
  grid.style_cell(3, 2, [](ui::CellStyle& s) { s = {}; s.control = ui::CellKind::Spin; });
  // A number outside the range is clamped, but text that is no number is refused outright.
  EXPECT_FALSE(grid.type(3, 2, "ten"));
}

TEST_F(GridTest, SpinKeysStayInTheRange) {
  // Starting from 1 in the range 0 to 2, three Ups give 2, 2, 2 and four Downs give 1, 0, 0, 0. A
  // key at the end of the range still returns true: it counts as handled and does not fall through
  // to moving the current cell.
  grid.style_cell(1, 1, [](ui::CellStyle& s) { s.control = ui::CellKind::Spin; s.lo = 0; s.hi = 2; s.value = "1"; });
  grid.set_current_cell(1, 1);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(grid.key(ui::VK_UP));
  EXPECT_EQ(grid.control_text(), "2");
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(grid.key(ui::VK_DOWN));
  EXPECT_EQ(grid.control_text(), "0");
  EXPECT_EQ(grid.current_row(), 1);  // the keys stepped the spin and did not move
}

TEST_F(GridTest, ThreeStateCheckTurnsTwoStateAfterItsFirstClick) {
  // "2" is the third state. The first click turns it into "1" and clears tri_state, so later
  // clicks switch between "0" and "1" and cannot bring the third state back.
  grid.style_cell(2, 3, [](ui::CellStyle& s) { s.control = ui::CellKind::Check; s.tri_state = true; s.value = "2"; });
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(grid.tick(2, 3));
    seen.push_back(grid.value(2, 3));
    EXPECT_FALSE(grid.cell(2, 3).tri_state);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "0", "1"}));
  // A click is stored at once, through the events the dialogs count on.
  EXPECT_EQ(std::vector<std::string>(grid.log.begin(), grid.log.begin() + 4),
            (std::vector<std::string>{"modify 2,3", "button 2,3", "validate 2,3", "end 2,3"}));
  EXPECT_FALSE(grid.editing());
  grid.set_current_cell(2, 3);
  // The three clicks left "1", so Space, which acts on the current cell just as a click does,
  // gives "0".
  ASSERT_TRUE(grid.key(ui::VK_SPACE));
  EXPECT_EQ(grid.value(2, 3), "0");
}

TEST_F(GridTest, RefusedValidationKeepsTheEditAndTheOldValue) {
  grid.set_value(1, 1, "old");
  grid.validate = [](LogGrid& g, int, int) {
    if (g.control_text() == "bad") {
      // The warning text set here is what the grid shows in a message box when the validation
      // fails, hence one expect_message for each refused attempt.
      g.set_warning_text("Please specify a valid destination");
      return false;
    }
    return true;
  };
  ASSERT_TRUE(grid.type(1, 1, "bad"));
  host.expect_message("valid destination", ui::IDOK);
  EXPECT_FALSE(grid.key(ui::VK_RETURN));
  EXPECT_TRUE(grid.editing());
  EXPECT_EQ(grid.value(1, 1), "old");
  EXPECT_EQ(grid.control_text(), "bad");
  host.expect_message("valid destination", ui::IDOK);
  // Moving away ends the edit first, so it runs the same validation; when that fails, the current
  // cell and the typed text both stay where they are.
  EXPECT_FALSE(grid.click_cell(2, 2));  // leaving is refused too
  EXPECT_EQ(grid.current_row(), 1);
  ASSERT_EQ(host.pending(), 0u);
  // Typing into the cell still being edited replaces "bad", and the next click can then store the
  // text and move on.
  ASSERT_TRUE(grid.type(1, 1, "good"));
  ASSERT_TRUE(grid.click_cell(2, 2));
  EXPECT_EQ(grid.value(1, 1), "good");
  EXPECT_EQ(grid.current_row(), 2);
}

TEST_F(GridTest, ValidationMayRewriteTheEditAndTheRows) {
  // As the member grids do: an emptied row is removed and the row below moves up into the edit.
  grid.set_value(1, 1, "10");
  grid.set_value(2, 1, "20");
  grid.validate = [](LogGrid& g, int row, int) {
    if (g.control_text().empty()) {
      // The text below must be read before the removal, since afterwards row + 1 is a different
      // row. Setting it as the control's text matters as well: the control's text is stored when
      // the edit ends, and an empty one would wipe out the row that has just moved up.
      const std::string below = g.value(row + 1, 1);
      g.remove_rows(row, row);
      g.set_control_text(below);
    }
    return true;
  };
  ASSERT_TRUE(grid.type(1, 1, ""));
  ASSERT_TRUE(grid.key(ui::VK_RETURN));
  EXPECT_EQ(grid.row_count(), 4);
  EXPECT_EQ(grid.value(1, 1), "20");
  EXPECT_EQ(grid.current_row(), 1);
  EXPECT_EQ(grid.log.back(), "end 1,1");

  // Leaving an emptied row for a cell further down: the rows move before the typing lands.
  grid.set_value(3, 1, "40");
  ASSERT_TRUE(grid.type(1, 1, ""));
  // Typing in another cell first ends the open edit, which removes row 1, so "40" moves from row 3
  // to row 2. The target keeps its number: "5" lands in the new row 3 and does not overwrite "40".
  ASSERT_TRUE(grid.type(3, 1, "5"));
  EXPECT_EQ(grid.row_count(), 3);
  EXPECT_EQ(grid.control_text(), "5");
  ASSERT_TRUE(grid.key(ui::VK_RETURN));
  EXPECT_EQ(grid.value(2, 1), "40");
  EXPECT_EQ(grid.value(3, 1), "5");
}

TEST_F(GridTest, ListCellsTakeOnlyTheirEntries) {
  grid.style_range({1, 4, 5, 4}, [](ui::CellStyle& s) {
    s.control = ui::CellKind::DropList;
    // The leading newline gives an empty entry at index 0, and the trailing one adds no entry.
    // With choice_index set the cell stores the index, so choosing 2 stores "2" while the display
    // shows the entry "2 " with its blank.
    s.choices = ui::split_choices("\n1 \n2 \n");
    s.choice_index = true;
  });
  EXPECT_EQ(grid.cell(1, 4).choices, (std::vector<std::string>{"", "1 ", "2 "}));
  // Typing is refused even when the text matches an entry exactly; a drop list takes its value
  // through choose() or a paste.
  EXPECT_FALSE(grid.type(1, 4, "2 "));
  ASSERT_TRUE(grid.choose(1, 4, 2));
  EXPECT_EQ(grid.log, (std::vector<std::string>{"button 1,4", "modify 1,4", "closed 1,4"}));
  ASSERT_TRUE(grid.key(ui::VK_RETURN));
  EXPECT_EQ(grid.value(1, 4), "2");
  EXPECT_EQ(grid.display_text(1, 4), "2 ");
  // The three entries have the indexes 0 to 2, so 3 is past the end.
  EXPECT_FALSE(grid.choose(1, 4, 3));
  EXPECT_FALSE(grid.choose(1, 4, "7 "));
  // Pasted texts: entries are taken (as their index), anything else leaves the cell as it was.
  EXPECT_EQ(grid.paste(2, 4, "1 \n7\n2 \n\n"), 2);
  EXPECT_EQ(grid.value(2, 4), "1");
  EXPECT_EQ(grid.value(3, 4), "");
  EXPECT_EQ(grid.value(4, 4), "2");
  EXPECT_EQ(grid.current_row(), 2);
}

TEST_F(GridTest, PasteFillsABlockThroughEachCellsRules) {
  grid.style_range({1, 1, 5, 1}, [](ui::CellStyle& s) { s.control = ui::CellKind::Masked; s.mask_digits = 3; });
  grid.style_range({1, 2, 5, 2}, [](ui::CellStyle& s) { s.max_length = 4; });
  grid.style_cell(2, 2, [](ui::CellStyle& s) { s.read_only = true; });
  grid.style_range({1, 3, 5, 3}, [](ui::CellStyle& s) { s.control = ui::CellKind::Check; });
  // Tabs separate columns, and both \r\n and \n end a row. The result counts the cells that took
  // their piece: three in row 1, none in row 2, four in row 3, so 7. A refused piece does not stop
  // the ones after it.
  EXPECT_EQ(grid.paste(1, 1, "12345\tlonger\t1\r\nab\tskip\tyes\n7\tok\t0\tbeyond\n"), 7);
  EXPECT_EQ(grid.value(1, 1), "123");
  EXPECT_EQ(grid.value(1, 2), "long");
  EXPECT_EQ(grid.value(1, 3), "1");
  EXPECT_EQ(grid.value(2, 1), "") << "no digit to take";
  EXPECT_EQ(grid.value(2, 2), "") << "read-only";
  EXPECT_EQ(grid.value(2, 3), "") << "no check state";
  EXPECT_EQ(grid.value(3, 1), "7");
  EXPECT_EQ(grid.value(3, 3), "0");
  EXPECT_EQ(grid.value(3, 4), "beyond");

  // Text that no cell takes is refused in words; a paste that some cell took is not.
  host.expect_message("The pasted text does not fit", ui::IDOK);
  EXPECT_EQ(grid.paste(2, 1, "garbage\tx"), 0);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(grid.value(2, 1), "");

  // A refused validation stops the paste in that cell's edit.
  grid.validate = [](LogGrid&, int row, int) { return row != 5; };
  // Row 4 takes "a" and is the one cell counted. Row 5 refuses "b", so the paste ends there with
  // that edit still open.
  EXPECT_EQ(grid.paste(4, 2, "a\nb\nc"), 1);
  EXPECT_TRUE(grid.editing());
  EXPECT_EQ(grid.current_row(), 5);
}

// Row 1 lies inside the sorted range but is frozen, so it stays first. Rows move as a whole, and
// column 0 holds each row's old number, which makes the new order readable.
TEST_F(GridTest, SortIsStableUsesTheCallersOrderAndKeepsFrozenRows) {
  grid.set_row_count(7);
  grid.set_frozen_rows(1, 1);
  grid.set_frozen_cols(1);
  // Column 0 keys the rows; column 1 is frozen and must travel with its row.
  const char* keys[] = {"", "head", "b", "a", "b", "a", "c", "b"};
  for (int r = 1; r <= 7; ++r) {
    grid.set_value(r, 0, std::to_string(r));
    grid.set_value(r, 1, "frozen" + std::to_string(r));
    grid.set_value(r, 2, keys[r]);
  }
  int calls = 0;
  // The counting comparison shows that the sort really calls the function in the key.
  ui::SortRequest request{1, 7, {ui::SortKey{2, true, [&](std::string_view a, std::string_view b) {
                                               ++calls;
                                               return a < b;
                                             }}}};
  grid.sort_rows(request);
  EXPECT_GT(calls, 0);
  std::vector<std::string> order;
  for (int r = 1; r <= 7; ++r) {
    order.push_back(grid.value(r, 0));
    EXPECT_EQ(grid.value(r, 1), "frozen" + grid.value(r, 0)) << "row " << r;
  }
  EXPECT_EQ(order, (std::vector<std::string>{"1", "3", "5", "2", "4", "7", "6"}));  // equal keys keep their order
  EXPECT_EQ(grid.frozen_cols(), 1);

  ui::SortRequest descending{1, 7, {ui::SortKey{2, false, ui::text_less}}};
  grid.sort_rows(descending);
  order.clear();
  for (int r = 1; r <= 7; ++r) order.push_back(grid.value(r, 0));
  // Descending is not the ascending order read backwards: equal keys keep the order they had just
  // before this sort, so the "b" rows still come as 2, 4, 7.
  EXPECT_EQ(order, (std::vector<std::string>{"1", "6", "2", "4", "7", "3", "5"}));
}

TEST_F(GridTest, SortKeysAndNumberOrder) {
  const char* values[][2] = {{"10", "x"}, {"9", "y"}, {"abc", "x"}, {" 9", "x"}, {"", "x"}};
  for (int r = 1; r <= 5; ++r) {
    grid.set_value(r, 1, values[r - 1][0]);
    grid.set_value(r, 2, values[r - 1][1]);
  }
  ui::SortRequest request{1, 5, {ui::SortKey{1, true, ui::number_less}, ui::SortKey{2, true, ui::text_less}}};
  grid.sort_rows(request);
  std::vector<std::string> order;
  for (int r = 1; r <= 5; ++r) order.push_back(grid.value(r, 1) + "/" + grid.value(r, 2));
  // " 9" and "9" are equal as numbers, so the second key decides, x before y. Texts that are no
  // number come after the numbers. The empty one goes before "abc" although it started below it
  // with the same second key, so that order comes from number_less and not from stability.
  EXPECT_EQ(order, (std::vector<std::string>{" 9/x", "9/y", "10/x", "/x", "abc/x"}));
}

TEST_F(GridTest, HeaderDoubleClickSortsThroughTheOverride) {
  struct NarrowGrid : LogGrid {
    std::vector<int> requested;
    void sort_rows(ui::SortRequest& r) override {
      requested.push_back(r.keys.at(0).col);
      // The request is passed by reference, so an override can change it before the base class
      // sorts. Row 4 holds "0", which would come first if it were sorted; its staying last proves
      // that the narrowed range was used.
      r.last_row = 3;  // as a page narrows a sort before the grid runs it
      Grid::sort_rows(r);
    }
  } g;
  // The fixture's grid already holds this control, and a control takes only one grid. Removing it
  // and adding a new one under the same id frees the id for `g`.
  window.remove(kGrid);
  window.add(kGrid, ui::Kind::Grid);
  ASSERT_TRUE(g.attach(window, kGrid));
  g.set_col_count(1);
  g.set_row_count(4);
  const char* v[] = {"c", "b", "a", "0"};
  for (int r = 1; r <= 4; ++r) g.set_value(r, 1, v[r - 1]);
  ASSERT_TRUE(g.double_click(0, 1));
  EXPECT_EQ(g.requested, std::vector<int>{1});
  EXPECT_EQ(g.value(1, 1) + g.value(2, 1) + g.value(3, 1) + g.value(4, 1), "abc0");
  ASSERT_TRUE(g.double_click(0, 1));  // again: descending
  EXPECT_EQ(g.value(1, 1) + g.value(2, 1) + g.value(3, 1) + g.value(4, 1), "cba0");
  ASSERT_TRUE(g.double_click(2, 1));
  // Double clicks on the header sort and do not reach on_double_click; only the one on a data cell
  // is logged.
  EXPECT_EQ(g.log, std::vector<std::string>{"dblclk 2,1"});
}

TEST_F(GridTest, RowSelectionAndTheMoveOverride) {
  grid.set_row_selection(true);
  grid.clear_selection_on_move = true;
  ASSERT_TRUE(grid.click_cell(2, 1));
  // Shift selects from the row clicked before to this one, so 2 to 4; the Ctrl click that follows
  // adds row 1 without dropping them.
  ASSERT_TRUE(grid.click_cell(4, 1, ui::FSHIFT));
  EXPECT_EQ(grid.selected_rows(), (std::vector<int>{2, 3, 4}));
  ASSERT_TRUE(grid.click_cell(1, 2, ui::FCONTROL));
  EXPECT_EQ(grid.selected_rows(), (std::vector<int>{1, 2, 3, 4}));
  ASSERT_TRUE(grid.click_cell(5, 1));
  EXPECT_EQ(grid.selected_rows(), std::vector<int>{5});
  // Four clicks, four events: the clear_selection() call inside the move override adds none of its
  // own.
  EXPECT_EQ(std::count(grid.log.begin(), grid.log.end(), "selection 0,0"), 4);
  // A whole column counts as a selected column, a cell block as neither.
  grid.select_range({0, 3, grid.row_count(), 3});
  grid.select_range({1, 1, 2, 2}, true);
  EXPECT_EQ(grid.selected_cols(), std::vector<int>{3});
  EXPECT_TRUE(grid.selected_rows().empty());
}

TEST_F(GridTest, InsertAndRemoveRowsKeepTheCurrentCellOnItsRow) {
  grid.set_value(3, 1, "three");
  grid.set_current_cell(3, 1);
  // The two new rows go in before row 2, so the current row 3 becomes 5 along with its text.
  // Removing rows 1 and 2 later brings it back to 3. New rows get the usual cell kinds, a static
  // header in column 0 and edits elsewhere.
  ASSERT_TRUE(grid.insert_rows(2, 2));
  EXPECT_EQ(grid.row_count(), 7);
  EXPECT_EQ(grid.current_row(), 5);
  EXPECT_EQ(grid.value(5, 1), "three");
  EXPECT_EQ(grid.cell(2, 1).control, ui::CellKind::Edit);
  EXPECT_EQ(grid.cell(2, 0).control, ui::CellKind::Static);
  ASSERT_TRUE(grid.remove_rows(1, 2));
  EXPECT_EQ(grid.current_row(), 3);
  EXPECT_FALSE(grid.insert_rows(0, 1));
  EXPECT_FALSE(grid.remove_rows(9, 9));
  EXPECT_FALSE(grid.set_current_cell(0, 1));
  // After two rows in and two out there are five again, so row 6 is past the end.
  EXPECT_FALSE(grid.set_current_cell(6, 1));
}

TEST_F(GridTest, AutoFillCopiesOrContinuesASeries) {
  // The grid asks this hook before it fills, and false refuses the whole fill. Comparing left and
  // right allows filling up or down but not across columns.
  struct FillGrid : LogGrid {
    bool can_change_auto_fill(const ui::Range& reached, const ui::Range& source) override {
      return reached.left == source.left && reached.right == source.right;  // one column only
    }
  } g;
  window.remove(kGrid);
  window.add(kGrid, ui::Kind::Grid);
  ASSERT_TRUE(g.attach(window, kGrid));
  g.set_col_count(2);
  g.set_row_count(5);
  g.style_cell(4, 1, [](ui::CellStyle& s) { s.read_only = true; });
  g.set_value(1, 1, "10");
  g.set_value(1, 2, "name");
  EXPECT_FALSE(g.fill({1, 1, 1, 1}, {1, 1, 5, 1})) << "auto fill is off";
  g.enable_auto_fill(ui::kFillCopy);
  ASSERT_TRUE(g.fill({1, 1, 1, 1}, {1, 1, 5, 1}, true));
  // The series counts on over the read-only cell: row 4 would have been 13 and stays empty, and
  // row 5 gets 14, not 13.
  EXPECT_EQ(g.value(2, 1) + "," + g.value(3, 1) + "," + g.value(4, 1) + "," + g.value(5, 1), "11,12,,14");
  ASSERT_TRUE(g.fill({1, 2, 1, 2}, {1, 2, 3, 2}));
  EXPECT_EQ(g.value(3, 2), "name");
  EXPECT_FALSE(g.fill({1, 1, 1, 1}, {1, 1, 3, 2}));
  EXPECT_EQ(g.value(2, 2), "name");
}

// The road a dialog takes: the template's grid control is taken over when the dialog opens, and
// a scripted person edits it.
class MemberDialog : public ui::Dialog {
 public:
  MemberDialog() : Dialog(ui::ResourceRef{&uitest_resources()}, 206) {}
  LogGrid grid;
  // Copied out in on_ok() because the grid loses its control when the dialog's window goes, before
  // do_modal() returns to the test.
  std::string stored;

 protected:
  bool on_init_dialog() override {
    // The attach comes first, since the sizes and styles that follow are meant for the template's
    // control; without that control the dialog's setup fails.
    if (!grid.attach(*this, 201)) return false;
    grid.set_col_count(2);
    grid.set_row_count(2);
    grid.set_value(0, 1, "Call number");
    grid.style_range({1, 1, 2, 1}, [](ui::CellStyle& s) { s.control = ui::CellKind::Masked; s.mask_digits = 4; });
    grid.set_current_cell(1, 1);
    grid.validate = [](LogGrid& g, int, int) {
      if (g.control_text() != "0") return true;
      ui::message_box(g.handle(), "This call number already exists in the team.", "Team test", ui::MB_OK);
      return false;
    };
    return Dialog::on_init_dialog();
  }
  void on_ok() override {
    // Ends the open edit through its validation. Without this call, text still in the control
    // would be missing from the cell read below; on a refusal the early return keeps the dialog
    // open.
    if (!grid.transfer_current_cell()) return;
    stored = grid.value(1, 1);
    Dialog::on_ok();
  }
};

TEST(GridDialogTest, ScriptedPersonEditsTheTemplatesGrid) {
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  MemberDialog dialog;
  // The script is queued here and runs inside do_modal(), as does the answer to the message box.
  // "0" brings up the box and is refused; then the four-digit mask drops the x from "2x17", and
  // the second OK stores "217".
  host.expect_dialog(206, [](ui::Dialog& d) {
    ui::Grid* g = ui::grid_of(d, 201);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->type(1, 1, "0"));
    d.click(ui::IDOK);  // refused: the box shows, the dialog stays
    EXPECT_FALSE(d.ended());
    EXPECT_TRUE(g->type(1, 1, "2x17"));
    d.click(ui::IDOK);
  });
  host.expect_message("already exists", ui::IDOK);
  EXPECT_EQ(dialog.do_modal(), ui::IDOK);
  EXPECT_EQ(dialog.stored, "217");
  EXPECT_EQ(dialog.grid.control(), nullptr) << "the dialog's window is gone";
}

}  // namespace
