// The fixture with which uishot draws the software plug-in's dialogs filled, as a user sees them:
// "online-v10", an online system of interface version 10 with a package of two SW parts. The
// package page (203) is the file's properties, the change of release (208) the release menu's
// dialog; the wizard's pages are reached by
// pressing Next as a person does (three releases on the system for the tidy-up page 217).
#include <chrono>
#include <filesystem>
#include <thread>

#include "software_fixture.h"
#include "platform/shell/folder.h"
#include "ui/property_sheet.h"
#include "uishot_modules.h"

namespace software_test {
namespace {

namespace com = platform::com;

class OnlineSystem : public SoftwareTest {
 public:
  explicit OnlineSystem(bool full) {
    use_scripted_host = false;
    SetUp();
    online(10);
    releases().add("R0.3900", "previous issue");
    if (full) releases().add("R0.3800", "old issue");
    file = package("parts", {{"release.ini", release_ini("R2.4100")},
                             {"pkgmgr/base.pkg", "[ger]\ndisplayname=Base system\ndescription=The base of the system software\n[files]\nfile1=base.bin\n[general]\ninstall=always\n"},
                             {"pkgmgr/voice.pkg", "[ger]\ndisplayname=Voice mail\ndescription=Announcements and voice boxes\n[files]\nfile1=voice.bin\n[general]\ninstall=user\n"},
                             {"base.bin", "base"},
                             {"voice.bin", "voice"}});
    // The path page shows the name as given: a short one beside uishot's working folder, one per
    // language, so that the picture does not depend on the temporary folder's name.
    const char* lang = ui::language() == ui::Lang::De ? "de" : ui::language() == ui::Lang::Fr ? "fr" : "en";
    const std::string near = std::string("parts-") + lang + ".qys";
    std::filesystem::copy_file(file, near, std::filesystem::copy_options::overwrite_existing);
    file = near;
  }
  ~OnlineSystem() override { TearDown(); }
  void TestBody() override {}
  std::string file;
};

// The page the sheet shows after Next, the upload's end awaited on the page's timer.
void next_past_upload(ui::PropertySheet& sheet) {
  while (sheet.active_index() < 5 && sheet.press(ui::SheetButton::Next)) {
  }
  // The upload runs on its own thread under uishot's host: the page's timer is ticked until it
  // has ended (within a generous bound for a loaded machine).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!(sheet.wizard_buttons() & ui::PSWIZB_NEXT) && std::chrono::steady_clock::now() < deadline) {
    sheet.page(5).send_message(ui::WM_TIMER, 314);
    std::this_thread::yield();
  }
  sheet.press(ui::SheetButton::Next);
}

bool open_template(UishotOpen& open) {
  switch (open.template_id) {
    case frvsoftware::IDD_SWITCH_RELEASE: {
      OnlineSystem system(false);
      int restart = 0;
      frvsoftware::AskReleaseChange(0, restart);
      return true;
    }
    case frvsoftware::IDD_PACKAGE: {
      OnlineSystem system(false);
      com::ComPtr<platform::shell::IShellExtInit> init;
      frvsoftware::CreateSoftwareFolder(nullptr, platform::shell::IShellExtInit::iid, init.put_void());
      com::ComPtr<platform::shell::IDataObject> data;
      FileListData::create_instance(nullptr, platform::shell::IDataObject::iid, data.put_void(),
                                    std::vector<std::string>{system.file});
      if (!init || init->Initialize(nullptr, data.get(), nullptr) != S_OK) return false;
      com::ComPtr<platform::shell::IShellPropSheetExt> pages;
      init->QueryInterface(platform::shell::IShellPropSheetExt::iid, pages.put_void());
      ui::PropertySheet sheet("parts.qys");
      sheet.set_prop_title(true);
      pages->AddPages([&](ui::PageHandle p) { sheet.add_page(std::move(p)); return true; }, 0);
      sheet.do_modal(0);
      return true;
    }
    case 116:
    case 206:
    case 209:
    case 217:
    case 218:
    case 210:
    case 119: {
      OnlineSystem system(open.template_id == 217);
      if (open.template_id == 119) open.walk = next_past_upload;
      frvsoftware::RunInstallWizard(0, system.file, nullptr);
      return true;
    }
    default:
      return false;
  }
}

[[maybe_unused]] const bool registered = uishot_register_module("frvsoftware", &frvsoftware::module_resources) &&
                                         uishot_register_fixture("frvsoftware", "online-v10", open_template,
                                                                 {{217, {209}}});

}  // namespace
}  // namespace software_test
