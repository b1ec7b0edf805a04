/*
 * Translates a Qt key event into the key code and modifier bits that ui uses; the key and its
 * modifiers are mapped separately, and no state is kept.
 */
#include "input.h"

#include "ui/types.h"

namespace platform::qtui {

unsigned key_mods(Qt::KeyboardModifiers modifiers) {
  unsigned mods = 0;
  if (modifiers & Qt::ShiftModifier) mods |= ui::FSHIFT;
  if (modifiers & Qt::ControlModifier) mods |= ui::FCONTROL;
  if (modifiers & Qt::AltModifier) mods |= ui::FALT;
  return mods;
}

unsigned virtual_key(const QKeyEvent& key) {
  const int k = key.key();
  // Qt's codes for digits and capital letters equal the virtual key codes (A is 0x41 in both), so
  // they pass unchanged.
  if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z)) return static_cast<unsigned>(k);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return ui::VK_F1 + static_cast<unsigned>(k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return ui::VK_RETURN;
    case Qt::Key_Escape: return ui::VK_ESCAPE;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab; both give VK_TAB, so only key_mods tells the direction.
    case Qt::Key_Backtab: return ui::VK_TAB;
    case Qt::Key_Backspace: return ui::VK_BACK;
    case Qt::Key_Space: return ui::VK_SPACE;
    case Qt::Key_Delete: return ui::VK_DELETE;
    case Qt::Key_Insert: return ui::VK_INSERT;
    case Qt::Key_Left: return ui::VK_LEFT;
    case Qt::Key_Right: return ui::VK_RIGHT;
    case Qt::Key_Up: return ui::VK_UP;
    case Qt::Key_Down: return ui::VK_DOWN;
    case Qt::Key_Home: return ui::VK_HOME;
    case Qt::Key_End: return ui::VK_END;
    case Qt::Key_PageUp: return ui::VK_PRIOR;
    case Qt::Key_PageDown: return ui::VK_NEXT;
    // 0 means the key has no mapping here.
    default: return 0;
  }
}

}  // namespace platform::qtui
