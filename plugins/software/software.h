// The software plug-in frvsoftware: the releases of the system software on the telephone
// system's mass storage (the software folder, its commands and drop target), the progress sink
// of the transfers and the upload of a package's files into a release's folder.
#pragma once

#include <telvoidl/telvo_interfaces.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ferovan/manage_system.h"
#include "frvsoftware_classes.h"
#include "frvtools/transfer.h"
#include "frvtools/zip.h"
#include "platform/com/unknown.h"
#include "platform/trace.h"
#include "ui/resources.h"

namespace frvsoftware {

using platform::com::HRESULT;

// Strings.
inline constexpr int IDS_COL_LABEL = 101;
inline constexpr int IDS_COL_DATE = 102;
inline constexpr int IDS_COL_COMMENT = 103;
inline constexpr int IDS_NAME = 104;
inline constexpr int IDS_DESCRIPTION = 105;
inline constexpr int IDS_RESTART_INFO = 106;
inline constexpr int IDS_NO_RESTART_INFO = 107;
inline constexpr int IDS_TIP_DESIGNATED = 117;
inline constexpr int IDS_TIP_ACTIVE = 118;
inline constexpr int IDS_VERB_INSTALL = 120;
inline constexpr int IDS_CONFIRM_DELETE = 122;       // "%1!s!" the label
inline constexpr int IDS_CONFIRM_DELETE_MANY = 123;  // "%1!u!" the number
inline constexpr int IDS_ACTIVE_NOT_DELETED = 124;
inline constexpr int IDS_CAPTION_DELETE = 125;
inline constexpr int IDS_CAPTION_DELETE_MANY = 126;
inline constexpr int IDS_COPY = 127;
inline constexpr int IDS_TIP_INVALID = 130;
inline constexpr int IDS_NO_RESTART = 140;
inline constexpr int IDS_RESTART = 141;
inline constexpr int IDS_NO_SPACE = 168;
inline constexpr int IDS_APP_TITLE = 57344;

// Menus, commands, dialogs and icons.
inline constexpr int IDM_RELEASE = 203;
inline constexpr unsigned ID_ACTIVATE = 32769;
inline constexpr unsigned ID_INSTALL = 32770;
inline constexpr unsigned ID_DEACTIVATE = 32772;
inline constexpr unsigned ID_DELETE = 32777;
inline constexpr int IDD_SWITCH_RELEASE = 208;
inline constexpr int IDC_RESTART = 204;
inline constexpr int IDC_RESTART_INFO = 205;
inline constexpr int IDI_RELEASE = 205;
inline constexpr int IDD_PACKAGE = 203;
inline constexpr int IDC_PACKAGE_NAME = 208;
inline constexpr int IDC_PACKAGE_DATE = 209;
inline constexpr int IDC_PACKAGE_COMMENT = 210;

// Room kept free beyond a transfer's bytes on the system's disk.
inline constexpr uint64_t kSpareBytes = 10240;

const platform::ui::ModuleResources& module_resources();
platform::TraceChannel trace_channel();

// The fixed text fields of a release record, read up to their first NUL and never beyond the
// field (the label and the comment hold 60 characters without a terminator when full).
std::string LabelOf(const vs_releaseinfo_t& release);
std::string CommentOf(const vs_releaseinfo_t& release);
vs_releaselabel_t LabelRecord(const std::string& label);

// Whether the telephone system can run the release `label`: the number after its last dot is
// below 4000, or a module of the master types sits in the master position (interface version 2
// and later). Service errors are thrown.
bool CanSwitchRelease(const std::string& label);
// Removes what an interrupted upload left below the system's release folder (inside the
// caller's session on `server`). A failing path query is thrown.
HRESULT CleanUpReleaseDirectory(telvo::ITelvo* server);

// Free bytes of the system's disk at `folder` against what a transfer of `total` bytes needs;
// true when there is room or the interface (version 1) cannot tell. Asked in a session of its
// own on ITelvo2; service errors are thrown.
bool EnoughSpace(const vs_path_t& folder, uint64_t total);

// The text FrvReportError shows for `error` ("source:\r\n\r\ndescription", or the system's text
// of the code), for errors that travel from a worker to the GUI thread.
std::string ErrorReportText(const platform::com::ComError& error);

// The progress sink of the transfers: the transfer reports on its thread, the page reads on
// its timer; one lock guards every value, and no call waits or calls out under it.
class CProgress final : public platform::com::ComObject<CProgress, IFrvProgressNotify3>,
                        public ::CFrvManageSystem {
 public:
  struct State {
    uint64_t current = 0;
    uint64_t total = 0;
    std::string status;
    bool cancel = false;
  };
  static constexpr size_t kStatusChars = 259;

  CProgress();
  ~CProgress() override;
  HRESULT query(platform::com::REFIID riid, void** ppv);

  // S_FALSE once the user asked to stop; stores `current`.
  HRESULT OnProgress(uint32_t current, uint32_t maximum) override;
  // Kind 1 (a file being sent) keeps the text, cut to 259 characters; other kinds are ignored.
  HRESULT OnStatusText(int kind, const platform::com::WCHAR* text, int always_one) override;
  platform::com::BOOL IsCancelled() override;

  // Before a transfer: the total, current 0 and no status text.
  void Start(uint64_t total);
  State Read() const;
  void Cancel();
  bool Cancelled() const;

 private:
  mutable std::mutex lock_;
  State state_;
};

// One SW part of a package.
struct PackagePart {
  uint32_t state = 2;  // 1 mandatory, 2 optional
  std::string name, display_name, description, parent;
  std::vector<std::string> files;  // archive entry names, in key order
  uint64_t size = 0, size_on_card = 0;
  std::vector<int32_t> module_types;
  std::vector<std::string> file_list;
  std::vector<std::string> children;
  bool installed = false;
};

// What the upload works from: the package, the release it goes into and the chosen parts.
struct UploadJob {
  std::string archive;
  vs_releaseinfo_t release{};
  bool release_installed = false;
  std::map<std::string, PackagePart> parts;
  std::map<std::string, FRVZIPENTRY> entries;
  std::set<std::string> to_install, to_remove;
};

// How the upload shows its messages: errors as FrvReportError would, and the stop box of
// too little space. A worker hands both to the GUI thread.
struct UploadNotices {
  std::function<void(const std::string& text)> error;
  std::function<void(const std::string& text)> stop;
};

// The result of an upload: the HRESULT and whether an error was already reported.
struct UploadResult {
  HRESULT hr = platform::com::S_OK;
  bool transfer_failed = false;
  bool cancelled = false;  // the upload stopped for a Cancel and was rolled back
};

// Deletes the files of the installed parts the user deselected, then uploads the chosen files
// (or the whole package of a new release) with the free-space check before and the rollback
// after a failure or a cancel. Names from the package that are absolute or hold ".." are
// refused before any call.
UploadResult RunUpload(const UploadJob& job, CProgress& sink, const UploadNotices& notices);
HRESULT RemoveParts(const UploadJob& job, const UploadNotices& notices, bool& failed);
HRESULT UploadParts(const UploadJob& job, CProgress& sink, const UploadNotices& notices, bool& failed);

// The packages dropped on the folder stored as new releases, one after the other, with the
// host's progress window; `owner` owns the messages. Returns the drop's result (1 after a
// cancel).
HRESULT UploadPackages(const std::vector<std::string>& files, platform::ui::Handle owner);

// How the install wizard ended: Finish (else Cancel), the upload's failure or cancel, and
// whether the user asked for the change of release now (the release is designated by then).
struct InstallOutcome {
  bool finished = false, failed = false, cancelled = false, restart = false;
};
// Runs the install wizard over `owner` for the package `file` (empty: the user chooses it) on
// the current system; `folder` (may be null) is held while the wizard runs.
InstallOutcome RunInstallWizard(platform::ui::Handle owner, const std::string& file, platform::com::IUnknown* folder);

// The change-of-release dialog: IDOK with `restart` the chosen entry (0 no restart, 1 restart).
int AskReleaseChange(platform::ui::Handle owner, int& restart);

// FrvSwInstall: the user logs on to a system, then the wizard runs for the package named by
// the command line as it stands; after Finish with the change of release the system restarts.
void InstallFromCommandLine(platform::ui::Handle window, const char* command_line);

// Creates the software folder (the class factory of CLSID_OstivaConfigureSoftware).
HRESULT CreateSoftwareFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvsoftware
