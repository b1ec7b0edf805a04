// The telephone-book plug-in frvdirectory: resource ids, the module's resources and its trace
// channel.
#pragma once

#include "frvdirectory_classes.h"
#include "platform/trace.h"
#include "ui/resources.h"

namespace frvdirectory {

inline constexpr int IDS_NAME = 101;
inline constexpr int IDS_DESCRIPTION = 102;
inline constexpr int IDS_COL_NAME = 103;  // 103 to 108, the six columns
inline constexpr int IDS_INTERNAL = 109;
inline constexpr int IDS_NO_DIAL_BY_NAME = 111;
inline constexpr int IDS_SHEET = 113;
inline constexpr int IDS_DELETE_ONE = 114;  // "%1!s!" the number, "%2!s!" the name
inline constexpr int IDS_DELETE_CAPTION = 115;
inline constexpr int IDS_NETWORKED = 116;
inline constexpr int IDS_DELETE_MANY = 32810;
inline constexpr int IDS_DELETED_OF = 286;        // "%1!d!" entries deleted of "%2!d!"
inline constexpr int IDS_DELETE_CANCELLED = 287;  // the same counts after Cancel
inline constexpr int IDI_FOLDER = 201;
inline constexpr int IDI_FOLDER_OPEN = 202;
inline constexpr int IDI_INTERNAL = 224;
inline constexpr int IDI_OTHER = 225;
inline constexpr int IDM_ITEM = 215;
inline constexpr int IDM_FOLDER = 216;
inline constexpr unsigned ID_DELETE = 32775;
inline constexpr unsigned ID_NEW = 32785;
inline constexpr unsigned ID_PROPERTIES = 32787;
inline constexpr unsigned ID_IMPORT = 32812;
inline constexpr unsigned ID_EXPORT = 32813;

const platform::ui::ModuleResources& module_resources();
platform::TraceChannel trace_channel();

}  // namespace frvdirectory
