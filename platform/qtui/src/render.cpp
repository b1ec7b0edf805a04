// Offscreen drawing of one template and its geometry.
#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QDialog>
#include <QFont>
#include <QImage>
#include <QLayout>
#include <QLocale>
#include <QPixmap>
#include <QStyleFactory>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <stdexcept>

#include "ui/resources.h"
#include "form.h"
#include "icons.h"
#include "grid_view.h"
#include "ui/grid.h"
#include "qtui/render.h"
#include "ui/dialog.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/access_letters.h"
#include "ui/standard_texts.h"
#include "ui/tree_control.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointingDevice>
#include <QVBoxLayout>

#if defined(PROJECT_SANITIZED_ADDRESS)
// Qt's default mouse and keyboard are made to live until the process ends (Application::Impl):
// the leak checker is told so, and checks every other block. Qt Core now and then still holds one
// small block of its own at exit (see shell/browser/tests/qt_exit.lsan.supp), in test programs
// as in the offscreen pictures: blocks allocated inside Qt Core itself are waived too.
extern "C" const char* __lsan_default_suppressions() {
  // Each line is one `leak:` pattern, matched against the functions and libraries in a leaked
  // block's allocation stack. The checker's runtime finds this function by its plain name, hence
  // the C linkage.
  return "leak:QPointingDevice::QPointingDevice\nleak:QInputDevice::QInputDevice\nleak:libQt6Core.so\n";
}
#endif

namespace platform::qtui {

// Members are made in the order they are declared and destroyed in reverse: devices, then the
// application, then the translator. Moving `devices` below `app` would undo what the flag is there
// for.
struct Application::Impl {
  // Qt's default mouse and keyboard are made before the application: they then belong to no
  // one, and an application that is destroyed at exit (a static one) does not delete them after
  // Qt's list of devices has gone.
  bool devices = make_devices();
  QApplication app;
  QTranslator qt_texts;  // Qt's own texts (file dialog, standard boxes) where they are installed
  // QApplication keeps the reference to `argc` and the `argv` pointer, so the caller's variables
  // must outlive this object; that is why the count is passed by reference all the way down.
  Impl(int& argc, char** argv) : app(argc, argv) {}
  // Asking for the primary devices is enough to make Qt create them. The result carries no news:
  // it only lets the call serve as a member's initializer.
  static bool make_devices() {
    QPointingDevice::primaryPointingDevice();
    QInputDevice::primaryKeyboard();
    return true;
  }
};

namespace {

// A desktop program fills and drops big lists (folders of thousands of rows): the memory it frees
// stays with the process for the next fill rather than going back to the system, where every
// page taken again costs a page fault when it is first touched. Set before Qt's own start.
bool keep_freed_memory() {
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
  // With these settings requests below 32 MiB normally come from the heap instead of a mapping of
  // their own, and the heap's top is given back only when more than 64 MiB lies free there. The
  // results of mallopt are not looked at, as a refused setting costs speed and nothing else. The
  // returned value only lets the call stand in the constructor's initializer.
  return true;
}

// Qt's handler of messages before the program's own.
QtMessageHandler g_qt_messages = nullptr;

// Qt says that the X server's connection broke on its thread that reads the connection, and then
// calls exit() there: the program's statics are destroyed under its main thread, which may still
// use them (a test program then aborts, "free(): invalid pointer"). The process ends at once
// instead, with Qt's line and its own, status 1 as Qt's exit gives.
void messages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // Qt's handler goes first, so its own line is out before the process may end below. The pointer
  // is still null between the installing of this function and the assignment in Application's
  // constructor.
  if (g_qt_messages) g_qt_messages(type, context, text);
  // Every other message returns here. The match depends on the exact start of Qt's English
  // warning: if that wording changes, the process takes Qt's own exit path again.
  if (type != QtWarningMsg || !text.startsWith(QStringLiteral("The X11 connection broke"))) return;
  // English, German, French: the index chosen in the fputs call below relies on this order.
  static const char* const kEnds[3] = {"the X server has gone: the program ends\n",
                                       "der X-Server ist nicht mehr da: das Programm endet\n",
                                       "le serveur X a disparu : le programme s'arrête\n"};
  const ui::Lang lang = ui::language();
  // _Exit does not flush stdio's buffers, so whatever the program has already printed must be
  // pushed out by hand.
  std::fflush(stdout);
  std::fputs(kEnds[lang == ui::Lang::De ? 1 : lang == ui::Lang::Fr ? 2
                                                                   : 0],
             stderr);
  std::fflush(stderr);
  // Unlike exit(), this runs no atexit handlers and destroys no statics, so the main thread can go
  // on using them until the process is gone.
  std::_Exit(1);
}

}  // namespace

// The comma expression puts the allocator's settings before Impl, and so before QApplication's
// first allocations. The body needs the application to exist already.
Application::Application(int& argc, char** argv)
    : impl_((keep_freed_memory(), std::make_unique<Impl>(argc, argv))) {
  // Installed once per process. A second Application would otherwise get `messages` back as the
  // previous handler, and `messages` would then call itself without end.
  if (!g_qt_messages) g_qt_messages = qInstallMessageHandler(messages);
  // Style and font are set here instead of being taken from the desktop, so the sizes measured in
  // a Shot do not follow the user's theme. QApplication takes ownership of the style object.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSize(8);
  QApplication::setFont(font);
  // Qt's own texts in the process's language; without Qt's translation files they stay English
  // (the layer's buttons and labels come from its own table either way).
  if (const ui::Lang lang = ui::language(); lang != ui::Lang::En) {
    // English has been ruled out, so whatever is not German is French here: the name is
    // "qtbase_de" or "qtbase_fr".
    const QString name = QStringLiteral("qtbase_") + (lang == ui::Lang::De ? QStringLiteral("de") : QStringLiteral("fr"));
    // installTranslator does not take ownership, so the translator lives in Impl beside the
    // application. The language is read once, at construction: a later LanguageScope does not
    // change Qt's own texts.
    if (impl_->qt_texts.load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
      QApplication::installTranslator(&impl_->qt_texts);
  }
}

// Defaulted here and not in the class, because destroying `impl_` needs the complete Impl.
Application::~Application() = default;

// English leaves the switch and shares the last return with any value outside the enum, so the
// result is never null. The strings are literals and need no freeing.
const char* lang_code(ui::Lang lang) {
  switch (lang) {
    case ui::Lang::De:
      return "de";
    case ui::Lang::Fr:
      return "fr";
    case ui::Lang::En:
      break;
  }
  return "en";
}

// True when no check finds a fault in the drawing; the first one found ends the search. Hidden
// controls are passed over. The controls a popup covers and the repeated access letters are
// recorded in the Shot but do not count here.
bool Shot::clean() const {
  if (!overlaps.empty()) return false;
  // Two separator lines with no visible control between them lie on top of each other.
  for (size_t i = 0; i < separators.size(); ++i)
    for (size_t j = 0; j < separators.size(); ++j) {
      const ui::Rect& a = separators[i];
      const ui::Rect& b = separators[j];
      // Takes each pair once, with `a` as the upper line. Tops 10 and 40: (0, 1) is examined and
      // (1, 0) skipped. With equal tops the index decides, so again only (0, 1) is examined.
      if (i == j || a.top > b.top || (a.top == b.top && i > j)) continue;
      // Only a control lying wholly between the lines counts, and only its vertical extent
      // matters. For lines at 10 to 12 and 40 to 42, a control from 14 to 38 separates them, while
      // one from 8 to 38 does not.
      const bool between = std::any_of(controls.begin(), controls.end(), [&](const ControlShot& c) {
        return c.visible && c.rect.top >= a.bottom && c.rect.bottom <= b.top;
      });
      if (!between) return false;
    }
  for (const auto& c : controls)
    if (c.visible && (c.clipped || c.missing_icon)) return false;
  for (const auto& c : controls)
    for (const auto& cell : c.cells)
      if (c.visible && cell.clipped) return false;
  for (const auto& p : popups)
    if (p.clipped) return false;
  for (const auto& c : controls)
    if (c.shows_none_of_its_rows()) return false;
  return !blank;
}

// Tells a control whose model has rows but whose capture holds none. An empty model is no fault,
// and neither is a hidden control.
bool ControlShot::shows_none_of_its_rows() const {
  if (!visible || model_rows == 0) return false;
  // `model_rows` leaves the header rows out, so a header cell proves nothing here: at least one
  // body cell must have been captured.
  if (kind == ui::Kind::Grid) return std::none_of(cells.begin(), cells.end(), [](const CellShot& c) { return !c.header; });
  return rows.empty();
}

// Looks for an item that is exactly "name=" plus `name` in each dialog's semicolon-separated
// hints. The first dialog that has it wins, and 0 means that none does. A longer name with the
// same beginning does not match, since whole items are compared.
int find_template(const ui::ModuleResources& module, const std::string& name) {
  for (const auto& d : module.dialogs) {
    const std::string hints = d.hints ? d.hints : "";
    size_t start = 0;
    while (start <= hints.size()) {
      // The last item has no semicolon after it, so npos is cut down to the length. For
      // "a=1;name=x" the items are 0 to 3 and 4 to 10; then `start` becomes 11, past the length of
      // 10, and the loop ends before compare() could be given a position out of range.
      const size_t end = std::min(hints.find(';', start), hints.size());
      if (hints.compare(start, end - start, "name=" + name) == 0) return d.id;
      start = end + 1;
    }
  }
  return 0;
}

namespace {

QLocale locale_of(ui::Lang lang) {
  switch (lang) {
    case ui::Lang::De:
      return QLocale(QLocale::German, QLocale::Germany);
    case ui::Lang::Fr:
      return QLocale(QLocale::French, QLocale::France);
    case ui::Lang::En:
      break;
  }
  return QLocale(QLocale::English, QLocale::UnitedStates);
}

// Indexed by the enum's numeric value, so the names must stand in the order of ui::Kind. A new
// kind needs its name at the same position, or the lookup gives a wrong name or reads past the
// table.
const char* kind_name(ui::Kind k) {
  static const char* const names[] = {"static", "edit",     "check",    "radio", "button", "droplist", "combobox", "ipaddress",
                                      "datetime", "progress", "listview", "icon",  "link",   "group",    "custom", "grid",
                                      "tree",     "listbox",  "updown",   "tab"};
  return names[static_cast<int>(k)];
}

// Appends `text` to `out` as a quoted JSON string. Quotes, backslashes and control characters are
// escaped; other bytes, those of multi-byte UTF-8 characters included, pass through as they are.
void json_string(std::string& out, const std::string& text) {
  const std::string s = platform::ui::utf8_valid(text);  // JSON is UTF-8, whatever a page handed in
  out += '"';
  // Unsigned, because with a signed char the bytes from 0x80 up would be negative and would fall
  // into the control character branch below.
  for (unsigned char ch : s) {
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (ch < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", ch);
          out += buf;
        } else {
          out += static_cast<char>(ch);
        }
    }
  }
  out += '"';
}

// Opens the popup lists the template's control hints describe: "popup=a|b|c;selected=1".
void open_template_popups(ui::Window& window, const ui::ModuleResources& module, int template_id) {
  for (const auto& r : module.controls_of(template_id)) {
    const std::string hints = r.hints ? r.hints : "";
    ui::Control* c = window.find(r.id);
    // The hints may name a control that this window does not hold; such a control is passed over.
    if (!c || hints.empty()) continue;
    size_t start = 0;
    while (start < hints.size()) {
      const size_t end = std::min(hints.find(';', start), hints.size());
      const std::string item = hints.substr(start, end - start);
      start = end + 1;
      if (item.rfind("popup=", 0) == 0) {
        // This changes only the model. The popup's widget follows later, when render_window calls
        // sync_popups.
        c->popup.visible = true;
        c->popup.rows.clear();
        size_t from = 6;
        // The `<=` keeps an empty last row: "popup=a|" gives "a" and "", and "popup=" gives one
        // empty row. For "popup=a|b|c" reading starts at 6, just after the prefix, and gives three
        // rows.
        while (from <= item.size()) {
          const size_t bar = std::min(item.find('|', from), item.size());
          c->popup.rows.push_back(item.substr(from, bar - from));
          from = bar + 1;
        }
      } else if (item.rfind("selected=", 0) == 0) {
        // Skips the 9 characters of "selected=". Text that is not a number gives 0, the first row.
        c->popup.selected = std::atoi(item.c_str() + 9);
      }
    }
  }
}

// The rows a list-like control shows, as the model holds them.
std::vector<RowShot> rows_of(ui::Window& window, ui::Control& c) {
  std::vector<RowShot> rows;
  if (c.kind() == ui::Kind::ListView && c.list) {
    ui::ListControl& list = *c.list;
    // A list without columns still gives one text per row.
    const int columns = std::max(1, list.column_count());
    for (int r = 0; r < list.count(); ++r) {
      RowShot row;
      for (int col = 0; col < columns; ++col) {
        const ui::CellLook look = list.cell_look(r, col);
        // A cell drawn as a rule has no text to show, so its text is left empty and its bold and
        // italic marks are off. One such cell is enough to mark the whole row as a rule.
        row.texts.push_back(look.rule ? std::string() : list.item_text(r, col));
        row.bold.push_back(look.bold && !look.rule);
        row.italic.push_back(look.italic && !look.rule);
        row.rule = row.rule || look.rule;
      }
      // Without check boxes the field keeps its default, so an unticked row can be told from a row
      // that has no box.
      if (list.style.check_boxes) row.check = list.checked(r) ? 1 : 0;
      row.selected = (list.item_state(r) & ui::LVIS_SELECTED) != 0;
      row.icon = icon_name(row_icon(list, r));
      rows.push_back(std::move(row));
    }
  } else if (c.kind() == ui::Kind::Tree && c.tree) {
    for (const auto& [item, depth] : c.tree->walk(false)) {
      RowShot row;
      row.texts.push_back(c.tree->text(item));
      const int image = c.tree->state_image(item);
      // State image 0 means no box and gives -1, which to_json leaves out. Image 2 gives 1, image
      // 3 gives 2, and the rest, such as image 1, give 0.
      row.check = image == 0 ? -1 : image == 2 ? 1 : image == 3 ? 2 : 0;
      row.depth = depth;
      row.expanded = c.tree->expanded(item);
      row.selected = c.tree->selection() == item;
      rows.push_back(std::move(row));
    }
  } else if (c.kind() == ui::Kind::ListBox || c.kind() == ui::Kind::Tab) {
    // A list box may have several selected items, while a tab control has just its current one.
    // Both become a list of indexes, so the loop below can treat them alike.
    const std::vector<int> selected = c.kind() == ui::Kind::ListBox ? window.selected_items(c.id()) : std::vector<int>{c.cur_sel};
    for (size_t i = 0; i < c.items.size(); ++i) {
      RowShot row;
      row.texts.push_back(c.kind() == ui::Kind::Tab ? display_text(c.items[i].text).toStdString() : c.items[i].text);
      row.selected = std::find(selected.begin(), selected.end(), static_cast<int>(i)) != selected.end();
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

// The wizard's picture `id` of `module`; a shaded panel of the given size when the module has no
// picture for it.
QPixmap wizard_picture(ui::ResourceRef module, int id, QSize size, bool watermark) {
  // The module's own picture is returned in its own size; `size` matters only for the panel drawn
  // below.
  if (QPixmap own = picture_pixmap(module, id); !own.isNull()) return own;
  QPixmap p(size);
  QPainter painter(&p);
  // The watermark's colours run straight down, while the header picture's run from corner to
  // corner.
  QLinearGradient g(0, 0, watermark ? 0 : size.width(), size.height());
  g.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
  g.setColorAt(1, QColor(0x9c, 0xc3, 0xe6));
  painter.fillRect(p.rect(), g);
  painter.setPen(QColor(0xff, 0xff, 0xff));
  // With a one-pixel pen drawRect reaches one pixel beyond the given width and height, so without
  // the adjustment the right and bottom edges would fall outside the pixmap.
  painter.drawRect(p.rect().adjusted(0, 0, -1, -1));
  return p;
}

}  // namespace

// Returns a new widget, owned by `parent`, that holds `page_root` in one of two frames. A page
// that hides its header gets the watermark at its left; the others get a white header band and a
// line above them. Adding `page_root` to the layout also makes it a child of the frame. A page
// without a sheet is allowed and gets no pictures.
QWidget* wrap_wizard_page(ui::PropertyPage& page, QWidget* parent, QWidget* page_root) {
  ui::PropertySheet* sheet = page.sheet();
  auto* frame = new QWidget(parent);
  if (page.hide_header()) {
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    auto* mark = new QLabel(frame);
    mark->setObjectName(QStringLiteral("wizard-watermark"));
    mark->setPixmap(sheet ? wizard_picture(sheet->picture_module(), sheet->watermark(), QSize(164, 314), true) : QPixmap());
    mark->setAlignment(Qt::AlignTop);
    // Watermark 0 means none: the label is hidden, and a hidden widget takes no room in the
    // layout, so the page gets the full width.
    mark->setVisible(sheet && sheet->watermark() != 0);
    row->addWidget(mark, 0, Qt::AlignTop);
    row->addWidget(page_root, 1);
    return frame;
  }
  auto* col = new QVBoxLayout(frame);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* band = new QWidget(frame);
  band->setObjectName(QStringLiteral("wizard-header"));
  // A plain child widget does not paint its background by itself; without this the white set in
  // the palette below would not show.
  band->setAutoFillBackground(true);
  QPalette pal = band->palette();
  pal.setColor(QPalette::Window, Qt::white);
  band->setPalette(pal);
  auto* band_row = new QHBoxLayout(band);
  auto* texts = new QVBoxLayout;
  auto* title = new QLabel(QString::fromStdString(page.header_title()), band);
  title->setObjectName(QStringLiteral("wizard-header-title"));
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  auto* subtitle = new QLabel(QString::fromStdString(page.header_subtitle()), band);
  subtitle->setObjectName(QStringLiteral("wizard-header-subtitle"));
  subtitle->setWordWrap(true);
  subtitle->setContentsMargins(16, 0, 0, 0);
  texts->addWidget(title);
  texts->addWidget(subtitle);
  band_row->addLayout(texts, 1);
  if (sheet && sheet->header_picture()) {
    auto* pic = new QLabel(band);
    pic->setObjectName(QStringLiteral("wizard-header-picture"));
    pic->setPixmap(wizard_picture(sheet->picture_module(), sheet->header_picture(), QSize(49, 49), false));
    band_row->addWidget(pic, 0, Qt::AlignRight | Qt::AlignVCenter);
  }
  col->addWidget(band);
  auto* line = new QFrame(frame);
  line->setObjectName(QStringLiteral("wizard-header-line"));
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  col->addWidget(line);
  // A page with no header text and a sheet without a header picture draw no band at all.
  const bool empty = page.header_title().empty() && page.header_subtitle().empty() && !(sheet && sheet->header_picture());
  // Both are hidden together, so the page's body moves up into their place.
  band->setVisible(!empty);
  line->setVisible(!empty);
  auto* body = new QHBoxLayout;
  body->setContentsMargins(12, 6, 12, 6);
  body->addWidget(page_root, 1);
  col->addLayout(body, 1);
  return frame;
}

struct LanguageScope::Impl {
  QLocale previous;
};

// QLocale() is a copy of the current default, so it has to be taken here, before the body replaces
// that default.
LanguageScope::LanguageScope(ui::Lang lang) : impl_(std::make_unique<Impl>(Impl{QLocale()})) {
  ui::set_language(lang);
  QLocale::setDefault(locale_of(lang));
}

// The locale returns to the one saved at the start. The language is given back as nullopt, not as
// an earlier choice, since none was saved.
LanguageScope::~LanguageScope() {
  ui::set_language(std::nullopt);
  QLocale::setDefault(impl_->previous);
}

// Builds the template in a window of its own, opens the popups its hints describe and hands it to
// render_window. The id is checked first, so an unknown one throws before the language is touched.
Shot render_template(const ui::ModuleResources& module, int template_id, ui::Lang lang, const std::string& png_path) {
  if (!module.find_dialog(template_id))
    throw std::out_of_range(std::string("module ") + module.name + " has no template " + std::to_string(template_id));
  // Must come before the window is built and last until the picture is taken, as texts are looked
  // up in both steps. It ends with the function, also when something throws.
  LanguageScope language(lang);
  ui::Window window("Dialog");
  const auto caption = ui::build_from_template(window, ui::ResourceRef{&module}, template_id);

  // Needs the finished window, because the popups are attached to controls found by their id.
  open_template_popups(window, module, template_id);
  return render_window(window, module, template_id, lang, caption.value_or(""), png_path);
}

// Draws a window that is already filled and measures the result. `lang` is only recorded in the
// Shot: the caller has to set the language beforehand, as render_template does. A QApplication
// must exist.
Shot render_window(ui::Window& window, const ui::ModuleResources& module, int template_id, ui::Lang lang,
                   const std::string& caption, const std::string& png_path) {
  if (!module.find_dialog(template_id))
    throw std::out_of_range(std::string("module ") + module.name + " has no template " + std::to_string(template_id));
  QDialog dialog;
  // With this attribute show() lays out the dialog and marks its widgets visible without putting a
  // window on the screen. The isVisible() checks below depend on that show().
  dialog.setAttribute(Qt::WA_DontShowOnScreen);
  dialog.setWindowTitle(QString::fromStdString(caption));
  // A wizard's page is drawn in the wizard's frame: header band or watermark.
  auto* page = dynamic_cast<ui::PropertyPage*>(&window);
  // A page of a sheet that is no wizard is drawn as a plain dialog, but its letters are still
  // compared with those of the sheet's buttons.
  const bool wizard_page = page && page->sheet() && page->sheet()->wizard();
  QWidget* root = &dialog;
  if (wizard_page) {
    // Made without a parent: wrap_wizard_page puts it into its frame, which belongs to the dialog.
    // build_form then fills it.
    root = new QWidget;
    auto* outer = new QVBoxLayout(&dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(wrap_wizard_page(*page, &dialog, root));
  }
  // The sheet's own buttons around a page, whose letters the page's captions leave to them.
  std::vector<std::string> sheet_captions;
  if (page && page->sheet()) {
    if (page->sheet()->wizard())
      for (ui::StandardText t : {ui::StandardText::Back, ui::StandardText::Next}) sheet_captions.push_back(ui::standard_text(t));
    else
      sheet_captions.push_back(ui::standard_text(ui::StandardText::Apply));
  }
  Form form = build_form(window, &module, template_id, root, {}, sheet_captions);
  // A form with absolute places takes neither branch and keeps the size it has after build_form.
  if (wizard_page) {
    dialog.adjustSize();
  } else if (!form.absolute) {
    // A readable width; word-wrapped texts then take the lines they need.
    const int width = std::max(dialog.minimumSizeHint().width(), 400);
    // Wrapped texts get taller as the width shrinks, so the height is asked for at the chosen
    // width. A minimum width of 320 is raised to 400, while 520 stays as it is.
    const int height = dialog.layout()->hasHeightForWidth() ? dialog.layout()->totalHeightForWidth(width)
                                                            : dialog.sizeHint().height();
    dialog.resize(width, std::max(height, dialog.minimumSizeHint().height()));
  }
  dialog.show();
  // Lets the pending layout work finish, so that the popups are placed by final positions. The
  // second call below does the same for the popups before anything is measured.
  QApplication::processEvents();
  sync_popups(window, form);  // under the controls' final places
  QApplication::processEvents();

  Shot shot;
  shot.module = module.name;
  shot.template_id = template_id;
  shot.lang = lang;
  shot.width = dialog.width();
  shot.height = dialog.height();
  if (wizard_page) {
    shot.wizard.page = true;
    shot.wizard.header = !page->hide_header();
    shot.wizard.title = page->header_title();
    shot.wizard.subtitle = page->header_subtitle();
    shot.wizard.watermark = page->sheet()->watermark();
    shot.wizard.header_picture = page->sheet()->header_picture();
  }
  // Runs parallel to `shot.controls`: index i is the same control in both. The overlap tests here
  // and in the popup loop rely on it, so both must grow together.
  std::vector<QRect> rects;
  for (int id : window.control_ids()) {
    const ui::Control& c = window.ctl(id);
    QWidget* w = form.widgets.at(id);
    const QRect r(w->mapTo(&dialog, QPoint(0, 0)), w->size());
    ControlShot cs;
    cs.id = id;
    cs.kind = c.kind();
    // An edit's text is content and is kept as it is; the other texts go through display_text.
    cs.text = c.kind() == ui::Kind::Edit ? c.text : display_text(c.text).toStdString();
    // Right and bottom are exclusive. QRect::right() is one less, so the sums are written out:
    // left 10 and width 50 give 60, where right() gives 59.
    cs.rect = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    cs.visible = w->isVisible();
    cs.enabled = w->isEnabled();
    cs.clipped = cs.visible && text_clipped(c, w);
    if (c.kind() == ui::Kind::ListView && cs.visible)
      for (const std::string& cut : cut_headers(static_cast<QTreeView*>(w))) {
        cs.clipped = true;
        cs.text += (cs.text.empty() ? "" : "; ") + cut;
      }
    if (c.kind() == ui::Kind::Grid && c.grid) {
      cs.cells = grid_cells(*c.grid, w);
      // Five rows of which two are headers leave 3. The lower bound of 0 covers a grid with fewer
      // rows than header rows.
      cs.model_rows = std::max(0, c.grid->row_count() - c.grid->header_rows());
    }
    cs.rows = rows_of(window, window.ctl(id));
    if (c.kind() == ui::Kind::ListView && c.list) cs.model_rows = c.list->count();
    if (c.kind() == ui::Kind::Tab) cs.current = c.cur_sel;
    if (c.kind() == ui::Kind::UpDown) cs.current = window.get_pos(id);
    cs.title_font = c.font == ui::FontHint::Title;
    if (c.kind() == ui::Kind::Icon) {
      cs.icon = icon_name(ui::IconRef{c.icon_module, c.icon, 32});
      // Keeps the id of an icon that was asked for but has no name; 0 means that nothing is
      // missing. Shot::clean() tests this field.
      if (c.icon != 0 && cs.icon.empty()) cs.missing_icon = c.icon;
    }
    // Group boxes frame other controls, so only the others can overlap.
    if (cs.visible && c.kind() != ui::Kind::Group) {
      // Compares only with the controls already recorded, so each pair is reported once, the
      // earlier control first. Touching edges do not intersect: a control at 0 with width 10
      // covers 0 to 9, and its neighbour may start at 10.
      for (size_t i = 0; i < shot.controls.size(); ++i) {
        const ControlShot& o = shot.controls[i];
        if (o.visible && o.kind != ui::Kind::Group && rects[i].intersects(r)) shot.overlaps.emplace_back(o.id, id);
      }
    }
    // Added only after the overlap test, so that a control is never compared with itself.
    rects.push_back(r);
    shot.controls.push_back(std::move(cs));
  }
  // The access letters the window shows more than once (as the form marks them), with the
  // sheet's own buttons of a page.
  std::vector<std::string> captions = sheet_captions;
  for (int id : window.control_ids()) {
    const ui::Control& c = window.ctl(id);
    const bool captioned = c.kind() == ui::Kind::Static || c.kind() == ui::Kind::Button || c.kind() == ui::Kind::Check ||
                           c.kind() == ui::Kind::Radio || c.kind() == ui::Kind::Group;
    // A hidden control shows no letter, so its caption cannot clash with another.
    if (captioned && form.widgets.at(id)->isVisible()) captions.push_back(caption_of(c, form).toStdString());
  }
  shot.repeated_letters = ui::repeated_access_letters(captions);
  for (const Form::GroupLine& g : form.group_lines) {
    // Hidden lines are left out, because Shot::clean() takes each recorded separator as drawn.
    if (!g.line->isVisible()) continue;
    const QRect r(g.line->mapTo(&dialog, QPoint(0, 0)), g.line->size());
    shot.separators.push_back({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
  }
  const QRect client(0, 0, dialog.width(), dialog.height());
  for (const auto& [anchor, popup] : form.popups) {
    if (!popup->isVisible()) continue;
    const ui::Control& a = window.ctl(anchor);
    const QRect pr = popup->geometry();
    const QRect ar(form.widgets.at(anchor)->mapTo(&dialog, QPoint(0, 0)), form.widgets.at(anchor)->size());
    PopupShot ps;
    ps.anchor = anchor;
    ps.rect = {pr.left(), pr.top(), pr.left() + pr.width(), pr.top() + pr.height()};
    ps.rows = static_cast<int>(a.popup.rows.size());
    ps.selected = a.popup.selected;
    // Clipped when any part of the popup lies outside the dialog, or when its own content does not
    // fit.
    ps.clipped = !client.contains(pr) || popup_clipped(popup);
    for (size_t i = 0; i < shot.controls.size(); ++i) {
      const ControlShot& o = shot.controls[i];
      if (o.id == anchor || !o.visible || o.kind == ui::Kind::Group || !rects[i].intersects(pr)) continue;
      // An open list normally hides what lies below its anchor, so this goes to `covers`, which
      // Shot::clean() accepts. With an anchor from 20 to 44, a control starting at 50 is covered,
      // while one starting at 30 stands beside or above and is reported as an overlap.
      if (rects[i].top() >= ar.top() + ar.height())
        ps.covers.push_back(o.id);
      else
        shot.overlaps.emplace_back(anchor, o.id);
    }
    shot.popups.push_back(std::move(ps));
  }
  const QImage picture = dialog.grab().toImage();
  shot.blank = true;
  // Both loops stop at the first pixel that differs from the top left one, so the picture counts
  // as blank only when it has a single colour throughout.
  for (int y = 0; y < picture.height() && shot.blank; ++y)
    for (int x = 0; x < picture.width() && shot.blank; ++x) shot.blank = picture.pixel(x, y) == picture.pixel(0, 0);
  // An empty path asks for no file. When writing fails the exception replaces the result, and the
  // caller gets no Shot.
  if (!png_path.empty() && !write_picture_png(picture, png_path))
    throw std::runtime_error("cannot write " + png_path);
  dialog.hide();
  return shot;
}

// Writes the Shot by hand as one JSON object. Free texts go through json_string. Fields that say
// nothing for a control, such as an absent icon, are left out, so a reader must treat them as
// optional. `repeated_letters`, `model_rows` and `missing_icon` are not written.
std::string to_json(const Shot& shot) {
  std::string out = "{\"module\": ";
  json_string(out, shot.module);
  out += ", \"template\": " + std::to_string(shot.template_id) + ", \"lang\": \"" + lang_code(shot.lang) +
         "\", \"width\": " + std::to_string(shot.width) + ", \"height\": " + std::to_string(shot.height) +
         ", \"blank\": " + (shot.blank ? "true" : "false") +
         ",\n \"controls\": [";
  for (size_t i = 0; i < shot.controls.size(); ++i) {
    const ControlShot& c = shot.controls[i];
    out += i ? ",\n  " : "\n  ";
    out += "{\"id\": " + std::to_string(c.id) + ", \"kind\": \"" + kind_name(c.kind) + "\", \"text\": ";
    json_string(out, c.text);
    // Written as left, top, width and height, not as the four edges that ui::Rect holds.
    out += ", \"rect\": [" + std::to_string(c.rect.left) + ", " + std::to_string(c.rect.top) + ", " +
           std::to_string(c.rect.width()) + ", " + std::to_string(c.rect.height()) + "]";
    out += std::string(", \"visible\": ") + (c.visible ? "true" : "false") + ", \"enabled\": " + (c.enabled ? "true" : "false") +
           ", \"clipped\": " + (c.clipped ? "true" : "false");
    if (c.kind == ui::Kind::Grid) {
      out += ", \"cells\": [";
      for (size_t k = 0; k < c.cells.size(); ++k) {
        const CellShot& cell = c.cells[k];
        char colours[64];
        // Each colour is padded to eight hex digits, so the text has a fixed length of 52
        // characters and fits the buffer.
        std::snprintf(colours, sizeof colours, "\"text_colour\": \"%08x\", \"back_colour\": \"%08x\"", cell.text_colour,
                      cell.back_colour);
        out += k ? ",\n   {" : "\n   {";
        out += "\"row\": " + std::to_string(cell.row) + ", \"col\": " + std::to_string(cell.col) + ", \"text\": ";
        json_string(out, cell.text);
        // `control` and `align` are put between quotes without escaping, so they must stay plain
        // words.
        out += ", \"control\": \"" + cell.control + "\", \"header\": " + (cell.header ? "true" : "false") +
               ", \"read_only\": " + (cell.read_only ? "true" : "false") + ", \"enabled\": " + (cell.enabled ? "true" : "false") +
               ", \"bold\": " + (cell.bold ? "true" : "false") + ", \"align\": \"" + cell.align + "\", " + colours +
               ", \"in_view\": " + (cell.in_view ? "true" : "false") + ", \"clipped\": " + (cell.clipped ? "true" : "false") + "}";
      }
      out += "]";
    }
    if (c.kind == ui::Kind::Tab || c.kind == ui::Kind::UpDown) out += ", \"current\": " + std::to_string(c.current);
    if (c.title_font) out += ", \"font\": \"title\"";
    if (!c.icon.empty()) {
      out += ", \"icon\": ";
      json_string(out, c.icon);
    }
    // These kinds get a "rows" array even when it is empty, so a list without rows can be told
    // from a control that has none by nature.
    if (c.kind == ui::Kind::ListView || c.kind == ui::Kind::Tree || c.kind == ui::Kind::ListBox || c.kind == ui::Kind::Tab) {
      out += ", \"rows\": [";
      for (size_t k = 0; k < c.rows.size(); ++k) {
        const RowShot& row = c.rows[k];
        out += k ? ",\n   {" : "\n   {";
        out += "\"texts\": [";
        for (size_t t = 0; t < row.texts.size(); ++t) {
          if (t) out += ", ";
          json_string(out, row.texts[t]);
        }
        out += "]";
        // The array is written only when at least one cell is bold, but then with one entry per
        // cell: the second of two bold gives [false, true]. The italic marks below work the same
        // way.
        bool any_bold = false;
        for (bool b : row.bold) any_bold = any_bold || b;
        if (any_bold) {
          out += ", \"bold\": [";
          for (size_t t = 0; t < row.bold.size(); ++t) out += std::string(t ? ", " : "") + (row.bold[t] ? "true" : "false");
          out += "]";
        }
        bool any_italic = false;
        for (bool b : row.italic) any_italic = any_italic || b;
        if (any_italic) {
          out += ", \"italic\": [";
          for (size_t t = 0; t < row.italic.size(); ++t) out += std::string(t ? ", " : "") + (row.italic[t] ? "true" : "false");
          out += "]";
        }
        if (row.rule) out += ", \"rule\": true";
        if (row.check >= 0) out += ", \"check\": " + std::to_string(row.check);
        if (!row.icon.empty()) {
          out += ", \"icon\": ";
          json_string(out, row.icon);
        }
        if (c.kind == ui::Kind::Tree)
          out += ", \"depth\": " + std::to_string(row.depth) + ", \"expanded\": " + (row.expanded ? "true" : "false");
        // Written for each row and always last, so it can also close the row's object.
        out += std::string(", \"selected\": ") + (row.selected ? "true" : "false") + "}";
      }
      out += "]";
    }
    out += "}";
  }
  out += "],\n \"separators\": [";
  for (size_t i = 0; i < shot.separators.size(); ++i) {
    const ui::Rect& r = shot.separators[i];
    // Separators are written as left, top, right and bottom, unlike the rectangles of controls and
    // popups.
    out += (i ? ", [" : "[") + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
           ", " + std::to_string(r.bottom) + "]";
  }
  out += "],\n \"overlaps\": [";
  for (size_t i = 0; i < shot.overlaps.size(); ++i)
    out += (i ? ", [" : "[") + std::to_string(shot.overlaps[i].first) + ", " + std::to_string(shot.overlaps[i].second) + "]";
  out += "],\n \"popups\": [";
  for (size_t i = 0; i < shot.popups.size(); ++i) {
    const PopupShot& p = shot.popups[i];
    out += i ? ",\n  " : "\n  ";
    out += "{\"anchor\": " + std::to_string(p.anchor) + ", \"rect\": [" + std::to_string(p.rect.left) + ", " +
           std::to_string(p.rect.top) + ", " + std::to_string(p.rect.width()) + ", " + std::to_string(p.rect.height()) +
           "], \"rows\": " + std::to_string(p.rows) + ", \"selected\": " + std::to_string(p.selected) +
           ", \"clipped\": " + (p.clipped ? "true" : "false") + ", \"covers\": [";
    for (size_t k = 0; k < p.covers.size(); ++k) out += (k ? ", " : "") + std::to_string(p.covers[k]);
    out += "]}";
  }
  out += "]";
  // Present only for a wizard's page; a reader can tell an ordinary dialog by the missing key.
  if (shot.wizard.page) {
    out += ",\n \"wizard\": {\"header\": ";
    out += shot.wizard.header ? "true" : "false";
    out += ", \"title\": ";
    json_string(out, shot.wizard.title);
    out += ", \"subtitle\": ";
    json_string(out, shot.wizard.subtitle);
    out += ", \"watermark\": " + std::to_string(shot.wizard.watermark) +
           ", \"header_picture\": " + std::to_string(shot.wizard.header_picture) + "}";
  }
  out += "}\n";
  return out;
}

}  // namespace platform::qtui
