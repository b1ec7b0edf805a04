// The central-number dialog frvcentralnumsdlg: one page per tenant with its central internal call
// numbers and a page with the system's emergency numbers, eight numbers with their names each,
// written back on OK or Apply.
#pragma once

#include <array>
#include <string>

#include "platform/com/runtime.h"
#include "ui/resources.h"

namespace frvcentralnumsdlg {

// Strings.
inline constexpr int IDS_CAPTION = 101;
inline constexpr int IDS_EMERGENCY = 102;
inline constexpr int IDS_TENANT = 103;
inline constexpr int IDS_NOT_A_NUMBER = 106;
inline constexpr int IDS_NAME_WITHOUT_NUMBER = 107;
inline constexpr int IDS_TWICE = 108;
inline constexpr int IDS_NOT_TAKEN = 109;
inline constexpr int IDS_NO_TENANT = 110;
// The page: the call numbers of places 1 to 8 and their names.
inline constexpr int IDD_NUMBERS = 120;
inline constexpr int IDC_NUMBER_1 = 1001;
inline constexpr int IDC_NAME_1 = 1011;
inline constexpr int kPlaces = 8;
// What a number and a name hold: the record's four digits, the seventeen characters of a name the
// system keeps in its telephone book.
inline constexpr size_t kNumberLength = 4;
inline constexpr size_t kNameLength = 17;

const platform::ui::ModuleResources& module_resources();

platform::com::HRESULT CreateZRnrDialog(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvcentralnumsdlg
