// What the browser tests share: a fixture that registers modules in fresh hives and opens the
// root of systems, and what they read back from a window (tree node names, the view's list).
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>


#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "platform/shell/desktop.h"
#include "ui/list_control.h"
#include "ui/scripted_host.h"
#include "ui/window.h"
#include "zltbrowser/browser.h"

namespace zlt::testing {

// The names of a tree node's children, in order.
inline std::vector<std::string> names(const TreeNode& node) {
  std::vector<std::string> out;
  for (const auto& c : node.children) out.push_back(c->name);
  return out;
}

// The list control of the view `browser` shows (its id changes when the view rebuilds it).
inline platform::ui::ListControl& list_of(Browser& browser) {
  auto* window = platform::ui::Window::from_handle(browser.view_window());
  if (!window) throw std::runtime_error("no view window");
  for (int id : window->control_ids())
    if (auto& list = window->ctl(id).list) return *list;
  throw std::runtime_error("no list in the view window");
}

// Right-clicks the list of the view `browser` shows (the host's popup then answers the menu).
inline void open_list_menu(Browser& browser) {
  auto* window = platform::ui::Window::from_handle(browser.view_window());
  if (!window) throw std::runtime_error("no view window");
  for (int id : window->control_ids())
    if (window->ctl(id).list) return window->context_menu(id, platform::ui::Point{10, 10});
  throw std::runtime_error("no list in the view window");
}

// The first column of that list, top to bottom.
inline std::vector<std::string> rows(Browser& browser) {
  auto& list = list_of(browser);
  std::vector<std::string> out;
  for (int i = 0; i < list.count(); ++i) out.push_back(list.item_text(i, 0));
  return out;
}

// The head of a systems.xml as the catalogue writes it: the declaration and the document type
// (a prepared store follows it with its <systemstore> element).
inline constexpr char kSystemStoreHead[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE systemstore [
<!ELEMENT systemstore (systemgroup | system)*>
<!ATTLIST systemstore id ID #REQUIRED>
<!ELEMENT name (#PCDATA)>
<!ELEMENT remark (#PCDATA)>
<!ELEMENT systemgroup (name, remark?)>
<!ATTLIST systemgroup id ID #REQUIRED parent IDREF #REQUIRED>
<!ELEMENT system (name, (remark | ethernetparam | offlineparam)*)>
<!ATTLIST system id ID #REQUIRED parent IDREF #REQUIRED conntype (ethernet | ints0 | isdn | v24 | offline) #IMPLIED>
<!ELEMENT ethernetparam (ipaddr)>
<!ELEMENT ipaddr (#PCDATA)>
<!ELEMENT offlineparam (country, language, basecallnum, systemtype, version)>
<!ELEMENT country (#PCDATA)>
<!ELEMENT language (#PCDATA)>
<!ELEMENT basecallnum (#PCDATA)>
<!ELEMENT systemtype (#PCDATA)>
<!ELEMENT version (major, minor)>
<!ELEMENT major (#PCDATA)>
<!ELEMENT minor (#PCDATA)>
]>
)";

// The row of the view's list whose first column reads `text`, or -1.
inline int row_named(Browser& browser, const std::string& text) {
  auto all = rows(browser);
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == text) return static_cast<int>(i);
  return -1;
}

// The child of `node` named `name`, or null.
inline TreeNode* child_named(TreeNode& node, const std::string& name) {
  for (auto& c : node.children)
    if (c->name == name) return c.get();
  return nullptr;
}

// The single-item list of a junction to the folder class `clsid`, as bytes.
inline std::vector<uint8_t> junction(const platform::com::CLSID& clsid) {
  platform::shell::LPITEMIDLIST j = nullptr;
  platform::shell::make_junction_item(clsid, &j);
  std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(j),
                             reinterpret_cast<uint8_t*>(j) + platform::shell::idlist_size(j));
  platform::shell::free_list(j);
  return bytes;
}

// Calls the module's exported entry without arguments; it must answer S_OK.
inline void call_module(const char* path, const char* entry) {
  void* module = ::dlopen(path, RTLD_NOW);
  ASSERT_NE(module, nullptr) << ::dlerror();
  auto function = reinterpret_cast<platform::com::HRESULT (*)()>(::dlsym(module, entry));
  ASSERT_NE(function, nullptr) << path << " " << entry;
  ASSERT_EQ(function(), platform::com::S_OK) << path << " " << entry;
}

// Registers the modules as regsvr does.
inline void register_modules(std::initializer_list<const char*> modules) {
  for (const char* path : modules) call_module(path, "DllRegisterServer");
}

// A user's world below `home` for a program that logs on: data, configuration, runtime (0700)
// and installation folders in the environment, the catalogue `store` as the user's systems.xml,
// and the connection manager `manager` started as the client module starts it, with a short
// idle time.
inline void make_user_world(const std::string& home, const std::string& store, const char* manager) {
  for (const char* sub : {"/data/Halbrick/Tessavo/ZLT", "/config", "/runtime", "/install"})
    std::filesystem::create_directories(home + sub);
  ::chmod((home + "/runtime").c_str(), 0700);
  ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
  ::setenv("OSTIVA_DATA_DIR", (home + "/install").c_str(), 1);
  const std::string daemon = home + "/frvsignond";
  std::ofstream(daemon) << "#!/bin/sh\nexec '" << manager << "' --idle-ms 300 \"$@\"\n";
  ::chmod(daemon.c_str(), 0700);
  ::setenv("FRVSIGNOND", daemon.c_str(), 1);
  std::ofstream(home + "/data/Halbrick/Tessavo/ZLT/systems.xml", std::ios::binary) << store;
}

// A window on the root of systems.
inline Browser* open_root(BrowserApp& app) {
  auto root = junction(platform::com::make_guid("A307142C-06BD-11D3-AD86-00E02935D8C8"));
  platform::com::HRESULT hr = platform::com::S_OK;
  Browser* browser = app.open_window(reinterpret_cast<platform::shell::LPCITEMIDLIST>(root.data()), &hr);
  EXPECT_NE(browser, nullptr) << std::hex << hr;
  return browser;
}

// A window on the root of systems in which the user has expanded and selected each folder of
// `path` in turn, as named in the tree; null (with a failure) when one is missing.
inline Browser* open_path(BrowserApp& app, std::initializer_list<std::string> path) {
  Browser* browser = open_root(app);
  if (!browser) return nullptr;
  TreeNode* node = browser->tree().find(browser->current());
  for (const std::string& name : path) {
    if (!node || browser->tree().expand(*node) != platform::com::S_OK || !(node = child_named(*node, name)) ||
        browser->select(*node) != platform::com::S_OK) {
      ADD_FAILURE() << "cannot open " << name;
      return nullptr;
    }
  }
  return browser;
}

// A browser test in the world the program runs in: fresh registry hives, a scripted host, a
// private application-data folder, and modules registered from the module directory.
class ModuleTest : public ::testing::Test {
 protected:
  platform::ui::ScriptedHost host;
  std::unique_ptr<platform::ui::HostScope> scope;
  std::string data_;  // the application-data folder (offline databases, systems.xml)

  // Modules load only from the module directory: the one `module` is built in.
  static void use_module_directory_of(const char* module) {
    const std::string dir = std::filesystem::path(module).parent_path().string();
    ::setenv("OSTIVA_MODULE_DIR", dir.c_str(), 1);
  }

  // Fresh hives and host, a temporary application-data folder named after `prefix`. With
  // `hive_files` the hives are files in its folder "hives", so that what a plug-in keeps for the
  // user can be read as the user's file.
  void start(const char* prefix, bool hive_files = false) {
    data_ = platform::make_temp_dir(prefix);
    ASSERT_FALSE(data_.empty());
    if (hive_files) {
      const std::string hives = data_ + "/hives";
      std::filesystem::create_directories(hives);
      platform::registry::set_store(
          platform::registry::make_file_store(hives + "/hkcu.reg", hives + "/hklm.reg", hives + "/hkcr.reg"));
    } else {
      platform::registry::set_store(platform::registry::make_memory_store());
    }
    scope = std::make_unique<platform::ui::HostScope>(host);
    ::setenv("XDG_DATA_HOME", data_.c_str(), 1);
  }
  static void register_modules(std::initializer_list<const char*> modules) {
    zlt::testing::register_modules(modules);
  }
  void TearDown() override {
    scope.reset();
    platform::registry::set_store(nullptr);
    ::unsetenv("XDG_DATA_HOME");
    if (!data_.empty()) platform::remove_tree(data_);
  }

  static void call(const char* path, const char* entry) { call_module(path, entry); }
  static Browser* open_root(BrowserApp& app) { return zlt::testing::open_root(app); }
};

}  // namespace zlt::testing
