// The VPN plug-in frvtunnels: the VPN folder below the External folder with one item per VPN
// destination, its commands (new, import, export, central data, properties, delete), the
// destination and central pages and the destination file.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/container.h"
#include "frvtunnels_classes.h"
#include "platform/com/runtime.h"
#include "platform/shell/idlist.h"
#include "ui/resources.h"
#include "vpn_file.h"

namespace frvtunnels {

using platform::com::HRESULT;
using platform::shell::HWND;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

inline constexpr int IDS_COL_ID = 103;
inline constexpr int IDS_COL_NAME = 104;
inline constexpr int IDS_COL_BELEGUNG = 105;
inline constexpr int IDS_COL_RNR = 106;
inline constexpr int IDS_COL_DW1 = 107;
inline constexpr int IDS_NAME = 108;
inline constexpr int IDS_DESCRIPTION = 109;
inline constexpr int IDS_COL_WAHL = 110;
inline constexpr int IDS_NEW_TITLE = 111;
inline constexpr int IDS_KEY_TOO_LONG = 112;
inline constexpr int IDS_DELETE_ONE = 113;
inline constexpr int IDS_DELETE_ONE_CAPTION = 114;
inline constexpr int IDS_DELETE_MANY = 115;
inline constexpr int IDS_DELETE_MANY_CAPTION = 116;
inline constexpr int IDS_CENTRAL_TITLE = 117;
inline constexpr int IDS_KEY_MISSING = 118;
inline constexpr int IDS_FILTER_XML = 119;
inline constexpr int IDS_IMPORT_REFUSED = 120;  // "%1" the file
inline constexpr int IDS_IMPORT_FIELD = 121;    // "%1" destination number, "%2" the message
inline constexpr int IDS_IMPORT_CAPTION = 122;
inline constexpr int IDS_EXPORT_FAILED = 123;
inline constexpr int IDS_TRUNK_MISSING = 124;
inline constexpr int IDS_TRUNK_INVALID = 125;  // "%1" the typed trunk line
inline constexpr int IDS_NUMBER_MISSING = 126;

inline constexpr int IDI_FOLDER = 112;
inline constexpr int IDI_FOLDER_OPEN = 113;
inline constexpr int IDM_FOLDER = 115;
inline constexpr int IDM_ITEM = 117;
inline constexpr unsigned ID_NEW = 40002;
inline constexpr unsigned ID_EXPORT_ALL = 40003;
inline constexpr unsigned ID_IMPORT = 40004;
inline constexpr unsigned ID_EXPORT = 40005;
inline constexpr unsigned ID_PROPERTIES = 40006;
inline constexpr unsigned ID_DELETE = 40007;
inline constexpr unsigned ID_CENTRAL = 40008;

// Destination page 203 and central page 204.
inline constexpr int IDD_DESTINATION = 203;
inline constexpr int IDD_CENTRAL = 204;
inline constexpr int IDC_VPNID = 1000;
inline constexpr int IDC_VPNWAHL = 1001;
inline constexpr int IDC_NAME = 1003;
inline constexpr int IDC_BELEGUNG = 1004;
inline constexpr int IDC_RNR = 1006;
inline constexpr int IDC_DW1 = 1007;
inline constexpr int IDC_HINT = 1009;

const platform::ui::ModuleResources& module_resources();

// The 8-byte key of a destination: its VPN Id. and VPN dialling fields.
using VpnKey = std::array<char, 8>;
VpnKey KeyOf(const vs_vpnzielinfo_t& record);

// The destinations of one system by key, in the order of their texts (id, then dialling).
class CVpnPidlContainer : public Ferovan::CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
  // The record of the item; throws e_unknown_pidl for a foreign item or an unknown key.
  vs_vpnzielinfo_t GetInfo(LPCITEMIDLIST item) const;
  bool SetInfo(const vs_vpnzielinfo_t& record);
  void AddInfo(const vs_vpnzielinfo_t& record);

 private:
  std::map<VpnKey, vs_vpnzielinfo_t> records_;
};

// The item of the folder ("vpn" 1, 14 bytes) for a destination, made with the shell allocator.
LPITEMIDLIST CreateVpnItem(const vs_vpnzielinfo_t& record);
bool IsVpnItem(LPCITEMIDLIST pidl);

// The record several destinations are edited through: the first one's fields, a field cleared
// where the others differ. `edited` is the page's result; only the fields the user changed
// are written into each destination (its own key and unchanged fields stay).
vs_vpnzielinfo_t MergedRecord(const std::vector<vs_vpnzielinfo_t>& records);
vs_vpnzielinfo_t ApplyEdits(const vs_vpnzielinfo_t& own, const vs_vpnzielinfo_t& merged, const vs_vpnzielinfo_t& edited);

// The export document's text (UTF-16 with its declaration) for `records` in their order.
std::string ExportDocument(const std::vector<vs_vpnzielinfo_t>& records);
// A file entry as a record; false with `message` (the user's text) when a text does not fit its
// field or the system's code page.
bool RecordOf(const VpnFileEntry& entry, vs_vpnzielinfo_t& record, std::string& message);

HRESULT CreateVpnFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvtunnels
