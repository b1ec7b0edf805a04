// Mutated operation lists: every entry the interpreter is given, however damaged, gets a
// well-formed answer or none, never a read outside the request, and a write that does not answer
// 0 leaves the database exactly as it was.
#include <random>

#include "oplist_fixture.h"

namespace oplist_test {
namespace {

constexpr uint32_t kActionRecord = RECSTORE_ACTION_RECORD;

// One valid entry of every op the views send, on the fixture's database.
std::vector<std::vector<uint8_t>> valid_entries() {
  std::vector<uint8_t> board(BOARD_SIZE, 0);
  board[0] = 9;
  std::vector<uint8_t> port(PORT_SIZE, 0);
  port[0] = 1;
  port[2] = 7;
  std::vector<std::vector<uint8_t>> all;
  // Create a board, and a port connected to board 1.
  all.push_back(Entry(6, 52).h32(28, BOARD).h16(32, BOARD_SIZE).body(Bytes().raw(board).u16(0)).done());
  all.push_back(Entry(6, 52).h32(16, 1).h32(28, PORT).h16(32, PORT_SIZE)
                    .body(Bytes().raw(port).u16(1).u32(BOARD_PORT).u32(BOARD_NR).u16(2).u16(0).raw(key16(1)))
                    .done());
  // Read board 1 with its ports.
  all.push_back(Entry(7, 44).h32(16, BOARD_NR).h16(20, 2)
                    .body(Bytes().raw(key16(1)).u32(kActionRecord).u16(BOARD_SIZE).u16(0).u16(0).u16(1)
                              .u32(0).u32(BOARD_PORT).u16(0).u16(0).u32(kActionRecord).u16(PORT_SIZE).u16(0))
                    .done());
  // Update board 2's kind field.
  all.push_back(Entry(8, 28).h32(20, BOARD_NR).h16(24, 2)
                    .body(Bytes().raw(key16(2)).u32(RECSTORE_ACTION_FIELDS).u16(1).u16(0).u32(BOARD_KIND).u16(2)
                              .u16(0).u16(5).u16(0).u16(0))
                    .done());
  // Delete board 1 unless it owns ports; delete board 2 with its ports.
  all.push_back(Entry(9, 28).h32(20, BOARD_NR).h16(24, 2).h8(27, 1)
                    .body(Bytes().raw(key16(1)).u32(BOARD_PORT).u32(kActionRecord).u16(BOARD_SIZE).u16(0).u16(0)
                              .u16(0))
                    .done());
  all.push_back(Entry(9, 28).h32(16, 1).h32(20, BOARD_NR).h16(24, 2)
                    .body(Bytes().raw(key16(2)).u32(kActionRecord).u16(BOARD_SIZE).u16(0).u16(0).u16(1)
                              .u32(BOARD_PORT).u32(0).u16(0).u8(0).u8(0).u32(kActionRecord).u16(PORT_SIZE).u16(0))
                    .done());
  // Disconnect port (1, 1) from its board.
  all.push_back(Entry(10, 28).h32(20, PORT_REA).h16(24, 4)
                    .body(Bytes().raw(rea(1, 1)).u16(1).u32(BOARD_PORT).zeros(8).u16(0))
                    .done());
  // Key range, key-order list, equal keys and filtered members.
  all.push_back(Entry(11, 44).h32(16, BOARD_NR).h16(20, 2).h32(24, 1)
                    .body(Bytes().raw(key16(0)).raw(key16(100)).u32(kActionRecord).u16(BOARD_SIZE).u16(0))
                    .done());
  all.push_back(Entry(13, 44).h32(16, BOARD_NR).h16(20, 2).h32(24, 0).h16(42, 10)
                    .body(Bytes().u32(RECSTORE_ACTION_FIELDS).u16(1).u16(0).u32(BOARD_NR).u16(2).u16(0).u16(0))
                    .done());
  all.push_back(Entry(12, 44).h32(16, BOARD_KIND).h16(20, 2).h32(24, 1)
                    .body(Bytes().raw(key16(0)).u32(kActionRecord).u16(BOARD_SIZE).u16(0))
                    .done());
  all.push_back(Entry(14, 44).h32(16, BOARD_NR).h16(20, 2).h32(24, 1).h32(32, BOARD_PORT).h32(36, PORT_INFO)
                    .h16(40, 4)
                    .body(Bytes().raw(key16(1)).u32(0).u32(kActionRecord).u16(PORT_SIZE).u16(0))
                    .done());
  return all;
}

// Damages an entry: random bytes, extreme counts and lengths, cuts and additions; the entry
// length word is fixed up half of the time so that damage behind the header is reached.
std::vector<uint8_t> mutate(std::vector<uint8_t> e, std::mt19937& rng) {
  auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; };
  int steps = 1 + int(pick(4));
  for (int i = 0; i < steps; ++i) {
    switch (pick(5)) {
      case 0:
        if (!e.empty()) e[pick(e.size())] = uint8_t(rng());
        break;
      case 1:
        if (e.size() >= 2) {
          static const uint16_t extremes[] = {0, 1, 0x7FFF, 0x8000, 0xFFFF, 50000, 4096};
          platform::put_u16(e.data(), pick(e.size() - 1), extremes[pick(7)]);
        }
        break;
      case 2:
        e.resize(pick(e.size() + 1));
        break;
      case 3:
        for (size_t n = pick(64); n > 0; --n) e.push_back(uint8_t(rng()));
        break;
      case 4:
        if (e.size() >= 4) platform::put_u32(e.data(), pick(e.size() - 3), uint32_t(rng()));
        break;
    }
  }
  if (e.size() >= 6 && pick(2)) platform::put_u16(e.data(), 4, uint16_t(e.size()));
  return e;
}

class OplistMutation : public OplistTest {
 protected:
  void fill() {
    netdb::Address b1 = add_board(1, 0, "one");
    netdb::Address b2 = add_board(2, 0, "two");
    for (uint16_t p = 1; p <= 3; ++p) connect(b1, BOARD_PORT, add_port(1, p, p * 10));
    for (uint16_t p = 1; p <= 2; ++p) connect(b2, BOARD_PORT, add_port(2, p, p));
    add_team(1, "t");
  }
};

TEST_F(OplistMutation, DamagedEntriesGetWellFormedAnswersAndFailedWritesChangeNothing) {
  fill();
  const auto valid = valid_entries();
  std::mt19937 rng(20261217);
  int answered = 0;
  for (int i = 0; i < 4000; ++i) {
    std::vector<uint8_t> entry = mutate(valid[i % valid.size()], rng);
    uint32_t op = entry.size() >= 4 ? platform::get_u32(entry.data(), 0) : 0;
    bool write = op == 6 || op == 8 || op == 9 || op == 10;
    std::string before = write ? snapshot() : std::string();
    Answer a = (i % 2) ? framed(entry) : [&] {
      dbv_client_t c = direct_client();
      return direct(entry, c);
    }();
    if (a.null) continue;
    ++answered;
    ASSERT_GE(a.b.size(), 16u) << "iteration " << i;
    uint32_t r = a.result();
    EXPECT_TRUE(r <= 6 || r == 13) << "iteration " << i << " result " << r;
    if (write && r != 0) {
      EXPECT_EQ(snapshot(), before) << "iteration " << i << " op " << op << " result " << r;
    }
    // Keep the database populated, so that later entries still find records.
    if (i % 100 == 99) {
      task_->initialize();
      fill();
    }
  }
  EXPECT_GT(answered, 3000);
}

}  // namespace
}  // namespace oplist_test
