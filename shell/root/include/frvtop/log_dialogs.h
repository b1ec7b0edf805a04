// The maintenance log of an online telephone system (dialog 262) and the export of the
// program's own event log (dialog 239).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <telvoidl/telvo.h>

#include "ui/dialog.h"

namespace frvtop {

// Lists the maintenance records of the current system, read once before the window exists.
class MaintenanceLogDialog : public platform::ui::Dialog {
 public:
  // Reads the whole log in batches of 20 through a service session on ITelvo10; a failure is
  // thrown as platform::com::ComError (FrvComError) and no dialog exists.
  MaintenanceLogDialog();
  const std::vector<vs_maintenanceloginfo_t>& records() const { return records_; }

 protected:
  bool on_init_dialog() override;
  intptr_t on_notify(int id, const platform::ui::NotifyBase& block) override;

 private:
  std::vector<vs_maintenanceloginfo_t> records_;
};

// The system folder's "Maintenance Records..." command: reads the log and shows it, or reports
// the failure (FrvReportError) without showing the dialog. Returns the dialog's end code, or -1.
int ShowMaintenanceLog(platform::ui::Handle parent);

// The folder the export proposes: the user's documents folder (XDG_DOCUMENTS_DIR of the user's
// "user-dirs.dirs" when it exists), else $HOME; empty when neither is known.
std::string documents_folder();

class CLogExportDialog : public platform::ui::Dialog {
 public:
  // From 915145200 (1 January 1999, 00:00 CET) to now, into "zltlog.xml" of the documents folder.
  CLogExportDialog();
  int64_t from, to;
  std::string file;

 protected:
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool on_command(int id, unsigned code) override;
  void on_ok() override;

 private:
  void browse();
};

}  // namespace frvtop
