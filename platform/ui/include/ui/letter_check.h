// For a module's own tests: the captions of its dialog templates that a person reaches by an
// access letter and that carry none, in one language.
#pragma once

#include <string>
#include <vector>

#include "ui/resources.h"

namespace platform::ui {

// Each caption of `module`'s templates in `lang` that a person reaches by a letter and that
// marks none ("<template>/<control>: <caption>"): a shown check box, radio button or push button,
// and a one-line label that names a field (the input control after it; a grid row's label ending
// with ':' before column headings names the field after them). A caption repeated within its
// template (a form row's "No.:") and a button of signs alone ("...") may go without one.
std::vector<std::string> captions_without_letters(const ModuleResources& module, Lang lang);

// Each letter that two shown captions of one of `module`'s templates carry in `lang`
// ("<template>: Alt+<LETTER>: <caption> | <caption>"): a person's Alt and that letter would reach
// only one of them.
std::vector<std::string> letters_twice(const ModuleResources& module, Lang lang);

}  // namespace platform::ui
