#include "qtui/system_wait.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>

#include "progress_window.h"
#include "ui/standard_texts.h"

namespace platform::qtui {

namespace {

std::chrono::milliseconds g_box_delay{1000};
bool g_waiting = false;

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
  QEventLoop loop;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    job();
    done = true;
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
  });
  std::unique_ptr<QMessageBox> shown;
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
    shown->show();
  });
  later.start(g_box_delay);
  if (!done) loop.exec();
  worker.join();
  later.stop();
  if (shown) shown->hide();
  shown.reset();
  g_waiting = false;
  release_commands();
}

}  // namespace platform::qtui
