// Private to qtui: the widgets that draw one model window.
#pragma once

#include <QImage>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>
#include <string>

#include "columns.h"
#include "ui/list_control.h"
#include "ui/resources.h"
#include "ui/window.h"

class QAbstractButton;

namespace platform::ui {
class PropertyPage;
}

namespace platform::qtui {

// Writes the picture of a window as a PNG file (lossless, quickly: see picture_png.cpp); false
// when it cannot be written.
bool write_picture_png(const QImage& picture, const std::string& path);

// A report cell that the owner's custom draw made a rule: drawn as a line at half height, no text.
constexpr int kRuleRole = Qt::UserRole + 1;
// The rows sync_list makes keep the file name of the icon they draw (column 0) and each cell's
// marks in one number (kLook* bits; no role: none).
constexpr int kIconRole = Qt::UserRole + 3;
constexpr int kLookRole = Qt::UserRole + 4;
constexpr int kLookBold = 1, kLookItalic = 2, kLookRule = 4;
class RuleDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The widgets of one window's controls, by control id.
struct Form {
  QWidget* root = nullptr;
  std::map<int, QWidget*> widgets;
  bool absolute = false;  // placed from dialog-unit rectangles
  // The drop-down lists shown under controls, by the id of the control they belong to; made
  // when a control's popup first shows, hidden when it closes.
  std::map<int, QWidget*> popups;
  // The window drawn and the runner of its person's actions (empty when drawing only).
  ui::Window* window = nullptr;
  std::function<void(const std::function<void()>&)> run;
  // The lines between groups of grid rows: each is shown only while a control above it and one
  // of its own group are, so that hidden groups leave no lines lying on top of each other.
  struct GroupLine {
    QWidget* line = nullptr;
    std::vector<int> above, group;
  };
  std::vector<GroupLine> group_lines;
  // The access letters given to captions that mark none (lower case), by control id: each label
  // of a field, check box, radio button and push button of the window has one, none twice.
  std::map<int, QString> letters;
  // The window's focused control at the last drawing (-1: not drawn yet).
  int drawn_focus = -1;
};

// Runs a user action on the model (it may throw when the control refuses it) and then brings
// the widgets up to date; set by the host, empty when drawing only.
using ActionRunner = std::function<void(const std::function<void()>&)>;

// Text as shown: single '&' marks dropped, "&&" shown as '&'.
QString display_text(const std::string& utf8);

// Dialog base units (x, y) of the dialog font.
QSize base_units(const QFont& font);

// Creates a widget per control of `window` inside `root` and lays them out: absolutely from the
// rectangles of template `tmpl` of `module` when it gives them (null: none), else in a form layout. `run` wires user actions.
// Captions without an access letter get one that no other caption of the window has, nor one
// of `reserved` (the captions around the form: a sheet's buttons and tabs).
Form build_form(ui::Window& window, const ui::ModuleResources* module, int tmpl, QWidget* root,
                const ActionRunner& run, const std::vector<std::string>& reserved = {});

// The caption of control `c` as `form` shows it: its text with the access letter the form gave
// it marked.
QString caption_of(const ui::Control& c, const Form& form);

// Copies the model's state (texts, checks, selections, enabled, visible) into the widgets without
// raising their signals.
void sync_form(ui::Window& window, Form& form);

// Makes `button` pressed at once by its access letter (Alt and the letter), as the platform's
// dialogs press it: a push button is clicked and the focus stays where it is; a check box or
// radio button takes the focus and is clicked.
void click_on_access_letter(QAbstractButton* button);

// The column headers of a list drawn cut although the list has room for them right of their
// column ("header <column>: <text>").
std::vector<std::string> cut_headers(QTreeView* view);

// Gives the focus to the control the window focused, or else to its first field in tab order
// that takes it (a group of radio buttons at its chosen one; push buttons are passed over), as
// the platform does when a dialog or page is shown; false when there is none.
bool focus_first_field(ui::Window& window, Form& form);

// Shows, places and fills the popup lists of the controls that have one open, under their
// controls' current geometry; hides the others. sync_form ends with it.
void sync_popups(ui::Window& window, Form& form);

// Whether a row of a popup list needs more room than the list has.
bool popup_clipped(QWidget* popup);

// Puts a wizard page's widgets (`page_root`) into the wizard frame: the header band with the
// page's title, subtitle and the sheet's header picture, or, for a page without a header, the
// sheet's watermark beside it. Returns the frame, a child of `parent`.
QWidget* wrap_wizard_page(ui::PropertyPage& page, QWidget* parent, QWidget* page_root);

// Brings a report list's widget up to the model (`icons`, when given, names a row's icon in
// place of its image, id 0: its image); true when the rows were made again.
bool sync_list(ui::ListControl& list, QTreeWidget* t, const std::vector<ui::IconRef>* icons);

// Whether the control's text needs more room than its widget has.
bool text_clipped(const ui::Control& c, QWidget* w);

}  // namespace platform::qtui
