// The releases whose service classes (interface versions 1 to 4) answer some of the calls of
// the later folders with E_NOTIMPL: the error boxes say so in words.
#pragma once

#include <cstdint>
#include <string>

namespace frvtools {

// "1.0", "1.2" or "2.1" when the current system is of such a release; else empty (also without
// a current system). `version`, when given, receives the release's interface version.
std::string early_release_label(uint32_t* version = nullptr);

}  // namespace frvtools
