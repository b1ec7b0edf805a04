// The small pieces every plug-in's service calls are made of: a session around one interface,
// the failure traced and shown at the user-facing edge, the current interface version, a
// task-memory answer taken over, and the four-byte object ids of the records.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include <telvoidl/telvo.h>
#include <telvoidl/telvo_interfaces.h>

#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"
#include "frvtools/telvo_for.h"
#include "platform/com/runtime.h"
#include "platform/trace.h"
#include "ui/host.h"
#include "ui/types.h"

namespace frvtools {

// ---- sessions

// Runs `body(I*)` in a session of its own on a server that answers interface I (the session
// names a missing interface before anything is opened), ends the session and answers what the
// body answers. Every failure, also an HRESULT thrown as an integer, is thrown as a ComError.
template <class I, class Body>
decltype(auto) with_session(Body&& body, platform::com::DWORD timeout = 0) {
  return as_com_error([&]() -> decltype(auto) {
    TelvoSession session(timeout, I::iid);
    auto server = session.as<I>();
    if constexpr (std::is_void_v<decltype(body(server.get()))>) {
      body(server.get());
      session.end();
    } else {
      decltype(auto) result = body(server.get());
      session.end();
      return result;
    }
  });
}

// The session's interface I; a server without it is thrown as FrvComError(E_NOINTERFACE) with an
// error object naming I.
template <class I>
platform::com::ComPtr<I> need_interface(const TelvoSession& session) {
  platform::com::ComPtr<I> p;
  check_call(TelvoFor<I>(session.telvo(), &p));
  return p;
}

// with_session under the wait cursor, for a call the person waits on in a dialog.
template <class I, class Body>
decltype(auto) with_session_waiting(Body&& body) {
  platform::ui::WaitCursor wait;
  return with_session<I>(body);
}

// ---- reporting

// The one catch body at the user-facing edge: the failure traced on `channel` at level 1 and
// shown over `owner`; answers its HRESULT.
inline platform::com::HRESULT report_failure(platform::TraceChannel channel, platform::ui::Handle owner,
                                             const platform::com::ComError& error) {
  platform::trace(channel, 1, "%s", error.what());
  FrvReportError(owner, error);
  return error.error();
}

// Runs `body` (an HRESULT thrown as an integer counts as a ComError, memory running out as
// E_OUTOFMEMORY); a failure is reported as report_failure does. True when the body went through
// (or what a bool body answered), false after a failure.
template <class Body>
bool reported(platform::TraceChannel channel, platform::ui::Handle owner, Body&& body) {
  try {
    if constexpr (std::is_same_v<decltype(body()), bool>) {
      return as_com_error(body);
    } else {
      as_com_error(body);
      return true;
    }
  } catch (const platform::com::ComError& e) {
    report_failure(channel, owner, e);
    return false;
  } catch (const std::bad_alloc&) {
    report_failure(channel, owner, platform::com::ComError(platform::com::E_OUTOFMEMORY));
    return false;
  }
}

// with_session under reported: true after a session whose body went through.
template <class I, class Body>
bool reported_session(platform::TraceChannel channel, platform::ui::Handle owner, Body&& body) {
  return reported(channel, owner, [&] { with_session<I>(body); });
}

// ---- the interface version

// The current system's interface version (0 when the system reports no release); every failure
// is thrown as a ComError (see FrvGetTelvoVersion).
inline platform::com::ULONG telvo_version() {
  platform::com::ULONG version = 0;
  check_call(as_com_error([&] { return FrvGetTelvoVersion(&version); }));
  return version;
}

// The same, `fallback` when it cannot be had.
inline platform::com::ULONG telvo_version_or(platform::com::ULONG fallback) {
  try {
    return telvo_version();
  } catch (const platform::com::ComError&) {
    return fallback;
  }
}

// ---- task-memory answers

// Owns a block of task memory the server handed out; frees it on every path. `out()` is the
// answer parameter of a call (a block held before is freed first); `get()` is the record, where
// a server that answered success without one gave an unexpected answer (or `if_null`).
template <class T>
class TaskBlock {
 public:
  TaskBlock() = default;
  explicit TaskBlock(T* block) : block_(block) {}
  TaskBlock(TaskBlock&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  TaskBlock& operator=(TaskBlock&& other) noexcept {
    if (this != &other) reset(std::exchange(other.block_, nullptr));
    return *this;
  }
  ~TaskBlock() { platform::com::CoTaskMemFree(block_); }

  T** out() {
    reset();
    return &block_;
  }
  const T& get(platform::com::HRESULT if_null = platform::com::E_UNEXPECTED) const {
    if (!block_) throw platform::com::ComError(if_null);
    return *block_;
  }
  // The block itself, null when the server answered none.
  T* ptr() const { return block_; }
  T* operator->() const { return block_; }
  T& operator*() const { return *block_; }
  explicit operator bool() const { return block_ != nullptr; }
  void reset(T* block = nullptr) {
    platform::com::CoTaskMemFree(block_);
    block_ = block;
  }

 private:
  T* block_ = nullptr;
};

template <class T>
TaskBlock<T> own_block(T* block) {
  return TaskBlock<T>(block);
}

// A copy of the record `block` the server answered; the block is freed. A null block is thrown
// as ComError(`if_null`).
template <class T>
T take_block(T* block, platform::com::HRESULT if_null = platform::com::E_POINTER) {
  TaskBlock<T> owned = own_block(block);
  if (!owned) throw platform::com::ComError(if_null);
  return *owned;
}

// The same after the call's result `hr`: a failure is thrown (with the server's error object)
// and the block freed either way. `answer` is read after the call that fills it.
template <class T>
T take_block(platform::com::HRESULT hr, T*& answer, platform::com::HRESULT if_null = platform::com::E_POINTER) {
  TaskBlock<T> owned = own_block(answer);
  check_call(hr);
  if (!owned) throw platform::com::ComError(if_null);
  return *owned;
}

// ---- object ids

// The four id bytes as one word in memory order (the form caches and items key by).
inline uint32_t id_value(const vs_id_t& id) {
  uint32_t v = 0;
  std::memcpy(&v, id.id, sizeof v);
  return v;
}

// The id whose bytes are `value` in memory order.
inline vs_id_t id_of(uint32_t value) {
  vs_id_t id{};
  std::memcpy(id.id, &value, sizeof value);
  return id;
}

// The four id bytes read most significant first (the order ids sort in).
inline uint32_t id_number(const vs_id_t& id) {
  const auto* b = reinterpret_cast<const unsigned char*>(id.id);
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
}

inline bool same_id(const vs_id_t& a, const vs_id_t& b) { return std::memcmp(a.id, b.id, sizeof a.id) == 0; }
inline bool id_is_zero(const vs_id_t& id) { return same_id(id, vs_id_t{}); }

}  // namespace frvtools
