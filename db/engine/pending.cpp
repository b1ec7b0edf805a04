// Handlers whose engine parts are not present yet answer nothing; the views then report
// their no-answer result.
#include "handlers.h"

recstore_user_function recstore__user_function(uint32_t) { return nullptr; }

recstore_handler recstore__admin_handler(uint32_t) { return nullptr; }
