// The SIP user-group dialog over a fake server of an online system: the default record without
// Init, full-width texts, a module that is no candidate, the check's flags, and the failures
// that must come back as HRESULTs or keep the sheet open.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "candidates.h"
#include "codec_page.h"
#include "core_fixture.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/server_choice.h"
#include "frvtools/test_support.h"
#include "membersetdlg.h"
#include "platform/registry/test_support.h"
#include "provider_fake.h"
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

// Copies at most N characters and zeroes the rest, so a text that fills the field ends without a
// terminating zero: in 16 characters "Default" leaves nine zero bytes, "0123456789ABCDEF" leaves
// none.
template <size_t N>
void fill(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

// Whatever is not set here is zero, the switches and the codec table included. The registration
// times 60 and 3600 lie between the 30 and 86400 that SetUp answers as their limits, and `module`
// goes only into the id of `bg`.
vs_sipusergroupinfo_t group(uint32_t id, const std::string& name, uint32_t module) {
  vs_sipusergroupinfo_t g{};
  g.id = id_of(id);
  fill(g.name.tlnname, name);
  fill(g.domain.domainname, "sip.example");
  g.minregtime = 60;
  g.maxregtime = 3600;
  g.bg.bgid = id_of(module);
  g.bg.r = 1;
  g.bg.e = 9;
  return g;
}

// The fake's handlers capture the fixture and read `stored` and the failure flags at the moment of
// the call, so a test can change them between two calls or while the sheet is open.
class MemberSetDialogTest : public CoreTest {
 protected:
  // The handlers are in place before the fake is registered under its class id, because the sheet
  // opens a session, and asks for the modules and the default record, as soon as it is
  // constructed.
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    scope_ = std::make_unique<ui::HostScope>(host);
    FRVOZKRELEASEINFO release{};
    ASSERT_EQ(FrvGetOzkReleaseInfo(14, release), S_OK);
    TelvoAnswers a;
    a.chain = 10;
    a.later = 15;
    server_ = make_fake<FakeTelvo>(a);
    codecs_ = std::make_unique<provider_test::ProviderServer>(*server_.get());
    localusers_test::serve_sessions(*server_.get());
    server_->on<&ITelvo::sysparam_get>([](vs_sysparam_t p, unsigned** out) {
      const unsigned v = p == VS_SYSPARAM_MIN_SIPREGTIME_VAL ? 30 : p == VS_SYSPARAM_MAX_SIPREGTIME_VAL ? 86400 : 1;
      // The comma expression first stores the block in `*out` and then yields S_OK; the block
      // passes to the caller, which has to free it. The handlers below answer in the same way.
      return *out = task_copy(v), S_OK;
    });
    // The empty first entry must not become a line of the module box: a group on module 3 is
    // expected to show selection 0, which holds only when the controller is the first line.
    server_->on<&ITelvo6::bglist_get_cand>([](vs_bgmask_cand_t, vs_bglist_t** out) {
      vs_bg_t none{}, controller{};
      controller.bgid = id_of(3);
      controller.r = 1;
      controller.e = 2;
      return *out = task_list<vs_bglist_t>(std::vector<vs_bg_t>{none, controller}), S_OK;
    });
    server_->on<&ITelvo5::sbginfo3_get>([this](vs_id_t, vs_sbginfo3_t** out) {
      // A std::runtime_error is no ComError, so it stands for a failure that carries no HRESULT of
      // the service.
      if (throw_in_module) throw std::runtime_error("broken fake");
      vs_sbginfo3_t info{};
      info.sbgflags = 1;
      std::memcpy(info.sbgipinfo2.voipinfo.ipaddr.ipaddr, "10.0.0.3", 8);
      return *out = task_copy(info), S_OK;
    });
    server_->on<&ITelvo11::sipusergroupinfo_default>([](vs_sipusergroupinfo_t** out) {
      return *out = task_copy(group(0, "Default", 3)), S_OK;
    });
    // The id is ignored: whatever id Init passes, the dialog reads `stored`.
    server_->on<&ITelvo11::sipusergroupinfo_get>([this](vs_id_t, vs_sipusergroupinfo_t** out) {
      if (fail_get) return com::E_ACCESSDENIED;
      return *out = task_copy(stored), S_OK;
    });
    // The flags are answered once and then cleared, so an OK refused because of them can be
    // followed by an OK that passes, without the test stepping in.
    server_->on<&ITelvo11::sipusergroupinfo_check>([this](vs_sipusergroupinfo_check_arg_t*, vs_sipusergroupcheck_t** out) {
      const int f = check_flags;
      check_flags = 0;
      return *out = task_copy(vs_sipusergroupcheck_t{f}), S_OK;
    });
    server_->on<&ITelvo11::sipusergroupinfo_set>([this](vs_sipusergroupinfo_t* in, vs_sipusergroupinfo_t** out) {
      // Counts refused writes too; `stored` changes only when the write is accepted, and the copy
      // answered then replaces the dialog's edited record.
      ++sets;
      if (refuse_set) return com::E_ACCESSDENIED;
      stored = *in;
      return *out = task_copy(*in), S_OK;
    });
    system_ = make_online(release.uMajor, release.uMinor, 0x10042);
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }
  // The registration and the provider's fake were both built on the server, so they go before it.
  // The codec candidates belong to no dialog object and are reset here, so that the next test
  // loads them from its own server.
  void TearDown() override {
    registration_.reset();
    codecs_.reset();
    server_.reset();
    system_.reset();
    scope_.reset();
    frvprovider::testing::reset_candidates();
    CoreTest::TearDown();
  }
  com::ComPtr<Ferovan::IFrvSipUserAccountGroupDialog> dialog() {
    com::ComPtr<Ferovan::IFrvSipUserAccountGroupDialog> d;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and is allowed only
    // in functions that return void.
    EXPECT_EQ(frvmembersetdlg::CreateSipUserAccountGroupDialog(nullptr, Ferovan::IFrvSipUserAccountGroupDialog::iid,
                                                               d.put_void()),
              S_OK);
    return d;
  }

  ui::ScriptedHost host;
  vs_sipusergroupinfo_t stored = group(5, "0123456789ABCDEF", 3);  // all 16 characters
  int sets = 0, check_flags = 0;
  bool refuse_set = false, fail_get = false, throw_in_module = false;
  com::ComPtr<FakeTelvo> server_;
  std::unique_ptr<provider_test::ProviderServer> codecs_;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
  std::unique_ptr<ui::HostScope> scope_;
};

// The table has no member of its own in the record and is found by its byte offset; memcpy reads
// it without asking for any alignment there.
vs_codectable_t codecs_of(const vs_sipusergroupinfo_t& g) {
  vs_codectable_t t{};
  std::memcpy(&t, reinterpret_cast<const char*>(&g) + frvmembersetdlg::kCodecTableOffset, sizeof t);
  return t;
}
// Compares the whole text and answers the first match, or -1 when no item has it.
int item_of(const ui::Control& box, const std::string& text) {
  for (size_t i = 0; i < box.items.size(); ++i)
    if (box.items[i].text == text) return static_cast<int>(i);
  return -1;
}

// The Codec page shows the group's codec rows; a change there alone writes the record once with
// the new rows (the other fields as stored), and a row that breaks the rules keeps the sheet open
// without a write.
TEST_F(MemberSetDialogTest, TheCodecPageWritesTheGroupsCodecRows) {
  std::memcpy(reinterpret_cast<char*>(&stored) + frvmembersetdlg::kCodecTableOffset, &codecs_->table,
              sizeof codecs_->table);
  // Taken once the codec table is in `stored`, so the comparisons at the end are against exactly
  // what the dialog read.
  const vs_sipusergroupinfo_t before = stored;
  auto d = dialog();
  ASSERT_EQ(d->Init(id_of(5)), S_OK);
  host.expect_sheet("SIP User Account Group", [&](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 2);
    auto& page = sheet.page(1);
    EXPECT_EQ(page.template_id(), frvprovider::IDD_CODEC_SHEET);
    // The page has to be opened first: the sheet takes codec rows into the record only when the
    // page was loaded.
    sheet.select_page(1);
    const std::string first = page.text(frvprovider::kCodecBoxes[0]);
    // The second row takes the codec of the first, which breaks the rule against duplicates. The
    // message is announced before OK is pressed, since the box opens inside that call.
    page.select(frvprovider::kCodecBoxes[1], item_of(page.ctl(frvprovider::kCodecBoxes[1]), first));
    host.expect_message("more than once", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_EQ(sets, 0);
    // Another codec in the second row removes the duplicate, so the same sheet can now be closed
    // with OK.
    page.select(frvprovider::kCodecBoxes[1], item_of(page.ctl(frvprovider::kCodecBoxes[1]), frvprovider::CodecName(4)));
    page.select(frvprovider::kPacketBoxes[1], item_of(page.ctl(frvprovider::kPacketBoxes[1]), "30"));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(d->DoModal(0), S_OK);
  // Two presses of OK but one write: the refused one never reached the server.
  EXPECT_EQ(sets, 1);
  const vs_codectable_t written = codecs_of(stored), old = codecs_of(before);
  EXPECT_EQ(static_cast<int>(written.codecinfo[1].codec), 4);
  EXPECT_EQ(written.codecinfo[1].packetsize, 30);
  EXPECT_EQ(std::memcmp(&written.codecinfo[0], &old.codecinfo[0], sizeof old.codecinfo[0]), 0);
  EXPECT_EQ(std::memcmp(stored.name.tlnname, before.name.tlnname, 16), 0);
  EXPECT_EQ(std::memcmp(stored.domain.domainname, before.domain.domainname, 32), 0);
  EXPECT_EQ(stored.maxregtime, before.maxregtime);
}

TEST_F(MemberSetDialogTest, WithoutInitTheDefaultRecordIsShown) {
  auto d = dialog();
  vs_sipusergroupinfo_t* none = nullptr;
  // Before Init or a write there is no record to hand out, although the sheet can already show the
  // default one.
  EXPECT_EQ(d->GetInfo(&none), com::E_FAIL);
  host.expect_sheet("SIP User Account Group", [](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page(0).text(161), "Default");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(d->DoModal(0), S_FALSE);
  EXPECT_EQ(sets, 0);
}

TEST_F(MemberSetDialogTest, FullWidthTextsTravelWholeAndTheCheckFocusesTheLastFlaggedField) {
  auto d = dialog();
  ASSERT_EQ(d->Init(id_of(5)), S_OK);
  host.expect_sheet("SIP User Account Group", [&](ui::PropertySheet& sheet) {
    auto& page = sheet.page(0);
    EXPECT_EQ(page.text(161), "0123456789ABCDEF");
    EXPECT_EQ(page.cur_sel(159), 0);
    page.type(160, std::string(32, 'd'));
    // Both flags choose a field, and the later test in the exchange wins: 0x02 sets the focus to
    // 161, then 0x10 moves it to 163.
    check_flags = 0x02 | 0x10;
    host.expect_message("The specified value is not valid.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_EQ(page.focus(), 163);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(d->DoModal(0), S_OK);
  EXPECT_EQ(sets, 1);
  // Built with an explicit width, since 32 characters leave no room for a terminating zero in the
  // field.
  EXPECT_EQ(std::string(stored.domain.domainname, 32), std::string(32, 'd'));
  EXPECT_EQ(std::string(stored.name.tlnname, 16), "0123456789ABCDEF");
  vs_sipusergroupinfo_t* out = nullptr;
  ASSERT_EQ(d->GetInfo(&out), S_OK);
  // The whole record is compared: after the write the dialog hands out what the server answered,
  // not only the fields of its pages.
  EXPECT_EQ(std::memcmp(out, &stored, sizeof stored), 0);
  com::CoTaskMemFree(out);
}

TEST_F(MemberSetDialogTest, AModuleThatIsNoCandidateStaysAsItWas) {
  // Module 77 is not in the candidate list, so the box has no selection (-1) and PutFields leaves
  // `bg` alone.
  stored = group(5, "Lab", 77);
  auto d = dialog();
  ASSERT_EQ(d->Init(id_of(5)), S_OK);
  host.expect_sheet("SIP User Account Group", [](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page(0).cur_sel(159), -1);
    // Any edit will do, but one is needed: without a change OK writes nothing, and the check on
    // the module would prove nothing.
    sheet.page(0).type(164, "switch");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(d->DoModal(0), S_OK);
  uint32_t module = 0;
  std::memcpy(&module, stored.bg.bgid.id, 4);
  EXPECT_EQ(module, 77u);
}

// A fake that throws from sbginfo3_get, and a refused read: each call answers a failure and the
// process goes on; a refused write keeps the sheet open and Cancel then answers S_FALSE.
TEST_F(MemberSetDialogTest, FailuresComeBackAsResultsAndAFailedWriteKeepsTheSheetOpen) {
  // The modules are read while the sheet is constructed, before any group, so Init and a DoModal
  // without Init both meet this failure. Each call uses a new dialog object.
  throw_in_module = true;
  EXPECT_TRUE(com::FAILED(dialog()->Init(id_of(5))));
  EXPECT_TRUE(com::FAILED(dialog()->DoModal(0)));
  throw_in_module = false;
  fail_get = true;
  // A refused read is a service failure and is shown before Init answers it; the exception above
  // is answered without a message being expected.
  host.expect_message("", ui::IDOK);
  EXPECT_TRUE(com::FAILED(dialog()->Init(id_of(5))));
  fail_get = false;
  refuse_set = true;
  auto d = dialog();
  ASSERT_EQ(d->Init(id_of(5)), S_OK);
  host.expect_sheet("SIP User Account Group", [&](ui::PropertySheet& sheet) {
    sheet.page(0).type(164, "switch");
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    // Nothing was written before this Cancel, so DoModal answers S_FALSE; after an Apply that
    // wrote it would be S_OK.
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(d->DoModal(0), S_FALSE);
}

}  // namespace
