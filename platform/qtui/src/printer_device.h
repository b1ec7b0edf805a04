// A print device over a configured QPrinter (inside platform/qtui only).
#pragma once

#include <QPrinter>

#include <memory>

#include "ui/print.h"

namespace platform::qtui {

std::unique_ptr<ui::PrintDevice> make_printer_device(std::unique_ptr<QPrinter> printer);

}  // namespace platform::qtui
