// Common set-up of the software plug-in's tests: the memory registry, a scripted host and an
// online system of a chosen interface version whose server is a FakeTelvo with the file-system
// fake behind it (releases below "/flash/releases" on the volume "/flash").
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core_fixture.h"
#include "frvtools/server_choice.h"
#include "frvtools/testing/efs_fake.h"
#include "frvtools/testing/efs_software.h"
#include "frvtools/testing/file_list_data.h"
#include "frvtools/zip.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_support.h"
#include "platform/shell/data_object.h"
#include "platform/shell/global_memory.h"
#include "platform/shell/hdrop.h"
#include "software.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace software_test {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace ui = platform::ui;

inline constexpr const char* kReleaseDir = "/flash/releases";

inline TelvoAnswers answers_of(int version) {
  TelvoAnswers a;
  a.chain = version < 10 ? version : 10;
  a.later = version > 10 ? version : 0;
  return a;
}

// The text of a release.ini naming `label`.
inline std::string release_ini(const std::string& label, const std::string& comment = "new issue") {
  return "[neutral]\ndate=1700000000\ntype=0\n[de]\nlabel=" + label + "\ncomment=" + comment + "\n";
}

using frvtools::testing::FileListData;

class SoftwareTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    // Files travel over the service interface's file calls, as the fake serves them.
    namespace reg = platform::registry;
    const std::string key = std::string(reg::kRoot) + "\\NUV\\FileTransfer";
    reg::store().create_key(reg::Hive::CurrentUser, key);
    reg::store().set_value(reg::Hive::CurrentUser, key, "Method", reg::Value::string("telvo"));
    if (use_scripted_host) {  // uishot keeps its own host and language
      ui::set_language(ui::Lang::En);
      scope_ = std::make_unique<ui::HostScope>(host);
    }
    module_ = std::make_unique<ui::ModuleScope>(frvsoftware::module_resources());
  }
  void TearDown() override {
    module_.reset();
    scope_.reset();
    registration_.reset();
    efs_.reset();
    server_.reset();
    CoreTest::TearDown();
  }

  // Makes an online system of interface version `version` current with `free_bytes` free on
  // its disk (blocks of one byte) and the running release "R1.4100".
  void online(int version, unsigned free_bytes = 100000000) {
    FRVOZKRELEASEINFO release{};
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
    server_ = make_fake<FakeTelvo>(answers_of(version));
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo13::OpenSession3>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    server_->on<&ITelvo10::quickinfo_get>([this](vs_quickinfo_t** out) {
      vs_quickinfo_t q{};
      q.flashcardused = flashcard_used;
      q.flashcardcap = flashcard_cap;
      *out = EfsFake::task_copy(q);
      return S_OK;
    });
    server_->on<&ITelvo5::rainfo2list_get>([](vs_rainfo2list_t** out) {
      *out = EfsFake::task_copy(vs_rainfo2list_t{});
      (*out)->vs_rainfo2list_t_val = static_cast<vs_rainfo2_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_rainfo2_t)));
      return S_OK;
    });
    server_->on<&ITelvo3::sysrestrictions_get>([this](unsigned** out) {
      *out = EfsFake::task_copy(restrictions);
      return S_OK;
    });
    // The master position holds a module of the master types when `master` is set.
    server_->on<&ITelvo6::bglist_get2>([this](vs_bgmask2_t, vs_bglist_t** out) {
      *out = EfsFake::task_copy(vs_bglist_t{});
      (*out)->vs_bglist_t_val = static_cast<vs_bg_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_bg_t)));
      (*out)->vs_bglist_t_val[0] = vs_bg_t{};
      (*out)->vs_bglist_t_val[0].master = master;
      (*out)->vs_bglist_t_len = 1;
      return S_OK;
    });
    efs_ = std::make_unique<EfsFake>(*server_.get());
    efs_->set_special_path(VS_FSITEMSPECIAL_RELEASE_DIR, kReleaseDir);
    efs_->add_volume("/flash", 1, 400000000, free_bytes);
    efs_->add_folder(kReleaseDir);
    releases().add("R1.4100", "running");
    system_ = make_online(release.uMajor, release.uMinor);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }

  EfsFake& efs() { return *efs_; }
  EfsReleases& releases() { return efs_->area<EfsReleases>(); }
  FakeTelvo& server() { return *server_.get(); }
  FakeSystem& system() { return *system_.get(); }
  ComPtr<FakeSystem> system_ptr() { return system_; }

  // A package file in the test's folder holding `entries` (name, bytes).
  std::string package(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string root = dir_ + "/pkg-" + name;
    std::vector<std::string> names;
    ::mkdir(root.c_str(), 0700);
    for (const auto& [entry, data] : entries) {
      const std::string path = root + "/" + entry;
      for (size_t at = root.size() + 1; (at = path.find('/', at)) != std::string::npos; ++at)
        ::mkdir(path.substr(0, at).c_str(), 0700);
      std::ofstream(path, std::ios::binary) << data;
      names.push_back(entry);
    }
    std::vector<const char*> ptrs;
    for (const std::string& n : names) ptrs.push_back(n.c_str());
    const std::string archive = dir_ + "/" + name + ".qys";
    EXPECT_EQ(FrvZip(archive.c_str(), root.c_str(), static_cast<int>(ptrs.size()), ptrs.data()), S_OK);
    return archive;
  }

  ui::ScriptedHost host;
  bool use_scripted_host = true;  // false: dialogs go to the host already in place (uishot)
  unsigned flashcard_used = 10000000, flashcard_cap = 268435456;
  unsigned restrictions = 0;
  bool master = true;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  ComPtr<FakeTelvo> server_;
  std::unique_ptr<EfsFake> efs_;
  ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
};

}  // namespace software_test
