// The progress window: an application-modal window with the title, up to three lines of text, a
// bar once a total is known and a Cancel button. The caller works on the GUI thread and only
// polls, so every call on the window (a line, the progress, a poll of Cancel) first lets Qt
// deliver what is pending: the window is drawn, moves and sees its Cancel click. Input to every
// other window is refused meanwhile, so the caller's own commands cannot run inside its work.
#include "progress_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>
#include <vector>

#include "qtui/render.h"
#include "ui/resources.h"
#include "ui/standard_texts.h"

namespace platform::qtui {

// Painting, timers, resizing and closing are not input, so InputGate lets them through and windows
// behind the progress window are still drawn.
bool is_person_input(int type) {
  switch (static_cast<QEvent::Type>(type)) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

namespace {

constexpr int kLines = 3;

// Counts the progress windows open and the holds of hold_commands() together; commands wait while
// it is above 0.
int g_open_windows = 0;

// What after_progress_windows() was given while the count was above 0, in the order given.
std::vector<std::function<void()>>& waiting_for_close() {
  static std::vector<std::function<void()>> waiting;
  return waiting;
}
constexpr int kMinWidth = 360;

// Refuses a person's input to every widget outside the progress window while it pumps events.
class InputGate : public QObject {
 public:
  explicit InputGate(QWidget* window) : window_(window) {}
  // True drops the event for good; it is not delivered later. Input reaches the native QWindow
  // before Qt passes it on to a widget, so both kinds of target are checked. A target that is
  // neither, such as an action receiving its shortcut, is refused.
  bool eventFilter(QObject* target, QEvent* event) override {
    if (!is_person_input(event->type())) return false;
    auto* w = qobject_cast<QWidget*>(target);
    if (!w) {
      auto* wh = qobject_cast<QWindow*>(target);
      return !(wh && window_ && window_->windowHandle() == wh);
    }
    return !(window_ && (w == window_ || window_->isAncestorOf(w)));
  }

 private:
  // Becomes null if the window goes first; then all input is refused.
  QPointer<QWidget> window_;
};

QString cancel_text() { return QString::fromStdString(ui::standard_text(ui::StandardText::Cancel)); }

class ProgressDialog : public QDialog {
 public:
  bool may_cancel = true;
  bool* cancelled = nullptr;
  // Escape and the close button both end here. QDialog::reject() is not called, so the window
  // stays open until its owner is done; the wish to cancel is only noted for the next poll.
  void reject() override {
    if (may_cancel && cancelled) *cancelled = true;
  }
  void closeEvent(QCloseEvent* e) override {
    reject();
    e->ignore();
  }
};

// Cancel only raises cancelled_, which is never lowered again; the work stops when the caller
// polls cancelled() and acts on it.
class ProgressWindow : public ui::Progress {
 public:
  ProgressWindow(std::string_view title, unsigned flags) : flags_(flags) {
    // Counted before the first pump() below, so that a command arriving during it already waits.
    ++g_open_windows;
    dialog_.setWindowTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    dialog_.setWindowModality(Qt::ApplicationModal);
    dialog_.setObjectName(QStringLiteral("progress-window"));  // test drivers leave it to run
    dialog_.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog_.may_cancel = (flags & kProgressNoCancel) == 0;
    dialog_.cancelled = &cancelled_;
    auto* layout = new QVBoxLayout(&dialog_);
    for (int i = 0; i < kLines; ++i) {
      auto* label = new QLabel(&dialog_);
      label->setObjectName(QStringLiteral("line%1").arg(i + 1));
      label->setTextFormat(Qt::PlainText);
      // A line without text is hidden and takes no room in the layout; set_line() shows it.
      label->hide();
      layout->addWidget(label);
      lines_[static_cast<size_t>(i)] = label;
    }
    bar_ = new QProgressBar(&dialog_);
    bar_->setTextVisible(false);
    // kProgressNoBar wins over kProgressMarquee. A bar hidden here appears with the first total,
    // unless kProgressNoBar is set.
    if (flags & kProgressMarquee && !(flags & kProgressNoBar))
      bar_->setRange(0, 0);  // busy until a total arrives
    else
      bar_->hide();
    layout->addWidget(bar_);
    if (dialog_.may_cancel) {
      auto* row = new QHBoxLayout;
      row->addStretch();
      cancel_ = new QPushButton(cancel_text(), &dialog_);
      cancel_->setObjectName(QStringLiteral("cancel"));
      QObject::connect(cancel_, &QPushButton::clicked, &dialog_, [this] { cancelled_ = true; });
      row->addWidget(cancel_);
      layout->addLayout(row);
    }
    fit();
    dialog_.show();
    pump();
  }

  // The events run without the gate, and once the window is hidden, so what it covered can be
  // drawn. The window still counts as open during this; waiting commands are queued only by the
  // release at the end.
  ~ProgressWindow() override {
    dialog_.hide();
    QApplication::processEvents();
    release_commands();
  }

  // Lines are numbered from 1; another number changes no text but still lets events through.
  void set_line(int line, std::string_view text) override {
    if (line >= 1 && line <= kLines) {
      QLabel* label = lines_[static_cast<size_t>(line - 1)];
      label->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
      label->setVisible(!text.empty());
      fit();
    }
    pump();
  }

  // A total of 0 means unknown and leaves the bar as it is.
  void set_progress(uint64_t done, uint64_t total) override {
    if (total > 0 && !(flags_ & kProgressNoBar)) {
      // The bar counts in int: large totals are scaled down to keep their ratio.
      int shift = 0;
      while ((total >> shift) > 0x7FFFFFFFull) ++shift;
      // A total of 6,000,000,000 is halved twice to 1,500,000,000, which fits an int;
      // 3,000,000,000 done becomes 750,000,000, still half. A count beyond the total shows a full
      // bar.
      bar_->setRange(0, static_cast<int>(total >> shift));
      bar_->setValue(static_cast<int>(std::min(done, total) >> shift));
      if (bar_->isHidden()) {
        bar_->show();
        fit();
      }
    }
    pump();
  }

  // Events are delivered before the flag is read, so a click already pending is seen by this poll.
  bool cancelled() override {
    pump();
    if (cancelled_ && cancel_) cancel_->setEnabled(false);
    return cancelled_;
  }

  QDialog& dialog() { return dialog_; }
  QLabel* line(int i) const { return lines_[static_cast<size_t>(i)]; }
  QProgressBar* bar() const { return bar_; }
  QPushButton* cancel_button() const { return cancel_; }

 private:
  // Grows the window to its texts (never narrower than kMinWidth); it does not shrink while open.
  void fit() {
    // A hint of 200 gives 360; a text needing 500 widens the window to 500, and a shorter text
    // later leaves it there. Only the width is held so: the height follows the hint.
    const QSize hint = dialog_.sizeHint();
    const int w = std::max({hint.width(), kMinWidth, dialog_.isVisible() ? dialog_.width() : 0});
    dialog_.resize(w, std::max(hint.height(), dialog_.minimumSizeHint().height()));
  }

  // The filter sits on the application, so it sees the events of every widget in this thread, and
  // it is there only while events are processed: between calls nothing is refused.
  void pump() {
    InputGate gate(&dialog_);
    qApp->installEventFilter(&gate);
    QApplication::processEvents();
    qApp->removeEventFilter(&gate);
    if (cancelled_ && cancel_) cancel_->setEnabled(false);
  }

  unsigned flags_;
  // The labels, bar and button below are children of this dialog, which deletes them.
  ProgressDialog dialog_;
  std::array<QLabel*, kLines> lines_{};
  QProgressBar* bar_ = nullptr;
  // Stays null under kProgressNoCancel.
  QPushButton* cancel_ = nullptr;
  bool cancelled_ = false;
};

}  // namespace

std::unique_ptr<ui::Progress> make_progress_window(std::string_view title, unsigned flags) {
  return std::make_unique<ProgressWindow>(title, flags);
}

// Also true during a hold_commands() without a window.
bool progress_window_open() { return g_open_windows > 0; }

// Each call needs its own release_commands(), or the waiting commands never run.
void hold_commands() { ++g_open_windows; }

void release_commands() {
  // With two holds, the first release leaves 1 and runs nothing; the second reaches 0 and queues
  // all that waits. The list is emptied first, and the commands start from the event loop, not
  // inside the caller's work.
  if (--g_open_windows == 0)
    for (auto& f : std::exchange(waiting_for_close(), {})) QTimer::singleShot(0, qApp, std::move(f));
}

// Even with nothing open, `f` does not run within this call but from the event loop.
void after_progress_windows(std::function<void()> f) {
  if (g_open_windows > 0)
    waiting_for_close().push_back(std::move(f));
  else
    QTimer::singleShot(0, qApp, std::move(f));
}

Shot render_progress(ui::Progress& progress, ui::Lang lang, const std::string& png_path) {
  auto* window = dynamic_cast<ProgressWindow*>(&progress);
  if (!window) throw std::invalid_argument("not a progress window of the drawing host");
  QDialog& dialog = window->dialog();
  // Lets pending layout and drawing finish, so the sizes read below are the final ones.
  QApplication::processEvents();
  Shot shot;
  shot.module = "progress";
  shot.lang = lang;
  shot.width = dialog.width();
  shot.height = dialog.height();
  // Runs parallel to shot.controls: rects[i] belongs to controls[i].
  std::vector<QRect> rects;
  auto add = [&](int id, ui::Kind kind, QWidget* w, const QString& text, bool clipped) {
    ControlShot c;
    c.id = id;
    c.kind = kind;
    c.text = text.toStdString();
    const QRect r(w->mapTo(&dialog, QPoint(0, 0)), w->size());
    // QRect::right() is the last pixel inside, while ui::Rect ends one past it: left 10 and width
    // 50 give right() 59, stored as 60.
    c.rect = ui::Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    c.visible = w->isVisible();
    c.enabled = w->isEnabled();
    c.clipped = c.visible && (clipped || !dialog.rect().contains(r));
    if (c.visible)
      for (size_t i = 0; i < shot.controls.size(); ++i)
        if (shot.controls[i].visible && rects[i].intersects(r)) shot.overlaps.emplace_back(shot.controls[i].id, id);
    // Added only after the comparison above, so a control is never matched with itself and each
    // overlapping pair is reported once.
    rects.push_back(r);
    shot.controls.push_back(std::move(c));
  };
  for (int i = 0; i < kLines; ++i) {
    QLabel* label = window->line(i);
    const int need = label->fontMetrics().horizontalAdvance(label->text());
    // The lines take ids 1 to 3 and the bar 4.
    add(i + 1, ui::Kind::Static, label, label->text(), need > label->contentsRect().width());
  }
  add(4, ui::Kind::Progress, window->bar(), {}, false);
  if (QPushButton* b = window->cancel_button()) {
    // A caption 40 pixels wide needs a button of at least 48.
    const int need = b->fontMetrics().horizontalAdvance(b->text()) + 8;
    add(ui::IDCANCEL, ui::Kind::Button, b, b->text(), need > b->width());
  }
  const QImage picture = dialog.grab().toImage();
  // Stays true only when every pixel equals the top left one; the loops stop at the first that
  // differs.
  shot.blank = true;
  for (int y = 0; y < picture.height() && shot.blank; ++y)
    for (int x = 0; x < picture.width() && shot.blank; ++x) shot.blank = picture.pixel(x, y) == picture.pixel(0, 0);
  // An empty path skips the writing, and the measurements are still returned.
  if (!png_path.empty() && !picture.save(QString::fromStdString(png_path), "PNG"))
    throw std::runtime_error("cannot write " + png_path);
  return shot;
}

}  // namespace platform::qtui
