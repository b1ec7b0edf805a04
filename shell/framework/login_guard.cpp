// The login guard of the framework.
#include "ferovan/login_guard.h"

#include "frvtools/session.h"
#include "frvtools/system.h"

using namespace platform::com;

CFrvLoginLogoutMultiSystemNsx::CFrvLoginLogoutMultiSystemNsx() {
  result_ = FrvGetCurrentSystem(system_.put());
  if (FAILED(result_)) {
    system_ = nullptr;
    return;
  }
  try {
    HRESULT offline = system_->IsOfflineSystem();
    if (offline == S_OK) return;
    if (FAILED(offline)) throw ComError(offline);
    systems::LOGININFO login{systems::LIF_OPTIONS | systems::LIF_ID, 3, 1};
    result_ = system_->Connect(static_cast<int32_t>(FrvGetCurrentExplorerWindow()), &login, nullptr);
    connected_here_ = result_ == S_OK;
  } catch (const ComError&) {
    result_ = E_UNEXPECTED;
  }
}

CFrvLoginLogoutMultiSystemNsx::~CFrvLoginLogoutMultiSystemNsx() {
  if (connected_here_ && system_) {
    system_->Disconnect(1);  // errors are of no use to anyone here
    connected_here_ = false;
  }
}

HRESULT CFrvLoginLogoutMultiSystemNsx::CheckConnected() {
  if (!system_) return E_UNEXPECTED;
  try {
    HRESULT offline = system_->IsOfflineSystem();
    if (offline == S_OK) return S_OK;
    if (FAILED(offline)) throw ComError(offline);
    return system_->IsConnected(1, 0);
  } catch (const ComError&) {
    result_ = E_FAIL;
    return E_FAIL;
  }
}

HRESULT CFrvLoginLogoutMultiSystemNsx::CheckOffline() {
  if (!system_) return E_UNEXPECTED;
  return system_->IsOfflineSystem();
}
