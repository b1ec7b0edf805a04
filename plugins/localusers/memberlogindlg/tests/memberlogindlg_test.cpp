// The SIP user dialog over a fake server of an online system: the number of calls that follows
// the registrations, the TAMI authorisation (written only when the terminal's list holds it, and
// never below interface version 13), the lock's three states, and the failures that must come
// back as HRESULTs or keep the sheet open.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/server_choice.h"
#include "frvtools/test_support.h"
#include "memberlogindlg.h"
#include "platform/registry/test_support.h"
#include "record_values.h"
#include "sip_server.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"

namespace {

using namespace frvtools_test;
namespace com = platform::com;
namespace ui = platform::ui;
using com::S_FALSE;
using com::S_OK;

// Zeroes the whole field before copying, so a shorter text leaves no remains and ends in a null:
// "31" sets two characters and clears the rest. A text of N or more characters is cut to N and
// leaves no terminator.
template <size_t N>
void fill(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

// The order is SetUp, then serve(version), then run(script). The handlers that serve installs read
// the fixture's members at the time of the call, so a test may change the user, the authorisations
// or the refuse and throw switches after serve and the next dialog sees it.
class MemberLoginDialogTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    scope_ = std::make_unique<ui::HostScope>(host);
    user.id = id_of(7);
    user.egid = id_of(70);
    user.bgid = id_of(3);
    user.usergroupid = id_of(2);
    fill(user.rnr.tlnrnr, "31");
    fill(user.sipid.name, "sip31");
    fill(user.username.name, "login31");
    fill(user.password.name, "pw31");
    user.maxreg = 2;
    user.maxcalls = 4;  // not what the rule gives: the dialog opens with the stored number
    // The General page shows both 0 and 6 as checked and stores checked as 0, so with this value a
    // plain OK already finds a changed record.
    user.lockstate = static_cast<vs_btzus_t>(6);
  }
  // The registration goes before the server it was given, and all four go before the base class
  // tears down.
  void TearDown() override {
    registration_.reset();
    server_.reset();
    system_.reset();
    scope_.reset();
    CoreTest::TearDown();
  }

  // Versions count from 1 and the release table from 0, hence the subtraction. A failed ASSERT
  // here leaves only this function, not the calling test.
  void serve(int version) {
    FRVOZKRELEASEINFO release{};
    ASSERT_EQ(FrvGetOzkReleaseInfo(static_cast<size_t>(version - 1), release), S_OK);
    TelvoAnswers a;
    a.chain = 10;
    a.later = version;
    server_ = make_fake<FakeTelvo>(a);
    localusers_test::serve_sessions(*server_.get());
    server_->on<&ITelvo::sysparam_get>([](vs_sysparam_t p, unsigned** out) {
      // The 1 for other parameters includes the minimum SIP id length, so any non-empty SIP id
      // passes the page's length check.
      const unsigned v = p == VS_SYSPARAM_MAX_SIPREGISTRATIONS_VAL ? 25 : p == VS_SYSPARAM_MAX_SIPCALLS_VAL ? 59 : 1;
      return *out = task_copy(v), S_OK;
    });
    server_->on<&ITelvo11::sipuserinfo_get>([this](vs_id_t, vs_sipuserinfo_t** out) { return *out = task_copy(user), S_OK; });
    localusers_test::serve_group_search(*server_.get(), &groups_, &throw_in_search);
    // A count of 1 means the number is not shared; above 1 the General page would hide the busy
    // handling.
    server_->on<&ITelvo11::rnrcount_get>([](vs_tlnrnr_t, unsigned** out) { return *out = task_copy(1u), S_OK; });
    server_->on<&ITelvo4::berinfo2list_get>([this](vs_id_t, vs_berinfo2list_t** out) {
      ++ber_reads;
      // The reader frees both the list and its array with CoTaskMemFree, so each read needs a
      // freshly allocated list.
      auto* list = task_list<vs_berinfo2list_t>(authorisations);
      return *out = list, S_OK;
    });
    server_->on<&ITelvo4::berinfo2list_set>([this](vs_berinfo2list_set_arg_t* arg, vs_bool_t** out) {
      // Copies the entries, as the argument points into the sheet's own record and is good only
      // during the call.
      written_ber.assign(arg->berinfo2list.vs_berinfo2list_t_val,
                         arg->berinfo2list.vs_berinfo2list_t_val + arg->berinfo2list.vs_berinfo2list_t_len);
      ++ber_writes;
      return *out = task_copy(static_cast<vs_bool_t>(1)), S_OK;
    });
    server_->on<&ITelvo11::sipuserinfo_check>([](vs_sipuserinfo_check_arg_t*, vs_sipusercheck_t** out) {
      return *out = task_copy(vs_sipusercheck_t{0}), S_OK;
    });
    server_->on<&ITelvo11::sipuserinfo_set>([this](vs_sipuserinfo_t* in, vs_sipuserinfo_t** out) {
      // Counted before the refusal, so `sets` is the number of attempts, not of successful writes.
      // The handler leaves `user` alone: a dialog opened later reads the original record again.
      ++sets;
      if (refuse_set) return com::E_ACCESSDENIED;
      written = *in;
      return *out = task_copy(*in), S_OK;
    });
    system_ = make_online(release.uMajor, release.uMinor, 0x10042);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }

  com::ComPtr<Ferovan::IFrvSipUserAccountDialog> dialog() {
    com::ComPtr<Ferovan::IFrvSipUserAccountDialog> d;
    // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a value.
    EXPECT_EQ(frvmemberlogindlg::CreateSipUserAccountDialog(nullptr, Ferovan::IFrvSipUserAccountDialog::iid, d.put_void()),
              S_OK);
    return d;
  }
  // The script runs inside DoModal, so Init has to succeed and the sheet has to be announced to
  // the host first. The answer is DoModal's own result.
  HRESULT run(const std::function<void(ui::PropertySheet&)>& script) {
    auto d = dialog();
    EXPECT_EQ(d->Init(7), S_OK);
    host.expect_sheet("SIP User Account", script);
    return d->DoModal(0);
  }

  ui::ScriptedHost host;
  vs_sipuserinfo_t user{};
  vs_sipuserinfo_t written{};
  std::vector<vs_berinfo2_t> authorisations;
  std::vector<vs_berinfo2_t> written_ber;
  int ber_reads = 0, ber_writes = 0, sets = 0;
  bool refuse_set = false, throw_in_search = false;
  std::vector<vs_sipusergroupinfo_t> groups_ = {localusers_test::group(1, "Office"), localusers_test::group(2, "Lab")};
  com::ComPtr<FakeTelvo> server_;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
  std::unique_ptr<ui::HostScope> scope_;
};

TEST_F(MemberLoginDialogTest, CallsFollowThreeTimesTheRegistrationsUpTo59) {
  EXPECT_EQ(frvmemberlogindlg::CallsFor(10), 30u);
  // Three times 25 is 75, which the limit cuts to 59; 10 stays below it at 30.
  EXPECT_EQ(frvmemberlogindlg::CallsFor(25), 59u);
  serve(15);
  EXPECT_EQ(run([](ui::PropertySheet& sheet) {
              auto& general = sheet.page(0);
              // The rule would give 6 for two registrations. The 4 shows that filling the page
              // doesn't trigger the recalculation; only typing into 1003 does.
              EXPECT_EQ(general.text(1004), "4") << "opened with the stored number";
              general.type(1003, "25");
              EXPECT_EQ(general.text(1004), "59");
              general.type(1003, "10");
              EXPECT_EQ(general.text(1004), "30");
              EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
            }),
            S_OK);
  EXPECT_EQ(sets, 1);
  EXPECT_EQ(written.maxreg, 10u);
  EXPECT_EQ(written.maxcalls, 30u);
  EXPECT_EQ(static_cast<int>(written.lockstate), 0) << "a stored 6 is written back as locked, 0";
  EXPECT_EQ(std::string(written.password.name), "pw31");
}

// The TAMI entry: read from version 13, written back only when the terminal's list held one.
TEST_F(MemberLoginDialogTest, TheTamiEntryIsWrittenOnlyWhereTheTerminalHoldsIt) {
  struct Case {
    const char* what;
    int version;
    std::vector<vs_berinfo2_t> list;
    // `state` is compared only when a write is expected; the 0 in the other rows is not looked at.
    int reads, writes, state;
  } cases[] = {
      {"forbidden entry, untouched: indeterminate", 15, {{static_cast<vs_berstate_t>(2), static_cast<vs_ber_t>(57), {}, 0}}, 1, 1, -1},
      {"no entry of 57: the list stays", 15, {{static_cast<vs_berstate_t>(1), static_cast<vs_ber_t>(3), {}, 0}}, 1, 0, 0},
      {"version 12: no authorisation call", 12, {{static_cast<vs_berstate_t>(1), static_cast<vs_ber_t>(57), {}, 0}}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one fixture, so counts and entries of the previous case must go first.
    ber_reads = ber_writes = 0;
    written_ber.clear();
    authorisations = c.list;
    serve(c.version);
    EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
                EXPECT_EQ(sheet.page(0).ctl(1010).visible, c.version >= 13);
                // Only the user changes here, yet the TAMI entry is written too: a difference in
                // either part sends both.
                sheet.page(0).type(1002, "sip-new");
                EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
              }),
              S_OK);
    EXPECT_EQ(ber_reads, c.reads);
    EXPECT_EQ(ber_writes, c.writes);
    if (c.writes) {
      ASSERT_EQ(written_ber.size(), 1u);
      EXPECT_EQ(static_cast<int>(written_ber[0].ber), 57);
      EXPECT_EQ(static_cast<int>(written_ber[0].state), c.state);
    }
  }
}

// A change typed and typed back is none: OK writes nothing. A refused write is offered again
// whole by the next OK, and Cancel after it answers S_OK: the user was written.
TEST_F(MemberLoginDialogTest, OnlyAChangeIsWrittenAndARefusedOneIsOfferedAgain) {
  user.lockstate = static_cast<vs_btzus_t>(0);  // stored as the page shows it
  user.bgid = vs_id_t{};                        // as the fake's groups have it
  authorisations = {{static_cast<vs_berstate_t>(1), static_cast<vs_ber_t>(57), {}, 0}};
  serve(15);
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              sheet.page(0).type(1002, "sip-new");
              // The sheet compares the record's values with those read, so typing "sip31" back
              // leaves no difference even though the page was marked as modified.
              sheet.page(0).type(1002, "sip31");
              EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
            }),
            S_OK);
  EXPECT_EQ(sets, 0);
  EXPECT_EQ(ber_writes, 0);

  refuse_set = true;
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              sheet.page(0).type(1002, "sip-new");
              host.expect_message("", ui::IDOK);
              EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
              refuse_set = false;
              // The refused call threw before the edited copy was replaced, so Apply still finds
              // "sip-new" to write.
              EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
              EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
            }),
            S_OK);
  // One refused attempt by OK and one successful by Apply. The refusal ended the first attempt
  // before its TAMI write, which is why only one of those is counted.
  EXPECT_EQ(sets, 2);
  EXPECT_EQ(std::string(written.sipid.name), "sip-new");
  EXPECT_EQ(ber_writes, 1) << "the TAMI entry follows the user's write";
}

TEST_F(MemberLoginDialogTest, FailuresComeBackAsResultsAndAFailedWriteKeepsTheSheetOpen) {
  serve(15);
  refuse_set = true;
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              sheet.page(0).type(1002, "sip-new");
              host.expect_message("", ui::IDOK);
              EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
              EXPECT_FALSE(sheet.ended());
              // Nothing was written before this Cancel, so DoModal answers S_FALSE, unlike a
              // Cancel after a successful Apply.
              EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
            }),
            S_FALSE);
  // A fake that throws inside the group search: Init answers a failure, nothing escapes.
  throw_in_search = true;
  auto d = dialog();
  EXPECT_TRUE(com::FAILED(d->Init(7)));
  vs_sipuserinfo_t* none = nullptr;
  // This is a new dialog on which Init was never called, so there is no user to hand out.
  EXPECT_EQ(dialog()->GetInfo(&none), com::E_FAIL);
}

}  // namespace
