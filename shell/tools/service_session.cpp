// The standard service session of the library's own service calls.
#include "frvtools/service_session.h"

#include "frvtools/server_choice.h"
#include "frvtools/session.h"
#include "frvtools/telvo_for.h"

namespace com = platform::com;

namespace frvtools {

TelvoSession::TelvoSession(com::DWORD timeout) { open(timeout, nullptr); }

TelvoSession::TelvoSession(com::DWORD timeout, com::REFIID required) { open(timeout, &required); }

void TelvoSession::open(com::DWORD timeout, const com::IID* required) {
  as_com_error([] { FrvEnsureSystemConnection(); });
  com::IUnknown* unknown = nullptr;
  com::HRESULT hr =
      as_com_error([&] { return FrvCreateBestTelvo(com::IUnknown::iid, reinterpret_cast<void**>(&unknown)); });
  if (com::FAILED(hr)) throw FrvComError::from_thread(hr);
  void* p = nullptr;
  if (required) {
    hr = unknown->QueryInterface(*required, &p);
    if (com::FAILED(hr) || p == nullptr) {
      unknown->Release();
      throw FrvComError::from_thread(missing_interface(interface_name(*required)));
    }
    static_cast<com::IUnknown*>(p)->Release();
    p = nullptr;
  }
  hr = unknown->QueryInterface(telvo::ITelvo::iid, &p);
  unknown->Release();
  // A server without the service interface cannot be asked anything.
  if (com::FAILED(hr) || p == nullptr) throw com::ComError(com::E_POINTER);
  telvo_ = static_cast<telvo::ITelvo*>(p);
  try {
    com::check(as_com_error([&] { return FrvBeginTelvoSession(telvo_, timeout); }));
  } catch (...) {
    telvo_->Release();
    throw;
  }
  open_ = true;
}

TelvoSession::~TelvoSession() {
  if (open_) {
    try {
      FrvEndTelvoSession(telvo_);
    } catch (...) {
      // Ending after a failed call: the call's error is what the caller reports.
    }
  }
  telvo_->Release();
}

void TelvoSession::end() {
  if (!open_) return;
  open_ = false;
  com::check(as_com_error([&] { return FrvEndTelvoSession(telvo_); }));
}

}  // namespace frvtools
