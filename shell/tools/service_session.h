// The session class is public now; the library's own files may keep this include.
#pragma once

#include "frvtools/service_session.h"
