// The line wizard over a fake server: the pages of each mode, what Finish writes in each mode
// and for a new trunk group, a Finish that fails part way, and what the caller reads back.
#include <gtest/gtest.h>

#include "wizard_fixture.h"

namespace lineassist_test {
namespace {

TEST(LinePages, OrderFollowsModeAndAccessType) {
  using namespace frvlineassist;
  const struct {
    bool setup;
    vs_antyp_t antyp;
    std::vector<int> pages;
  } cases[] = {
      {true, VS_ANTYP_NONE, {IDD_INTRO, IDD_LINES, IDD_BNDL_SELECT, IDD_COMPLETION}},
      {true, VS_ANTYP_AS, {IDD_INTRO, IDD_LINES, IDD_BNDL_SELECT, IDD_BNDL_INFO, IDD_COMPLETION}},
      {true, VS_ANTYP_S0MSN, {IDD_INTRO, IDD_LINES, IDD_BNDL_SELECT, IDD_MSN_TABLE, IDD_BNDL_INFO, IDD_COMPLETION}},
      {false, VS_ANTYP_NONE, {IDD_INTRO, IDD_BNDL_SELECT, IDD_COMPLETION}},
      {false, VS_ANTYP_FV, {IDD_INTRO, IDD_BNDL_SELECT, IDD_BNDL_INFO, IDD_COMPLETION}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.setup << "/" << c.antyp);
    EXPECT_EQ(PageOrder(c.setup, c.antyp), c.pages);
  }
}

TEST(LinePages, TieLinesOnEightPortModulesTakeTheirLayer) {
  using frvlineassist::TieLineType;
  const struct {
    vs_xltgtyp_t in;
    vs_antyp_t antyp;
    vs_bgtyp_t module;
    vs_fvlayer_t layer;
    vs_xltgtyp_t out;
  } cases[] = {
      {VS_XLTGTYP_S0FV, VS_ANTYP_FV, VS_BGTYP_WX_S08, VS_FVLAYER_MSS, VS_XLTGTYP_S0FV_M},
      {VS_XLTGTYP_S0FV, VS_ANTYP_FV, VS_BGTYP_LWX_S01_8, VS_FVLAYER_MMM, VS_XLTGTYP_S0FV_M},
      {VS_XLTGTYP_S0FV, VS_ANTYP_FV, VS_BGTYP_WX_S08, VS_FVLAYER_SMS, VS_XLTGTYP_S0FV_S},
      {VS_XLTGTYP_S0FV, VS_ANTYP_FV, VS_BGTYP_WT_S04, VS_FVLAYER_MSS, VS_XLTGTYP_S0FV},
      {VS_XLTGTYP_S0FV, VS_ANTYP_NONE, VS_BGTYP_WX_S08, VS_FVLAYER_MSS, VS_XLTGTYP_S0FV},
      {VS_XLTGTYP_S0AS, VS_ANTYP_FV, VS_BGTYP_WX_S08, VS_FVLAYER_MSS, VS_XLTGTYP_S0AS},
  };
  for (const auto& c : cases) EXPECT_EQ(TieLineType(c.in, c.antyp, c.module, c.layer), c.out);
}

// Set-up on an existing trunk group: each line from its default with the group and its own
// channel; no trunk group, code or MSN write.
TEST_F(WizardTest, SetupOnAnExistingTrunkGroupCreatesEachLine) {
  online();
  auto wizard = make_wizard();
  module_type = VS_BGTYP_WT_A4;
  ASSERT_EQ(wizard->AddPort(id_of(40), 1), S_OK);
  host.expect_sheet("Line Setup Wizard", [&](ui::PropertySheet& sheet) {
    EXPECT_EQ(templates(sheet), (std::vector<int>{116, 117, 206, 119}));
    choose(sheet, {0, 1}, 0);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Finish));
  });
  EXPECT_EQ(wizard->DoModal(0), S_OK);
  EXPECT_EQ(writes(), (std::vector<std::string>{"xltg_create", "xltg_create"}));
  const auto lines = lines_of(wizard.get());
  ASSERT_EQ(lines.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(frvbundledlg::SameId(lines[i].bndlid, id_of(101)));
    EXPECT_EQ(lines[i].knr, i + 1);
    EXPECT_TRUE(frvbundledlg::SameId(lines[i].xltgid, id_of(601 + i)));
  }
}

// The second of two creations fails: the first line stays written, the error is shown once,
// and the caller is told of exactly that line.
TEST_F(WizardTest, AFailedSecondLineStillReportsTheFirst) {
  online();
  fail_create_at = 2;
  auto wizard = make_wizard();
  module_type = VS_BGTYP_WT_A4;
  host.expect_sheet("Line Setup Wizard", [&](ui::PropertySheet& sheet) {
    choose(sheet, {0, 2}, 0);
    host.expect_message("", ui::IDOK);
    sheet.press(ui::SheetButton::Finish);
  });
  EXPECT_EQ(wizard->DoModal(0), S_OK);
  const auto lines = lines_of(wizard.get());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(frvbundledlg::SameId(lines[0].xltgid, id_of(601)));
  size_t messages = 0;
  for (const auto& s : host.transcript()) messages += s.kind == "message";
  EXPECT_EQ(messages, 1u);
}

// Cancel writes nothing and answers S_FALSE; GetLines still lists what was collected.
TEST_F(WizardTest, CancelWritesNothing) {
  online();
  auto wizard = make_wizard();
  const vs_id_t ids[] = {id_of(11)};
  ASSERT_EQ(wizard->SetLines(1, ids), S_OK);
  host.expect_sheet("Line Assignment Wizard",
                    [&](ui::PropertySheet& sheet) { ASSERT_TRUE(sheet.press(ui::SheetButton::Cancel)); });
  EXPECT_EQ(wizard->DoModal(0), S_FALSE);
  EXPECT_TRUE(writes().empty());
  EXPECT_EQ(lines_of(wizard.get()).size(), 1u);
}

// SetLines fixes the assignment mode (a later AddPort does not change it) and returns a read
// failure after showing it; the lines read before it stay.
TEST_F(WizardTest, SetLinesReturnsAReadFailure) {
  online();
  auto wizard = make_wizard();
  const vs_id_t ids[] = {id_of(12), id_of(13)};
  host.expect_message("", ui::IDOK);
  EXPECT_EQ(wizard->SetLines(2, ids), E_WRITE);
  ASSERT_EQ(wizard->AddPort(id_of(40), 3), S_OK);
  host.expect_sheet("Line Assignment Wizard", [&](ui::PropertySheet& sheet) {
    EXPECT_EQ(templates(sheet), (std::vector<int>{116, 206, 119}));
    EXPECT_EQ(dynamic_cast<CXltgWizSheet&>(sheet).Data().ports, std::vector<unsigned>{3});
    choose(sheet, {}, 1);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Finish));
  });
  EXPECT_EQ(wizard->DoModal(0), S_OK);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].knr, 2u);
  EXPECT_TRUE(frvbundledlg::SameId(set[0].bndlid, id_of(102)));
  EXPECT_TRUE(created.empty());
}

// Both lines of an S0 port are one row (with "/2" on the modules that show it); an analogue
// module lists each line. A port 0 searches the whole system.
TEST_F(WizardTest, LineRowsFollowTheModuleType) {
  const struct {
    vs_bgtyp_t type;
    std::vector<std::string> numbers;
  } cases[] = {
      {VS_BGTYP_WS_S04, {"1/2", "1/2"}},
      {VS_BGTYP_WX_S08, {"1", "1"}},
      {VS_BGTYP_WT_A4, {"1", "2", "1"}},
  };
  online();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    module_type = c.type;
    filters.clear();
    auto wizard = make_wizard();
    ASSERT_EQ(wizard->AddPort(id_of(40), 1), S_OK);
    ASSERT_EQ(wizard->AddPort(id_of(40), 0), S_OK);
    free_lines = {line(21, 1, 1), line(22, 1, 2), line(23, 2, 1)};
    host.expect_sheet("Line Setup Wizard", [&](ui::PropertySheet& sheet) {
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      ui::ListControl& list = list_of(sheet);
      std::vector<std::string> numbers;
      for (int i = 0; i < list.count(); ++i) numbers.push_back(list.item_text(i, 1));
      // The second search (all unused lines) finds the same lines again.
      EXPECT_EQ(std::vector<std::string>(numbers.begin(), numbers.begin() + long(c.numbers.size())), c.numbers);
      EXPECT_EQ(sheet.wizard_buttons(), unsigned(ui::PSWIZB_BACK));
      ASSERT_TRUE(sheet.press(ui::SheetButton::Cancel));
    });
    EXPECT_EQ(wizard->DoModal(0), S_FALSE);
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].xltgsearch, VS_XLTGSEARCH_AN_UNUSED);
    EXPECT_EQ(filters[0].annr, 1u);
    EXPECT_EQ(filters[1].xltgsearch, VS_XLTGSEARCH_UNUSED);
  }
}

TEST_F(WizardTest, GetLinesOfAFreshWizardIsAnEmptyBlock) {
  auto wizard = make_wizard();
  EXPECT_TRUE(lines_of(wizard.get()).empty());
}

// A new S0-MSN trunk group: created with the newest method, its codes and the new MSN entries
// written with its id, then the group once more; against an old server only the group.
TEST_F(WizardTest, NewMsnTrunkGroupWritesCodesTableAndGroup) {
  const struct {
    int chain;
    std::vector<std::string> writes;
    uint32_t bundle;
  } cases[] = {
      {5, {"bndl_create2", "xltg_create", "belkzinfo_set", "msnziel_create", "bndlinfo2_set"}, 700},
      {4, {"bndl_create", "xltg_create", "belkzinfo_set", "bndlinfo_set"}, 701},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chain);
    online(c.chain);
    msn_bundles.clear();
    WizardData data;
    data.new_antyp = VS_ANTYP_S0MSN;
    data.lines = {stored[0]};
    data.bndl.bndlinfo2.anzbelkz = 2;
    put(data.belkz.belkz.tlnrnr, "81");
    data.msn_table.resize(2);
    data.msn_table[1].msnid = id_of(5);  // already stored: not created again
    frvlineassist::WriteWizardData(data);
    EXPECT_EQ(writes(), c.writes);
    EXPECT_TRUE(frvbundledlg::SameId(data.belkz.bndlid, id_of(c.bundle)));
    EXPECT_TRUE(frvbundledlg::SameId(data.lines[0].bndlid, id_of(c.bundle)));
    EXPECT_EQ(data.bndl.bndlinfo2.anzbelkz, 0u);
    for (const auto& id : msn_bundles) EXPECT_TRUE(frvbundledlg::SameId(id, id_of(c.bundle)));
  }
}

}  // namespace
}  // namespace lineassist_test
