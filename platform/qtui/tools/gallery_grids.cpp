// uishot's "grids" fixture of the gallery: fills the grid templates (12: every cell kind in 40
// rows and 20 columns; 13: 500 rows and 40 columns of numbers) through the grid model, as a
// dialog class would.
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "gallery_res.h"
#include "ui/dialog.h"
#include "ui/grid.h"
#include "uishot_modules.h"

namespace ui = platform::ui;

namespace {

// Registers open_grids during static initialization; for template 12 or 13 it runs a modal
// GridDialog, and it declines other ids. The dialog picks its grid class in the constructor, then
// attaches the grid to the control and initializes it before the base dialog's own initialization.
// The on_initial_update overrides do the filling: they set the row and column counts first, then
// write the cells. In both grids row 0 and column 0 hold the headings, so data cells count from 1.
constexpr int kGridControl = 1001;

std::string text(int id) { return ui::load_string(ui::ResourceRef{&gallery_resources()}, id); }

// Replaces the first "%d" by hand, so the loaded string is never used as a printf format. "Item
// %d" with 3 gives "Item 3"; a pattern without "%d" comes back unchanged, and a second "%d" would
// stay as text.
std::string numbered(int id, int n) {
  const std::string pattern = text(id);
  const size_t at = pattern.find("%d");
  return at == std::string::npos ? pattern : pattern.substr(0, at) + std::to_string(n) + pattern.substr(at + 2);
}

// Every cell kind, one column each, with the styles the dialogs use.
class KindsGrid : public ui::Grid {
 protected:
  void on_initial_update() override {
    const std::vector<std::string> types = {text(2102), text(2103), text(2104)};
    const std::vector<std::string> destinations = {text(2104), text(2105), text(2106)};
    struct Column {
      int header;  // string id
      int width;
      std::function<void(ui::CellStyle&, int row)> style;
    };
    // The order here is the column order: entry 0 becomes grid column 1. Some lambdas hold the
    // local vectors above by reference, so they may be called only while on_initial_update runs.
    const Column columns[] = {
        {2001, 92, [&](ui::CellStyle& s, int r) { s.max_length = 16; s.value = numbered(2101, r); }},
        {2002, 56, [](ui::CellStyle& s, int r) {
           s.control = ui::CellKind::Masked, s.mask_digits = 4, s.align = ui::HAlign::Right;
           s.value = std::to_string(100 + r);
         }},
        {2003, 52, [](ui::CellStyle& s, int r) { s.control = ui::CellKind::Check, s.value = r % 2 ? "1" : "0"; }},
        {2004, 60, [](ui::CellStyle& s, int r) {
           // Cycles through all three states: rows 1, 2 and 3 give "1", "2" and "0".
           s.control = ui::CellKind::Check, s.tri_state = true, s.value = std::to_string(r % 3);
         }},
        {2005, 92, [&](ui::CellStyle& s, int r) {
           s.control = ui::CellKind::DropList, s.choices = types;
           // The value is the text of a choice, and the remainder keeps the index in range: with
           // three types, row 3 wraps to types[0].
           s.value = types[static_cast<size_t>(r) % types.size()];
         }},
        {2006, 56, [](ui::CellStyle& s, int r) {
           s.control = ui::CellKind::DropList, s.choices = ui::split_choices("\n1 \n2 \n3 "), s.choice_index = true;
           // With choice_index set the value is a number, here 0 to 3, not the text of a choice as
           // in the column before.
           s.value = std::to_string(r % 4), s.align = ui::HAlign::Center;
         }},
        {2008, 52, [](ui::CellStyle& s, int r) {
           s.control = ui::CellKind::Spin, s.lo = 0, s.hi = 30, s.align = ui::HAlign::Right;
           // The remainder by 31 keeps the value within lo and hi: row 30 gives 30, row 31 gives
           // 0.
           s.value = std::to_string(r % 31);
         }},
        {2009, 72, [](ui::CellStyle& s, int r) { s.control = ui::CellKind::Progress, s.value = std::to_string((r * 7) % 101); }},
        {2007, 104, [&](ui::CellStyle& s, int r) {
           s.control = ui::CellKind::ComboBox, s.choices = destinations;
           // A number is appended, so the value is a choice's text plus more, unlike the drop
           // list's, which equals one of its choices.
           s.value = destinations[static_cast<size_t>(r) % destinations.size()] + " " + std::to_string(200 + r);
         }},
        {2010, 100, [&](ui::CellStyle& s, int r) {
           s.read_only = true, s.text_colour = ui::sys_colour(ui::COLOR_GRAYTEXT), s.value = numbered(2107, r);
         }},
        {2011, 84, [&](ui::CellStyle& s, int r) { s.enabled = false, s.value = numbered(2107, r); }},
        {2014, 72, [&](ui::CellStyle& s, int) {
           s.text_colour = ui::rgb(160, 0, 0), s.back_colour = ui::rgb(255, 255, 160), s.value = text(2108);
         }},
        {2015, 96, [&](ui::CellStyle& s, int r) { s.bold = true, s.value = numbered(2101, r); }},
        {2016, 48, [](ui::CellStyle& s, int r) {
           s.read_only = true, s.back_colour = ui::rgb(128, 128, 128), s.align = ui::HAlign::Center;
           s.value = r % 2 ? "1" : "0";
         }},
        {2012, 64, [](ui::CellStyle& s, int r) {
           s.align = ui::HAlign::Center, s.valign = ui::VAlign::Center, s.value = std::to_string(r);
         }},
        {2013, 56, [](ui::CellStyle& s, int r) { s.align = ui::HAlign::Right, s.value = std::to_string(r * 25); }},
        {2017, 88, [](ui::CellStyle& s, int r) {
           // Row 17 gives "3/2/1": 17 % 3 + 1, 17 % 8 + 1 and 17 % 16.
           s.value = std::to_string(r % 3 + 1) + "/" + std::to_string(r % 8 + 1) + "/" + std::to_string(r % 16);
         }},
        {2018, 76, [&](ui::CellStyle& s, int r) { s.user = static_cast<uint32_t>(r), s.value = numbered(2107, r); }},
        {2019, 52, [](ui::CellStyle& s, int r) { s.max_length = 4, s.value = std::to_string(1000 + r); }},
        {2020, 64, [](ui::CellStyle& s, int r) {
           // The remainder caps the value at the mask's six digits; row 40, the largest here,
           // gives 44440.
           s.control = ui::CellKind::Masked, s.mask_digits = 6, s.value = std::to_string(r * 1111 % 1000000);
         }},
    };
    constexpr int rows = 40;
    // Taken from the table, so a new entry there widens the grid without another edit. The count
    // leaves out heading column 0, which is why the loop below runs up to and including cols.
    const int cols = static_cast<int>(std::size(columns));
    set_col_count(cols);
    set_row_count(rows);
    set_frozen_cols(1);
    set_col_width(0, 28);
    for (int c = 1; c <= cols; ++c) {
      const Column& column = columns[c - 1];
      set_value(0, c, text(column.header));
      set_col_width(c, column.width);
      // style_cell's callback receives only the style, so this lambda passes the row on to the
      // column's function.
      for (int r = 1; r <= rows; ++r) style_cell(r, c, [&](ui::CellStyle& s) { column.style(s, r); });
    }
    for (int r = 1; r <= rows; ++r) set_value(r, 0, std::to_string(r));
    set_current_cell(1, 1);
  }
};

// 500 rows of 40 numbered cells: drawn by one table view within a few seconds.
class LargeGrid : public ui::Grid {
 protected:
  void on_initial_update() override {
    constexpr int rows = 500, cols = 40;
    set_col_count(cols);
    set_row_count(rows);
    // Starts at 0 so that the heading column gets its width too; its top cell stays blank.
    for (int c = 0; c <= cols; ++c) {
      set_col_width(c, 48);
      set_value(0, c, c ? std::to_string(c) : std::string());
    }
    for (int r = 1; r <= rows; ++r) {
      set_value(r, 0, std::to_string(r));
      // Row 3, column 7 holds 307. With fewer than 100 columns no two cells share a number.
      for (int c = 1; c <= cols; ++c) set_value(r, c, std::to_string(r * 100 + c));
    }
    set_current_cell(1, 1);
  }
};

class GridDialog : public ui::Dialog {
 public:
  explicit GridDialog(int template_id) : Dialog(ui::ResourceRef{&gallery_resources()}, template_id) {
    // Any id but 12 gets the large grid here; open_grids lets only 12 and 13 through.
    if (template_id == 12)
      grid_ = std::make_unique<KindsGrid>();
    else
      grid_ = std::make_unique<LargeGrid>();
  }

 protected:
  bool on_init_dialog() override {
    // The grid must be attached to its control before it is initialized; if that fails, the base
    // initialization is skipped as well.
    if (!grid_->attach(*this, kGridControl)) return false;
    grid_->initialize();
    return Dialog::on_init_dialog();
  }

 private:
  // Owned by the dialog, so the grid lives until open_grids returns.
  std::unique_ptr<ui::Grid> grid_;
};

bool open_grids(UishotOpen& open) {
  if (open.template_id != 12 && open.template_id != 13) return false;
  GridDialog dialog(open.template_id);
  dialog.do_modal();
  return true;
}

// The 1001 is kGridControl's number written out, so the two must change together.
[[maybe_unused]] const bool registered = uishot_register_fixture("gallery", "grids", open_grids,
                                                                 {{12, {1001}}, {13, {1001}}});

}  // namespace
