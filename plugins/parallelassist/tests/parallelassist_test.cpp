// The parallel-terminal wizard over a fake server: the candidate filter and order, the reason
// lines of the parallel check, each page's refusals by message, the writes of Finish in the three
// modes and the welcome-page setting.
#include <gtest/gtest.h>

#include <set>

#include "parallelassist.h"
#include "parallelassist_fixture.h"
#include "platform/registry/registry.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"

namespace parallelassist_test {
namespace {

using namespace frvparallelassist;
using com::ComPtr;
using Log = std::vector<std::string>;
namespace reg = platform::registry;
const std::string kSettings = std::string(reg::kRoot) + "\\Parallelassistent";

class Wizard : public WizardTest {
 protected:
  void run(uint32_t mode, std::vector<uint32_t> ids = {}) {
    ComPtr<Ferovan::IFrvparallelassist> w;
    ASSERT_EQ(CParEgWizard::create(nullptr, Ferovan::IFrvparallelassist::iid, w.put_void()), S_OK);
    EXPECT_EQ(w->RunWizard(0, static_cast<uint32_t>(ids.size()), ids.empty() ? nullptr : ids.data(), mode), S_OK);
    EXPECT_EQ(open_sessions(), 0);
  }
  static void no_intro() {
    reg::store().create_key(reg::Hive::CurrentUser, kSettings);
    reg::store().set_value(reg::Hive::CurrentUser, kSettings, "DontShowIntroAgain", reg::Value::dword(1));
  }
  static ui::ListControl& rows(ui::PropertySheet& sheet) { return *sheet.active_page()->ctl(IDC_LIST).list; }
  static std::vector<std::string> numbers(ui::PropertySheet& sheet) {
    std::vector<std::string> out;
    for (int i = 0; i < rows(sheet).count(); ++i) out.push_back(rows(sheet).item_text(i, 0));
    return out;
  }
  static void mark(ui::PropertySheet& sheet, std::vector<int> which) {
    for (int i = 0; i < rows(sheet).count(); ++i) rows(sheet).set_item_state(i, 0, ui::LVIS_SELECTED);
    for (int i : which) rows(sheet).set_item_state(i, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  }
};

// Which numbering-plan entries are candidates, for a new set and for adding.
TEST(Candidates, FilterByGroupTypeAndHardware) {
  struct Case {
    unsigned group, parid, type, hw;
    bool fresh, candidate;
  } cases[] = {
      {1, 0, 7, 30, true, false},  {1, 0, 7, 30, false, true}, {1, 3, 7, 30, true, true},
      {2, 0, 6, 0, true, true},    {2, 0, 2, 0, true, false},  {2, 0, 7, 13, false, false},
      {2, 0, 7, 19, true, false},  {5, 0, 7, 30, false, false}, {2, 0, 8, 30, false, false},
      {4, 0, 41, 30, true, true},
  };
  for (const Case& c : cases) {
    vs_rnpinfo_t e{};
    e.ziffbewertgrp = static_cast<vs_ziffbewertgrp_t>(c.group);
    e.parid = c.parid;
    e.type = static_cast<vs_rnptype_t>(c.type);
    e.infostruct.ktel = static_cast<vs_egtyphw_t>(c.hw);
    EXPECT_EQ(PassesFilter(e, c.fresh) && KeptAsCandidate(e), c.candidate)
        << c.group << " " << c.parid << " " << c.type << " " << c.hw << " " << c.fresh;
  }
}

// The reason lines of the parallel check: the header once, then one line per code with the
// terminal's number; an unknown code adds nothing.
TEST(Reasons, OneLinePerCode) {
  struct Case {
    unsigned code;
    const char* line;
  } cases[] = {
      {0x200, "- the terminal 12 cannot be connected in parallel with an QZ2x\n\n"},
      {0x400, "- the terminal 12 cannot be connected in parallel with an QZ5x\n\n"},
      {0x800, "- the terminal 12 cannot be connected in parallel with a VTel\n\n"},
      {0x1000, "- the master terminal has an unsuitable hardware type\n\n"},
      {0x2000, "- the terminal 12 has an unsuitable hardware type\n\n"},
      {0x20000, "- the terminal 12 cannot be connected in parallel with an QZ3x\n\n"},
      {0x40000, "- the terminal 12 cannot be connected in parallel with a SIP user account\n\n"},
      {0x8, ""},
  };
  platform::ui::ModuleScope scope(module_resources());
  const std::string header = "The parallel connection cannot be configured, as:" + std::string(29, ' ') + "\n\n";
  for (const Case& c : cases) {
    std::string text;
    AppendReason(text, "12", c.code);
    EXPECT_EQ(text, header + c.line) << c.code;
    AppendReason(text, "13", 0x2000);
    EXPECT_EQ(text.rfind(header, 0), 0u);
    EXPECT_EQ(text.find(header, 1), std::string::npos);
  }
}

// An index without a candidate is left out; one given twice is taken once.
TEST(Selection, UnknownAndRepeatedIndicesAreLeftOut) {
  std::vector<ParEgEntry> candidates(3);
  for (uint32_t i = 0; i < 3; ++i) candidates[i].index = i * 2;  // 0, 2, 4
  std::vector<uint32_t> got;
  for (const ParEgEntry& e : SelectByIndices(candidates, {4, 1, 0, 4})) got.push_back(e.index);
  EXPECT_EQ(got, (std::vector<uint32_t>{4, 0}));
}

// A new set: the welcome page writes its setting; candidates highest number first; fewer than two
// marked refused with 120; no number chosen refused with 119; a number in use refused with 122;
// keeping A's number writes only the other terminal, with A's number.
TEST_F(Wizard, NewSetGivesTheMarkedTerminalsOneNumber) {
  terminal(1, "9", "Nine");
  terminal(2, "12", "Twelve");
  terminal(3, "105", "Hundred");
  host.expect_sheet("New parallel connection", [this](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.wizard_buttons(), ui::PSWIZB_NEXT);
    sheet.active_page()->click(IDC_DONT_SHOW);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Next));
    EXPECT_EQ(numbers(sheet), (std::vector<std::string>{"105", "12", "9"}));
    mark(sheet, {0});
    host.expect_message("Please select at least 2 terminals", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Next));
    mark(sheet, {0, 1});
    EXPECT_TRUE(sheet.press(ui::SheetButton::Next));
    EXPECT_EQ(numbers(sheet), (std::vector<std::string>{"105", "12"}));
    host.expect_message("Please select a call number", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Next));
    rows(sheet).user_select(1);
    ui::PropertyPage& page = *sheet.active_page();
    EXPECT_EQ(page.text(IDC_NUMBER), "12");
    page.type(IDC_NUMBER, "9");
    host.expect_message("The specified call number is not free.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Next));
    page.type(IDC_NUMBER, "12");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Next));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Finish));
  });
  run(0);
  EXPECT_EQ(asked, std::vector<uint32_t>{3});
  EXPECT_EQ(log, Log{"3 12"});
  EXPECT_EQ(str(terminals[3].clip.tlnrnr), "12");
  EXPECT_EQ(reg::get_dword(reg::Hive::CurrentUser, kSettings, "DontShowIntroAgain"), 1u);
}

// The parallel check: two refusals in one message in list order, nothing written; a question that
// fails after a refusal names its own terminal and refuses Finish too.
TEST_F(Wizard, FinishIsRefusedWithTheReasonsOfEveryTerminal) {
  no_intro();
  terminal(1, "30", "Master");
  terminal(2, "20", "B");
  terminal(3, "10", "C");
  struct Case {
    std::map<uint32_t, unsigned> refusals;
    std::vector<const char*> lines;
  } cases[] = {
      {{{2, 0x200}, {3, 0x2000}}, {"terminal 20 cannot be connected in parallel with an QZ2x", "terminal 10 has an unsuitable"}},
      {{{2, 0x200}, {3, ~0u}}, {"terminal 20 cannot", "the terminal 10 could not be checked"}},
  };
  for (const Case& c : cases) {
    refusals = c.refusals;
    log.clear();
    host.expect_sheet("New parallel connection", [&](ui::PropertySheet& sheet) {
      EXPECT_EQ(sheet.wizard_buttons(), ui::PSWIZB_NEXT);
      mark(sheet, {0, 1, 2});
      EXPECT_TRUE(sheet.press(ui::SheetButton::Next));
      rows(sheet).user_select(0);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Next));
      if (c.refusals.at(3) == ~0u) host.expect_message("", ui::IDOK);  // the failed question itself
      host.expect_message("The parallel connection cannot be configured", ui::IDOK);
      EXPECT_FALSE(sheet.press(ui::SheetButton::Finish));
      const std::string& text = host.transcript().back().text;
      size_t at = 0;
      for (const char* line : c.lines) {
        at = text.find(line, at);
        EXPECT_NE(at, std::string::npos) << line << " in " << text;
      }
      EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
    });
    run(0);
    EXPECT_TRUE(log.empty());
  }
}

// Adding: the master's set and other sets are not offered; the room left bounds the choice; the
// marked terminal gets the master's number.
TEST_F(Wizard, AddGivesTheMastersNumberWithinTheRoomLeft) {
  no_intro();
  params[VS_SYSPARAM_MAX_PAREG] = 4;
  terminal(1, "30", "Master", 1, static_cast<vs_rnptype_t>(7), 30, 1);
  terminal(2, "30", "Second", 1, static_cast<vs_rnptype_t>(7), 30, 1);
  terminal(3, "40", "Other set", 2, static_cast<vs_rnptype_t>(7), 30, 1);
  terminal(4, "21", "Free A", 0, static_cast<vs_rnptype_t>(7), 30, 1);
  terminal(5, "22", "Free B", 0);
  terminal(6, "23", "Free C", 0);
  host.expect_sheet("Parallel connection: add subscriber(s)", [this](ui::PropertySheet& sheet) {
    EXPECT_EQ(numbers(sheet), (std::vector<std::string>{"23", "22", "21"}));
    host.expect_message("Please select at least 1 terminals", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Next));
    mark(sheet, {0, 1, 2});
    host.expect_message("Please select no more than 2 terminals", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Next));
    mark(sheet, {2});
    EXPECT_TRUE(sheet.press(ui::SheetButton::Next));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Finish));
  });
  run(2, {1});
  EXPECT_EQ(log, Log{"4 30"});
}

// A master that cannot be read: the wizard still shows, but Finish is refused and nothing is
// written with an unknown number.
TEST_F(Wizard, AddWithAnUnreadableMasterRefusesFinish) {
  no_intro();
  terminal(4, "21", "Free A");
  host.expect_message("", ui::IDOK);  // the failed read
  host.expect_sheet("Parallel connection: add subscriber(s)", [this](ui::PropertySheet& sheet) {
    mark(sheet, {0});
    EXPECT_TRUE(sheet.press(ui::SheetButton::Next));
    host.expect_message("could not be read", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Finish));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  run(2, {99});
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(asked.empty());
}

// Removing: each row needs a free number not in the list (122, 134); a row left with its number
// refuses Next (135); Finish writes the new numbers, and the terminal not passed in is untouched.
TEST_F(Wizard, RemoveGivesEachTerminalANumberOfItsOwn) {
  no_intro();
  terminal(1, "30", "A", 1);
  terminal(2, "30", "B", 0);
  terminal(3, "30", "C", 1);
  host.expect_sheet("Parallel connection: remove subscriber(s)", [this](ui::PropertySheet& sheet) {
    ui::ListControl& l = rows(sheet);
    ASSERT_EQ(l.count(), 2);
    EXPECT_EQ(l.item_text(0, 0), "30");
    EXPECT_EQ(l.item_text(0, 1), "/\x01");
    EXPECT_EQ(l.item_text(1, 1), "/");
    host.expect_message("The specified call number is not free.", ui::IDOK);
    EXPECT_FALSE(l.end_label_edit(0, std::string("30")));
    EXPECT_TRUE(l.end_label_edit(0, std::string("51")));
    host.expect_message("already being used", ui::IDOK);
    EXPECT_FALSE(l.end_label_edit(1, std::string("51")));
    host.expect_message("The call number 30 was not changed.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Next));
    EXPECT_TRUE(l.end_label_edit(1, std::string("52")));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Next));
    EXPECT_TRUE(log.empty());
    // A refused write is shown and keeps the page; Finish again writes every terminal.
    fail_write = 1;
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Finish));
    fail_write = 0;
    EXPECT_TRUE(sheet.press(ui::SheetButton::Finish));
  });
  run(1, {1, 2});
  EXPECT_EQ(log, (Log{"1 51", "1 51", "2 52"}));
  EXPECT_EQ(str(terminals[2].clip.tlnrnr), "52");
  EXPECT_EQ(str(terminals[3].rnr.tlnrnr), "30");
}

}  // namespace
}  // namespace parallelassist_test
