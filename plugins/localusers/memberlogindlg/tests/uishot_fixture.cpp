// The fixture with which uishot draws the SIP user dialog's pages filled: "online-v15", an
// online system of interface version 15 holding one SIP user with a TAMI entry; both pages come
// from the dialog opened through its own class.
#include <cstring>
#include <memory>
#include <vector>

#include "core_fixture.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/server_choice.h"
#include "memberlogindlg.h"
#include "platform/registry/test_support.h"
#include "record_values.h"
#include "sip_server.h"
#include "uishot_modules.h"

namespace {

namespace com = platform::com;
namespace ui = platform::ui;
using namespace frvtools_test;
using com::S_OK;

// Zeroes the whole field first, so shorter text is padded with zeros: "31" sets two bytes and
// clears the rest. A text of N or more characters fills the field and leaves no terminator.
template <size_t N>
void fill(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::memcpy(field, text, std::min(N, std::strlen(text)));
}

class OnlineUser : public localusers_test::PictureSystem {
 public:
  OnlineUser() : PictureSystem({localusers_test::group(1, "Office"), localusers_test::group(2, "Warehouse")}) {
    // Two parameters get numbers of their own, 25 and 59; every other one answers 1, so no lookup
    // fails.
    server().on<&ITelvo::sysparam_get>([](vs_sysparam_t p, unsigned** out) {
      const unsigned v = p == VS_SYSPARAM_MAX_SIPREGISTRATIONS_VAL ? 25 : p == VS_SYSPARAM_MAX_SIPCALLS_VAL ? 59 : 1;
      return *out = task_copy(v), S_OK;
    });
    vs_sipuserinfo_t user{};
    user.id = id_of(7);
    user.usergroupid = id_of(2);
    fill(user.rnr.tlnrnr, "31");
    fill(user.sipid.name, "reception-desk");
    fill(user.username.name, "reception");
    fill(user.password.name, "secret");
    user.maxreg = 2;
    user.curreg = 1;
    user.maxcalls = 6;
    user.lockstate = static_cast<vs_btzus_t>(1);
    // The lambda captures the record by value because user is a local of this constructor while
    // the handler runs later. The id asked for is ignored: each call gets a new copy of this one
    // user.
    server().on<&ITelvo11::sipuserinfo_get>([user](vs_id_t, vs_sipuserinfo_t** out) { return *out = task_copy(user), S_OK; });
    server().on<&ITelvo11::rnrcount_get>([](vs_tlnrnr_t, unsigned** out) { return *out = task_copy(1u), S_OK; });
    server().on<&ITelvo4::berinfo2list_get>([](vs_id_t, vs_berinfo2list_t** out) {
      std::vector<vs_berinfo2_t> list = {{static_cast<vs_berstate_t>(1), frvmemberlogindlg::kTamiLogin, {}, 0}};
      return *out = task_list<vs_berinfo2list_t>(list), S_OK;
    });
  }
};

// Turns down other templates before the fake system is set up. The system is declared ahead of the
// dialog so that it is destroyed after it, and the dialog is released while its server still
// exists.
bool open_template(UishotOpen& open) {
  if (open.template_id != frvmemberlogindlg::IDD_GENERAL && open.template_id != frvmemberlogindlg::IDD_CREDENTIALS)
    return false;
  OnlineUser system;
  com::ComPtr<Ferovan::IFrvSipUserAccountDialog> dialog;
  if (com::FAILED(frvmemberlogindlg::CreateSipUserAccountDialog(nullptr, Ferovan::IFrvSipUserAccountDialog::iid,
                                                                dialog.put_void())) ||
      dialog->Init(7) != S_OK)
    return false;
  // SUCCEEDED also accepts S_FALSE, so a dialog closed without OK still counts as drawn.
  return com::SUCCEEDED(dialog->DoModal(0));
}

// The initialiser does the registering at static initialisation; the fixture is registered only if
// the module was.
[[maybe_unused]] const bool registered =
    uishot_register_module("frvmemberlogindlg", &frvmemberlogindlg::module_resources) &&
    uishot_register_fixture("frvmemberlogindlg", "online-v15", open_template);

}  // namespace
