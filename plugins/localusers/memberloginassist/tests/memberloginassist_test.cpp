// The SIP user wizard as a person goes through it, over a fake server of an online system: the
// SIP id and user name that follow the call number until typed by hand, the completion of the
// call number, the calls that follow the registrations, the system's refusals that keep the
// wizard on its page, and the failures that must come back as HRESULTs.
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
#include "memberloginassist.h"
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

// Clears the whole field before copying, so a shorter text leaves no old bytes behind. A text of N
// or more characters is cut at N and then has no closing NUL, which is why text_of reads with a
// bound.
template <size_t N>
void fill(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}
// Copies the first four bytes out of the id instead of casting the array, so its alignment does
// not matter. An id made by id_of(77) reads back as 77.
uint32_t key_of(const vs_id_t& id) {
  uint32_t k = 0;
  std::memcpy(&k, id.id, sizeof k);
  return k;
}
std::vector<std::string> lines(const ui::Control& box) {
  std::vector<std::string> out;
  for (const auto& item : box.items) out.push_back(item.text);
  return out;
}
// The length stops at N, so a field filled to its last character is read without running into the
// next member of the record.
template <size_t N>
std::string text_of(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Fixture that puts a fake server behind the real wizard class. The server's handlers read the
// members below at the moment of each call, so a script can change the server's answers between
// two button presses. What the wizard sends is collected in created and searches, and the tests
// compare it after or during the run.
class MemberLoginWizardTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    scope_ = std::make_unique<ui::HostScope>(host);
    // The general page opens with these three calls. With three calls to one registration, 5
    // registrations give 15 calls.
    defaults.maxreg = 1;
    defaults.maxcalls = 3;
    FRVOZKRELEASEINFO release{};
    ASSERT_EQ(FrvGetOzkReleaseInfo(14, release), S_OK);
    TelvoAnswers a;
    a.chain = 10;
    a.later = 15;
    server_ = make_fake<FakeTelvo>(a);
    localusers_test::serve_sessions(*server_.get());
    // Bounds the pages check against: 25 registrations, 59 calls, and call numbers of four digits
    // such as 4711. 59 is no multiple of three, so a capped value can be told from a computed one:
    // 20 registrations would give 60 and must show 59.
    server_->on<&ITelvo::sysparam_get>([](vs_sysparam_t p, unsigned** out) {
      const unsigned v = p == VS_SYSPARAM_MAX_SIPREGISTRATIONS_VAL ? 25
                         : p == VS_SYSPARAM_MAX_SIPCALLS_VAL     ? 59
                         : p == VS_SYSPARAM_MAX_TLNRNR_LEN       ? 4
                                                                 : 1;
      // The comma makes this two steps: *out is assigned first, then S_OK is the value returned.
      // The other handlers use the same form.
      return *out = task_copy(v), S_OK;
    });
    // Takes the addresses of the two members, so a test can set throw_in_search after SetUp and
    // the next group search sees it.
    localusers_test::serve_group_search(*server_.get(), &groups_, &throw_in_search);
    server_->on<&ITelvo11::sipuserinfo_default>([this](vs_sipuserinfo_t** out) {
      ++default_reads;
      return *out = task_copy(defaults), S_OK;
    });
    // The answer is whatever check_flags holds when the wizard asks; zero lets the page pass.
    server_->on<&ITelvo11::sipuserinfo_check>([this](vs_sipuserinfo_check_arg_t* arg, vs_sipusercheck_t** out) {
      EXPECT_EQ(arg->context, 1u);
      return *out = task_copy(vs_sipusercheck_t{check_flags}), S_OK;
    });
    server_->on<&ITelvo11::sipuser_create>([this](vs_sipuserinfo_t* in, vs_sipuserinfo_t** out) {
      // The refusal comes before the record is noted, so created counts successful creations and a
      // refused attempt leaves no trace in it.
      if (refuse_create) return com::E_ACCESSDENIED;
      created.push_back(*in);
      vs_sipuserinfo_t stored = *in;
      // Only the answer carries id 77, not the record noted in created. A test that reads 77 back
      // therefore knows the wizard took over the server's answer and did not keep its own input.
      stored.id = id_of(77);
      return *out = task_copy(stored), S_OK;
    });
    // Keeps the filter for the test to inspect and hands out an empty cookie, by which the next
    // handler recognises the first fetch.
    server_->on<&ITelvo6::rnrcompletionsearch_begin>([this](vs_rnrcompletionsearchfilter_t* f, vs_cookie_t** out) {
      searches.push_back(*f);
      return *out = task_copy(vs_cookie_t{}), S_OK;
    });
    server_->on<&ITelvo6::rnrcompletionsearch_next>(
        [](vs_rnrcompletionsearch_next_arg_t* arg, vs_rnrcompletionsearchinfolistinfo_t** out) {
          auto* info = task_copy(vs_rnrcompletionsearchinfolistinfo_t{});
          // An empty cookie means the first fetch: it gets the two free numbers and a cookie one
          // byte long. A fetch with that cookie skips this block and gets the zeroed record, an
          // empty list, so the search runs dry after one batch.
          if (arg->cookie.cookie.cookie_len == 0) {
            info->cookie.cookie.cookie_len = 1;
            info->cookie.cookie.cookie_val = static_cast<char*>(com::CoTaskMemAlloc(1));
            info->cookie.cookie.cookie_val[0] = 1;
            vs_tlnrnr_t free[2] = {};
            fill(free[0].tlnrnr, "4711");
            fill(free[1].tlnrnr, "4712");
            info->rnrlist.vs_rnrlist_t_len = 2;
            // The list and the cookie's byte are separate task allocations because the answer
            // holds pointers to them. The local array ends with the lambda, so its contents have
            // to be copied out.
            info->rnrlist.vs_rnrlist_t_val = static_cast<vs_tlnrnr_t*>(com::CoTaskMemAlloc(sizeof free));
            std::memcpy(info->rnrlist.vs_rnrlist_t_val, free, sizeof free);
          }
          return *out = info, S_OK;
        });
    server_->on<&ITelvo6::rnrcompletionsearch_end>([](vs_cookie_t*, vs_bool_t** out) {
      return *out = task_copy(vs_bool_t{1}), S_OK;
    });
    system_ = make_online(release.uMajor, release.uMinor, 0x10042);
    // Comes after the handlers are set, so a server created through this class id already answers
    // every call prepared above.
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }
  // The wizard is released first, while the server, the system and the scripted host it worked
  // with still exist. The base class cleans up last, the reverse of SetUp.
  void TearDown() override {
    wizard_.reset();
    registration_.reset();
    server_.reset();
    system_.reset();
    scope_.reset();
    CoreTest::TearDown();
  }

  // Runs the wizard once with the script and returns DoModal's result: S_OK after Finish, S_FALSE
  // after Cancel. A wizard already held is used again, so a test that needs untouched pages resets
  // wizard_ first. GetInfo must succeed after a cancelled run as well.
  HRESULT run(const std::function<void(ui::PropertySheet&)>& script) {
    if (!wizard_) {
      EXPECT_EQ(frvmemberloginassist::CreateSipUserAccountWizard(nullptr, Ferovan::IFrvSipUserAccountWizard::iid,
                                                                 wizard_.put_void()),
                S_OK);
    }
    // Has to be queued before DoModal, since the script is played while that call is running.
    host.expect_sheet("SIP User Account Wizard", script);
    const uint32_t zero = 0;
    const HRESULT hr = wizard_->DoModal(0, &zero);
    vs_sipuserinfo_t* record = nullptr;
    EXPECT_EQ(wizard_->GetInfo(&record), S_OK);
    // GetInfo gives the caller its own task allocation: the value is kept in read_back and the
    // memory freed. Freeing null does nothing, so a failed read needs no branch of its own.
    if (record) read_back = *record;
    com::CoTaskMemFree(record);
    return hr;
  }

  // General page filled with a valid user: call number 4711, 5 registrations.
  static void fill_general(ui::PropertyPage& general) {
    // The SIP id is not typed because it follows the call number, and the calls follow the
    // registrations: 5 give 15, within the bound of 59.
    general.type(1001, "4711");
    general.type(1003, "5");
  }
  static void fill_credentials(ui::PropertyPage& credentials) {
    // The user name is left alone, as it shows the call number until typed.
    credentials.type(1006, "pw");
    credentials.type(1007, "pw");
  }

  ui::ScriptedHost host;
  vs_sipuserinfo_t defaults{};
  vs_sipuserinfo_t read_back{};
  std::vector<vs_sipuserinfo_t> created;
  std::vector<vs_rnrcompletionsearchfilter_t> searches;
  int check_flags = 0, default_reads = 0;
  bool refuse_create = false, throw_in_search = false;
  // The arguments are the group's id, its name and its bgid: choosing "Lab" must send 2 as
  // usergroupid and 32 as bgid.
  std::vector<vs_sipusergroupinfo_t> groups_ = {localusers_test::group(1, "Office", 31), localusers_test::group(2, "Lab", 32)};
  com::ComPtr<Ferovan::IFrvSipUserAccountWizard> wizard_;
  com::ComPtr<FakeTelvo> server_;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
  std::unique_ptr<ui::HostScope> scope_;
};

// The whole road: the call number completes from the free numbers and carries into the SIP id
// until that is typed by hand, and into the user name until that is typed; the calls follow the
// registrations; Finish creates the user once with rnr2 equal to the call number.
TEST_F(MemberLoginWizardTest, TheCallNumberCarriesOverUntilTypedAndFinishCreatesTheUser) {
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              // The introduction has no page before it, so Next is the one button offered.
              EXPECT_EQ(sheet.wizard_buttons(), unsigned(ui::PSWIZB_NEXT));
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              ui::PropertyPage& general = *sheet.active_page();
              EXPECT_EQ(general.template_id(), frvmemberloginassist::IDD_GENERAL);
              EXPECT_EQ(general.text(1004), "3") << "opens with the default record's calls";
              EXPECT_EQ(lines(general.ctl(1000)), (std::vector<std::string>{"Office", "Lab"}));
              general.type(1001, "47");
              ASSERT_FALSE(searches.empty());
              EXPECT_EQ(searches[0].rnrcandtyp, VS_RNRCANDTYP_TLN_FREI);
              EXPECT_EQ(searches[0].wahlbew, 7u);
              EXPECT_EQ(general.ctl(1001).popup.rows, (std::vector<std::string>{"4711", "4712"}));
              general.type(1001, "4711");
              EXPECT_EQ(general.text(1002), "4711");
              // Goes over the bound first and then back below it, 60 capped to 59 and then 15,
              // which shows that the calls are worked out anew from the registrations and not from
              // the capped value.
              general.type(1003, "20");
              EXPECT_EQ(general.text(1004), "59");
              general.type(1003, "5");
              EXPECT_EQ(general.text(1004), "15");
              general.select(1000, 1);
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              EXPECT_EQ(sheet.active_page()->text(1005), "4711") << "the untouched user name shows the call number";
              fill_credentials(*sheet.active_page());
              ASSERT_TRUE(sheet.press(ui::SheetButton::Back));
              // The order matters: the SIP id is typed before the call number changes, so it must
              // stay while the untouched user name still moves on to 4712.
              general.type(1002, "desk");
              general.type(1001, "4712");
              EXPECT_EQ(general.text(1002), "desk") << "typed by hand: the SIP id stays";
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              EXPECT_EQ(sheet.active_page()->text(1005), "4712");
              sheet.active_page()->type(1005, "login");
              ASSERT_TRUE(sheet.press(ui::SheetButton::Back));
              general.type(1001, "4711");
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              EXPECT_EQ(sheet.active_page()->text(1005), "login") << "typed by hand: the user name stays";
              // The passwords were entered on the first visit to this page and not again, so
              // passing here also shows that they outlast going back and forth.
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              EXPECT_EQ(sheet.wizard_buttons(), unsigned(ui::PSWIZB_BACK | ui::PSWIZB_FINISH));
              EXPECT_TRUE(created.empty()) << "nothing is written before Finish";
              ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
            }),
            S_OK);
  // An assertion that stops the test, because created[0] is read next and would not exist if
  // nothing had been created.
  ASSERT_EQ(created.size(), 1u);
  const vs_sipuserinfo_t& c = created[0];
  EXPECT_EQ(text_of(c.rnr.tlnrnr), "4711");
  EXPECT_EQ(text_of(c.rnr2.tlnrnr), "4711");
  EXPECT_EQ(text_of(c.sipid.name), "desk");
  EXPECT_EQ(text_of(c.username.name), "login");
  EXPECT_EQ(text_of(c.password.name), "pw");
  EXPECT_EQ(c.maxreg, 5u);
  EXPECT_EQ(c.maxcalls, 15u);
  EXPECT_EQ(key_of(c.usergroupid), 2u);
  EXPECT_EQ(key_of(c.bgid), 32u);
  EXPECT_EQ(key_of(read_back.id), 77u) << "the caller reads the user as created";
}

// The system's check flags keep the wizard on its page with the focus on the field named.
TEST_F(MemberLoginWizardTest, RefusedValuesKeepTheWizardOnThePage) {
  // Two rows set two flags at once to fix which one wins: 0x08 with 0x10 reports "not valid" and
  // not "already exists", and 0x80 with 0x08 reports the missing group with the focus on the group
  // box, 1000.
  const struct {
    int flags;
    int page;  // 1 general, 2 credentials
    const char* message;
    int focus;
  } cases[] = {
      {0x10, 1, "already exists", 1002},
      {0x08 | 0x10, 1, "not valid", 1002},
      {0x01, 1, "not valid", 1003},
      {0x02, 2, "not valid", 1005},
      {0x04, 2, "not valid", 1006},
      {0x80 | 0x08, 1, "SIP user account group first", 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    // Cleared before the run because the introduction checks too: a flag left from the row before
    // could hold the wizard there, and the page under test would not be reached.
    check_flags = 0;
    wizard_.reset();
    EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
                ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
                fill_general(*sheet.active_page());
                if (c.page == 2) {
                  ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
                  fill_credentials(*sheet.active_page());
                }
                // Set once the earlier pages are passed, so the refusal falls on the page named in
                // the row.
                check_flags = c.flags;
                host.expect_message(c.message, ui::IDOK);
                EXPECT_FALSE(sheet.press(ui::SheetButton::Next));
                // Pages count from zero at the introduction, so 1 is the general page and 2 the
                // credentials.
                EXPECT_EQ(sheet.active_index(), c.page);
                EXPECT_EQ(sheet.active_page()->focus(), c.focus);
                ASSERT_TRUE(sheet.press(ui::SheetButton::Cancel));
              }),
              S_FALSE);
    EXPECT_TRUE(created.empty());
  }
  // Registrations and calls beyond the system's bounds (25 and 59): refused with the bounds
  // named, the field prepared.
  const struct {
    // Each row breaks one bound: 0 and 26 lie just outside 1–25, 60 just above 59, and an empty
    // field counts as out of range. The other value is valid, so the focus shows which field was
    // refused.
    const char* registrations;
    const char* calls;
    const char* bounds;
    int focus;
  } ranges[] = {
      {"0", "3", "1–25", 1003},
      {"26", "3", "1–25", 1003},
      {"5", "60", "1–59", 1004},
      {"5", "", "1–59", 1004},
  };
  for (const auto& r : ranges) {
    SCOPED_TRACE(std::string(r.registrations) + " registrations, " + r.calls + " calls");
    check_flags = 0;
    wizard_.reset();
    EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
                ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
                fill_general(*sheet.active_page());
                // Registrations go in before calls because typing them rewrites the calls. In the
                // other order the row's own calls value would be lost, and "60" would turn into
                // 15.
                sheet.active_page()->type(1003, r.registrations);
                sheet.active_page()->type(1004, r.calls);
                host.expect_message(std::string("not valid. ") + r.bounds, ui::IDOK);
                EXPECT_FALSE(sheet.press(ui::SheetButton::Next));
                EXPECT_EQ(sheet.active_index(), 1);
                EXPECT_EQ(sheet.active_page()->focus(), r.focus);
                ASSERT_TRUE(sheet.press(ui::SheetButton::Cancel));
              }),
              S_FALSE);
    // Nothing pending means that the expected box was really shown; a refusal without its message
    // would leave it queued.
    EXPECT_EQ(host.pending(), 0u);
    EXPECT_TRUE(created.empty());
  }
  // A system without a group: the check of the default record flags it on the first page, which
  // stays with the box; nothing further is read.
  check_flags = 0x80;
  wizard_.reset();
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              host.expect_message("SIP user account group first", ui::IDOK);
              EXPECT_FALSE(sheet.press(ui::SheetButton::Next));
              EXPECT_EQ(sheet.active_index(), 0);
              ASSERT_TRUE(sheet.press(ui::SheetButton::Cancel));
            }),
            S_FALSE);
  EXPECT_TRUE(created.empty());
  // Passwords that differ: the retype field.
  check_flags = 0;
  wizard_.reset();
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              fill_general(*sheet.active_page());
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              // The server's flags are zero here, so the refusal can come from nothing but the
              // comparison of the two fields.
              sheet.active_page()->type(1006, "one");
              sheet.active_page()->type(1007, "two");
              host.expect_message("do not match", ui::IDOK);
              EXPECT_FALSE(sheet.press(ui::SheetButton::Next));
              EXPECT_EQ(sheet.active_page()->focus(), 1007);
              ASSERT_TRUE(sheet.press(ui::SheetButton::Cancel));
            }),
            S_FALSE);
}

// A refused creation is shown and keeps the wizard on the completion page, where Finish can be
// pressed again; a fake that throws while the groups are read, or no sheet yet, answers a
// failure and nothing escapes.
TEST_F(MemberLoginWizardTest, FailuresKeepTheWizardOpenOrComeBackAsResults) {
  refuse_create = true;
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              fill_general(*sheet.active_page());
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              fill_credentials(*sheet.active_page());
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              host.expect_message("", ui::IDOK);
              EXPECT_FALSE(sheet.press(ui::SheetButton::Finish));
              EXPECT_FALSE(sheet.ended());
              EXPECT_EQ(sheet.active_index(), 3);
              // Lifted while the sheet is still open: the second Finish must succeed with the
              // values already entered, and created then holds one record, not two.
              refuse_create = false;
              EXPECT_TRUE(sheet.press(ui::SheetButton::Finish));
            }),
            S_OK);
  EXPECT_EQ(created.size(), 1u);

  // A new object instead of wizard_, because GetInfo must be asked before any sheet has run to get
  // E_FAIL.
  com::ComPtr<Ferovan::IFrvSipUserAccountWizard> fresh;
  ASSERT_EQ(frvmemberloginassist::CreateSipUserAccountWizard(nullptr, Ferovan::IFrvSipUserAccountWizard::iid,
                                                             fresh.put_void()),
            S_OK);
  vs_sipuserinfo_t* none = nullptr;
  EXPECT_EQ(fresh->GetInfo(&none), com::E_FAIL);
  throw_in_search = true;
  // The result of Next is not checked, since the exception may end the sheet at any point; what
  // counts is what DoModal returns.
  host.expect_sheet("SIP User Account Wizard", [](ui::PropertySheet& sheet) { sheet.press(ui::SheetButton::Next); });
  // FAILED is true for error codes alone, so the S_FALSE of a cancelled wizard would not pass for
  // a reported failure.
  EXPECT_TRUE(com::FAILED(fresh->DoModal(0, nullptr)));
}

}  // namespace
