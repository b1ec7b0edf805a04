#include "qtui/system_wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "progress_window.h"
#include "ui/standard_texts.h"

namespace platform::qtui {

namespace {

std::chrono::milliseconds g_box_delay{1000};
bool g_waiting = false;

// Runs `give` for `window` after the events pending now, once no other window's box is over it
// (a box the work showed after the wait takes the keys first; the window's input comes when it
// has gone); nothing when the window has gone.
void deliver(QPointer<QWidget> window, std::function<void()> give) {
  QTimer::singleShot(0, qApp, [window, give = std::move(give)] {
    if (!window || !window->isVisible()) return;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == window || modal->isAncestorOf(window)) return give();
    // Once the box hides, the same again.
    class AfterBox : public QObject {
     public:
      AfterBox(QWidget* box, QPointer<QWidget> w, std::function<void()> g)
          : QObject(box), window_(std::move(w)), give_(std::move(g)) {
        box->installEventFilter(this);
      }
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Hide || done_) return false;
        done_ = true;
        deliver(window_, give_);
        deleteLater();
        return false;
      }

     private:
      QPointer<QWidget> window_;
      std::function<void()> give_;
      bool done_ = false;
    };
    new AfterBox(modal, window, give);
  });
}

// While a wait runs, a person reaches only the menus (a command chosen there waits for the wait's
// end), the box and a progress window's Cancel: a dialog's or window's own input would run the model's code inside the call
// that is waiting, and closing a window would take its view away from under it.
// A person's Cancel is kept, not lost: Escape pressed in a window, or a click on a button named
// Cancel, comes to it once the wait is over (the window's own code then runs outside the wait).
class WaitGate : public QObject {
 public:
  QPointer<QWidget> box;
  std::vector<QPointer<QWidget>> escaped;            // windows that were sent Escape
  std::vector<QPointer<QAbstractButton>> cancelled;  // Cancel buttons clicked
  bool eventFilter(QObject* target, QEvent* event) override {
    const bool refused = refuses(target, event);
    if (refused) keep_cancel(target, event);
    return refused;
  }
  // Hands each Cancel kept to its window, after the events pending now, as the person's own
  // input (a wait begun meanwhile keeps it again).
  void replay() {
    for (const QPointer<QWidget>& window : escaped)
      deliver(window, [window] {
        QWidget* focus = window->focusWidget();
        QWidget* to = focus && focus->isVisible() ? focus : window.data();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(to, &press);
        QApplication::sendEvent(to, &release);
      });
    for (const QPointer<QAbstractButton>& button : cancelled)
      deliver(button ? button->window() : nullptr, [button] {
        if (!button || !button->isVisible() || !button->isEnabled()) return;
        const QPointF at = QRectF(button->rect()).center();
        const QPointF global = button->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &press);
        QApplication::sendEvent(button, &release);
      });
  }

 private:
  void keep_cancel(QObject* target, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(target);
    if (!w) return;
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier || key->isAutoRepeat()) return;
      QWidget* window = w->window();
      for (const auto& kept : escaped)
        if (kept == window) return;
      escaped.emplace_back(window);
      return;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* button = qobject_cast<QAbstractButton*>(w);
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (!button || mouse->button() != Qt::LeftButton || !button->rect().contains(mouse->position().toPoint()))
        return;
      const QString cancel = QString::fromStdString(ui::standard_text(ui::StandardText::Cancel));
      if (QString(button->text()).remove(QLatin1Char('&')) != QString(cancel).remove(QLatin1Char('&'))) return;
      for (const auto& kept : cancelled)
        if (kept == button) return;
      cancelled.emplace_back(button);
    }
  }
  bool refuses(QObject* target, QEvent* event) {
    const QEvent::Type t = event->type();
    if (!is_person_input(t) && t != QEvent::Close) return false;
    auto* w = qobject_cast<QWidget*>(target);
    if (!w) return false;  // the window system's side; its widget hears the event next
    if (box && (w == box || box->isAncestorOf(w))) return false;
    // A progress window's Cancel only marks it for the work below it, which reads it once the
    // wait is over: a click on it while a call to the system is under way is not lost.
    if (const QWidget* top = w->window(); top && top->objectName() == QStringLiteral("progress-window") &&
                                          t != QEvent::Close)
      return false;
    // The menus are a person's during the wait, closing included: a menu whose entry was chosen
    // closes, with the menus that opened it. Any other window stays open.
    for (QWidget* p = w; p; p = p->parentWidget())
      if (qobject_cast<QMenu*>(p) || qobject_cast<QMenuBar*>(p)) return false;
    if (t == QEvent::Close) event->ignore();
    return true;
  }
};

}  // namespace

void set_system_wait_box_delay(std::chrono::milliseconds delay) { g_box_delay = delay; }

bool system_wait_running() { return g_waiting; }

void wait_for_system(const std::function<void()>& job, const std::function<void()>& cancel,
                     const std::function<SystemWaitBox()>& box) {
  if (!qApp || QThread::currentThread() != qApp->thread() || g_waiting) {
    job();
    return;
  }
  g_waiting = true;
  hold_commands();
  WaitGate gate;
  qApp->installEventFilter(&gate);
  QEventLoop loop;
  std::atomic<bool> done{false};
  std::exception_ptr failure;  // what the job threw, thrown again here once the wait is over
  std::thread worker([&] {
    try {
      job();
    } catch (...) {
      failure = std::current_exception();
    }
    done = true;
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
  });
  std::unique_ptr<QMessageBox> shown;
  QPointer<QWidget> was_active;  // the window that has the keys again once the box goes
  bool cancelled = false;
  QTimer later;
  later.setSingleShot(true);
  QObject::connect(&later, &QTimer::timeout, &loop, [&] {
    if (done) return;
    const SystemWaitBox texts = box ? box() : SystemWaitBox{};
    shown = std::make_unique<QMessageBox>(QMessageBox::Warning, QString::fromStdString(texts.caption),
                                          QString::fromStdString(texts.text), QMessageBox::NoButton,
                                          QApplication::activeWindow());
    shown->setObjectName(QStringLiteral("system-wait"));
    gate.box = shown.get();
    shown->setWindowModality(Qt::NonModal);  // the window's menus stay open to the person
    QPushButton* stop = shown->addButton(QString::fromStdString(ui::standard_text(ui::StandardText::Cancel)),
                                         QMessageBox::RejectRole);
    QObject::connect(stop, &QPushButton::clicked, &loop, [&, stop] {
      stop->setEnabled(false);
      if (!cancelled && cancel) {
        cancelled = true;
        cancel();
      }
    });
    // Its only button is its default, and the box takes the keys: Enter presses Cancel.
    shown->setDefaultButton(stop);
    was_active = QApplication::activeWindow();
    shown->show();
    shown->activateWindow();
    stop->setFocus(Qt::OtherFocusReason);
  });
  later.start(g_box_delay);
  if (!done) loop.exec();
  worker.join();
  later.stop();
  if (shown) {
    const bool had_keys = shown->isActiveWindow();
    shown->hide();
    if (had_keys && was_active && was_active->isVisible()) was_active->activateWindow();
  }
  shown.reset();
  qApp->removeEventFilter(&gate);
  g_waiting = false;
  release_commands();
  gate.replay();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace platform::qtui
