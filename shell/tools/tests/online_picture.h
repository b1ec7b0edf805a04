// The online system a picture of a plug-in's pages (uishot's fixtures) is drawn on, outside a
// test run: CoreTest's set-up with the hives in memory and an online system of the interface
// version asked for (frvtools/testing/online_system.h), whose fake server the picture scripts.
//
//   class Online : public frvtools_test::OnlinePicture {
//    public:
//     Online() : OnlinePicture(15) { server().on<&ITelvo::sysparam_get>(...); }
//   };
//   bool open_template(UishotOpen& open) { Online system; ...open the dialog...; }
#pragma once

#include <cstdint>
#include <memory>

#include "core_fixture.h"
#include "frvtools/testing/online_system.h"
#include "platform/registry/test_support.h"

namespace frvtools_test {

class OnlinePicture : public CoreTest {
 public:
  // The current system while this lives: online, of interface version `version`, its
  // connection's user `user`.
  explicit OnlinePicture(unsigned version, uint32_t user = 0) {
    SetUp();
    platform::registry::testing::use_memory_store();
    online_ = std::make_unique<frvtools::testing::OnlineSystem>(version, user);
  }
  ~OnlinePicture() override {
    online_.reset();
    TearDown();
  }
  void TestBody() override {}

  frvtools::testing::FakeTelvo& server() { return *online_->telvo.get(); }

 private:
  std::unique_ptr<frvtools::testing::OnlineSystem> online_;
};

}  // namespace frvtools_test
