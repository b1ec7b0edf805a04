// The call-number cache, its column orders and the table export.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cell_texts.h"
#include "numplan.h"
#include "plan_cache.h"
#include "platform/atomic_file.h"

namespace frvnumplan {
namespace {

// Builds call-number records in memory and checks what the cache, the column orders, the export
// and the cell texts make of them. Id, Put and Rec make zeroed records, so a test sets just the
// fields its rule depends on, and Fill takes them through Begin, Add and Finish before a test
// looks at the entries. The compare tests call CompareEntries and OrderKey on bare entries, and
// the export tests turn a filled cache into text and then into a file. The tables of cases give
// each row its own trace or message, so a failure names its row.
vs_id_t Id(uint32_t v) {
  vs_id_t id{};
  std::memcpy(id.id, &v, 4);
  return id;
}
// N comes from the array itself, so a call needs no size and cannot name a wrong one.
template <size_t N>
void Put(char (&field)[N], const char* text) {
  // Clearing the whole field first leaves no rest of a longer earlier text. A text of N or more
  // characters fills the field and then has no closing zero.
  std::memset(field, 0, N);
  std::memcpy(field, text, std::min(N, std::strlen(text)));
}
// The number goes into rnr.kw and whatever has no argument stays zero, among it name, state,
// interface and cri. Tests find the entry by rnrid, while owner is the object a number belongs to:
// Rec("0720", 6, 2, 500, 1) is number 0720 with id 2, of object 500.
vs_rnpinfo_t Rec(const char* rnr, unsigned group, uint32_t rnrid, uint32_t owner, unsigned type, uint32_t parid = 0) {
  vs_rnpinfo_t r{};
  Put(r.rnr.kw, rnr);
  r.ziffbewertgrp = static_cast<vs_ziffbewertgrp_t>(group);
  r.rnrid = Id(rnrid);
  r.identifier = Id(owner);
  r.type = static_cast<vs_rnptype_t>(type);
  r.parid = parid;
  return r;
}
// Records are added in the order of the list, which matters when two share an rnrid: the later one
// stands.
PlanCache Fill(std::initializer_list<vs_rnpinfo_t> records) {
  PlanCache c;
  c.Begin();
  for (const auto& r : records) c.Add(r);
  c.Finish();
  return c;
}
// Gives the numbers in the order the cache holds its entries, which need not be the order they
// were added in.
std::vector<std::string> Numbers(const PlanCache& c) {
  std::vector<std::string> out;
  for (const auto& [k, e] : c.entries()) out.push_back(Stored(e.record.rnr.kw));
  return out;
}

TEST(NumplanCache, SkipsHiddenNumbersAndKeepsTheLaterOfOneKey) {
  // "C".."F" in either case and the internal groups 2 to 4 get no entry.
  PlanCache c = Fill({Rec("10", 1, 1, 100, 1), Rec("C1", 1, 2, 101, 1), Rec("f2", 1, 3, 102, 1), Rec("30", 2, 4, 103, 1),
                      Rec("31", 4, 5, 104, 1), Rec("11", 1, 1, 105, 1)});
  // Of the six records C1 and f2 drop out by their first character, 30 and 31 by groups 2 and 4.
  // 10 and 11 share id 1, so one entry is left and it shows 11.
  EXPECT_EQ(Numbers(c), std::vector<std::string>{"11"});
}

TEST(NumplanCache, PairsTrunkAndTieLineNumbersWithTheirInternalNumber) {
  PlanCache c = Fill({Rec("20", 1, 1, 500, 1), Rec("0720", 6, 2, 500, 1), Rec("820", 7, 3, 500, 1), Rec("21", 1, 4, 501, 1),
                      Rec("0999", 6, 5, 777, 1)});
  // Five records make three entries: 0720 (group 6) and 820 (group 7) share object 500 with 20 and
  // fold into its entry, while 21 and 0999 stand alone.
  ASSERT_EQ(c.entries().size(), 3u);
  const Entry* e = c.Find(KeyBytes(Id(1)));
  ASSERT_TRUE(e);
  EXPECT_EQ(Stored(e->record.amtrnr.kw), "0720");
  EXPECT_EQ(Stored(e->record.fvrnr.kw), "820");
  // The entry also keeps the id of the number that joined it, not just its digits.
  EXPECT_TRUE(SameId(e->record.amtrnrid, Id(2)));
  // A trunk number of another object stays its own entry and shows itself as trunk number.
  const Entry* lone = c.Find(KeyBytes(Id(5)));
  ASSERT_TRUE(lone);
  EXPECT_EQ(Stored(lone->record.amtrnr.kw), "0999");

  // Deleting the internal number gives the trunk number back as its own entry.
  c.RemoveRnr(Id(1));
  const Entry* back = c.Find(KeyBytes(Id(2)));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->record.ziffbewertgrp, 6);
  EXPECT_FALSE(c.Find(KeyBytes(Id(1))));
  // Deleting the trunk number of an internal number only takes it off that entry.
  c.RemoveRnrIfCached(Id(99));
  EXPECT_EQ(c.entries().size(), 3u);
}

// Which trunk number joins an internal number depends on the type: the same object, the same
// procedure, any emergency number, never a door release; and always the same type.
TEST(NumplanCache, PairingFollowsTheRuleOfTheType) {
  // Takes the record by value, sets the procedure in that copy and hands it back through the comma
  // operator, so it can be used inside the table.
  auto with = [](vs_rnpinfo_t r, unsigned proz) { return r.infostruct.proz = static_cast<vs_rnpproz_t>(proz), r; };
  // Each refused row differs from its accepted neighbour in one field: object 500 or 501, type 6
  // or 7, procedure 3 or 4. The accepted procedure and emergency rows have different objects, so
  // equal owners cannot be what pairs them, and the door release has equal owners and still stays
  // apart.
  const struct {
    const char* what;
    vs_rnpinfo_t internal, trunk;
    bool paired;
  } cases[] = {
      {"same object", Rec("20", 1, 1, 500, 6), Rec("0720", 6, 2, 500, 6), true},
      {"other object", Rec("20", 1, 1, 500, 6), Rec("0720", 6, 2, 501, 6), false},
      {"other type", Rec("20", 1, 1, 500, 6), Rec("0720", 6, 2, 500, 7), false},
      {"same procedure", with(Rec("20", 1, 1, 500, 14), 3), with(Rec("0720", 6, 2, 501, 14), 3), true},
      {"other procedure", with(Rec("20", 1, 1, 500, 14), 3), with(Rec("0720", 6, 2, 501, 14), 4), false},
      {"emergency numbers", Rec("20", 1, 1, 500, 16), Rec("0720", 6, 2, 501, 16), true},
      {"door release", Rec("20", 1, 1, 500, 11), Rec("0720", 6, 2, 500, 11), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlanCache plan = Fill({c.internal, c.trunk});
    EXPECT_EQ(plan.entries().size(), c.paired ? 1u : 2u);
    // The internal number must be found under id 1 whether or not the pair was made; without a
    // partner its trunk field stays empty.
    const Entry* e = plan.Find(KeyBytes(Id(1)));
    ASSERT_TRUE(e);
    EXPECT_EQ(Stored(e->record.amtrnr.kw), c.paired ? "0720" : "");
  }
}

TEST(NumplanCache, FurtherAppearanceJoinsItsObject) {
  // A parallel appearance (parid set) of object 9's trunk number folds into object 9's entry.
  vs_rnpinfo_t own = Rec("40", 1, 9, 600, 1);
  // Its owner is 9, the rnrid of number 40, and not 40's own owner 600. Equal owners therefore
  // cannot explain the match.
  vs_rnpinfo_t trunk = Rec("0740", 6, 30, 9, 1, 7);
  PlanCache c = Fill({own, trunk});
  ASSERT_EQ(c.entries().size(), 1u);
  EXPECT_EQ(Stored(c.entries().begin()->second.record.amtrnr.kw), "0740");
}

TEST(NumplanCompare, EveryColumnAnswersMinusOneZeroOrOne) {
  Entry a, b;
  a.record = Rec("1*", 1, 1, 1, 1, 1);
  b.record = Rec("10", 1, 2, 2, 1, 1 + 65536);  // 65536 apart: the low word alone reads as equal
  // By byte value 'B' (66) comes before 'a' (97), so this pair tells a compare that ignores case
  // from one that does not.
  Put(a.record.name.tlnname, "Bob");
  Put(b.record.name.tlnname, "alice");
  a.record.cri = 70000;
  b.record.cri = 1;
  Put(a.record.amtrnr.kw, "#");
  Put(b.record.amtrnr.kw, "9");
  struct Case {
    int title;
    int expected;
  } cases[] = {{101, 1},   // '*' sorts after the digits
               {121, -1},  {102, 0}, {103, 1}, {104, 1}, {107, 0}, {127, 1}, {129, 0}, {128, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.title);
    EXPECT_EQ(CompareEntries(k.title, a, b), k.expected);
    // With the arguments swapped the answer must change its sign, and 0 must stay 0. A sort relies
    // on this: a compare that calls both orders "less" gives it no valid order.
    EXPECT_EQ(CompareEntries(k.title, b, a), -k.expected);
  }
  // Equal numbers fall back on the parent id, also across 65536.
  Put(b.record.rnr.kw, "1*");
  EXPECT_EQ(CompareEntries(101, a, b), -1);
}

// The list sorts by one key per row: every pair of a varied set of entries orders by its keys as
// CompareEntries orders it, in every column but the port column, which has no key.
TEST(NumplanCompare, SortKeysOrderAsThePairwiseCompare) {
  std::vector<Entry> entries(8);
  const char* numbers[] = {"1*", "10", "1#", "2", "", "10", "09", "1"};
  const char* names[] = {"Bob", "alice", "", "bob", "Zed", "", "ALICE", "z"};
  const char* texts[] = {"", "", "Key on 20", "key on 20", "", "MSN", "", "a"};
  for (size_t i = 0; i < entries.size(); ++i) {
    vs_rnpinfo_t& r = entries[i].record;
    // The parent ids are 0, 65536 and 131072, whose low 16 bits are all zero, so a key that kept
    // just those bits would see them as equal. Number "10" stands at index 1 and 5 with parent ids
    // 65536 and 131072, which puts the tie-break to use.
    r = Rec(numbers[i], 1, uint32_t(i + 1), uint32_t(i + 1), unsigned(i % 4), uint32_t(i % 3) * 65536);
    Put(r.name.tlnname, names[i]);
    // The four number fields take the same eight texts, each shifted by another offset, so a key
    // built from the wrong field would order some pairs differently.
    Put(r.clp.tlnrnr, numbers[(i + 3) % 8]);
    Put(r.amtrnr.kw, numbers[(i + 1) % 8]);
    Put(r.fvrnr.kw, numbers[(i + 2) % 8]);
    Put(r.nwrnr.kw, numbers[(i + 5) % 8]);
    // The values run 0, 37, 74 up to 222, and the last one, 259, wraps to 3. The order by this
    // field thus differs from the order of the index and has values on both sides of 128.
    r.cri = uint8_t(i * 37);
    r.interf = static_cast<vs_rnpif_t>(i % 3);
    r.state = static_cast<vs_rnpstate_t>(i % 2);
    entries[i].text = texts[i];
  }
  // Title 107 gives no key, so it must stay out of the loop below, which dereferences each key
  // without a check.
  EXPECT_FALSE(OrderKey(107, entries[0]));
  for (int title : {101, 121, 102, 103, 104, 105, 106, 108, 127, 129, 128, 999}) {
    SCOPED_TRACE(title);
    for (const Entry& a : entries)
      for (const Entry& b : entries) {
        const auto order = *OrderKey(title, a) <=> *OrderKey(title, b);
        // Turns the ordering into -1, 0 or 1 to match the answer of CompareEntries. The pairs
        // include each entry with itself, which must give 0.
        EXPECT_EQ(int(order > 0) - int(order < 0), CompareEntries(title, a, b))
            << Stored(a.record.rnr.kw) << " / " << Stored(b.record.rnr.kw);
      }
  }
}

// One title and thirteen column heads. The export joins the first two into one column, so its rows
// have twelve cells.
ExportTexts Texts() {
  return {"ZLT numbering plan",
          {"Internal no.", "Par.", "ID no.", "EID", "Name", "Type", "Reference call no.", "Interface", "F/S/A(/C)", "State",
           "Trunk", "Tie line", "Post-dialling (procedure)"}};
}
PlanCache ExportFixture() {
  vs_rnpinfo_t r = Rec("20", 1, 1, 500, 7);
  // The record just points at this local array, which ends with the function. The cache must
  // therefore hold its own copy of the second numbers by the time Fill returns.
  vs_tlnrnr_t second[2];
  Put(second[0].tlnrnr, "21");
  Put(second[1].tlnrnr, "22");
  r.zweitrnrlist = {2, second};
  // Holds a semicolon, a comma and quotation marks, so the cell needs quoting with either
  // separator.
  Put(r.name.tlnname, "Smith; \"J\", B");
  r.rea = {1, 0, 3};
  r.cri = 2;
  // 20 is added last and yet must come first in the export.
  return Fill({Rec("30", 1, 2, 501, 0), r});
}

TEST(NumplanExport, SeparatorJoinAndQuoting) {
  // In both cases the separator differs from the sign passed in.
  EXPECT_EQ(ListSeparator(','), ';');
  EXPECT_EQ(ListSeparator('.'), ',');
  PlanCache c = ExportFixture();
  auto type = [](const Entry&) { return std::string("PP"); };
  std::istringstream semi(ExportFile(c, Texts(), ';', type));
  std::string line;
  std::getline(semi, line);
  // getline takes off the line feed and leaves the carriage return, which shows that lines end in
  // both.
  EXPECT_EQ(line, "ZLT numbering plan;\r");
  std::getline(semi, line);
  EXPECT_EQ(line.rfind("Internal no.+Par.;ID no.;EID;", 0), 0u) << line;
  std::getline(semi, line);  // sorted by number: 20 before 30
  // Each cell is followed by a separator, the last one too, so twelve cells give twelve separators
  // outside the quotes. Quotation marks inside the name are doubled.
  EXPECT_EQ(line, "20+21,22;;-;\"Smith; \"\"J\"\", B\";PP;;-;1/-/3/2;;;;;\r");
  std::istringstream comma(ExportFile(c, Texts(), ',', type));
  std::getline(comma, line);
  EXPECT_EQ(line, "ZLT numbering plan,\r");
  std::getline(comma, line);
  std::getline(comma, line);
  // The second numbers are now joined by ';' because ',' separates the cells. The joining sign is
  // the one not used as separator, so this cell needs no quotes in either form.
  EXPECT_EQ(line, "20+21;22,,-,\"Smith; \"\"J\"\", B\",PP,,-,1/-/3/2,,,,,\r");
  std::getline(comma, line);
  EXPECT_EQ(line.rfind("30,", 0), 0u);
  // The text ends with the line feed of the last row; an empty line after it would make this read
  // succeed.
  EXPECT_FALSE(std::getline(comma, line));
}

TEST(NumplanExport, EmptyPlanGivesTwoLines) {
  PlanCache c;
  const std::string text = ExportFile(c, Texts(), ';', [](const Entry&) { return std::string(); });
  // The title and the column heads are written even without entries.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

TEST(NumplanExport, FailedWriteLeavesNoFile) {
  // The process id keeps test runs at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("numplan-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "plan.csv").string();
  // An empty answer means success; a failed write answers with a text.
  EXPECT_EQ(WriteExportFile(path, "a;\r\n"), "");
  std::ifstream in(path);
  std::string body((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(body, "a;\r\n");
  // The first file has to go before the failing write, or the check for a missing file would find
  // this one.
  std::filesystem::remove(path);
  platform::testing::set_atomic_write_fault(platform::testing::AtomicWriteFault::Write);
  EXPECT_NE(WriteExportFile(path, std::string(100000, 'x')), "");
  // Switched off before the checks that follow, so that later writes in this process do not fail
  // as well.
  platform::testing::set_atomic_write_fault(platform::testing::AtomicWriteFault::None);
  EXPECT_FALSE(std::filesystem::exists(path));
  // An empty directory also rules out a partly written file under another name.
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace frvnumplan

namespace frvnumplan {
namespace {

// Column texts of one entry: each case changes a plain internal number and names the column and
// the text it must show. The type texts here need no service.
TEST(NumplanCells, ColumnTextsFollowTheTypeRules) {
  using Change = void (*)(Entry&);
  // Each row names one change to the plain entry built in the loop. The lambdas capture nothing,
  // so they convert to the plain function pointer of Change.
  const struct {
    const char* what;
    Change change;
    int title;
    const char* text;
  } cases[] = {
      {"stars and hashes", [](Entry& e) { Put(e.record.rnr.kw, "1a5B"); }, IDS_COL_RNR, "1*5#"},
      {"second numbers",
       [](Entry& e) {
         // The first second number follows a '+' and the next one a comma, so 20 with 21 and 22
         // reads "20+21,22".
         Put(e.record.rnr.kw, "20");
         e.second.resize(2);
         Put(e.second[0].tlnrnr, "21");
         Put(e.second[1].tlnrnr, "22");
       },
       IDS_COL_RNR, "20+21,22"},
      {"no second numbers on a trunk number",
       [](Entry& e) {
         // The entry does carry a second number here; the type alone keeps it out of the cell.
         e.record.type = VS_RNPAMTSRNR;
         e.second.resize(1);
         Put(e.second[0].tlnrnr, "21");
       },
       IDS_COL_RNR, "10"},
      {"internal column only for internal numbers",
       [](Entry& e) { e.record.ziffbewertgrp = static_cast<vs_ziffbewertgrp_t>(6); }, IDS_COL_RNR, ""},
      {"parallel index", [](Entry& e) { e.record.parid = 65537; }, IDS_COL_PAR, "/65537"},
      {"no parallel index on a hunt group", [](Entry& e) { e.record.type = VS_RNPSAS, e.record.parid = 2; },
       IDS_COL_PAR, ""},
      {"EID", [](Entry& e) { e.record.cri = 5; }, IDS_COL_EID, "2"},
      {"EID of an MSN", [](Entry& e) { e.record.cri = 128; }, IDS_COL_EID, "-"},
      {"EID of an analogue terminal", [](Entry& e) { e.record.type = VS_RNPABTLN; }, IDS_COL_EID, "-"},
      {"ID no. of a door release", [](Entry& e) { e.record.type = VS_RNPTUEROEFFNER; }, IDS_COL_CLP, ""},
      {"no name for a procedure", [](Entry& e) { e.record.type = VS_RNPPROZEDUR; }, IDS_COL_NAME, ""},
      {"interface text", [](Entry& e) { e.record.interf = static_cast<vs_rnpif_t>(4); }, IDS_COL_INTERF, "a/b"},
      {"no interface of a key", [](Entry& e) { e.record.type = VS_RNPTASTERNR, e.record.interf = static_cast<vs_rnpif_t>(4); },
       IDS_COL_INTERF, "-"},
      {"state text", [](Entry& e) { e.record.state = static_cast<vs_rnpstate_t>(3); }, IDS_COL_STATE, "Barred"},
      {"no state of a hunt group", [](Entry& e) { e.record.type = VS_RNPSAS, e.record.state = static_cast<vs_rnpstate_t>(3); },
       IDS_COL_STATE, ""},
      {"portable part address",
       [](Entry& e) { e.record.type = VS_RNPPPTLN, e.record.rea = {1, 0, 3}, e.record.cri = 2; }, IDS_COL_FSA,
       "1/-/3/2"},
      {"frame 0", [](Entry& e) { e.record.type = VS_RNPPPTLN, e.record.rea = {0, 1, 3}; }, IDS_COL_FSA, ""},
      {"more addresses, high port", [](Entry& e) { e.record.morefsa = vs_bool_true, e.record.rea = {1, 2, 130}; },
       IDS_COL_FSA, "1/2/- ..."},
      {"more addresses, low port", [](Entry& e) { e.record.morefsa = vs_bool_true, e.record.rea = {1, 2, 100}; },
       IDS_COL_FSA, "1/2/100 ..."},
      {"analogue address", [](Entry& e) { e.record.type = VS_RNPABTLN, e.record.rea = {2, 10, 0}; }, IDS_COL_FSA,
       "2/10/-"},
      {"no address of a hunt group", [](Entry& e) { e.record.type = VS_RNPSAS, e.record.rea = {1, 1, 1}; },
       IDS_COL_FSA, ""},
      {"trunk number", [](Entry& e) { Put(e.record.amtrnr.kw, "0a"); }, IDS_COL_AMT, "0*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Entry e;
    // Built anew for every row, so no change reaches the next one. A row that sets no type is thus
    // checked as VS_RNPKEYTELS0 in the first internal group.
    e.record = Rec("10", VS_RNR_ZIFF_BEW_GRP_INTERN1, 1, 1, VS_RNPKEYTELS0);
    c.change(e);
    EXPECT_EQ(CellText(c.title, e, "", TextContext{}), c.text);
  }
}

TEST(NumplanCells, TypeTextsWithoutTheService) {
  using Change = void (*)(vs_rnpinfo_t&);
  const struct {
    const char* what;
    Change change;
    const char* text;
  } cases[] = {
      {"key", [](vs_rnpinfo_t& r) { r.type = VS_RNPTASTERNR, Put(r.infornr.natrnr.rnr.rnr, "3b"); }, "Key on 3#"},
      {"speed dial, all groups", [](vs_rnpinfo_t& r) { r.type = VS_RNPKWRNR, r.infostruct.kwgrp = 254; },
       "Speed-dial no. Grp. All, "},
      {"speed dial, no group",
       [](vs_rnpinfo_t& r) {
         // Group 255 shows as "-", 254 as "All" and 3 as its number. The three number parts 49, 89
         // and 123 follow each other without a sign between them.
         r.type = VS_RNPKWRNR, r.infostruct.kwgrp = 255;
         Put(r.infornr.lkz.lkz, "49"), Put(r.infornr.natrnr.onkz.onkz, "89"), Put(r.infornr.natrnr.rnr.rnr, "123");
       },
       "Speed-dial no. Grp. -, 4989123"},
      {"speed dial, group 3", [](vs_rnpinfo_t& r) { r.type = VS_RNPKWRNR, r.infostruct.kwgrp = 3; },
       "Speed-dial no. Grp. 3, "},
      {"ISDN MSN", [](vs_rnpinfo_t& r) { r.type = VS_RNPS0TLN, r.cri = 130; }, "MSN"},
      {"ISDN subscriber", [](vs_rnpinfo_t& r) { r.type = VS_RNPS0TLN, r.cri = 4; }, "ISDN subscr."},
      {"grouped virtual terminal without a terminal type",
       [](vs_rnpinfo_t& r) { r.type = VS_RNPVTEL, r.infostruct.vteltyp = VS_RNPINFOSTRUCTVTELTYP_GRP; },
       "VTel, grouped ()"},
      {"portable part", [](vs_rnpinfo_t& r) { r.type = VS_RNPPPTLN, r.interf = static_cast<vs_rnpif_t>(14); }, "GAP"},
      {"trunk number, short texts", [](vs_rnpinfo_t& r) { r.type = VS_RNPAMTSRNR; }, "Access code"},
      {"main call number", [](vs_rnpinfo_t& r) { r.type = VS_RNPHAUPTRNR; }, "Central call no."},
      {"parallel second number",
       [](vs_rnpinfo_t& r) { r.type = VS_RNPZWEITRNR, r.parid = 1, Put(r.infornr.natrnr.rnr.rnr, "20"); },
       "Call no. to Parallel call no. 20"},
      {"special-call second number",
       [](vs_rnpinfo_t& r) { r.type = VS_RNPZWEITRNR, r.rufart = VS_RNPLANRUFART_SONDERRUF; },
       "Number with special call to  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Entry e;
    e.record = Rec("10", VS_RNR_ZIFF_BEW_GRP_INTERN1, 1, 1, 0);
    c.change(e.record);
    // Starts as false, so a call that leaves the flag alone counts as no change.
    bool changed = false;
    EXPECT_EQ(TypeText(e, TextContext{}, &changed), c.text);
    // Only a second number keeps its text in the entry.
    EXPECT_EQ(changed, e.record.type == VS_RNPZWEITRNR);
  }
}

TEST(NumplanCells, IconsByTypeAndLineType) {
  vs_rnpinfo_t r{};
  const struct {
    unsigned type, cri;
    int index;
  } cases[] = {{7, 0, 2}, {33, 0, 3}, {18, 0, 3}, {18, VS_XLTGTYP_QSIGIP, 17}, {0, 0, 4}, {40, 0, 4},
               {19, 0, 14}, {4, 0, 12}, {27, 0, 16}, {6, 0, 9}};
  for (const auto& c : cases) {
    r.type = static_cast<vs_rnptype_t>(c.type);
    // One record serves all rows, so cri must be set each time: type 18 gives icon 3 or, with
    // VS_XLTGTYP_QSIGIP in cri, icon 17.
    r.cri = c.cri;
    EXPECT_EQ(ImageIndex(r), c.index) << c.type;
  }
  // ImageIndex answers are positions in this table, so its length and order must change together
  // with them.
  EXPECT_EQ(std::size(kImageIcons), 19u);
}

}  // namespace
}  // namespace frvnumplan
