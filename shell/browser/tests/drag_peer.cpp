// Another program on the same X display, for the tests of drags between the desktop and other
// programs: a small window that either starts a drag of local files when the pointer is pressed
// in it, as a file manager does, or takes what is dropped on it and writes each format it got.
//
//   drag_peer source X Y FILE...   a window at X,Y; a press in it drags the files (text/uri-list)
//   drag_peer mover X Y FILE...    the same, removing the files once the target has told it it
//                                  moved them, as a file manager does after a move
//   drag_peer target X Y OUT       a window at X,Y; a drop on it writes OUT: per format a line
//                                  "<MIME type> <size>" and then the bytes in hex on one line
//
// It prints "shown" once its window is on the screen, "dragging" when its drag began, "accepted"
// the first time a target under the pointer would take its drag, "over" when a drag first entered
// its window, "told <copy|move|link|none>" when the target that took the drop said what it did
// with it (its XdndFinished: none when it took nothing), and at the end
// "ended <copy|move|link|none>" or "dropped"; then it ends. Every line is flushed at once: the
// test reads them as they come.
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEventLoop>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include <xcb/xcb.h>

#include "platform/usage.h"

namespace {

void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

// What the program last sent the other window (a drag's leave or drop, a drop's answer) goes out
// now: a program that ends with it still unsent leaves the other program waiting on a drag that
// never ends there.
void send_what_is_left() {
  if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) xcb_flush(x11->connection());
}

// Ends the program once the event being handled is over (and what it sent has gone out).
void end_soon() {
  QTimer::singleShot(0, qApp, [] {
    send_what_is_left();
    QApplication::quit();
  });
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
  std::free(reply);
  return a;
}

// What the target that took a drop answers in its XdndFinished: whether it took it, and the
// action it carried out.
class FinishWatch : public QAbstractNativeEventFilter {
 public:
  FinishWatch() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return;
    finished_ = atom(c, "XdndFinished");
    copy_ = atom(c, "XdndActionCopy");
    move_ = atom(c, "XdndActionMove");
    link_ = atom(c, "XdndActionLink");
  }
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || !told.empty()) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    auto* client = reinterpret_cast<xcb_client_message_event_t*>(event);
    if (client->type != finished_) return false;
    const bool taken = client->data.data32[1] & 1;
    const xcb_atom_t action = client->data.data32[2];
    told = !taken ? "none" : action == copy_ ? "copy"
                         : action == move_   ? "move"
                         : action == link_   ? "link"
                                             : "none";
    say(("told " + told).c_str());
    if (on_told) on_told();
    return false;
  }
  std::string told;
  std::function<void()> on_told;

 private:
  xcb_atom_t finished_ = XCB_ATOM_NONE, copy_ = XCB_ATOM_NONE, move_ = XCB_ATOM_NONE, link_ = XCB_ATOM_NONE;
};

class Peer : public QWidget {
 public:
  Peer(bool source, QList<QUrl> files, QString out, FinishWatch* watch = nullptr, bool removes = false)
      : source_(source), files_(std::move(files)), out_(std::move(out)), watch_(watch), removes_(removes) {
    setWindowTitle(source ? QStringLiteral("drag source") : QStringLiteral("drop target"));
    setAcceptDrops(!source);
    setFixedSize(240, 160);
  }

 protected:
  void showEvent(QShowEvent*) override {
    QTimer::singleShot(0, this, [] { say("shown"); });
  }
  void mousePressEvent(QMouseEvent*) override {
    if (!source_) return;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setUrls(files_);
    drag->setMimeData(mime);
    // The cursor a person watches: the first time a target under it would take the drop.
    QObject::connect(drag, &QDrag::actionChanged, this, [this](Qt::DropAction action) {
      if (action != Qt::IgnoreAction && !accepted_) say("accepted");
      accepted_ = accepted_ || action != Qt::IgnoreAction;
    });
    say("dragging");
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    // A drop some target took: its answer comes once it has done its work.
    if (watch_ && watch_->told.empty() && action != Qt::IgnoreAction) {
      QEventLoop wait;
      watch_->on_told = [&wait] { wait.quit(); };
      QTimer::singleShot(300000, &wait, &QEventLoop::quit);
      wait.exec();
      watch_->on_told = nullptr;
    }
    if (removes_ && watch_ && watch_->told == "move")
      for (const QUrl& file : files_) QFile::remove(file.toLocalFile());
    send_what_is_left();
    say(action == Qt::CopyAction   ? "ended copy"
        : action == Qt::MoveAction ? "ended move"
        : action == Qt::LinkAction ? "ended link"
                                   : "ended none");
    end_soon();
  }
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (!entered_) say("over");
    entered_ = true;
    event->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
  void dropEvent(QDropEvent* event) override {
    QByteArray text;
    for (const QString& type : event->mimeData()->formats()) {
      const QByteArray bytes = event->mimeData()->data(type);
      text += type.toUtf8() + ' ' + QByteArray::number(bytes.size()) + '\n' + bytes.toHex() + '\n';
    }
    QFile file(out_ + QStringLiteral(".part"));
    const bool written = file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush();
    file.close();
    event->acceptProposedAction();
    if (written) QFile::rename(out_ + QStringLiteral(".part"), out_);
    say(written ? "dropped" : "not written");
    end_soon();
  }

 private:
  bool source_;
  QList<QUrl> files_;
  QString out_;
  FinishWatch* watch_;
  bool removes_;
  bool entered_ = false;
  bool accepted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  static const char kUsageText[] =
      "usage: drag_peer source X Y FILE... | drag_peer mover X Y FILE... | drag_peer target X Y OUT\n";
  if (const std::optional<int> end = platform::answer_usage(argc, argv, "drag_peer", kUsageText)) return *end;
  const bool removes = argc >= 2 && std::strcmp(argv[1], "mover") == 0;
  const bool source = removes || (argc >= 2 && std::strcmp(argv[1], "source") == 0);
  if (argc < 5 || (!source && std::strcmp(argv[1], "target") != 0)) {
    std::fputs(kUsageText, stderr);
    return 2;
  }
  QApplication app(argc, argv);
  FinishWatch watch;
  app.installNativeEventFilter(&watch);
  QList<QUrl> files;
  for (int i = 4; source && i < argc; ++i) files << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
  Peer peer(source, files, source ? QString() : QString::fromLocal8Bit(argv[4]), &watch, removes);
  peer.move(std::atoi(argv[2]), std::atoi(argv[3]));
  peer.show();
  return app.exec();
}
