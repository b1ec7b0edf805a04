// The backup plug-in frvbackup: the data versions stored on the telephone system's data disk and
// the data of its voice-mail and auto-attendant modules (the backup folder and its item menu),
// the backup, activation and upload wizards, and the backup wizard class.
#pragma once

#include <telvoidl/telvo_interfaces.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ferovan/dialog_class.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/manage_system.h"
#include "frvbackup_classes.h"
#include "frvtools/record_text.h"
#include "names.h"
#include "platform/com/unknown.h"
#include "platform/trace.h"
#include "ui/resources.h"

namespace frvbackup {

using platform::com::HRESULT;

// Strings.
inline constexpr int IDS_COL_LABEL = 101, IDS_COL_DATE = 102, IDS_COL_COMMENT = 103;
inline constexpr int IDS_NAME = 104, IDS_DESCRIPTION = 105;
inline constexpr int IDS_VERB_INSTALL = 120;
inline constexpr int IDS_CONFIRM_DELETE = 122, IDS_CONFIRM_DELETE_MANY = 123;
inline constexpr int IDS_CAPTION_DELETE = 125, IDS_CAPTION_DELETE_MANY = 126;
inline constexpr int IDS_COPYING = 127, IDS_NO_DATA = 130, IDS_BROWSE_TITLE = 134;
inline constexpr int IDS_FILE_TYPE = 162, IDS_GENERAL = 164, IDS_PROPERTIES_OF = 165;
inline constexpr int IDS_OVERWRITE = 181, IDS_CONFIRM_OVERWRITE = 182, IDS_LOOKING = 183, IDS_DOWNLOADING = 184;
inline constexpr int IDS_NO_SPACE = 185;
inline constexpr int IDS_OTHER_RELEASE_UPLOAD = 250, IDS_OTHER_RELEASE_ACTIVATE = 251;
inline constexpr int IDS_RESTORE_IVM = 226, IDS_RESTORE_IVM_TEXT = 227, IDS_RESTORE_AATT = 228,
                     IDS_RESTORE_AATT_TEXT = 229;
inline constexpr int IDS_ARCHIVE_UNFIT = 230, IDS_MODULE_BARRED = 231, IDS_BAD_FILE_NAME = 232;
inline constexpr int IDS_BAD_LABEL = 233;
// A copy to a folder that cannot be written: the file and the reason.
inline constexpr int IDS_CANNOT_COPY = 4103;
inline constexpr int IDS_APP_TITLE = 57344;

// Menus and commands.
inline constexpr int IDM_BACKGROUND = 202, IDM_DATA_VERSIONS = 203, IDM_VOICE_MAIL = 224, IDM_MIXED = 225,
                     IDM_ATTENDANT = 226;
inline constexpr unsigned ID_ACTIVATE = 32768, ID_COPY = 32769, ID_SAVE = 32771, ID_DELETE = 32772,
                          ID_UPLOAD_WIZARD = 32773, ID_PROPERTIES = 32774, ID_RESTORE_IVM = 32775,
                          ID_RESTORE_AATT = 32776;
inline constexpr int IDD_DATA_VERSION = 203;
inline constexpr int IDI_ROW = 205;  // every row of the folder

// Data-type mask of a data version.
inline constexpr unsigned kSystemData = 1, kChargeData = 2, kVdlData = 4, kPhoneFiles = 8;
// Room kept free beyond an upload's bytes on the system's data disk.
inline constexpr uint64_t kSpareBytes = 10240;
// The system's progress is asked every 2000 ms while it backs up or activates.
inline constexpr int kPollMs = 2000;

const platform::ui::ModuleResources& module_resources();
platform::TraceChannel trace_channel();

// The fixed text fields of a data-version record, read up to their first NUL and never beyond
// the field (a full label holds 60 characters without a terminator). FieldText gives the
// system's bytes (paths, the label as an item's key: LabelKey); RecordText, LabelOf and
// CommentOf the system's Windows-1252 text as UTF-8, for the user.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, ::strnlen(field, N));
}
template <size_t N>
std::string RecordText(const char (&field)[N]) {
  return frvtools::record_text(field, N);
}
std::string LabelKey(const vs_backupinfo_t& info);
std::string LabelOf(const vs_backupinfo_t& info);
std::string CommentOf(const vs_backupinfo_t& info);
// The release a data version names, for the user: "1.1", as exports of earlier builds named
// release 1.0 (one database version), is shown as 1.0.
std::string ReleaseOf(const vs_backupinfo_t& info);
// A data version's customer as one line: "name (number)", the name or "(number)" alone, and
// nothing for a version without either.
inline std::string CustomerText(const std::string& name, const std::string& number) {
  if (number.empty()) return name;
  return name.empty() ? "(" + number + ")" : name + " (" + number + ")";
}

// A data version of another release than the current system's: the words that refuse it (the
// text `id`, with %1 the version's label or the file, %2 its release and %3 the system's), or
// nothing when both are of one release or the version names none (a file of an earlier build).
std::optional<std::string> OtherReleaseText(const vs_backupinfo_t& info, int id, const std::string& named);

// Removes what an interrupted upload left in the system's backup folder, once per loaded
// module (a failed clean-up is not repeated); S_FALSE when it ran before.
HRESULT CleanUpBackupDirectory(telvo::ITelvo* server);
void ResetCleanUpForTests();

// Free bytes of the data disk at `folder` against `needed` (+ the spare room), asked in a session
// of its own on ITelvo2; true when there is room or the interface (version 1) cannot tell.
bool EnoughSpace(const vs_path_t& folder, uint64_t needed);

// How the wizards wait between two polls of the system's progress: a job on its own thread
// waits until the time has passed or `stop` says to stop waiting (a Cancel ends the wait at
// once); a job run inline on the GUI thread (a host that drives time itself: tests, scripted
// runs) does not wait. Tests may count the waits.
using PollWait = std::function<void(int ms)>;
void SetPollWaitForTests(PollWait wait);
void WaitBeforePoll(bool inline_job, const std::function<bool()>& stop);

// The outcome of a wizard: Finish (else Cancel) and the results the callers read.
struct WizardOutcome {
  bool finished = false, failed = false, cancelled = false, restart = false;
};

// The backup wizard over `owner`: an online system stores a new data version, an offline system
// is exported into `file` (chosen on the path page when empty). `folder` (may be null) is held
// while the wizard runs.
WizardOutcome RunBackupWizard(platform::ui::Handle owner, const std::string& file, platform::com::IUnknown* folder);
// The activation wizard for the data version `version`.
WizardOutcome RunRestoreWizard(platform::ui::Handle owner, const vs_backupinfo_t& version);
// The upload wizard for the backup file `file` (chosen in the wizard when empty).
WizardOutcome RunUploadWizard(platform::ui::Handle owner, const std::string& file, platform::com::IUnknown* folder);

// The backup wizard class (IFrvBackupWizard): DoModal answers S_OK after a successful Finish,
// E_FAIL after a failure and S_FALSE after a cancel or an interrupted run.
class CBackupWizard final : public platform::com::ComObject<CBackupWizard, Ferovan::IFrvBackupWizard>,
                            public ::CFrvManageSystem {
 public:
  ~CBackupWizard() override;
  HRESULT query(platform::com::REFIID riid, void** ppv);
  static HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);
  HRESULT DoModal(Ferovan::HWND parent) override;
  HRESULT SetOwner(platform::com::IUnknown* owner) override;
  HRESULT SetFileName(const char* name) override;

 private:
  Ferovan::DialogSite owner_;
  std::string file_;
};

// FrvBackupInstall: the user logs on to a system, then the upload wizard runs for the backup file
// named by the command line as it stands; after Finish with the restart box the system restarts.
void InstallFromCommandLine(platform::ui::Handle window, const char* command_line);

// Creates the backup folder (the class factory of CLSID_OstivaConfigureBackup).
HRESULT CreateBackupFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvbackup
