// The system-feature dialog over a FakeTelvo: the pages and their rows by version and choice,
// the write of changed records and what a failed write leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "featuredlg.h"
#include "frvtools/server_choice.h"
#include "frvtools/testing/online_system.h"
#include "platform/registry/test_support.h"
#include "record_values.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace featuredlg_test {
namespace {

using namespace frvtools_test;
using namespace frvtools::testing;
using namespace frvfeaturedlg;
namespace com = platform::com;
namespace ui = platform::ui;
using com::S_OK;

vs_lminfo_t feature(vs_lm_t lm, bool on) {
  vs_lminfo_t r{};
  r.lm = lm;
  r.enabled = on ? vs_bool_true : vs_bool_false;
  return r;
}

class FeatureDialogTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::registry::testing::use_memory_store();
    scope_ = std::make_unique<ui::HostScope>(host);
  }
  void TearDown() override {
    scope_.reset();
    online_.reset();
    server_.reset();
    CoreTest::TearDown();
  }
  void online(int version) {
    TelvoAnswers a;
    a.chain = version < 10 ? version : 10;
    online_.reset();  // the last system ends before the next begins
    online_ = std::make_unique<frvtools::testing::OnlineSystem>(version, a);
    server_ = online_->telvo;
    server_->on<&ITelvo::lminfolist_set>([this](vs_lminfolist_t* in, vs_bool_t** out) {
      writes.emplace_back(in->vs_lminfolist_t_val, in->vs_lminfolist_t_val + in->vs_lminfolist_t_len);
      if (fail_next) {
        fail_next = false;
        return com::E_FAIL;
      }
      // The online service leaves the result unset or false; only the call's answer counts.
      if (result == Result::None) return *out = nullptr, S_OK;
      return *out = task_copy(result == Result::True ? vs_bool_true : vs_bool_false), S_OK;
    });
    system_ = online_->system;
  }

  // Runs the dialog on `features` and `script` on its sheet; the dialog's answer.
  com::HRESULT run(const std::vector<vs_lminfo_t>& features, bool important, bool trunk_only, uint16_t start,
                   const std::function<void(ui::PropertySheet&)>& script) {
    ComPtr<Ferovan::IFrvLmDialog> dialog;
    EXPECT_EQ(CLmDialog::create(nullptr, Ferovan::IFrvLmDialog::iid, dialog.put_void()), S_OK);
    std::vector<vs_lminfo_t> copy = features;
    vs_lminfolist_t list{static_cast<u_int>(copy.size()), copy.data()};
    EXPECT_EQ(dialog->SetLmInfoList(&list, important, trunk_only, 0, start), S_OK);
    host.expect_sheet("Properties of features", script);
    return dialog->DoModal(0);
  }
  static ui::ListControl& list_of(ui::PropertySheet& sheet, int page) {
    return *sheet.page(page).ctl(IDC_FEATURE_LIST).list;
  }
  static std::vector<std::string> numbers(ui::ListControl& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i) out.push_back(list.item_text(i, 0));
    return out;
  }

  std::vector<std::vector<vs_lminfo_t>> writes;
  bool fail_next = false;
  enum class Result { True, False, None } result = Result::True;
  ui::ScriptedHost host;

 private:
  std::unique_ptr<ui::HostScope> scope_;
  ComPtr<FakeTelvo> server_;
  ComPtr<FakeSystem> system_;
  std::unique_ptr<frvtools::testing::OnlineSystem> online_;
};

// Which page a feature is on and which rows a version and the choice show.
TEST(FeaturePages, NumberTextsChooseThePageAndVersionsHideTwoFeatures) {
  struct Case {
    vs_lm_t lm;
    int page;
  } pages[] = {{VS_LM_AMT_DURCHW, 0},        {VS_LM_UM_ABER_NAH_BER, 1}, {VS_LM_MAKELN, 2},
               {VS_LM_DIAGSP_VOLL_ALARM, 3}, {VS_LM_EINZ_ZAE_VERB, 4},   {VS_LM_BANDBREITENVERWALTUNG, 5}};
  for (const Case& c : pages) EXPECT_EQ(PageOfNumber(NumberOf(c.lm)), c.page) << NumberOf(c.lm);
  EXPECT_EQ(PageOfNumber(""), -1);
  EXPECT_EQ(PageOfNumber("0.01"), -1);
  const auto unused = static_cast<vs_lm_t>(91), per_tenant = static_cast<vs_lm_t>(89);
  EXPECT_FALSE(IsShown(2, false, unused, 2));
  EXPECT_TRUE(IsShown(2, false, unused, 3));
  EXPECT_FALSE(IsShown(3, false, per_tenant, 2));
  EXPECT_TRUE(IsShown(3, false, per_tenant, 3));
  EXPECT_TRUE(IsShown(1, false, per_tenant, 2));  // only the attendant page hides it
  EXPECT_TRUE(IsShown(0, true, VS_LM_AMT_DURCHW, 10));
  EXPECT_FALSE(IsShown(0, true, VS_LM_DSS1_MCID, 10));
}

const std::vector<vs_lminfo_t> kFeatures = {
    feature(VS_LM_DSS1_MCID, false), feature(VS_LM_AMT_DURCHW, true), feature(VS_LM_ABWEI_PLATZ, false),
    feature(VS_LM_UM_ABER_NAH_BER, false), feature(VS_LM_MAKELN, true), feature(VS_LM_BANDBREITENVERWALTUNG, false)};

// Six pages from version 5; rows by number text; the important/all choice carries to the next
// page; Apply writes the changed record once, with its number text.
TEST_F(FeatureDialogTest, PagesFollowTheChoiceAndApplyWritesTheChangedRecords) {
  online(10);
  const com::HRESULT hr = run(kFeatures, true, false, 0, [&](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 6);
    ui::ListControl& first = list_of(sheet, 0);
    EXPECT_EQ(numbers(first), (std::vector<std::string>{"1.01", "1.03"}));  // 1.08 is not important
    EXPECT_FALSE(sheet.page(0).modified());
    sheet.page(0).click(IDC_ALL);
    EXPECT_EQ(numbers(first), (std::vector<std::string>{"1.01", "1.03", "1.08"}));
    first.click_check(2);
    EXPECT_TRUE(sheet.page(0).modified());
    ASSERT_TRUE(sheet.select_page(2));
    EXPECT_EQ(sheet.page(2).check_state(IDC_ALL), 1);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Apply));
    ASSERT_EQ(writes.size(), 1u);
    ASSERT_EQ(writes[0].size(), 4u);  // 1.08 switched on; the others got their number texts
    EXPECT_EQ(writes[0][0].lm, VS_LM_DSS1_MCID);
    EXPECT_EQ(writes[0][0].enabled, vs_bool_true);
    EXPECT_EQ(std::string(writes[0][0].nr.nr, 4), "1.08");
    ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(writes.size(), 1u);  // OK after Apply without changes sends nothing
}

// OK closes the sheet on a stored change whatever result value the service answered beside its
// success (4.0 and 6.2 online leave it unset or false).
TEST_F(FeatureDialogTest, OkClosesOnAStoredChangeWhateverTheResultValue) {
  for (int version : {4, 15})
    for (Result r : {Result::True, Result::False, Result::None}) {
      SCOPED_TRACE(::testing::Message() << version << " " << static_cast<int>(r));
      online(version);
      writes.clear();
      result = r;
      bool closed = false;
      const com::HRESULT hr = run(kFeatures, false, false, 2, [&](ui::PropertySheet& sheet) {
        list_of(sheet, 2).click_check(0);
        closed = sheet.press(ui::SheetButton::Ok);
      });
      EXPECT_TRUE(closed);
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(writes.size(), 1u);
    }
}

// A failed write is shown, keeps the sheet open and is sent again.
TEST_F(FeatureDialogTest, AFailedWriteIsSentAgainAtTheNextApply) {
  online(10);
  run(kFeatures, false, false, 0, [&](ui::PropertySheet& sheet) {
    sheet.select_page(1);
    list_of(sheet, 1).click_check(0);
    fail_next = true;
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Apply));
    ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ASSERT_EQ(writes.size(), 2u);
  for (const auto& w : writes) {
    auto it = std::find_if(w.begin(), w.end(), [](const vs_lminfo_t& r) { return r.lm == VS_LM_UM_ABER_NAH_BER; });
    ASSERT_NE(it, w.end());
    EXPECT_EQ(it->enabled, vs_bool_true);
  }
}

TEST_F(FeatureDialogTest, TrunkTrafficOnlyAndOldVersionsGiveFewerPages) {
  online(10);
  run(kFeatures, true, true, 1, [&](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page_count(), 2);
    EXPECT_EQ(sheet.active_index(), 1);
    EXPECT_FALSE(sheet.page(1).is_enabled(IDC_IMPORTANT));
    EXPECT_FALSE(sheet.page(1).is_enabled(IDC_ALL));
    sheet.press(ui::SheetButton::Cancel);
  });
  online(4);
  const com::HRESULT hr = run(kFeatures, true, false, 5, [&](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page_count(), 5);
    EXPECT_EQ(sheet.active_index(), 0);
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(hr, com::S_FALSE);
  EXPECT_TRUE(writes.empty());
}

// Every feature of the service on its page, each page's rows in number order; at version 2 the
// subscriber page has no 3.38 and the attendant page no 4.11, at version 3 both are there.
TEST_F(FeatureDialogTest, EachPageListsItsGroupInNumberOrder) {
  std::vector<vs_lminfo_t> all;
  for (int lm = 1; lm < 116; ++lm) all.push_back(feature(static_cast<vs_lm_t>(lm), false));
  for (int version : {2, 3}) {
    SCOPED_TRACE(version);
    online(version);
    run(all, false, false, 0, [&](ui::PropertySheet& sheet) {
      ASSERT_EQ(sheet.page_count(), 5);
      for (int p = 0; p < sheet.page_count(); ++p) {
        ASSERT_TRUE(sheet.select_page(p));
        const std::vector<std::string> rows = numbers(list_of(sheet, p));
        ASSERT_FALSE(rows.empty()) << p;
        for (const std::string& n : rows) EXPECT_EQ(n.substr(0, 2), std::to_string(p + 1) + ".") << n;
        EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end())) << p;
        auto has = [&](const char* n) { return std::find(rows.begin(), rows.end(), n) != rows.end(); };
        if (p == 2) {
          EXPECT_EQ(has("3.38"), version >= 3);
        }
        if (p == 3) {
          EXPECT_EQ(has("4.11"), version >= 3);
        }
      }
      sheet.press(ui::SheetButton::Cancel);
    });
  }
}

TEST_F(FeatureDialogTest, WithoutAListNothingIsShown) {
  ComPtr<Ferovan::IFrvLmDialog> dialog;
  ASSERT_EQ(CLmDialog::create(nullptr, Ferovan::IFrvLmDialog::iid, dialog.put_void()), S_OK);
  EXPECT_EQ(dialog->DoModal(0), com::S_FALSE);
  EXPECT_TRUE(host.transcript().empty());
}

}  // namespace
}  // namespace featuredlg_test
