/*
 * Shows and edits the attendant type of all the sheet's terminals at once. The records are loaded
 * when the page is initialised; each activation counts how many terminals have each type, and the
 * controls are drawn from those counters. A click changes the counters, not the records, and draws
 * the controls again. Leaving the page or applying reads one type mask from the check boxes and
 * writes it to the edited copy of each terminal. The counters, the modified flag and the valid
 * flag are the state these steps share.
 */
#include "frvsubscriber/vtel_page.h"

#include <vector>

#include "ferovan/folder_icons.h"
#include "frvsubscriber/module.h"
#include "frvsubscriber/sheet.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/tokens.h"

namespace frvsubscriber {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {
// The position in this array is the group's bit in the type mask. on_command finds the position by
// subtracting the first id, so the four ids must stay consecutive.
constexpr int kGroupBoxes[4] = {IDC_VTEL_GROUP1, IDC_VTEL_GROUP1 + 1, IDC_VTEL_GROUP1 + 2, IDC_VTEL_GROUP1 + 3};
constexpr int kGroupControls[] = {IDC_VTEL_IN_GROUP, IDC_VTEL_OPEN,       IDC_VTEL_CLOSE,      IDC_VTEL_GROUP1,
                                  IDC_VTEL_GROUP1 + 1, IDC_VTEL_GROUP1 + 2, IDC_VTEL_GROUP1 + 3};
// The bit above the four group bits 0x1 to 0x8.
constexpr uint32_t kStandby = 0x10;

std::string text_of(int id) { return ui::load_string({&module_resources()}, id); }
}  // namespace

CVtelPage::CVtelPage() : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_VTEL) {}

// The cast is to a reference, so it throws if the page is placed in a sheet of another class.
CTlnSheet& CVtelPage::Sheet() const { return dynamic_cast<CTlnSheet&>(*sheet()); }

// Keeps a copy of the flag, which on_apply and UpdateNote consult.
void CVtelPage::SetModifiedFlag(bool on) {
  modified_flag_ = on;
  set_modified(on);
}

void CVtelPage::DisableAll() {
  for (int id : {IDC_VTEL_IS, IDC_VTEL_GROUPED, IDC_VTEL_STANDBY}) enable(id, false);
  EnableGroupControls(false);
}

bool CVtelPage::on_init_dialog() {
  CTlnDlgData& data = Sheet().Data();
  // Hiding these controls does not retire them: the check states of the group boxes still carry
  // the groups that ReadAttendantType reads.
  for (int id : kGroupControls) show(id, false);
  loaded_ = data.LoadVtelInfo();
  if (data.EgInfoLoaded()) {
    // Which terminals the page speaks of: the first three numbers, sorted, "..." for more.
    const auto& ids = data.EgIds();
    set_icon(IDC_VTEL_ICON, {&module_resources()}, ids.size() == 1 ? IDI_ONE_SUBSCRIBER : IDI_SUBSCRIBERS);
    std::vector<vs_tlnrnr_t> numbers;
    for (const vs_id_t& egid : ids) {
      // The cut comes before the sorting, so these are the first three terminals of the sheet and
      // not the three lowest numbers.
      if (numbers.size() == 3) break;
      numbers.push_back(data.CallNumberOf(egid));
    }
    std::vector<char> text(5 * numbers.size() + 3, '\0');
    FrvMakeStringFromTlnrnrArray(numbers.data(), 3, ids.size(), text.data());
    set_text(IDC_VTEL_NUMBERS, text.data());
  }
  if (!loaded_) {
    // Nothing to show: no control may suggest a state the terminals do not have.
    DisableAll();
    set_text(IDC_VTEL_NOTE, text_of(IDS_VTEL_NOT_LOADED));
    return true;
  }
  return PropertyPage::on_init_dialog();
}

void CVtelPage::CountTerminals() {
  // Starting from zero keeps a second activation from adding to the counts of the first.
  counters_ = Counters{};
  CTlnDlgData& data = Sheet().Data();
  for (const vs_id_t& egid : data.EgIds()) {
    const VtelInfoBinding* binding = data.VtelInfo(egid);
    if (!binding) continue;
    const vs_vtelinfo_t* v = binding->Get(true);
    if (v->vteltypcandmask == 0) {
      // One terminal that can take no type rules out the change for all. The other counts are
      // incomplete at this point, which is why RefreshControls looks at the candidates before
      // anything else.
      counters_.candidates = 0;
      return;
    }
    counters_.candidates |= v->vteltypcandmask;
    ++counters_.total;
    if (v->vteltypmask == 0) continue;
    ++counters_.attendant;
    // Standby takes precedence: a mask of 0x11 counts as standby, and its group bit is not
    // counted.
    if (v->vteltypmask & kStandby) {
      ++counters_.standby;
    } else {
      ++counters_.grouped;
      for (int g = 0; g < 4; ++g)
        if (v->vteltypmask & (1u << g)) ++counters_.group[g];
    }
  }
}

// Counting again drops what clicks did to the counters. Nothing is lost by that, as on_kill_active
// has stored the changes in the edited copies before the page was left.
bool CVtelPage::on_set_active() {
  if (loaded_) {
    CountTerminals();
    RefreshControls();
  }
  return PropertyPage::on_set_active();
}

bool CVtelPage::on_kill_active() {
  if (!on_apply()) return false;
  return PropertyPage::on_kill_active();
}

bool CVtelPage::on_apply() {
  // Without the test for a change, a mixed selection would be overwritten just by visiting the
  // page. Masks 0x10, 0x10 and 0x2 leave both kinds unchecked, which reads as 0 and would remove
  // all three attendants.
  if (!loaded_ || !modified_flag_) return PropertyPage::on_apply();
  if (!valid_) return false;  // "VTel, grouped" needs a group first
  const uint32_t type = ReadAttendantType();
  CTlnDlgData& data = Sheet().Data();
  for (const vs_id_t& egid : data.EgIds()) {
    VtelInfoBinding* binding = data.VtelInfo(egid);
    if (!binding) continue;
    // The record is copied, given the new type and set as a whole, so its other fields keep the
    // values of that terminal.
    vs_vtelinfo_t v = *binding->Get(true);
    v.vteltypmask = type;
    binding->Set(v);
  }
  return PropertyPage::on_apply();
}

// Turns the check boxes into one mask: 0 for no attendant, 0x10 for standby, otherwise one bit for
// each group box that is not unchecked. Groups one and three give 0x5. An indeterminate group box
// counts as set, so applying extends that group to all terminals.
uint32_t CVtelPage::ReadAttendantType() const {
  if (check_state(IDC_VTEL_IS) == 0) return 0;
  if (check_state(IDC_VTEL_GROUPED) == 0) return check_state(IDC_VTEL_STANDBY) == 1 ? kStandby : 0;
  uint32_t mask = 0;
  for (int g = 0; g < 4; ++g)
    if (check_state(kGroupBoxes[g]) != 0) mask |= 1u << g;
  return mask;
}

void CVtelPage::EnableGroupControls(bool on) {
  for (int id : kGroupControls) enable(id, on);
}

// Shows how many of the counted terminals share a property: none gives unchecked, all gives
// checked, and two of three give the indeterminate state. The box has the three-state style only
// in that last case, and gets it before the state is set.
void CVtelPage::SetBox(int id, uint32_t count) {
  if (count == 0) {
    ctl(id).style &= ~ui::kStyleTriState;
    set_check(id, 0);
  } else if (count < counters_.total) {
    ctl(id).style |= ui::kStyleTriState;
    set_check(id, 2);
  } else {
    ctl(id).style &= ~ui::kStyleTriState;
    set_check(id, 1);
  }
}

// Draws the controls from the counters, and for terminals just made attendants also fills the
// counters in. Ends by setting the valid flag and the note, which both depend on the boxes as
// drawn.
void CVtelPage::RefreshControls() {
  Counters& c = counters_;
  if (c.candidates == 0) {
    DisableAll();
    set_text(IDC_VTEL_NOTE, text_of(IDS_VTEL_IMPOSSIBLE));
    return;
  }
  enable(IDC_VTEL_IS, true);
  SetBox(IDC_VTEL_IS, c.attendant);
  // The kind of attendant can be chosen only when each counted terminal is one; with a mixed
  // selection the user has to check the first box before.
  const bool all = c.attendant == c.total;
  enable(IDC_VTEL_GROUPED, all);
  enable(IDC_VTEL_STANDBY, all);
  EnableGroupControls(all);

  bool done = false;
  if (c.attendant > 0 && c.standby == 0 && c.grouped == 0) {
    // Terminals just made attendant consoles: the first type they may take.
    for (int bit = 0; bit < 5 && !done; ++bit) {
      // The lowest candidate bit wins. Candidates of 0x12 skip bit 0 and take bit 1, so group two
      // is preselected; standby is reached only when no group is possible.
      if (!(c.candidates & (1u << bit))) continue;
      if (bit < 4) {
        c.grouped = c.total;
        c.group[bit] = c.total;
        check_radio(IDC_VTEL_GROUPED, IDC_VTEL_STANDBY, IDC_VTEL_GROUPED);
        SetBox(kGroupBoxes[bit], c.total);
      } else {
        c.standby = c.total;
        check_radio(IDC_VTEL_GROUPED, IDC_VTEL_STANDBY, IDC_VTEL_STANDBY);
      }
      done = true;
    }
    if (done) {
      valid_ = true;
      UpdateNote(ReadAttendantType());
      return;
    }
  }
  // With both kinds present neither choice is checked, since either would misstate some of the
  // terminals.
  if (c.standby > 0 && c.grouped > 0) {
    set_check(IDC_VTEL_GROUPED, 0);
    set_check(IDC_VTEL_STANDBY, 0);
    EnableGroupControls(false);
  } else if (c.grouped == 0) {
    set_check(IDC_VTEL_GROUPED, 0);
    EnableGroupControls(false);
    set_check(IDC_VTEL_STANDBY, c.standby > 0 ? 1 : 0);
  } else {
    set_check(IDC_VTEL_GROUPED, 1);
    for (int g = 0; g < 4; ++g) SetBox(kGroupBoxes[g], c.group[g]);
    set_check(IDC_VTEL_STANDBY, c.standby > 0 ? 1 : 0);
  }
  // Grouped without a group has no mask of its own: it would read as 0, the same as no attendant.
  valid_ = !(check_state(IDC_VTEL_IS) != 0 && check_state(IDC_VTEL_GROUPED) == 1 && (ReadAttendantType() & 0xF) == 0);
  if (!valid_) SetModifiedFlag(false);
  UpdateNote(ReadAttendantType());
}

void CVtelPage::UpdateNote(uint32_t mask) {
  std::string note;
  vs_vtelavinfo_t answer{};
  if (!is_enabled(IDC_VTEL_IS)) {
    note = text_of(IDS_VTEL_IMPOSSIBLE);
  } else if (mask != 0 && modified_flag_ && QueryAttendantVariant(mask, answer)) {
    // FormatResourceString is given no module, so the module has to be made current for the text
    // to be found.
    ui::ModuleScope scope(module_resources());
    char buffer[512];
    const int id = Sheet().SubscriberCount() == 1 ? IDS_VTEL_NOTE_ONE : IDS_VTEL_NOTE_MANY;
    if (Ferovan::FormatResourceString(buffer, sizeof buffer, id, answer.vtelavziel) > 0) note = buffer;
  }
  set_text(IDC_VTEL_NOTE, note);
}

// Asks the service which call variant would apply for the mask, using the first terminal's record
// as the request. That record is a copy, so asking changes nothing in the edited data. False means
// there is no answer to show, after an error message if the call failed.
bool CVtelPage::QueryAttendantVariant(uint32_t mask, vs_vtelavinfo_t& answer) {
  CTlnDlgData& data = Sheet().Data();
  if (data.EgIds().empty()) return false;
  const VtelInfoBinding* binding = data.VtelInfo(data.EgIds().front());
  if (!binding) return false;
  vs_vtelinfo_t request = *binding->Get(true);
  request.vteltypmask = mask;
  try {
    return frvtools::as_com_error([&] {
      frvtools::TelvoSession session;
      vs_vtelavinfo_t* out = nullptr;
      frvtools::check_call(session.telvo()->vtelavinfo_get(&request, &out));
      if (!out) throw com::ComError(com::E_POINTER);
      // The answer is copied out before the service's memory is freed.
      answer = *out;
      com::CoTaskMemFree(out);
      return true;
    });
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    return false;
  }
}

bool CVtelPage::on_command(int id, unsigned code) {
  if (code != ui::BN_CLICKED || !loaded_) return false;
  Counters& c = counters_;
  if (id == IDC_VTEL_IS) {
    // Once clicked, the box has two states only, so the user cannot return to the indeterminate
    // one.
    ctl(id).style &= ~ui::kStyleTriState;
    const int state = check_state(id);
    if (state == 0) {
      c.attendant = 0;
      enable(IDC_VTEL_GROUPED, false);
      enable(IDC_VTEL_STANDBY, false);
      EnableGroupControls(false);
    } else if (state == 1) {
      c.attendant = c.total;
      enable(IDC_VTEL_GROUPED, true);
      enable(IDC_VTEL_STANDBY, true);
      EnableGroupControls(true);
    }
  } else if (id == IDC_VTEL_GROUPED || id == IDC_VTEL_STANDBY) {
    const bool grouped = check_state(IDC_VTEL_GROUPED) == 1;
    EnableGroupControls(grouped);
    if (grouped) {
      c.grouped = c.total;
      c.standby = 0;
      // A terminal turned grouped needs some group to be valid, so group one is set for all and
      // the others are cleared.
      c.group[0] = c.total;
      c.group[1] = c.group[2] = c.group[3] = 0;
    } else {
      c.standby = c.total;
      c.grouped = 0;
    }
  } else if (id >= kGroupBoxes[0] && id <= kGroupBoxes[3]) {
    ctl(id).style &= ~ui::kStyleTriState;
    // A click decides for all terminals, so the count becomes the total or zero and the box is
    // never drawn indeterminate afterwards.
    c.group[id - kGroupBoxes[0]] = check_state(id) != 0 ? c.total : 0;
  } else {
    return false;
  }
  // The flag is set before the controls are drawn, because UpdateNote asks for the call variant
  // only on a modified page and RefreshControls may clear the flag again when no group is chosen.
  SetModifiedFlag(true);
  RefreshControls();
  return true;
}

}  // namespace frvsubscriber
