// The telephone-book wizards: export (welcome, file, completion; the file written when Next is
// pressed on the file page) and import (welcome, file, loading, import, completion). Loading and
// importing run in steps on the host's clock, some thousand lines or a few milliseconds of
// entries a step, so that Cancel on the loading page stops at once and nothing outlives the pages.
#pragma once

#include <telvoidl/telvo.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/types.h"
#include "ui/property_sheet.h"

namespace frvdirectory {

inline constexpr int IDS_IMP_SELECT_FILE = 118;
inline constexpr int IDS_IMP_SELECT_FILE_TEXT = 119;
inline constexpr int IDS_LOAD_FILE = 120;
inline constexpr int IDS_LOAD_FILE_TEXT = 121;
inline constexpr int IDS_LOADED = 122;
inline constexpr int IDS_NO_ENTRIES = 123;
inline constexpr int IDS_IMPORT = 124;
inline constexpr int IDS_IMPORT_TEXT = 125;
inline constexpr int IDS_EXP_SELECT_FILE = 126;
inline constexpr int IDS_EXP_SELECT_FILE_TEXT = 127;
inline constexpr int IDS_IMP_CAPTION = 240;
inline constexpr int IDS_IMP_INTERRUPTED = 241;
inline constexpr int IDS_EXP_CAPTION = 242;
inline constexpr int IDS_EXP_INTERRUPTED = 243;
inline constexpr int IDS_EXP_WRITE_FAILED = 244;
inline constexpr int IDB_IMP_WATERMARK = 235;
inline constexpr int IDB_IMP_HEADER = 236;
inline constexpr int IDB_EXP_HEADER = 260;
inline constexpr int IDB_EXP_WATERMARK = 261;
inline constexpr int IDD_IMP_WELCOME = 246;
inline constexpr int IDD_IMP_PATH = 212;
inline constexpr int IDD_IMP_LOAD = 245;
inline constexpr int IDD_IMP_IMPORT = 213;
inline constexpr int IDD_IMP_COMPLETION = 244;
inline constexpr int IDD_EXP_WELCOME = 243;
inline constexpr int IDD_EXP_PATH = 247;
inline constexpr int IDD_EXP_COMPLETION = 248;
inline constexpr int IDC_TITLE = 238;
inline constexpr int IDC_PATH = 212;
inline constexpr int IDC_BROWSE = 207;
inline constexpr int IDC_PROGRESS = 208;
inline constexpr int IDC_LOG = 1043;
inline constexpr int IDC_LOADED = 1029;
inline constexpr int IDC_ERRORS = 1028;
inline constexpr int IDC_LINES_WORD = 1005;  // after the count of loaded lines
inline constexpr int IDS_LINE = 281, IDS_LINES = 282;
inline constexpr int IDC_STATUS = 220;
inline constexpr int IDC_RESULT = 242;

// What both wizards share: the failure flag, the file and the entries (to write, or loaded).
// An export with `read` takes the entries from it when it writes the file, so that it holds what
// the system holds then; without, it writes `entries`.
class BookSheet : public platform::ui::PropertySheet {
 public:
  BookSheet(std::string caption, bool import);
  const bool import;
  bool failed = false;
  std::string path;
  std::vector<vs_tbeinfo_t> entries;
  std::function<std::vector<vs_tbeinfo_t>()> read;
  unsigned added = 0;  // entries the import added
};

// Builds the wizards' sheets (the caller runs do_modal).
void BuildExportWizard(BookSheet& sheet);
void BuildImportWizard(BookSheet& sheet);

// The folder's Export and Import commands: the wizard run modally over `owner`. The export reads
// the book from the system when it writes the file; the import answers how many entries it added.
// `read` stands in for the system's book where a caller has its own.
void RunExportWizard(platform::ui::Handle owner, std::function<std::vector<vs_tbeinfo_t>()> read = {});
unsigned RunImportWizard(platform::ui::Handle owner);

}  // namespace frvdirectory
