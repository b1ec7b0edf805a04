// The plug-in frvtenantgeneral: the tenant general-settings folder below the tenant/division
// separation folder, listing the separation features and the four tenants of one service
// record, and the tenant separation sheet that edits that record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <telvoidl/telvo.h>

#include "frvtenantgeneral_classes.h"
#include "platform/com/runtime.h"
#include "platform/trace.h"
#include "ui/resources.h"
#include "ui/types.h"

namespace frvtenantgeneral {

using platform::com::HRESULT;
using platform::com::ULONG;

// Strings of the module's resource table.
inline constexpr int IDS_FOLDER_NAME = 101;
inline constexpr int IDS_FOLDER_DESCRIPTION = 102;
inline constexpr int IDS_COLUMN_NAME = 103;
inline constexpr int IDS_COLUMN_SETTING = 104;
inline constexpr int IDS_TENANT_ROW = 105;        // "Tenant/division %1!d!:"
inline constexpr int IDS_TENANT_VARIANT = 106;    // "\"%1!s!\"   (variant: %2!d!)"
inline constexpr int IDS_TENANT_NAME_ONLY = 107;  // "\"%1!s!\""
inline constexpr int IDS_YES = 127;
inline constexpr int IDS_NO = 128;
inline constexpr int IDS_SHEET_CAPTION = 132;
inline constexpr int IDS_INPUT_ERROR = 133;
inline constexpr int IDS_NO_TENANT_NAMES = 134;
inline constexpr int IDS_VARIANT_NEEDED = 135;
inline constexpr int IDS_NAME_CHARACTERS = 136;
inline constexpr int IDS_PROPERTIES_HELP = 32768;

// The folder's menu and its one command.
inline constexpr int IDM_PROPERTIES = 110;
inline constexpr unsigned ID_FAALG_PROPERTIES = 32768;

// The separation page (template 107) and its controls.
inline constexpr int IDD_SEPARATION = 107;
inline constexpr int IDC_SEPARATION = 108;
inline constexpr int IDC_CALLS_PER_TENANT = 109;
inline constexpr int IDC_DDI_PER_TENANT = 135;
inline constexpr int IDC_ARS_PER_TENANT = 136;
inline constexpr int IDC_MOH_PER_TENANT = 138;
inline constexpr int IDC_NAME[4] = {113, 118, 121, 124};
inline constexpr int IDC_VARIANT[4] = {114, 117, 120, 123};
inline constexpr int IDC_CHANNEL[4] = {178, 179, 180, 181};
inline constexpr int IDC_CHANNEL_LABEL = 130;
inline constexpr int IDC_STANDARD = 126;
inline constexpr int IDC_HEADER_ICON = 131;
inline constexpr int IDI_FOLDER = 1;
inline constexpr int IDI_FOLDER_OPEN = 2;
inline constexpr int IDI_SEPARATION = 130;

// The three layouts of the separation record, as the service interface versions carry it.
static_assert(sizeof(vs_firm_t) == 120 && sizeof(vs_firm2_t) == 148 && sizeof(vs_firm3_t) == 164);
static_assert(sizeof(vs_firminfo3_t::name) == 17);

// The older layouts widened: every field copied, music-on-hold channels 0, later flags of a
// version-4 record 0.
vs_firm2_t Widen(const vs_firm_t& record);
vs_firm3_t Widen(const vs_firm2_t& record);

// The record of the current system in the layout of interface version `version`, widened to
// 164 bytes: firm_get (ITelvo3) up to 4, firm2_get (ITelvo5) up to 7, firm3_get (ITelvo8).
// Throws ComError; a server without the version's interface is E_NOINTERFACE naming it.
vs_firm3_t ReadSeparation(ULONG version);
// The folder's read: firm_get (ITelvo3) up to 4, firm2_get (ITelvo5) from 5 on.
vs_firm2_t ReadSeparationList(ULONG version);
// Writes `record` in the version's layout (firm_set, firm2_set, firm3_set). Throws ComError.
void WriteSeparation(ULONG version, const vs_firm3_t& record);
// The default tenants: firminfo_default (ITelvo3, channels 0) up to 7, firminfo3_default
// (ITelvo8). Throws ComError.
vs_firminfo3arr_t ReadDefaultTenants(ULONG version);
// Switches the system feature ARS (74) on when it is off (lminfo_get, then lminfo_set).
// Throws ComError.
void EnableArs();

// The tenant name of a record field (17 bytes, up to the first zero) as UTF-8.
std::string TenantName(const char (&name)[17]);

// Runs the tenant separation sheet over `owner` for the current system: one page on template
// 107, modal. Returns the sheet's end code (IDOK, IDCANCEL).
int RunSeparationSheet(platform::ui::Handle owner);

const platform::ui::ModuleResources& module_resources();
platform::TraceChannel trace_channel();
HRESULT CreateFaAlgFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvtenantgeneral
