/*
 * Checks which key positions lack a physical key, first for each layout function on its own and
 * then through is_key_without_hardware, which picks the layout from terminal type, flags, release
 * and offline state. The layout functions answer true for a missing key, so the helper keys()
 * collects the positions where they answer false. The last test covers two lookup tables, from
 * terminal type to IP type and from IP type to the kind of network owner.
 */
#include "frvtools/key_positions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Check = bool (*)(uint16_t, uint32_t);

// The positions 0..300 that have a key under `check` with `flags`.
std::vector<int> keys(Check check, uint32_t flags) {
  std::vector<int> out;
  // The upper end of 300 lies above the highest position expected in the table, 252, so a key
  // reported beyond a layout's end shows up as a difference.
  for (int p = 0; p <= 300; ++p) {
    if (!check(static_cast<uint16_t>(p), flags)) out.push_back(p);
  }
  return out;
}

std::vector<int> ranges(std::initializer_list<std::pair<int, int>> rs) {
  // Both ends are included. The result is compared element by element with the rising list from
  // keys(), so the pairs must be given in rising order and must not overlap.
  std::vector<int> out;
  for (auto [a, b] : rs) {
    for (int p = a; p <= b; ++p) out.push_back(p);
  }
  return out;
}

TEST(KeyWithoutHardware, LayoutsByModuleCount) {
  struct Case {
    const char* name;
    Check check;
    uint32_t flags;
    std::vector<int> expected;
  };
  // The flags 0x200, 0x400 and 0x800 stand for one, two and three modules, and the highest bit set
  // decides: 0xE00 has all three and counts as three. With one module the new 36end layout runs
  // from 11 to 46, which is 36 keys. 0x1000 alone adds no module.
  const Case cases[] = {
      {"36end old, none", FrvIsQz36endOldKeyWoHw, 0, ranges({{1, 9}})},
      {"36end old, 0x1000 only", FrvIsQz36endOldKeyWoHw, 0x1000, ranges({{1, 9}})},
      {"36end old, 2", FrvIsQz36endOldKeyWoHw, 0x400,
       ranges({{1, 9}, {11, 30}, {90, 95}, {100, 105}, {139, 158}, {203, 222}})},
      {"34 old, 1", FrvIsQz34OldKeyWoHw, 0x200, ranges({{1, 3}, {5, 9}, {11, 20}, {90, 95}, {139, 148}, {203, 212}})},
      {"36end, 1", FrvIsQz36endKeyWoHw, 0x200, ranges({{1, 9}, {11, 46}})},
      {"36end, highest bit counts", FrvIsQz36endKeyWoHw, 0xE00,
       ranges({{1, 9}, {11, 60}, {100, 105}, {110, 115}, {153, 168}, {203, 232}})},
      {"34, 2", FrvIsQz34KeyWoHw, 0x400, ranges({{1, 3}, {5, 9}, {11, 60}, {100, 105}, {153, 158}, {213, 222}})},
      {"36ed, 3", FrvIsQz36edKeyWoHw, 0x800, ranges({{1, 9}, {11, 60}, {65, 74}, {129, 188}, {193, 252}})},
      {"56, 2: level 1 ends at 157", FrvIsQz56KeyWoHw, 0x400, ranges({{1, 9}, {11, 30}, {139, 157}, {203, 222}})},
      {"56, 3", FrvIsQz56KeyWoHw, 0x800, ranges({{1, 9}, {11, 40}, {139, 157}, {159, 168}, {203, 232}})},
      {"32, flags ignored", FrvIsQz32KeyWoHw, 0x800, ranges({{1, 1}, {5, 9}})},
  };
  for (const Case& c : cases) EXPECT_EQ(keys(c.check, c.flags), c.expected) << c.name;
  EXPECT_FALSE(FrvIsQz54KeyWoHw(3));
  EXPECT_TRUE(FrvIsQz54KeyWoHw(4));
  EXPECT_TRUE(FrvIsQz52KeyWoHw(2));
  // The largest uint16_t value, far beyond the range that keys() walks through.
  EXPECT_TRUE(FrvIsQz56KeyWoHw(65535, 0x800));
}

TEST(KeyWithoutHardware, ByTerminalTypeAndRelease) {
  // Both callbacks count their calls, which shows whether the offline state was asked for at all.
  // With the second layout chosen by the flags it must not be.
  int offline_asked = 0;
  auto online = [&] { ++offline_asked; return false; };
  auto offline = [&] { ++offline_asked; return true; };
  using frvtools::is_key_without_hardware;
  // QZ36 with the second layout: position 25 exists with one module.
  EXPECT_FALSE(is_key_without_hardware(VS_EGTYPHW_QZ36, 25, 0x1200, 4000, online));
  EXPECT_EQ(offline_asked, 0);
  // Position 46 exists only in the new layout (one module); 90 only in the old one.
  EXPECT_TRUE(is_key_without_hardware(VS_EGTYPHW_QZ36, 46, 0x200, 4047, online));
  // The new layout applies from release 4048 on, or at any release tested here when the system is
  // offline. Position 46 lies in the new range 11 to 46 but in none of the old one-module ranges,
  // so the answer flips between 4047 and 4048.
  EXPECT_FALSE(is_key_without_hardware(VS_EGTYPHW_QZ36, 46, 0x200, 4048, online));
  EXPECT_FALSE(is_key_without_hardware(VS_EGTYPHW_QZ36_CID, 46, 0x200, 4047, offline));
  EXPECT_FALSE(is_key_without_hardware(VS_EGTYPHW_QZ34_IP, 90, 0x200, 4047, online));
  EXPECT_TRUE(is_key_without_hardware(VS_EGTYPHW_QZ34_IP, 90, 0x200, 4047, offline));
  // The 34 layouts leave out position 4, which the 36 layouts have; the next line asks the same
  // for QZ36.
  EXPECT_TRUE(is_key_without_hardware(VS_EGTYPHW_QZ34, 4, 0, 4048, online));
  EXPECT_FALSE(is_key_without_hardware(VS_EGTYPHW_QZ36, 4, 0, 4048, online));
  // The IP client and the CIP device are never checked; other groups neither.
  EXPECT_FALSE(is_key_without_hardware(VS_EGTYPHW_QZ_IPC, 300, 0, 0, online));
  EXPECT_FALSE(is_key_without_hardware(VS_EGTYPHW_QZ_CIP_DEV, 300, 0, 0, online));
  EXPECT_TRUE(is_key_without_hardware(VS_EGTYPHW_YW56_CID, 158, 0x400, 0, online));
  EXPECT_TRUE(is_key_without_hardware(VS_EGTYPHW_YW54_IP, 4, 0, 0, online));
  EXPECT_TRUE(is_key_without_hardware(VS_EGTYPHW_QZ32_CID, 2, 0, 0, online));
  EXPECT_FALSE(is_key_without_hardware(VS_EGTYPHW_QZ44, 300, 0, 0, online));
  EXPECT_FALSE(is_key_without_hardware(51, 300, 0, 0, online));
}

TEST(HardwareTypes, IpTypesAndNetworkOwners) {
  struct Ip {
    int eg;
    int ip;
  };
  // Pairs of the numeric values of the two enumerations. The last three rows are terminal types
  // without an IP counterpart and give 0.
  for (const Ip& c : {Ip{9, 2}, Ip{11, 1}, Ip{15, 8}, Ip{16, 9}, Ip{20, 13}, Ip{22, 18}, Ip{26, 27}, Ip{27, 16},
                      Ip{28, 17}, Ip{29, 19}, Ip{36, 26}, Ip{37, 28}, Ip{44, 35}, Ip{6, 0}, Ip{0, 0}, Ip{45, 0}}) {
    EXPECT_EQ(FrvGetIphwtypFromEgtyphw(static_cast<vs_egtyphw_t>(c.eg)), c.ip) << c.eg;
  }
  struct Owner {
    int ip;
    vs_ncsf2discr_t owner;
  };
  // Values outside the table, -1 and 45, give NONE just as 0 does, and so do 36 and 42 inside it.
  for (const Owner& c : {Owner{0, VS_NCSF2DISCR_NONE}, Owner{-1, VS_NCSF2DISCR_NONE}, Owner{45, VS_NCSF2DISCR_NONE},
                         Owner{3, VS_NCSF2DISCR_IPHWID}, Owner{44, VS_NCSF2DISCR_IPHWID},
                         Owner{10, VS_NCSF2DISCR_SBGID}, Owner{12, VS_NCSF2DISCR_BGID}, Owner{36, VS_NCSF2DISCR_NONE},
                         Owner{42, VS_NCSF2DISCR_NONE}, Owner{16, VS_NCSF2DISCR_EGID}, Owner{1, VS_NCSF2DISCR_EGID},
                         Owner{35, VS_NCSF2DISCR_EGID}}) {
    EXPECT_EQ(FrvGetNcsf2discrFromIphwtyp(static_cast<vs_iphwtyp_t>(c.ip)), c.owner) << c.ip;
  }
}

}  // namespace
