// The SIP account wizard over a fake server: defaults, checks, and a Finish that answers S_OK
// only with the account the server created.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "frvtools/server_choice.h"
#include "frvvoiploginassist/acc_wizard.h"
#include "frvvoiplogindlg/acc_dialog.h"
#include "platform/registry/test_support.h"
#include "record_values.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"

namespace {

namespace com = platform::com;
namespace ui = platform::ui;
using namespace frvtools_test;
using namespace frvvoiploginassist;
using com::S_OK;

constexpr int kGeneral = 1, kSelection = 2, kDone = 3;

class AccWizardTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    scope_ = std::make_unique<ui::HostScope>(host);
  }
  void TearDown() override {
    registration_.reset();
    server_.reset();
    system_.reset();
    scope_.reset();
    CoreTest::TearDown();
  }
  void serve(uint32_t selection) {
    FRVOZKRELEASEINFO release{};
    ASSERT_EQ(FrvGetOzkReleaseInfo(14, release), S_OK);
    server_ = make_fake<FakeTelvo>(TelvoAnswers{10, false, true, false, 15});
    system_ = make_online(release.uMajor, release.uMinor);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
    provider_.id = id_of(1);
    put(provider_.domain.domainname, "sip.example.org");
    provider_.selection = static_cast<vs_sipaccountselection_t>(selection);
    server_->answer<&telvo::ITelvo::OpenSession>(S_OK);
    server_->answer<&telvo::ITelvo5::OpenSession2>(S_OK);
    server_->answer<&telvo::ITelvo13::OpenSession3>(S_OK);
    server_->answer<&telvo::ITelvo::CloseSession>(S_OK);
    server_->on<&telvo::ITelvo15::sipproviderinfo3_get>([this](vs_id_t, vs_sipproviderinfo3_t** out) {
      *out = task_copy(provider_);
      return S_OK;
    });
    server_->on<&telvo::ITelvo15::sipaccountinfo2_default>([](vs_id_t provider, vs_sipaccountinfo2_t** out) {
      vs_sipaccountinfo2_t r{};
      r.providerid = provider;
      put(r.accountname.sipaccountname, "SIP account 1");
      put(r.accselnr.tlnrnr, "5");
      put(r.arrrnr[0].tlnrnr, "77");
      *out = task_copy(r);
      return S_OK;
    });
    server_->on<&telvo::ITelvo::sysparam_get>([](vs_sysparam_t, unsigned** out) {
      *out = task_copy(64u);
      return S_OK;
    });
    server_->on<&telvo::ITelvo15::sipaccountinfo2_check>([this](vs_sipaccountinfo2_check_arg_t* arg, vs_sipaccountinfocheck_t** out) {
      contexts.push_back(arg->context);
      *out = task_copy(check_answer);
      return S_OK;
    });
    server_->on<&telvo::ITelvo15::sipaccount2_create>([this](vs_sipaccountinfo2_t* in, vs_sipaccountinfo2_t** out) {
      if (fail_create) {
        frvtools::testing::set_thread_error(u"account create refused");
        return com::E_FAIL;
      }
      created.push_back(*in);
      vs_sipaccountinfo2_t r = *in;
      r.id = id_of(40);
      *out = task_copy(r);
      return S_OK;
    });
  }
  HRESULT run(const ui::ScriptedHost::SheetScript& script, vs_sipaccountinfo2_t* back = nullptr) {
    com::ComPtr<Ferovan::IFrvSipAccWizard2> wizard;
    EXPECT_EQ(CSipAccWizard::create(nullptr, Ferovan::IFrvSipAccWizard2::iid, wizard.put_void()), S_OK);
    host.expect_sheet("SIP account wizard", script);
    const vs_id_t provider = id_of(1);
    const HRESULT hr = wizard->DoModal(0, &provider);
    EXPECT_EQ(host.pending(), 0u);
    if (back) {
      vs_sipaccountinfo2_t* buffer = back;
      EXPECT_EQ(wizard->GetAccountInfo2(&buffer), S_OK);
    }
    return hr;
  }
  // Welcome, general data with a password, selection with the direct-dial number.
  static void fill(ui::PropertySheet& w) {
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    w.page(kGeneral).type(frvvoiplogindlg::IDC_PASSWORD, "pw");
    w.page(kGeneral).type(frvvoiplogindlg::IDC_PASSWORD2, "pw");
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    w.page(kSelection).type(IDC_DIRECT_DIAL, "12");
  }

  ui::ScriptedHost host;
  vs_sipproviderinfo3_t provider_{};
  vs_sipaccountinfocheck_t check_answer{};
  std::vector<uint32_t> contexts;
  std::vector<vs_sipaccountinfo2_t> created;
  bool fail_create = false;
  com::ComPtr<FakeTelvo> server_;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;

 private:
  std::unique_ptr<ui::HostScope> scope_;
};

TEST_F(AccWizardTest, FinishCreatesOnceAndAnswersTheServersRecord) {
  serve(1);
  vs_sipaccountinfo2_t back{};
  EXPECT_EQ(run(
                [](ui::PropertySheet& w) {
                  fill(w);
                  ASSERT_TRUE(w.press(ui::SheetButton::Next));
                  EXPECT_TRUE(w.press(ui::SheetButton::Finish));
                },
                &back),
            S_OK);
  ASSERT_EQ(created.size(), 1u);
  for (const auto& n : created[0].arrdurchwahl) EXPECT_EQ(std::string(n.tlnrnr, 2), "12");
  EXPECT_EQ(std::string(created[0].arrrnr[0].tlnrnr, 2), "77") << "explicit mode keeps the default numbers";
  EXPECT_EQ(number_of(back.id), 40u);
  EXPECT_EQ(contexts, (std::vector<uint32_t>{1, 1})) << "both pages checked as new";
}

// A refused creation is shown and keeps the wizard on its last page; nothing is answered as made.
TEST_F(AccWizardTest, ARefusedCreationStaysOnThePageAndIsNoSuccess) {
  serve(1);
  fail_create = true;
  EXPECT_EQ(run([&](ui::PropertySheet& w) {
              fill(w);
              ASSERT_TRUE(w.press(ui::SheetButton::Next));
              host.expect_message("account create refused", ui::IDOK);
              EXPECT_FALSE(w.press(ui::SheetButton::Finish));
              EXPECT_EQ(w.active_index(), kDone);
              fail_create = false;
              EXPECT_TRUE(w.press(ui::SheetButton::Finish));
            }),
            S_OK);
  EXPECT_EQ(created.size(), 1u);

  fail_create = true;
  EXPECT_EQ(run([&](ui::PropertySheet& w) {
              fill(w);
              ASSERT_TRUE(w.press(ui::SheetButton::Next));
              host.expect_message("account create refused", ui::IDOK);
              EXPECT_FALSE(w.press(ui::SheetButton::Finish));
              EXPECT_TRUE(w.press(ui::SheetButton::Cancel));
            }),
            com::S_FALSE);
}

TEST_F(AccWizardTest, TheSelectionPageRefusesAnEmptyListAndAnInvalidNumber) {
  serve(2);
  EXPECT_EQ(run([&](ui::PropertySheet& w) {
              fill(w);
              auto& page = w.page(kSelection);
              page.ctl(frvvoiplogindlg::IDC_NUMBERS).list->user_select(0);  // the default's number
              page.click(frvvoiplogindlg::IDC_DELETE);
              host.expect_message("Please enter at  least one telephone number\nin the list.", ui::IDOK);
              EXPECT_FALSE(w.press(ui::SheetButton::Next));
              EXPECT_EQ(page.focus(), frvvoiplogindlg::IDC_NEW_NUMBER);
              page.type(frvvoiplogindlg::IDC_NEW_NUMBER, "30");
              page.click(frvvoiplogindlg::IDC_ADD);
              check_answer = {0x4, 0};
              host.expect_message("The telephone number entered is invalid.", ui::IDOK);
              EXPECT_FALSE(w.press(ui::SheetButton::Next));
              EXPECT_EQ(page.focus(), IDC_DIRECT_DIAL);
              check_answer = {0x100, 0};
              host.expect_message("Unknown error", ui::IDOK);
              EXPECT_FALSE(w.press(ui::SheetButton::Next));
              check_answer = {};
              EXPECT_TRUE(w.press(ui::SheetButton::Next));
              EXPECT_TRUE(w.press(ui::SheetButton::Finish));
            }),
            S_OK);
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(std::string(created[0].arrrnr[0].tlnrnr, 2), "30");
  EXPECT_EQ(std::string(created[0].accselnr.tlnrnr, 1), "5") << "implicit mode keeps the default code";
}

}  // namespace
