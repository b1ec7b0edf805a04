// The framework's login guard: keeps the current system logged in for the lifetime of the
// object that contains it (sheets, pages, dialogs and folders that talk to an online system).
#pragma once

#include "platform/com/runtime.h"
#include "systems/interfaces.h"

// Keeps the current system logged in for the lifetime of the object that contains it. An
// online system is connected on construction (login id 1); what this object connected, and only
// that, is disconnected on destruction.
class CFrvLoginLogoutMultiSystemNsx {
 public:
  CFrvLoginLogoutMultiSystemNsx();
  virtual ~CFrvLoginLogoutMultiSystemNsx();
  CFrvLoginLogoutMultiSystemNsx(const CFrvLoginLogoutMultiSystemNsx&) = delete;
  CFrvLoginLogoutMultiSystemNsx& operator=(const CFrvLoginLogoutMultiSystemNsx&) = delete;

  // E_UNEXPECTED without a system; S_OK for an offline system; else IsConnected(1, 0).
  virtual platform::com::HRESULT CheckConnected();
  // E_UNEXPECTED without a system; else IsOfflineSystem (S_OK offline, S_FALSE online).
  // Callers take any result other than S_OK as "online".
  virtual platform::com::HRESULT CheckOffline();
  virtual platform::com::HRESULT Reserved3() { return platform::com::E_NOTIMPL; }
  virtual platform::com::HRESULT Reserved4() { return platform::com::S_OK; }
  // The result of taking the current system, then of the connect call.
  virtual platform::com::HRESULT GetLoginResult() { return result_; }

  systems::ISystem* LoginSystem() const { return system_.get(); }
  bool ConnectedHere() const { return connected_here_; }

 private:
  platform::com::ComPtr<systems::ISystem> system_;
  platform::com::HRESULT result_ = platform::com::S_OK;
  bool connected_here_ = false;
};
