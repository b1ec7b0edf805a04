// Identifiers and interfaces of the service type library. The interfaces themselves (the chain
// ITelvo to ITelvo10, ITelvoInit, ITelvoCache, ITelvoCache2, ITelvoDatabase, ITelvoRpcInfo,
// ITelvoHook) and the session and event records are generated from the slot table into
// <telvoidl/telvo_interfaces.h>, on the platform's COM layer, in namespace telvo.
#pragma once

#include <telvoidl/telvo_interfaces.h>

#include "platform/com/runtime.h"

namespace telvo {

using namespace platform::com;

inline constexpr IID LIBID_TELVOLib = make_guid("A3071476-06BD-11D3-AD86-00E02935D8C8");

inline constexpr CLSID CLSID_Telvo10Offline = make_guid("A3071471-06BD-11D3-AD86-00E02935D8C8");
inline constexpr CLSID CLSID_Telvo10Online = make_guid("A3071472-06BD-11D3-AD86-00E02935D8C8");
inline constexpr CLSID CLSID_Telvo10Cache = make_guid("A3071474-06BD-11D3-AD86-00E02935D8C8");
inline constexpr CLSID CLSID_Telvo10Database = make_guid("A3071470-06BD-11D3-AD86-00E02935D8C8");
inline constexpr CLSID CLSID_Telvo10RpcInfo = make_guid("A3071473-06BD-11D3-AD86-00E02935D8C8");

// The offline, online, database and cache classes of every interface version (index = version
// - 1). Versions 9 and 10 share their cache class; from version 13 on the offline class has the
// higher number of the pair. The module registers the classes of versions 1, 2 and 10 to 15
// (kServedTelvoVersions below), and those of version 4, because the engine's own database version
// (21003) lies in that version's range. The export a database class writes names a version of
// its own release (kTelvoDbVersions), so that a system made from it is of that release. No
// server of versions 3 and 5 to 9 is installed, so creating those classes fails.
struct TelvoClassIds {
  CLSID offline, online, database, cache;
};
inline constexpr TelvoClassIds kTelvoClassIds[15] = {
    {make_guid("A3071334-06BD-11D3-AD86-00E02935D8C8"), make_guid("A3071336-06BD-11D3-AD86-00E02935D8C8"),
     make_guid("A30713A0-06BD-11D3-AD86-00E02935D8C8"), make_guid("A3071368-06BD-11D3-AD86-00E02935D8C8")},
    {make_guid("A30713D0-06BD-11D3-AD86-00E02935D8C8"), make_guid("A30713D1-06BD-11D3-AD86-00E02935D8C8"),
     make_guid("A30713D4-06BD-11D3-AD86-00E02935D8C8"), make_guid("A30713D3-06BD-11D3-AD86-00E02935D8C8")},
    {make_guid("A30713E3-06BD-11D3-AD86-00E02935D8C8"), make_guid("A30713E4-06BD-11D3-AD86-00E02935D8C8"),
     make_guid("A30713E0-06BD-11D3-AD86-00E02935D8C8"), make_guid("A30713E6-06BD-11D3-AD86-00E02935D8C8")},
    {make_guid("A30713FC-06BD-11D3-AD86-00E02935D8C8"), make_guid("A30713FD-06BD-11D3-AD86-00E02935D8C8"),
     make_guid("A3071400-06BD-11D3-AD86-00E02935D8C8"), make_guid("A30713FE-06BD-11D3-AD86-00E02935D8C8")},
    {make_guid("A3071404-06BD-11D3-AD86-00E02935D8C8"), make_guid("A3071405-06BD-11D3-AD86-00E02935D8C8"),
     make_guid("A3071403-06BD-11D3-AD86-00E02935D8C8"), make_guid("A3071402-06BD-11D3-AD86-00E02935D8C8")},
    {make_guid("A307143A-06BD-11D3-AD86-00E02935D8C8"), make_guid("A307143B-06BD-11D3-AD86-00E02935D8C8"),
     make_guid("A3071439-06BD-11D3-AD86-00E02935D8C8"), make_guid("A3071438-06BD-11D3-AD86-00E02935D8C8")},
    {make_guid("A3071441-06BD-11D3-AD86-00E02935D8C8"), make_guid("A3071442-06BD-11D3-AD86-00E02935D8C8"),
     make_guid("A307143F-06BD-11D3-AD86-00E02935D8C8"), make_guid("A3071444-06BD-11D3-AD86-00E02935D8C8")},
    {make_guid("A3071449-06BD-11D3-AD86-00E02935D8C8"), make_guid("A307144A-06BD-11D3-AD86-00E02935D8C8"),
     make_guid("A307144D-06BD-11D3-AD86-00E02935D8C8"), make_guid("A307144C-06BD-11D3-AD86-00E02935D8C8")},
    {make_guid("A3071461-06BD-11D3-AD86-00E02935D8C8"), make_guid("A3071462-06BD-11D3-AD86-00E02935D8C8"),
     make_guid("A3071465-06BD-11D3-AD86-00E02935D8C8"), CLSID_Telvo10Cache},
    {CLSID_Telvo10Offline, CLSID_Telvo10Online, CLSID_Telvo10Database, CLSID_Telvo10Cache},
    {make_guid("A3071486-06BD-11D3-AD86-00E02935D8C8"), make_guid("A3071487-06BD-11D3-AD86-00E02935D8C8"),
     make_guid("A3071485-06BD-11D3-AD86-00E02935D8C8"), make_guid("A3071489-06BD-11D3-AD86-00E02935D8C8")},
    {make_guid("A3071499-06BD-11D3-AD86-00E02935D8C8"), make_guid("A307149A-06BD-11D3-AD86-00E02935D8C8"),
     make_guid("A3071498-06BD-11D3-AD86-00E02935D8C8"), make_guid("A307149C-06BD-11D3-AD86-00E02935D8C8")},
    {make_guid("A30714A3-06BD-11D3-AD86-00E02935D8C8"), make_guid("A30714A2-06BD-11D3-AD86-00E02935D8C8"),
     make_guid("A30714A5-06BD-11D3-AD86-00E02935D8C8"), make_guid("A30714A4-06BD-11D3-AD86-00E02935D8C8")},
    {make_guid("A30714B0-06BD-11D3-AD86-00E02935D8C8"), make_guid("A30714AF-06BD-11D3-AD86-00E02935D8C8"),
     make_guid("A30714B2-06BD-11D3-AD86-00E02935D8C8"), make_guid("A30714B1-06BD-11D3-AD86-00E02935D8C8")},
    {make_guid("A30714B7-06BD-11D3-AD86-00E02935D8C8"), make_guid("A30714B6-06BD-11D3-AD86-00E02935D8C8"),
     make_guid("A30714B9-06BD-11D3-AD86-00E02935D8C8"), make_guid("A30714B8-06BD-11D3-AD86-00E02935D8C8")},
};

// The configuration-database versions of each interface version's release (index = version - 1),
// lowest and highest, as the release table gives them.
struct TelvoDbVersions {
  uint32_t lowest, highest;
};
inline constexpr TelvoDbVersions kTelvoDbVersions[15] = {
    {0, 13},
    {14, 19},
    {20000, 20999},
    {21000, 21999},
    {30000, 30999},
    {31000, 31999},
    {32000, 32999},
    {33000, 33999},
    {34000, 34999},
    {40000, 40999},
    {50000, 50999},
    {51000, 51999},
    {60000, 60999},
    {61000, 61999},
    {62000, 62999},
};

// The version an export of interface version `version` names: the engine's own (`engine`) where
// it lies in the release's range, else the release's lowest. 0 (no class version) names the
// engine's own.
inline constexpr uint32_t ExportDbVersion(unsigned version, uint32_t engine) {
  if (version < 1 || version > 15) return engine;
  const TelvoDbVersions& r = kTelvoDbVersions[version - 1];
  return r.lowest <= engine && engine <= r.highest ? engine : r.lowest;
}

// The release each interface version serves (index = version - 1), as a backup names it.
inline constexpr const char* kTelvoReleaseLabels[15] = {"1.0", "1.2", "2.0", "2.1", "3.0", "3.1", "3.2", "3.3",
                                                        "3.4", "4.0", "5.0", "5.1", "6.0", "6.1", "6.2"};

// The interface version of the release `major`.`minor` (1.1, as files of earlier builds name
// 1.0, is 1.0: one database version); 0 for a release no version serves.
inline constexpr unsigned TelvoVersionOfRelease(unsigned major, unsigned minor) {
  if (major == 1 && minor == 1) return 1;
  for (unsigned v = 1; v <= 15; ++v) {
    const char* l = kTelvoReleaseLabels[v - 1];
    if (static_cast<unsigned>(l[0] - '0') == major && static_cast<unsigned>(l[2] - '0') == minor) return v;
  }
  return 0;
}

// The interface versions whose classes the module serves.
inline constexpr unsigned kServedTelvoVersions[] = {1, 2, 4, 10, 11, 12, 13, 14, 15};

}  // namespace telvo
