// The frame setup wizard: welcome, free frame number, allowed frame type, completion; Finish
// creates the frame in the service.
#pragma once

#include <optional>

#include <telvoidl/telvo.h>

#include "ferovan/wizard.h"
#include "ui/property_sheet.h"

namespace frvhardware {

// Finish creates the frame once (`created()`); a refused creation is shown and keeps the
// completion page so that the user can go back or try again.
class CRaWizSheet : public Ferovan::WizardSheet {
 public:
  CRaWizSheet();
  // The frame being built; after Finish the record the service returned for the new frame.
  vs_rainfo2_t record{};

 protected:
  bool Create() override;
};

// Runs the wizard modally over `owner`: the created frame's record after Finish, else nothing.
std::optional<vs_rainfo2_t> RunFrameSetupWizard(platform::ui::Handle owner);

}  // namespace frvhardware
