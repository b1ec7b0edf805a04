// Another program on the same X display, for the tests of drags between the desktop and other
// programs: a small window that either starts a drag of local files when the pointer is pressed
// in it, as a file manager does, or takes what is dropped on it and writes each format it got.
//
//   drag_peer source X Y FILE...   a window at X,Y; a press in it drags the files (text/uri-list)
//   drag_peer mover X Y FILE...    the same, removing the files once the target has told it it
//                                  moved them, as a file manager does after a move
//   drag_peer hasty X Y FILE...    the same, removing the files as soon as its drag's end says
//                                  they moved (QDrag::exec answers Move), without waiting for what
//                                  the target did, as Qt's item views do
//   drag_peer bare X Y FILE...     the same files dragged by a program of the window system's
//                                  protocol alone (no toolkit), which asks a move while Shift is
//                                  held and removes the files once the target has told it it moved
//                                  them; it also prints "status <copy|move|none>" whenever the
//                                  target's answer to its moves changes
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

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

// How a source treats its files after the drop: kept, removed once the target told it they moved
// (its XdndFinished), or removed as soon as QDrag::exec answers Move.
enum class Removes { Never,
                     WhenTold,
                     WhenExecSaysMove };

class Peer : public QWidget {
 public:
  Peer(bool source, QList<QUrl> files, QString out, FinishWatch* watch = nullptr, Removes removes = Removes::Never)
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
    if (removes_ == Removes::WhenExecSaysMove && action == Qt::MoveAction)
      for (const QUrl& file : files_) QFile::remove(file.toLocalFile());
    // A drop some target took: its answer comes once it has done its work.
    if (watch_ && watch_->told.empty() && action != Qt::IgnoreAction) {
      QEventLoop wait;
      watch_->on_told = [&wait] { wait.quit(); };
      QTimer::singleShot(300000, &wait, &QEventLoop::quit);
      wait.exec();
      watch_->on_told = nullptr;
    }
    if (removes_ == Removes::WhenTold && watch_ && watch_->told == "move")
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
  Removes removes_;
  bool entered_ = false;
  bool accepted_ = false;
};

// The drag source of the window system's protocol alone, on its own connection: a window at
// (x, y); a press in it begins the drag of `files` (text/uri-list), carried to the window under the
// pointer that takes drags (XdndAware) while the button is held; the release drops it there when
// that window's last answer took it. Its moves ask a move while Shift is held, else a copy, and
// its action list offers both. It removes the files only once the target answered a move in its
// XdndFinished.
class BareSource {
 public:
  BareSource(int x, int y, std::vector<std::string> files) : files_(std::move(files)) {
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_)) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    root_ = screen->root;
    window_ = xcb_generate_id(c_);
    const uint32_t values[] = {screen->white_pixel, 1u,
                               XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                   XCB_EVENT_MASK_POINTER_MOTION};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, root_, static_cast<int16_t>(x), static_cast<int16_t>(y), 240,
                      160, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    for (const char* name : {"XdndAware", "XdndSelection", "XdndEnter", "XdndPosition", "XdndStatus", "XdndLeave",
                             "XdndDrop", "XdndFinished", "XdndActionCopy", "XdndActionMove", "XdndActionList",
                             "text/uri-list"})
      atoms_[name] = atom(c_, name);
    for (const std::string& f : files_) uris_ += QUrl::fromLocalFile(QString::fromStdString(f)).toEncoded().toStdString() + "\r\n";
    xcb_map_window(c_, window_);
    xcb_flush(c_);
  }
  ~BareSource() {
    if (c_) xcb_disconnect(c_);
  }

  int run() {
    if (!c_ || xcb_connection_has_error(c_)) return 1;
    bool shown = false;
    while (xcb_generic_event_t* event = xcb_wait_for_event(c_)) {
      const int type = event->response_type & 0x7f;
      std::optional<int> end;
      if (type == XCB_EXPOSE && !shown) {
        shown = true;
        say("shown");
      } else if (type == XCB_BUTTON_PRESS) {
        const auto* press = reinterpret_cast<xcb_button_press_event_t*>(event);
        time_ = press->time;
        xcb_set_selection_owner(c_, window_, atoms_["XdndSelection"], time_);
        const xcb_atom_t actions[] = {atoms_["XdndActionCopy"], atoms_["XdndActionMove"]};
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atoms_["XdndActionList"], XCB_ATOM_ATOM, 32, 2, actions);
        dragging_ = true;
        say("dragging");
      } else if (type == XCB_MOTION_NOTIFY && dragging_) {
        const auto* motion = reinterpret_cast<xcb_motion_notify_event_t*>(event);
        time_ = motion->time;
        moved(motion->root_x, motion->root_y, (motion->state & XCB_MOD_MASK_SHIFT) != 0);
      } else if (type == XCB_BUTTON_RELEASE && dragging_) {
        time_ = reinterpret_cast<xcb_button_release_event_t*>(event)->time;
        dragging_ = false;
        if (target_ && taken_) {
          send(target_, "XdndDrop", {window_, 0, time_, 0, 0});
          dropped_ = true;
        } else {
          if (target_) send(target_, "XdndLeave", {window_, 0, 0, 0, 0});
          say("ended none");
          end = 0;
        }
      } else if (type == XCB_SELECTION_REQUEST) {
        answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
      } else if (type == XCB_CLIENT_MESSAGE) {
        end = message(*reinterpret_cast<xcb_client_message_event_t*>(event));
      }
      std::free(event);
      xcb_flush(c_);
      if (end) return *end;
    }
    return 1;
  }

 private:
  void send(xcb_window_t to, const char* type, std::initializer_list<uint32_t> data) {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = to;
    m.type = atoms_[type];
    size_t i = 0;
    for (uint32_t d : data) m.data.data32[i++] = d;
    xcb_send_event(c_, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
  }
  bool aware(xcb_window_t w) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, atoms_["XdndAware"], XCB_ATOM_ATOM, 0, 1), nullptr);
    const bool is = reply && reply->type != XCB_NONE;
    std::free(reply);
    return is;
  }
  // The window under the root point that takes drags, or none.
  xcb_window_t target_at(int16_t x, int16_t y) {
    xcb_window_t at = root_;
    for (int depth = 0; depth < 8; ++depth) {
      xcb_translate_coordinates_reply_t* t =
          xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, root_, at, x, y), nullptr);
      const xcb_window_t child = t ? t->child : XCB_NONE;
      std::free(t);
      if (child == XCB_NONE || child == window_) return XCB_NONE;
      if (aware(child)) return child;
      at = child;
    }
    return XCB_NONE;
  }
  void moved(int16_t x, int16_t y, bool shift) {
    const xcb_window_t target = target_at(x, y);
    if (target != target_) {
      if (target_) send(target_, "XdndLeave", {window_, 0, 0, 0, 0});
      target_ = target;
      taken_ = false;
      waiting_ = false;
      if (target_) send(target_, "XdndEnter", {window_, 5u << 24, atoms_["text/uri-list"], 0, 0});
    }
    if (!target_) return;
    position_ = {window_, 0, (static_cast<uint32_t>(x) << 16) | static_cast<uint16_t>(y), time_,
                 atoms_[shift ? "XdndActionMove" : "XdndActionCopy"]};
    if (!waiting_)
      send_position();
    else
      pending_ = true;
  }
  void send_position() {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = target_;
    m.type = atoms_["XdndPosition"];
    for (size_t i = 0; i < 5; ++i) m.data.data32[i] = position_[i];
    xcb_send_event(c_, 0, target_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    waiting_ = true;
    pending_ = false;
  }
  std::string action_name(bool taken, xcb_atom_t action) {
    return !taken ? "none" : action == atoms_["XdndActionMove"] ? "move"
                         : action == atoms_["XdndActionCopy"]   ? "copy"
                                                                : "other";
  }
  std::optional<int> message(const xcb_client_message_event_t& m) {
    if (m.type == atoms_["XdndStatus"] && m.data.data32[0] == target_) {
      waiting_ = false;
      taken_ = m.data.data32[1] & 1;
      const std::string status = action_name(taken_, m.data.data32[4]);
      if (taken_ && !accepted_) say("accepted");
      accepted_ = accepted_ || taken_;
      if (status != status_) say(("status " + status).c_str());
      status_ = status;
      if (pending_ && dragging_) send_position();
    } else if (m.type == atoms_["XdndFinished"] && dropped_) {
      const std::string told = action_name(m.data.data32[1] & 1, m.data.data32[2]);
      say(("told " + told).c_str());
      if (told == "move")
        for (const std::string& f : files_) std::remove(f.c_str());
      say(("ended " + told).c_str());
      return 0;
    }
    return std::nullopt;
  }
  void answer(const xcb_selection_request_event_t& r) {
    xcb_selection_notify_event_t n{};
    n.response_type = XCB_SELECTION_NOTIFY;
    n.requestor = r.requestor;
    n.selection = r.selection;
    n.target = r.target;
    n.time = r.time;
    n.property = XCB_NONE;
    if (r.target == atoms_["text/uri-list"]) {
      const xcb_atom_t property = r.property ? r.property : r.target;
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, r.target, 8,
                          static_cast<uint32_t>(uris_.size()), uris_.data());
      n.property = property;
    }
    xcb_send_event(c_, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
  }

  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = XCB_NONE, window_ = XCB_NONE, target_ = XCB_NONE;
  std::map<std::string, xcb_atom_t> atoms_;
  std::vector<std::string> files_;
  std::string uris_, status_;
  std::array<uint32_t, 5> position_{};
  xcb_timestamp_t time_ = XCB_CURRENT_TIME;
  bool dragging_ = false, waiting_ = false, pending_ = false, taken_ = false, accepted_ = false, dropped_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  static const char kUsageText[] =
      "usage: drag_peer source|mover|hasty|bare X Y FILE... | drag_peer target X Y OUT\n";
  if (const std::optional<int> end = platform::answer_usage(argc, argv, "drag_peer", kUsageText)) return *end;
  const std::string mode = argc >= 2 ? argv[1] : "";
  const Removes removes = mode == "mover" ? Removes::WhenTold : mode == "hasty" ? Removes::WhenExecSaysMove
                                                                                : Removes::Never;
  const bool source = mode == "source" || mode == "mover" || mode == "hasty";
  if (argc < 5 || (!source && mode != "target" && mode != "bare")) {
    std::fputs(kUsageText, stderr);
    return 2;
  }
  if (mode == "bare") return BareSource(std::atoi(argv[2]), std::atoi(argv[3]), {argv + 4, argv + argc}).run();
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
