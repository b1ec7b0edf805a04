// The frame property sheet: page "General" (rack, floor and lock state of one or more frames)
// and, for a single frame of a service from interface version 6 and a frame type with control
// sections, page "Control sections". The sheet reads the frames from the root folder's
// container, writes changed records to the service, puts the answers back into the container
// and announces each changed frame to the root folder.
#pragma once

#include <array>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/folder_interfaces.h"
#include "ferovan/pidl.h"
#include "ui/property_sheet.h"

namespace frvhardware {

class CRahmenSheet : public platform::ui::PropertySheet {
 public:
  // `folder` is the root folder (not counted: the caller keeps it alive for the modal run);
  // `items` the selected frame items in selection order (not copied).
  CRahmenSheet(platform::com::IUnknown* folder, const std::vector<Ferovan::CPidl>& items);

  // Writes every changed field of every selected frame: true when all frames were processed,
  // false after a service error (shown; frames written before it stay written).
  bool ApplyChanges();

  // The record both pages edit: the first frame's, with every field that differs between the
  // frames marked "leave unchanged" (ratyp 0, serial numbers all 0xFF, rack and floor 0). A lock
  // state or control-section mask that differs is kept apart (btzus_mixed, mask_mixed): every
  // 32-bit value is a mask a frame can have, and the state is an enumeration.
  vs_rainfo2_t merged{};
  bool btzus_mixed = false;
  std::array<bool, 3> mask_mixed{};
  unsigned total_modules = 0;
  size_t count() const { return items_.size(); }

 private:
  platform::com::IUnknown* folder_;
  const std::vector<Ferovan::CPidl>& items_;
};

// Builds the sheet over the selected frames and runs it modally over `parent`.
void ShowFrameSheet(platform::com::IUnknown* folder, platform::shell::HWND parent,
                    const std::vector<Ferovan::CPidl>& items);

// Mask to range: one run of set bits f..t gives "f+1" and "t+1"; no bit or several runs give
// two empty texts.
std::pair<std::string, std::string> MaskToRange(uint32_t mask);

}  // namespace frvhardware
