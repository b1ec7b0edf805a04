// The engine's built-in files, generated from the schema tables at build time.
#pragma once

#include <cstddef>

namespace recstore_schema {

struct EmbeddedImage {
  const char* name;           // the file's name in the working tree, such as "dbx.dbd"
  const unsigned char* data;  // its bytes
  size_t size;                // its length in bytes
};

// The built-in file of `number`: 1 dbm.dbd, 2 dbx.dbd, 3 dbx.imp, 4 vista.ctb, 5 dbwork.dbd.
// Returns null for any other number.
const EmbeddedImage* embedded_image(int number);

}  // namespace recstore_schema
