// The fixture with which uishot draws the file-system plug-in's pages filled, as a user sees
// them: "online-v14", an online system whose file system holds the volume "/flash" with a few
// files and folders. The item pages open through the item sheet (one file; a folder and two
// files), the volume page through the sheet of the volume, the root page in a sheet of its own.
#include "cardfiles_fixture.h"
#include "ui/property_sheet.h"
#include "uishot_modules.h"

namespace cardfiles_test {
namespace {

class OnlineSystem : public CardfilesTest {
 public:
  OnlineSystem() {
    use_scripted_host = false;
    SetUp();
    folder({"flash"});
  }
  ~OnlineSystem() override { TearDown(); }
  void TestBody() override {}
  using CardfilesTest::efs;
};

bool open_template(UishotOpen& open) {
  switch (open.template_id) {
    case 204:
    case 205: {
      OnlineSystem system;
      std::vector<vs_fsiteminfo_t> records{system.efs().item("/flash/boot.ini")};
      if (open.template_id == 205) {
        records.insert(records.begin(), system.efs().item("/flash/etc"));
        records.push_back(system.efs().item("/flash/etc/a.txt"));
      }
      frvcardfiles::EfsShowItemSheet(nullptr, 0, "flash", records);
      return true;
    }
    case 206: {
      OnlineSystem system;
      ComPtr<shell::IShellPropSheetExt> extension;
      frvcardfiles::CreateEfsPropertySheet(nullptr, shell::IShellPropSheetExt::iid, extension.put_void());
      ui::PropertySheet sheet(ui::load_string(frvcardfiles::IDS_DISPLAY_NAME));
      extension->AddPages(
          [&](ui::PageHandle page) {
            sheet.add_page(std::move(page));
            return true;
          },
          0);
      sheet.do_modal(0);
      return true;
    }
    case 207: {
      OnlineSystem system;
      vs_fsiteminfo_t volume = system.efs().item("/flash");
      volume.attr |= 0x10000000;
      frvcardfiles::EfsShowItemSheet(nullptr, 0, "", {volume});
      return true;
    }
    default:
      return false;
  }
}

[[maybe_unused]] const bool registered = uishot_register_module("frvcardfiles", &frvcardfiles::module_resources) &&
                                         uishot_register_fixture("frvcardfiles", "online-v14", open_template);

}  // namespace
}  // namespace cardfiles_test
