// The texts the drawing host shows of its own: standard buttons, the default box title, the file
// dialog's labels and the bundled toolbar images' names, in the interface language.
#pragma once

#include <string>

namespace platform::ui {

enum class StandardText {
  Ok = 10, Cancel, Apply, Yes, No, Abort, Retry, Ignore, Back, Next, Finish,
  Error, Open, Save, FileName, FileType, LookIn, Choose, Print, Folder,
  FirstToolbarImage = 30,  // 27 names follow in image order
};
inline constexpr int kToolbarImageTexts = 27;

// The text in the interface language (English where a translation is missing).
std::string standard_text(StandardText which);
// The name of bundled toolbar image `image` (0-26) in the interface language; "" for another.
std::string toolbar_image_text(int image);

}  // namespace platform::ui
