// The SIP provider plug-in frvprovider: the SIP root folder "External SIP" below the network
// folder, listing the SIP trunks and SIP tie lines of the current system; the per-system cache
// of their items and 772-byte records; the provider property sheet, the provider wizard, the
// codec rules page and the candidate lists they fill their boxes from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/container.h"
#include "frvtools/service_calls.h"
#include "ferovan/pidl.h"
#include "codec_page.h"
#include "provider_records.h"
#include "frvprovider_classes.h"
#include "platform/com/runtime.h"
#include "platform/shell/folder.h"
#include "ui/resources.h"

namespace frvprovider {

using platform::com::CLSID;
using platform::com::HRESULT;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

static_assert(sizeof(vs_codectable_t) == 320);
static_assert(sizeof(vs_codecinfo_t) == 24);

// ---- resources
inline constexpr int IDS_NAME = 103;
inline constexpr int IDS_TRUNK_TYPE_TITLE = 104;
inline constexpr int IDS_FRAME_SLOT = 106;
inline constexpr int IDS_TRUNK_TYPE_SUBTITLE = 107;
inline constexpr int IDS_SEIZURE = 109;
inline constexpr int IDS_TRUNK_TYPE = 110;
inline constexpr int IDS_UA_MODE = 112;
inline constexpr int IDS_FOLDER_NAME = 113;
inline constexpr int IDS_TIE_LINE_WIZARD = 114;
inline constexpr int IDS_DESCRIPTION = 116;
inline constexpr int IDS_TRUNK_WIZARD = 121;
inline constexpr int IDS_GENERAL = 124;
inline constexpr int IDS_GENERAL_TRUNK_SUBTITLE = 126;
inline constexpr int IDS_GENERAL_TIE_SUBTITLE = 127;
inline constexpr int IDS_SELECTION_EXPLICIT = 128;
inline constexpr int IDS_SELECTION_IMPLICIT = 129;
inline constexpr int IDS_SEIZURE_TITLE = 130;
inline constexpr int IDS_SEIZURE_SUBTITLE = 132;
inline constexpr int IDS_CALL_INTERNAL = 133;
inline constexpr int IDS_CALL_EXTERNAL = 134;
inline constexpr int IDS_CALL_BOTH = 135;
inline constexpr int IDS_DELETE_ONE = 136;
inline constexpr int IDS_DELETE_CAPTION = 137;
inline constexpr int IDS_DELETE_MANY = 138;
inline constexpr int IDS_PROPERTIES = 139;
inline constexpr int IDS_COL_SEIZURE = 140;
inline constexpr int IDS_COL_INTERNAL = 141;
inline constexpr int IDS_COL_TRUNK = 142;
inline constexpr int IDS_COL_TIE_LINE = 143;
inline constexpr int IDS_COL_PRIVATE = 144;
inline constexpr int IDS_COL_BACKWARD = 145;
inline constexpr int IDS_COL_TENANT1 = 146;
// Texts of our own.
inline constexpr int IDS_DELETE_FAILED = 170;

inline constexpr int IDI_SIP_ROOT = 1;
inline constexpr int IDI_SIP_ROOT_OPEN = 2;
inline constexpr int IDI_TRUNK_OPEN = 107;
inline constexpr int IDI_TRUNK = 110;
inline constexpr int IDI_TIE_LINE_OPEN = 252;
inline constexpr int IDI_TIE_LINE = 253;
inline constexpr int IDI_WIZARD_HEADER = 167;
inline constexpr int IDI_WIZARD_WATERMARK = 168;

inline constexpr int IDM_ITEM = 123;
inline constexpr int IDM_BACKGROUND = 202;
inline constexpr unsigned ID_EXPLORE = 32769;
inline constexpr unsigned ID_OPEN = 32770;
inline constexpr unsigned ID_DELETE = 32771;
inline constexpr unsigned ID_PROPERTIES = 32772;
inline constexpr unsigned ID_NEW_TRUNK = 32774;
inline constexpr unsigned ID_NEW_TIE_LINE = 32776;

const platform::ui::ModuleResources& module_resources();

// A fixed text field up to its first NUL (at most `width` characters).
std::string FieldText(const char* field, size_t width);
// Writes `text` into the fixed field: at most `width` characters, the rest zero.
void PutField(char* field, size_t width, const std::string& text);

// The seizure column: the first three codes joined by "," and ",..." when there are more.
std::string FormatSeizureCodes(uint32_t count, const vs_tlnrnr_t* codes);

// ---- the SIP item: cb 10, "sip", version 1, the provider id
class CSIPPidl : public Ferovan::CPidl {
 public:
  using CPidl::CPidl;
  static bool IsSipPidl(LPCITEMIDLIST pidl);
  // A 12-byte single-level list (shell allocator) of the record's id; null when memory fails.
  static LPITEMIDLIST Create(const vs_id_t& id);
  // The provider id; throws CPidlContainer::e_unknown_pidl for any other item.
  uint32_t ProviderId() const;
};

// The providers of one system: the items in the order the service listed them and the records
// by provider id. A reload replaces the records it lists; only Reset forgets them all.
class CSIPPidlContainer : public Ferovan::CPidlContainer {
 public:
  HRESULT GetPidls(platform::shell::HWND window, platform::com::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
  // Throw e_unknown_pidl when no record is held.
  ProviderRecord GetRecord(LPCITEMIDLIST item) const;
  ProviderRecord GetRecordById(uint32_t id) const;
  void AddItem(LPITEMIDLIST item, const ProviderRecord& record);  // the container owns `item`
  void SetRecord(const ProviderRecord& record);
  void Reset();

 private:
  std::map<uint32_t, ProviderRecord> records_;
};

CSIPPidlContainer& CurrentSipContainer();

// Operations on the current system's cache: E_UNEXPECTED for an item or id it does not hold.
HRESULT SipItemIsKnown(LPCITEMIDLIST item);
HRESULT SipRemoveItem(LPCITEMIDLIST item);
HRESULT SipAddProvider(const ProviderRecord& record, LPCITEMIDLIST* item);
HRESULT SipUpdateProvider(const ProviderRecord& record);
HRESULT SipGetProvider(LPCITEMIDLIST item, ProviderRecord* out);
HRESULT SipGetProviderById(uint32_t id, ProviderRecord* out);

HRESULT CreateSipFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

namespace testing {
// Forgets every system's cache and the candidate lists.
void reset_state();
}  // namespace testing

}  // namespace frvprovider
