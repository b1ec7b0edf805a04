// The procedure-code sheet: one page with the code, the four shown validity groups and the
// Standard button. OK and Apply write the code (proz_set, or proz_create for a new one) and
// update the row table; after a create the sheet edits the created code, so a second Apply
// changes it instead of creating it again.
#include <cstring>

#include "ferovan/folder_icons.h"
#include "frvtools/enumtexts.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "platform/shell/constants.h"
#include "platform/shell/desktop.h"
#include "procedures.h"
#include "ui/host.h"
#include "ui/property_sheet.h"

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

class ProzSheet;

class ProzPage final : public ui::PropertyPage {
 public:
  explicit ProzPage(ProzSheet& sheet) : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_PROCEDURE), owner_(sheet) {}

 protected:
  bool on_init_dialog() override;
  bool on_command(int id, unsigned code) override;
  bool on_apply() override;

 private:
  void RefreshValidity();
  bool Validate();

  ProzSheet& owner_;
  ProzEntry record_;
  bool ready_ = false;  // set once the controls hold the record
};

class ProzSheet final : public ui::PropertySheet {
 public:
  ProzSheet(std::string caption, const ProzEntry& record, bool new_mode, Notifier notify)
      : PropertySheet(std::move(caption)), record(record), new_mode(new_mode), notify_(std::move(notify)) {
    add_page(std::make_shared<ProzPage>(*this));
  }

  ProzEntry record;
  bool new_mode;

 protected:
  // Writes the record after the page took its data; a failed write keeps the sheet open.
  bool on_applied() override {
    ui::WaitCursor wait;
    ProzContainer& table = CurrentProzContainer();
    try {
      frvtools::as_com_error([&] {
        frvtools::TelvoSession session(0, ITelvo2::iid);
        auto t2 = session.as<ITelvo2>();
        vs_proz_t* answer = nullptr;
        if (new_mode) {
          if (!AnyGroup(record.valid) || !record.rnr[0]) return;
          vs_proz_t p = RecordOf(record, false);
          check_call(t2->proz_create(&p, &answer));
        } else {
          vs_proz_t p = RecordOf(record, true);
          check_call(t2->proz_set(&p, &answer));
        }
        ProzEntry written = record;
        if (answer) TakeAnswer(written, *answer);
        com::CoTaskMemFree(answer);
        session.end();
        if (new_mode) {
          table.Add(written);
          new_mode = false;  // from now on the sheet edits the code it created
        } else {
          table.Update(written);
        }
        record = written;
        LPITEMIDLIST item = MakeProzItem(record.key);
        if (notify_) notify_(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), item);
        shell::free_list(item);
      });
    } catch (const com::ComError& e) {
      frvtools::report_failure(trace_channel(), 0, e);
      return false;
    }
    return true;
  }

 private:
  Notifier notify_;
};

bool ProzPage::on_init_dialog() {
  record_ = owner_.record;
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
  try {
    frvtools::as_com_error([&] {
      frvtools::TelvoSession session(0, ITelvo2::iid);
      vs_prozinfo_t probe{};
      std::memcpy(probe.rnr.tlnrnr, code.data(), std::min<size_t>(code.size(), 4));
      probe.typ = record_.typ;
      vs_prozinfo_t* answer = nullptr;
      check_call(session.as<ITelvo2>()->proz_cand(&probe, &answer));
      const vs_prozinfo_t offered = answer ? *answer : vs_prozinfo_t{};
      com::CoTaskMemFree(answer);
      session.end();
      const Groups groups = GroupsOf(offered);
      for (const Box& b : kBoxes) {
        enable(b.id, groups[b.group]);
        set_check(b.id, groups[b.group] && record_.valid[b.group] ? 1 : 0);
      }
    });
  } catch (const com::ComError& e) {
    frvtools::report_failure(trace_channel(), 0, e);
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
  // The sheet's record holds the key and ids of an earlier write; the page gives the edits.
  ProzEntry& sheet_record = owner_.record;
  std::memcpy(sheet_record.rnr, copy.rnr, 4);
  for (const Box& b : kBoxes) sheet_record.valid[b.group] = copy.valid[b.group];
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
  ProzSheet sheet(ui::load_string(new_mode ? IDS_NEW_CAPTION : IDS_PROPERTIES_CAPTION), record, new_mode, notify);
  return sheet.do_modal(owner);
}

}  // namespace frvprocedures
