// The fixture with which uishot draws the external side's page filled, as a user sees it:
// "online-v10", an online system of interface version 10 whose service server is a FakeTelvo
// with accesses of every line type; the access overview sheet shows page 222.
#include <cstring>
#include <memory>

#include "core_fixture.h"
#include "frvtools/server_choice.h"
#include "lines.h"
#include "platform/registry/test_support.h"
#include "uishot_modules.h"

namespace {

using namespace frvtools_test;
using namespace frvtools::testing;

// The test fixture's set-up outside a test run, with uishot's own host left in place.
class OnlineAccesses : public CoreTest {
 public:
  OnlineAccesses() {
    SetUp();
    platform::registry::testing::use_memory_store();
    FRVOZKRELEASEINFO release{};
    FrvGetOzkReleaseInfo(9, release);
    server_ = make_fake<FakeTelvo>(TelvoAnswers{10, false, false, false});
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    server_->on<&ITelvo::xltgtypinfo_get>([](vs_xltgtyp_t type, vs_xltgtypinfo_t** out) {
      auto* info = static_cast<vs_xltgtypinfo_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_xltgtypinfo_t)));
      *info = vs_xltgtypinfo_t{type, 2u * static_cast<unsigned>(type), 4u * static_cast<unsigned>(type)};
      *out = info;
      return S_OK;
    });
    system_ = make_online(release.uMajor, release.uMinor);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }
  ~OnlineAccesses() override {
    registration_.reset();
    server_.reset();
    system_.reset();
    TearDown();
  }
  void TestBody() override {}

 private:
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

bool open_template(UishotOpen& open) {
  if (open.template_id != frvlines::IDD_ACCESSES) return false;
  OnlineAccesses fixture;
  frvlines::ShowAccessSheet(0);
  return true;
}

[[maybe_unused]] const bool registered = uishot_register_module("frvlines", &frvlines::module_resources) &&
                                         uishot_register_fixture("frvlines", "online-v10", open_template,
                                                                 {{222, {201}}});

}  // namespace
