// Names of files that come from outside (archives, the telephone system, peers).
#pragma once

#include <string_view>

namespace frvtools {

// True when `name` is a relative path that stays below the folder it is joined to: not empty
// after its separators, no leading "/" or "\", no drive letter, no ".." component ("/" and "\"
// both separate).
bool is_confined_name(std::string_view name);

}  // namespace frvtools
