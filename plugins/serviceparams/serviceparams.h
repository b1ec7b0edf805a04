// The service-parameter plug-in frvserviceparams: the folder of a system's remote-service
// parameters, its properties sheet (service parameter, service call identification), the
// password sheet and the message-dialer sheet, with the service calls they share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "frvserviceparams_classes.h"
#include "frvtools/service_calls.h"
#include "platform/com/runtime.h"
#include "platform/shell/idlist.h"
#include "platform/trace.h"
#include "ui/resources.h"
#include "ui/types.h"

namespace frvserviceparams {

using platform::com::HRESULT;

// Strings.
inline constexpr int IDS_NAME = 101;
inline constexpr int IDS_DESCRIPTION = 102;
inline constexpr int IDS_COL_NAME = 104;
inline constexpr int IDS_COL_CONTENTS = 105;
inline constexpr int IDS_DTMF = 106;
inline constexpr int IDS_SERVICE_NUMBER = 113;
inline constexpr int IDS_TIMEOUT = 115;
inline constexpr int IDS_SHEET = 117;
inline constexpr int IDS_WRONG_INPUT = 118;
inline constexpr int IDS_PASSWORD_SHORT = 119;
inline constexpr int IDS_PASSWORD_MISMATCH = 120;
inline constexpr int IDS_CALL_ID = 122;
inline constexpr int IDS_NO_NUMBER = 123;
inline constexpr int IDS_BAD_NUMBER_CAPTION = 124;
inline constexpr int IDS_BAD_NUMBER = 125;
inline constexpr int IDS_MD_SHEET = 126;
inline constexpr int IDS_MD_IMAP = 127;
inline constexpr int IDS_MD_POP3 = 128;

// The menu and its commands.
inline constexpr int IDM_FOLDER = 203;
inline constexpr unsigned ID_PRINT = 0x8000;
inline constexpr unsigned ID_PASSWORD = 32770;
inline constexpr unsigned ID_MSGDIALER = 32771;
inline constexpr unsigned ID_PROPERTIES = 32782;

// Dialogs and their controls.
inline constexpr int IDD_SPM = 205;
inline constexpr int IDC_SRNR = 203;
inline constexpr int IDC_TIMEOUT = 207;
inline constexpr int IDC_DTMF = 263;
inline constexpr int IDD_PASSWORD = 206;
inline constexpr int IDC_PW_NEW = 201;
inline constexpr int IDC_PW_CONFIRM = 202;
inline constexpr int IDD_CALLRNR = 207;
inline constexpr int IDC_CHECKRNR = 230;
inline constexpr int IDD_PW_PHONE = 208;
inline constexpr int IDC_TLN_NEW = 233;
inline constexpr int IDC_TLN_CONFIRM = 234;
inline constexpr int IDC_SYS_NEW = 203;
inline constexpr int IDC_SYS_CONFIRM = 204;
inline constexpr int IDD_MD_GENERAL = 209;
inline constexpr int IDD_MD_MAIL = 210;
inline constexpr int IDD_MD_SERVER = 211;
inline constexpr int IDD_MD_CONN = 212;
inline constexpr int IDD_MD_EXPANDED = 107;

// The check box and edit of service call number entry i (0-15).
struct EntryControls {
  int check, edit;
};
inline constexpr EntryControls kEntryControls[16] = {
    {233, 234}, {231, 232}, {250, 249}, {252, 251}, {254, 253}, {256, 255}, {258, 257}, {260, 259},
    {262, 261}, {264, 263}, {266, 265}, {267, 268}, {269, 270}, {271, 272}, {273, 274}, {275, 276}};

// Items: cb 8, "Spm", version 1, the 16-bit item number: 0 service number, 1 time-out, 10 the
// separator row, 11 and up the listed service call numbers.
inline constexpr char kTag[] = "Spm";
inline constexpr uint16_t kItemSeparator = 10;
platform::shell::LPITEMIDLIST MakeItem(uint16_t number);
std::optional<uint16_t> ItemNumber(platform::shell::LPCITEMIDLIST item);

// ---- service calls (each group in its own session; a failure throws the ComError)

// The service-parameter record as read: the modem list lives in `modems`, the record's list
// fields are empty. Below interface 8 (no ITelvo8) the old record, converted.
struct ServiceParameters {
  vs_serviceparameter2_t record{};
  std::vector<vs_modemtyp_t> modems;
};
ServiceParameters ReadServiceParameters();
void WriteServiceParameters(const ServiceParameters& params);

vs_lminfo_t ReadServiceCheck();
void WriteFeature(const vs_lminfo_t& feature);
unsigned ReadMaxDestinationLength();
vs_servicernrinfovec_t ReadServiceNumbers();
void WriteServiceNumbers(const vs_servicernrinfovec_t& numbers);
// `password` (at most 32 bytes) for `which`; the copies are wiped.
void SetPassword(const std::string& password, vs_pwchoice_t which);

vs_mdinfo_t ReadMessageDialer();
vs_mdinfo_t ReadMessageDialerDefault();
void WriteMessageDialer(const vs_mdinfo_t& record, bool exists);

// Wipes a text that held a password, then empties it.
void Wipe(std::string& text);

// The text of a fixed field up to its first zero.
std::string FieldText(const void* field, size_t size);
// Copies `text` (at most `size` bytes) into the field, zero-filled.
void SetField(void* field, size_t size, const std::string& text);

// ---- sheets

// Checks a new password against its confirmation; shows the message over `owner` when refused.
bool CheckPasswordPair(platform::ui::Handle owner, const std::string& password, const std::string& confirmation,
                       int minimum);

// The properties sheet. `focus_item`: the item it was opened from (none: the background);
// `version` the interface version read before.
int ShowPropertiesSheet(platform::com::ULONG version, std::optional<uint16_t> focus_item);
int ShowPasswordSheet(platform::com::ULONG version);
int ShowMessageDialerSheet();

// The entry the folder's item `item` (10 and up) stands for in `numbers`.
int EntryOfItem(const vs_servicernrinfovec_t& numbers, uint16_t item);

const platform::ui::ModuleResources& module_resources();
platform::TraceChannel trace_channel();
// Empties the current system's rows, so that the next enumeration reads again.
void ClearRows();
HRESULT CreateSpmFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvserviceparams
