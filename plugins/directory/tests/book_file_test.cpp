// The telephone-book file: each field's rule with the English display texts, quoting and the
// round trips it makes possible, the loader's counts and log, and the writer that leaves the old
// file whole when a write fails or a pipe's reader goes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "book_store.h"
#include "platform/atomic_file.h"

namespace {

using namespace frvdirectory;

std::string Name(const vs_tbeinfo_t& e) { return std::string(e.tbename.tbename, strnlen(e.tbename.tbename, 17)); }
std::string Number(const vs_tbeinfo_t& e) {
  return std::string(e.tbedialnr.tbedialnr, strnlen(e.tbedialnr.tbedialnr, 25));
}
std::string SpeedDial(const vs_tbeinfo_t& e) { return std::string(e.tbekw.kw, strnlen(e.tbekw.kw, 7)); }

TEST(BookFile, LinesReadFieldByField) {
  const BookTexts texts = UserBookTexts();
  struct Case {
    const char* line;
    const char* error;  // null: accepted
    unsigned mask;
    std::string name, number;
    unsigned type, group, prot, talk;
  } cases[] = {
      {"M;123;internal", nullptr, 0x000E, "M", "123", 2, 0, 0, 0},
      {"M,123,internal", nullptr, 0x0004, "M,123,internal", "", 0, 0, 0, 0},  // one field
      {"M;123;", nullptr, 0x000C, "M", "123", 0, 0, 0, 0},                    // no empty last field
      {"M;123;;", nullptr, 0x000E, "M", "123", 0, 0, 0, 0},
      {"M", nullptr, 0x0004, "M", "", 0, 0, 0, 0},
      {";123", "no name", 0, "", "", 0, 0, 0, 0},
      {"M;;internal", "no dial number", 0, "", "", 0, 0, 0, 0},
      {"\"M;123", "name must not start with a quote character", 0, "", "", 0, 0, 0, 0},
      {"M;1;Internal", "invalid type: Internal", 0, "", "", 0, 0, 0, 0},
      {"M;1;vpn", nullptr, 0x000E, "M", "1", 8, 0, 0, 0},
      {"M;1;External;0;0+7", nullptr, 0x00CE, "M", "1", 1, 7, 0, 0},
      {"M;1;extern;;7", nullptr, 0x004E, "M", "1", 1, 7, 0, 0},
      {"M;1;extern;;all", nullptr, 0x004E, "M", "1", 1, 254, 0, 0},
      {"M;1;extern;;none", nullptr, 0x004E, "M", "1", 1, 255, 0, 0},  // the display text of 255
      {"M;1;extern;;not", nullptr, 0x004E, "M", "1", 1, 255, 0, 0},
      {"M;1;extern;;50", "invalid group: 50", 0, "", "", 0, 0, 0, 0},
      {"M;1;extern;;07", "invalid group: 07", 0, "", "", 0, 0, 0, 0},
      {"M;1;extern;;;;barring;Private", nullptr, 0x060E, "M", "1", 1, 0, 255, 1},
      {"M;1;extern;;;;Barring;service", nullptr, 0x060E, "M", "1", 1, 0, 255, 22},
      {"M;1;extern;;;;blocked", "invalid protocol: blocked", 0, "", "", 0, 0, 0, 0},
      {"M;1;extern;;;;;x", "invalid talk: x", 0, "", "", 0, 0, 0, 0},
      {"M;1;;;;;;;extra;fields", nullptr, 0x000E, "M", "1", 0, 0, 0, 0},
      {"12345678901234567;1234567890123456789012345", nullptr, 0x000C, "12345678901234567",
       "1234567890123456789012345", 0, 0, 0, 0},  // filling their places whole
      // A field longer than its place is refused, never cut.
      {"123456789012345678;1", "name longer than 17 characters: 123456789012345678", 0, "", "", 0, 0, 0, 0},
      {"M;12345678901234567890123456", "dial number longer than 25 characters: 12345678901234567890123456", 0, "",
       "", 0, 0, 0, 0},
      {"M;1;extern;01234", "access code longer than 4 characters: 01234", 0, "", "", 0, 0, 0, 0},
      {"M;1;extern;0;;12345678", "speed-dial number longer than 7 characters: 12345678", 0, "", "", 0, 0, 0, 0},
      {"\"A;B\";1", nullptr, 0x000C, "A;B", "1", 0, 0, 0, 0},
      {"\"say \"\"hi\"\"\";1", nullptr, 0x000C, "say \"hi\"", "1", 0, 0, 0, 0},
      {"\"a\"b;1", "name must not start with a quote character", 0, "", "", 0, 0, 0, 0},  // no quoted field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    vs_tbeinfo_t e;
    const auto error = ParseBookLine(c.line, ';', texts, e);
    if (c.error) {
      EXPECT_EQ(error.value_or("(accepted)"), c.error);
      continue;
    }
    ASSERT_EQ(error, std::nullopt);
    EXPECT_EQ(e.tbemask, c.mask);
    EXPECT_EQ(Name(e), c.name);
    EXPECT_EQ(Number(e), c.number);
    EXPECT_EQ(static_cast<unsigned>(e.tbetype), c.type);
    EXPECT_EQ(static_cast<unsigned>(e.tbekwgrp), c.group);
    EXPECT_EQ(static_cast<unsigned>(e.tbeprot), c.prot);
    EXPECT_EQ(static_cast<unsigned>(e.tbetalk), c.talk);
  }
  vs_tbeinfo_t e;
  ASSERT_EQ(ParseBookLine("M;1;extern;0123;;1234567", ';', texts, e), std::nullopt);
  EXPECT_EQ(SpeedDial(e), "1234567");
  EXPECT_EQ(std::string(e.tbebelkz.tlnrnr, 4), "0123");
  using namespace std::string_view_literals;
  EXPECT_EQ(ParseBookLine("\0\0;1"sv, ';', texts, e).value_or(""), "no name");  // a text ends at a zero byte
}

vs_tbeinfo_t Entry(const char* name, const char* number, vs_tbetype_t type) {
  vs_tbeinfo_t e{};
  e.tbemask = 0x000E;
  std::memcpy(e.tbename.tbename, name, strnlen(name, 17));
  std::memcpy(e.tbedialnr.tbedialnr, number, strnlen(number, 25));
  e.tbetype = type;
  return e;
}

TEST(BookFile, WrittenLinesReadBackTheSame) {
  const BookTexts texts = UserBookTexts();
  vs_tbeinfo_t full = Entry("Smith; Jones", "0301234", VS_TBETYPE_EXTERN);
  full.tbemask |= 0x0080 | 0x0040 | 0x0020 | 0x0200 | 0x0400;
  std::memcpy(full.tbebelkz.tlnrnr, "0000", 4);
  full.tbekwgrp = static_cast<vs_kwgrp_t>(255);
  std::memcpy(full.tbekw.kw, "1234567", 7);
  full.tbeprot = VS_TBEPROT_GRUNDBER;
  full.tbetalk = VS_TBETALK_DIENST;
  const vs_tbeinfo_t quoted = Entry("a \"b\" c", "1", VS_TBETYPE_INTERN);
  const vs_tbeinfo_t sixteen = Entry("ABCDEFGHIJKLMNOPQ", "2", VS_TBETYPE_OTHER);  // 17, no terminator
  for (char separator : {';', ','}) {
    const vs_tbeinfo_t* const all[] = {&full, &quoted, &sixteen};
    for (const vs_tbeinfo_t* each : all) {
      const vs_tbeinfo_t& written = *each;
      std::string line = FormatBookLine(written, separator, texts);
      SCOPED_TRACE(line);
      ASSERT_TRUE(line.ends_with("\r\n"));
      line.resize(line.size() - 2);
      vs_tbeinfo_t read;
      ASSERT_EQ(ParseBookLine(line, separator, texts, read), std::nullopt);
      EXPECT_EQ(Name(read), Name(written));
      EXPECT_EQ(Number(read), Number(written));
      EXPECT_EQ(read.tbetype, written.tbetype);
      if (each == &full) {
        EXPECT_EQ(read.tbemask, full.tbemask);
        EXPECT_EQ(std::string(read.tbebelkz.tlnrnr, 4), "0000");
        EXPECT_EQ(read.tbekwgrp, 255);
        EXPECT_EQ(SpeedDial(read), "1234567");
        EXPECT_EQ(read.tbeprot, VS_TBEPROT_GRUNDBER);
        EXPECT_EQ(read.tbetalk, VS_TBETALK_DIENST);
      } else {
        EXPECT_EQ(read.tbekwgrp, 0);  // written from the value 0
      }
    }
  }
  EXPECT_EQ(FormatBookLine(quoted, ';', texts), "\"a \"\"b\"\" c\";1;internal;;0;;;\r\n");
}

TEST(BookFile, LoaderSkipsEmptyLinesAndNumbersTheFilesLines) {
  const std::string text = "A;1\r\n\r\n;2\n\"two\nlines\";3\nB;;x\n\nC;4";
  BookLoader loader(text, ';', UserBookTexts());
  EXPECT_FALSE(loader.Step(2));
  EXPECT_EQ(loader.entries().size(), 1u);
  while (!loader.Step(1)) {
  }
  ASSERT_EQ(loader.entries().size(), 3u);
  EXPECT_EQ(Name(loader.entries()[1]), "two\nlines");
  EXPECT_EQ(loader.errors(), 2u);
  EXPECT_EQ(loader.log(),
            "A\r\nError in line 3: no name\r\ntwo\nlines\r\nError in line 6: no dial number\r\nC\r\n");

  BookLoader open_quote("\"A;1\nB;2\n", ';', UserBookTexts());  // an unclosed quote keeps to its line
  open_quote.Step(10);
  EXPECT_EQ(open_quote.errors(), 1u);
  ASSERT_EQ(open_quote.entries().size(), 1u);
  EXPECT_EQ(Name(open_quote.entries()[0]), "B");
}

// The book keeps one entry per key (an internal or text entry's number, a speed dial, else the
// number with its access code): a file's later line under the key of an earlier loaded line is
// refused naming both lines, so that no line silently replaces another; names are no key, and a
// refused line takes no key from a later one.
TEST(BookFile, ALaterLineUnderAnEarlierLinesKeyIsRefusedNamingBoth) {
  const std::string text =
      "KW1;0301;extern;0;;11\n"   // 1
      "KW2;0302;extern;0;;11\n"   // 2 the speed dial of line 1
      "Kantine;4811;other\n"      // 3
      "Neuname;4811;other\n"      // 4 the number of line 3
      "Kantine;4812;other\n"      // 5 a name again: no key
      "Int;201;internal\n"        // 6
      "Txt;201;text\n"            // 7 an internal number again, as a text entry
      "Ext;0301;other\n"          // 8 line 1's number, but line 1 is keyed by its speed dial
      "Amt;0301;other;0\n"        // 9 the number with an access code: another key
      "Bad;;other\n"              // 10 refused for itself
      "Late;4811;other;;;\n"      // 11 line 3's key still
      "KW3;0303;extern;0;;12\n";  // 12
  BookLoader loader(text, ';', UserBookTexts());
  while (!loader.Step(5)) {
  }
  EXPECT_EQ(loader.log(),
            "KW1\r\nError in line 2: speed-dial number 11 is already given in line 1\r\nKantine\r\n"
            "Error in line 4: dial number 4811 is already given in line 3\r\nKantine\r\nInt\r\n"
            "Error in line 7: dial number 201 is already given in line 6\r\nExt\r\nAmt\r\n"
            "Error in line 10: no dial number\r\nError in line 11: dial number 4811 is already given in line 3\r\n"
            "KW3\r\n");
  EXPECT_EQ(loader.errors(), 5u);
  std::vector<std::string> loaded;
  for (const auto& e : loader.entries()) loaded.push_back(Name(e) + "=" + Number(e));
  EXPECT_EQ(loaded, (std::vector<std::string>{"KW1=0301", "Kantine=4811", "Kantine=4812", "Int=201", "Ext=0301",
                                              "Amt=0301", "KW3=0303"}));
}

TEST(BookFile, AFailedWriteLeavesTheOldFile) {
  const std::string dir = testing::TempDir() + "/book_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/book.csv";
  const vs_tbeinfo_t entries[] = {Entry("A", "1", VS_TBETYPE_INTERN), Entry("B", "2", VS_TBETYPE_EXTERN)};
  ASSERT_TRUE(WriteBookFile(path, entries, ';', UserBookTexts()).ok());
  std::string reason;
  const auto first = ReadBookFile(path, reason);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, "A;1;internal;;0;;;\r\nB;2;External;;0;;;\r\n");
  platform::testing::set_atomic_write_fault(platform::testing::AtomicWriteFault::Write);
  EXPECT_FALSE(WriteBookFile(path, std::span(entries, 1), ';', UserBookTexts()).ok());
  platform::testing::set_atomic_write_fault(platform::testing::AtomicWriteFault::None);
  EXPECT_EQ(ReadBookFile(path, reason), first);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary left
  EXPECT_FALSE(ReadBookFile(dir + "/none.csv", reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(WithBookExtension("/tb/book"), "/tb/book.csv");
  EXPECT_EQ(WithBookExtension("/tb/book.txt"), "/tb/book.txt");
  std::filesystem::remove_all(dir);
}

// A pipe whose reader goes mid-write fails the write with EPIPE; the program, whose SIGPIPE keeps
// its default (ending) disposition, lives. Run in a child so that disposition is certain.
TEST(BookFile, AReaderGoingMidWriteFailsTheWriteAndTheProgramLives) {
  const std::string dir = testing::TempDir() + "/book_pipe_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const std::string fifo = dir + "/book.csv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<vs_tbeinfo_t> entries(20000, Entry("Somebody", "0301234567", VS_TBETYPE_EXTERN));  // > 64 KiB
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGPIPE, SIG_DFL);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0) ::_exit(2);
    std::thread goes([reader] {
      char some[100];
      pollfd p{reader, POLLIN, 0};
      while (::poll(&p, 1, -1) < 0) {
      }
      (void)!::read(reader, some, sizeof some);
      ::close(reader);
    });
    const platform::AtomicWriteStatus status = WriteBookFile(fifo, entries, ';', UserBookTexts());
    goes.join();
    const bool named = status.message == "cannot write " + fifo + ": " + std::strerror(EPIPE);
    ::_exit(!status.ok() && status.error == EPIPE && named ? 0 : 3);
  }
  int wstatus = 0;
  ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
  EXPECT_TRUE(WIFEXITED(wstatus)) << "ended by signal " << (WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0);
  EXPECT_EQ(WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
