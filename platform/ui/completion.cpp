#include "ui/completion.h"

#include <map>
#include <mutex>

#include "ui/window.h"

namespace platform::ui {

namespace {

std::mutex g_lock;

std::map<Handle, std::shared_ptr<Completion>>& completions() {
  static auto* map = new std::map<Handle, std::shared_ptr<Completion>>();  // outlives static windows
  return *map;
}

std::map<Handle, std::shared_ptr<const std::function<void(int)>>>& picks() {
  static auto* map = new std::map<Handle, std::shared_ptr<const std::function<void(int)>>>();
  return *map;
}

std::map<Handle, std::shared_ptr<const std::function<bool(unsigned)>>>& keys() {
  static auto* map = new std::map<Handle, std::shared_ptr<const std::function<bool(unsigned)>>>();
  return *map;
}

// Attaches `f` to `edit` in `map` in place of what was attached there; an empty `f` only takes
// that away. False where `edit` is no window. What was attached is released after the lock, as
// its end may call back here.
template <class F>
bool attach(std::map<Handle, std::shared_ptr<const F>>& map, Handle edit, F f) {
  std::shared_ptr<const F> previous;
  std::lock_guard<std::mutex> hold(g_lock);
  if (auto it = map.find(edit); it != map.end()) {
    previous = std::move(it->second);
    map.erase(it);
  }
  if (!f) return true;
  if (!is_window(edit)) return false;
  map[edit] = std::make_shared<const F>(std::move(f));
  return true;
}

// What is attached to `edit` in `map` (null: nothing), held so that it is called outside the lock.
template <class F>
std::shared_ptr<const F> attached(std::map<Handle, std::shared_ptr<const F>>& map, Handle edit) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = map.find(edit);
  return it == map.end() ? nullptr : it->second;
}

}  // namespace

bool set_popup_pick(Handle edit, std::function<void(int row)> pick) { return attach(picks(), edit, std::move(pick)); }

bool pick_popup_row(Handle edit, int row) {
  const auto pick = attached(picks(), edit);
  if (!pick) return false;
  (*pick)(row);  // outside the lock: the pick may change the edit's list and its own attachment
  return true;
}

bool set_popup_keys(Handle edit, std::function<bool(unsigned vk)> handler) { return attach(keys(), edit, std::move(handler)); }

bool press_popup_key(Handle edit, unsigned vk) {
  const auto handler = attached(keys(), edit);
  return handler && (*handler)(vk);  // outside the lock, as a pick
}

bool set_completion(Handle edit, std::shared_ptr<Completion> completion) {
  std::shared_ptr<Completion> previous;  // released after the lock
  std::lock_guard<std::mutex> hold(g_lock);
  if (!completion) {
    auto it = completions().find(edit);
    if (it != completions().end()) {
      previous = std::move(it->second);
      completions().erase(it);
    }
    return true;
  }
  if (!is_window(edit)) return false;
  auto& slot = completions()[edit];
  previous = std::move(slot);
  slot = std::move(completion);
  return true;
}

std::shared_ptr<Completion> completion_of(Handle edit) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = completions().find(edit);
  return it == completions().end() ? nullptr : it->second;
}

size_t completion_count() {
  std::lock_guard<std::mutex> hold(g_lock);
  return completions().size();
}

namespace detail {
void drop_completion(Handle window) {
  if (!window) return;
  set_completion(window, nullptr);
  set_popup_pick(window, {});
  set_popup_keys(window, {});
}
}  // namespace detail

}  // namespace platform::ui
