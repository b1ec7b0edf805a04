// The feature overview's property-sheet handler and its "Advanced" page: the system's numbered
// options as a list of check boxes, one word of 32 options below interface version 10, four
// words from version 10 on. Options a release no longer uses get no row.
#pragma once

#include <memory>
#include <vector>

#include "platform/com/runtime.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"

namespace frvfeatureview {

inline constexpr int IDD_OPTIONS = 107;
inline constexpr int IDC_OPTION_LIST = 202;
inline constexpr int IDC_OBSOLETE_4_TITLE = 203;
inline constexpr int IDC_OBSOLETE_4 = 204;
inline constexpr int IDS_OPTION = 105;

const platform::ui::ModuleResources& module_resources();

// The option numbers (from 1) that get a row for interface version `version`, in order.
std::vector<int> OptionRows(platform::com::ULONG version);

// The page as the handler adds it (the system current when it is made is the page's).
std::unique_ptr<platform::ui::PropertyPage> MakeOptionsPage();

// The handler's class factory (CLSID_AdtSheet).
platform::com::HRESULT CreateAdtSheet(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvfeatureview
