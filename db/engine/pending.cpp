// Handlers whose engine parts are not present yet answer nothing; the views then report
// their no-answer result.
#include "handlers.h"

recstore_handler recstore__admin_handler(uint32_t) { return nullptr; }
