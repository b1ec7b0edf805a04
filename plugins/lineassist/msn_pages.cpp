// The MSN table page of the line wizard and its entry dialog.
#include <algorithm>
#include <cstring>

#include "ferovan/folder_icons.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "ui/dialog.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/types.h"
#include "util.h"
#include "wizard.h"

namespace frvlineassist {

namespace com = platform::com;
namespace ui = platform::ui;
using frvtools::check_call;

// Keeps the table to at most one default mark: a marked entry first clears the mark on the rows
// already there, then goes in last. An unmarked entry changes no other row, so a table without a
// default is possible.
void AppendMsnEntry(std::vector<vs_msnziel_t>& table, const vs_msnziel_t& entry) {
  if (entry.def_msn == vs_bool_true)
    for (vs_msnziel_t& e : table) e.def_msn = vs_bool_false;
  table.push_back(entry);
}

// An index past the end is ignored. The row is overwritten first, so that SetDefaultMsn then finds
// the new entry at that index and clears the mark everywhere else.
void ReplaceMsnEntry(std::vector<vs_msnziel_t>& table, const vs_msnziel_t& entry, size_t index) {
  if (index >= table.size()) return;
  table[index] = entry;
  if (entry.def_msn == vs_bool_true) SetDefaultMsn(table, index, true);
}

// Checking moves the mark, unchecking only removes it. With three rows, index 1 and checked true
// the marks become false, true, false; with checked false row 1 loses its mark and no other row
// takes it over.
void SetDefaultMsn(std::vector<vs_msnziel_t>& table, size_t index, bool checked) {
  if (index >= table.size()) return;
  if (!checked) {
    table[index].def_msn = vs_bool_false;
    return;
  }
  for (size_t i = 0; i < table.size(); ++i) table[i].def_msn = i == index ? vs_bool_true : vs_bool_false;
}

namespace {

void Inform(ui::Handle owner, int text) {
  ui::message_box(owner, Str(text), Str(IDS_INFORMATION), ui::MB_OK | ui::MB_ICONWARNING);
}

// One MSN with its internal destination and the default mark; OK only for an entry the system
// accepts and the wizard's table does not hold yet.
class CMsnTlnDialog final : public ui::Dialog {
 public:
  CMsnTlnDialog(const std::vector<vs_msnziel_t>& table, const vs_msnziel_t& entry, int row, const vs_id_t& bndlid)
      : Dialog(Module(), IDD_MSN_ENTRY), table_(table), entry_(entry), row_(row), bndlid_(bndlid) {}
  const vs_msnziel_t& Entry() const { return entry_; }

 protected:
  bool on_init_dialog() override {
    Dialog::on_init_dialog();
    limit_text(IDC_ENTRY_MSN, 15);
    limit_text(IDC_ENTRY_INTERNAL, 4);
    // Writing the fields can raise the same change notifications as typing; on_command ignores
    // them while loading_ is set.
    loading_ = true;
    set_text(IDC_ENTRY_MSN, frvtools::record_text(entry_.msn.msn));
    set_text(IDC_ENTRY_INTERNAL, frvtools::record_text(entry_.int_ziel.tlnrnr));
    set_check(IDC_ENTRY_DEFAULT, entry_.def_msn != vs_bool_false ? 1 : 0);
    loading_ = false;
    // OK stays off until a field or the default mark changes, also when an existing entry is
    // opened.
    enable(ui::IDOK, false);
    set_focus(IDC_ENTRY_MSN);
    return false;
  }
  bool on_command(int id, unsigned code) override {
    if (loading_) return false;
    if ((id == IDC_ENTRY_MSN || id == IDC_ENTRY_INTERNAL) && code == ui::EN_CHANGE) {
      // Only digits are taken.
      std::string typed = text(id);
      // Filters the whole text, so pasted text is covered as well: "12a4" becomes "124" with a
      // beep. The text is written back only if something was removed, under loading_ so that the
      // write does not run this branch again.
      if (std::erase_if(typed, [](char c) { return c < '0' || c > '9'; }) > 0) {
        loading_ = true;
        set_text(id, typed);
        loading_ = false;
        ui::host().beep();
      }
      // Looks only at the field just changed, and a click on the default mark turns OK on as well,
      // so on_ok has to test both fields for empty text itself.
      enable(ui::IDOK, !typed.empty());
      return true;
    }
    if (id == IDC_ENTRY_DEFAULT && code == ui::BN_CLICKED) {
      enable(ui::IDOK, true);
      return true;
    }
    return false;
  }
  void on_ok() override {
    const std::string msn = text(IDC_ENTRY_MSN), internal = text(IDC_ENTRY_INTERNAL);
    if (msn.empty()) return Refuse(IDC_ENTRY_MSN, IDS_NO_MSN);
    if (internal.empty()) return Refuse(IDC_ENTRY_INTERNAL, IDS_NO_DEST);
    // Starts from a copy of the old entry, so that what the dialog does not show, such as msnid,
    // survives an edit.
    vs_msnziel_t entry = entry_;
    StoreText(entry.msn.msn, msn);
    StoreText(entry.int_ziel.tlnrnr, internal);
    entry.def_msn = check_state(IDC_ENTRY_DEFAULT) == 1 ? vs_bool_true : vs_bool_false;
    unsigned flags = 0;
    try {
      frvtools::TelvoSession session;
      auto t5 = session.as<telvo::ITelvo5>();
      if (!t5) throw com::ComError(com::E_NOINTERFACE);
      unsigned* out = nullptr;
      check_call(t5->msnziel_check(vs_msnziel_check_arg_t{bndlid_, entry}, &out));
      if (!out) throw com::ComError(com::E_POINTER);
      flags = *out;
      com::CoTaskMemFree(out);
      session.end();
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      // Closing as cancelled makes Add and Edit leave the table as it was.
      end_dialog(ui::IDCANCEL);
      return;
    }
    // Bit 0x01 accepts whatever else is set; bit 0x10 accepts only without 0x02. So 0x10 and 0x13
    // pass, while 0x12 is refused with IDS_INVALID_DEST. The duplicate search runs only for
    // accepted entries and skips row_, so that an edited entry does not collide with itself.
    if (flags & 0x01 || (!(flags & 0x02) && flags & 0x10)) {
      for (size_t i = 0; i < table_.size(); ++i)
        if (static_cast<int>(i) != row_ && std::memcmp(table_[i].msn.msn, entry.msn.msn, sizeof entry.msn.msn) == 0)
          return Refuse(IDC_ENTRY_MSN, IDS_MSN_DUPLICATE);
      entry_ = entry;
      end_dialog(ui::IDOK);
      return;
    }
    if (flags & 0x02) return Refuse(IDC_ENTRY_INTERNAL, IDS_INVALID_DEST);
    if (flags & 0x20) return Refuse(IDC_ENTRY_MSN, IDS_MSN_OTHER_TABLE);
    set_focus(IDC_ENTRY_INTERNAL);
  }

 private:
  void Refuse(int focus, int message) {
    Inform(handle(), message);
    set_focus(focus);
  }

  // Refers to the wizard's own table, which must outlive the dialog and stay unchanged while it is
  // open.
  const std::vector<vs_msnziel_t>& table_;
  // Overwritten only when on_ok accepts, so after a cancel Entry() still returns the starting
  // value.
  vs_msnziel_t entry_;
  // The table row being edited, or -1 for a new entry, which matches no row and so compares
  // against all of them.
  int row_;
  vs_id_t bndlid_;
  bool loading_ = false;
};

}  // namespace

CXltgWizMsnTab::CXltgWizMsnTab() : PropertyPage(Module(), IDD_MSN_TABLE) {
  set_header(Str(IDS_MSN_TITLE), Str(IDS_MSN_TEXT));
}

// Returns the sheet's own vector, not a copy: each change on this page is at once in the wizard's
// data. The page must sit in a CXltgWizSheet, as the cast is unchecked.
std::vector<vs_msnziel_t>& CXltgWizMsnTab::Table() { return static_cast<CXltgWizSheet&>(*sheet()).Data().msn_table; }

bool CXltgWizMsnTab::on_init_dialog() {
  const bool result = PropertyPage::on_init_dialog();
  ui::ListControl& list = *ctl(IDC_MSN_LIST).list;
  list.insert_column(0, {Str(IDS_MSN_COLUMN), ui::LVCFMT_LEFT, 150});
  list.insert_column(1, {Str(IDS_MSN_INTERNAL), ui::LVCFMT_LEFT, 100});
  Fill();
  return result;
}

bool CXltgWizMsnTab::on_set_active() {
  sheet()->set_wizard_buttons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
  return true;
}

// The trunk-group page leads here for VS_ANTYP_S0MSN, so Back returns to it by dialog id.
int CXltgWizMsnTab::on_wizard_back() { return PageIndex(*sheet(), IDD_BNDL_SELECT); }
int CXltgWizMsnTab::on_wizard_next() { return PageIndex(*sheet(), IDD_BNDL_INFO); }

// Rebuilds the list from the table so that row number and table index agree; Edit, Remove and
// on_notify rely on that. filling_ keeps the set_check calls from being taken for user clicks in
// on_notify.
void CXltgWizMsnTab::Fill() {
  filling_ = true;
  ui::ListControl& list = *ctl(IDC_MSN_LIST).list;
  list.delete_all();
  for (const vs_msnziel_t& e : Table()) {
    ui::ListRow row;
    row.texts = {frvtools::record_text(e.msn.msn), frvtools::record_text(e.int_ziel.tlnrnr)};
    const int at = list.insert_item(list.count(), std::move(row));
    list.set_check(at, e.def_msn == vs_bool_true);
  }
  SetButtons();
  filling_ = false;
}

void CXltgWizMsnTab::SetButtons() {
  const ui::ListControl& list = *ctl(IDC_MSN_LIST).list;
  const int first = list.next_selected(-1);
  // Edit needs exactly one selected row: a first one and none after it.
  enable(IDC_MSN_EDIT, first >= 0 && list.next_selected(first) < 0);
  enable(IDC_MSN_REMOVE, first >= 0);
  enable(IDC_MSN_ADD, true);
}

// The limit is read anew for each entry, before the dialog opens, and a failed read closes the
// whole wizard. With a limit of 10, nine rows still open the dialog and ten show IDS_MSN_FULL.
void CXltgWizMsnTab::Add() {
  unsigned maximum = 0;
  try {
    frvtools::TelvoSession session;
    unsigned* value = nullptr;
    check_call(session.telvo()->sysparam_get(VS_SYSPARAM_MAX_MSNTABELLESIZE_VAL, &value));
    if (!value) throw com::ComError(com::E_POINTER);
    maximum = *value;
    com::CoTaskMemFree(value);
    session.end();
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    sheet()->end_sheet(ui::IDCANCEL);
    return;
  }
  if (Table().size() >= maximum) {
    char text[512] = {};
    Ferovan::FormatResourceString(text, sizeof text, IDS_MSN_FULL, maximum);
    ui::message_box(handle(), text, Str(IDS_INFORMATION), ui::MB_OK);
    return;
  }
  CMsnTlnDialog dialog(Table(), vs_msnziel_t{}, -1, vs_id_t{});
  if (dialog.do_modal(handle()) == ui::IDOK) {
    vs_msnziel_t entry = dialog.Entry();
    entry.msnid = vs_id_t{};
    AppendMsnEntry(Table(), entry);
    set_modified();
  }
  Fill();
}

void CXltgWizMsnTab::Edit() {
  const int index = ctl(IDC_MSN_LIST).list->next_selected(-1);
  if (index < 0) return;
  CMsnTlnDialog dialog(Table(), Table()[size_t(index)], index, vs_id_t{});
  if (dialog.do_modal(handle()) == ui::IDOK) {
    ReplaceMsnEntry(Table(), dialog.Entry(), size_t(index));
    set_modified();
  }
  Fill();
}

void CXltgWizMsnTab::Remove() {
  ui::ListControl& list = *ctl(IDC_MSN_LIST).list;
  std::vector<int> chosen;
  for (int i = list.next_selected(-1); i >= 0; i = list.next_selected(i)) chosen.push_back(i);
  auto& table = Table();
  // Erases from the highest row down. For rows 1 and 3, erasing 1 first would move row 3 to 2 and
  // the second erase would hit the wrong entry.
  for (auto it = chosen.rbegin(); it != chosen.rend(); ++it)
    if (size_t(*it) < table.size()) table.erase(table.begin() + *it);
  set_modified();
  Fill();
}

bool CXltgWizMsnTab::on_command(int id, unsigned code) {
  if (code != ui::BN_CLICKED) return false;
  // The comma runs the method and then reports the command as handled.
  if (id == IDC_MSN_ADD) return Add(), true;
  if (id == IDC_MSN_EDIT) return Edit(), true;
  if (id == IDC_MSN_REMOVE) return Remove(), true;
  return false;
}

intptr_t CXltgWizMsnTab::on_notify(int id, const ui::NotifyBase& block) {
  if (id != IDC_MSN_LIST || filling_) return 0;
  if (block.code == ui::LVN_ITEMCHANGED) {
    const auto* n = dynamic_cast<const ui::NotifyListView*>(&block);
    if (!n || (n->old_state == 0 && n->new_state == 0)) return 0;
    // The state image is 1 for an unchecked box and 2 for a checked one; less one, and not below
    // 0, this gives 0 or 1. Ticking a box yields before 0 and now 1, while a mere selection change
    // yields equal values and is passed over.
    const int before = std::max(0, static_cast<int>(ui::state_image_of(n->old_state)) - 1);
    const int now = std::max(0, static_cast<int>(ui::state_image_of(n->new_state)) - 1);
    if (now != before && n->item >= 0 && size_t(n->item) < Table().size()) {
      SetDefaultMsn(Table(), size_t(n->item), now != 0);
      set_modified();
      // Refilled because SetDefaultMsn may have cleared the mark of another row, which the list
      // still shows as checked.
      Fill();
    }
    return 0;
  }
  if (block.code == ui::NM_CLICK) SetButtons();
  return 0;
}

}  // namespace frvlineassist
