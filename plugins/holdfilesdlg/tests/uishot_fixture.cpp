// The fixtures with which uishot draws the music-file dialog through its own classes over the
// test file system: "files" (the music page with two installed files),
// "time" (the time-announcement page with a voice-mail language and a faulty one) and the
// install dialog 175 (through "time").
#include "frvtools/zip.h"
#include "holdfiles_fixture.h"
#include "platform/paths.h"
#include "time_page.h"
#include "uishot_modules.h"

namespace holdfiles_test {
namespace {

class Fixture : public HoldFilesTest {
 public:
  Fixture() {
    use_scripted_host = false;
    SetUp();
    files().add_music("default.726", std::string(20480, 'd'));
    files().add_music("Summer_evening.726", std::string(81920, 's'));
    files().add_announcement("welcome.726", std::string(12288, 'w'));
    auto& languages = efs().area<EfsTimeLanguages>();
    languages.add(VS_LANGUAGE_GERMAN);
    languages.add(VS_LANGUAGE_ENGLISH, VS_INSTALLED_IVM);
    languages.add(VS_LANGUAGE_FRENCH, VS_INSTALLED_AWAKE, true);
  }
  ~Fixture() override { TearDown(); }
  void TestBody() override {}
  using HoldFilesTest::run;
  // A language archive in the fixture's folder.
  std::string Archive() {
    const std::string root = dir_ + "/qyd";
    platform::make_directories(root);
    std::ofstream(root + "/language.ini") << "[neutral]\napplication=awake\nlanguage=ENG\n";
    std::ofstream(root + "/00.726") << std::string(4096, 'z');
    const char* names[] = {"language.ini", "00.726"};
    const std::string path = dir_ + "/english.qyd";
    FrvZip(path.c_str(), root.c_str(), 2, names);
    return path;
  }
};

bool open_files(UishotOpen& open) {
  if (open.template_id != IDD_FILES) return false;
  Fixture fixture;
  fixture.run();
  return true;
}

bool open_time(UishotOpen& open) {
  if (open.template_id == IDD_TIME_INSTALL) {
    Fixture fixture;
    ui::ModuleScope scope(module_resources());
    RunTimeInstall(0, fixture.Archive(), EfsFake::path_record("/hd/moh/time/2"), VS_LANGUAGE_ENGLISH);
    return true;
  }
  if (open.template_id != IDD_FILES) return false;
  open.walk = [](ui::PropertySheet& sheet) { sheet.select_page(2); };
  Fixture fixture;
  fixture.run(true);
  return true;
}

[[maybe_unused]] const bool registered =
    uishot_register_module("frvholdfilesdlg", &frvholdfilesdlg::module_resources) &&
    uishot_register_fixture("frvholdfilesdlg", "files", open_files, {{121, {128}}}) &&
    uishot_register_fixture("frvholdfilesdlg", "time", open_time, {{121, {128}}});

}  // namespace
}  // namespace holdfiles_test
