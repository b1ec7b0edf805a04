// The numbering-plan plug-in frvnumplan: resource ids and the folder's creation.
#pragma once

#include "platform/com/runtime.h"
#include "frvnumplan_classes.h"
#include "ui/resources.h"

namespace frvnumplan {

// Gives the module its resource accessor and the folder its creation function, and fixes the
// numeric ids of texts, icons, menus and commands. The column title ids double as sort selectors:
// CompareEntries and OrderKey switch on the same numbers, such as 101 for the number column, so a
// changed value has to be changed there too.
const platform::ui::ModuleResources& module_resources();
// Has the usual COM creation signature: outer is the controlling object when aggregating, riid
// names the wanted interface and ppv receives it.
platform::com::HRESULT CreateRpAllFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

// Column titles (the list's and the export's header).
inline constexpr int IDS_COL_RNR = 101, IDS_COL_CLP = 102, IDS_COL_EID = 103, IDS_COL_NAME = 104, IDS_COL_TYPE = 105,
                     IDS_COL_INTERF = 106, IDS_COL_FSA = 107, IDS_COL_STATE = 108, IDS_NAME = 110,
                     IDS_DESCRIPTION = 111, IDS_COL_PAR = 121, IDS_COL_AMT = 127, IDS_COL_NW = 128,
                     IDS_COL_FV = 129, IDS_EXPORT_TITLE = 136, IDS_COL_REF = 137, IDS_WRITE_FAILED = 140,
                     IDS_FILTER_TEXT = 141, IDS_FILTER_CSV = 142, IDS_FILTER_ALL = 143;
// Pieces of the type texts.
inline constexpr int IDS_KEY_ON = 113, IDS_TEAM_KEY_ON = 114, IDS_V24_OF = 115, IDS_MSN = 122,
                     IDS_SPECIAL_CALL_TO = 130, IDS_CALL_NO_TO = 131, IDS_VTEL_GROUPED = 132,
                     IDS_VTEL_STANDBY = 133, IDS_GROUP_SHORT = 134, IDS_ALL = 135, IDS_PARALLEL_CALL_NO = 138,
                     IDS_TO_SUBSCRIBER = 32839;
inline constexpr int IDI_FOLDER = 201, IDI_FOLDER_OPEN = 202, IDI_NUMBER = 203;
inline constexpr int IDM_BACKGROUND = 204, IDM_ITEMS = 205, IDM_ITEMS_NODELETE = 225;
// The values follow neither the order of the list nor a gapless run, and IDS_TO_SUBSCRIBER (32839)
// lies among them, so check all of them before choosing a new id.
inline constexpr unsigned ID_NEW = 32787, ID_FIX_WIN = 32790, ID_NEW_RNR = 32804, ID_SET_RNR = 32805,
                          ID_SET_FSA = 32806, ID_PRINT_SELECTED = 32809, ID_PRINT = 32788, ID_EXPORT = 32789, ID_EXPAND = 32842, ID_OPEN = 32794, ID_DELETE = 32796, ID_UNLOCK = 32807,
                          ID_LOCK = 32808, ID_ZBG = 32838, ID_PROPERTIES = 32843;

}  // namespace frvnumplan
