// The charge-data holder, the charge folders' rows and the charge sheets as a user works them,
// over a FakeTelvo at interface versions 1, 2 and later.
#include <gtest/gtest.h>

#include <cstring>

#include "charges_fixture.h"
#include "folders.h"
#include "pages.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/folder.h"
#include "ui/property_sheet.h"

namespace charges_test {
namespace {

using frvcharges::CGebAlgData;
namespace shell = platform::shell;
using namespace frvcharges;

const uint8_t kRootList[2] = {0, 0};

// Compares all bytes, so a change in a field that no assertion names is noticed as well.
bool same(const vs_geballg2_t& a, const vs_geballg2_t& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// ---- conversion and amount texts

TEST(ChargeRules, IncreasesMoveBetweenPrecisions) {
  // Going down divides by ten per step, going up multiplies. 55 from 3 to 2 is 5.5 and is cut to
  // 5, while 59 becomes 6. No value stands for a result above 9999: 1000 from 2 to 3 would be
  // 10000. Precision 0 counts like 1 here.
  struct Case {
    uint32_t from, to, in;
    std::optional<uint32_t> out;
  } cases[] = {
      {4, 1, 1499, 1u},         {4, 1, 1900, 2u},   {2, 3, 7, 70u},   {3, 2, 55, 5u},     {3, 2, 59, 6u},
      {0, 1, 42, 42u},          {1, 4, 9, 9000u},   {1, 4, 10, std::nullopt},             {2, 3, 999, 9990u},
      {2, 3, 1000, std::nullopt}, {1, 4, 4294967u, std::nullopt},                         {4, 1, 9999, 10u},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ConvertIncrease(c.in, c.from, c.to), c.out) << c.in << " from " << c.from << " to " << c.to;
}

TEST(ChargeRules, AmountTextsAreLimitedAndNormalized) {
  // `limit` chooses between the check made while typing and the final clean-up. Precision p allows
  // p-1 decimals and four digits in all, so the largest texts are 9999, 999.9, 99.99 and 9.999.
  // Typing leaves "12." alone; the clean-up pads "5" at precision 3 to "5.00" and caps the whole
  // part of "1000" at precision 2, giving "999.0".
  struct Case {
    bool limit;
    const char* in;
    uint32_t precision;
    const char* out;
  } cases[] = {
      {true, "1234.5", 2, "999.9"}, {true, "12.345", 2, "12.3"}, {true, "12.", 1, "12."},  {true, "12.345", 3, "12.34"},
      {true, "12.5", 1, "12"},      {true, "123", 3, "99.99"},   {true, "1.2345", 4, "1.234"}, {true, "99999", 1, "9999"},
      {false, "5", 3, "5.00"},      {false, "1000", 2, "999.0"}, {false, "999.9", 2, "999.9"}, {false, "99.99", 3, "99.99"},
      {false, "12.7", 1, "12"},     {false, "10", 4, "9.000"},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    const bool unchanged = c.limit ? CGebAlgData::LimitAmountText(text, c.precision)
                                   : CGebAlgData::NormalizeAmountText(text, c.precision);
    EXPECT_EQ(text, c.out) << c.in << " at " << c.precision;
    // The return value says whether the text was already acceptable, so a caller knows when it has
    // to write the corrected text back into its field.
    EXPECT_EQ(unchanged, text == c.in) << c.in;
  }
}

// ---- the holder

TEST_F(ChargesTest, TheRecordTravelsInTheLayoutOfTheVersion) {
  for (int version : {1, 2, 7}) {
    SCOPED_TRACE(version);
    record = general(3, 3);
    online(version);
    CGebAlgData::Destroy();
    CGebAlgData& holder = CGebAlgData::Instance();
    // Getting the instance does not read anything; until EnsureLoaded the record is all zero.
    EXPECT_EQ(holder.record().gebtyp, 0) << "unloaded";
    holder.EnsureLoaded();
    ASSERT_TRUE(holder.loaded());
    // Version 1 transfers neither precision nor the euro field, so the holder works with precision
    // 1, whole units, and 0, although the system's record has 3 and 16.
    EXPECT_EQ(holder.record().genauigkeit, version == 1 ? 1 : 3);
    EXPECT_EQ(holder.record().egwaehrung, version == 1 ? 0 : 16);
    vs_geballg2_t changed = holder.record();
    changed.kommastellen = 3;
    ASSERT_TRUE(holder.Save(changed));
    // The version decides which of the two set calls is used, and the other one must stay at zero.
    EXPECT_EQ(calls("geballg_set"), version == 1 ? 1u : 0u);
    EXPECT_EQ(calls("geballg2_set"), version == 1 ? 0u : 1u);
    // With an unchanged precision there is nothing to convert, so saving must not even read the
    // curves.
    EXPECT_EQ(calls("gebkurvelist_get"), 0u) << "the precision stayed";
    EXPECT_EQ(record.kommastellen, 3u);
    // Version 1 writes the 36 bytes of its record: the later fields stay as the system had them.
    EXPECT_EQ(record.genauigkeit, 3);
    EXPECT_EQ(record.egwaehrung, 16);
    EXPECT_TRUE(same(holder.record(), changed));
  }
}

TEST_F(ChargesTest, APrecisionChangeRescalesEveryCurve) {
  record = general(4, 4);
  // From precision 4 to 1 each increase is divided by 1000: 1499 becomes 1, 1900 becomes 2 and 10
  // becomes 0. The fake writes into this same vector, so the assertions below read what was really
  // sent.
  curves = {curve(0, 1499, 1900, 0, 10), curve(1, 500, 1000, 1500, 2000)};
  online(3);
  CGebAlgData& holder = CGebAlgData::Instance();
  holder.EnsureLoaded();
  vs_geballg2_t changed = holder.record();
  changed.genauigkeit = static_cast<vs_geb_genauigkeit_t>(1);
  // Save writes the record and then the converted curves, and returns true only when all of them
  // went through.
  ASSERT_TRUE(holder.Save(changed));
  EXPECT_EQ(curves[0].steigung1, 1u);
  EXPECT_EQ(curves[0].steigung2, 2u);
  EXPECT_EQ(curves[0].steigung4, 0u);
  EXPECT_EQ(curves[1].steigung3, 1u) << "1.5 is cut to 1";
  EXPECT_EQ(curves[1].steigung4, 2u);
  EXPECT_EQ(curves[1].sockelbetrag, 7u) << "base amounts keep their value";
  EXPECT_EQ(curves[1].bereich1, 3u) << "areas keep their value";
  EXPECT_EQ(record.genauigkeit, 1);
}

// A curve that was never set reads back with number 0 and no increases: it is not written, so
// curve 0 keeps its converted increases.
TEST_F(ChargesTest, ACurveNeverSetLeavesCurveZeroAlone) {
  record = general(4, 1);
  curves = {curve(0, 10, 20), curve(0, 0)};
  // The helper gives every curve the base amount 7, which has to go for the entry to look like one
  // that was never set.
  curves[1].sockelbetrag = 0;
  online(2);
  CGebAlgData& holder = CGebAlgData::Instance();
  holder.EnsureLoaded();
  vs_geballg2_t changed = holder.record();
  changed.genauigkeit = static_cast<vs_geb_genauigkeit_t>(2);
  ASSERT_TRUE(holder.Save(changed));
  // The count matters because the fake stores by number: writing the empty entry as well would hit
  // both entries numbered 0 and wipe the increases 100 and 200 checked below.
  EXPECT_EQ(calls("gebkurve_set"), 1u);
  EXPECT_EQ(curves[0].steigung1, 100u);
  EXPECT_EQ(curves[0].steigung2, 200u);
}

TEST_F(ChargesTest, VersionOneNeverTouchesTheCurves) {
  record = general(4, 1);
  curves = {curve(0, 10)};
  online(1);
  CGebAlgData& holder = CGebAlgData::Instance();
  holder.EnsureLoaded();
  vs_geballg2_t changed = holder.record();
  // The version 1 record has no precision to send, so a different value here must not set off a
  // conversion, which would change the curves while the system's amounts stay as they are.
  changed.genauigkeit = static_cast<vs_geb_genauigkeit_t>(3);
  ASSERT_TRUE(holder.Save(changed));
  EXPECT_EQ(calls("gebkurvelist_get") + calls("gebkurve_set"), 0u);
}

// A failure between the record and the curves: the holder follows the system again, so the
// next save converts from the precision the system holds.
TEST_F(ChargesTest, AFailedCurveWriteReloadsTheHolder) {
  record = general(4, 3);
  curves = {curve(0, 100), curve(1, 200)};
  // Curve 0 is written (100 becomes 10), then the write of curve 1 fails. By then the record with
  // precision 2 is already stored, so the system is left half converted.
  fail_curve_after = 1;
  online(2);
  CGebAlgData& holder = CGebAlgData::Instance();
  holder.EnsureLoaded();
  vs_geballg2_t changed = holder.record();
  changed.genauigkeit = static_cast<vs_geb_genauigkeit_t>(2);
  host.expect_message("", ui::IDOK);
  EXPECT_FALSE(holder.Save(changed));
  // Compared with the fake's record and not with `changed`, since the holder has to show what the
  // system holds after the failure.
  EXPECT_TRUE(same(holder.record(), record)) << "the holder equals geballg2_get";
  EXPECT_EQ(holder.record().genauigkeit, 2);
  EXPECT_EQ(curves[0].steigung1, 10u);
  EXPECT_EQ(curves[1].steigung1, 200u) << "not converted before the failure";
  // The wait cursor shown during the save has to be taken back on the failure path too.
  EXPECT_EQ(host.wait_cursor_depth(), 0);

  fail_curve_after = -1;
  // Starts from the reloaded record with precision 2, so curve 0 goes from 10 to 100. A holder
  // still at precision 3 would see no change and leave the 10 in place.
  changed = holder.record();
  changed.genauigkeit = static_cast<vs_geb_genauigkeit_t>(3);
  ASSERT_TRUE(holder.Save(changed));
  EXPECT_EQ(curves[0].steigung1, 100u) << "converted from 1/10, the system's precision";
}

// 9 at 1/1 is 9000 at 1/1000 and fits; 10 would be 10000, which four digits cannot hold.
TEST_F(ChargesTest, ACurveThatWouldNotFitIsRefusedBeforeAnythingIsWritten) {
  record = general(4, 1);
  // Curve 0 would fit and comes first, so the test also shows that all curves are checked before
  // the first one is written.
  curves = {curve(0, 9), curve(1, 10)};
  online(3);
  CGebAlgData& holder = CGebAlgData::Instance();
  holder.EnsureLoaded();
  vs_geballg2_t changed = holder.record();
  changed.genauigkeit = static_cast<vs_geb_genauigkeit_t>(4);
  host.expect_message("the increase 10 of charge curve 1 does not fit", ui::IDOK);
  EXPECT_FALSE(holder.Save(changed));
  // Neither the record nor a curve may be written, because a record with the new precision beside
  // old curves would change the meaning of every increase.
  EXPECT_EQ(calls("geballg2_set") + calls("gebkurve_set"), 0u);
  EXPECT_EQ(record.genauigkeit, 1);
  EXPECT_EQ(curves[0].steigung1, 9u);
  EXPECT_EQ(curves[1].steigung1, 10u);
  EXPECT_EQ(holder.record().genauigkeit, 1) << "the cache keeps the precision of the system";
}

// ---- the folders' rows

std::vector<uint16_t> Enumerate(shell::IShellFolder* folder, uint32_t flags) {
  ComPtr<shell::IEnumIDList> items;
  EXPECT_EQ(folder->EnumObjects(0, flags, items.put()), S_OK);
  // EXPECT does not stop the function, so a missing enumerator has to be caught here before it is
  // used.
  if (!items) return {};
  shell::LPITEMIDLIST item = nullptr;
  std::vector<uint16_t> numbers;
  platform::com::ULONG fetched = 0;
  while (items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
    ChargeItemBytes bytes;
    // Copied out because the item is a plain byte list with no promised alignment, and because it
    // is freed before the next one is fetched.
    std::memcpy(&bytes, item, sizeof bytes);
    numbers.push_back(bytes.number);
    shell::free_list(item);
  }
  return numbers;
}

// Creates the general folder and places it at the empty item list, the way a shell initialises a
// root folder before using it.
ComPtr<shell::IShellFolder> Root() {
  ComPtr<shell::IShellFolder> folder;
  EXPECT_EQ(CreateGeneralFolder(nullptr, shell::IShellFolder::iid, folder.put_void()), S_OK);
  ComPtr<shell::IPersistFolder> persist;
  folder->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
  persist->Initialize(reinterpret_cast<shell::LPCITEMIDLIST>(kRootList));
  return folder;
}

constexpr uint32_t kAll = shell::SHCONTF_FOLDERS | shell::SHCONTF_NONFOLDERS;

TEST_F(ChargesTest, TheRootListsTheRowsOfTheRecordingType) {
  struct Case {
    int version;
    uint32_t type;
    uint32_t flags;
    std::vector<uint16_t> numbers;
  } cases[] = {
      {2, 4, kAll, {0, 1, 10, 11, 12, 13, 14, 15, 16}},
      {2, 2, kAll, {0, 10, 11, 12, 13, 14, 15, 16}},
      {2, 1, kAll, {10}},
      {1, 3, kAll, {0, 1, 10, 11, 12, 13, 14}},
      {2, 0, kAll, {10, 11, 12, 13, 14, 15}},
      {2, 2, shell::SHCONTF_FOLDERS, {0}},
      {2, 1, shell::SHCONTF_FOLDERS, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "version " << c.version << " type " << c.type);
    record = general(c.type, 3);
    online(c.version);
    EXPECT_EQ(Enumerate(Root().get(), c.flags), c.numbers);
  }
}

// An unreadable record: traced only, the rows of recording type 0, and the next use reads again.
TEST_F(ChargesTest, AnUnreadableRecordGivesTheRowsOfTypeZero) {
  record = general(4);
  online(2);
  // Set after online(), which works because the fake looks at the flag on each call.
  fail_read = true;
  EXPECT_EQ(Enumerate(Root().get(), kAll), (std::vector<uint16_t>{10, 11, 12, 13, 14, 15}));
  EXPECT_FALSE(CGebAlgData::Instance().loaded());
  EXPECT_EQ(CGebAlgData::Instance().record().gebtyp, 0);
  EXPECT_EQ(host.wait_cursor_depth(), 0);
  fail_read = false;
  // The failed read must not count as loaded, otherwise this call would do nothing and type 0
  // would stay.
  CGebAlgData::Instance().EnsureLoaded();
  EXPECT_EQ(CGebAlgData::Instance().record().gebtyp, 4);
}

TEST_F(ChargesTest, TheRootShowsAmountsAndCurrenciesOfTheVersion) {
  record = general(3, 3, 1234);
  online(1);
  Enumerate(Root().get(), kAll);
  EXPECT_EQ(CurrentGeneralContainer().row(12).setting, "EUR / Ct.");
  // The same 1234 reads as whole units in version 1, which transfers no precision, and as 12.34 at
  // precision 3 in version 2. The amount also moves from row 14 to row 16, as later versions have
  // more rows before it.
  EXPECT_EQ(CurrentGeneralContainer().row(14).setting, "1234 Ct./pulse") << "version 1 counts whole units";
  record = general(4, 3, 1234);
  online(2);
  Enumerate(Root().get(), kAll);
  // Version 1 shows both currency texts in row 12; from version 2 on that row names the euro
  // setting and the currencies start at row 13.
  EXPECT_EQ(CurrentGeneralContainer().row(12).setting, "Euro");
  EXPECT_EQ(CurrentGeneralContainer().row(13).setting, "EUR");
  EXPECT_EQ(CurrentGeneralContainer().row(16).setting, "12.34 Ct./pulse");
  EXPECT_EQ(CurrentGeneralContainer().row(10).setting, kSeparator);
}

TEST_F(ChargesTest, TheRootsSubFoldersAreBrowsableByKind) {
  record = general(4);
  online(2);
  auto root = Root();
  Enumerate(root.get(), kAll);
  auto attributes = [&](uint16_t number) {
    shell::LPITEMIDLIST item = MakeItem("geb", number);
    shell::LPCITEMIDLIST items[] = {item};
    // The mask works both ways: it names the attributes asked for and comes back with those that
    // apply. Row 0 has none of the three, since the terminal folder contains no folders.
    platform::com::ULONG wanted = shell::SFGAO_HASSUBFOLDER | shell::SFGAO_BROWSABLE | shell::SFGAO_HASPROPSHEET;
    EXPECT_EQ(root->GetAttributesOf(1, items, &wanted), S_OK);
    shell::free_list(item);
    return wanted;
  };
  EXPECT_EQ(attributes(0), 0u);
  EXPECT_EQ(attributes(1), shell::SFGAO_HASSUBFOLDER | shell::SFGAO_BROWSABLE);
  EXPECT_EQ(attributes(11), shell::SFGAO_HASPROPSHEET);
  // The terminal item's icon: 213, open 206, of this module.
  shell::LPITEMIDLIST zero = MakeItem("geb", 0);
  shell::LPCITEMIDLIST first[] = {zero};
  ComPtr<shell::IExtractIconA> icon;
  ASSERT_EQ(root->GetUIObjectOf(0, 1, first, shell::IExtractIconA::iid, nullptr, icon.put_void()), S_OK);
  char file[512] = {};
  int32_t index = 0;
  uint32_t flags = 0;
  ASSERT_EQ(icon->GetIconLocation(shell::GIL_OPENICON, file, sizeof file, &index, &flags), S_OK);
  // A negative icon index is the shell's way of naming a resource id instead of a position in the
  // file.
  EXPECT_EQ(index, -IDI_TERMINAL_OPEN);
  ASSERT_EQ(icon->GetIconLocation(0, file, sizeof file, &index, &flags), S_OK);
  EXPECT_EQ(index, -IDI_TERMINAL);
  shell::free_list(zero);
  // No row has number 5, so binding has to fail instead of creating a folder for it.
  shell::LPITEMIDLIST five = MakeItem("geb", 5);
  ComPtr<shell::IShellFolder> child;
  EXPECT_EQ(root->BindToObject(five, nullptr, shell::IShellFolder::iid, child.put_void()), E_FAIL);
  shell::free_list(five);
}

// Lists of two items whose first items are equal are ordered by the sub-folder's rows; a list
// that ends there sorts before one that goes on.
TEST_F(ChargesTest, LongerListsCompareThroughTheSubFolder) {
  record = general(4);
  online(2);
  auto root = Root();
  Enumerate(root.get(), kAll);
  shell::LPITEMIDLIST one = MakeItem("geb", 1);
  ComPtr<shell::IShellFolder> central;
  ASSERT_EQ(root->BindToObject(one, nullptr, shell::IShellFolder::iid, central.put_void()), S_OK);
  // The comparison of the second items goes by the sub-folder's rows, so these have to be filled
  // first.
  Enumerate(central.get(), kAll);
  auto path = [&](uint16_t first, uint16_t row) {
    // Two items of 8 bytes and the two zero bytes that end a list make 18; the vector starts
    // zeroed, so the terminator is already in place.
    std::vector<uint8_t> bytes(18, 0);
    shell::LPITEMIDLIST a = MakeItem("geb", first), b = MakeItem("GeZ", row);
    std::memcpy(bytes.data(), a, 8);
    std::memcpy(bytes.data() + 8, b, 8);
    shell::free_list(a);
    shell::free_list(b);
    return bytes;
  };
  // The pointer leads into the vector and is valid only while that lives. The temporary path(1,
  // 99) below lasts until the end of its full expression, which is just long enough.
  auto list = [](const std::vector<uint8_t>& bytes) { return reinterpret_cast<shell::LPCITEMIDLIST>(bytes.data()); };
  const auto low = path(1, 11), high = path(1, 13), other = path(0, 11);
  // The order is carried as a signed number inside a success code, so results are compared with
  // make_compare_result and not with plain -1, 0 or 1.
  EXPECT_EQ(root->CompareIDs(0, list(low), list(high)), shell::make_compare_result(-1));
  EXPECT_EQ(root->CompareIDs(0, list(high), list(low)), shell::make_compare_result(1));
  EXPECT_EQ(root->CompareIDs(0, list(low), list(low)), shell::make_compare_result(0));
  EXPECT_EQ(root->CompareIDs(0, one, list(low)), shell::make_compare_result(-1)) << "the shorter list first";
  // 0 comes before 1 in the first items, so the result is settled there, although the second items
  // are equal.
  EXPECT_EQ(root->CompareIDs(0, list(other), list(low)), shell::make_compare_result(-1)) << "the first items decide";
  EXPECT_EQ(root->CompareIDs(0, list(path(1, 99)), list(low)), platform::com::E_FAIL) << "a row the sub-folder does not hold";
  shell::free_list(one);
}

// The central folder's rows by recording type and interface version.
TEST_F(ChargesTest, TheCentralFolderListsTheRowsOfTypeAndVersion) {
  struct Case {
    int version;
    uint32_t type;
    std::vector<uint16_t> numbers;
  } cases[] = {
      {2, 3, {0, 1, 2, 10, 11, 12, 13, 14, 15, 30, 31, 32, 33, 34, 50, 51, 52}},
      {2, 4, {0, 1, 2, 10, 11, 12, 13, 14, 15, 16, 17, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 50, 51, 52}},
      {1, 3, {0, 1, 2, 10, 11, 12, 13, 14, 30, 31, 32, 33, 34, 50, 51, 52}},
      {1, 4, {0, 1, 2, 10, 11, 12, 13, 14, 15, 16, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 50, 51, 52}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "version " << c.version << " type " << c.type);
    record = general(c.type);
    online(c.version);
    auto root = Root();
    Enumerate(root.get(), kAll);
    shell::LPITEMIDLIST one = MakeItem("geb", 1);
    ComPtr<shell::IShellFolder> central;
    ASSERT_EQ(root->BindToObject(one, nullptr, shell::IShellFolder::iid, central.put_void()), S_OK);
    shell::free_list(one);
    EXPECT_EQ(Enumerate(central.get(), kAll), c.numbers);
    EXPECT_EQ(CurrentCentralContainer().row(11).setting, "3   pulses");
  }
}

// The central folder's counts read with the unit's singular for one and its plural otherwise,
// in each language: the pulses, the seconds per pulse and the page length (0 lines: none).
TEST_F(ChargesTest, TheCentralFolderCountsTakeTheSingularForOne) {
  struct Case {
    ui::Lang lang;
    uint32_t count;
    const char *pulses, *seconds, *page;
  } cases[] = {
      {ui::Lang::De, 0, "0   Impulsen", "0   Sekunden", "Ohne Seitenvorschub"},
      {ui::Lang::De, 1, "1   Impuls", "1   Sekunde", "1   Zeile"},
      {ui::Lang::De, 2, "2   Impulsen", "2   Sekunden", "2   Zeilen"},
      {ui::Lang::En, 0, "0   pulses", "0   seconds", "Without form feed"},
      {ui::Lang::En, 1, "1   pulse", "1   second", "1   line"},
      {ui::Lang::En, 2, "2   pulses", "2   seconds", "2   lines"},
      {ui::Lang::Fr, 0, "0   impulsions", "0   secondes", "Sans saut de page"},
      {ui::Lang::Fr, 1, "1   impulsion", "1   seconde", "1   ligne"},
      {ui::Lang::Fr, 2, "2   impulsions", "2   secondes", "2   lignes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.lang) << " " << c.count);
    ui::set_language(c.lang);
    record = general(4);
    // One count goes into three fields that are shown in the rows 11, 16 and 35, so each pass
    // covers three units.
    central.abtaximp = c.count;
    central.intervallgeh = c.count;
    format.seitengroesse = c.count;
    online(2);
    auto root = Root();
    Enumerate(root.get(), kAll);
    shell::LPITEMIDLIST one = MakeItem("geb", 1);
    ComPtr<shell::IShellFolder> folder;
    ASSERT_EQ(root->BindToObject(one, nullptr, shell::IShellFolder::iid, folder.put_void()), S_OK);
    shell::free_list(one);
    Enumerate(folder.get(), kAll);
    EXPECT_EQ(CurrentCentralContainer().row(11).setting, c.pulses);
    EXPECT_EQ(CurrentCentralContainer().row(16).setting, c.seconds);
    EXPECT_EQ(CurrentCentralContainer().row(35).setting, c.page);
    // Drops the language chosen for this pass, so that later tests do not find their texts in the
    // last language of the table.
    ui::set_language(std::nullopt);
  }
}

TEST_F(ChargesTest, TheTerminalFolderShowsTheBaseAmountOfTheType) {
  // The general record holds 5 as base amount in both passes. Type 2 shows it as "5 Ct.", while
  // type 3 refers to charge curve 0 instead, so the figure must not appear.
  for (uint32_t type : {2u, 3u}) {
    record = general(type);
    online(2);
    auto root = Root();
    Enumerate(root.get(), kAll);
    shell::LPITEMIDLIST zero = MakeItem("geb", 0);
    ComPtr<shell::IShellFolder> terminal;
    ASSERT_EQ(root->BindToObject(zero, nullptr, shell::IShellFolder::iid, terminal.put_void()), S_OK);
    shell::free_list(zero);
    EXPECT_EQ(Enumerate(terminal.get(), shell::SHCONTF_FOLDERS), std::vector<uint16_t>{});
    EXPECT_EQ(Enumerate(terminal.get(), kAll), (std::vector<uint16_t>{10, 11, 30, 31, 32}));
    EXPECT_EQ(CurrentTerminalContainer().row(10).setting, type == 2 ? "5 Ct." : "According extra charge curve 0");
    // Row 31 shows gebrueckrufab, the 100 set by general(), for both types.
    EXPECT_EQ(CurrentTerminalContainer().row(31).setting, "100 Ct.");
  }
}

// ---- the sheets

TEST_F(ChargesTest, GivingUpRecordingAsksFirst) {
  for (int answer : {ui::IDNO, ui::IDYES}) {
    SCOPED_TRACE(answer);
    record = general(4);
    online(3);
    // The script is only stored here and runs inside ShowGeneralSheet. The sheet and the question
    // must both be announced beforehand, because the call returns only after they are over.
    host.expect_sheet("Call data", [](ui::PropertySheet& sheet) {
      sheet.page(0).click(IDC_TYPE_PRINTER);
      // OK closes the sheet with either answer: No gives up the change without a write, it does
      // not lead back to the page.
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    host.expect_dialog(IDD_DATA_LOSS, answer);
    ShowGeneralSheet(0);
    EXPECT_EQ(calls("geballg2_set"), answer == ui::IDYES ? 1u : 0u);
    EXPECT_EQ(record.gebtyp, answer == ui::IDYES ? 3 : 4);
  }
}

TEST_F(ChargesTest, SwitchingToRecordingAsksNothingAndStoresTheAmount) {
  record = general(3, 3, 100);
  online(3);
  host.expect_sheet("Call data", [](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    page.click(IDC_TYPE_RECORDING);
    // At precision 3 two decimals are allowed, so the third is cut off while typing. The second
    // text, 1.15, is then stored in hundredths as 115.
    page.type(IDC_AMOUNT, "12.345");
    EXPECT_EQ(page.text(IDC_AMOUNT), "12.34");
    page.type(IDC_AMOUNT, "1.15");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ShowGeneralSheet(0);
  EXPECT_EQ(record.gebtyp, 4);
  EXPECT_EQ(record.steigung, 115u);
}

TEST_F(ChargesTest, AZeroAmountKeepsTheGeneralPageOpen) {
  record = general(1, 1, 0);
  online(3);
  host.expect_sheet("Call data", [&](ui::PropertySheet& sheet) {
    // Expected inside the script because the message comes up while OK is being handled, with the
    // sheet still open.
    host.expect_message_id(ui::ResourceRef{&module_resources()}, IDS_ENTER_AMOUNT, ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    // The refused OK leaves the sheet running, so the script has to end it; Cancel must not write
    // anything either.
    sheet.press(ui::SheetButton::Cancel);
  });
  ShowGeneralSheet(0);
  EXPECT_EQ(calls("geballg2_set"), 0u);
}

TEST_F(ChargesTest, TheTerminalSheetWritesOnlyWhatChanged) {
  struct Case {
    bool threshold, feature;
  } cases[] = {{false, false}, {true, false}, {false, true}};
  // Threshold and call feature go to the system by different calls, so each case checks that one
  // change does not cause the other write, and that plain OK causes none.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.threshold << c.feature);
    record = general(2);
    online(2);
    host.expect_sheet("Call data recording", [&](ui::PropertySheet& sheet) {
      sheet.select_page(1);
      // Selecting the page has to put the focus on the threshold field.
      EXPECT_EQ(sheet.page(1).focus(), IDC_THRESHOLD);
      if (c.threshold) sheet.page(1).type(IDC_THRESHOLD, "250");
      if (c.feature) sheet.page(1).click(IDC_CALL_FEATURE);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    ShowTerminalSheet(0, 0);
    EXPECT_EQ(calls("geballg2_set"), c.threshold ? 1u : 0u);
    EXPECT_EQ(calls("lminfo_set"), c.feature ? 1u : 0u);
    if (c.threshold) {
      EXPECT_EQ(record.gebrueckrufab, 250u);
    }
    if (c.feature) {
      // The feature started as a zeroed entry in the fake's map, so one click has to switch it on.
      EXPECT_EQ(features[VS_LM_UNTERDR_GEB_ANRUF].enabled, vs_bool_true);
    }
  }
}

TEST_F(ChargesTest, TenSecondsPerPulseAreStoredAsThirty) {
  record = general(4);
  online(2);
  host.expect_sheet("Call data recording", [](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    page.type(IDC_ZEN_OUTGOING, "10");
    // The correction comes when the focus leaves the field, not while typing, since "10" might
    // still become "100".
    page.set_focus(IDC_ZEN_PRINT);
    EXPECT_EQ(page.text(IDC_ZEN_OUTGOING), "30");
    // Zero must escape the raising to 30. OK is pressed with this field just edited, so storing is
    // covered without a check on the shown text.
    page.type(IDC_ZEN_INCOMING, "0");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ShowCentralSheet(0, 0);
  EXPECT_EQ(central.intervallgeh, 30u);
  EXPECT_EQ(central.intervallkom, 0u) << "0 stays 0";
}

TEST_F(ChargesTest, AFailedCentralWriteKeepsTheSheetOpen) {
  record = general(3);
  online(2);
  fail_central = true;
  host.expect_sheet("Call data recording", [&](ui::PropertySheet& sheet) {
    sheet.page(0).type(IDC_ZEN_PRINT, "7");
    host.expect_message("", ui::IDOK);
    // The failed write makes OK fail: the page stays modified and the sheet open, so the same
    // input can be sent again.
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    EXPECT_TRUE(sheet.page(0).modified());
    fail_central = false;
    // The second OK sends the same 7 without anything being typed again. The fake counts
    // successful writes only, hence the single write expected below.
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ShowCentralSheet(0, 0);
  EXPECT_EQ(central.abtaximp, 7u);
  EXPECT_EQ(central_writes, 1);
}

TEST_F(ChargesTest, TheFormatPageListsTheSystemsLanguagesAndKeepsFormatsOfOtherTypes) {
  record = general(2);
  format.seitengroesse = 66;
  // Set although type 2 disables the control for it, so that the write can show whether the page
  // passes on fields it does not let the user change.
  format.szformat = static_cast<vs_szformat_t>(2);
  online(6);
  host.expect_sheet("Call data recording", [](ui::PropertySheet& sheet) {
    sheet.select_page(1);
    ui::PropertyPage& page = sheet.page(1);
    // Two languages because the fixture's language mask 0x3 has two bits set.
    EXPECT_EQ(page.ctl(IDC_FMT_LANGUAGE).items.size(), 2u);
    EXPECT_FALSE(page.is_enabled(IDC_FMT_SUM));
    // Turning the form feed off disables the page size and stores 0 in place of the 66 lines
    // arranged above.
    page.click(IDC_FMT_FORM_FEED);
    EXPECT_FALSE(page.is_enabled(IDC_FMT_PAGE_SIZE));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ShowCentralSheet(0, 31);
  EXPECT_EQ(format.seitengroesse, 0u);
  EXPECT_EQ(format.szformat, 2) << "written back as read";
  EXPECT_EQ(format_writes, 1);
}

}  // namespace
}  // namespace charges_test
