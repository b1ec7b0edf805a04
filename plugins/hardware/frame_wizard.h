// The frame setup wizard: welcome, free frame number, allowed frame type, completion; Finish
// creates the frame in the service.
#pragma once

#include <optional>

#include <telvoidl/telvo.h>

#include "ui/property_sheet.h"

namespace frvhardware {

class CRaWizSheet : public platform::ui::PropertySheet {
 public:
  CRaWizSheet();
  // The frame being built; after Finish the record the service returned for the new frame.
  vs_rainfo2_t record{};
  // Set once the service created the frame, so that Finish never creates it twice.
  bool created = false;
};

// Runs the wizard modally over `owner`: the created frame's record after Finish, else nothing.
std::optional<vs_rainfo2_t> RunFrameSetupWizard(platform::ui::Handle owner);

}  // namespace frvhardware
