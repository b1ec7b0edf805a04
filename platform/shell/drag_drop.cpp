#include "platform/shell/drag_drop.h"

#include <map>
#include <mutex>
#include <utility>

#include "ui/window.h"

namespace platform::shell {

namespace {

using platform::com::ComPtr;
using platform::com::E_INVALIDARG;
using platform::com::E_POINTER;
using platform::com::S_OK;

struct State {
  std::mutex lock;
  std::map<HWND, ComPtr<IDropTarget>> targets;
  DragLoop loop;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

HRESULT RegisterDragDrop(HWND window, IDropTarget* target) {
  if (!target) return E_INVALIDARG;
  if (!platform::ui::is_window(window)) return DRAGDROP_E_INVALIDHWND;
  std::lock_guard<std::mutex> hold(state().lock);
  auto& slot = state().targets[window];
  if (slot) return DRAGDROP_E_ALREADYREGISTERED;
  target->AddRef();
  slot = ComPtr<IDropTarget>::attach(target);
  return S_OK;
}

HRESULT RevokeDragDrop(HWND window) {
  ComPtr<IDropTarget> old;  // released outside the lock
  std::lock_guard<std::mutex> hold(state().lock);
  auto it = state().targets.find(window);
  if (it == state().targets.end()) return DRAGDROP_E_NOTREGISTERED;
  old = std::move(it->second);
  state().targets.erase(it);
  return S_OK;
}

ComPtr<IDropTarget> drop_target_of(HWND window) {
  std::lock_guard<std::mutex> hold(state().lock);
  auto it = state().targets.find(window);
  return it == state().targets.end() ? ComPtr<IDropTarget>() : it->second;
}

void set_drag_loop(DragLoop loop) {
  std::lock_guard<std::mutex> hold(state().lock);
  state().loop = std::move(loop);
}

HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD allowed, DWORD* effect) {
  if (!effect) return E_POINTER;
  *effect = DROPEFFECT_NONE;
  if (!data || !source || (allowed & ~DROPEFFECT_SCROLL) == 0) return E_INVALIDARG;
  DragLoop loop;
  {
    std::lock_guard<std::mutex> hold(state().lock);
    loop = state().loop;
  }
  if (!loop) return DRAGDROP_S_CANCEL;
  HRESULT hr = loop(data, source, allowed, effect);
  *effect &= allowed;
  if (hr != DRAGDROP_S_DROP) *effect = DROPEFFECT_NONE;
  return hr;
}

HRESULT run_drag(IDataObject* data, IDropSource* source, DWORD allowed, IDropTarget* target, DWORD key_state,
                 POINTL point, DWORD* effect) {
  if (!effect) return E_POINTER;
  *effect = DROPEFFECT_NONE;
  if (!data || !source) return E_INVALIDARG;
  const DWORD held = key_state | MK_LBUTTON, released = key_state & ~(MK_LBUTTON | MK_RBUTTON);
  if (source->QueryContinueDrag(false, held) == DRAGDROP_S_CANCEL) return DRAGDROP_S_CANCEL;
  DWORD chosen = DROPEFFECT_NONE;
  if (target) {
    chosen = allowed;
    if (platform::com::FAILED(target->DragEnter(data, held, point, &chosen))) chosen = DROPEFFECT_NONE;
    chosen &= allowed;
    source->GiveFeedback(chosen);
    chosen = allowed;
    if (platform::com::FAILED(target->DragOver(held, point, &chosen))) chosen = DROPEFFECT_NONE;
    chosen &= allowed;
    source->GiveFeedback(chosen);
  }
  const HRESULT end = source->QueryContinueDrag(false, released);
  if (end != DRAGDROP_S_DROP || !target || chosen == DROPEFFECT_NONE) {
    if (target) target->DragLeave();
    return DRAGDROP_S_CANCEL;
  }
  DWORD dropped = chosen;
  if (platform::com::FAILED(target->Drop(data, released, point, &dropped))) return DRAGDROP_S_CANCEL;
  *effect = dropped & allowed;
  return DRAGDROP_S_DROP;
}

DragLoop scripted_drag_loop(HWND target_window, DWORD key_state) {
  return [target_window, key_state](IDataObject* data, IDropSource* source, DWORD allowed, DWORD* effect) {
    ComPtr<IDropTarget> target = drop_target_of(target_window);
    return run_drag(data, source, allowed, target.get(), key_state, POINTL{}, effect);
  };
}

}  // namespace platform::shell
