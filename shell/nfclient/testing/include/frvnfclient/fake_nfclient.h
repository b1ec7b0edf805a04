// A fake change-notification client for the folders' tests: records the folder's calls (and
// answers them as scripted, S_OK otherwise) and fires a code or a long record at the registered
// folder. Register it with FakeClassRegistration under CLSID_FrvNfClient.
#pragma once

#include "frvnfclient/nfclient.h"
#include "frvtools/testing/scripted.h"

namespace frvtools::testing {

class FakeNfClient : public platform::com::ComObject<FakeNfClient, frvnfclient::IFrvNfClient>, public Scripted {
 public:
  HRESULT query(platform::com::REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<frvnfclient::IFrvNfClient>(this)}, riid, ppv);
  }
  platform::com::IUnknown* unknown() { return static_cast<frvnfclient::IFrvNfClient*>(this); }

  HRESULT FrvRegisterClient(platform::com::IUnknown* folder) override {
    HRESULT hr = answered(dispatch<&frvnfclient::IFrvNfClient::FrvRegisterClient>("FrvRegisterClient", 3, folder));
    if (platform::com::SUCCEEDED(hr)) folder_ = folder;
    return hr;
  }
  HRESULT FrvUnregisterClient() override {
    folder_ = nullptr;
    return answered(dispatch<&frvnfclient::IFrvNfClient::FrvUnregisterClient>("FrvUnregisterClient", 4));
  }
  HRESULT Reserved5() override { return platform::com::E_NOTIMPL; }
  HRESULT FrvSetProfileOn(vs_notificationprofile_t profile) override {
    HRESULT hr = answered(dispatch<&frvnfclient::IFrvNfClient::FrvSetProfileOn>("FrvSetProfileOn", 6, profile));
    if (platform::com::SUCCEEDED(hr)) profiles.push_back(profile);
    return hr;
  }

  // Calls the registered folder with `code`; E_UNEXPECTED when none is registered.
  HRESULT Fire(uint32_t code) {
    platform::com::ComPtr<Ferovan::IFrvNotificationHandler> handler;
    if (folder_) folder_->QueryInterface(Ferovan::IFrvNotificationHandler::iid, handler.put_void());
    return handler ? handler->OnNotify(code) : platform::com::E_UNEXPECTED;
  }
  // Calls the registered folder's IFrvNotificationHandler2 with `change`.
  HRESULT Fire(const vs_notification_long_arg_t& change) {
    platform::com::ComPtr<frvnfclient::IFrvNotificationHandler2> handler;
    if (folder_) folder_->QueryInterface(frvnfclient::IFrvNotificationHandler2::iid, handler.put_void());
    return handler ? handler->OnProfileNotification(&change) : platform::com::E_UNEXPECTED;
  }
  bool registered() const { return folder_ != nullptr; }

  std::vector<vs_notificationprofile_t> profiles;  // switched on, in order

 private:
  // Unscripted calls succeed.
  static HRESULT answered(HRESULT hr) { return hr == platform::com::E_NOTIMPL ? platform::com::S_OK : hr; }
  platform::com::IUnknown* folder_ = nullptr;  // not held, as the real client
};

}  // namespace frvtools::testing
