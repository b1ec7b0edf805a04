// The diagnostic plug-in: the log reader and text table over hand-built bytes, the entry texts,
// the filter store, a listing over FakeTelvo with its file system, the export and the pages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "faultlog_fixture.h"
#include "ferovan/folder_interfaces.h"
#include "ferovan/item_menu.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/folder.h"
#include "platform/shell/notify.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"

namespace faultlog_test {
namespace {

using frvfaultlog::ErrorLogReader;
using frvfaultlog::TextTable;

// Gives slot k the time k, so the time of a decoded record names the slot that it was read from.
std::vector<RawRecord> numbered(uint32_t count) {
  std::vector<RawRecord> slots(count);
  for (uint32_t k = 0; k < count; ++k) slots[k].time = k;  // marks the slot
  return slots;
}

// Drains the reader batch by batch until a batch comes back with 0 records, and returns the time
// marks in reading order. It goes on from where the reader stands, so a test may take a first
// batch itself and collect the remainder here.
std::vector<uint32_t> read_all(ErrorLogReader& reader, uint32_t batch, std::vector<uint32_t>* batches = nullptr) {
  std::vector<uint32_t> marks;
  for (;;) {
    // A fresh vector for every batch, so the marks of one batch are taken over once, whatever an
    // earlier batch left behind.
    std::vector<vs_errormsginfo_t> out;
    const uint32_t n = reader.ReadBatch(batch, out);
    if (batches) batches->push_back(n);
    if (n == 0) break;
    for (const auto& r : out) marks.push_back(r.time);
  }
  return marks;
}

// The slot of a record is its index modulo the capacity. With 250 records written into 100 slots
// the newest index is 249, in slot 49, and the reading goes down from there.
TEST(ErrorLogReaderTest, ReadsTheRingNewestFirstAndNeverTheOldestSlot) {
  ErrorLogReader reader;
  ASSERT_TRUE(reader.Open(log_bytes(100, 250, numbered(100))));
  std::vector<vs_errormsginfo_t> first;
  ASSERT_EQ(reader.ReadBatch(20, first), 20u);
  EXPECT_EQ(first.front().time, 49u);  // index 249 in slot 49
  EXPECT_EQ(first.back().time, 30u);   // index 230
  // The same reader continues at index 229 and goes down to 151, which is 79 records. On the way
  // it wraps from slot 0 (index 200) to slot 99 (index 199).
  std::vector<uint32_t> rest = read_all(reader, 20);
  EXPECT_EQ(rest.size(), 79u);         // 99 in all: index 150 (the oldest slot) is not read
  EXPECT_EQ(rest.back(), 51u);         // index 151
}

// The number of records given is bounded by the bytes that are there, not by the counts in the
// header. Reading starts at the newest record and ends at the first one whose slot is not whole,
// even if older slots are complete.
TEST(ErrorLogReaderTest, MalformedFilesGiveNoRecords) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t records;
  };
  std::vector<uint8_t> cut = log_bytes(4, 4, numbered(4));
  // The header is five words (20 bytes) and a slot 320 bytes, so slots 0 and 1 stay whole and slot
  // 2 keeps 100 bytes. Index 3, the first to be read, is already gone, so the two whole slots are
  // not reached.
  cut.resize(20 + 320 * 2 + 100);  // slots 2 and 3 lie (partly) past the end
  std::vector<uint8_t> cut_late = log_bytes(4, 6, numbered(4));
  // Here 6 records went into 4 slots: the newest index 5 is in slot 1 and index 4 in slot 0, both
  // whole. Two records come out before slot 3 ends the reading.
  cut_late.resize(20 + 320 * 2);  // indexes 5 and 4 in slots 1 and 0; index 3 (slot 3) is missing
  // Files of 10 and 19 bytes end inside the 20-byte header. A capacity of 0 leaves no slot to
  // compute, because index modulo 0 has no value. The huge counts name slots of which not one byte
  // is present.
  const Case cases[] = {
      {"empty", {}, 0},
      {"10 bytes", std::vector<uint8_t>(10, 0xFF), 0},
      {"19 bytes", std::vector<uint8_t>(19, 0xFF), 0},
      {"capacity 0", log_bytes(0, 5, numbered(2)), 0},
      {"write count 0", log_bytes(5, 0, numbered(5)), 0},
      {"huge counts, no slots", words({0, 0, 0xFFFFFFFF, 0, 0xFFFFFFFF}), 0},
      {"cut copy", cut, 0},  // the newest slot (3) is already past the end
      {"cut after two slots", cut_late, 2},
  };
  for (const Case& c : cases) {
    ErrorLogReader reader;
    // The result of Open is left open on purpose of the count: a bad file may be refused here or
    // give an empty first batch, but ReadBatch must return 0 after either.
    reader.Open(c.bytes);
    EXPECT_EQ(read_all(reader, 20).size(), c.records) << c.what;
  }
}

// The tag selects how the parameter area is decoded: 1 as text, 3 as long values, 7 as the reare
// fields. The codes in the file are mapped to the enumerations, and a code outside the known range
// (9 here) gets a fallback instead of being cast.
TEST(ErrorLogReaderTest, DecodesCodesAndParameterAreasByTag) {
  RawRecord text{.cause = 1, .severity = 2, .action = 6, .tag = 1};
  // The 216 letters fill the whole area, so decoding has to set the terminator itself. It takes
  // the place of the last letter, which leaves 215 characters.
  text.area.assign(216, 'A');  // no terminator within the area
  RawRecord longs{.cause = 9, .severity = 9, .action = 9, .tag = 3, .area = {0, 0, 0, 0x12}};
  RawRecord reare{.cause = 3, .severity = 6, .action = 5, .tag = 7, .area = words({1, 2, 3, 4, 0xFFFFFFFF})};
  const vs_errormsginfo_t t = frvfaultlog::DecodeErrorLogRecord(raw_record(text).data());
  EXPECT_EQ(t.cause, VS_ERRORLOGCAUSE_SW);
  EXPECT_EQ(t.severity, VS_ERRORLOGSEV_HINT);
  EXPECT_EQ(t.action, VS_ERRORLOGACTION_HALBAMT);
  EXPECT_EQ(std::string(t.text.array.c).size(), 215u);
  const vs_errormsginfo_t l = frvfaultlog::DecodeErrorLogRecord(raw_record(longs).data());
  // Code 9 is unknown for cause, severity and action alike, and each has its own fallback:
  // unknown, debug and none.
  EXPECT_EQ(l.cause, VS_ERRORLOGCAUSE_UNKNOWN);
  EXPECT_EQ(l.severity, VS_ERRORLOGSEV_DEBUG);
  EXPECT_EQ(l.action, VS_ERRORLOGACTION_NONE);
  // The bytes 00 00 00 12 are copied as they stand. A little-endian machine reads them as
  // 0x12000000, whereas the head of the record is converted from big-endian words.
  EXPECT_EQ(static_cast<uint32_t>(l.text.array.l[0]), 0x12000000u);  // the file's byte order kept
  // The 216 bytes of the area fill the long values 0 to 53, so number 54 gets nothing from it and
  // must be zero.
  EXPECT_EQ(l.text.array.l[54], 0);
  const vs_errormsginfo_t r = frvfaultlog::DecodeErrorLogRecord(raw_record(reare).data());
  EXPECT_EQ(r.cause, VS_ERRORLOGCAUSE_HWPBG);
  EXPECT_EQ(r.severity, VS_ERRORLOGSEV_JOURNAL);
  // The fifth word, 0xFFFFFFFF, is taken as a signed number.
  EXPECT_EQ(r.text.reare.slot_tg, -1);
  EXPECT_EQ(r.text.re.frame, 0);  // fields of other tags stay zero
}

// Parsing turns the file's text into templates for FillTemplate: $n becomes %s, and the n of the
// first and second slot is kept in params. Every non-empty column checked here ends with an added
// blank.
TEST(TextTableTest, ReadsEntriesWithTheirSlotsAndRewrites) {
  // The first line is the header and yields no row. The literal for 0x000B is split after \xDF
  // because the hex escape would otherwise take the following e as another digit.
  const std::string file =
      "Number;Text;Explanation\r\n"
      "0x0012;Board $1 in slot $2 failed;Check the board;x;x;x;x;x;x; comment 0x junk\r\n"
      "0x0A;100% @ home $;line\r\nbreak;;;;;;;\n"
      "0x000B;Stra\xDF" "e \xC4nderung;text 0x000C;inner;;;;;;;\n"
      "0x0D;$3 then $1;$2 only;;;;;;;\n"
      "0x12d;never;;;;;;;;\n"
      "0x0E;after the end;;;;;;;;\n";
  TextTable table;
  ASSERT_TRUE(frvfaultlog::ParseTextTable(file, table, true));
  // Row numbers are hexadecimal in the file, so 0x0012 is row 18.
  EXPECT_EQ(table.rows[18].columns[0], "Board %s in slot %s failed ");
  EXPECT_EQ(table.rows[18].columns[1], "Check the board ");
  EXPECT_EQ(table.rows[18].params[0], 1);
  EXPECT_EQ(table.rows[18].params[1], 2);
  // A percent sign is doubled so that filling the template later gives it back as one. The @ is
  // doubled too, and a $ without a digit becomes a blank, which with the added one at the end
  // makes two.
  EXPECT_EQ(table.rows[10].columns[0], "100%% @@ home  ");
  // A line break inside a field does not end the entry. The CR and the LF each become a blank.
  EXPECT_EQ(table.rows[10].columns[1], "line  break ");
  // The Latin-1 bytes 0xDF and 0xC4 are spelled out as ss and Ae.
  EXPECT_EQ(table.rows[11].columns[0], "Strasse Aenderung ");
  EXPECT_EQ(table.rows[11].columns[1], "");           // "0x" started a new entry inside the text
  EXPECT_EQ(table.rows[12].columns[0], "inner ");
  // The text "$3 then $1" first sets params to 3 and 1. The explanation "$2 only" then replaces
  // the first with 2.
  EXPECT_EQ(table.rows[13].params[0], 2);             // the last field with a first slot wins
  // The explanation has no second slot, so the 1 from the text column stays.
  EXPECT_EQ(table.rows[13].params[1], 1);
  // 0x12d is 301, beyond the rows of the table. It stops the parsing altogether, so the valid
  // entry 0x0E behind it is not stored either.
  EXPECT_EQ(table.rows[14].columns[0], "");           // 0x12d ended the reading
}

// The first line must hold between 1 and 199 characters. An empty file, an empty first line and a
// header of 200 characters are refused, while 199 characters pass and the entries after them are
// read.
TEST(TextTableTest, RefusesAnUnusableHeaderLine) {
  for (const std::string& file : {std::string(), std::string("\n0x01;a;;;;;;;;"), std::string(200, 'h') + "\n"}) {
    TextTable table;
    EXPECT_FALSE(frvfaultlog::ParseTextTable(file, table, true));
  }
  TextTable table;
  EXPECT_TRUE(frvfaultlog::ParseTextTable(std::string(199, 'h') + "\n0x01;a;;;;;;;;", table, true));
  EXPECT_EQ(table.rows[1].columns[0], "a ");
}

// Parameters arrive as "$n=value;" pieces in one string. SplitParameters takes the values out, and
// FillTemplate puts them into the %s slots from left to right without handing the template to a
// printf function.
TEST(TemplateTest, FillsSlotsAndLeavesOtherPercentSequencesAlone) {
  // "junk " before the first $ and " tail" after the last semicolon belong to no value and are
  // dropped.
  const auto values = frvfaultlog::SplitParameters("junk $1=17;$2=3; tail");
  ASSERT_EQ(values.size(), 2u);
  // The first of two text parameters comes out with a blank of its own after it, the last one
  // without. Together with the template's blank this makes two after 17 and one after 3.
  EXPECT_EQ(frvfaultlog::FillTemplate("Board %s in slot %s ", values), "Board 17  in slot 3 ");
  // %% gives one percent sign and takes away the special meaning of what follows, so "%%s" is no
  // slot and the value x stays unused.
  EXPECT_EQ(frvfaultlog::FillTemplate("%%n%%n%%s%%s", {"x"}), "%n%n%s%s");
  // There is one value for two slots: the first %s gets it and the second becomes empty. %d is no
  // slot and is copied as it is, and the closing %% gives a single percent sign.
  EXPECT_EQ(frvfaultlog::FillTemplate("50%% of %s and %d %s%%", {"a"}), "50% of a and %d %");
  EXPECT_EQ(frvfaultlog::CountSlots("%%s 100%%"), 0u);
  EXPECT_EQ(frvfaultlog::SplitParameters("$1=only;"), std::vector<std::string>{"only"});
}

// ---- entry texts

class EntryTest : public FaultlogTest {
 protected:
  // Puts a header line in front of the rows, because the parser takes the first line of a file as
  // the header and refuses a file without one.
  TextTable table_with(const std::string& rows) {
    TextTable t;
    EXPECT_TRUE(frvfaultlog::ParseTextTable("header\n" + rows, t, true));
    return t;
  }
  // Sends the record through its raw file form and the decoder, so a test covers the way from log
  // bytes to shown texts. The index counts from 0, the serial number of the entry from 1.
  frvfaultlog::DiagnoseEntry compose(const RawRecord& r, const TextTable& t, uint32_t index = 0) {
    return frvfaultlog::ComposeDiagnoseEntry(frvfaultlog::DecodeErrorLogRecord(raw_record(r).data()), index, t,
                                             frvfaultlog::DefaultTextIds(false).action);
  }
};

// The tag decides where the text comes from: the table row of the record's number, the record's
// own area, a fixed message, or nowhere. It also decides whether the number is reported or shown
// as 0.
TEST_F(EntryTest, TextsFollowTheTag) {
  // Rows 5 and 7 differ in the order of their slots, row 6 has none, and row 8 has percent
  // sequences that must come out literally. The blank at the end of row 5's text stays next to the
  // added one, hence two blanks in the results.
  const TextTable t = table_with(
      "0x05;Slot $1 of $2 ;Explained;;;;;;;\n"
      "0x06;Plain;No inserts;;;;;;;\n"
      "0x07;Swapped $2 of $1;;;;;;;;\n"
      "0x08;Field %n%n%s%s and $1;;;;;;;;\n");
  struct Case {
    const char* what;
    RawRecord record;
    std::string text, explanation;
    uint32_t number;
  };
  // For tag 4 the slot numbers pick the words of the area: with 2 and 5, "Swapped $2 of $1" gives
  // "Swapped 5 of 2". An empty explanation column comes out as one blank, but as an empty string
  // where the table is not used. Text without $n= pieces under the software cause is shown as it
  // stands, with number 0. Number 300 lies outside the table and keeps its number without texts.
  const Case cases[] = {
      {"noparam with a slot", {.number = 5, .tag = 0}, "Die Versorgung der NOPARAM Diagnose Meldung stimmt nicht!!!", "", 5},
      {"noparam", {.number = 6, .tag = 0}, "Plain ", "No inserts ", 6},
      {"RE 1,2", {.number = 5, .tag = 4, .area = words({2, 5})}, "Slot 2 of 5  ", "Explained ", 5},
      {"RE 2,1", {.number = 7, .tag = 4, .area = words({2, 5})}, "Swapped 5 of 2 ", " ", 7},
      {"text parameters", {.number = 5, .tag = 1, .area = {'$', '1', '=', '7', ';', '$', '2', '=', '9', ';'}},
       "Slot 7  of 9  ", "Explained ", 5},
      {"format signs literal", {.number = 8, .tag = 1, .area = {'$', '1', '=', '%', 'n', ';'}},
       "Field %n%n%s%s and %n ", " ", 8},
      {"own text, software", {.cause = 1, .number = 5, .tag = 1, .area = {'9', '9', '%', ' ', 'o', 'k'}}, "99% ok", "", 0},
      {"number 0", {.number = 0, .tag = 1}, "Invalid Error Number", "Invalid Error Number", 0},
      {"number above 256", {.number = 300, .tag = 1}, "", "", 300},
      {"long", {.number = 5, .tag = 3, .area = {0, 0, 0, 0x12}}, "", "", 0},
      {"octets", {.number = 5, .tag = 2, .area = {0x41}}, "", "", 0},
      {"trunk", {.number = 6, .tag = 10}, "", "", 6},
      {"undefined tag", {.number = 5, .tag = 11}, "Diagnostic tag is not defined in the ZLT.", "", 0},
  };
  for (const Case& c : cases) {
    const frvfaultlog::DiagnoseEntry e = compose(c.record, t);
    EXPECT_EQ(e.text, c.text) << c.what;
    EXPECT_EQ(e.explanation, c.explanation) << c.what;
    EXPECT_EQ(e.text_number, c.number) << c.what;
  }
}

// Covers the fields that need no text table: serial number, severity, action, time and the raw
// parameters.
TEST_F(EntryTest, FixedFieldsAndArrays) {
  const TextTable none;
  // 86400 seconds are one day and 3661 are 1 h 1 min 1 s, which leads to the second of January
  // 1970 at 01:01:01. Index 41 gives serial number 42.
  const frvfaultlog::DiagnoseEntry e = compose({.time = 86400 + 3661, .severity = 2, .action = 6, .tag = 3,
                                                .area = {0, 0, 0, 0x12}},
                                               none, 41);
  EXPECT_EQ(e.serial, "000042");
  EXPECT_EQ(e.severity, "Information");
  EXPECT_EQ(e.action, "Partially restricted");
  EXPECT_EQ(e.date_time, "01/02/70 01:01:01");
  EXPECT_EQ(static_cast<uint32_t>(e.longs[0]), 0x12000000u);
  // A following record shows nothing of the earlier one's values.
  const frvfaultlog::DiagnoseEntry next = compose({.tag = 2, .area = {0x41}}, none);
  // The long values and the bytes of an entry are stored apart: the 0x41 in bytes[0] does not show
  // up in longs[0], as it would if both shared memory.
  EXPECT_EQ(next.longs[0], 0);
  EXPECT_EQ(next.bytes[0], 0x41);
  // compose was called with its default index 0, hence serial number 000001. The first field of an
  // export line is these six digits, a semicolon and a blank.
  EXPECT_EQ(frvfaultlog::ExportLine(next).substr(0, 8), "000001; ");
  ui::set_language(ui::Lang::De);
  // German puts the day first and uses dots, where English has the month first and slashes. The
  // language need not be set back, because the fixture's SetUp chooses English for the next test.
  EXPECT_EQ(frvfaultlog::FormatDiagnoseTime(86400), "02.01.70 00:00:00");
}

// ---- filter store and filter test

TEST_F(FaultlogTest, FirstUseWritesTheDefaultFilterWithAndWithoutExpertMode) {
  for (bool expert : {false, true}) {
    // The deletion has to come before set_expert, because the expert key lies below DiagnoseKey
    // and would be deleted along with it.
    platform::registry::store().delete_tree(platform::registry::Hive::CurrentUser, frvfaultlog::DiagnoseKey());
    set_expert(expert);
    frvfaultlog::InitDiagnoseFilter();
    EXPECT_EQ(filter_value("Mask"), expert ? 30u : 14u);
    EXPECT_EQ(filter_value("Cause"), 6u);
    // 6 is the severity that the filter page shows as "All".
    EXPECT_EQ(filter_value("Severity"), 6u);
    EXPECT_EQ(filter_value("Action"), 7u);
    frvfaultlog::TextIdTables ids;
    frvfaultlog::ReadDiagnoseTextIds(ids);
    // This cause has a text id in expert mode only. Without it the id is 0, which leaves the cause
    // without a text.
    EXPECT_EQ(ids.cause[3], expert ? 148u : 0u);
    EXPECT_EQ(ids.action[7], 165u);
  }
}

// A record must pass each criterion whose mask bit is set, unless one of them stands on "All".
// Apart from that, the software cause needs bit 16.
TEST(FilterTest, AcceptsByTheCriteriaThatAreOn) {
  auto rec = [](vs_errorlogsev_t s, vs_errorlogcause_t c) {
    vs_errormsginfo_t r{};
    r.severity = s;
    r.cause = c;
    return r;
  };
  struct Case {
    uint32_t mask;
    vs_errorlogsev_t severity;
    vs_errorlogcause_t cause;
    vs_errormsginfo_t record;
    bool kept;
  };
  const auto E = VS_ERRORLOGSEV_ERROR, W = VS_ERRORLOGSEV_WARNING, ALL = VS_ERRORLOGSEV_ALL;
  const auto M = VS_ERRORLOGCAUSE_HWPBG, C = VS_ERRORLOGCAUSE_HWSBG, SW = VS_ERRORLOGCAUSE_SW;
  // Mask 6 is 2 (cause) + 4 (severity). With "error" and "module" set, a record that matches just
  // one of the two is dropped. With the severity on "All" a record of another cause passes, but
  // one of unknown cause is still dropped while bit 16 is off.
  const Case cases[] = {
      {14, ALL, VS_ERRORLOGCAUSE_ALL, rec(W, C), true},
      {14, ALL, VS_ERRORLOGCAUSE_ALL, rec(W, SW), false},  // software only in expert mode
      {30, ALL, VS_ERRORLOGCAUSE_ALL, rec(W, SW), true},
      {6, E, M, rec(E, M), true},
      {6, E, M, rec(E, C), false},
      {6, E, M, rec(W, M), false},
      {6, ALL, M, rec(W, C), true},   // "All" on one criterion passes every record
      {6, ALL, M, rec(W, VS_ERRORLOGCAUSE_UNKNOWN), false},
  };
  for (const Case& c : cases) {
    // The filter takes the cause before the severity, the other way round than Case. The action is
    // "All" throughout and so decides none of the cases.
    vs_errormsgsearchfilter_t f{c.mask, c.cause, c.severity, VS_ERRORLOGACTION_ALL};
    EXPECT_EQ(frvfaultlog::AcceptDiagnoseRecord(f, c.record), c.kept) << c.mask << " " << c.severity << " " << c.cause;
  }
}

// ---- the listing over the online system

const char* const kTable = "header\r\n0x0001;Board $1 failed;Replace it;;;;;;;\r\n";

// The record of time 1000 is the one with a table text: number 1 with tag 4 and the words 3 and 4,
// which turns "Board $1 failed" into "Board 3 failed". The table's text uses one slot, so the 4 is
// not shown.
std::vector<RawRecord> listing_log() {
  // Slots 0..3 written in order; slot 2 has the software cause, dropped without expert mode.
  return {{.time = 1000, .cause = 2, .severity = 4, .number = 1, .tag = 4, .area = words({3, 4})},
          {.time = 2000, .cause = 3, .severity = 5},
          {.time = 3000, .cause = 1, .severity = 2},
          {.time = 4000, .cause = 5, .severity = 6}};
}

// The serial number counts the records examined, not those shown, so a dropped record leaves a gap
// in the numbering.
TEST_F(FaultlogTest, ListingShowsTheLogNewestFirstWithGapsForDroppedRecords) {
  // 4 records in 8 slots mean that the ring has not wrapped. In this state the record in slot 0 is
  // read as well, unlike the oldest one of a full ring.
  online(log_bytes(8, 4, listing_log()), kTable);
  frvfaultlog::InitDiagnoseFilter();
  frvfaultlog::Listing l = frvfaultlog::RunListing(true, 0);
  ASSERT_EQ(l.entries.size(), 3u);
  EXPECT_EQ(l.entries[0].second.serial, "000001");
  EXPECT_EQ(l.entries[0].second.time, 4000u);
  EXPECT_EQ(l.entries[1].second.serial, "000003");  // 000002 was the software record
  EXPECT_EQ(l.entries[2].second.text, "Board 3 failed ");
  EXPECT_EQ(l.entries[2].second.explanation, "Replace it ");
  // A listing also fills the shared export data with one line for each entry shown, so an export
  // afterwards holds what the list shows.
  EXPECT_EQ(frvfaultlog::Exports().lines.size(), 3u);
  EXPECT_EQ(frvfaultlog::Exports().counter, 3u);

  set_expert(true);
  // InitDiagnoseFilter is not called again: the listing itself looks at the expert mode, lets the
  // software record through and brings the stored mask to 30.
  EXPECT_EQ(frvfaultlog::RunListing(true, 0).entries.size(), 4u);
  EXPECT_EQ(filter_value("Mask"), 30u);
}

// Mask 0 means that no criterion is on. The listing then ends before it asks the server for a
// file.
TEST_F(FaultlogTest, ListingReadsNothingWithoutCriteriaAndOnlyDownloadsForFolders) {
  online(log_bytes(8, 4, listing_log()), kTable);
  frvfaultlog::InitDiagnoseFilter();
  frvfaultlog::WriteDiagnoseFilter({0, VS_ERRORLOGCAUSE_ALL, VS_ERRORLOGSEV_ALL, VS_ERRORLOGACTION_ALL});
  EXPECT_FALSE(frvfaultlog::RunListing(true, 0).downloaded);
  EXPECT_EQ(server().count("fsitemsearch_begin"), 0u);
  frvfaultlog::InitDiagnoseFilter();
  // Without the filter key the next InitDiagnoseFilter is a first use again and writes the default
  // mask in place of the stored 0.
  platform::registry::store().delete_tree(platform::registry::Hive::CurrentUser, frvfaultlog::FilterKey());
  frvfaultlog::InitDiagnoseFilter();
  // With false as its first argument RunListing fetches the files but composes no entries.
  frvfaultlog::Listing folders_only = frvfaultlog::RunListing(false, 0);
  EXPECT_TRUE(folders_only.downloaded);
  EXPECT_TRUE(folders_only.entries.empty());
  // Both searches come from this last run, as the run with mask 0 made none.
  EXPECT_EQ(server().count("fsitemsearch_begin"), 2u);
}

// The text table comes from the running release's folder in the reader's language; a release
// folder that is no plain absolute path, or no running release, sends it to the log's folder.
TEST_F(FaultlogTest, TheTextTableComesFromTheRunningReleaseInTheReadersLanguage) {
  const struct {
    ui::Lang language;
    const char* release;  // the running release's folder; nullptr: none runs
    std::string table;    // where the table lies
    // The two cases without texts rule out shortcuts: a French reader gets no English table in
    // place of a missing French one, and a release path with ".." is not resolved to
    // /flash/releases, where a table does lie.
    bool texts;
  } cases[] = {
      {ui::Lang::De, "/flash/releases/R6.2", "/flash/releases/R6.2/ss_errornumber_de.csv", true},
      {ui::Lang::Fr, "/flash/releases/R6.2", "/flash/releases/R6.2/ss_errornumber_fr.csv", true},
      {ui::Lang::Fr, "/flash/releases/R6.2", "/flash/releases/R6.2/ss_errornumber_en.csv", false},
      {ui::Lang::En, nullptr, "/ide/var/ss_errornumber_en.csv", true},
      {ui::Lang::En, "flash/releases/R6.2", "/ide/var/ss_errornumber_en.csv", true},
      {ui::Lang::En, "/flash/releases/R6.2/..", "/ide/var/ss_errornumber_en.csv", true},
      {ui::Lang::En, "/flash/releases/R6.2/..", "/flash/releases/ss_errornumber_en.csv", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table + " " + (c.release ? c.release : "-"));
    // The empty table argument keeps online() from adding its own English file, which would hide a
    // wrong choice of folder.
    online(log_bytes(8, 4, listing_log()), "");
    efs().add_file(c.table, kTable);
    // This handler has to be set after online(), which replaces the server and its handlers.
    server().on<&ITelvo::releaseinfolist_get>([&c](vs_releaseinfolist_t** out) {
      vs_releaseinfo_t r{};
      // A release that is not running still carries a valid folder, so the active flag must decide
      // and not the presence of a path.
      r.active = c.release ? vs_bool_true : vs_bool_false;
      r.directory = EfsFake::path_record(c.release ? c.release : "/flash/releases/R6.2");
      vs_releaseinfolist_t list{1, EfsFake::task_copy(r)};
      *out = EfsFake::task_copy(list);
      return S_OK;
    });
    ui::set_language(c.language);
    frvfaultlog::InitDiagnoseFilter();
    // A missing table is reported in a message box. The records are listed all the same, with
    // empty texts.
    if (!c.texts) host.expect_message("", ui::IDOK);
    const frvfaultlog::Listing l = frvfaultlog::RunListing(true, 0);
    ASSERT_EQ(l.entries.size(), 3u);
    EXPECT_EQ(l.entries[2].second.text, c.texts ? "Board 3 failed " : "");
    // Nothing pending means that the expected message did come up in the rounds without texts.
    EXPECT_EQ(host.pending(), 0u);
  }
  ui::set_language(ui::Lang::En);
}

// Expert mode switched off again hides the software records, though the stored filter still
// has them; a filter of actions alone lists.
TEST_F(FaultlogTest, TheExpertModeDecidesEachListingAndActionsAloneAreACriterion) {
  online(log_bytes(8, 4, listing_log()), kTable);
  set_expert(true);
  frvfaultlog::InitDiagnoseFilter();
  EXPECT_EQ(frvfaultlog::RunListing(true, 0).entries.size(), 4u);
  // The stored mask is still 30 here. The next listing has to drop the software record on its own
  // and write the mask back to 14.
  set_expert(false);
  EXPECT_EQ(frvfaultlog::RunListing(true, 0).entries.size(), 3u);
  EXPECT_EQ(filter_value("Mask"), 14u);
  // The action stands on "All", so it drops nothing, yet its bit counts as a criterion. The files
  // are therefore fetched, unlike with mask 0.
  frvfaultlog::WriteDiagnoseFilter({frvfaultlog::kMaskAction, VS_ERRORLOGCAUSE_ALL, VS_ERRORLOGSEV_ALL, VS_ERRORLOGACTION_ALL});
  EXPECT_TRUE(frvfaultlog::RunListing(true, 0).downloaded);
}

// MaxRead limits the records examined, not the entries shown. An oversized value is cut down to
// what the keys can name instead of failing or wrapping.
TEST_F(FaultlogTest, MaxReadIsLimitedToTheKeyWidth) {
  online(log_bytes(8, 4, listing_log()), kTable);
  frvfaultlog::InitDiagnoseFilter();
  frvfaultlog::WriteDiagnoseValue("MaxRead", 2);
  // The newest record (time 4000) passes, the second (time 3000) has the software cause and is
  // dropped, and the third is no longer looked at.
  EXPECT_EQ(frvfaultlog::RunListing(true, 0).entries.size(), 1u);  // records 1 and 2 examined
  frvfaultlog::WriteDiagnoseValue("MaxRead", 0xFFFFFFFF);
  EXPECT_EQ(frvfaultlog::RunListing(true, 0).entries.size(), 3u);
}

TEST_F(FaultlogTest, AListingNeverExaminesMoreRecordsThanItsKeysCanName) {
  // 65,537 records; only the oldest (the 65,537th read) is an error. Examined, it would take the
  // 16-bit key 0 of the newest record.
  std::vector<RawRecord> slots(65538, RawRecord{.severity = 1});
  // Slot 0 holds index 0. The newest index is 65536, so this record would be the 65,537th read,
  // with the running number 65536, whose low 16 bits are 0.
  slots[0].severity = 4;
  online(log_bytes(65538, 65537, slots), kTable);
  frvfaultlog::InitDiagnoseFilter();
  // With the severity as the one criterion and "error" as its value, slot 0 is the single record
  // that could be listed.
  frvfaultlog::WriteDiagnoseFilter({frvfaultlog::kMaskSeverity, VS_ERRORLOGCAUSE_ALL, VS_ERRORLOGSEV_ERROR, VS_ERRORLOGACTION_ALL});
  // 70000 is more than the number of records, so this setting would let the reading reach slot 0.
  // The width of the key has to stop it.
  frvfaultlog::WriteDiagnoseValue("MaxRead", 70000);
  frvfaultlog::WriteDiagnoseValue("ListLen", 5000);
  EXPECT_TRUE(frvfaultlog::RunListing(true, 0).entries.empty());
}

// With neither file on the server the listing comes back empty rather than failing, and the
// absence of the log is recorded in the registry.
TEST_F(FaultlogTest, AMissingLogOrTextTableGivesAnEmptyListOrNoTexts) {
  online({}, "");
  frvfaultlog::InitDiagnoseFilter();
  EXPECT_TRUE(frvfaultlog::RunListing(true, 0).entries.empty());
  // Starts at a value other than 0, so the check below proves that 0 was read and not merely left
  // in the variable.
  uint32_t exists = 9;
  ASSERT_TRUE(frvfaultlog::ReadDiagnoseValue("FileExist", exists));
  EXPECT_EQ(exists, 0u);
}

// A first line of just CR and LF counts as empty. The whole table is then refused with a message,
// while the log is still listed without texts.
TEST_F(FaultlogTest, TextTableWithAnEmptyFirstLineIsNotValid) {
  online(log_bytes(8, 4, listing_log()), "\r\n0x0001;Board $1 failed;;;;;;;;\r\n");
  frvfaultlog::InitDiagnoseFilter();
  host.expect_message("File not valid!", ui::IDOK);
  frvfaultlog::Listing l = frvfaultlog::RunListing(true, 0);
  ASSERT_EQ(l.entries.size(), 3u);
  EXPECT_EQ(l.entries[2].second.text, "");
}

// The temporary folder may already hold links under the very names of the downloaded files.
// Opening such a name for writing would change the link's target, so the downloads go into a new
// folder of their own below it.
TEST_F(FaultlogTest, PlantedLinksInTheTempFolderAreNeverWritten) {
  online(log_bytes(8, 4, listing_log()), kTable);
  frvfaultlog::InitDiagnoseFilter();
  const std::string victim = dir_ + "/victim";
  std::ofstream(victim) << "precious";
  ASSERT_EQ(::symlink(victim.c_str(), (tmp_ + "/errorlog.dat").c_str()), 0);
  ASSERT_EQ(::symlink(victim.c_str(), (tmp_ + "/ss_errornumber_en.csv").c_str()), 0);

  {
    // The working folder lives until the end of this block, so its copy of the log has to be
    // compared before the closing brace.
    frvfaultlog::WorkingFolder folder;
    struct stat st {};
    // lstat looks at the entry itself and does not follow a link. The mode 0700 gives access to
    // the owner alone.
    ASSERT_EQ(::lstat(folder.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    frvfaultlog::TextTable table;
    frvfaultlog::DownloadDiagnoseFiles(table, folder, 0);
    EXPECT_TRUE(table.log_present);
    std::ifstream copy(folder.file("errorlog.dat"), std::ios::binary);
    std::stringstream got;
    got << copy.rdbuf();
    EXPECT_EQ(got.str(), as_text(log_bytes(8, 4, listing_log())));
  }
  // RunListing makes its own working folder and must work with the links still in place.
  EXPECT_EQ(frvfaultlog::RunListing(true, 0).entries.size(), 3u);
  std::ifstream in(victim);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "precious");
  // Only the planted links remain: every working folder was removed.
  size_t left = 0;
  // Counts what is not a link. A working folder left behind, by the block above or by the listing,
  // would show up here.
  for (const auto& e : std::filesystem::directory_iterator(tmp_)) left += e.is_symlink() ? 0 : 1;
  EXPECT_EQ(left, 0u);
}

// ---- the export

TEST_F(FaultlogTest, ExportCancelledAfterFiveLinesHoldsTheHeaderAndThoseLines) {
  frvfaultlog::InitDiagnoseFilter();
  for (int i = 0; i < 12; ++i) frvfaultlog::Exports().lines.push_back("line " + std::to_string(i) + "; \n");
  const std::string path = dir_ + "/out.csv";
  std::ofstream(path) << "old content that is longer than the export\n";
  host.expect_file_dialog(path).expect_progress("Export of diagnostic entries", 5);
  std::string field;
  frvfaultlog::ExportDiagnoseEntries(field);
  EXPECT_EQ(field, path);
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  // rfind with position 0 finds the text at the very start of the file or not at all.
  EXPECT_EQ(text.rfind("Diagnostic memory: " + path + " of ", 0), 0u);
  EXPECT_NE(text.find("Date\\Time;Error text;"), std::string::npos);
  EXPECT_NE(text.find("\r\nline 4; \r\n"), std::string::npos);
  EXPECT_EQ(text.find("line 5"), std::string::npos);
  EXPECT_EQ(text.find("old content"), std::string::npos);
  EXPECT_EQ(text.size() - text.find("line 0"), 5 * std::string("line 0; \r\n").size());
  // The chosen path is also kept in the registry, besides being handed back in field.
  EXPECT_EQ(platform::registry::get_string(platform::registry::Hive::CurrentUser, frvfaultlog::DiagnoseKey(),
                                           "DiagnoseFile"),
            path);
}

TEST_F(FaultlogTest, ExportWithoutLinesWritesTheHeaderAndCancelWritesNothing) {
  const std::string path = dir_ + "/empty.csv";
  // A dialog without a path stands for Cancel. No progress is scripted, because the export has to
  // end before it creates the file.
  host.expect_file_dialog(std::nullopt);
  std::string field;
  frvfaultlog::ExportDiagnoseEntries(field);
  EXPECT_FALSE(std::filesystem::exists(path));
  host.expect_file_dialog(path).expect_progress("Export", 0);
  frvfaultlog::ExportDiagnoseEntries(field);
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  // The header ends with its column titles and a blank line, which are there even when no entry
  // follows.
  EXPECT_TRUE(all.str().ends_with("message; \r\n\r\n"));
}

// ---- the pages

// The filter page writes each choice at once, sends a chosen severity to the system at once,
// and says so on the page; Cancel keeps what was written, also after Apply, but reports no
// change (the folder lists again after OK only); a check box toggled twice leaves the page
// unmodified.
TEST_F(FaultlogTest, FilterPageKeepsEachChoiceAtOnceSaysSoAndCancelKeepsIt) {
  online(log_bytes(8, 4, listing_log()), kTable);
  frvfaultlog::InitDiagnoseFilter();
  // Starts with a severity other than the one chosen below, so a change of trigger must come from
  // the page.
  trigger = VS_ERRORLOGSEV_HINT;
  // Starts as true, so the check after Cancel proves that the sheet wrote false.
  bool ok = true;
  host.expect_sheet("Properties of diagnostic memory", [this](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(frvfaultlog::IDC_AT_ONCE_NOTE), "Changes take effect at once.");
    EXPECT_EQ(page.ctl(frvfaultlog::IDC_CAUSE).items.size(), 5u);  // no "Unknown" and "Software"
    EXPECT_EQ(page.text(frvfaultlog::IDC_SEVERITY), "All");
    page.click(frvfaultlog::IDC_ACTION_ON);
    page.click(frvfaultlog::IDC_ACTION_ON);  // back to the initial mask
    EXPECT_FALSE(sheet.apply_enabled());
    page.select(frvfaultlog::IDC_SEVERITY, 3);  // "Error"
    // The severity goes to two places at once: the stored filter and the system's trigger
    // severity. The check stands inside the script, before a button is pressed, because afterwards
    // it could not tell the moment of writing.
    EXPECT_EQ(filter_value("Severity"), 3u) << "the severity was not written when chosen";
    EXPECT_EQ(trigger, VS_ERRORLOGSEV_ERROR) << "the severity did not reach the system when chosen";
    EXPECT_EQ(server().count("errormsgseverity_set"), 1u);
    page.select(frvfaultlog::IDC_CAUSE, 1);  // "Module"
    // The position in the cause box is not the stored value, as the box leaves causes out without
    // expert mode: position 1 is stored as 2.
    EXPECT_EQ(filter_value("Cause"), 2u) << "the cause was not written when chosen";
    page.click(frvfaultlog::IDC_SEVERITY_ON);
    // The default mask 14 without the severity bit 4 is 10.
    EXPECT_EQ(filter_value("Mask"), 10u) << "the switch was not written when clicked";
    EXPECT_TRUE(sheet.apply_enabled());
    sheet.press(ui::SheetButton::Cancel);
  });
  // False tells the caller not to list again, although the choices have been written. The return
  // value reports a change taken with OK, not the state of the store.
  EXPECT_FALSE(frvfaultlog::ShowDiagnoseFilterSheet(0, &ok));
  EXPECT_FALSE(ok);
  EXPECT_EQ(trigger, VS_ERRORLOGSEV_ERROR);  // Cancel takes nothing back
  EXPECT_EQ(server().count("errormsgseverity_set"), 1u);
  EXPECT_EQ(filter_value("Severity"), 3u);
  EXPECT_EQ(filter_value("Cause"), 2u);
  EXPECT_EQ(filter_value("Mask"), 10u);

  // The kept values are the next sheet's start; Apply and then Cancel report no change.
  host.expect_sheet("Properties of diagnostic memory", [](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(frvfaultlog::IDC_SEVERITY), "Error");
    EXPECT_EQ(page.text(frvfaultlog::IDC_CAUSE), "Module");
    page.select(frvfaultlog::IDC_ACTION, 2);  // "Reset"
    EXPECT_EQ(filter_value("Action"), 2u);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
    sheet.press(ui::SheetButton::Cancel);
  });
  // Apply alone does not count as a taken change. The Cancel after it decides the result.
  EXPECT_FALSE(frvfaultlog::ShowDiagnoseFilterSheet(0, &ok));
  EXPECT_EQ(filter_value("Action"), 2u);
  // The action is a matter of the stored filter alone and sends nothing to the server, so the
  // count stays at the one call of the first sheet.
  EXPECT_EQ(server().count("errormsgseverity_set"), 1u);  // no severity chosen, none sent

  host.expect_sheet("Properties of diagnostic memory", [](ui::PropertySheet& sheet) {
    sheet.page(0).select(frvfaultlog::IDC_ACTION, 3);  // "Local"
    sheet.press(ui::SheetButton::Ok);
  });
  EXPECT_TRUE(frvfaultlog::ShowDiagnoseFilterSheet(0, &ok));
  EXPECT_TRUE(ok);
  EXPECT_EQ(filter_value("Action"), 3u);
}

// The trigger page reads the current and the default severity from the system when it opens and
// writes the selected one back with OK.
TEST_F(FaultlogTest, TriggerPageShowsTheSystemsValuesAndSendsOnOk) {
  online(log_bytes(8, 4, listing_log()), kTable);
  frvfaultlog::InitDiagnoseFilter();
  trigger = VS_ERRORLOGSEV_FATAL;
  host.expect_sheet("Properties of diagnostic memory", [](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.text(frvfaultlog::IDC_SEVERITY), "Fatal");
    EXPECT_EQ(page.text(frvfaultlog::IDC_DEFAULT), "Warning");
    // Position 1 is the hint severity, which the handler from online() stores in trigger.
    page.select(frvfaultlog::IDC_SEVERITY, 1);
    sheet.press(ui::SheetButton::Ok);
  });
  frvfaultlog::ShowDiagnoseTriggerSheet(0);
  EXPECT_EQ(trigger, VS_ERRORLOGSEV_HINT);

  // A refused write is shown and keeps the sheet open.
  server().on<&ITelvo::errormsgseverity_set>([](vs_errorlogsev_t*, vs_bool_t**) {
    set_thread_error(u"The system refused the value.", u"telvo");
    return platform::com::E_FAIL;
  });
  host.expect_sheet("Properties of diagnostic memory", [&](ui::PropertySheet& sheet) {
    sheet.page(0).select(frvfaultlog::IDC_SEVERITY, 3);
    // The message has to be expected before the button is pressed, because it comes up during the
    // press.
    host.expect_message("The system refused the value.", ui::IDOK);
    // A refused value makes the press fail and leaves the sheet open, so the reader can choose
    // again. The script has to leave it with Cancel.
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    sheet.press(ui::SheetButton::Cancel);
  });
  frvfaultlog::ShowDiagnoseTriggerSheet(0);
  EXPECT_EQ(trigger, VS_ERRORLOGSEV_HINT);
}

// The cause selects the page: the developers' one with raw parameters, or the details page with
// the texts. The tag then decides how the parameters are formatted and which formats are allowed.
TEST_F(FaultlogTest, EntryPagesChooseByCauseAndFormatTheParameters) {
  frvfaultlog::InitDiagnoseFilter();
  frvfaultlog::DiagnoseEntry octets;
  octets.cause = "Software";
  octets.tag = VS_ERRMSG_ELTAG_OCTETT;
  // Bytes from 0x80 up are negative where char is signed. Widened without care they would show as
  // 0xffffff80 instead of 0x80.
  octets.bytes[0] = 0x41;
  octets.bytes[1] = 0x80;
  octets.bytes[2] = static_cast<char>(0x85);
  octets.bytes[4] = 'Z';     // after a NUL: not shown as characters
  octets.bytes[214] = 0x7F;  // the last parameter shown
  octets.bytes[215] = 0x7E;  // the spare byte, never shown
  host.expect_sheet("Diagnostic message", [](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.template_id(), frvfaultlog::IDD_DEVELOPER);
    EXPECT_EQ(page.text(frvfaultlog::IDC_PARAMS).substr(0, 15), "0x41 0x80 0x85 ") << "a byte shows as a byte";
    // A byte takes five characters, so the 215th starts at 214 * 5 = 1070. The line feed right
    // behind it shows that the spare byte is left out.
    EXPECT_EQ(page.text(frvfaultlog::IDC_PARAMS).substr(214 * 5, 6), "0x7f \n");
    page.click(frvfaultlog::IDC_DECIMAL);
    // Decimal values have a sign and seven digits, and 0x41 is 65.
    EXPECT_EQ(page.text(frvfaultlog::IDC_PARAMS).substr(0, 9), "+0000065 ");
    page.click(frvfaultlog::IDC_CHAR);
    // bytes[3] is zero and ends the character view, so the Z behind it does not appear.
    EXPECT_EQ(page.text(frvfaultlog::IDC_PARAMS).substr(0, 4), "A\x80\x85\n");
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_FALSE(frvfaultlog::ShowDiagnoseEntrySheet(0, 0, octets));

  frvfaultlog::DiagnoseEntry longs = octets;
  longs.tag = VS_ERRMSG_ELTAG_LONG;
  longs.longs[0] = static_cast<int32_t>(0x12000000);
  host.expect_sheet("Diagnostic message", [](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    // Long values have no character view, so the click leaves the hexadecimal one selected.
    page.click(frvfaultlog::IDC_CHAR);  // refused for long values
    EXPECT_EQ(page.check_state(frvfaultlog::IDC_HEX), 1);
    EXPECT_EQ(page.text(frvfaultlog::IDC_PARAMS).substr(0, 10), "L12000000 ");
    sheet.press(ui::SheetButton::Cancel);
  });
  frvfaultlog::ShowDiagnoseEntrySheet(0, 0, longs);

  frvfaultlog::DiagnoseEntry module;
  module.cause = "Module control";
  module.text = "Board 3 failed";
  host.expect_sheet("Diagnostic message", [](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    EXPECT_EQ(page.template_id(), frvfaultlog::IDD_DETAILS);
    EXPECT_EQ(page.text(frvfaultlog::IDC_NUMBER_LABEL), "Uniquely defined diagnostic no.: 000000");
    EXPECT_EQ(page.text(frvfaultlog::IDC_TEXT), "Board 3 failed");
    sheet.press(ui::SheetButton::Ok);
  });
  // The result stands for a changed filter, so OK on an entry without such a change gives false
  // too.
  EXPECT_FALSE(frvfaultlog::ShowDiagnoseEntrySheet(0, 0, module));

  frvfaultlog::DiagnoseEntry unknown = module;
  unknown.cause = "Unknown";
  host.expect_sheet("Diagnostic message", [](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page(0).template_id(), frvfaultlog::IDD_DEVELOPER) << "an unknown cause is the developers'";
    sheet.press(ui::SheetButton::Cancel);
  });
  frvfaultlog::ShowDiagnoseEntrySheet(0, 0, unknown);
}


// ---- the folder as the list view meets it

namespace com = platform::com;
namespace shell = platform::shell;

// Opens the folder through its COM interfaces as a shell view does and keeps a copy of the item
// ids it lists. A row number in the tests is the position in this listing, newest first.
class FolderTest : public FaultlogTest {
 protected:
  void SetUp() override {
    FaultlogTest::SetUp();
    // Newest first: an error at time 500 with its text, a fatal one at 900 with an action, a
    // journal entry at 100.
    const std::vector<RawRecord> slots = {
        {.time = 100, .cause = 5, .severity = 6},
        {.time = 900, .severity = 5, .action = 1},
        {.time = 500, .severity = 4, .number = 1, .tag = 4, .area = words({3, 4})},
    };
    online(log_bytes(8, 3, slots), kTable);
    ASSERT_EQ(frvfaultlog::CreateDiagnoseFolder(nullptr, Ferovan::IFrvShellFolder::iid, folder_.put_void()), S_OK);
    // Two zero bytes are an item id list without items, just the end mark. It serves as the
    // folder's own place.
    static const uint8_t empty[2] = {0, 0};
    com::ComPtr<shell::IPersistFolder> persist;
    ASSERT_EQ(folder_->QueryInterface(shell::IPersistFolder::iid, persist.put_void()), S_OK);
    ASSERT_EQ(persist->Initialize(reinterpret_cast<shell::LPCITEMIDLIST>(empty)), S_OK);
    com::ComPtr<shell::IEnumIDList> list;
    ASSERT_EQ(folder_->EnumObjects(0, shell::SHCONTF_NONFOLDERS, list.put()), S_OK);
    shell::LPITEMIDLIST item = nullptr;
    // Next gives S_OK as long as it delivers the item asked for, and S_FALSE at the end.
    while (list->Next(1, &item, nullptr) == S_OK) {
      const uint8_t* bytes = reinterpret_cast<const uint8_t*>(item);
      // The size field covers the item itself, itself included. The 2 bytes more are the zero end
      // mark, so the copy is a complete list of one item.
      items_.emplace_back(bytes, bytes + shell::item_cb(item) + 2);
      // The caller owns the items of an enumerator and has to free them with the COM task
      // allocator.
      com::CoTaskMemFree(item);
    }
  }
  void TearDown() override {
    // The folder is released before the base class takes down the server and the resources that it
    // works with.
    folder_.reset();
    FaultlogTest::TearDown();
  }
  // The pointer leads into items_ and is valid as long as that vector is unchanged. A row that was
  // not listed makes at() throw.
  shell::LPCITEMIDLIST item(size_t row) { return reinterpret_cast<shell::LPCITEMIDLIST>(items_.at(row).data()); }
  // Asks for text and icon of one cell. The text goes into the caller's buffer, the icon number
  // into the returned structure.
  Ferovan::LVITEMA cell(size_t row, int column, char* text, int size) {
    Ferovan::LVITEMA it{};
    it.mask = Ferovan::LVIF_TEXT | Ferovan::LVIF_IMAGE;
    it.iSubItem = column;
    it.pszText = text;
    it.cchTextMax = size;
    EXPECT_EQ(folder_->GetListViewItem(item(row), &it, 0), S_OK);
    return it;
  }
  std::vector<std::vector<uint8_t>> items_;
  com::ComPtr<Ferovan::IFrvShellFolder> folder_;
};

TEST_F(FolderTest, ColumnsCellsIconsAndSortOrder) {
  ASSERT_EQ(items_.size(), 3u);
  // The size 8 is followed by a four-byte mark, the 16-bit key (0 for the newest record) and the
  // zero end mark outside the size.
  EXPECT_EQ(items_[0], (std::vector<uint8_t>{8, 0, 'A', 'l', 'D', 1, 0, 0, 0, 0}));
  char title[64] = {};
  Ferovan::LVCOLUMNA column{};
  column.pszText = title;
  column.cchTextMax = sizeof title;
  // The columns are 0 to 5. S_FALSE for the next one tells the view that there are no more.
  EXPECT_EQ(folder_->GetListViewColumn(6, &column), S_FALSE);
  ASSERT_EQ(folder_->GetListViewColumn(5, &column), S_OK);
  EXPECT_STREQ(title, "Action");
  EXPECT_EQ(column.cx, 70);

  struct Row {
    const char* serial;
    int image;  // fatal 0, error 1, journal 5
  };
  const Row rows[] = {{"000001", 1}, {"000002", 0}, {"000003", 5}};
  for (size_t r = 0; r < 3; ++r) {
    // Room for three characters and the terminator, so "000001" is shown as "000".
    char text[4] = {};  // cut, always terminated
    const Ferovan::LVITEMA it = cell(r, 0, text, sizeof text);
    EXPECT_STREQ(text, std::string(rows[r].serial).substr(0, 3).c_str());
    EXPECT_EQ(it.iImage, rows[r].image);
  }
  // Column 1 sorts by the time value (100 < 500 < 900), not by the list order.
  auto order = [&](size_t a, size_t b, int col) { return static_cast<int16_t>(folder_->CompareIDs(col, item(a), item(b)) & 0xFFFF); };
  // The low 16 bits of CompareIDs' result are the signed order. Row 0 has time 500 and row 1 has
  // 900, so row 0 comes first although it is the newer record.
  EXPECT_EQ(order(0, 1, 1), -1);
  EXPECT_EQ(order(2, 0, 1), -1);
  EXPECT_EQ(order(0, 1, 0), -1);
  EXPECT_EQ(folder_->CompareIDs(6, item(0), item(1)), com::E_INVALIDARG);
  // An item of the right form with the key 0x1234, which is not among the listed entries. It has
  // to fail instead of comparing with something else.
  const uint8_t stranger[10] = {8, 0, 'A', 'l', 'D', 1, 0x34, 0x12, 0, 0};
  EXPECT_EQ(folder_->CompareIDs(1, reinterpret_cast<shell::LPCITEMIDLIST>(stranger), item(0)), com::E_FAIL);
}

// Each column shows its own field of the entry and sorts by it.
TEST_F(FolderTest, EachColumnShowsAndSortsItsOwnField) {
  // 500, 900 and 100 seconds after midnight are 8:20, 15:00 and 1:40. The columns start with
  // number 1 here, because column 0 is the serial number.
  const std::vector<std::vector<std::string>> rows = {
      {"01/01/70 00:08:20", "Board 3 failed ", "Error", "Module control", "No action"},
      {"01/01/70 00:15:00", "", "Fatal", "Module control", "Emergency"},
      {"01/01/70 00:01:40", "", "Journal", "Journal", "No action"}};
  for (size_t r = 0; r < rows.size(); ++r)
    for (int c = 1; c < 6; ++c) {
      char text[64] = {};
      cell(r, c, text, sizeof text);
      EXPECT_EQ(text, rows[r][static_cast<size_t>(c - 1)]) << r << ", " << c;
    }
  auto order = [&](size_t a, size_t b, int col) { return static_cast<int16_t>(folder_->CompareIDs(col, item(a), item(b)) & 0xFFFF); };
  // The orders are those of the shown texts: an empty text before "Board", "Error" before "Fatal"
  // before "Journal", "Emergency" before "No action". Columns 2 to 5 are tested in both
  // directions, so a constant result would fail.
  const struct {
    size_t a, b;
    int column, order;
  } pairs[] = {{1, 0, 2, -1}, {0, 1, 2, 1}, {0, 1, 3, -1}, {2, 1, 3, 1}, {2, 0, 4, -1}, {0, 2, 4, 1}, {1, 0, 5, -1}, {0, 1, 5, 1}};
  for (const auto& p : pairs) EXPECT_EQ(order(p.a, p.b, p.column), p.order) << p.a << " " << p.b << " by " << p.column;
}

// A filter changed from the background menu and taken with OK makes the folder list again;
// Cancel, or OK on an unchanged filter, does not.
TEST_F(FolderTest, AFilterTakenFromTheBackgroundMenuListsTheFolderAgain) {
  std::vector<int32_t> events;
  // The listener writes to the local events vector, so it has to be removed before the test ends.
  const uint32_t cookie =
      shell::add_change_listener([&](int32_t event, uint32_t, const void*, const void*) { events.push_back(event); });
  com::ComPtr<shell::IContextMenu> background;
  ASSERT_EQ(folder_->CreateViewObject(0, shell::IContextMenu::iid, background.put_void()), S_OK);
  auto properties = [&] {
    shell::CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    // A menu command is passed as a small number in the place of the verb's pointer. It counts
    // from the first command id of the menu, hence the subtraction.
    info.lpVerb = reinterpret_cast<const char*>(static_cast<uintptr_t>(frvfaultlog::ID_PROPERTIES - Ferovan::kMenuCommandBase));
    return background->InvokeCommand(&info);
  };
  host.expect_sheet("Properties of diagnostic memory", [](ui::PropertySheet& sheet) { sheet.press(ui::SheetButton::Ok); });
  EXPECT_EQ(properties(), S_OK);
  host.expect_sheet("Properties of diagnostic memory", [](ui::PropertySheet& sheet) {
    sheet.page(0).select(frvfaultlog::IDC_SEVERITY, 3);
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(properties(), S_OK);
  // Neither OK without a change nor Cancel after one may notify the view, although the cancelled
  // severity stays in the store.
  EXPECT_TRUE(events.empty());
  host.expect_sheet("Properties of diagnostic memory", [](ui::PropertySheet& sheet) {
    sheet.page(0).select(frvfaultlog::IDC_SEVERITY, 2);
    sheet.press(ui::SheetButton::Ok);
  });
  EXPECT_EQ(properties(), S_OK);
  shell::remove_change_listener(cookie);
  // One event for the one change taken with OK, not one for each choice written.
  EXPECT_EQ(events, std::vector<int32_t>{static_cast<int32_t>(shell::SHCNE_UPDATEDIR)});
}

// The entry menu's Properties (the filter sheet) and its detailed texts (the entry sheet with
// the filter page) make the folder list again when they closed with OK after a change; OK on an
// unchanged filter, or a change cancelled (also after Apply, the change kept), lists nothing again.
TEST_F(FolderTest, AFilterTakenWithOkFromTheEntryMenuListsTheFolderAgainAndCancelAfterApplyDoesNot) {
  std::vector<int32_t> events;
  const uint32_t cookie =
      shell::add_change_listener([&](int32_t event, uint32_t, const void*, const void*) { events.push_back(event); });
  com::ComPtr<shell::IContextMenu> entry_menu;
  // The menu is made for the second row, the fatal entry. The filter sheet does not depend on it,
  // the entry sheet shows it.
  shell::LPCITEMIDLIST one[] = {item(1)};
  ASSERT_EQ(folder_->GetUIObjectOf(0, 1, one, shell::IContextMenu::iid, nullptr, entry_menu.put_void()), S_OK);
  auto invoke = [&](unsigned command) {
    shell::CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = reinterpret_cast<const char*>(static_cast<uintptr_t>(command - Ferovan::kMenuCommandBase));
    return entry_menu->InvokeCommand(&info);
  };
  auto properties = [&] { return invoke(frvfaultlog::ID_PROPERTIES); };
  host.expect_sheet("Properties of diagnostic memory", [](ui::PropertySheet& sheet) { sheet.press(ui::SheetButton::Ok); });
  EXPECT_EQ(properties(), S_OK);  // OK on an unchanged filter
  host.expect_sheet("Properties of diagnostic memory", [](ui::PropertySheet& sheet) {
    sheet.page(0).select(frvfaultlog::IDC_CAUSE, 1);
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(properties(), S_OK);
  host.expect_sheet("Properties of diagnostic memory", [](ui::PropertySheet& sheet) {
    sheet.page(0).select(frvfaultlog::IDC_CAUSE, 2);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(properties(), S_OK);
  host.expect_sheet("Diagnostic message", [](ui::PropertySheet& sheet) {
    // Page 0 shows the entry and page 1 the filter. A failed ASSERT here leaves just this script,
    // not the test.
    ASSERT_TRUE(sheet.select_page(1));
    sheet.page(1).select(frvfaultlog::IDC_CAUSE, 3);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Apply));
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(invoke(frvfaultlog::ID_DETAILS), S_OK);
  // Position 3 in the cause box is stored as 4, since the box leaves out causes without expert
  // mode.
  EXPECT_EQ(filter_value("Cause"), 4u);  // "Limit", kept
  EXPECT_TRUE(events.empty());
  host.expect_sheet("Properties of diagnostic memory", [](ui::PropertySheet& sheet) {
    // The stored cause is now that of position 3, so position 0 is a real change and OK has to
    // report it.
    sheet.page(0).select(frvfaultlog::IDC_CAUSE, 0);
    sheet.press(ui::SheetButton::Ok);
  });
  EXPECT_EQ(properties(), S_OK);
  host.expect_sheet("Diagnostic message", [](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(1));
    sheet.page(1).select(frvfaultlog::IDC_CAUSE, 2);
    sheet.press(ui::SheetButton::Ok);
  });
  EXPECT_EQ(invoke(frvfaultlog::ID_DETAILS), S_OK);
  shell::remove_change_listener(cookie);
  const auto updatedir = static_cast<int32_t>(shell::SHCNE_UPDATEDIR);
  // The two sheets closed with OK after a change give one event each, the filter sheet and the
  // entry sheet alike.
  EXPECT_EQ(events, (std::vector<int32_t>{updatedir, updatedir}));
}

TEST_F(FolderTest, MenusAndChangeEvents) {
  void* out = nullptr;
  // A menu needs at least one entry to work on.
  EXPECT_EQ(folder_->GetUIObjectOf(0, 0, nullptr, shell::IContextMenu::iid, nullptr, &out), com::E_INVALIDARG);
  shell::LPCITEMIDLIST one[] = {item(1)};
  // The folder offers no icon object for its entries. Icons reach the view as image numbers
  // through GetListViewItem.
  EXPECT_EQ(folder_->GetUIObjectOf(0, 1, one, shell::IExtractIconA::iid, nullptr, &out), com::E_NOINTERFACE);
  com::ComPtr<Ferovan::IFrvShellChangeNotify> notify;
  ASSERT_EQ(folder_->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void()), S_OK);
  EXPECT_EQ(notify->OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), nullptr, nullptr), com::E_INVALIDARG);

  com::ComPtr<shell::IContextMenu> background;
  ASSERT_EQ(folder_->CreateViewObject(0, shell::IContextMenu::iid, background.put_void()), S_OK);
  ui::Menu nothing;
  // A view asks for the default command alone when an item is double-clicked. The background has
  // none, so it adds nothing and returns a count of 0.
  EXPECT_EQ(background->QueryContextMenu(nothing, 0, 1, 100, shell::CMF_DEFAULTONLY), S_OK);
  EXPECT_EQ(nothing.count(), 0u);

  // A double click opens the first entry's sheet at once and adds no item; its own copy of the
  // entry is shown even after a refresh empties the cache.
  com::ComPtr<shell::IContextMenu> entry_menu;
  shell::LPCITEMIDLIST two[] = {item(1), item(0)};
  // Of two selected entries the first one given counts. That is row 1 with number 0, while row 0
  // has number 1, so the label 000000 below shows which one was opened.
  ASSERT_EQ(folder_->GetUIObjectOf(0, 2, two, shell::IContextMenu::iid, nullptr, entry_menu.put_void()), S_OK);
  host.expect_sheet("Diagnostic message", [&](ui::PropertySheet& sheet) {
    // The refresh comes while the sheet is open and empties the folder's cache and the export
    // lines. The sheet must not refer to either.
    EXPECT_EQ(folder_->InvalidateContent(), S_OK);
    EXPECT_TRUE(frvfaultlog::Exports().lines.empty());
    EXPECT_EQ(sheet.page(0).text(frvfaultlog::IDC_NUMBER_LABEL), "Uniquely defined diagnostic no.: 000000");
    sheet.press(ui::SheetButton::Cancel);
  });
  ui::Menu menu;
  // The sheet opens within this query, without an InvokeCommand. The return value S_OK also says
  // that 0 items were added.
  EXPECT_EQ(entry_menu->QueryContextMenu(menu, 0, 1, 100, shell::CMF_DEFAULTONLY), S_OK);
  EXPECT_EQ(menu.count(), 0u);
  EXPECT_EQ(host.pending(), 0u);
}

// OK sends the selected trigger severity also when it is unchanged; a page that could not read
// the system's values shows the error, stays empty and sends nothing.
TEST_F(FaultlogTest, TriggerPageSendsTheUnchangedSeverityAndNothingAfterAFailedRead) {
  online(log_bytes(8, 4, listing_log()), kTable);
  frvfaultlog::InitDiagnoseFilter();
  trigger = VS_ERRORLOGSEV_FATAL;
  host.expect_sheet("Properties of diagnostic memory", [](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page(0).text(frvfaultlog::IDC_SEVERITY), "Fatal");
    // Nothing was selected in the script, yet OK sends the value read from the system, as the
    // count of 1 shows.
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  frvfaultlog::ShowDiagnoseTriggerSheet(0);
  EXPECT_EQ(server().count("errormsgseverity_set"), 1u);
  EXPECT_EQ(trigger, VS_ERRORLOGSEV_FATAL);

  // From here on the read fails with an error text, which the page has to show when it opens.
  server().on<&ITelvo::errormsgseverity_get>([](vs_errorlogsev_t**) {
    set_thread_error(u"The value cannot be read.", u"telvo");
    return platform::com::E_FAIL;
  });
  host.expect_message("The value cannot be read.", ui::IDOK);
  host.expect_sheet("Properties of diagnostic memory", [](ui::PropertySheet& sheet) {
    // -1 is an empty selection. OK then closes the sheet normally but has no severity to send, so
    // the count stays at 1.
    EXPECT_EQ(sheet.page(0).cur_sel(frvfaultlog::IDC_SEVERITY), -1);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  frvfaultlog::ShowDiagnoseTriggerSheet(0);
  EXPECT_EQ(server().count("errormsgseverity_set"), 1u);
  EXPECT_EQ(host.pending(), 0u);
}

}  // namespace
}  // namespace faultlog_test
