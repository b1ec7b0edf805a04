// The drawing host's progress window (QtHost::progress).
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "ui/host.h"

namespace platform::qtui {

// The flags a caller gives a progress window (the others are accepted and have no effect here).
inline constexpr unsigned kProgressNoBar = 0x10;     // never shows a bar
inline constexpr unsigned kProgressMarquee = 0x20;   // a moving bar until a total is known
inline constexpr unsigned kProgressNoCancel = 0x40;  // no Cancel button; closing is refused

std::unique_ptr<ui::Progress> make_progress_window(std::string_view title, unsigned flags);

// Whether a progress window is open: the caller's work is still running below it.
bool progress_window_open();
// Runs `f` once the last progress window has gone (a person's command that was queued before
// the window came up must not run inside the work the window shows).
void after_progress_windows(std::function<void()> f);
// A person's commands wait from hold_commands to release_commands as they do under a progress
// window (a wait for a system below them is under way).
void hold_commands();
void release_commands();
// Whether a Qt event of this type (QEvent::Type) is a person's input: mouse, keys, wheel,
// touch, a context menu or a drop.
bool is_person_input(int type);

}  // namespace platform::qtui
