// User functions for generic record access, wake-up orders and IP data, called through the views.
#include "uf_fixture.h"

namespace uf_test {
namespace {

// --- 21 --------------------------------------------------------------------------------------------

// Input of the generic access: the 18-byte head, the key value at 20, then whatever the case adds.
struct Access {
  // The head words at 10, 12 and 14 change meaning with the access type. For the record writes, 10
  // and 12 are the start and end of the data area, and types 2 and 3 use 14 as the number of field
  // ids listed at the end of that area. A key scan uses 14 for the number of keys wanted.
  Bytes b{20};
  // The word at 8 is the offset of the key value, preset to 20 to match key(). A case can
  // overwrite it through word(8, ...), since the later write to the same place wins.
  Access(uint32_t type, int key_field, uint16_t capacity) {
    b.u32(0, type).u32(4, uint32_t(key_field)).u16(8, 20).u16(16, capacity);
  }
  Access& key(std::vector<uint8_t> v) {
    b.raw(20, v);
    return *this;
  }
  Access& word(size_t at, uint16_t v) {
    b.u16(at, v);
    return *this;
  }
  Access& at(size_t offset, std::vector<uint8_t> v) {
    b.raw(offset, v);
    return *this;
  }
  Access& u32(size_t offset, uint32_t v) {
    b.u32(offset, v);
    return *this;
  }
};

// Runs the generic access against one trunk group, number 5, that owns two routes: id 20 with
// number 1 and id 21 with number 3. The gap at number 2 and the uniqueness of the route numbers
// are what the scan and duplicate cases rest on, so changing these values changes the expected
// answers of several tests.
class RecordAccess : public UserFunctionTest {
 protected:
  void SetUp() override {
    UserFunctionTest::SetUp();
    group_ = add_trunk_group(10, 5);
    r1_ = add_route(20, 1, 0x55);
    r2_ = add_route(21, 3, 0);
    connect(group_, DBX__S07007_BUENDEL_TO_LW, r1_);
    connect(group_, DBX__S07007_BUENDEL_TO_LW, r2_);
  }
  Out run(const Access& a) { return call(RECSTORE_UF_RECORD_ACCESS, a.b); }
  static constexpr size_t kSize = DBX__R07101_LEITWEG_SIZE;
  Address group_ = 0, r1_ = 0, r2_ = 0;
};

// Capacity counts the whole answer including its 16-byte head, so 16 leaves no room for the
// record. The answer is then the head alone, with status 1 and the record size at 8 so that the
// caller can ask again with enough room.
TEST_F(RecordAccess, ReadWithTooSmallCapacityAnswersTheSizeNeeded) {
  Out out = run(Access(6, DBX__A07101_LW_NR, 16).key({1}));
  ASSERT_EQ(out.size(), UF21_HEAD);
  EXPECT_EQ(out.u32(0), 1u);
  EXPECT_EQ(out.u32(4), 0u);
  EXPECT_EQ(out.u32(8), kSize);
  EXPECT_EQ(out.u16(12), UF21_HEAD);

  out = run(Access(6, DBX__A07101_LW_NR, 100).key({1}));
  EXPECT_EQ(out.u32(0), 0u);
  EXPECT_EQ(out.bytes(UF21_HEAD, kSize), image(r1_));
  // Two different refusals: number 9 belongs to no route and gives status 2, while access type 7
  // gives status 6 although its key exists.
  EXPECT_EQ(run(Access(6, DBX__A07101_LW_NR, 100).key({9})).u32(0), 2u);
  EXPECT_EQ(run(Access(7, DBX__A07101_LW_NR, 100).key({1})).u32(0), 6u);
}

TEST_F(RecordAccess, WriteListedFieldsOnlyAndAnswerTheStoredImage) {
  // Data area 24..32 holds a whole image with other values everywhere; the list names one field.
  std::vector<uint8_t> data(kSize, 0x77);
  Access a(2, DBX__A07101_LW_NR, 100);
  a.key({1}).word(10, 24).word(12, 24 + kSize).word(14, 1).at(24, data).u32(24 + kSize, DBX__A07101_LW_NR_VORWAERTS);
  // The expected image is taken before the call and differs from the stored one in a single byte.
  // The 0x77 that the data area also holds for the route number must be ignored, otherwise key 1
  // would no longer find this record.
  std::vector<uint8_t> expected = image(r1_);
  expected[DBX__A07101_LW_NR_VORWAERTS_OFFSET] = 0x77;
  Out out = run(a);
  EXPECT_EQ(out.u32(0), 0u);
  EXPECT_EQ(image(r1_), expected);
  EXPECT_EQ(out.bytes(UF21_HEAD, kSize), expected);

  // Type 3 keeps the listed field's stored bytes and writes the rest from the data area.
  Access keep(3, DBX__A07101_LW_NR, 100);
  // Starts from the image that the type 2 write left, with 0x77 in the listed field. The data area
  // offers 9 for one field and 0 for the listed one, so the record must end up with 9 and the old
  // 0x77.
  std::vector<uint8_t> whole = image(r1_);
  whole[DBX__A07101_LW_NR_RUECKWAERTS_OFFSET] = 9;
  whole[DBX__A07101_LW_NR_VORWAERTS_OFFSET] = 0;
  keep.key({1}).word(10, 24).word(12, 24 + kSize).word(14, 1).at(24, whole).u32(24 + kSize, DBX__A07101_LW_NR_VORWAERTS);
  EXPECT_EQ(run(keep).u32(0), 0u);
  EXPECT_EQ(image(r1_)[DBX__A07101_LW_NR_RUECKWAERTS_OFFSET], 9u);
  EXPECT_EQ(image(r1_)[DBX__A07101_LW_NR_VORWAERTS_OFFSET], 0x77u);
}

// Refused writes are checked in two ways: the head must name the reason, and a dump of the route
// records must be the same as before. Commit failure is tried last, because once switched on it
// would also affect the table's cases.
TEST_F(RecordAccess, WritesThatCannotBeDoneChangeNothing) {
  std::string before = dump(DBX__A07101_ID);
  std::vector<uint8_t> dup = image(r1_);
  dup[DBX__A07101_LW_NR_OFFSET] = 3;  // the other route's unique number
  // The numbers after the input are the words expected at 0, 4 and 8 of the answer. With status 3
  // for an offset outside the input, they are the offending offset and the input length: a case
  // that adds nothing after its one-byte key is 20 + 1 = 21 bytes long. With status 3 for a data
  // area of the wrong length, here 28 - 24 = 4 bytes, they are the record type and the size it
  // needs.
  struct Case {
    Access in;
    uint32_t status, a, b;
  } cases[] = {
      {Access(1, DBX__A07101_LW_NR, 100).key({1}).word(10, 24).word(12, 24 + kSize).at(24, dup), 5,
       uint32_t(netdb::S_DUPLICATE), 0},
      {Access(1, DBX__A07101_LW_NR, 100).key({1}).word(10, 24).word(12, 28).at(24, dup), 3,
       uint32_t(DBX__R07101_LEITWEG), kSize},
      {Access(2, DBX__A07101_LW_NR, 100).key({1}).word(10, 24).word(12, 24 + kSize).word(14, 1).at(24, dup).u32(
           24 + kSize, DBX__A07001_BUENDEL_NR),
       4, uint32_t(DBX__R07101_LEITWEG), uint32_t(DBX__A07001_BUENDEL_NR)},
      // Offsets outside the input: the data area, the field list, the key value.
      {Access(1, DBX__A07101_LW_NR, 100).key({1}).word(10, 24).word(12, 900), 3, 24, 21},
      {Access(2, DBX__A07101_LW_NR, 100).key({1}).word(10, 24).word(12, 24 + kSize).word(14, 50).at(24, dup), 3,
       24 + kSize, 24 + kSize},
      {Access(6, DBX__A07101_LW_NR, 100).key({1}).word(8, 4000), 3, 4000, 21},
      {Access(4, DBX__A07101_LW_NR, 100).key({1}).word(10, 24).word(12, 60000), 3, 60000, 21},
  };
  for (const Case& c : cases) {
    Out out = run(c.in);
    EXPECT_EQ(out.u32(0), c.status) << c.in.b.b.size();
    EXPECT_EQ(out.u32(4), c.a) << c.in.b.b.size();
    EXPECT_EQ(out.u32(8), c.b) << c.in.b.b.size();
    EXPECT_EQ(out.size(), UF21_HEAD);
  }
  EXPECT_EQ(dump(DBX__A07101_ID), before);

  // This write is valid in itself, so status 5 can come only from the commit. The second dump
  // shows that the change made before the commit was taken back.
  make_commits_fail();
  std::vector<uint8_t> data = image(r1_);
  data[DBX__A07101_LW_NR_RUECKWAERTS_OFFSET] = 42;
  Out out = run(Access(1, DBX__A07101_LW_NR, 100).key({1}).word(10, 24).word(12, 24 + kSize).at(24, data));
  EXPECT_EQ(out.u32(0), 5u);
  EXPECT_EQ(dump(DBX__A07101_ID), before);
}

// A function that writes in a transaction of its own, called inside its caller's transaction:
// its commit keeps its write only as long as the caller's transaction does, and its failure
// undoes its own level alone.
TEST_F(RecordAccess, FunctionTransactionsNestInTheCallersTransaction) {
  const std::vector<uint8_t> original = image(r1_);
  constexpr size_t at = DBX__A07101_LW_NR_RUECKWAERTS_OFFSET;
  // Key 1 selects the first route in each call, whatever number the data carries. Passing 3 as the
  // number therefore tries to rename that route to the second route's number, which fails as a
  // duplicate.
  auto write = [&](uint8_t value, uint8_t number = 1) {
    std::vector<uint8_t> data = original;
    data[at] = value;
    data[DBX__A07101_LW_NR_OFFSET] = number;
    return run(Access(1, DBX__A07101_LW_NR, 100).key({1}).word(10, 24).word(12, 24 + kSize).at(24, data)).u32(0);
  };
  ASSERT_EQ(dbv__start_transaction(&client_), 0u);
  EXPECT_EQ(client_.explicit_transaction, 1u);
  EXPECT_EQ(write(42), 0u);
  EXPECT_EQ(image(r1_)[at], 42u);
  EXPECT_EQ(write(43, 3), 5u);  // duplicate route number: the function's own level is undone
  // Still 42, not 43 and not the original value: the failed call takes back its own change but
  // leaves the earlier call's committed one. The depth of 1 checked next shows that the caller's
  // transaction is still open.
  EXPECT_EQ(image(r1_)[at], 42u);
  EXPECT_EQ(recstore__connection(1)->explicit_depth, 1u);
  EXPECT_EQ(client_.explicit_transaction, 1u);
  EXPECT_EQ(dbv__abort_transaction(&client_), 0u);
  // The write of 42 was committed by the function, yet it goes with the caller's abort, because an
  // inner commit only hands its changes to the level above.
  EXPECT_EQ(image(r1_), original);
  EXPECT_EQ(client_.explicit_transaction, 0u);

  // The same write with an outer commit, to show that the value lasts once both levels have
  // committed. The final depth of 0 proves that no level was left open.
  ASSERT_EQ(dbv__start_transaction(&client_), 0u);
  EXPECT_EQ(write(44), 0u);
  EXPECT_EQ(dbv__commit_transaction(&client_), 0u);
  EXPECT_EQ(image(r1_)[at], 44u);
  EXPECT_EQ(task_->transaction_depth(), 0);
}

// Type 5 replaces only the bits set in the mask. With 0x55 stored, value 0xAA and mask 0x0F, the
// new byte is (0x55 & 0xF0) | (0xAA & 0x0F) = 0x50 | 0x0A = 0x5A. The answer carries the new byte
// first and then the old one, so a short capacity loses the old value first.
TEST_F(RecordAccess, MaskedFieldWriteAnswersNewThenOldValue) {
  std::vector<uint8_t> img = image(r1_);
  ASSERT_EQ(img[DBX__A07101_LW_NR_VORWAERTS_OFFSET], 0x55);
  // Here the word at 10 locates the value, 12 the mask and 14 the field id. Repeating the call is
  // harmless to the checks, since masking 0x5A with the same input gives 0x5A again.
  auto masked = [&](uint16_t capacity) {
    return Access(5, DBX__A07101_LW_NR, capacity).key({1}).word(10, 24).word(12, 25).word(14, 26).at(24, {0xAA, 0x0F})
        .u32(26, DBX__A07101_LW_NR_VORWAERTS);
  };
  Out out = run(masked(18));
  EXPECT_EQ(out.u32(0), 0u);
  EXPECT_EQ(out.bytes(UF21_HEAD, 2), (std::vector<uint8_t>{0x5A, 0x55}));
  EXPECT_EQ(image(r1_)[DBX__A07101_LW_NR_VORWAERTS_OFFSET], 0x5A);
  out = run(masked(17));  // room for the new value only
  EXPECT_EQ(out.size(), UF21_HEAD + 1);
  EXPECT_EQ(out.u8(UF21_HEAD), 0x5A);
  out = run(masked(16));  // no room: still written
  EXPECT_EQ(out.u32(0), 1u);
  EXPECT_EQ(out.u32(8), 1u);
  // Type 4 has no mask: the word at 12 locates the field id instead, and the whole byte becomes
  // 0x11.
  Out one = run(Access(4, DBX__A07101_LW_NR, 100).key({1}).word(10, 24).word(12, 26).at(24, {0x11}).u32(
      26, DBX__A07101_LW_NR_VORWAERTS));
  EXPECT_EQ(one.u32(0), 0u);
  EXPECT_EQ(image(r1_)[DBX__A07101_LW_NR_VORWAERTS_OFFSET], 0x11);
}

TEST_F(RecordAccess, FieldOwnerAndMemberReads) {
  // Type 11 reads one field of the record found by another field. The key is the four-byte id 20,
  // lowest byte first, and the answer is that route's number, 1.
  Out out = run(Access(11, DBX__A07101_ID, 100).key({20, 0, 0, 0}).word(10, 24).u32(24, DBX__A07101_LW_NR));
  EXPECT_EQ(out.u32(0), 0u);
  EXPECT_EQ(out.u32(4), uint32_t(DBX__R07101_LEITWEG));
  EXPECT_EQ(out.u32(8), uint32_t(DBX__A07101_LW_NR));
  EXPECT_EQ(out.bytes(UF21_HEAD, 1), std::vector<uint8_t>{1});

  // Type 12 goes from a member to its owner: route number 3 leads through the set to the trunk
  // group, and the answer names the owner's record type before giving its image.
  out = run(Access(12, DBX__A07101_LW_NR, 1000).key({3}).word(10, 24).u32(24, DBX__S07007_BUENDEL_TO_LW));
  EXPECT_EQ(out.u32(0), 0u);
  EXPECT_EQ(out.u32(4), uint32_t(DBX__R07001_BUENDEL));
  EXPECT_EQ(out.bytes(UF21_HEAD, DBX__R07001_BUENDEL_SIZE), image(group_));
  // An offset at 12 asks for a single field of the owner. The field named here belongs to the
  // route, not to the trunk group, so the answer is status 4 with the owner's record type.
  out = run(Access(12, DBX__A07101_LW_NR, 1000).key({3}).word(10, 24).word(12, 28).u32(24, DBX__S07007_BUENDEL_TO_LW)
                .u32(28, DBX__A07101_LW_NR));
  EXPECT_EQ(out.u32(0), 4u);
  EXPECT_EQ(out.u32(4), uint32_t(DBX__R07001_BUENDEL));

  // Type 13 goes the other way and collects one field from the members of an owner. Capacity 17
  // leaves 17 - 16 = 1 byte after the head, enough for one of the two route numbers, and the head
  // reports both the count returned and the total.
  out = run(Access(13, DBX__A07001_BUENDEL_NR, 17).key({5}).word(10, 24).word(12, 28).u32(24, DBX__S07007_BUENDEL_TO_LW)
                .u32(28, DBX__A07101_LW_NR));
  EXPECT_EQ(out.u32(4), 1u);  // one value fits
  EXPECT_EQ(out.u32(8), 2u);  // of two members
  EXPECT_EQ(out.size(), UF21_HEAD + 1);
}

// Type 14 returns keys in ascending order, starting above the given key, which need not exist. The
// head holds the number of keys returned at 4 and the number asked for at 8.
TEST_F(RecordAccess, KeyScansFromTheStartFromBetweenKeysAndFromAKey) {
  // A key offset of 0 means there is no start key, so the scan begins at the lowest one. Three
  // keys are wanted and two exist, which gives status 1.
  Out out = run(Access(14, DBX__A07101_LW_NR, 100).word(8, 0).word(14, 3));
  EXPECT_EQ(out.u32(0), 1u);
  EXPECT_EQ(out.u32(4), 2u);
  EXPECT_EQ(out.u32(8), 3u);
  EXPECT_EQ(out.bytes(UF21_HEAD, 2), (std::vector<uint8_t>{1, 3}));

  out = run(Access(14, DBX__A07101_LW_NR, 100).key({2}).word(14, 2));  // between 1 and 3
  EXPECT_EQ(out.u32(4), 1u);
  EXPECT_EQ(out.bytes(UF21_HEAD, 1), std::vector<uint8_t>{3});
  out = run(Access(14, DBX__A07101_LW_NR, 100).key({1}).word(14, 1));  // from a key: the next one
  EXPECT_EQ(out.u32(0), 0u);
  EXPECT_EQ(out.bytes(UF21_HEAD, 1), std::vector<uint8_t>{3});
  out = run(Access(14, DBX__A07101_LW_NR, 100).key({3}).word(14, 4));  // nothing above
  // Status 0 comes back even though none of the four wanted keys was found, so a caller has to
  // look at the count at 4 as well.
  EXPECT_EQ(out.u32(0), 0u);
  EXPECT_EQ(out.u32(4), 0u);
  EXPECT_EQ(out.u32(8), 4u);
  // Both keys qualify, but 17 - 16 = 1 byte of room cuts the result to one.
  out = run(Access(14, DBX__A07101_LW_NR, 17).word(8, 0).word(14, 3));
  EXPECT_EQ(out.u32(4), 1u);
}

// --- 11 --------------------------------------------------------------------------------------------

class WakeUp : public UserFunctionTest {
 protected:
  // Builds a wake-up order from the time it was made, the time it is due and the mark that says it
  // was already handed out. The tests tell orders apart by their due times.
  Address order(uint32_t made, int32_t due, bool taken) {
    Bytes b;
    b.u32(DBX__A21001_ORG_ZEIT_OFFSET, made)
        .u32(DBX__A21001_AKT_ZEIT_OFFSET, uint32_t(due))
        .u8(DBX__A21001_EINTRAG_GELESEN_OFFSET, taken ? 1 : 0)
        .str(DBX__A21001_TLN_RNR_OFFSET, "10");
    return add(DBX__R21001_WECKAUFTRAG, b);
  }
  // The request is eight bytes: the largest number of orders to hand out, then the latest due time
  // to include.
  Out take(uint32_t most, int32_t until) {
    return call(RECSTORE_UF_TAKE_WAKEUP_ORDERS, Bytes(8).u32(0, most).u32(4, uint32_t(until)));
  }
  // Lists the due times in answer order. The count at 0 drives the loop, and the entries follow
  // the head at a constant stride of UF11_ENTRY.
  std::vector<int32_t> due(const Out& out) {
    std::vector<int32_t> v;
    for (uint32_t i = 0; i < out.u32(0); ++i)
      v.push_back(int32_t(out.u32(UF11_HEAD + i * UF11_ENTRY + DBX__A21001_AKT_ZEIT_OFFSET)));
    return v;
  }
};

// With a limit time of 250, the order at 100 is left out because it is already taken and the one
// at 300 because it is not yet due. Handing out the order at 200 also marks it in the store, which
// is why the same request finds nothing the second time.
TEST_F(WakeUp, HandsOutTheUntakenRunReachingTheTimeOnce) {
  order(1, 100, true);
  Address o200 = order(2, 200, false);
  order(3, 300, false);
  Out out = take(10, 250);
  EXPECT_EQ(due(out), std::vector<int32_t>{200});
  EXPECT_EQ(out.u32(4), 0u);
  EXPECT_EQ(out.u32(8), UF11_HEAD);
  EXPECT_EQ(out.size(), UF11_HEAD + UF11_ENTRY);
  EXPECT_EQ(out.u8(UF11_HEAD + DBX__A21001_EINTRAG_GELESEN_OFFSET), 0u);  // as read before marking
  EXPECT_EQ(image(o200)[DBX__A21001_EINTRAG_GELESEN_OFFSET], 1u);
  EXPECT_TRUE(due(take(10, 250)).empty());
}

TEST_F(WakeUp, ATakenOrderAtTheTimeHidesLaterOnes) {
  order(1, 100, true);
  order(2, 300, false);
  EXPECT_TRUE(due(take(10, 100)).empty());
  EXPECT_EQ(due(take(10, 300)), std::vector<int32_t>{300});
}

// The limit of 2 falls between two orders due at the same time, 150. The second of them must be
// announced by the flag at 4 and delivered by the next call, neither lost nor repeated, while the
// order at 400 stays outside both requests.
TEST_F(WakeUp, LimitSetsTheMoreFlagAndTheRestFollows) {
  order(1, 100, false);
  order(2, 150, false);
  order(3, 150, false);
  order(4, 400, false);
  Out out = take(2, 200);
  EXPECT_EQ(due(out), (std::vector<int32_t>{100, 150}));
  EXPECT_EQ(out.u32(4), 1u);
  out = take(5, 200);
  EXPECT_EQ(due(out), std::vector<int32_t>{150});
  EXPECT_EQ(out.u32(4), 0u);
  EXPECT_TRUE(due(take(5, 200)).empty());
}

// --- 19 --------------------------------------------------------------------------------------------

class Ports : public UserFunctionTest {
 protected:
  void SetUp() override {
    UserFunctionTest::SetUp();
    Bytes a;
    a.u16(DBX__A31001_APPLIC_ID_OFFSET, 7).u8(DBX__A31001_APPLIC_GRP_OFFSET, 1);
    app_ = add(DBX__R31001_IP_APPLICATION, a);
  }
  // Ranges come as a flat list of first and last ports, so their count is half the list size,
  // while singles are counted one by one. The ports start at offset 16, ranges before singles,
  // with nothing but the two counts to separate them.
  Out write(std::vector<uint16_t> ranges, std::vector<uint16_t> singles) {
    Bytes in(16);
    in.u32(0, 1).u16(4, 7).u8(6, 1).u16(8, uint16_t(ranges.size() / 2)).u16(10, uint16_t(singles.size()));
    size_t at = 16;
    for (uint16_t p : ranges) in.u16(at, p), at += 2;
    for (uint16_t p : singles) in.u16(at, p), at += 2;
    return call(RECSTORE_UF_APPLICATION_PORTS, in);
  }
  // Application 7 in group 1 is the one that SetUp stores, and the capacity at 12 limits the whole
  // answer including its 8-byte head.
  Out read(uint16_t capacity) {
    return call(RECSTORE_UF_APPLICATION_PORTS, Bytes(14).u32(0, 2).u16(4, 7).u8(6, 1).u16(12, capacity));
  }
  std::vector<uint16_t> numbers(const Out& out) {
    std::vector<uint16_t> v;
    for (size_t at = 8; at + 2 <= out.size(); at += 2) v.push_back(out.u16(at));
    return v;
  }
  // Reads the port records straight from the set, in member order, so that a write can be checked
  // without relying on the function's own read. Each entry is first port, next port and record
  // kind.
  std::vector<std::vector<uint16_t>> stored() {
    std::vector<std::vector<uint16_t>> v;
    for (Address p : members(app_, DBX__S31001_IP_APP_TO_PORT)) {
      auto img = image(p);
      v.push_back({platform::get_u16(img.data(), DBX__A31101_FIRST_PORT_OFFSET),
                   platform::get_u16(img.data(), DBX__A31101_NEXT_PORT_OFFSET), img[DBX__A31101_TYP_OFFSET]});
    }
    return v;
  }
  Address app_ = 0;
};

TEST_F(Ports, WriteStoresRangesAndPairedSinglesAndReadsThemBack) {
  Out out = write({1000, 1010}, {5, 6, 7});
  EXPECT_EQ(out.u32(0), 0u);
  EXPECT_EQ(out.u16(4), 1u);
  EXPECT_EQ(out.u16(6), 3u);
  // A range is stored as kind 3. Singles are packed two to a record as kind 2, and the odd one
  // left over gets a kind 1 record with 0 as its second port: 5 and 6 share a record and 7 stands
  // alone.
  EXPECT_EQ(stored(), (std::vector<std::vector<uint16_t>>{{1000, 1010, 3}, {5, 6, 2}, {7, 0, 1}}));
  out = read(100);
  EXPECT_EQ(out.u32(0), 0u);
  EXPECT_EQ(out.u16(4), 1u);
  EXPECT_EQ(out.u16(6), 3u);
  // Singles come back in reverse of the order they were written, so a caller must not count on
  // getting its own order back.
  EXPECT_EQ(numbers(out), (std::vector<uint16_t>{1000, 1010, 7, 6, 5}));
  // The head and the range use 8 + 4 = 12 of the 14 bytes. The answer ends after the range, and
  // status 1 tells the caller that ports are left out.
  out = read(8 + 6);  // room for the range and one more record's check fails
  EXPECT_EQ(out.u32(0), 1u);
  EXPECT_EQ(numbers(out), (std::vector<uint16_t>{1000, 1010}));

  write({}, {9});  // a new write replaces the old records
  EXPECT_EQ(stored(), (std::vector<std::vector<uint16_t>>{{9, 0, 1}}));
  // Type 3 deletes the application's port records. The last two requests give status 4 for the
  // unknown type 9 and status 2 for application 8, which is not stored.
  EXPECT_EQ(call(RECSTORE_UF_APPLICATION_PORTS, Bytes(8).u32(0, 3).u16(4, 7).u8(6, 1)).u32(0), 0u);
  EXPECT_TRUE(stored().empty());
  EXPECT_EQ(call(RECSTORE_UF_APPLICATION_PORTS, Bytes(8).u32(0, 9).u16(4, 7).u8(6, 1)).u32(0), 4u);
  EXPECT_EQ(call(RECSTORE_UF_APPLICATION_PORTS, Bytes(8).u32(0, 2).u16(4, 8).u8(6, 1)).u32(0), 2u);
}

TEST_F(Ports, AnAnswerLargerThanTheOutputAreaIsCutToIt) {
  std::vector<uint16_t> ranges;
  // The ranges are (0, 1), (2, 3) and so on, so each port number equals its position in the list.
  // The port at offset 8 + 2k must therefore be k, which lets the last check work out the final
  // value from the room alone.
  for (uint16_t i = 0; i < 1100; ++i) ranges.insert(ranges.end(), {uint16_t(2 * i), uint16_t(2 * i + 1)});
  ASSERT_EQ(write(ranges, {}).u32(0), 0u);
  // The largest capacity the word can hold takes the caller's limit out of play, leaving the
  // output room as the only bound.
  Out out = read(0xFFFF);
  EXPECT_EQ(out.u32(0), 1u);
  EXPECT_EQ(out.size(), RECSTORE_UF_OUTPUT_ROOM);
  EXPECT_EQ(out.u16(4), (RECSTORE_UF_OUTPUT_ROOM - 8) / 4);
  EXPECT_EQ(out.u16(RECSTORE_UF_OUTPUT_ROOM - 2), (RECSTORE_UF_OUTPUT_ROOM - 8) / 2 - 1);
}

// A write replaces the old records, so a failure part-way must also bring back the ones it
// removed. The test tries input that ends too early and then failing commits, for a write and for
// a delete, and compares the stored records only at the end.
TEST_F(Ports, AFailedWriteOrDeleteKeepsThePortRecords) {
  write({1, 2}, {3});
  auto before = stored();
  Bytes cut(16);
  cut.u32(0, 1).u16(4, 7).u8(6, 1).u16(8, 4);  // four ranges announced, none sent
  EXPECT_EQ(call(RECSTORE_UF_APPLICATION_PORTS, cut).u32(0), UF19_ROLLED_BACK);
  make_commits_fail();
  EXPECT_EQ(write({5, 6}, {}).u32(0), UF19_ROLLED_BACK);
  EXPECT_EQ(call(RECSTORE_UF_APPLICATION_PORTS, Bytes(8).u32(0, 3).u16(4, 7).u8(6, 1)).u32(0), UF19_ROLLED_BACK);
  EXPECT_EQ(stored(), before);
}

// --- 20 --------------------------------------------------------------------------------------------

TEST_F(UserFunctionTest, TerminationWithItsInterfaceChannelAndDialInAccess) {
  // All terminations here share RAHMENNR 1 and EINBAUPLATZ 2, so the interface id alone tells them
  // apart in the three-byte request. The subtype decides how much must hang on the termination: 2
  // is answered without channel or dial-in access, while 3 needs them.
  auto termination = [&](uint32_t id, uint8_t iface, uint8_t subtype) {
    Bytes b;
    b.u32(DBX__A35401_ID_OFFSET, id)
        .u8(DBX__A35401_RAHMENNR_OFFSET, 1)
        .u8(DBX__A35401_EINBAUPLATZ_OFFSET, 2)
        .u8(DBX__A35401_INTERFACE_ID_OFFSET, iface)
        .u8(DBX__A35401_UNTERTYP_OFFSET, subtype)
        .str(DBX__A35401_ICT_RNR_OFFSET, "7");
    return add(DBX__R35401_L12_TERMINIERUNG, b);
  };
  Address ip = add(DBX__R35501_IP_INTERFACE, Bytes().u32(DBX__A35501_ID_OFFSET, 1));
  Address qos = add(DBX__R35801_QOS_PH_IF_DATA, Bytes().u32(DBX__A35801_ID_OFFSET, 1));
  connect(qos, DBX__S35801_QOS_PH_TO_IP_IF, ip);
  Address plain = termination(1, 1, 2);
  connect(ip, DBX__S35501_IP_IF_TO_L12, plain);
  Out out = call(RECSTORE_UF_L12_TERMINATION, Bytes(3).u8(0, 1).u8(1, 2).u8(2, 1));
  ASSERT_EQ(out.size(), UF20_SIZE);
  EXPECT_EQ(out.u32(UF20_STATUS), 0u);
  EXPECT_EQ(out.bytes(UF20_L12, DBX__R35401_L12_TERMINIERUNG_SIZE), image(plain));
  EXPECT_EQ(out.bytes(UF20_IP_IF, DBX__R35501_IP_INTERFACE_SIZE), image(ip));
  EXPECT_EQ(out.bytes(UF20_QOS, DBX__R35801_QOS_PH_IF_DATA_SIZE), image(qos));
  // Nothing beyond the interface data applies to this termination, so the answer from the channel
  // part up to the status must be all zeros.
  EXPECT_EQ(out.bytes(UF20_HDLC, UF20_STATUS - UF20_HDLC), std::vector<uint8_t>(UF20_STATUS - UF20_HDLC, 0));

  // The same request is repeated while the missing records are added one at a time. Status 4 turns
  // into 5 once the channel is connected, into 12 once the access is, and into 0 only when the
  // terminal and its key exist, so the order of these steps matters.
  Address dial = termination(2, 2, 3);
  connect(ip, DBX__S35501_IP_IF_TO_L12, dial);
  Bytes in = Bytes(3).u8(0, 1).u8(1, 2).u8(2, 2);
  EXPECT_EQ(call(RECSTORE_UF_L12_TERMINATION, in).u32(UF20_STATUS), 4u);
  Address channel = add(DBX__R36201_ROUTER_HDLC_CHANNEL, Bytes().u32(DBX__A36201_ID_OFFSET, 1));
  connect(dial, DBX__S35401_L12_TO_HDLC_CH, channel);
  EXPECT_EQ(call(RECSTORE_UF_L12_TERMINATION, in).u32(UF20_STATUS), 5u);
  Address access = add(DBX__R35601_WAHLZUGANG, Bytes().u32(DBX__A35601_ID_OFFSET, 1));
  connect(access, DBX__S35602_WAHLZ_TO_L12_CT, dial);
  EXPECT_EQ(call(RECSTORE_UF_L12_TERMINATION, in).u32(UF20_STATUS), 12u);
  Address terminal = add_terminal(7, 3, 4, 5, 0);
  Address key = add_key(1, 3, 4, 5, 0, 6);
  connect(terminal, DBX__S04001_ENDG_TO_TASTE, key);
  out = call(RECSTORE_UF_L12_TERMINATION, in);
  EXPECT_EQ(out.u32(UF20_STATUS), 0u);
  EXPECT_EQ(out.bytes(UF20_HDLC, DBX__R36201_ROUTER_HDLC_CHANNEL_SIZE), image(channel));
  EXPECT_EQ(out.bytes(UF20_WAHLZ, DBX__R35601_WAHLZUGANG_SIZE), image(access));
  // The five bytes are the position given to add_key, which starts with the terminal's own 3, 4,
  // 5, 0 and ends with the key's 6.
  EXPECT_EQ(out.bytes(UF20_KEY_POS, 5), (std::vector<uint8_t>{3, 4, 5, 0, 6}));

  EXPECT_EQ(call(RECSTORE_UF_L12_TERMINATION, Bytes(3).u8(0, 9)).u32(UF20_STATUS), 1u);
  // This termination exists but is connected to no IP interface, which gives status 2, as opposed
  // to status 1 for a position where there is no termination.
  termination(3, 3, 2);
  EXPECT_EQ(call(RECSTORE_UF_L12_TERMINATION, Bytes(3).u8(0, 1).u8(1, 2).u8(2, 3)).u32(UF20_STATUS), 2u);
}

}  // namespace
}  // namespace uf_test
