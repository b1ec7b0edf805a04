/*
 * Judges the head of a WAV recording and picks two values out of an ini text, both from bytes the
 * caller has already loaded. Neither reader keeps state between calls. A refused recording comes
 * back as a fault code, while an ini text without the wanted keys yields empty strings.
 */
#include "readers.h"

#include <cctype>
#include <cstdint>
#include <cstring>

namespace frvholdfilesdlg {

namespace {

constexpr size_t kIniValueLimit = 9000;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

WaveFault CheckWaveBytes(std::string_view head) {
  // The last field read, the bits per sample, takes bytes 34 and 35, so this length keeps all
  // reads below inside the view.
  if (head.size() < 36) return WaveFault::NoHeader;
  // Little-endian: the bytes 40 1F give 0x40 | 0x1F << 8 = 8000. The unsigned casts keep bytes
  // from 0x80 up from turning negative.
  auto u16 = [&](size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(head[at]) | static_cast<unsigned char>(head[at + 1]) << 8);
  };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at)) | static_cast<uint32_t>(u16(at + 2)) << 16; };
  if (head.substr(0, 4) != "RIFF") return WaveFault::NoRiff;
  if (head.substr(8, 4) != "WAVE") return WaveFault::NoWave;
  if (head.substr(12, 4) != "fmt ") return WaveFault::NoFmt;
  if (u16(20) != 1) return WaveFault::NotPcm;
  if (u16(22) != 1) return WaveFault::Stereo;
  if (u32(24) != 8000) return WaveFault::Rate;
  if (u16(34) != 16) return WaveFault::Bits;
  return WaveFault::None;
}

LanguageIni ParseLanguageIni(std::string_view text) {
  LanguageIni out;
  bool neutral = false, have_application = false, have_language = false;
  while (!text.empty()) {
    const size_t end = text.find_first_of("\r\n");
    const std::string_view line = Trim(text.substr(0, end));
    // CR LF leaves an empty line between its two characters, which the next check skips.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      neutral = close != std::string_view::npos && SameNoCase(Trim(line.substr(1, close - 1)), "neutral");
      continue;
    }
    const size_t eq = line.find('=');
    if (!neutral || eq == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string value(Trim(line.substr(eq + 1)).substr(0, kIniValueLimit));
    // The flag, not an empty string, marks a key as seen, so a first "language=" without a value
    // still beats a later one.
    if (SameNoCase(key, "application") && !have_application) out.application = value, have_application = true;
    if (SameNoCase(key, "language") && !have_language) out.language = value, have_language = true;
  }
  return out;
}

}  // namespace frvholdfilesdlg
