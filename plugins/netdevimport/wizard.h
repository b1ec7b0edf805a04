// The import wizard of frvnetdevimport: welcome, file, loading (the file read and each line
// tested), import (one creation per entry) and completion. Reading and importing run on the
// worker runner; their errors reach the person through the GUI thread.
#pragma once

#include <telvoidl/telvo.h>

#include <string>
#include <vector>

#include "ferovan/wizard.h"
#include "platform/com/runtime.h"
#include "ui/resources.h"

namespace frvnetdevimport {

using platform::com::HRESULT;

inline constexpr int IDS_SELECT_FILE = 118;
inline constexpr int IDS_SELECT_FILE_TEXT = 119;
inline constexpr int IDS_LOAD_FILE = 120;
inline constexpr int IDS_LOAD_FILE_TEXT = 121;
inline constexpr int IDS_LOADED = 122;
inline constexpr int IDS_NO_ENTRIES = 123;
inline constexpr int IDS_IMPORT = 124;
inline constexpr int IDS_IMPORT_TEXT = 125;
inline constexpr int IDS_CAPTION = 240;
inline constexpr int IDS_INTERRUPTED = 241;
inline constexpr int IDS_NO_NUMBER = 242;
// The log's words: the loading page's (a rejected line and why), the import page's.
inline constexpr int IDS_ERROR_IN_LINE = 250;
inline constexpr int IDS_CANNOT_LOAD = 251;
inline constexpr int IDS_NO_CONNECTION = 252;
inline constexpr int IDS_INVALID_TYPE = 253;
inline constexpr int IDS_INVALID_MAC = 254;
inline constexpr int IDS_INVALID_CONNECTION = 255;
inline constexpr int IDS_ADDING = 256;
inline constexpr int IDS_ERROR = 257;
inline constexpr int IDS_FINISHED = 258;
inline constexpr int IDS_ADDED = 259;
inline constexpr int IDS_REJECTED = 260;
inline constexpr int IDS_LONG_NUMBER = 261;
inline constexpr int IDS_LONG_ADDRESS = 262;
inline constexpr int IDS_LARGE_PORT = 263;
inline constexpr int IDS_SAME_NUMBER = 264;
inline constexpr int IDS_NUMBER_NOT_DIGITS = 265;
// The import log's note after a device of a line without a number: the number it was given.
inline constexpr int IDS_NUMBER_GIVEN = 266;
// The counts of the import log when they are one, and the word after the count of loaded lines.
inline constexpr int IDS_ADDED_ONE = 267;
inline constexpr int IDS_REJECTED_ONE = 268;
inline constexpr int IDS_LINE = 269, IDS_LINES = 270;
inline constexpr int IDI_IPHW = 100;
inline constexpr int IDB_WATERMARK = 235;
inline constexpr int IDB_HEADER = 236;
inline constexpr int IDD_WELCOME = 243;
inline constexpr int IDD_PATH = 212;
inline constexpr int IDD_LOAD = 245;
inline constexpr int IDD_IMPORT = 213;
inline constexpr int IDD_COMPLETION = 244;
inline constexpr int IDC_TITLE = 238;
inline constexpr int IDC_PATH = 212;
inline constexpr int IDC_BROWSE = 207;
inline constexpr int IDC_PROGRESS = 208;
inline constexpr int IDC_LOG = 1043;
inline constexpr int IDC_ACCEPTED = 1029;
inline constexpr int IDC_ERRORS = 1028;
inline constexpr int IDC_LINES_WORD = 1005;  // after the count of loaded lines
inline constexpr int IDC_END_TEXT = 220;
inline constexpr int IDC_RESULT = 242;

// The wizard and its shared state. The import page makes the entries; Finish writes nothing.
class CImpWizSheet : public Ferovan::WizardSheet {
 public:
  explicit CImpWizSheet(const vs_id_t& module);
  bool failed = false;
  bool cancelled = false;
  std::string path;
  vs_id_t module{};
  std::vector<vs_eginfo2_t> entries;

 protected:
  bool Create() override { return true; }
};

const platform::ui::ModuleResources& module_resources();

HRESULT CreateIpHwImpWiz(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvnetdevimport
