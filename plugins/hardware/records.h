// The service record adapters of the hardware plug-in. The plug-in keeps every record in the
// newest layout it knows and converts at the edge: a read tries the newest method the server
// answers and widens an older answer; a write narrows the record for an older method and widens
// the answer again. Every function takes the service object of an open session, queries the
// interfaces it needs (releasing them on every way out) and throws a ComError carrying the
// server's error object when a call fails; answer blocks are freed with the task allocator.
#pragma once

#include <cstdint>
#include <vector>

#include <telvoidl/telvo.h>
#include <telvoidl/telvo_interfaces.h>

namespace frvhardware {

// The frame flags an older server does not report: every flag set.
inline constexpr unsigned kOldFrameFlags = 0x5FF;  // 1535

// Frames: rainfo2list_get (ITelvo5), else rainfolist_get widened (flags 0x5FF, masks 0).
std::vector<vs_rainfo2_t> ReadFrameList(telvo::ITelvo* server);
// The default frame: ra_default2 (ITelvo5), else ra_default: bytes 0-59 copied into `record`,
// flags 0x5FF, the three masks left as `record` had them.
void ReadFrameDefaults(telvo::ITelvo* server, vs_rainfo2_t& record);
// Creates a frame: ra_create2 (ITelvo5), else ra_create with the first ten fields; the answer
// widened (flags 0x5FF, masks 0).
vs_rainfo2_t CreateFrame(telvo::ITelvo* server, const vs_rainfo2_t& record);
// Writes a frame: rainfo2_set (ITelvo5), else rainfo_set with the first ten fields; the answer
// widened as for CreateFrame.
vs_rainfo2_t WriteFrame(telvo::ITelvo* server, const vs_rainfo2_t& record);
// vs_rainfo_t widened: its ten fields, `flags` 0x5FF, the three masks 0.
vs_rainfo2_t WidenFrame(const vs_rainfo_t& old);
vs_rainfo_t NarrowFrame(const vs_rainfo2_t& record);

// A module: bginfo3_get (ITelvo8), bginfo2_get (ITelvo3), bginfo_get. From vs_bginfo2_t
// `bgtypist` is VS_BGTYP_NONE; from vs_bginfo_t also `flags` 0x3FF, and `voipinfo` stays as
// `record` had it.
void ReadModuleRecord(telvo::ITelvo* server, vs_id_t bgid, vs_bginfo3_t& record);

// The modules of a frame: bginfo3list_get (ITelvo8), bginfo2list_get (ITelvo3), bginfolist_get,
// widened as ReadModuleRecord does (an older record's `voipinfo` zero).
std::vector<vs_bginfo3_t> ReadModuleList(telvo::ITelvo* server, vs_id_t raid);
// Creates a module in a frame: bg_create3 (ITelvo8), bg_create2 (ITelvo3), bg_create; the
// answer widened.
vs_bginfo3_t CreateModule(telvo::ITelvo* server, vs_id_t raid, const vs_bginfo3_t& record);
// Writes a module: bginfo3_set (ITelvo8), bginfo2_set (ITelvo3), bginfo_set; the answer widened.
vs_bginfo3_t WriteModuleRecord(telvo::ITelvo* server, const vs_bginfo3_t& record);
// Resets a module: bg_reset3 (ITelvo8), else bg_reset (ITelvo4); the answer widened. E_NOINTERFACE
// below version 4.
vs_bginfo3_t ResetModule(telvo::ITelvo* server, vs_id_t bgid);

// A controller: sbginfo4_get (ITelvo12), sbginfo3_get (ITelvo5), sbginfo2_get (ITelvo3),
// sbginfo_get, each widened to vs_sbginfo4_t.
vs_sbginfo4_t ReadControllerRecord(telvo::ITelvo* server, vs_id_t bgid);
// Writes a controller with the newest set method, narrowing the record for an older one, and
// answers the server's record widened.
vs_sbginfo4_t WriteControllerRecord(telvo::ITelvo* server, const vs_sbginfo4_t& record);
vs_sbginfo4_t Sbginfo4FromSbginfo3(const vs_sbginfo3_t& r);
vs_sbginfo3_t Sbginfo3FromSbginfo4(const vs_sbginfo4_t& r);
vs_sbginfo3_t Sbginfo3FromSbginfo2(const vs_sbginfo2_t& r);
vs_sbginfo2_t Sbginfo2FromSbginfo3(const vs_sbginfo3_t& r);
vs_sbginfo4_t Sbginfo4FromSbginfo(const vs_sbginfo_t& r);

// DHCP server of a controller: dhcpinfo3_get (ITelvo13), dhcpinfo2_get (ITelvo11), dhcpinfo_get
// (ITelvo3); writes the same way with the set methods.
vs_dhcpinfo3_t ReadDhcpRecord(telvo::ITelvo* server, vs_id_t dhcpid);
vs_dhcpinfo3_t WriteDhcpRecord(telvo::ITelvo* server, const vs_dhcpinfo3_t& record);
// vs_dhcpinfo_t widened: id, name and state copied, the value at 40 -1, the rest zero.
vs_dhcpinfo3_t ConvertDhcpRecord(const vs_dhcpinfo_t& old);

// Terminals: eginfo5_get (ITelvo15), eginfo4_get (ITelvo12), eginfo3_get (ITelvo11),
// eginfo2_get (ITelvo3), eginfo_get, widened to vs_eginfo5_t; writes with eginfo5_set,
// eginfo4_set, eginfo2_set or eginfo_set and the answer widened.
vs_eginfo5_t ReadTerminalRecord(telvo::ITelvo* server, vs_id_t egid);
vs_eginfo5_t WriteTerminalRecord(telvo::ITelvo* server, const vs_eginfo5_t& record);
// The terminal conversions (see records.cpp for the bytes each moves).
void CopyEgInfoRecord(const vs_eginfo2_t& from, vs_eginfo3_t& to);
vs_eginfo2_t EgInfo2FromEgInfo3(const vs_eginfo3_t& from);
void EgInfo4FromEgInfo3(const vs_eginfo3_t& from, vs_eginfo4_t& to);
vs_eginfo3_t EgInfo3FromEgInfo4(const vs_eginfo4_t& from);
vs_eginfo5_t EgInfo5FromEgInfo4(const vs_eginfo4_t& from);
vs_eginfo4_t EgInfo4FromEgInfo5(const vs_eginfo5_t& from);
void EgInfo3FromEgInfo(const vs_eginfo_t& from, vs_eginfo3_t& to);
vs_eginfo_t EgInfoFromEgInfo3(const vs_eginfo3_t& from);

// The highest rack and floor numbers the frame page offers: 3 and 5, or from interface version
// 14 on system parameters 208 and 209 of the current system (read through its own session).
struct RackFloorLimits {
  unsigned rack = 3;
  unsigned floor = 5;
};
// `version` is the current system's interface version; throws the read's ComError.
RackFloorLimits ReadRackFloorLimits(unsigned long version);

}  // namespace frvhardware
