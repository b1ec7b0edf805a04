// The key pages below "/um/users": labels and destination-key functions of system telephones
// and their key modules, and the key editor of SIP telephones. Every terminal, device and key
// id of a request must belong to the user the request names (and, at the own-data level, that
// user must be the session's own), or the request changes nothing and returns to the user list.
#pragma once

#include <cstdint>

#include "httpkit/server.h"
#include "kfgr/kfgr_vs.h"
#include "web/dispatch.h"

namespace web {

void register_key_pages(httpkit::HandlerChain& chain, const SessionSeams& seams);

// The key blocks of a system telephone's overview page: one table per block (the telephone and
// each of its `modules` key modules), with the layer labels of the modules when `label_strip`.
void egview_key_blocks(httpkit::Request& request, uint32_t language, bool label_strip, uint32_t modules,
                       const vs_eginfo2_t& terminal);

// Display form of a key position "block/ level/ key": "A15/2", " 5/-".
std::string key_position_display(const std::string& tapos);

}  // namespace web
