// User functions on lines, keys and terminals, called through the views.
#include "uf_fixture.h"

namespace uf_test {
namespace {

// --- 1 ---------------------------------------------------------------------------------------------

class Lines : public UserFunctionTest {
 protected:
  // Trunk group `number` with lines on ports 1.. of channel base + i; `busy` per line.
  Address group_with_lines(uint32_t id, uint8_t number, uint16_t base, std::vector<bool> busy) {
    // The group is created first because each line is connected to it as a member of its set. The
    // order of connection is the order in which the searches below walk the lines.
    Address g = add_trunk_group(id, number);
    for (size_t i = 0; i < busy.size(); ++i) {
      Address l = add_line(id * 100 + uint32_t(i), uint16_t(base + i), busy[i], true, uint8_t(base + i));
      lines_.push_back(l);
      connect(g, DBX__S07001_BUENDEL_TO_LTG, l);
    }
    return g;
  }
  // One request layout serves every rule, and each rule reads its own part: 0, 4 and 10 go by the
  // group, 2 and 6 by the route, 8 and 9 by the port together with the fixed bytes 1 and 2.
  // Arguments that a rule does not need stay 0.
  Out select(uint32_t type, uint8_t group, uint8_t route = 0, uint8_t port = 0) {
    return call(RECSTORE_UF_SELECT_LINE, Bytes(10).u32(0, type).u8(4, group).u8(5, route).u8(6, 1).u8(7, 2).u8(8, port));
  }
  uint16_t channel(const Out& out) { return out.u16(UF1_LINE + DBX__A02401_LTG_KANAL_OFFSET); }
  // Grows over all calls of group_with_lines in a test. After two groups of two lines each, the
  // second group's lines are lines_[2] and lines_[3].
  std::vector<Address> lines_;
};

TEST_F(Lines, WalkStartsAfterTheFirstLineAndEndsWithIt) {
  group_with_lines(1, 5, 1, {false, true, true});
  Out out = select(0, 5);
  ASSERT_EQ(out.size(), UF1_SIZE);
  EXPECT_EQ(out.u32(UF1_STATUS), 0u);
  EXPECT_EQ(channel(out), 1u);  // the second and third were examined first
  EXPECT_EQ(out.u8(UF1_BUENDEL + DBX__A07001_BUENDEL_NR_OFFSET), 5u);

  Bytes busy(1);
  busy.u8(0, 1);
  // write_field changes the current record, so the line has to be made current first.
  ASSERT_EQ(task_->make_current(lines_[0]), 0);
  ASSERT_EQ(task_->write_field(DBX__A02401_VT_BEL_ZUSTAND, busy.b.data()), 0);
  out = select(0, 5);
  EXPECT_EQ(out.u32(UF1_STATUS), 1u);
  EXPECT_EQ(channel(out), 1u);  // the last line examined
  EXPECT_EQ(select(4, 5).u32(UF1_STATUS), 0u);  // occupied lines count with rule 4
  // Status 3 is the answer for a group number that does not exist. Status 2 below comes from the
  // rule alone, since group 5 exists.
  EXPECT_EQ(select(0, 6).u32(UF1_STATUS), 3u);
  EXPECT_EQ(select(11, 5).u32(UF1_STATUS), 2u);
}

TEST_F(Lines, OccupyingALineMovesTheNextSearchOnAndReleasingFreesIt) {
  Address g = group_with_lines(1, 5, 1, {false, false, false});
  Out out = select(8, 0, 0, 2);
  EXPECT_EQ(out.u32(UF1_STATUS), 0u);
  EXPECT_EQ(out.u16(UF1_BUENDEL + DBX__A07001_LETZTE_LTG_OFFSET), 2u);
  EXPECT_EQ(out.u8(UF1_LINE + DBX__A02401_VT_BEL_ZUSTAND_OFFSET), 1u);
  // The stored record is checked besides the answer, because a function could report the new
  // number without writing it. The field is two bytes wide, and the byte at its offset is enough
  // for a value as small as 2.
  EXPECT_EQ(image(g)[DBX__A07001_LETZTE_LTG_OFFSET], 2u);
  EXPECT_EQ(channel(select(0, 5)), 3u);

  EXPECT_EQ(select(9, 0, 0, 2).u32(UF1_STATUS), 0u);
  EXPECT_EQ(image(lines_[1])[DBX__A02401_VT_BEL_ZUSTAND_OFFSET], 0u);
  // No line has port 9, so there is nothing to occupy and the status is 4.
  EXPECT_EQ(select(8, 0, 0, 9).u32(UF1_STATUS), 4u);
}

// Route 1 leads to the full group and names route 2 as its next, whose group has channel 11 free.
// Route 2 names route 1 again, which closes a loop, and route 3 names route 9, which is not there.
TEST_F(Lines, RouteSearchFollowsTheNextRoutes) {
  Address full = group_with_lines(1, 5, 1, {true, true});
  Address free = group_with_lines(2, 6, 10, {true, false});
  Address r1 = add_route(11, 1, 2), r2 = add_route(12, 2, 1), r3 = add_route(13, 3, 9);
  connect(full, DBX__S07007_BUENDEL_TO_LW, r1);
  connect(free, DBX__S07007_BUENDEL_TO_LW, r2);
  connect(full, DBX__S07007_BUENDEL_TO_LW, r3);
  Out out = select(2, 0, 1);
  EXPECT_EQ(out.u32(UF1_STATUS), 0u);
  EXPECT_EQ(out.u8(UF1_BUENDEL + DBX__A07001_BUENDEL_NR_OFFSET), 6u);
  EXPECT_EQ(channel(out), 11u);
  EXPECT_EQ(select(2, 0, 3).u32(UF1_STATUS), 5u);  // the next route does not exist

  // A loop of routes without a usable line ends.
  Bytes busy(1);
  busy.u8(0, 1);
  // lines_[3] is channel 11, the only free line of both groups. With it occupied, the search goes
  // from route 1 to route 2 and back to route 1, and must stop there with status 1.
  ASSERT_EQ(task_->make_current(lines_[3]), 0);
  ASSERT_EQ(task_->write_field(DBX__A02401_VT_BEL_ZUSTAND, busy.b.data()), 0);
  EXPECT_EQ(select(2, 0, 1).u32(UF1_STATUS), 1u);
  EXPECT_EQ(select(6, 0, 1).u32(UF1_STATUS), 0u);  // second search counts occupied lines
}

// Group 7 has no free line, so the search turns to its own route 4. That leads back to the same
// full group, and only the next route, 5, reaches group 8 with its free line.
TEST_F(Lines, Type10FallsBackToTheRoutesOfTheTrunkGroup) {
  Address busy = group_with_lines(1, 7, 1, {true});
  Address free = group_with_lines(2, 8, 10, {false});
  Address own = add_route(11, 4, 5), next = add_route(12, 5, 0);
  connect(busy, DBX__S07007_BUENDEL_TO_LW, own);
  connect(free, DBX__S07007_BUENDEL_TO_LW, next);
  Out out = select(10, 7);
  EXPECT_EQ(out.u32(UF1_STATUS), 0u);
  EXPECT_EQ(out.u8(UF1_BUENDEL + DBX__A07001_BUENDEL_NR_OFFSET), 8u);
  EXPECT_EQ(select(10, 9).u32(UF1_STATUS), 3u);
}

// --- 12 --------------------------------------------------------------------------------------------

class KeyProgram : public UserFunctionTest {
 protected:
  // The base set-up has to run first, since the key is created in the database it opens. The
  // numbers after the id, 1, 2, 3, 0 and 4, are the ones the requests below send in bytes 4 to 8.
  void SetUp() override {
    UserFunctionTest::SetUp();
    key_ = add_function_key(1, 1, 2, 3, 0, 4);
  }
  // Sends a program whose bytes run through the alphabet, so that a byte shows its position: byte
  // 44 is 'a' + 18, an 's'. The program begins at byte 16, behind the fixed part of the request,
  // and `length` is both announced and really sent.
  Out store(uint8_t length, uint8_t type = 7) {
    Bytes in(16);
    in.u32(0, 0).u8(4, 1).u8(5, 2).u8(6, 3).u8(7, 0).u8(8, 4).u8(9, type).u8(10, length);
    for (uint8_t i = 0; i < length; ++i) in.u8(16 + i, uint8_t('a' + i % 26));
    return call(RECSTORE_UF_KEY_PROGRAM, in);
  }
  // The capacity covers the whole answer, including the 8 bytes in front of the program.
  Out read(uint16_t capacity) {
    return call(RECSTORE_UF_KEY_PROGRAM, Bytes(14).u32(0, 1).u8(4, 1).u8(5, 2).u8(6, 3).u8(8, 4).u16(12, capacity));
  }
  Out erase() { return call(RECSTORE_UF_KEY_PROGRAM, Bytes(9).u32(0, 2).u8(4, 1).u8(5, 2).u8(6, 3).u8(8, 4)); }
  // Takes the pieces in the order of the key's set, which the tests rely on when they expect p[0]
  // to have number 1. Images are copied, so an earlier result can be compared after later calls.
  std::vector<std::vector<uint8_t>> pieces() {
    std::vector<std::vector<uint8_t>> v;
    for (Address p : members(key_, DBX__S04401_F_TASTE_TO_PROGR)) v.push_back(image(p));
    return v;
  }
  Address key_ = 0;
};

// A piece holds 20 bytes of program, so 45 bytes become 20, 20 and 5. Byte 44 is therefore the
// fifth of the third piece, at index 4, and the filling starts at index 5.
TEST_F(KeyProgram, StoreCutsIntoPiecesAndReadRespectsTheCapacity) {
  Out out = store(45);
  EXPECT_EQ(out.u32(0), 0u);
  EXPECT_EQ(out.u16(4), 45u);
  auto p = pieces();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0][DBX__A04301_NUMMER_OFFSET], 1u);
  EXPECT_EQ(p[2][DBX__A04301_NUMMER_OFFSET], 3u);
  EXPECT_EQ(p[2][4], 'a' + 44 % 26);
  EXPECT_EQ(p[2][5], 0u);  // the last piece is zero-filled
  EXPECT_EQ(image(key_)[DBX__A04401_PROG_LAENGE_OFFSET], 45u);
  EXPECT_EQ(image(key_)[DBX__A04401_PROG_TYP_OFFSET], 7u);

  // Of 30 bytes the head takes 8, which leaves room for 22 bytes of program. The other 23 are
  // reported as outstanding, and status 1 marks the answer as cut short.
  out = read(30);
  EXPECT_EQ(out.u32(0), 1u);
  EXPECT_EQ(out.u16(4), 22u);
  EXPECT_EQ(out.u16(6), 23u);
  ASSERT_EQ(out.size(), 8u + 22u);
  EXPECT_EQ(out.u8(8 + 21), 'a' + 21);
  out = read(1000);
  EXPECT_EQ(out.u32(0), 0u);
  EXPECT_EQ(out.size(), 8u + 45u);

  store(10);  // a shorter program replaces the pieces
  EXPECT_EQ(pieces().size(), 1u);
  EXPECT_EQ(erase().u32(0), 0u);
  EXPECT_TRUE(pieces().empty());
  EXPECT_EQ(image(key_)[DBX__A04401_PROG_LAENGE_OFFSET], 0u);
  // A key without a program is no error: reading it after the deletion gives status 0.
  EXPECT_EQ(read(100).u32(0), 0u);
}

TEST_F(KeyProgram, ProgramShorterThanItsLengthAndBadRequests) {
  store(30);
  Bytes len(1);
  // The length field is raised to 60 behind the function's back while the two pieces stay as they
  // are. Reading then finds 40 bytes, reports the 20 that are lacking and answers with status 2.
  len.u8(0, 60);
  ASSERT_EQ(task_->make_current(key_), 0);
  ASSERT_EQ(task_->write_field(DBX__A04401_PROG_LAENGE, len.b.data()), 0);
  Out out = read(1000);
  EXPECT_EQ(out.u32(0), 2u);
  EXPECT_EQ(out.u16(4), 40u);  // both pieces, the second with its zero fill
  EXPECT_EQ(out.u16(6), 20u);

  // No function key matches this address, so the status is 3. The next request names the existing
  // key and fails only on its type, 5.
  EXPECT_EQ(call(RECSTORE_UF_KEY_PROGRAM, Bytes(9).u32(0, 1).u8(4, 9)).u32(0), 3u);
  EXPECT_EQ(call(RECSTORE_UF_KEY_PROGRAM, Bytes(9).u32(0, 5).u8(4, 1).u8(5, 2).u8(6, 3).u8(8, 4)).u32(0),
            UF12_TYPE_OR_INPUT);
  // A length beyond the bytes sent is refused before anything changes.
  Out cut = call(RECSTORE_UF_KEY_PROGRAM, Bytes(20).u32(0, 0).u8(4, 1).u8(5, 2).u8(6, 3).u8(8, 4).u8(10, 40));
  // The request announces 40 bytes but ends at byte 20, so only 4 follow the fixed part. The two
  // pieces of the program stored at the start must still be there.
  EXPECT_EQ(cut.u32(0), UF12_TYPE_OR_INPUT);
  EXPECT_EQ(pieces().size(), 2u);
}

TEST_F(KeyProgram, AFailedStoreOrDeleteLeavesTheProgramAsItWas) {
  store(25);
  // The key records and the pieces are both captured before commits start to fail. A store changes
  // both, so a rollback that restored only one of them would show up here.
  std::string before = dump(DBX__C04401_REACT);
  auto old_pieces = pieces();
  make_commits_fail();
  EXPECT_EQ(store(45).u32(0), UF12_ROLLED_BACK);
  EXPECT_EQ(erase().u32(0), UF12_ROLLED_BACK);
  EXPECT_EQ(dump(DBX__C04401_REACT), before);
  EXPECT_EQ(pieces(), old_pieces);
  remove_transaction_entry_points();
  // Without the entry points for transactions a store is refused with the same code as a failed
  // commit, and the old pieces stay.
  EXPECT_EQ(store(5).u32(0), UF12_ROLLED_BACK);
  EXPECT_EQ(pieces(), old_pieces);
}

// --- 13 --------------------------------------------------------------------------------------------

TEST_F(UserFunctionTest, DeleteConnectionConfigLeavesItsSetsFirst) {
  Address key = add_key(1, 1, 2, 3, 0, 1);
  Address number = add_number(2, 1, "55");
  Bytes c;
  c.u32(DBX__A08001_QUELL_ID_OFFSET, 77).u8(DBX__A08001_LM_VERB_ART_OFFSET, 2).u8(DBX__A08001_RUECKRUF_VARIANTE_OFFSET, 1);
  // The configuration becomes a member of two sets with different owners, a key and a number. Both
  // memberships have to be dissolved for the record to go, and both have to come back when the
  // commit fails.
  Address cfg = add(DBX__R08001_TLN_VERB_CFG, c);
  connect(key, DBX__S04110_TASTE_TO_TVC, cfg);
  connect(number, DBX__S09202_RNR_ZIEL_TO_TVC, cfg);
  Bytes in = Bytes(10).u32(0, 2).u32(4, 77).u8(8, 2).u8(9, 1);

  // Each variation is made on a copy of the request, because the setters change the object they
  // are called on. Type 1 gives status 2, and a last byte of 2 matches no configuration and gives
  // status 1.
  EXPECT_EQ(call(RECSTORE_UF_DELETE_CONNECTION_CONFIG, Bytes(in).u32(0, 1)).u32(0), 2u);
  EXPECT_EQ(call(RECSTORE_UF_DELETE_CONNECTION_CONFIG, Bytes(in).u8(9, 2)).u32(0), 1u);
  make_commits_fail();
  EXPECT_EQ(call(RECSTORE_UF_DELETE_CONNECTION_CONFIG, in).u32(0), UF13_ROLLED_BACK);
  // The configuration must be back in both sets after the failed commit, not merely still exist.
  EXPECT_EQ(members(key, DBX__S04110_TASTE_TO_TVC), std::vector<Address>{cfg});
  EXPECT_EQ(members(number, DBX__S09202_RNR_ZIEL_TO_TVC), std::vector<Address>{cfg});

  recstore__set_transaction_entry_points(nullptr, true);
  Out out = call(RECSTORE_UF_DELETE_CONNECTION_CONFIG, in);
  EXPECT_EQ(out.size(), 4u);
  EXPECT_EQ(out.u32(0), 0u);
  EXPECT_FALSE(exists(cfg));
  EXPECT_TRUE(members(key, DBX__S04110_TASTE_TO_TVC).empty());
}

// --- 14, 15, 16 --------------------------------------------------------------------------------------

TEST_F(UserFunctionTest, NumbersReachableThroughAKeysRouteAndTrunkGroup) {
  // The key belongs to route 1 and to trunk group 5, which itself has routes 1 and 2. The answer
  // is in the order of the walk: "10" from the key's route, "12" from the group and "13" from the
  // group's other route.
  Address key = add_key(1, 1, 2, 3, 0, 1);
  Address group = add_trunk_group(10, 5), r1 = add_route(20, 1), r2 = add_route(21, 2);
  connect(r1, DBX__S07103_LW_TO_TASTE, key);
  connect(group, DBX__S07002_BUENDEL_TO_TASTE, key);
  connect(group, DBX__S07007_BUENDEL_TO_LW, r1);
  connect(group, DBX__S07007_BUENDEL_TO_LW, r2);
  connect(r1, DBX__S07106_LW_TO_RNR, add_number(1, 1, "10", 0, 4));
  connect(r1, DBX__S07106_LW_TO_RNR, add_number(2, 1, "11", 0, 1));  // other type: not added
  connect(group, DBX__S07006_BUENDEL_TO_RNR, add_number(3, 2, "12", 0, 5));
  connect(r2, DBX__S07106_LW_TO_RNR, add_number(4, 3, "13", 0, 4));
  Bytes in = Bytes(12).u32(0, 1).u8(4, 1).u8(5, 2).u8(6, 3).u8(8, 1).u16(10, 100);

  Out out = call(RECSTORE_UF_NUMBERS_OF_KEY_ROUTE, in);
  EXPECT_EQ(out.u32(0), 0u);
  ASSERT_EQ(out.u16(4), 3u);
  EXPECT_EQ(out.size(), UF_LIST_HEAD + 3 * UF14_ENTRY);
  EXPECT_EQ(out.u8(8), 1u);
  EXPECT_EQ(out.str(9, 9), "10");
  EXPECT_EQ(out.str(19, 9), "12");
  EXPECT_EQ(out.str(29, 9), "13");  // the key's own route is not walked twice

  // An entry is 10 bytes long, so this capacity ends one byte before the third would be complete.
  // Two entries are listed and one is counted as left over, with no part of it written.
  out = call(RECSTORE_UF_NUMBERS_OF_KEY_ROUTE, Bytes(in).u16(10, UF_LIST_HEAD + 2 * UF14_ENTRY + 9));
  EXPECT_EQ(out.u16(4), 2u);
  EXPECT_EQ(out.u16(6), 1u);
  EXPECT_EQ(call(RECSTORE_UF_NUMBERS_OF_KEY_ROUTE, Bytes(in).u32(0, 2)).u32(0), 3u);
  EXPECT_EQ(call(RECSTORE_UF_NUMBERS_OF_KEY_ROUTE, Bytes(in).u8(8, 9)).u32(0), 2u);
  Address lone = add_key(2, 1, 2, 3, 0, 2);
  (void)lone;
  // This key exists but is in neither a route nor a trunk group, which gives status 1. The key
  // number 9 above is not there at all and gives 2.
  EXPECT_EQ(call(RECSTORE_UF_NUMBERS_OF_KEY_ROUTE, Bytes(in).u8(8, 2)).u32(0), 1u);
}

TEST_F(UserFunctionTest, KeysWithTheSameCallReferenceOnParallelTerminals) {
  auto key = [&](uint32_t id, uint8_t port, uint8_t index, uint16_t ref, uint8_t vt) {
    Address k = add_key(id, 1, 2, port, 0, 1);
    Bytes f(2);
    f.u16(0, ref);
    // There is no make_current here: the writes rely on add_key leaving its new record current.
    // write_field gets no length, so the literal brings its own zeros to fill the field.
    EXPECT_EQ(task_->write_field(DBX__A04101_PAR_EG_INDEX, &index), 0);
    EXPECT_EQ(task_->write_field(DBX__A04101_ENDG_RNR, "200\0\0"), 0);
    EXPECT_EQ(task_->write_field(DBX__A04101_RUF_REF, f.b.data()), 0);
    EXPECT_EQ(task_->write_field(DBX__A04101_VT_BEL_ZUST, &vt), 0);
    return k;
  };
  key(1, 1, 0, 9, 0);
  key(2, 2, 1, 9, 1);
  key(3, 3, 2, 9, 0);
  key(4, 4, 3, 8, 0);  // another call reference
  // Asks from the first key, which is itself left out of the answer. Keys 2 and 3 share its call
  // reference 9, while key 4 has 8.
  Bytes in = Bytes(14).u32(0, 1).u8(4, 1).u8(5, 2).u8(6, 1).u8(8, 1).u16(12, 100);
  Out out = call(RECSTORE_UF_KEYS_WITH_CALL_REF, in);
  EXPECT_EQ(out.u32(0), 0u);
  ASSERT_EQ(out.u16(4), 2u);
  EXPECT_EQ(out.bytes(8, 5), (std::vector<uint8_t>{1, 2, 2, 0, 1}));
  EXPECT_EQ(out.bytes(13, 5), (std::vector<uint8_t>{1, 2, 3, 0, 1}));
  // Type 2 also compares the state sent in byte 9, and only key 2 was given state 1.
  out = call(RECSTORE_UF_KEYS_WITH_CALL_REF, Bytes(in).u32(0, 2).u8(9, 1));
  ASSERT_EQ(out.u16(4), 1u);
  EXPECT_EQ(out.u8(10), 2u);
  out = call(RECSTORE_UF_KEYS_WITH_CALL_REF, Bytes(in).u16(12, 13));
  EXPECT_EQ(out.u16(4), 1u);
  EXPECT_EQ(out.u16(6), 1u);
  EXPECT_EQ(call(RECSTORE_UF_KEYS_WITH_CALL_REF, Bytes(in).u32(0, 4)).u32(0), 2u);
  EXPECT_EQ(call(RECSTORE_UF_KEYS_WITH_CALL_REF, Bytes(in).u8(6, 7)).u32(0), 1u);
}

TEST_F(UserFunctionTest, ParallelTerminalsFollowTheirLinks) {
  // The last argument is the id of the linked terminal. Terminals 1, 2 and 3 form a ring, 4 has no
  // link and 5 points to an id that does not exist.
  add_terminal(1, 1, 2, 1, 0, 2);
  add_terminal(2, 1, 2, 2, 0, 3);
  add_terminal(3, 1, 2, 3, 0, 1);
  add_terminal(4, 1, 2, 4, 0, 0);
  add_terminal(5, 1, 2, 5, 0, 99);
  auto parallel = [&](uint8_t port, uint16_t capacity = 200) {
    return call(RECSTORE_UF_PARALLEL_TERMINALS, Bytes(12).u32(0, 1).u8(4, 1).u8(5, 2).u8(6, port).u16(10, capacity));
  };
  // The walk starts at the terminal asked for and goes 2, 3, 1. The link of 1 leads back to 2,
  // which must end the list instead of repeating it.
  Out out = parallel(2);
  EXPECT_EQ(out.u32(0), 0u);
  ASSERT_EQ(out.u16(4), 3u);
  EXPECT_EQ(out.size(), UF_LIST_HEAD + 3 * UF16_ENTRY);
  EXPECT_EQ(out.u32(8 + 8), 2u);
  EXPECT_EQ(out.u32(8 + 12), 3u);
  EXPECT_EQ(out.u32(8 + UF16_ENTRY + 8), 3u);
  EXPECT_EQ(out.u32(8 + 2 * UF16_ENTRY + 8), 1u);
  EXPECT_EQ(out.bytes(8 + 2 * UF16_ENTRY, 4), (std::vector<uint8_t>{1, 2, 1, 0}));

  out = parallel(4);
  EXPECT_EQ(out.u16(4), 1u);
  EXPECT_EQ(parallel(5).u32(0), 2u);
  // There is room for one entry, yet the walk goes on to the end of the ring to count the two that
  // did not fit.
  out = parallel(2, UF_LIST_HEAD + UF16_ENTRY);
  EXPECT_EQ(out.u16(4), 1u);
  EXPECT_EQ(out.u16(6), 2u);
  Bytes filtered = Bytes(12).u32(0, 2).u8(4, 1).u8(5, 2).u8(6, 2).u8(8, 1).u16(10, 200);
  EXPECT_EQ(call(RECSTORE_UF_PARALLEL_TERMINALS, filtered).u16(4), 0u);
  EXPECT_EQ(call(RECSTORE_UF_PARALLEL_TERMINALS, Bytes(filtered).u32(0, 3)).u32(0), 3u);
}

// --- 17 --------------------------------------------------------------------------------------------

TEST_F(UserFunctionTest, MoveKeysBetweenTrunkGroupAndRouteAndListThem) {
  Address group = add_trunk_group(10, 5), route = add_route(20, 1), other = add_route(21, 2);
  std::vector<Address> keys;
  for (uint8_t i = 1; i <= 3; ++i) {
    keys.push_back(add_key(i, 1, 2, 3, 0, i));
    connect(group, DBX__S07002_BUENDEL_TO_TASTE, keys.back());
  }
  connect(other, DBX__S07103_LW_TO_TASTE, keys[0]);  // already in another route
  // The last number depends on the type: for a move it is the highest number of keys to move, for
  // the list of type 4 the capacity of the answer.
  auto move = [&](uint32_t type, uint32_t from, uint32_t to, uint32_t n) {
    return call(RECSTORE_UF_MOVE_KEYS, Bytes(16).u32(0, type).u32(4, from).u32(8, to).u32(12, n));
  };
  Out list = move(4, 10, 20, 200);
  EXPECT_EQ(list.u32(0), 0u);
  EXPECT_EQ(list.u8(4), 1u);
  EXPECT_EQ(list.u8(5), 1u);
  EXPECT_EQ(list.u16(6), 3u);
  EXPECT_EQ(list.u16(8), 0u);
  EXPECT_EQ(list.u16(10), 3u);
  // A head of 14 bytes is followed by three keys of 5 bytes each.
  EXPECT_EQ(list.size(), 14u + 15u);
  EXPECT_EQ(list.bytes(14, 5), (std::vector<uint8_t>{1, 2, 3, 0, 1}));

  // Two of the three keys move and status 3 says that some are left. The next call takes the last
  // one and answers 2, and a further call finds the group empty and answers 1.
  EXPECT_EQ(move(1, 10, 20, 2).u32(0), 3u);
  EXPECT_EQ(move(1, 10, 20, 9).u32(0), 2u);
  EXPECT_TRUE(members(group, DBX__S07002_BUENDEL_TO_TASTE).empty());
  EXPECT_EQ(members(route, DBX__S07103_LW_TO_TASTE).size(), 3u);
  // The first key was in route 21 as well. Moving it to route 20 must take it out of there, since
  // a key is in one route at a time.
  EXPECT_TRUE(members(other, DBX__S07103_LW_TO_TASTE).empty());
  EXPECT_EQ(move(1, 10, 20, 1).u32(0), 1u);
  EXPECT_EQ(move(3, 20, 20, 1).u32(0), 0u);
  // One of the three keys in route 20 goes to route 21 and two are left, hence status 3. The call
  // below brings those two back to the group, so route 21 keeps one key for the last part of the
  // test.
  EXPECT_EQ(move(3, 20, 21, 1).u32(0), 3u);
  EXPECT_EQ(move(2, 20, 10, 5).u32(0), 2u);
  EXPECT_EQ(move(2, 20, 11, 5).u32(0), 4u);
  EXPECT_EQ(move(1, 10, 99, 5).u32(0), 5u);
  // 13 bytes cannot hold even the head of the list, which is refused like the unknown type 9
  // below.
  EXPECT_EQ(move(4, 10, 20, 13).u32(0), 6u);
  EXPECT_EQ(move(9, 10, 20, 1).u32(0), 6u);

  std::string before = dump(DBX__C04101_REACT) + dump(DBX__A07001_ID);
  auto group_keys = members(group, DBX__S07002_BUENDEL_TO_TASTE);
  make_commits_fail();
  // The key has to be back in route 21 and must not appear in the group, so both sides of the move
  // are compared.
  EXPECT_EQ(move(2, 21, 10, 5).u32(0), UF17_ROLLED_BACK);
  EXPECT_EQ(members(group, DBX__S07002_BUENDEL_TO_TASTE), group_keys);
  EXPECT_EQ(members(other, DBX__S07103_LW_TO_TASTE).size(), 1u);
}

// --- 18 --------------------------------------------------------------------------------------------

class MoveTerminal : public UserFunctionTest {
 protected:
  // Builds a port with two terminals. The first owns a key, a function key and a note, and the key
  // owns a label. Each of these records repeats the address 1, 2, 3 in its own fields, so a move
  // has to rewrite them one by one besides reconnecting the terminal.
  void SetUp() override {
    UserFunctionTest::SetUp();
    port_ = add_port(1, 2, 3);
    new_port_ = add_port(4, 5, 3);
    t1_ = add_terminal(1, 1, 2, 3, 0);
    t2_ = add_terminal(2, 1, 2, 3, 1);
    connect(port_, DBX__S01301_ANSCHL_TO_ENDG, t1_);
    connect(port_, DBX__S01301_ANSCHL_TO_ENDG, t2_);
    key_ = add_key(10, 1, 2, 3, 0, 1);
    connect(t1_, DBX__S04001_ENDG_TO_TASTE, key_);
    Bytes l;
    l.u8(DBX__A04201_RAHMENNR_OFFSET, 1).u8(DBX__A04201_EINBAUPLATZ_OFFSET, 2).u8(DBX__A04201_ANSCHLUSSNR_OFFSET, 3)
        .u8(DBX__A04201_TASTEN_NR_OFFSET, 1);
    label_ = add(DBX__R04201_BESCHRIFTUNG, l);
    connect(key_, DBX__S04101_TASTE_TO_BESCHR, label_);
    fkey_ = add_function_key(11, 1, 2, 3, 0, 9);
    connect(t1_, DBX__S04012_ENDG_TO_F_TASTE, fkey_);
    Bytes n;
    n.u8(DBX__A05601_RAHMENNR_OFFSET, 1).u8(DBX__A05601_EINBAUPLATZ_OFFSET, 2).u8(DBX__A05601_ANSCHLUSSNR_OFFSET, 3);
    note_ = add(DBX__R05601_NOTIZ, n);
    connect(t1_, DBX__S04013_EG_TO_NOTE, note_);
  }
  Address add_port(uint8_t r, uint8_t e, uint8_t a) {
    Bytes p;
    p.u8(DBX__A01301_RAHMENNR_OFFSET, r).u8(DBX__A01301_EINBAUPLATZ_OFFSET, e).u8(DBX__A01301_ANSCHLUSSNR_OFFSET, a);
    return add(DBX__R01301_ANSCHLUSS, p);
  }
  // `field` names the key by which the record is looked up, and `key` holds its bytes, at most
  // five, because the new address 4, 5 follows from byte 13. The third number is not part of the
  // target: the terminal keeps its 3, which is why the new port is 4, 5, 3.
  Out run(uint32_t type, int field, std::vector<uint8_t> key, uint16_t capacity = 400) {
    return call(RECSTORE_UF_MOVE_TERMINAL,
                Bytes(18).u32(0, type).u32(4, uint32_t(field)).raw(8, key).u8(13, 4).u8(14, 5).u16(16, capacity));
  }
  Address port_ = 0, new_port_ = 0, t1_ = 0, t2_ = 0, key_ = 0, label_ = 0, fkey_ = 0, note_ = 0;
};

TEST_F(MoveTerminal, ListOfAPortNamesEachTerminalFollowedByItsDependents) {
  Out out = run(3, DBX__C01301_REA, {1, 2, 3});
  EXPECT_EQ(out.u32(0), 0u);
  ASSERT_EQ(out.u16(4), 6u);
  struct Entry {
    int type;
    size_t length;
  } expected[] = {{DBX__R04001_ENDGERAET, 4}, {DBX__R04101_TASTE, 5},    {DBX__R04201_BESCHRIFTUNG, 5},
                  {DBX__R04401_F_TASTE, 5},   {DBX__R05601_NOTIZ, 4},    {DBX__R04001_ENDGERAET, 4}};
  size_t at = 8;
  // An entry is the record type, a zero word and the address, which has 4 or 5 bytes depending on
  // the type. The offsets are therefore added up: 8, 20, 33, 46, 59, 71, and the answer ends at
  // 83.
  for (const Entry& e : expected) {
    EXPECT_EQ(out.u32(at), uint32_t(e.type)) << at;
    EXPECT_EQ(out.u32(at + 4), 0u);
    at += 8 + e.length;
  }
  EXPECT_EQ(out.size(), at);
  EXPECT_EQ(out.bytes(8 + 8 + 4 + 8, 5), (std::vector<uint8_t>{1, 2, 3, 0, 1}));

  // Room for the head, the terminal (12 bytes) and its key (13 bytes) exactly. The label no longer
  // fits, so the answer stops after two entries with status 3.
  out = run(3, DBX__C01301_REA, {1, 2, 3}, 8 + 12 + 13);
  EXPECT_EQ(out.u32(0), 3u);
  EXPECT_EQ(out.u16(4), 2u);
  EXPECT_EQ(run(3, DBX__C04101_REACT, {1, 2, 3, 0, 1}).u32(0), 4u);
  EXPECT_EQ(run(3, DBX__C01301_REA, {7, 7, 7}).u32(0), 1u);
  EXPECT_EQ(run(3, DBX__A04001_ID, {1, 0, 0, 0}).u32(0), 4u);
  EXPECT_EQ(run(9, DBX__C01301_REA, {1, 2, 3}).u32(0), 6u);
}

TEST_F(MoveTerminal, MoveRewritesTheTerminalAndItsDependentsAndListsKeysWithLabels) {
  Out out = run(1, DBX__C04001_REAC, {1, 2, 3, 0});
  EXPECT_EQ(out.u32(0), 0u);
  EXPECT_EQ(owner(t1_, DBX__S01301_ANSCHL_TO_ENDG), new_port_);
  EXPECT_EQ(image(t1_)[DBX__A04001_RAHMENNR_OFFSET], 4u);
  EXPECT_EQ(image(key_)[DBX__A04101_EINBAUPLATZ_OFFSET], 5u);
  EXPECT_EQ(image(fkey_)[DBX__A04401_RAHMENNR_OFFSET], 4u);
  EXPECT_EQ(image(note_)[DBX__A05601_EINBAUPLATZ_OFFSET], 5u);
  EXPECT_EQ(image(label_)[DBX__A04201_RAHMENNR_OFFSET], 1u);  // labels follow with type 2 on the key
  // Groups: the keys with labels (one), the function keys with labels (none).
  EXPECT_EQ(out.u16(4), 1u);
  EXPECT_EQ(out.u32(8), uint32_t(DBX__R04101_TASTE));
  EXPECT_EQ(out.u16(12), 1u);
  // The key is listed under its new address, which is the one the caller needs for the following
  // call of type 2.
  EXPECT_EQ(out.bytes(16, 5), (std::vector<uint8_t>{4, 5, 3, 0, 1}));
  EXPECT_EQ(out.u32(21), uint32_t(DBX__R04401_F_TASTE));
  EXPECT_EQ(out.u16(25), 0u);

  out = run(2, DBX__C04101_REACT, {4, 5, 3, 0, 1});
  EXPECT_EQ(out.u32(0), 0u);
  EXPECT_EQ(image(label_)[DBX__A04201_RAHMENNR_OFFSET], 4u);

  EXPECT_EQ(run(1, DBX__C04101_REACT, {4, 5, 3, 0, 1}).u32(0), 4u);      // only a terminal moves
  EXPECT_EQ(run(2, DBX__C04001_REAC, {4, 5, 3, 0}, 21 + 25).u32(0), 3u);  // keys would not fit
  // The new port must refuse its own deletion, since the moved terminal is now its member.
  ASSERT_EQ(task_->make_current(new_port_), 0);
  ASSERT_EQ(task_->delete_record(), netdb::S_HASMEMBERS);
  EXPECT_EQ(run(1, DBX__C04001_REAC, {1, 2, 3, 1}).u32(0), 0u);  // t2 joins t1 at the new port
  EXPECT_EQ(members(new_port_, DBX__S01301_ANSCHL_TO_ENDG).size(), 2u);
}

}  // namespace
}  // namespace uf_test
