// The least-cost-routing dialog frvcheaproutedlg {a30713b6-06bd-11d3-ad86-00e02935d8c8}: a sheet
// with the providers (202), the traffic areas (204) and the times (205) of the system, and the
// new-time dialog (203). Every Add and Remove is written at once; the sheet only closes.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/dialog_classes.h"
#include "platform/com/unknown.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"

namespace frvcheaproutedlg {

using platform::com::HRESULT;

inline constexpr int IDS_CAPTION = 101;
inline constexpr int IDS_COL_NETWORK_CODE = 102;
inline constexpr int IDS_COL_PROVIDER = 103;
inline constexpr int IDS_COL_NUMBER = 104;
inline constexpr int IDS_COL_AREA = 105;
inline constexpr int IDS_COL_FROM = 106;
inline constexpr int IDS_COL_TIME_PROVIDER = 107;
inline constexpr int IDS_WEEKDAYS = 110;
inline constexpr int IDS_WEEKEND = 111;
inline constexpr int IDS_DEFAULT_PROVIDER = 113;

inline constexpr int IDD_PROVIDERS = 202;
inline constexpr int IDD_NEW_TIME = 203;
inline constexpr int IDD_AREAS = 204;
inline constexpr int IDD_TIMES = 205;

inline constexpr int IDC_ADD = 205;
inline constexpr int IDC_REMOVE = 208;
inline constexpr int IDC_PROV_CODE = 203;
inline constexpr int IDC_PROV_NAME = 204;
inline constexpr int IDC_PROV_LIST = 235;
inline constexpr int IDC_AREA_NUMBER = 211;
inline constexpr int IDC_AREA_NAME = 214;
inline constexpr int IDC_AREA_LIST = 236;
inline constexpr int IDC_TIME_AREA = 217;
inline constexpr int IDC_TIME_DAYS = 218;
inline constexpr int IDC_TIME_LIST = 219;
inline constexpr int IDC_NEW_AREA = 226;
inline constexpr int IDC_NEW_DAYS = 227;
inline constexpr int IDC_NEW_TIME = 220;
inline constexpr int IDC_NEW_PRIO1 = 221;
inline constexpr int IDC_NEW_PRIO2 = 222;
inline constexpr int IDC_NEW_PRIO3 = 223;

inline constexpr uint32_t kWeekdays = 0x1F;
inline constexpr uint32_t kWeekend = 0xE0;

const platform::ui::ModuleResources& module_resources();

// The traffic-area page's sort state: column 0 the numbers, 1 the area names.
struct AreaSort {
  int column = 0;
  bool ascending = true;
};
// Whether `a` goes before `b` under `sort`.
bool AreaBefore(const vs_lcrarearnrinfo_t& a, const vs_lcrarearnrinfo_t& b, const AreaSort& sort);

// The sheet: the provider table and the area-number list its pages show, and the service
// operations they call (each in a session of its own; a failure is shown over the sheet and its
// HRESULT returned).
class CLcrSheet final : public platform::ui::PropertySheet {
 public:
  CLcrSheet();

  HRESULT ReadProviders();
  HRESULT CreateProvider(const vs_lcrprovinfo_t& record);
  HRESULT DeleteProvider(const vs_lcrprovinfo_t& record);
  // True when a provider has the record's name and network code; its id is then written into it.
  bool FindProvider(vs_lcrprovinfo_t& record) const;
  HRESULT ReadAreas();
  HRESULT CreateAreaNumber(const vs_lcrarearnrinfo_t& record);
  // 0 when no listed record has the name and number; 1 after deleting it; else the failure.
  HRESULT RemoveAreaNumber(vs_lcrarearnrinfo_t record);

  // Providers by id, the ids' bytes compared in storage order.
  std::map<std::array<uint8_t, 4>, vs_lcrprovinfo_t> providers;
  std::vector<vs_lcrarearnrinfo_t> areas;
  AreaSort sort;

  void SortAreas();
};

class CLcrDialog final : public platform::com::ComObject<CLcrDialog, Ferovan::IFrvcheaproutedlg> {
 public:
  HRESULT query(platform::com::REFIID riid, void** ppv);
  static HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

  // Shows the sheet: S_OK after OK, S_FALSE otherwise. Service failures are shown inside.
  HRESULT DoModal(Ferovan::HWND owner) override;

 private:
  AreaSort sort_;  // kept for the dialog object's life
};

}  // namespace frvcheaproutedlg
