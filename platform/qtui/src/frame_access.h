// Private to qtui: the widgets of a browser frame, for the driver that plays a person in tests.
#pragma once

#include <QMainWindow>
#include <QTreeView>
#include <QTreeWidget>

#include "qtui/frame.h"

namespace platform::qtui {

struct FrameAccess {
  static QMainWindow* window(Frame& frame);
  static QTreeWidget* tree(Frame& frame);
  static QTreeView* list(Frame& frame);
  // Runs the frame's idle look now, as its timer would.
  static void idle(Frame& frame);
};

}  // namespace platform::qtui
