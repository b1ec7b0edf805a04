// Export and import of a database as text files: the round trip keeps every record, address,
// set order and address bound; a damaged set of files stores nothing.
#include "text_transfer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "fixture.h"
#include "platform/proc.h"
#include "platform/testing/run_captured.h"

namespace netdb::test {
namespace {

const char kSpec[] =
    "database test;\n"
    "foreach \"owner.txt\" { record OWNER { create on 1; field id = 2; field name = 3; } }\n"
    "foreach \"item.txt\" { record ITEM { create on 1; field num = 2; field tag = 3; field prio = 4; } }\n"
    "foreach \"note.txt\" { record NOTE { create on 1; field val = 3; field text = 2; } }\n";

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Everything a database holds, independent of the text format: per record type its address
// bound and its records (address and image bytes), per set and owner its members in order.
std::string dump(Task& t) {
  const Dictionary& d = *t.dictionary();
  std::ostringstream out;
  for (size_t r = 0; r < d.records.size(); ++r) {
    const int type = 10000 + static_cast<int>(r);
    uint32_t last = 0;
    EXPECT_EQ(t.last_sequence(type, &last), S_OKAY);
    out << d.record_names[r] << " bound " << last << "\n";
    std::vector<uint8_t> image(d.records[r].slot_length - d.records[r].data_offset + 1);  // never empty
    for (Address a = 0; t.next_record(type, a, &a) == S_OKAY;) {
      EXPECT_EQ(t.make_current(a), S_OKAY);
      EXPECT_EQ(t.read_record(image.data()), S_OKAY);
      out << "  " << a << ":";
      for (uint8_t b : image) out << ' ' << int{b};
      out << "\n";
    }
  }
  for (size_t s = 0; s < d.sets.size(); ++s) {
    const int set = 20000 + static_cast<int>(s);
    for (Address o = 0; t.next_record(10000 + d.sets[s].owner, o, &o) == S_OKAY;) {
      EXPECT_EQ(t.set_current_owner(set, o), S_OKAY);
      out << d.set_names[s] << " " << o << ":";
      for (int st = t.first_member(set); st == S_OKAY; st = t.next_member(set)) {
        Address m = 0;
        t.current_address(&m);
        out << ' ' << m;
      }
      out << "\n";
    }
  }
  return out.str();
}

class TextTransfer : public TempDb {
 protected:
  void SetUp() override {
    TempDb::SetUp();
    source_ = root_ + "/source";
    target_ = root_ + "/target";
    ASSERT_TRUE(platform::make_directories(source_));
    ASSERT_TRUE(platform::make_directories(target_));
    for (const std::string& dir : {source_, target_}) {
      write_file(dir + "/test.dbd", serialize_dictionary(make_dictionary()));
      write_file(dir + "/test.imp", kSpec);
    }
    Task t;
    t.set_dictionary_dir(source_);
    t.set_data_dir(source_);
    ASSERT_EQ(t.open("test"), S_OKAY);
    fill(t);
    expected_ = dump(t);
    t.close();
  }

  // Owners with members in every kind of set, placed out of creation order, ties in the sorted
  // sets, deleted records, unconnected records and texts with every kind of byte.
  void fill(Task& t) {
    Address owners[3];
    const char* names[3] = {"plain", "comma, \"quote\" \\", "\xE4\xF6\x01\x7F"};
    for (int i = 0; i < 3; ++i) {
      OwnerImage o = owner_image(i + 1, names[i]);
      ASSERT_EQ(t.create_record(OWNER, &o), S_OKAY);
      t.current_address(&owners[i]);
    }
    OwnerImage gone = owner_image(99, "gone");
    ASSERT_EQ(t.create_record(OWNER, &gone), S_OKAY);
    ASSERT_EQ(t.delete_record(), S_OKAY);  // the highest owner address is a deleted one

    std::vector<Address> items;
    for (int i = 0; i < 8; ++i) {
      ItemImage it = item_image(static_cast<int16_t>(100 - i), i % 2 ? "ab" : "a,\"", i % 3);
      ASSERT_EQ(t.create_record(ITEM, &it), S_OKAY);
      Address a;
      t.current_address(&a);
      items.push_back(a);
      if (i == 7) continue;  // one item in no set
      const Address owner = owners[i % 2];
      for (int set : {ITEMS_LAST, ITEMS_ASC, ITEMS_DESC}) {
        ASSERT_EQ(t.set_current_owner(set, owner), S_OKAY);
        ASSERT_EQ(t.make_current(a), S_OKAY);
        ASSERT_EQ(t.connect(set), S_OKAY);
      }
    }
    // A text with a zero byte inside and bytes after it; a negative long.
    std::vector<Address> notes;
    for (int i = 0; i < 6; ++i) {
      NoteImage n{};
      n.val = i == 0 ? -2147483647 - 1 : i * 1000;
      std::memcpy(n.text, i == 1 ? "x\0y" : "note", i == 1 ? 3 : 4);
      ASSERT_EQ(t.create_record(NOTE, &n), S_OKAY);
      Address a;
      t.current_address(&a);
      notes.push_back(a);
    }
    // NOTES_FIRST: new members first; NOTES_NEXT: after the current member, which we move about.
    ASSERT_EQ(t.set_current_owner(NOTES_FIRST, owners[2]), S_OKAY);
    for (int i : {0, 1, 2}) {
      t.make_current(notes[i]);
      ASSERT_EQ(t.connect(NOTES_FIRST), S_OKAY);
    }
    ASSERT_EQ(t.set_current_owner(NOTES_NEXT, owners[0]), S_OKAY);
    for (int i : {3, 4, 5, 0}) {
      t.make_current(notes[i]);
      ASSERT_EQ(t.connect(NOTES_NEXT), S_OKAY);
      if (i == 3) {
        ASSERT_EQ(t.first_member(NOTES_NEXT), S_OKAY);
      }
    }
    ASSERT_EQ(t.set_current_member(NOTES_NEXT, notes[3]), S_OKAY);
    // Notes under an item; one item deleted after all (its sequence stays used).
    ASSERT_EQ(t.set_current_owner(ITEM_NOTES, items[1]), S_OKAY);
    for (int i : {5, 2}) {
      t.make_current(notes[i]);
      ASSERT_EQ(t.connect(ITEM_NOTES), S_OKAY);
    }
    t.make_current(items[6]);
    ASSERT_EQ(t.disconnect_and_delete(), S_OKAY);
  }

  void copy_text_files() {
    for (const char* name : {"owner.txt", "item.txt", "note.txt"})
      write_file(target_ + "/" + name, read_text(source_ + "/" + name));
  }

  std::string target_dump() {
    Task t;
    t.set_dictionary_dir(target_);
    t.set_data_dir(target_);
    EXPECT_EQ(t.open("test"), S_OKAY);
    return dump(t);
  }

  std::string source_, target_, expected_;
};

TEST_F(TextTransfer, RoundTripKeepsRecordsAddressesSetOrdersAndBounds) {
  std::string error;
  ASSERT_TRUE(text::export_database(source_, "test", &error)) << error;
  copy_text_files();
  ASSERT_TRUE(text::import_database(target_, "test.imp", &error)) << error;
  EXPECT_EQ(target_dump(), expected_);
  // A new record in the copy gets the address the source would have given it.
  Task a, b;
  for (auto [task, dir] : {std::pair<Task*, std::string>{&a, source_}, {&b, target_}}) {
    task->set_dictionary_dir(dir);
    task->set_data_dir(dir);
    ASSERT_EQ(task->open("test"), S_OKAY);
    OwnerImage o = owner_image(50, "new");
    ASSERT_EQ(task->create_record(OWNER, &o), S_OKAY);
  }
  Address x = 0, y = 0;
  a.current_address(&x);
  b.current_address(&y);
  EXPECT_EQ(x, y);
}

TEST_F(TextTransfer, TheProgramsRunAsChildProcesses) {
  platform::ProcessResult r = platform::run_process(DBEXP_PATH, {"-r", "-m", "-o", "test"}, source_);
  ASSERT_TRUE(r.started) << r.error;
  ASSERT_EQ(r.exit_code, 0);
  copy_text_files();
  r = platform::run_process(DBIMP_PATH, {"test.imp"}, target_);
  ASSERT_TRUE(r.started) << r.error;
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(target_dump(), expected_);

  EXPECT_EQ(platform::run_process(DBEXP_PATH, {"-x", "test"}, source_).exit_code, 2);
  EXPECT_EQ(platform::run_process(DBIMP_PATH, {}, target_).exit_code, 2);
  EXPECT_EQ(platform::run_process(DBIMP_PATH, {"../source/test.imp"}, target_).exit_code, 1);
}

// Their usage on their output with status 0, for the engine's and a person's --help alike; an
// unknown option refused on the error output with status 2.
TEST(TextTransferPrograms, TheUsageIsAnsweredAndAnUnknownOptionRefused) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    int status;
    const char* words;
  };
  const Case cases[] = {
      {DBEXP_PATH, {"--help"}, 0, "usage: dbexp"},
      {DBEXP_PATH, {"-h"}, 0, "usage: dbexp"},
      {DBIMP_PATH, {"--help"}, 0, "usage: dbimp"},
      {DBIMP_PATH, {"-h"}, 0, "usage: dbimp"},
      {DBEXP_PATH, {"-x", "test"}, 2, "dbexp: unknown option -x"},
      {DBIMP_PATH, {"-x"}, 2, "dbimp: unknown option -x"},
  };
  for (const Case& c : cases) {
    const auto run = platform::testing::run_captured(c.program, c.args, std::chrono::seconds(20));
    const std::string said = std::string(c.program) + " " + c.args[0];
    EXPECT_EQ(run.status, c.status) << said << run.error;
    EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.words), std::string::npos) << said << ": " << run.out << run.err;
    EXPECT_EQ(c.status == 0 ? run.err : run.out, "") << said;
  }
}

TEST_F(TextTransfer, ADamagedSetOfFilesStoresNothing) {
  std::string error;
  ASSERT_TRUE(text::export_database(source_, "test", &error)) << error;
  const std::string items = read_text(source_ + "/item.txt");
  const std::string notes = read_text(source_ + "/note.txt");
  const std::string empty_dump = target_dump();
  auto without_last_line = [](std::string s) {
    s.pop_back();
    return s.substr(0, s.rfind('\n') + 1);
  };
  auto replace = [](std::string s, const std::string& from, const std::string& to) {
    size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
  };
  const std::string first_item = items.substr(items.find('\n') + 1, items.find('\n', items.find('\n') + 1) - items.find('\n'));
  struct Case {
    const char* what;
    const char* file;
    std::string content;  // empty: the file is removed
    const char* fspec;     // null: the standard descriptor
  } cases[] = {
      {"cut before its end line", "item.txt", without_last_line(items), nullptr},
      {"cut inside a line", "item.txt", items.substr(0, items.size() / 2), nullptr},
      {"missing record file", "note.txt", "", nullptr},
      {"record line twice", "item.txt", replace(items, first_item, first_item + first_item), nullptr},
      {"value out of range", "item.txt", replace(items, ",100,", ",70000,"), nullptr},
      {"gap in the member positions", "note.txt", replace(notes, ":1,", ":7,"), nullptr},
      {"address of another type", "item.txt", replace(items, "\n1677", "\n3355"), nullptr},
      {"bad escape", "item.txt", replace(items, "\\\"", "\\q"), nullptr},
      {"file name with a path", "item.txt", items,
       "database test;\nforeach \"../item.txt\" { record ITEM { create on 1; } }\n"},
      {"unknown record type", "item.txt", items,
       "database test;\nforeach \"item.txt\" { record NOPE { create on 1; } }\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::remove_tree(target_);
    ASSERT_TRUE(platform::make_directories(target_));
    write_file(target_ + "/test.dbd", serialize_dictionary(make_dictionary()));
    write_file(target_ + "/test.imp", c.fspec ? c.fspec : kSpec);
    copy_text_files();
    if (c.content.empty())
      ::unlink((target_ + "/" + c.file).c_str());
    else
      write_file(target_ + "/" + c.file, c.content);
    error.clear();
    EXPECT_FALSE(text::import_database(target_, "test.imp", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(target_dump(), empty_dump);
  }
}

TEST_F(TextTransfer, ExportRefusesWhatItCannotCarryCompletely) {
  std::string error;
  // A record type the import description leaves out would be lost.
  write_file(source_ + "/test.imp",
             "database test;\nforeach \"owner.txt\" { record OWNER { create on 1; field id = 2; field name = 3; } }\n");
  EXPECT_FALSE(text::export_database(source_, "test", &error));
  EXPECT_NE(error.find("ITEM"), std::string::npos) << error;
  // A missing data file would be created empty and exported as an empty database.
  write_file(source_ + "/test.imp", kSpec);
  ::unlink((source_ + "/test.k01").c_str());
  EXPECT_FALSE(text::export_database(source_, "test", &error));
  EXPECT_NE(error.find("test.k01"), std::string::npos) << error;
}

// The library calls the utilities rely on: creation at a given address and the scan by address.
TEST_F(TempDb, CreateAtAnAddressAndScanByAddress) {
  Task t;
  open(t);
  const Address at = (Address{1} << 24) | 40;  // ITEM, sequence 40
  ItemImage it = item_image(1, "a", 0);
  EXPECT_EQ(t.create_record_at(0, &it), S_INVSET);
  EXPECT_EQ(t.create_record_at(Address{1} << 24, &it), S_INVSET);  // sequence 0
  EXPECT_EQ(t.create_record_at(Address{9} << 24 | 1, &it), S_INVSET);  // no such type
  ASSERT_EQ(t.create_record_at(at, &it), S_OKAY);
  EXPECT_EQ(t.create_record_at(at, &it), S_BADARG);  // the address is taken
  ItemImage same_key = item_image(1, "b", 0);
  EXPECT_EQ(t.create_record_at(at + 1, &same_key), S_DUPLICATE);
  ItemImage next = item_image(2, "c", 0);
  ASSERT_EQ(t.create_record(ITEM, &next), S_OKAY);  // goes above the placed address
  Address a = 0;
  t.current_address(&a);
  EXPECT_EQ(a, at + 1);
  ASSERT_EQ(t.create_record_at((Address{1} << 24) | 7, &same_key), S_DUPLICATE);

  std::vector<Address> seen;
  for (Address s = 0; t.next_record(ITEM, s, &s) == S_OKAY;) seen.push_back(s);
  EXPECT_EQ(seen, (std::vector<Address>{at, at + 1}));
  Address none = 0;
  EXPECT_EQ(t.next_record(OWNER, 0, &none), S_EOS);

  uint32_t last = 0;
  EXPECT_EQ(t.keep_sequence(ITEM, 100), S_OKAY);
  EXPECT_EQ(t.last_sequence(ITEM, &last), S_OKAY);
  EXPECT_EQ(last, 100u);
  EXPECT_EQ(t.keep_sequence(ITEM, 0x1000000), S_BADARG);
}

}  // namespace
}  // namespace netdb::test
