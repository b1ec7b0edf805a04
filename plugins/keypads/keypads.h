// The plug-in frvkeypads: the attendant-keypad folder below every system, one row per keypad,
// whose Properties and Setup open the attendant-keypad dialog and whose Delete keeps a group's
// master keypad while its tenant still has other grouped or standby keypads.
#pragma once

#include "frvkeypads_classes.h"
#include "platform/com/runtime.h"
#include "platform/trace.h"
#include "ui/resources.h"

namespace frvkeypads {

inline constexpr int IDS_FOLDER_NAME = 101;
inline constexpr int IDS_FOLDER_DESCRIPTION = 102;
inline constexpr int IDS_ITEM_NAME = 104;
inline constexpr int IDS_ACTIVE = 118;
inline constexpr int IDS_INACTIVE = 119;
inline constexpr int IDS_MASTER = 123;
inline constexpr int IDS_NOT_DELETED = 124;
inline constexpr int IDS_CONFIRM_ONE_CAPTION = 270;
inline constexpr int IDS_CONFIRM_MANY_CAPTION = 276;
inline constexpr int IDS_MASTER_CAPTION = 277;
inline constexpr int IDS_MASTER_IN_USE = 32776;
inline constexpr int IDS_CONFIRM_ONE = 32778;
inline constexpr int IDS_CONFIRM_MANY = 32779;
inline constexpr int IDM_FOLDER = 202;
inline constexpr int IDM_ITEM = 203;
inline constexpr int IDI_FOLDER = 202, IDI_FOLDER_OPEN = 203, IDI_KEYPAD = 208;
inline constexpr unsigned ID_FOLDER_SETUP = 32773;
inline constexpr unsigned ID_EXPLORE = 32774, ID_OPEN = 32775, ID_SETUP = 32776, ID_PROPERTIES = 32777;
inline constexpr unsigned ID_DELETE = 32781;

const platform::ui::ModuleResources& module_resources();
platform::TraceChannel trace_channel();
platform::com::HRESULT CreateVTelFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvkeypads
