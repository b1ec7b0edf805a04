#include "qt_clock.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <thread>
#include <vector>

#include "live_views.h"
#include "progress_window.h"
#include "ui/window.h"

namespace platform::qtui {

namespace {

bool g_road_cut = false;

std::vector<QtClock*>& clocks() {
  static std::vector<QtClock*> all;
  return all;
}

// While a sleep waits on the GUI thread, a person's input reaches only a progress window (its
// Cancel) and the box of a wait for a system; a window's own input would run the model's code
// inside the call that sleeps, and closing a window would take its view away from under it.
class SleepGate : public QObject {
 public:
  bool eventFilter(QObject* target, QEvent* event) override {
    const QEvent::Type t = event->type();
    if (!is_person_input(t) && t != QEvent::Close) return false;
    auto* w = qobject_cast<QWidget*>(target);
    if (!w) return false;  // the window system's side; its widget hears the event next
    const QWidget* top = w->window();
    const QString name = top ? top->objectName() : QString();
    if (name == QStringLiteral("progress-window") || name == QStringLiteral("system-wait")) return false;
    if (t == QEvent::Close) event->ignore();
    return true;
  }
};

}  // namespace

QtClock::QtClock() { clocks().push_back(this); }
QtClock::~QtClock() { std::erase(clocks(), this); }

void QtClock::cut_timer_road(bool cut) {
  g_road_cut = cut;
  for (QtClock* c : clocks()) c->arm();
}

bool QtClock::on_gui_thread() const { return qApp && QThread::currentThread() == qApp->thread(); }

void QtClock::set_timer(ui::Window& window, unsigned id, int ms) {
  if (!window.handle()) throw std::logic_error("a timer needs a created window");
  if (ms < 1) throw std::invalid_argument("a timer period is at least 1 ms");
  timers_.set(window.handle(), id, ms, now_ms());
  arm();
}

void QtClock::kill_timer(ui::Window& window, unsigned id) {
  timers_.kill(window.handle(), id);
  arm();
}

void QtClock::arm() {
  if (!on_gui_thread()) {
    // A timer set off the GUI thread is armed there.
    if (qApp)
      QMetaObject::invokeMethod(
          qApp, [this, alive = std::weak_ptr<int>(alive_)] { if (alive.lock()) arm(); }, Qt::QueuedConnection);
    return;
  }
  if (!qt_timer_) {
    qt_timer_ = std::make_unique<QTimer>();
    qt_timer_->setSingleShot(true);
    qt_timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(qt_timer_.get(), &QTimer::timeout, [this] { fire(); });
  }
  const std::optional<int64_t> due = timers_.next_due();
  if (!due || (g_road_cut && sleeping_ == 0)) {
    qt_timer_->stop();
    return;
  }
  const int64_t wait = std::max<int64_t>(*due - now_ms(), 0);
  qt_timer_->start(static_cast<int>(std::min<int64_t>(wait, 1 << 30)));
}

void QtClock::fire() {
  if (g_road_cut && sleeping_ == 0) return;
  if (progress_window_open() && sleeping_ == 0) {
    // The caller's work runs below a progress window or a wait: the timers fire after it.
    if (!waiting_for_work_) {
      waiting_for_work_ = true;
      after_progress_windows([this, alive = std::weak_ptr<int>(alive_)] {
        if (!alive.lock()) return;
        waiting_for_work_ = false;
        arm();
      });
    }
    return;
  }
  const int64_t now = now_ms();
  timers_.skip_missed(now);
  try {
    // Before each handler runs, the Qt timer is armed for the others: a box the handler shows
    // runs a modal loop, in which they fire on.
    timers_.fire_until(
        now, [this](int64_t) { arm(); }, [](ui::Handle window, unsigned) { redraw_after_timer(window); });
  } catch (const std::exception& e) {
    // Nothing may pass through Qt's event loop: the timer's handler failed, the window goes on.
    std::fprintf(stderr, "ui: a timer's handler failed: %s\n", e.what());
  }
  arm();
}

void QtClock::sleep(int ms) {
  ms = std::max(ms, 0);
  if (!on_gui_thread()) {
    if (!qApp) return SystemClock::sleep(ms);  // no drawing: the due timers fire while it waits
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));  // a job's own pause
    return;
  }
  ++sleeping_;
  hold_commands();
  SleepGate gate;
  qApp->installEventFilter(&gate);
  QEventLoop loop;
  QTimer end;
  end.setSingleShot(true);
  end.setTimerType(Qt::PreciseTimer);
  QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
  end.start(ms);
  arm();  // what falls due meanwhile fires
  loop.exec();
  qApp->removeEventFilter(&gate);
  release_commands();
  --sleeping_;
  arm();
}

}  // namespace platform::qtui
