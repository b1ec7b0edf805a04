// Access letters: the letter after a single '&' of a caption, which Alt presses (a button, check
// box or radio button) or uses to focus the field after it (a label).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

// The access letter of `caption` (UTF-8), lower case; "" when it has none ("&&" is a '&').
std::string access_letter(std::string_view caption);

// The access letters that more than one of `captions` (as one window shows them together)
// carries, each as "Alt+<LETTER>: <caption> | <caption>..." with the captions as shown; none
// when every letter is once.
std::vector<std::string> repeated_access_letters(const std::vector<std::string>& captions);

}  // namespace platform::ui
