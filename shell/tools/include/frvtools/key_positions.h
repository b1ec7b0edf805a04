// Key positions of system telephones and their add-on key modules, and the mappings between
// terminal hardware types, IP device types and the owners of network entries.
//
// The service interface numbers every key and shift level with one 16-bit position; which
// positions exist as physical keys depends on the model and on the equipment flags:
// 0x200 / 0x400 / 0x800 one, two, three add-on key modules (the highest set bit counts),
// 0x1000 the second key layout of the QZ36 models.
#pragma once

#include <telvoidl/telvo.h>

#include <cstdint>
#include <functional>

// A key as the user sees it: module (0 = the telephone), level (0..2), key (from 1).
struct ZltTaPos {
  uint16_t module = 0;
  uint16_t level = 0;
  uint16_t key = 0;
};

inline constexpr uint32_t FRV_KEYMODULES_1 = 0x200;
inline constexpr uint32_t FRV_KEYMODULES_2 = 0x400;
inline constexpr uint32_t FRV_KEYMODULES_3 = 0x800;
inline constexpr uint32_t FRV_QZ36_LAYOUT_ED = 0x1000;

// True when `position` has no physical key ("key without hardware") on that model and
// equipment.
bool FrvIsQz34OldKeyWoHw(uint16_t position, uint32_t flags);
bool FrvIsQz36endOldKeyWoHw(uint16_t position, uint32_t flags);
bool FrvIsQz34KeyWoHw(uint16_t position, uint32_t flags);
bool FrvIsQz36endKeyWoHw(uint16_t position, uint32_t flags);
bool FrvIsQz36edKeyWoHw(uint16_t position, uint32_t flags);
bool FrvIsQz56KeyWoHw(uint16_t position, uint32_t flags);
bool FrvIsQz52KeyWoHw(uint16_t position);
bool FrvIsQz32KeyWoHw(uint16_t position, uint32_t flags);  // flags are not used
bool FrvIsQz54KeyWoHw(uint16_t position);

// The check of the type's model on the current system (the new QZ34 and QZ36end layouts apply
// offline and above release 4047); false for models whose keys are not checked. Throws a
// ComError when the release or the offline state cannot be read.
bool FrvIsQzKeyWoHw(vs_egtyphw_t type, uint16_t position, uint32_t flags);

// The key of service position `position` on a terminal of `type` and equipment `flags` as the
// user sees it. False and 0.0.0 when the position has no key there. The QZ34 and QZ36end layouts
// depend on the current system's release (read first) and offline state; a failure to read
// them is thrown as a ComError.
bool FrvGetZltTaPosFromVsTaPos(ZltTaPos& out, uint16_t position, vs_egtyphw_t type, uint32_t flags);
// The service position of the key `in`: true and the position in `out`; false with the key
// number of `in` in `out` when the model has no such key. Throws as above.
bool FrvGetVsTaPosFromZltTaPos(uint16_t& out, ZltTaPos in, vs_egtyphw_t type, uint32_t flags);

// The IP device type of the same model; VS_IPHWTYP_NONE for a terminal without IP.
vs_iphwtyp_t FrvGetIphwtypFromEgtyphw(vs_egtyphw_t type);
// The kind of object that owns a network entry of an IP device type.
vs_ncsf2discr_t FrvGetNcsf2discrFromIphwtyp(vs_iphwtyp_t type);

namespace frvtools {

// The terminal-type groups that share key tables and checks.
enum class KeyGroup { SingleKey, YR13, YR15, YW16, YR52, YW54, YW56, Pq2, Pq4, QZ44, QZ32, QZ34, QZ36 };
KeyGroup key_group(int egtyphw);

// FrvIsQzKeyWoHw for a system of the given release number; `offline` is asked only where the
// layout depends on it (the new layouts apply offline and above release 4047).
bool is_key_without_hardware(int egtyphw, uint16_t position, uint32_t flags, unsigned long release,
                             const std::function<bool()>& offline);

}  // namespace frvtools
