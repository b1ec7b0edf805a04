// Classification tables of system features, timers, teams, active features and VoIP codecs.
#include "frvtools/feature_tables.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "platform/trace.h"
#include "service_session.h"

namespace {

constexpr int kMusicOnHold = 18;

constexpr std::array<int, 29> kImportantLM = {1,  2,  3,  5,  6,  12, 13, 19, 20, 22, 23, 36, 39, 48, 49,
                                              50, 56, 59, 60, 63, 71, 75, 81, 82, 83, 84, 87, 92, 93};

struct Zeit {
  int value;
  bool important;
  int reg;
};

// Timers that are not listed are not important and belong to group 4.
constexpr Zeit kZeiten[] = {
    {1, true, 0},   {2, true, 0},   {3, true, 0},   {4, true, 1},   {5, true, 2},   {6, true, 1},
    {7, true, 3},   {8, true, 4},   {9, true, 0},   {10, true, 3},  {11, true, 2},  {12, false, 4},
    {13, true, 2},  {14, true, 2},  {15, true, 3},  {16, true, 2},  {17, true, 2},  {18, true, 2},
    {19, true, 2},  {21, true, 2},  {22, true, 3},  {25, false, 3}, {26, false, 1}, {27, false, 5},
    {28, false, 5}, {32, true, 0},  {33, true, 1},  {35, false, 3}, {36, false, 3}, {37, false, 6},
    {42, true, 3},  {43, false, 3}, {44, true, 3},  {45, true, 3},  {46, true, 5},  {47, false, 3},
    {49, true, 2},  {50, true, 3},  {51, false, 3}, {62, true, 5},  {63, true, 3},  {64, true, 2},
    {65, true, 2},  {67, false, 3}, {68, false, 3},
};

const Zeit* find_zeit(int value) {
  auto it = std::find_if(std::begin(kZeiten), std::end(kZeiten), [&](const Zeit& z) { return z.value == value; });
  return it == std::end(kZeiten) ? nullptr : it;
}

// Column of the team tables for a member count: > 24, 20-24, 10-19, 6-9, 3-5, 0-2.
int count_column(unsigned count) {
  if (count > 24) return 0;
  if (count >= 20) return 1;
  if (count >= 10) return 2;
  if (count >= 6) return 3;
  if (count >= 3) return 4;
  return 5;
}

constexpr unsigned kDefaultTimeout = 60000;

struct Bandwidth {
  int codec;
  int ms;
  double kbits;
};

constexpr Bandwidth kBandwidths[] = {
    {1, 20, 90.4},  {1, 30, 81.6},  {5, 20, 90.4},  {5, 30, 81.6},  {2, 30, 22.94}, {2, 60, 21.6},
    {3, 30, 24.0},  {3, 60, 15.2},  {4, 20, 34.4},  {4, 30, 25.6},  {4, 40, 21.2},  {4, 50, 18.56},
    {4, 60, 16.8},  {4, 70, 15.55}, {4, 80, 14.6},  {6, 20, 42.4},  {6, 30, 33.6},  {7, 20, 50.4},
    {7, 30, 41.6},  {8, 20, 58.4},  {8, 30, 49.6},  {9, 20, 66.4},  {9, 30, 60.3},
};

}  // namespace

namespace frvtools {

bool is_important_lm(int lm, unsigned long interface_version) {
  if (lm == kMusicOnHold) return interface_version >= 5;
  return std::find(kImportantLM.begin(), kImportantLM.end(), lm) != kImportantLM.end();
}

}  // namespace frvtools

bool FrvIsImportantLM(vs_lm_t lm) {
  if (lm != kMusicOnHold) return frvtools::is_important_lm(lm, 0);
  platform::com::ULONG version = 0;
  try {
    version = frvtools::telvo_version();
  } catch (const platform::com::ComError& error) {
    static const platform::TraceChannel channel = platform::trace_register("frvtools");
    platform::trace(channel, 1, "%s", error.what());
    return true;
  }
  return frvtools::is_important_lm(lm, version);
}

bool FrvIsInvisibleLM(vs_lm_t lm) { return lm == 27 || lm == 52; }

bool FrvIsImportantZeit(vs_zeiten_t zeit) {
  const Zeit* z = find_zeit(zeit);
  return z != nullptr && z->important;
}

ZeitRegister FrvGetZeitregister(vs_zeiten_t zeit) {
  const Zeit* z = find_zeit(zeit);
  return static_cast<ZeitRegister>(z ? z->reg : ZEITREG_SONST);
}

bool FrvIsImportantZRnrTyp(vs_zrnrtyp_t typ) { return typ == 1 || typ == 2; }

unsigned FrvEstimateTimeoutVal(vs_teamtyp_t type, telvoop_t op, unsigned count) {
  static constexpr unsigned kChefSek12[] = {120000, 120000, 120000, 120000, 120000, 60000};
  static constexpr unsigned kChefSek3[] = {240000, 210000, 180000, 150000, 120000, 60000};
  static constexpr unsigned kReihe12[] = {720000, 480000, 300000, 120000, 60000, 60000};
  static constexpr unsigned kReihe3[] = {600000, 450000, 240000, 180000, 60000, 60000};
  static constexpr unsigned kTop[] = {420000, 420000, 210000, 60000, 60000, 60000};
  if (op < 1 || op > 3) return kDefaultTimeout;
  const int column = count_column(count);
  switch (static_cast<int>(type)) {
    case 1: return op == 3 ? kChefSek3[column] : kChefSek12[column];
    case 2:
    case 4: return op == 3 ? kReihe3[column] : kReihe12[column];
    case 3: return kTop[column];
    default: return kDefaultTimeout;
  }
}

unsigned FrvEstimateTimeoutVal(vs_teamtlntyp_t type, telvoop_t op, unsigned count) {
  if (type != 2 && type != 3) return kDefaultTimeout;
  if (op == 2) {
    if (count > 24) return 720000;
    if (count >= 20) return 480000;
    if (count >= 10) return 300000;
    return 180000;
  }
  if (op == 3) {
    if (count > 24) return 360000;
    if (count >= 20) return 240000;
    return 180000;
  }
  return kDefaultTimeout;
}

bool FrvIsEndgeraet(vs_aktlmtyp_t typ) { return (typ >= 1 && typ <= 5) || typ == 10 || typ == 11; }
bool FrvIsVudare(vs_aktlmtyp_t typ) { return typ == 1 || typ == 2; }
bool FrvIsTaste(vs_aktlmtyp_t typ) { return typ == 6 || typ == 7; }
bool FrvIsMSN(vs_aktlmtyp_t typ) { return typ == 3; }

double FrvGetBandwidth(vs_voipcodec_t codec, int packet_ms) {
  for (const Bandwidth& b : kBandwidths) {
    if (b.codec == codec && b.ms == packet_ms) return b.kbits;
  }
  return 0.0;
}

int FrvGetDefaultPayloadType(vs_voipcodec_t codec) {
  static constexpr int kPayload[] = {8, 4, 4, 18, 0, 98, 97, 115, 96, 101};
  const int c = codec;
  return c >= 1 && c <= 10 ? kPayload[c - 1] : -1;
}
