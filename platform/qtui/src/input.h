// Private to qtui: a person's keys as the window model names them.
#pragma once

#include <QKeyEvent>

namespace platform::qtui {

// FSHIFT | FCONTROL | FALT of Qt's modifiers.
unsigned key_mods(Qt::KeyboardModifiers modifiers);

// The virtual key of a pressed key: letters and digits as their upper-case character, the
// editing, moving and function keys by their VK_ names; 0 for a key the model has no name for.
unsigned virtual_key(const QKeyEvent& key);

}  // namespace platform::qtui
