// Common set-up of the system sheet tests: an online system of a chosen release whose service
// server is a FakeTelvo holding one system-info record, in the memory registry.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "frvtools/server_choice.h"
#include "frvtools/test_support.h"
#include "frvtop/system_sheet.h"
#include "platform/registry/test_support.h"
#include "ui/scripted_host.h"

namespace frvtools_test {

namespace ui = platform::ui;

template <class T>
T* task_copy(const T& value) {
  auto* p = static_cast<T*>(platform::com::CoTaskMemAlloc(sizeof(T)));
  std::memcpy(static_cast<void*>(p), &value, sizeof(T));
  return p;
}

class SheetTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    std::strcpy(info_.ipaddr.ipaddr, "192.168.1.10");
    std::strcpy(info_.mask.ipaddr, "255.255.255.0");
    std::strcpy(info_.gateway.ipaddr, "192.168.1.1");
    std::memcpy(info_.base_number.tlnrnr, "10", 2);
    info_.language = VS_LANGUAGE_GERMAN;
  }
  void TearDown() override {
    registration_.reset();
    CoreTest::TearDown();
  }

  // An online system of release major.minor served by a fake answering up to ITelvo<chain>
  // (and ITelvo13 when asked).
  ComPtr<FakeSystem> online(uint32_t major, uint32_t minor, TelvoAnswers answers) {
    server_ = make_fake<FakeTelvo>(answers);
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo13::OpenSession3>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    // Call numbers of 1 to 4 characters; customer texts of any length up to the record widths.
    server_->on<&ITelvo::sysparam_get>([](vs_sysparam_t p, unsigned int** out) {
      const unsigned int value = p == VS_SYSPARAM_MIN_TLNRNR_LEN ? 1 : p == VS_SYSPARAM_MAX_TLNRNR_LEN ? 4 : p % 2 == 0 ? 0 : 99;
      *out = task_copy(value);
      return S_OK;
    });
    server_->on<&ITelvo::systeminfo_get>([this](vs_systeminfo_t** out) {
      *out = task_copy(info_);
      return S_OK;
    });
    server_->on<&ITelvo::systeminfo_set>([this](vs_systeminfo_t* in, vs_systeminfo_t** out) {
      written_.push_back(*in);
      info_ = *in;
      *out = task_copy(info_);
      return S_OK;
    });
    auto system = make_online(major, minor);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
    return system;
  }

  vs_systeminfo_t info_{};
  std::vector<vs_systeminfo_t> written_;
  ComPtr<FakeTelvo> server_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

}  // namespace frvtools_test
