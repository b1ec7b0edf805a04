// The fixture with which uishot draws the account dialog's pages filled: "online-v15", an online
// system of interface version 15 whose provider selects accounts implicitly.
#include <memory>

#include "account_picture.h"
#include "core_fixture.h"
#include "frvtools/server_choice.h"
#include "frvvoiplogindlg/acc_dialog.h"
#include "platform/registry/test_support.h"
#include "record_values.h"
#include "uishot_modules.h"

namespace {

namespace com = platform::com;
using namespace frvtools_test;
using com::S_OK;

using voip_test::OnlineAccount;

bool open_template(UishotOpen& open) {
  using namespace frvvoiplogindlg;
  const int t = open.template_id;
  if (t != IDD_GENERAL && t != IDD_OUTGOING && t != IDD_INCOMING) return false;
  OnlineAccount system;
  com::ComPtr<Ferovan::IFrvSipAccDialog2> dialog;
  if (com::FAILED(CSipAccDialog::create(nullptr, Ferovan::IFrvSipAccDialog2::iid, dialog.put_void()))) return false;
  vs_sipaccountinfo2_t r{};
  r.id = id_of(7);
  r.providerid = id_of(1);
  put(r.accountname.sipaccountname, "Head office account");
  put(r.description.sipaccountname, "4930123456");
  put(r.username.sipusername, "4930123456");
  put(r.password.sipaccountpassword, "secret");
  r.active = vs_bool_true;
  r.status = static_cast<vs_sipaccstatus_t>(1);
  put(r.arrrnr[0].tlnrnr, "471*");
  put(r.arrrnr[1].tlnrnr, "20");
  for (int k = 0; k < 10; ++k) put(r.arrdurchwahl[k].tlnrnr, std::to_string(100 + k).c_str());
  const vs_id_t provider = id_of(1);
  dialog->SetAccountInfo2(&r, &provider);
  dialog->DoModal(0);
  return true;
}

[[maybe_unused]] const bool registered = uishot_register_module("frvvoiplogindlg", &frvvoiplogindlg::module_resources) &&
                                         uishot_register_fixture("frvvoiplogindlg", "online-v15", open_template,
                                                                 {{246, {247}}});

}  // namespace
