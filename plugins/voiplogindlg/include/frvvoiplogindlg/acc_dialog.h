// The SIP account dialog class FrvSipAccDialog: the property sheet of one SIP account of a
// provider with its General, Outgoing seizure and Incoming seizure pages. The provider folder
// hands it an account record and the provider's id, shows it and reads the stored record back.
#pragma once

#include <memory>

#include <telvoidl/telvo.h>

#include "ferovan/dialog_classes.h"
#include "platform/com/unknown.h"
#include "ui/resources.h"

namespace frvvoiplogindlg {

const platform::ui::ModuleResources& module_resources();

inline constexpr int IDS_SHEET_TITLE = 240;
inline constexpr int IDD_GENERAL = 245, IDD_OUTGOING = 246, IDD_INCOMING = 247;
// General page.
inline constexpr int IDC_NAME = 206, IDC_ACCOUNT_ID_LABEL = 266, IDC_ACCOUNT_ID = 242, IDC_DOMAIN = 252,
                     IDC_USER = 240, IDC_PASSWORD = 243, IDC_PASSWORD2 = 244, IDC_ACTIVE = 254, IDC_STATE = 265;
// Outgoing seizure page.
inline constexpr int IDC_EXPLICIT = 240, IDC_IMPLICIT = 241, IDC_EXPLICIT_TEXT = 249, IDC_SELECTION_CODE = 245,
                     IDC_IMPLICIT_TEXT = 250, IDC_NUMBERS = 247, IDC_NEW_NUMBER = 251, IDC_ADD = 232,
                     IDC_EDITED_NUMBER = 248, IDC_EDIT = 243, IDC_DELETE = 244;
// Incoming seizure page: entry k (0-8) in edit 240 + k, entry 9 in edit 239; the label 255 + k
// names call variant k beside edit 239 + k.
inline constexpr int IDC_VARIANT_EDIT0 = 239, IDC_VARIANT_LABEL0 = 255;

// Bits of the service's account check.
inline constexpr uint32_t kCheckNumberInvalid = 0x1, kCheckNumberUsed = 0x2, kCheckIncomingInvalid = 0x4,
                          kCheckNameUsed = 0x40000, kCheckNameInvalid = 0x80000;

class CSipAccSheet;

class CSipAccDialog final : public platform::com::ComObject<CSipAccDialog, Ferovan::IFrvSipAccDialog2> {
 public:
  CSipAccDialog();
  ~CSipAccDialog() override;
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv);
  static platform::com::HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

  // S_OK after OK (which ends the sheet only after a stored write), and after a Cancel that
  // followed a stored Apply; S_FALSE otherwise.
  platform::com::HRESULT DoModal(Ferovan::HWND owner) override;
  platform::com::HRESULT SetAccountInfo(const vs_sipaccountinfo_t* record, const vs_id_t* provider) override;
  platform::com::HRESULT GetAccountInfo(vs_sipaccountinfo_t** buffer) override;
  platform::com::HRESULT SetAccountInfo2(const vs_sipaccountinfo2_t* record, const vs_id_t* provider) override;
  platform::com::HRESULT GetAccountInfo2(vs_sipaccountinfo2_t** buffer) override;

 private:
  vs_sipaccountinfo2_t record_{};
  vs_id_t provider_{};
};

// The provider's record in the newest layout the server offers; throws a ComError.
vs_sipproviderinfo3_t ReadProviderRecord(const vs_id_t& id);
// The service's check of `account` in `context` (1 new, 2 change); false (shown) when the service
// failed. Without ITelvo10 nothing is checked.
bool CheckAccount(const vs_sipaccountinfo2_t& account, uint32_t context, vs_sipaccountinfocheck_t& out);

}  // namespace frvvoiplogindlg
