// Offline sessions on a real configuration database in a temporary application-data folder,
// with the calls below the offline class counted, and a hook that notes the session events.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dbv/recaccess.h"
#include "fixture.h"
#include "kfgr/kfgr.h"
#include "kfgr/test_support.h"
#include "offline_backend.h"
#include "platform/paths.h"
#include "recstore/test_support.h"
#include "session_lock.h"
#include "telvo/server.h"
#include "telvo_classes.h"
#include "telvo_copies.h"

namespace telvo_test {

namespace fs = std::filesystem;

// What the counted calls saw.
struct BackendLog {
  int opens = 0, closes = 0, dumps = 0, exports = 0, loads = 0;
  std::string opened_path;
};
inline BackendLog g_backend;

// Session events the hook saw, as "open 1", "close 3".
inline std::vector<std::string> g_sessions;

class SessionHook final : public ComObject<SessionHook, ITelvoHook> {
 public:
  HRESULT query(REFIID riid, void** ppv) { return qi_lookup({qi_entry<ITelvoHook>(this)}, riid, ppv); }
  HRESULT OnTelvoEvent(TELVOEVENT* ev) override {
    if (ev->eventtype == TELVOEVENT_OPENSESSION) g_sessions.push_back("open " + std::to_string(ev->dwSessionID));
    if (ev->eventtype == TELVOEVENT_CLOSESESSION) g_sessions.push_back("close " + std::to_string(ev->dwSessionID));
    return S_OK;
  }
};

constexpr CLSID kSessionHook = make_guid("5E1D0A11-0000-4000-8000-0000000000BB");
inline const ClassInfo kSessionHooks[] = {
    {kSessionHook, "Test.SessionHook.1", "Test.SessionHook", "", "Both",
     [](IUnknown*, REFIID riid, void** ppv) { return SessionHook::create_instance(nullptr, riid, ppv); }, nullptr},
};

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class OfflineTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    reset_engine();
    base_ = platform::make_temp_dir("telvo-offline");
    if (const char* x = std::getenv("XDG_DATA_HOME")) saved_xdg_ = x;
    set_data_home(base_ + "/data");
    g_backend = BackendLog{};
    g_sessions.clear();
    OfflineBackend& b = offline_backend();
    b.open = [](const char* p) {
      ++g_backend.opens;
      g_backend.opened_path = p;
      return dbv__win32_recstore_open(p);
    };
    b.close = [] {
      ++g_backend.closes;
      return dbv__win32_recstore_close();
    };
    b.dump = [](dbv_client_t* c) {
      ++g_backend.dumps;
      return dbv__win32_recstore_dump(c);
    };
    b.export_to = [](const char* d, dbv_client_t* c) {
      ++g_backend.exports;
      return dbv__win32_recstore_export(d, c);
    };
    b.load = [](const char* s, const char* w, dbv_client_t* c) {
      ++g_backend.loads;
      return dbv__win32_recstore_load(s, w, c);
    };
    // The customer routine is not there yet: an empty record stands in for it.
    b.customerinfo_get = [](ITelvo*, vs_customerinfo_t** out) {
      vs_customerinfo_t empty{};
      *out = copy_vs_customerinfo_t(&empty);
      return S_OK;
    };
    register_classes(kSessionHooks, 1);
    reg::store().set_value(reg::Hive::LocalMachine, std::string(reg::kRoot) + "\\TELVO\\Hooks",
                           guid_to_string(kSessionHook), reg::Value::string(""));
  }
  void TearDown() override {
    unregister_classes(kSessionHooks, 1);
    dbv__win32_recstore_close();
    reset_engine();
    ServerTest::TearDown();
    if (saved_xdg_.empty())
      ::unsetenv("XDG_DATA_HOME");
    else
      ::setenv("XDG_DATA_HOME", saved_xdg_.c_str(), 1);
    std::error_code ec;
    fs::permissions(base_, fs::perms::owner_all, fs::perm_options::add, ec);
    platform::remove_tree(base_);
  }
  static void reset_engine() {
    kfgr_reset_for_tests();
    recstore__reset_for_tests();
  }
  static void set_data_home(const std::string& p) { ::setenv("XDG_DATA_HOME", p.c_str(), 1); }
  std::string default_dir() const { return base_ + "/data/Halbrick/Tessavo/Database10"; }

  // An offline object of the class `clsid` (by default the one of interface version 10).
  ComPtr<ITelvo10> offline(const std::string& dir = "", const CLSID& clsid = CLSID_Telvo10Offline) {
    ComPtr<ITelvo10> p;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, ITelvo10::iid, p.put_void()), S_OK);
    if (!dir.empty()) {
      EXPECT_EQ(p.as<ITelvoInit>()->SetDatabasePath(utf8_to_utf16(dir).c_str()), S_OK);
    }
    return p;
  }
  ComPtr<ITelvoDatabase> database(const std::string& dir = "") {
    ComPtr<ITelvoDatabase> p;
    EXPECT_EQ(CoCreateInstance(CLSID_Telvo10Database, nullptr, CLSCTX_ALL, ITelvoDatabase::iid, p.put_void()), S_OK);
    if (!dir.empty()) {
      EXPECT_EQ(p.as<ITelvoInit>()->SetDatabasePath(utf8_to_utf16(dir).c_str()), S_OK);
    }
    return p;
  }

  std::string base_;
  std::string saved_xdg_;
};

}  // namespace telvo_test
