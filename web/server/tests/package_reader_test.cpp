/*
 * Checks the package reader against packages built in memory, with no files or network. run()
 * feeds the bytes block by block to a PackageReader, whose callback hands out a MemoryOutput; the
 * reader drives it through reserve, open, write and close, and the tests then compare the result
 * code, the language and the files kept. Throughout, 0 is success, 4 stands for input that is
 * refused and 6 for a failed output or a wrong file CRC. Tests that need an output with a fault or
 * a limit build their own reader instead of calling run().
 */
#include <gtest/gtest.h>

#include <map>

#include "package_builder.h"
#include "web/package_reader.h"

using pkgtest::File;
using web::PackageReader;

namespace {

// Stands in for the disk. A file's bytes gather in `partial` and reach `kept` only through
// close(true), so a test can tell a completed file from one that was merely begun.
class MemoryOutput : public web::PackageOutput {
 public:
  // The limit itself still fits: with limit 1000 a total of 1000 is accepted and 1001 is refused.
  bool reserve(uint64_t total) override { return total <= limit; }
  bool open(const std::string& name) override {
    current = name;
    // Without this a file would begin with the bytes of the one before it, as close() leaves
    // `partial` filled.
    partial.clear();
    return true;
  }
  bool write(const uint8_t* data, size_t size) override {
    if (fail_writes) return false;
    partial.append(reinterpret_cast<const char*>(data), size);
    return true;
  }
  // The return value repeats `keep`, so dropping a file also returns false to the reader.
  bool close(bool keep) override {
    // Two files of one name leave a single entry in `kept`, the later one, while `dropped` gains
    // an entry for every drop.
    if (keep) kept[current] = partial;
    else dropped.push_back(current);
    return keep;
  }
  std::map<std::string, std::string> kept;
  std::vector<std::string> dropped;
  std::string current, partial;
  uint64_t limit = 1 << 20;
  bool fail_writes = false;
};

struct Outcome {
  int result;  // of the first failing feed, else of finish()
  MemoryOutput output;
  std::string language;
  // Taken after the last feed and before finish(), so it shows where the data alone left the
  // reader.
  PackageReader::State state;
};

// Feeds `bytes` in blocks of `block` bytes (0: one block), then finishes.
Outcome run(const std::string& bytes, size_t block = 0, bool finish = true) {
  Outcome r{};
  PackageReader reader([&](package::Kind) { return &r.output; });
  // For empty input the loop below does not run at all, and the result comes from finish() alone.
  if (block == 0) block = bytes.size() ? bytes.size() : 1;
  r.result = 0;
  // Stops at the first failing feed, whose code is then the result. The last block is trimmed to
  // what is left: 5000 bytes in blocks of 2048 go in as 2048, 2048 and 904.
  for (size_t at = 0; at < bytes.size() && r.result == 0; at += block)
    r.result = reader.feed(reinterpret_cast<const uint8_t*>(bytes.data()) + at, std::min(block, bytes.size() - at));
  r.state = reader.state();
  // Skipped after a failure, so that finish() cannot replace the code of the feed that failed.
  if (r.result == 0 && finish) r.result = reader.finish();
  r.language = reader.language();
  return r;
}

}  // namespace

TEST(PackageCrc, IsMcrf4xx) {
  // Tests the helper's own checksum on the customary check string, apart from the reader.
  EXPECT_EQ(pkgtest::crc("123456789"), 0x6F91);
}

TEST(PackageReader, WritesEveryFileWhateverTheBlockSplit) {
  std::string data(5000, '\0');
  // 31 is odd, so the low byte takes all 256 values before the pattern repeats; bytes lost or
  // shifted by less than that show up in the comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 31);
  std::string bytes = pkgtest::build({.ident = "IVM726", .language = "GER"},
                                     {{"help/v/GER/a.726", data}, {"help/v/GER/b.726", "bb"}});
  // One block, single bytes, and every two-block split: split headers read as whole ones.
  std::vector<size_t> blocks = {0, 1, 7, 2048};
  for (size_t block : blocks) {
    Outcome r = run(bytes, block);
    ASSERT_EQ(r.result, 0) << block;
    EXPECT_EQ(r.output.kept.size(), 2u);
    EXPECT_EQ(r.output.kept["help/v/GER/a.726"], data);
    EXPECT_EQ(r.language, "GER");
  }
  // Cuts fall at 1, 14, 27 and so on, and neither block is ever empty.
  for (size_t cut = 1; cut < bytes.size(); cut += 13) {
    // A fresh output for each cut, or files kept from an earlier round would satisfy the count.
    MemoryOutput output;
    PackageReader reader([&](package::Kind) { return &output; });
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    ASSERT_EQ(reader.feed(p, cut), 0) << cut;
    ASSERT_EQ(reader.feed(p + cut, bytes.size() - cut), 0) << cut;
    ASSERT_EQ(reader.finish(), 0) << cut;
    EXPECT_EQ(output.kept.size(), 2u) << cut;
  }
}

TEST(PackageReader, GlobalHeaderRules) {
  struct Case {
    const char* what;
    pkgtest::Options options;
    int result;
  } cases[] = {
      {"no FIL", {.ident = "IVM726", .language = "GER", .with_files_item = false}, 0},
      {"help without LAN", {.ident = "ONLHLP"}, 0},
      {"voice without LAN", {.ident = "IVM726"}, 4},
      {"no CRC", {.ident = "ONLHLP", .with_crc = false}, 4},
      {"wrong CRC", {.ident = "ONLHLP", .bad_crc = true}, 4},
      {"no SIZ", {.ident = "ONLHLP", .with_size = false}, 4},
      {"unknown ident", {.ident = "IVM711"}, 4},
      {"announcement", {.ident = "IVMAA726"}, 0},
  };
  for (const auto& c : cases) {
    Outcome r = run(pkgtest::build(c.options, {{"x/f.txt", "data"}}));
    EXPECT_EQ(r.result, c.result) << c.what;
  }
  // A language of nine letters is no error: it is cut to its first seven.
  Outcome cut = run(pkgtest::build({.ident = "IVM726", .language = "GERMANYXX"}, {{"a", "1"}}));
  EXPECT_EQ(cut.result, 0);
  EXPECT_EQ(cut.language, "GERMANY");
}

TEST(PackageReader, FileHeaderRules) {
  struct Case {
    const char* what;
    File file;
    int result;
    bool kept;
  } cases[] = {
      {"bad file CRC", {.name = "a.txt", .data = "abc", .bad_crc = true}, 6, false},
      {"no file CRC", {.name = "a.txt", .data = "abc", .with_crc = false}, 0, true},
      {"parent folder", {.name = "../x", .data = "abc"}, 4, false},
      {"deeper escape", {.name = "GER/../../x", .data = "abc"}, 4, false},
      {"absolute", {.name = "/etc/x", .data = "abc"}, 4, false},
      {"empty component", {.name = "a//b", .data = "abc"}, 4, false},
      {"long name", {.name = std::string(100, 'n'), .data = "abc"}, 4, false},
      {"type item skipped", {.name = "a.txt", .data = "abc", .extra_items = pkgtest::item("TYP", pkgtest::text_value("726"))}, 0, true},
      {"item beyond header", {.name = "a.txt", .data = "abc", .extra_items = std::string("XYZ\x40", 4)}, 4, false},
      {"empty name", {.name = "", .data = "abc"}, 4, false},
  };
  for (const auto& c : cases) {
    // The good file comes first, so each refusal happens after one file is already complete;
    // `kept` then holds 1 file, or 2 when the second is accepted too.
    Outcome r = run(pkgtest::build({}, {{"first.txt", "1"}, c.file}));
    EXPECT_EQ(r.result, c.result) << c.what;
    EXPECT_EQ(r.output.kept.count("first.txt"), 1u) << c.what;  // a completed file stays
    EXPECT_EQ(r.output.kept.size(), c.kept ? 2u : 1u) << c.what;
  }
}

TEST(PackageReader, CompletesAtItsTotalSize) {
  std::string bytes = pkgtest::build({}, {{"a", "1"}});
  // Without finish(), so the state shows that the reader itself noticed the end of the package and
  // went back to waiting for a global header.
  Outcome r = run(bytes, 0, false);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.state, PackageReader::kGlobalHeader);
  // An empty last file whose header is 24 bytes (no CRC item) completes too.
  Outcome empty_last = run(pkgtest::build({}, {{"a", "1"}, {.name = "e", .data = "", .with_crc = false}}));
  EXPECT_EQ(empty_last.result, 0);
  EXPECT_EQ(empty_last.output.kept.count("e"), 1u);
}

TEST(PackageReader, CutOrBrokenUploadsWriteNothingHalfDone) {
  std::string bytes = pkgtest::build({}, {{"a", std::string(3000, 'a')}});
  // With 0 bytes nothing is fed and the 4 comes from finish(); the last length lacks just the
  // final byte.
  for (size_t keep : {size_t(0), size_t(10), size_t(30), bytes.size() - 1}) {
    Outcome r = run(bytes.substr(0, keep));
    EXPECT_EQ(r.result, 4) << keep;
    EXPECT_TRUE(r.output.kept.empty()) << keep;
  }
  MemoryOutput full;
  full.fail_writes = true;
  PackageReader reader([&](package::Kind) { return &full; });
  EXPECT_EQ(reader.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 6);
  // The file that was opened is also closed, once and with keep false, when its write fails.
  EXPECT_EQ(full.dropped.size(), 1u);
  // A package larger than the output allows.
  std::string big = pkgtest::build({}, {{"a", std::string(2000, 'a')}});
  MemoryOutput small;
  // The 2000 bytes of data alone exceed this, so reserve() returns false.
  small.limit = 1000;
  PackageReader refused([&](package::Kind) { return &small; });
  EXPECT_EQ(refused.feed(reinterpret_cast<const uint8_t*>(big.data()), big.size()), 6);
  // A header claiming more than its buffer may hold.
  std::string huge = bytes;
  // Changed in a copy, since `bytes` is fed intact once more below.
  huge[20] = 0x10;
  EXPECT_EQ(run(huge).result, 4);
  // A kind the caller does not take.
  PackageReader no_kind([](package::Kind) { return nullptr; });
  // No output for the kind gives 4, unlike an output that refuses or fails, which gives 6.
  EXPECT_EQ(no_kind.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 4);
}

TEST(PackageReader, AnnouncementNames) {
  struct Case {
    const char* name;
    const char* target;
  } cases[] = {
      {"greeting.726", "greeting.726"},
      {"my greeting.726", "my%20greeting.726"},
      {"my.note.726", "my.note.726"},
      {"plain.wav", "plain.wav"},
  };
  for (const auto& c : cases) {
    std::string target;
    ASSERT_TRUE(PackageReader::target_name(package::kAnnouncement, c.name, &target)) << c.name;
    EXPECT_EQ(target, c.target);
  }
  std::string target;
  // Online help keeps its folder and its space, where an announcement's space becomes %20.
  EXPECT_TRUE(PackageReader::target_name(package::kOnlineHelp, "GER/my page.html", &target));
  EXPECT_EQ(target, "GER/my page.html");
  // At three characters per escaped space 300 would need 900; the name stops at 252, which is 84
  // whole escapes, so none is cut in the middle.
  EXPECT_EQ(web::escape_file_name(std::string(300, ' ')).size(), 252u);
}
