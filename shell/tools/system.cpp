// The current system: a process-wide set system under the session lock and a per-thread stack
// of pushed systems. Every entry owns one reference.
#include "frvtools/system.h"
#include "frvtools/test_support.h"

#include <atomic>
#include <vector>

#include "session_state.h"

using namespace platform::com;
using systems::ISystem;
using systems::SYSTEMINFO;

namespace frvtools::detail {

struct PushedSystem {
  FrvSystemToken token;
  ComPtr<ISystem> system;
  // The system's id once asked: a system keeps its id for its life, and every call of a folder
  // pushes the folder's system again, so the id is asked of the system once, not per call.
  bool id_known = false;
  GUID id{};
};

namespace {

// Kept for the life of the process on purpose: no system is released from a static destructor.
struct ProcessState {
  std::recursive_mutex lock;
  ComPtr<ISystem> set_system;
  std::atomic<FrvSystemToken> next_token{1};
};

ProcessState& state() {
  static ProcessState* s = new ProcessState;
  return *s;
}

// Each thread (one per view window) brackets its own calls; threads never see each other's
// pushes.
thread_local std::vector<PushedSystem> t_stack;

}  // namespace

std::recursive_mutex& session_lock() { return state().lock; }

void release_current_systems() {
  ComPtr<ISystem> old;
  std::vector<PushedSystem> entries;
  {
    std::lock_guard g(session_lock());
    old = std::move(state().set_system);
    entries.swap(t_stack);
  }
  // the references go outside the lock
}

}  // namespace frvtools::detail

using frvtools::detail::session_lock;
using frvtools::detail::state;
using frvtools::detail::t_stack;
using frvtools::detail::PushedSystem;

HRESULT FrvSetCurrentSystem(ISystem* system) {
  ComPtr<ISystem> previous;
  {
    std::lock_guard g(session_lock());
    auto& s = state();
    if (s.set_system.get() == system) return S_OK;
    if (system) system->AddRef();
    previous = std::move(s.set_system);
    s.set_system = ComPtr<ISystem>::attach(system);
  }
  return S_OK;
}

HRESULT FrvPushSystem(ISystem* system, FrvSystemToken* token) {
  std::vector<PushedSystem>& stack = t_stack;  // one look-up of the thread's stack
  if (!system) return E_POINTER;
  system->AddRef();
  FrvSystemToken t = state().next_token.fetch_add(1);
  PushedSystem entry{t, ComPtr<ISystem>::attach(system)};
  // The nearest entry holding the same system (alive through it) lends its id, if known: the
  // entries of one system learn it together.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it)
    if (it->system.get() == system) {
      entry.id_known = it->id_known;
      entry.id = it->id;
      break;
    }
  stack.push_back(std::move(entry));
  if (token) *token = t;
  return S_OK;
}

HRESULT FrvPopSystem() {
  std::vector<PushedSystem>& stack = t_stack;  // one look-up of the thread's stack
  if (stack.empty()) return E_FAIL;
  ComPtr<ISystem> gone = std::move(stack.back().system);
  stack.pop_back();
  return S_OK;
}

HRESULT FrvPopSystem(FrvSystemToken token) {
  std::vector<PushedSystem>& stack = t_stack;  // one look-up of the thread's stack
  for (auto it = stack.end(); it != stack.begin();) {
    --it;
    if (it->token == token) {
      ComPtr<ISystem> gone = std::move(it->system);
      stack.erase(it);
      return S_OK;
    }
  }
  return E_FAIL;
}

HRESULT FrvGetCurrentSystem(ISystem** out) {
  std::vector<PushedSystem>& stack = t_stack;  // one look-up of the thread's stack
  if (!out) return E_POINTER;
  ISystem* current = nullptr;
  if (!stack.empty()) {
    current = stack.back().system.get();
    current->AddRef();
  } else {
    std::lock_guard g(session_lock());
    current = state().set_system.get();
    if (!current) return E_FAIL;
    current->AddRef();
  }
  *out = current;
  return S_OK;
}

namespace {

ComPtr<ISystem> current_or_throw() {
  ComPtr<ISystem> system;
  if (FAILED(FrvGetCurrentSystem(system.put()))) throw ComError(E_FAIL);
  return system;
}

}  // namespace

HRESULT FrvGetCurrentSystemId(GUID& id) {
  std::vector<PushedSystem>& stack = t_stack;  // one look-up of the thread's stack
  if (!stack.empty()) {
    PushedSystem& top = stack.back();
    if (!top.id_known) {
      SYSTEMINFO info{};
      if (HRESULT hr = top.system->GetSystemInfo(&info); FAILED(hr)) return hr;
      // Every entry of this system learns it, the long-lived ones (an object's own push) too.
      for (PushedSystem& e : stack)
        if (e.system.get() == top.system.get()) {
          e.id = info.id;
          e.id_known = true;
        }
    }
    id = top.id;
    return S_OK;
  }
  ComPtr<ISystem> system;
  if (FAILED(FrvGetCurrentSystem(system.put()))) return E_FAIL;
  SYSTEMINFO info{};
  HRESULT hr = system->GetSystemInfo(&info);
  if (FAILED(hr)) return hr;
  id = info.id;
  return S_OK;
}

bool FrvIsOffline() {
  ComPtr<ISystem> system = current_or_throw();
  return check(system->IsOfflineSystem()) == S_OK;
}

HRESULT FrvIsLoggedIn() { return check(current_or_throw()->IsConnected(1, 0)); }

namespace frvtools::testing {
void reset_current_systems() { frvtools::detail::release_current_systems(); }
}  // namespace frvtools::testing
