// The module frvfeatureview: the feature overview "System features" below every system, listing
// the folders registered under AdtFolders, and the handler that adds the "Advanced" options page
// to the overview's properties.
#include <string_view>

#include "ferovan/registered_folder.h"
#include "ferovan/registration.h"
#include "frvfeatureview_classes.h"
#include "frvfeatureview_res.h"
#include "options_page.h"

namespace {

struct Traits : Ferovan::RegisteredFolderTraits {
  static constexpr platform::com::CLSID kClsid = frvfeatureview::CLSID_AdtFolder;
  static const char* class_name() { return "CAdtFolder"; }
  static const platform::ui::ModuleResources& module_resources() { return frvfeatureview_resources(); }
  static constexpr Ferovan::ListKey kList = Ferovan::ListKey::AdtFolders;
  static constexpr std::string_view kTag{"Adt\x02", 4};
  static constexpr int kNameColumn = 103;
  static constexpr int kDescriptionColumn = 104;
  static constexpr int kItemMenu = 226;
  static constexpr unsigned kExplore = 32778;
  static constexpr unsigned kOpen = 32779;
  static constexpr int kIcon = 201;
  static constexpr int kOpenIcon = 202;
  static constexpr uint32_t kDefaultAttributes = 0xA8000000;
  static constexpr Ferovan::ListViewStyle kListViewStyle = {0, 0x8004};  // the view's style bits
};

Ferovan::ModuleClass g_classes[] = {
#include "frvfeatureview_classes.inc"
};

// The overview's class key names the options page's handler (shellex\PropertySheetHandlers).
const platform::com::CLSID kSheetHandlers[] = {frvfeatureview::CLSID_AdtSheet};
const bool g_handlers_set = [] {
  for (Ferovan::ModuleClass& c : g_classes)
    if (c.clsid == frvfeatureview::CLSID_AdtFolder) c.sheet_handlers = kSheetHandlers;
  return true;
}();

Ferovan::CFrvModule g_module({"frvfeatureview", "frvfeatureview.dll", &frvfeatureview_resources, g_classes});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
