// The plug-in frvgeneraldata: the read-only general-data folder below every system (customer,
// system, module-version and, online, TCP/IP data in groups), whose Properties opens the root
// module's system-information dialog.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <telvoidl/telvo.h>

#include "frvgeneraldata_classes.h"
#include "platform/com/runtime.h"
#include "platform/trace.h"
#include "ui/resources.h"

namespace frvgeneraldata {

using platform::com::HRESULT;

// Strings of the module's resource table.
inline constexpr int IDS_COLUMN_LABEL = 101;
inline constexpr int IDS_COLUMN_VALUE = 102;
inline constexpr int IDS_FOLDER_NAME = 104;
inline constexpr int IDS_FOLDER_DESCRIPTION = 105;
inline constexpr int IDS_CUSTOMER_NAME = 106;
inline constexpr int IDS_STREET = 107;
inline constexpr int IDS_CITY = 108;
inline constexpr int IDS_TELEPHONE = 109;
inline constexpr int IDS_CUSTOMER_NO = 110;
inline constexpr int IDS_BRANCH_NO = 111;
inline constexpr int IDS_SYSTEM_TYPE = 112;
inline constexpr int IDS_SERIAL_NO = 113;
inline constexpr int IDS_RELEASE = 115;
inline constexpr int IDS_VERSION_DETAILS = 117;
inline constexpr int IDS_CUSTOMER_DATA = 32770;
inline constexpr int IDS_SYSTEM_DATA = 32771;
inline constexpr int IDS_SOFTWARE_VERSIONS = 32772;
inline constexpr int IDS_TCPIP = 32784;
inline constexpr int IDS_IP_ADDRESS = 32785;
inline constexpr int IDS_SUBNET_MASK = 32786;
inline constexpr int IDS_GATEWAY = 32787;
inline constexpr int IDS_BASE_NUMBER = 32788;
inline constexpr int IDS_REGION_LANGUAGE = 32789;

// The menu of the rows and of the folder, and its one command.
inline constexpr int IDM_PROPERTIES = 204;
inline constexpr unsigned ID_PROPERTIES = 32769;

inline constexpr const char* kTag = "AlD";
inline constexpr const char* kSeparator = "Separator";

enum class RowKind : int32_t { Data = 0, Heading = 1, Separator = 2 };

struct Row {
  std::string label, value;
  RowKind kind = RowKind::Data;
  bool operator==(const Row&) const = default;
};

// The rows of one system's data in their order, numbered from 0 by position: customer data,
// system data (base number and region only with `system`, an online system's record), the
// module versions (sorted by label then value ignoring case, repeated pairs once) and, with
// `system`, the TCP/IP group.
std::vector<Row> BuildRows(const vs_customerinfo_t& customer, const vs_versioninfo_t& version,
                           const std::optional<vs_systeminfo_t>& system);

const platform::ui::ModuleResources& module_resources();
platform::TraceChannel trace_channel();
HRESULT CreateGeneralDataFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvgeneraldata
