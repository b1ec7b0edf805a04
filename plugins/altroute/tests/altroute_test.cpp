// The alternate-route folder, its item menu and the alternate-route dialog over a fake server
// that keeps traffic areas, their numbers (version-6 records) and their rules.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "altroute_fixture.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/folder_interfaces.h"
#include "frvtools/options.h"
#include "frvtools/record_text.h"
#include "frvtools/server_choice.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/folder_rows.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "record_values.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"

namespace altroute_test {
namespace {

namespace shell = platform::shell;

// ---- texts and rules without a sheet

TEST(RouteText, TheListShowsNameCodeAndNumberOrTheKind) {
  // Replace joins code and number directly ("0" and "49" give "049"), while Append puts "a " in
  // front, so an empty code leaves "a 49". The Mobile case is a Release rule on purpose: its name
  // must hide the word "release".
  struct Case {
    const char* name;
    std::optional<vs_arsruleinfo_t> rule;
    std::string text;
  } cases[] = {
      {"no rule", std::nullopt, ""},
      {"a name wins whatever the kind", rule(1, 1, VS_ARSRULEMODIART_RELEASE, "0", "49", "Mobile"), "Mobile"},
      {"unnamed Replace", rule(1, 1, VS_ARSRULEMODIART_AUSTAUSCH, "0", "49"), "049"},
      {"unnamed Append without a code", rule(1, 1, VS_ARSRULEMODIART_ANFUEGEN, "", "49"), "a 49"},
      {"transparent", rule(1, 1, VS_ARSRULEMODIART_TRANSPARENT), "transparent"},
      {"release", rule(1, 1, VS_ARSRULEMODIART_RELEASE, "0", "49"), "release"},
      {"kind 0", rule(1, 1, VS_ARSRULEMODIART_NONE), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pointer goes into the optional held by the case, so the case without a rule passes null
    // and must give an empty text.
    EXPECT_EQ(frvaltroute::RouteText(c.rule ? &*c.rule : nullptr), c.text);
  }
}

// The last three arguments of row() are firm masks for internal, tie line and trunk, with firm 1
// in bit 0. A conflict needs a common bit within one source: internal 0b0011 meets the stored
// internal 0b0010 in firm 2 and so names row 2, while row 1, marked only for trunk, is passed
// over.
TEST(AreaRows, AConflictNeedsTheSameNumberCodeAndAMarkedSourceOfTheSameFirm) {
  frvaltroutedlg::Rows rows = {{1, row("49", "0", 0, 0, 0b0001)}, {2, row("49", "0", 0b0010, 0, 0)}};
  struct Case {
    const char* name;
    Row added;
    // The expected value is the key of the row in the way, not its position; nullopt means the
    // line can be added as it is.
    std::optional<frvaltroutedlg::RowKey> conflict;
  } cases[] = {
      {"internal firm 1 beside trunk firm 1", row("49", "0", 0b0001, 0, 0), std::nullopt},
      {"internal firms 1 and 2 meet internal firm 2", row("49", "0", 0b0011, 0, 0), 2},
      {"trunk firm 1 again", row("49", "0", 0, 0, 0b0001), 1},
      {"another access code", row("49", "9", 0, 0, 0b0001), std::nullopt},
      {"another number", row("491", "0", 0, 0, 0b0001), std::nullopt},
      {"tie line is no source of either", row("49", "0", 0, 0b1111, 0), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(frvaltroutedlg::FindConflict(rows, c.added), c.conflict);
  }
}

TEST(AreaRows, RecordsSplitIntoLinesThatMarkTheSameFirmsForEverySource) {
  // Internal for firms 1 and 2, trunk for firm 1: two lines.
  const auto lines = frvaltroutedlg::SplitRecord(row("49", "0", 0b0011, 0, 0b0001));
  // A line has one set of firms for all its marked sources. Internal 0b0011 and trunk 0b0001
  // differ, so they cannot share a line. The assertion also guards the two index accesses below.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(frvaltroutedlg::SameRow(lines[0], row("49", "0", 0b0011, 0, 0)));
  EXPECT_TRUE(frvaltroutedlg::SameRow(lines[1], row("49", "0", 0, 0, 0b0001)));
  // All three sources for the same firms: one line, unchanged.
  EXPECT_EQ(frvaltroutedlg::SplitRecord(row("49", "0", 0b0101, 0b0101, 0b0101)).size(), 1u);
  // The version-4 record and back: the flags of each firm and the last number id.
  vs_arsarearnrinfo_t old{};
  // The old record holds one number id, one flag per source and one per firm; the row holds an id
  // for each firm within each source. So id 7 with the trunk flag and firm index 2 must land in
  // the trunk array at index 2 and leave the internal array at 0.
  old.arearnrid = id_of(7);
  old.areaziffbewamt = vs_bool_true;
  old.areafirmarr[2] = vs_bool_true;
  const Row r = frvaltroutedlg::RowOfRecord(old);
  EXPECT_EQ(number_of(r.areaziffbewamt[2]), 7u);
  EXPECT_EQ(number_of(r.areaziffbewintern[2]), 0u);
  const vs_arsarearnrinfo_t back = frvaltroutedlg::ToAreaNumberRecord(r);
  // Comparing whole records also catches a field that the round trip fills although it was zero
  // before; the value-initialised record makes the untouched bytes predictable.
  EXPECT_EQ(std::memcmp(&back, &old, sizeof old), 0);
}

TEST(AreaRows, DialCharactersAndAccessCodes) {
  // The result is the first character that may not be dialled, or 0 when there is none, so it can
  // go straight into the message to the user.
  EXPECT_EQ(frvaltroutedlg::FindInvalidDialChar("0171*#"), 0);
  EXPECT_EQ(frvaltroutedlg::FindInvalidDialChar("01,71"), ',');
  EXPECT_EQ(frvaltroutedlg::FindInvalidDialChar("0a"), 'a');
  // The list text carries a description behind the code. The code ends at the first blank and
  // after four characters at the latest, so "801234 (x)" gives "8012".
  EXPECT_EQ(frvaltroutedlg::AccessCodeOfText("0      (ISDN)"), "0");
  EXPECT_EQ(frvaltroutedlg::AccessCodeOfText("801234 (x)"), "8012");
  EXPECT_EQ(frvaltroutedlg::AccessCodeOfText(" "), "");
}

// ---- the sheet and the folder over the fake server

int index_of(ui::PropertyPage& page, int id, const std::string& text) {
  // A missing text is reported but the negative index is still returned, because the ASSERT macros
  // of GoogleTest cannot be used in a function that returns a value.
  const int i = page.ctl(id).find_string_exact(text);
  EXPECT_GE(i, 0) << text;
  return i;
}

TEST_F(AltRouteTest, ANewAreaGetsItsIdFromTheFirstNumberAndItsRulesAreWrittenWithTheSystemsIds) {
  online(10);
  codes = {code("0", VS_XLTGTYP_S0AS), code("A1", VS_XLTGTYP_S0AS), code("9", VS_XLTGTYP_S0AS)};
  // The script is only registered here and runs while DoModal shows the sheet. A failed ASSERT
  // inside it leaves the lambda alone, not the test, so the checks after DoModal still run.
  host.expect_sheet("ARS Properties dialogue", [](ui::PropertySheet& sheet) {
    ui::PropertyPage& area = sheet.page(0);
    EXPECT_FALSE(area.is_enabled(frvaltroutedlg::IDC_AREA_NUMBER));  // no name yet
    area.type(frvaltroutedlg::IDC_AREA_NAME, "Mobile");
    EXPECT_TRUE(area.is_enabled(frvaltroutedlg::IDC_AREA_NUMBER));
    // Codes starting with a letter are not offered; "0" is chosen at start.
    EXPECT_EQ(area.ctl(frvaltroutedlg::IDC_AREA_ACCESS).find_string("A1"), -1);
    EXPECT_EQ(frvaltroutedlg::AccessCodeOfText(area.text(frvaltroutedlg::IDC_AREA_ACCESS)), "0");
    area.type(frvaltroutedlg::IDC_AREA_NUMBER, "0171");
    // The line has to be in the list before the page changes, since the area page refuses to be
    // left with an empty list.
    area.click(frvaltroutedlg::IDC_ADD);
    ASSERT_TRUE(sheet.select_page(1));
    ui::PropertyPage& route = sheet.page(1);
    route.select(frvaltroutedlg::IDC_KIND[0], index_of(route, frvaltroutedlg::IDC_KIND[0], "Replace"));
    // This is a search by prefix. The trailing blank ends the code, so a longer code that merely
    // starts with 0 is not taken by mistake.
    const int access = route.ctl(frvaltroutedlg::IDC_ACCESS[0]).find_string("0 ");
    ASSERT_GE(access, 0);
    route.select(frvaltroutedlg::IDC_ACCESS[0], access);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(dialog()->DoModal(0), S_OK);
  ASSERT_EQ(areas.size(), 1u);
  // The id is assigned while the area is being stored, so the test reads it from the server's map
  // instead of expecting a fixed value.
  const uint32_t id = areas.begin()->first;
  EXPECT_EQ(frvtools::record_text(areas[id].lcrareaname.tlnname), "Mobile");
  ASSERT_EQ(numbers[id].size(), 1u);
  EXPECT_EQ(frvtools::record_text(numbers[id][0].arearnr.tbedialnr), "0171");
  EXPECT_EQ(rules[id][0].rulemodiart, VS_ARSRULEMODIART_AUSTAUSCH);
  EXPECT_EQ(frvtools::record_text(rules[id][0].rulebelkz.tlnrnr), "0");
  EXPECT_EQ(rules[id][1].rulemodiart, VS_ARSRULEMODIART_TRANSPARENT);
  // One call is enough for the whole area: only route 1 was changed on the page, and the second
  // rule stays transparent without being written.
  EXPECT_EQ(calls("arsrule_set"), 1u);
}

// Below version 9 the lists offer kinds 1-4: a stored "insert selection" shows no selection,
// and leaving the page untouched keeps the rule as stored.
TEST_F(AltRouteTest, AStoredKindThatIsNotOfferedIsKeptWhenThePageIsLeftUntouched) {
  online(8);
  codes = {code("0", VS_XLTGTYP_S0AS)};
  add_area(5, "Abroad", {row("00", "0", 1, 1, 1)});
  rules[5] = {rule(51, 1, VS_ARSRULEMODIART_EINFUEGEN, "7", "49"), rule(52, 2, VS_ARSRULEMODIART_RELEASE),
              rule(53, 3, VS_ARSRULEMODIART_TRANSPARENT)};
  host.expect_sheet("ARS Properties dialogue", [](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(1));
    // -1 means that nothing is selected. The page must not take this for a choice by the user, or
    // OK would overwrite the stored kind.
    EXPECT_EQ(sheet.page(1).cur_sel(frvaltroutedlg::IDC_KIND[0]), -1);
    EXPECT_EQ(sheet.page(1).ctl(frvaltroutedlg::IDC_KIND[0]).items.size(), 4u);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(dialog(5)->DoModal(0), S_OK);
  EXPECT_EQ(rules[5][0].rulemodiart, VS_ARSRULEMODIART_EINFUEGEN);
  EXPECT_EQ(frvtools::record_text(rules[5][0].rulebelkz.tlnrnr), "7");
  EXPECT_EQ(frvtools::record_text(rules[5][0].rulernr.tbedialnr), "49");
  EXPECT_EQ(calls("arsrule_set"), 0u);
  EXPECT_EQ(calls("arsarearnr2_delete") + calls("arsarearnr2_create"), 0u);
}

// More than 255 lines in one sheet: every line keeps a key of its own, so OK without a change
// writes nothing.
TEST_F(AltRouteTest, ManyNumbersKeepTheirOwnRowsAndOkWithoutChangeWritesNothing) {
  online(10);
  std::vector<Row> many;
  // The numbers 1000 to 1299 all differ, so no two lines conflict. With a key of one byte, the
  // lines at 0 and 256 would fall on the same row.
  for (int i = 0; i < 300; ++i) many.push_back(row(std::to_string(1000 + i).c_str(), "0", 1, 0, 0));
  add_area(5, "Many", many);
  host.expect_sheet("ARS Properties dialogue", [](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page(0).ctl(frvaltroutedlg::IDC_LIST).list->count(), 300);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(dialog(5)->DoModal(0), S_OK);
  EXPECT_EQ(numbers[5].size(), 300u);
  EXPECT_EQ(calls("arsarearnr2_delete") + calls("arsarearnr2_create") + calls("arsrule_set"), 0u);
}

TEST_F(AltRouteTest, AnEmptyNumberListIsRefusedAndNothingOfItIsWritten) {
  online(10);
  add_area(5, "Two", {row("1", "0", 1, 0, 0), row("2", "0", 1, 0, 0)});
  host.expect_sheet("ARS Properties dialogue", [this](ui::PropertySheet& sheet) {
    ui::PropertyPage& area = sheet.page(0);
    ui::ListControl& list = *area.ctl(frvaltroutedlg::IDC_LIST).list;
    // Both lines are selected first, so a single Remove empties the list.
    list.set_item_state(0, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    list.set_item_state(1, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    area.click(frvaltroutedlg::IDC_REMOVE);
    EXPECT_FALSE(area.modified());  // the last line removed
    // Each refused step shows its own message, so one has to be announced before the page change
    // and another before OK. Only Cancel then closes the sheet, which DoModal reports as S_FALSE.
    host.expect_message("at least one area code", ui::IDOK);
    EXPECT_FALSE(sheet.select_page(1));
    host.expect_message("at least one area code", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
  });
  EXPECT_EQ(dialog(5)->DoModal(0), S_FALSE);
  EXPECT_EQ(numbers[5].size(), 2u);
  EXPECT_EQ(calls("arsarearnr2_delete"), 0u);
}

TEST_F(AltRouteTest, AConflictingLineIsReplacedOnlyAfterYes) {
  online(10);
  codes = {code("0", VS_XLTGTYP_S0AS)};
  // The stored line marks firm 1 for all three sources. The new one will be internal for all four
  // firms (0b1111), which shares firm 1 with it under the same number and code.
  add_area(5, "Area", {row("49", "0", 0b0001, 0b0001, 0b0001)});
  host.expect_sheet("ARS Properties dialogue", [this](ui::PropertySheet& sheet) {
    ui::PropertyPage& area = sheet.page(0);
    EXPECT_FALSE(area.is_enabled(frvaltroutedlg::IDC_AREA_NAME));  // an existing area keeps its name
    area.click(frvaltroutedlg::IDC_TIELINE);
    area.click(frvaltroutedlg::IDC_TRUNK);  // internal only, all firms
    area.type(frvaltroutedlg::IDC_AREA_NUMBER, "49");
    host.expect_message("already exists", ui::IDNO);
    area.click(frvaltroutedlg::IDC_ADD);
    EXPECT_EQ(area.ctl(frvaltroutedlg::IDC_LIST).list->count(), 1);
    // The count is 1 after No and after Yes alike, because the old line gives way to the new one.
    // Only the stored record checked at the end tells the two answers apart.
    host.expect_message("already exists", ui::IDYES);
    area.click(frvaltroutedlg::IDC_ADD);
    EXPECT_EQ(area.ctl(frvaltroutedlg::IDC_LIST).list->count(), 1);
    area.type(frvaltroutedlg::IDC_AREA_NUMBER, "4,9");
    host.expect_message("','", ui::IDOK);
    area.click(frvaltroutedlg::IDC_ADD);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(dialog(5)->DoModal(0), S_OK);
  ASSERT_EQ(numbers[5].size(), 1u);
  // The expected record also needs the id and name of the area, which row() is not given.
  EXPECT_TRUE(frvaltroutedlg::SameRow(numbers[5][0], [] {
    Row r = row("49", "0", 0b1111, 0, 0);
    r.areaid = id_of(5);
    put(r.areaname.tlnname, "Area");
    return r;
  }()));
}

// ---- the folder and its item menu

class AltRouteFolderTest : public AltRouteTest {
 protected:
  com::ComPtr<Ferovan::IFrvShellFolder> folder() {
    com::ComPtr<Ferovan::IFrvShellFolder> f;
    EXPECT_EQ(frvaltroute::CreateArsFolder(nullptr, Ferovan::IFrvShellFolder::iid, f.put_void()), S_OK);
    return f;
  }
  // The items belong to the caller and must be handed to free() below.
  std::vector<shell::LPITEMIDLIST> list(Ferovan::IFrvShellFolder* f) {
    com::ComPtr<shell::IEnumIDList> e;
    EXPECT_EQ(f->EnumObjects(0, shell::SHCONTF_NONFOLDERS, e.put()), S_OK);
    std::vector<shell::LPITEMIDLIST> out;
    shell::LPITEMIDLIST item = nullptr;
    while (e && e->Next(1, &item, nullptr) == S_OK) out.push_back(item);
    return out;
  }
  std::string cell(Ferovan::IFrvShellFolder* f, shell::LPITEMIDLIST item, int column) {
    return frvtools::testing::folder_cell(f, item, column);
  }
  // A failure to get the menu is returned like one from the command itself, so a caller sees one
  // result for both steps.
  HRESULT invoke(Ferovan::IFrvShellFolder* f, shell::LPITEMIDLIST item, const char* verb) {
    com::ComPtr<shell::IContextMenu> menu;
    shell::LPCITEMIDLIST items[] = {item};
    HRESULT hr = f->GetUIObjectOf(0, 1, items, shell::IContextMenu::iid, nullptr, menu.put_void());
    if (com::FAILED(hr)) return hr;
    shell::CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = verb;
    return menu->InvokeCommand(&info);
  }
  void free(std::vector<shell::LPITEMIDLIST>& items) {
    for (auto* p : items) com::CoTaskMemFree(p);
    items.clear();
  }
};

TEST_F(AltRouteFolderTest, AreasListTheirRoutesInByteOrderAndDeleteRemovesTheItem) {
  online(10);
  add_area(1, "One");
  add_area(256, "Two");
  rules[1] = {rule(11, 1, VS_ARSRULEMODIART_AUSTAUSCH, "0", "49"), rule(12, 7, VS_ARSRULEMODIART_RELEASE)};
  auto f = folder();
  auto items = list(f.get());
  ASSERT_EQ(items.size(), 2u);
  // With the low byte first, 256 starts with 00 and 1 starts with 01, so a comparison by bytes
  // puts 256 ahead.
  EXPECT_EQ(cell(f.get(), items[0], 0), "Two");  // 256 before 1: the stored bytes compare
  EXPECT_EQ(cell(f.get(), items[1], 0), "One");
  EXPECT_EQ(cell(f.get(), items[1], 1), "049");
  EXPECT_EQ(cell(f.get(), items[1], 2), "");  // priority 7 is cached but shown nowhere
  EXPECT_EQ(invoke(f.get(), items[1], "Properties"), com::E_INVALIDARG);  // verbs match exactly
  host.expect_message("'One'", ui::IDNO);
  EXPECT_EQ(invoke(f.get(), items[1], "delete"), S_FALSE);
  host.expect_message("'One'", ui::IDYES);
  EXPECT_EQ(invoke(f.get(), items[1], "delete"), S_OK);
  EXPECT_EQ(areas.count(1), 0u);
  // One call in total proves that the answer No before it never reached the server.
  EXPECT_EQ(calls("arsareaid_delete"), 1u);
  free(items);
}

// An item the cache does not hold (after InvalidateContent) opens no dialog and deletes nothing.
TEST_F(AltRouteFolderTest, AnItemOutsideTheCacheFailsAndNeverActsOnAreaZero) {
  online(10);
  add_area(3, "Three");
  auto f = folder();
  auto items = list(f.get());
  ASSERT_EQ(items.size(), 1u);
  // The item is listed before the cache is emptied, so its memory stays valid while the folder no
  // longer knows its area.
  ASSERT_EQ(f->InvalidateContent(), S_OK);
  EXPECT_EQ(invoke(f.get(), items[0], "properties"), com::E_FAIL);
  EXPECT_EQ(invoke(f.get(), items[0], "delete"), com::E_FAIL);
  // Neither a deletion nor a read of the numbers may happen: a lookup that fell back to id 0 would
  // show up here as a call.
  EXPECT_EQ(calls("arsareaid_delete") + calls("arsarearnrinfo2list_get"), 0u);
  EXPECT_EQ(areas.count(3), 1u);
  free(items);
}

}  // namespace
}  // namespace altroute_test
