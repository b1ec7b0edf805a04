// The procedure-code sheet: one page with the code, the four shown validity groups and the
// Standard button, over a record binding. OK and Apply write the code (proz_set, or proz_create
// for a new one) and update the row table; after a create the sheet edits the created code, so a
// second Apply changes it instead of creating it again.
#include <cstring>

#include "ferovan/folder_icons.h"
#include "ferovan/record_sheet.h"
#include "frvtools/enumtexts.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/sysparams.h"
#include "platform/shell/constants.h"
#include "platform/shell/desktop.h"
#include "procedures.h"
#include "ui/host.h"

namespace frvprocedures {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using frvtools::check_call;
using namespace telvo;

namespace {

// The check boxes and the groups they show.
struct Box {
  int id;
  size_t group;
};
constexpr Box kBoxes[] = {{IDC_INTERNAL, 0}, {IDC_CO, 4}, {IDC_TIE, 5}, {IDC_POST, 6}};

// The sheet's record and whether OK or Apply is still to create it (new mode until the first
// write that created it).
struct ProzEdit {
  ProzEntry entry;
  bool create;
};

// The record the sheet opened with is the binding's read copy.
struct HeldProz {
  bool operator()(const ProzEdit& held, ProzEdit& read) const {
    read = held;
    return true;
  }
};

// Writes the record on every OK and Apply, also when it is unchanged: proz_set, or proz_create in
// new mode, where a code without a group or without digits is not created. The system's answer
// (the validities and ids) goes into the edited copy, and after a create the sheet edits the
// created code. A failed call is shown.
struct WriteProz {
  bool operator()(ProzEdit&, ProzEdit& edited) const {
    if (edited.create && (!AnyGroup(edited.entry.valid) || !edited.entry.rnr[0])) return true;
    ui::WaitCursor wait;
    return frvtools::reported_session<ITelvo2>(trace_channel(), 0, [&](ITelvo2* t2) {
      vs_proz_t p = RecordOf(edited.entry, !edited.create);
      frvtools::TaskBlock<vs_proz_t> answer;
      check_call(edited.create ? t2->proz_create(&p, answer.out()) : t2->proz_set(&p, answer.out()));
      if (answer) TakeAnswer(edited.entry, *answer);
      edited.create = false;
    });
  }
};

using ProzBinding = vspi::VspiImpl<ProzEdit, ProzEdit, HeldProz, WriteProz, HeldProz>;

class ProzPage final : public ui::PropertyPage {
 public:
  explicit ProzPage(ProzBinding& binding)
      : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_PROCEDURE), binding_(binding) {}

 protected:
  bool on_init_dialog() override;
  bool on_command(int id, unsigned code) override;
  bool on_apply() override;

 private:
  void RefreshValidity();
  bool Validate();

  ProzBinding& binding_;
  ProzEntry record_;
  bool ready_ = false;  // set once the controls hold the record
};

// The row table and the folder follow every write: a created code is added, a changed one
// replaced. A failed write keeps the sheet open and the table unchanged.
class ProzSheet final : public Ferovan::RecordSheet<ProzBinding> {
 public:
  ProzSheet(std::string caption, ProzBinding& binding, Notifier notify)
      : RecordSheet(std::move(caption), binding), notify_(std::move(notify)) {
    add_page(std::make_shared<ProzPage>(binding));
  }

 protected:
  bool on_applied() override {
    const bool creating = binding().Get(true)->create;
    if (!RecordSheet::on_applied()) return false;
    ProzEdit written = *binding().Get(false);
    if (written.create) return true;  // nothing was created
    ProzContainer& table = CurrentProzContainer();
    if (creating) {
      table.Add(written.entry);
      binding().Init(written, true);  // the created row's key
    } else {
      table.Update(written.entry);
    }
    LPITEMIDLIST item = MakeProzItem(written.entry.key);
    if (notify_) notify_(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), item);
    shell::free_list(item);
    return true;
  }

 private:
  Notifier notify_;
};

bool ProzPage::on_init_dialog() {
  record_ = binding_.Get(true)->entry;
  unsigned limit = 4;
  if (com::FAILED(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_TLNRNR_LEN, &limit)) || limit == 0 || limit > 4) limit = 4;
  char name[200] = {};
  FrvGetStringFromRnpproz(name, sizeof name, record_.typ);
  set_text(IDC_PROC_NAME, name);
  set_icon(IDC_PROC_ICON, ui::ResourceRef{&module_resources()}, IDI_PROCEDURE);
  limit_text(IDC_CODE, limit);
  set_text(IDC_CODE, CodeOf(record_.rnr));
  for (const Box& b : kBoxes) set_check(b.id, record_.valid[b.group] ? 1 : 0);
  enable(IDC_STANDARD, record_.def_rnr[0] != 0);
  ready_ = true;
  RefreshValidity();
  set_modified(false);
  return PropertyPage::on_init_dialog();
}

bool ProzPage::on_command(int id, unsigned code) {
  if (!ready_) return false;
  if (id == IDC_CODE && code == ui::EN_CHANGE) {
    set_modified();
    RefreshValidity();
    return true;
  }
  if (code != ui::BN_CLICKED) return false;
  if (id == IDC_STANDARD) {
    set_text(IDC_CODE, CodeOf(record_.def_rnr));
    for (const Box& b : kBoxes)
      if (is_enabled(b.id)) set_check(b.id, record_.def_rnr[0] && record_.def_valid[b.group] ? 1 : 0);
    set_modified();
    return true;
  }
  for (const Box& b : kBoxes)
    if (id == b.id) set_modified();
  return false;
}

// The boxes of the groups in which the system offers the typed code, checked from the record.
void ProzPage::RefreshValidity() {
  const std::string code = text(IDC_CODE);
  if (code.empty()) {
    for (const Box& b : kBoxes) {
      enable(b.id, false);
      set_check(b.id, 0);
    }
    return;
  }
  vs_prozinfo_t offered{};
  const bool asked = frvtools::reported_session<ITelvo2>(trace_channel(), 0, [&](ITelvo2* t2) {
    vs_prozinfo_t probe{};
    std::memcpy(probe.rnr.tlnrnr, code.data(), std::min<size_t>(code.size(), 4));
    probe.typ = record_.typ;
    frvtools::TaskBlock<vs_prozinfo_t> answer;
    check_call(t2->proz_cand(&probe, answer.out()));
    if (answer) offered = *answer;
  });
  if (!asked) return;
  const Groups groups = GroupsOf(offered);
  for (const Box& b : kBoxes) {
    enable(b.id, groups[b.group]);
    set_check(b.id, groups[b.group] && record_.valid[b.group] ? 1 : 0);
  }
}

bool ProzPage::Validate() {
  const std::string caption = ui::load_string(IDS_ENTRY_ERROR);
  const std::string code = text(IDC_CODE);
  auto refuse = [&](int focus, int message) {
    if (focus) set_focus(focus);
    ui::message_box(handle(), ui::load_string(message), caption, ui::MB_OK);
    return false;
  };
  if (code.empty()) return refuse(IDC_CODE, IDS_CODE_MISSING);
  for (char c : code)
    if (!(c >= '0' && c <= '9') && c != '*' && c != '#') return refuse(IDC_CODE, IDS_CODE_INVALID);
  for (const Box& b : kBoxes)
    if (check_state(b.id) == 1) return true;
  for (const Box& b : kBoxes)
    if (is_enabled(b.id)) return refuse(b.id, IDS_NO_VALIDITY);
  return refuse(0, IDS_CODE_IN_USE);
}

bool ProzPage::on_apply() {
  if (!Validate()) return false;
  ProzEntry copy = record_;
  const std::string code = text(IDC_CODE);
  std::memset(copy.rnr, 0, sizeof copy.rnr);
  std::memcpy(copy.rnr, code.data(), std::min<size_t>(code.size(), 4));
  for (const Box& b : kBoxes) copy.valid[b.group] = check_state(b.id) == 1;
  // The binding's record holds the key and ids of an earlier write; the page gives the edits.
  ProzEdit edited = *binding_.Get(true);
  std::memcpy(edited.entry.rnr, copy.rnr, 4);
  for (const Box& b : kBoxes) edited.entry.valid[b.group] = copy.valid[b.group];
  binding_.Set(edited);
  record_ = copy;
  return true;
}

}  // namespace

int RunProzSheet(ui::Handle owner, const ProzEntry& entry, bool new_mode, const Notifier& notify) {
  ui::ModuleScope scope(module_resources());
  ProzEntry record = entry;
  if (new_mode) {
    record.key = 0;
    std::memset(record.rnr, 0, sizeof record.rnr);
    std::memset(record.def_rnr, 0, sizeof record.def_rnr);
    record.id = {};
    record.valid = record.cand;
  }
  ProzBinding binding;
  binding.Init(ProzEdit{record, new_mode}, true);
  ProzSheet sheet(ui::load_string(new_mode ? IDS_NEW_CAPTION : IDS_PROPERTIES_CAPTION), binding, notify);
  return sheet.do_modal(owner);
}

}  // namespace frvprocedures
