// Drawing the window model with Qt Widgets, seen from outside this layer: no Qt type here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/host.h"
#include "ui/resources.h"
#include "ui/types.h"
#include "ui/window.h"

namespace platform::qtui {

// The widget application of the process; one must exist while anything is drawn. Uses the
// Fusion style and DejaVu Sans 8 pt as the dialog font, so geometry is the same on every machine.
class Application {
 public:
  Application(int& argc, char** argv);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One cell of a grid control as drawn.
struct CellShot {
  int row = 0, col = 0;
  std::string text;     // as shown (a list cell storing an index: its entry)
  std::string control;  // "static", "edit", "masked", "check", "droplist", "combobox", "spin", "progress"
  bool header = false;
  bool read_only = false;
  bool enabled = true;
  bool bold = false;
  std::string align;  // "left", "center", "right"
  uint32_t text_colour = 0, back_colour = 0;  // 0x00BBGGRR as the cell's style gives them (0xFF000000: default)
  bool in_view = false;  // inside the control's visible area
  bool clipped = false;  // the text needs more room than its cell has (scrolled into view or not)
};

// One row of a list view, list box, tab control or tree as drawn.
struct RowShot {
  std::vector<std::string> texts;  // by column (one for trees, list boxes and tabs)
  std::vector<bool> bold;          // by column: drawn in the bold font (a report row's custom draw)
  std::vector<bool> italic;        // by column: drawn in the italic font
  bool rule = false;               // drawn as a line at half height, without text
  int check = -1;                  // check box: -1 none, 0 unchecked, 1 checked, 2 partly checked
  int depth = 0;                   // tree: the item's level
  bool expanded = false;           // tree
  bool selected = false;
  std::string icon{};              // list view: the file of the icon drawn; empty when none
};

// One control as drawn: rectangle in pixels relative to the dialog's client area.
struct ControlShot {
  int id = 0;
  ui::Kind kind = ui::Kind::Static;
  std::string text;  // as shown (mnemonic marks removed)
  ui::Rect rect;
  bool visible = true;
  bool enabled = true;
  bool clipped = false;  // the text needs more room than the control has
  std::vector<CellShot> cells;  // a grid control: the cells of its shown rows and columns
  std::vector<RowShot> rows;    // list view, list box, tree, tab control
  int model_rows = 0;           // grid: the data rows the model holds; list view: its items
  // A visible grid or list whose model holds rows (a fixture filled it) but that shows none.
  bool shows_none_of_its_rows() const;
  int current = -1;             // tab control: the current tab; up-down control: its position
  bool title_font = false;      // drawn in the wizard's title font
  std::string icon{};           // icon static: the file of the picture drawn; empty when none
  int missing_icon = 0;         // icon static: the icon it shows, when its module has no picture of it
};

// The wizard frame around a wizard page: a header band with title and subtitle and the header
// picture, or (pages without a header) the watermark beside the page.
struct WizardShot {
  bool page = false;  // the window is a wizard's page
  bool header = false;
  std::string title, subtitle;
  int watermark = 0, header_picture = 0;  // icon resources
};

// An open popup list as drawn under its control. It may cover controls below that control (it
// is drawn above them); covering any other control counts as an overlap of the two.
struct PopupShot {
  int anchor = 0;  // id of the control it belongs to
  ui::Rect rect;
  int rows = 0;
  int selected = -1;
  bool clipped = false;      // a row is wider than the list, or the list leaves the dialog
  std::vector<int> covers;  // ids of the controls below the anchor that it covers
};

struct Shot {
  std::string module;
  int template_id = 0;
  ui::Lang lang = ui::Lang::En;
  int width = 0, height = 0;
  std::vector<ControlShot> controls;
  std::vector<std::pair<int, int>> overlaps;  // ids of visible controls whose rectangles intersect
  std::vector<PopupShot> popups;
  std::vector<ui::Rect> separators;  // the lines drawn between groups of rows
  WizardShot wizard;
  bool blank = false;  // the picture is one colour
  // Access letters the window shows on more than one control (a page with its sheet's buttons),
  // as ui::repeated_access_letters tells them.
  std::vector<std::string> repeated_letters;

  // Nothing clipped (controls, grid cells, popups), nothing overlapping (two separator lines
  // included), no icon without its picture, no filled grid or list drawn empty, not blank.
  bool clean() const;
};

// The template whose hints name it ("name=<name>"); 0 when none does.
int find_template(const ui::ModuleResources& module, const std::string& name);

// Draws template `template_id` of `module` in `lang` without showing it and measures every control;
// writes the picture to `png_path` unless it is empty. A control whose hints hold
// "popup=<row>|<row>..." (and "selected=<n>") is drawn with that popup list open. Throws
// std::out_of_range for an unknown template and std::runtime_error when the picture cannot be
// written.
Shot render_template(const ui::ModuleResources& module, int template_id, ui::Lang lang,
                     const std::string& png_path);

// Draws a window the caller has opened and filled (a dialog or page made by its own class) as
// template `template_id` of `module` lays it out, in the language current now; measures and
// writes it like render_template. `caption` is the title shown.
Shot render_window(ui::Window& window, const ui::ModuleResources& module, int template_id, ui::Lang lang,
                   const std::string& caption, const std::string& png_path);

// Draws an open progress window of the drawing host (QtHost::progress) as it stands: its lines
// (ids 1 to 3), its bar (4) and its Cancel button (IDCANCEL) measured like a dialog's controls;
// writes the picture to `png_path` unless it is empty. Throws std::invalid_argument for another
// host's progress.
Shot render_progress(ui::Progress& progress, ui::Lang lang, const std::string& png_path);

// Switches the model's interface language and the widgets' locale for one scope, so that a
// window opened inside it loads its texts in that language.
class LanguageScope {
 public:
  explicit LanguageScope(ui::Lang lang);
  ~LanguageScope();
  LanguageScope(const LanguageScope&) = delete;
  LanguageScope& operator=(const LanguageScope&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The geometry as JSON: {"module", "template", "lang", "width", "height", "blank", "controls": [...],
// "overlaps": [[a, b], ...], "popups": [...]}; a grid control lists its "cells".
std::string to_json(const Shot& shot);

const char* lang_code(ui::Lang lang);

}  // namespace platform::qtui
