// Common set-up of the current-system, session, server-choice and permission tests: a private
// application-data folder, the login trace channel written to a file, no current system.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "frvtools/system.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_systems.h"
#include "frvtools/testing/fake_telvo.h"
#include "platform/com/test_support.h"
#include "platform/paths.h"
#include "platform/trace.h"

namespace frvtools_test {

using namespace frvtools::testing;
using platform::com::ComError;
using platform::com::ComPtr;

// The top bit marks the value as a failure, so FAILED() holds for it.
constexpr HRESULT E_ACCESSDENIED = platform::com::make_hresult(0x80070005);

// Only the first field varies, so different n give different ids.
inline GUID test_id(uint32_t n) { return GUID{n, 0x1111, 0x4222, {0x83, 0, 0, 0, 0, 0, 0, 0}}; }

inline CLSID telvo_class(uint32_t data1) {
  return CLSID{data1, 0x06BD, 0x11D3, {0xAD, 0x86, 0x00, 0xE0, 0x29, 0x35, 0xD8, 0xC8}};
}

// The login, permission and COM state reset here is shared by the whole process, as are the
// environment variables; without the clean-up one test would decide the result of the next.
class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::make_temp_dir("frvtools-core");
    remember("XDG_DATA_HOME", saved_data_);
    remember("FRV_TRACE", saved_trace_);
    remember("FRV_TRACE_FILE", saved_trace_file_);
    ::setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
    ::setenv("FRV_TRACE", "frvtools.login:3", 1);
    ::setenv("FRV_TRACE_FILE", (dir_ + "/trace.log").c_str(), 1);
    // The trace settings are read again only on request, so this must follow the changes to the
    // environment.
    platform::trace_reload_settings();
  }
  void TearDown() override {
    frvtools::testing::reset_current_systems();
    frvtools::testing::reset_permission_cache();
    platform::com::testing::reset_com_state();
    restore("XDG_DATA_HOME", saved_data_);
    restore("FRV_TRACE", saved_trace_);
    restore("FRV_TRACE_FILE", saved_trace_file_);
    // Reloading after the variables are restored and before the folder goes turns the trace away
    // from a file that is about to be deleted.
    platform::trace_reload_settings();
    platform::remove_tree(dir_);
  }

  // A system made current (set system) and kept by the test.
  ComPtr<FakeSystem> make_current(const SYSTEMINFO& info) {
    auto s = make_fake<FakeSystem>(info);
    FrvSetCurrentSystem(s.get());
    return s;
  }
  // An online system of release major.minor, logged in, its connection at 192.168.10.20.
  ComPtr<FakeSystem> make_online(uint32_t major, uint32_t minor, uint32_t user = 0) {
    auto s = make_current(make_system_info(test_id(2), u"Online", false));
    s->logged_in = true;
    s->connection = make_fake<FakeConnection>();
    // 0xC0A80A14 is the address byte by byte: C0 = 192, A8 = 168, 0A = 10, 14 = 20.
    s->connection->details = {0xC0A80A14, 0, major, minor, 47, 0};
    s->connection->user_id = user;
    return s;
  }

  std::string trace_text() const {
    // If nothing was traced there may be no file; the result is then an empty string, not an
    // error.
    std::ifstream in(dir_ + "/trace.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string dir_;

 private:
  // The leading "=" tells a variable set to nothing ("=") from one that was not set ("").
  // restore() unsets the latter and skips the "=" of the former, so "abc" is kept as "=abc" and
  // returns as "abc".
  static void remember(const char* name, std::string& slot) {
    const char* v = std::getenv(name);
    slot = v ? std::string("=") + v : "";
  }
  static void restore(const char* name, const std::string& slot) {
    if (slot.empty())
      ::unsetenv(name);
    else
      ::setenv(name, slot.c_str() + 1, 1);
  }
  std::string saved_data_, saved_trace_, saved_trace_file_;
};

}  // namespace frvtools_test
