#include <climits>
#include <cstdio>
#include <dirent.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <random>
#include <set>

#include "fixture.h"

namespace netdb::test {
namespace {

std::set<std::string> list_dir(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

using Name = std::array<char, 20>;

class NetdbTest : public TempDb {
 protected:
  void SetUp() override {
    TempDb::SetUp();
    open(t);
    ASSERT_EQ(t.initialize(), S_OKAY);
  }

  Address create_owner(int32_t id, const char* name = "owner") {
    OwnerImage o = owner_image(id, name);
    EXPECT_EQ(t.create_record(OWNER, &o), S_OKAY);
    Address a = 0;
    t.current_address(&a);
    return a;
  }
  Address create_item(int16_t num, const char* tag = "abc", int32_t prio = 0) {
    ItemImage i = item_image(num, tag, prio);
    EXPECT_EQ(t.create_record(ITEM, &i), S_OKAY);
    Address a = 0;
    t.current_address(&a);
    return a;
  }
  Address create_note(int32_t val) {
    NoteImage n{val, "note"};
    EXPECT_EQ(t.create_record(NOTE, &n), S_OKAY);
    Address a = 0;
    t.current_address(&a);
    return a;
  }
  // Connects record `a` to `owner` in `set`.
  void connect(int set, Address owner, Address a) {
    ASSERT_EQ(t.set_current_owner(set, owner), S_OKAY);
    ASSERT_EQ(t.make_current(a), S_OKAY);
    ASSERT_EQ(t.connect(set), S_OKAY);
  }
  // The members of the set's current owner, first to last, walked forwards; the backward walk
  // must give the same list reversed.
  std::vector<Address> members(int set) {
    std::vector<Address> forward, backward;
    for (int st = t.first_member(set); st == S_OKAY; st = t.next_member(set)) {
      Address a;
      t.current_address(&a);
      forward.push_back(a);
    }
    for (int st = t.last_member(set); st == S_OKAY; st = t.prev_member(set)) {
      Address a;
      t.current_address(&a);
      backward.insert(backward.begin(), a);
    }
    EXPECT_EQ(forward, backward);
    return forward;
  }
  // The values of a key field in key order (first/next), checked against last/prev.
  template <typename T>
  std::vector<T> key_values(int field) {
    std::vector<T> forward, backward;
    for (int st = t.key_first(field); st == S_OKAY; st = t.key_next(field)) {
      T v;
      EXPECT_EQ(t.key_read(field, &v), S_OKAY);
      forward.push_back(v);
    }
    for (int st = t.key_last(field); st == S_OKAY; st = t.key_prev(field)) {
      T v;
      EXPECT_EQ(t.key_read(field, &v), S_OKAY);
      backward.insert(backward.begin(), v);
    }
    EXPECT_EQ(forward.size(), backward.size());
    return forward;
  }
  Address current() {
    Address a = 0;
    EXPECT_EQ(t.current_address(&a), S_OKAY);
    return a;
  }

  Task t;
};

TEST_F(TempDb, OpenCreatesExactlyTheListedFiles) {
  {
    Task t;
    open(t);
    EXPECT_EQ(list_dir(data_dir_), (std::set<std::string>{"test.d01", "test.k01"}));
    // Emptying a new store writes nothing (its change counter stays).
    const std::string fresh = read_bytes(data_dir_ + "/test.d01");
    ASSERT_EQ(t.initialize(), S_OKAY);
    EXPECT_EQ(read_bytes(data_dir_ + "/test.d01"), fresh);
    OwnerImage o = owner_image(1, "x");
    ASSERT_EQ(t.create_record(OWNER, &o), S_OKAY);
    ASSERT_EQ(t.begin_transaction(), S_OKAY);
    ASSERT_EQ(t.create_record(ITEM, &o), S_OKAY);
    ASSERT_EQ(t.commit_transaction(), S_OKAY);
    EXPECT_EQ(list_dir(data_dir_), (std::set<std::string>{"test.d01", "test.k01"}));
    EXPECT_EQ(t.open("test", "o"), S_BADARG);  // already open
  }
  // Files removed while closed are created again; initialize empties the database.
  ASSERT_EQ(::unlink((data_dir_ + "/test.k01").c_str()), 0);
  Task t;
  open(t);
  EXPECT_EQ(list_dir(data_dir_), (std::set<std::string>{"test.d01", "test.k01"}));
  ASSERT_EQ(t.initialize(), S_OKAY);
  EXPECT_EQ(t.key_first(OWNER_ID), S_EOS);
  EXPECT_EQ(t.close(), S_OKAY);
  EXPECT_EQ(t.close(), S_NOTOPEN);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(TempDb, OpenIsExclusive) {
  Task first, second;
  open(first);
  configure(second);
  EXPECT_EQ(second.open("test", "o"), S_NOFILE);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(last_error_.find("open in another task"), std::string::npos);
  ASSERT_EQ(first.close(), S_OKAY);
  EXPECT_EQ(second.open("test", "o"), S_OKAY);
}

// A service started without a standard input gets descriptor 0 from its first open: a database
// opened then is made and used like any other.
TEST_F(TempDb, AProgramWithoutStandardInputMakesAndUsesItsDatabase) {
  const int saved = ::dup(0);
  ASSERT_GE(saved, 0);
  ::close(0);
  Task t;
  configure(t);
  const int opened = t.open("test", "o");
  OwnerImage o = owner_image(1, "x");
  const int created = opened == S_OKAY ? t.create_record(OWNER, &o) : opened;
  ::dup2(saved, 0);
  ::close(saved);
  EXPECT_EQ(opened, S_OKAY) << last_error_;
  EXPECT_EQ(created, S_OKAY) << last_error_;
  EXPECT_EQ(list_dir(data_dir_), (std::set<std::string>{"test.d01", "test.k01"}));
}

TEST_F(TempDb, RecordsKeysAndSetsAcrossSeveralFiles) {
  // NOTE records in a second data file, the ITEM number key in a second key file.
  Dictionary d = make_dictionary();
  d.files.push_back({"multi.d02", 'd', 1024});
  d.files.push_back({"multi.k03", 'k', 1024});
  d.files[0].name = "multi.d00";
  d.files[1].name = "multi.k01";
  d.records[2].file = 2;
  d.fields[2].key_file = 3;
  write_file(dict_dir_ + "/multi.dbd", serialize_dictionary(d));
  Task t;
  configure(t);
  ASSERT_EQ(t.open("multi", "o"), S_OKAY);
  ASSERT_EQ(t.initialize(), S_OKAY);
  EXPECT_EQ(list_dir(data_dir_),
            (std::set<std::string>{"multi.d00", "multi.k01", "multi.d02", "multi.k03"}));
  ItemImage item = item_image(4, "abc", 1);
  ASSERT_EQ(t.create_record(ITEM, &item), S_OKAY);
  ASSERT_EQ(t.set_owner_from_current(ITEM_NOTES), S_OKAY);
  ASSERT_EQ(t.begin_transaction(), S_OKAY);
  NoteImage n{5, "x"};
  ASSERT_EQ(t.create_record(NOTE, &n), S_OKAY);
  ASSERT_EQ(t.connect(ITEM_NOTES), S_OKAY);  // member in d02, membership kept with the owner
  ASSERT_EQ(t.commit_transaction(), S_OKAY);
  ASSERT_EQ(t.close(), S_OKAY);

  ASSERT_EQ(t.open("multi", "o"), S_OKAY);
  int16_t num = 4;
  ASSERT_EQ(t.key_find(ITEM_NUM, &num), S_OKAY);
  ASSERT_EQ(t.set_owner_from_current(ITEM_NOTES), S_OKAY);
  ASSERT_EQ(t.first_member(ITEM_NOTES), S_OKAY);
  NoteImage back{};
  ASSERT_EQ(t.read_record(&back), S_OKAY);
  EXPECT_EQ(back.val, 5);
  ASSERT_EQ(t.find_owner(ITEM_NOTES), S_OKAY);
  ASSERT_EQ(t.read_field(ITEM_NUM, &num), S_OKAY);
  EXPECT_EQ(num, 4);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(TempDb, OpenRefusesBadNamesModesAndDictionaries) {
  Task t;
  configure(t);
  EXPECT_EQ(t.open("../test", "o"), S_BADARG);
  EXPECT_EQ(t.open("test", "x"), S_BADARG);
  EXPECT_EQ(t.open("test", nullptr), S_BADARG);
  EXPECT_EQ(t.open("missing", "o"), S_BADDICT);
  EXPECT_EQ(errors_.back(), S_BADDICT);

  Dictionary d = make_dictionary();
  d.files[0].name = "../escape.d01";
  write_file(dict_dir_ + "/bad.dbd", serialize_dictionary(d));
  EXPECT_EQ(t.open("bad", "o"), S_BADDICT);
  d = make_dictionary();
  d.fields[0].key_file = 0;  // a key kept in a data file
  write_file(dict_dir_ + "/bad.dbd", serialize_dictionary(d));
  EXPECT_EQ(t.open("bad", "o"), S_BADDICT);
  write_file(dict_dir_ + "/bad.dbd", "V3.00");
  EXPECT_EQ(t.open("bad", "o"), S_BADDICT);
  EXPECT_FALSE(t.is_open());
  EXPECT_EQ(t.dictionary(), nullptr);

  t.set_data_dir(root_ + "/no/such/dir");
  EXPECT_EQ(t.open("test", "o"), S_NOFILE);
  EXPECT_EQ(errors_.back(), S_NOFILE);
}

// The tables derived from a dictionary are kept across opens: a dictionary file replaced between
// two opens must be the one the second open works with, in this task and in a new one.
TEST_F(TempDb, ReopenFollowsAReplacedDictionary) {
  auto two_owners_named_alike = [](Task& t) {
    OwnerImage a = owner_image(1, "same"), b = owner_image(2, "same");
    EXPECT_EQ(t.create_record(OWNER, &a), S_OKAY);
    return t.create_record(OWNER, &b);
  };
  Task t;
  open(t);
  EXPECT_EQ(two_owners_named_alike(t), S_OKAY);  // the name allows duplicates
  ASSERT_EQ(t.close(), S_OKAY);

  Dictionary d = make_dictionary();
  d.fields[OWNER_NAME].key_kind = 'u';
  write_file(dict_dir_ + "/next.dbd", serialize_dictionary(d));
  ASSERT_EQ(std::rename((dict_dir_ + "/next.dbd").c_str(), (dict_dir_ + "/test.dbd").c_str()), 0);
  ASSERT_TRUE(platform::make_directories(root_ + "/fresh"));
  t.set_data_dir(root_ + "/fresh");
  ASSERT_EQ(t.open("test", "o"), S_OKAY);
  EXPECT_EQ(two_owners_named_alike(t), S_DUPLICATE);
  ASSERT_EQ(t.close(), S_OKAY);

  // A dictionary that cannot be used is refused at every open, not only the first.
  d.fields[0].key_file = 0;
  write_file(dict_dir_ + "/next.dbd", serialize_dictionary(d));
  ASSERT_EQ(std::rename((dict_dir_ + "/next.dbd").c_str(), (dict_dir_ + "/test.dbd").c_str()), 0);
  for (int i = 0; i < 2; ++i) {
    Task other;
    configure(other);
    EXPECT_EQ(other.open("test", "o"), S_BADDICT) << i;
    EXPECT_FALSE(other.is_open());
  }
}

TEST_F(TempDb, EveryOperationNeedsAnOpenDatabase) {
  Task t;
  Address a;
  long n;
  char buf[64];
  int i;
  RecordEntry re;
  FieldEntry fe;
  const void* image = nullptr;
  size_t image_length = 0;
  const int results[] = {
      t.initialize(), t.begin_transaction(), t.commit_transaction(), t.abort_transaction(),
      t.current_address(&a), t.current_type(&i), t.make_current(1), t.current_owner(ITEMS_LAST, &a),
      t.set_current_owner(ITEMS_LAST, 1), t.current_member(ITEMS_LAST, &a),
      t.set_current_member(ITEMS_LAST, 1), t.key_find(OWNER_ID, buf), t.key_find(OWNER_ID, buf, 4),
      t.key_find_image(OWNER_ID, buf, 4, &image, &image_length), t.key_first(OWNER_ID),
      t.key_last(OWNER_ID), t.key_next(OWNER_ID), t.key_prev(OWNER_ID), t.key_read(OWNER_ID, buf),
      t.set_owner_from_current(ITEMS_LAST), t.first_member(ITEMS_LAST), t.next_member(ITEMS_LAST),
      t.last_member(ITEMS_LAST), t.prev_member(ITEMS_LAST), t.find_owner(ITEMS_LAST),
      t.owner_to_current(ITEMS_LAST), t.member_to_current(ITEMS_LAST),
      t.set_member_from_current(ITEMS_LAST), t.member_to_owner(ITEMS_LAST, ITEM_NOTES),
      t.member_count(ITEMS_LAST, &n), t.is_member(ITEMS_LAST), t.is_owner(ITEMS_LAST),
      t.connect(ITEMS_LAST), t.disconnect(ITEMS_LAST), t.create_record(OWNER, buf),
      t.create_empty(OWNER), t.delete_record(), t.disconnect_and_delete(), t.read_record(buf),
      t.write_record(buf), t.read_field(OWNER_ID, buf), t.write_field(OWNER_ID, buf),
      t.read_owner_field(ITEMS_LAST, OWNER_ID, buf), t.write_owner_field(ITEMS_LAST, OWNER_ID, buf),
      t.read_member_field(ITEMS_LAST, ITEM_NUM, buf), t.write_member_field(ITEMS_LAST, ITEM_NUM, buf),
      t.record_index(OWNER, &i), t.field_index(OWNER_ID, &i), t.record_entry(0, &re),
      t.field_entry(0, &fe), t.close()};
  for (size_t k = 0; k < std::size(results); ++k) EXPECT_EQ(results[k], S_NOTOPEN) << "call " << k;
  EXPECT_EQ(t.transaction_depth(), 0);
}

TEST_F(NetdbTest, DictionaryTables) {
  int index;
  EXPECT_EQ(t.record_index(NOTE, &index), S_OKAY);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(t.record_index(10003, &index), S_INVRECORD);
  EXPECT_EQ(t.record_index(9999, &index), S_INVRECORD);
  EXPECT_EQ(t.field_index(ITEM_TAGNUM, &index), S_OKAY);
  EXPECT_EQ(index, 5);
  for (int bad : {-1, 2, 1004, 2002, 3000}) EXPECT_EQ(t.field_index(bad, &index), S_INVFIELD) << bad;
  RecordEntry re;
  ASSERT_EQ(t.record_entry(1, &re), S_OKAY);
  EXPECT_EQ(re.first_field, 2);
  EXPECT_EQ(re.field_count, 4);
  EXPECT_EQ(re.slot_length, 20);
  EXPECT_EQ(t.record_entry(3, &re), S_INVRECORD);
  FieldEntry fe;
  ASSERT_EQ(t.field_entry(4, &fe), S_OKAY);
  EXPECT_EQ(fe.key_kind, 'd');
  EXPECT_EQ(fe.offset, 16);
  EXPECT_EQ(t.field_entry(8, &fe), S_INVFIELD);
  EXPECT_EQ(t.record_index(OWNER, nullptr), S_BADARG);
  ASSERT_NE(t.dictionary(), nullptr);
  EXPECT_EQ(t.dictionary()->record_names[1], "ITEM");
}

TEST_F(NetdbTest, RecordsAndFields) {
  Address o = create_owner(7, "first");
  EXPECT_EQ(o >> 24, 0u);
  int type;
  ASSERT_EQ(t.current_type(&type), S_OKAY);
  EXPECT_EQ(type, OWNER);
  OwnerImage back{};
  ASSERT_EQ(t.read_record(&back), S_OKAY);
  EXPECT_EQ(back.id, 7);
  EXPECT_STREQ(back.name, "first");

  Address i = create_item(5, "xyz", -3);
  EXPECT_EQ(i >> 24, 1u);
  int16_t num = 0;
  ASSERT_EQ(t.read_field(ITEM_NUM, &num), S_OKAY);
  EXPECT_EQ(num, 5);
  TagNum tn{};
  ASSERT_EQ(t.read_field(ITEM_TAGNUM, &tn), S_OKAY);  // a compound key reads as its components
  EXPECT_EQ(std::string(tn.tag, 3), "xyz");
  EXPECT_EQ(tn.num, 5);
  int32_t prio = 9;
  ASSERT_EQ(t.write_field(ITEM_PRIO, &prio), S_OKAY);
  ItemImage ii{};
  ASSERT_EQ(t.read_record(&ii), S_OKAY);
  EXPECT_EQ(ii.prio, 9);
  EXPECT_EQ(ii.num, 5);
  ii.num = 6;
  ASSERT_EQ(t.write_record(&ii), S_OKAY);
  EXPECT_EQ(t.key_find(ITEM_NUM, &ii.num), S_OKAY);
  num = 5;
  EXPECT_EQ(t.key_find(ITEM_NUM, &num), S_NOTFOUND);  // the old key entry is gone

  ASSERT_EQ(t.create_empty(NOTE), S_OKAY);
  NoteImage n{1, "x"};
  ASSERT_EQ(t.read_record(&n), S_OKAY);
  EXPECT_EQ(n.val, 0);
  EXPECT_EQ(n.text[0], 0);

  // Statuses of field and record calls.
  char buf[32] = {};
  EXPECT_EQ(t.read_field(OWNER_ID, buf), S_NOTINREC);
  EXPECT_EQ(t.write_field(OWNER_ID, buf), S_NOTINREC);
  EXPECT_EQ(t.read_field(5000, buf), S_INVFIELD);
  EXPECT_EQ(t.read_field(NOTE_VAL, nullptr), S_BADARG);
  ASSERT_EQ(t.make_current(i), S_OKAY);
  EXPECT_EQ(t.write_field(ITEM_TAGNUM, buf), S_COMPKEY);
  EXPECT_EQ(t.create_record(10005, buf), S_INVRECORD);
  EXPECT_EQ(t.create_empty(9999), S_INVRECORD);
  EXPECT_EQ(t.create_empty(INT_MIN), S_INVRECORD);  // compared without overflow
  EXPECT_EQ(t.create_empty(INT_MAX), S_INVRECORD);
  EXPECT_EQ(t.first_member(INT_MIN), S_INVSET);
  EXPECT_EQ(t.create_record(OWNER, nullptr), S_BADARG);
  EXPECT_EQ(t.make_current(0), S_INVSET);
  EXPECT_EQ(t.make_current(0x05000001), S_INVSET);      // no record type 5
  EXPECT_EQ(t.make_current((1u << 24) | 999), S_INVADDR);  // no such record
  ASSERT_EQ(t.make_current(o), S_OKAY);
  ASSERT_EQ(t.delete_record(), S_OKAY);
  EXPECT_EQ(t.read_record(buf), S_NOCR);
  EXPECT_EQ(t.write_record(buf), S_NOCR);
  EXPECT_EQ(t.read_field(OWNER_ID, buf), S_NOCR);
  EXPECT_EQ(t.delete_record(), S_NOCR);
  EXPECT_EQ(t.disconnect_and_delete(), S_NOCR);
  EXPECT_EQ(t.current_address(nullptr), S_BADARG);
  Address a;
  EXPECT_EQ(t.current_address(&a), S_NOCR);
  EXPECT_EQ(t.current_type(&type), S_NOCR);
  EXPECT_EQ(t.make_current(o), S_INVADDR);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(NetdbTest, DuplicateUniqueKeysChangeNothing) {
  Address first = create_owner(1, "a");
  create_owner(2, "b");
  OwnerImage dup = owner_image(1, "other");
  EXPECT_EQ(t.create_record(OWNER, &dup), S_DUPLICATE);
  EXPECT_EQ(current(), first + 1);  // the current record is unchanged
  EXPECT_EQ(key_values<int32_t>(OWNER_ID), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(key_values<Name>(OWNER_NAME).size(), 2u);  // no stray entry
  ASSERT_EQ(t.make_current(first + 1), S_OKAY);

  // Writes of a field or an image that would duplicate keep the old values and key entries.
  int32_t one = 1;
  EXPECT_EQ(t.write_field(OWNER_ID, &one), S_DUPLICATE);
  OwnerImage img = owner_image(1, "renamed");
  EXPECT_EQ(t.write_record(&img), S_DUPLICATE);
  OwnerImage back{};
  ASSERT_EQ(t.read_record(&back), S_OKAY);
  EXPECT_EQ(back.id, 2);
  EXPECT_STREQ(back.name, "b");
  char renamed[20] = "renamed";
  EXPECT_EQ(t.key_find(OWNER_NAME, renamed), S_NOTFOUND);

  // Compound unique keys: the same tag with another number is no duplicate.
  create_item(1, "abc");
  create_item(2, "abc");
  ItemImage d = item_image(3, "abc", 0);
  d.num = 2;
  EXPECT_EQ(t.create_record(ITEM, &d), S_DUPLICATE);
  // A unique key taken by a deleted record is free again.
  ASSERT_EQ(t.make_current(first), S_OKAY);
  ASSERT_EQ(t.delete_record(), S_OKAY);
  EXPECT_EQ(t.create_record(OWNER, &dup), S_OKAY);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(NetdbTest, IntegerAndTextKeysSortByValue) {
  for (int32_t id : {5, -1, 0, 300000, INT32_MIN, -300000, INT32_MAX, 256, 1}) create_owner(id);
  EXPECT_EQ(key_values<int32_t>(OWNER_ID),
            (std::vector<int32_t>{INT32_MIN, -300000, -1, 0, 1, 5, 256, 300000, INT32_MAX}));
  for (int16_t num : {int16_t{2}, int16_t{-2}, int16_t{255}, int16_t{-32768}, int16_t{32767},
                      int16_t{256}, int16_t{0}})
    create_item(num, "t", 0);
  // The compound key on the tag (all "t") sorts the numbers descending.
  EXPECT_EQ(key_values<int16_t>(ITEM_NUM),
            (std::vector<int16_t>{-32768, -2, 0, 2, 255, 256, 32767}));

  // Texts compare by their bytes: high bytes after ASCII, a shorter text before its extensions.
  ASSERT_EQ(t.initialize(), S_OKAY);
  const char* names[] = {"b", "\xE4rger", "a", "ab", "B", "zz"};
  int32_t id = 0;
  for (const char* n : names) create_owner(++id, n);
  std::vector<std::string> got;
  for (auto& v : key_values<Name>(OWNER_NAME)) got.emplace_back(v.data());
  EXPECT_EQ(got, (std::vector<std::string>{"B", "a", "ab", "b", "zz", "\xE4rger"}));

  // A find by a value of some length: shorter than the field is padded with zeros, bytes beyond
  // the field are not read.
  char name[20];
  EXPECT_EQ(t.key_find(OWNER_NAME, "a", 1), S_OKAY);
  ASSERT_EQ(t.read_field(OWNER_NAME, name), S_OKAY);
  EXPECT_STREQ(name, "a");
  char longer[40] = "zz";
  std::memset(longer + 20, 'x', 20);
  EXPECT_EQ(t.key_find(OWNER_NAME, longer, sizeof longer), S_OKAY);
  EXPECT_EQ(t.key_find(OWNER_NAME, "abc", 3), S_NOTFOUND);
  EXPECT_EQ(t.key_next(OWNER_NAME), S_OKAY);  // the position stays between its neighbours
  ASSERT_EQ(t.read_field(OWNER_NAME, name), S_OKAY);
  EXPECT_STREQ(name, "b");
  EXPECT_EQ(t.key_find(OWNER_NAME, nullptr, 0), S_NOTFOUND);  // the empty name
  EXPECT_EQ(t.key_find(NOTE_VAL, "x", 1), S_NOTKEY);

  // The same find handing out the found record's image, as peek_record does.
  const void* image = nullptr;
  size_t image_length = 0;
  ASSERT_EQ(t.key_find_image(OWNER_NAME, "zz", 2, &image, &image_length), S_OKAY);
  OwnerImage whole{};
  ASSERT_EQ(t.read_record(&whole), S_OKAY);
  ASSERT_EQ(image_length, sizeof whole);
  EXPECT_EQ(std::memcmp(image, &whole, sizeof whole), 0);
  EXPECT_STREQ(whole.name, "zz");
  EXPECT_EQ(t.key_find_image(OWNER_NAME, "abc", 3, &image, &image_length), S_NOTFOUND);
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(image_length, 0u);
  EXPECT_EQ(t.key_find_image(OWNER_NAME, "a", 1, nullptr, &image_length), S_BADARG);
}

TEST_F(NetdbTest, CompoundKeysOrderComponentByComponent) {
  struct {
    const char* tag;
    int16_t num;
  } rows[] = {{"bbb", 1}, {"aaa", -5}, {"bbb", 7}, {"aaa", 3}, {"abc", 0}};
  for (auto& r : rows) create_item(r.num, r.tag);
  std::vector<std::pair<std::string, int16_t>> got;
  for (TagNum v : key_values<TagNum>(ITEM_TAGNUM)) got.emplace_back(std::string(v.tag, 3), v.num);
  // Tag ascending, then number descending.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int16_t>>{
                     {"aaa", 3}, {"aaa", -5}, {"abc", 0}, {"bbb", 7}, {"bbb", 1}}));
  TagNum key = tag_num("bbb", 7);
  ASSERT_EQ(t.key_find(ITEM_TAGNUM, &key), S_OKAY);
  int16_t num;
  ASSERT_EQ(t.read_field(ITEM_NUM, &num), S_OKAY);
  EXPECT_EQ(num, 7);
  // Padding bytes of the value are no part of the key.
  std::memset(&key, 0x55, sizeof key);
  std::memcpy(key.tag, "abc", 3);
  key.num = 0;
  EXPECT_EQ(t.key_find(ITEM_TAGNUM, &key), S_OKAY);
  TagNum read;
  std::memset(&read, 0x55, sizeof read);
  ASSERT_EQ(t.key_read(ITEM_TAGNUM, &read), S_OKAY);
  EXPECT_EQ(read.tag[0], 'a');
  EXPECT_EQ(reinterpret_cast<const char*>(&read)[3], 0);  // padding comes back zeroed
}

TEST_F(NetdbTest, KeyScanContinuesAfterFailedFind) {
  for (int32_t id : {10, 20, 30}) create_owner(id);
  Address cur = current();
  struct Case {
    int32_t find;
    int move;  // +1 next, -1 prev
    int status;
    int32_t expect;
  } cases[] = {{15, +1, S_OKAY, 20}, {15, -1, S_OKAY, 10}, {5, +1, S_OKAY, 10},
               {5, -1, S_EOS, 0},    {35, -1, S_OKAY, 30}, {35, +1, S_EOS, 0},
               {20, +1, S_OKAY, 30}, {20, -1, S_OKAY, 10}};
  // A seek places the position as a find does, found or not, without reading or making current.
  for (bool seek : {false, true})
    for (const Case& c : cases) {
      int st = seek ? t.key_seek(OWNER_ID, &c.find) : t.key_find(OWNER_ID, &c.find);
      EXPECT_EQ(st, seek || c.find % 10 == 0 ? S_OKAY : S_NOTFOUND) << c.find;
      int32_t v = 0;
      if (seek || st == S_NOTFOUND) {
        EXPECT_EQ(current(), cur);  // a failed find leaves the current record
        EXPECT_EQ(t.key_read(OWNER_ID, &v), S_NOKEYPOS);
      }
      EXPECT_EQ(c.move > 0 ? t.key_next(OWNER_ID) : t.key_prev(OWNER_ID), c.status) << c.find << " seek " << seek;
      if (c.status == S_OKAY) {
        ASSERT_EQ(t.key_read(OWNER_ID, &v), S_OKAY);
        EXPECT_EQ(v, c.expect) << c.find;
        ASSERT_EQ(t.read_field(OWNER_ID, &v), S_OKAY);  // and its record is current
        EXPECT_EQ(v, c.expect);
      }
      cur = current();
    }
  const char name[20] = "owner";
  EXPECT_EQ(t.key_seek(OWNER_NAME, name), S_BADARG);  // a key with duplicates: find it
  // Key calls on fields that are no keys.
  char buf[8];
  EXPECT_EQ(t.key_find(NOTE_VAL, buf), S_NOTKEY);
  EXPECT_EQ(t.key_first(ITEM_TAG), S_NOTKEY);
  EXPECT_EQ(t.key_read(NOTE_TEXT, buf), S_NOTKEY);
  EXPECT_EQ(t.key_next(4000), S_INVFIELD);
  EXPECT_EQ(t.key_find(OWNER_ID, nullptr), S_BADARG);
  EXPECT_EQ(t.key_read(ITEM_NUM, buf), S_NOKEYPOS);  // never positioned
}

TEST_F(NetdbTest, WalkRecordsReadRightAroundFindsWritesAndTheEnd) {
  // A walk hands out its rows' images without copying them: finds, writes and the end of the
  // walk in between, every read must still see the record as it is now.
  for (int32_t id : {10, 20, 30, 40}) create_owner(id, "n");
  auto read_id = [&] {
    OwnerImage img{};
    EXPECT_EQ(t.read_record(&img), S_OKAY);
    return img.id;
  };
  auto walk_to_20 = [&] {
    ASSERT_EQ(t.key_first(OWNER_ID), S_OKAY);
    ASSERT_EQ(t.key_next(OWNER_ID), S_OKAY);
    ASSERT_EQ(read_id(), 20);
  };
  struct Case {
    const char* what;
    int32_t find;
    bool write_between;  // a write to another record between the walk and the find
    int32_t after_next;
  } cases[] = {{"its own entry", 20, false, 30},
               {"its own entry after a write", 20, true, 30},
               {"another entry", 30, false, 40},
               {"an entry behind it", 10, false, 20}};
  for (const Case& c : cases) {
    walk_to_20();
    if (c.write_between) {
      Address here = current();
      int32_t find = 40;
      ASSERT_EQ(t.key_find(OWNER_ID, &find), S_OKAY);
      char name[20] = "m";
      ASSERT_EQ(t.write_field(OWNER_NAME, name), S_OKAY);
      ASSERT_EQ(t.make_current(here), S_OKAY);
    }
    ASSERT_EQ(t.key_find(OWNER_ID, &c.find), S_OKAY) << c.what;
    EXPECT_EQ(read_id(), c.find) << c.what;
    ASSERT_EQ(t.key_next(OWNER_ID), S_OKAY) << c.what;
    EXPECT_EQ(read_id(), c.after_next) << c.what;
  }

  // A write to the record the walk stands on shows in the next read and the walk goes on.
  walk_to_20();
  char name[20] = "w";
  ASSERT_EQ(t.write_field(OWNER_NAME, name), S_OKAY);
  OwnerImage img{};
  ASSERT_EQ(t.read_record(&img), S_OKAY);
  EXPECT_EQ(img.id, 20);
  EXPECT_STREQ(img.name, "w");
  ASSERT_EQ(t.key_next(OWNER_ID), S_OKAY);
  EXPECT_EQ(read_id(), 30);

  // Past the end the last record stays current and readable, field by field too.
  ASSERT_EQ(t.key_next(OWNER_ID), S_OKAY);
  EXPECT_EQ(t.key_next(OWNER_ID), S_EOS);
  EXPECT_EQ(read_id(), 40);
  int32_t id = 0;
  ASSERT_EQ(t.read_field(OWNER_ID, &id), S_OKAY);
  EXPECT_EQ(id, 40);
}

// Collects the images key_walk_images hands over.
struct ImageLog {
  std::vector<std::string> images;
  static void take(void* context, const void* image, size_t length) {
    static_cast<ImageLog*>(context)->images.emplace_back(static_cast<const char*>(image), length);
  }
  std::vector<int32_t> ids() const {
    std::vector<int32_t> out;
    for (const std::string& i : images) {
      int32_t id = 0;
      std::memcpy(&id, i.data(), sizeof id);
      out.push_back(id);
    }
    return out;
  }
};

TEST_F(NetdbTest, WalkImagesTakesRecordsAndStepsAsKeyMovesDo) {
  for (int32_t id : {10, 20, 30, 40, 50, 60}) create_owner(id, "n");
  auto walk = [&](bool upward, uint32_t max, int status, std::vector<int32_t> expect) {
    ImageLog log;
    uint32_t taken = 99;
    EXPECT_EQ(t.key_walk_images(OWNER_ID, upward, max, ImageLog::take, &log, &taken), status);
    EXPECT_EQ(taken, expect.size());
    EXPECT_EQ(log.ids(), expect);
    for (const std::string& i : log.images) EXPECT_EQ(i.size(), sizeof(OwnerImage));
  };
  auto current_id = [&] {
    OwnerImage img{};
    EXPECT_EQ(t.read_record(&img), S_OKAY);
    int32_t key = 0;
    EXPECT_EQ(t.key_read(OWNER_ID, &key), S_OKAY);
    EXPECT_EQ(key, img.id);
    return img.id;
  };

  // Stopped by the count, the walk stands on the next record, as after that many key_next.
  ASSERT_EQ(t.key_first(OWNER_ID), S_OKAY);
  walk(true, 3, S_OKAY, {10, 20, 30});
  EXPECT_EQ(current_id(), 40);
  walk(true, 0, S_OKAY, {});
  EXPECT_EQ(current_id(), 40);
  // A write between two calls: the walk goes on from where it stands and shows the change.
  char name[20] = "w";
  ASSERT_EQ(t.write_field(OWNER_NAME, name), S_OKAY);
  {
    ImageLog log;
    uint32_t taken = 0;
    ASSERT_EQ(t.key_walk_images(OWNER_ID, true, 1, ImageLog::take, &log, &taken), S_OKAY);
    ASSERT_EQ(taken, 1u);
    OwnerImage img{};
    std::memcpy(&img, log.images[0].data(), sizeof img);
    EXPECT_EQ(img.id, 40);
    EXPECT_STREQ(img.name, "w");
  }
  // At the end: everything up to the last record, which stays current.
  walk(true, 10, S_EOS, {50, 60});
  EXPECT_EQ(current_id(), 60);
  // Downwards, ending exactly at the count on the last record there is.
  ASSERT_EQ(t.key_last(OWNER_ID), S_OKAY);
  walk(false, 5, S_OKAY, {60, 50, 40, 30, 20});
  EXPECT_EQ(current_id(), 10);
  walk(false, 1, S_EOS, {10});
  EXPECT_EQ(current_id(), 10);
  // After a find, and on a key with duplicates (creation order within equal values).
  int32_t from = 30;
  ASSERT_EQ(t.key_find(OWNER_ID, &from), S_OKAY);
  walk(true, 2, S_OKAY, {30, 40});
  Address a = create_item(1, "a", 5), b = create_item(2, "b", 3), c = create_item(3, "c", 5);
  ASSERT_EQ(t.key_first(ITEM_PRIO), S_OKAY);
  ImageLog log;
  uint32_t taken = 0;
  EXPECT_EQ(t.key_walk_images(ITEM_PRIO, true, 9, ImageLog::take, &log, &taken), S_EOS);
  ASSERT_EQ(taken, 3u);
  std::vector<int16_t> nums;
  for (const std::string& i : log.images) nums.push_back(reinterpret_cast<const ItemImage*>(i.data())->num);
  EXPECT_EQ(nums, (std::vector<int16_t>{2, 1, 3}));
  EXPECT_EQ(current(), c);
  (void)a;
  (void)b;
  // Bad calls.
  EXPECT_EQ(t.key_walk_images(NOTE_VAL, true, 1, ImageLog::take, &log, &taken), S_NOTKEY);
  EXPECT_EQ(taken, 0u);
  EXPECT_EQ(t.key_walk_images(OWNER_ID, true, 1, nullptr, &log, &taken), S_BADARG);
}

// key_walk_owner (and members_with_owners) answer for each entry what find_owner_to_read and a read of the owner answer,
// however the walk moves between the calls: entry by entry, over gaps short and long, both ways,
// after a find and across writes; entries without owner and owners gone included.
TEST_F(NetdbTest, OwnerOfTheWalksEntryIsTheOwnerAFindReads) {
  std::vector<Address> owners;
  for (int32_t id : {1, 2, 3}) owners.push_back(create_owner(id, "own"));
  // Created out of key order, so that addresses do not follow the key; every fourth has no owner.
  for (int i = 0; i < 60; ++i) {
    const int16_t num = static_cast<int16_t>((i * 37) % 60 + 1);
    Address item = create_item(num);
    if (num % 4 != 0) connect(ITEMS_LAST, owners[static_cast<size_t>(num % 4 - 1)], item);
  }
  auto plain = [&](Address member) {
    std::string image;
    if (t.make_current(member) != S_OKAY || t.find_owner_to_read(ITEMS_LAST) != S_OKAY) return image;
    const void* p = nullptr;
    size_t n = 0;
    if (t.peek_record(&p, &n) == S_OKAY) image.assign(static_cast<const char*>(p), n);
    return image;
  };
  int compared = 0;
  auto check = [&](bool upward) {
    Address member = current(), owner = 0;
    const void* p = nullptr;
    size_t n = 0;
    int s = t.key_walk_owner(ITEM_NUM, ITEMS_LAST, upward, &owner, &p, &n);
    std::string fast = s == S_OKAY ? std::string(static_cast<const char*>(p), n) : std::string();
    ASSERT_TRUE(s == S_OKAY || s == S_EOS) << s;
    EXPECT_EQ(fast, plain(member)) << "entry " << member;
    ASSERT_EQ(t.make_current(member), S_OKAY);
    ++compared;
  };
  auto walk = [&](bool upward, int every) {
    int i = 0;
    for (int s = upward ? t.key_first(ITEM_NUM) : t.key_last(ITEM_NUM); s == S_OKAY;
         s = upward ? t.key_next(ITEM_NUM) : t.key_prev(ITEM_NUM))
      if (i++ % every == 0) check(upward);
  };
  for (bool upward : {true, false})
    for (int every : {1, 3, 17, 25}) walk(upward, every);
  // The same entry twice, then a find elsewhere, behind and ahead, and on from there.
  int16_t num = 30;
  ASSERT_EQ(t.key_find(ITEM_NUM, &num), S_OKAY);
  check(true);
  check(true);
  num = 10;
  ASSERT_EQ(t.key_find(ITEM_NUM, &num), S_OKAY);
  check(true);
  ASSERT_EQ(t.key_next(ITEM_NUM), S_OKAY);
  check(true);
  num = 50;
  ASSERT_EQ(t.key_find(ITEM_NUM, &num), S_OKAY);
  check(false);
  ASSERT_EQ(t.key_prev(ITEM_NUM), S_OKAY);
  check(false);
  // Writes during the walk: an owner goes (its members stay, without owner), an entry moves.
  ASSERT_EQ(t.key_first(ITEM_NUM), S_OKAY);
  check(true);
  ASSERT_EQ(t.make_current(owners[1]), S_OKAY);
  ASSERT_EQ(t.disconnect_and_delete(), S_OKAY);
  walk(true, 1);
  num = 5;
  ASSERT_EQ(t.key_find(ITEM_NUM, &num), S_OKAY);
  check(true);
  int16_t moved = 61;
  ASSERT_EQ(t.write_field(ITEM_NUM, &moved), S_OKAY);
  walk(true, 2);
  walk(false, 1);
  EXPECT_GT(compared, 250);

  // All members with their owners in one go: in address order, each as a find reads it.
  std::vector<std::pair<Address, std::string>> all;
  auto take = [](void* context, Address member, Address owner, const void* image, size_t length) {
    auto* into = static_cast<std::vector<std::pair<Address, std::string>>*>(context);
    EXPECT_NE(owner, 0u);
    into->emplace_back(member, std::string(static_cast<const char*>(image), length));
  };
  ASSERT_EQ(t.members_with_owners(ITEMS_LAST, take, &all), S_OKAY);
  std::vector<std::pair<Address, std::string>> expected;
  for (int s = t.key_first(ITEM_NUM); s == S_OKAY; s = t.key_next(ITEM_NUM)) {
    Address member = current();
    std::string image = plain(member);
    if (!image.empty()) expected.emplace_back(member, image);
    ASSERT_EQ(t.make_current(member), S_OKAY);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(all, expected);
  EXPECT_EQ(t.members_with_owners(29999, take, &all), S_INVSET);
  EXPECT_EQ(t.members_with_owners(ITEMS_LAST, nullptr, &all), S_BADARG);

  // Calls it refuses.
  Address owner = 0;
  const void* p = nullptr;
  size_t n = 0;
  EXPECT_EQ(t.key_walk_owner(ITEM_PRIO, ITEMS_LAST, true, &owner, &p, &n), S_BADARG);  // duplicates
  EXPECT_EQ(t.key_walk_owner(NOTE_TEXT, ITEMS_LAST, true, &owner, &p, &n), S_NOTKEY);
  EXPECT_EQ(t.key_walk_owner(ITEM_NUM, 29999, true, &owner, &p, &n), S_INVSET);
  ASSERT_EQ(t.key_first(OWNER_ID), S_OKAY);
  EXPECT_EQ(t.key_walk_owner(OWNER_ID, ITEMS_LAST, true, &owner, &p, &n), S_NOTMEMTYPE);
  num = 99;
  ASSERT_EQ(t.key_find(ITEM_NUM, &num), S_NOTFOUND);
  EXPECT_EQ(t.key_walk_owner(ITEM_NUM, ITEMS_LAST, true, &owner, &p, &n), S_NOKEYPOS);
}

TEST_F(NetdbTest, DuplicateKeysWalkEveryRecord) {
  Address a = create_item(1, "a", 5);
  Address b = create_item(2, "b", 3);
  Address c = create_item(3, "c", 5);
  Address d = create_item(4, "d", 5);
  Address e = create_item(5, "e", 9);
  int32_t five = 5;
  ASSERT_EQ(t.key_find(ITEM_PRIO, &five), S_OKAY);
  std::vector<Address> got{current()};
  while (t.key_next(ITEM_PRIO) == S_OKAY) got.push_back(current());
  EXPECT_EQ(got, (std::vector<Address>{a, c, d, e}));
  // A failed find between duplicates' neighbours; then deletion of one duplicate.
  int32_t four = 4;
  ASSERT_EQ(t.key_find(ITEM_PRIO, &four), S_NOTFOUND);
  ASSERT_EQ(t.key_prev(ITEM_PRIO), S_OKAY);
  EXPECT_EQ(current(), b);
  ASSERT_EQ(t.make_current(a), S_OKAY);
  ASSERT_EQ(t.delete_record(), S_OKAY);
  ASSERT_EQ(t.key_find(ITEM_PRIO, &five), S_OKAY);
  EXPECT_EQ(current(), c);
  // The walk goes on from the position of a record deleted under it.
  ASSERT_EQ(t.delete_record(), S_OKAY);
  ASSERT_EQ(t.key_next(ITEM_PRIO), S_OKAY);
  EXPECT_EQ(current(), d);
  ASSERT_EQ(t.key_prev(ITEM_PRIO), S_OKAY);
  EXPECT_EQ(current(), b);
}

TEST_F(TempDb, AddressesAreNeverReused) {
  Task t;
  open(t);
  ASSERT_EQ(t.initialize(), S_OKAY);
  OwnerImage o = owner_image(1, "a");
  ASSERT_EQ(t.create_record(OWNER, &o), S_OKAY);
  Address first;
  t.current_address(&first);
  EXPECT_EQ(first, 1u);
  ASSERT_EQ(t.delete_record(), S_OKAY);
  ASSERT_EQ(t.create_record(OWNER, &o), S_OKAY);
  Address second;
  t.current_address(&second);
  EXPECT_EQ(second, 2u);
  // Not after an abort that rolled the creation back.
  ASSERT_EQ(t.begin_transaction(), S_OKAY);
  o.id = 2;
  ASSERT_EQ(t.create_record(OWNER, &o), S_OKAY);
  Address third;
  t.current_address(&third);
  ASSERT_EQ(t.abort_transaction(), S_OKAY);
  ASSERT_EQ(t.create_record(OWNER, &o), S_OKAY);
  Address fourth;
  t.current_address(&fourth);
  EXPECT_GT(fourth, third);
  // Not after the database is closed and opened again, nor after initialize.
  ASSERT_EQ(t.delete_record(), S_OKAY);
  ASSERT_EQ(t.close(), S_OKAY);
  open(t);
  ASSERT_EQ(t.initialize(), S_OKAY);
  ASSERT_EQ(t.create_record(OWNER, &o), S_OKAY);
  Address fifth;
  t.current_address(&fifth);
  EXPECT_GT(fifth, fourth);
  // Nor after initialize empties a database that still held records.
  ASSERT_EQ(t.initialize(), S_OKAY);
  ASSERT_EQ(t.create_record(OWNER, &o), S_OKAY);
  Address sixth;
  t.current_address(&sixth);
  EXPECT_GT(sixth, fifth);
  // Each type counts on its own, with its index in the top byte.
  ASSERT_EQ(t.create_empty(NOTE), S_OKAY);
  Address note;
  t.current_address(&note);
  EXPECT_EQ(note, (2u << 24) | 1u);
}

TEST_F(NetdbTest, SetOrders) {
  Address o = create_owner(1);
  // Sorted sets order by prio (ties by creation), descending sets the other way round.
  const int32_t prios[] = {5, -1, 7, 5, 0};
  std::vector<Address> items;
  for (int k = 0; k < 5; ++k) items.push_back(create_item(static_cast<int16_t>(k), "t", prios[k]));
  for (Address a : items)
    for (int set : {ITEMS_LAST, ITEMS_ASC, ITEMS_DESC}) connect(set, o, a);
  ASSERT_EQ(t.set_current_owner(ITEMS_LAST, o), S_OKAY);
  EXPECT_EQ(members(ITEMS_LAST), items);
  auto [i0, i1, i2, i3, i4] = std::tie(items[0], items[1], items[2], items[3], items[4]);
  EXPECT_EQ(members(ITEMS_ASC), (std::vector<Address>{i1, i4, i0, i3, i2}));
  EXPECT_EQ(members(ITEMS_DESC), (std::vector<Address>{i2, i0, i3, i4, i1}));
  // Writing a sort field moves the member.
  ASSERT_EQ(t.make_current(i2), S_OKAY);
  int32_t low = -10;
  ASSERT_EQ(t.write_field(ITEM_PRIO, &low), S_OKAY);
  EXPECT_EQ(members(ITEMS_ASC), (std::vector<Address>{i2, i1, i4, i0, i3}));
  ItemImage img = item_image(4, "t", 100);
  ASSERT_EQ(t.make_current(i4), S_OKAY);
  ASSERT_EQ(t.write_record(&img), S_OKAY);
  EXPECT_EQ(members(ITEMS_DESC), (std::vector<Address>{i4, i0, i3, i1, i2}));

  // First: each new member goes in front.
  std::vector<Address> notes;
  for (int k = 0; k < 4; ++k) notes.push_back(create_note(k));
  for (Address n : notes) connect(NOTES_FIRST, o, n);
  EXPECT_EQ(members(NOTES_FIRST), (std::vector<Address>{notes[3], notes[2], notes[1], notes[0]}));

  // Next: after the current member; with no current member, in front.
  ASSERT_EQ(t.set_current_owner(NOTES_NEXT, o), S_OKAY);
  ASSERT_EQ(t.make_current(notes[0]), S_OKAY);
  ASSERT_EQ(t.connect(NOTES_NEXT), S_OKAY);  // [0]
  ASSERT_EQ(t.make_current(notes[1]), S_OKAY);
  ASSERT_EQ(t.connect(NOTES_NEXT), S_OKAY);  // [0 1]
  ASSERT_EQ(t.set_current_member(NOTES_NEXT, notes[0]), S_OKAY);
  ASSERT_EQ(t.make_current(notes[2]), S_OKAY);
  ASSERT_EQ(t.connect(NOTES_NEXT), S_OKAY);  // [0 2 1]
  Address cm;
  ASSERT_EQ(t.current_member(NOTES_NEXT, &cm), S_OKAY);
  EXPECT_EQ(cm, notes[2]);  // the connected record is the current member
  ASSERT_EQ(t.disconnect(NOTES_NEXT), S_OKAY);  // [0 1], no current member
  EXPECT_EQ(t.current_member(NOTES_NEXT, &cm), S_NOCM);
  ASSERT_EQ(t.make_current(notes[3]), S_OKAY);
  ASSERT_EQ(t.connect(NOTES_NEXT), S_OKAY);  // [3 0 1]
  EXPECT_EQ(members(NOTES_NEXT), (std::vector<Address>{notes[3], notes[0], notes[1]}));
}

TEST_F(NetdbTest, NextOrderKeepsOrderThroughManyInsertsAtOnePlace) {
  // Inserting again and again behind the same member exhausts the room between two positions;
  // the set is renumbered without changing its order.
  Address o = create_owner(1);
  Address head = create_note(-1);
  connect(NOTES_NEXT, o, head);
  Address tail = create_note(-2);
  ASSERT_EQ(t.connect(NOTES_NEXT), S_OKAY);
  (void)tail;
  std::vector<Address> expect{head};
  std::vector<Address> inserted;
  for (int k = 0; k < 100; ++k) {
    Address n = create_note(k);
    ASSERT_EQ(t.set_current_member(NOTES_NEXT, head), S_OKAY);
    ASSERT_EQ(t.make_current(n), S_OKAY);
    ASSERT_EQ(t.connect(NOTES_NEXT), S_OKAY);
    inserted.insert(inserted.begin(), n);
  }
  expect.insert(expect.end(), inserted.begin(), inserted.end());
  expect.push_back(tail);
  ASSERT_EQ(t.set_current_owner(NOTES_NEXT, o), S_OKAY);
  EXPECT_EQ(members(NOTES_NEXT), expect);
  // And appending one after the other (the engine's connect pattern) keeps creation order.
  ASSERT_EQ(t.set_current_member(NOTES_NEXT, tail), S_OKAY);
  for (int k = 0; k < 50; ++k) {
    Address n = create_note(1000 + k);
    ASSERT_EQ(t.connect(NOTES_NEXT), S_OKAY);
    expect.push_back(n);
  }
  EXPECT_EQ(members(NOTES_NEXT), expect);
  long count = 0;
  ASSERT_EQ(t.member_count(NOTES_NEXT, &count), S_OKAY);
  EXPECT_EQ(count, static_cast<long>(expect.size()));
}

TEST_F(NetdbTest, CurrencySurvivesWalks) {
  Address o1 = create_owner(1), o2 = create_owner(2);
  Address a = create_item(1), b = create_item(2), c = create_item(3);
  connect(ITEMS_LAST, o1, a);
  connect(ITEMS_LAST, o1, b);
  connect(ITEMS_ASC, o2, c);
  Address n1 = create_note(1), n2 = create_note(2);
  connect(ITEM_NOTES, b, n1);
  connect(ITEM_NOTES, b, n2);

  // Owner and member of one set, the current record and another set's currency are independent.
  ASSERT_EQ(t.set_current_owner(ITEMS_LAST, o1), S_OKAY);
  ASSERT_EQ(t.first_member(ITEMS_LAST), S_OKAY);
  EXPECT_EQ(current(), a);
  ASSERT_EQ(t.set_current_owner(ITEMS_ASC, o2), S_OKAY);
  ASSERT_EQ(t.first_member(ITEMS_ASC), S_OKAY);
  EXPECT_EQ(current(), c);
  ASSERT_EQ(t.next_member(ITEMS_LAST), S_OKAY);  // continues after a, not after c
  EXPECT_EQ(current(), b);
  EXPECT_EQ(t.next_member(ITEMS_LAST), S_EOS);
  EXPECT_EQ(current(), b);
  Address x;
  ASSERT_EQ(t.current_owner(ITEMS_LAST, &x), S_OKAY);
  EXPECT_EQ(x, o1);
  ASSERT_EQ(t.current_member(ITEMS_ASC, &x), S_OKAY);
  EXPECT_EQ(x, c);

  // Descend from the member of one set into a set it owns, and come back.
  ASSERT_EQ(t.member_to_owner(ITEMS_LAST, ITEM_NOTES), S_OKAY);
  ASSERT_EQ(t.first_member(ITEM_NOTES), S_OKAY);
  EXPECT_EQ(current(), n1);
  int32_t val;
  ASSERT_EQ(t.read_owner_field(ITEMS_LAST, OWNER_ID, &val), S_OKAY);
  EXPECT_EQ(val, 1);
  int16_t num;
  ASSERT_EQ(t.read_member_field(ITEMS_LAST, ITEM_NUM, &num), S_OKAY);
  EXPECT_EQ(num, 2);
  num = 42;
  ASSERT_EQ(t.write_member_field(ITEMS_LAST, ITEM_NUM, &num), S_OKAY);
  int32_t id = 11;
  ASSERT_EQ(t.write_owner_field(ITEMS_LAST, OWNER_ID, &id), S_OKAY);
  EXPECT_EQ(current(), n1);  // field access through sets leaves the current record
  EXPECT_EQ(t.read_owner_field(ITEMS_LAST, ITEM_NUM, &num), S_NOTINREC);
  ASSERT_EQ(t.member_to_current(ITEMS_LAST), S_OKAY);
  EXPECT_EQ(current(), b);
  ASSERT_EQ(t.read_field(ITEM_NUM, &num), S_OKAY);
  EXPECT_EQ(num, 42);
  ASSERT_EQ(t.owner_to_current(ITEMS_LAST), S_OKAY);
  ASSERT_EQ(t.read_field(OWNER_ID, &val), S_OKAY);
  EXPECT_EQ(val, 11);

  // find_owner and set_member_from_current position the set on the record's own owner.
  ASSERT_EQ(t.set_current_owner(ITEMS_LAST, o2), S_OKAY);
  EXPECT_EQ(t.current_member(ITEMS_LAST, &x), S_NOCM);  // a new owner has no current member
  ASSERT_EQ(t.make_current(b), S_OKAY);
  ASSERT_EQ(t.find_owner(ITEMS_LAST), S_OKAY);
  EXPECT_EQ(current(), o1);
  ASSERT_EQ(t.current_owner(ITEMS_LAST, &x), S_OKAY);
  EXPECT_EQ(x, o1);
  ASSERT_EQ(t.set_current_owner(ITEMS_LAST, o2), S_OKAY);
  ASSERT_EQ(t.make_current(a), S_OKAY);
  ASSERT_EQ(t.set_member_from_current(ITEMS_LAST), S_OKAY);
  ASSERT_EQ(t.current_owner(ITEMS_LAST, &x), S_OKAY);
  EXPECT_EQ(x, o1);
  ASSERT_EQ(t.next_member(ITEMS_LAST), S_OKAY);
  EXPECT_EQ(current(), b);
  ASSERT_EQ(t.prev_member(ITEMS_LAST), S_OKAY);
  EXPECT_EQ(current(), a);
  EXPECT_EQ(t.prev_member(ITEMS_LAST), S_EOS);
  ASSERT_EQ(t.make_current(c), S_OKAY);
  EXPECT_EQ(t.find_owner(ITEMS_LAST), S_EOS);  // c has no owner in that set
  EXPECT_EQ(t.set_member_from_current(ITEMS_LAST), S_NOTMEMBER);
  EXPECT_EQ(t.find_owner(ITEM_NOTES), S_NOTMEMTYPE);
  // find_owner_to_read answers as find_owner, the owner's image read with it.
  ASSERT_EQ(t.make_current(b), S_OKAY);
  ASSERT_EQ(t.find_owner_to_read(ITEMS_LAST), S_OKAY);
  EXPECT_EQ(current(), o1);
  ASSERT_EQ(t.current_member(ITEMS_LAST, &x), S_OKAY);
  EXPECT_EQ(x, b);
  ASSERT_EQ(t.read_field(OWNER_ID, &val), S_OKAY);
  EXPECT_EQ(val, 11);
  ASSERT_EQ(t.make_current(c), S_OKAY);
  EXPECT_EQ(t.find_owner_to_read(ITEMS_LAST), S_EOS);
  EXPECT_EQ(current(), c);
  EXPECT_EQ(t.find_owner_to_read(ITEM_NOTES), S_NOTMEMTYPE);

  // Membership tests and counts.
  EXPECT_EQ(t.is_member(ITEMS_ASC), S_OKAY);
  EXPECT_EQ(t.is_member(ITEMS_LAST), S_EOS);
  EXPECT_EQ(t.is_owner(ITEM_NOTES), S_EOS);
  EXPECT_EQ(t.is_owner(ITEMS_LAST), S_NOTOWNTYPE);
  EXPECT_EQ(t.is_member(NOTES_FIRST), S_NOTMEMTYPE);
  ASSERT_EQ(t.make_current(b), S_OKAY);
  EXPECT_EQ(t.is_owner(ITEM_NOTES), S_OKAY);
  long count = -1;
  ASSERT_EQ(t.set_current_owner(ITEMS_LAST, o1), S_OKAY);
  ASSERT_EQ(t.member_count(ITEMS_LAST, &count), S_OKAY);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(t.set_current_owner(ITEMS_LAST, o2), S_OKAY);
  ASSERT_EQ(t.member_count(ITEMS_LAST, &count), S_OKAY);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(t.first_member(ITEMS_LAST), S_EOS);
  EXPECT_EQ(t.member_count(ITEMS_LAST, nullptr), S_BADARG);
}

TEST_F(NetdbTest, SetStatuses) {
  Address o = create_owner(1);
  Address i = create_item(1);
  Address n = create_note(1);
  Address x;
  long count;
  int32_t v;
  // No current owner or member yet.
  EXPECT_EQ(t.current_owner(ITEMS_LAST, &x), S_NOCO);
  EXPECT_EQ(t.current_member(ITEMS_LAST, &x), S_NOCM);
  EXPECT_EQ(t.first_member(ITEMS_LAST), S_NOCO);
  EXPECT_EQ(t.next_member(ITEMS_LAST), S_NOCO);
  EXPECT_EQ(t.member_count(ITEMS_LAST, &count), S_NOCO);
  EXPECT_EQ(t.connect(ITEMS_LAST), S_NOCO);
  EXPECT_EQ(t.disconnect(ITEMS_LAST), S_NOCM);
  EXPECT_EQ(t.owner_to_current(ITEMS_LAST), S_NOCO);
  EXPECT_EQ(t.member_to_current(ITEMS_LAST), S_NOCM);
  EXPECT_EQ(t.member_to_owner(ITEMS_LAST, ITEM_NOTES), S_NOCM);
  EXPECT_EQ(t.read_owner_field(ITEMS_LAST, OWNER_ID, &v), S_NOCO);
  EXPECT_EQ(t.read_member_field(ITEMS_LAST, ITEM_NUM, &v), S_NOCM);
  // Invalid set constants and addresses, and wrong record types.
  for (int bad : {0, 19999, 20006, -1}) {
    EXPECT_EQ(t.connect(bad), S_INVSET) << bad;
    EXPECT_EQ(t.first_member(bad), S_INVSET) << bad;
    EXPECT_EQ(t.current_owner(bad, &x), S_INVSET) << bad;
    EXPECT_EQ(t.read_member_field(bad, ITEM_NUM, &v), S_INVSET) << bad;
  }
  EXPECT_EQ(t.set_current_owner(ITEMS_LAST, 0), S_INVSET);
  EXPECT_EQ(t.set_current_owner(ITEMS_LAST, o + 100), S_INVADDR);
  EXPECT_EQ(t.set_current_owner(ITEMS_LAST, i), S_NOTOWNTYPE);
  EXPECT_EQ(t.set_current_member(ITEMS_LAST, o), S_NOTMEMTYPE);
  ASSERT_EQ(t.set_current_owner(ITEMS_LAST, o), S_OKAY);
  ASSERT_EQ(t.make_current(n), S_OKAY);
  EXPECT_EQ(t.connect(ITEMS_LAST), S_NOTMEMTYPE);
  ASSERT_EQ(t.make_current(i), S_OKAY);
  ASSERT_EQ(t.connect(ITEMS_LAST), S_OKAY);
  EXPECT_EQ(t.connect(ITEMS_LAST), S_ISMEMBER);
  // Connected to another owner of the same set is connected too.
  Address o2 = create_owner(2);
  ASSERT_EQ(t.set_current_owner(ITEMS_LAST, o2), S_OKAY);
  ASSERT_EQ(t.make_current(i), S_OKAY);
  EXPECT_EQ(t.connect(ITEMS_LAST), S_ISMEMBER);
  EXPECT_EQ(t.member_to_owner(ITEMS_LAST, NOTES_FIRST), S_NOCM);
  ASSERT_EQ(t.set_member_from_current(ITEMS_LAST), S_OKAY);
  EXPECT_EQ(t.member_to_owner(ITEMS_LAST, NOTES_FIRST), S_NOTOWNTYPE);
  ASSERT_EQ(t.disconnect(ITEMS_LAST), S_OKAY);
  // A record that is not connected can be named as current member; disconnect refuses it.
  ASSERT_EQ(t.set_current_member(ITEMS_LAST, i), S_OKAY);
  EXPECT_EQ(t.disconnect(ITEMS_LAST), S_NOTMEMBER);
  EXPECT_EQ(t.is_member(ITEMS_LAST), S_EOS);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(NetdbTest, DeleteAndDisconnectAndDelete) {
  Address o = create_owner(1);
  Address i = create_item(1);
  Address n = create_note(1);
  connect(ITEMS_LAST, o, i);
  connect(ITEM_NOTES, i, n);
  // A member, and an owner with members, refuse a plain delete.
  ASSERT_EQ(t.make_current(o), S_OKAY);
  EXPECT_EQ(t.delete_record(), S_HASMEMBERS);
  ASSERT_EQ(t.make_current(n), S_OKAY);
  EXPECT_EQ(t.delete_record(), S_HASMEMBERS);
  ASSERT_EQ(t.make_current(i), S_OKAY);
  EXPECT_EQ(t.delete_record(), S_HASMEMBERS);
  EXPECT_EQ(t.make_current(i), S_OKAY);

  // disconnect_and_delete of the item: it leaves its owner, its note stays without owner.
  ASSERT_EQ(t.set_current_owner(ITEM_NOTES, i), S_OKAY);
  ASSERT_EQ(t.first_member(ITEM_NOTES), S_OKAY);
  ASSERT_EQ(t.make_current(i), S_OKAY);
  ASSERT_EQ(t.disconnect_and_delete(), S_OKAY);
  Address x;
  EXPECT_EQ(t.current_address(&x), S_NOCR);
  EXPECT_EQ(t.current_owner(ITEM_NOTES, &x), S_NOCO);  // currencies naming it are gone
  EXPECT_EQ(t.current_member(ITEM_NOTES, &x), S_NOCM);
  EXPECT_EQ(t.current_member(ITEMS_LAST, &x), S_NOCM);
  int16_t one = 1;
  EXPECT_EQ(t.key_find(ITEM_NUM, &one), S_NOTFOUND);
  ASSERT_EQ(t.make_current(n), S_OKAY);
  EXPECT_EQ(t.is_member(ITEM_NOTES), S_EOS);
  ASSERT_EQ(t.delete_record(), S_OKAY);
  ASSERT_EQ(t.make_current(o), S_OKAY);
  EXPECT_EQ(t.is_owner(ITEMS_LAST), S_EOS);
  ASSERT_EQ(t.delete_record(), S_OKAY);
  EXPECT_EQ(t.make_current(i), S_INVADDR);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(NetdbTest, TransactionsNestAndRollBack) {
  Address o = create_owner(1);
  EXPECT_EQ(t.commit_transaction(), S_BADARG);
  EXPECT_EQ(t.abort_transaction(), S_BADARG);
  ASSERT_EQ(t.begin_transaction(), S_OKAY);
  Address i = create_item(1);
  connect(ITEMS_LAST, o, i);
  ASSERT_EQ(t.begin_transaction(), S_OKAY);
  EXPECT_EQ(t.transaction_depth(), 2);
  Address j = create_item(2);
  connect(ITEMS_LAST, o, j);
  int32_t id = 5;
  ASSERT_EQ(t.make_current(o), S_OKAY);
  ASSERT_EQ(t.write_field(OWNER_ID, &id), S_OKAY);
  ASSERT_EQ(t.abort_transaction(), S_OKAY);  // the inner one only
  EXPECT_EQ(t.transaction_depth(), 1);
  EXPECT_EQ(t.make_current(j), S_INVADDR);
  Address x;
  EXPECT_EQ(t.current_member(ITEMS_LAST, &x), S_NOCM);  // it named the rolled-back record
  ASSERT_EQ(t.make_current(o), S_OKAY);
  ASSERT_EQ(t.read_field(OWNER_ID, &id), S_OKAY);
  EXPECT_EQ(id, 1);
  ASSERT_EQ(t.set_current_owner(ITEMS_LAST, o), S_OKAY);
  EXPECT_EQ(members(ITEMS_LAST), std::vector<Address>{i});
  ASSERT_EQ(t.commit_transaction(), S_OKAY);
  EXPECT_EQ(t.transaction_depth(), 0);

  // A committed transaction survives a reopen; one left open at close does not.
  ASSERT_EQ(t.begin_transaction(), S_OKAY);
  create_item(3);
  ASSERT_EQ(t.close(), S_OKAY);
  open(t);
  EXPECT_EQ(t.transaction_depth(), 0);
  EXPECT_EQ(key_values<int16_t>(ITEM_NUM), std::vector<int16_t>{1});
  ASSERT_EQ(t.set_current_owner(ITEMS_LAST, o), S_OKAY);
  EXPECT_EQ(members(ITEMS_LAST), std::vector<Address>{i});

  // A failing write inside a transaction undoes only itself.
  ASSERT_EQ(t.begin_transaction(), S_OKAY);
  create_item(4);
  ItemImage dup = item_image(4, "zzz", 0);
  EXPECT_EQ(t.create_record(ITEM, &dup), S_DUPLICATE);
  ASSERT_EQ(t.commit_transaction(), S_OKAY);
  EXPECT_EQ(key_values<int16_t>(ITEM_NUM), (std::vector<int16_t>{1, 4}));
}

// The read generation stays while reads share one read transaction with nothing written, and
// any write, transaction or close ends it; no value comes twice, also across a reopen.
TEST_F(NetdbTest, ReadGenerationHoldsOnlyWhileNothingCanChange) {
  Address o = create_owner(1);
  std::set<uint64_t> seen;
  // A read, and the generation it runs under; it must be new and hold through a second read.
  auto read = [&]() {
    int32_t id = 0;
    EXPECT_EQ(t.make_current(o), S_OKAY);
    EXPECT_EQ(t.read_field(OWNER_ID, &id), S_OKAY);
    uint64_t g = t.read_generation();
    EXPECT_NE(g, 0u);
    key_values<int16_t>(ITEM_NUM);
    EXPECT_EQ(t.read_generation(), g);
    EXPECT_TRUE(seen.insert(g).second) << g;
    return g;
  };
  read();
  create_item(1);
  EXPECT_EQ(t.read_generation(), 0u);  // the write committed the read transaction
  read();
  ItemImage dup = item_image(1, "zzz", 0);
  EXPECT_EQ(t.create_record(ITEM, &dup), S_DUPLICATE);  // a failed write ends it too
  EXPECT_EQ(t.read_generation(), 0u);
  read();
  ASSERT_EQ(t.begin_transaction(), S_OKAY);
  int32_t id = 0;
  ASSERT_EQ(t.make_current(o), S_OKAY);
  ASSERT_EQ(t.read_field(OWNER_ID, &id), S_OKAY);
  EXPECT_EQ(t.read_generation(), 0u);  // inside a transaction its own writes may come any time
  ASSERT_EQ(t.commit_transaction(), S_OKAY);
  read();
  ASSERT_EQ(t.close(), S_OKAY);
  EXPECT_EQ(t.read_generation(), 0u);
  open(t);
  EXPECT_EQ(t.read_generation(), 0u);
  read();
}

TEST_F(NetdbTest, WalksSeeWritesMadeBetweenSteps) {
  // Long walks read ahead; a write, or a move of the position, between two steps must show.
  Address o = create_owner(1);
  std::vector<Address> items;
  for (int16_t k = 0; k < 100; ++k) {
    items.push_back(create_item(static_cast<int16_t>(k * 10)));
    ASSERT_EQ(t.set_current_owner(ITEMS_LAST, o), S_OKAY);
    ASSERT_EQ(t.connect(ITEMS_LAST), S_OKAY);
  }
  ASSERT_EQ(t.key_first(ITEM_NUM), S_OKAY);
  for (int k = 0; k < 40; ++k) ASSERT_EQ(t.key_next(ITEM_NUM), S_OKAY);  // on 400
  Address keep = current();
  create_item(405);
  ASSERT_EQ(t.make_current(keep), S_OKAY);
  int16_t v;
  ASSERT_EQ(t.key_next(ITEM_NUM), S_OKAY);
  ASSERT_EQ(t.key_read(ITEM_NUM, &v), S_OKAY);
  EXPECT_EQ(v, 405);
  int steps = 0;
  while (t.key_next(ITEM_NUM) == S_OKAY) ++steps;
  EXPECT_EQ(steps, 59);
  ASSERT_EQ(t.key_prev(ITEM_NUM), S_OKAY);  // turning round continues from the last value
  ASSERT_EQ(t.key_read(ITEM_NUM, &v), S_OKAY);
  EXPECT_EQ(v, 980);

  ASSERT_EQ(t.set_current_owner(ITEMS_LAST, o), S_OKAY);
  ASSERT_EQ(t.first_member(ITEMS_LAST), S_OKAY);
  ASSERT_EQ(t.next_member(ITEMS_LAST), S_OKAY);
  EXPECT_EQ(current(), items[1]);
  ASSERT_EQ(t.make_current(items[2]), S_OKAY);
  ASSERT_EQ(t.disconnect_and_delete(), S_OKAY);
  ASSERT_EQ(t.next_member(ITEMS_LAST), S_OKAY);
  EXPECT_EQ(current(), items[3]);
  ASSERT_EQ(t.set_current_member(ITEMS_LAST, items[50]), S_OKAY);
  ASSERT_EQ(t.next_member(ITEMS_LAST), S_OKAY);
  EXPECT_EQ(current(), items[51]);
  ASSERT_EQ(t.prev_member(ITEMS_LAST), S_OKAY);
  EXPECT_EQ(current(), items[50]);
  EXPECT_EQ(members(ITEMS_LAST).size(), 99u);
}

TEST_F(NetdbTest, ReturnedWritesAreCommitted) {
  // Between writes the task reads in one transaction; a returned write is on disk for others.
  create_owner(1);
  ASSERT_EQ(t.key_first(OWNER_ID), S_OKAY);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2((data_dir_ + "/test.d01").c_str(), &other, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  auto count = [&] {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(other, "SELECT count(*) FROM rec", -1, &st, nullptr);
    int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
  };
  EXPECT_EQ(count(), 1);
  create_owner(2);
  EXPECT_EQ(count(), 2);
  ASSERT_EQ(t.begin_transaction(), S_OKAY);
  create_owner(3);
  EXPECT_EQ(count(), 2);
  ASSERT_EQ(t.commit_transaction(), S_OKAY);
  EXPECT_EQ(count(), 3);
  sqlite3_close(other);
}

TEST_F(TempDb, InconsistentDictionariesAreRefusedOrWork) {
  // Dictionaries whose tables were changed at random either open and work, or are refused.
  const std::string good = serialize_dictionary(make_dictionary());
  const size_t tables_end = good.find("OWNER");
  std::mt19937 rng(11);
  int opened = 0;
  for (int i = 0; i < 300; ++i) {
    std::string bytes = good;
    for (int c = 0; c < 2; ++c)
      bytes[22 + rng() % (tables_end - 22)] = static_cast<char>(rng() % 3 == 0 ? rng() : rng() % 16);
    write_file(dict_dir_ + "/mut.dbd", bytes);
    Task t;
    configure(t);
    t.set_data_dir(data_dir_);
    if (t.open("mut", "o") != S_OKAY) continue;
    ++opened;
    if (t.initialize() != S_OKAY) continue;
    const Dictionary* d = t.dictionary();
    std::vector<char> room(1 << 17);  // larger than any field or record
    char* buf = room.data();
    for (size_t r = 0; r < d->records.size(); ++r) {
      EXPECT_EQ(t.create_empty(10000 + static_cast<int>(r)), S_OKAY);
      EXPECT_EQ(t.read_record(buf), S_OKAY);
      for (int f = 0; f < d->records[r].field_count; ++f) {
        int field = static_cast<int>(r) * 1000 + f;
        t.read_field(field, buf);
        if (t.key_first(field) == S_OKAY) {
          t.key_read(field, buf);
          t.key_find(field, buf);
        }
      }
      for (size_t s = 0; s < d->sets.size(); ++s) {
        int set = 20000 + static_cast<int>(s);
        if (t.set_owner_from_current(set) == S_OKAY) {
          t.connect(set);
          t.first_member(set);
        }
      }
    }
  }
  EXPECT_GT(opened, 0);
}

TEST_F(TempDb, OpenRemovesLeftoverJournals) {
  {
    Task t;
    open(t);
    OwnerImage o = owner_image(1, "kept");
    ASSERT_EQ(t.create_record(OWNER, &o), S_OKAY);
  }
  // What a process killed at the start of a commit can leave: an empty journal and a record of
  // a multi-file commit that no journal names.
  write_file(data_dir_ + "/test.d01-journal", "");
  write_file(data_dir_ + "/test.k01-journal", std::string(512, '\0'));
  write_file(data_dir_ + "/test.d01-mj1A2B3C9D4", "test.d01-journal");
  write_file(data_dir_ + "/other-file", "not ours");
  Task t;
  open(t);
  EXPECT_EQ(list_dir(data_dir_), (std::set<std::string>{"test.d01", "test.k01", "other-file"}));
  int32_t id = 1;
  EXPECT_EQ(t.key_find(OWNER_ID, &id), S_OKAY);
  EXPECT_TRUE(errors_.empty());
}

// A file that is not a database of this kind gives a damaged status and the callback.
TEST_F(TempDb, DamagedFilesReachTheCallback) {
  {
    Task t;
    open(t);
  }
  struct Case {
    const char* what;
    std::function<void()> damage;
  } cases[] = {
      {"garbage data file", [&] { write_file(data_dir_ + "/test.d01", std::string(4096, 'x')); }},
      {"garbage key file", [&] { write_file(data_dir_ + "/test.k01", "not a database at all"); }},
      {"files swapped",
       [&] {
         ::rename((data_dir_ + "/test.d01").c_str(), (data_dir_ + "/tmp").c_str());
         ::rename((data_dir_ + "/test.k01").c_str(), (data_dir_ + "/test.d01").c_str());
         ::rename((data_dir_ + "/tmp").c_str(), (data_dir_ + "/test.k01").c_str());
       }},
      {"foreign database",
       [&] {
         ::unlink((data_dir_ + "/test.d01").c_str());
         sqlite3* db;
         sqlite3_open((data_dir_ + "/test.d01").c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE other(x)", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       }},
  };
  for (const Case& c : cases) {
    platform::remove_tree(data_dir_);
    platform::make_directories(data_dir_);
    {
      Task t;
      open(t);
    }
    c.damage();
    errors_.clear();
    Task t;
    configure(t);
    int st = t.open("test", "o");
    EXPECT_LE(st, S_DAMAGED_FIRST) << c.what;
    ASSERT_EQ(errors_.size(), 1u) << c.what;
    EXPECT_EQ(errors_[0], st) << c.what;
    EXPECT_FALSE(t.is_open()) << c.what;
  }
}

TEST_F(TempDb, DamagedPagesReachTheCallback) {
  {
    Task t;
    open(t);
    ASSERT_EQ(t.begin_transaction(), S_OKAY);
    for (int k = 0; k < 2000; ++k) {
      OwnerImage o = owner_image(k, "some name to fill pages");
      ASSERT_EQ(t.create_record(OWNER, &o), S_OKAY);
    }
    ASSERT_EQ(t.commit_transaction(), S_OKAY);
  }
  // Keep the first page (the schema), overwrite the rest of the data file.
  std::string path = data_dir_ + "/test.d01";
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 8192u);
  for (size_t p = 4096; p < bytes.size(); ++p) bytes[p] = static_cast<char>(p * 7919);
  write_file(path, bytes);

  Task t;
  configure(t);
  int st = t.open("test", "o");
  if (st == S_OKAY) {
    // Walk every key and read every record until the damage shows.
    for (st = t.key_first(OWNER_ID); st == S_OKAY; st = t.key_next(OWNER_ID)) {
      OwnerImage o;
      st = t.read_record(&o);
      if (st != S_OKAY) break;
    }
  }
  EXPECT_LE(st, S_DAMAGED_FIRST);
  ASSERT_FALSE(errors_.empty());
  EXPECT_EQ(errors_.back(), st);
  EXPECT_FALSE(last_error_.empty());
}

// A closed task leaves its connection and statements to the next open of the same file; that
// open must still see what others did to the file meanwhile, as a new connection would.
TEST_F(TempDb, ReopenAfterOthersChangedTheFileSeesTheirState) {
  const std::string store = data_dir_ + "/test.d01", saved = root_ + "/saved.d01";
  auto has_owner = [](Task& t, int32_t id) { return t.key_find(OWNER_ID, &id) == S_OKAY; };
  auto copy_file = [](const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    write_file(to, bytes);
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    bool owner_1, owner_2;  // what the reopened task finds
  };
  const Case cases[] = {
      {"nothing changed", [] {}, true, false},
      {"another process wrote",
       [&] {
         pid_t pid = fork();
         if (pid == 0) {
           Task other;
           other.set_dictionary_dir(dict_dir_);
           other.set_data_dir(data_dir_);
           OwnerImage o = owner_image(2, "other");
           _exit(other.open("test", "o") == S_OKAY && other.create_record(OWNER, &o) == S_OKAY &&
                         other.close() == S_OKAY
                     ? 0
                     : 1);
         }
         int status = -1;
         ASSERT_EQ(waitpid(pid, &status, 0), pid);
         ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process could not write";
       },
       true, true},
      {"another connection changed the schema",
       [&] {
         sqlite3* c = nullptr;
         ASSERT_EQ(sqlite3_open(store.c_str(), &c), SQLITE_OK);
         EXPECT_EQ(sqlite3_exec(c, "CREATE TABLE extra(x); DROP TABLE extra; CREATE INDEX recx ON rec(addr);",
                                nullptr, nullptr, nullptr),
                   SQLITE_OK)
             << sqlite3_errmsg(c);
         sqlite3_close(c);
       },
       true, false},
      {"a restore renamed an older copy into its place",
       [&] {
         copy_file(saved, store + "-new");
         ASSERT_EQ(std::rename((store + "-new").c_str(), store.c_str()), 0);
       },
       false, false},
      {"a restore wrote an older copy over it", [&] { copy_file(saved, store); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::remove_tree(data_dir_);
    ASSERT_TRUE(platform::make_directories(data_dir_));
    {
      Task t;
      open(t);
      ASSERT_EQ(t.close(), S_OKAY);
    }
    copy_file(store, saved);  // the empty database
    {
      Task t;
      open(t);
      OwnerImage o = owner_image(1, "first");
      ASSERT_EQ(t.create_record(OWNER, &o), S_OKAY);
      EXPECT_TRUE(has_owner(t, 1));  // prepares the key's statements
      ASSERT_EQ(t.close(), S_OKAY);
    }
    c.change();
    const uint64_t reused = kept_connections_reused();
    Task t;
    open(t);
    if (std::string(c.what) == "nothing changed") {
      EXPECT_EQ(kept_connections_reused(), reused + 1);
    }
    EXPECT_EQ(has_owner(t, 1), c.owner_1);
    EXPECT_EQ(has_owner(t, 2), c.owner_2);
    // Writes, walks and transactions work on whichever connection it has.
    OwnerImage o = owner_image(3, "third");
    ASSERT_EQ(t.begin_transaction(), S_OKAY);
    EXPECT_EQ(t.create_record(OWNER, &o), S_OKAY);
    ASSERT_EQ(t.commit_transaction(), S_OKAY);
    int count = 0;
    for (int st = t.key_first(OWNER_ID); st == S_OKAY; st = t.key_next(OWNER_ID)) ++count;
    EXPECT_EQ(count, int(c.owner_1) + int(c.owner_2) + 1);
    ASSERT_EQ(t.close(), S_OKAY);
    std::vector<std::string> damaged;
    EXPECT_EQ(check_database(dict_dir_, data_dir_, "test", &damaged), S_OKAY);
  }
}

}  // namespace
}  // namespace netdb::test
