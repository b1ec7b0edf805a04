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
  // How often the frame was drawn from its content, and how many idle looks it took.
  static int drawings(Frame& frame);
  static int idle_looks(Frame& frame);
  // A second, slow click on the selected row opens its label's editor once the double-click
  // time has passed. Held, that time passes only when a test plays it out (true: a slow click
  // was waiting), so that no test's pace opens an editor.
  static void hold_label_edit_waits(bool held);
  static bool play_out_label_edit_wait(Frame& frame);
  // How many drags other programs have begun over this process's windows, as counted.
  static unsigned drag_entries();
};

}  // namespace platform::qtui
