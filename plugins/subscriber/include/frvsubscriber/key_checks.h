// Checks of the number typed for a key, and the reset of a key to an empty function key.
// The checks ask the system how the number is in use and, when it does not suit the key type,
// show why over `owner` and answer false; a number type the check does not concern passes
// without a service call.
#pragma once

#include <telvoidl/telvo.h>

#include <string>

#include "ui/types.h"

namespace frvsubscriber {

// Internal or external call keys need an unused number; internal or external multi-keys a
// number that leads to a key.
bool CheckKeyNumber(platform::ui::Handle owner, const std::string& key_type, const std::string& number);
// External call keys need a number that leads to an access code.
bool CheckAccessCodeNumber(platform::ui::Handle owner, const std::string& key_type, const std::string& number);
// Makes `key` an unlabelled function key without numbers or features (the feature block is
// freed); its multiple-seizure setting stays.
void ResetKeyToFunctionKey(vs_tainfo2_t& key);

}  // namespace frvsubscriber
