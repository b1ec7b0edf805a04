// Common set-up of the diagnostic plug-in's tests: the memory registry, a scripted host, a private
// $TMPDIR, and an online system whose server is a FakeTelvo with the file-system fake behind it
// (the log in "/ide/var", the text tables in the running release's folder), plus builders of
// hand-made log bytes.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "faultlog.h"
#include "frvtools/server_choice.h"
#include "frvtools/testing/efs_fake.h"
#include "frvtools/testing/efs_software.h"
#include "frvtools/testing/online_system.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_support.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace faultlog_test {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace ui = platform::ui;

// One raw record of the log file (320 bytes, big-endian words).
struct RawRecord {
  uint32_t time = 0, cause = 2, severity = 4, action = 0, local = 0;
  std::string process = "proc", module = "mod";
  uint32_t line = 0, number = 0, tag = 0;
  std::vector<uint8_t> area = {};  // the parameter area as it stands in the file
};

inline void put_word(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}
inline std::vector<uint8_t> words(std::initializer_list<uint32_t> values) {
  std::vector<uint8_t> out;
  for (uint32_t v : values) put_word(out, v);
  return out;
}
inline std::vector<uint8_t> raw_record(const RawRecord& r) {
  std::vector<uint8_t> out;
  for (uint32_t v : {r.time, r.cause, r.severity, r.action, r.local}) put_word(out, v);
  for (const std::string* s : {&r.process, &r.module}) {
    std::string field = s->substr(0, 32);
    field.resize(32, '\0');
    out.insert(out.end(), field.begin(), field.end());
  }
  for (uint32_t v : {r.line, r.number, r.tag, 0u}) put_word(out, v);
  std::vector<uint8_t> area = r.area;
  area.resize(216, 0);
  out.insert(out.end(), area.begin(), area.end());
  put_word(out, 0);
  return out;
}
// A log of `capacity` slots with `write_count` records written; slot k holds `slots[k]`.
inline std::vector<uint8_t> log_bytes(uint32_t capacity, uint32_t write_count, const std::vector<RawRecord>& slots) {
  std::vector<uint8_t> out = words({0, 0, capacity, 0, write_count});
  for (const RawRecord& r : slots) {
    std::vector<uint8_t> raw = raw_record(r);
    out.insert(out.end(), raw.begin(), raw.end());
  }
  return out;
}
inline std::string as_text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

inline constexpr const char* kReleaseDir = "/flash/releases";

class FaultlogTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    const char* tmp = std::getenv("TMPDIR");
    saved_tmp_ = tmp ? std::optional<std::string>(tmp) : std::nullopt;
    tmp_ = dir_ + "/tmp";
    platform::make_directories(tmp_);
    ::setenv("TMPDIR", tmp_.c_str(), 1);
    frvfaultlog::Exports() = {};
    if (use_scripted_host) {
      ui::set_language(ui::Lang::En);
      scope_ = std::make_unique<ui::HostScope>(host);
    }
    module_ = std::make_unique<ui::ModuleScope>(frvfaultlog::module_resources());
  }
  void TearDown() override {
    module_.reset();
    scope_.reset();
    online_.reset();
    efs_.reset();
    server_.reset();
    if (saved_tmp_) ::setenv("TMPDIR", saved_tmp_->c_str(), 1);
    else ::unsetenv("TMPDIR");
    CoreTest::TearDown();
  }

  // An online system with the running release "R6.2" and its text table, the log and the three
  // trigger calls scripted.
  void online(const std::vector<uint8_t>& log, const std::string& table) {
    online_.reset();  // the last system ends before the next begins
    online_ = std::make_unique<frvtools::testing::OnlineSystem>(10);
    server_ = online_->telvo;
    server_->on<&ITelvo::errormsgseverity_get>([this](vs_errorlogsev_t** out) {
      *out = EfsFake::task_copy(trigger);
      return S_OK;
    });
    server_->on<&ITelvo::errormsgseverity_set>([this](vs_errorlogsev_t* in, vs_bool_t** out) {
      trigger = *in;
      *out = EfsFake::task_copy(vs_bool_true);
      return S_OK;
    });
    server_->on<&ITelvo::errormsgdefault_get>([](vs_errormsgdefault_t** out) {
      *out = EfsFake::task_copy(vs_errormsgdefault_t{VS_ERRORLOGSEV_WARNING});
      return S_OK;
    });
    efs_ = std::make_unique<EfsFake>(*server_.get());
    efs_->set_special_path(VS_FSITEMSPECIAL_RELEASE_DIR, kReleaseDir);
    efs_->add_folder(kReleaseDir);
    efs_->area<EfsReleases>().add("R6.2");
    efs_->add_folder("/ide");
    efs_->add_folder("/ide/var");
    if (!log.empty()) efs_->add_file("/ide/var/errorlog.dat", as_text(log));
    if (!table.empty()) efs_->add_file(std::string(kReleaseDir) + "/R6.2/ss_errornumber_en.csv", table);
    system_ = online_->system;
  }

  static void set_expert(bool on) {
    namespace reg = platform::registry;
    const std::string key = reg::join(frvfaultlog::DiagnoseKey(), "ZltExpert");
    if (on) reg::store().create_key(reg::Hive::CurrentUser, key);
    else reg::store().delete_tree(reg::Hive::CurrentUser, key);
  }
  static std::optional<uint32_t> filter_value(const char* name) {
    return platform::registry::get_dword(platform::registry::Hive::CurrentUser, frvfaultlog::FilterKey(), name);
  }

  EfsFake& efs() { return *efs_; }
  FakeTelvo& server() { return *server_.get(); }

  ui::ScriptedHost host;
  bool use_scripted_host = true;
  vs_errorlogsev_t trigger = VS_ERRORLOGSEV_ERROR;
  std::string tmp_;

 private:
  std::optional<std::string> saved_tmp_;
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<ui::ModuleScope> module_;
  ComPtr<FakeTelvo> server_;
  std::unique_ptr<EfsFake> efs_;
  ComPtr<FakeSystem> system_;
  std::unique_ptr<frvtools::testing::OnlineSystem> online_;
};

}  // namespace faultlog_test
