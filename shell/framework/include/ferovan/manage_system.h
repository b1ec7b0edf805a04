// The current-system guard lives with the current system in frvtools.
#pragma once

#include "frvtools/manage_system.h"
