// The SIP user-group wizard as a person goes through it, over the provider tests' fake system
// (boards, codec candidates) with the group calls added: the modules with VoIP, the codec step
// over the record's table, the check flags in the wizard's order, going back to the start, and
// the failures that keep the wizard on its page or come back as HRESULTs.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "candidates.h"
#include "core_fixture.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/server_choice.h"
#include "membersetassist.h"
#include "platform/registry/test_support.h"
#include "provider_fake.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"

namespace {

using namespace frvtools_test;
namespace com = platform::com;
namespace ui = platform::ui;
using com::S_FALSE;
using com::S_OK;
using frvmembersetassist::kCodecTableOffset;

// Reads at most N bytes, so a field filled to its last byte without a terminator is still read
// correctly.
template <size_t N>
std::string text_of(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}
// Takes the first four bytes of the id as a number, which gives back the number handed to id_of: 7
// for id_of(7). Copying the bytes avoids an unaligned read.
uint32_t key_of(const vs_id_t& id) {
  uint32_t k = 0;
  std::memcpy(&k, id.id, sizeof k);
  return k;
}
// The codec table is read by its byte offset in the group record, the same offset at which SetUp
// writes the default table.
vs_codectable_t codecs_of(const vs_sipusergroupinfo_t& g) {
  vs_codectable_t t{};
  std::memcpy(&t, reinterpret_cast<const char*>(&g) + kCodecTableOffset, sizeof t);
  return t;
}

// Runs the wizard against a scripted host and a fake server. The handlers capture this, so a test
// can change check_flags, refuse_create or throw_in_module at any time, even inside a running
// sheet, and the next call sees it.
class MemberSetWizardTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    scope_ = std::make_unique<ui::HostScope>(host);
    FRVOZKRELEASEINFO release{};
    ASSERT_EQ(FrvGetOzkReleaseInfo(14, release), S_OK);
    server_ = make_fake<FakeTelvo>(TelvoAnswers{10, false, true, false, 15});
    fake_ = std::make_unique<provider_test::ProviderServer>(*server_.get());
    defaults.minregtime = 60;
    defaults.maxregtime = 3600;
    put(defaults.domain.domainname, "pbx.local");
    vs_codectable_t table{};
    // Only row 0 is filled; the zeroed rows after it let a test see that the wizard adds none of
    // its own.
    table.codecinfo[0] = provider_test::codec_row(4, 20, 18, 18, 18);
    std::memcpy(reinterpret_cast<char*>(&defaults) + kCodecTableOffset, &table, sizeof table);
    server_->on<&ITelvo::sysparam_get>([](vs_sysparam_t p, unsigned** out) {
      const unsigned v = p == VS_SYSPARAM_MAX_SIPUSERGROUPNAME_LEN ? 16
                         : p == VS_SYSPARAM_MAX_SIPDOMAIN_LEN      ? 32
                         : p == VS_SYSPARAM_MIN_SIPREGTIME_VAL     ? 10
                         : p == VS_SYSPARAM_MAX_SIPREGTIME_VAL     ? 7200
                                                                   : 1;
      return *out = task_copy(v), S_OK;
    });
    // Records the mask of each request and offers three modules, of which only 7 may reach the
    // list: 8 reports no VoIP and 0 is an empty id.
    server_->on<&ITelvo6::bglist_get_cand>([this](vs_bgmask_cand_t mask, vs_bglist_t** out) {
      masks.push_back(mask.mask);
      std::vector<vs_bg_t> bgs = {vs_bg_t{id_of(7), 1, 3, static_cast<vs_bgtyp_t>(0), 0},
                                  vs_bg_t{id_of(8), 1, 4, static_cast<vs_bgtyp_t>(0), 0},
                                  vs_bg_t{id_of(0), 0, 0, static_cast<vs_bgtyp_t>(0), 0}};
      return *out = task_list<vs_bglist_t>(bgs), S_OK;
    });
    server_->on<&ITelvo5::sbginfo3_get>([this](vs_id_t id, vs_sbginfo3_t** out) {
      // Deliberately not a ComError: FetchDefaults catches only that type, so this exception
      // travels on towards DoModal.
      if (throw_in_module) throw std::runtime_error("broken fake");
      vs_sbginfo3_t info{};
      info.bgid = id;
      info.sbgflags = key_of(id) == 7 ? 1 : 0;  // only module 7 has VoIP
      put(info.sbgipinfo2.voipinfo.ipaddr.ipaddr, "192.168.1.20");
      return *out = task_copy(info), S_OK;
    });
    server_->on<&ITelvo11::sipusergroupinfo_default>([this](vs_sipusergroupinfo_t** out) {
      // Counts the reads of the default record, one for each time Next leaves the Intro page.
      ++default_reads;
      return *out = task_copy(defaults), S_OK;
    });
    server_->on<&ITelvo11::sipusergroupinfo_check>([this](vs_sipusergroupinfo_check_arg_t* arg, vs_sipusergroupcheck_t** out) {
      // Context 1 is the one the wizard passes for a group that does not exist yet.
      EXPECT_EQ(arg->context, 1u);
      return *out = task_copy(vs_sipusergroupcheck_t{check_flags}), S_OK;
    });
    server_->on<&ITelvo11::sipusergroup_create>([this](vs_sipusergroupinfo_t* in, vs_sipusergroupinfo_t** out) {
      // Refuses before recording, so created holds only the groups that were accepted.
      if (refuse_create) return com::E_ACCESSDENIED;
      created.push_back(*in);
      vs_sipusergroupinfo_t stored = *in;
      // The id exists only in the answer, not in the record sent. Finding 55 in the wizard's
      // record later proves that it took over the server's answer.
      stored.id = id_of(55);
      return *out = task_copy(stored), S_OK;
    });
    system_ = make_online(release.uMajor, release.uMinor, 0x10042);
    // The wizard is never handed the server; it has to find it through this class registration,
    // which must therefore last as long as the wizard does.
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
  }
  // The wizard goes first, while the server and its registration still exist, and fake_ goes
  // before the server it refers to. The codec candidates are kept outside the fixture, so they are
  // reset here to keep them from the next test.
  void TearDown() override {
    wizard_.reset();
    registration_.reset();
    fake_.reset();
    server_.reset();
    system_.reset();
    scope_.reset();
    frvprovider::testing::reset_candidates();
    CoreTest::TearDown();
  }

  // Opens the wizard with the script and returns DoModal's result. An existing wizard_ is used
  // again, so a test that wants a new one must reset it first. The script is queued beforehand
  // because DoModal runs the sheet to its end. GetInfo has to succeed after Cancel too, and its
  // record is copied to read_back before the memory is freed.
  HRESULT run(const std::function<void(ui::PropertySheet&)>& script) {
    if (!wizard_) {
      EXPECT_EQ(frvmembersetassist::CreateSipUserAccountGroupWizard(nullptr, Ferovan::IFrvSipUserAccountGroupWizard::iid,
                                                                    wizard_.put_void()),
                S_OK);
    }
    host.expect_sheet("SIP User Account Group Wizard", script);
    const HRESULT hr = wizard_->DoModal(0);
    vs_sipusergroupinfo_t* record = nullptr;
    EXPECT_EQ(wizard_->GetInfo(&record), S_OK);
    if (record) read_back = *record;
    com::CoTaskMemFree(record);
    return hr;
  }
  // Sets the name (161), the minimum time (162) and the first module (159). Domain and maximum
  // time stay as the default record gave them, which later checks rely on.
  static void fill_general(ui::PropertyPage& general) {
    general.type(161, "Office");
    general.type(162, "120");
    general.select(159, 0);
  }

  ui::ScriptedHost host;
  vs_sipusergroupinfo_t defaults{};
  vs_sipusergroupinfo_t read_back{};
  std::vector<vs_sipusergroupinfo_t> created;
  std::vector<unsigned> masks;
  int check_flags = 0, default_reads = 0;
  bool refuse_create = false, throw_in_module = false;
  com::ComPtr<Ferovan::IFrvSipUserAccountGroupWizard> wizard_;
  com::ComPtr<FakeTelvo> server_;
  std::unique_ptr<provider_test::ProviderServer> fake_;
  com::ComPtr<FakeSystem> system_;
  std::unique_ptr<FakeClassRegistration> registration_;
  std::unique_ptr<ui::HostScope> scope_;
};

// The whole road: only the modules with VoIP are offered, the codec step shows the default
// record's table, and Finish creates the group once with the page's values and codec rows; the
// caller reads the group as created. Back to the start resets the record to the defaults while
// the General page keeps its first lines.
TEST_F(MemberSetWizardTest, FinishCreatesTheGroupWithItsCodecRows) {
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              // The Intro page is the first, so there is no Back.
              EXPECT_EQ(sheet.wizard_buttons(), unsigned(ui::PSWIZB_NEXT));
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              ui::PropertyPage& general = *sheet.active_page();
              EXPECT_EQ(general.template_id(), frvmembersetassist::IDD_GENERAL);
              ASSERT_EQ(general.ctl(159).items.size(), 1u) << "module 8 has no VoIP, module 0 is skipped";
              EXPECT_NE(general.ctl(159).items[0].text.find("192.168.1.20"), std::string::npos);
              EXPECT_EQ(general.text(160), "pbx.local");
              fill_general(general);
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              EXPECT_EQ(sheet.active_page()->template_id(), frvprovider::IDD_CODEC_WIZARD);
              EXPECT_EQ(sheet.wizard_buttons(), unsigned(ui::PSWIZB_BACK | ui::PSWIZB_NEXT));
              // Back to the start and on again: the defaults once more, the lines unchanged.
              ASSERT_TRUE(sheet.press(ui::SheetButton::Back));
              // This second Back reaches the Intro page, so the Next after it fetches everything
              // again.
              ASSERT_TRUE(sheet.press(ui::SheetButton::Back));
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              EXPECT_EQ(default_reads, 2);
              // The second fetch appended module 7 to the wizard's vector once more, but the page
              // filled its list only when it was first initialised, so one line remains.
              EXPECT_EQ(general.ctl(159).items.size(), 1u);
              general.type(161, "Lab");
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              EXPECT_EQ(sheet.wizard_buttons(), unsigned(ui::PSWIZB_BACK | ui::PSWIZB_FINISH));
              // Reaching the last page must not create anything; only Finish does.
              EXPECT_TRUE(created.empty());
              ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
            }),
            S_OK);
  // One request for each of the two times Next left the Intro page, both with the wizard's mask 4.
  EXPECT_EQ(masks, (std::vector<unsigned>{4, 4}));
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(text_of(created[0].name.tlnname), "Lab");
  EXPECT_EQ(text_of(created[0].domain.domainname), "pbx.local");
  // The second fetch set the record back to 60, but the page still showed 120 and wrote it to the
  // record again on leaving.
  EXPECT_EQ(created[0].minregtime, 120u);
  EXPECT_EQ(created[0].maxregtime, 3600u);
  EXPECT_EQ(key_of(created[0].bg.bgid), 7u);
  const vs_codectable_t sent = codecs_of(created[0]);
  EXPECT_EQ(static_cast<int>(sent.codecinfo[0].codec), 4);
  EXPECT_EQ(sent.codecinfo[0].packetsize, 20);
  // The row after the default one arrives empty, as it was in the default table.
  EXPECT_EQ(static_cast<int>(sent.codecinfo[1].codec), 0);
  EXPECT_EQ(key_of(read_back.id), 55u);
}

// The check flags in the wizard's order; 0x04 alone passes.
TEST_F(MemberSetWizardTest, CheckFlagsKeepTheWizardOnTheGeneralPage) {
  const struct {
    int flags;
    int focus;  // 0: accepted
  } cases[] = {{0x04, 0}, {0x02, 161}, {0x02 | 0x01, 160}, {0x01 | 0x08, 162}, {0x10 | 0x02, 163}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    // Without this, run would open the previous case's wizard object again.
    wizard_.reset();
    check_flags = c.flags;
    EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
                ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
                fill_general(*sheet.active_page());
                // Announced before the press, because the box appears while Next is still being
                // handled.
                if (c.focus) host.expect_message("not valid", ui::IDOK);
                EXPECT_EQ(sheet.press(ui::SheetButton::Next), c.focus == 0);
                if (c.focus) {
                  EXPECT_EQ(sheet.active_index(), 1);
                  EXPECT_EQ(sheet.active_page()->focus(), c.focus);
                }
                // Cancel ends accepted and rejected cases alike, hence S_FALSE for each and no
                // group created.
                ASSERT_TRUE(sheet.press(ui::SheetButton::Cancel));
              }),
              S_FALSE);
  }
  EXPECT_TRUE(created.empty());
}

// A refused creation keeps the wizard on its last page, where Finish can be pressed again; a
// fake that throws while the modules are read, or no sheet yet, answers a failure.
TEST_F(MemberSetWizardTest, FailuresKeepTheWizardOpenOrComeBackAsResults) {
  refuse_create = true;
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              fill_general(*sheet.active_page());
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              host.expect_message("", ui::IDOK);
              EXPECT_FALSE(sheet.press(ui::SheetButton::Finish));
              // Index 3 is the Completion page: the refusal did not close the sheet or move it
              // back.
              EXPECT_EQ(sheet.active_index(), 3);
              // The handler reads the flag on each call, so the second Finish in the same sheet
              // gets through.
              refuse_create = false;
              EXPECT_TRUE(sheet.press(ui::SheetButton::Finish));
            }),
            S_OK);
  // One entry, as the refused attempt was not recorded.
  EXPECT_EQ(created.size(), 1u);

  com::ComPtr<Ferovan::IFrvSipUserAccountGroupWizard> fresh;
  ASSERT_EQ(frvmembersetassist::CreateSipUserAccountGroupWizard(nullptr, Ferovan::IFrvSipUserAccountGroupWizard::iid,
                                                                fresh.put_void()),
            S_OK);
  vs_sipusergroupinfo_t* none = nullptr;
  // There is no record before the first DoModal, so GetInfo must fail rather than hand out an
  // empty one.
  EXPECT_EQ(fresh->GetInfo(&none), com::E_FAIL);
  throw_in_module = true;
  // Next on the Intro page reads the modules, which is where the fake throws.
  host.expect_sheet("SIP User Account Group Wizard", [](ui::PropertySheet& sheet) { sheet.press(ui::SheetButton::Next); });
  // The exception must arrive as a failed HRESULT and not leave the COM method.
  EXPECT_TRUE(com::FAILED(fresh->DoModal(0)));
}

}  // namespace
