// COM errors and FrvError live below the services in frvbase.
#pragma once

#include "frvbase/error.h"
