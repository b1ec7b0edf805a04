// A print device that writes a PDF file through Qt's printer (for a real print to a file and for
// tests). Needs a qtui::Application.
#pragma once

#include <memory>
#include <string>

#include "ui/print.h"

namespace platform::qtui {

// A device printing A4 pages at `dpi` into the PDF file `path` (written when the document ends).
// The drawing host prints here instead of asking for a printer when the environment variable
// OSTIVA_PRINT_TO names a file.
std::unique_ptr<ui::PrintDevice> make_pdf_printer(const std::string& path, int dpi = 300);

}  // namespace platform::qtui
