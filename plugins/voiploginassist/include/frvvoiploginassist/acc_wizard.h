// The SIP account wizard class FrvSipAccWizard: creates a new SIP account of a provider through
// a welcome page, the general data, the account selection with the incoming number and a
// completion page whose Finish creates the account.
#pragma once

#include <telvoidl/telvo.h>

#include "ferovan/dialog_classes.h"
#include "platform/com/unknown.h"
#include "ui/resources.h"

namespace frvvoiploginassist {

const platform::ui::ModuleResources& module_resources();

inline constexpr int IDD_WELCOME = 243, IDD_DONE = 244, IDD_GENERAL = 245, IDD_SELECTION = 246;
inline constexpr int IDC_DIRECT_DIAL = 246;
inline constexpr int IDC_USER_LABEL = 255, IDC_PASSWORD_LABEL = 256, IDC_PASSWORD2_LABEL = 257, IDC_ID_LABEL = 254;

class CSipAccWizard final : public platform::com::ComObject<CSipAccWizard, Ferovan::IFrvSipAccWizard2> {
 public:
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv);
  static platform::com::HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

  // S_OK only when Finish created the account (GetAccountInfo2 then answers the server's
  // record); S_FALSE otherwise.
  platform::com::HRESULT DoModal(Ferovan::HWND owner, const vs_id_t* provider) override;
  platform::com::HRESULT GetAccountInfo(vs_sipaccountinfo_t** buffer) override;
  platform::com::HRESULT GetAccountInfo2(vs_sipaccountinfo2_t** buffer) override;

 private:
  vs_sipaccountinfo2_t record_{};
};

}  // namespace frvvoiploginassist
