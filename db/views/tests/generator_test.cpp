// The view generator refuses a broken table with a message naming the place, and writes the
// prototype a row asks for.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/paths.h"

namespace {

// Runs the view generator as a child process on a small table and judges it by its exit status,
// its messages and the files it writes. Each test gets its own temporary directory; generate()
// writes the table there, runs the command and returns both results in a GeneratorRun. The status
// is the raw value from pclose, so it is compared only with zero.
struct GeneratorRun {
  int status;
  std::string output;
};

class Generator : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = platform::make_temp_dir("gen-views"); }
  void TearDown() override { platform::remove_tree(dir_); }

  // The mode is pasted into a shell command, so it may hold several words, such as "--out" and a
  // directory. Each call overwrites t.views.
  GeneratorRun generate(const std::string& table, const std::string& mode = "--names") {
    std::string path = dir_ + "/t.views";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the child reads it.
    std::ofstream(path) << table;
    std::string command = std::string(PYTHON3) + " " + VIEW_GENERATOR + " " + mode + " " + path + " 2>&1";
    GeneratorRun run{0, {}};
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
    // Called only after the output has been read to its end; closing the pipe earlier could cut
    // the child off while it is still writing.
    run.status = pclose(pipe);
    return run;
  }

  std::string dir_;
};

const char kRecords[] =
    "record DBX__R01201_BAUGRUPPE image=52 compound=re\n"
    "record DBX__R01301_ANSCHLUSS image=122 compound=rea\n";

TEST_F(Generator, BrokenRowsAreRefusedWithTheirLine) {
  struct Case {
    const char* rows;
    // Part of the expected output. Examples at the limits: a 3-byte field at offset 1 ends at 4,
    // past the 3-byte element, and a 52-byte image has offsets 0 to 51, so 52 lies outside.
    const char* message;
  } cases[] = {
      {"view dbv012__01_get_x no=3 flag=0 kind=read rec=DBX__R01201_BAUGRUPPE\n", "t.views:3: kind read needs key="},
      {"view dbv012__01_get_x no=3 flag=0 kind=read rec=DBX__R01201_BAUGRUPPE key=re:2\n"
       "view dbv012__01_get_y no=3 flag=0 kind=read rec=DBX__R01201_BAUGRUPPE key=re:2\n",
       "t.views:4: operation 3 of family 012 is taken by dbv012__01_get_x"},
      {"view dbv012__01_get_x no=3 flag=0 kind=read rec=DBX__R09999_NONE key=re:2\n", "is not declared"},
      {"view dbv012__01_get_x no=3 flag=0 kind=read_members rec=DBX__R01201_BAUGRUPPE key=re:2 "
       "set=DBX__S01201_BAUGR_TO_ANSCHL elem=3 fields=04001.rea:3@0\n",
       "names record 04001"},
      {"view dbv012__01_get_x no=3 flag=0 kind=read_members rec=DBX__R01201_BAUGRUPPE key=re:2 "
       "set=DBX__S01201_BAUGR_TO_ANSCHL elem=3 fields=01301.rea:3@1\n",
       "does not fit the 3-byte element"},
      {"view dbv012__01_crt_x no=1 flag=0 kind=create rec=DBX__R01201_BAUGRUPPE "
       "connect=DBX__S01002_RAHMEN_TO_BAUGR:rahmennr:1@52\n",
       "lies outside the 52-byte image"},
      {"view dbv012__01_get_x no=3 flag=2 kind=read rec=DBX__R01201_BAUGRUPPE key=re:2\n", "flag must be 0 or 1"},
      {"view dbv12__01_get_x no=3 flag=0 kind=read rec=DBX__R01201_BAUGRUPPE key=re:2\n", "view name must look like"},
      {"view dbv012__01_get_x no=3 flag=0 kind=hand rec=DBX__R01201_BAUGRUPPE key=re:2 hand=f\n", "needs args="},
      {"record DBX__R01201_BAUGRUPPE image=50\n", "differs from"},
  };
  for (const Case& c : cases) {
    GeneratorRun run = generate(std::string(kRecords) + c.rows);
    EXPECT_NE(run.status, 0) << c.rows;
    // A non-zero status alone could come from some other failure, so the message must match too.
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.rows << "\n" << run.output;
  }
}

TEST_F(Generator, RowsBecomePrototypesAndSchemaChecks) {
  // The view row spans two lines, joined by a backslash at the end of the first.
  std::string table = std::string(kRecords) +
                      "view dbv012__01_get_bg_ass_anschl no=8 flag=0 kind=read_members rec=DBX__R01201_BAUGRUPPE \\\n"
                      "     key=re:2 set=DBX__S01201_BAUGR_TO_ANSCHL elem=3 fields=01301.rea:3@0\n";
  ASSERT_EQ(generate(table, "--out " + dir_ + "/out").status, 0);
  std::stringstream header, family;
  // If the file is missing, the text stays empty and the searches below fail.
  header << std::ifstream(dir_ + "/out/dbv/views.h").rdbuf();
  family << std::ifstream(dir_ + "/out/views_012.cpp").rdbuf();
  EXPECT_NE(header.str().find("uint32_t dbv012__01_get_bg_ass_anschl(const void* key, void* list, dbv_client_t* client);"),
            std::string::npos);
  // The field 01301.rea:3@0 becomes column, length 3, offset 0; key=re:2 becomes the length check
  // that follows.
  EXPECT_NE(family.str().find("{DBX__C01301_REA, 3, 0}"), std::string::npos);
  EXPECT_NE(family.str().find("static_assert(DBX__C01201_RE_LENGTH == 2"), std::string::npos);
  EXPECT_NE(family.str().find("dbv::view_read_members(dbv012__01_get_bg_ass_anschl_row, key, list, client)"),
            std::string::npos);
}

}  // namespace
