// The SIP settings dialog class SIPDialog and the pieces its tests read.
#pragma once

#include <cstdint>

#include <telvoidl/telvo.h>

#include "platform/com/runtime.h"

namespace frvprovider {

inline constexpr int IDS_SIP_PROPERTIES = 148;
inline constexpr int IDD_SIP_BANDWIDTH = 205, IDD_SIP_LIMITER = 211;
// The calculator page.
inline constexpr int IDC_BW_RESTRICT = 231, IDC_BW_GIVEN = 237, IDC_CALLS_GIVEN = 241, IDC_BW_BANDWIDTH = 224,
                     IDC_BW_CALLS = 227, IDC_BW_CODEC = 212, IDC_BW_PACKET = 213;
// The limiter page.
inline constexpr int IDC_LIM_ON = 266, IDC_LIM_BANDWIDTH = 217, IDC_LIM_UNIT = 259, IDC_LIM_CALCULATE = 264,
                     IDC_LIM_LEAST_LABEL = 260, IDC_LIM_LEAST = 258, IDC_LIM_LEAST_UNIT = 262, IDC_LIM_MOST_LABEL = 261,
                     IDC_LIM_MOST = 212, IDC_LIM_MOST_UNIT = 263, IDC_LIM_TIE_LINES = 265;

// The five words of the limiter record: limiter on, tie lines counted, limit in kbit/s, least
// and most number of SIP connections.
struct BandwidthLimit {
  uint32_t bwlimit = 0, bwtieline = 0, bandbreite = 0, minsipconn = 0, maxsipconn = 0;
  static BandwidthLimit From(const vs_sipbwinfo2_t& record);
  vs_sipbwinfo2_t Record() const;
};

platform::com::HRESULT CreateSipDialog(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvprovider
