// Common set-up of the server tests: an in-memory registry and event log, English texts.
#pragma once

#include <gtest/gtest.h>

#include "frvjournal/frvjournal.h"
#include "kfgrmsg/test_support.h"
#include "platform/com/test_support.h"
#include "platform/eventlog.h"
#include "platform/eventlog_test_support.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_support.h"
#include "telvo/callframe.h"
#include "telvo/test_support.h"

namespace telvo_test {

namespace reg = platform::registry;
namespace el = platform::eventlog;
using namespace telvo;

// Gives a test clean process-wide state: the telvo and COM state are reset before and after it,
// and the registry and event log are switched to memory before the test body runs. A derived
// fixture that overrides SetUp or TearDown has to call the version here as well.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    telvo::testing::reset_telvo_state();
    platform::com::testing::reset_com_state();
    reg::testing::use_memory_store();
    el::testing::use_memory_log();
    kfgrmsg::testing::set_thread_language(kfgrmsg::Language::English);
  }
  void TearDown() override {
    telvo::testing::reset_telvo_state();
    platform::com::testing::reset_com_state();
    kfgrmsg::testing::reset_kfgrmsg_state();
    el::testing::reset_eventlog_state();
  }

  std::vector<el::Event> events() {
    std::vector<el::Event> all;
    el::log().read_all(&all);
    return all;
  }

  struct ErrorObject {
    bool present = false;
    GUID guid;
    std::string source, description;
  };
  // GetErrorInfo hands over the thread's error object and clears it, so a second call answers with
  // present false. Tests also call this just to drop an expected error. Read guid only when
  // present is true, since it is not set otherwise.
  ErrorObject take_error() {
    ErrorObject e;
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.put()) != S_OK) return e;
    e.present = true;
    std::u16string s, d;
    info->GetGUID(&e.guid);
    info->GetSource(&s);
    info->GetDescription(&d);
    e.source = utf16_to_utf8(s);
    e.description = utf16_to_utf8(d);
    return e;
  }
};

}  // namespace telvo_test
