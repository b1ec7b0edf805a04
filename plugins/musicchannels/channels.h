// The music-channel plug-in frvmusicchannels: the folder "Music channels" that lists the radio
// channels of the current system (number, program text, music access and, for channel 1, the
// hotel or industry mode), creates, edits and deletes them, and the channel sheet (page 185).
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "ferovan/container.h"
#include "frvtools/service_calls.h"
#include "frvmusicchannels_classes.h"
#include "platform/com/runtime.h"
#include "platform/shell/idlist.h"
#include "platform/trace.h"
#include "ui/resources.h"
#include "ui/types.h"

namespace frvmusicchannels {

using platform::com::HRESULT;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

// Strings.
inline constexpr int IDS_NAME = 101, IDS_DESCRIPTION = 102, IDS_COL_NUMBER = 104, IDS_COL_TEXT = 105,
                     IDS_COL_ACCESS = 106, IDS_COL_MODE = 107, IDS_SHEET = 150, IDS_NEW = 151,
                     IDS_DELETE_CAPTION = 153, IDS_DELETE_ONE = 154, IDS_DELETE_MANY = 155, IDS_INPUT_ERROR = 156,
                     IDS_SELECT_ACCESS = 157, IDS_RANGE = 160, IDS_NO_ACCESS_CAPTION = 161, IDS_NO_ACCESS = 162,
                     IDS_HOTEL = 163, IDS_INDUSTRY = 164, IDS_NOT_WRITTEN = 165, IDS_NUMBER_TAKEN = 166;

// Menus and commands (offset = id - 0x8000).
inline constexpr int IDM_BACKGROUND = 190, IDM_ITEMS = 192;
inline constexpr unsigned ID_NEW = 32781, ID_PROPERTIES = 32782, ID_DELETE = 32783;

// Icons: item closed and open (module indexes 0 and 1), list image and page header (2).
inline constexpr int IDI_CHANNELS = 208, IDI_CHANNELS_OPEN = 209, IDI_CHANNEL = 210;

// Page 185.
inline constexpr int IDD_CHANNEL = 185;
inline constexpr int IDC_HEADER_ICON = 280, IDC_HEADER_TITLE = 279, IDC_NUMBER = 202, IDC_MODE_LABEL = 212,
                     IDC_INDUSTRY = 213, IDC_HOTEL = 214, IDC_TEXT = 197, IDC_ACCESS = 181;

using Channel = ::vs_musikkanal_t;

// The items: "muk", version 1, the 32-bit channel number.
inline constexpr char kTag[] = "muk";
LPITEMIDLIST MakeChannelItem(uint32_t kanalnr);
std::optional<uint32_t> ChannelNumber(LPCITEMIDLIST item);

// Thrown when the list does not hold an item of its own.
class NotHeld : public Ferovan::CPidlContainer::e_unknown_pidl {};

// The radio channels of one system: the items in list order and their records by number.
class ChannelList final : public Ferovan::CPidlContainer {
 public:
  HRESULT GetPidls(platform::shell::HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
  Channel Get(uint32_t kanalnr) const;  // throws NotHeld
  bool Has(uint32_t kanalnr) const;
  bool Update(const Channel& channel);  // false when the number is not listed
  void Add(const Channel& channel);     // appends its item and stores the record
  void Remove(uint32_t kanalnr);
  size_t size() const;
  bool IsHotelversion() const;
  // The first number from `start` up to `maximum` that is not listed.
  std::optional<uint32_t> Free(uint32_t start, uint32_t maximum) const;

 private:
  std::map<uint32_t, Channel> channels_;
};

ChannelList& CurrentChannelList();

// The system's most music channels (82), 0 when it could not be read (the failure is shown).
uint32_t GetMaxMusikkanal();

// Channel 1's mode rule: at least 2 characters, "1" and a blank first.
bool IsHotelText(const std::string& text);
std::string TextOf(const Channel& c);
std::string AccessText(const ::vs_rea_t& rea);

// Announces a change (SHCNE_* event, with the channel's item; UPDATEDIR without one).
using Notifier = std::function<void(int32_t event, std::optional<uint32_t> kanalnr)>;

// The sheet for a new channel (no numbers) or for the first of `numbers`, shown over `owner`;
// after OK (and on Apply) the channel is written and the list kept in step.
void ShowChannelSheet(platform::ui::Handle owner, const std::vector<uint32_t>& numbers, const Notifier& notify);

// After the confirmation, deletes `numbers` one by one; S_FALSE when the user said no.
HRESULT DeleteChannels(platform::ui::Handle owner, const std::vector<uint32_t>& numbers, const Notifier& notify);

HRESULT CreateMusikkanalFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

const platform::ui::ModuleResources& module_resources();
platform::TraceChannel trace_channel();

}  // namespace frvmusicchannels
