// Tests' stand-in for a control's own context menu (an edit's Cut, Copy, Paste): the context-menu
// event that would open it is told to `on_menu` and taken, where Qt would open the widget's own
// menu (its default policy); under any other policy it goes on to the widget. The offscreen
// platform cannot end a process that built an edit's standard menu, so none is built.
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <functional>
#include <utility>

namespace platform::qtui::testing {

class OwnMenuProbe : public QObject {
 public:
  OwnMenuProbe(QWidget* widget, std::function<void()> on_menu) : QObject(widget), widget_(widget), on_menu_(std::move(on_menu)) {
    widget->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != widget_ || event->type() != QEvent::ContextMenu || widget_->contextMenuPolicy() != Qt::DefaultContextMenu)
      return QObject::eventFilter(watched, event);
    on_menu_();
    event->accept();
    return true;
  }

 private:
  QWidget* widget_;
  std::function<void()> on_menu_;
};

}  // namespace platform::qtui::testing
