// Test hooks of the message catalogue.
#pragma once

#include <optional>

#include "kfgrmsg/kfgrmsg.h"

namespace kfgrmsg::testing {

// Sets (or with nullopt clears) the calling thread's language, overriding the environment.
void set_thread_language(std::optional<Language> lang);

// Clears the calling thread's language override.
void reset_kfgrmsg_state();

}  // namespace kfgrmsg::testing
