// The macro text format, the macro folder, its sheet and step dialogs as a user works them, over
// a FakeTelvo of interface versions 1, 7 and 13.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "macros_fixture.h"
#include "ferovan/folder_interfaces.h"
#include "ferovan/item_menu.h"
#include "ferovan/tagged_item.h"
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
#include "platform/shell/idlist.h"
#include "platform/shell/notify.h"
#include "ui/dialog.h"
#include "ui/property_sheet.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace macros_test {
namespace {


// ---- the text format

struct StepCase {
  const char* what;
  std::string step;   // as the step dialog writes it
  std::string code;   // the stored token with its mark
  std::string words;  // its reading with the mark
};

// Takes each step through the whole chain: the dialog's line, the stored token, its reading in
// words, back to an edit line and into a full record. A new kind of step belongs in this table.
TEST(MacroText, EveryStepKindRoundTripsThroughTheRecordAndTheEditLines) {
  // The words come from the module's resources. These tests have no fixture to load them, so each
  // brings its own scope.
  platform::ui::ModuleScope scope(module_resources());
  // Subscribers are right-aligned in four places: "60", "  12" and "1" give "60  121". A
  // forwarding ends in its kind and, from version 5 on, in when it applies, 1 now, 2 after time, 3
  // if busy: "67  12  34" plus "5" plus "1". Below 5 that last digit is missing. The long
  // destinations here follow an "A" and the option digits and are not padded, as in "67  12A   33"
  // plus "01234567890".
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
    // The line end after the step must not produce an empty second step, and the step gets its
    // mark '@' here unless it is a wait, which ends in '$'.
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, c.code);
    EGMakroEntry e;
    // Number 3 makes it a terminal macro, so the part before '&' is read as display text and not
    // as an event.
    ParseEGMakro(e, 3, "Night&" + c.code);
    EXPECT_STREQ(e.szAnzeige, "Night");
    EXPECT_EQ(e.szCode, c.code);
    // The reading keeps the step's mark, so that the words can be split into lines just as the
    // code can.
    EXPECT_EQ(e.szText, c.words);
    // The way back through the edit field must give the same token, or OK on an unchanged sheet
    // would alter the macro.
    EXPECT_EQ(EditToEGMakroText(EGMakroTextToEdit(e.szCode), 256), c.code);
    EXPECT_EQ(EGMakroRecordText(e, 256), "Night&" + c.code);
  }
}

TEST(MacroText, RecordsOutsideTheTablesReadAsTheirTokens) {
  platform::ui::ModuleScope scope(module_resources());
  // Where the boundaries lie: 999 is the last terminal number and 1000 the first event macro,
  // shown as 0. Text behind the last mark is dropped, so "no mark at all" has no code and "tail"
  // disappears. With two '&' the head is the part just before the last one, "B". A token that fits
  // no table, or is too short like "60  12@", stands for itself in the words.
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
    // One field holds the head of both sorts, the display text of a terminal macro and the event
    // text of an event macro.
    EXPECT_STREQ(e.szAnzeige, c.head);
    EXPECT_STREQ(e.szCode, c.code);
    EXPECT_STREQ(e.szText, c.words);
  }
  // A record field without a terminator is read within its bounds.
  char field[8];
  // Eight digits without a mark make no complete step, so the code has to be empty; a step could
  // only come from bytes behind the field.
  std::memset(field, '5', sizeof field);
  EGMakroEntry e;
  ParseEGMakro(e, 1, field, sizeof field);
  EXPECT_STREQ(e.szCode, "");
}

// The two limits are independent: 510 characters are 255 steps of "1$", while the words stop
// earlier. Each reading has 12 characters, so 213 of them make 2556, and one more would give 2568,
// beyond 2560.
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
  // An empty text is still an answer; nothing at all is returned for a text that is too long, so
  // callers can tell the two apart.
  EXPECT_EQ(EditToEGMakroText("6", 256), "") << "one character gives nothing";
  EXPECT_EQ(EditToEGMakroText("60  121", 256), "60  121@");
  EXPECT_EQ(EditToEGMakroText("5$\r\n60  121\r\n", 256), "5$60  121@");
  // Going to the edit field each step gets a line of its own with a line end, '@' is taken off and
  // '$' stays.
  EXPECT_EQ(EGMakroTextToEdit("5$60  121@"), "5$\r\n60  121\r\n");
  // The limit counts the terminator: 254 digits and the added '@' are 255 characters, the most
  // that 256 can hold.
  const std::string fits(254, '1');  // with the appended mark: 255 = L - 1
  EXPECT_EQ(EditToEGMakroText(fits, 256)->size(), 255u);
  EXPECT_FALSE(EditToEGMakroText(fits + "1", 256)) << "256 characters do not fit L = 256";
  // 112 digits and the mark make 113, which leaves no room for the terminator in a field of 113.
  EXPECT_FALSE(EditToEGMakroText(std::string(112, '1'), 113));
  EGMakroEntry e;
  // The whole record counts here: 24 for the display text, 1 for '&' and 230 for the code are 255.
  // With a code of 231 it would be 256.
  PutField(e.szAnzeige, std::string(24, 'D'));
  PutField(e.szCode, std::string(229, '1') + "@");
  EXPECT_EQ(EGMakroRecordText(e, 256)->size(), 255u) << "display, head mark and code fill the record";
  PutField(e.szCode, std::string(230, '1') + "@");
  EXPECT_FALSE(EGMakroRecordText(e, 256)) << "one character more is refused";
}

TEST(MacroText, EventTexts) {
  platform::ui::ModuleScope scope(module_resources());
  // An event text has 12 characters: "CI:53 ", the digit of the event, a blank and the subscriber
  // right-aligned in four places.
  EXPECT_EQ(FormatEGMakroEvent("hangs up", "12"), "CI:53 0   12");
  // The name is matched without regard to case.
  EXPECT_EQ(FormatEGMakroEvent("OCCUPIED", "12"), "CI:53 6   12");
  // An unknown name is taken as free event text, and the subscriber is left out of it.
  EXPECT_EQ(FormatEGMakroEvent("door opens", "12"), "door opens");
  // The reverse direction is strict: an unknown event digit such as 7, or a text of 11 characters,
  // comes back whole as the name with an empty number.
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

// ---- the folder and its sheet over a fake system

TEST_F(MacroTest, EachRecordFamilyListsTerminalAndEventMacros) {
  const std::string label(24, 'L');
  // Each version stands for one record family: 1 for appmakro, 7 for appmakro2 and 13 for
  // appmakro3.
  for (int version : {1, 7, 13}) {
    SCOPED_TRACE(version);
    // 999 and 1000 lie on either side of the boundary between terminal and event macros, so rows
    // 999, 0 and 1 are expected.
    macros = {Macro(999, "Night&5$60  121@", label), Macro(1000, "CI:53 0   12&80  121@"), Macro(1001, "door&x@")};
    online(version);
    // Macros are not folders, so asking for folders alone gives an empty list and must not cost a
    // call to the server.
    EXPECT_TRUE(Numbers(shell::SHCONTF_FOLDERS).empty());
    EXPECT_EQ(calls("appmakro2list_get") + calls("appmakro3list_get") + calls("appmakrolist_get"), 0u)
        << "no read without non-folders";
    // Rows keep the order in which the server sent the records; sorting is left to CompareIDs.
    EXPECT_EQ(Numbers(), (std::vector<uint32_t>{999, 0, 1}));
    EXPECT_EQ(calls(version >= 13 ? "appmakro3list_get" : version >= 7 ? "appmakro2list_get" : "appmakrolist_get"), 1u);
    EXPECT_EQ(Cell(999, 0), "999");
    EXPECT_EQ(Cell(999, 1), "Night");
    EXPECT_EQ(Cell(999, 2), "");
    EXPECT_EQ(Cell(999, 3), "Wait 5 sec.$Raise trunk line access permission   12@");
    EXPECT_EQ(Cell(999, 4), "5$60  121@");
    EXPECT_EQ(Cell(0, 1), "");
    EXPECT_EQ(Cell(0, 2), "12 hangs up");
    EXPECT_EQ(Cell(1, 2), "door") << "a free event text stands alone";
    // The records of the two older families have no label field, so the label given above must not
    // turn up for them.
    EXPECT_STREQ(CurrentMacroContainer().entry(999).szBezeichnung, version >= 13 ? label.c_str() : "");
  }
  // A text longer than the list's buffer ends in "...".
  ComPtr<Ferovan::IFrvShellFolder2> view;
  folder->QueryInterface(Ferovan::IFrvShellFolder2::iid, view.put_void());
  shell::LPITEMIDLIST item = MakeMacroItem(999);
  char text[12] = {};
  Ferovan::LVITEMA cell{};
  cell.mask = Ferovan::LVIF_TEXT;
  cell.iSubItem = 3;
  cell.pszText = text;
  // Twelve places hold eight characters of the text, three dots and the terminator: "Wait 5 s" and
  // "...".
  cell.cchTextMax = sizeof text;
  EXPECT_EQ(view->GetListViewItem(item, &cell, 0), S_OK);
  EXPECT_STREQ(text, "Wait 5 s...");
  shell::free_list(item);
}

TEST_F(MacroTest, EachFamilyCreatesSetsAndDeletesThroughItsOwnMethods) {
  struct Case {
    int version;
    const char *create, *set, *erase;
  } cases[] = {{1, "appmakro_create", "appmakro_set", "appmakro_delete"},
               {7, "appmakro2_create", "appmakro2_set", "appmakro2_delete"},
               {13, "appmakro3_create", "appmakro3_set", "appmakro3_delete"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // With no records left over from the previous version, the new macro is offered number 0,
    // which the calls below rely on.
    macros.clear();
    online(c.version);
    Numbers();
    host.expect_sheet("New macros", [&](ui::PropertySheet& sheet) {
      sheet.page(0).type(IDC_DISPLAY, "Night");
      sheet.page(0).type(IDC_CODE, "60  121");
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    EXPECT_EQ(Invoke({}, ID_EGMAKROS_NEW), S_OK);
    host.expect_sheet("Macro for terminals and events", [&](ui::PropertySheet& sheet) {
      sheet.page(0).type(IDC_DISPLAY, "Day");
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    // Addresses the macro by its row number, so the new row must be in the folder without another
    // enumeration.
    EXPECT_EQ(Invoke({0}, ID_EGMAKROS_PROPERTIES), S_OK);
    EXPECT_EQ(Text(0), "Day&60  121@");
    host.expect_message("'Day'", ui::IDYES);
    EXPECT_EQ(Invoke({0}, ID_EGMAKROS_DELETE), S_OK);
    EXPECT_TRUE(macros.empty());
    // One call each for create, set and delete, so nothing may go through another family's methods
    // or be sent twice.
    EXPECT_EQ(calls(c.create) + calls(c.set) + calls(c.erase), 3u);
  }
}

// The folder's views are told of each macro created, changed and deleted, so its row appears,
// changes and goes without a refresh.
TEST_F(MacroTest, TheViewsAreToldOfEachCreatedChangedAndDeletedMacro) {
  online(7);
  Numbers();
  std::vector<std::pair<int32_t, uint32_t>> events;
  const uint32_t cookie = shell::add_change_listener([&](int32_t event, uint32_t, const void* item, const void*) {
    // The listener is given a full path from the desktop. The loop steps on until the terminator,
    // whose size is 0, and leaves `last` at the final item, which is the macro.
    auto* last = static_cast<shell::LPCITEMIDLIST>(item);
    for (auto* next = last; next && shell::item_cb(next); next = shell::next_item(next)) last = next;
    events.emplace_back(event, last ? MacroNumber(last).value_or(0xFFFF) : 0xFFFF);
  });
  host.expect_sheet("New macros", [&](ui::PropertySheet& sheet) {
    sheet.page(0).type(IDC_CODE, "60  121");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(Invoke({}, ID_EGMAKROS_NEW), S_OK);
  host.expect_sheet("Macro for terminals and events", [&](ui::PropertySheet& sheet) {
    sheet.page(0).type(IDC_DISPLAY, "Day");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(Invoke({0}, ID_EGMAKROS_PROPERTIES), S_OK);
  host.expect_message("'Day'", ui::IDYES);
  EXPECT_EQ(Invoke({0}, ID_EGMAKROS_DELETE), S_OK);
  // Must happen before the test ends, because the listener writes to the local `events`.
  shell::remove_change_listener(cookie);
  // Exactly these three in this order: a change is reported as an update and not as a second
  // creation. The 0 is the number of the macro concerned.
  const std::vector<std::pair<int32_t, uint32_t>> told = {{static_cast<int32_t>(shell::SHCNE_CREATE), 0},
                                                          {static_cast<int32_t>(shell::SHCNE_UPDATEITEM), 0},
                                                          {static_cast<int32_t>(shell::SHCNE_DELETE), 0}};
  EXPECT_EQ(events, told);
}

TEST_F(MacroTest, SortOrderAndForeignItems) {
  // Stored out of order on purpose, so that a comparison by position would give other results than
  // one by number or text.
  macros = {Macro(3, "B&x@"), Macro(1001, "CI:53 6   12&x@"), Macro(2, "A&y@")};
  online(7);
  Numbers();
  shell::LPITEMIDLIST a = MakeMacroItem(2), b = MakeMacroItem(3), e = MakeMacroItem(1);
  // The foreign item carries 2, the number of an existing macro, but another tag, so the tag has
  // to be checked and not just the number. 77 has the right tag but no record.
  shell::LPITEMIDLIST foreign = Ferovan::MakeTaggedItem("egx", 2u), gone = MakeMacroItem(77);
  EXPECT_EQ(folder->CompareIDs(0, a, b), shell::make_compare_result(-1));
  // The event macro comes after the terminal macro in the display column and before it in the
  // event column; the kind is compared ahead of the text.
  EXPECT_EQ(folder->CompareIDs(1, e, a), shell::make_compare_result(1)) << "terminal macros first by display";
  EXPECT_EQ(folder->CompareIDs(2, e, a), shell::make_compare_result(-1)) << "event macros first by event";
  // The steps "y@" and "x@" are in no table and read as themselves, so 2 comes after 3 although
  // its number and display text are smaller.
  EXPECT_EQ(folder->CompareIDs(3, a, b), shell::make_compare_result(1)) << "by text in words";
  EXPECT_EQ(folder->CompareIDs(0, a, foreign), E_FAIL);
  EXPECT_EQ(folder->CompareIDs(0, a, gone), E_FAIL);
  // Columns run from 0 to 4.
  EXPECT_EQ(folder->CompareIDs(5, a, b), platform::com::E_INVALIDARG);
  for (auto* p : {a, b, e, foreign, gone}) shell::free_list(p);
}

// A terminal macro and an event macro of one number: the first record is the row, and a change
// of it is read back as that record, not as the event's.
TEST_F(MacroTest, ANumberUsedTwiceIsOneRowOfItsFirstRecord) {
  // 1005 less 1000 is 5 as well, so both records claim the same row.
  macros = {Macro(5, "A&60  121@"), Macro(1005, "CI:53 0   12&61  121@")};
  online(13);
  EXPECT_EQ(Numbers(), std::vector<uint32_t>{5});
  EXPECT_EQ(Cell(5, 1), "A");
  host.expect_sheet("Macro for terminals and events", [&](ui::PropertySheet& sheet) {
    sheet.page(0).type(IDC_DISPLAY, "B");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(Invoke({5}, ID_EGMAKROS_PROPERTIES), S_OK);
  EXPECT_EQ(Cell(5, 1), "B");
  // The event column stays empty, which shows that the changed row was not filled from record 1005
  // when it was read back.
  EXPECT_EQ(Cell(5, 2), "");
}

// Each column sorts by its own text, within the terminal and within the event macros.
TEST_F(MacroTest, EachColumnSortsByItsText) {
  macros = {Macro(2, "A&61  121@"), Macro(3, "B&60  121@"), Macro(1001, "CI:53 0   12&x@"),
            Macro(1004, "CI:53 0   34&x@")};
  online(7);
  Numbers();
  // Each line gives a column, two row numbers and the expected sign. Several pairs are there in
  // both directions, so that a comparison which always answers the same sign fails. Column 2
  // compares "12 hangs up" with "34 hangs up".
  const struct {
    unsigned column;
    uint32_t a, b;
    int order;
  } cases[] = {{0, 3, 2, 1}, {1, 2, 3, -1}, {1, 3, 2, 1}, {2, 1, 4, -1}, {2, 4, 1, 1}, {4, 2, 3, 1}, {4, 3, 2, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.column << ": " << c.a << " " << c.b);
    shell::LPITEMIDLIST a = MakeMacroItem(c.a), b = MakeMacroItem(c.b);
    EXPECT_EQ(folder->CompareIDs(c.column, a, b), shell::make_compare_result(c.order));
    shell::free_list(a);
    shell::free_list(b);
  }
}

// A text that fills the list's buffer exactly is shown whole; one character more ends in "...".
TEST_F(MacroTest, OnlyATextLongerThanTheBufferIsCut) {
  macros = {Macro(4, "Night&60  121@")};
  online(7);
  Numbers();
  ComPtr<Ferovan::IFrvShellFolder2> view;
  folder->QueryInterface(Ferovan::IFrvShellFolder2::iid, view.put_void());
  // The size includes the terminator: "Night" needs 6. With 5 there is room for one letter and
  // three dots, and 12 shows that spare room changes nothing.
  for (auto [size, shown] : {std::pair{6, "Night"}, std::pair{5, "N..."}, std::pair{12, "Night"}}) {
    SCOPED_TRACE(size);
    shell::LPITEMIDLIST item = MakeMacroItem(4);
    char text[12] = {};
    Ferovan::LVITEMA cell{};
    cell.mask = Ferovan::LVIF_TEXT;
    cell.iSubItem = 1;
    cell.pszText = text;
    cell.cchTextMax = size;
    EXPECT_EQ(view->GetListViewItem(item, &cell, 0), S_OK);
    EXPECT_STREQ(text, shown);
    shell::free_list(item);
  }
}

// The sheet's heading names a terminal macro by its display text, else by its number, and an
// event macro by its number.
TEST_F(MacroTest, TheHeadingNamesTheMacro) {
  // Macro 5 has an empty display text and therefore falls back to its number; 1006 is the event
  // macro shown as 6.
  macros = {Macro(4, "Night&60  121@"), Macro(5, "&60  121@"), Macro(1006, "CI:53 0   12&60  121@")};
  online(7);
  Numbers();
  for (auto [number, heading] : {std::pair{4u, "Terminal macro \"Night\""}, std::pair{5u, "Terminal macro 5"},
                                 std::pair{6u, "Event makro no. 6"}}) {
    SCOPED_TRACE(number);
    // `heading` is captured by an initializer because a structured binding cannot be captured
    // directly before C++20.
    host.expect_sheet("Macro for terminals and events", [&, heading = heading](ui::PropertySheet& sheet) {
      EXPECT_EQ(sheet.page(0).text(IDC_HEADER), heading);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
    });
    EXPECT_EQ(Invoke({number}, ID_EGMAKROS_PROPERTIES), S_OK);
  }
}

// A new macro's number runs from 0 to one below the system's maximum.
TEST_F(MacroTest, ANewNumberAtTheMaximumIsRefusedAndOneBelowIsTaken) {
  max_macros = 50;
  online(7);
  Numbers();
  host.expect_sheet("New macros", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    page.type(IDC_CODE, "60  121");
    page.type(IDC_NUMBER, "50");
    // The message appears while OK is being pressed, so it has to be expected before the press.
    host.expect_message("from 0 to 49", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    page.type(IDC_NUMBER, "49");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(Invoke({}, ID_EGMAKROS_NEW), S_OK);
  EXPECT_EQ(Text(49), "60  121@");
}

TEST_F(MacroTest, OkOnAnUnchangedMacroWritesTheSameRecord) {
  // The records mix forms that are easy to damage: a wait with its own mark, a long forwarding
  // with inner blanks and a paging text.
  macros = {Macro(4, "Night&5$60  121@67  12A   3301234567890@75    12  2        4Fire@"), Macro(1002, "CI:53 6   12&79    12  1@")};
  online(7);
  Numbers();
  const std::vector<vs_appmakro3_t> before = macros;
  for (uint32_t n : {4u, 2u}) {
    host.expect_sheet("Macro for terminals and events", [&](ui::PropertySheet& sheet) {
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    EXPECT_EQ(Invoke({n}, ID_EGMAKROS_PROPERTIES), S_OK);
  }
  EXPECT_EQ(calls("appmakro2_set"), 2u) << "a stored macro is written even when unchanged";
  ASSERT_EQ(macros.size(), before.size());
  // Compares whole records, so a leftover character behind a terminator or a changed label would
  // be noticed too.
  EXPECT_EQ(std::memcmp(macros.data(), before.data(), sizeof(vs_appmakro3_t) * before.size()), 0);
}

TEST_F(MacroTest, AFailedWriteKeepsTheSheetOpenAndTheRowItsText) {
  macros = {Macro(4, "Night&60  121@")};
  online(7);
  Numbers();
  // The server refuses from here on, after the folder has read the records.
  fail_set = true;
  host.expect_sheet("Macro for terminals and events", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    page.type(IDC_DISPLAY, "Day");
    // The empty text leaves the wording of the error open.
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    EXPECT_TRUE(page.modified());
    // Looked at while the sheet is still open: the failed write must not have reached the row
    // behind it.
    EXPECT_EQ(Cell(4, 1), "Night") << "the cache changes only after the system took the macro";
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(Invoke({4}, ID_EGMAKROS_PROPERTIES), S_OK);
  EXPECT_EQ(Text(4), "Night&60  121@");
  EXPECT_EQ(Cell(4, 1), "Night");
  // The same change succeeds once the server takes it, so the failure has left nothing behind that
  // blocks the macro.
  fail_set = false;
  host.expect_sheet("Macro for terminals and events", [&](ui::PropertySheet& sheet) {
    sheet.page(0).type(IDC_DISPLAY, "Day");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(Invoke({4}, ID_EGMAKROS_PROPERTIES), S_OK);
  EXPECT_EQ(Text(4), "Day&60  121@");
  EXPECT_EQ(Cell(4, 1), "Day");
}

TEST_F(MacroTest, ANewMacroTakesTheFirstFreeNumberAndTheEventItsText) {
  // Numbers 0 to 5 are taken, so 6 is the first free one and 3 a sure collision.
  for (uint32_t n = 0; n < 6; ++n) macros.push_back(Macro(n, "x@"));
  online(7);
  Numbers();
  host.expect_sheet("New macros", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(IDC_NUMBER), "6");
    page.type(IDC_NUMBER, "3");
    page.type(IDC_CODE, "60  121");
    host.expect_message("already exists", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    page.type(IDC_NUMBER, "6");
    page.click(IDC_EVENT);
    EXPECT_FALSE(page.is_enabled(IDC_DISPLAY)) << "an event macro has its event text in its place";
    page.select(IDC_EVENT_NAME, page.ctl(IDC_EVENT_NAME).find_string("hangs up"));
    // With a known event selected and no subscriber, the event text would be incomplete, so saving
    // stops before the server is called.
    host.expect_message("empty", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok)) << "a known event needs its subscriber";
    page.type(IDC_EVENT_NUMBER, "12");
    EXPECT_EQ(page.text(IDC_EVENT_TEXT), "CI:53 0   12");
    // Starts from the record's 256: 8 for "60  121@" with its mark, 13 for the 12 characters of
    // the event text and '&', 1 for the terminator. That leaves 234.
    EXPECT_EQ(page.text(IDC_FREE), std::to_string(256 - 8 - 13 - 1));
    // Apply creates the macro and turns the open sheet into one for an existing macro, so the OK
    // below has to use set; a second create would be refused as a duplicate.
    EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
    EXPECT_FALSE(page.is_enabled(IDC_NUMBER)) << "the created macro keeps its number";
    page.type(IDC_CODE, "60  120");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(Invoke({}, ID_EGMAKROS_NEW), S_OK);
  // The event tick moves the macro to 1000 + 6 in the store, while its row keeps showing 6.
  EXPECT_EQ(Text(1006), "CI:53 0   12&60  120@") << "created by Apply, changed by OK";
  EXPECT_EQ(calls("appmakro2_create"), 1u);
  EXPECT_EQ(CurrentMacroContainer().numbers().back(), 6u);
  EXPECT_EQ(Cell(6, 2), "12 hangs up");
}

TEST_F(MacroTest, TextsThatDoNotFitTheRecordAreRefused) {
  online(4);  // records of 113 characters
  Numbers();
  host.expect_sheet("New macros", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_FALSE(page.is_enabled(IDC_EVENT)) << "no event macros below 5";
    EXPECT_TRUE(page.is_enabled(IDC_STEP_PAGING));
    EXPECT_FALSE(page.is_enabled(IDC_STEP_FORWARD_BUSY));
    EXPECT_FALSE(page.is_enabled(IDC_STEP_FORWARD_TIME));
    EXPECT_FALSE(page.ctl(IDC_LABEL).visible) << "no label below 13";
    page.type(IDC_DISPLAY, std::string(24, 'D'));
    // 113 less the terminator, 24 characters of display text and '&' leaves 87.
    EXPECT_EQ(page.text(IDC_FREE), "87");
    page.type(IDC_CODE, std::string(80, '1'));
    // The mark still to be added counts as well: 80 digits and '@' take 81 of the 87. With 90
    // digits it is 91, hence -4 below.
    EXPECT_EQ(page.text(IDC_FREE), "6");
    page.type(IDC_CODE, std::string(90, '1'));
    EXPECT_EQ(page.text(IDC_FREE), "-4");
    host.expect_message("more characters than the system stores", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok)) << "a negative free count is refused";
    page.type(IDC_DISPLAY, "");
    page.type(IDC_CODE, std::string(120, '1'));
    // Without display text there is no '&' either, so 112 places are left for 120 digits and the
    // mark, 9 too many. Before this the code alone would have fitted and the whole record did not;
    // now the code alone is too long, and the message is a different one.
    host.expect_message("9 characters too long", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok)) << "a long function is refused, never cut";
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(Invoke({}, ID_EGMAKROS_NEW), S_OK);
  EXPECT_EQ(calls("appmakro_create"), 0u);
}

TEST_F(MacroTest, ACreateTheSystemRefusesIsShownAndTheSheetStaysOpen) {
  for (uint32_t n = 0; n < 200; ++n) macros.push_back(Macro(n, "x@"));
  // The sheet now lets number 200 pass, so the refusal has to come from the server: Create takes
  // nothing whose remainder by 1000 is 200 or more.
  max_macros = 300;  // the system answers more than its routine takes
  online(7);
  Numbers();
  host.expect_sheet("New macros", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(IDC_NUMBER), "200");
    page.type(IDC_CODE, "60  121");
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_TRUE(page.modified());
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(Invoke({}, ID_EGMAKROS_NEW), S_OK);
  EXPECT_EQ(macros.size(), 200u);
  // The new macro may enter the container only after the server has accepted it.
  EXPECT_EQ(CurrentMacroContainer().numbers().size(), 200u) << "nothing cached that the system refused";
}

TEST_F(MacroTest, TheNumberFieldTakesTheDigitsOfTheMaximumAndEmptyLinesGo) {
  // The highest number is one below the maximum: 99 has two digits for 100, while 100 already has
  // three for 101.
  for (auto [maximum, digits] : {std::pair{100u, 2u}, std::pair{101u, 3u}}) {
    max_macros = maximum;
    online(7);
    Numbers();
    host.expect_sheet("New macros", [&, digits = digits](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      EXPECT_EQ(page.ctl(IDC_NUMBER).limit, digits);
      // The field tidies its text as soon as it is typed and not only on saving, so the text read
      // back is already without the empty lines.
      page.type(IDC_CODE, "\r\n\r\n60  121\r\n\r\n61  121");
      EXPECT_EQ(page.text(IDC_CODE), "60  121\r\n61  121") << "empty lines at the start and between steps go";
      EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
    });
    EXPECT_EQ(Invoke({}, ID_EGMAKROS_NEW), S_OK);
  }
}

TEST_F(MacroTest, TheLabelIsOfferedWhenTheServerAnswersTheLabelledRecords) {
  macros = {Macro(4, "Night&60  121@", "Old")};
  // The label depends on what the server can answer and not on the version number, which alone
  // would hide it here.
  online(10, true);  // a release-10 system whose server has the later records
  Numbers();
  host.expect_sheet("Macro for terminals and events", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_TRUE(page.ctl(IDC_LABEL).visible);
    EXPECT_EQ(page.text(IDC_LABEL), "Old");
    page.type(IDC_LABEL, "New");
    EXPECT_TRUE(sheet.apply_enabled()) << "a label alone is a change";
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(Invoke({4}, ID_EGMAKROS_PROPERTIES), S_OK);
  // Writing has to use the labelled family too; a set through appmakro2 would leave the old label
  // in place.
  EXPECT_EQ(calls("appmakro3_set"), 1u);
  EXPECT_STREQ(Find(4)->bezeichnung.bezeichnung, "New");
}

TEST_F(MacroTest, ALabelTheSystemDropsIsSaid) {
  macros = {Macro(4, "Night&60  121@")};
  // The server accepts the record but clears its label, as Set does with this switch off. The
  // write succeeds all the same.
  keep_labels = false;
  online(13);
  Numbers();
  host.expect_sheet("Macro for terminals and events", [&](ui::PropertySheet& sheet) {
    sheet.page(0).type(IDC_LABEL, "Night switch");
    // A notice and no refusal: the macro itself is stored, so OK still closes the sheet.
    host.expect_message("did not keep its label", ui::IDOK);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(Invoke({4}, ID_EGMAKROS_PROPERTIES), S_OK);
  EXPECT_EQ(calls("appmakro3_set"), 1u);
  EXPECT_STREQ(CurrentMacroContainer().entry(4).szBezeichnung, "") << "the cache holds what the system kept";
}

TEST_F(MacroTest, MenusOfferNewOnlyWithRoomAndPropertiesForOneMacro) {
  macros = {Macro(0, "A&x@"), Macro(1, "B&x@")};
  // Two macros and a maximum of two leave no free number.
  max_macros = 2;
  online(7);
  Numbers();
  const unsigned first = 1;
  auto grayed = [&](const std::vector<uint32_t>& items, unsigned command) {
    ui::Menu menu;
    EXPECT_TRUE(platform::com::SUCCEEDED(Menu(items)->QueryContextMenu(menu, 0, first, 100, 0)));
    // QueryContextMenu numbers its entries from `first`, so an entry is found by its command's
    // distance from the menu base added to that.
    const ui::MenuItem* m = menu.find(first + command - Ferovan::kMenuCommandBase);
    // A missing entry counts as grayed; for New on a selected macro the test accepts either.
    return m ? m->grayed : true;
  };
  EXPECT_TRUE(grayed({}, ID_EGMAKROS_NEW)) << "a full system offers no New";
  EXPECT_TRUE(grayed({0}, ID_EGMAKROS_NEW));
  EXPECT_FALSE(grayed({0}, ID_EGMAKROS_PROPERTIES));
  EXPECT_TRUE(grayed({0, 1}, ID_EGMAKROS_PROPERTIES));
  auto bold = [&](const std::vector<uint32_t>& items) {
    ui::Menu menu;
    EXPECT_TRUE(platform::com::SUCCEEDED(Menu(items)->QueryContextMenu(menu, 0, first, 100, 0)));
    return menu.default_item();
  };
  EXPECT_EQ(bold({0}), first + ID_EGMAKROS_PROPERTIES - Ferovan::kMenuCommandBase);
  // With several macros selected Properties is grayed, so it must not be what a double click runs
  // either.
  EXPECT_EQ(bold({0, 1}), std::nullopt) << "no default for two macros";
  EXPECT_FALSE(grayed({0, 1}, ID_EGMAKROS_DELETE));
  host.expect_sheet("Macro for terminals and events", [&](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page(0).text(IDC_DISPLAY), "A") << "the first selected macro";
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  // The verb works even though the menu entry is grayed for two macros, and then opens the sheet
  // of the first one.
  EXPECT_EQ(Invoke({0, 1}, 0, "properties"), S_OK);
  // "open" is not a verb of this menu and is refused without showing anything.
  EXPECT_EQ(Invoke({0}, 0, "open"), platform::com::E_INVALIDARG);
}

TEST_F(MacroTest, DeletingStopsAtTheFirstFailure) {
  macros = {Macro(1, "A&x@"), Macro(2, "B&x@"), Macro(3, "C&x@")};
  online(13);
  Numbers();
  host.expect_message("the 3 marked macros", ui::IDNO);
  // Answering No reaches no delete call, so the server's counter is still 0 and fail_delete_at = 2
  // below means the second macro of the next round.
  EXPECT_EQ(Invoke({1, 2, 3}, ID_EGMAKROS_DELETE), platform::com::S_FALSE);
  EXPECT_EQ(macros.size(), 3u);
  fail_delete_at = 2;
  host.expect_message("the 3 marked macros", ui::IDYES);
  // The question is followed by the error message for the macro that failed.
  host.expect_message("", ui::IDOK);
  EXPECT_EQ(Invoke({1, 2, 3}, ID_EGMAKROS_DELETE), E_FAIL);
  EXPECT_EQ(macros.size(), 2u);
  // Macro 1 is gone, 2 failed and 3 was not tried. The order shows how the container removes an
  // entry: the last one moves into the gap, so its numbers do not stay sorted.
  EXPECT_EQ(CurrentMacroContainer().numbers(), (std::vector<uint32_t>{3, 2}));
  // A single macro is named by number and display text and not counted. This is the third delete
  // call, so it is let through.
  host.expect_message("macro 2: 'B'", ui::IDYES);
  EXPECT_EQ(Invoke({2}, ID_EGMAKROS_DELETE), S_OK);
  EXPECT_EQ(Text(2), "<none>");
}

TEST_F(MacroTest, StepDialogsInsertTheirStepsAtTheCaret) {
  online(7);
  Numbers();
  host.expect_sheet("New macros", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    // The typed text ends in a line break, which puts the caret on an empty line where the first
    // step goes in.
    page.type(IDC_CODE, "5$\r\n");
    // Queued before the button is clicked, because the click returns only when the dialog has
    // closed.
    host.expect_dialog(IDD_FORWARD, [](ui::Dialog& d) {
      EXPECT_EQ(d.title(), "Insert macro Call Forward if busy");
      EXPECT_FALSE(d.is_enabled(IDC_DESTINATION)) << "Off takes no destination";
      // Picks the external option, which enables the destination; the step read back below says
      // "Forwarding ext.".
      d.click(183);
      d.type(IDC_SUBSCRIBER, "12");
      d.type(IDC_DESTINATION, "01234567890");
      d.click(1);
    });
    page.click(IDC_STEP_FORWARD_BUSY);
    host.expect_dialog(IDD_TIMER, [](ui::Dialog& d) {
      d.type(IDC_SECONDS, "601");
      // Control 1 is OK and 2 is Cancel, as in the standard dialog numbers.
      d.click(1);
      EXPECT_FALSE(d.ended()) << "601 seconds are refused";
      d.type(IDC_SECONDS, "600");
      d.click(1);
    });
    // Expected after the dialog but before the click, as the refusal of 601 appears while the
    // dialog is open.
    host.expect_message("from 1 to 600", ui::IDOK);
    page.click(IDC_STEP_TIMER);
    host.expect_dialog(IDD_TRUNK, [](ui::Dialog& d) {
      // The value was typed in the forwarding dialog and has outlived the timer dialog in between,
      // which asks for no subscriber.
      EXPECT_EQ(d.text(IDC_SUBSCRIBER), "12") << "the subscriber is remembered";
      d.click(IDC_ANY);
      // "No restriction" writes four T in place of a subscriber, so the step keeps its width:
      // "60TTTT1".
      EXPECT_EQ(d.text(IDC_SUBSCRIBER), "TTTT");
      d.click(173);
      d.click(1);
    });
    page.click(IDC_STEP_TRUNK);
    // The steps stand in the order in which the dialogs were used, so each insertion has to leave
    // the caret behind its step.
    EXPECT_EQ(EditToEGMakroText(page.text(IDC_CODE), 256), "5$67  12A   3301234567890@600$60TTTT1@");
    EXPECT_EQ(page.text(IDC_WORDS), "Wait 5 sec.$\r\nForwarding ext.   12 -> 01234567890\r\nWait 600 sec.$\r\n"
                                    "Raise trunk line access permission TTTT\r\n");
    page.click(IDC_EVENT);
    host.expect_dialog(IDD_MESSAGE, [](ui::Dialog& d) {
      EXPECT_FALSE(d.is_enabled(IDC_ANY)) << "no restriction is not offered for an event macro";
      // The tick was set in the trunk dialog just before; for an event macro it has to be off and
      // not merely disabled, or the step would still get TTTT.
      EXPECT_EQ(d.check_state(IDC_ANY), 0);
      d.click(2);
    });
    page.click(IDC_STEP_MESSAGE);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(Invoke({}, ID_EGMAKROS_NEW), S_OK);
}

// A step dialog inserts nothing that makes no step: no seconds, a forwarding without its
// destination, a paging text left empty; "no restriction" switched off again clears the
// subscriber; from interface version 3 on a terminal macro may name no subscriber.
TEST_F(MacroTest, StepDialogsInsertNothingThatMakesNoStep) {
  for (int version : {3, 7}) {
    SCOPED_TRACE(version);
    online(version);
    Numbers();
    host.expect_sheet("New macros", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      host.expect_dialog(IDD_TRUNK, [](ui::Dialog& d) {
        EXPECT_TRUE(d.is_enabled(IDC_ANY));
        d.click(IDC_ANY);
        // The second click switches the option off again, and the TTTT must go with it instead of
        // staying behind as a subscriber.
        d.click(IDC_ANY);
        EXPECT_EQ(d.text(IDC_SUBSCRIBER), "");
        d.click(ui::IDCANCEL);
      });
      page.click(IDC_STEP_TRUNK);
      // For version 3 the availability of "no restriction" is all that is tested. The return
      // leaves the sheet's handler, and the loop goes on with version 7.
      if (version < 7) {
        EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
        return;
      }
      host.expect_dialog(IDD_TIMER, [](ui::Dialog& d) {
        d.type(IDC_SECONDS, "0");
        d.click(ui::IDOK);
        EXPECT_FALSE(d.ended()) << "0 seconds are refused";
        // 0 and 601 are refused, while 1 and 600 are accepted in this test and the one before, so
        // both ends of the range are covered.
        d.type(IDC_SECONDS, "1");
        d.click(ui::IDOK);
      });
      host.expect_message("from 1 to 600", ui::IDOK);
      page.click(IDC_STEP_TIMER);
      EXPECT_EQ(EditToEGMakroText(page.text(IDC_CODE), 256), "1$");
      host.expect_dialog(IDD_FORWARD, [](ui::Dialog& d) {
        d.click(183);
        d.type(IDC_SUBSCRIBER, "12");
        // OK with a subscriber but no destination closes the dialog and gives no step.
        d.click(ui::IDOK);
      });
      page.click(IDC_STEP_FORWARD);
      host.expect_dialog(IDD_PAGING, [](ui::Dialog& d) {
        d.click(218);
        EXPECT_FALSE(d.is_enabled(IDC_PAGING_TEXT)) << "the first kind takes no text";
        // Switching from the kind that deletes a paging to one that sends it makes the text
        // necessary; it is left empty here on purpose.
        d.click(216);
        EXPECT_TRUE(d.is_enabled(IDC_PAGING_TEXT));
        d.type(IDC_SUBSCRIBER, "12");
        d.click(ui::IDOK);
      });
      page.click(IDC_STEP_PAGING);
      // Still just the wait inserted earlier: the two incomplete dialogs have not added so much as
      // an empty line or a mark.
      EXPECT_EQ(EditToEGMakroText(page.text(IDC_CODE), 256), "1$") << "no step without its destination or text";
      EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
    });
    EXPECT_EQ(Invoke({}, ID_EGMAKROS_NEW), S_OK);
  }
}

}  // namespace
}  // namespace macros_test
