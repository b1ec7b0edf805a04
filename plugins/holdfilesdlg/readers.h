// The readers of files that come from outside: the head of a WAV recording and the
// "language.ini" of a time-announcement archive. Standard library only, so that the fuzz target
// builds them on their own.
#pragma once

#include <string>
#include <string_view>

namespace frvholdfilesdlg {

// What the first 36 bytes of a WAV file say against a recording the system can take (PCM,
// mono, 8000 Hz, 16 bits); the checks run in this order and the first failing one is answered.
enum class WaveFault { None, NoHeader, NoRiff, NoWave, NoFmt, NotPcm, Stereo, Rate, Bits };
WaveFault CheckWaveBytes(std::string_view head);

// The values "application" and "language" of section [neutral] of a "language.ini" text
// (section and keys without regard to case, values trimmed, at most 9000 characters each; the
// first of a key given twice counts).
struct LanguageIni {
  std::string application, language;
};
LanguageIni ParseLanguageIni(std::string_view text);

}  // namespace frvholdfilesdlg
