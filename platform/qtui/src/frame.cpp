// The browser frame: a main window with the model's menus, toolbar, tree, list and status.
#include "qtui/frame.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QUrl>
#include <QHeaderView>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QSplitter>
#include <QStatusBar>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <xcb/xcb.h>
#include <algorithm>
#include <cctype>
#include <map>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>

#include "columns.h"
#include "form.h"
#include "frame_access.h"
#include "live_views.h"
#include "icons.h"
#include "input.h"
#include "label_editor.h"
#include "list_model.h"
#include "progress_window.h"
#include "qtui/qt_host.h"
#include "qtui/system_wait.h"
#include "screenshot_pictures.h"
#include "ui/resources.h"
#include "ui/standard_texts.h"
#include "ui/types.h"
#include "ui/window.h"

namespace platform::qtui {

namespace {

constexpr const char* kStandardNames[] = {"Cut",    "Copy",         "Paste",      "Undo", "Redo",
                                          "Delete", "New",          "Open",       "Save", "Print Preview",
                                          "Properties", "Help",     "Find",       "Replace", "Print"};
constexpr const char* kViewNames[] = {"Large Icons", "Small Icons", "List",       "Details",
                                      "Sort by Name", "Sort by Size", "Sort by Date", "Sort by Type",
                                      "Up One Level", "Connect",     "Disconnect", "New Folder"};

// Appends `s` (valid UTF-8) as a JSON string: the runs between escaped characters whole.
void append_json_chars(std::string& out, std::string_view s) {
  out += '"';
  size_t plain = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s, plain, i - plain);
    if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += '\\';
      out += static_cast<char>(c);
    }
    plain = i + 1;
  }
  out.append(s, plain, s.size() - plain);
  out += '"';
}

// Bytes of `w` with their high bit set where a byte of `w` is below `n` (n <= 0x80, for words
// without high bytes) or equals `b`.
constexpr uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
constexpr uint64_t bytes_below(uint64_t w, uint8_t n) { return (w - kOnes * n) & ~w & kHighs; }
constexpr uint64_t bytes_equal(uint64_t w, uint8_t b) { return bytes_below(w ^ (kOnes * b), 1); }

void append_json_text(std::string& out, std::string_view text) {
  // JSON is UTF-8, whatever a folder handed in. Plain printable ASCII without quotes or
  // backslashes (most cells) is taken whole; ASCII with such characters is escaped as it is.
  // The bytes are looked at eight at a time.
  uint64_t high = 0, special = 0;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, text.data() + i, sizeof w);
    high |= w & kHighs;
    special |= bytes_below(w, 0x20) | bytes_equal(w, '"') | bytes_equal(w, '\\');
  }
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    high |= c & 0x80;
    special |= c < 0x20 || c == '"' || c == '\\';
  }
  if (high) {
    append_json_chars(out, platform::ui::utf8_valid(text));
    return;
  }
  if (special) {
    append_json_chars(out, text);
    return;
  }
  const size_t at = out.size();
  out.resize(at + text.size() + 2);
  char* p = out.data() + at;
  *p = '"';
  if (!text.empty()) std::memcpy(p + 1, text.data(), text.size());
  p[text.size() + 1] = '"';
}

// The look a row's first cell is drawn with, as the description names it.
const char* mark_name(bool rule, bool bold, bool italic) {
  if (rule) return "rule";
  if (bold) return "bold";
  return italic ? "italic" : "";
}

std::string json_text(const std::string& text) {
  std::string out;
  append_json_text(out, text);
  return out;
}

std::string menu_json(const ui::Menu& menu) {
  std::string out = "[";
  for (size_t i = 0; i < menu.count(); ++i) {
    const ui::MenuItem& m = menu.at(i);
    if (i) out += ",";
    if (m.separator) {
      out += "{\"separator\":true}";
      continue;
    }
    out += "{\"id\":" + std::to_string(m.id) + ",\"text\":" + json_text(m.text);
    if (m.checked || m.radio) out += ",\"checked\":true";
    if (m.grayed) out += ",\"grayed\":true";
    if (m.submenu) out += ",\"items\":" + menu_json(*m.submenu);
    out += "}";
  }
  return out + "]";
}

// Why a drag from another program over a frame is refused while a modal window of the program
// is over it: a command's progress window (`progress`), or another window (a box, a dialog).
QString drop_refused_text(bool progress) {
  struct Texts {
    const char *en, *de, *fr;
  };
  static const Texts texts[] = {
      {"Nothing can be dropped here while another window of the program is open. Close it first, then drop the "
       "files again.",
       "Solange ein anderes Fenster des Programms offen ist, kann hier nichts abgelegt werden. Schließen Sie es "
       "zuerst und legen Sie die Dateien dann erneut ab.",
       "Rien ne peut être déposé ici tant qu'une autre fenêtre du programme est ouverte. Fermez-la d'abord, puis "
       "déposez à nouveau les fichiers."},
      {"Nothing can be dropped here while a command is running (its progress window is open). Drop the files again "
       "once it has ended.",
       "Solange ein Befehl läuft (sein Fortschrittsfenster ist offen), kann hier nichts abgelegt werden. Legen Sie "
       "die Dateien erneut ab, wenn er beendet ist.",
       "Rien ne peut être déposé ici tant qu'une commande est en cours (sa fenêtre de progression est ouverte). "
       "Déposez à nouveau les fichiers une fois qu'elle est terminée."}};
  const Texts& t = texts[progress ? 1 : 0];
  switch (ui::language()) {
    case ui::Lang::De: return QString::fromUtf8(t.de);
    case ui::Lang::Fr: return QString::fromUtf8(t.fr);
    case ui::Lang::En: break;
  }
  return QString::fromUtf8(t.en);
}

class MainWindow : public QMainWindow {
 public:
  std::function<bool()> on_close;
  std::function<void(bool)> on_blocked;  // a modal window came over it (true) or went (false)
  bool disposed = false;
  bool blocked = false;  // a modal window is over it

  // The status text the frame shows; while a refused drag's notice stands, it comes back after.
  void show_status(const QString& text) {
    status_ = text;
    if (drop_notice_ && !blocked && !progress_window_open()) drop_notice_ = false;
    if (!drop_notice_ && statusBar()->currentMessage() != text) statusBar()->showMessage(text);
  }
  // The status bar says why a drag from another program is refused here, until the modal
  // window over the frame has gone (or, one not shown yet, the frame is drawn after it).
  void refuse_drop(bool progress) {
    drop_notice_ = true;
    const QString text = drop_refused_text(progress);
    if (statusBar()->currentMessage() != text) statusBar()->showMessage(text);
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::WindowBlocked || e->type() == QEvent::WindowUnblocked) {
      blocked = e->type() == QEvent::WindowBlocked;
      if (!blocked && drop_notice_) {
        drop_notice_ = false;
        statusBar()->showMessage(status_);
      }
      if (on_blocked) on_blocked(blocked);
    }
    return QMainWindow::event(e);
  }
  void closeEvent(QCloseEvent* event) override {
    if (!disposed && on_close && !on_close()) {
      event->ignore();
      return;
    }
    event->accept();
  }

 private:
  QString status_;
  bool drop_notice_ = false;
};

constexpr const char* kDragMime = "application/x-zlt-dataobject";
constexpr const char* kOwnFormatPrefix = "application/x-zlt-format-";

OutsideDropHandler& outside_drop_handler() {
  static OutsideDropHandler handler;
  return handler;
}

// Where a drag of this process was last dropped (view 0: nowhere yet): the view window of the
// frame and the list row or the tree row under the pointer, for the drag that started it to hand
// its data to the target there.
struct OwnDrop {
  ui::Handle view = 0;
  int row = -1, tree_row = -1;
};
OwnDrop& own_drop() {
  static OwnDrop drop;
  return drop;
}

unsigned drop_keys(Qt::KeyboardModifiers mods) {
  return (mods & Qt::ShiftModifier ? 0x4u : 0u) | (mods & Qt::ControlModifier ? 0x8u : 0u);
}

unsigned drop_effects(Qt::DropActions actions) {
  return (actions & Qt::CopyAction ? 1u : 0u) | (actions & Qt::MoveAction ? 2u : 0u) |
         (actions & Qt::LinkAction ? 4u : 0u);
}

// The one action an effect answered stands for (copy before move before link), or none.
Qt::DropAction drop_action(unsigned effect) {
  if (effect & 1u) return Qt::CopyAction;
  if (effect & 2u) return Qt::MoveAction;
  if (effect & 4u) return Qt::LinkAction;
  return Qt::IgnoreAction;
}

// What another program is told once a drop's work has ended (`done`: its effect, 0 when nothing
// was stored), among the actions its drop message allows: a move only when the work moved, else
// a copy. A source that waits for this answer removes its original on a move, and only then.
Qt::DropAction finished_action(unsigned done, Qt::DropActions possible) {
  if (!(done & 3u)) return Qt::IgnoreAction;
  if ((done & 2u) && (possible & Qt::MoveAction)) return Qt::MoveAction;
  if (possible & Qt::CopyAction) return Qt::CopyAction;
  return drop_action(drop_effects(possible));  // stored: whatever the source does keeps the file
}

// What a drag from another program carries, read once as it enters: its local files (none when
// it names anything else, such as an address on the network) and the program's own formats.
OutsideDrag outside_drag_of(const QMimeData& mime, ui::Handle view) {
  OutsideDrag drag;
  drag.view = view;
  if (mime.hasUrls()) {
    std::vector<std::string> files;
    bool local = true;
    for (const QUrl& url : mime.urls()) {
      if (!url.isLocalFile() || url.toLocalFile().isEmpty()) local = false;
      files.push_back(url.toLocalFile().toStdString());
    }
    if (local) drag.files = std::move(files);
  }
  for (const QString& type : mime.formats())
    if (type.startsWith(QString::fromLatin1(kOwnFormatPrefix))) {
      const QByteArray bytes = mime.data(type);
      drag.formats.emplace_back(type.toStdString(), std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
    }
  return drag;
}

// The drags other programs have begun over this process's windows, counted as the window system
// announces each (its enter message). A drag whose end never came here (its program ended in the
// middle of it, or its leave was lost) gets no new entry from Qt, only moves: the count tells the
// next drag from it, so that it is not taken for the old one with the old one's files.
class DragEntries : public QAbstractNativeEventFilter {
 public:
  static unsigned count() {
    static DragEntries* entries = install();
    return entries ? entries->count_ : 0;
  }
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if (client->type == enter_) ++count_;
    if (client->type == position_) refused_over(client->window);
    return false;
  }

 private:
  explicit DragEntries(xcb_atom_t enter) : enter_(enter) {}
  // Watches the X display the application draws on; none elsewhere (no other program's drags).
  static DragEntries* install() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return nullptr;
    auto atom = [c](const char* name) {
      xcb_intern_atom_reply_t* reply =
          xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
      const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
      std::free(reply);
      return a;
    };
    const xcb_atom_t enter = atom("XdndEnter");
    if (enter == XCB_ATOM_NONE) return nullptr;
    auto* entries = new DragEntries(enter);  // for the application's life
    entries->position_ = atom("XdndPosition");
    qApp->installNativeEventFilter(entries);
    return entries;
  }

  xcb_atom_t enter_, position_ = XCB_ATOM_NONE;
  unsigned count_ = 0;

  // A drag moving over a frame that a modal window blocks never reaches the frame (the window
  // system is told it is refused there); the frame's status bar says why.
  static void refused_over(xcb_window_t window) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* frame = dynamic_cast<MainWindow*>(top); frame && frame->internalWinId() == window && frame->blocked)
        frame->refuse_drop(modal->objectName() == QStringLiteral("progress-window"));
  }
};

// Takes drags over a frame's list pane or tree pane: the process's own (their data stays in the
// process; the drag that started them hands it to the target of the place it was let go: a row's
// item, a tree row's folder, else the view's), and other programs', whose files and formats go to
// the outside-drop handler with the view the frame shows and the row under the pointer (the tree
// takes them on its folders only).
class DropFilter : public QObject {
 public:
  // `view` names the view window the frame shows; `row_at` the row at a point of the pane (-1:
  // none), a tree row for the tree pane (`tree`); `run` runs a drop's work as a person's action
  // at once, or answers false when it cannot run now (a command's progress window is open).
  DropFilter(QObject* parent, std::function<ui::Handle()> view, std::function<int(QPoint)> row_at, bool tree,
             std::function<bool(std::function<void()>)> run)
      : QObject(parent), view_(std::move(view)), row_at_(std::move(row_at)), tree_(tree), run_(std::move(run)) {
    DragEntries::count();  // from now on the drags begun are counted
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->source()) {
          if (!drop->mimeData()->hasFormat(QString::fromLatin1(kDragMime))) return false;
          const int row = row_at_(drop->position().toPoint());
          if (tree_ && row < 0) {  // the tree takes drops on its folders only
            turn_away(*drop, event->type());
            return true;
          }
          if (event->type() == QEvent::Drop) own_drop() = {view_(), tree_ ? -1 : row, tree_ ? row : -1};
          drop->acceptProposedAction();
          return true;
        }
        return outside(*drop, event->type(), row_at_(drop->position().toPoint()));
      }
      case QEvent::DragLeave:
        leave();
        return false;
      default:
        return QObject::eventFilter(watched, event);
    }
  }

 private:
  // A drag turned away where it is. The window hands a drag's later moves and its drop only to a
  // pane that took its entry, so an entry is still taken, to be turned away by the move that
  // follows it at once (what the drag shows there): moved on to a place that takes it, the drag is
  // taken there.
  static void turn_away(QDropEvent& drop, QEvent::Type type) {
    if (type == QEvent::DragEnter)
      drop.acceptProposedAction();
    else
      drop.ignore();
  }

  // The handler told that the other program's drag left the pane (or the tree's folders).
  void leave() {
    if (!entered_) return;
    entered_.reset();
    shown_taken_ = false;
    if (outside_drop_handler()) {
      OutsideDrag left;
      left.stage = OutsideDrag::Leave;
      left.view = view_();
      outside_drop_handler()(left);
    }
  }

  bool outside(QDropEvent& drop, QEvent::Type type, int row) {
    OutsideDropHandler& handler = outside_drop_handler();
    const ui::Handle view = view_();
    if (entered_ && entry_ != DragEntries::count()) leave();  // another drag: the one entered never ended here
    if (!handler || !view) {
      leave();
      drop.ignore();
      return true;
    }
    if (tree_ && row < 0) {
      leave();
      turn_away(drop, type);
      return true;
    }
    if (type == QEvent::DragEnter || (!entered_ && type == QEvent::DragMove)) {
      // Over the tree the drag enters again when it comes back onto a folder from its space.
      entered_ = outside_drag_of(*drop.mimeData(), view);
      entered_->stage = OutsideDrag::Enter;
      entry_ = DragEntries::count();
    } else if (!entered_) {
      drop.ignore();
      return true;
    } else {
      entered_->stage = type == QEvent::Drop ? OutsideDrag::Drop : OutsideDrag::Over;
    }
    entered_->row = tree_ ? -1 : row;
    entered_->tree_row = tree_ ? row : -1;
    // The drop keeps the keys and the source's actions of the last move, whose effect the person
    // saw when letting go: the other program's drop message comes later, when Shift may already
    // be up again, and may allow only the action last answered.
    if (type != QEvent::Drop) {
      entered_->keys = drop_keys(drop.modifiers());
      entered_->allowed = drop_effects(drop.possibleActions());
    }
    if (type == QEvent::Drop) {
      // The drop's work (a transfer with its progress) runs inside this event, and the other
      // program, which waits for the answer, is told what the drop did once it has ended: a
      // move only when every file is stored, nothing when the work failed (a file manager
      // removes its original after a move).
      OutsideDrag dropped = std::move(*entered_);
      entered_.reset();
      unsigned done = 0;
      const bool ran = shown_taken_ && run_([&dropped, &done] {
                         if (OutsideDropHandler& now = outside_drop_handler()) done = now(dropped);
                       });
      const Qt::DropAction action = finished_action(done & dropped.allowed, drop.possibleActions());
      if (!ran) {
        dropped.stage = OutsideDrag::Leave;
        handler(dropped);
        if (auto* frame = dynamic_cast<MainWindow*>(static_cast<QWidget*>(parent())->window());
            frame && (frame->blocked || progress_window_open()))
          frame->refuse_drop(progress_window_open());
      }
      if (action == Qt::IgnoreAction) {
        drop.setDropAction(Qt::IgnoreAction);
        drop.ignore();
      } else {
        drop.setDropAction(action);
        drop.accept();
      }
      return true;
    }
    // A drag the target takes is shown a copy, with Shift too: some sources (Qt's own) take the
    // last answer of the drag for what the drop did and remove their original on a move at once,
    // before anything is read or stored. A source that offers no copy is turned away.
    const unsigned effect = handler(*entered_) & entered_->allowed;
    shown_taken_ = (effect & 3u) && (drop.possibleActions() & Qt::CopyAction);
    if (!shown_taken_) {
      turn_away(drop, type);
    } else {
      drop.setDropAction(Qt::CopyAction);
      drop.accept();
    }
    return true;
  }

  std::function<ui::Handle()> view_;
  std::function<int(QPoint)> row_at_;
  bool tree_;
  std::function<bool(std::function<void()>)> run_;
  std::optional<OutsideDrag> entered_;  // the other program's drag over the pane, from its entry
  unsigned entry_ = 0;                  // the count of drags begun when it entered
  bool shown_taken_ = false;            // the last move showed the drag taken
};

// A drag's data for other programs: the offer's formats beside the process's own marker, each
// asked of the offer once, when a program asks for it.
class OfferMime : public QMimeData {
 public:
  explicit OfferMime(const DragOffer& offer) : offer_(offer) {
    setData(QString::fromLatin1(kDragMime), QByteArray("in-process"));
  }
  QStringList formats() const override {
    QStringList all = QMimeData::formats();
    for (const std::string& type : offer_.types) all << QString::fromStdString(type);
    return all;
  }
  bool hasFormat(const QString& type) const override { return formats().contains(type); }

 protected:
  QVariant retrieveData(const QString& type, QMetaType meta) const override {
    const std::string wanted = type.toStdString();
    if (std::find(offer_.types.begin(), offer_.types.end(), wanted) == offer_.types.end() || !offer_.bytes)
      return QMimeData::retrieveData(type, meta);
    auto known = asked_.find(wanted);
    if (known == asked_.end()) known = asked_.emplace(wanted, offer_.bytes(wanted)).first;
    const QByteArray bytes(known->second.data(), static_cast<qsizetype>(known->second.size()));
    if (type == QLatin1String("text/uri-list") && meta.id() == QMetaType::QVariantList) {
      QVariantList urls;
      for (const QByteArray& line : bytes.split('\n'))
        if (!line.trimmed().isEmpty() && !line.startsWith('#')) urls << QUrl::fromEncoded(line.trimmed());
      return urls;
    }
    return bytes;
  }

 private:
  DragOffer offer_;
  mutable std::map<std::string, std::string> asked_;
};

// Hands the keys a view or the browser answers to `on_key` (which takes them) and leaves the
// others to the widget.
class KeyFilter : public QObject {
 public:
  KeyFilter(QObject* parent, std::function<bool(unsigned vk, unsigned mods)> on_key)
      : QObject(parent), on_key_(std::move(on_key)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const unsigned mods = key_mods(key->modifiers());
    const unsigned vk = virtual_key(*key);
    const bool answered = vk == ui::VK_RETURN || vk == ui::VK_DELETE || vk == ui::VK_F2 || vk == ui::VK_F5 ||
                          vk == ui::VK_BACK || (vk == ui::VK_LEFT && mods == ui::FALT) ||
                          (vk == 'A' && mods == ui::FCONTROL);
    return answered && on_key_(vk, mods);
  }

 private:
  std::function<bool(unsigned, unsigned)> on_key_;
};

// Tells `on_mouse` of the mouse buttons that go down, come up and double-click (where, and the
// event's type), before the widget handles them.
class ClickFilter : public QObject {
 public:
  using OnMouse = std::function<void(QEvent::Type, Qt::MouseButton, Qt::KeyboardModifiers, const QPoint&)>;
  ClickFilter(QObject* parent, OnMouse on_mouse) : QObject(parent), on_mouse_(std::move(on_mouse)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        on_mouse_(event->type(), mouse->button(), mouse->modifiers(), mouse->position().toPoint());
        break;
      }
      default: break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  OnMouse on_mouse_;
};

// The header bitmap of a list's column sorted downwards (the one sorted upwards has the id
// before it).
constexpr int kSortDownBitmap = 211;

// Hands the context-menu events of the widgets it watches to `on_menu` (the widget it came to)
// and takes them.
class ContextMenuFilter : public QObject {
 public:
  ContextMenuFilter(QObject* parent, std::function<void(QWidget*, const QContextMenuEvent&)> on_menu)
      : QObject(parent), on_menu_(std::move(on_menu)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ContextMenu || !watched->isWidgetType()) return QObject::eventFilter(watched, event);
    on_menu_(static_cast<QWidget*>(watched), *static_cast<QContextMenuEvent*>(event));
    event->accept();
    return true;
  }

 private:
  std::function<void(QWidget*, const QContextMenuEvent&)> on_menu_;
};

// The view of the list's rows. The arrow keys pass a row drawn as a rule, also one not drawn yet
// (whose look the model has not been asked for: see ListRowsModel::flags).
class ListView : public QTreeView {
 public:
  using QTreeView::QTreeView;
  std::function<void(int row)> on_drag;  // a drag of the rows began at `row`

  // The letters typed to find a row begin again when the list shows other rows: a folder opened
  // right after a key was typed in the one before is searched for what is typed in it alone.
  void forget_typed() { typed_at_.invalidate(); }

  // Type-ahead as the platform's lists have it: the letters typed within the keyboard interval
  // of each other name the row, from the current one on and around; one letter typed again goes
  // to the next row it begins.
  void keyboardSearch(const QString& search) override {
    QAbstractItemModel* rows = model();
    if (!rows || search.isEmpty() || rows->rowCount(rootIndex()) == 0) return;
    const bool continued = typed_at_.isValid() && typed_at_.elapsed() <= QApplication::keyboardInputInterval();
    typed_at_.start();
    typed_ = continued ? typed_ + search : search;
    const QModelIndex current = currentIndex();
    bool skip = !continued && current.isValid();
    QString wanted = typed_;
    if (typed_.size() > 1 && typed_.count(typed_.back()) == typed_.size()) {
      wanted = typed_.back();
      skip = true;
    }
    const int count = rows->rowCount(rootIndex());
    int from = current.isValid() ? current.row() : 0;
    if (skip) from = (from + 1) % count;
    const QModelIndexList found =
        rows->match(rows->index(from, 0, rootIndex()), Qt::DisplayRole, wanted, -1, Qt::MatchStartsWith | Qt::MatchWrap);
    for (const QModelIndex& at : found)
      if (rows->flags(at) & Qt::ItemIsEnabled) {
        setCurrentIndex(at);
        return;
      }
  }

 protected:
  // Home or End on the row that is current already moves nothing, and Qt then leaves the
  // selection as it was: the row is selected alone, as a move onto it selects it.
  void keyPressEvent(QKeyEvent* event) override {
    const QModelIndex before = currentIndex();
    QTreeView::keyPressEvent(event);
    const bool edge = event->key() == Qt::Key_Home || event->key() == Qt::Key_End;
    if (!edge || event->modifiers() != Qt::NoModifier || !before.isValid() || currentIndex() != before) return;
    const QModelIndexList selected = selectionModel()->selectedRows();
    if (selected.size() != 1 || selected.front().row() != before.row())
      selectionModel()->select(before, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  // The view's own drag runs in place of Qt's: the rows carry what the folder's data object holds.
  void startDrag(Qt::DropActions) override {
    const QModelIndex at = currentIndex();
    if (on_drag && at.isValid()) on_drag(at.row());
  }
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers mods) override {
    QModelIndex to = QTreeView::moveCursor(action, mods);
    const auto* rows = dynamic_cast<const ListRowsModel*>(model());
    if (!rows || !to.isValid() || !rows->is_rule(to.row())) return to;
    const bool down = action == MoveDown || action == MoveNext || action == MovePageDown || action == MoveHome;
    for (int r = to.row() + (down ? 1 : -1); r >= 0 && r < rows->rowCount(); r += down ? 1 : -1)
      if (!rows->is_rule(r)) return rows->index(r, to.column());
    return currentIndex();
  }

 private:
  QString typed_;
  QElapsedTimer typed_at_;
};

// A list's header, whose sort mark points up for an ascending order and down for a descending
// one, as the platform's header bitmaps do (Qt's styles draw an ascending order pointing down).
// A marked section's size hint keeps room for its text and the mark beside it.
class SortHeader : public QHeaderView {
 public:
  // A text without room ends in an ellipsis, as the platform's headers cut it.
  explicit SortHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) { setTextElideMode(Qt::ElideRight); }
  // Marks column `section` (-1: none) as sorted upwards (`up`) or downwards.
  void set_mark(int section, bool up) {
    if (section == marked_ && up == up_) return;
    marked_ = section, up_ = up;
    // What the widening of columns and the check of cut headers read (columns.h, form.h).
    setProperty(kSortSectionProperty, section);
    setProperty(kSortRoomProperty, mark_room());
    setProperty(kSortUpProperty, up);
    viewport()->update();
  }
  int marked() const { return marked_; }
  bool up() const { return up_; }
  // The mark's width with the room beside it.
  int mark_room() const { return mark_size() + 2 * style()->pixelMetric(QStyle::PM_HeaderMargin); }

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int section) const override {
    if (section != marked_ || !rect.isValid()) {
      QHeaderView::paintSection(painter, rect, section);
      return;
    }
    // The section as the style draws it, its text in what is left of it and the mark right of it.
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = section;
    opt.text = model() ? model()->headerData(section, orientation(), Qt::DisplayRole).toString() : QString();
    opt.textAlignment = defaultAlignment();
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    const int room = mark_room();
    QStyleOptionHeader label = opt;
    label.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &opt, this).adjusted(0, 0, -room, 0);
    label.text = fontMetrics().elidedText(opt.text, textElideMode(), label.rect.width());
    style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    const int size = mark_size(), half = size / 2;
    const int left = rect.right() + 1 - room + (room - size) / 2, top = rect.center().y() - half / 2;
    QPolygon triangle;
    if (up_)
      triangle << QPoint(left, top + half) << QPoint(left + size - 1, top + half) << QPoint(left + half, top);
    else
      triangle << QPoint(left, top) << QPoint(left + size - 1, top) << QPoint(left + half, top + half);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->setBrush(palette().color(QPalette::ButtonText));
    painter->drawPolygon(triangle);
    painter->restore();
  }
  QSize sectionSizeFromContents(int section) const override {
    QSize size = QHeaderView::sectionSizeFromContents(section);
    if (section == marked_) size.rwidth() += mark_room();
    return size;
  }

 private:
  int mark_size() const { return std::max(7, fontMetrics().height() / 2) | 1; }  // odd: a sharp tip
  int marked_ = -1;
  bool up_ = true;
};

// Whether the wait of a slow second click is held until a test plays it out.
bool& label_edit_waits_held() {
  static bool held = false;
  return held;
}

// Frames closed but not yet deleted.
std::vector<Frame*>& disposed_frames() {
  static std::vector<Frame*> pending;
  return pending;
}

}  // namespace

const char* toolbar_image_name(int image) {
  constexpr int standard = static_cast<int>(std::size(kStandardNames));
  constexpr int view = static_cast<int>(std::size(kViewNames));
  if (image >= 0 && image < standard) return kStandardNames[image];
  if (image >= standard && image < standard + view) return kViewNames[image - standard];
  return "";
}

static std::vector<Frame::Impl*>& live_frames() {
  static std::vector<Frame::Impl*> frames;
  return frames;
}

struct Frame::Impl {
  Impl() { live_frames().push_back(this); }
  ~Impl() { live_frames().erase(std::find(live_frames().begin(), live_frames().end(), this)); }
  FrameEvents events;
  std::function<FrameContent()> content;
  MainWindow window;
  QToolBar* toolbar = nullptr;
  QTreeWidget* tree = nullptr;
  QTreeView* list = nullptr;
  SortHeader* header = nullptr;   // the list's header, with its sort mark
  ListRowsModel* rows = nullptr;  // the list's rows as the view asks for them
  FrameContent shown;
  ui::ListControl* list_shown = nullptr;  // the model list the view shows
  // The cells of the first rows as the columns were last widened for (texts and looks).
  std::string widened_for;
  bool filling = false;
  int running = 0;  // events (and idle looks) under way, nested ones counted
  const ScreenshotHost* modals = nullptr;
  // A second, slow click on the one selected row opens the editor of its label once the
  // double-click time has passed without another click.
  QTimer slow_click;
  int slow_row = -1;
  bool press_on_selected = false;
  bool slow_click_held = false;  // waiting as slow_click does, for a test to play it out
  QPointer<LabelEditor> editor;  // open while the list's label edit is
  // A timer of a window no sheet or dialog draws (the view's own, or the program's, whose work
  // reaches the view's list: a change the system notified) changes what the frame shows: it is
  // drawn again then, unless a person's action, menu or modal window is under way (it is drawn
  // when that ends).
  LiveView live{[](ui::Handle) { return false; },
                [this] {
                  if (!window.disposed && running == 0 && !filling && !QApplication::activePopupWidget() &&
                      !QApplication::activeModalWidget())
                    fill();
                },
                true};
  int editor_row = -1;
  QPointer<LabelEditor> tree_editor;  // open while a tree row's name is edited

  // The tree row of an item; -1 for none.
  static int tree_row(const QTreeWidgetItem* item) { return item ? item->data(0, Qt::UserRole).toInt() : -1; }
  QTreeWidgetItem* tree_item(int row) const {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
      if (tree_row(*it) == row) return *it;
    return nullptr;
  }
  // The editor over tree row `row`'s name (F2): Enter gives its text to tree_rename, which may
  // refuse it (the editor stays), Escape ends it.
  void edit_tree_row(int row) {
    QTreeWidgetItem* item = tree_item(row);
    if (!item) return;
    if (tree_editor) tree_editor->deleteLater();
    tree_editor = new LabelEditor(tree->viewport(), /*ends_when_left=*/true, [this, row](std::optional<std::string> text) {
      later([this, row, text = std::move(text)] {
        if (!tree_editor) return;
        if (text && events.tree_rename && !events.tree_rename(row, *text)) {
          if (tree_editor) tree_editor->setFocus(Qt::OtherFocusReason);
          return;
        }
        if (tree_editor) {
          tree_editor->hide();
          tree_editor->deleteLater();
        }
        tree_editor = nullptr;
        tree->setFocus(Qt::OtherFocusReason);
      });
    });
    tree->scrollToItem(item);
    QRect rect = tree->visualItemRect(item);
    if (!item->icon(0).isNull()) rect.setLeft(rect.left() + tree->iconSize().width() + 4);
    const int need = tree_editor->fontMetrics().horizontalAdvance(item->text(0)) + 4 * tree_editor->fontMetrics().averageCharWidth();
    rect.setWidth(std::min(std::max(rect.width(), need), tree->viewport()->width() - rect.left()));
    tree_editor->setText(item->text(0));
    tree_editor->selectAll();
    tree_editor->setGeometry(rect);
    tree_editor->show();
    tree_editor->setFocus(Qt::OtherFocusReason);
  }

  void on_mouse(QEvent::Type type, Qt::MouseButton button, Qt::KeyboardModifiers mods, const QPoint& at) {
    const QModelIndex index = list->indexAt(at);
    if (type != QEvent::MouseButtonRelease) {
      // Another click within the time makes it no slow click.
      slow_click.stop();
      slow_click_held = press_on_selected = false;
    }
    // A press of either button on the empty space below the rows selects nothing, as in the
    // view's model: a right click there is the folder's own menu. With Ctrl or Shift the left
    // button keeps the selection, for a rubber band that adds rows to it.
    const bool adds = button == Qt::LeftButton && (mods & (Qt::ControlModifier | Qt::ShiftModifier));
    if (type == QEvent::MouseButtonPress && !index.isValid() && !adds) list->clearSelection();
    if (type == QEvent::MouseButtonDblClick || button != Qt::LeftButton || mods != Qt::NoModifier) return;
    if (type == QEvent::MouseButtonPress) {
      const QModelIndexList selected = list->selectionModel()->selectedRows();
      press_on_selected = index.isValid() && selected.size() == 1 && selected.front().row() == index.row() &&
                          list->currentIndex().row() == index.row() && !editor;
      slow_row = index.row();
      return;
    }
    if (!std::exchange(press_on_selected, false) || !index.isValid() || index.row() != slow_row) return;
    if (label_edit_waits_held())
      slow_click_held = true;
    else
      slow_click.start(QApplication::doubleClickInterval());
  }
  // The slow click's time has passed: the row's label edit begins.
  void slow_click_done() {
    const int row = slow_row;
    later([this, row] {
      ui::ListControl* l = live_list();
      if (l && row >= 0 && row < l->count() && l->editing() < 0) l->begin_label_edit(row);
    });
  }

  // The editor over the row whose label edit is open, made when the edit opens and kept (with
  // what the person typed) while it stays open; gone when it ends.
  void sync_label_edit(ui::ListControl* l) {
    const int row = l ? l->editing() : -1;
    if (row < 0 || row >= rows->rowCount()) {
      if (editor) {
        // The keys go back to the list, on the row just renamed.
        if (editor->hasFocus()) list->setFocus(Qt::OtherFocusReason);
        editor->hide();
        editor->deleteLater();
      }
      editor = nullptr;
      editor_row = -1;
      return;
    }
    if (editor && editor_row == row) {
      editor->setFocus(Qt::OtherFocusReason);
      return;
    }
    if (editor) editor->deleteLater();
    editor_row = row;
    editor = new LabelEditor(list->viewport(), /*ends_when_left=*/true, [this, row](std::optional<std::string> text) {
      later([this, row, text = std::move(text)] {
        ui::ListControl* l = live_list();
        if (l && l->editing() == row) l->end_label_edit(row, text);
      });
    });
    const QModelIndex cell = rows->index(row, 0);
    list->scrollTo(cell);
    QRect rect = list->visualRect(cell);
    const QString text = QString::fromStdString(l->item_text(row, 0));
    // The editor stands over the row's text, right of its check box and icon as the style
    // places them (the view's icon size may be unset: the style's decides then).
    QStyleOptionViewItem option = painted_option(list, cell);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = text;
    if (const QVariant icon = cell.data(Qt::DecorationRole); !icon.isNull()) {
      option.features |= QStyleOptionViewItem::HasDecoration;
      option.icon = icon.value<QIcon>();
    }
    if (const QVariant check = cell.data(Qt::CheckStateRole); check.isValid()) {
      option.features |= QStyleOptionViewItem::HasCheckIndicator;
      option.checkState = static_cast<Qt::CheckState>(check.toInt());
    }
    const QRect text_at = list->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, list);
    if (text_at.isValid() && text_at.left() > rect.left()) rect.setLeft(text_at.left() - 1);
    const int need = editor->fontMetrics().horizontalAdvance(text) + 4 * editor->fontMetrics().averageCharWidth();
    rect.setWidth(std::min(std::max(rect.width(), need), list->viewport()->width() - rect.left()));
    editor->setText(text);
    editor->selectAll();
    editor->setGeometry(rect);
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
  }

  // Runs `f` once the current Qt event has ended, then draws the new state. While a progress
  // window is open (a command's work is running below it), `f` waits until it has gone.
  void later(std::function<void()> f) {
    QTimer::singleShot(0, &window, [this, f = std::move(f)]() mutable { run(std::move(f)); });
  }
  void run(std::function<void()> f) {
    if (window.disposed) return;  // clicked just before its window went
    if (progress_window_open()) {
      after_progress_windows([this, alive = QPointer<QMainWindow>(&window), f = std::move(f)]() mutable {
        if (alive) run(std::move(f));
      });
      return;
    }
    ++running;
    if (events.action)
      events.action(f);
    else
      f();
    if (!window.disposed && events.after_event) events.after_event();
    --running;
    if (!window.disposed) fill();
  }
  // The idle look, when nothing else has the person's attention.
  void idle() {
    if (window.disposed || running > 0 || !events.idle || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget() || system_wait_running() || progress_window_open())
      return;
    if (!idle_wanted) return;
    ++running;
    ++idle_looks;
    const bool changed = events.idle();
    --running;
    if (changed && !window.disposed) fill();
  }
  // Whether the idle look has anything to look at, as the window was drawn last.
  bool idle_wanted = true;
  // The idle look's timer runs only while a look would be taken: not while the window shows
  // nothing it looks at, nor while a modal window is over it (a clock ticking in a sheet wakes
  // the program for its tick alone).
  QTimer* idle_timer = nullptr;
  bool blocked = false;
  void arm_idle() {
    if (!idle_timer) return;
    const bool run = idle_wanted && !blocked && !window.disposed;
    if (run && !idle_timer->isActive())
      idle_timer->start();
    else if (!run)
      idle_timer->stop();
  }
  int drawings = 0, idle_looks = 0;  // fills and looks taken, for tests

  // A menu entry's caption keeps its access letter ("&Extras"): Qt marks it as the model does,
  // so that Alt with the letter opens a popup and the letter chooses an entry in it.
  static QString menu_text(const std::string& utf8) { return QString::fromStdString(utf8); }

  void add_menu(QMenu* target, const ui::Menu& menu) {
    for (const auto& m : menu.items()) {
      if (m.separator) {
        target->addSeparator();
      } else if (m.submenu) {
        add_menu(target->addMenu(menu_text(m.text)), *m.submenu);
      } else {
        QAction* a = target->addAction(menu_text(m.text));
        a->setEnabled(!m.grayed);
        a->setCheckable(m.checked || m.radio);
        a->setChecked(m.checked || m.radio);
        const unsigned id = m.id;
        QObject::connect(a, &QAction::triggered, &window, [this, id] {
          later([this, id] {
            if (events.command) events.command(id);
          });
        });
      }
    }
  }

  // The selection a person made in the view (its rows top to bottom and its current row), not
  // yet handed to the list: until then the view is ahead of the list, and a fill does not draw
  // the list's older selection over it (a Shift+click or a rubber band under way), unless the
  // program changed the list's selection meanwhile (then the program's is drawn).
  struct ViewSelection {
    const ui::ListControl* of = nullptr;  // the list the view showed then
    std::vector<int> rows;
    int current = -1;
  };
  std::optional<ViewSelection> view_selection;
  // The list's selection as it was last drawn or handed to it (its runs of rows).
  std::vector<std::pair<int, int>> list_selection;
  static std::vector<std::pair<int, int>> runs_of(const std::vector<int>& sorted_rows) {
    std::vector<std::pair<int, int>> runs;
    for (int r : sorted_rows)
      if (!runs.empty() && runs.back().second + 1 == r)
        runs.back().second = r;
      else
        runs.emplace_back(r, r);
    return runs;
  }
  // The view's selection or current row changed by the person: the list gets the whole
  // selection once the event has ended (one hand-over for a burst of changes).
  void selection_moved() {
    if (filling) return;
    ViewSelection now;
    now.of = list_shown;
    for (const QModelIndex& i : list->selectionModel()->selectedRows()) now.rows.push_back(i.row());
    std::sort(now.rows.begin(), now.rows.end());
    now.current = list->currentIndex().isValid() ? list->currentIndex().row() : -1;
    const bool queued = view_selection.has_value();
    view_selection = std::move(now);
    if (queued) return;
    later([this] {
      if (!view_selection) return;
      ViewSelection taken = std::move(*view_selection);
      view_selection.reset();
      ui::ListControl* l = live_list();
      if (!l || l != taken.of) return;
      // (Rows a refill took away meanwhile are not the person's any more.)
      taken.rows.erase(std::remove_if(taken.rows.begin(), taken.rows.end(), [l](int r) { return r >= l->count(); }),
                       taken.rows.end());
      l->user_select(taken.rows, taken.current < l->count() ? taken.current : -1);
      std::vector<int> now;
      for (int r = l->next_selected(-1); r >= 0; r = l->next_selected(r)) now.push_back(r);
      list_selection = runs_of(now);
    });
  }

  // The selection of the list's rows in the view: set only where it differs.
  void sync_selection(ui::ListControl& l) {
    // A list of single selection keeps one row selected; the others take any number.
    const auto mode = l.style.single_sel ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection;
    if (list->selectionMode() != mode) list->setSelectionMode(mode);
    std::vector<int> selected;
    for (int r = l.next_selected(-1); r >= 0 && r < rows->rowCount(); r = l.next_selected(r)) selected.push_back(r);
    std::vector<std::pair<int, int>> runs = runs_of(selected);
    if (view_selection && view_selection->of == &l) {
      if (runs == list_selection) return;  // the person's, on its way to the list
      view_selection.reset();
    }
    list_selection = std::move(runs);
    QItemSelection want;
    const int last_column = rows->columnCount() - 1;
    for (int r = l.next_selected(-1); r >= 0 && r < rows->rowCount();) {
      int end = r, next = l.next_selected(r);
      while (next == end + 1 && next < rows->rowCount()) end = next, next = l.next_selected(next);
      want.select(rows->index(r, 0), rows->index(end, last_column));
      r = next;
    }
    QItemSelectionModel* selection = list->selectionModel();
    auto row_spans = [](const QItemSelection& s) {
      std::vector<std::pair<int, int>> spans;
      for (const QItemSelectionRange& range : s) spans.emplace_back(range.top(), range.bottom());
      std::sort(spans.begin(), spans.end());
      return spans;
    };
    if (row_spans(selection->selection()) != row_spans(want)) {
      const QSignalBlocker quiet(selection);
      selection->select(want, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      list->viewport()->update();
    }
    sync_current(l);
  }

  // The view's current row (where the arrow keys start) is the list's focused row; a list
  // without one keeps the view's, or starts at its first selected row, else its first row, so
  // that the keys always have a row to start from (after a refill or a folder opened, too).
  void sync_current(ui::ListControl& l) {
    const int count = rows->rowCount();
    if (count == 0) return;
    int want = -1;
    for (int r = 0; r < count && want < 0; ++r)
      if (l.item_state(r) & ui::LVIS_FOCUSED) want = r;
    const QModelIndex now = list->currentIndex();
    if (want < 0 && now.isValid()) return;
    if (want < 0) want = std::max(0, l.next_selected(-1));
    if (now.isValid() && now.row() == want) return;
    // (Only the current moves: the selection stays the list's.)
    list->selectionModel()->setCurrentIndex(rows->index(want, 0), QItemSelectionModel::NoUpdate);
  }

  // The header's sections take clicks unless the list has no sort header; the column whose
  // header holds a sort bitmap shows the mark pointing its way. True when the mark moved.
  bool show_sort_mark(const ui::ListControl& l) {
    header->setSectionsClickable(!l.style.no_sort_header);
    int marked = -1;
    bool up = true;
    for (int c = 0; c < l.column_count() && marked < 0; ++c)
      if (const ui::ListColumn& column = l.column(c); (column.fmt & ui::HDF_BITMAP) && column.bitmap != 0) {
        marked = c;
        up = column.bitmap != kSortDownBitmap;
      }
    if (marked == header->marked() && (marked < 0 || up == header->up())) return false;
    header->set_mark(marked, up);
    return true;
  }

  // What the widening of the columns reads: the texts and looks of the rows it measures, each
  // cell as its look, its text's length and its text.
  std::string widening_basis(ui::ListControl& l, int columns) const {
    std::string basis;
    const int measured = std::min(rows->rowCount(), kWidenedRows);
    l.cache_hint(0, measured - 1);
    for (int r = 0; r < measured; ++r)
      for (int c = 0; c < columns; ++c) {
        const QModelIndex at = rows->index(r, c);
        const int look = at.data(kLookRole).toInt();
        // The owner's icon may wait for a system, and the wait's events may have refilled the
        // list or ended it: the rows measured are those still there.
        if (rows->live() != &l || r >= l.count()) return basis;
        const std::string_view text = l.item_text_view(r, c);
        basis += std::to_string(look);
        basis += ':';
        basis += std::to_string(text.size());
        basis += ':';
        basis += text;
      }
    return basis;
  }

  // The list shown, while it still exists (a view may act between the list's end and the next
  // fill); null otherwise.
  ui::ListControl* live_list() const {
    ui::ListControl* l = rows->live();
    return l && l == shown.list ? l : nullptr;
  }

  void fill() {
    ++drawings;
    shown = content();
    filling = true;
    window.setWindowTitle(QString::fromStdString(shown.title));
    window.menuBar()->clear();
    // A popup with nothing to choose (the Edit popup of a view that puts nothing there) is not
    // shown: it would open nothing.
    auto has_entries = [](const ui::Menu& popup) {
      return std::any_of(popup.items().begin(), popup.items().end(), [](const ui::MenuItem& m) { return !m.separator; });
    };
    if (shown.menu)
      for (const auto& m : shown.menu->items())
        if (m.submenu && has_entries(*m.submenu)) add_menu(window.menuBar()->addMenu(menu_text(m.text)), *m.submenu);

    toolbar->clear();
    for (const auto& b : shown.toolbar) {
      if (b.separator) {
        toolbar->addSeparator();
        continue;
      }
      QAction* a = toolbar->addAction(QString::fromStdString(ui::toolbar_image_text(b.image)));
      a->setEnabled(b.enabled);
      const unsigned id = static_cast<unsigned>(b.id);
      QObject::connect(a, &QAction::triggered, &window, [this, id] {
        later([this, id] {
          if (events.command) events.command(id);
        });
      });
    }

    tree->clear();
    std::vector<QTreeWidgetItem*> parents;
    int index = 0;
    for (const auto& r : shown.tree) {
      parents.resize(static_cast<size_t>(r.depth));
      auto* item = parents.empty() ? new QTreeWidgetItem(tree) : new QTreeWidgetItem(parents.back());
      item->setText(0, QString::fromStdString(r.text));
      if (const QPixmap icon = icon_pixmap(r.icon); !icon.isNull()) item->setIcon(0, QIcon(icon));
      item->setData(0, Qt::UserRole, index++);
      item->setChildIndicatorPolicy(r.expandable ? QTreeWidgetItem::ShowIndicator
                                                 : QTreeWidgetItem::DontShowIndicatorWhenChildless);
      item->setExpanded(r.expanded);
      if (r.selected) tree->setCurrentItem(item);
      parents.push_back(item);
    }
    // Expansion is set once every child exists.
    QTreeWidgetItemIterator it(tree);
    for (index = 0; *it; ++it, ++index) (*it)->setExpanded(shown.tree[static_cast<size_t>(index)].expanded);
    // The folder shown is the tree's selected row, in sight.
    if (QTreeWidgetItem* current = tree->currentItem()) tree->scrollToItem(current);

    // The rows stay in the list: the view asks for the ones it draws. A fill of the list shown
    // already keeps the view's rows, selection and scroll position (a click's selection must
    // not make them again under a double click that is under way).
    if (ui::ListControl* l = shown.list) {
      const int columns = std::max(1, l->column_count());
      bool fresh = l != list_shown || rows->columnCount() != columns;
      for (int c = 0; !fresh && c < l->column_count(); ++c)
        fresh = rows->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() != QString::fromStdString(l->column(c).text);
      list_shown = l;
      ListRowsModel::Source source{l, {}, {}};
      if (shown.row_icon) source.row_icon = shown.row_icon;
      // (A view window without a handle, as a test's, is taken as alive.)
      if (shown.view && shown.view->handle() != 0) {
        source.alive = [handle = shown.view->handle(), id = shown.list_id, l] {
          const ui::Window* w = ui::Window::from_handle(handle);
          const ui::Control* c = w ? w->find(id) : nullptr;
          return c && c->list.get() == l;
        };
      }
      rows->show(std::move(source), list->font());
      if (fresh) {
        static_cast<ListView*>(list)->forget_typed();
        list->setHeaderHidden(false);
        for (int c = 0; c < l->column_count(); ++c) list->setColumnWidth(c, l->column(c).width);
      }
      // A list in list or icon view without columns shows no header.
      if (l->column_count() == 0 && l->style.view != ui::ListViewType::Report) list->setHeaderHidden(true);
      const bool mark_moved = show_sort_mark(*l);
      sync_selection(*l);
      // A column starts at the folder's width and is widened where a row in view (or a screen
      // further) would be cut: again only when those rows drew differently.
      std::string basis = widening_basis(*l, columns);
      if (fresh || mark_moved || basis != widened_for)
        widen_columns(list, list->isVisible() ? list->viewport()->width() : window.width() * 3 / 4);
      widened_for = std::move(basis);
    } else {
      list_shown = nullptr;
      widened_for.clear();
      rows->clear();
    }
    sync_label_edit(shown.list);
    window.show_status(QString::fromStdString(shown.status));
    idle_wanted = !events.idle_wanted || events.idle_wanted();
    arm_idle();
    filling = false;
  }
};

Frame::Frame(FrameEvents events, std::function<FrameContent()> content, int width, int height)
    : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  d.events = std::move(events);
  d.content = std::move(content);
  d.window.on_close = [this] { return !impl_->events.close || impl_->events.close(); };
  // The menu bar is our own widget, as every model menu is drawn the same way.
  d.window.menuBar()->setNativeMenuBar(false);
  d.toolbar = d.window.addToolBar(QStringLiteral("Standard"));
  d.toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto* split = new QSplitter(&d.window);
  d.tree = new QTreeWidget(split);
  d.tree->setHeaderHidden(true);
  d.list = new ListView(split);
  // The header an item view makes for itself, with the platform's sort mark.
  d.header = new SortHeader(d.list);
  d.header->setSectionsMovable(true);
  d.header->setStretchLastSection(true);
  d.header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  d.list->setHeader(d.header);
  d.rows = new ListRowsModel(d.list);
  d.list->setModel(d.rows);
  d.list->setRootIsDecorated(false);
  d.list->setUniformRowHeights(true);
  d.list->setItemDelegate(new RuleDelegate(d.list));
  // A click on a row's check box goes to the list; the next fill draws its answer.
  d.rows->on_check = [this](int row) {
    impl_->later([this, row] {
      if (ui::ListControl* list = impl_->live_list(); list && row < list->count()) list->click_check(row);
    });
  };
  // A click on a column's header is the list's column click (the view sorts by it).
  QObject::connect(d.list->header(), &QHeaderView::sectionClicked, &d.window, [this](int column) {
    impl_->later([this, column] {
      ui::ListControl* list = impl_->live_list();
      if (list && column >= 0 && column < list->column_count()) list->column_click(column);
    });
  });
  split->setSizes({width / 4, width - width / 4});
  d.window.setCentralWidget(split);
  d.window.resize(width, height);
  if (d.events.idle && d.events.idle_ms > 0) {
    d.idle_timer = new QTimer(&d.window);
    d.idle_timer->setInterval(d.events.idle_ms);
    QObject::connect(d.idle_timer, &QTimer::timeout, &d.window, [this] { impl_->idle(); });
    d.window.on_blocked = [this](bool blocked) {
      impl_->blocked = blocked;
      impl_->arm_idle();
    };
    d.arm_idle();
  }

  QObject::connect(d.tree, &QTreeWidget::itemClicked, &d.window, [this](QTreeWidgetItem* item, int) {
    const int row = item->data(0, Qt::UserRole).toInt();
    impl_->later([this, row] {
      if (impl_->events.tree_select) impl_->events.tree_select(row);
    });
  });
  QObject::connect(d.tree, &QTreeWidget::itemExpanded, &d.window, [this](QTreeWidgetItem* item) {
    if (impl_->filling) return;
    const int row = item->data(0, Qt::UserRole).toInt();
    impl_->later([this, row] {
      if (impl_->events.tree_expand) impl_->events.tree_expand(row);
    });
  });
  QObject::connect(d.tree, &QTreeWidget::itemCollapsed, &d.window, [this](QTreeWidgetItem* item) {
    if (impl_->filling) return;
    const int row = item->data(0, Qt::UserRole).toInt();
    impl_->later([this, row] {
      if (impl_->events.tree_collapse) impl_->events.tree_collapse(row);
    });
  });
  // The person's selection (clicks with Ctrl and Shift, Shift+arrows, Ctrl+Space, a rubber band)
  // goes to the list whole; nothing selected, the view's commands act on the folder itself, and
  // its toolbar says so.
  QObject::connect(d.list->selectionModel(), &QItemSelectionModel::selectionChanged, &d.window,
                   [this] { impl_->selection_moved(); });
  QObject::connect(d.list->selectionModel(), &QItemSelectionModel::currentChanged, &d.window,
                   [this] { impl_->selection_moved(); });
  // A width the user gives a column goes to the model's column, which the view keeps in its
  // view state; the last column stretches with the window and keeps its own.
  QObject::connect(d.list->header(), &QHeaderView::sectionResized, &d.window, [this](int column, int, int width) {
    ui::ListControl* list = impl_->live_list();
    QHeaderView* header = impl_->list->header();
    if (impl_->filling || !list || column < 0 || column >= list->column_count()) return;
    if (header->stretchLastSection() && column == header->count() - 1) return;
    list->column(column).width = width;
  });
  // A click on the empty space below the rows selects nothing, as in the view's model.
  d.list->viewport()->installEventFilter(new ClickFilter(
      d.list, [this](QEvent::Type type, Qt::MouseButton button, Qt::KeyboardModifiers mods, const QPoint& at) {
        impl_->on_mouse(type, button, mods, at);
      }));
  d.slow_click.setSingleShot(true);
  QObject::connect(&d.slow_click, &QTimer::timeout, &d.window, [this] { impl_->slow_click_done(); });
  d.list->installEventFilter(new KeyFilter(d.list, [this](unsigned vk, unsigned mods) {
    impl_->later([this, vk, mods] {
      if (impl_->events.key) impl_->events.key(vk, mods);
    });
    return true;
  }));
  // Enter on a tree row opens it as a click does; the browser's own keys work there too.
  d.tree->installEventFilter(new KeyFilter(d.tree, [this](unsigned vk, unsigned mods) {
    if (vk == ui::VK_RETURN && mods == 0) {
      QTreeWidgetItem* item = impl_->tree->currentItem();
      if (!item) return true;
      const int row = item->data(0, Qt::UserRole).toInt();
      impl_->later([this, row] {
        if (impl_->events.tree_select) impl_->events.tree_select(row);
      });
      return true;
    }
    // F2, Delete and Alt+Enter act on the tree's row as they act on its row in a list.
    const int row = Impl::tree_row(impl_->tree->currentItem());
    if (vk == ui::VK_F2 && mods == 0) {
      if (row < 0) return true;
      impl_->later([this, row] {
        if (impl_->events.tree_can_rename && impl_->events.tree_can_rename(row)) impl_->edit_tree_row(row);
      });
      return true;
    }
    if ((vk == ui::VK_DELETE && (mods & ~ui::FSHIFT) == 0) || (vk == ui::VK_RETURN && mods == ui::FALT)) {
      if (row < 0) return true;
      impl_->later([this, row, vk, mods] {
        if (impl_->events.tree_key) impl_->events.tree_key(row, vk, mods);
      });
      return true;
    }
    if (vk != ui::VK_BACK && vk != ui::VK_F5 && vk != ui::VK_LEFT) return false;
    impl_->later([this, vk, mods] {
      if (impl_->events.key) impl_->events.key(vk, mods);
    });
    return true;
  }));
  // A right click on a tree row, or the menu key on the current one, opens that row's menu.
  auto* tree_menu = new ContextMenuFilter(d.tree, [this](QWidget* at, const QContextMenuEvent& event) {
    QTreeWidgetItem* item = event.reason() == QContextMenuEvent::Keyboard
                                ? impl_->tree->currentItem()
                                : impl_->tree->itemAt(impl_->tree->viewport()->mapFrom(at, event.pos()));
    const int row = Impl::tree_row(item);
    if (row < 0) return;
    QPoint where = event.globalPos();
    if (event.reason() == QContextMenuEvent::Keyboard) {
      // The menu key's menu opens at its row (below the start of its name), wherever the window
      // system put the event.
      QTreeWidget* tree = impl_->tree;
      tree->scrollToItem(item);
      const QRect rect = tree->visualItemRect(item);
      where = tree->viewport()->mapToGlobal(QPoint(rect.left() + std::min(rect.width() / 2, rect.height()), rect.bottom()));
    }
    const ui::Point screen{where.x(), where.y()};
    impl_->later([this, row, screen] {
      if (impl_->events.tree_menu) impl_->events.tree_menu(row, &screen);
    });
  });
  d.tree->installEventFilter(tree_menu);
  d.tree->viewport()->installEventFilter(tree_menu);
  const auto shown_view = [this] { return impl_->shown.view ? impl_->shown.view->handle() : ui::Handle{0}; };
  const auto run_now = [this](std::function<void()> work) {
    if (impl_->window.disposed || progress_window_open()) return false;
    impl_->run(std::move(work));
    return true;
  };
  d.list->viewport()->setAcceptDrops(true);
  d.list->viewport()->installEventFilter(new DropFilter(
      d.list, shown_view, [this](QPoint at) { return impl_->list->indexAt(at).row(); }, false, run_now));
  d.tree->viewport()->setAcceptDrops(true);
  d.tree->viewport()->installEventFilter(new DropFilter(
      d.tree, shown_view, [this](QPoint at) { return Impl::tree_row(impl_->tree->itemAt(at)); }, true, run_now));
  // Rows dragged with the pointer begin the view's drag at once: its drag runs while the button
  // is held.
  d.list->setDragEnabled(true);
  static_cast<ListView*>(d.list)->on_drag = [this](int row) {
    impl_->run([this, row] {
      ui::ListControl* list = impl_->live_list();
      if (list && row >= 0 && row < list->count()) list->begin_drag(row);
    });
  };
  d.list->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(d.list, &QTreeView::customContextMenuRequested, &d.window, [this](const QPoint& at) {
    const QPoint screen = impl_->list->viewport()->mapToGlobal(at);
    impl_->later([this, screen] {
      if (impl_->shown.view) impl_->shown.view->context_menu(impl_->shown.list_id, ui::Point{screen.x(), screen.y()});
    });
  });
  QObject::connect(d.list, &QTreeView::doubleClicked, &d.window, [this](const QModelIndex& index) {
    const int row = index.row();
    impl_->later([this, row] {
      ui::ListControl* list = impl_->live_list();
      if (!list || row < 0 || row >= list->count()) return;
      if (impl_->events.list_double_click)
        impl_->events.list_double_click(row);
      else
        list->double_click(row);
    });
  });
  d.fill();
  // The view is activated with the focus: keys go to its list from the start.
  d.list->setFocus(Qt::OtherFocusReason);
}

Frame::~Frame() = default;

void Frame::refresh() { impl_->fill(); }

void Frame::show() { impl_->window.show(); }

void Frame::dispose(std::unique_ptr<Frame> frame) {
  if (!frame) return;
  Frame* f = frame.release();
  f->impl_->window.disposed = true;
  f->impl_->shown = FrameContent{};
  f->impl_->list_shown = nullptr;
  f->impl_->rows->clear();
  f->impl_->window.close();
  disposed_frames().push_back(f);
  QTimer::singleShot(0, QApplication::instance(), [f] {
    auto& pending = disposed_frames();
    auto it = std::find(pending.begin(), pending.end(), f);
    if (it == pending.end()) return;
    pending.erase(it);
    delete f;
  });
}

void Frame::show_modals(const ScreenshotHost* host) { impl_->modals = host; }

bool Frame::save_png(const std::string& path) {
  impl_->fill();
  impl_->window.ensurePolished();
  QPixmap pixmap = impl_->window.grab();
  if (const ScreenshotHost* host = impl_->modals) {
    // Each modal over the middle of the window, a little lower and to the right of the one before.
    QPainter painter(&pixmap);
    const auto& images = host->pictures_->images;
    const qreal scale = pixmap.devicePixelRatio();
    for (size_t i = 0; i < images.size(); ++i) {
      const QImage& image = images[i];
      if (image.isNull()) continue;
      // The modal's own picture below a title band with its caption, as a window manager frames it.
      const qreal band = QFontMetricsF(painter.font()).height() + 6;
      const QSizeF size = QSizeF(image.size()) / image.devicePixelRatio() + QSizeF(0, band);
      const QSizeF room = QSizeF(pixmap.size()) / scale;
      const qreal fit = std::min({1.0, room.width() / size.width(), room.height() / size.height()});
      const QSizeF drawn = size * fit;
      const qreal step = 16.0 * static_cast<qreal>(i);
      const QPointF at(std::max(0.0, std::min((room.width() - drawn.width()) / 2 + step, room.width() - drawn.width())),
                       std::max(0.0, std::min((room.height() - drawn.height()) / 2 + step, room.height() - drawn.height())));
      const QRectF title(at, QSizeF(drawn.width(), band * fit));
      painter.fillRect(title, QColor(0x3c, 0x5a, 0x8c));
      painter.setPen(Qt::white);
      painter.drawText(title.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       QString::fromStdString(host->shown()[i].caption));
      painter.drawImage(QRectF(title.bottomLeft(), QSizeF(drawn.width(), drawn.height() - title.height())), image);
      painter.setPen(Qt::black);
      painter.drawRect(QRectF(at, drawn));
    }
  }
  return write_picture_png(pixmap.toImage(), path);
}

QMainWindow* FrameAccess::window(Frame& frame) { return &frame.impl_->window; }
QTreeWidget* FrameAccess::tree(Frame& frame) { return frame.impl_->tree; }
QTreeView* FrameAccess::list(Frame& frame) { return frame.impl_->list; }
void FrameAccess::idle(Frame& frame) { frame.impl_->idle(); }
int FrameAccess::drawings(Frame& frame) { return frame.impl_->drawings; }
int FrameAccess::idle_looks(Frame& frame) { return frame.impl_->idle_looks; }
void FrameAccess::hold_label_edit_waits(bool held) { label_edit_waits_held() = held; }
unsigned FrameAccess::drag_entries() { return DragEntries::count(); }

bool FrameAccess::play_out_label_edit_wait(Frame& frame) {
  if (!std::exchange(frame.impl_->slow_click_held, false)) return false;
  frame.impl_->slow_click_done();
  return true;
}

std::string Frame::to_json() {
  std::ostringstream text;
  write_json(text);
  return text.str();
}

void Frame::write_json(std::ostream& to) {
  const FrameContent& c = impl_->shown;
  // Written on in pieces: a list of many rows is not held whole a second time.
  constexpr size_t kPiece = 1 << 16;
  auto pass_on = [&](std::string& out) {
    to.write(out.data(), static_cast<std::streamsize>(out.size()));
    out.clear();
  };
  std::string out = "{\"title\":" + json_text(c.title) + ",\"menus\":" + (c.menu ? menu_json(*c.menu) : "[]");
  out += ",\"toolbar\":[";
  bool first = true;
  for (const auto& b : c.toolbar) {
    if (!first) out += ",";
    first = false;
    if (b.separator) {
      out += "{\"separator\":true}";
      continue;
    }
    out += "{\"id\":" + std::to_string(b.id) + ",\"image\":" + std::to_string(b.image) +
           ",\"name\":" + json_text(toolbar_image_name(b.image)) + ",\"enabled\":" + (b.enabled ? "true" : "false") + "}";
  }
  out += "],\"tree\":[";
  std::vector<QTreeWidgetItem*> items;
  for (QTreeWidgetItemIterator it(impl_->tree); *it; ++it) items.push_back(*it);
  const QPoint viewport = impl_->tree->viewport()->mapTo(&impl_->window, QPoint(0, 0));
  for (size_t i = 0; i < c.tree.size(); ++i) {
    out += std::string(i ? "," : "") + "{\"depth\":" + std::to_string(c.tree[i].depth) +
           ",\"text\":" + json_text(c.tree[i].text) + (c.tree[i].selected ? ",\"selected\":true" : "");
    const std::string icon = icon_name(c.tree[i].icon);
    if (!icon.empty()) {
      out += ",\"icon\":" + json_text(icon);
      const QRect r = i < items.size() ? impl_->tree->visualItemRect(items[i]).translated(viewport) : QRect();
      if (!r.isEmpty())
        out += ",\"rect\":[" + std::to_string(r.x()) + "," + std::to_string(r.y()) + "," + std::to_string(r.width()) + "," +
               std::to_string(r.height()) + "]";
    }
    out += "}";
  }
  out += "],\"columns\":[";
  if (c.list)
    for (int i = 0; i < c.list->column_count(); ++i)
      out += std::string(i ? "," : "") + json_text(c.list->column(i).text);
  out += "],\"rows\":[";
  const int row_count = c.list ? c.list->count() : 0;
  const int column_count = c.list ? c.list->column_count() : 0;
  {
    const auto looks = c.list ? c.list->row_looks(column_count) : std::vector<ui::CellLook>();
    auto look_at = [&](int r, int i) -> const ui::CellLook& {
      return looks[static_cast<size_t>(r) * static_cast<size_t>(column_count) + static_cast<size_t>(i)];
    };
    // The rows' texts are read whole, in one go where the list's owner answers many rows at once
    // (after the looks: the texts stay valid only until the next call into the list).
    static const std::vector<std::string_view> kNoTexts;
    const std::vector<std::string_view>& texts = c.list ? c.list->item_texts(0, row_count - 1, column_count) : kNoTexts;
    out.reserve(out.size() + 2 * kPiece);
    for (int r = 0; r < row_count; ++r) {
      if (out.size() > kPiece) pass_on(out);
      out += r ? ",[" : "[";
      for (int i = 0; i < column_count; ++i) {
        if (i) out += ',';
        const size_t k = static_cast<size_t>(r) * static_cast<size_t>(column_count) + static_cast<size_t>(i);
        append_json_text(out, look_at(r, i).rule ? std::string_view() : texts[k]);
      }
      out += ']';
    }
    out += "],\"row_icons\":[";
    // Many rows share few icons: each icon's name is looked up once.
    std::vector<std::pair<ui::IconRef, std::string>> names;
    auto name_of = [&](const ui::IconRef& icon) -> const std::string& {
      for (const auto& [ref, name] : names)
        if (ref == icon) return name;
      return names.emplace_back(icon, icon_name(icon)).second;
    };
    for (int r = 0; r < row_count; ++r) {
      if (out.size() > kPiece) pass_on(out);
      if (r) out += ',';
      const ui::IconRef own = c.row_icon ? c.row_icon(r) : ui::IconRef{};
      append_json_text(out, name_of(own.id != 0 ? own : row_icon(*c.list, r)));
    }
    // The look a row's first cell is drawn with ("bold", "italic", "rule" or "").
    out += "],\"row_marks\":[";
    for (int r = 0; r < row_count; ++r) {
      if (out.size() > kPiece) pass_on(out);
      const ui::CellLook look = column_count > 0 ? look_at(r, 0) : c.list->cell_look(r, 0);
      out += r ? ",\"" : "\"";
      out += mark_name(look.rule, look.bold, look.italic);
      out += '"';
    }
  }
  out += "],\"status\":" + json_text(c.status);
  if (const ScreenshotHost* host = impl_->modals) {
    out += ",\"boxes\":[";
    bool first_box = true;
    for (const auto& m : host->shown()) {
      out += std::string(first_box ? "" : ",") + "{\"kind\":" + json_text(m.kind) + ",\"caption\":" + json_text(m.caption) +
             ",\"text\":" + json_text(m.text) + ",\"buttons\":[";
      for (size_t i = 0; i < m.buttons.size(); ++i) out += std::string(i ? "," : "") + json_text(m.buttons[i]);
      out += "],\"answer\":" + json_text(m.answer) + "}";
      first_box = false;
    }
    out += "]";
  }
  out += "}\n";
  pass_on(out);
}

std::string own_format_type(const std::string& name) {
  // Format names compare without case; any other character than a letter or digit is ".XX".
  static const char* hex = "0123456789abcdef";
  std::string type = kOwnFormatPrefix;
  for (unsigned char c : name) {
    if (std::isalnum(c)) {
      type += static_cast<char>(std::tolower(c));
    } else {
      type += '.';
      type += hex[c >> 4];
      type += hex[c & 15];
    }
  }
  return type;
}

void set_outside_drop_handler(OutsideDropHandler handler) { outside_drop_handler() = std::move(handler); }

DragGesture run_drag_gesture(const DragOffer& offer) {
  DragGesture result;
  QWidget* source = QApplication::widgetAt(QCursor::pos());
  if (!source) source = QApplication::activeWindow();
  if (!source) return result;
  QPointer<QDrag> drag = new QDrag(source);
  drag->setMimeData(new OfferMime(offer));
  own_drop() = {};
  const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
  result.dropped = action != Qt::IgnoreAction;
  // Qt names the widget that took a drop of this process; another program's window has none.
  const bool taken_here = drag && drag->target();
  const Qt::KeyboardModifiers mods = QApplication::keyboardModifiers();
  if (mods & Qt::ShiftModifier) result.keys |= 0x4;
  if (mods & Qt::ControlModifier) result.keys |= 0x8;
  const OwnDrop place = std::exchange(own_drop(), {});
  result.target = place.view;
  result.row = place.row;
  result.tree_row = place.tree_row;
  if (!result.target) {
    if (QWidget* under = QApplication::widgetAt(QCursor::pos())) {
      for (Frame::Impl* f : live_frames())
        if (f->shown.view && (under == f->list->viewport() || f->list->isAncestorOf(under)))
          result.target = f->shown.view->handle();
    }
  }
  result.outside = result.dropped && !result.target && !taken_here;
  return result;
}

void process_pending_events() {
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int run_event_loop() {
  const int status = QApplication::exec();
  // Frames whose deletion was still pending when the loop ended.
  for (Frame* f : std::exchange(disposed_frames(), {})) delete f;
  return status;
}

}  // namespace platform::qtui
