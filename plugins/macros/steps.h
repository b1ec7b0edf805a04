// The step dialogs of the macro page: one small dialog per step button that asks for the step's
// subscriber, option and further values and answers the step's code. The page keeps what was
// entered while it is open and offers it again.
#pragma once

#include <optional>
#include <string>

#include "platform/com/types.h"

namespace frvmacros {

struct StepValues {
  std::string subscriber, destination, paging_text;
  int trunk = 0, protection = 0, forward = 0, message = 0, paging = 1, hunt = 0, sum = 0;
  int seconds = 0;
  bool any_subscriber = false, any_destination = false;  // "no restriction"
  // Set by the page before each dialog.
  bool event = false;  // an event macro: "no restriction" is not available
  platform::com::ULONG version = 0;
  size_t length = 113;  // the longest record text with its terminator
};

// Runs the dialog of step button `button`; the step's code when OK gave one, nothing on Cancel,
// for an incomplete step or for a control that is no step button.
std::optional<std::string> RunStepDialog(int button, StepValues& values);

}  // namespace frvmacros
