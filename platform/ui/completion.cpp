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

}  // namespace

bool set_popup_pick(Handle edit, std::function<void(int row)> pick) {
  std::shared_ptr<const std::function<void(int)>> previous;  // released after the lock
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = picks().find(edit);
  if (it != picks().end()) {
    previous = std::move(it->second);
    picks().erase(it);
  }
  if (!pick) return true;
  if (!is_window(edit)) return false;
  picks()[edit] = std::make_shared<const std::function<void(int)>>(std::move(pick));
  return true;
}

bool pick_popup_row(Handle edit, int row) {
  std::shared_ptr<const std::function<void(int)>> pick;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = picks().find(edit);
    if (it == picks().end()) return false;
    pick = it->second;
  }
  (*pick)(row);  // outside the lock: the pick may change the edit's list and its own attachment
  return true;
}

bool set_popup_keys(Handle edit, std::function<bool(unsigned vk)> handler) {
  std::shared_ptr<const std::function<bool(unsigned)>> previous;  // released after the lock
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = keys().find(edit);
  if (it != keys().end()) {
    previous = std::move(it->second);
    keys().erase(it);
  }
  if (!handler) return true;
  if (!is_window(edit)) return false;
  keys()[edit] = std::make_shared<const std::function<bool(unsigned)>>(std::move(handler));
  return true;
}

bool press_popup_key(Handle edit, unsigned vk) {
  std::shared_ptr<const std::function<bool(unsigned)>> handler;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = keys().find(edit);
    if (it == keys().end()) return false;
    handler = it->second;
  }
  return (*handler)(vk);  // outside the lock, as a pick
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
