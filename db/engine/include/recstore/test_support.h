// Test support: returns the engine's module-wide state to what it is after loading.
#pragma once

extern "C" void recstore__reset_for_tests();
