// Drag and drop inside this process: drop targets registered per window, and DoDragDrop, which
// runs the host's drag loop (the drawing host follows the pointer; tests script the drop).
#pragma once

#include <functional>

#include "platform/com/unknown.h"
#include "platform/shell/constants.h"
#include "platform/shell/data_object.h"

namespace platform::shell {

inline constexpr HRESULT DRAGDROP_E_NOTREGISTERED = platform::com::make_hresult(0x80040100);
inline constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = platform::com::make_hresult(0x80040101);
inline constexpr HRESULT DRAGDROP_E_INVALIDHWND = platform::com::make_hresult(0x80040102);

// Makes `target` the drop target of `window` (holds a reference). DRAGDROP_E_INVALIDHWND for a
// handle that names no window, DRAGDROP_E_ALREADYREGISTERED when the window has one.
HRESULT RegisterDragDrop(HWND window, IDropTarget* target);
// Forgets the window's target; DRAGDROP_E_NOTREGISTERED when it had none.
HRESULT RevokeDragDrop(HWND window);
// The target registered for `window`, or null.
platform::com::ComPtr<IDropTarget> drop_target_of(HWND window);

// The host's drag loop: carries one drag to its end and answers as DoDragDrop does.
using DragLoop = std::function<HRESULT(IDataObject* data, IDropSource* source, DWORD allowed, DWORD* effect)>;
// Installs the loop (an empty function removes it).
void set_drag_loop(DragLoop loop);

// Drags `data` with the effects `allowed`. DRAGDROP_S_DROP with the effect the target chose (a
// subset of `allowed`), or DRAGDROP_S_CANCEL with DROPEFFECT_NONE; without a drag loop every
// drag is cancelled. E_INVALIDARG for a null object or source, or no effect allowed.
HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD allowed, DWORD* effect);

// One drag the way every loop carries it: the source is asked to go on with the button held,
// the target (may be null: nothing under the pointer) is entered and dragged over, the source
// is asked again with the button released, and on DRAGDROP_S_DROP the target gets Drop (else
// DragLeave). `key_state` holds the modifier keys (MK_CONTROL, MK_SHIFT) during the drag.
HRESULT run_drag(IDataObject* data, IDropSource* source, DWORD allowed, IDropTarget* target, DWORD key_state,
                 POINTL point, DWORD* effect);

// A drag loop that drops every drag on the target registered for `target_window` (none: a drag
// over nothing) with the modifier keys `key_state`.
DragLoop scripted_drag_loop(HWND target_window, DWORD key_state);

}  // namespace platform::shell
