// The general call-barring dialog frvbarringgeneraldlg {a3071437-06bd-11d3-ad86-00e02935d8c8}:
// a page per tenant with the trunk-line access permissions of attendant switching and a last page
// with the system features of call barring. Each page reads when it is first shown and writes
// only what changed.
#pragma once

#include <cstdint>

#include "ferovan/dialog_classes.h"
#include "platform/com/unknown.h"
#include "ui/resources.h"

namespace frvbarringgeneraldlg {

// Strings.
inline constexpr int IDS_TENANT_HEADER = 103;
inline constexpr int IDS_FEATURES_HEADER = 104;
inline constexpr int IDS_CAPTION = 105;
inline constexpr int IDS_GENERAL_PAGE = 171;
inline constexpr int IDS_TENANT_1 = 172;  // 172..175 "Tenant/division 1".."4"

// Tenant page 181 and features page 107.
inline constexpr int IDD_TENANT = 181;
inline constexpr int IDD_FEATURES = 107;
inline constexpr int IDC_ICON = 195;
inline constexpr int IDC_TENANT_HEADER = 194;
inline constexpr int IDC_FEATURES_HEADER = 193;
inline constexpr int IDC_ATTENDANT = 184;
// The lists of origin levels 1..7.
inline constexpr int kLevelLists[7] = {192, 191, 190, 189, 188, 187, 186};
inline constexpr int kFeatureBoxes[8] = {108, 109, 110, 111, 112, 113, 114, 115};
inline constexpr int IDI_PAGE = 202;

// The features of the boxes, in box order.
inline constexpr int kFeatures[8] = {5, 6, 7, 8, 9, 10, 11, 60};
// Tenant separation and per-tenant call distribution: four tenants when both are on.
inline constexpr int kTenantSeparation = 88;
inline constexpr int kPerTenantDistribution = 89;

const platform::ui::ModuleResources& module_resources();

class CWkAllgDialog final : public platform::com::ComObject<CWkAllgDialog, Ferovan::IFrvbarringgeneraldlg> {
 public:
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv);
  static platform::com::HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

  // Shows the sheet: S_OK after OK, and after a Cancel that followed an Apply that wrote;
  // S_FALSE otherwise.
  platform::com::HRESULT DoModal(Ferovan::HWND owner) override;
  // The number of tenants (0: ask the system) and the tenant whose page comes first.
  platform::com::HRESULT SetTenants(uint32_t count, uint32_t tenant) override;

 private:
  uint32_t count_ = 1;
  uint32_t first_ = 1;
};

}  // namespace frvbarringgeneraldlg
