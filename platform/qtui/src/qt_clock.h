// The drawing host's clock: real time, with the window timers fired from Qt's event loop.
#pragma once

#include <memory>

#include "ui/clock.h"

class QTimer;

namespace platform::qtui {

// Timers are kept as every clock keeps them (ui::TimerTable) and fire from Qt's event loop, in
// the modal loops of boxes, dialogs and sheets too, at their periods; after each one the drawings
// of its window are brought in step with the model. While a progress window or a wait for a
// system is open, the caller's work runs below it: timers wait until it has gone, except inside
// a sleep, where they fire as in every clock. sleep() on the GUI thread lets the windows draw and
// a progress window take its Cancel, and holds a person's other input and commands until it
// ends; on another thread it only waits. Without an application it behaves as the system clock.
class QtClock : public ui::SystemClock {
 public:
  QtClock();
  ~QtClock() override;
  void sleep(int ms) override;
  void set_timer(ui::Window& window, unsigned id, int ms) override;
  void kill_timer(ui::Window& window, unsigned id) override;

  // For tests: the timers stop firing from the event loop (sleep still fires them), as a host
  // without this clock's road would.
  static void cut_timer_road(bool cut);

 private:
  void arm();   // (re)starts the Qt timer for the earliest due window timer
  void fire();  // delivers what is due
  bool on_gui_thread() const;

  std::unique_ptr<QTimer> qt_timer_;
  int sleeping_ = 0;
  bool waiting_for_work_ = false;                          // armed again once the progress windows have gone
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // for the calls queued to the GUI thread
};

}  // namespace platform::qtui
