// A DECT-capable module for the browser tests: a UP0 module in a new second frame (type B), made
// by a second program on an offline database, so that the DECT objects (fixed parts, radio-part
// ports, portable parts) have a module to go on.
#pragma once

#include <gtest/gtest.h>

#include <telvoidl/telvo_interfaces.h>

#include "platform/com/runtime.h"

namespace zlt::testing {

// Frame 2 with a WS-UP08 in slot 1 ("Frame 2", "M1 WS-UP08" in the browser); `up0` takes the
// module's record. Call it inside in_offline_session (or in_release62_session).
inline void make_up0_in_second_frame(telvo::ITelvo10* server, vs_bginfo3_t& up0) {
  vs_rainfo2_t frame{};
  frame.ranr = 2;
  frame.ratyp = VS_RATYP_B;
  vs_rainfo2_t* frame2 = nullptr;
  ASSERT_EQ(server->ra_create2(&frame, &frame2), platform::com::S_OK);
  vs_bginfo3_t info{};
  info.ebplnr = 1;
  info.bgtyp = VS_BGTYP_WS_UP08;
  vs_bginfo3_t* made = nullptr;
  const platform::com::HRESULT hr = server->bg_create3(frame2->raid, &info, &made);
  platform::com::CoTaskMemFree(frame2);
  ASSERT_EQ(hr, platform::com::S_OK);
  up0 = *made;
  platform::com::CoTaskMemFree(made);
}

}  // namespace zlt::testing
