// Common set-up of the music-file dialog tests: an online system whose FakeTelvo answers the
// limits and carries a file system in memory (music, announcement and time folders), with the
// transfer road over the service interface and the local files in a temporary folder.
#pragma once

#include <fstream>
#include <memory>
#include <string>

#include "core_fixture.h"
#include "frvtools/options.h"
#include "frvtools/server_choice.h"
#include "frvtools/sysparams.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/efs_announcements.h"
#include "frvtools/testing/efs_fake.h"
#include "frvtools/transfer.h"
#include "holdfiles.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_support.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"

namespace holdfiles_test {

using namespace frvtools_test;
using namespace frvtools::testing;
namespace com = platform::com;
namespace ui = platform::ui;
namespace reg = platform::registry;
using com::S_FALSE;
using com::S_OK;
using namespace frvholdfilesdlg;

// A WAV header of 44 bytes (PCM unless changed) followed by `samples` 16-bit samples.
inline std::string wave(unsigned samples = 8, uint16_t format = 1, uint16_t channels = 1, uint32_t rate = 8000,
                        uint16_t bits = 16) {
  // Starts zeroed at the 44 bytes up to the first sample; the two lambdas write little-endian
  // fields at fixed offsets.
  std::string h(44, '\0');
  auto u16 = [&](size_t at, uint16_t v) { h[at] = char(v & 0xFF), h[at + 1] = char(v >> 8); };
  auto u32 = [&](size_t at, uint32_t v) { u16(at, uint16_t(v & 0xFFFF)), u16(at + 2, uint16_t(v >> 16)); };
  h.replace(0, 4, "RIFF");
  // The RIFF size leaves out the first 8 bytes: 44 - 8 = 36, plus two bytes a sample, so 52 for
  // the default 8 samples.
  u32(4, 36 + samples * 2);
  h.replace(8, 4, "WAVE");
  h.replace(12, 4, "fmt ");
  u32(16, 16);
  u16(20, format);
  u16(22, channels);
  u32(24, rate);
  // This rate and the block size of 2 below stay those of mono 16-bit sound even when a test
  // changes channels or bits; CheckWaveBytes reads neither field.
  u32(28, rate * 2);
  u16(32, 2);
  u16(34, bits);
  h.replace(36, 4, "data");
  u32(40, samples * 2);
  return h + std::string(samples * 2, '\x10');
}

// A test sets `limits`, `fail_limits` and `music_dir` and scripts `host` in its body, then calls
// run(), which blocks until the scripted sheet is closed. What the dialog did to the system is
// read back through efs() and files() afterwards.
class HoldFilesTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // Comes before the registry writes below, so that they land in the store in memory.
    reg::testing::use_memory_store();
    frvtools::testing::reset_transfer_settings();
    frvtools::testing::reset_sysparam_cache();
    const std::string key = std::string(reg::kRoot) + "\\NUV\\FileTransfer";
    reg::store().create_key(reg::Hive::CurrentUser, key);
    reg::store().set_value(reg::Hive::CurrentUser, key, "Method", reg::Value::string("telvo"));
    // The dialog's temporary files are to land in `dir_`, where the tests look for leftovers. An
    // empty saved value stands for "was not set" and makes TearDown unset the variable again.
    saved_tmp_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", dir_.c_str(), 1);
    if (use_scripted_host) scope_ = std::make_unique<ui::HostScope>(host);
    TelvoAnswers a;
    a.chain = 13;
    server_ = make_fake<FakeTelvo>(a);
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    // Reads the members at the time of the call, so changes a test makes after SetUp still count.
    // A parameter absent from `limits` is answered with 0.
    server_->on<&ITelvo::sysparam_get>([this](vs_sysparam_t which, unsigned** out) {
      if (fail_limits) {
        set_thread_error(u"The system parameters cannot be read.", u"telvo");
        return com::E_FAIL;
      }
      auto it = limits.find(which);
      *out = EfsFake::task_copy(it == limits.end() ? 0u : it->second);
      return S_OK;
    });
    efs_ = std::make_unique<EfsFake>(*server_.get());
    // Borrowed from `efs_`, so it is valid only until TearDown resets that.
    files_ = &efs_->area<EfsAnnouncements>();
    FRVOZKRELEASEINFO release{};
    // The same 13 as the chain the fake server answers with, so that system and server agree on
    // the release.
    ASSERT_EQ(FrvGetOzkReleaseInfo(13, release), S_OK);
    system_ = make_online(release.uMajor, release.uMinor);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }
  void TearDown() override {
    // Runs from the dependents to what they lean on: the registration and the file system both
    // refer to the server, so they go before it.
    registration_.reset();
    efs_.reset();
    server_.reset();
    system_.reset();
    scope_.reset();
    frvtools::testing::reset_transfer_settings();
    if (saved_tmp_.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", saved_tmp_.c_str(), 1);
    CoreTest::TearDown();
  }

  // Runs the dialog on the folders of the test file system (with the time page when `time`).
  HRESULT run(bool time = false) {
    com::ComPtr<Ferovan::IFrvMOHDatDialog> d;
    EXPECT_EQ(CDateiDialog::create(nullptr, Ferovan::IFrvMOHDatDialog::iid, d.put_void()), S_OK);
    // The strings are kept in locals because SetDirectories gets bare pointers into them; they
    // live until DoModal has returned.
    const std::string m = music_dir.empty() ? files().music_dir() : music_dir, t = files().announcement_dir(),
                      c = files().time_dir();
    d->SetDirectories(m.c_str(), t.c_str(), time ? c.c_str() : nullptr);
    return d->DoModal(0);
  }
  // A local file in the test's folder.
  std::string local(const std::string& name, const std::string& data) {
    const std::string path = dir_ + "/" + name;
    // The unnamed stream closes at the end of this statement, so the file is complete before its
    // path is handed out.
    std::ofstream(path, std::ios::binary) << data;
    return path;
  }
  static ui::ListControl& list(ui::PropertyPage& page) { return *page.ctl(IDC_LIST).list; }
  static std::vector<std::string> names(ui::PropertyPage& page) {
    std::vector<std::string> out;
    for (int i = 0; i < list(page).count(); ++i) out.push_back(list(page).item_text(i, 0));
    return out;
  }
  // Adds the row named `name` to the selection.
  static void select(ui::PropertyPage& page, const std::string& name) {
    // The mask touches only the selected state and earlier selections stay, so two calls select
    // two rows. A name that is not listed selects nothing.
    for (int i = 0; i < list(page).count(); ++i)
      if (list(page).item_text(i, 0) == name) list(page).set_item_state(i, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  }

  EfsFake& efs() { return *efs_; }
  EfsAnnouncements& files() { return *files_; }

  // The same numbers as the defaults in holdfiles.h; a test that wants to tell the system's answer
  // from the fallback has to change one.
  std::map<vs_sysparam_t, unsigned> limits = {
      {VS_SYSPARAM_MAX_G726TEXTDATEI_NUM, 8},   {VS_SYSPARAM_MAX_G726MUSICDATEI_NUM, 4},
      {VS_SYSPARAM_MAX_AWAKE_IVM_LANGUGES_NUM, 4}, {VS_SYSPARAM_MAX_G726TEXTDATEI_SIZE, 30720},
      {VS_SYSPARAM_MAX_G726MUSICDATEI_SIZE, 102400}};
  bool fail_limits = false;
  std::string music_dir;  // another music folder than the test file system's
  // Read in SetUp, so a change in a test's body comes too late; a derived fixture has to set it in
  // its constructor.
  bool use_scripted_host = true;
  // Declared ahead of `scope_`, which refers to it, and therefore destroyed after it.
  ui::ScriptedHost host;
  com::ComPtr<FakeTelvo> server_;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<EfsFake> efs_;
  EfsAnnouncements* files_ = nullptr;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
  std::string saved_tmp_;
};

}  // namespace holdfiles_test
