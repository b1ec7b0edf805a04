// The backup wizard (a new data version stored on the system, or the export of an offline
// system's database into a backup file), the activation wizard of a stored data version, and the
// pages they share: the choice of data types and the tidy-up of old data versions. Long steps run
// as jobs of the worker runner; the progress pages show their end.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <optional>
#include <vector>

#include "backup.h"
#include "export_file.h"
#include "names.h"
#include "frvtools/addresses.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/session.h"
#include "frvtools/sysparams.h"
#include "frvtools/system.h"
#include "frvtools/validators.h"
#include "frvtools/zip.h"
#include "platform/error_words.h"
#include <strings.h>
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "wizard_pages.h"

namespace frvbackup {

namespace com = platform::com;
namespace ui = platform::ui;
using com::ComError;
using com::S_OK;

namespace wizard {

// Template and string ids in this file are looked up in the plug-in's own resources through this
// reference.
ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }
std::string text_of(int id) { return ui::load_string(own(), id); }

// A time of 0 counts as no date and gives an empty text, where a plain conversion would show the
// first day of 1970.
std::string date_text(uint32_t t, bool short_date, bool local) {
  if (t == 0) return {};
  char text[200] = {};
  FrvGetStringFromTimet2(text, sizeof text, t, short_date, local, false);
  return text;
}

// The records are copied out by value, so the result outlives the list the system returned. A null
// list gives an empty vector, and a failed call throws before anything has to be freed.
std::vector<vs_backupinfo_t> ReadDataVersions(telvo::ITelvo* server) {
  vs_backupinfolist_t* list = nullptr;
  frvtools::check_call(server->backupinfolist_get(&list));
  std::vector<vs_backupinfo_t> out;
  for (u_int i = 0; list && i < list->vs_backupinfolist_t_len; ++i) out.push_back(list->vs_backupinfolist_t_val[i]);
  // The array goes before the list, because the pointer to it is read from the list.
  if (list) com::CoTaskMemFree(list->vs_backupinfolist_t_val);
  com::CoTaskMemFree(list);
  return out;
}

bool LabelTaken(telvo::ITelvo* server, const vs_backuplabel_t& label) {
  const auto versions = ReadDataVersions(server);
  return std::any_of(versions.begin(), versions.end(), [&](const vs_backupinfo_t& v) {
    // The whole fixed-size field is compared, not just the text up to its end, so case and the
    // bytes after the text count too.
    return std::memcmp(v.backuplabel.backuplabel, label.backuplabel, sizeof label.backuplabel) == 0;
  });
}

// With ITelvo6 the answer is fixed and no parameter is read. Otherwise the system is asked, and a
// failed call reaches the caller as a ComError.
unsigned DataVersionLimit(const frvtools::TelvoSession& session) {
  if (session.as<telvo::ITelvo6>()) return 3;
  unsigned limit = 3;
  frvtools::check_call(FrvGetTelvoSysParamEx(VS_SYSPARAM_MAX_BACKUP_NUMBER, &limit, session.telvo()));
  return limit;
}

// The connection is made sure of before the session opens, and the clean-up runs before the count,
// so only what is left after it is counted. With a limit of 3, two data versions give false and
// three give true. Errors go to the caller: the backup wizard shows them and goes on without the
// tidy-up page, the upload wizard passes them on.
bool TidyUpNeeded() {
  FrvEnsureSystemConnection();
  frvtools::TelvoSession session;
  const unsigned limit = DataVersionLimit(session);
  CleanUpBackupDirectory(session.telvo());
  const size_t count = ReadDataVersions(session.telvo()).size();
  session.end();
  return count >= limit;
}

// Below version 9 the answer is no without opening a session. Later systems give a bit mask of
// which 0x4 is tested: a mask of 6 withholds activation, a mask of 3 does not. Without ITelvo3 the
// mask stays null, which also means not withheld.
bool ActivationWithheld() {
  com::ULONG version = frvtools::telvo_version();
  if (version < 9) return false;
  frvtools::TelvoSession session;
  auto telvo3 = session.as<telvo::ITelvo3>();
  unsigned* mask = nullptr;
  if (telvo3) frvtools::check_call(telvo3->sysrestrictions_get(&mask));
  const bool withheld = mask && (*mask & 0x4);
  com::CoTaskMemFree(mask);
  session.end();
  return withheld;
}

WizardPage::WizardPage(int id, int caption, int title, int subtitle)
    : WizardStepPage(own(), id, caption, title, subtitle) {}

// ---- the choice of data types

TypePage::TypePage(unsigned enabled, bool restore, unsigned& out, int caption)
    : WizardPage(206, caption, restore ? 169 : 128, restore ? 170 : 129), enabled_(enabled), restore_(restore),
      out_(out) {}

// Bit i of `enabled_` belongs to kTypeBoxes[i]: a mask of 7 enables boxes 201, 202 and 222 and
// leaves 223 grey. The boxes start unchecked except the one for system data, and that only when it
// may be chosen.
bool TypePage::on_init_dialog() {
  WizardPage::on_init_dialog();
  if (restore_) set_text(kTypeLead, text_of(172));
  for (size_t i = 0; i < 4; ++i) {
    enable(kTypeBoxes[i], (enabled_ & (1u << i)) != 0);
    set_check(kTypeBoxes[i], 0);
  }
  if (enabled_ & kSystemData) set_check(kTypeBoxes[0], 1);
  return true;
}

// The mask is built from the boxes with the same bit order as in on_init_dialog: 201 and 222
// checked give 1 + 4 = 5. A disabled box does not count even if it is checked. `out_` is written
// only once the choice is valid, so a refused attempt leaves the earlier value.
bool TypePage::on_kill_active() {
  unsigned mask = 0;
  for (size_t i = 0; i < 4; ++i)
    if (check_state(kTypeBoxes[i]) && (enabled_ & (1u << i))) mask |= 1u << i;
  if (mask == 0) {
    ui::message_box(handle(), text_of(141), text_of(IDS_APP_TITLE), ui::MB_ICONWARNING);
    return false;
  }
  out_ = mask;
  return true;
}

// ---- the tidy-up of old data versions

TidyUpPage::TidyUpPage(int caption) : WizardPage(217, caption, 166, 167) {}

bool TidyUpPage::on_init_dialog() {
  WizardPage::on_init_dialog();
  ui::ListControl& list = *ctl(209).list;
  // One selected row at a time, so one pass through the page removes at most one data version.
  list.style.single_sel = true;
  const char* samples[] = {"Abrakadabra", "30. September 1962", "A comment of 23 letters"};
  const int titles[] = {IDS_COL_LABEL, IDS_COL_DATE, IDS_COL_COMMENT};
  for (int i = 0; i < 3; ++i) {
    ui::ListColumn c;
    c.text = text_of(titles[i]);
    // The column widths follow from sample texts measured in the list's own font, plus 16 for the
    // margins, so they fit whatever font the dialog uses.
    c.width = list.string_width(samples[i]) + 16;
    list.insert_column(i, c);
  }
  return true;
}

// The list is read again on each activation, so a user who comes back sees what the system holds
// now. Row i of the list and labels_[i] must stay the same data version, since on_wizard_next
// removes by that index. If the reading throws, neither has been touched yet and they still match.
bool TidyUpPage::on_set_active() {
  try {
    FrvEnsureSystemConnection();
    frvtools::TelvoSession session;
    std::vector<vs_backupinfo_t> versions = ReadDataVersions(session.telvo());
    session.end();
    ui::ListControl& list = *ctl(209).list;
    list.delete_all();
    labels_.clear();
    // Sorted before the rows are made, so that the rows and `labels_` get the same order. Sorting
    // the list control afterwards would make Next remove the wrong data version.
    std::sort(versions.begin(), versions.end(),
              [](const vs_backupinfo_t& a, const vs_backupinfo_t& b) { return LabelOf(a) < LabelOf(b); });
    for (const vs_backupinfo_t& v : versions) {
      ui::ListRow row;
      row.texts = {LabelOf(v), date_text(v.backupdate, true, v.offline != 0), CommentOf(v)};
      list.insert_item(list.count(), row);
      labels_.push_back(v.backuplabel);  // removed by the system's own bytes
    }
  } catch (const ComError& e) {
    FrvReportError(handle(), e);
  }
  // Runs after a failed reading as well, so Next depends on a selected row in either case.
  buttons();
  return true;
}

// Next follows the selection: whenever a row changes, the buttons are worked out again.
intptr_t TidyUpPage::on_notify(int id, const ui::NotifyBase& n) {
  if (id == 209 && n.code == ui::LVN_ITEMCHANGED) buttons();
  return 0;
}

// The removal happens here, before the wizard moves on, so that there is room when the progress
// page starts its work. An error is shown and -1 keeps the user on the page.
int TidyUpPage::on_wizard_next() {
  ui::ListControl& list = *ctl(209).list;
  try {
    frvtools::TelvoSession session;
    // The search starts at -1, before the first row, and goes on from the last hit. The rows are
    // not changed inside the loop, so the indices stay valid while data versions are removed.
    for (int i = list.next_selected(-1); i >= 0; i = list.next_selected(i)) {
      if (static_cast<size_t>(i) >= labels_.size()) continue;
      vs_backuplabel_t label = labels_[static_cast<size_t>(i)];
      frvtools::check_call(session.telvo()->backup_remove(&label));
    }
    session.end();
  } catch (const ComError& e) {
    FrvReportError(handle(), e);
    return -1;
  }
  return WizardPage::on_wizard_next();
}

void TidyUpPage::buttons() {
  const bool selected = ctl(209).list->next_selected(-1) >= 0;
  sheet()->set_wizard_buttons(selected ? ui::PSWIZB_BACK | ui::PSWIZB_NEXT : ui::PSWIZB_BACK);
}

// ---- the sheet, its welcome and completion pages, and the progress page

BackupSheet::BackupSheet(int caption) : WizardSheet(text_of(caption)) { set_wizard_pictures(own(), 209, 208); }

WelcomePage::WelcomePage(int id, int caption) : WizardTitlePage(own(), id, 107, ui::PSWIZB_NEXT, text_of(caption)) {}

CompletionPage::CompletionPage(BackupSheet& sheet, int id, int caption)
    : WizardFinishPage(sheet, own(), id, 107, text_of(caption), ui::PSWIZB_FINISH) {}

ProgressPage::ProgressPage(int id, int caption, int title, int subtitle)
    : WizardProgressStep(own(), id, caption, title, subtitle, Ferovan::ProgressCancel::StopJob) {}

// Clearing `system_` first keeps a second run from working on the system of the run before it. A
// failure of either step is shown here, and false tells the base class that the page is not ready
// for its job.
bool ProgressPage::Prepare() {
  system_ = nullptr;
  try {
    if (com::FAILED(FrvGetCurrentSystem(system_.put()))) throw ComError(com::E_FAIL);
    FrvEnsureSystemConnection();  // a logon, when it is needed, is asked here
  } catch (const ComError& e) {
    FrvReportError(handle(), e);
    return false;
  }
  return true;
}

// The system taken by Prepare becomes the current one for this thread, so calls inside the job
// such as FrvGetCurrentSystem in NameSystem find the system the wizard was opened for, whatever
// the GUI thread has current.
bool ProgressPage::Work(Ferovan::WorkerContext& w) {
  FrvSystemToken token = 0;
  if (com::FAILED(FrvPushSystem(system_.get(), &token))) throw ComError(com::E_FAIL);
  // The destructor takes the system off again however the job ends, also when Job or the check
  // below throws.
  struct Pop {
    FrvSystemToken token;
    ~Pop() { FrvPopSystem(token); }
  } pop{token};
  // No window on the job's thread: a system that went offline since the page began ends the job
  // instead of asking for a logon.
  if (system_->IsOfflineSystem() != S_OK && system_->IsConnected(1, 0) != S_OK) throw ComError(FRV_E_LOGON_CANCELLED);
  return Job(w);
}

// Both numbers change under one lock, so ShowMeasure cannot pair the completed amount of one
// answer with the total of another.
void ProgressPage::Report(uint32_t completed, uint32_t total) {
  std::lock_guard hold(measure_lock_);
  completed_ = completed;
  total_ = total;
}

void ProgressPage::ShowMeasure(int bar) {
  uint32_t completed = 0, total = 0;
  {
    // The lock is held for the copy only; the controls are set after it is released, so the worker
    // does not wait in Report for the drawing.
    std::lock_guard hold(measure_lock_);
    completed = completed_;
    total = total_;
  }
  // This also keeps the division below from a total of 0.
  if (total == 0) {
    set_range(bar, 0, 0);  // no measure yet: a busy bar
    return;
  }
  set_range(bar, 0, 100);
  // The amount is capped at the total: 30 of 120 gives 25, and 130 of 120 gives 100 instead of
  // running past the range. The double keeps the multiplication from overflowing 32 bits.
  set_pos(bar, static_cast<int>(static_cast<double>(std::min(completed, total)) / total * 100.0));
}

void ProgressPage::ShowEnd(bool failed, bool cancelled, int failed_text, int cancelled_text) {
  show(205, false);
  set_text(kStatus, "");
  if (failed)
    set_text(214, text_of(failed_text));
  else if (cancelled)
    set_text(214, text_of(cancelled_text));
  show(214, true);
}

bool WaitForSystem(telvo::ITelvo* server, bool inline_job, const std::function<bool()>& stop,
                   const std::function<void(uint32_t, uint32_t)>& report) {
  // `stop` is asked before and after the pause, so a cancel during the pause ends the loop without
  // another call to the system. False therefore means stopped and nothing else; a failed call
  // throws.
  while (!stop()) {
    WaitBeforePoll(inline_job, stop);
    if (stop()) break;
    vs_progressinfo_t* progress = nullptr;
    frvtools::check_call(server->backup_get_progressinfo(&progress));
    // Worked out before the record is freed. 40 of 100 goes on, 100 of 100 is the end, and so is 0
    // of 0. A null record counts as no answer yet, and the loop asks again.
    const bool finished = progress && progress->total <= progress->completed;
    if (progress && report) report(progress->completed, progress->total);
    com::CoTaskMemFree(progress);
    if (finished) return true;
  }
  return false;
}

}  // namespace wizard

namespace {

using namespace wizard;

// What the backup wizard's pages share.
struct BackupState {
  // Set before the first page is made, because the pages' constructors take their caption from it.
  bool offline = false;
  // Filled step by step: RunBackupWizard enters the creator, TypePage the types and BakLabelPage
  // the label and comment. The job on the progress page reads it, so the pages before it must have
  // been left first.
  vs_backupinfo_t info{};
  std::string file;
  bool failed = false, cancelled = false;
  int caption() const { return offline ? 148 : 142; }
};

class BakWelcomePage final : public WelcomePage {
 public:
  explicit BakWelcomePage(BackupState& s) : WelcomePage(216, s.caption()), s_(s) {}
  bool on_init_dialog() override {
    WelcomePage::on_init_dialog();
    if (s_.offline) {
      set_text(107, text_of(150));
      set_text(206, text_of(151));
    }
    return true;
  }

 private:
  BackupState& s_;
};

class BakPathPage final : public Ferovan::WizardFileStep {
 public:
  explicit BakPathPage(BackupState& s) : WizardFileStep(own(), 215, s.caption(), 140, 146, 212, 207, s.file), s_(s) {}

 protected:
  std::optional<ui::FileDialogRequest> BrowseRequest() override {
    char filter[200] = {};
    if (com::FAILED(FrvGetQybFilter(filter, sizeof filter))) return std::nullopt;
    ui::FileDialogRequest request;
    request.owner = handle();
    request.save = true;
    request.filters = {{filter, "*.qyb"}};
    request.default_ext = "qyb";
    request.overwrite_prompt = true;
    return request;
  }
  // The picked path is remembered because the file dialog has already asked about overwriting. The
  // exchange below compares with it, ignoring case, and passes a different flag for a path that
  // was typed.
  void Picked(const std::string& file) override {
    browsed_ = file;
    WizardFileStep::Picked(file);
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    if (!dx.saving()) return;
    std::string path = FileName();
    const size_t slash = path.find_last_of('/');
    // Only the part after the last slash is searched for a dot, so a dot in a folder's name does
    // not count: "/data/v1.2/branch" becomes "/data/v1.2/branch.qyb", while "/data/branch.old"
    // stays as it is.
    if (path.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) path += ".qyb";
    dx.prepare(212);
    FRV_DDV_Path(&dx, path, false, ::strcasecmp(path.c_str(), browsed_.c_str()) != 0, true);
    s_.file = path;
  }

 private:
  BackupState& s_;
  std::string browsed_;
};

class BakLabelPage final : public WizardPage {
 public:
  explicit BakLabelPage(BackupState& s) : WizardPage(207, s.caption(), 106, 107), s_(s) {}
  bool on_init_dialog() override {
    WizardPage::on_init_dialog();
    if (s_.offline) {
      set_text(207, text_of(152));
      set_text(208, text_of(153));
    }
    return true;
  }
  bool on_set_active() override {
    // The buttons belong to the sheet and are shared by its pages, so they are set on each
    // activation; the page shown before may have left others.
    sheet()->set_wizard_buttons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    return true;
  }
  // Runs in both directions. On loading, the controls are filled from the record and the function
  // ends. On saving, the checks follow, and the record is written only at the end, when label and
  // comment have both been through them.
  void do_data_exchange(ui::DataExchange& dx) override {
    std::string comment = CommentOf(s_.info), label = LabelOf(s_.info);
    dx.text(213, comment);
    dx.text(212, label);
    if (!dx.saving()) return;
    dx.prepare(212);
    FRV_DDV_RecordText(&dx, label, sizeof s_.info.backuplabel.backuplabel);
    FRV_DDV_backuplabel(&dx, label, false, !s_.offline);
    // The label names the data version's folder on the system: it is refused in words here
    // rather than by the system's bare refusal once the save has begun.
    if (!IsFolderLabel(label)) {
      std::string text = text_of(IDS_BAD_LABEL);
      if (const size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, label);
      ui::message_box(dx.window().handle(), text, "", ui::MB_OK | ui::MB_ICONWARNING);
      dx.fail();
    }
    dx.prepare(213);
    FRV_DDV_RecordText(&dx, comment, sizeof s_.info.backupcomment.backupcomment);
    FRV_DDV_backupcomment(&dx, comment, true);
    // Both were checked to fit whole in the system's text.
    frvtools::put_record_text(s_.info.backuplabel.backuplabel, label);
    frvtools::put_record_text(s_.info.backupcomment.backupcomment, comment);
  }

 private:
  BackupState& s_;
};

// Removes a folder of the PC with everything in it when the scope ends.
struct TempFolder {
  std::string path;
  ~TempFolder() {
    // An empty path means that there is no folder to remove.
    if (!path.empty()) FrvRemoveDirectory(path.c_str());
  }
};

class BakProgressPage final : public ProgressPage {
 public:
  explicit BakProgressPage(BackupState& s) : ProgressPage(210, s.caption(), 111, 112), s_(s) {}
  bool on_init_dialog() override {
    ProgressPage::on_init_dialog();
    if (s_.offline) {
      set_text(kStatus, text_of(154));
      set_text(214, text_of(155));
    }
    return true;
  }

 protected:
  bool on_set_active() override {
    // The state is reset only between runs. Coming back to the page while its job runs must not
    // clear the measure or the flag the worker is writing. The reset comes before the base class's
    // on_set_active, so a job begun from there finds it done.
    if (!JobRunning()) {
      Report(0, 0);
      stopped_ = false;
      broken_off_ = text_of(240);  // the job reads no resources
    }
    ShowMeasure(205);
    return ProgressPage::on_set_active();
  }
  // Both jobs return true for a cancel as well as for a good end; `stopped_` tells the two apart,
  // and Ended hands it to the completion page.
  bool Job(Ferovan::WorkerContext& w) override { return s_.offline ? Export(w) : Backup(w); }
  void ShowProgress() override { ShowMeasure(205); }
  // A Cancel counts when the job stopped for it; one after the system had finished comes too late.
  unsigned Ended(bool failed) override {
    s_.failed = failed;
    s_.cancelled = stopped_;
    ShowEnd(s_.failed, s_.cancelled, 108, 139);
    return ui::PSWIZB_NEXT;
  }

 private:
  // A new data version on the system; after a cancel the system is asked to stop at the next
  // poll, and the run ends as cancelled. A failure once the system has begun is told as what it
  // means to the technician, the connection's or the system's own words after it.
  bool Backup(Ferovan::WorkerContext& w) {
    try {
      return BackupOnSystem(w);
    } catch (const ComError& e) {
      // While `begun_` is false the system has not taken the backup, so the error goes on with its
      // own words alone.
      if (!begun_) throw;
      FrvError(e.error(), (broken_off_ + ErrorText(e)).c_str());
      // Rethrows the same exception, so its error code is kept while the longer text is the one
      // recorded.
      throw;
    }
  }
  bool BackupOnSystem(Ferovan::WorkerContext& w) {
    // Reset before the session is opened. Otherwise a connection that fails on a second run would
    // be told as a backup broken off halfway.
    begun_ = false;
    frvtools::TelvoSession session(120000);
    vs_backuplabel_t label = s_.info.backuplabel;
    vs_backupcomment_t comment = s_.info.backupcomment;
    vs_userinfo_t creator = s_.info.creator;
    vs_backupinfo_t* made = nullptr;
    frvtools::check_call(session.telvo()->backup_create(s_.info.backuptype, &label, &comment, &creator, &made));
    // The returned record is not needed; it is freed at once, before the wait that may throw.
    com::CoTaskMemFree(made);
    begun_ = true;
    // WaitForSystem gives false only when it was told to stop, so its negation is the cancel. If
    // the system reports its end before the request is seen, the run counts as completed.
    stopped_ = !WaitForSystem(
        session.telvo(), InlineJob(), [&w] { return w.CancelRequested(); },
        [this](uint32_t completed, uint32_t total) { Report(completed, total); });
    if (stopped_) {
      // Stopping the backup needs ITelvo3. Without it the run ends as failed and not as cancelled,
      // since the system goes on with the backup.
      auto telvo3 = session.as<telvo::ITelvo3>();
      if (!telvo3) throw ComError(com::E_NOINTERFACE);
      frvtools::check_call(telvo3->backup_cancel());
    }
    session.end();
    return true;
  }

  // The offline database into the backup file: dumped into a work folder, packed there, and the
  // archive written onto the chosen file a piece at a time (export_file.h), so that a Cancel
  // stops it at the next piece and leaves that file as it was. A Cancel after the last piece
  // comes too late: the file is written, and the page says so.
  bool Export(Ferovan::WorkerContext& w) {
    // A work folder that cannot be made fails the run at once, in its own words.
    const auto no_work_folder = [&](int error) {
      w.Error(FailureText(4102, "", error), text_of(IDS_APP_TITLE));
      return false;
    };
    char folder[260] = {};
    // Cleared so that an error number left by some earlier call is not given as the reason. If it
    // is still 0 after a failure, FailureText uses EIO.
    errno = 0;
    if (com::FAILED(FrvCreateTempDirectory(folder))) return no_work_folder(errno);
    // Made as soon as the folder exists, so that each return and each exception from here on
    // removes the dump and the packed archive.
    TempFolder temp{folder};
    com::ComPtr<com::IUnknown> object;
    HRESULT hr = com::CoCreateInstance(FrvGetBestTelvoDatabaseCLSID(), nullptr, com::CLSCTX_ALL, com::IUnknown::iid,
                                       object.put_void());
    if (com::FAILED(hr)) throw FrvComError::from_thread(hr);
    com::ComPtr<telvo::ITelvoDatabase> database = object.as<telvo::ITelvoDatabase>();
    com::ComPtr<telvo::ITelvoInit> init = database ? database.as<telvo::ITelvoInit>() : nullptr;
    if (!database || !init) return false;
    std::string path;
    if (com::FAILED(FrvGetDatabasePath(path))) return false;
    // The object has to know the database before CreateBackup can read it, so the path comes
    // first.
    frvtools::check_call(init->SetDatabasePath(com::utf8_to_utf16(path).c_str()));
    // The dump gets a subfolder of its own. The archive is written beside it and so is not among
    // the files listed for packing.
    const std::string work = std::string(folder) + "/data";
    // Mode 0700 keeps the dumped database closed to other users of the PC.
    if (::mkdir(work.c_str(), 0700) != 0) return no_work_folder(errno);
    vs_backuplabel_t label = s_.info.backuplabel;
    vs_backupcomment_t comment = s_.info.backupcomment;
    vs_userinfo_t creator = s_.info.creator;
    frvtools::check_call(
        database->CreateBackup(com::utf8_to_utf16(work).c_str(), s_.info.backuptype, &label, &comment, &creator));
    // CreateBackup has to come first, because the lines are appended to the description in its
    // folder, and packing has to come later so that the archive contains them.
    if (!NameSystem(work + "/backup.ini")) {
      w.Error(text_of(168), text_of(IDS_APP_TITLE));
      return false;
    }
    // Nothing has been written to the chosen file yet, so a cancel here only leaves the work
    // folder, which `temp` removes.
    if (w.CancelRequested()) {
      stopped_ = true;
      return true;
    }
    std::vector<std::string> names;
    // If the folder cannot be opened `names` stays empty, and the check before packing turns that
    // into a failure.
    if (DIR* d = ::opendir(work.c_str())) {
      while (const dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
      ::closedir(d);
    }
    // The pointers lead into the strings of `names`, so they are collected only after that vector
    // is complete; adding a name later could move the strings and leave them dangling.
    std::vector<const char*> ptrs;
    for (const std::string& n : names) ptrs.push_back(n.c_str());
    const std::string packed = std::string(folder) + "/export.qyb";
    if (names.empty() ||
        com::FAILED(FrvZip(packed.c_str(), work.c_str(), static_cast<int>(ptrs.size()), ptrs.data()))) {
      w.Error(text_of(168), text_of(IDS_APP_TITLE));
      return false;
    }
    int error = 0;
    const WriteEnd end = WriteInPieces(
        packed, s_.file, [&w] { return w.CancelRequested(); },
        [this](uint64_t written, uint64_t total) {
          // Sizes are 64 bits wide but Report takes 32, so the progress is passed as thousandths:
          // 1,500,000 of 6,000,000 bytes becomes 250 of 1000, which the bar shows as 25. An empty
          // file is divided by 1 instead of 0.
          Report(static_cast<uint32_t>(written * 1000 / std::max<uint64_t>(total, 1)), 1000);
        },
        &error);
    if (end == WriteEnd::Failed) {
      w.Error(FailureText(4101, s_.file, error), text_of(IDS_APP_TITLE));
      return false;
    }
    // A stop and a complete write both return true; only this flag separates them.
    stopped_ = end == WriteEnd::Stopped;
    return true;
  }

  // The words of a failed step: string `id` with the file for "%1" and the reason for "%2" (or,
  // without a file, for "%1"), in the window's language.
  static std::string FailureText(int id, const std::string& file, int error) {
    const std::string reason = platform::error_reason(error ? error : EIO, static_cast<platform::Language>(ui::language()),
                                                      platform::FileUse::Write);
    std::string text = text_of(id);
    const auto put = [&](const char* mark, const std::string& insert) {
      if (const size_t at = text.find(mark); at != std::string::npos) text.replace(at, 2, insert);
    };
    if (file.empty()) {
      put("%1", reason);
    } else {
      // The reason goes in before the file name. In the other order a file called "a%2.qyb" would
      // bring its own "%2" into the text, and the reason could land inside the name.
      put("%2", reason);
      put("%1", file);
    }
    return text;
  }

  // Adds the offline system's country, language and starting number to the description, so that
  // a system made from the export keeps them.
  static bool NameSystem(const std::string& ini) {
    com::ComPtr<systems::ISystem> system;
    systems::SYSTEMINFO info{};
    if (com::FAILED(FrvGetCurrentSystem(system.put())) || !system || com::FAILED(system->GetSystemInfo(&info)))
      return false;
    // A system that is not offline has no such values to add, which is no failure.
    if (info.conntype != systems::CONNTYPE_OFFLINE) return true;
    std::string base;
    // Copies the leading digits and ends at the first other character, the terminating zero
    // included. The number stays text, so leading zeros are kept: "0301" remains "0301".
    for (char16_t c : info.offlineparam.szBaseNum) {
      if (c < '0' || c > '9') break;
      base += static_cast<char>(c);
    }
    const std::string keys = "country=" + std::to_string(info.offlineparam.uCountry) +
                             "\nlanguage=" + std::to_string(info.offlineparam.uLanguage) + "\nbasecallnum=" + base + "\n";
    // Opened for appending, so that what the dump wrote to the description stays.
    FILE* f = std::fopen(ini.c_str(), "ab");
    if (!f) return false;
    const bool written = std::fwrite(keys.data(), 1, keys.size(), f) == keys.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, because buffered data may fail to reach the disk only then.
    return std::fclose(f) == 0 && written;
  }

  BackupState& s_;
  bool stopped_ = false;  // written by the job, read once it has ended
  bool begun_ = false;    // the system took the backup (written and read by the job)
  // Text 240, loaded on the GUI thread before the job starts and read by the worker in Backup.
  std::string broken_off_;
};

class BakCompletionPage final : public CompletionPage {
 public:
  BakCompletionPage(BackupSheet& sheet, BackupState& s) : CompletionPage(sheet, 119, s.caption()), s_(s) {}
  // A failure and a cancel share one text here, the progress page having told them apart already.
  // After a good online backup the template's own text stays.
  bool on_set_active() override {
    if (s_.failed || s_.cancelled) set_text(204, text_of(s_.offline ? 149 : 136));
    else if (s_.offline) set_text(204, text_of(156));
    return CompletionPage::on_set_active();
  }

 private:
  BackupState& s_;
};

// The result is a mask for TypePage: version 6 gives 3 (boxes 201 and 202), version 7 to 14 gives
// 7, and from 15 on all four are offered. If the version cannot be read, the smallest online set
// is used and the wizard still opens.
unsigned AvailableTypes(bool offline) {
  if (offline) return kSystemData;
  try {
    com::ULONG version = frvtools::telvo_version();
    return version < 7 ? 3u : version < 15 ? 7u : 15u;
  } catch (const ComError&) {
    return 3;
  }
}

// ---- the activation wizard

struct RestoreState {
  vs_backupinfo_t version{};
  // Written by TypePage through a reference when the user leaves it, and read by the job.
  unsigned mask = 0;
  bool failed = false, cancelled = false, restart = false;
};

class RestProgressPage final : public ProgressPage {
 public:
  explicit RestProgressPage(RestoreState& s) : ProgressPage(210, 171, 179, 180), s_(s) {}
  bool on_init_dialog() override {
    ProgressPage::on_init_dialog();
    set_text(kStatus, text_of(176));
    set_text(214, text_of(177));
    return true;
  }

 protected:
  // A cancel only stops the waiting: the system goes on with the activation.
  bool Job(Ferovan::WorkerContext& w) override {
    frvtools::TelvoSession session;
    vs_backuplabel_t label = s_.version.backuplabel;
    // The mask holds only types that the data version contains, since TypePage drops boxes that
    // RunRestoreWizard did not enable.
    frvtools::check_call(session.telvo()->backup_restore(&label, s_.mask));
    stopped_ = !WaitForSystem(
        session.telvo(), InlineJob(), [&w] { return w.CancelRequested(); },
        [this](uint32_t completed, uint32_t total) { Report(completed, total); });
    session.end();
    return true;
  }
  bool on_set_active() override {
    // As on the backup's progress page, a running job keeps its measure and its flag.
    if (!JobRunning()) {
      Report(0, 0);
      stopped_ = false;
    }
    ShowMeasure(205);
    return ProgressPage::on_set_active();
  }
  void ShowProgress() override { ShowMeasure(205); }
  unsigned Ended(bool failed) override {
    s_.failed = failed;
    s_.cancelled = stopped_;
    ShowEnd(s_.failed, s_.cancelled, 175, 178);
    return ui::PSWIZB_NEXT;
  }

 private:
  RestoreState& s_;
  bool stopped_ = false;  // written by the job, read once it has ended
};

class RestCompletionPage final : public CompletionPage {
 public:
  RestCompletionPage(BackupSheet& sheet, RestoreState& s) : CompletionPage(sheet, 220, 171), s_(s) {}
  bool on_set_active() override {
    // A cancel has a text of its own because the activation goes on in the system. Box 211 is
    // offered only after an activation that was waited for to its end.
    if (s_.failed) set_text(204, text_of(174));
    else if (s_.cancelled) set_text(204, text_of(221));
    show(211, !(s_.failed || s_.cancelled));
    return CompletionPage::on_set_active();
  }
  bool on_wizard_finish() override {
    // The run's end is checked again along with the box, so a hidden box cannot ask for a restart.
    s_.restart = !(s_.failed || s_.cancelled) && check_state(211) != 0;
    return CompletionPage::on_wizard_finish();
  }

 private:
  RestoreState& s_;
};

}  // namespace

WizardOutcome RunBackupWizard(ui::Handle owner, const std::string& file, com::IUnknown* folder) {
  ui::ModuleScope scope(module_resources());
  // Declared before the sheet and so destroyed after it: the sheet's pages hold references into
  // this state.
  BackupState state;
  state.offline = FrvIsOffline();
  state.file = file;
  BackupSheet sheet(state.caption());
  sheet.Hold(folder);
  bool tidy_up = false;
  if (!state.offline) {
    try {
      // A failed check does not stop the wizard; the error is shown and the tidy-up page is left
      // out.
      tidy_up = TidyUpNeeded();
    } catch (const ComError& e) {
      FrvReportError(0, e);
    }
  }
  FrvMakeUserInfo(state.info.creator);
  const unsigned types = AvailableTypes(state.offline);
  sheet.add_page(ui::make_page_handle(std::make_unique<BakWelcomePage>(state), {}));
  if (tidy_up) sheet.add_page(ui::make_page_handle(std::make_unique<TidyUpPage>(142), {}));
  // The path page is needed only for an export whose caller named no file. Online the data version
  // is stored on the system and there is no path to ask for.
  if (state.offline && file.empty()) sheet.add_page(ui::make_page_handle(std::make_unique<BakPathPage>(state), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<TypePage>(types, false, state.info.backuptype, 142), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<BakLabelPage>(state), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<BakProgressPage>(state), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<BakCompletionPage>(sheet, state), {}));
  WizardOutcome out;
  // Run returns when the sheet has closed, so the results the pages left in `state` are read only
  // after it.
  out.finished = sheet.Run(owner) == S_OK;
  out.failed = state.failed;
  out.cancelled = state.cancelled;
  return out;
}

WizardOutcome RunRestoreWizard(ui::Handle owner, const vs_backupinfo_t& version) {
  ui::ModuleScope scope(module_resources());
  // Another release's data version is refused before the wizard changes anything.
  if (const auto refused = OtherReleaseText(version, IDS_OTHER_RELEASE_ACTIVATE, LabelOf(version))) {
    ui::message_box(owner, *refused, text_of(IDS_APP_TITLE), ui::MB_ICONERROR);
    return WizardOutcome{};
  }
  RestoreState state;
  state.version = version;
  // Only types the data version contains can be chosen, and offline only system data among them. A
  // backuptype of 5 enables boxes 201 and 222.
  const unsigned enabled = FrvIsOffline() ? (version.backuptype & kSystemData) : version.backuptype;
  BackupSheet sheet(171);
  sheet.add_page(ui::make_page_handle(std::make_unique<WelcomePage>(219, 171), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<TypePage>(enabled, true, state.mask, 171), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<RestProgressPage>(state), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<RestCompletionPage>(sheet, state), {}));
  WizardOutcome out;
  out.finished = sheet.Run(owner) == S_OK;
  out.failed = state.failed;
  out.cancelled = state.cancelled;
  // The choice to restart counts only if the wizard was ended with Finish.
  out.restart = out.finished && state.restart;
  return out;
}

// ---- the wizard class

CBackupWizard::~CBackupWizard() {
  auto call = EnterCall();
  owner_.SetSite(nullptr);
}

HRESULT CBackupWizard::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup({com::qi_entry<Ferovan::IFrvBackupWizard>(this), com::qi_entry<Ferovan::IFrvDialog>(this)}, riid,
                        ppv);
}

HRESULT CBackupWizard::create(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  // The result is cleared first, so that a refused aggregation also leaves the caller a null
  // pointer.
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return create_instance(nullptr, riid, ppv);
}

HRESULT CBackupWizard::DoModal(Ferovan::HWND parent) {
  auto call = EnterCall();
  const Ferovan::DialogErrors errors{.shown = true, .owner = parent};
  return Ferovan::RunDialog(
      module_resources(), [&] {
        const WizardOutcome out = RunBackupWizard(parent, file_, owner_.get());
        // Failure is tested first, because the user can press Finish after a failed run too. A
        // cancelled run, or a wizard closed early, gives S_FALSE, and S_OK is left for a run that
        // did its work.
        if (out.failed) return com::E_FAIL;
        return out.finished && !out.cancelled ? S_OK : com::S_FALSE;
      },
      errors);
}

HRESULT CBackupWizard::SetOwner(com::IUnknown* owner) {
  auto call = EnterCall();
  return owner_.SetSite(owner);
}

HRESULT CBackupWizard::SetFileName(const char* name) {
  // Null is taken as no name; an export then asks for the path on a page of its own.
  file_ = name ? name : "";
  return S_OK;
}

}  // namespace frvbackup
