// The fixture with which uishot draws the internal SIP sheet's pages filled: "online-v15", an
// online system of interface version 15 with two SIP user groups and stored settings; both
// pages come from the sheet opened through its own class.
#include <cstring>
#include <memory>
#include <vector>

#include "core_fixture.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/server_choice.h"
#include "localusers.h"
#include "platform/registry/test_support.h"
#include "record_values.h"
#include "sip_server.h"
#include "uishot_modules.h"

namespace {

namespace com = platform::com;
namespace ui = platform::ui;
using namespace frvtools_test;
using com::S_OK;

class OnlineSettings : public localusers_test::PictureSystem {
 public:
  // The base constructor already scripts the sessions, the group search and the user check, so
  // only the stored settings remain to be answered here.
  OnlineSettings() : PictureSystem({localusers_test::group(1, "Office"), localusers_test::group(2, "Warehouse")}) {
    vs_sipinterninfo3_t stored{};
    stored.sipinterninfo2.sipinterninfo.rollout = 1;
    // Must be the id of a group given to the base above: 2 is "Warehouse", so the search can list
    // the group that the settings refer to.
    stored.sipinterninfo2.rolloutgroupid = id_of(2);
    // The two numbers are the text's place and room in the record, and neighbours abut: 24 + 128 =
    // 152, where the next value goes, and 188 + 256 = 444.
    frvlocalusers::sipintern::SetText(stored, 24, 128, "http://images.example/phone.png");
    frvlocalusers::sipintern::SetU32(stored, 152, 1);
    frvlocalusers::sipintern::SetText(stored, 156, 32, "Company directory");
    frvlocalusers::sipintern::SetText(stored, 188, 256, "ldap.example");
    frvlocalusers::sipintern::SetU32(stored, 444, 389);
    frvlocalusers::sipintern::SetText(stored, 448, 128, "dc=example,dc=com");
    frvlocalusers::sipintern::SetText(stored, 744, 256, "http://firmware.example/desk");
    // Captured by value, since the local record is gone once the constructor returns; each call
    // hands out a fresh copy.
    server().on<&ITelvo15::sipinterninfo3_get>([stored](vs_sipinterninfo3_t** out) { return *out = task_copy(stored), S_OK; });
  }
};

// Both templates open the same sheet; any other id is refused before a system is set up.
bool open_template(UishotOpen& open) {
  if (open.template_id != 206 && open.template_id != 207) return false;
  // Declared before the dialog and so destroyed after it: the scripted answers outlast the sheet's
  // release.
  OnlineSettings system;
  ui::ModuleScope scope(frvlocalusers::module_resources());
  com::ComPtr<Ferovan::IFrvDialog> dialog;
  if (com::FAILED(frvlocalusers::CreateSipInternDialog(nullptr, Ferovan::IFrvDialog::iid, dialog.put_void())))
    return false;
  return com::SUCCEEDED(dialog->DoModal(0));
}

// Runs during static initialization; the fixture is registered only if registering the module
// succeeded.
[[maybe_unused]] const bool registered = uishot_register_module("frvlocalusers", &frvlocalusers::module_resources) &&
                                         uishot_register_fixture("frvlocalusers", "online-v15", open_template);

}  // namespace
