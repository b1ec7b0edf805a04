// The plug-in frvmutualbar: the folder "Group barring" below a system's groups, one row per
// barring group with an "X" in the column of every group it is barred against; Properties opens
// the group-barring dialog for all groups at once.
#pragma once

#include <cstdint>
#include <string>

#include <telvoidl/telvo.h>

#include "frvmutualbar_classes.h"
#include "platform/com/runtime.h"
#include "ui/resources.h"

namespace frvmutualbar {

inline constexpr int IDS_ITEM_NAME = 104;  // "Group barring %1!u!"
inline constexpr int IDS_COLUMN_GROUP_NO = 105;
inline constexpr int IDM_ITEM = 203;
inline constexpr unsigned ID_PROPERTIES = 32772;

// The text of column k (1..15) of a group's row: "X" where bit k of the mask is cleared.
std::string MarkText(const vs_ggainfo_t& group, int k);

const platform::ui::ModuleResources& module_resources();
platform::com::HRESULT CreateGgaFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvmutualbar
