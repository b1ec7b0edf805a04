// The group sheet of frvringgroupdlg: the three bindings its pages edit and the write sequence
// that OK and Apply run.
#pragma once

#include <memory>

#include "ringgroupdlg.h"
#include "ui/property_sheet.h"

namespace frvringgroupdlg {

class CSasParallelSheet final : public platform::ui::PropertySheet {
 public:
  CSasParallelSheet(vs_id_t key, GroupBinding& group, MemberBinding& members, SecondBinding& seconds);

  bool new_group() const;
  // Text 104 followed by the edited group's call number.
  void SetTitle();
  // Group, second numbers, then the members with the group's id; each step's error is shown by
  // its policy. True only when every step wrote.
  bool WriteAll();

  vs_id_t key;
  GroupBinding& group;
  MemberBinding& members;
  SecondBinding& seconds;
  bool wrote = false;  // the group is stored (created or written) by an OK or Apply

 protected:
  bool on_applied() override;
};

std::shared_ptr<platform::ui::PropertyPage> MakeGeneralPage(CSasParallelSheet& sheet);
std::shared_ptr<platform::ui::PropertyPage> MakeFeaturePage(CSasParallelSheet& sheet);

}  // namespace frvringgroupdlg
