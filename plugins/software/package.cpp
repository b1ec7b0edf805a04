#include "software.h"
namespace frvsoftware {}
