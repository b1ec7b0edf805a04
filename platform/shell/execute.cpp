#include "platform/shell/execute.h"

#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/shell/desktop.h"

namespace platform::shell {

namespace {

struct State {
  std::mutex lock;
  ExecuteHandler handler;
  std::map<uint32_t, NamespaceWindow> windows;
  uint32_t next = 1;
};

State& state() {
  static State s;
  return s;
}

bool verb_is(const char* verb, const char* name) { return verb && std::strcmp(verb, name) == 0; }

}  // namespace

void set_execute_handler(ExecuteHandler handler) {
  std::lock_guard<std::mutex> hold(state().lock);
  state().handler = std::move(handler);
}

bool ShellExecuteExA(SHELLEXECUTEINFOA* info) {
  if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOA)) return false;
  info->hInstApp = SE_ERR_NOASSOC;
  const bool open = !info->lpVerb || !*info->lpVerb || verb_is(info->lpVerb, "open");
  const bool explore = verb_is(info->lpVerb, "explore");
  if (!(info->fMask & SEE_MASK_IDLIST) || !info->lpIDList || (!open && !explore)) return false;
  ExecuteHandler handler;
  {
    std::lock_guard<std::mutex> hold(state().lock);
    handler = state().handler;
  }
  if (!handler) return false;
  // The handler runs outside the lock: it opens windows, which register themselves.
  if (platform::com::FAILED(handler(info->hwnd, static_cast<LPCITEMIDLIST>(info->lpIDList), explore))) {
    info->hInstApp = SE_ERR_ACCESSDENIED;
    return false;
  }
  info->hInstApp = SE_OK;
  return true;
}

uint32_t add_namespace_window(NamespaceWindow window) {
  std::lock_guard<std::mutex> hold(state().lock);
  const uint32_t cookie = state().next++;
  state().windows.emplace(cookie, std::move(window));
  return cookie;
}

bool remove_namespace_window(uint32_t cookie) {
  std::lock_guard<std::mutex> hold(state().lock);
  return state().windows.erase(cookie) != 0;
}

size_t namespace_window_count() {
  std::lock_guard<std::mutex> hold(state().lock);
  return state().windows.size();
}

size_t close_namespace_windows(bool force, const std::function<bool(const std::string&)>& filter) {
  std::vector<std::pair<uint32_t, NamespaceWindow>> copy;
  {
    std::lock_guard<std::mutex> hold(state().lock);
    copy.assign(state().windows.begin(), state().windows.end());
  }
  size_t closed = 0;
  for (auto& [cookie, window] : copy) {
    {
      // A window removed by an earlier one's closing is not asked again.
      std::lock_guard<std::mutex> hold(state().lock);
      if (!state().windows.count(cookie)) continue;
    }
    if (filter && !filter(window.title ? window.title() : std::string())) continue;
    if (window.close && window.close(force)) ++closed;
  }
  return closed;
}

}  // namespace platform::shell
