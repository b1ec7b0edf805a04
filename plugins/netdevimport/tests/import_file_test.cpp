// The import file's lines: each field's rule, the rejecting messages and their line numbers,
// over a connection list of two.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frvtools/addresses.h"
#include "import_file.h"

namespace {

using namespace frvnetdevimport;

vs_id_t id_of(uint32_t n) {
  vs_id_t id{};
  std::memcpy(id.id, &n, 4);
  return id;
}
uint32_t key_of(const vs_id_t& id) {
  uint32_t k;
  std::memcpy(&k, id.id, 4);
  return k;
}
bool read_mac(const char* text, vs_macaddr_t& out) { return FrvParseMacAddress(text, out); }

class ImportFileTest : public ::testing::Test {
 protected:
  ImportFileTest() {
    connections.resize(2);
    connections[0].ncid = id_of(5);
    std::memcpy(connections[0].name.ncname, "Office", 6);
    connections[0].sbg.bgid = id_of(17);
    connections[1].ncid = id_of(6);
    std::memcpy(connections[1].name.ncname, "LAN", 3);
    context.connections = connections;
    context.read_mac = read_mac;
  }
  std::vector<vs_ncinfo2_t> connections;
  ImportContext context;
};

TEST_F(ImportFileTest, EachFieldFollowsItsRule) {
  struct Case {
    const char* line;
    uint32_t annr;
    std::string rnr;
    uint32_t egtyp, egtyphw, hwtyp;
    std::string ip;
    uint32_t ncid, bgid;
  } cases[] = {
      {"12;123;QZ-IPC;00-11-22-33-44-55;192.168.0.10;LAN", 12, "123", 20, 15, 8, "192.168.0.10", 6, 0},
      {"12ab;1;;00-11-22-33-44-55", 12, "1", 0, 0, 0, "", 5, 17},  // the first connection's module
      {"a;;SIP9400I;00-11-22-33-44-55", 0, "", 42, 45, 47, "", 5, 17},
      {"7;", 7, "", 0, 0, 0, "", 5, 17},
      {"", 0, "", 0, 0, 0, "", 5, 17},
      {"1;1234;YW56-IP;00-11-22-33-44-55;1234567890123456;Office;more;fields", 1, "1234", 20, 9, 2,
       "1234567890123456", 5, 0},  // fields filling their places whole
      {"4294967295x", 4294967295u, "", 0, 0, 0, "", 5, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    vs_eginfo2_t e;
    ASSERT_EQ(ParseImportLine(c.line, context, e), std::nullopt);
    EXPECT_EQ(e.annr, c.annr);
    EXPECT_EQ(std::string(e.rnr.tlnrnr, strnlen(e.rnr.tlnrnr, 4)), c.rnr);
    EXPECT_EQ(static_cast<uint32_t>(e.egtyp), c.egtyp);
    EXPECT_EQ(static_cast<uint32_t>(e.egtyphw), c.egtyphw);
    EXPECT_EQ(static_cast<uint32_t>(e.voipinfo.hwtyp), c.hwtyp);
    EXPECT_EQ(std::string(e.voipinfo.ipaddr.ipaddr, strnlen(e.voipinfo.ipaddr.ipaddr, 16)), c.ip);
    EXPECT_EQ(key_of(e.voipinfo.ncid), c.ncid);
    EXPECT_EQ(key_of(e.bgid), c.bgid);
    EXPECT_EQ(e.flags, 0x10000u);
  }
  vs_eginfo2_t e;
  ASSERT_EQ(ParseImportLine("1;2;QZ-IPC;00:1a:2b:3c:4d:5e", context, e), std::nullopt);
  char mac[32] = {};
  EXPECT_STREQ(FrvGetStringFromMacAddr(mac, e.voipinfo.mac, true), "00-1A-2B-3C-4D-5E");
  context.module = id_of(3);  // a module given to the wizard stays
  ASSERT_EQ(ParseImportLine("1", context, e), std::nullopt);
  EXPECT_EQ(key_of(e.bgid), 3u);
}

TEST_F(ImportFileTest, TheFirstFailingFieldRejectsTheLine) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"1;2;qz-ipc;zz", "invalid type: qz-ipc"},
      {"1;2;QZ-IPC;zz-zz;1.2.3.4;Nowhere", "invalid mac addr: zz-zz"},
      {"1;2;QZ-IPC;;", "invalid mac addr: "},
      {"1;2;QZ-IPC;00-11-22-33-44-55;1.2.3.4;lan", "invalid network connection: lan"},
      // A value longer than its place is refused, never cut (the first failing field named).
      {"1;12345;qz-ipc", "call number longer than 4 digits: 12345"},
      {"1;123456", "call number longer than 4 digits: 123456"},
      {"1;12a4;QZ-IPC", "call number holds a character other than a digit: 12a4"},
      {"1;#12;QZ-IPC", "call number holds a character other than a digit: #12"},
      {"1;12;QZ-IPC;00-11-22-33-44-55;1234567890123456789", "IP address longer than 16 characters: 1234567890123456789"},
      {"4294967296;12345", "port number too large: 4294967296"},
      {"99999999999999999999999", "port number too large: 99999999999999999999999"},
  };
  for (const Case& c : cases) {
    vs_eginfo2_t e;
    EXPECT_EQ(ParseImportLine(c.line, context, e), std::optional<std::string>(c.message)) << c.line;
  }
  context.connections = {};
  vs_eginfo2_t e;
  EXPECT_EQ(ParseImportLine("", context, e), std::optional<std::string>("no network connection found!"));
}

// Line numbers count empty lines and both end-of-line marks; the log holds one line per line.
TEST_F(ImportFileTest, TheLogNamesEveryLineByItsNumber) {
  ImportResult r;
  std::vector<unsigned> progress;
  ParseImportText("1;10\r\n2;20;QZ-IPC;00-11-22-33-44-55\n\n3;30;bad\n4;;QZ-IPC;bad\r\n5", context, r,
                  [&](const ImportResult& so_far) { progress.push_back(so_far.lines); });
  EXPECT_EQ(r.lines, 6u);
  EXPECT_EQ(r.errors, 2u);
  EXPECT_EQ(r.entries.size(), 4u);
  EXPECT_EQ(r.log,
            "10\r\n20\r\nNo number specified\r\nError in line 4: invalid type: bad\r\n"
            "Error in line 5: invalid mac addr: bad\r\nNo number specified\r\n");
  EXPECT_EQ(progress, (std::vector<unsigned>{1, 2, 3, 4, 5, 6}));

  // A call number is one device's: the file's second device of a number is refused with both lines.
  ImportResult twice;
  ParseImportText("1;10\n2;11\n3;10\n4;\n5;", context, twice);
  EXPECT_EQ(twice.entries.size(), 4u);
  EXPECT_EQ(twice.log,
            "10\r\n11\r\nError in line 3: call number 10 is already given in line 1\r\n"
            "No number specified\r\nNo number specified\r\n");
  ImportResult empty;
  ParseImportText("", context, empty);
  EXPECT_EQ(empty.lines + empty.errors + empty.entries.size(), 0u);
}

// A file of 500 lines with 37 bad ones: 463 entries, 37 errors at the bad lines' numbers; a
// stop ends the reading before the next line; a file that cannot be read is one error at line 0.
TEST_F(ImportFileTest, AFileOf500LinesKeepsEveryGoodLine) {
  const std::string path = ::testing::TempDir() + "/import_500.csv";
  std::vector<unsigned> bad;
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    for (unsigned line = 1; line <= 500; ++line) {
      const bool wrong = line % 13 == 0 && bad.size() < 37;
      if (wrong) bad.push_back(line);
      std::fprintf(f, "%u;%u;%s;00-11-22-33-44-%02X;10.0.%u.%u;LAN\n", line, 1000 + line,
                   wrong ? "QZ-XXX" : "QZ-IPC", line % 256, line / 256, line % 256);
    }
    std::fclose(f);
  }
  ASSERT_EQ(bad.size(), 37u);
  ImportResult r;
  ReadImportFile(path, context, r);
  EXPECT_EQ(r.lines, 500u);
  EXPECT_EQ(r.entries.size(), 463u);
  EXPECT_EQ(r.errors, 37u);
  std::vector<unsigned> reported;
  for (size_t at = r.log.find("Error in line "); at != std::string::npos; at = r.log.find("Error in line ", at + 1))
    reported.push_back(static_cast<unsigned>(std::stoul(r.log.substr(at + 14))));
  EXPECT_EQ(reported, bad);
  EXPECT_EQ(r.entries.back().annr, 500u);

  // A stop asked after 20 lines ends the reading there, the lines read kept.
  ImportResult stopped;
  ReadImportFile(path, context, stopped, {}, [&] { return stopped.lines >= 20; });
  EXPECT_EQ(stopped.lines, 20u);
  EXPECT_EQ(stopped.entries.size() + stopped.errors, 20u);
  std::remove(path.c_str());

  ImportResult missing;
  ReadImportFile(path, context, missing);
  EXPECT_EQ(missing.errors, 1u);
  EXPECT_EQ(missing.lines, 0u);
  EXPECT_EQ(missing.log.rfind("Error in line 0: cannot load file: ", 0), 0u) << missing.log;
}

}  // namespace
