// Scripting and recording for the fakes: every call is recorded by name and slot, and handed
// to the handler scripted for its method, else answered with E_NOTIMPL.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/com/runtime.h"

namespace frvtools::testing {

using platform::com::HRESULT;

namespace detail {
template <class M>
struct handler_of;
template <class C, class... A>
struct handler_of<HRESULT (C::*)(A...)> {
  using type = std::function<HRESULT(A...)>;
};
// One distinct address per scripted method.
template <auto M>
const void* method_key() {
  static const char key = 0;
  return &key;
}
}  // namespace detail

struct RecordedCall {
  std::string name;
  unsigned slot;
};

class Scripted {
 public:
  // Scripts method M (a member pointer such as &ITelvo8::sessionperminfo_get): `f` receives the
  // call's arguments and returns its result. A later script replaces an earlier one.
  template <auto M, class F>
  void on(F&& f) {
    using H = typename detail::handler_of<decltype(M)>::type;
    // Not make_shared: its control block is a type of its own for every handler's lambda, which
    // costs each test source that scripts a fake a fifth of its compile time.
    std::shared_ptr<void> handler(new H(std::forward<F>(f)));
    std::lock_guard g(mutex_);
    handlers_[detail::method_key<M>()] = std::move(handler);
  }
  // Scripts method M to answer `hr` without touching its arguments.
  template <auto M>
  void answer(HRESULT hr) {
    on<M>([hr](auto&&...) { return hr; });
  }

  // The calls made so far, in order.
  std::vector<RecordedCall> calls() const {
    std::lock_guard g(mutex_);
    return calls_;
  }
  // How many calls of the method named `name` were made.
  size_t count(std::string_view name) const {
    std::lock_guard g(mutex_);
    size_t n = 0;
    for (const auto& c : calls_) n += c.name == name;
    return n;
  }
  void clear_calls() {
    std::lock_guard g(mutex_);
    calls_.clear();
  }

 protected:
  template <auto M, class... A>
  HRESULT dispatch(const char* name, unsigned slot, A... args) {
    using H = typename detail::handler_of<decltype(M)>::type;
    std::shared_ptr<void> handler;
    {
      std::lock_guard g(mutex_);
      calls_.push_back({name, slot});
      auto it = handlers_.find(detail::method_key<M>());
      if (it != handlers_.end()) handler = it->second;
    }
    if (!handler) return platform::com::E_NOTIMPL;
    return (*static_cast<H*>(handler.get()))(args...);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<RecordedCall> calls_;
  std::unordered_map<const void*, std::shared_ptr<void>> handlers_;
};

// A copy of `value` in task memory, as servers hand out their results (the receiver frees it
// with CoTaskMemFree); null when memory runs out.
template <class T>
T* task_new(const T& value) {
  void* block = platform::com::CoTaskMemAlloc(sizeof(T));
  return block ? new (block) T(value) : nullptr;
}

// Makes `description` the calling thread's error object (as a failing server or system does).
void set_thread_error(const char16_t* description, const char16_t* source = u"");

// Creates a fake with `args`, holding the first reference.
template <class T, class... Args>
platform::com::ComPtr<T> make_fake(Args&&... args) {
  T* p = new T(std::forward<Args>(args)...);
  p->AddRef();
  return platform::com::ComPtr<T>::attach(p);
}

// Makes CoCreateInstance of `clsid` hand out `instance` (asked for the requested interface)
// while the registration lives. Up to eight at a time.
class FakeClassRegistration {
 public:
  FakeClassRegistration(const platform::com::CLSID& clsid, platform::com::IUnknown* instance);
  ~FakeClassRegistration();
  FakeClassRegistration(const FakeClassRegistration&) = delete;
  FakeClassRegistration& operator=(const FakeClassRegistration&) = delete;

 private:
  int slot_;
};

}  // namespace frvtools::testing
