// Filled by the jobs work.
#include <gtest/gtest.h>
