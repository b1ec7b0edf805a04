// The import wizard as a person goes through it, over a fake server: the file chosen, its lines
// loaded against the system's connections, the entries created (terminals up to version 10,
// IP devices from 11), the failures counted and the completion's text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/error.h"
#include "frvtools/server_choice.h"
#include "platform/registry/test_support.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "wizard.h"

namespace {

namespace com = platform::com;
namespace ui = platform::ui;
using namespace frvtools_test;
using namespace frvnetdevimport;

template <class T>
T* task_copy(const T& value) {
  auto* p = static_cast<T*>(com::CoTaskMemAlloc(sizeof(T)));
  std::memcpy(static_cast<void*>(p), &value, sizeof(T));
  return p;
}
vs_id_t id_of(uint32_t n) {
  vs_id_t id{};
  std::memcpy(id.id, &n, 4);
  return id;
}

class WizardTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    ui::set_language(ui::Lang::En);
    scope_ = std::make_unique<ui::HostScope>(host);
    path_ = ::testing::TempDir() + "/phones.csv";
  }
  void TearDown() override {
    std::remove(path_.c_str());
    registration_.reset();
    server_.reset();
    system_.reset();
    scope_.reset();
    ui::set_language(std::nullopt);
    CoreTest::TearDown();
  }
  // An online system of `version` with 25 connections (named C1 .. C25) and the creation calls.
  void system(int version) {
    FRVOZKRELEASEINFO release{};
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
    TelvoAnswers a;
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
    server_->on<&ITelvo5::ncsearch_next2>([this](vs_ncsearch_next2_arg_t* arg, vs_ncsearchinfo2listinfo_t** out) {
      const size_t at = arg->cookie.cookie.cookie_len ? static_cast<uint8_t>(arg->cookie.cookie.cookie_val[0]) : 0;
      const size_t n = std::min<size_t>(arg->n, connections.size() - at);
      auto* answer = task_copy(vs_ncsearchinfo2listinfo_t{});
      answer->cookie.cookie.cookie_len = 1;
      answer->cookie.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
      answer->cookie.cookie.cookie_val[0] = static_cast<char>(at + n);
      answer->ncinfo2list.vs_ncinfo2list_t_len = static_cast<u_int>(n);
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
    const auto initial = [](vs_iphwtyp_t type) {
      vs_iphwinfo4_t r{};
      r.voipinfo.hwtyp = type;
      r.linecount = 2;
      return r;
    };
    server_->on<&ITelvo11::iphwinfo4_default>([this, initial](vs_iphwtyp_t type, vs_id_t*, vs_iphwinfo4_t** out) {
      defaults.push_back("default");
      return *out = task_copy(initial(type)), S_OK;
    });
    server_->on<&ITelvo13::iphwinfo4_default2>([this, initial](vs_iphwtyp_t type, vs_id_t*, vs_id_t*, vs_iphwinfo4_t** out) {
      defaults.push_back("default2");
      return *out = task_copy(initial(type)), S_OK;
    });
    server_->on<&ITelvo11::iphw_create4>([this](vs_iphwinfo4_t* in, vs_iphwinfo4_t** out) {
      devices.push_back(*in);
      const std::string number(in->rnr.tlnrnr, strnlen(in->rnr.tlnrnr, 4));
      if (number == refused_a || number == refused_b) {
        try {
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
  void write_file(const std::string& text) {
    std::FILE* f = std::fopen(path_.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  // Runs the wizard: `script` works the sheet; the result of DoModal.
  HRESULT run(ui::ScriptedHost::SheetScript script) {
    host.expect_sheet("Import Wizard", std::move(script));
    com::ComPtr<Ferovan::IFrvIpHwImpWiz> wizard;
    EXPECT_EQ(CreateIpHwImpWiz(nullptr, Ferovan::IFrvIpHwImpWiz::iid, wizard.put_void()), S_OK);
    return wizard->DoModal(0, vs_id_t{});
  }
  // Welcome, then the path typed and Next: the loading page, worked to its end.
  static void to_loading(ui::PropertySheet& sheet, const std::string& path, ui::ScriptedHost& host) {
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    EXPECT_EQ(sheet.wizard_buttons(), ui::PSWIZB_BACK);
    sheet.active_page()->type(IDC_PATH, path);
    EXPECT_EQ(sheet.wizard_buttons(), ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    ASSERT_EQ(sheet.active_index(), 2);
    host.advance(200);
  }

  ui::ScriptedHost host;
  std::string path_;
  std::vector<vs_ncinfo2_t> connections;
  std::vector<vs_eginfo2_t> terminals;
  std::vector<vs_iphwinfo4_t> devices;
  std::vector<std::string> defaults;
  std::string refused_a = "-", refused_b = "-";
  com::ComPtr<FakeTelvo> server_;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
  std::unique_ptr<ui::HostScope> scope_;
};

// Version 12: five lines become IP devices through the later default; two are refused by the
// system, which the log sums up and the completion page reports.
TEST_F(WizardTest, ImportCreatesIpDevicesAndReportsTheRefusedOnes) {
  system(12);
  write_file("1;201;QZ-IPC;00-11-22-33-44-01;10.0.0.1;C25\n"
             "2;202;QZ-IPC;00-11-22-33-44-02\n"
             "3;203;qz-ipc;00-11-22-33-44-03\n"
             "\n"
             "5;205;SIP4140I;00-11-22-33-44-05;10.0.0.5\n"
             "6;206;QZ-IPC;00-11-22-33-44-06\n");
  refused_a = "202";
  refused_b = "206";
  const std::string base = path_.substr(0, path_.size() - 4);  // typed without ".csv"
  std::string load_log, import_log, result;
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              to_loading(sheet, base, host);
              ui::PropertyPage& load = *sheet.active_page();
              EXPECT_EQ(load.text(IDC_ACCEPTED), "5");
              EXPECT_EQ(load.text(IDC_ERRORS), "1");
              load_log = load.text(IDC_LOG);
              EXPECT_EQ(sheet.wizard_buttons(), ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              EXPECT_EQ(sheet.wizard_buttons(), 0u);
              EXPECT_FALSE(sheet.press(ui::SheetButton::Cancel));  // refused during the import
              host.advance(200);
              import_log = sheet.active_page()->text(IDC_LOG);
              EXPECT_EQ(sheet.wizard_buttons(), ui::PSWIZB_NEXT);
              EXPECT_FALSE(sheet.press(ui::SheetButton::Cancel));  // and after it
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              result = sheet.active_page()->text(IDC_RESULT);
              ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
            }),
            S_OK);
  EXPECT_NE(load_log.find("Error in line 3: invalid type: qz-ipc"), std::string::npos) << load_log;
  EXPECT_NE(load_log.find("No number specified"), std::string::npos) << load_log;
  ASSERT_EQ(devices.size(), 5u);
  EXPECT_EQ(defaults, std::vector<std::string>(5, "default"));  // version 12 has no ITelvo13
  EXPECT_EQ(devices[0].voipinfo.hwtyp, 8);
  EXPECT_EQ(devices[0].voipinfo.ncid.id[0], 25);
  EXPECT_STREQ(devices[0].ipaddr.ipaddr, "10.0.0.1");
  EXPECT_EQ(devices[0].linecount, 2u);  // the rest of the initial record stays
  EXPECT_EQ(devices[3].voipinfo.hwtyp, 36);
  EXPECT_NE(import_log.find("ERROR: number 202 is in use"), std::string::npos) << import_log;
  EXPECT_NE(import_log.find("Import finished:\r\n  3 entries added\r\n  2 entries rejected"), std::string::npos)
      << import_log;
  EXPECT_EQ(result, "Import is interrupted due to an error.");
  EXPECT_TRUE(terminals.empty());
}

// Version 10: the same line makes a terminal through the terminal default; an empty file
// leaves only Back; a file that is not there keeps the path page.
TEST_F(WizardTest, UpToVersion10ATerminalIsCreatedAndAnEmptyFileOffersOnlyBack) {
  system(10);
  write_file("");
  std::string ending;
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              to_loading(sheet, path_, host);
              EXPECT_EQ(sheet.wizard_buttons(), ui::PSWIZB_BACK);
              ending = sheet.active_page()->text(IDC_END_TEXT);
              ASSERT_TRUE(sheet.press(ui::SheetButton::Back));
              write_file("7;301;QZ-IPC;00-11-22-33-44-55\n");
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              host.advance(200);
              EXPECT_EQ(sheet.active_page()->text(IDC_ACCEPTED), "1");
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              host.advance(200);
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              EXPECT_EQ(sheet.active_page()->text(IDC_RESULT), "The VudAre IP data file was successfully imported.");
              ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
            }),
            S_OK);
  EXPECT_EQ(ending, "The file contains no entries. Click Back to select another file.");
  ASSERT_EQ(terminals.size(), 1u);
  EXPECT_EQ(terminals[0].egtyp, 20);
  EXPECT_EQ(terminals[0].egtyphw, 15);
  EXPECT_EQ(terminals[0].annr, 7u);
  EXPECT_EQ(std::string(terminals[0].clip.tlnrnr, 3), "301");
  EXPECT_TRUE(devices.empty());

  std::remove(path_.c_str());
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              sheet.active_page()->type(IDC_PATH, path_);
              host.expect_message("", ui::IDOK);  // the file does not exist
              EXPECT_FALSE(sheet.press(ui::SheetButton::Next));
              EXPECT_EQ(sheet.active_index(), 1);
              ASSERT_TRUE(sheet.press(ui::SheetButton::Cancel));
            }),
            S_FALSE);
  EXPECT_EQ(host.pending(), 0u);
}

}  // namespace
