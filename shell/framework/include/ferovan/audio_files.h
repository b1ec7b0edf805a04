// The G.726 files of a folder on the telephone system, as the music-on-hold and wake-up pages
// offer them.
#pragma once

#include <string>
#include <vector>

// The names that hold ".726" after their first character in `directory` on the current
// telephone system, in the order the system lists them; none when the folder does not exist. A
// drive name ("C:") is searched as "C:/". Opens its own session; throws the ComError of a call.
std::vector<std::string> FrvListG726Files(const std::string& directory);
