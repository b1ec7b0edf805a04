// Test hooks of the archive writer.
#pragma once

#include <functional>
#include <string>

namespace frvtools::testing {

// While set, the archive writer asks `fail` before each read of a file it packs; true makes
// that read fail as a broken disk would, in the middle of writing the archive. Null clears it.
void set_zip_read_fault(std::function<bool(const std::string& entry)> fail);

}  // namespace frvtools::testing
