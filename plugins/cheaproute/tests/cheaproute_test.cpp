// The LCR folder, the import and the public-holiday dialog over a fake server that keeps the LCR
// tables of each system apart.
#include "lcr_fixture.h"

namespace {

using namespace lcr_test;

// ---- the import

struct ImportCase {
  // Shown by SCOPED_TRACE when a check in this case fails.
  const char* name;
  const char* file;  // null: the file does not exist
  // A case with a refusal leaves the expected tables below empty and unused; it is compared with
  // the old data instead.
  const char* refusal;  // part of the message; null: the import runs
  std::vector<uint32_t> holidays;
  std::vector<std::pair<std::string, std::string>> providers;  // prefix, name
  std::vector<std::pair<std::string, std::string>> prefixes;   // number, area name
  // area name, days, time, first provider's prefix ("" for the default provider)
  std::vector<std::tuple<std::string, uint32_t, uint32_t, std::string>> times;
};

TEST_F(LcrTest, TheImportReplacesTheDataOrRefusesTheWholeFile) {
  // In the case with an undefined area, k9 comes first and gives no area, then k5 sets "North",
  // and the later k9 keeps it. Provider 7 is undefined as well and ends as the default provider.
  // The refused prefix has 25 digits, one more than fits beside the terminator, and the refused
  // area name has 18 characters where 16 fit.
  const ImportCase cases[] = {
      {"dates with the closing blank", "LH d241299 d010100 \n", nullptr, {day(24, 12, 1999), day(1, 1, 2000)}, {}, {}, {}},
      {"a last date that carries the line feed is not read", "LH d241299 d010100\n", nullptr, {day(24, 12, 1999)}, {}, {}, {}},
      {"bars stand for blanks; the line end is no part of a name", "LP p1 e01019 s|Carrier|One\r\n", nullptr, {},
       {{"01019", " Carrier One"}}, {}, {}},
      {"two prefixes of one area and three times",
       "LP p1 e01019 sOne p2 e01013 sTwo \nLZ k5 e089 sNorth k6 e0811 sNorth \n"
       "LR b0 k5 h8 p1 p2 h18 p255 b1 k6 h0 p2 \n",
       nullptr, {}, {{"01019", "One"}, {"01013", "Two"}}, {{"089", "North"}, {"0811", "North"}},
       {{"North", 0x1F, 8 * 3600, "01019"}, {"North", 0x1F, 18 * 3600, ""}, {"North", 0xE0, 0, "01013"}}},
      {"an undefined provider and area", "LZ k5 e089 sNorth \nLR b0 k9 h8 p7 b0 k5 h9 p7 b1 k9 h10 \n", nullptr, {}, {},
       {{"089", "North"}}, {{"", 0x1F, 8 * 3600, ""}, {"North", 0x1F, 9 * 3600, ""}, {"North", 0xE0, 10 * 3600, ""}}},
      {"empty, unknown and bare lines are skipped", "\nXX p1 e1 sA \nLH\nLP \n", nullptr, {}, {}, {}, {}},
      {"a missing file", nullptr, "cannot be read", {}, {}, {}, {}},
      {"a bad date in line 3", "LH d241299 \nLP p1 e01019 sOne \nLH d310299 \n", "Line 3", {}, {}, {}, {}},
      {"a prefix longer than its field", "LZ k1 e0123456789012345678901234 sFar \n", "Line 1", {}, {}, {}, {}},
      {"an area name longer than its field", "LZ k1 e089 sAVeryLongAreaNameX \n", "Line 1", {}, {}, {}, {}},
      {"an hour past the day", "LR b0 k1 h24 p1 \n", "Line 1", {}, {}, {}, {}},
  };
  for (const ImportCase& c : cases) {
    SCOPED_TRACE(c.name);
    Store& s = store();
    // Each case starts from the same old entries, so leftovers of the case before cannot pass for
    // results, and both a replacement and a refusal can be told from them.
    s = Store{};
    s.holidays = {day(6, 1, 2020)};
    s.providers = {provider(7, "0100", "Old")};
    s.prefixes = {prefix(8, "030", "Old area")};
    const Store before = s;
    // Without file text the path names a file that is never written.
    const std::string path = c.file ? write_file("import.lcr", c.file) : dir_ + "/missing.lcr";
    host.expect_file_dialog(path);
    // The message is expected only for a refusal, so a message during a good import is not
    // accounted for.
    if (c.refusal) host.expect_message(c.refusal, ui::IDOK);
    auto f = folder();
    // The command returns S_OK for a refused file too; the refusal shows in the message and in the
    // untouched tables.
    EXPECT_EQ(invoke(f.get(), "importlcr"), S_OK);
    EXPECT_EQ(host.pending(), 0u);
    if (c.refusal) {
      EXPECT_EQ(s.holidays, before.holidays);
      ASSERT_EQ(s.providers.size(), 1u);
      EXPECT_STREQ(s.providers[0].provname.lcrprovname, "Old");
      EXPECT_EQ(s.prefixes.size(), 1u);
      continue;
    }
    EXPECT_EQ(s.holidays, c.holidays);
    std::vector<std::pair<std::string, std::string>> providers, prefixes;
    for (const auto& p : s.providers) providers.emplace_back(p.provrnr.tbedialnr, p.provname.lcrprovname);
    for (const auto& p : s.prefixes) prefixes.emplace_back(p.lcrarearnr.tbedialnr, p.lcrareaname.tlnname);
    EXPECT_EQ(providers, c.providers);
    EXPECT_EQ(prefixes, c.prefixes);
    // In the one case with two prefixes both carry the name "North", so they must share an area id
    // although the file numbers them 5 and 6.
    if (c.prefixes.size() == 2) {
      EXPECT_EQ(number_of(s.prefixes[0].lcrareaid), number_of(s.prefixes[1].lcrareaid));
    }
    std::vector<std::tuple<std::string, uint32_t, uint32_t, std::string>> times;
    const auto areas = s.areas();
    for (const auto& t : s.times) {
      // Stays empty when the first slot holds id 0, which is how the default provider is stored.
      // Comparing prefixes spares the cases from knowing the ids that the server gives out.
      std::string first;
      for (const auto& p : s.providers)
        if (number_of(p.provid) == number_of(t.lcrprovidlist[0]) && number_of(t.lcrprovidlist[0])) first = p.provrnr.tbedialnr;
      const auto a = areas.find(number_of(t.lcrtimeareaid));
      times.emplace_back(a == areas.end() ? "" : a->second, t.lcrvaliddays, t.lcrtime, first);
      // No case names more than two providers for a time, so the third slot must remain 0.
      EXPECT_EQ(number_of(t.lcrprovidlist[2]), 0u);
    }
    EXPECT_EQ(times, c.times);
  }
}

// The time refers to file area 6, the second line of "North", so both the first and the later
// number of an area must lead to the id the server gave it.
TEST_F(LcrTest, ImportedTimesFindANewAreaByNameWhenTheServerLeavesItsIdOut) {
  Store& s = store();
  s.echo_request = true;
  host.expect_file_dialog(write_file("echo.lcr", "LZ k5 e089 sNorth k6 e0811 sNorth \nLR b0 k6 h8 \n"));
  auto f = folder();
  EXPECT_EQ(invoke(f.get(), "importlcr"), S_OK);
  ASSERT_EQ(s.prefixes.size(), 2u);
  EXPECT_EQ(number_of(s.prefixes[0].lcrareaid), number_of(s.prefixes[1].lcrareaid)) << "one area";
  ASSERT_EQ(s.times.size(), 1u);
  EXPECT_EQ(number_of(s.times[0].lcrtimeareaid), number_of(s.prefixes[0].lcrareaid));
}

// ---- the folder

TEST_F(LcrTest, EntriesShowAreaDaysTimeAndFirstProvider) {
  Store& s = store();
  s.providers = {provider(1, "01019", "Carrier")};
  s.prefixes = {prefix(5, "089", "North")};
  // 27000 seconds is 7.5 hours, shown as 07:30. The third entry has a day mask with no text of its
  // own and a provider that is not in the list; the fourth belongs to an area without a prefix.
  s.times = {entry(5, 0x1F, 27000, 0), entry(5, 0xE0, 3600, 1), entry(5, 127, 0, 9), entry(6, 0x1F, 0, 1)};
  auto f = folder();
  ASSERT_EQ(list(f.get()), S_OK);
  ASSERT_EQ(items_.size(), 3u) << "area 6 is not listed by the system";
  EXPECT_EQ(row(f.get(), 0), (std::vector<std::string>{"North", "Mon. - Fri.", "07:30", "Default provider"}));
  EXPECT_EQ(row(f.get(), 1), (std::vector<std::string>{"North", "Sat., Sun.", "01:00", "Carrier"}));
  EXPECT_EQ(row(f.get(), 2), (std::vector<std::string>{"North", "", "00:00", ""})) << "every day; a deleted provider";

  // Column 0: the weekend entry first (bit 0 is set only in the weekday mask); others leave the order.
  EXPECT_EQ(static_cast<int16_t>(f->CompareIDs(0, items_[0], items_[1]) & 0xFFFF), 1);
  // The order comes back in the low 16 bits of the result, so they are cut out and read as a
  // signed number; otherwise -1 would appear as 65535.
  EXPECT_EQ(static_cast<int16_t>(f->CompareIDs(0, items_[1], items_[0]) & 0xFFFF), -1);
  // Column 2 is the time: 07:30 and 01:00 compare as equal.
  EXPECT_EQ(f->CompareIDs(2, items_[0], items_[1]) & 0xFFFF, 0);
  // The rows have four columns, 0 to 3, so 4 is the first invalid one.
  EXPECT_EQ(f->CompareIDs(4, items_[0], items_[1]), com::E_INVALIDARG);
  // A well-formed item list that is not this folder's: the first two bytes give the item's length,
  // 10, and the last two are the zero length that ends the list.
  uint8_t foreign[12] = {10, 0, 'L', 'c', 'x', 1, 0, 0, 0, 1, 0, 0};
  EXPECT_EQ(f->CompareIDs(0, reinterpret_cast<shell::LPCITEMIDLIST>(foreign), items_[0]), com::E_FAIL);

  ComPtr<shell::IContextMenu> menu;
  ASSERT_EQ(f->CreateViewObject(0, shell::IContextMenu::iid, menu.put_void()), S_OK);
  char verb[32] = {};
  // Position 2 in the menu is the import.
  EXPECT_EQ(menu->GetCommandString(2, shell::GCS_VERBA, nullptr, verb, sizeof verb), S_OK);
  EXPECT_STREQ(verb, "importlcr");
}

TEST_F(LcrTest, EachSystemListsItsOwnEntries) {
  // The two systems differ in area name and in number of entries, so a listing taken from the
  // wrong store shows in either check.
  stores_[0].prefixes = {prefix(5, "089", "North")};
  stores_[0].times = {entry(5, 0x1F, 8 * 3600, 0)};
  stores_[1].prefixes = {prefix(6, "040", "South")};
  stores_[1].times = {entry(6, 0xE0, 9 * 3600, 0), entry(6, 0x1F, 9 * 3600, 0)};
  auto a = folder();
  ASSERT_EQ(list(a.get()), S_OK);
  ASSERT_EQ(items_.size(), 1u);
  EXPECT_EQ(cell(a.get(), items_[0], 0), "North");
  a.reset();  // the folder keeps its system current while it lives

  // The second system has to be made current before the folder is created, since folder() takes no
  // system of its own.
  use(system_b_.get());
  auto b = folder();
  ASSERT_EQ(list(b.get()), S_OK);
  ASSERT_EQ(items_.size(), 2u);
  for (auto* item : items_) EXPECT_EQ(cell(b.get(), item, 0), "South");
}

TEST_F(LcrTest, KeysStayDistinctBeyondFourThousandEntries) {
  Store& s = store();
  s.prefixes = {prefix(5, "089", "North")};
  // The times repeat after 1440 minutes, so several entries are alike in area, days and time, and
  // a key built from those values would not tell them apart.
  for (uint32_t i = 0; i < 5000; ++i) s.times.push_back(entry(5, 0x1F, (i % 1440) * 60, 0));
  auto f = folder();
  ASSERT_EQ(list(f.get()), S_OK);
  ASSERT_EQ(items_.size(), 5000u);
  std::set<std::string> keys;
  // The four bytes compared start at offset 6, after the item's two length bytes and the four that
  // follow them.
  for (auto* item : items_) keys.insert(std::string(reinterpret_cast<const char*>(item) + 6, 4));
  EXPECT_EQ(keys.size(), 5000u);
  EXPECT_EQ(cell(f.get(), items_[4999], 2), "11:19");  // entry 5000: minute 4999 % 1440 = 679
}

// ---- public holidays

TEST_F(LcrTest, HolidaysShowFourDigitYearsAndAreRemovedByTheirStoredValue) {
  Store& s = store();
  // Stored out of order, while the dialog must list by date. The value for 2070 is above the
  // signed 32-bit range, so reading it as signed would turn it negative and show a wrong year.
  s.holidays = {day(1, 1, 2070), day(24, 12, 1999), day(1, 1, 2000)};
  // 01:00 on a day that is already in the list, which the date picker then starts with.
  host.virtual_clock().set_wall_time(day(1, 1, 2000) + 3600);
  host.expect_dialog(frvcheaproute::IDD_HOLIDAYS, [&](ui::Dialog& d) {
    const auto& items = d.ctl(frvcheaproute::IDC_HOLI_LIST).items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, "24.12.1999");
    EXPECT_EQ(items[1].text, "01.01.2000");
    EXPECT_EQ(items[2].text, "01.01.2070");
    EXPECT_FALSE(d.is_enabled(frvcheaproute::IDC_HOLI_REMOVE));
    // The picker shows today, which is listed: Add writes nothing.
    d.click(frvcheaproute::IDC_HOLI_ADD);
    EXPECT_EQ(server_->count("lcrholi_create"), 0u);
    // The first and last rows, so that removal has to handle a selection with a gap.
    d.select_items(frvcheaproute::IDC_HOLI_LIST, {0, 2});
    EXPECT_TRUE(d.is_enabled(frvcheaproute::IDC_HOLI_REMOVE));
    d.click(frvcheaproute::IDC_HOLI_REMOVE);
    EXPECT_FALSE(d.is_enabled(frvcheaproute::IDC_HOLI_REMOVE));
    ASSERT_EQ(d.ctl(frvcheaproute::IDC_HOLI_LIST).items.size(), 1u);
    // 02:00 on the chosen day; the stored value expected at the end is the plain day, without the
    // time.
    d.set_time(frvcheaproute::IDC_HOLI_DATE, day(3, 10, 2030) + 7200);
    d.click(frvcheaproute::IDC_HOLI_ADD);
    // Leaving with Cancel takes nothing back: the removals and the new date are expected in the
    // store all the same.
    d.click(ui::IDCANCEL);
  });
  auto f = folder();
  EXPECT_EQ(invoke(f.get(), "editholi"), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  // Deleted in the order of the list, by the exact stored values and not by the displayed text.
  EXPECT_EQ(s.deleted_holidays, (std::vector<uint32_t>{day(24, 12, 1999), day(1, 1, 2070)}));
  EXPECT_EQ(s.holidays, (std::vector<uint32_t>{day(1, 1, 2000), day(3, 10, 2030)}));
}

}  // namespace
