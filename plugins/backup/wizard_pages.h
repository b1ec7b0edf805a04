// The pages the backup, activation and upload wizards share: a page of the module's resources
// with the wizard's caption and header, the choice of data types, the tidy-up of old data
// versions, and a progress page whose job runs on the worker runner.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "backup.h"
#include "ferovan/worker.h"
#include "frvtools/service_session.h"
#include "ui/property_sheet.h"

namespace frvbackup::wizard {

inline constexpr unsigned kProgressTimer = 314;
inline constexpr int kStatus = 1808;  // the progress pages' line above the animation
inline constexpr int kTypeLead = 1805;
inline constexpr int kTypeBoxes[4] = {201, 202, 222, 223};

platform::ui::ResourceRef own();
std::string text_of(int id);
// A date of a data version (empty for 0), converted to local time when `local`.
std::string date_text(uint32_t t, bool short_date, bool local);
std::vector<vs_backupinfo_t> ReadDataVersions(telvo::ITelvo* server);
// The most data versions the system keeps: 3 with ITelvo6, else its system parameter.
unsigned DataVersionLimit(const frvtools::TelvoSession& session);
// Whether the system holds as many data versions as it keeps (after the once-only clean-up).
bool TidyUpNeeded();
// Whether the system's restrictions withhold activation (interface version 9 and later).
bool ActivationWithheld();

class WizardPage : public platform::ui::PropertyPage {
 public:
  // title 0: a page without header (welcome, completion).
  WizardPage(int id, int caption, int title, int subtitle);
};

// The data types to save or to restore; `enabled` masks the boxes, the chosen mask goes to `out`
// when the page is left, and no box checked keeps the user on the page.
class TypePage final : public WizardPage {
 public:
  TypePage(unsigned enabled, bool restore, unsigned& out, int caption);
  bool on_init_dialog() override;
  bool on_kill_active() override;

 private:
  unsigned enabled_;
  bool restore_;
  unsigned& out_;
};

// The data versions of the system, one of which the user removes before a new one is made.
class TidyUpPage final : public WizardPage {
 public:
  explicit TidyUpPage(int caption);
  bool on_init_dialog() override;
  bool on_set_active() override;
  intptr_t on_notify(int id, const platform::ui::NotifyBase& n) override;
  int on_wizard_next() override;

 private:
  void buttons();
  std::vector<vs_backuplabel_t> labels_;  // the rows' labels as the system has them
};

// Runs `Run` as a job once the page is shown; Cancel only asks the job to stop (the wizard stays
// open). A COM error of the job is shown on the GUI thread; then `Done` shows the end.
class ProgressPage : public WizardPage {
 public:
  ProgressPage(int id, int caption, int title, int subtitle);
  bool on_set_active() override;
  void on_timer(unsigned id) override;
  bool on_query_cancel() override;
  int on_wizard_back() override { return -1; }

 protected:
  // The job (worker side: no window, no host); false: it failed.
  virtual bool Run(Ferovan::WorkerContext& w) = 0;
  // On the GUI thread after the job.
  virtual void Done(bool failed, bool cancelled) = 0;
  bool CancelRequested() const { return worker_ && worker_->CancelRequested(); }
  // Ends the job (asking it to stop and waiting for it). Each final page calls it in its
  // destructor, before the members the job uses go.
  void StopJob() { worker_.reset(); }
  // Whether the job runs inline on the GUI thread (read from the host when it was started).
  bool InlineJob() const { return inline_job_; }

 private:
  void Finish();
  bool started_ = false;
  bool inline_job_ = false;
  bool failed_ = false;
  std::exception_ptr error_;
  std::unique_ptr<Ferovan::Worker> worker_;
};

}  // namespace frvbackup::wizard
