// Test hooks of the registry.
#pragma once

namespace platform::registry::testing {

// Puts a fresh, empty in-memory store in place of the process's store.
void use_memory_store();

// Drops the process's store; the next use opens the default file store from the environment.
void reset_registry_state();

}  // namespace platform::registry::testing
