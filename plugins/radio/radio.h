// The DECT plug-in frvradio: the DECT root of a system with its fixed-part, portable-part and
// radio-part-port folders, the central DECT data sheet, the download-over-air sheet, the handset
// wizard and the DECT initialisation-file wizard.
#pragma once

#include <array>
#include <cstring>
#include <cstdint>
#include <string>

#include <telvoidl/telvo.h>

#include "ferovan/pidl.h"
#include "frvradio_classes.h"
#include "platform/com/runtime.h"
#include "platform/com/unknown.h"
#include "platform/shell/idlist.h"
#include "ui/resources.h"
#include "ui/types.h"

namespace frvradio {

using platform::com::HRESULT;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

const platform::ui::ModuleResources& module_resources();

// ---- resource ids

enum : int {
  IDS_NAME = 102, IDS_DOWNLOAD = 103, IDS_DESCRIPTION = 104, IDS_DECT = 105,
  IDS_FIXED_PARTS = 107, IDS_PORTABLE_PARTS = 108, IDS_FIXED_PARTS_TEXT = 109, IDS_PORTABLE_PARTS_TEXT = 110,
  IDS_CENTRAL_DATA = 111, IDS_CENTRAL_DATA_TEXT = 112, IDS_FSA = 113, IDS_FP_NO = 114, IDS_LOCATION = 115,
  IDS_LINE_LENGTH = 116, IDS_STATE = 117, IDS_ENROLMENT = 118, IDS_CALL_NO = 119, IDS_AC_TOO_SHORT = 120,
  IDS_DIGITS_ONLY = 121, IDS_UPLOAD_WIZARD = 122, IDS_YES = 123, IDS_NO = 124,
  IDS_FP_DELETE_CAPTION = 125, IDS_FP_DELETE_ONE = 126, IDS_FP_DELETE_MANY = 127, IDS_FP_DELETE_MANY_CAPTION = 128,
  IDS_PP_DELETE_CAPTION = 129, IDS_PP_DELETE_ONE = 130, IDS_PP_DELETE_MANY = 131, IDS_PP_DELETE_MANY_CAPTION = 132,
  IDS_ID_CALL_NO = 133, IDS_TERMINAL_TYPE = 135, IDS_PROTOCOL = 136, IDS_PP_WIZARD = 137, IDS_PP_MAIN_TITLE = 138,
  IDS_PP_MAIN_SUBTITLE = 139, IDS_TERMINAL_NO = 140, IDS_RP_PORTS = 141, IDS_RP_PORTS_TEXT = 142,
  IDS_RFP_NO = 143, IDS_RFP_STATE = 144, IDS_RP_DELETE_CAPTION = 145, IDS_RP_DELETE_ONE = 146,
  IDS_RP_DELETE_MANY_CAPTION = 147, IDS_RP_DELETE_MANY = 148, IDS_DECTTYP_DN1 = 149, IDS_DECTTYP_DN2 = 150,
  IDS_PATH_TITLE = 151, IDS_PATH_SUBTITLE = 152, IDS_FILE_MISSING = 153, IDS_UPLOAD_TITLE = 154,
  IDS_UPLOAD_SUBTITLE = 155, IDS_WILL_COPY = 157, IDS_TRANSFER_FAILED = 158, IDS_TRANSFER_INTERRUPTED = 159,
  IDS_INSTALL_FAILED = 161, IDS_VERSION = 162, IDS_DM_STATUS = 163, IDS_DM_BARRING = 164, IDS_DM_ERROR = 165,
  IDS_INSTALLED_OFFLINE = 166, IDS_BAD_NAME_CAPTION = 167, IDS_BAD_NAME = 168, IDS_OVERWRITE_CAPTION = 169,
  IDS_OVERWRITE = 170, IDS_DOA = 171, IDS_RENAME_BACK_FAILED = 172, IDS_NO_BACKUP_NAME = 173,
  IDS_SUBSCRIPTION = 217, IDS_ACTIVE = 218, IDS_INACTIVE = 219, IDS_NOT_AVAILABLE = 220, IDS_DECTTYP_DNIP = 223,
};
// The box of the DECT file's command on an offline system.
inline constexpr int IDS_INI_ONLINE_ONLY = 176;
// The DECT file's bytes sent, and the completion naming the former file's backup.
inline constexpr int IDS_BYTES_SENT = 177, IDS_INSTALLED_SAVED = 178;

enum : int {
  IDI_DECT = 100, IDI_DECT_OPEN = 103, IDI_FIXED_PARTS = 149, IDI_PORTABLE_PARTS = 150, IDI_CENTRAL_DATA = 154,
  IDI_FIXED_PART = 157, IDI_PORTABLE_PART = 159, IDI_PORTABLE_PARTS_OPEN = 160, IDB_PP_WATERMARK = 161,
  IDI_FIXED_PARTS_OPEN = 162, IDB_PP_HEADER = 163, IDI_RP_PORTS_OPEN = 168, IDI_RP_PORTS = 169, IDI_RP_PORT = 170,
  IDB_INI_WATERMARK = 220, IDB_INI_HEADER = 221,
};

enum : int {
  IDM_ROOT_ITEM = 151, IDM_FIXED_PART = 153, IDM_PORTABLE_PART = 155, IDM_PP_BACKGROUND = 164,
  IDM_RP_PORT = 166, IDM_ROOT_BACKGROUND = 167, IDM_PP_BACKGROUND_DOA = 168,
};

enum : unsigned {
  ID_EXPLORE = 32768, ID_OPEN = 32769, ID_PROPERTIES = 32770, ID_DELETE = 32771, ID_NEW = 32772,
  ID_INSTALL_INI = 32773, ID_DOA = 32775,
};

// The New of a folder whose objects are made on a module's port: its menu, command and texts.
inline constexpr int IDM_MADE_ELSEWHERE = 169, IDS_FP_MADE_ELSEWHERE = 174, IDS_RP_MADE_ELSEWHERE = 175;
inline constexpr unsigned ID_MADE_ELSEWHERE = 32776;

// Dialog templates and their controls.
enum : int {
  IDD_DATA = 158, IDC_DECTTYP = 214, IDC_EMC = 200, IDC_PABXID = 201, IDC_PARK = 202, IDC_AC = 203,
  IDC_ENCRYPTION = 205, IDC_EASY_SETUP = 215, IDC_EASY_ENROLMENT = 216, IDC_NO_AUTODOWNLOAD = 223,
  IDC_SYSTEMNAME_LABEL = 225, IDC_SYSTEMNAME = 224,

  IDD_DOA = 171, IDC_DOA_CAPABLE = 227, IDC_DOA_UPTODATE = 229, IDC_DOA_WAITING = 228, IDC_DOA_ACTIVE = 230,
  IDC_DOA_BARRED = 237, IDC_DOA_INVALID = 231, IDC_DOA_UNREACHABLE = 232, IDC_DOA_DISCONNECTED = 233,
  IDC_DOA_VERSION = 234, IDC_DOA_STATUS = 235, IDC_DOA_REFRESH = 238,

  IDD_PP_WELCOME = 165, IDD_PP_MAIN = 167, IDD_PP_COMPLETION = 122, IDC_PP_TITLE = 208, IDC_PP_TYPE = 212,
  IDC_PP_MODULE_LABEL = 240, IDC_PP_MODULE = 239, IDC_PP_IPEI = 213, IDC_PP_CALL_NUMBER = 211, IDC_PP_NAME = 226,
  IDC_PP_CONFIGURE = 210, IDC_PP_LIST = 207,

  IDD_INI_WELCOME = 216, IDD_INI_PATH = 212, IDD_INI_PROGRESS = 213, IDD_INI_COMPLETION = 119,
  IDC_INI_TITLE = 217, IDC_INI_PATH = 221, IDC_INI_BROWSE = 219, IDC_INI_STATUS = 1304, IDC_INI_BAR = 220,
  IDC_INI_DONE = 222, IDC_INI_RESULT = 204,
};

// ---- the root's children

inline constexpr uint32_t kChildFixedParts = 107, kChildPortableParts = 108, kChildCentralData = 111,
                          kChildRadioPartPorts = 141;

// Items of this plug-in: cb 10, a three-letter tag with version 1, a 4-byte key (the child id of
// the root, or the object's vs_id_t as the service gives it).
using Key = std::array<uint8_t, 4>;
inline constexpr char kRootTag[4] = {'D', 'C', 'T', 1};
inline constexpr char kFixedPartTag[4] = {'d', 'f', 'p', 1};
inline constexpr char kPortablePartTag[4] = {'d', 'p', 'p', 1};
inline constexpr char kRadioPartPortTag[4] = {'d', 'r', 'p', 1};

// A new one-item list of `tag` and `key` (12 bytes, shell allocator); null when memory fails.
LPITEMIDLIST MakeItem(const char (&tag)[4], const Key& key);
// The first item is exactly 10 bytes with `tag`.
bool IsItem(LPCITEMIDLIST pidl, const char (&tag)[4]);
// The key of the first item (no check).
Key KeyOf(LPCITEMIDLIST pidl);
template <class Id>
Key KeyOfId(const Id& id) {
  static_assert(sizeof(Id) == 4);
  Key k;
  std::memcpy(k.data(), &id, 4);
  return k;
}
template <class Id>
Id IdOfKey(const Key& key) {
  static_assert(sizeof(Id) == 4);
  Id id;
  std::memcpy(&id, key.data(), 4);
  return id;
}

// ---- the records

// The download-over-air record in its newer layout (104 bytes).
vs_doainfo2_t WidenDoaRecord(const vs_doainfo_t& old);
// A handset record of any layout converted up to vs_eginfo5_t (the terminal converters).
vs_eginfo5_t HandsetFromRecord(const vs_eginfo2_t& r);
vs_eginfo5_t HandsetFromRecord(const vs_eginfo3_t& r);
vs_eginfo5_t HandsetFromRecord(const vs_eginfo4_t& r);
vs_eginfo5_t HandsetFromRecord(const vs_eginfo_t& r);
// A radio-part port of the older search widened: flags bit 0x100 cleared, the last field 0.
vs_rpportinfo2_t WidenRadioPartPort(const vs_rpportinfo_t& r);

// Stores a handset in the current system's portable-part container (added or overwritten).
void StorePortablePart(const vs_eginfo5_t& record);

// ---- the sheets and wizards

// The central DECT data sheet over `owner`; S_OK whatever its outcome.
HRESULT ShowCentralDataSheet(platform::ui::Handle owner);
// The download-over-air status sheet over `owner`; S_OK.
HRESULT ShowDoaSheet(platform::ui::Handle owner);
// The handset wizard over `owner`; `folder` (may be null) receives its SHCNE_CREATE notifications.
HRESULT RunHandsetWizard(platform::ui::Handle owner, platform::com::IUnknown* folder, LPCITEMIDLIST folder_list);
// The DECT initialisation-file wizard over `owner`.
HRESULT RunIniWizard(platform::ui::Handle owner, platform::com::IUnknown* starter, LPCITEMIDLIST folder_list);

// The name test of the initialisation-file wizard: the last component of `path` ("/" or "\"
// separated) is "dect.ini" in any case.
bool IsDectIniPath(const std::string& path);
// The highest backup number the wizard tries (name1.bak .. name999.bak).
inline constexpr unsigned kMaxBackupNumber = 999;

HRESULT CreateDectFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvradio
