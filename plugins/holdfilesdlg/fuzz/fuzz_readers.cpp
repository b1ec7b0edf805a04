// Fuzz target: outside bytes through both readers, as a WAV head and as a "language.ini". Checks
// what the pages rely on: a known answer of the WAV check and values within their limit.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto fault = frvholdfilesdlg::CheckWaveBytes(bytes);
  if (fault < frvholdfilesdlg::WaveFault::None || fault > frvholdfilesdlg::WaveFault::Bits) std::abort();
  if (size < 36 && fault != frvholdfilesdlg::WaveFault::NoHeader) std::abort();
  const frvholdfilesdlg::LanguageIni ini = frvholdfilesdlg::ParseLanguageIni(bytes);
  if (ini.application.size() > 9000 || ini.language.size() > 9000) std::abort();
  return 0;
}
