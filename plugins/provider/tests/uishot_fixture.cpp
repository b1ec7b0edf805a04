// The fixture with which uishot draws the plug-in's pages and dialogs filled: "online-v15", an
// online system of interface version 15 holding one SIP trunk (version 10 for the bandwidth
// calculator of the SIP settings dialog). The sheet's pages come from the
// provider sheet, 203/204 from the Seizure page's dialogs, the wizard's pages from the SIP trunk
// and SIP tie-line wizards.
#include <memory>

#include "core_fixture.h"
#include "frvtools/server_choice.h"
#include "platform/registry/test_support.h"
#include "provider.h"
#include "provider_fake.h"
#include "sheet_pages.h"
#include "sheets.h"
#include "sip_dialog.h"
#include "ferovan/dialog_classes.h"
#include "ui/property_sheet.h"
#include "uishot_modules.h"

namespace {

namespace com = platform::com;
namespace ui = platform::ui;
using namespace frvtools_test;

// Stands up a simulated telephone system, then opens the one real dialog, sheet or wizard that
// holds the requested template. Building an OnlineProviders object replaces the registry, the
// service and its class registration with test doubles, and destroying it takes them down again.
// open_template keeps that object alive on its stack while the modal call runs, so the dialogs
// meet the doubles through their ordinary calls. The static at the end registers the module and
// this function with the screenshot tool.
class OnlineProviders : public CoreTest {
 public:
  explicit OnlineProviders(int version = 15) {
    // The object is created directly, not run as a test, so the constructor and destructor call
    // SetUp and TearDown themselves.
    SetUp();
    platform::registry::testing::use_memory_store();
    FRVOZKRELEASEINFO release{};
    FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release);
    // Version 15 gives the answers 10, false, true, false, 15; version 10 gives 10, false, false,
    // false, 0.
    server_ = make_fake<FakeTelvo>(TelvoAnswers{10, false, version >= 15, false, version > 10 ? version : 0});
    fake_ = std::make_unique<provider_test::ProviderServer>(*server_.get());
    fake_->providers = {provider_test::provider(1, "Provider")};
    system_ = make_online(release.uMajor, release.uMinor);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }
  ~OnlineProviders() override {
    // The registration goes first, so that the fake can no longer be created by class id; fake_
    // goes before server_ because it was built on a reference to it.
    registration_.reset();
    fake_.reset();
    server_.reset();
    frvprovider::testing::reset_state();
    TearDown();
  }
  void TestBody() override {}

 private:
  com::ComPtr<FakeTelvo> server_;
  std::unique_ptr<provider_test::ProviderServer> fake_;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

bool open_template(UishotOpen& open) {
  using namespace frvprovider;
  const int t = open.template_id;
  // Declared before the module scope and outlives it. The limiter shares the bandwidth template's
  // dialog but runs with version 15.
  OnlineProviders system(t == IDD_SIP_BANDWIDTH ? 10 : 15);
  ui::ModuleScope scope(module_resources());
  try {
    if (t == IDD_SIP_BANDWIDTH || t == IDD_SIP_LIMITER) {
      com::ComPtr<Ferovan::IFrvSIPDialog> dialog;
      if (com::FAILED(CreateSipDialog(nullptr, Ferovan::IFrvSIPDialog::iid, dialog.put_void()))) return false;
      dialog->DoModal(0);
      return true;
    }
    // Any of these ids opens the whole sheet; the id itself is not passed on.
    if (t == IDD_GENERAL || t == IDD_CODEC_SHEET || t == IDD_EXTENDED || t == IDD_SEIZURE || t == IDD_TRUNK_TYPE) {
      ProviderRecord record = provider_test::provider(1, "Provider");
      ShowProviderSheet(0, record);
      return true;
    }
    if (t == IDD_BELKZ) {
      BelkzDialog dialog(vs_belkzinfo_t{}, 1);
      dialog.do_modal(0);
      return true;
    }
    if (t == IDD_RBELKZ) {
      RbelkzDialog dialog(vs_rbelkzinfo_t{});
      dialog.do_modal(0);
      return true;
    }
    const bool tie = t == IDD_WIZ_WELCOME_TIE || t == IDD_WIZ_DONE_TIE;
    if (tie || t == IDD_WIZ_WELCOME_TRUNK || t == IDD_WIZ_DONE_TRUNK || t == IDD_WIZ_GENERAL || t == IDD_CODEC_WIZARD ||
        t == IDD_WIZ_SEIZURE || t == IDD_WIZ_TRUNK_TYPE) {
      ProviderRecord created{};
      // The record handed back is dropped, and true means that the wizard was opened, not that a
      // provider was created.
      RunProviderWizard(0, tie, created);
      return true;
    }
  } catch (const com::ComError&) {
    return false;
  }
  return false;
}

// The && makes the order fixed: the fixture is registered after the module, and not at all if the
// module's registration returns false.
[[maybe_unused]] const bool registered = uishot_register_module("frvprovider", &frvprovider::module_resources) &&
                                         uishot_register_fixture("frvprovider", "online-v15", open_template);

}  // namespace
