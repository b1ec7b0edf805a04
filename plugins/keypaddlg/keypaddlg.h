// The plug-in frvkeypaddlg: the attendant-keypad dialog class, its sheet with the general and
// keys pages, and the rules that tie the keypads of one tenant together into a group.
#pragma once

#include <telvoidl/telvo.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "frvtools/record_text.h"
#include "platform/com/runtime.h"
#include "platform/trace.h"
#include "ui/resources.h"

namespace frvkeypaddlg {

inline constexpr int IDS_CAPTION = 101;
inline constexpr int IDS_HEADER = 109;
inline constexpr int IDS_NEW = 110;
inline constexpr int IDS_INPUT_CAPTION = 111;
inline constexpr int IDS_NOT_SUITABLE = 112;
inline constexpr int IDS_BAD_OVERFLOW = 115;
inline constexpr int IDS_NO_NUMBER = 116;
inline constexpr int IDS_NO_ACCESS = 117;
inline constexpr int IDS_POSITION_USED = 118;
inline constexpr int IDS_LAST_POSITION = 119;
inline constexpr int IDS_NOT_WRITTEN = 120;
inline constexpr int IDS_KEY_COUNT = 121;
inline constexpr int IDS_NO_TENANT = 122;
inline constexpr int IDS_NO_BLOCK = 123;
inline constexpr int IDI_PAGE = 211;

inline constexpr int IDD_GENERAL = 230;
inline constexpr int IDD_KEYS = 233;
// General page.
inline constexpr int IDC_TENANT1 = 201, IDC_TENANT2 = 203, IDC_TENANT3 = 205, IDC_TENANT4 = 207;
inline constexpr int IDC_GROUPED = 214, IDC_STANDBY = 220;
inline constexpr int IDC_ACTIVE = 223, IDC_INACTIVE = 225;
inline constexpr int IDC_MODE_ON = 228, IDC_MODE_STANDBY = 231, IDC_MODE_OFF = 234;
inline constexpr int IDC_NUMBER = 216, IDC_NAME = 237, IDC_TYPE = 239, IDC_BLOCK = 247, IDC_HEADER = 241;
inline constexpr int IDC_ACTIVITY_LABEL = 243, IDC_MODE_LABEL = 244, IDC_ICON = 1100;
// Keys page: per row (external, recall, internal) keys, search kind, multiple, overflow.
inline constexpr int IDC_KEYS_EXT = 200, IDC_KEYS_REC = 202, IDC_KEYS_INT = 204;
inline constexpr int IDC_SEARCH_EXT = 213, IDC_SEARCH_REC = 215, IDC_SEARCH_INT = 210;
inline constexpr int IDC_MULTI_EXT = 206, IDC_MULTI_REC = 208, IDC_MULTI_INT = 217;
inline constexpr int IDC_OVER_EXT = 218, IDC_OVER_REC = 221, IDC_OVER_INT = 236;
inline constexpr int IDC_ACCESS = 211, IDC_ACCESS_LABEL = 242, IDC_SEARCH_LABEL = 229, IDC_MULTI_LABEL = 232;
inline constexpr int IDC_OVER_LABEL = 235, IDC_REQUIRED = 238, IDC_REQUIRED_LABEL = 245;
inline constexpr int IDC_FK_VARIANT = 248, IDC_FK_MODE = 249, IDC_FK_TRANSFER = 250, IDC_FK_LIST = 251;
inline constexpr int IDC_FK_ATTENDANT = 252, IDC_DP_KEYS = 253;

// One attendant keypad as the sheet and its pages keep it; `key` 0 is a keypad not yet created.
struct VTelEntry {
  uint32_t key = 0;
  uint8_t lead = 0;
  vs_vteldatinfo_t record{};
};

inline bool SameEntry(const VTelEntry& a, const VTelEntry& b) {
  return a.key == b.key && a.lead == b.lead && std::memcmp(&a.record, &b.record, sizeof a.record) == 0;
}
// The first four characters of a call-number field.
inline std::string NumberOf(const vs_tlnrnr_t& number) { return frvtools::record_text(number.tlnrnr); }

// The display text of an enumeration value.
template <class T>
std::string EnumText(char* (*to_text)(char*, size_t, T), T value) {
  char buffer[200] = {};
  to_text(buffer, sizeof buffer, value);
  return buffer;
}

// `pattern` with its inserts "%1!s!", "%2!d!", ... replaced by `values` in order of their number.
inline std::string Insert(std::string pattern, const std::vector<std::string>& values) {
  for (size_t n = 0; n < values.size(); ++n) {
    const std::string marker = "%" + std::to_string(n + 1) + "!";
    size_t at = pattern.find(marker);
    if (at == std::string::npos) continue;
    const size_t end = pattern.find('!', at + marker.size());
    if (end == std::string::npos) continue;
    pattern.replace(at, end + 1 - at, values[n]);
  }
  return pattern;
}

// The keypads of the system as handed to the dialog, the one being edited and the group rules
// over them. `tenant` and `number` are the general page's current choice.
class KeypadGroups {
 public:
  static constexpr uint32_t kFirstKey = 1000;

  void Load(const std::map<uint32_t, vs_vteldatinfo_t>& records);
  // Grouped keypads of a tenant; a tenant outside 1..4 has none.
  uint32_t GroupedCount(uint32_t tenant) const;
  // The keypads of terminal `number` by tenant; true when there is one.
  bool CollectTerminalRecords(const std::string& number, std::array<vs_vteldatinfo_t, 4>& slots) const;
  bool AnyDpKeysInTenant(uint32_t tenant) const;
  bool IsLeadKeypad(uint32_t tenant, bool standby) const;
  // The settings the keys page shows and starts from.
  VTelEntry ComputeGroupTemplate(uint32_t tenant, const std::string& number) const;
  // The record a save writes, from the general page's and the keys page's entries.
  VTelEntry BuildRecord(const VTelEntry& general, const VTelEntry& keys) const;

  enum class Write { Nothing, Set, Create };
  // What a save of `built` does.
  Write WriteOf(const VTelEntry& built) const;
  // Takes over a written record: Set updates the current and mapped record, Create gives the
  // keypad the next key and counts it in its tenant.
  void Commit(Write how, const VTelEntry& built);

  VTelEntry current;
  std::map<uint32_t, VTelEntry> entries;
  std::array<uint32_t, 4> grouped{};
  uint32_t next_key = kFirstKey;
};

// Key blocks that keys in use on a terminal occupy, from their positions (a large-module terminal
// has two right halves and its third module at 51).
struct KeyInUse {
  unsigned position;
  bool used;
};
std::vector<vs_vteltastenblock_t> UsedKeyBlocks(const std::vector<KeyInUse>& keys, bool large_module);
bool IsLargeModule(vs_egtyphw_t type);

// The positions a new keypad occupies on block `block`: `first`..`last` and, with the transfer
// key, `end`; `fits` is false when they pass the last position (40).
struct KeyPositions {
  unsigned first = 1, last = 0, end = 0;
  bool fits = true;
};
KeyPositions PositionsFor(vs_vteltastenblock_t block, unsigned required, bool transfer, vs_egtyphw_t type);

const platform::ui::ModuleResources& module_resources();
platform::TraceChannel trace_channel();
platform::com::HRESULT CreateVTelDialog(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvkeypaddlg
