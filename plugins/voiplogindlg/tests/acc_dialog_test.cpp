// The SIP account dialog over a fake server: the checks of its pages, the write on OK and
// Apply, and what DoModal and GetAccountInfo2 answer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "provider_records.h"
#include "core_fixture.h"
#include "frvtools/server_choice.h"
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
using namespace frvvoiplogindlg;
using com::S_OK;

constexpr int kGeneral = 0, kOutgoing = 1, kIncoming = 2;

class AccDialogTest : public CoreTest {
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
  // A system of interface `version` with one provider of account selection `selection`.
  void serve(int version, uint32_t selection = 1) {
    FRVOZKRELEASEINFO release{};
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
    TelvoAnswers a;
    a.chain = 10;
    a.later = version > 10 ? version : 0;
    server_ = make_fake<FakeTelvo>(a);
    system_ = make_online(release.uMajor, release.uMinor);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
    provider_.id = id_of(1);
    put(provider_.domain.domainname, "sip.example.org");
    provider_.selection = static_cast<vs_sipaccountselection_t>(selection);
    provider_.faid_default = id_of(501);
    server_->answer<&telvo::ITelvo::OpenSession>(S_OK);
    server_->answer<&telvo::ITelvo5::OpenSession2>(S_OK);
    server_->answer<&telvo::ITelvo13::OpenSession3>(S_OK);
    server_->answer<&telvo::ITelvo::CloseSession>(S_OK);
    server_->on<&telvo::ITelvo15::sipproviderinfo3_get>([this](vs_id_t, vs_sipproviderinfo3_t** out) {
      *out = task_copy(provider_);
      return S_OK;
    });
    server_->on<&telvo::ITelvo10::sipproviderinfo_get>([this](vs_id_t, vs_sipproviderinfo_t** out) {
      vs_sipproviderinfo_t r{};
      std::memcpy(&r, &provider_, offsetof(vs_sipproviderinfo_t, swschalter));
      r.faid_default = provider_.faid_default;
      *out = task_copy(r);
      return S_OK;
    });
    server_->on<&telvo::ITelvo::variantennamelist_get>([](vs_id_t*, vs_variantennamelist_t** out) {
      std::vector<vs_variantenname_t> names(3);
      put(names[0].variantenname, "Day");
      put(names[2].variantenname, "Night");
      *out = task_list<vs_variantennamelist_t>(names);
      return S_OK;
    });
    server_->on<&telvo::ITelvo::sysparam_get>([](vs_sysparam_t, unsigned** out) {
      *out = task_copy(40u);
      return S_OK;
    });
    const auto check = [this](const vs_sipaccountinfo2_t& r, vs_sipaccountinfocheck_t** out) {
      checked.push_back(r);
      *out = task_copy(check_answer);
      return S_OK;
    };
    server_->on<&telvo::ITelvo15::sipaccountinfo2_check>(
        [check](vs_sipaccountinfo2_check_arg_t* arg, vs_sipaccountinfocheck_t** out) { return check(arg->sipaccountinfo2, out); });
    server_->on<&telvo::ITelvo10::sipaccountinfo_check>([check](vs_sipaccountinfo_check_arg_t* arg, vs_sipaccountinfocheck_t** out) {
      vs_sipaccountinfo2_t wide;
      frvprovider::CopyAccountRecord(wide, arg->sipaccountinfo);
      return check(wide, out);
    });
    server_->on<&telvo::ITelvo15::sipaccountinfo2_set>([this](vs_sipaccountinfo2_t* in, vs_sipaccountinfo2_t** out) {
      if (fail_write) {
        frvtools::testing::set_thread_error(u"account write refused");
        return com::E_FAIL;
      }
      stored.push_back(*in);
      if (answer_nothing) return S_OK;
      vs_sipaccountinfo2_t r = *in;
      r.status = static_cast<vs_sipaccstatus_t>(2);  // the server's own answer
      *out = task_copy(r);
      return S_OK;
    });
    server_->on<&telvo::ITelvo10::sipaccountinfo_set>([this](vs_sipaccountinfo_t* in, vs_sipaccountinfo_t** out) {
      vs_sipaccountinfo2_t wide;
      frvprovider::CopyAccountRecord(wide, *in);
      stored.push_back(wide);
      *out = task_copy(*in);
      return S_OK;
    });
  }
  vs_sipaccountinfo2_t account() const {
    vs_sipaccountinfo2_t r{};
    r.id = id_of(7);
    r.providerid = id_of(1);
    put(r.accountname.sipaccountname, "Main");
    put(r.username.sipusername, "user");
    put(r.password.sipaccountpassword, "secret");
    r.active = vs_bool_true;
    put(r.accselnr.tlnrnr, "21");
    put(r.arrrnr[0].tlnrnr, "30");
    put(r.arrdurchwahl[0].tlnrnr, "10");
    return r;
  }
  // DoModal over `record` with `script` on the sheet.
  HRESULT show(const ui::ScriptedHost::SheetScript& script, vs_sipaccountinfo2_t* back = nullptr) {
    com::ComPtr<Ferovan::IFrvSipAccDialog2> dialog;
    EXPECT_EQ(CSipAccDialog::create(nullptr, Ferovan::IFrvSipAccDialog2::iid, dialog.put_void()), S_OK);
    const vs_sipaccountinfo2_t r = account();
    const vs_id_t provider = id_of(1);
    EXPECT_EQ(dialog->SetAccountInfo2(&r, &provider), S_OK);
    host.expect_sheet("Properties of the SIP account", script);
    const HRESULT hr = dialog->DoModal(0);
    EXPECT_EQ(host.pending(), 0u);
    if (back) {
      vs_sipaccountinfo2_t* buffer = back;
      EXPECT_EQ(dialog->GetAccountInfo2(&buffer), S_OK);
    }
    return hr;
  }

  ui::ScriptedHost host;
  vs_sipproviderinfo3_t provider_{};
  vs_sipaccountinfocheck_t check_answer{};
  std::vector<vs_sipaccountinfo2_t> checked, stored;
  bool fail_write = false;
  bool answer_nothing = false;  // the write succeeds without handing back a record
  com::ComPtr<FakeTelvo> server_;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;

 private:
  std::unique_ptr<ui::HostScope> scope_;
};

// Each bit of the check names its own control: the message, the focus there, and the page stays.
TEST_F(AccDialogTest, EachCheckBitFocusesItsControlAndKeepsThePage) {
  struct Case {
    uint32_t selection;  // of the provider
    int page;
    int edit;  // typed into
    uint32_t bits;
    int index;
    const char* message;
    int focus;
  };
  const Case cases[] = {
      {1, kOutgoing, IDC_SELECTION_CODE, 0x1, 0, "The telephone number entered is invalid.", IDC_SELECTION_CODE},
      {1, kOutgoing, IDC_SELECTION_CODE, 0x3, 0, "The telephone number entered is invalid.", IDC_SELECTION_CODE},
      {1, kOutgoing, IDC_SELECTION_CODE, 0x2, 0, "already being used\nas an account selection code", IDC_SELECTION_CODE},
      {2, kOutgoing, 0, 0x1, 1, "The 2. telephone number in the list is invalid.", IDC_NUMBERS},
      {2, kOutgoing, 0, 0x2, 0, "The 1. telephone number in the list is already being used", IDC_NUMBERS},
      {1, kIncoming, 241, 0x4, 1, "The telephone number of the Night is invalid.", 241},
      {1, kIncoming, 243, 0x4, 3, "The telephone number of the Variant 4 is invalid.", 243},
      {1, kIncoming, 239, 0x4, 9, "The telephone number of the Day is invalid.", 239},
      {1, kIncoming, 240, 0x4, 12, "Unknown error", 240},
      {1, kGeneral, IDC_NAME, 0x40000, 0, "already being used for", IDC_NAME},
      {1, kGeneral, IDC_NAME, 0xC0000, 0, "This SIP account name is invalid.", IDC_NAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    serve(15, c.selection);
    check_answer = {c.bits, c.index};
    EXPECT_EQ(show([&](ui::PropertySheet& sheet) {
                ASSERT_TRUE(sheet.select_page(c.page));
                auto& page = sheet.page(c.page);
                if (c.edit) {
                  page.type(c.edit, "99");
                } else {
                  page.type(IDC_NEW_NUMBER, "31");
                  page.click(IDC_ADD);
                }
                host.expect_message(c.message, ui::IDOK);
                EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
                EXPECT_EQ(sheet.active_index(), c.page);
                EXPECT_EQ(page.focus(), c.focus);
                EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
              }),
              com::S_FALSE);
    EXPECT_TRUE(stored.empty());
  }
}

// A failed write keeps the sheet open with what was typed; Cancel then answers S_FALSE and the
// record handed in; a write that succeeds answers S_OK and the server's record.
TEST_F(AccDialogTest, OkEndsOnlyAfterAStoredWrite) {
  serve(15);
  fail_write = true;
  vs_sipaccountinfo2_t back{};
  EXPECT_EQ(show(
                [&](ui::PropertySheet& sheet) {
                  sheet.page(kGeneral).type(IDC_NAME, "Renamed");
                  host.expect_message("account write refused", ui::IDOK);
                  EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
                  EXPECT_EQ(sheet.page(kGeneral).text(IDC_NAME), "Renamed");
                  EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
                },
                &back),
            com::S_FALSE);
  EXPECT_EQ(std::string(back.accountname.sipaccountname), "Main");

  // A write answered without the stored record is shown as a failure and keeps the sheet open.
  fail_write = false;
  answer_nothing = true;
  EXPECT_EQ(show(
                [&](ui::PropertySheet& sheet) {
                  sheet.page(kGeneral).type(IDC_NAME, "Renamed");
                  host.expect_message("", ui::IDOK);
                  EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
                  EXPECT_FALSE(sheet.ended());
                  EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
                },
                &back),
            com::S_FALSE);
  EXPECT_EQ(std::string(back.accountname.sipaccountname), "Main");
  stored.clear();

  answer_nothing = false;
  EXPECT_EQ(show(
                [&](ui::PropertySheet& sheet) {
                  sheet.page(kGeneral).type(IDC_NAME, "Renamed");
                  EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
                },
                &back),
            S_OK);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(std::string(stored[0].accountname.sipaccountname), "Renamed");
  EXPECT_EQ(back.status, 2u) << "the record the server returned";
}

TEST_F(AccDialogTest, PagesFollowTheProviderAndTheirOwnEdits) {
  serve(15, 2);
  provider_.trunktype = 1;
  provider_.dditype = 3;
  EXPECT_EQ(show([&](ui::PropertySheet& sheet) {
              auto& general = sheet.page(kGeneral);
              EXPECT_EQ(general.text(IDC_DOMAIN), "@sip.example.org");
              EXPECT_FALSE(general.is_enabled(IDC_ACCOUNT_ID)) << "a tie line with domain binding";
              general.type(IDC_PASSWORD2, "Secret");
              host.expect_message("The passwords don't match.", ui::IDOK);
              EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
              EXPECT_EQ(general.focus(), IDC_PASSWORD2);
              general.type(IDC_PASSWORD2, "secret");

              ASSERT_TRUE(sheet.select_page(kOutgoing));
              auto& out = sheet.page(kOutgoing);
              auto& list = *out.ctl(IDC_NUMBERS).list;
              EXPECT_EQ(list.count(), 1);
              out.type(IDC_NEW_NUMBER, "30");
              out.click(IDC_ADD);
              EXPECT_EQ(list.count(), 1) << "a number twice is not added";
              for (int n = 31; n < 40; ++n) {
                out.type(IDC_NEW_NUMBER, std::to_string(n));
                out.click(IDC_ADD);
              }
              EXPECT_EQ(list.count(), 10);
              EXPECT_FALSE(out.is_enabled(IDC_ADD));
              list.user_select(0);
              out.click(IDC_DELETE);
              EXPECT_TRUE(out.is_enabled(IDC_ADD));

              ASSERT_TRUE(sheet.select_page(kIncoming));
              EXPECT_EQ(sheet.page(kIncoming).text(IDC_VARIANT_LABEL0), "for Day");
              EXPECT_EQ(sheet.page(kIncoming).text(IDC_VARIANT_LABEL0 + 1), "for Variant 1");
              EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
            }),
            S_OK);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(std::string(stored[0].arrrnr[0].tlnrnr, 2), "31");
  EXPECT_EQ(std::string(stored[0].arrrnr[8].tlnrnr, 2), "39");
  EXPECT_EQ(stored[0].arrrnr[9].tlnrnr[0], 0);
}

// Version 10: the older record and check; the user name keeps its first 32 characters.
TEST_F(AccDialogTest, AVersionTenServerGetsTheOlderRecord) {
  serve(10);
  EXPECT_EQ(show([&](ui::PropertySheet& sheet) {
              sheet.page(kGeneral).type(IDC_USER, "0123456789012345678901234567890123456789");
              EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
            }),
            S_OK);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(std::string(stored[0].username.sipusername, strnlen(stored[0].username.sipusername, 64)),
            "01234567890123456789012345678901");
  EXPECT_FALSE(checked.empty());
}

}  // namespace
