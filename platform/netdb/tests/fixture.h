// A small dictionary and a temporary database for the tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "netdb/dictionary.h"
#include "netdb/netdb.h"
#include "platform/paths.h"

namespace netdb::test {

// Record types: OWNER (id: unique int key, name: duplicates text key),
// ITEM (num: unique short key, tag: text, prio: duplicates int key, tagnum: unique compound key
// of tag ascending and num descending), NOTE (val: long, text).
constexpr int OWNER = 10000, ITEM = 10001, NOTE = 10002;
constexpr int OWNER_ID = 0, OWNER_NAME = 1;
constexpr int ITEM_NUM = 1000, ITEM_TAG = 1001, ITEM_PRIO = 1002, ITEM_TAGNUM = 1003;
constexpr int NOTE_VAL = 2000, NOTE_TEXT = 2001;
// Sets, all owned by OWNER except ITEM_NOTES.
constexpr int ITEMS_LAST = 20000, NOTES_FIRST = 20001, NOTES_NEXT = 20002, ITEMS_ASC = 20003,
              ITEMS_DESC = 20004, ITEM_NOTES = 20005;

struct OwnerImage {
  int32_t id;
  char name[20];
};
struct ItemImage {
  int16_t num;
  char tag[3];
  int32_t prio;
};
struct NoteImage {
  int32_t val;
  char text[8];
};
struct TagNum {  // value of the compound key
  char tag[3];
  int16_t num;
};
static_assert(sizeof(OwnerImage) == 24 && sizeof(ItemImage) == 12 && sizeof(NoteImage) == 12 &&
              sizeof(TagNum) == 6);

inline OwnerImage owner_image(int32_t id, const char* name) {
  OwnerImage o{};
  o.id = id;
  std::memcpy(o.name, name, std::min(std::strlen(name), sizeof o.name - 1));
  return o;
}
inline ItemImage item_image(int16_t num, const char* tag, int32_t prio) {
  ItemImage i{};
  i.num = num;
  std::memcpy(i.tag, tag, std::min<size_t>(3, std::strlen(tag)));
  i.prio = prio;
  return i;
}
inline TagNum tag_num(const char* tag, int16_t num) {
  TagNum t{};
  std::memcpy(t.tag, tag, std::min<size_t>(3, std::strlen(tag)));
  t.num = num;
  return t;
}

inline Dictionary make_dictionary() {
  constexpr uint16_t kHead = 8;  // slot bytes before the data image
  Dictionary d;
  d.page_size = 1024;
  d.files = {{"test.d01", 'd', 1024}, {"test.k01", 'k', 1024}};
  auto rec = [&](uint16_t image_length, uint16_t nfields) {
    d.records.push_back({0, static_cast<uint16_t>(kHead + image_length), kHead,
                         static_cast<uint16_t>(d.fields.size()), nfields, 0});
  };
  auto fld = [&](char key, char type, uint16_t length, uint16_t dim, uint16_t offset, uint16_t record) {
    FieldEntry f;
    f.key_kind = key;
    f.type = type;
    f.length = length;
    f.dims[0] = dim;
    f.key_file = key == 'n' ? 0xFFFF : 1;
    f.offset = type == 'k' ? 0 : static_cast<uint16_t>(kHead + offset);
    f.record = record;
    d.fields.push_back(f);
  };
  rec(24, 2);
  fld('u', 'i', 4, 0, 0, 0);
  fld('d', 'c', 20, 20, 4, 0);
  rec(12, 4);
  fld('u', 's', 2, 0, 0, 1);
  fld('n', 'c', 3, 3, 2, 1);
  fld('d', 'i', 4, 0, 8, 1);
  fld('u', 'k', 6, 0, 0, 1);
  d.fields.back().key_number = 0;
  rec(12, 2);
  fld('n', 'l', 4, 0, 0, 2);
  fld('n', 'c', 8, 8, 4, 2);
  d.keys = {{5, 3, 'a', 0}, {5, 2, 'd', 1}};
  // sets: order, owner, first member entry, member entries
  d.sets = {{'l', 0, 0, 1, 0}, {'f', 0, 1, 1, 0}, {'n', 0, 2, 1, 0},
            {'a', 0, 3, 1, 0}, {'d', 0, 4, 1, 0}, {'l', 1, 5, 1, 0}};
  d.members = {{1, 0, 0, 0}, {2, 0, 0, 0}, {2, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}, {2, 0, 0, 0}};
  d.sorts = {{4, 3}, {4, 4}};
  d.record_names = {"OWNER", "ITEM", "NOTE"};
  d.field_names = {"id", "name", "num", "tag", "prio", "tagnum", "val", "text"};
  d.set_names = {"ITEMS_LAST", "NOTES_FIRST", "NOTES_NEXT", "ITEMS_ASC", "ITEMS_DESC", "ITEM_NOTES"};
  return d;
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A temporary directory with the test dictionary in "dict/" and the data files in "data/".
class TempDb : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = platform::make_temp_dir("netdb-test");
    dict_dir_ = root_ + "/dict";
    data_dir_ = root_ + "/data";
    ASSERT_TRUE(platform::make_directories(dict_dir_));
    ASSERT_TRUE(platform::make_directories(data_dir_));
    write_file(dict_dir_ + "/test.dbd", serialize_dictionary(make_dictionary()));
  }
  void TearDown() override { platform::remove_tree(root_); }

  // A task on the test database, opened and initialized.
  void configure(Task& t) {
    t.set_dictionary_dir(dict_dir_);
    t.set_data_dir(data_dir_);
    t.set_error_callback([this](int status, const char* text) {
      errors_.push_back(status);
      last_error_ = text;
    });
  }
  void open(Task& t) {
    configure(t);
    ASSERT_EQ(t.open("test", "o"), S_OKAY);
  }

  std::string root_, dict_dir_, data_dir_;
  std::vector<int> errors_;
  std::string last_error_;
};

}  // namespace netdb::test
