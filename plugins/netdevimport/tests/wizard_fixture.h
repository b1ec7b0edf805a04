// The import wizard's test fixture over a fake server (the tests and uishot use it).
#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core_fixture.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/error.h"
#include "frvtools/server_choice.h"
#include "platform/registry/test_support.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "wizard.h"

namespace netdevimport_test {

namespace com = platform::com;
namespace ui = platform::ui;
using namespace frvtools_test;
using namespace frvnetdevimport;

// Copies the bytes of `value` into COM task memory, the form in which the fake's answers go out.
// Pointers inside are copied as they stand, so a nested buffer needs an allocation of its own.
template <class T>
T* task_copy(const T& value) {
  auto* p = static_cast<T*>(com::CoTaskMemAlloc(sizeof(T)));
  std::memcpy(static_cast<void*>(p), &value, sizeof(T));
  return p;
}
// Puts `n` into the first four bytes in the machine's byte order and leaves the rest zero; on a
// little-endian machine id_of(25).id[0] is 25, which the tests look for.
inline vs_id_t id_of(uint32_t n) {
  vs_id_t id{};
  std::memcpy(id.id, &n, 4);
  return id;
}

// A test calls system() first, then write_file() and run(); what the wizard sent to the server is
// then read from `terminals`, `devices` and `defaults`.
class WizardTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    if (use_scripted_host) {
      ui::set_language(ui::Lang::En);
      scope_ = std::make_unique<ui::HostScope>(host);
    }
    // A file of its own (tests and pictures of this module run side by side), with a name short
    // enough for the file page's edit in the pictures.
    path_ = ::testing::TempDir() + "/pXXXXXX.csv";
    // The 4 is the length of ".csv", which has to stay behind the replaced X's. The call writes
    // the name into path_ and creates the file empty; only the name is needed afterwards, so the
    // descriptor is closed.
    const int fd = ::mkstemps(path_.data(), 4);
    if (fd >= 0) ::close(fd);
  }
  void TearDown() override {
    std::remove(path_.c_str());
    registration_.reset();
    server_.reset();
    system_.reset();
    scope_.reset();
    if (use_scripted_host) ui::set_language(std::nullopt);
    CoreTest::TearDown();
  }
  // An online system of `version` with 25 connections (named C1 .. C25) and the creation calls.
  void system(int version) {
    // The release table counts from 0: version 12 is asked for as 11.
    FRVOZKRELEASEINFO release{};
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
    TelvoAnswers a;
    // Versions up to 10 are a plain chain of interfaces; a later one is the chain of 10 plus its
    // own number, so 13 gives chain 10 and later 13.
    a.chain = version < 10 ? version : 10;
    a.later = version > 10 ? version : 0;
    server_ = make_fake<FakeTelvo>(a);
    server_->answer<&ITelvo::OpenSession>(S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo13::OpenSession3>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    for (uint32_t i = 1; i <= 25; ++i) {
      vs_ncinfo2_t r{};
      r.ncid = id_of(i);
      const std::string name = "C" + std::to_string(i);
      std::memcpy(r.name.ncname, name.data(), name.size());
      connections.push_back(r);
    }
    server_->on<&ITelvo5::ncsearch_begin2>([](vs_ncsearchfilter2_t*, vs_cookie_t** out) {
      return *out = task_copy(vs_cookie_t{}), S_OK;
    });
    // The cookie's single byte is the index of the next connection, and an empty cookie means 0.
    // Asked for 10 at a time, 25 connections come as 10, 10 and 5 with cookies 10, 20 and 25, then
    // as an empty page. One byte limits the list to 255 entries; the cast to uint8_t keeps an
    // index above 127 from turning negative.
    server_->on<&ITelvo5::ncsearch_next2>([this](vs_ncsearch_next2_arg_t* arg, vs_ncsearchinfo2listinfo_t** out) {
      const size_t at = arg->cookie.cookie.cookie_len ? static_cast<uint8_t>(arg->cookie.cookie.cookie_val[0]) : 0;
      const size_t n = std::min<size_t>(arg->n, connections.size() - at);
      auto* answer = task_copy(vs_ncsearchinfo2listinfo_t{});
      answer->cookie.cookie.cookie_len = 1;
      answer->cookie.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
      answer->cookie.cookie.cookie_val[0] = static_cast<char>(at + n);
      answer->ncinfo2list.vs_ncinfo2list_t_len = static_cast<u_int>(n);
      // One element more than needed, so that an empty page has a real buffer too.
      answer->ncinfo2list.vs_ncinfo2list_t_val =
          static_cast<vs_ncinfo2_t*>(com::CoTaskMemAlloc(sizeof(vs_ncinfo2_t) * (n + 1)));
      std::memcpy(answer->ncinfo2list.vs_ncinfo2list_t_val, connections.data() + at, sizeof(vs_ncinfo2_t) * n);
      return *out = answer, S_OK;
    });
    server_->on<&ITelvo3::ncsearch_end>([](vs_cookie_t, vs_bool_t** out) { return *out = task_copy(vs_bool_t{1}), S_OK; });
    server_->on<&ITelvo3::eg_default2>([](vs_id_t bg, unsigned annr, vs_egtyp_t type, vs_eginfo2_t** out) {
      vs_eginfo2_t r{};
      r.bgid = bg;
      r.annr = annr;
      r.egtyp = type;
      return *out = task_copy(r), S_OK;
    });
    server_->on<&ITelvo3::eg_create2>([this](vs_eginfo2_t* in, vs_eginfo2_t** out) {
      terminals.push_back(*in);
      return *out = task_copy(*in), S_OK;
    });
    // The line count of 2 is a mark: found again in a created device, it shows that the wizard
    // filled in the proposed record and did not start from a blank one.
    const auto initial = [](vs_iphwtyp_t type) {
      vs_iphwinfo4_t r{};
      r.voipinfo.hwtyp = type;
      r.linecount = 2;
      return r;
    };
    // `defaults` notes which of the two default calls the wizard chose for the version.
    server_->on<&ITelvo11::iphwinfo4_default>([this, initial](vs_iphwtyp_t type, vs_id_t*, vs_iphwinfo4_t** out) {
      defaults.push_back("default");
      return *out = task_copy(initial(type)), S_OK;
    });
    server_->on<&ITelvo13::iphwinfo4_default2>([this, initial](vs_iphwtyp_t type, vs_id_t*, vs_id_t*, vs_iphwinfo4_t** out) {
      defaults.push_back("default2");
      return *out = task_copy(initial(type)), S_OK;
    });
    // The record is noted before the refusal is decided, so `devices` holds refused entries too:
    // five sent with two refused still gives five.
    server_->on<&ITelvo11::iphw_create4>([this](vs_iphwinfo4_t* in, vs_iphwinfo4_t** out) {
      devices.push_back(*in);
      // At most four characters are compared, so a longer refused number would never match.
      const std::string number(in->rnr.tlnrnr, strnlen(in->rnr.tlnrnr, 4));
      if (number == refused_a || number == refused_b) {
        try {
          // FrvError throws; the exception is caught here because the interface method reports
          // failure by its HRESULT, while the text stays behind for the wizard's log.
          FrvError(com::E_FAIL, ("number " + number + " is in use").c_str());  // leaves the error object
        } catch (const com::ComError&) {
        }
        return com::E_FAIL;
      }
      return *out = task_copy(*in), S_OK;
    });
    system_ = make_online(release.uMajor, release.uMinor, 0x10042);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }
  // Replaces the former content, so a script can change the file between two loads.
  void write_file(const std::string& text) {
    std::FILE* f = std::fopen(path_.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  // Runs the wizard, titled `caption`: `script` works the sheet; the result of DoModal.
  HRESULT run(ui::ScriptedHost::SheetScript script, const std::string& caption = "Import Wizard") {
    // The script is handed over beforehand, since DoModal returns only once the sheet is closed:
    // S_OK after Finish, S_FALSE after Cancel.
    host.expect_sheet(caption, std::move(script));
    com::ComPtr<Ferovan::IFrvIpHwImpWiz> wizard;
    EXPECT_EQ(CreateIpHwImpWiz(nullptr, Ferovan::IFrvIpHwImpWiz::iid, wizard.put_void()), S_OK);
    return wizard->DoModal(0, vs_id_t{});
  }
  // Welcome, then the path typed and Next: the loading page, worked to its end.
  static void to_loading(ui::PropertySheet& sheet, const std::string& path, ui::ScriptedHost& host) {
    // The host is a parameter because a test may run the sheet on one of its own. A failed ASSERT
    // here leaves only this function, not the calling script.
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    EXPECT_EQ(sheet.wizard_buttons(), ui::PSWIZB_BACK);
    sheet.active_page()->type(IDC_PATH, path);
    EXPECT_EQ(sheet.wizard_buttons(), ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    ASSERT_EQ(sheet.active_index(), 2);
    // Loading runs on the host's clock; until it is advanced the page still counts 0 lines.
    host.advance(200);
  }

  // The test host, which also notes the thread each message box was shown on.
  struct RecordingHost : ui::ScriptedHost {
    std::vector<std::thread::id> box_threads;
    int message_box(ui::Handle owner, std::string_view text, std::string_view caption, unsigned mb) override {
      box_threads.push_back(std::this_thread::get_id());
      return ScriptedHost::message_box(owner, text, caption, mb);
    }
  };
  // Read by SetUp and TearDown, so it has to be set before SetUp runs.
  bool use_scripted_host = true;  // uishot draws through its own host
  RecordingHost host;
  std::string path_;
  std::vector<vs_ncinfo2_t> connections;
  std::vector<vs_eginfo2_t> terminals;
  std::vector<vs_iphwinfo4_t> devices;
  std::vector<std::string> defaults;
  // Call numbers iphw_create4 refuses; "-" matches no number made of digits.
  std::string refused_a = "-", refused_b = "-";
  com::ComPtr<FakeTelvo> server_;
  com::ComPtr<FakeSystem> system_;
  // While this lives, the wizard can reach server_; a test resets it to make the service
  // unreachable.
  std::unique_ptr<FakeClassRegistration> registration_;
  std::unique_ptr<ui::HostScope> scope_;
};

}  // namespace netdevimport_test
