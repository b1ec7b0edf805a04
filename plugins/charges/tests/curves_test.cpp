// The charge curve folder and its sheet as a user works them, over a FakeTelvo.
#include <gtest/gtest.h>

#include <cstring>

#include "charges_fixture.h"
#include "curves.h"
#include "ferovan/folder_interfaces.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"

namespace charges_test {
namespace {

namespace shell = platform::shell;
using namespace frvcharges;

// Works the curve folder and the curve sheet against the simulated system of the fixture. Each
// test first fills the state of that system (the general record, curves, surcharge, factory
// defaults), then calls online() with a version, and only then opens the folder or the sheet. What
// the user does is a handler given to the host beforehand, which runs while the sheet is open.
// Afterwards the tests compare three views: the cells of the folder, the structures the system
// holds, and the number of write calls.
constexpr int kIncrease1 = 253, kBase = 261, kAreas[] = {262, 264, 260}, kPrivate = 249, kFrom = 256,
              kStandard = 258;

// A curve whose areas rise, as a system holds them.
vs_gebkurve_t Curve(uint32_t number, uint32_t s1) {
  // `s1` is the first increase as a raw count, without a unit: 1250 reads as 12.50 Ct. or 1250 Ct.
  // depending on the accuracy in the general record.
  vs_gebkurve_t c = curve(number, s1);
  // The limits must not fall, or the sheet refuses OK; 3, 10, 20 lets tests that change another
  // field get past that check.
  c.bereich1 = 3;
  c.bereich2 = 10;
  c.bereich3 = 20;
  return c;
}

// Rows are addressed by curve number, not by position: each helper builds an item from the number,
// so a test does not depend on the order of the listing.
class CurvesTest : public ChargeListTest {
 protected:
  // The curve folder as a user reaches it: the root, "Call data recording", "Call charge curves".
  ComPtr<shell::IShellFolder> CurveFolder() { return ListFolder(0); }
  std::vector<uint32_t> Numbers(shell::IShellFolder* folder) { return ListedKeys(folder, &CurveNumber); }
  std::string Cell(shell::IShellFolder* folder, uint32_t number, int column) {
    return ListCell(folder, MakeCurveItem(number), column);
  }
  // Runs "&Properties" of curve `number` in the folder.
  HRESULT Properties(shell::IShellFolder* folder, uint32_t number) {
    return ListCommand(folder, {MakeCurveItem(number)}, "properties");
  }
  void SixteenCurves() {
    // Loops call this once per pass, so the old curves go first; otherwise a second pass would
    // hold 32.
    curves.clear();
    // The first increase differs in every curve, 50 for curve 0 up to 1550 for curve 15, so a cell
    // taken from the wrong row shows.
    for (uint32_t n = 0; n < 16; ++n) curves.push_back(Curve(n, 100 * n + 50));
  }
};

// Type 4 lists all 16 curves, type 3 only curve 0, even though the system holds 16 in both passes.
TEST_F(CurvesTest, TheFolderListsTheCurvesOfTheRecordingType) {
  for (uint32_t type : {4u, 3u}) {
    SCOPED_TRACE(type);
    record = general(type, 3);
    SixteenCurves();
    curves[3].steigung1 = 1250;
    // The private curve is stored as its number plus 2, so 5 marks curve 3. The 4 is the pulse
    // count that column 1 repeats in every row, because it belongs to the surcharge and not to a
    // curve.
    surcharge = {4, static_cast<vs_kurve_t>(5)};
    online(3);
    auto folder = CurveFolder();
    const std::vector<uint32_t> numbers = Numbers(folder.get());
    ASSERT_EQ(numbers.size(), type == 4 ? 16u : 1u);
    EXPECT_EQ(numbers.back(), type == 4 ? 15u : 0u);
    EXPECT_EQ(Cell(folder.get(), 0, 0), "0");
    EXPECT_EQ(Cell(folder.get(), 0, 1), "4  pulses");
    EXPECT_EQ(Cell(folder.get(), 0, 2), "7  Ct.");
    // Accuracy 3 means two decimals: the raw 50 of curve 0 becomes 0.50, and the 1250 set for
    // curve 3 becomes 12.50.
    EXPECT_EQ(Cell(folder.get(), 0, 3), "0.50 Ct.") << "hundredths";
    EXPECT_EQ(Cell(folder.get(), 0, 8), "10  EUR");
    if (type == 4) {
      EXPECT_EQ(Cell(folder.get(), 3, 0), "3 (private)");
      EXPECT_EQ(Cell(folder.get(), 3, 1), "4  pulses") << "the same in every row";
      EXPECT_EQ(Cell(folder.get(), 3, 3), "12.50 Ct.");
    }
  }
}

// An accuracy of p puts p - 1 digits behind the point: 1234 at accuracy 4 is divided by 1000 and
// gives 1.234.
TEST_F(CurvesTest, IncreasesShowInTheUnitsOfTheAccuracy) {
  struct Case {
    uint32_t precision, value;
    const char* text;
  } cases[] = {{1, 12, "12 Ct."}, {2, 123, "12.3 Ct."}, {4, 1234, "1.234 Ct."}};
  for (const Case& c : cases) {
    record = general(4, c.precision);
    curves = {Curve(0, c.value)};
    online(3);
    auto folder = CurveFolder();
    Numbers(folder.get());
    EXPECT_EQ(Cell(folder.get(), 0, 3), c.text);
  }
}

// Equal limits are accepted, although the message says "smaller": 100, 100, 200 is stored, while
// 200 before 100 is refused.
TEST_F(CurvesTest, AreasMustNotFall) {
  struct Case {
    const char* a1;
    const char* a2;
    const char* a3;
    const char* refused;  // the message, or null when accepted
  } cases[] = {
      {"100", "100", "200", nullptr},
      {"200", "100", "300", "The area 1 must be smaller than the area 2"},
      {"100", "300", "200", "The area 2 must be smaller than the area 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a2);
    record = general(4, 1);
    curves = {Curve(0, 5)};
    online(3);
    // The handler must be registered before ShowCurveSheet, which runs it; the captured case is
    // therefore still alive.
    host.expect_sheet("Call charge curve No. 0", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      page.type(kAreas[0], c.a1);
      page.type(kAreas[1], c.a2);
      page.type(kAreas[2], c.a3);
      if (c.refused) {
        host.expect_message(c.refused, ui::IDOK);
        EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
        EXPECT_FALSE(sheet.ended());
        // A refused OK leaves the sheet open, so the handler has to end it itself.
        sheet.press(ui::SheetButton::Cancel);
      } else {
        EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
      }
    });
    ShowCurveSheet(0, 0, {});
    // The accepted case comes first and writes once, so the 0 of the later cases holds only if the
    // count starts anew in each pass.
    EXPECT_EQ(calls("gebkurve_set"), c.refused ? 0u : 1u);
    if (!c.refused) {
      EXPECT_EQ(curves[0].bereich2, 100u);
      EXPECT_EQ(curves[0].bereich3, 200u);
    }
  }
}

// Two limits act on the text: surplus decimals are dropped, not rounded, and the raw value stops
// at 9999. At accuracy 2, 12.34 becomes 12.3 and is stored as 123, while 1234 would be 12340 units
// and becomes 999.9.
TEST_F(CurvesTest, IncreasesAreCutWhileTypingAndStoredInTheUnitsOfTheAccuracy) {
  struct Case {
    uint32_t precision;
    const char* typed;
    const char* shown;
    uint32_t stored;
  } cases[] = {{2, "12.34", "12.3", 123}, {2, "1234", "999.9", 9999}, {1, "12.5", "12", 12}, {3, "0.07", "0.07", 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    record = general(4, c.precision);
    curves = {Curve(0, 1)};
    online(3);
    host.expect_sheet("Call charge curve No. 0", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      page.type(kIncrease1, c.typed);
      // Read before OK, which shows that the text is cut on entry and not only when it is stored.
      EXPECT_EQ(page.text(kIncrease1), c.shown);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    ShowCurveSheet(0, 0, {});
    EXPECT_EQ(curves[0].steigung1, c.stored);
  }
}

TEST_F(CurvesTest, OkWithoutAChangeWritesNothing) {
  record = general(4, 3);
  curves = {Curve(0, 1250)};
  online(3);
  host.expect_sheet("Call charge curve No. 0", [&](ui::PropertySheet& sheet) {
    // The field drops the trailing zero that the folder shows (12.50 there). This shorter form
    // must not count as a change.
    EXPECT_EQ(sheet.page(0).text(kIncrease1), "12.5");
    // Showing the second page as well makes the test cover both writes, the curve and the
    // surcharge.
    sheet.select_page(1);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ShowCurveSheet(0, 0, {});
  EXPECT_EQ(calls("gebkurve_set") + calls("gebzuschlag_set"), 0u);
}

TEST_F(CurvesTest, TheGeneralPageOffersThePrivateCurvesOfTheRecordingType) {
  for (uint32_t type : {4u, 3u}) {
    record = general(type, 1);
    curves = {Curve(0, 1)};
    surcharge = {2, static_cast<vs_kurve_t>(1)};
    online(3);
    host.expect_sheet("Call charge curve", [&](ui::PropertySheet& sheet) {
      sheet.select_page(1);
      ui::PropertyPage& page = sheet.page(1);
      // One entry precedes the curves: 1 + 16 for type 4, 1 + 1 for type 3. Entry 1 is therefore
      // curve 0, stored as 2.
      EXPECT_EQ(page.ctl(kPrivate).items.size(), type == 4 ? 17u : 2u);
      page.select(kPrivate, 1);
      page.type(kFrom, "3");
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    ShowCurveSheet(0, 0, {});
    EXPECT_EQ(surcharge.zuabtax, 3u);
    EXPECT_EQ(surcharge.krvprivat, 2) << "Curve 0";
    // Only the page that changed is written; the curve on the first page stays untouched.
    EXPECT_EQ(calls("gebkurve_set"), 0u);
  }
}

// "Standard": the factory curve, its increases divided by the factory accuracy from version 6,
// by 100 for a euro terminal currency before.
TEST_F(CurvesTest, StandardTakesTheFactoryCurveInTheFactoryUnits) {
  struct Case {
    int version;
    uint32_t factory_precision;
    // With the raw 1250, version 5 ignores the factory accuracy and divides by 100, giving 12.5;
    // version 6 divides by 1000 at accuracy 4 and by 1 at accuracy 1.
    const char* shown;
  } cases[] = {{5, 4, "12.5"}, {6, 4, "1.25"}, {6, 1, "1250"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    record = general(4, 1);
    curves = {Curve(0, 1)};
    default_curves = {Curve(0, 1250)};
    default_curves[0].sockelbetrag = 9;
    defaults = general(4, c.factory_precision);
    online(c.version);
    host.expect_sheet("Call charge curve No. 0", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      page.click(kStandard);
      EXPECT_EQ(page.text(kBase), "9");
      // The whole-unit filter of the system's own accuracy then applies.
      EXPECT_EQ(page.text(kIncrease1), std::string(c.shown).substr(0, std::string(c.shown).find('.')));
      // The button only fills the page and marks it changed; nothing reaches the system before OK,
      // so Cancel discards it.
      EXPECT_TRUE(page.modified());
      sheet.press(ui::SheetButton::Cancel);
    });
    ShowCurveSheet(0, 0, {});
    EXPECT_EQ(calls("gebkurve_set"), 0u);
  }
}

// A failed write keeps the sheet open; the folder's row still shows what the system holds.
TEST_F(CurvesTest, AFailedWriteLeavesTheRowAsTheSystemHoldsIt) {
  record = general(4, 1);
  curves = {Curve(0, 5), Curve(1, 6)};
  online(3);
  auto folder = CurveFolder();
  Numbers(folder.get());
  const std::string before = Cell(folder.get(), 1, 3);
  ASSERT_EQ(before, "6 Ct.");
  // Zero lets no curve write succeed, so the very first one fails; -1 further down switches the
  // failure off.
  fail_curve_after = 0;
  host.expect_sheet("Call charge curve No. 1", [&](ui::PropertySheet& sheet) {
    sheet.page(0).type(kIncrease1, "42");
    host.expect_message("", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    // The page must stay marked as changed, or another OK would find nothing to write and the
    // input would be lost.
    EXPECT_TRUE(sheet.page(0).modified());
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(Properties(folder.get(), 1), S_OK);
  EXPECT_EQ(Cell(folder.get(), 1, 3), before);
  EXPECT_EQ(curves[1].steigung1, 6u);

  fail_curve_after = -1;
  host.expect_sheet("Call charge curve No. 1", [&](ui::PropertySheet& sheet) {
    sheet.page(0).type(kIncrease1, "42");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(Properties(folder.get(), 1), S_OK);
  // The folder is not listed again after the write, so the new value shows that the sheet's
  // success reaches the existing row.
  EXPECT_EQ(Cell(folder.get(), 1, 3), "42 Ct.");
  EXPECT_EQ(curves[1].steigung1, 42u);
}

}  // namespace
}  // namespace charges_test
