// Wizards: a sheet of steps with Back, Next and Finish whose one write, the creation, happens on
// Finish and only once.
//
// Page flow: each step offers Back and Next (the welcome page Next only, the completion page Back
// and Finish); a step whose Next or Finish is refused keeps its page, with what the user entered.
// Finish runs the wizard's Create once: a refused creation (false, or a service error, which is
// shown over the wizard) keeps the completion page so that the user can go back, mend and finish
// again; a creation that went through is never run a second time in the same run, whatever
// happens after it. A wizard whose creation writes in several steps may instead end on a refused
// Finish (FailedFinish::EndWizard), and one that finds it cannot go on shows its fatal-error
// page in place of the current one. DoModal answers S_OK once Finish created, S_FALSE otherwise.
//
// Steps: a step page has the caption and header strings of its module (WizardStepPage); a step
// that asks for a file offers Next only with a name (WizardFileStep); a step whose work is long
// (a transfer, a backup, an import) runs it as a job of the worker runner while it is shown
// (WizardProgressStep), with the buttons off until it has ended and Cancel as the step allows.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "ferovan/dialog_class.h"
#include "ferovan/worker.h"
#include "frvbase/error.h"
#include "frvtools/closing.h"
#include "frvtools/report.h"
#include "frvtools/transfer.h"
#include "platform/com/runtime.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"
#include "ui/types.h"

namespace Ferovan {

// What a refused Finish does.
enum class FailedFinish {
  KeepPage,   // keep the completion page: the user can go back, mend and finish again
  EndWizard,  // end the wizard (cancelled): what went wrong cannot be mended in it
};

class WizardSheet : public platform::ui::PropertySheet {
 public:
  explicit WizardSheet(std::string caption, FailedFinish failed = FailedFinish::KeepPage)
      : PropertySheet(std::move(caption), true), failed_(failed) {}

  // Runs the wizard over `owner` from its start page: S_OK once Finish created, else S_FALSE.
  platform::com::HRESULT Run(platform::ui::Handle owner = 0) {
    created_ = false;
    return WizardAnswer(do_modal(owner));
  }

  // The creation, once per run: true when it went through now or before.
  bool CreateOnce() {
    if (created_) return true;
    try {
      created_ = Create();
    } catch (const platform::com::ComError& e) {
      FrvReportError(handle(), e);
      created_ = false;
    }
    return created_;
  }
  bool created() const { return created_; }

  // The Finish of the completion page: CreateOnce, and on a refusal what the wizard's
  // FailedFinish says, unless the creation put the fatal-error page in place (that page stays).
  bool FinishOnce() {
    if (CreateOnce()) return true;
    if (!fatal_ && failed_ == FailedFinish::EndWizard) end_sheet(platform::ui::IDCANCEL);
    return false;
  }

  // Shows `page`, the fatal-error page, in place of the current one; the wizard then offers
  // only Cancel there.
  void ShowFatalPage(platform::ui::PageHandle page) {
    fatal_ = true;
    add_page(std::move(page));
    select_page(page_count() - 1);
  }
  bool fatal() const { return fatal_; }

  // Keeps `object` (the folder the wizard was opened from; may be null) alive while the wizard
  // lives.
  void Hold(platform::com::IUnknown* object) {
    if (object) object->AddRef();
    held_ = platform::com::ComPtr<platform::com::IUnknown>::attach(object);
  }

 protected:
  // The wizard's one write. False, or a thrown service error, refuses the Finish.
  virtual bool Create() = 0;

 private:
  FailedFinish failed_;
  bool created_ = false;
  bool fatal_ = false;
  platform::com::ComPtr<platform::com::IUnknown> held_;
};

// The body of a module's install entry point (the install verb of its files): the user logs on
// to a system, `run` shows the wizard there and answers whether the system is to restart, and
// then the program closes. What fails is shown over `window`, so that a wizard that did not
// start has a reason on the screen.
inline void RunInstallEntry(platform::ui::Handle window, const platform::ui::ModuleResources& module,
                            const std::function<bool()>& run) {
  platform::ui::ModuleScope scope(module);
  try {
    FrvRunOnChosenSystem([&] {
      if (run()) FrvPostCloseMessage(true, true);
    });
  } catch (const platform::com::ComError& e) {
    FrvReportError(window, e);
  } catch (const std::exception& e) {
    FrvReportError(window, e.what());
  }
}

// A page without a header band (welcome, completion, fatal error): its control `title_control`
// (when the template has it) in the title font, and the wizard buttons `buttons` while active.
class WizardTitlePage : public platform::ui::PropertyPage {
 public:
  WizardTitlePage(platform::ui::ResourceRef module, int template_id, int title_control, unsigned buttons,
                  std::string caption = {})
      : PropertyPage(module, template_id, std::move(caption)), title_control_(title_control), buttons_(buttons) {
    set_hide_header();
  }

 protected:
  bool on_init_dialog() override {
    if (title_control_ && find(title_control_)) set_font(title_control_, platform::ui::FontHint::Title);
    return PropertyPage::on_init_dialog();
  }
  bool on_set_active() override {
    if (sheet()) sheet()->set_wizard_buttons(buttons_);
    return true;
  }

 private:
  int title_control_;
  unsigned buttons_;
};

// The page of a step: template `template_id` of `res` with the caption and the header (title
// and subtitle) strings of `res`; caption 0 takes the template's caption, title 0 shows no header.
class WizardStepPage : public platform::ui::PropertyPage {
 public:
  WizardStepPage(platform::ui::ResourceRef res, int template_id, int caption, int title, int subtitle)
      : PropertyPage(res, template_id, caption ? platform::ui::load_string(res, caption) : std::string()) {
    if (title)
      set_header(platform::ui::load_string(res, title), platform::ui::load_string(res, subtitle));
    else
      set_hide_header();
  }
};

// A step of wizard `Wizard`: its header (title and subtitle strings of `res`, or none) and the
// buttons it offers while active.
template <class Wizard>
class WizardStep : public WizardStepPage {
 public:
  WizardStep(Wizard& wizard, platform::ui::ResourceRef res, int template_id, int title = 0, int subtitle = 0,
             unsigned buttons = platform::ui::PSWIZB_BACK | platform::ui::PSWIZB_NEXT)
      : WizardStepPage(res, template_id, 0, title, subtitle), wiz_(wizard), buttons_(buttons) {}

 protected:
  bool on_set_active() override {
    if (sheet()) sheet()->set_wizard_buttons(buttons_);
    return true;
  }
  Wizard& wiz_;

 private:
  unsigned buttons_;
};

// The welcome page (Next only, its control `title_control` in the title font). Its Next reads
// what the wizard starts from (`Wizard::FetchDefaults`); false keeps the page.
template <class Wizard>
class WizardIntroPage final : public WizardTitlePage {
 public:
  WizardIntroPage(Wizard& wizard, platform::ui::ResourceRef res, int template_id, int title_control,
                  std::string caption = {})
      : WizardTitlePage(res, template_id, title_control, platform::ui::PSWIZB_NEXT, std::move(caption)), wiz_(wizard) {}

 protected:
  int on_wizard_next() override { return wiz_.FetchDefaults() ? PropertyPage::on_wizard_next() : -1; }

 private:
  Wizard& wiz_;
};

// The completion page (Back and Finish, its control `title_control` in the title font): Finish
// creates, once (WizardSheet::FinishOnce). After a progress step, whose work cannot be gone
// back over, it offers Finish alone (`buttons`) and shows how the work ended.
template <class Wizard>
class WizardFinishPage : public WizardTitlePage {
 public:
  WizardFinishPage(Wizard& wizard, platform::ui::ResourceRef res, int template_id, int title_control,
                   std::string caption = {},
                   unsigned buttons = platform::ui::PSWIZB_BACK | platform::ui::PSWIZB_FINISH)
      : WizardTitlePage(res, template_id, title_control, buttons, std::move(caption)), wiz_(wizard) {}

 protected:
  bool on_wizard_finish() override { return wiz_.FinishOnce(); }
  Wizard& wiz_;
};

// A step that asks for a file: the name in the edit `edit` (`initial` when the page opens), the
// button `browse` opening the file dialog the step asks for (BrowseRequest), and Next offered
// only while the edit holds a name. The step checks the name on Next (or in its data exchange).
class WizardFileStep : public WizardStepPage {
 public:
  WizardFileStep(platform::ui::ResourceRef res, int template_id, int caption, int title, int subtitle, int edit,
                 int browse, std::string initial = {})
      : WizardStepPage(res, template_id, caption, title, subtitle),
        edit_(edit),
        browse_(browse),
        initial_(std::move(initial)) {}

 protected:
  // The file dialog of Browse; none when it cannot be offered now.
  virtual std::optional<platform::ui::FileDialogRequest> BrowseRequest() = 0;
  // A file picked in the dialog: into the edit.
  virtual void Picked(const std::string& file) { set_text(edit_, file); }
  // The name as it stands in the edit.
  std::string FileName() const { return text(edit_); }

  bool on_init_dialog() override {
    WizardStepPage::on_init_dialog();
    if (!initial_.empty()) set_text(edit_, initial_);
    return true;
  }
  bool on_set_active() override {
    Buttons();
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (id == edit_ && code == platform::ui::EN_CHANGE) {
      Buttons();
      return true;
    }
    if (id != browse_ || code != platform::ui::BN_CLICKED) return false;
    if (auto request = BrowseRequest())
      if (auto picked = platform::ui::host().file_dialog(*request)) Picked(*picked);
    return true;
  }

 private:
  void Buttons() {
    if (sheet())
      sheet()->set_wizard_buttons(platform::ui::PSWIZB_BACK | (FileName().empty() ? 0u : platform::ui::PSWIZB_NEXT));
  }
  int edit_, browse_;
  std::string initial_;
};

// What Cancel does on a progress step.
enum class ProgressCancel {
  StopJob,  // asks a running job to stop (WorkerContext::CancelRequested and the step's OnStop);
            // the wizard stays open on the step, which shows how the job ended
  Refused,  // nothing: the job runs to its end and the wizard stays open
  Closes,   // closes the wizard as on any other page; a running job is stopped and waited for
};

// The timer on which a progress step follows its job (every 100 ms).
inline constexpr unsigned kProgressStepTimer = 314;

// The sink a progress step's transfer reports to: the position and total, a status line the job
// sets and the Cancel request, under one lock; the job writes on the worker, the step reads on
// its ticks. OnProgress asks the transfer to stop (S_FALSE) once Cancel was pressed; whether the
// transfer was asked (Stopped) is what counts, not whether Cancel was pressed: a Cancel after the
// transfer's last report comes too late to stop it.
class WizardProgressSink final : public platform::com::ComObject<WizardProgressSink, IFrvProgressNotify> {
 public:
  static platform::com::ComPtr<WizardProgressSink> Make() {
    platform::com::ComPtr<WizardProgressSink> sink;
    create_instance(nullptr, IFrvProgressNotify::iid, sink.put_void());
    return sink;
  }
  platform::com::HRESULT query(platform::com::REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<IFrvProgressNotify>(this)}, riid, ppv);
  }
  platform::com::HRESULT OnProgress(uint32_t current, uint32_t) override {
    std::lock_guard hold(lock_);
    current_ = current;
    if (cancel_) stopped_ = true;
    return cancel_ ? platform::com::S_FALSE : platform::com::S_OK;
  }
  // The position and total; a status line when `status` is given.
  void Set(uint32_t current, uint32_t total, const std::string* status = nullptr) {
    std::lock_guard hold(lock_);
    current_ = current;
    total_ = total;
    if (status) {
      status_ = *status;
      status_changed_ = true;
    }
  }
  struct Reading {
    uint32_t current = 0, total = 0;
    std::optional<std::string> status;  // a status line set since the last reading
  };
  Reading Take() {
    std::lock_guard hold(lock_);
    Reading r{current_, total_, {}};
    if (std::exchange(status_changed_, false)) r.status = status_;
    return r;
  }
  void Cancel() {
    std::lock_guard hold(lock_);
    cancel_ = true;
  }
  bool Cancelled() const {
    std::lock_guard hold(lock_);
    return cancel_;
  }
  // Whether a transfer was told to stop for the Cancel (a report answered S_FALSE).
  bool Stopped() const {
    std::lock_guard hold(lock_);
    return stopped_;
  }

 private:
  mutable std::mutex lock_;
  uint32_t current_ = 0, total_ = 0;
  std::string status_;
  bool status_changed_ = false, cancel_ = false, stopped_ = false;
};

// A step that runs a job on the worker runner (ferovan/worker.h) each time it is entered: Back,
// Next and Finish are off while the job runs, each tick of the step's timer while it goes on
// shows what it reported (ShowProgress), a service error it throws ends it as failed and is
// shown on the GUI thread, and then Ended shows the outcome and answers the buttons the step
// offers. A job still running when the wizard closes is asked to stop and waited for before the
// page's window goes, so that the job may use the page's members to its end.
class WizardProgressStep : public WizardStepPage {
 public:
  WizardProgressStep(platform::ui::ResourceRef res, int template_id, int caption, int title, int subtitle,
                     ProgressCancel cancel)
      : WizardStepPage(res, template_id, caption, title, subtitle), cancel_(cancel) {}

  // A job was started and its end has not been shown yet.
  bool JobRunning() const { return worker_ && worker_->Running(); }

  // The text a job shows or logs for a service error (also a dialog's job outside a wizard):
  // its description, else the system's text of its HRESULT.
  static std::string ErrorText(const platform::com::ComError& e) {
    if (const auto* own = dynamic_cast<const FrvComError*>(&e)) {
      std::string description = own->Description();
      if (!description.empty()) return description;
    }
    return FrvErrorMessage(e.error());
  }

 protected:
  // On the GUI thread before the job: the controls set for it, what it works from taken; false
  // refuses the page (the wizard stays where it was) and starts nothing.
  virtual bool Prepare() { return true; }
  // The job, on the worker's thread (inline on the GUI thread in tests): no window, no host;
  // questions and errors go through `w`. False: it failed.
  virtual bool Work(WorkerContext& w) = 0;
  // On each tick while the job goes on: what it has reported so far.
  virtual void ShowProgress() {}
  // On the GUI thread once the job has ended (a service error it threw already shown): shows the
  // outcome and answers the wizard buttons the step offers now.
  virtual unsigned Ended(bool failed) = 0;
  // Cancel while the job runs (ProgressCancel::StopJob), besides the request the job reads
  // from `w`: a transfer's own sink is told here.
  virtual void OnStop() {}

  // Whether Cancel asked the job to stop.
  bool StopRequested() const { return worker_ && worker_->CancelRequested(); }
  // Whether the job runs inline on the GUI thread (the host decided when it was started).
  bool InlineJob() const { return inline_; }

  bool on_set_active() override {
    if (!JobRunning() && !Prepare()) return false;  // the page before keeps its buttons
    if (sheet()) sheet()->set_wizard_buttons(0);
    if (JobRunning()) return true;
    failed_ = false;
    error_ = nullptr;
    if (!worker_) worker_.emplace(*this, kProgressStepTimer, 100);
    inline_ = platform::ui::host().run_workers_inline();
    worker_->Start(
        [this](WorkerContext& w) {
          try {
            if (!Work(w)) failed_ = true;
          } catch (const platform::com::ComError&) {
            error_ = std::current_exception();
            failed_ = true;
          }
        },
        [this] { JobEnded(); });
    return true;
  }
  void on_timer(unsigned id) override {
    if (worker_ && worker_->OnTimer(id) && worker_->Running()) ShowProgress();
  }
  bool on_query_cancel() override {
    if (cancel_ == ProgressCancel::Closes) return true;
    if (cancel_ == ProgressCancel::StopJob && JobRunning()) {
      worker_->RequestCancel();
      OnStop();
    }
    return false;
  }
  int on_wizard_back() override { return JobRunning() ? -1 : WizardStepPage::on_wizard_back(); }
  int on_wizard_next() override { return JobRunning() ? -1 : WizardStepPage::on_wizard_next(); }
  void on_destroy() override {
    worker_.reset();  // stops and waits for a job still running
    WizardStepPage::on_destroy();
  }

 private:
  void JobEnded() {
    if (error_) {
      try {
        std::rethrow_exception(std::exchange(error_, nullptr));
      } catch (const platform::com::ComError& e) {
        FrvReportError(0, e);
      }
    }
    const unsigned buttons = Ended(failed_);
    if (sheet()) sheet()->set_wizard_buttons(buttons);
  }

  ProgressCancel cancel_;
  bool inline_ = false;
  bool failed_ = false;  // written by the job, read once it has been joined
  std::exception_ptr error_;
  std::optional<Worker> worker_;
};

}  // namespace Ferovan
