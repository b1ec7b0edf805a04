// The system-feature folder frvfeatures: the system's features in six groups, each under a bold
// header row; only the important features until the user asks for all. Properties opens the
// system-feature dialog on the page of the row's group.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "ferovan/container.h"
#include "frvfeatures_classes.h"
#include "platform/trace.h"
#include "ui/resources.h"

namespace frvfeatures {

using platform::com::HRESULT;
using platform::shell::HWND;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

inline constexpr int IDS_COL_NO = 102;
inline constexpr int IDS_COL_FEATURE = 103;
inline constexpr int IDS_NAME = 105;
inline constexpr int IDS_DESCRIPTION = 106;
inline constexpr int IDS_GROUP_FIRST = 656;  // headers of groups 1-6: 656-661
inline constexpr int IDI_FOLDER = 201, IDI_FOLDER_OPEN = 202, IDI_OFF = 211, IDI_ON = 212;
inline constexpr int IDM_ALL_SHOWN = 203, IDM_IMPORTANT_SHOWN = 204;
inline constexpr unsigned ID_SWITCH = 32771, ID_PROPERTIES = 32782, ID_PRINT = 32790;

const platform::ui::ModuleResources& module_resources();
platform::TraceChannel trace_channel();

// Items: cb 8, "Alm", version 1, the 16-bit row id (its place in the last fill).
LPITEMIDLIST MakeAlmItem(uint16_t id);
std::optional<uint16_t> AlmId(LPCITEMIDLIST item);

class NotHeld : public Ferovan::CPidlContainer::e_unknown_pidl {};

struct AlmRow {
  std::string number, text;  // a header row's number is " "
  vs_lm_t lm = VS_LM_NONE;    // a feature row's feature
  bool header() const { return number == " "; }
};

class AlmContainer final : public Ferovan::CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
  AlmRow row(uint16_t id) const;  // throws NotHeld
  void Forget();

 private:
  std::map<uint16_t, AlmRow> rows_;
};

AlmContainer& CurrentAlmContainer();

// Kept for the process: whether only important features are listed (true at start), the header
// row id of each group, and the listed features (enabled, lm) of the last fill.
bool& ImportantOnly();
std::array<uint32_t, 6>& HeaderIds();
std::vector<vs_lminfo_t>& FeatureList();

// The dialog page and position of row `id`: the group whose header id is the greatest below it.
std::pair<uint16_t, uint16_t> PageOf(uint16_t id);

HRESULT CreateAlmFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvfeatures
