// The fixture with which uishot draws the "Advanced" options page 107: "online-v10", an online
// system of interface version 10 whose FakeTelvo holds a few options switched on, the page
// opened through the feature overview's property-sheet handler.
#include <memory>

#include "core_fixture.h"
#include "online_picture.h"
#include "frvtools/server_choice.h"
#include "options_page.h"
#include "platform/registry/test_support.h"
#include "platform/shell/folder.h"
#include "record_values.h"
#include "ui/property_sheet.h"
#include "uishot_modules.h"

namespace {

namespace com = platform::com;
namespace ui = platform::ui;
using namespace frvtools_test;
using namespace frvtools::testing;

class Online : public OnlinePicture {
 public:
  Online() : OnlinePicture(10) {
    server().on<&ITelvo10::vtoptionmask_get2>([](vs_vtoptionmask_t** out) {
      return *out = task_copy(vs_vtoptionmask_t{0x0000000Bu, 0x4u, 0, 0}), S_OK;
    });
  }
};

bool open_template(UishotOpen& open) {
  if (open.template_id != frvfeatureview::IDD_OPTIONS) return false;
  Online system;
  com::ComPtr<platform::shell::IShellPropSheetExt> handler;
  if (com::FAILED(frvfeatureview::CreateAdtSheet(nullptr, platform::shell::IShellPropSheetExt::iid,
                                                 handler.put_void())))
    return false;
  ui::ModuleScope scope(frvfeatureview::module_resources());
  ui::PropertySheet sheet(ui::load_string(101));
  sheet.set_prop_title(true);
  handler->AddPages([&](ui::PageHandle page) { return sheet.add_page(page), true; }, 0);
  sheet.do_modal(0);
  return true;
}

[[maybe_unused]] const bool registered =
    uishot_register_module("frvfeatureview", &frvfeatureview::module_resources) &&
    uishot_register_fixture("frvfeatureview", "online-v10", open_template, {{107, {202}}});

}  // namespace
