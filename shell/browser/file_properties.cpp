/*
 * Turns a file path into a modal property sheet. The name's extension leads through the registry
 * to a ProgID, and the subkeys under that ProgID name the handler classes. Each handler is
 * created, given the file and asked for pages, which collect in one list that the sheet is then
 * filled from. A handler that fails to load or declines the file is passed over, so the others
 * still get their turn.
 */
#include "file_properties.h"

#include <cstdio>
#include <vector>

#include "outside_drag.h"
#include "platform/com/runtime.h"
#include "platform/registry/registry.h"
#include "platform/shell/folder.h"
#include "ui/property_sheet.h"
#include "zltbrowser/texts.h"

namespace zlt {

namespace com = platform::com;
namespace reg = platform::registry;
namespace shell = platform::shell;
namespace ui = platform::ui;

namespace {

// Returns the failure status itself, so a caller can print and leave in one statement.
int refuse(const std::string& why) {
  std::fprintf(stderr, "zltbrowser: %s\n", why.c_str());
  return 1;
}

}  // namespace

int show_file_properties(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  // The dot is sought in the name alone, so "/a.d/readme" has no extension. "x.tar.gz" gives
  // ".gz", while ".profile" has its only dot at 0 and is refused.
  if (dot == std::string::npos || dot == 0) return refuse(host_text(HostText::PropertiesNoExtension, {path}));
  const std::string extension = name.substr(dot);
  const std::optional<std::string> prog_id = reg::get_string(reg::Hive::ClassesRoot, extension, "");
  if (!prog_id || prog_id->empty()) return refuse(host_text(HostText::PropertiesNoFileType, {path, extension}));
  const std::string key = *prog_id + "\\shellex\\PropertySheetHandlers";

  platform::qtui::OutsideDrag drop;
  drop.files = {path};
  com::ComPtr<shell::IDataObject> data = outside_data(drop);
  std::vector<ui::PageHandle> pages;
  std::vector<com::ComPtr<shell::IShellPropSheetExt>> handlers;  // alive while their pages are shown
  // A missing key counts as an empty list and ends in the no-page refusal below.
  for (const std::string& entry : reg::store().subkeys(reg::Hive::ClassesRoot, key).value_or(std::vector<std::string>{})) {
    // A handler's class is the entry's text ("QYSPage" = "{...}"), or the entry's own name.
    const std::string text = reg::get_string(reg::Hive::ClassesRoot, key + "\\" + entry, "").value_or(entry);
    // value_or covers an entry without a text; this test covers one whose text is empty.
    std::optional<com::GUID> clsid = com::parse_guid(text.empty() ? entry : text);
    if (!clsid) continue;
    // Classes come only from modules of the installation (the runtime's confined loader).
    com::ComPtr<shell::IShellExtInit> init;
    if (com::FAILED(com::CoCreateInstance(*clsid, nullptr, com::CLSCTX_ALL, shell::IShellExtInit::iid, init.put_void())))
      continue;
    // A handler that does not take the file (not its kind, unreadable) adds nothing.
    if (com::FAILED(init->Initialize(nullptr, data.get(), prog_id->c_str()))) continue;
    com::ComPtr<shell::IShellPropSheetExt> sheet_ext = init.as<shell::IShellPropSheetExt>();
    if (!sheet_ext) continue;
    sheet_ext->AddPages(
        [&pages](ui::PageHandle page) {
          // A null page is dropped, but the handler is still answered true.
          if (page) pages.push_back(std::move(page));
          return true;
        },
        0);
    handlers.push_back(std::move(sheet_ext));
  }
  if (pages.empty()) return refuse(host_text(HostText::PropertiesNoPage, {path, *prog_id}));
  ui::PropertySheet sheet(name);
  sheet.set_prop_title(true);
  for (const ui::PageHandle& page : pages) sheet.add_page(page);
  sheet.set_start_page(0);
  sheet.do_modal(0);
  return 0;
}

}  // namespace zlt
