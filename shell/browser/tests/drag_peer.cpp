// Another program on the same X display, for the tests of drags between the desktop and other
// programs: a small window that either starts a drag of local files when the pointer is pressed
// in it, as a file manager does, or takes what is dropped on it and writes each format it got.
//
//   drag_peer source X Y FILE...   a window at X,Y; a press in it drags the files (text/uri-list)
//   drag_peer target X Y OUT       a window at X,Y; a drop on it writes OUT: per format a line
//                                  "<MIME type> <size>" and then the bytes in hex on one line
//
// It prints "shown" once its window is on the screen, "dragging" when its drag began, "accepted"
// the first time a target under the pointer would take its drag, "over" when a drag first entered
// its window, and at the end "ended <copy|move|link|none>" or
// "dropped"; then it ends. Every line is flushed at once: the test reads them as they come.
#include <QApplication>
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
#include <string>

#include "platform/usage.h"

namespace {

void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

class Peer : public QWidget {
 public:
  Peer(bool source, QList<QUrl> files, QString out) : source_(source), files_(std::move(files)), out_(std::move(out)) {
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
    say(action == Qt::CopyAction   ? "ended copy"
        : action == Qt::MoveAction ? "ended move"
        : action == Qt::LinkAction ? "ended link"
                                   : "ended none");
    QTimer::singleShot(0, qApp, &QApplication::quit);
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
    QTimer::singleShot(0, qApp, &QApplication::quit);
  }

 private:
  bool source_;
  QList<QUrl> files_;
  QString out_;
  bool entered_ = false;
  bool accepted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  static const char kUsageText[] = "usage: drag_peer source X Y FILE... | drag_peer target X Y OUT\n";
  if (const std::optional<int> end = platform::answer_usage(argc, argv, "drag_peer", kUsageText)) return *end;
  if (argc < 5 || (std::strcmp(argv[1], "source") != 0 && std::strcmp(argv[1], "target") != 0)) {
    std::fputs(kUsageText, stderr);
    return 2;
  }
  QApplication app(argc, argv);
  const bool source = std::strcmp(argv[1], "source") == 0;
  QList<QUrl> files;
  for (int i = 4; source && i < argc; ++i) files << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
  Peer peer(source, files, source ? QString() : QString::fromLocal8Bit(argv[4]));
  peer.move(std::atoi(argv[2]), std::atoi(argv[3]));
  peer.show();
  return app.exec();
}
