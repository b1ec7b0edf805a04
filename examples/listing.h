// What both example programs print about a configuration: frames, boards, tenants and trunk
// groups, read through the service interface, so the offline class and the online class give
// the same lines for the same database.
#pragma once

#include <cstdio>

#include "telvo/interfaces.h"

namespace examples {

// Prints the lists to `out`; false (with a line on stderr naming the call) when a call fails.
bool print_lists(telvo::ITelvo10* telvo, std::FILE* out);

// The session of a new database: country, language, base number and system type.
telvo::TELVOSESSION2 example_session(const char* host);

}  // namespace examples
