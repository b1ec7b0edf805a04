// The network connections of the current system, for the pages that pick one (the IP board page
// of the module sheet, the IP terminal page of the port sheet).
#pragma once

#include <map>

#include <telvoidl/telvo.h>

namespace frvhardware {

// Reads the connections in a session of its own: ncsearch_begin2/next2 with `filter` (ITelvo5),
// else the older search of every connection with each entry widened (no serving module); both
// in batches of ten, the search ended with the last cookie (also after a failure part way).
// The entries are appended to `map` under running indexes from one past its last key. False
// after a service error, which has been traced and shown.
bool LoadNetworkConnections(vs_ncsearchfilter2_t filter, std::map<int, vs_ncinfo2_t>& map);

}  // namespace frvhardware
