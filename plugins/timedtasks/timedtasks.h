// The plug-in frvtimedtasks: the folder "Time tasks" among a system's additional folders, a
// read-only report of the system clock and the programmed timed tasks in five sections. Its
// commands open the timed-task dialog on the fitting page and tenant, the system date/time
// dialog and the DDI-barring groups dialog.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frvtimedtasks_classes.h"
#include "platform/com/runtime.h"
#include "platform/trace.h"
#include "task_records.h"
#include "ui/resources.h"

namespace frvtimedtasks {

using platform::com::HRESULT;

// Strings.
inline constexpr int IDS_COL_TASK = 101, IDS_COL_TIME = 102, IDS_COL_FROM = 103, IDS_COL_TO = 104;
inline constexpr int IDS_DATETIME = 105, IDS_TRUNK = 106, IDS_NAME = 107, IDS_DESCRIPTION = 108;
inline constexpr int IDS_GROUP1 = 110, IDS_GROUP2 = 111, IDS_UP = 112, IDS_DOWN = 113;
inline constexpr int IDS_VARIANTS = 114, IDS_RESET = 119, IDS_RESET_TASK = 120;
inline constexpr int IDS_DDI = 121, IDS_BAR = 122, IDS_RELEASE = 123;
inline constexpr int IDS_TENANT = 126, IDS_TO_VARIANT = 127, IDS_NO_TASK = 128, IDS_OFFLINE = 129;
inline constexpr int IDS_UP_VARIANT = 130, IDS_DOWN_VARIANT = 131;
// Menus and their commands.
inline constexpr int IDM_ITEM_GROUPS = 203, IDM_ITEM = 204;
inline constexpr unsigned ID_GROUPS = 32768, ID_PROPERTIES = 32782;
inline constexpr int IDI_FOLDER = 1, IDI_FOLDER_OPEN = 2;

// The kind of a row: the section it belongs to, which decides its commands.
enum RowKind : uint32_t {
  kDateTime = 0,
  kTrunk = 1,
  kDdi = 2,
  kVariantTenant1 = 3,  // 3..6: the call variants of tenants 1..4
  kReset = 8,
};

// One row of the report: the four column texts and the kind.
struct TaskRow {
  std::string name, time, from, to;
  uint32_t kind = kDateTime;
  bool operator==(const TaskRow&) const = default;
};

// What the report is built from: the interface version, an offline system (no clock), tenant
// mode (features 88 and 89 on), the system clock (online) and the tasks as read.
struct ReportInput {
  unsigned long version = 0;
  bool offline = true;
  bool tenant_mode = false;
  int64_t clock = 0;
  frvtimedtaskdlg::ZtrgSequence tasks;
};

// The rows of the report in order (texts of the module's string table in the current language).
std::vector<TaskRow> BuildReport(const ReportInput& input);

// A heading row (name not empty, not indented, not a separator) and a separator row.
bool IsHeading(const TaskRow& row);
bool IsSeparator(const TaskRow& row);

const platform::ui::ModuleResources& module_resources();
platform::TraceChannel trace_channel();
HRESULT CreateZtrgFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvtimedtasks
