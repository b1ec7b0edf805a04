/*
 * Lets a user edit the MSN table belonging to one bndlid, each MSN with its internal destination
 * and default mark, on a property sheet with a single page. The page reads the table from the
 * service, and adding, changing, removing or marking rows touches only its working copy. Applying
 * compares that copy with what was read and sends the differences one call at a time. The entry
 * dialog has the service check an entry before handing it back to the page. SetBndlId has to come
 * before DoModal.
 */
#include "numberlist.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ferovan/dialog_class.h"
#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "frvnumberlistdlg_res.h"
#include "frvtools/error.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "platform/com/runtime.h"
#include "platform/trace.h"
#include "ui/dialog.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"

namespace frvnumberlistdlg {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using com::S_FALSE;
using com::S_OK;

const ui::ModuleResources& module_resources() { return frvnumberlistdlg_resources(); }

// Returns 0 for an accepted entry, otherwise the string id of the message to show. The bits are
// tested in order and the first match wins: 0x12 gives IDS_INVALID_DEST because 0x2 is tested
// before 0x10, while 0x21 is accepted through 0x1. With none of the four bits set the entry counts
// as refused.
int CheckAnswer(unsigned flags) {
  if (flags & 0x1) return 0;
  if (flags & 0x2) return IDS_INVALID_DEST;
  if (flags & 0x10) return 0;
  if (flags & 0x20) return IDS_OTHER_TABLE;
  return IDS_REFUSED;
}

namespace {

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }

// The whole field is cleared first because records and MSN fields are later compared byte by byte,
// so leftovers behind a shorter text would make equal texts differ. A text of N or more characters
// is cut to N and then has no terminating zero.
template <size_t N>
void put_text(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N));
}

// True for an empty string as well, so emptiness has to be tested separately.
bool digits_only(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void inform(ui::Handle owner, const std::string& text) {
  ui::message_box(owner, text, ui::load_string(IDS_INFORMATION), ui::MB_OK | ui::MB_ICONWARNING);
}

class CMsnTabellePage;

// The entry dialog: one MSN, its internal destination and the default mark.
class CMsnTlnDialog final : public ui::Dialog {
 public:
  // The position is the row being edited, or -1 for a new entry. It keeps the duplicate check from
  // comparing a row with itself.
  CMsnTlnDialog(CMsnTabellePage& page, const vs_id_t& bndlid, const vs_msnziel_t& entry, int position)
      : Dialog(own(), IDD_ENTRY), page_(page), bndlid_(bndlid), entry_(entry), position_(position) {}
  const vs_msnziel_t& Entry() const { return entry_; }

 protected:
  bool on_init_dialog() override {
    Dialog::on_init_dialog();
    limit_text(IDC_MSN, 15);
    limit_text(IDC_INTERNAL, 4);
    // While this is set, on_command ignores change notifications, so filling the fields is not
    // taken for typing.
    loading_ = true;
    set_text(IDC_MSN, frvtools::record_text(entry_.msn.msn));
    set_text(IDC_INTERNAL, frvtools::record_text(entry_.int_ziel.tlnrnr));
    set_check(IDC_DEFAULT, entry_.def_msn != vs_bool_false ? 1 : 0);
    loading_ = false;
    // OK stays disabled until the user changes something.
    enable(ui::IDOK, false);
    set_focus(IDC_MSN);
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (loading_) return false;
    if ((id == IDC_MSN || id == IDC_INTERNAL) && code == ui::EN_CHANGE) {
      // Only digits can be entered.
      const std::string t = text(id);
      // Pasted text can hold other characters, so the field is rewritten with its digits only:
      // "12a3" becomes "123". The loading_ flag keeps that rewrite from entering this handler
      // again.
      if (!digits_only(t)) {
        std::string kept;
        for (char c : t)
          if (c >= '0' && c <= '9') kept += c;
        loading_ = true;
        set_text(id, kept);
        loading_ = false;
        ui::host().beep();
      }
      // Looks only at the field just changed; the other one may still be empty, which on_ok
      // catches.
      enable(ui::IDOK, !text(id).empty());
      return true;
    }
    if (id == IDC_DEFAULT && code == ui::BN_CLICKED) {
      enable(ui::IDOK, true);
      return true;
    }
    return false;
  }
  // Defined below the page class, because it needs the page's table.
  void on_ok() override;

 private:
  CMsnTabellePage& page_;
  vs_id_t bndlid_;
  vs_msnziel_t entry_;
  int position_;
  bool loading_ = false;
};

class CMsnTabellePage final : public ui::PropertyPage {
 public:
  explicit CMsnTabellePage(const vs_id_t& bndlid) : PropertyPage(own(), IDD_TABLE), bndlid_(bndlid) {}

  const std::vector<vs_msnziel_t>& Edited() const { return edited_; }
  // Set when a Write has gone through completely and not reset by a later failure. DoModal reads
  // it after the sheet has closed.
  bool written = false;

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    ui::ListControl& list = *ctl(IDC_LIST).list;
    list.insert_column(0, {ui::load_string(IDS_COL_MSN), ui::LVCFMT_LEFT, 150});
    list.insert_column(1, {ui::load_string(IDS_COL_INTERNAL), ui::LVCFMT_LEFT, 100});
    try {
      vs_id_t id = bndlid_;
      frvtools::with_session_waiting<telvo::ITelvo5>([&](telvo::ITelvo5* t) {
        vs_msnziellist_t* list_out = nullptr;
        const HRESULT hr = t->msnzielinfolist_get(&id, &list_out);
        // Takes ownership before check_call can throw, so the list is freed on failure too.
        Ferovan::CAutoCoTaskMemFreeVarArray<vs_msnziellist_t> free(list_out);
        frvtools::check_call(hr);
        if (list_out && list_out->vs_msnziellist_t_val)
          read_.assign(list_out->vs_msnziellist_t_val, list_out->vs_msnziellist_t_val + list_out->vs_msnziellist_t_len);
      });
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      // After a failed read the page shows an empty table. With read_ empty as well, Write finds
      // no rows to change or delete.
      read_.clear();
    }
    edited_ = read_;
    FillList();
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (code != ui::BN_CLICKED) return false;
    if (id == IDC_ADD) return OnAdd(), true;
    if (id == IDC_EDIT) return OnEdit(), true;
    if (id == IDC_REMOVE) return OnRemove(), true;
    return false;
  }
  // Handles the tick boxes, which show as state images: 2 is ticked, another non-zero value is
  // not. Ticking row 2 of three clears the marks of rows 0 and 1, so a tick leaves a single
  // default; unticking may leave none. Notifications caused by FillList itself are skipped.
  intptr_t on_notify(int id, const ui::NotifyBase& base) override {
    if (id != IDC_LIST || refilling_) return 0;
    if (base.code == ui::LVN_ITEMCHANGED) {
      const auto& n = static_cast<const ui::NotifyListView&>(base);
      const unsigned now = ui::state_image_of(n.new_state), before = ui::state_image_of(n.old_state);
      // A notification without a new state image, such as a mere change of selection, falls
      // through to SetButtons.
      if (now != before && now != 0 && n.item >= 0 && static_cast<size_t>(n.item) < edited_.size()) {
        if (now == 2)
          for (size_t i = 0; i < edited_.size(); ++i) edited_[i].def_msn = i == static_cast<size_t>(n.item) ? vs_bool_true : vs_bool_false;
        else
          edited_[static_cast<size_t>(n.item)].def_msn = vs_bool_false;
        FillList();
        set_modified();
        return 0;
      }
    }
    SetButtons();
    return 0;
  }
  bool on_apply() override { return Write(); }

 private:
  void SetButtons() {
    const ui::ListControl& list = *ctl(IDC_LIST).list;
    const int first = list.next_selected(-1);
    // Editing needs exactly one selected row, hence the search for a second one; removing works
    // with several.
    enable(IDC_EDIT, first >= 0 && list.next_selected(first) < 0);
    enable(IDC_REMOVE, first >= 0);
    enable(IDC_ADD, true);
  }
  // Rebuilds the list so that a row's index equals its index in edited_, which the handlers rely
  // on. Without refilling_, the ticks set here would come back through on_notify as user changes
  // and start another refill.
  void FillList() {
    refilling_ = true;
    ui::ListControl& list = *ctl(IDC_LIST).list;
    list.delete_all();
    for (const vs_msnziel_t& e : edited_) {
      ui::ListRow row;
      row.texts = {frvtools::record_text(e.msn.msn), frvtools::record_text(e.int_ziel.tlnrnr)};
      const int at = list.insert_item(list.count(), std::move(row));
      list.set_check(at, e.def_msn == vs_bool_true);
    }
    SetButtons();
    refilling_ = false;
  }
  // Other default marks are cleared before the entry is stored, so its own mark survives. A
  // negative position appends.
  void TakeEntry(vs_msnziel_t entry, int position) {
    if (entry.def_msn == vs_bool_true)
      for (vs_msnziel_t& e : edited_) e.def_msn = vs_bool_false;
    if (position < 0)
      edited_.push_back(entry);
    else
      edited_[static_cast<size_t>(position)] = entry;
    set_modified();
  }
  void OnAdd() {
    unsigned maximum = 0;
    try {
      frvtools::with_session_waiting<telvo::ITelvo>([&](telvo::ITelvo* t) {
        unsigned* value = nullptr;
        const HRESULT hr = t->sysparam_get(VS_SYSPARAM_MAX_MSNTABELLESIZE_VAL, &value);
        Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> free(value);
        frvtools::check_call(hr);
        // A call that succeeds without delivering a value is treated like a failed one, since
        // there is no limit to compare with.
        if (!value) throw com::ComError(com::E_POINTER);
        maximum = *value;
      });
    } catch (const com::ComError& e) {
      // The sheet stays open with every change not yet written.
      FrvReportError(0, e);
      return;
    }
    // Counts the working copy, including rows not yet written: with a maximum of 10 and 10 rows
    // shown, the entry dialog does not open.
    if (edited_.size() >= maximum) {
      char text[512] = {};
      Ferovan::FormatResourceString(text, sizeof text, IDS_TABLE_FULL, maximum);
      ui::message_box(handle(), text, ui::load_string(IDS_INFORMATION), ui::MB_OK | ui::MB_ICONINFORMATION);
      return;
    }
    CMsnTlnDialog dialog(*this, bndlid_, vs_msnziel_t{}, -1);
    if (dialog.do_modal(handle()) == ui::IDOK) {
      vs_msnziel_t entry = dialog.Entry();
      // The blank id marks the row as not yet created; Write recognises new rows by it.
      entry.msnid = vs_id_t{};
      TakeEntry(entry, -1);
    }
    FillList();
  }
  void OnEdit() {
    const int index = ctl(IDC_LIST).list->next_selected(-1);
    if (index < 0) return;
    // The dialog works on a copy, so cancelling leaves the row as it was. The entry keeps its
    // msnid, so Write changes an existing record instead of creating another.
    CMsnTlnDialog dialog(*this, bndlid_, edited_[static_cast<size_t>(index)], index);
    if (dialog.do_modal(handle()) == ui::IDOK) TakeEntry(dialog.Entry(), index);
    FillList();
  }
  void OnRemove() {
    ui::ListControl& list = *ctl(IDC_LIST).list;
    std::vector<int> chosen;
    for (int i = list.next_selected(-1); i >= 0; i = list.next_selected(i)) chosen.push_back(i);
    // Erases from the highest index down. With rows 1 and 3 chosen, erasing 1 first would move the
    // old row 3 to index 2, and the wrong row would go next.
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) edited_.erase(edited_.begin() + *it);
    set_modified();
    FillList();
  }
  // Compares whole records, so a difference in a single byte, even behind the end of a text,
  // counts as a change.
  static bool same(const vs_msnziel_t& a, const vs_msnziel_t& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

  // Goes through read_ first, changing or deleting at the service, then creates the rows with a
  // blank id. If A and B were read and the table now holds a changed A and a new C, the calls are
  // set A, delete B, create C. Each success is recorded in read_ at once, so applying again after
  // an error does not repeat finished steps.
  bool Write() {
    int reached = 0;
    try {
      for (size_t i = 0; i < read_.size();) {
        auto found = std::find_if(edited_.begin(), edited_.end(),
                                  [&](const vs_msnziel_t& e) { return frvtools::same_id(e.msnid, read_[i].msnid); });
        // Remembers the row to select if the call fails. A deleted row is no longer in the list,
        // so row 0 stands in for it.
        reached = found == edited_.end() ? 0 : static_cast<int>(found - edited_.begin());
        if (found != edited_.end()) {
          if (!same(*found, read_[i])) {
            frvtools::with_session_waiting<telvo::ITelvo5>([&](telvo::ITelvo5* t) {
              vs_msnziel_t copy = *found;
              vs_bool_t* done = nullptr;
              const HRESULT hr = t->msnzielinfo_set(&copy, &done);
              com::CoTaskMemFree(done);
              frvtools::check_call(hr);
            });
            read_[i] = *found;
          }
          ++i;
        } else {
          frvtools::with_session_waiting<telvo::ITelvo5>([&](telvo::ITelvo5* t) {
            vs_id_t id = read_[i].msnid;
            vs_bool_t* done = nullptr;
            const HRESULT hr = t->msnziel_delete(&id, &done);
            com::CoTaskMemFree(done);
            frvtools::check_call(hr);
          });
          // The index is not advanced here, because erasing moves the next record into this place.
          read_.erase(read_.begin() + static_cast<long>(i));
        }
      }
      for (size_t i = 0; i < edited_.size(); ++i) {
        static const vs_id_t kNone{};
        if (!frvtools::same_id(edited_[i].msnid, kNone)) continue;
        reached = static_cast<int>(i);
        frvtools::with_session_waiting<telvo::ITelvo5>([&](telvo::ITelvo5* t) {
          vs_msnziel_create_arg_t arg{bndlid_, edited_[i]};
          vs_msnziel_t* out = nullptr;
          const HRESULT hr = t->msnziel_create(&arg, &out);
          Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> free(out);
          frvtools::check_call(hr);
          // Keeping the id from the service stops a later Write from creating the row a second
          // time.
          if (out) edited_[i].msnid = out->msnid;
        });
        read_.push_back(edited_[i]);
      }
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      enable(IDC_EDIT, true);
      enable(IDC_REMOVE, true);
      set_focus(IDC_LIST);
      ui::ListControl& list = *ctl(IDC_LIST).list;
      // The list can be empty, for instance when deleting the last row failed, and then there is
      // nothing to select.
      if (reached < list.count()) list.select_only(reached);
      return false;
    }
    written = true;
    return true;
  }

  friend class CMsnTlnDialog;
  vs_id_t bndlid_;
  // read_ follows what the service is known to hold, edited_ what the list shows.
  std::vector<vs_msnziel_t> read_, edited_;
  bool refilling_ = false;
};

// Checks run from local to remote and back: empty fields, the service's verdict, then duplicates.
// A refusal leaves the dialog open for correction, whereas a failed service call closes it as
// cancelled.
void CMsnTlnDialog::on_ok() {
  const std::string msn = text(IDC_MSN), internal = text(IDC_INTERNAL);
  if (msn.empty()) {
    inform(handle(), ui::load_string(IDS_NO_MSN));
    return;
  }
  if (internal.empty()) {
    inform(handle(), ui::load_string(IDS_NO_DEST));
    return;
  }
  // Starting from the old entry carries over its msnid and the other members the dialog does not
  // show.
  vs_msnziel_t entry = entry_;
  put_text(entry.msn.msn, msn);
  put_text(entry.int_ziel.tlnrnr, internal);
  entry.def_msn = check_state(IDC_DEFAULT) == 1 ? vs_bool_true : vs_bool_false;
  unsigned flags = 0;
  try {
    frvtools::with_session_waiting<telvo::ITelvo5>([&](telvo::ITelvo5* t) {
      vs_msnziel_check_arg_t arg{bndlid_, entry};
      unsigned* out = nullptr;
      const HRESULT hr = t->msnziel_check(arg, &out);
      Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> free(out);
      frvtools::check_call(hr);
      if (!out) throw com::ComError(com::E_POINTER);
      flags = *out;
    });
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    end_dialog(ui::IDCANCEL);
    return;
  }
  if (const int message = CheckAnswer(flags)) {
    inform(handle(), ui::load_string(message));
    return;
  }
  const auto& table = page_.Edited();
  // The service is given only this entry, so rows not yet written are compared here. The row being
  // edited is skipped; with position -1 none is. Comparing the full field relies on put_text
  // having zeroed the rest.
  for (size_t i = 0; i < table.size(); ++i)
    if (static_cast<int>(i) != position_ && std::memcmp(table[i].msn.msn, entry.msn.msn, sizeof entry.msn.msn) == 0) {
      inform(handle(), ui::load_string(IDS_DUPLICATE));
      return;
    }
  // Replaced only after every check has passed, since the page takes Entry() once the dialog ends
  // with OK.
  entry_ = entry;
  end_dialog(ui::IDOK);
}

class CMsnTabelleSheet final : public ui::PropertySheet {
 public:
  explicit CMsnTabelleSheet(const vs_id_t& bndlid) : PropertySheet(ui::load_string(IDS_CAPTION)) {
    page = std::make_shared<CMsnTabellePage>(bndlid);
    add_page(page);
  }
  // Held here as well so that the page's result can still be read after the sheet has closed.
  std::shared_ptr<CMsnTabellePage> page;
};

}  // namespace

HRESULT CMsnTabelleDialog::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup({com::qi_entry<Ferovan::IFrvMsnTabelleDialog>(this),
                         {&Ferovan::IFrvDialog::iid, static_cast<Ferovan::IFrvDialog*>(this)}},
                        riid, ppv);
}

HRESULT CMsnTabelleDialog::create(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  return create_instance(outer, riid, ppv);
}

HRESULT CMsnTabelleDialog::SetBndlId(vs_id_t id) {
  bndlid_ = id;
  // A separate flag, so that no id value has to stand for "not set".
  set_ = true;
  return S_OK;
}

HRESULT CMsnTabelleDialog::DoModal(Ferovan::HWND owner) {
  if (!set_) return com::E_INVALIDARG;
  // Opened before the sheet is built, because the sheet's constructor already loads its caption
  // from the resources.
  ui::ModuleScope scope(module_resources());
  CMsnTabelleSheet sheet(bndlid_);
  sheet.set_help_button(false);
  const int code = sheet.do_modal(owner);
  return Ferovan::ModalAnswer(code, sheet.page->written);
}

}  // namespace frvnumberlistdlg
