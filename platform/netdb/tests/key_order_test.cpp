// Key order of the field kinds the configuration schema keys on: 32-bit long fields and compound
// keys with a descending text part, walked in key order and read back from the key.
#include <climits>

#include "../key_codec.h"

#include "fixture.h"

namespace netdb::test {
namespace {

// One record type KV: num (long, unique key), name (text 6), prio (short), and the unique
// compound key name_prio of name descending, then prio ascending.
constexpr int KV = 10000;
constexpr int KV_NUM = 0, KV_NAME = 1, KV_PRIO = 2, KV_NAME_PRIO = 3;

struct KvImage {
  int32_t num;
  char name[6];
  int16_t prio;
};
struct NamePrio {  // value of the compound key
  char name[6];
  int16_t prio;
};
static_assert(sizeof(KvImage) == 12 && sizeof(NamePrio) == 8);

Dictionary kv_dictionary() {
  Dictionary d;
  d.page_size = 1024;
  d.files = {{"kv.d01", 'd', 1024}, {"kv.k01", 'k', 1024}};
  auto field = [](char key, char type, uint16_t length, uint16_t dim, uint16_t offset) {
    FieldEntry f;
    f.key_kind = key;
    f.type = type;
    f.length = length;
    f.dims[0] = dim;
    f.key_file = key == 'n' ? 0xFFFF : 1;
    f.offset = offset;
    f.record = 0;
    return f;
  };
  d.fields = {field('u', 'l', 4, 0, 0), field('n', 'c', 6, 6, 4), field('n', 's', 2, 0, 10), field('u', 'k', 8, 0, 0)};
  d.fields[KV_NAME_PRIO].key_number = 0;  // its first entry in the key table
  d.records = {{0, 12, 0, 0, 4, 0}};
  d.keys = {{KV_NAME_PRIO, KV_NAME, 'd', 0}, {KV_NAME_PRIO, KV_PRIO, 'a', 1}};
  d.record_names = {"KV"};
  d.field_names = {"num", "name", "prio", "name_prio"};
  return d;
}

class KeyOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = platform::make_temp_dir("netdb-keys");
    write_file(root_ + "/kv.dbd", serialize_dictionary(kv_dictionary()));
    t.set_dictionary_dir(root_);
    t.set_data_dir(root_);
    ASSERT_EQ(t.open("kv"), S_OKAY);
    ASSERT_EQ(t.initialize(), S_OKAY);
  }
  void TearDown() override {
    t.close();
    platform::remove_tree(root_);
  }
  void add(int32_t num, const char* name, int16_t prio) {
    KvImage k{};
    k.num = num;
    std::memcpy(k.name, name, std::min(std::strlen(name), sizeof k.name));
    k.prio = prio;
    ASSERT_EQ(t.create_record(KV, &k), S_OKAY) << num;
  }
  // The records' `num` fields in the order of `key`.
  std::vector<int32_t> nums_in_order(int key) {
    std::vector<int32_t> out;
    for (int s = t.key_first(key); s == S_OKAY; s = t.key_next(key)) {
      int32_t n = 0;
      EXPECT_EQ(t.read_field(KV_NUM, &n), S_OKAY);
      out.push_back(n);
    }
    return out;
  }

  Task t;
  std::string root_;
};

TEST_F(KeyOrder, LongKeysSortNumericallyAndAreFoundByValue) {
  const int32_t values[] = {256, -1, 65536, 0, INT32_MAX, -256, 1, INT32_MIN, 0x01000000, 255};
  int16_t prio = 0;
  for (int32_t v : values) add(v, "x", prio++);
  EXPECT_EQ(nums_in_order(KV_NUM),
            (std::vector<int32_t>{INT32_MIN, -256, -1, 0, 1, 255, 256, 65536, 0x01000000, INT32_MAX}));
  for (int32_t v : values) {
    ASSERT_EQ(t.key_find(KV_NUM, &v), S_OKAY) << v;
    int32_t read = 0;
    ASSERT_EQ(t.key_read(KV_NUM, &read), S_OKAY);
    EXPECT_EQ(read, v);
  }
}

TEST_F(KeyOrder, DescendingTextPartSortsDownwardsAndReadsBackAsStored) {
  struct Row {
    int32_t num;
    const char* name;
    int16_t prio;
  } rows[] = {{1, "abc", 2}, {2, "b", 1}, {3, "abc", -1}, {4, "a", 7}, {5, "abd", 0}, {6, "\xE4", 0}};
  for (const Row& r : rows) add(r.num, r.name, r.prio);
  // Names downwards (high bytes first, a text before its prefixes), equal names by prio upwards.
  EXPECT_EQ(nums_in_order(KV_NAME_PRIO), (std::vector<int32_t>{6, 2, 5, 3, 1, 4}));
  for (const Row& r : rows) {
    NamePrio key{};
    std::memcpy(key.name, r.name, std::min(std::strlen(r.name), sizeof key.name));
    key.prio = r.prio;
    ASSERT_EQ(t.key_find(KV_NAME_PRIO, &key), S_OKAY) << r.num;
    NamePrio read;
    std::memset(&read, 0x55, sizeof read);
    ASSERT_EQ(t.key_read(KV_NAME_PRIO, &read), S_OKAY);
    EXPECT_EQ(std::string(read.name, strnlen(read.name, sizeof read.name)), r.name) << r.num;
    EXPECT_EQ(read.prio, r.prio) << r.num;
  }
}

// The encoding itself, component kind by kind, as stored keys hold it (files written before
// must keep being found): integers big-endian with the sign bit flipped, descending parts
// inverted; and the stack form refuses what does not fit.
TEST(KeyCodec, ComponentsEncodeAsStored) {
  using detail::Component;
  auto comp = [](uint16_t length, uint8_t element, bool integer, bool descending, uint16_t offset = 0) {
    Component c;
    c.length = length;
    c.element = element;
    c.integer = integer;
    c.descending = descending;
    c.value_offset = offset;
    return c;
  };
  const uint8_t value[] = {0x01, 0x02, 0x03, 0x84, 0x05, 0x06, 0x07, 0x88};
  const struct {
    const char* name;
    std::vector<Component> comps;
    std::vector<uint8_t> expected;
  } cases[] = {
      {"int32", {comp(4, 4, true, false)}, {0x04, 0x03, 0x02, 0x01}},
      {"two int32", {comp(8, 4, true, false)}, {0x04, 0x03, 0x02, 0x01, 0x08, 0x07, 0x06, 0x05}},
      {"int32 descending", {comp(4, 4, true, true)}, {0xFB, 0xFC, 0xFD, 0xFE}},
      {"int16 pair", {comp(4, 2, true, false)}, {0x82, 0x01, 0x04, 0x03}},
      {"int64", {comp(8, 8, true, false)}, {0x08, 0x07, 0x06, 0x05, 0x84, 0x03, 0x02, 0x01}},
      {"bytes", {comp(3, 1, false, false)}, {0x01, 0x02, 0x03}},
      {"bytes descending", {comp(2, 1, false, true)}, {0xFE, 0xFD}},
      {"compound", {comp(2, 1, false, true), comp(2, 2, true, false, 2)}, {0xFE, 0xFD, 0x04, 0x03}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string as_string = detail::encode_key(c.comps, value, false);
    EXPECT_EQ(std::vector<uint8_t>(as_string.begin(), as_string.end()), c.expected);
    uint8_t out[16] = {};
    ASSERT_EQ(detail::encode_key_to(c.comps, value, false, out, sizeof out), c.expected.size());
    EXPECT_EQ(std::vector<uint8_t>(out, out + c.expected.size()), c.expected);
    EXPECT_EQ(detail::encode_key_to(c.comps, value, false, out, c.expected.size() - 1), 0u);
  }
}

}  // namespace
}  // namespace netdb::test
