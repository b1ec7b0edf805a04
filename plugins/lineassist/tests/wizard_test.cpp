// The line wizard over a fake server: the pages of each mode, what Finish writes in each mode
// and for a new trunk group, a Finish that fails part way, and what the caller reads back.
#include <gtest/gtest.h>

#include "frvtools/enumtexts.h"
#include "frvtools/service_calls.h"
#include "ui/dialog.h"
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
    EXPECT_EQ(templates(sheet), (std::vector<int>{116, 117, 206, 207, 107, 119}));
    choose(sheet, {0, 1}, 0);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Finish));
  });
  EXPECT_EQ(wizard->DoModal(0), S_OK);
  EXPECT_EQ(writes(), (std::vector<std::string>{"xltg_create", "xltg_create"}));
  const auto lines = lines_of(wizard.get());
  ASSERT_EQ(lines.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(frvtools::same_id(lines[i].bndlid, id_of(101)));
    EXPECT_EQ(lines[i].knr, i + 1);
    EXPECT_TRUE(frvtools::same_id(lines[i].xltgid, id_of(601 + i)));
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
  EXPECT_TRUE(frvtools::same_id(lines[0].xltgid, id_of(601)));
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
  host.expect_sheet("Line Assignment Wizard", [&](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.active_page()->text(frvlineassist::IDC_TITLE), "Welcome to the Line Assignment Wizard");
    ASSERT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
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
    EXPECT_EQ(templates(sheet), (std::vector<int>{116, 206, 207, 107, 119}));
    EXPECT_EQ(dynamic_cast<CXltgWizSheet&>(sheet).Data().ports, std::vector<unsigned>{3});
    choose(sheet, {}, 1);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Finish));
  });
  EXPECT_EQ(wizard->DoModal(0), S_OK);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].knr, 2u);
  EXPECT_TRUE(frvtools::same_id(set[0].bndlid, id_of(102)));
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
    EXPECT_TRUE(frvtools::same_id(data.belkz.bndlid, id_of(c.bundle)));
    EXPECT_TRUE(frvtools::same_id(data.lines[0].bndlid, id_of(c.bundle)));
    EXPECT_EQ(data.bndl.bndlinfo2.anzbelkz, 0u);
    for (const auto& id : msn_bundles) EXPECT_TRUE(frvtools::same_id(id, id_of(c.bundle)));
  }
}

// Through intro and line selection (rows `lines`) to the trunk-group page, then a new trunk
// group of the access type shown as `antyp`.
void to_new_group(ui::PropertySheet& sheet, std::vector<int> lines, vs_antyp_t antyp) {
  ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
  ui::ListControl& list = *sheet.active_page()->ctl(234).list;
  list.user_select(lines[0]);
  for (size_t i = 1; i < lines.size(); ++i) list.set_item_state(lines[i], ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
  ui::PropertyPage& page = *sheet.active_page();
  ASSERT_EQ(page.template_id(), frvlineassist::IDD_BNDL_SELECT);
  page.click(frvlineassist::IDC_NEW);
  EXPECT_FALSE(page.is_enabled(234));
  char text[64] = {};
  FrvGetStringFromAntyp(text, sizeof text, antyp);
  page.select(frvlineassist::IDC_NEW_ANTYP, page.ctl(frvlineassist::IDC_NEW_ANTYP).find_string_exact(text));
  sheet.press(ui::SheetButton::Next);
}

// A new trunk group: its properties start from the system's defaults for the derived line
// type, edits survive Back and Next, and Finish creates the group, both lines on it and its
// codes.
TEST_F(WizardTest, NewTrunkGroupKeepsEditsAcrossBackAndWritesThem) {
  online();
  auto wizard = make_wizard();
  host.expect_sheet("Line Setup Wizard", [&](ui::PropertySheet& sheet) {
    to_new_group(sheet, {0, 1}, VS_ANTYP_FV);
    ui::PropertyPage& page = *sheet.active_page();
    ASSERT_EQ(page.template_id(), frvlineassist::IDD_BNDL_INFO);
    EXPECT_EQ(page.text(frvlineassist::IDC_INFO_NUMBER), "7");
    EXPECT_TRUE(page.ctl(frvlineassist::IDC_TIE_NAME).visible);
    EXPECT_FALSE(page.ctl(frvlineassist::IDC_LKZ).visible);
    EXPECT_TRUE(page.ctl(frvlineassist::IDC_LAYER).visible);
    page.type(frvlineassist::IDC_TIE_NAME, "Branch");
    page.click(frvlineassist::IDC_WAHL_FIRST + 5);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Back));
    ASSERT_EQ(sheet.active_page()->template_id(), frvlineassist::IDD_BNDL_SELECT);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    EXPECT_EQ(sheet.active_page()->text(frvlineassist::IDC_TIE_NAME), "Branch");
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    ASSERT_EQ(sheet.active_page()->template_id(), frvlineassist::IDD_COMPLETION);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Finish));
  });
  EXPECT_EQ(wizard->DoModal(0), S_OK);
  // The lines' module type and the access type give the line type; its defaults were read once.
  ASSERT_FALSE(type_queries.empty());
  EXPECT_EQ(type_queries.back().mask, 4u);
  EXPECT_EQ(default_types, (std::vector<vs_xltgtyp_t>{VS_XLTGTYP_S0FV}));
  EXPECT_EQ(writes(), (std::vector<std::string>{"bndl_create2", "xltg_create", "xltg_create", "belkzinfo_set",
                                                "rbelkzinfo_set"}));
  const auto lines = lines_of(wizard.get());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(frvtools::same_id(lines[1].bndlid, id_of(700)));
}

// The access codes are checked when the page is left; a rejected code keeps the page with the
// reason, and a backward-seizure code the group cannot have is refused, not dropped.
TEST_F(WizardTest, PropertiesPageRefusesCodesWithTheReason) {
  const struct {
    const char* name;
    const char* belkz;    // typed access code ("" keeps the default)
    const char* rbelkz;   // typed backward-seizure code ("" keeps the default)
    const char* message;  // the first message shown
    int answer;
  } cases[] = {
      {"code in use", "55", "55", "used already", ui::IDOK},
      {"backward code no access code", "", "0", "has to be a valid access code", ui::IDOK},
      {"backward code foreign to the group", "", "83", "must be the new access code", ui::IDOK},
      {"no digit in an outgoing code", "None", "None", "appears to be invalid", ui::IDNO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    online();
    used_numbers = {"55"};
    access_codes = {"83"};
    auto wizard = make_wizard();
    host.expect_sheet("Line Setup Wizard", [&](ui::PropertySheet& sheet) {
      to_new_group(sheet, {0}, VS_ANTYP_AS);
      ui::PropertyPage& page = *sheet.active_page();
      ASSERT_EQ(page.template_id(), frvlineassist::IDD_BNDL_INFO);
      if (*c.belkz) page.type(frvlineassist::IDC_BELKZ, c.belkz);
      if (*c.rbelkz) page.type(frvlineassist::IDC_RBELKZ, c.rbelkz);
      host.expect_message(c.message, c.answer);
      EXPECT_FALSE(sheet.press(ui::SheetButton::Next));
      EXPECT_EQ(sheet.active_page()->template_id(), frvlineassist::IDD_BNDL_INFO);
      ASSERT_TRUE(sheet.press(ui::SheetButton::Cancel));
    });
    EXPECT_EQ(wizard->DoModal(0), S_FALSE);
    EXPECT_TRUE(writes().empty());
    wizard = nullptr;
    TearDown();
    SetUp();
  }
}

// Incoming-only traffic needs no access code: "None" is chosen, the code and its boxes are
// disabled, and leaving writes no access code.
TEST_F(WizardTest, IncomingOnlyTrafficDropsTheAccessCode) {
  online();
  auto wizard = make_wizard();
  host.expect_sheet("Line Setup Wizard", [&](ui::PropertySheet& sheet) {
    to_new_group(sheet, {0}, VS_ANTYP_AS);
    ui::PropertyPage& page = *sheet.active_page();
    char incoming[64] = {};
    FrvGetStringFromVerkehrsrichtung(incoming, sizeof incoming, VS_VERK_KOM);
    page.select(frvlineassist::IDC_VKR, page.ctl(frvlineassist::IDC_VKR).find_string_exact(incoming));
    EXPECT_EQ(page.text(frvlineassist::IDC_BELKZ), "None");
    EXPECT_FALSE(page.is_enabled(frvlineassist::IDC_BELKZ));
    EXPECT_FALSE(page.is_enabled(frvlineassist::IDC_WAHL_FIRST + 4));
    page.select(frvlineassist::IDC_RBELKZ, 0);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Finish));
  });
  EXPECT_EQ(wizard->DoModal(0), S_OK);
  EXPECT_EQ(writes(), (std::vector<std::string>{"bndl_create2", "xltg_create"}));
}

// A module type whose candidates for the access type are two line types ends the wizard with
// the fatal error; nothing is written.
TEST_F(WizardTest, AnAmbiguousLineTypeEndsTheWizard) {
  online();
  two_types_for = VS_ANTYP_AS;
  auto wizard = make_wizard();
  host.expect_sheet("Line Setup Wizard", [&](ui::PropertySheet& sheet) {
    host.expect_message("xltgtyplist.size != 1", ui::IDOK);
    to_new_group(sheet, {0}, VS_ANTYP_AS);
  });
  EXPECT_EQ(wizard->DoModal(0), S_FALSE);
  EXPECT_TRUE(writes().empty());
}

vs_msnziel_t msn(const char* number, bool is_default = false) {
  vs_msnziel_t e{};
  std::memcpy(e.msn.msn, number, std::strlen(number));
  e.def_msn = is_default ? vs_bool_true : vs_bool_false;
  return e;
}

std::vector<int> defaults(const std::vector<vs_msnziel_t>& table) {
  std::vector<int> out;
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].def_msn == vs_bool_true) out.push_back(static_cast<int>(i));
  return out;
}

// However entries come in, at most one is the default MSN.
TEST(MsnTable, TheDefaultEntryStaysUnique) {
  using namespace frvlineassist;
  std::vector<vs_msnziel_t> table;
  AppendMsnEntry(table, msn("1", true));
  AppendMsnEntry(table, msn("2"));
  EXPECT_EQ(defaults(table), std::vector<int>{0});
  AppendMsnEntry(table, msn("3", true));
  EXPECT_EQ(defaults(table), std::vector<int>{2});
  ReplaceMsnEntry(table, msn("2", true), 1);
  EXPECT_EQ(defaults(table), std::vector<int>{1});
  ReplaceMsnEntry(table, msn("9", true), 7);  // past the end: nothing changes
  EXPECT_EQ(defaults(table), std::vector<int>{1});
  SetDefaultMsn(table, 0, true);
  EXPECT_EQ(defaults(table), std::vector<int>{0});
  SetDefaultMsn(table, 0, false);
  EXPECT_TRUE(defaults(table).empty());
  EXPECT_EQ(table.size(), 3u);
}

// A new S0-MSN trunk group: the MSN table page comes before the properties page, its entries
// are checked in the entry dialog (a duplicate refused), a ticked box moves the default, and
// Finish writes the table on the new group after its lines.
TEST_F(WizardTest, MsnTablePageBuildsTheTableOfANewMsnGroup) {
  online();
  auto wizard = make_wizard();
  host.expect_sheet("Line Setup Wizard", [&](ui::PropertySheet& sheet) {
    to_new_group(sheet, {0}, VS_ANTYP_S0MSN);
    ui::PropertyPage& page = *sheet.active_page();
    ASSERT_EQ(page.template_id(), frvlineassist::IDD_MSN_TABLE);
    auto add = [&](const char* number, const char* internal, bool is_default, const char* refusal) {
      host.expect_dialog(frvlineassist::IDD_MSN_ENTRY, [&](ui::Dialog& d) {
        EXPECT_FALSE(d.is_enabled(ui::IDOK));
        d.type(frvlineassist::IDC_ENTRY_MSN, number);
        d.type(frvlineassist::IDC_ENTRY_INTERNAL, internal);
        if (is_default) d.click(frvlineassist::IDC_ENTRY_DEFAULT);
        if (*refusal) {
          host.expect_message(refusal, ui::IDOK);
          d.click(ui::IDOK);
          EXPECT_FALSE(d.ended());
          d.click(ui::IDCANCEL);
        } else {
          d.click(ui::IDOK);
        }
      });
      page.click(frvlineassist::IDC_MSN_ADD);
    };
    add("55x51", "1a0", true, "");  // only the digits are taken
    add("5552", "11", true, "");
    add("5551", "12", false, "already in the MSN table");
    check_flags = 0x02;
    add("5553", "99", false, "valid internal destination");
    ui::ListControl& list = *page.ctl(frvlineassist::IDC_MSN_LIST).list;
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.row(0).texts, (std::vector<std::string>{"5551", "10"}));
    EXPECT_FALSE(list.checked(0));
    EXPECT_TRUE(list.checked(1));
    list.click_check(0);
    EXPECT_TRUE(list.checked(0));
    EXPECT_FALSE(list.checked(1));
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    ui::PropertyPage& info = *sheet.active_page();
    ASSERT_EQ(info.template_id(), frvlineassist::IDD_BNDL_INFO);
    // Without DDI the number field of an MSN group stays empty and disabled.
    EXPECT_TRUE(info.is_enabled(frvlineassist::IDC_DDI));
    EXPECT_FALSE(info.is_enabled(frvlineassist::IDC_RNR));
    info.click(frvlineassist::IDC_DDI);
    EXPECT_TRUE(info.is_enabled(frvlineassist::IDC_RNR));
    ASSERT_TRUE(sheet.press(ui::SheetButton::Back));
    EXPECT_EQ(sheet.active_page()->template_id(), frvlineassist::IDD_MSN_TABLE);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    ASSERT_EQ(sheet.active_page()->template_id(), frvlineassist::IDD_COMPLETION);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Back));
    EXPECT_EQ(sheet.active_page()->template_id(), frvlineassist::IDD_BNDL_INFO);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Finish));
  });
  EXPECT_EQ(wizard->DoModal(0), S_OK);
  EXPECT_EQ(writes(), (std::vector<std::string>{"bndl_create2", "xltg_create", "belkzinfo_set", "rbelkzinfo_set",
                                                "msnziel_create", "msnziel_create", "bndlinfo2_set"}));
  ASSERT_EQ(msn_bundles.size(), 2u);
  EXPECT_TRUE(frvtools::same_id(msn_bundles[0], id_of(700)));
}

}  // namespace
}  // namespace lineassist_test
