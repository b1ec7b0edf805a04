// What the dialog tests of the active features share: the scripted host and the dialog module's
// resources around each test, and a fake server of an online system.
#pragma once

#include <memory>

#include "core_fixture.h"
#include "frvtools/server_choice.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace active_test {

using namespace frvtools_test;
using namespace frvtools::testing;

template <const platform::ui::ModuleResources& (*Resources)()>
class ActiveDialogTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    scope_ = std::make_unique<platform::ui::HostScope>(host);
    module_ = std::make_unique<platform::ui::ModuleScope>(Resources());
  }
  void TearDown() override {
    module_.reset();
    scope_.reset();
    registration_.reset();
    server_.reset();
    CoreTest::TearDown();
  }
  // A fake server of `answers`, answering the session calls, for a system of interface `version`.
  void serve(int version, const TelvoAnswers& answers) {
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release_), S_OK);
    server_ = make_fake<FakeTelvo>(answers);
    server_->answer<&telvo::ITelvo::OpenSession>(S_OK);
    server_->answer<&telvo::ITelvo5::OpenSession2>(S_OK);
    server_->answer<&telvo::ITelvo::CloseSession>(S_OK);
  }
  // Makes that system current and online, with the server as its registered service class.
  void connect() {
    system_ = make_online(release_.uMajor, release_.uMinor);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }

  platform::ui::ScriptedHost host;
  ComPtr<FakeTelvo> server_;

 private:
  FRVOZKRELEASEINFO release_{};
  std::unique_ptr<platform::ui::HostScope> scope_;
  std::unique_ptr<platform::ui::ModuleScope> module_;
  ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

}  // namespace active_test
