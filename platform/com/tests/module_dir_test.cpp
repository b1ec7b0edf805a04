// Modules named in the registry load only from the installation's module directory; regsvr
// registers and unregisters a module's classes under the same rule (ostiva-run's:
// platform/qtui/tests/ostiva_run_test.cpp).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/com/runtime.h"
#include "platform/com/test_support.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "test_module_iface.h"

using namespace platform::com;
using namespace comtest;
namespace reg = platform::registry;
namespace fs = std::filesystem;

namespace {

// root/modules is the module directory and holds a copy of the test module (and one in a
// sub-directory); root/outside and root/modules-other hold copies that must not load;
// root/modules/escape.so is a symbolic link to the outside copy.
class ModuleDir : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::com::testing::reset_com_state();
    reg::set_store(reg::make_memory_store());
    root_ = platform::make_temp_dir("comdir");
    modules_ = root_ + "/modules";
    for (const char* d : {"/modules/sub", "/outside", "/modules-other"}) fs::create_directories(root_ + d);
    for (const char* f : {"/modules/mod.so", "/modules/sub/mod.so", "/outside/mod.so", "/modules-other/mod.so"})
      fs::copy_file(COM_TEST_MODULE_PATH, root_ + f);
    fs::copy_file(COM_PLAIN_MODULE_PATH, modules_ + "/plain.so");
    fs::create_symlink(root_ + "/outside/mod.so", modules_ + "/escape.so");
    fs::create_symlink("mod.so", modules_ + "/alias.so");
    ::setenv("OSTIVA_MODULE_DIR", modules_.c_str(), 1);
  }
  void TearDown() override {
    platform::com::testing::reset_com_state();
    reg::set_store(nullptr);
    ::unsetenv("OSTIVA_MODULE_DIR");
    platform::remove_tree(root_);
  }

  std::string root_, modules_;
};

TEST_F(ModuleDir, OnlyFilesBelowTheModuleDirectoryAreAccepted) {
  struct Case {
    std::string name;
    HRESULT hr;
    std::string resolved;  // below root_, when accepted
  };
  const Case cases[] = {
      {"mod.so", S_OK, "/modules/mod.so"},
      {"sub/mod.so", S_OK, "/modules/sub/mod.so"},
      {"alias.so", S_OK, "/modules/mod.so"},  // a link that stays inside
      {root_ + "/modules/mod.so", S_OK, "/modules/mod.so"},
      {root_ + "/modules/sub/../mod.so", S_OK, "/modules/mod.so"},
      {root_ + "/outside/mod.so", E_ACCESSDENIED, ""},
      {"../outside/mod.so", E_ACCESSDENIED, ""},
      {"sub/../../outside/mod.so", E_ACCESSDENIED, ""},
      {"escape.so", E_ACCESSDENIED, ""},
      {"../modules-other/mod.so", E_ACCESSDENIED, ""},  // shares the directory's name as a prefix
      {".", E_ACCESSDENIED, ""},
      {"sub", E_ACCESSDENIED, ""},
      {"missing.so", CO_E_DLLNOTFOUND, ""},
      {"", CO_E_DLLNOTFOUND, ""},
  };
  const std::string real_root = fs::canonical(root_).string();
  for (const auto& c : cases) {
    std::string resolved = "stale";
    EXPECT_EQ(resolve_module_path(c.name, &resolved), c.hr) << c.name;
    EXPECT_EQ(resolved, c.hr == S_OK ? real_root + c.resolved : "") << c.name;
  }
}

TEST_F(ModuleDir, ClassesLoadOnlyFromModulesInsideTheDirectory) {
  const std::string key = "CLSID\\" + guid_to_string(kModuleClass) + "\\InprocServer32";
  void* p = nullptr;
  for (const std::string& outside : {root_ + "/outside/mod.so", std::string("../outside/mod.so"), std::string("escape.so")}) {
    reg::store().set_value(reg::Hive::ClassesRoot, key, "", reg::Value::string(outside));
    EXPECT_EQ(CoCreateInstance(kModuleClass, nullptr, CLSCTX_ALL, ICounter::iid, &p), E_ACCESSDENIED) << outside;
    EXPECT_EQ(p, nullptr);
  }

  reg::store().set_value(reg::Hive::ClassesRoot, key, "", reg::Value::string("mod.so"));
  ComPtr<ICounter> obj;
  ASSERT_EQ(CoCreateInstance(kModuleClass, nullptr, CLSCTX_ALL, ICounter::iid, obj.put_void()), S_OK);
  int v = 0;
  obj->Answer(&v);
  EXPECT_EQ(v, 42);
}

struct ToolRun {
  int status;
  std::string output;
};

// Runs regsvr with the module directory and the registry hive files below root_.
ToolRun regsvr(const std::string& root, const std::string& args) {
  const std::string cmd = "OSTIVA_MODULE_DIR='" + root + "/modules' OSTIVA_DATA_DIR='" + root + "/data' XDG_CONFIG_HOME='" +
                          root + "/config' '" REGSVR_PATH "' " + args + " 2>&1";
  ToolRun r{-1, {}};
  FILE* f = ::popen(cmd.c_str(), "r");
  if (!f) return r;
  char buf[512];
  while (size_t n = std::fread(buf, 1, sizeof buf, f)) r.output.append(buf, n);
  int st = ::pclose(f);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST_F(ModuleDir, RegsvrRegistersAndUnregistersThroughTheModule) {
  fs::create_directories(root_ + "/data");
  auto hives = [&] {
    return reg::make_file_store(root_ + "/config/ostiva/hkcu.reg", root_ + "/data/hklm.reg", root_ + "/data/hkcr.reg");
  };
  const std::string key = "CLSID\\" + guid_to_string(kModuleClass) + "\\InprocServer32";

  ToolRun r = regsvr(root_, "mod.so");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(hives()->get_value(reg::Hive::ClassesRoot, key, "")->text, "libcom_test_module.so");

  r = regsvr(root_, "-u " + root_ + "/modules/mod.so");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(hives()->key_exists(reg::Hive::ClassesRoot, key));
}

TEST_F(ModuleDir, RegsvrFailuresExitWithTheStatusAndItsText) {
  struct Case {
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {"plain.so", "has no DllRegisterServer entry point: 0x800401F9"},
      {"-u plain.so", "has no DllUnregisterServer entry point: 0x800401F9"},
      {"escape.so", "escape.so is not in the module directory: 0x80070005 Access is denied."},
      {"'" + root_ + "/outside/mod.so'", "is not in the module directory: 0x80070005"},
      {"missing.so", "missing.so: 0x800401F8"},
      {"", "usage: regsvr [-u] <module name or path>"},
      {"-u", "usage:"},
      {"mod.so extra.so", "usage:"},
  };
  for (const auto& c : cases) {
    ToolRun r = regsvr(root_, c.args);
    // A wrong command line is refused with the usage and status 2; a failure of the work with 1.
    EXPECT_EQ(r.status, c.message.rfind("usage:", 0) == 0 ? 2 : 1) << c.args;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
  }
  // Nothing was written by the refused runs.
  EXPECT_FALSE(fs::exists(root_ + "/data/hkcr.reg"));

  // A module whose registration fails: its hive files cannot be written.
  std::ofstream(root_ + "/data") << "not a directory";
  ToolRun r = regsvr(root_, "mod.so");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("DllRegisterServer in " + fs::canonical(modules_).string() +
                          "/mod.so failed: 0x80004005 Unspecified error."),
            std::string::npos)
      << r.output;
}

}  // namespace
