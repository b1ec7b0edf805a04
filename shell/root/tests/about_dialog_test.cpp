// The About box (version line, licence link) and the collect-systems dialog (proposed broadcast
// address, the address read back).
#include "frvtop/about_dialog.h"

#include <gtest/gtest.h>

#include "ferovan/folder_interfaces.h"
#include "platform/registry/test_support.h"
#include "ui/scripted_host.h"

namespace {

namespace ui = platform::ui;
using namespace platform::com;

// Runs the About box and the collect-systems dialog against a scripted host, which plays the user
// by running a queued script when a dialog appears. The fixture supplies an in-memory registry,
// English texts and the registered dialog classes, and undoes the language and the registration
// afterwards. Each script must be queued before the call that opens its dialog.
class AboutDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::registry::testing::use_memory_store();
    ui::set_language(ui::Lang::En);
    register_classes(frvtop::about_dialog_classes().data(), frvtop::about_dialog_classes().size());
  }
  void TearDown() override {
    unregister_classes(frvtop::about_dialog_classes().data(), frvtop::about_dialog_classes().size());
    ui::set_language(std::nullopt);
  }
  ui::ScriptedHost host_;
  // Declared after host_, so it is destroyed before the host it refers to.
  ui::HostScope scope_{host_};
};

TEST_F(AboutDialogTest, ShowsTheVersionAndOpensTheLicenceBesideTheModuleFolderWithoutClosing) {
  ComPtr<Ferovan::IFrvDialog> about;
  ASSERT_EQ(CoCreateInstance(frvtop::CLSID_FrvAboutDialog, nullptr, CLSCTX_ALL, Ferovan::IFrvDialog::iid,
                             about.put_void()),
            S_OK);
  host_.document_opens = false;  // the licence file is missing
  host_.expect_dialog(221, [](ui::Dialog& d) {
    const std::string version = d.text(234);
    // rfind with position 0 tests for a prefix.
    EXPECT_EQ(version.rfind("Version: _ZLT", 0), 0u) << version;
    EXPECT_TRUE(version.ends_with(" (x64)")) << version;
    d.click(282);
    // Clicking 282 must leave the box open; the click on OK below ends it.
    EXPECT_FALSE(d.ended());
    d.click(ui::IDOK);
  });
  EXPECT_EQ(about->DoModal(0), ui::IDOK);

  const auto& shown = host_.transcript();
  // The attempt to open the licence comes first, followed by one more entry.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].kind, "open");
  EXPECT_TRUE(shown[0].text.ends_with("/QY4hEULA.rtf")) << shown[0].text;
  EXPECT_EQ(shown[0].text, *frvtop::licence_file());
}

TEST(CollectSystems, ProposesTheFirstTwoOctetsOfTheComputersAddress) {
  using A = std::array<uint8_t, 4>;
  EXPECT_EQ(frvtop::proposed_broadcast(0xC0A80A07u), (A{192, 168, 255, 255}));
  EXPECT_EQ(frvtop::proposed_broadcast(0x0A000001u), (A{10, 0, 255, 255}));
  // Without a host address the first two octets are 0.
  EXPECT_EQ(frvtop::proposed_broadcast(std::nullopt), (A{0, 0, 255, 255}));
  // Whatever this machine has, a loopback address is never proposed.
  if (auto mine = frvtop::first_host_address()) {
    // The top byte is the first octet, and 127 marks loopback. A machine without an address skips
    // the check.
    EXPECT_NE(*mine >> 24, 127u);
  }
}

TEST_F(AboutDialogTest, CollectSystemsReturnsTheAddressAndRefusesAnEmptiedOne) {
  host_.expect_dialog(263, [](ui::Dialog& d) {
    EXPECT_EQ(d.ctl(269).ip, (std::array<uint8_t, 4>{192, 168, 255, 255}));
    d.set_ip(269, {0, 0, 0, 0}, true);
    d.click(ui::IDOK);
    // OK on the emptied field keeps the dialog open and puts the focus back on it; the second
    // address is then accepted.
    EXPECT_FALSE(d.ended());
    EXPECT_EQ(d.focus(), 269);
    d.set_ip(269, {10, 1, 255, 255});
    d.click(ui::IDOK);
  });
  host_.expect_message("broadcast address", ui::IDOK);
  // The message comes while the dialog's script runs: queue it before the dialog ends.
  frvtop::CollectSystemsDialog dialog(0xC0A80A07u);
  EXPECT_EQ(dialog.do_modal(), ui::IDOK);
  EXPECT_EQ(dialog.address, "10.1.255.255");
}

}  // namespace
