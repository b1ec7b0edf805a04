/*
 * Exercises the event logger from outside: the tests create either logger class by its CLSID,
 * report events, export them, and compare the parsed XML, or the raw file bytes, with expected
 * values. A fixture gives each of these tests a temporary folder, a settable clock and fixed
 * names, which is what makes byte-exact comparison possible. The environment, the language, the
 * system log and the registry store are process-wide, so the order of setting, using and resetting
 * them matters. One test forks a second process to rotate the store in the middle of an export.
 * The tests at the end need no fixture and call the message formatter and the record decoder
 * directly.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "frvjournal/eventfile.h"
#include "frvjournal/frvjournal.h"
#include "frvjournal/test_support.h"
#include "platform/atomic_file.h"
#include "platform/com/test_support.h"
#include "platform/eventlog.h"
#include "platform/eventlog_test_support.h"
#include "platform/language.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "testing/bounded_wait.h"

using namespace frvjournal;
using namespace platform::com;
namespace reg = platform::registry;
namespace el = platform::eventlog;

namespace {

// Noon UTC keeps the calendar day, and so the month in a file name, the same in time zones less
// than twelve hours away.
uint32_t utc(int year, int month, int day) {
  struct tm tm = {};
  // struct tm counts years from 1900 and months from 0, so December 2026 becomes 126 and 11.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  // timegm reads the fields as UTC, where mktime would apply the machine's time zone.
  return static_cast<uint32_t>(timegm(&tm));
}

// A global, because set_clock takes a plain function pointer, which can carry no captured state.
// Assigning it moves the time for loggers that already exist.
uint32_t g_now = 0;
uint32_t test_clock() { return g_now; }

// A file that cannot be opened gives an empty vector, so callers check the size before they index.
std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The name as written in the file, prefix included.
std::string qname(xmlNodePtr n) {
  // libxml2 keeps the local name and the namespace prefix apart; joining them gives
  // "zltlog:EventID", the form the tests compare.
  std::string name = reinterpret_cast<const char*>(n->name);
  return n->ns && n->ns->prefix ? reinterpret_cast<const char*>(n->ns->prefix) + (":" + name) : name;
}

using XmlRecord = std::map<std::string, std::string>;

// Parses an export and returns its records (element name -> text); fails the test on a wrong frame.
std::vector<XmlRecord> parse_export(const std::string& path) {
  // The checks here are EXPECT because ASSERT needs a function returning void. A document that
  // cannot be parsed is recorded as a failure before the empty result goes back, so a caller that
  // expects no records still fails.
  std::vector<XmlRecord> out;
  // NONET keeps the parser from fetching anything over the network.
  xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
  EXPECT_NE(doc, nullptr);
  if (!doc) return out;
  EXPECT_STREQ(reinterpret_cast<const char*>(doc->encoding), "UTF-16");
  xmlNodePtr root = xmlDocGetRootElement(doc);
  EXPECT_EQ(qname(root), "zlt:zlt");
  std::map<std::string, std::string> ns;
  for (xmlNsPtr d = root->nsDef; d; d = d->next)
    ns[reinterpret_cast<const char*>(d->prefix)] = reinterpret_cast<const char*>(d->href);
  EXPECT_TRUE(ns["zlt"].ends_with("/zlt/"));
  // The second namespace is checked against the first, so the common beginning of the two is not
  // fixed here, only their relation.
  EXPECT_EQ(ns["zltlog"], ns["zlt"] + "zltlog/");
  // Steps over text nodes, so white space between the elements does not matter.
  xmlNodePtr list = xmlFirstElementChild(root);
  EXPECT_EQ(qname(list), "zltlog:zltlog");
  for (xmlNodePtr rec = xmlFirstElementChild(list); rec; rec = xmlNextElementSibling(rec)) {
    XmlRecord r;
    std::string order;
    for (xmlNodePtr f = xmlFirstElementChild(rec); f; f = xmlNextElementSibling(f)) {
      // The content is an allocated copy that the caller owns; it is copied into the map before
      // xmlFree releases it.
      xmlChar* t = xmlNodeGetContent(f);
      std::string name = qname(f);
      r[name] = reinterpret_cast<char*>(t);
      // Drops the seven characters of "zltlog:", leaving "EventID,". The map sorts by key, so the
      // document order has to be kept separately.
      order += name.substr(7) + ",";
      xmlFree(t);
    }
    // The key has no prefix and so cannot collide with an element of the record, whose name has
    // one.
    r["order"] = order;
    out.push_back(r);
  }
  // Frees all the nodes as well; by now the records hold only strings of their own.
  xmlFreeDoc(doc);
  return out;
}

// Fixture of the logger tests. The tests change the clock by assigning g_now and choose the logger
// by the CLSID they pass to create.
class Journal : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::make_temp_dir("journal");
    setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
    frvjournal::testing::set_clock(test_clock);
    // These lengths enter the expected record sizes: with their terminators "PC1" takes 4 units
    // and "anna" 5.
    frvjournal::testing::set_identity("PC1", "anna");
    g_now = utc(2026, 12, 17);
    // The messages as a German desktop reads them (a test of its own switches).
    platform::set_process_language(platform::Language::German);
  }
  void TearDown() override {
    platform::set_process_language(std::nullopt);
    frvjournal::testing::reset_journal_state();
    // Some tests do this themselves at their end, but a failed ASSERT leaves the body early and
    // only TearDown still runs.
    el::set_log(nullptr);
    platform::remove_tree(dir_);
  }
  // Asks for IFrvEventLog2 at once, so that the same calls work on both classes.
  ComPtr<IFrvEventLog2> create(const CLSID& clsid) {
    ComPtr<IFrvEventLog2> log;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IFrvEventLog2::iid, log.put_void()), S_OK);
    return log;
  }
  // `texts` is taken by value and owns the strings that the pointers in `p` refer to, so they stay
  // valid until the call returns. With no texts the count is 0, for which the interface allows a
  // null array.
  HRESULT report(IFrvEventLog* log, EventType type, EventID id, std::vector<std::u16string> texts) {
    std::vector<const WCHAR*> p;
    for (auto& t : texts) p.push_back(t.c_str());
    return log->ReportFrvEvent(type, id, static_cast<uint16_t>(p.size()), p.data());
  }
  std::string log_dir() { return dir_ + "/data/Halbrick/Tessavo/Log"; }
  std::string dir_;
};

TEST_F(Journal, AnEventIsOneRecordAppendedToTheFileOfTheMonth) {
  auto log = create(CLSID_FrvEventLog);
  ASSERT_EQ(report(log.get(), EVTTYPE_ERROR, EVTID_TELVO_ERROR, {u"x\u00e4"}), S_OK);
  auto bytes = read_bytes(log_dir() + "/zlt-2612.evl");
  // 16 + "PC1" (4 units) + "anna" (5) + "xä" (3), two bytes each, terminators included.
  const uint32_t t = g_now;
  // All numbers are little-endian: the length (40 = 16 + 2 * 12, counting itself), the time, the
  // id 0xC0000003, then type and count as 16-bit words, both 1 here. The strings follow in the
  // order computer, user, texts.
  std::vector<uint8_t> want = {40, 0, 0, 0,
                               uint8_t(t), uint8_t(t >> 8), uint8_t(t >> 16), uint8_t(t >> 24),
                               0x03, 0, 0, 0xC0, 1, 0, 1, 0,
                               'P', 0, 'C', 0, '1', 0, 0, 0,
                               'a', 0, 'n', 0, 'n', 0, 'a', 0, 0, 0,
                               'x', 0, 0xE4, 0, 0, 0};
  EXPECT_EQ(bytes, want);

  ASSERT_EQ(log->ReportFrvEvent(EVTTYPE_INFORMATION, EVTID_NEW_FOLDER, 0, nullptr), S_OK);
  bytes = read_bytes(log_dir() + "/zlt-2612.evl");
  // Records lie end to end without padding, so the second begins at offset 40 and its length is 16
  // + 2 * 9 = 34.
  ASSERT_EQ(bytes.size(), 40u + 16 + 2 * (4 + 5));  // a record without texts
  EXPECT_EQ(bytes[40], 34);
  EXPECT_EQ(log->ReportFrvEvent(EVTTYPE_ERROR, EVTID_NONE, 2, nullptr), E_POINTER);

  // The same logger object now has to write to another file, which shows that the month is taken
  // at each report and not when the object is created.
  g_now = utc(2027, 1, 2);
  ASSERT_EQ(report(log.get(), EVTTYPE_WARNING, EVTID_REG_READ_ERROR, {u"K", u"V"}), S_OK);
  // 16 + 2 * 13 = 42 bytes: the new file holds this record alone.
  EXPECT_EQ(read_bytes(log_dir() + "/zlt-2701.evl").size(), 16u + 2 * (4 + 5 + 2 + 2));
}

TEST_F(Journal, ExportReadsAllMonthsInOrderAndKeepsTheRange) {
  auto log = create(CLSID_FrvEventLog);
  const uint32_t nov = utc(2026, 11, 30), dec = utc(2026, 12, 1), jan = utc(2027, 1, 1);
  // December is reported before November, so the order of writing differs from the order of time
  // that the export must give.
  g_now = dec;
  report(log.get(), EVTTYPE_INFORMATION, EVTID_SYSTEM_LOGIN, {u"10.0.0.1", u"7", u"3"});
  g_now = nov;
  report(log.get(), EVTTYPE_ERROR, EVTID_CI_ERROR, {u"Cls", u"Itf", u"0x80004005"});
  report(log.get(), EVTTYPE_ERROR, static_cast<EventID>(0xC00000FF), {u"no text"});
  // Lies after the exported range and must be left out.
  g_now = jan;
  report(log.get(), EVTTYPE_NONE, EVTID_NONE, {});

  const std::string out = dir_ + "/export.xml";
  // Both bounds equal the times of records exactly, which tests that the range includes its ends.
  ASSERT_EQ(log->Export(utf8_to_utf16(out).c_str(), nov, dec), S_OK);
  auto recs = parse_export(out);
  ASSERT_EQ(recs.size(), 3u);
  // Ids are exported as unsigned decimals: 0xC0000009 is 3221225481, not a negative number.
  EXPECT_EQ(recs[0]["zltlog:EventID"], std::to_string(0xC0000009u));  // November first
  EXPECT_EQ(recs[0]["order"], "ComputerName,UserName,TimeWritten,EventID,EventType,Message,");
  EXPECT_EQ(recs[0]["zltlog:Message"],
            "Von der Co-Klasse Cls konnte keine Instanz der Schnittstelle Itf erzeugt\r\nwerden (HRESULT: 0x80004005).\r\n");
  EXPECT_EQ(recs[0]["zltlog:ComputerName"], "PC1");
  EXPECT_EQ(recs[0]["zltlog:UserName"], "anna");
  EXPECT_EQ(recs[0]["zltlog:TimeWritten"], std::to_string(nov));
  // For an id without a text the Message element is missing altogether, not empty.
  EXPECT_EQ(recs[1]["order"], "ComputerName,UserName,TimeWritten,EventID,EventType,");  // id without text
  EXPECT_EQ(recs[2]["zltlog:EventID"], "1073741838");
  EXPECT_EQ(recs[2]["zltlog:EventType"], "3");  // the caller's value
  EXPECT_EQ(recs[2]["zltlog:Message"], "Anmeldung beim System erfolgreich (IP-Adresse: 10.0.0.1, ID: 7, Optionen: 3).\r\n");

  // The messages are in the interface language.
  const struct {
    platform::Language language;
    std::string login, ci;
  } languages[] = {
      {platform::Language::English, "Logged on to the system (IP address: 10.0.0.1, ID: 7, options: 3).\r\n",
       "No instance of the interface Itf could be created\r\nfrom the co-class Cls (HRESULT: 0x80004005).\r\n"},
      {platform::Language::French, "Connexion au système réussie (adresse IP : 10.0.0.1, ID : 7, options : 3).\r\n",
       "Aucune instance de l'interface Itf n'a pu être créée\r\nà partir de la co-classe Cls (HRESULT : 0x80004005).\r\n"},
  };
  // The file stays the same while the language changes, so the texts are made at export. Inserts
  // go in by number, not by order: the English sentence names Itf, the second insert, before Cls,
  // the first.
  for (const auto& l : languages) {
    platform::set_process_language(l.language);
    ASSERT_EQ(log->Export(utf8_to_utf16(out).c_str(), nov, dec), S_OK);
    recs = parse_export(out);
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0]["zltlog:Message"], l.ci);
    EXPECT_EQ(recs[2]["zltlog:Message"], l.login);
  }
  platform::set_process_language(platform::Language::German);

  // An inverted range matches nothing, yet it is no error: the export succeeds with an empty list.
  ASSERT_EQ(log->Export(utf8_to_utf16(out).c_str(), dec + 1, dec), S_OK);  // time 1 above time 2
  EXPECT_TRUE(parse_export(out).empty());
}

TEST_F(Journal, ExportWithoutLogFolderSavesAnEmptyDocument) {
  auto log = create(CLSID_FrvEventLog);
  const std::string out = dir_ + "/empty.xml";
  // Nothing was reported, so the log folder does not exist; that counts as an empty log and not as
  // one that cannot be read.
  ASSERT_EQ(log->Export(utf8_to_utf16(out).c_str(), 0, 0xFFFFFFFF), S_OK);
  auto bytes = read_bytes(out);
  // ASSERT, because the next lines index the first four bytes.
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes[0], 0xFF);  // UTF-16 little-endian with byte-order mark
  EXPECT_EQ(bytes[1], 0xFE);
  EXPECT_EQ(bytes[2], '<');
  EXPECT_EQ(bytes[3], 0);
  EXPECT_TRUE(parse_export(out).empty());
}

// A failed save at any step of the replacement keeps an earlier export as it was.
TEST_F(Journal, AFailedSaveKeepsTheEarlierExport) {
  using platform::testing::AtomicWriteFault;
  auto log = create(CLSID_FrvEventLog);
  report(log.get(), EVTTYPE_ERROR, EVTID_RPC_ERROR, {u"timeout"});
  const std::string out = dir_ + "/export.xml";
  ASSERT_EQ(log->Export(utf8_to_utf16(out).c_str(), 0, 0xFFFFFFFF), S_OK);
  const auto earlier = read_bytes(out);
  // A second event makes the new export differ from the earlier one, so a replacement that
  // happened in spite of the fault would show in the bytes.
  report(log.get(), EVTTYPE_ERROR, EVTID_RPC_ERROR, {u"second"});
  for (auto fault : {AtomicWriteFault::Open, AtomicWriteFault::Write, AtomicWriteFault::Sync, AtomicWriteFault::Rename}) {
    platform::testing::set_atomic_write_fault(fault);
    EXPECT_EQ(log->Export(utf8_to_utf16(out).c_str(), 0, 0xFFFFFFFF), E_FAIL) << int(fault);
    // Cleared right after the export, so that the fault cannot reach the rest of the test.
    platform::testing::set_atomic_write_fault(AtomicWriteFault::None);
    EXPECT_EQ(read_bytes(out), earlier) << int(fault);
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    // Temporary files of the save are looked for beside the target, under names that begin with a
    // dot and the target's name.
    EXPECT_FALSE(entry.path().filename().string().starts_with(".export")) << entry.path();  // no temporary file left
  }
  // Without a fault the same call succeeds and now holds both events.
  ASSERT_EQ(log->Export(utf8_to_utf16(out).c_str(), 0, 0xFFFFFFFF), S_OK);
  EXPECT_EQ(parse_export(out).size(), 2u);
}

TEST_F(Journal, ADamagedFileFailsTheExportAndWritesNothing) {
  auto log = create(CLSID_FrvEventLog);
  report(log.get(), EVTTYPE_ERROR, EVTID_RPC_ERROR, {u"timeout"});
  const std::string file = log_dir() + "/zlt-2612.evl";
  const auto good = read_bytes(file);
  // Each tail is written after a whole record, so an export that kept the readable beginning and
  // dropped the rest would be caught. The good record has 16 + 2 * 17 = 50 bytes; cut short, 47
  // bytes follow whose length word still says 50. In the last case the length of 18 is true, but
  // the one unit after the header has no terminator.
  struct Case {
    const char* what;
    std::vector<uint8_t> tail;
  } cases[] = {
      {"record cut short", std::vector<uint8_t>(good.begin(), good.end() - 3)},
      {"length word cut short", {0x20, 0}},
      {"length below the header", {8, 0, 0, 0, 0, 0, 0, 0}},
      {"length beyond the file", {0xFF, 0xFF, 0, 0}},
      {"unterminated text", {18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'a', 0}},
  };
  for (const auto& c : cases) {
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // Export reads the file.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size()))
        .write(reinterpret_cast<const char*>(c.tail.data()), static_cast<std::streamsize>(c.tail.size()));
    const std::string out = dir_ + "/bad.xml";
    EXPECT_EQ(log->Export(utf8_to_utf16(out).c_str(), 0, 0xFFFFFFFF), E_FAIL) << c.what;
    // All cases share this output name, so the check relies on none of them having created it.
    EXPECT_FALSE(std::ifstream(out).good()) << c.what;
  }
  std::vector<EventRecord> records;
  // The counter-check: the untouched record decodes, so the failures above come from the tails.
  EXPECT_TRUE(decode_records(good, &records));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].texts, std::vector<std::u16string>{u"timeout"});
}

TEST_F(Journal, SystemLogClassWritesUnderTheSourceAndExportsOnlyItsOwnEvents) {
  // Keeps the events in memory, out of the machine's own log, and stamps them with the test clock.
  el::set_log(el::make_memory_log(test_clock));
  auto log = create(CLSID_FrvEventLogNT);
  ASSERT_EQ(report(log.get(), EVTTYPE_ERROR, EVTID_TELVO_ERROR, {u"kaputt"}), S_OK);
  // EVTTYPE_NONE names no severity; the event is expected in the log as Information.
  ASSERT_EQ(report(log.get(), EVTTYPE_NONE, EVTID_NEW_FOLDER, {u"/x"}), S_OK);
  // This source begins with "Ferovan", so a filter that compared only the beginning would let the
  // event through.
  el::log().write({"FerovanX", el::Severity::Error, EVTID_RPC_ERROR, 0, "", "", {"other"}, ""});
  std::vector<el::Event> events;
  el::log().read_all(&events);
  // read_all returns the events of all sources, hence three here and two in the export.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].source, "Ferovan");
  EXPECT_EQ(events[0].severity, el::Severity::Error);
  EXPECT_EQ(events[0].message, "TELVO-Fehler: kaputt\r\n");
  EXPECT_EQ(events[0].user, "anna");
  EXPECT_EQ(events[1].severity, el::Severity::Information);

  const std::string out = dir_ + "/nt.xml";
  ASSERT_EQ(log->Export(utf8_to_utf16(out).c_str(), 0, 0xFFFFFFFF), S_OK);
  auto recs = parse_export(out);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0]["zltlog:EventType"], "1");
  // Here the type follows the system log's numbering (error 1, warning 2, information 4), while
  // the file class exports EVTTYPE_INFORMATION as 3.
  EXPECT_EQ(recs[1]["zltlog:EventType"], "4");
  EXPECT_EQ(recs[1]["zltlog:Message"], "Ordner /x wurde angelegt.\r\n");

  el::set_log(nullptr);
}

// The process's own writers read back what they wrote: the system log through the copy it keeps
// in the state folder, the event file named by FRV_EVENTLOG_FILE from that file, events of other
// processes included; a store that cannot be read fails the export with the reason.
TEST_F(Journal, SystemLogClassExportsWhatEitherWriterWrote) {
  const std::string state = dir_ + "/state", file = dir_ + "/events.log";
  // `value` goes into the environment variable and `store` is the file where the events end up.
  // For the system log the variable names a folder above that file, for the event file the file
  // itself.
  const struct {
    const char* writer;
    const char* variable;
    std::string value, store;
  } writers[] = {{"system log", "XDG_STATE_HOME", state, state + "/ostiva/events.log"},
                 {"event file", "FRV_EVENTLOG_FILE", file, file}};
  for (const auto& w : writers) {
    SCOPED_TRACE(w.writer);
    ::unsetenv("FRV_EVENTLOG_FILE");
    ::setenv(w.variable, w.value.c_str(), 1);
    // Comes after the variables are set, so that the log used from here on is one that sees them.
    el::set_log(nullptr);
    auto log = create(CLSID_FrvEventLogNT);
    // Real time and not g_now: the log used here is not given the test clock.
    const uint32_t before = static_cast<uint32_t>(std::time(nullptr));
    // The line break has to survive a store that keeps one event per line. The second text has no
    // place in this message and must not disturb it.
    ASSERT_EQ(report(log.get(), EVTTYPE_ERROR, EVTID_TELVO_ERROR, {u"zwei\nZeilen", u"Straße"}), S_OK);
    // The id's top bits say information but the caller says warning; the export must give the
    // caller's type, 2.
    ASSERT_EQ(report(log.get(), EVTTYPE_WARNING, EVTID_NEW_FOLDER, {u"/x"}), S_OK);
    // Another process's event, as its line stands in the store.
    std::ofstream(w.store, std::ios::app)
        << el::event_line({"Ferovan", el::Severity::Information, EVTID_NEW_FOLDER, 0, "", "bert", {"/y"}, ""},
                          before, "pc2", 1);
    const std::string out = dir_ + "/" + w.variable + ".xml";
    // Starts one second early, so that the event stamped exactly `before` lies well inside; the
    // export further down ends at that same second and must find nothing.
    ASSERT_EQ(log->Export(utf8_to_utf16(out).c_str(), before - 1, 0xFFFFFFFF), S_OK);
    auto recs = parse_export(out);
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0]["zltlog:EventType"], "1");
    EXPECT_EQ(recs[0]["zltlog:Message"], "TELVO-Fehler: zwei\nZeilen\r\n");
    EXPECT_EQ(recs[0]["zltlog:UserName"], "anna");
    EXPECT_EQ(recs[1]["zltlog:EventType"], "2");
    EXPECT_EQ(recs[2]["zltlog:Message"], "Ordner /y wurde angelegt.\r\n");
    // Computer and user come from the stored line, not from the process that exports.
    EXPECT_EQ(recs[2]["zltlog:ComputerName"], "pc2");
    EXPECT_EQ(recs[2]["zltlog:UserName"], "bert");
    ASSERT_EQ(log->Export(utf8_to_utf16(out).c_str(), 0, before - 1), S_OK);
    EXPECT_TRUE(parse_export(out).empty());

    // The file has to go first, since a folder cannot be made under a name that a file holds.
    std::filesystem::remove(w.store);
    std::filesystem::create_directories(w.store);  // a folder where the store should be
    const std::string failed = dir_ + "/failed.xml";
    EXPECT_EQ(log->Export(utf8_to_utf16(failed).c_str(), 0, 0xFFFFFFFF), E_FAIL);
    EXPECT_FALSE(std::ifstream(failed).good());
    ComPtr<IErrorInfo> info;
    // As in COM, this hands over the calling thread's error object and clears it, so it follows
    // the failed call directly.
    ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
    ASSERT_TRUE(info);
    std::u16string description;
    ASSERT_EQ(info->GetDescription(&description), S_OK);
    EXPECT_NE(utf16_to_utf8(description).find(w.store), std::string::npos) << utf16_to_utf8(description);
    // The box says it in the user's language, the reason too.
    const struct {
      platform::Language language;
      std::string text;
    } languages[] = {
        {platform::Language::German, "Das Ereignisprotokoll kann nicht gelesen werden: " + w.store + ": ist ein Ordner, keine Datei."},
        {platform::Language::French, "Le journal des événements ne peut pas être lu : " + w.store + " : c'est un dossier, pas un fichier."},
    };
    for (const auto& l : languages) {
      platform::set_process_language(l.language);
      // The description is written when the export fails, so each language needs a failing export
      // of its own.
      EXPECT_EQ(log->Export(utf8_to_utf16(failed).c_str(), 0, 0xFFFFFFFF), E_FAIL);
      ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
      ASSERT_TRUE(info);
      ASSERT_EQ(info->GetDescription(&description), S_OK);
      EXPECT_EQ(utf16_to_utf8(description), l.text);
    }
    platform::set_process_language(platform::Language::German);
    std::filesystem::remove(w.store);
    ::unsetenv(w.variable);
  }
  el::set_log(nullptr);
}

// Whether process `pid` waits for a file lock another holds (a "->" line of /proc/locks).
bool waits_for_a_lock(pid_t pid) {
  // The kernel lists a process blocked on a lock in a line of its own with "->" before the lock
  // type; FLOCK stands for locks taken with flock(). If the list cannot be opened, the answer is
  // false.
  std::ifstream locks("/proc/locks");
  // The spaces on both sides keep process 12 from matching 123.
  const std::string owner = " " + std::to_string(pid) + " ";
  for (std::string line; std::getline(locks, line);)
    if (line.find("-> FLOCK") != std::string::npos && line.find(owner) != std::string::npos) return true;
  return false;
}

// Another process rotates the system log's copy while an export reads it, at each stage of the
// read (the live file held, and between the two generations): every event that was in the store
// when the export began is exported once, and the other process's event is kept too.
TEST_F(Journal, AnExportWhileAnotherProcessRotatesTheStoreHoldsEveryEventWrittenBeforeIt) {
  const std::string state = dir_ + "/state", store = state + "/ostiva/events.log";
  ::unsetenv("FRV_EVENTLOG_FILE");  // the system log's writer, here and in the other process
  ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  for (const auto stage : {el::testing::ReadStage::LiveFileHeld, el::testing::ReadStage::OlderGenerationRead}) {
    SCOPED_TRACE(static_cast<int>(stage));
    // The store left by the previous stage has been rotated already; each stage needs one that has
    // not.
    std::filesystem::remove_all(state);
    el::set_log(nullptr);
    auto log = create(CLSID_FrvEventLogNT);
    // Five events, then one that takes the live generation to its size: the next event any
    // writer adds rotates it.
    for (int i = 0; i < 5; ++i)
      ASSERT_EQ(report(log.get(), EVTTYPE_INFORMATION, EVTID_NEW_FOLDER, {u"/before/" + utf8_to_utf16(std::to_string(i))}), S_OK);
    ASSERT_EQ(report(log.get(), EVTTYPE_INFORMATION, EVTID_NEW_FOLDER, {std::u16string(4 << 20, u'x')}), S_OK);
    // Had the store rotated already, the other process's event would not set off the rotation this
    // test is about.
    ASSERT_FALSE(std::filesystem::exists(store + ".1"));

    // Both pipes must exist before the fork, so that the two processes share them: `go` carries
    // the order to write, `done` the news that it has been carried out.
    int go[2], done[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it runs neither the rest of the test nor the fixture's
    // TearDown, which would delete the folder the parent still uses.
    if (child == 0) {
      char c = 0;
      const bool told = ::read(go[0], &c, 1) == 1;
      const bool wrote = told && el::log().write({"Ferovan", el::Severity::Information, EVTID_NEW_FOLDER, 0, "", "", {"/child"}, ""});
      (void)!::write(done[1], "x", 1);
      ::_exit(wrote ? 0 : 1);
    }
    ::close(go[0]);
    ::close(done[1]);
    // At the stage the other process writes its event: it rotates the store at once, or waits
    // for the export's hold on it.
    bool rotated = false, waited = false;
    // Runs inside the export, at each stage it passes, and acts only at the one under test. It
    // captures locals by reference, so it must be removed before they go out of scope.
    el::testing::set_read_hook([&](el::testing::ReadStage now) {
      if (now != stage) return;
      ASSERT_EQ(::write(go[1], "x", 1), 1);
      const auto until = std::chrono::steady_clock::now() + testing_wait::kBound;
      // A child blocked on the export's lock cannot finish until the export goes on, and the
      // export stands still inside this hook. Waiting for `rotated` alone would therefore run to
      // the bound; seeing the child blocked ends the wait as well.
      while (!rotated && !waited && std::chrono::steady_clock::now() < until) {
        pollfd p{done[0], POLLIN, 0};
        // The 10 ms also serve as the pause between two looks at the lock list. A child that died
        // without its byte makes poll return 1 too, through the hang-up; its exit status is
        // checked below.
        rotated = ::poll(&p, 1, 10) == 1;
        waited = !rotated && waits_for_a_lock(child);
      }
    });
    const std::string out = dir_ + "/rotated.xml";
    // The result is only kept here and asserted later, so that the hook is removed and the child
    // collected whatever it is.
    const HRESULT exported = log->Export(utf8_to_utf16(out).c_str(), 0, 0xFFFFFFFF);
    el::testing::set_read_hook(nullptr);
    int status = -1;
    // Bounded, because a child that never got its byte, the stage not having been reached, would
    // still be blocked on the pipe.
    const bool ended = testing_wait::wait_child_within(child, &status);
    if (!ended) testing_wait::kill_child(child);
    ASSERT_TRUE(ended) << "the other process did not write its event and end within 20 s";
    ::close(go[1]);
    ::close(done[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Proves that the hook ran at its stage and that the two processes really met; without it a
    // stage that never came could pass unnoticed.
    EXPECT_TRUE(rotated || waited);
    ASSERT_EQ(exported, S_OK);
    std::vector<std::string> messages;
    // One message has over four million characters. Forty keep the short ones whole (34 with CR
    // LF) and leave "Ordner " plus 33 of the x's of the long one.
    for (auto& r : parse_export(out)) messages.push_back(r["zltlog:Message"].substr(0, 40));
    // Exactly one of each: an event could be lost or read twice when the live file becomes the
    // older generation in the middle of the read.
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(std::count(messages.begin(), messages.end(), "Ordner /before/" + std::to_string(i) + " wurde angelegt.\r\n"), 1)
          << i << ": " << ::testing::PrintToString(messages);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Ordner " + std::string(33, 'x')), 1);
    // The other process's event went into the store's next generation.
    EXPECT_TRUE(std::filesystem::exists(store + ".1"));
    std::vector<el::Event> all;
    ASSERT_TRUE(el::log().read_all(&all));
    // Five small events, the large one and the child's. Whether the export already held the
    // child's event is left open; only the store must have it, as the newest.
    ASSERT_EQ(all.size(), 7u);
    EXPECT_EQ(all.back().texts, std::vector<std::string>{"/child"});
  }
  ::unsetenv("XDG_STATE_HOME");
}

TEST_F(Journal, RegistrationWritesBothClassesAndTheEventSource) {
  // An in-memory registry, so that registering leaves the user's own store alone.
  reg::set_store(reg::make_memory_store());
  ASSERT_EQ(RegisterServer(), S_OK);
  auto& s = reg::store();
  // The class id is written in lower case inside the key, unlike the constant in the header.
  const std::string key = "CLSID\\{a307134f-06bd-11d3-ad86-00e02935d8c8}";
  EXPECT_EQ(s.get_value(reg::Hive::ClassesRoot, key, "")->text, "FrvEventLogNT Class");
  EXPECT_EQ(s.get_value(reg::Hive::ClassesRoot, key + "\\InprocServer32", "ThreadingModel")->text, "Apartment");
  EXPECT_TRUE(s.get_value(reg::Hive::ClassesRoot, key + "\\InprocServer32", "")->text.ends_with("libfrvjournal.so"));
  // The name without a version leads to the current versioned one through CurVer.
  EXPECT_EQ(s.get_value(reg::Hive::ClassesRoot, "Frvjournal.FrvEventLog\\CurVer", "")->text, "Frvjournal.FrvEventLog.1");
  const std::string source = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Ferovan";
  // One bit for each type the source may write: error 1, warning 2 and information 4 make 7.
  EXPECT_EQ(s.get_value(reg::Hive::LocalMachine, source, "TypesSupported")->number, 7u);
  // An expandable string may contain environment variables, which its reader has to resolve.
  EXPECT_EQ(s.get_value(reg::Hive::LocalMachine, source, "EventMessageFile")->type, reg::ValueType::ExpandString);

  ASSERT_EQ(UnregisterServer(), S_OK);
  EXPECT_FALSE(s.key_exists(reg::Hive::ClassesRoot, key));
  EXPECT_FALSE(s.key_exists(reg::Hive::ClassesRoot, "Frvjournal.FrvEventLog.1"));
  EXPECT_FALSE(s.key_exists(reg::Hive::LocalMachine, source));
  // The parent key is shared with other classes, so unregistering must remove only what lies below
  // it.
  EXPECT_TRUE(s.key_exists(reg::Hive::ClassesRoot, "CLSID"));
  EXPECT_EQ(CanUnloadNow(), S_OK);
}

}  // namespace

namespace {

// A text that ends in its own period ends the table's sentence once; other texts keep the
// table's period.
TEST(EventMessages, AnInsertEndingInAPeriodTakesTheSentencesPeriod) {
  platform::set_process_language(platform::Language::German);
  // A plain TEST does not run the fixture's TearDown, so the language needs an object of its own
  // to look after it.
  const platform::ProcessLanguageReset reset;
  // Only an insert directly before the sentence's final period takes that period over: "V." ends
  // the line once, while "K." and "Büro." in the middle keep theirs. The TELVO text has no period
  // of its own, so the one in "kaputt." simply stays.
  const struct {
    uint32_t id;
    std::vector<std::string> texts;
    std::string message;
  } cases[] = {
      {EVTID_RAS_ERROR, {"Die Leitung ist besetzt."}, "RAS-Fehler: Die Leitung ist besetzt.\r\n"},
      {EVTID_RAS_ERROR, {"Leitung besetzt"}, "RAS-Fehler: Leitung besetzt.\r\n"},
      {EVTID_SOCKET_ERROR, {"Zeit abgelaufen."}, "Socket-Fehler: Zeit abgelaufen.\r\n"},
      {EVTID_REG_READ_ERROR, {"K.", "V."}, "Fehler beim Lesen von K.\\V.\r\n"},
      {EVTID_TELVO_ERROR, {"kaputt."}, "TELVO-Fehler: kaputt.\r\n"},
      {EVTID_RAS_DIAL_IN, {"Büro.", "0711"}, "RAS-Einwahl erfolgreich (Büro. / 0711).\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_event_message(c.id, c.texts), c.message) << c.texts[0];
}

TEST(EventFile, DecodingDamagedBytesNeverReadsOutsideTheFile) {
  EventRecord r;
  r.time = 1;
  r.id = EVTID_CI_ERROR;
  r.type = 1;
  r.computer = u"PC";
  r.user = u"u";
  // The empty text is stored as a lone terminator and must come back as a text, not be dropped.
  r.texts = {u"a", u"bc", u""};
  std::vector<uint8_t> good = encode_record(r);
  auto second = encode_record(r);
  good.insert(good.end(), second.begin(), second.end());
  std::vector<EventRecord> out;
  ASSERT_TRUE(decode_records(good, &out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].texts, r.texts);
  // Each record has 16 + 2 * 11 = 38 bytes, so this loop visits all 76 positions of the pair.
  for (size_t i = 0; i < good.size(); ++i) {
    // In the low byte of a length, 0x0F lies just below the 16-byte header and 0x10 is exactly its
    // size.
    for (uint8_t v : {0x00, 0x01, 0x0F, 0x10, 0x7F, 0xFF}) {
      auto bad = good;
      bad[i] = v;
      std::vector<EventRecord> ignored;
      // The result is not checked, since some changes, to a letter for instance, still leave a
      // valid file; what counts is that the decoder stays inside the buffer.
      decode_records(bad, &ignored);
    }
    // A copy of exactly `i` bytes, so that a read beyond the cut also leaves the vector.
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(i));
    std::vector<EventRecord> part;
    // Only two cuts leave whole records: 0, an empty file with no records, and 38, the border
    // between the two.
    EXPECT_EQ(decode_records(cut, &part), i == 0 || i == good.size() / 2) << i;
  }
}

}  // namespace
