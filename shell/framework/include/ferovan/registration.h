// The module skeleton lives below the services in frvbase.
#pragma once

#include "frvbase/registration.h"
