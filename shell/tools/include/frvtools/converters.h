// Converters that do more than one plain table lookup: texts picked by several fields of a
// record, bit masks turned into lists of names, small fixed mappings and the formatting of the
// service interface's identifiers. Buffer sizes count bytes including the terminating zero; a
// text that does not fit is cut (see frvtools/texts.h) and a size of 0 writes nothing.
#pragma once

#include <cstddef>
#include <string>

#include "frvtools/enumtexts.h"

// The text a converter `to_text(char* out, size_t size, value)` writes for `value`, in a buffer
// of `room` bytes (the terminator included).
template <class F, class T>
std::string FrvEnumText(F to_text, T value, size_t room = 256) {
  std::string buffer(room, '\0');
  to_text(buffer.data(), room, value);
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return buffer;
}

// Charge curves: value 1 is "Curve as service" (private) or "Curve as account"; the other values
// come from the charge-curve table.
char* FrvGetStringFromGebKrvprivat(char* out, size_t cch, vs_kurve_t curve);
vs_kurve_t FrvGetGebKrvprivatFromString(const char* text);
char* FrvGetStringFromGebKurve(char* out, size_t cch, vs_kurve_t curve);
vs_kurve_t FrvGetGebKurveFromString(const char* text);

// System features and timers by the current system's service interface version (a failing
// version query is traced on "frvtools" and the plain table text used):
// - feature 74 on versions up to 2 shows the number and text of feature 90, and text of 90
//   reverses to 74 there; feature 18 from version 5 on is "Music on hold at internal connections
//   also", which reverses to 18 on every version;
// - timers 21 and 16 on versions 3 and 4 show texts of their own; the reverse takes those texts
//   on every version without asking for it.
char* FrvGetNrStringFromLm(char* out, size_t cch, vs_lm_t feature);
char* FrvGetStringFromAnlagenLM(char* out, size_t cch, vs_lm_t feature);
vs_lm_t FrvGetAnlagenLMFromString(const char* text);
char* FrvGetStringFromAnlagenZeit(char* out, size_t cch, vs_zeiten_t timer);
vs_zeiten_t FrvGetAnlagenZeitFromString(const char* text);

// Key labels of positions with a physical key (the equipment flags as in key_positions.h); the
// empty text for any other position. The QZ34 and QZ36end labels follow the new key layout on
// offline systems and releases above 4047, else the old one; the release and offline queries'
// COM errors reach the caller (the buffer then holds the empty text). QZ34 position 4 has no
// label in either layout.
char* FrvGetStringFromYW56ta(char* out, size_t cch, tasten_yw56 key, unsigned flags);
char* FrvGetStringFromQZ34ta(char* out, size_t cch, tasten_qz34 key, unsigned flags);
unsigned short FrvGetQZ34taFromString(const char* text);
char* FrvGetStringFromQZ36endta(char* out, size_t cch, tasten_qz36end key, unsigned flags);
unsigned short FrvGetQZ36endtaFromString(const char* text);

// Key labels: YW54 shows positions 1-3 and 5-9 only; QZ36ed ignores its flags.
char* FrvGetStringFromYW54ta(char* out, size_t cch, tasten_yw54 key);
char* FrvGetStringFromQZ36edta(char* out, size_t cch, tasten_qz36ed key, unsigned flags);

// Pick-up group member type: the hardware text, else the terminal-type text, else the key-kind
// text. All three zero returns a constant empty text and leaves `out` untouched.
const char* FrvGetStringFromPiktlntyp(char* out, size_t cch, const vs_piktlntyp_t& type);

// Group-barring member type.
char* FrvGetStringFromGGATlnTyp(char* out, size_t cch, const vs_ggatlntyp_t& type);
vs_ggatlntyp_t FrvGetGGATlnTypFromString(const char* text);

// Application masks: the names of the set application bits, joined by ", ".
char* FrvGetStringFromApplikation(char* out, size_t cch, unsigned mask);
unsigned FrvGetApplikationFromString(const char* text);

// Fixed small mappings.
char* FrvGetRegisterNameFromID(char* out, size_t cch, int reg);
char* FrvGetStringFromFirma(char* out, size_t cch, unsigned tenant);
unsigned FrvGetFirmaFromString(const char* text);
char* FrvGetStringForTeams(char* out, size_t cch, unsigned step);
char* FrvGetStringFromPgtyp(char* out, size_t cch, unsigned mask);
char* FrvGetStringFromBaudRate(char* out, size_t cch, unsigned rate);
unsigned FrvGetBaudRateFromString(const char* text);
char* FrvGetStringFromDataBit(char* out, size_t cch, unsigned bits);
unsigned FrvGetDataBitFromString(const char* text);

// Identifiers. The sized forms cut to the buffer; the forms without a size assume the buffer
// holds at least the whole text (25, 21 and 27 bytes) and call the sized forms with that.
char* FrvGetStringFromAnlagenserno(char* out, size_t cch, const vs_anlagenserno_t& serno);
char* FrvGetStringFromAnlagenserno(char* out, const vs_anlagenserno_t& serno);
char* FrvGetStringFromSerno(char* out, size_t cch, const vs_serno_t& serno);
char* FrvGetStringFromSerno(char* out, const vs_serno_t& serno);
char* FrvGetStringFromIntrnr(char* out, size_t cch, const vs_intrnr_t& number);
char* FrvGetStringFromIntrnr(char* out, const vs_intrnr_t& number);
// Frame, slot and port as "r/e/a" (at most 33 bytes), cut to `cch`.
char* FrvGetStringFromRea(char* out, size_t cch, const vs_rea_t& rea);

inline constexpr size_t kFrvAnlagensernoChars = 25;
inline constexpr size_t kFrvSernoChars = 21;
inline constexpr size_t kFrvIntrnrChars = 27;
inline constexpr size_t kFrvReaChars = 33;
