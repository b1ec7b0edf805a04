// The plug-in frvaltroute: the alternate-route-selection folder below the External folder, one
// item per ARS traffic area with its three routes, cached per system, and the item menu that
// opens, creates and deletes areas through the dialog frvaltroutedlg.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <telvoidl/telvo.h>

#include "frvaltroute_classes.h"
#include "frvtools/service_calls.h"
#include "platform/com/runtime.h"
#include "platform/trace.h"
#include "ui/resources.h"

namespace frvaltroute {

using platform::com::HRESULT;

// Strings.
inline constexpr int IDS_FOLDER_NAME = 101;
inline constexpr int IDS_COL_AREA = 111;
inline constexpr int IDS_COL_ROUTE1 = 112;
inline constexpr int IDS_COL_ROUTE2 = 113;
inline constexpr int IDS_COL_ROUTE3 = 114;
inline constexpr int IDS_FOLDER_DESCRIPTION = 115;
inline constexpr int IDS_DELETE_CAPTION = 207;
inline constexpr int IDS_DELETE_TEXT = 208;  // %1!s! the area name
// Menus and their commands.
inline constexpr int IDM_ITEM = 209;
inline constexpr unsigned ID_ARS_NEW = 0x8012;
inline constexpr unsigned ID_ARS_PROPERTIES = 0x8013;
inline constexpr unsigned ID_ARS_DELETE = 0x8014;
// Icons.
inline constexpr int IDI_FOLDER = 204;
inline constexpr int IDI_FOLDER_OPEN = 205;
inline constexpr int IDI_AREA = 206;

// The text of one route in the list: empty without a rule, else the rule's name, else for
// "Replace" the access code and the number, for "Append" "a " before them, else the kind's text.
std::string RouteText(const vs_arsruleinfo_t* rule);

// One traffic area of the cache: id, name and the rule ids of routes 1 to 3 (0: none).
struct ArsAreaEntry {
  vs_lcrareaidinfo_t area;
  vs_id_t rules[3];
};

const platform::ui::ModuleResources& module_resources();
platform::TraceChannel trace_channel();
HRESULT CreateArsFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvaltroute
