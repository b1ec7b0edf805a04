// The fixture "onhold" with which uishot draws the module's pages through their own classes: the
// announcement-text install wizard on an online system over the test file system, each page
// reached as a person goes (the transfer page at its end, the completion page after it), and the
// music-on-hold pages filled.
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
#include "music_fixture.h"
#include "uishot_modules.h"

namespace onhold_uishot {

using namespace frvtools::testing;
namespace com = platform::com;
namespace ui = platform::ui;
namespace reg = platform::registry;

inline bool open_wizard(UishotOpen& open) {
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

}  // namespace onhold_uishot

// "music": the music-on-hold pages filled as a user sees them: page 159 on an online system of
// interface version 4 with an external feed and both announcements, page 181 on one of version 9
// with four channels, the second page shown.
namespace onhold_folders_test {
namespace {

class MusicSystem : public MusicTest {
 public:
  explicit MusicSystem(int version) {
    use_scripted_host = false;
    SetUp();
    old.select = VS_MOH_EXTERN;
    old.rea = {1, 3, 2};
    old.timer1_moh1 = 15;
    old.timer2_moh1 = 30;
    std::strcpy(old.filename1.filename, "welcome.726");
    std::strcpy(old.filename2.filename, "please_hold.726");
    std::strcpy(old.dir1.path, "/moh/announce1");
    std::strcpy(old.dir2.path, "/moh/announce2");
    tenants[1].select = VS_MOH_EXTERN;
    std::strcpy(tenants[1].announce2_filename.filename, "goodbye.726");
    online(version);
  }
  ~MusicSystem() override { TearDown(); }
  void TestBody() override {}
  using MusicTest::folder;
  using MusicTest::list;
};

bool open_music(UishotOpen& open) {
  if (open.template_id == IDD_MUSIC) {
    MusicSystem system(4);
    ShowMusicSheet(0);
    return true;
  }
  if (open.template_id == IDD_MUSIC2) {
    MusicSystem system(9);
    auto f = system.folder(true);
    system.list(f.get());
    ShowMusicSheet2(0, CurrentMusic2List().records(), 4, 2);
    return true;
  }
  return false;
}

// "onhold": the wizard's pages and the music-on-hold pages.
bool open_any(UishotOpen& open) { return open_music(open) || onhold_uishot::open_wizard(open); }

[[maybe_unused]] const bool registered = uishot_register_module("frvonhold", &frvonhold::module_resources) &&
                                         uishot_register_fixture("frvonhold", "onhold", open_any);

}  // namespace
}  // namespace onhold_folders_test
