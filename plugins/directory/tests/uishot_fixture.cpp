// The fixture with which uishot draws the telephone-book wizards' pages as a user reaches them:
// "book", a file of three lines (one refused). The import wizard's welcome (246), file (212) and
// loading (245) pages and the export wizard's welcome (243) and file (247) pages are walked to
// with Next; the import (213) and both completion pages (244, 248) follow finished steps and are
// drawn from their templates.
#include <unistd.h>

#include <fstream>
#include <string>

#include "book_file.h"
#include "directory.h"
#include "ui/property_sheet.h"
#include "uishot_modules.h"
#include "wizards.h"

namespace {

namespace ui = platform::ui;
using namespace frvdirectory;

std::string BookPath() {
  static const std::string path = [] {
    // A short name in the working folder, so that the edit shows it whole.
    const std::string p = "tb" + std::to_string(getpid() % 1000) + ".csv";
    const char s = UserBookSeparator();
    std::ofstream(p, std::ios::binary) << "Ann" << s << "0301" << s << "extern\r\nBob" << s << s << "x\r\nCy" << s
                                       << "12" << s << "intern\r\n";
    return p;
  }();
  return path;
}

bool open_book(UishotOpen& open) {
  const int wanted = open.template_id;
  const bool import = wanted == IDD_IMP_WELCOME || wanted == IDD_IMP_PATH || wanted == IDD_IMP_LOAD;
  const bool export_ = wanted == IDD_EXP_WELCOME || wanted == IDD_EXP_PATH;
  if (!import && !export_) return false;
  const std::string path = BookPath();
  open.walk = [path, wanted](ui::PropertySheet& sheet) {
    if (wanted == IDD_IMP_WELCOME || wanted == IDD_EXP_WELCOME) return;
    sheet.press(ui::SheetButton::Next);
    sheet.active_page()->type(IDC_PATH, path);
    if (wanted == IDD_IMP_LOAD) sheet.press(ui::SheetButton::Next);
  };
  if (import)
    RunImportWizard(0);
  else
    RunExportWizard(0, {});
  return true;
}

[[maybe_unused]] const bool registered = uishot_register_module("frvdirectory", &frvdirectory::module_resources) &&
                                         uishot_register_fixture("frvdirectory", "book", open_book);

}  // namespace
