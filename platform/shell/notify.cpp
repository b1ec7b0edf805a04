#include "platform/shell/notify.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace platform::shell {

namespace {

struct Hub {
  std::mutex lock;
  std::map<uint32_t, ChangeListener> listeners;
  uint32_t next = 1;
  platform::com::ComPtr<IShellFolder> desktop;
};

Hub& hub() {
  static Hub h;
  return h;
}

}  // namespace

uint32_t add_change_listener(ChangeListener listener) {
  Hub& h = hub();
  std::lock_guard<std::mutex> hold(h.lock);
  uint32_t cookie = h.next++;
  h.listeners.emplace(cookie, std::move(listener));
  return cookie;
}

bool remove_change_listener(uint32_t cookie) {
  Hub& h = hub();
  std::lock_guard<std::mutex> hold(h.lock);
  return h.listeners.erase(cookie) != 0;
}

void SHChangeNotify(int32_t event, uint32_t flags, const void* item1, const void* item2) {
  std::vector<ChangeListener> calls;
  {
    Hub& h = hub();
    std::lock_guard<std::mutex> hold(h.lock);
    for (const auto& [cookie, listener] : h.listeners) calls.push_back(listener);
  }
  // Called outside the lock so that a listener may notify, add or remove in turn.
  for (const auto& call : calls) call(event, flags, item1, item2);
}

HRESULT SHGetDesktopFolder(IShellFolder** out) {
  if (!out) return platform::com::E_POINTER;
  Hub& h = hub();
  std::lock_guard<std::mutex> hold(h.lock);
  *out = nullptr;
  if (!h.desktop) return platform::com::E_FAIL;
  *out = h.desktop.get();
  (*out)->AddRef();
  return platform::com::S_OK;
}

void set_desktop_folder(IShellFolder* desktop) {
  platform::com::ComPtr<IShellFolder> old;
  {
    Hub& h = hub();
    std::lock_guard<std::mutex> hold(h.lock);
    old = std::move(h.desktop);
    if (desktop) desktop->AddRef();
    h.desktop = platform::com::ComPtr<IShellFolder>::attach(desktop);
  }
  // `old` is released here, outside the lock.
}

}  // namespace platform::shell
