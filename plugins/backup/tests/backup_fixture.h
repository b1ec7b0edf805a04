// Common set-up of the backup plug-in's tests: the memory registry, a scripted host and an
// online system of a chosen interface version whose server is a FakeTelvo with the file-system
// fake behind it (data versions below "/hd/backups", modules below "/hd/ivm" and "/hd/aatt"), or
// an offline system whose database object is a FakeTelvoDatabase.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "backup.h"
#include "core_fixture.h"
#include "frvtools/server_choice.h"
#include "frvtools/testing/efs_fake.h"
#include "frvtools/testing/efs_modules.h"
#include "frvtools/testing/efs_software.h"
#include "frvtools/zip.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_support.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace backup_test {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace ui = platform::ui;

inline TelvoAnswers answers_of(int version) {
  TelvoAnswers a;
  a.chain = version < 10 ? version : 10;
  a.later = version > 10 ? version : 0;
  return a;
}

// The names in `folder` but "." and ".." (none when it cannot be read).
inline std::set<std::string> entries_of(const std::string& folder) {
  std::set<std::string> out;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) out.insert(e->d_name);
    ::closedir(d);
  }
  return out;
}

// The text of a backup.ini naming `label`.
inline std::string backup_ini(const std::string& label, unsigned mask = 1) {
  return "[neutral]\nlabel=" + label + "\ncomment=from the PC\ntype=" + std::to_string(mask) + "\ndate=1700000000\n";
}

class BackupTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    namespace reg = platform::registry;
    const std::string key = std::string(reg::kRoot) + "\\NUV\\FileTransfer";
    reg::store().create_key(reg::Hive::CurrentUser, key);
    reg::store().set_value(reg::Hive::CurrentUser, key, "Method", reg::Value::string("telvo"));
    if (use_scripted_host) {  // uishot keeps its own host and language
      ui::set_language(ui::Lang::En);
      scope_ = std::make_unique<ui::HostScope>(host);
    }
    module_ = std::make_unique<ui::ModuleScope>(frvbackup::module_resources());
    frvbackup::ResetCleanUpForTests();
    frvbackup::SetPollWaitForTests([this](int ms) { waited_ms += ms; });
  }
  void TearDown() override {
    frvbackup::SetPollWaitForTests({});
    module_.reset();
    scope_.reset();
    registrations_.clear();
    offline_.reset();
    efs_.reset();
    database_.reset();
    server_.reset();
    CoreTest::TearDown();
  }

  // An online system of interface version `version` with `free_bytes` free on its data disk.
  void online(int version, unsigned free_bytes = 100000000) {
    FRVOZKRELEASEINFO release{};
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
    server_ = make_fake<FakeTelvo>(answers_of(version));
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo13::OpenSession3>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    answer_system_parameters();
    server_->on<&ITelvo3::sysrestrictions_get>([this](unsigned** out) {
      *out = EfsFake::task_copy(restrictions);
      return S_OK;
    });
    efs_ = std::make_unique<EfsFake>(*server_.get());
    efs_->add_volume("/hd", 1, 400000000, free_bytes);
    efs_->add_folder("/hd/backups");
    efs_->add_folder("/hd/ivm");
    efs_->add_folder("/hd/aatt");
    versions();
    modules();
    system_ = make_online(release.uMajor, release.uMinor);
    registrations_.push_back(std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown()));
  }

  // The offline system, its database object behind the best database class.
  void offline() {
    server_ = make_fake<FakeTelvo>(answers_of(10));
    offline_ = std::make_unique<CurrentOfflineSystem>(*server_.get());
    answer_system_parameters();
    registrations_.push_back(std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown()));
    database_ = make_fake<FakeTelvoDatabase>();
    database_->answer<&ITelvoInit::SetDatabasePath>(S_OK);
    registrations_.push_back(
        std::make_unique<FakeClassRegistration>(FrvGetBestTelvoDatabaseCLSID(), database_->unknown()));
  }

  // Labels of 1 to 60 characters; the other limits as wide.
  void answer_system_parameters() {
    server_->on<&ITelvo::sysparam_get>([](vs_sysparam_t which, unsigned** out) {
      *out = EfsFake::task_copy(which == VS_SYSPARAM_MIN_BACKUPLABEL_LEN ? 1u : 60u);
      return S_OK;
    });
  }

  EfsFake& efs() { return *efs_; }
  EfsDataVersions& versions() { return efs_->area<EfsDataVersions>(); }
  EfsModules& modules() { return efs_->area<EfsModules>(); }
  FakeTelvo& server() { return *server_.get(); }
  FakeTelvoDatabase& database() { return *database_.get(); }
  FakeSystem& system() { return *system_.get(); }
  ComPtr<FakeSystem> system_ptr() { return system_; }

  // A backup file in the test's folder holding `entries` (name, bytes).
  std::string archive(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string root = dir_ + "/src-" + name;
    ::mkdir(root.c_str(), 0700);
    std::vector<std::string> names;
    for (const auto& [entry, data] : entries) {
      std::ofstream(root + "/" + entry, std::ios::binary) << data;
      names.push_back(entry);
    }
    std::vector<const char*> ptrs;
    for (const std::string& n : names) ptrs.push_back(n.c_str());
    const std::string file = dir_ + "/" + name;
    EXPECT_EQ(FrvZip(file.c_str(), root.c_str(), static_cast<int>(ptrs.size()), ptrs.data()), S_OK);
    return file;
  }
  std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  ui::ScriptedHost host;
  bool use_scripted_host = true;
  unsigned restrictions = 0;
  int waited_ms = 0;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeTelvoDatabase> database_;
  std::unique_ptr<EfsFake> efs_;
  std::unique_ptr<CurrentOfflineSystem> offline_;
  ComPtr<FakeSystem> system_;
  std::vector<std::unique_ptr<FakeClassRegistration>> registrations_;
};

}  // namespace backup_test
