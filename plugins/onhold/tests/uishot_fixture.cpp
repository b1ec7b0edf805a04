// The fixture with which uishot draws the announcement-text install wizard through its own
// classes: "wizard", on an online system over the test file system, each page reached as a
// person goes (the transfer page at its end, the completion page after it).
#include <fstream>
#include <thread>

#include "frvtools/server_choice.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/efs_announcements.h"
#include "frvtools/testing/efs_fake.h"
#include "frvtools/transfer.h"
#include "onhold.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_support.h"
#include "ui/host.h"
#include "uishot_modules.h"

namespace onhold_uishot {
namespace {

using namespace frvtools::testing;
namespace com = platform::com;
namespace ui = platform::ui;
namespace reg = platform::registry;

bool open_wizard(UishotOpen& open) {
  using namespace frvonhold;
  const int id = open.template_id;
  if (id != IDD_WELCOME && id != IDD_PATH && id != IDD_TRANSFER && id != IDD_COMPLETION) return false;
  const std::string dir = platform::make_temp_dir("moh");
  const std::string file = dir + "/text1.726";
  std::ofstream(file, std::ios::binary) << std::string(4096, 'w');
  reg::testing::use_memory_store();
  frvtools::testing::reset_transfer_settings();
  const std::string key = std::string(reg::kRoot) + "\\NUV\\FileTransfer";
  reg::store().create_key(reg::Hive::CurrentUser, key);
  reg::store().set_value(reg::Hive::CurrentUser, key, "Method", reg::Value::string("telvo"));
  TelvoAnswers a;
  a.chain = 13;
  auto server = make_fake<FakeTelvo>(a);
  server->answer<&ITelvo::OpenSession>(com::S_OK);
  server->answer<&ITelvo5::OpenSession2>(com::S_OK);
  server->answer<&ITelvo::CloseSession>(com::S_OK);
  {
    EfsFake efs(*server.get());
    efs.area<EfsAnnouncements>();
    FRVOZKRELEASEINFO release{};
    FrvGetOzkReleaseInfo(13, release);
    auto system = make_fake<FakeSystem>(make_system_info(
        com::GUID{0x0B1A2C3D, 0x1234, 0x4567, {0x89, 0xAB, 0, 0, 0, 0, 0, 9}}, u"Branch", false));
    system->logged_in = true;
    system->connection = make_fake<FakeConnection>();
    system->connection->details = {0xC0A80A14, 0, release.uMajor, release.uMinor, 47, 0};
    FrvSetCurrentSystem(system.get());
    FakeClassRegistration registration(FrvGetBestTelvoCLSID(), server->unknown());
    open.walk = [id](ui::PropertySheet& sheet) {
      if (id == IDD_WELCOME) return;
      sheet.press(ui::SheetButton::Next);
      if (id == IDD_PATH) return;
      sheet.press(ui::SheetButton::Next);
      for (int i = 0; i < 100000 && sheet.wizard_buttons() != ui::PSWIZB_NEXT; ++i) {
        ui::host().clock().sleep(100);
        std::this_thread::yield();
      }
      if (id == IDD_COMPLETION) sheet.press(ui::SheetButton::Next);
    };
    RunAnstextWizard(0, file);
    reset_current_systems();
  }
  frvtools::testing::reset_transfer_settings();
  platform::remove_tree(dir);
  return true;
}

[[maybe_unused]] const bool registered = uishot_register_module("frvonhold", &frvonhold::module_resources) &&
                                         uishot_register_fixture("frvonhold", "wizard", open_wizard);

}  // namespace
}  // namespace onhold_uishot
