// The candidate lists of the provider pages (codecs with their packet sizes and payload types,
// the SIP boards, the tenants), loaded from the service when a sheet, wizard or dialog opens and
// kept for the process, and the routines that fill the pages' boxes from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "ui/window.h"

namespace frvprovider {

// A SIP board with the IP address text of its VoIP side (16 characters, not terminated).
struct SipBoard {
  vs_bg_t bg;
  char ipaddr[16];
};

// Fetch the lists through the caller's open session; a failed call is thrown as a ComError and
// leaves what was filled so far.
void LoadCodecCandidates(telvo::ITelvo10* service);
void LoadSipBoards(telvo::ITelvo10* service);
void LoadTenants(telvo::ITelvo10* service);

const vs_codecinfo_t& DefaultCodecInfo();
const vs_codectable_t& DefaultCodecTable();
const std::vector<SipBoard>& SipBoards();
const std::vector<vs_firmainfo_t>& Tenants();
// The first tenant with number `fanr`; all zeros when none.
vs_firmainfo_t FindTenantByNumber(uint32_t fanr);

// The boxes of the codec pages. `w` is the page, `id` the box.
void FillCodecCombo(platform::ui::Window& w, int id, int codec);
void FillPacketSizeCombo(platform::ui::Window& w, int id, int codec, int size);
void FillPayloadTypeCombo(platform::ui::Window& w, int id, int codec, int payload);
void ShowCodecBandwidth(platform::ui::Window& w, int id, int codec, int size);
bool GetComboCodec(const platform::ui::Window& w, int id, int& codec);
bool GetComboNumber(const platform::ui::Window& w, int id, int& value);
std::string CodecName(int codec);

// The boxes of the provider pages: each empties the box, adds its entries and selects the text
// of `value` (nothing when no entry has it).
void FillTrunkTypeCombo(platform::ui::Window& w, int id, uint32_t value);
void FillDdiTypeCombo(platform::ui::Window& w, int id, uint32_t trunktype, uint32_t value);
void FillUaModeCombo(platform::ui::Window& w, int id, uint32_t trunktype, uint32_t value);
void FillDdiHeaderUsedCombo(platform::ui::Window& w, int id, uint32_t value);
void FillClirModeCombo(platform::ui::Window& w, int id, uint32_t value);
void FillClipHeaderUsedCombo(platform::ui::Window& w, int id, uint32_t value);
void FillClipNoScrModeCombo(platform::ui::Window& w, int id, uint32_t value);
void FillBoardCombo(platform::ui::Window& w, int id, const vs_id_t& bgid);
void FillTenantCombo(platform::ui::Window& w, int id, const vs_id_t& faid);
// False (value untouched) when nothing is selected.
bool GetComboTrunkType(const platform::ui::Window& w, int id, uint32_t& value);
bool GetComboDdiType(const platform::ui::Window& w, int id, uint32_t& value);
bool GetComboUaMode(const platform::ui::Window& w, int id, uint32_t& value);
bool GetComboDdiHeaderUsed(const platform::ui::Window& w, int id, uint32_t& value);

namespace testing {
void reset_candidates();
}

}  // namespace frvprovider
