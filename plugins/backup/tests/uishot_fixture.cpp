// The fixture with which uishot draws the backup plug-in's pages filled, as a user meets them:
// "systems", an online system of interface version 10 with two data versions (three for the
// tidy-up page) and a backup file on the PC, or the offline system for the export's path page. The page
// of a backup file (203) is the file's properties; the wizards' pages are reached by pressing
// Next as a person does, their last pages after the job of the progress page has ended.
#include <chrono>
#include <filesystem>
#include <thread>

#include "backup_fixture.h"
#include "frvtools/testing/file_list_data.h"
#include "platform/shell/folder.h"
#include "ui/property_sheet.h"
#include "uishot_modules.h"

namespace backup_test {
namespace {

namespace com = platform::com;

class Systems : public BackupTest {
 public:
  // `full`: as many data versions as the system keeps (the tidy-up page comes first).
  explicit Systems(bool as_offline, bool full = false) {
    use_scripted_host = false;
    SetUp();
    if (as_offline) {
      offline();
      database().answer<&ITelvoDatabase::CreateBackup>(S_OK);
      return;
    }
    online(10);
    for (const char* label : {"Monday", "Tuesday"}) versions().add(label, 3, "weekly backup");
    if (full) versions().add("Wednesday", 3, "weekly backup");
    const char* lang = ui::language() == ui::Lang::De ? "de" : ui::language() == ui::Lang::Fr ? "fr" : "en";
    file = std::string("branch-") + lang + ".qyb";
    std::filesystem::copy_file(archive("branch.qyb", {{"backup.ini", backup_ini("Branch office")}}), file,
                               std::filesystem::copy_options::overwrite_existing);
  }
  ~Systems() override { TearDown(); }
  void TestBody() override {}
  std::string file;
};

// The label page asks for a name before Next.
void name_the_version(ui::PropertySheet& sheet) {
  ui::PropertyPage* page = sheet.active_page();
  if (page && page->template_id() == 207 && page->text(212).empty()) page->set_text(212, "Friday");
}

// Presses Next, as a person fills the pages, until the page of template `id` shows; past a
// progress page its timer is ticked until the job has ended (it runs on its own thread under
// uishot's host).
std::function<void(ui::PropertySheet&)> walk_to(int id) {
  return [id](ui::PropertySheet& sheet) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (sheet.active_page() && sheet.active_page()->template_id() != id &&
           std::chrono::steady_clock::now() < deadline) {
      name_the_version(sheet);
      if (sheet.wizard_buttons() & ui::PSWIZB_NEXT) {
        if (!sheet.press(ui::SheetButton::Next)) return;
      } else {
        sheet.active_page()->send_message(ui::WM_TIMER, 314);
        std::this_thread::yield();
      }
    }
  };
}

bool open_template(UishotOpen& open) {
  switch (open.template_id) {
    case frvbackup::IDD_DATA_VERSION: {
      Systems systems(false);
      com::ComPtr<platform::shell::IShellExtInit> init;
      frvbackup::CreateBackupFolder(nullptr, platform::shell::IShellExtInit::iid, init.put_void());
      com::ComPtr<platform::shell::IDataObject> data;
      FileListData::create_instance(nullptr, platform::shell::IDataObject::iid, data.put_void(),
                                    std::vector<std::string>{systems.file});
      if (!init || init->Initialize(nullptr, data.get(), nullptr) != S_OK) return false;
      com::ComPtr<platform::shell::IShellPropSheetExt> pages;
      init->QueryInterface(platform::shell::IShellPropSheetExt::iid, pages.put_void());
      ui::PropertySheet sheet("branch.qyb");
      sheet.set_prop_title(true);
      pages->AddPages([&](ui::PageHandle p) { sheet.add_page(std::move(p)); return true; }, 0);
      sheet.do_modal(0);
      return true;
    }
    case 215: {  // the export's path page: offline, no file name given
      Systems systems(true);
      frvbackup::RunBackupWizard(0, "", nullptr);
      return true;
    }
    case 216:
    case 217:
    case 206:
    case 207:
    case 210:
    case 119: {
      Systems systems(false, open.template_id == 217);
      open.walk = walk_to(open.template_id);
      frvbackup::RunBackupWizard(0, "", nullptr);
      return true;
    }
    case 219:
    case 220: {
      Systems systems(false);
      vs_backupinfo_t version{};
      std::memcpy(version.backuplabel.backuplabel, "Monday", 6);
      version.backuptype = 3;
      open.walk = walk_to(open.template_id);
      frvbackup::RunRestoreWizard(0, version);
      return true;
    }
    case 214:
    case 212:
    case 209:
    case 213:
    case 211: {
      Systems systems(false);
      open.walk = walk_to(open.template_id);
      frvbackup::RunUploadWizard(0, systems.file, nullptr);
      return true;
    }
    default:
      return false;
  }
}

[[maybe_unused]] const bool registered = uishot_register_module("frvbackup", &frvbackup::module_resources) &&
                                         uishot_register_fixture("frvbackup", "systems", open_template, {{217, {209}}});

}  // namespace
}  // namespace backup_test
