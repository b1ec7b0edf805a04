// The Q.SIG-over-IP wizard as a person goes through it, over the dialog tests' fake server: the
// pages each interface version gets, the fatal-error page, the creation at Finish by version,
// and what the caller reads back afterwards.
#include <gtest/gtest.h>

#include "ferovan/dialog_classes.h"
#include "frvpeerassist_classes.h"
#include "peer_fixture.h"
#include "wizard.h"

namespace peerassist_test {
namespace {

using namespace peerdlg_test;
using frvpeerassist::CQsigipWizBelkzPage;

constexpr HRESULT E_SWITCH = static_cast<HRESULT>(0x80040301);
constexpr HRESULT E_READ = static_cast<HRESULT>(0x80040302);

class WizardTest : public PeerTest {
 protected:
  // An online system of `version` whose server answers the interfaces of `interfaces` (0: of
  // the version), with the wizard's own calls served.
  void system(int version, int interfaces = 0) {
    online(version, interfaces);
    FakeTelvo& s = *server_.get();
    s.on<&ITelvo11::qsigipinfo3_default>([this](vs_qsigipinfo2_default_arg_t*, vs_qsigipinfo3_t** out) {
      *out = task_copy(initial());
      return S_OK;
    });
    s.on<&ITelvo8::qsigipinfo2_default>([this](vs_qsigipinfo2_default_arg_t*, vs_qsigipinfo2_t** out) {
      vs_qsigipinfo2_t r{};
      frvpeerdlg::ReduceQsigipRecordEx(r, initial());
      r.codecinfo.oblig = VS_TRISTATE_ON;
      *out = task_copy(r);
      return S_OK;
    });
    s.on<&ITelvo5::qsigipinfo_default>([this](vs_qsigipinfo_default_arg_t*, vs_qsigipinfo_t** out) {
      vs_qsigipinfo2_t mid{};
      vs_qsigipinfo_t r{};
      *out = task_copy(frvpeerdlg::ReduceQsigipRecord(r, frvpeerdlg::ReduceQsigipRecordEx(mid, initial())));
      return S_OK;
    });
    auto stored_as = [](vs_qsigipinfo3_t r) {
      r.qsigipid = id_of(77);
      return r;
    };
    s.on<&ITelvo11::qsigip_create3>([this, stored_as](vs_qsigipinfo3_t* in, vs_qsigipinfo3_t** out) {
      created3.push_back(*in);
      *out = task_copy(stored_as(*in));
      return S_OK;
    });
    s.on<&ITelvo8::qsigip_create2>([this, stored_as](vs_qsigipinfo2_t* in, vs_qsigipinfo2_t** out) {
      created2.push_back(*in);
      vs_qsigipinfo3_t wide{};
      vs_qsigipinfo2_t r{};
      frvpeerdlg::ReduceQsigipRecordEx(r, stored_as(frvpeerdlg::CopyQsigipRecordEx(wide, *in)));
      r.codecinfo.oblig = VS_TRISTATE_OFF;
      *out = task_copy(r);
      return S_OK;
    });
    s.on<&ITelvo5::qsigip_create>([this](vs_qsigipinfo_t* in, vs_qsigipinfo_t** out) {
      created1.push_back(*in);
      vs_qsigipinfo_t r = *in;
      r.qsigipid = id_of(77);
      *out = task_copy(r);
      return S_OK;
    });
    s.on<&ITelvo6::bglist_get_cand>([](vs_bgmask_cand_t, vs_bglist_t** out) {
      vs_bg_t bg{};
      bg.bgid = id_of(31);
      bg.r = 1;
      bg.e = 5;
      bg.typ = static_cast<vs_bgtyp_t>(1);
      *out = task_list<vs_bglist_t>(std::vector<vs_bg_t>{bg});
      return S_OK;
    });
    s.on<&ITelvo5::belkzlist_get_cand>([this](vs_belkzlist_get_cand_arg_t*, vs_tlnrnrlist_t** out) {
      std::vector<vs_tlnrnr_t> codes;
      for (const auto& c : offered_codes) codes.push_back(code(c.c_str()));
      *out = task_list<vs_tlnrnrlist_t>(codes);
      return S_OK;
    });
  }

  vs_qsigipinfo3_t initial() const {
    vs_qsigipinfo3_t r = connection(0, "", 4);
    r.qsigipid = vs_id_t{};
    r.belkzinfo_default.belkz = code("85");
    r.belkzinfo_default.wahlbewmask = 2 | 16;
    return r;
  }

  // Runs the wizard class; `script` drives the sheet.
  HRESULT run(ui::ScriptedHost::SheetScript script) {
    com::ComPtr<Ferovan::IFrvQsigipWizard> wizard;
    EXPECT_EQ(frvpeerassist::CreateQsigipWizard(nullptr, Ferovan::IFrvQsigipWizard::iid, wizard.put_void()), S_OK);
    host.expect_sheet("Q.SIG-IP wizard", std::move(script));
    const HRESULT hr = wizard->DoModal(0);
    vs_qsigipinfo2_t* record = nullptr;
    EXPECT_EQ(wizard->GetData2(&record), S_OK);
    if (record) read_back = *record;
    com::CoTaskMemFree(record);
    return hr;
  }

  static std::vector<int> templates(ui::PropertySheet& sheet) {
    std::vector<int> out;
    for (int i = 0; i < sheet.page_count(); ++i) out.push_back(sheet.page(i).template_id());
    return out;
  }
  // From the welcome page to the completion page with Next.
  static void to_completion(ui::PropertySheet& sheet) {
    while (sheet.active_index() + 1 < sheet.page_count()) ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
  }

  std::vector<vs_qsigipinfo3_t> created3;
  std::vector<vs_qsigipinfo2_t> created2;
  std::vector<vs_qsigipinfo_t> created1;
  std::vector<std::string> offered_codes = {"81", "9"};
  vs_qsigipinfo2_t read_back{};
};

// Each version's pages; below 5 only the fatal-error page, which leaves nothing but Cancel.
TEST_F(WizardTest, PageSetsFollowTheInterfaceVersion) {
  const std::vector<int> old_bw = {243, 245, 246, 247, 213, 204, 244};
  const std::vector<int> new_bw = {243, 245, 246, 248, 213, 204, 244};
  const std::vector<int> no_bw = {243, 245, 246, 213, 204, 244};
  const struct {
    int version;
    std::vector<int> pages;
  } cases[] = {{4, {203}}, {5, old_bw}, {8, old_bw}, {10, old_bw}, {11, new_bw}, {12, new_bw}, {13, no_bw}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    system(c.version);
    EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
                EXPECT_EQ(templates(sheet), c.pages);
                EXPECT_EQ(sheet.wizard_buttons(), c.version < 5 ? 0u : unsigned(ui::PSWIZB_NEXT));
                ASSERT_TRUE(sheet.press(ui::SheetButton::Cancel));
              }),
              S_FALSE);
  }
}

// A failed default read shows the error and only the fatal-error page; nothing is created.
TEST_F(WizardTest, ADefaultReadErrorShowsOnlyTheFatalPage) {
  system(8);
  server_->answer<&ITelvo8::qsigipinfo2_default>(E_READ);
  host.expect_message("", ui::IDOK);
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              EXPECT_EQ(templates(sheet), std::vector<int>{203});
              ASSERT_TRUE(sheet.press(ui::SheetButton::Cancel));
            }),
            S_FALSE);
  EXPECT_EQ(server_->count("qsigip_create2"), 0u);
}

// Finish creates the connection once through the version's method; the caller reads back the
// record the system stored, with its new id.
TEST_F(WizardTest, FinishCreatesOnceByVersion) {
  for (int version : {5, 8, 11}) {
    SCOPED_TRACE(version);
    created1.clear();
    created2.clear();
    created3.clear();
    system(version);
    EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
                to_completion(sheet);
                EXPECT_EQ(sheet.wizard_buttons(), unsigned(ui::PSWIZB_BACK | ui::PSWIZB_FINISH));
                ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
              }),
              S_OK);
    EXPECT_EQ(created1.size() + created2.size() + created3.size(), 1u);
    EXPECT_EQ(key_of(read_back.qsigipid), 77u);
    EXPECT_EQ(text_of(read_back.belkzinfo_default.belkz.tlnrnr), "85");
    if (version == 5) {
      EXPECT_EQ(created1.size(), 1u);
    }
    if (version == 8) {
      ASSERT_EQ(created2.size(), 1u);
      EXPECT_EQ(created2[0].codecinfo.oblig, VS_TRISTATE_ON) << "the default's obligatory flag is sent";
      EXPECT_EQ(read_back.codecinfo.oblig, VS_TRISTATE_OFF) << "the stored record's flag comes back";
    }
    if (version == 11) {
      ASSERT_EQ(created3.size(), 1u);
      EXPECT_EQ(read_back.codecinfo.oblig, VS_TRISTATE_INDETERMINATE);
      EXPECT_EQ(text_of(created3[0].partner_ipaddr.ipaddr), "10.1.1.2");
      EXPECT_EQ(created3[0].portnr, 5010u) << "the first of the port candidates";
    }
  }
}

// The switch write fails after the connection was made: the error is shown once and the wizard
// answers S_OK with the record that exists.
TEST_F(WizardTest, AFailedSwitchWriteStillReportsTheCreatedConnection) {
  system(11);
  server_->answer<&ITelvo10::swschalter3_set>(E_SWITCH);
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              to_completion(sheet);
              host.expect_message("", ui::IDOK);
              ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
            }),
            S_OK);
  EXPECT_EQ(created3.size(), 1u);
  EXPECT_NE(key_of(read_back.qsigipid), 0u);
  EXPECT_EQ(server_->count("swschalter3_set"), 1u);
}

// A server of version 8 without ITelvo8: the pages start from a zero record, and Finish shows
// the missing interface and the fatal-error page instead of ending as if it had created one.
TEST_F(WizardTest, AMissingInterfaceAtFinishShowsTheFatalPage) {
  system(8, 7);
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              host.expect_message("YR50", ui::IDYES);  // the zero record has no codec
              to_completion(sheet);
              host.expect_message("ITelvo8", ui::IDOK);
              EXPECT_FALSE(sheet.press(ui::SheetButton::Finish));
              ASSERT_NE(sheet.active_page(), nullptr);
              EXPECT_EQ(sheet.active_page()->template_id(), 203);
              EXPECT_EQ(sheet.wizard_buttons(), 0u);
              ASSERT_TRUE(sheet.press(ui::SheetButton::Cancel));
            }),
            S_FALSE);
  EXPECT_TRUE(created2.empty() && created1.empty());
}

// Without a control module with VoIP the General page says so and ends the wizard.
TEST_F(WizardTest, WithoutAVoipModuleTheWizardEnds) {
  system(11);
  voip_module = false;
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              host.expect_message("No control module with VoIP functionality was found!", ui::IDOK);
              EXPECT_FALSE(sheet.press(ui::SheetButton::Next));
              EXPECT_TRUE(sheet.ended());
            }),
            S_FALSE);
  EXPECT_TRUE(created3.empty());
}

// The occupancy-code page: the record's code among the service's candidates in hexadecimal
// order; a code that is neither offered nor free is refused and keeps the wizard on the page.
TEST_F(WizardTest, OccupancyCodesAreOfferedSortedAndCheckedOnLeaving) {
  system(11);
  offered_codes = {"9", "A1", "81"};
  EXPECT_EQ(run([&](ui::PropertySheet& sheet) {
              while (sheet.active_page()->template_id() != 204) ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              auto& page = static_cast<CQsigipWizBelkzPage&>(*sheet.active_page());
              EXPECT_EQ(page.Candidates(), (std::vector<std::string>{"9", "81", "85", "A1"}));
              EXPECT_EQ(page.text(frvpeerassist::IDC_CODE), "85");
              EXPECT_FALSE(page.ctl(221).visible) << "tenants 2-4 are hidden";
              EXPECT_EQ(page.check_state(221), 1) << "tenant 2's bit of the record";
              unsigned answer = 0x80000000u;  // free, but no occupancy code
              bool fail = false;
              server_->on<&ITelvo10::rnrtyp_get2>([&](vs_rnrtyp_get2_arg_t arg, vs_rnrtypmask_t** out) {
                EXPECT_EQ(arg.rnrtypmask, 0x80004000u);
                if (fail) return E_READ;
                *out = task_copy(vs_rnrtypmask_t{answer, 0, 0, 0});
                return S_OK;
              });
              page.set_text(frvpeerassist::IDC_CODE, "77");
              host.expect_message("77 is already in use", ui::IDOK);
              EXPECT_FALSE(sheet.press(ui::SheetButton::Next));
              // A failed query is shown and rejects the code too.
              fail = true;
              host.expect_message("", ui::IDOK).expect_message("77 is already in use", ui::IDOK);
              EXPECT_FALSE(sheet.press(ui::SheetButton::Next));
              fail = false;
              answer = 0x80004000u;
              ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
              ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
            }),
            S_OK);
  ASSERT_EQ(created3.size(), 1u);
  EXPECT_EQ(text_of(created3[0].belkzinfo_default.belkz.tlnrnr), "77");
  EXPECT_EQ(created3[0].belkzinfo_default.wahlbewmask, 2u | 16u) << "the hidden tenant bit survives";
}

}  // namespace
}  // namespace peerassist_test
