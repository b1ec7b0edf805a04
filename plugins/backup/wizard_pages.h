// The sheet and pages the backup, activation and upload wizards share: a page of the module's
// resources with the wizard's caption and header, the welcome and completion pages, the choice
// of data types, the tidy-up of old data versions, and the progress page whose job runs on the
// worker runner.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "backup.h"
#include "ferovan/wizard.h"
#include "frvtools/service_session.h"
#include "systems/interfaces.h"
#include "ui/property_sheet.h"

namespace frvbackup::wizard {

inline constexpr int kStatus = 1808;  // the progress pages' line above the animation
inline constexpr int kTypeLead = 1805;
inline constexpr int kTypeBoxes[4] = {201, 202, 222, 223};

platform::ui::ResourceRef own();
std::string text_of(int id);
// A date of a data version (empty for 0), converted to local time when `local`.
std::string date_text(uint32_t t, bool short_date, bool local);
std::vector<vs_backupinfo_t> ReadDataVersions(telvo::ITelvo* server);
// Whether the system holds a data version of `label` (one listing of its data versions).
bool LabelTaken(telvo::ITelvo* server, const vs_backuplabel_t& label);
// The most data versions the system keeps: 3 with ITelvo6, else its system parameter.
unsigned DataVersionLimit(const frvtools::TelvoSession& session);
// Whether the system holds as many data versions as it keeps (after the once-only clean-up).
bool TidyUpNeeded();
// Whether the system's restrictions withhold activation (interface version 9 and later).
bool ActivationWithheld();

class WizardPage : public Ferovan::WizardStepPage {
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

// The sheet of the backup, activation and upload wizards: their pictures, and a Finish that
// writes nothing (the work is done on the progress page).
class BackupSheet final : public Ferovan::WizardSheet {
 public:
  explicit BackupSheet(int caption);

 protected:
  bool Create() override { return true; }
};

// The welcome and completion pages: no header, the control 107 in the title font; the
// completion page comes after the progress page and offers Finish alone.
class WelcomePage : public Ferovan::WizardTitlePage {
 public:
  WelcomePage(int id, int caption);
};
class CompletionPage : public Ferovan::WizardFinishPage<BackupSheet> {
 public:
  CompletionPage(BackupSheet& sheet, int id, int caption);
};

// A progress page of a backup wizard: its job on the worker runner, Cancel asking it to stop.
// The system the wizard works on is taken, and logged on to, on the GUI thread before the job
// starts; the job runs with it as its thread's current system and offers no logon itself.
class ProgressPage : public Ferovan::WizardProgressStep {
 public:
  ProgressPage(int id, int caption, int title, int subtitle);

 protected:
  // The page's job, on the worker (see WizardProgressStep::Work).
  virtual bool Job(Ferovan::WorkerContext& w) = 0;
  bool Prepare() override;
  bool Work(Ferovan::WorkerContext& w) final;
  // The end on the page: the animation and the status line gone, and the line 214 telling a
  // failure (`failed_text`) or a cancel (`cancelled_text`), else the template's text.
  void ShowEnd(bool failed, bool cancelled, int failed_text, int cancelled_text);
  // The measure the system gave last (on the worker), and the bar `bar` set from it (on the GUI
  // thread): a moving busy bar until a total is known.
  void Report(uint32_t completed, uint32_t total);
  void ShowMeasure(int bar);

 private:
  platform::com::ComPtr<systems::ISystem> system_;
  std::mutex measure_lock_;
  uint32_t completed_ = 0, total_ = 0;
};

// Asks the system how far its backup or activation has come, every kPollMs, until it has
// completed (true) or `stop` says to stop waiting (false); each answer's measure goes to
// `report`.
bool WaitForSystem(telvo::ITelvo* server, bool inline_job, const std::function<bool()>& stop,
                   const std::function<void(uint32_t completed, uint32_t total)>& report = {});

}  // namespace frvbackup::wizard
