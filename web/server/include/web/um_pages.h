// The user-management pages below "/um": the user dispatcher with its navigation and portal
// framesets, the user list with removal and number-range assignment, and the user-group pages
// below "/um/groups". Every write applies the level rules of the session on the server: a
// supervisor neither grants nor touches rights above his own level, nobody deletes himself, and
// the last user with full user-management rights is never removed or demoted.
#pragma once

#include "httpkit/server.h"
#include "web/dispatch.h"

namespace web {

void register_user_pages(httpkit::HandlerChain& chain, const SessionSeams& seams);

}  // namespace web
