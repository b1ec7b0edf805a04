// The attendant-terminal page (dialog 303, "Attendant Terminal (VTel)") of the subscriber sheets
// for interface versions up to 2: whether the selected terminals are attendant consoles, grouped
// (in groups 1 to 4) or standby, shown for all of them at once with mixed states where they
// differ. The page edits the attendant records of the sheet's data; the sheet writes them.
#pragma once

#include <telvoidl/telvo.h>

#include <cstdint>

#include "ui/property_sheet.h"

namespace frvsubscriber {

class CTlnSheet;

class CVtelPage : public platform::ui::PropertyPage {
 public:
  CVtelPage();

  // The page's modified flag together with the property page's modified mark.
  virtual void SetModifiedFlag(bool on);
  bool ModifiedFlag() const { return modified_flag_; }
  // The attendant type the controls show: 0, 0x10 (standby) or the group bits 0x1..0x8.
  uint32_t ReadAttendantType() const;
  // False while "VTel, grouped" is chosen without a group: the page's edits are not taken.
  bool Valid() const { return valid_; }

 protected:
  bool on_init_dialog() override;
  bool on_set_active() override;
  bool on_kill_active() override;
  bool on_apply() override;
  bool on_command(int id, unsigned code) override;

 private:
  struct Counters {
    uint32_t candidates = 0, total = 0, attendant = 0, standby = 0, grouped = 0, group[4] = {0, 0, 0, 0};
  };

  CTlnSheet& Sheet() const;
  void CountTerminals();
  void RefreshControls();
  void EnableGroupControls(bool on);
  void UpdateNote(uint32_t mask);
  bool QueryAttendantVariant(uint32_t mask, vs_vtelavinfo_t& answer);
  void SetBox(int id, uint32_t count);
  void DisableAll();

  bool loaded_ = false;
  bool modified_flag_ = false;
  bool valid_ = true;
  Counters counters_;  // this page's own set: two open sheets do not share it
};

}  // namespace frvsubscriber
