// The macro text format, the macro folder, its sheet and step dialogs as a user works them, over
// a FakeTelvo of interface versions 1, 7 and 13.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "ferovan/folder_interfaces.h"
#include "ferovan/item_menu.h"
#include "folder.h"
#include "frvtools/server_choice.h"
#include "frvtools/sysparams.h"
#include "macro_text.h"
#include "macros.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace macros_test {
namespace {

using namespace frvtools_test;
using namespace frvtools::testing;
using namespace frvmacros;
namespace shell = platform::shell;
namespace ui = platform::ui;
using platform::com::E_FAIL;

// ---- the text format

struct StepCase {
  const char* what;
  std::string step;   // as the step dialog writes it
  std::string code;   // the stored token with its mark
  std::string words;  // its reading with the mark
};

TEST(MacroText, EveryStepKindRoundTripsThroughTheRecordAndTheEditLines) {
  platform::ui::ModuleScope scope(module_resources());
  const StepCase cases[] = {
      {"trunk raise", TrunkStep("12", true), "60  121@", "Raise trunk line access permission   12@"},
      {"trunk lower, no restriction", TrunkStep("TTTT", false), "60TTTT0@", "Lower trunk line access permission TTTT@"},
      {"protection off", ProtectionStep("12", 0), "61  121@", "Call protection   12 off@"},
      {"protection int", ProtectionStep("12", 1), "61  123@", "Call protection int   12 on@"},
      {"protection ext", ProtectionStep("12", 2), "61  120@", "Call protection ext.   12 on@"},
      {"protection both", ProtectionStep("12", 3), "61  122@", "Call protection int+ext   12 on@"},
      {"forward now int, v5", ForwardStep("12", "34", ForwardOption::Internal, 1, 5), "67  12  3451@",
       "Call Forward int   12 ->   34@"},
      {"forward now int, v4", ForwardStep("12", "34", ForwardOption::Internal, 1, 4), "67  12  345@",
       "Forwarding int.   12 ->   34@"},
      {"forward busy ext, long", ForwardStep("12", "01234567890", ForwardOption::External, 3, 5),
       "67  12A   3301234567890@", "Forwarding ext.   12 -> 01234567890@"},
      {"forward time both, long, v4", ForwardStep("12", "0123456", ForwardOption::Both, 2, 4), "67  12A   1 0123456@",
       "Forwarding int+ext   12 -> 0123456@"},
      {"forward busy off", ForwardStep("12", "99", ForwardOption::Off, 3, 5), "67  12    03@",
       "Delete Call Forward if busy   12@"},
      {"forward time both", ForwardStep("12", "34", ForwardOption::Both, 2, 5), "67  12  3412@",
       "Call Forward int+ext after time   12 ->   34@"},
      {"message set", MessageStep("12", true), "80  121@", "Set message   12@"},
      {"message delete", MessageStep("12", false), "80  120@", "Delete message   12@"},
      {"music", MusicStep("12"), "79    12  1@", "Activate music   12@"},
      {"paging alarm", PagingStep("12", 2, "Fire"), "75    12  2        4Fire@",
       "Paging \"Fire\" for subscr.   12 with alarm call@"},
      {"paging normal", PagingStep("12", 1, "Hi"), "75    12  2        1Hi@",
       "Paging \"Hi\" for subscr.   12 with normal call@"},
      {"paging no ring", PagingStep("12", 3, "Hi"), "75    12  2        0Hi@",
       "Paging \"Hi\" for subscr.   12 without call@"},
      {"paging delete", PagingStep("12", 0, "ignored"), "75    12  0        0@", "Delete paging for subscr.   12@"},
      {"hunt include", HuntGroupStep("12", true), "64  121@", "Include in SAS   12@"},
      {"hunt exclude", HuntGroupStep("12", false), "64  122@", "Exclude from SAS   12@"},
      {"sum charge delete", SumChargeStep("12", true), "54       1211@", "Delete sum charge for subscr.   12 with@"},
      {"sum charge keep", SumChargeStep("12", false), "54       1201@",
       "Delete sum charge for subscr.   12 without@"},
      {"wait", WaitStep(600), "600$", "Wait 600 sec.$"},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The page's lines: the step on a line of its own.
    const std::optional<std::string> stored = EditToEGMakroText(c.step + "\r\n", 256);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, c.code);
    EGMakroEntry e;
    ParseEGMakro(e, 3, "Night&" + c.code);
    EXPECT_STREQ(e.szAnzeige, "Night");
    EXPECT_EQ(e.szCode, c.code);
    EXPECT_EQ(e.szText, c.words);
    EXPECT_EQ(EditToEGMakroText(EGMakroTextToEdit(e.szCode), 256), c.code);
    EXPECT_EQ(EGMakroRecordText(e, 256), "Night&" + c.code);
  }
}

TEST(MacroText, RecordsOutsideTheTablesReadAsTheirTokens) {
  platform::ui::ModuleScope scope(module_resources());
  struct Case {
    uint32_t nr;
    const char* text;
    uint32_t event, number;
    const char *head, *code, *words;
  } cases[] = {
      {5, "no mark at all", 0, 5, "", "", ""},
      {999, "A&", 0, 999, "A", "", ""},
      {1000, "CI:53 0   12&5$", 1, 0, "CI:53 0   12", "5$", "Wait 5 sec.$"},
      {1, "99  121@", 0, 1, "", "99  121@", "99  121@"},
      {1, "75    12  2        9x@", 0, 1, "", "75    12  2        9x@", "75    12  2        9x@"},
      {1, "60  12@", 0, 1, "", "60  12@", "60  12@"},          // too short
      {1, "67  12  3453@", 0, 1, "", "67  12  3453@", "Call Forward int if busy   12 ->   34@"},
      {1, "67  12  345@", 0, 1, "", "67  12  345@", "Forwarding int.   12 ->   34@"},
      {1, "67  12  3457@", 0, 1, "", "67  12  3457@", "Forwarding int.   12 ->   34@"},  // variant unknown
      {1, "x@", 0, 1, "", "x@", "x@"},
      {1, "A&B&60  121@tail", 0, 1, "B", "60  121@", "Raise trunk line access permission   12@"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EGMakroEntry e;
    ParseEGMakro(e, c.nr, c.text);
    EXPECT_EQ(e.bEvent, c.event);
    EXPECT_EQ(e.nr, c.number);
    EXPECT_STREQ(e.szAnzeige, c.head);
    EXPECT_STREQ(e.szCode, c.code);
    EXPECT_STREQ(e.szText, c.words);
  }
  // A record field without a terminator is read within its bounds.
  char field[8];
  std::memset(field, '5', sizeof field);
  EGMakroEntry e;
  ParseEGMakro(e, 1, field, sizeof field);
  EXPECT_STREQ(e.szCode, "");
}

TEST(MacroText, TheTextInWordsStopsAtItsLimitWhileTheCodeTakesEveryStep) {
  platform::ui::ModuleScope scope(module_resources());
  std::string waits;
  for (int i = 0; i < 300; ++i) waits += "1$";
  EGMakroEntry e;
  ParseEGMakro(e, 1, waits);
  EXPECT_EQ(std::strlen(e.szCode), 510u) << "every step that fits the code field";
  EXPECT_EQ(std::strlen(e.szText), 213u * std::strlen("Wait 1 sec.$")) << "readings only while below 2560";
}

TEST(MacroText, EditLinesBecomeStoredTextAndTooLongTextIsRefusedNotCut) {
  EXPECT_EQ(EditToEGMakroText("6", 256), "") << "one character gives nothing";
  EXPECT_EQ(EditToEGMakroText("60  121", 256), "60  121@");
  EXPECT_EQ(EditToEGMakroText("5$\r\n60  121\r\n", 256), "5$60  121@");
  EXPECT_EQ(EGMakroTextToEdit("5$60  121@"), "5$\r\n60  121\r\n");
  const std::string fits(254, '1');  // with the appended mark: 255 = L - 1
  EXPECT_EQ(EditToEGMakroText(fits, 256)->size(), 255u);
  EXPECT_FALSE(EditToEGMakroText(fits + "1", 256)) << "256 characters do not fit L = 256";
  EXPECT_FALSE(EditToEGMakroText(std::string(112, '1'), 113));
  EGMakroEntry e;
  PutField(e.szAnzeige, std::string(24, 'D'));
  PutField(e.szCode, std::string(229, '1') + "@");
  EXPECT_EQ(EGMakroRecordText(e, 256)->size(), 255u) << "display, head mark and code fill the record";
  PutField(e.szCode, std::string(230, '1') + "@");
  EXPECT_FALSE(EGMakroRecordText(e, 256)) << "one character more is refused";
}

TEST(MacroText, EventTexts) {
  platform::ui::ModuleScope scope(module_resources());
  EXPECT_EQ(FormatEGMakroEvent("hangs up", "12"), "CI:53 0   12");
  EXPECT_EQ(FormatEGMakroEvent("OCCUPIED", "12"), "CI:53 6   12");
  EXPECT_EQ(FormatEGMakroEvent("door opens", "12"), "door opens");
  struct Case {
    const char *text, *name, *number;
  } cases[] = {{"CI:53 6   12", "occupied", "12"},
               {"CI:53 0 1234", "hangs up", "1234"},
               {"CI:53 7   12", "CI:53 7   12", ""},
               {"CI:53 0   1", "CI:53 0   1", ""},  // 11 characters
               {"door opens", "door opens", ""}};
  for (const Case& c : cases) {
    std::string name, number;
    ParseEGMakroEvent(c.text, name, number);
    EXPECT_EQ(name, c.name) << c.text;
    EXPECT_EQ(number, c.number) << c.text;
  }
}

}  // namespace
}  // namespace macros_test
