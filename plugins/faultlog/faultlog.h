// The diagnostic-memory plug-in frvfaultlog: the folder listing the telephone system's error
// log newest first, the entries' texts, the filter and trigger settings, the entry pages and the
// export of the listed entries.
#pragma once

#include <telvoidl/telvo.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frvfaultlog_classes.h"
#include "logfile.h"
#include "platform/com/unknown.h"
#include "platform/trace.h"
#include "ui/resources.h"
#include "ui/types.h"

namespace platform::ui {
class PropertyPage;
}

namespace frvfaultlog {

using platform::com::HRESULT;

// Strings.
inline constexpr int IDS_NAME = 105;
inline constexpr int IDS_DESCRIPTION = 106;
inline constexpr int IDS_SHEET_CAPTION = 119;
inline constexpr int IDS_COL_SERIAL = 121;
inline constexpr int IDS_COL_TIME = 122;
inline constexpr int IDS_COL_TEXT = 128;
inline constexpr int IDS_COL_SEVERITY = 129;
inline constexpr int IDS_COL_CAUSE = 130;
inline constexpr int IDS_COL_ACTION = 131;
inline constexpr int IDS_CAUSE_UNKNOWN = 145;
inline constexpr int IDS_CAUSE_SOFTWARE = 148;
inline constexpr int IDS_NOT_VALID = 170;        // "File not valid!"
inline constexpr int IDS_TIME_ERROR = 171;       // "Time Convert Error!"
inline constexpr int IDS_NO_DIALOG = 172;        // "Dialog box could not be created!"
inline constexpr int IDS_INVALID_NUMBER = 173;   // "Invalid Error Number"
inline constexpr int IDS_EXPORT_FAILED = 174;    // "%s" the path, "%s" the reason
inline constexpr int IDS_ENTRY_CAPTION = 304;
inline constexpr int IDS_UNIQUE_NUMBER = 305;
inline constexpr int IDS_FILE_TYPE = 32772;
inline constexpr int IDS_FILE_PATTERN = 32773;
inline constexpr int IDS_EXPORT_HEADER = 32774;  // "%s" the path, "%s" the time
inline constexpr int IDS_TAG_UNDEFINED = 32775;
inline constexpr int IDS_EXPORT_TITLE = 32776;
inline constexpr int IDS_EXPORT_STOPPED = 32781;
inline constexpr int IDS_EXPORTING = 33003;      // "%s" the path
inline constexpr int IDS_CLOSE_FILE = 33004;     // "%s" the local path

// Menus and their commands (base 0x8000).
inline constexpr int IDM_FOLDER_COUNTED = 313;
inline constexpr int IDM_FOLDER = 314;
inline constexpr int IDM_ENTRY = 316;
inline constexpr int IDM_ENTRY_OFFLINE = 317;
inline constexpr unsigned ID_PROPERTIES = 32768;
inline constexpr unsigned ID_DETAILS = 32769;
inline constexpr unsigned ID_EXPORT = 32771;
inline constexpr unsigned ID_TRIGGER = 32772;

// Dialogs and their controls.
inline constexpr int IDD_DEVELOPER = 107;
inline constexpr int IDD_FILTER = 224;
inline constexpr int IDD_DETAILS = 228;
inline constexpr int IDD_TRIGGER = 230;
inline constexpr int IDC_SEVERITY = 201, IDC_SEVERITY_LABEL = 202, IDC_CAUSE = 203, IDC_CAUSE_LABEL = 204,
                     IDC_ACTION = 205, IDC_ACTION_LABEL = 206, IDC_SEVERITY_ON = 213, IDC_CAUSE_ON = 214,
                     IDC_ACTION_ON = 215, IDC_AT_ONCE_NOTE = 216;
inline constexpr int IDC_TRIGGER_LABEL = 202, IDC_DEFAULT_LABEL = 203, IDC_DEFAULT = 405;
inline constexpr int IDC_NUMBER_LABEL = 218, IDC_EXPLANATION_LABEL = 219, IDC_EXPLANATION = 221, IDC_TEXT = 222;
inline constexpr int IDC_TAG_LABEL = 401, IDC_PARAMS = 400, IDC_CHAR = 406, IDC_HEX = 159, IDC_DECIMAL = 161;

// Icons per severity, in image-list order: fatal, error, warning, hint, debug, journal.
inline constexpr int IDI_FATAL = 242, IDI_ERROR = 241, IDI_WARNING = 240, IDI_HINT = 239, IDI_DEBUG = 238,
                     IDI_JOURNAL = 237;

const platform::ui::ModuleResources& module_resources();
platform::TraceChannel trace_channel();

// ---- the per-user settings below HKCU ...\CurrentVersion\Diagnose

inline constexpr uint32_t kMaskCause = 2, kMaskSeverity = 4, kMaskAction = 8, kMaskExpert = 16;
inline constexpr uint32_t kDefaultListLen = 20, kDefaultMaxRead = 3200;
using TextIds = std::array<uint32_t, 8>;
struct TextIdTables {
  TextIds severity{}, cause{}, action{};
};

std::string DiagnoseKey();
std::string FilterKey();
bool ExpertMode();  // the ZltExpert key exists
void CreateDiagnoseKeys();
// Writes the default filter when the Filter key is missing, and the three text-id tables always.
void InitDiagnoseFilter();
// Reads Severity, Action, Cause, Mask in that order, stopping at the first missing one.
bool ReadDiagnoseFilter(vs_errormsgsearchfilter_t& filter);
// Writes the four values and resets the export line counter.
void WriteDiagnoseFilter(const vs_errormsgsearchfilter_t& filter);
TextIdTables DefaultTextIds(bool expert);
void ReadDiagnoseTextIds(TextIdTables& tables);
void WriteDiagnoseTextIds(const TextIdTables& tables);
void WriteDiagnoseValue(const std::string& name, uint32_t value);
void WriteDiagnoseString(const std::string& name, const std::string& text);
bool ReadDiagnoseValue(const std::string& name, uint32_t& value);

// ---- one listed entry

struct DiagnoseEntry {
  std::string serial, date_time, text, severity, cause, action, spare;
  uint32_t time = 0;
  std::string explanation;
  uint32_t text_number = 0;
  std::array<int32_t, 216> longs{};
  std::array<uint8_t, 216> bytes{};
  std::array<char, 216> chars{};
  vs_errorloguniontag_t tag = VS_ERRMSG_ELTAG_NOPARAM;
  uint32_t local = 0;
  std::string process, module;
  uint32_t line = 0;
};

// The date and time of `t` (UTC) in the interface language, never the process locale.
std::string FormatDiagnoseTime(uint32_t t);
// Whether the filter keeps `r`.
bool AcceptDiagnoseRecord(const vs_errormsgsearchfilter_t& filter, const vs_errormsginfo_t& r);
// The entry of record `r` read at position `index` of a listing.
DiagnoseEntry ComposeDiagnoseEntry(const vs_errormsginfo_t& r, uint32_t index, const TextTable& table,
                                   const TextIds& action_ids);
// "serial; time; text; severity; cause; action; explanation; \n", line breaks of the text as TABs.
std::string ExportLine(const DiagnoseEntry& e);
// The image index of a severity text (FrvGetErrorlogsevFromString), -1 for none.
int SeverityImage(const std::string& severity_text);

// ---- the export line list of the process

struct ExportLines {
  std::vector<std::string> lines;
  uint32_t counter = 0;
};
ExportLines& Exports();

// ---- the working copies of one listing

// A private folder (mode 0700, below $TMPDIR) that holds the downloaded copies and is removed
// with everything below it, links not followed, when the listing ends.
class WorkingFolder {
 public:
  WorkingFolder();
  ~WorkingFolder();
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The text table's language from the interface language: "de", "fr", else "en".
std::string TableLanguage();
std::string TextTableName(const std::string& language);
// Copies `directory` + `name` from the telephone system into `local` (created exclusively in
// the working folder). S_OK, E_FAIL when the file is not there, or the error reported.
HRESULT DownloadPbxFile(const std::string& local, const std::string& directory, const std::string& name,
                        platform::ui::Handle owner);
// Fetches the text table and the log into `folder` and notes the results under Diagnose.
void DownloadDiagnoseFiles(TextTable& table, const WorkingFolder& folder, platform::ui::Handle owner);
// Loads the downloaded text table; false after "File not valid!".
bool LoadDiagnoseTexts(TextTable& table, const WorkingFolder& folder, platform::ui::Handle owner);

// One listing: the entries kept (key = record index) in listing order, appending export lines.
struct Listing {
  std::vector<std::pair<uint16_t, DiagnoseEntry>> entries;
  bool downloaded = false;
};
Listing RunListing(bool nonfolders, platform::ui::Handle owner);

// The export of the listed entries to a file the user chooses; `path` receives the chosen path.
void ExportDiagnoseEntries(std::string& path);

// ---- sheets

// The entry sheet (detail or developer page, then the filter page); true when it closed with OK
// and the filter changed.
bool ShowDiagnoseEntrySheet(platform::ui::Handle owner, uint16_t key, const DiagnoseEntry& entry);
// The filter sheet; true when the filter page reported a change at its close (OK after a change;
// Cancel clears it, also after Apply). `ended_ok` receives whether it closed with OK.
bool ShowDiagnoseFilterSheet(platform::ui::Handle owner, bool* ended_ok = nullptr);
void ShowDiagnoseTriggerSheet(platform::ui::Handle owner);
// The filter and trigger pages as the shell's property-sheet extension hands them out.
std::vector<std::unique_ptr<platform::ui::PropertyPage>> MakeSettingsPages();
std::unique_ptr<platform::ui::PropertyPage> MakeFilterPage();
std::unique_ptr<platform::ui::PropertyPage> MakeTriggerPage();
std::unique_ptr<platform::ui::PropertyPage> MakeEntryPage(uint16_t key, const DiagnoseEntry& entry);

HRESULT CreateDiagnoseFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);
HRESULT CreateDiagPropertySheet(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvfaultlog
