// Sizes of files and memory as the user reads them.
#pragma once

#include <cstdint>
#include <string>

// `size` in the interface language: "532 bytes" below 1024, else three significant digits of
// the largest unit of 1024 that keeps the number at 1 or more, cut (not rounded): "2.00 KB",
// "12.0 KB", "120 KB", "1.50 MB". German and French write a decimal comma and their own unit
// names.
std::string FrvFormatByteSize(uint64_t size);
