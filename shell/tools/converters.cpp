#include "frvtools/converters.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "frvtools/error.h"
#include "frvtools/key_positions.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/system.h"
#include "frvtools/texts.h"
#include "platform/trace.h"
#include "frvtools/startup.h"

using frvtools::copy_text;
using frvtools::load_text;
namespace tables = frvtools::enumtexts;

namespace {

// Text ids of the library's resource table used by the converters below.
constexpr uint32_t kCurveAsService = 538;
constexpr uint32_t kCurveAsAccount = 539;
constexpr uint32_t kRegisterFirst = 609;  // 609..614: registers 1..6
constexpr uint32_t kTenantFirst = 1440;   // 1440..1443: tenants 1..4
constexpr uint32_t kTeamBlocking = 1772;
constexpr uint32_t kTeamConfiguring = 1773;
constexpr uint32_t kTeamUnblocking = 1774;
constexpr uint32_t kPagingText = 1575;
constexpr uint32_t kPagingLanguage = 1576;
constexpr uint32_t kTimerForwardExternal = 1604;  // timer 21 on interface versions 3 and 4
constexpr uint32_t kTimerForwardInternal = 1605;  // timer 16 on interface versions 3 and 4

// The application bits with their texts, in the order in which a mask's names are written.
struct AppBit {
  unsigned bit;
  uint32_t text;
};
constexpr AppBit kAppBits[] = {
    {0x1, 388},   {0x4, 376},   {0x8, 377},   {0x20, 379}, {0x40, 380},
    {0x80, 381},  {0x100, 382}, {0x200, 383}, {0x2, 375},  {0x1000, 387},
};
constexpr size_t kAppNameMax = 207;  // longest part one application name may take

// Text of a field that holds at most `n` bytes and ends at its first zero, if any.
std::string_view field(const char* data, size_t n) { return {data, strnlen(data, n)}; }

// Appends `text` at out[pos] within a buffer of `cch` bytes (cut, terminated); returns the new end.
size_t append(char* out, size_t cch, size_t pos, std::string_view text) {
  if (pos + 1 >= cch) return pos;
  copy_text(out + pos, cch - pos, text);
  return pos + std::strlen(out + pos);
}

char* curve_text(char* out, size_t cch, vs_kurve_t curve, uint32_t own_text) {
  if (curve == 1) return copy_text(out, cch, load_text(own_text));
  return FrvGetStringFromEnum(out, cch, curve, tables::GebKurve);
}

vs_kurve_t curve_value(const char* text, uint32_t own_text) {
  if (text && load_text(own_text) == text) return static_cast<vs_kurve_t>(1);
  return static_cast<vs_kurve_t>(FrvGetEnumFromString(text, tables::GebKurve));
}

}  // namespace

char* FrvGetStringFromGebKrvprivat(char* out, size_t cch, vs_kurve_t curve) {
  return curve_text(out, cch, curve, kCurveAsService);
}
vs_kurve_t FrvGetGebKrvprivatFromString(const char* text) { return curve_value(text, kCurveAsService); }
char* FrvGetStringFromGebKurve(char* out, size_t cch, vs_kurve_t curve) {
  return curve_text(out, cch, curve, kCurveAsAccount);
}
vs_kurve_t FrvGetGebKurveFromString(const char* text) { return curve_value(text, kCurveAsAccount); }

char* FrvGetStringFromYW54ta(char* out, size_t cch, tasten_yw54 key) {
  copy_text(out, cch, {});
  const uint16_t position = key;
  if ((position >= 1 && position <= 3) || (position >= 5 && position <= 9)) {
    FrvGetStringFromEnum(out, cch, position, tables::YW54ta);
  }
  return out;
}

char* FrvGetStringFromQZ36edta(char* out, size_t cch, tasten_qz36ed key, unsigned /*flags*/) {
  return FrvGetStringFromEnum(out, cch, key, tables::QZ36edta);
}

const char* FrvGetStringFromPiktlntyp(char* out, size_t cch, const vs_piktlntyp_t& type) {
  if (type.egtyphw != 0) return FrvGetStringFromEnum(out, cch, type.egtyphw, tables::Egtyphw);
  if (type.egtyp != 0) return FrvGetStringFromEnum(out, cch, type.egtyp, tables::Egtyp);
  if (type.piktlntypex != 0) return FrvGetStringFromEnum(out, cch, type.piktlntypex, tables::Piktlntypex);
  return "";
}

char* FrvGetStringFromGGATlnTyp(char* out, size_t cch, const vs_ggatlntyp_t& type) {
  if (type.ggatlntypex == 1 || type.ggatlntypex == 2) {
    return FrvGetStringFromEnum(out, cch, type.egtyphw, tables::Egtyphw);
  }
  return FrvGetStringFromEnum(out, cch, type.ggatlntypex, tables::GGATlntypex);
}

vs_ggatlntyp_t FrvGetGGATlnTypFromString(const char* text) {
  vs_ggatlntyp_t result{};
  if (int32_t egtyp = FrvGetEnumFromString(text, tables::Egtyp); egtyp != 0) {
    result.egtyp = static_cast<vs_egtyp_t>(egtyp);
    result.ggatlntypex = static_cast<vs_ggatlntypex_t>(1);
  } else if (int32_t hw = FrvGetEnumFromString(text, tables::Egtyphw); hw != 0) {
    result.egtyphw = static_cast<vs_egtyphw_t>(hw);
    result.egtyp = static_cast<vs_egtyp_t>(1);
    result.ggatlntypex = static_cast<vs_ggatlntypex_t>(1);
  } else {
    result.ggatlntypex = static_cast<vs_ggatlntypex_t>(FrvGetEnumFromString(text, tables::GGATlntypex));
  }
  return result;
}

char* FrvGetStringFromApplikation(char* out, size_t cch, unsigned mask) {
  copy_text(out, cch, {});
  if (out == nullptr || cch == 0 || mask == 0) return out;
  size_t pos = 0;
  bool first = true;
  for (const AppBit& a : kAppBits) {
    if ((mask & a.bit) == 0) continue;
    if (!first && cch - pos >= 3) pos = append(out, cch, pos, ", ");
    first = false;
    std::string name = load_text(a.text);
    if (name.size() > kAppNameMax) name.resize(kAppNameMax);
    pos = append(out, cch, pos, name);
  }
  return out;
}

unsigned FrvGetApplikationFromString(const char* text) {
  if (text == nullptr) return 0;
  for (const AppBit& a : kAppBits) {
    if (load_text(a.text) == text) return a.bit;
  }
  return 0;
}

char* FrvGetRegisterNameFromID(char* out, size_t cch, int reg) {
  if (reg < 1 || reg > 6) return copy_text(out, cch, {});
  return copy_text(out, cch, load_text(kRegisterFirst + static_cast<uint32_t>(reg - 1)));
}

char* FrvGetStringFromFirma(char* out, size_t cch, unsigned tenant) {
  if (tenant < 1 || tenant > 4) return copy_text(out, cch, {});
  return copy_text(out, cch, load_text(kTenantFirst + tenant - 1));
}

unsigned FrvGetFirmaFromString(const char* text) {
  if (text == nullptr) return 0;
  const char* p = std::strpbrk(text, "1234");
  if (p == nullptr) return 0;
  // The decimal number that starts at the first digit 1..4; one too large for 32 bits is no tenant.
  uint64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + static_cast<unsigned>(*p - '0');
    if (value > UINT32_MAX) return 0;
  }
  return static_cast<unsigned>(value);
}

char* FrvGetStringForTeams(char* out, size_t cch, unsigned step) {
  switch (step) {
    case 0: return copy_text(out, cch, load_text(kTeamBlocking));
    case 1: return copy_text(out, cch, load_text(kTeamUnblocking));
    case 2: return copy_text(out, cch, load_text(kTeamConfiguring));
    default: return copy_text(out, cch, {});
  }
}

char* FrvGetStringFromPgtyp(char* out, size_t cch, unsigned mask) {
  copy_text(out, cch, {});
  if (out == nullptr || cch == 0) return out;
  size_t pos = 0;
  if (mask & 0x1) pos = append(out, cch, pos, load_text(kPagingText));
  if ((mask & 0x3) == 0x3) pos = append(out, cch, pos, " + ");
  if (mask & 0x2) append(out, cch, pos, load_text(kPagingLanguage));
  return out;
}

namespace {
constexpr unsigned kBaudRates[] = {300, 600, 1200, 2400, 4800, 9600};
}

char* FrvGetStringFromBaudRate(char* out, size_t cch, unsigned rate) {
  for (unsigned r : kBaudRates) {
    if (r == rate) return copy_text(out, cch, std::to_string(r));
  }
  return copy_text(out, cch, {});
}

unsigned FrvGetBaudRateFromString(const char* text) {
  if (text == nullptr) return 0;
  for (unsigned r : kBaudRates) {
    if (std::to_string(r) == text) return r;
  }
  return 0;
}

char* FrvGetStringFromDataBit(char* out, size_t cch, unsigned bits) {
  return copy_text(out, cch, bits == 0 ? "7 Bit" : bits == 1 ? "8 Bit" : "");
}

unsigned FrvGetDataBitFromString(const char* text) {
  return (text != nullptr && std::strcmp(text, "8 Bit") == 0) ? 1 : 0;
}

char* FrvGetStringFromAnlagenserno(char* out, size_t cch, const vs_anlagenserno_t& serno) {
  return copy_text(out, cch, field(serno.serno, sizeof serno.serno));
}

char* FrvGetStringFromAnlagenserno(char* out, const vs_anlagenserno_t& serno) {
  return FrvGetStringFromAnlagenserno(out, kFrvAnlagensernoChars, serno);
}

char* FrvGetStringFromSerno(char* out, size_t cch, const vs_serno_t& serno) {
  // 18 BCD digits, high nibble first, as 9-4-5; nibbles above 9 come out as ':' to '?'.
  char text[kFrvSernoChars];
  size_t n = 0;
  for (int i = 0; i < 18; ++i) {
    if (i == 9 || i == 13) text[n++] = '-';
    const auto byte = static_cast<unsigned char>(serno.serno[i / 2]);
    text[n++] = static_cast<char>(0x30 + ((i % 2 == 0) ? byte >> 4 : byte & 0x0F));
  }
  return copy_text(out, cch, {text, n});
}

char* FrvGetStringFromSerno(char* out, const vs_serno_t& serno) {
  return FrvGetStringFromSerno(out, kFrvSernoChars, serno);
}

char* FrvGetStringFromIntrnr(char* out, size_t cch, const vs_intrnr_t& number) {
  const std::string_view country = field(number.lkz.lkz, sizeof number.lkz.lkz);
  const std::string_view area = field(number.natrnr.onkz.onkz, sizeof number.natrnr.onkz.onkz);
  const std::string_view subscriber = field(number.natrnr.rnr.rnr, sizeof number.natrnr.rnr.rnr);
  std::string text;
  if (!country.empty()) (text += country) += ' ';
  if (!area.empty()) (text += area) += ' ';
  text += subscriber;
  return copy_text(out, cch, text);
}

char* FrvGetStringFromIntrnr(char* out, const vs_intrnr_t& number) {
  return FrvGetStringFromIntrnr(out, kFrvIntrnrChars, number);
}

char* FrvGetStringFromRea(char* out, size_t cch, const vs_rea_t& rea) {
  char text[kFrvReaChars];
  std::snprintf(text, sizeof text, "%u/%u/%u", rea.r, rea.e, rea.a);
  return copy_text(out, cch, text);
}

vs_zeiten_t FrvGetAnlagenZeitFromString(const char* text) {
  if (int32_t timer = FrvGetEnumFromString(text, tables::AnlagenZeit); timer != 0) {
    return static_cast<vs_zeiten_t>(timer);
  }
  if (text == nullptr) return static_cast<vs_zeiten_t>(0);
  if (load_text(kTimerForwardExternal) == text) return static_cast<vs_zeiten_t>(21);
  if (load_text(kTimerForwardInternal) == text) return static_cast<vs_zeiten_t>(16);
  return static_cast<vs_zeiten_t>(0);
}

// ---- Converters that depend on the current system ----

namespace {

constexpr uint32_t kMusicOnHoldAlso = 480;  // feature 18 from interface version 5 on

// The current system's interface version; nothing when the query failed, which is traced and
// then treated as "no special case".
std::optional<platform::com::ULONG> traced_telvo_version() {
  try {
    return frvtools::telvo_version();
  } catch (const platform::com::ComError& e) {
    platform::trace(frvtools::trace_channel(), 1, "%s", e.what());
  }
  return std::nullopt;
}

bool version_between(platform::com::ULONG low, platform::com::ULONG high) {
  const auto v = traced_telvo_version();
  return v && *v >= low && *v <= high;
}

// The new key layouts apply to offline systems and to releases above 4.0.47; the queries' errors
// reach the caller.
bool new_key_layout() {
  platform::com::ULONG release = 0;
  FrvGetOzkReleaseVersion(&release);
  const bool offline = FrvIsOffline();
  return offline || release > 4047;
}

}  // namespace

char* FrvGetNrStringFromLm(char* out, size_t cch, vs_lm_t feature) {
  int32_t lm = feature;
  if (lm == 74 && version_between(0, 2)) lm = 90;
  return FrvGetStringFromEnum(out, cch, lm, tables::LmNr);
}

char* FrvGetStringFromAnlagenLM(char* out, size_t cch, vs_lm_t feature) {
  int32_t lm = feature;
  if (lm == 74 && version_between(0, 2)) lm = 90;
  else if (lm == 18 && version_between(5, UINT32_MAX)) return copy_text(out, cch, load_text(kMusicOnHoldAlso));
  return FrvGetStringFromEnum(out, cch, lm, tables::AnlagenLM);
}

vs_lm_t FrvGetAnlagenLMFromString(const char* text) {
  const int32_t lm = FrvGetEnumFromString(text, tables::AnlagenLM);
  if (lm == 90) return static_cast<vs_lm_t>(version_between(0, 2) ? 74 : 90);
  if (lm == 0) return static_cast<vs_lm_t>((text != nullptr && load_text(kMusicOnHoldAlso) == text) ? 18 : 0);
  return static_cast<vs_lm_t>(lm);
}

char* FrvGetStringFromAnlagenZeit(char* out, size_t cch, vs_zeiten_t timer) {
  if ((timer == 21 || timer == 16) && version_between(3, 4)) {
    return copy_text(out, cch, load_text(timer == 21 ? kTimerForwardExternal : kTimerForwardInternal));
  }
  return FrvGetStringFromEnum(out, cch, timer, tables::AnlagenZeit);
}

char* FrvGetStringFromYW56ta(char* out, size_t cch, tasten_yw56 key, unsigned flags) {
  copy_text(out, cch, {});
  if (!FrvIsQz56KeyWoHw(key, flags)) FrvGetStringFromEnum(out, cch, key, tables::YW56ta);
  return out;
}

char* FrvGetStringFromQZ34ta(char* out, size_t cch, tasten_qz34 key, unsigned flags) {
  copy_text(out, cch, {});
  if (new_key_layout()) {
    if (key != 4 && !FrvIsQz36endKeyWoHw(key, flags)) FrvGetStringFromEnum(out, cch, key, tables::QZ34taNew);
  } else {
    if (key != 4 && !FrvIsQz36endOldKeyWoHw(key, flags)) FrvGetStringFromEnum(out, cch, key, tables::QZ34taOld);
  }
  return out;
}

unsigned short FrvGetQZ34taFromString(const char* text) {
  return static_cast<unsigned short>(
      FrvGetEnumFromString(text, new_key_layout() ? tables::QZ34taNew : tables::QZ34taOld));
}

char* FrvGetStringFromQZ36endta(char* out, size_t cch, tasten_qz36end key, unsigned flags) {
  copy_text(out, cch, {});
  if (new_key_layout()) {
    if (!FrvIsQz36endKeyWoHw(key, flags)) FrvGetStringFromEnum(out, cch, key, tables::QZ36endtaNew);
  } else {
    if (!FrvIsQz36endOldKeyWoHw(key, flags)) FrvGetStringFromEnum(out, cch, key, tables::QZ36endtaOld);
  }
  return out;
}

unsigned short FrvGetQZ36endtaFromString(const char* text) {
  return static_cast<unsigned short>(
      FrvGetEnumFromString(text, new_key_layout() ? tables::QZ36endtaNew : tables::QZ36endtaOld));
}
