// Read and scan operations of the operation-list interpreter.
#include "oplist_fixture.h"

namespace oplist_test {
namespace {

Bytes fspec(int field, uint16_t length) { return Bytes().u32(field).u16(length).u16(0); }
Bytes action(uint32_t kind, uint16_t n) { return Bytes().u32(kind).u16(n).u16(0); }

// Op 13: key-order list of boards answering BOARD_NR (fspec + 2 bytes per record), or, with
// `image` bytes, each board's image in that many bytes.
std::vector<uint8_t> board_list(uint32_t mode, uint16_t max, const std::vector<uint8_t>& key = {},
                                uint16_t image = 0) {
  Entry e(RECSTORE_OP_KEY_ORDER_LIST, 44);
  e.h32(16, BOARD_NR).h16(20, 2).h32(24, mode).h16(42, max);
  Bytes body;
  body.raw(key);
  if (image)
    body.raw(action(2, image).b);
  else
    body.raw(action(1, 1).b).raw(fspec(BOARD_NR, 2).b);
  body.u16(0);
  return e.body(body).done();
}

// Values of a 2-byte field read as the one field of kind-1 records that start at `offset`,
// `stride` bytes apart.
std::vector<uint16_t> numbers(const Answer& a, size_t offset, size_t stride) {
  std::vector<uint16_t> out;
  for (size_t at = offset; at + 10 <= a.b.size() && out.size() < a.count(); at += stride) out.push_back(a.u16(at + 8));
  return out;
}

TEST_F(OplistTest, ReadAnswersRecordOwnersAndMembers) {
  netdb::Address board = add_board(1, 4, "b1");
  netdb::Address port = add_port(1, 2, 99);
  connect(board, BOARD_PORT, port);
  netdb::Address team = add_team(7);
  std::vector<netdb::Address> links;
  for (uint16_t p : {11, 12, 13}) {
    links.push_back(add_link(p));
    connect(port, PORT_LINK, links.back());
  }
  connect(team, TEAM_LINK, links[0]);
  connect(team, TEAM_LINK, links[2]);  // link 12 has no team: it is left out

  Entry e(RECSTORE_OP_READ, 44);
  e.h32(16, PORT_REA).h16(20, 4);
  Bytes body;
  body.raw(rea(1, 2)).raw(action(1, 1).b).raw(fspec(PORT_INFO, 4).b);
  body.u16(2);
  body.u32(BOARD_PORT).u32(0).raw(action(2, BOARD_SIZE).b);
  body.u32(TEAM_PORT).u32(0).raw(action(1, 1).b).raw(fspec(TEAM_NR, 2).b);
  body.u16(1).u32(TEAM_LINK).u32(PORT_LINK).u32(0).raw(action(1, 1).b).raw(action(1, 1).b);
  body.raw(fspec(LINK_PRIO, 2).b).raw(fspec(TEAM_NR, 2).b);
  Answer a = framed(e.body(body).done());
  ASSERT_EQ(a.result(), DBV_OK);

  size_t at = 44;
  EXPECT_EQ(a.u32(at), 1u);  // action echo
  at += 8;
  EXPECT_EQ(a.u32(at), uint32_t(PORT_INFO));
  EXPECT_EQ(a.u32(at + 8), 99u);
  at += 12;
  EXPECT_EQ(a.u16(at), 2u);  // owner steps
  at += 2;
  EXPECT_EQ(a.u32(at), uint32_t(BOARD_PORT));
  EXPECT_EQ(a.u16(at + 4), 1u);  // found
  at += 16;
  EXPECT_EQ(a.u16(at), 1u);  // board image: nr
  EXPECT_EQ(a.u16(at + 22), 4u);
  at += BOARD_SIZE;
  EXPECT_EQ(a.u32(at), uint32_t(TEAM_PORT));
  EXPECT_EQ(a.u16(at + 4), 0u);  // not found: echo only, no data
  at += 16;
  EXPECT_EQ(a.u16(at), 1u);  // member steps
  at += 2;
  EXPECT_EQ(a.u32(at + 4), uint32_t(PORT_LINK));
  EXPECT_EQ(a.u16(at + 8), 2u);  // members returned
  at += 28;
  EXPECT_EQ(a.u16(at + 8), 11u);
  EXPECT_EQ(a.u16(at + 18), 7u);
  EXPECT_EQ(a.u16(at + 28), 13u);
  EXPECT_EQ(a.u16(at + 38), 7u);
  EXPECT_EQ(a.length(), at + 40);

  Entry missing(RECSTORE_OP_READ, 44);
  missing.h32(16, PORT_REA).h16(20, 4).body(Bytes().raw(rea(9, 9)).raw(action(3, 0).b).u16(0).u16(0));
  Answer m = framed(missing.done());
  EXPECT_EQ(m.result(), DBV_NOT_FOUND);
  EXPECT_EQ(m.length(), 44u);
}

TEST_F(OplistTest, AnswersAreCutAt50000Bytes) {
  // 120 links of 502 bytes under one team, all with the same priority.
  netdb::Address team = add_team(7);
  ASSERT_EQ(task_->begin_transaction(), 0);
  for (int i = 0; i < 120; ++i) connect(team, TEAM_LINK, add_link(5, char('a' + i % 26)));
  ASSERT_EQ(task_->commit_transaction(), 0);

  // Op 7 member step: header 44, echo 8, owner count 2, member count 2, step 12, echo 8 = 76;
  // 99 images of 502 bytes fit into the remaining 49,924.
  Entry read(RECSTORE_OP_READ, 44);
  read.h32(16, TEAM_NR).h16(20, 2);
  read.body(Bytes().raw(key16(7)).raw(action(3, 0).b).u16(0).u16(1).u32(0).u32(TEAM_LINK).u32(0).raw(action(2, LINK_SIZE).b));
  Answer r = framed(read.done());
  ASSERT_EQ(r.result(), DBV_OK);
  EXPECT_EQ(r.u16(44 + 8 + 2 + 2 + 8), 99u);
  EXPECT_EQ(r.length(), 76u + 99 * LINK_SIZE);
  // A read's answer starts small and grows on the way: every member image arrives whole.
  for (size_t i = 0; i < 99; ++i) {
    size_t at = 76 + i * LINK_SIZE;
    uint8_t fill = r.b[at + 2];
    EXPECT_EQ(r.u16(at), 5u) << i;
    EXPECT_TRUE(fill >= 'a' && fill <= 'z') << i;
    EXPECT_EQ(r.b[at + LINK_SIZE - 1], fill) << i;
  }

  // Op 13 keeps 54 bytes of head, op 12 52 and the 50-byte scratch end: 99 records each.
  Entry list(RECSTORE_OP_KEY_ORDER_LIST, 44);
  list.h32(16, LINK_PRIO).h16(20, 2).h32(24, 0).h16(42, 500).body(Bytes().raw(action(2, LINK_SIZE).b).u16(0));
  Answer l = framed(list.done());
  ASSERT_EQ(l.result(), DBV_OK);
  EXPECT_EQ(l.count(), 99u);
  EXPECT_EQ(l.length(), 54u + 99 * LINK_SIZE);

  Entry equal(RECSTORE_OP_EQUAL_KEYS, 44);
  equal.h32(16, LINK_PRIO).h16(20, 2).h32(24, 1).body(Bytes().raw(key16(5)).raw(action(2, LINK_SIZE).b));
  Answer q = framed(equal.done());
  ASSERT_EQ(q.result(), DBV_OK);
  EXPECT_EQ(q.count(), 99u);
  EXPECT_EQ(q.length(), 52u + 99 * LINK_SIZE);
  EXPECT_LE(q.length() + RECSTORE_ANSWER_SCRATCH, RECSTORE_ANSWER_LARGE);
}

TEST_F(OplistTest, KeyOrderListModes) {
  for (uint16_t nr : {30, 10, 40, 20}) add_board(nr);
  struct Case {
    const char* what;
    uint32_t mode;
    uint16_t max;
    std::vector<uint8_t> key;
    uint32_t result;
    std::vector<uint16_t> expected;
  } cases[] = {
      {"first upward", 0, 10, {}, DBV_OK, {10, 20, 30, 40}},
      {"maximum count", 0, 2, {}, DBV_OK, {10, 20}},
      {"maximum count 0", 0, 0, {}, DBV_OK, {}},
      {"after an existing key", 1, 10, key16(20), DBV_OK, {30, 40}},
      {"after a missing key", 1, 10, key16(25), DBV_OK, {30, 40}},
      {"after the last key", 1, 10, key16(40), DBV_NOT_FOUND, {}},
      {"after a key beyond the last", 1, 10, key16(45), DBV_NOT_FOUND, {}},
      {"last downward", 2, 10, {}, DBV_OK, {40, 30, 20, 10}},
      {"before an existing key", 3, 10, key16(30), DBV_OK, {20, 10}},
      {"before a missing key", 3, 1, key16(35), DBV_OK, {30}},
      {"before the first key", 3, 10, key16(10), DBV_NOT_FOUND, {}},
      {"before a key below the first", 3, 10, key16(5), DBV_NOT_FOUND, {}},
  };
  for (const Case& c : cases) {
    Answer a = framed(board_list(c.mode, c.max, c.key));
    EXPECT_EQ(a.result(), c.result) << c.what;
    EXPECT_EQ(a.count(), c.expected.size()) << c.what;
    EXPECT_EQ(numbers(a, 54, 10), c.expected) << c.what;
    EXPECT_EQ(a.length(), c.result == DBV_OK ? 54 + 10 * c.expected.size() : 44u) << c.what;
    // Whole images take the same records: in their own length, cut short, or zero-padded.
    for (uint16_t n : {uint16_t(BOARD_SIZE), uint16_t(2), uint16_t(BOARD_SIZE + 6)}) {
      Answer w = framed(board_list(c.mode, c.max, c.key, n));
      EXPECT_EQ(w.result(), c.result) << c.what << " " << n;
      ASSERT_EQ(w.count(), c.expected.size()) << c.what << " " << n;
      ASSERT_EQ(w.length(), c.result == DBV_OK ? 54 + n * c.expected.size() : 44u) << c.what << " " << n;
      for (size_t i = 0; i < c.expected.size(); ++i) {
        const size_t at = 54 + i * n;
        EXPECT_EQ(w.u16(at), c.expected[i]) << c.what << " " << n;
        if (n > BOARD_SIZE) {
          const auto pad = w.b.begin() + static_cast<long>(at + BOARD_SIZE);
          EXPECT_EQ(std::vector<uint8_t>(pad, pad + (n - BOARD_SIZE)), std::vector<uint8_t>(n - BOARD_SIZE, 0)) << c.what;
        }
      }
    }
  }
  Answer bad = framed(board_list(4, 10));
  EXPECT_EQ(bad.result(), DBV_ERROR);
  EXPECT_EQ(bad.detail(), 1000u);
  EXPECT_EQ(bad.length(), 44u);
}

TEST_F(OplistTest, KeyOrderListAnswersOwnerStepsPerRecord) {
  netdb::Address board = add_board(1, 0, "one");
  netdb::Address with_owner = add_port(1, 1);
  connect(board, BOARD_PORT, with_owner);
  add_port(2, 1);  // no board
  Entry e(RECSTORE_OP_KEY_ORDER_LIST, 44);
  e.h32(16, PORT_REA).h16(20, 4).h32(24, 0).h16(42, 10);
  e.body(Bytes().raw(action(2, PORT_SIZE).b).u16(1).u32(BOARD_PORT).u32(0).raw(action(1, 1).b).raw(fspec(BOARD_NR, 2).b));
  Answer a = framed(e.done());
  ASSERT_EQ(a.result(), DBV_OK);
  EXPECT_EQ(a.count(), 2u);
  EXPECT_EQ(a.u16(52), 1u);  // owner-step count
  size_t at = 54;
  EXPECT_EQ(a.u16(at), 1u);  // port (1, 1)
  at += PORT_SIZE;
  EXPECT_EQ(a.u16(at + 4), 1u);  // found
  at += 16;
  EXPECT_EQ(a.u16(at + 8), 1u);  // board nr
  at += 10;
  EXPECT_EQ(a.u16(at), 2u);  // port (2, 1)
  at += PORT_SIZE;
  EXPECT_EQ(a.u16(at + 4), 0u);
  at += 16;
  EXPECT_EQ(a.length(), at);
}

TEST_F(OplistTest, KeyRangeEqualKeysAndFilteredMembers) {
  for (uint16_t nr : {10, 20, 30, 40}) add_board(nr, nr == 40 ? 6 : 5);
  auto range = [&](uint16_t lower, uint16_t upper, uint32_t take_all) {
    Entry e(RECSTORE_OP_KEY_RANGE, 44);
    e.h32(16, BOARD_NR).h16(20, 2).h32(24, take_all);
    return framed(e.body(Bytes().raw(key16(lower)).raw(key16(upper)).raw(action(1, 1).b).raw(fspec(BOARD_NR, 2).b)).done());
  };
  EXPECT_EQ(numbers(range(15, 30, 1), 52, 10), (std::vector<uint16_t>{20, 30}));
  EXPECT_EQ(numbers(range(10, 40, 0), 52, 10), (std::vector<uint16_t>{10}));
  for (auto [lower, upper] : {std::pair<uint16_t, uint16_t>{41, 50}, {21, 29}}) {
    Answer empty = range(lower, upper, 1);
    EXPECT_EQ(empty.result(), DBV_OK);
    EXPECT_EQ(empty.count(), 0u);
    EXPECT_EQ(empty.length(), 52u);
  }

  auto equal = [&](uint16_t kind, uint32_t take_all) {
    Entry e(RECSTORE_OP_EQUAL_KEYS, 44);
    e.h32(16, BOARD_KIND).h16(20, 2).h32(24, take_all);
    return framed(e.body(Bytes().raw(key16(kind)).raw(action(1, 1).b).raw(fspec(BOARD_NR, 2).b)).done());
  };
  EXPECT_EQ(numbers(equal(5, 1), 52, 10), (std::vector<uint16_t>{10, 20, 30}));
  EXPECT_EQ(numbers(equal(6, 1), 52, 10), (std::vector<uint16_t>{40}));
  EXPECT_EQ(equal(5, 0).count(), 1u);
  Answer none = equal(7, 1);
  EXPECT_EQ(none.result(), DBV_NOT_FOUND);
  EXPECT_EQ(none.length(), 44u);
  EXPECT_EQ(none.count(), 0u);

  netdb::Address board = 0;
  task_->key_find(BOARD_NR, key16(10).data());
  task_->current_address(&board);
  for (auto [port, info] : {std::pair<uint16_t, uint32_t>{1, 3}, {2, 4}, {3, 3}}) connect(board, BOARD_PORT, add_port(10, port, info));
  auto filtered = [&](uint32_t value, uint32_t take_all) {
    Entry e(RECSTORE_OP_FILTERED_MEMBERS, 44);
    e.h32(16, BOARD_NR).h16(20, 2).h32(24, take_all).h32(32, BOARD_PORT).h32(36, PORT_INFO).h16(40, 4);
    Bytes b;
    b.raw(key16(10)).u32(value).raw(action(1, 1).b).raw(fspec(PORT_PORT, 2).b);
    return framed(e.body(b).done());
  };
  EXPECT_EQ(numbers(filtered(3, 1), 52, 10), (std::vector<uint16_t>{1, 3}));
  EXPECT_EQ(numbers(filtered(3, 0), 52, 10), (std::vector<uint16_t>{1}));
  EXPECT_EQ(filtered(9, 1).count(), 0u);

  // A bad action kind is answered once a record qualifies.
  Entry bad(RECSTORE_OP_KEY_RANGE, 44);
  bad.h32(16, BOARD_NR).h16(20, 2).h32(24, 1).body(Bytes().raw(key16(10)).raw(key16(20)).raw(action(9, 0).b));
  Answer b = framed(bad.done());
  EXPECT_EQ(b.result(), DBV_ERROR);
  EXPECT_EQ(b.detail(), 1031u);
  EXPECT_EQ(b.count(), 0u);
}

// A lookup that fails answers the request's header alone: its length 44, the result and detail of
// the failure, the rest echoed (and a count of 0 but for op 7), whether the key is missing, its
// field unknown, a step after the lookup fails, or the entry is cut before its key is looked up.
TEST_F(OplistTest, FailedLookupsAnswerTheHeaderAlone) {
  netdb::Address board = add_board(10, 5, "b1");
  connect(board, BOARD_PORT, add_port(10, 1, 3));
  auto read_port = [](uint32_t field, uint16_t board_nr, uint32_t kind) {
    Entry e(RECSTORE_OP_READ, 44);
    e.h32(16, field).h16(20, 4).h16(28, 0x5A5A).h32(36, 0xA5A5A5A5);
    return e.body(Bytes().raw(rea(board_nr, 1)).raw(action(kind, 0).b).u16(0).u16(0)).done();
  };
  auto equal = [](uint16_t kind) {
    Entry e(RECSTORE_OP_EQUAL_KEYS, 44);
    e.h32(16, BOARD_KIND).h16(20, 2).h32(24, 1).h16(28, 0x5A5A).h32(36, 0xA5A5A5A5);
    return e.body(Bytes().raw(key16(kind)).raw(action(1, 1).b).raw(fspec(BOARD_NR, 2).b)).done();
  };
  auto filtered = [](uint16_t board_nr) {
    Entry e(RECSTORE_OP_FILTERED_MEMBERS, 44);
    e.h32(16, BOARD_NR).h16(20, 2).h32(24, 1).h16(28, 0x5A5A).h32(32, BOARD_PORT).h32(36, PORT_INFO).h16(40, 4);
    return e.body(Bytes().raw(key16(board_nr)).u32(3).raw(action(1, 1).b).raw(fspec(PORT_PORT, 2).b)).done();
  };
  Entry cut(RECSTORE_OP_READ, 44);  // one field asked for, its descriptor missing
  cut.h32(16, PORT_REA).h16(20, 4).h16(28, 0x5A5A).body(Bytes().raw(rea(9, 1)).raw(action(1, 1).b));

  const struct {
    const char* name;
    std::vector<uint8_t> entry;
    uint32_t result;
    uint16_t detail;
  } cases[] = {
      {"read of a missing key", read_port(PORT_REA, 9, 3), DBV_NOT_FOUND, 0},
      {"read by an unknown field", read_port(999, 10, 3), DBV_ERROR, 2000 + netdb::S_INVFIELD},
      {"read failing after the lookup", read_port(PORT_REA, 10, 9), DBV_ERROR, 1028},
      {"read cut before its lookup", cut.done(), DBV_ERROR, 900},
      {"equal keys of a missing key", equal(7), DBV_NOT_FOUND, 0},
      {"filtered members of a missing owner", filtered(9), DBV_NOT_FOUND, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> expected(c.entry.begin(), c.entry.begin() + 44);
    platform::put_u16(expected.data(), 4, 44);
    platform::put_u32(expected.data(), 8, c.result);
    platform::put_u16(expected.data(), 12, c.detail);
    if (platform::get_u32(expected.data(), 0) != RECSTORE_OP_READ) platform::put_u16(expected.data(), 28, 0);
    EXPECT_EQ(framed(c.entry).b, expected);
    dbv_client_t client = direct_client();
    EXPECT_EQ(direct(c.entry, client).b, expected);
  }
}

// The whole answer message of framed command 10 sent as a request message (`message` set) or
// through the entry point that takes the client block and entry as they are.
std::vector<uint8_t> whole_answer(const std::vector<uint8_t>& entry, bool message) {
  dbv_client_t c{};
  c.database_number = 1;
  c.state_write = 1;
  uint8_t* a = nullptr;
  if (message) {
    auto* m = static_cast<uint8_t*>(std::malloc(RECSTORE_MESSAGE_HEAD + entry.size()));
    platform::put_u32(m, 0, RECSTORE_CMD_OPLIST);
    std::memcpy(m + 4, &c, sizeof c);
    std::memcpy(m + RECSTORE_MESSAGE_HEAD, entry.data(), entry.size());
    a = static_cast<uint8_t*>(recstore__win32_interface(m));
  } else {
    a = static_cast<uint8_t*>(
        recstore__framed_request(RECSTORE_CMD_OPLIST, &c, entry.data(), static_cast<uint32_t>(entry.size())));
  }
  if (!a) return {};
  const size_t length = platform::get_u16(a, RECSTORE_MESSAGE_HEAD + 4);
  std::vector<uint8_t> whole(a, a + RECSTORE_MESSAGE_HEAD + std::max<size_t>(length, 20) + RECSTORE_ANSWER_SLACK);
  std::free(a);
  return whole;
}

// Without the request message the engine answers byte for byte what it answers to the message:
// reads found and not found, a scan, a failed write, an unknown and a malformed entry.
TEST_F(OplistTest, RequestWithoutMessageAnswersAsTheMessage) {
  netdb::Address board = add_board(1, 4, "b1");
  netdb::Address port = add_port(1, 2, 99);
  connect(board, BOARD_PORT, port);
  add_board(2, 5, "b2");

  auto read_port = [](uint16_t board_nr, uint16_t port_nr) {
    Entry e(RECSTORE_OP_READ, 44);
    e.h32(16, PORT_REA).h16(20, 4);
    Bytes body;
    body.raw(rea(board_nr, port_nr)).raw(action(2, PORT_SIZE).b).u16(1);
    body.u32(BOARD_PORT).u32(0).raw(action(2, BOARD_SIZE).b).u16(0);
    return e.body(body).done();
  };
  Entry create(RECSTORE_OP_CREATE, 52);  // of a record type the database does not have
  create.h32(8, DBV_ERROR).h32(28, 999).h16(32, PORT_SIZE);
  create.body(Bytes().zeros(PORT_SIZE).u16(0));
  Entry unknown(99, 20);
  std::vector<uint8_t> short_entry = read_port(1, 2);
  platform::put_u16(short_entry.data(), 4, 30);  // shorter than its header

  const struct {
    const char* name;
    std::vector<uint8_t> entry;
    bool ok;
  } cases[] = {
      {"read", read_port(1, 2), true},
      {"not found", read_port(9, 9), false},
      {"scan", board_list(0, 10), true},
      {"failed write", create.done(), false},
      {"unknown op", unknown.done(), false},
      {"malformed", short_entry, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> by_message = whole_answer(c.entry, true);
    ASSERT_FALSE(by_message.empty());
    EXPECT_EQ(platform::get_u32(by_message.data(), RECSTORE_MESSAGE_HEAD + 8) == DBV_OK, c.ok);
    EXPECT_EQ(whole_answer(c.entry, false), by_message);
  }
  // An entry longer than what is handed over is not read past its end: no answer.
  std::vector<uint8_t> cut = read_port(1, 2);
  EXPECT_EQ(recstore__framed_request(RECSTORE_CMD_OPLIST, nullptr, cut.data(), 10), nullptr);
  dbv_client_t c{};
  c.database_number = 1;
  EXPECT_EQ(recstore__framed_request(RECSTORE_CMD_OPLIST, &c, cut.data(), static_cast<uint32_t>(cut.size() - 1)),
            nullptr);
}

}  // namespace
}  // namespace oplist_test
