// The hardware plug-in frvhardware: class ids, resource ids and the module's resources, shared
// by the root folder, the frame sheet and the frame setup wizard.
#pragma once

#include "frvhardware_classes.h"
#include "platform/com/runtime.h"
#include "platform/trace.h"
#include "ui/resources.h"

namespace frvhardware {

// The hardware root folder, listed below every system under RootFolders as "Hardware", has
// CLSID_OstivaConfigureHardware of the module's class table (frvhardware_classes.h).

// Strings.
inline constexpr int IDS_APP_TITLE = 57344;
inline constexpr int IDS_COL_TYPE = 102;
inline constexpr int IDS_FRAME_N = 103;  // "Frame %1!u!"
inline constexpr int IDS_COL_FRAME = 106;
inline constexpr int IDS_COL_MODULES = 112;
inline constexpr int IDS_COL_FLOOR = 113;
inline constexpr int IDS_COL_TOWER = 114;
inline constexpr int IDS_COL_STATUS = 115;
inline constexpr int IDS_NAME = 122;
inline constexpr int IDS_DESCRIPTION = 123;
inline constexpr int IDS_PROPERTIES_OF = 124;
inline constexpr int IDS_MORE_THAN_ONE_TYPE = 125;
inline constexpr int IDS_DELETE_ONE = 126;
inline constexpr int IDS_DELETE_MANY = 127;
inline constexpr int IDS_WIZARD_CAPTION = 128;
inline constexpr int IDS_N_MODULES = 129;
inline constexpr int IDS_ONE_MODULE = 137;  // the same for one module
inline constexpr int IDS_N_FRAMES_SELECTED = 130;
inline constexpr int IDS_TYPE_TITLE = 131;
inline constexpr int IDS_TYPE_SUBTITLE = 132;
inline constexpr int IDS_NUMBER_TITLE = 133;
inline constexpr int IDS_NUMBER_SUBTITLE = 134;
inline constexpr int IDS_KFGR_PROBLEM = 60001;
inline constexpr int IDS_DELETE_MANY_CAPTION = 274;
inline constexpr int IDS_DELETE_ONE_CAPTION = 377;

// Menus and their commands (template ids, base 0x8000).
inline constexpr int IDM_FOLDER_BACKGROUND = 109;
inline constexpr int IDM_FRAME_ITEMS = 111;
inline constexpr unsigned ID_DELETE = 32777;
inline constexpr unsigned ID_PROPERTIES = 32778;
inline constexpr unsigned ID_NEW_FRAME = 32781;
inline constexpr unsigned ID_EXPLORE = 32786;
inline constexpr unsigned ID_OPEN = 32787;

// Icons (the wizard's two pictures are icon resources too).
inline constexpr int IDI_FRAME = 178;
inline constexpr int IDI_FRAME_OPEN = 181;
inline constexpr int IDI_FRAME_PAGE = 212;
inline constexpr int IDB_WATERMARK = 139;
inline constexpr int IDB_HEADER = 145;

// Dialog templates and their controls.
inline constexpr int IDD_FRAME_GENERAL = 120;
inline constexpr int IDD_CONTROL_SECTIONS = 409;
inline constexpr int IDD_WIZ_INTRO = 116;
inline constexpr int IDD_WIZ_NUMBER = 143;
inline constexpr int IDD_WIZ_TYPE = 117;
inline constexpr int IDD_WIZ_COMPLETION = 119;

inline constexpr int IDC_ICON = 254;
inline constexpr int IDC_NAME = 149;
inline constexpr int IDC_TYPE = 142;
inline constexpr int IDC_CONTENT = 147;
inline constexpr int IDC_SERNO1 = 192;
inline constexpr int IDC_SERNO2 = 204;
inline constexpr int IDC_RACK = 110;
inline constexpr int IDC_RACK_SPIN = 138;
inline constexpr int IDC_FLOOR = 118;
inline constexpr int IDC_FLOOR_SPIN = 141;
inline constexpr int IDC_LOCKED = 144;
inline constexpr int IDC_STA1_FROM = 334;
inline constexpr int IDC_STA1_TO = 347;
inline constexpr int IDC_STA2_FROM = 353;
inline constexpr int IDC_STA2_TO = 360;
inline constexpr int IDC_STA3_FROM = 364;
inline constexpr int IDC_STA3_TO = 368;
inline constexpr int IDC_SWITCH = 407;
inline constexpr int IDC_WIZ_TITLE = 193;
inline constexpr int IDC_FRAME_NUMBER = 179;
inline constexpr int IDC_FRAME_TYPE = 176;

// The module's resources (strings, menus, icons, dialogs in en, de and fr).
const platform::ui::ModuleResources& module_resources();

// The trace channel "frvhardware" every part of the module writes to.
platform::TraceChannel trace_channel();

}  // namespace frvhardware
