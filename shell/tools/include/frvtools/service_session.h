// The standard service session of the utilities library's own calls: make sure the current
// system can be reached, create and run its server class, and open a session on it; the
// session is ended and the server released when the object goes.
#pragma once

#include <telvoidl/telvo_interfaces.h>

#include "frvtools/error.h"
#include "platform/com/runtime.h"

namespace frvtools {

// Throws a failed service call's result together with the error object the server left on the
// thread, so that the report names the server's own description.
inline void check_call(platform::com::HRESULT hr) {
  if (platform::com::FAILED(hr)) throw FrvComError::from_thread(hr);
}

// Runs `f`, turning an HRESULT thrown as a bare integer into a ComError, so that callers catch
// one kind of service error.
template <class F>
decltype(auto) as_com_error(F&& f) {
  try {
    return f();
  } catch (platform::com::HRESULT hr) {
    throw platform::com::ComError(hr);
  }
}

class TelvoSession {
 public:
  // Throws a ComError when the system cannot be reached, the server cannot be created (with the
  // error object the class left on the thread), has no ITelvo (E_POINTER) or refuses the session.
  explicit TelvoSession(platform::com::DWORD timeout = 0);
  // The same for callers that need one interface of the server: when the server does not
  // answer `required`, a FrvComError(E_NOINTERFACE) whose error object names the interface is
  // thrown before any session is opened.
  TelvoSession(platform::com::DWORD timeout, platform::com::REFIID required);
  ~TelvoSession();
  TelvoSession(const TelvoSession&) = delete;
  TelvoSession& operator=(const TelvoSession&) = delete;

  telvo::ITelvo* telvo() const { return telvo_; }
  // The server's interface I with a reference the caller releases, or null when it has none.
  template <class I>
  I* query() const {
    void* p = nullptr;
    return platform::com::SUCCEEDED(telvo_->QueryInterface(I::iid, &p)) ? static_cast<I*>(p) : nullptr;
  }
  // The server's interface I, or null when it has none.
  template <class I>
  platform::com::ComPtr<I> as() const {
    platform::com::ComPtr<I> p;
    telvo_->QueryInterface(I::iid, p.put_void());
    return p;
  }
  // Ends the session now; a failure is thrown. The destructor ends it otherwise, quietly.
  void end();

 private:
  void open(platform::com::DWORD timeout, const platform::com::IID* required);

  telvo::ITelvo* telvo_ = nullptr;
  bool open_ = false;
};

}  // namespace frvtools
