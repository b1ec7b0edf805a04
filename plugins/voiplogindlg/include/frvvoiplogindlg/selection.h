// The account selection controls that the account dialog's Outgoing seizure page and the
// account wizard's selection page share: the explicit selection code, or the list of up to ten
// numbers of the implicit selection with its Add, Edit and Delete.
#pragma once

#include <string>

#include <telvoidl/telvo.h>

#include "ui/window.h"

namespace frvvoiplogindlg {

class SelectionControls {
 public:
  // `mode`: 0 explicit, 1 implicit, -1 none (every control hidden).
  SelectionControls(platform::ui::Window& page, int mode) : page_(page), mode_(mode) {}

  // Fills the list from `arrrnr` up to its first empty number and shows the mode's controls.
  void Init(const vs_sipaccountinfo2_t& record);
  // The list's numbers into `arrrnr` (all ten emptied first).
  void WriteList(vs_sipaccountinfo2_t& record);
  int count();
  // Add, Edit, Delete and the list's item changes; true when the page's data changed.
  bool OnCommand(int id, unsigned code);
  void OnItemChanged(unsigned new_state, unsigned old_state);
  // The message of a check's bits 0x1/0x2 and the control it concerns; empty when neither is set.
  std::string CheckMessage(uint32_t bits, int index, int& focus) const;

 private:
  platform::ui::Window& page_;
  int mode_;
  int selected_ = 0;
};

}  // namespace frvvoiplogindlg
