// How the file code reaches the service server and the user: creating a server of its own,
// opening and closing a service session, making sure the system can be reached, and showing a
// COM error. (Not exported.)
#pragma once

#include <telvoidl/telvo_interfaces.h>

#include "platform/com/runtime.h"
#include "ui/types.h"

namespace frvtools::telvo_calls {

// Returns a successful service result; a failure is thrown as FrvComError with the thread's
// error object, so that the description reaches whoever shows it.
platform::com::HRESULT checked(platform::com::HRESULT hr);

// Creates the best server class for the current system (ITelvo, one reference in *out).
platform::com::HRESULT create_server(telvo::ITelvo** out);
// Opens a service session of the current system on `server` with time-out 0; throws ComError
// on failure.
void begin_session(telvo::ITelvo* server);
// Closes the session; throws ComError on failure.
void end_session(telvo::ITelvo* server);
// Makes sure the current system can be reached; throws ComError on failure.
void ensure_connection();
// Shows `error` to the user (no owner for 0) and returns its HRESULT.
platform::com::HRESULT report(platform::ui::Handle owner, const platform::com::ComError& error);
// Writes the system error event of the function `name` with the error number `code`.
void report_event(const char* name, int code);

// Frees the task-memory blocks of a service result.
void free_result(::vs_cookie_t* p);
void free_result(::vs_cookiebytelist_t* p);
void free_result(::vs_fsitemsearchinfo_t* p);
void free_result(::vs_fsiteminfo_t* p);

}  // namespace frvtools::telvo_calls
