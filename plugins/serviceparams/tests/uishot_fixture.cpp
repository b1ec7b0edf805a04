// The fixture with which uishot draws the plug-in's pages filled, as a user sees them:
// "spm-v5", an online system of interface version 5 (both password pages) whose server is a
// FakeTelvo with the service-call check on, two service call numbers and a message dialer
// reached over an internet service provider. Pages 205 and 207 are drawn in the properties
// sheet, 206 and 208 in the password sheet, 209-212 and 107 in the message-dialer sheet.
#include "serviceparams_fixture.h"
#include "uishot_modules.h"

namespace serviceparams_test {
namespace {

// The test fixture's set-up outside a test run, with uishot's own host left in place.
class SpmSystem : public ServiceParamsTest {
 public:
  SpmSystem() {
    use_scripted_host = false;
    SetUp();
    params.activemodem = 1;
    feature.enabled = vs_bool_true;
    numbers.srnr[0] = number(1, true, "0891-4711");
    numbers.srnr[9] = number(2, false, "*72001??");
    md.server_access = 2;
    SetField(md.einwahl_rnr.extrnr, sizeof md.einwahl_rnr.extrnr, "0191011");
    SetField(md.ppp_auth_user.str, sizeof md.ppp_auth_user.str, "pabx");
    SetField(md.mail_from.str, sizeof md.mail_from.str, "pabx@example.com");
    SetField(md.mail_srv_smtp.str, sizeof md.mail_srv_smtp.str, "smtp.example.com");
    SetField(md.mail_to.str, sizeof md.mail_to.str, "service@example.com");
    SetField(md.mail_subject.str, sizeof md.mail_subject.str, "Fault report");
    md.standby_time = 60;
    md.waiting_time = 300;
    md.max_anz_queued = 20;
    online(5);
  }
  ~SpmSystem() override { TearDown(); }
  void TestBody() override {}
};

bool open_template(UishotOpen& open) {
  SpmSystem system;
  switch (open.template_id) {
    case IDD_SPM:
    case IDD_CALLRNR:
      ShowPropertiesSheet(5, std::nullopt);
      return true;
    case IDD_PASSWORD:
    case IDD_PW_PHONE:
      ShowPasswordSheet(5);
      return true;
    case IDD_MD_GENERAL:
    case IDD_MD_CONN:
    case IDD_MD_SERVER:
    case IDD_MD_MAIL:
    case IDD_MD_EXPANDED:
      ShowMessageDialerSheet();
      return true;
    default:
      return false;
  }
}

[[maybe_unused]] const bool registered =
    uishot_register_module("frvserviceparams", &frvserviceparams::module_resources) &&
    uishot_register_fixture("frvserviceparams", "spm-v5", open_template);

}  // namespace
}  // namespace serviceparams_test
