// Waiting for a telephone system without stopping the window: the wait runs on a thread of its
// own while the GUI thread's event loop keeps turning, so that windows draw, menus open and a
// box can say that the system is not answering, with a Cancel that ends the wait.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace platform::qtui {

// The box's caption and text, asked for when it is about to appear.
struct SystemWaitBox {
  std::string caption;
  std::string text;
};

// Runs `job` on a thread of its own and returns once it has returned. Meanwhile this thread's
// event loop turns: windows draw and menus open, a command chosen there waits until the job has
// ended (as under a progress window), and other input and closing are refused, so that no code
// of the window model runs inside the wait (the job never touches the model). Once it has lasted
// the box delay, a box made from `box` shows over the active window with a Cancel button, which
// calls `cancel` once (it must make the job end soon) and goes on waiting for the job. Off the
// GUI thread, without an application or inside another such wait, the job runs at once here.
void wait_for_system(const std::function<void()>& job, const std::function<void()>& cancel,
                     const std::function<SystemWaitBox()>& box);
// How long a wait runs before its box appears (1 s unless set; tests set it).
void set_system_wait_box_delay(std::chrono::milliseconds delay);
// Whether a wait is under way now.
bool system_wait_running();

}  // namespace platform::qtui
