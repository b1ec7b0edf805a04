// Private to qtui: the editor standing over a list row whose label is being edited.
#pragma once

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace platform::qtui {

// Enter ends the edit with the text typed, Escape without one; neither reaches the window's
// default button or Cancel, and every other key stays here too. An editor that `ends_when_left`
// also ends with its text when a click or Tab takes the focus elsewhere; a box the edit shows (a
// refused name) takes the focus for a while without ending it.
class LabelEditor : public QLineEdit {
 public:
  LabelEditor(QWidget* parent, bool ends_when_left, std::function<void(std::optional<std::string>)> on_end)
      : QLineEdit(parent), on_end_(std::move(on_end)), ends_when_left_(ends_when_left) {
    setObjectName(QStringLiteral("label-editor"));
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter: on_end_(text().toStdString()); break;
      case Qt::Key_Escape: on_end_(std::nullopt); break;
      default: QLineEdit::keyPressEvent(event);
    }
    event->accept();
  }
  void focusOutEvent(QFocusEvent* event) override {
    QLineEdit::focusOutEvent(event);
    if (ends_when_left_ && (event->reason() == Qt::MouseFocusReason || event->reason() == Qt::TabFocusReason))
      on_end_(text().toStdString());
  }

 private:
  std::function<void(std::optional<std::string>)> on_end_;
  bool ends_when_left_;
};

}  // namespace platform::qtui
