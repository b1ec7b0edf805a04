// A fresh catalogue per test: the application-data folder in a temporary directory (so the store
// file is <tmp>/Halbrick/Tessavo/ZLT/systems.xml), the registry in memory, and a SystemStore
// object made by its class factory entry.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "systems/catalogue.h"
#include "systems/system_store.h"
#include "systems/test_support.h"

namespace systems_test {

using namespace systems;
using platform::com::ComPtr;

inline std::u16string U(const std::string& s) { return platform::com::utf8_to_utf16(s); }
// Reads up to the first NUL, so the field has to be terminated.
inline std::string N(const WCHAR* s) { return platform::com::utf16_to_utf8(std::u16string(s)); }

// A file that cannot be opened reads as an empty string, because the stream's state is not
// checked.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// Makes the parent folders first, so a test can put a store file in place before anything was
// saved. The stream closes at the end of its statement, so the text is in the file on return.
inline void write_file(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The thread's error description, taken off the thread.
inline std::string error_text() {
  ComPtr<platform::com::IErrorInfo> info;
  if (platform::com::GetErrorInfo(0, info.put()) != S_OK || !info) return {};
  std::u16string d;
  info->GetDescription(&d);
  return platform::com::utf16_to_utf8(d);
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::make_temp_dir("frvsystems");
    // Copied into a string before setenv, which may invalidate the pointer that getenv returned.
    if (const char* old = std::getenv("XDG_DATA_HOME")) saved_ = old;
    ::setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    platform::registry::set_store(platform::registry::make_memory_store());
    // The loaded catalogue outlives the store object, so without this a test would see the systems
    // of the one before it.
    systems::testing::ResetCatalogueState();
    ASSERT_EQ(CreateSystemStore(nullptr, ISystemStore2::iid, store_.put_void()), S_OK);
  }
  void TearDown() override {
    // The object goes while its registry and folder still exist; the folder is removed last.
    store_ = nullptr;
    systems::testing::ResetCatalogueState();
    platform::registry::set_store(nullptr);
    if (saved_.empty()) ::unsetenv("XDG_DATA_HOME");
    else ::setenv("XDG_DATA_HOME", saved_.c_str(), 1);
    platform::remove_tree(dir_);
  }

  // No file exists here until a test saves or writes one.
  std::string store_path() const { return dir_ + "/Halbrick/Tessavo/ZLT/systems.xml"; }

  // A new system below `parent` with the given name (ethernet, 10.0.0.1).
  GUID add_system(const std::string& name, const GUID& parent = {}, conntype_t type = CONNTYPE_ETHERNET) {
    ComPtr<ISystemGroup> group;
    GUID p = parent;
    EXPECT_EQ(store_->GetSystemGroup(&p, group.put()), S_OK);
    SYSTEMINFO info{};
    info.conntype = type;
    info.flags = SIF_NAME | SIF_ETHERNETPARAM;
    SetTextField(info.szName, U(name));
    SetTextField(info.ethernetparam.szIpAddr, u"10.0.0.1");
    if (type == CONNTYPE_OFFLINE) {
      info.flags |= SIF_OFFLINEPARAM;
      // Version 6.2 comes back from GetOzkVersion as 0x06020000: major in the top byte, minor in
      // the next.
      info.offlineparam.uSystemType = 1;
      info.offlineparam.uOzkMajor = 6;
      info.offlineparam.uOzkMinor = 2;
    }
    EXPECT_EQ(group->CreateSystem(&info), S_OK);
    // CreateSystem puts the new system's id into the structure it was given.
    return info.id;
  }
  GUID add_group(const std::string& name, const GUID& parent = {}) {
    ComPtr<ISystemGroup> group;
    GUID p = parent;
    EXPECT_EQ(store_->GetSystemGroup(&p, group.put()), S_OK);
    SYSTEMGROUPINFO info{};
    info.flags = SGIF_NAME;
    SetTextField(info.szName, U(name));
    EXPECT_EQ(group->CreateSystemGroup(&info), S_OK);
    return info.id;
  }
  // Names of the systems (then the groups) directly below `parent`.
  std::vector<std::string> names_below(const GUID& parent = {}) {
    std::vector<std::string> out;
    ComPtr<ISystemGroup> group;
    GUID p = parent;
    // An unknown parent or a store that fails to load also gives an empty list, so an empty result
    // alone does not prove an empty group.
    if (store_->GetSystemGroup(&p, group.put()) != S_OK) return out;
    ComPtr<IEnumSYSTEMINFO> systems;
    if (group->EnumSYSTEMINFO(systems.put()) == S_OK) {
      SYSTEMINFO info;
      ULONG n = 0;
      while (systems->Next(1, &info, &n) == S_OK) out.push_back(N(info.szName));
    }
    ComPtr<IEnumSYSTEMGROUPINFO> groups;
    if (group->EnumSYSTEMGROUPINFO(groups.put()) == S_OK) {
      SYSTEMGROUPINFO info;
      ULONG n = 0;
      while (groups->Next(1, &info, &n) == S_OK) out.push_back("[" + N(info.szName) + "]");
    }
    // Enumeration order does not matter to the tests. Sorting is by byte and '[' follows the
    // capitals, so "Head office" comes before "[Branch]", but a system named in lower case would
    // come after the groups.
    std::sort(out.begin(), out.end());
    return out;
  }
  // Forgets the catalogue so that the next call reads the store file again.
  void reload() { ASSERT_EQ(store_->Reset(), S_OK); }

  std::string dir_, saved_;
  ComPtr<ISystemStore2> store_;
};

}  // namespace systems_test
