// Handlers whose engine parts are not present yet answer nothing; the views then report
// their no-answer result.
#include "handlers.h"

uint8_t* recstore__run_oplist(const uint8_t*, size_t, dbv_client_t*, uint32_t*) { return nullptr; }

recstore_user_function recstore__user_function(uint32_t) { return nullptr; }

recstore_handler recstore__admin_handler(uint32_t) { return nullptr; }
