// The upload wizard: a backup file of the PC becomes a stored data version on the telephone
// system (with the free-space check, and the prepared folder removed again after a failure or a
// cancel), and is activated there when the user asked for it.
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <optional>

#include "backup.h"
#include "frvtools/addresses.h"
#include "frvtools/description_files.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "frvtools/transfer.h"
#include "frvtools/zip.h"
#include "frvtools/zip_transfer.h"
#include "names.h"
#include "ui/host.h"
#include "wizard_pages.h"

namespace frvbackup {

namespace com = platform::com;
namespace ui = platform::ui;
using com::ComError;
using com::S_OK;

namespace {

using namespace wizard;

constexpr uint32_t kActivating = 0xFFFFFFFFu;

std::string replaced(std::string text, const std::string& insert) {
  size_t at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, insert);
  return text;
}

struct UploadState {
  vs_backupinfo_t info{};
  std::string file;
  bool activate = true, withheld = false;
  bool failed = false, cancelled = false, restart = false;
};

class InstWelcomePage final : public WelcomePage {
 public:
  explicit InstWelcomePage(UploadState& s) : WelcomePage(214, 114), s_(s) {}
  bool on_init_dialog() override {
    WelcomePage::on_init_dialog();
    if (s_.withheld) enable(202, false);
    return true;
  }
  bool on_set_active() override {
    set_check(202, s_.activate ? 1 : 0);
    set_check(203, s_.activate ? 0 : 1);
    return WelcomePage::on_set_active();
  }
  int on_wizard_next() override {
    s_.activate = check_state(202) != 0;
    return WelcomePage::on_wizard_next();
  }

 private:
  UploadState& s_;
};

class InstPathPage final : public Ferovan::WizardFileStep {
 public:
  explicit InstPathPage(UploadState& s) : WizardFileStep(own(), 212, 114, 110, 113, 212, 207, s.file), s_(s) {}

 protected:
  std::optional<ui::FileDialogRequest> BrowseRequest() override {
    char filter[200] = {};
    FrvGetQybFilter(filter, sizeof filter);
    ui::FileDialogRequest request;
    request.owner = handle();
    request.filters = {{filter, "*.qyb"}};
    request.default_ext = "qyb";
    request.must_exist = request.path_must_exist = true;
    return request;
  }
  int on_wizard_next() override {
    const std::string file = FileName();
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
      ui::message_box(handle(), replaced(text_of(119), file), text_of(IDS_APP_TITLE), ui::MB_ICONERROR);
      return -1;
    }
    vs_backupinfo_t info{};
    if (FrvParseBackupIni(file.c_str(), &info) != S_OK) {
      ui::message_box(handle(), replaced(text_of(121), file), text_of(IDS_APP_TITLE), ui::MB_ICONERROR);
      return -1;
    }
    if (!IsFolderLabel(LabelOf(info))) {
      ui::message_box(handle(), replaced(text_of(IDS_BAD_LABEL), LabelOf(info)), text_of(IDS_APP_TITLE),
                      ui::MB_ICONERROR);
      return -1;
    }
    try {
      FrvEnsureSystemConnection();
      // Another release's data cannot be activated: refused here, before anything is sent.
      if (s_.activate && (info.backuptype & kSystemData))
        if (const auto refused = OtherReleaseText(info, IDS_OTHER_RELEASE_UPLOAD, file)) {
          ui::message_box(handle(), *refused, text_of(IDS_APP_TITLE), ui::MB_ICONERROR);
          return -1;
        }
      frvtools::TelvoSession session;
      if (LabelTaken(session.telvo(), info.backuplabel)) {
        ui::message_box(handle(), text_of(144), text_of(IDS_APP_TITLE), ui::MB_ICONWARNING);
        return -1;
      }
      session.end();
    } catch (const ComError& e) {
      FrvReportError(0, e);
      return -1;
    }
    s_.info = info;
    s_.file = file;
    return WizardFileStep::on_wizard_next();
  }

 private:
  UploadState& s_;
};

class InstInfoPage final : public WizardPage {
 public:
  explicit InstInfoPage(UploadState& s) : WizardPage(209, 114, 117, 118), s_(s) {}
  bool on_set_active() override {
    sheet()->set_wizard_buttons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    set_text(206, date_text(s_.info.backupdate, false, s_.info.offline != 0));
    set_text(212, LabelOf(s_.info));
    set_text(213, CommentOf(s_.info));
    set_text(214, CustomerText(RecordText(s_.info.customername.customername),
                               RecordText(s_.info.customernumber.customernumber)));
    set_text(215, ReleaseOf(s_.info));
    return true;
  }

 private:
  UploadState& s_;
};

class InstProgressPage final : public ProgressPage {
 public:
  explicit InstProgressPage(UploadState& s) : ProgressPage(213, 114, 115, 116), s_(s) {}
  bool on_init_dialog() override {
    ProgressPage::on_init_dialog();
    set_range(205, 0, 0);  // the busy bar over the page until the end
    set_range(208, 0, 100);
    return true;
  }

 protected:
  bool Job(Ferovan::WorkerContext& w) override {
    stopped_ = false;
    uint32_t size = 0;
    if (com::FAILED(FrvCalcZipSize(s_.file.c_str(), &size))) return false;
    sink_->Set(0, size);
    frvtools::TelvoSession session;
    CleanUpBackupDirectory(session.telvo());
    vs_backuplabel_t label = s_.info.backuplabel;
    vs_path_t* prepared = nullptr;
    frvtools::check_call(session.telvo()->backup_prepare_upload(&label, &prepared));
    const vs_path_t folder = *prepared;
    com::CoTaskMemFree(prepared);
    HRESULT hr = S_OK;
    if (!EnoughSpace(folder, size)) {
      w.Error(text_of(IDS_NO_SPACE), text_of(IDS_APP_TITLE));
      hr = com::E_FAIL;
    } else {
      // The transfer's Retry/Cancel box is asked through the GUI thread.
      FrvTransferAskerScope ask(
          [&w](const std::string& t, const std::string& caption, unsigned style) { return w.Ask(t, caption, style); });
      hr = FrvZipUpload(s_.file.c_str(), &folder, session.telvo(), sink_.get());
      // S_FALSE: the transfer was stopped, by Cancel on the page or in its Retry/Cancel box; the
      // run ends as interrupted either way, never as a completed upload. A Cancel after the last
      // block, before this point, still takes the sent version away again.
      if (hr == S_OK && sink_->Cancelled()) hr = com::S_FALSE;
      if (hr == com::S_FALSE) sink_->Cancel();
    }
    // Decided here, once: a Cancel after this point comes too late for the transfer.
    stopped_ = hr == com::S_FALSE;
    if (hr == S_OK && s_.activate && (s_.info.backuptype & kSystemData)) {
      const std::string status = text_of(163);
      sink_->Set(kActivating, kActivating, &status);
      frvtools::check_call(session.telvo()->backup_restore(&label, s_.info.backuptype & ~kChargeData));
      // A Cancel only stops the waiting: the system goes on with the activation.
      if (!WaitForSystem(session.telvo(), InlineJob(), [this] { return sink_->Cancelled(); })) stopped_ = true;
    } else if (hr != S_OK) {
      // The partly sent data version goes again.
      frvtools::check_call(session.telvo()->fsitem_remove(folder.path));
    }
    session.end();
    return !com::FAILED(hr);
  }
  void ShowProgress() override {
    // The upload reports to the sink on the worker, the page reads it on its timer.
    auto [current, total, text] = sink_->Take();
    if (total == kActivating)
      show(208, false);
    else if (total)
      set_pos(208, static_cast<int>(static_cast<double>(current) / total * 100));
    if (text) set_text(1833, *text);
  }
  void OnStop() override { sink_->Cancel(); }
  unsigned Ended(bool failed) override {
    s_.failed = failed;
    s_.cancelled = stopped_;
    set_text(1833, "");
    if (failed) set_text(214, text_of(133));
    else if (s_.cancelled)
      set_text(214, text_of(137));
    show(214, true);
    ShowProgress();  // what the transfer reported last stays on the page, the bar where it came
    show(208, true);
    if (!failed && !s_.cancelled) set_pos(208, 100);
    return ui::PSWIZB_NEXT;
  }

 private:
  UploadState& s_;
  com::ComPtr<Ferovan::WizardProgressSink> sink_ = Ferovan::WizardProgressSink::Make();
  bool stopped_ = false;  // written by the job, read once it has ended
};

class InstCompletionPage final : public CompletionPage {
 public:
  InstCompletionPage(BackupSheet& sheet, UploadState& s) : CompletionPage(sheet, 211, 114), s_(s) {}
  bool on_set_active() override {
    if (s_.failed || s_.cancelled) {
      set_text(204, text_of(135));
      show(211, false);
    } else if (s_.activate) {
      show(211, true);
      set_check(211, s_.restart ? 1 : 0);
    } else {
      set_text(204, text_of(138));
      show(211, false);
    }
    return CompletionPage::on_set_active();
  }
  bool on_wizard_finish() override {
    s_.restart = !(s_.failed || s_.cancelled) && s_.activate && check_state(211) != 0;
    return CompletionPage::on_wizard_finish();
  }

 private:
  UploadState& s_;
};

}  // namespace

WizardOutcome RunUploadWizard(ui::Handle owner, const std::string& file, com::IUnknown* folder) {
  ui::ModuleScope scope(module_resources());
  BackupSheet sheet(114);
  sheet.Hold(folder);
  UploadState state;
  state.file = file;
  // Errors here reach the caller: without the system there is no wizard.
  state.withheld = ActivationWithheld();
  if (state.withheld) state.activate = false;
  const bool tidy_up = TidyUpNeeded();
  sheet.add_page(ui::make_page_handle(std::make_unique<InstWelcomePage>(state), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<InstPathPage>(state), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<InstInfoPage>(state), {}));
  if (tidy_up) sheet.add_page(ui::make_page_handle(std::make_unique<TidyUpPage>(114), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<InstProgressPage>(state), {}));
  sheet.add_page(ui::make_page_handle(std::make_unique<InstCompletionPage>(sheet, state), {}));
  WizardOutcome out;
  out.finished = sheet.Run(owner) == S_OK;
  out.failed = state.failed;
  out.cancelled = state.cancelled;
  out.restart = out.finished && state.restart;
  return out;
}

}  // namespace frvbackup
