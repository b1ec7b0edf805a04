// An online system of a given interface version, made current for the length of a test and
// served by a fake: what a plug-in's folder and dialog tests stand on.
#pragma once

#include <algorithm>
#include <memory>

#include "frvtools/server_choice.h"
#include "frvtools/system.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_systems.h"
#include "frvtools/testing/fake_telvo.h"
#include "frvtools/testing/scripted.h"
#include "platform/com/runtime.h"

namespace frvtools::testing {

// The fake service's interfaces as a server of interface version `version` (1..15) has them.
inline TelvoAnswers answers_of_version(unsigned version) {
  TelvoAnswers a;
  a.chain = static_cast<int>(std::min(version, 10u));
  a.later = version > 10 ? static_cast<int>(version) : 0;
  return a;
}

// The current system while it lives: online, of the release of interface version `version` (the
// row of the release table), logged in, its connection at 192.168.10.20 (`user` its user id).
// Its service is `telvo`, a FakeTelvo with the interfaces of that version (or `answers`),
// registered as the service class of the version, whose sessions open and close; a test scripts
// the further calls there. The registration and the current system end with it, so a test that
// moves to another system ends this one before it makes the next.
class OnlineSystem {
 public:
  explicit OnlineSystem(unsigned version, uint32_t user = 0)
      : OnlineSystem(version, answers_of_version(version), user) {}
  OnlineSystem(unsigned version, TelvoAnswers answers, uint32_t user = 0) : telvo(make_fake<FakeTelvo>(answers)) {
    FRVOZKRELEASEINFO release{};
    FrvGetOzkReleaseInfo(version - 1, release);
    system = make_fake<FakeSystem>(make_system_info(
        platform::com::GUID{0x0E11E000u + version, 0x1111, 0x4222, {0x83, 0, 0, 0, 0, 0, 0, 2}}, u"Online", false));
    system->logged_in = true;
    system->connection = make_fake<FakeConnection>();
    system->connection->details = {0xC0A80A14, 0, release.uMajor, release.uMinor, 47, 0};
    system->connection->user_id = user;
    FrvSetCurrentSystem(system.get());
    telvo->answer<&ITelvo::OpenSession>(platform::com::S_OK);
    telvo->answer<&ITelvo5::OpenSession2>(platform::com::S_OK);
    telvo->answer<&ITelvo13::OpenSession3>(platform::com::S_OK);
    telvo->answer<&ITelvo::CloseSession>(platform::com::S_OK);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), telvo->unknown());
  }
  ~OnlineSystem() {
    registration_.reset();
    reset_current_systems();
  }
  OnlineSystem(const OnlineSystem&) = delete;
  OnlineSystem& operator=(const OnlineSystem&) = delete;

  platform::com::ComPtr<FakeTelvo> telvo;
  platform::com::ComPtr<FakeSystem> system;

 private:
  std::unique_ptr<FakeClassRegistration> registration_;
};

}  // namespace frvtools::testing
