// The properties of a local file: the sheet of the pages its file type's handlers add.
#pragma once

#include <string>

namespace zlt {

// Shows the properties of the file `path` (absolute): the handlers its type names (HKCR: the
// extension's ProgID, its shellex\PropertySheetHandlers) are each told the file as a one-file
// drop list and add their pages to one sheet, titled with the file's name. 0 once the sheet has
// ended; 1 after saying on standard error why none was shown (no file type, no handler, no page).
int show_file_properties(const std::string& path);

}  // namespace zlt
