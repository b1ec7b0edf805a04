// Which key positions exist as physical keys, by model and key-module equipment, and the
// hardware-type mappings.
#include "frvtools/key_positions.h"

#include <initializer_list>

#include "frvtools/server_choice.h"
#include "frvtools/system.h"
#include "service_session.h"

namespace {

struct Range {
  uint16_t first;
  uint16_t last;
};
using Ranges = std::initializer_list<Range>;

// Number of add-on key modules stated by the flags (the highest bit counts).
int module_count(uint32_t flags) {
  if (flags & FRV_KEYMODULES_3) return 3;
  if (flags & FRV_KEYMODULES_2) return 2;
  if (flags & FRV_KEYMODULES_1) return 1;
  return 0;
}

bool in(uint16_t position, Ranges ranges) {
  for (const Range& r : ranges) {
    if (position >= r.first && position <= r.last) return true;
  }
  return false;
}

// The positions with a key for 0, 1, 2 and 3 modules.
struct Layout {
  Ranges by_modules[4];
};

bool has_key(const Layout& layout, uint16_t position, uint32_t flags) {
  return in(position, layout.by_modules[module_count(flags)]);
}

const Layout kQz36endOld = {{
    {{1, 9}},
    {{1, 9}, {11, 20}, {90, 95}, {139, 148}, {203, 212}},
    {{1, 9}, {11, 30}, {90, 95}, {100, 105}, {139, 158}, {203, 222}},
    {{1, 9}, {11, 40}, {90, 95}, {100, 105}, {110, 115}, {139, 168}, {203, 232}},
}};

const Layout kQz36end = {{
    {{1, 9}},
    {{1, 9}, {11, 46}},
    {{1, 9}, {11, 60}, {100, 105}, {153, 158}, {213, 222}},
    {{1, 9}, {11, 60}, {100, 105}, {110, 115}, {153, 168}, {203, 232}},
}};

const Layout kQz36ed = {{
    {{1, 9}},
    {{1, 9}, {11, 30}, {139, 158}, {203, 222}},
    {{1, 9}, {11, 50}, {139, 178}, {203, 242}},
    {{1, 9}, {11, 60}, {65, 74}, {129, 188}, {193, 252}},
}};

// Level 1 ends at 157 with two or three modules.
const Layout kQz56 = {{
    {{1, 9}},
    {{1, 9}, {11, 20}, {139, 148}, {203, 212}},
    {{1, 9}, {11, 30}, {139, 157}, {203, 222}},
    {{1, 9}, {11, 40}, {139, 157}, {159, 168}, {203, 232}},
}};

// The QZ34 models have no key at position 4.
constexpr uint16_t kNoQz34Key = 4;

}  // namespace

bool FrvIsQz36endOldKeyWoHw(uint16_t position, uint32_t flags) { return !has_key(kQz36endOld, position, flags); }
bool FrvIsQz34OldKeyWoHw(uint16_t position, uint32_t flags) {
  return position == kNoQz34Key || FrvIsQz36endOldKeyWoHw(position, flags);
}
bool FrvIsQz36endKeyWoHw(uint16_t position, uint32_t flags) { return !has_key(kQz36end, position, flags); }
bool FrvIsQz34KeyWoHw(uint16_t position, uint32_t flags) {
  return position == kNoQz34Key || FrvIsQz36endKeyWoHw(position, flags);
}
bool FrvIsQz36edKeyWoHw(uint16_t position, uint32_t flags) { return !has_key(kQz36ed, position, flags); }
bool FrvIsQz56KeyWoHw(uint16_t position, uint32_t flags) { return !has_key(kQz56, position, flags); }
bool FrvIsQz52KeyWoHw(uint16_t position) { return !in(position, {{1, 1}, {5, 9}}); }
bool FrvIsQz32KeyWoHw(uint16_t position, uint32_t /*flags*/) { return FrvIsQz52KeyWoHw(position); }
bool FrvIsQz54KeyWoHw(uint16_t position) { return !in(position, {{1, 3}, {5, 9}}); }

namespace frvtools {

KeyGroup key_group(int egtyphw) {
  switch (egtyphw) {
    case 1: return KeyGroup::YR13;
    case 2: return KeyGroup::YR15;
    case 3: return KeyGroup::YW16;
    case 4: case 22: case 31: case 34: return KeyGroup::YR52;
    case 5: case 11: case 29: case 32: case 35: return KeyGroup::YW54;
    case 6: case 9: case 15: case 16: case 20: case 30: case 33: case 36: return KeyGroup::YW56;
    case 7: case 10: return KeyGroup::Pq2;
    case 8: return KeyGroup::Pq4;
    case 12: case 17: case 18: case 21: case 46: case 47: case 48: case 50: return KeyGroup::QZ44;
    case 23: case 26: case 39: case 42: return KeyGroup::QZ32;
    case 24: case 27: case 37: case 40: case 43: return KeyGroup::QZ34;
    case 25: case 28: case 38: case 41: case 44: return KeyGroup::QZ36;
    default: return KeyGroup::SingleKey;
  }
}

bool is_key_without_hardware(int egtyphw, uint16_t position, uint32_t flags, unsigned long release,
                             const std::function<bool()>& offline) {
  auto new_layout = [&] { return offline() || release > 4047; };
  switch (key_group(egtyphw)) {
    case KeyGroup::YR52:
    case KeyGroup::QZ32: return FrvIsQz52KeyWoHw(position);
    case KeyGroup::YW54: return FrvIsQz54KeyWoHw(position);
    case KeyGroup::YW56:
      // The IP client and the CIP device carry no key modules of their own.
      if (egtyphw == 15 || egtyphw == 20) return false;
      return FrvIsQz56KeyWoHw(position, flags);
    case KeyGroup::QZ34:
      if (position == kNoQz34Key) return true;
      return new_layout() ? FrvIsQz36endKeyWoHw(position, flags) : FrvIsQz36endOldKeyWoHw(position, flags);
    case KeyGroup::QZ36:
      if (flags & FRV_QZ36_LAYOUT_ED) return FrvIsQz36edKeyWoHw(position, flags);
      return new_layout() ? FrvIsQz36endKeyWoHw(position, flags) : FrvIsQz36endOldKeyWoHw(position, flags);
    default: return false;
  }
}

}  // namespace frvtools

vs_iphwtyp_t FrvGetIphwtypFromEgtyphw(vs_egtyphw_t type) {
  const int t = type;
  int ip = 0;
  switch (t) {
    case 9: ip = 2; break;
    case 11: ip = 1; break;
    case 15: ip = 8; break;
    case 16: ip = 9; break;
    case 20: ip = 13; break;
    case 22: ip = 18; break;
    case 26: ip = 27; break;
    case 27: ip = 16; break;
    case 28: ip = 17; break;
    default:
      if (t >= 29 && t <= 36) ip = t - 29 + 19;
      if (t >= 37 && t <= 44) ip = t - 37 + 28;
  }
  return static_cast<vs_iphwtyp_t>(ip);
}

vs_ncsf2discr_t FrvGetNcsf2discrFromIphwtyp(vs_iphwtyp_t type) {
  const int t = type;
  if (t <= 0 || t > 44) return VS_NCSF2DISCR_NONE;
  switch (t) {
    case 3: case 14: case 15: case 43: case 44: return VS_NCSF2DISCR_IPHWID;
    case 4: case 5: case 6: case 10: return VS_NCSF2DISCR_SBGID;
    case 7: case 11: case 12: return VS_NCSF2DISCR_BGID;
    default: break;
  }
  if (t >= 36 && t <= 42) return VS_NCSF2DISCR_NONE;
  return VS_NCSF2DISCR_EGID;
}

bool FrvIsQzKeyWoHw(vs_egtyphw_t type, uint16_t position, uint32_t flags) {
  // The release is read on every call; the offline state only where the layout depends on it.
  platform::com::ULONG release = 0;
  platform::com::check(frvtools::as_com_error([&] { return FrvGetOzkReleaseVersion(&release); }));
  return frvtools::is_key_without_hardware(type, position, flags, release,
                                           [] { return frvtools::as_com_error([] { return FrvIsOffline(); }); });
}
